#pragma once
// The login side of a connection: the greeting pushed when a client connects (a
// redirect from an anchor server), ttLogin against USERS, the login gate, and the
// server information of ttUtilityRequest.

#include <vector>

#include <QByteArray>

class TServerSession;
class TRequestDispatcher;

/// Name and version the server reports in its utility information.
inline constexpr const char* kThinServerName = "thinserver";
inline constexpr const char* kThinServerVersion = "1.0.0";
/// The letter after the user number in a login reply that marks a superuser.
inline constexpr char kSuperUserMarker = 'S';
/// Utility request code a client sends after connecting.
inline constexpr int kUtilityServerInfo = 6;

/// Messages pushed to a client as soon as it connects (each header plus data).
std::vector<QByteArray> ConnectGreeting(const TServerSession& session);

/// True for the requests a connection may make before it has logged in: the login
/// itself and the utility request, which touch no table.
bool AllowedBeforeLogin(int token);

void RegisterLoginHandlers(TRequestDispatcher& dispatcher);
