// The product usage button of the menu: the first press shows the product grid without the
// never-used products, the next runs the workbook for the selection it saves; the usage
// type boxes; restore and clear of the saved selection.

#include "ExportsFixture.h"

#include "app/MyMessages.h"
#include "exports/ProductUsageSelection.h"
#include "platform/ui/DBGrid.h"
#include "support/ReportColumn.h"
#include "support/WidgetInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRegularExpression>
#include <QTest>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

// Runs the product usage report from the menu's selection panel: listing products, picking them in
// the grid, saving and restoring the picks, and exporting them. The first press of the button
// opens the grid and fills ThinRepInventory; a later press, or the panel's print button, saves the
// selected rows under SelectionKey and writes a workbook to the path in Answer. The panel's
// options live in registry settings, which the tests write beforehand or read back after a click.
// ReadBlocks turns a workbook into product names and their warehouses, for comparison with the
// rows picked.
class UsageSelectionTest : public ExportsFixture {
protected:
    // Runs a query that yields a single number, such as a COUNT(*), and returns the first field of
    // its first row. It uses a dataset of its own on the owner's connection, so the menu's list
    // keeps its position.
    int Count(const QString& sql)
    {
        TThinClientDataSet q;
        q.SetThinClientSocket(OwnerSocket());
        q.SetSQLText(sql);
        q.Open();
        return q.Fields().front()->AsInteger();
    }
};

TEST_F(UsageSelectionTest, FirstPressShowsTheGridThenTheSelectionIsSavedAndExported)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    WriteRegistryString(QStringLiteral("ReportsOrderByCode"), QStringLiteral("T"));
    // Taken before the first press and compared after it: leaving never-used products out of the
    // list must not remove them from the table.
    const int products = Count(QStringLiteral("SELECT COUNT(*) FROM INVENTORY"));
    TMessageBoxRecorder boxes;
    Menu().RunReportButton(QStringLiteral("BtProductUsage"), nullptr);
    EXPECT_TRUE(Asked.isEmpty());
    EXPECT_TRUE(boxes.Calls().empty());
    // Asks whether the grid would show if the menu were shown, so the check does not depend on the
    // menu window being on screen.
    ASSERT_TRUE(Menu().DBGridInventory->isVisibleTo(&Menu()));
    EXPECT_TRUE(Menu().PUsageButtons->isVisibleTo(&Menu()));
    TThinClientDataSet& rows = Menu().ThinRepInventory;
    ASSERT_TRUE(rows.Active());
    // Two rows at least, or the last and the first one picked below would be the same product.
    ASSERT_GE(rows.RecordCount(), 2);
    for (rows.First(); !rows.Eof(); rows.Next()) EXPECT_NE(rows.FieldByName("NEVER_USED")->AsString(), "T");
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM INVENTORY")), products);
    // Opening the list must leave the user's stored sort setting as it was; the same is checked
    // again after the export.
    EXPECT_EQ(ReadRegistryString(QStringLiteral("ReportsOrderByCode")), "T");

    // Nothing selected yet.
    Menu().RunReportButton(QStringLiteral("BtProductUsage"), nullptr);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].Text, "1 First select a product");

    // Two products, picked in reverse order: saved sorted, as name and weight halves.
    rows.Last();
    Menu().DBGridInventory->SelectRecord();
    rows.First();
    Menu().DBGridInventory->SelectRecord();
    // Read while the dataset still stands on the first row, because the run moves it to another
    // one.
    const QString firstName = rows.FieldByName("PROD_NAME")->AsString();
    Answer = Dir.filePath(QStringLiteral("usage.xlsx"));
    Menu().RunReportButton(QStringLiteral("BtProductUsage"), nullptr);
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_TRUE(QFile::exists(Answer));
    const QString key = Menu().SelectionKey;
    // The key joins the button's name, the program instance and 10 without separators: instance 1
    // gives BtProductUsage110.
    EXPECT_EQ(key, QString("BtProductUsage%1%2").arg(InstanceNumber).arg(10));
    // The key itself holds the number of entries; the entries follow as Value0, Value1 and so on.
    EXPECT_EQ(ReadRegistryString(key), "2");
    const QString entry0 = ReadRegistryString(key + "Value0");
    // Two halves of 40 characters, the name padded with blanks in the first, so a reader must cut
    // at the fixed position and trim.
    EXPECT_EQ(entry0.size(), 80);
    EXPECT_EQ(entry0.left(40).trimmed(), firstName);
    // The last row was picked first, so this order can only come from sorting the entries.
    EXPECT_LE(entry0, ReadRegistryString(key + "Value1"));
    EXPECT_EQ(ReadRegistryString(QStringLiteral("ReportsOrderByCode")), "T");
    EXPECT_FALSE(ReportInProgress);
    // The list ends on the last saved entry, and the grid shows that row.
    EXPECT_EQ(rows.FieldByName("PROD_NAME")->AsString(), ReadRegistryString(key + "Value1").left(40).trimmed());
    EXPECT_EQ(Menu().DBGridInventory->currentIndex().row(), Menu().DBGridInventory->CurrentRow());
    const TXlsxReader r(Answer);
    ASSERT_TRUE(r.Ok());
    // The first product block starts in row 4, and the sorted selection puts the grid's first
    // product there.
    EXPECT_EQ(r.Sheet(QStringLiteral("QVN Data"))->Text(QStringLiteral("A4")), firstName);

    // Clear removes the saved selection; restore then selects nothing.
    BtClearSelectedClick(&Menu());
    EXPECT_TRUE(ReadRegistryString(key).isEmpty());
    EXPECT_TRUE(ReadRegistryString(key + "Value0").isEmpty());
    EXPECT_TRUE(Menu().DBGridInventory->SelectedList().isEmpty());
    // Rebuilds a saved selection by hand: two entries announced, one real and one far too short to
    // match a product. Restore has to skip the second, so one row is selected and the button's
    // caption counts the rows found, not the number stored.
    WriteRegistryString(key, QStringLiteral("2"));
    WriteRegistryString(key + "Value0", entry0);
    WriteRegistryString(key + "Value1", QStringLiteral("abc"));
    BtRestoreSelectedClick(&Menu());
    EXPECT_EQ(Menu().DBGridInventory->SelectedList().size(), 1);
    EXPECT_EQ(Menu().PUsageButtons->findChild<QPushButton*>("BtPrintSelected")->text(),
              "Create Report of 1 Selected Products");
}

TEST_F(UsageSelectionTest, UsageTypeBoxesKeepExactlyOneChosen)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    // Builds the panel directly, since the type boxes need neither the product list nor a press of
    // the report button.
    BuildUsagePanel(&Menu());
    // The position in this array is the type number passed to UsageTypeClick, and also the
    // position in the expected string and in the list of box names below.
    const char* settings[] = {"ProductUsage_DT_CT", "ProductUsage_AT", "ProductUsage_MR", "ProductUsage_PR"};
    // Joins the four settings into one string, so "FTFF" means that only the second type is
    // chosen. One comparison then shows both a missing choice and a double one.
    auto chosen = [&] {
        QString s;
        for (const char* v : settings) s += ReadRegistryString(QLatin1String(v));
        return s;
    };
    // The cases build on each other, each starting from the state the one before left, so their
    // order matters. Ticking a type clears the others. Unticking the chosen one hands over to a
    // successor: 0 to 2, 2 to 1, 1 to 3 and 3 back to 0. Thus {0, false} turns "TFFF" into "FFTF".
    struct Case {
        int type;
        bool ticked;
        const char* after;  // DT_CT AT MR PR
    } cases[] = {{1, true, "FTFF"}, {0, true, "TFFF"}, {0, false, "FFTF"}, {2, false, "FTFF"},
                 {1, false, "FFFT"}, {3, false, "TFFF"}, {3, true, "FFFT"}};
    for (const Case& c : cases) {
        UsageTypeClick(&Menu(), c.type, c.ticked);
        EXPECT_EQ(chosen(), QLatin1String(c.after)) << c.type << c.ticked;
        // The boxes must agree with the stored settings, including those the click changed on its
        // own.
        for (int t = 0; t < 4; ++t) {
            const char* boxes[] = {"CkProductUsage_DT_CT", "CkProductUsage_AT", "CkProductUsage_MR", "CkProductUsage_PR"};
            EXPECT_EQ(Menu().PUsageButtons->findChild<QCheckBox*>(boxes[t])->isChecked(), c.after[t] == 'T');
        }
    }
}

TEST_F(UsageSelectionTest, TheSelectionPanelFitsBesideTheReportButtons)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    TFWarehousesMenu& m = Menu();
    ExpectBesideButtonPanel(
        m, QStringLiteral("MudCoButtonsPageControlHost"),
        [&m] { m.RunReportButton(QStringLiteral("BtProductUsage"), nullptr); },
        {m.DBGridInventory, m.PUsageButtons});
    // Every control of the panel shows its whole caption.
    for (QAbstractButton* b : m.PUsageButtons->findChildren<QAbstractButton*>())
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString() << " is cut";
}

namespace {

// The heading of the first column serves as the grid's title; its two lines are separated by a
// line break.
QString FirstTitle(TwwDBGrid* grid) { return grid->model()->headerData(0, Qt::Horizontal).toString(); }

/// The names and warehouses of the workbook's product blocks: a block starts with the
/// product's name in column A, its warehouses follow under "Warehouse" up to "Sum Total".
struct TUsageBlocks {
    // Parallel lists: the same index in Names, WeightLines and Warehouses belongs to one product
    // block.
    QStringList Names, WeightLines;
    QList<QStringList> Warehouses;
};
// Walks down column A with one flag that tells whether the current row lies between "Warehouse"
// and "Sum Total". Without the sheet the result is empty, so a comparison with expected names
// fails instead of crashing.
TUsageBlocks ReadBlocks(const TXlsxReader& r)
{
    TUsageBlocks b;
    const auto* sheet = r.Sheet(QStringLiteral("QVN Data"));
    if (!sheet) return b;
    bool inRows = false;
    for (int row = 4; row < 400; ++row) {
        const QString a = sheet->Text(QStringLiteral("A%1").arg(row));
        // The weight line is what identifies a block, as a name can be any text. The name stands
        // one row above: a weight line in row 5 takes its name from A4.
        if (a.startsWith(QLatin1String("Weight: "))) {
            b.Names << sheet->Text(QStringLiteral("A%1").arg(row - 1));
            b.WeightLines << a;
            // Opens the block's warehouse list, which the rows further down append to. They use
            // last(), so a weight line has to come before any warehouse row.
            b.Warehouses.append(QStringList());
        } else if (a == QLatin1String("Warehouse")) {
            inRows = true;
        } else if (a == QLatin1String("Sum Total")) {
            inRows = false;
        } else if (inRows && !a.isEmpty()) {
            b.Warehouses.last() << a;
        }
    }
    return b;
}

}  // namespace

TEST_F(UsageSelectionTest, UsageForOneWarehouseAndForOneProductGroup)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    TMessageBoxRecorder boxes;  // the completion boxes
    TFWarehousesMenu& m = Menu();
    m.RunReportButton(QStringLiteral("BtProductUsage"), nullptr);
    ASSERT_TRUE(m.DBGridInventory->isVisibleTo(&m));
    auto* all = m.PUsageButtons->findChild<QCheckBox*>("CkProductUsage_All_Warehouses");
    auto* group = m.PUsageButtons->findChild<QCheckBox*>("CkProductGroup");
    auto* groups = m.PUsageButtons->findChild<QComboBox*>("LookupProductGroup");
    ASSERT_TRUE(all && group && groups);
    ASSERT_TRUE(all->isVisibleTo(&m));
    // Several rounds, as handling one event may post another; the layout should have settled
    // before the picture is taken.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    // The picture is saved only when the environment names a directory; no check depends on it.
    if (!qEnvironmentVariable("QVN_SHOT_DIR").isEmpty())
        m.grab().save(qEnvironmentVariable("QVN_SHOT_DIR") + QStringLiteral("/usage_panel.png"));
    EXPECT_TRUE(all->isChecked());
    EXPECT_EQ(FirstTitle(m.DBGridInventory), "All Products by Name\nAll Warehouses (DT-CT)'s");

    // The usage of the current warehouse only.
    WidgetInput::Click(all);
    EXPECT_EQ(ReadRegistryString(QStringLiteral("ProductUsage_All_Warehouses")), "F");
    // Only the end is compared, because the first line carries the name of the warehouse.
    EXPECT_TRUE(FirstTitle(m.DBGridInventory).endsWith("\nProducts by Name")) << FirstTitle(m.DBGridInventory).toStdString();

    // One product group: the list holds its products only.
    EXPECT_FALSE(groups->isVisibleTo(&m));
    WidgetInput::Click(group);
    EXPECT_EQ(ReadRegistryString(QStringLiteral("ProductUsage_ProductGroup")), "T");
    ASSERT_TRUE(groups->isVisibleTo(&m));
    const int weighting = groups->findText(QStringLiteral("WEIGHTING"));
    // Greater than 0, not just found: findText gives -1 for a missing entry, and entry 0 is the
    // blank one.
    ASSERT_GT(weighting, 0) << "groups listed: " << groups->count();
    EXPECT_TRUE(groups->itemText(0).isEmpty());
    groups->setCurrentIndex(weighting);
    // Changing the index from code does not send activated, which Qt keeps for a choice made by
    // the user, so the test sends it itself.
    emit groups->activated(weighting);
    QCoreApplication::processEvents();
    EXPECT_EQ(ReadRegistryString(QStringLiteral("ProductUsage_ProductGroup_Index")), QString::number(weighting));
    // A reference to the menu's own dataset, so the later checks see the list as each click has
    // refilled it.
    TThinClientDataSet& rows = m.ThinRepInventory;
    ASSERT_TRUE(rows.Active());
    ASSERT_GE(rows.RecordCount(), 1);
    // Keeps the names in list order; the workbook's blocks are compared with them in that same
    // order further down.
    QStringList listed;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        EXPECT_EQ(rows.FieldByName("PROD_GROUP")->AsString(), "WEIGHTING");
        listed << rows.FieldByName("PROD_NAME")->AsString();
    }
    EXPECT_TRUE(listed.contains("BARITE")) << listed.join(", ").toStdString();

    rows.First();
    // SelectRecord takes the row the dataset stands on, so selecting and stepping go together
    // until the whole group is marked.
    for (int i = 0; i < rows.RecordCount(); ++i, rows.Next()) m.DBGridInventory->SelectRecord();
    Answer = Dir.filePath(QStringLiteral("one-house.xlsx"));
    WidgetInput::Click(m.PUsageButtons->findChild<QPushButton*>("BtPrintSelected"));
    ASSERT_EQ(Asked.size(), 1);
    const TXlsxReader one(Answer);
    ASSERT_TRUE(one.Ok());
    const TUsageBlocks b = ReadBlocks(one);
    ASSERT_EQ(b.Names, listed);
    for (int i = 0; i < b.Names.size(); ++i) {
        EXPECT_TRUE(b.WeightLines[i].endsWith("   Prod Group: WEIGHTING")) << b.WeightLines[i].toStdString();
        // With the all-warehouses box unticked, each block may list only the user's own warehouse.
        EXPECT_EQ(b.Warehouses[i], QStringList{"NISKU WAREHOUSE"}) << b.Names[i].toStdString();
    }

    // BARITE is kept at two of the company's warehouses: all warehouses report both.
    WidgetInput::Click(all);
    EXPECT_EQ(ReadRegistryString(QStringLiteral("ProductUsage_All_Warehouses")), "T");
    Answer = Dir.filePath(QStringLiteral("all-houses.xlsx"));
    // The rows are not picked again after the click on the warehouse box; the earlier selection is
    // still in force for this second workbook.
    WidgetInput::Click(m.PUsageButtons->findChild<QPushButton*>("BtPrintSelected"));
    const TXlsxReader every(Answer);
    ASSERT_TRUE(every.Ok());
    const TUsageBlocks e = ReadBlocks(every);
    // The spacer columns of a "Sum Total" row stay blank.
    const auto* sheet = every.Sheet(QStringLiteral("QVN Data"));
    // Counts the sum rows to compare them with the number of blocks: one total per product, none
    // missing and none doubled.
    int sums = 0;
    for (int row = 4; row < 200; ++row)
        if (sheet->Text(QStringLiteral("A%1").arg(row)) == QLatin1String("Sum Total")) {
            ++sums;
            for (const char* col : {"O", "S", "V", "X"})
                EXPECT_TRUE(sheet->Text(QStringLiteral("%1%2").arg(QLatin1String(col)).arg(row)).isEmpty()) << col << row;
            EXPECT_FALSE(sheet->Text(QStringLiteral("C%1").arg(row)).isEmpty());
        }
    EXPECT_EQ(sums, int(e.Names.size()));
    const int barite = int(e.Names.indexOf("BARITE"));
    // indexOf gives -1 when the product is absent, so this has to stop the test before the value
    // is used as an index.
    ASSERT_GE(barite, 0);
    EXPECT_GE(e.Warehouses[barite].size(), 2) << e.Warehouses[barite].join(", ").toStdString();

    // Unticked, the group filters nothing: the list is the whole stock again.
    WidgetInput::Click(group);
    EXPECT_FALSE(groups->isVisibleTo(&m));
    EXPECT_TRUE(m.ProductGroupFilter.isEmpty());
    // The list is longer than the group was, so unticking the box has refilled it and not merely
    // cleared the filter text.
    EXPECT_GT(rows.RecordCount(), int(listed.size()));
    ReadElsewhere(Answer);
}

TEST_F(UsageSelectionTest, TheGridTitleFollowsTheUsageAndWarehouseOptions)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    TFWarehousesMenu& m = Menu();
    struct Case {
        bool usageAll, mudAll;
        int kind;
        bool byName;
        const char* type;  // the usage type setting ticked
        const char* title;
    } cases[] = {
        {true, false, 4, true, "ProductUsage_DT_CT", "All Products by Name\nAll Warehouses (DT-CT)'s"},
        {true, true, 4, false, "ProductUsage_MR", "All Products by Code\nAll Warehouses (MR)'s"},
        {true, true, 0, true, "ProductUsage_DT_CT", "All Assigned Warehouses\nProducts by Name"},
        {false, true, 4, true, "ProductUsage_DT_CT", "NISKU\nProducts by Name"},
        {true, false, 0, false, "ProductUsage_DT_CT", "NISKU\nProducts by Code"},
    };
    for (const Case& c : cases) {
        // Ticks one type and clears the other three, as the title puts the chosen type in
        // brackets.
        for (const char* t : {"ProductUsage_DT_CT", "ProductUsage_AT", "ProductUsage_MR", "ProductUsage_PR"})
            WriteRegistryString(QLatin1String(t), QLatin1String(t) == QLatin1String(c.type) ? "T" : "F");
        WriteRegistryString(QStringLiteral("ProductUsage_All_Warehouses"), c.usageAll ? "T" : "F");
        m.CheckMudAllWarehouses->setChecked(c.mudAll);
        m.SelectionReportCode = c.kind;
        m.ProductsByName = c.byName;
        // The fields above are assigned directly, which redraws nothing, so the title has to be
        // rebuilt by hand.
        m.DBGridInventory_SetTitle();
        QString title = FirstTitle(m.DBGridInventory);
        // The warehouse's name comes shortened: only its start is compared.
        if (QLatin1String(c.title).startsWith(QLatin1String("NISKU"))) title.replace(QRegularExpression("^NISKU[^\n]*"), "NISKU");
        EXPECT_EQ(title, QLatin1String(c.title)) << c.usageAll << c.mudAll << c.kind << c.byName;
        // The scope follows the same decision as the title: 2 for all warehouses, 1 for the
        // assigned ones, 0 for the current one. The five cases give 2, 2, 1, 0 and 0.
        EXPECT_EQ(m.InventoryGridScope, c.kind == 4 && c.usageAll ? 2 : (c.mudAll && c.usageAll ? 1 : 0));
    }
}

TEST_F(UsageSelectionTest, TwoProductsOfOneNameAndDifferentWeightsAreRestoredAsTwo)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    TMessageBoxRecorder boxes;  // the completion boxes
    // BARITE in 40 kg sacks is stock of the demo; the caustic soda's 25 kg stock, which has
    // tickets (the list leaves out products never used), becomes BARITE too.
    AsOwner(QStringLiteral("UPDATE INVENTORY SET PROD_NAME = 'BARITE' WHERE PROD_UNIQUENUM = 102"));
    TFWarehousesMenu& m = Menu();
    m.RunReportButton(QStringLiteral("BtProductUsage"), nullptr);
    TThinClientDataSet& rows = m.ThinRepInventory;
    ASSERT_TRUE(rows.Active());
    // The weight is the only thing here that tells the two rows apart, so it is noted for each row
    // picked and compared again after the restore.
    QList<double> weights;
    for (rows.First(); !rows.Eof(); rows.Next())
        if (rows.FieldByName("PROD_NAME")->AsString() == "BARITE") {
            m.DBGridInventory->SelectRecord();
            weights << rows.FieldByName("UNITWEIGHT")->AsFloat();
        }
    ASSERT_EQ(weights.size(), 2) << "both weights listed";
    Answer = Dir.filePath(QStringLiteral("two-weights.xlsx"));
    m.RunReportButton(QStringLiteral("BtProductUsage"), nullptr);
    // Two entries saved, although the names are equal: the weight half of the entry keeps them
    // distinct.
    ASSERT_EQ(ReadRegistryString(m.SelectionKey), "2");

    WidgetInput::Click(m.PUsageButtons->findChild<QPushButton*>("BtClearSelected"));
    ASSERT_TRUE(m.DBGridInventory->SelectedList().isEmpty());
    // Clear removed the saved entries: put them back as the run saved them.
    rows.First();
    for (rows.First(); !rows.Eof(); rows.Next())
        if (rows.FieldByName("PROD_NAME")->AsString() == "BARITE") m.DBGridInventory->SelectRecord();
    // Saves the marked rows under the key without running a report.
    GetGridSelectedItems(&m, m.DBGridInventory, m.SelectionKey);
    // Clears the marks in the grid alone and leaves the saved entries, so whatever is selected
    // afterwards comes from the restore.
    m.DBGridInventory->UnselectAll();
    WidgetInput::Click(m.PUsageButtons->findChild<QPushButton*>("BtRestoreSelected"));
    QList<double> restored;
    for (const TBookmark& b : m.DBGridInventory->SelectedList()) {
        // A selected row is known only by its bookmark; the dataset must be moved there before its
        // fields can be read.
        rows.GotoBookmark(b);
        EXPECT_EQ(rows.FieldByName("PROD_NAME")->AsString(), "BARITE");
        restored << rows.FieldByName("UNITWEIGHT")->AsFloat();
    }
    // Both lists are sorted since the order in which rows are restored does not matter. Matching
    // by name alone would give the same weight twice, or one row only.
    std::sort(restored.begin(), restored.end());
    std::sort(weights.begin(), weights.end());
    EXPECT_EQ(restored, weights);
    EXPECT_EQ(m.PUsageButtons->findChild<QPushButton*>("BtPrintSelected")->text(), "Create Report of 2 Selected Products");
}

TEST_F(UsageSelectionTest, AShiftSelectionIsCountedAndExportedAsTheRowsShow)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    TMessageBoxRecorder boxes;  // the completion boxes
    TFWarehousesMenu& m = Menu();
    // Written before the button is pressed, so the list opens for the current warehouse from the
    // start.
    WriteRegistryString(QStringLiteral("ProductUsage_All_Warehouses"), QStringLiteral("F"));
    m.RunReportButton(QStringLiteral("BtProductUsage"), nullptr);
    TwwDBGrid* grid = m.DBGridInventory;
    m.resize(680, 612);
    // Lets the new size reach the layout before row heights and positions are measured.
    QCoreApplication::processEvents();
    if (!qEnvironmentVariable("QVN_SHOT_DIR").isEmpty())
        m.grab().save(qEnvironmentVariable("QVN_SHOT_DIR") + QStringLiteral("/usage_panel.png"));
    // At the menu's own size the grid shows rows enough to pick from above the panel.
    const int rowHeight = grid->rowHeight(0);
    // Guards the division below and shows that the grid has a first row at all.
    ASSERT_GT(rowHeight, 0);
    EXPECT_GE(grid->viewport()->height() / rowHeight, 4) << "grid " << grid->height() << " px high";
    ASSERT_GE(m.ThinRepInventory.RecordCount(), 6);
    // The centre of a row's first cell in viewport coordinates, which is why the clicks go to the
    // viewport and not to the grid itself.
    auto rowPoint = [grid](int row) { return grid->visualRect(grid->model()->index(row, 0)).center(); };
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(1));
    // The plain click on row 1 sets the start of the range; this one extends it to row 3, so rows
    // 1, 2 and 3 are selected. Row 0 stays out, which would expose a range counted from the top.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowPoint(3));
    QCoreApplication::processEvents();
    auto* print = m.PUsageButtons->findChild<QPushButton*>("BtPrintSelected");
    EXPECT_EQ(print->text(), "Create Report of 3 Selected Products");
    // Extended by the keyboard, as far as row 4.
    WidgetInput::Focus(grid);
    // One step down with Shift held moves the end of the range from row 3 to row 4 while its start
    // stays at row 1.
    QTest::keyClick(grid, Qt::Key_Down, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->SelectedList().size(), 4);
    EXPECT_EQ(print->text(), "Create Report of 4 Selected Products");

    // Takes the names from what the grid displays, so the export is checked against the rows the
    // user sees marked.
    QStringList shown;
    for (int row = 1; row <= 4; ++row) shown << grid->model()->index(row, 0).data().toString().trimmed();
    // The selection is saved sorted, and the workbook follows that order rather than the order of
    // the grid.
    shown.sort();
    Answer = Dir.filePath(QStringLiteral("shift.xlsx"));
    WidgetInput::Click(print);
    const TXlsxReader r(Answer);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(ReadBlocks(r).Names, shown);
}
