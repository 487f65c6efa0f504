#pragma once
// A pipeline over a dataset (any TDataSet, directly or through its data source).

#include <QHash>

#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/report/Pipeline.h"

namespace qvn::report {

/// Iterates the dataset's records in its own order; a closed dataset is an
/// empty pipeline.  Master-detail between datasets may come from the datasets'
/// own links or from MasterDataPipeline/MasterFieldLinks.
class TppDBPipeline : public TppDataPipeline {
public:
    TppDBPipeline(QString name, TDataSource* source);
    TppDBPipeline(QString name, TDataSet* dataSet);
    TDataSource* DataSource = nullptr;
    TDataSet* DataSet() const;

    void First() override;
    void Next() override;
    bool Eof() const override;
    bool HasField(const QString& field) const override;
    QStringList FieldNames() const override;
    QVariant GetFieldValue(const QString& field) const override;
    QVariant GetBookmark() const override;
    void GotoBookmark(const QVariant& bookmark) override;
    int RecordCount() const override;

private:
    /// The dataset's field of that name: found once per name while the dataset keeps its fields.
    TField* Field(TDataSet* ds, const QString& name) const;
    TDataSet* OwnDataSet = nullptr;
    mutable TDataSet* FoundIn = nullptr;
    mutable quint64 FoundGeneration = 0;
    mutable QHash<QString, TField*> Found;
};

}  // namespace qvn::report
