#include "app/UsFormats.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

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
    return date.isValid() ? date.toString(QLatin1String(UsFormats::ShortDateFormat)) : QString();
}

QString UsTimeText(const QTime& time)
{
    return time.isValid() ? time.toString(QLatin1String(UsFormats::ShortTimeFormat)) : QString();
}

QString UsDateTimeText(const QDateTime& value)
{
    if (!value.isValid())
        return {};
    QString text = UsDateText(value.date());
    if (value.time() != QTime(0, 0))
        text += u' ' + UsTimeText(value.time());
    return text;
}

bool UsParseDate(const QString& text, QDate& out)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{2}|\\d{4})\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    const int month = m.captured(1).toInt();
    const int day = m.captured(2).toInt();
    int year = m.captured(3).toInt();
    if (m.captured(3).size() == 2) {
        const int thisYear = QDate::currentDate().year();
        year += (thisYear / 100) * 100;
        if (year > thisYear + 50)
            year -= 100;
        else if (year <= thisYear - 50)
            year += 100;
    }
    const QDate d(year, month, day);
    if (!d.isValid())
        return false;
    out = d;
    return true;
}

QString UsFloatText(double value, int decimals, bool grouped)
{
    QString text = QString::number(value, 'f', decimals);  // always C formatting
    if (!grouped)
        return text;
    qsizetype start = text.startsWith(u'-') ? 1 : 0;
    qsizetype end = text.indexOf(u'.');
    if (end < 0)
        end = text.size();
    for (qsizetype i = end - 3; i > start; i -= 3)
        text.insert(i, UsFormats::ThousandSeparator);
    return text;
}

QString UsFloatText(double value)
{
    return QString::number(value, 'g', 15);
}

bool UsParseFloat(const QString& text, double& out)
{
    static const QRegularExpression re(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!re.match(text).hasMatch())
        return false;
    bool ok = false;
    const double v = text.toDouble(&ok);  // QString::toDouble ignores the locale
    if (!ok || !std::isfinite(v))
        return false;
    out = v;
    return true;
}
