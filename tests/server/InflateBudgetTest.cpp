// Logged-in clients sending inflate bombs all at once: the payloads of all connections,
// with every copy their handling makes, stay within the server's one budget, and the
// memory goes back to the system after them.

#include "DataClient.h"
#include "HostileClient.h"

#include "support/TestServer.h"

#include <QFile>
#include <gtest/gtest.h>
#include <thread>

namespace {

constexpr int64_t kBudget = 512LL << 20;  // the default
constexpr int kZeros = 60 << 20;

// Each kind of message a logged-in client may send, with a field of 60 MiB: a few tens
// of KB on the wire.
QByteArray BombOf(int token)
{
    TThinStringLine m;
    m.SetToken(token);
    m.SetDatasetId(9);
    if (token == ttApplyTransaction) {
        m.AddField("127.0.0.1 Transaction");
        m.AddField(QByteArray(kZeros, ' '));
    } else {
        m.AddField("SELECT 1 FROM RDB$DATABASE" + QByteArray(kZeros, ' '));
        m.AddField(QByteArray());
    }
    m.AddField("ThinTest");
    m.AddField(QByteArray());
    return WireClient::Frame(CompressPayload(m.PrependHeader(), 9));
}

// The kernel's peak of the process's resident memory starts again from now.
bool ResetPeak(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/clear_refs").arg(pid));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

TEST(InflateBudget, ThirtyLoggedInBombersStayWithinTheBudgetAndTheMemoryComesBack)
{
    // The engine's page cache keeps what the bombs' reads brought in, by design: at its
    // smallest, so that what must come back is the requests' memory alone.
    TestServer server(TestServer::Options{{QStringLiteral("--page-buffers"), QStringLiteral("0")}});
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    const std::vector<QByteArray> bombs = {Bomb(kZeros), BombOf(ttExecSQL), BombOf(ttOpenQuery),
                                           BombOf(ttApplyTransaction)};
    for (const QByteArray& b : bombs)
        ASSERT_LT(b.size(), 128 * 1024);

    constexpr int kClients = 30;
    std::vector<std::unique_ptr<DataClient>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<DataClient>());
        ASSERT_TRUE(clients.back()->Connect(server.Port()));
        ASSERT_FALSE(clients.back()->LogIn().isEmpty()) << "client " << i;
    }
    // Each client's first request sets up its data session: done before the measure.
    for (auto& c : clients)
        ASSERT_EQ(c->Rows("SELECT 1 FROM RDB$DATABASE").size(), 1u);
    server.Log();
    const int64_t startKb = RssKb(server.Pid());
    ASSERT_TRUE(ResetPeak(server.Pid()));

    // Two rounds, so that a refused bomb is sent again while others are inflated.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < kClients; ++i)
            clients[i]->SendRaw(bombs[(i + round) % bombs.size()]);
        for (int i = 0; i < kClients; ++i) {
            std::optional<TThinStringLine> reply;
            do
                reply = clients[i]->Receive(120000);
            while (reply && reply->Token() != ttSQLError && reply->Token() != ttEndWait &&
                   reply->Token() != ttPacketRows);
            ASSERT_TRUE(reply) << "client " << i << " got no answer";
        }
    }
    const int64_t peakKb = RssKb(server.Pid(), "VmHWM:");
    EXPECT_LT(peakKb, (kBudget >> 10) + 100 * 1024) << "started at " << startKb << " kB";

    // Memory comes back: every bomb's request has given back what it held before its
    // answer went out.  What a connection thread frees after the last trim stays in its
    // arena, so the figure varies with timing (11-71 MB seen of a 300-400 MB peak); a
    // server that kept the bombs would stay near its peak.
    const int64_t afterKb = RssKb(server.Pid());
    EXPECT_LT(afterKb, startKb + 128 * 1024) << "started at " << startKb << " kB, peak " << peakKb << " kB";
    const QByteArray log = server.Log();
    EXPECT_TRUE(log.contains("no memory is free")) << "the budget held some bombs back";

    // The clients go on.
    for (auto& c : clients)
        EXPECT_EQ(c->Rows("SELECT 1 FROM RDB$DATABASE").size(), 1u);
    RecordProperty("peak_rss_kb", std::to_string(peakKb));
    std::printf("server memory: %lld kB at the start, peak %lld kB, %lld kB after\n",
                static_cast<long long>(startKb), static_cast<long long>(peakKb), static_cast<long long>(afterKb));
}

}  // namespace
