// The data side of thinserver against a live server: types, packets and cursors, exec,
// apply and the transaction model, metadata.

#include "DataClient.h"

#include "support/TestServer.h"

#include <QDate>
#include <QDateTime>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// Option bits for an open: 1 asks for text blobs, 2 for binary ones, so 3 brings both. It equals
// the default of Open and Rows and is spelled out where a test depends on blob contents.
constexpr int64_t kMemosAndBlobs = 3;

// Each test runs on a fresh fixture, so it starts its own server process and its own logged-in
// client, and cursor numbers or open transactions never leak from one test to the next. Tests that
// must see what is really committed open a second DataClient to the same port, because `c` also
// sees its own uncommitted work.
class DataWire : public ::testing::Test {
protected:
    // A failed ASSERT in here makes gtest skip the test body, so the tests can use `c` without
    // checking the connection again.
    void SetUp() override
    {
        TestServer::Options o;
        // ExplicitTransactionsLocksAndDroppedConnections expects the text "waited 1 s", so this
        // value and that text must change together.
        o.extraArgs = {QStringLiteral("--lock-timeout"), QStringLiteral("1")};
        server = std::make_unique<TestServer>(o);
        ASSERT_TRUE(server->IsRunning()) << server->Error().toStdString();
        ASSERT_TRUE((c.Connect(server->Port()) && !c.LogIn().isEmpty()));
    }
    // A table of its own per test; the DDL is committed by the exec.
    void Table(const QByteArray& ddl) { ASSERT_EQ(c.Exec(ddl), "") << ddl.toStdString(); }
    // Gives -1 when the query failed. COUNT(*) returns one row even for an empty table, so -1
    // cannot be confused with a real count of 0.
    int64_t Count(const QByteArray& table)
    {
        const auto rows = c.Rows("SELECT COUNT(*) FROM " + table);
        return rows.empty() ? -1 : rows[0][0].text.toLongLong();
    }

    std::unique_ptr<TestServer> server;
    // Declared after `server`, so it is destroyed first and the connection closes before the
    // server object goes away.
    DataClient c;
};

// One column type with a value and what the client should receive. A null `literal` means the
// value is bound as parameter :V instead of being written into the SQL. `text` is compared for the
// Text and Blob forms, `d` for Double.
struct TypeCase {
    const char* type;
    const char* literal;
    int ordinal;
    int size;
    // What the value reads back as
    enum { Text, Double, Blob } form;
    QByteArray text;
    double d;
};

// Dates count in days from 30 December 1899, with the time as a fraction of a day: 31 December
// 1899 at 06:00 is 1 + 6/24 = 1.25.
double Days(const QDate& d) { return static_cast<double>(QDate(1899, 12, 30).daysTo(d)); }

// Every column type the schema uses: its field definition and its value, and NULL.
TEST_F(DataWire, EachTypeAndNullRoundTrips)
{
    // The value has 14 characters but 17 bytes in UTF-8; the size expected in the field definition
    // is the declared 20, not a length taken from the value.
    const QByteArray utf8 = QString::fromUtf8("Bohrschlamm \u00e4\u20ac").toUtf8();
    // NUMERIC and DECIMAL are expected as doubles, while a DATE is the text of its whole day
    // number (2024-02-29 is 45351). The two blob values hold separator bytes on purpose: a blob
    // carries its length, so these bytes must survive. The binary one needs the explicit length 4
    // because it starts with a zero byte.
    const std::vector<TypeCase> cases = {
        {"VARCHAR(12)", "'ab''c'", 1, 12, TypeCase::Text, "ab'c", 0},
        {"VARCHAR(20)", nullptr, 1, 20, TypeCase::Text, utf8, 0},
        {"CHAR(3)", "'T'", 1, 3, TypeCase::Text, "T", 0},
        {"SMALLINT", "-12", 2, 0, TypeCase::Text, "-12", 0},
        {"INTEGER", "2147483647", 3, 0, TypeCase::Text, "2147483647", 0},
        {"BIGINT", "-9000000000000", 25, 0, TypeCase::Text, "-9000000000000", 0},
        {"DOUBLE PRECISION", "0.1", 6, 0, TypeCase::Double, {}, 0.1},
        {"NUMERIC(15,4)", "12.3456", 6, 0, TypeCase::Double, {}, 12.3456},
        {"DECIMAL(9,2)", "-0.5", 6, 0, TypeCase::Double, {}, -0.5},
        {"NUMERIC(4,1)", "-3.7", 6, 0, TypeCase::Double, {}, -3.7},
        {"NUMERIC(18,6)", "-123456789012.345678", 6, 0, TypeCase::Double, {}, -123456789012.345678},
        {"DATE", "'2024-02-29'", 9, 0, TypeCase::Text, QByteArray::number(Days(QDate(2024, 2, 29))), 0},
        {"TIME", "'18:00:00'", 10, 0, TypeCase::Double, {}, 0.75},
        {"TIMESTAMP", "'1899-12-31 06:00:00'", 11, 0, TypeCase::Double, {}, 1.25},
        {"BOOLEAN", "TRUE", 5, 0, TypeCase::Text, "1", 0},
        {"BOOLEAN", "FALSE", 5, 0, TypeCase::Text, "0", 0},
        {"BLOB SUB_TYPE TEXT", nullptr, 16, 0, TypeCase::Blob, "line 1\r\nline \x02 2", 0},
        {"BLOB SUB_TYPE BINARY", nullptr, 15, 0, TypeCase::Blob, QByteArray("\0\x04\x02\xff", 4), 0},
    };
    // Numbers the tables TY1, TY2 and so on, since the cases share one database.
    int n = 0;
    for (const TypeCase& t : cases) {
        const std::string where = std::string(t.type) + " " + (t.literal ? t.literal : "(bound)");
        const QByteArray table = "TY" + QByteArray::number(++n);
        Table("CREATE TABLE " + table + " (ID INTEGER, V " + t.type + ")");
        TThinParamList params;
        QByteArray value = t.literal ? QByteArray(t.literal) : QByteArray(":V");
        if (!t.literal) {
            params.Add()->SetName(QStringLiteral("V"));
            // Binary data has to go in as a blob; the bound VARCHAR and the text blob both go in
            // as strings.
            if (t.ordinal == 15)
                params[0].SetAsBlob(t.text);
            else
                params[0].SetAsString(t.text);
        }
        // One exec carries two statements separated by CRLF. Row 1 holds the value and row 2 the
        // NULL; just the first statement uses :V.
        ASSERT_EQ(c.Exec("INSERT INTO " + table + " VALUES (1, " + value + ")\r\nINSERT INTO " + table +
                             " VALUES (2, NULL)",
                         params.AsParamListText()),
                  "")
            << where;
        // The order by ID is what lets the checks below take rows[0] as the value and rows[1] as
        // the NULL.
        Reply r = c.Open("SELECT V FROM " + table + " ORDER BY ID", -1, kMemosAndBlobs);
        ASSERT_TRUE(r.ok()) << where << ": " << r.error().toStdString();
        // A whole result is two messages, the field definitions and the rows. A result read
        // through a server cursor would have a ttServerCursor message between them.
        ASSERT_EQ(r.messages.size(), 2u) << where;
        ASSERT_EQ(r.messages[0].Token(), ttRows) << where;
        const auto defs = ParseFieldDefs(r.messages[0].ReadFieldText());
        ASSERT_EQ(defs.size(), 1u) << where;
        EXPECT_EQ(defs[0].name, "V") << where;
        EXPECT_EQ(defs[0].ordinal, t.ordinal) << where;
        EXPECT_EQ(defs[0].size, t.size) << where;
        // Reading moves forward through the message, so the position must be read before the rows
        // text. 0 means the result came whole, without a cursor.
        EXPECT_EQ(r.messages[1].ReadFieldInteger(), 0) << where;
        bool sawEnd = false;
        const auto rows = ParseRows(r.messages[1].ReadFieldText(), &sawEnd);
        EXPECT_TRUE(sawEnd) << where;
        ASSERT_EQ(rows.size(), 2u) << where;
        const RowCell& v = rows[0].at(0);
        EXPECT_FALSE(v.null) << where;
        switch (t.form) {
        case TypeCase::Text: EXPECT_EQ(v.text, t.text) << where; break;
        case TypeCase::Double:
            EXPECT_TRUE(v.isDouble) << where;
            EXPECT_DOUBLE_EQ(v.d, t.d) << where;
            break;
        case TypeCase::Blob:
            EXPECT_TRUE(v.isBlob) << where;
            EXPECT_EQ(v.text, t.text) << where;
            break;
        }
        // ParseRows sets `null` for a plain cell holding the single byte 0x03. A blob cell is
        // exempt from that, so a NULL blob has to arrive in the plain form too, not as a blob of
        // length 0.
        EXPECT_TRUE(rows[1].at(0).null) << where;
    }
}

TEST_F(DataWire, AggregatesAndTimestampsKeepTheirPrecision)
{
    Table("CREATE TABLE AG (ID INTEGER, Q DOUBLE PRECISION, TS TIMESTAMP)");
    ASSERT_EQ(c.Exec("INSERT INTO AG VALUES (1, 1.5, '2023-07-01 12:34:56.789')\r\nINSERT INTO AG VALUES (2, 2.25, NULL)"),
              "");
    Reply r = c.Open("SELECT COUNT(*) N, SUM(ID) S, SUM(Q) SQ, MAX(TS) M FROM AG");
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    const auto defs = ParseFieldDefs(r.messages[0].ReadFieldText());
    ASSERT_EQ(defs.size(), 4u);
    // COUNT and the SUM of an INTEGER column both widen to the BIGINT ordinal 25 and travel as
    // text, while the SUM of doubles keeps ordinal 6.
    EXPECT_EQ(defs[0].ordinal, 25);
    EXPECT_EQ(defs[1].ordinal, 25);
    EXPECT_EQ(defs[2].ordinal, 6);
    EXPECT_EQ(defs[3].ordinal, 11);
    r.messages[1].ReadFieldInteger();
    const auto rows = ParseRows(r.messages[1].ReadFieldText());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].text, "2");
    EXPECT_EQ(rows[0][1].text, "3");
    EXPECT_DOUBLE_EQ(rows[0][2].d, 3.75);
    // The time part is 45296.789 s / 86400. The tolerance of 1e-9 day is about 0.09 ms, so losing
    // the milliseconds would fail the check.
    const double expected = Days(QDate(2023, 7, 1)) + (12 * 3600 + 34 * 60 + 56.789) / 86400.0;
    EXPECT_NEAR(rows[0][3].d, expected, 1e-9);
}

TEST_F(DataWire, MemosAndBlobsTravelOnlyWhenAsked)
{
    Table("CREATE TABLE MB (ID INTEGER, M BLOB SUB_TYPE TEXT, B BLOB SUB_TYPE BINARY, S VARCHAR(5))");
    ASSERT_EQ(c.Exec("INSERT INTO MB VALUES (1, 'memo', 'bin', 'x')"), "");
    // Runs through every combination of the two option bits. Whatever is left out, the row keeps
    // its three cells, so S is still found at index 2.
    for (int64_t options : {0, 1, 2, 3}) {
        const auto rows = c.Rows("SELECT M, B, S FROM MB", options);
        ASSERT_EQ(rows.size(), 1u) << options;
        EXPECT_EQ(rows[0][0].isBlob, (options & 1) != 0) << options;
        EXPECT_EQ(rows[0][1].isBlob, (options & 2) != 0) << options;
        // A memo that was not asked for has to read as empty text. ParseRows gives that for a NULL
        // cell as well as for an empty one, and the test accepts either.
        EXPECT_EQ(rows[0][0].text, (options & 1) ? "memo" : "") << options;
        EXPECT_EQ(rows[0][1].text, (options & 2) ? "bin" : "") << options;
        EXPECT_EQ(rows[0][2].text, "x") << options;
    }
}

// Stored text holding the row separators (put there by the database itself, as a sent
// value holding them is refused) cannot break a row: they arrive as blanks.
TEST_F(DataWire, SeparatorBytesInStoredTextBecomeBlanks)
{
    Table("CREATE TABLE SEP (ID INTEGER, S VARCHAR(20), T VARCHAR(5))");
    ASSERT_EQ(c.Exec("INSERT INTO SEP VALUES (1, 'a' || ASCII_CHAR(1) || 'b' || ASCII_CHAR(2) || 'c' || "
                     "ASCII_CHAR(3) || 'd' || ASCII_CHAR(4) || 'e' || ASCII_CHAR(5) || 'f' || ASCII_CHAR(6) || "
                     "'g', 'ok')"),
              "");
    const auto rows = c.Rows("SELECT S, T FROM SEP");
    ASSERT_EQ(rows.size(), 1u);
    // A 0x02 byte that got through would end the cell early and split S in two, so the cell count
    // is checked before the contents.
    ASSERT_EQ(rows[0].size(), 2u);
    // Each of the bytes 1 to 6 is replaced by one blank, not removed, so the text keeps its 13
    // characters.
    EXPECT_EQ(rows[0][0].text, "a b c d e f g");
    EXPECT_EQ(rows[0][1].text, "ok");
}

// `rows` limits the query by ID, `rowsToReturn` is the packet size asked for, and `packets` adds
// up to `rows`.
struct PacketCase {
    int rows;
    int64_t rowsToReturn;
    std::vector<int> packets;  // rows per packet; the first is the open's
};

TEST_F(DataWire, PacketsAndServerCursors)
{
    Table("CREATE TABLE PK (ID INTEGER)");
    ASSERT_EQ(c.Exec("EXECUTE BLOCK AS DECLARE I INT = 1; BEGIN WHILE (I <= 25) DO BEGIN "
                     "INSERT INTO PK VALUES (:I); I = I + 1; END END"),
              "");
    // The edges matter here: 20 rows by 10 must end with the second full packet, with no empty
    // third one, and 25 by 25 must fit the open's reply without creating a cursor. -1 asks for the
    // whole result.
    const std::vector<PacketCase> cases = {
        {25, 10, {10, 10, 5}}, {20, 10, {10, 10}}, {25, 25, {25}}, {25, 30, {25}}, {25, -1, {25}}, {2, 1, {1, 1}}, {3, 1, {1, 1, 1}},
    };
    for (const PacketCase& pc : cases) {
        const std::string where = "limit " + std::to_string(pc.rows) + " by " + std::to_string(pc.rowsToReturn);
        Reply r = c.Open("SELECT ID FROM PK WHERE ID <= " + QByteArray::number(pc.rows) + " ORDER BY ID",
                         pc.rowsToReturn);
        ASSERT_TRUE(r.ok()) << where;
        const bool packets = pc.packets.size() > 1;
        ASSERT_EQ(r.messages.size(), packets ? 3u : 2u) << where;
        // Stays 0 when there is no cursor, which is also the position a whole result carries, so
        // one comparison below serves both kinds of reply.
        int64_t cursor = 0;
        if (packets) {
            ASSERT_EQ(r.messages[1].Token(), ttServerCursor) << where;
            cursor = r.messages[1].ReadFieldInteger();
            EXPECT_GT(cursor, 0) << where;
        }
        TThinStringLine first = r.messages.back();
        EXPECT_EQ(first.ReadFieldInteger(), cursor) << where;
        int next = 1;
        auto rows = ParseRows(first.ReadFieldText());
        ASSERT_EQ(static_cast<int>(rows.size()), pc.packets[0]) << where;
        EXPECT_EQ(rows[0][0].text, "1") << where;
        for (size_t p = 1; p < pc.packets.size(); ++p) {
            Reply f = c.Fetch(cursor, pc.rowsToReturn);
            ASSERT_TRUE(f.ok()) << where;
            // Request reads on after a packet with position -1 that lacks the end row, so a single
            // message here also shows that a middle packet closes with its own end row.
            ASSERT_EQ(f.messages.size(), 1u) << where;
            TThinStringLine pkt = f.messages[0];
            // -1 says more rows follow, -2 marks the last packet. For 25 rows by 10 the fetches
            // give -1 and then -2.
            EXPECT_EQ(pkt.ReadFieldInteger(), p + 1 == pc.packets.size() ? -2 : -1) << where << " packet " << p;
            // `rows` still holds the previous packet at this point, so this must come before the
            // next parse. For packets of 10, 10 and 5 the expected first IDs are 1, 11 and 21.
            next += static_cast<int>(rows.size());
            rows = ParseRows(pkt.ReadFieldText());
            ASSERT_EQ(static_cast<int>(rows.size()), pc.packets[p]) << where;
            EXPECT_EQ(rows[0][0].text, QByteArray::number(next)) << where;
        }
        if (packets) {
            // The finished cursor is gone: another fetch is an empty last packet.
            Reply f = c.Fetch(cursor, pc.rowsToReturn);
            TThinStringLine pkt = f.messages.at(0);
            EXPECT_EQ(pkt.ReadFieldInteger(), -2) << where;
            // This is the end row alone, which ParseRows reads as no rows but a complete result.
            EXPECT_EQ(pkt.ReadFieldText(), QByteArray("NULL\x04")) << where;
        }
    }
}

TEST_F(DataWire, StructureOnlyOpenSendsAnEmptyPacket)
{
    Table("CREATE TABLE SO (ID INTEGER, S VARCHAR(4))");
    ASSERT_EQ(c.Exec("INSERT INTO SO VALUES (1, 'a')"), "");
    // Asking for 0 rows brings the field definitions and a bare end row, although the table holds
    // a row. The position is 0 and no cursor is left to close.
    Reply r = c.Open("SELECT ID, S FROM SO", 0);
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.messages.size(), 2u);
    EXPECT_EQ(ParseFieldDefs(r.messages[0].ReadFieldText()).size(), 2u);
    TThinStringLine pkt = r.messages[1];
    EXPECT_EQ(pkt.Token(), ttPacketRows);
    EXPECT_EQ(pkt.ReadFieldInteger(), 0);
    EXPECT_EQ(pkt.ReadFieldText(), QByteArray("NULL\x04"));
}

// A cursor stays usable while other requests commit, closes on ttCloseCursor, and its
// number is given out again.
TEST_F(DataWire, CursorsLiveAcrossCommitsUntilClosed)
{
    Table("CREATE TABLE CC (ID INTEGER)");
    ASSERT_EQ(c.Exec("EXECUTE BLOCK AS DECLARE I INT = 1; BEGIN WHILE (I <= 9) DO BEGIN "
                     "INSERT INTO CC VALUES (:I); I = I + 1; END END"),
              "");
    // The two cursors read the same table in opposite order under different dataset ids, so a
    // mix-up would show: the next row is 4 for the first and 6 for the second.
    Reply a = c.Open("SELECT ID FROM CC ORDER BY ID", 3, 0, 1);
    Reply b = c.Open("SELECT ID FROM CC ORDER BY ID DESC", 3, 0, 2);
    ASSERT_TRUE(a.ok() && b.ok());
    const int64_t ca = a.messages[1].ReadFieldInteger();
    const int64_t cb = b.messages[1].ReadFieldInteger();
    EXPECT_NE(ca, cb);
    ASSERT_EQ(c.Exec("INSERT INTO CC VALUES (100)"), "");  // commits while both cursors are open
    ASSERT_EQ(c.Exec("COMMIT"), "");
    Reply f = c.Fetch(ca, 3, 1);
    ASSERT_TRUE(f.ok()) << f.error().toStdString();
    TThinStringLine pkt = f.messages[0];
    EXPECT_EQ(pkt.ReadFieldInteger(), -1);
    EXPECT_EQ(ParseRows(pkt.ReadFieldText()).at(0).at(0).text, "4");
    // CloseCursor does not wait for a reply. The fetch after it relies on the server taking the
    // messages of one connection in order.
    c.CloseCursor(ca, 1);
    Reply gone = c.Fetch(ca, 3, 1);
    TThinStringLine last = gone.messages.at(0);
    EXPECT_EQ(last.ReadFieldInteger(), -2);
    // The freed number is the smallest free one again.
    Reply again = c.Open("SELECT ID FROM CC", 2, 0, 3);
    ASSERT_EQ(again.messages.size(), 3u);
    // The second cursor is still open and keeps its number, so the one just closed is the number
    // that comes free.
    EXPECT_EQ(again.messages[1].ReadFieldInteger(), ca);
    // The nine rows of the block plus the row 100 inserted while the cursors were open.
    EXPECT_EQ(Count("CC"), 10);
}

TEST_F(DataWire, FailedOpenIsAnErrorAndTheConnectionGoesOn)
{
    Reply r = c.Open("SELECT NOPE FROM NOWHERE");
    // The error is the whole reply: no field definitions are sent ahead of it.
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_TRUE(r.error().startsWith("Server Error: ")) << r.error().toStdString();
    EXPECT_TRUE(r.error().contains("NOWHERE")) << r.error().toStdString();
    // RDB$DATABASE holds exactly one row, so this proves the same connection still answers
    // queries.
    EXPECT_EQ(c.Rows("SELECT 1 FROM RDB$DATABASE").size(), 1u);
}

// Texts that could break a statement or a row are stored and read back byte for byte,
// through exec and through apply, and nothing is injected.
TEST_F(DataWire, AwkwardTextsAreStoredByteForByte)
{
    Table("CREATE TABLE AW (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(200))");
    const std::vector<QByteArray> texts = {
        "O'Brien", "a -- b", "x; DELETE FROM AW; --", "say \"hi\"", "line 1\r\nDELETE FROM AW\r\nline 3",
        QString::fromUtf8("\u00e4\u00f6\u00fc \u20ac \U0001F600").toUtf8(), "'); DROP TABLE AW; --", "/* no */ :S",
    };
    // Takes the text by value because replace() changes it in place. O'Brien becomes 'O''Brien'.
    const auto literal = [](QByteArray t) { return "'" + t.replace("'", "''") + "'"; };
    QByteArray exec;
    std::vector<std::pair<QByteArray, QByteArray>> apply;
    for (size_t i = 0; i < texts.size(); ++i) {
        // All inserts go in one exec, parted by CRLF, while one of the texts has CRLF and a DELETE
        // inside its quotes. A split that ignored the quotes would cut that statement apart. The
        // lone \r before Values belongs to the statement and does not end it.
        exec += "Insert Into AW (ID,S)\r Values (" + QByteArray::number(int(i) + 1) + "," + literal(texts[i]) + ")\r\n";
        // The added "!" makes the second read differ from the first, so it cannot pass on what the
        // exec had stored.
        apply.push_back({"UPDATE AW SET AW.S = " + literal(texts[i] + "!") + "  Where AW.ID = " +
                             QByteArray::number(int(i) + 1),
                         {}});
    }
    ASSERT_EQ(c.Exec(exec), "");
    auto rows = c.Rows("SELECT S FROM AW ORDER BY ID");
    ASSERT_EQ(rows.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(rows[i][0].text, texts[i]) << i;
    ASSERT_EQ(c.Apply(apply), "");
    rows = c.Rows("SELECT S FROM AW ORDER BY ID");
    ASSERT_EQ(rows.size(), texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(rows[i][0].text, texts[i] + "!") << i;
}

TEST_F(DataWire, MemoAndBlobPlaceholdersAreBound)
{
    Table("CREATE TABLE MP (ID INTEGER NOT NULL PRIMARY KEY, NOTE BLOB SUB_TYPE TEXT, PIC BLOB SUB_TYPE BINARY)");
    // Holds every byte value once, including zero and the separators, so any conversion to text on
    // the way would show.
    QByteArray bin;
    for (int i = 0; i < 256; ++i)
        bin += static_cast<char>(i);
    const QByteArray memo = QString::fromUtf8("first\r\nsecond ' ; -- \u20ac").toUtf8();
    TThinParamList blobs;
    // The name is the placeholder without its colon, and both must match for the value to be
    // bound.
    blobs.Add()->SetName(QStringLiteral("MemoNOTE"));
    blobs[0].SetAsMemo(QString::fromUtf8(memo));
    blobs.Add()->SetName(QStringLiteral("BlobPIC"));
    blobs[1].SetAsBlob(bin);
    // In an apply the blob values go with their own statement, as the second half of its pair.
    ASSERT_EQ(c.Apply({{"Insert Into MP (ID,NOTE,PIC)\r Values (1,:MemoNOTE,:BlobPIC)", blobs.AsParamListText()}}),
              "");
    // Kind 0 (after post): the values travel as the exec's parameters.
    TThinParamList memo2;
    memo2.Add()->SetName(QStringLiteral("MemoNOTE"));
    memo2[0].SetAsMemo(QStringLiteral("second row"));
    ASSERT_EQ(c.Exec("Insert Into MP (ID,NOTE)\r Values (2,:MemoNOTE)", memo2.AsParamListText()), "");
    const auto rows = c.Rows("SELECT NOTE, PIC FROM MP ORDER BY ID", kMemosAndBlobs);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0].text, memo);
    EXPECT_EQ(rows[0][1].text, bin);
    EXPECT_EQ(rows[1][0].text, "second row");
    EXPECT_TRUE(rows[1][1].null);
}

// One failing statement in the middle of a hundred: nothing stays; the same apply with
// the value fixed stores everything once.
TEST_F(DataWire, ApplyFailingInTheMiddleStoresNothing)
{
    Table("CREATE TABLE AP (ID INTEGER NOT NULL PRIMARY KEY, Q INTEGER NOT NULL)");
    std::vector<std::pair<QByteArray, QByteArray>> statements;
    // Statement 50 breaks the NOT NULL rule on Q after 49 good inserts, so there is earlier work
    // that has to be undone.
    for (int i = 1; i <= 100; ++i)
        statements.push_back({"Insert Into AP (ID,Q)\r Values (" + QByteArray::number(i) + "," +
                                  (i == 50 ? QByteArray("NULL") : QByteArray::number(i * 10)) + ")",
                              {}});
    const QByteArray error = c.Apply(statements);
    EXPECT_TRUE(error.startsWith("Server Error: ")) << error.toStdString();
    EXPECT_TRUE(error.contains("Q")) << error.toStdString();
    EXPECT_EQ(Count("AP"), 0);
    statements[49].first = "Insert Into AP (ID,Q)\r Values (50,500)";
    // The other 99 statements are sent again unchanged; a row left from the failed apply would
    // make this one fail on the primary key.
    EXPECT_EQ(c.Apply(statements), "");
    EXPECT_EQ(Count("AP"), 100);
    // Q is ten times the ID, so the sum is 10 * 5050 = 50500.
    EXPECT_EQ(c.Rows("SELECT SUM(Q) FROM AP").at(0).at(0).text, "50500");
}

// An UPDATE or DELETE that finds no row fails the whole apply; a NULL old value
// matches with IS NULL.
TEST_F(DataWire, ApplyHittingNoRowFailsWhole)
{
    Table("CREATE TABLE NR (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(10))");
    ASSERT_EQ(c.Exec("INSERT INTO NR VALUES (1, NULL)\r\nINSERT INTO NR VALUES (2, 'b')"), "");
    const QByteArray gone = "Server Error: the row was changed or deleted by another user";
    // In SQL `S = NULL` is never true, so the third case finds no row although S is NULL, while IS
    // NULL finds it. The successful case has to stay last: it leaves 'first' in row 2, and the
    // failing cases expect 'b' there.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"UPDATE NR SET NR.S = 'x'  Where NR.ID = 99", gone},
        {"DELETE FROM NR  Where NR.ID = 99", gone},
        {"UPDATE NR SET NR.S = 'x'  Where NR.ID = 1 AND NR.S = NULL", gone},
        {"UPDATE NR SET NR.S = 'x'  Where NR.ID = 1 AND NR.S IS NULL", ""},
    };
    for (const auto& [statement, expected] : cases) {
        const QByteArray error =
            c.Apply({{"UPDATE NR SET NR.S = 'first'  Where NR.ID = 2", {}}, {statement, {}}});
        EXPECT_EQ(error, expected) << statement;
        const auto rows = c.Rows("SELECT S FROM NR ORDER BY ID");
        ASSERT_EQ(rows.size(), 2u);
        // The first statement of each apply does hit row 2, so 'b' here shows that its change was
        // rolled back along with the failing one.
        EXPECT_EQ(rows[1][0].text, expected.isEmpty() ? "first" : "b") << statement;
    }
}

// Exec: a statement failing after others rolls back what the request did; what
// succeeds is committed and seen by another connection at once.
TEST_F(DataWire, ExecCommitsWholeOrNothing)
{
    Table("CREATE TABLE EX (ID INTEGER NOT NULL PRIMARY KEY)");
    DataClient other;
    ASSERT_TRUE((other.Connect(server->Port()) && !other.LogIn().isEmpty()));
    // The second insert repeats the key and fails. The same key 1 can be inserted again below
    // because the first insert was undone with it.
    EXPECT_NE(c.Exec("INSERT INTO EX VALUES (1)\r\nINSERT INTO EX VALUES (1)"), "");
    EXPECT_EQ(other.Rows("SELECT COUNT(*) FROM EX").at(0).at(0).text, "0");
    EXPECT_EQ(c.Exec("INSERT INTO EX VALUES (1)\r\nINSERT INTO EX VALUES (2)"), "");
    EXPECT_EQ(other.Rows("SELECT COUNT(*) FROM EX").at(0).at(0).text, "2");
}

// BEGIN TRANSACTION holds commits back until the client's COMMIT or ROLLBACK; a
// dropped connection rolls its transaction back; a locked row is a clear error after
// the lock timeout.
TEST_F(DataWire, ExplicitTransactionsLocksAndDroppedConnections)
{
    Table("CREATE TABLE TX (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(5))");
    ASSERT_EQ(c.Exec("INSERT INTO TX VALUES (1, 'a')"), "");
    DataClient other;
    ASSERT_TRUE((other.Connect(server->Port()) && !other.LogIn().isEmpty()));
    // Counts through the other connection, so it sees committed rows and not the work `c` still
    // holds open.
    const auto seen = [&]() { return other.Rows("SELECT COUNT(*) FROM TX").at(0).at(0).text.toInt(); };

    ASSERT_EQ(c.Exec("BEGIN TRANSACTION"), "");
    ASSERT_EQ(c.Exec("INSERT INTO TX VALUES (2, 'b')"), "");
    // Inside BEGIN TRANSACTION an apply does not commit either. It leaves row 1 locked, which the
    // other connection runs into below.
    ASSERT_EQ(c.Apply({{"UPDATE TX SET TX.S = 'z'  Where TX.ID = 1", {}}}), "");
    EXPECT_EQ(seen(), 1);
    // The other connection waits for the lock, then gives up with a clear error.
    const QByteArray locked = other.Apply({{"UPDATE TX SET TX.S = 'y'  Where TX.ID = 1", {}}});
    EXPECT_TRUE(locked.startsWith("Server Error: the data is in use by another user (waited 1 s)"))
        << locked.toStdString();
    ASSERT_EQ(c.Exec("COMMIT"), "");
    EXPECT_EQ(seen(), 2);

    ASSERT_EQ(c.Exec("BEGIN TRANSACTION\r\nINSERT INTO TX VALUES (3, 'c')\r\nROLLBACK"), "");
    EXPECT_EQ(seen(), 2);

    {
        DataClient dropped;
        ASSERT_TRUE((dropped.Connect(server->Port()) && !dropped.LogIn().isEmpty()));
        ASSERT_EQ(dropped.Exec("BEGIN TRANSACTION\r\nINSERT INTO TX VALUES (4, 'd')"), "");
        // Exec has already waited for its reply, so row 4 is inserted but uncommitted when the
        // connection is cut.
        dropped.Socket().abort();
    }
    // The row lock goes with the rolled-back transaction, so this insert does not wait.
    QByteArray error;
    // The server may notice the drop a little later, and until then key 4 still clashes with the
    // uncommitted row. Up to 50 tries with 100 ms between them give it time.
    for (int i = 0; i < 50; ++i) {
        error = c.Exec("INSERT INTO TX VALUES (4, 'e')");
        if (error.isEmpty())
            break;
        QThread::msleep(100);
    }
    EXPECT_EQ(error, "");
    // 'e' and not 'd' shows that the row came from `c` and not from the dropped transaction.
    EXPECT_EQ(other.Rows("SELECT S FROM TX WHERE ID = 4").at(0).at(0).text, "e");
}

// A selectable procedure that writes arrives as an open: its work stays in the
// connection's transaction until the client commits.
TEST_F(DataWire, WritingOpensWaitForTheCommit)
{
    Table("CREATE TABLE WO (ID INTEGER)");
    Table("CREATE PROCEDURE WO_NEXT (X INTEGER) RETURNS (Y INTEGER) AS BEGIN "
          "INSERT INTO WO VALUES (:X); Y = :X * 2; SUSPEND; END");
    DataClient other;
    ASSERT_TRUE((other.Connect(server->Port()) && !other.LogIn().isEmpty()));
    auto rows = c.Rows("SELECT * FROM WO_NEXT(21)");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].text, "42");
    // The procedure has inserted its row and returned 21 * 2 = 42, but the other connection must
    // not see the insert before the commit.
    EXPECT_EQ(other.Rows("SELECT COUNT(*) FROM WO").at(0).at(0).text, "0");
    ASSERT_EQ(c.Exec("COMMIT RETAIN"), "");
    EXPECT_EQ(other.Rows("SELECT COUNT(*) FROM WO").at(0).at(0).text, "1");

    // The same through ttOpenStoredProc, parameters by name and by position.
    for (const char* name : {"X", "FThindd0"}) {
        TThinParamList params;
        params.Add()->SetName(QString::fromLatin1(name));
        params[0].SetAsInteger(5);
        // The name is sent in lower case although the procedure was created unquoted and is stored
        // as WO_NEXT, so the lookup has to cope with case.
        Reply r = c.OpenStoredProc("wo_next", params, 4);
        ASSERT_TRUE(r.ok()) << name << ": " << r.error().toStdString();
        TThinStringLine pkt = r.messages.back();
        pkt.ReadFieldInteger();
        EXPECT_EQ(ParseRows(pkt.ReadFieldText()).at(0).at(0).text, "10") << name;
    }
    // Drops the two inserts made through OpenStoredProc; the count stays at 1 from the row
    // committed earlier.
    ASSERT_EQ(c.Exec("ROLLBACK"), "");
    EXPECT_EQ(other.Rows("SELECT COUNT(*) FROM WO").at(0).at(0).text, "1");
}

// A server killed while an apply runs leaves every ticket whole or absent.
TEST_F(DataWire, KilledDuringApplyLeavesTicketsWholeOrAbsent)
{
    Table("CREATE TABLE KT (TICKET INTEGER NOT NULL, LINE INTEGER NOT NULL, PRIMARY KEY (TICKET, LINE))");
    // The kill comes 40, 80 and 120 ms after sending, to hit different stages of the work. Each
    // round uses its own ticket number, because rows of earlier rounds may have survived the
    // restart and would clash.
    for (int round = 1; round <= 3; ++round) {
        std::vector<std::pair<QByteArray, QByteArray>> statements;
        for (int line = 1; line <= 1000; ++line)
            statements.push_back({"Insert Into KT (TICKET,LINE)\r Values (" + QByteArray::number(round) + "," +
                                      QByteArray::number(line) + ")",
                                  {}});
        {
            DataClient k;
            ASSERT_TRUE((k.Connect(server->Port()) && !k.LogIn().isEmpty()));
            TThinStringLine m = DataClient::ApplyMessage(statements);
            // Sent without waiting, since Request would block until the apply had finished and the
            // kill would come too late.
            k.Send(m);
            QThread::msleep(static_cast<unsigned long>(round * 40));
            server->Kill();
        }
        ASSERT_TRUE(server->Start()) << server->Error().toStdString();
        // Start() may return on the earlier run's "listening" line: try until it listens.
        DataClient after;
        bool connected = false;
        for (int i = 0; i < 100 && !connected; ++i) {
            connected = (after.Connect(server->Port()) && !after.LogIn().isEmpty());
            if (!connected) {
                // Resets the socket after a failed try, so the next Connect starts from an
                // unconnected state.
                after.Socket().abort();
                QThread::msleep(100);
            }
        }
        ASSERT_TRUE(connected);
        const auto rows = after.Rows("SELECT COUNT(*) FROM KT WHERE TICKET = " + QByteArray::number(round));
        ASSERT_EQ(rows.size(), 1u) << round;
        const int n = rows[0][0].text.toInt();
        // Timing decides whether the commit was reached, so both outcomes pass; any count from 1
        // to 999 is a ticket torn apart.
        EXPECT_TRUE(n == 0 || n == 1000) << "round " << round << ": " << n << " lines";
    }
}

// With an empty `firstColumns` the case checks just that the reply is well formed: field
// definitions, position 0 and the end row.
struct MetaCase {
    int code;
    const char* name;
    std::vector<QByteArray> firstColumns;  // a row whose first columns are these
};

TEST_F(DataWire, MetadataFromTheSystemTables)
{
    // The names must exist in the database the test server runs on. "tickets" and "TICKETS" are
    // both asked for, so the object name has to match in either case.
    const std::vector<MetaCase> cases = {
        {100, "", {"TICKETS"}},
        {102, "tickets", {"TICKET_UNIQUENUM", "3", "0"}},
        {102, "TICKETS", {"TICKET_ID", "1", "12"}},
        {103, "", {"ADMIN_USERS"}},
        {104, "", {"W_GET_NEXT_TICKETNO"}},
        {106, "", {"RDB$RELATIONS"}},
        {108, "TICKETS", {"TICKET_UNIQUENUM", "0"}},
        {109, "W_GET_NEXT_TICKETNO", {"P_HOUSE", "1", "3"}},
        {109, "W_GET_NEXT_TICKETNO", {"TICKET_ID", "2", "1"}},
        {101, "TICKETS", {}},
        {105, "TICKETS", {}},
        {107, "", {}},
    };
    for (const MetaCase& mc : cases) {
        const std::string where = std::to_string(mc.code) + " " + mc.name;
        TThinStringLine m;
        m.SetToken(ttProviderRequest);
        m.SetDatasetId(6);
        m.AddField(mc.name);
        m.AddField(QByteArray());
        m.AddField("ThinMeta");
        m.AddField(int64_t{mc.code});
        Reply r = c.Request(m);
        ASSERT_TRUE(r.ok()) << where << ": " << r.error().toStdString();
        ASSERT_EQ(r.messages.size(), 2u) << where;
        EXPECT_FALSE(ParseFieldDefs(r.messages[0].ReadFieldText()).empty()) << where;
        TThinStringLine pkt = r.messages[1];
        EXPECT_EQ(pkt.ReadFieldInteger(), 0) << where;
        bool sawEnd = false;
        const auto rows = ParseRows(pkt.ReadFieldText(), &sawEnd);
        EXPECT_TRUE(sawEnd) << where;
        if (mc.firstColumns.empty())
            continue;
        bool found = false;
        // The expected row may stand anywhere in the result and may have further columns; its
        // leading cells are compared as text. The size check comes first so that a short row is
        // not read past its end.
        for (const RowCells& row : rows) {
            bool match = row.size() >= mc.firstColumns.size();
            for (size_t i = 0; match && i < mc.firstColumns.size(); ++i)
                match = row[i].text == mc.firstColumns[i];
            found = found || match;
        }
        EXPECT_TRUE(found) << where << ": " << rows.size() << " rows";
    }
    TThinStringLine bad;
    bad.SetToken(ttProviderRequest);
    bad.AddField("X");
    bad.AddField(QByteArray());
    bad.AddField("ThinMeta");
    bad.AddField(int64_t{116});
    // A code the server does not support must get an error reply naming the code, not silence, or
    // Request would keep waiting.
    EXPECT_EQ(c.Request(bad).error(), "Server Error: unsupported provider request 116");
}

}  // namespace
