// Client datasets without a server: the SQL text of an open, field definitions and rows
// as the server sends them, the change log, and the statements built from it.

#include "ThinNet/ThinClientDataSet.h"
#include "platform/data/FieldProperties.h"
#include "platform/data/Formats.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <limits>

// Feeds client datasets the bytes a server would send, or fills a table declared in place, and
// checks the fields, rows, change log and SQL text that come out. In the row tests
// ReceiveFieldDefs turns column descriptions into FastFields, ReceiveRowsText stores rows and Open
// makes them readable, so definitions go in before rows. The change tests use Table: Add puts in
// unlogged rows, edits and deletes change them, and Statements returns the SQL built from the log.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// GoogleTest finds PrintTo by argument-dependent lookup, so the overloads stand in Qt's namespace.
// One entry per line makes two statement lists easy to compare.
inline void PrintTo(const QStringList& l, std::ostream* os) {
    for (const QString& s : l) *os << "\n  [" << s.toStdString() << ']';
}
QT_END_NAMESPACE

namespace {

// Writes one column as the server describes it: each part ends in 0x02 and the whole in 0x04, so
// Def("ID", 3, 0) gives ID 02 3 02 0 02 04.
QByteArray Def(const char* name, int type, int size) {
    return QByteArray(name) + '\x02' + QByteArray::number(type) + '\x02' + QByteArray::number(size) + '\x02' + '\x04';
}
// Writes a float in its binary form: the marker 0x05, then the eight bytes of the double, lowest
// first. 0.5 becomes 05 00 00 00 00 00 00 E0 3F.
QByteArray PackedDouble(double d) {
    QByteArray b(9, 0);
    b[0] = 0x05;
    const double le = qToLittleEndian(d);
    memcpy(b.data() + 1, &le, 8);
    return b;
}
// Writes a blob as the marker 0x06, a four-byte little-endian length and the bytes: "xyz" becomes
// 06 03 00 00 00 78 79 7A. An empty blob still takes five bytes.
QByteArray PackedBlob(const QByteArray& bytes) {
    QByteArray b(5, 0);
    b[0] = 0x06;
    const qint32 n = qToLittleEndian(qint32(bytes.size()));
    memcpy(b.data() + 1, &n, 4);
    return b + bytes;
}
// The missing 0x02 before 0x04 is what sets the end row apart: a row whose value is the text NULL
// reads NULL 02 and stays data.
const QByteArray EndRow = QByteArrayLiteral("NULL\x04");

/// A client dataset over fields declared in place, opened without a server.
struct Table {
    TThinClientDataSet ds;
    explicit Table(const QStringList& fastFields, TThinUpdateMethod m = umCached) {
        ds.Name = QStringLiteral("ThinTest");
        ds.FastFields = fastFields;
        ds.SetUpdateMethod(m);
        ds.UpdateTableName = QStringLiteral("T");
        ds.Open();
    }
    // Appends a row as if it had been loaded: under umManual the append leaves no log entry, so a
    // later edit is the first change the log sees. The previous method is put back afterwards.
    void Add(const QVariantList& values) {
        const auto m = ds.UpdateMethod();
        ds.SetUpdateMethod(umManual);
        ds.AppendRecord(values);
        ds.SetUpdateMethod(m);
    }
    // Drops the first and last entries of BuildStatementList and keeps the statements made from
    // the change log. The list must hold at least two entries, since an empty QStringList has
    // nothing to remove.
    QStringList Statements() {
        QStringList l = ds.BuildStatementList();
        l.removeFirst();
        l.removeLast();
        return l;
    }
};

TEST(CdsOpenText, ParametersOrderByAndPlainText) {
    TThinClientSocket socket;
    TThinClientDataSet ds;
    ds.SetThinClientSocket(&socket);
    ds.SetSQL({QStringLiteral("SELECT * FROM T WHERE A = :A")});
    ASSERT_EQ(ds.Params().Count(), 1);
    ds.ParamByName(QStringLiteral("A")).SetAsInteger(7);
    // The outer blanks are trimmed, and Ascending = false adds DESC. The parameter's value gets a
    // blank on either side, which is why two blanks come before the 7.
    ds.SetOrderBy(QStringLiteral(" B "));
    ds.Ascending = false;
    EXPECT_EQ(ds.BuildOpenSQLText(), QStringLiteral("SELECT * FROM T WHERE A =  7  ORDER BY B DESC "));

    TThinClientDataSet plain;
    plain.SetSQL({QStringLiteral("SELECT * FROM T")});
    plain.SetOrderBy(QStringLiteral("B"));
    EXPECT_EQ(plain.BuildOpenSQLText(), QStringLiteral("SELECT * FROM T\r\n ORDER BY B ASC"));
}

TEST(CdsOpenText, DateParametersKeepYearAndSeconds) {
    TThinClientSocket socket;
    TThinClientDataSet ds;
    ds.SetThinClientSocket(&socket);
    ds.SetSQL({QStringLiteral("SELECT * FROM T WHERE D = :D AND S = :S")});
    ds.ParamByName(QStringLiteral("D")).SetAsDate(QDate(2031, 2, 3));
    ds.ParamByName(QStringLiteral("S")).SetAsDateTime(QDateTime(QDate(2031, 2, 3), QTime(4, 5, 6)));
    const QString sql = ds.BuildOpenSQLText();
    EXPECT_TRUE(sql.contains(QStringLiteral("'2031-02-03'"))) << sql.toStdString();
    EXPECT_TRUE(sql.contains(QStringLiteral("'2031-02-03 04:05:06'"))) << sql.toStdString();
}

TEST(CdsOpenText, SettingSQLClosesOnlyOnChange) {
    TThinClientDataSet ds;
    ds.FastFields << QStringLiteral("A,3,0");
    ds.SetSQL({QStringLiteral("SELECT A FROM T")});
    ds.Open();
    ds.SetSQL({QStringLiteral("SELECT A FROM T")});
    EXPECT_TRUE(ds.Active());
    ds.SetSQL({QStringLiteral("SELECT A FROM U")});
    EXPECT_FALSE(ds.Active());
    TThinClientDataSet empty;
    empty.FastFields << QStringLiteral("A,3,0");
    empty.Open();
    // An empty list closes the dataset even though it had no SQL before, so the comparison with
    // the old text does not decide here.
    empty.SetSQL({});
    EXPECT_FALSE(empty.Active());
}

TEST(CdsRows, FieldDefinitionsBecomeFastFields) {
    TThinClientDataSet ds;
    // Type 24 becomes 1, and so does type 0, which keeps its size of 8; a size of 0 turns into 25.
    // The bytes after the last 0x04 form no complete definition and are dropped.
    ds.ReceiveFieldDefs(Def("ID", 3, 0) + Def("NAME", 24, 0) + Def("F", 0, 8) + "trailing");
    EXPECT_EQ(ds.FastFields, (QStringList{"ID,3,25", "NAME,1,25", "F,1,8"}));
}

// A size no server of ours sends would make every record that large: refused, not
// allocated (a fuzzer's 66-byte message asked for 333 MB a row).
TEST(CdsRows, OversizedFieldDefinitionsAreRefused) {
    TThinClientDataSet ds;
    ds.ReceiveFieldDefs(Def("T", 1, 32767));
    EXPECT_EQ(ds.FastFields, QStringList{"T,1,32767"});
    // 32768 is the first size refused. The refusal throws and leaves FastFields empty, so no
    // half-built layout remains.
    for (const QByteArray& defs : {Def("T", 1, 32768), Def("T", 1, 333333320)}) {
        TThinClientDataSet big;
        EXPECT_THROW(big.ReceiveFieldDefs(defs), EDatabaseError) << defs.toStdString();
        EXPECT_TRUE(big.FastFields.isEmpty());
    }
    QByteArray many;
    // Forty columns of 32000 pass the limit one by one but add up to 1280000, so the record as a
    // whole has a limit too.
    for (int i = 0; i < 40; ++i)
        many += Def(QByteArray("F" + QByteArray::number(i)).constData(), 1, 32000);
    EXPECT_THROW(ds.ReceiveFieldDefs(many), EDatabaseError);
}

TEST(CdsRows, ValuesNullsEscapesAndTheEndRow) {
    TThinClientDataSet ds;
    ds.ReceiveFieldDefs(Def("ID", 3, 0) + Def("NAME", 1, 20) + Def("F", 6, 0) + Def("B", 15, 0) + Def("D", 11, 0));
    QByteArray rows;
    // The literals are split after \x02 because a hex escape takes every hex digit that follows:
    // "\x02A" would be a single character. 36526.5 counts days from 1899-12-30, which gives noon
    // on 2000-01-01.
    rows += "1\x02" "A\x02" + PackedDouble(0.5) + "\x02" + PackedBlob("xyz") + "\x02" "36526.5\x02\x04";
    // A lone 0x03 stands for NULL in NAME and D, F has no bytes at all, and B is a blob of length
    // 0: three different ways to send nothing, checked apart below.
    rows += "2\x02\x03\x02\x02" + PackedBlob(QByteArray()) + "\x02" + "\x03\x02\x04";
    rows += "3\x02NULL\x02" "7\x04";  // the last value lacks its 0x02
    rows += EndRow + "4\x02" "after the end\x02\x04";
    ds.ReceiveRowsText(0, rows);
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.FieldByName("NAME")->AsString(), "A");
    EXPECT_DOUBLE_EQ(ds.FieldByName("F")->AsFloat(), 0.5);
    EXPECT_EQ(ds.FieldByName("B")->AsBytes(), QByteArray("xyz"));
    EXPECT_EQ(ds.FieldByName("D")->AsDateTime(), QDateTime(QDate(2000, 1, 1), QTime(12, 0)));
    ds.Next();
    EXPECT_TRUE(ds.FieldByName("NAME")->IsNull());
    EXPECT_FALSE(ds.FieldByName("F")->IsNull()) << "an empty float text stores 0, not NULL";
    EXPECT_EQ(ds.FieldByName("F")->AsFloat(), 0.0);
    EXPECT_TRUE(ds.FieldByName("B")->IsNull()) << "a blob of length 0 is NULL";
    EXPECT_TRUE(ds.FieldByName("D")->IsNull());
    ds.Next();
    EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), 3);
    EXPECT_EQ(ds.FieldByName("NAME")->AsString(), "NULL") << "a text NULL in a row is a value, not the end";
    EXPECT_EQ(ds.FieldByName("F")->AsFloat(), 0.0) << "a value without its 0x02 reads as empty";
}

// An integer text is taken only within its field's range: out of it (a 20-digit text,
// 3000000000 for a 32-bit field) gives 0 as any non-number does, never a wrapped value.
TEST(CdsRows, IntegersOutsideTheirKindAreNoNumber) {
    struct Case { int type; QByteArray value; qint64 expected; };
    // Wrapping would show in the results: 70000 cut to 16 bits is 4464, and 3000000000 cut to 32
    // bits is -1294967296. Binary doubles obey the same limits as texts, so 1e12 fails for type 3
    // while -4e9 fits type 25.
    const std::vector<Case> cases = {
        {2, "-32768", -32768}, {2, "70000", 0},
        {3, "2147483647", 2147483647}, {3, "3000000000", 0}, {3, PackedDouble(1e12), 0},
        {25, "3000000000", 3000000000LL},
        {25, "9223372036854775807", std::numeric_limits<qint64>::max()},
        {25, "-9223372036854775808", std::numeric_limits<qint64>::min()},
        {25, "9223372036854775808", 0}, {25, "99999999999999999999", 0},
        {25, "123456789012345678901234567890", 0}, {25, PackedDouble(1e30), 0},
        {25, PackedDouble(-4e9), -4000000000LL}, {25, "12a", 0},
    };
    for (const Case& k : cases) {
        TThinClientDataSet ds;
        ds.ReceiveFieldDefs(Def("V", k.type, 0));
        ds.ReceiveRowsText(0, k.value + "\x02\x04" + EndRow);
        ds.Open();
        ASSERT_EQ(ds.RecordCount(), 1);
        EXPECT_EQ(ds.FieldByName("V")->AsLargeInt(), k.expected) << k.type << " " << k.value.toHex().toStdString();
    }
}

// Number texts as a float field reads them: plain decimals and the other forms the
// format reader takes (blanks, thousands separators, exponents) give one value each.
TEST(CdsRows, FloatTextsReadAsTheFormatReaderReadsThem) {
    struct Case { QByteArray text; double expected; };
    // A text must be a number as a whole: "12a" gives 0, not 12, and "1.2.3" gives 0, not 1.2.
    const std::vector<Case> cases = {
        {"36526.5", 36526.5}, {"-1.25", -1.25}, {"0.1", 0.1}, {".5", 0.5}, {"7.", 7.0},
        {"123456789.123456789", 123456789.123456789}, {"1,234.5", 1234.5}, {" 2.5 ", 2.5},
        {"1e3", 1000.0}, {"12a", 0.0}, {"-", 0.0}, {".", 0.0}, {"1.2.3", 0.0}, {"--1", 0.0},
    };
    for (const Case& k : cases) {
        TThinClientDataSet ds;
        ds.ReceiveFieldDefs(Def("V", 6, 0));
        ds.ReceiveRowsText(0, k.text + "\x02\x04" + EndRow);
        ds.Open();
        ASSERT_EQ(ds.RecordCount(), 1);
        // Compared exactly, not within a tolerance: the reader has to arrive at the same double as
        // the compiler does for the literal, even for the 18 digits of 123456789.123456789.
        EXPECT_EQ(ds.FieldByName("V")->AsFloat(), k.expected) << k.text.toStdString();
    }
}

// A reopen reuses the layout of the last open when the definitions are the same; a
// changed layout, or FastFields set by hand, builds the fields it describes.
TEST(CdsRows, EveryOpenHasTheLayoutItWasGiven) {
    const QByteArray narrow = Def("ID", 3, 0) + Def("NAME", 1, 10);
    const QByteArray wide = Def("ID", 3, 0) + Def("NAME", 1, 40) + Def("QTY", 6, 0);
    struct Step { QByteArray defs; QStringList fastFields; int nameSize; };
    // The second step repeats the first to reach the reuse, the third changes the layout, and the
    // fourth goes back to the narrow one, which must not keep the 40-byte NAME or QTY.
    const std::vector<Step> steps = {
        {narrow, {"ID,3,25", "NAME,1,10"}, 10},
        {narrow, {"ID,3,25", "NAME,1,10"}, 10},
        {wide, {"ID,3,25", "NAME,1,40", "QTY,6,25"}, 40},
        {narrow, {"ID,3,25", "NAME,1,10"}, 10},
    };
    TThinClientDataSet ds;
    int n = 0;
    for (const Step& k : steps) {
        ds.ReceiveFieldDefs(k.defs);
        // The name is 22 bytes long, so a 10-byte field keeps "row 1 with" and a 40-byte field
        // keeps it whole. Its number ties the row to the current step.
        const QByteArray name = "row " + QByteArray::number(++n) + " with a long name";
        ds.ReceiveRowsText(0, QByteArray::number(n) + "\x02" + name + "\x02" "2.5\x02\x04" + EndRow);
        ds.Open();
        EXPECT_EQ(ds.FastFields, k.fastFields) << n;
        ASSERT_EQ(ds.FieldCount(), k.fastFields.size()) << n;
        ASSERT_EQ(ds.RecordCount(), 1) << n;
        EXPECT_EQ(ds.FieldByName("NAME")->Size, k.nameSize) << n;
        EXPECT_EQ(ds.FieldByName("NAME")->AsString(), QString::fromUtf8(name.left(k.nameSize))) << n;
        EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), n);
        if (k.fastFields.size() > 2) EXPECT_EQ(ds.FieldByName("QTY")->AsFloat(), 2.5);
        ds.Close();
    }
    ds.ResetFields();
    ds.FastFields = QStringList{"ID,3,0", "CODE,1,5"};
    ds.Open();
    EXPECT_TRUE(ds.FindField("CODE"));
    EXPECT_FALSE(ds.FindField("NAME"));
}

TEST(CdsRows, PacketsAppendAndTheLastStopsFetching) {
    TThinClientDataSet ds;
    ds.ReceiveFieldDefs(Def("ID", 3, 0));
    // The first argument steers the packet: 7 stores the rows and becomes the cursor, -1 appends
    // and leaves the cursor at 7, and -2 appends the last rows and sets the cursor to -1. That
    // makes 2 + 1 + 1 + 1 = 5 rows.
    ds.ReceiveRowsText(7, "1\x02\x04" "2\x02\x04" + EndRow);
    EXPECT_EQ(ds.ServerCursor(), 7);
    ds.ReceiveRowsText(-1, "3\x02\x04" + EndRow);
    ds.ReceiveRowsText(-1, "4\x02\x04" + EndRow);
    EXPECT_EQ(ds.ServerCursor(), 7);
    ds.ReceiveRowsText(-2, "5\x02\x04" + EndRow);
    EXPECT_EQ(ds.ServerCursor(), -1);
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 5);
    ds.Last();
    EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), 5);
    ds.ReceiveRowsText(0, EndRow);
    EXPECT_EQ(ds.RecordCount(), 0) << "position 0 replaces the rows";
}

TEST(CdsRows, FieldPropertiesSentWithTheRowsApplyOnOpen) {
    TThinDataSet layout;
    layout.FastFields << "QTY,6,0";
    layout.Open();
    layout.FieldByName("QTY")->SetDisplayLabel(QStringLiteral("Quantity"));
    layout.FieldByName("QTY")->DisplayFormat = QStringLiteral("0.000");
    QStringList reported;
    SetThinApplicationExceptionHandler([&](std::exception_ptr e) {
        try { std::rethrow_exception(e); } catch (const std::exception& x) { reported << QString::fromUtf8(x.what()); }
    });
    // A stream that cannot be read costs the label alone: it falls back to the field name, the
    // message goes to the handler, and the row is still there.
    const struct { QByteArray stream; QString label; QStringList reported; } cases[] = {
        {SaveFieldProperties(&layout), "Quantity", {}},
        {"no component stream", "QTY", {"Invalid stream format"}},
    };
    for (const auto& c : cases) {
        reported.clear();
        TThinClientDataSet ds;
        ds.ReceiveFieldDefs(Def("QTY", 6, 0));
        ds.ReceiveRowsText(0, PackedDouble(1.5) + "\x02\x04" + EndRow);
        ds.ReceiveDataSetStream(c.stream);
        ds.Open();
        EXPECT_EQ(ds.RecordCount(), 1) << "the open stands either way";
        EXPECT_EQ(ds.FieldByName("QTY")->DisplayLabel(), c.label);
        EXPECT_EQ(reported, c.reported);
    }
    // The handler holds a reference to the local list, so it has to be removed before the function
    // ends.
    SetThinApplicationExceptionHandler({});
}

// The position of a packet is a hint for the room to set aside; from a hostile or broken
// server it asked for gigabytes before a row was read.
TEST(CdsRows, APacketPositionReservesBoundedRoom) {
    TThinClientDataSet ds;
    ds.ReceiveFieldDefs(Def("ID", 3, 0));
    ds.ReceiveRowsText(std::numeric_limits<int>::max(), "1\x02\x04" + EndRow);
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 1);
}

TEST(CdsEntry, SeparatorBytesRefusedAndUtf8CutWhole) {
    Table t({"ID,3,0", "NAME,1,5"});
    t.ds.Append();
    // The bytes 1 to 6 include those the row format uses itself: 0x02 ends a value, 0x03 is NULL,
    // 0x04 ends a row, 0x05 and 0x06 open binary values.
    for (char c = 1; c <= 6; ++c) {
        const QString bad = QStringLiteral("a") + QChar(c) + QStringLiteral("b");
        EXPECT_THROW(t.ds.FieldByName("NAME")->SetAsString(bad), EDatabaseError) << int(c);
    }
    // The size of 5 counts UTF-8 bytes. "ab" and the first accented letter fill 4; the second
    // would need bytes 5 and 6, so it is left out whole.
    t.ds.FieldByName("NAME")->SetAsString(QStringLiteral("ab\u00e9\u00e9"));  // 2 + 2 + 2 bytes
    EXPECT_EQ(t.ds.FieldByName("NAME")->AsString(), QStringLiteral("ab\u00e9")) << "never half a character";
}

// ---------------------------------------------------------------- change log

TEST(CdsChangeLog, EditTwiceKeepsTheFirstValues) {
    Table t({"ID,3,0", "NAME,1,20"});
    t.Add({1, "one"});
    t.ds.Edit();
    t.ds.FieldByName("NAME")->SetAsString("uno");
    t.ds.Post();
    // The row already has a log entry, so the second Post adds none and leaves the first old value
    // in place. The log thus keeps what the row held before any edit.
    t.ds.Edit();
    t.ds.FieldByName("NAME")->SetAsString("eins");
    t.ds.Post();
    ASSERT_EQ(t.ds.ChangeLog()->RecordCount(), 1);
    EXPECT_EQ(t.ds.ChangeLog()->FieldByName("NAME")->AsString(), "one");
    EXPECT_TRUE(t.ds.HasPendingChanges());
}

TEST(CdsChangeLog, InsertThenDeleteIsDeltaThreeAndSendsNothing) {
    Table t({"ID,3,0", "NAME,1,20"});
    t.ds.Append();
    t.ds.FieldByName("ID")->SetAsInteger(5);
    t.ds.Post();
    // Deleting a row inserted in the same log turns its entry into Delta 3 instead of removing it.
    // HasPendingChanges therefore stays true although there is no statement to send.
    t.ds.Delete();
    ASSERT_EQ(t.ds.ChangeLog()->RecordCount(), 1);
    EXPECT_EQ(t.ds.ChangeLog()->FieldByName("Delta")->AsInteger(), 3);
    EXPECT_TRUE(t.ds.HasPendingChanges());
    EXPECT_TRUE(t.Statements().isEmpty());
}

TEST(CdsChangeLog, DeleteAfterModifyKeepsTheOldValues) {
    Table t({"ID,3,0", "NAME,1,20"});
    t.Add({1, "one"});
    t.ds.Edit();
    t.ds.FieldByName("NAME")->SetAsString("uno");
    t.ds.Post();
    // After the delete the entry reads Delta 1 and still holds "one", not the "uno" the row had
    // when it was deleted.
    t.ds.Delete();
    EXPECT_EQ(t.ds.ChangeLog()->FieldByName("Delta")->AsInteger(), 1);
    EXPECT_EQ(t.ds.ChangeLog()->FieldByName("NAME")->AsString(), "one");
}

// A column name may hold "%1" or "%2" (a quoted name in the select); the change log and
// a stored copy keep it as it is, and the statements name it.
TEST(CdsChangeLog, NamesWithPercentSignsSurviveTheLogAndTheStream) {
    Table t({"ID,3,0", "RATE%1,6,0", "NOTE%2,1,20"});
    t.ds.PrimeFields = QStringList{"ID"};
    t.Add({1, 2.5, "a"});
    t.ds.Edit();
    t.ds.FieldByName("RATE%1")->SetAsFloat(3.5);
    t.ds.Post();
    ASSERT_NE(t.ds.ChangeLog()->FindField("RATE%1"), nullptr);
    EXPECT_NE(t.ds.ChangeLog()->FindField("NOTE%2"), nullptr);
    const QStringList statements = t.Statements();
    ASSERT_EQ(statements.size(), 1);
    EXPECT_TRUE(statements[0].contains("RATE%1 = 3.5")) << statements[0].toStdString();
    const auto copy = TThinDataSet::CreateFromString(t.ds.SaveToString());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->FieldByName("NOTE%2")->AsString(), "a");
    EXPECT_EQ(copy->FieldByName("RATE%1")->AsFloat(), 3.5);
}

TEST(CdsChangeLog, UnchangedPostIsNoPendingChange) {
    Table t({"ID,3,0", "NAME,1,20"});
    t.Add({1, "one"});
    t.ds.Edit();
    t.ds.FieldByName("NAME")->SetAsString("one");
    // Post writes an entry even when the value is the same; the comparison with the logged values
    // shows in HasPendingChanges and in the statements.
    t.ds.Post();
    EXPECT_EQ(t.ds.ChangeLog()->RecordCount(), 1);
    EXPECT_FALSE(t.ds.HasPendingChanges());
    EXPECT_TRUE(t.Statements().isEmpty());
}

// Each value edited to itself sends nothing; each edited to another value (the empty
// text too) sends that column alone.
TEST(CdsChangeLog, OnlyColumnsThatChangedAreSent) {
    struct Case { const char* field; QVariant value; QString set; };
    // An empty set text means that no statement is expected. "onf" has the length of "one" and
    // "on" is its beginning, so neither a length check nor a prefix check would do. The empty text
    // is sent as NULL, and -0.0 loses its sign.
    const std::vector<Case> cases = {
        {"NAME", QStringLiteral("one"), {}},
        {"NAME", QStringLiteral("onf"), "T.NAME = 'onf'"},
        {"NAME", QStringLiteral("on"), "T.NAME = 'on'"},
        {"NAME", QString(""), "T.NAME = NULL"},
        {"F", 0.1, {}},
        {"F", 0.25, "T.F = .25"},
        {"F", -0.0, "T.F = 0"},
        {"D", QDate(2024, 5, 6), {}},
        {"D", QDate(2024, 5, 7), "T.D = '2024-05-07'"},
        {"L", qint64(5000000000), {}},
        {"L", qint64(5000000001), "T.L = 5000000001"},
    };
    for (const Case& k : cases) {
        Table t({"ID,3,0", "NAME,1,20", "F,6,0", "D,9,0", "L,25,0"});
        t.ds.PrimeFields = QStringList{"ID"};
        t.Add({1, "one", 0.1, QDate(2024, 5, 6), qint64(5000000000)});
        t.ds.Edit();
        t.ds.FieldByName(k.field)->SetAsVariant(k.value);
        t.ds.Post();
        const QStringList statements = t.Statements();
        if (k.set.isEmpty()) {
            EXPECT_TRUE(statements.isEmpty()) << k.field << " " << statements.join('|').toStdString();
        } else {
            ASSERT_EQ(statements.size(), 1) << k.field;
            EXPECT_TRUE(statements[0].startsWith("UPDATE T SET " + k.set + "  Where"))
                << k.field << " " << statements[0].toStdString();
        }
    }
}

// A reopened dataset logs only what is edited after the reopen, in a log of its layout.
TEST(CdsChangeLog, AReopenStartsAnEmptyLogOfTheNewLayout) {
    Table t({"ID,3,0", "NAME,1,20"});
    t.ds.PrimeFields = QStringList{"ID"};
    t.Add({1, "one"});
    t.ds.Edit();
    t.ds.FieldByName("NAME")->SetAsString("uno");
    t.ds.Post();
    t.ds.Close();
    t.ds.Open();
    EXPECT_FALSE(t.ds.ChangeLog());
    t.ds.Edit();
    t.ds.FieldByName("ID")->SetAsInteger(2);
    t.ds.Post();
    ASSERT_EQ(t.ds.ChangeLog()->RecordCount(), 1);
    EXPECT_EQ(t.ds.ChangeLog()->FieldByName("NAME")->AsString(), "uno");
    EXPECT_EQ(t.ds.ChangeLog()->FieldByName("ID")->AsInteger(), 1);

    t.ds.ResetFields();
    t.ds.FastFields = QStringList{"ID,3,0", "CODE,1,5"};
    t.ds.Open();
    t.Add({7, "x"});
    t.ds.Edit();
    t.ds.FieldByName("CODE")->SetAsString("y");
    t.ds.Post();
    ASSERT_EQ(t.ds.ChangeLog()->RecordCount(), 1);
    EXPECT_TRUE(t.ds.ChangeLog()->FindField("CODE"));
    EXPECT_FALSE(t.ds.ChangeLog()->FindField("NAME"));
    EXPECT_EQ(t.Statements(), QStringList{"UPDATE T SET T.CODE = 'y'  Where T.ID = 7"});
}

// The log kept from the last open serves again only for the same fields: a text grown
// wider keeps its whole old value, and what a reopen closed over is never sent.
TEST(CdsChangeLog, AReopenWithAWiderTextLogsTheWholeValue) {
    Table t({"ID,3,0", "NAME,1,5"});
    t.ds.PrimeFields = QStringList{"ID"};
    t.Add({1, "abc"});
    t.ds.Edit();
    t.ds.FieldByName("NAME")->SetAsString("abd");
    t.ds.Post();
    t.ds.ResetFields();
    t.ds.FastFields = QStringList{"ID,3,0", "NAME,1,12"};
    t.ds.Open();
    // Ten bytes, twice what the first log could keep in NAME: a log reused from then would hold
    // "abcde".
    t.Add({1, "abcdefghij"});
    t.ds.Edit();
    t.ds.FieldByName("NAME")->SetAsString("z");
    t.ds.Post();
    ASSERT_EQ(t.ds.ChangeLog()->RecordCount(), 1);
    EXPECT_EQ(t.ds.ChangeLog()->FieldByName("NAME")->AsString(), "abcdefghij");
    EXPECT_EQ(t.Statements(), QStringList{"UPDATE T SET T.NAME = 'z'  Where T.ID = 1"});
}

TEST(CdsChangeLog, CancelRemovesOnlyWhatTheCancelledChangeAppended) {
    Table t({"ID,3,0", "NAME,1,20"});
    t.ds.PrimeFields = QStringList{"ID"};
    t.Add({1, "one"});
    t.ds.Append();
    t.ds.Cancel();
    EXPECT_EQ(t.ds.ChangeLog()->RecordCount(), 0) << "a cancelled insert leaves no entry";
    t.ds.First();
    t.ds.Edit();
    t.ds.FieldByName("NAME")->SetAsString("uno");
    t.ds.Post();
    t.ds.Edit();
    t.ds.FieldByName("NAME")->SetAsString("eins");
    // The first edit was posted and the second was not, so Cancel takes back the second alone and
    // the statement says uno, not eins.
    t.ds.Cancel();
    ASSERT_EQ(t.ds.ChangeLog()->RecordCount(), 1) << "the first change is still applied";
    EXPECT_EQ(t.Statements(), QStringList{"UPDATE T SET T.NAME = 'uno'  Where T.ID = 1"});
    t.ds.Close();
    EXPECT_EQ(t.ds.ChangeLog(), nullptr) << "closing drops all entries";
}

TEST(CdsChangeLog, CancelPendingChangesRestoresEverything) {
    Table t({"ID,3,0", "NAME,1,20"});
    t.Add({1, "one"});
    t.Add({2, "two"});
    t.Add({3, "three"});
    t.ds.First();
    t.ds.Next();
    t.ds.Delete();  // row 2
    t.ds.First();
    t.ds.Edit();
    t.ds.FieldByName("NAME")->SetAsString("uno");
    t.ds.Post();
    t.ds.Append();
    t.ds.FieldByName("ID")->SetAsInteger(4);
    t.ds.Post();
    t.ds.CancelPendingChanges();
    QStringList seen;
    for (t.ds.First(); !t.ds.Eof(); t.ds.Next())
        seen << t.ds.FieldByName("ID")->AsString() + u'=' + t.ds.FieldByName("NAME")->AsString();
    EXPECT_EQ(seen, (QStringList{"1=one", "2=two", "3=three"})) << "the deleted row goes back before its follower";
    EXPECT_FALSE(t.ds.HasPendingChanges());
}

TEST(CdsChangeLog, CancelPendingChangesRunsNoApply) {
    // Without a socket every apply after a post is refused, so the changes stay logged;
    // dropping the inserted rows during the cancel must not try to apply again.
    Table t({"ID,3,0", "NAME,1,20"}, umAfterPost);
    // Add switches to umManual, so these rows go in without an apply; a plain append under
    // umAfterPost would throw here.
    t.Add({1, "one"});
    t.Add({2, "two"});
    t.ds.Append();
    t.ds.FieldByName("ID")->SetAsInteger(3);
    EXPECT_THROW(t.ds.Post(), EDatabaseError);
    t.ds.Append();
    t.ds.FieldByName("ID")->SetAsInteger(4);
    EXPECT_THROW(t.ds.Post(), EDatabaseError);
    t.ds.First();
    t.ds.Edit();
    t.ds.FieldByName("NAME")->SetAsString("uno");
    EXPECT_THROW(t.ds.Post(), EDatabaseError);
    ASSERT_EQ(t.ds.ChangeLog()->RecordCount(), 3);

    EXPECT_NO_THROW(t.ds.CancelPendingChanges());
    QStringList seen;
    for (t.ds.First(); !t.ds.Eof(); t.ds.Next())
        seen << t.ds.FieldByName("ID")->AsString() + u'=' + t.ds.FieldByName("NAME")->AsString();
    EXPECT_EQ(seen, (QStringList{"1=one", "2=two"}));
    EXPECT_FALSE(t.ds.HasPendingChanges());
    EXPECT_EQ(t.ds.UpdateMethod(), umAfterPost);
}

// ---------------------------------------------------------------- statements

TEST(CdsUpdateSQL, LiteralsOfEachType) {
    Table t({"ID,3,0", "NAME,1,40", "F,6,0", "D,9,0", "TM,10,0", "TS,11,0", "B,5,0", "L,25,0"});
    t.Add({1, "x", 1.0, QDate(2000, 1, 1), QTime(1, 1), QDateTime(QDate(2000, 1, 1), QTime(1, 1)), false, 1});
    struct Case { const char* field; QVariant value; const char* literal; };
    // A quote is doubled, so O'Brien becomes 'O''Brien', while double quotes, dashes and
    // semicolons pass through unchanged. Floats lose a leading zero and needless decimals (.25,
    // 3), and an invalid QVariant gives NULL.
    const Case cases[] = {
        {"NAME", "O'Brien", "'O''Brien'"},
        {"NAME", QString::fromUtf8("\xc3\xa9t\xc3\xa9 -- ; \"q\""), "'\xc3\xa9t\xc3\xa9 -- ; \"q\"'"},
        {"F", 0.25, ".25"},
        {"F", -1.5, "-1.5"},
        {"F", 3.0, "3"},
        {"F", 0.0, "0"},
        {"D", QDate(2031, 12, 24), "'2031-12-24'"},
        {"TM", QTime(23, 59, 58), "'23:59:58'"},
        {"TS", QDateTime(QDate(1999, 2, 3), QTime(4, 5, 6)), "'1999-02-03 04:05:06'"},
        {"B", true, "TRUE"},
        {"L", qlonglong(9000000000LL), "9000000000"},
        {"NAME", QVariant(), "NULL"},
    };
    for (const Case& c : cases) {
        t.ds.First();
        t.ds.Edit();
        t.ds.FieldByName(c.field)->SetAsVariant(c.value);
        // The literal is taken from the value being edited, before any Post. Cancel then restores
        // the row, so the cases do not affect one another.
        EXPECT_EQ(t.ds.FieldSQLValue(&t.ds, c.field, 0), QString::fromUtf8(c.literal)) << c.field << " " << c.literal;
        t.ds.Cancel();
    }
}

TEST(CdsUpdateSQL, StatementShapes) {
    Table t({"ID,3,0", "NAME,1,20", "QTY,6,0"});
    t.ds.PrimeFields = QStringList{"ID"};
    t.Add({1, "one", 2.5});
    t.Add({2, QVariant(), QVariant()});
    t.ds.First();
    t.ds.Edit();
    t.ds.FieldByName("NAME")->SetAsString("uno");
    t.ds.FieldByName("QTY")->SetAsFloat(3);
    t.ds.Post();
    t.ds.Next();
    t.ds.Delete();
    t.ds.Append();
    t.ds.FieldByName("ID")->SetAsInteger(3);
    t.ds.FieldByName("NAME")->SetAsString("");  // empty text: left to the default
    t.ds.Post();
    t.ds.Append();  // a row with no value at all gives no statement
    t.ds.Post();
    // The statements follow the order of the changes. The INSERT lists ID alone because NAME was
    // given an empty text.
    EXPECT_EQ(t.Statements(), (QStringList{
                                  "UPDATE T SET T.NAME = 'uno',T.QTY = 3  Where T.ID = 1",
                                  "DELETE FROM T  Where T.ID = 2",
                                  "Insert Into T (ID)\r Values (3)",
                              }));
    EXPECT_TRUE(t.ds.BuildUpdateDescription(false).isEmpty());
}

TEST(CdsUpdateSQL, NullLoggedValueComparesWithIsNull) {
    Table t({"ID,3,0", "NAME,1,20"});
    // upWhereAll puts the other columns into the WHERE as well. In SQL NAME = NULL is never true,
    // so a logged NULL has to become IS NULL to find its row.
    t.ds.UpdateMode = upWhereAll;
    t.Add({1, QVariant()});
    t.ds.Edit();
    t.ds.FieldByName("NAME")->SetAsString("x");
    t.ds.Post();
    EXPECT_EQ(t.Statements(), QStringList{"UPDATE T SET T.NAME = 'x'  Where T.ID = 1 AND T.NAME IS NULL "});
    t.ds.ClearChangeLog();
    t.ds.PrimeFields = QStringList{"NAME"};
    t.ds.UpdateMode = upWhereKeyOnly;
    t.ds.Append();
    t.ds.FieldByName("ID")->SetAsInteger(2);
    t.ds.Post();
    // Forgets the insert without undoing it. The row then counts as one the server has, and Delete
    // gives a DELETE statement; with the entry still there it would be Delta 3 and send nothing.
    t.ds.ClearChangeLog();
    t.ds.Delete();
    EXPECT_EQ(t.Statements(), QStringList{"DELETE FROM T  Where T.NAME IS NULL"});
}
}  // namespace

// Received rows are written into buffers that are not cleared first (a freed row's may
// come back): every byte of a received record must still be what a new record holds, for
// saved datasets carry records byte for byte.
TEST(CdsRows, AReceivedRecordHoldsNoBytesOfAnEarlierOne) {
    const QByteArray defs = Def("ID", 3, 0) + Def("NAME", 1, 30) + Def("DAY", 9, 0) + Def("F", 6, 0);
    // Fills the 30 bytes of NAME and puts a value in every column, so leftovers from such a record
    // would show.
    const QByteArray wide = "9\x02" + QByteArray(30, 'w') + "\x02" "45000\x02" + PackedDouble(-1e300) + "\x02\x04";
    const QByteArray later = QByteArray("1\x02" "ab\x02" "45000\x02\x03\x02\x04") + "2\x02\x03\x02\x03\x02\x03\x02\x04";
    TThinClientDataSet used;
    used.ReceiveFieldDefs(defs);
    used.ReceiveRowsText(0, wide + wide + wide + EndRow);
    used.Open();
    used.Delete();
    used.Delete();
    used.ReceiveRowsText(-1, later + EndRow);
    TThinClientDataSet fresh;
    fresh.ReceiveFieldDefs(defs);
    {
        // Leave freed memory dirty where the next block of records is likely to be put.
        std::vector<char> large(size_t(1) << 21, '\xff');
        // Assigning an empty vector gives the 2 MiB block back; clear() would keep the capacity.
        large = std::vector<char>();
        std::vector<char> dirty(size_t(300) << 10, '\xff');
    }
    fresh.ReceiveRowsText(0, later + EndRow);
    fresh.Open();
    ASSERT_EQ(used.RecordCount(), 3);
    ASSERT_EQ(fresh.RecordCount(), 2);
    const int size = fresh.Records()->RecordSize();
    // Record 0 of used is the wide row that was not deleted, so its later rows sit one place
    // further on than in fresh. Comparing bytes also covers the space behind "ab" and under the
    // NULL values.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(QByteArray(used.Records()->RecordBuffer(i + 1), size), QByteArray(fresh.Records()->RecordBuffer(i), size))
            << "row " << i;
    used.Last();
    EXPECT_TRUE(used.FieldByName("NAME")->IsNull());
    EXPECT_EQ(used.FieldByName("ID")->AsInteger(), 2);
}
