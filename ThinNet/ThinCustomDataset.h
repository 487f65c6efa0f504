#pragma once
// The in-memory dataset under every dataset of the data layer, and its published form
// TThinDataSet (a local table declared by FastFields).

#include "ThinNet/ThinFilter.h"
#include "ThinNet/ThinRecordList.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"

#include <QHash>
#include <QStringList>
#include <memory>

class TThinCustomDataset;

/// The master link of a detail dataset: follows the master's record and state.
class TThinDataLink : public TDataLink {
public:
    explicit TThinDataLink(TThinCustomDataset* detail) : FDetail(detail) {}
    QString MasterFields;
    /// The master dataset's fields named by MasterFields (re-read on activation and when
    /// the master's fields were made anew).
    std::vector<TField*> Fields;
    void ReadMasterFields();

protected:
    void ActiveChanged() override;
    void LayoutChanged() override;
    void RecordChanged(TField* field) override;
    void CheckBrowseMode() override;

private:
    TThinCustomDataset* FDetail;
};

/// Rows in a record list (Part of the data layer's storage), served to the dataset base.
/// Derived client datasets fill Records through its typed setters.
class TThinCustomDataset : public TDataSet {
public:
    TThinCustomDataset();
    ~TThinCustomDataset() override;

    /// One line per field: name, TFieldType ordinal and size, separated by commas.
    QStringList FastFields;
    /// The detail's own field names matching MasterFields, ';'-separated.
    QString DetailFilter;
    /// Records and field list are freed on close.
    bool FreeRecordsOnClose = false;

    TThinDBList* Records() const { return FRecords.get(); }
    TThinBlobList& Blobs() { return FBlobs; }
    int Current() const { return FCurrent; }
    qint32 LastRecordNo() const { return FLastRecordNo; }
    /// Set by every post and delete.
    bool DataModified() const { return FDataModified; }
    void SetDataModified(bool v) { FDataModified = v; }

    // --- structure ---
    void AddFastField(const QString& Name, TFieldType DataType, int Size);
    /// One FastFields line, "name,type,size".  Joined, not formatted: a name may hold
    /// "%1" or "%2", which a chain of arg() calls would fill with the numbers after it.
    static QString FastFieldLine(const QString& Name, int DataType, int Size);
    bool PrepareRecordList(bool ClearDefs);
    void BuildFieldsFromFastFields(bool ClearDefs);
    void ResetFields();
    void CopyStructureFrom(TDataSet* Source, bool Reset);
    void DefineFieldsFrom(TDataSet* Source);
    void CopyFrom(TDataSet* Source);
    void CopyRecordsFrom(TDataSet* Source, bool IncludeBlobs);
    /// Name, type and size of a FastFields line (the name may hold commas).
    static void ParseFastField(const QString& line, QString& name, int& type, int& size);

    // --- streams ---
    virtual void SaveToStream(QByteArray& out);
    /// Replaces the rows with those of a dataset stream.  A stream that cannot be read
    /// raises EThinStreamError and leaves the rows as they were.
    virtual void LoadFromStream(const QByteArray& data);
    void SaveToFile(const QString& FileName);
    virtual void LoadFromFile(const QString& FileName);
    QByteArray SaveToString();
    void LoadFromMemoryStream(const QByteArray& data);
    /// Deletes every visible record (all records when not filtered).
    virtual void ClearRecords();
    int VisibleRecordCount();

    // --- sort, search, master link ---
    /// Sorts by a data field (or a calculated field) and keeps the cursor on its record.
    /// Raises "<FieldName> not found." for any other name.
    void SortByField(const QString& FieldName, bool Descending);
    QString MasterFieldName(int Index) const;
    QString MasterFieldValue(int Index) const;
    TDataSource* MasterSource() const { return FMasterLink->DataSource(); }
    /// Raises "Circular Reference to DataSource" when ds leads back to this dataset.
    void SetMasterSource(TDataSource* ds);
    QString MasterFields() const { return FMasterLink->MasterFields; }
    void SetMasterFields(const QString& v);
    TDataSource* GetDataSource() const override { return MasterSource(); }
    /// Follows the master record (client datasets re-query here).
    virtual void RefreshDetail();

    // --- dataset overrides ---
    bool GetFieldData(TField* f, void* buf) const override;
    /// Whether data field f of this dataset's current record holds what field g of the
    /// other's current record holds, byte for byte as GetFieldData would copy them (null
    /// alike, a text to its end).  False where either has no place in its record.
    bool SameStoredValue(const TField* f, const TThinCustomDataset& other, const TField* g) const;
    void SetFieldData(TField* f, const void* buf) override;
    QByteArray GetBlobData(TField* f) override;
    void SetBlobData(TField* f, const QByteArray& data) override;
    bool IsBlobNull(TField* f) override;
    bool BookmarkValid(const TBookmark& b) const override;
    int CompareBookmarks(const TBookmark& a, const TBookmark& b) const override;
    void SetFiltered(bool value) override;
    int ViewRowCount() const override;
    int ViewRowOfCurrent() const override;
    /// The record list index of a record number, -1 when absent.
    static qint32 BookmarkToRecordNo(const TBookmark& b);

protected:
    void InternalOpen() override;
    void InternalClose() override;
    void InternalInitFieldDefs() override;
    bool IsCursorOpen() const override { return FCursorOpen; }
    int GetRecordBufferSize() const override { return FBufferSize; }
    TGetResult GetRecord(char* buf, TGetMode mode, bool doCheck) override;
    void InternalFirst() override { FCurrent = -1; }
    void InternalLast() override { FCurrent = GetRecordCount(); }
    void InternalSetToRecord(char* buf) override;
    void InternalGotoBookmark(const TBookmark& b) override;
    TBookmark GetBookmarkData(const char* buf) const override;
    void SetBookmarkData(char* buf, const TBookmark& b) override;
    TBookmarkFlag GetBookmarkFlag(const char* buf) const override;
    void SetBookmarkFlag(char* buf, TBookmarkFlag flag) override;
    void InternalInitRecord(char* buf) override;
    void InternalPost() override;
    void InternalDelete() override;
    void InternalAddRecord(char* buf, bool append) override;
    int GetRecordCount() const override { return FRecords ? FRecords->Count() : 0; }
    int GetRecNo() const override { return FCurrent + 1; }
    void InternalSetRecNo(int value) override;
    void SetFilterText(const QString& text) override;
    void ClearCalcFields(char* buf) override;
    bool GetViewRecord(int row, char* buf) override;
    void DoBeforeEdit() override;
    void DoBeforeCancel() override;
    void DataEventHook(TDataEvent e, const void* info) override;

    /// Copies the list record at index into buf, with its bookmark and calculated fields.
    void FillBuffer(int index, char* buf);
    /// The filter test of a record (master fields, filter text, OnFilterRecord).
    bool RecordFilter(char* buf);
    /// Record list index of a data field, -1 for others.
    int ListIndexOf(const TField* f) const;
    /// Removes every row and the blobs they hold, with no delete events.
    void DropAllRows();
    void Changed() { ++FChangeGen; }

    std::unique_ptr<TThinDBList> FRecords;
    TThinBlobList FBlobs;
    int FCurrent = -1;
    qint32 FLastRecordNo = 0;

private:
    friend class TThinDataLink;
    void ParseFilter();
    /// Refuses a value written into field f (list index li) that its constraint rejects:
    /// the old bytes and null flag go back and a database error is raised.
    void CheckConstraint(TField* f, int li, char* buf, const QByteArray& old, bool oldNull);
    void BuildVisible() const;
    QString FieldErrorName(const TField* f) const;

    bool FDataModified = false;
    bool FCursorOpen = false;
    // The field list last built from FastFields and the list it was built from: a reopen
    // with the same layout (the usual case) copies it instead of parsing every line again.
    QStringList FBuiltFastFields;
    TThinFieldList FBuiltFields;
    // The field definitions last made and the record layout they were made for: a wide
    // row's definitions are not converted name by name again for every reopen.
    QList<TFieldDef> FLastFieldDefs;
    TThinFieldList FLastDefsLayout;
    int FRecordDataSize = 0, FBookmarkOffset = 0, FCalcFieldsOffset = 0, FBufferSize = 0;
    std::unique_ptr<TThinDataLink> FMasterLink;
    std::unique_ptr<TThinFilterTreeReader> FFilterReader;
    bool FHasFilterText = false;
    bool FFilterParsed = false;
    QHash<TField*, QByteArray> FSavedBlobTexts;
    // view rows of a filtered dataset, rebuilt when the rows or the filter changed
    mutable std::vector<int> FVisible;
    mutable quint64 FVisibleGen = ~0ull;
    quint64 FChangeGen = 0;
};

/// The filter expression a field's constraint is checked as: the constraint's first field
/// name (its first word outside quoted text that holds a letter and is none of OR, TRUE,
/// FALSE, AND, NOT, LIKE) replaced, wherever it stands as a word outside quoted text and
/// in any case, by FieldName.  A word is made of letters, digits, "_" and "`".
QString ConstraintExpression(const QString& Constraint, const QString& FieldName);

/// A local table whose fields are declared by FastFields.
class TThinDataSet : public TThinCustomDataset {
public:
    /// A text nothing reads (kept with the form).
    QString FieldsDefine;
    /// A new ownerless dataset loaded from a dataset stream; null for an empty text.
    static std::unique_ptr<TThinDataSet> CreateFromString(const QByteArray& Text);
};
