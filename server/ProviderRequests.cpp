// ttProviderRequest: metadata requests of a client dataset, answered like an open:
// field definitions (ttRows), then the rows (ttPacketRows, which ends the client's
// wait).  Everything comes from Firebird's system tables; the name the client sends is
// a bound value, never part of the SQL.

#include "RequestDispatcher.h"

#include "DataSession.h"
#include "OpenQuery.h"
#include "RowText.h"

#include <functional>
#include <ibase.h>

namespace {

// Framing bytes: a value is followed by kSep, NULL is the single byte kNull, and kEnd closes a row
// or a column definition. The row ABC, NULL, 7 goes out as ABC kSep kNull kSep 7 kSep kEnd.
constexpr char kSep = '\x02';
constexpr char kNull = '\x03';
constexpr char kEnd = '\x04';
constexpr int kFtString = 1;
constexpr int kFtInteger = 3;
constexpr int kNameSize = 63;

// Codes the client sends in the request, so the values are part of the protocol. One without an
// entry, such as 110, ends in ReplyMeta's default and throws; mdDBMSName is answered before
// ReplyMeta is reached.
enum MetaCode {
    mdTables = 100, mdIndexes = 101, mdFields = 102, mdViews = 103, mdStoredProcs = 104,
    mdForeignKeys = 105, mdSystemTables = 106, mdDBMSName = 107, mdPrimeKeys = 108,
    mdStoredProcColumns = 109, mdProviders = 113, mdBusObjectParams = 114, mdProviderParams = 115,
};

// The ordinal goes into the definitions and also decides how ReplyTable writes the values:
// kFtInteger as a number, all else as trimmed text. The characters of `name` are not copied here,
// so they have to outlive the reply, as a literal's do.
struct MetaColumn {
    const char* name;
    int ordinal;
    int size;
};

using Row = std::vector<FbValue>;

// A result made here: the columns as declared, the values as text or integers.
void ReplyTable(TRequestContext& ctx, const std::vector<MetaColumn>& columns, const std::vector<Row>& rows)
{
    QByteArray defs;
    for (const MetaColumn& c : columns)
        defs += QByteArray(c.name) + kSep + QByteArray::number(c.ordinal) + kSep + QByteArray::number(c.size) +
                kSep + kEnd;
    QByteArray text;
    for (const Row& r : rows) {
        for (size_t i = 0; i < columns.size(); ++i) {
            // A row shorter than the columns is padded with NULL; values beyond the columns are
            // not sent.
            const FbValue& v = i < r.size() ? r[i] : FbValue::Null();
            if (v.IsNull()) {
                text += kNull;
            } else if (columns[i].ordinal == kFtInteger) {
                text += QByteArray::number(static_cast<qlonglong>(v.AsInt64()));
            } else {
                QByteArray t = v.AsText().trimmed();
                // Separators inside a value are blanked, since one left in would split the field
                // or end the row early.
                BlankSeparators(t);
                text += t;
            }
            text += kSep;
        }
        text += kEnd;
    }
    // With no rows the client still gets the definitions and a packet holding just the end row, so
    // it is not left waiting.
    QueueFieldDefs(ctx, defs);
    QueuePacket(ctx, 0, text);
}

// Runs a system-table query with every "?" bound to the name.
std::vector<Row> Query(TDataSession& data, const char* sql, const QByteArray& name)
{
    FbTransaction& tr = data.ReadWork();
    auto q = data.Statement(sql, tr);
    // The prepared statement tells how many marks there are, so queries with none or two share
    // this code. The name "emp " gives emp for both marks, and UPPER in the SQL turns the second
    // into EMP.
    const std::vector<FbValue> values(static_cast<size_t>(q->ParamCount()), FbValue::Text(name.trimmed()));
    q->BindAll(values);
    data.Execute(q, values);
    std::vector<Row> rows;
    while (q->Fetch())
        rows.push_back(q->Row());
    data.Reuse(std::move(q));
    return rows;
}

// The dataset field type of a column described by RDB$FIELDS, through the one table.
int OrdinalOfDomain(int64_t blrType, int64_t subType, int64_t scale, int64_t charset)
{
    short sqlType = 0;
    switch (blrType) {
    case 7: sqlType = SQL_SHORT; break;
    case 8: sqlType = SQL_LONG; break;
    case 16: sqlType = SQL_INT64; break;
    case 10: sqlType = SQL_FLOAT; break;
    case 27: sqlType = SQL_DOUBLE; break;
    case 11: sqlType = SQL_D_FLOAT; break;
    case 12: sqlType = SQL_TYPE_DATE; break;
    case 13: sqlType = SQL_TYPE_TIME; break;
    case 35: sqlType = SQL_TIMESTAMP; break;
    case 14: sqlType = SQL_TEXT; break;
    case 37: sqlType = SQL_VARYING; break;
    case 261: sqlType = SQL_BLOB; break;
    case 23: sqlType = SQL_BOOLEAN; break;
    // A code not listed is treated as SQL_VARYING, so an unknown type is reported as text rather
    // than refused.
    default: sqlType = SQL_VARYING; break;
    }
    // Text types pass their character set where others pass the subtype, as Firebird's own column
    // descriptions do. A NUMERIC(9,2) with code 8, subtype 1 and scale -2 goes in as SQL_LONG, 1,
    // -2; a VARCHAR with code 37 goes in as SQL_VARYING with its character set id.
    const bool text = sqlType == SQL_TEXT || sqlType == SQL_VARYING;
    return WireFieldFor(sqlType, static_cast<short>(text ? charset : subType), static_cast<short>(scale)).ordinal;
}

constexpr const char* kRelationIs = "(RDB$RELATION_NAME = ? OR RDB$RELATION_NAME = UPPER(?))";

// Each case sets the columns and, where there is something to list, the rows; the common end sends
// both. A case's columns must match its rows in order, because ReplyTable pairs them by index.
void ReplyMeta(TRequestContext& ctx, int64_t code, const QByteArray& name)
{
    TDataSession& data = ctx.Session().Data();
    const auto run = [&](const char* sql) { return Query(data, sql, name); };
    const std::vector<MetaColumn> nameOwner = {{"TABLE_NAME", kFtString, kNameSize},
                                                {"OWNER_NAME", kFtString, kNameSize}};
    std::vector<MetaColumn> cols;
    std::vector<Row> rows;
    switch (code) {
    case mdTables:
    case mdSystemTables:
        cols = nameOwner;
        // A NULL system flag counts as a user table. Views are listed in the same system table and
        // are told apart by RDB$VIEW_BLR, which is NULL for a table; the system list does not test
        // it.
        rows = run(code == mdTables
                       ? "SELECT TRIM(RDB$RELATION_NAME), TRIM(RDB$OWNER_NAME) FROM RDB$RELATIONS "
                         "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL ORDER BY 1"
                       : "SELECT TRIM(RDB$RELATION_NAME), TRIM(RDB$OWNER_NAME) FROM RDB$RELATIONS "
                         "WHERE RDB$SYSTEM_FLAG = 1 ORDER BY 1");
        break;
    case mdViews:
        cols = {{"VIEW_NAME", kFtString, kNameSize}, {"OWNER_NAME", kFtString, kNameSize}};
        rows = run("SELECT TRIM(RDB$RELATION_NAME), TRIM(RDB$OWNER_NAME) FROM RDB$RELATIONS "
                   "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NOT NULL ORDER BY 1");
        break;
    case mdFields: {
        cols = {{"FIELD_NAME", kFtString, kNameSize}, {"FIELD_TYPE", kFtInteger, 0},
                {"FIELD_SIZE", kFtInteger, 0},        {"REQUIRED", kFtString, 1},
                {"FIELD_POSITION", kFtInteger, 0}};
        // Fetches eight columns to make five. The null flag is the column's own if it has one,
        // else the domain's. The length is in characters where known, else in bytes.
        const std::string sql =
            std::string("SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, "
                        "F.RDB$FIELD_SCALE, F.RDB$CHARACTER_SET_ID, "
                        "COALESCE(F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH), "
                        "IIF(COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0) = 1, 'T', 'F'), RF.RDB$FIELD_POSITION "
                        "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                        "WHERE (RF.RDB$RELATION_NAME = ? OR RF.RDB$RELATION_NAME = UPPER(?)) "
                        "ORDER BY RF.RDB$FIELD_POSITION");
        for (const Row& r : run(sql.c_str())) {
            const int ordinal = OrdinalOfDomain(r[1].AsInt64(), r[2].AsInt64(), r[3].AsInt64(), r[4].AsInt64());
            const int64_t blr = r[1].AsInt64();
            const bool text = blr == 14 || blr == 37;
            // Columns 1 to 4 of the query fold into one type ordinal. A VARCHAR(40) NOT NULL at
            // position 2 becomes its name, the ordinal, 40, T, 2; an INTEGER gets size 0, since
            // only codes 14 and 37 (CHAR and VARCHAR) report a length.
            rows.push_back({r[0], FbValue::Integer(ordinal), FbValue::Integer(text ? r[5].AsInt64() : 0), r[6],
                            r[7]});
        }
        break;
    }
    case mdStoredProcs:
        cols = {{"PROCEDURE_NAME", kFtString, kNameSize}, {"PROCEDURE_TYPE", kFtInteger, 0},
                {"INPUTS", kFtInteger, 0}, {"OUTPUTS", kFtInteger, 0}};
        rows = run("SELECT TRIM(RDB$PROCEDURE_NAME), COALESCE(RDB$PROCEDURE_TYPE, 1), "
                   "COALESCE(RDB$PROCEDURE_INPUTS, 0), COALESCE(RDB$PROCEDURE_OUTPUTS, 0) "
                   "FROM RDB$PROCEDURES WHERE RDB$PACKAGE_NAME IS NULL AND COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                   "ORDER BY 1");
        break;
    case mdStoredProcColumns: {
        // Lines of name, param type (1 input, 2 output) and data type: what a dataset
        // builds its Params from.  Inputs first, in call order.
        cols = {{"PARAM_NAME", kFtString, kNameSize}, {"PARAM_TYPE", kFtInteger, 0},
                {"DATA_TYPE", kFtInteger, 0},         {"PARAM_SIZE", kFtInteger, 0},
                {"PARAM_POSITION", kFtInteger, 0}};
        const char* sql =
            "SELECT TRIM(P.RDB$PARAMETER_NAME), P.RDB$PARAMETER_TYPE, F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, "
            "F.RDB$FIELD_SCALE, F.RDB$CHARACTER_SET_ID, COALESCE(F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH), "
            "P.RDB$PARAMETER_NUMBER "
            "FROM RDB$PROCEDURE_PARAMETERS P JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = P.RDB$FIELD_SOURCE "
            "WHERE P.RDB$PACKAGE_NAME IS NULL AND (P.RDB$PROCEDURE_NAME = ? OR P.RDB$PROCEDURE_NAME = UPPER(?)) "
            "ORDER BY P.RDB$PARAMETER_TYPE, P.RDB$PARAMETER_NUMBER";
        for (const Row& r : run(sql)) {
            const int ordinal = OrdinalOfDomain(r[2].AsInt64(), r[3].AsInt64(), r[4].AsInt64(), r[5].AsInt64());
            const int64_t blr = r[2].AsInt64();
            const bool text = blr == 14 || blr == 37;
            // The stored parameter type is changed to the client's: 0 becomes 1, anything else 2.
            // A VARCHAR(20) input with number 0 gives its name, 1, the ordinal, 20, 0.
            rows.push_back({r[0], FbValue::Integer(r[1].AsInt64() == 0 ? 1 : 2), FbValue::Integer(ordinal),
                            FbValue::Integer(text ? r[6].AsInt64() : 0), r[7]});
        }
        break;
    }
    case mdIndexes:
        cols = {{"INDEX_NAME", kFtString, kNameSize}, {"FIELD_NAME", kFtString, kNameSize},
                {"UNIQUE_FLAG", kFtString, 1},        {"FIELD_POSITION", kFtInteger, 0},
                {"DESCENDING", kFtString, 1}};
        // One row per index segment: an index on two fields gives two rows with the same
        // INDEX_NAME and positions 0 and 1. An index on an expression has no segments, so the join
        // leaves it out.
        rows = run("SELECT TRIM(I.RDB$INDEX_NAME), TRIM(S.RDB$FIELD_NAME), "
                   "IIF(COALESCE(I.RDB$UNIQUE_FLAG, 0) = 1, 'T', 'F'), S.RDB$FIELD_POSITION, "
                   "IIF(COALESCE(I.RDB$INDEX_TYPE, 0) = 1, 'T', 'F') "
                   "FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
                   "WHERE (I.RDB$RELATION_NAME = ? OR I.RDB$RELATION_NAME = UPPER(?)) "
                   "ORDER BY I.RDB$INDEX_NAME, S.RDB$FIELD_POSITION");
        break;
    case mdPrimeKeys:
        cols = {{"FIELD_NAME", kFtString, kNameSize}, {"FIELD_POSITION", kFtInteger, 0},
                {"CONSTRAINT_NAME", kFtString, kNameSize}};
        // The constraint names its index, and the index segments hold the fields; a compound key
        // gives one row per field, in key order.
        rows = run("SELECT TRIM(S.RDB$FIELD_NAME), S.RDB$FIELD_POSITION, TRIM(RC.RDB$CONSTRAINT_NAME) "
                   "FROM RDB$RELATION_CONSTRAINTS RC JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME "
                   "WHERE (RC.RDB$RELATION_NAME = ? OR RC.RDB$RELATION_NAME = UPPER(?)) "
                   "AND RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' ORDER BY S.RDB$FIELD_POSITION");
        break;
    case mdForeignKeys:
        cols = {{"CONSTRAINT_NAME", kFtString, kNameSize}, {"FIELD_NAME", kFtString, kNameSize},
                {"REF_TABLE", kFtString, kNameSize},       {"REF_FIELD", kFtString, kNameSize},
                {"UPDATE_RULE", kFtString, 11},            {"DELETE_RULE", kFtString, 11}};
        // Goes from the foreign key's constraint to the key it refers to, then pairs the segments
        // of both indexes by position. Without that pairing a two-field key would give four rows
        // instead of two. Sorting by constraint name, then position, keeps each key's fields
        // together.
        rows = run("SELECT TRIM(RC.RDB$CONSTRAINT_NAME), TRIM(S.RDB$FIELD_NAME), TRIM(RC2.RDB$RELATION_NAME), "
                   "TRIM(S2.RDB$FIELD_NAME), TRIM(R.RDB$UPDATE_RULE), TRIM(R.RDB$DELETE_RULE) "
                   "FROM RDB$RELATION_CONSTRAINTS RC "
                   "JOIN RDB$REF_CONSTRAINTS R ON R.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME "
                   "JOIN RDB$RELATION_CONSTRAINTS RC2 ON RC2.RDB$CONSTRAINT_NAME = R.RDB$CONST_NAME_UQ "
                   "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME "
                   "JOIN RDB$INDEX_SEGMENTS S2 ON S2.RDB$INDEX_NAME = RC2.RDB$INDEX_NAME "
                   "AND S2.RDB$FIELD_POSITION = S.RDB$FIELD_POSITION "
                   "WHERE (RC.RDB$RELATION_NAME = ? OR RC.RDB$RELATION_NAME = UPPER(?)) "
                   "AND RC.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' ORDER BY 1, S.RDB$FIELD_POSITION");
        break;
    case mdProviders:
        // No providers or business objects here: the layouts a client reads, without rows.
        cols = {{"OWNER_NAME", kFtString, kNameSize}, {"DATASET_NAME", kFtString, kNameSize}};
        break;
    case mdBusObjectParams:
    case mdProviderParams:
        cols = {{"PARAM_NAME", kFtString, kNameSize}, {"PARAM_TYPE", kFtInteger, 0}, {"DATA_TYPE", kFtInteger, 0}};
        break;
    default:
        throw std::runtime_error("unsupported provider request " + std::to_string(code));
    }
    // The rows are already in memory, so the reply below needs no further database work.
    data.ReleaseIfIdle();
    ReplyTable(ctx, cols, rows);
}

void ReplyDBMSName(TRequestContext& ctx)
{
    // Answered from the configuration without a query. The declared size is the name's length in
    // bytes, but at least 1, so an empty name still has a column width.
    const QByteArray name = QByteArray::fromStdString(ctx.Session().Config().dbmsName);
    ReplyTable(ctx, {{"DBMS_NAME", kFtString, static_cast<int>(std::max<qsizetype>(name.size(), 1))}},
               {{FbValue::Text(name)}});
}

void HandleProviderRequest(TRequestContext& ctx)
{
    TThinStringLine& m = ctx.Request();
    const QByteArray name = m.ReadFieldText();
    m.ReadFieldText();  // parameter text
    m.ReadFieldText();  // DataBase
    const int64_t code = m.ReadFieldInteger();
    if (code == mdDBMSName)
        ReplyDBMSName(ctx);
    else
        ReplyMeta(ctx, code, name);
}

}  // namespace

void RegisterProviderHandlers(TRequestDispatcher& dispatcher)
{
    dispatcher.Register(ttProviderRequest, HandleProviderRequest);
}
