// Grid setup, sorting, inventory cell colours and the width fit.
#include "ThinNet/ThinDataSet.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "platform/data/DataSource.h"
#include "platform/ui/DBGrid.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <gtest/gtest.h>

namespace {

// Lists the product names in the dataset's present order, which is how the sort tests see the
// result. It moves the cursor and leaves it at the end.
QStringList Names(TDataSet& ds)
{
    QStringList out;
    ds.First();
    while (!ds.Eof()) {
        out << ds.FieldByName(QStringLiteral("PROD_NAME"))->AsString();
        ds.Next();
    }
    return out;
}

// A server dataset as SortGridByField sees it: its SQL, OrderBy and re-reads recorded.
class TFakeServerDataSet : public TThinDataSet, public TRequerySortable {
public:
    QString SQL;
    QString FOrderBy;
    bool FAscending = true;
    QStringList Reopens;  // "field ASC" / "field DESC" per re-read

    // Empty unless a test fills SQL, so by default the statement has no order of its own and
    // sorting is allowed.
    QString SortSQLText() const override { return SQL; }
    QString OrderBy() const override { return FOrderBy; }
    void SetOrderBy(const QString& fields) override { FOrderBy = fields.trimmed(); }
    bool Ascending() const override { return FAscending; }
    void SetAscending(bool a) override { FAscending = a; }
    // Records the order and direction in force at the moment of the re-read, so a caller has to
    // set both first. The second argument of SortByField means descending, hence the negation.
    void ReopenKeepPosition() override
    {
        Reopens << FOrderBy + (FAscending ? " ASC" : " DESC");
        SortByField(FOrderBy, !FAscending);  // the server's order, played locally
    }
};

// Dataset, source and grid wired together. Members are destroyed in reverse order, so the grid
// goes before the source and the source before the dataset; keep the declarations in this order.
struct Products {
    TFakeServerDataSet ds;
    TDataSource src{nullptr};
    TwwDBGrid grid;
    Products()
    {
        ds.Name = QStringLiteral("ThinProducts");
        ds.FastFields = {"PROD_NAME,1,40", "QTY_ONHAND,6,0", "QTY_ALLOCATED,6,0", "UNITWEIGHT,6,0",
                         "DANGEROUSGOODS,1,1", "BULKPRODUCT,1,1", "WHOLE_NAME,1,40", "TICKET_ID,1,20",
                         "FLUID,1,10", "LOCK_USER_NAME,1,20"};
        ds.Open();
        // Values follow the order of FastFields. The colour test refers to these records by row: 0
        // is CAUSTIC with 5 on hand, 1 BARITE with 0, 2 DEFOAMER with -3. The names are in neither
        // ascending nor descending order, so either sort visibly changes them.
        ds.AppendRecord({"CAUSTIC", 5.0, 0.0, 50.0, "T", "F", "ACME MUD", "DT1", "", ""});
        ds.AppendRecord({"BARITE", 0.0, 2.0, 100.0, "F", "T", "OTHER MUD", "DT2", "", ""});
        ds.AppendRecord({"DEFOAMER", -3.0, 0.0, 5.0, "F", "F", "ACME MUD", "DT3", "", ""});
        ds.First();
        src.SetDataSet(&ds);
        grid.SetDataSource(&src);
        grid.resize(800, 300);
    }
};

}  // namespace

// Each line is field, width and title parted by tabs. In the last case three lines go in, FLUID is
// dropped, and the two left are too few for the 44-wide wholesaler, which stays at 10.
TEST(SetupDBGrid, ColumnListTrimmedForTheWarehouse)
{
    struct Case {
        const char* name;
        QStringList lines;
        bool tankFarm;
        QStringList expect;
    };
    const Case cases[] = {
        {"ticket id widened to 16", {"TICKET_ID\t12\tTicket", "PROD_NAME\t20\tProduct"}, false,
         {"TICKET_ID\t16\tTicket", "PROD_NAME\t20\tProduct"}},
        {"ticket id of 16 or more kept", {"TICKET_ID\t16\tTicket", "Ticket_Id\t30\tT2"}, false,
         {"TICKET_ID\t16\tTicket", "Ticket_Id\t30\tT2"}},
        {"fluid removed without a tank farm", {"PROD_NAME\t20\tP", "FLUID\t10\tFluid"}, false,
         {"PROD_NAME\t20\tP"}},
        {"fluid kept with a tank farm", {"PROD_NAME\t20\tP", "FLUID\t10\tFluid"}, true,
         {"PROD_NAME\t20\tP", "FLUID\t10\tFluid"}},
        {"lock owner always removed", {"LOCK_USER_NAME\t10\tIn use", "PROD_NAME\t20\tP"}, true,
         {"PROD_NAME\t20\tP"}},
        {"last wholesaler of three is 44 wide",
         {"PROD_NAME\t20\tP", "QTY_ONHAND\t8\tQ", "WHOLE_NAME\t10\tWholesaler"}, false,
         {"PROD_NAME\t20\tP", "QTY_ONHAND\t8\tQ", "WHOLE_NAME\t44\tWholesaler"}},
        {"wholesaler of two keeps its width", {"PROD_NAME\t20\tP", "WHOLE_NAME\t10\tWholesaler"}, false,
         {"PROD_NAME\t20\tP", "WHOLE_NAME\t10\tWholesaler"}},
        {"removal counts before the wholesaler rule",
         {"PROD_NAME\t20\tP", "FLUID\t10\tF", "WHOLE_NAME\t10\tWholesaler"}, false,
         {"PROD_NAME\t20\tP", "WHOLE_NAME\t10\tWholesaler"}},
    };
    for (const Case& c : cases) {
        Products p;
        // This flag belongs to the session, not to the fixture, so every case sets it and the end
        // of the test puts it back to false.
        QVN_Login().WarehouseOptionFlags.TankFarm = c.tankFarm;
        p.grid.SetSelected(c.lines);
        // Marked as fitted beforehand, so the later check for 0 proves that the setup clears the
        // mark and lets AutoFitGridWidth work again.
        p.grid.SetTag(GridWidthFittedTag);
        SetupDBGrid(&p.grid);
        EXPECT_EQ(p.grid.Selected(), c.expect) << c.name;
        EXPECT_EQ(p.grid.Tag(), 0) << c.name;
    }
    QVN_Login().WarehouseOptionFlags.TankFarm = false;
}

TEST(SetupDBGrid, ColoursOptionsAndTitlePainter)
{
    AssignColourSet();
    for (bool readOnly : {true, false}) {
        for (bool alternate : {true, false}) {
            Products p;
            p.grid.SetReadOnly(readOnly);
            AlternatingRowColoring = alternate;
            SetupDBGrid(&p.grid);
            EXPECT_EQ(p.grid.TitleColor(), readOnly ? 0xFFE1C4u : 0xA4FFA4u);
            EXPECT_TRUE(bool(p.grid.OnDrawTitleCell));
            EXPECT_EQ(p.grid.alternatingRowColors(), alternate);
            // Comparing the two conditions checks both directions: a read-only grid has no edit
            // trigger, and an editable one has at least one.
            EXPECT_EQ(readOnly, p.grid.editTriggers() == QAbstractItemView::NoEditTriggers);
        }
    }
    AlternatingRowColoring = false;

    // Row lines follow the "DisplayRows" setting; few columns stretch, many scroll.
    WriteRegistryString(QStringLiteral("DisplayRows"), QStringLiteral("T"));
    Products wide;
    wide.grid.SetSelected({"PROD_NAME\t20\tP", "QTY_ONHAND\t8\tQ", "UNITWEIGHT\t8\tW", "BULKPRODUCT\t3\tB"});
    SetupDBGrid(&wide.grid);
    EXPECT_FALSE(wide.grid.showGrid());
    EXPECT_EQ(wide.grid.horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    // With the setting gone the next grid shows its lines again. The setting is read during
    // SetupDBGrid, so it has to be changed before that call.
    DeleteRegistryValue(QStringLiteral("DisplayRows"));
    Products narrow;
    narrow.grid.SetSelected({"PROD_NAME\t20\tP", "QTY_ONHAND\t8\tQ"});
    SetupDBGrid(&narrow.grid);
    EXPECT_TRUE(narrow.grid.showGrid());
    // Few columns share the width in the ratio of their set widths (20 : 8), whatever it is.
    for (int width : {420, 700}) {
        narrow.grid.resize(width, 200);
        narrow.grid.show();
        // The resize has to be handled before the widths and the viewport are read.
        QCoreApplication::processEvents();
        const int a = narrow.grid.columnWidth(0), b = narrow.grid.columnWidth(1);
        EXPECT_EQ(a + b, narrow.grid.viewport()->width()) << width;
        // With a viewport of 420 the shares would be 300 and 120, a ratio of 2.5. The tolerance is
        // for rounding to whole pixels.
        EXPECT_NEAR(double(a) / b, 20.0 / 8, 0.05) << width;
    }
    // Setting the columns again keeps the share.
    narrow.grid.SetSelected({"PROD_NAME\t10\tP", "QTY_ONHAND\t10\tQ"});
    // Equal widths of 10 and 10 can still differ by one pixel when the viewport's width is odd.
    EXPECT_NEAR(narrow.grid.columnWidth(0), narrow.grid.columnWidth(1), 1);
}

// The direction depends on the previous order: a new field starts ascending, the same field again
// turns it round.
TEST(SortGridByField, SecondSortReversesAndKeepsToItsOwnOrder)
{
    Products p;
    TMessageBoxRecorder boxes;
    SortGridByField(&p.grid, QStringLiteral("PROD_NAME"));
    EXPECT_EQ(Names(p.ds), QStringList({"BARITE", "CAUSTIC", "DEFOAMER"}));
    SortGridByField(&p.grid, QStringLiteral("PROD_NAME"));
    EXPECT_EQ(Names(p.ds), QStringList({"DEFOAMER", "CAUSTIC", "BARITE"}));
    // Another field starts ascending again, and a third click on it reverses.
    SortGridByField(&p.grid, QStringLiteral("qty_onhand"));
    // Differs from the call before only in letter case and still counts as the same field, so it
    // reverses. The new spelling is what ends up in OrderBy.
    SortGridByField(&p.grid, QStringLiteral("QTY_ONHAND"));
    EXPECT_EQ(p.ds.Reopens, QStringList({"PROD_NAME ASC", "PROD_NAME DESC", "qty_onhand ASC", "QTY_ONHAND DESC"}));
    // A field the dataset does not have: nothing at all.
    SortGridByField(&p.grid, QStringLiteral("NOPE"));
    // Still the four re-reads from before, so the unknown field caused none. The checks below add
    // that it raised no message and that no sort left the wait state on.
    EXPECT_EQ(p.ds.Reopens.size(), 4);
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_FALSE(WaitStateOn());
}

TEST(SortGridByField, OwnOrderByRefusesWithTheMessage)
{
    Products p;
    // The clause is in lower case and follows a line break, not a space, and must be recognised
    // all the same.
    p.ds.SQL = QStringLiteral("select * from products\norder by prod_name");
    TMessageBoxRecorder boxes;
    SortGridByField(&p.grid, QStringLiteral("QTY_ONHAND"));
    // An assert, because the next line reads the first call and must not run on an empty list.
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].Text,
              "Can't sort ThinProducts by QTY_ONHAND, it already has a predifined sort order");
    // The refusal comes before anything is changed: neither a re-read nor a new OrderBy.
    EXPECT_TRUE(p.ds.Reopens.isEmpty());
    EXPECT_TRUE(p.ds.OrderBy().isEmpty());
}

// A plain TThinDataSet is not a TRequerySortable, so there is no OrderBy or re-read to go through.
// The records are sorted where they are, and the second call must still reverse them.
TEST(SortGridByField, LocalTableSortsInPlace)
{
    TThinDataSet ds;
    ds.FastFields = {"PROD_NAME,1,40"};
    ds.Open();
    for (const char* n : {"CAUSTIC", "BARITE", "DEFOAMER"})
        ds.AppendRecord({n});
    TDataSource src(&ds);
    TwwDBGrid grid;
    grid.SetDataSource(&src);
    SortGridByField(&grid, QStringLiteral("PROD_NAME"));
    EXPECT_EQ(Names(ds), QStringList({"BARITE", "CAUSTIC", "DEFOAMER"}));
    SortGridByField(&grid, QStringLiteral("PROD_NAME"));
    EXPECT_EQ(Names(ds), QStringList({"DEFOAMER", "CAUSTIC", "BARITE"}));
}

TEST(InventoryCellColors, ByFieldAndValue)
{
    Products p;
    // Makes row 0, with wholesaler ACME MUD, the current one: its name is bold in the usual
    // colour, while OTHER MUD in row 1 turns blue and is not bold.
    QVN_Login().CurrentMudName = QStringLiteral("ACME MUD");
    p.grid.SetTag(GridWidthFittedTag);  // keep the width fit out of this test
    struct Case {
        const char* field;
        int row;
        bool highlight;
        TColor brush, font;  // 0xFFFFFFFF: unchanged
        bool bold;
    };
    // Marks a colour the function must leave alone. On QTY_ONHAND, 5 changes only the brush, 0
    // only the font colour and -3 both. In the last case the highlight replaces the colours for
    // -3, but the bold stays.
    const TColor keep = 0xFFFFFFFFu;
    const Case cases[] = {
        {"QTY_ONHAND", 0, false, clAqua, keep, true},
        {"QTY_ONHAND", 1, false, keep, clWhite, true},
        {"QTY_ONHAND", 2, false, 0x0000DD, clWhite, true},
        {"QTY_ALLOCATED", 0, false, keep, clWhite, true},
        {"QTY_ALLOCATED", 1, false, keep, keep, true},
        {"UNITWEIGHT", 0, false, clInfoBk, 0x0000DD, true},
        {"UNITWEIGHT", 1, false, clInfoBk, keep, true},
        {"BULKPRODUCT", 1, false, clScrollBar, keep, false},
        {"WHOLE_NAME", 0, false, keep, keep, true},
        {"WHOLE_NAME", 1, false, keep, clBlue, false},
        {"PROD_NAME", 0, false, keep, keep, false},
        {"QTY_ONHAND", 2, true, clInfoBk, clBlack, true},
    };
    // Two colours that are not expected from any case, so an untouched brush or font can be told
    // from one that was set.
    const QColor base = Qt::magenta, text = Qt::darkCyan;
    for (const Case& c : cases) {
        TGridCell cell;
        cell.Grid = &p.grid;
        cell.Field = p.ds.FieldByName(c.field);
        // The fixture leaves the dataset on its first record and the loop doesn't move it, so the
        // colours have to follow the cell's row and not the cursor.
        cell.Row = c.row;
        cell.Highlight = c.highlight;
        TCellColors colors;
        colors.Brush = base;
        colors.FontColor = text;
        DBGridInventoryCellColors(cell, colors);
        const std::string name = std::string(c.field) + " row " + std::to_string(c.row);
        EXPECT_EQ(colors.Brush, c.brush == keep ? base : ToQColor(c.brush)) << name;
        EXPECT_EQ(colors.FontColor, c.font == keep ? text : ToQColor(c.font)) << name;
        EXPECT_EQ(colors.Font.bold(), c.bold) << name;
    }
}

// The fit is made only when the call names the last column, and the tag then keeps it from being
// made again.
TEST(AutoFitGridWidth, ShrinksOnceToTheLastColumn)
{
    Products p;
    p.grid.SetSelected({"PROD_NAME\t10\tP", "QTY_ONHAND\t6\tQ", "UNITWEIGHT\t6\tW"});
    p.grid.show();
    const int before = p.grid.maximumWidth();
    AutoFitGridWidth(&p.grid, p.ds.FieldByName("PROD_NAME"));
    EXPECT_EQ(p.grid.maximumWidth(), before) << "not the last column";
    EXPECT_EQ(p.grid.Tag(), 0);
    AutoFitGridWidth(&p.grid, p.ds.FieldByName("UNITWEIGHT"));
    EXPECT_EQ(p.grid.Tag(), GridWidthFittedTag);
    // The last column's right edge in the grid's own coordinates. Column positions count from the
    // viewport, so its offset is added.
    const int right = p.grid.viewport()->geometry().left() + p.grid.columnViewportPosition(2) + p.grid.columnWidth(2);
    // Room is left for a vertical scroll bar and 3 pixels more: an edge at 300 with a bar of 16
    // gives 319.
    EXPECT_EQ(p.grid.maximumWidth(), right + p.grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &p.grid) + 3);
    EXPECT_LT(p.grid.maximumWidth(), 800);
    // Once fitted, later calls leave it alone.
    p.grid.setMaximumWidth(QWIDGETSIZE_MAX);
    // The limit was lifted by hand just above, so a second fit would show as a smaller maximum.
    // The tag, still set, prevents it.
    AutoFitGridWidth(&p.grid, p.ds.FieldByName("UNITWEIGHT"));
    EXPECT_EQ(p.grid.maximumWidth(), QWIDGETSIZE_MAX);

    Products two;
    two.grid.SetSelected({"PROD_NAME\t10\tP", "QTY_ONHAND\t6\tQ"});
    // Names the last column, so only the number of columns can be the reason that nothing is
    // fitted.
    AutoFitGridWidth(&two.grid, two.ds.FieldByName("QTY_ONHAND"));
    EXPECT_EQ(two.grid.Tag(), 0) << "fewer than 3 columns";
}

// A figure's column set to n characters shows n bold digits whole: the font's average
// character is narrower than a digit, and a 3-wide pallet column showed "..." for 100.
TEST(GridColumnWidths, AFiguresColumnHoldsItsWidthInBoldDigits)
{
    // Checked with and without SetupDBGrid, since the widths must hold for a bare grid too. Five
    // columns keep the styled grid out of the sharing used for few columns, which would squeeze
    // them into 200 pixels.
    for (const bool styled : {false, true}) {
        Products p;
        p.grid.SetSelected({"PROD_NAME\t10\tP", "QTY_ONHAND\t3\tQty~Pal", "UNITWEIGHT\t6\tW", "WHOLE_NAME\t12\tWh",
                            "TICKET_ID\t8\tT"});
        if (styled) SetupDBGrid(&p.grid);
        p.grid.resize(200, 200);
        p.grid.show();
        QCoreApplication::processEvents();
        // Measured in bold, as quantity cells are drawn that way by DBGridInventoryCellColors and
        // bold digits can be wider than regular ones.
        QFont bold = p.grid.font();
        bold.setBold(true);
        const QFontMetrics digits(bold);
        // The cell draws its text 2 pixels in from each side.
        EXPECT_GE(p.grid.columnWidth(1) - 4, digits.horizontalAdvance(QStringLiteral("100"))) << styled;
        // A width of 6 has to take six characters, here five digits and the point.
        EXPECT_GE(p.grid.columnWidth(2) - 4, digits.horizontalAdvance(QStringLiteral("100.00"))) << styled;
        // A text column keeps its set width in average characters.
        EXPECT_EQ(p.grid.ColumnPixels(0), p.grid.CharsToPixels(10)) << styled;
    }
}
