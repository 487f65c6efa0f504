#pragma once
// The program's fixed US formats.  Every date and number the client turns into text, or
// reads back from text, goes through these routines, whatever the machine's locale says:
// dates "MM/dd/yy", times "hh:mm", decimal point '.', thousands separator ','.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace UsFormats {
inline constexpr QChar DateSeparator = u'/';
inline constexpr QChar DecimalSeparator = u'.';
inline constexpr QChar ThousandSeparator = u',';
inline constexpr const char* ShortDateFormat = "MM/dd/yy";
inline constexpr const char* LongDateFormat = "MM/dd/yy";
inline constexpr const char* ShortTimeFormat = "hh:mm";
inline constexpr const char* LongTimeFormat = "hh:mm";
}  // namespace UsFormats

/// Called first at start-up: makes the process-wide default locale the US one, so that
/// Qt's own widgets (spin boxes, date edits) show '.' decimals and month-first dates too.
void SetUsFormats();

/// Date as "MM/dd/yy"; empty for an invalid date.
QString UsDateText(const QDate& date);
/// Time as "hh:mm"; empty for an invalid time.
QString UsTimeText(const QTime& time);
/// Date, a blank and the time; the time is left out at midnight.  Empty when invalid.
QString UsDateTimeText(const QDateTime& value);
/// Reads "M/d/yy" or "M/d/yyyy" (month first).  Two-digit years fall in the 100 years
/// around today (a year more than 50 ahead belongs to the previous century).
bool UsParseDate(const QString& text, QDate& out);

/// Fixed-point text with the given decimals, '.' as the point, ',' grouping when asked.
QString UsFloatText(double value, int decimals, bool grouped = false);
/// Shortest text that reads back as the same number (at most 15 significant digits),
/// '.' as the point and no grouping.
QString UsFloatText(double value);
/// Strict number reading: optional sign, digits, '.', optional exponent; no grouping,
/// no blanks, no infinities.  False for anything else.
bool UsParseFloat(const QString& text, double& out);
