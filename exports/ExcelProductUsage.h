#pragma once
// TFExcel_ProductUsage: for each product of the saved selection, its usage per warehouse over
// twelve months, the last 30/60/90/365 days, the 30-day average and the stock on hand, with
// a sum row per product and, for delivery usage, the surplus over 30/60/90 days; optional
// stacked column charts of the monthly usage on their own sheets.

#include "ThinNet/ThinClientDataSet.h"
#include "exports/ExcelExport.h"

#include <functional>

class TFExcel_ProductUsage : public TFExcelExport {
public:
    explicit TFExcel_ProductUsage(TFWarehousesMenu* menu);

    /// Asks for the file and writes the workbook of the selection saved under SelectionKey.
    bool ExportToFile();
    bool BuildWorkbook(const QString& file) override;

    TThinClientDataSet ThinMonthlyRep_Product_Usage_Type;
    QString SelectionKey;
    /// Called after each product's status is shown, while events run (where an abort is seen).
    std::function<void(int index)> OnProductStatus;

    /// The usage type of the settings: its number (1 DT-CT, 2 AT, 3 MR, 4 PR), the title
    /// suffixes and file-name stems of every chosen type.
    struct TUsageType {
        int Number = 1;
        QString TitleSuffix, Stem;
    };
    static TUsageType UsageType();

private:
    void Body(qvn::xlsx::TXlsxWorkbook& book, qvn::xlsx::TXlsxSheet& sheet);
};
