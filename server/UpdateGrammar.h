#pragma once
// Cached updates read by the grammar of what the client's update generator writes: an
// INSERT of listed columns, an UPDATE of a SET list, or a DELETE, on one table the
// statement registry declares, the UPDATE and DELETE naming their row by equal
// conditions that hold one of the table's declared keys.  What is read is checked against the columns the user's kind
// may write, and the server runs the statement it writes itself, every value a parameter.

#include "FbValue.h"
#include "SqlLexer.h"
#include "UserRights.h"

#include "statements/StatementRegistry.h"

#include <QByteArray>
#include <vector>

/// A value of the statement the server writes: a literal the client wrote, or the name
/// of a binary or memo value sent beside the statement (:BlobNAME, :MemoNAME, ...).
struct TUpdateValue {
    FbValue value;
    QByteArray hole;    // empty for a literal
    QByteArray column;  // the column it is written to or compared with
};

struct TCachedUpdate {
    enum class Kind { Insert, Update, Delete };
    Kind kind = Kind::Insert;
    QByteArray table;
    /// What the server runs: the declared names, a "?" for each value.
    QByteArray text;
    std::vector<TUpdateValue> values;  // in the order of the "?"
};

/// Reads `sql` as a cached update from a user of `kinds` (TStatementKinds bits) against
/// `registry`'s update tables.  Throws EStatementRefused saying why for anything else:
/// another statement, a table the registry does not declare or the kind may not write,
/// add rows to or remove them from, a column the kind may not write (or, in a new row,
/// one it gives another value than its one), a condition that holds no declared key or names a
/// column the table lacks, a value other than a plain literal or a sent value's name, a
/// comment, or more text.
TCachedUpdate ReadCachedUpdate(const QByteArray& sql, unsigned kinds,
                               const TStatementRegistry& registry = TStatementRegistry::Program());

/// Counts and records (NoteStatement()) cached update `sql` from a user of `kind` as
/// ReadCachedUpdate() takes it: matched as a cached update of its table, or unmatched
/// with the grammar's reason.  That reason; empty when the grammar read it.
std::string CheckCachedUpdate(const QByteArray& sql, TUserKind kind,
                              const TStatementRegistry& registry = TStatementRegistry::Program());
/// Whether ReadCachedUpdate() reads `sql`, already read as `toks`, for a user of `kind`;
/// nothing is counted.
bool ReadsAsCachedUpdate(const QByteArray& sql, const std::vector<TSqlToken>& toks, TUserKind kind);

class TDataSession;
class TRequestScope;
class TThinParamList;

/// Runs cached update `sql` of a restricted user of `kind` as ReadCachedUpdate() reads
/// it, in the request's scope: the engine sees only the statement the server wrote, its
/// values bound, those of the sent values' names from `blobs`.  The rows changed (-1 for an
/// INSERT).  A text the grammar refuses is refused (EStatementRefused, "...; nothing was
/// run") and goes to the session's refusal log; each is counted and recorded as
/// CheckCachedUpdate() does.
int64_t RunCachedUpdate(TDataSession& data, TRequestScope& scope, const QByteArray& sql, const TThinParamList& blobs,
                        TUserKind kind, const TStatementRegistry& registry = TStatementRegistry::Program());
