#pragma once
// A typed column or parameter value as Firebird knows it, NULL included.  Exact
// numerics keep their scale so that NUMERIC(15,4) quantities are never rounded
// through a double on their way between the wire and the database.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cstdint>

class FbValue {
public:
    enum class Kind { Null, Integer, Float, Text, Bytes, Date, Time, Timestamp, Boolean };

    FbValue() = default;  // NULL
    static FbValue Null() { return FbValue(); }
    /// An exact number: value * 10^scale (scale <= 0), e.g. Integer(12345, -4) is 1.2345.
    static FbValue Integer(int64_t value, int scale = 0);
    static FbValue Float(double value);
    /// UTF-8 text (character columns, text blobs).
    static FbValue Text(const QByteArray& text);
    /// Binary data (OCTETS columns, binary blobs).
    static FbValue Bytes(const QByteArray& bytes);
    static FbValue Date(const QDate& date);
    /// Time of day in Firebird's ticks (1/10000 s since midnight).
    static FbValue TimeTicks(uint32_t ticks);
    static FbValue Time(const QTime& time);
    /// Date plus time in ticks; kept apart so that no precision is lost.
    static FbValue Timestamp(const QDate& date, uint32_t ticks);
    static FbValue Timestamp(const QDateTime& dateTime);
    static FbValue Boolean(bool value);

    Kind kind() const { return FKind; }
    bool IsNull() const { return FKind == Kind::Null; }
    int Scale() const { return FScale; }

    /// Conversions never throw: a value that does not convert gives 0, empty or invalid.
    int64_t AsInt64() const;      // exact numbers rounded half away from zero
    double AsDouble() const;      // dates and times as days since 1899-12-30 with the time as fraction
    QByteArray AsText() const;    // numbers in C locale, dates ISO, booleans "TRUE"/"FALSE", NULL empty
    bool AsBoolean() const;
    QDate AsDate() const;
    QTime AsTime() const;
    QDateTime AsDateTime() const;
    uint32_t TimeTicksOf() const { return FTicks; }
    /// The raw scaled integer of an Integer value.
    int64_t RawInteger() const { return FInt; }
    const QByteArray& RawBytes() const { return FBytes; }

    bool operator==(const FbValue& other) const;

private:
    Kind FKind = Kind::Null;
    int64_t FInt = 0;
    int FScale = 0;
    double FDouble = 0;
    QByteArray FBytes;
    QDate FDate;
    uint32_t FTicks = 0;
};
