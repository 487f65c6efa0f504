/*
 * Keeps named, typed SQL parameters, carries them as bytes over the wire and writes them into SQL
 * text as literals. An item stores its value in a form chosen by its data type (decimal digits, a
 * packed double, True/False or UTF-8 text), so value, type and null flag have to change together,
 * and the getters convert on reading. Loaders parse everything before they adopt the items, so
 * failing input leaves the list as it was. Substitution first turns the items into literals
 * according to the list's Settings, then replaces the :names in one pass per line, carrying the
 * quote state along.
 */
#include "ThinNet/wire/ThinParamList.h"
#include "ThinNet/wire/ThinRoutines.h"

#include <QRegularExpression>
#include <QtEndian>
#include <QtGlobal>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

using FT = TThinFieldType;

namespace {

// Separates the header fields of an item. A name must not contain it, while a value may, because
// the value is taken by its length and not by searching for an end mark.
constexpr char ItemSep = '\x06';
const QString ZeroGuid = QStringLiteral("{00000000-0000-0000-0000-000000000000}");

// The program's fixed formats (set once at start-up whatever the locale says).
const QString ShortDateFormat = QStringLiteral("MM/dd/yy");
const QString LongTimeFormat = QStringLiteral("hh:mm");
const QString USDateFormat = QStringLiteral("MM/dd/yyyy");
const QString USDateTimeFormat = QStringLiteral("MM/dd/yyyy hh:mm:ss");

// The handler is one for the whole process, shared by every list. Keeping it as a local static
// means it is constructed on first use, whatever the order in which other static objects start up.
std::function<void(const QString&)>& MessageHandler()
{
    static std::function<void(const QString&)> handler;
    return handler;
}

void ShowMessage(const QString& text)
{
    // The text goes through "%s" in the fallback, so a percent sign in the message is not read as
    // a format.
    if (MessageHandler())
        MessageHandler()(text);
    else
        qWarning("%s", qPrintable(text));
}

bool IsIntegerType(FT t)
{
    return t == FT::ftSmallint || t == FT::ftInteger || t == FT::ftWord || t == FT::ftAutoInc
        || t == FT::ftLargeint;
}

// Types whose value is the packed double.
bool IsPackedType(FT t)
{
    return t == FT::ftFloat || t == FT::ftCurrency || t == FT::ftBCD || t == FT::ftDate
        || t == FT::ftTime || t == FT::ftDateTime;
}

bool IsDateType(FT t) { return t == FT::ftDate || t == FT::ftTime || t == FT::ftDateTime; }

// Groups the data types by the form of their stored bytes. SetValue compares families to decide
// whether a value has to be repacked: two types of one family can swap the type tag and keep the
// bytes.
enum class Family { Text, Integer, Packed, Boolean };
Family FamilyOf(FT t)
{
    if (IsIntegerType(t)) return Family::Integer;
    if (IsPackedType(t)) return Family::Packed;
    if (t == FT::ftBoolean) return Family::Boolean;
    return Family::Text;
}

// Surrounding blanks are accepted, but the rest must be a whole decimal number within 64 bits;
// "2.6" or an empty text returns false. On failure out has still been overwritten, so callers test
// the result before they use it.
bool ParseInt64(const QByteArray& text, qint64& out)
{
    bool ok = false;
    out = text.trimmed().toLongLong(&ok, 10);
    return ok;
}

bool ParseDouble(const QString& text, double& out)
{
    bool ok = false;
    out = text.trimmed().toDouble(&ok);  // C locale: '.' decimals whatever the system says
    return ok;
}

QString FloatText(double v)
{
    // Negative zero also ends here and is written as "0".
    if (v == 0)
        return QStringLiteral("0");
    const double a = std::fabs(v);
    // Plain notation is used from 0.00001 up to just below 1e15, with the fewest digits that read
    // back to the same double: 1234.5 gives "1234.5", while 1e15 falls through to the exponent
    // form "1e+15". Infinity and NaN fall through too and give words, which ParamLiteral then
    // quotes because IsNumberText refuses them.
    if (std::isfinite(v) && a >= 1e-5 && a < 1e15)
        return QString::number(v, 'f', QLocale::FloatingPointShortest);
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

bool IsNumberText(const QString& t)
{
    // Takes "12", "-12.", ".5" and "1e-7"; refuses an empty text, a lone sign or point, and words
    // such as "nan". ParamLiteral relies on this to decide what may stand in a statement without
    // quotes.
    static const QRegularExpression re(
        QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    return re.match(t).hasMatch();
}

// Two-digit years fall within fifty years before or after the current year.
int WindowYear(int y, int digits)
{
    // The digits as typed count, not the value: "0030" stays the year 30, while "30" is moved into
    // the window.
    if (digits > 2)
        return y;
    // With 2025 as the current year the window starts at 1975. A typed 80 becomes 1900 + 80 = 1980
    // and stays; a typed 30 becomes 1930, lies before 1975 and moves on to 2030.
    const int century = QDate::currentDate().year() - 50;
    y += century / 100 * 100;
    if (y < century)
        y += 100;
    return y;
}

// Reads month/day with an optional year, or year-month-day with a four-digit year. The patterns
// check the shape alone; QDate then refuses impossible days such as 2/30. A missing year means the
// current one.
bool ParseDateText(const QString& s, QDate& out)
{
    static const QRegularExpression us(QStringLiteral("^(\\d{1,2})/(\\d{1,2})(?:/(\\d{1,4}))?$"));
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    auto m = us.match(s);
    if (m.hasMatch()) {
        int y = QDate::currentDate().year();
        if (m.capturedLength(3) > 0)
            y = WindowYear(m.captured(3).toInt(), int(m.capturedLength(3)));
        out = QDate(y, m.captured(1).toInt(), m.captured(2).toInt());
        return out.isValid();
    }
    m = iso.match(s);
    if (m.hasMatch()) {
        out = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        return out.isValid();
    }
    return false;
}

// Reads hours and minutes with optional seconds, up to three digits of fraction and an AM or PM
// mark in either case. Without a mark QTime's own check limits the hour to 0..23.
bool ParseTimeText(const QString& s, QTime& out)
{
    static const QRegularExpression re(
        QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.(\\d{1,3}))?)?\\s*(AM|PM|A|P)?$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(s);
    if (!m.hasMatch())
        return false;
    int h = m.captured(1).toInt();
    const QString ap = m.captured(5).toUpper();
    if (!ap.isEmpty()) {
        if (h < 1 || h > 12)
            return false;
        // The hour modulo 12 puts both twelves right: 12 AM becomes 0, 12 PM becomes 0 + 12 = 12,
        // and 1 PM becomes 13.
        h = h % 12 + (ap.startsWith('P') ? 12 : 0);
    }
    // The fraction is padded on the right, because ".5" means 500 milliseconds and not 5.
    const int ms = m.capturedLength(4) ? m.captured(4).leftJustified(3, '0').toInt() : 0;
    out = QTime(h, m.captured(2).toInt(), m.capturedLength(3) ? m.captured(3).toInt() : 0, ms);
    return out.isValid();
}

// The first blank parts the date from the time, so a date may not hold blanks, while the time part
// may: "3/4/2024 1:05 PM" gives March 4 at 13:05. A date by itself stands for midnight, and out is
// written only when both parts were read.
bool ParseDateTimeText(const QString& s, QDateTime& out)
{
    const QString t = s.trimmed();
    const qsizetype blank = t.indexOf(QRegularExpression(QStringLiteral("\\s")));
    QDate d;
    if (!ParseDateText(blank < 0 ? t : t.left(blank), d))
        return false;
    QTime tm(0, 0);
    if (blank >= 0 && !ParseTimeText(t.mid(blank).trimmed(), tm))
        return false;
    out = QDateTime(d, tm);
    return true;
}

// --- whole-name replacement -------------------------------------------------

bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }
bool IsNameChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_'
        || u == '$' || u >= 0x80;  // bytes of a UTF-8 letter
}

// One pass over the text: at each ':' outside single-quoted text the longest name
// that stands there as a whole name is replaced (the first such in list order on a
// tie).  Replacements are copied out, never scanned again.  `inQuote` carries the
// quote state from one line to the next.
template <class S>
int ReplaceNames(S& text, const std::vector<std::pair<S, S>>& names, bool& inQuote)
{
    S out;
    int count = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const auto c = text.at(i);
        if (c == '\'') {
            // A doubled quote inside quoted text switches the state off and on again, so the text
            // after it still counts as quoted without a special case.
            inQuote = !inQuote;
        } else if (!inQuote && c == ':') {
            int best = -1;
            qsizetype bestLen = 0;
            for (int k = 0; k < int(names.size()); ++k) {
                const S& name = names[size_t(k)].first;
                const qsizetype len = name.size();
                // An empty name never matches. Skipping names no longer than the best so far makes
                // the longest win and leaves a tie to the earlier entry; the last test keeps the
                // comparison below inside the text.
                if (len == 0 || len <= bestLen || i + 1 + len > n)
                    continue;
                // The comparison is exact, upper and lower case included, unlike FindParam.
                if (!std::equal(name.begin(), name.end(), text.begin() + i + 1))
                    continue;
                // The character after the name must not continue it: in ":ID2" the name ID is
                // refused because of the 2. Length still has to decide for names with other
                // characters in them: in ":A-B" both A and A-B would stand whole, and A-B is
                // taken.
                if (i + 1 + len < n && IsNameChar(text.at(i + 1 + len)))
                    continue;
                best = k;
                bestLen = len;
            }
            if (best >= 0) {
                // The copy starts at the first replacement, with everything before it. A text
                // without a match is neither copied nor changed, and the count of 0 tells the
                // caller so.
                if (count == 0)
                    out = text.left(i);
                out += names[size_t(best)].second;
                ++count;
                i += 1 + bestLen;
                continue;
            }
        }
        if (count > 0)
            out += c;
        ++i;
    }
    if (count > 0)
        text = out;
    return count;
}

QString ListText(const QStringList& lines)
{
    QString t;
    for (const QString& l : lines)
        t += l + QStringLiteral("\r\n");
    return t;
}

[[noreturn]] void BadText(const QString& what)
{
    throw EThinParamListError(QStringLiteral("Bad parameter list text: ") + what);
}

// The integer of a header field of an item; the Part reads a non-number as 0.
int HeaderInt(const QByteArray& field)
{
    bool ok = false;
    const int v = field.toInt(&ok, 10);
    return ok ? v : 0;
}

// One item of a ParamListText: name, data type, param type, null flag, value length,
// value.  `where` is the 1-based byte position of the item, for the messages.
std::unique_ptr<TThinParamItem> ParseItem(const QByteArray& item, qsizetype where)
{
    qsizetype seps[5];
    qsizetype from = 0;
    // The search stops after the fifth separator, so further bytes 0x06 belong to the value.
    for (int k = 0; k < 5; ++k) {
        seps[k] = item.indexOf(ItemSep, from);
        if (seps[k] < 0)
            BadText(QStringLiteral("the item at byte %1 has %2 of its 6 fields").arg(where).arg(k + 1));
        from = seps[k] + 1;
    }
    const QString name = QString::fromUtf8(item.left(seps[0]));
    const int dt = HeaderInt(item.mid(seps[0] + 1, seps[1] - seps[0] - 1));
    const int pt = HeaderInt(item.mid(seps[1] + 1, seps[2] - seps[1] - 1));
    const int null = HeaderInt(item.mid(seps[2] + 1, seps[3] - seps[2] - 1));
    const QByteArray lenField = item.mid(seps[3] + 1, seps[4] - seps[3] - 1);
    if (dt < 0 || dt > ThinFieldTypeMax)
        BadText(QStringLiteral("item '%1' has the unknown data type %2").arg(name).arg(dt));
    if (pt < 0 || pt > ThinParamTypeMax)
        BadText(QStringLiteral("item '%1' has the unknown parameter type %2").arg(name).arg(pt));
    bool ok = false;
    const qint64 m = lenField.toLongLong(&ok, 10);
    if (!ok)
        BadText(QStringLiteral("item '%1' has the value length '%2', not a number")
                    .arg(name, QString::fromLatin1(lenField.left(20).toPercentEncoding())));
    if (m < 0)
        BadText(QStringLiteral("item '%1' has the negative value length %2").arg(name).arg(m));
    // The declared length must equal the bytes that remain, neither more nor fewer. This is how a
    // line-form item whose value holds a CR LF is noticed: the cut leaves fewer bytes than its
    // length field promises.
    const qsizetype rest = item.size() - seps[4] - 1;
    if (m > rest)
        BadText(QStringLiteral("the value length %1 of item '%2' is larger than the %3 bytes its item holds")
                    .arg(m).arg(name).arg(rest));
    if (m < rest)
        BadText(QStringLiteral("the value length %1 of item '%2' leaves %3 bytes of its item unread")
                    .arg(m).arg(name).arg(rest - m));

    auto p = std::make_unique<TThinParamItem>();  // the list adopts it when the whole text is read
    p->SetParamType(ptInput);
    p->SetName(name);
    p->SetDataType(static_cast<FT>(dt));
    p->SetParamType(static_cast<TThinParamType>(pt));
    p->SetIsNull(null != 0);
    p->SetRawValue(item.right(m));
    return p;
}

}  // namespace

// --- dates ------------------------------------------------------------------

namespace {
// Day 0 of the day numbers used for dates and times in this code; whole days count from here and
// the fraction is the time of day.
const QDate DayZero(1899, 12, 30);
constexpr double MsPerDay = 86400000.0;
}

// The time fraction runs away from zero on both sides: 1899-12-29 06:00 is day -1 with a quarter
// day and gives -1.25, not -0.75. DaysToDateTime reads the sign the same way. An invalid date-time
// gives 0, which is also the value of day zero at midnight.
double DateTimeToDays(const QDateTime& dt)
{
    if (!dt.isValid())
        return 0;
    const double days = double(DayZero.daysTo(dt.date()));
    const double frac = dt.time().msecsSinceStartOfDay() / MsPerDay;
    return days >= 0 ? days + frac : days - frac;
}

QDateTime DaysToDateTime(double days)
{
    if (!std::isfinite(days) || std::fabs(days) > 3.0e6)  // beyond year 9999
        return QDateTime();
    qint64 whole = qint64(std::trunc(days));
    // The fraction is taken without its sign, so -1.25 gives day -1 and 0.25 * 86400000 = 21600000
    // ms, which is 06:00 again.
    qint64 ms = std::llround(std::fabs(days - double(whole)) * MsPerDay);
    // Rounding can reach a full day, which QTime cannot hold: 1.9999999999 rounds to 86400000 ms
    // and becomes day 2 at midnight.
    if (ms >= qint64(MsPerDay)) {
        ms = 0;
        whole += days < 0 ? -1 : 1;
    }
    return QDateTime(DayZero.addDays(whole), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

// --- item -------------------------------------------------------------------

void TThinParamItem::SetName(const QString& name)
{
    // Names must be unique in a list regardless of case. The item itself is left out of the
    // comparison, so it may change the case of its own name. An item without an owner has nothing
    // to be compared with, and list methods that write FName directly do not come through this
    // check.
    if (FOwner) {
        for (const auto& other : FOwner->FItems)
            if (other.get() != this && other->FName.compare(name, Qt::CaseInsensitive) == 0)
                throw EThinParamException(QStringLiteral("Error: Duplicate Param Name"));
    }
    FName = name;
}

// A negative size, or a size for a type not listed here, is ignored without an error and the old
// size stays.
void TThinParamItem::SetSize(int size)
{
    if (size < 0)
        return;
    switch (FDataType) {
    case FT::ftString: case FT::ftBytes: case FT::ftBlob: case FT::ftMemo: case FT::ftGraphic:
    case FT::ftGuid:
        FSize = size;
        break;
    default:
        break;
    }
}

void TThinParamItem::SetAsString(const QString& v) { SetAsString(v.toUtf8()); }
// Stores the bytes as they come, without checking that they are UTF-8. Like the setters below it
// also changes the data type; code that has to keep a declared type goes through SetValue or
// SetAsText, or writes FValue itself.
void TThinParamItem::SetAsString(const QByteArray& bytes)
{
    FValue = bytes;
    FDataType = FT::ftString;
    FIsNull = false;
}
void TThinParamItem::SetAsMemo(const QString& v)
{
    FValue = v.toUtf8();
    FDataType = FT::ftMemo;
    FIsNull = false;
}
void TThinParamItem::SetAsBlob(const QByteArray& v)
{
    FValue = v;
    FDataType = FT::ftBlob;
    FIsNull = false;
}
void TThinParamItem::SetAsInteger(qint32 v)
{
    FValue = QByteArray::number(v);
    FDataType = FT::ftInteger;
    FIsNull = false;
}
void TThinParamItem::SetAsSmallInt(qint16 v)
{
    FValue = QByteArray::number(v);
    FDataType = FT::ftSmallint;
    FIsNull = false;
}
void TThinParamItem::SetAsLargeInt(qint64 v)
{
    FValue = QByteArray::number(v);
    FDataType = FT::ftLargeint;
    FIsNull = false;
}
void TThinParamItem::SetAsBoolean(bool v)
{
    FValue = v ? "True" : "False";
    FDataType = FT::ftBoolean;
    FIsNull = false;
}
void TThinParamItem::SetAsFloat(double v)
{
    FValue = PackDouble(v);
    FDataType = FT::ftFloat;
    FIsNull = false;
}
// The double is stored as given for whichever type is passed. Date, time and date-time share the
// one day-number form and differ in their type tag, so a date may carry a time fraction that its
// text does not show.
void TThinParamItem::SetAsDateTimeValue(double days, TThinFieldType type)
{
    FValue = PackDouble(days);
    FDataType = type;
    FIsNull = false;
}
void TThinParamItem::SetAsDate(const QDate& d)
{
    SetAsDateTimeValue(d.isValid() ? double(DayZero.daysTo(d)) : 0, FT::ftDate);
}
void TThinParamItem::SetAsTime(const QTime& t)
{
    SetAsDateTimeValue(t.isValid() ? t.msecsSinceStartOfDay() / MsPerDay : 0, FT::ftTime);
}
void TThinParamItem::SetAsDateTime(const QDateTime& dt)
{
    SetAsDateTimeValue(DateTimeToDays(dt), FT::ftDateTime);
}
void TThinParamItem::SetAsGuid(const QString& v)
{
    FValue = v.toUtf8();
    FDataType = FT::ftGuid;
    // A GUID text with its braces and dashes has 38 characters. Any other length marks the item
    // null, though the text is stored, and AsString then returns the zero GUID.
    FIsNull = v.size() != 38;
}

// Gives the text for display and for literals. A null item gives an empty text, or the zero GUID
// for the GUID type; an integer without stored bytes reads as "0". Dates come out with a two-digit
// year and times without seconds, so this text can hold less than the stored value.
QString TThinParamItem::AsString() const
{
    if (FIsNull)
        return FDataType == FT::ftGuid ? ZeroGuid : QString();
    switch (FDataType) {
    case FT::ftInteger:
        return FValue.isEmpty() ? QStringLiteral("0") : QString::fromUtf8(FValue);
    case FT::ftFloat:
    case FT::ftCurrency:
        return FloatText(AsFloat());
    case FT::ftBCD:
        // A BCD value set through Value holds the packed double, one read as text is text.
        return (FValue.size() == 9 && FValue[0] == '\x05') ? FloatText(AsFloat())
                                                            : QString::fromUtf8(FValue);
    case FT::ftDate:
        return AsDateTime().date().toString(ShortDateFormat);
    case FT::ftTime:
        return AsDateTime().time().toString(LongTimeFormat);
    case FT::ftDateTime: {
        const QDateTime dt = AsDateTime();
        return dt.date().toString(ShortDateFormat) + u' ' + dt.time().toString(LongTimeFormat);
    }
    default:
        return QString::fromUtf8(FValue);
    }
}

qint64 TThinParamItem::AsLargeInt() const
{
    if (FIsNull)
        return 0;
    if (IsPackedType(FDataType)) {
        // Fractions are cut toward zero, so 2.9 gives 2 and -2.9 gives -2. The bound of 9.2e18
        // lies just inside the 64-bit range, since converting a larger double to an integer is
        // undefined; such values, infinity and NaN give 0.
        const double d = std::trunc(AsFloat());
        return (std::isfinite(d) && std::fabs(d) < 9.2e18) ? qint64(d) : 0;
    }
    qint64 v = 0;
    return ParseInt64(FValue, v) ? v : 0;
}

qint32 TThinParamItem::AsInteger() const
{
    // A value outside 32 bits gives 0 instead of being cut to its lower bits: 3000000000 reads as
    // 0 here and in full through AsLargeInt.
    const qint64 v = AsLargeInt();
    return (v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max())
        ? qint32(v) : 0;
}

bool TThinParamItem::AsBoolean() const
{
    return !FIsNull && FValue.compare("True", Qt::CaseInsensitive) == 0;
}

double TThinParamItem::AsFloat() const
{
    if (FIsNull)
        return 0;
    // Integers are kept as digits, so they have to be parsed; the bytes of any other type are
    // handed to UnpackDouble.
    if (IsIntegerType(FDataType)) {
        qint64 v = 0;
        return ParseInt64(FValue, v) ? double(v) : 0;
    }
    return UnpackDouble(FValue);
}

// The number is taken as a count of days, so a null item gives day zero, 1899-12-30, and not an
// invalid date-time. Callers who need the difference have to ask for the null flag.
QDateTime TThinParamItem::AsDateTime() const { return DaysToDateTime(AsFloat()); }

QVariant TThinParamItem::Value() const
{
    if (FIsNull)
        return QVariant();
    switch (FDataType) {
    case FT::ftString: case FT::ftMemo:
        return QString::fromUtf8(FValue);
    case FT::ftBlob:
        return FValue;  // bytes stay bytes
    case FT::ftSmallint: case FT::ftInteger: case FT::ftWord:
        return AsInteger();
    case FT::ftLargeint:
        return AsLargeInt();
    case FT::ftBoolean:
        return AsBoolean();
    case FT::ftFloat: case FT::ftCurrency: case FT::ftBCD:
        return AsFloat();
    case FT::ftDate: case FT::ftTime: case FT::ftDateTime:
        return AsDateTime();
    // A type without a case above gives an invalid variant, the same answer as for null.
    default:
        return QVariant();
    }
}

void TThinParamItem::SetValue(const QVariant& v)
{
    if (!v.isValid() || v.typeId() == QMetaType::Nullptr) {
        // Null changes the flag alone: the data type and the old bytes stay.
        FIsNull = true;
        return;
    }
    // The typed setters below replace the data type, so the declared one is remembered here and
    // put back at the end. An item of unknown type takes over the type of the value.
    const FT before = FDataType;
    switch (v.typeId()) {
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::SChar: case QMetaType::UChar:
    case QMetaType::Char:
        // The setter is called for the type and the flag; the digits are then written from the
        // wider int, so an unsigned 40000 is not narrowed to 16 bits.
        SetAsSmallInt(0);
        FValue = QByteArray::number(v.toInt());
        break;
    case QMetaType::Int:
        SetAsInteger(v.toInt());
        break;
    case QMetaType::UInt: case QMetaType::Long: case QMetaType::LongLong:
        SetAsLargeInt(v.toLongLong());
        break;
    case QMetaType::ULong: case QMetaType::ULongLong:
        SetAsLargeInt(0);
        // Written as unsigned digits, because values above the signed 64-bit range would turn
        // negative in SetAsLargeInt.
        FValue = QByteArray::number(v.toULongLong());
        break;
    case QMetaType::Float: case QMetaType::Double:
        SetAsFloat(v.toDouble());
        break;
    case QMetaType::QDate:
        SetAsDateTime(QDateTime(v.toDate(), QTime(0, 0)));
        break;
    case QMetaType::QDateTime:
        SetAsDateTime(v.toDateTime());
        break;
    case QMetaType::QTime:
        SetAsTime(v.toTime());
        break;
    case QMetaType::QString:
        SetAsString(v.toString());
        break;
    case QMetaType::QByteArray:
        SetAsString(v.toByteArray());
        break;
    case QMetaType::Bool:
        SetAsBoolean(v.toBool());
        break;
    default:
        break;  // a type the item cannot take: the stored text stays
    }
    if (before != FT::ftUnknown && before != FDataType) {
        // Keep the declared type, and repack the value into that type's form so that
        // the typed getters and the literal read what was set.
        const FT chosen = FDataType;
        // FDataType still names the form in which the value was just stored, and AsString,
        // AsLargeInt and AsFloat below need that to read it. The declared type may come back only
        // after they have run, or they would read packed bytes as digits. A 5 set on a string item
        // is read as an integer and becomes the text "5".
        const Family from = FamilyOf(chosen), to = FamilyOf(before);
        if (from != to) {
            const bool numeric = from == Family::Integer || from == Family::Packed
                || from == Family::Boolean;
            switch (to) {
            case Family::Text:
                FValue = AsString().toUtf8();
                break;
            case Family::Integer:
                // A fraction is rounded here, so 2.5 set on an integer item becomes 3, whereas
                // AsLargeInt cuts the fraction of a packed value.
                if (numeric)
                    FValue = QByteArray::number(from == Family::Integer ? AsLargeInt()
                                                                        : qRound64(v.toDouble()));
                else {
                    // Text is parsed by the rules of the declared type, and SetAsText chooses them
                    // by FDataType, so the type has to be restored before the call.
                    FDataType = before;
                    SetAsText(v.toString());
                }
                break;
            case Family::Packed:
                if (numeric)
                    FValue = PackDouble(from == Family::Integer ? AsFloat() : v.toDouble());
                else {
                    FDataType = before;
                    SetAsText(v.toString());
                }
                break;
            case Family::Boolean:
                FValue = (numeric ? v.toBool() : v.toString().trimmed().toUpper() == u"TRUE")
                    ? "True" : "False";
                break;
            }
        }
        FDataType = before;
    }
    FIsNull = false;
}

// Reads the text by the item's declared type, which stays; an unknown type becomes string first.
// Text that is no integer gives 0, while a bad float, date or time raises EThinParamException
// before the stored value is touched.
void TThinParamItem::SetAsText(const QString& text)
{
    if (FDataType == FT::ftUnknown)
        FDataType = FT::ftString;
    const auto fail = [this] {
        throw EThinParamException(QStringLiteral("Unable to call SetAsText for ") + FName);
    };
    switch (FDataType) {
    case FT::ftString:
        SetAsString(text);
        break;
    case FT::ftSmallint: case FT::ftInteger: case FT::ftWord: case FT::ftAutoInc:
    case FT::ftLargeint: {
        qint64 v = 0;
        double d = 0;
        // A text that is not a whole number gets a second reading as a double and is rounded, so
        // "2.6" gives 3. The bound keeps qRound64 within the 64-bit range.
        if (!ParseInt64(text.toUtf8(), v))
            v = (ParseDouble(text, d) && std::isfinite(d) && std::fabs(d) < 9.2e18) ? qRound64(d) : 0;
        FValue = QByteArray::number(v);
        break;
    }
    case FT::ftBoolean:
        FValue = text.trimmed().toUpper() == u"TRUE" ? "True" : "False";
        break;
    case FT::ftFloat: case FT::ftCurrency: case FT::ftBCD: {
        double d = 0;
        // An empty text counts as 0 for the numeric types here; anything else that is not a number
        // is an error.
        if (!text.trimmed().isEmpty() && !ParseDouble(text, d))
            fail();
        FValue = PackDouble(d);
        break;
    }
    case FT::ftDate: case FT::ftDateTime: {
        // An empty text is no error for a date; it leaves the stored bytes as they are.
        if (text.trimmed().isEmpty())
            break;
        QDateTime dt;
        if (!ParseDateTimeText(text, dt))
            fail();
        FValue = PackDouble(DateTimeToDays(dt));
        break;
    }
    case FT::ftTime: {
        if (text.trimmed().isEmpty())
            break;
        QTime t;
        if (!ParseTimeText(text.trimmed(), t))
            fail();
        FValue = PackDouble(t.msecsSinceStartOfDay() / MsPerDay);
        break;
    }
    case FT::ftBlob:
        SetAsBlob(text.toUtf8());
        break;
    case FT::ftMemo:
        SetAsMemo(text);
        break;
    default:
        FValue = text.toUtf8();
        break;
    }
    FIsNull = false;
}

// Copies everything but the owner, so the target stays in its own list. The name is written
// without the duplicate check of SetName, which lets CopyTo append a list to itself.
void TThinParamItem::Assign(const TThinParamItem& other)
{
    FName = other.FName;
    FParamType = other.FParamType;
    FDataType = other.FDataType;
    FIsNull = other.FIsNull;
    FSize = other.FSize;
    FValue = other.FValue;
}

// --- list -------------------------------------------------------------------

TThinParamList::TThinParamList(const QByteArray& text) { LoadFromText(text); }

void TThinParamList::SetMessageHandler(std::function<void(const QString&)> handler)
{
    MessageHandler() = std::move(handler);
}

TThinParamItem* TThinParamList::AppendItem()
{
    // The items are held by pointer, so the address returned stays valid while the list grows,
    // until that item is deleted or the list is cleared or reloaded.
    FItems.push_back(std::make_unique<TThinParamItem>(this));
    return FItems.back().get();
}

TThinParamItem* TThinParamList::AddUniqueName(const QString& name)
{
    TThinParamItem* item = AppendItem();
    item->FName = name;
    item->FParamType = ptInput;
    return item;
}

TThinParamItem* TThinParamList::Add()
{
    TThinParamItem* item = AppendItem();
    // The count already includes the new item, so the first name tried in an empty list is Param1.
    // Names in use are passed over: a list holding just Param2 counts 2 after the append, finds
    // Param2 taken and settles on Param3.
    for (int n = Count();; ++n) {
        const QString name = QStringLiteral("Param") + QString::number(n);
        if (!FindParam(name)) {
            item->FName = name;
            break;
        }
    }
    item->FParamType = ptInput;
    return item;
}

TThinParamItem& TThinParamList::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EThinParamException(QStringLiteral("Index ") + QString::number(index)
                                  + QStringLiteral(" Out of bounds"));
    return *FItems[size_t(index)];
}

void TThinParamList::Delete(int index)
{
    // Called for its range check, so a bad index raises the usual error before erase is given an
    // invalid position.
    Items(index);
    FItems.erase(FItems.begin() + index);
}

void TThinParamList::Clear() { FItems.clear(); }

TThinParamItem* TThinParamList::FindParam(const QString& name) const
{
    for (const auto& item : FItems)
        if (item->FName.compare(name, Qt::CaseInsensitive) == 0)
            return item.get();
    return nullptr;
}

TThinParamItem& TThinParamList::ParamByName(const QString& name) const
{
    if (TThinParamItem* item = FindParam(name))
        return *item;
    throw EThinParamException(QStringLiteral("Parameter Not Found: ") + name);
}

void TThinParamList::CopyTo(TThinParamList& target, bool clearFirst) const
{
    if (&target == this) {
        if (clearFirst)
            return;  // copying a list onto itself after emptying it would lose it
    }
    // Of the settings, the two date switches travel with the copy; the target keeps its own masks
    // and string quoting.
    target.Settings.AccessDates = Settings.AccessDates;
    target.Settings.QuoteDates = Settings.QuoteDates;
    if (clearFirst)
        target.Clear();
    // The count is taken before the loop because a self-copy makes the list grow while it is being
    // read.
    const int n = Count();  // a self-copy appends each item once
    for (int i = 0; i < n; ++i)
        target.AppendItem()->Assign(*FItems[size_t(i)]);
}

TThinParamItem* TThinParamList::AddValue(const QVariant& v)
{
    TThinParamItem* item = Add();
    // Replaces the name given by Add with one that carries the item's index, so the first item of
    // a list becomes FThindd0.
    item->FName = QStringLiteral("FThindd") + QString::number(Count() - 1);
    item->SetValue(v);
    return item;
}

void TThinParamList::SetParamValue(const QString& name, const QVariant& v)
{
    TThinParamItem* item = FindParam(name);
    if (!item) {
        item = Add();
        item->FName = name;
    }
    item->SetValue(v);
}

// Writes each item as a 4-byte little-endian length, five header fields each followed by a
// separator, and the value bytes. With one-digit type codes, name ID and value 42 make 11 header
// bytes and 2 value bytes: the prefix says 13 and the item takes 17 bytes. A null item still
// writes the bytes it holds. With inputOnly the items that are neither input nor input-output are
// left out.
QByteArray TThinParamList::AsParamListText(bool inputOnly) const
{
    // Room for every item at once, so that a value of megabytes (a sheet, say) is copied
    // once, straight into the text.
    qint64 room = 0;
    // UTF-8 needs at most 3 bytes for a UTF-16 unit, and 64 covers the prefix, the separators and
    // the numbers, so the estimate is never too small.
    for (const auto& item : FItems) room += 64 + 3 * qint64(item->FName.size()) + item->FValue.size();
    QByteArray out;
    if (room < std::numeric_limits<qint32>::max()) out.reserve(qsizetype(room));
    for (const auto& item : FItems) {
        if (inputOnly && item->FParamType != ptInput && item->FParamType != ptInputOutput)
            continue;
        const QByteArray name = item->FName.toUtf8();
        // A separator inside the name would shift every field after it when the text is read back.
        if (name.contains(ItemSep))
            throw EThinParamListError(
                QStringLiteral("Parameter name holds byte 0x06 and cannot be written: ") + item->FName);
        QByteArray head = name;
        head += ItemSep;
        head += QByteArray::number(int(item->FDataType));
        head += ItemSep;
        head += QByteArray::number(int(item->FParamType));
        head += ItemSep;
        head += item->FIsNull ? '1' : '0';
        head += ItemSep;
        head += QByteArray::number(item->FValue.size());
        head += ItemSep;
        // The sum is made in 64 bits and checked before it goes into the signed 32-bit prefix,
        // where a larger size would turn negative.
        const qint64 size = qint64(head.size()) + item->FValue.size();
        if (size > std::numeric_limits<qint32>::max())
            throw EThinParamListError(QStringLiteral("Parameter too large to write: ") + item->FName);
        char len[4];
        qToLittleEndian(qint32(size), len);
        out.append(len, 4);
        out += head;
        out += item->FValue;
    }
    return out;
}

// Appends the items of a framed text to those already in the list. They are collected aside first,
// so an error in the last item adds none of them.
void TThinParamList::ParseParamListText(const QByteArray& text)
{
    std::vector<std::unique_ptr<TThinParamItem>> read;
    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (pos < n) {
        if (n - pos < 4)
            BadText(QStringLiteral("%1 bytes at byte %2 where a 4-byte item length was expected")
                        .arg(n - pos).arg(pos + 1));
        const qint32 len = qFromLittleEndian<qint32>(text.constData() + pos);
        if (len < 0)
            BadText(QStringLiteral("negative item length %1 at byte %2").arg(len).arg(pos + 1));
        // Compared with what is left rather than added to the position, so a huge length cannot
        // overflow the sum.
        if (len > n - pos - 4)
            BadText(QStringLiteral("the item length %1 at byte %2 points past the end (%3 bytes left)")
                        .arg(len).arg(pos + 1).arg(n - pos - 4));
        // The item starts after its 4 length bytes, and positions in messages count from 1, hence
        // 5.
        read.push_back(ParseItem(text.mid(pos + 4, len), pos + 5));
        pos += 4 + qsizetype(len);
    }
    for (auto& item : read) {
        item->FOwner = this;
        FItems.push_back(std::move(item));
    }
}

void TThinParamList::LoadFromText(const QByteArray& text)
{
    TThinParamList read;
    try {
        read.ParseParamListText(text);
    } catch (const EThinParamListError& framedError) {
        // Not ParamListText: try the line form, one item per CR LF line.  A framed text
        // starts with its length bytes, so a first name holding control bytes is a
        // damaged framed text, not a line.
        const qsizetype firstSep = text.indexOf(ItemSep);
        // Without a separator the text cannot be a list in line form either, so the first error
        // stands.
        if (firstSep < 0)
            throw;
        for (qsizetype i = 0; i < firstSep; ++i)
            if (static_cast<unsigned char>(text[i]) < 0x20)
                throw;
        try {
            qsizetype pos = 0;
            while (pos < text.size()) {
                qsizetype end = text.indexOf("\r\n", pos);
                if (end < 0)
                    end = text.size();
                if (end > pos)
                    read.FItems.push_back(ParseItem(text.mid(pos, end - pos), pos + 1));
                pos = end + 2;
            }
        } catch (const EThinParamListError&) {
            // When both readings fail, the error of the framed form is reported, since that is the
            // form AsParamListText writes.
            throw EThinParamListError(QString::fromStdString(framedError.what()));
        }
    }
    // From here on nothing in the input can fail, so the old items may go. The new ones must be
    // pointed at this list, because the temporary list ends with this method. An empty text
    // arrives here as well and leaves the list empty.
    Clear();
    for (auto& item : read.FItems) {
        item->FOwner = this;
        FItems.push_back(std::move(item));
    }
}

// Collects the names after ':' outside quoted text, in order of first appearance; a name repeated
// in another case is listed once, in its first spelling. A name runs up to a blank, tab, CR, comma
// or one of * + -, and a closing parenthesis is passed over, so "(:A,:B)" gives A and B. A second
// ':' before the name has ended raises an error.
QStringList TThinParamList::ParamNamesInSQL(const QString& sql)
{
    QStringList names;
    if (!sql.contains(u':'))
        return names;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == u'\'') {
            const qsizetype close = sql.indexOf(u'\'', i + 1);
            if (close < 0) {
                ShowMessage(QStringLiteral("There is an open quote in your SQL String"));
                ++i;  // the rest is scanned as if unquoted
                continue;
            }
            i = close + 1;
            continue;
        }
        if (c != u':') {
            ++i;
            continue;
        }
        QString name;
        qsizetype j = i + 1;
        for (; j < n; ++j) {
            const QChar ch = sql.at(j);
            // A tab ends a name as a blank does.
            if (ch == u'\r' || ch == u' ' || ch == u'\t' || ch == u'*' || ch == u'+' || ch == u','
                || ch == u'-')
                break;
            if (ch == u'\n' || ch == u'\'' || ch == u')' || ch == u';')
                continue;
            if (ch == u':')
                throw EThinParamException(
                    QStringLiteral("Please check Syntax :param:param must be :param:param"));
            name += ch;
        }
        bool seen = false;
        for (const QString& s : std::as_const(names))
            seen = seen || s.compare(name, Qt::CaseInsensitive) == 0;
        if (!name.isEmpty() && !seen)
            names << name;
        // Goes on at the character that ended the name, which is always past the ':', so the loop
        // advances even when the name is empty.
        i = j;
    }
    return names;
}

void TThinParamList::CreateParamsFromSQL(const QStringList& sqlLines)
{
    // The lines have to be joined with CR LF: the CR ends a name at the end of a line, whereas an
    // LF is passed over and would let the name run on into the next line. The scan also comes
    // before Clear, so a syntax error leaves the old parameters in place.
    const QStringList names = ParamNamesInSQL(sqlLines.join(QStringLiteral("\r\n")));
    Clear();
    for (const QString& name : names) {
        TThinParamItem* item = AppendItem();
        item->FName = name;
        item->FParamType = ptInput;
        item->FDataType = FT::ftString;
        item->FSize = 50;
    }
    Prepared = true;
}

void TThinParamList::CreateFromDesignList(const QStringList* lines)
{
    if (!lines)
        throw EThinParamException(QStringLiteral("Nil list pass to prepare from design list"));
    TThinParamList read;
    try {
        for (const QString& line : *lines) {
            if (line.trimmed().isEmpty())
                continue;
            const QStringList parts = line.split(QChar(0x06));
            bool okPt = false, okDt = false;
            // A design line holds name, parameter type and data type, the two types in the
            // opposite order to the wire text. A bad parameter type is an error, while a missing
            // or unknown data type falls back to string.
            const int pt = parts.size() >= 3 ? parts[1].trimmed().toInt(&okPt) : -1;
            const int dt = parts.size() >= 3 ? parts[2].trimmed().toInt(&okDt) : 0;
            // The text thrown here does not reach the caller: the handler below replaces it with a
            // message that quotes the whole list.
            if (parts.size() < 3 || parts[0].isEmpty() || !okPt || pt < 0 || pt > ThinParamTypeMax)
                throw EThinParamException(line);
            TThinParamItem* item = read.AppendItem();
            item->FName = parts[0];
            item->FParamType = static_cast<TThinParamType>(pt);
            item->FDataType = (okDt && dt >= 1 && dt <= ThinFieldTypeMax) ? static_cast<FT>(dt)
                                                                         : FT::ftString;
            item->FSize = item->FDataType == FT::ftString ? 50 : 0;
            // Gives the new item the empty value of its type and clears the null flag: "" for a
            // string, 0 for a number, False for a boolean.
            item->SetAsText(QString());
        }
    } catch (const std::exception&) {
        throw EThinParamException(QStringLiteral("Problem created params from ") + ListText(*lines));
    }
    Clear();
    for (auto& item : read.FItems) {
        // The items were created with the temporary list as their owner, which SetName would still
        // follow after that list is gone.
        item->FOwner = this;
        FItems.push_back(std::move(item));
    }
    Prepared = true;
}

// Writes one value as it has to stand in the statement, by type and by the list's Settings. Text
// is quoted, with the quote sign inside it doubled, so O'Brien becomes 'O''Brien'; booleans and
// numbers stand bare when their text really is one.
QString TThinParamList::ParamLiteral(const TThinParamItem& item) const
{
    // A null value is SQL NULL, never an empty text or an empty place in the statement.
    if (item.IsNull())
        return QStringLiteral("NULL");
    const auto quoteText = [this](QString t) {
        if (Settings.DoubleQuoteStrings)
            return u'"' + t.replace(u'"', QStringLiteral("\"\"")) + u'"';
        return u'\'' + t.replace(u'\'', QStringLiteral("''")) + u'\'';
    };
    const auto encloseDate = [this](const QString& t) {
        // The # form takes precedence over quotes when both switches are on; with neither the date
        // goes in bare.
        if (Settings.AccessDates)
            return u'#' + t + u'#';
        if (Settings.QuoteDates)
            return u'\'' + t + u'\'';
        return t;
    };
    const FT t = item.DataType();
    switch (t) {
    case FT::ftDate:
    case FT::ftDateTime: {
        const QString& mask = t == FT::ftDate ? Settings.DateMask : Settings.DateTimeMask;
        // A mask set for the type comes first, then the US form, then the short form of AsString.
        // With USDates and AccessDates on and no mask, March 5, 2024 becomes #03/05/2024#.
        QString text;
        if (!mask.isEmpty())
            text = item.AsDateTime().toString(mask);
        else if (Settings.USDates)
            text = item.AsDateTime().toString(t == FT::ftDate ? USDateFormat : USDateTimeFormat);
        else
            text = item.AsString();
        return encloseDate(text);
    }
    case FT::ftTime:
        return encloseDate(item.AsString());
    case FT::ftBoolean: {
        const QString text = item.AsString();
        if (text.compare(u"True", Qt::CaseInsensitive) == 0
            || text.compare(u"False", Qt::CaseInsensitive) == 0)
            return text;
        return quoteText(text);
    }
    default:
        if (IsIntegerType(t) || IsPackedType(t) || t == FT::ftFMTBcd) {
            // Numbers go in bare, but only when they are numbers: any other text is
            // quoted so that it can never become part of the statement.
            const QString text = item.AsString();
            return IsNumberText(text) ? text : quoteText(text);
        }
        return quoteText(item.AsString());
    }
}

QString TThinParamList::SubstituteParams(const QStringList& sqlLines,
                                         const TThinParamLiteralSettings& settings,
                                         const TThinCustomParamSyntax& hook)
{
    // Kept in the list because ParamLiteral reads them from there; they also remain for later
    // calls such as SubstituteDefaultParams.
    Settings = settings;
    std::vector<std::pair<QString, QString>> names;
    for (const auto& item : FItems) {
        bool handled = false;
        QString text;
        if (hook)
            hook(*item, handled, text);
        // A literal gets a blank on both sides so that it cannot run into the words around it; a
        // text supplied by the hook gets just the leading one. What the hook wrote counts only
        // when it also set handled.
        names.emplace_back(item->FName, handled ? u' ' + text
                                                : u' ' + ParamLiteral(*item) + u' ');
    }
    // The US form holds for one call, and the literals above have already been made with it.
    Settings.USDates = false;
    QString out;
    // Declared outside the loop because a quoted text may run over several lines, and a ':' inside
    // it must stay as it is on the later lines too.
    bool inQuote = false;
    for (QString line : sqlLines) {
        ReplaceNames(line, names, inQuote);
        out += line + u' ';
    }
    return out;
}

// Gives every item a neutral value of its type and returns the lines with those literals in place,
// without added blanks and without empty lines. The values are written into the items themselves,
// so whatever they held before is lost.
QStringList TThinParamList::SubstituteDefaultParams(const QStringList& sqlLines)
{
    std::vector<std::pair<QString, QString>> names;
    for (const auto& item : FItems) {
        switch (item->FDataType) {
        case FT::ftString: case FT::ftFixedChar: case FT::ftWideString: case FT::ftMemo:
        case FT::ftFmtMemo: case FT::ftBlob:
            // Cleared directly because SetAsString would turn a memo, blob or fixed-length type
            // into a plain string.
            item->FValue.clear();
            item->FIsNull = false;
            break;
        case FT::ftDate:
            item->SetAsDate(QDate::currentDate());
            break;
        case FT::ftDateTime:
            item->SetAsDateTime(QDateTime::currentDateTime());
            break;
        case FT::ftLargeint:
            item->SetAsLargeInt(0);
            break;
        case FT::ftGuid:
            item->SetAsGuid(ZeroGuid);
            break;
        default:
            // SetValue converts the 0 to the declared type, giving a packed zero for a float and
            // False for a boolean; an item of unknown type becomes an integer.
            item->SetValue(0);
            break;
        }
        names.emplace_back(item->FName, ParamLiteral(*item));
    }
    QStringList out;
    bool inQuote = false;
    for (QString line : sqlLines) {
        ReplaceNames(line, names, inQuote);
        if (!line.isEmpty())
            out << line;
    }
    return out;
}

// Replaces one name and returns how often it was found. Quote tracking starts afresh with each
// call, so the text must not begin in the middle of a quoted string.
int ReplaceParamName(QString& text, const QString& name, const QString& replacement)
{
    bool inQuote = false;
    return ReplaceNames(text, std::vector<std::pair<QString, QString>>{{name, replacement}}, inQuote);
}

// Works on the bytes without decoding them. Bytes from 0x80 up count as part of a name, so a name
// followed by an accented letter in UTF-8 is not taken for a whole one.
int ReplaceParamName(QByteArray& text, const QByteArray& name, const QByteArray& replacement)
{
    bool inQuote = false;
    return ReplaceNames(text, std::vector<std::pair<QByteArray, QByteArray>>{{name, replacement}},
                        inQuote);
}
