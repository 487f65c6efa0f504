/*
 * Runs the storage-independent half of a dataset: field ownership, the state machine, cursor
 * moves, editing, searching and notification. Descendants supply the storage through the Internal*
 * calls and GetRecord. The storage cursor and FActiveBuffer are separate positions:
 * UpdateCursorPos moves the cursor to the buffered record, and Resync or ReadInto brings the
 * cursor's record into the buffer. Field values are read through CurrentBuffer, which picks a
 * buffer by state, so searches, filters and views can point fields at another record without
 * moving. Changes reach the data sources through DataEvent, which DisableControls holds back.
 */
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Variants.h"

#include <QScopedValueRollback>
#include <algorithm>
#include <cstring>

namespace {
// dsSetKey is left out on purpose of the callers: Post and Cancel return without storage work in
// that state.
bool IsEditState(TDataSetState s) { return s == dsEdit || s == dsInsert; }
}  // namespace

TDataSet::TDataSet() = default;

TDataSet::~TDataSet() {
    // Close() skips BeforeClose and AfterClose while this is set. The loop below walks a copy of
    // the list, so a source that unregisters during its notification does not disturb the
    // iteration.
    FDestroying = true;
    // Data sources outlive nothing of ours: they only forget the dataset.
    for (TDataSource* ds : std::vector<TDataSource*>(FDataSources)) ds->FDataSet = nullptr, ds->NotifyState();
    FDataSources.clear();
}

void TDataSet::CheckActive() const {
    if (!Active()) DatabaseError(ErrorPrefix() + QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TDataSet::CheckInactive() const {
    if (Active()) DatabaseError(ErrorPrefix() + QStringLiteral("Cannot perform this operation on an open dataset"));
}

// ------------------------------------------------------------------ fields

void TDataSet::AdoptField(TField* f) {
    // Ownership passes to the dataset at the call, even on failure: each error path below deletes
    // the field before it throws, so the caller must not touch it afterwards.
    if (!f) return;
    if (f->FDataSet == this) return;
    if (f->FieldName.isEmpty()) { delete f; DatabaseError(QStringLiteral("Field name missing")); }
    if (FindField(f->FieldName)) {
        // The name is copied first because the message still needs it after the field is gone.
        const QString n = f->FieldName;
        delete f;
        DatabaseError(ErrorPrefix() + QStringLiteral("Duplicate field name '%1'").arg(n));
    }
    // An open dataset takes no new persistent field. CheckInactive() is called here for its
    // exception, which is certain since Active() was just true.
    if (Active() && !f->FDefault) { delete f; CheckInactive(); }
    f->FDataSet = this;
    // FOwnedFields holds the lifetime and FFieldList the order that lookups walk; the two must be
    // changed together. The generation count lets EnableControls notice that links may hold
    // outdated fields.
    FOwnedFields.emplace_back(f);
    FFieldList.push_back(f);
    ++FFieldsGeneration;
    if (!f->FDefault) FDefaultFields = false;
}

TField* TDataSet::AddField(const QString& name, TFieldType type, int size, TFieldKind kind) {
    TField* f = CreateFieldOfType(type, size);
    if (!f) DatabaseError(ErrorPrefix() + QStringLiteral("Field '%1' is of an unknown type").arg(name));
    f->FieldName = name;
    f->FieldKind = kind;
    // If this throws, f has already been deleted there, so no cleanup is needed here.
    AdoptField(f);
    return f;
}

void TDataSet::RemoveField(TField* f) {
    CheckInactive();
    // The plain pointer leaves the list first, because erasing the owning entry below destroys the
    // field.
    FFieldList.erase(std::remove(FFieldList.begin(), FFieldList.end(), f), FFieldList.end());
    FOwnedFields.erase(std::remove_if(FOwnedFields.begin(), FOwnedFields.end(),
                                      [f](const std::unique_ptr<TField>& p) { return p.get() == f; }),
                       FOwnedFields.end());
    ++FFieldsGeneration;
    // With the last persistent field gone this turns true again; an empty list also counts as
    // default fields.
    FDefaultFields = std::none_of(FFieldList.begin(), FFieldList.end(), [](TField* x) { return !x->FDefault; });
}

TField* TDataSet::FindField(const QString& name) const {
    // Names equal but for case have one length (case folding maps one unit to one), so
    // the length passes over most fields of a wide row without comparing them.
    const qsizetype length = name.size();
    for (TField* f : FFieldList)
        if (f->FieldName.size() == length && f->FieldName.compare(name, Qt::CaseInsensitive) == 0) return f;
    return nullptr;
}

TField* TDataSet::FieldByName(const QString& name) const {
    TField* f = FindField(name);
    // The throwing form of FindField, for callers that cannot go on without the field.
    if (!f) DatabaseError(ErrorPrefix() + QStringLiteral("Field '%1' not found").arg(name));
    return f;
}

TField* TDataSet::FieldByNumber(int fieldNo) const {
    for (TField* f : FFieldList)
        if (f->FFieldNo == fieldNo) return f;
    return nullptr;
}

std::vector<TField*> TDataSet::GetFieldList(const QString& names) const {
    std::vector<TField*> out;
    // "ID; Name" yields two fields in that order. Empty parts are skipped and blanks trimmed, and
    // one unknown name throws for the whole list.
    for (const QString& n : names.split(u';', Qt::SkipEmptyParts)) out.push_back(FieldByName(n.trimmed()));
    return out;
}

QVariant TDataSet::FieldValues(const QString& names) const {
    const auto list = GetFieldList(names);
    // One name gives the bare value, several give a list in the order of the names. SearchRecord
    // accepts key values in the same two shapes.
    if (list.size() == 1) return list[0]->AsVariant();
    QVariantList vl;
    for (TField* f : list) vl << f->AsVariant();
    return vl;
}

void TDataSet::CreateFields() {
    for (const TFieldDef& d : FFieldDefs) {
        TField* f = CreateFieldOfType(d.DataType, d.Size);
        if (!f) continue;  // a kind no field class shows (ftADT and the like)
        f->FieldName = d.Name;
        f->FFieldNo = d.FieldNo;
        f->Required = d.Required;
        // The mark by which DestroyDefaultFields later tells these fields from the persistent ones
        // that came through AdoptField.
        f->FDefault = true;
        f->FDataSet = this;
        FOwnedFields.emplace_back(f);
        FFieldList.push_back(f);
        ++FFieldsGeneration;
    }
}

void TDataSet::InitFieldDefsFromFields() {
    FFieldDefs.clear();
    int no = 0;
    for (TField* f : FFieldList) {
        if (f->FieldKind != fkData) continue;
        // Numbers start at 1 and count data fields alone: for data, calculated, data the two
        // definitions get 1 and 2.
        FFieldDefs.push_back({f->FieldName, f->DataType(), f->Size, f->Required, ++no});
    }
}

void TDataSet::DestroyDefaultFields() {
    // Must be tested before the erasures, while the marked fields can still be seen; the count
    // stays put when there is nothing to remove.
    if (std::any_of(FFieldList.begin(), FFieldList.end(), [](TField* f) { return f->FDefault; })) ++FFieldsGeneration;
    FFieldList.erase(std::remove_if(FFieldList.begin(), FFieldList.end(), [](TField* f) { return f->FDefault; }),
                     FFieldList.end());
    // The owners go last, since this destroys the fields that FFieldList pointed to.
    FOwnedFields.erase(std::remove_if(FOwnedFields.begin(), FOwnedFields.end(),
                                      [](const std::unique_ptr<TField>& p) { return p->FDefault; }),
                       FOwnedFields.end());
}

void TDataSet::BindFields(bool binding) {
    FCalcFieldsSize = 0;
    for (TField* f : FFieldList) {
        if (f->FieldKind == fkData) {
            if (binding && !f->FDefault) {
                // Persistent fields are matched to the definitions by name at each binding; 0
                // remains when no definition has the name. Default fields keep the number
                // CreateFields gave them.
                f->FFieldNo = 0;
                for (const TFieldDef& d : FFieldDefs)
                    if (d.Name.compare(f->FieldName, Qt::CaseInsensitive) == 0) { f->FFieldNo = d.FieldNo; break; }
            }
        } else {
            // Calculated and lookup values are laid out one after another, and this offset is
            // relative to the start of that area, not of the record.
            f->FOffset = FCalcFieldsSize;
            // Text takes its terminator; other kinds their native size (at least a word).
            FCalcFieldsSize += std::max(f->DataSize(), IsBlobType(f->DataType()) ? 0 : 1);
            // keep values aligned for the next one
            FCalcFieldsSize = (FCalcFieldsSize + 7) & ~7;
        }
    }
    // A zero size makes GetCalcFields return at once, so OnCalcFields does not run on an unbound
    // dataset.
    if (!binding) FCalcFieldsSize = 0;
}

// ------------------------------------------------------------------ open / close

void TDataSet::Open() {
    if (Active()) return;
    if (BeforeOpen) BeforeOpen(this);
    FDefaultFields = std::none_of(FFieldList.begin(), FFieldList.end(), [](TField* f) { return !f->FDefault; });
    // ViewValue answers with an empty value in this state, so a control that paints during a slow
    // open reads no half-filled buffer.
    FState = dsOpening;
    try {
        OpenCursor();
    } catch (...) {
        FState = dsInactive;
        // The half-open cursor is torn down, and an error from that is swallowed so that the
        // caller gets the one that stopped the opening.
        try { CloseCursor(); } catch (...) {}
        throw;
    }
    FState = dsBrowse;
    FModified = false;
    ++FOpenGeneration;
    // Puts the storage cursor before the first record, so that gmNext below reads the first one.
    InternalFirst();
    if (ReadInto(FTempBuffer, gmNext) == grOK) {
        FHasRecord = true;
        FBOF = true;
        FEOF = false;
    } else {
        FHasRecord = false;
        FBOF = FEOF = true;
    }
    DataEvent(deUpdateState);
    if (AfterOpen) AfterOpen(this);
    // Asked again after AfterOpen, whose handler may have closed the dataset or moved it.
    if (!IsEmpty()) DoAfterScroll();
}

void TDataSet::OpenCursor() {
    InternalOpen();
    // Asked after InternalOpen, when the descendant has set up its layout. The buffers share one
    // size because ReadInto swaps them instead of copying.
    const size_t n = size_t(GetRecordBufferSize());
    FActiveBuffer.assign(n, 0);
    FTempBuffer.assign(n, 0);
    FViewBuffer.assign(n, 0);
}

void TDataSet::CloseCursor() {
    InternalClose();
    ClearBuffers();
}

void TDataSet::ClearBuffers() {
    // An empty active buffer also makes UpdateCursorPos do nothing, so the storage is not asked to
    // find a record after closing.
    FActiveBuffer.clear();
    FTempBuffer.clear();
    FEditSave.clear();
    FViewBuffer.clear();
    FHasRecord = false;
    FBOF = FEOF = true;
}

void TDataSet::Close() {
    if (!Active()) return;
    if (!FDestroying && BeforeClose) BeforeClose(this);
    // A pending edit is dropped here, not posted; callers who want it kept must post before
    // closing.
    if (IsEditState(FState)) InternalCancel();
    FState = dsInactive;
    // Closed before the links hear of it: one that reopens the dataset at once then
    // opens it afresh instead of into a cursor that is about to go.
    CloseCursor();
    DataEvent(deUpdateState);
    if (!FDestroying && AfterClose) AfterClose(this);
}

void TDataSet::Refresh() {
    // Posts or cancels a pending edit first, because Resync below overwrites the active buffer.
    CheckBrowseMode();
    if (BeforeRefresh) BeforeRefresh(this);
    UpdateCursorPos();
    InternalRefresh();
    Resync();
    if (AfterRefresh) AfterRefresh(this);
}

// ------------------------------------------------------------------ cursor

TGetResult TDataSet::ReadInto(std::vector<char>& buf, TGetMode mode) {
    if (buf.size() != FActiveBuffer.size()) buf.assign(FActiveBuffer.size(), 0);
    const TGetResult r = GetRecord(buf.data(), mode, true);
    // The buffers are swapped on success alone, so a failed read leaves the active record
    // untouched. Callers such as MoveBy depend on this to stay where they were. Pointers into the
    // active buffer go stale after a successful read.
    if (r == grOK) std::swap(buf, FActiveBuffer);
    return r;
}

void TDataSet::UpdateCursorPos() {
    // A record being inserted has no place in storage yet, so there is nothing to move to.
    if (FHasRecord && FState != dsInsert && !FActiveBuffer.empty()) InternalSetToRecord(FActiveBuffer.data());
}

void TDataSet::Resync() {
    if (!Active()) return;
    // Falls back from the current record to the next, then to the one before. After deleting the
    // last of five records the first two reads fail and the third lands on record 4.
    TGetResult r = ReadInto(FTempBuffer, gmCurrent);
    if (r != grOK) r = ReadInto(FTempBuffer, gmNext);
    if (r != grOK) r = ReadInto(FTempBuffer, gmPrior);
    FHasRecord = r == grOK;
    // A found record clears both flags even if it is the first or last one; MoveBy sets them again
    // when a step fails.
    FBOF = FEOF = !FHasRecord;
    DataEvent(deDataSetChange);
}

void TDataSet::First() {
    CheckBrowseMode();
    DoBeforeScroll();
    InternalFirst();
    // BOF is set by having asked for the start, not by inspecting the record; an empty result sets
    // EOF as well.
    FHasRecord = ReadInto(FTempBuffer, gmNext) == grOK;
    FBOF = true;
    FEOF = !FHasRecord;
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

void TDataSet::Last() {
    CheckBrowseMode();
    DoBeforeScroll();
    InternalLast();
    // Mirrors First(): the cursor stands behind the last record, so reading backwards gives the
    // last one.
    FHasRecord = ReadInto(FTempBuffer, gmPrior) == grOK;
    FEOF = true;
    FBOF = !FHasRecord;
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

int TDataSet::MoveBy(int Distance) {
    // Returns the signed number of steps made, which may fall short. On record 3 of 5, MoveBy(4)
    // reads 4 and 5, fails on the next read, sets EOF and returns 2.
    CheckBrowseMode();
    int moved = 0;
    if ((Distance > 0 && !FEOF) || (Distance < 0 && !FBOF)) {
        DoBeforeScroll();
        // Other operations may have left the storage cursor elsewhere, and gmNext and gmPrior
        // count from the cursor.
        UpdateCursorPos();
        if (Distance > 0) FBOF = false;
        else FEOF = false;
        while (Distance != 0) {
            const TGetMode m = Distance > 0 ? gmNext : gmPrior;
            if (ReadInto(FTempBuffer, m) != grOK) {
                if (Distance > 0) FEOF = true;
                else FBOF = true;
                // the storage cursor may stand on a skipped record: go back to ours
                UpdateCursorPos();
                break;
            }
            FHasRecord = true;
            moved += Distance > 0 ? 1 : -1;
            Distance += Distance > 0 ? -1 : 1;
        }
        // Links receive a pointer to the signed step count, valid during the call only.
        if (moved != 0) DataEvent(deDataSetScroll, &moved);
        DoAfterScroll();
    }
    return moved;
}

void TDataSet::Next() { MoveBy(1); }
void TDataSet::Prior() { MoveBy(-1); }

int TDataSet::RecNo() const {
    if (!Active() || FState == dsInsert || !FHasRecord) return 0;
    // The storage reports the number of its own cursor's record, so the cursor is moved first.
    // This alters the storage position but not the dataset's record, hence the cast in a const
    // method.
    const_cast<TDataSet*>(this)->UpdateCursorPos();
    return GetRecNo();
}

void TDataSet::SetRecNo(int value) {
    CheckBrowseMode();
    DoBeforeScroll();
    InternalSetRecNo(value);
    Resync();
    DoAfterScroll();
}

int TDataSet::RecordCount() const { return Active() ? GetRecordCount() : 0; }

// A record being inserted counts as content, even in a dataset with no stored records.
bool TDataSet::IsEmpty() const { return !Active() || (!FHasRecord && FState != dsInsert); }

// ------------------------------------------------------------------ editing

void TDataSet::SetState(TDataSetState s) {
    // Leaving for another state clears FModified and tells the links. Code that must restore the
    // record first sets FState directly and sends deUpdateState itself.
    if (FState == s) return;
    FState = s;
    FModified = false;
    DataEvent(deUpdateState);
}

TDataSetState TDataSet::SetTempState(TDataSetState s) {
    // A silent switch for calculating and filtering: the links hear nothing and FModified stays.
    // Each call must be paired with RestoreState, on exceptions too.
    const TDataSetState old = FState;
    FState = s;
    return old;
}

void TDataSet::RestoreState(TDataSetState s) { FState = s; }

void TDataSet::InternalInitRecord(char* buf) { memset(buf, 0, FActiveBuffer.size()); }

void TDataSet::ClearCalcFields(char*) {}

void TDataSet::Edit() {
    if (IsEditState(FState)) return;
    CheckActive();
    if (!CanModify()) DatabaseError(ErrorPrefix() + QStringLiteral("Cannot modify a read-only dataset"));
    // Editing an empty dataset starts a new record instead.
    if (!FHasRecord) { Insert(); return; }
    CheckBrowseMode();
    DoBeforeEdit();
    UpdateCursorPos();
    // Start from the stored record, not a stale buffer.
    if (ReadInto(FTempBuffer, gmCurrent) != grOK) Resync();
    // Runs before the state changes, so a refusal leaves the dataset browsing.
    RunWithErrorEvent([this] { InternalEdit(); }, OnEditError);
    // Cancel and Delete use this copy to find the stored record again, as the active buffer may by
    // then hold changed values.
    FEditSave = FActiveBuffer;
    SetState(dsEdit);
    DataEvent(deRecordChange);
    if (AfterEdit) AfterEdit(this);
}

void TDataSet::Insert() { DoInsertAppend(false); }
void TDataSet::Append() { DoInsertAppend(true); }

void TDataSet::DoInsertAppend(bool append) {
    CheckBrowseMode();
    if (!CanModify()) DatabaseError(ErrorPrefix() + QStringLiteral("Cannot modify a read-only dataset"));
    if (BeforeInsert) BeforeInsert(this);
    DoBeforeScroll();
    UpdateCursorPos();
    // Remembered before the buffer is wiped, so that Cancel or a failing OnNewRecord handler can
    // return to the record left behind.
    FHadRecordBeforeInsert = FHasRecord;
    FEditSave = FActiveBuffer;
    if (append) InternalLast();
    // From here the active buffer belongs to the new record; its bookmark flag tells the storage
    // whether it goes at the end or at the current place.
    InternalInitRecord(FActiveBuffer.data());
    SetBookmarkFlag(FActiveBuffer.data(), append ? bfEOF : bfInserted);
    InternalInsert();
    FBOF = FEOF = false;
    // Must come before DoOnNewRecord, so that the handler finds the dataset in insert state and
    // can set default values.
    SetState(dsInsert);
    try {
        DoOnNewRecord();
    } catch (...) {
        // The new record never existed: back to the one we stood on.
        InternalCancel();
        FState = dsBrowse;
        if (FHadRecordBeforeInsert) {
            FActiveBuffer = FEditSave;
            InternalSetToRecord(FActiveBuffer.data());
        }
        Resync();
        DataEvent(deUpdateState);
        throw;
    }
    // Defaults set by OnNewRecord do not count as changes: moving away from an otherwise untouched
    // new record makes CheckBrowseMode cancel it instead of posting it.
    FModified = false;
    GetCalcFields(FActiveBuffer.data());
    DataEvent(deDataSetChange);
    if (AfterInsert) AfterInsert(this);
    DoAfterScroll();
}

void TDataSet::UpdateRecord() {
    if (!IsEditState(FState) && FState != dsSetKey)
        DatabaseError(ErrorPrefix() + QStringLiteral("Dataset not in edit or insert mode"));
    // Asks the links to hand over input they still hold, so that it is in the record before the
    // caller looks at FModified or posts.
    DataEvent(deUpdateRecord);
}

void TDataSet::CheckBrowseMode() {
    CheckActive();
    // The links are told first and may end the edit themselves, so the state is tested afterwards.
    DataEvent(deCheckBrowseMode);
    if (IsEditState(FState)) {
        // Has to precede the test of FModified, because the handed-over input is what may set it.
        UpdateRecord();
        if (FModified) Post();
        else Cancel();
    }
}

void TDataSet::CheckRequiredFields() {
    // Read-only and calculated fields are exempt. The first empty field in list order ends the
    // check with an exception.
    for (TField* f : FFieldList)
        if (f->Required && !f->ReadOnly && f->FieldKind == fkData && f->IsNull())
            DatabaseError(QStringLiteral("Field '%1' must have a value").arg(f->DisplayLabel()));
}

void TDataSet::RunWithErrorEvent(const std::function<void()>& op, const TDataSetErrorEvent& handler) {
    for (;;) {
        try {
            // Repeats the operation for as long as the handler answers daRetry. EAbort and other
            // exception types are not caught here and go straight to the caller.
            op();
            return;
        } catch (const EDatabaseError& e) {
            if (!handler) throw;
            // A handler that leaves the action alone gets the original error rethrown; daAbort
            // replaces it with the silent EAbort.
            TDataAction action = daFail;
            handler(this, e, action);
            if (action == daAbort) Abort();
            if (action != daRetry) throw;
        }
    }
}

void TDataSet::Post() {
    UpdateRecord();
    // A link may have ended the edit during UpdateRecord, and dsSetKey also gets this far; neither
    // has a record to store.
    if (!IsEditState(FState)) return;
    DataEvent(deCheckBrowseMode);
    if (BeforePost) BeforePost(this);
    CheckRequiredFields();
    // Event handlers may have moved the storage cursor, and an edit must be written over its own
    // record. An insert has no stored record to return to.
    if (FState == dsEdit) UpdateCursorPos();
    // If this throws, the state and FEditSave are still those of the edit, so the user can correct
    // the values and post again or cancel.
    RunWithErrorEvent([this] { InternalPost(); }, OnPostError);
    FEditSave.clear();
    SetState(dsBrowse);
    // Reads the record back, so that the buffer shows what was stored.
    Resync();
    if (AfterPost) AfterPost(this);
}

void TDataSet::Cancel() {
    if (!IsEditState(FState)) return;
    DataEvent(deCheckBrowseMode);
    DoBeforeCancel();
    // Noted now because FState is overwritten before the branch that needs it.
    const bool wasInsert = FState == dsInsert;
    InternalCancel();
    FState = dsBrowse;
    if (wasInsert) {
        if (FHadRecordBeforeInsert && !FEditSave.empty()) {
            FActiveBuffer = FEditSave;
            InternalSetToRecord(FActiveBuffer.data());
        } else {
            // There was no record to return to, so the cursor goes to the start and Resync looks
            // for one from there.
            InternalFirst();
        }
    } else if (!FEditSave.empty()) {
        // Only the cursor is placed here; Resync below reloads the stored values over the edited
        // ones.
        InternalSetToRecord(FEditSave.data());
    }
    FEditSave.clear();
    FModified = false;
    DataEvent(deUpdateState);
    Resync();
    if (AfterCancel) AfterCancel(this);
}

void TDataSet::Delete() {
    CheckActive();
    // An unposted record is not in storage, so cancelling it is the whole deletion.
    if (FState == dsInsert) { Cancel(); return; }
    if (!FHasRecord) DatabaseError(ErrorPrefix() + QStringLiteral("Cannot perform this operation on an empty dataset"));
    if (!CanModify()) DatabaseError(ErrorPrefix() + QStringLiteral("Cannot modify a read-only dataset"));
    DataEvent(deCheckBrowseMode);
    if (BeforeDelete) BeforeDelete(this);
    DoBeforeScroll();
    const bool wasEdit = FState == dsEdit;
    // While editing, the active buffer may carry changed values, so the record is located by the
    // copy taken when the edit began.
    if (wasEdit && !FEditSave.empty()) InternalSetToRecord(FEditSave.data());
    else UpdateCursorPos();
    RunWithErrorEvent([this] { InternalDelete(); }, OnDeleteError);
    FEditSave.clear();
    FState = dsBrowse;
    if (wasEdit) DataEvent(deUpdateState);
    // The cursor's record is gone; this settles on a neighbour or marks the dataset empty.
    Resync();
    if (AfterDelete) AfterDelete(this);
    DoAfterScroll();
}

void TDataSet::AppendRecord(const QVariantList& values) {
    Append();
    try {
        // Values are matched by position in the field list. A calculated field uses up its place:
        // with data, calculated, data and three values, the second value is ignored. Surplus
        // values are dropped.
        for (int i = 0; i < values.size() && i < int(FFieldList.size()); ++i)
            if (FFieldList[size_t(i)]->FieldKind == fkData) FFieldList[size_t(i)]->SetAsVariant(values[i]);
        Post();
    } catch (...) {
        // Covers a failed Post too, so the dataset is not left in insert state. Cancel does
        // nothing if the record was already posted and a later handler threw.
        Cancel();
        throw;
    }
}

void TDataSet::InsertRecord(const QVariantList& values) {
    // Works as AppendRecord does, except that the new record starts at the current position.
    Insert();
    try {
        for (int i = 0; i < values.size() && i < int(FFieldList.size()); ++i)
            if (FFieldList[size_t(i)]->FieldKind == fkData) FFieldList[size_t(i)]->SetAsVariant(values[i]);
        Post();
    } catch (...) {
        Cancel();
        throw;
    }
}

// ------------------------------------------------------------------ events

void TDataSet::DoBeforeEdit() { if (BeforeEdit) BeforeEdit(this); }
void TDataSet::DoBeforeCancel() { if (BeforeCancel) BeforeCancel(this); }
void TDataSet::DoBeforeScroll() { if (BeforeScroll) BeforeScroll(this); }
void TDataSet::DoAfterScroll() { if (AfterScroll) AfterScroll(this); }
void TDataSet::DoOnNewRecord() { if (OnNewRecord) OnNewRecord(this); }

char* TDataSet::CurrentBuffer() const {
    // Calculating and filtering have their own buffers and go before the peek buffer, so a
    // calculation run during a search or a view reads the record it was given.
    if (FPeekBuffer && FState != dsCalcFields && FState != dsFilter) return FPeekBuffer;
    switch (FState) {
    case dsCalcFields: return FCalcBuffer;
    case dsFilter: return FFilterBuffer;
    // Null means there is no record to read from, as in an empty, closed or opening dataset.
    case dsBrowse: return FHasRecord ? ActiveBuffer() : nullptr;
    case dsEdit: case dsInsert: case dsSetKey: return ActiveBuffer();
    default: return nullptr;
    }
}

void TDataSet::GetCalcFields(char* buf) {
    if (FCalcFieldsSize <= 0) return;
    // Calls can nest, so the former buffer and state are kept and put back by the destructor
    // below, even when OnCalcFields throws.
    char* oldCalc = FCalcBuffer;
    FCalcBuffer = buf;
    // In this state DataEvent drops field changes, so assigning a calculated value neither marks
    // the record modified nor starts another calculation.
    const TDataSetState old = SetTempState(dsCalcFields);
    struct Restore {
        TDataSet* ds; TDataSetState s; char* calc;
        ~Restore() { ds->RestoreState(s); ds->FCalcBuffer = calc; }
    } restore{this, old, oldCalc};
    ClearCalcFields(buf);
    // Lookups run first, so the OnCalcFields handler can use their results.
    CalculateLookupFields();
    if (OnCalcFields) OnCalcFields(this);
}

void TDataSet::CalculateLookupFields() {
    for (TField* f : FFieldList) {
        // Without an open lookup dataset the field keeps what ClearCalcFields left in it.
        if (f->FieldKind != fkLookup || !f->LookupDataSet || !f->LookupDataSet->Active()) continue;
        const auto keys = GetFieldList(f->KeyFields);
        QVariant keyValue;
        if (keys.size() == 1) keyValue = keys[0]->AsVariant();
        else {
            QVariantList l;
            for (TField* k : keys) l << k->AsVariant();
            keyValue = l;
        }
        if (VarIsNull(keyValue)) continue;
        // Moves the lookup dataset to the matching record and does not move it back. A pending
        // edit there is posted or cancelled first by CheckBrowseMode.
        const QVariant v = f->LookupDataSet->Lookup(f->LookupKeyFields, keyValue, f->LookupResultField);
        if (!VarIsNull(v)) f->SetAsVariant(v);
    }
}

// ------------------------------------------------------------------ notification

void TDataSet::DataEvent(TDataEvent e, const void* info) {
    // For this event info is the changed field. Calculated values are refreshed before Change()
    // and the links run, so both see results that fit the new value.
    if (e == deFieldChange) {
        auto* f = static_cast<TField*>(const_cast<void*>(info));
        if (FState == dsCalcFields || FState == dsFilter) return;
        if (f && f->FieldKind == fkData && IsEditState(FState)) {
            FModified = true;
            if (FState != dsSetKey) GetCalcFields(ActiveBuffer());
        }
        if (f) f->Change();
    }
    DataEventHook(e, info);
    if (FDisableCount > 0) {
        if (e != deUpdateState && e != deCheckBrowseMode && e != deUpdateRecord && e != deFocusControl)
            FPendingChange = true;
        // While controls are disabled these two events still go through, because posting depends
        // on the links handing over their input. The others are held back.
        if (e != deCheckBrowseMode && e != deUpdateRecord) return;
    }
    NotifyLinks(e, info);
}

void TDataSet::NotifyLinks(TDataEvent e, const void* info) {
    // Walks a copy, because a source may register or unregister while it handles the event.
    for (TDataSource* ds : std::vector<TDataSource*>(FDataSources)) ds->DataEvent(e, info);
}

void TDataSet::DisableControls() {
    // The outermost call alone records the state and field generation, which EnableControls
    // compares when the count returns to zero.
    if (FDisableCount++ == 0) {
        FDisabledState = FState;
        FDisabledGeneration = FFieldsGeneration;
        FPendingChange = false;
    }
}

void TDataSet::EnableControls() {
    // A surplus call is ignored, so the count cannot become negative.
    if (FDisableCount == 0) return;
    if (--FDisableCount > 0) return;
    if (FDisabledState != FState) NotifyLinks(deUpdateState, nullptr);
    // Reopened while held (from editing, say, to browsing): the links still hold the old
    // fields, whatever the state did; an activation binds them afresh by itself.
    const bool wasActive = FDisabledState != dsInactive, isActive = FState != dsInactive;
    if (wasActive && isActive && FDisabledGeneration != FFieldsGeneration) NotifyLinks(deLayoutChange, nullptr);
    // One event stands in for everything held back, and it is sent even if nothing changed.
    if (wasActive && isActive) NotifyLinks(deDataSetChange, nullptr);
    FPendingChange = false;
}

TControlsDisabled::TControlsDisabled(TDataSet* ds) : FDataSet(ds) {
    FDataSet->DisableControls();
    // The expected count includes this scope's own call, so the destructor compares like with
    // like. The dataset must outlive this object.
    FCount = FDataSet->DisableControlsCount();
}

TControlsDisabled::~TControlsDisabled() {
    // Say an outer scope holds 1 and this one made it 2. If the body leaves 0, the count is raised
    // back to 2, and the closing call returns it to 1 for the outer scope.
    const int count = FDataSet->DisableControlsCount();
    if (count != FCount) {
        qWarning("TControlsDisabled: %s left its controls count at %d, not %d",
                 qPrintable(FDataSet->Name), count, FCount);
        // Put back the count this scope took over, so that the scopes around it still
        // bring the controls back.
        while (FDataSet->DisableControlsCount() > FCount) FDataSet->EnableControls();
        while (FDataSet->DisableControlsCount() < FCount) FDataSet->DisableControls();
    }
    FDataSet->EnableControls();
}

void TDataSet::RegisterDataSource(TDataSource* ds) {
    // A source is listed once, or it would get each event twice.
    if (std::find(FDataSources.begin(), FDataSources.end(), ds) == FDataSources.end()) FDataSources.push_back(ds);
}

void TDataSet::UnregisterDataSource(TDataSource* ds) {
    FDataSources.erase(std::remove(FDataSources.begin(), FDataSources.end(), ds), FDataSources.end());
}

bool TDataSet::IsLinkedTo(TDataSource* ds) const {
    // Walk the chain of masters: a data source whose dataset (or a master of it) is us.
    int guard = 0;
    // The step limit ends the walk when the masters form a ring that does not include this
    // dataset.
    while (ds && guard++ < 1000) {
        TDataSet* d = ds->DataSet();
        if (!d) return false;
        if (d == this) return true;
        ds = d->GetDataSource();
    }
    return false;
}

// ------------------------------------------------------------------ bookmarks

TBookmark TDataSet::GetBookmark() const {
    // An empty bookmark stands for no stored record; GotoBookmark ignores it.
    if (!Active() || !FHasRecord || FState == dsInsert) return TBookmark();
    return GetBookmarkData(FActiveBuffer.data());
}

void TDataSet::GotoBookmark(const TBookmark& b) {
    // Returns before CheckBrowseMode, so an empty bookmark leaves a pending edit alone.
    if (b.isEmpty()) return;
    CheckBrowseMode();
    DoBeforeScroll();
    InternalGotoBookmark(b);
    Resync();
    DoAfterScroll();
}

// Tests for an empty value alone and does not look the record up.
bool TDataSet::BookmarkValid(const TBookmark& b) const { return !b.isEmpty(); }

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
    if (a.isEmpty() && b.isEmpty()) return 0;
    if (a.isEmpty()) return 1;
    if (b.isEmpty()) return -1;
    const int c = memcmp(a.constData(), b.constData(), size_t(std::min(a.size(), b.size())));
    // memcmp promises just a sign, so the result is reduced to -1, 0 or 1. An empty bookmark sorts
    // after a filled one.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// ------------------------------------------------------------------ filtering

void TDataSet::SetFiltered(bool value) {
    if (FFiltered == value) return;
    FFiltered = value;
    if (Active()) {
        // Settles a pending edit before the rows are read again; First() then leaves the dataset
        // on the first record, wherever it stood.
        CheckBrowseMode();
        UpdateCursorPos();
        Resync();
        First();
    }
}

void TDataSet::SetFilterOptions(TFilterOptions o) {
    if (FFilterOptions == o) return;
    FFilterOptions = o;
    // Without an active filter the options affect no rows, so the position is kept.
    if (Active() && FFiltered) {
        CheckBrowseMode();
        First();
    }
}

// ------------------------------------------------------------------ search

bool TDataSet::MatchesKeys(const std::vector<TField*>& keys, const QVariantList& values, TLocateOptions options) const {
    for (size_t i = 0; i < keys.size(); ++i) {
        TField* f = keys[i];
        // A key field without a value of its own is compared with null.
        const QVariant key = i < size_t(values.size()) ? values[int(i)] : QVariant();
        const TFieldType t = f->DataType();
        if (t == ftString || t == ftFixedChar || t == ftWideString || t == ftDataSet || t == ftGuid) {
            // Trailing blanks of the stored text do not count: "Ann  " matches the key "Ann". With
            // loPartialKey the key "An" matches as well.
            QString text = f->AsString();
            while (!text.isEmpty() && text.back() == u' ') text.chop(1);
            QString k = VarToStr(key);
            const bool ci = options.testFlag(loCaseInsensitive);
            if (options.testFlag(loPartialKey)) {
                while (!k.isEmpty() && k.back() == u' ') k.chop(1);
                if (!text.startsWith(k, ci ? Qt::CaseInsensitive : Qt::CaseSensitive)) return false;
            } else if (text.compare(k, ci ? Qt::CaseInsensitive : Qt::CaseSensitive) != 0) {
                return false;
            }
        } else if (!VarEquals(f->AsVariant(), key)) {
            return false;
        }
    }
    return true;
}

bool TDataSet::SearchRecord(const QString& KeyFields, const QVariant& KeyValues, TLocateOptions Options) {
    CheckBrowseMode();
    const auto keys = GetFieldList(KeyFields);
    QVariantList values;
    // A single key may come bare or as a list, whose first element is then used. Several keys need
    // a list in field order.
    if (keys.size() == 1) values << (KeyValues.typeId() == QMetaType::QVariantList && !KeyValues.toList().isEmpty()
                                         ? KeyValues.toList().first() : KeyValues);
    else values = KeyValues.toList();
    // Declared before the peek buffer and so released after it: when the links are told to reread,
    // the fields again read the active record.
    TControlsDisabled controlsOff(this);
    UpdateCursorPos();
    // Read candidates into a side buffer so that a failed search leaves the record as it was.
    std::vector<char> probe(FActiveBuffer.size(), 0);
    QScopedValueRollback<char*> peek(FPeekBuffer, probe.data());
    // The scan starts at the first record, wherever the dataset stands.
    InternalFirst();
    while (GetRecord(probe.data(), gmNext, true) == grOK) {
        if (MatchesKeys(keys, values, Options)) {
            FPeekBuffer = nullptr;
            // The storage cursor already stands on the match, so swapping the buffers completes
            // the move.
            std::swap(FActiveBuffer, probe);
            FHasRecord = true;
            FBOF = FEOF = false;
            return true;
        }
    }
    FPeekBuffer = nullptr;
    // The active buffer was not touched; only the storage cursor has to return.
    UpdateCursorPos();
    return false;
}

bool TDataSet::Locate(const QString& KeyFields, const QVariant& KeyValues, TLocateOptions Options) {
    // BeforeScroll fires before the outcome is known; AfterScroll follows only on a match.
    DoBeforeScroll();
    const bool found = SearchRecord(KeyFields, KeyValues, Options);
    if (found) {
        DataEvent(deDataSetChange);
        DoAfterScroll();
    }
    return found;
}

QVariant TDataSet::Lookup(const QString& KeyFields, const QVariant& KeyValues, const QString& ResultFields) {
    // A miss gives an invalid value. A match stays the current record after the call, and no
    // scroll events are fired.
    if (!SearchRecord(KeyFields, KeyValues, {})) return QVariant();
    DataEvent(deDataSetChange);
    // Calculated fields are worked out for the found record first, so ResultFields may name them.
    GetCalcFields(ActiveBuffer());
    return FieldValues(ResultFields);
}

bool TDataSet::FindRecord(bool Restart, bool GoForward) {
    CheckBrowseMode();
    DoBeforeScroll();
    TControlsDisabled controlsOff(this);
    // Without Restart the scan continues from the active record, which itself is not tested again.
    UpdateCursorPos();
    std::vector<char> probe(FActiveBuffer.size(), 0);
    bool found = false;
    TGetMode mode = GoForward ? gmNext : gmPrior;
    if (Restart) {
        if (GoForward) InternalFirst();
        else InternalLast();
    }
    while (GetRecord(probe.data(), mode, true) == grOK) {
        bool accept = true;
        if (FFiltered && OnFilterRecord) {
            char* old = FFilterBuffer;
            FFilterBuffer = probe.data();
            // Makes the fields read the candidate in the probe buffer while the handler decides.
            // State and buffer are restored on both the normal and the throwing path.
            const TDataSetState s = SetTempState(dsFilter);
            try {
                OnFilterRecord(this, accept);
            } catch (...) {
                RestoreState(s);
                FFilterBuffer = old;
                throw;
            }
            RestoreState(s);
            FFilterBuffer = old;
        }
        if (accept) { found = true; break; }
    }
    if (found) {
        std::swap(FActiveBuffer, probe);
        FHasRecord = true;
        FBOF = FEOF = false;
        // Held back while controlsOff lives; if no outer scope holds the controls, the links hear
        // of the move when it ends, after AfterScroll.
        DataEvent(deDataSetChange);
        DoAfterScroll();
    } else {
        UpdateCursorPos();
    }
    return found;
}

// ------------------------------------------------------------------ blobs

QByteArray TDataSet::GetBlobData(TField*) { return QByteArray(); }
// The base class has no blob storage: reading gives empty bytes, writing throws.
void TDataSet::SetBlobData(TField* f, const QByteArray&) {
    DatabaseError(ErrorPrefix() + QStringLiteral("Field '%1' cannot hold a blob here").arg(f->FieldName));
}
// Here an empty blob and a null one are the same.
bool TDataSet::IsBlobNull(TField* f) { return GetBlobData(f).isEmpty(); }

// ------------------------------------------------------------------ views

int TDataSet::ViewRowCount() const { return RecordCount(); }
// Rows count from 0 and RecNo from 1, so record 1 is row 0; with no stored record this gives -1.
int TDataSet::ViewRowOfCurrent() const { return RecNo() - 1; }
bool TDataSet::GetViewRecord(int, char*) { return false; }

QVariant TDataSet::ViewValue(int row, TField* f, bool displayText) {
    // Nothing to show of a dataset whose rows are still arriving.
    if (!Active() || FState == dsOpening || !f) return QVariant();
    // The row being edited is read from the active buffer, so unposted values show.
    if (IsEditState(FState) && row == ViewRowOfCurrent())
        return displayText ? QVariant(f->DisplayText()) : f->AsVariant();
    if (FViewBuffer.size() != FActiveBuffer.size()) FViewBuffer.assign(FActiveBuffer.size(), 0);
    if (!GetViewRecord(row, FViewBuffer.data())) return QVariant();
    // Points the field's accessors at the view row for this one read; the rollback undoes it even
    // if formatting throws.
    QScopedValueRollback<char*> peek(FPeekBuffer, FViewBuffer.data());
    return displayText ? QVariant(f->DisplayText()) : f->AsVariant();
}
