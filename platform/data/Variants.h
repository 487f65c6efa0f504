#pragma once
// The one value comparison of all datasets (locate, lookup, filters).  NULL equals NULL
// and the empty text, and sorts before every other value; numbers compare as numbers
// (dates as their floating date-time value); a text against a number or a date is read
// as one when it can be, else the two compare as texts; texts compare exactly.

#include <QVariant>

bool VarIsNull(const QVariant& v);
bool VarIsNumeric(const QVariant& v);
bool VarIsDate(const QVariant& v);
bool VarIsText(const QVariant& v);
/// -1, 0 or 1.
int VarCompareValue(const QVariant& a, const QVariant& b);
inline bool VarEquals(const QVariant& a, const QVariant& b) { return VarCompareValue(a, b) == 0; }
/// Number of a numeric, boolean or date value (dates: floating date-time); 0 for NULL.
double VarToFloat(const QVariant& v);
/// Text of a value in the program's formats (dates "MM/dd/yy", numbers with '.').
QString VarToStr(const QVariant& v);
