// Items: the typed packing, the getters, Value, SetAsText; list operations and names.

#include "ThinNet/wire/ThinParamList.h"
#include "QtPrinters.h"

#include <QtEndian>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using FT = TThinFieldType;

namespace {

// Builds the nine bytes a float or date setter is expected to store: a 0x05 marker, then the
// double in little-endian order whatever the host uses. The tables compare these bytes with
// RawValue, so a change of marker or byte order shows up here first.
QByteArray Packed(double v)
{
    QByteArray b(9, '\0');
    b[0] = '\x05';
    qToLittleEndian(v, b.data() + 1);
    return b;
}

// Runs the callable and hands back the exception's text, so that one EXPECT_EQ checks both that
// something was raised and its exact wording.
template <class F>
std::string MessageOf(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    // Reached when the callable returns normally. The placeholder matches no expected message, so
    // a missing exception fails the comparison with a readable text.
    return "(nothing raised)";
}

}  // namespace

// Each setter: the type it gives, the text it stores and the text it reads back.
TEST(ParamItem, TypedSettersPackAndRead)
{
    struct Case {
        const char* label;
        std::function<void(TThinParamItem&)> set;
        FT type;
        QByteArray stored;
        QString asString;
    };
    // Stored bytes and read text are listed apart because they can differ. A time of 18:00 is
    // stored as 0.75 of a day and a date as its day number, 45659 for 2 January 2025. A guid of
    // the wrong length keeps its bytes but reads as the zero guid, and a cleared string keeps "x"
    // in storage while reading as empty. Blobs pass an explicit length, since a plain literal
    // would end at its first NUL.
    const Case cases[] = {
        {"string", [](auto& p) { p.SetAsString(QStringLiteral("Öl 'x'")); }, FT::ftString, "\xc3\x96l 'x'", "Öl 'x'"},
        {"memo", [](auto& p) { p.SetAsMemo(QStringLiteral("a\r\nb")); }, FT::ftMemo, "a\r\nb", "a\r\nb"},
        {"blob", [](auto& p) { p.SetAsBlob(QByteArray("\x00\x01", 2)); }, FT::ftBlob, QByteArray("\x00\x01", 2), QString(QChar(0)) + QChar(1)},
        {"integer", [](auto& p) { p.SetAsInteger(-12); }, FT::ftInteger, "-12", "-12"},
        {"smallint", [](auto& p) { p.SetAsSmallInt(300); }, FT::ftSmallint, "300", "300"},
        {"largeint", [](auto& p) { p.SetAsLargeInt(-9000000000LL); }, FT::ftLargeint, "-9000000000", "-9000000000"},
        {"true", [](auto& p) { p.SetAsBoolean(true); }, FT::ftBoolean, "True", "True"},
        {"false", [](auto& p) { p.SetAsBoolean(false); }, FT::ftBoolean, "False", "False"},
        {"float", [](auto& p) { p.SetAsFloat(1.5); }, FT::ftFloat, Packed(1.5), "1.5"},
        {"float small", [](auto& p) { p.SetAsFloat(0.1); }, FT::ftFloat, Packed(0.1), "0.1"},
        {"float whole", [](auto& p) { p.SetAsFloat(1234567.0); }, FT::ftFloat, Packed(1234567.0), "1234567"},
        {"float zero", [](auto& p) { p.SetAsFloat(0.0); }, FT::ftFloat, Packed(0.0), "0"},
        {"date", [](auto& p) { p.SetAsDate(QDate(2025, 1, 2)); }, FT::ftDate, Packed(45659), "01/02/25"},
        {"time", [](auto& p) { p.SetAsTime(QTime(18, 0)); }, FT::ftTime, Packed(0.75), "18:00"},
        {"datetime", [](auto& p) { p.SetAsDateTime(QDateTime(QDate(2025, 1, 2), QTime(12, 0))); }, FT::ftDateTime, Packed(45659.5), "01/02/25 12:00"},
        {"day zero", [](auto& p) { p.SetAsDateTimeValue(0); }, FT::ftDateTime, Packed(0), "12/30/99 00:00"},
        {"before day zero", [](auto& p) { p.SetAsDateTimeValue(-1.25); }, FT::ftDateTime, Packed(-1.25), "12/29/99 06:00"},
        {"guid", [](auto& p) { p.SetAsGuid(QStringLiteral("{0B7F1E2A-3C4D-4E5F-8A9B-0C1D2E3F4A5B}")); }, FT::ftGuid, "{0B7F1E2A-3C4D-4E5F-8A9B-0C1D2E3F4A5B}", "{0B7F1E2A-3C4D-4E5F-8A9B-0C1D2E3F4A5B}"},
        {"short guid is null", [](auto& p) { p.SetAsGuid(QStringLiteral("{0B7F}")); }, FT::ftGuid, "{0B7F}", "{00000000-0000-0000-0000-000000000000}"},
        {"empty integer reads 0", [](auto& p) { p.SetDataType(FT::ftInteger); p.SetIsNull(false); }, FT::ftInteger, "", "0"},
        {"null string reads empty", [](auto& p) { p.SetAsString(QStringLiteral("x")); p.Clear(); }, FT::ftString, "x", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TThinParamItem p;
        // Starting from null makes the setter responsible for dropping the flag; a string setter
        // that left it on would read back as empty.
        p.SetIsNull(true);
        c.set(p);
        EXPECT_EQ(p.DataType(), c.type);
        EXPECT_EQ(p.RawValue(), c.stored);
        EXPECT_EQ(p.AsString(), c.asString);
    }
}

// The getters convert from whatever bytes are stored and fall back to 0 or false where the text
// doesn't fit, without raising.
TEST(ParamItem, GettersOfOddTexts)
{
    TThinParamItem p;
    p.SetAsString(QStringLiteral("abc"));
    EXPECT_EQ(p.AsInteger(), 0);
    EXPECT_EQ(p.AsFloat(), 0);  // not a packed double
    // Letter case is ignored but the whole word is required, so "tRUE" is true and a lone "T" is
    // false.
    p.SetAsString(QStringLiteral("tRUE"));
    EXPECT_TRUE(p.AsBoolean());
    p.SetAsString(QStringLiteral("T"));
    EXPECT_FALSE(p.AsBoolean());

    // Eight bytes with no marker in front, unlike the nine-byte form the setters store. AsFloat
    // has to tell the two apart by their length.
    QByteArray raw(8, '\0');
    qToLittleEndian(2.25, raw.data());
    p.SetRawValue(raw);  // an 8-byte text is the raw double
    EXPECT_EQ(p.AsFloat(), 2.25);

    // 5000000000 is above the 32-bit limit of 2147483647. AsInteger gives 0 instead of the wrapped
    // value 705032704, while the 64-bit, variant and float views keep the number.
    p.SetAsLargeInt(5000000000LL);
    EXPECT_EQ(p.AsInteger(), 0);  // does not fit 32 bits
    EXPECT_EQ(p.AsLargeInt(), 5000000000LL);
    EXPECT_EQ(p.Value(), QVariant(qint64(5000000000LL)));
    EXPECT_EQ(p.AsFloat(), 5e9);

    // AsInteger cuts towards zero, so -7.9 gives -7 and not -8. Setting Value on an integer item
    // rounds instead: there 2.6 becomes 3.
    p.SetAsFloat(-7.9);
    EXPECT_EQ(p.AsInteger(), -7);
    // After Clear the numeric getters give 0, which looks like a stored zero. An invalid Value, or
    // IsNull, is what tells a null item from one holding 0.
    p.Clear();
    EXPECT_EQ(p.AsInteger(), 0);
    EXPECT_EQ(p.AsFloat(), 0);
    EXPECT_FALSE(p.Value().isValid());
}

// Value picks the variant's type from the item's data type, not from the look of the stored bytes.
// One item is reused throughout, so each setter must also replace the type left by the one before
// it.
TEST(ParamItem, ValueGetterByType)
{
    TThinParamItem p;
    p.SetAsString(QStringLiteral("x"));
    EXPECT_EQ(p.Value(), QVariant(QStringLiteral("x")));
    p.SetAsBlob("\x01\x02");
    EXPECT_EQ(p.Value(), QVariant(QByteArray("\x01\x02")));
    // A smallint comes out as a plain int variant; there is no separate short form on the reading
    // side.
    p.SetAsSmallInt(3);
    EXPECT_EQ(p.Value(), QVariant(3));
    p.SetAsBoolean(true);
    EXPECT_EQ(p.Value(), QVariant(true));
    p.SetAsFloat(2.5);
    EXPECT_EQ(p.Value(), QVariant(2.5));
    // A date item reads as a date and time at midnight, so callers that want the day alone must
    // take it from that.
    p.SetAsDate(QDate(2024, 2, 29));
    EXPECT_EQ(p.Value().toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    // A guid has no variant form here: Value is invalid although the item holds a full guid. An
    // invalid Value therefore doesn't prove that an item is null.
    p.SetAsGuid(QStringLiteral("{0B7F1E2A-3C4D-4E5F-8A9B-0C1D2E3F4A5B}"));
    EXPECT_FALSE(p.Value().isValid());
}

// With no type declared beforehand, SetValue derives the data type from the variant and packs the
// value to match.
TEST(ParamItem, ValueSetterOnAFreshItemTakesTheVariantsType)
{
    struct Case {
        const char* label;
        QVariant v;
        FT type;
        QString asString;
    };
    // The chosen type must hold the variant's whole range: an unsigned 4000000000 exceeds a signed
    // 32-bit integer and so becomes largeint, and a uchar of 200 becomes smallint. A QDate turns
    // into a datetime at midnight, not a date. A variant of an unsupported type leaves the data
    // type unknown and the text empty, yet the item still stops being null.
    const Case cases[] = {
        {"short", QVariant::fromValue<short>(7), FT::ftSmallint, "7"},
        {"uchar", QVariant::fromValue<uchar>(200), FT::ftSmallint, "200"},
        {"int", QVariant(42), FT::ftInteger, "42"},
        {"int64", QVariant(qint64(-5000000000LL)), FT::ftLargeint, "-5000000000"},
        {"uint", QVariant(4000000000u), FT::ftLargeint, "4000000000"},
        {"double", QVariant(2.5), FT::ftFloat, "2.5"},
        {"float", QVariant(0.5f), FT::ftFloat, "0.5"},
        {"date", QVariant(QDate(2025, 3, 4)), FT::ftDateTime, "03/04/25 00:00"},
        {"datetime", QVariant(QDateTime(QDate(2025, 3, 4), QTime(7, 8, 9))), FT::ftDateTime, "03/04/25 07:08"},
        {"time", QVariant(QTime(7, 8)), FT::ftTime, "07:08"},
        {"string", QVariant(QStringLiteral("ab")), FT::ftString, "ab"},
        {"bytes", QVariant(QByteArray("cd")), FT::ftString, "cd"},
        {"bool", QVariant(false), FT::ftBoolean, "False"},
        {"other type", QVariant(QStringList{"a"}), FT::ftUnknown, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TThinParamItem p;
        // Set so that the last check in the loop shows SetValue itself clearing the null flag,
        // even for the unsupported variant.
        p.SetIsNull(true);
        p.SetValue(c.v);
        EXPECT_EQ(p.DataType(), c.type);
        EXPECT_EQ(p.AsString(), c.asString);
        EXPECT_FALSE(p.IsNull());
    }
}

// An item keeps its declared type when Value is set, and the value is repacked into
// that type's form, so that the getters read what was set.
TEST(ParamItem, ValueSetterKeepsTheDeclaredType)
{
    struct Case {
        const char* label;
        FT declared;
        QVariant v;
        QString asString;
    };
    // The declared type decides the conversion. The number 45659 put into a date item is taken as
    // a day number and reads 01/02/25, while a QDate put into a string item brings a 00:00 time
    // along. For integers, 2.6 rounds to 3. Boolean text is trimmed before it is compared, so "
    // true " counts.
    const Case cases[] = {
        {"float <- int", FT::ftFloat, QVariant(5), "5"},
        {"float <- text", FT::ftFloat, QVariant(QStringLiteral("2.5")), "2.5"},
        {"integer <- double", FT::ftInteger, QVariant(2.6), "3"},
        {"integer <- text", FT::ftInteger, QVariant(QStringLiteral("12")), "12"},
        {"string <- double", FT::ftString, QVariant(2.5), "2.5"},
        {"string <- int", FT::ftString, QVariant(9), "9"},
        {"string <- date", FT::ftString, QVariant(QDate(2025, 1, 2)), "01/02/25 00:00"},
        {"date <- datetime", FT::ftDate, QVariant(QDateTime(QDate(2025, 1, 2), QTime(0, 0))), "01/02/25"},
        {"date <- text", FT::ftDate, QVariant(QStringLiteral("01/02/25")), "01/02/25"},
        {"date <- day number", FT::ftDate, QVariant(45659), "01/02/25"},
        {"boolean <- int", FT::ftBoolean, QVariant(1), "True"},
        {"boolean <- text", FT::ftBoolean, QVariant(QStringLiteral(" true ")), "True"},
        {"largeint <- int", FT::ftLargeint, QVariant(-3), "-3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TThinParamItem p;
        // The declaration has to come before SetValue; without it the variant would choose the
        // type, as in the test above.
        p.SetDataType(c.declared);
        p.SetValue(c.v);
        EXPECT_EQ(p.DataType(), c.declared);
        EXPECT_EQ(p.AsString(), c.asString);
        EXPECT_FALSE(p.IsNull());
    }
}

// A null value sets the flag and nothing else: the type and the old bytes "5" stay in storage.
// Code that reads RawValue must check IsNull first, or it will pick up the former value.
TEST(ParamItem, NullValueMakesTheItemNull)
{
    // Two kinds of null are covered, an invalid variant and a valid one holding nullptr, because
    // QVariant treats them as different types.
    for (const QVariant& null : {QVariant(), QVariant::fromValue(nullptr)}) {
        TThinParamItem p;
        p.SetAsInteger(5);
        p.SetValue(null);
        EXPECT_TRUE(p.IsNull());
        EXPECT_EQ(p.DataType(), FT::ftInteger);
        EXPECT_EQ(p.RawValue(), "5");
        EXPECT_FALSE(p.Value().isValid());
    }
}

// SetAsText parses user-style text by the item's data type. Bad numbers are handled in two ways:
// integers fall back to 0, while floats, dates and times raise.
TEST(ParamItem, SetAsTextByType)
{
    struct Case {
        const char* label;
        FT type;
        QString text;
        FT typeAfter;
        QString asString;
    };
    // Dates are read month first, so 1/2/25 is 2 January; four-digit years and the ISO order are
    // accepted too. A PM time gains twelve hours, 7:05 PM giving 19:05. The text view stops at
    // minutes, which is why 13:45:10 reads as 13:45. An empty float text counts as 0 and doesn't
    // raise. An untyped item turns into a string.
    const Case cases[] = {
        {"unknown becomes string", FT::ftUnknown, "x", FT::ftString, "x"},
        {"integer", FT::ftInteger, " 17 ", FT::ftInteger, "17"},
        {"integer not a number", FT::ftInteger, "abc", FT::ftInteger, "0"},
        {"smallint keeps its type", FT::ftSmallint, "5", FT::ftSmallint, "5"},
        {"largeint 64-bit", FT::ftLargeint, "9000000000", FT::ftLargeint, "9000000000"},
        {"boolean TRUE", FT::ftBoolean, " true ", FT::ftBoolean, "True"},
        {"boolean other", FT::ftBoolean, "T", FT::ftBoolean, "False"},
        {"float", FT::ftFloat, "-0.25", FT::ftFloat, "-0.25"},
        {"float empty", FT::ftFloat, "", FT::ftFloat, "0"},
        {"currency", FT::ftCurrency, "12.5", FT::ftCurrency, "12.5"},
        {"date short", FT::ftDate, "1/2/25", FT::ftDate, "01/02/25"},
        {"date four-digit year", FT::ftDate, "12/31/1999", FT::ftDate, "12/31/99"},
        {"date iso", FT::ftDate, "2025-07-04", FT::ftDate, "07/04/25"},
        {"time", FT::ftTime, "7:05", FT::ftTime, "07:05"},
        {"time pm", FT::ftTime, "7:05 PM", FT::ftTime, "19:05"},
        {"datetime", FT::ftDateTime, "01/02/25 13:45:10", FT::ftDateTime, "01/02/25 13:45"},
        {"blob", FT::ftBlob, "b", FT::ftBlob, "b"},
        {"memo", FT::ftMemo, "m", FT::ftMemo, "m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TThinParamItem p;
        p.SetDataType(c.type);
        // Text that falls back to 0 or False still counts as a value, so the null flag has to be
        // gone afterwards for those rows as well.
        p.SetIsNull(true);
        p.SetAsText(c.text);
        EXPECT_EQ(p.DataType(), c.typeAfter);
        EXPECT_EQ(p.AsString(), c.asString);
        EXPECT_FALSE(p.IsNull());
    }

    // These texts fail for different reasons: a comma as decimal sign, letters for a number, month
    // 13, 30 February, hour 25, and a word for a time. Impossible dates are refused, not rolled
    // over into the next month.
    const struct { FT type; const char* text; } bad[] = {
        {FT::ftFloat, "1,5"}, {FT::ftFloat, "abc"}, {FT::ftDate, "13/01/25"}, {FT::ftDate, "02/30/25"},
        {FT::ftDateTime, "01/02/25 25:00"}, {FT::ftTime, "noon"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.text);
        TThinParamItem p;
        // The message quotes the item's name and not the offending text, so the name must be set
        // before the call.
        p.SetName("QTY");
        p.SetDataType(b.type);
        EXPECT_EQ(MessageOf([&] { p.SetAsText(QString::fromLatin1(b.text)); }),
                  "Unable to call SetAsText for QTY");
    }
}

// SetSize drops what it can't use without raising. A negative size is ignored, and so is a size
// given to an integer item; the earlier 20 survives both, even across the change of type.
TEST(ParamItem, SizeIsTakenOnlyForSizedTypes)
{
    TThinParamItem p;
    p.SetAsString(QString());
    p.SetSize(20);
    EXPECT_EQ(p.Size(), 20);
    p.SetSize(-1);
    EXPECT_EQ(p.Size(), 20);
    p.SetAsInteger(1);
    p.SetSize(4);
    EXPECT_EQ(p.Size(), 20);
}

TEST(ParamItem, AssignCopiesEverything)
{
    TThinParamItem a, b;
    a.SetName("N");
    a.SetParamType(ptOutput);
    a.SetAsString(QStringLiteral("v"));
    a.SetSize(9);
    // Clearing before the copy separates the null flag from the stored bytes: the copy must be
    // null and still hold "v", so Assign can't skip the value of a null item.
    a.Clear();
    b.Assign(a);
    EXPECT_EQ(b.Name(), "N");
    EXPECT_EQ(b.ParamType(), ptOutput);
    EXPECT_EQ(b.DataType(), FT::ftString);
    EXPECT_TRUE(b.IsNull());
    EXPECT_EQ(b.Size(), 9);
    EXPECT_EQ(b.RawValue(), "v");
}

// Day numbers count from 30 December 1899, with the time of day as the fraction.
TEST(ParamItem, DayNumbersBothWays)
{
    // Before day zero the whole part counts backwards but the fraction still runs forwards from
    // midnight. So -1.25 is one day back, 29 December, plus a quarter day: 06:00. Plain
    // subtraction would give 18:00 on the 28th.
    const struct { QDateTime dt; double days; } cases[] = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0},
        {QDateTime(QDate(1900, 1, 1), QTime(0, 0)), 2},
        {QDateTime(QDate(2025, 1, 2), QTime(12, 0)), 45659.5},
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dt.toString(Qt::ISODate).toStdString());
        EXPECT_DOUBLE_EQ(DateTimeToDays(c.dt), c.days);
        EXPECT_EQ(DaysToDateTime(c.days), c.dt);
    }
    // This falls less than a thousandth of a millisecond short of a full day, so it has to carry
    // into the next date and not end up as a time of 24:00. Numbers too large for a date, and NaN,
    // give an invalid result.
    EXPECT_EQ(DaysToDateTime(0.99999999999), QDateTime(QDate(1899, 12, 31), QTime(0, 0)));
    EXPECT_FALSE(DaysToDateTime(1e300).isValid());
    EXPECT_FALSE(DaysToDateTime(std::nan("")).isValid());
}

// Covers generated names, lookup by name and index, and the rule that a name can't repeat within
// the list, whatever its letter case.
TEST(ParamList, AddNamesAndFinds)
{
    TThinParamList list;
    TThinParamItem* a = list.Add();
    EXPECT_EQ(a->Name(), "Param1");
    EXPECT_EQ(a->ParamType(), ptInput);
    a->SetName("Param2");
    EXPECT_EQ(list.Add()->Name(), "Param3");  // Param2 is taken
    TThinParamItem* house = list.Add();
    house->SetName("HOUSE");
    EXPECT_EQ(list.FindParam("house"), house);
    EXPECT_EQ(&list.ParamByName("House"), house);
    // Lookup needs the full name, so a prefix finds nothing. FindParam answers a miss with
    // nullptr, while ParamByName raises.
    EXPECT_EQ(list.FindParam("HOUS"), nullptr);
    EXPECT_EQ(MessageOf([&] { list.ParamByName("NOPE"); }), "Parameter Not Found: NOPE");
    // The list holds three items here, so 3 is the first index past the end.
    EXPECT_EQ(MessageOf([&] { list.Items(3); }), "Index 3 Out of bounds");
    EXPECT_EQ(MessageOf([&] { list.Items(-1); }), "Index -1 Out of bounds");
    EXPECT_EQ(MessageOf([&] { list[0].SetName("house"); }), "Error: Duplicate Param Name");
    house->SetName("house");  // its own name in other letters is fine
    EXPECT_EQ(house->Name(), "house");
    list.Delete(0);
    EXPECT_EQ(list.Count(), 2);
    // Two items are left after the deletion, so index 2 has just become invalid.
    EXPECT_THROW(list.Delete(2), EThinParamException);
}

TEST(ParamList, AddValueAndSetParamValue)
{
    TThinParamList list;
    // Names made by AddValue count from 0, unlike those of Add, which start at Param1. The
    // returned pointer is used again after the list has grown, so adding items must not move
    // existing ones.
    TThinParamItem* first = list.AddValue(10);
    TThinParamItem* second = list.AddValue(QStringLiteral("x"));
    EXPECT_EQ(first->Name(), "FThindd0");
    EXPECT_EQ(second->Name(), "FThindd1");
    EXPECT_EQ(first->ParamType(), ptInput);
    EXPECT_EQ(first->DataType(), FT::ftInteger);

    // A name already present, in any letter case, has its value replaced and the count stays at 2.
    // An unknown name appends a new input item whose type comes from the value.
    list.SetParamValue("fthindd0", 11);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(first->AsInteger(), 11);
    list.SetParamValue("NEW", 2.5);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[2].Name(), "NEW");
    EXPECT_EQ(list[2].ParamType(), ptInput);
    EXPECT_EQ(list[2].AsFloat(), 2.5);
}

// The second argument chooses between appending to the target (false) and emptying it first
// (true).
TEST(ParamList, CopyToCopiesItemsAndDateSettings)
{
    TThinParamList source, target;
    source.Settings.AccessDates = true;
    source.Settings.QuoteDates = false;
    source.Settings.DoubleQuoteStrings = true;
    source.Add()->SetAsInteger(1);
    source.Add()->SetAsString(QStringLiteral("two"));
    target.Add()->SetAsString(QStringLiteral("old"));

    source.CopyTo(target, false);
    ASSERT_EQ(target.Count(), 3);
    EXPECT_EQ(target[2].AsString(), "two");
    EXPECT_TRUE(target.Settings.AccessDates);
    EXPECT_FALSE(target.Settings.QuoteDates);
    // Of the three settings changed on the source, the two about dates travel with the copy; the
    // string quoting setting stays the target's own.
    EXPECT_FALSE(target.Settings.DoubleQuoteStrings);
    target[1].SetAsInteger(99);
    EXPECT_EQ(source[0].AsInteger(), 1);  // a copy, not shared

    source.CopyTo(target, true);
    EXPECT_EQ(target.Count(), 2);
    // Copying a list onto itself appends its two original items once, giving four. The loop must
    // fix the count beforehand, or it would chase the items it adds.
    source.CopyTo(source, false);
    EXPECT_EQ(source.Count(), 4);
    // Emptying the target first would destroy the source here, so a self-copy with true has to
    // leave the four items in place.
    source.CopyTo(source, true);
    EXPECT_EQ(source.Count(), 4);
}

TEST(ParamList, CreateFromDesignList)
{
    TThinParamList list;
    // A design line holds name, parameter type and data type, the reverse of the framed text,
    // where the data type comes first. The literals are split after \x06 because a hex escape
    // would swallow the digit that follows. The empty last line produces no item.
    const QStringList lines{QString::fromLatin1("HOUSE\x06" "1\x06" "3"), QString::fromLatin1("NAME\x06" "3\x06" "0"),
                            QString::fromLatin1("WHEN\x06" "1\x06" "9"), QString()};
    list.CreateFromDesignList(&lines);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_TRUE(list.Prepared);
    EXPECT_EQ(list[0].DataType(), FT::ftInteger);
    // Items from a design list start with a usable value and not as null: the integer reads 0, and
    // the date below is likewise not null.
    EXPECT_EQ(list[0].AsString(), "0");
    EXPECT_EQ(list[1].DataType(), FT::ftString);  // ordinal 0 is not a type here
    EXPECT_EQ(list[1].ParamType(), ptInputOutput);
    EXPECT_EQ(list[1].Size(), 50);
    EXPECT_EQ(list[2].DataType(), FT::ftDate);
    EXPECT_FALSE(list[2].IsNull());

    EXPECT_EQ(MessageOf([&] { list.CreateFromDesignList(nullptr); }),
              "Nil list pass to prepare from design list");
    // The first line is good and the second has a letter for its parameter type. The message
    // quotes both lines, each ended by CR LF.
    const QStringList bad{QString::fromLatin1("A\x06" "1\x06" "3"), QString::fromLatin1("B\x06" "x\x06" "3")};
    EXPECT_EQ(MessageOf([&] { list.CreateFromDesignList(&bad); }),
              "Problem created params from A\x06" "1\x06" "3\r\nB\x06" "x\x06" "3\r\n");
    EXPECT_EQ(list.Count(), 3);  // a failed build leaves the list as it was
}
