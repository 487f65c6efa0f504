/*
 * Binds a control to one field, looked up again whenever the name, active state or layout changes;
 * each lookup drops the pending-edit flag and has the control redisplay.
 */
#include "platform/ui/FieldDataLink.h"

#include <vector>

void TFieldDataLink::SetFieldName(const QString& name) {
    if (name == fieldName_) return;
    fieldName_ = name;
    updateField();
}

bool TFieldDataLink::CanModify() const {
    TDataSet* ds = DataSet();
    return !ReadOnly && field_ && !field_->ReadOnly && ds && ds->CanModify();
}

void TFieldDataLink::Reset() {
    Modified = false;
    if (OnDataChange) OnDataChange();
}

void TFieldDataLink::updateField() {
    TDataSet* ds = DataSet();
    field_ = (Active() && ds && !fieldName_.isEmpty()) ? ds->FindField(fieldName_) : nullptr;
    Reset();
}

void TFieldDataLink::ActiveChanged() {
    // Resolved first, so OnActiveChange already sees the new Field().
    updateField();
    if (OnActiveChange) OnActiveChange();
}

void TFieldDataLink::LayoutChanged() { updateField(); }

void TFieldDataLink::RecordChanged(TField* field) {
    // Null passes as a change to the whole record; another field's change must not reset Modified.
    if (field && field != field_) return;
    Reset();
}

void TFieldDataLink::EditingChanged() {
    if (OnEditingChange) OnEditingChange();
}

void TFieldDataLink::UpdateData() {
    if (Modified && OnUpdateData) OnUpdateData();
    // Cleared after the handler, which still sees Modified true.
    Modified = false;
}

namespace {
// The dataset's view-row hooks are protected; these names reach them through member
// pointers of a class that only re-exports them.
struct ViewHooks : TDataSet {
    using TDataSet::GetBookmarkData;
    using TDataSet::GetRecordBufferSize;
    using TDataSet::GetViewRecord;
};
}  // namespace

TBookmark ViewRowBookmark(TDataSet* ds, int row) {
    if (!ds || !ds->Active() || row < 0) return {};
    // These pointers have type member of TDataSet, not of ViewHooks, so they apply to ds without a
    // cast.
    auto sizeOf = &ViewHooks::GetRecordBufferSize;
    auto read = &ViewHooks::GetViewRecord;
    auto mark = &ViewHooks::GetBookmarkData;
    std::vector<char> buf(size_t((ds->*sizeOf)()), 0);
    if (buf.empty() || !(ds->*read)(row, buf.data())) return {};
    return (ds->*mark)(buf.data());
}
