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
    look.Open();
}

QStringList RowsAsDesignLines(TDataSet& rows) {
    QStringList lines;
    const int n = std::min(3, rows.FieldCount());
    for (rows.First(); !rows.Eof(); rows.Next()) {
        QString line;
        for (int i = 0; i < n; ++i) line += rows.Fields()[size_t(i)]->AsString() + QChar(0x06);
        lines << line;
    }
    return lines;
}

bool CanAsk(TThinBaseClientDataSet* ds) { return ds && ds->IsSocketUsable(); }

}  // namespace

QStringList GetStoredProcColumns(TThinBaseClientDataSet* DataSet) {
    if (!CanAsk(DataSet) || DataSet->StoredProcedure().isEmpty()) return {};
    TThinClientDataSet look;
    OpenLookup(look, DataSet, mdStoredProcColumns,
               [&](TThinClientDataSet& l) { l.SetTableName(DataSet->StoredProcedure()); });
    return RowsAsDesignLines(look);
}

QString GetProviderDataSet(TThinBaseClientDataSet* DataSet) {
    if (!CanAsk(DataSet) || DataSet->ProviderName().isEmpty()) return {};
    TThinClientDataSet look;
    OpenLookup(look, DataSet, mdProviders, [&](TThinClientDataSet& l) { l.SetProviderName(DataSet->ProviderName()); });
    look.First();
    if (look.Eof() || look.FieldCount() < 2) return {};
    return look.Fields()[0]->AsString() + u'.' + look.Fields()[1]->AsString();
}

QStringList GetProviderParams(TThinBaseClientDataSet* DataSet) {
    if (!CanAsk(DataSet) || DataSet->ProviderName().isEmpty()) return {};
    TThinClientDataSet look;
    OpenLookup(look, DataSet, mdProviderParams,
               [&](TThinClientDataSet& l) { l.SetProviderName(DataSet->ProviderName()); });
    return RowsAsDesignLines(look);
}

QStringList GetBusObjectParams(TThinBaseClientDataSet* DataSet) {
    if (!CanAsk(DataSet) || DataSet->ServerMethod().isEmpty()) return {};
    TThinClientDataSet look;
    OpenLookup(look, DataSet, mdBusObjectParams,
               [&](TThinClientDataSet& l) { l.SetServerMethod(DataSet->ServerMethod()); });
    return RowsAsDesignLines(look);
}
