/*
 * Gives the mail tests a real SMTP server, run as a Python child process, and loopback ports that
 * refuse connections or never answer them. The constructor waits for the child to print its port
 * and leaves either Port or StartError set, so callers check Started() first. The child stores
 * what it receives as numbered JSON files in a temporary folder, and that folder is the only way
 * messages come back. Waiting for them keeps the Qt event loop running.
 */
#include "SmtpSink.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QThread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mailtest {

bool WaitFor(const std::function<bool()>& cond, int ms) {
    QDeadlineTimer deadline(ms);
    while (!cond() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    // Asked once more, so a condition that came true in the last round still counts.
    return cond();
}

SmtpSink::SmtpSink(const QString& user, const QString& password) {
    // Debian's interpreter: python3-aiosmtpd is installed for it, not for others on PATH.
    const QString python = QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Process.start(python, {QStringLiteral(QVN_TEST_DATA_DIR "/smtp_sink.py"), "--dir", Folder.path(), "--user", user,
                           "--password", password});
    if (!Process.waitForStarted(10000)) {
        StartError = Process.errorString();
        return;
    }
    QByteArray out;
    QDeadlineTimer deadline(15000);
    // The loop also ends when the child exits, so a script that cannot run is reported without
    // waiting the full 15 seconds.
    while (!out.contains('\n') && !deadline.hasExpired() && Process.state() == QProcess::Running)
        if (Process.waitForReadyRead(200)) out += Process.readAllStandardOutput();
    if (out.startsWith("PORT "))
        Port = out.mid(5).trimmed().toInt();
    else
        StartError = "sink did not report its port: " + QString::fromUtf8(out);
}

SmtpSink::~SmtpSink() {
    Process.closeWriteChannel();  // the sink stops when its stdin closes
    if (!Process.waitForFinished(5000)) {
        Process.kill();
        Process.waitForFinished(2000);
    }
}

QJsonObject SmtpSink::Message(int n, int waitMs) const {
    const QString path = QDir(Folder.path()).filePath(QString::asprintf("msg-%04d.json", n));
    WaitFor([&] { return QFile::exists(path); }, waitMs);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

int SmtpSink::Count() const {
    return static_cast<int>(QDir(Folder.path()).entryList({"msg-*.json"}, QDir::Files).size());
}

namespace {

int BindLoopback(int fd) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return 0;
    // Port 0 above lets the kernel pick a free one; getsockname tells which. A result of 0 means
    // failure.
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    return ntohs(addr.sin_port);
}

}  // namespace

SilentListener::SilentListener() {
    Fd = socket(AF_INET, SOCK_STREAM, 0);
    Port = BindLoopback(Fd);
    if (Port && listen(Fd, 8) != 0) Port = 0;
}

SilentListener::~SilentListener() {
    if (Fd >= 0) close(Fd);
}

int DeadPort() {
    // Bound but never listening: a connect is refused, and no one else gets the port meanwhile.
    static int fd = socket(AF_INET, SOCK_STREAM, 0);
    static int port = BindLoopback(fd);
    return port;
}

}  // namespace mailtest
