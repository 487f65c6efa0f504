// The well-site product summary: the workbook from a small fixture in the server's work table
// read back (blocks per product, running totals, borders, abort), and the menu's two presses.

#include "ExportsFixture.h"

#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "exports/ExcelSiteProductSummary.h"
#include "platform/ui/DBGrid.h"
#include "statements/StatementRegistry.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace qvn::xlsx;

// Two tests plant their rows directly in the work table to get exact figures; the other two let
// the menu collect rows from the demo data and compare counts and states.
class SiteProductSummaryTest : public ExportsFixture {
protected:
    void FillMoves()
    {
        // The table is emptied first, since rows left in it would end up in the workbook and shift
        // the expected ones.
        ExecSQLAndCommit(StatementText(QStringLiteral("Delete_WELLSITE_PRODUCTS_TO_FILE_TEMP")));
        // The weight 25 row is entered last but must come out first, which shows that the export
        // sorts. Its balance is 0 despite a debit of 1234.5, so the workbook has to take the
        // balance from the table rather than work it out from debit and credit.
        const char* rows[] = {
            "'BARITE', 'B40', 40, 'F', '01-02-003-04W5', 'BOREAL 1', '2026-01-05', 'T', '2026-02-01', 'BOREAL OIL CORP', 10, 0, 10",
            "'BARITE', 'B40', 40, 'F', '01-02-003-04W5', 'BOREAL 1', '2026-01-05', 'T', '2026-02-01', 'BOREAL OIL CORP', 0, 4, -4",
            "'BARITE', 'B40', 40, 'F', '16-36-050-10W5', 'ASPEN 7', '2026-03-01', 'F', NULL, 'ASPEN ENERGY LTD', 2.5, 0, 2.5",
            "'BARITE', 'B40', 25, 'T', '16-36-050-10W5', 'ASPEN 7', '2026-03-01', 'F', NULL, 'ASPEN ENERGY LTD', 1234.5, 0, 0",
        };
        for (const char* r : rows)
            ExecSQLAndCommit(QStringLiteral("INSERT INTO WELLSITE_PRODUCTS_TO_FILE_TEMP (PRODUCT_NAME, PRODUCT_CODE, "
                                            "UNIT_WEIGHT, DANGEROUSGOODS, LSD, WELLNAME, SPUD_DATE, COMPLETED, COMP_DATE, "
                                            "CUST_NAME, DEBIT, CREDIT, BALANCE) VALUES (") +
                             QLatin1String(r) + QLatin1Char(')'));
    }
};

TEST_F(SiteProductSummaryTest, BlocksPerProductWithRunningTotals)
{
    REQUIRE_KIND(TRoadKind::Superuser, "its rows are planted in the connection's own temporary table, which only the superuser's free SQL writes");
    ASSERT_NO_FATAL_FAILURE(MudCoReps("ADMIN"));
    ASSERT_NO_FATAL_FAILURE(FillMoves());
    // Only the start is set, so the title runs from 2026 to the earlier date the fixture supplies.
    // The planted rows are still all written: the period appears in the heading and does not
    // filter them.
    Menu().ReportStartDate = QDate(2026, 1, 1);
    Answer = Dir.filePath(QStringLiteral("sites.xlsx"));
    TMessageBoxRecorder boxes;
    TFExcel_Site_Product_Summary_Excel form(&Menu());
    ASSERT_TRUE(form.ExportToFile());
    EXPECT_EQ(form.RecordsWritten, 4);
    EXPECT_EQ(Asked[0].Filter, "Excel Import files (*.xlsx");
    EXPECT_EQ(Asked[0].Title, "NORTHERN MUD LTD Sites Products Import files");
    // Only the beginning and the end of the proposed name are checked, which leaves the part
    // between them open.
    EXPECT_TRUE(Asked[0].FileName.startsWith("NORTHERN.NISKU."));
    EXPECT_TRUE(Asked[0].FileName.endsWith(".2024-03-05.xlsx"));
    EXPECT_EQ(Menu().LbSelection_Status->text(), "Processing Completed.");
    EXPECT_EQ(LogLines(), (QStringList{"Created Excel file: " + Answer, ""}));

    const TXlsxReader r(Answer);
    ASSERT_TRUE(r.Ok()) << r.Error().toStdString();
    const TReadSheet& s = *r.Sheet(QStringLiteral("QVN Data"));
    EXPECT_EQ(s.Orientation, "portrait");
    EXPECT_EQ(s.PrintTitles, "'QVN Data'!$1:$5");
    EXPECT_EQ(s.RowHeights.value(1), 30);
    EXPECT_EQ(s.Text(QStringLiteral("B1")),
              "Well Site Product Summary from January 01, 2026  till March 05, 2024 MST 02:15:09 PM");
    EXPECT_EQ(s.Text(QStringLiteral("B2")), "Mud Company: ");
    EXPECT_EQ(s.Text(QStringLiteral("E2")), "NORTHERN MUD LTD");
    EXPECT_EQ(s.Text(QStringLiteral("B3")), "Warehouse: ");
    EXPECT_EQ(s.Cell(QStringLiteral("E3")).FontSize, 14);
    // Column A fits the short product names, yet the logo (120 points) ends before the
    // labels in B: the column is kept as wide as the picture.
    EXPECT_TRUE(s.HasDrawing);
    // A column without a stored width counts as 8.43, Excel's default. The 0.71 of padding is
    // taken off before the width is converted to points.
    EXPECT_GE(qvn::xlsx::TXlsxSheet::WidthPoints(s.ColumnWidths.value(1, 8.43) - 0.71), 120);
    EXPECT_EQ(s.Text(QStringLiteral("M5")), "Total Qty");
    EXPECT_EQ(s.Cell(QStringLiteral("M5")).HAlign, "right");
    EXPECT_EQ(s.Cell(QStringLiteral("I5")).HAlign, "center");

    // Weight 25 sorts first: its own block; then the three 40 rows with a growing total.
    struct Row {
        // Each field holds the text expected in the column of the same letter, and the last one
        // the bottom border of the row. Name and weight are empty on repeated rows of a block, and
        // the "hair" line marks the last row of one.
        const char *a, *c, *d, *g, *j, *k, *l, *m;
        const char* bottom;
    } rows[] = {
        {"BARITE", "25", "16-36-050-10W5", "No", "1234.5", "", "0", "0", "hair"},
        {"BARITE", "40", "01-02-003-04W5", "Yes", "10", "", "10", "10", ""},
        {"", "", "01-02-003-04W5", "Yes", "", "4", "-4", "6", ""},
        {"", "", "16-36-050-10W5", "No", "2.5", "", "2.5", "8.5", "hair"},
    };
    // The first product row follows the five heading rows, and each pass of the loop moves one row
    // down.
    int row = 6;
    for (const Row& x : rows) {
        const QString R = QString::number(row++);
        EXPECT_EQ(s.Text("A" + R), QLatin1String(x.a)) << R.toStdString();
        EXPECT_EQ(s.Text("C" + R), QLatin1String(x.c)) << R.toStdString();
        EXPECT_EQ(s.Text("D" + R), QLatin1String(x.d)) << R.toStdString();
        EXPECT_EQ(s.Text("G" + R), QLatin1String(x.g)) << R.toStdString();
        // A debit or credit of 0 is left blank, while a balance of 0 is written as "0".
        EXPECT_EQ(s.Text("J" + R), QLatin1String(x.j)) << R.toStdString();
        EXPECT_EQ(s.Text("K" + R), QLatin1String(x.k)) << R.toStdString();
        EXPECT_EQ(s.Text("L" + R), QLatin1String(x.l)) << R.toStdString();
        // The total adds up the balances within a block: 10, then 10 - 4 = 6, then 6 + 2.5 = 8.5.
        // It starts afresh when the weight changes, although the product name stays the same.
        EXPECT_EQ(s.Text("M" + R), QLatin1String(x.m)) << R.toStdString();
        EXPECT_TRUE(s.Cell("M" + R).Bold);
        EXPECT_EQ(s.Cell("A" + R).HAlign, "left");
        EXPECT_EQ(s.Cell("F" + R).HAlign, "right");
        // The first and the last column stand for the whole row, so a line that stops short of
        // column M is noticed.
        for (const char* col : {"A", "M"}) {
            EXPECT_EQ(s.Cell(col + R).Border[2], QLatin1String(x.bottom)) << col << R.toStdString();
            if (*x.bottom) EXPECT_EQ(s.Cell(col + R).BorderColor[2], "000080");
        }
    }
    // Row 6 holds the weight 25 product, the only planted row marked as dangerous goods.
    EXPECT_EQ(s.Cell(QStringLiteral("A6")).FontColor, "FF0000");
    EXPECT_EQ(s.Cell(QStringLiteral("J6")).NumberFormat, "#,##0.0");
    EXPECT_EQ(s.Cell(QStringLiteral("I7")).FontColor, "008080");
    EXPECT_EQ(s.Cell(QStringLiteral("F7")).NumberFormat, "m/d/yyyy");
    // Excel keeps a date as the number of days since 30 December 1899, so 5 January 2026 is 46027.
    // A date written as text would fail here.
    EXPECT_EQ(s.Cell(QStringLiteral("F7")).Number(), QDate(1899, 12, 30).daysTo(QDate(2026, 1, 5)));
    // The last product is in row 9. Unlike the usage and reconciliation workbooks, this one has no
    // closing blank two rows further down.
    EXPECT_FALSE(s.Cells.contains(QStringLiteral("A11")));
    ReadElsewhere(Answer);
}

TEST_F(SiteProductSummaryTest, AbortBeforeTheFirstRowStillSavesTheHeaders)
{
    REQUIRE_KIND(TRoadKind::Superuser, "its rows are planted in the connection's own temporary table, which only the superuser's free SQL writes");
    ASSERT_NO_FATAL_FAILURE(MudCoReps("ADMIN"));
    // Rows are planted here too, so that an empty product area can only come from the abort.
    ASSERT_NO_FATAL_FAILURE(FillMoves());
    // The flag is up before the export begins and has to survive its start: an export that reset
    // it on entry would write all four rows.
    Menu().ReportAborted = true;
    Answer = Dir.filePath(QStringLiteral("aborted.xlsx"));
    TMessageBoxRecorder boxes;
    TFExcel_Site_Product_Summary_Excel form(&Menu());
    ASSERT_TRUE(form.ExportToFile());
    EXPECT_EQ(Menu().LbSelection_Status->text(), "Report Creation Aborted.");
    const TXlsxReader r(Answer);
    ASSERT_TRUE(r.Ok());
    const TReadSheet& s = *r.Sheet(QStringLiteral("QVN Data"));
    EXPECT_EQ(s.Text(QStringLiteral("A5")), "Product");
    // Row 6 stays empty and the notice follows in row 7, so a reader does not take it for a
    // product.
    EXPECT_TRUE(s.Text(QStringLiteral("A6")).isEmpty());
    EXPECT_EQ(s.Text(QStringLiteral("A7")), "Report Creation Aborted.");
    EXPECT_EQ(s.Cell(QStringLiteral("A7")).FontColor, "FF0000");
}

TEST_F(SiteProductSummaryTest, MenuFirstShowsTheSitesThenCollectsTheSelection)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    Menu().ReportStartDate = QDate(2020, 1, 1);
    Menu().ReportEndDate = QDate(2026, 12, 31);
    Answer = Dir.filePath(QStringLiteral("menu-sites.xlsx"));
    TMessageBoxRecorder boxes;
    // The first press only opens the list of sites, so no file name is asked for yet.
    Menu().RunReportButton(QStringLiteral("BTWellsitesProductSummaryExcel"), nullptr);
    EXPECT_TRUE(Asked.isEmpty());
    ASSERT_TRUE(Menu().DBGridWellsites->isVisibleTo(&Menu()));
    // The same button now acts as the export, and with nothing selected it ends in a message.
    Menu().RunReportButton(QStringLiteral("BTWellsitesProductSummaryExcel"), nullptr);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].Text, "1 First select a wellsite");

    TThinClientDataSet& sites = Menu().ThinWellsites;
    ASSERT_TRUE(sites.Active());
    // SelectRecord takes the row the dataset stands on, so walking the dataset selects all sites.
    for (sites.First(); !sites.Eof(); sites.Next()) Menu().DBGridWellsites->SelectRecord();
    const int picked = Menu().DBGridWellsites->SelectedList().size();
    ASSERT_GT(picked, 0);
    Menu().RunReportButton(QStringLiteral("BTWellsitesProductSummaryExcel"), nullptr);
    // A finished run empties the visible selection but leaves its size in the registry, from where
    // it can be restored.
    EXPECT_TRUE(Menu().DBGridWellsites->SelectedList().isEmpty());
    EXPECT_FALSE(ReportInProgress);
    EXPECT_EQ(ReadRegistryString(Menu().SelectionKey), QString::number(picked));
    // Sites without movements say so; the workbook holds every collected row.
    // The connection's own collected rows, read as the workbook reads them.
    TThinClientDataSet q;
    // The other queries in these tests use the owner's socket. This one needs the menu's
    // connection, because the collected rows are visible only there.
    q.SetThinClientSocket(Socket.get());
    q.SetSQLText(StatementText(QStringLiteral("ThinWellsiteProductsToFileTemp")));
    q.RowsToReturn = -1;
    ASSERT_TRUE(ThinOpen(&q, {}));
    const int moves = q.RecordCount();
    // The picked sites may have no movements in the demo data. Both outcomes are valid, and each
    // is checked for what the user should see.
    if (moves == 0) {
        EXPECT_TRUE(boxes.Calls().back().Text.startsWith("Found no wellsites info to Print between "));
        return;
    }
    ASSERT_EQ(Asked.size(), 1);
    const TXlsxReader r(Answer);
    ASSERT_TRUE(r.Ok());
    const TReadSheet& s = *r.Sheet(QStringLiteral("QVN Data"));
    // Rows are counted in column D because it is filled on each product row. Column A is blank
    // where a product repeats, so counting there would stop too early.
    int rows = 0;
    while (s.Cells.contains("D" + QString::number(6 + rows))) ++rows;
    EXPECT_EQ(rows, moves);
}

// The selection panel: rows picked by Ctrl+click count on the print button, the print button
// runs the export and stores the selection, Restore brings it back and Clear forgets it.
TEST_F(SiteProductSummaryTest, ThePanelCountsRestoresAndClearsTheSelection)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    Menu().ReportStartDate = QDate(2020, 1, 1);
    Menu().ReportEndDate = QDate(2026, 12, 31);
    Answer = Dir.filePath(QStringLiteral("panel-sites.xlsx"));
    TMessageBoxRecorder boxes;
    // The button panel appears together with the site list, after this first press.
    Menu().RunReportButton(QStringLiteral("BTWellsitesProductSummaryExcel"), nullptr);
    QWidget* panel = Menu().PWellsiteButtons;
    ASSERT_TRUE(panel->isVisibleTo(&Menu()));
    auto button = [panel](const char* name) { return panel->findChild<QPushButton*>(QLatin1String(name)); };
    for (const char* name : {"BtWellSitesRestoreSelected", "BtWellSitesClearSelected", "BtWellSitesPrintSelected",
                             "BtWellsitesAbortReportCreation"}) {
        // The lookup gives null for an unknown name, so the pointer is asserted before it is used.
        ASSERT_TRUE(button(name)) << name;
        EXPECT_TRUE(button(name)->isVisibleTo(&Menu())) << name;
    }
    QPushButton* print = button("BtWellSitesPrintSelected");
    EXPECT_EQ(print->text(), "Create Report of 0 Selected Wellsites");

    TwwDBGrid* grid = Menu().DBGridWellsites;
    // The test clicks two different rows below and needs both to exist.
    ASSERT_GE(Menu().ThinWellsites.RecordCount(), 2);
    // Pending layout and paint events are handled first, as the cell rectangles taken next depend
    // on the grid having its final size.
    QCoreApplication::processEvents();
    for (int row : {0, 1}) {
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        // The rectangle is in viewport coordinates, so the click goes to the viewport and not to
        // the grid. Ctrl adds the row to the selection, and the second click therefore leaves the
        // first row selected.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center());
    }
    ASSERT_EQ(grid->SelectedList().size(), 2);
    EXPECT_EQ(print->text(), "Create Report of 2 Selected Wellsites");

    // The click returns only after the export has ended, so the emptied selection and the stored
    // count can be checked at once.
    print->click();
    EXPECT_TRUE(grid->SelectedList().isEmpty());
    EXPECT_EQ(ReadRegistryString(Menu().SelectionKey), "2");

    button("BtWellSitesRestoreSelected")->click();
    EXPECT_EQ(grid->SelectedList().size(), 2);
    // The caption follows the selection however it changes, by mouse or from the registry.
    EXPECT_EQ(print->text(), "Create Report of 2 Selected Wellsites");

    button("BtWellSitesClearSelected")->click();
    EXPECT_TRUE(grid->SelectedList().isEmpty());
    EXPECT_EQ(print->text(), "Create Report of 0 Selected Wellsites");
    // Clearing removes the stored selection as well as the visible one, so the Restore click that
    // follows finds nothing to bring back.
    EXPECT_TRUE(ReadRegistryString(Menu().SelectionKey).isEmpty());
    button("BtWellSitesRestoreSelected")->click();
    EXPECT_TRUE(grid->SelectedList().isEmpty());
}
