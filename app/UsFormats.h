#pragma once
// The program's fixed US formats.  Every date and number the client turns into text, or
// reads back from text, goes through these routines, whatever the machine's locale says:
// dates "MM/dd/yy", times "hh:mm", decimal point '.', thousands separator ','.

#include "platform/data/Formats.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

/// The separators and picture formats: the data layer's, under the name this layer uses.
namespace UsFormats = Formats;

/// Called first at start-up: makes the process-wide default locale the US one, so that
/// Qt's own widgets (spin boxes, date edits) show '.' decimals and month-first dates too.
void SetUsFormats();

/// Date as "MM/dd/yy"; empty for an invalid date.
QString UsDateText(const QDate& date);
/// Time as "hh:mm"; empty for an invalid time.
QString UsTimeText(const QTime& time);
/// Date, a blank and the time; the time is left out at midnight.  Empty when invalid.
QString UsDateTimeText(const QDateTime& value);
/// Reads "M/d/yy" or "M/d/yyyy" (month first; without a year, this year).  Two-digit years
/// fall in the century around today (50 years back, 49 ahead).
bool UsParseDate(const QString& text, QDate& out);

/// Fixed-point text with the given decimals, '.' as the point, ',' grouping when asked.
QString UsFloatText(double value, int decimals, bool grouped = false);
/// Shortest text that reads back as the same number (at most 15 significant digits),
/// '.' as the point and no grouping.
QString UsFloatText(double value);
/// Strict number reading: optional sign, digits, '.', optional exponent; no grouping,
/// no blanks, no infinities.  False for anything else.
bool UsParseFloat(const QString& text, double& out);
