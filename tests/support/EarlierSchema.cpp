/*
 * Prepares both sides of a database upgrade: an old database restored from a compressed gbak
 * backup, and a schema folder that runs past the shipped one. The restore runs gzip, then gbak,
 * with a temporary .fbk file beside the target passing data between them. The schema writer copies
 * the shipped files and numbers its own steps after the shipped count, so it follows when that
 * directory grows.
 */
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
    // With -c gbak creates a database and refuses to replace an existing one, so target must be a
    // fresh path.
    gbak.start(QStringLiteral("gbak"), {QStringLiteral("-c"), backup, target});
    // The exit code means nothing after a crash, hence the exitStatus test before it.
    const bool ok = gbak.waitForFinished(120000) && gbak.exitStatus() == QProcess::NormalExit && gbak.exitCode() == 0;
    if (!ok)
        *error = QStringLiteral("gbak -c failed: ") + QString::fromLocal8Bit(gbak.readAll());
    QFile::remove(backup);
    return ok;
}

int ShippedSchemaSteps()
{
    // The base schema counts as step 1, so three step files give 4.
    return 1 + int(QDir(QStringLiteral(QVN_SCHEMA_DIR "/steps")).entryList({QStringLiteral("*.sql")}, QDir::Files).size());
}

void WriteLaterSchema(const QString& folder)
{
    // Creates folder too, as a missing parent; neither QFile::copy nor WriteFile makes
    // directories.
    QDir().mkpath(folder + QStringLiteral("/steps"));
    const QDir source(QStringLiteral(QVN_SCHEMA_DIR));
    for (const QString& f : source.entryList({QStringLiteral("*.sql")}, QDir::Files))
        QFile::copy(source.filePath(f), folder + u'/' + f);
    const QDir steps(QStringLiteral(QVN_SCHEMA_DIR "/steps"));
    for (const QString& f : steps.entryList({QStringLiteral("*.sql")}, QDir::Files))
        QFile::copy(steps.filePath(f), folder + QStringLiteral("/steps/") + f);
    const int first = ShippedSchemaSteps() + 1;
    const auto step = [&](int offset, const char* name, const QByteArray& text) {
        // With a shipped last step of 4, offset 0 gives 005_ticket_note.sql.
        WriteFile(folder + QStringLiteral("/steps/%1_%2.sql").arg(first + offset, 3, 10, QLatin1Char('0')).arg(QLatin1String(name)),
                  text);
    };
    step(0, "ticket_note", "ALTER TABLE TICKETS ADD UPGRADE_NOTE VARCHAR(20) DEFAULT 'none' NOT NULL;\n");
    // Written into the existing rows, so that an index over the column sees it too.
    step(1, "ticket_note_filled", "UPDATE TICKETS SET UPGRADE_NOTE = 'none';\n");
    step(2, "upgrade_marks", "CREATE TABLE UPGRADE_MARKS (ID INTEGER NOT NULL PRIMARY KEY, NOTE VARCHAR(20));\n");
    step(3, "ticket_note_index", "CREATE INDEX TICKETS_UPGRADE_NOTE ON TICKETS (UPGRADE_NOTE);\n");
    // The procedure reads the column and table made above, so it compiles only once those steps
    // have run. SET TERM keeps the semicolons in its body from ending the CREATE statement.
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
