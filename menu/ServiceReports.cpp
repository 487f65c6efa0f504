// The truck and van service reports of the Warehouse Rep's tab: the services billed on the
// final truck (TT) and van (VT) tickets of a well site over the warehouse report period,
// ticket by ticket or summed by service and rate, and the truck tickets of one driver.

#include "app/AppError.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormStyling.h"
#include "app/GridFit.h"
#include "app/MyMessages.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "menu/LookupKeystroke.h"
#include "menu/ReportGuard.h"
#include "menu/StockReportKit.h"
#include "menu/WarehousesMenu.h"
#include "menu/WarehousesMenuRows.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/Colors.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "statements/StatementRegistry.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScopeGuard>

using namespace StockReportKit;
using namespace WarehousesMenuRows;

namespace {

// Builds, fills and prints the service reports for truck tickets, van tickets and one driver's
// truck tickets. The data sets are given their SQL and sources first, then the grids, lookups and
// layouts are built on them, and the buttons are tied to handlers last. A first press of a button
// shows a list of sites or drivers, and a further press while that list is visible, or a double
// click in it, prints the current row. The detail or summary choice is kept in a flag between the
// press and the print. For sites, the current row is first turned into a set of keys and heading
// texts that the layouts read back while printing.
QString SpacedLongDate(const QDate& d) { return QLatin1Char(' ') + QLocale::c().toString(d, QStringLiteral("MMM dd, yyyy")) + QLatin1Char(' '); }

}  // namespace

// Prepares the data sets without opening them. The layouts and grids take their addresses later,
// so they have to be members that live as long as the form.
void TFWarehousesMenu::BuildServiceReportsData()
{
    TThinClientSocket* socket = Socket();
    auto setup = [socket](TThinClientDataSet& ds, const char* name, const QString& sql) {
        ds.Name = QLatin1String(name);
        ds.SetSQLText(sql);
        ds.ReadOnly = true;
        ds.RowsToReturn = -1;
        // Without a socket the data set still gets its name and SQL and is just left unattached,
        // so the form can be built with no connection.
        if (socket) ds.SetThinClientSocket(socket);
    };
    setup(ThinSitesTT, "ThinSitesTT", StatementText(QStringLiteral("ThinSitesTT")));
    setup(ThinSitesVT, "ThinSitesVT", StatementText(QStringLiteral("ThinSitesVT")));
    setup(ThinSitesTTDetail, "ThinSitesTTDetail", StatementText(QStringLiteral("ThinSitesTTDetail")));
    setup(ThinSitesVTDetail, "ThinSitesVTDetail", StatementText(QStringLiteral("ThinSitesVTDetail")));
    setup(ThinSitesTTSummaryDetail, "ThinSitesTTSummaryDetail", StatementText(QStringLiteral("ThinSitesTTSummaryDetail")));
    // The van summary has no statement of its own: it takes the truck summary's text with a second
    // argument that selects the van form. A change to the truck summary statement therefore has to
    // be checked against both reports.
    setup(ThinSitesVTSummaryDetail, "ThinSitesVTSummaryDetail",
          StatementText(QStringLiteral("ThinSitesTTSummaryDetail"), QStringLiteral("VT_COALESCE")));
    setup(ThinDriverTTDetail, "ThinDriverTTDetail", StatementText(QStringLiteral("ThinDriverTTDetail")));
    setup(ThinDriverTTSummaryDetail, "ThinDriverTTSummaryDetail", StatementText(QStringLiteral("ThinDriverTTSummaryDetail")));
    setup(ThinDriversTT, "ThinDriversTT",
          StatementText(QStringLiteral("ThinDriversTT")));
    DSSitesTT.SetDataSet(&ThinSitesTT);
    DSSitesVT.SetDataSet(&ThinSitesVT);
    DSDriversTT.SetDataSet(&ThinDriversTT);
    // The display handler hangs on the field object, so it is attached after an open, once the
    // field can be found, and attached again on the next open. A result without the status column
    // is passed over.
    ThinDriversTT.AfterOpen = [this](TDataSet*) {
        if (TField* f = ThinDriversTT.FindField(QStringLiteral("DRIVER_STATUS")))
            f->OnGetText = [](TField* sender, QString& text, bool) { ThinDriversTTDRIVER_STATUSGetText(sender, text); };
    };
}

// Creates the widgets before the layouts and handlers. The local lambdas end with this method, so
// whatever they hand to a longer-lived object is captured by value or through this, not by
// reference to a local.
void TFWarehousesMenu::BuildServiceReports()
{
    // ---- Grids and lookups ----
    auto* reps = qobject_cast<QBoxLayout*>(PHouseReps->layout());
    // An entry holds field name, width and heading, separated by tabs. The truck and van grids
    // share this list, so both site queries must return these columns.
    const QStringList siteColumns{QStringLiteral("LSD\t25\tLSD"),           QStringLiteral("RIG\t12\tRIG"),
                                  QStringLiteral("TOTALPRICE\t10\tTotal"),  QStringLiteral("WELLCOMPLETED\t3\tWC"),
                                  QStringLiteral("DATE_STARTED\t10\tDate~Started"), QStringLiteral("DATE_COMPLETED\t10\tDate~Completed"),
                                  QStringLiteral("TTPREFIX\t4\tTT")};
    // Makes a hidden read-only grid, in the house reports panel's layout if that is a box layout,
    // and records it in ToolGrids. The returned pointer lets the caller add its own check box
    // column and events.
    auto grid = [this, reps](const char* name, TDataSource* source, const QStringList& columns) {
        auto* g = new TwwDBGrid(PHouseReps);
        g->setObjectName(QLatin1String(name));
        g->SetReadOnly(true);
        g->SetSelected(columns);
        g->SetDataSource(source);
        // Beside the button panel: each column as wide as its texts, nothing to scroll sideways.
        FitGridColumnsToTexts(g, true);
        if (reps) reps->addWidget(g);
        g->hide();
        ToolGrids.push_back(g);
        return g;
    };
    DBGridTT = grid("DBGridTT", &DSSitesTT, siteColumns);
    DBGridTT->SetCheckBoxColumn(QStringLiteral("WELLCOMPLETED"));
    DBGridTT->OnDblClick = [this](TwwDBGrid*) { DBGridTTDblClick(); };
    DBGridVT = grid("DBGridVT", &DSSitesVT, siteColumns);
    DBGridVT->SetCheckBoxColumn(QStringLiteral("WELLCOMPLETED"));
    DBGridVT->OnDblClick = [this](TwwDBGrid*) { DBGridVTDblClick(); };
    DBGridDriversTT = grid("DBGridDriversTT", &DSDriversTT,
                           {QStringLiteral("DRIVER_NAME\t30\tDriver Name"), QStringLiteral("DRIVER_STATUS\t6\tStatus")});
    DBGridDriversTT->OnDblClick = [this](TwwDBGrid*) { DBGridDriversTTDblClick(); };
    DBGridDriversTT->OnCalcCellColors = [this](TGridCell& c, TCellColors& colors) { DBGridDriversTTCalcCellColors(c, colors); };
    auto* bottom = qobject_cast<QBoxLayout*>(PHouseRepBottom->layout());
    // The change action is captured by value because the edit keeps calling it long after this
    // lambda is gone. Both edits go in at position 1 of the bottom panel and start hidden, so a
    // button has to show the one it needs.
    auto lookup = [this, bottom](const char* name, std::function<void()> change) {
        auto* e = new TLookupEdit(PHouseRepBottom);
        e->setObjectName(QLatin1String(name));
        e->OnChange = [change](TLookupEdit*) { change(); };
        if (bottom) bottom->insertWidget(1, e, 1);
        TLookupKeystroke::Colour(e, TLookupKeystroke::Idle);
        e->hide();
        ToolGrids.push_back(e);
        return e;
    };
    ELookUpWellsitesTT = lookup("ELookUpWellsitesTT", [this] { ELookUpWellsitesTTChange(); });
    ELookUpWellsitesVT = lookup("ELookUpWellsitesVT", [this] { ELookUpWellsitesVTChange(); });

    // ---- Layouts ----
    auto header = [this](TppReport& r, const QString& n, std::function<void(TppComponent*, QString&)> title, bool site,
                         bool summary) {
        TppBand* h = r.HeaderBand();
        h->Height = site ? 1.25 : 1.0;
        TppLabel* caption = Label(h, n + QStringLiteral("Title"), QString(), 0, 0, 5.8, Font(12, true));
        caption->OnGetText = std::move(title);
        TppLabel* sites = nullptr;
        if (site) {
            Field(h, n + QStringLiteral("Lsd"), QStringLiteral("LSD"), 0, 0.25, 4, {}, TppAlignment::Left, Font(10, true))
                ->OnGetText = [this](TppComponent* s, QString& t) { ppDBText177GetText(s, t); };
            sites = Label(h, n + QStringLiteral("Sites"), QString(), 0, 0.45, 5.8, Font(9));
            // Reads the member while printing, so CollectServiceSites must have run for this
            // print; otherwise the house names of an earlier one would appear.
            sites->OnGetText = [this](TppComponent*, QString& t) { t = ServiceReportSites; };
            Label(h, n + QStringLiteral("StartedCompleted"), QString(), 0, 0.63, 5.8, Font(9))->OnGetText =
                [this](TppComponent* s, QString& t) { ppLabel401GetText(s, t); };
            // Matches counts the sites found, not the ones kept. With 8 matches, 6 keys go to the
            // query and 8 > 6 shows this line; with exactly 6 nothing was left out and it stays
            // hidden.
            Label(h, n + QStringLiteral("FirstSix"), QStringLiteral("Only the first six sites are included"), 0, 0.81, 5.8,
                  Font(9, true))
                ->OnPrint = [this](TppComponent* s) { s->Visible = ServiceReportMatches > 6; };
        } else {
            // Tickets with no driver name still print under a heading, since a blank name is
            // replaced by fixed text.
            Field(h, n + QStringLiteral("Driver"), QStringLiteral("DRIVER_NAME"), 0, 0.25, 4, {}, TppAlignment::Left, Font(10, true))
                ->OnGetText = [](TppComponent*, QString& t) {
                if (t.trimmed().isEmpty()) t = QStringLiteral("Unkown or Unassigned Driver");
            };
            Label(h, n + QStringLiteral("House"), QString(), 0, 0.45, 4, Font(9))->OnGetText = [](TppComponent*, QString& t) {
                t = QVN_Login().CurrentHouseName;
            };
        }
        PrintedUserPage(this, r, h);
        // A summary prints its column captions once in the page heading, 0.2 above its lower edge:
        // at 1.05 for a site and 0.8 for a driver. The detail layout puts them in the ticket
        // heading instead, so here they are left out.
        if (summary)
            Captions(h, h->Height - 0.2, {{"Qty", "Qty", 3.6, 0.8, true}, {"Price", "Price", 4.5, 0.9, true},
                                          {"Total", "Total", 5.5, 1.1, true}});
        if (sites) WrapLeftOfPrinted(r, sites);
        WrapLeftOfPrinted(r, caption);
        VersionFooter(this, r);
    };
    // Builds a ticket-by-ticket layout: a heading per ticket, its service lines, a ticket total
    // and a grand total. The report is stored through the reference to the member's unique_ptr,
    // and the handlers set on its parts call back into the form.
    auto detail = [this, header](std::unique_ptr<TppReport>& report, const char* name, TThinClientDataSet& data,
                                 std::function<void(TppComponent*, QString&)> title, bool site) {
        report = NewReport(name, FStockPipelines, &data);
        TppReport& r = *report;
        const QString n = QLatin1String(name);
        header(r, n, std::move(title), site, false);
        // A new group starts when this key changes from one row to the next, so the rows of a
        // ticket must arrive together or its heading and total would print more than once. The van
        // layout is built here too, so the van query has to return its ticket key under this same
        // name.
        TppGroup* g = r.AddGroup(n + QStringLiteral("GroupTicket"), QStringLiteral("TT_TICKET_UNIQUENUM"), true, true);
        // Asks for a ticket to stay on one page where it fits, so that its heading, lines and
        // total are not parted.
        g->KeepTogether = true;
        TppBand* gh = g->HeaderBand;
        gh->Height = 0.25;
        TppDBText* id = Field(gh, n + QStringLiteral("TicketId"), QStringLiteral("TICKET_ID"), 0, 0.04, 1.2, {},
                              TppAlignment::Left, Font(8, true));
        // The create and click pairs on both ticket numbers tie the drawn text to the ticket
        // reprint handlers, so a number in the preview can be clicked.
        id->OnDrawCommandCreate = [this](TppComponent* s, TppDrawCommand& c) { ppReprintTT_TicketDrawCommandCreate(s, c); };
        id->OnDrawCommandClick = [this](TppComponent* s, TppDrawCommand& c) { ppReprintTT_TicketDrawCommandClick(s, c); };
        Label(gh, QStringLiteral("ppLabelForRef_Ticket_Id"), QStringLiteral("for"), 1.25, 0.04, 0.25);
        TppDBText* ref = Field(gh, n + QStringLiteral("RefTicketId"), QStringLiteral("REF_TICKET_ID"), 1.5, 0.04, 1.2);
        ref->OnPrint = [this](TppComponent* s) { ppDBTextForRef_Ticket_IdPrint(s); };
        ref->OnDrawCommandCreate = [this](TppComponent* s, TppDrawCommand& c) { ppReprintRef_TicketDrawCommandCreate(s, c); };
        ref->OnDrawCommandClick = [this](TppComponent* s, TppDrawCommand& c) { ppReprintRef_TicketDrawCommandClick(s, c); };
        Field(gh, n + QStringLiteral("Completed"), QStringLiteral("DATETIMECOMPLETED"), 2.75, 0.04, 0.8, QStringLiteral("mmm dd,yyyy"));
        Captions(gh, 0.04, {{"ppQtyTitle", "Qty", 3.6, 0.8, true}, {"ppPriceTitle", "Price", 4.5, 0.9, true},
                            {"ppTotalTitle", "Total", 5.5, 1.1, true}});
        TppBand* d = r.DetailBand();
        d->Height = 0.18;
        Field(d, n + QStringLiteral("ServName"), QStringLiteral("SERV_NAME"), 0.2, 0, 3.3);
        Field(d, n + QStringLiteral("ServQty"), QStringLiteral("SERV_QTY"), 3.6, 0, 0.8, QStringLiteral("#0.00"), TppAlignment::Right);
        Field(d, n + QStringLiteral("ServPrice"), QStringLiteral("SERV_PRICE"), 4.5, 0, 0.9, QStringLiteral("#0.00"),
              TppAlignment::Right);
        Field(d, n + QStringLiteral("ServTotal"), QStringLiteral("SERV_TOTAL"), 5.5, 0, 1.1, QStringLiteral("$#0.00"),
              TppAlignment::Right)
            ->OnGetText = [this](TppComponent* s, QString& t) { ppDBText176GetText(s, t); };
        g->FooterBand->Height = 0.25;
        // Passing the group makes the sum start again for the next ticket. The grand total below
        // passes nullptr and runs over the whole report. Tickets of 120.00 and 80.00 give those
        // two group totals and 200.00 at the end.
        Sum(g->FooterBand, n + QStringLiteral("TicketTotal"), QStringLiteral("SERV_TOTAL"), 5.5, 0.02, 1.1, g,
            QStringLiteral("$#0.00"));
        TppBand* s = r.SummaryBand();
        s->Height = 0.3;
        if (site)
            Field(s, n + QStringLiteral("SummaryLsd"), QStringLiteral("LSD"), 2.0, 0.06, 2.5, {}, TppAlignment::Left, Font(9, true));
        Label(s, n + QStringLiteral("SummaryTotalCaption"), QStringLiteral("Total"), 4.6, 0.06, 0.8, Font(9, true));
        Sum(s, n + QStringLiteral("GrandTotal"), QStringLiteral("SERV_TOTAL"), 5.5, 0.06, 1.1, nullptr, QStringLiteral("$#0.00"),
            Font(9, true));
    };
    // Builds the layout that adds up services by name and rate. No ticket rows are printed; the
    // figures come out in the footer of the rate group.
    auto summary = [this, header](std::unique_ptr<TppReport>& report, const char* name, TThinClientDataSet& data,
                            std::function<void(TppComponent*, QString&)> title, bool site) {
        report = NewReport(name, FStockPipelines, &data);
        TppReport& r = *report;
        const QString n = QLatin1String(name);
        header(r, n, std::move(title), site, true);
        // The outer group on the name keeps two services apart when they share a rate. If one
        // service ends at 50.00 and the next begins at 50.00, the price alone would not change and
        // both would fall into one line.
        r.AddGroup(n + QStringLiteral("GroupServName"), QStringLiteral("SERV_NAME"), false, false);
        // Rows must be ordered by service name and then price, as the group closes on a change of
        // value. Two rows of quantity 2 and 3 at 50.00, with totals 100.00 and 150.00, print as
        // one line: 5.00, 50.00, $250.00.
        TppGroup* rate = r.AddGroup(n + QStringLiteral("GroupServPrice"), QStringLiteral("SERV_PRICE"), false, true);
        rate->KeepTogether = true;
        r.DetailBand()->Height = 0;
        // The detail band is hidden and has no height, but its rows are still read, and the sums
        // in the footers are built from them.
        r.DetailBand()->Visible = false;
        TppBand* f = rate->FooterBand;
        f->Height = 0.18;
        Field(f, n + QStringLiteral("ServName"), QStringLiteral("SERV_NAME"), 0.2, 0, 3.3);
        Sum(f, n + QStringLiteral("ServQty"), QStringLiteral("SERV_QTY"), 3.6, 0, 0.8, rate, QStringLiteral("#0.00"), Font());
        Field(f, n + QStringLiteral("ServPrice"), QStringLiteral("SERV_PRICE"), 4.5, 0, 0.9, QStringLiteral("#0.00"),
              TppAlignment::Right);
        Sum(f, n + QStringLiteral("ServTotal"), QStringLiteral("SERV_TOTAL"), 5.5, 0, 1.1, rate, QStringLiteral("$#0.00"), Font());
        TppBand* s = r.SummaryBand();
        s->Height = 0.3;
        if (site)
            Field(s, n + QStringLiteral("SummaryLsd"), QStringLiteral("LSD"), 2.0, 0.06, 2.5, {}, TppAlignment::Left, Font(9, true));
        Label(s, n + QStringLiteral("SummaryTotalCaption"), QStringLiteral("Total"), 4.6, 0.06, 0.8, Font(9, true));
        Sum(s, n + QStringLiteral("GrandTotal"), QStringLiteral("SERV_TOTAL"), 5.5, 0.06, 1.1, nullptr, QStringLiteral("$#0.00"),
            Font(9, true));
    };
    // Returns a title function that reads the period when the heading is printed, so a later
    // change of dates needs no rebuilding of the layout. The caption is kept as a bare pointer, so
    // it must be a string literal or other text that outlives the report.
    auto period = [this](const char* caption) {
        return [this, caption](TppComponent*, QString& t) {
            t = QLatin1String(caption) + SpacedLongDate(ReportWHStartDate) + QStringLiteral("till") + SpacedLongDate(ReportWHEndDate);
        };
    };
    detail(ppSitesTTDetail, "ppSitesTTDetail", ThinSitesTTDetail, [this](TppComponent* s, QString& t) { ppLabel178GetText(s, t); },
           true);
    summary(ppSitesTTSummaryDetail, "ppSitesTTSummaryDetail", ThinSitesTTSummaryDetail,
            [this](TppComponent* s, QString& t) { ppLabel393GetText(s, t); }, true);
    detail(ppSitesVTDetail, "ppSitesVTDetail", ThinSitesVTDetail, period("Van Rental Ticket Services Report"), true);
    summary(ppSitesVTSummaryDetail, "ppSitesVTSummaryDetail", ThinSitesVTSummaryDetail,
            period("Van Rental Ticket Service Summary Report"), true);
    detail(ppDriverTTDetail, "ppDriverTTDetail", ThinDriverTTDetail, period("Truck Driver Ticket Service Report"), false);
    summary(ppDriverTTSummaryDetail, "ppDriverTTSummaryDetail", ThinDriverTTSummaryDetail,
            period("Truck Driver Ticket Service Summary Report"), false);

    // The keys must match the names by which the buttons look up their handlers. The first flag
    // chooses van over truck, the second summary over detail.
    FReportHandlers[QStringLiteral("BTTTTicketServices")] = [this](QObject* s) { ServiceSiteButton(s, false, false); };
    FReportHandlers[QStringLiteral("BTTTServiceSummary")] = [this](QObject* s) { ServiceSiteButton(s, false, true); };
    FReportHandlers[QStringLiteral("BTVTTicketServices")] = [this](QObject* s) { ServiceSiteButton(s, true, false); };
    FReportHandlers[QStringLiteral("BTVTServiceSummary")] = [this](QObject* s) { ServiceSiteButton(s, true, true); };
    FReportHandlers[QStringLiteral("BTTTDrivertServices")] = [this](QObject* s) { ServiceDriverButton(s, false); };
    FReportHandlers[QStringLiteral("BTTTDriverServiceSummary")] = [this](QObject* s) { ServiceDriverButton(s, true); };
}

// Has two outcomes, decided by whether the grid is already showing: print the current site, or
// bring up the list to choose from.
void TFWarehousesMenu::ServiceSiteButton(QObject* sender, bool van, bool summary)
{
    const TReportGuard guard(this, sender);
    if (!guard) return;
    (van ? VTSummaryKind : TTSummaryKind) = summary;
    TwwDBGrid* grid = van ? DBGridVT : DBGridTT;
    // Asks whether the grid is visible within the form, which does not depend on the form itself
    // being on screen.
    if (grid->isVisibleTo(this)) {
        SiteServiceReport(van);
        return;
    }
    // Everything is hidden first and the wanted widgets are shown after, as the reverse order
    // could hide them again.
    HideGrids();
    DBGridHouseProductAll->hide();
    grid->raise();
    grid->show();
    PHouseRepBottom->show();
    LLookUpHouseProductAll->show();
    QLineEdit* edit = van ? ELookUpWellsitesVT : ELookUpWellsitesTT;
    edit->show();
    BtHouseShowAll->show();
    edit->setText(QStringLiteral("#"));
    // Called directly so that the list is looked up even if setting the text raised no change. The
    // edit must already be shown, since the handler returns at once for a hidden one.
    van ? ELookUpWellsitesVTChange() : ELookUpWellsitesTTChange();
}

// Opens the truck sites for the current house from the looked-up text. Changes made while the edit
// is hidden or disabled are ignored, so setting its text from code then runs no query.
void TFWarehousesMenu::ELookUpWellsitesTTChange()
{
    if (!ELookUpWellsitesTT->isVisibleTo(this) || !ELookUpWellsitesTT->isEnabled()) return;
    const TLookupKeystroke key(ELookUpWellsitesTT, SitesTTLookupText);
    if (key.Due()) {
        // The values follow the order of the statement's parameters: house, all-houses switch as 1
        // or 0, and the pattern. The text is wrapped in percent signs to match anywhere, so 12-4
        // becomes %12-4%.
        ThinOpen(&ThinSitesTT, {QVN_Login().CurrentHouseUniqueNum, CheckHouseAll->isChecked() ? 1 : 0,
                                QLatin1Char('%') + SitesTTLookupText + QLatin1Char('%')});
    }
}

void TFWarehousesMenu::ELookUpWellsitesVTChange()
{
    if (!ELookUpWellsitesVT->isVisibleTo(this) || !ELookUpWellsitesVT->isEnabled()) return;
    const TLookupKeystroke key(ELookUpWellsitesVT, SitesVTLookupText);
    if (key.Due()) {
        ThinOpen(&ThinSitesVT, {QVN_Login().CurrentHouseUniqueNum, CheckHouseAll->isChecked() ? 1 : 0,
                                QLatin1Char('%') + SitesVTLookupText + QLatin1Char('%')});
    }
}

// Turns the current row of the sites grid into the report's keys, house names and start and
// completion text. The results of the previous call are cleared first, so an early return leaves
// no old site behind.
void TFWarehousesMenu::CollectServiceSites(TThinClientDataSet& sites)
{
    // Unused slots hold -1, and slot 0 becomes 0 when no site is found. Keys are accepted only
    // from 1 upwards, so neither filler can be taken for a site.
    ServiceReportSlots.fill(-1);
    ServiceReportSites.clear();
    ServiceReportTitle.clear();
    ServiceReportMatches = 0;
    if (!sites.Active() || sites.IsEmpty()) {
        ServiceReportSlots[0] = 0;
        return;
    }
    // The state and dates are read before the cursor may move to the first row of the group, so
    // the title describes the row the user chose.
    const QString completed = Txt(&sites, "WELLCOMPLETED");
    const QDate started = sites.FieldByName(QStringLiteral("DATE_STARTED"))->AsDateTime().date();
    const QDate ended = sites.FieldByName(QStringLiteral("DATE_COMPLETED"))->AsDateTime().date();
    QStringList houses;
    int filled = 0;
    // With more than one linked warehouse the same site can stand in several rows, one for a
    // house, and these are reported together. Otherwise the current row alone is used.
    if (ThinWarehouseLinks.Active() && ThinWarehouseLinks.RecordCount() > 1) {
        // The rows are read where they lie: walking the cursor through them had the sites
        // grid follow every row and draw itself again, for a report that only reads them.
        TField* lsdField = sites.FieldByName(QStringLiteral("LSD"));
        TField* completedField = sites.FieldByName(QStringLiteral("WELLCOMPLETED"));
        TField* keyField = sites.FieldByName(QStringLiteral("SHIPTOSITE_UNIQUENUM"));
        TField* houseField = sites.FieldByName(QStringLiteral("HOUSE_NAME"));
        const int here = sites.ViewRowOfCurrent(), rows = sites.ViewRowCount();
        const QString lsdHere = sites.ViewValue(here, lsdField).toString();
        const QString completedHere = sites.ViewValue(here, completedField).toString();
        int first = -1;
        for (int row = 0; row < rows; ++row) {
            // Rows belong together when both the LSD and the completed state equal those of the
            // current row, so a finished and an unfinished job at one place are not mixed.
            if (sites.ViewValue(row, lsdField).toString() != lsdHere ||
                sites.ViewValue(row, completedField).toString() != completedHere)
                continue;
            if (first < 0) first = row;
            const int key = sites.ViewValue(row, keyField).toInt();
            if (key <= 0) continue;
            // Counting goes on after the six slots are full, because the heading needs to know
            // whether sites were left out.
            ++ServiceReportMatches;
            if (filled < 6) {
                ServiceReportSlots[size_t(filled++)] = key;
                houses << sites.ViewValue(row, houseField).toString();
            }
        }
        // The report's row is the first site of the group, as the grid shows it.
        if (first >= 0 && here >= 0 && first != here) sites.MoveBy(first - here);
    } else if (const int key = Num(&sites, "SHIPTOSITE_UNIQUENUM"); key >= 1) {
        ServiceReportSlots[0] = key;
        houses << Txt(&sites, "HOUSE_NAME");
        filled = ServiceReportMatches = 1;
    }
    ServiceReportSites = houses.join(QStringLiteral("  "));
    if (filled == 0) {
        ServiceReportSlots[0] = 0;
        return;
    }
    ServiceReportTitle = QStringLiteral("Started on ") + UsDateText(started);
    if (completed == QLatin1String("T")) ServiceReportTitle += QStringLiteral("  Completed on ") + UsDateText(ended);
}

// Collects the sites, then picks the data set, layout and file name stem from the same two
// choices. These picks must stay in step, because each layout is bound to its own data set.
void TFWarehousesMenu::SiteServiceReport(bool van)
{
    TThinClientDataSet& sites = van ? ThinSitesVT : ThinSitesTT;
    if (!sites.Active() || sites.IsEmpty()) return;
    CollectServiceSites(sites);
    const bool summary = van ? VTSummaryKind : TTSummaryKind;
    QVariantList values;
    // All slots are passed, filled or not, so the number of values is the same for one site as for
    // six. The slots come first and the two dates last, in the order the statement expects.
    for (int slot : ServiceReportSlots) values << slot;
    // The end goes in as the following day, so a period of 1 to 31 January is sent as 1 January
    // and 1 February. The printed period keeps the real last day.
    values << UsDateText(ReportWHStartDate) << UsDateText(ReportWHEndDate.addDays(1));
    TThinClientDataSet& data = summary ? (van ? ThinSitesVTSummaryDetail : ThinSitesTTSummaryDetail)
                                       : (van ? ThinSitesVTDetail : ThinSitesTTDetail);
    TppReport& report = summary ? (van ? *ppSitesVTSummaryDetail : *ppSitesTTSummaryDetail)
                                : (van ? *ppSitesVTDetail : *ppSitesTTDetail);
    const QString stem = QStringLiteral("Warehouse") + (van ? QStringLiteral("VT") : QStringLiteral("TT")) +
                         (summary ? QStringLiteral("TicketServicesSummaryReport") : QStringLiteral("TicketServicesReport"));
    OpenAndPrint(data, values, report, stem, QStringLiteral("Nothing to Print"));
}

// Exceptions raised while printing end here and do not travel into the grid's event code. The
// button path calls SiteServiceReport directly and lets them through.
void TFWarehousesMenu::DBGridTTDblClick()
{
    try {
        SiteServiceReport(false);
    } catch (...) {
    }
}

void TFWarehousesMenu::DBGridVTDblClick()
{
    try {
        SiteServiceReport(true);
    } catch (...) {
    }
}

// Works like the site buttons but has no lookup edit: the first press loads the house's whole
// driver list, the next prints the current driver.
void TFWarehousesMenu::ServiceDriverButton(QObject* sender, bool summary)
{
    const TReportGuard guard(this, sender);
    if (!guard) return;
    // The flag is shared with the truck site reports. That works because each truck or driver
    // button sets it again before its own grid is used.
    TTSummaryKind = summary;
    if (DBGridDriversTT->isVisibleTo(this)) {
        DBGridDriversTTDblClick();
        return;
    }
    HideGrids();
    DBGridHouseProductAll->hide();
    DBGridDriversTT->raise();
    DBGridDriversTT->show();
    ThinOpen(&ThinDriversTT, {QVN_Login().CurrentHouseUniqueNum});
}

// Prints the current driver's tickets for the period. The button calls this too, so both ways pass
// the same checks, and an unopened or empty list prints nothing.
void TFWarehousesMenu::DBGridDriversTTDblClick()
{
    try {
        if (!ThinDriversTT.Active() || ThinDriversTT.IsEmpty()) return;
        const QVariantList values{QVN_Login().CurrentHouseUniqueNum, Num(&ThinDriversTT, "DRIVER_UNIQUENUM"),
                                  UsDateText(ReportWHStartDate), UsDateText(ReportWHEndDate.addDays(1))};
        if (TTSummaryKind)
            OpenAndPrint(ThinDriverTTSummaryDetail, values, *ppDriverTTSummaryDetail,
                         QStringLiteral("WarehouseDriverServicesSummaryReport"), QStringLiteral("Nothing to Print"));
        else
            OpenAndPrint(ThinDriverTTDetail, values, *ppDriverTTDetail, QStringLiteral("WarehouseDriverServicesReport"),
                         QStringLiteral("Nothing to Print"));
    } catch (...) {
    }
}

// Changes the shown text and leaves the stored letter alone. T gives Active, F gives Left, and any
// other value, blank included, shows as empty.
void TFWarehousesMenu::ThinDriversTTDRIVER_STATUSGetText(const TField* sender, QString& text)
{
    const QString status = sender->AsString().trimmed();
    text = status == QLatin1String("T") ? QStringLiteral("Active") : status == QLatin1String("F") ? QStringLiteral("Left") : QString();
}

void TFWarehousesMenu::DBGridDriversTTCalcCellColors(const TGridCell& cell, TCellColors& colors)
{
    if (cell.Highlight) GridCellHighlight(colors);
    // Set after the highlight so that the grey wins over a font colour given there: a driver who
    // has left stays grey even on the selected row. A blank status is greyed as well.
    if (cell.AsString(QStringLiteral("DRIVER_STATUS")) != QLatin1String("T")) colors.FontColor = ToQColor(clGrayText);
    AutoFitGridWidth(DBGridDriversTT, cell.Field);
}
