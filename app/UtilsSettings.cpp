// Settings store and output folders.

#include "app/AppError.h"
#include "app/Utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <filesystem>
#include <sys/stat.h>
#include <memory>
#include <optional>

namespace {

const QString KeyPath = QStringLiteral("Software\\Zandor");

QString& FileOverride()
{
    static QString path;
    return path;
}

// Value names are case-insensitive, so they are stored lower-cased.  '/' and '\' would
// open sub-groups in QSettings and '%' escapes them.
QString StoredName(const QString& name)
{
    QString key = name.toLower();
    key.replace(u'%', QLatin1String("%25"));
    key.replace(u'/', QLatin1String("%2f"));
    key.replace(u'\\', QLatin1String("%5c"));
    return QString(KeyPath).replace(u'\\', u'/') + u'/' + key;
}

// The store holds the SMTP password: its folder and file are the user's alone.
void Protect(const QString& file)
{
    const QFileInfo fi(file);
    QFile::setPermissions(fi.absolutePath(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (fi.exists())
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
}

void PrepareFolder(const QString& file)
{
    const QString dir = QFileInfo(file).absolutePath();
    if (!QFileInfo::exists(dir)) {
        QDir().mkpath(dir);
        Protect(file);
    }
}

void CheckStatus(const QSettings& s)
{
    if (s.status() == QSettings::AccessError)
        throw EQvnError(QStringLiteral("Cannot write the settings file ") + s.fileName());
}

// The store opened by the live batches; opened on first use.
struct TOpenBatch {
    int Depth = 0;
    QString File;
    std::unique_ptr<QSettings> Store;
};
TOpenBatch& Batch()
{
    static TOpenBatch batch;
    return batch;
}

// The batch's store for this file, or nullptr outside a batch (or when the file moved).
QSettings* BatchStore(const QString& file, bool create)
{
    TOpenBatch& b = Batch();
    if (b.Depth == 0 || b.File != file)
        return nullptr;
    if (!b.Store && create)
        b.Store = std::make_unique<QSettings>(file, QSettings::IniFormat);
    return b.Store.get();
}

// Reads outside a batch share one store per file and thread: building a QSettings costs
// far more than the read.  The store is synced, so re-read, whenever the file on disk is not
// the one it last saw (another copy of the program wrote it); writes of this program go
// through stores sharing its contents.  Null when the file does not exist.
QSettings* ReadStore(const QString& file)
{
    struct TReader {
        QString File;
        std::unique_ptr<QSettings> Store;
        struct stat Seen {};
    };
    thread_local TReader reader;
    struct stat now {};
    if (::stat(QFile::encodeName(file).constData(), &now) != 0)
        return nullptr;
    if (!reader.Store || reader.File != file) {
        reader.Store.reset();
        reader.Store = std::make_unique<QSettings>(file, QSettings::IniFormat);
        reader.File = file;
    } else if (now.st_ino != reader.Seen.st_ino || now.st_dev != reader.Seen.st_dev ||
               now.st_size != reader.Seen.st_size || now.st_mtim.tv_sec != reader.Seen.st_mtim.tv_sec ||
               now.st_mtim.tv_nsec != reader.Seen.st_mtim.tv_nsec ||
               now.st_ctim.tv_sec != reader.Seen.st_ctim.tv_sec ||
               now.st_ctim.tv_nsec != reader.Seen.st_ctim.tv_nsec) {
        reader.Store->sync();
    }
    reader.Seen = now;
    return reader.Store.get();
}

QString ReadFrom(QSettings& s, const QString& name)
{
    const QVariant v = s.value(StoredName(name));
    if (!v.isValid())
        return {};
    if (v.typeId() != QMetaType::QString)
        throw EQvnError(QStringLiteral("Invalid data type for '") + name + u'\'');
    return v.toString();
}

// False when the value already holds the text: each write rewrites and syncs the whole
// file, and forms store many unchanged values.
bool WriteTo(QSettings& s, const QString& name, const QString& value)
{
    const QString key = StoredName(name);
    if (s.contains(key) && s.value(key).toString() == value)
        return false;
    s.setValue(key, value);
    s.sync();
    CheckStatus(s);
    return true;
}

}  // namespace

TSettingsBatch::TSettingsBatch()
{
    TOpenBatch& b = Batch();
    if (b.Depth++ == 0)
        b.File = SettingsFile();
}

TSettingsBatch::~TSettingsBatch()
{
    TOpenBatch& b = Batch();
    if (--b.Depth == 0) {
        b.Store.reset();
        b.File.clear();
    }
}

QString SettingsFile()
{
    if (!FileOverride().isEmpty())
        return FileOverride();
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Zandor/qvn.ini");
}

void SetSettingsFile(const QString& path)
{
    FileOverride() = path;
}

QString ReadRegistryString(const QString& name)
{
    const QString file = SettingsFile();
    if (QSettings* batch = BatchStore(file, false))
        return ReadFrom(*batch, name);
    QSettings* store = ReadStore(file);
    if (!store)
        return {};
    if (QSettings* batch = BatchStore(file, true))
        return ReadFrom(*batch, name);
    return ReadFrom(*store, name);
}

void WriteRegistryString(const QString& name, const QString& value)
{
    const QString file = SettingsFile();
    PrepareFolder(file);
    if (QSettings* batch = BatchStore(file, true)) {
        if (!WriteTo(*batch, name, value))
            return;
    } else {
        QSettings s(file, QSettings::IniFormat);
        if (!WriteTo(s, name, value))
            return;
    }
    Protect(file);
}

bool DeleteRegistryValue(const QString& name)
{
    const QString file = SettingsFile();
    if (!QFileInfo::exists(file))
        return false;
    bool existed = false;
    {
        QSettings s(file, QSettings::IniFormat);
        const QString key = StoredName(name);
        existed = s.contains(key);
        if (existed) {
            s.remove(key);
            s.sync();
            CheckStatus(s);
        }
    }
    Protect(file);
    return existed;
}

void WriteRegistryStrings(const QList<QPair<QString, QString>>& values, const QStringList& removed)
{
    const QString file = SettingsFile();
    PrepareFolder(file);
    std::optional<QSettings> own;
    QSettings* s = BatchStore(file, true);
    if (!s) s = &own.emplace(file, QSettings::IniFormat);
    bool changed = false;
    for (const QString& name : removed) {
        const QString key = StoredName(name);
        if (!s->contains(key)) continue;
        s->remove(key);
        changed = true;
    }
    for (const auto& [name, value] : values) {
        const QString key = StoredName(name);
        if (s->contains(key) && s->value(key).toString() == value) continue;
        s->setValue(key, value);
        changed = true;
    }
    if (!changed) return;
    s->sync();
    CheckStatus(*s);
    Protect(file);
}

QString UserDocumentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString ResolveOutputFolder(const QString& path, int kind)
{
    static const char* const names[] = {"ZandorLogosPath", "ZandorTicketsPath", "ZandorReportsPath"};
    static const char* const defaults[] = {"Zandor/SavedLogos", "Zandor/PrintedTickets",
                                           "Zandor/PrintedReports"};
    if (kind < 1 || kind > 3)
        throw EQvnError(QStringLiteral("Undefined Report Path"));
    const QString valueName = QString::fromLatin1(names[kind - 1]);

    QString folder = path.trimmed();
    while (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\')))
        folder.chop(1);
    // A bare drive ("C:") or the bare root names no folder.
    if (folder == u'/' || folder == u'\\' ||
        (folder.size() == 2 && folder.at(1) == u':' && folder.at(0).isLetter()))
        folder.clear();

    const QString stored = ReadRegistryString(valueName);
    if (folder.isEmpty()) {
        folder = stored.trimmed();
        if (folder.isEmpty()) {
            QString docs = UserDocumentsFolder();
            if (docs.isEmpty())
                docs = QDir::homePath();  // never the root of the file system
            folder = docs + u'/' + QLatin1String(defaults[kind - 1]);
        }
    }
    QDir().mkpath(folder);  // failure shows when something is written there
    if (folder != stored)
        WriteRegistryString(valueName, folder);
    return folder;
}

bool FolderWritable(const QString& folder)
{
    QFile file(QDir(folder).filePath(QStringLiteral("t.bmp")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = file.write("Zandor/QVN write test\r\n") > 0 && file.flush();
    file.close();
    // Another copy of the program testing the same folder at the same moment may have
    // removed the file already: only a refused removal counts against the folder.
    std::error_code refused;
    std::filesystem::remove(QFile::encodeName(file.fileName()).toStdString(), refused);
    return written && !refused;
}

QString SettingsWriteTestMessage()
{
    const QString folder = QFileInfo(SettingsFile()).absolutePath();
    PrepareFolder(SettingsFile());
    if (FolderWritable(folder))
        return {};
    return "Can't save any settings\rMissing Write access to folder '" + folder + "'" + "\r\r" +
           "Contact your IT administrator to correct this problem";
}
