#pragma once
// The links data-aware controls hold: one field of a data source (TFieldDataLink), or the
// whole dataset (TGridDataLink), each reporting to its control through plain callbacks.
#include <functional>

#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"

class TFieldDataLink : public TDataLink {
public:
    QString FieldName() const { return fieldName_; }
    void SetFieldName(const QString& name);
    // The bound field; null when inactive or the dataset has no such field.
    TField* Field() const { return field_; }
    // Whether the control may change the field (link, dataset and field not read-only).
    bool CanModify() const;
    // Set by the control when the user changed its text; cleared by Reset and UpdateData.
    bool Modified = false;
    // The control puts its text back from the field.
    void Reset();

    // The field's value or the current record changed: the control shows the field.
    std::function<void()> OnDataChange;
    // The dataset entered or left edit state.
    std::function<void()> OnEditingChange;
    // Before a post: the control writes its pending edit into the field.
    std::function<void()> OnUpdateData;
    // The link became active or inactive (field resolved again).
    std::function<void()> OnActiveChange;

protected:
    void ActiveChanged() override;
    void LayoutChanged() override;
    void RecordChanged(TField* field) override;
    void EditingChanged() override;
    void UpdateData() override;

private:
    void updateField();
    QString fieldName_;
    TField* field_ = nullptr;
};

// A dataset link that forwards every notification.
class TGridDataLink : public TDataLink {
public:
    std::function<void()> OnActiveChange;
    std::function<void()> OnDataSetChange;
    std::function<void(int distance)> OnScroll;
    std::function<void(TField* field)> OnRecordChange;
    std::function<void()> OnEditingChange;
    std::function<void()> OnLayoutChange;
    std::function<void()> OnUpdateData;

protected:
    void ActiveChanged() override { if (OnActiveChange) OnActiveChange(); }
    void DataSetChanged() override { if (OnDataSetChange) OnDataSetChange(); }
    void DataSetScrolled(int distance) override { if (OnScroll) OnScroll(distance); }
    void RecordChanged(TField* field) override { if (OnRecordChange) OnRecordChange(field); }
    void EditingChanged() override { if (OnEditingChange) OnEditingChange(); }
    void LayoutChanged() override { if (OnLayoutChange) OnLayoutChange(); else DataSetChanged(); }
    void UpdateData() override { if (OnUpdateData) OnUpdateData(); }
};

// The bookmark of a view row, read without moving the cursor or raising events; empty when
// the dataset cannot tell.  Built on the dataset's own view-row hook.
TBookmark ViewRowBookmark(TDataSet* ds, int row);
