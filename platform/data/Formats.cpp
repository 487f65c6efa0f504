#include "platform/data/Formats.h"
#include "platform/data/DataError.h"

#include <QFile>
#include <QRegularExpression>
#include <cmath>

namespace {

// Every local date and time goes through mktime; with TZ unset the C library stats the zone
// file on each call, with TZ naming the file it reads the file once.  Set before main, while
// no other thread can read the environment.
[[maybe_unused]] const bool ZoneFileNamedOnce = [] {
    if (qEnvironmentVariableIsSet("TZ") || !QFile::exists(QStringLiteral("/etc/localtime"))) return false;
    qputenv("TZ", ":/etc/localtime");
    return true;
}();

// One section of a number picture, split around its digit placeholders.
struct NumberPicture {
    QString prefix, suffix;
    int minInt = 0;     // '0's from the first '0' up to the decimal point
    int minDec = 0;     // up to the last '0' after the point
    int maxDec = 0;     // placeholders after the point
    bool grouping = false;
    bool hasDigits = false;
};

// Removes quotes from literal text in a picture.
QString Literal(const QString& s) {
    QString out;
    QChar quote;
    for (QChar c : s) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            else out += c;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else {
            out += c;
        }
    }
    return out;
}

NumberPicture ParsePicture(const QString& sec) {
    NumberPicture p;
    int first = -1, last = -1;
    QChar quote;
    for (int i = 0; i < sec.size(); ++i) {
        QChar c = sec[i];
        if (!quote.isNull()) { if (c == quote) quote = QChar(); continue; }
        if (c == u'"' || c == u'\'') { quote = c; continue; }
        if (c == u'0' || c == u'#' || c == u'.' || c == u',') {
            if (first < 0) first = i;
            last = i;
        }
    }
    if (first < 0) { p.prefix = Literal(sec); return p; }
    p.prefix = Literal(sec.left(first));
    p.suffix = Literal(sec.mid(last + 1));
    const QString body = sec.mid(first, last - first + 1);
    const int point = body.indexOf(u'.');
    const QString intPart = point < 0 ? body : body.left(point);
    const QString decPart = point < 0 ? QString() : body.mid(point + 1);
    p.grouping = intPart.contains(u',');
    const int firstZero = intPart.indexOf(u'0');
    if (firstZero >= 0)
        for (int i = firstZero; i < intPart.size(); ++i)
            if (intPart[i] == u'0' || intPart[i] == u'#') ++p.minInt;
    for (int i = 0; i < decPart.size(); ++i) {
        if (decPart[i] == u'0' || decPart[i] == u'#') {
            ++p.maxDec;
            if (decPart[i] == u'0') p.minDec = p.maxDec;
        }
    }
    p.hasDigits = true;
    return p;
}

QStringList SplitSections(const QString& fmt) {
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : fmt) {
        if (!quote.isNull()) { if (c == quote) quote = QChar(); }
        else if (c == u'"' || c == u'\'') quote = c;
        else if (c == u';') { out << cur; cur.clear(); continue; }
        cur += c;
    }
    out << cur;
    return out;
}

QString Group(const QString& digits) {
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += Formats::ThousandSeparator;
        out += digits[i];
    }
    return out;
}

QString FormatAbs(const NumberPicture& p, double v) {
    if (!p.hasDigits) return p.prefix;
    QString s = QString::number(v, 'f', p.maxDec);
    QString ip = s, dp;
    const int point = s.indexOf(u'.');
    if (point >= 0) { ip = s.left(point); dp = s.mid(point + 1); }
    while (ip.startsWith(u'0')) ip.remove(0, 1);
    while (ip.size() < p.minInt) ip.prepend(u'0');
    while (dp.size() > p.minDec && dp.endsWith(u'0')) dp.chop(1);
    QString out = p.prefix + (p.grouping ? Group(ip) : ip);
    if (!dp.isEmpty()) out += Formats::DecimalSeparator + dp;
    return out + p.suffix;
}

bool RoundsToZero(const NumberPicture& p, double v) {
    if (!p.hasDigits) return v == 0;
    return QString::number(std::fabs(v), 'f', p.maxDec).remove(u'0').remove(u'.').isEmpty();
}

int TwoDigitYear(int yy) {
    // Window of a century around the current year: 50 years back, 49 ahead.
    const int now = QDate::currentDate().year();
    int y = (now / 100) * 100 + yy;
    if (y < now - 50) y += 100;
    else if (y > now + 49) y -= 100;
    return y;
}

}  // namespace

QString FloatToStr(double value) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // A whole number (most quantities and weights) reads the same as an integer: fifteen
    // significant digits hold every one below 1e15, and the general conversion spends a
    // big-number division on each.
    if (std::fabs(value) < 1e15 && value == std::trunc(value)) return QString::number(qint64(value));
    QString s = QString::number(value, 'g', 15);
    if (s.contains(u'e')) {
        // Plain notation for the everyday range; exponent form only for extreme values.
        const double a = std::fabs(value);
        if (a >= 1e-4 && a < 1e15) {
            s = QString::number(value, 'f', 15);
            if (s.contains(u'.')) { while (s.endsWith(u'0')) s.chop(1); if (s.endsWith(u'.')) s.chop(1); }
        } else {
            s = s.toUpper();
        }
    }
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    return s;
}

QString FormatFloat(const QString& format, double value) {
    if (format.isEmpty()) return FloatToStr(value);
    const QStringList secs = SplitSections(format);
    const NumberPicture pos = ParsePicture(secs[0]);
    if (value == 0 || RoundsToZero(pos, value)) {
        if (secs.size() >= 3 && !secs[2].isEmpty()) return FormatAbs(ParsePicture(secs[2]), 0);
        return FormatAbs(pos, 0);
    }
    if (value < 0) {
        if (secs.size() >= 2 && !secs[1].isEmpty()) return FormatAbs(ParsePicture(secs[1]), -value);
        return u'-' + FormatAbs(pos, -value);
    }
    return FormatAbs(pos, value);
}

QString FormatDateTime(const QString& format, const QDateTime& value) {
    if (!value.isValid()) return QString();
    return FormatDateTime(format, value.date(), value.time());
}

QString FormatDateTime(const QString& format, const QDate& d, const QTime& t) {
    static const char* const shortDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const longDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    static const char* const shortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char* const longMonths[] = {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"};
    if (!d.isValid()) return QString();
    QString out;
    bool afterHour = false;
    const bool ampm = format.contains(QLatin1String("AM/PM"), Qt::CaseInsensitive) ||
                      format.contains(QLatin1String("A/P"), Qt::CaseInsensitive) ||
                      format.contains(QLatin1String("AMPM"), Qt::CaseInsensitive);
    // Compared in place: a date is formatted for every cell a grid or report shows.
    const auto at = [&format](int i, QLatin1StringView word) {
        return QStringView(format).mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0;
    };
    const int n = format.size();
    for (int i = 0; i < n;) {
        const QChar c = format[i];
        const QChar u = c.toUpper();
        auto run = [&](QChar ch) { int k = i; while (k < n && format[k].toUpper() == ch) ++k; return k - i; };
        if (c == u'"' || c == u'\'') {
            int k = format.indexOf(c, i + 1);
            if (k < 0) k = n;
            out += format.mid(i + 1, k - i - 1);
            i = k + 1;
            continue;
        }
        if (at(i, QLatin1StringView("AM/PM"))) { out += t.hour() < 12 ? "AM" : "PM"; i += 5; continue; }
        if (at(i, QLatin1StringView("AMPM"))) { out += t.hour() < 12 ? "AM" : "PM"; i += 4; continue; }
        if (at(i, QLatin1StringView("A/P"))) { out += t.hour() < 12 ? "A" : "P"; i += 3; continue; }
        if (u == u'D') {
            const int r = run(u'D');
            if (r == 1) out += QString::number(d.day());
            else if (r == 2) out += QString::asprintf("%02d", d.day());
            else if (r == 3) out += shortDays[d.dayOfWeek() - 1];
            else if (r == 4) out += longDays[d.dayOfWeek() - 1];
            else out += FormatDateTime(Formats::ShortDateFormat, d, t);
            i += r;
            afterHour = false;
        } else if (u == u'M') {
            const int r = run(u'M');
            if (afterHour && r <= 2) out += r == 1 ? QString::number(t.minute()) : QString::asprintf("%02d", t.minute());
            else if (r == 1) out += QString::number(d.month());
            else if (r == 2) out += QString::asprintf("%02d", d.month());
            else if (r == 3) out += shortMonths[d.month() - 1];
            else out += longMonths[d.month() - 1];
            i += r;
            afterHour = false;
        } else if (u == u'Y') {
            const int r = run(u'Y');
            out += r <= 2 ? QString::asprintf("%02d", d.year() % 100) : QString::asprintf("%04d", d.year());
            i += r;
        } else if (u == u'H') {
            const int r = run(u'H');
            int h = t.hour();
            if (ampm) { h %= 12; if (h == 0) h = 12; }
            out += r == 1 ? QString::number(h) : QString::asprintf("%02d", h);
            i += r;
            afterHour = true;
        } else if (u == u'N') {
            const int r = run(u'N');
            out += r == 1 ? QString::number(t.minute()) : QString::asprintf("%02d", t.minute());
            i += r;
        } else if (u == u'S') {
            const int r = run(u'S');
            out += r == 1 ? QString::number(t.second()) : QString::asprintf("%02d", t.second());
            i += r;
        } else if (u == u'Z') {
            const int r = run(u'Z');
            out += r == 1 ? QString::number(t.msec()) : QString::asprintf("%03d", t.msec());
            i += r;
        } else if (u == u'C') {
            out += FormatDateTime(Formats::ShortDateFormat, d, t);
            if (t != QTime(0, 0)) out += u' ' + FormatDateTime(Formats::LongTimeFormat, d, t);
            ++i;
        } else if (u == u'T') {
            const int r = run(u'T');
            out += FormatDateTime(r == 1 ? Formats::ShortTimeFormat : Formats::LongTimeFormat, d, t);
            i += r;
        } else if (c == u'/') {
            out += Formats::DateSeparator; ++i;
        } else if (c == u':') {
            out += Formats::TimeSeparator; ++i;
        } else {
            out += c; ++i;
        }
    }
    return out;
}

QString DateToStr(const QDate& d) { return FormatDateTime(Formats::ShortDateFormat, d, QTime(0, 0)); }
QString TimeToStr(const QTime& t) { return FormatDateTime(Formats::LongTimeFormat, QDate(2000, 1, 1), t); }
QString DateTimeToStr(const QDateTime& dt) { return FormatDateTime(QStringLiteral("c"), dt); }

bool TryStrToFloat(const QString& text, double& out) {
    QString s = text.trimmed();
    if (s.isEmpty()) return false;
    s.remove(Formats::ThousandSeparator);
    bool ok = false;
    out = QLocale::c().toDouble(s, &ok);
    return ok;
}

double StrToFloat(const QString& text) {
    double v;
    if (!TryStrToFloat(text, v)) throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v;
}

bool TryStrToInt64(const QString& text, qint64& out) {
    bool ok = false;
    out = text.trimmed().toLongLong(&ok, 10);
    return ok;
}

qint64 StrToInt64(const QString& text) {
    qint64 v;
    if (!TryStrToInt64(text, v)) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

bool TryStrToDate(const QString& text, QDate& out) {
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})(?:/(\\d{1,4}))?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return false;
    const int mo = m.captured(1).toInt(), da = m.captured(2).toInt();
    int y = QDate::currentDate().year();
    if (m.capturedLength(3) > 0) {
        y = m.captured(3).toInt();
        if (m.capturedLength(3) <= 2) y = TwoDigitYear(y);
    }
    const QDate d(y, mo, da);
    if (!d.isValid()) return false;
    out = d;
    return true;
}

QDate StrToDate(const QString& text) {
    QDate d;
    if (!TryStrToDate(text, d)) throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    return d;
}

bool TryStrToTime(const QString& text, QTime& out) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{1,2})(?::(\\d{1,2}))?(?::(\\d{1,2}))?(?:\\.(\\d{1,3}))?\\s*(AM|PM|A|P)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(text);
    if (!m.hasMatch() || (m.capturedLength(2) == 0 && m.capturedLength(5) == 0)) return false;
    int h = m.captured(1).toInt();
    const QString ap = m.captured(5).toUpper();
    if (!ap.isEmpty()) {
        if (h < 1 || h > 12) return false;
        if (ap.startsWith(u'P') && h < 12) h += 12;
        if (ap.startsWith(u'A') && h == 12) h = 0;
    }
    const QTime t(h, m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    if (!t.isValid()) return false;
    out = t;
    return true;
}

QTime StrToTime(const QString& text) {
    QTime t;
    if (!TryStrToTime(text, t)) throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(text));
    return t;
}

bool TryStrToDateTime(const QString& text, QDateTime& out) {
    const QString s = text.trimmed();
    const int sp = s.indexOf(u' ');
    QDate d;
    QTime t(0, 0);
    if (sp < 0) {
        if (TryStrToDate(s, d)) { out = QDateTime(d, t); return true; }
        if (TryStrToTime(s, t)) { out = QDateTime(QDate(1899, 12, 30), t); return true; }
        return false;
    }
    if (!TryStrToDate(s.left(sp), d) || !TryStrToTime(s.mid(sp + 1), t)) return false;
    out = QDateTime(d, t);
    return true;
}

QDateTime StrToDateTime(const QString& text) {
    QDateTime dt;
    if (!TryStrToDateTime(text, dt)) throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
    return dt;
}

namespace {
constexpr qint64 JulianOfDayOne = 1721426;  // QDate(1, 1, 1).toJulianDay()
}

int DateToDayNumber(const QDate& d) { return int(d.toJulianDay() - JulianOfDayOne + 1); }
QDate DayNumberToDate(int dayNumber) { return QDate::fromJulianDay(dayNumber - 1 + JulianOfDayOne); }

double DateTimeToMSecs(const QDateTime& dt) {
    return double(DateToDayNumber(dt.date())) * Formats::MSecsPerDay + double(dt.time().msecsSinceStartOfDay());
}

QDateTime MSecsToDateTime(double msecs) {
    const qint64 total = qint64(std::llround(msecs));
    const qint64 day = total / qint64(Formats::MSecsPerDay);
    const qint64 ms = total % qint64(Formats::MSecsPerDay);
    return QDateTime(DayNumberToDate(int(day)), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

double DateTimeToFloat(const QDateTime& dt) {
    return DateTimeToMSecs(dt) / Formats::MSecsPerDay - Formats::DateDelta;
}

QDateTime FloatToDateTime(double value) {
    return MSecsToDateTime((value + Formats::DateDelta) * Formats::MSecsPerDay);
}

QByteArray Utf8Prefix(const QByteArray& utf8, int maxBytes) {
    if (maxBytes < 0) maxBytes = 0;
    if (utf8.size() <= maxBytes) return utf8;
    int n = maxBytes;
    // Step back over continuation bytes to the start of the cut character.
    while (n > 0 && (uchar(utf8[n]) & 0xC0) == 0x80) --n;
    return utf8.left(n);
}

int BoundedLength(const char* buf, int maxBytes) {
    const void* z = memchr(buf, 0, size_t(maxBytes));
    return z ? int(static_cast<const char*>(z) - buf) : maxBytes;
}
