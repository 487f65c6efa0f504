// The test desk's warehouse picker and ticket option dialogs on the caller's road: each
// is shown modally over the desk, and the desk reads the session afterwards.

#include "MasterDataFixture.h"
#include "PickerDesk.h"

#include "app/DM.h"
#include "app/Utils.h"
#include "masterdata/Comments.h"
#include "masterdata/Rentals.h"
#include "masterdata/TicketDialogs.h"
#include "masterdata/Warehouses.h"
#include "platform/ui/CheckListBox.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

class PickerDeskDialogsTest : public MasterDataTest {
protected:
    // The three dialogs are reached through globals, and the desk's handlers return at once when
    // these are null, so they must exist before a button is clicked. The desk gets the position
    // 120, 80 so that a test can tell whether a picker opened at its caller's place.
    void SetUp() override
    {
        MasterDataTest::SetUp();
        FSalesType = new TFSalesType();
        FComments = new TFComments();
        FRentals = new TFRentals();
        desk = std::make_unique<TFPickerDesk>();
        desk->show();
        SetFormPosition(desk.get(), 120, 80);
    }
    // Tears down in reverse: the desk first, then the dialogs it opens, and the login last.
    void LogOff() override
    {
        desk.reset();
        delete FSalesType.data();
        delete FComments.data();
        delete FRentals.data();
        MasterDataTest::LogOff();
    }
    /// Clicks a desk button; once the modal window it opens is up, `act` runs on it.
    void ClickWhileModal(TColorSpeedButton* button, std::function<void(QDialog&)> act)
    {
        // Set before `act` runs, so that a timer tick arriving while `act` is still busy, for
        // instance inside another event loop, cannot run it a second time.
        bool acted = false;
        QTimer poll;
        poll.setInterval(5);
        // Click() does not return while the dialog is modal, so the action has to come from a
        // timer that fires inside the dialog's own event loop. Ticks are ignored until a visible
        // modal dialog other than the desk is up.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (acted || !modal || !modal->isVisible() || modal == desk.get()) return;
            acted = true;
            act(*modal);
            // Closes a dialog that `act` left open, for example after a failed ASSERT, which only
            // leaves the lambda. Without this Click() would never return and the test would hang.
            if (modal->isVisible()) modal->close();
        });
        poll.start();
        button->Click();
        // Catches a button that opened nothing, in which case none of the checks in `act` would
        // have run.
        EXPECT_TRUE(acted);
    }
    // Walks the dataset itself and leaves it at the end, so a caller that needs a certain row must
    // locate it afterwards.
    static QStringList Listed(TFPickerBase& p)
    {
        QStringList out;
        TDataSet* ds = p.DSPick.DataSet();
        for (ds->First(); !ds->Eof(); ds->Next()) out << FieldText(ds, "HOUSE_NAME");
        return out;
    }
    std::unique_ptr<TFPickerDesk> desk;
};

TEST_F(PickerDeskDialogsTest, WarehousePickByMudCompanyOrNone)
{
    // A third warehouse, closed, where every mud company of the demo is registered.
    AsOwner("INSERT INTO WAREHOUSES (HOUSE_UNIQUENUM, HOUSE_NAME, HOUSE_STATUS) VALUES (3, 'ZED YARD', 'F')");
    // Ties mud company 12 to the new warehouse, which gives the filter cases below a difference to
    // show.
    AsOwner("INSERT INTO MUDCOMPANY_WAREHOUSES (MUD_UNIQUENUM, HOUSE_UNIQUENUM) VALUES (12, 3)");
    struct Case {
        int mud;
        QStringList listed;
    };
    // Mud company 0 becomes the "%" filter and lists all three. Company 10 has no row for
    // warehouse 3, so ZED YARD is missing; company 12 has the row inserted above but none for
    // NISKU WAREHOUSE.
    for (const Case& c : {Case{0, {"GRANDE PRAIRIE TANK FARM", "NISKU WAREHOUSE", "ZED YARD"}},
                          Case{10, {"GRANDE PRAIRIE TANK FARM", "NISKU WAREHOUSE"}},
                          Case{12, {"GRANDE PRAIRIE TANK FARM", "ZED YARD"}}}) {
        SCOPED_TRACE(c.mud);
        desk->MudUniqueNum = c.mud;
        ClickWhileModal(desk->BtWarehouse, [&](QDialog& d) {
            auto& p = dynamic_cast<TFWarehouses&>(d);
            EXPECT_EQ(FormPosition(&p), QPoint(120, 80));
            EXPECT_TRUE(p.windowTitle().startsWith("Warehouses")) << p.windowTitle().toStdString();
            for (TColorSpeedButton* b : {p.BtInsert, p.BtDelete, p.BtPost, p.BtCancel}) EXPECT_FALSE(b->isVisible());
            // "Warehouse" is the placeholder: the whole list ("#", shown as "*").
            EXPECT_EQ(p.ELookUp->text(), "*");
            EXPECT_EQ(Listed(p), c.listed);
            // Closing is no pick, so the button keeps its "Warehouse" caption and the next case
            // starts from the placeholder again.
            p.close();
        });
    }
    // The closed warehouse in the theme's text colour.
    desk->MudUniqueNum = 0;
    ClickWhileModal(desk->BtWarehouse, [&](QDialog& d) {
        auto& p = dynamic_cast<TFWarehouses&>(d);
        // Locate() moves the cursor that the grid follows, so CurrentRow() below is the row of
        // warehouse 3.
        ASSERT_TRUE(p.DSPick.DataSet()->Locate(QStringLiteral("HOUSE_UNIQUENUM"), 3, {}));
        TGridCell cell;
        cell.Grid = p.DBGrid;
        cell.Row = p.DBGrid->CurrentRow();
        TCellColors colors;
        // Calls the colour handler directly, which checks the colour without painting the grid.
        p.DBGrid->OnCalcCellColors(cell, colors);
        EXPECT_EQ(colors.FontColor, BgrColor(InactiveTextColor));
        // The cursor moves on to warehouse 2 before the double click, since the pick takes the
        // current row.
        ASSERT_TRUE(p.DSPick.DataSet()->Locate(QStringLiteral("HOUSE_UNIQUENUM"), 2, {}));
        p.DBGridDblClick();
    });
    EXPECT_EQ(desk->ShipToHouseUniqueNum, 2);
    EXPECT_EQ(desk->BtWarehouse->Caption(), "GRANDE PRAIRIE TANK FARM");
    EXPECT_EQ(Session->PickedHouseCity, "GRANDE PRAIRIE");
    EXPECT_EQ(Session->PickedHouseProvince, "AB");
    EXPECT_EQ(Session->PickedHouseAddress, "11 RIVER RD");

    // Started on the desk's warehouse; the close box and Escape are no pick.
    ClickWhileModal(desk->BtWarehouse, [](QDialog& d) {
        auto& p = dynamic_cast<TFWarehouses&>(d);
        // The caption is now a real name and no longer the placeholder, so the lookup starts on
        // it.
        EXPECT_EQ(p.ELookUp->text(), "GRANDE PRAIRIE TANK FARM");
        EXPECT_EQ(FieldInt(p.DSPick.DataSet(), "HOUSE_UNIQUENUM"), 2);
        p.close();
    });
    EXPECT_EQ(Session->PickedHouseName, "");
    ClickWhileModal(desk->BtWarehouse, [](QDialog& d) {
        auto& p = dynamic_cast<TFWarehouses&>(d);
        p.PToolBar->setFocus();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
        QWidget* focus = QApplication::focusWidget();
        // Falls back to the picker itself when no widget in it has the focus.
        QApplication::sendEvent(focus && focus->window() == &p ? focus : &p, &esc);
    });
    EXPECT_EQ(Session->PickedHouseName, "");
    // Two closes without a pick have emptied the session's name, but the desk still holds
    // warehouse 2.
    EXPECT_EQ(desk->ShipToHouseUniqueNum, 2);
    EXPECT_EQ(desk->BtWarehouse->Caption(), "GRANDE PRAIRIE TANK FARM");

    // "Show All" lists everything again.
    ClickWhileModal(desk->BtWarehouse, [](QDialog& d) {
        auto& p = dynamic_cast<TFWarehouses&>(d);
        p.BtShowAll->Click();
        EXPECT_EQ(Listed(p).size(), 3);
    });
}

TEST_F(PickerDeskDialogsTest, SalesTypeIndexIsTheCallersItemIndex)
{
    Session->CurrentMudName = QStringLiteral("NORTHERN MUD LTD");
    ClickWhileModal(desk->BtSalesType, [](QDialog& d) {
        auto& s = dynamic_cast<TFSalesType&>(d);
        EXPECT_EQ(s.MudCompany->text(), "NORTHERN MUD LTD");
        EXPECT_EQ(s.CheckListBox->Items(2), "Third Party");
        // Calls the click handler with an item index, the same index the desk later uses on its
        // own SalesTypes.
        s.CheckListBoxClickCheck(2);
        s.BtAcceptClick();
    });
    EXPECT_EQ(desk->SalesTypeIndex, 2);
    EXPECT_EQ(desk->BtSalesType->Caption(), "Third Party");
    // Cancelled: the desk keeps its sales type.
    ClickWhileModal(desk->BtSalesType, [](QDialog& d) {
        auto& s = dynamic_cast<TFSalesType&>(d);
        // The tick on item 2 comes from the desk, which rebuilds the list and checks its
        // SalesTypeIndex on each opening.
        EXPECT_TRUE(s.CheckListBox->Checked(2));
        // Ticks another item before closing, so that -1 below shows the tick alone does not count
        // as a choice.
        s.CheckListBoxClickCheck(0);
        s.close();
    });
    EXPECT_EQ(Session->SalesTypeChoice, -1);
    EXPECT_EQ(desk->SalesTypeIndex, 2);
}

TEST_F(PickerDeskDialogsTest, CommentsAddedToTheDesksText)
{
    ClickWhileModal(desk->BtComments, [](QDialog& d) {
        auto& c = dynamic_cast<TFComments&>(d);
        c.ListView->topLevelItem(1)->setCheckState(0, Qt::Checked);
        c.BtAcceptClick();
    });
    // The accepted text ends in a line break, so comments appended later begin on a line of their
    // own.
    EXPECT_EQ(desk->Comments, "EMPTY PALLETS TO BE RETURNED TO THE WAREHOUSE\r\n");
    ClickWhileModal(desk->BtComments, [](QDialog& d) { d.close(); });
    EXPECT_EQ(desk->Comments, "EMPTY PALLETS TO BE RETURNED TO THE WAREHOUSE\r\n");
}

TEST_F(PickerDeskDialogsTest, RentalUnitOutOnTheDesksTicket)
{
    // The rented unit is booked on the session's current ticket, which is why the row below reads
    // D|1001.
    Session->CurrentTicketUniqueNum = 1001;
    ClickWhileModal(desk->BtRentals, [](QDialog& d) {
        auto& r = dynamic_cast<TFRentals&>(d);
        QTreeWidgetItem* genset = nullptr;
        // Finds the unit by its name, so the test does not depend on the order of the list.
        for (int i = 0; i < r.ListView->topLevelItemCount(); ++i)
            if (r.ListView->topLevelItem(i)->text(0) == QLatin1String("GENSET 20")) genset = r.ListView->topLevelItem(i);
        ASSERT_NE(genset, nullptr);
        EXPECT_EQ(genset->text(2), "DIESEL GENERATOR 20 KW");
        genset->setCheckState(0, Qt::Checked);
        TMessageBoxRecorder refused;  // a refusal fails the test with its text, never waits
        r.BtAcceptClick();
        for (const auto& box : refused.Calls()) ADD_FAILURE() << box.Text.toStdString();
    });
    EXPECT_EQ(Rows("SELECT RENTAL_STATUS, DEL_TICKET_UNIQUENUM FROM RENTALUNITS WHERE UNIT_UNIQUENUM = 2433"),
              QStringList{"D|1001"});
    // Closed without Accept: nothing more goes out.
    ClickWhileModal(desk->BtRentals, [](QDialog& d) {
        auto& r = dynamic_cast<TFRentals&>(d);
        // Ticks all listed units, so that a close which saved anyway would show up in the count.
        for (int i = 0; i < r.ListView->topLevelItemCount(); ++i)
            r.ListView->topLevelItem(i)->setCheckState(0, Qt::Checked);
        d.close();
    });
    // One of the two is unit 2433, rented out above; the other was not sent out by this test.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM RENTALUNITS WHERE RENTAL_STATUS = 'D'"), QStringList{"2"});
}

}  // namespace
