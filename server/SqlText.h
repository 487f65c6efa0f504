#pragma once
// Statement texts as clients send them: splitting a text into statements, the
// transaction commands the server answers itself, and binding the values sent beside
// a statement to its :Name placeholders.  Quoted texts, quoted names and comments are
// never looked into.

#include "FbStatement.h"
#include "FbValue.h"

#include "ThinNet/wire/ThinParamList.h"

#include <QByteArray>
#include <string>
#include <vector>

/// Splits at ";" and at line breaks that are followed by the start of a new
/// statement (INSERT, UPDATE, DELETE, EXECUTE, MERGE, COMMIT, ROLLBACK, BEGIN, DDL),
/// both only outside quotes and comments; a line break inside a statement (the CR
/// before " Values", CR LF inside a quoted value) never splits.  A PSQL block
/// (EXECUTE BLOCK, CREATE PROCEDURE ...) is one statement.  Empty pieces are dropped,
/// the rest trimmed.
std::vector<QByteArray> SplitStatements(const QByteArray& text);

/// The transaction texts the server answers itself rather than the database.
enum class TServerCommand { None, Begin, Commit, Rollback };
/// "COMMIT", "COMMIT WORK", "COMMIT RETAIN" (all Commit), "ROLLBACK", "ROLLBACK WORK",
/// "ROLLBACK RETAIN", "BEGIN TRANSACTION", "BEGIN", "START TRANSACTION"; any case.
TServerCommand ServerCommandOf(const QByteArray& statement);

/// Replaces each :Name outside quotes whose name is in `params` (compared without
/// regard to case) by "?" and appends the item's value to `values` in the order of the
/// placeholders; other :words stay as they are.
/// `names`, when given, receives each bound placeholder's name beside its value.
QByteArray BindNamedParams(const QByteArray& sql, const TThinParamList& params,
                           std::vector<FbValue>& values, std::vector<QByteArray>* names = nullptr);

/// True when the text holds a byte 0x01-0x06: the row text's separators and escapes,
/// which a text column could store but never send back as stored.
bool HoldsRowSeparator(const QByteArray& text);

/// The field a quoted text of the statement holding such a byte is meant for (the
/// column before "=", the column of its place in an INSERT's VALUES, or the parameter
/// of a procedure call); nothing when no quoted text holds one.
std::optional<QByteArray> FieldWithRowSeparator(const QByteArray& sql);

/// Throws the refusal of a value for `field` that holds such a byte.
[[noreturn]] void RefuseRowSeparator(const QByteArray& field);
/// Throws, naming the field, when a quoted text of `sql` holds such a byte ...
void RefuseRowSeparators(const QByteArray& sql);
/// ... or a text value bound to a CHAR or VARCHAR parameter of `stmt` (prepared, not yet
/// run) does; `names[i]` names `values[i]`.  Text blobs keep every byte and pass.
void RefuseRowSeparators(const FbStatement& stmt, const std::vector<FbValue>& values,
                         const std::vector<QByteArray>& names);

/// The typed value of a parameter item as the database takes it.
FbValue ParamValue(const TThinParamItem& item);

/// True when the text names a procedure in a FROM or JOIN (a selectable procedure,
/// which may write) or is not a plain SELECT at all.
bool MayWrite(const QByteArray& sql);

/// The text without blanks and ";" at its end.
QByteArray TrimStatement(const QByteArray& sql);
