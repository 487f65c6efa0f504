// The change log of a client dataset: one entry per changed row with the row's values
// from before its first change, and the undo of all or of one row.

#include "ThinNet/ThinClientDataSet.h"
#include "statements/StatementRegistry.h"
#include "platform/data/Variants.h"

#include <QDebug>

namespace {
/// Logging switched off for the length of a scope.
struct ManualMethod {
    TThinUpdateClientDataSet* ds;
    // Guards nest: the one in RestoreFromLog, made inside CancelPendingChanges, puts back
    // umManual, and the outer one then puts back the dataset's own method.
    TThinUpdateMethod saved;
    explicit ManualMethod(TThinUpdateClientDataSet* d) : ds(d), saved(d->UpdateMethod()) { d->SetUpdateMethod(umManual); }
    ~ManualMethod() { ds->SetUpdateMethod(saved); }
};

/// The before-post handler detached for the length of a scope.
struct NoBeforePost {
    TDataSet* ds;
    TDataSetNotifyEvent saved;
    explicit NoBeforePost(TDataSet* d) : ds(d), saved(std::move(d->BeforePost)) { d->BeforePost = nullptr; }
    ~NoBeforePost() { ds->BeforePost = std::move(saved); }
};

// Columns 0 and 1 of the log hold the record number and the kind of change; the value of field k
// stands in column k + 2.
constexpr int EntryBookMark = 0;
constexpr int EntryDelta = 1;

qint32 RecordNoOf(const TDataSet* ds) { return TThinCustomDataset::BookmarkToRecordNo(ds->GetBookmark()); }

/// Copies a value; `toIsBlank` says the target is a fresh record whose fields are all null.
void CopyFieldValue(TField* from, TField* to, bool toIsBlank = false) {
    if (SameStoredForm(from, to)) {
        char buf[kMaxStoredBytes];
        if (from->GetData(buf)) to->SetData(buf);
        else if (!toIsBlank) to->Clear();
        return;
    }
    if (from->IsNull()) {
        if (!toIsBlank) to->Clear();
        return;
    }
    if (IsBlobType(from->DataType()) || IsBlobType(to->DataType()) || from->DataType() == ftBytes)
        to->SetAsBytes(from->AsBytes());
    else
        to->SetAsVariant(from->AsVariant());
}
}  // namespace

// One handler serves the whole program. The reference lets a caller assign it; while it is empty,
// ShowDataMessage writes the text as a warning.
std::function<void(const QString&)>& ThinDataMessageHandler() {
    static std::function<void(const QString&)> handler;
    return handler;
}

static void ShowDataMessage(const QString& text) {
    if (ThinDataMessageHandler()) ThinDataMessageHandler()(text);
    else qWarning().noquote() << text;
}

TThinUpdateClientDataSet::TThinUpdateClientDataSet() = default;

TThinUpdateClientDataSet::~TThinUpdateClientDataSet() {
    FDestroying = true;
    // The close happens here and not just in the base destructor, where a virtual call would no
    // longer reach this class's InternalClose.
    if (Active()) Close();
}

void TThinUpdateClientDataSet::SetSQLGenerateLocation(TGenerateSQLLocation g) {
    FSQLGenerateLocation = g;
    // Server-built SQL works from the log, so the method becomes umCached; a return to gsClient
    // leaves it that way.
    if (g == gsServer) FUpdateMethod = umCached;
}

void TThinUpdateClientDataSet::SetTableName(const QString& name) {
    if (name == FTableName) return;
    TThinBaseClientDataSet::SetTableName(name);
    FStoredProcedure.clear();
    FParams.Clear();
    if (FMetaDataRequest == mdNormalQuery && !name.isEmpty()) {
        // SetSQL empties FTableName, hence the copy that is put back afterwards.
        const QString table = FTableName;
        SetSQL({TableRowsText(name)});
        FTableName = table;
    }
}

namespace {
int LoggedType(const TField* f) { return f->DataType() == ftBCD ? int(ftFloat) : int(f->DataType()); }
}  // namespace

// Names, types and sizes are compared by position, because log values are found by field index and
// not by name.
bool TThinUpdateClientDataSet::SpareLogFits() const {
    if (!FSpareChangeLog || !FSpareChangeLog->Active() || FSpareLayout.size() != Fields().size()) return false;
    for (size_t k = 0; k < FSpareLayout.size(); ++k) {
        const TField* f = Fields()[k];
        const TLoggedField& l = FSpareLayout[k];
        if (l.Type != LoggedType(f) || l.Size != f->Size || l.Name != f->FieldName) return false;
    }
    return true;
}

void TThinUpdateClientDataSet::CreateChangeLog() {
    // The log of the last open, kept open and empty, serves again when the fields are the
    // same: a reopened dataset usually has the layout it had, and opening a log for a wide
    // row builds all its fields again.
    if (SpareLogFits()) {
        FChangeLog = std::move(FSpareChangeLog);
        FChangeLog->Name = Name + QStringLiteral("ChangeLog");
        return;
    }
    QStringList lines;
    lines.reserve(qsizetype(Fields().size()) + 2);
    lines << QStringLiteral("BookMark,3,0") << QStringLiteral("Delta,3,0");
    FSpareLayout.clear();
    FSpareLayout.reserve(Fields().size());
    for (TField* f : Fields()) {
        // Fields that are not fkData get a column too, though LogChange leaves it null; without it
        // the k + 2 rule would shift.
        lines << FastFieldLine(f->FieldName, LoggedType(f), f->Size);
        FSpareLayout.push_back({f->FieldName, LoggedType(f), f->Size});
    }
    FSpareChangeLog.reset();
    FChangeLog = std::make_unique<TThinDataSet>();
    FChangeLog->FreeRecordsOnClose = true;
    FChangeLog->FastFields = lines;
    FChangeLog->Name = Name + QStringLiteral("ChangeLog");
    FChangeLog->Open();
}

bool TThinUpdateClientDataSet::LocateEntry() {
    if (!FChangeLog || FChangeLog->IsEmpty()) return false;
    return FChangeLog->Locate(QStringLiteral("BookMark"), RecordNoOf(this), {});
}

// Kind 0 is an edit, 1 a delete and 2 an insert. A row that has an entry keeps it, so the values
// from before its first change survive later edits, and a delete just changes the kind. Kind 3
// marks a row inserted and deleted again, for which CancelPendingChanges has nothing to undo.
void TThinUpdateClientDataSet::LogChange(int Kind) {
    if (FSuppressLog) return;
    if (!FChangeLog || FChangeLog->FieldCount() < FieldCount() + 2) CreateChangeLog();
    if ((Kind == 0 || Kind == 1) && LocateEntry()) {
        if (Kind == 1) {
            TField* delta = FChangeLog->Fields()[EntryDelta];
            const int d = delta->AsInteger();
            FChangeLog->Edit();
            // An edited row (0) becomes 1 when deleted, an inserted row (2) becomes 3.
            delta->SetAsInteger(d == 2 || d == 3 ? 3 : 1);
            FChangeLog->Post();
        }
        return;
    }
    FChangeLog->Append();
    // A row being inserted has no record number of its own yet, so the next one is assumed: 11
    // when the last is 10. AfterChangeSettled corrects it after the post.
    FChangeLog->Fields()[EntryBookMark]->SetAsInteger(Kind == 2 ? LastRecordNo() + 1 : RecordNoOf(this));
    FChangeLog->Fields()[EntryDelta]->SetAsInteger(Kind);
    for (int k = 0; k < FieldCount(); ++k) {
        TField* f = Fields()[size_t(k)];
        if (f->FieldKind != fkData) continue;
        TField* to = FChangeLog->Fields()[size_t(k + 2)];
        try {
            CopyFieldValue(f, to, true);
        } catch (const std::exception&) {
            if (f->FieldName.compare(QStringLiteral("SERVER_MASK"), Qt::CaseInsensitive) != 0)
                ShowDataMessage(f->FieldName + u'\r' +
                                QStringLiteral("OldValue (%1) Value (%2)").arg(to->AsString(), f->AsString()));
        }
    }
    FChangeLog->Post();
    // Remembering the entry made by this edit or insert lets AfterChangeSettled remove it on a
    // cancel. When an older entry was found, the return above leaves 0 here, and a cancel keeps
    // that entry.
    if (Kind == 0 || Kind == 2) FAppendedEntry = RecordNoOf(FChangeLog.get());
}

// The log must stand on an entry. The row is looked up by its record number, and false means that
// the dataset no longer has it.
bool TThinUpdateClientDataSet::GotoEntryRecord() {
    const qint32 no = FChangeLog->Fields()[EntryBookMark]->AsInteger();
    TBookmark b(reinterpret_cast<const char*>(&no), 4);
    if (!BookmarkValid(b)) return false;
    GotoBookmark(b);
    return true;
}

// True says that the entry has a usable number, not that the cursor moved: the move needs umCached
// and a row that still exists.
bool TThinUpdateClientDataSet::PositionOnEntry() {
    const qint32 no = FChangeLog->Fields()[EntryBookMark]->AsInteger();
    if (no < 1) return false;
    TBookmark b(reinterpret_cast<const char*>(&no), 4);
    if (FUpdateMethod == umCached && BookmarkValid(b)) GotoBookmark(b);
    return true;
}

// Expects the log to stand on the row's entry. With Reinsert a deleted row comes back as a new
// record at the current position; otherwise the current record is overwritten. The post runs
// without logging and without the BeforePost handler.
void TThinUpdateClientDataSet::RestoreFromLog(bool Reinsert) {
    ManualMethod manual(this);
    if (Reinsert) Insert();
    else if (State() != dsEdit) Edit();
    for (int k = 0; k < FieldCount(); ++k) {
        TField* f = Fields()[size_t(k)];
        if (f->FieldKind != fkData || k + 2 >= FChangeLog->FieldCount()) continue;
        const bool ro = f->ReadOnly;
        f->ReadOnly = false;
        try {
            CopyFieldValue(FChangeLog->Fields()[size_t(k + 2)], f);
        } catch (...) {
            f->ReadOnly = ro;
            throw;
        }
        f->ReadOnly = ro;
    }
    NoBeforePost nbp(this);
    Post();
}

// The entry stays in the log; for an edited row HasPendingChanges then finds equal values and does
// not count it.
bool TThinUpdateClientDataSet::UndoCurrentRecord() {
    if (!FChangeLog || !LocateEntry()) return false;
    TControlsDisabled c(this);
    RestoreFromLog(false);
    return true;
}

void TThinUpdateClientDataSet::CancelPendingChanges() {
    if (!FChangeLog) return;
    {
        NoBeforePost nbp(this);
        // The open edit is cancelled before the method becomes umManual, because
        // AfterChangeSettled takes a cancelled record's entry off the log just under the other
        // methods.
        if (State() == dsEdit || State() == dsInsert) Cancel();
    }
    const TBookmark here = IsEmpty() ? TBookmark() : GetBookmark();
    bool restorePosition = true;
    const bool wasFiltered = Filtered();
    TControlsDisabled c(this);
    if (wasFiltered) SetFiltered(false);
    // The walk undoes what the log holds: an apply after a delete would send, clear or
    // rebuild the log under it.
    ManualMethod manual(this);
    FChangeLog->First();
    while (FChangeLog && !FChangeLog->Eof()) {
        const int delta = FChangeLog->Fields()[EntryDelta]->AsInteger();
        const qint32 no = FChangeLog->Fields()[EntryBookMark]->AsInteger();
        if (delta == 0) {
            if (GotoEntryRecord()) RestoreFromLog(false);
        } else if (delta == 1) {
            // The walk stops at the first row whose number is not below the deleted one: for 3
            // among 1, 2, 4, 5 it stops at 4, and the row is inserted before it.
            First();
            while (!Eof() && RecordNoOf(this) < no) Next();
            RestoreFromLog(true);
            Refresh();
        } else if (delta == 2) {
            if (GotoEntryRecord()) {
                // The row the cursor stood on is itself an insert being undone, so there is no
                // place to return to.
                if (!here.isEmpty() && TThinCustomDataset::BookmarkToRecordNo(here) == no) restorePosition = false;
                Delete();
            }
        }
        if (FChangeLog) FChangeLog->Next();
    }
    if (restorePosition && !here.isEmpty() && BookmarkValid(here)) GotoBookmark(here);
    ClearChangeLog();
    if (wasFiltered) SetFiltered(true);
}

// An insert or a delete counts at once; an edit counts when a writable data field differs from its
// logged value. The search moves the cursors of the dataset and of the log and does not put them
// back, so a caller that needs its place keeps a bookmark.
bool TThinUpdateClientDataSet::HasPendingChanges() {
    if (!FChangeLog || FChangeLog->IsEmpty()) return false;
    FChangeLog->First();
    while (!FChangeLog->Eof()) {
        const int delta = FChangeLog->Fields()[EntryDelta]->AsInteger();
        if (delta != 0) return true;
        if (GotoEntryRecord()) {
            for (int k = 0; k < FieldCount(); ++k) {
                TField* f = Fields()[size_t(k)];
                if (f->FieldKind != fkData || f->ReadOnly || k + 2 >= FChangeLog->FieldCount()) continue;
                TField* old = FChangeLog->Fields()[size_t(k + 2)];
                // Equal stored values settle the question without conversion; a difference here is
                // not final and goes on to the tests for null, bytes and variants.
                if (SameStoredForm(f, old) && SameStoredValue(f, *FChangeLog, old)) continue;
                if (f->IsNull() != old->IsNull()) return true;
                if (f->IsNull()) continue;
                if (IsBlobType(f->DataType()) || f->DataType() == ftBytes) {
                    if (f->AsBytes() != old->AsBytes()) return true;
                } else if (!VarEquals(f->AsVariant(), old->AsVariant())) {
                    return true;
                }
            }
        }
        FChangeLog->Next();
    }
    return false;
}

void TThinUpdateClientDataSet::ClearChangeLog() {
    if (FChangeLog && FChangeLog->Active()) {
        TControlsDisabled c(FChangeLog.get());
        FChangeLog->ClearRecords();
    }
    FAppendedEntry = 0;
}

void TThinUpdateClientDataSet::ClearRecords() {
    const bool fetch = AutoFetchPackets;
    AutoFetchPackets = false;
    // Emptying the dataset is no change by the user, so neither the log nor a packet fetch may
    // react. The three settings come back on an exception too.
    const bool suppress = FSuppressLog;
    FSuppressLog = true;
    const TThinUpdateMethod m = FUpdateMethod;
    FUpdateMethod = umManual;
    try {
        TThinCustomDataset::ClearRecords();
    } catch (...) {
        AutoFetchPackets = fetch;
        FSuppressLog = suppress;
        FUpdateMethod = m;
        throw;
    }
    AutoFetchPackets = fetch;
    FSuppressLog = suppress;
    FUpdateMethod = m;
}

void TThinUpdateClientDataSet::SaveToStream(QByteArray& out) {
    TThinCustomDataset::SaveToStream(out);
    if (!SuitCaseData.SaveCachedUpdates) return;
    // With no log yet an empty one is made, so the stream has its second part in that case as
    // well.
    if (!FChangeLog) CreateChangeLog();
    FChangeLog->SaveToStream(out);
}

void TThinUpdateClientDataSet::LoadFromStream(const QByteArray& data) {
    TThinCustomDataset::LoadFromStream(data);
    if (!SuitCaseData.SaveCachedUpdates) return;
    // the change log follows the dataset's own stream
    QByteArray own;
    // The length of the first part is found by saving the loaded data again: with 1000 bytes in
    // and 800 saved, the log begins at byte 800.
    TThinCustomDataset::SaveToStream(own);
    if (own.size() >= data.size()) return;
    CreateChangeLog();
    FChangeLog->LoadFromStream(data.mid(own.size()));
}

void TThinUpdateClientDataSet::SetParamsFromMaster() {
    TDataSource* src = MasterSource();
    TDataSet* m = src ? src->DataSet() : nullptr;
    if (!m || !m->Active()) return;
    for (int i = 0; i < FParams.Count(); ++i) {
        TField* f = m->FindField(MasterFieldName(i));
        if (!f) continue;
        if (f->DataType() == ftInteger) FParams[i].SetAsInteger(f->AsInteger());
        else FParams[i].SetAsString(f->Text());
    }
}

void TThinUpdateClientDataSet::RefreshFromMaster(bool Force) {
    if (Loading) return;
    TDataSource* src = MasterSource();
    TDataSet* m = src ? src->DataSet() : nullptr;
    if (!m || (!m->Active() && !Force) || m->State() == dsSetKey) return;
    if (m->IsEmpty()) {
        ClearRecords();
    } else {
        SetParamsFromMaster();
        Reopen();
    }
}

// ------------------------------------------------------------------ event hooks

void TThinUpdateClientDataSet::DoBeforeEdit() {
    TThinBaseClientDataSet::DoBeforeEdit();
    FAppendedEntry = 0;
    // Runs while the fields still hold their old values. A base handler that raises leaves no
    // entry behind.
    if (FUpdateMethod != umManual) LogChange(0);
}

void TThinUpdateClientDataSet::InternalInsert() {
    TThinBaseClientDataSet::InternalInsert();
    FAppendedEntry = 0;
    // The entry itself is written in DoAfterScroll, once the state is dsInsert and the new
    // record's fields can be read.
    FInsertPending = FUpdateMethod != umManual;
}

void TThinUpdateClientDataSet::DoAfterScroll() {
    if (FInsertPending && State() == dsInsert) {
        FInsertPending = false;
        LogChange(2);
    }
    TThinBaseClientDataSet::DoAfterScroll();
}

void TThinUpdateClientDataSet::InternalPost() {
    const bool inserting = State() == dsInsert;
    TThinBaseClientDataSet::InternalPost();
    // Zero after an edit, so AfterChangeSettled renumbers the log entry just for an insert.
    FPostedRecordNo = inserting ? LastRecordNo() : 0;
    FPostSettling = true;
}

void TThinUpdateClientDataSet::InternalDelete() {
    // Logged before the base removes the row, because the values are read from the current record.
    if (FUpdateMethod != umManual) LogChange(1);
    TThinBaseClientDataSet::InternalDelete();
    FDeleteSettling = true;
}

void TThinUpdateClientDataSet::DoBeforeCancel() {
    TThinBaseClientDataSet::DoBeforeCancel();
    FInsertPending = false;
    FCancelSettling = true;
}

// Second half of a post, delete or cancel, run from DataEventHook when the dataset is browsing
// again. A flag is cleared before an apply starts, since applying may move or post records and so
// bring control back here.
void TThinUpdateClientDataSet::AfterChangeSettled() {
    if (FPostSettling) {
        FPostSettling = false;
        if (FChangeLog && FChangeLog->Active() && FAppendedEntry != 0 && FPostedRecordNo != 0) {
            // the insert's entry names the record number the row received
            TField* bm = FChangeLog->Fields()[EntryBookMark];
            TBookmark b(reinterpret_cast<const char*>(&FAppendedEntry), 4);
            if (FChangeLog->BookmarkValid(b)) {
                FChangeLog->GotoBookmark(b);
                if (FChangeLog->Fields()[EntryDelta]->AsInteger() == 2 && bm->AsInteger() != FPostedRecordNo) {
                    FChangeLog->Edit();
                    bm->SetAsInteger(FPostedRecordNo);
                    FChangeLog->Post();
                }
            }
        }
        FAppendedEntry = 0;
        FPostedRecordNo = 0;
        if (FUpdateMethod == umAfterPost) ApplyCachedUpdates(0);
    } else if (FDeleteSettling) {
        FDeleteSettling = false;
        if (FUpdateMethod == umAfterPost) ApplyCachedUpdates(0);
    } else if (FCancelSettling) {
        FCancelSettling = false;
        if (FUpdateMethod != umManual && FChangeLog && FAppendedEntry != 0) {
            TBookmark b(reinterpret_cast<const char*>(&FAppendedEntry), 4);
            if (FChangeLog->BookmarkValid(b)) {
                FChangeLog->GotoBookmark(b);
                FChangeLog->Delete();
            }
        }
        FAppendedEntry = 0;
    }
}

void TThinUpdateClientDataSet::InternalClose() {
    if (FChangeLog) {
        // Closing drops what was logged; the emptied log waits for the next open.
        if (FChangeLog->Active()) {
            TControlsDisabled c(FChangeLog.get());
            FChangeLog->ClearRecords();
        }
        FChangeLog->Blobs().Clear();
        // After the move FChangeLog is null, and LogChange takes this log back or builds another
        // at the next change. FSpareLayout still describes its columns.
        FSpareChangeLog = std::move(FChangeLog);
    }
    FAppendedEntry = 0;
    FInsertPending = FPostSettling = FDeleteSettling = FCancelSettling = false;
    TThinBaseClientDataSet::InternalClose();
}
