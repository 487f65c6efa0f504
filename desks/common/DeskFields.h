#pragma once
// The one way a desk writes a field of the current row.

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

#include <QLatin1String>
#include <QVariant>

namespace DeskFields {

/// Writes a field of the current row, even one kept from typing (the desk's own columns);
/// a null value clears it.  A field the row does not have is passed over.
inline void SetField(TDataSet& ds, const char* name, const QVariant& value)
{
    TField* f = ds.FindField(QLatin1String(name));
    if (!f) return;
    struct TWritable {
        TField* F;
        bool Was;
        ~TWritable() { F->ReadOnly = Was; }
    } writable{f, f->ReadOnly};
    f->ReadOnly = false;
    if (value.isNull()) f->Clear();
    else f->SetAsVariant(value);
}

}  // namespace DeskFields
