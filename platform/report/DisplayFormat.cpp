#include "platform/report/DisplayFormat.h"

#include <QDateTime>
#include <QHash>
#include <bit>
#include <cmath>

namespace qvn::report {

bool IsDateTimeFormat(const QString& fmt) {
    QChar quote;
    for (QChar c : fmt) {
        if (!quote.isNull()) { if (c == quote) quote = QChar(); continue; }
        if (c == '"' || c == '\'') { quote = c; continue; }
        if (QStringLiteral("dmyhnstcDMYHNSTC").contains(c)) return true;
    }
    return false;
}

namespace {
// A report prints the same few numbers in the same formats row after row (zeros above
// all), and formatting one parses its picture and builds the text a digit at a time; the
// text depends on the format and the value's bits only (-0 keeps its own).
struct NumberKey {
    QString Fmt;
    quint64 Bits;
    bool operator==(const NumberKey&) const = default;
};
size_t qHash(const NumberKey& k, size_t seed = 0) { return qHashMulti(seed, k.Fmt, k.Bits); }
constexpr qsizetype kMaxNumbersKept = 4096;

QString Number(const QString& fmt, double v) {
    if (!std::isfinite(v)) return QString();
    static thread_local QHash<NumberKey, QString> kept;
    const NumberKey key{fmt, std::bit_cast<quint64>(v)};
    if (auto it = kept.constFind(key); it != kept.constEnd()) return *it;
    QString text;
    if (!IsDateTimeFormat(fmt)) {
        try {
            text = fmt.isEmpty() ? FloatToStr(v) : FormatFloat(fmt, v);
        } catch (...) {
            text.clear();
        }
    }
    if (kept.size() >= kMaxNumbersKept) kept.clear();
    kept.insert(key, text);
    return text;
}
// A page repeats its dates row after row, and formatting one walks the format a character
// at a time; the text depends on the format and the date and time of day only.
struct DateKey {
    QString Fmt;
    QDate Day;
    QTime At;
    bool operator==(const DateKey&) const = default;
};
size_t qHash(const DateKey& k, size_t seed = 0) { return qHashMulti(seed, k.Fmt, k.Day, k.At); }
constexpr qsizetype kMaxDatesKept = 4096;

QString Date(const QString& fmt, const QDateTime& dt) {
    if (!dt.isValid()) return QString();
    static thread_local QHash<DateKey, QString> kept;
    const DateKey key{fmt, dt.date(), dt.time()};
    if (auto it = kept.constFind(key); it != kept.constEnd()) return *it;
    QString text;
    try {
        text = fmt.isEmpty() ? DateTimeToStr(dt) : FormatDateTime(fmt, dt);
    } catch (...) {
        return QString();
    }
    if (kept.size() >= kMaxDatesKept) kept.clear();
    kept.insert(key, text);
    return text;
}
}  // namespace

QString FormatValue(const QString& fmt, const QVariant& value) {
    if (!value.isValid() || value.isNull()) return QString();
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return Date(fmt, value.toDateTime());
    case QMetaType::QDate:
        return fmt.isEmpty() ? DateToStr(value.toDate()) : Date(fmt, QDateTime(value.toDate(), QTime(0, 0)));
    case QMetaType::QTime:
        return Date(fmt.isEmpty() ? QString("hh:nn") : fmt, QDateTime(QDate(1899, 12, 30), value.toTime()));
    case QMetaType::Double: case QMetaType::Float:
        return Number(fmt, value.toDouble());
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Long: case QMetaType::Short: case QMetaType::UShort:
        return fmt.isEmpty() ? value.toString() : Number(fmt, value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? "T" : "F";
    default:
        break;
    }
    const QString s = value.toString();
    if (fmt.isEmpty()) return s;
    if (IsDateTimeFormat(fmt)) {
        QDateTime dt;
        return TryStrToDateTime(s.trimmed(), dt) ? Date(fmt, dt) : QString();
    }
    double v = 0;
    return TryStrToFloat(s.trimmed(), v) ? Number(fmt, v) : QString();
}

}  // namespace qvn::report
