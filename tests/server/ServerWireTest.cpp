#include "DataClient.h"

#include "server/FbStatement.h"
#include "server/ServerOptions.h"
#include "support/TestServer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

constexpr int kCap = 4096;

bool WaitForLog(TestServer& server, const QByteArray& needle, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (server.Log().contains(needle))
            return true;
        QThread::msleep(20);
    }
    return server.Log().contains(needle);
}

// Header of a message with the given token and dataset, descriptor 1 as given, no other.
QByteArray RawHeader(uint8_t token, int32_t start, int32_t end)
{
    QByteArray h(TThinStringLine::HeaderSize, 0);
    h[0] = static_cast<char>(token);
    h[1] = 3;
    h[5] = lfString;
    for (int i = 0; i < 4; ++i) {
        h[6 + i] = static_cast<char>((start >> (8 * i)) & 0xff);
        h[10 + i] = static_cast<char>((end >> (8 * i)) & 0xff);
    }
    return h;
}

void ExpectDbmsName(WireClient& c, int32_t datasetId, const std::string& where)
{
    auto defs = c.Receive();
    ASSERT_TRUE(defs) << where << ": no reply";
    ASSERT_EQ(defs->Token(), ttRows) << where;
    EXPECT_EQ(defs->DatasetId(), datasetId) << where;
    const QByteArray def = defs->ReadFieldText();
    EXPECT_TRUE(def.startsWith("DBMS_NAME\x02" "1\x02") && def.endsWith("\x02\x04")) << where;
    auto rows = c.Receive();
    ASSERT_TRUE(rows) << where;
    ASSERT_EQ(rows->Token(), ttPacketRows) << where;
    EXPECT_EQ(rows->DatasetId(), datasetId) << where;
    EXPECT_EQ(rows->ReadFieldInteger(), 0) << where;
    const QByteArray text = rows->ReadFieldText();
    EXPECT_TRUE(text.startsWith("Firebird 3.0")) << where << ": " << text.toStdString();
    EXPECT_TRUE(text.endsWith("\x02\x04NULL\x04")) << where;
}

class ServerWire : public ::testing::TestWithParam<WireClient::Mode> {
protected:
    void SetUp() override
    {
        TestServer::Options o;
        o.http = true;
        o.extraArgs = {QStringLiteral("--frame-cap"), QString::number(kCap)};
        server = std::make_unique<TestServer>(o);
        ASSERT_TRUE(server->IsRunning()) << server->Error().toStdString();
    }
    quint16 Port() const { return GetParam() == WireClient::Tcp ? server->Port() : server->HttpPort(); }
    bool Connect(WireClient& c) { return c.Connect(Port(), GetParam()) && !c.LogIn().isEmpty(); }

    std::unique_ptr<TestServer> server;
};

TEST_P(ServerWire, DbmsNameCompressedOrNot)
{
    WireClient c;
    ASSERT_TRUE(Connect(c));
    for (bool compress : {true, false}) {
        auto m = DbmsNameRequest(7);
        c.Send(m, compress);
        ExpectDbmsName(c, 7, compress ? "compressed" : "plain");
    }
}

TEST_P(ServerWire, AWholeResultComesInPartsOnlyTheLastWithTheEndRow)
{
    DataClient c;
    ASSERT_TRUE(c.Connect(Port(), GetParam()) && !c.LogIn().isEmpty());
    // 10 000 rows of some 200 bytes: about two megabytes of row text.
    const QByteArray sql = "WITH RECURSIVE R (N) AS (SELECT 1 FROM RDB$DATABASE UNION ALL SELECT N + 1 FROM R "
                           "WHERE N < 100) SELECT (A.N - 1) * 100 + B.N AS N, LPAD(B.N, 200, '*') AS T "
                           "FROM R A CROSS JOIN R B ORDER BY 1";
    const Reply r = c.Open(sql);
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    std::vector<int64_t> positions;
    std::vector<size_t> withEnd;  // which parts end with the end row
    for (TThinStringLine m : r.messages)
        if (m.Token() == ttPacketRows) {
            positions.push_back(m.ReadFieldInteger());
            if (EndsWithEndRow(m.ReadFieldView()))
                withEnd.push_back(positions.size() - 1);
        }
    ASSERT_GT(positions.size(), 2u);
    EXPECT_EQ(positions.front(), 0);
    EXPECT_EQ(std::count(positions.begin() + 1, positions.end(), -1), std::ptrdiff_t(positions.size() - 1));
    EXPECT_EQ(withEnd, std::vector<size_t>{positions.size() - 1}) << "only the last part ends the result";
    const auto rows = c.Rows(sql);
    ASSERT_EQ(rows.size(), 10000u);
    int inOrder = 0;
    while (inOrder < 10000 && rows[size_t(inOrder)][0].text.toInt() == inOrder + 1)
        ++inOrder;
    EXPECT_EQ(inOrder, 10000);
}

TEST_P(ServerWire, WaitingTokensWithoutHandlerGetAnError)
{
    WireClient c;
    ASSERT_TRUE(Connect(c));
    for (int token : {36}) {
        TThinStringLine m;
        m.SetToken(token);
        m.SetDatasetId(5);
        m.AddField("x");
        c.Send(m);
        auto reply = c.Receive();
        ASSERT_TRUE(reply) << token;
        EXPECT_EQ(reply->Token(), ttSQLError) << token;
        EXPECT_EQ(reply->DatasetId(), 5) << token;
        EXPECT_EQ(reply->ReadFieldText(), "Server Error: unsupported request " + QByteArray::number(token));
    }
}

TEST_P(ServerWire, TokensNobodyWaitsForGetNoReplyAndAreLoggedOnce)
{
    WireClient c;
    ASSERT_TRUE(Connect(c));
    // 15 (the poll, coded message 201) and 34 (close a cursor) are handled without a reply.
    for (int token : {15, 34, 44, 44, 44}) {
        TThinStringLine m;
        m.SetToken(token);
        m.AddField(int64_t{201});
        m.AddField("poll");
        c.Send(m);
    }
    auto q = DbmsNameRequest(2);
    c.Send(q);
    ExpectDbmsName(c, 2, "after the unanswered tokens");  // nothing came before it
    ASSERT_TRUE(WaitForLog(*server, "token 44 is not handled"));
    EXPECT_EQ(server->Log().count("token 44 is not handled"), 1);
}

struct BadPayload {
    const char* name;
    QByteArray payload;
    const char* errorPart;
};

// Every refused payload is answered with ttSQLError, and the same connection and a
// second one go on being served.
TEST_P(ServerWire, BadPayloadsAreRefusedAndServingGoesOn)
{
    const std::vector<BadPayload> cases = {
        {"shorter than the header", QByteArray(10, '\x03'), "shorter than its header"},
        {"descriptor past the end", RawHeader(ttProviderRequest, 1, 100) + "abcde", "outside"},
        {"descriptor before the start", RawHeader(ttProviderRequest, 5, 2) + "abcde", "outside"},
        {"token above 53", RawHeader(54, 1, 2) + "a", "BAD TOKEN VALUE"},
        {"not a zlib stream", QByteArray("Znot zlib at all"), "inflate"},
        {"truncated zlib stream", CompressPayload(QByteArray(300, 'q') + QByteArray(200, 'r')).left(8), "inflate"},
        {"inflates past the cap", CompressPayload(QByteArray(kCap * 50, 'a')), "cap"},
    };
    WireClient c;
    ASSERT_TRUE(Connect(c));
    for (const BadPayload& b : cases) {
        c.SendPayload(b.payload);
        auto reply = c.Receive();
        ASSERT_TRUE(reply) << b.name;
        EXPECT_EQ(reply->Token(), ttSQLError) << b.name;
        const QByteArray text = reply->ReadFieldText();
        EXPECT_TRUE(text.startsWith("Server Error: ")) << b.name << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(b.errorPart)) << b.name << ": " << text.toStdString();
        auto q = DbmsNameRequest(9);
        c.Send(q);
        ExpectDbmsName(c, 9, std::string("same connection after ") + b.name);
    }
    WireClient other;
    ASSERT_TRUE(Connect(other));
    auto q = DbmsNameRequest(4);
    other.Send(q);
    ExpectDbmsName(other, 4, "second connection");
}

TEST_P(ServerWire, FrameAboveTheCapClosesOnlyThatConnection)
{
    WireClient idle;  // a client stuck halfway through a request must not hold the others up
    ASSERT_TRUE(Connect(idle));
    idle.SendRaw("PO");
    WireClient bad;
    ASSERT_TRUE(Connect(bad));
    bad.SendBody(WireClient::Frame(QByteArray(kCap + 1, 'x')));
    EXPECT_TRUE(bad.WaitClosed());
    EXPECT_TRUE(WaitForLog(*server, "exceeds the frame cap"));
    WireClient good;
    ASSERT_TRUE(Connect(good));
    auto q = DbmsNameRequest(1);
    good.Send(q);
    ExpectDbmsName(good, 1, "after the oversized frame");
}

INSTANTIATE_TEST_SUITE_P(Transports, ServerWire,
                         ::testing::Values(WireClient::Tcp, WireClient::HttpThin, WireClient::HttpProxied),
                         [](const auto& info) {
                             switch (info.param) {
                             case WireClient::Tcp: return std::string("Tcp");
                             case WireClient::HttpThin: return std::string("HttpThin");
                             default: return std::string("HttpProxied");
                             }
                         });

// The HTTP answer is a keep-alive HTTP/1.0 response per request, an empty one for a
// message that wants no reply.
TEST(ServerHttp, ResponsesAndBadRequests)
{
    TestServer::Options o;
    o.http = true;
    TestServer server(o);
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    WireClient c;
    ASSERT_TRUE(c.Connect(server.HttpPort(), WireClient::HttpThin));
    ASSERT_FALSE(c.LogIn().isEmpty());
    TThinStringLine poll;
    poll.SetToken(ttCodedMessage);
    poll.AddField(int64_t{201});
    poll.AddField("");
    c.Send(poll);
    const QByteArray empty = c.ReadRawFor(1000);
    EXPECT_EQ(empty, "HTTP/1.0 200 OK\r\nContent-Length: 0\r\nContent-Type: application/octet-stream\r\n"
                     "Connection: Keep-Alive\r\n\r\n");
    auto q = DbmsNameRequest(3);
    c.Send(q);
    const QByteArray full = c.ReadRawFor(1000);
    EXPECT_TRUE(full.startsWith("HTTP/1.0 200 OK\r\nContent-Length: ")) << full.left(60).toStdString();
    const qsizetype bodyAt = full.indexOf("\r\n\r\n") + 4;
    EXPECT_TRUE(full.contains("Content-Length: " + QByteArray::number(full.size() - bodyAt) + "\r\n"));

    WireClient get;
    ASSERT_TRUE(get.Connect(server.HttpPort(), WireClient::Tcp));
    get.SendRaw("GET / HTTP/1.0\r\n\r\n");
    EXPECT_TRUE(get.ReadRawFor(500).startsWith("HTTP/1.0 400"));
    EXPECT_TRUE(get.WaitClosed());
}

int RunServer(const QStringList& args, QByteArray* log = nullptr)
{
    QProcess p;
    p.start(ThinServerPath(), args);
    if (!p.waitForFinished(300000))
        return -1;
    if (log)
        *log = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// SIGTERM: listeners and connections close, open work is rolled back, exit code 0.
TEST(ServerProcess, StopsCleanlyOnSigterm)
{
    TestServer base;
    ASSERT_TRUE(base.IsRunning()) << base.Error().toStdString();
    base.Stop();

    QProcess p;
    p.start(ThinServerPath(), {QStringLiteral("--database"), base.DatabaseFile(), QStringLiteral("--port"),
                               QStringLiteral("0")});
    QByteArray log;
    quint16 port = 0;
    QDeadlineTimer deadline(60000);
    while (!port && !deadline.hasExpired() && p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(100);
        log += p.readAllStandardError();
        const qsizetype at = log.indexOf("listening on 127.0.0.1:");
        if (at >= 0 && log.indexOf('\n', at) > 0)
            port = log.mid(at + 23, log.indexOf('\n', at) - at - 23).toUShort();
    }
    ASSERT_NE(port, 0) << log.toStdString();
    WireClient c;
    ASSERT_TRUE(c.Connect(port));
    ASSERT_FALSE(c.LogIn().isEmpty());
    auto q = DbmsNameRequest(1);
    c.Send(q);
    ExpectDbmsName(c, 1, "before the stop");

    p.terminate();
    ASSERT_TRUE(p.waitForFinished(20000));
    log += p.readAllStandardError();
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << log.toStdString();
    EXPECT_TRUE(log.contains("closed: server stopping")) << log.toStdString();
    EXPECT_TRUE(c.WaitClosed());
}

// The embedded engine's page cache is what the option asks, the machine's share without it.
TEST(ServerProcess, EmbeddedPageCacheFollowsTheOption)
{
    if (TestFirebirdServer().IsSet())
        GTEST_SKIP() << "a Firebird server's page cache is its own configuration's";
    struct Case {
        QStringList args;
        int pages;
    };
    const Case cases[] = {
        {{}, DefaultPageBuffers()},
        {{QStringLiteral("--page-buffers"), QStringLiteral("3000")}, 3000},
        {{QStringLiteral("--page-buffers=0")}, 2048},  // the engine's own default
    };
    for (const Case& c : cases) {
        TestServer::Options o;
        o.extraArgs = c.args;
        TestServer server(o);
        ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
        DataClient client;
        ASSERT_TRUE(client.Connect(server.Port()));
        ASSERT_FALSE(client.LogIn().isEmpty());
        const auto rows = client.Rows("SELECT MON$PAGE_BUFFERS FROM MON$DATABASE");
        ASSERT_EQ(rows.size(), 1u) << c.args.join(' ').toStdString();
        EXPECT_EQ(rows[0][0].text.toInt(), c.pages) << c.args.join(' ').toStdString();
    }
}

TEST(ServerProcess, CreateBuildsOnlyAMissingDatabase)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("new.fdb"));
    const QStringList create{QStringLiteral("--database"), file, QStringLiteral("--create"),
                             QStringLiteral("--create-only")};
    QByteArray log;
    ASSERT_EQ(RunServer(create, &log), 0) << log.toStdString();
    ASSERT_TRUE(QFile::exists(file));

    // The demo's archive, named by DATABASES, starts as a copy of the new database.
    const auto content = [](const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    };
    EXPECT_EQ(content(dir.filePath(QStringLiteral("archive2023.fdb"))), content(file));

    // An existing database is kept as it is, rows and all (its schema is only checked).
    FbPrepareEnvironment();
    const auto exec = [&](const std::string& sql) {
        auto att = FbAttachment::Open({file.toStdString(), {}, {}, {}});
        FbTransaction tr(*att);
        FbStatement st(*att, tr);
        st.Prepare(sql);
        st.Execute();
        const QByteArray v = st.HasResult() && st.Fetch() ? st.Value(0).AsText() : QByteArray();
        if (st.HasResult())
            st.CloseCursor();
        tr.Commit();
        return v;
    };
    exec("UPDATE USERS SET USER_FULLNAME = 'KEPT' WHERE USER_NAME = 'CLERK'");
    log.clear();
    ASSERT_EQ(RunServer(create, &log), 0) << log.toStdString();
    EXPECT_FALSE(log.contains("created")) << log.toStdString();
    EXPECT_EQ(exec("SELECT USER_FULLNAME FROM USERS WHERE USER_NAME = 'CLERK'"), "KEPT");

    // Without --create a missing database is an error, not a new file.
    const QString missing = dir.filePath(QStringLiteral("missing.fdb"));
    EXPECT_NE(RunServer({QStringLiteral("--database"), missing, QStringLiteral("--port"), QStringLiteral("0")}, &log), 0);
    EXPECT_TRUE(log.contains("missing.fdb")) << log.toStdString();
    EXPECT_FALSE(QFile::exists(missing));
}

}  // namespace
