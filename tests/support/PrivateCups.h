#pragma once
// A private CUPS scheduler with the cups-pdf queues QVN_PDF and QVN_TRAYS, for the
// tests that print to a real queue and read back the PDF it wrote.  Each test program
// starts it once, on first use, and stops it at its end.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <pwd.h>
#include <unistd.h>

/// Runs the event loop until `cond` holds or `ms` have passed; whether it holds.
inline bool WaitUntil(const std::function<bool()>& cond, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!cond() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return cond();
}

// A job's IPP attributes as the scheduler keeps them in its control file (an IPP
// message): the first value of each attribute, integers and enums as decimal text.
using TJobAttributes = QHash<QByteArray, QByteArray>;

inline TJobAttributes ParseJobAttributes(const QByteArray& ipp)
{
    TJobAttributes out;
    qsizetype at = 8;  // version, operation, request id
    auto u16 = [&](qsizetype p) { return int(qFromBigEndian<quint16>(ipp.constData() + p)); };
    while (at < ipp.size()) {
        const uchar tag = uchar(ipp[at++]);
        if (tag == 0x03)  // end of attributes
            break;
        if (tag < 0x10)  // the start of a group
            continue;
        if (at + 2 > ipp.size())
            break;
        const int nameLength = u16(at);
        at += 2;
        if (at + nameLength + 2 > ipp.size())
            break;
        const QByteArray name = ipp.mid(at, nameLength);
        at += nameLength;
        const int valueLength = u16(at);
        at += 2;
        if (at + valueLength > ipp.size())
            break;
        QByteArray value = ipp.mid(at, valueLength);
        at += valueLength;
        if ((tag == 0x21 || tag == 0x23) && valueLength == 4)  // integer, enum
            value = QByteArray::number(qFromBigEndian<qint32>(value.constData()));
        if (!name.isEmpty() && !out.contains(name))  // a nameless one is a further value
            out.insert(name, value);
    }
    return out;
}

// One scheduler for the whole test program, stopped when the program ends.
class PrivateCups {
public:
    static PrivateCups& Get()
    {
        static PrivateCups cups;
        return cups;
    }
    ~PrivateCups()
    {
        if (!Socket.isEmpty() && !qEnvironmentVariableIsSet("QVN_KEEP_CUPS"))
            std::system(QStringLiteral("/bin/sh '%1' '%2' stop").arg(Script(), Dir.path()).toLocal8Bit().constData());
    }

    /// The attributes of every job the scheduler holds, by job id.
    QMap<int, TJobAttributes> Jobs() const
    {
        QMap<int, TJobAttributes> jobs;
        QDirIterator it(Dir.path() + "/spool", {"c*"}, QDir::Files);
        while (it.hasNext()) {
            QFile f(it.next());
            bool ok = false;
            const int id = QFileInfo(f).fileName().mid(1).toInt(&ok);
            if (ok && f.open(QIODevice::ReadOnly))
                jobs.insert(id, ParseJobAttributes(f.readAll()));
        }
        return jobs;
    }

    /// The job that came after the jobs of `before`, once it has ended (completed,
    /// cancelled or aborted) or two minutes have passed (a loaded machine); empty when no
    /// job came.
    TJobAttributes NextJob(const QMap<int, TJobAttributes>& before) const
    {
        TJobAttributes job;
        WaitUntil(
            [&] {
                const QMap<int, TJobAttributes> now = Jobs();
                for (auto it = now.begin(); it != now.end(); ++it)
                    if (!before.contains(it.key()))
                        job = it.value();
                return job.value("job-state").toInt() >= 7;
            },
            120000);
        return job;
    }

    /// The document a job was sent with, as the scheduler keeps it after printing: what
    /// the program printed, before the queue's backend rewrote it.
    QString DocumentFile(const TJobAttributes& job) const
    {
        return Dir.path() + QStringLiteral("/spool/d%1-001").arg(job.value("job-id").toInt(), 5, 10, QLatin1Char('0'));
    }

    QTemporaryDir Dir;
    QString Socket, Error;

private:
    PrivateCups()
    {
        QProcess up;
        up.start("/bin/sh", {Script(), Dir.path()});
        if (!up.waitForFinished(30000) || up.exitCode() != 0) {
            Error = QString::fromLocal8Bit(up.readAllStandardError()).trimmed();
            if (Error.isEmpty())
                Error = "cups_up.sh did not finish";
            return;
        }
        Socket = QString::fromLocal8Bit(up.readAllStandardOutput()).trimmed();
        qputenv("CUPS_SERVER", Socket.toUtf8());
        // libcups reads CUPS_SERVER once, at its first use: an earlier test of this program
        // that asked Qt for printers (any print dialog does) left it on the machine's own
        // scheduler.  Pointed here again, so that no test depends on the order tests ran in.
        if (void* cups = dlopen("libcups.so.2", RTLD_LAZY | RTLD_NOLOAD)) {
            if (auto* setServer = reinterpret_cast<void (*)(const char*)>(dlsym(cups, "cupsSetServer")))
                setServer(Socket.toLocal8Bit().constData());
            dlclose(cups);
        }
    }
    static QString Script() { return QStringLiteral(QVN_SOURCE_DIR "/tests/printing/cups_up.sh"); }
};

// cups-pdf writes to ~/PDF of the job's user, taken from the password file.
inline QString CupsPdfFolder()
{
    const passwd* pw = getpwuid(getuid());
    return QString::fromLocal8Bit(pw ? pw->pw_dir : "/root") + "/PDF";
}

inline QStringList JobFiles()
{
    return QDir(CupsPdfFolder()).entryList({"*job_*.pdf"}, QDir::Files, QDir::Time);
}

// The file cups-pdf wrote for a job: new since `before`, named after the job's title
// and id (schedulers of other test programs count their jobs from 1 as well).  All of
// them write into one folder, so each title carries UniqueTag().
inline QString WrittenFile(const QStringList& before, const QString& title, const TJobAttributes& job)
{
    const QString suffix = "-job_" + QString::fromLatin1(job.value("job-id")) + ".pdf";
    QString written;
    WaitUntil(
        [&] {
            for (const QString& f : JobFiles())
                if (!before.contains(f) && f.startsWith(title) && f.endsWith(suffix))
                    written = CupsPdfFolder() + '/' + f;
            return !written.isEmpty();
        },
        60000);
    return written;
}

// Tells this process's jobs apart from those of test programs running at the same time
// (cups-pdf overwrites a file of the same title and job id).
inline QString UniqueTag() { return QStringLiteral("p%1q").arg(getpid()); }

