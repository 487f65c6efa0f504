// Reports that list tickets: the ticket and MR summaries, void and adjustment tickets,
// tickets straddling the end date or never posted, the tickets of the monthly report, the
// moved weights per ticket kind; and the print queue's "Show Transaction".

#include "app/AppError.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/SideWindows.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "masterdata/ShowTrans.h"
#include "menu/ReportGuard.h"
#include "menu/StockReportKit.h"
#include "menu/TicketSummaryOptions.h"
#include "menu/WarehousesMenu.h"
#include "menu/WarehousesMenuRows.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/PageControl.h"
#include "statements/StatementRegistry.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDateTime>
#include <QLocale>

using namespace StockReportKit;
using namespace WarehousesMenuRows;

// Returns a reference to a function-local static, so assigning to the result replaces how the
// options dialog is shown for the rest of the run. The default calls exec, which blocks until the
// dialog closes. BtTicketSummaryClick depends on that blocking, because it reads the
// Ticket_Summary_ registry strings as soon as this call returns.
std::function<void(TFTicket_Summary_Options&)>& TicketSummaryDialogShow()
{
    static std::function<void(TFTicket_Summary_Options&)> show = [](TFTicket_Summary_Options& d) { d.exec(); };
    return show;
}

namespace {

// Zero padding keeps the text at eight characters, so names that end in it sort by date: 7 March
// 2024 gives "20240307". An invalid QDate reports 0 for year, month and day and comes out as
// "00000000".
QString EightDigits(const QDate& d) { return QString::asprintf("%4.4d%2.2d%2.2d", d.year(), d.month(), d.day()); }

/// A clickable ticket id cell.
TppDBText* TicketCell(TFWarehousesMenu* m, TppBand* band, const QString& name, const QString& field, double l, double t,
                      double w, bool reference = false)
{
    TppDBText* text = Field(band, name, field, l, t, w);
    // The create and click handlers are set as a pair, and both must come from the same family.
    // The reference pair is used for the REF_TICKET_ID cells, which sit on the same row as the
    // row's own ticket.
    if (reference) {
        text->OnDrawCommandCreate = [m](TppComponent* s, TppDrawCommand& c) { m->ppReprintRef_TicketDrawCommandCreate(s, c); };
        text->OnDrawCommandClick = [m](TppComponent* s, TppDrawCommand& c) { m->ppReprintRef_TicketDrawCommandClick(s, c); };
    } else {
        // The lambdas keep the bare menu pointer, so the menu has to outlive the cell.
        text->OnDrawCommandCreate = [m](TppComponent* s, TppDrawCommand& c) { m->ppReprintTicketDrawCommandCreate(s, c); };
        text->OnDrawCommandClick = [m](TppComponent* s, TppDrawCommand& c) { m->ppReprintTicketDrawCommandClick(s, c); };
    }
    return text;
}

// Builds a bold, centred title whose text is asked for while printing rather than fixed here,
// since titles depend on what was chosen for that run. The height of 0.45 leaves room for
// wrapping; a caller with something close underneath lowers it afterwards.
TppLabel* TitleLabel(TppBand* band, const QString& name, double top, double width,
                     std::function<void(TppComponent*, QString&)> text)
{
    TppLabel* label = Label(band, name, QString(), 0, top, width, Font(12, true), TppAlignment::Center);
    label->WordWrap = true;
    label->Height = 0.45;
    label->OnGetText = std::move(text);
    return label;
}

}  // namespace

// Warehouse staff without the sub-administrator right are held to the house of their session,
// whatever the menu has selected. A user with both rights falls through to ReportHouseText like
// everybody else.
QString TFWarehousesMenu::SummaryHouseText() const
{
    if (HasRight(urWarehouseStaff) && !HasRight(urSubAdmin)) return QString::number(QVN_Login().CurrentHouseUniqueNum);
    return ReportHouseText();
}

// Takes the part of the company name before its first space and adds the date: "Alpha Muds" on 7
// March 2024 gives "Alpha.TicketSummary.2024-03-07". A name without a space is used whole, and one
// that starts with a space contributes nothing. The date is a parameter, so the result depends on
// the arguments alone.
QString TFWarehousesMenu::TicketSummaryTitle(const QString& mudName, const QDate& today)
{
    return mudName.section(QLatin1Char(' '), 0, 0) +
           QString::asprintf(".TicketSummary.%4.4d-%2.2d-%2.2d", today.year(), today.month(), today.day());
}

// Works in three steps: prepare the datasets, lay out one report over each of them, then register
// the click handlers by button name. The handlers dereference the report pointers set here without
// a check, so this must have run before the first click. Field names in the layouts have to match
// the columns of the statement loaded into the same dataset.
void TFWarehousesMenu::BuildTicketReports()
{
    TThinClientSocket* socket = Socket();
    // Gives every dataset of these reports the same settings. The socket may be null at this
    // point; the dataset then gets its text and options but no connection.
    auto setup = [socket](TThinClientDataSet& ds, const char* name, const QString& sql) {
        ds.Name = QLatin1String(name);
        ds.SetSQLText(sql);
        ds.ReadOnly = true;
        ds.RowsToReturn = -1;
        if (socket) ds.SetThinClientSocket(socket);
    };
    setup(ThinTicketSummaryReport, "ThinTicketSummaryReport",
          StatementText(QStringLiteral("ThinTicketSummaryReport"), QStringLiteral("CUST_NAME_HOUSE_NAME")));
    setup(ThinMRSummaryReport, "ThinMRSummaryReport",
          StatementText(QStringLiteral("ThinMRSummaryReport")));
    setup(ThinVoidRep, "ThinVoidRep",
          StatementText(QStringLiteral("ThinVoidRep")));
    setup(ThinAdjustRep, "ThinAdjustRep",
          StatementText(QStringLiteral("ThinAdjustRep")));
    setup(ThinMonthlyEndDateRep, "ThinMonthlyEndDateRep",
          StatementText(QStringLiteral("ThinMonthlyEndDateRep")));
    setup(ThinUnpostedTicketsbetweenStartandEnddate, "ThinUnpostedTicketsbetweenStartandEnddate",
          StatementText(QStringLiteral("ThinUnpostedTicketsbetweenStartandEnddate")));
    setup(ThinTicketsUsedInMonthlyReport, "ThinTicketsUsedInMonthlyReport",
          StatementText(QStringLiteral("ThinTicketsUsedInMonthlyReport")));
    setup(ThinMovedWeigths, "ThinMovedWeigths",
          StatementText(QStringLiteral("ThinMovedWeigths"), QStringLiteral("MUD_NAME_DTCOUNT")));

    // Reads the session at print time, not at build time, so the header follows a later change of
    // company. The ticket, MR, void and adjustment headers share it.
    auto mudName = [](TppComponent*, QString& t) { t = QVN_Login().CurrentMudName; };

    // ---- ppTicketSummaryReport ----
    {
        // The last argument is passed for the two summaries alone. Their rows are the widest,
        // reaching 10.3 here and 10.1 in the MR summary, while the other layouts end by 7.9.
        ppTicketSummaryReport = NewReport("ppTicketSummaryReport", FStockPipelines, &ThinTicketSummaryReport, true);
        TppReport& r = *ppTicketSummaryReport;
        TppBand* h = r.HeaderBand();
        // The title starts at 0.22 and may take 0.45, ending at 0.67, so the sort-order line at
        // 0.75 stays clear of a wrapped title.
        h->Height = 1.05;
        Label(h, QStringLiteral("ppTicketSummaryMudName"), QString(), 0, 0, 5, Font(12, true))->OnGetText = mudName;
        TitleLabel(h, QStringLiteral("ppLabel339"), 0.22, r.PrintableWidth(),
                   [this](TppComponent* s, QString& t) { ppLabel339GetText(s, t); });
        Label(h, QStringLiteral("TicketSummaryOrderedBy"), QString(), 0, 0.75, r.PrintableWidth(), Font(9))->OnGetText =
            [this](TppComponent* s, QString& t) { TicketSummaryOrderedByGetText(s, t); };
        PrintedUserPage(this, r, h);
        // The captions sit in the group header and not in the page header, so they are printed
        // with each BREAKDATE group.
        TppGroup* g = r.AddGroup(QStringLiteral("ppGroupTicketSummaryBreakDate"), QStringLiteral("BREAKDATE"), true, false);
        g->HeaderBand->Height = 0.25;
        // Each entry is name, text, left and width. The lefts repeat those of the detail fields
        // below (0, 0.8, 1.6, 2.85 and so on), so moving a column means changing both places.
        Captions(g->HeaderBand, 0.05,
                 {{"ppTSIssued", "Issued", 0, 0.75}, {"ppTSPosted", "Posted", 0.8, 0.75}, {"ppTSTicket", "Ticket ID", 1.6, 1.2},
                  {"ppTSCustomer", "Customer", 2.85, 2.3}, {"ppTSPO", "Purchase Order", 5.2, 1.6},
                  {"ppTSWarehouse", "Warehouse", 6.85, 2.0}, {"ppTSPrint", "Print", 8.9, 0.45}, {"ppTSOrgPost", "Org Post", 9.4, 0.9}});
        TppBand* d = r.DetailBand();
        d->Height = 0.18;
        Field(d, QStringLiteral("ppTSIssueDate"), QStringLiteral("ISSUEDATE"), 0, 0, 0.75, QStringLiteral("dd-mmm-yy"));
        Field(d, QStringLiteral("ppTSPostedDate"), QStringLiteral("DATETIMECOMPLETED"), 0.8, 0, 0.75, QStringLiteral("dd-mmm-yy"));
        // TicketCell wires the drawing and the click; OnGetText is added on top and affects only
        // the text shown, so the cell stays clickable.
        TicketCell(this, d, QStringLiteral("ppDBText271"), QStringLiteral("TICKET_ID"), 1.6, 0, 1.2)->OnGetText =
            [this](TppComponent* s, QString& t) { ppDBText271GetText(s, t); };
        Field(d, QStringLiteral("ppTSCustName"), QStringLiteral("CUST_NAME"), 2.85, 0, 2.3);
        Field(d, QStringLiteral("ppTSLsd"), QStringLiteral("LSD"), 5.2, 0, 1.6);
        Field(d, QStringLiteral("TicketSummaryHouse_Name"), QStringLiteral("HOUSE_NAME"), 6.85, 0, 2.0)->OnGetText =
            [this](TppComponent* s, QString& t) { TicketSummaryHouse_NameGetText(s, t); };
        Field(d, QStringLiteral("ppDBText276"), QStringLiteral("PRINTED"), 8.9, 0, 0.45)->OnGetText =
            [this](TppComponent* s, QString& t) { ppDBText276GetText(s, t); };
        // The display format and the text handler are both set on this cell, so a change to how
        // the date looks has to consider the two together.
        Field(d, QStringLiteral("ppDBText499"), QStringLiteral("ORIG_DATETIMECOMPLETED"), 9.4, 0, 0.9,
              QStringLiteral("dd-mmm-yy"))
            ->OnGetText = [this](TppComponent* s, QString& t) { ppDBText499GetText(s, t); };
        VersionFooter(this, r);
    }
    // ---- ppMRSummaryReport ----
    {
        // Same pattern as the ticket summary, but without a sort-order line, which is why the
        // header needs only 0.8.
        ppMRSummaryReport = NewReport("ppMRSummaryReport", FStockPipelines, &ThinMRSummaryReport, true);
        TppReport& r = *ppMRSummaryReport;
        TppBand* h = r.HeaderBand();
        h->Height = 0.8;
        Label(h, QStringLiteral("ppMRSummaryMudName"), QString(), 0, 0, 5, Font(12, true))->OnGetText = mudName;
        TitleLabel(h, QStringLiteral("ppLabel573"), 0.22, r.PrintableWidth(),
                   [this](TppComponent* s, QString& t) { ppLabel573GetText(s, t); });
        PrintedUserPage(this, r, h);
        TppGroup* g = r.AddGroup(QStringLiteral("ppGroupMRSummaryIssueDate"), QStringLiteral("ISSUEDATE"), true, false);
        g->HeaderBand->Height = 0.25;
        // The last caption, "Posted", is 1.4 wide because it spans two detail fields: PRINTED at
        // 8.65 and DATETIMECOMPLETED at 9.1.
        Captions(g->HeaderBand, 0.05,
                 {{"ppMRDate", "Date", 0, 0.8}, {"ppMRTicket", "Ticket ID", 0.85, 1.2}, {"ppMRSupplier", "Supplier", 2.1, 2.6},
                  {"ppMRPO", "Purchase Order", 4.75, 1.5}, {"ppMRWarehouse", "Warehouse", 6.3, 2.3},
                  {"ppMRPrinted", "Posted", 8.65, 1.4}});
        TppBand* d = r.DetailBand();
        d->Height = 0.18;
        Field(d, QStringLiteral("ppMRIssueDate"), QStringLiteral("ISSUEDATE"), 0, 0, 0.8, QStringLiteral("dd-mmm-yy"));
        TicketCell(this, d, QStringLiteral("ppMRTicketId"), QStringLiteral("TICKET_ID"), 0.85, 0, 1.2);
        Field(d, QStringLiteral("ppMRCustName"), QStringLiteral("CUST_NAME"), 2.1, 0, 2.6);
        Field(d, QStringLiteral("ppMRPurchaseOrder"), QStringLiteral("PURCHASEORDER"), 4.75, 0, 1.5);
        Field(d, QStringLiteral("ppMRHouseName"), QStringLiteral("HOUSE_NAME"), 6.3, 0, 2.3);
        Field(d, QStringLiteral("ppDBText497"), QStringLiteral("PRINTED"), 8.65, 0, 0.4)->OnGetText =
            [this](TppComponent* s, QString& t) { ppDBText497GetText(s, t); };
        Field(d, QStringLiteral("ppMRPosted"), QStringLiteral("DATETIMECOMPLETED"), 9.1, 0, 1.0, QStringLiteral("dd-mmm-yy"));
        VersionFooter(this, r);
    }
    // ---- ppVoidReport and ppAdjustReport ----
    auto houseHeader = [](TppBand* gh, const QString& prefix, bool province) {
        // The prefix goes in front of every component name so that the void and adjustment reports
        // can share this block and still have names of their own.
        Field(gh, prefix + QStringLiteral("WarehouseName"), QStringLiteral("WAREHOUSE_NAME"), 0, 0.02, 4, {}, TppAlignment::Left,
              Font(10, true));
        Field(gh, prefix + QStringLiteral("WarehouseAddress"), QStringLiteral("WAREHOUSE_ADDRESS"), 0, 0.2, 4);
        Field(gh, prefix + QStringLiteral("WarehouseCity"), QStringLiteral("WAREHOUSE_CITY"), 0, 0.37, 2);
        // Without the province the space from 2.05 to 3.05 stays blank; the country keeps its
        // place at 3.1 in both reports.
        if (province) Field(gh, prefix + QStringLiteral("WarehouseProvince"), QStringLiteral("WAREHOUSE_PROVINCE"), 2.05, 0.37, 1);
        Field(gh, prefix + QStringLiteral("WarehouseCountry"), QStringLiteral("WAREHOUSE_COUNTRY"), 3.1, 0.37, 1);
    };
    {
        ppVoidReport = NewReport("ppVoidReport", FStockPipelines, &ThinVoidRep);
        TppReport& r = *ppVoidReport;
        TppBand* h = r.HeaderBand();
        h->Height = 0.75;
        Label(h, QStringLiteral("ppVoidMudName"), QString(), 0, 0, 5, Font(12, true))->OnGetText = mudName;
        TitleLabel(h, QStringLiteral("ppLabel198"), 0.22, r.PrintableWidth(),
                   [this](TppComponent* s, QString& t) { ppLabel198GetText(s, t); });
        PrintedUserPage(this, r, h);
        TppGroup* g = r.AddGroup(QStringLiteral("ppGroupVoidWarehouse"), QStringLiteral("WAREHOUSE_NAME"), true, false);
        // The address block ends with a line at 0.37, and 0.6 leaves room for it before the first
        // ticket.
        g->HeaderBand->Height = 0.6;
        houseHeader(g->HeaderBand, QStringLiteral("ppVoid"), true);
        TppBand* d = r.DetailBand();
        d->Height = 0.4;
        // Belongs with Stretch on the memo below: a long description makes the memo grow, and the
        // band has to grow with it or the next ticket would print over the text. The fixed 0.4
        // covers the one-line case, where the memo ends at 0.19 + 0.18 = 0.37.
        d->Dynamic = true;
        Field(d, QStringLiteral("ppVoidIssueDate"), QStringLiteral("ISSUEDATE"), 0, 0, 0.8, QStringLiteral("dd-mmm-yy"));
        TicketCell(this, d, QStringLiteral("ppVoidTicketId"), QStringLiteral("TICKET_ID"), 0.85, 0, 1.3);
        Label(d, QStringLiteral("ppVoidRefCaption"), QStringLiteral("Ref:"), 2.2, 0, 0.35);
        // Passing true selects the reference handlers, so this cell is not treated as the row's
        // own ticket in TICKET_ID.
        TicketCell(this, d, QStringLiteral("ppVoidRefTicketId"), QStringLiteral("REF_TICKET_ID"), 2.55, 0, 1.2, true);
        Label(d, QStringLiteral("ppLabel406"), QString(), 3.8, 0, 0.9)->OnGetText =
            [this](TppComponent* s, QString& t) { ppLabel406GetText(s, t); };
        Field(d, QStringLiteral("ppVoidDateVoided"), QStringLiteral("DATETIMEVOIDED"), 4.7, 0, 1.3,
              QStringLiteral("dd-mmm-yy hh:mm"));
        Label(d, QStringLiteral("ppVoidBy"), QStringLiteral("by"), 6.05, 0, 0.25);
        Field(d, QStringLiteral("ppVoidUserName"), QStringLiteral("USER_NAME"), 6.3, 0, 1.5);
        auto* memo = d->Add<TppDBMemo>(QStringLiteral("ppVoidDescription"), 0.85, 0.19, 6.9, 0.18);
        memo->DataField = QStringLiteral("DESCRIPTION");
        memo->Font = Font();
        memo->Stretch = true;
        VersionFooter(this, r);
    }
    {
        // Takes the same header and warehouse block as the void report, but fits a ticket on one
        // line, with the description between the date and the reference.
        ppAdjustReport = NewReport("ppAdjustReport", FStockPipelines, &ThinAdjustRep);
        TppReport& r = *ppAdjustReport;
        TppBand* h = r.HeaderBand();
        h->Height = 0.75;
        Label(h, QStringLiteral("ppAdjustMudName"), QString(), 0, 0, 5, Font(12, true))->OnGetText = mudName;
        TitleLabel(h, QStringLiteral("ppLabel218"), 0.22, r.PrintableWidth(),
                   [this](TppComponent* s, QString& t) { ppLabel218GetText(s, t); });
        PrintedUserPage(this, r, h);
        TppGroup* g = r.AddGroup(QStringLiteral("ppGroupAdjustWarehouse"), QStringLiteral("WAREHOUSE_NAME"), true, false);
        g->HeaderBand->Height = 0.6;
        // Passing false leaves the province out, so this layout asks for no WAREHOUSE_PROVINCE
        // column.
        houseHeader(g->HeaderBand, QStringLiteral("ppAdjust"), false);
        TppBand* d = r.DetailBand();
        d->Height = 0.2;
        // The description shares the line with the other cells, so when it wraps only the band's
        // growth keeps the following ticket below it.
        d->Dynamic = true;
        TicketCell(this, d, QStringLiteral("ppAdjustTicketId"), QStringLiteral("TICKET_ID"), 0, 0, 1.3);
        Field(d, QStringLiteral("ppAdjustIssueDate"), QStringLiteral("ISSUEDATE"), 1.35, 0, 0.8, QStringLiteral("dd-mmm-yy"));
        Label(d, QStringLiteral("ppAdjustCaption"), QStringLiteral("Adjust"), 2.2, 0, 0.5);
        auto* memo = d->Add<TppDBMemo>(QStringLiteral("ppAdjustDescription"), 2.75, 0, 3.0, 0.18);
        memo->DataField = QStringLiteral("DESCRIPTION1");
        memo->Font = Font();
        memo->Stretch = true;
        Label(d, QStringLiteral("ppAdjustRefCaption"), QStringLiteral("Ref:"), 5.85, 0, 0.35);
        TicketCell(this, d, QStringLiteral("ppAdjustRefTicketId"), QStringLiteral("REF_TICKET_ID"), 6.2, 0, 1.3, true);
        VersionFooter(this, r);
    }
    // ---- ppThinMonthlyEndDateRep ----
    {
        ppThinMonthlyEndDateRep = NewReport("ppThinMonthlyEndDateRep", FStockPipelines, &ThinMonthlyEndDateRep);
        TppReport& r = *ppThinMonthlyEndDateRep;
        TppBand* h = r.HeaderBand();
        h->Height = 0.85;
        TppLabel* title = TitleLabel(h, QStringLiteral("ppLabel440"), 0, r.PrintableWidth(),
                                     [this](TppComponent* s, QString& t) { ppLabel440GetText(s, t); });
        // Lowers the 0.45 that TitleLabel sets, because the label added next starts at 0.4 and
        // would overlap the title.
        title->Height = 0.22;
        Label(h, QStringLiteral("ppLabel467"), QString(), 0, 0.4, 4, Font(10, true))->OnGetText =
            [this](TppComponent* s, QString& t) { ppLabel467GetText(s, t); };
        PrintedUserPage(this, r, h);
        Captions(h, 0.65, {{"ppBAETicket", "Ticket ID", 0, 1.1}, {"ppBAEStarted", "Date Started", 1.15, 0.85},
                           {"ppBAEPosted", "Date Posted", 2.05, 1.2}});
        // The two quantity captions use the same OnPrint handler as the fields beneath them, so
        // caption and column are treated alike when printed. Both tuples must deduce to the same
        // type for the braced list to compile: writing 4 in place of 4.05 would make the second
        // one hold an int and break the loop.
        for (auto [name, caption, left] : {std::tuple{"ppBAECredit", "Credit", 3.3}, std::tuple{"ppBAEDebit", "Debit", 4.05}})
            Label(h, QLatin1String(name), QLatin1String(caption), left, 0.65, 0.7, Font(8, true), TppAlignment::Right)->OnPrint =
                [this](TppComponent* s) { ppIfProd_NamePrint(s); };
        Captions(h, 0.65, {{"ppBAEWarehouse", "Warehouse", 4.85, 1.4}, {"ppBAEMudco", "Mudcompany", 6.3, 1.6}});
        // The title was created at full printable width and is handed over here to be fitted
        // beside the "Printed" block. The monthly tickets report further down reaches the same end
        // by creating its title 2.7 narrower.
        WrapLeftOfPrinted(r, title);
        TppBand* d = r.DetailBand();
        d->Height = 0.18;
        // A plain field and not a TicketCell, so ticket ids in this report cannot be clicked. The
        // same holds for the unposted tickets report.
        Field(d, QStringLiteral("ppBAETicketId"), QStringLiteral("TICKET_ID"), 0, 0, 1.1);
        Field(d, QStringLiteral("ppBAEIssueDate"), QStringLiteral("ISSUEDATE"), 1.15, 0, 0.85, QStringLiteral("dd-mmm-yy"));
        Field(d, QStringLiteral("ppBAECompleted"), QStringLiteral("DATETIMECOMPLETED"), 2.05, 0, 1.2,
              QStringLiteral("dd-mmm-yy hh:mm"));
        // Quantities show three decimals with thousands grouped, so 1234.5 prints as 1,234.500.
        // The matching captions are right-aligned over the same left and width.
        Field(d, QStringLiteral("ppBAECreditQty"), QStringLiteral("CREDITQTY"), 3.3, 0, 0.7, QStringLiteral("#,0.000"),
              TppAlignment::Right)
            ->OnPrint = [this](TppComponent* s) { ppIfProd_NamePrint(s); };
        Field(d, QStringLiteral("ppBAEDebitQty"), QStringLiteral("DEBITQTY"), 4.05, 0, 0.7, QStringLiteral("#,0.000"),
              TppAlignment::Right)
            ->OnPrint = [this](TppComponent* s) { ppIfProd_NamePrint(s); };
        Field(d, QStringLiteral("ppBAEHouseName"), QStringLiteral("HOUSE_NAME"), 4.85, 0, 1.4);
        Field(d, QStringLiteral("ppBAEMudName"), QStringLiteral("MUD_NAME"), 6.3, 0, 1.6);
        VersionFooter(this, r);
    }
    // ---- ppUnpostedTicketsbetweenStartandEnddate ----
    {
        ppUnpostedTicketsbetweenStartandEnddate =
            NewReport("ppUnpostedTicketsbetweenStartandEnddate", FStockPipelines, &ThinUnpostedTicketsbetweenStartandEnddate);
        TppReport& r = *ppUnpostedTicketsbetweenStartandEnddate;
        TppBand* h = r.HeaderBand();
        h->Height = 0.9;
        TppLabel* title = TitleLabel(h, QStringLiteral("ppLabel477"), 0, r.PrintableWidth(),
                                     [this](TppComponent* s, QString& t) { ppLabel477GetText(s, t); });
        // Brought down from 0.45 so that the title ends before the note, which starts at 0.3.
        title->Height = 0.22;
        TppLabel* note = Label(h, QStringLiteral("ppUnpostedNote"),
                               QStringLiteral("These Tickets don't affect Final Balances, only Allocated and OnReturn Balances"),
                               0, 0.3, r.PrintableWidth(), Font(9), TppAlignment::Center);
        PrintedUserPage(this, r, h);
        Captions(h, 0.7, {{"ppUnpostedTicket", "Ticket ID", 0, 1.3}, {"ppUnpostedStarted", "Date Started", 1.35, 1.0},
                          {"ppUnpostedWarehouse", "Warehouse", 2.4, 2.3}, {"ppUnpostedMudco", "Mudcompany", 4.75, 2.5}});
        // Both the note and the title span the full width, so each has to be fitted beside the
        // "Printed" block.
        WrapLeftOfPrinted(r, note);
        WrapLeftOfPrinted(r, title);
        TppBand* d = r.DetailBand();
        d->Height = 0.18;
        Field(d, QStringLiteral("ppUnpostedTicketId"), QStringLiteral("TICKET_ID"), 0, 0, 1.3);
        Field(d, QStringLiteral("ppUnpostedIssueDate"), QStringLiteral("ISSUEDATE"), 1.35, 0, 1.0, QStringLiteral("dd-mmm-yy"));
        Field(d, QStringLiteral("ppUnpostedHouseName"), QStringLiteral("HOUSE_NAME"), 2.4, 0, 2.3);
        Field(d, QStringLiteral("ppUnpostedMudName"), QStringLiteral("MUD_NAME"), 4.75, 0, 2.5);
        VersionFooter(this, r);
    }
    // ---- ppReportThinTicketsUsedInMonthlyReport ----
    {
        ppReportThinTicketsUsedInMonthlyReport =
            NewReport("ppReportThinTicketsUsedInMonthlyReport", FStockPipelines, &ThinTicketsUsedInMonthlyReport);
        TppReport& r = *ppReportThinTicketsUsedInMonthlyReport;
        TppBand* h = r.HeaderBand();
        h->Height = 0.95;
        // The title keeps left of the "Printed" block, wrapping there when the dates are long.
        TitleLabel(h, QStringLiteral("ppLabel468"), 0, r.PrintableWidth() - 2.7,
                   [this](TppComponent* s, QString& t) { ppLabel468GetText(s, t); });
        // The two lines at 0.45 and 0.63 are 3.5 wide and begin where the title's 0.45 height
        // ends, so a title that wraps does not run into them.
        Label(h, QStringLiteral("ppLabel472"), QString(), 0, 0.45, 3.5, Font(9, true))->OnGetText =
            [this](TppComponent* s, QString& t) { ppLabel472GetText(s, t); };
        Label(h, QStringLiteral("ppLabel473"), QString(), 0, 0.63, 3.5, Font(9, true))->OnGetText =
            [this](TppComponent* s, QString& t) { ppLabel473GetText(s, t); };
        PrintedUserPage(this, r, h);
        // Three columns down the page, each group with its captions.
        r.Columns = 3;
        // The group is on the ticket type, so each kind of ticket gets its own run with its own
        // captions.
        TppGroup* g = r.AddGroup(QStringLiteral("ppGroupUsedTicketType"), QStringLiteral("TICKET_TYPE"), true, false);
        g->HeaderBand->Height = 0.25;
        // Repeats the captions when a ticket type runs on past a page; without it the continued
        // dates would stand there unlabelled.
        g->ReprintOnSubsequentPage = true;
        // Positions count within one column. A row ends at 1.86 + 0.75 = 2.61, so three of them
        // need at least 7.83 across the page; widening a cell has to be made up elsewhere.
        Captions(g->HeaderBand, 0.05,
                 {{"ppUsedTicket", "Ticket ID", 0, 1.05}, {"ppUsedStarted", "Started", 1.08, 0.75}, {"ppUsedPosted", "Posted", 1.86, 0.75}});
        TppBand* d = r.DetailBand();
        d->Height = 0.18;
        TicketCell(this, d, QStringLiteral("ppUsedTicketId"), QStringLiteral("TICKET_ID"), 0, 0, 1.05);
        Field(d, QStringLiteral("ppUsedTDate1"), QStringLiteral("TDATE1"), 1.08, 0, 0.75, QStringLiteral("dd mmm yy"));
        Field(d, QStringLiteral("ppUsedTDate2"), QStringLiteral("TDATE2"), 1.86, 0, 0.75, QStringLiteral("dd mmm yy"));
        VersionFooter(this, r);
    }
    // ---- ppReportThinMovedWeigths ----
    {
        ppReportThinMovedWeigths = NewReport("ppReportThinMovedWeigths", FStockPipelines, &ThinMovedWeigths);
        TppReport& r = *ppReportThinMovedWeigths;
        // BtMovedWeightsReportClick prints without looking at whether its query returned rows, so
        // the report has to be able to come out empty.
        r.PrintWhenEmpty = true;
        TppBand* h = r.HeaderBand();
        h->Height = 0.7;
        // Title and period keep left of the "Printed" block.
        Label(h, QStringLiteral("ppMovedWeightsTitle"), QStringLiteral("Moved Total Product Weights Report"), 0, 0,
              r.PrintableWidth() - 2.7, Font(12, true), TppAlignment::Center);
        Label(h, QStringLiteral("ppLabel363"), QString(), 0, 0.25, r.PrintableWidth() - 2.7, Font(10), TppAlignment::Center)
            ->OnGetText = [this](TppComponent* s, QString& t) { ppLabel363GetText(s, t); };
        PrintedUserPage(this, r, h);
        TppGroup* g = r.AddGroup(QStringLiteral("ppGroupMovedWeightsMud"), QStringLiteral("MUD_NAME"), true, false);
        TppBand* gh = g->HeaderBand;
        gh->Height = 0.45;
        Field(gh, QStringLiteral("ppMovedWeightsMudName"), QStringLiteral("MUD_NAME"), 0, 0.02, 4, {}, TppAlignment::Left,
              Font(10, true));
        Label(gh, QStringLiteral("ppMovedWeightsCount"), QStringLiteral("No of Tickets"), 1.0, 0.25, 1.2, Font(8, true),
              TppAlignment::Right);
        Label(gh, QStringLiteral("ppLabel365"), QString(), 2.4, 0.25, 1.6, Font(8, true), TppAlignment::Right)->OnGetText =
            [this](TppComponent* s, QString& t) { ppLabel365GetText(s, t); };
        Label(gh, QStringLiteral("ppLabel366"), QString(), 4.2, 0.25, 1.6, Font(8, true), TppAlignment::Right)->OnGetText =
            [this](TppComponent* s, QString& t) { ppLabel366GetText(s, t); };
        TppBand* d = r.DetailBand();
        // Four kinds at a step of 0.19 make 0.76; a further entry in the table below needs another
        // 0.19 here.
        d->Height = 0.76;
        // One printed line: its caption, the fields with the ticket count and the weight, and the
        // menu method that works out the last column.
        struct TKind {
            const char *caption, *count, *weight;
            void (TFWarehousesMenu::*avg)(TppComponent*, QVariant&);
        };
        // The handler numbers do not follow the order of the lines: ST's use ppVariable4Calc and
        // MR's use ppVariable3Calc. The pairing in each entry is what counts, so reorder whole
        // entries and never one column of the table.
        const TKind kinds[] = {{"DT's", "DTCOUNT", "DTWEIGHT", &TFWarehousesMenu::ppVariable1Calc},
                               {"CT's", "CTCOUNT", "CTWEIGHT", &TFWarehousesMenu::ppVariable2Calc},
                               {"ST's", "STCOUNT", "STWEIGHT", &TFWarehousesMenu::ppVariable4Calc},
                               {"MR's", "MRCOUNT", "MRWEIGHT", &TFWarehousesMenu::ppVariable3Calc}};
        double top = 0;
        int i = 0;
        for (const TKind& k : kinds) {
            // Numbers the components from 1 by position, which keeps names unique. The number can
            // differ from the handler's: the third variable is named ppVariable3 but calls
            // ppVariable4Calc.
            const QString n = QString::number(++i);
            Label(d, QStringLiteral("ppMovedKind") + n, QLatin1String(k.caption), 0.2, top, 0.7);
            Field(d, QStringLiteral("ppMovedCount") + n, QLatin1String(k.count), 1.0, top, 1.2, QStringLiteral("#,0"),
                  TppAlignment::Right);
            Field(d, QStringLiteral("ppMovedWeight") + n, QLatin1String(k.weight), 2.4, top, 1.6, QStringLiteral("#,0"),
                  TppAlignment::Right);
            auto* avg = d->Add<TppVariable>(QStringLiteral("ppVariable") + n, 4.2, top, 1.6, 0.18);
            avg->DisplayFormat = QStringLiteral("#,0");
            avg->TextAlignment = TppAlignment::Right;
            avg->Font = Font();
            // Copies the method pointer into the lambda. The table is a local array that is gone
            // by the time the report prints, so capturing k by reference would leave the callback
            // reading dead memory.
            avg->OnCalc = [this, f = k.avg](TppComponent* s, QVariant& v) { (this->*f)(s, v); };
            // Tops come out as 0, 0.19, 0.38 and 0.57, so the last line ends at 0.75, just inside
            // the band.
            top += 0.19;
        }
        VersionFooter(this, r);
    }

    // Stores a call to the given method under the button's name. The key must equal the name the
    // lookup uses, letter for letter, and binding a name a second time replaces the earlier
    // handler.
    auto bind = [this](const char* button, void (TFWarehousesMenu::*handler)(QObject*)) {
        FReportHandlers[QLatin1String(button)] = [this, handler](QObject* sender) { (this->*handler)(sender); };
    };
    bind("BtTicketSummary", &TFWarehousesMenu::BtTicketSummaryClick);
    bind("BtMRSummary", &TFWarehousesMenu::BtMRSummaryClick);
    bind("BtVoidReport", &TFWarehousesMenu::BtVoidReportClick);
    bind("BtAdjustReport", &TFWarehousesMenu::BtAdjustReportClick);
    bind("BtTicketsStartedBeforeAndPostedPastEndDate", &TFWarehousesMenu::BtTicketsStartedBeforeAndPostedPastEndDateClick);
    bind("BtTicketsStartedBeforeAndPostedPastEndDateForSelectedProduct",
         &TFWarehousesMenu::BtTicketsStartedBeforeAndPostedPastEndDateForSelectedProductClick);
    bind("BtUnpostedTicketsbetweenStartandEnddate", &TFWarehousesMenu::BtUnpostedTicketsbetweenStartandEnddateClick);
    bind("BtTicketsUsedInMonthlyReport", &TFWarehousesMenu::BtTicketsUsedInMonthlyReportClick);
    bind("BtMovedWeightsReport", &TFWarehousesMenu::BtMovedWeightsReportClick);
}

// Shows the options dialog, then builds the query from the stored choices, the selected period and
// the session, and prints if the query opens. The choices travel through the registry and not
// through the dialog object.
void TFWarehousesMenu::BtTicketSummaryClick(QObject* sender)
{
    // The guard is a named local so that it lasts until the handler returns; a guard that tests
    // false ends the click before anything is shown or queried. The other report handlers below
    // begin the same way.
    const TReportGuard guard(this, sender);
    if (!guard) return;
    {
        // The inner block destroys the dialog before the query starts. Its exec result is not
        // looked at; the settings read below decide what is printed.
        TFTicket_Summary_Options options(this);
        TicketSummaryDialogShow()(options);
    }
    const TQVN_Session& s = QVN_Login();
    // Completes the registry name from a short suffix, for example "DT" becomes Ticket_Summary_DT.
    auto setting = [](const char* kind) { return ReadRegistryString(QStringLiteral("Ticket_Summary_") + QLatin1String(kind)); };
    bool ok = false;
    // Blanks around the number are accepted, so " 3 " gives 3. A missing or non-numeric setting
    // falls back to order 0.
    int selectOn = ReadRegistryString(QStringLiteral("Ticket_Summary_OrderBy")).trimmed().toInt(&ok);
    if (!ok) selectOn = 0;
    // Parameters are matched by position. These five come first, then the eight ticket kinds, then
    // two more, fifteen in all; the order has to stay in step with the statement's parameters.
    QVariantList values{SummaryHouseText(), QString::number(s.CurrentMudUniqueNum), UsDateText(ReportStartDate),
                        UsDateText(ReportEndDate), selectOn};
    // The sequence of this list is the parameter sequence, so it must not be sorted or regrouped.
    for (const char* kind : {"DT", "ST", "CT", "MR", "AT", "FT", "PR", "TT"}) values << setting(kind);
    values << QString() << setting("Voided");
    if (!ThinOpen(&ThinTicketSummaryReport, values)) {
        ShowMessageBox(QStringLiteral("Nothing to Print"), mtInformation, mbOK);
        return;
    }
    // The document name carries today's date, not the report period, so two periods printed on the
    // same day for one company share a name.
    PrintReport(TicketSummaryTitle(s.CurrentMudName, QDate::currentDate()), *ppTicketSummaryReport,
                QStringLiteral("Tk_UserPrinter"), QStringLiteral("Tk_UserTray"), QStringLiteral("Tk_UserCopies"));
}

// Uses SummaryHouseText like the ticket summary, so the same limit to their own house applies to
// warehouse staff. OpenAndPrint receives the query values, the report, the document name and the
// message for an empty result in one call.
void TFWarehousesMenu::BtMRSummaryClick(QObject* sender)
{
    const TReportGuard guard(this, sender);
    if (!guard) return;
    const TQVN_Session& s = QVN_Login();
    OpenAndPrint(ThinMRSummaryReport,
                 {SummaryHouseText(), QString::number(s.CurrentMudUniqueNum), UsDateText(ReportStartDate), UsDateText(ReportEndDate)},
                 *ppMRSummaryReport, QStringLiteral("MrTicketSummary"), QStringLiteral("Nothing to Print"));
}

// Unlike the two summaries, this one takes its house from ReportHouseParameter and passes the
// user's number first. The values are positional.
void TFWarehousesMenu::BtVoidReportClick(QObject* sender)
{
    const TReportGuard guard(this, sender);
    if (!guard) return;
    const TQVN_Session& s = QVN_Login();
    OpenAndPrint(ThinVoidRep,
                 {s.UserUniqueNum, ReportHouseParameter(), s.CurrentMudUniqueNum, UsDateText(ReportStartDate),
                  UsDateText(ReportEndDate)},
                 *ppVoidReport, QStringLiteral("VoidTicketReport"), QStringLiteral("Nothing to Print"));
}

// Passes the same five values in the same order as the void report, so a change to one parameter
// list should be checked against the other.
void TFWarehousesMenu::BtAdjustReportClick(QObject* sender)
{
    const TReportGuard guard(this, sender);
    if (!guard) return;
    const TQVN_Session& s = QVN_Login();
    OpenAndPrint(ThinAdjustRep,
                 {s.UserUniqueNum, ReportHouseParameter(), s.CurrentMudUniqueNum, UsDateText(ReportStartDate),
                  UsDateText(ReportEndDate)},
                 *ppAdjustReport, QStringLiteral("AjustmentTicketsReport"), QStringLiteral("Nothing to Print"));
}

namespace {
// Prints under the given name with the user's ticket printer, tray and copies settings, the same
// three that the ticket summary passes. The handlers that do their own ThinOpen test go through
// here.
void PrintNamed(TppReport& report, const QString& name)
{
    PrintReport(name, report, QStringLiteral("Tk_UserPrinter"), QStringLiteral("Tk_UserTray"), QStringLiteral("Tk_UserCopies"));
}
}  // namespace

// Looks at the session's current house and the end date only; the start date plays no part in the
// query. The report object and its dataset are shared with the selected-product button, so each
// click reopens the dataset before printing.
void TFWarehousesMenu::BtTicketsStartedBeforeAndPostedPastEndDateClick(QObject* sender)
{
    const TReportGuard guard(this, sender);
    if (!guard) return;
    const TQVN_Session& s = QVN_Login();
    // Kept in a member as well as passed as the last parameter. "%" is the SQL LIKE pattern that
    // matches any text.
    StartedTicketsProductFilter = QStringLiteral("%");
    if (!ThinOpen(&ThinMonthlyEndDateRep, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, UsDateText(ReportEndDate),
                                           StartedTicketsProductFilter})) {
        ShowMessageBox(QStringLiteral("Nothing to Report"), mtInformation, mbOK);
        return;
    }
    // An end date of 31 March 2024 gives the name TicketsBeforeAfterEndDate20240331.
    PrintNamed(*ppThinMonthlyEndDateRep, QStringLiteral("TicketsBeforeAfterEndDate") + EightDigits(ReportEndDate));
}

void TFWarehousesMenu::BtTicketsStartedBeforeAndPostedPastEndDateForSelectedProductClick(QObject* sender)
{
    const TReportGuard guard(this, sender);
    if (!guard) return;
    SelectionReportCode = 1;
    const TQVN_Session& s = QVN_Login();
    StartedTicketsProductFilter = QStringLiteral("%");
    if (!ThinOpen(&ThinMonthlyEndDateRep, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, UsDateText(ReportEndDate),
                                           StartedTicketsProductFilter})) {
        ShowMessageBox(QStringLiteral("Nothing to Report"), mtInformation, mbOK);
        return;
    }
    // The different prefix keeps this document apart from the one printed by the button above for
    // the same end date.
    PrintNamed(*ppThinMonthlyEndDateRep, QStringLiteral("ThinBeforeAfterEndDate") + EightDigits(ReportEndDate));
}

// Queries with both ends of the period, but only the end date goes into the document name.
void TFWarehousesMenu::BtUnpostedTicketsbetweenStartandEnddateClick(QObject* sender)
{
    const TReportGuard guard(this, sender);
    if (!guard) return;
    const TQVN_Session& s = QVN_Login();
    if (!ThinOpen(&ThinUnpostedTicketsbetweenStartandEnddate,
                  {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, UsDateText(ReportStartDate), UsDateText(ReportEndDate)})) {
        ShowMessageBox(QStringLiteral("Nothing to Report"), mtInformation, mbOK);
        return;
    }
    PrintNamed(*ppUnpostedTicketsbetweenStartandEnddate, QStringLiteral("UnpostedTickets") + EightDigits(ReportEndDate));
}

// Settles the sort code and the period first, since both go into the query, and prints only when
// the company check and the query both succeed.
void TFWarehousesMenu::BtTicketsUsedInMonthlyReportClick(QObject* sender)
{
    const TReportGuard guard(this, sender);
    if (!guard) return;
    // Has to come before the adjustment below, which changes ReportSortCode in place. The code
    // must be set afresh on each click, or repeated clicks would push "1" to "2" and then to "3".
    SetSortOrder();
    // With the box ticked, the first character moves up by one code point, so "1" becomes "2" and
    // the rest of the code is kept. The empty test protects the access to character 0.
    if (CheckMonthlyOrderBy->isChecked() && !ReportSortCode.isEmpty())
        ReportSortCode[0] = QChar(ReportSortCode.at(0).unicode() + 1);
    const int house = ReportHouseParameter();
    // The period is copied into members, and both the query and the document name use the copies,
    // so they describe the same dates.
    ReportPeriodStart = ReportStartDate;
    ReportPeriodEnd = ReportEndDate;
    const TQVN_Session& s = QVN_Login();
    // When the current company is not the session's MudBuySell company, the && stops before
    // ThinOpen and no query is sent. The user then gets the same message as for an empty result.
    // The "%%" is two literal percent signs, as QStringLiteral does no format processing.
    if (s.MudBuySellUniqueNum == s.CurrentMudUniqueNum &&
        ThinOpen(&ThinTicketsUsedInMonthlyReport, {QStringLiteral("%%"), s.UserUniqueNum, house, s.CurrentMudUniqueNum,
                                                   UsDateText(ReportPeriodStart), UsDateText(ReportPeriodEnd), ReportSortCode})) {
        // Both dates go into the name, for example TicketsUsedInMonthlyReport20240301-20240331.
        PrintNamed(*ppReportThinTicketsUsedInMonthlyReport,
                   QStringLiteral("TicketsUsedInMonthlyReport") + EightDigits(ReportPeriodStart) + QLatin1Char('-') +
                       EightDigits(ReportPeriodEnd));
        return;
    }
    ShowMessageBox(QStringLiteral("Nothing to Print"), mtInformation, mbOK);
}

// Works on one warehouse and its own pair of dates, ReportWHStartDate and ReportWHEndDate, not on
// the period used by the ticket reports above.
void TFWarehousesMenu::BtMovedWeightsReportClick(QObject* sender)
{
    const TReportGuard guard(this, sender);
    if (!guard) return;
    HideGrids();
    // Without a warehouse there is no house number to query, and DM is dereferenced right after,
    // so either being absent ends the click quietly. The grids are already hidden by then.
    if (!GetWarehouse() || !DM) return;
    // The result is left unchecked on purpose of the layout: PrintWhenEmpty is set on this report,
    // so it is printed even with no rows.
    ThinOpen(&ThinMovedWeigths,
             {Num(&DM->ThinWarehouses, "HOUSE_UNIQUENUM"), UsDateText(ReportWHStartDate), UsDateText(ReportWHEndDate)});
    PrintStockReport(*ppReportThinMovedWeigths, QStringLiteral("MovedWeightsReport"));
    PageControl->SetActivePage(Tab_WarehouseReports);
}

// Creates the button on the print queue tab and connects it to BtShowTransClick.
void TFWarehousesMenu::BuildShowTransButton()
{
    BtShowTrans = MakeButton(Tab_ToPrint, QStringLiteral("BtShowTrans"), QStringLiteral("Show Transaction"));
    BtShowTrans->setFixedSize(120, 23);
    // The cast gives null when the tab has no layout or one that is not a box layout. The button
    // then still exists on the tab but is not placed by a layout.
    if (auto* lay = qobject_cast<QBoxLayout*>(Tab_ToPrint->layout())) lay->addWidget(BtShowTrans, 0, Qt::AlignLeft);
    // Passing this as the context ends the connection when the menu is destroyed. The lambda also
    // drops the checked flag that clicked carries.
    connect(BtShowTrans, &TColorSpeedButton::clicked, this, [this] { BtShowTransClick(); });
}

// Opens the window first and loads it second, because the dataset to fill, ThinTrans, belongs to
// the window. The ticket is the one on the current row of the print queue; a closed or empty queue
// has no such row, so the click does nothing.
void TFWarehousesMenu::BtShowTransClick()
{
    if (!ThinPrintQueue.Active() || ThinPrintQueue.IsEmpty()) return;
    ShowTransactionTicketsWindow(BtShowTrans, &ThinPrintQueue);
    // Read only after the call above, and it may be null or another type, which the next test
    // treats the same as a ticket without transactions.
    auto* window = qobject_cast<TFShowTrans*>(FShowTrans.data());
    if (!window || !ThinOpen(&window->ThinTrans, {Num(&ThinPrintQueue, "TICKET_UNIQUENUM")})) {
        ShowMessageBox(QStringLiteral("No Transactions found"), mtInformation, mbOK);
        // Tested again because this branch is also reached when there is no window at all. When
        // there is one, it is closed so that no empty window stays behind.
        if (FShowTrans) FShowTrans->close();
    }
}
