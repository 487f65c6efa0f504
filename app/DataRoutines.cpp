#include "app/DataRoutines.h"

#include "ThinNet/ThinClientDataSet.h"
#include "app/DM.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "platform/data/DataError.h"
#include "statements/StatementRegistry.h"

#include <QApplication>
#include <QCursor>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <limits>

bool HasRow(const TDataSet* ds) { return ds && !ds->IsEmpty(); }

void LocateProduct(TDataSet& ds, const QString& name, const QString& unitWeight)
{
    if (!ds.Locate(QStringLiteral("Prod_Name;UnitWeight"), QVariantList{name, unitWeight.toDouble()}, {}))
        ds.Locate(QStringLiteral("Prod_Name"), name, {});
}

namespace {
/// The field to read, or none by the rule of FieldText.
const TField* ReadableField(const TDataSet* ds, const QString& name)
{
    if (!HasRow(ds))
        return nullptr;
    const TField* f = ds->FindField(name);
    return f && !f->IsNull() ? f : nullptr;
}
}  // namespace

QString FieldText(const TDataSet* ds, const QString& name)
{
    const TField* f = ReadableField(ds, name);
    return f ? f->AsString() : QString();
}

int FieldInt(const TDataSet* ds, const QString& name)
{
    const TField* f = ReadableField(ds, name);
    return f ? f->AsInteger() : 0;
}

namespace {

void ProcessMessages() { QCoreApplication::processEvents(); }

/// Hourglass for the length of a scope, unless one already shows.
class THourglass {
public:
    THourglass() {
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
        const QCursor* c = QGuiApplication::overrideCursor();
        if (c && c->shape() == Qt::WaitCursor) return;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        FSet = true;
    }
    ~THourglass() {
        if (FSet) QGuiApplication::restoreOverrideCursor();
    }
    THourglass(const THourglass&) = delete;
    THourglass& operator=(const THourglass&) = delete;

private:
    bool FSet = false;
};

/// Holds ThinOpenBusy for one ThinOpen; refused while another holds it.
class TThinOpenGuard {
public:
    TThinOpenGuard() : FEntered(!QVN_Login().ThinOpenBusy) {
        if (FEntered) QVN_Login().ThinOpenBusy = true;
    }
    ~TThinOpenGuard() {
        if (FEntered) QVN_Login().ThinOpenBusy = false;
    }
    TThinOpenGuard(const TThinOpenGuard&) = delete;
    TThinOpenGuard& operator=(const TThinOpenGuard&) = delete;
    explicit operator bool() const { return FEntered; }

private:
    bool FEntered;
};

/// Empties the rows in memory as a load would: no events of the forms, no log, also on a
/// read-only dataset.
void ClearRowsQuietly(TThinBaseClientDataSet* ds) {
    if (!ds->Active()) return;
    if (ds->State() == dsEdit || ds->State() == dsInsert) ds->Cancel();
    const bool readOnly = ds->ReadOnly;
    auto beforeDelete = std::move(ds->BeforeDelete);
    auto afterDelete = std::move(ds->AfterDelete);
    ds->BeforeDelete = nullptr;
    ds->AfterDelete = nullptr;
    ds->ReadOnly = false;
    struct Restore {
        TThinBaseClientDataSet* ds;
        bool readOnly;
        TDataSetNotifyEvent& before;
        TDataSetNotifyEvent& after;
        ~Restore() {
            ds->ReadOnly = readOnly;
            ds->BeforeDelete = std::move(before);
            ds->AfterDelete = std::move(after);
        }
    } restore{ds, readOnly, beforeDelete, afterDelete};
    ds->ClearRecords();
}

[[noreturn]] void IntegerOutOfRange(int position, const QVariant& v) {
    DatabaseError(QStringLiteral("function ThinOpen: Parameter %1 = %2 is outside the integer range")
                      .arg(position)
                      .arg(v.toString()));
}

qint32 ToInt32(int position, const QVariant& v) {
    bool ok = false;
    if (v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::UInt ||
        v.typeId() == QMetaType::ULong) {
        const qulonglong u = v.toULongLong(&ok);
        if (!ok || u > qulonglong(std::numeric_limits<qint32>::max())) IntegerOutOfRange(position, v);
        return qint32(u);
    }
    const qlonglong n = v.toLongLong(&ok);
    if (!ok || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
        IntegerOutOfRange(position, v);
    return qint32(n);
}

QString SQLTextOf(const TThinBaseClientDataSet* ds) { return ds->SQL().join(QStringLiteral("\r\n")); }

/// Sets one parameter from one value as the type table says; false for an unsupported type.
bool SetParamFromValue(TThinParamItem& p, int position, const QVariant& v) {
    switch (ThinOpenVarType(v)) {
    case varNull:
        p.SetAsString(QString());
        return true;
    case varSmallint:
    case varInteger:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
        p.SetAsInteger(ToInt32(position, v));
        return true;
    case varDouble:
        p.SetAsFloat(v.toDouble());
        return true;
    case varOleStr:
    case varString:
        if (v.typeId() == QMetaType::QByteArray) p.SetAsString(QString::fromUtf8(v.toByteArray()));
        else p.SetAsString(v.toString());
        return true;
    case varShortInt:
        p.SetAsString(QString::number(v.toInt()));
        return true;
    default:
        return false;
    }
}

/// Last values written to SESSION_VARS, and the connection they were written on.
struct TSessionVarsCache {
    bool Valid = false;
    const void* Socket = nullptr;
    int House = 0, Mud = 0, User = 0, Ticket = 0;
};
TSessionVarsCache& SessionVarsCache() {
    static TSessionVarsCache cache;
    return cache;
}

/// ThinQuery of the data module, ready to send.
TThinClientDataSet& QueryDataSet() {
    if (!DM) DatabaseError(QStringLiteral("The data module is not created"));
    return DM->ThinQuery;
}

/// Sends a statement, swallowing the server's SQL error (already shown by the socket's
/// handler); anything else (no socket, lost connection) raises.
void SendIgnoringSQLError(const QString& sql) {
    TThinClientDataSet& q = QueryDataSet();
    QString error;
    try {
        q.ExecuteSQLText(sql, &error);
    } catch (const EDatabaseError&) {
        if (error.isEmpty()) throw;
    }
}

}  // namespace

int ThinOpenVarType(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return varNull;
    switch (v.typeId()) {
    case QMetaType::Short: return varSmallint;
    case QMetaType::Int: return varInteger;
    case QMetaType::Float: return varSingle;
    case QMetaType::Double: return varDouble;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime: return varDate;
    case QMetaType::Bool: return varBoolean;
    case QMetaType::SChar:
    case QMetaType::Char: return varShortInt;
    case QMetaType::UChar: return varByte;
    case QMetaType::UShort: return varWord;
    case QMetaType::UInt: return varLongWord;
    case QMetaType::LongLong:
    case QMetaType::Long: return varInt64;
    case QMetaType::ULongLong:
    case QMetaType::ULong: return varUInt64;
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QChar: return varString;
    case QMetaType::QVariantList:
    case QMetaType::QStringList: return varArrayOfVariant;
    default: return varUnknown;
    }
}

QString ThinOpenVarTypeName(int code) {
    static const char* const names[] = {
        "varEmpty", "varNull", "varSmallint", "varInteger", "varSingle", "varDouble",
        "varCurrency", "varDate", "varOleStr", "varDispatch", "varError", "varBoolean",
        "varVariant", "varUnknown", "varShortInt", "varByte", "varWord", "varLongWord",
        "varInt64", "varStrArg", "varString", "varAny"};
    if (code < 0 || code > 21) return QString();
    return QString::fromLatin1(names[code]);
}

bool ThinOpen(TThinBaseClientDataSet* Dataset, const QVariantList& Values) {
    ProcessMessages();
    TThinOpenGuard busy;
    if (!busy) return false;
    THourglass hourglass;

    {
        TControlsDisabled controlsOff(Dataset);
        ClearRowsQuietly(Dataset);
        ProcessMessages();
        TThinParamList& params = Dataset->Params();
        for (int i = 0; i < Values.size(); ++i) {
            TThinParamItem& p = params.Items(i);  // more values than parameters raise here
            const QVariant& v = Values.at(i);
            if (!SetParamFromValue(p, i + 1, v)) {
                const int code = ThinOpenVarType(v);
                ShowMessageBox(QStringLiteral("function ThinOpen\r\r") + SQLTextOf(Dataset) + QLatin1Char('\r') +
                                   QString::asprintf("Invalid Parameter %d = VarType %d (%s)", i + 1, code,
                                                     ThinOpenVarTypeName(code).toLatin1().constData()),
                               mtError, mbOK);
            }
        }
    }
    ProcessMessages();
    Dataset->ReopenKeepPosition();
    return Dataset->Active() && !Dataset->IsEmpty();
}

void CommitRetain() { SendIgnoringSQLError(StatementText(QStringLiteral("CommitRetain"))); }

void ExecSQLAndCommit(const QString& SQL) {
    SendIgnoringSQLError(SQL);
    CommitRetain();
}

void UpdateSessionVars() {
    const TQVN_Session& s = QVN_Login();
    TSessionVarsCache& c = SessionVarsCache();
    const void* socket = DM ? static_cast<const void*>(DM->ThinQuery.ThinClientSocket()) : nullptr;
    if (c.Valid && c.Socket == socket && c.House == s.CurrentHouseUniqueNum && c.Mud == s.CurrentMudUniqueNum &&
        c.User == s.UserUniqueNum && c.Ticket == s.CurrentTicketUniqueNum)
        return;
    const int house = s.CurrentHouseUniqueNum, mud = s.CurrentMudUniqueNum, user = s.UserUniqueNum,
              ticket = s.CurrentTicketUniqueNum;
    ExecSQLAndCommit(StatementText(QStringLiteral("Insert_SESSION_VARS"), {},
                                   {{QStringLiteral("HOUSE_UNIQUENUM"), house},
                                    {QStringLiteral("MUD_UNIQUENUM"), mud},
                                    {QStringLiteral("USER_UNIQUENUM"), user},
                                    {QStringLiteral("TICKET_UNIQUENUM"), ticket}}));
    c = TSessionVarsCache{true, socket, house, mud, user, ticket};
}

void ForgetSessionVars() { SessionVarsCache() = TSessionVarsCache{}; }

void CancelAndAbort(TThinUpdateClientDataSet* DataSet) {
    if (DataSet && DataSet->Active()) {
        auto beforePost = std::move(DataSet->BeforePost);
        DataSet->BeforePost = nullptr;
        struct Back {
            TThinUpdateClientDataSet* ds;
            TDataSetNotifyEvent& handler;
            ~Back() { ds->BeforePost = std::move(handler); }
        } back{DataSet, beforePost};
        // Only this row: an insert in progress disappears, an edit in progress is dropped,
        // and what the row had logged before goes back to its stored values.
        const TDataSetState state = DataSet->State();
        if (state == dsInsert) {
            DataSet->Cancel();
        } else {
            if (state == dsEdit) DataSet->Cancel();
            if (!DataSet->IsEmpty()) DataSet->UndoCurrentRecord();
        }
    }
    Abort();
}

void RefuseAndRetry(const QString& text) {
    ShowMessageBox(text, mtError, mbRetry);
    Abort();
}

bool ServerErrorRaised(const TThinBaseClientDataSet* DataSet) {
    if (SQLErrorRaised) return true;
    const TThinClientSocket* socket = DataSet ? DataSet->ThinClientSocket() : nullptr;
    return socket && socket->SQLErrorRaised();
}
