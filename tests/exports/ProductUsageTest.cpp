// The product usage workbook of a saved selection against the demo data: each block read
// back against the server's usage rows, the block of an entry without data, charts, the
// skip option and an abort after the first product.

#include "ExportsFixture.h"

#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/UsFormats.h"
#include "exports/ExcelProductUsage.h"

#include <QLabel>
#include <QRegularExpression>
#include <cmath>

using namespace qvn::xlsx;

// Each test saves the selection first and exports afterwards. The products read from the server
// serve twice: as the stored selection the export works from, and as the parameters of the query
// its blocks are compared with.
class ProductUsageTest : public ExportsFixture {
protected:
    // The weight stays text because the selection entry, the status line and the block heading all
    // carry it as text; only the usage query turns it into a number.
    struct Product {
        QString Name, Weight;
    };
    // Filled by SaveSelection in name order, so an index here is also the index of the stored
    // entry until a test rewrites the entries.
    std::vector<Product> Products;

    /// The first two products of the mud company at the warehouse, and an entry "abc".
    void SaveSelection()
    {
        TThinClientDataSet q;
        q.SetThinClientSocket(OwnerSocket());
        q.SetSQLText(QStringLiteral("SELECT FIRST 2 PROD_NAME, UNITWEIGHT FROM INVENTORY WHERE MUD_UNIQUENUM = 10 AND "
                                    "HOUSE_UNIQUENUM = 1 ORDER BY PROD_NAME"));
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            Products.push_back({q.Fields()[0]->AsString(), q.Fields()[1]->AsString()});
        // A fatal assertion leaves only this helper, not the test that called it. The callers
        // therefore wrap the call in ASSERT_NO_FATAL_FAILURE, without which they would go on with
        // too few products.
        ASSERT_EQ(Products.size(), 2u);
        Menu().SelectionKey = QStringLiteral("BtProductUsage110");
        QStringList entries;
        // An entry is one text of two 40-character halves, the name flush left and the weight
        // flush right. The negative width is what makes arg pad on the right. "abc" below is
        // shorter than the first half and so has no weight part.
        for (const Product& p : Products)
            entries << QStringLiteral("%1%2").arg(p.Name, -40).arg(p.Weight, 40);
        entries << QStringLiteral("abc");
        // Entries are stored under the key with "Value0", "Value1" and "Value2" appended, and
        // their number, 3 here, under the bare key. A test that swaps entries but keeps three of
        // them need not touch the count.
        for (int i = 0; i < entries.size(); ++i)
            WriteRegistryString(Menu().SelectionKey + "Value" + QString::number(i), entries[i]);
        WriteRegistryString(Menu().SelectionKey, QString::number(entries.size()));
        WriteRegistryString(QStringLiteral("ProductUsage_DT_CT"), QStringLiteral("T"));
        // Just one of the four usage kinds is on. With the skip option off, the entry without data
        // still gets its block.
        for (const char* v : {"ProductUsage_AT", "ProductUsage_MR", "ProductUsage_PR", "ProductUsage_SkipNoInfos"})
            WriteRegistryString(QLatin1String(v), QStringLiteral("F"));
        WriteRegistryString(QStringLiteral("ProductUsage_All_Warehouses"), QStringLiteral("T"));
        WriteRegistryString(QStringLiteral("ProductUsage_CreateCharts"), QStringLiteral("T"));
        // The same period is written out again in OpenUsage, and the file name, the title and the
        // month headings checked below follow from it, so a change here has to be made in all
        // those places.
        Menu().ReportStartDate = QDate(2026, 1, 1);
        Menu().ReportEndDate = QDate(2026, 12, 31);
    }
    /// The server's usage rows of a product, as the workbook asks for them.
    void OpenUsage(TThinClientDataSet& q, const Product& p)
    {
        q.SetThinClientSocket(OwnerSocket());
        q.SetSQLText(QStringLiteral("SELECT * FROM  MONTHLYREP_PRODUCT_USAGE_type (:MY_TYPE, :PRODNAME, :UNITWEIGHT, "
                                    ":USER_UNIQUENUM, :HOUSE_UNIQUENUM, :MUD_UNIQUENUM, :STARTDATE, :ENDDATE)"));
        // The values follow the order of the placeholders in the SQL. The -1 stands where a
        // warehouse number would go, matching the all-warehouses option, and 10 is the mud company
        // SaveSelection picked the products from.
        ASSERT_TRUE(ThinOpen(&q, {QStringLiteral("1"), p.Name, p.Weight.toDouble(), Session->UserUniqueNum, -1, 10,
                                  UsDateText(QDate(2026, 1, 1)), UsDateText(QDate(2026, 12, 31))}));
    }
};

TEST_F(ProductUsageTest, BlocksReadBackAgainstTheServersUsage)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    ASSERT_NO_FATAL_FAILURE(SaveSelection());
    // The export saves to Answer, while Asked keeps the name and title that were proposed. That is
    // why the file is read from one path and the suggested name is checked separately.
    Answer = Dir.filePath(QStringLiteral("usage.xlsx"));
    TMessageBoxRecorder boxes;
    TFExcel_ProductUsage form(&Menu());
    QStringList statuses;
    // The label keeps one size for the run, wide enough for every status, and gets its own
    // size limits back afterwards.
    QLabel* label = Menu().LbSelection_Status;
    const QSize minimum = label->minimumSize(), maximum = label->maximumSize();
    QList<QSize> held;
    // The handler runs during the export and reads the label as it stands at that moment;
    // afterwards only the closing text would be left to see.
    form.OnProductStatus = [&](int) {
        statuses << label->text();
        held << label->minimumSize() << label->maximumSize();
        EXPECT_GE(label->minimumWidth(), label->fontMetrics().horizontalAdvance(label->text())) << label->text().toStdString();
    };
    ASSERT_TRUE(form.ExportToFile());
    // The list holds minimum and maximum sizes in turn. When all of them equal the first, the
    // label had one fixed size, minimum equal to maximum, and kept it from product to product.
    for (const QSize& size : held) EXPECT_EQ(size, held.first());
    EXPECT_EQ(label->minimumSize(), minimum);
    EXPECT_EQ(label->maximumSize(), maximum);
    EXPECT_EQ(Asked[0].FileName, "NORTHERN.ProductUsage.DT-CT.2026-12-31.xlsx");
    EXPECT_EQ(Asked[0].Title, "NORTHERN MUD LTD Product Levels");
    ASSERT_EQ(statuses.size(), 3);
    // The leading number counts the entries already passed, so the first product shows 0 of 3 and
    // the last 2 of 3.
    EXPECT_EQ(statuses[0], "0 of 3:  " + Products[0].Name + " weight " + Products[0].Weight);
    EXPECT_EQ(statuses[2], "2 of 3:  abc weight ");
    EXPECT_EQ(Menu().LbSelection_Status->text(), "Processing Completed.");

    const TXlsxReader r(Answer);
    ASSERT_TRUE(r.Ok()) << r.Error().toStdString();
    const TReadSheet& s = *r.Sheet(QStringLiteral("QVN Data"));
    EXPECT_EQ(s.Text(QStringLiteral("B1")), "Product Usage as of December 31, 2026");
    EXPECT_EQ(s.Text(QStringLiteral("B2")), "NORTHERN MUD LTD   (DT's - CT's)");
    EXPECT_EQ(s.Cell(QStringLiteral("B2")).FontSize, 14);
    EXPECT_EQ(s.Orientation, "landscape");
    EXPECT_EQ(s.ActiveCell, "B3");

    // A block is addressed from base: name at base + 4, weight at + 5, two heading rows at + 6 and
    // + 7, data from + 8. With two warehouses the first block has data in rows 8 and 9 and its sum
    // in row 10; base then becomes 8 and the next name is expected in row 12.
    int base = 0, charts = 0;
    for (const Product& p : Products) {
        TThinClientDataSet q;
        ASSERT_NO_FATAL_FAILURE(OpenUsage(q, p));
        auto row = [](int r) { return QString::number(r); };
        EXPECT_EQ(s.Text("A" + row(base + 4)), p.Name);
        EXPECT_EQ(s.Cell("A" + row(base + 4)).FontSize, 14);
        EXPECT_EQ(s.Text("A" + row(base + 5)),
                  "Weight: " + p.Weight + "   Prod Code: " + q.FieldByName("PROD_CODE")->AsString());
        EXPECT_EQ(s.Text("A" + row(base + 7)), "Warehouse");
        EXPECT_EQ(s.Text("C" + row(base + 6)), "Jan");
        EXPECT_EQ(s.Text("C" + row(base + 7)), "2026");
        EXPECT_EQ(s.Text("N" + row(base + 6)), "Dec");
        EXPECT_EQ(s.Text("T" + row(base + 7)), "365 Days");
        EXPECT_EQ(s.Text("Y" + row(base + 6)), "Surplus");
        EXPECT_EQ(s.Text("AA" + row(base + 7)), "over 90");
        const int first = base + 8;
        int r = first;
        // These add up the figures read from the cells, not the server's, so the sum row can be
        // held to 1e-6 although a single cell may differ from the server by up to 0.0005.
        std::map<int, double> sums;
        bool anyUsage = false;
        for (q.First(); !q.Eof(); q.Next(), ++r) {
            anyUsage = anyUsage || q.FieldByName("ANY_USAGE")->AsInteger() != 0;
            EXPECT_EQ(s.Text("A" + row(r)), q.FieldByName("WAREHOUSE_NAME")->AsString());
            auto check = [&](int col, double v) {
                const TReadCell c = s.Cell(ColumnLetters(col) + row(r));
                // A figure that is practically zero must leave its cell empty rather than show 0,
                // and then adds nothing to the sums.
                if (std::abs(v) < 0.0005) {
                    EXPECT_TRUE(c.Value.isEmpty()) << ColumnLetters(col).toStdString() << r;
                    return;
                }
                EXPECT_NEAR(c.Number(), v, 0.0005) << ColumnLetters(col).toStdString() << r;
                if (v < 0) EXPECT_EQ(c.FontColor, "FF0000") << ColumnLetters(col).toStdString() << r;
                sums[col] += c.Number();
            };
            // Months fill columns C to N, so month k sits in column 2 + k. The number is padded to
            // two digits, giving MONTH01 to MONTH12.
            for (int k = 1; k <= 12; ++k) check(2 + k, q.FieldByName(QString("MONTH%1").arg(k, 2, 10, QChar('0')))->AsFloat());
            const double onHand = q.FieldByName("ON_HAND")->AsFloat();
            check(16, q.FieldByName("DAYS30")->AsFloat());
            check(20, q.FieldByName("DAYS365")->AsFloat());
            // By default nearbyint takes halves to the even neighbour: 2.5 becomes 2 and 3.5
            // becomes 4. Rounding halves up instead would fail here on such averages.
            check(21, std::nearbyint(q.FieldByName("AVGDAYS30")->AsFloat()));
            check(23, onHand);
            // The surplus is rounded once, after subtracting. With 10.4 on hand and 3.8 used the
            // cell holds 7, whereas rounding both figures first would give 6.
            check(25, std::nearbyint(onHand - q.FieldByName("DAYS30")->AsFloat()));
            check(27, std::nearbyint(onHand - q.FieldByName("DAYS90")->AsFloat()));
        }
        const int sumRow = r;
        EXPECT_EQ(s.Text("A" + row(sumRow)), "Sum Total");
        for (int col : {3, 16, 23, 25}) {
            const TReadCell c = s.Cell(ColumnLetters(col) + row(sumRow));
            // The formula covers just this block's warehouses, for instance SUM(C8:C9) for two
            // rows from row 8. Its stored result is compared too, so a reader that does not
            // recalculate sees the right total.
            EXPECT_EQ(c.Formula, QString("SUM(%1%2:%1%3)").arg(ColumnLetters(col)).arg(first).arg(sumRow - 1));
            EXPECT_NEAR(c.Number(), sums[col], 1e-6);
            // A total of exactly zero counts as not negative and takes the dark blue.
            EXPECT_EQ(c.FontColor, sums[col] < 0 ? "FF0000" : "000080");
            EXPECT_EQ(c.NumberFormat, "#,###");
        }
        for (const char* col : {"A", "C", "W", "AA"}) EXPECT_EQ(s.Cell(col + row(sumRow)).Border[2], "thin") << col;
        EXPECT_TRUE(s.Cell("O" + row(sumRow)).Border[2].isEmpty());
        // The spacer columns hold no sum, so no 0 between the figures.
        for (const char* col : {"O", "S", "V", "X"}) {
            const TReadCell c = s.Cell(col + row(sumRow));
            EXPECT_TRUE(c.Value.isEmpty() && c.Formula.isEmpty()) << col << " holds " << c.Value.toStdString();
        }
        // The flag adds 0 or 1: a product gets a chart when at least one of its warehouses reports
        // usage.
        charts += anyUsage;
        base = sumRow - 2;
    }
    // The entry without a weight names no product.
    EXPECT_EQ(s.Text("A" + QString::number(base + 4)), "abc");
    EXPECT_EQ(s.Text("A" + QString::number(base + 5)), "Weight: ");
    EXPECT_EQ(s.Text("C" + QString::number(base + 4)), "No");
    EXPECT_EQ(s.Cell("C" + QString::number(base + 5)).FontColor, "FF0000");
    // A single blank is expected two rows below the last text. The aborted workbook is checked for
    // the same closing cell.
    EXPECT_EQ(s.Text("A" + QString::number(base + 7)), " ");

    // Chart sheets follow the data sheet and are numbered without gaps, even when a product in
    // between had no usage.
    QStringList chartNames;
    for (int i = 1; i <= charts; ++i) chartNames << QString("QVN Chart%1").arg(i);
    EXPECT_EQ(r.SheetNames(), QStringList{"QVN Data"} + chartNames) << r.SheetNames().join("|").toStdString() << " charts " << charts;
    ASSERT_GT(charts, 0) << "the demo products had no usage";
    if (const TReadSheet* chart = r.Sheet(QStringLiteral("QVN Chart1"))) {
        const TReadSheet& c = *chart;
        // Rows 6 and 7 are the month and year headings of the first block and row 8 is its first
        // warehouse, so these references also require that the first product is one with usage.
        EXPECT_TRUE(c.ChartXml.contains("'QVN Data'!$C$6:$N$7"));
        EXPECT_TRUE(c.ChartXml.contains("'QVN Data'!$C$8:$N$8"));
    }
    ReadElsewhere(Answer);
}

TEST_F(ProductUsageTest, SkipLeavesNothingOfAProductWithoutDataAndAbortStopsAfterTheFirst)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    ASSERT_NO_FATAL_FAILURE(SaveSelection());
    // "abc" first: skipped, the first real product starts at row 4.
    WriteRegistryString(Menu().SelectionKey + "Value0", QStringLiteral("abc"));
    // This overwrites the old "abc" in the last place. The order is now "abc", the second product,
    // the first product.
    WriteRegistryString(Menu().SelectionKey + "Value2",
                        QStringLiteral("%1%2").arg(Products[0].Name, -40).arg(Products[0].Weight, 40));
    WriteRegistryString(QStringLiteral("ProductUsage_SkipNoInfos"), QStringLiteral("T"));
    WriteRegistryString(QStringLiteral("ProductUsage_CreateCharts"), QStringLiteral("F"));
    Answer = Dir.filePath(QStringLiteral("skip.xlsx"));
    TMessageBoxRecorder boxes;
    {
        TFExcel_ProductUsage form(&Menu());
        // Raising the flag at 1 must still leave the second product's block complete down to its
        // sum, and nothing of the product after it.
        form.OnProductStatus = [this](int i) {
            if (i == 1) Menu().ReportAborted = true;
        };
        // An aborted export still counts as successful, because the part written so far is saved.
        ASSERT_TRUE(form.ExportToFile());
    }
    EXPECT_EQ(Menu().LbSelection_Status->text(), "Report Creation Aborted.");
    const TXlsxReader r(Answer);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.SheetNames(), QStringList{"QVN Data"});
    const TReadSheet& s = *r.Sheet(QStringLiteral("QVN Data"));
    EXPECT_EQ(s.Text(QStringLiteral("A4")), Products[1].Name);
    // Row 8 is the first data row of the first block. How many warehouses follow depends on the
    // data, so the sum row is searched for, with 200 as the limit that ends the search when it is
    // absent.
    int sumRow = 8;
    while (sumRow < 200 && s.Text("A" + QString::number(sumRow)) != "Sum Total") ++sumRow;
    ASSERT_LT(sumRow, 200);
    // The notice stands where the name of the next product would have gone.
    EXPECT_EQ(s.Text("A" + QString::number(sumRow + 2)), "Report Creation Aborted.");
    EXPECT_EQ(s.Cell("A" + QString::number(sumRow + 2)).FontColor, "FF0000");
    EXPECT_EQ(s.Text("A" + QString::number(sumRow + 4)), " ");
    for (auto it = s.Cells.cbegin(); it != s.Cells.cend(); ++it) EXPECT_NE(it.value().Value, "abc") << it.key().toStdString();
}

TEST_F(ProductUsageTest, AdjustmentUsageEndsAtOnHandWithoutSurplusOrCharts)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    ASSERT_NO_FATAL_FAILURE(SaveSelection());
    WriteRegistryString(QStringLiteral("ProductUsage_DT_CT"), QStringLiteral("F"));
    WriteRegistryString(QStringLiteral("ProductUsage_AT"), QStringLiteral("T"));
    Answer = Dir.filePath(QStringLiteral("at.xlsx"));
    TMessageBoxRecorder boxes;
    TFExcel_ProductUsage form(&Menu());
    ASSERT_TRUE(form.ExportToFile());
    EXPECT_EQ(Asked[0].FileName, "NORTHERN.ProductUsage.AT.2026-12-31.xlsx");
    const TXlsxReader r(Answer);
    ASSERT_TRUE(r.Ok());
    // SaveSelection left the chart option on, so the missing chart sheets come from the usage kind
    // and not from the option.
    EXPECT_EQ(r.SheetNames(), QStringList{"QVN Data"});
    const TReadSheet& s = *r.Sheet(QStringLiteral("QVN Data"));
    EXPECT_EQ(s.Text(QStringLiteral("B2")), "NORTHERN MUD LTD   (AT's)");
    EXPECT_EQ(s.Text(QStringLiteral("W6")), "On Hand");
    for (auto it = s.Cells.cbegin(); it != s.Cells.cend(); ++it) {
        // The letters before the first digit are the column: "AA12" gives "AA", which is 27 and
        // would fail. Column 23 is W, the on-hand figure.
        const QString col = it.key().left(it.key().indexOf(QRegularExpression("\\d")));
        EXPECT_LE(ColumnNumber(col), 23) << it.key().toStdString();
    }
}
