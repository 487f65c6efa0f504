// The server's side of recipes and blend sheets, on a copy of the demo database: a
// recipe takes its owners from the session and its lines when it goes, the production
// report reads its lines in recipe groups, and a new blend sheet is filled from its
// ticket.

#include "DemoDatabase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ProductionRules : public DemoCopyTest {};

TEST_F(ProductionRules, RecipeTakesSessionOwnersAndLeavesWithItsLines)
{
    Exec("INSERT INTO SESSION_VARS (HOUSE_UNIQUENUM, MUD_UNIQUENUM, USER_UNIQUENUM) VALUES (2, 12, 1001)");
    Exec("INSERT INTO RECIPES (RECIPE_UNIQUENUM, RECIPE_NAME) VALUES (9301, 'TYPED ROW')");
    EXPECT_EQ(Scalar("SELECT HOUSE_UNIQUENUM || '|' || MUD_UNIQUENUM || '|' || RECIPE_STATUS FROM RECIPES "
                     "WHERE RECIPE_UNIQUENUM = 9301"),
              "2|12|T");
    // Owners the client sends are kept.
    Exec("INSERT INTO RECIPES (RECIPE_UNIQUENUM, HOUSE_UNIQUENUM, MUD_UNIQUENUM, RECIPE_NAME) VALUES (9302, 1, 10, 'X')");
    EXPECT_EQ(Scalar("SELECT HOUSE_UNIQUENUM || '|' || MUD_UNIQUENUM FROM RECIPES WHERE RECIPE_UNIQUENUM = 9302"), "1|10");

    ASSERT_EQ(Scalar("SELECT COUNT(*) FROM RECIPEITEMS WHERE RECIPE_UNIQUENUM = 2413"), "3");
    Exec("DELETE FROM RECIPES WHERE RECIPE_UNIQUENUM = 2413");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM RECIPEITEMS WHERE RECIPE_UNIQUENUM = 2413"), "0");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM RECIPEITEMS WHERE RECIPE_UNIQUENUM = 2411"), "4");
}

TEST_F(ProductionRules, ReportSelectorsReadLinesInRecipeGroups)
{
    // Two applications entered interleaved, and a line picked from stock.
    Exec("DELETE FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1014");
    const char* lines[] = {
        "(1014, 1, 2, 135, 12, 'EMULSIFIER', 20, -40, -2, 2412, 10, 500)",
        "(1014, 2, 2, 134, 12, 'WATER BASED MUD', 1.2, 12, 10, 2412, 10, 500)",
        "(1014, 3, 2, 131, 12, 'BASE OIL', 0.85, -1.7, -2, 2411, 5, 400)",
        "(1014, 4, 2, 130, 12, 'INVERT MUD', 1, 5, 5, 2411, 5, 400)",
        "(1014, 5, 2, 133, 12, 'KCL BRINE', 1.16, -1.16, -1, NULL, NULL, NULL)",
    };
    for (const char* l : lines)
        Exec(std::string("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, PROD_UNIQUENUM, "
                         "MUD_UNIQUENUM, PROD_NAME, UNITWEIGHT, WEIGHT, DEBITQUANTITY, RECIPE_UNIQUENUM, RECIPE_QTY, "
                         "TOTAL_VALUE) VALUES ") + l);
    const std::vector<std::string> grouped =
        Rows("SELECT PROD_NAME, COALESCE(RECIPE_UNIQUENUM, 0), CAST(COALESCE(RECIPE_QTY, 0) AS INTEGER), "
             "CAST(COALESCE(TOTAL_VALUE, 0) AS INTEGER) FROM W_GETTICKETPRINTITEMS('A', 1014, 'F')");
    const std::vector<std::string> expected{"KCL BRINE|0|0|0", "WATER BASED MUD|2412|10|500", "EMULSIFIER|2412|10|500"};
    EXPECT_EQ(grouped, expected);
    // The dangerous selector of the report groups the same way (the invert mud and its
    // base oil are the demo's dangerous goods).
    EXPECT_EQ(Rows("SELECT PROD_NAME, RECIPE_UNIQUENUM FROM W_GETTICKETPRINTITEMS('B', 1014, 'F')"),
              (std::vector<std::string>{"INVERT MUD|2411", "BASE OIL|2411"}));
    // The other selectors keep their product-name order.
    EXPECT_EQ(Rows("SELECT PROD_NAME FROM W_GETTICKETPRINTITEMS('F', 1014, 'F')"),
              (std::vector<std::string>{"EMULSIFIER", "KCL BRINE", "WATER BASED MUD"}));
}

TEST_F(ProductionRules, NewBlendSheetIsFilledFromItsTicket)
{
    Exec("UPDATE TICKETITEMS SET LOTS = 'L-77' WHERE TICKET_UNIQUENUM = 1014 AND TICKET_ENTRYNO = 2");
    Exec("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, PROD_UNIQUENUM, MUD_UNIQUENUM, "
         "PROD_NAME, UNITWEIGHT, WEIGHT, DEBITQUANTITY) VALUES (1014, 3, 2, 131, 12, 'BASE OIL', 0.85, -10, -11.76)");
    Exec("UPDATE OR INSERT INTO BLENDSHEETS (Ticket_UniqueNum)  VALUES ('1014')");
    EXPECT_EQ(Scalar("SELECT TICKET_ID || '|' || PRODUCT_NAME || '|' || CAST(TOTAL_KGS_REQUIRED AS NUMERIC(9, 2)) "
                     "FROM BLENDSHEETS WHERE TICKET_UNIQUENUM = 1014"),
              Scalar("SELECT TICKET_ID FROM TICKETS WHERE TICKET_UNIQUENUM = 1014") + "|WATER BASED MUD|50.00");
    const std::vector<std::string> items =
        Rows("SELECT PRODUCT_USED || '|' || COALESCE(SUPPLIER_LOT, '') || '|' || CAST(KGS_REQUIRED AS NUMERIC(9, 2)) "
             "|| '|' || CAST(WEIGHT_PERCENT AS NUMERIC(9, 2)) || '|' || CAST(PRODUCT_DENSITY AS NUMERIC(9, 2)) "
             "FROM BLENDSHEETITEMS WHERE TICKET_UNIQUENUM = 1014 ORDER BY TICKET_ENTRYNO");
    EXPECT_EQ(items, (std::vector<std::string>{"EMULSIFIER|L-77|40.00|80.00|1.00", "BASE OIL||10.00|20.00|1.00"}));
    // Asked again, the sheet is reused, not filled twice.
    Exec("UPDATE OR INSERT INTO BLENDSHEETS (Ticket_UniqueNum)  VALUES ('1014')");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM BLENDSHEETITEMS WHERE TICKET_UNIQUENUM = 1014"), "2");
}

}  // namespace
