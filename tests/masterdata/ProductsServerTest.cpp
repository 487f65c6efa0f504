// What the server keeps for the products register: the previous name on a rename, the
// rebalance from the ticket lines, the same product stored when the user says Yes, the
// joined columns of the product list left out of what is written, list prices by the
// customer, and the mud company's next warehouse.

#include "MasterDataFixture.h"

#include "app/DM.h"
#include "masterdata/MudProducts.h"
#include "platform/data/DataError.h"
#include "platform/ui/ColorSpeedButton.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

// Edits products through the register's form and its shared list in DM, then reads the stored rows
// back to see what the server made of them. Open brings up the form on one product; after that a
// test either changes the list, posts and calls Apply, or calls the form's button handlers
// directly. Changes made as the database owner go around the form, to set up a case or to alter a
// row behind its back. Where the form has to load such a change, it is made before Open.
class ProductsServerTest : public MasterDataTest {
protected:
    void SetUp() override
    {
        MasterDataTest::SetUp();
        Session->CurrentMudUniqueNum = 10;
        Session->MudBuySellUniqueNum = 10;
        Session->CurrentMudName = "NORTHERN MUD LTD";
        Session->CurrentProductType = "I";
        // Called after the session fields above are set, so that it works from the new values.
        UpdateSessionVars();
    }
    void LogOff() override
    {
        // The form goes before the log-off, while the session it works with is still there.
        form.reset();
        MasterDataTest::LogOff();
    }
    void Open(const QString& product)
    {
        form = std::make_unique<TFMudProducts>();
        form->show();
        form->FormActivate();
        form->ForceLookup(product);
        // Shows that the lookup landed on the product, since the tests edit whichever row is
        // current. A failure leaves only Open, not the test that called it.
        ASSERT_EQ(FieldText(DM->ThinProducts, "PROD_NAME"), product);
    }
    void Apply()
    {
        QString error;
        // Post leaves a change in the client's cache; this sends it. An error comes back as text,
        // and the assertion below makes it fatal. That ends only Apply, which is why callers wrap
        // it in ASSERT_NO_FATAL_FAILURE.
        DM->ThinProducts.ApplyCachedUpdates(2, &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    std::unique_ptr<TFMudProducts> form;
};

TEST_F(ProductsServerTest, RenameKeepsThePreviousNameAndJoinedColumnsStayOut)
{
    REQUIRE_KIND(TRoadKind::Superuser, "editing products needs CanEditProducts: Sub Admin and Can Edit Mud Products");
    AsOwner("UPDATE INVENTORY SET USER_UNIQUENUM = 2, OLD_PROD_NAME = NULL WHERE PROD_UNIQUENUM = 101");
    Open("BENTONITE GEL");
    // Read before the edit, as the rename must store it as the old code.
    const QString code = FieldText(DM->ThinProducts, "PROD_CODE");
    DM->ThinProducts.Edit();
    // The quotes in the name also show that it reaches the server intact.
    DM->ThinProducts.FieldByName("PROD_NAME")->SetAsString("BENTONITE 'WYOMING'");
    // Columns of the joined tables: written here, never sent.
    for (const char* joined : {"VENDOR_NAME", "MSDS_PROD_NAME", "USER_FULLNAME", "OLD_USER_FULLNAME"})
        DM->ThinProducts.FieldByName(joined)->SetAsString("JOINED");
    DM->ThinProducts.Post();
    ASSERT_NO_FATAL_FAILURE(Apply());
    // The time is compared on the server and returned as T or F, because its exact value cannot be
    // known beforehand.
    const QStringList row = Rows("SELECT PROD_NAME, OLD_PROD_NAME, OLD_PROD_CODE, OLD_USER_UNIQUENUM, "
                                 "IIF(OLD_DATE_MODIFIED > DATEADD(-1 HOUR TO CURRENT_TIMESTAMP), 'T', 'F'), USER_UNIQUENUM "
                                 "FROM INVENTORY WHERE PROD_UNIQUENUM = 101");
    // In order: new name, previous name, previous code, the user 2 set above as the one before, a
    // fresh change time, and the user logged on now.
    EXPECT_EQ(row, QStringList{"BENTONITE 'WYOMING'|BENTONITE GEL|" + code + "|2|T|" + QString::number(Session->UserUniqueNum)});
    // The names the list joins are the server's, from the keys, not what was written.
    EXPECT_EQ(Rows("SELECT VENDOR_NAME, USER_FULLNAME, OLD_USER_FULLNAME, COALESCE(MSDS_PROD_NAME, '-') FROM INVENTORY "
                   "WHERE PROD_UNIQUENUM = 101"),
              QStringList{"BAROID CANADA SUPPLY|ADMIN||-"});
    // Only a change of name moves it along.
    AsOwner("UPDATE INVENTORY SET PROD_CODE = 'NEW1' WHERE PROD_UNIQUENUM = 101");
    // The code has just changed while the name did not, so the previous name must still be the one
    // from the rename.
    EXPECT_EQ(Rows("SELECT OLD_PROD_NAME FROM INVENTORY WHERE PROD_UNIQUENUM = 101"), QStringList{"BENTONITE GEL"});
    // Looked up afresh, because the code was changed in the database and not through this list.
    form->ForceLookup("BENTONITE 'WYOMING'");
    ASSERT_TRUE(DM->ThinProducts.Locate("PROD_UNIQUENUM", 101, {}));
    form->DBGridProductsRowChanged();
    EXPECT_TRUE(form->LHistory->text().startsWith("Renamed from BENTONITE GEL Code: NEW1")) << form->LHistory->text().toStdString();
}

TEST_F(ProductsServerTest, RebalanceRecomputesFromTheTicketLines)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\"Rebalance Product\" is shown to Sub Admins only");
    // Taken before the quantity is spoiled; the rebalance has to arrive at this figure again.
    const QString right = Rows("SELECT QTY_ONHAND FROM INVENTORY WHERE PROD_UNIQUENUM = 102").value(0);
    // Done before Open, so the form loads the wrong quantity, 999 too high, and must show the
    // corrected one at the end.
    AsOwner("UPDATE INVENTORY SET QTY_ONHAND = QTY_ONHAND + 999 WHERE PROD_UNIQUENUM = 102");
    Open("CAUSTIC SODA");
    form->BtRebalanceClick();
    EXPECT_EQ(Rows("SELECT QTY_ONHAND, COALESCE(UPDATED, 'F') FROM INVENTORY WHERE PROD_UNIQUENUM = 102"),
              QStringList{right + "|F"});
    EXPECT_EQ(DM->ThinProducts.FieldByName("QTY_ONHAND")->AsString(), right);
}

TEST_F(ProductsServerTest, SameProductIsStoredWhenTheUserSaysYes)
{
    REQUIRE_KIND(TRoadKind::Superuser, "editing products needs CanEditProducts: Sub Admin and Can Edit Mud Products");
    Open("BARITE");
    const QStringList before = Rows("SELECT PROD_UNIQUENUM FROM INVENTORY WHERE PROD_NAME = 'BARITE' AND HOUSE_UNIQUENUM = 1 "
                                    "AND MUD_UNIQUENUM = 10");
    // The new row takes BARITE's own weight as well as its name, so it counts as the same product;
    // the different code BAR2 does not keep the question away.
    const double weight = DM->ThinProducts.FieldByName("UNITWEIGHT")->AsFloat();
    for (const char* answer : {"No", "Yes"}) {
        // A new recorder for each answer, so exactly one question is counted each time.
        TMessageBoxRecorder boxes(answer);
        DM->ThinProducts.Insert();
        DM->ThinProducts.FieldByName("PROD_NAME")->SetAsString("BARITE");
        DM->ThinProducts.FieldByName("PROD_NAME_PURCHASED")->SetAsString("BARITE");
        DM->ThinProducts.FieldByName("UNITWEIGHT")->SetAsFloat(weight);
        DM->ThinProducts.FieldByName("PROD_CODE")->SetAsString("BAR2");
        // Post may end in EAbort, the exception that cancels quietly; it is caught so the question
        // can be checked either way.
        try {
            DM->ThinProducts.Post();
        } catch (const EAbort&) {
        }
        ASSERT_EQ(boxes.Calls().size(), 1u) << answer;
        EXPECT_TRUE(boxes.Calls()[0].Text.startsWith("New Product: BARITE")) << boxes.Calls()[0].Text.toStdString();
        // Applied after No as well: a refused row left in the cache would be stored here, and the
        // count below would rise by two.
        ASSERT_NO_FATAL_FAILURE(Apply());
    }
    const QStringList after = Rows("SELECT PROD_UNIQUENUM FROM INVENTORY WHERE PROD_NAME = 'BARITE' AND HOUSE_UNIQUENUM = 1 "
                                   "AND MUD_UNIQUENUM = 10");
    // One more row over both rounds: none from No, one from Yes.
    EXPECT_EQ(after.size(), before.size() + 1);
}

TEST_F(ProductsServerTest, UpdateAllListPricesTakesTheCustomersListPrice)
{
    REQUIRE_KIND(TRoadKind::Superuser, "editing products needs CanEditProducts: Sub Admin and Can Edit Mud Products");
    // BOREAL OIL CORP buys from its price list here, which names BARITE; ASPEN ENERGY LTD
    // does not.
    AsOwner("UPDATE CUSTOMER_WAREHOUSES SET USE_PRICE_LIST = 'T' WHERE HOUSE_UNIQUENUM = 1 AND CUST_UNIQUENUM = 20");
    // Two values for product 100: 9.75 for no particular customer, and 12.5 for customer 20 only.
    AsOwner("INSERT INTO PRODUCT_VALUES (PROD_VALUE_UNIQUENUM, PROD_UNIQUENUM, CUST_UNIQUENUM, PROD_VALUE) "
                     "VALUES (990000, 100, NULL, 9.75)");
    AsOwner("INSERT INTO PRODUCT_VALUES (PROD_VALUE_UNIQUENUM, PROD_UNIQUENUM, CUST_UNIQUENUM, PROD_VALUE) "
                     "VALUES (990001, 100, 20, 12.5)");
    Open("BARITE");
    // Turns the price into a word, so the comparison does not depend on how the number is
    // formatted.
    const QString price = "SELECT PROD_VALUE_UNIQUENUM, IIF(PROD_VALUE = 12.5, 'LIST', IIF(PROD_VALUE = 9.75, 'OWN', "
                          "'OTHER')) FROM INVENTORY WHERE PROD_UNIQUENUM = 100";
    const QStringList before = Rows(price);
    const struct {
        int customer;
        QStringList row;
    } cases[] = {
        {0, before},                // no customer chosen: nothing runs
        {20, {"990001|LIST"}},      // the customer's list price
        {21, {"990000|OWN"}},       // no price list: the product's own value
    };
    // The cases share one row and nothing is reset between them, so their order matters: 0 must
    // leave the row untouched, 20 sets 12.5, and 21 must bring it back to 9.75.
    for (const auto& c : cases) {
        Session->PickedCustomerUniqueNum = c.customer;
        form->BtUpdateAllListPricesClick();
        EXPECT_EQ(Rows(price), c.row) << c.customer;
    }
}

TEST_F(ProductsServerTest, NextWarehouseAlternatesAndKeepsTheProduct)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\"Next Warehouse\" shows only while the list is editable, which needs Sub Admin");
    ASSERT_TRUE(ThinOpen(&DM->ThinWarehouses, {Session->UserUniqueNum, QStringLiteral("%")}));
    Session->OpenedFromWarehouseMenu = true;
    Open("BARITE");
    Session->LastProductName = "BARITE";
    Session->LastProductWeight = "40";
    ASSERT_TRUE(form->BTNextWarehouse->isVisible());
    // From warehouse 1 the clicks lead to 2, back to 1, then to 2 again; the session and the list
    // must both have moved each time.
    for (int house : {2, 1, 2}) {
        form->BTNextWarehouseClick();
        EXPECT_EQ(Session->CurrentHouseUniqueNum, house);
        EXPECT_EQ(FieldInt(DM->ThinProducts, "HOUSE_UNIQUENUM"), house);
        EXPECT_EQ(FieldText(DM->ThinProducts, "PROD_NAME"), "BARITE") << house;
    }
    // The flag belongs to the session, not the form, so it is put back by hand.
    Session->OpenedFromWarehouseMenu = false;
}

}  // namespace
