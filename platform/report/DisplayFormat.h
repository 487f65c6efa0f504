#pragma once
// Display formats of report items.  The notation and its formatter are the ones
// grids and exports use (platform/data/Formats.h: FormatFloat, FormatDateTime);
// this adds what a printed item needs on top: any field value, NULL and texts
// that are not numbers print empty instead of raising.

#include <QString>
#include <QVariant>

#include "platform/data/Formats.h"

namespace qvn::report {

/// Formats a field value: NULL gives "", numbers and numeric texts go through
/// FormatFloat, dates and times through FormatDateTime; a value that does not
/// fit the format (a text that is not a number, a number under a date format)
/// gives "".  Never throws.
QString FormatValue(const QString& fmt, const QVariant& value);

/// True when the format is a date/time picture rather than a numeric one.
bool IsDateTimeFormat(const QString& fmt);

}  // namespace qvn::report
