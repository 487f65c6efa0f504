// ttExecSQL and ttApplyTransaction: statements the client built, run as they stand,
// with binary and memo values bound from the parameters sent beside them.

#include "RequestDispatcher.h"

#include "CounterWrites.h"
#include "DataSession.h"
#include "ServerSession.h"
#include "SqlText.h"
#include "StatementMatcher.h"
#include "UpdateGrammar.h"

namespace {

const char* const kRowGone = "the row was changed or deleted by another user";

void Reply(TRequestContext& ctx, int token)
{
    TThinStringLine m;
    m.SetToken(token);
    ctx.Reply(m);
}

// Runs one statement in the request's scope.  A SELECT is fetched to its end, so that
// a selectable procedure does all its work.  Returns the rows the statement changed.
int64_t RunStatement(TDataSession& data, TRequestScope& scope, const QByteArray& sent, const TThinParamList& params,
                     bool cachedUpdate = false)
{
    const QByteArray text = data.ProgramText(sent);
    RefuseRowSeparators(text);
    FbTransaction& tr = scope.Enter();
    std::vector<FbValue> values;
    std::vector<QByteArray> names;
    const std::optional<QByteArray> guarded = GuardCounterWrite(text);
    const QByteArray sql = BindNamedParams(guarded.value_or(text), params, values, &names);
    const TStatementShape shape = ShapeOf(sql, values);
    std::unique_ptr<FbStatement> stmt = data.StatementFor(sql.toStdString(), shape, tr, values, text, cachedUpdate);
    RefuseRowSeparators(*stmt, values, NamesAfterShaping(shape, values, names));
    data.MarkDirty();
    data.Execute(stmt, values);
    if (stmt->HasResult())
        while (stmt->Fetch()) {
        }
    const auto type = stmt->StatementType();
    const int64_t changed =
        type == FbStatement::Type::Update || type == FbStatement::Type::Delete ? stmt->RowsAffected() : -1;
    data.Reuse(std::move(stmt));
    if (guarded && changed == 0)
        throw std::runtime_error(kCounterMovedOn);
    return changed;
}

// Answers a transaction text; false when the statement is for the database.
bool RunCommand(TDataSession& data, const QByteArray& statement)
{
    switch (ServerCommandOf(statement)) {
    case TServerCommand::None:
        return false;
    case TServerCommand::Begin:
        data.Work();
        data.BeginExplicit();
        return true;
    case TServerCommand::Commit:
        data.Commit();
        return true;
    case TServerCommand::Rollback:
        data.Rollback();
        return true;
    }
    return false;
}

// For a user whose requests the server runs only as its own texts, a text that the update
// generator's grammar reads (a dataset that applies after each post) runs as the grammar
// writes it; any other text goes the way of every statement.
bool IsGeneratedUpdate(TDataSession& data, const QByteArray& sql)
{
    return data.RunsOwnStatements() && ReadsAsCachedUpdate(sql, SqlTokens(sql, true), data.Kind());
}

// How often a lone statement is run again after update conflicts; each conflict means
// another writer of the row has committed, so only a flood of them gives up.
constexpr int kConflictRuns = 100;

// True when the statements ran (or undid) work that the request must commit.
bool RunExecText(TDataSession& data, const std::vector<QByteArray>& statements, const TThinParamList& params)
{
    TRequestScope scope(data);
    bool wrote = false;
    for (const QByteArray& statement : statements) {
        if (RunCommand(data, statement)) {
            wrote = false;  // what ran before is committed or rolled back now
            continue;
        }
        if (IsGeneratedUpdate(data, statement))
            RunCachedUpdate(data, scope, statement, params, data.Kind());
        else
            RunStatement(data, scope, statement, params);
        wrote = true;
    }
    scope.Succeeded();
    return wrote;
}

void HandleExecSQL(TRequestContext& ctx)
{
    TThinStringLine& m = ctx.Request();
    const QByteArray text = m.ReadFieldText();
    const TThinParamList params(m.ReadFieldText());
    TDataSession& data = ctx.Session().Data();

    const std::vector<QByteArray> statements = SplitStatements(text);
    // A lone statement outside an explicit transaction is its own unit of work, so it
    // may run again as the client would send it again: several PCs logging in under
    // one account each write that user's row at once, and the later writers conflict.
    // Read committed, the next run sees the committed row; the failed run was rolled
    // back to the request's savepoint.
    const bool lone =
        statements.size() == 1 && !data.Explicit() && ServerCommandOf(statements[0]) == TServerCommand::None;
    bool wrote = false;
    for (int run = 1;; ++run) {
        try {
            wrote = RunExecText(data, statements, params);
            break;
        } catch (const EFbError& e) {
            if (!lone || !e.UpdateConflict() || run >= kConflictRuns)
                throw;
        }
    }
    if (wrote)
        data.CommitUnlessExplicit();
    else
        data.ReleaseIfIdle();
    Reply(ctx, ttEndWait);
}

void HandleApplyTransaction(TRequestContext& ctx)
{
    TThinStringLine& m = ctx.Request();
    m.ReadFieldText();  // transaction name
    const TThinParamList statements(m.ReadFieldText());
    TDataSession& data = ctx.Session().Data();

    TRequestScope scope(data);
    for (int i = 0; i < statements.Count(); ++i) {
        const TThinParamItem& item = statements[i];
        const QByteArray sql = TrimStatement(item.Name().toUtf8());
        if (sql.isEmpty())
            continue;
        if (ServerCommandOf(sql) != TServerCommand::None)
            throw std::runtime_error("a transaction command cannot be part of an apply: " + sql.toStdString());
        const QByteArray blobText = item.RawValue();
        const TThinParamList blobs(item.IsNull() ? QByteArray() : blobText);
        // An UPDATE or DELETE that finds no row means someone else changed the row
        // since it was read: storing the rest would lose that change silently.
        if ((data.RunsOwnStatements() ? RunCachedUpdate(data, scope, sql, blobs, data.Kind())
                                      : RunStatement(data, scope, sql, blobs, true)) == 0)
            throw std::runtime_error(kRowGone);
    }
    scope.Succeeded();
    data.CommitUnlessExplicit();
    Reply(ctx, ttEndWait);
}

}  // namespace

void RegisterExecHandlers(TRequestDispatcher& dispatcher)
{
    dispatcher.Register(ttExecSQL, HandleExecSQL);
    dispatcher.Register(ttApplyTransaction, HandleApplyTransaction);
}
