#pragma once
// What a logged-in user's statements may do.  Each kind of user works under a database
// user and role of its own (server/schema/980_roles.sql and 990_grants.sql), so the
// engine refuses what the kind's windows never do; on top of that the server lets
// every kind but the superuser run only plain data statements, keeps the system tables
// and USER_PASSWORD from them, and says so in a clear error before anything runs.

#include "FbApi.h"
#include "FbStatement.h"
#include "SqlLexer.h"

#include <QByteArray>
#include <stdexcept>
#include <string>
#include <vector>

/// The kinds of users, from the USERS flags the login reads.
enum class TUserKind { Super, Admin, Staff, Customer, MudCompany };

/// The USERS flags that decide the kind ("T" or anything else).
struct TUserFlags {
    QByteArray isAdmin, isManager, isSubAdmin, isWarehouse, isMudCompany, isCustomer;
};
/// IS_ADMIN makes the superuser; then a customer user, an administrator (user manager or
/// sub-admin), warehouse staff, a mud company user; a user with none of these gets the
/// customer kind, the least that lets the client end its session.
TUserKind KindOfUser(const TUserFlags& flags);
const char* KindName(TUserKind kind);

/// The attachment parameters of a kind: the owner's for the superuser, otherwise the
/// kind's database user (QVN_STAFF_USER, ...) with its role.  On a Firebird server
/// those users must exist with the server's --password.
FbConnectParams ConnectParamsFor(const FbConnectParams& owner, TUserKind kind);

/// On a Firebird server: makes (or gives the server's password again to) the database
/// user of every kind, through the owner's attachment `own`, so that logins of every
/// kind can attach.  The embedded engine needs no users; nothing is done there.  A
/// failure is logged: logins of those kinds then fail to attach, with the engine's reason.
void EnsureKindUsers(FbAttachment& own, const FbConnectParams& owner);

/// What the server refuses to run for a user, before anything ran.
class EStatementRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Refuses (throws EStatementRefused) a client text a restricted user may not send: a
/// comment, anything the engine might read otherwise than the server does (an unclosed
/// quote, a character outside quotes the engine does not take), a statement other than
/// SELECT, WITH, INSERT, UPDATE, DELETE, MERGE and EXECUTE PROCEDURE (DDL, SET, EXECUTE
/// BLOCK), EXECUTE STATEMENT, a system table or function other than RDB$DATABASE and
/// RDB$GET_CONTEXT('USER_SESSION', '<name>'), a server-only procedure, or USER_PASSWORD
/// named anywhere but as a column of a SELECT's list or one an INSERT or UPDATE sets.
/// With `passwordLookups` (administrators: the users register tells them a password is
/// taken) "USER_PASSWORD = value" may also stand in a condition.
void CheckRestrictedText(const QByteArray& sql, bool passwordLookups = false);
/// The same with the text already read as `toks` (SqlTokens() with comments).
void CheckRestrictedText(const QByteArray& sql, const std::vector<TSqlToken>& toks, bool passwordLookups);
/// The server log's line for a refused statement: who sent it, why it was refused and
/// its first 200 characters, control characters escaped so that it stays one line.
std::string RefusalLogLine(const std::string& who, const std::string& why, const QByteArray& sql);
/// The first `chars` characters of a statement (all when negative) with its control
/// characters escaped, so that it stays one line.
std::string StatementOnOneLine(const QByteArray& sql, qsizetype chars);
/// Refuses a prepared statement that is not SELECT, INSERT, UPDATE, DELETE or EXECUTE
/// PROCEDURE (DDL, SET GENERATOR, transaction and savepoint statements).
void CheckRestrictedType(FbStatement::Type type);
/// True for a result column a restricted user is never sent (USER_PASSWORD).
bool IsHiddenColumn(const FbColumn& column);
/// Refuses a prepared select that sorts, groups or collapses its rows by a hidden column
/// (by position or by the name the list gives it), DISTINCT or UNION over one included.
void CheckRestrictedOrder(const QByteArray& sql, const FbStatement& stmt);
