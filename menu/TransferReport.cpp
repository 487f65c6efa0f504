// The warehouse-to-warehouse transfer report: how much of each product the current
// warehouse sent to each other warehouse over the report period; a quantity cell opens
// the list of the transfer tickets behind it.

#include "app/AppError.h"
#include "app/DM.h"
#include "app/FBase.h"
#include "app/MyMessages.h"
#include "app/SideWindows.h"
#include "app/Session.h"
#include "app/UsFormats.h"
#include "masterdata/ShowWarehouseTrans.h"
#include "menu/ReportGuard.h"
#include "menu/StockReportKit.h"
#include "menu/WarehousesMenu.h"
#include "menu/WarehousesMenuRows.h"
#include "platform/report/Page.h"
#include "platform/ui/Colors.h"
#include "statements/StatementRegistry.h"

#include <QCheckBox>
#include <QLocale>
#include <memory>

using namespace StockReportKit;
using namespace WarehousesMenuRows;

namespace {

// Reads a field of the current row for a report component. It climbs from the component's report
// through the parents to the nearest one with a data pipeline, and that pipeline alone decides: if
// it lacks the field the result is an invalid QVariant, even if a report further up has it. A null
// sender gives the same empty result.
QVariant RowOf(const TppComponent* sender, const QString& field)
{
    for (TppCustomReport* r = sender ? sender->Report() : nullptr; r; r = r->Parent)
        if (TppDataPipeline* p = r->DataPipeline) return p->HasField(field) ? p->GetFieldValue(field) : QVariant();
    return {};
}

// The C locale gives English month names whatever the machine's language. The blanks at both ends
// separate the date from the words that ppLabel541GetText puts around it.
QString SpacedDate(const QDate& d) { return QLatin1Char(' ') + QLocale::c().toString(d, QStringLiteral("MMM dd, yyyy")) + QLatin1Char(' '); }

/// The column a transfer cell shows: the digits after "INVENTC" in its field name.
int CellColumn(const TppDBText* cell)
{
    const QString field = cell->DataField.toUpper();
    // "INVENTC" is seven characters long, so the number starts at at + 7 and may have two digits:
    // "INVENTC3" gives 3 and "INVENTC12" gives 12. A field without that text gives 0, which is no
    // column, as columns count from 1.
    const int at = field.indexOf(QLatin1String("INVENTC"));
    return at < 0 ? 0 : field.mid(at + 7, 2).toInt();
}

/// The cells and shapes of the destination columns, in column order.
struct TTransferCells {
    // Index i holds column i + 1; the BeforePrint handler derives the column number from that
    // position.
    std::vector<std::pair<TppDBText*, TppShape*>> Cells;
};

}  // namespace

// Lays out the report once and hangs the row logic on callbacks that run while it prints. The
// twenty destination columns stand in two lines, eleven above and nine below, with the same left
// edges for captions, shapes and cells. The button is tied in by name through FReportHandlers at
// the end.
void TFWarehousesMenu::BuildTransferReport()
{
    ThinWhousetoWhouseProductTransfer.Name = QStringLiteral("ThinWhousetoWhouseProductTransfer");
    ThinWhousetoWhouseProductTransfer.SetSQLText(StatementText(QStringLiteral("ThinWhousetoWhouseProductTransfer")));
    if (TThinClientSocket* socket = Socket()) ThinWhousetoWhouseProductTransfer.SetThinClientSocket(socket);

    ppReportWhousetoWhouseProductTransfer =
        NewReport("ppReportWhousetoWhouseProductTransfer", FStockPipelines, &ThinWhousetoWhouseProductTransfer, true);
    TppReport& r = *ppReportWhousetoWhouseProductTransfer;
    TppBand* h = r.HeaderBand();
    h->Height = 1.35;
    Label(h, QStringLiteral("ppDBText426"), QString(), 0, 0, 5.0, Font(11, true))->OnGetText =
        [this](TppComponent* s, QString& t) { ppDBText426GetText(s, t); };
    Label(h, QStringLiteral("ppLabel541"), QString(), 0, 0.22, 7.5, Font(10, true))->OnGetText =
        [this](TppComponent* s, QString& t) { ppLabel541GetText(s, t); };
    PrintedUserPage(this, r, h);
    for (int m = 0; m < 3; ++m) {
        const int first = m + 1;
        // The three memos share the twenty destinations by taking every third one: the first lists
        // 1, 4, 7 up to 19, the second 2 to 20, the third 3 to 18. The start number is captured by
        // value because the callback runs long after the loop has ended. Destinations without a
        // name add no line.
        Memo(h, QStringLiteral("ppDBMemo%1").arg(29 + m), m * 3.3, 0.45, 3.2, 0.5, Font(7))->OnGetMemo =
            [first](TppComponent* s, QStringList& lines) {
                for (int n = first; n <= 20; n += 3) {
                    const QString house = RowOf(s, QStringLiteral("HOUSE_NAME%1").arg(n)).toString();
                    if (!house.isEmpty())
                        lines << RowOf(s, QStringLiteral("WAREID%1").arg(n)).toString() + QStringLiteral(" = ") + house;
                }
            };
    }
    Captions(h, 1.15, {{"ppTransferProduct", "Product", 0, 2.3}, {"ppTransferCode", "Code", 2.35, 0.75}}, Font(7, true));
    Label(h, QStringLiteral("ppLabel544"), QStringLiteral("Weight KG"), 3.1, 1.15, 0.6, Font(7, true), TppAlignment::Right)
        ->OnGetText = [this](TppComponent* s, QString& t) { ppImperialWeightText(s, t); };
    Captions(h, 1.15, {{"ppTransferTotal", "Total", 3.75, 0.6, true}}, Font(7, true));
    // Index 0 to 10 fills the first line from 4.45 to 9.45; index 11 wraps to 4.45 again and
    // starts the second line. The header captions and the detail cells both use this function, so
    // they stay aligned.
    auto cellLeft = [](int i) { return 4.45 + (i % 11) * 0.5; };
    for (int i = 0; i < 20; ++i)
        Field(h, QStringLiteral("ppTransferWareId%1").arg(i + 1), QStringLiteral("WAREID%1").arg(i + 1), cellLeft(i),
              i < 11 ? 0.97 : 1.15, 0.49, {}, TppAlignment::Right, Font(7, true));

    TppGroup* groups = r.AddGroup(QStringLiteral("ppGroupTransferProdGroup"), QStringLiteral("PROD_GROUP"), true, false);
    TppBand* gh = groups->HeaderBand;
    gh->Height = 0.25;
    Label(gh, QStringLiteral("ppTransferGroupCaption"), QStringLiteral("Product Group :"), 0, 0.04, 1.1, Font(9, true));
    Field(gh, QStringLiteral("ppDBText472"), QStringLiteral("PROD_GROUP"), 1.15, 0.04, 2.0, {}, TppAlignment::Left,
          Font(9, true))
        ->OnGetText = [this](TppComponent* s, QString& t) { ppDBText472GetText(s, t); };
    Label(gh, QStringLiteral("ppTransferClickHint"), QStringLiteral("Click on Yellow Product Total Quantities for Ticket Detail"),
          3.3, 0.04, 4.5, Font(8));

    TppBand* d = r.DetailBand();
    d->Height = 0.38;
    Field(d, QStringLiteral("ppTransferProdName"), QStringLiteral("PROD_NAME"), 0, 0.01, 2.3);
    Field(d, QStringLiteral("ppTransferProdCode"), QStringLiteral("PROD_CODE"), 2.35, 0.01, 0.75);
    Field(d, QStringLiteral("ppTransferUnitWeight"), QStringLiteral("UNITWEIGHT"), 3.1, 0.01, 0.6, QStringLiteral("#,0.00"),
          TppAlignment::Right);
    Field(d, QStringLiteral("ppTransferTotalText"), QStringLiteral("TOTAL"), 3.75, 0.01, 0.6, QStringLiteral("#,0"),
          TppAlignment::Right);
    // Shared ownership, because the BeforePrint handler below keeps using the list after this
    // method has returned.
    auto cells = std::make_shared<TTransferCells>();
    for (int i = 0; i < 20; ++i) {
        const double top = i < 11 ? 0.005 : 0.195;
        auto* shape = d->Add<TppShape>(QStringLiteral("ppTransferShape%1").arg(i + 1), cellLeft(i), top, 0.49, 0.17);
        shape->BrushColor = ToQColor(HighlightColor);
        shape->PenColor = Qt::white;
        TppDBText* cell = Field(d, QStringLiteral("ppTransferCell%1").arg(i + 1), QStringLiteral("INVENTC%1").arg(i + 1),
                                cellLeft(i), top + 0.005, 0.47, QStringLiteral("#,0"), TppAlignment::Right);
        cells->Cells.emplace_back(cell, shape);
    }
    // Shapes lie under their cells and print first: the band settles every column before
    // its items print.
    d->BeforePrint = [this, cells](TppBand*) {
        // Has to run before the loop: it sets the visibility of columns 12 to 20 for this row, and
        // WhousetoWhouseProductTransferProductColor reads that flag to decide whether such a
        // column may show at all.
        ppReportWhousetoWhouseProductTransferBeforeGenerate();
        for (size_t i = 0; i < cells->Cells.size(); ++i)
            WhousetoWhouseProductTransferProductColor(cells->Cells[i].first, int(i) + 1, cells->Cells[i].second);
    };
    VersionFooter(this, r);

    FReportHandlers[QStringLiteral("BtWarehouseToWarehouseReport")] = [this](QObject* sender) {
        BtWarehouseToWarehouseReportClick(sender);
    };
}

void TFWarehousesMenu::BtWarehouseToWarehouseReportClick(QObject* sender)
{
    const TReportGuard guard(this, sender);
    if (!guard) return;
    const TQVN_Session& s = QVN_Login();
    // The parameters go to the statement by position, so their order is fixed by it. A ticked
    // CheckGroups is passed as 0 and an unticked one as 1, the reverse of what one might expect. A
    // false result is reported to the user as nothing to print.
    if (ThinOpen(&ThinWhousetoWhouseProductTransfer,
                 {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, CheckGroups->isChecked() ? 0 : 1, UsDateText(ReportStartDate),
                  UsDateText(ReportEndDate), CheckMudCoRepProductOrder->isChecked() ? QStringLiteral("T") : QStringLiteral("F")}))
        PrintStockReport(*ppReportWhousetoWhouseProductTransfer, QStringLiteral("ShortWhousetoWhouseProductTransferReport"));
    else
        ShowMessageBox(QStringLiteral("Nothing to Print"), mtInformation, mbOK);
}

// Runs for each detail row and switches the second line on as well as off. Switching on matters,
// because the previous row's colouring may have left some of these cells hidden.
void TFWarehousesMenu::ppReportWhousetoWhouseProductTransferBeforeGenerate()
{
    // Columns 12 to 20 print only for a row that has a twelfth destination.
    const bool second = !Txt(&ThinWhousetoWhouseProductTransfer, "WAREID12").isEmpty();
    for (int n = 12; n <= 20; ++n)
        for (const QString& name : {QStringLiteral("ppTransferCell%1").arg(n), QStringLiteral("ppTransferShape%1").arg(n)})
            if (TppComponent* c = ppReportWhousetoWhouseProductTransfer->FindComponent(name)) c->Visible = second;
}

// Settles one destination cell for the row about to print. Cell and shape are hidden first and
// shown again only if the row has a destination in this column and a quantity that is neither null
// nor blank. A quantity of 0 is not blank and therefore shows.
void TFWarehousesMenu::WhousetoWhouseProductTransferProductColor(TppDBText* cell, int column, TppShape* shape)
{
    if (!cell || !shape) return;
    // The second line is switched off for this row, so the cell stays hidden whatever its data
    // says.
    if (column >= 12 && !cell->Visible) {
        shape->Visible = false;
        return;
    }
    shape->Visible = false;
    cell->Visible = false;
    // The handlers sit on the cell itself, so one that prints carries its row's data into the
    // preview and can be clicked there.
    cell->OnDrawCommandCreate = [this](TppComponent* s, TppDrawCommand& c) { ppWhousetoWhouseProductTransferDrawCommandCreate(s, c); };
    cell->OnDrawCommandClick = [this](TppComponent* s, TppDrawCommand& c) { ppWhousetoWhouseProductTransferDrawCommandClick(s, c); };
    const QVariant ware = RowOf(cell, QStringLiteral("WAREID%1").arg(column));
    const QVariant qty = cell->FieldValue();
    if (!ware.isNull() && !qty.isNull() && !qty.toString().trimmed().isEmpty()) {
        shape->Visible = true;
        cell->Visible = true;
    }
}

// Writes the destination's number, the product name and the unit weight into the draw command. A
// click comes later, when the dataset no longer stands on the printed row, so the command has to
// carry what identifies that row. The column number read from the cell's field name picks the
// matching HOUSE_UNIQUENUM field.
void TFWarehousesMenu::ppWhousetoWhouseProductTransferDrawCommandCreate(TppComponent* sender, TppDrawCommand& cmd)
{
    // A failure here must not stop the printing; a command left without its three texts is passed
    // over by the click handler.
    try {
        auto* cell = dynamic_cast<TppDBText*>(sender);
        if (!cell) return;
        const int n = CellColumn(cell);
        cmd.WrappedText = QStringList{RowOf(cell, QStringLiteral("HOUSE_UNIQUENUM%1").arg(n)).toString(),
                                      RowOf(cell, QStringLiteral("PROD_NAME")).toString(),
                                      RowOf(cell, QStringLiteral("UNITWEIGHT")).toString()};
    } catch (...) {
    }
}

// Answers a click on a quantity by listing the tickets behind it. It uses the three texts stored
// in the order destination, product name, weight; changing that order means changing the method
// that writes them too.
void TFWarehousesMenu::ppWhousetoWhouseProductTransferDrawCommandClick(TppComponent*, TppDrawCommand& cmd)
{
    // A preview opened from elsewhere while the menu is hidden has no menu to answer.
    if (!isVisible() || cmd.WrappedText.size() < 3) return;
    // The window is opened before its dataset, because the dataset belongs to that window; without
    // the window there is nothing to fill.
    ShowWarehouseTransactionTicketsWindow();
    auto* side = qobject_cast<TFShowWarehouseTrans*>(FShowWarehouseTrans.data());
    if (!side) return;
    const TQVN_Session& s = QVN_Login();
    bool number = false;
    int dest = cmd.WrappedText[0].trimmed().toInt(&number);
    if (!number) dest = 0;
    if (!ThinOpen(&side->ThinWarehouseTrans, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, dest, cmd.WrappedText[1],
                                              cmd.WrappedText[2].toDouble(), UsDateText(ReportStartDate),
                                              UsDateText(ReportEndDate)})) {
        ShowMessageBox(QStringLiteral("No Warehouse Product Transfer Tickets found"), mtInformation, mbOK);
        // With no tickets found the window just opened is closed again after the message, so no
        // empty list stays behind.
        side->BtCloseClick();
    }
}

void TFWarehousesMenu::ppLabel541GetText(TppComponent*, QString& text)
{
    text = QStringLiteral("Warehouses to Warehouse Product Transfer Report from") + SpacedDate(ReportStartDate) +
           QStringLiteral("till") + SpacedDate(ReportEndDate);
}

// Without the data module the warehouse name stays blank, while the mud company's name is taken
// from the session instead.
void TFWarehousesMenu::ppDBText426GetText(TppComponent*, QString& text)
{
    text = QStringLiteral("From Warehouse ") + (DM ? Txt(&DM->ThinWarehouses, "HOUSE_NAME") : QString()) +
           QStringLiteral(" for MudCo ") + (DM ? Txt(&DM->ThinMudCompanies, "MUD_NAME") : QVN_Login().CurrentMudName);
}

void TFWarehousesMenu::ppDBText472GetText(TppComponent* sender, QString& text)
{
    // The text is replaced only for a blank product group; otherwise the field's own value is left
    // as it came in.
    if (RowOf(sender, QStringLiteral("PROD_GROUP")).toString().trimmed().isEmpty()) text = QStringLiteral("GENERAL");
}
