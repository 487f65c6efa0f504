// A connection's kept statements: a text the client sends again runs without a new
// prepare, and still answers as a fresh prepare would, whatever happened in between
// (other rows, other transactions, failures, changed tables and procedures).

#include "DataClient.h"

#include "server/StatementCache.h"
#include "server/ServerTuning.h"
#include "support/TestServer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class StatementReuse : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestServer::Options o;
        o.extraArgs = {QStringLiteral("--lock-timeout"), QStringLiteral("2")};
        server = std::make_unique<TestServer>(o);
        ASSERT_TRUE(server->IsRunning()) << server->Error().toStdString();
        ASSERT_TRUE((c.Connect(server->Port()) && !c.LogIn().isEmpty()));
        ASSERT_TRUE((other.Connect(server->Port()) && !other.LogIn().isEmpty()));
    }
    // The error text of an exec, empty on success.
    static std::string Exec(DataClient& who, const QByteArray& sql) { return who.Exec(sql).toStdString(); }
    // The first row's cells as texts joined by "|"; the error text when the open failed.
    static std::string FirstRow(DataClient& who, const QByteArray& sql)
    {
        Reply r = who.Open(sql);
        if (!r.ok())
            return "error: " + r.error().toStdString();
        TThinStringLine pkt = r.messages.back();
        pkt.ReadFieldInteger();
        const auto rows = ParseRows(pkt.ReadFieldText());
        if (rows.empty())
            return "no rows";
        QList<QByteArray> cells;
        for (const RowCell& cell : rows[0])
            cells << (cell.null ? QByteArray("NULL") : cell.isDouble ? QByteArray::number(cell.d) : cell.text);
        return cells.join('|').toStdString();
    }
    // Column names of an open, joined by "|".
    static std::string Columns(DataClient& who, const QByteArray& sql)
    {
        Reply r = who.Open(sql);
        if (!r.ok() || r.messages.size() < 2)
            return "error: " + r.error().toStdString();
        TThinStringLine defs = r.messages.front();
        QList<QByteArray> names;
        for (const FieldDef& f : ParseFieldDefs(defs.ReadFieldText()))
            names << f.name;
        return names.join('|').toStdString();
    }
    static Reply OpenProc(DataClient& who, const QByteArray& name, int64_t x)
    {
        TThinParamList params;
        params.Add()->SetName(QStringLiteral("X"));
        params[0].SetAsInteger(x);
        TThinStringLine m;
        m.SetToken(ttOpenStoredProc);
        m.SetDatasetId(4);
        m.AddField(name);
        m.AddField(params.AsParamListText());
        m.AddField("ThinTest");
        m.AddField(int64_t{-1});
        m.AddField(int64_t{0});
        return who.Request(m);
    }
    // Prepared statements of the connection with exactly this text, or all of them (the
    // engine's own view).  The monitoring tables are read in a transaction of their own:
    // their snapshot lasts as long as the transaction.
    static int Prepared(DataClient& who, const QByteArray& sql = {})
    {
        QByteArray quoted = sql;
        quoted.replace("'", "''");
        EXPECT_EQ(Exec(who, "BEGIN TRANSACTION"), "");
        const std::string n = FirstRow(who, "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = "
                                           "CURRENT_CONNECTION" +
                                               (sql.isEmpty() ? QByteArray() : " AND MON$SQL_TEXT = '" + quoted + "'"));
        EXPECT_EQ(Exec(who, "COMMIT"), "");
        return std::atoi(n.c_str());
    }

    std::unique_ptr<TestServer> server;
    DataClient c;
    DataClient other;
};

// One SELECT text and one UPDATE text sent again and again: each answer follows the rows
// as they are at that moment, whichever transaction the statement runs in.
TEST_F(StatementReuse, RepeatedTextsFollowTheRows)
{
    ASSERT_EQ(Exec(c, "CREATE TABLE SC (ID INTEGER NOT NULL PRIMARY KEY, QTY INTEGER)"), "");
    ASSERT_EQ(Exec(c, "INSERT INTO SC VALUES (1, 10)\r\nINSERT INTO SC VALUES (2, 20)\r\nINSERT INTO SC VALUES (3, 30)"),
              "");
    const QByteArray sum = "SELECT COUNT(*), SUM(QTY) FROM SC";
    const QByteArray bump = "UPDATE SC SET QTY = QTY + 1 WHERE ID = 1";
    struct Step {
        const char* what;
        std::function<void()> act;
        std::string mine;    // what this connection reads after the step
        std::string theirs;  // what another connection reads
    };
    Reply cursor;
    const std::vector<Step> steps = {
        {"as created", [] {}, "3|60", "3|60"},
        {"update committed by exec", [&] { ASSERT_EQ(Exec(c, bump), ""); }, "3|61", "3|61"},
        {"the same update again", [&] { ASSERT_EQ(Exec(c, bump), ""); }, "3|62", "3|62"},
        {"another connection inserts", [&] { ASSERT_EQ(Exec(other, "INSERT INTO SC VALUES (4, 40)"), ""); }, "4|102",
         "4|102"},
        {"inside an explicit transaction",
         [&] {
             ASSERT_EQ(Exec(c, "BEGIN TRANSACTION"), "");
             ASSERT_EQ(Exec(c, bump), "");
         },
         "4|103", "4|102"},
        {"rolled back", [&] { ASSERT_EQ(Exec(c, "ROLLBACK"), ""); }, "4|102", "4|102"},
        {"update beside a cursor of the transaction",
         [&] {
             ASSERT_EQ(Exec(c, "BEGIN TRANSACTION"), "");
             cursor = c.Open("SELECT ID FROM SC ORDER BY ID", 1, 0, 2);
             ASSERT_EQ(cursor.messages.size(), 3u);
             ASSERT_EQ(Exec(c, bump), "");
         },
         "4|103", "4|102"},
        {"commit kept the cursor (retaining)", [&] { ASSERT_EQ(Exec(c, "COMMIT"), ""); }, "4|103", "4|103"},
        {"update after the retained commit", [&] { ASSERT_EQ(Exec(c, bump), ""); }, "4|104", "4|104"},
        {"rollback with the cursor still open",
         [&] {
             ASSERT_EQ(Exec(c, "BEGIN TRANSACTION"), "");
             ASSERT_EQ(Exec(c, bump), "");
             ASSERT_EQ(Exec(c, "ROLLBACK"), "");
         },
         "4|104", "4|104"},
        {"cursor read to its end",
         [&] {
             TThinStringLine sc = cursor.messages[1];
             Reply rest = c.Fetch(sc.ReadFieldInteger(), 10, 2);
             ASSERT_TRUE(rest.ok()) << rest.error().toStdString();
             TThinStringLine pkt = rest.messages[0];
             EXPECT_EQ(pkt.ReadFieldInteger(), -2);
             EXPECT_EQ(ParseRows(pkt.ReadFieldText()).size(), 3u);
         },
         "4|104", "4|104"},
        {"the cursor's text runs again", [&] { EXPECT_EQ(FirstRow(c, "SELECT ID FROM SC ORDER BY ID"), "1"); }, "4|104",
         "4|104"},
        {"another connection deletes", [&] { ASSERT_EQ(Exec(other, "DELETE FROM SC WHERE ID > 2"), ""); }, "2|34",
         "2|34"},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(FirstRow(c, sum), s.mine) << s.what;
        EXPECT_EQ(FirstRow(other, sum), s.theirs) << s.what;
    }
    // All of that ran on one statement per text (the update's under its shape).
    EXPECT_EQ(Prepared(c, sum), 1);
    EXPECT_EQ(Prepared(c, "UPDATE SC SET QTY = QTY + 1 WHERE ID = ?"), 1);
}

// A statement whose execution or fetch fails is not used again as it was; the same text
// works once the data allows it.
TEST_F(StatementReuse, FailuresDoNotStayWithTheText)
{
    ASSERT_EQ(Exec(c, "CREATE TABLE SF (ID INTEGER NOT NULL PRIMARY KEY, D INTEGER)"), "");
    const QByteArray insert = "INSERT INTO SF VALUES (1, 1)";
    EXPECT_EQ(Exec(c, insert), "");
    EXPECT_NE(Exec(c, insert), "") << "a second row 1 violates the key";
    EXPECT_NE(Exec(c, insert), "");
    ASSERT_EQ(Exec(c, "DELETE FROM SF"), "");
    EXPECT_EQ(Exec(c, insert), "");

    // Division by zero while the second packet is fetched, then without the bad row.
    ASSERT_EQ(Exec(c, "INSERT INTO SF VALUES (2, 2)\r\nINSERT INTO SF VALUES (3, 0)"), "");
    const QByteArray divide = "SELECT 12 / D FROM SF ORDER BY ID";
    for (int round = 0; round < 2; ++round) {
        Reply first = c.Open(divide, 1, 0, 2);
        ASSERT_EQ(first.messages.size(), 3u) << round;
        TThinStringLine sc = first.messages[1];
        Reply rest = c.Fetch(sc.ReadFieldInteger(), 10, 2);
        EXPECT_FALSE(rest.ok()) << round;
        EXPECT_EQ(FirstRow(c, divide).rfind("error: ", 0), 0u) << round;
    }
    ASSERT_EQ(Exec(other, "UPDATE SF SET D = 4 WHERE ID = 3"), "");
    Reply whole = c.Open(divide);
    ASSERT_TRUE(whole.ok()) << whole.error().toStdString();
    TThinStringLine pkt = whole.messages.back();
    pkt.ReadFieldInteger();
    const auto rows = ParseRows(pkt.ReadFieldText());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][0].text, "6");
    EXPECT_EQ(rows[2][0].text, "3");
}

// DDL is followed by answers from the new structure: the same texts over a table and
// procedures dropped and made again with other columns by this connection (which has
// read them before), then a table altered by another connection.
TEST_F(StatementReuse, ChangedTablesAndProceduresAreSeen)
{
    const QByteArray table = "SELECT * FROM SD";
    const QByteArray select = "SELECT * FROM SD_SEL(3)";
    const QByteArray exec = "EXECUTE PROCEDURE SD_EXE 3";
    const auto procedures = [](DataClient& who, const char* verb, const QByteArray& outputs, const QByteArray& body) {
        for (const char* name : {"SD_SEL", "SD_EXE"}) {
            const QByteArray suspend = QByteArray(name) == "SD_SEL" ? " SUSPEND;" : "";
            ASSERT_EQ(Exec(who, verb + QByteArray(" PROCEDURE ") + name + " (X INTEGER) RETURNS (" + outputs +
                               ") AS BEGIN " + body + suspend + " END"),
                      "")
                << verb << " " << name;
        }
    };
    ASSERT_EQ(Exec(c, "CREATE TABLE SD (A INTEGER)"), "");
    ASSERT_EQ(Exec(c, "INSERT INTO SD VALUES (7)"), "");
    procedures(c, "CREATE", "A INTEGER", "A = X;");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(FirstRow(c, table), "7");
        EXPECT_EQ(FirstRow(c, select), "3");
        EXPECT_EQ(FirstRow(c, exec), "3");
    }

    // Dropped and made again by this connection: its kept statements do not hold the
    // objects, and the texts answer with the new columns.
    for (const char* ddl : {"DROP TABLE SD", "DROP PROCEDURE SD_SEL", "DROP PROCEDURE SD_EXE"})
        ASSERT_EQ(Exec(c, ddl), "") << ddl;
    ASSERT_EQ(Exec(c, "CREATE TABLE SD (A INTEGER, B VARCHAR(5))"), "");
    ASSERT_EQ(Exec(c, "INSERT INTO SD VALUES (8, 'b')"), "");
    procedures(c, "CREATE", "A INTEGER, B VARCHAR(5)", "A = X; B = 'b' || X;");
    EXPECT_EQ(Columns(c, table), "A|B");
    EXPECT_EQ(FirstRow(c, table), "8|b");
    EXPECT_EQ(FirstRow(c, select), "3|b3");
    EXPECT_EQ(FirstRow(c, exec), "3|b3");

    // A table changed by another connection while this one keeps statements over it.
    ASSERT_EQ(Exec(other, "ALTER TABLE SD ADD C INTEGER"), "");
    EXPECT_EQ(Columns(c, table), "A|B|C");
    EXPECT_EQ(FirstRow(c, table), "8|b|NULL");
    ASSERT_EQ(Exec(c, "UPDATE SD SET C = 5"), "");
    EXPECT_EQ(FirstRow(c, table), "8|b|5");
    Reply r = OpenProc(c, "sd_sel", 4);
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    TThinStringLine pkt = r.messages.back();
    pkt.ReadFieldInteger();
    EXPECT_EQ(ParseRows(pkt.ReadFieldText()).at(0).at(1).text, "b4");
}

// However many different texts run, the connection keeps a bounded number of
// statements holding a bounded amount of memory, the most recently used ones.
TEST_F(StatementReuse, KeptStatementsStayBounded)
{
    // Each text twice: one that runs once is not kept at all.
    for (int i = 0; i < kStatementCacheSize * 3; ++i)
        for (int round = 0; round < 2; ++round)
            ASSERT_EQ(FirstRow(c, "SELECT " + QByteArray::number(i) + " FROM RDB$DATABASE"), std::to_string(i));
    const int n = Prepared(c);
    EXPECT_GE(n, kStatementCacheSize / 2);
    EXPECT_LE(n, kStatementCacheSize + 2);
    EXPECT_EQ(Prepared(c, "SELECT " + QByteArray::number(kStatementCacheSize * 3 - 1) + " FROM RDB$DATABASE"), 1);
    EXPECT_EQ(Prepared(c, "SELECT 0 FROM RDB$DATABASE"), 0);

    // Every column of a join of wide tables: each statement holds a lot in the engine.
    for (int i = 0; i < 120; ++i)
        ASSERT_EQ(FirstRow(c, "SELECT * FROM TICKETS T LEFT JOIN TICKETITEMS I ON I.TICKET_UNIQUENUM = "
                              "T.TICKET_UNIQUENUM WHERE T.TICKET_UNIQUENUM = " +
                                  QByteArray::number(-i / 2)),
                  "no rows");
    ASSERT_EQ(Exec(c, "BEGIN TRANSACTION"), "");
    const std::string used =
        FirstRow(c, "SELECT SUM(M.MON$MEMORY_USED) FROM MON$STATEMENTS S JOIN MON$MEMORY_USAGE M ON "
                    "M.MON$STAT_ID = S.MON$STAT_ID WHERE S.MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    ASSERT_EQ(Exec(c, "COMMIT"), "");
    EXPECT_LE(std::atoll(used.c_str()), kStatementCacheBytes * 5 / 4) << used;
    EXPECT_GE(Prepared(c), 4);
}

// Texts seen once: the last few stay on probation, and never push out a repeating text.
TEST(StatementCache, KeepsTheLastTextsSeenOnceOnProbation)
{
    QTemporaryDir dir;
    FbConnectParams params;
    params.database = dir.filePath("sp.fdb").toStdString();
    auto att = FbAttachment::Create(params);
    FbTransaction tr(*att);
    tr.Start();
    TStatementCache cache(8, 400 * 1024, 2);
    const auto give = [&](int n) {
        auto stmt = std::make_unique<FbStatement>(*att, tr);
        stmt->Prepare("SELECT " + std::to_string(n) + " FROM RDB$DATABASE");
        cache.Give(std::move(stmt));
    };
    const auto kept = [&](int n) {
        auto stmt = cache.Take("SELECT " + std::to_string(n) + " FROM RDB$DATABASE", tr);
        const bool found = stmt != nullptr;
        cache.Give(std::move(stmt));
        return found;
    };
    for (int n : {1, 1, 2, 2, 3, 3})  // repeating texts: kept for good
        give(n);
    for (int n : {10, 11, 12})  // seen once: only the last two stay
        give(n);
    EXPECT_EQ(cache.Size(), 5u);
    EXPECT_FALSE(kept(10));
    EXPECT_TRUE(kept(1) && kept(2) && kept(3)) << "one-off texts push out no repeating one";
    EXPECT_TRUE(kept(12)) << "a text seen once comes back within a few requests";
    EXPECT_TRUE(kept(11));
    // Taken and given back, a text is kept for good and leaves its room on probation.
    give(20);
    give(21);
    EXPECT_TRUE(kept(11) && kept(12) && kept(20) && kept(21));
    EXPECT_EQ(cache.Size(), 7u);
}

// The cache on its own, over an embedded database: what it keeps, for how long, and
// that a statement taken out of it starts with no values bound.
TEST(StatementCache, KeepsRepeatedRunnableStatementsLeastRecentlyUsedFirst)
{
    QTemporaryDir dir;
    FbConnectParams params;
    params.database = dir.filePath("sc.fdb").toStdString();
    auto att = FbAttachment::Create(params);
    FbTransaction tr(*att);
    tr.Start();
    const auto prepared = [&](const std::string& sql) {
        auto stmt = std::make_unique<FbStatement>(*att, tr);
        stmt->Prepare(sql);
        return stmt;
    };
    TStatementCache cache(2, 400 * 1024);
    // A text's second statement given back is the one kept.
    const auto runTwice = [&](const std::string& sql) {
        cache.Give(prepared(sql));
        cache.Give(prepared(sql));
    };

    struct Kind {
        const char* sql;
        bool kept;
    };
    const std::vector<Kind> kinds = {
        {"SELECT 1 FROM RDB$DATABASE", true},
        {"EXECUTE BLOCK RETURNS (X INTEGER) AS BEGIN X = 1; SUSPEND; END", true},
        {"CREATE TABLE T (A INTEGER)", false},
        {"CREATE SEQUENCE G", false},
        {"SET TRANSACTION READ COMMITTED", false},
        {"COMMIT", false},
        {"ROLLBACK", false},
        {"SAVEPOINT S", false},
    };
    for (const Kind& k : kinds) {
        cache.Clear();
        runTwice(k.sql);
        EXPECT_EQ(cache.Size(), k.kept ? 1u : 0u) << k.sql;
        EXPECT_EQ(cache.Take(k.sql, tr) != nullptr, k.kept) << k.sql;
    }
    const std::string longText = "SELECT 1 FROM RDB$DATABASE /*" + std::string(kStatementCacheMaxText, 'x') + "*/";
    runTwice(longText);
    EXPECT_EQ(cache.Size(), 0u) << "long texts carry values and are not kept";
    cache.Give(prepared("SELECT 4 FROM RDB$DATABASE"));
    EXPECT_EQ(cache.Size(), 0u) << "a text that ran once is only noted";

    // Bounded, and the least recently given back goes first; a taken one is out until
    // it comes back.
    runTwice("SELECT 1 FROM RDB$DATABASE");
    runTwice("SELECT 2 FROM RDB$DATABASE");
    auto one = cache.Take("SELECT 1 FROM RDB$DATABASE", tr);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(cache.Take("SELECT 1 FROM RDB$DATABASE", tr), nullptr);
    cache.Give(std::move(one));
    runTwice("SELECT 3 FROM RDB$DATABASE");
    EXPECT_EQ(cache.Size(), 2u);
    EXPECT_EQ(cache.Take("SELECT 2 FROM RDB$DATABASE", tr), nullptr);
    EXPECT_NE(cache.Take("SELECT 1 FROM RDB$DATABASE", tr), nullptr);

    // Wide statements count by the memory they hold: two of these (64 KB of UTF8 text
    // in a row) do not fit in 400 KiB.
    cache.Clear();
    const auto wide = [](int n) {
        return "SELECT CAST(NULL AS VARCHAR(8000)), CAST(NULL AS VARCHAR(8000)), " + std::to_string(n) +
               " FROM RDB$DATABASE";
    };
    runTwice(wide(1));
    runTwice(wide(2));
    EXPECT_EQ(cache.Size(), 1u);
    EXPECT_NE(cache.Take(wide(2), tr), nullptr);
    EXPECT_EQ(cache.Bytes(), 0u);

    // Values bound for one run do not carry over to the next; the cursor is closed.
    const std::string echo = "SELECT CAST(? AS VARCHAR(10)) FROM RDB$DATABASE UNION ALL SELECT 'z' FROM RDB$DATABASE";
    cache.Give(prepared(echo));
    auto stmt = prepared(echo);
    stmt->Bind(0, FbValue::Text("abc"));
    stmt->Execute();
    ASSERT_TRUE(stmt->Fetch());
    EXPECT_EQ(stmt->Value(0).RawBytes(), "abc");
    cache.Give(std::move(stmt));
    FbTransaction tr2(*att);
    tr2.Start();
    stmt = cache.Take(echo, tr2);
    ASSERT_NE(stmt, nullptr);
    stmt->Execute();
    ASSERT_TRUE(stmt->Fetch());
    EXPECT_TRUE(stmt->Value(0).IsNull());
    ASSERT_TRUE(stmt->Fetch());
    EXPECT_EQ(stmt->Value(0).RawBytes(), "z");
}

}  // namespace
