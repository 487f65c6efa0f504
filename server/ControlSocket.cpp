#include "ControlSocket.h"

#include "CodedMessages.h"
#include "FbApi.h"
#include "ServerLog.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int kMaxCommandBytes = 64 * 1024;
constexpr int kCommandWaitMs = 3000;
constexpr const char* kLogOff = "LOGOFF";

sockaddr_un Address(const std::string& name, socklen_t& length)
{
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // Abstract name: a leading NUL, then the name, not NUL-terminated.
    std::memcpy(a.sun_path + 1, name.data(), name.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return a;
}

/// Reads until the peer closes its side, at most `cap` bytes and `waitMs` in all.
bool ReadAll(int fd, std::string& out, int waitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    char buf[4096];
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        const int rc = ::poll(&p, 1, static_cast<int>(left));
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc <= 0)
            return false;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        out.append(buf, static_cast<size_t>(n));
        if (out.size() > static_cast<size_t>(kMaxCommandBytes))
            return false;
    }
}

void SendText(int fd, const std::string& text)
{
    size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

std::string Answer(const std::string& command)
{
    // "LOGOFF" NUL user NUL text
    const auto first = command.find('\0');
    const auto second = first == std::string::npos ? first : command.find('\0', first + 1);
    if (second == std::string::npos || command.substr(0, first) != kLogOff)
        return "error: unknown command";
    const std::string user = command.substr(first + 1, second - first - 1);
    if (user.empty())
        return "error: no user name";
    const int sent = ForceLogOff(user, command.substr(second + 1));
    return "sent to " + std::to_string(sent) + " connection(s)";
}

}  // namespace

std::string ControlSocketName(const std::string& database)
{
    std::string key = database;
    if (!FbIsRemoteDatabase(database)) {
        const QFileInfo info(QString::fromStdString(database));
        const QString canonical = info.canonicalFilePath();
        key = (canonical.isEmpty() ? info.absoluteFilePath() : canonical).toStdString();
    }
    return "thinserver/" +
           QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Sha1).toHex().toStdString();
}

int OpenControlSocket(const std::string& database, std::string& error)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("control socket: ") + std::strerror(errno);
        return -1;
    }
    socklen_t length = 0;
    const sockaddr_un a = Address(ControlSocketName(database), length);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), length) != 0 || ::listen(fd, 8) != 0) {
        error = std::string("control socket: ") + std::strerror(errno) +
                (errno == EADDRINUSE ? " (another server runs on this database)" : "");
        ::close(fd);
        return -1;
    }
    return fd;
}

void ServeControlCommand(int listenFd)
{
    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    // An abstract socket has no file permissions: the peer's user decides.
    ucred peer{};
    socklen_t len = sizeof peer;
    std::string answer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || (peer.uid != ::geteuid() && peer.uid != 0)) {
        ServerLog("control command from user " + std::to_string(peer.uid) + " refused");
        answer = "error: not allowed";
    } else {
        std::string command;
        answer = ReadAll(fd, command, kCommandWaitMs) ? Answer(command) : "error: incomplete command";
    }
    SendText(fd, answer);
    ::close(fd);
}

bool SendLogOffCommand(const std::string& database, const std::string& user, const std::string& text,
                       std::string& answer)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        answer = std::strerror(errno);
        return false;
    }
    socklen_t length = 0;
    const sockaddr_un a = Address(ControlSocketName(database), length);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), length) != 0) {
        answer = "no server is running on " + database;
        ::close(fd);
        return false;
    }
    SendText(fd, std::string(kLogOff) + '\0' + user + '\0' + text);
    ::shutdown(fd, SHUT_WR);
    answer.clear();
    const bool whole = ReadAll(fd, answer, 2 * kCommandWaitMs);
    ::close(fd);
    if (!whole || answer.empty()) {
        answer = "the server did not answer";
        return false;
    }
    return answer.rfind("error: ", 0) != 0;
}
