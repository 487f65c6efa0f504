#include "DatabaseSetup.h"

#include "ServerLog.h"
#include "SqlScript.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

void RunFolder(FbAttachment& att, const std::string& folder)
{
    if (folder.empty())
        return;
    const QDir dir(QString::fromStdString(folder));
    if (!dir.exists())
        return;
    const QStringList files =
        dir.entryList({QStringLiteral("*.sql")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& f : files) {
        QFile file(dir.filePath(f));
        if (!file.open(QIODevice::ReadOnly))
            throw EFbError("cannot read " + file.fileName().toStdString(), 0, 0);
        RunSqlScript(att, file.readAll(), file.fileName().toStdString());
    }
}

}  // namespace

bool CreateDatabaseIfMissing(const FbConnectParams& params, const std::string& schemaDir,
                             const std::string& demoDir)
{
    const bool remote = FbIsRemoteDatabase(params.database);
    if (!remote) {
        if (QFileInfo::exists(QString::fromStdString(params.database)))
            return false;
    } else {
        try {
            FbAttachment::Open(params);
            return false;
        } catch (const EFbError&) {
            // Not there (or not reachable): creating says which.
        }
    }
    std::unique_ptr<FbAttachment> att = FbAttachment::Create(params);
    try {
        RunFolder(*att, schemaDir);
        RunFolder(*att, demoDir);
    } catch (...) {
        if (remote) {
            try {
                att->Drop();
            } catch (const EFbError& e) {
                ServerLog(std::string("could not drop the half-made database: ") + e.what());
            }
        } else {
            att.reset();
            QFile::remove(QString::fromStdString(params.database));
        }
        throw;
    }
    ServerLog("created database " + params.database);
    return true;
}
