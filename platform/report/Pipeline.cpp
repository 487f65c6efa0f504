/*
 * Steps through in-memory rows for a report, optionally limited to those linked to a master's
 * current row, and finds pipelines by name regardless of case. First and Next move Pos, then skip
 * ahead until MatchesMaster accepts a row or the rows run out. Moving the master does not
 * reposition the detail, so First must be called on the detail afterwards.
 */
#include "platform/report/Pipeline.h"

namespace qvn::report {

TppDataPipeline::TppDataPipeline(QString name) : Name(std::move(name)) {}

TppDataPipeline::~TppDataPipeline() { TppPipelineRegistry::Global().Unregister(this); }

bool TppDataPipeline::MatchesMaster() const {
    if (!MasterDataPipeline) return true;
    if (MasterDataPipeline->Eof()) return false;
    // Values compare as text, so integer 7 matches the string "7". A null on either side matches
    // nothing.
    for (const auto& link : MasterFieldLinks) {
        const QVariant mine = GetFieldValue(link.first);
        const QVariant theirs = MasterDataPipeline->GetFieldValue(link.second);
        if (mine.isNull() || theirs.isNull()) return false;
        if (mine.toString() != theirs.toString()) return false;
    }
    return true;
}

TppTablePipeline::TppTablePipeline(QString name, QStringList fields)
    : TppDataPipeline(std::move(name)), Fields(std::move(fields)) {
    for (int i = 0; i < Fields.size(); ++i) Index.insert(Fields[i].toUpper(), i);
}

void TppTablePipeline::AppendRow(const QVector<QVariant>& row) {
    QVector<QVariant> r = row;
    // Pads short rows with null values and cuts long ones, so a position from Index is valid in
    // every row.
    r.resize(Fields.size());
    Rows.push_back(std::move(r));
}

void TppTablePipeline::Clear() { Rows.clear(); Pos = 0; }

void TppTablePipeline::SetValue(int row, const QString& field, const QVariant& v) {
    auto it = Index.find(field.toUpper());
    if (it != Index.end() && row >= 0 && row < Rows.size()) Rows[row][*it] = v;
}

// MatchesMaster reads the row at Pos, so each step changes its answer.
void TppTablePipeline::SkipToMatch() {
    while (Pos < Rows.size() && !MatchesMaster()) ++Pos;
}

void TppTablePipeline::First() { Pos = 0; SkipToMatch(); }

void TppTablePipeline::Next() {
    if (Pos < Rows.size()) ++Pos;
    SkipToMatch();
}

bool TppTablePipeline::Eof() const { return Pos >= Rows.size(); }

bool TppTablePipeline::HasField(const QString& field) const { return Index.contains(field.toUpper()); }

QVariant TppTablePipeline::GetFieldValue(const QString& field) const {
    if (Pos < 0 || Pos >= Rows.size()) return {};
    auto it = Index.find(field.toUpper());
    return it == Index.end() ? QVariant() : Rows[Pos][*it];
}

int TppTablePipeline::RecordCount() const {
    if (!MasterDataPipeline) return static_cast<int>(Rows.size());
    return -1;
}

TppPipelineRegistry& TppPipelineRegistry::Global() {
    static TppPipelineRegistry r;
    return r;
}

void TppPipelineRegistry::Register(TppDataPipeline* p) {
    if (p && !p->Name.isEmpty()) Map.insert(p->Name.toUpper(), p);
}

void TppPipelineRegistry::Unregister(TppDataPipeline* p) {
    // Searches by pointer, so another pipeline that has since taken the same name stays
    // registered.
    for (auto it = Map.begin(); it != Map.end();) {
        if (it.value() == p) it = Map.erase(it);
        else ++it;
    }
}

TppDataPipeline* TppPipelineRegistry::Find(const QString& name) const {
    return Map.value(name.toUpper(), nullptr);
}

}  // namespace qvn::report
