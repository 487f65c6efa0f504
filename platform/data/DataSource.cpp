/*
 * Passes a dataset's state and events on to the links registered with a data source. NotifyState
 * caches the dataset's state in FState, and the links read it from there to work out their own
 * active and editing flags. Other events go through DataEvent, first to the links and then to the
 * source's handlers, and are dropped while FState is dsInactive. Source and link point at each
 * other, so both destructors undo the pairing.
 */
#include "platform/data/DataSource.h"
#include "platform/data/DataSet.h"

#include <algorithm>
#include <QScopedValueRollback>

TDataSource::~TDataSource() {
    for (TDataLink* l : std::vector<TDataLink*>(FLinks)) {
        // Unhooked first, so that ActiveChanged already finds no data source and DataSet() returns
        // null.
        l->FDataSource = nullptr;
        l->SetActive(false);
    }
    FLinks.clear();
    if (FDataSet) FDataSet->UnregisterDataSource(this);
}

void TDataSource::SetDataSet(TDataSet* ds) {
    if (ds == FDataSet) return;
    if (FDataSet) FDataSet->UnregisterDataSource(this);
    FDataSet = ds;
    if (FDataSet) FDataSet->RegisterDataSource(this);
    NotifyState();
}

void TDataSource::SetEnabled(bool v) {
    if (FEnabled == v) return;
    FEnabled = v;
    NotifyState();
}

void TDataSource::Edit() {
    if (AutoEdit && FDataSet && FDataSet->State() == dsBrowse) FDataSet->Edit();
}

bool TDataSource::IsLinkedTo(TDataSet* ds) const {
    return ds && ds->IsLinkedTo(const_cast<TDataSource*>(this));
}

void TDataSource::NotifyState() {
    const TDataSetState s = FDataSet && FEnabled ? FDataSet->State() : dsInactive;
    const bool changed = s != FState;
    // Stored before the links are told, since their UpdateState reads State() instead of receiving
    // the value.
    FState = s;
    // Loops over a copy because a handler may attach or detach links, which would invalidate
    // iterators into FLinks.
    for (TDataLink* l : std::vector<TDataLink*>(FLinks)) l->UpdateState();
    if (changed && OnStateChange) OnStateChange(this);
}

void TDataSource::DataEvent(TDataEvent e, const void* info) {
    if (e == deUpdateState) {
        NotifyState();
        return;
    }
    // deUpdateState is handled above this test because it is what brings FState out of dsInactive.
    if (FState == dsInactive) return;
    for (TDataLink* l : std::vector<TDataLink*>(FLinks)) l->DataEvent(e, info);
    switch (e) {
    case deFieldChange:
        if (OnDataChange) OnDataChange(this, static_cast<TField*>(const_cast<void*>(info)));
        break;
    case deRecordChange: case deDataSetChange: case deDataSetScroll: case deLayoutChange:
        if (OnDataChange) OnDataChange(this, nullptr);
        break;
    case deUpdateRecord:
        if (OnUpdateData) OnUpdateData(this);
        break;
    default:
        break;
    }
}

void TDataSource::AddLink(TDataLink* l) {
    if (std::find(FLinks.begin(), FLinks.end(), l) == FLinks.end()) FLinks.push_back(l);
}

void TDataSource::RemoveLink(TDataLink* l) {
    FLinks.erase(std::remove(FLinks.begin(), FLinks.end(), l), FLinks.end());
}

// ------------------------------------------------------------------ TDataLink

TDataLink::~TDataLink() {
    if (FDataSource) FDataSource->RemoveLink(this);
}

void TDataLink::SetDataSource(TDataSource* ds) {
    if (ds == FDataSource) return;
    if (FDataSource) FDataSource->RemoveLink(this);
    FDataSource = ds;
    if (FDataSource) FDataSource->AddLink(this);
    UpdateState();
}

TDataSet* TDataLink::DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }

void TDataLink::UpdateState() {
    const TDataSetState s = FDataSource ? FDataSource->State() : dsInactive;
    SetActive(s != dsInactive);
    // dsSetKey counts as editing too, so a link also accepts input while search keys are being
    // entered.
    SetEditing(s == dsEdit || s == dsInsert || s == dsSetKey);
}

void TDataLink::SetActive(bool v) {
    if (FActive == v) return;
    FActive = v;
    ActiveChanged();
}

void TDataLink::SetEditing(bool v) {
    if (FEditing == v) return;
    FEditing = v;
    EditingChanged();
}

bool TDataLink::Edit() {
    if (!ReadOnly && FDataSource) FDataSource->Edit();
    return FEditing;
}

void TDataLink::UpdateRecord() {
    if (FUpdating) return;
    // While this is set, the deFieldChange caused by the link's own write does not come back as
    // RecordChanged. The rollback resets it even when UpdateData throws.
    QScopedValueRollback updating(FUpdating, true);
    UpdateData();
}

void TDataLink::DataEvent(TDataEvent e, const void* info) {
    switch (e) {
    case deFieldChange: case deRecordChange:
        if (!FUpdating) RecordChanged(static_cast<TField*>(const_cast<void*>(info)));
        break;
    case deDataSetChange:
        DataSetChanged();
        break;
    case deDataSetScroll:
        DataSetScrolled(info ? *static_cast<const int*>(info) : 0);
        break;
    case deLayoutChange:
        LayoutChanged();
        break;
    case deUpdateRecord:
        UpdateRecord();
        break;
    case deCheckBrowseMode:
        CheckBrowseMode();
        break;
    case deFocusControl:
        FocusControl(static_cast<TField**>(const_cast<void*>(info)));
        break;
    default:
        break;
    }
}
