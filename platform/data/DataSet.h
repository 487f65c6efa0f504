#pragma once
// The dataset base: a cursor over records, a state machine for editing, fields, events,
// bookmarks, filtering hooks and the notification of data sources.  A concrete dataset
// (the in-memory dataset of ThinNet) supplies the storage through the protected virtuals.

#include "platform/data/DBTypes.h"
#include "platform/data/DataError.h"
#include "platform/data/Field.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class TDataSource;
class TDataSet;

/// One column definition: what the storage offers before fields are made.
struct TFieldDef {
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    bool Required = false;
    int FieldNo = 0;  // 1-based
};

using TDataSetNotifyEvent = std::function<void(TDataSet* DataSet)>;
using TFilterRecordEvent = std::function<void(TDataSet* DataSet, bool& Accept)>;
/// Action of an error handler on post or delete.
enum TDataAction { daFail, daAbort, daRetry };
using TDataSetErrorEvent = std::function<void(TDataSet* DataSet, const EDatabaseError& E, TDataAction& Action)>;

/// The dataset base.  Navigation, editing and events follow the usual dataset rules:
/// Before* handlers may raise (Abort() silently) to stop the operation; After* handlers
/// run when it is done.  Field writes need the edit or insert state.
class TDataSet {
public:
    TDataSet();
    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    QString Name;
    int Tag = 0;

    // --- events ---
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
    TDataSetNotifyEvent OnNewRecord, OnCalcFields;
    TFilterRecordEvent OnFilterRecord;
    TDataSetErrorEvent OnPostError, OnDeleteError, OnEditError;

    // --- open and close ---
    void Open();
    void Close();
    bool Active() const { return FState != dsInactive; }
    void SetActive(bool v) { v ? Open() : Close(); }
    TDataSetState State() const { return FState; }
    /// Re-reads the records and keeps the position where it can.
    void Refresh();

    // --- navigation ---
    void First();
    void Last();
    void Next();
    void Prior();
    /// Moves up to Distance records (negative: backward); returns how far it moved.
    int MoveBy(int Distance);
    bool Eof() const { return FEOF; }
    bool Bof() const { return FBOF; }
    /// 1-based position; 0 when unknown (empty, inserting).
    int RecNo() const;
    void SetRecNo(int value);
    /// Records in the storage (see the concrete dataset for filtered counts).
    int RecordCount() const;
    bool IsEmpty() const;

    // --- editing ---
    void Insert();
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    /// Appends / inserts a record with the given values in field order (invalid = NULL).
    void AppendRecord(const QVariantList& values);
    void InsertRecord(const QVariantList& values);
    /// Leaves edit or insert state by posting (used before moving).
    void CheckBrowseMode();
    /// Asks the data links to write pending control edits into the fields.
    void UpdateRecord();
    bool Modified() const { return FModified; }
    bool CanModify() const { return GetCanModify(); }
    bool ReadOnly = false;

    // --- fields ---
    const std::vector<TField*>& Fields() const { return FFieldList; }
    int FieldCount() const { return int(FFieldList.size()); }
    TField* FindField(const QString& name) const;
    /// Raises "<Name>:Field '<name>' not found" when absent.
    TField* FieldByName(const QString& name) const;
    TField* FieldByNumber(int fieldNo) const;
    /// The fields named in a ';'-separated list, in that order (each must exist).
    std::vector<TField*> GetFieldList(const QString& names) const;
    /// Makes a persistent field of this dataset (kept over close).  Must be called while closed.
    TField* AddField(const QString& name, TFieldType type, int size = 0, TFieldKind kind = fkData);
    template <class F>
    F* AddField(const QString& name, TFieldKind kind = fkData, int size = -1) {
        auto* f = new F();
        f->FieldName = name;
        f->FieldKind = kind;
        if (size >= 0) f->Size = size;
        f->SetDataSet(this);
        return f;
    }
    /// Takes ownership of a field made by code (TField::SetDataSet calls it).
    void AdoptField(TField* f);
    /// Removes and frees a persistent field (closed datasets only).
    void RemoveField(TField* f);
    /// True when no persistent fields existed at open: the fields came from the definitions.
    bool DefaultFields() const { return FDefaultFields; }
    QList<TFieldDef>& FieldDefs() { return FFieldDefs; }
    const QList<TFieldDef>& FieldDefs() const { return FFieldDefs; }
    /// Value of a field by name (Lookup-style access for ';'-lists: a QVariantList).
    QVariant FieldValues(const QString& names) const;

    // --- bookmarks ---
    TBookmark GetBookmark() const;
    TBookmark Bookmark() const { return GetBookmark(); }
    void GotoBookmark(const TBookmark& b);
    void SetBookmark(const TBookmark& b) { GotoBookmark(b); }
    void FreeBookmark(TBookmark& b) { b.clear(); }
    virtual bool BookmarkValid(const TBookmark& b) const;
    virtual int CompareBookmarks(const TBookmark& a, const TBookmark& b) const;

    // --- controls ---
    /// Holds back the links' notifications (counted).  A close or reopen in between is
    /// told when the count returns to 0: a state change as such, new field objects as a
    /// layout change, so that no link keeps a field the dataset freed.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }
    /// How many DisableControls wait for their EnableControls.
    int DisableControlsCount() const { return FDisableCount; }
    /// Changes whenever field objects are made or freed (an open of default fields, a
    /// close, a persistent field added or removed): a control that keeps TField pointers
    /// compares it with the value it saw when it took them.
    quint64 FieldsGeneration() const { return FFieldsGeneration; }
    /// Changes at every open: bookmarks taken before it name rows of another list.
    quint64 OpenGeneration() const { return FOpenGeneration; }

    // --- filtering ---
    QString Filter() const { return FFilterText; }
    void SetFilter(const QString& text) { SetFilterText(text); }
    bool Filtered() const { return FFiltered; }
    virtual void SetFiltered(bool value);
    TFilterOptions FilterOptions() const { return FFilterOptions; }
    virtual void SetFilterOptions(TFilterOptions o);

    // --- search ---
    /// Moves to the first record whose KeyFields (';'-separated) match KeyValues (one value,
    /// or a QVariantList for several fields); false (cursor unchanged) when none matches.
    virtual bool Locate(const QString& KeyFields, const QVariant& KeyValues, TLocateOptions Options);
    /// The ResultFields values (a QVariantList for several) of the first exact match;
    /// an invalid QVariant when none matches.
    virtual QVariant Lookup(const QString& KeyFields, const QVariant& KeyValues, const QString& ResultFields);
    bool FindFirst() { return FindRecord(true, true); }
    bool FindNext() { return FindRecord(false, true); }
    bool FindPrior() { return FindRecord(false, false); }
    bool FindLast() { return FindRecord(true, false); }
    virtual bool FindRecord(bool Restart, bool GoForward);

    // --- data sources ---
    /// The data source this dataset depends on (a master), for circular-link checks.
    virtual TDataSource* GetDataSource() const { return nullptr; }
    /// True when ds leads back to this dataset through master links.
    bool IsLinkedTo(TDataSource* ds) const;
    const std::vector<TDataSource*>& DataSources() const { return FDataSources; }

    // --- blobs ---
    /// Bytes of a blob field in the current record (empty when NULL).
    virtual QByteArray GetBlobData(TField* f);
    /// Stores a blob field's bytes in the current record (empty bytes while inserting: NULL).
    virtual void SetBlobData(TField* f, const QByteArray& data);
    virtual bool IsBlobNull(TField* f);

    // --- read-only peek for views (grids, reports) ---
    /// Rows a view can show (the visible records).
    virtual int ViewRowCount() const;
    /// Value of a field in view row `row` (0-based) without moving the cursor or firing
    /// any event.  In edit or insert state the current row shows the edited values.
    QVariant ViewValue(int row, TField* f, bool displayText = false);
    QString ViewText(int row, TField* f) { return ViewValue(row, f, true).toString(); }
    /// View row of the current record, -1 when none.
    virtual int ViewRowOfCurrent() const;

    // --- used by fields and data sources ---
    virtual bool GetFieldData(TField* f, void* buf) const = 0;
    virtual void SetFieldData(TField* f, const void* buf) = 0;
    void DataEvent(TDataEvent e, const void* info = nullptr);
    void RegisterDataSource(TDataSource* ds);
    void UnregisterDataSource(TDataSource* ds);
    /// Text of this dataset's name with a colon, for error messages ("Name:").
    QString ErrorPrefix() const { return Name.isEmpty() ? QString() : Name + ':'; }

protected:
    // --- the storage supplied by a concrete dataset ---
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    virtual void InternalInitFieldDefs() = 0;
    virtual bool IsCursorOpen() const = 0;
    /// Bytes of one record buffer (record data, bookmark, calculation area).
    virtual int GetRecordBufferSize() const = 0;
    /// Reads the record at the cursor (gmCurrent) or moves and reads into buf.
    virtual TGetResult GetRecord(char* buf, TGetMode mode, bool doCheck) = 0;
    virtual void InternalFirst() = 0;
    virtual void InternalLast() = 0;
    /// Puts the storage cursor on the record held in buf.
    virtual void InternalSetToRecord(char* buf) = 0;
    virtual void InternalGotoBookmark(const TBookmark& b) = 0;
    virtual TBookmark GetBookmarkData(const char* buf) const = 0;
    virtual void SetBookmarkData(char* buf, const TBookmark& b) = 0;
    virtual TBookmarkFlag GetBookmarkFlag(const char* buf) const = 0;
    virtual void SetBookmarkFlag(char* buf, TBookmarkFlag flag) = 0;
    virtual void InternalInitRecord(char* buf);
    virtual void InternalInsert() {}
    virtual void InternalEdit() {}
    virtual void InternalPost() = 0;
    virtual void InternalCancel() {}
    virtual void InternalDelete() = 0;
    virtual void InternalAddRecord(char* buf, bool append) = 0;
    virtual void InternalRefresh() {}
    virtual int GetRecordCount() const = 0;
    virtual int GetRecNo() const = 0;
    virtual void InternalSetRecNo(int value) = 0;
    virtual bool GetCanModify() const { return !ReadOnly; }
    virtual void SetFilterText(const QString& text) { FFilterText = text; }
    /// Clears the calculation area of buf (calculated and lookup fields become empty).
    virtual void ClearCalcFields(char* buf);
    /// Reads view row `row` into buf (no events); false when there is no such row.
    virtual bool GetViewRecord(int row, char* buf);

    // --- hooks around the events (a concrete dataset adds its own work) ---
    virtual void DoBeforeEdit();
    virtual void DoBeforeCancel();
    virtual void DoAfterScroll();
    virtual void DoBeforeScroll();
    virtual void DoOnNewRecord();
    virtual void DataEventHook(TDataEvent, const void*) {}

    // --- services for the concrete dataset ---
    /// The buffer that fields read and write in the current state.
    char* CurrentBuffer() const;
    char* ActiveBuffer() const { return FActiveBuffer.empty() ? nullptr : const_cast<char*>(FActiveBuffer.data()); }
    /// Runs the lookup fields and OnCalcFields for buf (state dsCalcFields meanwhile).
    void GetCalcFields(char* buf);
    int CalcFieldsSize() const { return FCalcFieldsSize; }
    bool HasCalcFields() const { return FCalcFieldsSize > 0; }
    /// Sets a passing state (dsFilter, dsCalcFields, ...) and returns the old one.
    TDataSetState SetTempState(TDataSetState s);
    void RestoreState(TDataSetState s);
    void SetState(TDataSetState s);
    /// The record a filter test reads (dsFilter).
    char* FFilterBuffer = nullptr;
    /// Re-reads the current record from the storage (after a move of the storage cursor).
    void Resync();
    void SetModified(bool v) { FModified = v; }
    /// Creates the default fields from FieldDefs (when there are no persistent fields).
    void CreateFields();
    /// Makes field definitions from persistent fields on demand.
    void InitFieldDefsFromFields();
    /// Binds or unbinds fields: assigns calculation offsets.
    void BindFields(bool binding);
    void DestroyDefaultFields();
    bool FDefaultFields = true;
    bool FFiltered = false;
    TFilterOptions FFilterOptions;
    QString FFilterText;
    bool IsDestroying() const { return FDestroying; }
    bool FDestroying = false;

private:
    friend class TField;
    friend class TDataSource;
    void CheckActive() const;
    void CheckInactive() const;
    void OpenCursor();
    void CloseCursor();
    void UpdateCursorPos();
    TGetResult ReadInto(std::vector<char>& buf, TGetMode mode);
    void ClearBuffers();
    void DoInsertAppend(bool append);
    void CheckRequiredFields();
    void CalculateLookupFields();
    void ChangeState(TDataSetState s);
    void NotifyLinks(TDataEvent e, const void* info);
    bool MatchesKeys(const std::vector<TField*>& keys, const QVariantList& values, TLocateOptions options) const;
    bool SearchRecord(const QString& KeyFields, const QVariant& KeyValues, TLocateOptions Options);
    /// Runs an internal edit, post or delete; its error event may retry it, fail or abort.
    void RunWithErrorEvent(const std::function<void()>& op, const TDataSetErrorEvent& handler);
    bool FHadRecordBeforeInsert = false;

    TDataSetState FState = dsInactive;
    std::vector<std::unique_ptr<TField>> FOwnedFields;
    std::vector<TField*> FFieldList;
    QList<TFieldDef> FFieldDefs;
    std::vector<TDataSource*> FDataSources;
    std::vector<char> FActiveBuffer, FTempBuffer, FEditSave, FViewBuffer;
    char* FCalcBuffer = nullptr;
    char* FPeekBuffer = nullptr;  // ViewValue reads from here while set
    int FCalcFieldsSize = 0;
    bool FEOF = true, FBOF = true;
    bool FHasRecord = false;      // FActiveBuffer holds a record
    bool FModified = false;
    int FDisableCount = 0;
    bool FPendingChange = false;
    TDataSetState FDisabledState = dsInactive;
    quint64 FFieldsGeneration = 0;
    quint64 FOpenGeneration = 0;
    quint64 FDisabledGeneration = 0;
};

/// Keeps a dataset's controls from repainting for the length of a scope: construct it
/// where a routine starts moving through or rewriting rows, and the controls see one
/// change when it goes, on every exit (also an exception). Scopes nest, and the
/// routine's own DisableControls / EnableControls inside must pair up; the destructor
/// checks that they did and says so when they did not.
///     TControlsDisabled off(&ds);
///     for (ds.First(); !ds.Eof(); ds.Next()) ...
class TControlsDisabled {
public:
    explicit TControlsDisabled(TDataSet* ds);
    ~TControlsDisabled();
    TControlsDisabled(const TControlsDisabled&) = delete;
    TControlsDisabled& operator=(const TControlsDisabled&) = delete;

private:
    TDataSet* FDataSet;
    int FCount;  // the dataset's count while this scope holds it
};
