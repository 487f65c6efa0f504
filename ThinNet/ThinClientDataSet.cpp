/*
 * Turns the properties of a client dataset into requests, sends them over the socket and fills the
 * record list from the replies. InternalOpen calls SendOpenRequest, which picks the kind of
 * request; SendAndWait blocks, and meanwhile the Receive members take in the field layout first
 * and then the rows. When the dataset reaches the browse state, DataEventHook runs DoAfterOpen.
 * FServerCursor links the packet methods: ReceiveRowsText sets it, scrolling fetches more rows
 * through it, and closing releases it. FReopenPending holds an open back until the socket is
 * connected.
 */
#include "ThinNet/ThinClientDataSet.h"
#include "statements/StatementRegistry.h"

#include "ThinNet/ThinClientSocket.h"
#include "ThinNet/ThinDesignData.h"
#include "ThinNet/wire/ThinRoutines.h"
#include "ThinNet/wire/ThinStringLine.h"
#include "platform/data/FieldProperties.h"
#include "platform/data/Formats.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <QScopedValueRollback>
#include <QtEndian>
#include <utility>

namespace {
// On the wire a value is closed by 0x02 and a row by 0x04, and a value that is the single byte
// 0x03 is NULL. A row with the values A and B travels as A 02 B 02 04.
constexpr char SepField = 0x02;
constexpr char NullMark = 0x03;
constexpr char SepRow = 0x04;
// 0x05 is followed by the 8 bytes of a double, 0x06 by a 4-byte length and that many bytes. Those
// bytes may hold separators, so a reader has to step over them by length.
constexpr char EscDouble = 0x05;
constexpr char EscBlob = 0x06;

bool IsStringType(int t) { return t == ftString || t == ftFixedChar || t == ftWideString || t == ftGuid; }
}  // namespace

// Testing single bytes is enough for UTF-8, where the bytes of a multi-byte character are 0x80 or
// above.
bool HasRowSeparatorByte(const QByteArray& utf8) {
    for (char c : utf8)
        if (c >= 0x01 && c <= 0x06) return true;
    return false;
}

// ------------------------------------------------------------------ socket bridge
// Everything the dataset asks of its socket goes through these few members.

TThinBaseClientDataSet::TThinBaseClientDataSet() = default;

TThinBaseClientDataSet::~TThinBaseClientDataSet() {
    FDestroying = true;
    if (Active()) Close();
    if (FSocket) FSocket->ForgetDataSet(this);
}

int TThinBaseClientDataSet::DataSetId() { return FSocket ? FSocket->DataSetNumber(this) : -1; }

// FSocket must be set; the methods here test IsSocketUsable before they call. The error flag is
// cleared because ReceiveRowsText ignores rows while it is set, so an old error would lose the new
// reply. The outcome is read afterwards with TakeLastResult or from the socket.
void TThinBaseClientDataSet::SendAndWait(TThinStringLine& line, bool expectRows) {
    line.SetDatasetId(DataSetId());
    FSocket->ClearSQLErrorRaised();
    // only an open waiting for rows raises an SQL error while the reply is dispatched
    QScopedValueRollback rows(FSocket->RowsExpected, expectRows);
    // With OnSQLError assigned the socket keeps no error text; the request still has to
    // learn that it failed, so the handler is wrapped for the length of the wait.
    FCapturedError.clear();
    QScopedValueRollback handler(FSocket->OnSQLError);
    if (auto saved = FSocket->OnSQLError) {
        FSocket->OnSQLError = [this, saved](TThinClientSocket& s, const QString& text) {
            // The text is kept before the user's handler runs, so it is there even when that
            // handler raises.
            FCapturedError = text;
            saved(s, text);
        };
    }
    FSocket->SendMessageLine(line, true);
}

// The socket's own text goes first, then the one captured by the wrapper in SendAndWait. The
// prefix is cut off the captured text, and the copy is emptied so that a later request does not
// report it again.
QString TThinBaseClientDataSet::TakeLastResult() {
    QString r = FSocket ? FSocket->GetLastResult() : QString();
    if (r.isEmpty() && !FCapturedError.isEmpty()) {
        r = FCapturedError;
        const QString prefix = QStringLiteral("Server Error: ");
        if (r.startsWith(prefix)) r = r.mid(prefix.size());
    }
    FCapturedError.clear();
    return r;
}

void TThinBaseClientDataSet::SetThinClientSocket(TThinClientSocket* s) {
    if (FSocket == s) return;
    if (FSocket) FSocket->ForgetDataSet(this);
    FSocket = s;
    if (s) s->DataSetNumber(this);
}

bool TThinBaseClientDataSet::IsSocketUsable() const {
    return FSocket && (FSocket->Active() || FSocket->ClientType == ctBlocking);
}

TThinParamLiteralSettings TThinBaseClientDataSet::LiteralSettings() const {
    TThinParamLiteralSettings s;
    if (!FSocket) return s;
    s.AccessDates = FSocket->UpdateSQLSyntax == usAccess;
    s.QuoteDates = !(FSocket->SQLOptions & SQLOptionBit(ssNoQuotesInDates));
    s.USDates = FSocket->SQLOptions & SQLOptionBit(ssUSDatesForLocalSQL);
    s.DoubleQuoteStrings = FSocket->SQLOptions & SQLOptionBit(ssDoubleQuoteStrings);
    // Four-digit years and seconds: the database reads these without a guess.
    s.DateMask = FSocket->DateMaskForSQL.isEmpty() ? QStringLiteral("yyyy-MM-dd") : FSocket->DateMaskForSQL;
    s.DateTimeMask = FSocket->DateTimeMaskForSQL.isEmpty() ? QStringLiteral("yyyy-MM-dd hh:mm:ss")
                                                           : FSocket->DateTimeMaskForSQL;
    return s;
}

// Bytes 1 to 6 include the separators and escapes of the row text, and one inside a value would
// break it apart. A null buffer holds no text and passes untested.
void TThinBaseClientDataSet::SetFieldData(TField* f, const void* buf) {
    if (buf && f->FieldKind == fkData && IsStringType(int(f->DataType()))) {
        const char* s = static_cast<const char*>(buf);
        const int n = BoundedLength(s, f->Size);
        for (int i = 0; i < n; ++i)
            if (s[i] >= 0x01 && s[i] <= 0x06)
                DatabaseError(QStringLiteral("Field '%1' cannot hold the control character %2 (bytes 1 to 6 are not "
                                             "allowed in text)")
                                  .arg(f->DisplayLabel())
                                  .arg(int(s[i])));
    }
    TThinCustomDataset::SetFieldData(f, buf);
}

// ------------------------------------------------------------------ properties

void TThinBaseClientDataSet::SQLChanged() {
    // Parameters already set are kept: the text is searched for names just when it has a colon and
    // the list is empty.
    if (!Loading && FSQL.join(QString()).contains(u':') && FParams.IsEmpty()) PrepareParams();
}

void TThinBaseClientDataSet::SetSQL(const QStringList& lines) {
    FMetaDataRequest = mdNormalQuery;
    // The same non-empty text changes nothing further: the dataset stays open and FTableName stays
    // set. Otherwise the dataset is closed and has to be opened again.
    if (!lines.join(QString()).isEmpty() && lines == FSQL) return;
    FSQL = lines;
    Close();
    FTableName.clear();
    SQLChanged();
}

void TThinBaseClientDataSet::SetSQLText(const QString& text) {
    FMetaDataRequest = mdNormalQuery;
    Close();
    FSQL = text.split(QStringLiteral("\r\n"));
    if (FSQL.size() == 1 && FSQL[0].contains(u'\n')) FSQL = text.split(u'\n');
    SQLChanged();
}

void TThinBaseClientDataSet::SetParams(const TThinParamList& list) { list.CopyTo(FParams, true); }

void TThinBaseClientDataSet::PrepareParams() {
    if (!FStoredProcedure.isEmpty()) {
        // Without a connection the caller's parameters stay as they are.
        if (!IsSocketUsable()) return;
        const QStringList lines = GetStoredProcColumns(this);
        FParams.CreateFromDesignList(&lines);
        return;
    }
    FParams.CreateParamsFromSQL(FSQL);
}

// A stored procedure excludes the other sources, so the SQL, the table, the server dataset and the
// server method are emptied along with the old parameters. An empty name clears just the
// procedure's name.
void TThinBaseClientDataSet::SetStoredProcedure(const QString& name) {
    if (name.isEmpty()) { FStoredProcedure.clear(); return; }
    if (name == FStoredProcedure) return;
    FSQL.clear();
    FTableName.clear();
    ServerDataSet.clear();
    FServerMethod.clear();
    if (!Loading) FParams.Clear();
    FStoredProcedure = name;
    if (IsSocketUsable() && FParams.IsEmpty()) PrepareParams();
}

void TThinBaseClientDataSet::SetServerMethod(const QString& name) {
    // In these cases the name is just stored. Otherwise the request mode becomes
    // mdBusinessObjects, and the parameter list is fetched from the server if the socket can be
    // used.
    if (Loading || FMetaDataRequest == mdBusObjectParams || name.isEmpty() || name == FServerMethod) {
        FServerMethod = name;
        return;
    }
    FMetaDataRequest = mdBusinessObjects;
    FServerMethod = name;
    if (!IsSocketUsable()) return;
    const QStringList lines = GetBusObjectParams(this);
    FParams.CreateFromDesignList(&lines);
}

void TThinBaseClientDataSet::SetProviderName(const QString& name) {
    FProviderName = name;
    if (name.isEmpty()) {
        ServerDataSet.clear();
        FMetaDataRequest = mdNormalQuery;
        return;
    }
    // The server is asked for parameters and a dataset just when no other source is set, so naming
    // a provider does not overwrite the parameters of an existing query.
    const bool nothingElse = FSQL.join(QString()).isEmpty() && FTableName.isEmpty() && FServerMethod.isEmpty() &&
                             ServerDataSet.isEmpty();
    if (Loading || !nothingElse || !IsSocketUsable()) return;
    const QStringList lines = GetProviderParams(this);
    if (!lines.isEmpty()) FParams.CreateFromDesignList(&lines);
    const QString dataSet = GetProviderDataSet(this);
    if (!dataSet.isEmpty()) {
        FMetaDataRequest = mdCustomDataSets;
        ServerDataSet = dataSet;
    }
}

void TThinBaseClientDataSet::SetTableName(const QString& name) {
    if (name == FTableName) return;
    FTableName = name;
}

void TThinBaseClientDataSet::SetMetaDataRequest(TThinMetaData m) {
    FMetaDataRequest = m;
    if (Loading) return;
    Close();
    FSQL.clear();
    if (auto* u = dynamic_cast<TThinUpdateClientDataSet*>(this)) u->AutoIncrementField.clear();
}

// ------------------------------------------------------------------ open

QString TThinBaseClientDataSet::BuildOpenSQLText() {
    // With parameters, their values are put into the text as literals, whose date and quote rules
    // come from the socket. This is why a socket is required here and not in the plain case below.
    if (!FParams.IsEmpty()) {
        QStringList lines = FSQL;
        if (!FOrderBy.isEmpty())
            lines << SortClause(FOrderBy, Ascending);
        if (!FSocket) DatabaseError(QStringLiteral("No Client socket!"));
        return FParams.SubstituteParams(lines, LiteralSettings());
    }
    QString text;
    for (const QString& l : FSQL) text += l + QStringLiteral("\r\n");
    if (!FOrderBy.isEmpty())
        text += u' ' + SortClause(FOrderBy, Ascending);
    return text;
}

// Parameter i is compared with the master field of the same position. With 5 in the parameter and
// 7 in the master the answer is true, and the detail rows have to be requested again.
bool TThinBaseClientDataSet::MasterValuesDiffer() const {
    TDataSource* src = MasterSource();
    TDataSet* m = src ? src->DataSet() : nullptr;
    if (!m || MasterFields().isEmpty() || FParams.IsEmpty() || !m->Active()) return false;
    // A master without rows counts as different, so that RefreshDetail goes on to empty the
    // detail.
    if (m->Eof() && m->Bof()) return true;
    for (int i = 0; i < FParams.Count(); ++i) {
        const QString name = MasterFieldName(i);
        if (name.isEmpty()) break;
        TField* f = m->FindField(name);
        if (!f) continue;
        const QString mt = f->AsString();
        // An empty master value is no difference, so the parameter keeps what it has.
        if (mt.isEmpty()) continue;
        if (FParams[i].AsString() != mt) return true;
    }
    return false;
}

// A null master field clears its parameter; an integer is passed as an integer, other values as
// the field's text. Parameters without a matching field stay as they are.
void TThinBaseClientDataSet::CopyMasterValuesToParams() {
    TDataSource* src = MasterSource();
    TDataSet* m = src ? src->DataSet() : nullptr;
    if (!m || !m->Active()) return;
    for (int i = 0; i < FParams.Count(); ++i) {
        TField* f = m->FindField(MasterFieldName(i));
        if (!f) continue;
        if (f->IsNull()) FParams[i].Clear();
        else if (f->DataType() == ftInteger) FParams[i].SetAsInteger(f->AsInteger());
        else FParams[i].SetAsString(f->Text());
    }
}

// A server dataset takes precedence over the request mode; after it the mode decides, together
// with the name it needs. When no branch fits, the table name is sent with the mode's number plus
// 99 as the code.
void TThinBaseClientDataSet::SendProviderRequest() {
    QString name;
    QByteArray params;
    int code = int(FMetaDataRequest) + 99;
    // Number of entries that both exits take off the end of FParams, so that values added for the
    // request do not stay among the caller's parameters.
    int added = 0;
    if (!ServerDataSet.isEmpty()) {
        int action = 0;
        if (OnCustomServerAction) OnCustomServerAction(this, action);
        FParams.SetParamValue(QStringLiteral("ServerActionInt"), action);
        FParams.SetParamValue(QStringLiteral("ThinPacketRecords"), RowsToReturn);
        FParams.SetParamValue(QStringLiteral("ThinSQLOptions"), int(SQLOptions));
        FParams.SetParamValue(QStringLiteral("Provider"), FProviderName);
        FParams.SetParamValue(QStringLiteral("Proxy"), 0);
        name = ServerDataSet;
        params = FParams.AsParamListText();
        code = 111;
        added = 5;
    } else if (FMetaDataRequest == mdBusinessObjects && !FServerMethod.isEmpty()) {
        FParams.AddValue(RowsToReturn);
        FParams.AddValue(int(SQLOptions));
        name = FServerMethod;
        params = FParams.AsParamListText();
        code = 112;
        added = 2;
    } else if (FMetaDataRequest == mdProviders && !FProviderName.isEmpty()) {
        name = FTableName;
        params = FProviderName.toUtf8();
        code = 113;
    } else if (FMetaDataRequest == mdBusObjectParams) {
        name = FServerMethod;
        code = 114;
    } else if (FMetaDataRequest == mdProviderParams) {
        name = FProviderName;
        code = 115;
    } else {
        name = FTableName;
    }
    TThinStringLine line;
    line.SetToken(ttProviderRequest);
    line.AddField(name.toUtf8());
    line.AddField(params);
    line.AddField(GetDataBase().toUtf8());
    line.AddField(int64_t(code));
    try {
        SendAndWait(line, true);
    } catch (...) {
        for (int i = 0; i < added && FParams.Count() > 0; ++i) FParams.Delete(FParams.Count() - 1);
        throw;
    }
    for (int i = 0; i < added && FParams.Count() > 0; ++i) FParams.Delete(FParams.Count() - 1);
}

// An empty result means that no error text was kept, or that nothing was sent at all. The order of
// choice is request mode, stored procedure, pass-through, plain SQL. The rows are not returned
// here but arrive through ReceiveRowsText during the wait.
QString TThinBaseClientDataSet::SendOpenRequest() {
    FLastSQLError.clear();
    if (FReopenPending || FDesignToolBusy) return QString();
    // Has to come before the request is built, because the parameter values go into its text or
    // its parameter list.
    if (MasterValuesDiffer()) CopyMasterValuesToParams();
    const bool something = !FSQL.join(QString()).trimmed().isEmpty() || FMetaDataRequest != mdNormalQuery ||
                           !FStoredProcedure.isEmpty() || !FServerMethod.isEmpty();
    if (!IsSocketUsable() || !something) return QString();
    FLastOpenSQL = FSQL;
    FStructureOnly = false;
    if (FMetaDataRequest != mdNormalQuery) {
        SendProviderRequest();
        return QString();
    }
    TThinStringLine line;
    if (!FStoredProcedure.isEmpty()) {
        line.SetToken(ttOpenStoredProc);
        line.AddField(FStoredProcedure.toUtf8());
        line.AddField(FParams.AsParamListText());
        line.AddField(GetDataBase().toUtf8());
        line.AddField(int64_t(RowsToReturn));
        line.AddField(int64_t(SQLOptions));
        SendAndWait(line, true);
        return QString();
    }
    if (SQLOptions & SelectOptionBit(soCyclopsSQL)) {
        line.SetToken(ttOpenQueryPassThrough);
        line.AddField(GetDataBase().toUtf8());
        // The SQL goes out as it stands, without parameter values put in, and the options for
        // memos and blobs are added whatever SQLOptions says.
        line.AddField(FSQL.join(QStringLiteral("\r\n")).toUtf8());
        line.AddField(int64_t(RowsToReturn));
        line.AddField(int64_t(SQLOptions | SelectOptionBit(soFetchMemos) | SelectOptionBit(soFetchBlobs)));
        FStructureOnly = RowsToReturn == 0;
        FSocket->OpenWithNoRows = FStructureOnly;
        SendAndWait(line);
        return QString();
    }
    FLastSQL = BuildOpenSQLText();
    line.SetToken(ttOpenQuery);
    line.AddField(FLastSQL.toUtf8());
    line.AddField(int64_t(RowsToReturn));
    line.AddField(int64_t(SQLOptions));
    line.AddField(GetDataBase().toUtf8());
    FStructureOnly = RowsToReturn == 0;
    FSocket->OpenWithNoRows = FStructureOnly;
    SendAndWait(line, true);
    // an error the socket showed but kept no text of is recorded, not raised
    const QString kept = FSocket->GetLastResult();
    if (kept.isEmpty() && !FCapturedError.isEmpty()) {
        FLastSQLError = FCapturedError;
        FCapturedError.clear();
    }
    return kept;
}

// FOpening stays set until DataEventHook sees the browse state and runs DoAfterOpen. A failed
// request is raised after the base has opened, and the flag is cleared first so that DoAfterOpen
// does not follow.
void TThinBaseClientDataSet::InternalOpen() {
    QString error;
    // No request goes out when a suitcase file supplies the rows, which DoAfterOpen loads, or
    // while a blob stream is awaited.
    if (!SuitCaseData.Active && !FHasPendingBlobStream) error = SendOpenRequest();
    if (!error.isEmpty()) FLastSQLError = error;
    FOpening = true;
    TThinCustomDataset::InternalOpen();
    if (!error.isEmpty()) {
        FOpening = false;
        throw EDatabaseError(error);
    }
}

void TThinBaseClientDataSet::DataEventHook(TDataEvent e, const void* info) {
    TThinCustomDataset::DataEventHook(e, info);
    if (e == deUpdateState && FOpening && State() == dsBrowse) {
        // Cleared before the call, because DoAfterOpen may close the dataset and later state
        // changes must not run it a second time.
        FOpening = false;
        DoAfterOpen();
    } else if (e == deDataSetChange && State() == dsBrowse) {
        AfterChangeSettled();
    }
}

void TThinBaseClientDataSet::DoAfterOpen() {
    if (SuitCaseData.Active && !SuitCaseData.FileName.isEmpty()) LoadFromFile(SuitCaseData.FileName);
    if (!FFieldPropertyStream.isEmpty()) {
        // The server's display properties for the fields: cosmetic, so one that cannot be
        // read is reported and the open stands.
        const QByteArray stream = std::exchange(FFieldPropertyStream, QByteArray());
        try {
            LoadFieldProperties(this, stream);
        } catch (...) {
            HandleThinApplicationException(std::current_exception());
        }
    }
    if (IsSocketUsable()) DoAfterPopulate();
    // A non-blocking socket that is not connected cannot deliver rows. The dataset is put on the
    // socket's list and closed, and OpenAfterConnect opens it later. In the design tool, or with
    // DesignTimeConnection, it is closed without being queued.
    if (!SuitCaseData.Active && FSocket && !FSocket->Active() && FSocket->ClientType != ctBlocking) {
        if (!FDesignToolBusy && !FSocket->DesignTimeConnection) {
            FReopenPending = true;
            FSocket->AddToReopenList(this);
        }
        Close();
    }
}

void TThinBaseClientDataSet::DoAfterPopulate() {
    if (MasterValuesDiffer()) {
        TDataSet* m = MasterSource()->DataSet();
        if (!m->Eof()) m->Refresh();
    }
    if (OnAfterPopulate && !Filtered()) OnAfterPopulate(this);
    if (!FProviderName.isEmpty() && RegisterForBroadCast) RegisterForBroadcast(true);
}

void TThinBaseClientDataSet::Loaded() {
    Loading = false;
    const bool something = (!FSQL.isEmpty() && FMetaDataRequest == mdNormalQuery) || !FStoredProcedure.isEmpty() ||
                           !ServerDataSet.isEmpty() || !FServerMethod.isEmpty() || !FProviderName.isEmpty();
    // A dataset loaded as open cannot get its rows before the socket is connected, so it is closed
    // and queued for opening.
    if (Active() && something && !SuitCaseData.Active && FSocket && !FSocket->Active()) {
        Close();
        FReopenPending = true;
        FSocket->AddToReopenList(this);
    }
}

void TThinBaseClientDataSet::Notification(QObject* removed) {
    if (removed && removed == FSocket.data()) FSocket = nullptr;
}

void TThinBaseClientDataSet::OpenAfterConnect() {
    // The flag goes first, since SendOpenRequest sends nothing while it is set.
    FReopenPending = false;
    if (!Active()) Open();
}

void TThinBaseClientDataSet::InternalClose() {
    CloseServerCursor();
    FOpening = false;
    TThinCustomDataset::InternalClose();
}

void TThinBaseClientDataSet::Reopen() {
    if (!IsSocketUsable() || FSocket->IsWaitingForReply()) return;
    TControlsDisabled c(this);
    Close();
    Open();
}

void TThinBaseClientDataSet::ReopenKeepPosition() {
    if (!IsSocketUsable() || FSocket->IsWaitingForReply()) return;
    TBookmark mark;
    // A bookmark stands for a record number, not for a key, so after the reload the cursor goes to
    // whatever row then has that number.
    if (Active() && !IsEmpty()) mark = GetBookmark();
    TControlsDisabled c(this);
    Close();
    Open();
    if (!mark.isEmpty() && !IsEmpty() && BookmarkValid(mark)) GotoBookmark(mark);
}

// The line goes out without waiting for a reply, so SendAndWait is not used and the dataset number
// is set here.
void TThinBaseClientDataSet::RegisterForBroadcast(bool reg) {
    if (!IsSocketUsable()) DatabaseError(QStringLiteral("No Socket! or Socket Not Active"));
    if (FProviderName.isEmpty()) DatabaseError(QStringLiteral("Provider required!"));
    QByteArray provider = FProviderName.toUtf8();
    if (!FServerMethod.isEmpty()) provider += char(0x02) + FServerMethod.toUtf8();
    TThinStringLine line;
    line.SetToken(ttRegisterBroadcast);
    line.SetDatasetId(DataSetId());
    line.AddField(int64_t(reg ? 1 : 0));
    line.AddField(int64_t(0));
    line.AddField(provider);
    FSocket->SendMessageLine(line, false);
}

void TThinBaseClientDataSet::DoReceiveParams() {
    if (OnReceiveParams) OnReceiveParams(this);
}

// Values are matched by name: an unknown name is added, and parameters that the server did not
// send keep their values.
void TThinBaseClientDataSet::ReceiveParams(const TThinParamList& params) {
    for (int i = 0; i < params.Count(); ++i) {
        const TThinParamItem& it = params[i];
        TThinParamItem* mine = FParams.FindParam(it.Name());
        if (!mine) {
            mine = FParams.Add();
            mine->Assign(it);
        } else {
            mine->Assign(it);
        }
    }
    DoReceiveParams();
}

void TThinBaseClientDataSet::ReceiveRefetch(const TThinParamList& values) { RefetchAfterInsert(values); }

void TThinBaseClientDataSet::ReceiveDataSetStream(const QByteArray& bytes) { FFieldPropertyStream = bytes; }

// While the flag is set InternalOpen sends no request; ReceiveRowsText clears it after the next
// rows.
void TThinBaseClientDataSet::ResetBlobStream() { FHasPendingBlobStream = true; }

void TThinBaseClientDataSet::ReceiveBlobStream(const QByteArray& stream, const QString& fieldName) {
    if (OnReceiveBlobStream) OnReceiveBlobStream(FSocket, FTableName, stream, fieldName);
}

void TThinBaseClientDataSet::ReceiveProviderBroadcast(const QByteArray& text) {
    if (text.isEmpty() || !OnProviderBroadCast) return;
    std::unique_ptr<TThinDataSet> data = TThinDataSet::CreateFromString(text);
    bool freeIt = true;
    auto* u = dynamic_cast<TThinUpdateClientDataSet*>(this);
    const TThinUpdateMethod saved = u ? u->UpdateMethod() : umManual;
    // Under umManual, what the handler writes into this dataset is neither logged nor sent back to
    // the server.
    if (u) u->SetUpdateMethod(umManual);
    try {
        OnProviderBroadCast(FSocket, data.get(), freeIt);
    } catch (...) {
        if (u) u->SetUpdateMethod(saved);
        throw;
    }
    if (u) u->SetUpdateMethod(saved);
    // The handler takes the data over by setting freeIt to false; otherwise, and on an exception,
    // it is freed here.
    if (!freeIt) (void)data.release();
}

void TThinBaseClientDataSet::RefreshDetail() {
    if (Loading) return;
    if (FReopenPending && IsSocketUsable()) {
        FReopenPending = false;
        Open();
        return;
    }
    TDataSource* src = MasterSource();
    TDataSet* m = src ? src->DataSet() : nullptr;
    if (!Active() || !m) return;
    // For a master row still being inserted the detail is emptied without a request. The log is
    // emptied separately, because ClearRecords leaves it alone.
    if (m->State() == dsInsert) {
        ClearRecords();
        if (auto* u = dynamic_cast<TThinUpdateClientDataSet*>(this)) u->ClearChangeLog();
        CopyMasterValuesToParams();
        return;
    }
    if (m->State() == dsEdit || m->State() == dsSetKey || FDesignToolBusy) return;
    if (!MasterValuesDiffer()) return;
    if (m->IsEmpty()) {
        ClearRecords();
    } else {
        CopyMasterValuesToParams();
        Reopen();
    }
}

// ------------------------------------------------------------------ field definitions and rows

void TThinBaseClientDataSet::ReceiveFieldDefinitions(const QByteArray& text, bool alsoRows) {
    ReceiveFieldDefs(text);
    if (alsoRows || FStructureOnly) {
        ReceiveRowsText(0, text);
        FStructureOnly = false;
    }
}

// A definition is closed by 0x04, with name, type and size split by 0x02: NAME 02 1 02 30 04
// becomes the line NAME,1,30. A type that cannot be read becomes 1, such a size 25. The same text
// as last time reuses its lines without parsing.
void TThinBaseClientDataSet::ReceiveFieldDefs(const QByteArray& text) {
    if (Active()) Close();
    if (!text.isEmpty() && text == FFieldDefsText) {
        FastFields = FFieldDefsLines;
        BuildRecordsFromFastFields();
        return;
    }
    FastFields.clear();
    // A row of the database is at most 64 KB, a text column at most 32767 bytes: larger
    // sizes come from no server of ours and would make every record that large.
    constexpr int kMaxFieldSize = 32767;
    constexpr qint64 kMaxRecordSize = 1 << 20;
    qint64 recordSize = 0;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype end = text.indexOf(SepRow, pos);
        if (end < 0) break;  // text after the last definition is not read
        const QByteArray def = text.mid(pos, end - pos);
        pos = end + 1;
        if (def.size() > 255) DatabaseError(ErrorPrefix() + QStringLiteral("Field definition longer than 255 bytes"));
        const QList<QByteArray> parts = def.split(SepField);
        const QString name = QString::fromUtf8(parts.value(0));
        QByteArray type = parts.value(1);
        if (type == "23" || type == "24") type = "1";
        bool ok = false;
        int t = type.toInt(&ok);
        if (!ok || t < 1) t = 1;
        int size = parts.value(2).toInt(&ok);
        if (!ok || size < 1) size = 25;
        recordSize += size;
        if (size > kMaxFieldSize || recordSize > kMaxRecordSize) {
            FastFields.clear();
            DatabaseError(ErrorPrefix() + QStringLiteral("Field %1 is %2 bytes long; a field holds at most %3 bytes and "
                                                         "a row at most %4")
                                              .arg(name)
                                              .arg(size)
                                              .arg(kMaxFieldSize)
                                              .arg(kMaxRecordSize));
        }
        FastFields << name + u',' + QString::number(t) + u',' + QString::number(size);
    }
    // Stored after the loop, so a text that raised is not taken for a known one later.
    FFieldDefsText = text;
    FFieldDefsLines = FastFields;
    BuildRecordsFromFastFields();
}

void TThinBaseClientDataSet::BuildRecordsFromFastFields() {
    FRecords.reset();
    FieldDefs().clear();
    if (DefaultFields()) {
        PrepareRecordList(true);
    } else {
        // Persistent fields keep their objects; the layout follows the server's list.
        FRecords = std::make_unique<TThinDBList>();
        BuildFieldsFromFastFields(true);
        FRecords->PrepareLayout();
    }
}

namespace {
/// One value of a row: a slice of the text, a double from the 0x05 escape or a blob index.
struct RowValue {
    // Points into the received text, not at a copy, so it is valid just while that text lives.
    const char* data = nullptr;
    int len = 0;
    bool isDouble = false;
    double d = 0;
    int blob = -1;  // index into the row's blob list
};

// Serves floats as well as day numbers. An empty or unreadable value gives 0.
double DaysFromValue(const RowValue& v) {
    if (v.isDouble) return v.d;
    if (v.len == 0) return 0;
    double d = 0;
    // The server writes plain decimals: read them in place.  Both readers round
    // correctly, so only the other forms (blanks, separators, exponents) go the long way.
    const char* const end = v.data + v.len;
    // A text such as 12.5 is read in place, while 1E3 goes to TryStrToFloat. 1-2 passes this test,
    // but from_chars stops before the end, so it goes the long way too.
    if (std::all_of(v.data, end, [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-'; })) {
        const auto r = std::from_chars(v.data, end, d);
        if (r.ec == std::errc() && r.ptr == end) return d;
    }
    if (!TryStrToFloat(QString::fromLatin1(v.data, v.len), d)) return 0;
    return d;
}

// The value as an integer of the field's kind, 0 when it is none: not an integer, or
// outside the kind's range (a 20-digit text, 3000000000 for a 32-bit field), which would
// otherwise wrap into another number.
qint64 IntFromValue(const RowValue& v, qint64 lo, qint64 hi) {
    qint64 r = 0;
    if (v.isDouble) {
        // 2^63 itself is out of range; NaN fails both tests
        if (!(v.d >= -9223372036854775808.0 && v.d < 9223372036854775808.0)) return 0;
        // The fraction is cut off: 2.9 gives 2 and -2.9 gives -2.
        r = qint64(v.d);
    } else {
        r = Int64FromText(QByteArray::fromRawData(v.data, v.len));
    }
    return r < lo || r > hi ? 0 : r;
}
}  // namespace

// A packetPosition of 0 or more replaces the rows, and above 0 it is also the number of the
// server's cursor. Negative values add to the rows held; -2 also sets the cursor to -1, after
// which FetchNextPacket asks for nothing more.
void TThinBaseClientDataSet::ReceiveRowsText(int packetPosition, const QByteArray& text) {
    if (FSocket && FSocket->SQLErrorRaised()) return;
    if (!FRecords) {
        FRecords = std::make_unique<TThinDBList>();
        if (!FastFields.isEmpty()) BuildFieldsFromFastFields(false);
        FRecords->PrepareLayout();
    }
    TThinDBList& list = *FRecords;
    const bool wasActive = Active();
    if (packetPosition >= 0) {
        if (wasActive) {
            // replace the rows under an open dataset: blobs and records go together
            list.Clear();
            FBlobs.Clear();
        } else {
            list.Clear();
            FBlobs.Clear();
        }
        FLastRecordNo = 0;
        if (packetPosition > 0) {
            FServerCursor = packetPosition;
            // Only a hint for the room to set aside: a number from the wire must not
            // decide on its own how much memory the client takes.
            constexpr int kMaxReserved = 1 << 20;
            // The room set aside is capped: 5000000 reserves 1048576 records, and the number of
            // rows read still depends on the text alone.
            if (packetPosition > 500) list.SetCapacity(std::min(packetPosition, kMaxReserved));
        }
    } else if (packetPosition == -2) {
        FServerCursor = -1;
    }
    const int nFields = list.Fields.Count();
    // Records start unset.  The setters of text and of numbers as wide as their slot write
    // the whole slot; any other value, and every NULL, goes onto zeroed bytes as in a new
    // record.
    std::vector<char> zeroFirst(static_cast<size_t>(nFields), 1);
    for (int fi = 0; fi < nFields; ++fi) {
        switch (list.Fields[fi].DataType % 128) {
        case ftString: case ftFixedChar: case ftWideString: case ftGuid:
        case ftSmallint: case ftWord: case ftBoolean: case ftInteger: case ftAutoInc: case ftLargeint:
        case ftFloat: case ftCurrency: case ftBCD: case ftTime: case ftDateTime:
            zeroFirst[size_t(fi)] = 0;
            break;
        default:
            break;
        }
    }
    std::vector<RowValue> values;
    values.reserve(size_t(nFields) + 1);
    std::vector<QByteArray> rowBlobs;
    const char* p = text.constData();
    const char* const end = p + text.size();
    FRowsAdded = 0;
    // Numbering goes on above the highest number in the list, so rows of a later packet do not
    // take the number, and with it the bookmark, of an earlier one.
    qint32 recNo = std::max<qint32>(list.Count(), list.MaxRecordNo());
    while (p < end) {
        // find the row's end, resolving escapes (their bytes may hold 0x04)
        values.clear();
        rowBlobs.clear();
        const char* fieldStart = p;
        bool rowDone = false;
        bool sawSep = false;
        QByteArray tail;
        RowValue cur;
        bool curSet = false;
        // The scan steps over escaped bytes as blocks, so a 0x02 or 0x04 inside a double or a blob
        // ends nothing.
        while (p < end) {
            const char c = *p;
            if (c == EscDouble) {
                // An escape cut off by the end of the text leaves rowDone false, and the
                // incomplete row is dropped.
                if (end - p < 9) { p = end; break; }
                double d;
                memcpy(&d, p + 1, 8);
                d = qFromLittleEndian(d);
                cur.isDouble = true;
                cur.d = d;
                curSet = true;
                p += 9;
                continue;
            }
            if (c == EscBlob) {
                if (end - p < 5) { p = end; break; }
                qint32 n;
                memcpy(&n, p + 1, 4);
                n = qFromLittleEndian(n);
                p += 5;
                // A length of 0 leaves the blob index at -1, and a blob field then becomes NULL.
                if (n > 0) {
                    // A length beyond the text is cut to what is left. No 0x04 can follow then, so
                    // the row is dropped.
                    if (n > end - p) n = qint32(end - p);
                    rowBlobs.emplace_back(p, n);
                    p += n;
                    cur.blob = int(rowBlobs.size()) - 1;
                    curSet = true;
                }
                continue;
            }
            if (c == SepField) {
                // Without an escape the value is the slice since the last separator; with one, the
                // decoded double or the blob index stands.
                if (!curSet) { cur.data = fieldStart; cur.len = int(p - fieldStart); }
                values.push_back(cur);
                cur = RowValue();
                curSet = false;
                sawSep = true;
                ++p;
                fieldStart = p;
                continue;
            }
            if (c == SepRow) {
                // a last value without its 0x02 is not read; alone it may be the end row
                tail = curSet ? QByteArray() : QByteArray::fromRawData(fieldStart, int(p - fieldStart));
                ++p;
                rowDone = true;
                break;
            }
            ++p;
        }
        if (!rowDone) break;
        // the end row
        if (!sawSep && tail == "NULL") break;
        list.AddRecordToFill(++recNo);
        const int idx = list.Count() - 1;
        char* const rec = list.RecordBuffer(idx);
        for (int fi = 0; fi < nFields; ++fi) {
            // A row with fewer values than fields gets empty ones for the rest: text becomes
            // empty, numbers 0 and blobs NULL. Surplus values are not used.
            RowValue v = fi < int(values.size()) ? values[size_t(fi)] : RowValue();
            const int blobIndex = v.blob;
            const bool isNull = !v.isDouble && v.len == 1 && v.data[0] == NullMark;
            const TThinFieldItem& fd = list.Fields[fi];
            const int t = fd.DataType % 128;
            if (isNull || zeroFirst[size_t(fi)]) memset(rec + fd.Offset, 0, size_t(fd.Size));
            if (isNull) {
                list.SetFieldNull(rec, fi, true);
                continue;
            }
            switch (t) {
            case ftString: case ftFixedChar: case ftWideString: case ftGuid:
                if (v.isDouble)
                    list.SetFieldText(idx, fi, false, FormatFloat(QStringLiteral("###############.###############"), v.d).toUtf8());
                else if (v.len > 0)
                    list.SetFieldText(idx, fi, false, QByteArray::fromRawData(v.data, v.len));
                else
                    list.SetFieldText(idx, fi, false, QByteArray());
                break;
            case ftSmallint: case ftWord:
                // A ftWord value keeps its bits in the signed slot: 40000 is stored as -25536.
                list.SetFieldInt16(idx, fi, false, qint16(IntFromValue(v, t == ftWord ? 0 : -32768, t == ftWord ? 65535 : 32767)));
                break;
            case ftInteger: case ftAutoInc:
                list.SetFieldInt32(idx, fi, false, qint32(IntFromValue(v, INT32_MIN, INT32_MAX)));
                break;
            case ftLargeint:
                list.SetFieldInt64(idx, fi, false, IntFromValue(v, INT64_MIN, INT64_MAX));
                break;
            case ftBoolean:
                list.SetFieldBool16(idx, fi, false, !v.isDouble && v.len == 1 && v.data[0] == '1');
                break;
            case ftFloat: case ftCurrency: case ftBCD:
                list.SetFieldDouble(idx, fi, false, v.isDouble ? v.d : (v.len > 0 ? DaysFromValue(v) : 0.0));
                break;
            case ftDate: {
                const double d = DaysFromValue(v);
                // a day number past any calendar is no date (and no defined cast)
                const bool none = d == 0 || !(std::fabs(d) < 1e8);
                // The floor puts a fraction before the base date on the right day: -0.25 belongs
                // to day -1. No date is stored as 0, without the offset.
                list.SetFieldInt32(idx, fi, false, none ? 0 : qint32(std::floor(d)) + Formats::DateDelta);
                break;
            }
            case ftTime: {
                const double d = DaysFromValue(v);
                const double frac = d - std::floor(d);
                // 0.75 of a day gives 64800000 milliseconds. A fraction just under 1 may round up
                // to 86400000, which the remainder turns into 0, midnight.
                list.SetFieldInt32(idx, fi, false, qint32(std::llround(frac * Formats::MSecsPerDay)) % 86400000);
                break;
            }
            case ftDateTime: {
                const double d = DaysFromValue(v);
                // The day number is shifted to the base of the stored form and counted in
                // milliseconds; 0 stays 0.
                list.SetFieldDouble(idx, fi, false, d == 0 ? 0.0 : std::round((d + Formats::DateDelta) * Formats::MSecsPerDay));
                break;
            }
            case ftBytes:
                if (blobIndex >= 0 && blobIndex < int(rowBlobs.size()))
                    list.SetFieldBytes(idx, fi, false, rowBlobs[size_t(blobIndex)]);
                else
                    list.SetFieldNull(list.RecordBuffer(idx), fi, true);
                break;
            case ftVarBytes: case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftTypedBinary: case ftDataSet:
                if (blobIndex >= 0 && blobIndex < int(rowBlobs.size())) {
                    // The record keeps just the blob's id; the bytes live in FBlobs, which is
                    // cleared together with the list. The field number passed along counts from 1.
                    const qint32 id = FBlobs.AddBlob(rowBlobs[size_t(blobIndex)], fi + 1);
                    list.SetFieldInt32(idx, fi, false, id);
                } else {
                    list.SetFieldNull(list.RecordBuffer(idx), fi, true);
                }
                break;
            default:
                break;
            }
        }
        ++FRowsAdded;
    }
    FLastRecordNo = std::max<qint32>(FLastRecordNo, recNo);
    Changed();
    if (FHasPendingBlobStream) {
        FHasPendingBlobStream = false;
        QByteArray stream;
        SaveToStream(stream);
        LoadFromStream(stream);
        if (Active()) Refresh();
        else Open();
    } else if (wasActive && !FFetching) {
        // Brings the cursor in line with rows that arrived under an open dataset. During a packet
        // fetch this is left out, and DoAfterScroll does it after restoring the position.
        Resync();
    }
}

// Needs a positive cursor number: 0 means no cursor and -1 that the last packet has come.
// ReceiveRowsText adds the rows during the wait, and FFetching keeps scrolling from starting a
// second fetch meanwhile.
void TThinBaseClientDataSet::FetchNextPacket() {
    if (FServerCursor <= 0 || RowsToReturn <= 0 || !Active() || !IsSocketUsable()) return;
    TThinStringLine line;
    line.SetToken(ttFetchPacket);
    line.AddField(int64_t(FServerCursor));
    line.AddField(int64_t(RowsToReturn));
    line.AddField(int64_t(SQLOptions | SelectOptionBit(soPackets)));
    FFetching = true;
    try {
        SendAndWait(line);
    } catch (...) {
        FFetching = false;
        throw;
    }
    FFetching = false;
}

void TThinBaseClientDataSet::CloseServerCursor() {
    if (FServerCursor == 0) return;
    const int cursor = FServerCursor;
    // The number is forgotten before the send, so a second call does nothing, even when the send
    // fails or is skipped.
    FServerCursor = 0;
    if (!IsSocketUsable() || FSocket->IsWaitingForReply()) return;
    TThinStringLine line;
    line.SetToken(ttCloseCursor);
    line.SetDatasetId(DataSetId());
    line.AddField(int64_t(cursor));
    line.AddField(int64_t(0));
    try {
        FSocket->SendMessageLine(line, false);
    } catch (const ESocketError&) {
        // the connection is gone, and the server freed the cursor with it
    }
}

// Fetching starts shortly before the end of the rows held: with 100 rows, when Current() is 95 or
// more.
void TThinBaseClientDataSet::DoAfterScroll() {
    if (FServerCursor > 0 && RowsToReturn > 0 && AutoFetchPackets && !FFetching && State() == dsBrowse &&
        Current() >= RecordCount() - 5) {
        // The bookmark is taken before the fetch and returned to after it, so the cursor stays on
        // the user's row while the list grows.
        const TBookmark here = GetBookmark();
        FetchNextPacket();
        if (!here.isEmpty() && BookmarkValid(here)) InternalGotoBookmark(here);
        Resync();
    }
    TThinCustomDataset::DoAfterScroll();
}

// Fetches one packet, not the rest, so the cursor lands on the last row then held: with 50 rows
// and a full packet of 50 more, on row 100.
void TThinBaseClientDataSet::InternalLast() {
    if (FServerCursor > 0 && RowsToReturn > 0 && AutoFetchPackets && !FFetching) FetchNextPacket();
    TThinCustomDataset::InternalLast();
}
