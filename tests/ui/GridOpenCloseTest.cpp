// A grid while its dataset closes and opens: with the dataset's controls held back (a
// reopen inside a request), from inside its own notifications, and with a handler on
// the grid's row changes.  The grid never reads a field the dataset freed.

#include "ThinNet/ThinDataSet.h"
#include "platform/ui/DBGrid.h"

#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

struct Houses : ::testing::Test {
    TThinDataSet ds;
    TDataSource src{nullptr};
    TwwDBGrid grid;
    void SetUp() override {
        ds.Name = "ThinHouses";
        Fill({"HOUSE_NAME,1,30", "HOUSE_UNIQUENUM,3,0"}, {{"NISKU", 1}, {"GRANDE PRAIRIE", 2}});
        src.SetDataSet(&ds);
        grid.resize(400, 200);
        grid.SetDataSource(&src);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
    void Fill(const QStringList& fields, const QList<QVariantList>& rows) {
        ds.FastFields = fields;
        ds.Open();
        for (const QVariantList& r : rows) ds.AppendRecord(r);
        ds.First();
    }
    /// Every column's field, where the grid gives one, is a field the dataset has now,
    /// of the column's name.
    void ExpectOnlyLiveFields(const char* when) {
        for (int c = 0; c < grid.GridModel()->columnCount(); ++c) {
            TField* f = grid.GridModel()->FieldOf(c);
            if (!f) continue;
            const auto& fields = ds.Fields();
            EXPECT_NE(std::find(fields.begin(), fields.end(), f), fields.end()) << when << ", column " << c;
            EXPECT_EQ(f->FieldName, grid.Columns()[size_t(c)].FieldName) << when << ", column " << c;
        }
        grid.grab();  // paints every cell
    }
};

TEST_F(Houses, ReopenedWithOtherFieldsWhileItsControlsAreHeldBack) {
    ds.DisableControls();
    ds.ResetFields();
    Fill({"MUD_NAME,1,30", "HOUSE_NAME,1,30", "QTY,6,0"}, {{"NORTHERN MUD", "NISKU", 2.5}});
    ExpectOnlyLiveFields("held back");
    ds.EnableControls();
    ExpectOnlyLiveFields("let go");
    ASSERT_EQ(grid.GridModel()->columnCount(), 3);
    EXPECT_EQ(grid.GridModel()->rowCount(), 1);
    EXPECT_EQ(grid.GridModel()->CellText(0, grid.ColumnIndex("MUD_NAME")), "NORTHERN MUD");
}

TEST_F(Houses, ReopenedWithTheSameFieldsKeepsTheColumnsAsTheUserLeftThem) {
    grid.setColumnWidth(0, 222);
    ds.DisableControls();
    ds.Close();
    ds.Open();
    ds.EnableControls();
    ExpectOnlyLiveFields("reopened");
    EXPECT_EQ(grid.columnWidth(0), 222);
    EXPECT_EQ(grid.GridModel()->CellText(1, 0), "GRANDE PRAIRIE");
}

TEST_F(Houses, ClosingIsNoRowChangeAndAReopenFromTheCloseNoticeStandsWhole) {
    int rowChanges = 0;
    grid.OnRowChanged = [&](TwwDBGrid*) {
        ++rowChanges;
        if (!ds.Active()) ds.Open();  // as a handler that initialises the current row would
    };
    ds.Close();
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(rowChanges, 0);
    ds.Open();
    EXPECT_EQ(rowChanges, 1);

    // Whoever reopens the dataset when told of its close gets a whole dataset.
    bool reopen = true;
    src.OnStateChange = [&](TDataSource*) {
        if (reopen && !ds.Active()) {
            reopen = false;
            ds.Open();
        }
    };
    ds.Close();
    ASSERT_TRUE(ds.Active());
    EXPECT_EQ(ds.FieldCount(), 2);
    ExpectOnlyLiveFields("reopened from the close notice");
    EXPECT_EQ(grid.GridModel()->columnCount(), 2);
}

TEST_F(Houses, RowsGrowWithALargerFont) {
    const int small = grid.rowHeight(0);
    QFont f = grid.font();
    f.setPointSizeF(f.pointSizeF() * 1.5);
    grid.setFont(f);  // as the screen zoom does after the form was built
    QCoreApplication::processEvents();
    EXPECT_GT(grid.rowHeight(0), small);
    EXPECT_EQ(grid.rowHeight(0), grid.fontMetrics().height() + 4);
}

}  // namespace
