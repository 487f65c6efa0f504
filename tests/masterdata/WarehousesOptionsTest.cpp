// The warehouse options form against the demo database: new warehouse defaults, links
// kept both ways by the server, un-assigning users, the unused-products delete, the
// vehicle and driver pages, and the way the form closes.

#include "app/DM.h"
#include "app/DataRoutines.h"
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

#include <QApplication>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

class WarehousesOptionsTest : public LoggedInTest {
protected:
    void SetUp() override
    {
        LoggedInTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Login("ADMIN"));
        Session->CurrentHouseUniqueNum = 1;
        form = new TFWarehousesOptions();
        form->show();
    }
    void LogOff() override
    {
        if (form) {
            form->DoCancelUpdates();
            QVN_Login().MaintainWarehousesLoop = true;  // closes from any page
            form->close();
            QVN_Login().MaintainWarehousesLoop = false;
        }
        LoggedInTest::LogOff();
    }
    /// One value of a statement, read through the data module's free statement.
    QString Scalar(const QString& sql)
    {
        TThinClientDataSet& q = DM->ThinQuery;
        q.Close();
        q.SetSQLText(sql);
        q.Open();
        const QString v = q.Fields()[0]->AsString();
        q.Close();
        return v;
    }
    void OpenDetails(int house)
    {
        ASSERT_TRUE(form->ThinWareHouses.Locate("HOUSE_UNIQUENUM", house, {}));
        form->GridWarehousesDblClick();
        ASSERT_EQ(form->PageControl->ActivePage(), form->Tab_Vehicles);
    }
    QPointer<TFWarehousesOptions> form;
};

TEST_F(WarehousesOptionsTest, NewWarehouseStartsActiveWithOptionsOff)
{
    TMessageBoxRecorder boxes;
    form->ThinWareHouses.Insert();
    form->ThinWareHouses.FieldByName("HOUSE_NAME")->SetAsString("   ");
    EXPECT_THROW(form->ThinWareHouses.Post(), EAbort);
    ASSERT_FALSE(boxes.Calls().empty());
    EXPECT_EQ(boxes.Calls().back().Text, "Warehouse Name Missing");

    form->ThinWareHouses.Insert();
    form->ThinWareHouses.FieldByName("HOUSE_NAME")->SetAsString("  red deer  yard ");
    form->ThinWareHouses.FieldByName("IMPERIAL")->SetAsString("T");  // a new row starts with every flag off
    form->BtPostClick();
    const QString key = Scalar("SELECT HOUSE_UNIQUENUM FROM WAREHOUSES WHERE HOUSE_NAME = 'RED DEER YARD'");
    ASSERT_FALSE(key.isEmpty());
    EXPECT_EQ(Scalar("SELECT HOUSE_STATUS || IMPERIAL || TANKFARM || TT_REQUIRED || USE_WHOUSE_LOGO_FOR_ALL_TICKETS "
                     "FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = " + key),
              "TFFFF");
    EXPECT_EQ(Scalar("SELECT USER_UNIQUENUM FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = " + key), "1");
    // The server gives every warehouse its own link row.
    EXPECT_EQ(Scalar("SELECT HOUSE_LINK_NAME FROM WAREHOUSE_LINKS WHERE HOUSE_UNIQUENUM = " + key +
                     " AND HOUSE_LINK_UNIQUENUM = " + key),
              "RED DEER YARD");
}

TEST_F(WarehousesOptionsTest, LinksGoBothWaysAndBreakingKeepsTheOwnRow)
{
    TMessageBoxRecorder boxes("Yes");
    ExecSQLAndCommit("INSERT INTO WAREHOUSES (HOUSE_UNIQUENUM, HOUSE_NAME, HOUSE_STATUS) VALUES (9101, 'LINK TEST', 'T')");
    ExecSQLAndCommit("INSERT INTO WAREHOUSE_USERS (USER_UNIQUENUM, HOUSE_UNIQUENUM, USER_NAME, HOUSE_NAME, W_IS_WAREHOUSE) "
                     "VALUES (1, 9101, 'ADMIN', 'LINK TEST', 'T')");
    ThinOpen(&form->ThinWareHouses, {1});
    // Click LINK TEST, then NISKU: LINK TEST is the candidate for NISKU.
    ASSERT_TRUE(form->ThinWareHouses.Locate("HOUSE_UNIQUENUM", 9101, {}));
    form->GridWarehousesMouseDown();
    ASSERT_TRUE(form->ThinWareHouses.Locate("HOUSE_UNIQUENUM", 1, {}));
    form->GridWarehousesMouseDown();
    EXPECT_EQ(form->LinkCandidate(), 9101);
    form->DBGridHouseLinks->setFocus();
    form->DBGridHouseLinks->activateWindow();
    QApplication::processEvents();
    if (!form->DBGridHouseLinks->hasFocus()) GTEST_SKIP() << "no focus under this platform";
    form->BtInsertClick();
    EXPECT_EQ(Scalar("SELECT HOUSE_LINK_NAME FROM WAREHOUSE_LINKS WHERE HOUSE_UNIQUENUM = 9101 AND HOUSE_LINK_UNIQUENUM = 1"),
              "NISKU WAREHOUSE");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM WAREHOUSE_LINKS WHERE HOUSE_UNIQUENUM = 1 AND HOUSE_LINK_UNIQUENUM = 9101"), "1");

    ASSERT_TRUE(form->ThinWareHouses.Locate("HOUSE_UNIQUENUM", 9101, {}));
    form->DBGridHouseLinks->setFocus();
    QApplication::processEvents();
    form->BtDeleteClick();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM WAREHOUSE_LINKS WHERE (HOUSE_UNIQUENUM = 9101 OR HOUSE_LINK_UNIQUENUM = 9101) "
                     "AND HOUSE_UNIQUENUM <> HOUSE_LINK_UNIQUENUM"),
              "0");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM WAREHOUSE_LINKS WHERE HOUSE_UNIQUENUM = 9101 AND HOUSE_LINK_UNIQUENUM = 9101"), "1");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM WAREHOUSE_LINKS WHERE HOUSE_UNIQUENUM = 1 AND HOUSE_LINK_UNIQUENUM = 2"), "1");
}

TEST_F(WarehousesOptionsTest, UnAssignUsersCountsOnlyStaffAndSkipsAMissingDate)
{
    ExecSQLAndCommit("INSERT INTO WAREHOUSES (HOUSE_UNIQUENUM, HOUSE_NAME, HOUSE_STATUS) VALUES (9102, 'CLOSED YARD', 'F')");
    for (const char* user : {"1, 'ADMIN'", "1001, 'CLERK'", "1002, 'MUDCO'"})
        ExecSQLAndCommit(QString("INSERT INTO WAREHOUSE_USERS (USER_UNIQUENUM, USER_NAME, HOUSE_UNIQUENUM, HOUSE_NAME, "
                                 "W_IS_WAREHOUSE) VALUES (%1, 9102, 'CLOSED YARD', 'T')").arg(user));
    ThinOpen(&form->ThinWareHouses, {1});
    ASSERT_TRUE(form->ThinWareHouses.Locate("HOUSE_UNIQUENUM", 9102, {}));
    EXPECT_TRUE(form->BTUnAssignhUsers->isVisibleTo(form));
    {
        TMessageBoxRecorder boxes("Yes");
        form->BTUnAssignhUsersClick();
        ASSERT_EQ(boxes.Calls().size(), 2u);
        // No ticket was ever completed here: no zero date in the question.
        EXPECT_EQ(boxes.Calls()[0].Text, "Detach all (2) users from the de-activated warehouse ?\rCLOSED YARD");
        EXPECT_EQ(boxes.Calls()[1].Text, "All (2) users detached from the de-activated warehouse\rCLOSED YARD");
    }
    EXPECT_EQ(Scalar("SELECT COUNT(*) || '/' || MIN(USER_UNIQUENUM) FROM WAREHOUSE_USERS WHERE HOUSE_UNIQUENUM = 9102"), "1/1");
    {
        TMessageBoxRecorder boxes;
        form->BTUnAssignhUsersClick();
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, "There are no users attached to the de-activated warehouse\rCLOSED YARD");
    }
    ASSERT_TRUE(form->ThinWareHouses.Locate("HOUSE_UNIQUENUM", 1, {}));
    TMessageBoxRecorder boxes;
    form->BTUnAssignhUsersClick();
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].Text, "Can't un-assign all users from an active warehouse\rNISKU WAREHOUSE");
}

TEST_F(WarehousesOptionsTest, DeleteUnusedProductsKeepsStockAndTicketHistory)
{
    const QString before = Scalar("SELECT COUNT(*) FROM INVENTORY WHERE HOUSE_UNIQUENUM = 1");
    const QString kept = Scalar(
        "SELECT COUNT(*) FROM INVENTORY I WHERE HOUSE_UNIQUENUM = 1 AND (COALESCE(QTY_ONHAND,0) <> 0 OR "
        "COALESCE(QTY_ALLOCATED,0) <> 0 OR COALESCE(QTY_SOLD,0) <> 0 OR COALESCE(QTY_RETURNED,0) <> 0 OR "
        "COALESCE(QTY_INTRANSIT,0) <> 0 OR COALESCE(QTY_ONRETURN,0) <> 0 OR EXISTS (SELECT 1 FROM TICKETITEMS T "
        "WHERE T.PROD_UNIQUENUM = I.PROD_UNIQUENUM OR T.INV_PROD_UNIQUENUM = I.PROD_UNIQUENUM))");
    ASSERT_GT(kept.toInt(), 0);
    ASSERT_TRUE(form->ThinWareHouses.Locate("HOUSE_UNIQUENUM", 1, {}));
    TMessageBoxRecorder boxes("Yes");
    form->BtDeleteProductWarehousesClick();
    ASSERT_EQ(boxes.Calls().size(), 2u);
    EXPECT_EQ(boxes.Calls()[1].Text, "Done");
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
    for (const Case& c : cases) {
        TMessageBoxRecorder boxes;
        form->ThinVehicles.Insert();
        form->ThinVehicles.FieldByName("VEH_ID")->SetAsString(c.id);
        form->ThinVehicles.FieldByName("VEH_DESCRIPTION")->SetAsString(c.description);
        form->ThinVehicles.FieldByName("VEH_TYPE")->SetAsString(c.type);
        EXPECT_THROW(form->ThinVehicles.Post(), EAbort);
        ASSERT_FALSE(boxes.Calls().empty()) << c.message;
        EXPECT_EQ(boxes.Calls().back().Text, c.message);
        if (form->ThinVehicles.State() != dsBrowse) form->ThinVehicles.Cancel();
        form->DoCancelUpdates();
    }
    for (const auto& [id, type] : {std::pair{"zz truck", "T"}, std::pair{"zz van", "V"}}) {
        form->ThinVehicles.Insert();
        form->ThinVehicles.FieldByName("VEH_ID")->SetAsString(id);
        form->ThinVehicles.FieldByName("VEH_DESCRIPTION")->SetAsString("test unit");
        form->ThinVehicles.FieldByName("VEH_TYPE")->SetAsString(type);
        form->ThinVehicles.Post();
    }
    form->BtPostClick();
    EXPECT_EQ(Scalar("SELECT VEH_STATUS || HOUSE_UNIQUENUM FROM VEHICLES WHERE VEH_ID = 'ZZ TRUCK'"), "T1");

    form->PageControl->SetActivePage(form->Tab_Drivers);
    form->PageControlChange();
    form->ThinDrivers.Insert();
    form->ThinDrivers.FieldByName("DRIVER_NAME")->SetAsString(" zz joe ");
    form->BtPostClick();
    ASSERT_TRUE(form->ThinDrivers.Locate("DRIVER_NAME", "ZZ JOE", {}));
    form->UpdateDrivers();
    // Only active trucks are offered: the van never is.
    EXPECT_TRUE(form->ThinAvailVehicles.Locate("VEH_ID", "ZZ TRUCK", {}));
    EXPECT_FALSE(form->ThinAvailVehicles.Locate("VEH_ID", "ZZ VAN", {}));
    form->DBGridAvailableVehiclesDblClick();
    const QString assigned = "SELECT COUNT(*) FROM WAREHOUSE_DRIVERS W JOIN DRIVERS D ON D.DRIVER_UNIQUENUM = "
                             "W.DRIVER_UNIQUENUM WHERE D.DRIVER_NAME = 'ZZ JOE' AND W.VEH_ID = 'ZZ TRUCK'";
    EXPECT_EQ(Scalar(assigned), "1");  // applied at once
    EXPECT_FALSE(form->ThinAvailVehicles.Locate("VEH_ID", "ZZ TRUCK", {}));

    // Delete before either grid was clicked does nothing.
    form->DriversFocus = 0;
    form->BtDeleteClick();
    EXPECT_EQ(Scalar(assigned), "1");
    form->DriversFocus = 2;
    form->BtDeleteClick();
    EXPECT_EQ(Scalar(assigned), "0");
}

TEST_F(WarehousesOptionsTest, ClosingFromADetailPageReturnsToTheList)
{
    ASSERT_NO_FATAL_FAILURE(OpenDetails(1));
    EXPECT_FALSE(form->Tab_Warehouses->TabVisible());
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
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(form.isNull() || !form->isVisible());
}

TEST_F(WarehousesOptionsTest, ANonStaffUserSeesTheRecordReadOnly)
{
    ExecSQLAndCommit("UPDATE WAREHOUSE_USERS SET W_IS_WAREHOUSE = 'F' WHERE USER_UNIQUENUM = 1 AND HOUSE_UNIQUENUM = 2");
    ThinOpen(&form->ThinWareHouses, {1});
    ASSERT_TRUE(form->ThinWareHouses.Locate("HOUSE_UNIQUENUM", 2, {}));
    form->GridWarehousesDblClick();
    EXPECT_EQ(form->PageControl->ActivePage(), form->Tab_Warehouses);
    ExecSQLAndCommit("UPDATE WAREHOUSE_USERS SET W_IS_WAREHOUSE = 'T' WHERE USER_UNIQUENUM = 1 AND HOUSE_UNIQUENUM = 2");
}

}  // namespace
