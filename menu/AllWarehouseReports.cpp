// The mud company's stock in every warehouse it is assigned to: the detailed report (a
// block per product, a line per warehouse) and the short one (a row per product, a
// column per warehouse), for all products or for dangerous goods only.

#include "app/AppError.h"
#include "app/DataRoutines.h"
#include "app/FBase.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "menu/ReportGuard.h"
#include "menu/StockReportKit.h"
#include "menu/WarehousesMenu.h"
#include "menu/WarehousesMenuRows.h"
#include "platform/ui/Colors.h"
#include "statements/StatementRegistry.h"

#include <QCheckBox>
#include <QListWidget>
#include <memory>

using namespace StockReportKit;
using namespace WarehousesMenuRows;

namespace {

/// The short report's warehouse columns: the cell, its twin in the stock workbook's
/// report, and the shape under the cell.
struct TWarehouseColumn {
    // The text and shape numbers complete the component names ppDBText%1 and ppShape%1. The report
    // builder uses them to create the pair, and WarehouseCellText uses the shape number to find
    // the shape again by name.
    int text, twin, shape;
};
// The position in this table is the warehouse column less one, and the component numbers follow no
// order of their own. Entry 2 (118, shape 28), for example, is column 3: cell ppDBText118 over
// ppShape28, showing INVENTC3. Moving an entry moves that cell to another column, so
// WarehouseCellEvents and the column numbers in the cell events must move with it.
constexpr TWarehouseColumn WarehouseColumns[20] = {
    {121, 548, 26}, {120, 550, 27}, {118, 547, 28}, {123, 552, 29}, {124, 554, 30}, {125, 556, 31}, {126, 557, 32},
    {127, 560, 33}, {128, 562, 34}, {129, 563, 35}, {130, 564, 36}, {132, 545, 37}, {153, 549, 38}, {154, 546, 39},
    {155, 551, 40}, {156, 553, 41}, {157, 555, 42}, {158, 558, 43}, {159, 559, 44}, {160, 561, 45}};

using TCellEvent = void (TFWarehousesMenu::*)(TppComponent*, QString&);
// Runs in step with WarehouseColumns: entry i must be the event that passes column i + 1 to
// WarehouseCellText. Entry 11, for example, is ppDBText132GetText, which passes 12. An entry out
// of step would colour a cell from another warehouse's status.
const TCellEvent WarehouseCellEvents[20] = {
    &TFWarehousesMenu::ppDBText121GetText,
    &TFWarehousesMenu::ppDBText120GetText,
    &TFWarehousesMenu::ppDBText118GetText,
    &TFWarehousesMenu::ppDBText123GetText,
    &TFWarehousesMenu::ppDBText124GetText,
    &TFWarehousesMenu::ppDBText125GetText,
    &TFWarehousesMenu::ppDBText126GetText,
    &TFWarehousesMenu::ppDBText127GetText,
    &TFWarehousesMenu::ppDBText128GetText,
    &TFWarehousesMenu::ppDBText129GetText,
    &TFWarehousesMenu::ppDBText130GetText,
    &TFWarehousesMenu::ppDBText132GetText,
    &TFWarehousesMenu::ppDBText153GetText,
    &TFWarehousesMenu::ppDBText154GetText,
    &TFWarehousesMenu::ppDBText155GetText,
    &TFWarehousesMenu::ppDBText156GetText,
    &TFWarehousesMenu::ppDBText157GetText,
    &TFWarehousesMenu::ppDBText158GetText,
    &TFWarehousesMenu::ppDBText159GetText,
    &TFWarehousesMenu::ppDBText160GetText};

// Reads a field of the current row for any component, also one in a nested report that has no data
// of its own. The result is an invalid QVariant when there is no sender, no pipeline or no such
// field. Callers therefore see a missing field as null, as an empty string or as 0.
QVariant RowValue(const TppComponent* sender, const QString& field)
{
    // The climb ends at the nearest report with a pipeline, even if that pipeline lacks the field;
    // reports further out are not asked.
    for (TppCustomReport* r = sender ? sender->Report() : nullptr; r; r = r->Parent)
        if (TppDataPipeline* p = r->DataPipeline) return p->HasField(field) ? p->GetFieldValue(field) : QVariant();
    return {};
}

// The group of the row at hand, or an empty string when the row has none.
QString ProductGroupText(TppComponent* sender)
{
    return RowValue(sender, QStringLiteral("PROD_GROUP")).toString();
}

}  // namespace

// Sets up the two datasets, lays out both reports and registers the three button handlers. No
// dataset is opened here: the handlers do that later, and the layouts read the rows while
// printing. Many of the layout's callbacks capture this, so the form must outlive the reports.
void TFWarehousesMenu::BuildAllWarehouseReports()
{
    TThinClientSocket* socket = Socket();
    ThinProductAll.Name = QStringLiteral("ThinProductAll");
    // This variant is loaded without its sort, because BtProductAllClickDetail sets the order
    // before each open.
    ThinProductAll.SetSQLText(StatementText(QStringLiteral("ThinProductAll"), QStringLiteral("UNORDERED")));
    ThinProductAllNew.Name = QStringLiteral("ThinProductAllNew");
    ThinProductAllNew.SetSQLText(StatementText(QStringLiteral("ThinProductAllNew")));
    // Without a connection the datasets stay unattached, but the layouts and handlers are still
    // built.
    if (socket) {
        ThinProductAll.SetThinClientSocket(socket);
        ThinProductAllNew.SetThinClientSocket(socket);
    }
    // Captures only this, so copies of it can be stored in the sums' OnGetText after this method
    // has returned.
    auto strip = [this](TppComponent* s, QString& t) { StripDecimal(s, t); };
    // Adds the heading that both reports share to a group's header band and returns its value
    // label, so that each report can attach its own text event.
    auto groupHeader = [](TppGroup* g, const char* name) {
        TppBand* gh = g->HeaderBand;
        gh->Height = 0.25;
        Label(gh, QLatin1String(name) + QStringLiteral("Caption"), QStringLiteral("Product Group :"), 0, 0.04, 1.1,
              Font(9, true));
        // This text event is a default; both callers below replace it with one that also runs the
        // form's own event.
        Label(gh, QLatin1String(name), QString(), 1.15, 0.04, 3.0, Font(9, true))->OnGetText =
            [](TppComponent* s, QString& t) { t = ProductGroupText(s); };
        // The value label has to be the last object added to the band. Callers cast the result to
        // TppLabel without a check, so another kind of object added after it would make that cast
        // invalid.
        return gh->Objects.back().get();
    };

    // ---- Detail: a block per product, a line per warehouse ----
    ppProductReportAll = NewReport("ppProductReportAll", FStockPipelines, &ThinProductAll);
    {
        TppReport& r = *ppProductReportAll;
        TppBand* h = r.HeaderBand();
        h->Height = 1.0;
        Label(h, QStringLiteral("ppAllMudName"), QString(), 0, 0, 4, Font(12, true))->OnGetText = [](TppComponent*, QString& t) {
            t = QVN_Login().CurrentMudName;
        };
        Label(h, QStringLiteral("ppAllTitle"), QStringLiteral("All Warehouses Product Report"), 2.0, 0.25, 3.5,
              Font(11, true), TppAlignment::Center);
        Label(h, QStringLiteral("ppAllReportType"), QString(), 2.0, 0.47, 3.5, Font(9), TppAlignment::Center)->OnGetText =
            [this](TppComponent* s, QString& t) { ppReportTypeGetText(s, t); };
        PrintedUserPage(this, r, h);
        Captions(h, 0.8, {{"ppAllDescription", "DESCRIPTION", 0, 2.4},
                          {"ppAllCode", "CODE", 2.45, 0.9},
                          {"ppAllPrimClass", "PRIM CLASS", 3.4, 0.8},
                          {"ppAllSubClass", "SUB CLASS", 4.25, 1.1},
                          {"ppAllUN", "UN", 5.4, 0.7},
                          {"ppAllPG", "P.G.", 6.15, 0.5}});

        // Groups nest in the order they are added: product group, product name, unit weight,
        // warehouse. The rows must arrive sorted to match, or a product would be split over
        // several blocks.
        TppGroup* groups = r.AddGroup(QStringLiteral("ppGroupAllProdGroup"), QStringLiteral("PROD_GROUP"), true, false);
        // The text is filled from the row first and then handed by reference to the form's event,
        // which can work on the finished value.
        static_cast<TppLabel*>(groupHeader(groups, "ppDBText190"))->OnGetText = [this](TppComponent* s, QString& t) {
            t = ProductGroupText(s);
            ppDBText190GetText(s, t);
        };
        // Without "Show Prod Groups" every row's group is empty: no heading to print.
        groups->HeaderBand->BeforePrint = [this](TppBand* b) { b->Visible = CheckGroups->isChecked(); };
        TppGroup* product = r.AddGroup(QStringLiteral("ppGroupAllProdName"), QStringLiteral("PROD_NAME"), true, true);
        product->KeepTogether = true;
        TppBand* ph = product->HeaderBand;
        ph->Height = 0.62;
        ph->Dynamic = true;
        Memo(ph, QStringLiteral("ppAllProdNameMemo"), 0, 0.04, 2.4, 0.18, Font(8, true))->OnGetMemo =
            [](TppComponent* s, QStringList& l) { l << RowValue(s, QStringLiteral("PROD_NAME")).toString(); };
        Memo(ph, QStringLiteral("ppAllProdCodeMemo"), 2.45, 0.04, 0.9)->OnGetMemo = [](TppComponent* s, QStringList& l) {
            l << RowValue(s, QStringLiteral("PROD_CODE")).toString();
        };
        Field(ph, QStringLiteral("ppAllPrimaryClass"), QStringLiteral("PRIMARYCLASS"), 3.4, 0.04, 0.8, QStringLiteral("0.0"));
        auto* sub1 = Field(ph, QStringLiteral("ppAllSubClass1"), QStringLiteral("SUBCLASS1"), 4.25, 0.04, 0.55,
                           QStringLiteral("(0.0)"));
        auto* sub2 = Field(ph, QStringLiteral("ppAllSubClass2"), QStringLiteral("SUBCLASS2"), 4.8, 0.04, 0.55,
                           QStringLiteral("(0.0)"));
        for (TppDBText* sub : {sub1, sub2})
            sub->OnGetText = [](TppComponent* s, QString& t) {
                // Tests the raw field, not the text, which has already been through the "(0.0)"
                // format. A product without this subclass prints a blank.
                if (static_cast<TppDBText*>(s)->FieldValue().isNull()) t.clear();
            };
        Field(ph, QStringLiteral("ppAllUNText"), QStringLiteral("UN"), 5.4, 0.04, 0.7);
        Field(ph, QStringLiteral("ppAllPackageGroup"), QStringLiteral("PACKAGEGROUP"), 6.15, 0.04, 0.5);
        Label(ph, QStringLiteral("ppAllUnitWeightCaption"), QStringLiteral("Unit Weight (KG)"), 0, 0.24, 1.1, Font(7));
        Field(ph, QStringLiteral("ppAllUnitWeight"), QStringLiteral("UNITWEIGHT"), 1.1, 0.24, 0.7, QStringLiteral("#0.00"));
        Captions(ph, 0.43, {{"ppAllWarehouse", "WAREHOUSE", 0.3, 2.4},
                            {"ppAllQtyOnHand", "Qty OnHand", 3.0, 1.0, true},
                            {"ppAllQtyAllocated", "Qty Allocated", 4.1, 1.0, true},
                            {"ppAllQtyInTransit", "Qty In Transit", 5.2, 1.0, true}},
                 Font(7, true));
        // Prints nothing itself, but its break also closes the warehouse group inside it. If a
        // product is stocked at 25 and at 50 in warehouse 4 only, MUD_WARE_ID does not change
        // between those rows; without this group both weights would be added into one line.
        r.AddGroup(QStringLiteral("ppGroupAllUnitWeight"), QStringLiteral("UNITWEIGHT"), false, false);
        TppGroup* house = r.AddGroup(QStringLiteral("ppGroupAllMudWareId"), QStringLiteral("MUD_WARE_ID"), false, true);
        // The single rows are hidden and only feed the sums. What the reader sees as a warehouse
        // line is the footer of the warehouse group.
        r.DetailBand()->Visible = false;
        TppBand* hf = house->FooterBand;
        hf->Height = 0.18;
        // A footer can show this field because it is the group's break field and so has one value
        // throughout the group.
        Field(hf, QStringLiteral("ppAllMudWareId"), QStringLiteral("MUD_WARE_ID"), 0.3, 0, 0.5);
        Field(hf, QStringLiteral("ppAllHouseName"), QStringLiteral("HOUSE_NAME"), 0.85, 0, 2.1);
        // The last group argument sets the scope of the sum: with house it starts again for each
        // warehouse, with product it runs over the whole block.
        Sum(hf, QStringLiteral("ppAllSumOnHand"), QStringLiteral("QTY_ONHAND"), 3.0, 0, 1.0, house, QStringLiteral("#,0.000"),
            Font())
            ->OnGetText = strip;
        Sum(hf, QStringLiteral("ppAllSumAllocated"), QStringLiteral("QTY_ALLOCATED"), 4.1, 0, 1.0, house,
            QStringLiteral("#,0.000"), Font())
            ->OnGetText = strip;
        // This is the column headed "Qty In Transit"; its figures come from QTY_ONRETURN.
        Sum(hf, QStringLiteral("ppAllSumOnReturn"), QStringLiteral("QTY_ONRETURN"), 5.2, 0, 1.0, house,
            QStringLiteral("#,0.000"), Font())
            ->OnGetText = strip;
        TppBand* pf = product->FooterBand;
        pf->Height = 0.28;
        Label(pf, QStringLiteral("ppAllTotal"), QStringLiteral("TOTAL"), 2.3, 0.03, 0.6, Font(8, true));
        // Only the quantity on hand is totalled per product. The allocated and in-transit columns
        // have no figure on the TOTAL line.
        Sum(pf, QStringLiteral("ppAllTotalOnHand"), QStringLiteral("QTY_ONHAND"), 3.0, 0.03, 1.0, product)->OnGetText = strip;
        VersionFooter(this, r);
    }

    // ---- Short: a row per product, a column per warehouse ----
    ppReportProductAllNew = NewReport("ppReportProductAllNew", FStockPipelines, &ThinProductAllNew, true);
    {
        TppReport& r = *ppReportProductAllNew;
        r.OnStartFirstPass = [this](TppCustomReport* s) { ppReportProductAllNewStartFirstPass(s); };
        TppBand* h = r.HeaderBand();
        h->Height = 1.35;
        Label(h, QStringLiteral("ppShortMudName"), QString(), 0, 0, 4, Font(12, true))->OnGetText = [](TppComponent*, QString& t) {
            t = QVN_Login().CurrentMudName;
        };
        Label(h, QStringLiteral("ppLabel158"), QString(), 2.7, 0.0, 5.0, Font(11, true), TppAlignment::Center)->OnGetText =
            [this](TppComponent* s, QString& t) { ppLabel158GetText(s, t); };
        Label(h, QStringLiteral("ppShortReportType"), QString(), 2.7, 0.22, 5.0, Font(9), TppAlignment::Center)->OnGetText =
            [this](TppComponent* s, QString& t) { ppReportTypeGetText(s, t); };
        PrintedUserPage(this, r, h);
        // The warehouses of the columns: three legend memos.
        const struct {
            const char* name;
            void (TFWarehousesMenu::*event)(TppComponent*, QStringList&);
            double left;
        } legends[] = {{"ppDBMemo237", &TFWarehousesMenu::ppDBMemo237GetMemo, 0},
                       {"ppDBMemo238", &TFWarehousesMenu::ppDBMemo238GetMemo, 3.3},
                       {"ppDBMemo239", &TFWarehousesMenu::ppDBMemo239GetMemo, 6.6}};
        // The legends array is local and gone by the time the report prints, so each callback
        // takes its own copy of the member pointer. Capturing lg by reference would leave it
        // dangling.
        for (const auto& lg : legends)
            Memo(h, QLatin1String(lg.name), lg.left, 0.45, 3.2, 0.5, Font(7))->OnGetMemo =
                [this, ev = lg.event](TppComponent* s, QStringList& l) { (this->*ev)(s, l); };
        Captions(h, 1.15, {{"ppShortProduct", "Product", 0, 2.3}, {"ppShortCode", "Code", 2.35, 0.75}}, Font(7, true));
        // The caption given here is only a starting text; ppImperialWeightText receives it at
        // print time and can change it.
        Label(h, QStringLiteral("ppShortWeight"), QStringLiteral("Weight KG"), 3.1, 1.15, 0.6, Font(7, true), TppAlignment::Right)
            ->OnGetText = [this](TppComponent* s, QString& t) { ppImperialWeightText(s, t); };
        Captions(h, 1.15, {{"ppShortTotal", "Total", 3.75, 0.55, true}, {"ppShortInTransit", "In Transit", 4.35, 0.6, true}},
                 Font(7, true));
        // Eleven cells fit in a line, so the index wraps there: i = 10 starts at 5.0 + 10 × 0.545
        // = 10.45 and ends at 10.99, while i = 11 is back at 5.0. Column 12 thus stands under
        // column 1. The headings and the detail cells both use this function, which keeps them
        // aligned.
        auto cellLeft = [](int i) { return 5.0 + (i % 11) * 0.545; };
        // The heading numbers are data fields too, WAREID1 to WAREID20. The split at 11 must be
        // the same as in the detail loop below, or the second line of headings would no longer
        // match its cells.
        for (int i = 0; i < 20; ++i) {
            const double top = i < 11 ? 0.97 : 1.15;
            Field(h, QStringLiteral("ppShortWareId%1").arg(i + 1), QStringLiteral("WAREID%1").arg(i + 1), cellLeft(i), top,
                  0.54, {}, TppAlignment::Right, Font(7, true));
        }

        TppGroup* groups = r.AddGroup(QStringLiteral("ppGroupShortProdGroup"), QStringLiteral("PROD_GROUP"), true, false);
        groups->HeaderBand->Name = QStringLiteral("ppGroupHeaderBand20");
        static_cast<TppLabel*>(groupHeader(groups, "ppDBText191"))->OnGetText = [this](TppComponent* s, QString& t) {
            t = ProductGroupText(s);
            ppDBText191GetText(s, t);
        };
        r.AddGroup(QStringLiteral("ppGroupShortProdName"), QStringLiteral("PROD_NAME"), false, false)->KeepTogether = true;
        TppBand* d = r.DetailBand();
        d->Height = 0.38;
        Field(d, QStringLiteral("ppShortProdName"), QStringLiteral("PROD_NAME"), 0, 0.01, 2.3);
        Field(d, QStringLiteral("ppShortProdCode"), QStringLiteral("PROD_CODE"), 2.35, 0.01, 0.75);
        Field(d, QStringLiteral("ppShortUnitWeight"), QStringLiteral("UNITWEIGHT"), 3.1, 0.01, 0.6, QStringLiteral("#,0.00"),
              TppAlignment::Right);
        Field(d, QStringLiteral("ppShortTotalText"), QStringLiteral("TOTAL"), 3.75, 0.01, 0.55, QStringLiteral("#,0"),
              TppAlignment::Right);
        Field(d, QStringLiteral("ppShortOnReturn"), QStringLiteral("TOTAL_ONRETURN"), 4.35, 0.01, 0.6, QStringLiteral("#,0"),
              TppAlignment::Right);
        // The two rules lie just below the two lines of cells, whose shapes end at 0.175 and
        // 0.365. A change to the cells' height needs a change here and to the band's height.
        auto* lineFirst = d->Add<TppLine>(QStringLiteral("ppLineFirst"), 0, 0.19, r.PrintableWidth(), 0.01);
        lineFirst->Weight = 0.25;
        auto* lineSecond = d->Add<TppLine>(QStringLiteral("ppLineSecond"), 0, 0.37, r.PrintableWidth(), 0.01);
        lineSecond->Weight = 0.25;
        // The shapes lie under their cells and are drawn first: the band settles them
        // before its items print, the cells' own events then give their texts.
        auto cells = std::make_shared<std::vector<std::pair<TppDBText*, TppShape*>>>();
        // The callback shares ownership of the list, which is still empty at this point and is
        // filled by the loop below. The text goes to a scratch string because this pass is only
        // for the shapes; the X prefix for the printed text is added when the cell's own event
        // runs.
        d->BeforePrint = [this, cells](TppBand*) {
            for (size_t i = 0; i < cells->size(); ++i) {
                QString unused;
                AllWareHousesProductColor((*cells)[i].first, QString::number(i + 1), (*cells)[i].second, unused);
            }
        };
        for (int i = 0; i < 20; ++i) {
            const TWarehouseColumn& c = WarehouseColumns[i];
            const double top = i < 11 ? 0.005 : 0.195;
            // The shape is added before its cell so that the number is drawn on top of the
            // shading. It starts hidden and is shown only by AllWareHousesProductColor.
            auto* shape = d->Add<TppShape>(QStringLiteral("ppShape%1").arg(c.shape), cellLeft(i), top, 0.54, 0.17);
            shape->Visible = false;
            TppDBText* cell = Field(d, QStringLiteral("ppDBText%1").arg(c.text), QStringLiteral("INVENTC%1").arg(i + 1),
                                    cellLeft(i), top + 0.005, 0.52, QStringLiteral("#,0"), TppAlignment::Right);
            // Pairs are stored in column order, since the band's callback takes the position plus
            // one as the column number. The pointers do not own the components, which belong to
            // the band.
            cells->emplace_back(cell, shape);
            // The index is captured by value, so each cell keeps its own event after the loop has
            // moved on.
            cell->OnGetText = [this, i](TppComponent* s, QString& t) { (this->*WarehouseCellEvents[i])(s, t); };
        }
        TppBand* f = r.FooterBand();
        f->Height = 0.45;
        // Created without a caption. AllWareHousesProductColor writes the legend while the cells
        // are being coloured, choosing the wording by the user's rights.
        ppLabel162 = Label(f, QStringLiteral("ppLabel162"), QString(), 0, 0.03, r.PrintableWidth(), Font(7));
        TppLabel* version = Label(f, QStringLiteral("ppShortVersion"), QString(), 0, 0.22, r.PrintableWidth(), Font(7),
                                  TppAlignment::Center);
        version->OnGetText = [this](TppComponent* s, QString& t) { SetVersionYear(s, t); };
    }

    // Stores a handler under the button's name. Binding the same name again replaces the earlier
    // handler.
    auto bind = [this](const char* button, void (TFWarehousesMenu::*handler)(QObject*)) {
        FReportHandlers[QLatin1String(button)] = [this, handler](QObject* sender) { (this->*handler)(sender); };
    };
    bind("BtProductAllDetail", &TFWarehousesMenu::BtProductAllClickDetail);
    bind("BtProductAllShort", &TFWarehousesMenu::BtProductAllShortClick);
    bind("BtProductDangerShort", &TFWarehousesMenu::BtProductDangerShortClick);
}

// Prints the detailed report: clean-up first, then the sort, then the open, and the print only if
// the open succeeds. Otherwise the user is told that there is nothing to print.
void TFWarehousesMenu::BtProductAllClickDetail(QObject* sender)
{
    // Held in a named variable so that the guard stays in force until the handler returns, over
    // both the open and the print.
    const TReportGuard guard(this, sender);
    if (!guard) return;
    // Runs and commits before the stock query opens, so the query sees the result of the clean-up.
    ExecSQLAndCommit(StatementText(QStringLiteral("Delete_PROCESS_LOCKED_TICKETS")));
    ExportListBox->clear();
    // Only the stored value "T" sorts by code; any other value, or none, sorts by name. Both
    // orders put the unit weight before the warehouse, as the nesting of the report's groups
    // needs.
    ThinProductAll.SetOrderBy(ReadRegistryString(QStringLiteral("ReportsOrderByCode")) == QLatin1String("T")
                                  ? QStringLiteral("1, i.PROD_CODE,i.PROD_NAME,i.unitweight,Y.MUD_WARE_ID")
                                  : QStringLiteral("1,i.PROD_NAME,i.PROD_CODE,i.unitweight,Y.MUD_WARE_ID"));
    // An error of the open or the print reaches the user through the button's run.
    if (ThinOpen(&ThinProductAll, {CheckGroups->isChecked() ? 0 : 1, QVN_Login().CurrentMudUniqueNum,
                                   ZeroParameter(CheckMudZero), BalanceSign(CheckMudPositive, CheckMudNegative)}))
        PrintStockReport(*ppProductReportAll, QStringLiteral("AllWarehousesProductReport"));
    else
        ShowMessageBox(QStringLiteral("Nothing to Print"), mtInformation, mbOK);
}

// Common path of the two short reports. The variant is the last query parameter and also decides
// whether the clean-up runs; the stem is passed on to the print.
void TFWarehousesMenu::RunShortAllWarehouses(QObject* sender, const QString& variant, const QString& stem)
{
    const TReportGuard guard(this, sender);
    if (!guard) return;
    // The clean-up belongs to the report over all products; the dangerous goods run goes straight
    // to the query.
    if (variant == QLatin1String("%")) ExecSQLAndCommit(StatementText(QStringLiteral("Delete_PROCESS_LOCKED_TICKETS")));
    // Kept in a member, so the choice remains available to the form after this call. It must be
    // set before the open below, which passes it as a parameter.
    StockReportVariant = variant;
    const int mud = QVN_Login().CurrentMudUniqueNum;
    // The sign of the first parameter carries an option: for mud number 12 the query gets -12 when
    // CheckMudCoRepProductOrder is ticked and 12 when it is not. The values are given by position,
    // so their order must follow the statement's parameters.
    if (ThinOpen(&ThinProductAllNew, {CheckMudCoRepProductOrder->isChecked() ? -mud : mud, CheckGroups->isChecked() ? 0 : 1,
                                      ZeroParameter(CheckMudZero), BalanceSign(CheckMudPositive, CheckMudNegative),
                                      UsDateText(ReportStartDate), UsDateText(ReportEndDate), StockReportVariant}))
        PrintStockReport(*ppReportProductAllNew, stem);
    else
        ShowMessageBox(QStringLiteral("Nothing to Print"), mtInformation, mbOK);
}

// "%" selects all products and is also the value that RunShortAllWarehouses tests before its
// clean-up.
void TFWarehousesMenu::BtProductAllShortClick(QObject* sender)
{
    RunShortAllWarehouses(sender, QStringLiteral("%"), QStringLiteral("ShortAllWarehousesProductReport"));
}

// "T" limits the report to dangerous goods, and the clean-up is skipped.
void TFWarehousesMenu::BtProductDangerShortClick(QObject* sender)
{
    RunShortAllWarehouses(sender, QStringLiteral("T"), QStringLiteral("ShortAllWarehousesDangerousGoodsProductReport"));
}

// Decides the shading and text of one warehouse cell from the row's WAREID, STATUS and INVENTB
// fields of that column. It runs from the band with a scratch text and again from the cell's event
// with the real one. The shape is set afresh each time, but the X prefix is added to whatever text
// comes in, so the same string must not be passed twice. Without a shape nothing is changed, not
// even the text.
void TFWarehousesMenu::AllWareHousesProductColor(TppComponent* sender, const QString& column, TppShape* shape,
                                                 QString& text)
{
    if (!shape) return;
    // Hidden first, because the shape is reused for each row: an unused column returns just below
    // and must not keep the shading of the row before.
    shape->Visible = false;
    // The column number is appended to the field name, so column "3" reads WAREID3, STATUS3 and
    // INVENTB3. A null WAREID means that no warehouse fills this column, and the cell stays blank.
    const QVariant wareId = RowValue(sender, QStringLiteral("WAREID") + column);
    if (wareId.isNull()) {
        text.clear();
        return;
    }
    shape->PenColor = Qt::white;
    const QVariant status = RowValue(sender, QStringLiteral("STATUS") + column);
    const QString s = status.isNull() ? QString() : status.toString();
    // The prefix marks an inactive product: with status "F" a text of 15 becomes X15.
    if (s == QLatin1String("F")) text = QLatin1Char('X') + text;
    // A null status means the warehouse does not have the product. Only super users get this as a
    // black cell, with a legend that explains it; for others the cell is white and the legend
    // leaves black cells out.
    if (!status.isNull()) {
        shape->BrushColor = ToQColor(HighlightColor);
    } else if (HasRight(urSuperUser)) {
        shape->BrushColor = Qt::black;
        if (ppLabel162)
            ppLabel162->Caption = QStringLiteral(
                "Black cell indicates a missing product. Shaded cell indicates an in-transit product (not included in "
                "totals).  X prefix indicates an in-active product with balance.");
    } else {
        shape->BrushColor = Qt::white;
        if (ppLabel162)
            ppLabel162->Caption = QStringLiteral(
                "Shaded cell indicates an in-transit product (not included in totals).  X prefix indicates an in-active "
                "product with balance.");
    }
    // The shading is dropped in one case only, status "T" with an INVENTB of zero, where a null
    // counts as zero. Status "T" with 5 stays shaded, and so do status "F" with 0 and a null
    // status.
    shape->Visible = !(RowValue(sender, QStringLiteral("INVENTB") + column).toDouble() == 0 && s == QLatin1String("T"));
}

/// The cell of warehouse column n, with the shape of that column in the sender's report.
void TFWarehousesMenu::WarehouseCellText(TppComponent* sender, int column, QString& text)
{
    // The shapes are looked up in the outermost report, so the loop climbs until there is no
    // parent; a cell inside a nested report still finds them.
    TppCustomReport* report = sender ? sender->Report() : nullptr;
    for (TppCustomReport* r = report; r && r->Parent; r = r->Parent) report = r->Parent;
    // Columns count from 1 to 20 and the table from 0; there is no range check, so a column
    // outside that range would read past the table. If the name is not found or is not a shape,
    // the cast gives null and the cell keeps its text as it came.
    auto* shape = report ? dynamic_cast<TppShape*>(report->FindComponent(
                               QStringLiteral("ppShape%1").arg(WarehouseColumns[column - 1].shape)))
                         : nullptr;
    AllWareHousesProductColor(sender, QString::number(column), shape, text);
}

// In these twenty events the number passed is the warehouse column, not the component's number.
// Each must equal the position of its component in WarehouseColumns plus one.
void TFWarehousesMenu::ppDBText121GetText(TppComponent* s, QString& t) { WarehouseCellText(s, 1, t); }
void TFWarehousesMenu::ppDBText120GetText(TppComponent* s, QString& t) { WarehouseCellText(s, 2, t); }
void TFWarehousesMenu::ppDBText118GetText(TppComponent* s, QString& t) { WarehouseCellText(s, 3, t); }
void TFWarehousesMenu::ppDBText123GetText(TppComponent* s, QString& t) { WarehouseCellText(s, 4, t); }
void TFWarehousesMenu::ppDBText124GetText(TppComponent* s, QString& t) { WarehouseCellText(s, 5, t); }
void TFWarehousesMenu::ppDBText125GetText(TppComponent* s, QString& t) { WarehouseCellText(s, 6, t); }
void TFWarehousesMenu::ppDBText126GetText(TppComponent* s, QString& t) { WarehouseCellText(s, 7, t); }
void TFWarehousesMenu::ppDBText127GetText(TppComponent* s, QString& t) { WarehouseCellText(s, 8, t); }
void TFWarehousesMenu::ppDBText128GetText(TppComponent* s, QString& t) { WarehouseCellText(s, 9, t); }
void TFWarehousesMenu::ppDBText129GetText(TppComponent* s, QString& t) { WarehouseCellText(s, 10, t); }
void TFWarehousesMenu::ppDBText130GetText(TppComponent* s, QString& t) { WarehouseCellText(s, 11, t); }
// Traced through: column 12 takes entry 11 of WarehouseColumns, so the shape is ppShape37 and the
// fields are WAREID12, STATUS12 and INVENTB12.
void TFWarehousesMenu::ppDBText132GetText(TppComponent* s, QString& t) { WarehouseCellText(s, 12, t); }
void TFWarehousesMenu::ppDBText153GetText(TppComponent* s, QString& t) { WarehouseCellText(s, 13, t); }
void TFWarehousesMenu::ppDBText154GetText(TppComponent* s, QString& t) { WarehouseCellText(s, 14, t); }
void TFWarehousesMenu::ppDBText155GetText(TppComponent* s, QString& t) { WarehouseCellText(s, 15, t); }
void TFWarehousesMenu::ppDBText156GetText(TppComponent* s, QString& t) { WarehouseCellText(s, 16, t); }
void TFWarehousesMenu::ppDBText157GetText(TppComponent* s, QString& t) { WarehouseCellText(s, 17, t); }
void TFWarehousesMenu::ppDBText158GetText(TppComponent* s, QString& t) { WarehouseCellText(s, 18, t); }
void TFWarehousesMenu::ppDBText159GetText(TppComponent* s, QString& t) { WarehouseCellText(s, 19, t); }
// Column 20 is the last. A further column needs an entry in both tables, an event like this one, a
// higher limit in the heading and detail loops, and the matching numbered fields in the query.
void TFWarehousesMenu::ppDBText160GetText(TppComponent* s, QString& t) { WarehouseCellText(s, 20, t); }
