// ttOpenQuery, ttOpenQueryPassThrough, ttOpenStoredProc, ttFetchPacket, ttCloseCursor.

#include "OpenQuery.h"

#include "DataSession.h"
#include "RowText.h"
#include "ServerTuning.h"
#include "SqlText.h"

#include <limits>
#include <optional>

namespace {

// Positions a ttPacketRows carries when it is not a cursor number, which is above zero and so
// cannot be mistaken for one of these. With packets of 10 and a result of 25 rows, the open sends
// the cursor number with 10 rows, the next fetch -1 with 10, and the last one -2 with 5.
constexpr int64_t kWholeResult = 0;
constexpr int64_t kNextPacket = -1;
constexpr int64_t kLastPacket = -2;

// Fetches up to `limit` rows into `rows`, the statement's current row first when
// `pending`.  Returns true when more rows follow (the next one is then current).
bool FillPacket(FbStatement& stmt, const TRowEncoder& enc, int64_t limit, bool pending, QByteArray& rows)
{
    // After a full packet one more row is fetched to learn whether any follow. That row is current
    // but not yet in `rows`, so the caller must pass `pending` next time or it is lost. With limit
    // 2 and rows A, B, C, the first call appends A and B and stops on C; the second, pending,
    // appends C and returns false.
    int64_t n = 0;
    if (pending) {
        enc.AppendRow(stmt, rows);
        ++n;
    }
    while (n < limit) {
        if (!stmt.Fetch())
            return false;
        enc.AppendRow(stmt, rows);
        ++n;
    }
    return stmt.Fetch();
}

// Fetches rows into `rows` until it holds about `bytes` or the result ends; true when
// the result ended.
bool FillPart(FbStatement& stmt, const TRowEncoder& enc, qsizetype bytes, QByteArray& rows)
{
    // The size is tested between rows, so a part can exceed `bytes` by up to one row. False means
    // only that the part is full: if the result ended just there, the next call appends nothing
    // and returns true.
    while (rows.size() < bytes) {
        if (!stmt.Fetch())
            return true;
        enc.AppendRow(stmt, rows);
    }
    return false;
}

// Zero and below mean no limit. ReplyOpenIn calls this only with a positive count, but a fetch
// passes the client's number as it is, so a fetch asking for 0 rows gets all that remain.
int64_t Limit(int64_t rowsToReturn)
{
    return rowsToReturn > 0 ? rowsToReturn : std::numeric_limits<int64_t>::max();
}

// Doubles each inner quote, so a name cannot end the quoted identifier early: A"B becomes "A""B".
// Quoting keeps the case, so the name must be spelt as the system table stores it.
std::string QuotedName(const QByteArray& name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

void HandleOpenQuery(TRequestContext& ctx)
{
    TThinStringLine& m = ctx.Request();
    const QByteArray sql = m.ReadFieldText();
    const int64_t rows = m.ReadFieldInteger();
    const int64_t options = m.ReadFieldInteger();
    ReplyOpen(ctx, sql, {}, rows, options);
}

void HandleOpenPassThrough(TRequestContext& ctx)
{
    TThinStringLine& m = ctx.Request();
    m.ReadFieldText();  // DataBase
    const QByteArray sql = m.ReadFieldText();
    const int64_t rows = m.ReadFieldInteger();
    // Memo and blob fetching is switched on whatever the client asked; a plain ttOpenQuery leaves
    // the options as sent.
    const int64_t options = m.ReadFieldInteger() | kSoFetchMemos | kSoFetchBlobs;
    ReplyOpen(ctx, sql, {}, rows, options);
}

struct ProcInfo {
    QByteArray name;
    int type = 1;  // 1 selectable, 2 executable
    std::vector<QString> inputs;
};

// Finds the procedure by the name as sent or in upper case and returns the stored spelling, which
// the parameter query and the quoted name in the SQL both need. Packaged procedures are left out.
// Throws when there is no match.
ProcInfo LookUpProcedure(TDataSession& data, const QByteArray& wanted)
{
    ProcInfo info;
    FbTransaction& tr = data.Work();
    const QByteArray name = wanted.trimmed();
    auto q = data.Statement(
        "SELECT TRIM(RDB$PROCEDURE_NAME), COALESCE(RDB$PROCEDURE_TYPE, 1) FROM RDB$PROCEDURES "
        "WHERE RDB$PACKAGE_NAME IS NULL AND (RDB$PROCEDURE_NAME = ? OR RDB$PROCEDURE_NAME = UPPER(?))",
        tr, {FbValue::Text(name), FbValue::Text(name)});
    data.Execute(q);
    const bool found = q->Fetch();
    if (found) {
        info.name = q->Value(0).RawBytes();
        info.type = static_cast<int>(q->Value(1).AsInt64());
    }
    data.Reuse(std::move(q));
    if (!found)
        throw std::runtime_error("stored procedure " + name.toStdString() + " does not exist");

    // Parameter type 0 selects the inputs; ordering by number gives them in call order, which
    // HandleOpenStoredProc relies on for its markers.
    auto p = data.Statement("SELECT TRIM(RDB$PARAMETER_NAME) FROM RDB$PROCEDURE_PARAMETERS WHERE RDB$PACKAGE_NAME IS NULL "
                            "AND RDB$PROCEDURE_NAME = ? AND RDB$PARAMETER_TYPE = 0 ORDER BY RDB$PARAMETER_NUMBER",
                            tr, {FbValue::Text(info.name)});
    data.Execute(p);
    while (p->Fetch())
        info.inputs.push_back(QString::fromUtf8(p->Value(0).RawBytes()));
    data.Reuse(std::move(p));
    return info;
}

void HandleOpenStoredProc(TRequestContext& ctx)
{
    TThinStringLine& m = ctx.Request();
    const QByteArray procName = m.ReadFieldText();
    const QByteArray paramText = m.ReadFieldText();
    m.ReadFieldText();  // DataBase
    const int64_t rows = m.ReadFieldInteger();
    const int64_t options = m.ReadFieldInteger();

    TThinParamList params(paramText);
    const ProcInfo proc = LookUpProcedure(ctx.Session().Data(), procName);

    // Inputs by name; those the list does not name take the list's input values in order.
    std::vector<const TThinParamItem*> byPosition;
    for (int i = 0; i < params.Count(); ++i) {
        const TThinParamType t = params[i].ParamType();
        if (t == ptInput || t == ptInputOutput || t == ptUnknown)
            byPosition.push_back(&params[i]);
    }
    std::vector<FbValue> values;
    std::string marks;
    // Inputs A and B against a list X=1, B=2: A is not named, so it takes entry 0 of byPosition,
    // 1; B is found by name and gets 2. The fallback index is the input's own position, not a
    // count of unnamed inputs. An input with neither gets NULL.
    for (size_t k = 0; k < proc.inputs.size(); ++k) {
        const TThinParamItem* item = params.FindParam(proc.inputs[k]);
        if (!item && k < byPosition.size())
            item = byPosition[k];
        values.push_back(item ? ParamValue(*item) : FbValue::Null());
        // `item` is used unchecked because a missing item gives a Null value, which fails the kind
        // test first. Memo types may hold the separator; other text is refused.
        if (values.back().kind() == FbValue::Kind::Text && HoldsRowSeparator(values.back().RawBytes()) &&
            item->DataType() != TThinFieldType::ftMemo && item->DataType() != TThinFieldType::ftFmtMemo)
            RefuseRowSeparator(proc.inputs[k].toUtf8());
        marks += k == 0 ? "?" : ", ?";
    }
    std::string sql;
    // An executable procedure takes its arguments bare, a selectable one in parentheses: EXECUTE
    // PROCEDURE "P" ?, ? against SELECT * FROM "P"(?, ?). Without inputs neither gets a list.
    if (proc.type == 2)
        sql = "EXECUTE PROCEDURE " + QuotedName(proc.name) + (marks.empty() ? "" : " " + marks);
    else
        sql = "SELECT * FROM " + QuotedName(proc.name) + (marks.empty() ? "" : "(" + marks + ")");
    ReplyOpen(ctx, QByteArray::fromStdString(sql), values, rows, options, true);
}

void HandleFetchPacket(TRequestContext& ctx)
{
    TThinStringLine& m = ctx.Request();
    const int64_t number = m.ReadFieldInteger();
    const int64_t rowsToReturn = m.ReadFieldInteger();
    TDataSession& data = ctx.Session().Data();
    // The range is checked before the cast: 4294967297 would otherwise become 1 and reach another
    // cursor.
    TServerCursor* cursor = number > 0 && number <= std::numeric_limits<int>::max()
                                ? data.Cursor(static_cast<int>(number))
                                : nullptr;
    if (!cursor) {
        // Finished, closed or never given: nothing more to send.
        QueuePacket(ctx, kLastPacket, {});
        return;
    }
    data.NoteInHand(QByteArray::fromStdString(cursor->statement->Text()));
    // A plain read's cursor needs no savepoint: nothing it does can be undone.
    std::optional<TRequestScope> scope;
    if (!cursor->onReadTransaction) {
        scope.emplace(data);
        scope->Enter();
    }
    QByteArray rows;
    bool more = false;
    try {
        more = FillPacket(*cursor->statement, *cursor->encoder, Limit(rowsToReturn), cursor->rowPending, rows);
    } catch (...) {
        // A cursor whose fetch threw is marked and closed at once, so a later fetch on its number
        // finds none and is answered with an empty last packet.
        cursor->failed = true;
        data.CloseCursor(static_cast<int>(number));
        throw;
    }
    // Remembers for the next fetch that FillPacket stopped on an unsent row. This must precede
    // CloseCursor, after which `cursor` is not used.
    cursor->rowPending = more;
    if (scope)
        scope->Succeeded();
    if (!more) {
        data.CloseCursor(static_cast<int>(number));
        data.ReleaseIfIdle();
    }
    QueuePacket(ctx, more ? kNextPacket : kLastPacket, std::move(rows));
}

void HandleCloseCursor(TRequestContext& ctx)
{
    const int64_t number = ctx.Request().ReadFieldInteger();
    TDataSession& data = ctx.Session().Data();
    if (number > 0 && number <= std::numeric_limits<int>::max())
        data.CloseCursor(static_cast<int>(number));
    data.ReleaseIfIdle();
}

void ReplyOpenIn(TRequestContext& ctx, TDataSession& data, const QByteArray& sql, const TStatementShape& shape,
                 const std::vector<FbValue>& values, int64_t rowsToReturn, int64_t sqlOptions, bool mayWrite,
                 bool apart)
{
    // One attempt at an open, on the read transaction when `apart`, else in the one the request
    // scope enters. ReplyOpen may make a second attempt, so `bound` is a copy that leaves `values`
    // as they came.
    const QByteArray text = TrimStatement(sql);
    if (mayWrite)
        RefuseRowSeparators(text);  // a procedure may store what it is given
    TRequestScope scope(data, mayWrite);
    FbTransaction& tr = apart ? data.ReadWork() : scope.Enter();
    std::vector<FbValue> bound = values;
    std::unique_ptr<FbStatement> stmt = data.StatementFor(sql.toStdString(), shape, tr, bound);
    if (mayWrite)
        data.MarkDirty();
    if (rowsToReturn != 0)
        data.Execute(stmt, bound);
    // After the execution: a statement prepared again there may have other columns.
    std::shared_ptr<const TRowEncoder> enc = RowEncoderFor(*stmt, static_cast<int>(sqlOptions), data.Restricted());
    const QByteArray defs = enc->FieldDefsText();

    QByteArray rows;
    bool more = false;
    int64_t position = kWholeResult;
    if (rowsToReturn < 0 && stmt->HasResult()) {
        // The whole result, sent in parts as it is fetched; the end row closes the last.
        rows.reserve(kStreamPartBytes + kStreamPartBytes / 4);
        while (!FillPart(*stmt, *enc, kStreamPartBytes, rows)) {
            if (position == kWholeResult)
                QueueFieldDefs(ctx, defs);
            // Passed as a copy sharing the buffer, which QueuePacket drops again, so `rows` keeps
            // its reserved memory for the next part. Sending at once means about one part is held
            // at a time instead of the whole result.
            QueuePacket(ctx, position, rows, false);
            ctx.SendQueued();
            rows.resize(0);
            position = kNextPacket;
        }
    } else if (rowsToReturn != 0 && stmt->HasResult()) {
        more = FillPacket(*stmt, *enc, Limit(rowsToReturn), false, rows);
    }
    int cursorNumber = 0;
    // FillPacket has already fetched the next row, so the statement moves into the cursor with
    // that row pending.
    if (more) {
        auto cursor = std::make_unique<TServerCursor>();
        cursor->statement = std::move(stmt);
        cursor->encoder = std::move(enc);
        cursor->rowPending = true;
        cursor->onReadTransaction = apart;
        cursorNumber = data.AddCursor(std::move(cursor));
    }
    data.Reuse(std::move(stmt));
    scope.Succeeded();
    data.ReleaseIfIdle();

    if (position == kWholeResult)
        QueueFieldDefs(ctx, defs);
    if (cursorNumber > 0) {
        TThinStringLine cur;
        cur.SetToken(ttServerCursor);
        cur.AddField(int64_t{cursorNumber});
        ctx.Reply(cur);
        position = cursorNumber;
    }
    QueuePacket(ctx, position, std::move(rows));
}

}  // namespace

void QueuePacket(TRequestContext& ctx, int64_t position, QByteArray rows, bool last)
{
    // The message as TThinStringLine lays it out (header, the position, the rows), but
    // with one copy of the rows rather than two: they may be tens of megabytes.
    const QByteArray pos = QByteArray::number(static_cast<qlonglong>(position));
    const QByteArray end = last ? EndOfRowsText() : QByteArray();
    QByteArray text;
    text.reserve(TThinStringLine::HeaderSize + pos.size() + rows.size() + end.size());
    text.resize(TThinStringLine::HeaderSize, '\0');
    char* h = text.data();
    const auto put = [](char* p, int32_t v) {
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff);
    };
    // One token byte, four of dataset id, then nine per field: type, start and end. Starts count
    // from 1 after the header, and an end is one past the field's last byte. For position 25 and
    // 100 bytes of rows with their end text, the fields run from 1 to 3 and from 3 to 103.
    h[0] = static_cast<char>(ttPacketRows);
    put(h + 1, ctx.DatasetId());
    const auto posEnd = static_cast<int32_t>(pos.size());
    const auto rowsEnd = static_cast<int32_t>(pos.size() + rows.size() + end.size());
    h[5] = static_cast<char>(lfInteger);
    put(h + 6, 1);
    put(h + 10, posEnd + 1);
    h[14] = static_cast<char>(lfString);
    put(h + 15, posEnd + 1);
    put(h + 19, rowsEnd + 1);
    text += pos;
    text += rows;
    rows = QByteArray();
    text += end;
    ctx.ReplyText(std::move(text));
}

void QueueFieldDefs(TRequestContext& ctx, const QByteArray& defs)
{
    TThinStringLine msg;
    msg.SetToken(ttRows);
    msg.AddField(defs);
    ctx.Reply(msg);
}

void ReplyOpen(TRequestContext& ctx, const QByteArray& sql, const std::vector<FbValue>& values,
               int64_t rowsToReturn, int64_t sqlOptions, bool procedure)
{
    TDataSession& data = ctx.Session().Data();
    const QByteArray text = data.ProgramText(TrimStatement(sql));
    // One pass over the text finds its shape and whether it may write.
    const TStatementShape shape = ShapeOf(text, values);
    const bool mayWrite = procedure || shape.mayWrite;
    const bool apart = !mayWrite && data.ReadsApart();
    try {
        ReplyOpenIn(ctx, data, text, shape, values, rowsToReturn, sqlOptions, mayWrite, apart);
    } catch (const EFbError& e) {
        // A SELECT that writes after all (a function that stores something): once more
        // in the writing transaction.  The read-only one was refused before any change.
        if (!apart || e.GdsCode() != isc_read_only_trans)
            throw;
        // Runs outside the try, so an error here reaches the caller. `mayWrite` is now true, so
        // the text also goes through the row separator check that the first attempt skipped.
        ReplyOpenIn(ctx, data, text, shape, values, rowsToReturn, sqlOptions, true, false);
    }
}

void RegisterOpenHandlers(TRequestDispatcher& dispatcher)
{
    dispatcher.Register(ttOpenQuery, HandleOpenQuery);
    dispatcher.Register(ttOpenQueryPassThrough, HandleOpenPassThrough);
    dispatcher.Register(ttOpenStoredProc, HandleOpenStoredProc);
    dispatcher.Register(ttFetchPacket, HandleFetchPacket);
    dispatcher.Register(ttCloseCursor, HandleCloseCursor);
}
