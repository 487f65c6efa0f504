// The product stock list of the menu's product tab: the current mud company's stock at
// the current warehouse with a lookup by name or code; a product's last twelve months of
// tickets, or the tickets that hold its allocated and in-transit quantities.

#include "app/AppError.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "menu/LookupKeystroke.h"
#include "menu/StockReportKit.h"
#include "menu/WarehousesMenu.h"
#include "menu/WarehousesMenuRows.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/Colors.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "statements/StatementRegistry.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>

using namespace WarehousesMenuRows;

namespace {

// Fills a product grid from a lookup text and opens details of its current row. Datasets, data
// sources and the lookup signal are wired first, while the grids are built later through
// FDeferredTabs, so the lookup and the event filter return early until then. ProductsByName
// decides both the sort order of the list's statement and whether the lookup text filters names or
// codes. A double click picks its action by column: it prints a year of history or opens the
// allocated grid, which floats on the tab until the mouse moves over the list or focus changes.
bool Focusable(const QWidget* w) { return w && w->isVisibleTo(w->window()) && w->isEnabled(); }

}  // namespace

// Wires what must exist before the tab is opened: statements, sockets and data sources.
// BuildProductStockControls later attaches the grids to the two data sources set here.
void TFWarehousesMenu::BuildProductStockList()
{
    TThinClientSocket* socket = Socket();
    ThinMudProduct.RowsToReturn = 16;
    ThinMudCompany_Wholesalers.Name = QStringLiteral("ThinMudCompany_Wholesalers");
    ThinMudCompany_Wholesalers.SetSQLText(
        StatementText(QStringLiteral("ThinMudCompany_Wholesalers"), QStringLiteral("MUD_UNIQUENUM_WHOLE_UNIQUENUM")));
    ThinAllocated.Name = QStringLiteral("ThinAllocated");
    ThinAllocated.SetSQLText(StatementText(QStringLiteral("ThinAllocated")));
    // Without a socket the names and statements are still set; just the connection is left out.
    if (socket) {
        ThinMudCompany_Wholesalers.SetThinClientSocket(socket);
        ThinAllocated.SetThinClientSocket(socket);
    }
    DSMudProduct.SetDataSet(&ThinMudProduct);
    DSAllocated.SetDataSet(&ThinAllocated);
    // The lookup stands from the start; the list it drives is built as the tab first opens.
    connect(ELookUpMudProduct, &QLineEdit::textChanged, this, [this] { ELookUpMudProductChange(); });
    FDeferredTabs[Tab_MudProduct] = {&TFWarehousesMenu::BuildProductStockControls, true};
}

// Creates the controls that BuildProductStockList put off. DBGridMudProduct is null until this has
// run, and that null is what ELookUpMudProductChange and ProductStockEvent test.
void TFWarehousesMenu::BuildProductStockControls()
{
    // Null when the tab's layout is not a box layout, so each addWidget below checks it first.
    auto* lay = qobject_cast<QBoxLayout*>(Tab_MudProduct->layout());
    LMudProductNotYet->hide();
    DBGridMudProduct = new TwwDBGrid(Tab_MudProduct);
    DBGridMudProduct->setObjectName(QStringLiteral("DBGridMudProduct"));
    DBGridMudProduct->SetReadOnly(true);
    DBGridMudProduct->setToolTip(QStringLiteral("Sort"));
    DBGridMudProduct->SetSelected({QStringLiteral("PROD_NAME\t40\tProduct Sold as"), QStringLiteral("PROD_CODE\t12\tProd~Code"),
                                   QStringLiteral("QTY_ONHAND\t10\tOn~Hand"), QStringLiteral("QTY_ALLOCATED\t10\tQty~Alloc"),
                                   QStringLiteral("QTY_ONRETURN\t10\tQty~In Trans"), QStringLiteral("UNITWEIGHT\t8\tWeight")});
    DBGridMudProduct->SetDataSource(&DSMudProduct);
    DBGridMudProduct->OnDblClick = [this](TwwDBGrid*) { DBGridMudProductDblClick(); };
    DBGridMudProduct->OnCalcCellColors = [this](TGridCell& c, TCellColors& colors) { DBGridMudProductCalcCellColors(c, colors); };
    // Without tracking, Qt reports mouse moves only while a button is held, and a plain move over
    // the list would not close the allocated grid.
    DBGridMudProduct->setMouseTracking(true);
    DBGridMudProduct->viewport()->setMouseTracking(true);
    // Both objects need the filter: mouse moves arrive at the viewport, while focus events arrive
    // at the grid itself.
    DBGridMudProduct->viewport()->installEventFilter(this);
    DBGridMudProduct->installEventFilter(this);
    wwIButton2 = MakeButton(DBGridMudProduct, QStringLiteral("wwIButton2"), QStringLiteral("S"));
    wwIButton2->setToolTip(QStringLiteral("Sort by Product Code"));
    // The button is a child of the grid and in no layout, so it keeps to the grid's top left
    // corner wherever the grid is placed.
    wwIButton2->setGeometry(0, 0, 18, 18);
    connect(wwIButton2, &TColorSpeedButton::clicked, this, [this] { wwIButton2Click(); });
    if (lay) lay->addWidget(DBGridMudProduct, 1);

    // This grid is never added to the layout: ShowAllocatedTickets sizes it and brings it to the
    // front. It has the same parent as the product grid, so the position of one can be used
    // directly for the other.
    DBGridAllocated = new TwwDBGrid(Tab_MudProduct);
    DBGridAllocated->setObjectName(QStringLiteral("DBGridAllocated"));
    DBGridAllocated->SetReadOnly(true);
    DBGridAllocated->SetDataSource(&DSAllocated);
    // The highlight is tested first, so a zero in a highlighted cell keeps the highlight's colors.
    // Elsewhere a zero in the two quantity columns gets a white font.
    DBGridAllocated->OnCalcCellColors = [this](TGridCell& c, TCellColors& colors) {
        if (c.Highlight) {
            GridCellHighlight(colors);
        } else if (c.Field && (c.Field->FieldName == QLatin1String("CREDITALLOCATED") ||
                               c.Field->FieldName == QLatin1String("DEBITALLOCATED")) &&
                   c.Value().toDouble() == 0) {
            colors.FontColor = Qt::white;
        }
    };
    DBGridAllocated->installEventFilter(this);
    DBGridAllocated->hide();

    PanelMudProductSearch = new QLabel(
        QStringLiteral("Double Click on a Product to View History. Click on  Qty Alloc to View Allocated Detail"), Tab_MudProduct);
    PanelMudProductSearch->setObjectName(QStringLiteral("PanelMudProductSearch"));
    if (lay) lay->addWidget(PanelMudProductSearch);
}

// Closes the allocated grid when the user turns back to the list or focus leaves that grid. It
// returns false on every path because it only watches: the event must still reach the widget.
bool TFWarehousesMenu::ProductStockEvent(QObject* watched, QEvent* event)
{
    if (!DBGridMudProduct) return false;
    const bool overList = watched == DBGridMudProduct || watched == DBGridMudProduct->viewport();
    if ((overList && (event->type() == QEvent::MouseMove || event->type() == QEvent::FocusIn)) ||
        (watched == DBGridAllocated && event->type() == QEvent::FocusOut))
        DBGridAllocated->hide();
    return false;
}

void TFWarehousesMenu::ELookUpMudProductChange()
{
    // The signal is connected before the grid exists, so typing may arrive with nothing to fill.
    // Text set while the edit is hidden or disabled starts no query either.
    if (!Focusable(ELookUpMudProduct) || !DBGridMudProduct) return;
    {
        // setText would emit textChanged and enter this method again. The inner scope ends the
        // blocking as soon as the text is in upper case.
        const QSignalBlocker quiet(ELookUpMudProduct);
        ELookUpMudProduct->setText(ELookUpMudProduct->text().toUpper());
    }
    const TLookupKeystroke key(ELookUpMudProduct, MudProductLookupText);
    if (!key.Due()) return;
    const TQVN_Session& s = QVN_Login();
    ThinOpen(&ThinMudCompany_Wholesalers, {s.CurrentMudUniqueNum});
    // Both filters are always sent, and the unused one matches any text as a LIKE pattern. With
    // the lookup text MUD, a list by name sends MUD% for the name and %% for the code; a list by
    // code sends them the other way round.
    const QString pattern = MudProductLookupText + QLatin1Char('%'), all = QStringLiteral("%%");
    // The grid follows the list once it is filled and on its first row: emptied for the
    // open, it would be drawn without rows while the request is out, then again.
    const TControlsDisabled still(&ThinMudProduct);
    // The text goes as a parameter: a quote or a percent sign in a name is no SQL.
    ThinOpen(&ThinMudProduct, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, ProductsByName ? pattern : all,
                               ProductsByName ? all : pattern, MudProductZero, MudProductMudText});
    if (ThinMudProduct.Active()) ThinMudProduct.First();
}

void TFWarehousesMenu::wwIButton2Click()
{
    // Flipped first, as the statement, the tooltip and the lookup below all read the new value.
    // Going from name to code loads ORDER_BY_PROD_CODE, and the tooltip then offers Sort by
    // Product Name, the order the next click would bring.
    ProductsByName = !ProductsByName;
    ThinMudProduct.SetSQLText(StatementText(
        QStringLiteral("ThinMudProduct"), ProductsByName ? QStringLiteral("ORDER_BY_PROD_NAME") : QStringLiteral("ORDER_BY_PROD_CODE")));
    wwIButton2->setToolTip(ProductsByName ? QStringLiteral("Sort by Product Code") : QStringLiteral("Sort by Product Name"));
    // The old text was typed for the other column, so a name's first letters must not be matched
    // against codes.
    MudProductLookupText.clear();
    ELookUpMudProduct->setText(QStringLiteral("*"));
    // Called directly because textChanged is not emitted when the edit already holds the asterisk,
    // and the new statement would then not be opened.
    ELookUpMudProductChange();
}

void TFWarehousesMenu::DBGridMudProductCalcCellColors(const TGridCell& cell, TCellColors& colors)
{
    // Set ahead of the highlight's early return, so numbers stay bold in a highlighted cell too.
    if (cell.Field && cell.Field->DataType() != ftString) colors.Font.setBold(true);
    if (cell.Highlight) {
        GridCellHighlight(colors);
        return;
    }
    if (!cell.Field) return;
    const QString& field = cell.Field->FieldName;
    const auto is = [&field](QLatin1String name) { return field.compare(name, Qt::CaseInsensitive) == 0; };
    // Only the quantities are read as numbers: a name or code would be parsed for nothing.
    if (is(QLatin1String("QTY_ALLOCATED")) || is(QLatin1String("QTY_ONRETURN"))) {
        if (cell.Value().toDouble() != 0)
            colors.Brush = ToQColor(0x00FFFF);
        else
            colors.FontColor = Qt::white;
    } else if (is(QLatin1String("QTY_ONHAND"))) {
        const double q = cell.Value().toDouble();
        if (q > 0) {
            colors.Brush = ToQColor(0xFFFF00);
        } else if (q < 0) {
            colors.FontColor = Qt::white;
            colors.Font.setBold(true);
            colors.Brush = ToQColor(0x0000DD);
        } else {
            colors.FontColor = Qt::white;
        }
    } else if (is(QLatin1String("UNITWEIGHT"))) {
        colors.Brush = ToQColor(clInfoBk);
        // DANGEROUSGOODS is not among the grid's selected columns; it shows only through the font
        // color of the weight.
        if (cell.AsString(QStringLiteral("DANGEROUSGOODS")) == QLatin1String("T")) colors.FontColor = ToQColor(0x0000DD);
    }
}

QDate TFWarehousesMenu::YearBefore(const QDate& day)
{
    // 29 February has no twin a year earlier: the history starts on the 28th.
    return day.addYears(-1);
}

void TFWarehousesMenu::DBGridMudProductDblClick()
{
    if (!ThinMudProduct.Active() || ThinMudProduct.IsEmpty()) return;
    // The column is -1 when no cell is current. The field name then stays empty and matches no
    // action, as do the code and weight columns.
    const int column = DBGridMudProduct->currentIndex().column();
    const auto& columns = DBGridMudProduct->Columns();
    const QString field = column >= 0 && column < int(columns.size()) ? columns[column].FieldName.toUpper() : QString();
    try {
        if (field == QLatin1String("PROD_NAME") || field == QLatin1String("QTY_ONHAND")) {
            PrintProductYear();
        } else if (field == QLatin1String("QTY_ALLOCATED") || field == QLatin1String("QTY_ONRETURN")) {
            ShowAllocatedTickets();
        }
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        // A failed history says so rather than looking like an empty one.
        ShowMessageBox(QString::fromUtf8(e.what()), mtError, mbOK);
    }
}

void TFWarehousesMenu::PrintProductYear()
{
    const TQVN_Session& s = QVN_Login();
    SetSortOrder();
    // The clock is read once, so both ends of the period come from the same day even around
    // midnight. On 15 March 2024 the period runs from 15 March 2023 to 15 March 2024.
    const QDateTime now = QDateTime::currentDateTime();
    ReportPeriodStart = YearBefore(now.date());
    ReportPeriodEnd = now.date();
    if (!MudCompanyOwnsItsStock()) {
        ShowMessageBox(QStringLiteral("Nothing to Print"), mtInformation, mbOK);
        return;
    }
    if (!ThinOpen(&ThinMonthlyRep, {Txt(&ThinMudProduct, "PROD_NAME"), StockReportKit::Dbl(&ThinMudProduct, "UNITWEIGHT"),
                                    s.UserUniqueNum, s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum,
                                    UsDateText(ReportPeriodStart), UsDateText(ReportPeriodEnd), ReportSortCode})) {
        ShowMessageBox(QStringLiteral("Nothing to Print"), mtInformation, mbOK);
        return;
    }
    auto* last = ppMonthlyReport->Find<qvn::report::TppLabel>(QStringLiteral("ppLast3Months"));
    if (last) {
        last->Caption = QStringLiteral("Last 12 Months Only");
        last->Visible = true;
    }
    // The report object outlives this call, so the label must be hidden again or it would show on
    // a later print. The guard also does this when printing throws and DBGridMudProductDblClick
    // shows the message.
    const auto hide = qScopeGuard([last] {
        if (last) last->Visible = false;
    });
    PrintStockReport(*ppMonthlyReport, QStringLiteral("LastThreeMonthsMudProductReport"));
}

void TFWarehousesMenu::ShowAllocatedTickets()
{
    PanelMudProductSearch->hide();
    const double allocated = StockReportKit::Dbl(&ThinMudProduct, "QTY_ALLOCATED");
    const double onReturn = StockReportKit::Dbl(&ThinMudProduct, "QTY_ONRETURN");
    QString title;
    bool overList = false;
    // The quantities choose the title and the width of the customer column. With 5 allocated and 2
    // in transit the title names both and the width is 28; with 5 and 0 it is the allocated title
    // and 40. With both zero no query is made.
    if (allocated != 0 && onReturn != 0) {
        title = QStringLiteral("Allocated to / In Transit from~Customer / Warehouse");
        overList = true;
    } else if (allocated != 0) {
        title = QStringLiteral("Allocated to~Customer / Warehouse");
    } else if (onReturn != 0) {
        title = QStringLiteral("In Transit from~Customer / Warehouse");
    } else {
        return;
    }
    const TQVN_Session& s = QVN_Login();
    ThinOpen(&ThinAllocated, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, Txt(&ThinMudProduct, "PROD_NAME")});
    DBGridAllocated->SetSelected({QStringLiteral("TICKET_TYPE\t3\tT~T"), QStringLiteral("TICKET_ID\t12\tOn Ticket"),
                                  QStringLiteral("CREDITALLOCATED\t10\tQty~Alloc"), QStringLiteral("DEBITALLOCATED\t10\tQty~In Trans"),
                                  QStringLiteral("ISSUEDATE\t10\tDelivery~Date"), QStringLiteral("LSD\t20\tLSD"),
                                  QStringLiteral("CUST_NAME\t") + QString::number(overList ? 28 : 40) + QLatin1Char('\t') + title});
    if (overList) DBGridAllocated->move(DBGridMudProduct->pos());
    DBGridAllocated->resize(DBGridMudProduct->width(), DBGridMudProduct->height() / 2);
    DBGridAllocated->show();
    DBGridAllocated->raise();
    // The grid closes on its own FocusOut, so it has to hold the focus first. It is shown before
    // this because a hidden widget cannot take focus at once.
    DBGridAllocated->setFocus();
}

bool TFWarehousesMenu::eventFilter(QObject* watched, QEvent* event)
{
    // The result is not needed: the base class sees each event, whether or not the allocated grid
    // was hidden.
    ProductStockEvent(watched, event);
    return TFBase::eventFilter(watched, event);
}
