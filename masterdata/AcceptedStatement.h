#pragma once
// One statement of a register's command button, committed, with the server's answer.

#include <QString>

/// Sends the statement through the data module's query and commits.  Returns whether the
/// server took it; a refusal has been shown (by the socket's handler when it has one).
/// The commit's own answer does not count: it clears the socket's error flag.
bool ExecSQLAndCommitAccepted(const QString& SQL);
