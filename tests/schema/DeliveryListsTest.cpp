// The ticket lists of the delivery, credit, field-transfer, truck and van desks, run on
// the demo database as thinserver --create makes it, with a few tickets of the stages
// the demo lacks: each filter picks exactly its tickets, "%%" matches them all, and the
// lock, county and site columns come from where the desks expect them.

#include "DemoDatabase.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class DeliveryLists : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        FbPrepareEnvironment();
        dir = new QTemporaryDir;
        params.database = dir->filePath("lists.fdb").toStdString();
        created = CreateDatabaseIfMissing(params, QVN_SCHEMA_DIR, QVN_DEMO_DIR);
        if (!created)
            return;
        auto att = FbAttachment::Open(params);
        const char* const extra[] = {
            // A listed credit, a prepared field transfer (Northern Mud -> Prairie Fluids'
            // customer site), a prepared truck ticket invoiced to a customer, a final van
            // ticket and a void delivery of another mud company.
            "INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, "
            "MUD_UNIQUENUM, TICKET_ID, ISSUEDATE, SOLDTOSITE_UNIQUENUM) "
            "VALUES (7024001, 'CL', 'P', 'F', 'F', 1, 10, 'C/L000007', '2026-12-02', 202)",
            "INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, "
            "MUD_UNIQUENUM, TICKET_ID, ISSUEDATE, SOLDTOSITE_UNIQUENUM, SHIPTOSITE_UNIQUENUM, COUNTY_UNIQUENUM) "
            "VALUES (7024002, 'FP', 'F', 'F', 'F', 1, 11, 'MOVE 5', '2026-12-03', 201, 203, 301)",
            "INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, "
            "MUD_UNIQUENUM, MUDSTOCK_UNIQUENUM, TICKET_ID, ISSUEDATE, REF_TICKET_UNIQUENUM) "
            "VALUES (7024003, 'TP', 'F', 'F', 'F', 1, 10, 20, 'ORDER 2001', '2026-11-10', 1002)",
            "INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, "
            "MUD_UNIQUENUM, TICKET_ID, ISSUEDATE, VT_COMPLETED) "
            "VALUES (7024004, 'VT', 'F', 'T', 'F', 1, 11, 'VTAB000042', '2026-11-20', 'T')",
            "INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, "
            "MUD_UNIQUENUM, TICKET_ID, ISSUEDATE) "
            "VALUES (7024005, 'DT', 'T', 'T', 'T', 1, 11, 'PD1000', '2026-11-04')",
            "UPDATE TICKETS SET COUNTY_UNIQUENUM = 302 WHERE TICKET_UNIQUENUM = 1002",
            "UPDATE TICKETS SET PROCESS_LOCK = 'T' WHERE TICKET_UNIQUENUM = 1001",
            // Another user edits order 1004; this connection holds pick list 1003 itself.
            "INSERT INTO TICKETLOCKS (TICKET_UNIQUENUM, USER_CONNECTION, USER_UNIQUENUM, USER_NAME) "
            "VALUES (1004, -1, 1001, 'CLERK')",
        };
        for (const char* sql : extra)
            QueryRows(*att, sql);
    }
    static void TearDownTestSuite() { delete dir; }
    void SetUp() override
    {
        ASSERT_TRUE(created) << "the database was not created";
        att = FbAttachment::Open(params);
        Rows("INSERT INTO TICKETLOCKS (TICKET_UNIQUENUM, USER_UNIQUENUM, USER_NAME) VALUES (1003, 1, 'ADMIN')");
    }
    void TearDown() override
    {
        if (att)
            Rows("DELETE FROM TICKETLOCKS WHERE USER_CONNECTION = CURRENT_CONNECTION");
    }

    std::vector<std::string> Rows(const std::string& sql) { return QueryRows(*att, sql); }

    static QTemporaryDir* dir;
    static FbConnectParams params;
    static bool created;
    std::unique_ptr<FbAttachment> att;
};
QTemporaryDir* DeliveryLists::dir = nullptr;
FbConnectParams DeliveryLists::params;
bool DeliveryLists::created = false;

using Keys = std::vector<std::string>;

// The desks' own argument lists: type, key, mud company, printed, id, dates.
std::string Ddt(const std::string& args) { return "SELECT TICKET_UNIQUENUM FROM DDT_ORDERS(1, " + args + ")"; }
std::string Dct(const std::string& args) { return "SELECT TICKET_UNIQUENUM FROM DCT_ORDERS(1, " + args + ")"; }
std::string Dtt(const std::string& args) { return "SELECT TICKET_UNIQUENUM FROM DTT_ORDERS(1, " + args + ")"; }
std::string Dvt(const std::string& args) { return "SELECT TICKET_UNIQUENUM FROM DVT_ORDERS(1, " + args + ")"; }
const std::string kNoDates = "'11/30/99', '11/30/99'";

TEST_F(DeliveryLists, EachFilterPicksExactlyItsTickets)
{
    struct Case {
        std::string sql;
        Keys keys;  // newest first
    };
    const Case cases[] = {
        // Stage lists of the order desk, as its tabs open them.
        {Ddt("'DP', '%%', '%%', '%%', '%%', " + kNoDates), {"1004"}},
        {Ddt("'DL', '%%', '%%', '%%', '%%', " + kNoDates), {"1003"}},
        {Ddt("'DT', '%%', '%%', '%%', '%%', " + kNoDates), {"7024005", "1002", "1001"}},
        // The print queue by key, the hub's filters, the reprint lookup by id and period.
        {Ddt("'DT', '1001', '%%', '%%', '%%', " + kNoDates), {"1001"}},
        {Ddt("'DT', '1004', '%%', '%%', '%%', " + kNoDates), {}},
        {Ddt("'DT', '%%', '%%', 'F', '%%', " + kNoDates), {"1002"}},
        {Ddt("'DT', '%%', 'NORTHERN%', '%%', '%%', " + kNoDates), {"1002", "1001"}},
        {Ddt("'DT', '%%', '%', '%', '%D1001%', '01/01/00', '01/01/00'"), {"1002"}},
        {Ddt("'DT', '%%', '%', '%', '%%%', '11/01/26', '11/04/26'"), {"7024005", "1001"}},
        {Ddt("'DT', '%%', '%', '%', '%%%', '11/04/26', '11/04/26'"), {"7024005"}},
        {"SELECT TICKET_UNIQUENUM FROM DDT_ORDERS(2, 'D%', '%%', '%%', '%%', '%%', " + kNoDates + ")", {"1005"}},
        // Only wildcards, or no pattern, take all; an empty pattern or one with a blank does not.
        {Ddt("'DT', '%%', NULL, NULL, NULL, NULL, NULL"), {"7024005", "1002", "1001"}},
        {Ddt("'DT', '%%', '', '%%', '%%', " + kNoDates), {}},
        {Ddt("'DT', '%%', '%%', '', '%%', " + kNoDates), {}},
        {Ddt("'DT', '%%', '%%', '%%', '', " + kNoDates), {}},
        {Ddt("'DT', '%%', '%%', '%%', '% %', " + kNoDates), {}},
        {Ddt("'DT', '%%', 'PRAIRIE%', '%%', '%%', " + kNoDates), {"7024005"}},  // its name from the mud company
        // Credits and field transfers share one list.
        {Dct("'CL', '%%', '%%', '%%', '%%', " + kNoDates), {"7024001"}},
        {Dct("'C%', '%%', '%%', '%%', '%%', " + kNoDates), {"7024001", "1007", "1006"}},
        {Dct("'FP', '%%', '%%', '%%', '%%', " + kNoDates), {"7024002"}},
        {Dct("'FT', '%%', '%%', '%%', '%%', " + kNoDates), {"1008"}},
        // Truck and van tickets, and the posted stock tickets they can be made for
        // (never void; the van desk takes no receipts).
        {Dtt("'TP', '%%', '%%', " + kNoDates), {"7024003"}},
        {Dtt("'TT', '1015', '%%', " + kNoDates), {"1015"}},
        // 1001 and 1002 have their truck tickets already.
        {Dtt("'EXISTS', '%%', '%%%', '01/01/00', '01/01/00'"), {"1011", "1009", "1008", "1006"}},
        {Dtt("'EXISTS', '%%', '%C%', '01/01/00', '01/01/00'"), {"1006"}},
        {Dtt("'TP', '%%', 'ORDER 2001', " + kNoDates), {"7024003"}},
        {Dtt("'TP', '%%', '', " + kNoDates), {}},
        {Dvt("'EXISTS', '%%', NULL, NULL, NULL"), {"1011", "1008", "1006", "1002", "1001"}},
        {Dtt("'%%', '%%', '%%', " + kNoDates) + " where Invoice_to = 20", {"7024003"}},
        {Dvt("'VT', '%%', '%%', " + kNoDates), {"7024004"}},
        {Dvt("'VP', '%%', '%%', " + kNoDates), {"1016"}},
        {Dvt("'EXISTS', '%%', '%%%', '01/01/00', '01/01/00'"), {"1011", "1008", "1006", "1002", "1001"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rows(c.sql), c.keys) << c.sql;
}

TEST_F(DeliveryLists, MatchAllPatternsListEveryTicketOfTheWarehouse)
{
    const std::string all = Rows("SELECT COUNT(*) FROM TICKETS WHERE HOUSE_UNIQUENUM = 1").front();
    for (const std::string& sql : std::vector<std::string>{
             "SELECT COUNT(*) FROM DDT_ORDERS(1, '%%', '%%', '%%', '%%', '%%', " + kNoDates + ")",
             "SELECT COUNT(*) FROM DCT_ORDERS(1, '%', '%', '%', '%', '%', '01/01/00', '01/01/00')",
             "SELECT COUNT(*) FROM DTT_ORDERS(1, '%%', '%%', '%%', " + kNoDates + ")",
             "SELECT COUNT(*) FROM DVT_ORDERS(1, '%', '%', '%', NULL, NULL)"})
        EXPECT_EQ(Rows(sql), Keys{all}) << sql;
}

// A list of one type (the desks' own lists) takes its own way to its tickets: it gives the
// rows, columns and order of the same list found through a pattern, held tickets included.
TEST_F(DeliveryLists, AListOfOneTypeIsTheListItsPatternFinds)
{
    for (const std::string desk : {"DTT_ORDERS", "DVT_ORDERS"}) {
        size_t longest = 0;
        for (const std::string& pair :
             Rows("SELECT DISTINCT HOUSE_UNIQUENUM || ', ''' || TICKET_TYPE || '''' FROM TICKETS "
                  "WHERE TICKET_TYPE SIMILAR TO '[A-Z]{2}'")) {
            const std::string plain = "SELECT * FROM " + desk + "(" + pair + ", '%%', '%%', " + kNoDates + ")";
            std::string pattern = plain;
            pattern.insert(pattern.find("', '%%'"), "%");
            const Keys rows = Rows(plain);
            EXPECT_EQ(rows, Rows(pattern)) << plain;
            longest = std::max(longest, rows.size());
        }
        EXPECT_GT(longest, 1u) << desk << ": no list long enough to show its order";
    }
}

// The lists read what each ticket is now: a stock ticket leaves the truck desk's list when a
// truck ticket is made for it and comes back when that one is voided, a changed name or id
// shows at once, and a deleted ticket is gone.
TEST_F(DeliveryLists, ListsFollowTheTicketsAsTheyChange)
{
    const std::string offered = "SELECT TICKET_UNIQUENUM, TICKET_ID, CUST_NAME FROM DTT_ORDERS(1, 'EXISTS', '%%', "
                                "'ND9%', '01/01/00', '01/01/00')";
    const std::string byKey = "SELECT TICKET_ID, CUST_NAME, REF_TICKET_ID FROM DTT_ORDERS(1, 'TP', '7024102', '%%', " +
                              kNoDates + ")";
    struct Step {
        std::string sql;
        Keys offered;
        Keys byKey;
    };
    const Step steps[] = {
        {"INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, MUD_UNIQUENUM, "
         "TICKET_ID, CUST_NAME, ISSUEDATE) VALUES (7024101, 'DT', 'T', 'T', 'F', 1, 10, 'ND9001', 'ACME', '2026-11-05')",
         {"7024101|ND9001|ACME"}, {}},
        {"INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, HOUSE_UNIQUENUM, MUD_UNIQUENUM, REF_TICKET_UNIQUENUM, "
         "ISSUEDATE) VALUES (7024102, 'TP', 1, 10, 7024101, '2026-11-05')",
         {}, {"ORDER 1||ND9001"}},
        {"UPDATE TICKETS SET VOID = 'T' WHERE TICKET_UNIQUENUM = 7024102", {"7024101|ND9001|ACME"}, {"ORDER 1||ND9001"}},
        {"UPDATE TICKETS SET TICKET_ID = 'ND9002', CUST_NAME = 'ACME WEST' WHERE TICKET_UNIQUENUM = 7024101",
         {"7024101|ND9002|ACME WEST"}, {"ORDER 1||ND9002"}},
        {"DELETE FROM TICKETS WHERE TICKET_UNIQUENUM = 7024101", {}, {"ORDER 1||"}},
    };
    for (const Step& s : steps) {
        Rows(s.sql);
        EXPECT_EQ(Rows(offered), s.offered) << s.sql;
        std::vector<std::string> tp = Rows(byKey);
        // The prepared ticket's id is numbered by the server: only its form is compared.
        for (std::string& row : tp)
            if (row.rfind("ORDER ", 0) == 0)
                row.replace(6, row.find('|') - 6, "1");
        EXPECT_EQ(tp, s.byKey) << s.sql;
    }
    Rows("DELETE FROM TICKETS WHERE TICKET_UNIQUENUM = 7024102");
}

TEST_F(DeliveryLists, LockCountyAndSiteColumnsAreFilled)
{
    struct Case {
        std::string sql;
        std::string row;
    };
    const Case cases[] = {
        // Another user's hold shows; this connection's own does not.
        {"SELECT LOCK_USER_UNIQUENUM, LOCK_USER_NAME FROM DDT_ORDERS(1, 'DP', '%%', '%%', '%%', '%%', " + kNoDates + ")",
         "1001|CLERK"},
        {"SELECT COALESCE(LOCK_USER_NAME, '-') FROM DDT_ORDERS(1, 'DL', '%%', '%%', '%%', '%%', " + kNoDates + ")", "-"},
        {"SELECT TICKET_ID, PROCESS_LOCK, COALESCE(COUNTY_NAME, '-') FROM DDT_ORDERS(1, 'DT', '1001', '%%', '%%', '%%', " +
             kNoDates + ")",
         "ND1000|T|-"},
        {"SELECT PROCESS_LOCK, COUNTY_UNIQUENUM, COUNTY_NAME, SHIPTOLSD, RIG, TDATE, TTIME FROM DDT_ORDERS(1, 'DT', "
         "'1002', '%%', '%%', '%%', " + kNoDates + ")",
         "F|302|MCKENZIE|16-33-049-26W4|PRECISION 151|2026-11-10|08:30:00.000"},
        // A field transfer goes from its sold-to site to its ship-to site.
        {"SELECT S_SHIPFROMLSD, SHIPFROMLSD, RIG, COUNTY_NAME FROM DCT_ORDERS(1, 'FP', '%%', '%%', '%%', '%%', " +
             kNoDates + ")",
         "04-12-051-25W4|07-21-050-27W4|ENSIGN 45|WILLIAMS"},
        // A credit without a ship-to site returns from its credit-to site.
        {"SELECT SHIPFROMLSD, S_SHIPFROMLSD FROM DCT_ORDERS(1, 'CT', '%%', '%%', '%%', '%%', " + kNoDates + ")",
         "04-12-051-25W4|04-12-051-25W4"},
        {"SELECT INVOICE_TO, REF_TICKET_ID, CUST_NAME, MUD_NAME FROM DTT_ORDERS(1, 'TP', '%%', '%%', " + kNoDates + ")",
         "20|ND1001||NORTHERN MUD LTD"},
        {"SELECT VT_COMPLETED, PRINTED, INVOICE_TO FROM DVT_ORDERS(1, 'VT', '%%', '%%', " + kNoDates + ")", "T|T|11"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rows(c.sql), Keys{c.row}) << c.sql;
}

TEST_F(DeliveryLists, HintsDescribeTheReferencedTicket)
{
    const auto hint = Rows("SELECT TICKET_UNIQUENUM, TICKET_ID, HINT FROM CT_TICKET_HINTS(1006)");
    ASSERT_EQ(hint.size(), 1u);
    EXPECT_EQ(hint[0].substr(0, 12), "1001|ND1000|");
    EXPECT_NE(hint[0].find("BOREAL OIL CORP"), std::string::npos) << hint[0];
    EXPECT_NE(hint[0].find("04-12-051-25W4"), std::string::npos) << hint[0];
    EXPECT_EQ(Rows("SELECT TICKET_ID FROM DT_TICKET_HINTS(7024003)"), Keys{"ND1001"});
    EXPECT_TRUE(Rows("SELECT * FROM DT_TICKET_HINTS(1001)").empty()) << "no reference, no hint";
}

TEST_F(DeliveryLists, PrintsGiveHeaderAndLinesOfTheTicket)
{
    EXPECT_EQ(Rows("SELECT TICKET_ID, LSDSOLDTO, WELLNAME, LSDSHIPTO, SHIP_TO_CUST_NAME, TRUCK_TICKET_ID, HOUSENAME "
                   "FROM DT_TICKET_HEADER(1001)"),
              Keys{"ND1000|04-12-051-25W4|BOREAL NISKU 4-12|04-12-051-25W4|BOREAL OIL CORP|NT1000|NISKU WAREHOUSE"});
    EXPECT_EQ(Rows("SELECT LSDSOLDTO, LSDSHIPTO, WELLNAMESHIPTO, RIGSHIPTO, COUNTY_NAME FROM FT_TICKET_HEADER(7024002)"),
              Keys{"04-12-051-25W4|07-21-050-27W4|PEMBINA 7-21|ENSIGN 45|WILLIAMS"});
    // Entry order, the dangerous lines apart from the others.
    EXPECT_EQ(Rows("SELECT TICKET_ENTRYNO, PROD_NAME FROM W_GETTICKETPRNTITEMS_NO_ORDERBY('F', 1001, 'T')"),
              (Keys{"1|BARITE", "3|PAC LV"}));
    EXPECT_EQ(Rows("SELECT PROD_NAME, CREDITQUANTITY FROM W_GETTICKETPRNTITEMS_NO_ORDERBY('T', 1001, 'T')"),
              Keys{"CAUSTIC SODA|4"});
    EXPECT_EQ(Rows("SELECT TOTALWEIGHT FROM GET_TOTALWEIGHT(1001)"), Keys{"1927"});
    EXPECT_EQ(Rows("SELECT MUD_UNIQUENUM, MUD_NAME FROM GETALTWHOLESALERS(10, 1)"), Keys{"10|NORTHERN MUD LTD"});
    EXPECT_EQ(Rows("SELECT WHOLE_UNIQUENUM, WHOLE_NAME FROM GETWHOLESALERS(1, 10)"), Keys{"40|WESTERN BARITE SUPPLY"});
    // A purchase order used on another delivery to the same customer; a blank one never is.
    EXPECT_EQ(Rows("SELECT DUP_TICKET_ID FROM CHECK_DUP_DT_PO(1004, 'PO1002')"), Keys{});
    EXPECT_EQ(Rows("SELECT DUP_TICKET_ID FROM CHECK_DUP_DT_PO(1004, 'PO1001')"), Keys{"ND1000"});
    EXPECT_EQ(Rows("SELECT DUP_TICKET_ID FROM CHECK_DUP_DT_PO(1004, '')"), Keys{});
}

TEST_F(DeliveryLists, LockTicketRefusesATicketAnotherUserHolds)
{
    EXPECT_THROW(Rows("EXECUTE PROCEDURE LOCK_TICKET 1004"), EFbError);
    Rows("EXECUTE PROCEDURE LOCK_TICKET 1003");  // this connection's own, again
    Rows("EXECUTE PROCEDURE LOCK_TICKET 1002");
    EXPECT_EQ(Rows("SELECT TICKET_UNIQUENUM FROM TICKETLOCKS WHERE USER_CONNECTION = CURRENT_CONNECTION "
                   "ORDER BY 1"),
              (Keys{"1002", "1003"}));
}

TEST_F(DeliveryLists, SavingAFinalServiceTicketMovesTheCounterAndRefusesATakenNumber)
{
    // Grande Prairie has no truck or van tickets yet.
    struct Case {
        const char* prepared;
        const char* final;
        int number;       // above the counter as it was
        bool saved;
        int counterAfter;  // above the counter as it was
    };
    const Case cases[] = {
        {"TP", "TT", 5, true, 5},
        {"TP", "TT", 5, false, 5},  // taken by the first
        {"TP", "TT", 3, true, 5},   // a lower free number leaves the counter
        {"VP", "VT", 1, true, 1},
        {"VP", "VT", 1, false, 1},
    };
    const auto counter = [&](const char* type) {
        return std::stoi(Rows(std::string("SELECT COALESCE(") + (type[0] == 'T' ? "TTCURNO" : "VTCURNO") +
                              ", 0) FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 2").front());
    };
    const int trucks = counter("TT"), vans = counter("VT");
    int key = 7024100;
    for (const Case& c : cases) {
        const std::string id = std::to_string(++key);
        const int base = c.final[0] == 'T' ? trucks : vans;
        Rows("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, MUD_UNIQUENUM) "
             "VALUES (" + id + ", '" + c.prepared + "', 'F', 'F', 'F', 2, 12)");
        bool saved = true;
        try {
            Rows(std::string("UPDATE TICKETS SET TICKET_TYPE = '") + c.final + "', PRINTED = 'T', JOBNO = " +
                 std::to_string(base + c.number) + " WHERE TICKET_UNIQUENUM = " + id);
        } catch (const EFbError&) {
            saved = false;
        }
        EXPECT_EQ(saved, c.saved) << id;
        EXPECT_EQ(Rows("SELECT TICKET_TYPE FROM TICKETS WHERE TICKET_UNIQUENUM = " + id),
                  Keys{c.saved ? c.final : c.prepared});
        EXPECT_EQ(counter(c.final), base + c.counterAfter) << id;
    }
}

}  // namespace
