/*
 * Holds one SQL value as a kind plus the members that kind uses, and converts it on request. The
 * factories bring input into a normal form: numeric scales are zero or negative, and times are
 * ticks of 1/10000 second within one day. The As... methods rely on that form and switch on the
 * kind; where a conversion makes no sense they return zero, false, or an empty or invalid value
 * instead of throwing. Equality compares kind and stored form, not converted values.
 */
#include "FbValue.h"

#include <cmath>
#include <cstdio>

namespace {

// 864,000,000 ticks, which fits 32 bits.
constexpr uint32_t kTicksPerDay = 86400u * 10000u;

// Gives 1 for n of 0 or below. 10^18 is the largest power that fits the result.
int64_t Pow10(int n)
{
    int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// Places the decimal point with integer arithmetic, so no digit is lost to floating point. For -5
// with scale -2 the magnitude 5 splits by 100 into 0 and 5, the fraction is padded to "05", and
// the result is "-0.05". The sign is added separately because a whole part of 0 could not carry
// it.
QByteArray ScaledToText(int64_t value, int scale)
{
    if (scale >= 0)
        return QByteArray::number(static_cast<qlonglong>(value));
    const int digits = -scale;
    const bool negative = value < 0;
    // Work on the unsigned magnitude so that INT64_MIN does not overflow.
    const uint64_t mag = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    const uint64_t p = static_cast<uint64_t>(Pow10(digits));
    QByteArray frac = QByteArray::number(static_cast<qulonglong>(mag % p));
    frac = QByteArray(digits - frac.size(), '0') + frac;
    return (negative ? "-" : "") + QByteArray::number(static_cast<qulonglong>(mag / p)) + "." + frac;
}

// Ten ticks make a millisecond, the finest step QTime has; the remaining digit is dropped.
QTime TicksToTime(uint32_t ticks)
{
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>((ticks % kTicksPerDay) / 10));
}

}  // namespace

FbValue FbValue::Integer(int64_t value, int scale)
{
    FbValue v;
    v.FKind = Kind::Integer;
    v.FInt = value;
    // A positive scale is multiplied out, so 5 with scale 2 is stored as 500 with scale 0. Readers
    // of FScale can thus take -FScale as the number of decimals.
    v.FScale = scale > 0 ? 0 : scale;
    if (scale > 0)
        v.FInt = value * Pow10(scale);
    return v;
}

FbValue FbValue::Float(double value)
{
    FbValue v;
    v.FKind = Kind::Float;
    v.FDouble = value;
    return v;
}

FbValue FbValue::Text(const QByteArray& text)
{
    FbValue v;
    v.FKind = Kind::Text;
    v.FBytes = text;
    return v;
}

FbValue FbValue::Bytes(const QByteArray& bytes)
{
    FbValue v;
    v.FKind = Kind::Bytes;
    v.FBytes = bytes;
    return v;
}

FbValue FbValue::Date(const QDate& date)
{
    // An invalid date yields a default-constructed value rather than one of kind Date.
    if (!date.isValid())
        return FbValue();
    FbValue v;
    v.FKind = Kind::Date;
    v.FDate = date;
    return v;
}

FbValue FbValue::TimeTicks(uint32_t ticks)
{
    FbValue v;
    v.FKind = Kind::Time;
    // Ticks of a day or more wrap around to the time of day.
    v.FTicks = ticks % kTicksPerDay;
    return v;
}

FbValue FbValue::Time(const QTime& time)
{
    if (!time.isValid())
        return FbValue();
    return TimeTicks(static_cast<uint32_t>(time.msecsSinceStartOfDay()) * 10u);
}

FbValue FbValue::Timestamp(const QDate& date, uint32_t ticks)
{
    if (!date.isValid())
        return FbValue();
    FbValue v;
    v.FKind = Kind::Timestamp;
    v.FDate = date;
    // The wrap does not carry into the date.
    v.FTicks = ticks % kTicksPerDay;
    return v;
}

FbValue FbValue::Timestamp(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return FbValue();
    return Timestamp(dateTime.date(),
                     static_cast<uint32_t>(dateTime.time().msecsSinceStartOfDay()) * 10u);
}

FbValue FbValue::Boolean(bool value)
{
    FbValue v;
    v.FKind = Kind::Boolean;
    v.FInt = value ? 1 : 0;
    return v;
}

// Fractions are rounded half away from zero, except for dates and times, which go through AsDouble
// and are cut off.
int64_t FbValue::AsInt64() const
{
    switch (FKind) {
    case Kind::Integer: {
        if (FScale == 0)
            return FInt;
        const int64_t p = Pow10(-FScale);
        const int64_t q = FInt / p, r = FInt % p;
        // -2.50 is stored as -250 with scale -2: q is -2, r is -50, and 2 * 50 reaches 100, so the
        // result is -3. The sign comes from FInt because q may be 0, as for -0.50.
        if (2 * (r < 0 ? -r : r) >= p)
            return q + (FInt < 0 ? -1 : 1);
        return q;
    }
    case Kind::Float:
        return std::isfinite(FDouble) ? static_cast<int64_t>(std::llround(FDouble)) : 0;
    case Kind::Text: {
        bool ok = false;
        // Tried as an integer first, since a double cannot hold every 64-bit number exactly. Text
        // such as "2.5" then takes the second route and gives 3.
        const qlonglong n = FBytes.trimmed().toLongLong(&ok);
        if (ok)
            return n;
        const double d = FBytes.trimmed().toDouble(&ok);
        return ok && std::isfinite(d) ? static_cast<int64_t>(std::llround(d)) : 0;
    }
    case Kind::Boolean:
        return FInt;
    default:
        return static_cast<int64_t>(AsDouble());
    }
}

// Dates count as days from 1899-12-30, with the time as a fraction of a day. Text that is not a
// number gives 0.
double FbValue::AsDouble() const
{
    switch (FKind) {
    case Kind::Integer:
        return FScale == 0 ? static_cast<double>(FInt)
                           : static_cast<double>(FInt) / static_cast<double>(Pow10(-FScale));
    case Kind::Float:
        return FDouble;
    case Kind::Text: {
        bool ok = false;
        const double d = FBytes.trimmed().toDouble(&ok);
        return ok ? d : 0;
    }
    case Kind::Boolean:
        return static_cast<double>(FInt);
    case Kind::Date:
        return static_cast<double>(FDate.toJulianDay() - QDate(1899, 12, 30).toJulianDay());
    case Kind::Time:
        return static_cast<double>(FTicks) / kTicksPerDay;
    case Kind::Timestamp:
        // 1900-01-01 12:00 gives 2.5. The time is added for earlier dates too, so 1899-12-29 18:00
        // gives -0.25.
        return static_cast<double>(FDate.toJulianDay() - QDate(1899, 12, 30).toJulianDay()) +
               static_cast<double>(FTicks) / kTicksPerDay;
    default:
        return 0;
    }
}

QByteArray FbValue::AsText() const
{
    switch (FKind) {
    case Kind::Null:
        return {};
    case Kind::Integer:
        return ScaledToText(FInt, FScale);
    case Kind::Float: {
        char buf[64];
        // Fifteen significant digits show 0.1 as "0.1" without binary noise, but may not restore
        // exactly the same double.
        std::snprintf(buf, sizeof buf, "%.15g", FDouble);
        return QByteArray(buf);
    }
    case Kind::Text:
    case Kind::Bytes:
        return FBytes;
    case Kind::Date:
        return FDate.toString(Qt::ISODate).toLatin1();
    case Kind::Time:
        return TicksToTime(FTicks).toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
    case Kind::Timestamp:
        return FDate.toString(Qt::ISODate).toLatin1() + " " +
               TicksToTime(FTicks).toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
    case Kind::Boolean:
        return FInt ? "TRUE" : "FALSE";
    }
    return {};
}

bool FbValue::AsBoolean() const
{
    switch (FKind) {
    case Kind::Boolean:
    case Kind::Integer:
        // The scale does not matter here: 0.5, stored as 5 with scale -1, is true.
        return FInt != 0;
    case Kind::Float:
        return FDouble != 0;
    case Kind::Text: {
        // Only these words count as true, in any case and with blanks around them; other text,
        // even "2", is false.
        const QByteArray t = FBytes.trimmed().toUpper();
        return t == "T" || t == "TRUE" || t == "1" || t == "Y" || t == "YES";
    }
    default:
        return false;
    }
}

QDate FbValue::AsDate() const
{
    switch (FKind) {
    case Kind::Date:
    case Kind::Timestamp:
        return FDate;
    case Kind::Text:
        // The first ten characters are enough for an ISO date, so "2024-03-05 10:20" gives
        // 2024-03-05.
        return QDate::fromString(QString::fromUtf8(FBytes.trimmed().left(10)), Qt::ISODate);
    default:
        return {};
    }
}

// Text is not parsed here, unlike in AsDate; it gives an invalid time.
QTime FbValue::AsTime() const
{
    switch (FKind) {
    case Kind::Time:
    case Kind::Timestamp:
        return TicksToTime(FTicks);
    default:
        return {};
    }
}

// A plain date becomes midnight of that day, and text must be in ISO form.
QDateTime FbValue::AsDateTime() const
{
    switch (FKind) {
    case Kind::Date:
        return QDateTime(FDate, QTime(0, 0));
    case Kind::Timestamp:
        return QDateTime(FDate, TicksToTime(FTicks));
    case Kind::Text:
        return QDateTime::fromString(QString::fromUtf8(FBytes.trimmed()), Qt::ISODateWithMs);
    default:
        return {};
    }
}

// Two NULLs are equal here, unlike in SQL. Numbers must match in scale too, so 10 with scale -1
// differs from 1 with scale 0, although both mean 1.
bool FbValue::operator==(const FbValue& o) const
{
    if (FKind != o.FKind)
        return false;
    switch (FKind) {
    case Kind::Null:
        return true;
    case Kind::Integer:
        return FInt == o.FInt && FScale == o.FScale;
    case Kind::Float:
        return FDouble == o.FDouble;
    case Kind::Text:
    case Kind::Bytes:
        return FBytes == o.FBytes;
    case Kind::Date:
        return FDate == o.FDate;
    case Kind::Time:
        return FTicks == o.FTicks;
    case Kind::Timestamp:
        return FDate == o.FDate && FTicks == o.FTicks;
    case Kind::Boolean:
        return FInt == o.FInt;
    }
    return false;
}
