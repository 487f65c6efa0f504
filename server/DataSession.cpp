#include "DataSession.h"

#include "ServerLog.h"
#include "ServerTuning.h"
#include "StatementMatcher.h"
#include "UpdateGrammar.h"
#include "UserRights.h"

namespace {
constexpr const char* kSavepoint = "QVN_REQUEST";

// Errors of a kept statement whose tables or procedures were changed or dropped since
// it was prepared; a new prepare from the text sees the objects as they are now.
bool MetadataChanged(const EFbError& e)
{
    switch (e.GdsCode()) {
    case isc_no_meta_update:
    case isc_obj_in_use:
    case isc_wrong_ods:
    case isc_bad_req_handle:
    case isc_req_sync:
    case isc_dsql_relation_err:
    case isc_dsql_procedure_err:
    case isc_prcnotdef:
    case isc_relnotdef:
    case isc_fldnotdef:
        return true;
    default:
        return false;
    }
}
}  // namespace

TDataSession::TDataSession(FbAttachment& att, int lockTimeout)
    : FAttachment(att), FLockTimeout(lockTimeout), FStatements(kStatementCacheSize, kStatementCacheBytes, kStatementCacheProbation)
{
}

TDataSession::~TDataSession()
{
    CloseAllCursors();
    FReadTransaction.reset();
    if (FTransaction) {
        try {
            FTransaction->Rollback();
        } catch (const EFbError& e) {
            ServerLog(std::string("rollback on close failed: ") + e.what());
        }
    }
}

FbTransaction& TDataSession::Work()
{
    FAhead = false;
    if (!FTransaction)
        FTransaction = std::make_unique<FbTransaction>(FAttachment, FLockTimeout);
    else if (!FTransaction->Active())
        FTransaction->Start();
    return *FTransaction;
}

FbTransaction& TDataSession::ReadWork()
{
    if (InTransaction() && !FAhead)
        return *FTransaction;
    if (!FReadTransaction)
        FReadTransaction = std::make_unique<FbTransaction>(FAttachment, FLockTimeout, FbTransaction::Access::ReadOnly);
    else if (!FReadTransaction->Active())
        FReadTransaction->Start();
    return *FReadTransaction;
}

bool TDataSession::HasWriteCursors() const
{
    for (const auto& [number, c] : FCursors)
        if (!c->onReadTransaction)
            return true;
    return false;
}


void TDataSession::Commit()
{
    FExplicit = false;
    ++FGeneration;
    if (!InTransaction() || FAhead)
        return;
    if (!HasWriteCursors()) {
        FTransaction->Commit();
        FWantAhead = true;
    } else {
        FTransaction->CommitRetaining();
    }
    FDirty = false;
    if (FDdlInTransaction) {
        // Connections that prepared statements while the change was uncommitted saw the
        // structure before it.
        TStatementCache::StructureChanged();
        FDdlInTransaction = false;
    }
}

void TDataSession::Rollback()
{
    FExplicit = false;
    ++FGeneration;
    if (!InTransaction() || FAhead)
        return;
    WorkUndone();
    FDdlInTransaction = false;
    if (!HasWriteCursors())
        FTransaction->Rollback();
    else
        FTransaction->RollbackRetaining();
    FDirty = false;
}

void TDataSession::WorkUndone()
{
    if (FDdlInTransaction)
        DropStatementCache();
}

std::unique_ptr<FbStatement> TDataSession::Statement(const std::string& sql, FbTransaction& tr,
                                                     const std::vector<FbValue>& values)
{
    std::unique_ptr<FbStatement> stmt = FStatements.Take(sql, tr);
    if (!stmt) {
        stmt = std::make_unique<FbStatement>(FAttachment, tr);
        stmt->Prepare(sql);
        if (stmt->StatementType() == FbStatement::Type::Ddl) {
            TStatementCache::StructureChanged();
            DropStatementCache();
            EndReadTransaction();
            FDdlInTransaction = true;
        }
    }
    stmt->BindAll(values);
    return stmt;
}

namespace {

[[noreturn]] void RefuseUnmatched(const TStatementMatch& m)
{
    throw EStatementRefused(
        (m.Why.rfind("statement ", 0) == 0 ? m.Why : "statement not known to the program (" + m.Why + ")") +
        "; nothing was run");
}

}  // namespace

QByteArray TDataSession::ProgramText(const QByteArray& sql)
{
    if (!FRestricted || !FStrict)
        return sql;
    const std::vector<TSqlToken> toks = SqlTokens(sql, true);
    try {
        CheckRestrictedText(sql, toks, FPasswordLookups);
        TStatementMatch m = CheckProgramStatement(sql, toks, FKind, true);
        if (!m)
            RefuseUnmatched(m);
        FProgramText = std::move(m.Text);
        return FProgramText;
    } catch (const EStatementRefused& e) {
        if (FRefusalLog)
            FRefusalLog(e.what(), sql);
        throw;
    }
}

std::unique_ptr<FbStatement> TDataSession::StatementFor(const std::string& sql, const TStatementShape& shape,
                                                        FbTransaction& tr, std::vector<FbValue>& values,
                                                        const QByteArray& asSent, bool cachedUpdate)
{
    FInHand = QByteArray::fromStdString(sql);
    if (!FRestricted && !StatementRecordOn())
        return PreparedFor(sql, shape, tr, values);
    const QByteArray& text = FInHand;
    const QByteArray& client = asSent.isEmpty() ? text : asSent;
    // One reading of the text serves the rights check and the match.
    const std::vector<TSqlToken> toks = SqlTokens(text, true);
    try {
        if (FRestricted)
            CheckRestrictedText(text, toks, FPasswordLookups);
        // ProgramText() matched it already: the program's own text with the request's values.
        const bool matched = FRestricted && FStrict && !FProgramText.isEmpty() && client == FProgramText;
        if (!matched) {
            const std::vector<TSqlToken> clientToks = client != text ? SqlTokens(client, true) : std::vector<TSqlToken>();
            const std::vector<TSqlToken>& sent = client != text ? clientToks : toks;
            // A strict server ran its own text for a cached update already (RunCachedUpdate());
            // here it is only counted as the strict server would take it.
            if (!(FRestricted && FStrict) && (cachedUpdate || ReadsAsCachedUpdate(client, sent, FKind)))
                CheckCachedUpdate(client, FKind);
            else if (const TStatementMatch m = CheckProgramStatement(client, sent, FKind); !m && FRestricted && FStrict)
                RefuseUnmatched(m);
        }
        if (!FRestricted)
            return PreparedFor(sql, shape, tr, values);
        std::unique_ptr<FbStatement> stmt = PreparedFor(sql, shape, tr, values);
        CheckRestrictedType(stmt->StatementType());
        CheckRestrictedOrder(text, *stmt);
        return stmt;
    } catch (const EStatementRefused& e) {
        if (FRefusalLog)
            FRefusalLog(e.what(), FInHand);
        throw;
    }
}

std::unique_ptr<FbStatement> TDataSession::PreparedFor(const std::string& sql, const TStatementShape& shape,
                                                        FbTransaction& tr, std::vector<FbValue>& values)
{
    if (shape.Shaped() && !FStatements.Unpreparable(shape.text)) {
        std::unique_ptr<FbStatement> stmt;
        try {
            stmt = Statement(shape.text, tr);
        } catch (const EFbError&) {
            // The text as written reports whatever is wrong with it.
            FStatements.NoteUnpreparable(shape.text);
        }
        if (stmt && shape.FitsParameters(*stmt)) {
            stmt->BindAll(shape.values);
            values = shape.values;
            return stmt;
        }
        Reuse(std::move(stmt));  // the next text of the shape finds out without a prepare
    }
    return Statement(sql, tr, values);
}

void TDataSession::Execute(std::unique_ptr<FbStatement>& stmt, const std::vector<FbValue>& values)
{
    const bool kept = stmt->Executions() > 0;
    try {
        stmt->Execute();
    } catch (const EFbError& e) {
        if (!kept || !MetadataChanged(e))
            throw;
        FbTransaction& tr = stmt->Transaction();
        const std::string sql = stmt->Text();
        stmt.reset();
        DropStatementCache();
        ServerLog("statement prepared again after a metadata change: " + std::string(e.what()));
        stmt = Statement(sql, tr, values);
        stmt->Execute();
    }
}

void TDataSession::EndReadTransaction()
{
    if (!FReadTransaction || !FReadTransaction->Active())
        return;
    for (const auto& [number, c] : FCursors)
        if (c->onReadTransaction)
            return;
    FReadTransaction->Commit();
}

void TDataSession::Savepoint(TSavepointCommand command)
{
    // Two or three of these run in every request that may write; prepared once they
    // cost an execution each instead of a parse as well.
    static const std::string kTexts[] = {std::string("SAVEPOINT ") + kSavepoint,
                                         std::string("RELEASE SAVEPOINT ") + kSavepoint + " ONLY",
                                         std::string("ROLLBACK TO SAVEPOINT ") + kSavepoint};
    const auto i = static_cast<size_t>(command);
    FbTransaction& tr = Work();
    std::unique_ptr<FbStatement>& stmt = FSavepoints[i];
    if (!stmt) {
        stmt = std::make_unique<FbStatement>(FAttachment, tr);
        stmt->Prepare(kTexts[i]);
    }
    stmt->SetTransaction(tr);
    stmt->Execute();
}

void TDataSession::Reuse(std::unique_ptr<FbStatement> stmt) { FStatements.Give(std::move(stmt)); }

void TDataSession::DropStatementCache() { FStatements.Clear(); }

void TDataSession::CommitUnlessExplicit()
{
    if (!FExplicit)
        Commit();
}

void TDataSession::StartAhead()
{
    if (!FWantAhead)
        return;
    FWantAhead = false;
    if (InTransaction())
        return;
    try {
        Work();
        FAhead = true;
    } catch (const EFbError& e) {
        // The request that needs it starts it again and reports what fails.
        ServerLog(std::string("starting a transaction ahead failed: ") + e.what());
    }
}

void TDataSession::EndUnusedAhead()
{
    if (!HasUnusedAhead())
        return;
    FAhead = false;
    ++FGeneration;
    try {
        FTransaction->Commit();
    } catch (const EFbError& e) {
        ServerLog(std::string("ending an unused transaction failed: ") + e.what());
    }
}

bool TDataSession::HoldsWork()
{
    if (FExplicit)
        return true;
    if (!FDirty || !InTransaction() || FAhead)
        return false;
    // Asked apart from the writing transaction, which a monitoring snapshot would keep
    // for its life; an answer that cannot be had counts as work.
    try {
        FbTransaction tr(FAttachment, FLockTimeout, FbTransaction::Access::ReadOnly);
        FbStatement st(FAttachment, tr);
        st.Prepare("SELECT COALESCE(SUM(R.MON$RECORD_INSERTS + R.MON$RECORD_UPDATES + R.MON$RECORD_DELETES), 0) "
                   "FROM MON$TRANSACTIONS T JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = T.MON$STAT_ID "
                   "WHERE T.MON$ATTACHMENT_ID = CURRENT_CONNECTION AND T.MON$TRANSACTION_ID <> CURRENT_TRANSACTION "
                   "AND T.MON$READ_ONLY = 0");
        st.Execute();
        const bool wrote = !st.Fetch() || st.Value(0).AsInt64() > 0;
        st.CloseCursor();
        tr.Commit();
        return wrote;
    } catch (const EFbError& e) {
        ServerLog(std::string("reading the transaction's record counts failed: ") + e.what());
        return true;
    }
}

void TDataSession::ReleaseIfIdle()
{
    if (!FExplicit && !FDirty && !FAhead && !HasWriteCursors() && InTransaction()) {
        ++FGeneration;
        FTransaction->Commit();
    }
}

int TDataSession::AddCursor(std::unique_ptr<TServerCursor> cursor)
{
    int n = 1;
    for (const auto& [number, c] : FCursors) {
        if (number != n)
            break;
        ++n;
    }
    FCursors[n] = std::move(cursor);
    return n;
}

TServerCursor* TDataSession::Cursor(int number)
{
    const auto it = FCursors.find(number);
    return it == FCursors.end() ? nullptr : it->second.get();
}

void TDataSession::CloseCursor(int number)
{
    const auto it = FCursors.find(number);
    if (it == FCursors.end())
        return;
    std::unique_ptr<TServerCursor> cursor = std::move(it->second);
    FCursors.erase(it);
    if (!cursor->failed)
        Reuse(std::move(cursor->statement));
}

void TDataSession::CloseAllCursors() { FCursors.clear(); }

TRequestScope::TRequestScope(TDataSession& session, bool guard)
    : FSession(session), FExplicitBefore(session.Explicit()), FGuard(guard)
{
}

TRequestScope::~TRequestScope()
{
    if (FDone)
        return;
    if (FHaveSavepoint && FGeneration == FSession.Generation() && FSession.InTransaction()) {
        try {
            FSession.Savepoint(TDataSession::TSavepointCommand::RollBack);
            FSession.Savepoint(TDataSession::TSavepointCommand::Release);
            FSession.WorkUndone();
        } catch (const EFbError& e) {
            // The savepoint could not be reached: nothing of the transaction may stay.
            ServerLog(std::string("rollback to savepoint failed: ") + e.what());
            try {
                FSession.Rollback();
            } catch (const EFbError&) {
            }
        }
    }
    if (!FExplicitBefore && FSession.Explicit())
        FSession.ForgetExplicit();  // the request's own BEGIN TRANSACTION goes with it
}

FbTransaction& TRequestScope::Enter()
{
    FbTransaction& tr = FSession.Work();
    if (FGuard && (!FHaveSavepoint || FGeneration != FSession.Generation())) {
        FSession.Savepoint(TDataSession::TSavepointCommand::Set);
        FHaveSavepoint = true;
        FGeneration = FSession.Generation();
    }
    return tr;
}

void TRequestScope::Succeeded()
{
    FDone = true;
    if (FHaveSavepoint && FGeneration == FSession.Generation() && FSession.InTransaction())
        FSession.Savepoint(TDataSession::TSavepointCommand::Release);
}
