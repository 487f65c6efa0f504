// The engine on small layouts: names, empty data, group breaks, keep-together,
// page boundaries, cancel, device-only items, clickable cells, master-detail.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include "QtPrint.h"
#include "platform/report/ItemCast.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/report/Viewer.h"

using namespace qvn::report;

namespace {

// Texts come in the order in which they were drawn, with the lines of a wrapped item joined into
// one entry; shapes and other commands are left out.
QStringList Texts(const TppPage& page) {
    QStringList out;
    for (const auto& c : page.Commands)
        if (c.Kind == TppDrawKind::Text) out << c.Lines.join("\n");
    return out;
}

// Searches page by page and returns the first exact match. The pointer leads into `pl` and is good
// for as long as that list lives unchanged. On a miss the result is null and `pageIndex` keeps its
// old value.
const TppDrawCommand* FindText(const TppPageList& pl, const QString& text, int* pageIndex = nullptr) {
    for (size_t p = 0; p < pl.Pages.size(); ++p)
        for (const auto& c : pl.Pages[p].Commands)
            if (c.Kind == TppDrawKind::Text && c.Lines.join("\n") == text) {
                if (pageIndex) *pageIndex = static_cast<int>(p);
                return &c;
            }
    return nullptr;
}

// A plain list: detail 0.5", footer 0.5", summary 0.5" on Letter with 0.5" margins:
// 19 detail rows fill a page.
struct PlainList {
    // QTY runs 1, 2, 3, 4, 5 and starts again, so the expected totals can be worked out from the
    // row number. Letter height 11" less 1" of margins and the 0.5" footer leaves 9.5", which is
    // 19 rows of 0.5".
    explicit PlainList(int rows) {
        for (int i = 0; i < rows; ++i) Data.AppendRow({i + 1, (i % 5) + 1});
        R.DataPipeline = &Data;
        R.MarginTop = R.MarginBottom = R.MarginLeft = R.MarginRight = 0.5;
        auto* d = R.DetailBand();
        d->Height = 0.5;
        d->Add<TppDBText>("ppNo", 0, 0, 1, 0.2)->DataField = "NO";
        d->Add<TppDBText>("ppQty", 2, 0, 1, 0.2)->DataField = "QTY";
        auto* s = R.SummaryBand();
        s->Height = 0.5;
        Total = s->Add<TppDBCalc>("ppTotal", 2, 0, 1, 0.2);
        Total->DataField = "QTY";
        // The prefix keeps a total apart from a detail row that happens to print the same number.
        Total->OnGetText = [](TppComponent*, QString& t) { t = "TOTAL " + t; };
        auto* f = R.FooterBand();
        f->Height = 0.5;
        PageTotal = f->Add<TppDBCalc>("ppPageTotal", 2, 0, 1, 0.2);
        PageTotal->DataField = "QTY";
        // This sum starts again on each page, while ppTotal runs through the whole report;
        // together they show that no row is counted on two pages.
        PageTotal->ResetOnPage = true;
        PageTotal->OnGetText = [](TppComponent*, QString& t) { t = "PAGE " + t; };
    }
    // Declared before the report that points to it, so it is destroyed after the report.
    TppTablePipeline Data{"ppDBList", {"NO", "QTY"}};
    TppReport R{"ppList"};
    TppDBCalc* Total = nullptr;
    TppDBCalc* PageTotal = nullptr;
};

}  // namespace

TEST(ReportLayout, FindsItemsByNameAndTagAndNullForMissing) {
    TppReport r("ppReport");
    auto* l = r.TitleBand()->Add<TppLabel>("ppLabelOne");
    l->Tag = 14;
    // The search goes into subreports: the item inside this one is found by name and by tag from
    // the outer report.
    auto* sub = r.DetailBand()->Add<TppSubReport>("ppSub");
    auto* inner = sub->Report()->DetailBand()->Add<TppDBText>("ppInner");
    inner->Tag = 14;
    EXPECT_EQ(r.FindComponent("pplabelone"), l);
    EXPECT_EQ(r.Find<TppDBText>("ppInner"), inner);
    // The name exists but belongs to a TppDBText; the typed search must answer null and not hand
    // out a wrong cast.
    EXPECT_EQ(r.Find<TppLabel>("ppInner"), nullptr);
    EXPECT_EQ(r.FindComponent("ppDangerUN"), nullptr);
    EXPECT_EQ(r.FindComponent(""), nullptr);
    EXPECT_EQ(r.FindByTag(14).size(), 2u);
    EXPECT_TRUE(r.FindByTag(99).empty());
}

TEST(ReportLayout, NameSharedByItemsFindsTheFirstInPrintOrder) {
    // Bands made out of print order, an item inside a subreport before a later band's
    // item of the same name: the band order and the nesting decide, not the making.
    TppReport r("ppReport");
    // The footer item is made first and the summary item near the end, yet both print after the
    // detail band. The item in the subreport's title band comes first in print order and has to
    // win.
    auto* group = r.AddGroup("ppGroup", "NO");
    group->FooterBand->Add<TppLabel>("ppShared");
    auto* detail = r.DetailBand()->Add<TppSubReport>("ppSub");
    auto* nested = detail->Report()->TitleBand()->Add<TppLabel>("PPSHARED");
    auto* nestedOnly = detail->Report()->DetailBand()->Add<TppLabel>("ppNested");
    auto* header = group->HeaderBand->Add<TppLabel>("ppHeaderOnly");
    r.SummaryBand()->Add<TppLabel>("ppshared");
    auto* title = r.TitleBand()->Add<TppLabel>("ppTitle");
    // Names are compared whole and without regard to case: neither the shorter "ppTitl" nor the
    // longer "ppTitle2" may find "ppTitle".
    const struct {
        const char* name;
        TppComponent* expected;
    } cases[] = {{"ppShared", nested}, {"ppNested", nestedOnly}, {"ppheaderonly", header},
                 {"ppTitle", title},   {"ppTitl", nullptr},      {"ppTitle2", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(r.FindComponent(c.name), c.expected);
        // Walks the full item list by hand and takes the first match. Lookup by name and the order
        // of AllComponents must not drift apart, or an item found by name would differ from the
        // one a loop meets first.
        TppComponent* first = nullptr;
        for (TppComponent* item : r.AllComponents())
            if (!first && item->Name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) first = item;
        EXPECT_EQ(first, c.expected);
    }
}

namespace {
/// An item class of a program's own, two steps below a library class.
class TppWarningRegion : public TppRegion {
public:
    using TppRegion::TppRegion;
};

// dynamic_cast is the yardstick: ItemAs must return the same pointer, null included, for each pair
// of item and class.
template <class T>
void ExpectCastAsDynamic(TppComponent* item, const char* pass) {
    EXPECT_EQ(ItemAs<T>(item), dynamic_cast<T*>(item)) << typeid(*item).name() << " as " << typeid(T).name() << ", " << pass;
}
}  // namespace

TEST(ReportLayout, ItemClassTestsAnswerAsDynamicCastsWhateverWasAskedBefore) {
    std::vector<std::unique_ptr<TppComponent>> items;
    items.push_back(std::make_unique<TppLabel>());
    items.push_back(std::make_unique<TppDBText>());
    items.push_back(std::make_unique<TppDBCalc>());
    items.push_back(std::make_unique<TppVariable>());
    items.push_back(std::make_unique<TppSystemVariable>());
    items.push_back(std::make_unique<TppDBMemo>());
    items.push_back(std::make_unique<TppRegion>());
    // A class the library has never heard of, so an answer built on a fixed list of known classes
    // would fail here.
    items.push_back(std::make_unique<TppWarningRegion>());
    items.push_back(std::make_unique<TppLine>());
    items.push_back(std::make_unique<TppDBImage>());
    items.push_back(std::make_unique<TppDBCheckBox>());
    items.push_back(std::make_unique<TppSubReport>());
    // The second pass asks the same questions after all classes and items have been seen, so an
    // answer remembered from one of them and given for another would show as a difference.
    for (const char* pass : {"first", "again"})
        for (const auto& item : items) {
            TppComponent* c = item.get();
            ExpectCastAsDynamic<TppCustomText>(c, pass);
            ExpectCastAsDynamic<TppDBCalc>(c, pass);
            ExpectCastAsDynamic<TppVariable>(c, pass);
            ExpectCastAsDynamic<TppSystemVariable>(c, pass);
            ExpectCastAsDynamic<TppMemo>(c, pass);
            ExpectCastAsDynamic<TppShape>(c, pass);
            ExpectCastAsDynamic<TppRegion>(c, pass);
            ExpectCastAsDynamic<TppLine>(c, pass);
            ExpectCastAsDynamic<TppImage>(c, pass);
            ExpectCastAsDynamic<TppDBImage>(c, pass);
            ExpectCastAsDynamic<TppCheckBox>(c, pass);
            ExpectCastAsDynamic<TppDBCheckBox>(c, pass);
            ExpectCastAsDynamic<TppSubReport>(c, pass);
        }
    // A null item gives null and must not be looked into for its type.
    EXPECT_EQ(ItemAs<TppLabel>(static_cast<TppComponent*>(nullptr)), nullptr);
}

TEST(ReportLayout, EmptyPipelinePrintsTitleAndSummaryOrNothing) {
    for (bool printEmpty : {true, false}) {
        SCOPED_TRACE(printEmpty ? "print when empty" : "no print when empty");
        TppTablePipeline empty("ppEmpty", {"A"});
        TppReport r;
        r.DataPipeline = &empty;
        // The switch decides about the title and the summary. The detail band has no row to print
        // in either case, hence 2 texts or none.
        r.PrintWhenEmpty = printEmpty;
        r.TitleBand()->Add<TppLabel>("t")->Caption = "TITLE";
        r.DetailBand()->Add<TppDBText>("d")->DataField = "A";
        r.SummaryBand()->Add<TppLabel>("s")->Caption = "SUMMARY";
        auto pages = r.Generate();
        ASSERT_EQ(pages->Pages.size(), 1u);  // the page itself is always there
        const QStringList t = Texts(pages->Pages[0]);
        EXPECT_EQ(t.contains("TITLE"), printEmpty);
        EXPECT_EQ(t.contains("SUMMARY"), printEmpty);
        EXPECT_EQ(t.size(), printEmpty ? 2 : 0);
    }
}

TEST(ReportLayout, NullBreakValueIsOneGroupAndMissingFieldFailsBeforeAnyPage) {
    TppTablePipeline data("ppData", {"K", "V"});
    // Rows are grouped by neighbours, without sorting: two nulls (1+2=3), two "A" (3+4=7), then a
    // null again (5). The last one opens a group of its own and does not join the first, and null
    // followed by null is no break.
    for (auto [k, v] : std::vector<std::pair<QVariant, int>>{{QVariant(), 1}, {QVariant(), 2}, {"A", 3}, {"A", 4}, {QVariant(), 5}})
        data.AppendRow({k, v});
    TppReport r;
    r.DataPipeline = &data;
    TppGroup* g = r.AddGroup("ppGroupK", "K", false, true);
    auto* sum = g->FooterBand->Add<TppDBCalc>("ppSum");
    sum->DataField = "V";
    // Ties the sum to the group, so that it starts again at each break; otherwise the second
    // footer would print 10 and not 7.
    sum->ResetGroup = g;
    sum->OnGetText = [](TppComponent*, QString& t) { t = "SUM " + t; };
    r.DetailBand()->Add<TppDBText>("ppV")->DataField = "V";
    auto pages = r.Generate();
    const QStringList t = Texts(pages->Pages[0]);
    EXPECT_EQ(t.filter("SUM ").join(","), "SUM 3,SUM 7,SUM 5");

    // The break field is looked up when generation starts, not when the name is set, so the
    // failure belongs to Generate.
    g->BreakName = "NO_SUCH_FIELD";
    int pagesAdded = 0;
    TppGenerateOptions opt;
    opt.OnPageAdded = [&](const TppPageList&, int) { ++pagesAdded; };
    bool started = false;
    r.OnStartFirstPass = [&](TppCustomReport*) { started = true; };
    EXPECT_THROW(r.Generate(opt), EReportError);
    // The check has to come before the first-pass event and before any page, so a caller never
    // holds half a report and no start handler has run for nothing.
    EXPECT_EQ(pagesAdded, 0);
    EXPECT_FALSE(started);
}

TEST(ReportLayout, PageBoundaryTotalsAndFooterTable) {
    // rows, pages expected: 19 rows fill a page; the summary needs room of its own
    const std::vector<std::pair<int, int>> cases = {{1, 1}, {18, 1}, {19, 2}, {20, 2}, {37, 2}, {38, 3}, {57, 4}};
    // With 18 rows the summary takes the 19th place and stays on page one. With 19 rows the page
    // is full, and the summary alone opens page two. The same step comes again at 37 and 38 rows
    // (19+18 against 19+19), and 57 rows fill three pages and push the summary to a fourth.
    for (auto [rows, expectedPages] : cases) {
        SCOPED_TRACE(QString("%1 rows").arg(rows).toStdString());
        PlainList l(rows);
        auto pages = l.R.Generate();
        ASSERT_EQ(static_cast<int>(pages->Pages.size()), expectedPages);
        // The footer's top edge is at 10": paper height 11" less the bottom margin and the footer
        // band, 0.5" each.
        const double footerTop = 11 - 0.5 - 0.5;
        int grand = 0, pageSum = 0, rowsSeen = 0;
        // Worked out with the formula that PlainList uses for its QTY column; the two have to be
        // changed together.
        for (int i = 0; i < rows; ++i) grand += (i % 5) + 1;
        for (const auto& page : pages->Pages) {
            int onPage = 0;
            QString pageTotal;
            for (const auto& c : page.Commands) {
                // The page total lies inside the footer, so it leaves the loop before the overlap
                // check, which would always fail for it.
                if (c.Component == l.PageTotal) { pageTotal = c.Lines[0]; continue; }
                EXPECT_LE(c.Rect.bottom(), footerTop + 1e-9) << "overlaps the footer: " << c.Lines.join("").toStdString();
                if (c.Component && c.Component->Name == "ppQty") { onPage += c.Lines[0].toInt(); ++rowsSeen; }
            }
            // A page that holds nothing but the summary must show "PAGE 0", not the total of the
            // page before.
            EXPECT_EQ(pageTotal, QString("PAGE %1").arg(onPage)) << "page " << page.PageNo;
            pageSum += onPage;
        }
        // The sum alone could hide a lost row made up for by a repeated one, so the rows are
        // counted as well.
        EXPECT_EQ(rowsSeen, rows);
        EXPECT_EQ(pageSum, grand);
        EXPECT_NE(FindText(*pages, QString("TOTAL %1").arg(grand)), nullptr);
    }
}

TEST(ReportLayout, KeepTogetherMovesAGroupThatWouldSplit) {
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "keep together" : "free flow");
        TppTablePipeline data("ppData", {"G", "N"});
        // 30 rows give seven groups of four and one of two. A full group is 0.3 + 4 × 0.9 + 0.3 =
        // 4.2" high, so two fit on the 10" between the margins and the third starts at 8.4".
        for (int i = 0; i < 30; ++i) data.AppendRow({i / 4, i});  // groups of 4 rows of 0.9"
        TppReport r;
        r.DataPipeline = &data;
        r.MarginTop = r.MarginBottom = 0.5;
        TppGroup* g = r.AddGroup("ppG", "G", true, true);
        // Without it the third group prints its header and one row at the foot of the page and
        // goes on overleaf, which is the split that the free-flow case expects.
        g->KeepTogether = keep;
        g->HeaderBand->Height = 0.3;
        g->FooterBand->Height = 0.3;
        auto* total = g->FooterBand->Add<TppDBCalc>("ppCount");
        total->DBCalcType = TppDBCalcType::Count;
        total->ResetGroup = g;
        r.DetailBand()->Height = 0.9;
        auto* n = r.DetailBand()->Add<TppDBText>("ppN");
        n->DataField = "N";
        auto pages = r.Generate();
        // For each group the set of pages its rows were drawn on; more than one page means that
        // the group was split.
        std::map<int, std::set<int>> pagesOfGroup;
        for (size_t p = 0; p < pages->Pages.size(); ++p)
            for (const auto& c : pages->Pages[p].Commands)
                if (c.Component == n) pagesOfGroup[c.Lines[0].toInt() / 4].insert(static_cast<int>(p));
        int split = 0;
        for (auto& [grp, ps] : pagesOfGroup) split += ps.size() > 1;
        EXPECT_EQ(pagesOfGroup.size(), 8u);
        // The free-flow half proves that the data would really split, so the zero in the other
        // half means something.
        if (keep) EXPECT_EQ(split, 0);
        else EXPECT_GT(split, 0);
        // the counts stay right after a group was moved
        int counted = 0;
        // Moving a group to a new page may mean that its rows are laid out again. The group counts
        // still have to add up to 30, with no row counted twice.
        for (const auto& page : pages->Pages)
            for (const auto& c : page.Commands)
                if (c.Component == total) counted += c.Lines[0].toInt();
        EXPECT_EQ(counted, 30);
    }
}

TEST(ReportLayout, AGroupsTotalsStartNoPageWithoutItsLastRowAndHeader) {
    // A title of every height moves the breaks past every place a footer can fall.
    for (int step = 0; step <= 20; ++step) {
        // Heights from 0 to 1" in steps of 0.05", so that the page end falls at different places
        // within a group of 0.3 + 3 × 0.45 + 0.4 = 2.05".
        const double title = 0.05 * step;
        SCOPED_TRACE(QString("title %1").arg(title).toStdString());
        TppTablePipeline data("ppData", {"G", "N"});
        // Twenty groups of three rows. N is the row number, so N / 3 gives a row's group back from
        // its printed text.
        for (int i = 0; i < 60; ++i) data.AppendRow({i / 3, i});
        TppReport r;
        r.DataPipeline = &data;
        r.MarginTop = r.MarginBottom = 0.5;
        r.TitleBand()->Height = title;
        TppGroup* g = r.AddGroup("ppG", "G", true, true);
        g->HeaderBand->Height = 0.3;
        auto* head = g->HeaderBand->Add<TppDBText>("ppHead");
        head->DataField = "G";
        g->FooterBand->Height = 0.4;
        auto* sum = g->FooterBand->Add<TppDBCalc>("ppSum");
        sum->DataField = "N";
        sum->ResetGroup = g;
        r.DetailBand()->Height = 0.45;
        auto* n = r.DetailBand()->Add<TppDBText>("ppN");
        n->DataField = "N";
        auto pages = r.Generate();
        int footers = 0, rows = 0;
        for (const auto& page : pages->Pages) {
            // Headers and rows of the page are gathered first. The second loop can then ask about
            // the whole page, whatever the order of the commands.
            std::set<int> heads;
            std::map<int, int> rowsOfGroup;
            for (const auto& c : page.Commands) {
                if (c.Component == head) heads.insert(c.Lines[0].toInt());
                if (c.Component == n) {
                    ++rowsOfGroup[c.Lines[0].toInt() / 3];
                    ++rows;
                }
            }
            // The footer prints a sum and not its group, so the group is taken from the last row
            // drawn above it; -1 means that no row came before it on this page.
            int group = -1;
            for (const auto& c : page.Commands) {
                if (c.Component == n) group = c.Lines[0].toInt() / 3;
                if (c.Component != sum) continue;
                ++footers;
                // Group g holds rows 3g, 3g+1 and 3g+2, whose sum is 9g+3. For group 2 that is
                // 6+7+8 = 21, or 3 × (3 × 2 + 1).
                const int total = 3 * (3 * group + 1);
                EXPECT_EQ(c.Lines[0].toInt(), total) << "page " << page.PageNo;
                // count() looks without adding anything, so it has to come before the index below,
                // which would create an empty entry for a group with no rows here.
                EXPECT_TRUE(rowsOfGroup.count(group)) << "totals of group " << group << " alone on page " << page.PageNo;
                // A last row carried over with the totals comes under its header again.
                if (rowsOfGroup[group] == 1)
                    EXPECT_TRUE(heads.count(group)) << "totals of group " << group << " without its header on page "
                                                    << page.PageNo;
            }
        }
        // One footer for each group and each row once: carrying a last row over must neither
        // repeat it nor lose it.
        EXPECT_EQ(footers, 20);
        EXPECT_EQ(rows, 60);
    }
}

TEST(ReportLayout, CancelKeepsPagesMadeSoFarAndSkipsPrintingComplete) {
    PlainList l(200);
    int seen = 0;
    TppGenerateOptions opt;
    opt.OnPageAdded = [&](const TppPageList&, int) { ++seen; };
    // Asked during the run; it turns true once the third page has been added, and the three
    // finished pages are kept in an incomplete list.
    opt.Cancelled = [&] { return seen >= 3; };
    auto pages = l.R.Generate(opt);
    EXPECT_FALSE(pages->Complete);
    EXPECT_EQ(pages->Pages.size(), 3u);

    QTemporaryDir dir;
    bool complete = false;
    l.R.OnPrintingComplete = [&](TppReport*) { complete = true; };
    // `seen` is still 3 from the run above, so the first three calls go by with 3, 4 and 5, and
    // the fourth cancels in the middle of the report. The counter moves only while the report is
    // generating.
    l.R.OnEndPage = [&](TppCustomReport* s) { if (l.R.Generating && seen++ > 5) static_cast<TppReport*>(s)->Cancel(); };
    const QString file = dir.filePath("cancelled.pdf");
    // A cancelled print leaves no file behind and does not report completion, so nothing that
    // follows a finished print is set off.
    EXPECT_EQ(l.R.PrintToPdf(file), TppPrintResult::Cancelled);
    EXPECT_FALSE(complete);
    EXPECT_FALSE(QFile::exists(file));
    // With the handler gone the same report prints to the end, which shows that the cancelled
    // state does not stick to it.
    l.R.OnEndPage = nullptr;
    EXPECT_EQ(l.R.PrintToPdf(file), TppPrintResult::Completed);
    EXPECT_TRUE(complete);
}

// A yielding run lets waiting events through once per page; a timer that is always due
// (a poll, a busy peer) must not hold each page for a stretch of the clock.
TEST(ReportLayout, YieldingGenerationLetsEventsThroughOncePerPage) {
    PlainList l(200);
    int pages = 0, fired = 0;
    QTimer always;
    // A Qt timer with interval 0 is due again each time events are processed, so it can keep an
    // event loop busy without end.
    always.setInterval(0);
    QObject::connect(&always, &QTimer::timeout, [&] { ++fired; });
    always.start();
    TppGenerateOptions opt;
    // The run itself has to process events; nothing else here does so between start() and stop(),
    // and without it the timer would not fire at all.
    opt.Yield = true;
    opt.OnPageAdded = [&](const TppPageList&, int) { ++pages; };
    auto list = l.R.Generate(opt);
    always.stop();
    ASSERT_TRUE(list->Complete);
    // 200 rows take several pages; with fewer the bound below would say little.
    ASSERT_GE(pages, 3);
    EXPECT_GE(fired, 1);
    // The upper bound leaves room for a few extra deliveries, three for each page. A run that
    // processes events for a length of time on each page would let the timer fire far more often.
    EXPECT_LE(fired, 3 * pages);
}

TEST(ReportLayout, ScreenOnlyMarkerAndClickableCells) {
    TppTablePipeline data("ppTickets", {"TICKET_ID", "TICKET_UNIQUENUM"});
    data.AppendRow({"DT-1", 501});
    data.AppendRow({"DT-2", 0});
    TppReport r;
    r.DataPipeline = &data;
    auto* d = r.DetailBand();
    auto* marker = d->Add<TppShape>("ppMarker", 0, 0, 1, 0.2);
    // Runs for the marker of each row before it is drawn and decides by the target device, so the
    // same design shows the marker on screen and leaves it out of a PDF.
    marker->OnPrint = [&](TppComponent* s) { s->Height = 0.12; s->Visible = r.DeviceType == "Screen"; };
    auto* cell = d->Add<TppDBText>("ppTicketId", 0, 0, 1, 0.2);
    cell->DataField = "TICKET_ID";
    // The row's key is stored in the command while the pipeline still stands on that row. By the
    // time of a click the pipeline has moved on, and asking it then would give another row's key.
    cell->OnDrawCommandCreate = [](TppComponent* s, TppDrawCommand& cmd) {
        auto* t = static_cast<TppDBText*>(s);
        cmd.Tag = t->Pipeline()->GetFieldValue("TICKET_UNIQUENUM");
    };
    QList<int> clicked;
    // Changes the data, not the pages: the new text appears once the viewer refreshes. A key of 0
    // is passed over in the list of clicks.
    cell->OnDrawCommandClick = [&](TppComponent*, TppDrawCommand& cmd) {
        if (cmd.Tag.toInt() > 0) clicked << cmd.Tag.toInt();
        data.SetValue(0, "TICKET_ID", "DT-1 REPRINTED");
    };
    auto countShapes = [](const TppPageList& pl) {
        int n = 0;
        for (const auto& c : pl.Pages[0].Commands) n += c.Kind == TppDrawKind::Shape;
        return n;
    };
    // Two rows with one marker each on the screen, none in the file.
    EXPECT_EQ(countShapes(*r.Generate({})), 2);
    TppGenerateOptions pdf;
    pdf.DeviceType = "PDFFile";
    EXPECT_EQ(countShapes(*r.Generate(pdf)), 0);

    TppViewer viewer;
    viewer.resize(800, 1000);
    viewer.SetReport(&r);
    viewer.Generate();
    ASSERT_EQ(viewer.PageCount(), 1);
    const TppDrawCommand* c1 = FindText(*viewer.Pages(), "DT-1");
    const TppDrawCommand* c2 = FindText(*viewer.Pages(), "DT-2");
    ASSERT_TRUE(c1 && c2);
    // The centres are copied out as plain points, since the commands belong to the viewer's
    // present pages and Refresh makes new ones.
    const QPointF p1 = c1->Rect.center(), p2 = c2->Rect.center();
    EXPECT_TRUE(viewer.ClickAt(p1));
    EXPECT_TRUE(viewer.ClickAt(p2));  // key 0: taken, does nothing
    // Nothing was drawn at this place, so the click is not taken. The cell with key 0 did take its
    // click, although no ticket was behind it.
    EXPECT_FALSE(viewer.ClickAt(QPointF(7, 10)));
    EXPECT_EQ(clicked, QList<int>{501});
    viewer.Refresh();
    EXPECT_NE(FindText(*viewer.Pages(), "DT-1 REPRINTED"), nullptr);
}

TEST(ReportLayout, MasterDetailSubreportRerunsPerMasterRow) {
    TppTablePipeline master("ppMaster", {"ID", "NAME"});
    master.AppendRow({1, "ONE"});
    master.AppendRow({2, "TWO"});
    master.AppendRow({3, "THREE"});
    // Master rows 1 and 3 have detail rows, row 2 has none, which gives the case of an empty
    // subreport between two filled ones.
    TppTablePipeline detail("ppDetail", {"MASTER_ID", "ITEM"});
    detail.AppendRow({1, "a"});
    detail.AppendRow({1, "b"});
    detail.AppendRow({3, "c"});
    detail.MasterDataPipeline = &master;
    // Each link names the detail field first and the master field second. The subreport shows the
    // rows whose MASTER_ID equals the ID of the master row being printed.
    detail.MasterFieldLinks = {{"MASTER_ID", "ID"}};
    TppReport r;
    r.DataPipeline = &master;
    auto* d = r.DetailBand();
    d->Height = 0.6;
    d->Add<TppDBText>("ppName", 0, 0, 2, 0.2)->DataField = "NAME";
    auto* sub = d->Add<TppSubReport>("ppSub", 0, 0.2, 8, 0.2);
    sub->Report()->DataPipeline = &detail;
    sub->Report()->DetailBand()->Height = 0.2;
    sub->Report()->DetailBand()->Add<TppDBText>("ppItem", 1, 0, 1, 0.2)->DataField = "ITEM";
    // Designed right under the subreport, so it moves down when the subreport grows and up when it
    // is empty.
    d->Add<TppLabel>("ppAfter", 0, 0.4, 2, 0.2)->Caption = "END";
    auto pages = r.Generate();
    EXPECT_EQ(Texts(pages->Pages[0]).join(" "), "ONE a b END TWO END THREE c END");
    // the empty subreport took no space: "END" follows "TWO" at the designed gap
    const auto& cmds = pages->Pages[0].Commands;
    double twoTop = 0, endAfterTwo = 0;
    // The command after "TWO" is its "END", because the empty subreport draws nothing between
    // them.
    for (size_t i = 0; i < cmds.size(); ++i)
        if (cmds[i].Lines.value(0) == "TWO") { twoTop = cmds[i].Rect.top(); endAfterTwo = cmds[i + 1].Rect.top(); }
    // The label is designed 0.4" below the name, and 0.2" of that is the subreport's height. With
    // the subreport gone 0.2" remain.
    EXPECT_NEAR(endAfterTwo - twoTop, 0.2, 1e-9);

    // A memo under the subreport is worked out after the subreport ran: it reads what the
    // subreport's rows added up for this master row, and the text above it does not.
    int running = 0;
    // Runs for each detail row and adds one to `running`, so the number printed beside an item is
    // its place within the master row.
    auto* each = sub->Report()->DetailBand()->Add<TppVariable>("ppCount", 3, 0, 1, 0.2);
    each->OnCalc = [&running](TppComponent*, QVariant& v) { v = ++running; };
    // Placed beside the name and above the subreport, so it has to be worked out before the
    // subreport adds anything.
    auto* above = d->Add<TppMemo>("ppAbove", 4, 0, 2, 0.2);
    above->OnGetMemo = [&running](TppComponent*, QStringList& lines) { lines = {QString("BEFORE %1").arg(running)}; };
    auto* total = d->Add<TppMemo>("ppTotal", 4, 0.4, 2, 0.2);
    total->OnGetMemo = [&running](TppComponent*, QStringList& lines) {
        lines = {QString("LINES %1").arg(running)};
        running = 0;
    };
    const QString texts = Texts(r.Generate()->Pages[0]).join(" ");
    // ONE has a and b, so its count is 2; TWO has nothing and gives 0; THREE starts again at 1.
    EXPECT_TRUE(texts.contains("BEFORE 0 a 1 b 2 END LINES 2")) << texts.toStdString();
    EXPECT_TRUE(texts.contains("LINES 0")) << texts.toStdString();
    EXPECT_TRUE(texts.contains("c 1 END LINES 1")) << texts.toStdString();
}

TEST(ReportLayout, WordWrapStretchesTheBandAlike) {
    TppReport r;
    auto* d = r.DetailBand();
    // The band may grow beyond its 0.2", and the memo's Stretch lets it ask for the room. No
    // pipeline is set, yet the detail band is expected to print.
    d->Dynamic = true;
    d->Height = 0.2;
    auto* m = d->Add<TppMemo>("ppMemo", 0, 0, 1.5, 0.2);
    m->Stretch = true;
    m->Lines << "A rather long line of text that must wrap over several lines inside one and a half inches";
    d->Add<TppLabel>("ppBelow", 0, 0.25, 1, 0.2)->Caption = "X";
    r.SummaryBand()->Add<TppLabel>("ppSum", 0, 0, 1, 0.2)->Caption = "S";
    auto pages = r.Generate();
    // The memo is the first item of the first band that prints, so its command comes first on the
    // page.
    const auto* memo = &pages->Pages[0].Commands[0];
    ASSERT_GT(memo->Lines.size(), 2);
    // Wrapping and TextWidth have to agree on the font's measure, or a line would run past the
    // memo's right edge.
    for (const QString& line : memo->Lines) EXPECT_LE(TextWidth(m->Font, line), 1.5 + 1e-9);
    const TppDrawCommand* s = FindText(*pages, "S");
    // The summary has to come below the stretched memo, not at the band's designed height of 0.2",
    // where it would be printed over the text.
    EXPECT_GE(s->Rect.top() + 1e-9, memo->Rect.bottom());
}

// Newspaper columns: rows fill the first column down the page, then the next, then a new
// page; a group continuing in a new column repeats its header there; the title and the
// summary keep the page's width and the summary comes under the longest column.
TEST(ReportLayout, NewspaperColumnsFillDownThenAcross) {
    // The first page has 3 × 17 = 51 places under the title, so 60 rows leave 9 for the next page.
    PlainList l(60);
    l.R.Columns = 3;
    // The 7.5" between the margins divided by three: columns start 2.5" apart.
    const double step = (8.5 - 1.0) / 3;
    l.R.TitleBand()->Height = 1.0;
    l.R.TitleBand()->Add<TppLabel>("ppTitle", 0, 0, 7.5, 0.2)->Caption = "TITLE";
    TppGroup* g = l.R.AddGroup("ppAll", "QTY", true, false);  // QTY 1..5 cycles: a break on every row
    // Each row starts a group, so a header of any height would take places away from the rows and
    // upset the numbers below.
    g->HeaderBand->Height = 0;
    auto pages = l.R.Generate();
    ASSERT_EQ(pages->Pages.size(), 2u);
    // 17 rows of 0.5" under the 1" title on the first page's columns, 19 on the next page.
    struct Where { int page; int column; int slot; };
    // Maps a row to its place. Row index 20 is on page 0 in column 20 / 17 = 1 at slot 3; index 51
    // is the first on the next page.
    auto expected = [](int i) -> Where {
        if (i < 51) return {0, i / 17, i % 17};
        return {1, 0, i - 51};
    };
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE(QString("row %1").arg(i + 1).toStdString());
        // Found by item name and row number, since QTY may print the same digits as NO. The page
        // stays -1 until there is a match.
        int page = -1;
        const TppDrawCommand* c = nullptr;
        for (size_t p = 0; p < pages->Pages.size() && !c; ++p)
            for (const auto& cmd : pages->Pages[p].Commands)
                if (cmd.Component && cmd.Component->Name == "ppNo" && cmd.Lines.value(0) == QString::number(i + 1)) {
                    c = &cmd;
                    page = static_cast<int>(p);
                    break;
                }
        ASSERT_NE(c, nullptr);
        const Where w = expected(i);
        EXPECT_EQ(page, w.page);
        EXPECT_NEAR(c->Rect.left(), 0.5 + w.column * step, 1e-9);
        // The title's 1" shifts the rows of the first page and not those of the second.
        EXPECT_NEAR(c->Rect.top(), 0.5 + (w.page == 0 ? 1.0 : 0.0) + w.slot * 0.5, 1e-9);
    }
    const TppDrawCommand* title = FindText(*pages, "TITLE");
    ASSERT_NE(title, nullptr);
    EXPECT_NEAR(title->Rect.left(), 0.5, 1e-9);
    int summaryPage = -1;
    // Twelve rounds of 1+2+3+4+5 make 180.
    const TppDrawCommand* total = FindText(*pages, "TOTAL 180", &summaryPage);
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(summaryPage, 1);
    EXPECT_NEAR(total->Rect.left(), 0.5 + 2, 1e-9) << "the summary's own place, not a column's";
    // Nine rows stand in the first column of the second page, which is the longest there, so the
    // summary starts 4.5" below the margin.
    EXPECT_NEAR(total->Rect.top(), 0.5 + 9 * 0.5, 1e-9);

    // A group that goes on in the next column repeats its header at that column's top.
    TppTablePipeline data("ppData", {"G", "N"});
    // Group 1 has 30 rows and does not fit into one column; group 2 has the last 6.
    for (int i = 0; i < 36; ++i) data.AppendRow({i < 30 ? 1 : 2, i});
    TppReport r;
    r.DataPipeline = &data;
    r.MarginTop = r.MarginBottom = r.MarginLeft = r.MarginRight = 0.5;
    r.Columns = 2;
    TppGroup* grp = r.AddGroup("ppG", "G", true, false);
    // Applies to a new column as well as to a new page, as the second "1" among the headers shows.
    grp->ReprintOnSubsequentPage = true;
    grp->HeaderBand->Height = 0.5;
    grp->HeaderBand->Add<TppDBText>("ppGroupHead", 0, 0, 1, 0.2)->DataField = "G";
    r.DetailBand()->Height = 0.5;
    r.DetailBand()->Add<TppDBText>("ppN", 0, 0, 1, 0.2)->DataField = "N";
    auto two = r.Generate();
    // 30 + 6 rows and three headers fill 39 of the 40 places, so there is no second page to
    // confuse the positions.
    ASSERT_EQ(two->Pages.size(), 1u);
    // Each entry is written as group@left,top. The second column starts at 0.5 + 7.5 / 2 = 4.25".
    // There group 1 takes 12 places of 0.5", so group 2's header stands at 0.5 + 6 = 6.5".
    QStringList heads;
    for (const auto& cmd : two->Pages[0].Commands)
        if (cmd.Component && cmd.Component->Name == "ppGroupHead")
            heads << QString("%1@%2,%3").arg(cmd.Lines.value(0)).arg(cmd.Rect.left()).arg(cmd.Rect.top());
    // 20 slots of 0.5" per column: group 1's header and 19 rows, its header again and 11 rows, then group 2.
    EXPECT_EQ(heads, QStringList({"1@0.5,0.5", "1@4.25,0.5", "2@4.25,6.5"}));
}

TEST(ReportLayout, MeasuredWidthsStayTheFontsOwnWhateverWasMeasuredBefore) {
    TppFont plain, bold, mono;
    bold.Bold = true;
    mono.Name = "Courier New";
    const QString text = "12,345.67 EA";
    // The same text in three fonts: a stored width found by its text alone would give one font's
    // width to another.
    const double first[] = {TextWidth(plain, text), TextWidth(bold, text), TextWidth(mono, text)};
    EXPECT_LT(first[0], first[1]);
    EXPECT_NE(first[0], first[2]);
    EXPECT_LT(TextWidth(plain, "1"), TextWidth(plain, "1111"));
    // More texts than any report line keeps in mind between two draws of the same one.
    for (int i = 0; i < 20000; ++i) TextWidth(plain, QString::number(i * 7919));
    // Exact equality is meant. Whether the width was kept or measured again after 20000 other
    // texts, it must be the same number, or a line could wrap differently from one run to the
    // next.
    EXPECT_EQ(TextWidth(plain, text), first[0]);
    EXPECT_EQ(TextWidth(bold, text), first[1]);
    EXPECT_EQ(TextWidth(mono, text), first[2]);
}

TEST(ReportLayout, ViewerShowsThePagesAsTheyAreNowAfterRefreshZoomAndPaging) {
    PlainList list(30);  // two pages
    // Events are processed first, because a scroll bar that comes or goes changes the size of the
    // viewport, and the picture would be taken of the old one.
    auto shown = [](TppViewer& v) {
        QCoreApplication::processEvents();  // scroll bars shown or hidden by a zoom
        return v.viewport()->grab().toImage();
    };
    // Opens the long-lived viewer and the fresh ones alike, with the same window size, so that a
    // difference in the pictures can come only from what was done later.
    auto open = [&list](TppViewer& v) {
        v.resize(700, 900);
        v.show();
        v.SetReport(&list.R);
        v.Generate();
    };
    TppViewer viewer;
    open(viewer);
    ASSERT_EQ(viewer.PageCount(), 2);
    const QImage before = shown(viewer);
    // Two pictures without a change in between must be equal, otherwise the comparisons below
    // would prove nothing.
    EXPECT_EQ(shown(viewer), before);  // drawn again alike

    // After each step the viewer shows what a fresh viewer taken through the same steps shows.
    std::vector<std::function<void(TppViewer&)>> steps;
    // Does the step on the long-lived viewer, then plays all steps so far on a new one. Both must
    // look the same, so anything an earlier step left behind in the old viewer shows. The order of
    // the calls below is therefore part of the test.
    auto step = [&](const char* what, std::function<void(TppViewer&)> f) {
        f(viewer);
        steps.push_back(std::move(f));
        TppViewer fresh;
        open(fresh);
        for (auto& s : steps) s(fresh);
        EXPECT_EQ(shown(fresh), shown(viewer)) << what;
    };
    list.Data.SetValue(0, "NO", 9999);
    // Called outside step(): fresh viewers read the changed data when they first generate and have
    // no need of a refresh. The empty step that follows just compares the two.
    viewer.Refresh();
    EXPECT_NE(shown(viewer), before) << "new data after a refresh";
    step("after a refresh", [](TppViewer&) {});
    step("on the next page", [](TppViewer& v) { v.NextPage(); });
    step("zoomed", [](TppViewer& v) { v.SetZoomPercentage(150); });
    step("back on the first page", [](TppViewer& v) { v.FirstPage(); });
}

// The viewer keeps the part of the page it shows as a picture; what reaches the window is
// what drawing the whole page there directly gives, pixel for pixel, whether the page sits
// on whole pixels or between them, fits the window or is scrolled (rows cut at the edges).
TEST(ReportLayout, ViewerShowsThePageAsDrawingItDirectlyWould) {
    PlainList list(30);
    TppGenerateOptions screen;
    // A second run of the same report, apart from the viewer's own, so that the comparison picture
    // uses nothing the viewer has kept.
    const std::shared_ptr<TppPageList> pages = list.R.Generate(screen);
    ASSERT_FALSE(pages->Pages.empty());
    struct TWindow {
        // The size of the whole widget; scroll bars take their part from the viewport, so the sums
        // further down ask the viewport itself.
        int width, height;
        std::vector<QPoint> scrolled;  // scroll bar values; -1 for the end
    };
    // Rows cut at the window's top edge, a pixel at a time.
    std::vector<QPoint> rowsCut;
    // Sixty offsets one pixel apart cover more than a row, which is 48 pixels high at 96 to the
    // inch, so the edge cuts through text at each height.
    for (int down = 100; down < 160; ++down) rowsCut.push_back({0, down});
    // At 100 percent the page is 816 × 1056 pixels. It is centred in the 1000 and 1001 wide
    // windows, whose one pixel of difference moves it by half a pixel. It is scrolled both ways in
    // the 500 × 400 window, and 1200 pixels hold its full height.
    const TWindow windows[] = {{1000, 900, {{0, 0}, {0, 137}, {0, -1}}},
                               {1001, 900, rowsCut},
                               {500, 400, {{0, 0}, {251, 401}, {-1, -1}}},
                               {1000, 1200, {{0, 0}}}};
    for (const TWindow& w : windows) {
        TppViewer viewer;
        viewer.resize(w.width, w.height);
        viewer.show();
        viewer.SetReport(&list.R);
        viewer.SetZoomPercentage(100);
        viewer.Generate();
        // The scroll ranges have to be settled before they are used; `maximum()` read too early
        // would send the -1 cases to a wrong place.
        QCoreApplication::processEvents();
        for (const QPoint at : w.scrolled) {
            SCOPED_TRACE(testing::Message() << w.width << "x" << w.height << " at " << at.x() << "," << at.y());
            QScrollBar* across = viewer.horizontalScrollBar();
            QScrollBar* down = viewer.verticalScrollBar();
            across->setValue(at.x() < 0 ? across->maximum() : at.x());
            down->setValue(at.y() < 0 ? down->maximum() : at.y());
            QCoreApplication::processEvents();
            const QImage shown = viewer.viewport()->grab().toImage();

            // The whole page drawn on a picture that holds it and the window, then the window's part.
            const double dpi = 96;
            const QSizeF paper(pages->PaperWidth * dpi, pages->PaperHeight * dpi);
            // The viewer's own rule, repeated here: a page that fits with 12 pixels on either side
            // is centred, a wider one starts at 12 less the scroll value. The half makes positions
            // between two pixels possible, and these must not be rounded.
            const double left = paper.width() + 24 < viewer.viewport()->width() ? (viewer.viewport()->width() - paper.width()) / 2
                                                                                : 12 - across->value();
            // Down the page there is no centring: the page starts 12 pixels from the top, less the
            // scroll value.
            const QPointF origin(left, 12 - down->value());
            // Holds the page with its shadow and the window. The 4 extra pixels leave room for the
            // shadow, which is shifted by 3, and toAlignedRect rounds outwards so that a part of a
            // pixel is not cut off.
            const QRect all = QRectF(origin, paper + QSizeF(4, 4)).toAlignedRect() | viewer.viewport()->rect();
            // The same format as the grabbed picture, so that the two can be compared pixel by
            // pixel without a conversion.
            QImage whole(all.size(), shown.format());
            whole.fill(viewer.viewport()->palette().color(viewer.viewport()->backgroundRole()));
            {
                // The painter lives in a block of its own so that it has finished with the picture
                // before a part is copied out.
                QPainter p(&whole);
                // Moves the picture's corner to the corner of `all`, so that the drawing below can
                // use viewport coordinates, negative ones included.
                p.translate(-all.topLeft());
                // The shadow comes first and the white paper covers it except for a strip at the
                // right and at the bottom.
                p.fillRect(QRectF(origin, paper).translated(3, 3), Qt::black);
                p.fillRect(QRectF(origin, paper), Qt::white);
                // Smoothing changes the pixels at edges and in text, so these hints belong to what
                // is compared.
                p.setRenderHint(QPainter::Antialiasing, true);
                p.setRenderHint(QPainter::TextAntialiasing, true);
                p.setRenderHint(QPainter::SmoothPixmapTransform, true);
                RenderPage(p, *pages, 0, dpi, origin);
            }
            // Cuts out the window's part, turned back from viewport coordinates into those of the
            // picture.
            const QImage direct = whole.copy(viewer.viewport()->rect().translated(-all.topLeft()));
            EXPECT_TRUE(shown == direct) << "the shown page differs from the page drawn in place";
        }
    }
}
