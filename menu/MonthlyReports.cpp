// The monthly, tracking and movement reports of the MudCo Rep's tab: a product's tickets
// over the report period with opening and closing balances (one product, all products,
// a column-per-value form for spreadsheets), the product in transit, a movement summary
// per product, one product across the linked warehouses, the tickets that carried one
// product, and the products that did not move.

#include "app/AppError.h"
#include "app/DM.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "menu/ReportGuard.h"
#include "menu/StockReportKit.h"
#include "menu/WarehousesMenu.h"
#include "menu/WarehousesMenuRows.h"
#include "platform/ui/DBGrid.h"
#include "statements/StatementRegistry.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>

using namespace StockReportKit;
using namespace WarehousesMenuRows;

namespace {

// The C locale keeps the month names in English whatever the user's locale is. A space is included
// on both sides, so the titles join it to their words without adding one: 5 March 2024 becomes "
// Mar 05, 2024 ".
QString SpacedDate(const QDate& d) { return QLatin1Char(' ') + QLocale::c().toString(d, QStringLiteral("MMM dd, yyyy")) + QLatin1Char(' '); }

/// The next letter of a sort code ("P" to "Q", "C" to "D").
QString Advanced(const QString& code)
{
    // An empty code has no first character to change, so it is returned as it is; without this
    // test the write to out[0] would be out of range.
    if (code.isEmpty()) return code;
    QString out = code;
    // Just the first character moves and the rest of the code is kept, so "P1" becomes "Q1". There
    // is no wrap at the end of the alphabet: "Z" would become "[".
    out[0] = QChar(out[0].unicode() + 1);
    return out;
}

/// The mud company and warehouse lines of the movement reports' headers, read from the row.
void WarehouseHeader(TFWarehousesMenu* m, TppBand* h)
{
    // The label is built with an empty text and reads the session when it prints, so it shows the
    // mud company current at that moment and not the one current when the layout was built.
    Label(h, QStringLiteral("ppMonthlyMudName"), QString(), 0, 0, 4, Font(12, true))->OnGetText = [](TppComponent*, QString& t) {
        t = QVN_Login().CurrentMudName;
    };
    Field(h, QStringLiteral("ppDBWarehouseName"), QStringLiteral("WAREHOUSE_NAME"), 0, 0.22, 4, {}, TppAlignment::Left, Font(9, true));
    Field(h, QStringLiteral("ppDBWarehouseAddress"), QStringLiteral("WAREHOUSE_ADDRESS"), 0, 0.4, 4);
    // The city field prints through a handler that adds the province to it, so the two share one
    // line of the header and WAREHOUSE_PROVINCE needs no field of its own here.
    Field(h, QStringLiteral("ppDBText23"), QStringLiteral("WAREHOUSE_CITY"), 0, 0.56, 4)->OnGetText =
        [m](TppComponent* s, QString& t) { m->ppDBText23GetText(s, t); };
    Field(h, QStringLiteral("ppDBWarehouseCountry"), QStringLiteral("WAREHOUSE_COUNTRY"), 0, 0.72, 4);
}

}  // namespace

// Prepares the six datasets and then builds the seven layouts on them. No rows are fetched here:
// the click handlers open a dataset with its parameters and print the matching report. The report
// pointers they dereference are assigned in this method, so it has to run before any of the
// buttons can be used.
void TFWarehousesMenu::BuildMonthlyReports()
{
    TThinClientSocket* socket = Socket();
    // The socket may be null. The dataset then still gets its name and statement, but no
    // connection is assigned to it here.
    auto setup = [socket](TThinClientDataSet& ds, const char* name, const QString& sql) {
        ds.Name = QLatin1String(name);
        ds.SetSQLText(sql);
        if (socket) ds.SetThinClientSocket(socket);
    };
    setup(ThinMonthlyRep, "ThinMonthlyRep", StatementText(QStringLiteral("ThinMonthlyRep")));
    setup(ThinInTransitProduct, "ThinInTransitProduct", StatementText(QStringLiteral("ThinInTransitProduct")));
    setup(ThinMonthlyRepSum, "ThinMonthlyRepSum", StatementText(QStringLiteral("ThinMonthlyRepSum")));
    setup(ThinTrackAProduct, "ThinTrackAProduct", StatementText(QStringLiteral("ThinTrackAProduct")));
    setup(ThinMovedAProductSum, "ThinMovedAProductSum", StatementText(QStringLiteral("ThinMovedAProductSum")));
    // This statement is asked for with UNORDERED because its sort is supplied separately: the next
    // line sets a starting order, and BtNonMovingClick sets the order again just before it opens
    // the dataset.
    setup(ThinNonMoving, "ThinNonMoving", StatementText(QStringLiteral("ThinNonMoving"), QStringLiteral("UNORDERED")));
    ThinNonMoving.SetOrderBy(QStringLiteral("HOUSE_NAME,PROD_NAME,PROD_CODE"));

    // Shared by the group totals below. A total is assigned its text handler after Sum has created
    // it, so totals pass through StripDecimal as they print.
    auto strip = [this](TppComponent* s, QString& t) { StripDecimal(s, t); };
    // Gives a ticket number its two draw command handlers: one when the command is created and one
    // when it is clicked. The monthly, spreadsheet and tracking layouts use it, so a change in how
    // a ticket is opened from a report belongs in those two handlers.
    auto ticketCell = [this](TppDBText* t) {
        t->OnDrawCommandCreate = [this](TppComponent* s, TppDrawCommand& c) { ppReprintTicketDrawCommandCreate(s, c); };
        t->OnDrawCommandClick = [this](TppComponent* s, TppDrawCommand& c) { ppReprintTicketDrawCommandClick(s, c); };
    };

    // The monthly report and the in-transit report share their bands; the in-transit one
    // has no BOL or tank and its tickets are not clickable.
    auto movement = [&](TppReport& r, bool inTransit) {
        TDataSet* data = inTransit ? static_cast<TDataSet*>(&ThinInTransitProduct) : &ThinMonthlyRep;
        TppBand* h = r.HeaderBand();
        h->Height = 1.0;
        WarehouseHeader(this, h);
        // Both variants create the title empty under the same component name; only the handler
        // that fills it differs, chosen by inTransit.
        TppLabel* title = Label(h, QStringLiteral("ppMonthlyTitle"), QString(), 2.6, 0.0, 5.0, Font(11, true), TppAlignment::Center);
        if (inTransit)
            title->OnGetText = [this](TppComponent* s, QString& t) { ppLabel425GetText(s, t); };
        else
            title->OnGetText = [this](TppComponent* s, QString& t) { ppLabel17GetText(s, t); };
        Label(h, QStringLiteral("ppLabel387"), QString(), 3.2, 0.22, 4.6, Font(9), TppAlignment::Center)->OnGetText =
            [this](TppComponent* s, QString& t) { ppLabel387GetText(s, t); };
        TppLabel* last = Label(h, QStringLiteral("ppLast3Months"), QStringLiteral("Last 3 Months Only"), 3.2, 0.42, 4.6,
                               Font(10, true), TppAlignment::Center);
        // The line starts hidden, so it takes its place in the header but prints only if Visible
        // is switched on before the report runs.
        last->Visible = false;
        PrintedUserPage(this, r, h);
        // The two flags ask for a header band and a footer band. This group has neither and exists
        // for its page break: a new WAREHOUSE_NAME starts a new page.
        TppGroup* house = r.AddGroup(QStringLiteral("ppGroupWarehouseName"), QStringLiteral("WAREHOUSE_NAME"), false, false);
        house->NewPage = true;
        // The name and code groups print nothing, but a change in either also ends the weight
        // group inside them. If product A at 25.00 is followed by product B at 25.00, the weight
        // alone does not change; without these outer groups both would share one header, one set
        // of totals and one closing balance.
        r.AddGroup(QStringLiteral("ppGroupProdName"), QStringLiteral("PROD_NAME"), false, false);
        r.AddGroup(QStringLiteral("ppGroupProdCode"), QStringLiteral("PROD_CODE"), false, false);
        TppGroup* g = r.AddGroup(QStringLiteral("ppGroupUnitWeight"), QStringLiteral("UNITWEIGHT"), true, true);
        TppBand* gh = g->HeaderBand;
        gh->Height = 0.55;
        Label(gh, QStringLiteral("ppLabelProduct"), QStringLiteral("Product:"), 0, 0.05, 0.6, Font(8, true));
        Field(gh, QStringLiteral("ppGroupProdNameText"), QStringLiteral("PROD_NAME"), 0.6, 0.05, 3.0, {}, TppAlignment::Left, Font(8, true));
        Label(gh, QStringLiteral("ppLabelCode"), QStringLiteral("Code:"), 3.65, 0.05, 0.45, Font(8, true));
        Field(gh, QStringLiteral("ppGroupProdCodeText"), QStringLiteral("PROD_CODE"), 4.1, 0.05, 1.0);
        Label(gh, QStringLiteral("ppLabelWeight"), QStringLiteral("Weight:"), 5.15, 0.05, 0.55, Font(8, true));
        Field(gh, QStringLiteral("ppGroupUnitWeightText"), QStringLiteral("UNITWEIGHT"), 5.7, 0.05, 0.7, QStringLiteral("#,0.00"));
        Label(gh, QStringLiteral("ppLabelOpening"), QStringLiteral("Opening Balance as of:"), 6.5, 0.05, 1.5, Font(8, true));
        Field(gh, QStringLiteral("ppGroupBalFromDate"), QStringLiteral("BALFROMDATE"), 8.0, 0.05, 0.9, QStringLiteral("dd-mmm-yyyy"));
        // The opening balance is a field of the row, read when the group header prints. It is not
        // worked out by the report, so the dataset has to deliver it along with the tickets.
        Quantity(this, gh, QStringLiteral("ppGroupOpenBalance"), QStringLiteral("OPENBALANCE"), 8.9, 0.05, 1.0, Font(8, true));
        TppLabel* shipped = Label(gh, QStringLiteral("ppLabel145"), QStringLiteral("DATE SHIPPED"), 0, 0.33, 0.85, Font(7, true));
        shipped->OnGetText = [this](TppComponent* s, QString& t) { ppLabel145GetText(s, t); };
        // The left edges here have to agree with the moves table and the detail fields below.
        // Captions and cells are placed independently, so moving a column means changing both.
        Captions(gh, 0.33, {{"ppLabelTicketId", "Ticket ID", 0.9, 1.1},
                            {"ppLabelMR", "M/R", 2.0, 0.75, true},
                            {"ppLabelST", "S/T", 2.8, 0.75, true},
                            {"ppLabelCT", "C/T", 3.6, 0.75, true},
                            {"ppLabelDT", "D/T", 4.4, 0.75, true},
                            {"ppLabelAT", "A/T", 5.2, 0.75, true},
                            {"ppLabelBalance", "BALANCE", 6.0, 0.85, true},
                            {"ppLabelDescription", "DESCRIPTION", 6.95, 2.2}},
                 Font(7, true));
        if (!inTransit)
            Captions(gh, 0.33, {{"ppLabelBOL", "BOL", 9.2, 0.7}, {"ppLabelTank", "TANK", 9.95, 0.55}}, Font(7, true));

        TppBand* d = r.DetailBand();
        d->Height = 0.18;
        // The description memo can hold up to three lines while the row is 0.18 high, so the
        // band's height has to follow its content.
        d->Dynamic = true;
        Field(d, QStringLiteral("ppDBIssueDate"), QStringLiteral("ISSUEDATE"), 0, 0, 0.85, QStringLiteral("dd-mmm-yy"));
        TppDBText* ticket = Field(d, QStringLiteral("ppDBTicketId"), QStringLiteral("TICKET_ID"), 0.9, 0, 1.1);
        if (!inTransit) ticketCell(ticket);
        // One table places both the detail cells and the footer totals of the five ticket columns,
        // so a total stays under its column when a position changes. The name is used for the cell
        // and, with "Sum" added, for the total: ppDBMRDebit and ppDBMRDebitSum.
        const struct {
            const char* name;
            const char* field;
            double left;
        } moves[] = {{"ppDBMRDebit", "MRDEBIT", 2.0}, {"ppDBSTCredit", "STCREDIT", 2.8}, {"ppDBCTDebit", "CTDEBIT", 3.6},
                     {"ppDBDTCredit", "DTCREDIT", 4.4}, {"ppDBATDebit", "ATDEBIT", 5.2}};
        for (const auto& mv : moves) Quantity(this, d, QLatin1String(mv.name), QLatin1String(mv.field), mv.left, 0, 0.75);
        Quantity(this, d, QStringLiteral("ppDBBalance"), QStringLiteral("BALANCE"), 6.0, 0, 0.85);
        // The memo has no data field. Its lines come from a handler that reads one particular
        // dataset, which is why the two variants need different handlers and not just different
        // names.
        TppMemo* memo = Memo(d, inTransit ? QStringLiteral("ppDBMemo8") : QStringLiteral("ppDBMemo4"), 6.95, 0, 2.2);
        if (inTransit)
            memo->OnGetMemo = [this](TppComponent* s, QStringList& l) { ppDBMemo8GetMemo(s, l); };
        else
            memo->OnGetMemo = [this](TppComponent* s, QStringList& l) { ppDBMemo4GetMemo(s, l); };
        if (!inTransit) {
            Field(d, QStringLiteral("ppDBBOL"), QStringLiteral("BOL"), 9.2, 0, 0.7);
            Field(d, QStringLiteral("ppDBTankName"), QStringLiteral("TANK_NAME"), 9.95, 0, 0.55);
        }

        TppBand* gf = g->FooterBand;
        gf->Height = 0.42;
        // Passing g makes the totals restart with the weight group, so they cover one product,
        // code and weight and do not run on into the next product.
        for (const auto& mv : moves)
            Sum(gf, QLatin1String(mv.name) + QStringLiteral("Sum"), QLatin1String(mv.field), mv.left, 0.03, 0.75, g)->OnGetText = strip;
        Label(gf, QStringLiteral("ppLabelBalanceOn"), QStringLiteral("Balance on:"), 6.95, 0.03, 0.8, Font(8, true));
        Field(gf, QStringLiteral("ppFooterBalToDate"), QStringLiteral("BALTODATE"), 7.75, 0.03, 0.9, QStringLiteral("dd-mmm-yyyy"));
        // The closing balance is read from the BALANCE field and not summed. The column already
        // holds a balance per ticket, and adding those together would count the same stock
        // repeatedly.
        Quantity(this, gf, QStringLiteral("ppFooterBalance"), QStringLiteral("BALANCE"), 8.7, 0.03, 1.0, Font(8, true));
        TppLabel* notPrinted = Label(gf, QStringLiteral("ppLNonPrinted"),
                                     inTransit ? QStringLiteral("Ticket Print Queue QTY :")
                                               : QStringLiteral("Not Printed Tickets QTY :"),
                                     6.95, 0.21, 1.75, Font(8, true));
        notPrinted->OnGetText = [this](TppComponent* s, QString& t) { ppLNonPrintedGetText(s, t); };
        TppDBText* qty = Quantity(this, gf, QStringLiteral("ppFooterQtyNotPrinted"), QStringLiteral("QTYNOTPRINTED"), 8.7, 0.21, 1.0);
        // The caption's handler runs first on this number too, so whatever rule it applies to the
        // caption's text also governs the quantity. When it leaves the text empty, nothing is
        // printed; StripDecimal is reached only when there is still a figure to tidy.
        qty->OnGetText = [this](TppComponent* s, QString& t) {
            ppLNonPrintedGetText(s, t);
            if (!t.isEmpty()) StripDecimal(s, t);
        };
        (void)data;
        VersionFooter(this, r);
    };
    // The columns of this layout reach 10.5 (the tank at 9.95 plus 0.55). The reports created with
    // a final true are the ones this wide; those created without it keep their last column within
    // 8.0.
    ppMonthlyReport = NewReport("ppMonthlyReport", FStockPipelines, &ThinMonthlyRep, true);
    movement(*ppMonthlyReport, false);
    ppInTransitProductReport = NewReport("ppInTransitProductReport", FStockPipelines, &ThinInTransitProduct, true);
    movement(*ppInTransitProductReport, true);

    // ---- Spreadsheet-friendly monthly report: one value per column, no balances ----
    ppMonthlyReportExcel = NewReport("ppMonthlyReportExcel", FStockPipelines, &ThinMonthlyRep, true);
    {
        // This layout runs on ThinMonthlyRep, the same dataset as ppMonthlyReport. A change to
        // that statement's fields therefore affects both, and the two must not count on different
        // rows being open at the same time.
        TppReport& r = *ppMonthlyReportExcel;
        TppBand* h = r.HeaderBand();
        h->Height = 0.8;
        Label(h, QStringLiteral("ppMonthlyExcelTitle"), QString(), 0, 0, 6.5, Font(11, true))->OnGetText =
            [this](TppComponent* s, QString& t) { ppLabel17GetText(s, t); };
        Label(h, QStringLiteral("ppLabel387"), QString(), 0, 0.22, 6.5, Font(9))->OnGetText =
            [this](TppComponent* s, QString& t) { ppLabel387GetText(s, t); };
        Label(h, QStringLiteral("ppLabel507"), QStringLiteral("Last 3 Months Only"), 0, 0.42, 4, Font(10, true))->Visible = false;
        PrintedUserPage(this, r, h);
        TppGroup* house = r.AddGroup(QStringLiteral("ppGroupWarehouseName"), QStringLiteral("WAREHOUSE_NAME"), true, false);
        house->NewPage = true;
        // The captions sit in the warehouse header and not in a product header, so the rows below
        // them follow one another without product headings in between, as a spreadsheet needs.
        house->HeaderBand->Height = 0.25;
        TppLabel* shipped = Label(house->HeaderBand, QStringLiteral("ppLabelDateShipped"), QStringLiteral("DATE SHIPPED"), 0,
                                  0.04, 0.85, Font(7, true));
        shipped->OnGetText = [this](TppComponent* s, QString& t) { ppLabel145GetText(s, t); };
        // C/T comes last of the five ticket columns here, at 7.2, whereas the other layouts put it
        // in the middle. The detail cells below follow the same order, so positions cannot be
        // copied over from the monthly report.
        Captions(house->HeaderBand, 0.04,
                 {{"ppLabelDescription", "DESCRIPTION", 0.9, 2.4},
                  {"ppLabelTicketId", "Ticket ID", 3.35, 1.0},
                  {"ppLabelMR", "M/R", 4.4, 0.65, true},
                  {"ppLabelST", "S/T", 5.1, 0.65, true},
                  {"ppLabelDT", "D/T", 5.8, 0.65, true},
                  {"ppLabelAT", "A/T", 6.5, 0.65, true},
                  {"ppLabelCT", "C/T", 7.2, 0.65, true},
                  {"ppLabelProduct", "PRODUCT", 7.95, 1.9},
                  {"ppLabelWeight", "WEIGHT", 9.9, 0.6, true}},
                 Font(7, true));
        // These three groups have no bands, so a change of product, code or weight prints neither
        // a heading nor a subtotal between the rows.
        r.AddGroup(QStringLiteral("ppGroupProdName"), QStringLiteral("PROD_NAME"), false, false);
        r.AddGroup(QStringLiteral("ppGroupProdCode"), QStringLiteral("PROD_CODE"), false, false);
        r.AddGroup(QStringLiteral("ppGroupUnitWeight"), QStringLiteral("UNITWEIGHT"), false, false);
        TppBand* d = r.DetailBand();
        d->Height = 0.18;
        d->Dynamic = true;
        Field(d, QStringLiteral("ppDBIssueDate"), QStringLiteral("ISSUEDATE"), 0, 0, 0.85, QStringLiteral("dd-mmm-yy"));
        // The memo has its own name but shares the handler of the monthly report. That works
        // because the handler reads ThinMonthlyRep directly, and both reports print from it.
        Memo(d, QStringLiteral("ppDBMemo4Excel"), 0.9, 0, 2.4)->OnGetMemo = [this](TppComponent* s, QStringList& l) {
            ppDBMemo4GetMemo(s, l);
        };
        ticketCell(Field(d, QStringLiteral("ppDBTicketId"), QStringLiteral("TICKET_ID"), 3.35, 0, 1.0));
        Quantity(this, d, QStringLiteral("ppDBMRDebit"), QStringLiteral("MRDEBIT"), 4.4, 0, 0.65);
        Quantity(this, d, QStringLiteral("ppDBSTCredit"), QStringLiteral("STCREDIT"), 5.1, 0, 0.65);
        Quantity(this, d, QStringLiteral("ppDBDTCredit"), QStringLiteral("DTCREDIT"), 5.8, 0, 0.65);
        Quantity(this, d, QStringLiteral("ppDBATDebit"), QStringLiteral("ATDEBIT"), 6.5, 0, 0.65);
        Quantity(this, d, QStringLiteral("ppDBCTDebit"), QStringLiteral("CTDEBIT"), 7.2, 0, 0.65);
        // Product and weight are repeated on the row because no group heading carries them here. A
        // row copied into a spreadsheet can then be sorted or filtered by itself.
        Field(d, QStringLiteral("ppDBProdName"), QStringLiteral("PROD_NAME"), 7.95, 0, 1.9);
        Field(d, QStringLiteral("ppDBUnitWeight"), QStringLiteral("UNITWEIGHT"), 9.9, 0, 0.6, QStringLiteral("#,0.00"),
              TppAlignment::Right);
        VersionFooter(this, r);
    }

    // ---- Moved products summary: one row per product ----
    ppMonthlyReportSum = NewReport("ppMonthlyReportSum", FStockPipelines, &ThinMonthlyRepSum);
    {
        TppReport& r = *ppMonthlyReportSum;
        TppBand* h = r.HeaderBand();
        h->Height = 1.2;
        WarehouseHeader(this, h);
        // The title is placed at 0.95 to clear the warehouse lines, the last of which starts at
        // 0.72. This is why the header is higher than that of the monthly report, where the title
        // stands beside those lines.
        Label(h, QStringLiteral("ppLabel255"), QString(), 0, 0.95, 5.4, Font(10, true))->OnGetText =
            [this](TppComponent* s, QString& t) { ppLabel255GetText(s, t); };
        PrintedUserPage(this, r, h);
        TppGroup* house = r.AddGroup(QStringLiteral("ppGroupWarehouseName"), QStringLiteral("WAREHOUSE_NAME"), true, false);
        // The page break and the column captions hang on the same group, so a new warehouse starts
        // a new page with its captions at the top.
        house->NewPage = true;
        house->HeaderBand->Height = 0.25;
        Captions(house->HeaderBand, 0.04,
                 {{"ppLabelProduct", "Product", 0, 2.0},
                  {"ppLabelCode", "Code", 2.05, 0.75},
                  {"ppLabelWeight", "Weight", 2.8, 0.5, true},
                  {"ppLabelOpenBal", "Open Bal", 3.35, 0.7, true},
                  {"ppLabelMR", "M/R", 4.1, 0.6, true},
                  {"ppLabelST", "S/T", 4.75, 0.6, true},
                  {"ppLabelCT", "C/T", 5.4, 0.6, true},
                  {"ppLabelDT", "D/T", 6.05, 0.6, true},
                  {"ppLabelAT", "A/T", 6.7, 0.6, true},
                  {"ppLabelCloseBal", "Close Bal", 7.3, 0.7, true}},
                 Font(7, true));
        TppBand* d = r.DetailBand();
        d->Height = 0.18;
        d->Dynamic = true;
        Field(d, QStringLiteral("ppDBProdName"), QStringLiteral("PROD_NAME"), 0, 0, 2.0);
        // The code is a memo and not a plain field so that a long code can wrap within its 0.75
        // width. Stretch lets the memo grow, and the band's Dynamic height makes room for it; one
        // without the other would not be enough.
        auto* code = d->Add<TppDBMemo>(QStringLiteral("ppDBProdCodeMemo"), 2.05, 0, 0.75, 0.18);
        code->DataField = QStringLiteral("PROD_CODE");
        code->Font = Font();
        code->Stretch = true;
        Field(d, QStringLiteral("ppDBUnitWeight"), QStringLiteral("UNITWEIGHT"), 2.8, 0, 0.5, QStringLiteral("#,0.00"), TppAlignment::Right);
        Quantity(this, d, QStringLiteral("ppDBOpenBalance"), QStringLiteral("OPENBALANCE"), 3.35, 0, 0.7);
        // These five columns are created with Field and an empty format, while the opening and
        // closing balances go through Quantity. A change to how Quantity shows numbers will
        // therefore not reach the five ticket columns.
        const struct {
            const char* name;
            const char* field;
            double left;
        } moves[] = {{"ppDBMRDebit", "MRDEBIT", 4.1}, {"ppDBSTCredit", "STCREDIT", 4.75}, {"ppDBCTDebit", "CTDEBIT", 5.4},
                     {"ppDBDTCredit", "DTCREDIT", 6.05}, {"ppDBATDebit", "ATDEBIT", 6.7}};
        for (const auto& mv : moves)
            Field(d, QLatin1String(mv.name), QLatin1String(mv.field), mv.left, 0, 0.6, {}, TppAlignment::Right);
        Quantity(this, d, QStringLiteral("ppDBBalance"), QStringLiteral("BALANCE"), 7.3, 0, 0.7);
        VersionFooter(this, r);
    }

    // ---- One product in every linked warehouse ----
    ppReportMovedAProduct = NewReport("ppReportMovedAProduct", FStockPipelines, &ThinMovedAProductSum);
    {
        TppReport& r = *ppReportMovedAProduct;
        TppBand* h = r.HeaderBand();
        h->Height = 1.05;
        // WarehouseHeader is not used here because the rows themselves are the warehouses.
        // HOUSE_NAME is a detail column, and the header carries only the mud company, the title
        // and the product.
        Label(h, QStringLiteral("ppMovedMudName"), QString(), 0, 0, 4, Font(12, true))->OnGetText = [](TppComponent*, QString& t) {
            t = QVN_Login().CurrentMudName;
        };
        TppLabel* title = Label(h, QStringLiteral("ppLabel567"), QString(), 0, 0.25, 5.4, Font(10, true));
        title->OnGetText = [this](TppComponent* s, QString& t) { ppLabel567GetText(s, t); };
        TppLabel* product = Label(h, QStringLiteral("ppLabel581"), QString(), 0, 0.5, 5.4, Font(9, true));
        product->OnGetText = [this](TppComponent* s, QString& t) { ppLabel581GetText(s, t); };
        PrintedUserPage(this, r, h);
        Captions(h, 0.82, {{"ppLabelProduct", "Product", 0, 2.3},
                           {"ppLabelOpenBal", "Open Bal", 2.35, 0.8, true},
                           {"ppLabelMR", "M/R", 3.2, 0.75, true},
                           {"ppLabelST", "S/T", 4.0, 0.75, true},
                           {"ppLabelCT", "C/T", 4.8, 0.75, true},
                           {"ppLabelDT", "D/T", 5.6, 0.75, true},
                           {"ppLabelAT", "A/T", 6.4, 0.75, true},
                           {"ppLabelCloseBal", "Close Bal", 7.2, 0.8, true}},
                 Font(7, true));
        WrapLeftOfPrinted(r, product);
        WrapLeftOfPrinted(r, title);
        TppBand* d = r.DetailBand();
        d->Height = 0.18;
        Field(d, QStringLiteral("ppDBHouseName"), QStringLiteral("HOUSE_NAME"), 0, 0, 2.3);
        // The positions and widths repeat those of the captions above, so the right edges meet:
        // the closing balance ends at 7.2 + 0.8 = 8.0 in both.
        const struct {
            const char* name;
            const char* field;
            double left, width;
        } cols[] = {{"ppDBOpenBalance", "OPENBALANCE", 2.35, 0.8}, {"ppDBMRDebit", "MRDEBIT", 3.2, 0.75},
                    {"ppDBSTCredit", "STCREDIT", 4.0, 0.75},       {"ppDBCTDebit", "CTDEBIT", 4.8, 0.75},
                    {"ppDBDTCredit", "DTCREDIT", 5.6, 0.75},       {"ppDBATDebit", "ATDEBIT", 6.4, 0.75},
                    {"ppDBBalance", "BALANCE", 7.2, 0.8}};
        for (const auto& c : cols) Quantity(this, d, QLatin1String(c.name), QLatin1String(c.field), c.left, 0, c.width);
        TppBand* s = r.SummaryBand();
        s->Height = 0.3;
        Label(s, QStringLiteral("ppLabelTotal"), QStringLiteral("Total"), 0, 0.06, 1.0, Font(8, true));
        // With nullptr in place of a group the total runs over the whole report. It covers BALANCE
        // alone and is wider than its column but ends at the same edge: 7.0 + 1.0 = 8.0, like 7.2
        // + 0.8.
        Sum(s, QStringLiteral("ppMovedTotalBalance"), QStringLiteral("BALANCE"), 7.0, 0.06, 1.0, nullptr);
        VersionFooter(this, r);
    }

    // ---- The tickets that carried one product ----
    ppTrackAProductReport = NewReport("ppTrackAProductReport", FStockPipelines, &ThinTrackAProduct);
    {
        TppReport& r = *ppTrackAProductReport;
        TppBand* h = r.HeaderBand();
        h->Height = 0.75;
        Label(h, QStringLiteral("ppLabel551"), QString(), 0, 0, 5.4, Font(10, true))->OnGetText =
            [this](TppComponent* s, QString& t) { ppLabel551GetText(s, t); };
        Label(h, QStringLiteral("ppTrackMudName"), QString(), 0, 0.25, 4, Font(10, true))->OnGetText =
            [](TppComponent*, QString& t) { t = QVN_Login().CurrentMudName; };
        PrintedUserPage(this, r, h);
        // The only band belongs to the product name; the weight and customer groups inside it
        // print nothing. The weight in the header is therefore read once per name, which fits a
        // report that is opened for one name and one weight.
        TppGroup* product = r.AddGroup(QStringLiteral("ppGroupProdName"), QStringLiteral("PROD_NAME"), true, false);
        r.AddGroup(QStringLiteral("ppGroupUnitWeight"), QStringLiteral("UNITWEIGHT"), false, false);
        r.AddGroup(QStringLiteral("ppGroupCustLsd"), QStringLiteral("CUST_LSD"), false, false);
        TppBand* gh = product->HeaderBand;
        gh->Height = 0.5;
        Label(gh, QStringLiteral("ppLabelProduct"), QStringLiteral("Product:"), 0, 0.05, 0.6, Font(8, true));
        Field(gh, QStringLiteral("ppTrackProdName"), QStringLiteral("PROD_NAME"), 0.6, 0.05, 3.0, {}, TppAlignment::Left, Font(8, true));
        Label(gh, QStringLiteral("ppLabelWeight"), QStringLiteral("Weight:"), 3.7, 0.05, 0.55, Font(8, true));
        Field(gh, QStringLiteral("ppTrackUnitWeight"), QStringLiteral("UNITWEIGHT"), 4.25, 0.05, 0.7, QStringLiteral("#,0.00"));
        // The text given here is the default. The handler replaces it when the report covers all
        // warehouses.
        Label(gh, QStringLiteral("ppLabel559"), QStringLiteral("Warehouse"), 0, 0.3, 1.6, Font(7, true))->OnGetText =
            [this](TppComponent* s, QString& t) { ppLabel559GetText(s, t); };
        Captions(gh, 0.3, {{"ppLabelCustSup", "Customer / Supplier", 1.65, 1.9},
                           {"ppLabelLSD", "LSD", 3.6, 1.3},
                           {"ppLabelTicketId", "Ticked_ID", 4.95, 1.1},
                           {"ppLabelQty", "Qty", 6.35, 0.75, true},
                           {"ppLabelDate", "Date ", 7.2, 0.8}},
                 Font(7, true));
        TppBand* d = r.DetailBand();
        d->Height = 0.18;
        Field(d, QStringLiteral("ppTrackHouseName"), QStringLiteral("HOUSE_NAME"), 0, 0, 1.6);
        Field(d, QStringLiteral("ppTrackCustName"), QStringLiteral("CUST_NAME"), 1.65, 0, 1.9);
        Field(d, QStringLiteral("ppTrackLSD"), QStringLiteral("LSD"), 3.6, 0, 1.3);
        // The ticket number is 1.05 wide although its caption has 1.1, because the ticket type
        // starts right behind it at 4.95 + 1.05 = 6.0. The type has no caption of its own and ends
        // at 6.3, just before the quantity.
        ticketCell(Field(d, QStringLiteral("ppTrackTicketId"), QStringLiteral("TICKET_ID"), 4.95, 0, 1.05));
        Field(d, QStringLiteral("ppTrackTicketType"), QStringLiteral("TICKET_TYPE"), 6.0, 0, 0.3);
        Quantity(this, d, QStringLiteral("ppTrackTotal"), QStringLiteral("TOTAL"), 6.35, 0, 0.75);
        Field(d, QStringLiteral("ppTrackCompleted"), QStringLiteral("DATETIMECOMPLETED"), 7.2, 0, 0.8, QStringLiteral("mm/dd/yy"));
        VersionFooter(this, r);
    }

    // ---- Products that did not move ----
    ppNonMovingReport = NewReport("ppNonMovingReport", FStockPipelines, &ThinNonMoving);
    {
        TppReport& r = *ppNonMovingReport;
        TppBand* h = r.HeaderBand();
        h->Height = 1.55;
        Label(h, QStringLiteral("ppNonMovingMudName"), QString(), 0, 0, 4, Font(12, true))->OnGetText =
            [](TppComponent*, QString& t) { t = QVN_Login().CurrentMudName; };
        const char* houseFields[][2] = {{"ppDBHouseName", "HOUSE_NAME"},         {"ppDBHouseAddress", "HOUSE_ADDRESS"},
                                        {"ppDBHouseCity", "HOUSE_CITY"},         {"ppDBHouseProvince", "HOUSE_PROVINCE"},
                                        {"ppDBHouseCountry", "HOUSE_COUNTRY"}};
        // The five address lines are stacked from 0.22 in steps of 0.16, so they start at 0.22,
        // 0.38, 0.54, 0.70 and 0.86. A sixth would start at 1.02 and still clear the captions at
        // 1.3.
        double top = 0.22;
        for (const auto& hf : houseFields) {
            Field(h, QLatin1String(hf[0]), QLatin1String(hf[1]), 0, top, 3.5);
            top += 0.16;
        }
        Label(h, QStringLiteral("ppNonMovingTitle"), QStringLiteral("Non Moving Products Report"), 3.3, 0.55, 2.5,
              Font(11, true), TppAlignment::Center);
        Label(h, QStringLiteral("ppLabelFrom"), QStringLiteral("From"), 3.3, 0.78, 0.35);
        Label(h, QStringLiteral("ppLabelStartDate"), QString(), 3.65, 0.78, 0.95)->OnGetText =
            [this](TppComponent* s, QString& t) { ppLabelStartDateGetText(s, t); };
        Label(h, QStringLiteral("ppLabelTo"), QStringLiteral("to"), 4.6, 0.78, 0.2);
        Label(h, QStringLiteral("ppLabelEndDate"), QString(), 4.8, 0.78, 0.95)->OnGetText =
            [this](TppComponent* s, QString& t) { ppLabelEndDateGetText(s, t); };
        Label(h, QStringLiteral("ppReportType"), QString(), 3.3, 0.98, 2.5, Font(9, true), TppAlignment::Center)->OnGetText =
            [this](TppComponent* s, QString& t) { ppReportTypeGetText(s, t); };
        PrintedUserPage(this, r, h);
        Captions(h, 1.3, {{"ppLabelDescription", "DESCRIPTION", 0, 2.3},
                          {"ppLabelQtyAllocated", "QUANTITY ALLOCATED", 2.35, 1.0, true},
                          {"ppLabelQtyOnReturn", "QUANTITY ONRETURN", 3.4, 1.0, true},
                          {"ppLabelQtyOnHand", "QUANTITY ONHAND", 4.45, 1.0, true},
                          {"ppLabelCode", "CODE", 5.55, 0.8},
                          {"ppLabelPerCount", "PER / COUNT", 7.3, 0.7}},
                 Font(6.5, true));
        // This caption is created apart from the others because it needs a text handler, which can
        // replace the metric wording when it prints. Its name must stay in the list of the loop
        // below to be wrapped like its neighbours.
        Label(h, QStringLiteral("ppLabelNonMovingUnitWeight"), QStringLiteral("UNIT WEIGHT (KG)"), 6.35, 1.3, 0.9, Font(6.5, true),
              TppAlignment::Right)
            ->OnGetText = [this](TppComponent* s, QString& t) { ppImperialUnitText(s, t); };
        // Side by side, the quantity captions would read as one: each takes two lines.
        for (const char* name : {"ppLabelQtyAllocated", "ppLabelQtyOnReturn", "ppLabelQtyOnHand", "ppLabelNonMovingUnitWeight"}) {
            // The captions are looked up by name and used at once, so the names in this list have
            // to match those created above exactly.
            TppComponent* caption = h->FindComponent(QLatin1String(name));
            // The left edge is moved before the width is changed, since the sum needs the old
            // width. The right edge stays put over the numbers: at 2.35 with width 1.0 the caption
            // moves to 2.65, and 2.65 + 0.7 is again 3.35. In the opposite order the shift would
            // be zero and the captions would move off their columns.
            caption->Left += caption->Width - 0.7;
            caption->Width = 0.7;
            caption->WordWrap = true;
            // Two lines starting at 1.3 end at 1.54, just inside the header's height of 1.55. A
            // larger font or a third line needs a higher band.
            caption->Height = 0.24;
        }
        TppGroup* house = r.AddGroup(QStringLiteral("ppGroupHouseName"), QStringLiteral("HOUSE_NAME"), false, false);
        house->NewPage = true;
        r.AddGroup(QStringLiteral("ppGroupProdCode"), QStringLiteral("PROD_CODE"), false, false);
        r.AddGroup(QStringLiteral("ppGroupUnitWeight"), QStringLiteral("UNITWEIGHT"), false, false);
        // The innermost group is the one that prints: its footer is the report's visible row, one
        // for a run of rows with the same house, code, weight and name.
        TppGroup* product = r.AddGroup(QStringLiteral("ppGroupProdName"), QStringLiteral("PROD_NAME"), false, true);
        product->KeepTogether = true;
        // The detail rows are hidden and take no space. They are still read, because the sums in
        // the product footer are built from them.
        r.DetailBand()->Height = 0;
        r.DetailBand()->Visible = false;
        TppBand* f = product->FooterBand;
        f->Name = QStringLiteral("ppGroupFooterBand29");
        f->Height = 0.2;
        // The handler decides just before printing whether this product's line appears, which is
        // how products without stock can be left out.
        f->BeforePrint = [this](TppBand* b) { ppGroupFooterBand29BeforePrint(b); };
        Field(f, QStringLiteral("ppNonMovingProdName"), QStringLiteral("PROD_NAME"), 0, 0.01, 2.3);
        // The three quantities are summed over the product group, so several rows of one product
        // come out as a single line. For example, rows with 2 and 3 on hand print as 5.
        Sum(f, QStringLiteral("ppNonMovingSumAllocated"), QStringLiteral("QTY_ALLOCATED"), 2.35, 0.01, 1.0, product, QStringLiteral("#,0.000"), Font())->OnGetText = strip;
        Sum(f, QStringLiteral("ppNonMovingSumOnReturn"), QStringLiteral("QTY_ONRETURN"), 3.4, 0.01, 1.0, product, QStringLiteral("#,0.000"), Font())->OnGetText = strip;
        Sum(f, QStringLiteral("ppNonMovingSumOnHand"), QStringLiteral("QTY_ONHAND"), 4.45, 0.01, 1.0, product, QStringLiteral("#,0.000"), Font())->OnGetText = strip;
        Field(f, QStringLiteral("ppNonMovingProdCode"), QStringLiteral("PROD_CODE"), 5.55, 0.01, 0.8);
        Field(f, QStringLiteral("ppNonMovingUnitWeight"), QStringLiteral("UNITWEIGHT"), 6.35, 0.01, 0.9, QStringLiteral("#0.00"),
              TppAlignment::Right);
        VersionFooter(this, r);
    }
}

// ---------------------------------------------------------------------------------------
// Handlers

void TFWarehousesMenu::BtMonthlyReportOfSelectedProductClick(QObject* sender)
{
    // The guard is a named local so that it lives until the handler returns and covers both the
    // opening and the printing. When it tests false the click is dropped without a message.
    const TReportGuard guard(this, sender);
    if (!guard) return;
    // SelectionReportCode remembers which report last used the product lookup: 0 here, 2 for
    // tracking and 3 for one product across warehouses. Coming from another of them, the
    // all-products lookup is hidden first; a repeated click on the same button leaves it alone.
    if (SelectionReportCode != 0) ELookUpHouseProductAll->hide();
    SelectionReportCode = 0;
    // When First_Show_DbGridInventory returns true the click ends there, and ProductSelected is
    // not even called. Printing goes on only once the list is up and a product has been chosen, so
    // the report may take a second click.
    if (First_Show_DbGridInventory() || !ProductSelected()) return;
    const TQVN_Session& s = QVN_Login();
    SetSortOrder();
    // The advanced code is stored back in the member, so this relies on SetSortOrder having just
    // set the base code. Without that call, repeated clicks would go on from "P" to "Q" to "R".
    if (CheckMonthlyOrderBy->isChecked()) ReportSortCode = Advanced(ReportSortCode);
    // The period is copied before printing because the text handlers read these copies and not the
    // entry values. The dates in a title thus belong to the report that was last started.
    ReportPeriodStart = ReportStartDate;
    ReportPeriodEnd = ReportEndDate;
    if (!MudCompanyOwnsItsStock()) {
        ShowMessageBox(QStringLiteral("Nothing to Print"), mtInformation, mbOK);
        return;
    }
    // The values are positional, so their order has to follow the parameters of the statement.
    // Name and weight come from the current row of ThinRepInventory, which is why a product must
    // be selected before this point.
    if (ThinOpen(&ThinMonthlyRep, {Txt(&ThinRepInventory, "PROD_NAME"), Dbl(&ThinRepInventory, "UNITWEIGHT"),
                                   s.UserUniqueNum, ReportHouseParameter(), s.CurrentMudUniqueNum,
                                   UsDateText(ReportStartDate), UsDateText(ReportEndDate), ReportSortCode}))
        PrintStockReport(*ppMonthlyReport, QStringLiteral("MonthlyReportOfSelectedProductOneProduct"));
    else
        ShowMessageBox(QStringLiteral("Nothing to Print"), mtInformation, mbOK);
}

namespace {

/// The all-products monthly reports differ only in their layout and name.
void AllProductsMonthly(TFWarehousesMenu* m, QObject* sender, qvn::report::TppReport& report, const QString& stem)
{
    const TReportGuard guard(m, sender);
    if (!guard) return;
    const TQVN_Session& s = QVN_Login();
    m->SetSortOrder();
    if (m->CheckMonthlyOrderBy->isChecked()) m->ReportSortCode = Advanced(m->ReportSortCode);
    m->ReportPeriodStart = m->ReportStartDate;
    m->ReportPeriodEnd = m->ReportEndDate;
    // The ownership test comes first, so the dataset is not opened at all when it fails. Both that
    // case and an opening that returns false fall through to the one message at the end.
    if (m->MudCompanyOwnsItsStock() &&
        ThinOpen(&m->ThinMonthlyRep, {QStringLiteral("%%"), -1, s.UserUniqueNum, m->ReportHouseParameter(),
                                      s.CurrentMudUniqueNum, UsDateText(m->ReportStartDate), UsDateText(m->ReportEndDate),
                                      m->ReportSortCode})) {
        m->PrintStockReport(report, stem);
        return;
    }
    ShowMessageBox(QStringLiteral("Nothing to Print"), mtInformation, mbOK);
}

}  // namespace

void TFWarehousesMenu::BtMonthlyProductReportOfAllProductsClick(QObject* sender)
{
    AllProductsMonthly(this, sender, *ppMonthlyReport, QStringLiteral("MonthlyReportOfSelectedProductAllProducts"));
}

void TFWarehousesMenu::BtMonthlyProductReportOfAllProductsToExcelClick(QObject* sender)
{
    // Only the layout and the name differ from the handler above: the query, the sort code and the
    // period are the same, so both outputs list the same tickets for the same settings.
    AllProductsMonthly(this, sender, *ppMonthlyReportExcel, QStringLiteral("MonthlyReportOfSelectedProductAllProductsExcel"));
}

void TFWarehousesMenu::BtTrackAProductReportClick(QObject* sender)
{
    const TReportGuard guard(this, sender);
    if (!guard) return;
    if (SelectionReportCode != 2) ELookUpHouseProductAll->hide();
    SelectionReportCode = 2;
    // If either the lookup or the list is hidden, this click only brings them up and prints
    // nothing. The list is hidden first so that First_Show_DbGridInventory starts from the same
    // state even when it was just the lookup that was missing.
    if (ELookUpInventory->isHidden() || DBGridInventory->isHidden()) {
        DBGridInventory->hide();
        First_Show_DbGridInventory();
        return;
    }
    if (!ProductSelected()) return;
    const TQVN_Session& s = QVN_Login();
    ReportPeriodStart = ReportStartDate;
    ReportPeriodEnd = ReportEndDate;
    // The choice of warehouses travels as the text "T" or "F" next to the current house number,
    // unlike the monthly reports, which pass ReportHouseParameter. No sort code is passed either,
    // so SetSortOrder is not needed here.
    if (ThinOpen(&ThinTrackAProduct, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, Txt(&ThinRepInventory, "PROD_NAME"),
                                      Dbl(&ThinRepInventory, "UNITWEIGHT"), UsDateText(ReportStartDate),
                                      UsDateText(ReportEndDate),
                                      ReportsAllWarehouses() ? QStringLiteral("T") : QStringLiteral("F")}))
        PrintStockReport(*ppTrackAProductReport, QStringLiteral("TrackAProductReport"));
    else
        ShowMessageBox(QStringLiteral("Nothing to Print"), mtInformation, mbOK);
}

void TFWarehousesMenu::BTInTransitProductReportClick(QObject* sender)
{
    const TReportGuard guard(this, sender);
    if (!guard) return;
    const TQVN_Session& s = QVN_Login();
    SetSortOrder();
    if (CheckMonthlyOrderBy->isChecked()) ReportSortCode = Advanced(ReportSortCode);
    ReportPeriodStart = ReportStartDate;
    ReportPeriodEnd = ReportEndDate;
    // The parameters resemble those of the monthly report but have no weight after the "%%", so
    // the two lists are not interchangeable: with a -1 added, the later values would all shift by
    // one place.
    if (MudCompanyOwnsItsStock() &&
        ThinOpen(&ThinInTransitProduct, {QStringLiteral("%%"), s.UserUniqueNum, ReportHouseParameter(), s.CurrentMudUniqueNum,
                                         UsDateText(ReportStartDate), UsDateText(ReportEndDate), ReportSortCode})) {
        PrintStockReport(*ppInTransitProductReport, QStringLiteral("InTransitProductReport"));
        return;
    }
    ShowMessageBox(QStringLiteral("Nothing to Print"), mtInformation, mbOK);
}

void TFWarehousesMenu::BtMovedClick(QObject* sender)
{
    const TReportGuard guard(this, sender);
    if (!guard) return;
    const TQVN_Session& s = QVN_Login();
    // The base sort code is used as SetSortOrder leaves it. The monthly order checkbox is not
    // consulted here, so it has no effect on the summary.
    SetSortOrder();
    ReportPeriodStart = ReportStartDate;
    ReportPeriodEnd = ReportEndDate;
    if (MudCompanyOwnsItsStock() &&
        ThinOpen(&ThinMonthlyRepSum, {QStringLiteral("%%"), s.UserUniqueNum, ReportHouseParameter(), s.CurrentMudUniqueNum,
                                      UsDateText(ReportStartDate), UsDateText(ReportEndDate), ReportSortCode})) {
        PrintStockReport(*ppMonthlyReportSum, QStringLiteral("MovedProductsReport"));
        return;
    }
    ShowMessageBox(QStringLiteral("Nothing to Print"), mtInformation, mbOK);
}

void TFWarehousesMenu::BtMovedProductAllProductWarehousesClick(QObject* sender)
{
    const TReportGuard guard(this, sender);
    if (!guard) return;
    if (SelectionReportCode != 3) ELookUpHouseProductAll->hide();
    SelectionReportCode = 3;
    // The first click may only bring up the product list. The checks that follow make sense only
    // once that list is there to select from.
    if (First_Show_DbGridInventory()) return;
    // An empty lookup alone ends this report without a word.
    if (ELookUpInventory->text().isEmpty() && !DBGridInventory->SelectedList().isEmpty()) return;
    if (!ProductSelected()) return;
    const TQVN_Session& s = QVN_Login();
    SetSortOrder();
    ReportPeriodStart = ReportStartDate;
    ReportPeriodEnd = ReportEndDate;
    // Name, code and weight together identify the product here, whereas the monthly report goes by
    // name and weight. The current house number is passed as such, and the statement returns a row
    // per warehouse for the layout.
    if (ThinOpen(&ThinMovedAProductSum, {Txt(&ThinRepInventory, "PROD_NAME"), Txt(&ThinRepInventory, "PROD_CODE"),
                                         Dbl(&ThinRepInventory, "UNITWEIGHT"), s.UserUniqueNum, s.CurrentHouseUniqueNum,
                                         s.CurrentMudUniqueNum, UsDateText(ReportStartDate), UsDateText(ReportEndDate),
                                         ReportSortCode}))
        PrintStockReport(*ppReportMovedAProduct, QStringLiteral("MovedAProductSumReport"));
    else
        ShowMessageBox(QStringLiteral("Nothing to Print"), mtInformation, mbOK);
}

void TFWarehousesMenu::BtNonMovingClick(QObject* sender)
{
    const TReportGuard guard(this, sender);
    if (!guard) return;
    const TQVN_Session& s = QVN_Login();
    // The setting is read at each click, so a change takes effect on the next report without
    // rebuilding the layout. Any value other than "T" gives the order by name. HOUSE_NAME comes
    // first in both orders because the page break depends on it: with the houses mixed, a new page
    // would start at each change.
    ThinNonMoving.SetOrderBy(ReadRegistryString(QStringLiteral("ReportsOrderByCode")) == QLatin1String("T")
                                 ? QStringLiteral("HOUSE_NAME,PROD_CODE,PROD_NAME")
                                 : QStringLiteral("HOUSE_NAME,PROD_NAME,PROD_CODE"));
    // CheckMudZero goes into the query here and is tested again by the footer's BeforePrint
    // handler, so a change to the meaning of that checkbox has to be made in both places.
    if (ThinOpen(&ThinNonMoving, {ReportHouseText(), s.CurrentMudUniqueNum, UsDateText(ReportStartDate),
                                  UsDateText(ReportEndDate), ZeroParameter(CheckMudZero),
                                  BalanceSign(CheckMudPositive, CheckMudNegative)}))
        PrintStockReport(*ppNonMovingReport, QStringLiteral("NonMovingProductsReport"));
    else
        ShowMessageBox(QStringLiteral("Nothing to Print"), mtInformation, mbOK);
}

// ---------------------------------------------------------------------------------------
// Text events

void TFWarehousesMenu::ppDBMemo4GetMemo(TppComponent*, QStringList& lines)
{
    // Empty descriptions are skipped so that they leave no blank line and do not make the row
    // higher. With the first and third filled, the memo has two lines.
    for (const char* f : {"DESCRIPTION1", "DESCRIPTION2", "DESCRIPTION3"})
        if (const QString d = Txt(&ThinMonthlyRep, f); !d.isEmpty()) lines << d;
}

void TFWarehousesMenu::ppDBMemo8GetMemo(TppComponent*, QStringList& lines)
{
    // The same rule as for the monthly memo, but read from the in-transit dataset. Sharing one
    // handler would take the descriptions from whatever row the other dataset stands on.
    for (const char* f : {"DESCRIPTION1", "DESCRIPTION2", "DESCRIPTION3"})
        if (const QString d = Txt(&ThinInTransitProduct, f); !d.isEmpty()) lines << d;
}

void TFWarehousesMenu::ppDBText23GetText(TppComponent* sender, QString& text)
{
    auto* field = dynamic_cast<TppDBText*>(sender);
    // The pipeline is taken from the field that is printing, so one handler serves all the reports
    // that use WarehouseHeader. If the sender is no data field, or the pipeline has no
    // WAREHOUSE_PROVINCE, the province stays empty and the city prints unchanged.
    TppDataPipeline* p = field ? field->Pipeline() : nullptr;
    const QString province = p && p->HasField(QStringLiteral("WAREHOUSE_PROVINCE"))
                                 ? p->GetFieldValue(QStringLiteral("WAREHOUSE_PROVINCE")).toString()
                                 : QString();
    // The province is added to the text already there, so "Calgary" with "AB" prints as "Calgary,
    // AB". An empty province adds no comma.
    if (!province.isEmpty()) text += QStringLiteral(", ") + province;
}

void TFWarehousesMenu::ppLabel551GetText(TppComponent*, QString& text)
{
    // The period comes from the copies made by the click handler, so a date edited while the
    // report is open does not alter its title. The words before the dates end without a space
    // because SpacedDate brings its own.
    text = QStringLiteral("Track a Product Report from Tickets Posted from") + SpacedDate(ReportPeriodStart) +
           QStringLiteral("to ") + SpacedDate(ReportPeriodEnd);
}

void TFWarehousesMenu::ppLabel559GetText(TppComponent*, QString& text)
{
    // The text is touched only when the box is checked; otherwise the caption "Warehouse" from the
    // layout stays.
    if (CheckMudAllWarehouses->isChecked()) text = QStringLiteral("All Warehouses");
}

void TFWarehousesMenu::ppGroupFooterBand29BeforePrint(TppBand* sender)
{
    // Visible is set both ways for each product, so a line hidden for one comes back for the next.
    // The test looks at QTY_ONHAND of the current row alone: with the box unchecked, a product
    // with 0 on hand and 5 allocated is left out.
    sender->Visible = CheckMudZero->isChecked() || Dbl(&ThinNonMoving, "QTY_ONHAND") != 0;
}
