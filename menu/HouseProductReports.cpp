// The warehouse product reports of the Warehouse Rep's tab: all products of the site, one
// product's stock and history, the dangerous goods and the active well sites.

#include "app/AppError.h"
#include "app/DM.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "menu/ReportGuard.h"
#include "menu/StockReportKit.h"
#include "menu/WarehousesMenu.h"
#include "menu/WarehousesMenuRows.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBGrid.h"
#include "statements/StatementRegistry.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

using namespace StockReportKit;
using namespace WarehousesMenuRows;

namespace {

// Builds four printed warehouse reports and runs them from their buttons. BuildHouseProductReports
// ties each layout to its data set once; house names, titles and flags are looked up by callbacks
// while a page prints. A click handler takes a guard, fills a data set with ThinOpen and prints,
// or says that there is nothing to print. The two reports on a selected product first go through
// SelectedHouseProduct, which uses CanFocus to see whether the lookup box is already on screen; a
// first click therefore only opens the lookup. Those two share SelectionReportCode and the lookup
// controls.
bool CanFocus(const QWidget* w) { return w && w->isVisibleTo(w->window()) && w->isEnabled(); }

/// The data module's current warehouse: the house of these reports.
int SiteHouse() { return DM ? Num(&DM->ThinWarehouses, "HOUSE_UNIQUENUM") : QVN_Login().CurrentHouseUniqueNum; }

/// A header text of the data module's current warehouse.
void HouseText(TppBand* band, const char* name, const char* column, double l, double t, double w,
               const TppFont& font = Font(9))
{
    // The label is created empty and its text is fetched at print time, so a layout built once
    // follows a later change of warehouse. The lambda keeps the bare column pointer, so callers
    // must pass a string literal or other text that outlives the report.
    Label(band, QLatin1String(name), QString(), l, t, w, font)->OnGetText = [column](TppComponent*, QString& text) {
        text = DM ? Txt(&DM->ThinWarehouses, column) : QString();
    };
}

void HouseAddress(TppBand* band, double top)
{
    // Four lines below one another, the first one larger and bold. The offsets are relative to
    // top, so the block can be moved as a whole; the last line starts at top + 0.53, and captions
    // in the same header have to start lower than that.
    HouseText(band, "ppHouseName", "HOUSE_NAME", 0, top, 4, Font(10, true));
    HouseText(band, "ppHouseAddress", "ADDRESS", 0, top + 0.19, 4);
    HouseText(band, "ppHouseCity", "CITY", 0, top + 0.36, 4);
    HouseText(band, "ppHousePostalCode", "POSTALCODE", 0, top + 0.53, 4);
}

/// No subsidiary class prints none, not "(0.0)".
void SubClass(TppDBText* text)
{
    // Only a null field is cleared. A stored 0 is a value and keeps its formatted text "(0.0)",
    // and a stored 2.1 keeps "(2.1)", because the handler leaves t alone in those cases. The cast
    // relies on the handler being attached to the TppDBText that sends the event.
    text->OnGetText = [](TppComponent* s, QString& t) {
        if (static_cast<TppDBText*>(s)->FieldValue().isNull()) t.clear();
    };
}

}  // namespace

// Sets up three of the data sets and builds the four layouts. The click handlers dereference the
// report pointers without a check, so this has to run before one of the buttons can be used. The
// lambdas stored in the layouts capture this, which ties the reports to the life of the menu.
void TFWarehousesMenu::BuildHouseProductReports()
{
    TThinClientSocket* socket = Socket();
    auto setup = [socket](TThinClientDataSet& ds, const char* name, const QString& sql) {
        ds.Name = QLatin1String(name);
        ds.SetSQLText(sql);
        // With no socket the data set still gets its name and statement and simply keeps whatever
        // connection it had.
        if (socket) ds.SetThinClientSocket(socket);
    };
    setup(ThinHouseProductHist, "ThinHouseProductHist",
          StatementText(QStringLiteral("ThinHouseProductHist")));
    setup(ThinHouseProductDanger, "ThinHouseProductDanger", StatementText(QStringLiteral("ThinHouseProductDanger")));
    setup(ThinActiveSites, "ThinActiveSites",
          StatementText(QStringLiteral("ThinActiveSites"), QStringLiteral("MUD_NAME_LSD")));
    auto strip = [this](TppComponent* s, QString& t) { StripDecimal(s, t); };
    // Used by the all-products and the dangerous goods headers. The label holds no fixed text:
    // ppReportTypeGetText fills it on each print, so the title can follow the choices made for
    // that run.
    auto balanceTitle = [this](TppBand* band, double l, double t, double w) {
        Label(band, QStringLiteral("ppReportType"), QString(), l, t, w, Font(10, true), TppAlignment::Right)->OnGetText =
            [this](TppComponent* s, QString& x) { ppReportTypeGetText(s, x); };
    };

    // ---- All products of the site (also one product, from the list's double click) ----
    ppHouseProductReportAll = NewReport("ppHouseProductReportAll", FStockPipelines, &ThinHouseProductAllRep);
    {
        TppReport& r = *ppHouseProductReportAll;
        TppBand* h = r.HeaderBand();
        h->Height = 1.2;
        HouseText(h, "ppHouseName", "HOUSE_NAME", 0, 0, 4, Font(12, true));
        Label(h, QStringLiteral("ppSiteReportTitle"), QStringLiteral("Site Report"), 0, 0.25, 3, Font(12, true));
        balanceTitle(h, 0, 0.5, 3.5);
        PrintedUserPage(this, r, h);
        Captions(h, 0.95, {{"ppLabelDescription", "DESCRIPTION", 0, 2.6},
                           {"ppLabelPrimClass", "PRIM CLASS", 3.6, 0.8},
                           {"ppLabelSubClass", "SUB CLASS", 4.45, 0.9},
                           {"ppLabelUN", "UN", 5.4, 0.5},
                           {"ppLabelPG", "P.G.", 5.95, 0.4},
                           {"ppLabelLastAccessed", "Last Accessed", 6.5, 1.0}});
        // Three nested groups, of which only the unit weight has a header band. A product held in
        // two unit weights therefore gets two headed blocks, each with its own classes and
        // quantity captions, and the mud companies are listed under the block they belong to.
        // Groups break on a change of value, so the rows have to arrive ordered by these columns.
        r.AddGroup(QStringLiteral("ppGroupProdName"), QStringLiteral("PROD_NAME"), false, false);
        TppGroup* weight = r.AddGroup(QStringLiteral("ppGroupUnitWeight"), QStringLiteral("UNITWEIGHT"), true, false);
        r.AddGroup(QStringLiteral("ppGroupMudName"), QStringLiteral("MUD_NAME"), false, false);
        TppBand* gh = weight->HeaderBand;
        gh->Height = 0.62;
        gh->Dynamic = true;
        auto* name = Memo(gh, QStringLiteral("ppHouseProdNameMemo"), 0, 0.05, 2.6, 0.18, Font(8, true));
        // This memo has no DataField; the handler adds the name from the data set's current row
        // each time the header prints.
        name->OnGetMemo = [this](TppComponent*, QStringList& lines) { lines << Txt(&ThinHouseProductAllRep, "PROD_NAME"); };
        // "Unit Weight (KG)" is just the starting text. ppImperialWeightText gets the last word on
        // the caption when it prints.
        Label(gh, QStringLiteral("ppLabelUnitWeight"), QStringLiteral("Unit Weight (KG)"), 2.65, 0.05, 0.95)->OnGetText =
            [this](TppComponent* s, QString& t) { ppImperialWeightText(s, t); };
        Field(gh, QStringLiteral("ppDBUnitWeight"), QStringLiteral("UNITWEIGHT"), 2.65, 0.22, 0.9, QStringLiteral("#0.00"),
              TppAlignment::Right);
        Field(gh, QStringLiteral("ppDBPrimaryClass"), QStringLiteral("PRIMARYCLASS"), 3.6, 0.05, 0.8, QStringLiteral("0.0"));
        SubClass(Field(gh, QStringLiteral("ppDBSubClass1"), QStringLiteral("SUBCLASS1"), 4.45, 0.05, 0.45, QStringLiteral("(0.0)")));
        SubClass(Field(gh, QStringLiteral("ppDBSubClass2"), QStringLiteral("SUBCLASS2"), 4.9, 0.05, 0.45, QStringLiteral("(0.0)")));
        Field(gh, QStringLiteral("ppDBUN"), QStringLiteral("UN"), 5.4, 0.05, 0.5);
        Field(gh, QStringLiteral("ppDBPackageGroup"), QStringLiteral("PACKAGEGROUP"), 5.95, 0.05, 0.5);
        // The three quantity captions share left edge and width with the detail fields below:
        // 2.65, 3.7 and 4.75, each 1.0 wide. Move a caption and its Quantity field together, or
        // the numbers no longer stand under their heading.
        Captions(gh, 0.42, {{"ppLabelMudCompany", "MUD COMPANY", 0.2, 2.4},
                            {"ppLabelQtyAllocated", "Qty Allocated", 2.65, 1.0, true},
                            {"ppLabelQtyOnReturn", "Qty On Return", 3.7, 1.0, true},
                            {"ppLabelQtyOnHand", "Qty OnHand", 4.75, 1.0, true}});
        TppBand* d = r.DetailBand();
        d->Height = 0.2;
        Field(d, QStringLiteral("ppDBMudName"), QStringLiteral("MUD_NAME"), 0.2, 0, 2.4);
        Quantity(this, d, QStringLiteral("ppDBQtyAllocated"), QStringLiteral("QTY_ALLOCATED"), 2.65, 0, 1.0);
        Quantity(this, d, QStringLiteral("ppDBQtyOnReturn"), QStringLiteral("QTY_ONRETURN"), 3.7, 0, 1.0);
        Quantity(this, d, QStringLiteral("ppDBQtyOnHand"), QStringLiteral("QTY_ONHAND"), 4.75, 0, 1.0);
        // Its caption, "Last Accessed", is in the page header at the same left edge of 6.5, not in
        // the group header with the quantity captions.
        Field(d, QStringLiteral("ppDBDateModified"), QStringLiteral("DATE_MODIFIED"), 6.5, 0, 0.8, QStringLiteral("mm/dd/yy"));
        Field(d, QStringLiteral("ppDBProdCode"), QStringLiteral("PROD_CODE"), 7.3, 0, 0.7);
        VersionFooter(this, r);
    }

    // ---- One product's history ----
    ppReportProductHist = NewReport("ppReportProductHist", FStockPipelines, &ThinHouseProductHist);
    {
        TppReport& r = *ppReportProductHist;
        TppBand* h = r.HeaderBand();
        h->Height = 1.15;
        HouseText(h, "ppHouseName", "HOUSE_NAME", 0, 0, 4, Font(12, true));
        Label(h, QStringLiteral("ppHistTitle"), QStringLiteral("Site Product History Report"), 0, 0.25, 4, Font(12, true));
        // Product name and unit weight can stand in the page header because the report is opened
        // for one name and one weight, see BtHistoryOfSelectedProductClick.
        Field(h, QStringLiteral("ppHistProdName"), QStringLiteral("PROD_NAME"), 0, 0.55, 3.5, {}, TppAlignment::Left, Font(10, true));
        Field(h, QStringLiteral("ppHistUnitWeight"), QStringLiteral("UNITWEIGHT"), 3.6, 0.55, 1.0, QStringLiteral("#0.00"),
              TppAlignment::Left, Font(10, true));
        PrintedUserPage(this, r, h);
        Captions(h, 0.93, {{"ppLabelTicket", "Ticket", 0, 1.2},
                           {"ppLabelIssueDate", "Issue Date", 1.25, 0.8},
                           {"ppLabelQtyCredit", "Qty Credit", 2.1, 0.9, true},
                           {"ppLabelQtyAllocated", "Qty Allocated", 3.05, 0.9, true},
                           {"ppLabelQtyInTrans", "Qty InTrans", 4.0, 0.9, true},
                           {"ppLabelQtyReturned", "Qty Returned", 4.95, 0.9, true},
                           {"ppLabelWholesaler", "Wholesaler", 6.0, 1.5}});
        // This group has a footer and no header: the footer carries the totals, and the group is
        // the scope handed to each Sum below.
        TppGroup* g = r.AddGroup(QStringLiteral("ppGroupHistProdName"), QStringLiteral("PROD_NAME"), false, true);
        g->KeepTogether = true;
        TppBand* d = r.DetailBand();
        d->Height = 0.2;
        TppDBText* ticket = Field(d, QStringLiteral("ppHistTicketId"), QStringLiteral("TICKET_ID"), 0, 0, 1.2);
        // The two handlers work as a pair on the printed ticket number: one receives the draw
        // command when it is created, the other when the user clicks it. Both are needed for the
        // number to act as a link to the ticket's reprint.
        ticket->OnDrawCommandCreate = [this](TppComponent* s, TppDrawCommand& c) { ppReprintTicketDrawCommandCreate(s, c); };
        ticket->OnDrawCommandClick = [this](TppComponent* s, TppDrawCommand& c) { ppReprintTicketDrawCommandClick(s, c); };
        Field(d, QStringLiteral("ppHistIssueDate"), QStringLiteral("ISSUEDATE"), 1.25, 0, 0.8, QStringLiteral("mm/dd/yyyy"));
        Quantity(this, d, QStringLiteral("ppHistQtyCredit"), QStringLiteral("QTY_CREDIT"), 2.1, 0, 0.9);
        Quantity(this, d, QStringLiteral("ppHistQtyAllocated"), QStringLiteral("QTY_ALLOCATED"), 3.05, 0, 0.9);
        Quantity(this, d, QStringLiteral("ppHistQtyOnReturn"), QStringLiteral("QTY_ONRETURN"), 4.0, 0, 0.9);
        Quantity(this, d, QStringLiteral("ppHistQtyReturned"), QStringLiteral("QTY_RETURNED"), 4.95, 0, 0.9);
        Field(d, QStringLiteral("ppHistMudName"), QStringLiteral("MUD_NAME"), 6.0, 0, 1.5);
        Field(d, QStringLiteral("ppHistProdUniqueNum"), QStringLiteral("PROD_UNIQUENUM"), 7.5, 0, 0.5, {}, TppAlignment::Right,
              Font(6));
        TppBand* f = g->FooterBand;
        f->Height = 0.3;
        Label(f, QStringLiteral("ppHistTotals"), QStringLiteral("Totals"), 0, 0.06, 1.2, Font(8, true));
        // Each total repeats the field, left edge and 0.9 width of its detail column, so
        // QTY_CREDIT is summed at 2.1, right under the credits. A quantity column added to the
        // detail needs a row here as well to be totalled.
        const struct {
            const char* name;
            const char* field;
            double left;
        } sums[] = {{"ppHistSumCredit", "QTY_CREDIT", 2.1},
                    {"ppHistSumAllocated", "QTY_ALLOCATED", 3.05},
                    {"ppHistSumOnReturn", "QTY_ONRETURN", 4.0},
                    {"ppHistSumReturned", "QTY_RETURNED", 4.95}};
        for (const auto& s : sums)
            Sum(f, QLatin1String(s.name), QLatin1String(s.field), s.left, 0.06, 0.9, g)->OnGetText = strip;
        VersionFooter(this, r);
    }

    // ---- Dangerous goods ----
    ppHouseDangerousGoodsReport = NewReport("ppHouseDangerousGoodsReport", FStockPipelines, &ThinHouseProductDanger);
    {
        TppReport& r = *ppHouseDangerousGoodsReport;
        TppBand* h = r.HeaderBand();
        h->Height = 1.35;
        HouseAddress(h, 0);
        Label(h, QStringLiteral("ppDangerTitle"), QStringLiteral("Warehouse Dangerous Goods"), 4.0, 0, 4.0, Font(12, true),
              TppAlignment::Right);
        balanceTitle(h, 4.5, 0.25, 3.5);
        PrintedUserPage(this, r, h, 0.5);
        Captions(h, 1.12, {{"ppLabelDangerousGoods", "DANGEROUS GOODS", 0, 2.2},
                           {"ppLabelDangerDescription", "Description", 2.25, 2.2},
                           {"ppLabelPrimClass", "PRIM CLASS", 5.45, 0.75},
                           {"ppLabelSubClass", "SUB CLASS", 6.25, 0.75},
                           {"ppLabelUN", "UN", 7.05, 0.45},
                           {"ppLabelPG", "P.G.", 7.55, 0.45}});
        // As large as the other captions, in two lines over its column, which keeps clear of PRIM CLASS.
        TppLabel* unit = Label(h, QStringLiteral("ppLabelDangerUnitWeight"), QStringLiteral("UNIT WEIGHT (KG)"), 4.5, 1.02,
                               0.8, Font(8, true), TppAlignment::Right);
        unit->WordWrap = true;
        // Room for the two wrapped lines: the label starts at 1.02 and ends at 1.32, just inside
        // the header's height of 1.35.
        unit->Height = 0.3;
        unit->OnGetText = [this](TppComponent* s, QString& t) { ppImperialUnitText(s, t); };
        TppBand* d = r.DetailBand();
        d->Height = 0.22;
        // Goes with the stretching product name below: a name longer than one line needs a band
        // that can grow with it.
        d->Dynamic = true;
        auto* name = d->Add<TppDBMemo>(QStringLiteral("ppDBHouseMemo1"), 0, 0.02, 2.2, 0.18);
        name->DataField = QStringLiteral("PROD_NAME");
        name->Font = Font();
        name->Stretch = true;
        auto* desc = Memo(d, QStringLiteral("ppDBHouseMemo2"), 2.25, 0.02, 2.2);
        // The description comes through a handler instead of a DataField so that blank text can be
        // dropped before it becomes a line.
        desc->OnGetMemo = [this](TppComponent* s, QStringList& lines) { ppDBHouseMemo2GetMemo(s, lines); };
        Field(d, QStringLiteral("ppDangerUnitWeight"), QStringLiteral("UNITWEIGHT"), 4.5, 0.02, 0.8, QStringLiteral("#0.00"),
              TppAlignment::Right);
        Field(d, QStringLiteral("ppDangerPrimaryClass"), QStringLiteral("PRIMARYCLASS"), 5.45, 0.02, 0.75, QStringLiteral("0.0"));
        SubClass(Field(d, QStringLiteral("ppDangerSubClass1"), QStringLiteral("SUBCLASS1"), 6.25, 0.02, 0.4, QStringLiteral("(0.0)")));
        SubClass(Field(d, QStringLiteral("ppDangerSubClass2"), QStringLiteral("SUBCLASS2"), 6.62, 0.02, 0.4, QStringLiteral("(0.0)")));
        Field(d, QStringLiteral("ppDangerUN"), QStringLiteral("UN"), 7.05, 0.02, 0.45);
        Field(d, QStringLiteral("ppDangerPackageGroup"), QStringLiteral("PACKAGEGROUP"), 7.55, 0.02, 0.45);
        VersionFooter(this, r);
    }

    // ---- Active sites ----
    ppActiveSitesReport = NewReport("ppActiveSitesReport", FStockPipelines, &ThinActiveSites);
    {
        TppReport& r = *ppActiveSitesReport;
        TppBand* h = r.HeaderBand();
        h->Height = 1.25;
        HouseAddress(h, 0);
        Label(h, QStringLiteral("ppActiveSitesTitle"), QStringLiteral("Active Sites Report"), 4.0, 0, 4.0, Font(12, true),
              TppAlignment::Right);
        PrintedUserPage(this, r, h, 0.3);
        Captions(h, 1.02, {{"ppLabelLSD", "LSD", 0, 1.5},
                           {"ppLabelWellname", "WELLNAME", 1.55, 1.8},
                           {"ppLabelRig", "RIG", 3.4, 1.1},
                           {"ppLabelSpud", "SPUD", 4.55, 0.7},
                           {"ppLabelCompletion", "Completion Date", 5.3, 0.95},
                           {"ppLabelWC", "W C", 6.3, 0.3},
                           {"ppLabelActiveMudCompany", "Mud Company", 6.65, 1.35}});
        TppBand* d = r.DetailBand();
        // Room for two lines: the site itself at 0 and the contacts at 0.17.
        d->Height = 0.36;
        Field(d, QStringLiteral("ppActiveLSD"), QStringLiteral("LSD"), 0, 0, 1.5);
        Field(d, QStringLiteral("ppActiveWellname"), QStringLiteral("WELLNAME"), 1.55, 0, 1.8);
        Field(d, QStringLiteral("ppActiveRig"), QStringLiteral("RIG"), 3.4, 0, 1.1);
        Field(d, QStringLiteral("ppActiveSpud"), QStringLiteral("DATE_STARTED"), 4.55, 0, 0.7, QStringLiteral("mm/dd/yy"));
        Field(d, QStringLiteral("ppActiveCompleted"), QStringLiteral("DATE_COMPLETED"), 5.3, 0, 0.95, QStringLiteral("mm/dd/yy"));
        Field(d, QStringLiteral("ppActiveWC"), QStringLiteral("WELLCOMPLETED"), 6.3, 0, 0.3);
        Field(d, QStringLiteral("ppActiveMudName"), QStringLiteral("MUD_NAME"), 6.65, 0, 1.35);
        // The second line of a site: engineer and mudman, each followed by a phone number. All
        // four start at 1.55 or further right, which leaves the space under the LSD empty.
        const struct {
            const char* name;
            const char* field;
            double left, width;
        } contacts[] = {{"ppActiveEngineer", "ENGINEER", 1.55, 1.5},
                        {"ppActiveEngineerPhone", "ENGINEERPHONE", 3.1, 1.2},
                        {"ppActiveMudman", "MUDMAN", 4.55, 1.6},
                        {"ppActiveMudmanPhone", "MUDMANPHONE", 6.2, 1.2}};
        // Visibility is decided when a field prints, from ActiveSitesWithEngineers, so one layout
        // serves both active sites buttons. The flag has to be set before printing starts.
        for (const auto& c : contacts)
            Field(d, QLatin1String(c.name), QLatin1String(c.field), c.left, 0.17, c.width, {}, TppAlignment::Left, Font(7))
                ->OnPrint = [this](TppComponent* s) { s->Visible = ActiveSitesWithEngineers; };
        VersionFooter(this, r);
    }
}

// ---------------------------------------------------------------------------------------
// Handlers

void TFWarehousesMenu::BTHouseProductAllClick(QObject* sender)
{
    // The guard must be a named local: it lives until the method returns and so covers the open
    // and the print. When it tests false, the click is dropped before anything on screen changes.
    const TReportGuard guard(this, sender);
    if (!guard) return;
    HideGrids();
    // Button may return null, hence the test. The oil company sites button comes back here only
    // for a user with the urSuperUser right; SelectedHouseProduct hides it while the lookup is
    // open.
    if (TColorSpeedButton* b = Button(QStringLiteral("BTOilCoSitesReport"))) b->setVisible(HasRight(urSuperUser));
    BtHouseShowAll->hide();
    ThinHouseProductAll.RowsToReturn = -1;
    // No message is shown here when there is no warehouse. The grids are already hidden at this
    // point and stay so.
    if (!GetWarehouse()) return;
    // An error of the open or the print reaches the button's runner, which shows its text;
    // the guard ends the report either way.
    if (ThinOpen(&ThinHouseProductAllRep, {SiteHouse(), QStringLiteral("%%"), ZeroParameter(CheckHouseZero),
                                           BalanceSign(CheckHousePositive, CheckHouseNegative)}))
        PrintStockReport(*ppHouseProductReportAll, QStringLiteral("WarehouseReportOfAllProducts"));
    else
        ShowMessageBox(QStringLiteral("Nothing to Print"), mtInformation, mbOK);
}

namespace {

/// Steps shared by the two selected-product reports: false when the report stops here.
bool SelectedHouseProduct(TFWarehousesMenu* m, int code)
{
    // A click on the other report's button hides the box, which makes the CanFocus test below fail
    // and starts the selection afresh. Example: the first click with code 5 opens the lookup and
    // returns false; a second click with 5 finds the box visible and goes on; a click with 6 hides
    // it and opens the lookup again.
    if (m->SelectionReportCode != code) m->ELookUpHouseProductAll->hide();
    m->SelectionReportCode = code;
    if (!m->GetWarehouse()) return false;
    // CanFocus asks whether the box is visible within its window, so the answer depends on the box
    // and its parents and not on whether the window itself is showing.
    if (!CanFocus(m->ELookUpHouseProductAll)) {
        // The grids are hidden first and the lookup's own controls shown afterwards, so the hiding
        // cannot undo the showing.
        m->HideGrids();
        for (QWidget* w : std::initializer_list<QWidget*>{m->PHouseRepBottom, m->DBGridHouseProductAll,
                                                          m->ELookUpHouseProductAll, m->LLookUpHouseProductAll})
            w->show();
        m->HouseProductLookupText.clear();
        m->ELookUpHouseProductAll->setText(QStringLiteral("*"));
        // Called directly because QLineEdit sends no textChanged signal when the new text equals
        // the old one; a box that still held "*" would otherwise start nothing.
        m->ELookUpHouseProductAllChange();
        m->BtHouseShowAll->show();
        if (TColorSpeedButton* b = m->Button(QStringLiteral("BTOilCoSitesReport"))) b->hide();
        return false;
    }
    if (!m->ThinHouseProductAllRep.Active()) {
        ShowMessageBox(QStringLiteral("Nothing to Print"), mtInformation, mbOK);
        return false;
    }
    // At least three characters are asked for. "*" or "ab" stops the report without a message,
    // while "abc" lets it go on.
    return m->ELookUpHouseProductAll->text().size() > 2;
}

}  // namespace

void TFWarehousesMenu::BtSiteReportOfAllProductsOfSelectedProductClick(QObject* sender)
{
    const TReportGuard guard(this, sender);
    // The guard is tested first, so a refused click never touches the lookup or
    // SelectionReportCode. Code 5 belongs to this report and 6 to the history; they must stay
    // different for the restart in SelectedHouseProduct to work.
    if (!guard || !SelectedHouseProduct(this, 5)) return;
    if (ThinOpen(&ThinHouseProductAll, {SiteHouse(), Txt(&ThinHouseProductAll, "PROD_NAME"), ZeroParameter(CheckHouseZero),
                                        BalanceSign(CheckMudPositive, CheckMudNegative)}))
        PrintStockReport(*ppHouseProductReportAll, QStringLiteral("WarehouseReportOfOneProduct"));
    else
        ShowMessageBox(QStringLiteral("Nothing to Print"), mtInformation, mbOK);
}

// Takes name and unit weight from the current row of ThinHouseProductAll, so the same product in
// another weight is a different history. The row has to be read after SelectedHouseProduct has let
// the click through.
void TFWarehousesMenu::BtHistoryOfSelectedProductClick(QObject* sender)
{
    const TReportGuard guard(this, sender);
    if (!guard || !SelectedHouseProduct(this, 6)) return;
    if (ThinOpen(&ThinHouseProductHist, {SiteHouse(), Txt(&ThinHouseProductAll, "PROD_NAME"),
                                         Dbl(&ThinHouseProductAll, "UNITWEIGHT")}))
        PrintStockReport(*ppReportProductHist, QStringLiteral("HistoryOfOneSelectedProductReport"));
    else
        ShowMessageBox(QStringLiteral("Nothing to Print"), mtInformation, mbOK);
}

// Uses the same zero and balance check boxes as the report of all products but passes no name, so
// its statement takes three values where that one takes four.
void TFWarehousesMenu::BtPrintDangerousGoodsReportClick(QObject* sender)
{
    const TReportGuard guard(this, sender);
    if (!guard) return;
    HideGrids();
    if (!GetWarehouse()) return;
    if (ThinOpen(&ThinHouseProductDanger,
                 {SiteHouse(), ZeroParameter(CheckHouseZero), BalanceSign(CheckHousePositive, CheckHouseNegative)}))
        PrintStockReport(*ppHouseDangerousGoodsReport, QStringLiteral("WarehouseDangerousGoodsReport."));
    else
        ShowMessageBox(QStringLiteral("Nothing to Report"), mtInformation, mbOK);
}

void TFWarehousesMenu::BtPrintActiveSitesReportClick(QObject* sender)
{
    const TReportGuard guard(this, sender);
    if (!guard) return;
    HideGrids();
    // Set before the print because the contact fields read it while they print. Both active sites
    // handlers set it each time, so the choice of an earlier click does not linger.
    ActiveSitesWithEngineers = false;
    if (ThinOpen(&ThinActiveSites, {SiteHouse()}))
        PrintStockReport(*ppActiveSitesReport, QStringLiteral("WarehouseActiveSitesReport"));
    else
        ShowMessageBox(QStringLiteral("Nothing to Print"), mtInformation, mbOK);
}

// The same data, layout and print name as the report without engineers; the flag alone brings out
// the second line of each site.
void TFWarehousesMenu::BtPrintActiveSitesReportwithEngineerInfoClick(QObject* sender)
{
    const TReportGuard guard(this, sender);
    if (!guard) return;
    HideGrids();
    ActiveSitesWithEngineers = true;
    if (ThinOpen(&ThinActiveSites, {SiteHouse()}))
        PrintStockReport(*ppActiveSitesReport, QStringLiteral("WarehouseActiveSitesReport"));
    else
        ShowMessageBox(QStringLiteral("Nothing to Print"), mtInformation, mbOK);
}

void TFWarehousesMenu::ppDBHouseMemo2GetMemo(TppComponent*, QStringList& lines)
{
    const QString desc = Txt(&ThinHouseProductDanger, "DANGEROUSDESC").trimmed();
    // A description that is empty or holds just spaces adds no line, so the memo stays empty for
    // that product.
    if (!desc.isEmpty()) lines << desc;
}
