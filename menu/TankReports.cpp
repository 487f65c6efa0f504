// The tanks of the MudCo Rep's tab: the list of the warehouse's bulk tanks for the mud
// company, coloured where pending movements would overflow a tank or run it below
// zero, and a tank's movements over the report period printed by a double click.

#include "app/AppError.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormStyling.h"
#include "app/GridFit.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "menu/ReportGuard.h"
#include "menu/StockReportKit.h"
#include "menu/WarehousesMenu.h"
#include "menu/WarehousesMenuRows.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBGrid.h"
#include "statements/StatementRegistry.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

using namespace StockReportKit;
using namespace WarehousesMenuRows;

namespace {

constexpr TColor TankAlarmColor = 0x0000DD;

/// A header text of the data module's current warehouse.
void HouseText(TppBand* band, const char* name, const char* column, double l, double t, double w,
               const TppFont& font = Font(9))
{
    // The caption stays empty because the text is read when the report asks for it, from the row
    // ThinWarehouses is on then; DBGridTanksDblClick puts it on the right warehouse first. The
    // lambda keeps only the column pointer, so pass a string literal or something else that
    // outlives the report.
    Label(band, QLatin1String(name), QString(), l, t, w, font)->OnGetText = [column](TppComponent*, QString& text) {
        text = DM ? Txt(&DM->ThinWarehouses, column) : QString();
    };
}

}  // namespace

// Prepares the two datasets, lays out the tank report band by band and binds the two tank buttons.
// ThinTanks feeds the grid through DSTanks; ThinTankReport feeds the printed report and is opened
// for one tank at a time.
void TFWarehousesMenu::BuildTankReports()
{
    TThinClientSocket* socket = Socket();
    ThinTanks.Name = QStringLiteral("ThinTanks");
    ThinTanks.SetSQLText(StatementText(QStringLiteral("ThinTanks"), QStringLiteral("HOUSE_UNIQUENUM_TANK_UNIQUENUM")));
    ThinTanks.SetUpdateMethod(umCached);
    ThinTanks.UpdateTableName = QStringLiteral("TANKS");
    ThinTanks.PrimeFields = {QStringLiteral("TANK_UNIQUENUM")};
    ThinTankReport.Name = QStringLiteral("ThinTankReport");
    ThinTankReport.SetSQLText(StatementText(QStringLiteral("ThinTankReport")));
    // Without a socket the datasets are still set up, only not connected here.
    if (socket) {
        ThinTanks.SetThinClientSocket(socket);
        ThinTankReport.SetThinClientSocket(socket);
    }
    DSTanks.SetDataSet(&ThinTanks);

    // ---- ppTankReport ----
    ppTankReport = NewReport("ppTankReport", FStockPipelines, &ThinTankReport);
    TppReport& r = *ppTankReport;
    TppBand* h = r.HeaderBand();
    // The lowest header line starts at 1.17 and is 0.18 high, so it ends at 1.35 and just fits. A
    // line added below it needs a higher band.
    h->Height = 1.4;
    Label(h, QStringLiteral("ppTankMudName"), QString(), 0, 0, 4, Font(12, true))->OnGetText = [](TppComponent*, QString& t) {
        t = QVN_Login().CurrentMudName;
    };
    HouseText(h, "ppTankHouseName", "HOUSE_NAME", 0, 0.22, 4, Font(9, true));
    HouseText(h, "ppTankHouseAddress", "ADDRESS", 0, 0.39, 4);
    HouseText(h, "ppTankHouseCity", "CITY", 0, 0.56, 4);
    HouseText(h, "ppTankHousePostalCode", "POSTALCODE", 0, 0.73, 4);
    Label(h, QStringLiteral("ppLabel514"), QStringLiteral("Tank Summary Report from "), 0, 0.95, r.PrintableWidth(),
          Font(11, true), TppAlignment::Center)
        ->OnGetText = [this](TppComponent* s, QString& t) { ppLabel514GetText(s, t); };
    Label(h, QStringLiteral("ppLTank"), QStringLiteral("Tank :"), 3.2, 1.17, 0.5, Font(10, true));
    Label(h, QStringLiteral("ppLTank_Name"), QStringLiteral("ppLTank_Name"), 3.7, 1.17, 1.8, Font(10, true))->OnGetText =
        [this](TppComponent* s, QString& t) { ppLTank_NameGetText(s, t); };
    PrintedUserPage(this, r, h);

    // Rows are grouped by product name, code, vendor and unit weight, from the outside in. Only
    // the innermost group's bands are filled below, so one product with two unit weights gets a
    // heading and a closing balance for each weight.
    r.AddGroup(QStringLiteral("ppGroupTankProdName"), QStringLiteral("PROD_NAME"), false, false)->KeepTogether = true;
    r.AddGroup(QStringLiteral("ppGroupTankProdCode"), QStringLiteral("PROD_CODE"), false, false);
    r.AddGroup(QStringLiteral("ppGroupTankVendor"), QStringLiteral("VENDOR_NAME"), false, false);
    TppGroup* g = r.AddGroup(QStringLiteral("ppGroupTankUnitWeight"), QStringLiteral("UNITWEIGHT"), true, true);
    TppBand* gh = g->HeaderBand;
    gh->Height = 0.55;
    Label(gh, QStringLiteral("ppTankLabelProduct"), QStringLiteral("Product:"), 0, 0.05, 0.6, Font(8, true));
    Field(gh, QStringLiteral("ppTankProdName"), QStringLiteral("PROD_NAME"), 0.6, 0.05, 2.6, {}, TppAlignment::Left, Font(8, true));
    Label(gh, QStringLiteral("ppTankLabelCode"), QStringLiteral("Code:"), 3.25, 0.05, 0.45, Font(8, true));
    Field(gh, QStringLiteral("ppTankProdCode"), QStringLiteral("PROD_CODE"), 3.7, 0.05, 1.0);
    Label(gh, QStringLiteral("ppTankLabelWeight"), QStringLiteral("Weight:"), 4.75, 0.05, 0.55, Font(8, true));
    Field(gh, QStringLiteral("ppTankUnitWeight"), QStringLiteral("UNITWEIGHT"), 5.3, 0.05, 0.7, QStringLiteral("#,0.00"));
    Label(gh, QStringLiteral("ppLDangerous"), QStringLiteral("Dangerous"), 6.1, 0.05, 0.9, Font(8, true))->OnPrint =
        [this](TppComponent* s) { ppLDangerousPrint(s); };
    // The caption row is made in two calls with a label between them, because Captions cannot
    // attach the OnGetText that the description caption needs.
    Captions(gh, 0.33, {{"ppTankLabelDate", "DATE", 0, 0.7}, {"ppTankLabelTicket", "Ticket ID", 0.75, 1.0}},
             Font(7, true));
    Label(gh, QStringLiteral("ppLabel537"), QStringLiteral("DESCRIPTION"), 1.8, 0.33, 3.0, Font(7, true))->OnGetText =
        [this](TppComponent* s, QString& t) { ppLabel34GetText(s, t); };
    // Left edges and widths repeat those of the three quantities in the detail band, so that
    // captions and right-aligned figures end at the same place: 4.85 + 0.8 = 5.65 for the first.
    // Move both together, and the footer balance with the last one.
    Captions(gh, 0.33, {{"ppTankLabelDebit", "Debit", 4.85, 0.8, true},
                        {"ppTankLabelCredit", "Credit", 5.7, 0.8, true},
                        {"ppTankLabelBalance", "BALANCE", 6.55, 0.9, true}},
             Font(7, true));

    TppBand* d = r.DetailBand();
    d->Height = 0.18;
    // The description memo stretches, so a movement with several description lines needs a band
    // that can grow beyond 0.18.
    d->Dynamic = true;
    Field(d, QStringLiteral("ppTankIssueDate"), QStringLiteral("ISSUEDATE"), 0, 0, 0.7, QStringLiteral("dd-mmm-yy"));
    TppDBText* ticket = Field(d, QStringLiteral("ppTankTicketId"), QStringLiteral("TICKET_ID"), 0.75, 0, 1.0);
    ticket->OnDrawCommandCreate = [this](TppComponent* s, TppDrawCommand& c) { ppReprintTicketDrawCommandCreate(s, c); };
    ticket->OnDrawCommandClick = [this](TppComponent* s, TppDrawCommand& c) { ppReprintTicketDrawCommandClick(s, c); };
    Memo(d, QStringLiteral("ppDBMemo27"), 1.8, 0, 3.0)->OnGetMemo = [this](TppComponent* s, QStringList& l) {
        ppDBMemo27GetMemo(s, l);
    };
    // Mind the field names: the column captioned Debit prints DTCREDIT and the one captioned
    // Credit prints CTDEBIT.
    Quantity(this, d, QStringLiteral("ppTankDebit"), QStringLiteral("DTCREDIT"), 4.85, 0, 0.8);
    Quantity(this, d, QStringLiteral("ppTankCredit"), QStringLiteral("CTDEBIT"), 5.7, 0, 0.8);
    Quantity(this, d, QStringLiteral("ppTankBalance"), QStringLiteral("BALANCE"), 6.55, 0, 0.9);

    TppBand* gf = g->FooterBand;
    gf->Height = 0.28;
    Label(gf, QStringLiteral("ppTankLabelAtLocation"), QStringLiteral("Product at location on:"), 3.6, 0.05, 1.6, Font(8, true));
    Field(gf, QStringLiteral("ppTankBalToDate"), QStringLiteral("BALTODATE"), 5.2, 0.05, 0.8, QStringLiteral("dd-mmm-yy"));
    // A plain field and not a Sum: BALANCE is printed as the data holds it, not added up over the
    // group's rows.
    Quantity(this, gf, QStringLiteral("ppTankFooterBalance"), QStringLiteral("BALANCE"), 6.55, 0.05, 0.9, Font(8, true));
    VersionFooter(this, r);

    auto bind = [this](const char* button, void (TFWarehousesMenu::*handler)(QObject*)) {
        FReportHandlers[QLatin1String(button)] = [this, handler](QObject* sender) { (this->*handler)(sender); };
    };
    bind("BTTankProductSummary", &TFWarehousesMenu::BTTankProductSummaryClick);
    bind("BtTanksShowAll", &TFWarehousesMenu::BtTanksShowAllClick);
}

// The grid and its bottom-bar button: built with the report tools, at the first opening of a
// report tab or the first report run; every use of them allows for their absence before.
void TFWarehousesMenu::BuildTankControls()
{
    DBGridTanks = new TwwDBGrid(PMudReps);
    DBGridTanks->setObjectName(QStringLiteral("DBGridTanks"));
    DBGridTanks->SetReadOnly(true);
    // An entry holds field, width and caption, parted by tabs. The cell colouring also reads
    // ONRETURN and ALLOCATED, which are not columns here, so the ThinTanks statement has to return
    // them too.
    DBGridTanks->SetSelected({QStringLiteral("TANK_NAME\t12\tTank~Name"), QStringLiteral("QTY_MAX\t8\tMax~Cap"),
                              QStringLiteral("TANK_STATUS\t5\tAvail"), QStringLiteral("CONTAINS\t10\tContains"),
                              QStringLiteral("PROD_NAME\t30\tProduct"), QStringLiteral("DATE_OPENED\t10\tDate~Started"),
                              QStringLiteral("DATE_CLOSED\t10\tDate~Closed")});
    DBGridTanks->SetCheckBoxColumn(QStringLiteral("TANK_STATUS"));
    DBGridTanks->SetDataSource(&DSTanks);
    FitGridColumnsToTexts(DBGridTanks, true);
    DBGridTanks->OnDblClick = [this](TwwDBGrid*) { DBGridTanksDblClick(); };
    DBGridTanks->OnTitleButtonClick = [](TwwDBGrid* g, const QString& field) { SortGridByField(g, field); };
    DBGridTanks->OnCalcCellColors = [this](TGridCell& c, TCellColors& colors) { DBGridTanksCalcCellColors(c, colors); };
    DBGridTanks->SetPopupMenu(PopupSites);
    // If the panel has no box layout, the grid is still its child, but nothing places it.
    if (auto* lay = qobject_cast<QBoxLayout*>(PMudReps->layout())) lay->addWidget(DBGridTanks);
    // Stays hidden until OpenTanks shows it in place of the inventory and well-site grids.
    DBGridTanks->hide();
    BtTanksShowAll = MakeButton(PBottumPanel, QStringLiteral("BtTanksShowAll"), QStringLiteral("Show All Tanks"));
    // The caption changes between two texts of different length; the fixed size keeps the bottom
    // bar from shifting.
    BtTanksShowAll->setFixedSize(120, 23);
    if (auto* lay = qobject_cast<QBoxLayout*>(PBottumPanel->layout())) lay->addWidget(BtTanksShowAll);
    BtTanksShowAll->hide();
    // The name must be spelled as in BuildTankReports, where the handler is bound to it.
    connect(BtTanksShowAll, &TColorSpeedButton::clicked, this, [this] { RunReportButton(QStringLiteral("BtTanksShowAll"), BtTanksShowAll); });
}

void TFWarehousesMenu::OpenTanks()
{
    const TQVN_Session& s = QVN_Login();
    // Values go in by position: warehouse, status filter, mud company name. The result is not
    // looked at, so a list without tanks still brings up the grid, empty.
    ThinOpen(&ThinTanks, {s.CurrentHouseUniqueNum, TankStatusFilter, s.CurrentMudName});
    DBGridInventory->hide();
    DBGridWellsites->hide();
    DBGridTanks->show();
}

void TFWarehousesMenu::BTTankProductSummaryClick(QObject* sender)
{
    // The guard has to be a named variable: it then lives to the end of the method, while a
    // temporary would be gone before the work starts.
    const TReportGuard guard(this, sender);
    if (!guard) return;
    // Committed on its own before the list is opened, so it stays done even if opening the tanks
    // fails.
    ExecSQLAndCommit(StatementText(QStringLiteral("Delete_PROCESS_LOCKED_TICKETS")));
    ExportListBox->clear();
    BtTanksShowAll->show();
    // The status filter is not reset here, so the list opens with the one last chosen by
    // BtTanksShowAll.
    OpenTanks();
}

void TFWarehousesMenu::BtTanksShowAllClick(QObject* sender)
{
    const TReportGuard guard(this, sender);
    if (!guard) return;
    // The caption names what the next click will do, not what is shown now. From "T" a click sets
    // "%" and the caption "Show Active Tanks"; the next one sets "T" and "Show All Tanks" again.
    // The filter must be set before OpenTanks, which reads it.
    if (TankStatusFilter != QLatin1String("T")) {
        TankStatusFilter = QStringLiteral("T");
        BtTanksShowAll->SetCaption(QStringLiteral("Show All Tanks"));
    } else {
        TankStatusFilter = QStringLiteral("%");
        BtTanksShowAll->SetCaption(QStringLiteral("Show Active Tanks"));
    }
    OpenTanks();
}

TFWarehousesMenu::TTankAlarm TFWarehousesMenu::TankAlarm(double contains, double onReturn, double allocated, double max)
{
    // The projected content, in ten-thousandths, rounded once as the stock totals are.
    const qint64 p = FixedPoint4::FromValue(static_cast<long double>(contains) + onReturn - allocated).Count();
    TTankAlarm alarm;
    // Strictly above the maximum: a tank that would be exactly full raises no alarm. With 90 in
    // it, 20 on return, 5 allocated and a maximum of 100, p is 1050000 against 1000000, so
    // Capacity is set. Rounding p drops binary remainders, so 0.1 + 0.2 - 0.3 counts as 0 and not
    // as just above an empty maximum.
    alarm.Capacity = contains < 0 || p > static_cast<long double>(max) * 10000;
    // Content already below zero sets both flags, even if returns would bring it back up: -1 with
    // 5 on return projects to 4 and still alarms. With 10 in the tank and 15 allocated, p is
    // -50000 and only Contains is set.
    alarm.Contains = contains < 0 || p < 0;
    return alarm;
}

void TFWarehousesMenu::DBGridTanksCalcCellColors(const TGridCell& cell, TCellColors& colors)
{
    // Comes first, so a highlighted cell keeps the highlight colours and never shows the alarm
    // colour.
    if (cell.Highlight) {
        GridCellHighlight(colors);
        return;
    }
    if (!cell.Field) return;
    const QString field = cell.Field->FieldName.toUpper();
    // Leaves early for the other columns, so the alarm is worked out only for the two cells that
    // can show it.
    if (field != QLatin1String("QTY_MAX") && field != QLatin1String("CONTAINS")) return;
    const TTankAlarm alarm =
        TankAlarm(cell.Value(QStringLiteral("CONTAINS")).toDouble(), cell.Value(QStringLiteral("ONRETURN")).toDouble(),
                  cell.Value(QStringLiteral("ALLOCATED")).toDouble(), cell.Value(QStringLiteral("QTY_MAX")).toDouble());
    // Each column answers to its own flag: a coming overflow colours the maximum, a coming
    // shortage the content.
    if (field == QLatin1String("QTY_MAX") ? alarm.Capacity : alarm.Contains) colors.FontColor = ToQColor(TankAlarmColor);
}

void TFWarehousesMenu::DBGridTanksDblClick()
{
    if (!ThinTanks.Active() || ThinTanks.IsEmpty()) return;
    const TQVN_Session& s = QVN_Login();
    // Has to run before ThinTankReport is opened, as ReportSortCode is one of the values passed
    // there.
    SetSortOrder();
    // Moves ThinWarehouses to the current warehouse, whose name and address the report header
    // reads from that row. Without it the header could show another warehouse.
    if (!DM || !DM->ThinWarehouses.Locate(QStringLiteral("House_Uniquenum"), s.CurrentHouseUniqueNum, {})) {
        ShowMessageBox(QStringLiteral("can not locate warehouse ") + QString::number(s.CurrentHouseUniqueNum), mtError, mbOK);
        return;
    }
    // Errors reach the user: a silent double click would look like a tank without movements.
    try {
        // Values go in by position, with the dates as text. The tank comes from the grid's current
        // row; a false result means no movements in the period, and the user gets a message
        // instead of a report.
        if (ThinOpen(&ThinTankReport, {Num(&ThinTanks, "TANK_UNIQUENUM"), ReportHouseParameter(), s.CurrentMudUniqueNum,
                                       ReportSortCode, UsDateText(ReportStartDate), UsDateText(ReportEndDate)}))
            PrintStockReport(*ppTankReport, Txt(&ThinTanks, "TANK_NAME") + QStringLiteral("-TankProductSummaryReport"));
        else
            ShowMessageBox(QStringLiteral("Found nothing to Print between ") + UsDateText(ReportStartDate) +
                               QStringLiteral(" and ") + UsDateText(ReportEndDate),
                           mtInformation, mbOK);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        // An EAbort is caught before this and ends the print without a message; other standard
        // exceptions are shown here. The EAbort handler must stay first, or this one could take
        // it.
        ShowMessageBox(QString::fromUtf8(e.what()), mtError, mbOK);
    }
}

void TFWarehousesMenu::ppLTank_NameGetText(TppComponent*, QString& text)
{
    // Read from the tank list, not from the report's data, so the list must stay on the printed
    // tank's row. With no row the text is left as it came in.
    if (ThinTanks.Active() && !ThinTanks.IsEmpty()) text = Txt(&ThinTanks, "TANK_NAME");
}

void TFWarehousesMenu::ppDBMemo27GetMemo(TppComponent*, QStringList& lines)
{
    const QString d1 = Txt(&ThinTankReport, "DESCRIPTION1");
    // SOLD_LSD is printed only behind a first description; when DESCRIPTION1 is empty it is left
    // out too.
    if (!d1.isEmpty()) lines << d1 + QLatin1Char(' ') + Txt(&ThinTankReport, "SOLD_LSD");
    // Empty descriptions add no line, so the memo, and with it the detail row, grows only as far
    // as there is text: with DESCRIPTION2 empty, the third follows straight after the first.
    for (const char* f : {"DESCRIPTION2", "DESCRIPTION3"})
        if (const QString d = Txt(&ThinTankReport, f); !d.isEmpty()) lines << d;
}
