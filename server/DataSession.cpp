#include "DataSession.h"

#include "ServerLog.h"

namespace {
constexpr const char* kSavepoint = "QVN_REQUEST";
}

TDataSession::TDataSession(FbAttachment& att, int lockTimeout) : FAttachment(att), FLockTimeout(lockTimeout) {}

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
    if (!FTransaction)
        FTransaction = std::make_unique<FbTransaction>(FAttachment, FLockTimeout);
    else if (!FTransaction->Active())
        FTransaction->Start();
    return *FTransaction;
}

FbTransaction& TDataSession::ReadWork()
{
    if (InTransaction())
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
    if (!InTransaction())
        return;
    if (!HasWriteCursors())
        FTransaction->Commit();
    else
        FTransaction->CommitRetaining();
    FDirty = false;
}

void TDataSession::Rollback()
{
    FExplicit = false;
    ++FGeneration;
    if (!InTransaction())
        return;
    if (!HasWriteCursors())
        FTransaction->Rollback();
    else
        FTransaction->RollbackRetaining();
    FDirty = false;
}

void TDataSession::CommitUnlessExplicit()
{
    if (!FExplicit)
        Commit();
}

void TDataSession::ReleaseIfIdle()
{
    if (!FExplicit && !FDirty && !HasWriteCursors() && InTransaction()) {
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

void TDataSession::CloseCursor(int number) { FCursors.erase(number); }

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
            FSession.Attachment().ExecuteImmediate(FSession.Work(),
                                                   std::string("ROLLBACK TO SAVEPOINT ") + kSavepoint);
            FSession.Attachment().ExecuteImmediate(FSession.Work(),
                                                   std::string("RELEASE SAVEPOINT ") + kSavepoint + " ONLY");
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
        FSession.Attachment().ExecuteImmediate(tr, std::string("SAVEPOINT ") + kSavepoint);
        FHaveSavepoint = true;
        FGeneration = FSession.Generation();
    }
    return tr;
}

void TRequestScope::Succeeded()
{
    FDone = true;
    if (FHaveSavepoint && FGeneration == FSession.Generation() && FSession.InTransaction())
        FSession.Attachment().ExecuteImmediate(FSession.Work(),
                                               std::string("RELEASE SAVEPOINT ") + kSavepoint + " ONLY");
}
