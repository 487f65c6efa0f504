// The fast paths of reads and replies keep what the slow ones promised: plain reads see
// the connection's own uncommitted work, a SELECT that writes after all still writes
// (held until the commit), and replies framed with the connection's one deflate stream
// carry exactly the messages that were queued.

#include "DataClient.h"

#include "server/OpenQuery.h"
#include "server/ReplyFramer.h"
#include "server/ServerTuning.h"
#include "server/RowText.h"
#include "server/RequestDispatcher.h"
#include "support/TestServer.h"

#include "ThinNet/wire/ThinFrame.h"
#include "platform/zlib/ZlibStream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QThread>

#include <memory>
#include <random>

namespace {

class ReadPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<TestServer>();
        ASSERT_TRUE(server->IsRunning()) << server->Error().toStdString();
        ASSERT_TRUE((c.Connect(server->Port()) && !c.LogIn().isEmpty()));
        ASSERT_TRUE((other.Connect(server->Port()) && !other.LogIn().isEmpty()));
        ASSERT_EQ(c.Exec("CREATE TABLE RP (ID INTEGER)"), "");
    }
    int Count(DataClient& who)
    {
        const auto rows = who.Rows("SELECT COUNT(*) FROM RP");
        return rows.empty() ? -1 : rows[0][0].text.toInt();
    }

    std::unique_ptr<TestServer> server;
    DataClient c;
    DataClient other;
};

// Inside BEGIN TRANSACTION a plain SELECT sees the rows the connection wrote, others do
// not; after ROLLBACK nobody does.  Packets of a read begun before the work go on.
TEST_F(ReadPath, ReadsSeeTheConnectionsOwnWork)
{
    ASSERT_EQ(c.Exec("INSERT INTO RP VALUES (1)\r\nINSERT INTO RP VALUES (2)\r\nINSERT INTO RP VALUES (3)"), "");
    Reply cur = c.Open("SELECT ID FROM RP ORDER BY ID", 1, 0, 2);
    ASSERT_EQ(cur.messages.size(), 3u);
    const int64_t number = cur.messages[1].ReadFieldInteger();

    ASSERT_EQ(c.Exec("BEGIN TRANSACTION"), "");
    ASSERT_EQ(c.Exec("INSERT INTO RP VALUES (4)"), "");
    EXPECT_EQ(Count(c), 4);
    EXPECT_EQ(Count(other), 3);
    Reply rest = c.Fetch(number, 10, 2);
    ASSERT_TRUE(rest.ok()) << rest.error().toStdString();
    TThinStringLine pkt = rest.messages[0];
    EXPECT_EQ(pkt.ReadFieldInteger(), -2);
    EXPECT_EQ(ParseRows(pkt.ReadFieldText()).size(), 2u);
    ASSERT_EQ(c.Exec("ROLLBACK"), "");
    EXPECT_EQ(Count(c), 3);

    // Committed work of another connection is seen by the next read at once.
    ASSERT_EQ(other.Exec("INSERT INTO RP VALUES (5)"), "");
    EXPECT_EQ(Count(c), 4);
}

// A SELECT naming no procedure that writes through a function: it runs, and its write
// waits for the client's commit like any writing open.
TEST_F(ReadPath, ASelectThatWritesStillWrites)
{
    ASSERT_EQ(c.Exec("CREATE FUNCTION RP_ADD (X INTEGER) RETURNS INTEGER AS BEGIN "
                     "INSERT INTO RP VALUES (:X); RETURN :X * 2; END"),
              "");
    const auto rows = c.Rows("SELECT RP_ADD(21) FROM RDB$DATABASE");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].text, "42");
    EXPECT_EQ(Count(c), 1);
    EXPECT_EQ(Count(other), 0);
    ASSERT_EQ(c.Exec("COMMIT"), "");
    EXPECT_EQ(Count(other), 1);
}

// After a commit the next writing transaction is started ahead of need: it holds no
// work, so a COMMIT or ROLLBACK that follows changes nothing, the next write and a
// BEGIN TRANSACTION work in it as in any other, and an idle connection ends it.
TEST_F(ReadPath, ATransactionStartedAheadHoldsNothing)
{
    ASSERT_EQ(c.Exec("INSERT INTO RP VALUES (1)"), "");
    ASSERT_EQ(c.Exec("ROLLBACK"), "");
    ASSERT_EQ(c.Exec("COMMIT"), "");
    EXPECT_EQ(Count(other), 1);
    EXPECT_EQ(Count(c), 1);
    ASSERT_EQ(c.Exec("INSERT INTO RP VALUES (2)"), "");
    EXPECT_EQ(Count(other), 2);
    ASSERT_EQ(c.Exec("BEGIN TRANSACTION"), "");
    ASSERT_EQ(c.Exec("INSERT INTO RP VALUES (3)"), "");
    EXPECT_EQ(Count(c), 3);
    EXPECT_EQ(Count(other), 2);
    ASSERT_EQ(c.Exec("ROLLBACK"), "");
    EXPECT_EQ(Count(c), 2);
    ASSERT_EQ(other.Exec("INSERT INTO RP VALUES (4)"), "");
    EXPECT_EQ(Count(c), 3) << "reads see what others committed since";

    ASSERT_EQ(c.Exec("UPDATE RP SET ID = ID + 10"), "");
    const auto me = c.Rows("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    ASSERT_EQ(me.size(), 1u);
    QThread::msleep(kAheadIdleMs + 500);
    ASSERT_EQ(other.Exec("BEGIN TRANSACTION"), "");  // a fresh monitoring snapshot
    const auto open = other.Rows("SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$READ_ONLY = 0 AND "
                                 "MON$ATTACHMENT_ID = " + me[0][0].text);
    ASSERT_EQ(other.Exec("COMMIT"), "");
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0][0].text, "0") << "an idle connection keeps no writing transaction open";
}

// A procedure call with its values written in runs from the statement prepared for its
// shape: each answer, value or error, is the one the call as written gives (a comment
// keeps a call from being shaped), on the first run and from the kept statement.
TEST_F(ReadPath, ProcedureCallsAnswerAsWritten)
{
    ASSERT_EQ(c.Exec("CREATE PROCEDURE RP_ECHO (A VARCHAR(3), B SMALLINT, C INTEGER) RETURNS (R VARCHAR(60)) AS "
                     "BEGIN R = '[' || COALESCE(A, '-') || '|' || B || '|' || C || ']'; SUSPEND; END"),
              "");
    const auto answer = [&](const QByteArray& sql) {
        const Reply r = c.Open(sql);
        if (!r.ok())
            return "error: " + r.error();
        TThinStringLine pkt = r.messages.back();
        pkt.ReadFieldInteger();
        const auto rows = ParseRows(pkt.ReadFieldText());
        return rows.size() == 1 ? rows[0][0].text : QByteArray("rows: ") + QByteArray::number(rows.size());
    };
    struct Case {
        const char* args;
        const char* expected;  // or empty: only as the call as written
    };
    const Case cases[] = {
        {"('ab', 7, -12)", "[ab|7|-12]"},
        {"('a,b', 0, 2147483647)", "[a,b|0|2147483647]"},
        {"('\xc3\x84\xc3\xb6x', 1, 1)", "[\xc3\x84\xc3\xb6x|1|1]"},
        {"('o''k', 1, 1)", "[o'k|1|1]"},
        {"('', 1, 1)", "[|1|1]"},
        {"('abcd', 1, 1)", ""},
        {"('ab', 40000, 1)", ""},
        {"('ab', 1, 2147483648)", ""},
        {"('ab', '5', 1)", ""},
        {"(12, 1, 1)", ""},
        {"('ab', 1, 1.6)", ""},
        {"('ab', 1)", ""},
    };
    for (const Case& k : cases) {
        const QByteArray written = answer(QByteArray("SELECT * FROM RP_ECHO /* as written */ ") + k.args);
        if (*k.expected)
            EXPECT_EQ(written, k.expected) << k.args;
        for (const char* call : {"SELECT * FROM RP_ECHO ", "select * from rp_echo"})
            for (int run = 0; run < 3; ++run)
                EXPECT_EQ(answer(call + QByteArray(k.args)), written) << call << k.args << " run " << run;
    }
}

// One batch of frames from the reused stream, also after a large message, inflates to
// the messages as queued; the packet built in place matches TThinStringLine's layout.
// Short answers and long ones that do not shrink (a stored sheet: deflated noise) travel
// plain, long text compressed.
TEST(ReplyFramer, FramesInflateToTheQueuedMessages)
{
    ServerConfig config;
    TServerSession session(config, 1, "test", false);
    TThinStringLine request;
    request.SetToken(ttOpenQuery);
    request.SetDatasetId(7);
    TRequestContext ctx(request, session);

    QByteArray big;
    for (int i = 0; i < 200000; ++i)
        big += QByteArray::number(i * 7919) + '\x02' + (i % 3 ? "BARITE" : "CAUSTIC") + "\x02\x04";
    QByteArray noise(kPayloadProbeFromBytes + 4096, Qt::Uninitialized);
    std::mt19937 random(7);
    for (char& c : noise) c = static_cast<char>(random());
    const QByteArray sheet = qvn::zlib::Deflate(noise, 9);
    // A sheet in a row of text, and text just below the size that is sampled first.
    const QByteArray sheetRow = "12\x02SHEET\x02" + sheet + "\x02\x04";
    const QByteArray shortText = big.left(kPayloadProbeFromBytes - 64);
    struct TPacket {
        int64_t Position;
        QByteArray Rows;
        bool Packed;
    };
    const std::vector<TPacket> packets = {{0, {}, false},       {-1, "a\x02\x04", false}, {3, big, true},
                                          {4, sheetRow, false}, {5, shortText, true},    {-2, "z", false}};
    for (const TPacket& p : packets)
        QueuePacket(ctx, p.Position, p.Rows);

    TReplyFramer framer(6);
    for (int batch = 0; batch < 2; ++batch) {
        framer.Clear();
        for (const QByteArray& m : ctx.Replies())
            framer.Add(m);
        TThinFrameReader reader(DefaultFrameCap);
        reader.Append(framer.Bytes());
        QByteArray payload;
        for (size_t i = 0; i < packets.size(); ++i) {
            const std::string where = "batch " + std::to_string(batch) + " packet " + std::to_string(i);
            ASSERT_EQ(reader.Next(payload), TThinFrameReader::FrameReady) << where;
            const QByteArray text = DecompressPayload(payload);
            EXPECT_EQ(payload.startsWith('Z'), packets[i].Packed) << where;
            TThinStringLine expected;
            expected.SetToken(ttPacketRows);
            expected.SetDatasetId(7);
            expected.AddField(packets[i].Position);
            expected.AddField(packets[i].Rows + EndOfRowsText());
            EXPECT_EQ(text, expected.PrependHeader()) << where;
            if (packets[i].Packed) {
                // The reset stream writes what a fresh one at the framer's level writes.
                QByteArray fresh(int(compressBound(uLong(text.size()))), '\0');
                uLongf len = uLongf(fresh.size());
                compress2(reinterpret_cast<Bytef*>(fresh.data()), &len, reinterpret_cast<const Bytef*>(text.constData()),
                          uLong(text.size()), 6);
                EXPECT_EQ(payload.mid(1), fresh.left(int(len))) << where;
            }
        }
        EXPECT_EQ(reader.Buffered(), 0) << "batch " << batch;
    }
}

}  // namespace
