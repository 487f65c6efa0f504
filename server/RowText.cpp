/*
 * Builds the field definitions and the rows that answer an open. The TRowEncoder constructor
 * settles each column's field type, encoding and write path once and prepares the definitions
 * text; AppendRow then uses these for every row. A value is either written by WriteDirect from the
 * engine's buffer into room reserved beforehand, or fetched as an FbValue and appended, and both
 * paths must follow the same wire format. RowEncoderFor keeps the finished encoder with its
 * statement, so a later open with the same options skips the setup.
 */
#include "RowText.h"

#include "UserRights.h"

#include <charconv>
#include <cstring>

namespace {

// A row holding the integer 7 and a NULL is the bytes 37 02 03 02 04: each value is closed by kSep
// and the row by kEnd.
constexpr char kSep = '\x02';
constexpr char kNull = '\x03';
constexpr char kEnd = '\x04';
constexpr char kDouble = '\x05';
constexpr char kBlob = '\x06';
constexpr int kCharsetNone = 0;
constexpr int kCharsetOctets = 1;
constexpr int kCharsetUnicodeFss = 3;
constexpr int kCharsetUtf8 = 4;

// Field type ordinals of the client's datasets (platform/data/DBTypes.h).
constexpr int ftString = 1, ftSmallint = 2, ftInteger = 3, ftBoolean = 5, ftFloat = 6, ftDate = 9,
              ftTime = 10, ftDateTime = 11, ftBytes = 12, ftBlob = 15, ftMemo = 16, ftLargeint = 25;

// Tells apart table rows with the same SQL type. The conditions come in opposite pairs, so exactly
// one row of a pair applies.
enum class When { Always, ScaleZero, Scaled, Octets, NotOctets, TextBlob, BinaryBlob };

struct TypeRule {
    short sqlType;
    When when;
    TWireField field;
};

// The one table from Firebird types to what the forms declare.  BIGINT (also COUNT and
// SUM over integers) travels whole as a 64-bit field, never cut to 32 bits; NUMERIC and
// DECIMAL are quantities and money, held as floats.
constexpr TypeRule kTypeTable[] = {
    {SQL_VARYING, When::NotOctets, {ftString, TWireEncoding::Text}},
    {SQL_VARYING, When::Octets, {ftBytes, TWireEncoding::Bytes}},
    {SQL_TEXT, When::NotOctets, {ftString, TWireEncoding::Text}},
    {SQL_TEXT, When::Octets, {ftBytes, TWireEncoding::Bytes}},
    {SQL_SHORT, When::ScaleZero, {ftSmallint, TWireEncoding::Integer}},
    {SQL_SHORT, When::Scaled, {ftFloat, TWireEncoding::Double}},
    {SQL_LONG, When::ScaleZero, {ftInteger, TWireEncoding::Integer}},
    {SQL_LONG, When::Scaled, {ftFloat, TWireEncoding::Double}},
    {SQL_INT64, When::ScaleZero, {ftLargeint, TWireEncoding::Integer}},
    {SQL_INT64, When::Scaled, {ftFloat, TWireEncoding::Double}},
    {SQL_FLOAT, When::Always, {ftFloat, TWireEncoding::Double}},
    {SQL_DOUBLE, When::Always, {ftFloat, TWireEncoding::Double}},
    {SQL_D_FLOAT, When::Always, {ftFloat, TWireEncoding::Double}},
    {SQL_TYPE_DATE, When::Always, {ftDate, TWireEncoding::Date}},
    {SQL_TYPE_TIME, When::Always, {ftTime, TWireEncoding::Time}},
    {SQL_TIMESTAMP, When::Always, {ftDateTime, TWireEncoding::Timestamp}},
    {SQL_BOOLEAN, When::Always, {ftBoolean, TWireEncoding::Boolean}},
    {SQL_BLOB, When::TextBlob, {ftMemo, TWireEncoding::Memo}},
    {SQL_BLOB, When::BinaryBlob, {ftBlob, TWireEncoding::Blob}},
    {SQL_NULL, When::Always, {ftString, TWireEncoding::Null}},
};

bool Applies(When when, short subType, short scale)
{
    switch (when) {
    case When::Always: return true;
    case When::ScaleZero: return scale == 0;
    case When::Scaled: return scale != 0;
    // The low byte of a text column's subtype is its character set and the high byte its
    // collation: 0x0104 is character set 4 with collation 1.
    case When::Octets: return (subType & 0xff) == kCharsetOctets;
    case When::NotOctets: return (subType & 0xff) != kCharsetOctets;
    case When::TextBlob: return subType == isc_blob_text;
    case When::BinaryBlob: return subType != isc_blob_text;
    }
    return false;
}

int BytesPerChar(int charset)
{
    switch (charset) {
    case kCharsetUtf8: return 4;
    case kCharsetUnicodeFss: return 3;
    default: return 1;
    }
}

void AppendDouble(QByteArray& out, double d)
{
    // The eight raw bytes may contain 0x02 or 0x04, so a reader has to take them by count and not
    // search for the separator.
    char b[9];
    b[0] = kDouble;
    std::memcpy(b + 1, &d, 8);  // little-endian hosts only, as the wire is
    out.append(b, 9);
}

void AppendBlob(QByteArray& out, const QByteArray& bytes)
{
    // The length goes least significant byte first: 300 bytes give 06 2C 01 00 00 and then the
    // data. The data stays unchanged, separators included, because its length is known.
    const auto n = static_cast<quint32>(bytes.size());
    char b[5];
    b[0] = kBlob;
    for (int i = 0; i < 4; ++i)
        b[1 + i] = static_cast<char>((n >> (8 * i)) & 0xff);
    out.append(b, 5);
    out.append(bytes);
}

// ISC_TIME counts ten-thousandths of a second, so a day has 864,000,000 of them, which fits in 32
// bits.
constexpr uint32_t kTicksPerDay = 86400u * 10000u;
constexpr int kIscDateOf18991230 = 15018;  // ISC dates count from 1858-11-17

template <typename T>
T Load(const char* p)
{
    // Copied because p may not be aligned for T; reading through a cast pointer would be undefined
    // behaviour.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

static_assert(sizeof(double) == 8);

TWireField WireFieldFor(short sqlType, short subType, short scale)
{
    for (const TypeRule& r : kTypeTable)
        if (r.sqlType == sqlType && Applies(r.when, subType, scale))
            return r.field;
    // A type missing from the table goes out as text. Direct does not list it either, so its
    // values come through FbValue.
    return {ftString, TWireEncoding::Text};
}

int WireFieldSize(const FbColumn& c)
{
    if (c.sqlType != SQL_TEXT && c.sqlType != SQL_VARYING)
        return 0;
    const int charset = c.subType & 0xff;
    if (charset == kCharsetOctets || charset == kCharsetNone)
        return c.length;
    // The engine gives the length in bytes: a UTF8 VARCHAR(20) has length 80, and 80 / 4 gives 20.
    return c.length / BytesPerChar(charset);
}

void BlankSeparators(QByteArray& text)
{
    char* p = text.data();
    const qsizetype n = text.size();
    // One unsigned comparison covers 0x01 to 0x06: 1 becomes 0 and 6 becomes 5, both below 6,
    // while 7 becomes 6 and 0 wraps to a huge number, so both of those stay.
    for (qsizetype i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) - 1u < 6u)
            p[i] = ' ';
}

namespace {

// Text as it goes on the wire: the separators blanked, CHAR without its padding.
char* WriteText(char* w, const char* p, qsizetype n, bool trimPadding)
{
    // Only CHAR is trimmed, since trailing blanks in a VARCHAR are data. A CHAR of nothing but
    // blanks becomes empty text.
    if (trimPadding)
        while (n > 0 && p[n - 1] == ' ')
            --n;
    for (qsizetype i = 0; i < n; ++i) {
        const char ch = p[i];
        // One byte is written for each byte read, so the text never outgrows the room counted for
        // the column.
        w[i] = static_cast<unsigned char>(ch) - 1u < 6u ? ' ' : ch;
    }
    return w + n;
}

char* WriteDouble(char* w, double d)
{
    *w = kDouble;
    std::memcpy(w + 1, &d, 8);  // little-endian hosts only, as the wire is
    return w + 9;
}

// The longest value, -9223372036854775808, takes exactly 20 characters, and to_chars adds no
// terminating zero.
char* WriteInteger(char* w, int64_t v) { return std::to_chars(w, w + 20, v).ptr; }

int64_t IntegerAt(const char* p, short sqlType)
{
    return sqlType == SQL_SHORT ? Load<ISC_SHORT>(p) : sqlType == SQL_LONG ? Load<ISC_LONG>(p) : Load<ISC_INT64>(p);
}

// Whether WriteDirect takes the column, and the most bytes it writes for it.
bool Direct(short sqlType, const TWireField& field, qsizetype length, qsizetype* room)
{
    // Keep this in step with WriteDirect: a type accepted here but unknown there would write no
    // value, and too small a room would let a row run past the buffer.
    switch (sqlType) {
    case SQL_VARYING:
    case SQL_TEXT:
        *room = length;
        // OCTETS columns have the Bytes encoding and are turned down here; they need the
        // length-prefixed form that AppendBlob writes.
        return field.encoding == TWireEncoding::Text;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        *room = 20;
        return field.encoding == TWireEncoding::Integer || field.encoding == TWireEncoding::Double;
    case SQL_TYPE_DATE:
        *room = 20;
        return true;
    case SQL_DOUBLE:
    case SQL_FLOAT:
    case SQL_TYPE_TIME:
    case SQL_TIMESTAMP:
        *room = 9;
        return true;
    default:
        return false;
    }
}

}  // namespace

// The common column types straight from the engine's buffer, with the same text and
// doubles that the values would give (a scaled integer divided as FbValue divides it).
char* TRowEncoder::WriteDirect(const FbStatement& stmt, int i, const Column& c, char* w) const
{
    const char* p = stmt.RawAt(i);
    switch (c.sqlType) {
    case SQL_VARYING:
        // A VARCHAR buffer starts with a two-byte length. Capping it at the column's length keeps
        // the copy within the reserved room.
        return WriteText(w, p + 2, std::min<int>(Load<unsigned short>(p), c.length), false);
    case SQL_TEXT:
        return WriteText(w, p, c.length, true);
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // A NUMERIC(9,2) holding 123.45 is stored as 12345 with scale -2, and 12345 / 100 restores
        // it.
        if (c.scale != 0)
            return WriteDouble(w, static_cast<double>(IntegerAt(p, c.sqlType)) / c.divisor);
        return WriteInteger(w, IntegerAt(p, c.sqlType));
    case SQL_DOUBLE:
        return WriteDouble(w, Load<double>(p));
    case SQL_FLOAT:
        return WriteDouble(w, static_cast<double>(Load<float>(p)));
    case SQL_TYPE_DATE:
        // 1900-01-01 is ISC day 15020 and goes out as 2. An earlier day than 1899-12-30 gives a
        // negative number.
        return WriteInteger(w, static_cast<int64_t>(Load<ISC_DATE>(p)) - kIscDateOf18991230);
    case SQL_TYPE_TIME:
        return WriteDouble(w, static_cast<double>(Load<ISC_TIME>(p) % kTicksPerDay) / kTicksPerDay);
    case SQL_TIMESTAMP: {
        const auto ts = Load<ISC_TIMESTAMP>(p);
        // 1900-01-01 18:00 is day 2 plus 648,000,000 / 864,000,000, which is 2.75.
        return WriteDouble(w, static_cast<double>(static_cast<int64_t>(ts.timestamp_date) - kIscDateOf18991230) +
                                  static_cast<double>(ts.timestamp_time % kTicksPerDay) / kTicksPerDay);
    }
    default:
        return w;
    }
}

TRowEncoder::TRowEncoder(const FbStatement& stmt, int sqlOptions, bool hideSecrets)
{
    FColumns.reserve(static_cast<size_t>(stmt.ColumnCount()));
    for (int i = 0; i < stmt.ColumnCount(); ++i) {
        const FbColumn& c = stmt.Column(i);
        Column col;
        col.name = QByteArray::fromStdString(c.alias.empty() ? c.name : c.alias);
        // A quoted column name may hold any character, and a separator in it would break up the
        // definitions text.
        BlankSeparators(col.name);
        col.field = WireFieldFor(c.sqlType, c.subType, c.scale);
        col.size = WireFieldSize(c);
        col.sqlType = c.sqlType;
        col.scale = c.scale;
        col.length = c.length;
        // A column held back still gets its definition, so the values in a row keep matching the
        // definitions by position.
        col.send = !(col.field.encoding == TWireEncoding::Memo && !(sqlOptions & kSoFetchMemos)) &&
                   !(col.field.encoding == TWireEncoding::Blob && !(sqlOptions & kSoFetchBlobs)) &&
                   !(hideSecrets && IsHiddenColumn(c));
        qsizetype room = 0;
        col.direct = col.send && Direct(c.sqlType, col.field, c.length, &room);
        // as FbValue divides a scaled integer
        int64_t power = 1;
        // Scale -2 runs the loop twice and gives 100; scale 0 leaves 1.
        for (int n = -c.scale; n > 0; --n)
            power *= 10;
        col.divisor = static_cast<double>(power);
        // Even a column without direct room needs one byte for the NULL mark and one for the
        // separator. A SMALLINT and a memo take 1 + (20 + 1) + (1 + 1) = 24 bytes, the first 1
        // being the row's end.
        FRowRoom += std::max<qsizetype>(room, 1) + 1;
        FColumns.push_back(std::move(col));
    }
    // Sent with every open, hundreds of columns for the wide tickets: one allocation.
    qsizetype length = 0;
    // Eleven characters hold any 32-bit number, as in -2147483648. There are two numbers, and the
    // 4 covers three separators and the end mark.
    for (const Column& c : FColumns)
        length += c.name.size() + 2 * 11 + 4;
    QByteArray& out = FDefs;
    out.reserve(length);
    char number[16];
    const auto appendNumber = [&](int value) {
        const auto r = std::to_chars(number, number + sizeof number, value);
        out.append(number, r.ptr - number);
    };
    // An INTEGER column named ID gives: ID 02 "3" 02 "0" 02 04.
    for (const Column& c : FColumns) {
        out += c.name;
        out += kSep;
        appendNumber(c.field.ordinal);
        out += kSep;
        appendNumber(c.size);
        out += kSep;
        out += kEnd;
    }
}

std::shared_ptr<const TRowEncoder> RowEncoderFor(FbStatement& stmt, int sqlOptions, bool hideSecrets)
{
    // Only what changes the encoder is in the key, so other option bits share one. The 4 lies
    // clear of the two fetch bits: memos with hidden columns make 5. Without it, an encoder that
    // shows the hidden columns could be reused where they must be left out.
    const int key = (sqlOptions & (kSoFetchMemos | kSoFetchBlobs)) | (hideSecrets ? 4 : 0);
    if (auto kept = stmt.KeptEncoder(key))
        return kept;
    auto made = std::make_shared<const TRowEncoder>(stmt, sqlOptions, hideSecrets);
    stmt.KeepEncoder(key, made);
    return made;
}

void TRowEncoder::AppendRow(FbStatement& stmt, QByteArray& out) const
{
    // The row is written into room made for it at once; a value of the slower path is
    // appended in between, and the room made again for the rest.
    qsizetype at = out.size();
    out.resize(at + FRowRoom);
    // w points into out's memory and is valid only until out is resized or appended to; the slower
    // path below has to set it again.
    char* w = out.data() + at;
    for (int i = 0; i < static_cast<int>(FColumns.size()); ++i) {
        const Column& c = FColumns[static_cast<size_t>(i)];
        if (!c.send) {
            // Not fetched: the client holds the field as NULL and leaves it out of updates.
            *w++ = kSep;
            continue;
        }
        // Tested before the direct path, because the buffer of a NULL column holds no meaningful
        // value.
        if (stmt.IsNullAt(i)) {
            *w++ = kNull;
            *w++ = kSep;
            continue;
        }
        if (c.direct) {
            w = WriteDirect(stmt, i, c, w);
            *w++ = kSep;
            continue;
        }
        // Cuts off the unused room first, so that the appends below land right behind the last
        // byte written.
        out.resize(w - out.constData());
        const FbValue v = stmt.Value(i);
        switch (c.field.encoding) {
        case TWireEncoding::Text: {
            QByteArray t = v.RawBytes();
            BlankSeparators(t);
            out += t;
            break;
        }
        case TWireEncoding::Bytes:
        case TWireEncoding::Memo:
        case TWireEncoding::Blob:
            AppendBlob(out, v.RawBytes());
            break;
        case TWireEncoding::Integer:
            out += QByteArray::number(static_cast<qlonglong>(v.AsInt64()));
            break;
        // SQL_D_FLOAT comes this way: the type table makes it a double, but Direct does not take
        // it.
        case TWireEncoding::Double:
        case TWireEncoding::Time:
        case TWireEncoding::Timestamp:
            AppendDouble(out, v.AsDouble());
            break;
        case TWireEncoding::Date:
            out += QByteArray::number(static_cast<qlonglong>(v.AsDouble()));
            break;
        case TWireEncoding::Boolean:
            out += v.AsBoolean() ? '1' : '0';
            break;
        case TWireEncoding::Null:
            out += kNull;
            break;
        }
        out += kSep;
        at = out.size();
        // The full row's room is more than the remaining columns need, so the direct writes that
        // follow still fit.
        out.resize(at + FRowRoom);
        w = out.data() + at;
    }
    *w++ = kEnd;
    // Drops the room that was not used; otherwise stray bytes would follow the row's end mark.
    out.resize(w - out.constData());
}
