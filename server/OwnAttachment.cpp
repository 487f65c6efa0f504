/*
 * Runs a callback on an attachment opened with the server's configured owner account, and writes
 * the CONNECTION_USERS rows that way. The two row functions pass WithOwnAttachment a callback that
 * starts and commits its own transaction. A Firebird error on the shared attachment makes the
 * callback run again on a new one, so it must be repeatable, as the upsert and the delete here
 * are.
 */
#include "OwnAttachment.h"

#include "FbStatement.h"
#include "FbValue.h"
#include "ServerLog.h"
#include "ServerSession.h"

#include <mutex>

void WithOwnAttachment(const TServerSession& session, const std::string& database,
                       const std::function<void(FbAttachment&)>& work)
{
    const ServerConfig& config = session.Config();
    if (config.ownAttachment && database == config.database.database) {
        // One mutex for all sessions, held while `work` runs, so `work` must not call this
        // function again for the same database. It is released before a new attachment is opened.
        static std::mutex ownMutex;
        std::lock_guard<std::mutex> lock(ownMutex);
        try {
            work(*config.ownAttachment);
            return;
        } catch (const EFbError& e) {
            // A Firebird server that restarted ends the old attachment: work on a new one.
            ServerLog("connection " + std::to_string(session.Id()) +
                      ": the server's own attachment failed: " + e.what());
        }
    }
    FbConnectParams owner = config.database;
    owner.database = database;
    const auto att = FbAttachment::Open(owner);
    work(*att);
}

void RecordConnectionUser(TServerSession& session, int64_t connection, int userUniqueNum)
{
    // Noted before the row is written, so the session has the entry even if the write throws.
    session.NoteRecordedUser(session.DatabaseInUse(), connection);
    WithOwnAttachment(session, session.DatabaseInUse(), [&](FbAttachment& att) {
        FbTransaction tr(att, session.Config().lockTimeout);
        tr.Start();
        FbStatement st(att, tr);
        st.Prepare("UPDATE OR INSERT INTO CONNECTION_USERS (USER_CONNECTION, USER_UNIQUENUM, LOGGED_IN) "
                   "VALUES (?, ?, LOCALTIMESTAMP) MATCHING (USER_CONNECTION)");
        st.Bind(0, FbValue::Integer(connection));
        st.Bind(1, FbValue::Integer(userUniqueNum));
        st.Execute();
        tr.Commit();
    });
}

void DeleteConnectionUser(const TServerSession& session, const std::string& database, int64_t connection)
{
    WithOwnAttachment(session, database, [&](FbAttachment& att) {
        FbTransaction tr(att, session.Config().lockTimeout);
        tr.Start();
        FbStatement st(att, tr);
        st.Prepare("DELETE FROM CONNECTION_USERS WHERE USER_CONNECTION = ?");
        st.Bind(0, FbValue::Integer(connection));
        st.Execute();
        tr.Commit();
    });
}
