// Hostile traffic before login, scaled to seconds against a real thinserver: bombs,
// oversized and half-sent frames, idle crowds and password guessing cost it bounded
// memory, no database attachment and no answer for the others, and the right login
// still gets in.  Attackers come from loopback addresses of their own (127.0.0.x).

#include "DataClient.h"

#include "server/ServerLimits.h"
#include "support/TestServer.h"

#include <QFile>
#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Small limits, so that every case runs in seconds.
const QStringList kLimits = {
    QStringLiteral("--max-connections=100"),  QStringLiteral("--max-per-address=40"),
    QStringLiteral("--login-timeout=3"),      QStringLiteral("--login-frame-cap=4096"),
    QStringLiteral("--frame-cap=8388608"),    QStringLiteral("--inflate-budget=16777216"),
    QStringLiteral("--login-delay=50"),       QStringLiteral("--login-delay-max=400"),
};
constexpr int64_t kRssBoundKb = 300 * 1024;

/// A plain socket from a loopback address of the attacker's choosing.
class RawConn {
public:
    RawConn(const char* source, quint16 port)
    {
        FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in src{};
        src.sin_family = AF_INET;
        ::inet_pton(AF_INET, source, &src.sin_addr);
        sockaddr_in dst{};
        dst.sin_family = AF_INET;
        dst.sin_port = htons(port);
        ::inet_pton(AF_INET, "127.0.0.1", &dst.sin_addr);
        if (::bind(FFd, reinterpret_cast<sockaddr*>(&src), sizeof src) != 0 ||
            ::connect(FFd, reinterpret_cast<sockaddr*>(&dst), sizeof dst) != 0) {
            ::close(FFd);
            FFd = -1;
        }
    }
    ~RawConn()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    RawConn(const RawConn&) = delete;
    RawConn& operator=(const RawConn&) = delete;

    bool Ok() const { return FFd >= 0; }
    bool Send(const QByteArray& bytes)
    {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(FFd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }
    /// Reads for up to `ms`; stops early when the server closes.  `closed` tells which.
    QByteArray Read(int ms, bool* closed = nullptr)
    {
        QByteArray all;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (true) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{FFd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0)
                break;
            char buf[65536];
            const ssize_t n = ::recv(FFd, buf, sizeof buf, 0);
            if (n <= 0) {
                if (closed)
                    *closed = true;
                return all;
            }
            all.append(buf, n);
        }
        if (closed)
            *closed = false;
        return all;
    }
    /// Reads until a whole message came, the server closed or `ms` passed.
    std::vector<TThinStringLine> ReadMessages(int ms)
    {
        QByteArray all;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < deadline) {
            bool closed = false;
            all += Read(50, &closed);
            const auto messages = Messages(all);
            if (closed || !messages.empty())
                return messages;
        }
        return Messages(all);
    }
    /// The messages in what the server sent (framed, compressed).
    static std::vector<TThinStringLine> Messages(const QByteArray& bytes)
    {
        std::vector<TThinStringLine> out;
        TThinFrameReader reader;
        reader.Append(bytes);
        QByteArray payload;
        while (reader.Next(payload, true) == TThinFrameReader::FrameReady) {
            TThinStringLine m;
            m.SetText(DecompressPayload(payload));
            out.push_back(m);
        }
        return out;
    }

private:
    int FFd = -1;
};

QByteArray Framed(const TThinStringLine& message)
{
    TThinStringLine m = message;
    return WireClient::Frame(CompressPayload(m.PrependHeader()));
}

// 'Z' + the zlib stream of a 50-byte header with a bad token and `zeros` zero bytes:
// a few KiB that would inflate to megabytes.
QByteArray Bomb(int zeros)
{
    QByteArray text(50 + zeros, '\0');
    text[0] = char(200);
    return WireClient::Frame(CompressPayload(text, 9));
}

int64_t RssKb(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

QByteArray FirstText(const std::vector<TThinStringLine>& messages, int token)
{
    for (TThinStringLine m : messages)
        if (m.Token() == token)
            return m.ReadFieldText();
    return {};
}

class Flood : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestServer::Options o;
        o.extraArgs = kLimits;
        server = std::make_unique<TestServer>(o);
        ASSERT_TRUE(server->IsRunning()) << server->Error().toStdString();
        ASSERT_TRUE((watcher.Connect(server->Port()) && !watcher.LogIn().isEmpty()));
    }
    // The logged-in client keeps being answered, and the server's memory stays bounded.
    void Check(const char* phase)
    {
        server->Log();  // drained, so that the server never waits on a full log pipe
        auto m = DbmsNameRequest();
        watcher.Send(m);
        const auto reply = watcher.Receive(5000);
        ASSERT_TRUE(reply) << phase << ": the logged-in client got no answer";
        EXPECT_EQ(reply->Token(), ttRows) << phase;
        const int64_t rss = RssKb(server->Pid());
        peakRssKb = std::max(peakRssKb, rss);
        EXPECT_LT(rss, kRssBoundKb) << phase;
        while (watcher.Receive(200)) {
        }
    }
    int64_t Attachments()
    {
        const auto rows = watcher.Rows("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0");
        return rows.empty() ? -1 : rows[0][0].text.toLongLong();
    }

    std::unique_ptr<TestServer> server;
    DataClient watcher;
    int64_t peakRssKb = 0;
};

TEST_F(Flood, BeforeLoginCostsLittleAndTheOthersGoOn)
{
    const quint16 port = server->Port();
    const int64_t attachedBefore = Attachments();

    // Inflate bombs: a frame above the login cap closes the connection unread; one
    // within it is refused at the cap and the connection goes on.
    {
        const QByteArray bigBomb = Bomb(60 << 20);  // about 61 KB on the wire
        const QByteArray smallBomb = Bomb(3 << 20);  // about 3 KB
        std::vector<std::unique_ptr<RawConn>> big, small;
        for (int i = 0; i < 30; ++i) {
            big.push_back(std::make_unique<RawConn>("127.0.0.2", port));
            small.push_back(std::make_unique<RawConn>("127.0.0.3", port));
            ASSERT_TRUE(big.back()->Send(bigBomb));
            ASSERT_TRUE(small.back()->Send(smallBomb));
        }
        Check("bombs sent");
        for (auto& c : big) {
            bool closed = false;
            c->Read(5000, &closed);
            EXPECT_TRUE(closed) << "a frame above the login cap closes the connection";
        }
        for (auto& c : small) {
            const QByteArray error = FirstText(c->ReadMessages(5000), ttSQLError);
            EXPECT_TRUE(error.contains("exceeds the frame cap of 4096")) << error.toStdString();
        }
        Check("bombs answered");
    }

    // Unfinished 63 MiB frames are refused at their length, before any of it is kept.
    {
        std::vector<std::unique_ptr<RawConn>> frames;
        QByteArray start = WireClient::Frame(QByteArray(63 << 20, 'x')).left(256 * 1024);
        for (int i = 0; i < 10; ++i) {
            frames.push_back(std::make_unique<RawConn>("127.0.0.4", port));
            frames.back()->Send(start.left(4096));
        }
        for (auto& c : frames) {
            bool closed = false;
            c->Read(5000, &closed);
            EXPECT_TRUE(closed);
        }
        Check("huge frames");
    }

    // An idle crowd and half-sent frames: the caps refuse the surplus with a reason, no
    // connection attaches to the database, and the login time limit ends them all.
    {
        std::vector<std::unique_ptr<RawConn>> crowd, half;
        for (int i = 0; i < 120; ++i)
            crowd.push_back(std::make_unique<RawConn>("127.0.0.5", port));
        for (int i = 0; i < 10; ++i) {
            half.push_back(std::make_unique<RawConn>("127.0.0.6", port));
            half.back()->Send(QByteArray("\x64\x00\x00\x00" "Zhalf", 9));
        }
        Check("crowd connected");
        // A refused connection has its reason and its end waiting; the others say nothing.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        int refused = 0;
        for (auto& c : crowd) {
            bool closed = false;
            const QByteArray got = c->Read(20, &closed);
            if (closed && FirstText(RawConn::Messages(got), ttSQLError).contains("too many connections"))
                ++refused;
        }
        EXPECT_EQ(refused, 80) << "40 from one address are served, the rest told why they are not";
        EXPECT_LE(Attachments(), attachedBefore) << "a connection that has not logged in attaches nothing";
        Check("crowd waiting");
        for (auto* group : {&crowd, &half})
            for (auto& c : *group) {
                bool closed = false;
                c->Read(5000, &closed);
                EXPECT_TRUE(closed) << "closed by the login time limit";
            }
        for (int i = 0; i < 50 && !server->Log().contains("no login within 3 s"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_TRUE(server->Log().contains("no login within 3 s")) << server->Log().right(3000).toStdString();
        Check("crowd gone");
    }

    // Password guessing against CLERK from many connections at once: the guesses are
    // slowed down, and CLERK's own right password still gets in.
    {
        std::atomic<bool> stop{false};
        std::atomic<int> answered{0};
        std::vector<std::thread> guessers;
        for (int t = 0; t < 8; ++t)
            guessers.emplace_back([&, t] {
                RawConn c("127.0.0.7", port);
                while (!stop.load() && c.Ok()) {
                    if (!c.Send(Framed(LoginRequest("CLERK", "GUESS" + QByteArray::number(t)))))
                        break;
                    bool closed = false;
                    QByteArray got;
                    while (!got.contains('\x11') && !closed && !stop.load())
                        got += c.Read(200, &closed);
                    if (closed)
                        break;
                    ++answered;
                }
            });
        while (answered.load() < 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Check("guessing");
        WireClient clerk;
        ASSERT_TRUE(clerk.Connect(port));
        EXPECT_EQ(clerk.LogIn("CLERK", "CLERK"), "1001") << "the right password gets in under attack";
        Check("guessing, right login");
        stop = true;
        for (auto& g : guessers)
            g.join();
    }

    // Logged-in clients may send large payloads; inflating them all at once stays within
    // the budget (the surplus is refused and may be sent again).
    {
        std::vector<std::unique_ptr<DataClient>> senders;
        for (int i = 0; i < 6; ++i) {
            senders.push_back(std::make_unique<DataClient>());
            ASSERT_TRUE((senders.back()->Connect(port) && !senders.back()->LogIn().isEmpty()));
        }
        const QByteArray bomb = Bomb(7 << 20);
        for (auto& s : senders)
            s->SendRaw(bomb);
        for (auto& s : senders) {
            auto reply = s->Receive(10000);
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->Token(), ttSQLError);
            const QByteArray error = reply->ReadFieldText();
            EXPECT_TRUE(error.contains("BAD TOKEN") || error.contains("no memory is free")) << error.toStdString();
        }
        Check("large payloads");
    }
    RecordProperty("peak_rss_kb", std::to_string(peakRssKb));
    std::printf("peak VmRSS of the server: %lld kB\n", static_cast<long long>(peakRssKb));
}

// The growing wait of the guessing guard, per user and per address.
TEST(LoginThrottle, GrowsPerUserAndAddressAndIsForgottenOnSuccess)
{
    using std::chrono::milliseconds;
    TLoginThrottle t(100, 400);
    for (int i = 0; i < TLoginThrottle::kFreeFailures; ++i)
        t.Failed("CLERK", "10.0.0.1");
    EXPECT_EQ(t.Delay("CLERK", "10.0.0.9").count(), 0) << "the first slips cost nothing";
    std::vector<int64_t> waits;
    for (int i = 0; i < 5; ++i) {
        t.Failed("CLERK", "10.0.0.1");
        waits.push_back(t.Delay("CLERK", "10.0.0.9").count());
    }
    EXPECT_GT(waits[0], 0);
    EXPECT_LE(waits[0], 100);
    EXPECT_GT(waits[2], 200) << "doubling";
    for (int64_t w : waits)
        EXPECT_LE(w, 400) << "never beyond the maximum";
    EXPECT_GT(t.Delay("MUDCO", "10.0.0.1").count(), 0) << "the address is slowed down for every user";
    EXPECT_EQ(t.Delay("MUDCO", "10.0.0.2").count(), 0);
    t.Succeeded("CLERK");
    EXPECT_EQ(t.Delay("CLERK", "10.0.0.9").count(), 0);
    EXPECT_GT(t.Delay("CLERK", "10.0.0.1").count(), 0) << "a success does not clear the address";
    EXPECT_EQ(PeerAddress("[::1]:9000"), "::1");
    EXPECT_EQ(PeerAddress("127.0.0.7:41000"), "127.0.0.7");
}

}  // namespace
