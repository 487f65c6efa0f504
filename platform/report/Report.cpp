/*
 * Builds banded report layouts, turns their items into printable values and finds or checks what
 * they hold. A report owns its bands and groups, a band owns its items, and a subreport owns a
 * child report whose Parent link leads back up. Field values are read from a pipeline at the
 * moment of the call, so the pipeline has to stand on the wanted row first. Searches and listings
 * share one walk over the bands in print order, which keeps their results in the same sequence.
 */
#include "platform/report/Report.h"

#include <QDateTime>
#include <QHash>

#include "platform/report/DisplayFormat.h"
#include "platform/report/ItemCast.h"

namespace qvn::report {

// ---- components -------------------------------------------------------------

TppComponent::TppComponent(QString name) : Name(std::move(name)) {}
TppComponent::~TppComponent() = default;

// Null until the item is placed, because Add on the band is what sets Band; callers test for that
// before using the report's pipeline.
TppCustomReport* TppComponent::Report() const { return Band ? Band->Report : nullptr; }

// The handler edits a local copy, so the caption or value behind RawText() stays as it was and the
// next call starts from it again.
QString TppCustomText::GetText() {
    QString t = RawText();
    if (OnGetText) OnGetText(this, t);
    return t;
}

// Looked up on every call, so a pipeline given to the report after the item was placed is still
// picked up. Null when neither the item nor its report has one.
TppDataPipeline* TppDBText::Pipeline() const {
    if (DataPipeline) return DataPipeline;
    return Report() ? Report()->DataPipeline : nullptr;
}

QVariant TppDBText::FieldValue() const {
    auto* p = Pipeline();
    return p ? p->GetFieldValue(DataField) : QVariant();
}

QString TppDBText::RawText() const { return FormatValue(DisplayFormat, FieldValue()); }

QString TppVariable::RawText() const { return FormatValue(DisplayFormat, Value); }

// With nothing accumulated, Min and Max give an invalid QVariant, since their stored zeros are not
// real data, while Average gives 0.0 without dividing by zero and Sum gives 0.
QVariant TppDBCalc::Value() const {
    switch (DBCalcType) {
    case TppDBCalcType::Count: return Count;
    case TppDBCalcType::Min: return Count ? QVariant(Minimum) : QVariant();
    case TppDBCalcType::Max: return Count ? QVariant(Maximum) : QVariant();
    case TppDBCalcType::Average: return Count ? QVariant(Total / Count) : QVariant(0.0);
    case TppDBCalcType::Sum: break;
    }
    return Total;
}

// Count works differently from the other kinds: it adds one per call and reads no field, so rows
// with a null value count too. The others take only values that convert to a number, and there
// Count is the divisor for Average. Rows 4, null, 10 give Total 14, Count 2, Average 7, Minimum 4
// and Maximum 10, whereas a Count item gives 3.
void TppDBCalc::Accumulate() {
    TppDataPipeline* p = DataPipeline ? DataPipeline : (Report() ? Report()->DataPipeline : nullptr);
    if (DBCalcType == TppDBCalcType::Count) { ++Count; return; }
    if (!p || DataField.isEmpty()) return;
    const QVariant v = p->GetFieldValue(DataField);
    if (v.isNull() || !v.isValid()) return;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok) return;
    // The first value seeds both ends; otherwise the zeros left by Reset() would remain the
    // minimum of all-positive data, or the maximum of all-negative data.
    if (Count == 0) Minimum = Maximum = d;
    Minimum = std::min(Minimum, d);
    Maximum = std::max(Maximum, d);
    Total += d;
    ++Count;
}

QString TppDBCalc::RawText() const { return FormatValue(DisplayFormat, Value()); }

namespace {
/// The clock in a format, as headers print it on every page: its text changes with the
/// second only (a format showing thousandths is formatted every time), and formatting
/// walks the format a character at a time.
QString ClockText(const QString& fmt) {
    const QDateTime now = QDateTime::currentDateTime();
    if (fmt.contains(u'z', Qt::CaseInsensitive)) return FormatDateTime(fmt, now);
    struct Kept {
        qint64 Day = -1;
        int Second = -1;
        QString Text;
    };
    // One entry per format string, kept for the life of the thread; being thread-local, the table
    // needs no lock.
    static thread_local QHash<QString, Kept> kept;
    const qint64 day = now.date().toJulianDay();
    // Whole seconds since midnight: 01:02:03.900 is 3723900 ms, which gives 3723.
    const int second = now.time().msecsSinceStartOfDay() / 1000;
    Kept& k = kept[fmt];
    // The day is compared as well, because the second alone would match the same clock time on a
    // later day. A new entry holds -1 in both, which no current time equals, so it is formatted at
    // once.
    if (k.Day != day || k.Second != second) k = {day, second, FormatDateTime(fmt, now)};
    return k.Text;
}
}  // namespace

// Page kinds return place markers, with %1 for the page number and %2 for the page count.
// PageCount therefore uses %2 even though it stands alone, so the same pair of arguments fits all
// four texts.
QString TppSystemVariable::RawText() const {
    switch (VarType) {
    case TppVarType::PrintDateTime:
    case TppVarType::DateTime:
        return ClockText(DisplayFormat.isEmpty() ? "mm/dd/yy hh:nn" : DisplayFormat);
    case TppVarType::Date: return ClockText(DisplayFormat.isEmpty() ? "mm/dd/yy" : DisplayFormat);
    case TppVarType::Time: return ClockText(DisplayFormat.isEmpty() ? "hh:nn" : DisplayFormat);
    case TppVarType::PageNo: return "%1";
    case TppVarType::PageCount: return "%2";
    case TppVarType::PageNoDesc: return "Page %1 of %2";
    case TppVarType::PageSetDesc: return "%1 of %2";
    }
    return {};
}

QStringList TppMemo::GetLines() {
    // With a handler bound, the designed Lines are left out altogether; without one, a copy of
    // them is returned.
    QStringList l = OnGetMemo ? QStringList() : Lines;
    if (OnGetMemo) OnGetMemo(this, l);
    return l;
}

// A bound handler replaces the field completely, and the pipeline is not read at all. Without one,
// a missing pipeline or a null value gives no lines.
QStringList TppDBMemo::GetLines() {
    QStringList l;
    if (!OnGetMemo) {
        TppDataPipeline* p = DataPipeline ? DataPipeline : (Report() ? Report()->DataPipeline : nullptr);
        if (p) {
            const QVariant v = p->GetFieldValue(DataField);
            if (!v.isNull()) {
                QString s = v.toString();
                // Windows line ends are reduced first so that no carriage return stays at the end
                // of a line. Empty parts are kept: "a\r\nb\n" becomes "a", "b" and an empty last
                // line.
                s.replace("\r\n", "\n");
                l = s.split('\n');
            }
        }
        return l;
    }
    OnGetMemo(this, l);
    return l;
}

// The base gets a copy of the name, not a move, because it is initialised before Child, whose own
// name is still to be built from the same parameter.
TppSubReport::TppSubReport(QString name) : TppComponent(name), Child(std::make_unique<TppChildReport>(name + "Child")) {
    Stretch = true;
}
TppSubReport::~TppSubReport() = default;

// ---- bands and groups -----------------------------------------------------------

TppBand::TppBand(TppBandKind kind, TppCustomReport* report, QString name)
    : Name(std::move(name)), Kind(kind), Report(report) {}
TppBand::~TppBand() = default;

// Runs from Add for every new item. Linking the child to this band's report is what lets
// MainReport() climb out of a subreport, and the band becomes dynamic so that it can grow with the
// child's output.
void TppBand::Adopted(TppComponent* item) {
    if (auto* sub = dynamic_cast<TppSubReport*>(item)) {
        sub->Child->Parent = Report;
        Dynamic = true;
    }
}

// Only links the two: the band's Objects still owns the item, and the region keeps a plain
// pointer. A region is refused as its own member, so it never lists itself.
void TppBand::PutInRegion(TppRegion* region, TppComponent* item) {
    if (!region || !item || item == region) return;
    item->Region = region;
    region->Items.push_back(item);
}

TppGroup::TppGroup(TppCustomReport* report, QString name) : Name(std::move(name)), Report(report) {}

// Report must be set when the group has no pipeline of its own, as it is used without a test;
// AddGroup passes the report itself.
TppDataPipeline* TppGroup::Pipeline() const { return DataPipeline ? DataPipeline : Report->DataPipeline; }

QVariant TppGroup::BreakValue() const {
    auto* p = Pipeline();
    return p ? p->GetFieldValue(BreakName) : QVariant();
}

// ---- reports ----------------------------------------------------------------------

TppCustomReport::TppCustomReport(QString name) : Name(std::move(name)) {}
TppCustomReport::~TppCustomReport() = default;

bool TppCustomReport::HasBand(TppBandKind k) const { return Band(k) != nullptr; }

// Searches in order of creation, so for group headers and footers, which can occur several times,
// it gives the one added first.
TppBand* TppCustomReport::Band(TppBandKind k) const {
    for (const auto& b : BandList)
        if (b->Kind == k) return b.get();
    return nullptr;
}

// Bands are appended as they are first asked for, so BandList is not in print order; VisitBands
// supplies that. The returned pointer survives later growth of the list, because the list holds
// owning pointers and not the bands themselves.
TppBand* TppCustomReport::EnsureBand(TppBandKind k) {
    if (auto* b = Band(k)) return b;
    BandList.push_back(std::make_unique<TppBand>(k, this));
    return BandList.back().get();
}

TppBand* TppCustomReport::TitleBand() { return EnsureBand(TppBandKind::Title); }
TppBand* TppCustomReport::HeaderBand() { return EnsureBand(TppBandKind::Header); }
TppBand* TppCustomReport::DetailBand() { return EnsureBand(TppBandKind::Detail); }
TppBand* TppCustomReport::SummaryBand() { return EnsureBand(TppBandKind::Summary); }
TppBand* TppCustomReport::FooterBand() { return EnsureBand(TppBandKind::Footer); }

// The bands go into BandList and the group into GroupList; the links between them are plain
// pointers. Moving the group into the list does not change its address, so the Group pointers set
// before stay valid. The order of calls is the nesting order, outermost first.
TppGroup* TppCustomReport::AddGroup(const QString& name, const QString& breakField, bool header, bool footer) {
    auto g = std::make_unique<TppGroup>(this, name);
    g->BreakName = breakField;
    if (header) {
        BandList.push_back(std::make_unique<TppBand>(TppBandKind::GroupHeader, this, name + "Header"));
        g->HeaderBand = BandList.back().get();
        g->HeaderBand->Group = g.get();
    }
    if (footer) {
        BandList.push_back(std::make_unique<TppBand>(TppBandKind::GroupFooter, this, name + "Footer"));
        g->FooterBand = BandList.back().get();
        g->FooterBand->Group = g.get();
    }
    GroupList.push_back(std::move(g));
    return GroupList.back().get();
}

namespace {

/// Calls visit with every band of the report in print order until it answers true.
template <class Visit>
bool VisitBands(const TppCustomReport& r, Visit&& visit) {
    // An absent band counts as "go on", so the chains of || below stop only when visit itself
    // answers true.
    auto at = [&](TppBand* b) { return b && visit(b); };
    if (at(r.Band(TppBandKind::Title)) || at(r.Band(TppBandKind::Header))) return true;
    for (const auto& g : r.Groups())
        if (at(g->HeaderBand)) return true;
    if (at(r.Band(TppBandKind::Detail))) return true;
    // Footers run backwards so that inner groups close before outer ones. With groups A and B the
    // order is A header, B header, detail, B footer, A footer.
    for (auto it = r.Groups().rbegin(); it != r.Groups().rend(); ++it)
        if (at((*it)->FooterBand)) return true;
    return at(r.Band(TppBandKind::Summary)) || at(r.Band(TppBandKind::Footer));
}

/// The child report an item holds, if it is a subreport.
const TppChildReport* ChildOf(const TppComponent* c) {
    const TppSubReport* sub = ItemAs<TppSubReport>(c);
    return sub ? sub->Child.get() : nullptr;
}

/// Whether the item is named so, in any case.
bool NamedAs(const TppComponent& c, const QString& name) {
    // Names of other lengths never compare equal, whatever their case.
    return c.Name.size() == name.size() && c.Name.compare(name, Qt::CaseInsensitive) == 0;
}

/// The first item named so, in the order of AllComponents.
TppComponent* FindNamed(const TppCustomReport& r, const QString& name) {
    TppComponent* found = nullptr;
    // Goes into a subreport right after testing the subreport itself, before the next item of the
    // band. This must stay in step with AllComponents, or the first match would differ. Answering
    // true ends the walk at every level.
    VisitBands(r, [&](TppBand* b) {
        for (const auto& c : b->Objects) {
            if (NamedAs(*c, name)) {
                found = c.get();
                return true;
            }
            if (const TppChildReport* child = ChildOf(c.get()); child && (found = FindNamed(*child, name)))
                return true;
        }
        return false;
    });
    return found;
}

}  // namespace

std::vector<TppBand*> TppCustomReport::Bands() const {
    std::vector<TppBand*> out;
    // Answering false each time makes the walk cover all bands. Bands inside subreports are not
    // included; FindBands goes into those.
    VisitBands(*this, [&](TppBand* b) {
        out.push_back(b);
        return false;
    });
    return out;
}

std::vector<TppComponent*> TppCustomReport::AllComponents() const {
    std::vector<TppComponent*> out;
    for (TppBand* b : Bands()) {
        for (const auto& c : b->Objects) {
            out.push_back(c.get());
            if (auto* sub = dynamic_cast<TppSubReport*>(c.get())) {
                auto inner = sub->Child->AllComponents();
                out.insert(out.end(), inner.begin(), inner.end());
            }
        }
    }
    return out;
}

TppComponent* TppCustomReport::FindComponent(const QString& name) const {
    // Items may be left unnamed, and an empty name would otherwise match the first of them.
    if (name.isEmpty()) return nullptr;
    return FindNamed(*this, name);
}

// The first loop looks at this band's items without entering subreports; the report-wide search
// afterwards does enter them. Should a name occur twice, this band's item wins over an earlier one
// in print order.
TppComponent* TppBand::FindComponent(const QString& name) const {
    if (name.isEmpty()) return nullptr;
    for (const auto& c : Objects)
        if (NamedAs(*c, name)) return c.get();
    return Report ? Report->FindComponent(name) : nullptr;
}

// Covers subreports too. Tag is 0 unless set, so asking for 0 returns all untagged items.
std::vector<TppComponent*> TppCustomReport::FindByTag(int tag) const {
    std::vector<TppComponent*> out;
    for (TppComponent* c : AllComponents())
        if (c->Tag == tag) out.push_back(c);
    return out;
}

// Matches inside a subreport follow the band that holds it, whether or not that band is of the
// wanted kind.
std::vector<TppBand*> TppCustomReport::FindBands(TppBandKind kind) const {
    std::vector<TppBand*> out;
    for (TppBand* b : Bands()) {
        if (b->Kind == kind) out.push_back(b);
        for (const auto& c : b->Objects)
            if (auto* sub = dynamic_cast<TppSubReport*>(c.get())) {
                auto inner = sub->Child->FindBands(kind);
                out.insert(out.end(), inner.begin(), inner.end());
            }
    }
    return out;
}

// Null when the topmost report is not a TppReport, as with a child report whose subreport has not
// been placed on a band.
TppReport* TppCustomReport::MainReport() {
    TppCustomReport* r = this;
    while (r->Parent) r = r->Parent;
    return dynamic_cast<TppReport*>(r);
}

// Throws at the first problem found, groups before items. A group must have a pipeline, since its
// breaks come from a field; an item without one is let through, because its value is then simply
// empty.
void TppCustomReport::Validate() const {
    for (const auto& g : GroupList) {
        auto* p = g->Pipeline();
        if (!p) throw EReportError(QString("Group %1 has no data pipeline").arg(g->Name).toStdString());
        if (!p->HasField(g->BreakName))
            throw EReportError(QString("Group %1: field %2 does not exist in pipeline %3")
                                   .arg(g->Name, g->BreakName, p->Name).toStdString());
    }
    for (TppBand* b : Bands()) {
        for (const auto& c : b->Objects) {
            TppDataPipeline* p = nullptr;
            QString field;
            if (auto* t = ItemAs<TppDBText>(c.get())) { p = t->Pipeline(); field = t->DataField; }
            else if (auto* m = ItemAs<TppDBCalc>(c.get())) {
                p = m->DataPipeline ? m->DataPipeline : DataPipeline;
                // A Count item never reads its field in Accumulate(), so the name is blanked here
                // and not checked.
                field = m->DBCalcType == TppDBCalcType::Count ? QString() : m->DataField;
            }
            if (p && !field.isEmpty() && !p->HasField(field))
                throw EReportError(QString("%1: field %2 does not exist in pipeline %3")
                                       .arg(c->Name, field, p->Name).toStdString());
            // The child checks its groups and items against its own pipelines, and its error
            // passes up through this call unchanged.
            if (auto* sub = ItemAs<TppSubReport>(c.get())) sub->Child->Validate();
        }
    }
}

TppReport::TppReport(QString name) : TppCustomReport(std::move(name)) {}
TppReport::~TppReport() = default;

// Landscape swaps the paper's sides: 8.5 by 11 becomes 11 wide and 8.5 high. The margins do not
// turn with it, so the default printable width is then 11 - 0.25 - 0.25 = 10.5.
double TppReport::PageWidth() const {
    return Orientation == TppOrientation::Portrait ? PaperWidth : PaperHeight;
}
double TppReport::PageHeight() const {
    return Orientation == TppOrientation::Portrait ? PaperHeight : PaperWidth;
}

}  // namespace qvn::report
