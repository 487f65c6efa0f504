#pragma once
// A thin C++ face over Firebird's ISC C API: errors, the embedded-engine
// environment, attachments and transactions.  Statements are in FbStatement.h.

#include <ibase.h>

#include <memory>
#include <stdexcept>
#include <string>

/// A Firebird call failed; what() is the engine's message text, lines joined by "\n".
class EFbError : public std::runtime_error {
public:
    EFbError(const std::string& text, long sqlCode, long gdsCode, bool updateConflict = false)
        : std::runtime_error(text), FSqlCode(sqlCode), FGdsCode(gdsCode), FUpdateConflict(updateConflict) {}
    long SqlCode() const { return FSqlCode; }
    long GdsCode() const { return FGdsCode; }
    /// A write met a row that a concurrent transaction changed and has committed since
    /// (not a wait that ran out): done again, read committed, it sees that row.
    bool UpdateConflict() const { return FUpdateConflict; }

private:
    long FSqlCode;
    long FGdsCode;
    bool FUpdateConflict;
};

/// The message text of a failed call's status vector (fb_interpret, all lines).
std::string FbErrorText(const ISC_STATUS* status);
/// Throws EFbError when the status vector holds an error; `context` goes in front.
void FbCheck(const ISC_STATUS* status, const std::string& context = {});

/// Sets FIREBIRD and FIREBIRD_LOCK when the user left them unset, so that the embedded
/// engine finds its plugins and a writable lock folder.  Call before any other API call;
/// later calls do nothing.
void FbPrepareEnvironment();

/// True for "host:path" (and "host/port:path"): the Remote provider, not the embedded engine.
bool FbIsRemoteDatabase(const std::string& database);

struct FbConnectParams {
    std::string database;   // a file path (embedded) or host:path (server)
    std::string user;       // empty: ISC_USER, else SYSDBA
    std::string password;   // empty: ISC_PASSWORD; ignored by the embedded engine
    std::string role;
    int pageBuffers = 0;    // above 0: the page cache (in pages) of an embedded database's first attachment
};

class FbTransaction;

/// One attachment to a database; detaches on destruction (rolling back what is open).
class FbAttachment {
public:
    static std::unique_ptr<FbAttachment> Open(const FbConnectParams& params);
    /// CREATE DATABASE with character set UTF8 and the given page size.
    static std::unique_ptr<FbAttachment> Create(const FbConnectParams& params, int pageSize = 16384);
    ~FbAttachment();
    FbAttachment(const FbAttachment&) = delete;
    FbAttachment& operator=(const FbAttachment&) = delete;

    isc_db_handle* Handle() { return &FHandle; }
    /// Runs one statement without result rows in the given transaction.
    void ExecuteImmediate(FbTransaction& tr, const std::string& sql);
    /// Drops the database (DROP DATABASE); the attachment is gone afterwards.
    void Drop();
    /// The engine's version text, e.g. "LI-V3.0.11.33637 Firebird 3.0".
    std::string EngineVersion();
    /// Whether the database is written with forced (synchronous) writes.
    bool ForcedWrites();
    /// Sets the database's forced writes for every attachment (its owner only), by an
    /// attachment of its own.
    static void SetForcedWrites(const FbConnectParams& params, bool on);

private:
    FbAttachment() = default;
    isc_db_handle FHandle = 0;
};

/// A transaction: read committed, record versions, waiting at most lockTimeout seconds
/// for a lock (0: no wait).  Rolled back on destruction unless committed.
class FbTransaction {
public:
    enum class Access { ReadWrite, ReadOnly };
    explicit FbTransaction(FbAttachment& att, int lockTimeout = 10, Access access = Access::ReadWrite);
    ~FbTransaction();
    FbTransaction(const FbTransaction&) = delete;
    FbTransaction& operator=(const FbTransaction&) = delete;

    void Start();
    void Commit();
    void CommitRetaining();
    void Rollback();
    /// Undoes the work but keeps the transaction and its open cursors.
    void RollbackRetaining();
    bool Active() const { return FHandle != 0; }
    isc_tr_handle* Handle() { return &FHandle; }
    FbAttachment& Attachment() { return FAttachment; }

private:
    FbAttachment& FAttachment;
    isc_tr_handle FHandle = 0;
    int FLockTimeout;
    Access FAccess;
};
