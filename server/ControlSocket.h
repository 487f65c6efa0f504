#pragma once
// Commands to a running server from the same machine (thinserver --logoff): a local
// socket named after the server's database, open only to the server's own system user
// and root, so whoever may command the server may also read its database file.

#include <string>

/// The socket's name for a database (an abstract Unix socket, so nothing is left behind
/// in the file system when the server is killed).
std::string ControlSocketName(const std::string& database);

/// Listens on the control socket of `database`; -1 with the error when another server
/// of the same database has it or the socket cannot be made.
int OpenControlSocket(const std::string& database, std::string& error);

/// Takes one command from the listening socket and answers it.  Waits at most a few
/// seconds for a slow sender.
void ServeControlCommand(int listenFd);

/// Asks the server running on `database` to push the forced log-off (coded message 555)
/// with `text` to every connection of `user`.  Returns true with the server's answer
/// ("sent to N connection(s)"), or false with why not.
bool SendLogOffCommand(const std::string& database, const std::string& user, const std::string& text,
                       std::string& answer);
