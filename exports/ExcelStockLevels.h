#pragma once
// TFExcel_StockLevels: the stock of every product in every warehouse of the mud company,
// products down the sheet, warehouses across and a total per product in front, from the
// menu's ThinWareHoUseMudStockTemp (one block of the same product rows per warehouse).

#include "exports/ExcelExport.h"

class TFExcel_StockLevels : public TFExcelExport {
public:
    explicit TFExcel_StockLevels(TFWarehousesMenu* menu);

    /// Asks for the file and writes the workbook; true when it was saved.  Expects the
    /// menu's ThinWareHoUseMudStockTemp open with rows.
    bool ExportToFile();
    bool BuildWorkbook(const QString& file) override;

    int WarehouseCount = 0, ProductCount = 0;

private:
    void Body(qvn::xlsx::TXlsxSheet& sheet);
};
