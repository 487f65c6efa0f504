/*
 * Lets a report walk a TDataSet, given directly or through a data source. First and Next move the
 * dataset's own cursor and skip rows that MatchesMaster refuses, and GetFieldValue reads at that
 * cursor, so whatever else moves the dataset moves the report too. Without an open dataset the
 * pipeline is at its end and its values are empty.
 */
#include "platform/report/DBPipeline.h"

namespace qvn::report {

TppDBPipeline::TppDBPipeline(QString name, TDataSource* source) : TppDataPipeline(std::move(name)), DataSource(source) {}

TppDBPipeline::TppDBPipeline(QString name, TDataSet* dataSet) : TppDataPipeline(std::move(name)), OwnDataSet(dataSet) {}

// Asked anew at each call, so a data source that is given another dataset takes effect at once.
TDataSet* TppDBPipeline::DataSet() const { return DataSource ? DataSource->DataSet() : OwnDataSet; }

void TppDBPipeline::First() {
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active()) return;
    ds->First();
    while (!ds->Eof() && !MatchesMaster()) ds->Next();
}

void TppDBPipeline::Next() {
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || ds->Eof()) return;
    ds->Next();
    while (!ds->Eof() && !MatchesMaster()) ds->Next();
}

bool TppDBPipeline::Eof() const {
    TDataSet* ds = DataSet();
    return !ds || !ds->Active() || ds->Eof() || ds->RecordCount() == 0;
}

TField* TppDBPipeline::Field(TDataSet* ds, const QString& name) const {
    // Items read their fields by name at every row; the dataset's own search compares the
    // name with each field's, ignoring case.
    if (ds != FoundIn || ds->FieldsGeneration() != FoundGeneration) {
        // The kept pointers belong to the earlier set of fields and must not be used for the new
        // one.
        Found.clear();
        FoundIn = ds;
        FoundGeneration = ds->FieldsGeneration();
    }
    auto it = Found.constFind(name);
    // A name that is not found is stored as null, so it is not searched again at the next row.
    if (it == Found.constEnd()) it = Found.insert(name, ds->FindField(name));
    return *it;
}

bool TppDBPipeline::HasField(const QString& field) const {
    TDataSet* ds = DataSet();
    return ds && Field(ds, field) != nullptr;
}

QStringList TppDBPipeline::FieldNames() const {
    QStringList out;
    if (TDataSet* ds = DataSet())
        for (TField* f : ds->Fields()) out << f->FieldName;
    return out;
}

QVariant TppDBPipeline::GetFieldValue(const QString& field) const {
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || ds->RecordCount() == 0) return {};
    TField* f = Field(ds, field);
    if (!f || f->IsNull()) return {};
    return f->AsVariant();
}

QVariant TppDBPipeline::GetBookmark() const {
    TDataSet* ds = DataSet();
    return (ds && ds->Active()) ? QVariant(ds->GetBookmark()) : QVariant();
}

void TppDBPipeline::GotoBookmark(const QVariant& bookmark) {
    TDataSet* ds = DataSet();
    if (ds && ds->Active() && bookmark.isValid()) ds->GotoBookmark(bookmark.toByteArray());
}

int TppDBPipeline::RecordCount() const {
    TDataSet* ds = DataSet();
    // With a master pipeline the dataset's count would include rows that First and Next skip, so
    // -1 is returned instead.
    return (ds && ds->Active() && !MasterDataPipeline) ? ds->RecordCount() : -1;
}

}  // namespace qvn::report
