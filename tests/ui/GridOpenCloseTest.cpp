// A grid while its dataset closes and opens: with the dataset's controls held back (a
// reopen inside a request), from inside its own notifications, and with a handler on
// the grid's row changes.  The grid never reads a field the dataset freed.

#include "ThinNet/ThinDataSet.h"
#include "platform/ui/DBGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <functional>
#include <vector>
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

/// Counts the paint events a widget receives.
struct TPaintCount : QObject {
    int Count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++Count;
        return false;
    }
};

/// Empties and fills the list again as a lookup's reopen does, its controls held back.
void Reopen(Houses& h, const QList<QVariantList>& rows) {
    h.ds.DisableControls();
    h.ds.ClearRecords();
    h.ds.Close();
    h.ds.ResetFields();
    h.Fill({"HOUSE_NAME,1,30", "HOUSE_UNIQUENUM,3,0"}, rows);
    h.ds.EnableControls();
}

TEST_F(Houses, TitlesAndCellsStayInPlaceWhileTheListEmptiesAndFills) {
    QCoreApplication::processEvents();
    const int indicator = grid.verticalHeader()->width();
    const QPoint titles = grid.horizontalHeader()->pos(), cells = grid.viewport()->pos();
    const QImage full = grid.grab().toImage();
    Reopen(*this, {});
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.verticalHeader()->width(), indicator);
    EXPECT_EQ(grid.horizontalHeader()->pos(), titles);
    EXPECT_EQ(grid.viewport()->pos(), cells);
    Reopen(*this, {{"NISKU", 1}, {"GRANDE PRAIRIE", 2}});
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.grab().toImage(), full);
}

TEST_F(Houses, TitlesRepaintAndMeasureAgainOnlyWhenTheyChange) {
    grid.SetSelected({"HOUSE_NAME\t20\tWarehouse", "HOUSE_UNIQUENUM\t8\tKey"});
    QCoreApplication::processEvents();
    TPaintCount titles, cells;
    grid.horizontalHeader()->viewport()->installEventFilter(&titles);
    grid.viewport()->installEventFilter(&cells);
    const int oneLine = grid.horizontalHeader()->height();

    Reopen(*this, {{"RED DEER", 3}});
    QCoreApplication::processEvents();
    EXPECT_GT(cells.Count, 0);
    EXPECT_EQ(titles.Count, 0) << "same titles painted again";

    struct Case { const char* what; std::function<void()> change; };
    std::vector<Case> cases = {
        {"new titles", [&] { grid.SetSelected({"HOUSE_NAME\t20\tWare~house", "HOUSE_UNIQUENUM\t8\tKey"}); }},
        {"read only", [&] { grid.SetReadOnly(true); }},
        {"title colour", [&] { grid.SetTitleColor(clLime); }},
    };
    for (const Case& c : cases) {
        titles.Count = 0;
        c.change();
        QCoreApplication::processEvents();
        EXPECT_GT(titles.Count, 0) << c.what;
    }
    // The two-line title is measured, and so is a larger font.
    const int twoLines = grid.horizontalHeader()->height();
    EXPECT_GT(twoLines, oneLine);
    QFont f = grid.font();
    f.setPointSizeF(f.pointSizeF() * 1.5);
    grid.setFont(f);
    QCoreApplication::processEvents();
    EXPECT_GT(grid.horizontalHeader()->height(), twoLines);
    EXPECT_EQ(grid.horizontalHeader()->height(), grid.horizontalHeader()->fontMetrics().height() * 2 + 6);
}

}  // namespace

// The row indicator's measure is kept between layouts: whatever the list's length, the
// current row's place and the font, it is what the header view measures of the same rows.
TEST_F(Houses, IndicatorMeasuresAsTheHeaderViewWhereverTheCurrentRowIs) {
    struct Case {
        int Rows;
        int Current;  // -1: a row inserted before the first
        const char* What;
    };
    std::vector<Case> cases = {{1, 0, "one row"},           {2, 1, "second of two"},         {150, 0, "first of 150"},
                          {150, 120, "last hundred"},  {250, 120, "between the hundreds"}, {250, 249, "last of 250"},
                          {250, 99, "end of the first hundred"}, {250, 150, "start of the last hundred"},
                          {40, -1, "inserting"}};
    auto expectLikeTheHeaderView = [this](const char* what) {
        QHeaderView plain(Qt::Vertical);
        plain.setModel(grid.model());
        plain.setFont(grid.verticalHeader()->font());
        EXPECT_EQ(grid.verticalHeader()->sizeHint(), plain.sizeHint()) << what;
    };
    for (const Case& c : cases) {
        QList<QVariantList> rows;
        for (int i = 0; i < c.Rows; ++i) rows.append({QString("HOUSE %1").arg(i), i});
        Reopen(*this, rows);
        if (c.Current >= 0) ds.MoveBy(c.Current);
        else ds.Insert();
        QCoreApplication::processEvents();
        expectLikeTheHeaderView(c.What);
        if (c.Current < 0) ds.Cancel();
    }
    QFont f = grid.font();
    f.setPointSizeF(f.pointSizeF() * 2);
    grid.setFont(f);
    QCoreApplication::processEvents();
    expectLikeTheHeaderView("larger font");
    const int wide = grid.verticalHeader()->sizeHint().width();
    ds.Last();
    expectLikeTheHeaderView("moved to the last row");
    EXPECT_EQ(grid.verticalHeader()->sizeHint().width(), wide);
}

// A cell's text is cut to its column as the font's metrics cut it, whatever widths and
// fonts the same text was painted at before.
TEST_F(Houses, CellTextIsCutToItsColumnAtEveryWidthAndFont) {
    grid.SetSelected({"HOUSE_NAME\t20\tWarehouse", "HOUSE_UNIQUENUM\t8\tKey"});
    QCoreApplication::processEvents();
    const QModelIndex cell = grid.model()->index(1, 0);  // GRANDE PRAIRIE, not the current row
    const QFont plain = grid.font();
    QFont bold = plain;
    bold.setBold(true);
    struct Case {
        int Width;
        bool Bold;
    };
    std::vector<Case> cases = {{220, false}, {70, false}, {220, false}, {70, true}, {70, false}, {71, false}, {220, true}};
    // Around the widths where the whole text just fits (the cell's margins are 2 + 2).
    for (const bool b : {false, true}) {
        const int whole = QFontMetrics(b ? bold : plain).horizontalAdvance(QStringLiteral("GRANDE PRAIRIE")) + 4;
        for (int w = whole - 2; w <= whole + 2; ++w) cases.push_back({w, b});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Width << (c.Bold ? " bold" : ""));
        grid.OnCalcCellColors = [&c](const TGridCell&, TCellColors& colors) { colors.Font.setBold(c.Bold); };
        grid.setColumnWidth(0, c.Width);
        QCoreApplication::processEvents();
        const QRect at = grid.visualRect(cell);
        const QImage shown = grid.viewport()->grab(at).toImage();
        QImage expected(shown.size(), shown.format());
        expected.fill(shown.pixel(0, 0));
        {
            const QFont font = c.Bold ? bold : plain;
            QPainter p(&expected);
            p.setFont(font);
            p.setPen(grid.palette().color(QPalette::Text));
            const QRect r = QRect(QPoint(0, 0), at.size()).adjusted(2, 0, -2, 0);
            const int align = cell.data(Qt::TextAlignmentRole).toInt() & (Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask);
            p.drawText(r, align, QFontMetrics(font).elidedText(QStringLiteral("GRANDE PRAIRIE"), Qt::ElideRight, r.width()));
        }
        EXPECT_TRUE(shown == expected) << "cell painted otherwise than its cut text";
    }
}

// A grid changed while hidden (built on a tab not shown, or left on one) stands, once shown,
// as a twin that was in sight all along: titles, indicator, footer, cells and scroll range alike,
// also when it was resized unseen.
TEST(GridLayout, ChangedUnseenItIsLaidOutAsItIsShown) {
    TThinDataSet ds;
    ds.Name = "ThinHouses";
    ds.FastFields = {"HOUSE_NAME,1,30", "HOUSE_UNIQUENUM,3,0", "CITY,1,20"};
    ds.Open();
    for (int i = 0; i < 40; ++i) ds.AppendRecord({QString("HOUSE %1").arg(i), i, "NISKU"});
    ds.First();
    TDataSource src{nullptr};
    src.SetDataSet(&ds);
    const QStringList columns = {"HOUSE_NAME\t30\tHouse~Name", "HOUSE_UNIQUENUM\t6\tKey", "CITY\t40\tCity"};
    struct Case {
        bool ShownBefore;  // its columns and rows laid out in sight, then only resized and given a footer unseen
        const char* What;
    };
    for (const Case& c : {Case{false, "built unseen"}, Case{true, "changed while hidden"}}) {
        QWidget window;
        window.resize(560, 330);
        auto* page = new QWidget(&window);
        page->setGeometry(0, 0, 560, 330);
        auto* grid = new TwwDBGrid(page);
        grid->setGeometry(0, 0, 500, 300);
        auto* twin = new TwwDBGrid(&window);
        twin->setGeometry(0, 0, 500, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto fill = [&](TwwDBGrid* g) {
            g->SetSelected(columns);
            g->SetDataSource(&src);
        };
        if (c.ShownBefore) fill(grid);
        QApplication::processEvents();
        page->hide();
        if (!c.ShownBefore) fill(grid);
        for (TwwDBGrid* g : {grid, twin}) g->setGeometry(0, 0, 560, 330);
        grid->SetShowFooter(true);
        fill(twin);
        twin->SetShowFooter(true);
        QApplication::processEvents();
        twin->hide();
        page->show();
        QApplication::processEvents();
        EXPECT_EQ(grid->horizontalHeader()->geometry(), twin->horizontalHeader()->geometry()) << c.What;
        EXPECT_EQ(grid->verticalHeader()->geometry(), twin->verticalHeader()->geometry()) << c.What;
        EXPECT_EQ(grid->viewport()->geometry(), twin->viewport()->geometry()) << c.What;
        EXPECT_EQ(grid->verticalScrollBar()->maximum(), twin->verticalScrollBar()->maximum()) << c.What;
        EXPECT_EQ(grid->horizontalScrollBar()->maximum(), twin->horizontalScrollBar()->maximum()) << c.What;
        twin->show();
        for (TwwDBGrid* g : {grid, twin}) g->setCurrentIndex(g->model()->index(0, 0));
        QApplication::processEvents();
        EXPECT_EQ(grid->grab().toImage(), twin->grab().toImage()) << c.What;
    }
}

// A grid built unseen, as a desk builds its grids, shows its titles at the height their
// lines and groups need, and its title row still measures as the header view measures.
TEST(GridTitles, BuiltUnseenTheTitleRowFitsItsLinesAndGroups) {
    struct Case {
        QStringList Columns;
        int Lines;  // title lines plus one for a group row
        const char* What;
    };
    std::vector<Case> cases = {
        {{"A\t8\tName", "B\t6\tKey"}, 1, "one line"},
        {{"A\t8\tOn~Hand", "B\t6\tKey"}, 2, "two lines"},
        {{"A\t8\tQty~On~Hand", "B\t6\tKey\tF\tStock", "C\t6\tLot\t\tStock"}, 4, "three lines and a group"},
    };
    for (const Case& c : cases) {
        QWidget host;
        host.resize(400, 200);
        auto* grid = new TwwDBGrid(&host);
        grid->SetSelected(c.Columns);
        grid->SetReadOnly(true);
        grid->resize(400, 200);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        QHeaderView* h = grid->horizontalHeader();
        EXPECT_EQ(h->height(), h->fontMetrics().height() * c.Lines + 6) << c.What;
        QHeaderView plain(Qt::Horizontal);
        plain.setModel(grid->model());
        plain.setFont(h->font());
        EXPECT_EQ(h->sizeHint().width(), plain.sizeHint().width()) << c.What;
    }
}

// A cell's text drawn from its kept layout lands on the same pixels as drawText puts it,
// at every alignment, in a cell too low or too narrow for it, in another font, moved by
// the painter, and drawn again from the kept layout; what it does not keep (padded texts,
// tabs) goes to drawText itself.
TEST(CellText, DrawsAsDrawTextDoes) {
    QFont plain = QApplication::font(), big = plain, bold = plain;
    big.setPointSize(plain.pointSize() * 2);
    bold.setBold(true);
    const int left = Qt::AlignLeft | Qt::AlignVCenter, right = Qt::AlignRight | Qt::AlignVCenter,
              centre = Qt::AlignHCenter | Qt::AlignVCenter;
    struct Case {
        QString Text;
        int Align;
        QRect Cell;
        QFont Font;
        QPoint Moved;
        Qt::LayoutDirection Direction = Qt::LayoutDirectionAuto;  // a widget's painter has its widget's
    };
    std::vector<Case> cases = {
        {"GRANDE PRAIRIE", left, {3, 2, 140, 18}, plain, {}},
        {"1,234.500", right, {3, 2, 90, 18}, plain, {}},
        {"-0.25", right, {0, 0, 61, 17}, bold, {}},
        {"Active", centre, {5, 1, 71, 18}, plain, {}},
        {"Active", centre, {5, 1, 70, 19}, bold, {}},
        {"BARITE 4.2 SG\u2026", left, {2, 3, 60, 18}, plain, {}},
        {"O'BRIEN GEL", left, {2, 3, 140, 9}, plain, {}},
        {"CALCIUM CHLORIDE 50 LB", right, {2, 3, 40, 18}, big, {}},
        {"XANTHAN", Qt::AlignLeft | Qt::AlignTop, {1, 1, 100, 30}, big, {}},
        {"XANTHAN", Qt::AlignRight | Qt::AlignBottom, {1, 1, 100, 50}, plain, {}},
        {"SODA ASH", 0, {4, 4, 100, 20}, plain, {}},
        {"LIME", left, {3, 2, 100, 18}, plain, {7, 11}},
        {"SHALE INHIBITOR", right, {3, 2, 100, 18}, plain, {}, Qt::LeftToRight},
        {"SHALE INHIBITOR", centre, {3, 2, 60, 12}, bold, {1, 1}, Qt::LeftToRight},
        {" PADDED ", right, {3, 2, 100, 18}, plain, {}},
        {"TAB\tBED", left, {3, 2, 100, 18}, plain, {}},
    };
    // Grid fonts come in fractions of a point (zoomed), so lines are fractions of a pixel high.
    for (double points : {7.25, 8.0, 9.75, 11.5})
        for (int height : {13, 16, 17, 19})
            for (int align : {left, right, centre}) {
                QFont f = plain;
                f.setPointSizeF(points);
                f.setBold(height % 2 == 1);
                cases.push_back({"NISKU WAREHOUSE", align, {3, 2, 121, height}, f, {}, Qt::LeftToRight});
            }
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.Text.toStdString() << " align " << c.Align << " round " << round);
            auto paint = [&c](bool kept) {
                QImage image(160, 80, QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::white);
                QPainter p(&image);
                p.translate(c.Moved);
                p.setLayoutDirection(c.Direction);
                p.setFont(c.Font);
                p.setPen(Qt::black);
                if (kept)
                    DrawCellText(p, c.Cell, c.Align, c.Text);
                else
                    p.drawText(c.Cell, c.Align, c.Text);
                // The clip of a cut line is given back.
                p.fillRect(QRect(0, 0, 160, 1), Qt::red);
                return image;
            };
            EXPECT_TRUE(paint(true) == paint(false));
        }
}

// Remembered widths answer as the font measures, for each font apart: a text measured in
// one font is never taken for its width in a bolder, larger or other one.
TEST(GridTitles, RememberedTextWidthsFollowTheFont) {
    QFont plain(QStringLiteral("Liberation Sans"), 8);
    QFont bold = plain;
    bold.setBold(true);
    QFont large = plain;
    large.setPointSize(14);
    QFont other(QStringLiteral("Liberation Mono"), 8);
    const QStringList texts{QStringLiteral("Warehouse"), QStringLiteral("Prod~Uniq"), QString(), QStringLiteral("ÄÖÜ ß")};
    for (int round = 0; round < 2; ++round)  // measured, then remembered
        for (const QFont& f : {plain, bold, large, other})
            for (const QString& t : texts)
                EXPECT_EQ(TextPixels(f, t), QFontMetrics(f).horizontalAdvance(t))
                    << f.toString().toStdString() << " '" << t.toStdString() << "' round " << round;
    EXPECT_LT(TextPixels(plain, QStringLiteral("Warehouse")), TextPixels(large, QStringLiteral("Warehouse")));
}
