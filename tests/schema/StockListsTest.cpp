// The stock desks' list procedures and a few exports, run on the demo database as
// thinserver --create makes it: each filter picks exactly the demo tickets it should,
// and the export figures add up to what the demo tickets moved.

#include "DemoDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace {

class StockLists : public DemoCopyTest {
protected:
    // The first column of every row, as a set of texts.
    std::set<std::string> Keys(const std::string& sql)
    {
        std::set<std::string> keys;
        for (const std::string& row : Rows(sql)) keys.insert(row.substr(0, row.find('|')));
        return keys;
    }
};

// The demo's stock tickets: 1009 MR (Nisku, Northern Mud, PO1009, issued 11/01/26),
// 1010 MP (Grande Prairie, Rocky), 1011 ST (Nisku to Grande Prairie, 11/15/26),
// 1012 AT and 1013 AP (Nisku, Northern / Prairie), 1014 PR (Grande Prairie, Rocky).
// The desks send "%%" for "all" and 11/30/99 or 01/01/00 twice for "no date range".
struct ListCase {
    const char* name;
    const char* call;
    std::set<std::string> keys;
};

TEST_F(StockLists, FiltersPickExactlyTheTicketsTheyShould)
{
    const ListCase cases[] = {
        ListCase{"ReceivedAtNisku", "DMR_ORDERS(1, 'MR', '%%', '%%', '%%', '%%', '11/30/99', '11/30/99')", {"1009"}},
        ListCase{"PreparedReceiptsStayAtTheirWarehouse",
                 "DMR_ORDERS(1, 'MP', '%%', '%%', '%%', '%%', '11/30/99', '11/30/99')", {}},
        ListCase{"PreparedReceiptAtGrandePrairie",
                 "DMR_ORDERS(2, 'MP', '%%', '%%', '%%', '%%', '11/30/99', '11/30/99')", {"1010"}},
        ListCase{"ReprintOfTheCurrentMudCompany",
                 "DMR_ORDERS(1, 'MR', '%%', 'NORTHERN MUD LTD', 'T', '%%', '01/01/00', '01/01/00')", {"1009"}},
        ListCase{"OtherMudCompanyHasNoReceipts",
                 "DMR_ORDERS(1, 'MR', '%%', 'PRAIRIE FLUIDS INC', '%', '%', '01/01/00', '01/01/00')", {}},
        ListCase{"NoPatternsTakeAll", "DMR_ORDERS(1, 'MR', NULL, NULL, NULL, NULL, NULL, NULL)", {"1009"}},
        ListCase{"EmptyMudCompanyPatternTakesNone",
                 "DMR_ORDERS(1, 'MR', '%%', '', '%%', '%%', '11/30/99', '11/30/99')", {}},
        ListCase{"EmptyIdPatternTakesNone", "DMR_ORDERS(1, 'MR', '%%', '%%', '%%', '', '11/30/99', '11/30/99')", {}},
        ListCase{"IdPatternWithABlankIsNoWildcard",
                 "DMR_ORDERS(1, 'MR', '%%', '%%', '%%', '% %', '11/30/99', '11/30/99')", {}},
        ListCase{"UnprintedFilterLeavesPrintedOut",
                 "DMR_ORDERS(1, 'MR', '%%', '%%', 'F', '%%', '11/30/99', '11/30/99')", {}},
        ListCase{"DateRangeAroundTheIssueDay",
                 "DMR_ORDERS(1, 'MR', '%%', '%%', '%', '%', '10/31/26', '11/01/26')", {"1009"}},
        ListCase{"DateRangeAfterTheIssueDay",
                 "DMR_ORDERS(1, 'MR', '%%', '%%', '%', '%', '11/02/26', '11/30/26')", {}},
        ListCase{"QueuedTicketByItsKey", "DST_ORDERS(1, 'ST', '1011', '%%', '%%', '%%', '11/30/99', '11/30/99')",
                 {"1011"}},
        ListCase{"OtherKeyFindsNoTransfer", "DST_ORDERS(1, 'ST', '1012', '%%', '%%', '%%', '11/30/99', '11/30/99')",
                 {}},
        ListCase{"PreparedAdjustments", "DAT_ORDERS(1, 'AP', '%%', '%%', '%%', '%%', '11/30/99', '11/30/99')",
                 {"1013"}},
        ListCase{"PostedAdjustmentsByTicketId",
                 "DAT_ORDERS(1, 'AT', '%%', '%%', '%', '%' || (SELECT TICKET_ID FROM TICKETS WHERE TICKET_UNIQUENUM = 1012) "
                 "|| '%', '01/01/00', '01/01/00')",
                 {"1012"}},
        ListCase{"IssuedTicketsAnAdjustmentMayCorrect",
                 "DAT_ISSUED(1, 'AT', '%%', 'NORTHERN MUD LTD', 'T', '%%', '01/01/00', '01/01/00')",
                 {"1001", "1008"}},  // the demo's credit 1006 still waits in the print queue
        ListCase{"ProductionOfEveryMudCompany",
                 "DPR_ORDERS(2, 'PR', '%%', '%%', '%%', '%%', 0, 'F', '11/30/99', '11/30/99')", {"1014"}},
        ListCase{"ProductionOfTheChosenMudCompany",
                 "DPR_ORDERS(2, 'PR', '%%', '%%', '%', '%', 12, 'F', '01/01/00', '01/01/00')", {"1014"}},
        ListCase{"ProductionOfAnotherMudCompany",
                 "DPR_ORDERS(2, 'PR', '%%', '%%', '%', '%', 10, 'F', '01/01/00', '01/01/00')", {}},
    };
    for (const ListCase& c : cases)
        EXPECT_EQ(Keys("SELECT TICKET_UNIQUENUM FROM " + std::string(c.call)), c.keys) << c.name;
}

TEST_F(StockLists, ListRowsShowTheHolderOfATicketAndItsProcessedLock)
{
    Exec("INSERT INTO TICKETLOCKS (TICKET_UNIQUENUM, USER_CONNECTION, USER_UNIQUENUM, USER_NAME) "
         "VALUES (1013, -1, 1001, 'CLERK')");
    EXPECT_EQ(Scalar("SELECT TICKET_ID, LOCK_USER_NAME, PROCESS_LOCK FROM DAT_ORDERS(1, 'AP', '%%', '%%', '%%', '%%', "
                     "'11/30/99', '11/30/99')"),
              "ORDER 1013|CLERK|F");

    // The receipts file of a Navision export marks what it returned; the lock then shows.
    Exec("DELETE FROM PROCESS_LOCKED_TICKETS");
    EXPECT_EQ(Rows("SELECT * FROM NAVISION_EXPORT_MR('%%', 1, 1, 10, '11/01/26', '11/30/26', '3')").size(), 3u);
    EXPECT_EQ(Scalar("SELECT LIST(TICKET_UNIQUENUM) FROM APPLY_PROCESSED_LOCKED_TICKETS('T')"), "1009");
    EXPECT_EQ(Scalar("SELECT PROCESS_LOCK FROM DMR_ORDERS(1, 'MR', '%%', '%%', '%%', '%%', '11/30/99', '11/30/99')"),
              "T");
    Exec("SELECT * FROM APPLY_PROCESSED_LOCKED_TICKETS('F')");
    EXPECT_EQ(Scalar("SELECT PROCESS_LOCK FROM TICKETS WHERE TICKET_UNIQUENUM = 1009"), "F");
}

TEST_F(StockLists, MarkingProcessedAnswersEachListedTicketOnceInListOrder)
{
    // 1011 bears the mark already and 999999 is no ticket: the one is answered all the
    // same, the other not at all.
    Exec("UPDATE TICKETS SET PROCESS_LOCK = 'T' WHERE TICKET_UNIQUENUM = 1011");
    Exec("DELETE FROM PROCESS_LOCKED_TICKETS");
    for (const char* key : {"1013", "999999", "1011", "1009"})
        Exec(std::string("UPDATE OR INSERT INTO PROCESS_LOCKED_TICKETS (TICKET_UNIQUENUM)  VALUES (") + key + ")");
    const std::string marks =
        "SELECT LIST(TICKET_UNIQUENUM || PROCESS_LOCK, ' ') FROM (SELECT TICKET_UNIQUENUM, PROCESS_LOCK FROM TICKETS "
        "WHERE TICKET_UNIQUENUM IN (1009, 1011, 1013) ORDER BY TICKET_UNIQUENUM)";
    EXPECT_EQ(Rows("SELECT * FROM APPLY_PROCESSED_LOCKED_TICKETS('T')"),
              (std::vector<std::string>{"1013|T", "1011|T", "1009|T"}));
    EXPECT_EQ(Scalar(marks), "1009T 1011T 1013T");
    EXPECT_EQ(Rows("SELECT * FROM APPLY_PROCESSED_LOCKED_TICKETS('F')"),
              (std::vector<std::string>{"1013|F", "1011|F", "1009|F"}));
    EXPECT_EQ(Scalar(marks), "1009F 1011F 1013F");
}

TEST_F(StockLists, ReceiptPurchaseOrderClashesOnlyWithTheSameMudCompany)
{
    // A new receipt of Northern Mud reusing the posted receipt's order number.
    Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, HOUSE_UNIQUENUM, MUD_UNIQUENUM, PURCHASEORDER) "
         "VALUES (7250001, 'MP', 'F', 1, 10, 'po1009 ')");
    const std::string posted = Scalar("SELECT TICKET_ID FROM TICKETS WHERE TICKET_UNIQUENUM = 1009");
    EXPECT_EQ(Scalar("SELECT DUP_TICKET_ID FROM CHECK_DUP_MR_PO('7250001', 'po1009 ')"), posted);
    EXPECT_EQ(Scalar("SELECT DUP_TICKET_ID FROM CHECK_DUP_MR_PO('1009', 'PO1009')"), "7250001");
    EXPECT_EQ(Scalar("SELECT DUP_TICKET_ID FROM CHECK_DUP_MR_PO('1010', 'PO1009')"), "");  // Rocky's receipt
    EXPECT_EQ(Scalar("SELECT DUP_TICKET_ID FROM CHECK_DUP_MR_PO('7250001', '')"), "");
    // A void receipt no longer holds its order number.
    Exec("SELECT * FROM W_VOID_TICKET(1009)");
    EXPECT_EQ(Scalar("SELECT DUP_TICKET_ID FROM CHECK_DUP_MR_PO('7250001', 'PO1009')"), "");
}

TEST_F(StockLists, RecipeLinesNumberThemselvesAndCopyWithTheRecipe)
{
    Exec("INSERT INTO RECIPES (RECIPE_UNIQUENUM, HOUSE_UNIQUENUM, MUD_UNIQUENUM, RECIPE_NAME, RECIPE_STATUS) "
         "VALUES (7250010, 2, 12, 'WBM 10', 'T')");
    for (const char* line : {"134, 10", "135, -2", "131, -4"})
        Exec("INSERT INTO RECIPEITEMS (RECIPE_UNIQUENUM, RECIPE_ENTRYNO, PROD_UNIQUENUM, QTY) VALUES (7250010, 9999, " +
             std::string(line) + ")");
    const std::vector<std::string> lines = {"1|WATER BASED MUD|10", "2|EMULSIFIER|-2", "3|BASE OIL|-4"};
    EXPECT_EQ(Rows("SELECT RECIPE_ENTRYNO, PROD_NAME, QTY FROM GETRECIPEITEMS(7250010)"), lines);

    const std::string copy = Scalar("SELECT NEW_RECIPE_UNIQUENUM FROM COPY_AS_NEW_RECIPE(2, 12, 7250010, ' WBM 20 ')");
    ASSERT_NE(copy, "0");
    EXPECT_EQ(Scalar("SELECT RECIPE_NAME FROM RECIPES WHERE RECIPE_UNIQUENUM = " + copy), "WBM 20");
    EXPECT_EQ(Rows("SELECT RECIPE_ENTRYNO, PROD_NAME, QTY FROM GETRECIPEITEMS(" + copy + ")"), lines);
    // Another warehouse's recipe, or no name, copies nothing.
    EXPECT_EQ(Scalar("SELECT NEW_RECIPE_UNIQUENUM FROM COPY_AS_NEW_RECIPE(1, 12, 7250010, 'WBM 30')"), "0");
    EXPECT_EQ(Scalar("SELECT NEW_RECIPE_UNIQUENUM FROM COPY_AS_NEW_RECIPE(2, 12, 7250010, '  ')"), "0");
}

// Demo movements of Northern Mud at Nisku: receipt 1009 (+200 +40 +20), credit 1006
// (+8 +2), adjustment 1012 (-2 +5, posted on December 1st), deliveries 1001 (40 +4 +10)
// and 1002 (30 +20), transfer 1011 (50 +10).
TEST_F(StockLists, MonthlyFileTotalsWhatTheTicketsMoved)
{
    double debit = 0, credit = 0;
    std::set<std::string> tickets;
    for (const std::string& row : Rows("SELECT TICKET_UNIQUENUM, DEBIT, CREDIT FROM MONTHLYREPORT_A('%%', 1, 1, 10, "
                                       "'11/01/26', '12/31/26', 'P')")) {
        const size_t a = row.find('|'), b = row.find('|', a + 1);
        tickets.insert(row.substr(0, a));
        debit += std::stod(row.substr(a + 1, b - a - 1));
        credit += std::stod(row.substr(b + 1));
    }
    EXPECT_EQ(tickets, (std::set<std::string>{"1001", "1002", "1006", "1009", "1011", "1012"}));
    EXPECT_DOUBLE_EQ(debit, 260 + 10 + 3);
    // Delivery 1001's 20 of WESTERN BARITE SUPPLY's barite is not Northern Mud's stock.
    EXPECT_DOUBLE_EQ(credit, 54 + 50 + 60 - 20);
    // Barite of Northern Mud (product 100) opens at its 300 of initial stock, as the monthly
    // report does; the first line, receipt 1009's 200, runs it to 500.
    EXPECT_EQ(Scalar("SELECT FIRST 1 OPENBALANCE, BALANCE FROM MONTHLYREPORT_A('BARITE', 1, 1, 10, '11/01/26', "
                     "'11/30/26', 'C') WHERE PROD_UNIQUENUM = 100"),
              "300|500");
    // The Navision deliveries: every line of both deliveries, nothing of the other kinds.
    const auto nav = Rows("SELECT TICKET_UNIQUENUM, QUANTITY FROM NAVISION_EXPORT('%%', 1, -1, 10, '11/01/26', "
                          "'11/30/26', '1')");
    EXPECT_EQ(nav.size(), 5u);
    EXPECT_DOUBLE_EQ(std::accumulate(nav.begin(), nav.end(), 0.0,
                                     [](double s, const std::string& r) { return s + std::stod(r.substr(r.find('|') + 1)); }),
                     104);
    // Transfers split by destination: 1011 went to a warehouse (kind 5), none to a customer (4).
    EXPECT_EQ(Keys("SELECT TICKET_UNIQUENUM FROM AX_EXPORT('%%', 1, 1, 10, '11/01/26', '11/30/26', '5', 'F')"),
              (std::set<std::string>{"1011"}));
    EXPECT_TRUE(Rows("SELECT * FROM AX_EXPORT('%%', 1, 1, 10, '11/01/26', '11/30/26', '4', 'F')").empty());
}

// The monthly file records for the processed lock exactly the tickets whose lines it gave,
// whatever the product names asked; two files made in one transaction give the same lines.
TEST_F(StockLists, MonthlyFileMarksTheTicketsItGaveAndTwoFilesInATransactionAgree)
{
    const struct {
        const char* name;
        std::set<std::string> tickets;
    } cases[] = {{"%%", {"1001", "1002", "1006", "1009", "1011", "1012"}},
                 {"BARITE", {"1001", "1006", "1009", "1011"}},
                 {"NO SUCH PRODUCT", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file =
            std::string("MONTHLYREPORT_A('") + c.name + "', 1, 1, 10, '11/01/26', '12/31/26', 'P')";
        Exec("DELETE FROM PROCESS_LOCKED_TICKETS");
        EXPECT_EQ(Keys("SELECT TICKET_UNIQUENUM FROM " + file), c.tickets);
        EXPECT_EQ(Keys("SELECT TICKET_UNIQUENUM FROM PROCESS_LOCKED_TICKETS"), c.tickets);
        const std::string sums = "(SELECT COUNT(*) || '/' || COALESCE(SUM(BALANCE + DEBIT - CREDIT), 0) || '/' || "
                                 "COUNT(DESCRIPTION1) || '/' || COUNT(HOUSE_NAME) FROM " + file + ")";
        const std::string twice = Scalar("SELECT " + sums + ", " + sums + " FROM RDB$DATABASE");
        const std::string once = twice.substr(0, twice.find('|'));
        EXPECT_EQ(twice, once + "|" + once);
        EXPECT_EQ(once.substr(0, once.find('/')), std::to_string(Rows("SELECT 1 FROM " + file).size()));
    }
}

// The export lines in posting order and in product order give every line with its own
// ticket's columns, whatever the ticket before it named (a receipt's supplier, a delivery's
// customer and site, a transfer's destination).
TEST_F(StockLists, ExportLinesInPostingOrderCarryTheirOwnTicketsColumns)
{
    const std::string columns =
        "SELECT TICKET_UNIQUENUM, TICKET_ENTRYNO, TICKET_TYPE, TICKET_ID, DATETIMECOMPLETED, PROD_NAME, QUANTITY, "
        "DEBIT, CREDIT, HOUSE_NAME, JOBNO, MUD_NAME, SUP_NAME, CUST_NAME, ACCOUNTID, SOLD_LSD, SHIP_LSD, WELLNAME, "
        "REF_TICKET_ID, CARRIER_NAME, DEST_HOUSE_NAME FROM W_EXPORT_LINES(-1, 10, '11/01/26', '12/31/26', '%%', "
        "',MR,CT,DT,AT,ST,PR,FT,', ";
    const auto posting = Rows(columns + "'F')");
    const auto byPostingFromTheOtherOrder =
        Rows(columns + "'P') ORDER BY DATETIMECOMPLETED, TICKET_UNIQUENUM, TICKET_ENTRYNO");
    ASSERT_GE(posting.size(), 8u);
    EXPECT_EQ(posting, byPostingFromTheOtherOrder);
    std::set<std::string> tickets;
    for (const std::string& row : posting) tickets.insert(row.substr(0, row.find('|')));
    EXPECT_GE(tickets.size(), 5u);
}

// The Navision and AX files read each ticket once for its lines; every line still carries its
// own ticket's columns (customer, site, supplier, reference, destination), as the one-statement
// read of the lines gives them in posting order, and each run records exactly the tickets it
// returned.
TEST_F(StockLists, NavisionAndAxFilesCarryEachLinesOwnTicket)
{
    const std::string nav = "TICKET_UNIQUENUM, WAREHOUSE_NAME, CUST_NAME, MUD_NAME, SHIP_LSD, SHIP_RIG, TICKET_ID, "
                            "CARRIER_NAME, ISSUEDATE, DATETIMECOMPLETED, JOBNO, REF_TICKET_ID, ORDERBY, TICKET_ENTRYNO, "
                            "PROD_UNIQUENUM, QUANTITY, PROD_NAME, PROD_CODE";
    const std::string navLines = "TICKET_UNIQUENUM, HOUSE_NAME, CUST_NAME, MUD_NAME, SHIP_LSD, SHIP_RIG, TICKET_ID, "
                                 "CARRIER_NAME, ISSUEDATE, DATETIMECOMPLETED, JOBNO, REF_TICKET_ID, ORDERBY, "
                                 "TICKET_ENTRYNO, PROD_UNIQUENUM, QUANTITY, PROD_NAME, PROD_CODE";
    const std::string receipts = "TICKET_UNIQUENUM, WAREHOUSE_NAME, SUP_UNIQUENUM, SUP_NAME, SUP_ADDRESS, SUP_CITY, "
                                 "SUP_PROVINCE, CARRIER_NAME, TICKET_ID, DESCRIPTION, ORDERBY, PURCHASEORDER, "
                                 "TICKET_ENTRYNO, QUANTITY, PROD_NAME, PROD_CODE";
    const std::string receiptLines = "TICKET_UNIQUENUM, HOUSE_NAME, SUP_UNIQUENUM, SUP_NAME, SUP_ADDRESS, SUP_CITY, "
                                     "SUP_PROVINCE, CARRIER_NAME, TICKET_ID, SUBSTRING(DESCRIPTION FROM 1 FOR 255), "
                                     "ORDERBY, PURCHASEORDER, TICKET_ENTRYNO, QUANTITY, PROD_NAME, PROD_CODE";
    const std::string ax = ", ORIG_REF_UNIQUENUM, ORIG_REF_TICKET_ID, DEST_WAREHOUSE_UNIQUENUM, DEST_WAREHOUSE_NAME";
    const std::string axLines = ", REF_TICKET_UNIQUENUM, REF_TICKET_ID, DEST_HOUSE_UNIQUENUM, DEST_HOUSE_NAME";
    struct FileCase {
        std::string file, kind, name, columns, types, lineColumns;
        size_t tickets;
    };
    const FileCase cases[] = {
        {"NAVISION_EXPORT", "1", "%%", nav, ",DT,", navLines, 2},
        {"NAVISION_EXPORT", "2", "%%", nav, ",CT,", navLines, 1},
        {"NAVISION_EXPORT", "5", "%%", nav, ",ST,", navLines, 1},
        {"NAVISION_EXPORT", "1", "BAR%", nav, ",DT,", navLines, 2},
        {"NAVISION_EXPORT_MR", "3", "%%", receipts, ",MR,", receiptLines, 1},
        {"AX_EXPORT", "1", "%%", nav + ax, ",DT,", navLines + axLines, 2},
        {"AX_EXPORT", "5", "%%", nav + ax, ",ST,", navLines + axLines, 1},
        {"AX_EXPORT_MR", "3", "%%", receipts + ax, ",MR,", receiptLines + axLines, 1},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.file + " kind " + c.kind + " " + c.name);
        const std::string extra = c.file.rfind("AX", 0) == 0 ? ", 'F')" : ")";
        Exec("DELETE FROM PROCESS_LOCKED_TICKETS");
        const auto file = Rows("SELECT " + c.columns + " FROM " + c.file + "('" + c.name + "', 1, -1, 10, '11/01/26', " +
                               "'12/31/26', '" + c.kind + "'" + extra);
        const auto lines = Rows("SELECT " + c.lineColumns + " FROM W_EXPORT_LINES(-1, 10, '11/01/26', '12/31/26', '" +
                                c.name + "', '" + c.types + "', 'P') WHERE '" + c.kind +
                                "' <> '5' OR SALES_TYPE IS DISTINCT FROM 'C' "
                                "ORDER BY DATETIMECOMPLETED, TICKET_UNIQUENUM, TICKET_ENTRYNO");
        EXPECT_EQ(file, lines);
        std::set<std::string> returned;
        for (const std::string& row : file) returned.insert(row.substr(0, row.find('|')));
        EXPECT_EQ(returned.size(), c.tickets);
        EXPECT_EQ(Keys("SELECT TICKET_UNIQUENUM FROM PROCESS_LOCKED_TICKETS"), returned);
    }
}

TEST_F(StockLists, ProductUsageAndCustomerReportFollowDeliveriesLessCredits)
{
    // Barite 40 of Northern Mud at Nisku: delivered 40 (1001), credited 8 (1006), both in November.
    EXPECT_EQ(Scalar("SELECT MONTH11, MONTH12, DAYS365, ANY_USAGE, SDATE_MONTH01 FROM MONTHLYREP_PRODUCT_USAGE_type("
                     "'1', 'BARITE', 40, 1, 1, 10, '11/01/26', '12/31/26')"),
              "32|0|32|1|2026-01-01");
    EXPECT_EQ(Scalar("SELECT ANY_USAGE FROM MONTHLYREP_PRODUCT_USAGE_type('3', 'BARITE', 40, 1, 1, 10, '11/01/26', "
                     "'12/31/26')"),
              "1");  // received 200 on 1009
    // TOTAL runs per stock row; the lines' net is what they sold less what came back.
    EXPECT_EQ(Scalar("SELECT SUM(QTY_SOLD - QTY_RETURNED), SUM(QTY_SOLD), SUM(QTY_RETURNED) FROM PRODUCT_BY_CUST_SITE_MUDCO(1, 10, "
                     "'01/01/26', '12/31/26', 20, 0, 'F', 'F', 0, 'T', 'T', 'T')"),
              "44|54|10");
    EXPECT_EQ(Scalar("SELECT SUM(QTY_SOLD) FROM PRODUCT_BY_CUST_SITE_MUDCO(1, 10, '01/01/26', '12/31/26', 20, 0, 'F', "
                     "'F', 0, 'T', 'F', 'F')"),
              "54");
    EXPECT_EQ(Keys("SELECT TICKET_UNIQUENUM FROM TICKET_SUMMARY('1', '10', '11/01/26', '11/30/26', 0, 'DT', 'MR', "
                   "'', '', '', '', '', '', '', 'F')"),
              (std::set<std::string>{"1001", "1002", "1009"}));
}

}  // namespace
