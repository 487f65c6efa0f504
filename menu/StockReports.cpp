// What the stock and well-site reports of the warehouse menu share: their set-up, the
// button bindings, the buy-sell rule, the product selection check and the print call.

#include "app/MyMessages.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "menu/WarehousesMenu.h"
#include "platform/report/Report.h"
#include "platform/ui/DBGrid.h"

#include <QDateTime>
#include <QLineEdit>

// Runs the report builders, then fills FReportHandlers, which maps a button's name to the method
// that runs its report. BuildTankReports adds its own two buttons to the same table, so they are
// not in the list below.
void TFWarehousesMenu::BuildStockReports()
{
    BuildHouseProductReports();
    BuildMonthlyReports();
    BuildTankReports();
    BuildReconciliationReports();
    BuildTransferReport();
    BuildAllWarehouseReports();
    BuildWellsiteReports();
    auto bind = [this](const char* name, void (TFWarehousesMenu::*handler)(QObject*)) {
        // The member pointer is captured by value, as bind's parameter is gone when the button is
        // used. The sender is passed on because handlers may need it, as the tank ones do for
        // their TReportGuard.
        FReportHandlers[QLatin1String(name)] = [this, handler](QObject* sender) { (this->*handler)(sender); };
    };
    bind("BtSiteReportOfAllProducts", &TFWarehousesMenu::BTHouseProductAllClick);
    bind("BtSiteReportOfAllProductsOfSelectedProduct", &TFWarehousesMenu::BtSiteReportOfAllProductsOfSelectedProductClick);
    bind("BtHistoryOfSelectedProduct", &TFWarehousesMenu::BtHistoryOfSelectedProductClick);
    bind("BtPrintDangerousGoodsReport", &TFWarehousesMenu::BtPrintDangerousGoodsReportClick);
    bind("BTPrintActiveSitesReport", &TFWarehousesMenu::BtPrintActiveSitesReportClick);
    bind("BtPrintActiveSitesReportwithEngineerInfo", &TFWarehousesMenu::BtPrintActiveSitesReportwithEngineerInfoClick);
    bind("BtMonthlyReportOfSelectedProduct", &TFWarehousesMenu::BtMonthlyReportOfSelectedProductClick);
    bind("BtMonthlyProductReportOfAllProducts", &TFWarehousesMenu::BtMonthlyProductReportOfAllProductsClick);
    bind("BtMonthlyProductReportOfAllProductsToExcel", &TFWarehousesMenu::BtMonthlyProductReportOfAllProductsToExcelClick);
    bind("BtTrackAProductReport", &TFWarehousesMenu::BtTrackAProductReportClick);
    bind("BTInTransitProductReport", &TFWarehousesMenu::BTInTransitProductReportClick);
    bind("BtMoved", &TFWarehousesMenu::BtMovedClick);
    bind("BtMovedProductAllProductWarehouses", &TFWarehousesMenu::BtMovedProductAllProductWarehousesClick);
    bind("BtNonMoving", &TFWarehousesMenu::BtNonMovingClick);
}

bool TFWarehousesMenu::MudCompanyOwnsItsStock() const
{
    const TQVN_Session& s = QVN_Login();
    // Compares ids only, so two equal ids give true even if both are zero.
    return s.CurrentMudUniqueNum == s.MudBuySellUniqueNum;
}

bool TFWarehousesMenu::ProductSelected()
{
    // Both are needed: a row still selected in the grid does not count once the lookup text is
    // cleared. The user has already been told when this returns false, so a caller only has to
    // stop.
    if (DBGridInventory->SelectedList().isEmpty() || ELookUpInventory->text().isEmpty()) {
        ShowMessageBox(QStringLiteral("First select a product"), mtInformation, mbOK);
        return false;
    }
    return true;
}

void TFWarehousesMenu::PrintStockReport(qvn::report::TppReport& report, const QString& stem)
{
    // The stamp is taken once and the full name kept, so the printed report and
    // LastStockReportName carry the same name. The caller opens the report's data first, as
    // DBGridTanksDblClick does.
    LastStockReportName = stem + ReportStamp(QDateTime::currentDateTime());
    PrintReport(LastStockReportName, report, QStringLiteral("Tk_UserPrinter"), QStringLiteral("Tk_UserTray"),
                QStringLiteral("Tk_UserCopies"));
}
