#pragma once
// Coded message 200: a connection moves to another database of the DATABASES list and
// takes its context (SERVER_ID and the other session variables), its SESSION_VARS rows
// and its TICKETLOCKS rows along.

#include <QByteArray>
#include <string>

class TServerSession;

/// Where a DATABASES row's DB_PATH leads, seen from the server's own database `live`:
/// empty is `live` itself; a relative path lies in live's folder (on live's server when
/// live is host:path); an absolute path is taken on live's server; a host:path as it is.
std::string ResolveDatabasePath(const std::string& live, const std::string& dbPath);

/// Switches the session to the database whose DB_UNIQUENUM is `keyText`.  Runs on the
/// connection's thread between its requests, so the next request already runs on the
/// new database.  A refusal leaves the connection as it was and returns the text for
/// the client ("Database switch refused: " and why); empty on success.
std::string SwitchDatabase(TServerSession& session, const QByteArray& keyText);
