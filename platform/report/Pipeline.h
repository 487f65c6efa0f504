#pragma once
// Data pipelines: what a report or subreport iterates.  A pipeline is a cursor
// over rows with fields found by name; TppDBPipeline wraps a dataset, TppTablePipeline
// holds rows in memory (local tables, tests, benches).

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

namespace qvn::report {

/// A cursor the report engine moves.  Bookmarks are opaque and valid until the
/// pipeline's rows change.
class TppDataPipeline {
public:
    explicit TppDataPipeline(QString name = {});
    virtual ~TppDataPipeline();
    TppDataPipeline(const TppDataPipeline&) = delete;
    TppDataPipeline& operator=(const TppDataPipeline&) = delete;

    QString Name;
    /// Master-detail: when set, First() positions on the rows whose link fields
    /// equal the master's current values (detail field -> master field).
    TppDataPipeline* MasterDataPipeline = nullptr;
    QVector<QPair<QString, QString>> MasterFieldLinks;

    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool Eof() const = 0;
    virtual bool HasField(const QString& field) const = 0;
    virtual QStringList FieldNames() const = 0;
    /// The current row's value; an invalid QVariant at Eof or for an unknown field.
    virtual QVariant GetFieldValue(const QString& field) const = 0;
    virtual QVariant GetBookmark() const = 0;
    virtual void GotoBookmark(const QVariant& bookmark) = 0;
    /// Rows the pipeline will visit after First(), or -1 when it cannot tell cheaply.
    virtual int RecordCount() const { return -1; }
    /// True when First() would give at least one row (moves the cursor).
    bool HasRows() { First(); return !Eof(); }

protected:
    /// For master-detail: true when the current row matches the master's row.
    bool MatchesMaster() const;
};

/// Rows held in memory.
class TppTablePipeline : public TppDataPipeline {
public:
    TppTablePipeline(QString name, QStringList fields);
    void AppendRow(const QVector<QVariant>& row);
    void Clear();
    int RowCount() const { return static_cast<int>(Rows.size()); }
    /// Sets a field of a stored row (tests change data between previews).
    void SetValue(int row, const QString& field, const QVariant& v);

    void First() override;
    void Next() override;
    bool Eof() const override;
    bool HasField(const QString& field) const override;
    QStringList FieldNames() const override { return Fields; }
    QVariant GetFieldValue(const QString& field) const override;
    QVariant GetBookmark() const override { return Pos; }
    void GotoBookmark(const QVariant& b) override { Pos = b.toInt(); }
    int RecordCount() const override;

private:
    void SkipToMatch();
    QStringList Fields;
    QHash<QString, int> Index;  // upper-cased field name -> column
    QVector<QVector<QVariant>> Rows;
    int Pos = 0;
};

/// Pipelines registered by name for a report run; names compare without case.
class TppPipelineRegistry {
public:
    static TppPipelineRegistry& Global();
    void Register(TppDataPipeline* p);
    void Unregister(TppDataPipeline* p);
    TppDataPipeline* Find(const QString& name) const;

private:
    QHash<QString, TppDataPipeline*> Map;
};

}  // namespace qvn::report
