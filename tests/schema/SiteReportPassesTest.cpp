// The well-site reports that read their lines in one pass give the rows the earlier
// procedures gave (loaded from data/site_reports_reference.sql under R_ names), on the
// demo database with lines that try their edges: a product at several sites and from two
// warehouses, linked sites and a field transfer inside the group, a transfer between
// groups, credits, a void and an unposted ticket, an adjustment that took a site, another
// mud company, a delivery named by its sold-to site only, and a line whose stock row is gone.

#include "DemoDatabase.h"
#include "server/SchemaUpgrade.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using RowsOf = std::function<std::vector<std::string>(const std::string&)>;

// Cuts each row at the two '#' columns ExpectSameRows selects, giving sort key, other columns and
// running value. "BARITE|40|#|5|#|12" becomes "BARITE|40", "5" and "12". Both marks must be
// present in the row.
std::vector<std::vector<std::string>> SplitRows(const std::vector<std::string>& rows)
{
    std::vector<std::vector<std::string>> out;
    for (const std::string& row : rows) {
        const size_t one = row.find("|#|"), two = row.find("|#|", one + 3);
        out.push_back({row.substr(0, one), row.substr(one + 3, two - one - 3), row.substr(two + 3)});
    }
    return out;
}

// The rows of the one-pass procedure and of the earlier one, for the same arguments.
// Rows with equal sort keys (the two rows a field transfer inside a site group gives,
// two lines of one product on a ticket) came in no defined order before: within such
// a run the rows may come in another order, and the running balance must agree after it.
size_t ExpectSameRows(const RowsOf& rowsOf, const std::string& keys, const std::string& rest, const std::string& running,
                      const std::string& procedure, const std::string& args, const std::string& reference = {})
{
    // There is no ORDER BY, so the rows arrive in the procedure's own order and that order is part
    // of what is compared. The literal '#' columns mark where SplitRows cuts.
    const std::string select = "SELECT " + keys + ", '#', " + rest + ", '#', " + running + " FROM ";
    const auto now = SplitRows(rowsOf(select + procedure + "(" + args + ")"));
    // The earlier procedure is taken to be R_ plus the same name unless the caller passes another,
    // as the in-transit report does.
    const auto before = SplitRows(rowsOf(select + (reference.empty() ? "R_" + procedure : reference) + "(" + args + ")"));
    const std::string where = procedure + "(" + args + ")";
    EXPECT_EQ(now.size(), before.size()) << where;
    // The expectation above does not stop the function, and the loop below indexes both lists by
    // the length of one. Returning 0 also keeps a failed case out of the caller's row total.
    if (now.size() != before.size()) return 0;
    // Goes forward one run of equal sort keys at a time; i is moved to the end of the run at the
    // bottom of the loop. The run is measured on the new rows, and an earlier run of another
    // length shows up as a key that differs.
    for (size_t i = 0; i < now.size();) {
        size_t end = i + 1;
        while (end < now.size() && now[end][0] == now[i][0]) ++end;
        std::vector<std::string> a, b;
        for (size_t k = i; k < end; ++k) {
            EXPECT_EQ(before[k][0], now[i][0]) << where << " row " << k;
            a.push_back(now[k][1]);
            b.push_back(before[k][1]);
        }
        // Sorting both sides frees the order inside the run but still counts duplicates: two equal
        // rows on one side need two on the other.
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b) << where << " rows " << i << " to " << end - 1;
        // Balances inside a run depend on the order of its rows. Lines of 5 and 3 starting from 0
        // give 5, 8 in one order and 3, 8 in the other, so only the last value can be compared.
        EXPECT_EQ(now[end - 1][2], before[end - 1][2]) << where << " running balance at row " << end - 1;
        i = end;
    }
    // Two empty results count as equal, so callers add up this number and demand a minimum, which
    // proves that the cases had rows to compare.
    return now.size();
}

/// The earlier procedures, under their R_ names, on the attachment.
void LoadReferenceProcedures(FbAttachment& att)
{
    QFile f(QStringLiteral(QVN_TEST_DATA_DIR "/data/site_reports_reference.sql"));
    // A failed ASSERT leaves only this function, so callers must test HasFatalFailure before they
    // use the R_ procedures.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The script separates its statements with '^', so that the semicolons inside a procedure body
    // do not cut it. Pieces without a CREATE OR ALTER PROCEDURE are skipped, and text standing
    // before those words in a piece is dropped.
    for (const QByteArray& part : f.readAll().split('^')) {
        const QByteArray sql = part.trimmed();
        const qsizetype at = sql.indexOf("CREATE OR ALTER PROCEDURE");
        if (at >= 0) QueryRows(att, sql.mid(at).toStdString());
    }
}

// Adds linked and foreign sites and a set of edge-case tickets to the demo copy before each test.
// SetUp uses the ticket keys 7100001 to 7100019; the tests that add tickets of their own take keys
// from 7100030 on.
class SiteReportPasses : public DemoCopyTest {
protected:
    size_t rows = 0;  // of the cases compared last

    void SetUp() override
    {
        DemoCopyTest::SetUp();
        // A fatal failure in the base class returns only from the base class's SetUp, and the
        // attachment used next would not be ready.
        if (HasFatalFailure()) return;
        LoadReferenceProcedures(*att);
        if (HasFatalFailure()) return;
        // Site 209 is linked to 201 (same origin), 210 belongs to warehouse 2 and to no customer.
        Exec("INSERT INTO SITES (SITE_UNIQUENUM, ORIGSITE_UNIQUENUM, HOUSE_UNIQUENUM, LSD, WELLNAME, CUST_UNIQUENUM, "
             "WELLCOMPLETED, SITE_STATUS) VALUES (209, 201, 1, '05-12-051-25W4', 'BOREAL NISKU 5-12', 20, 'F', 'T')");
        Exec("INSERT INTO SITES (SITE_UNIQUENUM, HOUSE_UNIQUENUM, LSD, WELLNAME, WELLCOMPLETED, SITE_STATUS) "
             "VALUES (210, 2, '01-01-070-06W6', 'NO CUSTOMER 1-1', 'T', 'T')");
        // One item line. The entry number is not given here; it follows from the place of the line
        // in its ticket.
        struct Line {
            int prod;
            const char* name;
            double weight, debit, credit;
        };
        // The two sites are text so that "NULL" can go into the statement unquoted. The day serves
        // as issue date and, with 10:00 added, as the time of completion.
        struct Ticket {
            int id;
            const char* type;
            const char* posted;
            const char* isVoid;
            int house, mud;
            const char* shipTo;
            const char* soldTo;
            const char* day;
            std::vector<Line> lines;
        };
        // The dates lie around November 2026, the period most tests ask for: 7100001 in October
        // feeds opening balances, 7100014 on 12-05 lies after the period. Several expected results
        // are worked out from these quantities, so changing one means reworking them.
        const Ticket tickets[] = {
            {7100001, "DT", "T", "F", 1, 10, "201", "201", "2026-10-05", {{100, "BARITE", 40, 0, 30}, {104, "LIME", 25, 0, 5}}},
            {7100002, "DT", "T", "F", 2, 10, "201", "201", "2026-11-03", {{136, "BARITE", 40, 0, 12}}},
            {7100003, "DT", "T", "F", 1, 10, "209", "209", "2026-11-07", {{100, "BARITE", 40, 0, 8}, {105, "PAC LV", 25, 0, 3}}},
            {7100004, "DT", "T", "F", 1, 10, "202", "202", "2026-11-08", {{100, "BARITE", 40, 0, 20}}},
            {7100005, "DT", "T", "T", 1, 10, "201", "201", "2026-11-09", {{100, "BARITE", 40, 0, 99}}},
            {7100006, "CT", "T", "F", 1, 10, "202", "202", "2026-11-12", {{100, "BARITE", 40, 5, 0}}},
            {7100007, "FT", "T", "F", 1, 10, "209", "201", "2026-11-14", {{100, "BARITE", 40, 0, 4}}},
            {7100008, "FT", "T", "F", 1, 10, "201", "202", "2026-11-15", {{100, "BARITE", 40, 6, 0}}},
            {7100009, "AT", "T", "F", 1, 10, "201", "201", "2026-11-16", {{100, "BARITE", 40, -2, 0}, {104, "LIME", 25, 0, 0}}},
            {7100010, "DT", "T", "F", 1, 10, "NULL", "201", "2026-11-18", {{102, "CAUSTIC SODA", 25, 0, 4}}},
            {7100011, "DT", "T", "F", 1, 11, "201", "201", "2026-11-19", {{118, "BARITE", 40, 0, 7}}},
            {7100012, "DT", "F", "F", 1, 10, "201", "201", "2026-11-20", {{100, "BARITE", 40, 0, 50}}},
            {7100013, "DT", "T", "F", 1, 10, "210", "210", "2026-11-21", {{100, "BARITE", 40, 0, 9}, {999999, "BARITE", 40, 0, 1}}},
            {7100014, "DT", "T", "F", 1, 10, "201", "201", "2026-12-05", {{100, "BARITE", 40, 0, 11}}},
            // Transfers to warehouse 2: two lines of one product, one received on 11-20 (7100017),
            // one still in the print queue, a void one.
            {7100015, "ST", "T", "F", 1, 10, "NULL", "NULL", "2026-11-10",
             {{100, "BARITE", 40, 0, 5}, {100, "BARITE", 40, 0, 3}, {104, "LIME", 25, 0, 2}}},
            {7100016, "ST", "T", "F", 1, 10, "NULL", "NULL", "2026-11-11", {{100, "BARITE", 40, 0, 7}}},
            {7100017, "MR", "T", "F", 2, 10, "NULL", "NULL", "2026-11-20", {{136, "BARITE", 40, 7, 0}}},
            {7100018, "ST", "F", "F", 1, 10, "NULL", "NULL", "2026-11-12", {{100, "BARITE", 40, 0, 4}}},
            {7100019, "ST", "T", "T", 1, 10, "NULL", "NULL", "2026-11-13", {{100, "BARITE", 40, 0, 9}}},
        };
        for (const Ticket& t : tickets) {
            const std::string id = std::to_string(t.id);
            // The id is X and the key, and tests use that X to pick these tickets out from among
            // the demo's own.
            Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, TICKET_ID, POSTED, VOID, HOUSE_UNIQUENUM, "
                 "MUD_UNIQUENUM, CUST_UNIQUENUM, SHIPTOSITE_UNIQUENUM, SOLDTOSITE_UNIQUENUM, ISSUEDATE, DATETIMECOMPLETED, "
                 "PURCHASEORDER) VALUES (" + id + ", '" + t.type + "', 'X" + id + "', '" + t.posted + "', '" + t.isVoid +
                 "', " + std::to_string(t.house) + ", " + std::to_string(t.mud) + ", 20, " + t.shipTo + ", " + t.soldTo +
                 ", '" + t.day + "', '" + t.day + " 10:00', 'PO" + id + "')");
            // Entry numbers start again at 1 for each ticket, so the two BARITE lines of 7100015
            // are entries 1 and 2 and its LIME line is entry 3.
            int entry = 0;
            for (const Line& l : t.lines)
                Exec("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, PROD_UNIQUENUM, PROD_NAME, UNITWEIGHT, "
                     "DEBITQUANTITY, CREDITQUANTITY) VALUES (" + id + ", " + std::to_string(++entry) + ", " +
                     std::to_string(l.prod) + ", '" + l.name + "', " + std::to_string(l.weight) + ", " +
                     std::to_string(l.debit) + ", " + std::to_string(l.credit) + ")");
        }
        // Ticket has no field for a reference, so the receipt is tied to its transfer afterwards.
        // From 11-20 on 7100016 counts as received, while 7100015 has no receipt and stays in
        // transit.
        Exec("UPDATE TICKETS SET REF_TICKET_UNIQUENUM = 7100016, DEST_HOUSE_UNIQUENUM = NULL WHERE TICKET_UNIQUENUM = 7100017");
    }

    // Binds the comparison to this test's database; the result is the number of rows compared, or
    // 0 when the counts differ.
    size_t ExpectSame(const std::string& keys, const std::string& rest, const std::string& running,
                      const std::string& procedure, const std::string& args, const std::string& reference = {})
    {
        return ExpectSameRows([this](const std::string& sql) { return Rows(sql); }, keys, rest, running, procedure, args,
                              reference);
    }
};

// Two quoted SQL arguments in one string, ready to end an argument list. It is a plain pointer, so
// one side of a + must already be a std::string.
const char* const kNovember = "'2026-11-01', '2026-11-30'";

// A row shows its warehouses side by side, with the stock moved in the period (INVENTB) and at its
// end (INVENTC). TOTAL adds the end stocks: 12 and 68 make the 80 of BARITE worked out below.
TEST_F(SiteReportPasses, SiteShortReportGivesTheEarlierRows)
{
    const std::string keys = "PROD_NAME, PROD_CODE, UNITWEIGHT";
    const std::string rest = "WAREID1, INVENTB1, INVENTC1, HOUSE_NAME1, WAREID2, INVENTB2, INVENTC2, HOUSE_NAME2, "
                             "WAREID3, INVENTB3, INVENTC3";
    rows = 0;
    // The cases change the site, the mud company, the letter argument and the period. 209 is asked
    // for by itself as well as through its link to 201, and 210 has no customer.
    for (const std::string& args :
         {std::string("201, 10, 'P', ") + kNovember, std::string("201, 10, 'C', ") + kNovember,
          std::string("202, 10, 'P', ") + kNovember, std::string("209, 10, 'P', ") + kNovember,
          std::string("210, 10, 'P', ") + kNovember, std::string("201, 0, 'P', ") + kNovember,
          std::string("201, 10, 'P', '2026-12-01', '2026-12-31'"), std::string("999, 10, 'P', ") + kNovember})
        rows += ExpectSame(keys, rest, "TOTAL", "SITESHORTMUDSTOCK_PERIOD", args);
    // Checked over all the cases together, because a single case may rightly give no rows.
    EXPECT_GT(rows, 10u);
    // Worked by hand for site 201 and its linked site 209 in November.  Warehouse 2 (its
    // name sorts first) sent 12 BARITE.  From warehouse 1: 30 before November, then D/T 1001
    // +40, C/T 1006 -8, F/T 1008 -10, D/T 7100003 +8 at 209, F/T 7100007 -4 at 201 and +4 at
    // 209, F/T 7100008 +6 from 202, the A/T's -2 line +2: 68 at the end, 38 of it in November;
    // the void, unposted, other mud company's and December tickets count nowhere.  CAUSTIC
    // SODA: D/T 1001 +4 and D/T 7100010 +4, named by its sold-to site only.
    EXPECT_EQ(Rows("SELECT PROD_NAME, TOTAL, HOUSE_NAME1, INVENTB1, INVENTC1, HOUSE_NAME2, INVENTB2, INVENTC2, WAREID3 "
                   "FROM SITESHORTMUDSTOCK_PERIOD(201, 10, 'P', " + std::string(kNovember) + ") WHERE PROD_NAME IN "
                   "('BARITE', 'CAUSTIC SODA')"),
              (std::vector<std::string>{"BARITE|80|GRANDE PRAIRIE TANK FARM|12|12|NISKU WAREHOUSE|38|68|",
                                        "CAUSTIC SODA|8|GRANDE PRAIRIE TANK FARM|0|0|NISKU WAREHOUSE|8|8|"}));
    // Run for another site while the first one's rows are being read, on the same
    // connection: each gives its own rows.
    const std::string other = "SITESHORTMUDSTOCK_PERIOD(202, 10, 'P', " + std::string(kNovember) + ")";
    const std::vector<std::string> alone = Rows("SELECT PROD_NAME, TOTAL, INVENTC1, INVENTC2 FROM " + other + " ORDER BY 1");
    // Without this, two empty answers would pass as equal in the comparison that follows.
    ASSERT_FALSE(alone.empty());
    // FIRST 1 leaves the call for site 201 unfinished while the joined call runs. Adding 0 times
    // the length of R's name keeps the site at 202 but makes the argument depend on R, so the
    // second call has to wait for a row of the first.
    EXPECT_EQ(Rows("SELECT S.PROD_NAME, S.TOTAL, S.INVENTC1, S.INVENTC2 FROM (SELECT FIRST 1 PROD_NAME FROM "
                   "SITESHORTMUDSTOCK_PERIOD(201, 10, 'P', " + std::string(kNovember) + ")) R "
                   "JOIN SITESHORTMUDSTOCK_PERIOD(202 + 0 * CHAR_LENGTH(R.PROD_NAME), 10, 'P', " + kNovember + ") S ON 1 = 1 "
                   "ORDER BY 1"),
              alone);
}

// STATUS stands in the place of the running balance, so it is compared on the last row of each run
// of equal keys, while the remaining columns are compared on all rows.
TEST_F(SiteReportPasses, WellSiteTicketsGiveTheEarlierRows)
{
    const std::string keys = "ISSUEDATE, TICKET_UNIQUENUM";
    const std::string rest = "TICKET_TYPE, TICKET_ID, ISSUE_DATE, SOLD_LSD, LSD, WELLNAME, MUD_WARE_ID, CITY, WELLCOMPLETED, "
                             "DESCRIPTION3, REF_TICKET_UNIQUENUM, TT_TICKET_ID, TT_TICKET_UNIQUENUM, ADJUSTMENT, VOID, "
                             "HOUSE_UNIQUENUM, MUD_UNIQUENUM";
    rows = 0;
    // This procedure takes its site, warehouse and mud company as text. '%' stands where other
    // cases name a warehouse or a mud company, and 'x' is a site that cannot be read as a number.
    for (const char* args : {"'201', '%', '10', 'P'", "'201', '1', '10', 'P'", "'209', '%', '%', 'P'", "'202', '%', '10', 'C'",
                             "'210', '2', '%', 'P'", "'201', '%', '11', 'P'", "'x', '%', '10', 'P'", "'999', '%', '%', 'P'"})
        rows += ExpectSame(keys, rest, "STATUS", "WELLSITETICKETREPORT", args);
    EXPECT_GT(rows, 10u);
}

TEST_F(SiteReportPasses, WellSiteProductSummaryGivesTheEarlierRows)
{
    // The key goes down to the ticket and its entry number, so lines of different entries must
    // keep their order; only rows that share an entry may change places.
    const std::string keys = "PROD_NAME, PROD_CODE, VENDOR_NAME, UNITWEIGHT, ISSUEDATE, TICKET_UNIQUENUM, TICKET_ENTRYNO";
    const std::string rest = "TICKET_ID, TICKET_TYPE, PROD_UNIQUENUM, PROD_NAME_PURCHASED, DANGEROUSGOODS, DESCRIPTION1, "
                             "DESCRIPTION2, DESCRIPTION3, DEBIT, CREDIT, DTCREDIT, CTDEBIT, OPENBALANCE, BALFROMDATE, "
                             "BALTODATE, LSD, WELLNAME, SOLD_LSD, WELLCOMPLETED, DATE_STARTED, DATE_COMPLETED";
    rows = 0;
    // The last case has a period that ends before it begins, 12-01 to 11-14; the two procedures
    // must agree on that as well. 'x' again is a site that is no number.
    for (const std::string& args :
         {std::string("'201', '1', '10', 'P', ") + kNovember, std::string("'201', '%', '10', 'C', ") + kNovember,
          std::string("'202', '%', '10', 'P', ") + kNovember, std::string("'209', '%', '%', 'P', ") + kNovember,
          std::string("'210', '2', '10', 'P', ") + kNovember, std::string("'210', '%', '10', 'P', ") + kNovember,
          std::string("'201', '%', '10', 'P', '2026-12-01', '2026-12-31'"), std::string("'x', '%', '10', 'P', ") + kNovember,
          // Cut inside a month: its lines before the first day count in the opening balance.
          std::string("'201', '%', '%', 'P', '2026-11-16', '2026-12-31'"),
          std::string("'209', '%', '10', 'C', '2026-12-01', '2026-11-14'")})
        rows += ExpectSame(keys, rest, "BALANCE", "WELLSITEREPORT_VENDOR_PERIOD", args);
    EXPECT_GT(rows, 20u);
}

// Here the procedure is compared with itself and not with its R_ counterpart: once with the
// product as a seventh argument, once with the product filtered from outside.
TEST_F(SiteReportPasses, WellSiteProductSummaryOfOneProductKeepsItsRows)
{
    // The product named as the last argument gives the rows, in order, that the whole
    // report gives for it: in December LIME has only its balance line.
    size_t compared = 0;
    for (const std::string& args : {std::string("'201', '1', '10', 'P', ") + kNovember,
                                    std::string("'201', '%', '%', 'C', ") + kNovember,
                                    std::string("'201', '%', '10', 'P', '2026-12-01', '2026-12-31'"),
                                    std::string("'210', '%', '10', 'P', ") + kNovember})
        for (const char* product : {"BARITE", "LIME", "NO SUCH PRODUCT"}) {
            // The call is left open on purpose, since one use adds the product as a further
            // argument and the other closes the bracket and puts a WHERE behind it.
            const std::string select = "SELECT * FROM WELLSITEREPORT_VENDOR_PERIOD(" + args;
            const auto one = Rows(select + ", '" + product + "')");
            // SELECT * and a plain comparison of the lists check all columns, balances included,
            // and the exact order. For the unknown product both lists have to be empty.
            EXPECT_EQ(one, Rows(select + ") WHERE PROD_NAME = '" + product + "'")) << args << " " << product;
            compared += one.size();
        }
    EXPECT_GT(compared, 10u);
    // A row without a ticket key is a balance line. One such row for LIME shows that a product
    // without movements in the period still reports what is left from before it.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM WELLSITEREPORT_VENDOR_PERIOD('201', '%', '10', 'P', '2026-12-01', "
                   "'2026-12-31', 'LIME') WHERE TICKET_UNIQUENUM IS NULL"),
              std::vector<std::string>{"1"});
}

// A stock row without its code or its owner's name: its lines take those from themselves,
// so their product is told from the others by the names alone, and the lines of a stock
// row of the same names from another warehouse still join it.
TEST_F(SiteReportPasses, WellSiteProductSummaryOfAStockRowMissingANameGivesTheEarlierRows)
{
    // Stock row 104 is LIME and 136 is the BARITE of warehouse 2. After they lose a name, one
    // ticket line of each gets that name itself, while the LIME line of 7100009 is left as SetUp
    // wrote it, so lines with and without the code meet in one product.
    Exec("UPDATE INVENTORY SET PROD_CODE = NULL WHERE PROD_UNIQUENUM = 104");
    Exec("UPDATE INVENTORY SET MUD_NAME = NULL WHERE PROD_UNIQUENUM = 136");
    Exec("UPDATE TICKETITEMS SET PROD_CODE = 'LIM25' WHERE TICKET_UNIQUENUM = 7100001 AND PROD_UNIQUENUM = 104");
    Exec("UPDATE TICKETITEMS SET MUD_NAME = 'NORTHERN MUD LTD' WHERE TICKET_UNIQUENUM = 7100002");
    const std::string keys = "PROD_NAME, PROD_CODE, VENDOR_NAME, UNITWEIGHT, ISSUEDATE, TICKET_UNIQUENUM, TICKET_ENTRYNO";
    const std::string rest = "TICKET_ID, PROD_UNIQUENUM, PROD_NAME_PURCHASED, DESCRIPTION1, DESCRIPTION2, DEBIT, CREDIT, "
                             "OPENBALANCE, SOLD_LSD";
    rows = 0;
    // The last case starts on 11-05, after 7100002 of 11-03, so the line whose stock row lost its
    // owner's name falls before the period and counts in the opening balance.
    for (const std::string& args :
         {std::string("'201', '%', '10', 'P', ") + kNovember, std::string("'201', '%', '10', 'C', ") + kNovember,
          std::string("'201', '%', '%', 'P', '2026-11-05', '2026-12-31'")})
        rows += ExpectSame(keys, rest, "BALANCE", "WELLSITEREPORT_VENDOR_PERIOD", args);
    EXPECT_GT(rows, 10u);
}

// A mud company's delivery that carries another owner's stock row: the report for that
// mud company still shows the line under its owner's names.
TEST_F(SiteReportPasses, WellSiteProductSummaryOfAnotherOwnersStockRowGivesTheEarlierRows)
{
    // The ticket belongs to mud company 10, but its line carries stock row 118, the one 7100011
    // delivers for mud company 11. It names a ship-to site and no sold-to site.
    Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, TICKET_ID, POSTED, VOID, HOUSE_UNIQUENUM, MUD_UNIQUENUM, "
         "CUST_UNIQUENUM, SHIPTOSITE_UNIQUENUM, ISSUEDATE, DATETIMECOMPLETED) VALUES (7100060, 'DT', 'X7100060', 'T', 'F', "
         "1, 10, 20, 201, '2026-11-25', '2026-11-25 09:00')");
    Exec("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, PROD_UNIQUENUM, PROD_NAME, UNITWEIGHT, DEBITQUANTITY, "
         "CREDITQUANTITY) VALUES (7100060, 1, 118, 'BARITE', 40, 0, 6)");
    const std::string keys = "PROD_NAME, PROD_CODE, VENDOR_NAME, UNITWEIGHT, ISSUEDATE, TICKET_UNIQUENUM, TICKET_ENTRYNO";
    const std::string rest = "TICKET_ID, PROD_UNIQUENUM, DEBIT, CREDIT, OPENBALANCE";
    rows = 0;
    for (const std::string& args : {std::string("'201', '%', '10', 'P', ") + kNovember, std::string("'201', '1', '10', 'C', ") + kNovember})
        rows += ExpectSame(keys, rest, "BALANCE", "WELLSITEREPORT_VENDOR_PERIOD", args);
    EXPECT_GT(rows, 10u);
    // The expected name is that of the stock row's owner, although the report is asked for mud
    // company 10, the company on the ticket.
    EXPECT_EQ(Rows(std::string("SELECT VENDOR_NAME FROM WELLSITEREPORT_VENDOR_PERIOD('201', '%', '10', 'P', ") + kNovember +
                   ") WHERE TICKET_ID = 'X7100060'"),
              std::vector<std::string>{"PRAIRIE FLUIDS INC"});
}

// LSD_BAL, HOUSE_BAL and CUST_BAL are among the columns compared on all rows. BAL alone is treated
// as the running value and compared at the end of each run.
TEST_F(SiteReportPasses, ProductDeliveredToWellSitesGivesTheEarlierRows)
{
    const std::string keys = "PROD_NAME, UNITWEIGHT, HOUSE, LSD, SITE_UNIQUENUM, ISSUEDATE, TICKET_UNIQUENUM";
    const std::string rest = "MUD_NAME, BALFROMDATE, BALTODATE, LSD_START, LSD_END, CUST, HOUSE_UNIQUENUM, LSD_BAL, "
                             "HOUSE_BAL, TICKET_ID, TICKET_TYPE, CTDEBIT, DTCREDIT, FTCREDIT, CUST_BAL";
    rows = 0;
    // The product is a pattern, so 'BAR%' and '%%' can take in several names where 'BARITE' takes
    // one. -1 stands where other cases give a weight or a warehouse. LIME runs to the end of
    // December, and the last case should match nothing on either side.
    for (const std::string& args :
         {std::string("'BARITE', 40, 1, 1, 10, ") + kNovember, std::string("'BARITE', -1, 1, -1, 10, ") + kNovember,
          std::string("'BAR%', -1, 1, -1, 10, ") + kNovember, std::string("'%%', -1, 1, -1, 10, ") + kNovember,
          std::string("'BARITE', 40, 1, 2, 10, ") + kNovember, std::string("'BARITE', 40, 1, -1, 0, ") + kNovember,
          std::string("'LIME', 25, 1, -1, 10, '2026-11-01', '2026-12-31'"),
          std::string("'NO SUCH PRODUCT', -1, 1, -1, 10, ") + kNovember})
        rows += ExpectSame(keys, rest, "BAL", "TICKETHOUSESITEPROD_S_REPORT", args);
    EXPECT_GT(rows, 20u);
}

// Compares three reports one after another. The row count starts again from 0 for each, so a
// report that gives nothing cannot hide behind the rows of another.
TEST_F(SiteReportPasses, MonthlyReportSummaryAndInTransitGiveTheEarlierRows)
{
    const std::string sumKeys = "WAREHOUSE_NAME, PROD_NAME, UNITWEIGHT";
    const std::string sumRest = "PROD_CODE, PROD_UNIQUENUM, HOUSE_UNIQUENUM, MUD_UNIQUENUM, USER_UNIQUENUM, TICKET_ID, "
                                "ISSUEDATE, MRDEBIT, CTDEBIT, DTCREDIT, ATDEBIT, STCREDIT, BALFROMDATE, BALTODATE, "
                                "OPENBALANCE, DESCRIPTION1, WAREHOUSE_ADDRESS, WAREHOUSE_CITY, WAREHOUSE_PROVINCE, "
                                "WAREHOUSE_COUNTRY, QTYNOTPRINTED";
    rows = 0;
    // The period from 12-06 starts after the fixture's last ticket, of 12-05, so these tickets
    // reach that report through the opening balance only. The letter argument varies as well, and
    // both procedures get the same one.
    for (const std::string& args :
         {std::string("'%%', 1, 1, 10, '2026-11-01', '2026-11-30', 'P'"),
          std::string("'%%', 1, -1, 10, '2026-11-01', '2026-11-30', 'C'"),
          std::string("'BAR%', 1, 1, 10, '2026-10-01', '2026-12-31', 'Q'"),
          std::string("'%%', 1, 2, 10, '2026-12-06', '2026-12-31', 'P'"),
          std::string("'NO SUCH PRODUCT', 1, -1, 10, '2026-11-01', '2026-11-30', 'P'")})
        rows += ExpectSame(sumKeys, sumRest, "BALANCE", "MONTHLYREP_A_SUM", args);
    EXPECT_GT(rows, 5u);

    const std::string monthlyKeys = "WAREHOUSE_NAME, PROD_NAME, PROD_CODE, UNITWEIGHT, PROD_UNIQUENUM, ISSUEDATE, TICKET_ID";
    const std::string monthlyRest = "TICKET_UNIQUENUM, TICKET_TYPE, TDATE1, TDATE2, BOL, MRDEBIT, CTDEBIT, DTCREDIT, "
                                    "ATDEBIT, STCREDIT, OPENBALANCE, BALFROMDATE, BALTODATE, DESCRIPTION1, DESCRIPTION2, "
                                    "DESCRIPTION3, WAREHOUSE_ADDRESS, WAREHOUSE_COUNTRY, QTYNOTPRINTED, TANK_UNIQUENUM, "
                                    "TANK_NAME, HOUSE_UNIQUENUM, MUD_UNIQUENUM, USER_UNIQUENUM";
    rows = 0;
    // This report takes a weight after the product pattern, which the summary above does not: 40
    // asks for one weight, and -1 stands where none is named.
    for (const std::string& args :
         {std::string("'%%', -1, 1, 1, 10, '2026-11-01', '2026-11-30', 'P'"),
          std::string("'%%', -1, 1, -1, 10, '2026-11-01', '2026-11-30', 'D'"),
          std::string("'BARITE', 40, 1, 1, 10, '2026-10-01', '2026-12-31', 'Q'"),
          std::string("'LIME', -1, 1, 1, 10, '2026-12-06', '2026-12-31', 'C'"),
          std::string("'NO SUCH PRODUCT', -1, 1, -1, 10, '2026-11-01', '2026-11-30', 'P'")})
        rows += ExpectSame(monthlyKeys, monthlyRest, "BALANCE", "MONTHLYREP_A_UNITWEIGHT", args);
    EXPECT_GT(rows, 10u);

    const std::string keys = "WAREHOUSE_NAME, PROD_NAME, PROD_CODE, UNITWEIGHT, ISSUEDATE, TICKET_ID";
    const std::string rest = "TICKET_UNIQUENUM, HOUSE_UNIQUENUM, MUD_UNIQUENUM, USER_UNIQUENUM, STCREDIT, MRDEBIT, "
                             "OPENBALANCE, BALFROMDATE, BALTODATE, DESCRIPTION1, DESCRIPTION2, DESCRIPTION3, "
                             "WAREHOUSE_ADDRESS, WAREHOUSE_CITY, WAREHOUSE_PROVINCE, WAREHOUSE_COUNTRY, QTYNOTPRINTED";
    rows = 0;
    // Ending the period on 11-15 or on 11-30 changes the answer for 7100016, which is received on
    // 11-20: it is in transit in the first and no longer in the second.
    for (const std::string& args :
         {std::string("'%%', 1, -1, 10, '2026-11-01', '2026-11-30', 'D'"),
          std::string("'%%', 1, 1, 10, '2026-11-01', '2026-11-15', 'P'"),
          std::string("'BARITE', 1, -1, -1, '2026-11-01', '2026-11-30', 'C'"),
          std::string("'%%', 1, 2, 10, '2026-11-01', '2026-11-30', 'Q'")})
        rows += ExpectSame(keys, rest, "BALANCE", "WAREMUDSTOCK_IFGROUPS_INTRANSIT", args, "R_INTRANSIT");
    EXPECT_GT(rows, 5u);
    // Worked by hand: on 11-15 BARITE of warehouse 1 is in transit on 7100015 (5 and 3, in
    // line order) and 7100016 (7, received only on 11-20), the running total growing by what
    // each line holds; on 11-30 only 7100015 is.  The void and the unposted transfer never are.
    const std::string transit = "SELECT TICKET_ID, STCREDIT, BALANCE FROM WAREMUDSTOCK_IFGROUPS_INTRANSIT('BARITE', 1, 1, "
                                "10, '2026-11-01', '";
    // The call text ends inside the last date, so each use completes it. The filter on X leaves
    // out the demo's own transfers, but their quantities can still be part of BALANCE.
    const auto mid = Rows(transit + "2026-11-15', 'D') WHERE TICKET_ID STARTING WITH 'X'");
    ASSERT_EQ(mid.size(), 3u);
    // Gives column n of a row, counted from 0. After the last column no '|' is found, and substr
    // then simply runs to the end of the row.
    const auto field = [](const std::string& row, int n) {
        size_t at = 0;
        for (int i = 0; i < n; ++i) at = row.find('|', at) + 1;
        return row.substr(at, row.find('|', at) - at);
    };
    EXPECT_EQ(field(mid[0], 0) + "/" + field(mid[0], 1) + " " + field(mid[1], 0) + "/" + field(mid[1], 1) + " " +
                  field(mid[2], 0) + "/" + field(mid[2], 1),
              "X7100015/5 X7100015/3 X7100016/7");
    // The difference is checked and not the balance itself, because earlier transfers of the demo
    // may already be in it. From the first row to the third the total grows by 3 and 7; the first
    // row's own 5 is in both values.
    EXPECT_EQ(std::stod(field(mid[2], 2)) - std::stod(field(mid[0], 2)), 10);
    const auto end = Rows(transit + "2026-11-30', 'D') WHERE TICKET_ID STARTING WITH 'X'");
    ASSERT_EQ(end.size(), 2u);
    // 7100016 has dropped out by the end of the month. The two rows left are the lines of 7100015,
    // and the second of them is still the one of 3.
    EXPECT_EQ(field(end[1], 0) + "/" + field(end[1], 1), "X7100015/3");
}

TEST_F(SiteReportPasses, MonthlyReportTakesTheTicketsOwnPartyTexts)
{
    // Tickets that carry their other side's texts themselves, which win over the rows their
    // keys name: a delivery with its own customer name and ship-to LSD, a receipt with its
    // supplier's name, a transfer with its destination's name.
    Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, TICKET_ID, POSTED, VOID, HOUSE_UNIQUENUM, MUD_UNIQUENUM, "
         "CUST_UNIQUENUM, CUST_NAME, SHIPTOSITE_UNIQUENUM, SHIPTOLSD, SOLDTOSITE_UNIQUENUM, ISSUEDATE, DATETIMECOMPLETED) "
         "VALUES (7100030, 'DT', 'X7100030', 'T', 'F', 1, 10, 20, 'NAMED ON TICKET', 201, '99-99-099-99W9', 202, "
         "'2026-11-22', '2026-11-22 09:00')");
    // The receipt has a supplier key, a supplier name of its own and a reference to transfer
    // 7100016, so the name on the ticket has to win over both of the other sources.
    Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, TICKET_ID, POSTED, VOID, HOUSE_UNIQUENUM, MUD_UNIQUENUM, "
         "SUP_UNIQUENUM, SUP_NAME, REF_TICKET_UNIQUENUM, ISSUEDATE, DATETIMECOMPLETED) VALUES (7100031, 'MR', 'X7100031', "
         "'T', 'F', 1, 10, 11, 'SUPPLIER ON TICKET', 7100016, '2026-11-23', '2026-11-23 09:00')");
    // Warehouse 2 exists and has a name of its own, which makes it visible whether the ticket's
    // text was used.
    Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, TICKET_ID, POSTED, VOID, HOUSE_UNIQUENUM, MUD_UNIQUENUM, "
         "DEST_HOUSE_UNIQUENUM, DEST_HOUSE_NAME, ISSUEDATE, DATETIMECOMPLETED) VALUES (7100032, 'ST', 'X7100032', 'T', "
         "'F', 1, 10, 2, 'DESTINATION ON TICKET', '2026-11-24', '2026-11-24 09:00')");
    // One BARITE line per ticket with 2 on both sides, so the same statement gives the delivery,
    // the receipt and the transfer a quantity whichever side their type counts.
    for (const char* id : {"7100030", "7100031", "7100032"})
        Exec(std::string("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, PROD_UNIQUENUM, PROD_NAME, UNITWEIGHT, "
                         "DEBITQUANTITY, CREDITQUANTITY) VALUES (") + id + ", 1, 100, 'BARITE', 40, 2, 2)");
    const std::string keys = "WAREHOUSE_NAME, PROD_NAME, PROD_CODE, UNITWEIGHT, PROD_UNIQUENUM, ISSUEDATE, TICKET_ID";
    const std::string rest = "TICKET_UNIQUENUM, TICKET_TYPE, BOL, DESCRIPTION1, DESCRIPTION2, DESCRIPTION3, QTYNOTPRINTED";
    rows = 0;
    // The second case begins on 11-20, so most of the fixture's November lines move into its
    // opening balance while the three new tickets stay inside the period.
    for (const std::string& args : {std::string("'BARITE', 40, 1, 1, 10, '2026-11-01', '2026-11-30', 'P'"),
                                    std::string("'%%', -1, 1, -1, 10, '2026-11-20', '2026-11-30', 'D'")})
        rows += ExpectSame(keys, rest, "BALANCE", "MONTHLYREP_A_UNITWEIGHT", args);
    EXPECT_GT(rows, 5u);
    // The three days from 11-22 to 11-24 hold none of SetUp's tickets, so just the new ones
    // remain. A delivery joins the customer name and the ship-to LSD with a space; the other two
    // show one name.
    EXPECT_EQ(Rows("SELECT TICKET_ID, DESCRIPTION1 FROM MONTHLYREP_A_UNITWEIGHT('BARITE', 40, 1, 1, 10, '2026-11-22', "
                   "'2026-11-24', 'D') WHERE TICKET_ID STARTING WITH 'X71000'"),
              (std::vector<std::string>{"X7100030|NAMED ON TICKET 99-99-099-99W9", "X7100031|SUPPLIER ON TICKET",
                                        "X7100032|DESTINATION ON TICKET"}));
}

TEST_F(SiteReportPasses, TankReportGivesTheEarlierRows)
{
    // The fixture's lines go into tank 2403 beside the demo's own, with tickets that carry
    // their other side's texts and a comment themselves; 7100017 names its transfer's
    // warehouse only.  From 12-06 every product but one has only lines before the period.
    Exec("UPDATE TICKETITEMS SET TANK_UNIQUENUM = 2403 WHERE TICKET_UNIQUENUM BETWEEN 7100001 AND 7100019");
    // This delivery also has a DESCRIPTION, the comment of its own that the test is to find in the
    // report as the earlier procedure gave it.
    Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, TICKET_ID, POSTED, VOID, HOUSE_UNIQUENUM, MUD_UNIQUENUM, "
         "CUST_UNIQUENUM, CUST_NAME, SHIPTOSITE_UNIQUENUM, SHIPTOLSD, SOLDTOSITE_UNIQUENUM, ISSUEDATE, DATETIMECOMPLETED, "
         "DESCRIPTION) VALUES (7100030, 'DT', 'X7100030', 'T', 'F', 1, 10, 20, 'NAMED ON TICKET', 201, '99-99-099-99W9', "
         "202, '2026-11-22', '2026-11-22 09:00', 'A COMMENT OF ITS OWN')");
    Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, TICKET_ID, POSTED, VOID, HOUSE_UNIQUENUM, MUD_UNIQUENUM, "
         "SUP_UNIQUENUM, SUP_NAME, ISSUEDATE, DATETIMECOMPLETED) VALUES (7100031, 'MR', 'X7100031', 'T', 'F', 1, 10, 11, "
         "'SUPPLIER ON TICKET', '2026-11-23', '2026-11-23 09:00')");
    // Unlike the transfer in the monthly test, this one gives its destination by key alone and has
    // no name of its own.
    Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, TICKET_ID, POSTED, VOID, HOUSE_UNIQUENUM, MUD_UNIQUENUM, "
         "DEST_HOUSE_UNIQUENUM, ISSUEDATE, DATETIMECOMPLETED) VALUES (7100032, 'ST', 'X7100032', 'T', 'F', 1, 10, 2, "
         "'2026-11-24', '2026-11-24 09:00')");
    // The debit of 2 and the credit of 1 differ on purpose of the check: a report that took the
    // wrong side of a line would give another number.
    for (const char* id : {"7100030", "7100031", "7100032"})
        Exec(std::string("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, PROD_UNIQUENUM, PROD_NAME, UNITWEIGHT, "
                         "DEBITQUANTITY, CREDITQUANTITY, TANK_UNIQUENUM) VALUES (") + id + ", 1, 104, 'LIME', 25, 2, 1, 2403)");
    // Tickets are ordered by TICKET_ID here and not by their key as in the well-site summary, so
    // the sort key has to name that column.
    const std::string keys = "PROD_NAME, PROD_CODE, VENDOR_NAME, UNITWEIGHT, ISSUEDATE, TICKET_ID, TICKET_ENTRYNO";
    const std::string rest = "TICKET_UNIQUENUM, TICKET_TYPE, PROD_UNIQUENUM, PROD_NAME_PURCHASED, DANGEROUSGOODS, DEBIT, "
                             "CREDIT, MRDEBIT, CTDEBIT, DTCREDIT, ATDEBIT, STCREDIT, OPENBALANCE, BALFROMDATE, BALTODATE, "
                             "DESCRIPTION1, DESCRIPTION2, DESCRIPTION3, LSD, WELLNAME, SOLD_LSD, ACCOUNTID, TANK_UNIQUENUM, "
                             "TANK_NAME";
    rows = 0;
    // The cases vary the warehouse, the mud company and the period for tank 2403, the one that
    // holds the fixture's lines. This test puts nothing into tank 9999.
    for (const std::string& args :
         {std::string("2403, -1, 10, 'P', ") + kNovember, std::string("2403, 1, 10, 'C', ") + kNovember,
          std::string("2403, 2, 0, 'P', ") + kNovember, std::string("2403, -1, 11, 'P', ") + kNovember,
          std::string("2403, -1, 0, 'P', '2026-12-01', '2026-12-31'"),
          std::string("2403, -1, 10, 'C', '2026-12-06', '2026-12-31'"), std::string("9999, -1, 0, 'P', ") + kNovember})
        rows += ExpectSame(keys, rest, "BALANCE", "TANKREPORT_VENDOR_PERIOD", args);
    // The minimum covers all seven cases together, so the ones that may come back empty do not
    // fail it.
    EXPECT_GT(rows, 20u);
    // The products with no line from 12-06 on show what is in the tank on lines of their own.
    EXPECT_GE(std::stoi(Rows("SELECT COUNT(*) FROM TANKREPORT_VENDOR_PERIOD(2403, -1, 10, 'C', '2026-12-06', "
                             "'2026-12-31') WHERE TICKET_UNIQUENUM IS NULL AND BALANCE <> 0").at(0)),
              2);
}

// Stock rows without a code, or without an owner's name where the owner is gone: rows
// of the same names still make one product, whatever their place among the others.
TEST_F(SiteReportPasses, TankReportOfStockRowsMissingANameGivesTheEarlierRows)
{
    // SetUp leaves its lines without a tank, so this test too must move them into 2403 before the
    // tank report can see them.
    Exec("UPDATE TICKETITEMS SET TANK_UNIQUENUM = 2403 WHERE TICKET_UNIQUENUM BETWEEN 7100001 AND 7100019");
    // Both BARITE rows, 100 of warehouse 1 and 136 of warehouse 2, lose their code together with
    // LIME, so rows of the same names have to be joined without it.
    Exec("UPDATE INVENTORY SET PROD_CODE = NULL WHERE PROD_UNIQUENUM IN (100, 136, 104)");
    // Both ways to the name are cut: the row has no owner's name, and its key points to a mud
    // company that is meant not to exist.
    Exec("UPDATE INVENTORY SET MUD_UNIQUENUM = 9999, MUD_NAME = NULL WHERE PROD_UNIQUENUM = 105");
    const std::string keys = "PROD_NAME, PROD_CODE, VENDOR_NAME, UNITWEIGHT, ISSUEDATE, TICKET_ID, TICKET_ENTRYNO";
    const std::string rest = "TICKET_UNIQUENUM, PROD_UNIQUENUM, PROD_NAME_PURCHASED, DANGEROUSGOODS, DEBIT, CREDIT, "
                             "OPENBALANCE, DESCRIPTION1";
    rows = 0;
    // The last case starts on 11-10, so the PAC LV line of 7100003, whose stock row 105 has no
    // owner any more, lies before the period and shows in the opening balance.
    for (const std::string& args : {std::string("2403, -1, 0, 'P', ") + kNovember, std::string("2403, -1, 10, 'C', ") + kNovember,
                                    std::string("2403, -1, 0, 'C', '2026-11-10', '2026-12-31'")})
        rows += ExpectSame(keys, rest, "BALANCE", "TANKREPORT_VENDOR_PERIOD", args);
    EXPECT_GT(rows, 10u);
}

TEST_F(SiteReportPasses, WellSiteProductSummaryNamesEachLinesCustomer)
{
    // Deliveries without a customer name of their own take their customer's, and the
    // customers change from line to line; a name on the ticket wins.
    Exec("INSERT INTO MUDCOMPANIES (MUD_UNIQUENUM, MUD_NAME, MUD_STATUS) VALUES (9201, 'FIRST BUYER', '3')");
    Exec("INSERT INTO MUDCOMPANIES (MUD_UNIQUENUM, MUD_NAME, MUD_STATUS) VALUES (9202, 'SECOND BUYER', '3')");
    // The customers alternate on successive days, so a name kept over from the line before would
    // show at once. 7100054 follows the ticket with its own name and must go back to SECOND BUYER.
    // The name field is SQL text, either NULL or a literal with its quotes.
    const struct { const char* id; const char* cust; const char* name; const char* day; } tickets[] = {
        {"7100050", "9201", "NULL", "2026-11-21"}, {"7100051", "9202", "NULL", "2026-11-22"},
        {"7100052", "9201", "NULL", "2026-11-23"}, {"7100053", "9202", "'NAMED ON TICKET'", "2026-11-24"},
        {"7100054", "9202", "NULL", "2026-11-25"}};
    for (const auto& t : tickets) {
        Exec(std::string("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, TICKET_ID, POSTED, VOID, HOUSE_UNIQUENUM, "
                         "MUD_UNIQUENUM, CUST_UNIQUENUM, CUST_NAME, SHIPTOSITE_UNIQUENUM, ISSUEDATE, DATETIMECOMPLETED) "
                         "VALUES (") + t.id + ", 'DT', 'X" + t.id + "', 'T', 'F', 1, 10, " + t.cust + ", " + t.name +
             ", 201, '" + t.day + "', '" + t.day + " 09:00')");
        Exec(std::string("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, PROD_UNIQUENUM, PROD_NAME, UNITWEIGHT, "
                         "DEBITQUANTITY, CREDITQUANTITY) VALUES (") + t.id + ", 1, 100, 'BARITE', 40, 0, 3)");
    }
    const std::string keys = "PROD_NAME, PROD_CODE, VENDOR_NAME, UNITWEIGHT, ISSUEDATE, TICKET_UNIQUENUM, TICKET_ENTRYNO";
    const std::string rest = "TICKET_ID, DESCRIPTION1, DESCRIPTION2, DESCRIPTION3, SOLD_LSD, DEBIT, CREDIT, OPENBALANCE";
    // The whole report is compared first; the query after it then pins the customer names to fixed
    // values, which do not depend on the earlier procedure.
    rows = ExpectSame(keys, rest, "BALANCE", "WELLSITEREPORT_VENDOR_PERIOD", std::string("'201', '%', '10', 'P', ") + kNovember);
    EXPECT_GT(rows, 5u);
    // The pattern X710005 takes in 7100050 to 7100054 and leaves out 7100005, whose id begins
    // X710000.
    EXPECT_EQ(Rows(std::string("SELECT TICKET_ID, DESCRIPTION2 FROM WELLSITEREPORT_VENDOR_PERIOD('201', '%', '10', 'P', ") +
                   kNovember + ") WHERE TICKET_ID STARTING WITH 'X710005'"),
              (std::vector<std::string>{"X7100050|FIRST BUYER", "X7100051|SECOND BUYER", "X7100052|FIRST BUYER",
                                        "X7100053|NAMED ON TICKET", "X7100054|SECOND BUYER"}));
}

TEST_F(SiteReportPasses, WellSiteEndDeliveryGivesTheEarlierRows)
{
    // A delivery to a site deleted since still counts at that site.
    Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, TICKET_ID, POSTED, VOID, HOUSE_UNIQUENUM, MUD_UNIQUENUM, "
         "CUST_UNIQUENUM, SHIPTOSITE_UNIQUENUM, SOLDTOSITE_UNIQUENUM, ISSUEDATE, DATETIMECOMPLETED) VALUES (7100040, 'DT', "
         "'X7100040', 'T', 'F', 1, 10, 20, 299, 201, '2026-11-22', '2026-11-22 09:00')");
    // The ticket is sold to site 201 but shipped to 299, a site SetUp does not create. These 6
    // LIME are the quantity the last check looks for at 299.
    Exec("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, PROD_UNIQUENUM, PROD_NAME, UNITWEIGHT, "
         "DEBITQUANTITY, CREDITQUANTITY) VALUES (7100040, 1, 104, 'LIME', 25, 0, 6)");
    // The report takes no dates, so the key has none either, and SITE_TOTAL is compared as the
    // running value after each product.
    const std::string keys = "PROD_NAME, UNITWEIGHT, PROD_CODE";
    const std::string rest = "DT_TOTAL, CT_TOTAL, FDT_TOTAL, FCT_TOTAL, AT_TOTAL, DANGEROUSGOODS";
    rows = 0;
    // Only a site and a mud company are given. 0 and 11 stand in for mud company 10 in two of the
    // cases, and 299 is the site without a row of its own.
    for (const std::string& args : {"201, 10", "209, 10", "202, 10", "210, 10", "201, 0", "201, 11", "299, 10", "999, 10"})
        rows += ExpectSame(keys, rest, "SITE_TOTAL", "WELLSITEPRODUCTSREPORT", args);
    EXPECT_GT(rows, 10u);
    // With a single delivery at 299 and nothing taken back, the delivered total and the site's
    // total are both 6.
    EXPECT_EQ(Rows("SELECT PROD_NAME, DT_TOTAL, SITE_TOTAL FROM WELLSITEPRODUCTSREPORT(299, 10)"),
              (std::vector<std::string>{"LIME|6|6"}));
}

// The same comparisons on a volume database (thinserver --volume 200000:1000000, its file
// in QVN_VOLUME_DB; skipped without it) for the busiest well site of warehouse 1 and mud
// company 10 and the busiest tank: the earlier procedures read every line of the mud
// company, so the check takes minutes and stays out of the normal run.
class VolumeSiteReports : public ::testing::Test {
protected:
    // Runs once for the whole suite, because copying the volume database and bringing it up to
    // date takes long. An error is kept in setupError, and SetUp reports it when there is no
    // attachment.
    static void SetUpTestSuite()
    {
        const QString given = qEnvironmentVariable("QVN_VOLUME_DB");
        if (given.isEmpty()) return;
        FbPrepareEnvironment();
        folder = new QTemporaryDir;
        const QString copy = folder->filePath(QStringLiteral("volume.fdb"));
        // The work is done on a copy: the schema upgrade and the loading of the R_ procedures both
        // write, and the file named in the variable must stay as it was.
        if (!QFile::copy(given, copy)) {
            setupError = "cannot copy " + given.toStdString();
            return;
        }
        // QFile::copy takes over the permissions of the source, so a copy of a read-only file
        // could not be upgraded without this.
        QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        params.database = copy.toStdString();
        try {
            // The schema is brought up to date before the shared attachment is opened, so the
            // reports run against the current procedures.
            BringSchemaUpToDate(params, LoadSchemaPlan(QVN_SCHEMA_DIR), {ProgramVersion(), {}});
            // The suite owns this attachment through a raw static pointer from here on, and
            // TearDownTestSuite deletes it.
            att = FbAttachment::Open(params).release();
            // As thinserver does before serving: the earlier procedures' plans need it too.
            RefreshIndexStatistics(*att);
        } catch (const std::exception& e) {
            setupError = e.what();
        }
    }
    static void TearDownTestSuite()
    {
        // The attachment is closed before the folder goes, because the database file lies in that
        // folder. After a skipped run both pointers are null and the deletes do nothing.
        delete att;
        att = nullptr;
        delete folder;
        folder = nullptr;
    }
    void SetUp() override
    {
        // The skip has to come before the attachment is asserted: without the variable nothing was
        // prepared, and the assertion would report a failure.
        if (qEnvironmentVariableIsEmpty("QVN_VOLUME_DB")) GTEST_SKIP() << "QVN_VOLUME_DB names no volume database";
        ASSERT_TRUE(att) << setupError;
        // Repeating this for each test of the suite does no harm, since the statements are CREATE
        // OR ALTER.
        LoadReferenceProcedures(*att);
        if (HasFatalFailure()) return;
        // The site with the most tickets, kept as text for the argument lists. When no ticket
        // fits, at(0) throws and the test fails here.
        site = QueryRows(*att, "SELECT FIRST 1 SHIPTOSITE_UNIQUENUM FROM TICKETS WHERE HOUSE_UNIQUENUM = 1 AND "
                               "MUD_UNIQUENUM = 10 AND SHIPTOSITE_UNIQUENUM IS NOT NULL "
                               "GROUP BY SHIPTOSITE_UNIQUENUM ORDER BY COUNT(*) DESC").at(0);
        // The month up to today: on 2026-11-30 it runs from 2026-10-31 to 2026-11-30. The extra
        // day keeps the same day of the month before out of it.
        const auto days = QueryRows(*att, "SELECT DATEADD(-1 MONTH TO CURRENT_DATE) + 1, CURRENT_DATE FROM RDB$DATABASE").at(0);
        const size_t bar = days.find('|');
        // Takes the form of kNovember, two quoted dates with a comma between them, so it can end
        // an argument list in the same way.
        month = "'" + days.substr(0, bar) + "', '" + days.substr(bar + 1) + "'";
    }
    size_t ExpectSame(const std::string& keys, const std::string& rest, const std::string& running,
                      const std::string& procedure, const std::string& args)
    {
        // The attachment is static, so the lambda needs no capture, unlike the one in
        // SiteReportPasses, which goes through the test object.
        return ExpectSameRows([](const std::string& sql) { return QueryRows(*att, sql); }, keys, rest, running, procedure,
                              args);
    }

    // Shared by all tests of the suite, while site and month below are worked out anew for each
    // test in SetUp.
    static inline QTemporaryDir* folder = nullptr;
    static inline FbConnectParams params;
    static inline FbAttachment* att = nullptr;
    static inline std::string setupError;
    std::string site, month;
};

TEST_F(VolumeSiteReports, WellSiteReportsGiveTheEarlierRows)
{
    // The two WELLSITE procedures take the site as quoted text; SITESHORTMUDSTOCK_PERIOD takes it
    // as a bare number.
    const std::string quoted = "'" + site + "'";
    // The tank with the most item lines, over all warehouses and mud companies; the tank case
    // below accordingly passes -1 and 0 for those two.
    const std::string tank = QueryRows(*att, "SELECT FIRST 1 TANK_UNIQUENUM FROM TICKETITEMS WHERE TANK_UNIQUENUM IS NOT NULL "
                                             "GROUP BY TANK_UNIQUENUM ORDER BY COUNT(*) DESC").at(0);
    // One call of ExpectSame as data, its fields in the order the initializers below give them:
    // procedure first, then keys, rest, running column and arguments.
    struct Case {
        const char* procedure;
        std::string keys, rest, running, args;
    };
    const Case cases[] = {
        {"WELLSITETICKETREPORT", "ISSUEDATE, TICKET_UNIQUENUM",
         "TICKET_TYPE, TICKET_ID, SOLD_LSD, LSD, MUD_WARE_ID, CITY, DESCRIPTION3, TT_TICKET_ID, VOID, HOUSE_UNIQUENUM",
         "STATUS", quoted + ", '%', '10', 'P'"},
        {"SITESHORTMUDSTOCK_PERIOD", "PROD_NAME, PROD_CODE, UNITWEIGHT",
         "WAREID1, INVENTB1, INVENTC1, HOUSE_NAME1, WAREID2, INVENTB2, INVENTC2, HOUSE_NAME2, WAREID3", "TOTAL",
         site + ", 10, 'P', " + month},
        {"WELLSITEREPORT_VENDOR_PERIOD", "PROD_NAME, PROD_CODE, VENDOR_NAME, UNITWEIGHT, ISSUEDATE, TICKET_UNIQUENUM, TICKET_ENTRYNO",
         "TICKET_ID, PROD_UNIQUENUM, PROD_NAME_PURCHASED, DANGEROUSGOODS, DESCRIPTION1, DESCRIPTION2, DESCRIPTION3, DEBIT, "
         "CREDIT, OPENBALANCE, SOLD_LSD",
         "BALANCE", quoted + ", '%', '10', 'P', " + month},
        {"TANKREPORT_VENDOR_PERIOD", "PROD_NAME, PROD_CODE, VENDOR_NAME, UNITWEIGHT, ISSUEDATE, TICKET_ID, TICKET_ENTRYNO",
         "TICKET_UNIQUENUM, PROD_UNIQUENUM, PROD_NAME_PURCHASED, DANGEROUSGOODS, DEBIT, CREDIT, MRDEBIT, STCREDIT, "
         "OPENBALANCE, DESCRIPTION1, DESCRIPTION2, DESCRIPTION3, LSD, SOLD_LSD",
         "BALANCE", tank + ", -1, 0, 'C', " + month},
    };
    for (const Case& c : cases) {
        const size_t rows = ExpectSame(c.keys, c.rest, c.running, c.procedure, c.args);
        // Here the minimum holds for each case by itself, since the busiest site and tank should
        // give rows in all four reports.
        EXPECT_GT(rows, 10u) << c.procedure << "(" << c.args << ")";
        // Written and flushed after each report, so that a run of several minutes shows how far it
        // has come.
        std::printf("%s(%s): %zu rows as before\n", c.procedure, c.args.c_str(), rows);
        std::fflush(stdout);
    }
}

}  // namespace
