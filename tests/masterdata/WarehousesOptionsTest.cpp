// The warehouse options form against the demo database: new warehouse defaults, links
// kept both ways by the server, un-assigning users, the unused-products delete, the
// vehicle and driver pages, and the way the form closes.

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "masterdata/WarehousesOptions.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "support/LoggedIn.h"
#include "TextsFit.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

// Drives a live TFWarehousesOptions through its own click handlers and data sets, then mostly
// checks what reached the database with Scalar, not what the form still holds. SetUp logs in and
// shows the form on the warehouse list, and OpenDetails moves on to the vehicles page. For another
// page a test sets the active page and calls PageControlChange itself. A Post on a data set
// normally leaves a pending change, which BtPostClick sends and DoCancelUpdates drops. The login
// flags, the session and the form are shared state, so their order of setting matters.
class WarehousesOptionsTest : public LoggedInTest {
protected:
    void SetUp() override
    {
        LoggedInTest::SetUp();
        REQUIRE_KIND(TRoadKind::Superuser, "\"Maintain Warehouses\" is shown to the superuser and to sub-admin staff only");
        // A failed ASSERT inside Login returns from Login only. The wrapper makes SetUp stop as
        // well, so no form is built without a session; form then stays null, which LogOff allows
        // for.
        ASSERT_NO_FATAL_FAILURE(Login("ADMIN"));
        // House 1 is the current warehouse for the whole fixture. The linked-warehouse test
        // depends on this: a double-click on house 1 is not a switch there.
        Session->CurrentHouseUniqueNum = 1;
        Session->CurrentHouseName = "NISKU WAREHOUSE";
        form = new TFWarehousesOptions();
        form->show();
    }
    void LogOff() override
    {
        // The form may never have been created, or may already be gone because a test closed it.
        if (form) {
            // Pending edits are dropped first, so that a test which stopped half-way leaves
            // nothing unsaved when the form is closed.
            form->DoCancelUpdates();
            QVN_Login().MaintainWarehousesLoop = true;  // closes from any page
            form->close();
            // The flag belongs to the login, not to the form, so it has to be put back after the
            // close. The base LogOff comes last, while the form still needs the connection until
            // it is closed.
            QVN_Login().MaintainWarehousesLoop = false;
        }
        LoggedInTest::LogOff();
    }
    /// One value of a statement, read on the owner's connection.
    QString Scalar(const QString& sql)
    {
        TThinClientDataSet q;
        q.SetThinClientSocket(OwnerSocket());
        q.SetSQLText(sql);
        q.Open();
        // Only the first column of the current row is returned. That is why the tests fold several
        // columns into one with || and wrap nullable ones in COALESCE: in SQL a single NULL
        // operand makes the whole concatenation NULL.
        return q.Fields()[0]->AsString();
    }
    // Goes from the list to the details of one warehouse. The row must already be in the loaded
    // list, so rows added with AsOwner need a ThinOpen first. It holds fatal assertions, so
    // callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
    void OpenDetails(int house)
    {
        ASSERT_TRUE(form->ThinWareHouses.Locate("HOUSE_UNIQUENUM", house, {}));
        form->GridWarehousesDblClick();
        ASSERT_EQ(form->PageControl->ActivePage(), form->Tab_Vehicles);
    }
    // A QPointer turns null by itself when the form is destroyed. Tests that close the form
    // therefore accept either a null pointer or a hidden form.
    QPointer<TFWarehousesOptions> form;
};

TEST_F(WarehousesOptionsTest, NewWarehouseStartsActiveWithOptionsOff)
{
    TMessageBoxRecorder boxes;
    form->ThinWareHouses.Insert();
    // A name of blanks only must count as missing. The refused Post raises EAbort and leaves the
    // row in insert state, so it has to be cancelled before the next Insert.
    form->ThinWareHouses.FieldByName("HOUSE_NAME")->SetAsString("   ");
    EXPECT_THROW(form->ThinWareHouses.Post(), EAbort);
    ASSERT_FALSE(boxes.Calls().empty());
    EXPECT_EQ(boxes.Calls().back().Text, "Warehouse Name Missing");
    EXPECT_EQ(form->ThinWareHouses.State(), dsInsert) << "kept for correction";
    form->ThinWareHouses.Cancel();

    form->ThinWareHouses.Insert();
    // Typed with outer blanks, a double blank inside and small letters. The query below finds it
    // as 'RED DEER YARD', so the ends are trimmed, the inner gap shrinks to one blank and the
    // letters become capitals.
    form->ThinWareHouses.FieldByName("HOUSE_NAME")->SetAsString("  red deer  yard ");
    form->ThinWareHouses.FieldByName("IMPERIAL")->SetAsString("T");  // a new row starts with every flag off
    form->BtPostClick();
    const QString key = Scalar("SELECT HOUSE_UNIQUENUM FROM WAREHOUSES WHERE HOUSE_NAME = 'RED DEER YARD'");
    ASSERT_FALSE(key.isEmpty());
    // The five flags are read as one string: status T, then four times F. IMPERIAL was set to T
    // before posting and still arrives as F. A NULL in any of the five would make the result
    // differ, so this also proves that all are filled.
    EXPECT_EQ(Scalar("SELECT HOUSE_STATUS || IMPERIAL || TANKFARM || TT_REQUIRED || USE_WHOUSE_LOGO_FOR_ALL_TICKETS "
                     "FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = " + key),
              "TFFFF");
    // Number 1 is ADMIN, the user logged in by SetUp, so the new row carries the user who made it.
    EXPECT_EQ(Scalar("SELECT USER_UNIQUENUM FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = " + key), "1");
    // The server gives every warehouse its own link row.
    EXPECT_EQ(Scalar("SELECT HOUSE_LINK_NAME FROM WAREHOUSE_LINKS WHERE HOUSE_UNIQUENUM = " + key +
                     " AND HOUSE_LINK_UNIQUENUM = " + key),
              "RED DEER YARD");
}

TEST_F(WarehousesOptionsTest, LinksGoBothWaysAndBreakingKeepsTheOwnRow)
{
    TMessageBoxRecorder boxes("Yes");
    // The rows are written on the owner's connection, outside the form, which has already loaded
    // its list. ADMIN, user 1, also gets a staff row for the new warehouse.
    AsOwner("INSERT INTO WAREHOUSES (HOUSE_UNIQUENUM, HOUSE_NAME, HOUSE_STATUS) VALUES (9101, 'LINK TEST', 'T')");
    AsOwner("INSERT INTO WAREHOUSE_USERS (USER_UNIQUENUM, HOUSE_UNIQUENUM, USER_NAME, HOUSE_NAME, W_IS_WAREHOUSE) "
                     "VALUES (1, 9101, 'ADMIN', 'LINK TEST', 'T')");
    // Without this reload the Locate below would search the list as it was before LINK TEST
    // existed.
    ThinOpen(&form->ThinWareHouses, {1});
    // Click LINK TEST, then NISKU: LINK TEST is the candidate for NISKU.
    ASSERT_TRUE(form->ThinWareHouses.Locate("HOUSE_UNIQUENUM", 9101, {}));
    // Locate moves the cursor but makes no mouse event, so the handler is called by hand. The
    // order matters: the row clicked before the present one becomes the candidate, so 9101 and
    // then 1 gives 9101.
    form->GridWarehousesMouseDown();
    ASSERT_TRUE(form->ThinWareHouses.Locate("HOUSE_UNIQUENUM", 1, {}));
    form->GridWarehousesMouseDown();
    EXPECT_EQ(form->LinkCandidate(), 9101);
    // The insert and delete buttons serve more than one grid and go by focus here. The links grid
    // must hold it for the click to make a link, hence the skip on platforms that give no focus.
    form->DBGridHouseLinks->setFocus();
    form->DBGridHouseLinks->activateWindow();
    QApplication::processEvents();
    if (!form->DBGridHouseLinks->hasFocus()) GTEST_SKIP() << "no focus under this platform";
    form->BtInsertClick();
    // One click has to give two rows, 9101 to 1 and 1 to 9101. The link name in a row is that of
    // the warehouse it points to, here NISKU.
    EXPECT_EQ(Scalar("SELECT HOUSE_LINK_NAME FROM WAREHOUSE_LINKS WHERE HOUSE_UNIQUENUM = 9101 AND HOUSE_LINK_UNIQUENUM = 1"),
              "NISKU WAREHOUSE");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM WAREHOUSE_LINKS WHERE HOUSE_UNIQUENUM = 1 AND HOUSE_LINK_UNIQUENUM = 9101"), "1");

    // The link was made from the NISKU side and is now broken from the LINK TEST side, which shows
    // that the direction does not matter.
    ASSERT_TRUE(form->ThinWareHouses.Locate("HOUSE_UNIQUENUM", 9101, {}));
    form->DBGridHouseLinks->setFocus();
    QApplication::processEvents();
    form->BtDeleteClick();
    // Counts rows that mention 9101 on either side but leaves out the one where both sides are
    // equal. The two checks after it make sure that this own row is still there and that the
    // unrelated link from 1 to 2 was not touched.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM WAREHOUSE_LINKS WHERE (HOUSE_UNIQUENUM = 9101 OR HOUSE_LINK_UNIQUENUM = 9101) "
                     "AND HOUSE_UNIQUENUM <> HOUSE_LINK_UNIQUENUM"),
              "0");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM WAREHOUSE_LINKS WHERE HOUSE_UNIQUENUM = 9101 AND HOUSE_LINK_UNIQUENUM = 9101"), "1");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM WAREHOUSE_LINKS WHERE HOUSE_UNIQUENUM = 1 AND HOUSE_LINK_UNIQUENUM = 2"), "1");
}

// Three users are attached, but the messages speak of 2: the row of ADMIN is neither counted nor
// removed. That is why the second run reports no users although one row is still in the table.
TEST_F(WarehousesOptionsTest, UnAssignUsersCountsOnlyStaffAndSkipsAMissingDate)
{
    AsOwner("INSERT INTO WAREHOUSES (HOUSE_UNIQUENUM, HOUSE_NAME, HOUSE_STATUS) VALUES (9102, 'CLOSED YARD', 'F')");
    // Each string fills the first two columns of the VALUES list, the user's number and the quoted
    // name, through the single %1.
    for (const char* user : {"1, 'ADMIN'", "1001, 'CLERK'", "1002, 'MUDCO'"})
        AsOwner(QString("INSERT INTO WAREHOUSE_USERS (USER_UNIQUENUM, USER_NAME, HOUSE_UNIQUENUM, HOUSE_NAME, "
                                 "W_IS_WAREHOUSE) VALUES (%1, 9102, 'CLOSED YARD', 'T')").arg(user));
    ThinOpen(&form->ThinWareHouses, {1});
    ASSERT_TRUE(form->ThinWareHouses.Locate("HOUSE_UNIQUENUM", 9102, {}));
    // isVisibleTo asks whether the button would show if the form did, so the answer does not
    // depend on the form being on the screen.
    EXPECT_TRUE(form->BTUnAssignhUsers->isVisibleTo(form));
    {
        // The recorder answers Yes and collects the boxes while it is in scope. The braces end it
        // before the next one starts, so each count begins at zero.
        TMessageBoxRecorder boxes("Yes");
        form->BTUnAssignhUsersClick();
        ASSERT_EQ(boxes.Calls().size(), 2u);
        // No ticket was ever completed here: no zero date in the question.
        EXPECT_EQ(boxes.Calls()[0].Text, "Detach all (2) users from the de-activated warehouse ?\rCLOSED YARD");
        EXPECT_EQ(boxes.Calls()[1].Text, "All (2) users detached from the de-activated warehouse\rCLOSED YARD");
    }
    // Reads as count, slash, lowest user number. "1/1" means that one row is left and that it
    // belongs to user 1.
    EXPECT_EQ(Scalar("SELECT COUNT(*) || '/' || MIN(USER_UNIQUENUM) FROM WAREHOUSE_USERS WHERE HOUSE_UNIQUENUM = 9102"), "1/1");
    {
        TMessageBoxRecorder boxes;
        form->BTUnAssignhUsersClick();
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, "There are no users attached to the de-activated warehouse\rCLOSED YARD");
    }
    // House 1 is active, so the click must end in a refusal, with one box and no question.
    ASSERT_TRUE(form->ThinWareHouses.Locate("HOUSE_UNIQUENUM", 1, {}));
    TMessageBoxRecorder boxes;
    form->BTUnAssignhUsersClick();
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].Text, "Can't un-assign all users from an active warehouse\rNISKU WAREHOUSE");
}

TEST_F(WarehousesOptionsTest, DeleteUnusedProductsKeepsStockAndTicketHistory)
{
    const QString before = Scalar("SELECT COUNT(*) FROM INVENTORY WHERE HOUSE_UNIQUENUM = 1");
    // Works out independently which rows must survive: those with a quantity other than zero, or
    // with a product named in a ticket item through either product column. The ticket search is
    // not limited to house 1. COALESCE is needed because NULL <> 0 is not true in SQL; a missing
    // quantity counts as zero.
    const QString kept = Scalar(
        "SELECT COUNT(*) FROM INVENTORY I WHERE HOUSE_UNIQUENUM = 1 AND (COALESCE(QTY_ONHAND,0) <> 0 OR "
        "COALESCE(QTY_ALLOCATED,0) <> 0 OR COALESCE(QTY_SOLD,0) <> 0 OR COALESCE(QTY_RETURNED,0) <> 0 OR "
        "COALESCE(QTY_INTRANSIT,0) <> 0 OR COALESCE(QTY_ONRETURN,0) <> 0 OR EXISTS (SELECT 1 FROM TICKETITEMS T "
        "WHERE T.PROD_UNIQUENUM = I.PROD_UNIQUENUM OR T.INV_PROD_UNIQUENUM = I.PROD_UNIQUENUM))");
    // With nothing to keep, a delete that emptied the whole warehouse would pass the final
    // comparison.
    ASSERT_GT(kept.toInt(), 0);
    ASSERT_TRUE(form->ThinWareHouses.Locate("HOUSE_UNIQUENUM", 1, {}));
    TMessageBoxRecorder boxes("Yes");
    form->BtDeleteProductWarehousesClick();
    // The first box is the question and the second the closing message. The count is checked
    // before index 1 is read.
    ASSERT_EQ(boxes.Calls().size(), 2u);
    EXPECT_EQ(boxes.Calls()[1].Text, "Done");
    // An exact match fails in both directions, when too much is deleted and when unused rows stay
    // behind. The earlier count only serves the failure text.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM INVENTORY WHERE HOUSE_UNIQUENUM = 1"), kept) << "before: " << before.toStdString();
}

TEST_F(WarehousesOptionsTest, VehicleRulesAndDriverTrucks)
{
    ASSERT_NO_FATAL_FAILURE(OpenDetails(1));
    struct Case {
        const char* id;
        const char* description;
        const char* type;
        const char* message;
    } cases[] = {
        {" ", "X", "T", "Vehicle Identification Missing"},
        {"t-9", " ", "T", "Vehicle Description Missing"},
        {"t-9", "flat deck", "", "Vehicle Type Missing"},
    };
    // Each case spoils one field and fills the ones checked before it, so the message tells which
    // rule fired. A blank counts as missing for the identification and the description.
    for (const Case& c : cases) {
        TMessageBoxRecorder boxes;
        form->ThinVehicles.Insert();
        form->ThinVehicles.FieldByName("VEH_ID")->SetAsString(c.id);
        form->ThinVehicles.FieldByName("VEH_DESCRIPTION")->SetAsString(c.description);
        form->ThinVehicles.FieldByName("VEH_TYPE")->SetAsString(c.type);
        EXPECT_THROW(form->ThinVehicles.Post(), EAbort);
        ASSERT_FALSE(boxes.Calls().empty()) << c.message;
        EXPECT_EQ(boxes.Calls().back().Text, c.message);
        // A refused Post can leave the row in insert state. Cancelling it and then dropping
        // pending updates keeps a bad row from reaching the server with the BtPostClick further
        // down.
        if (form->ThinVehicles.State() != dsBrowse) form->ThinVehicles.Cancel();
        form->DoCancelUpdates();
    }
    // Two units that differ in type only, T and V, so that the later search for available vehicles
    // can tell whether the type decides.
    for (const auto& [id, type] : {std::pair{"zz truck", "T"}, std::pair{"zz van", "V"}}) {
        form->ThinVehicles.Insert();
        form->ThinVehicles.FieldByName("VEH_ID")->SetAsString(id);
        form->ThinVehicles.FieldByName("VEH_DESCRIPTION")->SetAsString("test unit");
        form->ThinVehicles.FieldByName("VEH_TYPE")->SetAsString(type);
        form->ThinVehicles.Post();
    }
    // Both new rows were posted to the data set only; this click sends them together.
    form->BtPostClick();
    // "T1" is status T followed by house 1. The test set neither, so both come with the insert,
    // the house being the one opened above.
    EXPECT_EQ(Scalar("SELECT VEH_STATUS || HOUSE_UNIQUENUM FROM VEHICLES WHERE VEH_ID = 'ZZ TRUCK'"), "T1");
    // "Date Entered" is the server's stamp of the new rows.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM VEHICLES WHERE VEH_ID IN ('ZZ TRUCK', 'ZZ VAN') AND DATE_ENTERED IS NULL"), "0");

    form->PageControl->SetActivePage(form->Tab_Drivers);
    form->PageControlChange();
    form->ThinDrivers.Insert();
    form->ThinDrivers.FieldByName("DRIVER_NAME")->SetAsString(" zz joe ");
    form->BtPostClick();
    ASSERT_TRUE(form->ThinDrivers.Locate("DRIVER_NAME", "ZZ JOE", {}));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM DRIVERS WHERE DRIVER_NAME = 'ZZ JOE' AND DATE_ENTERED IS NOT NULL"), "1");
    // Runs after ZZ JOE has been located, so that he is the driver who receives the truck below.
    form->UpdateDrivers();
    // Only active trucks are offered: the van never is.
    EXPECT_TRUE(form->ThinAvailVehicles.Locate("VEH_ID", "ZZ TRUCK", {}));
    EXPECT_FALSE(form->ThinAvailVehicles.Locate("VEH_ID", "ZZ VAN", {}));
    // Acts on the current row of the available vehicles. The search for ZZ VAN failed and left the
    // cursor on ZZ TRUCK, and the count below relies on that.
    form->DBGridAvailableVehiclesDblClick();
    const QString assigned = "SELECT COUNT(*) FROM WAREHOUSE_DRIVERS W JOIN DRIVERS D ON D.DRIVER_UNIQUENUM = "
                             "W.DRIVER_UNIQUENUM WHERE D.DRIVER_NAME = 'ZZ JOE' AND W.VEH_ID = 'ZZ TRUCK'";
    EXPECT_EQ(Scalar(assigned), "1");  // applied at once
    // An assigned truck is no longer available, so it has left the list.
    EXPECT_FALSE(form->ThinAvailVehicles.Locate("VEH_ID", "ZZ TRUCK", {}));

    // Delete before either grid was clicked does nothing.
    form->DriversFocus = 0;
    form->BtDeleteClick();
    EXPECT_EQ(Scalar(assigned), "1");
    // DriversFocus tells the delete button which grid it works for. With 2 it removes the driver's
    // truck, and the owner's connection sees the result without a BtPostClick.
    form->DriversFocus = 2;
    form->BtDeleteClick();
    EXPECT_EQ(Scalar(assigned), "0");
}

TEST_F(WarehousesOptionsTest, TankRules)
{
    // Set before the details open, because the flag decides whether the tanks page is shown; the
    // assertion on TabVisible checks that.
    QVN_Login().WarehouseOptionFlags.TankFarm = true;
    ASSERT_NO_FATAL_FAILURE(OpenDetails(2));
    ASSERT_TRUE(form->Tab_Tanks->TabVisible());
    form->PageControl->SetActivePage(form->Tab_Tanks);
    form->PageControlChange();
    ASSERT_TRUE(HasRow(&form->ThinTanks));
    // A closed tank with capacity 45 is added after the page has loaded. The last case in the
    // table takes its capacity from this row.
    AsOwner("INSERT INTO TANKS (TANK_UNIQUENUM, HOUSE_UNIQUENUM, TANK_NAME, TANK_STATUS, QTY_MAX) "
                     "VALUES (9201, 2, 'OLD9', 'F', 45)");
    struct Case {
        const char* name;
        double max;
        const char* message;  // empty: posted
    } cases[] = {
        {"  ", 10, "Tank Name Missing"},
        {"t1", 10, "Tank Name already present"},   // an active T1 exists
        {"new9", 0, "Tank Max Capacity Missing"},  // no closed tank of that name
        {"new9", -5, "Tank Max Capacity Missing"},
        {"new9", 1e15, "Tank Max Capacity Missing"},
        {"old9", 0, ""},                           // takes the last closed OLD9's 45
    };
    // The name rule ignores letter case, so "t1" collides with T1. A capacity of 0 is accepted
    // only when a closed tank of the same name can supply one: old9 gets 45, while new9 has no
    // predecessor and is refused. Negative and very large values give the same message as a
    // missing capacity.
    for (const Case& c : cases) {
        TMessageBoxRecorder boxes;
        form->ThinTanks.Insert();
        form->ThinTanks.FieldByName("TANK_NAME")->SetAsString(c.name);
        form->ThinTanks.FieldByName("QTY_MAX")->SetAsFloat(c.max);
        // An empty message means that the Post must succeed without any box.
        if (*c.message) {
            EXPECT_THROW(form->ThinTanks.Post(), EAbort) << c.name;
            ASSERT_FALSE(boxes.Calls().empty()) << c.name;
            EXPECT_EQ(boxes.Calls().back().Text, c.message) << c.name;
            if (form->ThinTanks.State() != dsBrowse) form->ThinTanks.Cancel();
        } else {
            form->ThinTanks.Post();
            EXPECT_TRUE(boxes.Calls().empty());
        }
    }
    form->BtPostClick();
    // The closed OLD9 also holds 45, so the status filter is needed to read the new active row and
    // not its source.
    EXPECT_EQ(Scalar("SELECT QTY_MAX FROM TANKS WHERE TANK_NAME = 'OLD9' AND TANK_STATUS = 'T'").toDouble(), 45);

    // An active tank keeps its own name when edited.
    ASSERT_TRUE(form->ThinTanks.Locate("TANK_NAME", "T2", {}));
    {
        TMessageBoxRecorder boxes;
        // The check for duplicate names must not count the row being edited, or T2 would collide
        // with itself on every change.
        form->ThinTanks.Edit();
        form->ThinTanks.FieldByName("QTY_MAX")->SetAsFloat(65);
        form->ThinTanks.Post();
        EXPECT_TRUE(boxes.Calls().empty());
        form->BtPostClick();
    }
    EXPECT_EQ(Scalar("SELECT QTY_MAX FROM TANKS WHERE TANK_UNIQUENUM = 2402").toDouble(), 65);

    TMessageBoxRecorder boxes("Yes");
    ASSERT_TRUE(form->ThinTanks.Locate("TANK_NAME", "T3", {}));
    form->BtEmptyAndReuseTankClick();
    ASSERT_FALSE(boxes.Calls().empty());
    EXPECT_TRUE(boxes.Calls()[0].Text.startsWith("Empty and Re-Use Tank "));
    // 'none' appears only if the product name is NULL; an empty string would come back empty. The
    // change is on the server without a BtPostClick.
    EXPECT_EQ(Scalar("SELECT COALESCE(PROD_NAME, 'none') FROM TANKS WHERE TANK_UNIQUENUM = 2403"), "none");
}

TEST_F(WarehousesOptionsTest, TankLevelColours)
{
    QVN_Login().WarehouseOptionFlags.TankFarm = true;
    ASSERT_NO_FATAL_FAILURE(OpenDetails(2));
    form->PageControl->SetActivePage(form->Tab_Tanks);
    form->PageControlChange();
    ASSERT_TRUE(HasRow(&form->ThinTanks));
    const QColor red = BgrColor(0x0000DD);
    // The level is contains plus on-return minus allocated. In the third case 90 + 20 - 5 = 105 is
    // over 100 and reddens the capacity. In the last one 5 + 0 - 10 = -5 reddens the content only.
    // In the fourth, -1 is far below capacity yet both turn red, so negative content is a rule of
    // its own.
    struct Case {
        double max, contains, onReturn, allocated;
        bool maxRed, containsRed;
    } cases[] = {
        {100, 100, 0, 0, false, false},     // exactly at capacity
        {100, 99.99995, 0.00005, 0, false, false},  // at capacity once summed in fixed point
        {100, 90, 20, 5, true, false},      // 105 > 100
        {100, -1, 0, 0, true, true},        // negative content
        {100, 5, 0, 10, false, true},       // level below zero
    };
    form->ThinTanks.First();
    for (const Case& c : cases) {
        // The row's values as GET_TANKS would report them (not posted).
        for (const auto& [field, v] : {std::pair{"QTY_MAX", c.max}, std::pair{"CONTAINS", c.contains},
                                       std::pair{"ONRETURN", c.onReturn}, std::pair{"ALLOCATED", c.allocated}})
            form->ThinTanks.FieldByName(field)->ReadOnly = false;
        // The current row is changed in place and never posted, so the colours are worked out from
        // these numbers and nothing becomes a pending change.
        form->ThinTanks.Edit();
        form->ThinTanks.FieldByName("QTY_MAX")->SetAsFloat(c.max);
        form->ThinTanks.FieldByName("CONTAINS")->SetAsFloat(c.contains);
        form->ThinTanks.FieldByName("ONRETURN")->SetAsFloat(c.onReturn);
        form->ThinTanks.FieldByName("ALLOCATED")->SetAsFloat(c.allocated);
        for (const char* field : {"QTY_MAX", "CONTAINS"}) {
            // TankCellColors is static and fills a TCellColors, so a cell built by hand is enough
            // and no painting takes place.
            TGridCell cell;
            cell.Grid = form->DBTanksGrid;
            cell.Field = form->ThinTanks.FieldByName(field);
            cell.Row = 0;
            TCellColors colors;
            TFWarehousesOptions::TankCellColors(cell, colors);
            const bool expected = QLatin1String(field) == QLatin1String("QTY_MAX") ? c.maxRed : c.containsRed;
            // Comparing two truth values catches a cell that is wrongly red as well as one that
            // should be red and is not.
            EXPECT_EQ(colors.FontColor == red, expected) << field << " " << c.contains;
        }
        // Puts the row back to browse state before the next case edits it again.
        form->ThinTanks.Cancel();
    }
}

TEST_F(WarehousesOptionsTest, ServicePriceChangeAndExport)
{
    ASSERT_NO_FATAL_FAILURE(OpenDetails(1));
    ASSERT_TRUE(form->Tab_Services->TabVisible());
    form->PageControl->SetActivePage(form->Tab_Services);
    form->PageControlChange();
    ASSERT_TRUE(form->ThinServices.Locate("SERV_NAME", "FUEL SURCHARGE", {}));
    QStringList prompts;
    QString answer;
    // Takes the place of the price prompt. It captures by reference, so setting answer before a
    // click decides what the next prompt returns, and it must not be called once this test body
    // has ended.
    form->AskPrice = [&](const QString& caption, const QString& prompt, const QString&) {
        prompts << caption + "|" + prompt;
        return answer;
    };
    // A thousands separator, plain text and an empty answer are all refused, each with one box.
    for (const char* bad : {"1,300.00", "abc", ""}) {
        TMessageBoxRecorder boxes;
        answer = bad;
        form->BTChangeServiceRateClick();
        ASSERT_EQ(boxes.Calls().size(), 1u) << bad;
        EXPECT_EQ(boxes.Calls()[0].Text, "Invalid Price");
    }
    EXPECT_EQ(prompts.first(), "In warehouse NISKU WAREHOUSE|Change the Price of FUEL SURCHARGE from 35.00 to");
    answer = "35.00";  // unchanged, or a cancelled box
    form->BTChangeServiceRateClick();
    EXPECT_FALSE(form->NeedToPost());
    answer = "-5";
    form->BTChangeServiceRateClick();
    // A negative price is valid. The change does not overwrite the old price: the first row is
    // closed as F with 35 and a new one is active as T with -5. The inner ORDER BY puts the older
    // row first in the list.
    EXPECT_EQ(Scalar("SELECT CAST(LIST(SERV_STATUS || CAST(SERV_PRICE AS INTEGER), ',') AS VARCHAR(200)) FROM "
                     "(SELECT SERV_STATUS, SERV_PRICE FROM SERVICES WHERE HOUSE_UNIQUENUM = 1 AND SERV_NAME = "
                     "'FUEL SURCHARGE' ORDER BY SERV_UNIQUENUM)"),
              "F35,T-5");

    // Export two services, one of them inactive, to the linked warehouse.
    form->BTShowDeactivatedServicesClick();
    EXPECT_EQ(form->BTShowDeactivatedServices->Caption(), "Hide Deactivated Services");
    {
        TMessageBoxRecorder boxes;
        // Nothing is selected yet. The missing services are reported before the missing
        // destination, which gets its turn in the next block.
        form->BtExportServicesClick();
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, "First select one or more services from warehouse NISKU WAREHOUSE services");
    }
    // Marks the two FUEL SURCHARGE rows, the closed 35 and the active -5. The marks must outlast
    // the moving cursor, which the caption with its count of 2 confirms.
    form->ThinServices.First();
    while (!form->ThinServices.Eof()) {
        if (FieldText(form->ThinServices, "SERV_NAME") == "FUEL SURCHARGE") form->DBServices->SelectRecord();
        form->ThinServices.Next();
    }
    {
        TMessageBoxRecorder boxes;
        form->BtExportServicesClick();
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, "Destination Warehouse Missing");
    }
    ASSERT_TRUE(form->ThinLinkedWarehouses.Locate("HOUSE_LINK_UNIQUENUM", 2, {}));
    form->DBLinkedWarehouses->SelectRecord();
    // The marks were set from code, so the caption is refreshed by hand.
    form->BtExportServicesSetCaption();
    EXPECT_EQ(form->BtExportServices->Caption(), "Export the 2 selected Services");
    TMessageBoxRecorder boxes("Yes");
    form->BtExportServicesClick();
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].Text, "Do you want to export the selected 2 Services from warehouse\rNISKU WAREHOUSE\r"
                                     "to warehouse\rGRANDE PRAIRIE TANK FARM ?");
    // The export itself only leaves pending rows; this sends them.
    form->BtPostClick();
    // Two services were selected, but the destination holds a single row of that name, with the
    // price of the active one.
    EXPECT_EQ(Scalar("SELECT CAST(LIST(CAST(SERV_PRICE AS INTEGER)) AS VARCHAR(200)) FROM SERVICES WHERE HOUSE_UNIQUENUM = 2 AND "
                     "SERV_NAME = 'FUEL SURCHARGE' AND SERV_TYPE = 'W'"),
              "-5");
}

TEST_F(WarehousesOptionsTest, ServiceRulesAndTaxDisplay)
{
    ASSERT_NO_FATAL_FAILURE(OpenDetails(1));
    form->PageControl->SetActivePage(form->Tab_Services);
    form->PageControlChange();
    {
        TMessageBoxRecorder boxes;
        form->BtAddServiceClick();
        // Without a billing method the Post is refused, but the row stays open. The same row is
        // then completed and posted, with no second insert.
        form->ThinServices.FieldByName("SERV_NAME")->SetAsString("gst");
        EXPECT_THROW(form->ThinServices.Post(), EAbort);
        EXPECT_EQ(boxes.Calls().back().Text, "Billing Method Missing");
        form->ThinServices.FieldByName("BILLING_METHOD")->SetAsString("TAX");
        form->ThinServices.FieldByName("SERV_PRICE")->SetAsFloat(5);
        form->ThinServices.Post();
    }
    form->BtPostClick();
    ASSERT_TRUE(form->ThinServices.Locate("SERV_NAME", "GST", {}));
    // The percentage belongs to the display only. The row was just located as plain "GST", and its
    // price is the number 5.
    EXPECT_EQ(form->ThinServices.FieldByName("SERV_NAME")->DisplayText(), "GST 5%");
    EXPECT_EQ(form->ThinServices.FieldByName("SERV_PRICE")->DisplayText(), "5%");
    // "W0T" stands for service type W, vehicle number 0 and status T, none of which the test
    // entered.
    EXPECT_EQ(Scalar("SELECT SERV_TYPE || VEH_UNIQUENUM || SERV_STATUS FROM SERVICES WHERE SERV_NAME = 'GST'"), "W0T");
}

TEST_F(WarehousesOptionsTest, RentalUnitsAndTheirTickets)
{
    QVN_Login().WarehouseOptionFlags.Rentals = true;
    ASSERT_NO_FATAL_FAILURE(OpenDetails(1));
    ASSERT_TRUE(form->Tab_Rentals->TabVisible());
    form->PageControl->SetActivePage(form->Tab_Rentals);
    form->PageControlChange();
    struct Case {
        const char* unit;
        const char* description;
        const char* serial;
        const char* message;
    } cases[] = {
        {" ", "x", "1", "Rental Unit Name Missing"},
        {"u1", " ", "1", "Rental Description Missing"},
        {"u1", "light tower", " ", "Rental Unit Serial No Missing"},
    };
    for (const Case& c : cases) {
        TMessageBoxRecorder boxes;
        // On the rentals page the shared insert button starts a row in ThinRentals.
        form->BtInsertClick();
        form->ThinRentals.FieldByName("UNIT_NAME")->SetAsString(c.unit);
        form->ThinRentals.FieldByName("DESCRIPTION")->SetAsString(c.description);
        form->ThinRentals.FieldByName("SERIAL_NO")->SetAsString(c.serial);
        EXPECT_THROW(form->ThinRentals.Post(), EAbort);
        EXPECT_EQ(boxes.Calls().back().Text, c.message);
        if (form->ThinRentals.State() != dsBrowse) form->ThinRentals.Cancel();
    }
    form->BtInsertClick();
    form->ThinRentals.FieldByName("UNIT_NAME")->SetAsString("zz tower");
    form->ThinRentals.FieldByName("DESCRIPTION")->SetAsString("light tower");
    form->ThinRentals.FieldByName("SERIAL_NO")->SetAsString("sn-1");
    form->ThinRentals.Post();
    form->BtPostClick();
    // Status T is followed by the serial number, typed as "sn-1" and stored in capitals.
    EXPECT_EQ(Scalar("SELECT UNIT_STATUS || SERIAL_NO FROM RENTALUNITS WHERE UNIT_NAME = 'ZZ TOWER'"), "TSN-1");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM RENTALUNITS WHERE UNIT_NAME = 'ZZ TOWER' AND DATE_ENTERED IS NOT NULL"), "1");
    // A new unit is in the warehouse: listed again when the page is entered anew.
    EXPECT_EQ(Scalar("SELECT COALESCE(RENTAL_STATUS, 'none') FROM RENTALUNITS WHERE UNIT_NAME = 'ZZ TOWER'"), "");
    // Entering the page anew loads the list again, so the Locate proves that the saved unit comes
    // back from the server.
    form->PageControlChange();
    EXPECT_TRUE(form->ThinRentals.Locate("UNIT_NAME", "ZZ TOWER", {}));

    // Out on a van ticket: listed under both filters, and not viewable here.
    const QString ticket = Scalar("SELECT FIRST 1 TICKET_UNIQUENUM FROM TICKETS WHERE TICKET_TYPE <> 'DT' AND "
                                  "TICKET_TYPE <> 'FT' AND VOID <> 'T'");
    ASSERT_FALSE(ticket.isEmpty());
    // The unit is made inactive and out on a ticket at once, so it would drop out of a list that
    // showed only active units or only those in the warehouse.
    AsOwner("UPDATE RENTALUNITS SET RENTAL_STATUS = 'R', DEL_TICKET_UNIQUENUM = " + ticket +
                     ", UNIT_STATUS = 'F' WHERE UNIT_NAME = 'ZZ TOWER'");
    // The button is a toggle, so two clicks pass through both of its states; the index in the
    // failure text tells which one lost the unit.
    for (int i = 0; i < 2; ++i) {
        form->BtShowAllRentalsClick();
        EXPECT_TRUE(form->ThinRentals.Locate("UNIT_NAME", "ZZ TOWER", {})) << i;
    }
    TMessageBoxRecorder boxes;
    // Works on the row that the last Locate found. The ticket was picked so that its type is
    // neither DT nor FT, which leads to the refusal.
    form->DBRentalsGridDblClick();
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_TRUE(boxes.Calls()[0].Text.endsWith(" is not a completed ticket\rand can not be viewed here"));
}

TEST_F(WarehousesOptionsTest, LinkedWarehouseDoubleClickSwitchesOnlyToAnotherWarehouse)
{
    // The data module's list must be open, as the second half checks where its cursor stands.
    ThinOpen(&DM->ThinWarehouses, {1, QStringLiteral("%")});
    ASSERT_NO_FATAL_FAILURE(OpenDetails(1));
    form->PageControl->SetActivePage(form->Tab_Services);
    form->PageControlChange();
    ASSERT_TRUE(form->ThinLinkedWarehouses.Locate("HOUSE_LINK_UNIQUENUM", 2, {}));
    form->DBLinkedWarehousesDblClick();
    // The double-click does not open house 2 itself. It leaves the number and the loop flag in the
    // login and closes the form, so that the caller can open the form again.
    EXPECT_TRUE(QVN_Login().MaintainWarehousesLoop);
    EXPECT_EQ(QVN_Login().MaintainWarehouseUniqueNum, 2);
    EXPECT_TRUE(form.isNull() || !form->isVisible());
    // Left on, the flag would let the second form close from a detail page and spoil the last
    // check.
    QVN_Login().MaintainWarehousesLoop = false;

    // From the other warehouse back to the current one: no switch, the data module's
    // list stays where it was.
    form = new TFWarehousesOptions();
    form->show();
    ASSERT_TRUE(DM->ThinWarehouses.Locate("HOUSE_UNIQUENUM", 1, {}));
    ASSERT_NO_FATAL_FAILURE(OpenDetails(2));
    form->PageControl->SetActivePage(form->Tab_Services);
    form->PageControlChange();
    // The cursor is put on 2 on purpose: a switch to house 1 would move it and be noticed.
    ASSERT_TRUE(DM->ThinWarehouses.Locate("HOUSE_UNIQUENUM", 2, {}));
    ASSERT_TRUE(form->ThinLinkedWarehouses.Locate("HOUSE_LINK_UNIQUENUM", 1, {}));
    form->DBLinkedWarehousesDblClick();
    EXPECT_FALSE(QVN_Login().MaintainWarehousesLoop);
    EXPECT_EQ(FieldInt(DM->ThinWarehouses, "HOUSE_UNIQUENUM"), 2);
    ASSERT_FALSE(form.isNull());
    EXPECT_EQ(form->PageControl->ActivePage(), form->Tab_Warehouses);  // the close went back to the list
}

TEST_F(WarehousesOptionsTest, ClosingFromADetailPageReturnsToTheList)
{
    ASSERT_NO_FATAL_FAILURE(OpenDetails(1));
    EXPECT_FALSE(form->Tab_Warehouses->TabVisible());
    // QWidget::close returns false when the close is refused. From a detail page it only leads
    // back to the list, with the detail tabs hidden and the cursor still on the same warehouse.
    EXPECT_FALSE(form->close());
    EXPECT_EQ(form->PageControl->ActivePage(), form->Tab_Warehouses);
    EXPECT_FALSE(form->Tab_Vehicles->TabVisible());
    EXPECT_EQ(FieldInt(form->ThinWareHouses, "HOUSE_UNIQUENUM"), 1);
    // A change on the list can be cancelled, and then the form closes.
    form->ThinWareHouses.Edit();
    form->ThinWareHouses.FieldByName("CITY")->SetAsString("LEDUC");
    form->ThinWareHouses.Post();
    {
        TMessageBoxRecorder boxes("Yes");
        form->BtCancelClick();
    }
    EXPECT_FALSE(form->NeedToPost());
    // Now on the list with nothing pending, the same call really closes the form.
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(form.isNull() || !form->isVisible());
}

TEST_F(WarehousesOptionsTest, CancelDiscardsChangesOnEveryDetailPage)
{
    // The flags are set before the details open, so that the optional pages in the table below can
    // be used.
    QVN_Login().WarehouseOptionFlags.TankFarm = QVN_Login().WarehouseOptionFlags.Rentals = true;
    QVN_Login().WarehouseOptionFlags.VtRequired = true;
    ASSERT_NO_FATAL_FAILURE(OpenDetails(2));
    struct Case {
        TTabSheet* page;
        TThinClientDataSet* ds;
        const char* field;
    } cases[] = {
        {form->Tab_Vehicles, &form->ThinVehicles, "VEH_DESCRIPTION"},
        {form->Tab_Drivers, &form->ThinDrivers, "DRIVER_NAME"},
        {form->Tab_Tanks, &form->ThinTanks, "TANK_NAME"},
        {form->Tab_Rentals, &form->ThinRentals, "DESCRIPTION"},
        {form->Tab_TicketComments, &form->ThinTicketComments, "COMMENT"},
        {form->Tab_Disclaimer, &form->ThinWareHouses, "VTTITLE"},
    };
    // The same round for every page: change one field, post it to the data set, cancel, and
    // compare with the value read before. The disclaimer page has no data set of its own and edits
    // the warehouse row.
    for (const Case& c : cases) {
        // The six pages share the same assertions, so the page caption is added to any failure.
        SCOPED_TRACE(c.page->Caption().toStdString());
        form->PageControl->SetActivePage(c.page);
        form->PageControlChange();
        ASSERT_TRUE(HasRow(c.ds));
        const QString was = FieldText(*c.ds, c.field);
        c.ds->Edit();
        c.ds->FieldByName(c.field)->SetAsString("CANCEL ME");
        c.ds->Post();
        ASSERT_TRUE(form->NeedToPost());
        TMessageBoxRecorder boxes("Yes");
        form->BtCancelClick();
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, "Cancel Changes?");
        EXPECT_FALSE(form->NeedToPost());
        EXPECT_EQ(FieldText(*c.ds, c.field), was);
    }
}

TEST_F(WarehousesOptionsTest, ANonStaffUserSeesTheRecordReadOnly)
{
    // Takes away the staff mark for house 2 only. The list is reloaded because it still holds the
    // old value.
    AsOwner("UPDATE WAREHOUSE_USERS SET W_IS_WAREHOUSE = 'F' WHERE USER_UNIQUENUM = 1 AND HOUSE_UNIQUENUM = 2");
    ThinOpen(&form->ThinWareHouses, {1});
    ASSERT_TRUE(form->ThinWareHouses.Locate("HOUSE_UNIQUENUM", 2, {}));
    // Called directly, as OpenDetails would fail here: the double-click must leave the list as the
    // active page.
    form->GridWarehousesDblClick();
    EXPECT_EQ(form->PageControl->ActivePage(), form->Tab_Warehouses);
    // The mark was changed on the owner's connection, which cancelling the form's updates does not
    // undo, so it is set back here.
    AsOwner("UPDATE WAREHOUSE_USERS SET W_IS_WAREHOUSE = 'T' WHERE USER_UNIQUENUM = 1 AND HOUSE_UNIQUENUM = 2");
}

}  // namespace

namespace {

// Saves pictures of the list and the detail pages to a folder and compares nothing. It runs only
// when the environment variable names that folder.
TEST_F(WarehousesOptionsTest, ScreensForReview)
{
    const QString dir = qEnvironmentVariable("QVN_SHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "QVN_SHOT_DIR not set";
    QDir().mkpath(dir);
    auto shot = [&](const char* what) {
        // Handles several rounds of events, since one layout or repaint can queue another; a grab
        // made too early could show a half-drawn page.
        for (int i = 0; i < 30; ++i) QCoreApplication::processEvents();
        form->grab().save(dir + QStringLiteral("/warehouses-") + QLatin1String(what) + QStringLiteral(".png"));
    };
    QVN_Login().WarehouseOptionFlags.TankFarm = QVN_Login().WarehouseOptionFlags.Rentals = true;
    QVN_Login().WarehouseOptionFlags.VtRequired = true;
    form->resize(1100, 760);
    ASSERT_TRUE(form->ThinWareHouses.Locate("HOUSE_UNIQUENUM", 2, {}));
    shot("1-list");
    form->GridWarehousesDblClick();
    shot("2-vehicles");
    for (auto [page, name] : {std::pair{form->Tab_Drivers, "3-drivers"}, std::pair{form->Tab_TicketComments, "4-comments"},
                              std::pair{form->Tab_Disclaimer, "5-disclaimer"}, std::pair{form->Tab_Services, "6-services"},
                              std::pair{form->Tab_Rentals, "7-rentals"}, std::pair{form->Tab_Tanks, "8-tanks"}}) {
        form->PageControl->SetActivePage(page);
        form->PageControlChange();
        shot(name);
    }
}

}  // namespace

namespace {

TEST_F(WarehousesOptionsTest, ClearLogoEmptiesTheServerCopy)
{
    // Gives house 2 a three-byte logo straight in the table, and the reload lets the form see it
    // before the details open.
    AsOwner("UPDATE WAREHOUSES SET LOGO = 'abc', LOGOSIZE = 3 WHERE HOUSE_UNIQUENUM = 2");
    ThinOpen(&form->ThinWareHouses, {1});
    ASSERT_NO_FATAL_FAILURE(OpenDetails(2));
    EXPECT_TRUE(form->BtLogoLoad->isVisibleTo(form));
    EXPECT_TRUE(form->BtLogoClear->isVisibleTo(form));
    form->BtLogoClearClick();
    // "-1none" can only come from NULL in both the size and the logo. The clear reaches the server
    // at once, without a BtPostClick.
    EXPECT_EQ(Scalar("SELECT COALESCE(LOGOSIZE, -1) || COALESCE(CAST(LOGO AS VARCHAR(10)), 'none') FROM WAREHOUSES "
                     "WHERE HOUSE_UNIQUENUM = 2"),
              "-1none");
}

}  // namespace

namespace {

TEST_F(WarehousesOptionsTest, OptionBoxesFollowTheirRules)
{
    ASSERT_TRUE(form->ThinWareHouses.Locate("HOUSE_UNIQUENUM", 1, {}));
    TwwCheckBox* tt = form->Check("TT_REQUIRED");
    TwwCheckBox* ttDefault = form->Check("TT_DEFAULT");
    TwwCheckBox* imperial = form->Check("IMPERIAL");
    for (bool on : {true, false}) {
        // click() flips the box, so it is used only when the state differs from the wanted one.
        if (tt->isChecked() != on) tt->click();
        EXPECT_EQ(ttDefault->isVisibleTo(form), on);
        EXPECT_EQ(form->DBMemoTTNote->isVisibleTo(form), on);
    }
    // The loop ended with the box off. This turns it on again, so that the TT Default box is shown
    // before it is clicked.
    tt->click();
    ttDefault->click();
    EXPECT_EQ(ttDefault->text(), ttDefault->isChecked() ? "TT Default = YES" : "TT Default = NO");
    // The USA boxes need both the sub-admin right and a ticked Imperial System.
    for (bool sub : {true, false})
        for (bool imp : {true, false}) {
            // The right is changed before the click on purpose. The wanted Imperial state
            // alternates from pass to pass, so after the first pass there is a click each time,
            // and the form works out the visibility with the new right.
            QVN_Login().RightsBlock.Set(urSubAdmin, sub);
            if (imperial->isChecked() != imp) imperial->click();
            EXPECT_EQ(form->Check("ADD_USA_COUNTY")->isVisibleTo(form), sub && imp) << sub << imp;
        }
    const bool farm = QVN_Login().WarehouseOptionFlags.TankFarm;
    form->Check("TANKFARM")->click();
    // The box changes the flag in the login at once, before anything is posted.
    EXPECT_NE(QVN_Login().WarehouseOptionFlags.TankFarm, farm);
    EXPECT_FALSE(form->Check("TDG_OF_JULY_1_2015")->isVisibleTo(form));
    form->DoCancelUpdates();
}

TEST_F(WarehousesOptionsTest, LongTextsStopAtTheirColumns)
{
    ASSERT_TRUE(form->ThinWareHouses.Locate("HOUSE_UNIQUENUM", 1, {}));
    EXPECT_EQ(form->DBMemoTTNote->MaxLength(), 255);
    EXPECT_EQ(form->DBMemoVanRentalDisclaimer->MaxLength(), 1023);
    // The note is visible only while TT_REQUIRED is ticked, and a hidden control cannot take the
    // focus.
    form->Check("TT_REQUIRED")->setChecked(true);
    form->DBMemoTTNote->setFocus();
    // The text goes in as one block with no key presses, so a limit that only watched typing would
    // let all 300 characters through.
    form->DBMemoTTNote->insertPlainText(QString(300, u'N'));  // a paste past the column
    EXPECT_LE(form->DBMemoTTNote->toPlainText().size(), 255);
    form->DoCancelUpdates();
}

}  // namespace

namespace {

// Has no SetUp of its own: the test picks its user, logs in and creates the form. LogOff follows
// the same steps as in the other fixture, so a form left on a detail page still closes.
class WarehousesOptionsStaffTest : public LoggedInTest {
protected:
    void LogOff() override
    {
        if (form) {
            form->DoCancelUpdates();
            QVN_Login().MaintainWarehousesLoop = true;
            form->close();
            QVN_Login().MaintainWarehousesLoop = false;
        }
        LoggedInTest::LogOff();
    }
    QPointer<TFWarehousesOptions> form;
};

TEST_F(WarehousesOptionsStaffTest, StaffSeeNoSuperuserControls)
{
    ASSERT_NO_FATAL_FAILURE(Login("CLERK"));
    // If this user were a superuser, the hidden controls checked below would say nothing about
    // staff.
    ASSERT_FALSE(HasRight(urSuperUser));
    Session->CurrentHouseUniqueNum = 1;
    form = new TFWarehousesOptions();
    form->show();
    ASSERT_TRUE(form->ThinWareHouses.Locate("HOUSE_UNIQUENUM", 1, {}));
    // Called by hand so that the form sets its controls for the located row and this user.
    form->PageControlChange();
    // The element type is spelled out because the pointers have different classes, and a plain
    // braced list could not settle on one.
    for (QWidget* w : std::initializer_list<QWidget*>{form->BtInsert, form->BtDelete, form->BtDeleteProductWarehouses,
                                                      form->PUniqueInfo, form->DBGridHouseLinks, form->BTUnAssignhUsers,
                                                      form->Check("VT_REQUIRED"), form->Check("TANKFARM")})
        EXPECT_FALSE(w->isVisibleTo(form)) << w->objectName().toStdString();
    EXPECT_TRUE(form->Check("HOUSE_STATUS")->isVisibleTo(form));
    EXPECT_FALSE(form->Check("HOUSE_STATUS")->isEnabled());  // read-only except for the superuser
    EXPECT_FALSE(form->Check("IMPERIAL")->isEnabled());
    // Staff may still open the details; only the superuser's controls are held back.
    form->GridWarehousesDblClick();
    EXPECT_EQ(form->PageControl->ActivePage(), form->Tab_Vehicles);
    EXPECT_FALSE(form->BtLogoSave->isVisibleTo(form));
}

}  // namespace

namespace {

TEST_F(WarehousesOptionsTest, LookupWalksTheLoadedList)
{
    // UPDATE OR INSERT lets the statement run whether or not the row is already there, so the test
    // can be repeated on the same database.
    AsOwner("UPDATE OR INSERT INTO WAREHOUSES (HOUSE_UNIQUENUM, HOUSE_NAME, HOUSE_STATUS) "
                     "VALUES (9301, 'PRAIRIE NORTH', 'T') MATCHING (HOUSE_UNIQUENUM)");
    AsOwner("UPDATE OR INSERT INTO WAREHOUSE_USERS (USER_UNIQUENUM, HOUSE_UNIQUENUM, USER_NAME, HOUSE_NAME, "
                     "W_IS_WAREHOUSE) VALUES (1, 9301, 'ADMIN', 'PRAIRIE NORTH', 'T') MATCHING (USER_UNIQUENUM, HOUSE_UNIQUENUM)");
    ThinOpen(&form->ThinWareHouses, {1});
    ASSERT_TRUE(form->ThinWareHouses.Locate("HOUSE_UNIQUENUM", 1, {}));
    auto current = [&] { return FieldInt(form->ThinWareHouses, "HOUSE_UNIQUENUM"); };
    QVN_Login().ForceLookup = true;
    // The search begins at house 1, which does not match. Either house 2, GRANDE PRAIRIE TANK
    // FARM, or 9301, PRAIRIE NORTH, may come first, so the text is matched inside a name and the
    // test does not depend on the sort order.
    form->ELookUpWarehouse->SetLookupText("PRAIRIE");
    const int first = current();
    EXPECT_TRUE(first == 2 || first == 9301) << first;
    // The same text again must move on from the present match and not find it a second time.
    form->ELookUpWarehouse->SetLookupText("PRAIRIE");  // again: the next match
    EXPECT_NE(current(), first);
    EXPECT_TRUE(current() == 2 || current() == 9301);
    const int before = current();
    form->ELookUpWarehouse->SetLookupText("NO SUCH HOUSE");  // nothing: back where it was
    EXPECT_EQ(current(), before);
    // The flag is part of the login and would otherwise stay on after this test.
    QVN_Login().ForceLookup = false;
}

}  // namespace

// Every detail page's grid titles, values and buttons read in full at 100 %.
TEST_F(WarehousesOptionsTest, TitlesAndButtonsAreNotCutOnAnyPage)
{
    QVN_Login().WarehouseOptionFlags.Rentals = true;
    // The list page is checked first, before any details are open.
    QStringList cut = CutTexts(form) + CutCellTexts(form);
    // The tank farm's driver has a cellular number, its rental unit a long name.
    for (int house : {1, 2}) {
        ASSERT_NO_FATAL_FAILURE(OpenDetails(house));
        for (TTabSheet* tab : {form->Tab_Vehicles, form->Tab_Drivers, form->Tab_Rentals, form->Tab_Tanks, form->Tab_Services}) {
            // Which pages exist depends on the warehouse and the flags; a hidden one has nothing
            // to measure.
            if (!tab->TabVisible()) continue;
            form->PageControl->SetActivePage(tab);
            form->PageControlChange();
            // Lets the new page finish its layout, as the texts are measured against the real
            // widths.
            QCoreApplication::processEvents();
            cut << CutTexts(form) << CutCellTexts(form);
        }
        // From a detail page this goes back to the list, where OpenDetails starts for the next
        // house.
        form->BtCloseClick();
        QCoreApplication::processEvents();
    }
    // Texts shared by several pages are collected again on each of them; one mention is enough in
    // the failure message.
    cut.removeDuplicates();
    EXPECT_TRUE(cut.isEmpty()) << cut.join(" | ").toStdString();
}
