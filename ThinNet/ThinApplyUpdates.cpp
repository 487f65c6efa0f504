// Applying the change log: one named transaction (the forms), one SQL text after each
// post (umAfterPost), the server-generated form, and the refetch of inserted rows.

#include "ThinNet/ThinClientDataSet.h"
#include "platform/data/FieldProperties.h"
#include "ThinNet/ThinClientSocket.h"
#include "ThinNet/wire/ThinStringLine.h"
#include "statements/StatementRegistry.h"

namespace {
// Column 0 of the change log holds the record number of the row an entry belongs to.
constexpr int EntryBookMark = 0;
}  // namespace

// The statement goes out with the blob parameters, the database name and the update description,
// and the call blocks until the reply is in. TakeLastResult then yields the error text, where
// empty means success. The socket test comes first because SendAndWait uses FSocket without
// testing it.
void TThinUpdateClientDataSet::ExecuteSQLText(const QString& SQLText, QString* ErrorText) {
    if (!IsSocketUsable()) DatabaseError(QStringLiteral("No ThinclientSocket or it is not connected!"));
    TThinStringLine line;
    line.SetToken(ttExecSQL);
    line.AddField(SQLText.toUtf8());
    line.AddField(FBlobParams ? FBlobParams->AsParamListText() : QByteArray());
    line.AddField(GetDataBase().toUtf8());
    line.AddField(BuildUpdateDescription(false));
    SendAndWait(line);
    const QString error = TakeLastResult();
    if (ErrorText) *ErrorText = error;
    if (!error.isEmpty()) DatabaseError(error);
}

// The begin words come from the socket's settings, commit and rollback from the statement
// registry. With no socket tsBegin leaves the text empty, and ExecuteSQLText then raises the error
// about the connection.
void TThinUpdateClientDataSet::TransactionStep(TThinTransactionStep Step, QString* ErrorText) {
    QString text;
    switch (Step) {
    case tsBegin:
        // No statement of the engine's: the server alone answers the socket's start words.
        if (FSocket && FSocket->SQLTransactionStart.trimmed().isEmpty())
            DatabaseError(QStringLiteral("The socket has no words to begin a transaction with"));
        if (FSocket) text = FSocket->SQLTransactionStart;
        break;
    case tsCommit: text = StatementText(QStringLiteral("ServerTransaction")); break;
    case tsRollback: text = StatementText(QStringLiteral("ServerTransaction"), QStringLiteral("ROLLBACK")); break;
    }
    ExecuteSQLText(text, ErrorText);
}

// A socket in HTTP mode need not be active, because Active() is asked for just when HTTPMode is 0.
// The returned text is treated as an error unless it is empty; after a per-row request
// KeepFailedRows takes it apart.
QString TThinUpdateClientDataSet::SendTransaction(bool perRow) {
    if (!FSocket || (FSocket->HTTPMode == 0 && !FSocket->Active()))
        DatabaseError(QStringLiteral("Socket is not active!"));
    QByteArray name = (FSocket->Address + QStringLiteral(" Transaction")).toUtf8();
    if (perRow) name += char(0x02);
    return FSocket->SendTransactionRequest(name, {this}, perRow ? 1 : 0);
}

// Kind 2 sends the log as one transaction, kind 3 asks for an answer per row, and other kinds go
// out as SQL text through ApplyAsStatements. Server-side generation is tested before kind 3, so
// with gsServer both kinds take the path of ServerApplyUpdates.
void TThinUpdateClientDataSet::ApplyCachedUpdates(int Kind, QString* ErrorText) {
    if (!HasPendingChanges()) return;
    if (State() == dsEdit || State() == dsInsert) Post();
    QString error;
    if (ErrorText) ErrorText->clear();
    if (!IsSocketUsable()) DatabaseError(QStringLiteral("No ThinclientSocket or it is not connected!"));
    if (Kind != 2 && Kind != 3) {
        ApplyAsStatements(Kind);
        return;
    }
    if (FSQLGenerateLocation == gsServer) {
        ServerApplyUpdates(error);
    } else if (Kind == 3) {
        error = SendTransaction(true);
        if (ErrorText) *ErrorText = error;
        KeepFailedRows(error);
        return;
    } else {
        error = SendTransaction(false);
    }
    if (ErrorText) *ErrorText = error;
    if (!error.isEmpty()) {
        const int at = error.indexOf(QStringLiteral("Server Error:"));
        // The marker is 13 characters long, so "x Server Error: bad key" is cut at 2 + 13 and
        // trimmed to "bad key". At most 512 characters of the server's text are shown.
        if (at >= 0) error = error.mid(at + 13, 512).trimmed();
        // the change log and the rows stay, so the user can correct and apply again
        DatabaseError(QStringLiteral("Transaction Failed! ") + u'\r' + u'\r' + error);
    }
    ClearChangeLog();
    ExecuteSQLText(QStringLiteral("COMMIT"));
}

void TThinUpdateClientDataSet::ApplyAsStatements(int Kind) {
    if (!FChangeLog) return;
    QString error;
    {
        const TBookmark here = IsEmpty() ? TBookmark() : GetBookmark();
        TControlsDisabled c(this);
        const bool wasFiltered = Filtered();
        if (wasFiltered) SetFiltered(false);
        // Declared after the controls guard, this one is destroyed before it, so the filter
        // returns while the controls are still disabled. It returns on an exception too.
        struct Refilter {
            TThinUpdateClientDataSet* ds; bool on;
            ~Refilter() { if (on) ds->SetFiltered(true); }
        } refilter{this, wasFiltered};
        // Dropped before the statements are built and again after they are sent, so the blob
        // values of one round do not travel with the next.
        FBlobParams.reset();
        if (SomethingToSend()) {
            QStringList lines = BuildStatementList();
            if (Kind == 0) {
                // Kind 0 leaves out the first and the last entry of the list: a, b, c is sent as
                // b, and a list of two sends nothing. With nothing sent the error stays empty and
                // the log is cleared below.
                if (!lines.isEmpty()) lines.removeFirst();
                if (!lines.isEmpty()) lines.removeLast();
            }
            if (!lines.isEmpty()) {
                TThinStringLine line;
                line.SetToken(ttExecSQL);
                line.AddField(lines.join(QStringLiteral("\r\n")).toUtf8());
                line.AddField(FBlobParams ? FBlobParams->AsParamListText() : QByteArray());
                line.AddField(GetDataBase().toUtf8());
                line.AddField(BuildUpdateDescription(false));
                FBlobParams.reset();
                SendAndWait(line);
                error = TakeLastResult();
            }
        }
        FBlobParams.reset();
        if (!here.isEmpty() && BookmarkValid(here)) GotoBookmark(here);
    }
    if (!error.isEmpty()) HandleApplyError(error);
    else ClearChangeLog();
}

// Without an OnPostError handler the logged changes are undone and the error is raised. With one,
// the handler decides about the current row: daRetry keeps its values, and other actions, among
// them the preset daFail, put back the values from its log entry.
void TThinUpdateClientDataSet::HandleApplyError(const QString& ErrorText) {
    if (!OnPostError) {
        CancelPendingChanges();
        ClearChangeLog();
        DatabaseError(ErrorText);
    }
    const TBookmark here = IsEmpty() ? TBookmark() : GetBookmark();
    EDatabaseError e(ErrorText);
    TDataAction action = daFail;
    OnPostError(this, e, action);
    if (action == daRetry) {
        if (!here.isEmpty() && BookmarkValid(here)) GotoBookmark(here);
    } else {
        UndoCurrentRecord();
    }
}

// A per-row answer starts with 0x02, followed by a parameter list in which a value is the record
// number of a failed row and the name is its message. A text without that byte is a general error
// and is raised with the log untouched.
void TThinUpdateClientDataSet::KeepFailedRows(const QString& ErrorText) {
    if (!FChangeLog || ErrorText.isEmpty()) return;
    if (ErrorText[0] != QChar(0x02)) DatabaseError(ErrorText);
    TThinParamList failed;
    failed.ParseParamListText(ErrorText.mid(1).toUtf8());
    QList<qint32> failedMarks;
    QString messages;
    for (int i = 0; i < failed.Count(); ++i) {
        failedMarks << failed[i].AsInteger();
        messages += failed[i].Name() + u'\r';
    }
    FChangeLog->First();
    while (!FChangeLog->Eof()) {
        // Entries not named as failed are taken off the log: with entries 4, 7 and 9 and a failure
        // for 7, the entry for 7 stays. The walk steps on just when an entry stays, because a
        // delete brings the next one under the cursor.
        if (!failedMarks.contains(FChangeLog->Fields()[EntryBookMark]->AsInteger())) FChangeLog->Delete();
        else FChangeLog->Next();
    }
    DatabaseError(messages);
}

void TThinUpdateClientDataSet::ServerApplyUpdates(QString& ErrorText) {
    // The conflict list: the logged and the current values for SQL built by the server.
    TThinParamList conflicts;
    if (FChangeLog) {
        const TBookmark here = IsEmpty() ? TBookmark() : GetBookmark();
        TControlsDisabled c(this);
        TThinDataSet logged;
        logged.CopyFrom(FChangeLog.get());
        TThinDataSet current;
        current.FastFields << QStringLiteral("BookMark,3,0");
        QStringList excluded;
        for (TField* f : Fields()) {
            int t = int(f->DataType());
            // The log maps ftBCD to ftFloat in the same way (LoggedType), so old and current
            // values arrive with the same type.
            if (t == ftBCD) t = ftFloat;
            if (f->FieldKind == fkData) current.FastFields << FastFieldLine(f->FieldName, t, f->Size);
            if (f->ReadOnly || f->FieldKind != fkData) excluded << f->FieldName;
        }
        if (!AutoIncrementField.isEmpty()) excluded << AutoIncrementField;
        current.Open();
        CopyFieldPropertiesFrom(this, &current);
        current.Fields()[0]->Visible = false;
        FChangeLog->First();
        while (!FChangeLog->Eof()) {
            const qint32 no = FChangeLog->Fields()[EntryBookMark]->AsInteger();
            const int delta = FChangeLog->Fields()[1]->AsInteger();
            TBookmark b(reinterpret_cast<const char*>(&no), 4);
            if (delta == 1) {
                current.Append();
                // A deleted row has no current values, so a blank row with record number 0 stands
                // for it.
                current.Fields()[0]->SetAsInteger(0);
                current.Post();
            } else if (BookmarkValid(b)) {
                GotoBookmark(b);
                current.Append();
                current.Fields()[0]->SetAsInteger(no);
                for (TField* f : Fields())
                    if (TField* to = f->FieldKind == fkData ? current.FindField(f->FieldName) : nullptr) {
                        if (f->IsNull()) to->Clear();
                        else if (IsBlobType(f->DataType())) to->SetAsBytes(f->AsBytes());
                        else to->SetAsVariant(f->AsVariant());
                    }
                current.Post();
            }
            FChangeLog->Next();
        }
        // These nine values are added without names, so their order is what tells them apart.
        conflicts.AddValue(UpdateTableName);
        conflicts.AddValue(PrimeFields.join(QStringLiteral("\r\n")));
        conflicts.AddValue(OptionsToInt(SQLOptions));
        conflicts.AddValue(logged.SaveToString());
        conflicts.AddValue(current.SaveToString());
        conflicts.AddValue(AutoIncrementField);
        conflicts.AddValue(RefetchOnInsert.join(QStringLiteral("\r\n")));
        conflicts.AddValue(int(UpdateMode));
        conflicts.AddValue(excluded.join(QStringLiteral("\r\n")));
        if (!here.isEmpty() && BookmarkValid(here)) GotoBookmark(here);
    }
    QByteArray provider = FProviderName.toUtf8();
    if (!FServerMethod.isEmpty()) provider += char(0x02) + FServerMethod.toUtf8();
    TThinStringLine line;
    line.SetToken(ttServerApplyUpdates);
    line.AddField(provider);
    line.AddField(FChangeLog ? conflicts.AsParamListText() : QByteArray());
    line.AddField(GetDataBase().toUtf8());
    line.AddField(BuildUpdateDescription(false));
    line.AddField(int64_t(0));
    SendAndWait(line);
    ErrorText = TakeLastResult();
}

// The list holds pairs: a row's text and its record number in this dataset. A closed dataset
// cannot take the values, so the handler is called with a null list.
void TThinUpdateClientDataSet::RefetchAfterInsert(const TThinParamList& params) {
    if (!Active()) {
        if (AfterRefetchOnInsert) AfterRefetchOnInsert(this, nullptr);
        return;
    }
    if (FUpdateMethod == umCached) CreateChangeLog();
    const TThinUpdateMethod savedMethod = FUpdateMethod;
    const bool savedRO = ReadOnly;
    // Under umManual the Edit and Post below neither write to the log nor send the values back.
    // ReadOnly is lifted because these values come from the server and not from the user.
    FUpdateMethod = umManual;
    ReadOnly = false;
    TThinParamList marks;
    {
        TControlsDisabled c(this);
        const TBookmark here = IsEmpty() ? TBookmark() : GetBookmark();
        const bool wasFiltered = Filtered();
        if (wasFiltered) SetFiltered(false);
        try {
            for (int i = 0; i + 1 < params.Count(); i += 2) {
                const QByteArray text = params[i].RawValue();
                const qint32 no = params[i + 1].AsInteger();
                TBookmark b(reinterpret_cast<const char*>(&no), 4);
                if (AfterRefetchOnInsert) marks.AddValue(no);
                if (!BookmarkValid(b)) continue;
                GotoBookmark(b);
                std::unique_ptr<TThinDataSet> row = TThinDataSet::CreateFromString(text);
                if (!row) continue;
                Edit();
                for (TField* src : row->Fields()) {
                    // With SQL built on the client, just the fields named in RefetchOnInsert are
                    // taken over; otherwise a field is taken when this dataset has one of the same
                    // name.
                    if (FSQLGenerateLocation == gsClient && !RefetchOnInsert.contains(src->FieldName, Qt::CaseInsensitive))
                        continue;
                    if (TField* dst = FindField(src->FieldName)) {
                        if (src->IsNull()) dst->Clear();
                        else dst->SetAsVariant(src->AsVariant());
                    }
                }
                Post();
            }
        } catch (...) {
            if (wasFiltered) SetFiltered(true);
            FUpdateMethod = savedMethod;
            ReadOnly = savedRO;
            throw;
        }
        if (wasFiltered) SetFiltered(true);
        if (!here.isEmpty() && BookmarkValid(here)) GotoBookmark(here);
    }
    FUpdateMethod = savedMethod;
    ReadOnly = savedRO;
    // Called once the update method and ReadOnly are back, so edits made by the handler are logged
    // in the usual way.
    if (AfterRefetchOnInsert) AfterRefetchOnInsert(this, &marks);
}
