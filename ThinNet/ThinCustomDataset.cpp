/*
 * Keeps a dataset's rows in memory and moves a cursor over them, with blob contents held apart in
 * FBlobs and the row storing only the blob's id. Structure flows one way: FastFields lines become
 * the record list's layout, that becomes FieldDefs, and those become or check the field objects.
 * Rows reach the fields through buffers that FillBuffer fills and the post methods write back.
 * FCurrent is an index into the list, while bookmarks carry record numbers, which outlive sorting
 * and deletion. Code that alters rows or filtering calls Changed, and the list of visible rows is
 * reused as long as FChangeGen stands still.
 */
#include "ThinNet/ThinCustomDataset.h"
#include "platform/data/Formats.h"
#include "platform/data/Variants.h"

#include <QFile>
#include <QScopedValueRollback>
#include <algorithm>
#include <charconv>
#include <cstring>

// ------------------------------------------------------------------ master link

void TThinDataLink::ReadMasterFields() {
    // Clearing first means a missing or closed master, or blank MasterFields, leaves no link
    // fields. Names the master does not have are skipped, so a position in Fields need not equal
    // the position in MasterFields.
    Fields.clear();
    TDataSet* m = DataSet();
    if (!m || !m->Active() || MasterFields.trimmed().isEmpty()) return;
    for (const QString& n : MasterFields.split(u';', Qt::SkipEmptyParts))
        if (TField* f = m->FindField(n.trimmed())) Fields.push_back(f);
}

// The field pointers are looked up again before the refresh, since opening or closing the master
// can replace its field objects.
void TThinDataLink::ActiveChanged() {
    ReadMasterFields();
    if (FDetail->Active() && !FDetail->IsDestroying()) FDetail->RefreshDetail();
}

void TThinDataLink::LayoutChanged() {
    ReadMasterFields();
    TDataLink::LayoutChanged();
}

// A null field stands for a change of the whole master record and always refreshes an open detail.
// A single field matters only if it is one of the link fields, and not while the master is in
// dsSetKey, where search values are typed rather than data.
void TThinDataLink::RecordChanged(TField* field) {
    if (!FDetail->Active()) return;
    if (!field) { FDetail->RefreshDetail(); return; }
    if (DataSet() && DataSet()->State() != dsSetKey &&
        std::find(Fields.begin(), Fields.end(), field) != Fields.end())
        FDetail->RefreshDetail();
}

void TThinDataLink::CheckBrowseMode() {
    if (FDetail->Active()) FDetail->CheckBrowseMode();
}

// ------------------------------------------------------------------ structure

TThinCustomDataset::TThinCustomDataset() : FMasterLink(std::make_unique<TThinDataLink>(this)) {}

TThinCustomDataset::~TThinCustomDataset() {
    // Set before the master is unlinked, because unlinking can call ActiveChanged, which must not
    // refresh a detail that is being torn down.
    FDestroying = true;
    FMasterLink->SetDataSource(nullptr);
    if (Active()) Close();
}

// Splits "name,type,size" from the right, so a name may itself hold commas: "Total, net,6,0" gives
// the name "Total, net", type 6 and size 0. With fewer than two commas the type and size are 0 and
// the name is what stands before the comma, so "CODE,5" gives "CODE", 0, 0. Numbers that do not
// parse also become 0.
void TThinCustomDataset::ParseFastField(const QString& line, QString& name, int& type, int& size) {
    const int last = line.lastIndexOf(u',');
    // The test for last > 0 matters: with the comma at index 0 the second search would start at
    // -1, which Qt takes as the end of the text, and find the same comma again.
    const int prev = last > 0 ? line.lastIndexOf(u',', last - 1) : -1;
    if (last < 0 || prev < 0) {
        name = line.left(last < 0 ? line.size() : last).trimmed();
        type = 0;
        size = 0;
        return;
    }
    name = line.left(prev);
    bool ok = false;
    type = line.mid(prev + 1, last - prev - 1).trimmed().toInt(&ok);
    if (!ok) type = 0;
    size = line.mid(last + 1).trimmed().toInt(&ok);
    if (!ok) size = 0;
}

// The reverse of ParseFastField: "NAME", 1 and 20 give "NAME,1,20".
QString TThinCustomDataset::FastFieldLine(const QString& Name, int DataType, int Size) {
    // One allocation: change logs make a line for every field of a wide row.
    char tail[32];
    // Two commas and two ints of at most 11 characters each need 24 bytes, so the 32 are enough
    // and the to_chars results need no error check.
    char* p = tail;
    char* const end = tail + sizeof tail;
    *p++ = ',';
    p = std::to_chars(p, end, DataType).ptr;
    *p++ = ',';
    p = std::to_chars(p, end, Size).ptr;
    QString line;
    line.reserve(Name.size() + (p - tail));
    line += Name;
    line += QLatin1StringView(tail, p - tail);
    return line;
}

void TThinCustomDataset::AddFastField(const QString& Name, TFieldType DataType, int Size) {
    FastFields << FastFieldLine(Name, int(DataType), Size);
}

// Gets the record list ready for rows. The result tells whether FastFields describe the structure,
// not whether the call succeeded: it is false when the layout came from the field objects or was
// there already.
bool TThinCustomDataset::PrepareRecordList(bool ClearDefs) {
    FCursorOpen = false;
    if (!FRecords) FRecords = std::make_unique<TThinDBList>();
    // The dataset's own field objects supply the layout only when nothing else does: no default
    // fields, no FastFields and no layout in the list.
    if (!DefaultFields() && FastFields.isEmpty() && FRecords->Fields.Count() == 0) {
        for (TField* f : Fields())
            if (f->FieldKind == fkData) FRecords->AddField(f->FieldName, f->DataType(), f->Size);
    }
    BuildFieldsFromFastFields(ClearDefs);
    FRecords->PrepareLayout();
    return !FastFields.isEmpty();
}

void TThinCustomDataset::BuildFieldsFromFastFields(bool ClearDefs) {
    if (FastFields.isEmpty() || !FRecords) return;
    // Once there are both field objects and a layout, the layout stays as it is. Callers that want
    // a new one must first empty one of the two, as DefineFieldsFrom does by dropping the record
    // list.
    if (FieldCount() != 0 && FRecords->Fields.Count() != 0) return;
    if (ClearDefs) FieldDefs().clear();
    // Reopening with unchanged lines copies the layout parsed last time instead of parsing each
    // line again.
    if (FastFields == FBuiltFastFields) {
        FRecords->Fields = FBuiltFields;
        return;
    }
    FRecords->Fields.Clear();
    for (const QString& line : FastFields) {
        QString name;
        int type, size;
        ParseFastField(line, name, type, size);
        FRecords->AddField(name, type, size);
    }
    FBuiltFastFields = FastFields;
    FBuiltFields = FRecords->Fields;
}

namespace {
/// Whether two record layouts name the same fields with the same types and sizes.
bool SameLayout(const TThinFieldList& a, const TThinFieldList& b) {
    if (a.Count() != b.Count()) return false;
    for (int i = 0; i < a.Count(); ++i)
        if (a[i].DataType != b[i].DataType || a[i].Size != b[i].Size || a[i].Name != b[i].Name) return false;
    return true;
}
}  // namespace

// Derives FieldDefs from the record layout, not from FastFields, so a layout loaded from a stream
// works too. The definitions are kept with the layout they came from and rebuilt only when that
// differs.
void TThinCustomDataset::InternalInitFieldDefs() {
    if (!FRecords) {
        FieldDefs().clear();
        return;
    }
    if (FLastFieldDefs.isEmpty() || !SameLayout(FRecords->Fields, FLastDefsLayout)) {
        QList<TFieldDef> defs;
        defs.reserve(FRecords->Fields.Count());
        for (int i = 0; i < FRecords->Fields.Count(); ++i) {
            const TThinFieldItem& it = FRecords->Fields[i];
            // Type codes in the record layout are taken modulo 128 here and in the field access
            // below, so 129 is handled as type 1.
            const int t = it.DataType % 128;
            const bool sized = t == ftString || t == ftBytes || t == ftVarBytes || t == ftFixedChar ||
                               t == ftDataSet || t == ftGuid || t == ftWideString;
            // Types of fixed width get size 0. The last value is the field number, the list index
            // plus one, which ListIndexOf turns back into an index.
            defs.push_back({QString::fromUtf8(it.Name), TFieldType(t), sized ? it.Size : 0, false, i + 1});
        }
        FLastFieldDefs = defs;
        FLastDefsLayout = FRecords->Fields;
    }
    FieldDefs() = FLastFieldDefs;
}

// The order matters: the layout gives the definitions, the definitions give or check the fields,
// and the buffer offsets are worked out last, from the finished layout and the size of the
// calculated fields.
void TThinCustomDataset::InternalOpen() {
    if (!FRecords || FRecords->Fields.Count() == 0 || FieldDefs().isEmpty()) PrepareRecordList(true);
    FCurrent = -1;
    // New rows take the next number after this one, so it must not lie below a number in use.
    // Three rows numbered 2, 5 and 9 give 9, and the next row becomes 10.
    FLastRecordNo = std::max<qint32>(FRecords->Count(), FRecords->MaxRecordNo());
    InternalInitFieldDefs();
    if (DefaultFields()) {
        CreateFields();
    } else {
        // A persistent data field must match a definition by name and type.
        const auto& fl = Fields();
        for (int i = int(fl.size()) - 1; i >= 0; --i) {
            TField* f = fl[size_t(i)];
            if (f->FieldKind != fkData) continue;
            bool found = false;
            for (const TFieldDef& d : FieldDefs())
                if (d.Name.compare(f->FieldName, Qt::CaseInsensitive) == 0 &&
                    (d.DataType == f->DataType() || (IsTextType(d.DataType) && IsTextType(f->DataType())))) {
                    found = true;
                    break;
                }
            // One data field without a matching definition stops the open. Text types count as
            // equal to each other; other types must be identical.
            if (!found) DatabaseError(ErrorPrefix() + QStringLiteral("Field '%1' not found").arg(f->FieldName));
        }
    }
    BindFields(true);
    // A buffer holds the record data, a 4-byte record number, one flag byte and then the
    // calculated fields. With 2 null-flag bytes and a record size of 50, the number starts at 52,
    // the flag is at 56 and calculated fields start at 57.
    FRecordDataSize = FRecords->NullFlagBytes() + FRecords->RecordSize();
    FBookmarkOffset = FRecordDataSize;
    FCalcFieldsOffset = FRecordDataSize + 5;
    FBufferSize = FRecordDataSize + CalcFieldsSize() + 5;
    FCursorOpen = FieldCount() > 0;
    Changed();
}

void TThinCustomDataset::InternalClose() {
    // Without FreeRecordsOnClose the rows outlive the close and are there again at the next open.
    if (FreeRecordsOnClose) FRecords.reset();
    FLastRecordNo = 0;
    FCurrent = -1;
    BindFields(false);
    DestroyDefaultFields();
    FCursorOpen = false;
    // The parsed filter goes with the fields; RecordFilter parses the text again for the first row
    // it tests after a reopen.
    FFilterReader.reset();
    FFilterParsed = false;
    Changed();
}

// Takes a dataset described by FastFields back to having no structure and no rows. One without
// FastFields is left untouched. FreeRecordsOnClose stays true afterwards, so later closes drop
// their rows as well.
void TThinCustomDataset::ResetFields() {
    if (FastFields.isEmpty()) return;
    if (!Active()) Open();
    FreeRecordsOnClose = true;
    Close();
    // Runs over a copy of the list, because RemoveField changes the original while the loop is
    // going.
    for (TField* f : std::vector<TField*>(Fields())) RemoveField(f);
    FieldDefs().clear();
    FastFields.clear();
    FRecords.reset();
}

// BCD fields are described as float, so a copied structure stores them as ftFloat.
static QString StructureLine(TField* f) {
    int t = int(f->DataType());
    if (t == ftBCD) t = ftFloat;
    return TThinCustomDataset::FastFieldLine(f->FieldName, t % 128, f->Size);
}

// Writes only FastFields lines; the layout itself is built later by PrepareRecordList. Fields of
// Source that are not data fields, such as calculated ones, are left out.
void TThinCustomDataset::CopyStructureFrom(TDataSet* Source, bool Reset) {
    const auto& src = Source->Fields();
    if (!src.empty() && int(src.size()) == FieldCount()) {
        bool same = true;
        for (size_t i = 0; i < src.size() && same; ++i) {
            TField* a = src[i];
            TField* b = Fields()[i];
            same = (a->FieldName.compare(b->FieldName, Qt::CaseInsensitive) == 0 && a->DataType() == b->DataType()) ||
                   a->Size == b->Size;
        }
        if (same) return;
    }
    if (Reset) ResetFields();
    FastFields.clear();
    for (TField* f : src)
        if (f->FieldKind == fkData) FastFields << StructureLine(f);
}

// Unlike CopyFrom, this keeps the data fields that match one of Source's by name and type, so
// references to those objects stay good. Old rows are dropped, none are copied, and the dataset is
// left closed with its layout ready.
void TThinCustomDataset::DefineFieldsFrom(TDataSet* Source) {
    Close();
    for (TField* f : std::vector<TField*>(Fields())) {
        if (f->FieldKind != fkData) continue;
        bool match = false;
        for (TField* s : Source->Fields())
            if (s->FieldName.compare(f->FieldName, Qt::CaseInsensitive) == 0 && s->DataType() == f->DataType()) match = true;
        if (!match) RemoveField(f);
    }
    FieldDefs().clear();
    FastFields.clear();
    FreeRecordsOnClose = true;
    // With fields kept, a record list that still had a layout would stop BuildFieldsFromFastFields
    // from building the new one.
    FRecords.reset();
    for (TField* f : Source->Fields())
        if (f->FieldKind == fkData) FastFields << StructureLine(f);
    PrepareRecordList(true);
}

void TThinCustomDataset::CopyFrom(TDataSet* Source) {
    ResetFields();
    FastFields.clear();
    for (TField* f : Source->Fields())
        if (f->FieldKind == fkData) FastFields << StructureLine(f);
    PrepareRecordList(true);
    Open();
    CopyRecordsFrom(Source, true);
}

// Appends Source's rows after those already here, pairing fields by name; fields without a data
// field of that name here are skipped. A closed or empty Source changes nothing and does not open
// this dataset.
void TThinCustomDataset::CopyRecordsFrom(TDataSet* Source, bool IncludeBlobs) {
    if (!Source->Active() || Source->IsEmpty()) return;
    TControlsDisabled c1(this), c2(Source);
    if (!Active()) Open();
    // The loop walks Source with its own cursor, so its position is noted here and put back at the
    // end if the bookmark is still valid.
    const TBookmark here = Source->GetBookmark();
    Source->First();
    while (!Source->Eof()) {
        Append();
        for (TField* s : Source->Fields()) {
            TField* d = FindField(s->FieldName);
            if (!d || d->FieldKind != fkData) continue;
            if (IsBlobType(s->DataType()) || IsBlobType(d->DataType())) {
                if (IncludeBlobs && !s->IsNull()) d->SetAsBytes(s->AsBytes());
            } else if (s->DataType() == ftLargeint) {
                if (s->IsNull()) d->Clear(); else d->SetAsFloat(double(s->AsLargeInt()));
            } else {
                d->SetAsVariant(s->AsVariant());
            }
        }
        Post();
        Source->Next();
    }
    First();
    if (!here.isEmpty() && Source->BookmarkValid(here)) Source->GotoBookmark(here);
}

// ------------------------------------------------------------------ streams

void TThinCustomDataset::SaveToStream(QByteArray& out) {
    if (!FRecords) return;

    // Settles a pending edit first, as the stream is written from the record list and not from the
    // edit buffer.
    if (Active() && (State() == dsEdit || State() == dsInsert)) CheckBrowseMode();
    // Rows come first and blobs second; both load methods read them in this order.
    FRecords->SaveToStream(out);
    FBlobs.SaveToStream(out);
    if (Active()) Refresh();
}

// Replaces rows and blobs but not the structure of an open dataset. Use LoadFromMemoryStream to
// take over the structure as well.
void TThinCustomDataset::LoadFromStream(const QByteArray& data) {
    if (!FRecords) FRecords = std::make_unique<TThinDBList>();
    if (Active()) CheckBrowseMode();
    // Read everything aside first: a bad stream leaves the rows we had.
    TThinDBList fresh;
    TThinBlobList blobs;
    TThinValueReader r(data.constData(), data.size());
    fresh.LoadFromStream(r);
    blobs.LoadFromStream(r);
    if (Active()) {
        // An open dataset keeps its fields: the stream must have the same layout.
        bool same = fresh.Fields.Count() == FRecords->Fields.Count() && fresh.RecordSize() == FRecords->RecordSize();
        for (int i = 0; same && i < fresh.Fields.Count(); ++i)
            same = fresh.Fields[i].DataType == FRecords->Fields[i].DataType && fresh.Fields[i].Size == FRecords->Fields[i].Size;
        if (!same) throw EThinStreamError(ErrorPrefix() + QStringLiteral("Dataset stream does not match the fields of the dataset"));
    }
    // Nothing of the dataset's contents has been replaced up to here. From here on rows and blobs
    // change together, since the rows refer to blobs by id.
    FRecords->Swap(fresh);
    std::swap(FBlobs, blobs);
    FLastRecordNo = FRecords->MaxRecordNo();
    Changed();
    if (Active()) {
        // The old index pointed into the replaced rows, so the cursor starts again before the
        // first one.
        FCurrent = -1;
        First();
    }
}

void TThinCustomDataset::SaveToFile(const QString& FileName) {
    QByteArray out;
    // The contents are complete in memory before the file is opened with Truncate, so an exception
    // while collecting them leaves the old file as it was.
    SaveToStream(out);
    QFile f(FileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(out) != out.size())
        DatabaseError(QStringLiteral("Unable to save to %1").arg(FileName));
}

void TThinCustomDataset::LoadFromFile(const QString& FileName) {
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly)) DatabaseError(QStringLiteral("Unable to load from %1").arg(FileName));
    LoadFromStream(f.readAll());
}

QByteArray TThinCustomDataset::SaveToString() {
    QByteArray out;
    SaveToStream(out);
    return out;
}

// Takes over the stream's structure along with its rows: the dataset is closed, FastFields are
// written anew from the loaded layout, and it is opened again. It ends up open even if it was
// closed before.
void TThinCustomDataset::LoadFromMemoryStream(const QByteArray& data) {
    // Read aside first, so that a bad stream changes nothing.
    TThinDBList probe;
    TThinBlobList probeBlobs;
    TThinValueReader r(data.constData(), data.size());
    probe.LoadFromStream(r);
    probeBlobs.LoadFromStream(r);
    TControlsDisabled c(this);
    FastFields.clear();
    Close();
    // The close may have freed the list, so a new one is made to receive the loaded rows.
    FRecords = std::make_unique<TThinDBList>();
    FRecords->Swap(probe);
    std::swap(FBlobs, probeBlobs);
    FLastRecordNo = FRecords->MaxRecordNo();
    for (int i = 0; i < FRecords->Fields.Count(); ++i) {
        const TThinFieldItem& it = FRecords->Fields[i];
        // The lines repeat the loaded layout, so a layout rebuilt from them has the same fields in
        // the same order as the loaded rows.
        FastFields << FastFieldLine(QString::fromUtf8(it.Name), it.DataType, it.Size);
    }
    FieldDefs().clear();
    PrepareRecordList(false);
    Open();
}

// Returns an open dataset, or null for an empty text. A text that cannot be read raises out of the
// load, and the half-made dataset is freed.
std::unique_ptr<TThinDataSet> TThinDataSet::CreateFromString(const QByteArray& Text) {
    if (Text.isEmpty()) return nullptr;
    auto ds = std::make_unique<TThinDataSet>();
    ds->LoadFromMemoryStream(Text);
    return ds;
}

// Empties an open dataset by one of two ways: row by row when a filter hides rows or an edit is
// pending, otherwise all at once. A closed dataset is left alone, even if it still holds rows.
void TThinCustomDataset::ClearRecords() {
    if (!Active()) return;
    {
        // Emptying what the dataset holds changes no data: a read-only detail whose
        // master went empty is cleared too.
        QScopedValueRollback<bool> writable(ReadOnly, false);
        TControlsDisabled c(this);
        if (Filtered() || State() != dsBrowse) {
            // Only the rows in view go, and a pending edit or insert ends as a delete ends it.
            First();
            while (!IsEmpty()) Delete();
        } else {
            // Every row goes: drop them at once rather than moving the cursor row by row
            // (a reopen pays this for each row it replaces).
            DoBeforeScroll();
            // DropAllRows leaves the cursor at -1 and touches no buffers, so the Resync after it
            // is needed to show the empty state.
            DropAllRows();
            Resync();
            DoAfterScroll();
        }
    }
    // Numbering continues from the highest number left. If a filter hid rows 4 and 7 from the
    // clearing, the next new row is 8.
    FLastRecordNo = FRecords ? FRecords->MaxRecordNo() : 0;
}

int TThinCustomDataset::VisibleRecordCount() {
    if (!Active() || IsEmpty()) return 0;
    if (!Filtered()) return RecordCount();
    return ViewRowCount();
}

// ------------------------------------------------------------------ cursor

void TThinCustomDataset::FillBuffer(int index, char* buf) {
    // Builds a complete dataset buffer from the stored row at this index without moving the
    // cursor. buf must hold FBufferSize bytes.
    memcpy(buf, FRecords->RecordBuffer(index), size_t(FRecords->RecordSize()));
    // The bookmark is the record number and not the index, as sorting, inserting and deleting move
    // rows to other indexes.
    const qint32 no = FRecords->RecordNoAt(index);
    memcpy(buf + FBookmarkOffset, &no, 4);
    buf[FBookmarkOffset + 4] = char(bfCurrent);
    // Comes last, because calculated fields are worked out from the data already in the buffer.
    if (HasCalcFields()) GetCalcFields(buf);
}

// Moves FCurrent until a row passes the filter. With FCurrent at 1 and row 4 the next that passes,
// gmNext tries 2, 3 and 4 and stops there. If none passes, gmNext ends on the last row with grEOF,
// and gmPrior ends at -1 with grBOF.
TGetResult TThinCustomDataset::GetRecord(char* buf, TGetMode mode, bool) {
    const int n = GetRecordCount();
    if (n == 0) return grEOF;
    for (;;) {
        switch (mode) {
        case gmCurrent:
            if (FCurrent < 0) return grBOF;
            if (FCurrent >= n) return grEOF;
            break;
        case gmNext:
            if (FCurrent < n - 1) ++FCurrent;
            else return grEOF;
            break;
        case gmPrior:
            if (FCurrent >= 1) --FCurrent;
            else { FCurrent = -1; return grBOF; }
            break;
        }
        FillBuffer(FCurrent, buf);
        if (!Filtered() || RecordFilter(buf)) return grOK;
        // gmCurrent does not move, so looping on would test the same refused row forever.
        if (mode == gmCurrent) return grError;
    }
}

// Decides whether a row is shown: first the master link, then the filter text, then
// OnFilterRecord. A row refused by one test never reaches the next. The callers here ask only
// while Filtered() holds, so the master link narrows the rows only then too.
bool TThinCustomDataset::RecordFilter(char* buf) {
    char* old = FFilterBuffer;
    FFilterBuffer = buf;
    // In dsFilter state field reads come from FFilterBuffer, so filters see the row under test and
    // not the active one. The guard below puts state and buffer back even when a filter raises.
    const TDataSetState saved = SetTempState(dsFilter);
    struct Restore {
        TThinCustomDataset* ds; TDataSetState s; char* b;
        ~Restore() { ds->RestoreState(s); ds->FFilterBuffer = b; }
    } restore{this, saved, old};
    bool accept = true;
    TDataSet* master = FMasterLink->DataSet();
    if (master && master->Active() && !MasterFields().isEmpty() && !DetailFilter.isEmpty()) {
        // Names pair up by position: the first in DetailFilter against the first in MasterFields.
        // Values are compared as text, ignoring case. An unknown detail field refuses the row,
        // while an unknown master field counts as empty text.
        const QStringList mine = DetailFilter.split(u';', Qt::SkipEmptyParts);
        for (int i = 0; accept && i < mine.size(); ++i) {
            TField* d = FindField(mine[i].trimmed());
            const QString mv = MasterFieldValue(i);
            accept = d && d->AsString().compare(mv, Qt::CaseInsensitive) == 0;
        }
    }
    if (accept && FHasFilterText) {
        if (!FFilterParsed) ParseFilter();
        if (FFilterReader) accept = FilterTruth(FFilterReader->Evaluate());
    }
    if (accept && OnFilterRecord) OnFilterRecord(this, accept);
    return accept;
}

// A bookmark is the 4 raw bytes of a record number. Any other length gives 0, which no new row
// gets, as numbering starts at 1.
qint32 TThinCustomDataset::BookmarkToRecordNo(const TBookmark& b) {
    if (b.size() != 4) return 0;
    qint32 no;
    memcpy(&no, b.constData(), 4);
    return no;
}

void TThinCustomDataset::InternalSetToRecord(char* buf) {
    qint32 no;
    memcpy(&no, buf + FBookmarkOffset, 4);
    // Saves the search when the cursor is still on the buffer's row, which also covers a list that
    // was not reordered.
    if (FCurrent >= 0 && FCurrent < GetRecordCount() && FRecords->RecordNoAt(FCurrent) == no) return;
    const int i = FRecords ? FRecords->IndexOfRecordNo(no) : -1;
    if (i >= 0) FCurrent = i;
}

void TThinCustomDataset::InternalGotoBookmark(const TBookmark& b) {
    const qint32 no = BookmarkToRecordNo(b);
    const int i = FRecords ? FRecords->IndexOfRecordNo(no) : -1;
    // For a row that is gone the cursor stays where it was; no error is raised.
    if (i >= 0) FCurrent = i;
}

TBookmark TThinCustomDataset::GetBookmarkData(const char* buf) const { return TBookmark(buf + FBookmarkOffset, 4); }

void TThinCustomDataset::SetBookmarkData(char* buf, const TBookmark& b) {
    if (b.size() == 4) memcpy(buf + FBookmarkOffset, b.constData(), 4);
}

TBookmarkFlag TThinCustomDataset::GetBookmarkFlag(const char* buf) const { return TBookmarkFlag(buf[FBookmarkOffset + 4]); }
void TThinCustomDataset::SetBookmarkFlag(char* buf, TBookmarkFlag flag) { buf[FBookmarkOffset + 4] = char(flag); }

bool TThinCustomDataset::BookmarkValid(const TBookmark& b) const {
    return b.size() == 4 && FRecords && FRecords->IndexOfRecordNo(BookmarkToRecordNo(b)) >= 0;
}

// Orders by record number, which is not the order of the rows once they have been sorted or
// inserted between others. An empty bookmark comes after any other.
int TThinCustomDataset::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
    if (a.isEmpty() && b.isEmpty()) return 0;
    if (a.isEmpty()) return 1;
    if (b.isEmpty()) return -1;
    // The difference is taken in 64 bits, since two 32-bit numbers of opposite sign could
    // overflow.
    const qint64 d = qint64(BookmarkToRecordNo(a)) - BookmarkToRecordNo(b);
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

void TThinCustomDataset::InternalInitRecord(char* buf) { memset(buf, 0, size_t(FBufferSize)); }

void TThinCustomDataset::ClearCalcFields(char* buf) {
    memset(buf + FCalcFieldsOffset, 0, size_t(CalcFieldsSize()));
}

// An edit overwrites the stored row. A new row gets the next number and goes before the current
// one if the buffer is flagged bfInserted, else at the end: inserting at index 2 of 5 rows moves
// the old row 2 to 3.
void TThinCustomDataset::InternalPost() {
    char* buf = ActiveBuffer();
    if (State() == dsEdit) {
        FRecords->PutRecordBuffer(buf, FCurrent);
    } else {
        const qint32 no = ++FLastRecordNo;
        if (GetBookmarkFlag(buf) == bfInserted && FCurrent < GetRecordCount()) {
            // An empty list can have the cursor at -1, which would be no valid place to insert.
            FCurrent = std::max(FCurrent, 0);
            FRecords->InsertRecord(FCurrent, no);
        } else {
            FRecords->AddRecord(no);
            FCurrent = FRecords->Count() - 1;
        }
        // The buffer must carry the new number, because InternalSetToRecord finds the row again by
        // it.
        memcpy(buf + FBookmarkOffset, &no, 4);
        FRecords->PutRecordBuffer(buf, FCurrent);
    }
    FDataModified = true;
    // After a post the new blob values count, so the ones kept for a cancel are dropped.
    FSavedBlobTexts.clear();
    Changed();
}

// The row's blobs are deleted before the row, as their ids are read from it. Blobs are looked up
// by id and field number, the list index plus one.
void TThinCustomDataset::InternalDelete() {
    const char* rec = FRecords->RecordBuffer(FCurrent);
    for (TField* f : Fields()) {
        const int li = ListIndexOf(f);
        if (li < 0 || !IsBlobType(TFieldType(FRecords->Fields[li].DataType % 128))) continue;
        if (!FRecords->IsFieldNull(rec, li)) FBlobs.DeleteBlob(FRecords->GetInt32(rec, li), li + 1);
    }
    FRecords->Delete(FCurrent);
    // Deleting the last row moves the cursor to the new last one, or to -1 when the list is now
    // empty.
    if (FCurrent >= FRecords->Count()) FCurrent = FRecords->Count() - 1;
    FDataModified = true;
    Changed();
}

// Does for all rows what InternalDelete does for one, but picks out the blob fields once and skips
// the pass over the rows when there are none.
void TThinCustomDataset::DropAllRows() {
    if (!FRecords || FRecords->Count() == 0) return;
    std::vector<int> blobFields;
    for (TField* f : Fields()) {
        const int li = ListIndexOf(f);
        if (li >= 0 && IsBlobType(TFieldType(FRecords->Fields[li].DataType % 128))) blobFields.push_back(li);
    }
    for (int i = 0; !blobFields.empty() && i < FRecords->Count(); ++i) {
        const char* rec = FRecords->RecordBuffer(i);
        for (const int li : blobFields)
            if (!FRecords->IsFieldNull(rec, li)) FBlobs.DeleteBlob(FRecords->GetInt32(rec, li), li + 1);
    }
    FRecords->Clear();
    FCurrent = -1;
    FDataModified = true;
    Changed();
}

void TThinCustomDataset::InternalAddRecord(char* buf, bool append) {
    const qint32 no = ++FLastRecordNo;
    // Without a row under the cursor there is nothing to insert before, so the record goes to the
    // end as if appended.
    if (append || FCurrent < 0 || FCurrent >= GetRecordCount()) {
        FRecords->AddRecord(no);
        FCurrent = FRecords->Count() - 1;
    } else {
        FRecords->InsertRecord(FCurrent, no);
    }
    memcpy(buf + FBookmarkOffset, &no, 4);
    FRecords->PutRecordBuffer(buf, FCurrent);
    FDataModified = true;
    Changed();
}

void TThinCustomDataset::InternalSetRecNo(int value) {
    // Turns a number counted from 1 into an index and keeps it in range: with 10 rows, 12 gives
    // index 9 and 0 gives index 0. The inner max keeps the upper bound from falling below the
    // lower one on an empty list.
    FCurrent = std::clamp(value - 1, 0, std::max(GetRecordCount() - 1, 0));
}

// ------------------------------------------------------------------ field data

int TThinCustomDataset::ListIndexOf(const TField* f) const {
    // Gives -1 for fields that have no place in the record: calculated ones, unbound ones, or when
    // there is no record list. Callers must test for it before indexing the layout.
    if (f->FieldKind != fkData || !FRecords) return -1;
    const int i = f->FieldNo() - 1;
    return i >= 0 && i < FRecords->Fields.Count() ? i : -1;
}

QString TThinCustomDataset::FieldErrorName(const TField* f) const { return QStringLiteral("Field Offset Error %1").arg(f->FieldName); }

// Returns false for a null field or when there is no buffer. A null dest only asks whether there
// is a value. Fields that are not data fields are read from the tail of the buffer and always
// report a value.
bool TThinCustomDataset::GetFieldData(TField* f, void* dest) const {
    const char* buf = CurrentBuffer();
    if (!buf) return false;
    if (f->FieldKind != fkData) {
        if (dest) memcpy(dest, buf + FCalcFieldsOffset + f->Offset(), size_t(f->DataSize()));
        return true;
    }
    const int li = ListIndexOf(f);
    if (li < 0) throw EDatabaseError(FieldErrorName(f));
    const TThinFieldItem& it = FRecords->Fields[li];
    const bool hasValue = !FRecords->IsFieldNull(buf, li);
    if (!dest) return hasValue;
    const char* src = buf + it.Offset;
    const int t = it.DataType % 128;
    if (t == ftString || t == ftFixedChar || t == ftGuid || t == ftWideString) {
        // Never past the record's field nor the caller's buffer (Size + 1 bytes).
        const int n = BoundedLength(src, std::min(it.Size, f->Size));
        memcpy(dest, src, size_t(n));
        static_cast<char*>(dest)[n] = 0;
    } else {
        const int n = std::min(it.Size, f->DataSize());
        if (n <= 0) throw EDatabaseError(FieldErrorName(f));
        memcpy(dest, src, size_t(n));
    }
    return hasValue;
}

// Compares the stored bytes without converting them, so text differing in case is different. False
// can also mean that no comparison was possible: no buffer, no place in the record or different
// types.
bool TThinCustomDataset::SameStoredValue(const TField* f, const TThinCustomDataset& other, const TField* g) const {
    const char* a = CurrentBuffer();
    const char* b = other.CurrentBuffer();
    const int li = ListIndexOf(f), lj = other.ListIndexOf(g);
    if (!a || !b || li < 0 || lj < 0) return false;
    const bool nullA = FRecords->IsFieldNull(a, li), nullB = other.FRecords->IsFieldNull(b, lj);
    // Two nulls are equal; a null and a value are not, whatever bytes lie in the null field.
    if (nullA || nullB) return nullA == nullB;
    const TThinFieldItem& x = FRecords->Fields[li];
    const TThinFieldItem& y = other.FRecords->Fields[lj];
    const int t = x.DataType % 128;
    if (t != y.DataType % 128) return false;
    a += x.Offset;
    b += y.Offset;
    int n, m;
    if (t == ftString || t == ftFixedChar || t == ftGuid || t == ftWideString) {
        n = BoundedLength(a, std::min(x.Size, f->Size));
        m = BoundedLength(b, std::min(y.Size, g->Size));
    } else {
        n = std::min(x.Size, f->DataSize());
        m = std::min(y.Size, g->DataSize());
        if (n <= 0) return false;
    }
    return n == m && memcmp(a, b, size_t(n)) == 0;
}

// Writes one value into the current buffer; the stored row changes only at the post. A null src
// clears the field.
void TThinCustomDataset::SetFieldData(TField* f, const void* src) {
    char* buf = CurrentBuffer();
    if (!buf) DatabaseError(ErrorPrefix() + QStringLiteral("Dataset not in edit or insert mode"));
    if (f->FieldKind != fkData) {
        char* p = buf + FCalcFieldsOffset + f->Offset();
        if (src) memcpy(p, src, size_t(f->DataSize()));
        else memset(p, 0, size_t(f->DataSize()));
    } else {
        const int li = ListIndexOf(f);
        if (li < 0) throw EDatabaseError(FieldErrorName(f));
        // Runs before anything is written, so a value it refuses by raising leaves the buffer as
        // it was.
        f->Validate(src);
        const TThinFieldItem& it = FRecords->Fields[li];
        char* dst = buf + it.Offset;
        const int t = it.DataType % 128;
        // kept for a value the field's constraint refuses
        const QByteArray old = f->CustomConstraint.isEmpty() ? QByteArray() : QByteArray(dst, it.Size);
        const bool oldNull = FRecords->IsFieldNull(buf, li);
        bool isNull = src == nullptr;
        // Zeroing the whole field first keeps the tail of a longer old text from staying behind a
        // shorter new one, and SameStoredValue and readers rely on the zero that ends it.
        memset(dst, 0, size_t(it.Size));
        if (src) {
            if (t == ftString || t == ftFixedChar || t == ftGuid || t == ftWideString) {
                const char* s = static_cast<const char*>(src);
                const int len = BoundedLength(s, std::min(it.Size, f->Size));
                // a cut at the field's width keeps whole characters
                const QByteArray cut = Utf8Prefix(QByteArray::fromRawData(s, len), it.Size);
                memcpy(dst, cut.constData(), size_t(cut.size()));
                // An empty text is stored as null, except in a GUID field.
                isNull = cut.isEmpty() && t != ftGuid;
            } else {
                memcpy(dst, src, size_t(std::min(it.Size, f->DataSize())));
            }
        }
        FRecords->SetFieldNull(buf, li, isNull);
        // Checked after writing, because the expression reads the field's new value from the
        // buffer.
        if (!f->CustomConstraint.isEmpty()) CheckConstraint(f, li, buf, old, oldNull);
    }
    DataEvent(deFieldChange, f);
}

// Evaluates the field's constraint against the row with the new value in place. If the result is
// false or the evaluation raises, the old bytes and null flag are put back before the error
// leaves.
void TThinCustomDataset::CheckConstraint(TField* f, int li, char* buf, const QByteArray& old, bool oldNull) {
    const auto restore = [&] {
        memcpy(buf + FRecords->Fields[li].Offset, old.constData(), size_t(old.size()));
        FRecords->SetFieldNull(buf, li, oldNull);
    };
    bool passed = false;
    try {
        TThinFilterTreeReader reader(this, ConstraintExpression(f->CustomConstraint, f->FieldName));
        // only a false result refuses: an expression that comes out NULL is not false
        const QVariant v = reader.Evaluate();
        passed = !v.isValid() || FilterTruth(v);
    } catch (...) {
        restore();
        throw;
    }
    if (passed) return;
    restore();
    // a field given a constraint but no message still says which field refused the value
    DatabaseError(!f->ConstraintErrorMessage.isEmpty()
                      ? f->ConstraintErrorMessage
                      : QStringLiteral("Field '%1' does not meet its constraint %2")
                            .arg(f->DisplayLabel(), f->CustomConstraint));
}

namespace {
// Accepts ASCII letters and digits, underscore and backquote. Other letters end a word, so "Größe"
// is seen as the two words "Gr" and "e".
bool IsConstraintWordChar(QChar c) {
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= '`' && u <= 'z') || u == '_';
}

// Calls word(start, length) for every word outside quoted text.
template <typename Word>
void ForEachConstraintWord(const QString& text, Word word) {
    QChar quote;
    for (int i = 0; i < text.size();) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            // Only the quote character that opened a text closes it, so 'say "x"' is one quoted
            // text. An unclosed quote hides the rest from the search.
            if (c == quote) quote = QChar();
            ++i;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
            ++i;
        } else if (IsConstraintWordChar(c)) {
            int end = i;
            while (end < text.size() && IsConstraintWordChar(text[end])) ++end;
            word(i, end - i);
            i = end;
        } else {
            ++i;
        }
    }
}
}  // namespace

// The first word that has a letter and is no keyword stands for the field's value, and each
// occurrence of it, in any case, is replaced by the field's name. "Value > 0 AND value < 100" for
// the field QTY becomes "QTY > 0 AND QTY < 100". Quoted text is left alone, and a constraint
// without such a word comes back unchanged.
QString ConstraintExpression(const QString& Constraint, const QString& FieldName) {
    static const QString keywords = QStringLiteral("^OR^TRUE^FALSE^AND^NOT^LIKE^");
    QString first;
    ForEachConstraintWord(Constraint, [&](int start, int length) {
        if (!first.isEmpty()) return;
        const QString w = Constraint.mid(start, length);
        const bool hasLetter = std::any_of(w.begin(), w.end(), [](QChar c) { return c.isLetter(); });
        // The carets on both sides make this a whole-word test: "^AN^" is not in the list although
        // "AND" is.
        if (hasLetter && !keywords.contains(u'^' + w.toUpper() + u'^')) first = w;
    });
    if (first.isEmpty()) return Constraint;
    QString out;
    int copied = 0;
    ForEachConstraintWord(Constraint, [&](int start, int length) {
        if (Constraint.mid(start, length).compare(first, Qt::CaseInsensitive) != 0) return;
        // Copies the text between the last replaced word and this one, then the field name; what
        // follows the last replacement is added at the end.
        out += Constraint.mid(copied, start - copied) + FieldName;
        copied = start + length;
    });
    return out + Constraint.mid(copied);
}

// A null field, an id without a blob and an empty blob all give an empty array, so IsBlobNull
// treats the three alike.
QByteArray TThinCustomDataset::GetBlobData(TField* f) {
    const char* buf = CurrentBuffer();
    const int li = ListIndexOf(f);
    if (!buf || li < 0 || FRecords->IsFieldNull(buf, li)) return QByteArray();
    const QByteArray* b = FBlobs.FindBlob(FRecords->GetInt32(buf, li), li + 1);
    return b ? *b : QByteArray();
}

bool TThinCustomDataset::IsBlobNull(TField* f) { return GetBlobData(f).isEmpty(); }

// Changes FBlobs at once and not at the post. An existing blob is overwritten under its id, which
// lets DoBeforeCancel find it again and put the old value back.
void TThinCustomDataset::SetBlobData(TField* f, const QByteArray& data) {
    char* buf = CurrentBuffer();
    const int li = ListIndexOf(f);
    if (!buf || li < 0) throw EDatabaseError(FieldErrorName(f));
    QByteArray* existing = FRecords->IsFieldNull(buf, li) ? nullptr : FBlobs.FindBlob(FRecords->GetInt32(buf, li), li + 1);
    if (existing) {
        *existing = data;
    } else if (!data.isEmpty() || State() != dsInsert) {
        // Reached when the row has no blob yet. An empty value in a newly inserted row stays out,
        // so that the field remains null.
        const qint32 id = FBlobs.AddBlob(data, li + 1);
        memcpy(buf + FRecords->Fields[li].Offset, &id, 4);
        FRecords->SetFieldNull(buf, li, false);
    }
    DataEvent(deFieldChange, f);
}

void TThinCustomDataset::DoBeforeEdit() {
    TDataSet::DoBeforeEdit();
    // Blob values live outside the record: keep them so that a cancel can put them back.
    FSavedBlobTexts.clear();
    for (TField* f : Fields())
        if (f->FieldKind == fkData && IsBlobType(f->DataType()) && !f->ReadOnly) FSavedBlobTexts.insert(f, GetBlobData(f));
}

void TThinCustomDataset::DoBeforeCancel() {
    TDataSet::DoBeforeCancel();
    // The blob ids are read from the current buffer, so this has to run before the cancel discards
    // the edit.
    for (auto it = FSavedBlobTexts.begin(); it != FSavedBlobTexts.end(); ++it) {
        const char* buf = CurrentBuffer();
        const int li = ListIndexOf(it.key());
        if (!buf || li < 0 || FRecords->IsFieldNull(buf, li)) continue;
        if (QByteArray* b = FBlobs.FindBlob(FRecords->GetInt32(buf, li), li + 1)) *b = it.value();
    }
    FSavedBlobTexts.clear();
}

void TThinCustomDataset::DataEventHook(TDataEvent e, const void*) {
    if (e == deDataSetChange) Changed();
}

// ------------------------------------------------------------------ filtering

void TThinCustomDataset::ParseFilter() {
    FFilterReader.reset();
    // Set before parsing, so a text that cannot be parsed raises once and not for each row.
    // FFilterReader then stays null and the text refuses no rows until it is set again.
    FFilterParsed = true;
    if (FHasFilterText) FFilterReader = std::make_unique<TThinFilterTreeReader>(this, FFilterText);
}

// An open dataset parses the text at once, so a faulty one raises here. For a closed dataset it is
// only stored, and an error shows up when the first row is tested.
void TThinCustomDataset::SetFilterText(const QString& text) {
    const QString old = FFilterText;
    const bool oldHas = FHasFilterText;
    FHasFilterText = !text.trimmed().isEmpty();
    FFilterParsed = false;
    FFilterText = text;
    if (Active()) {
        CheckBrowseMode();
        try {
            ParseFilter();
        } catch (...) {
            // The previous filter stays in force.
            FFilterText = old;
            FHasFilterText = oldHas;
            FFilterParsed = false;
            // The old text is parsed again, and a failure in that is swallowed so that the caller
            // gets the error about the new text.
            try { ParseFilter(); } catch (...) {}
            throw;
        }
        Changed();
        // The current row may not pass the new filter, so the cursor goes to the first one that
        // does.
        if (Filtered()) First();
    }
}

void TThinCustomDataset::SetFiltered(bool value) {
    Changed();
    TDataSet::SetFiltered(value);
}

// Collects the indexes of the rows that pass the filter, in ascending order, which the binary
// search in ViewRowOfCurrent needs. It uses its own buffer, so neither the cursor nor the active
// row is disturbed.
void TThinCustomDataset::BuildVisible() const {
    if (FVisibleGen == FChangeGen) return;
    auto* self = const_cast<TThinCustomDataset*>(this);
    FVisible.clear();
    std::vector<char> buf(size_t(FBufferSize), 0);
    for (int i = 0; i < GetRecordCount(); ++i) {
        self->FillBuffer(i, buf.data());
        if (self->RecordFilter(buf.data())) FVisible.push_back(i);
    }
    // Recorded only after the full pass, so a filter that raises halfway leaves the list marked as
    // stale.
    FVisibleGen = FChangeGen;
}

int TThinCustomDataset::ViewRowCount() const {
    if (!Active()) return 0;
    if (!Filtered()) return GetRecordCount();
    BuildVisible();
    return int(FVisible.size());
}

int TThinCustomDataset::ViewRowOfCurrent() const {
    if (!Active() || IsEmpty()) return -1;
    // Goes by the active row's bookmark, as FCurrent can stand elsewhere after rows were read
    // ahead.
    const qint32 no = BookmarkToRecordNo(GetBookmark());
    const int idx = FRecords->IndexOfRecordNo(no);
    if (!Filtered()) return idx;
    BuildVisible();
    // With visible rows 1, 4 and 6, index 4 gives view row 1. Index 5 lands on 6, which is not
    // equal, so the result is -1: the current row is not in view.
    const auto it = std::lower_bound(FVisible.begin(), FVisible.end(), idx);
    return it != FVisible.end() && *it == idx ? int(it - FVisible.begin()) : -1;
}

// Reads a row by its place in the view without moving the cursor. False means the row is out of
// range and buf is untouched.
bool TThinCustomDataset::GetViewRecord(int row, char* buf) {
    if (row < 0) return false;
    int idx = row;
    if (Filtered()) {
        BuildVisible();
        if (row >= int(FVisible.size())) return false;
        idx = FVisible[size_t(row)];
    } else if (row >= GetRecordCount()) {
        return false;
    }
    FillBuffer(idx, buf);
    return true;
}

// ------------------------------------------------------------------ sort

void TThinCustomDataset::SortByField(const QString& FieldName, bool Descending) {
    // Reorders the record list itself, so the order stays after the call and new rows are not
    // sorted in. Stored fields are sorted by the list; calculated ones have no column there and
    // are ordered here by their computed values.
    if (!FRecords) throw EDatabaseError(QStringLiteral("%1 not found.").arg(FieldName));
    if (Active()) CheckBrowseMode();
    const int li = FRecords->Fields.IndexOf(FieldName);
    if (li >= 0) {
        FRecords->Sort(li, Descending);
    } else {
        TField* f = FindField(FieldName);
        if (!f || !f->Calculated()) throw EDatabaseError(QStringLiteral("%1 not found.").arg(FieldName));
        // Read each record's calculated value once, then order by it (ties: RecordNo).
        struct Key { QVariant v; int index; qint32 no; };
        std::vector<Key> keys;
        std::vector<char> buf(size_t(FBufferSize), 0);
        char* old = FFilterBuffer;
        for (int i = 0; i < FRecords->Count(); ++i) {
            FillBuffer(i, buf.data());
            FFilterBuffer = buf.data();
            // As in RecordFilter, this state makes the field read from the given buffer. State and
            // buffer are put back on the error path too.
            const TDataSetState s = SetTempState(dsFilter);
            QVariant v;
            try { v = f->AsVariant(); } catch (...) { RestoreState(s); FFilterBuffer = old; throw; }
            RestoreState(s);
            keys.push_back({v, i, FRecords->RecordNoAt(i)});
        }
        FFilterBuffer = old;
        const bool text = IsTextType(f->DataType());
        std::sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
            int c = text ? a.v.toString().compare(b.v.toString(), Qt::CaseInsensitive) : VarCompareValue(a.v, b.v);
            if (Descending) c = -c;
            // Tested after the sign was turned, so equal values stay in ascending record number in
            // both directions.
            if (c == 0) return a.no < b.no;
            return c < 0;
        });
        std::vector<int> order;
        for (const Key& k : keys) order.push_back(k.index);
        // Apply the permutation with exchanges of the list's items.
        std::vector<int> pos(order.size()), at(order.size());
        // pos tells where an original row is now and at tells which original row is in a slot. For
        // the order 2, 0, 1 the first exchange swaps slots 0 and 2, giving 2, 1, 0; the second
        // swaps slots 1 and 2, giving 2, 0, 1; the last slot is then already right.
        for (size_t i = 0; i < order.size(); ++i) { pos[i] = int(i); at[i] = int(i); }
        for (size_t i = 0; i < order.size(); ++i) {
            const int want = order[i];        // original index wanted at i
            const int where = pos[size_t(want)];
            if (where != int(i)) {
                FRecords->Exchange(int(i), where);
                const int displaced = at[i];
                at[size_t(where)] = displaced;
                pos[size_t(displaced)] = where;
                at[i] = want;
                pos[size_t(want)] = int(i);
            }
        }
    }
    Changed();
    if (Active()) {
        // stay on the same record, now at its new place
        if (!IsEmpty()) InternalSetToRecord(ActiveBuffer());
        Resync();
    }
}

// ------------------------------------------------------------------ master link

QString TThinCustomDataset::MasterFieldName(int Index) const {
    // Index counts from 0; outside the list the name is empty.
    const QStringList l = MasterFields().split(u';', Qt::SkipEmptyParts);
    return Index >= 0 && Index < l.size() ? l[Index].trimmed() : QString();
}

QString TThinCustomDataset::MasterFieldValue(int Index) const {
    // Read from the master at each call, so a filter pass sees the master's row of that moment. No
    // master or an unknown field gives an empty text.
    TDataSet* m = FMasterLink->DataSet();
    if (!m) return QString();
    TField* f = m->FindField(MasterFieldName(Index));
    return f ? f->AsString() : QString();
}

void TThinCustomDataset::SetMasterSource(TDataSource* ds) {
    // A dataset that became its own master, directly or through others, would refresh itself
    // without end. Null is allowed and ends the link.
    if (ds && IsLinkedTo(ds)) throw EDatabaseError(QStringLiteral("Circular Reference to DataSource"));
    FMasterLink->SetDataSource(ds);
}

void TThinCustomDataset::SetMasterFields(const QString& v) {
    if (FMasterLink->MasterFields == v) return;
    FMasterLink->MasterFields = v;
    FMasterLink->ReadMasterFields();
    // Marks the visible rows as outdated but leaves the cursor alone; it moves at the next
    // refresh.
    Changed();
}

// Shows the rows for the master's current record. Outside dsBrowse nothing happens, so a pending
// edit or insert in the detail is not lost.
void TThinCustomDataset::RefreshDetail() {
    if (!Active() || State() != dsBrowse) return;
    Changed();
    First();
}
