#pragma once
// isql-style scripts: statements end with the terminator (';' unless SET TERM changed
// it), '--' and '/* */' comments and quoted texts may hold anything.

#include <QByteArray>
#include <functional>
#include <string>
#include <vector>

class FbAttachment;

struct SqlScriptStatement {
    QByteArray text;  // without its terminator, comments kept, blanks trimmed
    int line = 0;     // line of the statement's first character (1-based)
};

/// Splits a script.  SET TERM commands are consumed here; other isql commands
/// (SET SQL DIALECT, SET NAMES, ...) come out as statements for the runner to judge.
std::vector<SqlScriptStatement> SplitSqlScript(const QByteArray& script);

/// Runs a script's statements against the database in order.  DDL is committed as it
/// runs (isql's AUTODDL), other statements at COMMIT or at the end of the script;
/// isql's session commands are skipped.  Throws EFbError naming `name` and the line
/// of the failing statement; what the failing statement's transaction held is rolled back.
void RunSqlScript(FbAttachment& att, const QByteArray& script, const std::string& name);
