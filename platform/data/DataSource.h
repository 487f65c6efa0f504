#pragma once
// Data sources and data links: how controls and reports follow a dataset.

#include "platform/data/DBTypes.h"

#include <functional>
#include <vector>

class TDataSet;
class TDataLink;
class TField;

/// Connects a dataset to any number of data links (controls, report pipelines, master
/// links).  Events: OnDataChange(field: null when the whole record changed),
/// OnStateChange, OnUpdateData (before a post, to write pending edits).
class TDataSource {
public:
    TDataSource() = default;
    explicit TDataSource(TDataSet* ds) { SetDataSet(ds); }
    virtual ~TDataSource();
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* ds);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v);
    /// Whether a control's typing puts the dataset into edit state.
    bool AutoEdit = true;
    /// The dataset's state, dsInactive when there is none or the source is disabled.
    TDataSetState State() const { return FState; }
    /// Puts the dataset into edit state when AutoEdit allows (and it is browsing).
    void Edit();
    bool IsLinkedTo(TDataSet* ds) const;

    std::function<void(TDataSource* Sender, TField* Field)> OnDataChange;
    std::function<void(TDataSource* Sender)> OnStateChange;
    std::function<void(TDataSource* Sender)> OnUpdateData;

    const std::vector<TDataLink*>& DataLinks() const { return FLinks; }

private:
    friend class TDataSet;
    friend class TDataLink;
    void DataEvent(TDataEvent e, const void* info);
    void NotifyState();
    void AddLink(TDataLink* l);
    void RemoveLink(TDataLink* l);

    TDataSet* FDataSet = nullptr;
    bool FEnabled = true;
    TDataSetState FState = dsInactive;
    std::vector<TDataLink*> FLinks;
};

/// The link a control, a report or a detail dataset holds to a data source.  Override the
/// notifications you need; all do nothing by default.
class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource* ds);
    TDataSet* DataSet() const;
    /// The data source has an open dataset and is enabled.
    bool Active() const { return FActive; }
    /// The dataset is in edit or insert state.
    bool Editing() const { return FEditing; }
    bool ReadOnly = false;
    /// Puts the dataset in edit state (when AutoEdit allows); true when it is editing now.
    bool Edit();
    /// Writes the control's pending edit into the field (calls UpdateData once).
    void UpdateRecord();

protected:
    virtual void ActiveChanged() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int /*distance*/) { DataSetChanged(); }
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField* /*field*/) {}
    virtual void EditingChanged() {}
    virtual void UpdateData() {}
    virtual void CheckBrowseMode() {}
    virtual void FocusControl(TField** /*field*/) {}

private:
    friend class TDataSource;
    void DataEvent(TDataEvent e, const void* info);
    void UpdateState();
    void SetActive(bool v);
    void SetEditing(bool v);

    TDataSource* FDataSource = nullptr;
    bool FActive = false;
    bool FEditing = false;
    bool FUpdating = false;
};
