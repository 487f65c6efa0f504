/*
 * Writes the menu's stock data set to one sheet, with a row per product, a column per warehouse
 * and a total column in front. BuildWorkbook prepares the page and title, Body fills the grid, and
 * the file is saved only after that. Body makes a single forward pass, so the records must come
 * warehouse by warehouse with the products in the same order each time.
 */
#include "exports/ExcelStockLevels.h"

#include "app/Session.h"
#include "menu/WarehousesMenu.h"

#include <cmath>

using namespace qvn::xlsx;

TFExcel_StockLevels::TFExcel_StockLevels(TFWarehousesMenu* menu)
    : TFExcelExport(menu, QStringLiteral("FExcel_StockLevels"), QStringLiteral("Excel Product Levels"))
{
}

bool TFExcel_StockLevels::ExportToFile()
{
    return RunSingleWorkbook(Menu->ReportEndDate, QStringLiteral(".StockLevels.%4.4d-%2.2d-%2.2d"),
                             QStringLiteral(" Product Levels"), QStringLiteral("Finished"));
}

// The completion message is shown only after a successful save; a failed one returns false.
bool TFExcel_StockLevels::BuildWorkbook(const QString& file)
{
    TXlsxWorkbook book;
    TXlsxSheet& sheet = book.AddSheet(QStringLiteral("QVN Data"));
    SetUpPage(sheet, true, QStringLiteral("$1:$4"));
    PlaceLogo(sheet, lkMud, QVN_Login().CurrentMudUniqueNum);
    WriteTitle(sheet, 1, 2, TitleText(QStringLiteral("Product Levels as of "), ReportEndDate));
    Body(sheet);
    if (!Save(book, file)) return false;
    ShowCompleted(file);
    return true;
}

void TFExcel_StockLevels::Body(TXlsxSheet& sheet)
{
    TDataSet& data = Menu->ThinWareHoUseMudStockTemp;
    auto text = [&data](const char* field) { return data.FieldByName(QLatin1String(field))->AsString(); };
    auto number = [&data](const char* field) { return data.FieldByName(QLatin1String(field))->AsFloat(); };

    sheet.SetText(4, 1, QStringLiteral("Product"));
    sheet.Select(4, 1);
    sheet.SetText(4, 2, QStringLiteral("Code"));
    sheet.SetText(4, 3, QStringLiteral("Weight"));
    sheet.SetText(4, 4, QStringLiteral("Total"));

    data.First();
    // Both counts are read from the first record and fix the block size for the whole pass.
    WarehouseCount = data.FieldByName(QStringLiteral("WAREHOUSE_COUNT"))->AsInteger();
    ProductCount = data.FieldByName(QStringLiteral("PRODUCT_COUNT"))->AsInteger();
    int lastCol = 4, lastRow = 0;
    for (int i = 1; i <= WarehouseCount && !data.Eof(); ++i) {
        // Columns 1 to 4 hold product, code, weight and total, so the first warehouse is column 5.
        const int col = 4 + i;
        sheet.SetText(2, col, FirstWord(text("HOUSE_NAME")));
        sheet.SetText(3, col, text("CITY"));
        sheet.SetText(4, col, text("PROVINCE"));
        lastCol = col;
        // The first warehouse also does the work needed once: header formats here, and product
        // names, codes and weights below.
        if (i == 1) {
            sheet.Format(QStringLiteral("A4:AH4"), TXlsxFormat{.FontName = QStringLiteral("Calibri"), .FontSize = 10.5,
                                                               .Bold = true, .FontColor = 8388608, .HAlign = xlCenter});
            sheet.Format(QStringLiteral("A2:BH4"), TXlsxFormat{.HAlign = xlCenter});
            sheet.Format(QStringLiteral("A4:A4"), TXlsxFormat{.HAlign = xlLeft});
            sheet.Format(QStringLiteral("B4:B4"), TXlsxFormat{.HAlign = xlRight});
            sheet.SetColumnWidth(1, 50);
            sheet.FormatColumn(4, TXlsxFormat{.Bold = true, .FontColor = 8388608});
        }
        // Restarts for each warehouse and counts kept products only. Rows line up across columns
        // only because a product's TOTAL is expected to be the same in every block.
        int n = 0;
        for (int k = 0; k < ProductCount && !data.Eof(); ++k) {
            // Halves round to the even number, so a total of 0.5 keeps no row.
            if (std::nearbyint(number("TOTAL")) != 0) {
                ++n;
                const int row = 4 + n;
                if (i == 1) {
                    sheet.SetText(row, 1, text("PROD_NAME"));
                    if (text("DANGEROUSGOODS") == QLatin1String("T"))
                        sheet.FormatCell(row, 1, TXlsxFormat{.Bold = true, .FontColor = 255});
                    sheet.SetText(row, 2, text("PROD_CODE"));
                    sheet.FormatCell(row, 2, TXlsxFormat{.FontColor = 8388736});
                    sheet.SetNumber(row, 3, number("UNITWEIGHT"));
                    sheet.FormatCell(row, 3, TXlsxFormat{.FontColor = 32768});
                }
                // A zero quantity leaves the cell empty, though the product keeps its row.
                if (text("INVENTC") != QLatin1String("0"))
                    sheet.SetPatternNumber(row, col, number("INVENTC"), QStringLiteral("#,###.###"));
                lastRow = row;
            }
            // Skipped products must be stepped over too, or the next warehouse would start in the
            // wrong block.
            data.Next();
            ProcessEvents();
        }
    }
    for (int r = 5; r <= lastRow; ++r) {
        double sum = 0;
        // Starts at column 5 to leave out the total itself; empty cells are passed over. The sum
        // accompanies the formula: 12 and 3.5 give 15.5 beside a SUM over columns 5 and 6.
        for (int c = 5; c <= lastCol; ++c)
            if (const TXlsxCell* cell = sheet.Cell(r, c); cell && cell->Type == TXlsxCell::Number) sum += cell->NumberValue;
        sheet.SetFormula(r, 4, QStringLiteral("=SUM(") + ConvertToRange(5, r, lastCol, r) + QLatin1Char(')'), sum);
        sheet.FormatCell(r, 4, TXlsxFormat{.NumberFormat = QStringLiteral("?,???.???")});
    }
    // Without a kept product the sheet still carries its headers.
    if (lastRow >= 5) {
        TXlsxFormat borders;
        borders.Borders(xlContinuous);
        sheet.Format(ConvertToRange(1, 5, lastCol, lastRow), borders);
    }
    // With no kept product lastRow is 0, so the range ends at header row 4.
    sheet.AutoFit(ConvertToRange(1, 2, lastCol, std::max(lastRow, 4)));
    KeepLogoLeftOf(sheet, 2);
}
