#pragma once
// The program's fixed US formats and every conversion between values and text.  The
// machine's locale is never consulted: dates are "MM/dd/yy", times "hh:mm", the decimal
// point '.', the thousands separator ','.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace Formats {
inline constexpr QChar DateSeparator = u'/';
inline constexpr QChar TimeSeparator = u':';
inline constexpr QChar DecimalSeparator = u'.';
inline constexpr QChar ThousandSeparator = u',';
// Picture formats in the date-time picture language of FormatDateTime below.
inline const QString ShortDateFormat = QStringLiteral("MM/dd/yy");
inline const QString LongDateFormat = QStringLiteral("MM/dd/yy");
inline const QString ShortTimeFormat = QStringLiteral("hh:mm");
inline const QString LongTimeFormat = QStringLiteral("hh:mm");
/// Day number of 30 December 1899 (the zero of the floating date-time value).
inline constexpr int DateDelta = 693594;
inline constexpr double MSecsPerDay = 86400000.0;
}  // namespace Formats

/// Number picture formats: sections "positive;negative;zero"; '0' a digit that always
/// shows, '#' a digit shown when significant, '.' the decimal point, ',' in the integer
/// part turns on thousands grouping, quoted text is copied.  An empty format gives FloatToStr.
QString FormatFloat(const QString& format, double value);
/// Shortest text of up to 15 significant digits, '.' as the decimal point, no grouping.
QString FloatToStr(double value);
/// Date-time picture formats: d dd ddd dddd, m mm mmm mmmm (minutes right after an hour),
/// yy yyyy, h hh, n nn, s ss, z zzz, am/pm, a/p, ampm, c, ddddd, t, tt, '/' and ':', quoted text.
QString FormatDateTime(const QString& format, const QDateTime& value);
/// The same for a date and a time of day held apart (no QDateTime to build); empty when
/// the date is invalid.
QString FormatDateTime(const QString& format, const QDate& date, const QTime& time);
QString DateToStr(const QDate& d);            // ShortDateFormat
QString TimeToStr(const QTime& t);            // LongTimeFormat
QString DateTimeToStr(const QDateTime& dt);   // date, and the time when it is not midnight

bool TryStrToFloat(const QString& text, double& out);
double StrToFloat(const QString& text);  // EConvertError "'x' is not a valid floating point value"
bool TryStrToInt64(const QString& text, qint64& out);
qint64 StrToInt64(const QString& text);  // EConvertError "'x' is not a valid integer value"
bool TryStrToDate(const QString& text, QDate& out);  // month/day/year, 2- or 4-digit year
QDate StrToDate(const QString& text);    // EConvertError "'x' is not a valid date"
bool TryStrToTime(const QString& text, QTime& out);  // h:mm[:ss] [AM|PM]
QTime StrToTime(const QString& text);    // EConvertError "'x' is not a valid time"
bool TryStrToDateTime(const QString& text, QDateTime& out);
QDateTime StrToDateTime(const QString& text);  // EConvertError "'x' is not a valid date and time"

/// Field-buffer day numbers: days since 1 January of year 1, plus one.
int DateToDayNumber(const QDate& d);
QDate DayNumberToDate(int dayNumber);
/// Field-buffer date-time: day number x 86,400,000 + milliseconds since midnight.
double DateTimeToMSecs(const QDateTime& dt);
QDateTime MSecsToDateTime(double msecs);
/// Floating date-time value: days since 30 December 1899, the fraction the time of day.
double DateTimeToFloat(const QDateTime& dt);
QDateTime FloatToDateTime(double value);

/// The longest prefix of at most maxBytes bytes that does not split a UTF-8 sequence.
QByteArray Utf8Prefix(const QByteArray& utf8, int maxBytes);
/// Length of the text in buf, stopping at a zero byte or at maxBytes.
int BoundedLength(const char* buf, int maxBytes);
