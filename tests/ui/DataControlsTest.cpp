/*
 * Checks data-bound controls against a small in-memory dataset, in both directions: moving the
 * dataset's cursor must refresh the controls, and a user's input must reach the field and put the
 * dataset into edit state. A data source joins the two, and a control names its field separately.
 * Values that a control cannot represent, and NULLs, are used throughout to show that merely
 * displaying a record does not rewrite it. Edited records are posted explicitly or by moving on,
 * so the order of clicks, moves and posts in a test matters.
 */
#include "ThinNet/ThinDataSet.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"

#include <QCalendarWidget>
#include <QBuffer>
#include <QHeaderView>
#include <QVBoxLayout>

#include "platform/ui/FormHooks.h"
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "Print.h"

namespace {

// Four products; the third holds values outside every list ("X", "Q"), the fourth NULLs.
struct Demo {
    // Declared before the data source, so it is destroyed after it and the source does not outlive
    // its dataset.
    TThinDataSet ds;
    TDataSource src{nullptr};
    Demo() {
        ds.Name = "ThinDemo";
        // Each entry starts with the field name. The last number for PROD_NAME, 40, comes back in
        // the tests as the edit's maximum length and as the default column width.
        ds.FastFields = {"PROD_NAME,1,40", "QTY,6,0", "ACTIVE,1,1", "SALES_TYPE,1,1",
                         "ISSUEDATE,11,0", "HOUSE_UNIQUENUM,3,0", "DESCRIPTION,16,0"};
        ds.Open();
        const QDateTime d(QDate(2024, 3, 5), QTime(0, 0));
        // Values go by position, in the order of FastFields.
        ds.AppendRecord({"BARITE", 10.5, "T", "W", d, 1, "first"});
        ds.AppendRecord({"BENTONITE", 0.0, "F", "C", d, 2, ""});
        ds.AppendRecord({"CAUSTIC", -2.0, "X", "Q", d, 3, "third"});
        ds.AppendRecord({"DEFOAMER", QVariant(), QVariant(), QVariant(), QVariant(), 4, QVariant()});
        // Appending leaves the cursor on the last record; the tests expect to start on BARITE.
        ds.First();
        src.SetDataSet(&ds);
    }
    // Reads the record the cursor is on, so it tells where a click or a bookmark has led.
    QString name() { return ds.FieldByName("PROD_NAME")->AsString(); }
};

TEST(ColumnList, LinesAreParsedOrSkippedNeverFatal) {
    Demo d;
    struct Case { QString line; bool kept; QString field; int width; QString title; bool ro; QString group; };
    // The parts between tabs are field, width, title, read-only mark and group. A "~" in the title
    // becomes a line break. In the fourth part "F" makes the column read-only and "T" does not;
    // parts after the fifth are ignored. A missing or unreadable width falls back to a default, 10
    // for QTY and 40 for PROD_NAME, and -3 for ACTIVE ends as 1.
    const Case cases[] = {
        {"PROD_NAME\t30\tProduct~Name", true, "PROD_NAME", 30, "Product\nName", false, ""},
        {"QTY\t\tQty", true, "QTY", 10, "Qty", false, ""},
        {"QTY\tabc\tQty", true, "QTY", 10, "Qty", false, ""},
        {"PROD_NAME", true, "PROD_NAME", 40, "PROD_NAME", false, ""},
        {"ACTIVE\t5\tActive\tF\tFlags\textra\t\t", true, "ACTIVE", 5, "Active", true, "Flags"},
        {"ACTIVE\t-3\tA\tT", true, "ACTIVE", 1, "A", false, ""},
        {"NOT_A_FIELD\t10\tX", false, "", 0, "", false, ""},
        {"", false, "", 0, "", false, ""},
        {"\t10\tNo name", false, "", 0, "", false, ""},
    };
    for (const Case& c : cases) {
        const auto cols = ParseColumnList({c.line}, &d.ds);
        // An assertion, because the checks below read cols[0], which a dropped line does not have.
        ASSERT_EQ(c.kept ? 1u : 0u, cols.size()) << c.line.toStdString();
        if (!c.kept) continue;
        EXPECT_EQ(c.field, cols[0].FieldName) << c.line.toStdString();
        EXPECT_EQ(c.width, cols[0].Width) << c.line.toStdString();
        EXPECT_EQ(c.title, cols[0].Title) << c.line.toStdString();
        EXPECT_EQ(c.ro, cols[0].ReadOnly) << c.line.toStdString();
        EXPECT_EQ(c.group, cols[0].Group) << c.line.toStdString();
    }
    // Without a dataset nothing can be checked: every named line stands.
    EXPECT_EQ(2u, ParseColumnList({"A\t1\tA", "B\tx"}).size());
    // The rest of a list stands around bad lines.
    EXPECT_EQ(2u, ParseColumnList({"PROD_NAME\t10\tP", "NOPE", "QTY\t8\tQ"}, &d.ds).size());
}

// Gives each test a fresh dataset and a shown grid of four columns. The dataset is declared first,
// so the grid is destroyed before the data it displays.
struct GridFixture : ::testing::Test {
    Demo d;
    TwwDBGrid grid;
    void SetUp() override {
        grid.resize(600, 300);
        // The order here fixes the column numbers used in the tests: 0 product, 1 quantity, 2
        // active, 3 sales type.
        grid.SetSelected({"PROD_NAME\t20\tProduct", "QTY\t8\tQty", "ACTIVE\t6\tActive", "SALES_TYPE\t8\tType"});
        grid.SetDataSource(&d.src);
        grid.show();
        // Cell rectangles and clicks depend on a laid-out window, so the tests start only when it
        // is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
    // visualRect answers in viewport coordinates, which is why the clicks are sent to the viewport
    // and not to the grid.
    QPoint cellCentre(int row, int col) { return grid.visualRect(grid.model()->index(row, col)).center(); }
    void click(int row, int col, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, mods, cellCentre(row, col));
    }
};

// Cursor and current row follow each other both ways: Next() moves the grid, a click moves the
// dataset, and either raises a single row change.
TEST_F(GridFixture, ShowsTheRowsWithFieldDisplayTextAndFollowsTheCursor) {
    d.ds.FieldByName("QTY")->DisplayFormat = "#,0.00";
    grid.viewport()->update();
    ASSERT_EQ(4, grid.model()->rowCount());
    ASSERT_EQ(4, grid.model()->columnCount());
    EXPECT_EQ("BENTONITE", grid.model()->index(1, 0).data().toString());
    // The model gives the field's display text: 10.5 under the format "#,0.00" reads "10.50".
    EXPECT_EQ("10.50", grid.model()->index(0, 1).data().toString());
    EXPECT_EQ("Qty", grid.model()->headerData(1, Qt::Horizontal).toString());

    int rowChanges = 0;
    grid.OnRowChanged = [&](TwwDBGrid*) { ++rowChanges; };
    d.ds.Next();
    EXPECT_EQ(1, grid.currentIndex().row());
    EXPECT_EQ(1, rowChanges);
    click(2, 0);
    EXPECT_EQ("CAUSTIC", d.name());
    EXPECT_EQ(2, rowChanges);
    // Replacing the column list at run time.
    grid.SetSelected({"SALES_TYPE\t4\tT", "PROD_NAME\t10\tP"});
    EXPECT_EQ(2, grid.model()->columnCount());
    // The product is now column 1, and the cursor's row count is untouched by the new list.
    EXPECT_EQ("CAUSTIC", grid.model()->index(2, 1).data().toString());
    // Closing and reopening the dataset.
    d.ds.Close();
    // A closed dataset empties the grid without detaching it; the records are there again after
    // Open().
    EXPECT_EQ(0, grid.model()->rowCount());
    d.ds.Open();
    EXPECT_EQ(4, grid.model()->rowCount());
}

TEST_F(GridFixture, MultiSelectionIsAListOfBookmarks) {
    grid.SetMultiSelect(true);
    grid.SetMultiSelectOptions(msoAutoUnselect | msoShiftSelect);
    click(0, 0);
    // Shift extends from the row clicked before, so rows 0 to 2 are selected, the one in between
    // included.
    click(2, 0, Qt::ShiftModifier);
    ASSERT_EQ(3, grid.SelectedList().size());
    QStringList names;
    for (const TBookmark& b : grid.SelectedList()) {
        // Going to a bookmark moves the cursor and the grid with it. The selection must survive
        // that, as the check of row 1 after the loop shows.
        d.ds.GotoBookmark(b);
        names << d.name();
    }
    // Sorted so that the test does not depend on the order in which rows entered the list.
    names.sort();
    EXPECT_EQ(QStringList({"BARITE", "BENTONITE", "CAUSTIC"}), names);
    EXPECT_TRUE(grid.IsSelectedRow(1));
    click(1, 0, Qt::ControlModifier);  // toggles one off
    EXPECT_EQ(2, grid.SelectedList().size());
    EXPECT_FALSE(grid.IsSelectedRow(1));
    click(3, 0);  // auto-unselect: only the clicked record
    ASSERT_EQ(1, grid.SelectedList().size());
    d.ds.GotoBookmark(grid.SelectedList()[0]);
    EXPECT_EQ("DEFOAMER", d.name());
    grid.UnselectAll();
    EXPECT_TRUE(grid.SelectedList().isEmpty());
}

TEST_F(GridFixture, CheckBoxAndPickListColumns) {
    grid.SetCheckBoxColumn("ACTIVE");
    // Each entry is the text shown, a tab and the value stored.
    grid.SetPickListColumn("SALES_TYPE", {"Wellsite\tW", "Customer\tC", "MudCo\tM"});
    const auto* m = grid.model();
    EXPECT_EQ(Qt::Checked, m->index(0, 2).data(Qt::CheckStateRole).toInt());
    EXPECT_EQ(Qt::Unchecked, m->index(1, 2).data(Qt::CheckStateRole).toInt());
    EXPECT_EQ(Qt::Unchecked, m->index(2, 2).data(Qt::CheckStateRole).toInt());  // "X"
    EXPECT_EQ(Qt::Unchecked, m->index(3, 2).data(Qt::CheckStateRole).toInt());  // NULL
    EXPECT_EQ("Wellsite", m->index(0, 3).data().toString());
    EXPECT_EQ("", m->index(2, 3).data().toString());  // "Q" is not in the list
    // The odd values stay as they are until the user changes them.
    d.ds.RecNo();
    // A click in another column makes the record current without touching its odd "X".
    click(2, 0);
    EXPECT_EQ("X", d.ds.FieldByName("ACTIVE")->AsString());
    click(1, 2);  // ticks BENTONITE
    EXPECT_EQ("BENTONITE", d.name());
    EXPECT_EQ("T", d.ds.FieldByName("ACTIVE")->AsString());
    // Posted before the next click, so that step starts from a record in browse state.
    d.ds.Post();
    click(2, 2);  // "X" becomes "T" on the first click
    EXPECT_EQ("T", d.ds.FieldByName("ACTIVE")->AsString());
    d.ds.Post();
    // A read-only grid does not toggle.
    grid.SetReadOnly(true);
    // BARITE holds "T", so a toggle would have written "F" and put the dataset into edit state.
    click(0, 2);
    EXPECT_EQ("T", d.ds.FieldByName("ACTIVE")->AsString());
    EXPECT_EQ(dsBrowse, d.ds.State());
}

TEST_F(GridFixture, TitleClicksFireTheEventAndSortOnlyLocally) {
    QString clicked;
    grid.OnTitleButtonClick = [&](TwwDBGrid*, const QString& f) { clicked = f; };
    // Five pixels into the section of column 1, in the coordinates of the header's viewport.
    const QPoint title(grid.horizontalHeader()->sectionViewportPosition(1) + 5, 5);
    QTest::mouseClick(grid.horizontalHeader()->viewport(), Qt::LeftButton, {}, title);
    EXPECT_EQ("QTY", clicked);
    EXPECT_EQ("BARITE", grid.model()->index(0, 0).data().toString());  // not sorted
    grid.OnTitleButtonClick = nullptr;
    // The grid hands over the dataset as its base class. The cast holds here because the fixture
    // binds a TThinDataSet.
    grid.LocalSort = [](TDataSet* ds, const QString& f, bool desc) {
        static_cast<TThinDataSet*>(ds)->SortByField(f, desc);
    };
    QTest::mouseClick(grid.horizontalHeader()->viewport(), Qt::LeftButton, {}, title);
    // Ascending by quantity the order is NULL, -2, 0, 10.5, so DEFOAMER leads and CAUSTIC follows.
    // The next click on the same title reverses it and 10.5 comes first.
    EXPECT_EQ("DEFOAMER", grid.model()->index(0, 0).data().toString());  // NULL first
    EXPECT_EQ("CAUSTIC", grid.model()->index(1, 0).data().toString());
    QTest::mouseClick(grid.horizontalHeader()->viewport(), Qt::LeftButton, {}, title);
    EXPECT_EQ("BARITE", grid.model()->index(0, 0).data().toString());
}

TEST_F(GridFixture, CellColoursComeFromTheHandlerWithTheRowsValues) {
    // The handler runs per cell but can ask for other fields of that row. The second test comes
    // last, so it would win where both match; here BENTONITE has 0 and "F", CAUSTIC has -2 and
    // "X", so they do not meet.
    grid.OnCalcCellColors = [](TGridCell& c, TCellColors& col) {
        if (c.Field->FieldName == "QTY" && c.Value().toDouble() < 0) col.Brush = ToQColor(0x0000DD);
        if (c.AsString("ACTIVE") == "F") col.Brush = ToQColor(0xA4FFA4);
    };
    grid.SetColumnFooter("QTY", "8.50");
    grid.SetShowFooter(true);
    // Moves the current row away from rows 0 to 2, whose pixels are sampled below, so its
    // highlight does not cover the handler's colours.
    grid.setCurrentIndex(grid.model()->index(3, 0));
    const QImage img = grid.viewport()->grab().toImage();
    // Half the column width left of the centre is the cell's edge; 2 more pixels lead just inside
    // it. In a column 80 wide that is 38 left of the centre.
    EXPECT_EQ(ToQColor(0x0000DD), QColor(img.pixel(cellCentre(2, 1) + QPoint(-grid.columnWidth(1) / 2 + 2, 0))));
    EXPECT_EQ(ToQColor(0xA4FFA4), QColor(img.pixel(cellCentre(1, 0) + QPoint(-grid.columnWidth(0) / 2 + 2, 0))));
    EXPECT_NE(ToQColor(0x0000DD), QColor(img.pixel(cellCentre(0, 1) + QPoint(-grid.columnWidth(1) / 2 + 2, 0))));
    // The column was named "QTY", so the lookup ignores case.
    EXPECT_EQ("8.50", grid.ColumnFooter("qty"));
}

// The first key opens an editor that replaces the cell's text, Return commits it to the field, and
// the record is posted when the cursor moves.
TEST_F(GridFixture, TypingEditsTheCurrentRecord) {
    click(1, 0);
    grid.setFocus();
    QTest::keyClicks(&grid, "X");
    QWidget* ed = grid.findChild<QLineEdit*>();
    // The editor is a child of the grid that exists only while editing, so finding it proves that
    // the key opened one.
    ASSERT_NE(nullptr, ed);
    QTest::keyClick(ed, Qt::Key_Return);
    QCoreApplication::processEvents();  // the view commits the editor queued
    EXPECT_EQ(dsEdit, d.ds.State());
    EXPECT_EQ("X", d.ds.FieldByName("PROD_NAME")->AsString());
    d.ds.Next();  // moving posts
    EXPECT_EQ(dsBrowse, d.ds.State());
    EXPECT_EQ("X", grid.model()->index(1, 0).data().toString());
    // Inserting shows the new row.
    d.ds.Append();
    // The new record has its row before it is posted, and Cancel() takes that row away again.
    EXPECT_EQ(5, grid.model()->rowCount());
    d.ds.Cancel();
    EXPECT_EQ(4, grid.model()->rowCount());
}

// "T" is shown as ticked; "F", "X" and NULL look alike, unticked. Only a click writes, so the
// difference between those three is kept in the field.
TEST(DataControls, CheckBoxStoresTAndFAndKeepsOddValues) {
    Demo d;
    QWidget form;
    auto* box = new TwwCheckBox(&form);
    box->SetDataSource(&d.src);
    box->SetDataField("ACTIVE");
    form.show();
    EXPECT_TRUE(box->isChecked());
    d.ds.Next();
    EXPECT_FALSE(box->isChecked());
    d.ds.Next();  // "X"
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ("X", d.ds.FieldByName("ACTIVE")->AsString());
    // From the odd "X" the box is unticked, so the first click stores "T" and the second "F".
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ("T", d.ds.FieldByName("ACTIVE")->AsString());
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ("F", d.ds.FieldByName("ACTIVE")->AsString());
    d.ds.Post();
    d.ds.Next();  // NULL
    EXPECT_FALSE(box->isChecked());
    // Being shown unticked must not have turned NULL into "F".
    EXPECT_TRUE(d.ds.FieldByName("ACTIVE")->IsNull());
}

TEST(DataControls, ComboShowsDisplayAndStoresTheValue) {
    Demo d;
    QWidget form;
    auto* combo = new TwwDBComboBox(&form);
    combo->SetItems({"Wellsite\tW", "Customer\tC", "MudCo\tM"});
    combo->SetDataSource(&d.src);
    combo->SetDataField("SALES_TYPE");
    form.show();
    EXPECT_EQ("Wellsite", combo->currentText());
    d.ds.Last();  // NULL
    // An index of -1 means no item is selected, which stands for NULL as well as for a value
    // missing from the list.
    EXPECT_EQ(-1, combo->currentIndex());
    d.ds.Prior();  // "Q"
    EXPECT_EQ(-1, combo->currentIndex());
    EXPECT_EQ("Q", d.ds.FieldByName("SALES_TYPE")->AsString());
    combo->setFocus();
    // With nothing selected, Down goes to index 0, the entry that stores "W".
    QTest::keyClick(combo, Qt::Key_Down);  // the user picks the first item
    // Qt raises activated for a user's choice and not for setCurrentIndex by code, so it is what
    // tells the two apart.
    combo->activated(combo->currentIndex());
    EXPECT_EQ("W", d.ds.FieldByName("SALES_TYPE")->AsString());
    EXPECT_EQ(dsEdit, d.ds.State());
}

// A drop-down closes up when the user closes it, not when its tab is left: Qt hides the
// drop-down of every combo that goes out of sight, and a desk's close-up handler (a picker
// for the chosen sales type) then ran at each change of tab.
TEST(DataControls, CombosCloseUpOnlyWhenTheirDropDownWasOpen) {
    Demo d;
    TThinDataSet houses;
    houses.FastFields = {"HOUSE_UNIQUENUM,3,0", "HOUSE_NAME,1,30"};
    houses.Open();
    houses.AppendRecord({1, "CALGARY"});
    QTabWidget form;
    auto* page = new QWidget;
    auto* combo = new TwwDBComboBox(page);
    combo->SetItems({"Wellsite\tW", "Customer\tC"});
    combo->SetDataSource(&d.src);
    combo->SetDataField("SALES_TYPE");
    auto* look = new TwwDBLookupCombo(page);
    look->LookupField = "HOUSE_UNIQUENUM";
    look->LookupDisplay = "HOUSE_NAME";
    look->SetLookupTable(&houses);
    // Keeps the second combo from covering the first at the page's origin.
    look->move(0, 40);
    int comboCloseUps = 0, lookCloseUps = 0;
    combo->OnCloseUp = [&](TwwDBComboBox*) { ++comboCloseUps; };
    look->OnCloseUp = [&](TwwDBLookupCombo*) { ++lookCloseUps; };
    form.addTab(page, "Edit Ticket");
    form.addTab(new QWidget, "Edit Services");
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Leaves the tab and returns twice, since a flag set wrongly by the first round might show
    // only in the second.
    for (int i = 0; i < 2; ++i) {
        form.setCurrentIndex(1);
        form.setCurrentIndex(0);
    }
    EXPECT_EQ(comboCloseUps, 0) << "the tab was only left";
    EXPECT_EQ(lookCloseUps, 0) << "the tab was only left";
    // The casts give the braced list one common type, which the range loop needs.
    for (QComboBox* c : {static_cast<QComboBox*>(combo), static_cast<QComboBox*>(look)}) {
        c->showPopup();
        c->hidePopup();
    }
    // Leaving the tab once more after a real close-up must not count again, so both counters stay
    // at 1.
    form.setCurrentIndex(1);
    EXPECT_EQ(comboCloseUps, 1);
    EXPECT_EQ(lookCloseUps, 1);
}

TEST(DataControls, EditFollowsFieldSizeCaseAndWritesOnLeave) {
    Demo d;
    QWidget form;
    auto* edit = new TDBEdit(&form);
    auto* other = new QLineEdit(&form);
    other->move(0, 40);
    edit->SetDataSource(&d.src);
    edit->SetDataField("PROD_NAME");
    edit->SetCharCase(ecUpperCase);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Taken from the field's size, so typing cannot exceed what the field holds.
    EXPECT_EQ(40, edit->maxLength());
    EXPECT_EQ("BARITE", edit->text());
    edit->setFocus();
    // Puts the caret at the end without a selection; otherwise the key might replace the text
    // instead of extending it.
    edit->end(false);
    QTest::keyClicks(edit, "x");
    // The first key already changes the state, while the text is checked in the field after the
    // focus has left.
    EXPECT_EQ(dsEdit, d.ds.State());
    EXPECT_EQ("BARITEX", edit->text());
    other->setFocus();
    EXPECT_EQ("BARITEX", d.name());
    d.ds.Post();
    // A read-only edit takes no typing and leaves the dataset browsing.
    edit->SetReadOnlyData(true);
    edit->setFocus();
    QTest::keyClicks(edit, "y");
    // The edit was posted above, so any edit state here could only come from the refused key.
    EXPECT_EQ(dsBrowse, d.ds.State());
    EXPECT_EQ("BARITEX", edit->text());
}

// A list reopened while its controls are disabled (a lookup keeping its row) may make new
// fields: the controls take the new ones when they come back.
TEST(DataControls, ControlsFollowAReopenUnderDisabledControls) {
    Demo d;
    TDBEdit edit;
    edit.SetDataSource(&d.src);
    edit.SetDataField("PROD_NAME");
    TwwCheckBox box;
    box.SetDataSource(&d.src);
    box.SetDataField("ACTIVE");
    {
        // Works by scope: the controls are disabled until the closing brace, and they refresh
        // there. The checks must therefore stand after the block.
        TControlsDisabled quiet(&d.ds);
        d.ds.Close();
        d.ds.Open();
        // Appending leaves the cursor on this record, so it is the one the controls must show.
        d.ds.AppendRecord({"GEL", 1.0, "T", "W", QVariant(), 5, QVariant()});
    }
    EXPECT_EQ("GEL", edit.text());
    EXPECT_TRUE(box.isChecked());

    // Held while editing, reopened and browsing when let go: the state changed as well as the
    // fields, and the controls must not keep the freed ones.
    d.ds.Edit();
    {
        TControlsDisabled quiet(&d.ds);
        d.ds.Cancel();
        d.ds.Close();
        d.ds.Open();
        d.ds.AppendRecord({"LIME", 1.0, "F", "W", QVariant(), 6, QVariant()});
    }
    // Compares the pointers, because a control that kept the field from before the reopen could
    // still show plausible text.
    EXPECT_EQ(edit.Field(), d.ds.FieldByName("PROD_NAME"));
    EXPECT_EQ("LIME", edit.text());
    EXPECT_FALSE(box.isChecked());
}

// The using declarations make these members public here, so the test can set the text and call the
// validator directly.
struct Picker : TwwDBDateTimePicker {
    using QAbstractSpinBox::lineEdit;
    using TwwDBDateTimePicker::validate;
};

TEST(DataControls, DatePickerEmptyForNullAndTwoDigitYearsIn2000s) {
    Demo d;
    QWidget form;
    auto* pick = new Picker;
    pick->setParent(&form);
    pick->SetDataSource(&d.src);
    pick->SetDataField("ISSUEDATE");
    form.show();
    EXPECT_EQ(QDate(2024, 3, 5), pick->Value().date());
    // The stored date has the time 00:00, and the picker still counts as one with time.
    EXPECT_TRUE(pick->WithTime());
    d.ds.Last();
    // The last record's date is NULL. The picker reports an invalid value and a single space as
    // text, not some default date.
    EXPECT_FALSE(pick->Value().isValid());
    EXPECT_EQ(" ", pick->text());
    // Without the time part, "01/02/23" is a complete entry and can be accepted.
    pick->SetWithTime(false);
    QString s = "01/02/23";
    int pos = 0;
    EXPECT_EQ(QValidator::Acceptable, pick->validate(s, pos));
    pick->setFocus();
    pick->lineEdit()->setText("01/02/23");
    // Setting the text by code does not commit it; interpretText() makes the picker read it and
    // take the value.
    pick->interpretText();
    // Month first, and year 23 as 2023: the entry is the 2nd of January.
    EXPECT_EQ(QDate(2023, 1, 2), d.ds.FieldByName("ISSUEDATE")->AsDateTime().date());
}

TEST(DataControls, DatePickerClosesUpOnAMouseOrKeyboardPick) {
    TwwDBDateTimePicker pick;
    int closeUps = 0;
    pick.OnCloseUp = [&](TwwDBDateTimePicker*) { ++closeUps; };
    QCalendarWidget* cal = pick.calendarWidget();
    ASSERT_NE(cal, nullptr);
    // The signals are emitted directly, so no pop-up needs to be open. One pick by mouse and one
    // by keyboard must each close up once, giving 2.
    emit cal->clicked(QDate(2026, 11, 20));
    emit cal->activated(QDate(2026, 11, 21));  // Enter on a day
    EXPECT_EQ(closeUps, 2);

    // The calendar is made on first use: a press on the arrow of a fresh picker opens one
    // that closes up as well.
    TwwDBDateTimePicker fresh;
    fresh.OnCloseUp = [&](TwwDBDateTimePicker*) { ++closeUps; };
    fresh.resize(120, 24);
    fresh.show();
    // Six pixels in from the right edge at half height lies on the drop-down arrow.
    QTest::mouseClick(&fresh, Qt::LeftButton, {}, QPoint(fresh.width() - 6, fresh.height() / 2));
    auto* opened = fresh.findChild<QCalendarWidget*>();
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->isVisible());
    emit opened->clicked(QDate(2026, 11, 22));
    EXPECT_EQ(closeUps, 3);
    // The calendar sits in a pop-up window of its own; hiding that window leaves nothing open
    // behind the test.
    opened->window()->hide();
}

// Six controls share one record, so each move of the cursor is checked across different kinds of
// display, including a key without a match, a zero and a NULL.
TEST(DataControls, LookupComboMemoTextImageSpinAndButtonCaption) {
    Demo d;
    TThinDataSet houses;
    houses.FastFields = {"HOUSE_UNIQUENUM,3,0", "HOUSE_NAME,1,30"};
    houses.Open();
    houses.AppendRecord({1, "CALGARY"});
    houses.AppendRecord({2, "EDMONTON"});
    // Key 3 is left out on purpose of the list, so the third product has a house the combo cannot
    // show.
    houses.AppendRecord({4, "RED DEER"});
    QWidget form;
    auto* look = new TwwDBLookupCombo(&form);
    look->LookupField = "HOUSE_UNIQUENUM";
    look->LookupDisplay = "HOUSE_NAME";
    look->SetLookupTable(&houses);
    look->SetDataSource(&d.src);
    look->SetDataField("HOUSE_UNIQUENUM");
    auto* memo = new TDBMemo(&form);
    memo->SetDataSource(&d.src);
    memo->SetDataField("DESCRIPTION");
    int memoClicks = 0;
    memo->OnClick = [&](TDBMemo*) { ++memoClicks; };
    auto* text = new TDBText(&form);
    text->SetDataSource(&d.src);
    text->SetDataField("QTY");
    auto* spin = new TwwDBSpinEdit(&form);
    spin->SetDataSource(&d.src);
    spin->SetDataField("HOUSE_UNIQUENUM");
    auto* button = new TColorSpeedButton(&form);
    button->SetNullCaption("(none)");
    button->SetDSCaptionPrefix("Qty");
    // The field is named before the source is set, the reverse of the controls above; the caption
    // has to come out right in that order too.
    button->SetDataField("QTY");
    button->SetDataSource(&d.src);
    int captionChanges = 0;
    QObject::connect(button, &TColorSpeedButton::afterDataFieldChanged, [&] { ++captionChanges; });
    form.show();

    EXPECT_EQ("CALGARY", look->currentText());
    EXPECT_EQ("first", memo->toPlainText());
    EXPECT_EQ("10.5", text->text());
    EXPECT_EQ(1.0, spin->value());
    EXPECT_EQ("Qty 10.5", button->Caption());
    d.ds.Next();
    EXPECT_EQ("EDMONTON", look->currentText());
    // Zero is a value and keeps the prefix; the null caption is for NULL and for empty text.
    EXPECT_EQ("Qty 0", button->Caption());
    EXPECT_GE(captionChanges, 1);
    d.ds.Next();
    EXPECT_EQ(-1, look->currentIndex());  // 3 is not in the list
    d.ds.Next();
    EXPECT_EQ("(none)", button->Caption());
    look->setCurrentIndex(2);
    look->activated(2);
    EXPECT_EQ(4, d.ds.FieldByName("HOUSE_UNIQUENUM")->AsInteger());
    // A scrolling text widget receives its mouse events on the viewport, so the click goes there.
    QTest::mouseClick(memo->viewport(), Qt::LeftButton);
    EXPECT_EQ(1, memoClicks);
    // An empty string field shows the null caption too.
    button->SetDataField("DESCRIPTION");
    d.ds.First();
    // BENTONITE has an empty description, not a NULL one.
    d.ds.Next();
    EXPECT_EQ("(none)", button->Caption());
}

TEST(DataControls, ImageShowsAJpegBlob) {
    TThinDataSet logos;
    logos.FastFields = {"LOGO,15,0"};
    logos.Open();
    QImage pic(40, 20, QImage::Format_RGB32);
    pic.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buf(&jpeg);
    buf.open(QIODevice::WriteOnly);
    // Writing needs Qt's JPEG support; without it there would be no bytes to test with.
    ASSERT_TRUE(pic.save(&buf, "JPEG"));
    logos.Append();
    logos.FieldByName("LOGO")->SetAsBytes(jpeg);
    logos.Post();
    // A second record whose LOGO is not set, to check that the first picture does not linger.
    logos.Append();
    logos.Post();
    logos.First();
    TDataSource src(&logos);
    TDBImage img;
    img.resize(80, 40);
    img.SetDataSource(&src);
    img.SetDataField("LOGO");
    // The stored size, although the widget is 80x40: scaling for display must not alter the
    // picture handed out.
    EXPECT_EQ(QSize(40, 20), img.Picture().size());
    logos.Next();
    EXPECT_TRUE(img.Picture().isNull());
}

TEST(DataControls, QuantityEditDecimalsSignAndKeyHandlers) {
    QWidget form;
    auto* q = new TAdvEdit(&form);
    q->setObjectName("Eqty");
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    q->setFocus();
    int entered = 0;
    QStringList keys;
    // The character comes by reference. Setting it to a null QChar drops the key, here for "9",
    // after it has been recorded in the list.
    q->OnKeyPress = [&](TAdvEdit*, QChar& k) {
        keys << QString(k);
        if (k == '9') k = QChar();
    };
    q->OnEnter = [&](TAdvEdit*) { ++entered; };
    QTest::keyClicks(q, "-12.34569");
    // Of "-12.34569" the fourth decimal, 6, is refused at three decimals, and the 9 is dropped by
    // the handler.
    EXPECT_EQ("-12.345", q->text());
    EXPECT_DOUBLE_EQ(-12.345, q->FloatValue());
    EXPECT_TRUE(keys.contains("9"));
    q->SetSigned(false);
    q->clear();
    QTest::keyClicks(q, "-5");
    // An unsigned edit refuses the minus sign but still takes the digit after it.
    EXPECT_EQ("5", q->text());
    q->SetFloatValue(2.5);
    EXPECT_EQ("2.5", q->text());
    q->FixedDecimals = true;
    q->SetFloatValue(2.5);
    // The same 2.5 is now padded to three decimals.
    EXPECT_EQ("2.500", q->text());
    // className() names the class itself only when it declares Q_OBJECT; without that it would
    // give the name of a base class.
    EXPECT_EQ("TAdvEdit", QString(q->metaObject()->className()));
    (void)entered;
}

}  // namespace

namespace {

// The form's key filter names the grid, not its cell editor, as the focused control; a grid
// that is never shown still follows its dataset (desks that print without a window).
TEST(DataControls, KeyFilterSeesTheGridAroundItsEditorAndHiddenGridsWork) {
    Demo d;
    TwwDBGrid hidden;
    hidden.SetSelected({"PROD_NAME\t10\tP"});
    hidden.SetDataSource(&d.src);
    d.ds.Last();
    // Rows count from 0, so the last of four is 3, although this grid has no window.
    EXPECT_EQ(3, hidden.CurrentRow());
    EXPECT_EQ(4, hidden.model()->rowCount());

    QWidget form;
    auto* lay = new QVBoxLayout(&form);
    auto* grid = new TwwDBGrid(&form);
    grid->setObjectName("DBGridOrders");
    grid->SetSelected({"PROD_NAME\t20\tProduct"});
    grid->SetDataSource(&d.src);
    lay->addWidget(grid);
    QStringList seen;
    TFormHooks::Of(&form)->OnKeyDown = [&](QWidget*, TKeyInfo& k) {
        seen << k.Kind + ":" + k.Name;
        // Marks the key as handled in the filter, so it is not passed on to the grid.
        if (k.Key == Qt::Key_Insert) k.Handled = true;
    };
    form.resize(300, 200);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    grid->setFocus();
    // Sent to whatever has the focus, as a real key would be, and not straight to the grid.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ("TwwDBGrid:DBGridOrders", seen.last());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);  // opens the cell editor
    QWidget* ed = QApplication::focusWidget();
    // Confirms that the focus has moved into the cell editor; otherwise the last check would pass
    // without testing anything.
    ASSERT_NE(grid, ed);
    QTest::keyClick(ed, Qt::Key_B);
    EXPECT_EQ("TwwDBGrid:DBGridOrders", seen.last());
}

}  // namespace
