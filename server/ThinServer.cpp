#include "ThinServer.h"

#include "StatementMatcher.h"

#include "ClientConnection.h"
#include "ControlSocket.h"
#include "HttpRequestReader.h"
#include "ReplyFramer.h"
#include "ServerLog.h"
#include "ServerTuning.h"
#include "TlsChannel.h"

#include "ThinNet/wire/ThinStringLine.h"

#include <algorithm>
#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Written to once on stop and never drained, so every poller sees it readable.
int gStopPipe[2] = {-1, -1};

void EnsureStopPipe()
{
    if (gStopPipe[0] < 0 && ::pipe2(gStopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        gStopPipe[0] = gStopPipe[1] = -1;
}

std::string AddressText(const sockaddr_storage& ss)
{
    char host[INET6_ADDRSTRLEN] = "?";
    int port = 0;
    if (ss.ss_family == AF_INET) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&ss);
        ::inet_ntop(AF_INET, &a->sin_addr, host, sizeof host);
        port = ntohs(a->sin_port);
        return std::string(host) + ":" + std::to_string(port);
    }
    const auto* a = reinterpret_cast<const sockaddr_in6*>(&ss);
    ::inet_ntop(AF_INET6, &a->sin6_addr, host, sizeof host);
    port = ntohs(a->sin6_port);
    return "[" + std::string(host) + "]:" + std::to_string(port);
}

}  // namespace

TThinServer::TThinServer(const ServerOptions& options, ServerConfig config)
    : FOptions(options), FConfig(std::move(config))
{
    EnsureStopPipe();
    FConfig.stopFd = gStopPipe[0];
}

TThinServer::~TThinServer()
{
    Stop();
    Reap(true);
    if (FTcpFd >= 0)
        ::close(FTcpFd);
    if (FHttpFd >= 0)
        ::close(FHttpFd);
    if (FControlFd >= 0)
        ::close(FControlFd);
}

void TThinServer::Stop()
{
    if (gStopPipe[1] >= 0) {
        const char c = 's';
        [[maybe_unused]] const ssize_t n = ::write(gStopPipe[1], &c, 1);
    }
}

void TThinServer::InstallSignalHandlers()
{
    EnsureStopPipe();
    std::signal(SIGPIPE, SIG_IGN);
    // libfbclient puts its own SIGTERM/SIGINT handler in place, which shuts the engine
    // down on a thread of its own while our connections still detach: the process then
    // hangs and holds the shared lock files of every other embedded user.  So the
    // signals are blocked in every thread (they inherit this mask) and taken here.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set] {
        int sig = 0;
        while (sigwait(&set, &sig) == 0)
            Stop();
    }).detach();
}

int TThinServer::OpenListener(const std::string& host, int port, std::string& error, int& boundPort)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* res = nullptr;
    const std::string service = std::to_string(port);
    if (const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &res); rc != 0) {
        error = "cannot resolve " + host + ": " + ::gai_strerror(rc);
        return -1;
    }
    int fd = -1;
    for (addrinfo* ai = res; ai; ai = ai->ai_next) {
        fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0)
            continue;
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(fd, ai->ai_addr, ai->ai_addrlen) == 0 && ::listen(fd, 128) == 0)
            break;
        error = "cannot listen on " + host + ":" + service + ": " + std::strerror(errno);
        ::close(fd);
        fd = -1;
    }
    ::freeaddrinfo(res);
    if (fd < 0)
        return -1;
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len);
    boundPort = ss.ss_family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port)
                                        : ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
    return fd;
}

std::string TThinServer::Listen(bool quiet)
{
    if (gStopPipe[0] < 0)
        return "cannot create the stop pipe";
    std::string error;
    if (!LoadTls(error))
        return error;
    FTcpFd = OpenListener(FOptions.listen, FOptions.port, error, FTcpPort);
    if (FTcpFd < 0)
        return error;
    try {
        const TStatementMatcher& matcher = TStatementMatcher::Program();
        if (!quiet)
            ServerLog("statement registry: " + std::to_string(TStatementRegistry::Program().Statements().size()) +
                      " statements, " + std::to_string(matcher.Templates()) + " texts");
    } catch (const EStatementError& e) {
        return std::string("the statement registry cannot be read: ") + e.what();
    }
    if (FOptions.httpPort >= 0) {
        FHttpFd = OpenListener(FOptions.listen, FOptions.httpPort, error, FHttpPort);
        if (FHttpFd < 0)
            return error;
    }
    if (!quiet)
        LogListening();
    // Without it the server still serves; only --logoff cannot reach it.
    FControlFd = OpenControlSocket(FOptions.database, error);
    if (FControlFd < 0)
        ServerLog(error);
    return {};
}

void TThinServer::LogListening()
{
    if (FListeningLogged)
        return;
    FListeningLogged = true;
    // Tests and the run command wait for these lines before they connect.
    ServerLog("listening on " + FOptions.listen + ":" + std::to_string(FTcpPort));
    if (FHttpFd >= 0)
        ServerLog("listening for HTTP on " + FOptions.listen + ":" + std::to_string(FHttpPort));
}

void TThinServer::SetOwnAttachment(FbAttachment* own, const std::string& dbmsName)
{
    FConfig.ownAttachment = own;
    FConfig.dbmsName = dbmsName;
}

void TThinServer::ServeNotice(const std::string& notice, const std::function<bool()>& ready)
{
    ServerLog("answering on " + FOptions.listen + ":" + std::to_string(FTcpPort) + " until ready: " + notice);
    while (!ready()) {
        pollfd fds[3] = {{gStopPipe[0], POLLIN, 0}, {FTls ? -1 : FTcpFd, POLLIN, 0}, {FTls ? -1 : FHttpFd, POLLIN, 0}};
        const int rc = ::poll(fds, 3, 200);
        if (rc < 0 && errno != EINTR)
            return;
        if (rc > 0 && fds[0].revents)
            return;  // stopping: Run ends at once
        if (rc <= 0)
            continue;
        for (int i = 1; i <= 2; ++i) {
            if (!fds[i].revents)
                continue;
            const int fd = ::accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0)
                SendErrorAndClose(fd, i == 2, notice);
        }
    }
}

void TThinServer::SendErrorAndClose(int fd, bool http, const std::string& text)
{
    // One small write into an empty socket buffer: it never blocks the listener.
    TThinStringLine m;
    m.SetToken(ttSQLError);
    m.AddField(ServerErrorText(text));
    TReplyFramer framer(kReplyCompressionLevel);
    framer.Add(m.PrependHeader());
    const QByteArray bytes = http ? HttpResponse(framer.Bytes()) : framer.Bytes();
    [[maybe_unused]] const ssize_t n =
        ::send(fd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

void TThinServer::Accept(int listenFd, bool http)
{
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&ss), &len, SOCK_CLOEXEC);
    if (fd < 0) {
        if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED)
            ServerLog(std::string("accept failed: ") + std::strerror(errno));
        return;
    }
    const std::string peer = AddressText(ss);
    const std::string address = PeerAddress(peer);
    if (RefuseOverCap(fd, http, address))
        return;
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A client whose machine vanished is noticed within minutes, not hours, so its
    // attachment and open transactions do not linger.
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    const int idle = 60, interval = 10, count = 6;
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
    auto done = std::make_shared<std::atomic<bool>>(false);
    const int id = FNextId++;
    Worker w;
    w.done = done;
    w.address = address;
    w.slot = std::make_shared<TConnectionSlot>(fd, address);
    w.thread = std::thread([this, fd, http, id, peer, done, slot = w.slot] {
        {
            TTlsChannel tls;  // outlives the connection: its relay ends when the connection's end closes
            const int connFd = ConnectionFd(fd, peer, tls);
            if (connFd != fd)
                slot->Rebind(connFd);
            if (connFd >= 0) {
                TClientConnection conn(connFd, http, id, peer, FConfig, FDispatcher, gStopPipe[0], slot);
                conn.Run();
            }
        }
        done->store(true);
    });
    FWorkers.push_back(std::move(w));
}

bool TThinServer::RefuseOverCap(int fd, bool http, const std::string& address)
{
    const ServerLimits& l = FConfig.limits;
    std::string why;
    // A crowd that never logs in must not keep out a login that follows it: the oldest
    // such connection goes rather than the new one, for each cap the new one would pass.
    for (int round = 0;; ++round) {
        // Connections closed to make room count no more, though their threads still end.
        int served = 0, fromAddress = 0, preLoginFromAddress = 0;
        for (const Worker& w : FWorkers) {
            if (w.done->load() || w.slot->Evicted())
                continue;
            ++served;
            if (w.address == address) {
                ++fromAddress;
                preLoginFromAddress += w.slot->IsLoggedIn() ? 0 : 1;
            }
        }
        std::string from = address;
        if (fromAddress >= l.maxPerAddress) {
            why = "your address has its " + std::to_string(l.maxPerAddress) + " connections";
        } else if (preLoginFromAddress >= l.maxPreLoginPerAddress) {
            why = "your address has its " + std::to_string(l.maxPreLoginPerAddress) + " connections not logged in";
        } else if (served >= l.maxConnections) {
            why = "the server has its " + std::to_string(l.maxConnections) + " connections";
            from.clear();
        } else {
            return false;
        }
        if (round >= 3 || !MakeRoom(from, why))
            break;
    }
    SendErrorAndClose(fd, http, "too many connections: " + why + "; try again later");
    // A flood would fill the log: the first refusal of each burst is enough.
    const auto now = std::chrono::steady_clock::now();
    if (now - FLastRefusalLog > std::chrono::seconds(1)) {
        ServerLog("refused a connection from " + address + ": " + why);
        FLastRefusalLog = now;
    }
    return true;
}

bool TThinServer::LoadTls(std::string& error)
{
    if (FOptions.tlsCert.empty())
        return true;
    FTls = LoadTlsIdentity(FOptions.tlsCert, FOptions.tlsKey, error);
    if (!FTls)
        return false;
    ServerLog("TLS only, certificate " + FTls->subject + " SHA-256 " + FTls->fingerprint);
    return true;
}

int TThinServer::ConnectionFd(int fd, const std::string& peer, TTlsChannel& tls)
{
    if (!FTls)
        return fd;
    const int handshakeSeconds = std::min(kTlsHandshakeSeconds, FConfig.limits.loginTimeoutSeconds);
    return tls.Open(fd, FTls, peer, handshakeSeconds, gStopPipe[0]);
}

bool TThinServer::MakeRoom(const std::string& address, const std::string& why)
{
    std::string from = address;
    if (from.empty()) {
        std::map<std::string, int> waiting;
        for (const Worker& w : FWorkers)
            if (!w.done->load() && !w.slot->Evicted() && !w.slot->IsLoggedIn())
                ++waiting[w.address];
        const auto most = std::max_element(waiting.begin(), waiting.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        if (most == waiting.end())
            return false;
        from = most->first;
    }
    // Workers are kept in the order they came, so the first that goes is the oldest.
    for (Worker& w : FWorkers) {
        if (w.address != from || w.done->load() ||
            !w.slot->Evict("closed to make room for a newer connection from " + from + " (not logged in)"))
            continue;
        const auto now = std::chrono::steady_clock::now();
        if (now - FLastRoomLog > std::chrono::seconds(1)) {
            ServerLog("closed the oldest connection from " + from + " that had not logged in: " + why);
            FLastRoomLog = now;
        }
        return true;
    }
    return false;
}

void TThinServer::CloseCrowdedLogins()
{
    std::map<std::string, int> waiting;
    for (const Worker& w : FWorkers)
        if (!w.done->load() && !w.slot->Evicted() && !w.slot->IsLoggedIn())
            ++waiting[w.address];
    const auto limit = std::chrono::seconds(FConfig.limits.loginTimeoutSeconds);
    const std::string reason = "no login within " + std::to_string(FConfig.limits.loginTimeoutSeconds) + " s";
    for (Worker& w : FWorkers) {
        if (w.done->load() || w.slot->Evicted() || w.slot->IsLoggedIn())
            continue;
        if (waiting[w.address] > 1)
            w.slot->MarkCrowded();
        if (w.slot->Crowded() && w.slot->WaitingForLogin() >= limit)
            w.slot->Evict(reason);
    }
}

void TThinServer::Reap(bool all)
{
    for (auto it = FWorkers.begin(); it != FWorkers.end();) {
        if (all || it->done->load()) {
            if (it->thread.joinable())
                it->thread.join();
            it = FWorkers.erase(it);
        } else {
            ++it;
        }
    }
}

void TThinServer::Run()
{
    LogListening();
    while (true) {
        // A negative descriptor is skipped by poll.
        pollfd fds[4] = {{gStopPipe[0], POLLIN, 0}, {FTcpFd, POLLIN, 0}, {FHttpFd, POLLIN, 0},
                         {FControlFd, POLLIN, 0}};
        // Often enough that a crowd's connections go close to their time limit.
        const int rc = ::poll(fds, 4, 250);
        if (rc < 0 && errno != EINTR)
            break;
        if (fds[0].revents)
            break;
        Reap(false);
        if (rc > 0 && fds[1].revents)
            Accept(FTcpFd, false);
        if (rc > 0 && FHttpFd >= 0 && fds[2].revents)
            Accept(FHttpFd, true);
        if (rc > 0 && FControlFd >= 0 && fds[3].revents)
            ServeControlCommand(FControlFd);
        Reap(false);
        CloseCrowdedLogins();
    }
    ServerLog("stopping: closing " + std::to_string(FWorkers.size()) + " connection(s)");
    ::close(FTcpFd);
    FTcpFd = -1;
    if (FHttpFd >= 0) {
        ::close(FHttpFd);
        FHttpFd = -1;
    }
    if (FControlFd >= 0) {
        ::close(FControlFd);
        FControlFd = -1;
    }
    Reap(true);
}
