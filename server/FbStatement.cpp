/*
 * Runs DSQL statements through the ISC C API, keeping parameters and columns in char buffers that
 * the XSQLDA slots point into. Prepare asks the engine for the shapes and sizes the buffers; Bind
 * writes values into the input side, Execute sends them, Fetch has the engine fill the output
 * side, and Value decodes it. Whichever code resizes a buffer must point its slot at it again,
 * since the engine sees only raw pointers. The cursor and row flags decide whether Fetch has
 * anything to deliver and whether Value may read. Blobs travel separately: a buffer holds only
 * their id.
 */
#include "FbStatement.h"

#include <cstdlib>
#include <cstring>

namespace {

// Firebird's character set id for OCTETS, that is, raw bytes. It separates binary CHAR and VARCHAR
// from real text.
constexpr int kCharsetOctets = 1;
constexpr qint64 kMaxInlineText = 32765;  // a VARCHAR message slot holds a 16-bit length
// Must fit the unsigned 16-bit segment length that the blob calls take.
constexpr int kBlobChunk = 32 * 1024;

// Returns a zeroed descriptor with room for n variables, at least one even for n = 0. It comes
// from calloc, so release it with std::free and not delete.
XSQLDA* AllocDa(int n)
{
    if (n < 1)
        n = 1;
    auto* da = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n)));
    if (!da)
        throw std::bad_alloc();
    da->version = SQLDA_VERSION1;
    da->sqln = static_cast<ISC_SHORT>(n);
    return da;
}

// The descriptor gives names with a length rather than a terminator, so the length decides where
// to stop; a negative one counts as empty.
std::string Name(const char* p, short len)
{
    return std::string(p, static_cast<size_t>(len < 0 ? 0 : len));
}

// Firebird counts days from its own day 0, Qt by Julian day, and the two differ by a constant.
// 1858-11-18 is Julian day 2400002 and becomes 1; earlier dates become negative.
ISC_DATE ToIscDate(const QDate& d)
{
    return static_cast<ISC_DATE>(d.toJulianDay() - 2400001);  // day 0 is 1858-11-17
}

QDate FromIscDate(ISC_DATE d) { return QDate::fromJulianDay(static_cast<qint64>(d) + 2400001); }

// Copies the bytes out instead of casting the pointer, because a char buffer promises no alignment
// or object type for T.
template <typename T>
T Load(const char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Makes the buffer exactly as large as the value. The resize can move the storage, so any sqldata
// pointer taken earlier must be set again afterwards.
template <typename T>
void Store(std::vector<char>& buf, const T& v)
{
    buf.resize(sizeof v);
    std::memcpy(buf.data(), &v, sizeof v);
}

}  // namespace

FbStatement::FbStatement(FbAttachment& att, FbTransaction& tr) : FAttachment(att), FTransaction(&tr) {}

FbStatement::~FbStatement() { Free(); }

// Serves both the destructor and Prepare, so the object must end up reusable. The status of the
// drop is ignored: an exception here would escape the destructor. The descriptors and the vectors
// go together because the slots point into the buffers.
void FbStatement::Free()
{
    if (FHandle) {
        ISC_STATUS_ARRAY st;
        isc_dsql_free_statement(st, &FHandle, DSQL_drop);
        FHandle = 0;
    }
    std::free(FIn);
    std::free(FOut);
    FIn = FOut = nullptr;
    FParams.clear();
    FColumns.clear();
    FText.clear();
    FExecutions = 0;
    FCursorOpen = FPendingRow = FHaveRow = false;
}

void FbStatement::SetTransaction(FbTransaction& tr)
{
    // The open cursor lives in the old transaction, so it is closed before the pointer changes.
    CloseCursor();
    FTransaction = &tr;
}

// Takes the descriptor pointer by reference because it may be replaced by a larger one. Run it
// before SetupVars, as a new descriptor has no buffers attached.
void FbStatement::Describe(XSQLDA*& da, bool input)
{
    ISC_STATUS_ARRAY st;
    if (input)
        isc_dsql_describe_bind(st, &FHandle, SQL_DIALECT_V6, da);
    else
        isc_dsql_describe(st, &FHandle, SQL_DIALECT_V6, da);
    FbCheck(st);
    // The engine reports the real count in sqld even when it exceeds the room in sqln. With room
    // for 16 and 40 columns, sqld is 40 and the first answer is incomplete, so a descriptor of 40
    // is allocated and the question asked again.
    if (da->sqld > da->sqln) {
        const int n = da->sqld;
        std::free(da);
        da = AllocDa(n);
        if (input)
            isc_dsql_describe_bind(st, &FHandle, SQL_DIALECT_V6, da);
        else
            isc_dsql_describe(st, &FHandle, SQL_DIALECT_V6, da);
        FbCheck(st);
    }
}

// Records the engine's description and gives each variable its own buffer. The vector gets its
// final size first, since the slots keep pointers to its buffers and indicators; growing it later
// would leave them dangling.
void FbStatement::SetupVars(XSQLDA* da, std::vector<Var>& vars)
{
    vars.assign(static_cast<size_t>(da->sqld), Var{});
    for (int i = 0; i < da->sqld; ++i) {
        XSQLVAR& v = da->sqlvar[i];
        Var& var = vars[static_cast<size_t>(i)];
        var.meta.name = Name(v.sqlname, v.sqlname_length);
        var.meta.alias = Name(v.aliasname, v.aliasname_length);
        var.meta.relation = Name(v.relname, v.relname_length);
        // The lowest bit of sqltype only says whether NULL is allowed. It is split off here so
        // that later code can compare with the plain SQL_* constants.
        var.meta.sqlType = static_cast<short>(v.sqltype & ~1);
        var.meta.subType = v.sqlsubtype;
        var.meta.scale = v.sqlscale;
        var.meta.length = v.sqllen;
        var.meta.nullable = (v.sqltype & 1) != 0;
        // A VARYING value starts with a 2-byte length that sqllen does not count: a VARCHAR(10) in
        // UTF8 has sqllen 40 and needs 42 bytes. The next line keeps at least one byte so that
        // data() points at real storage.
        const size_t size = static_cast<size_t>(v.sqllen) + (var.meta.sqlType == SQL_VARYING ? 2 : 0);
        var.buffer.assign(size > 0 ? size : 1, 0);
        v.sqldata = var.buffer.data();
        v.sqlind = &var.indicator;
        v.sqltype = static_cast<ISC_SHORT>(var.meta.sqlType | 1);  // we always pass an indicator
    }
}

void FbStatement::Prepare(const std::string& sql)
{
    // Drops the previous statement together with its buffers and text. The kept encoder was built
    // for the old columns, so it is cleared too.
    Free();
    FEncoder.reset();
    FEncoderKey = -1;
    ISC_STATUS_ARRAY st;
    isc_dsql_allocate_statement(st, FAttachment.Handle(), &FHandle);
    FbCheck(st);
    // Sixteen variables are a first guess; Describe replaces a descriptor that turns out too
    // small.
    FOut = AllocDa(16);
    FIn = AllocDa(16);
    isc_dsql_prepare(st, FTransaction->Handle(), &FHandle, 0, sql.c_str(), SQL_DIALECT_V6, FOut);
    FbCheck(st);
    Describe(FOut, false);
    Describe(FIn, true);
    SetupVars(FOut, FColumns);
    SetupVars(FIn, FParams);
    // SetupVars leaves the indicators at 0, which would mean "not NULL"; this turns parameters
    // that are never bound into NULL.
    ClearBindings();
    FText = sql;

    const char items[] = {isc_info_sql_stmt_type};
    char buf[16];
    isc_dsql_sql_info(st, &FHandle, sizeof items, items, sizeof buf, buf);
    FbCheck(st);
    FType = Type::Other;
    // The answer is one item byte, a 2-byte little-endian length and the value, hence the offsets
    // 1 and 3. Length bytes 4, 0 and value bytes 1, 0, 0, 0 decode to 1, a select.
    if (buf[0] == isc_info_sql_stmt_type) {
        const int len = static_cast<int>(isc_vax_integer(buf + 1, 2));
        switch (isc_vax_integer(buf + 3, static_cast<short>(len))) {
        case isc_info_sql_stmt_select: FType = Type::Select; break;
        case isc_info_sql_stmt_insert: FType = Type::Insert; break;
        case isc_info_sql_stmt_update: FType = Type::Update; break;
        case isc_info_sql_stmt_delete: FType = Type::Delete; break;
        case isc_info_sql_stmt_ddl: FType = Type::Ddl; break;
        case isc_info_sql_stmt_exec_procedure: FType = Type::ExecProcedure; break;
        case isc_info_sql_stmt_select_for_upd: FType = Type::SelectForUpdate; break;
        case isc_info_sql_stmt_start_trans: FType = Type::StartTransaction; break;
        case isc_info_sql_stmt_commit: FType = Type::Commit; break;
        case isc_info_sql_stmt_rollback: FType = Type::Rollback; break;
        case isc_info_sql_stmt_set_generator: FType = Type::SetGenerator; break;
        default: break;
        }
    }
}

bool FbStatement::HasResult() const
{
    return FType == Type::Select || FType == Type::SelectForUpdate ||
           (FType == Type::ExecProcedure && !FColumns.empty());
}

// Creates the blob in the current transaction and returns its id for the parameter buffer. Empty
// input skips the loop and gives an empty blob, not NULL.
ISC_QUAD FbStatement::WriteBlob(const QByteArray& bytes)
{
    ISC_STATUS_ARRAY st;
    isc_blob_handle blob = 0;
    ISC_QUAD id{};
    isc_create_blob2(st, FAttachment.Handle(), FTransaction->Handle(), &blob, &id, 0, nullptr);
    FbCheck(st);
    // 70000 bytes go out as segments of 32768, 32768 and 4464.
    for (qsizetype pos = 0; pos < bytes.size(); pos += kBlobChunk) {
        const auto n = static_cast<unsigned short>(std::min<qsizetype>(kBlobChunk, bytes.size() - pos));
        isc_put_segment(st, &blob, n, bytes.constData() + pos);
        // This pair of tests is how a status vector signals an error. The half-written blob is
        // cancelled with a second vector, so that st still holds the original error for FbCheck to
        // throw.
        if (st[0] == 1 && st[1]) {
            ISC_STATUS_ARRAY st2;
            isc_cancel_blob(st2, &blob);
            FbCheck(st);
        }
    }
    isc_close_blob(st, &blob);
    FbCheck(st);
    return id;
}

QByteArray FbStatement::ReadBlob(const ISC_QUAD& idIn)
{
    // The open call wants a pointer to a non-const id, so it gets a copy.
    ISC_QUAD id = idIn;
    ISC_STATUS_ARRAY st;
    isc_blob_handle blob = 0;
    isc_open_blob2(st, FAttachment.Handle(), FTransaction->Handle(), &blob, &id, 0, nullptr);
    FbCheck(st);
    QByteArray out;
    char buf[kBlobChunk];
    while (true) {
        unsigned short got = 0;
        const ISC_STATUS rc = isc_get_segment(st, &blob, &got, sizeof buf, buf);
        // isc_segment is not a failure: the segment was longer than the buffer and the next call
        // returns more of it. Both results therefore append what arrived and go on until
        // isc_segstr_eof.
        if (rc == 0 || rc == isc_segment) {
            out.append(buf, got);
            continue;
        }
        if (rc == isc_segstr_eof)
            break;
        // Closes the blob with a separate vector, so the read error in st survives to be reported.
        ISC_STATUS_ARRAY st2;
        isc_close_blob(st2, &blob);
        FbCheck(st);
        break;
    }
    isc_close_blob(st, &blob);
    FbCheck(st);
    return out;
}

// Needs a prepared statement, whose parameters set the valid range. The value is sent in a type
// natural to its kind and the engine converts it, so a mismatch mostly shows up at Execute. Blob
// parameters are the exception: their content is written right here, in the current transaction,
// so call SetTransaction before binding.
void FbStatement::Bind(int index, const FbValue& value)
{
    if (index < 0 || index >= ParamCount())
        throw EFbError("parameter " + std::to_string(index + 1) + " does not exist (the statement has " +
                           std::to_string(ParamCount()) + ")",
                       0, 0);
    Var& var = FParams[static_cast<size_t>(index)];
    XSQLVAR& v = FIn->sqlvar[index];
    const short described = var.meta.sqlType;
    // Start from the described slot; each kind below may switch to its own type and let
    // the engine convert.
    v.sqltype = static_cast<ISC_SHORT>(described | 1);
    // An earlier Bind may have left another type, scale or length in the slot, so all of them are
    // restored first.
    v.sqlscale = var.meta.scale;
    v.sqlsubtype = var.meta.subType;
    v.sqllen = var.meta.length;
    var.indicator = 0;

    const auto setText = [&](const QByteArray& bytes, bool binary) {
        // The slot stays a blob and receives only the 8-byte id of the blob just written.
        if (described == SQL_BLOB) {
            Store(var.buffer, WriteBlob(bytes));
            return;
        }
        // The limit leaves room for the length prefix: 32765 + 2 = 32767, the most a signed 16-bit
        // length can express.
        if (bytes.size() > kMaxInlineText)
            throw EFbError("value of parameter " + std::to_string(index + 1) + " is too long (" +
                               std::to_string(bytes.size()) + " bytes)",
                           0, 0);
        // Builds the VARYING layout: "abc" becomes 5 bytes, the length 3 and then the three
        // letters, while sqllen is 3 without the prefix.
        var.buffer.resize(static_cast<size_t>(bytes.size()) + 2);
        const auto n = static_cast<unsigned short>(bytes.size());
        std::memcpy(var.buffer.data(), &n, 2);
        std::memcpy(var.buffer.data() + 2, bytes.constData(), static_cast<size_t>(bytes.size()));
        v.sqltype = SQL_VARYING | 1;
        v.sqllen = static_cast<ISC_SHORT>(bytes.size());
        v.sqlscale = 0;
        // Text parameters keep the character set the engine described. For other types the subtype
        // means something else, so it is replaced by OCTETS for binary or 0, no character set, for
        // text.
        if (described != SQL_TEXT && described != SQL_VARYING)
            v.sqlsubtype = binary ? kCharsetOctets : 0;
    };

    switch (value.kind()) {
    case FbValue::Kind::Null:
        var.indicator = -1;
        break;
    case FbValue::Kind::Integer:
        if (described == SQL_BLOB) {
            setText(value.AsText(), false);
        } else {
            // The unscaled number travels with its scale, so no precision is lost on the way:
            // 12.34 is sent as 1234 with scale -2.
            Store(var.buffer, static_cast<ISC_INT64>(value.RawInteger()));
            v.sqltype = SQL_INT64 | 1;
            v.sqllen = 8;
            v.sqlscale = static_cast<ISC_SHORT>(value.Scale());
        }
        break;
    case FbValue::Kind::Float:
        if (described == SQL_BLOB) {
            setText(value.AsText(), false);
        } else {
            Store(var.buffer, value.AsDouble());
            v.sqltype = SQL_DOUBLE | 1;
            v.sqllen = 8;
            v.sqlscale = 0;
        }
        break;
    case FbValue::Kind::Text:
        setText(value.RawBytes(), false);
        break;
    case FbValue::Kind::Bytes:
        setText(value.RawBytes(), true);
        break;
    case FbValue::Kind::Date:
        Store(var.buffer, ToIscDate(value.AsDate()));
        v.sqltype = SQL_TYPE_DATE | 1;
        v.sqllen = sizeof(ISC_DATE);
        v.sqlscale = 0;
        break;
    case FbValue::Kind::Time: {
        // Time is sent as ticks of 1/10000 second since midnight, the unit FbValue keeps as well.
        Store(var.buffer, static_cast<ISC_TIME>(value.TimeTicksOf()));
        v.sqltype = SQL_TYPE_TIME | 1;
        v.sqllen = sizeof(ISC_TIME);
        v.sqlscale = 0;
        break;
    }
    case FbValue::Kind::Timestamp: {
        ISC_TIMESTAMP ts{ToIscDate(value.AsDate()), static_cast<ISC_TIME>(value.TimeTicksOf())};
        Store(var.buffer, ts);
        v.sqltype = SQL_TIMESTAMP | 1;
        v.sqllen = sizeof(ISC_TIMESTAMP);
        v.sqlscale = 0;
        break;
    }
    case FbValue::Kind::Boolean:
        // A BOOLEAN parameter gets the native type, text and blob parameters get the words TRUE or
        // FALSE, and the rest get 1 or 0.
        if (described == SQL_BOOLEAN) {
            Store(var.buffer, static_cast<FB_BOOLEAN>(value.AsBoolean() ? FB_TRUE : FB_FALSE));
            v.sqllen = sizeof(FB_BOOLEAN);
        } else if (described == SQL_TEXT || described == SQL_VARYING || described == SQL_BLOB) {
            setText(value.AsText(), false);
        } else {
            Store(var.buffer, static_cast<ISC_INT64>(value.AsBoolean() ? 1 : 0));
            v.sqltype = SQL_INT64 | 1;
            v.sqllen = 8;
            v.sqlscale = 0;
        }
        break;
    }
    // Set last, because the branches above may have reallocated the buffer.
    v.sqldata = var.buffer.data();
    v.sqlind = &var.indicator;
}

void FbStatement::ClearBindings()
{
    for (size_t i = 0; i < FParams.size(); ++i) {
        Var& var = FParams[i];
        XSQLVAR& v = FIn->sqlvar[i];
        // Bind may have switched the slot to another type; describe it as the engine did.
        const size_t size = static_cast<size_t>(var.meta.length) + (var.meta.sqlType == SQL_VARYING ? 2 : 0);
        // Restores the described size, since Bind shrinks or grows the buffer to fit its value;
        // the pointer is taken again below for the same reason.
        var.buffer.assign(size > 0 ? size : 1, 0);
        v.sqltype = static_cast<ISC_SHORT>(var.meta.sqlType | 1);
        v.sqlscale = var.meta.scale;
        v.sqlsubtype = var.meta.subType;
        v.sqllen = var.meta.length;
        v.sqldata = var.buffer.data();
        v.sqlind = &var.indicator;
        var.indicator = -1;  // unbound parameters are NULL
    }
}

// Binds by position from 0. With fewer values than parameters the rest keep their earlier
// bindings; with more, the first surplus value throws after the others are already bound.
void FbStatement::BindAll(const std::vector<FbValue>& values)
{
    for (size_t i = 0; i < values.size(); ++i)
        Bind(static_cast<int>(i), values[i]);
}

// DSQL_close ends only the cursor; the statement stays prepared and can be executed again. An
// unread procedure row is discarded too.
void FbStatement::CloseCursor()
{
    if (FCursorOpen) {
        ISC_STATUS_ARRAY st;
        isc_dsql_free_statement(st, &FHandle, DSQL_close);
        FCursorOpen = false;
    }
    FPendingRow = FHaveRow = false;
}

void FbStatement::Execute()
{
    if (!FHandle)
        throw EFbError("statement not prepared", 0, 0);
    // A cursor left open by the previous run must go before the statement can open a new one.
    CloseCursor();
    ++FExecutions;
    ISC_STATUS_ARRAY st;
    XSQLDA* in = FIn->sqld > 0 ? FIn : nullptr;
    // A procedure's output comes back with the call itself and lands directly in the column
    // buffers. No cursor exists, so a flag tells Fetch that one row is ready.
    if (FType == Type::ExecProcedure && !FColumns.empty()) {
        isc_dsql_execute2(st, FTransaction->Handle(), &FHandle, SQLDA_VERSION1, in, FOut);
        FbCheck(st);
        FPendingRow = true;
        return;
    }
    isc_dsql_execute(st, FTransaction->Handle(), &FHandle, SQLDA_VERSION1, in);
    FbCheck(st);
    // Reached only on success, so a failed select does not count as having an open cursor.
    FCursorOpen = FType == Type::Select || FType == Type::SelectForUpdate;
}

bool FbStatement::Fetch()
{
    // The procedure row is already in the buffers. Clearing the flag makes the next Fetch return
    // false, as no cursor is open.
    if (FPendingRow) {
        FPendingRow = false;
        FHaveRow = true;
        return true;
    }
    if (!FCursorOpen) {
        FHaveRow = false;
        return false;
    }
    ISC_STATUS_ARRAY st;
    const ISC_STATUS rc = isc_dsql_fetch(st, &FHandle, SQLDA_VERSION1, FOut);
    // 100 is the code for "no more rows", not an error. CloseCursor also clears the current row,
    // so Value throws from here on instead of returning the last row again.
    if (rc == 100) {
        CloseCursor();
        return false;
    }
    FbCheck(st);
    FHaveRow = true;
    return true;
}

// Decodes from the buffer at each call, so the result reflects the latest Fetch. NULL is settled
// first, because the buffer then holds no meaningful value.
FbValue FbStatement::Value(int index)
{
    if (index < 0 || index >= ColumnCount())
        throw EFbError("column " + std::to_string(index + 1) + " does not exist", 0, 0);
    if (!FHaveRow)
        throw EFbError("no current row", 0, 0);
    const Var& var = FColumns[static_cast<size_t>(index)];
    if (var.indicator < 0)
        return FbValue::Null();
    const char* p = var.buffer.data();
    const FbColumn& m = var.meta;
    switch (m.sqlType) {
    case SQL_TEXT: {
        QByteArray bytes(p, m.length);
        // For text the low byte of the subtype is the character set and the high byte the
        // collation, hence the mask. Binary CHAR returns before the trimming, since a trailing
        // 0x20 there is data.
        if ((m.subType & 0xff) == kCharsetOctets)
            return FbValue::Bytes(bytes);
        // CHAR(n) comes padded to its full byte width (four per character in UTF8);
        // trailing blanks carry no meaning in SQL, so they go.
        qsizetype n = bytes.size();
        // 'ab' in a UTF8 CHAR(3) arrives as 12 bytes and leaves as 2; a value of blanks only
        // becomes empty text, not NULL.
        while (n > 0 && bytes[n - 1] == ' ')
            --n;
        bytes.truncate(n);
        return FbValue::Text(bytes);
    }
    case SQL_VARYING: {
        // The length prefix is capped at the described length, which keeps the copy inside the
        // buffer.
        const auto n = std::min<int>(Load<unsigned short>(p), m.length);
        QByteArray bytes(p + 2, n);
        return (m.subType & 0xff) == kCharsetOctets ? FbValue::Bytes(bytes) : FbValue::Text(bytes);
    }
    case SQL_SHORT:
        // The scale goes along unapplied: 12.34 in a NUMERIC(9,2) is read as 1234 with scale -2.
        return FbValue::Integer(Load<ISC_SHORT>(p), m.scale);
    case SQL_LONG:
        return FbValue::Integer(Load<ISC_LONG>(p), m.scale);
    case SQL_INT64:
        return FbValue::Integer(Load<ISC_INT64>(p), m.scale);
    case SQL_FLOAT:
        return FbValue::Float(Load<float>(p));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return FbValue::Float(Load<double>(p));
    case SQL_TYPE_DATE:
        return FbValue::Date(FromIscDate(Load<ISC_DATE>(p)));
    case SQL_TYPE_TIME:
        return FbValue::TimeTicks(Load<ISC_TIME>(p));
    case SQL_TIMESTAMP: {
        const auto ts = Load<ISC_TIMESTAMP>(p);
        return FbValue::Timestamp(FromIscDate(ts.timestamp_date), ts.timestamp_time);
    }
    case SQL_BOOLEAN:
        return FbValue::Boolean(Load<FB_BOOLEAN>(p) != FB_FALSE);
    case SQL_BLOB: {
        // Opens and reads the blob at every call, in the current transaction, so keep the result
        // rather than asking twice.
        const QByteArray bytes = ReadBlob(Load<ISC_QUAD>(p));
        return m.subType == isc_blob_text ? FbValue::Text(bytes) : FbValue::Bytes(bytes);
    }
    case SQL_NULL:
        return FbValue::Null();
    default:
        throw EFbError("column " + (m.alias.empty() ? m.name : m.alias) + " has an unsupported type (" +
                           std::to_string(m.sqlType) + ")",
                       0, 0);
    }
}

// Looks only at the indicator. Unlike Value it does not check for a current row, so the answer
// means something only after a Fetch that returned true.
bool FbStatement::IsNullAt(int index) const
{
    if (index < 0 || index >= ColumnCount())
        throw EFbError("column " + std::to_string(index + 1) + " does not exist", 0, 0);
    return FColumns[static_cast<size_t>(index)].indicator < 0;
}

std::vector<FbValue> FbStatement::Row()
{
    std::vector<FbValue> row;
    row.reserve(FColumns.size());
    for (int i = 0; i < ColumnCount(); ++i)
        row.push_back(Value(i));
    return row;
}

// Uses the described lengths rather than the buffers' present sizes, so the result does not change
// with the values bound.
size_t FbStatement::MessageBytes() const
{
    size_t n = 0;
    for (const auto* vars : {&FParams, &FColumns})
        for (const Var& v : *vars)
            n += static_cast<size_t>(v.meta.length) + sizeof(Var);
    return n;
}

int64_t FbStatement::RowsAffected()
{
    const char items[] = {isc_info_sql_records};
    char buf[64];
    ISC_STATUS_ARRAY st;
    isc_dsql_sql_info(st, &FHandle, sizeof items, items, sizeof buf, buf);
    FbCheck(st);
    if (buf[0] != isc_info_sql_records)
        return 0;
    int64_t total = 0;
    // Skips the item byte and the 2-byte length of the whole answer. What follows is a list of
    // counters, each an item byte, a 2-byte length and a number, closed by isc_info_end.
    const char* p = buf + 3;
    const char* end = buf + sizeof buf;
    while (p < end && *p != isc_info_end) {
        const char item = *p++;
        const int len = static_cast<int>(isc_vax_integer(p, 2));
        p += 2;
        // A counter that would run past the buffer ends the walk.
        if (p + len > end)
            break;
        const int64_t count = isc_vax_integer(p, static_cast<short>(len));
        // The engine also reports rows selected, which are left out: an update that read 3 rows
        // and changed 3 gives 3, not 6.
        if (item == isc_info_req_insert_count || item == isc_info_req_update_count ||
            item == isc_info_req_delete_count)
            total += count;
        p += len;
    }
    return total;
}
