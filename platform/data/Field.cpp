/*
 * Converts between the native bytes of a record and typed values such as text, numbers and dates.
 * Typed getters fetch bytes through GetData, which returns false for null. Typed setters build a
 * native buffer and hand it to SetData, which checks that writing is allowed before the dataset
 * stores it; a null buffer clears the field. Blob fields take another path, reading and writing
 * whole byte arrays through the dataset. While OnValidate runs, FValueBuffer redirects reads to
 * the value about to be stored. Conversions a field class does not override end in ConvertError.
 */
#include "platform/data/Field.h"

#include "platform/data/DataSet.h"
#include "platform/data/Formats.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <QScopedValueRollback>

namespace {
// Large enough for any fixed-size native value; text fields use a heap buffer.
struct ValueBuf {
    alignas(8) char small[16] = {};
    std::vector<char> big;
    // Returns zeroed memory for n bytes: the inline array up to 16, the vector beyond that. The
    // pointer lasts only as long as this object and, for the vector, until the next call.
    char* get(int n) {
        if (n <= int(sizeof small)) return small;
        big.assign(size_t(n), 0);
        return big.data();
    }
};
}  // namespace

TField::TField(TFieldType type) : FDataType(type) {}

TField::~TField() = default;

int TField::Index() const {
    if (!FDataSet) return -1;
    const auto& l = FDataSet->Fields();
    for (int i = 0; i < int(l.size()); ++i)
        if (l[size_t(i)] == this) return i;
    return -1;
}

// Moves the field so that value is its final position. With columns A B C D, SetIndex(3) on B
// first leaves A C D, then inserts at 3 to give A C D B. Out-of-range values are clamped to the
// ends, and a field that is in no list is left alone.
void TField::SetIndex(int value) {
    const int current = Index();
    if (current < 0) return;
    auto& list = FDataSet->FFieldList;
    value = std::clamp(value, 0, int(list.size()) - 1);
    if (value == current) return;
    list.erase(list.begin() + current);
    list.insert(list.begin() + value, this);
    // controls that hold the columns in order take them anew
    ++FDataSet->FFieldsGeneration;
    if (FDataSet->Active()) FDataSet->DataEvent(deLayoutChange);
}

// Bytes of the native value in the record. Types without a fixed width, such as text and blobs,
// give 0 here. The widths must agree with what the typed getters and setters copy, for example 2
// bytes for a boolean and 8 for a double.
int TField::DataSize() const {
    switch (FDataType) {
    case ftSmallint: case ftWord: case ftBoolean: return 2;
    case ftInteger: case ftTime: case ftAutoInc: case ftDate: return 4;
    case ftFloat: case ftCurrency: case ftBCD: case ftDateTime: case ftLargeint: return 8;
    default: return 0;
    }
}

void TField::SetDataSet(TDataSet* ds) {
    if (ds == FDataSet) return;
    if (ds) ds->AdoptField(this);
}

// Returns whether there is a value and copies it to buf if one is given. Passing null asks only
// about presence, which is how IsNull uses it. During validation the answer is true without asking
// the dataset.
bool TField::GetData(void* buf) const {
    if (FValueBuffer) {
        // Inside OnValidate: the value about to be stored.
        if (buf) memcpy(buf, FValueBuffer, size_t(DataSize()));
        return true;
    }
    if (!FDataSet) return false;
    return FDataSet->GetFieldData(const_cast<TField*>(this), buf);
}

void TField::CheckWritable() const {
    // DatabaseError must not return, because the next line dereferences FDataSet.
    if (!FDataSet) DatabaseError(QStringLiteral("Field '%1' has no dataset").arg(FieldName));
    const TDataSetState s = FDataSet->State();
    // In these states values are computed or search keys are entered, so the tests below are
    // skipped: even a ReadOnly or non-fkData field can be written, and the dataset need not be in
    // edit or insert mode.
    if (s == dsCalcFields || s == dsFilter || s == dsSetKey || s == dsInternalCalc) return;
    if (FieldKind != fkData && s != dsCalcFields)
        DatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(DisplayLabel()));
    if (s != dsEdit && s != dsInsert)
        DatabaseError(FDataSet->ErrorPrefix() + QStringLiteral("Dataset not in edit or insert mode"));
    if (ReadOnly)
        DatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(DisplayLabel()));
}

// A null buf stores null; Clear depends on this. CheckWritable must come first, as it also
// guarantees that FDataSet is set.
void TField::SetData(const void* buf) {
    CheckWritable();
    FDataSet->SetFieldData(this, buf);
}

void TField::Validate(const void* buf) {
    if (!OnValidate) return;
    // Reads inside the handler see the value being stored; released on every exit.
    static const char zeros[64] = {};
    // A null buf is replaced by zeros because a null FValueBuffer would make GetData read the
    // dataset's current value instead of the one being stored.
    QScopedValueRollback<const void*> reading(FValueBuffer, buf ? buf : zeros);
    OnValidate(this);
}

void TField::Change() {
    if (OnChange) OnChange(this);
}

bool TField::IsNull() const {
    // Blob presence is asked of the dataset directly instead of through GetData. Without a dataset
    // the field counts as null.
    if (IsBlobType(FDataType)) return FDataSet ? const_cast<TDataSet*>(FDataSet)->IsBlobNull(const_cast<TField*>(this)) : true;
    return !GetData(nullptr);
}

void TField::Clear() {
    if (IsBlobType(FDataType)) {
        // This path bypasses SetData, so it has to make the writability check itself before
        // touching FDataSet.
        CheckWritable();
        FDataSet->SetBlobData(this, QByteArray());
        return;
    }
    SetData(nullptr);
}

void TField::ConvertError(const QString& typeName) const {
    throw EDatabaseError(QStringLiteral("Field '%1' cannot be accessed as type %2").arg(DisplayLabel(), typeName));
}

// The base conversions throw, so a field class overrides those its type supports. The getters have
// no return statement and rely on ConvertError never returning.
QString TField::AsString() const { ConvertError("String"); }
void TField::SetAsString(const QString&) { ConvertError("String"); }
qint32 TField::AsInteger() const { ConvertError("Integer"); }
void TField::SetAsInteger(qint32) { ConvertError("Integer"); }
// Falls back on AsInteger. A class that implements AsInteger through AsLargeInt must override
// both, as TStringField does, or the two would call each other without end.
qint64 TField::AsLargeInt() const { return AsInteger(); }
void TField::SetAsLargeInt(qint64 v) {
    // Checked before narrowing: 3000000000 is refused here, where a plain cast to 32 bits would
    // turn it into -1294967296.
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        throw EDatabaseError(QStringLiteral("%1 is not a valid value for field '%2'").arg(v).arg(DisplayLabel()));
    SetAsInteger(qint32(v));
}
double TField::AsFloat() const { ConvertError("Float"); }
void TField::SetAsFloat(double) { ConvertError("Float"); }
bool TField::AsBoolean() const { ConvertError("Boolean"); }
void TField::SetAsBoolean(bool) { ConvertError("Boolean"); }
QDateTime TField::AsDateTime() const { ConvertError("DateTime"); }
QDate TField::AsDate() const { return AsDateTime().date(); }
void TField::SetAsDateTime(const QDateTime&) { ConvertError("DateTime"); }
QVariant TField::AsVariant() const { ConvertError("Variant"); }
void TField::SetAsVariant(const QVariant&) { ConvertError("Variant"); }
QByteArray TField::AsBytes() const { return AsString().toUtf8(); }
void TField::SetAsBytes(const QByteArray& v) { SetAsString(QString::fromUtf8(v)); }

QString TField::GetText(bool displayText) const {
    // The handler replaces the default text entirely and is called for null values too, so it has
    // to deal with them itself.
    if (OnGetText) {
        QString t;
        OnGetText(const_cast<TField*>(this), t, displayText);
        return t;
    }
    return IsNull() ? QString() : AsString();
}

void TField::SetText(const QString& v) {
    // With a handler set, nothing is stored here; the handler has to write the field itself.
    if (OnSetText) OnSetText(this, v);
    else SetAsString(v);
}

// ---------------------------------------------------------------- TStringField

QString TStringField::AsString() const {
    ValueBuf b;
    // Size counts UTF-8 bytes, not characters, and the extra byte holds the terminator.
    char* p = b.get(Size + 1);
    if (!GetData(p)) return QString();
    return QString::fromUtf8(p, BoundedLength(p, Size));
}

void TStringField::SetAsString(const QString& v) {
    // Text beyond Size bytes is cut. With Size 5, four two-byte letters need 8 bytes, so they
    // cannot all be kept. The memcpy below relies on Utf8Prefix returning at most Size bytes, and
    // the zeroed extra byte ends the string. Empty text is passed on as an empty buffer, not as
    // null, unlike in the numeric and date fields.
    const QByteArray u = Utf8Prefix(v.toUtf8(), Size);
    std::vector<char> buf(size_t(Size) + 1, 0);
    memcpy(buf.data(), u.constData(), size_t(u.size()));
    SetData(buf.data());
}

qint32 TStringField::AsInteger() const { return qint32(AsLargeInt()); }
qint64 TStringField::AsLargeInt() const {
    const QString s = AsString();
    // Blank text, and so a null field, reads as 0 instead of raising a conversion error.
    return s.trimmed().isEmpty() ? 0 : StrToInt64(s);
}
double TStringField::AsFloat() const {
    const QString s = AsString();
    return s.trimmed().isEmpty() ? 0 : StrToFloat(s);
}
bool TStringField::AsBoolean() const {
    const QString s = AsString().trimmed().toUpper();
    if (s.isEmpty()) return false;
    // Only the first letter counts, so "Yes", "y" and "True" are all true. The digits must match
    // exactly: "1" is true, but "10" matches neither test and throws.
    if (s.startsWith(u'T') || s.startsWith(u'Y') || s == QLatin1String("1")) return true;
    if (s.startsWith(u'F') || s.startsWith(u'N') || s == QLatin1String("0")) return false;
    throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(AsString()));
}
QDateTime TStringField::AsDateTime() const { return StrToDateTime(AsString()); }
void TStringField::SetAsDateTime(const QDateTime& v) { SetAsString(DateTimeToStr(v)); }
QString TStringField::FloatToStrValue(double v) { return FloatToStr(v); }
QVariant TStringField::AsVariant() const { return IsNull() ? QVariant() : QVariant(AsString()); }
// Dates go through DateToStr and DateTimeToStr instead of QVariant::toString, which would produce
// ISO text in place of the format used elsewhere for fields.
void TStringField::SetAsVariant(const QVariant& v) {
    if (v.isNull()) Clear();
    else if (v.typeId() == QMetaType::Double) SetAsFloat(v.toDouble());
    else if (v.typeId() == QMetaType::QDate) SetAsString(DateToStr(v.toDate()));
    else if (v.typeId() == QMetaType::QDateTime) SetAsDateTime(v.toDateTime());
    else if (v.typeId() == QMetaType::Bool) SetAsBoolean(v.toBool());
    else SetAsString(v.toString());
}

// ---------------------------------------------------------------- TIntegerField

qint64 TIntegerField::AsLargeInt() const {
    alignas(8) char b[8] = {};
    if (!GetData(b)) return 0;
    // The buffer fits the widest type, and just the bytes of the actual type are taken from it.
    // Signedness matters: the bytes FF FF read as -1 for ftSmallint but as 65535 for ftWord.
    switch (DataType()) {
    case ftSmallint: { qint16 v; memcpy(&v, b, 2); return v; }
    case ftWord: { quint16 v; memcpy(&v, b, 2); return v; }
    case ftLargeint: { qint64 v; memcpy(&v, b, 8); return v; }
    default: { qint32 v; memcpy(&v, b, 4); return v; }
    }
}

void TIntegerField::SetAsLargeInt(qint64 v) {
    qint64 lo, hi;
    switch (DataType()) {
    case ftSmallint: lo = -32768; hi = 32767; break;
    case ftWord: lo = 0; hi = 65535; break;
    case ftLargeint: lo = std::numeric_limits<qint64>::min(); hi = std::numeric_limits<qint64>::max(); break;
    default: lo = std::numeric_limits<qint32>::min(); hi = std::numeric_limits<qint32>::max(); break;
    }
    // Both limits at 0 mean no extra range. As soon as one is set, the other's 0 is a real bound:
    // MaxValue 100 alone allows 0 to 100. The limits can only narrow the type's range, so MaxValue
    // 100000 on an ftWord field still stops at 65535.
    if (MinValue != 0 || MaxValue != 0) { lo = std::max(lo, MinValue); hi = std::min(hi, MaxValue); }
    if (v < lo || v > hi)
        throw EDatabaseError(QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                                 .arg(v).arg(DisplayLabel()).arg(lo).arg(hi));
    alignas(8) char b[8] = {};
    // The range test above ensures that these narrowing casts keep the value.
    switch (DataType()) {
    case ftSmallint: { qint16 x = qint16(v); memcpy(b, &x, 2); break; }
    case ftWord: { quint16 x = quint16(v); memcpy(b, &x, 2); break; }
    case ftLargeint: memcpy(b, &v, 8); break;
    default: { qint32 x = qint32(v); memcpy(b, &x, 4); break; }
    }
    SetData(b);
}

void TIntegerField::SetAsFloat(double v) {
    // llround has no defined result for NaN, infinities or values outside 64 bits, so they are
    // refused first. The bound lies just below 2^63, about 9.223e18.
    if (!std::isfinite(v) || std::fabs(v) > 9.2e18)
        throw EDatabaseError(QStringLiteral("%1 is not a valid value for field '%2'").arg(FloatToStr(v), DisplayLabel()));
    SetAsLargeInt(qint64(std::llround(v)));
}

QString TIntegerField::AsString() const { return IsNull() ? QString() : QString::number(AsLargeInt()); }

void TIntegerField::SetAsString(const QString& v) {
    // Blank input means null, not 0 and not an error.
    if (v.trimmed().isEmpty()) { Clear(); return; }
    qint64 x;
    if (!TryStrToInt64(v, x))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(v));
    SetAsLargeInt(x);
}

QString TIntegerField::GetText(bool displayText) const {
    if (OnGetText) return TField::GetText(displayText);
    if (IsNull()) return QString();
    // Edit text uses EditFormat but falls back on DisplayFormat when that is empty; display text
    // uses DisplayFormat only. With neither format the plain digits are returned.
    const QString& fmt = displayText || EditFormat.isEmpty() ? DisplayFormat : EditFormat;
    if (fmt.isEmpty()) return AsString();
    return FormatFloat(fmt, double(AsLargeInt()));
}

QVariant TIntegerField::AsVariant() const {
    if (IsNull()) return QVariant();
    // Only ftLargeint yields a 64-bit variant; the other integer types fit in an int.
    if (DataType() == ftLargeint) return QVariant(qlonglong(AsLargeInt()));
    return QVariant(int(AsLargeInt()));
}

void TIntegerField::SetAsVariant(const QVariant& v) {
    if (v.isNull()) Clear();
    else if (v.typeId() == QMetaType::QString) SetAsString(v.toString());
    else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) SetAsFloat(v.toDouble());
    else SetAsLargeInt(v.toLongLong());
}

// ---------------------------------------------------------------- TFloatField

double TFloatField::AsFloat() const {
    double v = 0;
    if (!GetData(&v)) return 0;
    return v;
}

void TFloatField::SetAsFloat(double v) { SetData(&v); }

// Rounds to the nearest whole number with halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
qint32 TFloatField::AsInteger() const { return qint32(std::llround(AsFloat())); }
qint64 TFloatField::AsLargeInt() const { return qint64(std::llround(AsFloat())); }
QString TFloatField::AsString() const { return IsNull() ? QString() : FloatToStr(AsFloat()); }

void TFloatField::SetAsString(const QString& v) {
    if (v.trimmed().isEmpty()) { Clear(); return; }
    SetAsFloat(StrToFloat(v));
}

QString TFloatField::GetText(bool displayText) const {
    if (OnGetText) return TField::GetText(displayText);
    if (IsNull()) return QString();
    const QString& fmt = displayText || EditFormat.isEmpty() ? DisplayFormat : EditFormat;
    if (fmt.isEmpty()) {
        // Currency matters only for display text without a DisplayFormat. Edit text stays plain,
        // without grouping, so that SetAsString can parse it again.
        if (displayText && Currency) return FormatFloat(QStringLiteral("#,0.00;-#,0.00"), AsFloat());
        return AsString();
    }
    return FormatFloat(fmt, AsFloat());
}

QVariant TFloatField::AsVariant() const { return IsNull() ? QVariant() : QVariant(AsFloat()); }
void TFloatField::SetAsVariant(const QVariant& v) {
    if (v.isNull()) Clear();
    else if (v.typeId() == QMetaType::QString) SetAsString(v.toString());
    else {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
        SetAsFloat(d);
    }
}

// ---------------------------------------------------------------- TBooleanField

bool TBooleanField::AsBoolean() const {
    // Stored as a 16-bit integer, matching DataSize. Anything but 0 reads as true, while
    // SetAsBoolean writes just 0 or 1.
    qint16 v = 0;
    if (!GetData(&v)) return false;
    return v != 0;
}

void TBooleanField::SetAsBoolean(bool v) {
    qint16 x = v ? 1 : 0;
    SetData(&x);
}

QString TBooleanField::AsString() const {
    if (IsNull()) return QString();
    // DisplayValues holds the true text, a semicolon and the false text. For "Yes;No" the
    // semicolon is at 3, so left(3) gives "Yes" and mid(4) gives "No". Without a semicolon the
    // whole string is the true text and false shows as empty.
    const QString dv = DisplayValues.isEmpty() ? QStringLiteral("True;False") : DisplayValues;
    const int semi = dv.indexOf(u';');
    const QString t = semi < 0 ? dv : dv.left(semi);
    const QString f = semi < 0 ? QString() : dv.mid(semi + 1);
    return AsBoolean() ? t : f;
}

void TBooleanField::SetAsString(const QString& v) {
    const QString s = v.trimmed();
    if (s.isEmpty()) { Clear(); return; }
    const QString dv = DisplayValues.isEmpty() ? QStringLiteral("True;False") : DisplayValues;
    const int semi = dv.indexOf(u';');
    const QString t = semi < 0 ? dv : dv.left(semi);
    const QString f = semi < 0 ? QString() : dv.mid(semi + 1);
    // Accepts the full text or a leading part of it, ignoring case, so "t" or "fal" work with the
    // default texts. True is tested first and wins a shared beginning: with "Open;Off", "o" is
    // true and "of" is false.
    if (s.compare(t, Qt::CaseInsensitive) == 0 || (t.size() && s.size() < t.size() && t.startsWith(s, Qt::CaseInsensitive)))
        SetAsBoolean(true);
    else if (s.compare(f, Qt::CaseInsensitive) == 0 || (f.size() && s.size() < f.size() && f.startsWith(s, Qt::CaseInsensitive)))
        SetAsBoolean(false);
    else
        throw EConvertError(QStringLiteral("'%1' is not a valid boolean value for field '%2'").arg(v, DisplayLabel()));
}

QVariant TBooleanField::AsVariant() const { return IsNull() ? QVariant() : QVariant(AsBoolean()); }
void TBooleanField::SetAsVariant(const QVariant& v) {
    if (v.isNull()) Clear();
    else if (v.typeId() == QMetaType::QString) SetAsString(v.toString());
    else SetAsBoolean(v.toBool());
}

// ---------------------------------------------------------------- TDateTimeField

QDateTime TDateTimeField::AsDateTime() const {
    alignas(8) char b[8] = {};
    if (!GetData(b)) return QDateTime();
    // Three storage forms: ftDate is a 32-bit day number, ftTime is 32-bit milliseconds since
    // midnight, and the rest is a double read by MSecsToDateTime. SetAsDateTime must write the
    // same forms. A day number of 0 or less yields an invalid QDateTime, and a pure time is given
    // the fixed date 1899-12-30.
    switch (DataType()) {
    case ftDate: { qint32 d; memcpy(&d, b, 4); return d > 0 ? QDateTime(DayNumberToDate(d), QTime(0, 0)) : QDateTime(); }
    case ftTime: { qint32 ms; memcpy(&ms, b, 4); return QDateTime(QDate(1899, 12, 30), QTime::fromMSecsSinceStartOfDay(ms)); }
    default: { double v; memcpy(&v, b, 8); return MSecsToDateTime(v); }
    }
}

// Decodes ftDate and ftTime values straight into d and t without building a QDateTime. False
// covers other types, null and unusable values; callers then fall back on AsDateTime.
bool TDateTimeField::ReadDateOrTime(QDate& d, QTime& t) const {
    if (DataType() != ftDate && DataType() != ftTime) return false;
    alignas(8) char b[8] = {};
    if (!GetData(b)) return false;
    qint32 v;
    memcpy(&v, b, 4);
    if (DataType() == ftDate) {
        if (v <= 0) return false;
        d = DayNumberToDate(v);
        t = QTime(0, 0);
        return d.isValid();
    }
    d = QDate(1899, 12, 30);
    t = QTime::fromMSecsSinceStartOfDay(v);
    return t.isValid();
}

QDate TDateTimeField::AsDate() const {
    QDate d;
    QTime t;
    return ReadDateOrTime(d, t) ? d : AsDateTime().date();
}

void TDateTimeField::SetAsDateTime(const QDateTime& v) {
    // An invalid date-time stores null.
    if (!v.isValid()) { Clear(); return; }
    alignas(8) char b[8] = {};
    switch (DataType()) {
    // Only the part that the type holds is kept: a date field drops the time of day, and a time
    // field drops the date.
    case ftDate: { qint32 d = DateToDayNumber(v.date()); memcpy(b, &d, 4); break; }
    case ftTime: { qint32 ms = v.time().msecsSinceStartOfDay(); memcpy(b, &ms, 4); break; }
    default: { double x = DateTimeToMSecs(v); memcpy(b, &x, 8); break; }
    }
    SetData(b);
}

double TDateTimeField::AsFloat() const { return IsNull() ? 0 : DateTimeToFloat(AsDateTime()); }
void TDateTimeField::SetAsFloat(double v) { SetAsDateTime(FloatToDateTime(v)); }

// OnGetText therefore shapes AsString as well, unlike in the integer and float fields. A handler
// on a date field must read the value another way, such as AsDateTime, or it would call itself
// again.
QString TDateTimeField::AsString() const { return GetText(false); }

void TDateTimeField::SetAsString(const QString& v) {
    if (v.trimmed().isEmpty()) { Clear(); return; }
    // The text is parsed according to the field's type, so a time field expects a time alone. The
    // date 1899-12-30 only fills the QDateTime and is dropped again when stored.
    switch (DataType()) {
    case ftDate: SetAsDateTime(QDateTime(StrToDate(v), QTime(0, 0))); break;
    case ftTime: SetAsDateTime(QDateTime(QDate(1899, 12, 30), StrToTime(v))); break;
    default: SetAsDateTime(StrToDateTime(v)); break;
    }
}

QString TDateTimeField::GetText(bool displayText) const {
    if (OnGetText) return TField::GetText(displayText);
    if (IsNull()) return QString();
    QDate d;
    QTime t;
    if (ReadDateOrTime(d, t)) {
        if (displayText && !DisplayFormat.isEmpty()) return FormatDateTime(DisplayFormat, d, t);
        return DataType() == ftDate ? DateToStr(d) : TimeToStr(t);
    }
    const QDateTime dt = AsDateTime();
    if (displayText && !DisplayFormat.isEmpty()) return FormatDateTime(DisplayFormat, dt);
    // The date and time cases are reached only when ReadDateOrTime failed on a non-null value, for
    // example a day number of 0.
    switch (DataType()) {
    case ftDate: return DateToStr(dt.date());
    case ftTime: return TimeToStr(dt.time());
    default: return DateTimeToStr(dt);
    }
}

QVariant TDateTimeField::AsVariant() const {
    if (IsNull()) return QVariant();
    QDate d;
    QTime t;
    // The variant's type follows the field's type, QDate or QTime, and SetAsVariant accepts both,
    // so a value can be copied between fields.
    if (ReadDateOrTime(d, t)) return DataType() == ftDate ? QVariant(d) : QVariant(t);
    const QDateTime dt = AsDateTime();
    switch (DataType()) {
    case ftDate: return QVariant(dt.date());
    case ftTime: return QVariant(dt.time());
    default: return QVariant(dt);
    }
}

void TDateTimeField::SetAsVariant(const QVariant& v) {
    if (v.isNull()) { Clear(); return; }
    switch (v.typeId()) {
    case QMetaType::QString: SetAsString(v.toString()); break;
    case QMetaType::QDate: SetAsDateTime(QDateTime(v.toDate(), QTime(0, 0))); break;
    case QMetaType::QTime: SetAsDateTime(QDateTime(QDate(1899, 12, 30), v.toTime())); break;
    // Numbers are taken in the same float form that AsFloat returns.
    case QMetaType::Double: case QMetaType::Int: case QMetaType::LongLong: SetAsFloat(v.toDouble()); break;
    default: SetAsDateTime(v.toDateTime()); break;
    }
}

// ---------------------------------------------------------------- TBytesField

QByteArray TBytesField::AsBytes() const {
    QByteArray b(Size, '\0');
    if (!GetData(b.data())) return QByteArray();
    return b;
}

void TBytesField::SetAsBytes(const QByteArray& v) {
    // The stored value is exactly Size bytes. With Size 4, the bytes 41 42 become 41 42 00 00, and
    // a six-byte value loses its last two. Padding is kept, so AsBytes returns it as well.
    QByteArray b(Size, '\0');
    memcpy(b.data(), v.constData(), size_t(std::min<qsizetype>(v.size(), Size)));
    SetData(b.constData());
}

QVariant TBytesField::AsVariant() const { return IsNull() ? QVariant() : QVariant(AsBytes()); }

// ---------------------------------------------------------------- TBlobField

QByteArray TBlobField::AsBytes() const {
    if (!DataSet()) return QByteArray();
    return DataSet()->GetBlobData(const_cast<TBlobField*>(this));
}

void TBlobField::SetAsBytes(const QByteArray& v) {
    // Blob writes do not pass through SetData, so the check is made here; it also stops a field
    // without a dataset before DataSet() is dereferenced.
    CheckWritable();
    DataSet()->SetBlobData(this, v);
}

bool TBlobField::IsBlobNull() const { return IsNull(); }

QString TBlobField::AsString() const {
    const QByteArray b = AsBytes();
    // Text blobs are UTF-8. The others use Latin-1, which maps each byte to one character, so byte
    // E9 becomes U+00E9 and SetAsString turns it back into E9.
    if (DataType() == ftMemo || DataType() == ftFmtMemo || DataType() == ftOraClob) return QString::fromUtf8(b);
    return QString::fromLatin1(b);
}

void TBlobField::SetAsString(const QString& v) {
    if (DataType() == ftMemo || DataType() == ftFmtMemo || DataType() == ftOraClob) SetAsBytes(v.toUtf8());
    else SetAsBytes(v.toLatin1());
}

QString TBlobField::GetText(bool displayText) const {
    if (OnGetText) return TField::GetText(displayText);
    // Display text is a fixed marker that does not depend on the content, so the blob is not read
    // for it and a null blob shows it too. The content itself is returned only as edit text.
    if (DataType() == ftMemo || DataType() == ftFmtMemo) return displayText ? QStringLiteral("(MEMO)") : AsString();
    if (displayText) return DataType() == ftGraphic ? QStringLiteral("(GRAPHIC)") : QStringLiteral("(BLOB)");
    return AsString();
}

QVariant TBlobField::AsVariant() const {
    if (IsNull()) return QVariant();
    if (DataType() == ftMemo || DataType() == ftFmtMemo) return QVariant(AsString());
    return QVariant(AsBytes());
}

void TBlobField::SetAsVariant(const QVariant& v) {
    if (v.isNull()) Clear();
    else if (v.typeId() == QMetaType::QByteArray) SetAsBytes(v.toByteArray());
    else SetAsString(v.toString());
}

// Creates the field object for a column type, and the caller takes over the returned pointer. Size
// is applied only to types whose length varies; memo types ignore it, and a GUID field keeps its
// own default unless size is positive. Types not listed give nullptr, so callers must test the
// result.
TField* CreateFieldOfType(TFieldType t, int size) {
    TField* f = nullptr;
    switch (t) {
    case ftString: case ftFixedChar: case ftWideString: f = new TStringField(t); f->Size = size; break;
    case ftGuid: f = new TGuidField(); if (size > 0) f->Size = size; break;
    case ftSmallint: f = new TSmallintField(); break;
    case ftInteger: f = new TIntegerField(); break;
    case ftWord: f = new TWordField(); break;
    case ftAutoInc: f = new TAutoIncField(); break;
    case ftLargeint: f = new TLargeintField(); break;
    case ftFloat: f = new TFloatField(); break;
    case ftCurrency: f = new TCurrencyField(); break;
    case ftBCD: f = new TBCDField(); break;
    case ftBoolean: f = new TBooleanField(); break;
    case ftDate: f = new TDateField(); break;
    case ftTime: f = new TTimeField(); break;
    case ftDateTime: f = new TDateTimeField(); break;
    case ftBytes: f = new TBytesField(); f->Size = size; break;
    case ftMemo: case ftFmtMemo: case ftOraClob: f = new TBlobField(t); break;
    case ftGraphic: f = new TGraphicField(); break;
    case ftVarBytes: case ftBlob: case ftTypedBinary: case ftDataSet: case ftOraBlob: f = new TBlobField(t); f->Size = size; break;
    default: return nullptr;
    }
    return f;
}
