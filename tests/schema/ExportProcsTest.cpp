// The procedures behind the workbooks, each on a few tickets whose figures are known: a
// delivery of 10 and a credit of 3 in January give a usage of 7 that month, stock of 43
// left from 50, 7 at the well site; two truck tickets of one customer add up.

#include "DemoDatabase.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace {

using Rows_t = std::vector<std::string>;

class ExportProcs : public DemoCopyTest {
protected:
    void SetUp() override
    {
        DemoCopyTest::SetUp();
        if (HasFatalFailure()) return;
        // 50 of TEST GEL at NISKU for NORTHERN MUD LTD; a delivery of 10 to site 201 posted
        // on 11 January 2026, a credit of 3 back from it posted on 21 January.
        Exec("INSERT INTO INVENTORY (PROD_UNIQUENUM, HOUSE_UNIQUENUM, MUD_UNIQUENUM, MUD_NAME, PROD_TYPE, PROD_NAME, "
             "PROD_CODE, PROD_NAME_PURCHASED, PROD_STATUS, UNITWEIGHT, QTYPALLET, BULKPRODUCT, DANGEROUSGOODS, "
             "QTY_INITIAL, QTY_ONHAND, QTY_ALLOCATED, QTY_SOLD, QTY_RETURNED, QTY_ONRETURN, QTY_INTRANSIT, "
             "USER_UNIQUENUM) VALUES (9001, 1, 10, 'NORTHERN MUD LTD', 'I', 'TEST GEL', 'TGL01', 'TEST GEL', 'T', "
             "20, 50, 'F', 'F', 50, 50, 0, 0, 0, 0, 0, 1)");
        struct Ticket {
            int key;
            const char *type, *final, *issued, *done;
            int debit, credit;
        };
        const Ticket tickets[] = {{9101, "DP", "DT", "2026-01-10", "2026-01-11 10:00:00", 0, 10},
                                  {9102, "CP", "CT", "2026-01-20", "2026-01-21 10:00:00", 3, 0}};
        for (const Ticket& t : tickets) {
            const std::string key = std::to_string(t.key);
            Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, "
                 "MUD_UNIQUENUM, MUD_NAME, CUST_UNIQUENUM, CUST_NAME, SHIPTOSITE_UNIQUENUM, SOLDTOSITE_UNIQUENUM, "
                 "ISSUEDATE, TICKET_ID, DATETIMECOMPLETED, USER_UNIQUENUM) VALUES (" + key + ", '" + t.type +
                 "', 'F', 'T', 'F', 1, 10, 'NORTHERN MUD LTD', 20, 'BOREAL OIL CORP', 201, 201, '" + t.issued +
                 "', 'K" + key + "', '" + t.done + "', 1)");
            Exec("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, PROD_UNIQUENUM, "
                 "PRODBUY_UNIQUENUM, MUD_UNIQUENUM, MUD_NAME, MUDSTOCK_UNIQUENUM, PROD_NAME, PROD_NAME_PURCHASED, "
                 "PROD_CODE, UNITWEIGHT, WEIGHT, DEBITQUANTITY, DEBITALLOCATED, CREDITQUANTITY, CREDITALLOCATED) "
                 "VALUES (" + key + ", 1, 1, 9001, 9001, 10, 'NORTHERN MUD LTD', 10, 'TEST GEL', 'TEST GEL', 'TGL01', "
                 "20, " + std::to_string(20 * (t.debit + t.credit)) + ", " + std::to_string(t.debit) + ", " +
                 std::to_string(t.debit) + ", " + std::to_string(t.credit) + ", " + std::to_string(t.credit) + ")");
            Exec("EXECUTE BLOCK AS DECLARE S INTEGER; BEGIN SELECT STATUS FROM W_FINAL_POST(" + key + ", '" +
                 t.final + "') INTO :S; END");
        }
    }
};

TEST_F(ExportProcs, UsageByMonthAndPeriodFromDeliveriesLessCredits)
{
    // The end date's month is the twelfth column; a month later the usage moves one left.
    EXPECT_EQ(Rows("SELECT WAREHOUSE_NAME, MONTH11, MONTH12, DAYS30, DAYS365, ON_HAND, DTCREDIT, CTDEBIT, BALANCE, "
                   "ANY_USAGE FROM MONTHLYREP_PRODUCT_USAGE_TYPE('1', 'TEST GEL', 20, 1, 1, 10, '2025-02-01', "
                   "'2026-01-31')"),
              Rows_t{"NISKU WAREHOUSE|0|7|7|7|43|10|3|-7|1"});
    EXPECT_EQ(Rows("SELECT MONTH10, MONTH11, MONTH12, SDATE_MONTH11, EDATE_MONTH11 FROM "
                   "MONTHLYREP_PRODUCT_USAGE_TYPE('1', 'TEST GEL', 20, 1, -1, 10, '2025-03-01', '2026-02-28')"),
              Rows_t{"0|7|0|2026-01-01|2026-01-31"});
    // Received-material usage counts neither; the row is still there with its stock.
    EXPECT_EQ(Rows("SELECT MONTH12, ANY_USAGE, ON_HAND FROM MONTHLYREP_PRODUCT_USAGE_TYPE('3', 'TEST GEL', 20, 1, 1, "
                   "10, '2025-02-01', '2026-01-31')"),
              Rows_t{"0|0|43"});
}

TEST_F(ExportProcs, StockOnAGivenDayAndTheStockLevelsTable)
{
    const std::string stock = "SELECT PROD_NAME, QTY_ONHAND, QTY_ALLOCATED FROM GETMUDSTOCK_IFGROUPS(1, 10, 1, 0, 0, '%s', "
                              "1) WHERE PROD_NAME = 'TEST GEL'";
    auto on = [&](const char* day) {
        std::string sql = stock;
        sql.replace(sql.find("%s"), 2, day);
        return Rows(sql);
    };
    EXPECT_EQ(on("2026-01-05"), Rows_t{"TEST GEL|50|0"});
    EXPECT_EQ(on("2026-01-15"), Rows_t{"TEST GEL|40|0"});
    EXPECT_EQ(on("2026-01-31"), Rows_t{"TEST GEL|43|0"});

    // The work table: one row per assigned warehouse, on hand at the end date.
    EXPECT_EQ(Rows("SELECT PROD_NAME, TOTAL FROM WAREMUDSTOCK_IFGROUPS_TO_TEMP(10, 1, 0, 0, '2026-01-01', "
                   "'2026-01-15', 'F') WHERE PROD_NAME = 'TEST GEL'"),
              Rows_t{"TEST GEL|40"});
    EXPECT_EQ(Rows("SELECT HOUSE_NAME, INVENTC, TOTAL FROM WAREHOUSEMUDSTOCK_TEMP WHERE PROD_NAME = 'TEST GEL' "
                   "ORDER BY HOUSE_NAME"),
              (Rows_t{"GRANDE PRAIRIE TANK FARM|0|40", "NISKU WAREHOUSE|40|40"}));
}

TEST_F(ExportProcs, WellSiteGetsTheDeliveryLessTheCredit)
{
    Exec("DELETE FROM WELLSITE_PRODUCTS_TO_FILE_TEMP");
    EXPECT_EQ(Rows("SELECT PRODUCT_NAME, DEBIT, CREDIT, BALANCE FROM WELLSITE_PRODUCTS_TO_FILE('201', '1', '10', 'P', "
                   "'2026-01-01', '2026-01-31') WHERE PRODUCT_NAME = 'TEST GEL'"),
              Rows_t{"TEST GEL|10|3|7"});
    // Before the credit only the delivery; a period after both carries the balance alone.
    EXPECT_EQ(Rows("SELECT DEBIT, CREDIT, BALANCE FROM WELLSITE_PRODUCTS_TO_FILE('201', '1', '10', 'P', '2026-01-01', "
                   "'2026-01-15') WHERE PRODUCT_NAME = 'TEST GEL'"),
              Rows_t{"10|0|10"});
    EXPECT_EQ(Rows("SELECT DEBIT, CREDIT, BALANCE FROM WELLSITE_PRODUCTS_TO_FILE('201', '1', '10', 'P', '2026-02-01', "
                   "'2026-02-28') WHERE PRODUCT_NAME = 'TEST GEL'"),
              Rows_t{"0|0|7"});
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM WELLSITE_PRODUCTS_TO_FILE_TEMP WHERE PRODUCT_NAME = 'TEST GEL'"), Rows_t{"3"});
}

TEST_F(ExportProcs, AllTicketsFileBalancesCountEachPostedLineOnItsPostingDay)
{
    // Two posted tickets the stock rows' day sums see otherwise than the file: a prepared
    // delivery posted on 5 January (4 out: the file counts it, the sums do not) and a
    // receipt posted without a posting time, issued on 8 January (6 in: the sums count it on
    // that day, the file not at all).
    Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, MUD_UNIQUENUM, "
         "MUD_NAME, ISSUEDATE, TICKET_ID, DATETIMECOMPLETED, USER_UNIQUENUM) VALUES "
         "(9103, 'DP', 'T', 'T', 'F', 1, 10, 'NORTHERN MUD LTD', '2026-01-05', 'K9103', '2026-01-05 08:00:00', 1)");
    Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, MUD_UNIQUENUM, "
         "MUD_NAME, ISSUEDATE, TICKET_ID, DATETIMECOMPLETED, USER_UNIQUENUM) VALUES "
         "(9104, 'MR', 'T', 'T', 'F', 1, 10, 'NORTHERN MUD LTD', '2026-01-08', 'K9104', NULL, 1)");
    for (const auto& [key, debit, credit] : {std::tuple{"9103", 0, 4}, std::tuple{"9104", 6, 0}})
        Exec(std::string("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, PROD_UNIQUENUM, "
                         "MUD_UNIQUENUM, PROD_NAME, PROD_CODE, UNITWEIGHT, DEBITQUANTITY, CREDITQUANTITY) VALUES (") +
             key + ", 1, 1, 9001, 10, 'TEST GEL', 'TGL01', 20, " + std::to_string(debit) + ", " +
             std::to_string(credit) + ")");
    // The delivery's line names no product: the file reads it from the stock row.
    Exec("UPDATE TICKETITEMS SET PROD_NAME = NULL, PROD_CODE = NULL, UNITWEIGHT = NULL WHERE TICKET_UNIQUENUM = 9101");
    const std::string gel = "SELECT DISTINCT OPENBALANCE, BALANCE FROM MONTHLYREPORT_WITH_FTS('TEST GEL', 1, 1, 10, ";
    // 11 January: the delivery of 10; 21 January: the credit of 3.
    EXPECT_EQ(Rows("SELECT TICKET_ID, PROD_NAME, PROD_CODE, UNITWEIGHT, DTCREDIT, CTDEBIT FROM MONTHLYREPORT_WITH_FTS("
                   "'TEST GEL', 1, 1, 10, '2026-01-01', '2026-01-31', 'C')"),
              (Rows_t{"K9101|TEST GEL|TGL01|20|10|0", "K9102|TEST GEL|TGL01|20|0|3"}));
    EXPECT_EQ(Rows(gel + "'2026-01-06', '2026-01-20', 'P')"), Rows_t{"-4|-14"});
    EXPECT_EQ(Rows(gel + "'2026-01-09', '2026-01-31', 'C')"), Rows_t{"-4|-11"});
    EXPECT_EQ(Rows(gel + "'2026-01-21', '2026-01-21', 'P')"), Rows_t{"-14|-11"});

    // Every product key of a file, against its lines counted one by one.
    const std::string byLines =
        "SELECT M.PROD_UNIQUENUM, SUM(IIF(M.DONE < '2026-11-15', M.MOVED, 0)), SUM(IIF(M.DONE <= '2026-12-31', M.MOVED, 0)) "
        "FROM (SELECT L.PROD_UNIQUENUM, CAST(T.DATETIMECOMPLETED AS DATE) DONE, "
        "CASE SUBSTRING(T.TICKET_TYPE FROM 1 FOR 1) WHEN 'D' THEN -COALESCE(L.CREDITQUANTITY, 0) "
        "WHEN 'S' THEN -COALESCE(L.CREDITQUANTITY, 0) WHEN 'M' THEN COALESCE(L.DEBITQUANTITY, 0) "
        "WHEN 'C' THEN COALESCE(L.DEBITQUANTITY, 0) WHEN 'A' THEN COALESCE(L.DEBITQUANTITY, 0) "
        "WHEN 'P' THEN COALESCE(L.DEBITQUANTITY, 0) ELSE 0 END MOVED "
        "FROM TICKETITEMS L JOIN TICKETS T ON T.TICKET_UNIQUENUM = L.TICKET_UNIQUENUM "
        "WHERE T.POSTED = 'T' AND COALESCE(T.VOID, 'F') <> 'T' AND L.PROD_UNIQUENUM IN "
        "(SELECT PROD_UNIQUENUM FROM MONTHLYREPORT_WITH_FTS('%%', 1, -1, 10, '2026-11-15', '2026-12-31', 'P'))) M "
        "GROUP BY 1 ORDER BY 1";
    const Rows_t expected = Rows(byLines);
    ASSERT_GT(expected.size(), 3u);
    EXPECT_EQ(Rows("SELECT DISTINCT PROD_UNIQUENUM, OPENBALANCE, BALANCE FROM MONTHLYREPORT_WITH_FTS('%%', 1, -1, 10, "
                   "'2026-11-15', '2026-12-31', 'P') WHERE PROD_UNIQUENUM IS NOT NULL ORDER BY 1"),
              expected);
}

TEST_F(ExportProcs, FilesMadeWhileAnAllTicketsFileIsOpenKeepTheirOwnTickets)
{
    // Each file reads its tickets' columns first into the transaction's table of file
    // tickets: a file made again for every line of an open one, in the same transaction,
    // neither takes its tickets nor gives it its own.
    const std::string outer = "MONTHLYREPORT_WITH_FTS('TEST GEL', 1, 1, 10, '2026-01-01', '2026-01-31', 'C')";
    const std::string columns = "TICKET_ID, PROD_NAME, DTCREDIT, CTDEBIT, OILCO_NAME, SHIP_LSD, WAREHOUSE_NAME";
    const Rows_t alone = Rows("SELECT " + columns + " FROM " + outer);
    ASSERT_EQ(alone.size(), 2u);
    for (const std::string inner : {"MONTHLYREPORT_WITH_FTS('%%', 1, -1, 10, '2026-11-15', '2026-12-31', 'P')",
                                    "MONTHLYREPORT_A('%%', 1, 1, 10, '2026-11-15', '2026-12-31', 'P')"}) {
        SCOPED_TRACE(inner);
        const std::string count = Rows("SELECT COUNT(*) FROM " + inner).at(0);
        ASSERT_NE(count, "0");
        Rows_t expected;
        for (const std::string& row : alone) expected.push_back(row + "|" + count);
        EXPECT_EQ(Rows("SELECT " + columns + ", (SELECT COUNT(*) FROM " + inner + ") FROM " + outer), expected);
    }
}

TEST_F(ExportProcs, AllTicketsFilesOpenAtOnceKeepTheirOwnBalances)
{
    // A file of another product and period made for every line of an open one, on the same
    // connection: the open file meets TEST GEL after the other file has worked out its own
    // balances of it, and each gives the balances it gives alone.
    const std::string outer = "MONTHLYREPORT_WITH_FTS('%%', 1, 1, 10, '2026-01-01', '2026-12-31', 'P')";
    const std::string inner = "(SELECT CAST(MIN(OPENBALANCE) AS INTEGER) || '/' || CAST(MIN(BALANCE) AS INTEGER) "
                              "FROM MONTHLYREPORT_WITH_FTS('TEST GEL', 1, 1, 10, '2026-01-01', '2026-01-15', 'C'))";
    ASSERT_EQ(Rows("SELECT " + inner + " FROM RDB$DATABASE"), Rows_t{"0/-10"});
    const Rows_t alone = Rows("SELECT PROD_UNIQUENUM, OPENBALANCE, BALANCE FROM " + outer);
    ASSERT_GT(alone.size(), 2u);
    ASSERT_EQ(alone.back(), "9001|0|-7");
    Rows_t expected;
    for (const std::string& row : alone) expected.push_back(row + "|0/-10");
    EXPECT_EQ(Rows("SELECT PROD_UNIQUENUM, OPENBALANCE, BALANCE, " + inner + " FROM " + outer), expected);
}

TEST_F(ExportProcs, TruckAndVanTicketsAddUpPerCustomerAndService)
{
    // Two truck tickets and one van ticket of one customer in June 2025; a void truck ticket
    // counts nowhere.
    struct Ticket {
        int key;
        const char *type, *done, *voided;
        double qty, price;
        const char* service;
    };
    const Ticket tickets[] = {{9201, "TT", "2025-06-03 09:00:00", "F", 2, 50, "HAULING"},
                              {9202, "TT", "2025-06-10 09:00:00", "F", 1.5, 20, "STANDBY"},
                              {9203, "TT", "2025-06-12 09:00:00", "T", 4, 50, "HAULING"},
                              {9204, "VT", "2025-06-15 09:00:00", "F", 3, 10, "VAC"}};
    for (const Ticket& t : tickets) {
        const std::string key = std::to_string(t.key);
        Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, MUD_UNIQUENUM, "
             "MUD_NAME, CUST_NAME, SHIPTOSITE_UNIQUENUM, ISSUEDATE, TICKET_ID, DATETIMECOMPLETED, USER_UNIQUENUM) "
             "VALUES (" + key + ", '" + t.type + "', 'T', 'T', '" + t.voided + "', 1, 10, 'NORTHERN MUD LTD', "
             "'KNOWN ANSWER CO', 201, '" + std::string(t.done).substr(0, 10) + "', 'K" + key + "', '" + t.done + "', 1)");
        Exec("INSERT INTO TICKETSERVICES (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, SERV_NAME, SERV_QTY, "
             "SERV_PRICE) VALUES (" + key + ", 1, 1, '" + t.service + "', " + std::to_string(t.qty) + ", " +
             std::to_string(t.price) + ")");
    }
    const std::string args = "(1, 0, '2025-06-01', '2025-06-30', 'KNOWN%')";
    EXPECT_EQ(Rows("SELECT CUST_NAME, TICKET_ID, TOTAL, ACC_TOTAL FROM GET_CUSTOMERS_TT" + args),
              (Rows_t{"KNOWN ANSWER CO|K9201|100|100", "KNOWN ANSWER CO|K9202|30|130"}));
    EXPECT_EQ(Rows("SELECT CUST_NAME, TICKET_ID, TOTAL, ACC_TOTAL FROM GET_CUSTOMERS_VT" + args),
              Rows_t{"KNOWN ANSWER CO|K9204|30|30"});
    EXPECT_EQ(Rows("SELECT SERVICE, TOTAL, ACC_TOTAL FROM GET_CUSTOMERS_SERVICES_TT" + args),
              (Rows_t{"HAULING|100|100", "STANDBY|30|130"}));
    EXPECT_EQ(Rows("SELECT SERVICE, TOTAL, ACC_TOTAL FROM GET_CUSTOMERS_SERVICES_VT" + args), Rows_t{"VAC|30|30"});
    // Outside the period nothing.
    EXPECT_TRUE(Rows("SELECT TICKET_ID FROM GET_CUSTOMERS_TT(1, 0, '2025-07-01', '2025-07-31', 'KNOWN%')").empty());
}

}  // namespace
