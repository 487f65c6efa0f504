// thinserver with --tls-cert/--tls-key and the client socket with UseTLS: what crosses
// the network, which certificates the client takes, and plain clients turned away.
// TlsTestCertificates are made for the run with the openssl command.

#include "ThinNet/ThinClientDataSet.h"
#include "ThinNet/ThinClientSocket.h"
#include "support/TestServer.h"
#include "support/TlsCertificates.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Starts servers with a certificate and key, logs client sockets in to them, and checks what the
// network sees, which certificates the client accepts and what the server does with plain clients.
// Tests that look at the traffic put a CaptureRelay in between: the client connects to the relay's
// port, a background thread passes the bytes both ways, and Captured() hands back what it
// recorded. LogIn processes Qt events until a login reply or an error settles the attempt. Server
// logs grow across the rows of a test, so logins and refusals are judged by the difference in
// Count before and after a row.
TestServer::Options TlsServer(const QString& cert, const QString& key, const QString& database = {})
{
    TestServer::Options o;
    o.extraArgs = {QStringLiteral("--tls-cert"), cert, QStringLiteral("--tls-key"), key};
    o.http = true;
    o.databaseFile = database;
    return o;
}

// A relay between a client and a server that keeps every byte it passes, as a capture
// of the network between them would.
class CaptureRelay {
public:
    // The socket is listening when the constructor returns, so a client may connect to Port() at
    // once, without waiting for the thread to run.
    explicit CaptureRelay(quint16 target) : FTarget(target)
    {
        FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The zeroed address leaves the port at 0, which makes bind pick a free one, so relays
        // running side by side do not collide.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(FListen, 8);
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len);
        // getsockname has replaced the address with the one really bound; its port is in network
        // byte order.
        FPort = ntohs(a.sin_port);
        ::pipe(FStop);
        // Started in the body and last: Serve uses the listening socket and the stop pipe made
        // above, and also FMutex and FBytes, which are declared after FThread and so would not
        // exist yet in its initialiser.
        FThread = std::thread([this] { Serve(); });
    }
    // The byte written to the stop pipe wakes the poll in Serve, which then leaves its loop. The
    // join comes before the closes so that the thread never polls a descriptor already closed.
    ~CaptureRelay()
    {
        [[maybe_unused]] const ssize_t n = ::write(FStop[1], "x", 1);
        FThread.join();
        ::close(FListen);
        ::close(FStop[0]);
        ::close(FStop[1]);
    }
    quint16 Port() const { return FPort; }
    // Returns a copy taken under the lock, since the relay thread may still be appending. Both
    // directions and all connections share the one buffer, in the order the relay received them.
    QByteArray Captured() const
    {
        std::lock_guard<std::mutex> lock(FMutex);
        return FBytes;
    }

private:
    void Serve()
    {
        std::vector<std::pair<int, int>> pairs;  // client, server
        while (true) {
            // Rebuilt in each round with a fixed layout: the stop pipe at 0, the listening socket
            // at 1, and pair i at 2 + 2i (client) and 3 + 2i (server). The index arithmetic below
            // depends on it.
            std::vector<pollfd> fds{{FStop[0], POLLIN, 0}, {FListen, POLLIN, 0}};
            for (const auto& [c, s] : pairs) {
                fds.push_back({c, POLLIN, 0});
                fds.push_back({s, POLLIN, 0});
            }
            // A timeout returns 0 and merely starts another round; an error or anything on the
            // stop pipe ends the loop.
            if (::poll(fds.data(), fds.size(), 1000) < 0 || fds[0].revents)
                break;
            if (fds[1].revents) {
                const int c = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
                const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                a.sin_port = htons(FTarget);
                // Each accepted client gets a server connection of its own, and the pair is kept
                // only when both ends stand.
                if (c >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
                    pairs.emplace_back(c, s);
                } else {
                    ::close(c);
                    ::close(s);
                }
                continue;  // the descriptors polled no longer match the pairs
            }
            // The index moves on only when the pair stays; after an erase the next pair has slid
            // into the same place.
            for (size_t i = 0; i < pairs.size();) {
                const auto [c, s] = pairs[i];
                bool closed = false;
                for (const auto& [from, to, revents] :
                     {std::tuple{c, s, fds[2 + 2 * i].revents}, std::tuple{s, c, fds[3 + 2 * i].revents}}) {
                    // Any event counts, not just POLLIN: after a hang-up or an error recv returns
                    // 0 or less, which ends the pair. Once one direction has closed, the other is
                    // not read.
                    if (!revents || closed)
                        continue;
                    char buf[65536];
                    const ssize_t n = ::recv(from, buf, sizeof buf, 0);
                    if (n <= 0) {
                        closed = true;
                        break;
                    }
                    {
                        // Recorded before it is passed on, so whatever has reached a client or a
                        // server is already in Captured().
                        std::lock_guard<std::mutex> lock(FMutex);
                        FBytes.append(buf, n);
                    }
                    // send may take fewer bytes than offered, so the rest is sent again from where
                    // it stopped. MSG_NOSIGNAL turns a closed peer into an error here; otherwise
                    // SIGPIPE would end the whole test program.
                    for (ssize_t sent = 0; sent < n;) {
                        const ssize_t k = ::send(to, buf + sent, size_t(n - sent), MSG_NOSIGNAL);
                        if (k <= 0) {
                            closed = true;
                            break;
                        }
                        sent += k;
                    }
                }
                if (closed) {
                    ::close(c);
                    ::close(s);
                    pairs.erase(pairs.begin() + long(i));
                    // The two poll entries go together with their pair to keep the layout aligned.
                    // With two pairs, erasing pair 0 removes entries 2 and 3, and the second
                    // pair's entries move from 4 and 5 to 2 and 3, where index 0 looks for them.
                    fds.erase(fds.begin() + 2 + 2 * long(i), fds.begin() + 4 + 2 * long(i));
                } else {
                    ++i;
                }
            }
        }
        // Connections still open at the stop are closed here, so both peers see the end.
        for (const auto& [c, s] : pairs) {
            ::close(c);
            ::close(s);
        }
    }

    quint16 FTarget;
    quint16 FPort = 0;
    int FListen = -1;
    // A pipe used as a wake-up: Serve polls the read end [0], the destructor writes to [1].
    int FStop[2] = {-1, -1};
    std::thread FThread;
    // Guards FBytes, which the relay thread appends to and the test thread reads; mutable so that
    // the const Captured() can lock it.
    mutable std::mutex FMutex;
    QByteArray FBytes;
};

// What one login attempt came to.
struct Outcome {
    // What the latest login reply said; stays false when none came.
    bool verified = false;
    // Code of the first socket error, 0 when there was none.
    int errorCode = 0;
    QString errorText;
};

/// Logs `socket` in at 127.0.0.1:port as `user` (the password the same), waiting until the
/// login reply or a socket error comes (10 s at most).
Outcome LogIn(TThinClientSocket& socket, quint16 port, const QString& user)
{
    Outcome o;
    bool answered = false;
    socket.Address = QStringLiteral("127.0.0.1");
    socket.Port = port;
    socket.AutoLoginDlg = ltLoginNoDlg;
    socket.UserName = user;
    socket.Password = user;
    socket.OnLoginAttempt = [&](TThinClientSocket&, bool ok, const QString&) {
        answered = true;
        o.verified = ok;
    };
    socket.OnError = [&](TThinClientSocket&, int code, const QString& text) {
        // Only the first error is kept, as it is the one that ends the wait below; a later one
        // must not replace the reason a test checks.
        if (o.errorCode == 0) {
            o.errorCode = code;
            o.errorText = text;
        }
    };
    socket.Open();
    QDeadlineTimer deadline(10000);
    // A reply alone is not enough: the socket must also have stopped waiting, so that the caller
    // can go on using it. An error ends the wait at once. When the time runs out without a reply,
    // the outcome reads as not verified with error code 0.
    while ((!answered || socket.IsWaitingForReply()) && o.errorCode == 0 && !deadline.hasExpired()) {
        // No event loop runs in the test itself, so events are processed by hand, with a short
        // sleep to keep the loop from spinning.
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    socket.OnLoginAttempt = nullptr;
    return o;
}

// Counts overlapping matches too, because the search goes on one byte after each hit: "aa" is
// found twice in "aaa".
int Count(const QByteArray& haystack, const QByteArray& needle)
{
    int n = 0;
    for (qsizetype at = haystack.indexOf(needle); at >= 0; at = haystack.indexOf(needle, at + 1))
        ++n;
    return n;
}

class Tls : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so missing certificates show as
    // their own error and not as puzzling TLS failures.
    void SetUp() override { ASSERT_TRUE(TlsCerts().error.isEmpty()) << TlsCerts().error.toStdString(); }
};

TEST_F(Tls, ALoginCapturedOnTheNetworkHoldsThePasswordOnlyWithoutTls)
{
    // A password no other byte of the exchange would hold by chance.
    const QByteArray password = "ADMIN";
    struct Case {
        const char* name;
        bool tls;
    };
    // The plain case is the control: finding no password under TLS means something only because
    // the same search finds it in a plain capture.
    for (const Case& c : {Case{"plain", false}, Case{"TLS", true}}) {
        SCOPED_TRACE(c.name);
        TestServer server(c.tls ? TlsServer(TlsCerts().ServerCert(), TlsCerts().ServerKey()) : TestServer::Options{});
        ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
        CaptureRelay capture(server.Port());
        TThinClientSocket socket;
        socket.UseTLS = c.tls;
        // Set in the plain case as well, where it has to be without effect: that login must
        // succeed too.
        socket.TLSFingerprint = TlsPin(TlsCerts().ServerCert());
        const Outcome o = LogIn(socket, capture.Port(), QString::fromLatin1(password));
        ASSERT_TRUE(o.verified) << o.errorText.toStdString();
        socket.Close();
        const QByteArray wire = capture.Captured();
        // An empty or nearly empty capture would satisfy the search for zero matches without
        // proving anything.
        ASSERT_GT(wire.size(), 100);
        if (c.tls)
            EXPECT_EQ(Count(wire, password), 0) << "the password crossed the network in clear";
        else
            EXPECT_GT(Count(wire, password), 0) << "the capture sees a plain login";
    }
}

TEST_F(Tls, TheClientTakesOnlyTheCertificateItsSettingsName)
{
    TestServer genuine(TlsServer(TlsCerts().ServerCert(), TlsCerts().ServerKey()));
    ASSERT_TRUE(genuine.IsRunning()) << genuine.Error().toStdString();
    TestServer impostor(TlsServer(TlsCerts().ImpostorCert(), TlsCerts().ImpostorKey()));
    ASSERT_TRUE(impostor.IsRunning()) << impostor.Error().toStdString();
    const QString genuinePin = TlsPin(TlsCerts().ServerCert());
    ASSERT_FALSE(genuinePin.isEmpty());
    QString lowerBare = genuinePin;
    // Drops the colons and lowers the case, so "AB:CD" would become "abcd".
    lowerBare = lowerBare.remove(':').toLower();
    struct Case {
        const char* name;
        TestServer* server;
        QString caFile;
        QString pin;
        const char* refusalSays;  // null: logs in
    };
    // Either a matching pin or the right CA is enough alone. When both are set the pin must match
    // as well: the genuine certificate, which the CA accepts, is still refused under the
    // impostor's pin. Settings that cannot be used (a malformed pin, an unreadable or
    // certificate-free CA file) are refused and do not fall back to other checks.
    const Case cases[] = {
        {"pinned, genuine", &genuine, {}, genuinePin, nullptr},
        {"pin written bare in lower case", &genuine, {}, lowerBare, nullptr},
        {"pin as openssl prints it", &genuine, {}, "sha256 Fingerprint=" + genuinePin, nullptr},
        {"our CA, genuine", &genuine, TlsCerts().CaCert(), {}, nullptr},
        {"our CA and the pin", &genuine, TlsCerts().CaCert(), genuinePin, nullptr},
        {"pinned, impostor", &impostor, {}, genuinePin, "TLSFingerprint"},
        {"our CA, impostor", &impostor, TlsCerts().CaCert(), {}, "cannot be trusted"},
        {"our CA and the pin, impostor", &impostor, TlsCerts().CaCert(), genuinePin, "TLSFingerprint"},
        {"the system's CAs only", &genuine, {}, {}, "cannot be trusted"},
        {"our CA, the impostor's pin", &genuine, TlsCerts().CaCert(), TlsPin(TlsCerts().ImpostorCert()), "TLSFingerprint"},
        {"a pin that is no fingerprint", &genuine, {}, "12:34:AB", "not a SHA-256 fingerprint"},
        {"a CA file that is missing", &genuine, TlsCerts().Path("none.crt"), {}, "cannot be read"},
        {"a CA file with no certificate", &genuine, TlsCerts().ServerKey(), {}, "no PEM certificate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share two servers whose logs keep growing, so only the change in the count
        // tells about this row.
        const int loginsBefore = Count(c.server->Log(), "login of ");
        TThinClientSocket socket;
        socket.UseTLS = true;
        socket.TLSCAFile = c.caFile;
        socket.TLSFingerprint = c.pin;
        const Outcome o = LogIn(socket, c.server->Port(), QStringLiteral("ADMIN"));
        if (!c.refusalSays) {
            EXPECT_TRUE(o.verified) << o.errorText.toStdString();
            EXPECT_EQ(o.errorCode, 0);
            continue;
        }
        EXPECT_FALSE(o.verified);
        EXPECT_EQ(o.errorCode, kTlsRefused) << o.errorText.toStdString();
        EXPECT_TRUE(o.errorText.contains(QLatin1String(c.refusalSays))) << o.errorText.toStdString();
        EXPECT_FALSE(socket.Connected());
        // Gives the server time to log a login that did arrive; counting at once could miss it.
        QThread::msleep(100);
        EXPECT_EQ(Count(c.server->Log(), "login of "), loginsBefore) << "a login reached a server not trusted";
    }
}

TEST_F(Tls, BothPortsServeTlsAndTurnPlainClientsAway)
{
    TestServer server(TlsServer(TlsCerts().ServerCert(), TlsCerts().ServerKey()));
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    EXPECT_TRUE(server.Log().contains(TlsPin(TlsCerts().ServerCert()).toLatin1())) << "the log names the certificate";
    struct Case {
        const char* name;
        bool http;
        bool tls;
    };
    // Each port is tried with and without TLS; the login must succeed exactly when TLS is used.
    for (const Case& c : {Case{"frames over TLS", false, true}, Case{"HTTP over TLS", true, true},
                          Case{"plain frames", false, false}, Case{"plain HTTP", true, false}}) {
        SCOPED_TRACE(c.name);
        const int refusalsBefore = Count(server.Log(), "refused: ");
        TThinClientSocket socket;
        socket.UseTLS = c.tls;
        socket.TLSFingerprint = TlsPin(TlsCerts().ServerCert());
        socket.HTTPMode = c.http ? 1 : 0;
        const Outcome o = LogIn(socket, c.http ? server.HttpPort() : server.Port(), QStringLiteral("CLERK"));
        EXPECT_EQ(o.verified, c.tls) << o.errorText.toStdString();
        if (c.tls)
            continue;
        // The client can see its failure before the server has logged the refusal, so the log is
        // polled for up to 5 s.
        QDeadlineTimer deadline(5000);
        while (Count(server.Log(), "refused: ") == refusalsBefore && !deadline.hasExpired())
            QThread::msleep(20);
        // The count before covers refusals of any kind, this one handshake failures alone, so
        // equality also demands that the earlier refusals were handshake failures: 0 to 1 for
        // plain frames, then 1 to 2 for plain HTTP.
        EXPECT_EQ(Count(server.Log(), "refused: TLS handshake failed"), refusalsBefore + 1)
            << server.Log().toStdString();
    }
}

// Megabytes of replies that hardly compress: the relay in the server must carry them whole
// while the client reads them at its own pace.
TEST_F(Tls, ALargeResultArrivesWhole)
{
    TestServer server(TlsServer(TlsCerts().ServerCert(), TlsCerts().ServerKey()));
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    TThinClientSocket socket;
    socket.UseTLS = true;
    socket.TLSFingerprint = TlsPin(TlsCerts().ServerCert());
    ASSERT_TRUE(LogIn(socket, server.Port(), QStringLiteral("ADMIN")).verified);
    TThinClientDataSet q;
    q.Name = QStringLiteral("ThinLarge");
    q.SetThinClientSocket(&socket);
    // A runs from 1 to 1000 and B from 1 to 150, giving 150000 rows. B stays below 1000, so each K
    // is distinct and the order is fixed; the last is 1000 * 1000 + 150 = 1000150. The random
    // UUIDs, 36 characters as text, are what resists compression.
    q.SetSQLText(QStringLiteral(
        "WITH RECURSIVE R (N) AS (SELECT 1 FROM RDB$DATABASE UNION ALL SELECT N + 1 FROM R WHERE N < 1000) "
        "SELECT A.N * 1000 + B.N AS K, UUID_TO_CHAR(GEN_UUID()) AS U FROM R A CROSS JOIN R B WHERE B.N <= 150 "
        "ORDER BY 1"));
    q.Open();
    ASSERT_TRUE(q.Active());
    EXPECT_EQ(q.RecordCount(), 150000);
    // Reading the last row shows that the end of the result arrived intact, beyond the row count
    // being right.
    q.Last();
    EXPECT_EQ(q.FieldByName("K")->AsString(), QStringLiteral("1000150"));
    EXPECT_EQ(q.FieldByName("U")->AsString().size(), 36);
}

TEST_F(Tls, AServerWithoutItsCertificateDoesNotStart)
{
    struct Case {
        const char* name;
        QString cert, key;
        const char* says;
    };
    // The first three rows each spoil one file: absent, or holding the wrong kind of PEM. In the
    // last both files are well formed and only the pairing is wrong, so it fails at a later check
    // with another message.
    const Case cases[] = {
        {"certificate missing", TlsCerts().Path("none.crt"), TlsCerts().ServerKey(), "cannot read"},
        {"key is a certificate", TlsCerts().ServerCert(), TlsCerts().ServerCert(), "no unencrypted PEM private key"},
        {"certificate is a key", TlsCerts().ServerKey(), TlsCerts().ServerKey(), "holds no PEM certificate"},
        {"key of another certificate", TlsCerts().ServerCert(), TlsCerts().ImpostorKey(), "do not make a TLS server"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestServer server(TlsServer(c.cert, c.key));
        EXPECT_FALSE(server.IsRunning());
        EXPECT_TRUE(server.Log().contains(c.says)) << server.Log().toStdString();
    }
}

// Two thinservers on one database of a Firebird server, each with the certificate, and a
// client pinned on each: what one writes the other reads, and the network between them
// never sees a password.  Runs where the tests are given a Firebird server.
TEST_F(Tls, TwoServersOnAFirebirdServerWithPinnedClients)
{
    if (!TestFirebirdServer().IsSet())
        GTEST_SKIP() << "needs a Firebird server (QVN_TEST_FIREBIRD)";
    // the clerk's write is the test's own text, not one of the program's statements
    const auto everyStatement = [](TestServer::Options o) {
        o.extraArgs += TestServer::RunningEveryStatement().extraArgs;
        return o;
    };
    TestServer a(everyStatement(TlsServer(TlsCerts().ServerCert(), TlsCerts().ServerKey())));
    ASSERT_TRUE(a.IsRunning()) << a.Error().toStdString();
    // Opens the database file of A, so A has to be running first.
    TestServer b(everyStatement(TlsServer(TlsCerts().ServerCert(), TlsCerts().ServerKey(), a.DatabaseFile())));
    ASSERT_TRUE(b.IsRunning()) << b.Error().toStdString();
    CaptureRelay toA(a.Port()), toB(b.Port());
    TThinClientSocket onA, onB;
    for (TThinClientSocket* s : {&onA, &onB}) {
        s->UseTLS = true;
        s->TLSFingerprint = TlsPin(TlsCerts().ServerCert());
    }
    ASSERT_TRUE(LogIn(onA, toA.Port(), QStringLiteral("ADMIN")).verified);
    ASSERT_TRUE(LogIn(onB, toB.Port(), QStringLiteral("CLERK")).verified);

    TThinClientDataSet writer;
    writer.Name = QStringLiteral("ThinWriter");
    writer.SetThinClientSocket(&onA);
    QString error;
    writer.ExecuteSQLText(QStringLiteral("UPDATE MUDCOMPANIES SET TEL = '555-0177' WHERE MUD_UNIQUENUM = 12"), &error);
    ASSERT_EQ(error, QString());
    // Another connection sees the change only after the commit, so the read through B depends on
    // it.
    writer.ExecuteSQLText(QStringLiteral("COMMIT"), &error);
    ASSERT_EQ(error, QString());

    TThinClientDataSet reader;
    reader.Name = QStringLiteral("ThinReader");
    reader.SetThinClientSocket(&onB);
    reader.SetSQLText(QStringLiteral("SELECT TEL FROM MUDCOMPANIES WHERE MUD_UNIQUENUM = 12"));
    reader.Open();
    EXPECT_EQ(reader.FieldByName("TEL")->AsString(), QStringLiteral("555-0177"));

    // LogIn uses the user name as password, so these searches cover both. The phone number crosses
    // in the UPDATE to A and in the reply from B, which checks statements as well as results.
    for (const CaptureRelay* capture : {&toA, &toB}) {
        const QByteArray wire = capture->Captured();
        EXPECT_GT(wire.size(), 100);
        EXPECT_EQ(Count(wire, "ADMIN"), 0);
        EXPECT_EQ(Count(wire, "CLERK"), 0);
        EXPECT_EQ(Count(wire, "555-0177"), 0) << "data crossed in clear";
    }
}

}  // namespace
