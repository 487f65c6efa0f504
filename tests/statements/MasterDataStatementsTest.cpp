// The registers' one-statement buttons send their whole text with the values written as
// the windows wrote them: keys as numbers, names quoted, every row limited by its WHERE.

#include "statements/StatementRegistry.h"

#include <gtest/gtest.h>

namespace {

// One statement, the values for its holes and the text expected once they are filled in.
struct TCase {
    const char* Name;
    // An empty string asks for the variant without a name, as a call that leaves the variant out
    // does.
    const char* Variant;
    // Keyed by the name of the hole. The type of the value decides how it is written: the int 10
    // goes in bare, while the string O'HARA MUD is put in quotes with its apostrophe doubled,
    // 'O''HARA MUD'.
    QVariantMap Values;
    // Must be written with single blanks and none at the ends, since only the filled text is
    // simplified before the comparison. Blanks are squeezed but not added or taken away entirely,
    // so "=3" and "= 3" remain different texts. Upper and lower case count too.
    const char* Sent;  // blanks aside
};

TEST(MasterDataStatements, FilledAsTheRegistersSendThem)
{
    // One value may fill several places: COMPANY_KEY 10 stands twice in POPULATE_DUP_INVENTORY
    // (1,10,2,10), and VALUE 2 four times in the delete from WAREHOUSE_LINKS. That delete takes
    // the links from or to warehouse 2 but keeps its link to itself: a row (2, 5) meets both
    // brackets, while (2, 2) fails the second. Limits such as USER_UNIQUENUM >= 1000 belong to the
    // texts and have no entry in Values.
    const TCase cases[] = {
        {"Update_SITES", "", {{"ORIGSITE_UNIQUENUM", 202}, {"SITE_UNIQUENUM", 201}},
         "update sites set OrigSite_UniqueNum = 202 where site_uniquenum = 201"},
        {"Update_SITES", "NULL_SITE_UNIQUENUM", {{"VALUE", 201}},
         "update sites set OrigSite_UniqueNum = Null where site_uniquenum = 201"},
        {"Update_TANKS", "MUD_UNIQUENUM_VALUE", {{"MUD_UNIQUENUM", 10}, {"PROD_NAME", "O'HARA MUD"}, {"TANK_UNIQUENUM", 5}},
         "UPDATE TANKS SET MUD_UNIQUENUM = 10 , PROD_NAME = 'O''HARA MUD' , DATE_OPENED = 'NOW' , DATE_CLOSED = NULL "
         "WHERE TANK_UNIQUENUM = 5"},
        {"ThinTanks", "UPDATE_TANKS", {{"VALUE", 5}},
         "UPDATE TANKS SET TANK_STATUS = 'F' , DATE_CLOSED = 'NOW' WHERE TANK_UNIQUENUM = 5"},
        {"Update_MUDCOMPANIES", "", {{"KEY", 10}},
         "UPDATE MUDCOMPANIES SET LOGO = NULL,LOGOSIZE = NULL,LOGODATE = NULL WHERE MUD_UNIQUENUM = 10"},
        {"Delete_MUDCOMPANY_WAREHOUSE_ALT_ADDR", "", {{"HOUSE", 1}, {"MUD_COMPANY", 10}, {"ALIAS_COMPANY", 11}},
         "DELETE FROM MUDCOMPANY_WAREHOUSE_ALT_ADDR WHERE HOUSE_UNIQUENUM = 1 AND MUD_UNIQUENUM = 10 AND "
         "ALT_MUD_UNIQUENUM = 11"},
        {"Select_POPULATE_DUP_INVENTORY", "", {{"FROM_KEY", 1}, {"COMPANY_KEY", 10}, {"TO_KEY", 2}},
         "SELECT * FROM POPULATE_DUP_INVENTORY (1,10,2,10)"},
        {"Insert_MUDCOMPANIES_ACTIVE", "", {{"TO_KEY", 2}, {"FROM_KEY", 1}},
         "Insert into Mudcompanies_Active select distinct ma.mud_uniquenum, 2 from mudcompanies_active ma where "
         "ma.house_uniquenum = 1 and not exists (select 1 from mudcompanies_active mm where mm.house_uniquenum = 2 "
         "and mm.mud_uniquenum = ma.mud_uniquenum)"},
        {"Insert_WAREHOUSE_CAR_LINK", "", {{"TO_KEY", 2}, {"FROM_KEY", 1}},
         "Insert into Warehouse_Car_Link select distinct 2, ma.house_name, ma.carrier_uniquenum, ma.carrier_name, "
         "ma.carrier_status, ma.carrier_car_status, 0 from Warehouse_Car_Link ma where ma.house_uniquenum = 1 and not "
         "exists (select 1 from Warehouse_Car_Link mm where mm.house_uniquenum = 2 and mm.carrier_uniquenum = "
         "ma.carrier_uniquenum)"},
        {"ThinWarehouses", "UPDATE_WAREHOUSES", {{"COMPANY_KEY", 10}, {"TO_KEY", 2}},
         "Update Warehouses set logodate = (select logodate from mudcompanies where mud_uniquenum = 10), logo = "
         "(select logo from mudcompanies where mud_uniquenum = 10), logosize = (select logosize from mudcompanies "
         "where mud_uniquenum = 10) where house_uniquenum = 2"},
        {"Update_INVENTORY", "MSDS_UNIQUENUM_SHEET_KEY",
         {{"MSDS_UNIQUENUM", 3}, {"MUD_UNIQUENUM", 10}, {"PROD_NAME", "O'HARA GEL"}, {"HOUSE_UNIQUENUM", 1}},
         "UPDATE INVENTORY SET MSDS_UNIQUENUM =3 WHERE MUD_UNIQUENUM = 10 AND PROD_NAME = 'O''HARA GEL' AND EXISTS "
         "(SELECT HOUSE_LINK_UNIQUENUM FROM WAREHOUSE_LINKS WHERE HOUSE_UNIQUENUM = 1)"},
        {"Update_INVENTORY", "", {{"KEY", 7}}, "UPDATE INVENTORY SET UPDATED = 'T' WHERE PROD_UNIQUENUM = 7"},
        {"Select_INVENTORY", "", {{"HOUSE", 1}, {"MUD", 10}},
         "SELECT MAX(CHAR_LENGTH(PROD_CODE)) CODE_LENGTH FROM INVENTORY WHERE HOUSE_UNIQUENUM = 1 AND MUD_UNIQUENUM = 10 "
         "AND PROD_TYPE = 'I' AND PROD_STATUS = 'T'"},
        {"Delete_WAREHOUSE_LINKS", "", {{"VALUE", 2}},
         "DELETE FROM WAREHOUSE_LINKS WHERE (HOUSE_UNIQUENUM = 2 OR HOUSE_LINK_UNIQUENUM = 2 ) AND (HOUSE_UNIQUENUM <> 2 "
         "OR HOUSE_LINK_UNIQUENUM <> 2 )"},
        {"Select_WAREHOUSE_USERS", "", {{"VALUE", 2}},
         "SELECT COUNT(*) USER_COUNT FROM WAREHOUSE_USERS WHERE HOUSE_UNIQUENUM = 2 AND USER_UNIQUENUM >= 1000"},
        {"Delete_WAREHOUSE_USERS", "", {{"VALUE", 2}},
         "DELETE FROM WAREHOUSE_USERS WHERE HOUSE_UNIQUENUM = 2 AND USER_UNIQUENUM >= 1000"},
        {"Select_TICKETS", "", {{"VALUE", 2}},
         "SELECT MAX(DATETIMECOMPLETED) DATETIMECOMPLETED FROM TICKETS WHERE HOUSE_UNIQUENUM = 2 ORDER BY "
         "DATETIMECOMPLETED"},
        {"ThinUsers", "UPDATE_USERS", {{"VALUE", 3}, {"USER_UNIQUENUM", 1001}},
         "UPDATE USERS SET Company_UNIQUENUM = 3 WHERE USER_UNIQUENUM = 1001"},
        {"ThinManagers", "EXECUTE_PROCEDURE_4", {{"ARG1", 1001}, {"ARG2", 1002}},
         "EXECUTE PROCEDURE MANAGER_DEL (1001,1002);"},
    };
    for (const TCase& c : cases) {
        // Puts the statement and variant into the message of any failure below, as the cases share
        // the same lines of code.
        SCOPED_TRACE(std::string(c.Name) + " " + c.Variant);
        try {
            // simplified() turns line breaks and runs of blanks into one blank, so the registry
            // may lay out its texts freely. It does the same inside quoted values, so a case
            // cannot show that double blanks in a value survive.
            EXPECT_EQ(StatementText(QLatin1String(c.Name), QLatin1String(c.Variant), c.Values).simplified(),
                      QLatin1String(c.Sent));
        } catch (const EStatementError& e) {
            // Caught here, a statement that cannot be filled fails its own case and the loop goes
            // on; uncaught, it would end the test and leave the later cases unchecked.
            ADD_FAILURE() << e.what();
        }
    }
}

// Lists whose texts hold a constant the windows write as it stands: the value is the text's,
// not a parameter the list must be given.
TEST(MasterDataStatements, ListConstantsStandInTheirTexts)
{
    // Each constant is given together with the column it is compared with, and in two cases with
    // what follows it. If a hole took the place of the 0 or the 1000, the piece would no longer be
    // found.
    const struct {
        const char* Name;
        const char* Variant;
        const char* Constant;
    } cases[] = {
        {"ThinRigSheet", "", "T.REF_TICKET_UNIQUENUM = 0)"},
        {"ThinUserRights", "", "U.USER_UNIQUENUM > 1000 AND"},
        {"ThinRentals", "HOUSE_UNIQUENUM_UNIT_UNIQUENUM", "R.RENTAL_STATUS <> ''"},
    };
    for (const auto& c : cases) {
        // Reads the stored text without filling it, so no values are needed here.
        const TStatementVariant& v = TStatementRegistry::Program().Get(QLatin1String(c.Name), QLatin1String(c.Variant));
        // The text is not simplified first, so the blanks and the letter case of the piece must be
        // exactly those of the registry.
        EXPECT_TRUE(v.Text.contains(QLatin1String(c.Constant))) << c.Name << ": " << v.Text.toStdString();
    }
}

}  // namespace
