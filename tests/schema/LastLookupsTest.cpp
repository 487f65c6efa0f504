// The desk look-ups, the per-customer service summaries and the file and workbook
// exports, run on the demo database as thinserver --create makes it: each returns what
// the demo tables hold.

#include "DemoDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <utility>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// Runs the demo database's look-up and report procedures and compares their rows as text, with
// cells joined by a bar and a null shown as nothing between bars. Tests change the demo rows
// through Exec and read them back through Query on the same connection. Within a test the changes
// add up, so the order of its statements and cases is part of what it expects.
class LastLookups : public DemoCopyTest {
protected:
    Texts Query(const std::string& sql) { return QueryRows(*att, sql); }
    // Takes the connection as an argument, for checking what a second connection sees.
    static Texts Query(FbAttachment& on, const std::string& sql) { return QueryRows(on, sql); }
};

// One row of a test table. The rows in expected must match in order as well as content. Loops that
// run prepare look at its first character, so it may be empty but must not be null. What it
// changes stays in force for the cases after it.
struct Case {
    const char* what;
    const char* prepare; // run first, may be empty
    const char* sql;
    Texts expected;
};

TEST_F(LastLookups, DeskLookupsReturnWhatTheTablesHold)
{
    // Several cases sit right on a limit. Of the four tanks, 9003 is inactive and 9004 belongs to
    // warehouse 1, so two remain. Tickets shipped to site 202 are dated 121 days back and those to
    // 201 exactly 120, so the limit of 120 days is itself included. Where two calls are joined by
    // UNION ALL, the single expected row shows that one of them returned nothing. RDB$DATABASE
    // holds one row, which makes it a source for constant rows.
    const Case cases[] = {
        {"register: the companies in use whose name matches, active ones: customer and supplier", "",
         "SELECT MUD_NAME, ADDRESS, HAS_STOCK FROM GETCUSTOMERS('1', '10', '%%', 'B%', 'T')",
         {"BAROID CANADA SUPPLY|90 INDUSTRIAL RD|", "BOREAL OIL CORP|140 5 AVE SW|"}},
        {"register: a deactivated customer only when all statuses are asked for",
         "UPDATE MUDCOMPANIES SET MUD_STATUS = 'F' WHERE MUD_UNIQUENUM = 21",
         "SELECT MUD_NAME FROM GETCUSTOMERS('1', '10', '%%', 'A%', 'T') UNION ALL "
         "SELECT MUD_NAME FROM GETCUSTOMERS('1', '10', '%%', 'A%', '%')",
         {"ASPEN ENERGY LTD"}},
        {"site editor: the customer key in the mud company place names that customer", "",
         "SELECT MUD_UNIQUENUM, CITY, POSTALCODE FROM GETCUSTOMERS('1', '22', '%%', '%', '%')",
         {"22|EDSON|T2P 3H5"}},
        {"suppliers: the mud company's wholesalers", "",
         "SELECT WHOLE_UNIQUENUM, WHOLE_NAME FROM GETSUPPLIERS(1, 10)", {"40|WESTERN BARITE SUPPLY"}},
        {"companies in use: tickets, stock or a warehouse; a customer without tickets is free", "",
         "SELECT M.MUD_UNIQUENUM, U.IS_USED FROM MUDCOMPANIES M CROSS JOIN MUDCOMPANY_IS_USED(M.MUD_UNIQUENUM) U "
         "WHERE M.MUD_UNIQUENUM IN (10, 12, 20, 24, 30) ORDER BY 1",
         {"10|1", "12|1", "20|1", "24|0", "30|0"}},
        {"a ticket locked as processed is reported, others not",
         "UPDATE TICKETS SET PROCESS_LOCK = 'T' WHERE TICKET_UNIQUENUM = 1005",
         "SELECT TICKET_UNIQUENUM FROM LOCKED_TICKET_CHECK(1005) UNION ALL "
         "SELECT TICKET_UNIQUENUM FROM LOCKED_TICKET_CHECK(1001)",
         {"1005"}},
        {"printed but not posted: the listed pick list once printed; a posted ticket never",
         "UPDATE TICKETS SET PRINTED = 'T' WHERE TICKET_UNIQUENUM = 1003",
         "SELECT TICKET_UNIQUENUM, TICKET_TYPE FROM GETPRINTEDBUTUNPOSTED(1003) UNION ALL "
         "SELECT TICKET_UNIQUENUM, TICKET_TYPE FROM GETPRINTEDBUTUNPOSTED(1001)",
         {"1003|DL"}},
        {"tanks that can be started: active and empty ones of the warehouse",
         "INSERT INTO TANKS (TANK_UNIQUENUM, HOUSE_UNIQUENUM, TANK_NAME, TANK_STATUS, QTY_MAX) "
         "SELECT 9001, 2, 'TANK A', 'T', 500 FROM RDB$DATABASE UNION ALL "
         "SELECT 9002, 2, 'TANK B', 'T', 500 FROM RDB$DATABASE UNION ALL "
         "SELECT 9003, 2, 'TANK C', 'F', 500 FROM RDB$DATABASE UNION ALL "
         "SELECT 9004, 1, 'TANK D', 'T', 500 FROM RDB$DATABASE",
         "SELECT TANK_UNIQUENUM, TANK_NAME, MUD_NAME FROM GET_TANKS_MUDCO_FOR_PRODUCT(2, 12, 'T')",
         {"9001|TANK A|ROCKY DRILLING FLUIDS", "9002|TANK B|ROCKY DRILLING FLUIDS"}},
        {"oil company active sites: first supplied within 120 days, not completed",
         "UPDATE TICKETS SET ISSUEDATE = IIF(SHIPTOSITE_UNIQUENUM = 202, CURRENT_DATE - 121, CURRENT_DATE - 120) "
         "WHERE SHIPTOSITE_UNIQUENUM IN (201, 202)",
         "SELECT OIL_CO, LSD, MUD_NAME FROM OILCO_ACTIVE_SITES_REP WHERE LSD IN ('04-12-051-25W4', '16-33-049-26W4')",
         {"BOREAL OIL CORP|04-12-051-25W4|NORTHERN MUD LTD"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (*c.prepare)
            Exec(c.prepare);
        EXPECT_EQ(Query(c.sql), c.expected);
    }
    // The tanks case made one tank hold a product: it is no longer offered.
    Exec("UPDATE TANKS SET PROD_NAME = 'BARITE', MUD_UNIQUENUM = 12 WHERE TANK_UNIQUENUM = 9001");
    // Both tanks were offered in the loop above. Now 9001 has a product and only 9002 is left.
    EXPECT_EQ(Query("SELECT TANK_UNIQUENUM FROM GET_TANKS_MUDCO_FOR_PRODUCT(2, 12, 'T')"), Texts{"9002"});
}

// The customer link procedure sets or ends a supplier's link and says whether it stands;
// the site list of a ticket gives each site it names once.
TEST_F(LastLookups, SupplierLinksAndATicketsSites)
{
    // Left open at the end: the loop appends the supplier's key to it.
    const std::string links = "SELECT COUNT(*) FROM MUDCOMPANY_SUPPLIERS WHERE MUD_UNIQUENUM = 10 AND SUP_UNIQUENUM = ";
    // The steps form one sequence, each starting from the link the one before left. The row count
    // goes 1, 0, 0, 1, 1, 0. A null status reads without changing, and the last step asks for T
    // but gets F back, so the answer tells the state reached and not the one asked for.
    const struct {
        const char* what;
        const char* call;  // arguments of MUDCOMPANY_SUP_LINK_UPDATE
        const char* status;
        const char* rows;  // link rows afterwards
    } steps[] = {
        {"a standing link, only read", "10, 30, NULL", "10|30|T", "1"},
        {"ended", "10, 30, 'F'", "10|30|F", "0"},
        {"ended again: nothing to end", "10, 30, 'F'", "10|30|F", "0"},
        {"linked, lower case asks the same", "10, 30, 't'", "10|30|T", "1"},
        {"linked twice: still one row", "10, 30, 'T'", "10|30|T", "1"},
        {"a key that names no company is not linked", "10, 999999, 'T'", "10|999999|F", "0"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(Query(std::string("SELECT MUD_UNIQUENUM, SUP_UNIQUENUM, SUP_MUD_STATUS FROM "
                                    "MUDCOMPANY_SUP_LINK_UPDATE(") + s.call + ")"),
                  Texts{s.status});
        // Cuts the supplier's key out of the expected status. In 10|999999|F the key starts at 3
        // and the last bar is at 9, so six characters are taken. The fixed 3 holds as long as the
        // first key has two digits.
        EXPECT_EQ(Query(links + std::string(s.status).substr(3, std::string(s.status).rfind('|') - 3)),
                  Texts{s.rows});
    }

    const std::string sites = "SELECT SITE_UNIQUENUM, LSD, HOUSE_UNIQUENUM, MUD_UNIQUENUM, TICKET_UNIQUENUM FROM PRINT_ALL";
    // Sold to and shipped to the same site: once.
    EXPECT_EQ(Query(sites + "(1001)"), Texts{"201|04-12-051-25W4|1|10|1001"});
    // The sold-to site stays 201, so the ticket now names three different sites and must give
    // three rows.
    Exec("UPDATE TICKETS SET ORIGSITE_UNIQUENUM = 203, SHIPTOSITE_UNIQUENUM = 202 WHERE TICKET_UNIQUENUM = 1001");
    EXPECT_EQ(Query("SELECT SITE_UNIQUENUM FROM PRINT_ALL(1001) ORDER BY 1"), (Texts{"201", "202", "203"}));
    // A ticket without sites, and no ticket.
    EXPECT_TRUE(Query(sites + "(1009)").empty());
    EXPECT_TRUE(Query(sites + "(999999)").empty());
}

// Both copy procedures are run twice with the same arguments. The first run must report what it
// made and the second must report 0, with the tables read afterwards to confirm it.
TEST_F(LastLookups, SiteAndStockCopiesAreMadeOnce)
{
    // A site of the linked warehouse comes over with its columns and links to its origin.
    EXPECT_EQ(Query("SELECT STATUS FROM DUPLICATE_LSD(205, 1)"), Texts{"1"});
    // The copy from the call above stands, so nothing is added. The query below would show a third
    // row if it were.
    EXPECT_EQ(Query("SELECT STATUS FROM DUPLICATE_LSD(205, 1)"), Texts{"0"});
    // Only the copy in warehouse 1 carries an origin, 205. The source has none, which COALESCE
    // turns into 0. The customer, well name and rig are the same on both.
    EXPECT_EQ(Query("SELECT HOUSE_UNIQUENUM, WELLNAME, RIG, CUST_UNIQUENUM, COALESCE(ORIGSITE_UNIQUENUM, 0) FROM SITES "
                    "WHERE LSD = '02-15-071-06W6' ORDER BY HOUSE_UNIQUENUM"),
              (Texts{"1|KIT CREEK 2-15|HORIZON 12|22|205", "2|KIT CREEK 2-15|HORIZON 12|22|0"}));
    // The third answer, -1, keeps a key that gives nothing to copy apart from 0, a copy that
    // already stands.
    EXPECT_EQ(Query("SELECT STATUS FROM DUPLICATE_LSD(999, 1)"), Texts{"-1"});

    // The receiving warehouse gets the products it lacks, at zero; a second run adds none.
    const Texts lacking = Query(
        "SELECT COUNT(*) FROM INVENTORY I WHERE I.HOUSE_UNIQUENUM = 1 AND I.MUD_UNIQUENUM = 10 AND NOT EXISTS "
        "(SELECT 1 FROM INVENTORY J WHERE J.HOUSE_UNIQUENUM = 2 AND J.MUD_UNIQUENUM = 10 AND J.PROD_NAME = I.PROD_NAME "
        "AND J.PROD_CODE = I.PROD_CODE AND J.UNITWEIGHT = I.UNITWEIGHT)");
    // If nothing were lacking, a procedure that did nothing would pass the checks below.
    ASSERT_NE(lacking, Texts{"0"});
    // The status is the number of products added, so it must equal the count taken before the run.
    // That count matches products by name, code and unit weight, not by key.
    EXPECT_EQ(Query("SELECT STATUS FROM POPULATE_DUP_INVENTORY('1', '10', '2', '10')"), lacking);
    EXPECT_EQ(Query("SELECT STATUS FROM POPULATE_DUP_INVENTORY('1', '10', '2', '10')"), Texts{"0"});
    // The entry date picks out the rows made by this run. Absolute values are summed so that a
    // plus and a minus cannot cancel out and pass for zero stock.
    EXPECT_EQ(Query("SELECT COUNT(*), SUM(ABS(QTY_ONHAND) + ABS(QTY_ALLOCATED) + ABS(QTY_SOLD)) FROM INVENTORY "
                    "WHERE HOUSE_UNIQUENUM = 2 AND MUD_UNIQUENUM = 10 AND DATE_ENTERED >= CURRENT_DATE")
                  .front(),
              lacking.front() + "|0");
}

// Two tickets get known service lines, and every summary is checked against sums done by hand: 3 x
// 125 + 35 = 410 for the truck ticket and 2 x 95 = 190 for the van ticket.
TEST_F(LastLookups, ServiceSummariesTotalTheServiceLines)
{
    // The posted truck ticket of BOREAL and the van ticket of ASPEN, posted here, with lines.
    Exec("SELECT * FROM W_FINAL_POST(1016, 'VT')");
    // A fixed completion time inside the period queried below, so the result does not hang on the
    // day the test runs.
    Exec("UPDATE TICKETS SET DATETIMECOMPLETED = '2026-11-12 10:00:00' WHERE TICKET_UNIQUENUM = 1016");
    Exec("DELETE FROM TICKETSERVICES WHERE TICKET_UNIQUENUM IN (1015, 1016)");  // the demo's lines
    Exec("INSERT INTO TICKETSERVICES (TICKET_UNIQUENUM, TICKET_ENTRYNO, SERV_UNIQUENUM, SERV_NAME, SERV_QTY, SERV_PRICE) "
         "SELECT 1015, 1, 701, 'HOURLY TRUCKING', 3, 125 FROM RDB$DATABASE UNION ALL "
         "SELECT 1015, 2, 703, 'FUEL SURCHARGE', 1, 35 FROM RDB$DATABASE UNION ALL "
         "SELECT 1016, 1, 704, 'VAN RENTAL DAILY', 2, 95 FROM RDB$DATABASE");
    // Warehouse and period, shared by the summaries. The bracket is left open for each query to
    // add its name pattern and close it.
    const std::string period = "(1, 0, '2026-11-01', '2026-12-31', ";
    // The running total follows the order of the rows: FUEL SURCHARGE comes first with 35, then
    // HOURLY TRUCKING adds 375 and reaches 410. A changed sort order would change ACC_TOTAL even
    // with every TOTAL right.
    const Case cases[] = {
        {"truck tickets of the customer", "",
         "SELECT HOUSE_NAME, TTPREFIX, CUST_NAME, TOTAL, ACC_TOTAL, LSD, WELLCOMPLETED FROM GET_CUSTOMERS_TT",
         {"NISKU WAREHOUSE|NT|BOREAL OIL CORP|410|410|04-12-051-25W4|F"}},
        {"truck services of the customer with the running total", "",
         "SELECT SERVICE, TOTAL, ACC_TOTAL FROM GET_CUSTOMERS_SERVICES_TT",
         {"FUEL SURCHARGE|35|35", "HOURLY TRUCKING|375|410"}},
        {"van tickets", "", "SELECT CUST_NAME, TOTAL, LSD FROM GET_CUSTOMERS_VT",
         {"ASPEN ENERGY LTD|190|16-33-049-26W4"}},
        {"van services", "", "SELECT SERVICE, TOTAL, ACC_TOTAL FROM GET_CUSTOMERS_SERVICES_VT",
         {"VAN RENTAL DAILY|190|190"}},
    };
    // This loop completes each case's SQL with the period and does not run prepare.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Query(std::string(c.sql) + period + "'%')"), c.expected);
    }
    // The customer list of the summaries, and a period before the tickets.
    EXPECT_EQ(Query("SELECT DISTINCT CUST_NAME FROM GET_CUSTOMERS_TT" + period + "'B%')"), Texts{"BOREAL OIL CORP"});
    // The period ends the day before November, so neither ticket falls in it.
    EXPECT_TRUE(Query("SELECT * FROM GET_CUSTOMERS_TT(1, 0, '2026-01-01', '2026-10-31', '%')").empty());

    // The monthly files: one line per service line with the ticket's header.
    EXPECT_EQ(Query("SELECT CUST_NAME, LSD, VEH_ID, SERV_NAME, SERV_TOTAL, TOTALPRICE "
                    "FROM TTTICKETPRINTITEMSTOFILE(1, '2026-11-01', '2026-12-31')"),
              (Texts{"BOREAL OIL CORP|04-12-051-25W4||HOURLY TRUCKING|375|410",
                    "BOREAL OIL CORP|04-12-051-25W4||FUEL SURCHARGE|35|410"}));
    EXPECT_EQ(Query("SELECT CUST_NAME, SERV_NAME, SERV_QTY FROM VTTICKETPRINTITEMSTOFILE(1, '2026-11-01', '2026-12-31')"),
              Texts{"ASPEN ENERGY LTD|VAN RENTAL DAILY|2"});
    // The same period for warehouse 2 gives no lines, so the first argument does limit the file.
    EXPECT_TRUE(Query("SELECT * FROM TTTICKETPRINTITEMSTOFILE(2, '2026-11-01', '2026-12-31')").empty());
    // A customer without a name, listed first, keeps its running total.
    Exec("UPDATE TICKETS SET CUST_NAME = NULL, CUST_UNIQUENUM = NULL WHERE TICKET_UNIQUENUM = 1015");
    // The null name comes out as an empty first cell, and the row is still there with its full
    // total.
    EXPECT_EQ(Query("SELECT CUST_NAME, TOTAL, ACC_TOTAL FROM GET_CUSTOMERS_TT" + period + "'%')"), Texts{"|410|410"});
    EXPECT_EQ(Query("SELECT SERVICE, TOTAL, ACC_TOTAL FROM GET_CUSTOMERS_SERVICES_TT" + period + "'%')"),
              (Texts{"FUEL SURCHARGE|35|35", "HOURLY TRUCKING|375|410"}));
}

TEST_F(LastLookups, ServiceTotalsAddTheirLinesInEntryOrder)
{
    // Three lines of one service written last to first: added in entry order they give
    // another last digit than added as the rows were written.
    ASSERT_EQ(Query("SELECT IIF(1e-1 + 2e-1 + 3e-1 = 3e-1 + 2e-1 + 1e-1, 'same', 'differ') FROM RDB$DATABASE"),
              Texts{"differ"});
    // The demo's own lines would add to the totals and hide the last digit being tested.
    Exec("DELETE FROM TICKETSERVICES WHERE TICKET_UNIQUENUM IN (1015, 1016)");
    // Each pair holds the ticket and entry number, then the amount. Entry 3 is inserted first and
    // entry 1 last, so reading in stored order adds them the wrong way round.
    const std::pair<const char*, const char*> lines[] = {{"1015, 3", "3e-1"}, {"1015, 2", "2e-1"}, {"1015, 1", "1e-1"}};
    for (const auto& [key, total] : lines)
        Exec(std::string("INSERT INTO TICKETSERVICES (TICKET_UNIQUENUM, TICKET_ENTRYNO, SERV_UNIQUENUM, SERV_NAME, "
                         "SERV_TOTAL) VALUES (") + key + ", 701, 'HOURLY TRUCKING', " + total + ")");
    // Each service's total against the sum written in the order the lines must be added.
    const auto summary = [this](const std::string& hourly) {
        // The comparison is made inside the database on the full double, because a total turned
        // into text could lose the digit that differs. A mismatch returns the total itself, so the
        // failure shows the value. The fuel line is always measured against 35.
        return Query("SELECT CUST_NAME, SERVICE, IIF(TOTAL = IIF(SERVICE = 'FUEL SURCHARGE', 35, " + hourly +
                     "), 'in order', CAST(TOTAL AS VARCHAR(30))) "
                     "FROM GET_CUSTOMERS_SERVICES_TT(1, 0, '2026-11-01', '2026-12-31', '%')");
    };
    // One row is expected, as no fuel line exists at this point.
    EXPECT_EQ(summary("1e-1 + 2e-1 + 3e-1"), Texts{"BOREAL OIL CORP|HOURLY TRUCKING|in order"});
    // A ticket that names the same customer by its name alone adds to the same total,
    // whichever other services the customer has.
    Exec("SELECT * FROM W_FINAL_POST(1016, 'VT')");
    // The van ticket becomes a truck ticket that has BOREAL's name but no customer key, while 1015
    // is still tied to the customer.
    Exec("UPDATE TICKETS SET TICKET_TYPE = 'TT', CUST_UNIQUENUM = NULL, CUST_NAME = 'BOREAL OIL CORP', "
         "DATETIMECOMPLETED = '2026-11-12 10:00:00' WHERE TICKET_UNIQUENUM = 1016");
    // Adds a fourth hourly line of 0.7 and the one fuel line, so BOREAL now has a service that
    // ticket 1015 lacks.
    Exec("INSERT INTO TICKETSERVICES (TICKET_UNIQUENUM, TICKET_ENTRYNO, SERV_UNIQUENUM, SERV_NAME, SERV_TOTAL) "
         "SELECT 1016, 1, 701, 'HOURLY TRUCKING', 7e-1 FROM RDB$DATABASE UNION ALL "
         "SELECT 1016, 2, 703, 'FUEL SURCHARGE', 35 FROM RDB$DATABASE");
    // Adding two doubles gives the same result either way round, so this is the sum of 1015's
    // three lines with 1016's 0.7 added last.
    EXPECT_EQ(summary("7e-1 + (1e-1 + 2e-1 + 3e-1)"),
              (Texts{"BOREAL OIL CORP|FUEL SURCHARGE|in order", "BOREAL OIL CORP|HOURLY TRUCKING|in order"}));
    // Two customers named on their tickets alone keep their own totals.
    Exec("UPDATE TICKETS SET CUST_UNIQUENUM = NULL, CUST_NAME = 'BOREAL OIL CORP' WHERE TICKET_UNIQUENUM = 1015");
    // Neither ticket has a customer key now, so the name alone must keep them apart.
    Exec("UPDATE TICKETS SET CUST_NAME = 'WALK IN' WHERE TICKET_UNIQUENUM = 1016");
    // Order of addition no longer matters here, so the amounts are rounded to two places. The
    // running total starts again with each customer: BOREAL ends at 0.60, and WALK IN goes from
    // 35.00 to 35.70 without it.
    EXPECT_EQ(Query("SELECT CUST_NAME, SERVICE, CAST(TOTAL AS NUMERIC(9, 2)), CAST(ACC_TOTAL AS NUMERIC(9, 2)) "
                    "FROM GET_CUSTOMERS_SERVICES_TT(1, 0, '2026-11-01', '2026-12-31', '%')"),
              (Texts{"BOREAL OIL CORP|HOURLY TRUCKING|0.60|0.60", "WALK IN|FUEL SURCHARGE|35.00|35.00",
                     "WALK IN|HOURLY TRUCKING|0.70|35.70"}));
}

// Follows one ticket through three states: keys without texts, texts that differ from the keys,
// and neither. Each time the exported line must show the ticket's own text first, then what the
// key leads to, then nothing.
TEST_F(LastLookups, ServiceLinesFileTakesWhatALineOrTicketLacksFromItsRows)
{
    // A truck ticket that names its reference, customer, truck, driver and carrier by key
    // alone, a service line by its service alone beside one with texts of its own.
    Exec("DELETE FROM TICKETSERVICES WHERE TICKET_UNIQUENUM = 1015");
    // No type, name or price is given, so these must come from service 701: its price of 125 times
    // 2 makes 250.
    Exec("INSERT INTO TICKETSERVICES (TICKET_UNIQUENUM, TICKET_ENTRYNO, SERV_UNIQUENUM, SERV_QTY) VALUES (1015, 1, 701, 2)");
    // Has a key to service 703 as well, but its own type, name and price of 40 must be kept.
    Exec("INSERT INTO TICKETSERVICES (TICKET_UNIQUENUM, TICKET_ENTRYNO, SERV_UNIQUENUM, SERV_TYPE, SERV_NAME, SERV_QTY, "
         "SERV_PRICE) VALUES (1015, 2, 703, 'X', 'OWN SERVICE', 1, 40)");
    // Clears the texts and sets the keys. The reference points at ticket 1016, whose id is then
    // expected in the file.
    Exec("UPDATE TICKETS SET REF_TICKET_ID = NULL, REF_TICKET_UNIQUENUM = 1016, CUST_NAME = NULL, CUST_UNIQUENUM = 20, "
         "TRUCK_UNIQUENUM = 602, DRIVER_NAME = NULL, DRIVER_UNIQUENUM = 502, CARRIER_NAME = NULL, CARRIER_UNIQUENUM = 402 "
         "WHERE TICKET_UNIQUENUM = 1015");
    // The query is run again after each change. Checks that use the first row rely on the lines
    // coming in entry order.
    const std::string file = "SELECT REF_TICKET_ID, CUST_NAME, VEH_ID, DRIVER_NAME, CARRIER_NAME, SERV_TYPE, SERV_NAME, "
                             "SERV_PRICE, SERV_TOTAL FROM TTTICKETPRINTITEMSTOFILE(1, '2026-11-01', '2026-12-31')";
    EXPECT_EQ(Query(file), (Texts{"ORDER 1016|BOREAL OIL CORP|T-102|SANDRA KOWALSKI|NORTHERN HAULING LTD|T|HOURLY TRUCKING|125|250",
                                  "ORDER 1016|BOREAL OIL CORP|T-102|SANDRA KOWALSKI|NORTHERN HAULING LTD|X|OWN SERVICE|40|40"}));
    // The ticket's total takes the service's price for the line without one.
    EXPECT_EQ(Query("SELECT TOTAL FROM GET_CUSTOMERS_TT(1, 0, '2026-11-01', '2026-12-31', '%')"), Texts{"290"});
    // The ticket's own texts win over its keys; without a key nothing is found.
    Exec("UPDATE TICKETS SET REF_TICKET_ID = 'OWN REF', CUST_NAME = 'OWN CUSTOMER', DRIVER_NAME = 'OWN DRIVER', "
         "CARRIER_NAME = 'OWN CARRIER', TRUCK_UNIQUENUM = NULL WHERE TICKET_UNIQUENUM = 1015");
    // The truck has no text among the changed columns, so clearing its key leaves the vehicle cell
    // empty. The service cells are as before.
    EXPECT_EQ(Query(file).front(), "OWN REF|OWN CUSTOMER||OWN DRIVER|OWN CARRIER|T|HOURLY TRUCKING|125|250");
    Exec("UPDATE TICKETS SET REF_TICKET_ID = NULL, REF_TICKET_UNIQUENUM = NULL, CUST_NAME = NULL, CUST_UNIQUENUM = NULL, "
         "DRIVER_NAME = NULL, DRIVER_UNIQUENUM = NULL, CARRIER_NAME = NULL, CARRIER_UNIQUENUM = NULL "
         "WHERE TICKET_UNIQUENUM = 1015");
    Exec("UPDATE TICKETSERVICES SET SERV_UNIQUENUM = NULL WHERE TICKET_UNIQUENUM = 1015 AND TICKET_ENTRYNO = 1");
    // Eight empty cells, then a total of 0: the line is still listed, and its total is a number
    // and not a null.
    EXPECT_EQ(Query(file).front(), "||||||||0");
}

// RPT_SERVICE_TICKETS is called twice with the same arguments except the last, T and then N, and
// both must give the same tickets with the same warehouse and customer.
TEST_F(LastLookups, CustomerListsTakeTheTicketsOfTheSummaries)
{
    // The customer lists read the tickets unsorted: the same tickets, warehouses and
    // customers as the summaries, for either family, a name pattern and linked warehouses.
    Exec("SELECT * FROM W_FINAL_POST(1016, 'VT')");
    Exec("UPDATE TICKETS SET DATETIMECOMPLETED = '2026-11-12 10:00:00' WHERE TICKET_UNIQUENUM = 1016");
    // Counts the rows over all six runs, since two empty lists would also compare as equal.
    size_t tickets = 0;
    // Two families times three argument sets. The sets vary the warehouse, the linked-warehouse
    // flag, the start of the period and the name pattern.
    for (const char* family : {"'T'", "'V'"})
        for (const char* args : {"1, 1, '2026-01-01', '2026-12-31', '%'", "1, 0, '2026-01-01', '2026-12-31', 'B%'",
                                 "2, 1, '2000-01-01', '2026-12-31', '%'"}) {
            // Ends without the closing bracket, as the last argument is added at each call.
            const std::string from = std::string("FROM RPT_SERVICE_TICKETS(") + family + ", " + args;
            const std::string columns = "SELECT HOUSE_UNIQUENUM, HOUSE_NAME, TTPREFIX, CUST_UNIQUENUM, CUST_NAME, "
                                        "TICKET_UNIQUENUM, TICKET_ID, DATETIMECOMPLETED ";
            // Ordering outside the procedure puts both results in the same sequence, so a
            // difference in row order alone does not fail the comparison.
            const Texts summary = Query(columns + from + ", 'T') ORDER BY TICKET_UNIQUENUM");
            EXPECT_EQ(Query(columns + from + ", 'N') ORDER BY TICKET_UNIQUENUM"), summary) << from;
            tickets += summary.size();
        }
    // The same ticket may be counted in more than one run, so this only shows that the comparisons
    // had rows to work on.
    EXPECT_GT(tickets, 2u);
}

// The procedure does two things: it returns the kept products with their totals and fills
// WAREHOUSEMUDSTOCK_TEMP with one row per warehouse and product. The table is read on the same
// connection, and the checks on the first run must come before the second run replaces its rows.
TEST_F(LastLookups, StockLevelsTableHoldsEveryWarehouseForEveryKeptProduct)
{
    const Texts kept = Query("SELECT PROD_NAME, TOTAL FROM WAREMUDSTOCK_IFGROUPS_TO_TEMP(10, 1, 0, 0, "
                            "'2026-11-01', '2026-12-31', '%')");
    // With no product kept, the comparisons below would hold for an empty table.
    ASSERT_FALSE(kept.empty());
    // The totals are those of the short all-warehouse report on the same day.
    EXPECT_EQ(kept, Query("SELECT PROD_NAME, TOTAL FROM WAREMUDSTOCK_IFGROUPS_NEW(10, 1, 0, 0, '2026-11-01', "
                          "'2026-12-31', '%')"));
    // Each warehouse block holds every kept product; the counts on every row say so.
    const std::string n = std::to_string(kept.size());
    // Every group must have as many rows as products were returned. MIN and MAX of the product
    // count agree only if each row carries the same number, and the warehouse count is 2 for both
    // blocks.
    EXPECT_EQ(Query("SELECT HOUSE_NAME, WAREID, COUNT(*), MIN(WAREHOUSE_COUNT), MIN(PRODUCT_COUNT), MAX(PRODUCT_COUNT) "
                    "FROM WAREHOUSEMUDSTOCK_TEMP GROUP BY 1, 2 ORDER BY 1"),
              (Texts{"GRANDE PRAIRIE TANK FARM|NG|" + n + "|2|" + n + "|" + n, "NISKU WAREHOUSE|NM|" + n + "|2|" + n + "|" + n}));
    // A product's warehouse cells add up to its total.
    EXPECT_EQ(Query("SELECT PROD_NAME FROM WAREHOUSEMUDSTOCK_TEMP GROUP BY PROD_NAME, TOTAL "
                    "HAVING ABS(SUM(INVENTC) - TOTAL) > 0.0001"),
              Texts{});
    // Dangerous goods only, and a second run replaces the rows rather than adding to them.
    const Texts danger = Query("SELECT PROD_NAME FROM WAREMUDSTOCK_IFGROUPS_TO_TEMP(10, 1, 0, 0, '2026-11-01', "
                              "'2026-12-31', 'T')");
    // Makes sure the demo has dangerous goods, or the counts below would be comparing 0 with 0.
    ASSERT_FALSE(danger.empty());
    // One ordinary product left over from the first run would make these two counts differ.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM WAREHOUSEMUDSTOCK_TEMP WHERE DANGEROUSGOODS = 'T'"),
              Query("SELECT COUNT(*) FROM WAREHOUSEMUDSTOCK_TEMP"));
    // Two warehouses for each dangerous product, so three products would make six rows. Leftovers
    // of the first run would raise the count.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM WAREHOUSEMUDSTOCK_TEMP"), Texts{std::to_string(2 * danger.size())});
    // Another connection sees none of these rows.
    auto other = FbAttachment::Open(params);
    // Empty here although the first connection has just counted rows in it, so two users running
    // the report do not mix their figures.
    EXPECT_EQ(Query(*other, "SELECT COUNT(*) FROM WAREHOUSEMUDSTOCK_TEMP"), Texts{"0"});
}

// Checks two exports against the demo's tickets: the products at one site with their movements in
// a period, and the rig lines as quoted, comma-separated text.
TEST_F(LastLookups, WellsiteAndRigFilesFollowTheTickets)
{
    // Site 201: delivered on DT 1001, part credited back on CT 1006 and moved on by FT 1008.
    const Texts site = Query("SELECT PRODUCT_NAME, LSD, CUST_NAME, DEBIT, CREDIT, BALANCE FROM "
                            "WELLSITE_PRODUCTS_TO_FILE('201', '1', '10', 'P', '2026-11-01', '2026-11-30') "
                            "WHERE PRODUCT_NAME = 'BARITE'");
    // 40 delivered less 18 credited or moved on leaves 22.
    EXPECT_EQ(site, Texts{"BARITE|04-12-051-25W4|BOREAL OIL CORP|40|18|22"});
    // A period after the moves still shows what is at the site, without movement.
    EXPECT_EQ(Query("SELECT DEBIT, CREDIT, BALANCE FROM WELLSITE_PRODUCTS_TO_FILE('201', '1', '10', 'P', "
                    "'2026-12-01', '2026-12-31') WHERE PRODUCT_NAME = 'BARITE'"),
              Texts{"0|0|22"});
    // Two calls for BARITE have left two rows: the rows of the earlier call are still there after
    // the later one, unlike the stock levels table, which is replaced.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM WELLSITE_PRODUCTS_TO_FILE_TEMP WHERE PRODUCT_NAME = 'BARITE'"), Texts{"2"});
    // The site argument must be a single site. A percent sign is not taken to mean all of them.
    EXPECT_TRUE(Query("SELECT * FROM WELLSITE_PRODUCTS_TO_FILE('%', '1', '10', 'P', '2026-11-01', '2026-11-30')").empty());

    // Names and ticket ids stand in quotes, while the ticket type and date do not. The rows stay
    // together by rig: NABORS's line of the 26th comes before PRECISION's of the 11th.
    EXPECT_EQ(Query("SELECT DATA FROM RIG_EXPORT(10, '2026-11-01', '2026-11-30')"),
              (Texts{"\"NABORS 22\",\"04-12-051-25W4\",\"BOREAL NISKU 4-12\",\"BOREAL OIL CORP\",\"ND1000\",DT,2026-11-04",
                    "\"NABORS 22\",\"04-12-051-25W4\",\"BOREAL NISKU 4-12\",\"BOREAL OIL CORP\",\"NC1000\",CT,2026-11-26",
                    "\"PRECISION 151\",\"16-33-049-26W4\",\"ASPEN LEDUC 16-33\",\"ASPEN ENERGY LTD\",\"ND1001\",DT,2026-11-11"}));
    // A quote in a name is doubled, so the line still splits into its fields.
    Exec("UPDATE SITES SET WELLNAME = 'BOREAL \"A\" 4-12' WHERE SITE_UNIQUENUM = 201");
    // The period ends on the 5th to leave just the delivery of the 4th. Each quote around A
    // appears twice in the output.
    EXPECT_EQ(Query("SELECT DATA FROM RIG_EXPORT(10, '2026-11-01', '2026-11-05')"),
              Texts{"\"NABORS 22\",\"04-12-051-25W4\",\"BOREAL \"\"A\"\" 4-12\",\"BOREAL OIL CORP\",\"ND1000\",DT,2026-11-04"});
}

TEST_F(LastLookups, UsersLastTicketAndASuppliersProductsFollowTheTickets)
{
    // User 1004: a newer ticket without an entry time and an older one with it.
    Exec("UPDATE TICKETS SET USER_UNIQUENUM = 1004, DATE_ENTERED = NULL WHERE TICKET_UNIQUENUM = 1002");
    // The dated ticket is the one that must be found. If the ticket without an entry time were
    // taken as the last, user 1004 would show an empty date.
    Exec("UPDATE TICKETS SET USER_UNIQUENUM = 1004, DATE_ENTERED = '2026-03-04 05:06' WHERE TICKET_UNIQUENUM = 1003");
    // User 1002 has an empty cell: a user with no entry time to show is still listed.
    EXPECT_EQ(Query("SELECT USER_UNIQUENUM, LAST_TICKET_DATE FROM ADMIN_USERS WHERE USER_UNIQUENUM IN (1001, 1002, 1004) "
                    "ORDER BY 1"),
              (Texts{"1001|2026-12-10 08:30:00.000", "1002|", "1004|2026-03-04 05:06:00.000"}));

    // The demo's receipt MR 1009 (BARITE, CAUSTIC SODA, SACK WRAP), from supplier 40.
    Exec("UPDATE TICKETS SET SUP_UNIQUENUM = 40 WHERE TICKET_UNIQUENUM = 1009");
    // The third case changes one argument at a time from the call that finds products, so an
    // argument the procedure ignored would show up as rows. The next turns the SACK WRAP line into
    // a second BARITE line, which must not list BARITE twice. The void case comes last because it
    // leaves nothing for another to find.
    const Case cases[] = {
        {"the warehouse's products the supplier delivered to the mud company, by name", "",
         "SELECT PROD_UNIQUENUM, PROD_NAME FROM WAREHOUSE_SUPP_PRODUCTS(1, 10, 40, '%')",
         {"100|BARITE", "102|CAUSTIC SODA", "116|SACK WRAP"}},
        {"the name pattern", "", "SELECT PROD_UNIQUENUM FROM WAREHOUSE_SUPP_PRODUCTS(1, 10, 40, 'B%')", {"100"}},
        {"another warehouse, mud company or supplier: none", "",
         "SELECT PROD_UNIQUENUM FROM WAREHOUSE_SUPP_PRODUCTS(2, 10, 40, '%') UNION ALL "
         "SELECT PROD_UNIQUENUM FROM WAREHOUSE_SUPP_PRODUCTS(1, 11, 40, '%') UNION ALL "
         "SELECT PROD_UNIQUENUM FROM WAREHOUSE_SUPP_PRODUCTS(1, 10, 41, '%')",
         {}},
        {"a product on two receipts is listed once", "UPDATE TICKETITEMS SET PROD_UNIQUENUM = 100 WHERE TICKET_UNIQUENUM = 1009 "
         "AND PROD_UNIQUENUM = 116",
         "SELECT PROD_UNIQUENUM FROM WAREHOUSE_SUPP_PRODUCTS(1, 10, 40, '%')", {"100", "102"}},
        {"a void receipt delivered nothing", "UPDATE TICKETS SET VOID = 'T' WHERE TICKET_UNIQUENUM = 1009",
         "SELECT PROD_UNIQUENUM FROM WAREHOUSE_SUPP_PRODUCTS(1, 10, 40, '%')", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (*c.prepare)
            Exec(c.prepare);
        EXPECT_EQ(Query(c.sql), c.expected);
    }
}

// Tickets moved to site 201 (BOREAL OIL CORP, 04-12-051-25W4), whose own ticket 1001 is
// made recent: each company's first ticket there decides whether its row is listed.
TEST_F(LastLookups, OilCompanyActiveSitesGoByEachCompanysFirstTicket)
{
    // Days are counted back from today because the report measures its 120 days from the current
    // date. Fixed dates would make the test fail as time passes.
    Exec("UPDATE TICKETS SET ISSUEDATE = CURRENT_DATE - 10 WHERE TICKET_UNIQUENUM = 1001");
    // Sorted by mud company. The row without a company has a null name and is expected first.
    const char* sql = "SELECT OIL_CO, LSD, MUD_NAME FROM OILCO_ACTIVE_SITES_REP WHERE LSD = '04-12-051-25W4' ORDER BY 3";
    // Each case adds a ticket to the same site and keeps the earlier ones. Tickets 1005 and 1010
    // are 121 and 3 days old, and the list stays as it was, so the oldest ticket decides. Ticket
    // 1013 has a key that matches no company and is 300 days old. It joins ticket 1003, which has
    // no company and is 5 days old, so their shared first ticket is now too old and that row goes.
    const Case cases[] = {
        {"a site first supplied ten days ago", "", sql, {"BOREAL OIL CORP|04-12-051-25W4|NORTHERN MUD LTD"}},
        {"an older void ticket there does not count",
         "UPDATE TICKETS SET SHIPTOSITE_UNIQUENUM = 201, VOID = 'T', ISSUEDATE = CURRENT_DATE - 200 WHERE TICKET_UNIQUENUM = 1004",
         sql, {"BOREAL OIL CORP|04-12-051-25W4|NORTHERN MUD LTD"}},
        {"a ticket without a mud company has a row of its own",
         "UPDATE TICKETS SET SHIPTOSITE_UNIQUENUM = 201, MUD_UNIQUENUM = NULL, ISSUEDATE = CURRENT_DATE - 5 "
         "WHERE TICKET_UNIQUENUM = 1003",
         sql, {"BOREAL OIL CORP|04-12-051-25W4|", "BOREAL OIL CORP|04-12-051-25W4|NORTHERN MUD LTD"}},
        {"a company whose first ticket there is older is not listed, however recent its last",
         "UPDATE TICKETS SET SHIPTOSITE_UNIQUENUM = 201, "
         "ISSUEDATE = IIF(TICKET_UNIQUENUM = 1005, CURRENT_DATE - 121, CURRENT_DATE - 3) WHERE TICKET_UNIQUENUM IN (1005, 1010)",
         sql, {"BOREAL OIL CORP|04-12-051-25W4|", "BOREAL OIL CORP|04-12-051-25W4|NORTHERN MUD LTD"}},
        {"a key of no company counts with the tickets without one",
         "UPDATE TICKETS SET SHIPTOSITE_UNIQUENUM = 201, MUD_UNIQUENUM = 999999, ISSUEDATE = CURRENT_DATE - 300 "
         "WHERE TICKET_UNIQUENUM = 1013",
         sql, {"BOREAL OIL CORP|04-12-051-25W4|NORTHERN MUD LTD"}},
        {"a company with a ticket there but no issue day yet is not listed",
         "UPDATE TICKETS SET ISSUEDATE = NULL WHERE TICKET_UNIQUENUM = 1001", sql, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (*c.prepare)
            Exec(c.prepare);
        EXPECT_EQ(Query(c.sql), c.expected);
    }
}

// GETACTIVESITES gives a row for each site and mud company with the day work began there, and the
// cases change which ticket supplies that day.
TEST_F(LastLookups, ActiveSitesGiveEachMudCompanysFirstTicketThere)
{
    const char* sql = "SELECT SITE_UNIQUENUM, MUD_NAME, DATE_STARTED FROM GETACTIVESITES(1)";
    // The changes build on each other. In the second case ticket 1006 brings site 201's start
    // forward to October 1, while service ticket 1015, dated January 1, is ignored. In the third,
    // voiding 1003 removes site 203 and 1004 without an issue day leaves site 208 with no start.
    // The last case needs two updates, so it wraps them in one EXECUTE BLOCK statement. Rows come
    // by LSD, which puts 202 last.
    const Case cases[] = {
        {"the warehouse's open sites by LSD, each mud company's first stock ticket there", "", sql,
         {"201|NORTHERN MUD LTD|2026-11-03", "203|PRAIRIE FLUIDS INC|2026-12-01", "208|NORTHERN MUD LTD|2026-12-08",
          "202|NORTHERN MUD LTD|2026-11-10"}},
        {"a ticket sold to the site counts as one shipped there; a service ticket does not",
         "UPDATE TICKETS SET ISSUEDATE = IIF(TICKET_UNIQUENUM = 1006, DATE '2026-10-01', DATE '2026-01-01') "
         "WHERE TICKET_UNIQUENUM IN (1006, 1015)",
         sql,
         {"201|NORTHERN MUD LTD|2026-10-01", "203|PRAIRIE FLUIDS INC|2026-12-01", "208|NORTHERN MUD LTD|2026-12-08",
          "202|NORTHERN MUD LTD|2026-11-10"}},
        {"a void ticket is no work there; one without an issue day is, without a start",
         "UPDATE TICKETS SET VOID = IIF(TICKET_UNIQUENUM = 1003, 'T', VOID), "
         "ISSUEDATE = IIF(TICKET_UNIQUENUM = 1004, NULL, ISSUEDATE) WHERE TICKET_UNIQUENUM IN (1003, 1004)",
         sql,
         {"201|NORTHERN MUD LTD|2026-10-01", "208|NORTHERN MUD LTD|", "202|NORTHERN MUD LTD|2026-11-10"}},
        {"a second mud company at a site has its own row; the site's own start day wins",
         "EXECUTE BLOCK AS BEGIN UPDATE TICKETS SET MUD_UNIQUENUM = 12 WHERE TICKET_UNIQUENUM = 1008; "
         "UPDATE SITES SET DATE_STARTED = '2026-06-07' WHERE SITE_UNIQUENUM = 202; END",
         sql,
         {"201|NORTHERN MUD LTD|2026-10-01", "201|ROCKY DRILLING FLUIDS|2026-11-28", "208|NORTHERN MUD LTD|",
          "202|NORTHERN MUD LTD|2026-06-07"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (*c.prepare)
            Exec(c.prepare);
        EXPECT_EQ(Query(c.sql), c.expected);
    }
}

// What a look-up reads of a table, so that a plan reading a year's tickets or lines whole,
// or every line of every product, shows on the demo as it would on a site's database.
TEST_F(LastLookups, LookupsReadOnlyTheRowsTheyNeed)
{
    // Gives supplier 40 a receipt, so its product look-up below has lines to read.
    Exec("UPDATE TICKETS SET SUP_UNIQUENUM = 40 WHERE TICKET_UNIQUENUM = 1009");
    // Returns how many records this connection has read from a table so far, first by full scan
    // and then through an index. The monitoring tables show one fixed picture within a
    // transaction, so a before and an after must be taken in separate transactions to differ.
    // COALESCE covers a table not read yet.
    const auto reads = [&](const char* table) {
        const Texts r = Query(std::string("SELECT COALESCE(SUM(R.MON$RECORD_SEQ_READS), 0), COALESCE(SUM(R.MON$RECORD_IDX_READS), 0) "
                                          "FROM MON$TABLE_STATS S JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = S.MON$RECORD_STAT_ID "
                                          "JOIN MON$ATTACHMENTS A ON A.MON$STAT_ID = S.MON$STAT_ID "
                                          "WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION AND S.MON$STAT_GROUP = 1 "
                                          "AND S.MON$TABLE_NAME = '") + table + "'");
        const std::string& row = r.at(0);
        // The row has the form 12|7, which is split at the bar into 12 and 7.
        const size_t bar = row.find('|');
        return std::pair<long, long>(std::stol(row.substr(0, bar)), std::stol(row.substr(bar + 1)));
    };
    // The limit is itself a query, so it follows the demo's contents and needs no change when rows
    // are added there.
    struct Read {
        const char* what;
        const char* sql;
        const char* table;
        const char* most;  // the rows it may read of the table at most
    };
    // The limits are one ticket per listed user, no line at all for a product found on no ticket,
    // and for supplier 40 the number of lines on its receipts.
    const Read cases[] = {
        {"users: one ticket per user for the last one", "SELECT LAST_TICKET_DATE FROM ADMIN_USERS", "TICKETS",
         "SELECT COUNT(*) FROM ADMIN_USERS"},
        {"a product on no ticket as sold or bought: no line read",
         "SELECT FIRST 1 MUD_UNIQUENUM FROM TICKETITEMS WHERE PROD_UNIQUENUM = 999999 OR PRODBUY_UNIQUENUM = 999999",
         "TICKETITEMS", "SELECT 0 FROM RDB$DATABASE"},
        {"a supplier's products: the lines of its receipts only", "SELECT * FROM WAREHOUSE_SUPP_PRODUCTS(1, 10, 40, '%')",
         "TICKETITEMS",
         "SELECT COUNT(*) FROM TICKETITEMS L JOIN TICKETS T ON T.TICKET_UNIQUENUM = L.TICKET_UNIQUENUM "
         "WHERE T.SUP_UNIQUENUM = 40 AND T.TICKET_TYPE = 'MR'"},
    };
    for (const Read& c : cases) {
        SCOPED_TRACE(c.what);
        // Run before the first reading, because this query may read the same table and its reads
        // would be counted against the look-up.
        const long most = std::stol(Query(c.most).at(0));
        const auto before = reads(c.table);
        // The rows are thrown away: the statement is run for the reads it causes.
        Query(c.sql);
        const auto after = reads(c.table);
        // Any full scan fails, however few rows the demo table has, since on a large table the
        // same plan would be slow.
        EXPECT_EQ(after.first - before.first, 0) << c.table << " read whole";
        EXPECT_LE(after.second - before.second, most) << c.table << " rows read through its indexes";
    }
}

} // namespace
