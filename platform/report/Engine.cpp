// Page generation: walks a report's pipeline, groups and subreports and lays the
// bands out on pages as display lists.  Runs on the GUI thread (event handlers
// touch datasets and widgets) and hands control to the event loop after each page.

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QHash>
#include <QScopeGuard>
#include <QScopedValueRollback>

#include "platform/report/ItemCast.h"
#include "platform/report/Report.h"

namespace qvn::report {
namespace {

// Thrown by Announce and caught in Run, which unwinds from however many nested bands and
// subreports are printing.
struct CancelGeneration {};
// Thrown by NewPage when a kept group would be split over pages. The main report's loop catches
// it, goes back to the snapshot and prints the group again on a fresh page.
struct KeepTogetherRestart {};

bool SameBreak(const QVariant& a, const QVariant& b) {
    const bool an = a.isNull() || !a.isValid();
    const bool bn = b.isNull() || !b.isValid();
    // NULL matches NULL but not an empty text, so the two form separate groups.
    if (an || bn) return an == bn;  // NULL is one group value
    // The comparison as text is a second chance for equal values held in different types.
    return a == b || a.toString() == b.toString();
}

// Decoded pictures of image fields, so a logo repeated on every page is one image.
QImage DecodeImage(const QVariant& v) {
    static QHash<QByteArray, QImage> cache;
    if (v.typeId() == QMetaType::QImage) return v.value<QImage>();
    const QByteArray bytes = v.toByteArray();
    if (bytes.isEmpty()) return {};
    // The hash stands in for the picture's bytes, so the cache does not hold them as keys.
    const QByteArray key = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
    auto it = cache.find(key);
    if (it != cache.end()) return *it;
    QImage img = QImage::fromData(bytes);
    // The whole cache is emptied when a 66th picture arrives, which bounds its memory. Bytes that
    // do not decode are kept as a null image and not tried again.
    if (cache.size() > 64) cache.clear();
    cache.insert(key, img);
    return img;
}

// One object makes one run. RunReport walks the rows and calls itself for subreports; PrintBand
// measures a band, Fit decides whether it needs a new page, Emit writes the drawing commands at Y,
// and Y then moves down by the printed height.
class Engine {
public:
    Engine(TppReport& r, const TppGenerateOptions& o) : R(r), Opt(o) {
        Pages = std::make_shared<TppPageList>();
        Pages->PaperWidth = R.PageWidth();
        Pages->PaperHeight = R.PageHeight();
        Pages->DeviceType = o.DeviceType;
    }

    std::shared_ptr<TppPageList> Run() {
        R.Validate();
        R.DeviceType = Opt.DeviceType;
        Calcs = CountingOnly(R.AllComponents());
        if (R.OnStartFirstPass) R.OnStartFirstPass(&R);
        if (R.BeforePrint) R.BeforePrint(&R);
        try {
            // the first page header reads the first row
            if (R.DataPipeline) R.DataPipeline->First();
            StartPage(false);
            RunReport(R);
            // Nothing can be rolled back any more, and with Keep empty the last EndPage announces
            // the pages still waiting.
            Keep.reset();
            EndPage(true);
            Pages->Complete = true;
        } catch (const CancelGeneration&) {
            // Pages the caller has been told about stay in the list; the open page and those still
            // waiting are dropped.
            Pages->Pages.resize(AnnouncedPages);
            Pages->Complete = false;
        }
        if (R.AfterPrint && Pages->Complete) R.AfterPrint(&R);
        return Pages;
    }

private:
    // What is needed to undo everything printed since a group began: the lengths to cut pages and
    // commands back to, the position, the row, the calculations and the open groups.
    struct Snapshot {
        size_t pageCount = 0;
        size_t commandCount = 0;
        double y = 0;
        QVariant bookmark;
        // Filled in the order of Calcs and read back in that order by Restore, with one index for
        // each list.
        std::vector<std::pair<double, int>> calcs;
        std::vector<QVariant> values;
        std::vector<TppGroup*> open;
        int level = 0;
        TppGroup* group = nullptr;
        bool atPageTop = false;
        int column = 0;
        double columnTop = 0, columnBottom = 0;
    };

    TppReport& R;
    TppGenerateOptions Opt;
    std::shared_ptr<TppPageList> Pages;
    // Y is where the next band goes, Bottom the limit above the page footer, and ContentTop the
    // place below the headers where the page's own content begins.
    double Y = 0, Bottom = 0, ContentTop = 0;
    size_t AnnouncedPages = 0;
    std::vector<TppComponent*> Calcs;
    std::vector<TppGroup*> OpenGroups;
    // Set from the start of a keep-together group until its footer is done. Groups nested in it
    // are covered by the same snapshot.
    std::optional<Snapshot> Keep;
    bool InFooter = false;
    // While the last row of groups prints: the height of their footers, which go on its
    // page with it, and the groups whose headers a new page then repeats.
    double FootersBelow = 0;
    std::vector<TppGroup*> Closing;
    // Newspaper columns: while InColumns, bands go to column Column, which runs from
    // ColumnTop down; ColumnBottom is the lowest point any column of the page reached.
    bool InColumns = false;
    int Column = 0;
    double ColumnTop = 0, ColumnBottom = 0;
    int ColumnCount() const { return std::max(1, R.Columns); }
    double ColumnStep() const { return R.ColumnWidth > 0 ? R.ColumnWidth : R.PrintableWidth() / ColumnCount(); }

    TppPage& Cur() { return Pages->Pages.back(); }
    // Being in a later column counts as content, since the columns before it have been used. The
    // small tolerance absorbs rounding in the sums that make up Y.
    bool PageHasContent() const { return Y > ContentTop + 1e-9 || Column > 0; }

    // ---- pages ------------------------------------------------------------
    double FooterHeight() const {
        // The height is reserved on each page, also on a first or last page that does not print
        // the footer.
        TppBand* f = R.Band(TppBandKind::Footer);
        return f ? f->Height : 0;
    }

    void StartPage(bool reprintHeaders) {
        TppPage p;
        p.PageNo = static_cast<int>(Pages->Pages.size()) + 1;
        // Pages of one report hold about as many commands each: growing a page's list
        // from nothing moved every command several times.
        if (!Pages->Pages.empty()) p.Commands.reserve(Pages->Pages.back().Commands.size());
        Pages->Pages.push_back(std::move(p));
        Y = R.MarginTop;
        // With a page height of 297, a bottom margin of 10 and a footer of 15, bands may reach
        // down to 272.
        Bottom = R.PageHeight() - R.MarginBottom - FooterHeight();
        if (R.OnStartPage) R.OnStartPage(&R);
        if (TppBand* h = R.Band(TppBandKind::Header)) {
            if (Cur().PageNo > 1 || h->PrintOnFirstPage) PrintFixedBand(h);
        }
        // Set here below the page header and once more after the repeated group headers. A page
        // that holds nothing but headers thus counts as empty, and Fit does not leave it for yet
        // another one.
        ContentTop = Y;
        Column = 0;
        // Taken before the group headers are repeated, because NewPage prints them again at the
        // top of each further column.
        ColumnTop = ColumnBottom = Y;
        if (reprintHeaders) {
            ReprintHeaders();
            ContentTop = Y;
        }
    }

    void EndPage(bool last) {
        if (TppBand* f = R.Band(TppBandKind::Footer)) {
            if ((Cur().PageNo > 1 || f->PrintOnFirstPage) && (!last || f->PrintOnLastPage)) {
                // Tells Emit to leave out the column offset, so the footer stands at the left
                // margin even when the page ends in a later column.
                InFooter = true;
                Y = R.PageHeight() - R.MarginBottom - f->Height;
                PrintFixedBand(f);
                InFooter = false;
            }
        }
        // Page totals are cleared after the footer has printed, so the footer can still show them.
        for (TppComponent* c : Calcs)
            if (auto* calc = ItemAs<TppDBCalc>(c); calc && calc->ResetOnPage) calc->Reset();
        if (R.OnEndPage) R.OnEndPage(&R);
        ClosedPages = Pages->Pages.size();
        // A kept group that already starts at a page's top is never moved again, so its
        // pages go out as they close instead of waiting for the group's end.
        if (!Keep || Keep->atPageTop) Announce();
    }

    // Hands closed pages to the caller; while a keep-together group may still be
    // rolled back, its pages wait.
    void Announce() {
        while (AnnouncedPages < ClosedPages) {
            // Counted before the callbacks run, so a page that has been handed over survives a
            // cancellation raised right after it.
            const size_t idx = AnnouncedPages++;
            if (Opt.OnStatus) Opt.OnStatus(QString("Page %1").arg(idx + 1));
            if (Opt.OnPageAdded) Opt.OnPageAdded(*Pages, static_cast<int>(idx));
            if (Opt.Yield) QCoreApplication::processEvents(QEventLoop::AllEvents);
            // Tested after the events were processed, as the request to cancel may arrive among
            // them.
            if (R.CancelRequested || (Opt.Cancelled && Opt.Cancelled())) throw CancelGeneration{};
        }
    }
    // Number of finished pages; those from AnnouncedPages up to here are waiting to be handed
    // over.
    size_t ClosedPages = 0;

    // A footer carried over says whose totals it holds: its group's header comes too.
    void ReprintHeaders() {
        // Groups are pushed from the outermost inwards, so their headers are repeated in that
        // order.
        const std::vector<TppGroup*> open = OpenGroups;
        for (TppGroup* g : open)
            if (g->HeaderBand && (g->ReprintOnSubsequentPage || std::ranges::find(Closing, g) != Closing.end()))
                PrintFixedBand(g->HeaderBand);
    }

    void NewPage() {
        // Tried first, so a kept group may run on into the next column; leaving the page is what
        // makes it start again.
        if (InColumns && Column + 1 < ColumnCount()) {
            // The next column of the same page, from where the columns began.
            ColumnBottom = std::max(ColumnBottom, Y);
            ++Column;
            Y = ColumnTop;
            ReprintHeaders();
            return;
        }
        // A group that already began at a page's top would gain nothing by moving, so it is
        // allowed to break.
        if (Keep && !Keep->atPageTop) throw KeepTogetherRestart{};
        EndPage(false);
        StartPage(true);
    }

    // ---- data -------------------------------------------------------------
    std::vector<TppComponent*> ItemsOf(TppCustomReport& r) {
        // Takes in this report's own bands; the items of a subreport are counted by the RunReport
        // call for that subreport.
        std::vector<TppComponent*> out;
        for (TppBand* b : r.Bands())
            for (auto& c : b->Objects) out.push_back(c.get());
        return out;
    }

    // Only calculations and variables count per record, page or group; keeping just those
    // spares a type test of every other component at every row.
    static std::vector<TppComponent*> CountingOnly(std::vector<TppComponent*> items) {
        std::erase_if(items, [](TppComponent* c) {
            return !ItemAs<TppDBCalc>(c) && !ItemAs<TppVariable>(c);
        });
        return items;
    }

    void RunReport(TppCustomReport& r) {
        const auto items = CountingOnly(ItemsOf(r));
        // each run of a report (a subreport once per parent row) counts afresh
        for (TppComponent* c : items) {
            // A variable without OnCalc keeps its value, as nothing here would compute it again.
            if (auto* calc = ItemAs<TppDBCalc>(c)) calc->Reset();
            else if (auto* v = ItemAs<TppVariable>(c); v && v->OnCalc) v->Value = QVariant();
        }
        TppDataPipeline* p = r.DataPipeline;
        if (!p) {
            // Without a pipeline the report prints once, as if it had a single record and no
            // groups.
            PrintBand(r.Band(TppBandKind::Title));
            AccumulateRecord(items);
            PrintBand(r.Band(TppBandKind::Detail));
            AccumulatePage(items);
            PrintBand(r.Band(TppBandKind::Summary));
            return;
        }
        p->First();
        if (p->Eof()) {
            // An empty report prints its title and summary on request, without groups or detail.
            if (r.PrintWhenEmpty) {
                PrintBand(r.Band(TppBandKind::Title));
                PrintBand(r.Band(TppBandKind::Summary));
            }
            return;
        }
        PrintBand(r.Band(TppBandKind::Title));
        auto& groups = r.Groups();
        const int n = static_cast<int>(groups.size());
        // The break value of the open group at each level, against which FirstBreak compares the
        // current row.
        std::vector<QVariant> values(n);
        // A subreport's groups are stacked on those its parent has open, and the stack is cut back
        // to this size at the end.
        const size_t openBase = OpenGroups.size();
        const bool isMain = (&r == &R);
        const bool columns = isMain && ColumnCount() > 1;
        if (columns) {
            InColumns = true;
            Column = 0;
            // The title is already printed, so the columns begin below it.
            ColumnTop = ColumnBottom = Y;
        }
        // The outermost level whose group has to open before the next row: 0 opens them all, n
        // opens none. With three levels and a break at level 1, levels 1 and 2 open again while
        // level 0 goes on.
        int openFrom = 0;
        bool eof = false;
        while (!eof) {
            try {
                for (int lvl = openFrom; lvl < n; ++lvl) {
                    TppGroup* g = groups[lvl].get();
                    // The snapshot comes before the header and the page change, so a restart
                    // repeats both. Keep is still set after a restart, which stops the same group
                    // from being recorded a second time.
                    if (isMain && g->KeepTogether && !Keep) TakeSnapshot(r, lvl, g, values);
                    if (g->NewPage && PageHasContent()) NewPage();
                    values[lvl] = g->BreakValue();
                    // The calculations of a group start afresh before its header prints and before
                    // its first row is counted.
                    ResetFor(items, g);
                    PrintBand(g->HeaderBand);
                    OpenGroups.push_back(g);
                }
                openFrom = n;
                // Counted before the detail band, so a running total on a line includes that line.
                AccumulateRecord(items);
                const QVariant bm = p->GetBookmark();
                // The group's totals never start a page alone: its last row goes with them.
                if (isMain && HasFooters(groups)) {
                    // Looks one row ahead to learn which groups the current row closes, then
                    // returns to it. If a detail of 5 closes groups with footers of 8 and 10, Fit
                    // asks for 23.
                    p->Next();
                    const int closing = p->Eof() ? 0 : FirstBreak(groups, values);
                    p->GotoBookmark(bm);
                    for (int lvl = closing; lvl < n; ++lvl)
                        if (TppBand* f = groups[lvl]->FooterBand; f && f->Visible) {
                            FootersBelow += f->Height;
                            Closing.push_back(groups[lvl].get());
                        }
                }
                {
                    // Runs on an exception too; otherwise the repeated try after a restart would
                    // add the same heights again.
                    const auto done = qScopeGuard([this] {
                        FootersBelow = 0;
                        Closing.clear();
                    });
                    PrintBand(r.Band(TppBandKind::Detail));
                }
                // Page totals take the row after its band is placed. The band may have opened a
                // new page, which clears them, and the row belongs to the page it stands on.
                AccumulatePage(items);

                p->Next();
                eof = p->Eof();
                // The end of the data closes the groups at all levels.
                const int k = eof ? 0 : FirstBreak(groups, values);
                if (k < n) {
                    const QVariant next = p->GetBookmark();
                    p->GotoBookmark(bm);  // footers print with the last row of their group
                    // Footers print from the innermost group outwards, the reverse of the headers.
                    for (int lvl = n - 1; lvl >= k; --lvl) {
                        PrintBand(groups[lvl]->FooterBand);
                        OpenGroups.pop_back();
                        // The kept group is complete, so a later page break must not roll it back.
                        if (Keep && Keep->group == groups[lvl].get()) ReleaseKeep();
                    }
                    // The headers that open next read the first row of the new group.
                    if (!eof) p->GotoBookmark(next);
                }
                openFrom = k;
            } catch (const KeepTogetherRestart&) {
                // Snapshots are taken in the main report alone, so a subreport passes the
                // exception up to it.
                if (!Keep || &r != &R) throw;
                Restore(r, values, openFrom);
                eof = false;
            }
        }
        OpenGroups.resize(openBase);
        if (columns) {
            // The summary goes under the longest column, across the page.
            InColumns = false;
            Y = std::max(Y, ColumnBottom);
            Column = 0;
        }
        PrintBand(r.Band(TppBandKind::Summary));
    }

    static bool HasFooters(const std::vector<std::unique_ptr<TppGroup>>& groups) {
        return std::ranges::any_of(groups, [](const auto& g) { return g->FooterBand && g->FooterBand->Visible; });
    }
    // The outermost group the current row leaves; the count of groups when it leaves none.
    static int FirstBreak(const std::vector<std::unique_ptr<TppGroup>>& groups, const std::vector<QVariant>& values) {
        const int n = static_cast<int>(groups.size());
        // An outer change ends the groups inside it even when their own values stay the same.
        // After the values A, 1 a row with B, 1 gives 0 and closes both levels, while A, 2 gives 1
        // and closes the inner one.
        for (int lvl = 0; lvl < n; ++lvl)
            if (!SameBreak(groups[lvl]->BreakValue(), values[lvl])) return lvl;
        return n;
    }

    void TakeSnapshot(TppCustomReport& r, int lvl, TppGroup* g, const std::vector<QVariant>& values) {
        Snapshot s;
        s.pageCount = Pages->Pages.size();
        s.commandCount = Cur().Commands.size();
        s.y = Y;
        s.bookmark = r.DataPipeline->GetBookmark();
        for (TppComponent* c : Calcs) {
            if (auto* calc = ItemAs<TppDBCalc>(c)) s.calcs.push_back({calc->Total, calc->Count});
            else if (auto* v = ItemAs<TppVariable>(c)) s.values.push_back(v->Value);
        }
        (void)values;
        s.open = OpenGroups;
        s.level = lvl;
        s.group = g;
        // Decides whether the group may still be moved: at the top of a page it flows, elsewhere a
        // page break sends it to a fresh page.
        s.atPageTop = !PageHasContent();
        s.column = Column;
        s.columnTop = ColumnTop;
        s.columnBottom = ColumnBottom;
        Keep = s;
    }

    void Restore(TppCustomReport& r, std::vector<QVariant>& values, int& openFrom) {
        // A reference into Keep, so setting atPageTop below changes the snapshot that NewPage and
        // EndPage look at.
        Snapshot& s = *Keep;
        // For a group that began on page 3 after 40 commands, the list is cut to 3 pages and the
        // third page to 40 commands. ClosedPages becomes 2, EndPage finishes page 3 and StartPage
        // opens page 4 for the group.
        Pages->Pages.resize(s.pageCount);
        Cur().Commands.resize(s.commandCount);
        Y = s.y;
        Column = s.column;
        ColumnTop = s.columnTop;
        ColumnBottom = s.columnBottom;
        Bottom = R.PageHeight() - R.MarginBottom - FooterHeight();
        // Returns to the group's first row, which the loop in RunReport then prints again.
        r.DataPipeline->GotoBookmark(s.bookmark);
        size_t ci = 0, vi = 0;
        for (TppComponent* c : Calcs) {
            if (auto* calc = ItemAs<TppDBCalc>(c)) { calc->Total = s.calcs[ci].first; calc->Count = s.calcs[ci].second; ++ci; }
            else if (auto* v = ItemAs<TppVariable>(c)) v->Value = s.values[vi++];
        }
        OpenGroups = s.open;
        // The loop goes on by opening groups from this level, the outer ones being still open.
        openFrom = s.level;
        (void)values;
        // the group starts on a fresh page and is then allowed to flow
        s.atPageTop = true;
        // The page the group began on is open again and must not count as finished until EndPage
        // has printed its footer.
        ClosedPages = s.pageCount - 1;
        EndPage(false);
        StartPage(true);
    }

    void ReleaseKeep() {
        Keep.reset();
        // Pages finished while the group could still move were held back, and they go out now.
        Announce();
    }

    void ResetFor(const std::vector<TppComponent*>& items, TppGroup* g) {
        for (TppComponent* c : items) {
            if (auto* calc = ItemAs<TppDBCalc>(c); calc && calc->ResetGroup == g) calc->Reset();
            // An invalid value marks the variable as not yet computed for the new group.
            if (auto* v = ItemAs<TppVariable>(c); v && v->ResetGroup == g) v->Value = QVariant();
        }
    }

    void AccumulateRecord(const std::vector<TppComponent*>& items) {
        for (TppComponent* c : items) {
            // Calculations that restart on each page are left to AccumulatePage, which runs after
            // the band is placed.
            if (auto* calc = ItemAs<TppDBCalc>(c); calc && !calc->ResetOnPage) calc->Accumulate();
            else if (auto* v = ItemAs<TppVariable>(c); v && v->OnCalc) v->OnCalc(v, v->Value);
        }
    }

    void AccumulatePage(const std::vector<TppComponent*>& items) {
        for (TppComponent* c : items)
            if (auto* calc = ItemAs<TppDBCalc>(c); calc && calc->ResetOnPage) calc->Accumulate();
    }

    // ---- bands --------------------------------------------------------------
    struct Laid {
        // The measured layout of an item for one printing. The component's own Top and Height stay
        // as designed, so growth on one row does not carry over to the next.
        TppComponent* item;
        double height;  // after stretching
        QStringList lines;
        double top = 0;  // after shifting below a grown item
    };

    // Items that keep their distance below a grown anchor move down with it.
    static void ApplyShifts(std::vector<Laid>& laid) {
        // An item may hang on one that is itself shifted, so the passes repeat until nothing
        // moves. Their number is limited by the number of items, which ends the loop even if two
        // items refer to each other.
        for (size_t pass = 0; pass < laid.size(); ++pass) {
            bool moved = false;
            for (Laid& l : laid) {
                TppComponent* a = l.item->ShiftRelativeTo;
                if (!a) continue;
                for (const Laid& anchor : laid) {
                    if (anchor.item != a) continue;
                    // The designed gap is kept: an anchor at 0 with height 5 that grew to 12 moves
                    // an item designed at 6 down to 0 + 12 + 1 = 13. If the anchor is not among
                    // the laid items, the item stays where it is.
                    const double top = anchor.top + anchor.height + (l.item->Top - (a->Top + a->Height));
                    if (std::abs(top - l.top) > 1e-12) {
                        l.top = top;
                        moved = true;
                    }
                    break;
                }
            }
            if (!moved) break;
        }
    }

    static bool EffectiveVisible(TppComponent* c) {
        // A hidden region hides what lies in it, through any number of nested regions.
        for (TppComponent* x = c; x; x = x->Region) if (!x->Visible) return false;
        return true;
    }

    // Fires item events and measures; returns the visible items.
    std::vector<Laid> Prepare(TppBand* b, const std::function<bool(TppComponent*)>& take = {}) {
        // The handlers run for the chosen items before the first one is measured, so a handler can
        // still change the text or visibility of another item. Hidden items get the event too and
        // may show themselves.
        for (auto& c : b->Objects)
            if (c->OnPrint && (!take || take(c.get()))) c->OnPrint(c.get());
        std::vector<Laid> out;
        for (auto& up : b->Objects) {
            TppComponent* c = up.get();
            if (take && !take(c)) continue;
            if (!EffectiveVisible(c)) continue;
            Laid l{c, c->Height, {}, c->Top};
            if (auto* t = ItemAs<TppCustomText>(c)) {
                const QString text = t->GetText();
                if (t->WordWrap) {
                    l.lines = WrapText(t->Font, text, t->Width);
                    // Stretching makes an item taller but not shorter: three lines of 4 in a
                    // height of 5 give 12, and one line leaves the 5.
                    if (t->Stretch) l.height = std::max(c->Height, l.lines.size() * LineHeight(t->Font));
                } else {
                    l.lines = QStringList{text};
                }
            } else if (auto* m = ItemAs<TppMemo>(c)) {
                // A memo's lines are wrapped one by one, so its own line breaks are kept.
                for (const QString& line : m->GetLines())
                    l.lines += m->WordWrap ? WrapText(m->Font, line, m->Width) : QStringList{line};
                if (m->Stretch) l.height = std::max(c->Height, l.lines.size() * LineHeight(m->Font));
            }
            out.push_back(std::move(l));
        }
        ApplyShifts(out);
        return out;
    }

    // Bands with no subreport: one block placed whole (moved to a new page when it does not fit).
    void PrintFixedBand(TppBand* b) {
        // Places the band at Y without asking Fit, since it is called while a page or column is
        // being opened or closed and another break must not start there.
        if (!b) return;
        if (b->BeforeGenerate) b->BeforeGenerate(b);
        if (b->BeforePrint) b->BeforePrint(b);
        // Visibility is read after the two events, so their handlers can decide it; a hidden band
        // takes no room.
        if (!b->Visible) return;
        auto laid = Prepare(b);
        double h = b->Height;
        if (b->Dynamic)
            for (const Laid& l : laid)
                if ((l.item->Stretch || l.item->ShiftRelativeTo) && !ItemAs<TppSubReport>(l.item))
                    h = std::max(h, l.top + l.height);
        Emit(laid, b, 0, b->Height, h, 0);
        Y += h;
        if (b->AfterPrint) b->AfterPrint(b);
    }

    void Fit(double h) {
        if (InFooter) return;
        // A band that does not fit an empty page is printed there all the same, as a further page
        // would offer no more room. With Y at 260 and Bottom at 272, a band of 15 moves on and one
        // of 12 stays.
        if (Y + h > Bottom + 1e-9 && PageHasContent()) NewPage();
    }

    void PrintBand(TppBand* b) {
        if (!b) return;
        bool hasSub = false;
        for (auto& c : b->Objects) if (ItemAs<TppSubReport>(c.get())) hasSub = true;
        if (!hasSub) {
            if (b->BeforeGenerate) b->BeforeGenerate(b);
            if (b->BeforePrint) b->BeforePrint(b);
            if (!b->Visible) return;
            // Measuring comes before Fit, which needs the grown height, and Emit comes after it,
            // because a new page or column changes Y.
            auto laid = Prepare(b);
            double h = b->Height;
            if (b->Dynamic)
                for (const Laid& l : laid)
                    if (l.item->Stretch || l.item->ShiftRelativeTo) h = std::max(h, l.top + l.height);
            if (b->Kind == TppBandKind::Summary && b->NewPage && PageHasContent()) NewPage();
            // The last detail row of a group asks for room for the closing footers as well, but Y
            // moves by its own height alone. Detail bands of subreports do not add them.
            Fit(b->Kind == TppBandKind::Detail && b->Report == &R ? h + FootersBelow : h);
            Emit(laid, b, 0, b->Height, h, 0);
            Y += h;
            if (b->AfterPrint) b->AfterPrint(b);
            return;
        }
        // A band with subreports prints in pieces: the items above the first
        // subreport, each subreport flowing over pages, then the items below,
        // shifted by how much the subreports grew or shrank.
        if (b->BeforeGenerate) b->BeforeGenerate(b);
        if (b->BeforePrint) b->BeforePrint(b);
        if (!b->Visible) return;
        std::vector<TppSubReport*> subs;
        for (auto& c : b->Objects)
            if (auto* s = ItemAs<TppSubReport>(c.get())) subs.push_back(s);
        // The pieces are printed from top to bottom, whatever order the subreports were added in.
        std::sort(subs.begin(), subs.end(), [](auto* a, auto* c) { return a->Top < c->Top; });
        // Items are worked out in the order they print: those under a subreport after it
        // ran, so that a total under the lines reads what the lines added up.  Subreports
        // and regions (which may hold them) are decided at the start.
        const double firstSub = subs.front()->Top;
        const auto early = [firstSub](TppComponent* c) {
            return c->Top < firstSub - 1e-9 || ItemAs<TppSubReport>(c) || ItemAs<TppRegion>(c);
        };
        auto laid = Prepare(b, early);
        const auto later = [&laid, b, &early, this](double lo, double hi) {
            auto more = Prepare(b, [lo, hi, &early](TppComponent* c) {
                return !early(c) && c->Top >= lo - 1e-9 && c->Top < hi - 1e-9;
            });
            for (Laid& l : more) laid.push_back(std::move(l));
        };
        // The designed position up to which the band has been printed. Designed positions are
        // compared with it, while Y follows what was really printed.
        double from = 0;
        for (TppSubReport* s : subs) {
            // items between the previous piece and this subreport
            if (s != subs.front()) later(from, s->Top);
            // Subreports that overlap in height have no piece between them.
            if (s->Top > from) {
                Fit(s->Top - from);
                Emit(laid, b, from, s->Top, s->Top - from, from);
                Y += s->Top - from;
            }
            // The designed height is skipped even when the subreport is hidden or has no rows, so
            // what follows closes up. With a subreport at 10 and height 5, an item designed at 16
            // prints 1 below the subreport's last line.
            from = s->Top + s->Height;
            if (!EffectiveVisible(s)) continue;
            TppChildReport* child = s->Child.get();
            if (child->DataPipeline && !child->PrintWhenEmpty && !child->DataPipeline->HasRows()) continue;
            const double saveLeft = ChildLeft;
            // Added to the offset so far, so a subreport inside another is indented by both.
            ChildLeft += s->Left;
            RunReport(*child);
            ChildLeft = saveLeft;
        }
        // The large upper limit stands for the end of the band, and takes in items placed below
        // its designed height.
        later(from, 1e9);
        // Nothing is left when the last subreport reaches the bottom of the band, unless a
        // stretched or shifted item below it needs room.
        double rest = std::max(0.0, b->Height - from);
        for (const Laid& l : laid)
            if (l.item->Top >= from && (l.item->Stretch || l.item->ShiftRelativeTo) && !ItemAs<TppSubReport>(l.item))
                rest = std::max(rest, l.top - from + l.height);
        if (rest > 0) {
            Fit(rest);
            Emit(laid, b, from, 1e9, rest, from);
            Y += rest;
        }
        if (b->AfterPrint) b->AfterPrint(b);
    }
    double ChildLeft = 0;

    // Emits the items whose top lies in [from, to) at the current Y, shifted up by shift.
    void Emit(const std::vector<Laid>& laid, TppBand* b, double from, double to, double pieceHeight, double shift) {
        const double x0 = R.MarginLeft + ChildLeft + (InColumns && !InFooter ? Column * ColumnStep() : 0);
        for (const Laid& l : laid) {
            TppComponent* c = l.item;
            if (ItemAs<TppSubReport>(c)) continue;
            // The designed top decides the piece, not the shifted one. An item exactly at the end
            // of a piece belongs to the next, so it is not drawn twice.
            if (c->Top < from - 1e-9 || c->Top >= to - 1e-9) continue;
            // Built in place at the end of the page's list (a command is large), taken
            // off again when the component draws nothing.
            std::vector<TppDrawCommand>& list = Cur().Commands;
            // The reference is valid while the list does not grow, so no other command may be
            // added before this one is finished.
            TppDrawCommand& cmd = list.emplace_back();
            cmd.Component = c;
            double h = l.height;
            // Such a shape reaches to the bottom of the printed piece: in a piece of 12, one that
            // begins at 2 becomes 10 high.
            if (auto* sh = ItemAs<TppShape>(c); sh && sh->ParentHeight) h = pieceHeight - (l.top - shift);
            if (auto* ln = ItemAs<TppLine>(c); ln && ln->ParentHeight) h = pieceHeight - (l.top - shift);
            cmd.Rect = QRectF(x0 + c->Left, Y + l.top - shift, c->Width, h);
            if (auto* t = ItemAs<TppCustomText>(c)) {
                cmd.Kind = TppDrawKind::Text;
                cmd.Lines = l.lines;
                cmd.Font = t->Font;
                cmd.Alignment = t->TextAlignment;
                cmd.Transparent = t->Transparent;
                cmd.BackColor = t->Color;
                if (t->AutoSize && cmd.Lines.size() == 1) {
                    const double w = TextWidth(t->Font, cmd.Lines[0]);
                    // Right-aligned text keeps its right edge and gives up room on the left; other
                    // alignments keep the left edge.
                    if (t->TextAlignment == TppAlignment::Right) cmd.Rect.setLeft(cmd.Rect.right() - w);
                    else cmd.Rect.setWidth(w);
                }
                if (ItemAs<TppSystemVariable>(c)) {
                    for (QString& s : cmd.Lines) {
                        // The page number is known now. The total is not known until the run ends,
                        // so %2 stays in the text and the command is marked.
                        s.replace("%1", QString::number(Cur().PageNo));
                        if (s.contains("%2")) cmd.PageCountText = true;
                    }
                }
            } else if (auto* m = ItemAs<TppMemo>(c)) {
                cmd.Kind = TppDrawKind::Text;
                cmd.Lines = l.lines;
                cmd.Font = m->Font;
                cmd.Alignment = m->TextAlignment;
                cmd.Transparent = m->Transparent;
                cmd.BackColor = m->Color;
            } else if (auto* ln = ItemAs<TppLine>(c)) {
                cmd.Kind = TppDrawKind::Line;
                cmd.PenColor = ln->PenColor;
                cmd.PenWidth = ln->Weight;
                // A copy, as the rectangle is replaced by one without height or width that marks
                // the chosen edge.
                QRectF r = cmd.Rect;
                switch (ln->Position) {
                case TppLinePosition::Top: cmd.Rect = QRectF(r.left(), r.top(), r.width(), 0); break;
                case TppLinePosition::Bottom: cmd.Rect = QRectF(r.left(), r.bottom(), r.width(), 0); break;
                case TppLinePosition::Left: cmd.Rect = QRectF(r.left(), r.top(), 0, r.height()); break;
                case TppLinePosition::Right: cmd.Rect = QRectF(r.right(), r.top(), 0, r.height()); break;
                }
            } else if (auto* sh = ItemAs<TppShape>(c)) {
                if (sh->BrushClear && sh->PenClear) {
                    list.pop_back();  // a plain region frame
                    continue;
                }
                cmd.Kind = TppDrawKind::Shape;
                cmd.ShapeType = sh->ShapeType;
                cmd.BrushColor = sh->BrushColor;
                cmd.BrushClear = sh->BrushClear;
                cmd.PenColor = sh->PenColor;
                cmd.PenWidth = sh->PenWidth;
                cmd.PenClear = sh->PenClear;
            } else if (auto* img = ItemAs<TppImage>(c)) {
                cmd.Kind = TppDrawKind::Image;
                if (auto* dbi = ItemAs<TppDBImage>(c)) {
                    // An item without its own pipeline reads from that of the report its band
                    // belongs to.
                    TppDataPipeline* p = dbi->DataPipeline ? dbi->DataPipeline : b->Report->DataPipeline;
                    cmd.Image = p ? DecodeImage(p->GetFieldValue(dbi->DataField)) : QImage();
                } else {
                    cmd.Image = img->Picture;
                }
                // An empty field or a picture that cannot be decoded leaves no command on the
                // page.
                if (cmd.Image.isNull()) {
                    list.pop_back();
                    continue;
                }
                if (img->MaintainAspectRatio) {
                    const double ar = double(cmd.Image.width()) / std::max(1, cmd.Image.height());
                    double w = cmd.Rect.width(), hh = cmd.Rect.height();
                    // The picture is fitted into its box and keeps the upper left corner: 200 by
                    // 100 pixels in a box of 30 by 30 gives 30 by 15.
                    if (w / hh > ar) w = hh * ar; else hh = w / ar;
                    cmd.Rect.setSize(QSizeF(w, hh));
                }
            } else if (auto* cb = ItemAs<TppCheckBox>(c)) {
                cmd.Kind = TppDrawKind::CheckBox;
                cmd.Checked = cb->Checked;
                if (auto* dcb = ItemAs<TppDBCheckBox>(c)) {
                    TppDataPipeline* p = dcb->DataPipeline ? dcb->DataPipeline : b->Report->DataPipeline;
                    // The field is compared as text with the value that stands for true; without a
                    // pipeline the box stays unchecked.
                    cmd.Checked = p && p->GetFieldValue(dcb->DataField).toString() == dcb->BooleanTrue;
                }
                cmd.PenColor = Qt::black;
            } else {
                list.pop_back();
                continue;
            }
            // Called last, so the handler sees the finished command and what it changes is not
            // overwritten here.
            if (c->OnDrawCommandCreate) c->OnDrawCommandCreate(c, cmd);
        }
    }
};

}  // namespace

std::shared_ptr<TppPageList> TppReport::Generate(const TppGenerateOptions& options) {
    // Puts the previous value back on every way out, also when an event handler throws.
    QScopedValueRollback busy(Generating, true);
    // A request left over from an earlier run would otherwise stop this one at its first page.
    CancelRequested = false;
    Engine e(*this, options);
    return e.Run();
}

}  // namespace qvn::report
