#include "platform/report/DisplayFormat.h"

#include <QLocale>
#include <QStringList>
#include <cmath>

namespace qvn::report {
namespace {

const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
const char* const kShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Splits on ';' outside quotes.
QStringList Sections(const QString& fmt) {
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : fmt) {
        if (!quote.isNull()) {
            cur += c;
            if (c == quote) quote = QChar();
        } else if (c == '"' || c == '\'') {
            quote = c;
            cur += c;
        } else if (c == ';') {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

struct NumberPattern {
    QString prefix, suffix;
    int minInt = 0;
    int minDec = 0;
    int maxDec = 0;
    bool thousands = false;
    bool hasDigits = false;
};

NumberPattern ParseNumber(const QString& sec) {
    NumberPattern p;
    bool inDec = false, seenDigit = false, seenZeroInt = false;
    QString literal;  // literal text collected since the last placeholder
    QChar quote;
    for (int i = 0; i < sec.size(); ++i) {
        QChar c = sec[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            else literal += c;
            continue;
        }
        if (c == '"' || c == '\'') { quote = c; continue; }
        if (c == '0' || c == '#') {
            if (!seenDigit) { p.prefix = literal; }
            literal.clear();
            seenDigit = true;
            if (inDec) {
                ++p.maxDec;
                if (c == '0') p.minDec = p.maxDec;
            } else {
                if (c == '0') seenZeroInt = true;
                if (seenZeroInt) ++p.minInt;
            }
        } else if (c == '.' && !inDec) {
            if (!seenDigit) { p.prefix = literal; literal.clear(); seenDigit = true; }
            inDec = true;
        } else if (c == ',' && !inDec) {
            p.thousands = true;
            if (!seenDigit) { p.prefix = literal; literal.clear(); seenDigit = true; }
        } else {
            literal += c;
        }
    }
    if (!seenDigit) p.prefix = literal;
    else p.suffix = literal;
    p.hasDigits = seenDigit;
    return p;
}

QString Group(const QString& digits) {
    QString out;
    int n = digits.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

QString ApplyNumber(const NumberPattern& p, double v, bool minus) {
    if (!p.hasDigits) return p.prefix;
    QString fixed = QString::number(std::fabs(v), 'f', p.maxDec);
    QString ip = fixed, dp;
    int dot = fixed.indexOf('.');
    if (dot >= 0) { ip = fixed.left(dot); dp = fixed.mid(dot + 1); }
    while (dp.size() > p.minDec && dp.endsWith('0')) dp.chop(1);
    if (ip == "0" && p.minInt == 0) ip.clear();
    while (ip.size() < p.minInt) ip.prepend('0');
    if (p.thousands) ip = Group(ip);
    QString num = ip;
    if (!dp.isEmpty()) num += '.' + dp;
    bool allZero = true;
    for (QChar c : num) if (c.isDigit() && c != '0') allZero = false;
    return p.prefix + ((minus && !allZero) ? "-" : "") + num + p.suffix;
}

bool HasAmPm(const QString& f) {
    QString l = f.toLower();
    return l.contains("am/pm") || l.contains("a/p") || l.contains("ampm");
}

QString Pad(int v, int w) { return QString::number(v).rightJustified(w, '0'); }

QString FormatDT(const QString& fmt, const QDateTime& dt, int depth);

}  // namespace

QString FormatFloat(const QString& fmt, double value) {
    if (!std::isfinite(value)) return QString();
    if (fmt.trimmed().isEmpty()) return QString::number(value, 'g', 15);
    QStringList secs = Sections(fmt);
    QString sec = secs[0];
    bool minus = false;
    if (value < 0) {
        if (secs.size() > 1 && !secs[1].isEmpty()) sec = secs[1];
        else minus = true;
    } else if (value == 0 && secs.size() > 2 && !secs[2].isEmpty()) {
        sec = secs[2];
    }
    return ApplyNumber(ParseNumber(sec), value, minus);
}

namespace {
QString FormatDT(const QString& fmt, const QDateTime& dt, int depth) {
    if (depth > 2) return QString();
    const QDate d = dt.date();
    const QTime t = dt.time();
    const bool twelve = HasAmPm(fmt);
    QString out;
    bool lastWasHour = false;
    int i = 0;
    const int n = fmt.size();
    auto run = [&](QChar c) {
        int k = i;
        while (k < n && fmt[k].toLower() == c) ++k;
        return k - i;
    };
    while (i < n) {
        QChar c = fmt[i];
        QChar lc = c.toLower();
        if (c == '"' || c == '\'') {
            int e = fmt.indexOf(c, i + 1);
            if (e < 0) e = n;
            out += fmt.mid(i + 1, e - i - 1);
            i = e + 1;
            continue;
        }
        if (lc == 'a') {
            QString rest = fmt.mid(i);
            if (rest.startsWith("am/pm", Qt::CaseInsensitive)) {
                bool upper = rest[0].isUpper();
                QString s = t.hour() < 12 ? "am" : "pm";
                out += upper ? s.toUpper() : s;
                i += 5;
            } else if (rest.startsWith("a/p", Qt::CaseInsensitive)) {
                bool upper = rest[0].isUpper();
                QString s = t.hour() < 12 ? "a" : "p";
                out += upper ? s.toUpper() : s;
                i += 3;
            } else if (rest.startsWith("ampm", Qt::CaseInsensitive)) {
                out += t.hour() < 12 ? "AM" : "PM";
                i += 4;
            } else {
                out += c;
                ++i;
            }
            continue;
        }
        int cnt = run(lc);
        switch (lc.unicode()) {
        case 'd':
            if (cnt == 1) out += QString::number(d.day());
            else if (cnt == 2) out += Pad(d.day(), 2);
            else if (cnt == 3) out += kShortDays[d.dayOfWeek() % 7];
            else if (cnt == 4) out += kLongDays[d.dayOfWeek() % 7];
            else if (cnt == 5) out += FormatDT("mm/dd/yy", dt, depth + 1);
            else out += FormatDT("mmmm d, yyyy", dt, depth + 1);
            lastWasHour = false;
            break;
        case 'm':
            if (lastWasHour && cnt <= 2) {
                out += cnt == 1 ? QString::number(t.minute()) : Pad(t.minute(), 2);
            } else if (cnt == 1) out += QString::number(d.month());
            else if (cnt == 2) out += Pad(d.month(), 2);
            else if (cnt == 3) out += kShortMonths[d.month() - 1];
            else out += kLongMonths[d.month() - 1];
            lastWasHour = false;
            break;
        case 'y':
            out += cnt <= 2 ? Pad(d.year() % 100, 2) : Pad(d.year(), 4);
            lastWasHour = false;
            break;
        case 'h': {
            int h = t.hour();
            if (twelve) { h %= 12; if (h == 0) h = 12; }
            out += cnt == 1 ? QString::number(h) : Pad(h, 2);
            lastWasHour = true;
            break;
        }
        case 'n':
            out += cnt == 1 ? QString::number(t.minute()) : Pad(t.minute(), 2);
            lastWasHour = false;
            break;
        case 's':
            out += cnt == 1 ? QString::number(t.second()) : Pad(t.second(), 2);
            lastWasHour = false;
            break;
        case 'z':
            out += cnt >= 3 ? Pad(t.msec(), 3) : QString::number(t.msec());
            break;
        case 't':
            out += FormatDT(cnt == 1 ? "hh:nn" : "hh:nn:ss", dt, depth + 1);
            break;
        case 'c':
            out += FormatDT("mm/dd/yy hh:nn:ss", dt, depth + 1);
            cnt = 1;
            break;
        default:
            out += c;
            cnt = 1;
            // a separator between hour and minutes keeps "hh:mm" meaning minutes
            if (c != ':' && c != ' ') lastWasHour = false;
            break;
        }
        i += cnt;
    }
    return out;
}
}  // namespace

QString FormatDateTime(const QString& fmt, const QDateTime& value) {
    if (!value.isValid()) return QString();
    if (fmt.isEmpty()) return FormatDT("mm/dd/yy hh:nn", value, 0);
    return FormatDT(fmt, value, 0);
}

bool IsDateTimeFormat(const QString& fmt) {
    QString stripped;
    QChar quote;
    for (QChar c : fmt) {
        if (!quote.isNull()) { if (c == quote) quote = QChar(); continue; }
        if (c == '"' || c == '\'') { quote = c; continue; }
        stripped += c.toLower();
    }
    for (QChar c : stripped)
        if (QStringLiteral("dmyhnst").contains(c)) return true;
    return false;
}

QString FormatValue(const QString& fmt, const QVariant& value) {
    if (!value.isValid() || value.isNull()) return QString();
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return FormatDateTime(fmt, value.toDateTime());
    case QMetaType::QDate:
        return FormatDateTime(fmt, QDateTime(value.toDate(), QTime(0, 0)));
    case QMetaType::QTime:
        return FormatDateTime(fmt, QDateTime(QDate(1899, 12, 30), value.toTime()));
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Int: case QMetaType::UInt:
    case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::Long: case QMetaType::Short:
        if (fmt.isEmpty()) return value.toString();
        if (IsDateTimeFormat(fmt)) return QString();
        return FormatFloat(fmt, value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? "T" : "F";
    default:
        break;
    }
    QString s = value.toString();
    if (fmt.isEmpty()) return s;
    if (IsDateTimeFormat(fmt)) {
        QDateTime dt = value.toDateTime();
        return dt.isValid() ? FormatDateTime(fmt, dt) : QString();
    }
    bool ok = false;
    double v = s.trimmed().toDouble(&ok);
    return ok ? FormatFloat(fmt, v) : QString();
}

}  // namespace qvn::report
