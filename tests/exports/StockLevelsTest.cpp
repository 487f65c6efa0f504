// The workbook frame and the stock levels workbook against a real thinserver: file names,
// titles and ranges as tables, then the workbook written from a small fixture in the
// server's stock work table (and from the menu on the demo data) and read back cell by cell.

#include "ExportsFixture.h"

#include "app/DataRoutines.h"
#include "app/ExportRegistry.h"
#include "app/MyMessages.h"
#include "app/ReportPrinting.h"
#include "exports/ExcelStockLevels.h"
#include "exports/TextFileExport.h"
#include "platform/ui/ColorSpeedButton.h"

#include <QFile>
#include <QListWidget>
#include <QProgressBar>

using namespace qvn::xlsx;

// Runs the export frame with a null first argument in place of the menu and fixes the two globals
// its texts depend on, the session's mud name and the server clock. Both are put back by hand
// inside the body, not by a guard, so the checks are EXPECTs: an ASSERT that returned early would
// leave the changed values to later tests.
TEST(ExcelFrame, ProposedNamesTitlesAndRanges)
{
    TQVN_Session& s = QVN_Login();
    const QString savedName = s.CurrentMudName;
    TFExcelExport form(nullptr, QStringLiteral("FExcel_StockLevels"), QStringLiteral("Excel Product Levels"));
    const std::pair<const char*, const char*> names[] = {
        {"ACME FLUIDS LTD", "ACME.StockLevels.2024-03-05.xlsx"},
        {"SOLO", "SOLO.StockLevels.2024-03-05.xlsx"},
        {"A/B\\C:D*E?F[G]H LTD", "ABCDEFGH.StockLevels.2024-03-05.xlsx"},
        {"../ETC X", "..ETC.StockLevels.2024-03-05.xlsx"},
    };
    for (const auto& [mud, file] : names) {
        s.CurrentMudName = QLatin1String(mud);
        EXPECT_EQ(form.ProposedName(QStringLiteral(".StockLevels.%4.4d-%2.2d-%2.2d"), QDate(2024, 3, 5)),
                  QLatin1String(file))
            << mud;
    }
    s.CurrentMudName = savedName;

    // With the clock at 14:15:09 on March 5, a title for March 5 carries the time as "02:15:09
    // PM". The title for February 29 below carries the date alone, because that is not the clock's
    // day.
    ExcelServerClock() = [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 15, 9)); };
    form.ReadDates(QDate(2024, 3, 5));
    EXPECT_EQ(form.TitleText(QStringLiteral("Product Levels as of "), QDate(2024, 3, 5)),
              "Product Levels as of March 05, 2024 MST 02:15:09 PM");
    EXPECT_EQ(form.TitleText(QStringLiteral("Product Levels as of "), QDate(2024, 2, 29)),
              "Product Levels as of February 29, 2024");
    ExcelServerClock() = [] { return QDateTime(QDate(2024, 3, 5), QTime(9, 5, 0)); };
    // A null date makes ReadDates fall back to the server clock's day, so ReportEndDate becomes
    // 2024-03-05. The clock was changed just before, and the title must now show the new time,
    // 09:05:00 AM, with its leading zero.
    form.ReadDates(QDate());
    EXPECT_EQ(form.ReportEndDate, QDate(2024, 3, 5));
    EXPECT_EQ(form.TitleText(QStringLiteral("X "), form.ReportEndDate), "X March 05, 2024 MST 09:05:00 AM");
    ExcelServerClock() = nullptr;

    // Columns and rows count from 1, in the order first column, first row, last column, last row.
    // The table covers the step from one letter to two: 26 is Z, 27 is AA, 52 is AZ, and 702 (26 +
    // 26 * 26) is ZZ, the last two-letter column.
    const std::tuple<int, int, int, int, const char*> ranges[] = {
        {5, 7, 9, 7, "E7:I7"}, {1, 5, 26, 9, "A5:Z9"}, {27, 1, 52, 1, "AA1:AZ1"}, {1, 2, 702, 3, "A2:ZZ3"}};
    for (const auto& [c1, r1, c2, r2, text] : ranges)
        EXPECT_EQ(TFExcelExport::ConvertToRange(c1, r1, c2, r2), QLatin1String(text));
}

class StockLevelsTest : public ExportsFixture {
protected:
    /// Two warehouse blocks of the same four products in the stock work table.
    void FillStock(bool allZero = false)
    {
        // Rows of an earlier fill are removed first, so the export sees just the eight rows
        // inserted below: four products for each of two warehouses.
        ExecSQLAndCommit(QStringLiteral("DELETE FROM WAREHOUSEMUDSTOCK_TEMP"));
        struct Row {
            const char *name, *code, *danger;
            double weight, total, north, nisku;
        } rows[] = {
            {"=ACID BLEND", "AB1", "T", 25, 12, 10, 2},
            {"BARITE", "B40", "F", 40, 1.5, 1.5, 0},
            {"GEL", "G1", "F", 50, 0.5, 0.5, 0},
            {"LIME", "L1", "F", 22.68, 2500.25, 0, 2500.25},
        };
        // The first house has the higher key, 7 against 1, so column order in the workbook shows
        // whether the export keeps the order of the rows (NORTH in column E) or sorts by key.
        const std::tuple<const char*, const char*, int> houses[] = {{"NORTH YARD DEPOT", "EDMONTON", 7},
                                                                    {"NISKU WAREHOUSE", "NISKU", 1}};
        int h = 0;
        for (const auto& [house, city, key] : houses) {
            // The places are filled from the lowest number up: the key takes %1, the four texts %2
            // to %5 in one call, then weight, danger flag, total and the warehouse's own amount.
            // The closing "2, 4" states the number of warehouses and products, so it must change
            // along with the two tables above.
            for (const Row& r : rows)
                ExecSQLAndCommit(
                    QStringLiteral("INSERT INTO WAREHOUSEMUDSTOCK_TEMP (HOUSE_UNIQUENUM, HOUSE_NAME, CITY, PROVINCE, "
                                   "PROD_GROUP, PROD_NAME, PROD_CODE, UNITWEIGHT, DANGEROUSGOODS, TOTAL, INVENTC, "
                                   "WAREHOUSE_COUNT, PRODUCT_COUNT) VALUES (%1, '%2', '%3', 'AB', 'G', '%4', '%5', %6, "
                                   "'%7', %8, %9, 2, 4)")
                        .arg(key)
                        .arg(QLatin1String(house), QLatin1String(city), QLatin1String(r.name), QLatin1String(r.code))
                        .arg(r.weight)
                        .arg(QLatin1String(r.danger))
                        .arg(allZero ? 0 : r.total)
                        .arg(allZero ? 0 : (h == 0 ? r.north : r.nisku)));
            ++h;
        }
        // The export reads the menu's data set, so it is opened once the rows are in. A failed
        // ASSERT here returns from this helper alone, which is why callers wrap FillStock in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(ThinOpen(&Menu().ThinWareHoUseMudStockTemp, {}));
    }
};

TEST_F(StockLevelsTest, WorkbookReadsBackCellByCell)
{
    REQUIRE_KIND(TRoadKind::Superuser, "its rows are planted in the connection's own stock work table, which only the superuser's free SQL writes");
    ASSERT_NO_FATAL_FAILURE(MudCoReps("ADMIN"));
    ASSERT_NO_FATAL_FAILURE(FillStock());
    Menu().ReportEndDate = QDate(2024, 3, 5);
    Answer = Dir.filePath(QStringLiteral("levels.xlsx"));
    TMessageBoxRecorder boxes;
    TFExcel_StockLevels form(&Menu());
    ASSERT_TRUE(form.ExportToFile());

    ASSERT_EQ(Asked.size(), 1);
    EXPECT_EQ(Asked[0].FileName, "NORTHERN.StockLevels.2024-03-05.xlsx");
    EXPECT_EQ(Asked[0].Title, "NORTHERN MUD LTD Product Levels");
    EXPECT_EQ(Asked[0].Filter, "Excel files (*.xls;*.xlsx");
    // The chosen file's folder is remembered under the form's name, without the file name itself.
    EXPECT_EQ(ReadRegistryString(QStringLiteral("FExcel_StockLevels")), Dir.path());
    EXPECT_EQ(LogLines(), (QStringList{"Created Excel file: " + Answer, "Finished"})) << LogLines().join("|").toStdString();
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].Text, "Excel Product Levels Report completed\r\rA copy of this report is already saved "
                                     "\rin your folder " + Dir.path() + "\ras " + Answer);
    EXPECT_EQ(Opened, QStringList{Answer});

    const TXlsxReader r(Answer);
    ASSERT_TRUE(r.Ok()) << r.Error().toStdString();
    EXPECT_EQ(r.SheetNames(), QStringList{"QVN Data"});
    const TReadSheet& s = *r.Sheet(QStringLiteral("QVN Data"));
    EXPECT_EQ(s.Orientation, "landscape");
    // Rows 1 to 4 repeat at the top of each printed page. Together with a fit of 1 page wide and 0
    // high, where 0 leaves the height open, a long product list runs over several pages that all
    // show the headers.
    EXPECT_EQ(s.PrintTitles, "'QVN Data'!$1:$4");
    EXPECT_EQ(s.OddFooter, "&C&BPage &P of &N");
    EXPECT_DOUBLE_EQ(s.TopMargin, 0.5125);
    EXPECT_EQ(s.FitToWidth, 1);
    EXPECT_EQ(s.FitToHeight, 0);
    EXPECT_EQ(s.ActiveCell, "A4");
    EXPECT_EQ(s.RowHeights.value(1), 30);
    // The mud company's logo at A1: twice as wide as rows 1 to 3 are high (30 + 15 + 15).
    EXPECT_TRUE(s.HasDrawing);
    const QStringList extent = s.PictureExtent.split(',');
    ASSERT_EQ(extent.size(), 2);
    // The picture's size is stored in EMU, 12700 to a point, so 120 by 60 points is 1524000 by
    // 762000. The tolerance of 9525 EMU is one pixel at 96 dpi, room for rounding to whole pixels.
    EXPECT_NEAR(extent[0].toDouble(), 120 * 12700, 9525);
    EXPECT_NEAR(extent[1].toDouble(), 60 * 12700, 9525);

    const TReadCell title = s.Cell(QStringLiteral("B1"));
    EXPECT_EQ(title.Value, "Product Levels as of March 05, 2024 MST 02:15:09 PM");
    EXPECT_EQ(title.FontName, "Calibri");
    EXPECT_EQ(title.FontSize, 18);
    EXPECT_TRUE(title.Bold);
    EXPECT_EQ(title.FontColor, "000080");
    EXPECT_EQ(title.VAlign, "top");

    // Headers: products, then a column per warehouse in data order.
    const std::tuple<const char*, const char*, const char*> headers[] = {
        {"A4", "Product", "left"}, {"B4", "Code", "right"}, {"C4", "Weight", "center"}, {"D4", "Total", "center"},
        {"E2", "NORTH", "center"}, {"E3", "EDMONTON", "center"}, {"E4", "AB", "center"}, {"F2", "NISKU", "center"},
        {"F3", "NISKU", "center"}, {"F4", "AB", "center"}};
    // A warehouse heads its column with the first word of its name in row 2, its city in row 3 and
    // its province in row 4. NORTH YARD DEPOT is thus "NORTH", "EDMONTON", "AB". The font is
    // checked for row 4 alone.
    for (const auto& [cell, text, align] : headers) {
        const TReadCell c = s.Cell(QLatin1String(cell));
        EXPECT_EQ(c.Value, QLatin1String(text)) << cell;
        EXPECT_EQ(c.HAlign, QLatin1String(align)) << cell;
        if (QLatin1String(cell).endsWith('4')) {
            EXPECT_TRUE(c.Bold) << cell;
            EXPECT_EQ(c.FontSize, 10.5) << cell;
            EXPECT_EQ(c.FontColor, "000080") << cell;
        }
    }

    // A name starting with "=" is text; dangerous goods red and bold.
    const TReadCell a5 = s.Cell(QStringLiteral("A5"));
    // Type "s" is a shared string. Had the name been written as a formula, a spreadsheet would try
    // to calculate "=ACID BLEND" instead of showing it.
    EXPECT_EQ(a5.Type, "s");
    EXPECT_EQ(a5.Value, "=ACID BLEND");
    EXPECT_TRUE(a5.Formula.isEmpty());
    EXPECT_TRUE(a5.Bold);
    EXPECT_EQ(a5.FontColor, "FF0000");
    EXPECT_EQ(s.Cell(QStringLiteral("B5")).FontColor, "800080");
    EXPECT_EQ(s.Cell(QStringLiteral("C5")).FontColor, "008000");
    // Row 7 belongs to LIME, though it is the fourth product: GEL's row is dropped and LIME moves
    // up without leaving a gap.
    EXPECT_EQ(s.Cell(QStringLiteral("C7")).Number(), 22.68);

    // Rows kept by the rounded total: 1.5 keeps BARITE, 0.5 drops GEL; LIME follows.
    struct Row {
        const char* name;
        double total;
        const char *e, *f;  // shown amounts, empty for none
    } rows[] = {{"=ACID BLEND", 12, "10", "2"}, {"BARITE", 1.5, "1.5", ""}, {"LIME", 2500.25, "", "2500.25"}};
    int row = 5;
    for (const Row& x : rows) {
        const QString R = QString::number(row);
        EXPECT_EQ(s.Text("A" + R), QLatin1String(x.name));
        const TReadCell d = s.Cell("D" + R);
        // The total is a live formula over the warehouse columns, stored with its calculated
        // value: row 5 holds SUM(E5:F5) and 12, from 10 and 2. Readers that don't calculate still
        // find the number. A warehouse without stock has an empty cell, not a zero.
        EXPECT_EQ(d.Formula, "SUM(E" + R + ":F" + R + ")");
        EXPECT_DOUBLE_EQ(d.Number(), x.total) << x.name;
        EXPECT_EQ(d.NumberFormat, "?,???.???");
        EXPECT_TRUE(d.Bold);
        EXPECT_EQ(d.FontColor, "000080");
        EXPECT_EQ(s.Text("E" + R), QLatin1String(x.e)) << x.name;
        EXPECT_EQ(s.Text("F" + R), QLatin1String(x.f)) << x.name;
        for (const char* col : {"A", "D", "F"}) EXPECT_EQ(s.Cell(col + R).Border[2], "thin") << col << row;
        ++row;
    }
    EXPECT_EQ(s.Cell(QStringLiteral("F7")).NumberFormat, "#,###.00");
    EXPECT_FALSE(s.Cells.contains(QStringLiteral("A8")));
    // Fitted from row 2: column A to the longest name, not the 50 it first had, yet no
    // narrower than the logo over the title in B1.
    EXPECT_LT(s.ColumnWidths.value(1), 30);
    // The width is turned into points after taking off 0.71 of a character, and compared with 120,
    // the logo's width checked above. A narrower column would let the logo cover the title in B1.
    EXPECT_GE(qvn::xlsx::TXlsxSheet::WidthPoints(s.ColumnWidths.value(1) - 0.71), 120);
    // The totals' "?,???.???" keeps a digit's room in every place: the column fits nine
    // characters, not the few digits a total has.
    EXPECT_GT(s.ColumnWidths.value(4), 8);
    ReadElsewhere(Answer);
}

// With FillStock(true) all totals are 0, so the rounding rule keeps no product. The export still
// succeeds, writes the header rows and shows its one message; below the headers there is neither a
// name nor a total formula.
TEST_F(StockLevelsTest, NoKeptProductStillSavesTheHeaders)
{
    REQUIRE_KIND(TRoadKind::Superuser, "its rows are planted in the connection's own stock work table, which only the superuser's free SQL writes");
    ASSERT_NO_FATAL_FAILURE(MudCoReps("ADMIN"));
    ASSERT_NO_FATAL_FAILURE(FillStock(true));
    Answer = Dir.filePath(QStringLiteral("empty.xlsx"));
    TMessageBoxRecorder boxes;
    TFExcel_StockLevels form(&Menu());
    ASSERT_TRUE(form.ExportToFile());
    const TXlsxReader r(Answer);
    ASSERT_TRUE(r.Ok());
    const TReadSheet& s = *r.Sheet(QStringLiteral("QVN Data"));
    EXPECT_EQ(s.Text(QStringLiteral("A4")), "Product");
    EXPECT_EQ(s.Text(QStringLiteral("F2")), "NISKU");
    EXPECT_TRUE(s.Text(QStringLiteral("A5")).isEmpty());
    EXPECT_TRUE(s.Cell(QStringLiteral("D5")).Formula.isEmpty());
    EXPECT_EQ(boxes.Calls().size(), 1u);
}

TEST_F(StockLevelsTest, UnwritableTargetOrCancelNamesNoFile)
{
    REQUIRE_KIND(TRoadKind::Superuser, "its rows are planted in the connection's own stock work table, which only the superuser's free SQL writes");
    ASSERT_NO_FATAL_FAILURE(MudCoReps("ADMIN"));
    ASSERT_NO_FATAL_FAILURE(FillStock());
    // Two different failures are covered: "gone" is a folder that does not exist, and "plain" is
    // an ordinary file standing where a folder is needed.
    QFile plain(Dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    for (const QString& target : {Dir.filePath(QStringLiteral("gone/levels.xlsx")), Dir.filePath(QStringLiteral("plain/levels.xlsx"))}) {
        // The log is emptied on each pass, since LogLines is compared as a whole and the first
        // target's lines would otherwise show up in the second's.
        Menu().ExportListBox->clear();
        Answer = target;
        TMessageBoxRecorder boxes;
        TFExcel_StockLevels form(&Menu());
        EXPECT_FALSE(form.ExportToFile());
        ASSERT_EQ(boxes.Calls().size(), 1u) << target.toStdString();
        EXPECT_TRUE(boxes.Calls()[0].Text.startsWith("Cannot write Excel file " + target + "\r"));
        EXPECT_EQ(boxes.Calls()[0].DialogType, mtError);
        EXPECT_EQ(LogLines(), (QStringList{"Cannot write Excel file " + target, "Finished"}));
        EXPECT_FALSE(QFile::exists(target));
    }
    // Cancelled: nothing built, nothing logged.
    Menu().ExportListBox->clear();
    // An empty answer stands for Cancel in the save dialog. The last check, on Opened, covers the
    // two failed targets as well, because that list is not emptied in between.
    Answer.clear();
    TMessageBoxRecorder boxes;
    TFExcel_StockLevels form(&Menu());
    EXPECT_FALSE(form.ExportToFile());
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_TRUE(LogLines().isEmpty());
    EXPECT_TRUE(Opened.isEmpty());
}

TEST_F(StockLevelsTest, MenuButtonWritesTheDemoStockAndRefusesWhileAnotherRuns)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    Answer = Dir.filePath(QStringLiteral("demo.xlsx"));
    {
        // The flag is raised by hand as if another report were running. The button must then
        // return before the save dialog and without a message, which is why Asked holds just one
        // request after the second press.
        ReportInProgress = true;
        TMessageBoxRecorder boxes;
        Menu().RunReportButton(QStringLiteral("BtInventoryReconciliationAllWarehousestoExcelFileShort"), nullptr);
        ReportInProgress = false;
        EXPECT_TRUE(Asked.isEmpty());
        EXPECT_TRUE(boxes.Calls().empty());
    }
    TMessageBoxRecorder boxes;
    Menu().RunReportButton(QStringLiteral("BtInventoryReconciliationAllWarehousestoExcelFileShort"), nullptr);
    EXPECT_FALSE(ReportInProgress);
    ASSERT_EQ(Asked.size(), 1);
    ASSERT_TRUE(QFile::exists(Answer)) << LogLines().join('\n').toStdString();
    EXPECT_EQ(LogLines().first(), "Collecting Product Level Data");
    // The last two lines are compared, so progress lines in the middle of the log may change
    // freely.
    EXPECT_EQ(LogLines().mid(LogLines().size() - 2), (QStringList{"Created Excel file: " + Answer, "Finished"}));

    // Every kept product's row sums the warehouses' cells of the same row.
    const TXlsxReader r(Answer);
    ASSERT_TRUE(r.Ok());
    const TReadSheet& s = *r.Sheet(QStringLiteral("QVN Data"));
    EXPECT_EQ(s.Text(QStringLiteral("E2")), "GRANDE");
    int rows = 0;
    // The loop ends at the first row with no cell in column A, and the count checked after it
    // keeps an empty sheet from passing. The nearbyint check is the keeping rule itself: halves go
    // to the even number, so 0.5 gives 0 and 1.5 gives 2.
    for (int row = 5; s.Cells.contains("A" + QString::number(row)); ++row, ++rows) {
        const QString R = QString::number(row);
        double sum = 0;
        for (const QString col : {"E", "F"}) sum += s.Cell(col + R).Number();
        EXPECT_NEAR(s.Cell("D" + R).Number(), sum, 1e-9) << row;
        EXPECT_NE(std::nearbyint(sum), 0) << row;
    }
    EXPECT_GT(rows, 0);
}

TEST_F(StockLevelsTest, MenuButtonStartsFromAFreshLogOfAllProducts)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    TFWarehousesMenu& m = Menu();
    // What a dangerous-goods report, a finished text export and a rebalance left behind.
    m.StockReportVariant = QStringLiteral("T");
    // Called for what it sets up on the menu: the progress bar looked up on the next line belongs
    // to the text export.
    TTextFileExport::Of(&m);
    auto* bar = m.findChild<QProgressBar*>(QStringLiteral("ExportListBar"));
    ASSERT_TRUE(bar);
    bar->setRange(0, 10);
    bar->setValue(10);
    m.BtRebalance->show();

    // Seen when the file name is asked: the rows are gathered by then.
    QString variant;
    int barValue = -1;
    bool rebalanceHidden = false;
    QStringList log;
    // This replaces the dialog to look at the menu in the middle of a run, and its empty answer
    // cancels, so no workbook is written. It holds references to the locals above, so it must not
    // be called once the test has returned.
    ExcelSaveDialog() = [&](const TExcelSaveRequest& r) {
        Asked << r;
        variant = m.StockReportVariant;
        barValue = bar->value();
        rebalanceHidden = m.BtRebalance->isHidden();
        log = LogLines();
        return QString();
    };
    TMessageBoxRecorder boxes;
    m.RunReportButton(QStringLiteral("BtInventoryReconciliationAllWarehousestoExcelFileShort"), nullptr);
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_EQ(variant, "%");
    EXPECT_EQ(barValue, 0);
    EXPECT_TRUE(rebalanceHidden);
    EXPECT_EQ(log, QStringList{"Collecting Product Level Data"});
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(StockLevelsTest, MissingOrBrokenLogoLeavesNoPictureAndSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    // Key 11 gets five bytes that form no picture, with a matching size, while key 12 has no logo
    // at all. For the broken one just the start of the log line is compared, as the reason after
    // the colon is left open.
    AsOwner(QStringLiteral("UPDATE MUDCOMPANIES SET LOGO = x'0102030405', LOGOSIZE = 5, "
                           "LOGODATE = TIMESTAMP '2024-02-01 00:00:00' WHERE MUD_UNIQUENUM = 11"));
    const std::pair<int, const char*> cases[] = {{12, "No logo in the workbook: none stored"},
                                                 {11, "No logo in the workbook: "}};
    for (const auto& [key, line] : cases) {
        Menu().ExportListBox->clear();
        TFExcelExport form(&Menu(), QStringLiteral("FExcel_StockLevels"), QStringLiteral("Excel Product Levels"));
        TXlsxWorkbook book;
        TXlsxSheet& sheet = book.AddSheet(QStringLiteral("QVN Data"));
        form.PlaceLogo(sheet, lkMud, key);
        EXPECT_FALSE(sheet.HasPicture()) << key;
        ASSERT_EQ(LogLines().size(), 1) << key;
        EXPECT_TRUE(LogLines()[0].startsWith(QLatin1String(line))) << LogLines()[0].toStdString();
        // Row 1 keeps its height of 30 without a picture, so the sheet's layout does not depend on
        // the logo.
        EXPECT_EQ(sheet.RowHeight(1), 30);
    }
}
