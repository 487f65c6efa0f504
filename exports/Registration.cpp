/*
 * Fills the export registry with callables under the names of menu handlers, so exports can be
 * started by name. Those registered here receive the menu as a plain QWidget, cast it to
 * TFWarehousesMenu and run their export only if the cast succeeds. Two further calls at the end
 * add the text file exports and the product reports.
 */
#include "exports/Registration.h"

#include "app/ExportRegistry.h"
#include "exports/CustomerPicker.h"
#include "exports/ExcelInventoryReconciliation.h"
#include "exports/ExcelSiteProductSummary.h"
#include "exports/ExcelStockLevels.h"
#include "exports/ExcelTicketSummary.h"
#include "exports/ProductReports.h"
#include "exports/ProductUsageSelection.h"
#include "exports/TextFileExport.h"
#include "menu/ReportGuard.h"
#include "menu/WarehousesMenu.h"

void RegisterExportsLayer()
{
    // The menu gathers the stock rows under its own report guard and then runs this.
    RegisterMenuExport(QStringLiteral("TFExcel_StockLevels.ExportToFile"), [](QWidget* menu, QObject*) {
        auto* m = qobject_cast<TFWarehousesMenu*>(menu);
        if (!m) return;
        TFExcel_StockLevels form(m);
        form.ExportToFile();
    });
    RegisterMenuExport(QStringLiteral("BtInventoryReconciliationExcelClick"), [](QWidget* menu, QObject* sender) {
        auto* m = qobject_cast<TFWarehousesMenu*>(menu);
        // The guard is a local, so it is held until ExportWarehouses has returned.
        // BtProductUsageClick, in contrast, takes its own guard and is registered without one.
        const TReportGuard guard(m, sender);
        if (!m || !guard) return;
        TFExcel_InventoryReconciliation form(m);
        form.ExportWarehouses();
    });
    RegisterMenuExport(QStringLiteral("BtProductUsageClick"), [](QWidget* menu, QObject* sender) {
        if (auto* m = qobject_cast<TFWarehousesMenu*>(menu)) BtProductUsageClick(m, sender);
    });
    RegisterMenuExport(QStringLiteral("UsageOptionsSetTitle"), [](QWidget* menu, QObject*) {
        if (auto* m = qobject_cast<TFWarehousesMenu*>(menu)) UsageOptionsSetTitle(m);
    });
    RegisterMenuExport(QStringLiteral("BTWellsitesProductSummaryExcelClick"), [](QWidget* menu, QObject* sender) {
        if (auto* m = qobject_cast<TFWarehousesMenu*>(menu)) BTWellsitesProductSummaryExcelClick(m, sender);
    });
    RegisterMenuExport(QStringLiteral("BtTicketSummaryExcelClick"), [](QWidget* menu, QObject* sender) {
        if (auto* m = qobject_cast<TFWarehousesMenu*>(menu)) BtTicketSummaryExcelClick(m, sender);
    });
    // One row per picker button: van is 0 for the BTTT names and 1 for the BTVT names, kind is 0
    // for ticket and 1 for service summaries.
    const struct {
        const char* handler;
        int van, kind;
    } pickers[] = {{"BTTTTicketSummaryPerCustClick", 0, 0}, {"BTTTServiceSummaryPerCustClick", 0, 1},
                   {"BTVTTicketSummaryPerCustClick", 1, 0}, {"BTVTServiceSummaryPerCustClick", 1, 1}};
    for (const auto& p : pickers) {
        // Copied by value because the callable outlives the local table that p refers to.
        const int van = p.van, kind = p.kind;
        RegisterMenuExport(QLatin1String(p.handler), [van, kind](QWidget* menu, QObject* sender) {
            if (auto* m = qobject_cast<TFWarehousesMenu*>(menu))
                TCustomerPicker::Of(m).SummaryPerCustClick(van, kind, sender);
        });
    }
    RegisterTextFileExports();
    RegisterProductReports();
}
