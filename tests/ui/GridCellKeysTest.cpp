// Keys typed into a grid cell, through the event loop: the record is in edit from the
// first key (so a post, as Enter on a form makes it, takes what was typed), Escape takes
// that edit back, and a text that is no value is refused with a word and stops the post,
// the cell keeping it.

#include "ThinNet/ThinDataSet.h"
#include "platform/ui/ControlErrors.h"
#include "platform/ui/DBGrid.h"
#include "support/WidgetInput.h"

#include <QApplication>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct GridCellKeys : ::testing::Test {
    TThinDataSet ds;
    TDataSource src{nullptr};
    TwwDBGrid grid;
    QStringList shown;
    void SetUp() override {
        SetControlErrorHandler([this](const QString& m) { shown << m; });
        ds.Name = "ThinLines";
        ds.FastFields = {"PROD_NAME,1,30", "QTY,6,0"};
        ds.Open();
        ds.AppendRecord({"BARITE", 2.0});
        ds.First();
        src.SetDataSet(&ds);
        grid.resize(400, 200);
        grid.SetDataSource(&src);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        WidgetInput::Focus(&grid);
        grid.setCurrentIndex(grid.model()->index(0, grid.ColumnIndex("QTY")));
    }
    void TearDown() override { SetControlErrorHandler(nullptr); }
    QLineEdit* Editor() const { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }
};

TEST_F(GridCellKeys, TheFirstKeyBeginsTheEditEscapeTakesItBack) {
    WidgetInput::TypeIntoFocus("7");
    ASSERT_TRUE(Editor());
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_EQ(Editor()->text(), "7") << "the record's refresh does not show over what was typed";
    QTest::keyClick(Editor(), Qt::Key_Escape);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.FieldByName("QTY")->AsFloat(), 2.0);
}

TEST_F(GridCellKeys, APostTakesTheCellAndARefusedTextStopsIt) {
    for (const char* lone : {"-", ".", "-."}) {
        SCOPED_TRACE(lone);
        shown.clear();
        WidgetInput::TypeIntoFocus(QString::fromLatin1(lone));
        ASSERT_TRUE(Editor());
        EXPECT_FALSE(GuardedDataCall([this] { ds.Post(); })) << "the post stops";
        EXPECT_EQ(shown, QStringList{QString("'%1' is not a valid floating point value").arg(lone)});
        ASSERT_TRUE(Editor()) << "the cell keeps what was typed";
        EXPECT_EQ(Editor()->selectedText(), QString::fromLatin1(lone));
        EXPECT_EQ(ds.FieldByName("QTY")->AsFloat(), 2.0);
        QTest::keyClick(Editor(), Qt::Key_Escape);
    }
    WidgetInput::TypeIntoFocus("9");
    ds.Post();
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.FieldByName("QTY")->AsFloat(), 9.0);
    EXPECT_FALSE(Editor()) << "the posted cell's editor is closed";
}

}  // namespace
