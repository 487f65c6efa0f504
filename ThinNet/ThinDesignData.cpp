/*
 * Asks the server for metadata about a client dataset by opening a short-lived second dataset on
 * the same socket and turning its rows into text. The three parameter look-ups share LookupLines,
 * while GetProviderDataSet needs just the first row and reads it itself; both ways go through
 * OpenLookup. When the dataset is null, its socket is not usable or the name is empty, nothing is
 * opened and the answer is empty.
 */
#include "ThinNet/ThinDesignData.h"

#include "ThinNet/ThinClientDataSet.h"

namespace {

// Opens a temporary dataset with the request; `set` names what it asks about.  The
// setters only store while Loading, so none of them starts a look-up of its own.
template <typename Set>
void OpenLookup(TThinClientDataSet& look, TThinBaseClientDataSet* source, TThinMetaData request, Set set) {
    look.Name = source->Name;
    look.DataBase = source->DataBase;
    look.SetThinClientSocket(source->ThinClientSocket());
    look.Loading = true;
    look.SetMetaDataRequest(request);
    set(look);
    look.Loading = false;
    // Opened last, once the socket, the request and the name are all in place.
    look.Open();
}

QStringList RowsAsDesignLines(TDataSet& rows) {
    QStringList lines;
    // Rows with fewer than three columns give shorter lines instead of reading past the field
    // list.
    const int n = std::min(3, rows.FieldCount());
    for (rows.First(); !rows.Eof(); rows.Next()) {
        QString line;
        for (int i = 0; i < n; ++i) line += rows.Fields()[size_t(i)]->AsString() + QChar(0x06);
        lines << line;
    }
    return lines;
}

bool CanAsk(TThinBaseClientDataSet* ds) { return ds && ds->IsSocketUsable(); }

// The rows of a look-up about `name` as design lines; `set` gives the name its place.
template <typename Set>
QStringList LookupLines(TThinBaseClientDataSet* ds, const QString& name, TThinMetaData request, Set set) {
    if (!CanAsk(ds) || name.isEmpty()) return {};
    TThinClientDataSet look;
    OpenLookup(look, ds, request, [&](TThinClientDataSet& l) { (l.*set)(name); });
    return RowsAsDesignLines(look);
}

}  // namespace

QStringList GetStoredProcColumns(TThinBaseClientDataSet* DataSet) {
    // The argument is worked out before LookupLines can test the pointer, so a null dataset has to
    // be caught here as well.
    return LookupLines(DataSet, DataSet ? DataSet->StoredProcedure() : QString(), mdStoredProcColumns,
                       &TThinClientDataSet::SetTableName);
}

QString GetProviderDataSet(TThinBaseClientDataSet* DataSet) {
    if (!CanAsk(DataSet) || DataSet->ProviderName().isEmpty()) return {};
    TThinClientDataSet look;
    OpenLookup(look, DataSet, mdProviders, [&](TThinClientDataSet& l) { l.SetProviderName(DataSet->ProviderName()); });
    look.First();
    // Both columns are needed: without a row or a second column the answer is empty, not half a
    // name.
    if (look.Eof() || look.FieldCount() < 2) return {};
    return look.Fields()[0]->AsString() + u'.' + look.Fields()[1]->AsString();
}

QStringList GetProviderParams(TThinBaseClientDataSet* DataSet) {
    return LookupLines(DataSet, DataSet ? DataSet->ProviderName() : QString(), mdProviderParams,
                       &TThinClientDataSet::SetProviderName);
}

QStringList GetBusObjectParams(TThinBaseClientDataSet* DataSet) {
    return LookupLines(DataSet, DataSet ? DataSet->ServerMethod() : QString(), mdBusObjectParams,
                       &TThinClientDataSet::SetServerMethod);
}
