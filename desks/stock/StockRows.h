#pragma once
// The row writes and the grid guard every stock desk uses alike.

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/ui/DBGrid.h"

#include <QVariant>
#include <initializer_list>
#include <vector>

namespace StockRows {

/// Writes a field of the current row, even one kept from typing; a null value clears it.
/// A field the row does not have is passed over.
inline void Put(TDataSet& ds, const char* name, const QVariant& value)
{
    TField* f = ds.FindField(QLatin1String(name));
    if (!f) return;
    const bool was = f->ReadOnly;
    f->ReadOnly = false;
    if (value.isNull()) f->Clear();
    else f->SetAsVariant(value);
    f->ReadOnly = was;
}

inline void EditRow(TDataSet& ds)
{
    if (ds.State() != dsEdit && ds.State() != dsInsert) ds.Edit();
}

inline void PostIfEditing(TDataSet& ds)
{
    if (ds.State() == dsEdit || ds.State() == dsInsert) ds.Post();
}

/// The grids off for the length of a scope, on again on every way out.
class TGridsOff {
public:
    explicit TGridsOff(std::initializer_list<TwwDBGrid*> grids) : FGrids(grids)
    {
        for (TwwDBGrid* g : FGrids)
            if (g) g->setEnabled(false);
    }
    ~TGridsOff()
    {
        for (TwwDBGrid* g : FGrids)
            if (g) g->setEnabled(true);
    }
    TGridsOff(const TGridsOff&) = delete;
    TGridsOff& operator=(const TGridsOff&) = delete;

private:
    std::vector<TwwDBGrid*> FGrids;
};

}  // namespace StockRows
