/*
 * Lets the user choose one customer from a grid and exports that customer's rows to a workbook.
 * Two sides, indexed by van (0 or 1), each hold three datasets, a grid and a lookup edit placed on
 * the menu's own page. A summary button shows the grid and fills it through LookUpChange; a
 * repeated click or a double click reaches Export, which opens the rows of the grid's current
 * customer and passes both datasets to TFExcel_Customer_Summary. Both click handlers take a
 * TReportGuard before they call Export, which takes none itself.
 */
#include "exports/CustomerPicker.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormStyling.h"
#include "app/GridFit.h"
#include "app/MyMessages.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "exports/ExcelCustomerSummary.h"
#include "menu/LookupKeystroke.h"
#include "menu/ReportGuard.h"
#include "menu/WarehousesMenu.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "statements/StatementRegistry.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace {

// The first index is van; the second follows the order of sets[] in the constructor: customers,
// ticket rows, service rows. All three orders must change together, or a dataset gets another
// one's text.
const char* const Names[2][3] = {
    {"ThinTT_Ticket_Summary_Customers", "ThinTT_Ticket_Summary_Per_Cust", "ThinTT_Service_Summary_Per_Cust"},
    {"ThinVT_Ticket_Summary_Customers", "ThinVT_Ticket_Summary_Per_Cust", "ThinVT_Service_Summary_Per_Cust"}};
// The van tickets per customer are the shared look-up's text.
const char* const Statements[2][3] = {
    {"ThinTT_Ticket_Summary_Customers", "ThinTT_Ticket_Summary_Per_Cust", "ThinTT_Service_Summary_Per_Cust"},
    {"ThinVT_Ticket_Summary_Customers", "Select_GET_CUSTOMERS_VT", "ThinVT_Service_Summary_Per_Cust"}};

}  // namespace

TCustomerPicker& TCustomerPicker::Of(TFWarehousesMenu* menu)
{
    // The parent link to the menu is the only record of the picker, so a second call finds the
    // first one's object, and the menu deletes it.
    if (auto* found = menu->findChild<TCustomerPicker*>(QString(), Qt::FindDirectChildrenOnly)) return *found;
    return *new TCustomerPicker(menu);
}

TCustomerPicker::TCustomerPicker(TFWarehousesMenu* menu) : QObject(menu), FMenu(menu)
{
    // When neither source has a socket this stays null, and the datasets are left without one
    // being set.
    TThinClientSocket* socket = BaseFormSocket ? BaseFormSocket : (DM ? DM->ThinQuery.ThinClientSocket() : nullptr);
    QWidget* page = menu->DBGridHouseProductAll->parentWidget();
    for (int van = 0; van < 2; ++van) {
        TSide& s = Side[van];
        TThinClientDataSet* sets[3] = {&s.Customers, &s.TicketRows, &s.ServiceRows};
        for (int k = 0; k < 3; ++k) {
            sets[k]->Name = QLatin1String(Names[van][k]);
            sets[k]->SetSQLText(StatementText(QLatin1String(Statements[van][k])));
            sets[k]->ReadOnly = true;
            if (socket) sets[k]->SetThinClientSocket(socket);
        }
        s.DSCustomers.SetDataSet(&s.Customers);
        s.Grid = new TwwDBGrid(page);
        s.Grid->setObjectName(van ? QStringLiteral("DBGridCustomersVT") : QStringLiteral("DBGridCustomersTT"));
        s.Grid->SetReadOnly(true);
        s.Grid->SetSelected({QStringLiteral("CUST_NAME\t40\tCustomer"), QStringLiteral("HOUSE_NAME\t40\tWarehouse"),
                             QStringLiteral("TTPREFIX\t4\tWH-ID")});
        s.Grid->SetDataSource(&s.DSCustomers);
        // Beside the button panel: each column as wide as its texts, nothing to scroll sideways.
        FitGridColumnsToTexts(s.Grid, true);
        s.Grid->setToolTip(QStringLiteral("Double Click on an Entry for a Report"));
        s.Grid->SetTitleColor(clLime);
        // The colour handler outlives the loop, so it captures a copy of the grid pointer and not
        // the loop's reference s.
        TwwDBGrid* grid = s.Grid;
        s.Grid->OnCalcCellColors = [grid](TGridCell& c, TCellColors& colors) {
            if (c.Highlight) GridCellHighlight(colors);
            AutoFitGridWidth(grid, c.Field);
        };
        s.Grid->OnDblClick = [this, van](TwwDBGrid*) { GridDblClick(van); };
        if (auto* layout = qobject_cast<QBoxLayout*>(page->layout())) layout->addWidget(s.Grid);
        s.Grid->hide();
        auto* lookUp = new TLookupEdit(menu->PHouseRepBottom);
        s.LookUp = lookUp;
        s.LookUp->setObjectName(van ? QStringLiteral("ELookUpCustomersVT") : QStringLiteral("ELookUpCustomersTT"));
        // In the place of the product lookup, right of the "LookUp" label.
        if (auto* layout = qobject_cast<QBoxLayout*>(menu->PHouseRepBottom->layout()))
            layout->insertWidget(layout->indexOf(menu->LLookUpHouseProductAll) + 1, s.LookUp, 1);
        TLookupKeystroke::Colour(s.LookUp, TLookupKeystroke::Idle);
        s.LookUp->hide();
        lookUp->OnChange = [this, van](TLookupEdit*) { LookUpChange(van); };
        // Hidden with the menu's other selection grids, so a list of another range never stays.
        menu->ToolGrids.push_back(s.Grid);
        menu->ToolGrids.push_back(s.LookUp);
    }
}

void TCustomerPicker::LookUpChange(int van)
{
    TSide& s = Side[van];
    // A hidden edit never queries. SummaryPerCustClick must therefore show the edit before it
    // calls this method.
    if (!s.LookUp->isVisibleTo(FMenu)) return;
    const TLookupKeystroke key(s.LookUp, s.LookupText);
    if (!key.Due()) return;
    const TQVN_Session& session = QVN_Login();
    // The order of the values is fixed by the statement: warehouse, all-warehouses flag, start,
    // end, name pattern. A lookup text of ACME is sent as %ACME%.
    ThinOpen(&s.Customers, {session.CurrentHouseUniqueNum, FMenu->CheckHouseAll->isChecked() ? 1 : 0,
                            UsDateText(FMenu->ReportWHStartDate), UsDateText(FMenu->ReportWHEndDate),
                            QStringLiteral("%") + s.LookupText + QStringLiteral("%")});
}

void TCustomerPicker::SummaryPerCustClick(int van, int kind, QObject* sender)
{
    if (ReportInProgress) return;
    const TReportGuard guard(FMenu, sender);
    if (!guard) return;
    TSide& s = Side[van];
    // Kind is what was just asked for, KindShown what the list was opened for. With a ticket list
    // (0) in view, a service click (1) finds them different and lists again; the next service
    // click exports.
    s.Kind = kind;
    // KindShown is not reset when the grid is hidden, so the visibility test is what stops a click
    // from exporting out of a list nobody sees.
    if (s.Grid->isVisibleTo(FMenu) && s.KindShown == s.Kind) {
        Export(van);
        return;
    }
    s.KindShown = s.Kind;
    // This comes before the show calls because this side's grid and lookup edit are themselves in
    // the menu's ToolGrids.
    FMenu->HideGrids();
    Side[1 - van].Grid->hide();
    Side[1 - van].LookUp->hide();
    s.Grid->raise();
    s.Grid->show();
    FMenu->PHouseRepBottom->show();
    FMenu->LLookUpHouseProductAll->show();
    s.LookUp->show();
    FMenu->BtHouseShowAll->show();
    s.LookupText.clear();
    s.LookUp->setText(QStringLiteral("#"));
    LookUpChange(van);
    // Hiding the grid again makes the next click list afresh instead of taking the export branch
    // above.
    if (!s.Customers.Active() || s.Customers.IsEmpty()) {
        ShowMessageBox(QStringLiteral("Nothing to Print"), mtInformation, mbOK);
        s.Grid->hide();
        s.LookUp->hide();
        FMenu->HideGrids();
        return;
    }
    // Puts the cursor back on the customer of the last ticket export, so a second click can repeat
    // it without a new choice.
    if (!s.LastCustomer.isEmpty()) s.Customers.Locate(QStringLiteral("CUST_NAME"), s.LastCustomer, {});
}

void TCustomerPicker::GridDblClick(int van)
{
    // A double click while another export runs would start one inside it.
    if (ReportInProgress) return;
    const TReportGuard guard(FMenu, Side[van].Grid);
    if (!guard) return;
    Export(van);
}

void TCustomerPicker::Export(int van)
{
    TSide& s = Side[van];
    // Needed here too: typing in the lookup edit may have emptied the list since the button
    // checked it.
    if (!s.Customers.Active() || s.Customers.IsEmpty()) {
        ShowMessageBox(QStringLiteral("Nothing to Print"), mtInformation, mbOK);
        return;
    }
    const QString customer = s.Customers.FieldByName(QStringLiteral("CUST_NAME"))->AsString();
    TThinClientDataSet& rows = s.Kind == 0 ? s.TicketRows : s.ServiceRows;
    const TQVN_Session& session = QVN_Login();
    // Here the name is sent whole, without the percent signs of the lookup. The dates and the
    // warehouse flag are read from the menu again, so a change made after listing takes effect.
    if (!ThinOpen(&rows, {session.CurrentHouseUniqueNum, FMenu->CheckHouseAll->isChecked() ? 1 : 0,
                          UsDateText(FMenu->ReportWHStartDate), UsDateText(FMenu->ReportWHEndDate), customer})) {
        ShowMessageBox(QStringLiteral("Nothing to Print"), mtInformation, mbOK);
        return;
    }
    const TCustomerSummaryKind& kind = s.Kind == 0 ? (van ? VTTicketSummaryKind : TTTicketSummaryKind)
                                                   : (van ? VTServiceSummaryKind : TTServiceSummaryKind);
    // Stored before the save dialog, so a cancelled export still counts; service exports leave it
    // alone.
    if (s.Kind == 0) s.LastCustomer = customer;
    // The form only borrows the two datasets, and ExportToFile finishes before it goes out of
    // scope. It reads the customer's name again from the current row of Customers.
    TFExcel_Customer_Summary form(FMenu, kind, &s.Customers, &rows);
    form.ExportToFile();
}
