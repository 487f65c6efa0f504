// The inventory reconciliation workbook against the demo data: sheet names, the count sheet
// of one warehouse with both option columns read back cell by cell, and all warehouses in
// one file or one file each.

#include "ExportsFixture.h"

#include "app/DataRoutines.h"
#include "app/MyMessages.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>

using namespace qvn::xlsx;

// A name is built from at most two words of the warehouse, then city and province, without
// slashes, and is cut to 20 characters. "NISKU WAREHOUSE NISKU AB" thus ends as "NISKU WAREHOUSE
// NISK". For Edmonton the cut falls right after a blank, which is dropped, leaving 19 characters.
TEST(ReconciliationSheetNames, FirstTwoWordsCityProvinceCutAndNumberedOnClash)
{
    TFExcel_InventoryReconciliation form(nullptr);
    // The counter is shared by all forms and would carry over what an earlier export left in it.
    // Starting from 1 makes the first clash end in 2 and the next in 3.
    TFExcel_InventoryReconciliation::SheetNameCounter() = 1;
    struct Case {
        const char *house, *city, *province, *name;
    } cases[] = {
        {"NORTH YARD DEPOT", "EDMONTON", "AB", "NORTH YARD EDMONTON"},
        {"NORTH YARD DEPOT", "EDMONTON", "AB", "NORTH YARD EDMONTON2"},
        {"north yard", "Edmonton", "AB", "north yard Edmonton3"},
        {"NISKU WAREHOUSE", "NISKU", "AB", "NISKU WAREHOUSE NISK"},
        {"A/B\\C YARD", "X", "Y", "ABC YARD X Y"},
        {"DEPOT", "RED DEER", "AB", "DEPOT RED DEER AB"},
    };
    // The order of the cases matters, since a clash needs its earlier twin. The lower-case yard
    // still clashes with the upper-case one, as Excel treats sheet names that differ only in case
    // as the same.
    for (const Case& c : cases) {
        form.HouseName = QLatin1String(c.house);
        form.City = QLatin1String(c.city);
        form.Province = QLatin1String(c.province);
        const QString name = form.MakeSheetName();
        EXPECT_EQ(name, QLatin1String(c.name)) << c.house;
        // Clashes are looked up in this list, so each name is entered before the next one is made.
        form.UsedSheetNames << name;
    }
}

// The options dialog is answered by a hook instead of a user. The tests choose the answer through
// the two flags and count how often the dialog came up.
class ReconciliationTest : public ExportsFixture {
protected:
    void SetUp() override
    {
        ExportsFixture::SetUp();
        // The hook is static but captures this fixture, so it is set anew for each test. It reads
        // the flags only when the dialog opens, which lets a test change them at any time before
        // the export.
        TFExcel_InventoryRecon_Options::ShowHook() = [this](TFExcel_InventoryRecon_Options& d) {
            ++OptionsShown;
            d.ChkIncludeQtyPallet->setChecked(WantQP);
            d.ChkIncludeQtyOnhand->setChecked(WantOnHand);
            d.BtOKClick();
        };
    }
    int OptionsShown = 0;
    bool WantQP = true, WantOnHand = true;
};

TEST_F(ReconciliationTest, OneWarehouseCountSheetReadsBackCellByCell)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    // With the box unticked one warehouse is exported and the question about one or several files
    // does not come up, hence no message box below.
    Menu().CheckMudAllWarehouses->setChecked(false);
    Answer = Dir.filePath(QStringLiteral("recon.xlsx"));
    TMessageBoxRecorder boxes;
    TFExcel_InventoryReconciliation form(&Menu());
    ASSERT_TRUE(form.ExportWarehouses());
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_EQ(OptionsShown, 1);
    EXPECT_EQ(ReadRegistryString(QStringLiteral("Form_Excel_InventoryReconciliation_Include_QP")), "T");
    EXPECT_EQ(ReadRegistryString(QStringLiteral("Form_Excel_InventoryReconciliation_Include_OnHand")), "T");
    ASSERT_EQ(Asked.size(), 1);
    // The file of a single warehouse carries the shortened sheet name, not the full name of the
    // warehouse.
    EXPECT_EQ(Asked[0].FileName, "NORTHERN.Reconciliation.NISKU WAREHOUSE NISK.2024-03-05.xlsx");
    EXPECT_EQ(Asked[0].Title, "NORTHERN MUD LTD Inventory Reconciliation");
    EXPECT_EQ(LogLines(), (QStringList{"Created Excel file: " + Answer, "*** All Done *** Protect='ZPW' ", ""}));
    EXPECT_EQ(Opened, QStringList{Answer});

    const TXlsxReader r(Answer);
    ASSERT_TRUE(r.Ok()) << r.Error().toStdString();
    EXPECT_EQ(r.SheetNames(), QStringList{"NISKU WAREHOUSE NISK"});
    const TReadSheet& s = *r.Sheet(QStringLiteral("NISKU WAREHOUSE NISK"));
    EXPECT_EQ(s.Orientation, "portrait");
    // The five rows of title and headings repeat on each printed page, so the products start in
    // row 6.
    EXPECT_EQ(s.PrintTitles, "'NISKU WAREHOUSE NISK'!$1:$5");
    // In Excel the locked state of a cell takes effect only on a protected sheet; without
    // protection the lock checks further down would mean nothing to the user.
    EXPECT_TRUE(s.Protected);
    EXPECT_FALSE(s.Password.isEmpty());
    EXPECT_EQ(s.ActiveCell, "A5");
    EXPECT_EQ(s.Text(QStringLiteral("B1")), "Inventory Reconciliation as of March 05, 2024 MST 02:15:09 PM");
    const TReadCell e2 = s.Cell(QStringLiteral("E2"));
    EXPECT_EQ(e2.Value, "NISKU WAREHOUSE    NISKU AB");
    EXPECT_EQ(e2.FontSize, 12);
    EXPECT_TRUE(e2.Bold);
    EXPECT_EQ(e2.VAlign, "top");

    // The headings take two rows, and both arrays list columns A to M, so column c is at index c -
    // 1. The empty eighth entry is the spacer H between stock figures and counts.
    const char* row4[] = {"Products with None Zero Qty OnHand", "Code", "Weight", "Qty", "Qty", "Qty", "Qty", "",
                          "Pallet", "Unit", "Total", "Variance", "Comments"};
    const char* row5[] = {"", "", "", " Pallet", " Allocated", "In Transit", "OnHand", "", "Count", "Count", "Count",
                          "", ""};
    for (int c = 1; c <= 13; ++c) {
        const QString col = ColumnLetters(c);
        EXPECT_EQ(s.Text(col + "4"), QLatin1String(row4[c - 1])) << c;
        EXPECT_EQ(s.Text(col + "5"), QLatin1String(row5[c - 1])) << c;
        const TReadCell h = s.Cell(col + "4");
        EXPECT_TRUE(h.Bold) << c;
        EXPECT_EQ(h.FontColor, "000080") << c;
        EXPECT_EQ(h.HAlign, c == 1 || c == 13 ? "left" : "center") << c;
    }

    // Each product row as the server gives the warehouse's stock.
    int row = 6, palletRows = 0;
    // This is the form's own dataset, still open after the export and rewound here. It gives the
    // same rows in the same order as the sheet, but the form has to stay alive until the loop is
    // done.
    TThinClientDataSet& p = form.ThinProduct;
    for (p.First(); !p.Eof(); p.Next(), ++row) {
        const QString R = QString::number(row);
        auto f = [&p](const char* name) { return p.FieldByName(QLatin1String(name)); };
        EXPECT_EQ(s.Text("A" + R), f("PROD_NAME")->AsString());
        EXPECT_EQ(s.Cell("A" + R).FontColor, f("DANGEROUSGOODS")->AsString() == "T" ? "FF0000" : "") << row;
        EXPECT_EQ(s.Text("B" + R), f("PROD_CODE")->AsString());
        EXPECT_EQ(s.Cell("B" + R).FontColor, "800080");
        EXPECT_NEAR(s.Cell("C" + R).Number(), f("UNITWEIGHT")->AsFloat(), 0.005);
        const double perPallet = f("QTYPALLET")->AsFloat();
        // A product without a quantity per pallet leaves the cell blank instead of showing 0.
        EXPECT_EQ(s.Text("D" + R).isEmpty(), perPallet == 0) << row;
        EXPECT_NEAR(s.Cell("G" + R).Number(), f("QTY_ONHAND")->AsFloat(), 0.0005) << row;
        EXPECT_EQ(s.Cell("G" + R).FontColor, "000080");
        EXPECT_NEAR(s.Cell("E" + R).Number(), f("QTY_ALLOCATED")->AsFloat(), 0.0005) << row;
        // Counts and comments editable (pallets only with a quantity per pallet), the rest locked.
        EXPECT_EQ(s.Cell("I" + R).Locked, perPallet < 1) << row;
        palletRows += perPallet >= 1;
        for (const char* col : {"J", "M"}) {
            EXPECT_FALSE(s.Cell(col + R).Locked) << col << row;
            // The fill tells the user which cells take input, so it goes together with the
            // unlocked state.
            EXPECT_EQ(s.Cell(col + R).Fill, "FFFFE1") << col << row;
        }
        EXPECT_TRUE(s.Cell("A" + R).Locked);
        EXPECT_EQ(s.Cell("I" + R).NumberFormat, "#,###.###");
        const TReadCell k = s.Cell("K" + R), l = s.Cell("L" + R);
        // The total is pallets times quantity per pallet plus single units: 2 pallets of 40 and 5
        // units make 85. A total of 0 turns into an empty text, so an uncounted row looks blank.
        EXPECT_EQ(k.Formula, QString("IF(+D%1*I%1+J%1 = 0,\"\",+D%1*I%1+J%1)").arg(row));
        // "str" marks a formula whose stored result is text. Nothing has been counted yet, so that
        // result is the empty text.
        EXPECT_EQ(k.Type, "str");
        EXPECT_TRUE(k.Value.isEmpty());
        // The variance is count minus stock, -5 for 85 counted against 90 on hand. It tests for
        // the empty text first, because subtracting from it would show an error value in Excel.
        EXPECT_EQ(l.Formula, QString("IF(K%1=\"\",\"\",K%1-G%1)").arg(row));
        EXPECT_EQ(l.FontColor, "0000FF");
        EXPECT_TRUE(l.Bold);
        for (const char* col : {"A", "G", "I", "K", "M"}) EXPECT_EQ(s.Cell(col + R).Border[2], "thin") << col << row;
        EXPECT_TRUE(s.Cell("H" + R).Border[2].isEmpty()) << row;
    }
    // Without a single product the loop above would have checked nothing and the test would still
    // pass.
    ASSERT_GT(row, 6) << "no product at the warehouse";
    EXPECT_EQ(s.Text("A" + QString::number(row + 1)), " ");
    // Comments 24 wide; the count columns a quarter wider than the on-hand column.
    EXPECT_NEAR(s.ColumnWidths.value(13), 24.71, 0.01);
    EXPECT_NEAR(s.ColumnWidths.value(9) - 0.71, (s.ColumnWidths.value(7) - 0.71) * 1.25, 0.02);
    (void)palletRows;
    ReadElsewhere(Answer);
}

TEST_F(ReconciliationTest, AllWarehousesInOneFileUnderTheChosenName)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("ADMIN"));
    Menu().CheckMudAllWarehouses->setChecked(true);
    // Set after SetUp but before the export, in time for the hook to read them.
    WantQP = WantOnHand = false;
    Answer = Dir.filePath(QStringLiteral("chosen.xlsx"));
    TMessageBoxRecorder boxes(QStringLiteral("&Yes"));
    TFExcel_InventoryReconciliation form(&Menu());
    ASSERT_TRUE(form.ExportWarehouses());
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].Text, "Do you want single Excel file containing all the warehouses?\rOtherwise QVN will "
                                     "create multiple Excel files, one for each warehouse");
    EXPECT_EQ(Asked.size(), 1);
    // A file for all warehouses has no warehouse in its proposed name.
    EXPECT_EQ(Asked[0].FileName, "NORTHERN.Reconciliation.2024-03-05.xlsx");
    // The options are asked once and hold for all sheets.
    EXPECT_EQ(OptionsShown, 1);
    EXPECT_EQ(Opened, QStringList{Answer});
    EXPECT_EQ(LogLines(),
              (QStringList{"Creating Excel file: " + Answer, "Created Sheet for GRANDE PRAIRIE TANK FARM",
                           "Created Sheet for NISKU WAREHOUSE", "*** All Done *** Protect='ZPW' ", ""}));
    // The folder listing shows that no separate file per warehouse was written beside the chosen
    // one.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{"chosen.xlsx"});

    const TXlsxReader r(Answer);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.SheetNames(), (QStringList{"GRANDE PRAIRIE GRAND", "NISKU WAREHOUSE NISK"}));
    EXPECT_EQ(r.ActiveSheet(), "GRANDE PRAIRIE GRAND");
    const TReadSheet& s = *r.Sheet(QStringLiteral("NISKU WAREHOUSE NISK"));
    // Without the two optional columns the sheet shrinks from thirteen columns to ten. The unit
    // count moves from J to H and the comments from M to J, while the pallet count, total and
    // variance lose their headings.
    const char* row4[] = {"Products with None Zero Qty OnHand", "Code", "Weight", "Qty", "Qty", "", "", "Unit", "",
                          "Comments"};
    for (int c = 1; c <= 10; ++c) EXPECT_EQ(s.Text(ColumnLetters(c) + "4"), QLatin1String(row4[c - 1])) << c;
    EXPECT_EQ(s.Text(QStringLiteral("D5")), " Allocated");
    EXPECT_TRUE(s.Text(QStringLiteral("F6")).isEmpty());
    // With no stock figure to compare against, there is no total formula either.
    EXPECT_TRUE(s.Cell(QStringLiteral("I6")).Formula.isEmpty());
    EXPECT_FALSE(s.Cell(QStringLiteral("H6")).Locked);
    EXPECT_FALSE(s.Cell(QStringLiteral("J6")).Locked);
    EXPECT_TRUE(s.Cell(QStringLiteral("D6")).Locked);
    ReadElsewhere(Answer);
}

TEST_F(ReconciliationTest, OneFileEachInTheChosenFolder)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("ADMIN"));
    Menu().CheckMudAllWarehouses->setChecked(true);
    Answer = Dir.filePath(QStringLiteral("first.xlsx"));
    TMessageBoxRecorder boxes(QStringLiteral("&No"));
    TFExcel_InventoryReconciliation form(&Menu());
    ASSERT_TRUE(form.ExportWarehouses());
    EXPECT_EQ(Asked.size(), 1);
    EXPECT_EQ(OptionsShown, 1);
    // The user is asked for one path only. The first warehouse takes that name, and the next file
    // goes into the same folder under its own default name.
    const QString second = Dir.filePath(QStringLiteral("NORTHERN.Reconciliation.NISKU WAREHOUSE NISK.2024-03-05.xlsx"));
    EXPECT_EQ(Opened, (QStringList{Answer, second}));
    EXPECT_EQ(LogLines(), (QStringList{"Created Excel file: " + Answer, "Created Excel file: " + second,
                                       "*** All Done *** Protect='ZPW' ", ""}));
    const TXlsxReader r(second);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.SheetNames(), QStringList{"NISKU WAREHOUSE NISK"});
}

TEST_F(ReconciliationTest, OnHandIsAsOfTheStoredEndDate)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    Menu().CheckMudAllWarehouses->setChecked(false);
    // The demo's BARITE started at 300 and its tickets were posted when the database was made.
    TThinClientDataSet now;
    now.SetThinClientSocket(OwnerSocket());
    now.SetSQLText(QStringLiteral("SELECT QTY_ONHAND FROM INVENTORY WHERE PROD_UNIQUENUM = 100"));
    ASSERT_TRUE(ThinOpen(&now, {}));
    const double current = now.FieldByName("QTY_ONHAND")->AsFloat();
    // If both quantities were equal, the cases below could not tell stock at a past date from
    // stock today.
    ASSERT_NE(current, 300.0);
    struct Case {
        const char* stored;
        double onHand;
    };
    // Nothing stored (a picker never closed): the picker's 5 March 2024.
    const Case cases[] = {{"", 300}, {"03/05/2024", 300}, {"12/31/2099", current}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteRegistryString(QStringLiteral("ReportEndDate"), QLatin1String(c.stored));
        // A file of its own for each case keeps a failed export from being hidden by the workbook
        // of the case before.
        Answer = Dir.filePath(QStringLiteral("end%1.xlsx").arg(++n));
        TMessageBoxRecorder boxes;
        TFExcel_InventoryReconciliation form(&Menu());
        ASSERT_TRUE(form.ExportWarehouses());
        const TXlsxReader r(Answer);
        ASSERT_TRUE(r.Ok()) << r.Error().toStdString();
        const TReadSheet& s = *r.Sheet(QStringLiteral("NISKU WAREHOUSE NISK"));
        int barite = 0;
        // The row is found by name and code together, as the name alone need not be unique.
        // Products start in row 6, so 0 can stand for not found.
        for (int row = 6; row < 80 && !barite; ++row)
            if (s.Text("A" + QString::number(row)) == "BARITE" && s.Text("B" + QString::number(row)) == "BAR40") barite = row;
        ASSERT_GT(barite, 0);
        EXPECT_NEAR(s.Cell("G" + QString::number(barite)).Number(), c.onHand, 0.0005);
        // The title keeps the picker's date.
        EXPECT_TRUE(s.Text("B1").startsWith("Inventory Reconciliation as of March 05, 2024")) << s.Text("B1").toStdString();
    }
}
