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
/// The text kept for key, made by make the first time; a full store is emptied.  A page
/// prints the same few values in the same formats row after row, and formatting one walks
/// its format a character at a time.  What make raises is not kept and passes on.
template <class Key, class Make>
QString KeptText(QHash<Key, QString>& kept, const Key& key, Make&& make) {
    constexpr qsizetype kMaxTextsKept = 4096;
    if (auto it = kept.constFind(key); it != kept.constEnd()) return *it;
    QString text = make();
    if (kept.size() >= kMaxTextsKept) kept.clear();
    kept.insert(key, text);
    return text;
}

// A number's text depends on the format and the value's bits only (-0 keeps its own).
struct NumberKey {
    QString Fmt;
    quint64 Bits;
    bool operator==(const NumberKey&) const = default;
};
size_t qHash(const NumberKey& k, size_t seed = 0) { return qHashMulti(seed, k.Fmt, k.Bits); }

QString Number(const QString& fmt, double v) {
    if (!std::isfinite(v)) return QString();
    static thread_local QHash<NumberKey, QString> kept;
    return KeptText(kept, NumberKey{fmt, std::bit_cast<quint64>(v)}, [&] {
        if (IsDateTimeFormat(fmt)) return QString();
        try {
            return fmt.isEmpty() ? FloatToStr(v) : FormatFloat(fmt, v);
        } catch (...) {
            return QString();
        }
    });
}
// A date's text depends on the format and the date and time of day only.
struct DateKey {
    QString Fmt;
    QDate Day;
    QTime At;
    bool operator==(const DateKey&) const = default;
};
size_t qHash(const DateKey& k, size_t seed = 0) { return qHashMulti(seed, k.Fmt, k.Day, k.At); }

// A day and a time held apart: a QDateTime built for each cell looks its time zone up.
QString Date(const QString& fmt, const QDate& day, const QTime& at) {
    if (!day.isValid() || !at.isValid()) return QString();
    static thread_local QHash<DateKey, QString> kept;
    try {
        return KeptText(kept, DateKey{fmt, day, at}, [&] {
            return fmt.isEmpty() ? DateTimeToStr(QDateTime(day, at)) : FormatDateTime(fmt, day, at);
        });
    } catch (...) {
        return QString();
    }
}

QString Date(const QString& fmt, const QDateTime& dt) {
    return dt.isValid() ? Date(fmt, dt.date(), dt.time()) : QString();
}
}  // namespace

QString FormatValue(const QString& fmt, const QVariant& value) {
    if (!value.isValid() || value.isNull()) return QString();
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return Date(fmt, value.toDateTime());
    case QMetaType::QDate:
        return fmt.isEmpty() ? DateToStr(value.toDate()) : Date(fmt, value.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        return Date(fmt.isEmpty() ? QString("hh:nn") : fmt, QDate(1899, 12, 30), value.toTime());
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
