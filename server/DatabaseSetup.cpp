/*
 * Creates a database from its schema plan and demo scripts when there is none, loads tickets in
 * bulk, and does upkeep on index statistics and orphaned ticket locks. Creation either finishes or
 * tries to remove what it made, because a leftover local file would count as an existing database
 * next time. The bulk load first switches synchronous writes and plain indexes off, then commits
 * batch by batch through a stored procedure, and puts both settings back whether or not the load
 * succeeded. Failures that cost only speed or a side copy go to the log; the others reach the
 * caller as exceptions.
 */
#include "DatabaseSetup.h"

#include "DatabaseSwitch.h"
#include "SchemaUpgrade.h"
#include "FbStatement.h"
#include "ServerLog.h"
#include "SqlScript.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// An empty or missing folder is not an error, so a setup without demo data passes through here. A
// file that cannot be read stops the run, and the scripts after it do not start.
void RunFolder(FbAttachment& att, const std::string& folder)
{
    if (folder.empty())
        return;
    const QDir dir(QString::fromStdString(folder));
    if (!dir.exists())
        return;
    // Scripts run in name order, which compares text and not numbers: "10_a.sql" comes before
    // "9_a.sql", so numeric prefixes need equal width.
    const QStringList files =
        dir.entryList({QStringLiteral("*.sql")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& f : files) {
        QFile file(dir.filePath(f));
        if (!file.open(QIODevice::ReadOnly))
            throw EFbError("cannot read " + file.fileName().toStdString(), 0, 0);
        RunSqlScript(att, file.readAll(), file.fileName().toStdString());
    }
}

/// The files of the other databases DATABASES names (local ones only).
std::vector<std::string> OtherDatabaseFiles(FbAttachment& att, const std::string& live)
{
    std::vector<std::string> files;
    FbTransaction tr(att, 10, FbTransaction::Access::ReadOnly);
    FbStatement st(att, tr);
    st.Prepare("SELECT DB_PATH FROM DATABASES WHERE COALESCE(TRIM(DB_PATH), '') <> ''");
    st.Execute();
    while (st.Fetch()) {
        const std::string path = ResolveDatabasePath(live, st.Value(0).AsText().trimmed().toStdString());
        // The same path may be listed twice. The caller copes, since it skips files that exist by
        // the time it reaches them.
        if (!FbIsRemoteDatabase(path) && path != live)
            files.push_back(path);
    }
    st.CloseCursor();
    tr.Commit();
    return files;
}

constexpr const char* kVolumeScript = "290_volume.sql";
// Lines a committed batch of the volume fill holds, about: fewer commits cost little,
// longer transactions much (see FillVolume).
constexpr int64_t kVolumeBatchLines = 2500;

// The name must be spelled as the system table stores it, which is upper case for a procedure
// created without quotes.
bool HasProcedure(FbAttachment& att, const std::string& name)
{
    FbTransaction tr(att, 10, FbTransaction::Access::ReadOnly);
    FbStatement st(att, tr);
    st.Prepare("SELECT 1 FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = ?");
    st.Bind(0, FbValue::Text(QByteArray::fromStdString(name)));
    st.Execute();
    const bool found = st.Fetch();
    st.CloseCursor();
    tr.Commit();
    return found;
}

}  // namespace

std::string ProgramVersion()
{
    return "thinserver " QVN_PROGRAM_VERSION;
}

bool CreateDatabaseIfMissing(const FbConnectParams& params, const std::string& schemaDir,
                             const std::string& demoDir)
{
    const bool remote = FbIsRemoteDatabase(params.database);
    if (!remote) {
        if (QFileInfo::exists(QString::fromStdString(params.database)))
            return false;
    } else {
        // For a remote database an attempt to connect is the only test. The attachment it returns
        // is dropped at once.
        try {
            FbAttachment::Open(params);
            return false;
        } catch (const EFbError&) {
            // Not there (or not reachable): creating says which.
        }
    }
    // The plan is loaded before anything is created, so a failure here leaves no database to clean
    // up.
    const TSchemaPlan plan = LoadSchemaPlan(schemaDir);
    std::unique_ptr<FbAttachment> att = FbAttachment::Create(params);
    try {
        BuildSchema(*att, plan, {ProgramVersion(), {}});
        RunFolder(*att, demoDir);
    } catch (...) {
        // A remote database can only be dropped through its attachment, while a local file is
        // deleted after the attachment is closed. A failing drop is only logged, so that the
        // rethrow below still reports the error that stopped the setup.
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
    if (!remote) {
        // The demo's archives start as copies of the new database, so that a switch
        // finds them; one that exists is left alone.
        std::vector<std::string> others;
        // This has to read through the attachment, so it comes before the reset that closes it for
        // copying.
        try {
            others = OtherDatabaseFiles(*att, params.database);
        } catch (const EFbError&) {
            // A schema without DATABASES names no archives.
        }
        att.reset();
        for (const std::string& file : others) {
            const QString path = QString::fromStdString(file);
            if (QFileInfo::exists(path))
                continue;
            // A failed copy does not undo the creation: it is logged, and the function still
            // returns true.
            if (QFile::copy(QString::fromStdString(params.database), path))
                ServerLog("created database " + file + " as a copy");
            else
                ServerLog("could not create database " + file);
        }
    }
    return true;
}

namespace {

VolumeFilled FillVolumeBatches(const FbConnectParams& params, const std::string& schemaDir, int tickets,
                               int lines, int lockTimeout)
{
    auto att = FbAttachment::Open(params);
    // The script runs only when the procedure is missing, so later fills of the same database skip
    // it.
    if (!HasProcedure(*att, "W_VOLUME_FILL")) {
        QFile file(QDir(QString::fromStdString(schemaDir)).filePath(QString::fromLatin1(kVolumeScript)));
        if (!file.open(QIODevice::ReadOnly))
            throw EFbError("cannot read " + file.fileName().toStdString(), 0, 0);
        RunSqlScript(*att, file.readAll(), file.fileName().toStdString());
    }

    // The date is read once and handed to each batch, so a load that runs past midnight still
    // works from a single day.
    FbValue today;
    {
        FbTransaction tr(*att, lockTimeout, FbTransaction::Access::ReadOnly);
        FbStatement st(*att, tr);
        st.Prepare("SELECT CURRENT_DATE FROM RDB$DATABASE");
        st.Execute();
        st.Fetch();
        today = st.Value(0);
        st.CloseCursor();
        tr.Commit();
    }

    // Turns the line target into tickets per batch. With 1000 tickets and 4000 lines it is 2500 *
    // 1000 / 4000 = 625, so the batches hold 625 and 375 tickets. With 2 tickets and 10000 lines
    // the division gives 0, and the lower bound of 1 keeps the loop moving. The caller has made
    // sure that lines is not zero.
    const int64_t perBatch = std::max<int64_t>(1, kVolumeBatchLines * tickets / lines);
    VolumeFilled filled;
    for (int64_t first = 0; first < tickets; first += perBatch) {
        const int64_t count = std::min<int64_t>(perBatch, tickets - first);
        try {
            FbTransaction tr(*att, lockTimeout);
            FbStatement st(*att, tr);
            st.Prepare("EXECUTE PROCEDURE W_VOLUME_FILL(?, ?, ?, ?, ?)");
            st.BindAll({FbValue::Integer(first), FbValue::Integer(count), FbValue::Integer(tickets),
                        FbValue::Integer(lines), today});
            st.Execute();
            if (!st.Fetch())
                throw EFbError("W_VOLUME_FILL returned nothing", 0, 0);
            const int64_t madeTickets = st.Value(0).AsInt64();
            const int64_t madeLines = st.Value(1).AsInt64();
            tr.Commit();
            // Added only after the commit, so the totals in the error message below count just the
            // rows that stay.
            filled.tickets += madeTickets;
            filled.lines += madeLines;
        } catch (const EFbError& e) {
            throw EFbError("volume: stopped after " + std::to_string(filled.tickets) + " tickets and " +
                               std::to_string(filled.lines) + " lines (those stay): " + e.what(),
                           e.SqlCode(), e.GdsCode());
        }
    }
    // The indexes FillVolume switched off are still inactive here and are passed over; activating
    // them later rebuilds them along with their statistics.
    try {
        RefreshIndexStatistics(*att);
    } catch (const EFbError& e) {
        // The lines are in; only the plans of the reports on them suffer.
        ServerLog(std::string("index statistics stay as they were: ") + e.what());
    }
    return filled;
}

// The plain indexes of the tables a fill writes row by row, the tickets' heads among them
// (not those of keys, which Firebird keeps active), still active: the fill reads these
// tables by key only, and one rebuild of each index after the load costs less than keeping
// it up to date row by row.
std::vector<std::string> LoadedTablesPlainIndexes(FbAttachment& att)
{
    std::vector<std::string> names;
    FbTransaction tr(att, 10, FbTransaction::Access::ReadOnly);
    FbStatement st(att, tr);
    // Indexes that were inactive before the load are left out, so the restore afterwards does not
    // switch them on.
    st.Prepare("SELECT TRIM(I.RDB$INDEX_NAME) FROM RDB$INDICES I "
               "WHERE I.RDB$RELATION_NAME IN ('TICKETS', 'TICKETITEMS', 'TICKETSERVICES', 'TICKET_HEADS') "
               "AND COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0 "
               "AND NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS C WHERE C.RDB$INDEX_NAME = I.RDB$INDEX_NAME) "
               "ORDER BY 1");
    st.Execute();
    while (st.Fetch())
        names.push_back(st.Value(0).AsText().toStdString());
    st.CloseCursor();
    tr.Commit();
    return names;
}

// Doubles quotes inside the name, so that my"ix becomes "my""ix" and stays one identifier.
std::string QuotedName(const std::string& name)
{
    std::string quoted = "\"";
    for (const char c : name)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// Switches each index on or off in a transaction of its own; returns those switched.
// One another connection is using stays as it is.
std::vector<std::string> SwitchIndexes(FbAttachment& att, const std::vector<std::string>& names, bool active)
{
    std::vector<std::string> done;
    for (const std::string& name : names) {
        try {
            FbTransaction tr(att);
            tr.Start();
            att.ExecuteImmediate(tr, "ALTER INDEX " + QuotedName(name) + (active ? " ACTIVE" : " INACTIVE"));
            tr.Commit();
            // Reached only after the commit, so the caller can compare the sizes of the two lists
            // to learn how many failed.
            done.push_back(name);
        } catch (const EFbError& e) {
            ServerLog("volume: index " + name + " stays " + (active ? "inactive: " : "active: ") + e.what());
        }
    }
    return done;
}

}  // namespace

VolumeFilled FillVolume(const FbConnectParams& params, const std::string& schemaDir, int tickets, int lines,
                        int lockTimeout)
{
    // Besides refusing 100 tickets with 50 lines, this keeps lines above zero for the division in
    // FillVolumeBatches().
    if (tickets < 1 || lines < tickets)
        throw EFbError("volume: " + std::to_string(tickets) + " tickets and " + std::to_string(lines) +
                           " lines: every ticket needs a line",
                       0, 0);
    // A volume is made again rather than recovered after a crash: synchronous page writes
    // were half its time.  A local file only, where the setting is ours; put back after.
    bool forcedWrites = false;
    if (!FbIsRemoteDatabase(params.database)) {
        forcedWrites = FbAttachment::Open(params)->ForcedWrites();
        if (forcedWrites)
            FbAttachment::SetForcedWrites(params, false);
    }
    std::vector<std::string> inactive;
    // Puts both back, the indexes first (rebuilt faster without synchronous writes).
    const auto restore = [&] {
        // May run twice, as a failure in the first call leads to the second in the catch block.
        // Each part clears its own marker once done, so the second call repeats only what was not
        // reached. If 5 of 6 indexes come back, left is 1.
        size_t left = 0;
        if (!inactive.empty()) {
            auto att = FbAttachment::Open(params);
            left = inactive.size() - SwitchIndexes(*att, inactive, true).size();
            inactive.clear();
        }
        if (forcedWrites) {
            FbAttachment::SetForcedWrites(params, true);
            forcedWrites = false;
        }
        // Thrown last, so that an index that stays inactive does not keep forced writes from being
        // put back.
        if (left > 0)
            throw EFbError("volume: " + std::to_string(left) + " index(es) of the tickets stay inactive (see the log)",
                           0, 0);
    };
    try {
        {
            // The block closes this attachment before the fill opens its own.
            auto att = FbAttachment::Open(params);
            inactive = SwitchIndexes(*att, LoadedTablesPlainIndexes(*att), false);
        }
        if (!inactive.empty())
            ServerLog("volume: " + std::to_string(inactive.size()) + " indexes of the tickets rest until the load is in");
        VolumeFilled filled = FillVolumeBatches(params, schemaDir, tickets, lines, lockTimeout);
        restore();
        return filled;
    } catch (...) {
        try {
            restore();
        } catch (const EFbError& e) {
            // The flag is still set here only if restore() failed before or while switching forced
            // writes back on.
            ServerLog(std::string("volume: ") + e.what() + (forcedWrites ? "; forced writes stay off" : ""));
        }
        throw;
    }
}

// Collects the names first and then updates them in one transaction; an error on one index leaves
// the function before the commit. Returns the number of indexes updated.
int RefreshIndexStatistics(FbAttachment& own)
{
    std::vector<std::string> names;
    FbTransaction tr(own);
    tr.Start();
    {
        FbStatement st(own, tr);
        st.Prepare("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                   "AND COALESCE(RDB$INDEX_INACTIVE, 0) = 0");
        st.Execute();
        while (st.Fetch())
            names.push_back(st.Value(0).AsText().toStdString());
        st.CloseCursor();
    }
    for (const std::string& name : names) {
        std::string quoted;
        for (const char c : name)
            quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        own.ExecuteImmediate(tr, "SET STATISTICS INDEX \"" + quoted + "\"");
    }
    tr.Commit();
    return int(names.size());
}

// A lock is orphaned when no current attachment has its USER_CONNECTION; a null there matches none
// and counts too. The attachment's user must be able to see all attachments, because Firebird
// shows ordinary users only their own and locks of live connections would then look orphaned.
int64_t ReleaseOrphanTicketLocks(FbAttachment& own)
{
    // Shared by the count and the delete so that both use one condition. The monitoring tables
    // keep one snapshot per transaction, so both also see the same attachments.
    static const char* const kOrphans =
        " FROM TICKETLOCKS L WHERE NOT EXISTS (SELECT 1 FROM MON$ATTACHMENTS A "
        "WHERE A.MON$ATTACHMENT_ID = L.USER_CONNECTION)";
    FbTransaction tr(own);
    tr.Start();
    FbStatement count(own, tr);
    count.Prepare(std::string("SELECT COUNT(*)") + kOrphans);
    count.Execute();
    const int64_t orphans = count.Fetch() ? count.Value(0).AsInt64() : 0;
    count.CloseCursor();
    if (orphans > 0)
        own.ExecuteImmediate(tr, std::string("DELETE") + kOrphans);
    // The users of those connections go with them.
    own.ExecuteImmediate(tr, "DELETE FROM CONNECTION_USERS C WHERE NOT EXISTS (SELECT 1 FROM MON$ATTACHMENTS A "
                             "WHERE A.MON$ATTACHMENT_ID = C.USER_CONNECTION)");
    tr.Commit();
    return orphans;
}
