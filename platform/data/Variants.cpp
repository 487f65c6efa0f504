#include "platform/data/Variants.h"
#include "platform/data/Formats.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

bool VarIsNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

bool VarIsNumeric(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Bool: case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool VarIsDate(const QVariant& v) {
    const int t = v.typeId();
    return t == QMetaType::QDate || t == QMetaType::QDateTime || t == QMetaType::QTime;
}

bool VarIsText(const QVariant& v) {
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray;
}

static QDateTime AsDateTime(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::QDate: return QDateTime(v.toDate(), QTime(0, 0));
    case QMetaType::QTime: return QDateTime(QDate(1899, 12, 30), v.toTime());
    default: return v.toDateTime();
    }
}

double VarToFloat(const QVariant& v) {
    if (VarIsNull(v)) return 0;
    if (VarIsDate(v)) return DateTimeToFloat(AsDateTime(v));
    if (VarIsText(v)) { double d = 0; TryStrToFloat(v.toString(), d); return d; }
    return v.toDouble();
}

QString VarToStr(const QVariant& v) {
    if (VarIsNull(v)) return QString();
    switch (v.typeId()) {
    case QMetaType::Double: case QMetaType::Float: return FloatToStr(v.toDouble());
    case QMetaType::QDate: return DateToStr(v.toDate());
    case QMetaType::QTime: return TimeToStr(v.toTime());
    case QMetaType::QDateTime: return DateTimeToStr(v.toDateTime());
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray: return QString::fromUtf8(v.toByteArray());
    default: return v.toString();
    }
}

static int Sign(double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

static bool IsIntegral(const QVariant& v) {
    const int t = v.typeId();
    return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Short || t == QMetaType::Bool ||
           t == QMetaType::UInt || t == QMetaType::UShort || t == QMetaType::Long;
}

int VarCompareValue(const QVariant& a, const QVariant& b) {
    const bool an = VarIsNull(a) || (VarIsText(a) && a.toString().isEmpty());
    const bool bn = VarIsNull(b) || (VarIsText(b) && b.toString().isEmpty());
    if (VarIsNull(a) || VarIsNull(b)) {
        if (an && bn) return 0;
        return VarIsNull(a) ? -1 : 1;
    }
    if (VarIsText(a) && VarIsText(b)) {
        const int c = a.toString().compare(b.toString(), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (IsIntegral(a) && IsIntegral(b)) {
        const qlonglong x = a.toLongLong(), y = b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const bool aNum = VarIsNumeric(a) || VarIsDate(a);
    const bool bNum = VarIsNumeric(b) || VarIsDate(b);
    if (aNum && bNum) return Sign(VarToFloat(a) - VarToFloat(b));
    // One text, one number or date: read the text as the other's kind when it can be.
    const QVariant& text = aNum ? b : a;
    const QVariant& other = aNum ? a : b;
    double tv = 0;
    bool ok = false;
    if (VarIsDate(other)) {
        QDateTime dt;
        ok = TryStrToDateTime(text.toString(), dt);
        if (ok) tv = DateTimeToFloat(dt);
    } else {
        ok = TryStrToFloat(text.toString(), tv);
    }
    if (ok) {
        const int c = Sign(tv - VarToFloat(other));
        return aNum ? -c : c;
    }
    const int c = VarToStr(a).compare(VarToStr(b), Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
