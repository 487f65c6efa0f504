#include "app/UsFormats.h"

#include "platform/data/Formats.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

// The conversions themselves live in the data layer's formats; these names stay for the
// callers of the application layer.

void SetUsFormats()
{
    QLocale us(QLocale::English, QLocale::UnitedStates);
    // Grouping stays off in Qt's own number texts; the program groups only where a
    // format asks for it.
    us.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(us);
}

QString UsDateText(const QDate& date)
{
    return date.isValid() ? DateToStr(date) : QString();
}

QString UsTimeText(const QTime& time)
{
    return time.isValid() ? TimeToStr(time) : QString();
}

QString UsDateTimeText(const QDateTime& value)
{
    return value.isValid() ? DateTimeToStr(value) : QString();
}

bool UsParseDate(const QString& text, QDate& out)
{
    return TryStrToDate(text, out);
}

QString UsFloatText(double value, int decimals, bool grouped)
{
    QString picture = grouped ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (decimals > 0)
        picture += u'.' + QString(decimals, u'0');
    return FormatFloat(picture, value);
}

QString UsFloatText(double value)
{
    return FloatToStr(value);
}

bool UsParseFloat(const QString& text, double& out)
{
    // Stricter than the data layer's reading: a typed "12,5" must not pass as 125, and
    // blanks, grouping and infinities are refused.
    static const QRegularExpression re(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!re.match(text).hasMatch())
        return false;
    double v = 0;
    if (!TryStrToFloat(text, v) || !std::isfinite(v))
        return false;
    out = v;
    return true;
}
