// "Maintain Warehouses" as ADMIN reaches it in the real client: log in through the login
// window, add a warehouse and, in "Maintain Users", assign it to himself; then open the
// options form from the warehouse menu, change an option, link the new warehouse, add a truck, a driver with it, a rental unit, a tank, a service with a price
// change and its export to the newly linked warehouse and a ticket comment, Post, close;
// open again: all there.

#include "ClientRoad.h"

#include "ThinNet/ThinClientDataSet.h"
#include "app/DataRoutines.h"
#include "app/Session.h"
#include "masterdata/Users.h"
#include "masterdata/WarehousesOptions.h"
#include "menu/WarehousesMenu.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"

#include <QApplication>
#include <QLabel>

namespace {

// Runs one query on a scratch dataset and returns the first column of the first row, trimmed. A
// query that does not open and one that finds no rows both give an empty string, so a caller that
// needs the row must check for empty itself.
QString Value(const QString& sql)
{
    TThinClientDataSet q;
    q.Name = QStringLiteral("ThinScratch");
    q.SetThinClientSocket(BaseFormSocket);
    q.SetSQLText(sql);
    q.Open();
    return q.Active() && !q.IsEmpty() ? q.Fields()[0]->AsString().trimmed() : QString();
}

/// Clicks "Maintain Warehouses" and runs `act` on the options form once it is shown;
/// then closes it (back to the list first).
bool InOptions(TFWarehousesMenu& menu, const std::function<void(TFWarehousesOptions&)>& act)
{
    // The click at the end blocks while the form is modal, so the work has to come from a timer
    // started beforehand, which fires inside the form's own event loop. The result is false if the
    // click returns without the form ever having been ready.
    bool acted = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* w = qobject_cast<TFWarehousesOptions*>(QApplication::activeModalWidget());
        // A tick is skipped until the form is visible and its comment label has text, so `act`
        // does not start on a half-filled form.
        if (acted || !w || !w->isVisible() || w->LComment1->text().isEmpty()) return;
        // Set before `act` runs: `act` may process events itself, and a tick arriving then would
        // otherwise start it a second time.
        acted = true;
        act(*w);
        // The first close may only lead back to the list, hence up to two. The global pointer is
        // compared before `w` is used, so a form that is already gone is not touched. A failed
        // ASSERT inside `act` leaves only `act`, so the form is still closed here.
        for (int i = 0; i < 2 && w == FWarehousesOptions && w->isVisible(); ++i) w->close();
    });
    poll.start();
    menu.BtMaintainWareHouses->Click();
    return acted;
}

// Switches the page from code and then calls the form's page-change handler explicitly, so the
// handler's work is done before the next step uses the page.
void Page(TFWarehousesOptions& f, TTabSheet* tab)
{
    f.PageControl->SetActivePage(tab);
    f.PageControlChange();
}

class WarehousesRoad : public ClientRoad {};

}  // namespace

TEST_F(WarehousesRoad, EverythingAddedStaysAfterReopening)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\"Maintain Warehouses\" is shown to the superuser and to sub-admin staff only");
    QStringList boxes;
    TQVN_Login login;
    const bool ran = InMenu(login, "ADMIN", [&](TFBase& form) {
        auto& menu = static_cast<TFWarehousesMenu&>(form);
        SetMessageBoxHook([&](TMessageDialog& d) {
            boxes << d.Text();
            // Questions get Yes. The link prompt is recognised by its opening words, so it gets
            // Yes with or without a question mark; other boxes take their default button.
            const bool ask = d.Text().contains("?") || d.Text().startsWith("Insert into Link");
            return ask ? d.ResultOf("&Yes") : d.DefaultResult();
        });
        const int house = QVN_Login().CurrentHouseUniqueNum;
        const QString h = QString::number(house);
        // The option's value before the test flips it. NULL is read as 'F', so the comparison at
        // the end has only two cases.
        const QString stampWas = Value("SELECT COALESCE(LOADED_STAMP, 'F') FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = " + h);
        // Switched on in the session before the form is first opened, since the steps below work
        // on the rentals and tanks pages.
        QVN_Login().WarehouseOptionFlags.Rentals = QVN_Login().WarehouseOptionFlags.TankFarm = true;
        // A new warehouse; the form lists only the warehouses its user is assigned to.
        EXPECT_TRUE(InOptions(menu, [&](TFWarehousesOptions& f) {
            f.BtInsertClick();
            ASSERT_EQ(f.ThinWareHouses.State(), dsInsert);
            f.ThinWareHouses.FieldByName("HOUSE_NAME")->SetAsString("road yard");
            f.BtPostClick();
        }));
        // The name was typed in lower case and is looked up in upper case, as are the other names
        // typed below. Everything after this needs the new key, so an empty result ends the test
        // body.
        const QString second = Value("SELECT HOUSE_UNIQUENUM FROM WAREHOUSES WHERE HOUSE_NAME = 'ROAD YARD'");
        ASSERT_FALSE(second.isEmpty());
        EXPECT_TRUE(WhileModal<TFUsers>([&] { menu.BtMaintainUsers->Click(); }, [&](TFUsers& u) {
            ASSERT_TRUE(u.ThinUsers.Locate("USER_NAME", "ADMIN", {}));
            u.GridUsersMouseDown();
            ASSERT_TRUE(u.PageControl->UserSelect(u.Tab_Warehouses->PageIndex()));
            ASSERT_TRUE(u.ThinWarehouses.Locate("HOUSE_UNIQUENUM", second.toInt(), {}));
            u.DBGridWareHousesDblClick();
            // The double click must have added the assignment row; standing on it first makes the
            // edit below change this warehouse's row and no other.
            ASSERT_TRUE(u.ThinWarehouse_Users.Locate("HOUSE_UNIQUENUM", second.toInt(), {}));
            u.ThinWarehouse_Users.Edit();
            u.ThinWarehouse_Users.FieldByName("W_IS_WAREHOUSE")->SetAsString("T");
            u.BtPostClick();
        }));
        EXPECT_TRUE(InOptions(menu, [&](TFWarehousesOptions& f) {
            ASSERT_TRUE(f.ThinWareHouses.Locate("HOUSE_UNIQUENUM", house, {}));
            // A click toggles the option rather than setting it, so the expected end value depends
            // on the one read at the start.
            f.Check("LOADED_STAMP")->click();
            f.BtPostClick();
            // Link: click the second warehouse, then this one, then Insert in the links list.
            ASSERT_TRUE(f.ThinWareHouses.Locate("HOUSE_UNIQUENUM", second.toInt(), {}));
            f.GridWarehousesMouseDown();
            ASSERT_TRUE(f.ThinWareHouses.Locate("HOUSE_UNIQUENUM", house, {}));
            f.GridWarehousesMouseDown();
            // The candidate is the warehouse clicked before the current one: `second` was clicked,
            // then `house`, so `second` is offered as the link to `house`.
            ASSERT_EQ(f.LinkCandidate(), second.toInt());
            // The same Insert button added a warehouse in the first visit; here the links list
            // must hold the focus for it to add a link. Events are processed so that the focus
            // change takes effect before it is checked.
            f.DBGridHouseLinks->setFocus();
            QApplication::processEvents();
            ASSERT_TRUE(f.DBGridHouseLinks->hasFocus());
            f.BtInsertClick();
            ASSERT_TRUE(f.ThinWareHouseLinks.Locate("HOUSE_LINK_UNIQUENUM", second.toInt(), {}));
            f.GridWarehousesDblClick();
            ASSERT_EQ(f.PageControl->ActivePage(), f.Tab_Vehicles);
            f.BtInsertClick();
            f.ThinVehicles.FieldByName("VEH_ID")->SetAsString("road t1");
            f.ThinVehicles.FieldByName("VEH_DESCRIPTION")->SetAsString("road truck");
            f.ThinVehicles.FieldByName("VEH_TYPE")->SetAsString("T");
            f.BtPostClick();
            Page(f, f.Tab_Drivers);
            f.BtInsertClick();
            f.ThinDrivers.FieldByName("DRIVER_NAME")->SetAsString("road joe");
            f.BtPostClick();
            ASSERT_TRUE(f.ThinDrivers.Locate("DRIVER_NAME", "ROAD JOE", {}));
            // The driver was reached by Locate, so the vehicle lists are refreshed by hand before
            // a truck is picked for him.
            f.UpdateDrivers();
            ASSERT_TRUE(f.ThinAvailVehicles.Locate("VEH_ID", "ROAD T1", {}));
            f.DBGridAvailableVehiclesDblClick();
            Page(f, f.Tab_Rentals);
            f.BtInsertClick();
            f.ThinRentals.FieldByName("UNIT_NAME")->SetAsString("road pump");
            f.ThinRentals.FieldByName("DESCRIPTION")->SetAsString("trash pump");
            f.ThinRentals.FieldByName("SERIAL_NO")->SetAsString("rp-1");
            f.BtPostClick();
            Page(f, f.Tab_Tanks);
            f.BtInsertClick();
            f.ThinTanks.FieldByName("TANK_NAME")->SetAsString("road tank");
            f.ThinTanks.FieldByName("QTY_MAX")->SetAsFloat(50);
            f.BtPostClick();
            Page(f, f.Tab_Services);
            f.BtAddServiceClick();
            f.ThinServices.FieldByName("SERV_NAME")->SetAsString("road service");
            f.ThinServices.FieldByName("BILLING_METHOD")->SetAsString("EACH");
            f.ThinServices.FieldByName("SERV_PRICE")->SetAsFloat(10);
            f.BtPostClick();
            ASSERT_TRUE(f.ThinServices.Locate("SERV_NAME", "ROAD SERVICE", {}));
            // Answers the new price in place of a prompt. It is set on this form object, so it
            // must come before the rate change in the same visit.
            f.AskPrice = [](const QString&, const QString&, const QString&) { return QStringLiteral("12.5"); };
            f.BTChangeServiceRateClick();
            // The old row at 10 and the new one at 12.5 share a name, so the price is what finds
            // the row to export.
            ASSERT_TRUE(f.ThinServices.Locate("SERV_PRICE", 12.5, {}));
            f.DBServices->SelectRecord();
            // The export target is listed because of the link made earlier in this visit.
            ASSERT_TRUE(f.ThinLinkedWarehouses.Locate("HOUSE_LINK_UNIQUENUM", second.toInt(), {}));
            f.DBLinkedWarehouses->SelectRecord();
            f.BtExportServicesClick();
            f.BtPostClick();
            Page(f, f.Tab_TicketComments);
            f.BtInsertClick();
            f.ThinTicketComments.FieldByName("TICKET_TYPE")->SetAsString("DT");
            f.ThinTicketComments.FieldByName("COMMENT")->SetAsString("ROAD COMMENT");
            f.BtPostClick();
        }));
        EXPECT_TRUE(InOptions(menu, [&](TFWarehousesOptions& f) {
            ASSERT_TRUE(f.ThinWareHouses.Locate("HOUSE_UNIQUENUM", house, {}));
            EXPECT_TRUE(f.ThinWareHouseLinks.Locate("HOUSE_LINK_UNIQUENUM", second.toInt(), {}));
            f.GridWarehousesDblClick();
            EXPECT_TRUE(f.ThinVehicles.Locate("VEH_ID", "ROAD T1", {}));
            Page(f, f.Tab_Drivers);
            ASSERT_TRUE(f.ThinDrivers.Locate("DRIVER_NAME", "ROAD JOE", {}));
            f.UpdateDrivers();
            EXPECT_TRUE(f.ThinAssignedVehicles.Locate("VEH_ID", "ROAD T1", {}));
            Page(f, f.Tab_Rentals);
            EXPECT_TRUE(f.ThinRentals.Locate("UNIT_NAME", "ROAD PUMP", {}));
            Page(f, f.Tab_Tanks);
            EXPECT_TRUE(f.ThinTanks.Locate("TANK_NAME", "ROAD TANK", {}));
            Page(f, f.Tab_Services);
            ASSERT_TRUE(f.ThinServices.Locate("SERV_NAME", "ROAD SERVICE", {}));
            // Two rows bear this name since the price change; the one found must be the active
            // one.
            EXPECT_EQ(FieldText(f.ThinServices, "SERV_STATUS"), "T");  // the changed price, active
            EXPECT_DOUBLE_EQ(f.ThinServices.FieldByName("SERV_PRICE")->AsFloat(), 12.5);
            Page(f, f.Tab_TicketComments);
            EXPECT_TRUE(f.ThinTicketComments.Locate("COMMENT", "ROAD COMMENT", {}));
        }));
        // The single click flips the value: 'T' becomes 'F', and 'F' or NULL becomes 'T'.
        EXPECT_EQ(Value("SELECT LOADED_STAMP FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = " + h), stampWas == "T" ? "F" : "T");
        EXPECT_EQ(Value("SELECT W.VEH_ID FROM WAREHOUSE_DRIVERS W JOIN DRIVERS D ON D.DRIVER_UNIQUENUM = "
                        "W.DRIVER_UNIQUENUM WHERE D.DRIVER_NAME = 'ROAD JOE'"),
                  "ROAD T1");
        EXPECT_EQ(Value("SELECT SERIAL_NO FROM RENTALUNITS WHERE UNIT_NAME = 'ROAD PUMP'"), "RP-1");
        // The cast gives the quantity as a whole number, so it can be compared as the text "50".
        EXPECT_EQ(Value("SELECT CAST(QTY_MAX AS INTEGER) FROM TANKS WHERE TANK_NAME = 'ROAD TANK'"), "50");
        EXPECT_EQ(Value("SELECT COUNT(*) FROM SERVICES WHERE SERV_NAME = 'ROAD SERVICE' AND SERV_STATUS = 'T' "
                        "AND SERV_PRICE = 12.5"),
                  "2");  // here and exported
        // Of the two active rows just counted, exactly one belongs to the linked warehouse.
        EXPECT_EQ(Value("SELECT COUNT(*) FROM SERVICES WHERE SERV_NAME = 'ROAD SERVICE' AND SERV_STATUS = 'T' "
                        "AND HOUSE_UNIQUENUM = " + second),
                  "1");
        // The link goes both ways.
        EXPECT_EQ(Value("SELECT COUNT(*) FROM WAREHOUSE_LINKS WHERE HOUSE_UNIQUENUM = " + second +
                        " AND HOUSE_LINK_UNIQUENUM = " + h),
                  "1");
        // The row at the old price of 10 is kept as inactive. With the two active rows at 12.5
        // that makes three in all, and the export adds no inactive copy.
        EXPECT_EQ(Value("SELECT COUNT(*) FROM SERVICES WHERE SERV_NAME = 'ROAD SERVICE' AND SERV_STATUS = 'F'"), "1");
    });
    EXPECT_TRUE(ran);
    // The hook answers boxes without stopping the test, so complaints among their texts are looked
    // for here.
    for (const QString& b : boxes) EXPECT_FALSE(b.contains("Missing") || b.contains("not yet")) << b.toStdString();
}
