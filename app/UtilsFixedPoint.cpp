#include "app/Utils.h"

#include "app/AppError.h"

#include <cmath>
#include <limits>

namespace {

[[noreturn]] void OutOfRange(const QString& what)
{
    throw EQvnError(QStringLiteral("%1 is out of range for a fixed-point quantity").arg(what));
}

}  // namespace

FixedPoint4 FixedPoint4::FromValue(long double value)
{
    const long double scaled = value * 10000.0L;
    if (!std::isfinite(scaled))
        OutOfRange(QString::number(double(value), 'g', 17));
    // Halves are decided here rather than by the FPU's rounding mode, which a printer
    // driver or a library may have changed.
    long double whole = std::floor(scaled);
    const long double fraction = scaled - whole;  // exact below 2^64
    if (fraction > 0.5L || (fraction == 0.5L && std::fmod(whole, 2.0L) != 0.0L))
        whole += 1.0L;
    constexpr long double low = -9223372036854775808.0L;  // -2^63, the lowest count
    if (whole < low || whole >= -low)
        OutOfRange(QString::number(double(value), 'g', 17));
    return FixedPoint4(static_cast<qint64>(whole));
}

FixedPoint4 FixedPoint4::FromProduct(double a, double b)
{
    return FromValue(static_cast<long double>(a) * static_cast<long double>(b));
}

FixedPoint4& FixedPoint4::operator+=(FixedPoint4 other)
{
    qint64 sum;
    if (__builtin_add_overflow(FCount, other.FCount, &sum))
        OutOfRange(QStringLiteral("A sum"));
    FCount = sum;
    return *this;
}

FixedPoint4& FixedPoint4::operator-=(FixedPoint4 other)
{
    qint64 difference;
    if (__builtin_sub_overflow(FCount, other.FCount, &difference))
        OutOfRange(QStringLiteral("A difference"));
    FCount = difference;
    return *this;
}
