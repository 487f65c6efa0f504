#pragma once
// Work the server does as the database's owner for a connection: reading a password,
// recording which user a connection is.  No role of the logged-in users may do either.

#include "FbApi.h"

#include <cstdint>
#include <functional>
#include <string>

class TServerSession;

/// Runs `work` on an owner's attachment to `database`: the server's own when that is the
/// server's database (one user at a time), else (or when the own one failed) a new one.
void WithOwnAttachment(const TServerSession& session, const std::string& database,
                       const std::function<void(FbAttachment&)>& work);

/// Records, on the database the session is on, that its attachment (CURRENT_CONNECTION
/// `connection`) is the user `userUniqueNum`'s: the database's rights checks read it.  The
/// session forgets it again when that attachment ends (TServerSession::ForgetConnectionUser).
void RecordConnectionUser(TServerSession& session, int64_t connection, int userUniqueNum);

/// Removes the row of attachment `connection` from CONNECTION_USERS of `database`.
void DeleteConnectionUser(const TServerSession& session, const std::string& database, int64_t connection);
