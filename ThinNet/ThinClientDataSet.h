#pragma once
// The client datasets: SQL with :params opened on the application server, the rows in
// memory, the change log of the user's edits, the UPDATE / INSERT / DELETE text built
// from it and the apply that sends it as one transaction.
//
// TThinCustomDataset -> TThinBaseClientDataSet (open, rows, packets)
//                    -> TThinUpdateClientDataSet (change log, SQL generation, apply)
//                    -> TThinClientDataSet (the component on every form)

#include "ThinNet/ThinClientSocket.h"
#include "ThinNet/ThinCustomDataset.h"
#include "ThinNet/ThinSocketDataset.h"
#include "ThinNet/wire/ThinParamList.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>


/// Options of a select, sent as an integer whose bit n is the n-th value.
enum TThinSelectSQLOption {
    soFetchMemos, soFetchBlobs, soPackets, soFieldProperties, soCyclopsSQL, soCompress,
    soIgnoreAutoIncrement, soExecStoredProc, soFetchBytes
};
using TThinSelectSQLOptionSet = uint32_t;
constexpr uint32_t SelectOptionBit(TThinSelectSQLOption o) { return uint32_t(1) << o; }

enum TThinMetaData {
    mdNormalQuery, mdTables, mdIndexes, mdFields, mdViews, mdStoredProcs, mdForeignKeys,
    mdSystemTables, mdDBMSName, mdPrimeKeys, mdStoredProcColumns, mdServerDataSets,
    mdCustomDataSets, mdBusinessObjects, mdProviders, mdBusObjectParams, mdProviderParams,
    mdVCLFields, mdOtherMetaData, mdBusinessObjectNames, mdUserList, mdAliasedBizObjectMethods
};
enum TThinShowQueryProgress { sqDontShow, sqShowOnly, sqShowAllowCancel, sqDebugShowBenchMark };
enum TThinUpdateMethod { umManual, umCached, umAfterPost };
enum TGenerateSQLLocation { gsClient, gsServer };
enum TThinUpdateMode { upWhereAll, upWhereChanged, upWhereKeyOnly };
/// A step of an explicit server transaction: after tsBegin the connection's requests stay
/// uncommitted until tsCommit makes them stand or tsRollback takes them back.
enum TThinTransactionStep { tsBegin, tsCommit, tsRollback };

/// Local-file mode of a client dataset.
struct TThinSuitCaseData {
    bool Active = false;
    QString FileName;
    bool SaveCachedUpdates = false;
    QString LastUpdate;
};

class TThinBaseClientDataSet;
using TThinReceiveParamsEvent = std::function<void(TThinBaseClientDataSet* DataSet)>;
using TThinProviderBroadCastEvent =
    std::function<void(TThinClientSocket* Socket, TThinDataSet* Data, bool& FreeIt)>;
using TThinCustomServerActionEvent = std::function<void(TThinBaseClientDataSet* DataSet, int& Action)>;
using TThinReceiveBlobStreamEvent = std::function<void(TThinClientSocket* Socket, const QString& TableName,
                                                       const QByteArray& Stream, const QString& FieldName)>;

/// The server-backed dataset: properties, the choice of request on open, the SQL text
/// sent, provider and metadata requests, reopening, the deferred open while the
/// connection is down, returned parameters, broadcasts, master following; field
/// definitions, rows and packets as the server sends them.
class TThinBaseClientDataSet : public TThinCustomDataset, public TThinSocketDataset {
public:
    TThinBaseClientDataSet();
    ~TThinBaseClientDataSet() override;

    // ---- properties ----
    TThinClientSocket* ThinClientSocket() const { return FSocket; }
    void SetThinClientSocket(TThinClientSocket* s);
    /// Stored only: the value sent is the component's Name (GetDataBase).
    QString DataBase;
    const QStringList& SQL() const { return FSQL; }
    void SetSQL(const QStringList& lines);
    void SetSQLText(const QString& text);
    /// Puts a statement text back without closing: the rows of an open made with a text
    /// swapped for that one open stay, and the next open sends this text.
    void PutBackSQL(const QStringList& lines) { FSQL = lines; }
    TThinParamList& Params() { return FParams; }
    void SetParams(const TThinParamList& list);
    QString OrderBy() const { return FOrderBy; }
    void SetOrderBy(const QString& v) { FOrderBy = v.trimmed(); }
    bool Ascending = true;
    int RowsToReturn = -1;
    bool AutoFetchPackets = true;
    TThinSelectSQLOptionSet SQLOptions = 0;
    QString StoredProcedure() const { return FStoredProcedure; }
    void SetStoredProcedure(const QString& name);
    QString ServerMethod() const { return FServerMethod; }
    void SetServerMethod(const QString& name);
    QString ServerDataSet;
    QString ProviderName() const { return FProviderName; }
    void SetProviderName(const QString& name);
    QString TableName() const { return FTableName; }
    virtual void SetTableName(const QString& name);
    TThinMetaData MetaDataRequest() const { return FMetaDataRequest; }
    void SetMetaDataRequest(TThinMetaData m);
    bool ResetFieldsOnSQLChanges = true;
    TThinShowQueryProgress ShowQueryProgress = sqDontShow;
    QString SQLWorkBench;
    TThinSuitCaseData SuitCaseData;
    bool RegisterForBroadCast = false;  // ProviderBroadCast.RegisterForBroadCast
    /// Set while the form is being read (setters then only store).
    bool Loading = false;

    TThinReceiveParamsEvent OnReceiveParams;
    TDataSetNotifyEvent OnAfterPopulate;
    TThinReceiveBlobStreamEvent OnReceiveBlobStream;
    TThinProviderBroadCastEvent OnProviderBroadCast;
    TThinCustomServerActionEvent OnCustomServerAction;

    // ---- operations ----
    virtual QString GetDataBase() const { return Name; }
    virtual TThinClientSocket* GetSocket() const { return FSocket; }
    bool IsSocketUsable() const;
    /// Close and open again; does nothing without a usable socket or while a reply is awaited.
    void Reopen();
    /// Reopen and return to the same row position.
    void ReopenKeepPosition();
    TThinParamItem& ParamByName(const QString& name) { return FParams.ParamByName(name); }
    void PrepareParams();
    void RegisterForBroadcast(bool reg);
    /// Fetches the next packet of a server cursor (RowsToReturn above 0).
    void FetchNextPacket();
    void CloseServerCursor();
    int ServerCursor() const { return FServerCursor; }
    /// The SQL text a ttOpenQuery would carry now (also remembered as LastSQL when sent).
    QString BuildOpenSQLText();
    QString LastSQL() const { return FLastSQL; }
    /// The error text of the last open ("" when it succeeded).
    QString LastSQLError() const { return FLastSQLError; }
    bool ReopenWhenConnected() const { return FReopenPending; }
    /// Called after the form was read (Part of the component life cycle).
    void Loaded();
    void Notification(QObject* removed);

    /// ttRows: builds FastFields from the field definitions text.
    void ReceiveFieldDefs(const QByteArray& text);
    /// ttPacketRows: stores the rows at a packet position.
    void ReceiveRowsText(int packetPosition, const QByteArray& text);

    // ---- TThinSocketDataset ----
    QString DatasetName() const override { return Name; }
    QString DataBaseValue() const override { return DataBase.isEmpty() ? Name : DataBase; }
    void ReceiveFieldDefinitions(const QByteArray& text, bool alsoRows) override;
    void ReceiveRows(int packetPosition, const QByteArray& text) override { ReceiveRowsText(packetPosition, text); }
    void ReceiveServerCursor(int cursor) override { FServerCursor = cursor; }
    void ReceiveDataSetStream(const QByteArray& bytes) override;
    void ReceiveParams(const TThinParamList& params) override;
    void ReceiveRefetch(const TThinParamList& values) override;
    void ResetBlobStream() override;
    void ReceiveBlobStream(const QByteArray& stream, const QString& fieldName) override;
    void ReceiveProviderBroadcast(const QByteArray& text) override;
    bool ReopenPending() const override { return FReopenPending; }
    void ClearReopenPending() override { FReopenPending = false; }
    void OpenAfterConnect() override;

    /// The socket's number for this dataset (given on first use).
    int DataSetId();

    /// Refuses text holding bytes 0x01-0x06: the row text uses them as separators.
    void SetFieldData(TField* f, const void* buf) override;

protected:
    void InternalOpen() override;
    void InternalClose() override;
    void InternalLast() override;
    void DoAfterScroll() override;
    void DoBeforeScroll() override { TThinCustomDataset::DoBeforeScroll(); }
    void DataEventHook(TDataEvent e, const void* info) override;
    void RefreshDetail() override;

    virtual void DoReceiveParams();
    virtual void DoAfterPopulate();
    /// After the platform's after-open event (run from the state change of the open).
    virtual void DoAfterOpen();
    /// Work after a post, delete or cancel has settled (the update side logs and applies).
    virtual void AfterChangeSettled() {}
    virtual void RefetchAfterInsert(const TThinParamList& params) = 0;

    /// Sends the open request; returns the error text.
    QString SendOpenRequest();
    /// A new record list and field list for FastFields, the server's layout.
    void BuildRecordsFromFastFields();
    void SendProviderRequest();
    bool MasterValuesDiffer() const;
    void CopyMasterValuesToParams();
    void SQLChanged();
    TThinParamLiteralSettings LiteralSettings() const;
    /// Sends and waits; the error-arrived flag is cleared before sending.
    void SendAndWait(TThinStringLine& line, bool expectRows = false);
    /// The error text of the last request (the socket's GetLastResult).
    QString TakeLastResult();

    QPointer<TThinClientSocket> FSocket;
    QStringList FSQL;
    QStringList FLastOpenSQL;
    TThinParamList FParams;
    QString FOrderBy, FStoredProcedure, FServerMethod, FProviderName, FTableName;
    TThinMetaData FMetaDataRequest = mdNormalQuery;
    int FServerCursor = 0;
    int FRowsAdded = 0;
    QString FLastSQL;
    QString FLastSQLError;
    bool FReopenPending = false;
    bool FDesignToolBusy = false;
    QByteArray FFieldPropertyStream;
    bool FHasPendingBlobStream = false;
    bool FOpening = false;          // between InternalOpen and the end of Open
    bool FStructureOnly = false;    // the open asked for RowsToReturn 0
    bool FFetching = false;
    QString FCapturedError;  // the text OnSQLError was given during the last wait
    // The field definitions of the last open and the FastFields made of them: a reopen
    // of the same statement gets the same text and takes the lines as they are.
    QByteArray FFieldDefsText;
    QStringList FFieldDefsLines;
};

/// The change log, SQL generation and apply.
class TThinUpdateClientDataSet : public TThinBaseClientDataSet {
public:
    TThinUpdateClientDataSet();
    ~TThinUpdateClientDataSet() override;

    TThinUpdateMethod UpdateMethod() const { return FUpdateMethod; }
    void SetUpdateMethod(TThinUpdateMethod m) { FUpdateMethod = m; }
    QString EditMode = QStringLiteral("Read Only");
    TGenerateSQLLocation SQLGenerateLocation() const { return FSQLGenerateLocation; }
    void SetSQLGenerateLocation(TGenerateSQLLocation g);
    QStringList PrimeFields;
    QStringList RefetchOnInsert;
    QString AutoIncrementField;
    QString UpdateTableName;
    TThinUpdateMode UpdateMode = upWhereKeyOnly;
    QString OracleSequence;
    /// Lines "TABLE|FIELD;1" (1: a key field): a change to a row of a select over several
    /// tables goes to each table with that table's fields.
    QStringList FMultiTable;
    std::function<void(TThinUpdateClientDataSet*, const TThinParamList*)> AfterRefetchOnInsert;

    TThinDataSet* ChangeLog() const { return FChangeLog.get(); }
    TThinParamList* BlobParams() const { return FBlobParams.get(); }
    bool BuildingTransaction = false;

    void SetTableName(const QString& name) override;

    // ---- change log ----
    void CreateChangeLog();
    void LogChange(int Kind);
    void CancelPendingChanges();
    bool HasPendingChanges();
    bool UndoCurrentRecord();
    void RestoreFromLog(bool Reinsert);
    bool LocateEntry();
    bool GotoEntryRecord();
    bool PositionOnEntry();
    void ClearRecords() override;
    void SaveToStream(QByteArray& out) override;
    void LoadFromStream(const QByteArray& data) override;
    void RefreshFromMaster(bool Force);
    void SetParamsFromMaster();

    // ---- SQL generation ----
    int EntryKind();
    /// The statement of the change log's current entry; empty for none.
    QString BuildStatement();
    QStringList BuildStatementList();
    std::unique_ptr<TThinParamList> BuildStatementParamList() override;
    QByteArray BuildUpdateDescription(bool Force);
    QString FieldSQLName(const QString& TableName, const QString& FieldName, bool ForInsert) const;
    /// Form 0 the bare literal, 1 a comparison, 2 an assignment.
    QString FieldSQLValue(TDataSet* ValueSource, const QString& FieldName, int Form);
    bool IsUpdatableField(TField* f) const;

    // ---- apply ----
    /// Kind 0 one SQL text without transaction lines; 1 with them; 2 one named
    /// transaction; 3 one named transaction with failures per row.
    void ApplyCachedUpdates(int Kind, QString* ErrorText = nullptr);
    void ExecuteSQLText(const QString& SQLText, QString* ErrorText = nullptr);
    /// Begins (with the socket's SQLTransactionStart), commits or rolls back (with the
    /// registry's words) the server transaction of the dataset's connection; errors as
    /// ExecuteSQLText, and a socket without start words raises.
    void TransactionStep(TThinTransactionStep Step, QString* ErrorText = nullptr);
    virtual void HandleApplyError(const QString& ErrorText);
    void ServerApplyUpdates(QString& ErrorText);

    // ---- TThinSocketDataset apply side ----
    QByteArray BuildUpdateDescription(int mode) override { return BuildUpdateDescription(mode != 0); }
    void ClearChangeLog() override;

protected:
    void InternalInsert() override;
    void InternalPost() override;
    void InternalDelete() override;
    void InternalClose() override;
    void DoBeforeEdit() override;
    void DoBeforeCancel() override;
    void DoAfterScroll() override;
    void AfterChangeSettled() override;
    void RefetchAfterInsert(const TThinParamList& params) override;

    /// Sends the statements of Kind 0 and 1 as one ttExecSQL.
    void ApplyAsStatements(int Kind);
    void KeepFailedRows(const QString& ErrorText);
    /// Kind 2 / 3: the named transaction; returns the error text.
    QString SendTransaction(bool perRow);
    QString WhereClause();
    QString SQLLiteral(TDataSet* src, TField* f);
    bool SomethingToSend();

    std::unique_ptr<TThinDataSet> FChangeLog;
    std::unique_ptr<TThinDataSet> FSpareChangeLog;  // the emptied log of the last open, still open
    /// The fields the spare log was made for: name, logged type and size of each.
    struct TLoggedField {
        QString Name;
        int Type;
        int Size;
    };
    std::vector<TLoggedField> FSpareLayout;
    bool SpareLogFits() const;
    std::unique_ptr<TThinParamList> FBlobParams;
    /// While a change is split per table: that table's fields (the others take no part).
    std::optional<QStringList> FTableFields;
    TThinUpdateMethod FUpdateMethod = umManual;
    TGenerateSQLLocation FSQLGenerateLocation = gsClient;
    qint32 FAppendedEntry = 0;   // change-log record the current edit or insert appended
    bool FInsertPending = false;
    bool FPostSettling = false;
    bool FDeleteSettling = false;
    bool FCancelSettling = false;
    qint32 FPostedRecordNo = 0;
    bool FSuppressLog = false;
};

/// The dataset component on every form.
class TThinClientDataSet : public TThinUpdateClientDataSet {
public:
    TThinClientDataSet() = default;
};

// ---- literal writers and statement pieces (shared with the tests and the bench) ----

/// The float literal as the server's SQL reads it: plain digits with "." (never an
/// exponent), no trailing zeros, no leading zero, "0" for zero; the shortest text that
/// reads back as the same double, within the 18 digits a statement's number takes.  A
/// value of more whole digits than that, or no number at all, raises EDatabaseError.
QString SQLFloatText(double v);
/// The largest value kept in a field's own bytes that is copied or compared as bytes.
constexpr int kMaxStoredBytes = 1024;
/// Whether two fields keep their values in the same bytes (one kind, size and class, of a
/// kind whose value is its bytes alone): equal bytes are an equal value, and copied bytes
/// the same value.
bool SameStoredForm(const TField* a, const TField* b);
/// A text refused at entry because it holds a byte the row text uses as a separator.
bool HasRowSeparatorByte(const QByteArray& utf8);
QString BuildInsert(const QString& TableName, const QStringList& Names, const QStringList& Values, bool Terminate);
