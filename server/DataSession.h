#pragma once
// The data side of one connection: its one writing transaction, the server cursors
// that packet results keep open across requests, and the savepoint that lets a failing
// request undo exactly its own work.  The rules are written down in README.md
// ("Transaction model").

#include "FbApi.h"
#include "FbStatement.h"
#include "RowText.h"
#include "StatementCache.h"
#include "StatementShape.h"
#include "UserRights.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

/// A result the client fetches in packets.
struct TServerCursor {
    std::unique_ptr<FbStatement> statement;
    std::shared_ptr<const TRowEncoder> encoder;
    bool failed = false;  // a fetch failed: the statement is not kept for reuse
    bool rowPending = false;  // the statement holds a fetched row not yet sent
    bool onReadTransaction = false;  // a plain read's cursor: no commit or rollback touches it
};

class TDataSession {
public:
    TDataSession(FbAttachment& att, int lockTimeout);
    /// Frees the cursors and rolls back what was not committed.
    ~TDataSession();
    TDataSession(const TDataSession&) = delete;
    TDataSession& operator=(const TDataSession&) = delete;

    FbAttachment& Attachment() { return FAttachment; }
    /// A user who is not the superuser: StatementFor() runs only the statements
    /// CheckRestrictedText() and CheckRestrictedType() let through, and results leave out
    /// the columns IsHiddenColumn() names.
    /// `passwordLookups`: see CheckRestrictedText().
    void SetRestricted(bool restricted, bool passwordLookups = false)
    {
        FRestricted = restricted;
        FPasswordLookups = passwordLookups;
    }
    bool Restricted() const { return FRestricted; }
    /// The kind of the logged-in user, whose statements StatementFor() matches against
    /// the program's; with `strict` a restricted user's statement that matches none is
    /// refused before it reaches the engine.
    void SetStatementRules(TUserKind kind, bool strict)
    {
        FKind = kind;
        FStrict = strict;
    }
    /// A restricted user of a strict server: the engine sees only the server's own texts,
    /// the registry's for his statements and the update grammar's for his cached updates.
    bool RunsOwnStatements() const { return FRestricted && FStrict; }
    TUserKind Kind() const { return FKind; }
    /// Where StatementFor() reports each statement it refuses (with the why and the text).
    void SetRefusalLog(std::function<void(const std::string& why, const QByteArray& sql)> log)
    {
        FRefusalLog = std::move(log);
    }
    /// The statement a request works on, for the log of a refusal the engine gives.
    void NoteInHand(const QByteArray& sql) { FInHand = sql; }
    /// Reports the statement in hand as refused by the engine (a restricted user's only).
    void ReportEngineRefusal(const std::string& why)
    {
        if (FRestricted && FRefusalLog)
            FRefusalLog(why, FInHand);
    }
    /// The connection's transaction, started when needed.
    FbTransaction& Work();
    bool InTransaction() const { return FTransaction && FTransaction->Active(); }
    /// Where a plain read (a SELECT that cannot write) runs: the writing transaction
    /// while it holds work, so the connection sees its own changes; otherwise a
    /// read-only read-committed transaction, which the engine starts precommitted, so
    /// a read costs no transaction-state write and no forced disk flush.  That one
    /// stays open for the connection's life: being precommitted it holds back neither
    /// the oldest transaction nor garbage collection, and starting one per read would
    /// cost more than the read.
    FbTransaction& ReadWork();
    /// True when ReadWork() is the read-only transaction.
    bool ReadsApart() const { return !InTransaction() || FAhead; }

    /// "BEGIN TRANSACTION": later requests do not commit by themselves until the
    /// client's "COMMIT" or "ROLLBACK".
    void BeginExplicit() { FExplicit = true; }
    /// Forgets a BEGIN TRANSACTION whose request failed; the work stays as it is.
    void ForgetExplicit() { FExplicit = false; }
    bool Explicit() const { return FExplicit; }
    /// Ends the transaction's work: a hard commit when no cursor is open, else a commit
    /// that keeps the cursors (the next commit without cursors is hard).  Ends an
    /// explicit transaction.
    void Commit();
    /// Undoes the transaction's work, keeping open cursors.  Ends an explicit transaction.
    void Rollback();
    /// Commits when no explicit transaction is open (after requests that write).
    void CommitUnlessExplicit();
    /// After a request that may have written nothing: ends a clean transaction that
    /// holds no cursor, so an idle connection never keeps the oldest transaction back.
    void ReleaseIfIdle();
    /// Between requests, after the replies of one that committed: starts the next
    /// writing transaction while the client reads them, so that the next write does not
    /// wait for the engine's forced write of the transaction counter.  Until a request
    /// works in it, it is empty: reads keep going to the read-only transaction and a
    /// commit or rollback leaves it as it is.
    void StartAhead();
    /// True while a transaction started ahead waits unused.
    bool HasUnusedAhead() const { return FAhead && InTransaction(); }
    /// The connection sat idle: a transaction started ahead and never used is ended
    /// (it wrote nothing, so that costs no disk write), so that an idle connection holds
    /// back neither the oldest transaction nor garbage collection.
    void EndUnusedAhead();
    /// Something ran that may have written.
    void MarkDirty() { FDirty = true; }
    /// Uncommitted work: an explicit transaction, or rows the writing transaction wrote.
    /// A request that may write (a selectable procedure, say) but wrote no row leaves
    /// none, nor does a transaction started ahead; the engine's own record counts of the
    /// transaction tell.
    bool HoldsWork();

    /// Bumped by every commit and rollback; a savepoint belongs to one generation.
    int Generation() const { return FGeneration; }

    /// Cursors by number (1, 2, ...; the smallest free number is given out).
    int AddCursor(std::unique_ptr<TServerCursor> cursor);
    TServerCursor* Cursor(int number);
    /// Frees the cursor; its statement is kept for reuse unless the cursor failed.
    void CloseCursor(int number);
    bool HasCursors() const { return !FCursors.empty(); }

    /// What the server runs for a client's statement `sql`: for a restricted user of a
    /// strict server the matched program statement's own text with the request's values
    /// written into its holes (refused with EStatementRefused when nothing matches), else
    /// `sql` itself.  StatementFor() takes that text without matching it again.
    QByteArray ProgramText(const QByteArray& sql);
    /// A statement for exactly `sql` in `tr` with `values` bound: the connection's idle
    /// statement of that text when it has one, else a newly prepared one.  A new DDL
    /// statement first drops every kept statement, so that none of them holds the
    /// objects it changes.
    std::unique_ptr<FbStatement> Statement(const std::string& sql, FbTransaction& tr,
                                           const std::vector<FbValue>& values = {});
    /// A client's statement for `sql` with `values` bound (those of its "?"): the one prepared for
    /// its shape with the shape's values bound, when they pass exactly as the literals
    /// would; else Statement(sql, ...).  `values` become the values bound.  `asSent` is the
    /// client's text when the server changed it on the way (empty: `sql` itself).  Where
    /// the client's text runs (not RunsOwnStatements()), a `cachedUpdate` (a statement of
    /// an apply) is counted by the update grammar alone, and any other text the grammar
    /// reads counts as matched too: a strict server runs those as the grammar writes them.
    std::unique_ptr<FbStatement> StatementFor(const std::string& sql, const TStatementShape& shape,
                                              FbTransaction& tr, std::vector<FbValue>& values,
                                              const QByteArray& asSent = {}, bool cachedUpdate = false);
    /// Runs a statement from Statement() with the same `values`.  A kept statement the
    /// engine refuses because the objects under it changed is prepared afresh, once.
    void Execute(std::unique_ptr<FbStatement>& stmt, const std::vector<FbValue>& values = {});
    /// Keeps a statement that ran without error for the next request with its text.
    void Reuse(std::unique_ptr<FbStatement> stmt);
    /// Forgets every kept statement: when the connection moves to another database
    /// (TServerSession::ReplaceAttachment makes a new data session, which does the same)
    /// or the database's structure changed under them.
    void DropStatementCache();
    size_t CachedStatements() const { return FStatements.Size(); }
    /// The request savepoint's commands, each prepared once for the connection.
    enum class TSavepointCommand { Set, Release, RollBack };
    void Savepoint(TSavepointCommand command);
    /// After work of the transaction was undone (a rollback, to a savepoint too): kept
    /// statements prepared after its DDL may name objects that no longer exist.
    void WorkUndone();

private:
    std::unique_ptr<FbStatement> PreparedFor(const std::string& sql, const TStatementShape& shape,
                                             FbTransaction& tr, std::vector<FbValue>& values);
    void CloseAllCursors();
    /// Ends the read-only transaction unless a cursor reads in it: the engine refuses to
    /// drop or change a table that another transaction of the attachment has read.
    void EndReadTransaction();
    /// Cursors that live in the writing transaction (a commit must keep them).
    bool HasWriteCursors() const;

    FbAttachment& FAttachment;
    int FLockTimeout;
    std::unique_ptr<FbTransaction> FTransaction;
    std::unique_ptr<FbTransaction> FReadTransaction;
    std::map<int, std::unique_ptr<TServerCursor>> FCursors;
    bool FExplicit = false;
    bool FRestricted = false;
    bool FPasswordLookups = false;
    std::function<void(const std::string&, const QByteArray&)> FRefusalLog;
    TUserKind FKind = TUserKind::Super;
    bool FStrict = false;
    QByteArray FProgramText;  // the last text ProgramText() gave
    QByteArray FInHand;
    bool FDirty = false;
    bool FDdlInTransaction = false;
    bool FWantAhead = false;  // the last commit was hard: start the next one ahead
    bool FAhead = false;      // FTransaction was started ahead and nothing ran in it yet
    int FGeneration = 0;
    TStatementCache FStatements;
    std::unique_ptr<FbStatement> FSavepoints[3];
};

/// Guards one request: the first statement sets a savepoint, a failure rolls back to
/// it (and forgets a BEGIN TRANSACTION the request made), success releases it.  A
/// commit inside the request (the text "COMMIT") ends the savepoint's reach; statements
/// after it get a new one.
class TRequestScope {
public:
    /// Without `guard` no savepoint is set: for a request that cannot write.
    explicit TRequestScope(TDataSession& session, bool guard = true);
    /// Rolls back to the savepoint unless Succeeded() was called.
    ~TRequestScope();
    TRequestScope(const TRequestScope&) = delete;
    TRequestScope& operator=(const TRequestScope&) = delete;

    /// Before each statement: starts the transaction and the savepoint when needed.
    FbTransaction& Enter();
    void Succeeded();

private:
    TDataSession& FSession;
    bool FExplicitBefore;
    bool FHaveSavepoint = false;
    int FGeneration = -1;
    bool FDone = false;
    bool FGuard;
};
