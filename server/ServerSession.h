#pragma once
// The state one client connection carries across its requests: its database
// attachment, its login and its open transactions.  Owned by the connection's thread.

#include "FbApi.h"
#include "ServerLimits.h"
#include "UserRights.h"

#include <QByteArray>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

/// What every connection shares, fixed at start-up.
struct ServerConfig {
    FbConnectParams database;
    int64_t frameCap = 64LL * 1024 * 1024;
    int lockTimeout = 10;
    std::string dbmsName = "Firebird 3.0";  // the answer to a DBMS-name request
    std::string redirect;                   // host:port clients are sent on to at connect
    QByteArray clientUpdate;                // the program file pushed to older clients
    std::string clientVersion;              // ... whose login version is below this
    QByteArray clientUpdateSignature;       // ... and its signature file's text
    ServerLimits limits;
    bool statementsStrict = true;   // refuse a restricted user's statement the program never sends
    std::shared_ptr<TInflateBudget> inflateBudget;  // null: no budget
    std::shared_ptr<TLoginThrottle> loginThrottle;  // null: wrong passwords cost no time
    /// The server's own attachment, which checks passwords before a connection has one
    /// of its own; null: a login attaches for its check.
    FbAttachment* ownAttachment = nullptr;
    int stopFd = -1;  // readable once the server stops
};

class TThinStringLine;
class TDataSession;

class TServerSession {
public:
    TServerSession(const ServerConfig& config, int id, std::string peer, bool http);
    ~TServerSession();
    TServerSession(const TServerSession&) = delete;
    TServerSession& operator=(const TServerSession&) = delete;

    int Id() const { return FId; }
    const std::string& Peer() const { return FPeer; }
    bool IsHttp() const { return FHttp; }
    const ServerConfig& Config() const { return FConfig; }
    /// The largest frame and inflated payload taken now: small until the login.
    int64_t FrameCap() const { return loggedIn ? FConfig.frameCap : std::min(FConfig.frameCap, FConfig.limits.loginFrameCap); }

    /// Opens this connection's attachment on the database in use, as the database user
    /// of `kind`; on failure keeps the error for Attachment().
    bool OpenAttachment(TUserKind kind);
    /// The kind the attachment was opened for.
    TUserKind AttachedKind() const { return FKind; }
    /// The parameters an attachment of this connection's kind to `database` takes.
    FbConnectParams ConnectParams(const std::string& database) const;
    /// The attachment; throws EFbError with the reason when it could not be opened.
    FbAttachment& Attachment();
    bool HasAttachment() const { return FAttachment != nullptr; }
    /// The data side (transaction, cursors) over the attachment; made on first use.
    TDataSession& Data();
    /// The data side when it was made, else null.
    TDataSession* DataIfMade() { return FData.get(); }
    /// Puts another attachment in place of this one (a database switch): cursors are
    /// freed, open transactions rolled back and the old attachment detached.
    void ReplaceAttachment(std::unique_ptr<FbAttachment> attachment);
    /// After a request's replies went out: see TDataSession::StartAhead.
    void AfterReplies();
    /// True while something waits for the connection to go idle (Idle() then).
    bool WaitsForIdle() const;
    /// No request came for a while: see TDataSession::EndUnusedAhead.
    void Idle();
    /// True while the connection holds uncommitted work that a switch would lose.
    bool HoldsWork();

    /// Transactions a client keeps open across requests, by name.  Rolled back on Close.
    std::map<std::string, std::unique_ptr<FbTransaction>>& Transactions() { return FTransactions; }

    /// Login state, set by the login handler.
    std::string userName;
    int userUniqueNum = 0;
    bool loggedIn = false;
    /// The attachment's CURRENT_CONNECTION (set when the attachment is prepared).
    int64_t fbConnection = 0;
    /// The database the attachment is on, as connected to; empty: the server's own.
    std::string database;
    const std::string& DatabaseInUse() const { return database.empty() ? FConfig.database.database : database; }
    /// The connection as the listener sees it (set by the connection; null without one).
    std::shared_ptr<TConnectionSlot> slot;
    /// Last polling message (coded message 201).
    std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();

    /// True the first time a token is noticed on this connection (log once per token).
    bool FirstNotice(int token) { return FNoticed.insert(token).second; }

    /// Sends a message the server pushes without a request (thread-safe).  Set by the
    /// connection; without one the message is dropped.
    void Push(TThinStringLine& message);
    void SetPushSink(std::function<void(const QByteArray& message)> sink);

    /// Rolls back open transactions and detaches.  Idempotent.
    void Close();

    /// Notes where RecordConnectionUser wrote this connection's user.
    void NoteRecordedUser(const std::string& database, int64_t connection);
    /// Removes that row at once: a later attachment given the same CURRENT_CONNECTION must
    /// not find a user there.  Done when the attachment is replaced or closed, and when a
    /// new login starts.  A row left by a crash goes at the next start.
    void ForgetConnectionUser();

private:
    const ServerConfig& FConfig;
    int FId;
    std::string FPeer;
    bool FHttp;
    std::unique_ptr<FbAttachment> FAttachment;
    std::unique_ptr<TDataSession> FData;  // before FAttachment goes
    std::string FAttachError;
    TUserKind FKind = TUserKind::Super;
    std::string FRecordedDatabase;  // empty: no row recorded
    int64_t FRecordedConnection = 0;
    std::map<std::string, std::unique_ptr<FbTransaction>> FTransactions;
    std::set<int> FNoticed;
    std::mutex FPushMutex;
    std::function<void(const QByteArray&)> FPushSink;
};
