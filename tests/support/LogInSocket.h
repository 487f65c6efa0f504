#pragma once
// A socket logged in on a test server as a demo user, the way every test that talks to a
// server starts.

#include "ThinNet/ThinClientSocket.h"
#include "support/TestServer.h"

#include <QString>

/// Points socket at server, logs in as user with the password given (the user name when
/// empty) and waits until the
/// login reply has come and no request is pending (10 s at most). Returns the reply's
/// text, empty when none came; verified says whether the server accepted the user. A
/// handler the socket already had in OnLoginAttempt still gets the reply.
QString LogInSocket(TThinClientSocket& socket, const TestServer& server, const QString& user,
                    bool* verified = nullptr, const QString& password = QString());
