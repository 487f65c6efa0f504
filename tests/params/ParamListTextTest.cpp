// ParamListText: the exact bytes, round trips of every type, and refusal of bad texts.

#include "ThinNet/wire/ThinParamList.h"
#include "QtPrinters.h"

#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

using FT = TThinFieldType;

namespace {

// Gives the four little-endian bytes of an item's length prefix. It accepts negative numbers as
// well, which the refusal tests need for broken prefixes.
QByteArray Le32(qint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

// One item as the writer frames it: length prefix, then the item text.
QByteArray Item(const QByteArray& name, int dt, int pt, int null, const QByteArray& lenField,
                const QByteArray& value)
{
    // The value length is passed in as text, apart from the value, so a test can state a wrong
    // one. Item("A", 3, 1, 0, "1", "5") makes five one-byte fields, five separators and a one-byte
    // value: 11 bytes.
    const QByteArray text = name + '\x06' + QByteArray::number(dt) + '\x06' + QByteArray::number(pt)
        + '\x06' + QByteArray::number(null) + '\x06' + lenField + '\x06' + value;
    // The prefix counts the item text without its own four bytes, so that example takes 15 bytes
    // in the list text.
    return Le32(qint32(text.size())) + text;
}

}  // namespace

TEST(ParamListText, IntegerItemBytesExactly)
{
    TThinParamList list;
    TThinParamItem* a = list.Add();
    a->SetName("A");
    a->SetAsInteger(5);
    // Fixes the wire form byte by byte: a round trip alone would still pass if writer and reader
    // changed together. The field order is name, data type, parameter type, null flag, value
    // length, value.
    const QByteArray expected = Le32(11) + QByteArray("A\x06" "3\x06" "1\x06" "0\x06" "1\x06" "5", 11);
    EXPECT_EQ(list.AsParamListText(), expected);
}

// With true, AsParamListText keeps items whose value travels towards the server, input and
// input-output. Output, result and unknown items are left out.
TEST(ParamListText, InputOnlyWritesInputAndInputOutputItems)
{
    TThinParamList list;
    const TThinParamType types[] = {ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult};
    for (TThinParamType t : types) {
        TThinParamItem* p = list.Add();
        // The name carries the type's ordinal, so the surviving items can be recognised after the
        // filter has shifted their positions.
        p->SetName(QStringLiteral("P%1").arg(int(t)));
        p->SetParamType(t);
        p->SetAsInteger(int(t));
    }
    TThinParamList all, input;
    all.ParseParamListText(list.AsParamListText(false));
    input.ParseParamListText(list.AsParamListText(true));
    ASSERT_EQ(all.Count(), 5);
    ASSERT_EQ(input.Count(), 2);
    EXPECT_EQ(input[0].Name(), "P1");
    EXPECT_EQ(input[1].Name(), "P3");
    EXPECT_EQ(input[1].ParamType(), ptInputOutput);
    EXPECT_EQ(all[4].ParamType(), ptResult);
}

// Every kind of value survives a write and a read: name, types, null flag, the stored
// bytes and the typed view.
TEST(ParamListText, RoundTripOfEveryType)
{
    struct Case {
        const char* label;
        std::function<void(TThinParamItem&)> set;
    };
    // Holds the separator, a NUL and a line break, which would cut the value short if the reader
    // searched for an end mark. It survives because the reader goes by the value length.
    const QByteArray binary("\x00\x06\x01\xff\r\n\x06\x06", 8);
    // The numeric rows sit at the edges of their types, including the smallest and largest
    // doubles, where a detour through decimal text could lose bits. Later checks address rows by
    // position, so a new row belongs at the end.
    const Case cases[] = {
        {"string", [](TThinParamItem& p) { p.SetAsString(QStringLiteral("BARITE 'X'")); }},
        {"empty string", [](TThinParamItem& p) { p.SetAsString(QString()); }},
        {"utf8 string", [](TThinParamItem& p) { p.SetAsString(QStringLiteral("Grüße – ölfeld ✓")); }},
        {"memo", [](TThinParamItem& p) { p.SetAsMemo(QStringLiteral("line 1\r\nline 2")); }},
        {"blob with 0x06 and NUL", [&](TThinParamItem& p) { p.SetAsBlob(binary); }},
        {"integer", [](TThinParamItem& p) { p.SetAsInteger(-2147483647 - 1); }},
        {"smallint", [](TThinParamItem& p) { p.SetAsSmallInt(-32768); }},
        {"largeint", [](TThinParamItem& p) { p.SetAsLargeInt(9223372036854775807LL); }},
        {"boolean", [](TThinParamItem& p) { p.SetAsBoolean(true); }},
        {"float", [](TThinParamItem& p) { p.SetAsFloat(0.1 + 0.2); }},
        {"float tiny", [](TThinParamItem& p) { p.SetAsFloat(-4.9e-324); }},
        {"float huge", [](TThinParamItem& p) { p.SetAsFloat(1.7976931348623157e308); }},
        {"date", [](TThinParamItem& p) { p.SetAsDate(QDate(2025, 1, 2)); }},
        {"time", [](TThinParamItem& p) { p.SetAsTime(QTime(23, 59, 58, 500)); }},
        {"datetime", [](TThinParamItem& p) { p.SetAsDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))); }},
        {"guid", [](TThinParamItem& p) { p.SetAsGuid(QStringLiteral("{0B7F1E2A-3C4D-4E5F-8A9B-0C1D2E3F4A5B}")); }},
        {"null integer", [](TThinParamItem& p) { p.SetAsInteger(7); p.Clear(); }},
        {"null string", [](TThinParamItem& p) { p.SetAsString(QStringLiteral("kept")); p.Clear(); }},
        {"unknown type", [](TThinParamItem&) {}},
    };
    TThinParamList list;
    for (const Case& c : cases) {
        TThinParamItem* p = list.Add();
        // The non-ASCII ending checks that names, and not just values, keep their characters
        // through the encoding.
        p->SetName(QString::fromUtf8(c.label) + QStringLiteral("_ñ"));
        p->SetParamType(ptInputOutput);
        c.set(*p);
    }
    const QByteArray text = list.AsParamListText();
    TThinParamList back;
    back.ParseParamListText(text);
    ASSERT_EQ(back.Count(), list.Count());
    for (int i = 0; i < list.Count(); ++i) {
        SCOPED_TRACE(cases[i].label);
        const TThinParamItem& a = list[i];
        const TThinParamItem& b = back[i];
        EXPECT_EQ(b.Name(), a.Name());
        EXPECT_EQ(b.DataType(), a.DataType());
        EXPECT_EQ(b.ParamType(), ptInputOutput);
        EXPECT_EQ(b.IsNull(), a.IsNull());
        // Comparing the stored bytes catches losses the text view hides, such as the seconds of a
        // time or the kept value of a null item.
        EXPECT_EQ(b.RawValue(), a.RawValue());
        EXPECT_EQ(b.AsString(), a.AsString());
        EXPECT_EQ(b.Value(), a.Value());
    }
    // Writing the parsed list again must give identical bytes, so reading neither normalises nor
    // drops anything the writer depends on.
    EXPECT_EQ(back.AsParamListText(), text);
    // The fixed positions follow the table above: 4 is the blob, 9 the float, 12 the date, 14 the
    // datetime and 17 the null string.
    EXPECT_EQ(back[4].RawValue(), binary);
    EXPECT_DOUBLE_EQ(back[9].AsFloat(), 0.1 + 0.2);
    EXPECT_EQ(back[12].AsDate(), QDate(2025, 1, 2));
    EXPECT_EQ(back[14].AsDateTime(), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    EXPECT_EQ(back[17].RawValue(), "kept");
}

// Parsing adds to the list without emptying it first, and an empty text is valid and adds nothing.
TEST(ParamListText, ParseAppendsToWhatTheListHolds)
{
    TThinParamList source;
    source.Add()->SetAsInteger(1);
    TThinParamList list;
    list.Add()->SetAsString(QStringLiteral("first"));
    list.ParseParamListText(source.AsParamListText());
    list.ParseParamListText(QByteArray());
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0].AsString(), "first");
    EXPECT_EQ(list[1].AsInteger(), 1);
}

TEST(ParamListText, LineFormAndFramedFormBothLoad)
{
    // The line form has the same six fields but ends each item with CR LF in place of a length
    // prefix. In the second line the value length 3 covers "a", the separator and "z", so the
    // inner separator belongs to the value.
    TThinParamList lines(QByteArray("HOUSE\x06" "3\x06" "1\x06" "0\x06" "2\x06" "42\r\n"
                                    "NAME\x06" "1\x06" "1\x06" "1\x06" "3\x06" "a\x06z\r\n"));
    ASSERT_EQ(lines.Count(), 2);
    EXPECT_EQ(lines[0].Name(), "HOUSE");
    EXPECT_EQ(lines[0].AsInteger(), 42);
    EXPECT_TRUE(lines[1].IsNull());
    EXPECT_EQ(lines[1].RawValue(), QByteArray("a\x06z"));

    // The writer produces the framed form even for a list loaded from lines, so this feeds the
    // constructor the other format with the same content.
    TThinParamList framed(lines.AsParamListText());
    ASSERT_EQ(framed.Count(), 2);
    EXPECT_EQ(framed[1].RawValue(), QByteArray("a\x06z"));

    // Braces are needed: with round brackets the compiler would read this as a function
    // declaration.
    TThinParamList empty{QByteArray()};
    EXPECT_EQ(empty.Count(), 0);

    // A damaged line is refused like any other bad text, and the list keeps its items.
    EXPECT_THROW(lines.LoadFromText(QByteArray("A\x06" "3\x06" "1\x06" "0\x06" "9\x06" "5\r\n")),
                 EThinParamListError);
    EXPECT_EQ(lines.Count(), 2);
}

// SetName accepts the separator, but writing it would shift the fields, with "B" landing where the
// data type belongs. The name has no length field to protect it, so the writer raises.
TEST(ParamListText, NameHoldingTheSeparatorIsNotWritten)
{
    TThinParamList list;
    list.Add()->SetName(QString::fromLatin1("A\x06" "B"));
    EXPECT_THROW(list.AsParamListText(), EThinParamListError);
}

// Bad texts are refused with a message naming the fault; the list keeps what it had and
// nothing past the text is read (the sanitizer build checks the latter).
TEST(ParamListText, BadTextsAreRefused)
{
    const QByteArray good = Item("A", 3, 1, 0, "1", "5");
    struct Case {
        const char* label;
        QByteArray text;
        const char* message;  // a part of the expected message
    };
    // Byte positions in messages count from 1: the good item takes 15 bytes, so the stray three
    // begin at byte 16. A length of 12 with 11 bytes left is the nearest miss. Four separators
    // make five fields, the last one empty, and an empty item still counts as one field. A value
    // length must match exactly: 7 for one byte is too large, and 1 for "55" leaves a byte over.
    const Case cases[] = {
        {"one byte only", QByteArray("\x05", 1), "where a 4-byte item length was expected"},
        {"good item then three bytes", good + QByteArray("\x01\x00\x00", 3), "3 bytes at byte 16"},
        {"length past the end", Le32(100) + "A\x06" "3", "points past the end"},
        {"length one past the end", Le32(12) + QByteArray("A\x06" "3\x06" "1\x06" "0\x06" "1\x06" "5"), "points past the end (11 bytes left)"},
        {"negative length", Le32(-1) + "abc", "negative item length -1"},
        {"most negative length", Le32(-2147483647 - 1), "negative item length"},
        {"zero length", Le32(0), "has 1 of its 6 fields"},
        {"four fields", Le32(8) + "A\x06" "3\x06" "1\x06" "0\x06", "has 5 of its 6 fields"},
        {"value length larger than its item", Item("A", 3, 1, 0, "7", "5"), "larger than the 1 bytes"},
        {"value length huge", Item("A", 3, 1, 0, "99999999999", "5"), "larger than"},
        {"value length smaller than its item", Item("A", 3, 1, 0, "1", "55"), "leaves 1 bytes"},
        {"negative value length", Item("A", 3, 1, 0, "-1", "5"), "negative value length -1"},
        {"value length not a number", Item("A", 3, 1, 0, "x", "5"), "not a number"},
        {"empty value length", Item("A", 3, 1, 0, "", "5"), "not a number"},
        {"data type out of range", Item("A", 38, 1, 0, "1", "5"), "unknown data type 38"},
        {"negative data type", Item("A", -1, 1, 0, "1", "5"), "unknown data type -1"},
        {"param type out of range", Item("A", 3, 5, 0, "1", "5"), "unknown parameter type 5"},
        {"bad second item", good + Le32(50) + "B", "points past the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TThinParamList list;
        list.Add()->SetAsString(QStringLiteral("kept"));
        try {
            list.ParseParamListText(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const EThinParamListError& e) {
            EXPECT_NE(std::strstr(e.what(), c.message), nullptr) << e.what();
            // 25 is the length of the fixed opening, including its final space.
            EXPECT_EQ(std::strncmp(e.what(), "Bad parameter list text: ", 25), 0) << e.what();
        }
        // The row with a good first item and a bad second one matters here: the good one must not
        // be added either, so a text is taken whole or not at all.
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list[0].AsString(), "kept");

        TThinParamList loaded;
        loaded.Add();
        // LoadFromText has to refuse the same texts, and to check them before giving up the item
        // it already holds.
        EXPECT_THROW(loaded.LoadFromText(c.text), EThinParamListError);
        EXPECT_EQ(loaded.Count(), 1);
    }
}

// A type or null flag that isn't a number is read as 0, giving unknown types and a non-null item.
// The value length gets no such leniency, as the table above shows, because the reader needs it to
// find the end of the value.
TEST(ParamListText, HeaderFieldsThatAreNotNumbersReadAsZero)
{
    TThinParamList list;
    list.ParseParamListText(Le32(11) + "A\x06" "x\x06" "y\x06" "z\x06" "1\x06" "5");
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0].DataType(), FT::ftUnknown);
    EXPECT_EQ(list[0].ParamType(), ptUnknown);
    EXPECT_FALSE(list[0].IsNull());
    EXPECT_EQ(list[0].RawValue(), "5");
}
