#include "EarlierSchema.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

void WriteFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text);
}

}  // namespace

bool RestoreEarlierDatabase(const QString& target, QString* error)
{
    const QString backup = target + QStringLiteral(".fbk");
    QProcess unzip;
    unzip.setStandardOutputFile(backup);
    unzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), QStringLiteral(QVN_EARLIER_SCHEMA_BACKUP)});
    if (!unzip.waitForFinished(60000) || unzip.exitCode() != 0) {
        *error = QStringLiteral("gzip could not read ") + QStringLiteral(QVN_EARLIER_SCHEMA_BACKUP);
        return false;
    }
    QProcess gbak;
    gbak.setProcessChannelMode(QProcess::MergedChannels);
    gbak.start(QStringLiteral("gbak"), {QStringLiteral("-c"), backup, target});
    const bool ok = gbak.waitForFinished(120000) && gbak.exitStatus() == QProcess::NormalExit && gbak.exitCode() == 0;
    if (!ok)
        *error = QStringLiteral("gbak -c failed: ") + QString::fromLocal8Bit(gbak.readAll());
    QFile::remove(backup);
    return ok;
}

void WriteLaterSchema(const QString& folder)
{
    QDir().mkpath(folder + QStringLiteral("/steps"));
    const QDir source(QStringLiteral(QVN_SCHEMA_DIR));
    for (const QString& f : source.entryList({QStringLiteral("*.sql")}, QDir::Files))
        QFile::copy(source.filePath(f), folder + u'/' + f);
    const QDir steps(QStringLiteral(QVN_SCHEMA_DIR "/steps"));
    for (const QString& f : steps.entryList({QStringLiteral("*.sql")}, QDir::Files))
        QFile::copy(steps.filePath(f), folder + QStringLiteral("/steps/") + f);
    WriteFile(folder + QStringLiteral("/steps/002_ticket_note.sql"),
              "ALTER TABLE TICKETS ADD UPGRADE_NOTE VARCHAR(20) DEFAULT 'none' NOT NULL;\n");
    // Written into the existing rows, so that an index over the column sees it too.
    WriteFile(folder + QStringLiteral("/steps/003_ticket_note_filled.sql"), "UPDATE TICKETS SET UPGRADE_NOTE = 'none';\n");
    WriteFile(folder + QStringLiteral("/steps/004_upgrade_marks.sql"),
              "CREATE TABLE UPGRADE_MARKS (ID INTEGER NOT NULL PRIMARY KEY, NOTE VARCHAR(20));\n");
    WriteFile(folder + QStringLiteral("/steps/005_ticket_note_index.sql"),
              "CREATE INDEX TICKETS_UPGRADE_NOTE ON TICKETS (UPGRADE_NOTE);\n");
    WriteFile(folder + QStringLiteral("/999_upgrade_probe.sql"),
              "SET TERM ^ ;\n"
              "CREATE OR ALTER PROCEDURE UPGRADE_PROBE RETURNS (MARKS INTEGER, NOTED INTEGER) AS\n"
              "BEGIN\n"
              "  SELECT COUNT(*) FROM UPGRADE_MARKS INTO :MARKS;\n"
              "  SELECT COUNT(*) FROM TICKETS WHERE UPGRADE_NOTE = 'none' INTO :NOTED;\n"
              "  SUSPEND;\n"
              "END^\n"
              "SET TERM ; ^\n");
}
