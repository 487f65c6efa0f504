#include "SchemaUpgrade.h"

#include "FbStatement.h"
#include "ServerLog.h"
#include "SqlLexer.h"
#include "SqlScript.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <chrono>
#include <map>
#include <set>
#include <thread>

namespace {

// The first words of a statement, upper case, comments skipped.
QList<QByteArray> LeadingWords(const QByteArray& text, int count)
{
    QList<QByteArray> words;
    for (const TSqlToken& t : SqlTokens(text)) {
        if (t.kind != TSqlToken::Kind::Word)
            break;
        words << SqlNameOf(text, t);
        if (words.size() == count)
            break;
    }
    return words;
}

bool StartsWith(const QList<QByteArray>& words, std::initializer_list<const char*> prefix)
{
    int i = 0;
    for (const char* w : prefix) {
        if (i >= words.size() || words[i] != w)
            return false;
        ++i;
    }
    return true;
}

// isql's own commands, which a script may hold and the engine does not take.
bool IsSessionCommand(const QList<QByteArray>& words)
{
    if (words.value(0) == "COMMIT")
        return true;
    if (words.value(0) != "SET")
        return false;
    return words.value(1) != "GENERATOR";
}

std::vector<TSchemaStatement> ReadScript(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    std::vector<TSchemaStatement> out;
    const QString name = QFileInfo(path).fileName();
    for (const SqlScriptStatement& s : SplitSqlScript(file.readAll())) {
        if (IsSessionCommand(LeadingWords(s.text, 2)))
            continue;
        out.push_back({s.text, (name + ":" + QString::number(s.line)).toStdString()});
    }
    return out;
}

void RunStatement(FbAttachment& att, FbTransaction& tr, const TSchemaStatement& s)
{
    try {
        FbStatement stmt(att, tr);
        stmt.Prepare(s.text.toStdString());
        stmt.Execute();
    } catch (const EFbError& e) {
        throw EFbError(s.where + ": " + e.what(), e.SqlCode(), e.GdsCode());
    }
}

// Each definition committed as it runs, as isql does: a procedure's later definition may
// stand in a later file, and the engine checks a body against what is committed.
// Grants depend on nothing but what is committed before them, so a run of them shares
// one commit (most of the code is grants).
void RunEachCommitted(FbAttachment& att, const std::vector<TSchemaStatement>& statements,
                      std::vector<TSchemaStatement>* failed = nullptr, std::string* firstError = nullptr)
{
    FbTransaction tr(att, 0);
    for (size_t i = 0; i < statements.size(); ++i) {
        if (failed) {
            try {
                RunStatement(att, tr, statements[i]);
            } catch (const EFbError& e) {
                // Undo what the failed statement's transaction held, then go on.
                tr.Rollback();
                tr.Start();
                if (failed->empty())
                    *firstError = e.what();
                failed->push_back(statements[i]);
                continue;
            }
        } else {
            RunStatement(att, tr, statements[i]);
        }
        const bool grant = LeadingWords(statements[i].text, 1).value(0) == "GRANT";
        const bool nextGrant = i + 1 < statements.size() && LeadingWords(statements[i + 1].text, 1).value(0) == "GRANT";
        if (!(grant && nextGrant)) {
            tr.Commit();
            tr.Start();
        }
    }
    tr.Commit();
}

bool RelationExists(FbAttachment& att, FbTransaction& tr, const std::string& name)
{
    FbStatement st(att, tr);
    st.Prepare("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?");
    st.Bind(0, FbValue::Text(QByteArray::fromStdString(name)));
    st.Execute();
    const bool found = st.Fetch();
    st.CloseCursor();
    return found;
}

void Exec(FbAttachment& att, FbTransaction& tr, const std::string& sql, const std::vector<FbValue>& values = {})
{
    FbStatement st(att, tr);
    st.Prepare(sql);
    if (!values.empty())
        st.BindAll(values);
    st.Execute();
}

// The tables that keep the schema's own record.  No role is granted them: only the
// database's owner (the server) reads or writes them.
const char* const kBookkeeping[][2] = {
    {"SCHEMA_LOCK", "CREATE TABLE SCHEMA_LOCK (ID SMALLINT NOT NULL PRIMARY KEY, HELD_BY VARCHAR(200))"},
    {"SCHEMA_VERSION", "CREATE TABLE SCHEMA_VERSION (STEP INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(200) NOT NULL, "
                       "APPLIED_AT TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL, PROGRAM VARCHAR(60))"},
    {"SCHEMA_CODE", "CREATE TABLE SCHEMA_CODE (ID SMALLINT NOT NULL PRIMARY KEY, FINGERPRINT CHAR(64) NOT NULL, "
                    "CREATED_AT TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL, PROGRAM VARCHAR(60))"},
};

// Creates what is missing; another thinserver may be creating the same at this moment.
void EnsureTable(FbAttachment& att, const char* name, const char* ddl)
{
    {
        FbTransaction tr(att, 10, FbTransaction::Access::ReadOnly);
        if (RelationExists(att, tr, name))
            return;
    }
    try {
        FbTransaction tr(att, 10);
        Exec(att, tr, ddl);
        tr.Commit();
    } catch (const EFbError&) {
        FbTransaction tr(att, 10, FbTransaction::Access::ReadOnly);
        if (!RelationExists(att, tr, name))
            throw;
    }
}

struct TDatabaseState {
    bool empty = false;     // no table of ours at all
    int version = 0;        // the last step applied
    QByteArray fingerprint; // of the code it holds
};

TDatabaseState ReadState(FbAttachment& att, const TSchemaPlan& plan)
{
    TDatabaseState s;
    FbTransaction tr(att, 10, FbTransaction::Access::ReadOnly);
    if (RelationExists(att, tr, "SCHEMA_VERSION")) {
        FbStatement st(att, tr);
        st.Prepare("SELECT MAX(STEP) FROM SCHEMA_VERSION");
        st.Execute();
        if (st.Fetch() && !st.Value(0).IsNull())
            s.version = static_cast<int>(st.Value(0).AsInt64());
        st.CloseCursor();
        FbStatement code(att, tr);
        code.Prepare("SELECT FINGERPRINT FROM SCHEMA_CODE WHERE ID = 1");
        code.Execute();
        if (code.Fetch())
            s.fingerprint = code.Value(0).AsText().trimmed();
        code.CloseCursor();
        if (s.version > 0)
            return s;
    }
    // Made before the schema kept its version: the first tables, if it has them all.
    std::vector<std::string> missing;
    for (const std::string& t : plan.firstTables)
        if (!RelationExists(att, tr, t))
            missing.push_back(t);
    if (missing.size() == plan.firstTables.size()) {
        s.empty = true;
        return s;
    }
    if (!missing.empty()) {
        std::string names;
        for (size_t i = 0; i < missing.size() && i < 5; ++i)
            names += (i ? ", " : "") + missing[i];
        throw std::runtime_error("the database is older than any schema this thinserver can bring up to date "
                                 "(tables " + names + " are missing): restore a newer backup or create a new "
                                 "database");
    }
    s.version = 1;
    return s;
}

void RecordStep(FbAttachment& att, FbTransaction& tr, const TSchemaStep& step, const std::string& program)
{
    Exec(att, tr, "INSERT INTO SCHEMA_VERSION (STEP, NAME, PROGRAM) VALUES (?, ?, ?)",
         {FbValue::Integer(step.number), FbValue::Text(QByteArray::fromStdString(step.name)),
          FbValue::Text(QByteArray::fromStdString(program))});
}

// A table a step drops may still be named by the procedures, triggers and views of the
// database's earlier version, and the engine drops no table that code names.  Every one of
// them is made again from the current files after the steps, so the code naming the table,
// and the code naming that, goes first.
void DropCodeNaming(FbAttachment& att, const QByteArray& table)
{
    std::vector<std::pair<QByteArray, QByteArray>> found;  // (kind, name)
    std::set<QByteArray> seen{table};
    std::vector<QByteArray> next{table};
    while (!next.empty()) {
        const QByteArray name = next.back();
        next.pop_back();
        FbTransaction tr(att, 10);
        FbStatement st(att, tr);
        st.Prepare("SELECT DISTINCT TRIM(D.RDB$DEPENDENT_NAME), D.RDB$DEPENDENT_TYPE FROM RDB$DEPENDENCIES D "
                   "WHERE D.RDB$DEPENDED_ON_NAME = ? AND D.RDB$DEPENDENT_TYPE IN (1, 2, 5, 15) "
                   "AND NOT EXISTS (SELECT 1 FROM RDB$TRIGGERS T WHERE D.RDB$DEPENDENT_TYPE = 2 "
                   "AND T.RDB$TRIGGER_NAME = D.RDB$DEPENDENT_NAME "
                   "AND (COALESCE(T.RDB$SYSTEM_FLAG, 0) <> 0 OR T.RDB$RELATION_NAME = ?))");
        st.Bind(0, FbValue::Text(name));
        st.Bind(1, FbValue::Text(table));
        st.Execute();
        while (st.Fetch()) {
            const QByteArray dependent = st.Value(0).AsText();
            const int type = st.Value(1).AsText().toInt();
            if (!seen.insert(dependent).second)
                continue;
            found.emplace_back(type == 1 ? "VIEW" : type == 2 ? "TRIGGER" : type == 15 ? "FUNCTION" : "PROCEDURE", dependent);
            next.push_back(dependent);
        }
        st.CloseCursor();
        tr.Commit();
    }
    // What another dropped object names goes in a later round.
    while (!found.empty()) {
        std::vector<std::pair<QByteArray, QByteArray>> failed;
        std::string firstError;
        for (const auto& [kind, name] : found) {
            FbTransaction tr(att, 10);
            try {
                Exec(att, tr, "DROP " + kind.toStdString() + " \"" + name.toStdString() + "\"");
                tr.Commit();
            } catch (const EFbError& e) {
                tr.Rollback();
                if (failed.empty())
                    firstError = e.what();
                failed.push_back({kind, name});
            }
        }
        if (failed.size() == found.size())
            throw EFbError("the code naming " + table.toStdString() + " cannot be dropped: " + firstError, 0, 0);
        found = std::move(failed);
    }
}

void ApplyStep(FbAttachment& att, const TSchemaStep& step, const TSchemaUpgradeOptions& options)
{
    ServerLog("schema step " + std::to_string(step.number) + " (" + step.name + ")");
    if (step.number == 1) {
        // The first tables only ever run on an empty database, which a failure discards.
        RunEachCommitted(att, step.statements);
        FbTransaction tr(att, 10);
        RecordStep(att, tr, step, options.program);
        tr.Commit();
    } else {
        // A step and its record commit together: killed anywhere, the database is at the
        // version before it or after it.
        for (const TSchemaStatement& s : step.statements)
            if (const QList<QByteArray> w = LeadingWords(s.text, 3); StartsWith(w, {"DROP", "TABLE"}))
                DropCodeNaming(att, w.value(2));
        FbTransaction tr(att, 10);
        for (const TSchemaStatement& s : step.statements)
            RunStatement(att, tr, s);
        RecordStep(att, tr, step, options.program);
        tr.Commit();
    }
    if (options.afterStep)
        options.afterStep(step.number);
}

// "PROCEDURE NAME" of a CREATE OR ALTER statement; empty for a grant.
QByteArray DefinedObject(const QByteArray& text)
{
    const QList<QByteArray> w = LeadingWords(text, 5);
    return w.value(0) == "CREATE" ? w.value(3) + ' ' + w.value(4) : QByteArray();
}

// An object defined in several files is made once, by its last definition, where it is
// first defined: going back to an earlier definition on the way could fail on what
// depends on the later one.  A definition that names an object made later in the files
// waits for it: each round makes what it can until nothing is left.
void CreateCodeObjects(FbAttachment& att, const std::vector<TSchemaStatement>& code)
{
    std::map<QByteArray, size_t> last;
    for (size_t i = 0; i < code.size(); ++i)
        if (const QByteArray object = DefinedObject(code[i].text); !object.isEmpty())
            last[object] = i;
    std::vector<TSchemaStatement> pending, grants;
    std::set<QByteArray> placed;
    for (const TSchemaStatement& s : code) {
        const QByteArray object = DefinedObject(s.text);
        if (object.isEmpty())
            grants.push_back(s);
        else if (placed.insert(object).second)
            pending.push_back(code[last[object]]);
    }
    // Grants name the objects, so they come once every object stands.
    const auto makeGrants = [&] { RunEachCommitted(att, grants); };
    while (!pending.empty()) {
        std::vector<TSchemaStatement> failed;
        std::string firstError;
        RunEachCommitted(att, pending, &failed, &firstError);
        if (failed.empty())
            break;
        if (failed.size() == pending.size())
            throw EFbError(firstError, 0, 0);
        pending = std::move(failed);
    }
    makeGrants();
}

void CreateCode(FbAttachment& att, const TSchemaPlan& plan, const TSchemaUpgradeOptions& options)
{
    ServerLog("schema code: " + std::to_string(plan.code.size()) + " procedures, triggers, views and grants");
    CreateCodeObjects(att, plan.code);
    FbTransaction tr(att, 10);
    Exec(att, tr, "UPDATE OR INSERT INTO SCHEMA_CODE (ID, FINGERPRINT, CREATED_AT, PROGRAM) "
                  "VALUES (1, ?, CURRENT_TIMESTAMP, ?) MATCHING (ID)",
         {FbValue::Text(plan.codeFingerprint), FbValue::Text(QByteArray::fromStdString(options.program))});
    tr.Commit();
}

// A database made before the schema kept its version holds the first tables.
void RecordFirstTables(FbAttachment& att, const TSchemaPlan& plan, const TDatabaseState& state)
{
    for (const auto& table : kBookkeeping)
        EnsureTable(att, table[0], table[1]);
    if (state.version != 1)
        return;
    FbTransaction tr(att, 10);
    FbStatement st(att, tr);
    st.Prepare("SELECT 1 FROM SCHEMA_VERSION WHERE STEP = 1");
    st.Execute();
    const bool recorded = st.Fetch();
    st.CloseCursor();
    if (!recorded)
        RecordStep(att, tr, plan.steps.front(), "before versions were kept");
    tr.Commit();
}

// Held from reading the version to the last step: on a Firebird server a second
// thinserver waits here, then finds the database up to date.
class TSchemaLock {
public:
    explicit TSchemaLock(FbAttachment& att)
    {
        EnsureTable(att, kBookkeeping[0][0], kBookkeeping[0][1]);
        try {
            FbTransaction tr(att, 10);
            Exec(att, tr, "UPDATE OR INSERT INTO SCHEMA_LOCK (ID, HELD_BY) VALUES (1, 'nobody') MATCHING (ID)");
            tr.Commit();
        } catch (const EFbError&) {
            // Another server holds the row already.
        }
        // The first try does not wait, so that a wait is said in the log.
        for (int attempt = 0;; ++attempt) {
            FTr = std::make_unique<FbTransaction>(att, attempt == 0 ? 0 : 5);
            try {
                FbStatement st(att, *FTr);
                st.Prepare("SELECT HELD_BY FROM SCHEMA_LOCK WHERE ID = 1 WITH LOCK");
                st.Execute();
                const bool got = st.Fetch();
                st.CloseCursor();
                if (got)
                    return;
            } catch (const EFbError&) {
                if (attempt == 0)
                    ServerLog("waiting for another thinserver bringing the schema up to date");
            }
            FTr.reset();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }

private:
    std::unique_ptr<FbTransaction> FTr;
};

void MakeCopy(const FbConnectParams& params, int version)
{
    const std::string copy = SchemaBackupName(params.database, version);
    const bool remote = FbIsRemoteDatabase(params.database);
    if (!remote && QFileInfo::exists(QString::fromStdString(copy))) {
        ServerLog("keeping the copy made before an earlier try: " + copy);
        return;
    }
    QStringList credentials;
    if (!params.user.empty())
        credentials << "-user" << QString::fromStdString(params.user);
    if (!params.password.empty())
        credentials << "-password" << QString::fromStdString(params.password);
    const QString temp = QDir::temp().filePath(
        QString("qvn-upgrade-%1-%2.fbk").arg(QCoreApplication::applicationPid()).arg(version));
    const auto gbak = [&](const QStringList& args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start("gbak", args + credentials);
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            throw std::runtime_error("the copy before the upgrade failed (gbak " + args.join(' ').toStdString() +
                                     "): " + QString::fromLocal8Bit(p.readAll()).trimmed().toStdString() +
                                     (p.error() == QProcess::FailedToStart ? "gbak could not be started" : ""));
    };
    QFile::remove(temp);
    gbak({"-b", "-g", QString::fromStdString(params.database), temp});
    try {
        gbak({"-c", temp, QString::fromStdString(copy)});
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
    QFile::remove(temp);
    ServerLog("copied the database before its upgrade to " + copy);
}

bool NeedsUpgrade(const TDatabaseState& state, const TSchemaPlan& plan)
{
    if (state.empty)
        throw std::runtime_error("the database holds none of the schema's tables: create it with --create");
    if (state.version > plan.Latest())
        throw ESchemaTooNew("database is at schema " + std::to_string(state.version) + ", this thinserver knows up to " +
                            std::to_string(plan.Latest()) + ": use a newer thinserver");
    return state.version < plan.Latest() || state.fingerprint != plan.codeFingerprint;
}

}  // namespace

bool IsSchemaCodeStatement(const QByteArray& text)
{
    const QList<QByteArray> w = LeadingWords(text, 4);
    return StartsWith(w, {"CREATE", "OR", "ALTER", "PROCEDURE"}) || StartsWith(w, {"CREATE", "OR", "ALTER", "FUNCTION"}) ||
           StartsWith(w, {"CREATE", "OR", "ALTER", "TRIGGER"}) || StartsWith(w, {"CREATE", "OR", "ALTER", "VIEW"}) ||
           StartsWith(w, {"GRANT"}) || StartsWith(w, {"REVOKE"});
}

TSchemaPlan LoadSchemaPlan(const std::string& schemaDir)
{
    TSchemaPlan plan;
    const QDir dir(QString::fromStdString(schemaDir));
    TSchemaStep first{1, "the first tables", {}};
    QByteArray code;
    for (const QString& f : dir.entryList({"*.sql"}, QDir::Files, QDir::Name)) {
        for (TSchemaStatement& s : ReadScript(dir.filePath(f))) {
            const QList<QByteArray> w = LeadingWords(s.text, 3);
            if (IsSchemaCodeStatement(s.text)) {
                code += s.text + '\0';
                plan.code.push_back(std::move(s));
                continue;
            }
            // Made again on every upgrade, so it must take an existing definition.
            if (StartsWith(w, {"CREATE", "PROCEDURE"}) || StartsWith(w, {"CREATE", "FUNCTION"}) ||
                StartsWith(w, {"CREATE", "TRIGGER"}) || StartsWith(w, {"CREATE", "VIEW"}) || StartsWith(w, {"RECREATE"}))
                throw std::runtime_error(s.where + ": procedures, functions, triggers and views are written CREATE OR ALTER");
            if (StartsWith(w, {"CREATE", "TABLE"}) || StartsWith(w, {"CREATE", "GLOBAL"})) {
                const QList<QByteArray> more = LeadingWords(s.text, 6);
                plan.firstTables.push_back(
                    (StartsWith(w, {"CREATE", "TABLE"}) ? more.value(2) : more.value(4)).toStdString());
            }
            first.statements.push_back(std::move(s));
        }
    }
    // A table created and then dropped by the first files is not one of the first tables.
    for (const TSchemaStatement& s : first.statements) {
        const QList<QByteArray> w = LeadingWords(s.text, 3);
        if (StartsWith(w, {"DROP", "TABLE"}))
            std::erase(plan.firstTables, w.value(2).toStdString());
    }
    plan.steps.push_back(std::move(first));

    const QDir stepsDir(dir.filePath("steps"));
    static const QRegularExpression stepName("^(\\d{3})_([A-Za-z0-9_]+)\\.sql$");
    for (const QString& f : stepsDir.entryList({"*.sql"}, QDir::Files, QDir::Name)) {
        const QRegularExpressionMatch m = stepName.match(f);
        if (!m.hasMatch())
            throw std::runtime_error("schema step " + f.toStdString() + " is not named NNN_name.sql");
        const int number = m.captured(1).toInt();
        if (number != plan.Latest() + 1)
            throw std::runtime_error("schema step " + f.toStdString() + " should be number " +
                                     std::to_string(plan.Latest() + 1));
        TSchemaStep step{number, m.captured(2).toStdString(), ReadScript(stepsDir.filePath(f))};
        for (const TSchemaStatement& s : step.statements)
            if (IsSchemaCodeStatement(s.text))
                throw std::runtime_error(s.where + ": procedures, triggers, views and grants are not steps; "
                                                   "their one definition stands in the schema's files");
        plan.steps.push_back(std::move(step));
    }
    plan.codeFingerprint = QCryptographicHash::hash(code, QCryptographicHash::Sha256).toHex();
    return plan;
}

std::string SchemaBackupName(const std::string& database, int version)
{
    std::string base = database;
    if (base.size() > 4 && QString::fromStdString(base.substr(base.size() - 4)).compare(".fdb", Qt::CaseInsensitive) == 0)
        base.resize(base.size() - 4);
    return base + ".before-" + std::to_string(version) + ".fdb";
}

void BuildSchema(FbAttachment& att, const TSchemaPlan& plan, const TSchemaUpgradeOptions& options)
{
    for (const auto& table : kBookkeeping)
        EnsureTable(att, table[0], table[1]);
    for (const TSchemaStep& step : plan.steps)
        ApplyStep(att, step, options);
    CreateCode(att, plan, options);
}

bool SchemaNeedsUpgrade(const FbConnectParams& params, const TSchemaPlan& plan)
{
    auto att = FbAttachment::Open(params);
    return NeedsUpgrade(ReadState(*att, plan), plan);
}

bool BringSchemaUpToDate(const FbConnectParams& params, const TSchemaPlan& plan,
                         const TSchemaUpgradeOptions& options)
{
    auto att = FbAttachment::Open(params);
    // Read first, writing nothing: a database that is up to date or too new stays as it is.
    TDatabaseState state = ReadState(*att, plan);
    if (!NeedsUpgrade(state, plan))
        return false;
    auto lock = std::make_unique<TSchemaLock>(*att);
    // Another thinserver may have done it while this one waited.
    state = ReadState(*att, plan);
    if (!NeedsUpgrade(state, plan))
        return false;
    const bool steps = state.version < plan.Latest();
    if (steps) {
        ServerLog("bringing the schema from " + std::to_string(state.version) + " to " +
                  std::to_string(plan.Latest()));
        if (FbIsRemoteDatabase(params.database)) {
            MakeCopy(params, state.version);
        } else {
            // The embedded engine keeps a database to one process: gbak needs it to itself.
            lock.reset();
            att.reset();
            MakeCopy(params, state.version);
            att = FbAttachment::Open(params);
            lock = std::make_unique<TSchemaLock>(*att);
            state = ReadState(*att, plan);
        }
        RecordFirstTables(*att, plan, state);
        for (const TSchemaStep& step : plan.steps)
            if (step.number > state.version)
                ApplyStep(*att, step, options);
    } else {
        RecordFirstTables(*att, plan, state);
        ServerLog("the schema's procedures, triggers, views or grants changed: creating them again");
    }
    CreateCode(*att, plan, options);
    ServerLog("the schema is at " + std::to_string(plan.Latest()));
    return true;
}
