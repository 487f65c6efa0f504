#pragma once
// The listening side: TCP and HTTP listeners, a thread per client connection, and an
// orderly stop on SIGTERM/SIGINT.

#include "RequestDispatcher.h"
#include "ServerOptions.h"
#include "ServerSession.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class TTlsChannel;
struct TlsIdentity;

class TThinServer {
public:
    TThinServer(const ServerOptions& options, ServerConfig config);
    ~TThinServer();

    /// Opens the listeners and logs "listening on HOST:PORT" (and "listening for HTTP
    /// on HOST:PORT") with the real ports, unless `quiet`: then Run logs them when it
    /// starts.  Returns an error text, empty on success.
    std::string Listen(bool quiet = false);
    /// Before Run, while the database is not ready: answers each connection with `notice`
    /// (the login shows it) and closes it, until `ready` says so.  With TLS the
    /// connections wait unanswered instead and are served once Run starts.
    void ServeNotice(const std::string& notice, const std::function<bool()>& ready);
    /// The server's own attachment, when it is opened after Listen.
    void SetOwnAttachment(FbAttachment* own, const std::string& dbmsName);
    /// Accepts clients until Stop; then closes every connection and waits for their
    /// threads (open transactions are rolled back).
    void Run();
    /// Safe from a signal handler and from any thread.
    static void Stop();
    /// SIGTERM and SIGINT call Stop; SIGPIPE is ignored.  Call first thing in main,
    /// before any thread (ours or Firebird's) exists.
    static void InstallSignalHandlers();

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
        std::string address;
        std::shared_ptr<TConnectionSlot> slot;
    };
    int OpenListener(const std::string& host, int port, std::string& error, int& boundPort);
    void Accept(int listenFd, bool http);
    /// Over the caps: closes a connection that has not logged in to make room, or when
    /// there is none tells the client why and closes, without a thread.  Returns true
    /// when the connection was refused.
    bool RefuseOverCap(int fd, bool http, const std::string& address);
    /// Closes the oldest connection not logged in (of `address`; empty: of the address
    /// holding most of them).  False when there is none.
    bool MakeRoom(const std::string& address, const std::string& why);
    void Reap(bool all);
    /// Tells the client `text` as a server error and closes the connection.
    static void SendErrorAndClose(int fd, bool http, const std::string& text);
    void LogListening();
    /// With --tls-cert: reads the certificate and key.  False and `error` when they are unusable.
    bool LoadTls(std::string& error);
    /// The socket the connection serves: `fd` itself, or with TLS the plain end of `tls`.
    int ConnectionFd(int fd, const std::string& peer, TTlsChannel& tls);
    /// Connections not logged in that wait beside others of their address are closed
    /// after the login time limit; one alone waits its longer limit itself.
    void CloseCrowdedLogins();

    ServerOptions FOptions;
    ServerConfig FConfig;
    TRequestDispatcher FDispatcher;
    std::shared_ptr<const TlsIdentity> FTls;  // null: plain
    int FTcpFd = -1;
    int FHttpFd = -1;
    int FControlFd = -1;  // local commands (ControlSocket.h); -1: none
    int FTcpPort = 0;
    int FHttpPort = 0;
    bool FListeningLogged = false;
    std::vector<Worker> FWorkers;
    int FNextId = 1;
    std::chrono::steady_clock::time_point FLastRefusalLog;
    std::chrono::steady_clock::time_point FLastRoomLog;
};
