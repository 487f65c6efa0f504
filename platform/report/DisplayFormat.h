#pragma once
// The program's display-format notation for numbers and dates, shared by report
// items, grids and exports.  Numbers: sections "positive;negative;zero" of '0'
// (digit), '#' (optional digit), '.', ',' (thousands), quoted or plain literals.
// Dates: d dd ddd dddd ddddd, m mm mmm mmmm (minutes after h), yy yyyy, h hh,
// n nn, s ss, z zzz, AM/PM am/pm A/P, '/' ':' and quoted literals, case-insensitive.

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace qvn::report {

/// Formats a number with a display format; an empty format gives the shortest
/// plain representation.  Never throws.
QString FormatFloat(const QString& fmt, double value);

/// Formats a date/time with a display format; an invalid date gives "".
QString FormatDateTime(const QString& fmt, const QDateTime& value);

/// Formats any field value: NULL gives "", numbers and numeric texts go through
/// FormatFloat, dates through FormatDateTime; a text that is not a number under
/// a numeric format gives "" (never an exception).
QString FormatValue(const QString& fmt, const QVariant& value);

/// True when the format is a date/time format rather than a numeric one.
bool IsDateTimeFormat(const QString& fmt);

}  // namespace qvn::report
