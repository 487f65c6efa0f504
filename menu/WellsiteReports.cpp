// The well-site reports of the MudCo Rep's tab, for the current row of the well-site
// grid: the tickets that served the site (and its linked sites), the product balances of
// the site over the report period, and the end-of-well delivery sheet.

#include "app/AppError.h"
#include "app/FormRegistry.h"
#include "app/RePrint.h"
#include "app/TicketTools.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/UsFormats.h"
#include "menu/ReportGuard.h"
#include "menu/StockReportKit.h"
#include "menu/WarehousesMenu.h"
#include "menu/WarehousesMenuRows.h"
#include "platform/report/Pipeline.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PopupMenu.h"
#include "statements/StatementRegistry.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QDialog>
#include <QPointer>
#include <QDateTime>
#include <QScopeGuard>

using namespace StockReportKit;
using namespace WarehousesMenuRows;

namespace {

/// The mud companies whose product summary may read every reporting warehouse.
bool ReportsAcrossWarehouses(int mud) { return mud == 972365 || mud == 824592; }

/// MUD_NAME and the current warehouse's address at the left of a header; the address
/// texts are returned so a report can hide them.
std::vector<TppLabel*> MudAndAddress(TFWarehousesMenu* m, TppBand* h, const QString& stem)
{
    // The company name is read from the session at print time, so a report built once still
    // follows a later change of company. This label is not in the returned list, so hiding the
    // address leaves it alone.
    Label(h, stem + QStringLiteral("MudName"), QString(), 0, 0, 4, Font(12, true))->OnGetText = [](TppComponent*, QString& t) {
        t = QVN_Login().CurrentMudName;
    };
    // Holds the address labels in the order of the table below; the ticket summary wraps their
    // text handlers, the other callers drop the list.
    std::vector<TppLabel*> out;
    const struct {
        const char* suffix;
        const char* column;
    } lines[] = {{"HouseName", "HOUSE_NAME"}, {"Address", "ADDRESS"}, {"City", "CITY"}, {"PostalCode", "POSTALCODE"}};
    // The four lines land at 0.22, 0.39, 0.56 and 0.73, which keeps them clear of the title line
    // that TitleLine places at 0.95.
    double top = 0.22;
    for (const auto& l : lines) {
        // The label's name is the stem plus the suffix, such as "ppWellHouse" + "City";
        // RMB_WellsitesProductSummary finds the labels by these joined names. The test for 'H'
        // makes HOUSE_NAME alone bold.
        TppLabel* label = Label(h, stem + QLatin1String(l.suffix), QString(), 0, top, 3.2, Font(9, l.column[0] == 'H'));
        // The handler outlives this loop, so it takes the pointer to the string literal by value
        // and not the loop's reference to the table row, which is gone when the function returns.
        const char* column = l.column;
        // Reads whatever row ThinWarehouses stands on when the header prints; a report that needs
        // a certain warehouse has to place the dataset first. Without DM the line is blank.
        label->OnGetText = [column](TppComponent*, QString& t) { t = DM ? Txt(&DM->ThinWarehouses, column) : QString(); };
        out.push_back(label);
        top += 0.17;
    }
    (void)m;
    return out;
}

/// The four site memos under "LSD:", "Well Name:", "RIG:" and "WELL COMPLETED".
void SiteMemos(TppBand* h, double top, const QStringList& names)
{
    // Captions, positions and names are matched by index, so the list passed in needs at least
    // four names in the order LSD, well name, rig, completed.
    const char* captions[4] = {"LSD:", "Well Name:", "RIG:", "WELL COMPLETED"};
    const double lefts[4] = {0, 2.0, 4.1, 5.9};
    const double widths[4] = {1.95, 2.05, 1.75, 1.1};
    for (int i = 0; i < 4; ++i) {
        Label(h, names[i] + QStringLiteral("Caption"), QLatin1String(captions[i]), lefts[i], top, widths[i], Font(8, true));
        // The memo starts one caption height below its caption. Stretch lets it grow past one line
        // when FillLinkedSiteMemos adds a line per linked site; the headers that use it are set
        // Dynamic so they can grow as well.
        TppMemo* memo = Memo(h, names[i], lefts[i], top + 0.17, widths[i], 0.17, Font(8));
        memo->Stretch = true;
    }
}

/// A title too long for the room between the address and "Printed"/"User"/"Page" gets a
/// line of its own under the address, across the page.
TppLabel* TitleLine(TppReport& r, TppBand* h, const QString& name)
{
    // The label is made empty; the caller hangs an OnGetText on it, because the title depends on
    // the state at print time.
    return Label(h, name, QString(), 0, 0.95, r.PrintableWidth(), Font(11, true), TppAlignment::Center);
}
// With captions at 1.25 the memos start at 1.42 and end at 1.59 while they hold one line, which
// fits the header height of 1.7 used with it.
constexpr double TitledMemosTop = 1.25;

// Keeps the four memo names in a fixed order; code that fills them pairs names[i] with lines[i],
// so the order here is part of the contract.
QStringList Names(const char* a, const char* b, const char* c, const char* d)
{
    return {QLatin1String(a), QLatin1String(b), QLatin1String(c), QLatin1String(d)};
}

// The same names serve twice: SiteMemos creates the memos with them and FillLinkedSiteMemos looks
// them up again.
const QStringList TicketMemos = Names("ppTicketLSD", "ppTicketWellname", "ppTicketRig", "ppTicketWellCompleted");
// The click handler of the delivered-product report looks up these four names as literals on
// ppWellsiteReport, so a rename has to be made there too. A name not found is skipped without a
// message.
const QStringList WellMemos = Names("ppWellLSD", "ppWellName", "ppWellRig", "ppWellCompleted");
// Used by the delivery sheet, which fills its memos itself and from the current site alone.
const QStringList EndDeliveryMemos =
    Names("ppWellsiteEndDeliveryReportLSD", "ppWellsiteEndDeliveryReportWellName", "ppWellsiteEndDeliveryReportRig",
          "ppWellsiteEndDeliveryReportWellCompleted");

// An exact "T" gives "Y"; anything else, including an empty field or a lower-case "t", gives "N".
QString YesNo(const QString& flag) { return flag == QLatin1String("T") ? QStringLiteral("Y") : QStringLiteral("N"); }

}  // namespace

// Sets up the datasets first, then the reports that read them, then the button handlers, and last
// calls the builders of the popup and the two further reports. The product summary's dataset gets
// its text in BuildWellsiteCells, not here.
void TFWarehousesMenu::BuildWellsiteReports()
{
    TThinClientSocket* socket = Socket();
    // Gives a dataset its name, its statement and, when there is one, the connection; without a
    // socket the dataset is still named and loaded with its text.
    auto setup = [socket](TThinClientDataSet& ds, const char* name, const QString& sql) {
        ds.Name = QLatin1String(name);
        ds.SetSQLText(sql);
        if (socket) ds.SetThinClientSocket(socket);
    };
    setup(ThinOrigSites, "ThinOrigSites",
          StatementText(QStringLiteral("ThinOrigSites")));
    setup(ThinWellTicketReport, "ThinWellTicketReport",
          StatementText(QStringLiteral("ThinWellTicketReport")));
    setup(ThinWellsiteEndDeliveryReport, "ThinWellsiteEndDeliveryReport",
          StatementText(QStringLiteral("ThinWellsiteEndDeliveryReport")));
    auto strip = [this](TppComponent* s, QString& t) { StripDecimal(s, t); };
    // Makes a ticket number clickable: one handler runs as the cell is drawn, the other when it is
    // clicked in the preview. The member pointers let three columns share this wiring while each
    // keeps its own pair of methods.
    auto ticketCell = [this](TppDBText* t, void (TFWarehousesMenu::*create)(TppComponent*, TppDrawCommand&),
                             void (TFWarehousesMenu::*click)(TppComponent*, TppDrawCommand&)) {
        t->OnDrawCommandCreate = [this, create](TppComponent* s, TppDrawCommand& c) { (this->*create)(s, c); };
        t->OnDrawCommandClick = [this, click](TppComponent* s, TppDrawCommand& c) { (this->*click)(s, c); };
    };

    // ---- The ticket summary (also the DT/CT/FT summary) ----
    ppWellTicketReport = NewReport("ppWellTicketReport", FStockPipelines, &ThinWellTicketReport);
    {
        // This one report object serves both the ticket summary and the DT/CT/FT summary, so texts
        // that differ between the two are settled by print-time events and not fixed here.
        TppReport& r = *ppWellTicketReport;
        TppBand* h = r.HeaderBand();
        h->Height = 1.7;
        h->Dynamic = true;
        // The handler set by MudAndAddress is copied into the new one before it is replaced;
        // assigning without that copy would lose the address text.
        for (TppLabel* l : MudAndAddress(this, h, QStringLiteral("ppTicketHouse")))
            l->OnGetText = [this, inner = l->OnGetText](TppComponent* s, QString& t) {
                // The address has to be filled in first, because HideOnAllWarehouses works on the
                // text it is given.
                inner(s, t);
                HideOnAllWarehouses(s, t);
            };
        // The title is asked for at print time, when FCurrentWarehouseOnly tells which of the two
        // summaries is running.
        TitleLine(r, h, QStringLiteral("ppLabel188"))->OnGetText = [this](TppComponent* s, QString& t) {
            ppLabel188GetText(s, t);
        };
        PrintedUserPage(this, r, h);
        SiteMemos(h, TitledMemosTop, TicketMemos);
        // One group over the whole report: its break reads a value that never changes.
        auto whole = std::make_unique<TppTablePipeline>(QStringLiteral("ppWholeReport"), QStringList{QStringLiteral("ALL")});
        // One row with the value 1 is enough: the break value stays equal from the first ticket to
        // the last, so the group does not end in between.
        whole->AppendRow({1});
        // The two flags ask for a header band and no footer band, so HeaderBand may be used below.
        TppGroup* all = r.AddGroup(QStringLiteral("ppGroupTicketAll"), QStringLiteral("ALL"), true, false);
        // The raw pointer has to be taken before the move further down, which leaves the local
        // pointer empty.
        all->DataPipeline = whole.get();
        // Repeats the column captions on the following pages; without it they would stand on the
        // first page alone.
        all->ReprintOnSubsequentPage = true;
        // The group keeps a plain pointer, so the pipeline is handed to the menu's list to live
        // on; left local, it would be destroyed at the end of this block.
        FStockPipelines.push_back(std::move(whole));
        TppBand* gh = all->HeaderBand;
        gh->Height = 0.22;
        Captions(gh, 0.02, {{"ppTicketDate", "DATE", 0, 0.7},
                            {"ppTicketSoldLsd", "", 0.75, 1.7},
                            {"ppTicketWC", "WC", 3.3, 0.3},
                            {"ppTicketTicketId", "Ticket ID", 3.65, 1.0},
                            {"ppTicketStat", "Stat", 4.7, 0.35},
                            {"ppTicketRef", "Ref Ticket ID", 5.1, 1.2},
                            {"ppTicketTT", "TT - Ticket ", 6.35, 1.0}},
                 Font(7, true));
        TppBand* d = r.DetailBand();
        d->Height = 0.19;
        d->Dynamic = true;
        Field(d, QStringLiteral("ppTicketIssueDate"), QStringLiteral("ISSUE_DATE"), 0, 0, 0.7, QStringLiteral("dd-mmm-yy"));
        // The text comes straight from the dataset and not through a bound field, so it is that of
        // the row the dataset stands on as the line prints.
        Memo(d, QStringLiteral("ppTicketSoldLsdMemo"), 0.75, 0, 1.2)->OnGetMemo = [this](TppComponent*, QStringList& l) {
            l << Txt(&ThinWellTicketReport, "SOLD_LSD");
        };
        // City and warehouse id pass through ShowOnAllWarehouses at print time, because the same
        // layout is printed for one warehouse and for a wider run.
        Field(d, QStringLiteral("ppTicketCity"), QStringLiteral("CITY"), 2.0, 0, 0.9)->OnGetText =
            [this](TppComponent* s, QString& t) { ShowOnAllWarehouses(s, t); };
        Field(d, QStringLiteral("ppTicketMudWareId"), QStringLiteral("MUD_WARE_ID"), 2.9, 0, 0.4)->OnGetText =
            [this](TppComponent* s, QString& t) { ShowOnAllWarehouses(s, t); };
        auto* wc = d->Add<TppCheckBox>(QStringLiteral("myCheckBox1"), 3.35, 0.01, 0.15, 0.15);
        wc->OnPrint = [this](TppComponent* s) { myCheckBox1Print(s); };
        TppDBText* ticket = Field(d, QStringLiteral("ppTicketId"), QStringLiteral("TICKET_ID"), 3.65, 0, 1.0);
        ticketCell(ticket, &TFWarehousesMenu::ppReprintTicketDrawCommandCreate,
                   &TFWarehousesMenu::ppReprintTicketDrawCommandClick);
        // The shape spans 4.70 to 5.00 and the status text 4.72 to 4.98, so the letter sits inside
        // the shaded box. The shape is added first and the text after it.
        auto* shade = d->Add<TppShape>(QStringLiteral("ppStatusShape148"), 4.7, 0.0, 0.3, 0.18);
        shade->PenColor = Qt::white;
        TppDBText* status = Field(d, QStringLiteral("ppDBText105"), QStringLiteral("STATUS"), 4.72, 0, 0.26, {},
                                  TppAlignment::Center);
        status->OnPrint = [this](TppComponent* s) { ppDBText105Print(s); };
        // The "Ref Ticket ID" column is fed from DESCRIPTION3, and its clicks go to handlers of
        // their own, apart from those of the ticket column.
        TppDBText* ref = Field(d, QStringLiteral("ppTicketRefId"), QStringLiteral("DESCRIPTION3"), 5.1, 0, 1.2);
        ticketCell(ref, &TFWarehousesMenu::ppReprintRef_TicketDrawCommandCreate,
                   &TFWarehousesMenu::ppReprintRef_TicketDrawCommandClick);
        TppDBText* tt = Field(d, QStringLiteral("ppTicketTTId"), QStringLiteral("TT_TICKET_ID"), 6.35, 0, 1.0);
        ticketCell(tt, &TFWarehousesMenu::ppReprintTT_TicketDrawCommandCreate,
                   &TFWarehousesMenu::ppReprintTT_TicketDrawCommandClick);
        VersionFooter(this, r);
    }

    // ---- The product summary ----
    ppWellsiteReport = NewReport("ppWellsiteReport", FStockPipelines, &ThinWellsiteReport_Vendor_Period);
    {
        TppReport& r = *ppWellsiteReport;
        TppBand* h = r.HeaderBand();
        h->Height = 1.7;
        h->Dynamic = true;
        // The returned labels are not kept; RMB_WellsitesProductSummary finds them by name to show
        // or hide them, so the stem has to stay in step with the names listed there.
        MudAndAddress(this, h, QStringLiteral("ppWellHouse"));
        // Shares its place with the warehouse name at 0.22, so one of the two must be hidden. It
        // starts hidden and is switched before each run of RMB_WellsitesProductSummary.
        Label(h, QStringLiteral("ppLabelAllWH"), QStringLiteral("All Reporting Warehouses"), 0, 0.22, 3.2, Font(9, true))
            ->Visible = false;
        TitleLine(r, h, QStringLiteral("ppLabel104"))->OnGetText = [this](TppComponent* s, QString& t) {
            ppLabel104GetText(s, t);
        };
        PrintedUserPage(this, r, h);
        SiteMemos(h, TitledMemosTop, WellMemos);
        // Groups nest in the order they are added: name, code, vendor, unit weight. A change in
        // any of them starts a new block, so two weights of one product get separate balances.
        // Rows with equal keys need to arrive together, or a block would be split.
        r.AddGroup(QStringLiteral("ppGroupWellProdName"), QStringLiteral("PROD_NAME"), false, false)->KeepTogether = true;
        r.AddGroup(QStringLiteral("ppGroupWellProdCode"), QStringLiteral("PROD_CODE"), false, false);
        r.AddGroup(QStringLiteral("ppGroupWellVendor"), QStringLiteral("VENDOR_NAME"), false, false);
        // The innermost group alone has header and footer bands, so a product's heading and
        // closing balance print once per combination and not once per level.
        TppGroup* g = r.AddGroup(QStringLiteral("ppGroupWellUnitWeight"), QStringLiteral("UNITWEIGHT"), true, true);
        TppBand* gh = g->HeaderBand;
        gh->Height = 0.55;
        Label(gh, QStringLiteral("ppWellLabelProduct"), QStringLiteral("Product:"), 0, 0.05, 0.6, Font(8, true));
        Field(gh, QStringLiteral("ppWellProdName"), QStringLiteral("PROD_NAME"), 0.6, 0.05, 2.6, {}, TppAlignment::Left,
              Font(8, true));
        Label(gh, QStringLiteral("ppWellLabelCode"), QStringLiteral("Code:"), 3.25, 0.05, 0.45, Font(8, true));
        Field(gh, QStringLiteral("ppWellProdCode"), QStringLiteral("PROD_CODE"), 3.7, 0.05, 1.0);
        Label(gh, QStringLiteral("ppWellLabelWeight"), QStringLiteral("Weight:"), 4.75, 0.05, 0.55, Font(8, true));
        Field(gh, QStringLiteral("ppWellUnitWeight"), QStringLiteral("UNITWEIGHT"), 5.3, 0.05, 0.7, QStringLiteral("#,0.00"));
        // The caption is fixed, and ppLDangerousPrint is called as it is about to print for the
        // product in hand.
        Label(gh, QStringLiteral("ppWellDangerous"), QStringLiteral("Dangerous"), 6.1, 0.05, 0.9, Font(8, true))->OnPrint =
            [this](TppComponent* s) { ppLDangerousPrint(s); };
        Captions(gh, 0.33, {{"ppWellLabelDate", "DATE", 0, 0.7}, {"ppWellLabelTicket", "Ticket ID", 0.75, 1.0}}, Font(7, true));
        // This caption is made apart from its neighbours because its text can be changed at print
        // time, which Captions does not arrange.
        Label(gh, QStringLiteral("ppLabel34"), QStringLiteral("DESCRIPTION"), 1.8, 0.33, 3.0, Font(7, true))->OnGetText =
            [this](TppComponent* s, QString& t) { ppLabel34GetText(s, t); };
        Captions(gh, 0.33, {{"ppWellLabelDebit", "Debit", 4.85, 0.8, true},
                            {"ppWellLabelCredit", "Credit", 5.7, 0.8, true},
                            {"ppWellLabelBalance", "BALANCE", 6.55, 0.9, true}},
                 Font(7, true));
        TppBand* d = r.DetailBand();
        d->Height = 0.18;
        Field(d, QStringLiteral("ppWellIssueDate"), QStringLiteral("ISSUEDATE"), 0, 0, 0.7, QStringLiteral("dd-mmm-yy"));
        TppDBText* ticket = Field(d, QStringLiteral("ppWellTicketId"), QStringLiteral("TICKET_ID"), 0.75, 0, 1.0);
        ticketCell(ticket, &TFWarehousesMenu::ppReprintTicketDrawCommandCreate,
                   &TFWarehousesMenu::ppReprintTicketDrawCommandClick);
        Field(d, QStringLiteral("ppWellDescription"), QStringLiteral("DESCRIPTION1"), 1.8, 0, 3.0);
        // The Debit column prints DTCREDIT and the Credit column CTDEBIT. Go by the prefix of the
        // field and not by its ending when changing these two lines.
        Quantity(this, d, QStringLiteral("ppWellDebit"), QStringLiteral("DTCREDIT"), 4.85, 0, 0.8);
        Quantity(this, d, QStringLiteral("ppWellCredit"), QStringLiteral("CTDEBIT"), 5.7, 0, 0.8);
        Quantity(this, d, QStringLiteral("ppWellBalance"), QStringLiteral("BALANCE"), 6.55, 0, 0.9);
        TppBand* gf = g->FooterBand;
        gf->Height = 0.28;
        // Caption and date belong together: the date comes from BALTODATE in the rows, not from
        // the report period held by the menu.
        Label(gf, QStringLiteral("ppWellAtLocation"), QStringLiteral("Product at location on:"), 3.6, 0.05, 1.6, Font(8, true));
        Field(gf, QStringLiteral("ppWellBalToDate"), QStringLiteral("BALTODATE"), 5.2, 0.05, 0.8, QStringLiteral("dd-mmm-yy"));
        // Nothing is added up here; the footer prints the BALANCE field itself, the same one the
        // detail lines show.
        Quantity(this, gf, QStringLiteral("ppWellFooterBalance"), QStringLiteral("BALANCE"), 6.55, 0.05, 0.9, Font(8, true));
        VersionFooter(this, r);
    }

    // ---- The end-of-well delivery sheet ----
    ppWellsiteEndDeliveryReport =
        NewReport("ppWellsiteEndDeliveryReport", FStockPipelines, &ThinWellsiteEndDeliveryReport, true);
    {
        TppReport& r = *ppWellsiteEndDeliveryReport;
        TppBand* h = r.HeaderBand();
        h->Height = 1.95;
        h->Dynamic = true;
        MudAndAddress(this, h, QStringLiteral("ppEndHouse"));
        // This title is short enough to stand beside the address, so the memos can start at 1.0
        // and not at TitledMemosTop.
        Label(h, QStringLiteral("ppEndTitle"), QStringLiteral("Well End Delivery and Credit Summary"), 3.0, 0.22, 4.5,
              Font(12, true), TppAlignment::Center);
        PrintedUserPage(this, r, h);
        SiteMemos(h, 1.0, EndDeliveryMemos);
        // Four pairs of a ticket quantity and an empty column for the site's count.
        const struct {
            // The caption heads the pair in the header band; the field feeds the quantity in the
            // detail band. A pair added here gets both, but also moves "Total Usage" 1.45 to the
            // right.
            const char* caption;
            const char* field;
        } pairs[] = {{"Deliveries from Warehouse", "DT_TOTAL"},
                     {"Returns to Warehouse", "CT_TOTAL"},
                     {"Transfers from other Rigs (Deliveries)", "FDT_TOTAL"},
                     {"Transfers to other Rigs (Credits)", "FCT_TOTAL"}};
        Captions(h, 1.7, {{"ppEndProduct", "Product", 0, 2.2}, {"ppEndUnitSize", "Unit Size", 2.25, 0.6, true},
                          {"ppEndProductCode", "Product Code", 2.9, 0.9}},
                 Font(7, true));
        TppBand* d = r.DetailBand();
        d->Height = 0.22;
        Field(d, QStringLiteral("ppEndProdName"), QStringLiteral("PROD_NAME"), 0, 0.02, 2.2);
        Field(d, QStringLiteral("ppEndUnitWeight"), QStringLiteral("UNITWEIGHT"), 2.25, 0.02, 0.6, QStringLiteral("#0.00"),
              TppAlignment::Right);
        Field(d, QStringLiteral("ppEndProdCode"), QStringLiteral("PROD_CODE"), 2.9, 0.02, 0.9);
        // Running left edge of the current pair. The pairs start at 3.85, 5.30, 6.75 and 8.20, and
        // the edge ends at 9.65 for the total column.
        double left = 3.85;
        int i = 0;
        // Fills two bands in one pass, so the header captions and the detail cells of a pair share
        // the same left edge. The counter i makes the names unique, from ppEndPair0 to ppEndPair3.
        for (const auto& p : pairs) {
            Label(h, QStringLiteral("ppEndPair%1").arg(i), QLatin1String(p.caption), left, 1.35, 1.4, Font(7, true),
                  TppAlignment::Center)
                ->WordWrap = true;
            Label(h, QStringLiteral("ppEndTicketQty%1").arg(i), QStringLiteral("Ticket Qty"), left, 1.7, 0.68, Font(7, true),
                  TppAlignment::Right);
            Label(h, QStringLiteral("ppEndActualQty%1").arg(i), QStringLiteral("Actual Qty"), left + 0.72, 1.7, 0.68,
                  Font(7, true), TppAlignment::Right);
            // The cell is named after its field, for instance ppEndDT_TOTAL, which keeps the four
            // names distinct without the counter.
            Quantity(this, d, QStringLiteral("ppEnd%1").arg(QLatin1String(p.field)), QLatin1String(p.field), left, 0.02, 0.68);
            // Draws the rule on which the counted quantity can be written by hand. It runs from
            // 0.77 to 1.40 of the pair, ending at the same right edge as the "Actual Qty" caption
            // (0.72 + 0.68).
            auto* blank = d->Add<TppLine>(QStringLiteral("ppEndActualLine%1").arg(i), left + 0.77, 0.2, 0.63, 0.01);
            blank->Weight = 0.5;
            left += 1.45;
            ++i;
        }
        // Relies on the left edge left behind by the loop: 9.65, so the column ends at 10.45.
        Label(h, QStringLiteral("ppEndTotalUsage"), QStringLiteral("Total Usage"), left, 1.7, 0.8, Font(7, true),
              TppAlignment::Right);
        // The value is first formatted with three decimals and StripDecimal then works on that
        // text, so the format and the handler belong together.
        Field(d, QStringLiteral("ppEndSiteTotal"), QStringLiteral("SITE_TOTAL"), left, 0.02, 0.8, QStringLiteral("#,0.000"),
              TppAlignment::Right)
            ->OnGetText = strip;
        VersionFooter(this, r);
    }

    // Files a button's handler under the button's name. The string is the sole link between the
    // two, so a misspelt name would not be caught by the compiler.
    auto bind = [this](const char* button, void (TFWarehousesMenu::*handler)(QObject*)) {
        FReportHandlers[QLatin1String(button)] = [this, handler](QObject* sender) { (this->*handler)(sender); };
    };
    bind("BtWellsitesProductSummary", &TFWarehousesMenu::BtWellsitesProductSummaryClick);
    bind("BtWellsiteTicketSummary", &TFWarehousesMenu::BtWellsiteTicketSummaryClick);
    bind("BTWellsiteEndDelivery", &TFWarehousesMenu::BTWellsiteEndDeliveryClick);
    bind("BTWellsite_DT_CT_FT_Summary", &TFWarehousesMenu::BTWellsite_DT_CT_FT_SummaryClick);
    // These builders rely on the same menu members: the first makes the popup, the other two add
    // their reports and put their own buttons in FReportHandlers.
    BuildPopupSites();
    BuildSiteShortMudReport();
    BuildProdDeliveredReport();
}

// ---------------------------------------------------------------------------------------
// Header memos

void TFWarehousesMenu::FillLinkedSiteMemos(qvn::report::TppReport& report, const QStringList& names)
{
    // Missing memos are kept as null entries, so that index i still means the same column here and
    // in the lines below.
    std::vector<TppMemo*> memos;
    for (const QString& n : names) memos.push_back(report.Find<TppMemo>(n));
    // The report objects are reused from run to run, so the lines of the previous site have to go
    // before new ones are appended.
    for (TppMemo* m : memos)
        if (m) m->Lines.clear();
    // Opens the group of sites that share the current site's origin. When that finds no rows, the
    // current grid row supplies the one line of each memo.
    if (!ThinOpen(&ThinOrigSites, {Num(&ThinWellsites, "ORIGSITE_UNIQUENUM")})) {
        // A site that was never linked is its own origin: it still names itself.
        const QString lines[4] = {Txt(&ThinWellsites, "LSD"), Txt(&ThinWellsites, "WELLNAME"), Txt(&ThinWellsites, "RIG"),
                                  YesNo(Txt(&ThinWellsites, "WELLCOMPLETED"))};
        for (int i = 0; i < 4; ++i)
            if (memos[i]) memos[i]->Lines << lines[i];
        return;
    }
    // Appends one line per site to all four memos, so line n of each belongs to the same site.
    // With two linked sites, the LSD, name, rig and completed memos each hold two lines.
    for (ThinOrigSites.First(); !ThinOrigSites.Eof(); ThinOrigSites.Next()) {
        const QString lines[4] = {Txt(&ThinOrigSites, "LSD"), Txt(&ThinOrigSites, "WELLNAME"), Txt(&ThinOrigSites, "RIG"),
                                  YesNo(Txt(&ThinOrigSites, "WELLCOMPLETED"))};
        for (int i = 0; i < 4; ++i)
            if (memos[i]) memos[i]->Lines << lines[i];
    }
    // The texts have been copied into the memos by now, so printing does not need this dataset
    // open.
    ThinOrigSites.Close();
}

// ---------------------------------------------------------------------------------------
// The reports of the current well site

void TFWarehousesMenu::PrintWellTicketSummary(int house)
{
    // Comes first because ReportSortCode is one of the parameters sent below.
    SetSortOrder();
    FillLinkedSiteMemos(*ppWellTicketReport, TicketMemos);
    const TQVN_Session& s = QVN_Login();
    // The house parameter is what sets the two callers apart; site, company and sort order are
    // taken the same way for both. No rows means a message and no print.
    if (!ThinOpen(&ThinWellTicketReport, {Num(&ThinWellsites, "SITE_UNIQUENUM"), house, s.CurrentMudUniqueNum, ReportSortCode})) {
        ShowMessageBox(QStringLiteral("Nothing to Print"), mtInformation, mbOK);
        return;
    }
    // The site's LSD leads the document name, so the output of different sites can be told apart.
    PrintStockReport(*ppWellTicketReport, Txt(&ThinWellsites, "LSD") + QStringLiteral("-WellsiteTicketSummaryReport"));
}

// Takes its house parameter from ReportHouseParameter, so this variant can cover more than the
// current warehouse.
void TFWarehousesMenu::RMB_WellsiteTicketSummary() { PrintWellTicketSummary(ReportHouseParameter()); }

void TFWarehousesMenu::RMB_WellsiteCreditTicket()
{
    // It reads the current warehouse alone, so its title, address and columns say so too.
    FCurrentWarehouseOnly = true;
    // The flag has to stay up until printing is done, because the title and columns ask for it as
    // they print. The guard lowers it on the early return and on an exception as well, so the next
    // ticket summary is not affected.
    const auto back = qScopeGuard([this] { FCurrentWarehouseOnly = false; });
    PrintWellTicketSummary(QVN_Login().CurrentHouseUniqueNum);
}

void TFWarehousesMenu::RMB_WellsitesProductSummary()
{
    // Sets the sort code that is sent to the query further down.
    SetSortOrder();
    const TQVN_Session& s = QVN_Login();
    // More than a check: Locate moves ThinWarehouses to the current warehouse, and the address
    // labels read the row it stands on. Without this move the header could show another
    // warehouse's address.
    if (!DM || !DM->ThinWarehouses.Locate(QStringLiteral("House_Uniquenum"), s.CurrentHouseUniqueNum, {})) {
        ShowMessageBox(QStringLiteral("Can't locate warehouse ") + QString::number(s.CurrentHouseUniqueNum), mtError, mbOK);
        return;
    }
    FillLinkedSiteMemos(*ppWellsiteReport, WellMemos);
    // Both conditions are needed: the user's choice of all warehouses has no effect here for a
    // company that is not in ReportsAcrossWarehouses.
    const bool all = ReportsAllWarehouses() && ReportsAcrossWarehouses(s.CurrentMudUniqueNum);
    // Set on each run in both directions, because the report object keeps the visibility of the
    // run before.
    if (auto* label = ppWellsiteReport->Find<TppLabel>(QStringLiteral("ppLabelAllWH"))) label->Visible = all;
    // The opposite of the label above, which occupies the same spot: with all warehouses the
    // address goes away, otherwise it comes back.
    for (const char* address : {"ppWellHouseHouseName", "ppWellHouseAddress", "ppWellHouseCity", "ppWellHousePostalCode"})
        if (auto* label = ppWellsiteReport->Find<TppLabel>(QLatin1String(address))) label->Visible = !all;
    // A house of -1 stands for all reporting warehouses. The six values go by position, so their
    // order must match the statement. The click handler of the delivered-product report opens this
    // same dataset with a seventh value and then puts the statement text back.
    if (!ThinOpen(&ThinWellsiteReport_Vendor_Period,
                  {Num(&ThinWellsites, "SITE_UNIQUENUM"), all ? -1 : s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum,
                   ReportSortCode, UsDateText(ReportStartDate), UsDateText(ReportEndDate)})) {
        ShowMessageBox(QStringLiteral("Found nothing to Print between ") + UsDateText(ReportStartDate) +
                           QStringLiteral(" and ") + UsDateText(ReportEndDate),
                       mtInformation, mbOK);
        return;
    }
    PrintStockReport(*ppWellsiteReport, Txt(&ThinWellsites, "LSD") + QStringLiteral("-WellsitesProductSummaryReport"));
}

void TFWarehousesMenu::RMB_WellsiteEndDelivery()
{
    // Takes the current site alone and does not go through the linked sites as the two summaries
    // do.
    std::vector<TppMemo*> memos;
    for (const QString& n : EndDeliveryMemos) memos.push_back(ppWellsiteEndDeliveryReport->Find<TppMemo>(n));
    const QString lines[4] = {Txt(&ThinWellsites, "LSD"), Txt(&ThinWellsites, "WELLNAME"), Txt(&ThinWellsites, "RIG"),
                              YesNo(Txt(&ThinWellsites, "WELLCOMPLETED"))};
    // Assigning a new one-line list replaces the old content, so no clearing is needed beforehand.
    for (int i = 0; i < 4; ++i)
        if (memos[i]) memos[i]->Lines = QStringList{lines[i]};
    // Site and company are the sole parameters: this sheet depends on neither the report period,
    // the sort order nor the current warehouse.
    if (!ThinOpen(&ThinWellsiteEndDeliveryReport,
                  {Num(&ThinWellsites, "SITE_UNIQUENUM"), QVN_Login().CurrentMudUniqueNum})) {
        ShowMessageBox(QStringLiteral("Nothing to Print"), mtInformation, mbOK);
        return;
    }
    PrintStockReport(*ppWellsiteEndDeliveryReport, Txt(&ThinWellsites, "LSD") + QStringLiteral("-WellsiteEndDeliveryReport"));
}

// ---------------------------------------------------------------------------------------
// Buttons

void TFWarehousesMenu::RunWellsiteButton(QObject* sender, int code, void (TFWarehousesMenu::*report)())
{
    // Common path of the well-site buttons: take the guard, store the report code, make sure a
    // site is in hand, then run the report. A guard that tests false ends the click before
    // anything is changed.
    const TReportGuard guard(this, sender);
    if (!guard) return;
    // Stored before the grid check, so the menu already knows which report was asked for when the
    // click ends at one of the two returns below.
    SelectionReportCode = code;
    // A true result ends the click here; the report is then run by a later click.
    if (First_Show_DBGridWellsites()) return;
    // The reports read their keys from the current grid row, so without a row there is nothing to
    // ask for.
    if (!ThinWellsites.Active() || ThinWellsites.IsEmpty()) return;
    // The buttons use mode 0, while the popup's e-mail items set 2; setting it here keeps an
    // earlier choice from carrying over.
    PrintMode = 0;
    // Runs when the report returns or throws, and before the report guard above is released, since
    // locals are destroyed in reverse order.
    const auto clear = qScopeGuard([] { ClearReprintMode(); });
    (this->*report)();
}

void TFWarehousesMenu::BtWellsiteTicketSummaryClick(QObject* sender)
{
    // The codes tell the menu's reports apart: in these files the buttons use 7 and 10 to 14, so a
    // new button needs another number.
    RunWellsiteButton(sender, 11, &TFWarehousesMenu::RMB_WellsiteTicketSummary);
}

void TFWarehousesMenu::BTWellsiteEndDeliveryClick(QObject* sender)
{
    RunWellsiteButton(sender, 12, &TFWarehousesMenu::RMB_WellsiteEndDelivery);
}

void TFWarehousesMenu::BTWellsite_DT_CT_FT_SummaryClick(QObject* sender)
{
    // Prints the same report as code 11, but through the variant that is held to the current
    // warehouse.
    RunWellsiteButton(sender, 13, &TFWarehousesMenu::RMB_WellsiteCreditTicket);
}

void TFWarehousesMenu::BtWellsitesProductSummaryClick(QObject* sender)
{
    // Goes through WellsitesProductSummaryOfEverySite and not straight to the report, because the
    // button first reloads the site list.
    RunWellsiteButton(sender, 7, &TFWarehousesMenu::WellsitesProductSummaryOfEverySite);
}

void TFWarehousesMenu::WellsitesProductSummaryOfEverySite()
{
    // Every site of the warehouse, whatever the lookup said, with the chosen one current.
    const TQVN_Session& s = QVN_Login();
    // Reopening the list loses the current row, so the chosen site's key is kept before the open.
    const int site = Num(&ThinWellsites, "SITE_UNIQUENUM");
    // The "%" takes the place of the lookup text, so the list is no longer narrowed by what the
    // user typed.
    if (!ThinOpen(&ThinWellsites, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, QStringLiteral("%")})) {
        ShowMessageBox(QStringLiteral("No Wellsites ") + s.CurrentHouseName + QStringLiteral(" found to Print"), mtInformation,
                       mbOK);
        return;
    }
    // The report takes the site key and the LSD from the current row, so the position has to be
    // set back before the call that follows.
    ThinWellsites.Locate(QStringLiteral("Site_Uniquenum"), site, {});
    RMB_WellsitesProductSummary();
}

// ---------------------------------------------------------------------------------------
// The well-site popup of the well-site and tank grids

void TFWarehousesMenu::BuildPopupSites()
{
    // The menu window is the parent and so owns the popup; the handlers below capture that window
    // and cannot outlive it in normal use.
    PopupSites = new TPopupMenu(this);
    PopupSites->setObjectName(QStringLiteral("PopupSites"));
    // Serves as a heading: it is made without text or click handler, and PopupSitesPopup puts the
    // site's LSD in it.
    PopSitesWellsite = PopupSites->AddItem(QString());
    PopSitesWellsite->setObjectName(QStringLiteral("PopSitesWellsite"));
    PopupSites->AddItem(QStringLiteral("-"));
    // Makes a named item and ties it to a method without parameters. The item is returned so that
    // the menu can keep it and enable or disable it later.
    auto item = [this](const char* name, const char* caption, void (TFWarehousesMenu::*handler)()) {
        TMenuItem* i = PopupSites->AddItem(QLatin1String(caption));
        i->setObjectName(QLatin1String(name));
        i->OnClick = [this, handler](TMenuItem*) { (this->*handler)(); };
        return i;
    };
    EmailWellsiteTicketSummary = item("EmailWellsiteTicketSummary", "Email Wellsite Ticket Summary",
                                      &TFWarehousesMenu::EmailWellsiteTicketSummaryClick);
    EmailWellsitesProductSummary = item("EmailWellsitesProductSummary", "Email Wellsite Product Summary",
                                        &TFWarehousesMenu::EmailWellsitesProductSummaryClick);
    PrintallissuedWellsiteTickets = item("PrintallissuedWellsiteTickets", "Reprint all issued Wellsite Tickets",
                                         &TFWarehousesMenu::PrintallissuedWellsiteTicketsClick);
    EmailallissuedWellsiteTickets = item("EmailallissuedWellsiteTickets", "Email all issued Wellsite Tickets",
                                         &TFWarehousesMenu::EmailallissuedWellsiteTicketsClick);
    // Qt sends aboutToShow just before the menu appears, so caption and enabled state match the
    // row that is current at that moment.
    connect(PopupSites, &QMenu::aboutToShow, this, [this] { PopupSitesPopup(); });
    // The well-site list takes it when it is made.
}

void TFWarehousesMenu::PopupSitesPopup()
{
    // The tank grid offers the menu too, while no well site may be in hand.
    const bool site = ThinWellsites.Active() && !ThinWellsites.IsEmpty();
    // The caption is emptied when no site is in hand, otherwise the LSD of an earlier site would
    // stay in the menu.
    PopSitesWellsite->SetCaption(site ? Txt(&ThinWellsites, "LSD") : QString());
    // An item that works on a site has to be listed here as well, or it would stay enabled without
    // one.
    for (TMenuItem* i : {EmailWellsiteTicketSummary, EmailWellsitesProductSummary, PrintallissuedWellsiteTickets,
                         EmailallissuedWellsiteTickets})
        i->setEnabled(site);
}

namespace {

/// The e-mail address dialog, shown modally; true on OK.
bool AskEmailAddress(QWidget* owner)
{
    // The dialog deletes itself when it closes: the guard sees it gone.
    const QPointer<QWidget> w = CreateNamedWindow(QStringLiteral("TFEmailAddr"), owner);
    // The cast gives null when no window was made or when it is not a dialog; the function then
    // answers false, just as it does when the user cancels.
    auto* dialog = qobject_cast<QDialog*>(w.data());
    const bool ok = dialog && dialog->exec() == QDialog::Accepted;
    // If the dialog has already deleted itself, the QPointer holds null and this delete does
    // nothing; otherwise the window is freed here. The result was stored beforehand, so the dialog
    // is not read afterwards.
    delete w.data();
    return ok;
}

}  // namespace

void TFWarehousesMenu::EmailWellsiteTicketSummaryClick()
{
    // Placed ahead of the checks, so the reprint mode is also cleared when no site is there or the
    // user cancels the address dialog.
    const auto clear = qScopeGuard([] { ClearReprintMode(); });
    if (!ThinWellsites.Active() || ThinWellsites.IsEmpty() || !AskEmailAddress(this)) return;
    // Set after the address has been confirmed and before the report runs, which is then the same
    // one the button prints.
    PrintMode = 2;
    RMB_WellsiteTicketSummary();
}

void TFWarehousesMenu::EmailWellsitesProductSummaryClick()
{
    const auto clear = qScopeGuard([] { ClearReprintMode(); });
    // The tests run from left to right, so the address is not asked for when there is no site to
    // report on.
    if (!ThinWellsites.Active() || ThinWellsites.IsEmpty() || !AskEmailAddress(this)) return;
    PrintMode = 2;
    // Calls the report directly, so unlike the button it keeps the site list as it stands,
    // narrowed by the lookup if there is one.
    RMB_WellsitesProductSummary();
}

// Mode 1 prints and mode 2 sends by e-mail; the value ends up in PrintMode, and with 2 the address
// is asked for first.
void TFWarehousesMenu::PrintallissuedWellsiteTicketsClick() { EmailallissuedWellsiteTicketsExecute(1); }

void TFWarehousesMenu::EmailallissuedWellsiteTicketsClick() { EmailallissuedWellsiteTicketsExecute(2); }

void TFWarehousesMenu::EmailallissuedWellsiteTicketsExecute(int mode)
{
    // Covers the three early returns below as well as the normal end.
    const auto clear = qScopeGuard([] { ClearReprintMode(); });
    if (!ThinWellsites.Active() || ThinWellsites.IsEmpty()) return;
    const TQVN_Session& s = QVN_Login();
    // Borrows the ticket summary's dataset to get the list of tickets, always for the current
    // warehouse.
    if (!ThinOpen(&ThinWellTicketReport,
                  {Num(&ThinWellsites, "SITE_UNIQUENUM"), s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, ReportSortCode})) {
        ShowMessageBox(QStringLiteral("Nothing to Print"), mtInformation, mbOK);
        return;
    }
    // Asked after the tickets were found, so the user does not type an address for an empty list.
    // A cancel stops before PrintMode or the subject is touched.
    if (mode == 2 && !AskEmailAddress(this)) return;
    PrintMode = mode;
    // Puts the site's LSD in the e-mail subject, and has to be set before the reprint run starts.
    EmailSubjectPrefix = Txt(&ThinWellsites, "LSD");
    // Has to come before FRePrint's order list is used below.
    PrepareReprintList();
    // A reference and not a copy: the rows added here are the ones the reprint form works through.
    TThinDataSet& list = FRePrint->ThinOrders;
    // Turns each ticket of the site into one row of the reprint list: Append opens the row, four
    // fields are set, Post stores it.
    for (ThinWellTicketReport.First(); !ThinWellTicketReport.Eof(); ThinWellTicketReport.Next()) {
        list.Append();
        // The house comes from the session and not from the row; the two agree because the query
        // above was limited to that house.
        list.FieldByName(QStringLiteral("HOUSE_UNIQUENUM"))->SetAsInteger(s.CurrentHouseUniqueNum);
        list.FieldByName(QStringLiteral("TICKET_UNIQUENUM"))->SetAsInteger(Num(&ThinWellTicketReport, "TICKET_UNIQUENUM"));
        list.FieldByName(QStringLiteral("TICKET_TYPE"))->SetAsString(Txt(&ThinWellTicketReport, "TICKET_TYPE"));
        list.FieldByName(QStringLiteral("TICKET_ID"))->SetAsString(Txt(&ThinWellTicketReport, "TICKET_ID"));
        list.Post();
    }
    // Starts the run from code as if the form's print button had been pressed, so the mode, the
    // subject and the list must be complete by this line.
    FRePrint->BtPrintClick();
    show();
}

// ---------------------------------------------------------------------------------------
// The short well-site product summary: a row per product, a column per warehouse

void TFWarehousesMenu::BuildSiteShortMudReport()
{
    // Prepares its own dataset, unlike the delivered-product report, whose dataset is set up in
    // BuildWellsiteCells.
    ThinSiteShortMud.Name = QStringLiteral("ThinSiteShortMud");
    ThinSiteShortMud.SetSQLText(StatementText(QStringLiteral("ThinSiteShortMud")));
    // Without a connection the dataset keeps its name and text and is left unconnected.
    if (TThinClientSocket* socket = Socket()) ThinSiteShortMud.SetThinClientSocket(socket);

    ppSiteShortMudReport = NewReport("ppSiteShortMudReport", FStockPipelines, &ThinSiteShortMud, true);
    TppReport& r = *ppSiteShortMudReport;
    // Hooks the start of the first pass, so that ppSiteShortMudReportStartFirstPass runs before
    // the lines are laid out.
    r.OnStartFirstPass = [this](TppCustomReport* s) { ppSiteShortMudReportStartFirstPass(s); };
    TppBand* h = r.HeaderBand();
    h->Height = 1.35;
    Label(h, QStringLiteral("ppSiteShortMudName"), QString(), 0, 0, 4, Font(12, true))->OnGetText = [](TppComponent*, QString& t) {
        t = QVN_Login().CurrentMudName;
    };
    Label(h, QStringLiteral("ppLabel417"), QString(), 2.7, 0.0, 5.0, Font(11, true), TppAlignment::Center)->OnGetText =
        [this](TppComponent* s, QString& t) { ppLabel417GetText(s, t); };
    Label(h, QStringLiteral("ppLabel400"), QString(), 2.7, 0.22, 5.0, Font(10, true), TppAlignment::Center)->OnGetText =
        [this](TppComponent* s, QString& t) { ppLabel400GetText(s, t); };
    PrintedUserPage(this, r, h);
    // Three memos of width 3.2 side by side, at 0, 3.3 and 6.6, leave gaps of 0.1 and end at 9.8.
    // Each has an event method of its own.
    const struct {
        const char* name;
        void (TFWarehousesMenu::*event)(TppComponent*, QStringList&);
        double left;
    } legends[] = {{"ppDBMemo17", &TFWarehousesMenu::ppDBMemo17GetMemo, 0},
                   {"ppDBMemo21", &TFWarehousesMenu::ppDBMemo21GetMemo, 3.3},
                   {"ppDBMemo22", &TFWarehousesMenu::ppDBMemo22GetMemo, 6.6}};
    // The method pointer is copied into the handler, since the table and the loop variable are
    // gone by the time the report prints.
    for (const auto& lg : legends)
        Memo(h, QLatin1String(lg.name), lg.left, 0.45, 3.2, 0.5, Font(7))->OnGetMemo =
            [this, ev = lg.event](TppComponent* s, QStringList& l) { (this->*ev)(s, l); };
    Captions(h, 1.15, {{"ppSiteShortProduct", "Product", 0, 2.3}, {"ppSiteShortCode", "Code", 2.35, 0.75}}, Font(7, true));
    // Made apart from the other captions because ppImperialWeightText may replace the "Weight KG"
    // text at print time.
    Label(h, QStringLiteral("ppLabel420"), QStringLiteral("Weight KG"), 3.1, 1.15, 0.6, Font(7, true), TppAlignment::Right)
        ->OnGetText = [this](TppComponent* s, QString& t) { ppImperialWeightText(s, t); };
    Captions(h, 1.15, {{"ppSiteShortTotal", "Total", 3.75, 0.6, true}}, Font(7, true));
    // Warehouses 1 to 12 on the row's first line, 13 to 20 on a second.
    auto cellLeft = [](int i) { return 4.45 + (i % 12) * 0.5; };
    // Takes a number from 1, not an index. 1 gives ppDBText333, 12 gives ppDBText344, 13 gives
    // ppDBText346 and 20 gives ppDBText353; 345 is skipped.
    auto cellName = [](int n) { return QStringLiteral("ppDBText%1").arg(n <= 12 ? 332 + n : 333 + n); };
    // The column headings are data too: WAREID1 to WAREID20 come from the report's own rows, so
    // they need no change when the warehouses do.
    for (int i = 0; i < 20; ++i)
        Field(h, QStringLiteral("ppSiteShortWareId%1").arg(i + 1), QStringLiteral("WAREID%1").arg(i + 1), cellLeft(i),
              i < 12 ? 0.97 : 1.15, 0.49, {}, TppAlignment::Right, Font(7, true));

    TppBand* d = r.DetailBand();
    d->Height = 0.38;
    Field(d, QStringLiteral("ppSiteShortProdName"), QStringLiteral("PROD_NAME"), 0, 0.01, 2.3);
    Field(d, QStringLiteral("ppSiteShortProdCode"), QStringLiteral("PROD_CODE"), 2.35, 0.01, 0.75);
    Field(d, QStringLiteral("ppSiteShortUnitWeight"), QStringLiteral("UNITWEIGHT"), 3.1, 0.01, 0.6, QStringLiteral("#,0.00"),
          TppAlignment::Right);
    Quantity(this, d, QStringLiteral("ppSiteShortTotalText"), QStringLiteral("TOTAL"), 3.75, 0.01, 0.6);
    // Uses the same cellLeft and the same split at 12 as the headings, so INVENTCn stands under
    // WAREIDn. A change to one loop has to be made in the other.
    for (int i = 0; i < 20; ++i)
        Quantity(this, d, cellName(i + 1), QStringLiteral("INVENTC%1").arg(i + 1), cellLeft(i), i < 12 ? 0.01 : 0.2, 0.49);
    // Separates the two lines of warehouse quantities: the first line starts at 0.01, the second
    // at 0.20. The rule after it closes the row just inside the band height of 0.38.
    d->Add<TppLine>(QStringLiteral("ppLine470"), 0, 0.19, r.PrintableWidth(), 0.01)->Weight = 0.25;
    d->Add<TppLine>(QStringLiteral("ppLine506"), 0, 0.37, r.PrintableWidth(), 0.01)->Weight = 0.25;
    VersionFooter(this, r);

    // Registered under the button's name, in the same map that BuildWellsiteReports fills.
    FReportHandlers[QStringLiteral("BtShortWellsitesProductSummary")] = [this](QObject* sender) {
        BtShortWellsitesProductSummaryClick(sender);
    };
}

void TFWarehousesMenu::BtShortWellsitesProductSummaryClick(QObject* sender)
{
    // Repeats the opening steps of RunWellsiteButton, then opens and prints within this method.
    const TReportGuard guard(this, sender);
    if (!guard) return;
    SelectionReportCode = 10;
    if (First_Show_DBGridWellsites()) return;
    if (!ThinWellsites.Active() || ThinWellsites.IsEmpty()) return;
    // Has to precede the open below, which sends ReportSortCode.
    SetSortOrder();
    const TQVN_Session& s = QVN_Login();
    // No house is sent, as the warehouses are the columns of this report. Site, company, sort code
    // and the two period dates go by position.
    if (!ThinOpen(&ThinSiteShortMud, {Num(&ThinWellsites, "SITE_UNIQUENUM"), s.CurrentMudUniqueNum, ReportSortCode,
                                      UsDateText(ReportStartDate), UsDateText(ReportEndDate)})) {
        ShowMessageBox(QStringLiteral("Found nothing to Print between ") + UsDateText(ReportStartDate) +
                           QStringLiteral(" and ") + UsDateText(ReportEndDate),
                       mtInformation, mbOK);
        return;
    }
    // Reached when there are rows to print, so the mode stays unchanged if the query finds
    // nothing.
    PrintMode = 0;
    const auto clear = qScopeGuard([] { ClearReprintMode(); });
    PrintStockReport(*ppSiteShortMudReport, Txt(&ThinWellsites, "LSD") + QStringLiteral("-WellsiteShortMudReport"));
}

// ---------------------------------------------------------------------------------------
// One product delivered to the well sites over the period

void TFWarehousesMenu::BuildProdDeliveredReport()
{
    // Binds to a dataset that BuildWellsiteCells names and loads; this method makes just the
    // layout and the handler.
    ppProdDeliveredToWellsitesRep = NewReport("ppProdDeliveredToWellsitesRep", FStockPipelines, &ThinProdDeliveredToWellsitesRep);
    TppReport& r = *ppProdDeliveredToWellsitesRep;
    TppBand* h = r.HeaderBand();
    h->Height = 0.95;
    // Company, product and weight in the header are read from the rows themselves, which works
    // because the query is made for one product at one unit weight.
    Field(h, QStringLiteral("ppDeliveredMudName"), QStringLiteral("MUD_NAME"), 0, 0, 4, {}, TppAlignment::Left, Font(12, true));
    // The title is filled at print time, since it depends on values that are not known when the
    // layout is built.
    Label(h, QStringLiteral("ppLabel652"), QString(), 0, 0.25, 5.2, Font(11, true))->OnGetText =
        [this](TppComponent* s, QString& t) { ppLabel652GetText(s, t); };
    Label(h, QStringLiteral("ppDeliveredWarehouse"), QString(), 0, 0.47, 4, Font(9, true))->OnGetText =
        [this](TppComponent* s, QString& t) { ppProdDeliveredToWellsitesRepGetText(s, t); };
    Label(h, QStringLiteral("ppDeliveredProductCaption"), QStringLiteral("Product:"), 0, 0.68, 0.6, Font(9, true));
    Field(h, QStringLiteral("ppDeliveredProdName"), QStringLiteral("PROD_NAME"), 0.6, 0.68, 3.0, {}, TppAlignment::Left,
          Font(9, true));
    Label(h, QStringLiteral("ppDeliveredWeightCaption"), QStringLiteral("Weight:"), 3.7, 0.68, 0.6, Font(9, true));
    Field(h, QStringLiteral("ppDeliveredUnitWeight"), QStringLiteral("UNITWEIGHT"), 4.3, 0.68, 0.8, QStringLiteral("#,0.00"));
    PrintedUserPage(this, r, h);
    // A header band and no footer: the group carries the column captions, and no totals are
    // printed.
    TppGroup* g = r.AddGroup(QStringLiteral("ppGroupDeliveredUnitWeight"), QStringLiteral("UNITWEIGHT"), true, false);
    g->HeaderBand->Height = 0.22;
    Captions(g->HeaderBand, 0.03, {{"ppDeliveredLSD", "LSD", 0, 1.3},
                                   {"ppDeliveredHouse", "Warehouse", 1.35, 1.5},
                                   {"ppDeliveredCust", "Customer", 2.9, 1.6},
                                   {"ppDeliveredFirst", "First Ticket", 4.55, 0.85},
                                   {"ppDeliveredLast", "Last Ticket", 5.45, 0.85},
                                   {"ppDeliveredHouseQty", "LSD/House Qty", 6.35, 0.75, true},
                                   {"ppDeliveredQty", "Delivered Qty", 7.15, 0.8, true}},
             Font(7, true));
    TppBand* d = r.DetailBand();
    d->Height = 0.18;
    // Gives a cell its well-site link: drawing stores the site and house keys on the cell, a click
    // reads them back and prints that site's product summary. The handlers accept a database text
    // alone, so other kinds of component must not be wired here.
    auto lsdCell = [this](TppDBText* t) {
        t->OnDrawCommandCreate = [this](TppComponent* s, TppDrawCommand& c) { ppLSDDrawCommandCreate(s, c); };
        t->OnDrawCommandClick = [this](TppComponent* s, TppDrawCommand& c) { ppLSDDrawCommandClick(s, c); };
    };
    lsdCell(Field(d, QStringLiteral("ppDBTextLSD"), QStringLiteral("LSD"), 0, 0, 1.3));
    Field(d, QStringLiteral("ppDeliveredHouseText"), QStringLiteral("HOUSE"), 1.35, 0, 1.5);
    Field(d, QStringLiteral("ppDeliveredCustText"), QStringLiteral("CUST"), 2.9, 0, 1.6);
    Field(d, QStringLiteral("ppDeliveredLsdStart"), QStringLiteral("LSD_START"), 4.55, 0, 0.85, QStringLiteral("MMM DD, YYYY"));
    Field(d, QStringLiteral("ppDeliveredLsdEnd"), QStringLiteral("LSD_END"), 5.45, 0, 0.85, QStringLiteral("MMM DD, YYYY"));
    // Formatted with two decimals first; StripDecimal then works on the finished text.
    Field(d, QStringLiteral("ppDeliveredHouseBal"), QStringLiteral("HOUSE_BAL"), 6.35, 0, 0.75, QStringLiteral("#,0.00"),
          TppAlignment::Right)
        ->OnGetText = [this](TppComponent* s, QString& t) { StripDecimal(s, t); };
    // The delivered quantity carries the same link as the LSD, so a click on either opens the
    // site's summary.
    lsdCell(Field(d, QStringLiteral("ppDBTextLSDBal"), QStringLiteral("LSD_BAL"), 7.15, 0, 0.8, QStringLiteral("#,0.00"),
                  TppAlignment::Right));
    VersionFooter(this, r);
    FReportHandlers[QStringLiteral("BtProdQtyDeliveredToWellsites")] = [this](QObject* sender) {
        BtProdQtyDeliveredToWellsitesClick(sender);
    };
}

void TFWarehousesMenu::BtProdQtyDeliveredToWellsitesClick(QObject* sender)
{
    // Held until the method ends, so it also covers the time spent printing.
    const TReportGuard guard(this, sender);
    if (!guard) return;
    // Hides the lookup when the user comes from another report. On a repeated click the code is
    // already 14 and the lookup is left as it is.
    if (SelectionReportCode != 14) ELookUpHouseProductAll->hide();
    SelectionReportCode = 14;
    // A true result ends the click here, before the product checks, so no message about a missing
    // product appears at that point.
    if (First_Show_DbGridInventory()) return;
    // Both a selected grid row and a text in the lookup are required; either one alone brings the
    // message.
    if (DBGridInventory->SelectedList().isEmpty() || ELookUpInventory->text().isEmpty()) {
        ShowMessageBox(QStringLiteral("First select a product"), mtInformation, mbOK);
        return;
    }
    // Runs before the step below, which moves the code's first character on by one when
    // CheckMonthlyOrderBy is ticked: a code starting with "P" would then start with "Q". An empty
    // code is left alone, as it has no first character.
    SetSortOrder();
    // This report sends no sort code; the advanced one stays the menu's current code.
    if (CheckMonthlyOrderBy->isChecked() && !ReportSortCode.isEmpty())
        ReportSortCode[0] = QChar(ReportSortCode[0].unicode() + 1);
    // The dates are copied and the query takes them from the copies, so both bounds of the period
    // are fixed before it is sent.
    ReportPeriodStart = ReportStartDate;
    ReportPeriodEnd = ReportEndDate;
    const TQVN_Session& s = QVN_Login();
    // The company test comes first, so for a company that fails it the query is not sent at all.
    // The product is identified by name and unit weight together, both from the current inventory
    // row.
    if (MudCompanyOwnsItsStock() &&
        ThinOpen(&ThinProdDeliveredToWellsitesRep,
                 {Txt(&ThinRepInventory, "PROD_NAME"), StockReportKit::Dbl(&ThinRepInventory, "UNITWEIGHT"), s.UserUniqueNum,
                  ReportHouseParameter(), s.CurrentMudUniqueNum, UsDateText(ReportPeriodStart), UsDateText(ReportPeriodEnd)})) {
        PrintStockReport(*ppProdDeliveredToWellsitesRep, QStringLiteral("ProductAtWellsitesReport"));
        return;
    }
    // Shared by both refusals: a company that fails the stock test and a query without rows end in
    // the same message.
    ShowMessageBox(QStringLiteral("Nothing to Print"), mtInformation, mbOK);
}
