#pragma once
// A database keeps its rows from one version of the program to the next.
//
// The schema folder is read in two halves.  Tables, indexes, sequences, roles and
// exceptions as the files first shipped them are step 1; every later change to a table
// is a numbered step of its own in steps/ (NNN_name.sql), never edited once shipped.
// Procedures, triggers, views and grants are not steps: their current definitions are
// created again whenever the database holds other ones (a fingerprint of their text is
// kept in the database).  SCHEMA_VERSION records each step applied.

#include "FbApi.h"

#include <QByteArray>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

struct TSchemaStatement {
    QByteArray text;
    std::string where;  // file:line, for errors
};

struct TSchemaStep {
    int number = 0;
    std::string name;
    std::vector<TSchemaStatement> statements;
};

struct TSchemaPlan {
    std::vector<TSchemaStep> steps;        // step 1 (the first tables), then steps/ in order
    std::vector<TSchemaStatement> code;    // procedures, triggers, views, grants, in file order
    std::vector<std::string> firstTables;  // the tables step 1 creates, to know a database of it
    QByteArray codeFingerprint;
    int Latest() const { return steps.empty() ? 0 : steps.back().number; }
};

/// Reads schemaDir and schemaDir/steps.  Throws std::runtime_error for a step file that is
/// not numbered NNN_name.sql, a number given twice or skipped, or a COMMIT inside a step.
TSchemaPlan LoadSchemaPlan(const std::string& schemaDir);

/// True for a statement that is created again on every upgrade (procedure, trigger, view,
/// grant); false for one that belongs to a step (tables and the rest).
bool IsSchemaCodeStatement(const QByteArray& text);

/// The database holds a schema newer than this thinserver knows: it is not served.
class ESchemaTooNew : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TSchemaUpgradeOptions {
    std::string program;  // this thinserver's version, written beside each step
    /// Called after each step has committed (tests stop the server there).
    std::function<void(int step)> afterStep;
};

/// A new, empty database gets every step and the current code; its version is recorded.
void BuildSchema(FbAttachment& att, const TSchemaPlan& plan, const TSchemaUpgradeOptions& options);

/// Brings an existing database to the plan's version: equal, nothing happens (but code of
/// another text is created again); older, a copy is made beside it through gbak
/// (<name>.before-<version>.fdb), then the missing steps run in order, each in its own
/// transaction with its SCHEMA_VERSION row, then the code; newer, ESchemaTooNew.  On a
/// Firebird server a second thinserver starting meanwhile waits for the first.  Returns
/// true when it changed anything.
bool BringSchemaUpToDate(const FbConnectParams& params, const TSchemaPlan& plan,
                         const TSchemaUpgradeOptions& options);

/// Whether BringSchemaUpToDate would change the database; throws as it does for a
/// database too new or holding nothing of ours.
bool SchemaNeedsUpgrade(const FbConnectParams& params, const TSchemaPlan& plan);

/// The file name of the copy made before upgrading from `version`.
std::string SchemaBackupName(const std::string& database, int version);
