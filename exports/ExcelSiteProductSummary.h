#pragma once
// TFExcel_Site_Product_Summary_Excel: the product movements of the picked well sites,
// collected in the server's work table, as one sheet: a block of rows per product with a
// running quantity.  Rows are written as they come (constant memory), each held back until
// the next one shows whether a product ends under it.

#include "ThinNet/ThinClientDataSet.h"
#include "exports/ExcelExport.h"

class TFExcel_Site_Product_Summary_Excel : public TFExcelExport {
public:
    explicit TFExcel_Site_Product_Summary_Excel(TFWarehousesMenu* menu);

    bool ExportToFile();
    bool BuildWorkbook(const QString& file) override;

    /// One site's movements added to the work table, and the whole table.
    TThinClientDataSet ThinWellsiteProductsToFile, ThinWellsiteProductsToFileTemp;
    int RecordsWritten = 0;
};

/// The menu's well-site product summary: the first press shows the well-site grid, the next
/// collects every selected site (consuming the selection) and writes the workbook.
void BTWellsitesProductSummaryExcelClick(TFWarehousesMenu* menu, QObject* sender);
/// "Create Report of " + count + " Selected Wellsites" on the selection panel's print button.
void SetWellSitesSelectedCount(TFWarehousesMenu* menu);
