// The report and look-up procedures of the warehouse menu, the ticket finders and the
// service-ticket prints, run on the demo database as thinserver --create makes it: the
// stock rebuild agrees with what posting did, delete and undelete keep stock and
// ticket together, and the reports total what the tickets moved.

#include "DemoDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Each test works on its own copy of one freshly created demo database: the tests
// change tickets and stock.
class ReportProcs : public DemoCopyTest {
protected:
    double Number(const std::string& sql) { return std::stod("0" + Scalar(sql)); }

    // The six stock figures of every stock row, by key.
    std::map<int, std::string> Stock()
    {
        std::map<int, std::string> stock;
        for (const std::string& row : Rows(
                 "SELECT PROD_UNIQUENUM, COALESCE(QTY_ONHAND, 0) || '/' || COALESCE(QTY_ALLOCATED, 0) || '/' || "
                 "COALESCE(QTY_SOLD, 0) || '/' || COALESCE(QTY_RETURNED, 0) || '/' || COALESCE(QTY_ONRETURN, 0) || '/' || "
                 "COALESCE(QTY_INTRANSIT, 0) FROM INVENTORY"))
            stock[std::stoi(row.substr(0, row.find('|')))] = row.substr(row.find('|') + 1);
        return stock;
    }
};

const char* const kAllTime = "'2000-01-01', '2100-01-01'";

TEST_F(ReportProcs, RebalanceRebuildsEveryStockRowFromItsTickets)
{
    // Listed and in-transit states too: a listed pick list and a posted transfer.
    Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, VOID, HOUSE_UNIQUENUM, MUD_UNIQUENUM) "
         "VALUES (7022001, 'CP', 'F', 'F', 1, 10)");
    Exec("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, PROD_UNIQUENUM, DEBITALLOCATED, DEBITQUANTITY) "
         "VALUES (7022001, 1, 101, 3, 0)");
    Exec("SELECT * FROM W_FINAL_POST(7022001, 'CL')");
    const auto before = Stock();

    // What the posting triggers kept is what a rebuild from the tickets gives.
    const auto report = Rows("SELECT PROD_UNIQUENUM, QTY_ONHAND_OLD - QTY_ONHAND FROM W_CLEANUP_INVENTORY('%')");
    EXPECT_EQ(report.size(), before.size());
    for (const std::string& row : report)
        EXPECT_EQ(std::stod(row.substr(row.find('|') + 1)), 0) << row;
    EXPECT_EQ(Stock(), before);

    // Spoiled figures of one product come back; the rows report the spoiled value.
    Exec("UPDATE INVENTORY SET QTY_ONHAND = 1, QTY_ALLOCATED = 2, QTY_SOLD = 3, QTY_RETURNED = 4, QTY_ONRETURN = 5, "
         "QTY_INTRANSIT = 6, UPDATED = 'T' WHERE PROD_NAME = 'BARITE'");
    const auto barite = Rows("SELECT PROD_UNIQUENUM, QTY_ONHAND_OLD FROM W_CLEANUP_INVENTORY('BARITE')");
    ASSERT_FALSE(barite.empty());
    for (const std::string& row : barite)
        EXPECT_EQ(row.substr(row.find('|') + 1), "1") << row;
    EXPECT_EQ(Stock(), before);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM INVENTORY WHERE UPDATED = 'T'"), "0");
    EXPECT_TRUE(Rows("SELECT * FROM W_CLEANUP_INVENTORY('NO SUCH PRODUCT')").empty());

    // Every row spoiled, and a row no ticket names: the whole rebalance brings each back,
    // the new row to its opening quantity, in the order of name, warehouse and owner.
    Exec("INSERT INTO INVENTORY (PROD_UNIQUENUM, HOUSE_UNIQUENUM, MUD_UNIQUENUM, PROD_NAME, PROD_CODE, UNITWEIGHT, "
         "QTY_INITIAL, QTY_ONHAND) VALUES (7022002, 2, 11, 'AAA NEW', 'NEW01', 1, 7, 9)");
    auto expected = before;
    expected[7022002] = "7.000000000000000";
    for (int i = 0; i < 5; ++i) expected[7022002] += "/0.000000000000000";
    Exec("UPDATE INVENTORY SET QTY_ONHAND = QTY_ONHAND + 11, QTY_ALLOCATED = 2, QTY_SOLD = 3, QTY_RETURNED = 4, "
         "QTY_ONRETURN = 5, QTY_INTRANSIT = 6");
    const auto all = Rows("SELECT PROD_UNIQUENUM, PROD_NAME, QTY_ONHAND_OLD - QTY_ONHAND FROM W_CLEANUP_INVENTORY('%')");
    ASSERT_EQ(all.size(), expected.size());
    EXPECT_EQ(all.front().substr(0, all.front().rfind('|')), "7022002|AAA NEW");
    for (const std::string& row : all)
        EXPECT_EQ(std::stod(row.substr(row.rfind('|') + 1)), row.rfind("7022002|", 0) == 0 ? 13 : 11) << row;
    EXPECT_EQ(Stock(), expected);
    EXPECT_EQ(Rows("SELECT PROD_UNIQUENUM FROM W_CLEANUP_INVENTORY('%')"),
              Rows("SELECT PROD_UNIQUENUM FROM INVENTORY ORDER BY PROD_NAME, HOUSE_UNIQUENUM, MUD_UNIQUENUM"));
}

TEST_F(ReportProcs, DeletedTicketTakesItsStockAlongAndUndeleteBringsBothBack)
{
    const auto before = Stock();
    const double barite = Number("SELECT QTY_ONHAND FROM INVENTORY WHERE PROD_UNIQUENUM = 100");
    // 1012 is a posted adjustment: -2 LIME, +5 SAWDUST.
    Exec("UPDATE TICKETITEMS SET NOTE = 'TORN SACKS' WHERE TICKET_UNIQUENUM = 1012 AND TICKET_ENTRYNO = 1");
    Exec("DELETE FROM TICKETS WHERE TICKET_UNIQUENUM = 1012");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1012"), "0");
    EXPECT_DOUBLE_EQ(Number("SELECT QTY_ONHAND FROM INVENTORY WHERE PROD_UNIQUENUM = 104") -
                         std::stod(before.at(104).substr(0, before.at(104).find('/'))), 2);
    EXPECT_DOUBLE_EQ(Number("SELECT QTY_ONHAND FROM INVENTORY WHERE PROD_UNIQUENUM = 100"), barite);

    const std::string audit = Scalar("SELECT AUDIT_UNIQUENUM FROM TICKETSAUDIT WHERE TICKET_UNIQUENUM = 1012");
    ASSERT_FALSE(audit.empty());
    // The client's deleted-ticket list shows it until it is undeleted.
    const std::string listed = "SELECT COUNT(*) FROM TICKETSAUDIT T WHERE (T.POSTED <> 'A' OR T.POSTED IS NULL) "
                               "AND T.TICKET_UNIQUENUM = 1012";
    EXPECT_EQ(Scalar(listed), "1");

    EXPECT_EQ(Scalar("SELECT STATUS || '/' || TICKET_ID FROM UNDELETE(" + audit + ")").substr(0, 2), "1/");
    EXPECT_EQ(Scalar("SELECT TICKET_TYPE || POSTED FROM TICKETS WHERE TICKET_UNIQUENUM = 1012"), "ATT");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1012"), "2");
    EXPECT_EQ(Scalar("SELECT NOTE FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1012 AND TICKET_ENTRYNO = 1"),
              "TORN SACKS");
    EXPECT_EQ(Stock(), before);
    EXPECT_EQ(Scalar(listed), "0");
    EXPECT_EQ(Scalar("SELECT STATUS FROM UNDELETE(" + audit + ")"), "0") << "undeleted twice";
    EXPECT_EQ(Scalar("SELECT STATUS FROM UNDELETE(-5)"), "0");
    EXPECT_EQ(Stock(), before);
}

struct DupeCase {
    int ticket;
    const char* reverse;
    const char* type;   // of the copy
    const char* lines;  // DEBITALLOCATED/CREDITALLOCATED of each line, by entry
};

TEST_F(ReportProcs, DuplicateMakesAPreparedCopyOrItsReverseAndMovesNoStock)
{
    const auto before = Stock();
    const DupeCase cases[] = {
        {1001, "F", "DP", "0/40,0/4,0/10"},   // posted delivery: asks again for what shipped
        {1001, "T", "CP", "40/0,4/0,10/0"},   // its return
        {1011, "T", "MP", "50/0,10/0"},       // a transfer's receipt
        {1012, "T", "AP", "2/0,-5/0"},        // an adjustment taken back
    };
    for (const DupeCase& c : cases) {
        const std::string row = Scalar("SELECT TICKET_ID || '|' || DUP_TICKET_UNIQUENUM || '|' || DUP_TICKET_ID "
                                       "FROM TICKET_DUPE_AS_PICKLIST(" + std::to_string(c.ticket) + ", '" + c.reverse + "')");
        const auto bar1 = row.find('|'), bar2 = row.find('|', bar1 + 1);
        ASSERT_NE(bar2, std::string::npos) << c.ticket << c.reverse;
        const std::string key = row.substr(bar1 + 1, bar2 - bar1 - 1);
        EXPECT_EQ(row.substr(0, bar1), Scalar("SELECT TICKET_ID FROM TICKETS WHERE TICKET_UNIQUENUM = " +
                                              std::to_string(c.ticket)));
        EXPECT_EQ(Scalar("SELECT TICKET_TYPE || POSTED || VOID || '|' || TICKET_ID FROM TICKETS WHERE TICKET_UNIQUENUM = " + key),
                  std::string(c.type) + "FF|" + row.substr(bar2 + 1));
        EXPECT_EQ(Scalar("SELECT LIST(L, ',') FROM (SELECT CAST(DEBITALLOCATED AS INTEGER) || '/' || "
                         "CAST(CREDITALLOCATED AS INTEGER) L FROM TICKETITEMS WHERE TICKET_UNIQUENUM = " + key +
                         " ORDER BY TICKET_ENTRYNO)"), c.lines) << c.ticket << c.reverse;
    }
    EXPECT_EQ(Stock(), before);
    // Credit 1006 names only the site the goods came back from; its reverse delivers there.
    const std::string reversed = Scalar("SELECT DUP_TICKET_UNIQUENUM FROM TICKET_DUPE_AS_PICKLIST(1006, 'T')");
    EXPECT_EQ(Scalar("SELECT TICKET_TYPE || '|' || SHIPTOSITE_UNIQUENUM || '|' || SOLDTOSITE_UNIQUENUM FROM TICKETS "
                     "WHERE TICKET_UNIQUENUM = " + reversed), "DP|201|201");
    // Void, secondary and missing tickets give no row and make nothing.
    Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, VOID, HOUSE_UNIQUENUM, MUD_UNIQUENUM) "
         "VALUES (7022002, 'DP', 'F', 'T', 1, 10)");
    const std::string tickets = Scalar("SELECT COUNT(*) FROM TICKETS");
    for (const char* id : {"7022002", "1015", "99999999"})
        EXPECT_EQ(Scalar(std::string("SELECT DUP_TICKET_ID FROM TICKET_DUPE_AS_PICKLIST(") + id + ", 'F')"), "") << id;
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETS"), tickets);
}

TEST_F(ReportProcs, WellSiteReportsFollowDeliveriesCreditsAndFieldTransfers)
{
    // Site 201 of Northern Mud: D/T 1001 brought 40 BARITE, 4 CAUSTIC SODA, 10 PAC LV; C/T 1006
    // took 8 BARITE and 2 PAC LV back; F/T 1008 moved 10 BARITE on from it.
    EXPECT_EQ(Rows("SELECT PROD_NAME, QTY_ONHAND FROM WELLSITEPRODUCTS(201, 10, '%', '%') ORDER BY PROD_NAME"),
              (std::vector<std::string>{"BARITE|22", "CAUSTIC SODA|4", "PAC LV|8"}));
    EXPECT_EQ(Rows("SELECT PROD_NAME FROM WELLSITEPRODUCTS(201, 10, 'PAC%', '%')"), (std::vector<std::string>{"PAC LV"}));
    EXPECT_TRUE(Rows("SELECT * FROM WELLSITEPRODUCTS(201, 11, '%', '%')").empty()) << "another mud company";

    // Posting days in two periods, so that opening and running balances show.
    Exec("UPDATE TICKETS SET DATETIMECOMPLETED = '2026-11-04 10:00' WHERE TICKET_UNIQUENUM = 1001");
    Exec("UPDATE TICKETS SET DATETIMECOMPLETED = '2026-11-26 10:00' WHERE TICKET_UNIQUENUM = 1006");
    Exec("UPDATE TICKETS SET DATETIMECOMPLETED = '2026-11-29 10:00' WHERE TICKET_UNIQUENUM = 1008");
    EXPECT_EQ(Rows("SELECT TICKET_ID, OPENBALANCE, DTCREDIT, CTDEBIT, BALANCE FROM "
                   "WELLSITEREPORT_VENDOR_PERIOD('201', '1', '10', 'P', '2026-11-20', '2026-11-30') WHERE PROD_NAME = 'BARITE'"),
              (std::vector<std::string>{"NC1000|40|0|8|32", "NF1000|40|0|10|22"}));
    // Before the period only: a balance line without a ticket.
    EXPECT_EQ(Rows("SELECT COALESCE(TICKET_ID, '-'), BALANCE FROM "
                   "WELLSITEREPORT_VENDOR_PERIOD('201', '%', '10', 'P', '2026-12-01', '2026-12-31') WHERE PROD_NAME = 'PAC LV'"),
              (std::vector<std::string>{"-|8"}));

    // The warehouse's sites also hold the 20 BARITE that D/T 1002 took to site 202 (Aspen).
    EXPECT_EQ(Rows("SELECT TICKET_ID, DTCREDIT, CTDEBIT, FTCREDIT, LSD_START, LSD_END, BAL, HOUSE_BAL, CUST_BAL FROM "
                   "TICKETHOUSESITEPROD_S_REPORT('BARITE', 40, 1, 1, 10, '2026-11-20', '2026-11-30')"),
              (std::vector<std::string>{"NC1000|0|8|0|2026-11-26|2026-11-29|32|42|22",
                                        "NF1000|0|0|10|2026-11-26|2026-11-29|22|42|22"}));
    EXPECT_EQ(Rows("SELECT LSD, BAL FROM TICKETHOUSESITEPROD_S_REPORT('BAR%', -1, 1, -1, 10, '2026-11-01', '2026-11-10')"),
              (std::vector<std::string>{"04-12-051-25W4|40"}));

    EXPECT_EQ(Rows("SELECT TICKET_TYPE, STATUS, COALESCE(TT_TICKET_ID, '-') FROM WELLSITETICKETREPORT('201', '%', '10', 'P')"),
              (std::vector<std::string>{"DT|T|NT1000", "CT|T|-", "FT|T|-"}));
    EXPECT_EQ(Scalar("SELECT LSD || '|' || NOLINKS || '|' || DATE_STARTED FROM WELLSITES(1, 10, '04-12%')"),
              "04-12-051-25W4|1|2026-11-03");
}

TEST_F(ReportProcs, TicketReportsFilterByPeriodWarehouseAndMudCompany)
{
    Exec("UPDATE TICKETS SET DATETIMECOMPLETED = '2026-12-02 09:00' WHERE TICKET_UNIQUENUM = 1001");  // issued 11-03
    Exec("UPDATE TICKETS SET DATETIMECOMPLETED = '2026-11-12 09:00' WHERE TICKET_UNIQUENUM = 1002");  // issued 11-10
    Exec("UPDATE TICKETITEMS SET LOTS = 'LOT A-77 / BATCH 5' WHERE TICKET_UNIQUENUM = 1005 AND TICKET_ENTRYNO = 1");
    Exec("UPDATE TICKETITEMS SET LOTS = 'lot b-12' WHERE TICKET_UNIQUENUM = 1001 AND TICKET_ENTRYNO = 2");

    struct Case {
        const char* sql;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        // 1001 was issued on 11-03 and is posted on 12-02 here; adjustment 1012 issued 11-30, posted 12-01.
        {"SELECT TICKET_ID, CREDITQTY FROM TICKETSSTARTEDBEFANDAFTDATE(1, 10, '2026-11-30', '%')", {"ND1000|54", "NA1000|0"}},
        {"SELECT TICKET_ID, CREDITQTY FROM TICKETSSTARTEDBEFANDAFTDATE(1, 10, '2026-11-30', 'CAUSTIC%')", {"ND1000|4"}},
        {"SELECT TICKET_ID FROM TICKETSSTARTEDBEFANDAFTDATE(1, 11, '2026-11-30', '%')", {}},
        // Posted on the end day itself (1012 at 10:00) is not after it, whatever the hour given.
        {"SELECT TICKET_ID FROM TICKETSSTARTEDBEFANDAFTDATE(1, 10, '2026-12-01 08:00', '%')", {"ND1000"}},
        {"SELECT TICKET_TYPE FROM TICKETSUNPOSTEDSTARTANDENDDATE(1, 10, '2026-12-01', '2026-12-31')", {"DP", "CP"}},
        {"SELECT TICKET_TYPE FROM TICKETSUNPOSTEDSTARTANDENDDATE(1, -1, '2026-12-01', '2026-12-31')", {"DL", "DP", "CP", "AP"}},
        {"SELECT TICKET_ID, LINKED, MUD_WARE_ID FROM SEARCH_LOTS(1, 0, 'b-1')", {"ND1000|F|NM"}},
        {"SELECT TICKET_ID FROM SEARCH_LOTS(1, 0, 'a-77')", {}},
        {"SELECT TICKET_ID, LINKED FROM SEARCH_LOTS(1, 1, 'a-77')", {"RD100|T"}},
        {"SELECT COUNT(*) FROM SEARCH_LOTS(2, 1, '%%')", {"2"}},
        {"SELECT TICKET_ID, CUST_NAME, TOTAL FROM TRACK_A_PRODUCT(1, 10, 'BARITE', 40, '2026-12-01', '2026-12-31', 'F')",
         {"ND1000|BOREAL OIL CORP|-40"}},
        {"SELECT TICKET_ID, STCREDIT, BALANCE, QTYNOTPRINTED FROM "
         "WAREMUDSTOCK_IFGROUPS_INTRANSIT('%%', 1, 1, 10, '2026-01-01', '2100-01-01', 'P')",
         {"NS1000|50|50|0", "NS1000|10|10|0"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rows(c.sql), c.rows) << c.sql;
    // The day after the end date starts at midnight, whatever time the end date carries.
    const std::pair<const char*, std::vector<std::string>> postedAround[] = {
        {"2026-12-01 00:00", {"ND1000", "ND1001", "NA1000"}},
        {"2026-11-30 23:59:59", {"ND1000", "NA1000"}},
    };
    for (const auto& [posted, ids] : postedAround) {
        Exec(std::string("UPDATE TICKETS SET DATETIMECOMPLETED = '") + posted + "' WHERE TICKET_UNIQUENUM = 1002");
        EXPECT_EQ(Rows("SELECT TICKET_ID FROM TICKETSSTARTEDBEFANDAFTDATE(1, 10, '2026-11-30 18:00', '%')"), ids) << posted;
    }
    // A lot that starts below a space is a lot; one of spaces alone is none.
    const std::string lots = Scalar("SELECT COUNT(*) FROM SEARCH_LOTS(1, 0, '%%')");
    Exec("UPDATE TICKETITEMS SET LOTS = ASCII_CHAR(9) || 'TAB-5' WHERE TICKET_UNIQUENUM = 1001 AND TICKET_ENTRYNO = 1");
    Exec("UPDATE TICKETITEMS SET LOTS = '   ' WHERE TICKET_UNIQUENUM = 1002 AND TICKET_ENTRYNO = 1");
    EXPECT_EQ(Rows("SELECT TICKET_ID FROM SEARCH_LOTS(1, 0, 'tab-5')"), (std::vector<std::string>{"ND1000"}));
    EXPECT_EQ(std::stoi(Scalar("SELECT COUNT(*) FROM SEARCH_LOTS(1, 0, '%%')")), std::stoi(lots) + 1);
    // The demo's tickets were all entered before the ticket check's date, a new one after it.
    EXPECT_TRUE(Rows("SELECT * FROM TICKETCHECK('2027-01-01')").empty());
    Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, TICKET_ID, POSTED, VOID, HOUSE_UNIQUENUM, MUD_UNIQUENUM, "
         "DATE_ENTERED) VALUES (7022010, 'AP', 'ORDER X', 'F', 'F', 2, 12, '2027-01-02 08:00')");
    EXPECT_EQ(Rows("SELECT HOUSE_NAME, MUD_NAME, ADJUSTMENT, VOID FROM TICKETCHECK('2027-01-01')"),
              (std::vector<std::string>{"GRANDE PRAIRIE TANK FARM|ROCKY DRILLING FLUIDS|T|F"}));
}

// A product is tracked by its stock row's name, or by the line's own name where the line
// has no stock row; a name with a fixed start and one without find the same lines.
TEST_F(ReportProcs, TrackedProductIsFoundByItsStockRowNameOrTheLinesOwn)
{
    Exec("UPDATE TICKETS SET DATETIMECOMPLETED = '2026-12-02 09:00' WHERE TICKET_UNIQUENUM = 1001");
    Exec("UPDATE TICKETITEMS SET PROD_NAME = 'OLD NAME' WHERE TICKET_UNIQUENUM = 1001 AND PROD_NAME = 'BARITE'");
    Exec("UPDATE TICKETITEMS SET PROD_UNIQUENUM = NULL, PROD_NAME = 'BARITE FINE' "
         "WHERE TICKET_UNIQUENUM = 1001 AND PROD_NAME = 'CAUSTIC SODA'");
    const std::vector<std::string> both{"ND1000|BARITE|-40", "ND1000|BARITE FINE|-4"};
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"BARITE", {"ND1000|BARITE|-40"}},
        {"BARITE%", both},
        {"BAR_TE%", both},
        {"%RITE%", both},
        {"B%FINE", {"ND1000|BARITE FINE|-4"}},
        {"%FINE", {"ND1000|BARITE FINE|-4"}},
        {"OLD%", {}},
        {"CAUSTIC%", {}},
    };
    for (const auto& [name, rows] : cases)
        EXPECT_EQ(Rows(std::string("SELECT TICKET_ID, PROD_NAME, TOTAL FROM TRACK_A_PRODUCT(1, 10, '") + name +
                       "', -1, '2026-12-01', '2026-12-31', 'F')"),
                  rows)
            << name;
    // Without a mud company every company's tickets are read, each once; another company's are not its own.
    const std::pair<const char*, std::vector<std::string>> muds[] = {
        {"NULL", both}, {"0", both}, {"-1", both}, {"11", {}}};
    for (const auto& [mud, rows] : muds)
        EXPECT_EQ(Rows(std::string("SELECT TICKET_ID, PROD_NAME, TOTAL FROM TRACK_A_PRODUCT(1, ") + mud +
                       ", '%RITE%', -1, '2026-12-01', '2026-12-31', 'F')"),
                  rows)
            << mud;
}

// The unposted list finds its tickets through an index of open tickets by day: a ticket
// leaves and rejoins it as it is posted, voided or moved, and a missing flag counts as not set.
TEST_F(ReportProcs, UnpostedListFollowsPostingVoidAndDayAsTheyChange)
{
    const std::string dp = Scalar("SELECT TICKET_UNIQUENUM FROM TICKETS WHERE TICKET_TYPE = 'DP' AND HOUSE_UNIQUENUM = 1 "
                                  "AND MUD_UNIQUENUM = 10 AND ISSUEDATE BETWEEN '2026-12-01' AND '2026-12-31'");
    ASSERT_FALSE(dp.empty());
    const std::string december = "SELECT TICKET_TYPE FROM TICKETSUNPOSTEDSTARTANDENDDATE(1, 10, '2026-12-01', '2026-12-31')";
    struct Step {
        const char* set;
        std::vector<std::string> rows;
    };
    const Step steps[] = {
        {"POSTED = NULL", {"DP", "CP"}},
        {"VOID = 'T'", {"CP"}},
        {"VOID = NULL, POSTED = 'T'", {"CP"}},
        {"POSTED = 'P', ISSUEDATE = '2026-12-31'", {"CP", "DP"}},
        {"ISSUEDATE = '2027-01-01'", {"CP"}},
    };
    for (const Step& s : steps) {
        Exec(std::string("UPDATE TICKETS SET ") + s.set + " WHERE TICKET_UNIQUENUM = " + dp);
        EXPECT_EQ(Rows(december), s.rows) << s.set;
    }
    EXPECT_EQ(Rows("SELECT TICKET_TYPE FROM TICKETSUNPOSTEDSTARTANDENDDATE(1, 10, '2027-01-01', '2027-01-01')"),
              (std::vector<std::string>{"DP"}));
}

TEST_F(ReportProcs, APostingPeriodEndsWithTheLastInstantOfItsLastDay)
{
    // Delivery 1001 (issued 11-03) posted at the last tenth of a millisecond of a day or at
    // the next midnight: the day it counts on, by posting time, is its calendar day.
    struct Case {
        const char* posted;
        const char* sql;
        std::vector<std::string> rows;
    };
    const char* summary = "SELECT TICKET_UNIQUENUM FROM TICKET_SUMMARY('1', '%%', %s, 1, 'DT', 'DP', '', '', '', '', '', "
                          "'', '', 'F') WHERE TICKET_UNIQUENUM = 1001";
    const Case cases[] = {
        {"2026-11-30 23:59:59.9999", "'2026-11-01', '2026-11-30'", {"1001"}},
        {"2026-11-30 23:59:59.9999", "'2026-12-01', '2026-12-31'", {}},
        {"2026-12-01 00:00:00", "'2026-11-01', '2026-11-30'", {}},
        {"2026-12-01 00:00:00", "'2026-12-01', '2026-12-01'", {"1001"}},
    };
    for (const Case& c : cases) {
        Exec(std::string("UPDATE TICKETS SET DATETIMECOMPLETED = '") + c.posted + "' WHERE TICKET_UNIQUENUM = 1001");
        char sql[400];
        std::snprintf(sql, sizeof sql, summary, c.sql);
        EXPECT_EQ(Rows(sql), c.rows) << c.posted << " " << c.sql;
        // Started on or before 11-30 and finished after it: only when posted from midnight on.
        EXPECT_EQ(Rows("SELECT TICKET_ID FROM TICKETSSTARTEDBEFANDAFTDATE(1, 10, '2026-11-30', '%') "
                       "WHERE TICKET_UNIQUENUM = 1001").size(),
                  std::string(c.posted) < "2026-12" ? 0u : 1u)
            << c.posted;
    }
}

TEST_F(ReportProcs, VoidReportAndInTransitFollowVoidsAndReceipts)
{
    const std::string voids = std::string("SELECT TICKET_ID, VOID_STATUS, WAREHOUSE_NAME FROM VOIDREPORT_CES(1, -1, 10, ") +
                              kAllTime + ")";
    EXPECT_TRUE(Rows(voids).empty());
    Exec("SELECT * FROM W_VOID_TICKET(1002)");
    EXPECT_EQ(Rows(voids), (std::vector<std::string>{"ND1001|T|NISKU WAREHOUSE"}));
    EXPECT_TRUE(Rows(std::string("SELECT * FROM VOIDREPORT_CES(1, 2, 10, ") + kAllTime + ")").empty());
    Exec("SELECT * FROM W_UNVOID_TICKET(1002)");
    EXPECT_TRUE(Rows(voids).empty());

    // The transfer leaves transit once its receipt is posted.
    const std::string transit = std::string("SELECT PROD_NAME FROM WAREMUDSTOCK_IFGROUPS_INTRANSIT('%%', 1, -1, 10, ") +
                                kAllTime + ", 'P')";
    EXPECT_EQ(Rows(transit), (std::vector<std::string>{"BARITE", "SODA ASH"}));
    Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, VOID, HOUSE_UNIQUENUM, MUD_UNIQUENUM, "
         "REF_TICKET_UNIQUENUM) VALUES (7022020, 'MP', 'F', 'F', 2, 10, 1011)");
    Exec("SELECT * FROM W_FINAL_POST(7022020, 'MR')");
    EXPECT_TRUE(Rows(transit).empty());
}

TEST_F(ReportProcs, PrintProceduresGiveTheTicketsLinesAndHeader)
{
    // Dangerous lines apart from the others; every line once.
    EXPECT_EQ(Rows("SELECT PROD_NAME, CREDITQUANTITY, UN FROM W_GETTICKETPRINTITEMS('T', 1001, 'T')"),
              (std::vector<std::string>{"CAUSTIC SODA|4|1823"}));
    EXPECT_EQ(Rows("SELECT PROD_NAME, TOTALWEIGHT FROM W_GETTICKETPRINTITEMS('A', 1001, 'F')"),
              (std::vector<std::string>{"BARITE|1927", "PAC LV|1927"}));
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM W_GETTICKETPRINTITEMS('B', 1001, 'F')"), (std::vector<std::string>{"1"}));

    EXPECT_EQ(Scalar("SELECT TICKET_ID || '|' || FROM_HOUSE_NAME || '|' || DEST_HOUSE_NAME || '|' || MUD_WARE_ID "
                     "|| '|' || COALESCE(MR_TICKET_HEADER, '-') FROM ST_TICKET_HEADER(1011)"),
              "NS1000|NISKU WAREHOUSE|GRANDE PRAIRIE TANK FARM|NM|-");

    // Lines of this test's own in place of the demo's.
    Exec("DELETE FROM TICKETSERVICES WHERE TICKET_UNIQUENUM IN (1015, 1016)");
    Exec("INSERT INTO TICKETSERVICES (TICKET_UNIQUENUM, TICKET_ENTRYNO, SERV_UNIQUENUM, SERV_QTY) VALUES (1015, 2, 703, 1)");
    Exec("INSERT INTO TICKETSERVICES (TICKET_UNIQUENUM, TICKET_ENTRYNO, SERV_UNIQUENUM, SERV_QTY, SERV_PRICE) "
         "VALUES (1015, 1, 701, 3, 120)");
    // The desk stores the ticket's total with its lines; without one the lines are summed.
    Exec("UPDATE TICKETS SET TOTALPRICE = NULL WHERE TICKET_UNIQUENUM = 1015");
    EXPECT_EQ(Rows("SELECT SERV_NAME, SERV_TOTAL, TOTALPRICE, REF_TICKET_ID, LSDSOLDTO FROM TTTICKETPRINTITEMS(1015)"),
              (std::vector<std::string>{"HOURLY TRUCKING|360|395|ND1000|04-12-051-25W4",
                                        "FUEL SURCHARGE|35|395|ND1000|04-12-051-25W4"}));
    Exec("INSERT INTO TICKETSERVICES (TICKET_UNIQUENUM, TICKET_ENTRYNO, SERV_UNIQUENUM, SERV_QTY) VALUES (1016, 1, 704, 2)");
    EXPECT_EQ(Rows("SELECT SERV_NAME, SERV_TOTAL, HOUSE_NAME, CUST_NAME FROM VTTICKETPRINTITEMS(1016)"),
              (std::vector<std::string>{"VAN RENTAL DAILY|190|NISKU WAREHOUSE|ASPEN ENERGY LTD"}));

    // Prepared tickets get order numbers of their own; a final type shows its next number.
    const std::string a = Scalar("SELECT TICKET_ID FROM W_GETTICKETNO(1, 10, 'TP')");
    const std::string b = Scalar("SELECT TICKET_ID FROM W_GETTICKETNO(1, 10, 'VP')");
    EXPECT_EQ(a.substr(0, 6), "ORDER ");
    EXPECT_NE(a, b);
    EXPECT_EQ(Scalar("SELECT TICKET_ID FROM W_GETTICKETNO(1, 10, 'DT')"),
              Scalar("SELECT TICKET_ID FROM W_GET_NEXT_TICKETNO(1, 10, 'DT', 'F')"));
    EXPECT_EQ(Rows("SELECT SHIPTOSITE_UNIQUENUM, TOTALPRICE FROM RPT_SERVICE_SITES('T', 1, 0, '%')"),
              (std::vector<std::string>{"201|395"}));
    EXPECT_TRUE(Rows("SELECT * FROM RPT_SERVICE_SITES('T', 2, 0, '%')").empty());
    EXPECT_EQ(Rows("SELECT SHIPTOSITE_UNIQUENUM FROM RPT_SERVICE_SITES('T', 2, 1, '04%')"), (std::vector<std::string>{"201"}));
}

TEST_F(ReportProcs, StockReportsTotalWhatTheTicketsMoved)
{
    // Posted on the day after issue (see SetUp): MR 1009 +200 BARITE on 11-02, D/T 1001 -40 on 11-04,
    // S/T 1011 -50 on 11-16, C/T 1006 +8 on 11-26; field transfer 1008 moves no warehouse stock.
    struct Case {
        const char* sql;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"SELECT TICKET_ID, MRDEBIT, DTCREDIT, STCREDIT, CTDEBIT, OPENBALANCE, BALANCE FROM "
         "MONTHLYREP_A_UNITWEIGHT('BARITE', 40, 1, 1, 10, '2026-11-01', '2026-11-30', 'P')",
         {"NM1000|200|0|0|0|300|500", "ND1000|0|40|0|0|300|460", "NS1000|0|0|50|0|300|410", "NC1000|0|0|0|8|300|418"}},
        // Before the period only: one line without a ticket carries the balance.
        {"SELECT COALESCE(TICKET_ID, '-'), OPENBALANCE, BALANCE FROM "
         "MONTHLYREP_A_UNITWEIGHT('BARITE', 40, 1, 1, 10, '2026-12-01', '2026-12-31', 'P')", {"-|418|418"}},
        {"SELECT PROD_NAME, OPENBALANCE, MRDEBIT, DTCREDIT, STCREDIT, CTDEBIT, ATDEBIT, BALANCE FROM "
         "MONTHLYREP_A_SUM('%%', 1, 1, 10, '2026-11-10', '2026-12-31', 'P') WHERE PROD_NAME IN ('BARITE', 'LIME')",
         {"BARITE|460|0|0|50|8|0|418", "LIME|120|0|0|0|0|-2|118"}},
        {"SELECT HOUSE_NAME, OPENBALANCE, MRDEBIT, DTCREDIT, STCREDIT, CTDEBIT, BALANCE FROM "
         "MOVED_A_PRODUCT_SUM('BARITE', 'BAR40', 40, 1, 1, 10, '2026-11-03', '2026-11-30', 'P')",
         {"GRANDE PRAIRIE TANK FARM|60|0|0|0|0|60", "NISKU WAREHOUSE|500|0|40|50|8|418"}},
        {"SELECT PROD_NAME, QTY_ONHAND FROM GETMUDSTOCK_IFGROUPS(1, 10, 1, 0, 0, '2026-11-10', 1) "
         "WHERE PROD_NAME IN ('BARITE', 'SODA ASH') ORDER BY 1", {"BARITE|460", "SODA ASH|120"}},
        {"SELECT PROD_NAME, TOTAL, WAREID1, INVENTC1, WAREID2, INVENTC2, COALESCE(WAREID3, '-') FROM "
         "WAREMUDSTOCK_IFGROUPS_NEW(10, 1, 0, 0, '2026-01-01', '2026-11-20', '%') WHERE PROD_NAME = 'BARITE'",
         {"BARITE|470|NG|60|NM|410|-"}},
        {"SELECT PROD_NAME, TOTAL, WAREID1, INVENTC1, HOUSE_UNIQUENUM1 FROM "
         "WARESTOCKTRANSFERS_IFGROUPS(1, 10, 1, '2026-11-01', '2026-11-30', 'F')", {"BARITE|50|NG|50|2", "SODA ASH|10|NG|10|2"}},
        {"SELECT PROD_NAME, DT_TOTAL, CT_TOTAL, FDT_TOTAL, FCT_TOTAL, SITE_TOTAL FROM WELLSITEPRODUCTSREPORT(201, 10)",
         {"BARITE|40|8|0|10|22", "CAUSTIC SODA|4|0|0|0|4", "PAC LV|10|2|0|0|8"}},
        {"SELECT MUD_NAME, DTCOUNT, CTCOUNT, STCOUNT, MRCOUNT, DTWEIGHT FROM MOVEDWEIGHTS_BY_MUDCO(1, '2026-11-01', '2026-11-30')",
         {"NORTHERN MUD LTD|2|1|1|1|3927"}},
        {"SELECT PROD_NAME FROM GETSTOCKNOTMOVED('1', 10, '2026-11-01', '2026-11-30', 0, 0) WHERE PROD_NAME LIKE 'PA%'",
         {"PAC R", "PALLET"}},
        {"SELECT TICKET_ID, CREDITALLOCATED, CUST_NAME FROM TICKETSALLOCATED(1, 11, 'BARITE')", {"ORDER 1003|25|PEMBINA PETROLEUM"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rows(c.sql), c.rows) << c.sql;

    // Over all time the monthly summary closes every moved stock row on its on-hand figure.
    for (const std::string& row : Rows("SELECT R.PROD_NAME, R.BALANCE - I.QTY_ONHAND FROM "
                                       "MONTHLYREP_A_SUM('%%', 1, -1, 10, '2000-01-01', '2100-01-01', 'C') R "
                                       "JOIN INVENTORY I ON I.PROD_UNIQUENUM = R.PROD_UNIQUENUM"))
        EXPECT_EQ(row.substr(row.find('|') + 1), "0") << row;
}

// The moved weights are summed per mud company of the tickets; a company whose row is gone
// is shown by the name its tickets kept, and the companies come in the order of their names.
TEST_F(ReportProcs, MovedWeightsSumEachMudCompanysTicketsUnderItsName)
{
    Exec("UPDATE TICKETS SET MUD_UNIQUENUM = 999, MUD_NAME = 'AAA GONE MUD' WHERE TICKET_UNIQUENUM = 1006");
    EXPECT_EQ(Rows("SELECT MUD_NAME, DTCOUNT, CTCOUNT, STCOUNT, MRCOUNT, DTWEIGHT FROM "
                   "MOVEDWEIGHTS_BY_MUDCO(1, '2026-11-01', '2026-11-30')"),
              (std::vector<std::string>{"AAA GONE MUD|0|1|0|0|0", "NORTHERN MUD LTD|2|0|1|1|3927"}));
}

TEST_F(ReportProcs, TicketSummaryOfOneMudCompanyIsItsShareOfEveryMudCompanys)
{
    // One mud company's tickets are read another way than every mud company's: by issue
    // day and by posting day, one warehouse or all, void ones alone, the same rows in order.
    Exec("UPDATE TICKETS SET DATETIMECOMPLETED = '2026-12-01 08:00' WHERE TICKET_UNIQUENUM = 1006");
    Exec("SELECT * FROM W_VOID_TICKET(1002)");
    size_t compared = 0;
    for (const char* house : {"'1'", "'%'"})
        for (const char* mud : {"10", "11"})
            for (int selectOn : {0, 1})
                for (const char* voided : {"F", "T"}) {
                    const std::string args = std::string(house) + ", '%s', '2026-01-01', '2026-12-31', " +
                                             std::to_string(selectOn) + ", 'DT', 'CT', 'MR', 'ST', 'AT', 'PR', 'TT', 'FT', '', '" +
                                             voided + "'";
                    auto summary = [&](const std::string& who) {
                        std::string text = args;
                        text.replace(text.find("%s"), 2, who);
                        return "SELECT * FROM TICKET_SUMMARY(" + text + ")";
                    };
                    const auto one = Rows(summary(mud));
                    EXPECT_EQ(one, Rows(summary("%") + " WHERE MUD_UNIQUENUM = " + mud)) << summary(mud);
                    compared += one.size();
                }
    EXPECT_GT(compared, 10u);
}

TEST_F(ReportProcs, TicketListsFollowKindsDatesAndVoids)
{
    const std::string summary = "SELECT TICKET_ID FROM TICKET_SUMMARY('1', '%', '2026-11-01', '2026-11-30', %d, "
                                "'DT', 'CT', 'MR', '', '', '', '', '', '', '%s')";
    auto run = [&](int selectOn, const char* voided) {
        char sql[400];
        std::snprintf(sql, sizeof sql, summary.c_str(), selectOn, voided);
        return Rows(sql);
    };
    EXPECT_EQ(run(0, "%"), (std::vector<std::string>{"NM1000", "ND1000", "ND1001", "NC1000"}));
    Exec("UPDATE TICKETS SET DATETIMECOMPLETED = '2026-12-01 08:00' WHERE TICKET_UNIQUENUM = 1006");
    EXPECT_EQ(run(1, "%"), (std::vector<std::string>{"NM1000", "ND1000", "ND1001"})) << "by posting day";
    EXPECT_TRUE(run(0, "T").empty());
    Exec("SELECT * FROM W_VOID_TICKET(1002)");
    EXPECT_EQ(run(0, "T"), (std::vector<std::string>{"ND1001"}));
    EXPECT_EQ(Rows("SELECT TICKET_ID, PURCHASEORDER IS NOT NULL FROM MR_HM_SUMMARY('%', '10', '2026-11-01', '2026-11-30')").size(), 1u);
    EXPECT_EQ(Rows("SELECT TICKET_ID FROM ADJUSTREPORT(1, -1, 10, '2026-11-01', '2026-12-31')"),
              (std::vector<std::string>{"NA1000"}));
    // The void delivery and the credit posted in December are not November's.
    EXPECT_EQ(Rows("SELECT DISTINCT TICKET_ID FROM MONTHLYREP_A('%%', 1, 1, 10, '2026-11-01', '2026-11-30', 'Q') ORDER BY 1"),
              (std::vector<std::string>{"ND1000", "NM1000", "NS1000"}));
    EXPECT_EQ(Rows("SELECT LSD, RIG FROM RIGREPORT(10, 1) ORDER BY LSD"),
              (std::vector<std::string>{"04-12-051-25W4|NABORS 22", "10-10-048-25W4|PRECISION 160",
                                        "16-33-049-26W4|PRECISION 151"}));
}

}  // namespace
