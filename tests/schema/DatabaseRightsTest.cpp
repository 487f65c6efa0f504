// The rights the database itself holds, with no server reading the statements first:
// each case attaches as a kind's database user and role, as thinserver does, with the
// connection's user recorded by the owner as the login records it.

#include "DemoDatabase.h"

#include <gtest/gtest.h>

namespace {

// Two connections work side by side in these tests. Exec and Scalar come from the base and act for
// the owner, so they prepare rows and read results past the rights under test. As opens a second
// attachment with a kind's role, and Run turns its outcome into text that ExpectEach compares with
// the expected refusal. Changes made by a case stay in the database for the cases after it.
class DatabaseRights : public DemoCopyTest {
protected:
    /// An attachment of a kind's database user, logged in (recorded) as `userKey`; 0
    /// leaves it without a recorded user.
    std::unique_ptr<FbAttachment> As(const char* role, int userKey)
    {
        // Works on a copy, so the owner's own parameters stay as they are. The user name follows
        // from the role: QVN_STAFF connects as QVN_STAFF_USER.
        FbConnectParams p = params;
        p.role = role;
        p.user = std::string(role) + "_USER";
        auto low = FbAttachment::Open(p);
        // CURRENT_CONNECTION is asked on the new attachment, because on the owner's it would give
        // the owner's number and the user would be recorded for the wrong connection.
        const std::string connection = QueryRows(*low, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE").front();
        // The owner writes this row, by which the rights checks find out who is behind a
        // connection. Key 0 leaves it out, and the checks then answer "no logged-in user".
        if (userKey != 0)
            Exec("INSERT INTO CONNECTION_USERS (USER_CONNECTION, USER_UNIQUENUM) VALUES (" + connection + ", " +
                 std::to_string(userKey) + ")");
        return low;
    }
    /// The engine's error text, empty when the statement ran.
    static std::string Run(FbAttachment& on, const std::string& sql)
    {
        // Only database errors become text. Another kind of exception passes through and fails the
        // test, so it can't be taken for a refusal.
        try {
            QueryRows(on, sql);
            return {};
        } catch (const EFbError& e) {
            return e.what();
        }
    }
    // The refusal is a piece of the expected message, searched for and not compared whole. It is
    // dereferenced, so it must be an empty string and not null when the statement should run.
    struct Case {
        const char* role;
        int user;
        std::string sql;
        const char* refusal;  // empty: runs
    };
    /// Runs each case on an attachment of its own and checks its outcome.
    void ExpectEach(const std::vector<Case>& cases)
    {
        // Cases run in the order given and their changes last, so one may insert a row that a
        // later one updates. A fresh attachment for each keeps the recorded user from carrying
        // over.
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.role) + " " + std::to_string(k.user) + ": " + k.sql);
            auto low = As(k.role, k.user);
            const std::string error = Run(*low, k.sql);
            if (*k.refusal)
                EXPECT_NE(error.find(k.refusal), std::string::npos) << error;
            else
                EXPECT_EQ(error, "");
        }
    }
};

// Checks two separate limits: a mud company user is held by the ticket's company, a staff user by
// the warehouse's read/write mark. The same ticket 1003 is therefore refused to MUDCO and open to
// CLERK.
TEST_F(DatabaseRights, TicketsAndStockByCompanyAndWarehouse)
{
    // A staff user read-only at Nisku (1), read/write at the tank farm (2).
    Exec("INSERT INTO USERS (USER_UNIQUENUM, USER_NAME, USER_PASSWORD, IS_WAREHOUSE) VALUES (1901, 'ROSTAFF', 'RO', 'T')");
    // W_IS_WAREHOUSE 'F' makes the user read-only at that warehouse although IS_WAREHOUSE on the
    // user row is 'T'.
    Exec("INSERT INTO WAREHOUSE_USERS (USER_UNIQUENUM, HOUSE_UNIQUENUM, W_IS_WAREHOUSE) VALUES (1901, 1, 'F')");
    Exec("INSERT INTO WAREHOUSE_USERS (USER_UNIQUENUM, HOUSE_UNIQUENUM, W_IS_WAREHOUSE) VALUES (1901, 2, 'T')");
    // The BARITE update names no warehouse, so it reaches the row at Nisku and is refused there;
    // the message must name Nisku. QTY_MINIMUM at warehouse 2 passes for the same user. The last
    // case uses the QVN_ADMIN role to show that even that role has no grant on the procedure.
    const std::vector<Case> cases = {
        // MUDCO (1002) works for company 10: ticket 1001; 1003 is company 11's, 1010 company 12's.
        {"QVN_MUDCO", 1002, "UPDATE TICKETS SET BOL = 'M' WHERE TICKET_UNIQUENUM = 1001", ""},
        {"QVN_MUDCO", 1002, "UPDATE TICKETS SET BOL = 'M' WHERE TICKET_UNIQUENUM = 1003", "not one of your mud companies"},
        {"QVN_MUDCO", 1002, "DELETE FROM TICKETS WHERE TICKET_UNIQUENUM = 1010", "not one of your mud companies"},
        // with no recorded user, nothing
        {"QVN_MUDCO", 0, "UPDATE TICKETS SET BOL = 'M' WHERE TICKET_UNIQUENUM = 1001", "no logged-in user"},
        {"QVN_STAFF", 0, "UPDATE INVENTORY SET QTY_ONHAND = 1 WHERE HOUSE_UNIQUENUM = 2", "no logged-in user"},
        // CLERK (1001) is read/write at Nisku only
        {"QVN_STAFF", 1001, "UPDATE TICKETS SET BOL = 'C' WHERE TICKET_UNIQUENUM = 1003", ""},
        {"QVN_STAFF", 1001, "UPDATE TICKETS SET BOL = 'C' WHERE TICKET_UNIQUENUM = 1010", "read-only for you or not yours"},
        {"QVN_STAFF", 1901, "UPDATE INVENTORY SET QTY_ONHAND = 99999 WHERE PROD_NAME = 'BARITE'", "NISKU WAREHOUSE"},
        {"QVN_STAFF", 1901, "UPDATE TICKETITEMS SET CREDITQUANTITY = 1 WHERE TICKET_UNIQUENUM = 1003", "NISKU WAREHOUSE"},
        {"QVN_STAFF", 1901, "UPDATE INVENTORY SET QTY_MINIMUM = 1 WHERE HOUSE_UNIQUENUM = 2", ""},
        // the stock movers are no one's to call
        {"QVN_STAFF", 1901, "EXECUTE PROCEDURE W_MOVE_STOCK (1003, 'DT', 'T', 1)", "no permission"},
        {"QVN_ADMIN", 1001, "EXECUTE PROCEDURE W_VOLUME_FILL (0, 1, 1, 1, CURRENT_DATE)", "no permission"},
    };
    ExpectEach(cases);
    // A refused statement is undone as a whole, so not even a row at the warehouse he may write
    // keeps 99999.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM INVENTORY WHERE QTY_ONHAND = 99999"), "0");
    EXPECT_EQ(Scalar("SELECT BOL FROM TICKETS WHERE TICKET_UNIQUENUM = 1003"), "C");
}

// Mud company and customer users are checked by company: their own company's tickets,
// lines, services and stock at any warehouse, another company's nowhere.  Posting stock
// tickets is the warehouse staff's, his own company's or not; a staff user's transfer still
// arrives at a warehouse its poster may not write.
TEST_F(DatabaseRights, MudCompanyAndCustomerUsersByCompanyAtAnyWarehouse)
{
    // Number and name come back in one value, such as 205|BARITE, and are split at the first bar
    // below. ORDER BY makes the choice the same from run to run.
    const std::string rocky = Scalar("SELECT FIRST 1 PROD_UNIQUENUM || '|' || PROD_NAME FROM INVENTORY "
                                     "WHERE HOUSE_UNIQUENUM = 2 AND MUD_UNIQUENUM = 12 ORDER BY PROD_UNIQUENUM");
    ASSERT_NE(rocky, "");
    const std::string rockyProd = rocky.substr(0, rocky.find('|'));
    const std::string rockyName = rocky.substr(rocky.find('|') + 1);
    // Another company's credit at the tank farm (2), a transfer of each company, a service of each.
    const std::string ticket = "INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, "
                               "MUD_UNIQUENUM, MUD_NAME, SALES_TYPE, DEST_HOUSE_UNIQUENUM, ISSUEDATE, TICKET_ID, TICKET_NO) "
                               "VALUES ";
    const std::string line = "INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, PROD_UNIQUENUM, "
                             "MUD_UNIQUENUM, PROD_NAME, CREDITQUANTITY) VALUES ";
    Exec(ticket + "(990601, 'CP', 'F', 'F', 'F', 2, 12, 'ROCKY DRILLING FLUIDS', 'C', NULL, '2026-12-01', 'ORDER 990601', 0)");
    Exec(line + "(990601, 1, 2, " + rockyProd + ", 12, '" + rockyName + "', 2)");
    Exec(ticket + "(990602, 'SP', 'F', 'F', 'F', 1, 10, 'NORTHERN MUD LTD', 'W', 2, '2026-12-01', 'ORDER 990602', 0)");
    Exec(line + "(990602, 1, 1, 100, 10, 'BARITE', 3)");
    Exec(ticket + "(990603, 'SP', 'F', 'F', 'F', 2, 12, 'ROCKY DRILLING FLUIDS', 'W', 1, '2026-12-01', 'ORDER 990603', 0)");
    Exec(line + "(990603, 1, 2, " + rockyProd + ", 12, '" + rockyName + "', 3)");
    const std::string service = "INSERT INTO TICKETSERVICES (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, "
                                "MUD_UNIQUENUM, SERV_NAME, SERV_QTY) VALUES ";
    Exec(service + "(1001, 77, 1, 10, 'FUEL SURCHARGE', 1)");
    Exec(service + "(1005, 77, 2, 12, 'FUEL SURCHARGE', 1)");
    // What no case may change: everything of the other companies.
    const std::string others =
        "SELECT (SELECT LIST(PROD_UNIQUENUM || '/' || HOUSE_UNIQUENUM || '/' || COALESCE(QTY_ONHAND, 0) || '/' || "
        "        COALESCE(QTY_ALLOCATED, 0) || '/' || COALESCE(QTY_MINIMUM, 0) || '/' || COALESCE(LOCATION, '')) "
        "        FROM (SELECT * FROM INVENTORY WHERE MUD_UNIQUENUM <> 10 ORDER BY PROD_UNIQUENUM)) || ' T' || "
        "       (SELECT LIST(TICKET_UNIQUENUM || TICKET_TYPE || POSTED || COALESCE(BOL, '')) "
        "        FROM (SELECT * FROM TICKETS WHERE MUD_UNIQUENUM <> 10 ORDER BY TICKET_UNIQUENUM)) || ' L' || "
        "       (SELECT COUNT(*) || '/' || SUM(COALESCE(CREDITQUANTITY, 0) + COALESCE(DEBITQUANTITY, 0)) FROM TICKETITEMS "
        "        WHERE MUD_UNIQUENUM <> 10) || ' S' || "
        "       (SELECT COUNT(*) || '/' || SUM(SERV_QTY) FROM TICKETSERVICES WHERE MUD_UNIQUENUM <> 10) FROM RDB$DATABASE";
    // Taken after the rows above are planted, so they belong to the state that must not change.
    // The query folds stock, tickets, lines and services of companies other than 10 into one
    // string. COALESCE matters: a NULL in a concatenation makes the result NULL and LIST leaves it
    // out, so a change in that row would go unseen.
    const std::string before = Scalar(others);
    const std::string credit = "SELECT TICKET_TYPE || POSTED FROM TICKETS WHERE TICKET_UNIQUENUM = 1006";
    const std::string creditBefore = Scalar(credit);
    const char* const post = "only warehouse staff post stock tickets";
    // MUDCO (1002) and CUSTOMER (1003) work for company 10 and may only read at Nisku (1);
    // the tank farm (2) is no warehouse of theirs.
    const char* const other = "it is not one of your mud companies";
    // MUDCO is refused the post of 990602, his own company's transfer, and CLERK then posts that
    // same ticket: what differs is the user, not the ticket. The posts of 990601 and 990603 fail
    // with the same message, though they belong to another company. BAY 3 is written by warehouse
    // alone and so reaches rows of other companies, which refuses the whole statement, company
    // 10's rows included.
    const std::vector<Case> cases = {
        {"QVN_MUDCO", 1002, "UPDATE TICKETS SET BOL = 'OWN' WHERE TICKET_UNIQUENUM = 1001", ""},
        {"QVN_MUDCO", 1002, "INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_NO, TICKET_ID, HOUSE_UNIQUENUM, TICKET_TYPE, "
                            "MUD_UNIQUENUM, SALES_TYPE, ISSUEDATE) VALUES (990604, 0, 'ORDER 990604', 2, 'TP', 10, 'C', "
                            "'2026-12-14')", ""},
        {"QVN_MUDCO", 1002, "INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_NO, TICKET_ID, HOUSE_UNIQUENUM, TICKET_TYPE, "
                            "MUD_UNIQUENUM, SALES_TYPE, ISSUEDATE) VALUES (990605, 0, 'ORDER 990605', 2, 'TP', 12, 'C', "
                            "'2026-12-14')", other},
        {"QVN_MUDCO", 1002, "UPDATE TICKETS SET BOL = 'OTHER' WHERE TICKET_UNIQUENUM = 1005", other},
        {"QVN_MUDCO", 1002, "UPDATE TICKETSERVICES SET SERV_QTY = 2 WHERE TICKET_UNIQUENUM = 1001", ""},
        {"QVN_MUDCO", 1002, "UPDATE TICKETSERVICES SET SERV_QTY = 2 WHERE TICKET_UNIQUENUM = 1005", other},
        {"QVN_MUDCO", 1002, "SELECT STATUS FROM W_CT_POST (1006, 'NORTHERN MUD LTD')", post},
        {"QVN_MUDCO", 1002, "SELECT STATUS FROM W_CT_POST (990601, 'ROCKY DRILLING FLUIDS')", post},
        {"QVN_MUDCO", 1002, "SELECT STATUS FROM W_ST_POST (990602, 'NORTHERN MUD LTD', 0)", post},
        {"QVN_MUDCO", 1002, "SELECT STATUS FROM W_ST_POST (990603, 'ROCKY DRILLING FLUIDS', 0)", post},
        {"QVN_STAFF", 1001, "SELECT STATUS FROM W_ST_POST (990602, 'NORTHERN MUD LTD', 0)", ""},
        {"QVN_CUSTOMER", 1003, "UPDATE TICKETITEMS SET CREDITQUANTITY = 2 WHERE TICKET_UNIQUENUM = 1007", ""},
        {"QVN_CUSTOMER", 1003, "UPDATE TICKETITEMS SET CREDITQUANTITY = 9 WHERE TICKET_UNIQUENUM = 990601", other},
        {"QVN_CUSTOMER", 1003, "DELETE FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1003", other},
        {"QVN_CUSTOMER", 1003, "UPDATE INVENTORY SET LOCATION = 'BAY 2' WHERE MUD_UNIQUENUM = 10", ""},
        {"QVN_CUSTOMER", 1003, "UPDATE INVENTORY SET LOCATION = 'BAY 3' WHERE HOUSE_UNIQUENUM = 2", other},
        {"QVN_CUSTOMER", 1003, "UPDATE INVENTORY SET QTY_MINIMUM = 9 WHERE MUD_UNIQUENUM = 12", other},
        {"QVN_CUSTOMER", 1003, "UPDATE TICKETS SET BOL = 'OTHER' WHERE TICKET_UNIQUENUM = 990603", other},
    };
    ExpectEach(cases);
    EXPECT_EQ(Scalar(others), before);
    EXPECT_EQ(Scalar(credit), creditBefore);
    // The clerk's transfer arrived at the tank farm, a warehouse he may not write.
    EXPECT_EQ(Scalar("SELECT TICKET_TYPE || '/' || HOUSE_UNIQUENUM FROM TICKETS WHERE REF_TICKET_UNIQUENUM = 990602"), "ML/2");
    // A transfer that posts makes a ticket at its destination that refers back to it, as 990602
    // did; the refused 990603 has none.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETS WHERE REF_TICKET_UNIQUENUM = 990603"), "0");
    // Equal counts mean BAY 2 reached every row of company 10 and the refused BAY 3 overwrote none
    // of them.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM INVENTORY WHERE MUD_UNIQUENUM = 10 AND LOCATION = 'BAY 2'"),
              Scalar("SELECT COUNT(*) FROM INVENTORY WHERE MUD_UNIQUENUM = 10"));
}

// A ticket draws on its mud company's stock or on the wholesaler's it buys and sells
// through: a line of an own ticket may name the wholesaler's product, nothing else of his.
TEST_F(DatabaseRights, AnOwnTicketsLinesDrawOnItsCompanysWholesaler)
{
    const std::string rocky = Scalar("SELECT FIRST 1 PROD_UNIQUENUM FROM INVENTORY WHERE MUD_UNIQUENUM = 12 "
                                     "ORDER BY PROD_UNIQUENUM");
    ASSERT_EQ(Scalar("SELECT MUD_UNIQUENUM FROM INVENTORY WHERE PROD_UNIQUENUM = 128"), "40");
    const std::string line = "INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, PROD_UNIQUENUM, "
                             "MUD_UNIQUENUM, PROD_NAME, DEBITQUANTITY) VALUES ";
    const char* const other = "it is not one of your mud companies";
    // Company 10 (CUSTOMER's, ticket 1007) buys and sells through Western Barite (40).
    Exec("UPDATE MUDCOMPANIES SET MUDBUYSELL_UNIQUENUM = 40 WHERE MUD_UNIQUENUM = 10");
    ExpectEach({
        {"QVN_CUSTOMER", 1003, line + "(1007, 91, 1, 128, 40, 'BARITE', 3)", ""},
        {"QVN_CUSTOMER", 1003, "UPDATE TICKETITEMS SET DEBITQUANTITY = 4 WHERE TICKET_UNIQUENUM = 1007 AND "
                               "TICKET_ENTRYNO = 91", ""},
        {"QVN_CUSTOMER", 1003, line + "(1007, 92, 1, " + rocky + ", 12, 'ROCKY', 3)", other},
        {"QVN_CUSTOMER", 1003, line + "(1003, 93, 1, 128, 40, 'BARITE', 3)", other},
        {"QVN_CUSTOMER", 1003, "UPDATE INVENTORY SET LOCATION = 'BAY 9' WHERE PROD_UNIQUENUM = 128", other},
    });
    // Without the link the wholesaler's stock is another company's.
    Exec("UPDATE MUDCOMPANIES SET MUDBUYSELL_UNIQUENUM = 10 WHERE MUD_UNIQUENUM = 10");
    // Company 10 now points to itself, so product 128 is outside its reach again. The insert is
    // the one that passed above but for its entry number, and the message names the owner of the
    // stock.
    ExpectEach({{"QVN_CUSTOMER", 1003, line + "(1007, 94, 1, 128, 40, 'BARITE', 3)", "WESTERN BARITE SUPPLY"}});
    EXPECT_EQ(Scalar("SELECT LIST(TICKET_ENTRYNO || ':' || CAST(DEBITQUANTITY AS INTEGER)) FROM TICKETITEMS "
                     "WHERE TICKET_ENTRYNO > 90"),
              "91:4");
    EXPECT_NE(Scalar("SELECT COALESCE(LOCATION, '') FROM INVENTORY WHERE PROD_UNIQUENUM = 128"), "BAY 9");
}

// A rebalance recomputes every warehouse's rows from the tickets, for a Sub Admin read-only
// at a warehouse too; between its rows the caller's own statements are his own again.
TEST_F(DatabaseRights, ARecomputeLendsNoRightsToTheStatementsBetweenItsRows)
{
    // IS_SUBADMIN gives this user the rebalance, while the warehouse row below keeps him read-only
    // at Nisku.
    Exec("INSERT INTO USERS (USER_UNIQUENUM, USER_NAME, USER_PASSWORD, IS_WAREHOUSE, IS_SUBADMIN) "
         "VALUES (1901, 'ROSTAFF', 'RO', 'T', 'T')");
    Exec("INSERT INTO WAREHOUSE_USERS (USER_UNIQUENUM, HOUSE_UNIQUENUM, W_IS_WAREHOUSE) VALUES (1901, 1, 'F')");
    auto low = As("QVN_STAFF", 1901);
    // Both statements share one transaction on one attachment. The recompute's cursor has to stay
    // open while the update runs, and rights lent to the connection or the transaction would show
    // up there.
    FbTransaction tr(*low);
    FbStatement recompute(*low, tr);
    recompute.Prepare("SELECT PROD_UNIQUENUM FROM W_CLEANUP_INVENTORY('%')");
    recompute.Execute();
    // The procedure pauses after handing over a row. If it raised the caller's rights and did not
    // lower them before pausing, the update below would slip through.
    ASSERT_TRUE(recompute.Fetch());  // one row recomputed, the rest still to come
    FbStatement own(*low, tr);
    own.Prepare("UPDATE INVENTORY SET QTY_ONHAND = 99999 WHERE HOUSE_UNIQUENUM = 1");
    EXPECT_THROW(own.Execute(), EFbError);
    // The refused statement is undone alone; the cursor can still be read to its end, so the
    // recompute finishes before the commit.
    while (recompute.Fetch()) {}
    recompute.CloseCursor();
    tr.Commit();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM INVENTORY WHERE QTY_ONHAND = 99999"), "0");
}

// A user manager's reach: the users he made, never his own rights, and only what he holds.
TEST_F(DatabaseRights, UserManagersChangeTheirOwnUsersWithinWhatTheyHold)
{
    // User 1902 is the manager and 1903 his user, tied to him by MANAGER_UNIQUENUM. The manager
    // holds warehouse 1 read-only and company 10, which sets the limit of what he can hand on.
    Exec("INSERT INTO USERS (USER_UNIQUENUM, USER_NAME, USER_PASSWORD, IS_MANAGER) VALUES (1902, 'MGR', 'MGRPW', 'T')");
    Exec("INSERT INTO USERS (USER_UNIQUENUM, USER_NAME, USER_PASSWORD, MANAGER_UNIQUENUM) VALUES (1903, 'HIS', 'HISPW', 1902)");
    Exec("INSERT INTO WAREHOUSE_USERS (USER_UNIQUENUM, HOUSE_UNIQUENUM, W_IS_WAREHOUSE) VALUES (1902, 1, 'F')");
    Exec("INSERT INTO MUDCOMPANY_USERS (USER_UNIQUENUM, MUD_UNIQUENUM) VALUES (1902, 10)");
    // Hides the fixture's Case. Role and user are left out because the cases share the manager's
    // attachment.
    struct Case {
        const char* sql;
        const char* refusal;  // empty: runs
    };
    // The order matters: 1903 first gets warehouse 1 read-only, so the following update to 'T'
    // finds a row and is refused; with no row it would change nothing and raise no error.
    // Warehouse 2 and company 11 are refused because the manager lacks them. On his own row he may
    // set LASTDATETIMEON, but not a right or his password.
    const std::vector<Case> cases = {
        {"UPDATE USERS SET USER_FULLNAME = 'HIS OWN' WHERE USER_UNIQUENUM = 1903", ""},
        {"UPDATE USERS SET LASTDATETIMEON = NULL WHERE USER_UNIQUENUM = 1903", ""},
        {"UPDATE USERS SET LASTDATETIMEON = LOCALTIMESTAMP WHERE USER_UNIQUENUM = 1902", ""},
        {"UPDATE USERS SET USER_FULLNAME = 'NOT HIS' WHERE USER_UNIQUENUM = 1001", "not one of your users"},
        {"UPDATE USERS SET LASTDATETIMEON = NULL WHERE USER_UNIQUENUM = 1001", "not one of your users"},
        {"UPDATE USERS SET IS_CANVOIDTICKETS = 'T' WHERE USER_UNIQUENUM = 1902", "your own user settings"},
        {"UPDATE USERS SET USER_PASSWORD = 'NEWPW' WHERE USER_UNIQUENUM = 1902", "your own user settings"},
        {"INSERT INTO WAREHOUSE_USERS (USER_UNIQUENUM, HOUSE_UNIQUENUM, W_IS_WAREHOUSE) VALUES (1903, 1, 'F')", ""},
        {"UPDATE WAREHOUSE_USERS SET W_IS_WAREHOUSE = 'T' WHERE USER_UNIQUENUM = 1903", "only the warehouses you hold"},
        {"INSERT INTO WAREHOUSE_USERS (USER_UNIQUENUM, HOUSE_UNIQUENUM, W_IS_WAREHOUSE) VALUES (1903, 2, 'F')",
         "only the warehouses you hold"},
        {"INSERT INTO WAREHOUSE_USERS (USER_UNIQUENUM, HOUSE_UNIQUENUM, W_IS_WAREHOUSE) VALUES (1902, 2, 'T')",
         "not one of your users"},
        {"INSERT INTO MUDCOMPANY_USERS (USER_UNIQUENUM, MUD_UNIQUENUM) VALUES (1903, 11)", "mud companies you work for"},
        {"INSERT INTO MUDCOMPANY_USERS (USER_UNIQUENUM, MUD_UNIQUENUM) VALUES (1903, 10)", ""},
        {"INSERT INTO MUDCOMPANY_USERS_READONLY (USER_UNIQUENUM, MUD_UNIQUENUM, CAN_MAKE_ADJUSTMENT_TICKETS) "
         "VALUES (1903, 10, 'T')", "adjustment tickets only"},
        {"EXECUTE PROCEDURE MANAGER_ADD (1001, 1902)", "only the superuser assigns user managers"},
    };
    auto manager = As("QVN_ADMIN", 1902);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sql);
        const std::string error = Run(*manager, k.sql);
        if (*k.refusal)
            EXPECT_NE(error.find(k.refusal), std::string::npos) << error;
        else
            EXPECT_EQ(error, "");
    }
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM USER_MANAGER_LINKS WHERE MANAGER_UNIQUENUM = 1902"), "0");
    EXPECT_EQ(Scalar("SELECT USER_PASSWORD FROM USER_PASSWORDS WHERE USER_UNIQUENUM = 1902"), "MGRPW");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM USERS WHERE USER_FULLNAME = 'NOT HIS'"), "0");
}

// The list of databases names the files the server opens: no window maintains it, so only
// the superuser (the owner) writes it.
TEST_F(DatabaseRights, OnlyTheSuperuserWritesTheDatabaseList)
{
    Exec("INSERT INTO USERS (USER_UNIQUENUM, USER_NAME, USER_PASSWORD, IS_MANAGER) VALUES (1902, 'MGR', 'MGRPW', 'T')");
    // LIST joins number, path and read-only mark of each database, so an added, removed or altered
    // entry changes the string. A missing path is read as empty, as NULL would drop the entry from
    // the list.
    const std::string before = Scalar("SELECT LIST(DB_UNIQUENUM || ':' || COALESCE(DB_PATH, '') || ':' || READONLY) "
                                      "FROM DATABASES");
    const char* const writes[] = {
        "UPDATE DATABASES SET DB_PATH = '/var/lib/other.fdb' WHERE DB_UNIQUENUM = 2",
        "UPDATE DATABASES SET READONLY = 'F'",
        "INSERT INTO DATABASES (DB_UNIQUENUM, DB_NAME, DB_PATH) VALUES (9, 'ELSEWHERE', '/tmp/x.fdb')",
        "DELETE FROM DATABASES WHERE DB_UNIQUENUM = 2",
    };
    for (const auto& [role, user] : {std::pair{"QVN_ADMIN", 1902}, {"QVN_STAFF", 1001}, {"QVN_MUDCO", 1002}}) {
        auto low = As(role, user);
        for (const char* sql : writes) {
            SCOPED_TRACE(std::string(role) + ": " + sql);
            EXPECT_NE(Run(*low, sql).find("no permission"), std::string::npos);
        }
    }
    EXPECT_EQ(Scalar("SELECT LIST(DB_UNIQUENUM || ':' || COALESCE(DB_PATH, '') || ':' || READONLY) FROM DATABASES"),
              before);
    // The owner's own write goes through, so the refusals come from the roles' rights and not from
    // a table closed to writing.
    Exec("UPDATE DATABASES SET DB_DESCRIPTION = 'the superuser''s' WHERE DB_UNIQUENUM = 2");
}

// "Capture User Settings": a user manager passes on only what he holds himself, only
// between users of his, and only to a user who never logged in.
TEST_F(DatabaseRights, InheritedSettingsAreTheCallersToHandOut)
{
    // The manager: a warehouse user who may void tickets, read-only at Nisku (1), for company 10.
    Exec("INSERT INTO USERS (USER_UNIQUENUM, USER_NAME, USER_PASSWORD, IS_MANAGER, IS_WAREHOUSE, IS_CANVOIDTICKETS) "
         "VALUES (1902, 'MGR', 'MGRPW', 'T', 'T', 'T')");
    // The manager's holdings are narrow: warehouse 1 read-only, company 10 and no adjustment
    // tickets. User 1903 below has more on all three counts, so the copy has something to cut.
    Exec("INSERT INTO WAREHOUSE_USERS (USER_UNIQUENUM, HOUSE_UNIQUENUM, W_IS_WAREHOUSE) VALUES (1902, 1, 'F')");
    Exec("INSERT INTO MUDCOMPANY_USERS (USER_UNIQUENUM, MUD_UNIQUENUM) VALUES (1902, 10)");
    Exec("INSERT INTO MUDCOMPANY_USERS_READONLY (USER_UNIQUENUM, MUD_UNIQUENUM, CAN_MAKE_ADJUSTMENT_TICKETS) "
         "VALUES (1902, 10, 'F')");
    // His user whose settings the superuser widened: more rights, both warehouses read/write, two companies.
    Exec("INSERT INTO USERS (USER_UNIQUENUM, USER_NAME, USER_PASSWORD, MANAGER_UNIQUENUM, IS_WAREHOUSE, "
         "IS_CANVOIDTICKETS, IS_CANDELETEPRODUCTS) VALUES (1903, 'SRC', 'SRCPW', 1902, 'T', 'T', 'T')");
    Exec("INSERT INTO WAREHOUSE_USERS (USER_UNIQUENUM, HOUSE_UNIQUENUM, W_IS_WAREHOUSE) VALUES (1903, 1, 'T')");
    Exec("INSERT INTO WAREHOUSE_USERS (USER_UNIQUENUM, HOUSE_UNIQUENUM, W_IS_WAREHOUSE) VALUES (1903, 2, 'T')");
    Exec("INSERT INTO MUDCOMPANY_USERS (USER_UNIQUENUM, MUD_UNIQUENUM) VALUES (1903, 10)");
    Exec("INSERT INTO MUDCOMPANY_USERS (USER_UNIQUENUM, MUD_UNIQUENUM) VALUES (1903, 11)");
    Exec("INSERT INTO MUDCOMPANY_USERS_READONLY (USER_UNIQUENUM, MUD_UNIQUENUM, CAN_MAKE_ADJUSTMENT_TICKETS) "
         "VALUES (1903, 10, 'T')");
    // His new user, his user who works already, and a sub-admin who manages no one.
    Exec("INSERT INTO USERS (USER_UNIQUENUM, USER_NAME, USER_PASSWORD, MANAGER_UNIQUENUM) VALUES (1904, 'NEW', 'NEWPW', 1902)");
    // The filled LASTDATETIMEON marks 1905 as a user who has logged in, which bars him from
    // inheriting.
    Exec("INSERT INTO USERS (USER_UNIQUENUM, USER_NAME, USER_PASSWORD, MANAGER_UNIQUENUM, LASTDATETIMEON) "
         "VALUES (1905, 'OLD', 'OLDPW', 1902, '2026-12-01 08:00')");
    Exec("INSERT INTO USERS (USER_UNIQUENUM, USER_NAME, USER_PASSWORD, IS_SUBADMIN) VALUES (1906, 'SUB', 'SUBPW', 'T')");
    Exec("INSERT INTO USERS (USER_UNIQUENUM, USER_NAME, USER_PASSWORD) VALUES (1907, 'SUPERS', 'SUPERSPW')");
    // Target comes first and source second. The refusals try a target who has logged in, a source
    // outside the manager's users, a target outside them, the manager himself, a caller who
    // manages no one and a role without the grant. The pair 1904 and 1903 is refused to two
    // callers before the manager succeeds with it, so the pair is not the reason.
    const std::vector<Case> cases = {
        {"QVN_ADMIN", 1902, "SELECT STATUS FROM USERS_INHERIT (1905, 1903)", "Only users with no Last Login"},
        {"QVN_ADMIN", 1902, "SELECT STATUS FROM USERS_INHERIT (1904, 1001)", "user 1001 is not one of your users"},
        {"QVN_ADMIN", 1902, "SELECT STATUS FROM USERS_INHERIT (1907, 1903)", "user 1907 is not one of your users"},
        {"QVN_ADMIN", 1902, "SELECT STATUS FROM USERS_INHERIT (1902, 1903)", "user 1902 is not one of your users"},
        {"QVN_ADMIN", 1906, "SELECT STATUS FROM USERS_INHERIT (1904, 1903)", "only user managers"},
        {"QVN_STAFF", 1001, "SELECT STATUS FROM USERS_INHERIT (1904, 1903)", "no permission"},
        {"QVN_ADMIN", 1902, "SELECT STATUS FROM USERS_INHERIT (1904, 1903)", ""},
    };
    ExpectEach(cases);
    // Puts a user's settings into one string: three flags, then W with warehouses and their marks,
    // M with companies, R with read-only companies and their adjustment marks. TTF W1F M10 R10F
    // reads as warehouse user yes, void yes, delete products no, warehouse 1 read-only, company
    // 10, and company 10 without adjustments. The inner ORDER BY fixes the order LIST works in.
    const auto settings = [&](int user) {
        const std::string key = std::to_string(user);
        return Scalar("SELECT IS_WAREHOUSE || IS_CANVOIDTICKETS || IS_CANDELETEPRODUCTS FROM USERS WHERE USER_UNIQUENUM = " +
                      key) +
               " W" + Scalar("SELECT LIST(HOUSE_UNIQUENUM || W_IS_WAREHOUSE, ',') FROM (SELECT * FROM WAREHOUSE_USERS "
                             "WHERE USER_UNIQUENUM = " + key + " ORDER BY HOUSE_UNIQUENUM)") +
               " M" + Scalar("SELECT LIST(MUD_UNIQUENUM, ',') FROM (SELECT * FROM MUDCOMPANY_USERS "
                             "WHERE USER_UNIQUENUM = " + key + " ORDER BY MUD_UNIQUENUM)") +
               " R" + Scalar("SELECT LIST(MUD_UNIQUENUM || CAN_MAKE_ADJUSTMENT_TICKETS, ',') FROM "
                             "MUDCOMPANY_USERS_READONLY WHERE USER_UNIQUENUM = " + key);
    };
    // What the manager holds, and no more: Nisku read-only, company 10, no adjustments.
    EXPECT_EQ(settings(1904), "TTF W1F M10 R10F");
    EXPECT_EQ(settings(1905), "FFF W M R");
    // The superuser passes everything on.
    Exec("SELECT STATUS FROM USERS_INHERIT (1907, 1903)");
    // This is the whole of 1903's settings, with the delete right, warehouse 2 and company 11 that
    // the manager's copy lacked.
    EXPECT_EQ(settings(1907), "TTT W1T,2T M10,11 R10T");
}

// The products register edits a product's description where its user may only read (a
// warehouse user who is not staff there keeps the product-edit right); its stock stays
// the stock writers'.
TEST_F(DatabaseRights, ProductDescriptionsWhereTheUserOnlyReads)
{
    // Sub-admins read-only at Nisku (1): one with the product-edit right, one without;
    // and a plain warehouse user read-only there.
    Exec("INSERT INTO USERS (USER_UNIQUENUM, USER_NAME, USER_PASSWORD, IS_WAREHOUSE, IS_SUBADMIN) "
         "VALUES (1911, 'ROSUB', 'P1', 'T', 'T')");
    // Of the three users, only this one has IS_CANEDITPRODUCTS named. User 1911 leaves it at its
    // default, and his description edits pass on the strength of that right.
    Exec("INSERT INTO USERS (USER_UNIQUENUM, USER_NAME, USER_PASSWORD, IS_WAREHOUSE, IS_SUBADMIN, IS_CANEDITPRODUCTS) "
         "VALUES (1912, 'RONOEDIT', 'P2', 'T', 'T', 'F')");
    Exec("INSERT INTO USERS (USER_UNIQUENUM, USER_NAME, USER_PASSWORD, IS_WAREHOUSE) VALUES (1913, 'ROPLAIN', 'P3', 'T')");
    for (int user : {1911, 1912, 1913})
        Exec("INSERT INTO WAREHOUSE_USERS (USER_UNIQUENUM, HOUSE_UNIQUENUM, W_IS_WAREHOUSE) VALUES (" +
             std::to_string(user) + ", 1, 'F')");
    // Collects the columns that belong to the stock: owner, place, quantities and value. The
    // description columns that user 1911 may edit are left out, so the string holds still while
    // they change.
    const std::string stock = "SELECT LIST(PROD_UNIQUENUM || '/' || HOUSE_UNIQUENUM || '/' || MUD_UNIQUENUM || '/' || "
                              "COALESCE(QTY_ONHAND, 0) || '/' || COALESCE(QTY_ALLOCATED, 0) || '/' || "
                              "COALESCE(QTY_INITIAL, 0) || '/' || COALESCE(QTY_MINIMUM, 0) || '/' || "
                              "COALESCE(PROD_VALUE, 0)) FROM (SELECT * FROM INVENTORY ORDER BY PROD_UNIQUENUM)";
    const std::string before = Scalar(stock);
    const char* const readOnly = "NISKU WAREHOUSE: it is read-only for you or not yours";
    // The first three cases touch description columns and pass. The update of PROD_CODE with
    // QTY_ALLOCATED is refused whole: one stock column is enough. A new product is accepted
    // without a quantity and refused with one. At warehouse 2 user 1911 has no row at all, and
    // there the description is closed to him too. Users 1912 and 1913 fail on the same column that
    // 1911 may edit.
    const std::vector<Case> cases = {
        {"QVN_ADMIN", 1911, "UPDATE INVENTORY SET PROD_NAME = 'BARITE 4.2', PROD_CODE = 'B42', UNITWEIGHT = 41, "
                            "PROD_GROUP = 'WEIGHT' WHERE PROD_UNIQUENUM = 100", ""},
        {"QVN_ADMIN", 1911, "UPDATE INVENTORY SET DANGEROUSGOODS = 'T', UN = 1234, PROD_STATUS = 'T' "
                            "WHERE PROD_UNIQUENUM = 100", ""},
        {"QVN_ADMIN", 1911, "INSERT INTO INVENTORY (PROD_UNIQUENUM, HOUSE_UNIQUENUM, MUD_UNIQUENUM, PROD_TYPE, PROD_NAME, "
                            "PROD_STATUS) VALUES (990501, 1, 10, 'I', 'NEW PRODUCT', 'T')", ""},
        {"QVN_ADMIN", 1911, "UPDATE INVENTORY SET QTY_ONHAND = 99999 WHERE PROD_UNIQUENUM = 100", readOnly},
        {"QVN_ADMIN", 1911, "UPDATE INVENTORY SET PROD_CODE = 'B43', QTY_ALLOCATED = 5 WHERE PROD_UNIQUENUM = 100", readOnly},
        {"QVN_ADMIN", 1911, "UPDATE INVENTORY SET QTY_INITIAL = 7 WHERE PROD_UNIQUENUM = 100", readOnly},
        {"QVN_ADMIN", 1911, "UPDATE INVENTORY SET QTY_MINIMUM = 7 WHERE PROD_UNIQUENUM = 100", readOnly},
        {"QVN_ADMIN", 1911, "UPDATE INVENTORY SET PROD_VALUE = 7 WHERE PROD_UNIQUENUM = 100", readOnly},
        {"QVN_ADMIN", 1911, "UPDATE INVENTORY SET MUD_UNIQUENUM = 11 WHERE PROD_UNIQUENUM = 100", readOnly},
        {"QVN_ADMIN", 1911, "INSERT INTO INVENTORY (PROD_UNIQUENUM, HOUSE_UNIQUENUM, MUD_UNIQUENUM, PROD_TYPE, PROD_NAME, "
                            "QTY_ONHAND) VALUES (990502, 1, 10, 'I', 'STOCKED PRODUCT', 50)", readOnly},
        {"QVN_ADMIN", 1911, "DELETE FROM INVENTORY WHERE PROD_UNIQUENUM = 990501", readOnly},
        {"QVN_ADMIN", 1911, "UPDATE INVENTORY SET PROD_CODE = 'FAR' WHERE HOUSE_UNIQUENUM = 2", "not yours"},
        {"QVN_ADMIN", 1912, "UPDATE INVENTORY SET PROD_CODE = 'NOPE' WHERE PROD_UNIQUENUM = 100", readOnly},
        {"QVN_STAFF", 1913, "UPDATE INVENTORY SET PROD_CODE = 'NOPE' WHERE PROD_UNIQUENUM = 100", readOnly},
    };
    ExpectEach(cases);
    // B42, not B43, shows that the mixed update left nothing behind. UNITWEIGHT prints as a
    // floating-point number, hence the long row of zeros.
    EXPECT_EQ(Scalar("SELECT PROD_NAME || '|' || PROD_CODE || '|' || UNITWEIGHT FROM INVENTORY WHERE PROD_UNIQUENUM = 100"),
              "BARITE 4.2|B42|41.00000000000000");
    // The accepted new product added a row to the stock list; the owner removes it so that the
    // string can match again.
    Exec("DELETE FROM INVENTORY WHERE PROD_UNIQUENUM = 990501");
    EXPECT_EQ(Scalar(stock), before);
    // Where the mud company's stock may not be altered at the warehouse, not even that.
    Exec("UPDATE OR INSERT INTO MUDCOMPANY_WAREHOUSES (MUD_UNIQUENUM, HOUSE_UNIQUENUM, CANT_ALTER_INVENTORY) "
         "VALUES (10, 1, 'T') MATCHING (MUD_UNIQUENUM, HOUSE_UNIQUENUM)");
    // Tries the kind of edit that passed above. What has changed in between is the
    // CANT_ALTER_INVENTORY mark for company 10 at warehouse 1, so the refusal must come from it.
    auto sub = As("QVN_ADMIN", 1911);
    EXPECT_NE(Run(*sub, "UPDATE INVENTORY SET PROD_CODE = 'B44' WHERE PROD_UNIQUENUM = 100").find(readOnly),
              std::string::npos);
}

// Covers two ways of keeping passwords back: USER_PASSWORDS can't be read at all, while USERS,
// USERS_SHOWN and ADMIN_USERS can be read but give NULL in the password column.
TEST_F(DatabaseRights, NoRoleReadsAPassword)
{
    const std::string derived =
        "SELECT COUNT(*) FROM (SELECT * FROM USERS) T WHERE T.USER_PASSWORD IS NOT NULL";
    for (const char* role : {"QVN_ADMIN", "QVN_STAFF", "QVN_CUSTOMER", "QVN_MUDCO"}) {
        SCOPED_TRACE(role);
        auto low = As(role, 1001);
        EXPECT_NE(Run(*low, "SELECT * FROM USER_PASSWORDS").find("no permission"), std::string::npos);
        EXPECT_EQ(QueryRows(*low, derived).front(), "0");
        EXPECT_EQ(QueryRows(*low, "SELECT COUNT(*) FROM USERS_SHOWN WHERE USER_PASSWORD IS NOT NULL").front(), "0");
        EXPECT_EQ(QueryRows(*low, "SELECT COUNT(*) FROM ADMIN_USERS WHERE USER_PASSWORD IS NOT NULL").front(), "0");
        // The login procedure records no one but the connection's own user.
        EXPECT_TRUE(QueryRows(*low, "SELECT LOGIN_INFO FROM QVN_LOGIN('ADMIN', 'ADMIN')").empty());
    }
    // The owner sees CLERK in the same column, so the NULLs above come from the reader's rights
    // and not from missing data.
    EXPECT_EQ(Scalar("SELECT USER_PASSWORD FROM USERS_SHOWN WHERE USER_UNIQUENUM = 1001"), "CLERK");
    // A user manager asks whether a password is taken and hears yes or no.
    auto manager = As("QVN_ADMIN", 1);
    // The first call gives T because CLERK's password matches despite the small letters. The
    // second names 1001 as the user to leave out, and since the password is his own the answer is
    // F.
    EXPECT_EQ(QueryRows(*manager, "SELECT USED FROM USERS_PASSWORD_USED('clerk', 0)").front(), "T");
    EXPECT_EQ(QueryRows(*manager, "SELECT USED FROM USERS_PASSWORD_USED('clerk', 1001)").front(), "F");
    auto staff = As("QVN_STAFF", 1001);
    EXPECT_NE(Run(*staff, "SELECT USED FROM USERS_PASSWORD_USED('clerk', 0)"), "");
}

// The carriers and e-mail address pickers let every user who opens them insert, edit and
// delete; a mud company user opens them from his truck and van desks, and his van desk's
// rentals dialog sends a warehouse's rental unit out or back on his ticket, nothing more.
TEST_F(DatabaseRights, AMudCompanyUserKeepsThePickersOfHisDesks)
{
    // Holds the columns that describe a unit. RENTAL_STATUS and the two ticket numbers are left
    // out, because the accepted cases change them.
    const std::string units = "SELECT LIST(UNIT_UNIQUENUM || '/' || HOUSE_UNIQUENUM || '/' || COALESCE(UNIT_NAME, '') || "
                              "'/' || COALESCE(SERIAL_NO, '') || '/' || COALESCE(UNIT_STATUS, '')) "
                              "FROM (SELECT * FROM RENTALUNITS ORDER BY UNIT_UNIQUENUM)";
    const std::string unitsBefore = Scalar(units);
    Exec("INSERT INTO SITES (SITE_UNIQUENUM, HOUSE_UNIQUENUM, LSD, SITE_STATUS) VALUES (991201, 2, '01-01-991-01W9', 'T')");
    Exec("UPDATE RENTALUNITS SET RENTAL_STATUS = 'D', DEL_TICKET_UNIQUENUM = 1003 WHERE UNIT_UNIQUENUM = 2433");
    // The unit cases separate three things: sending a unit out or back on his own ticket 1001,
    // which passes; touching another company's ticket by setting it (2434) or clearing it (2433),
    // which fails on the company; and changing the unit's own columns, which fails for want of a
    // grant. The update that sets RENTAL_STATUS to itself must pass too. A site gets in through
    // the procedure but not by a plain insert.
    const std::vector<Case> cases = {
        {"QVN_MUDCO", 1002, "INSERT INTO CARRIER (CARRIER_UNIQUENUM, CARRIER_NAME) VALUES (991001, 'MUDCO HAULING')", ""},
        {"QVN_MUDCO", 1002, "UPDATE CARRIER SET CITY = 'LEDUC' WHERE CARRIER_UNIQUENUM = 991001", ""},
        {"QVN_MUDCO", 1002, "INSERT INTO CARRIER (CARRIER_UNIQUENUM, CARRIER_NAME) VALUES (991002, 'GONE AGAIN')", ""},
        {"QVN_MUDCO", 1002, "DELETE FROM CARRIER WHERE CARRIER_UNIQUENUM = 991002", ""},
        {"QVN_MUDCO", 1002, "INSERT INTO MUDENGINEERS (ENGINEER_UNIQUENUM, HOUSE_UNIQUENUM, NAME, EMAIL) "
                            "VALUES (991003, 1, 'NEW ENGINEER', 'new@example.com')", ""},
        {"QVN_MUDCO", 1002, "UPDATE MUDENGINEERS SET EMAIL = 'gb@example.com' WHERE ENGINEER_UNIQUENUM = 2421", ""},
        {"QVN_MUDCO", 1002, "DELETE FROM MUDENGINEERS WHERE ENGINEER_UNIQUENUM = 2425", ""},
        // out on his ticket 1001, back, and out again as the desks do it
        {"QVN_MUDCO", 1002, "UPDATE RENTALUNITS SET RENTAL_STATUS = 'D', DEL_TICKET_UNIQUENUM = 1001 "
                            "WHERE UNIT_UNIQUENUM = 2431", ""},
        {"QVN_MUDCO", 1002, "UPDATE RENTALUNITS SET RENTAL_STATUS = 'R', RET_TICKET_UNIQUENUM = 1001 "
                            "WHERE UNIT_UNIQUENUM = 2432", ""},
        {"QVN_MUDCO", 1002, "UPDATE RENTALUNITS SET RENTAL_STATUS = RENTAL_STATUS WHERE RET_TICKET_UNIQUENUM = 1001", ""},
        // not on another company's ticket (1003 is company 11's), nor off one
        {"QVN_MUDCO", 1002, "UPDATE RENTALUNITS SET RENTAL_STATUS = 'D', DEL_TICKET_UNIQUENUM = 1003 "
                            "WHERE UNIT_UNIQUENUM = 2434", "not one of your mud companies"},
        {"QVN_MUDCO", 1002, "UPDATE RENTALUNITS SET RENTAL_STATUS = '' WHERE UNIT_UNIQUENUM = 2433",
         "not one of your mud companies"},
        // the units themselves stay the warehouse's
        {"QVN_MUDCO", 1002, "UPDATE RENTALUNITS SET UNIT_NAME = 'MINE' WHERE UNIT_UNIQUENUM = 2431", "no permission"},
        {"QVN_MUDCO", 1002, "UPDATE RENTALUNITS SET UNIT_STATUS = 'F' WHERE UNIT_UNIQUENUM = 2431", "no permission"},
        {"QVN_MUDCO", 1002, "INSERT INTO RENTALUNITS (UNIT_UNIQUENUM, HOUSE_UNIQUENUM, UNIT_NAME) VALUES (991004, 1, 'X')",
         "no permission"},
        {"QVN_MUDCO", 1002, "DELETE FROM RENTALUNITS WHERE UNIT_UNIQUENUM = 2431", "no permission"},
        // the site picker copies a linked warehouse's site into the current one
        {"QVN_MUDCO", 1002, "SELECT STATUS FROM DUPLICATE_LSD (991201, 1)", ""},
        {"QVN_MUDCO", 1002, "INSERT INTO SITES (SITE_UNIQUENUM, HOUSE_UNIQUENUM, LSD) VALUES (991202, 1, 'MINE')",
         "no permission"},
    };
    ExpectEach(cases);
    EXPECT_EQ(Scalar("SELECT LIST(CARRIER_UNIQUENUM || ':' || CARRIER_NAME || ':' || COALESCE(CITY, '')) FROM CARRIER "
                     "WHERE CARRIER_UNIQUENUM > 991000"),
              "991001:MUDCO HAULING:LEDUC");
    EXPECT_EQ(Scalar("SELECT LIST(ENGINEER_UNIQUENUM || ':' || EMAIL) FROM (SELECT * FROM MUDENGINEERS "
                     "WHERE ENGINEER_UNIQUENUM IN (2421, 2425, 991003) ORDER BY ENGINEER_UNIQUENUM)"),
              "2421:gb@example.com,991003:new@example.com");
    // Each entry is unit, status, delivery ticket and return ticket, with 0 for none. 2431 went
    // out on 1001 and 2432 came back on it; 2433 still stands on 1003, and 2434 kept its empty
    // status.
    EXPECT_EQ(Scalar("SELECT LIST(UNIT_UNIQUENUM || ':' || RENTAL_STATUS || ':' || COALESCE(DEL_TICKET_UNIQUENUM, 0) || "
                     "':' || COALESCE(RET_TICKET_UNIQUENUM, 0)) FROM (SELECT * FROM RENTALUNITS "
                     "WHERE UNIT_UNIQUENUM IN (2431, 2432, 2433, 2434) ORDER BY UNIT_UNIQUENUM)"),
              "2431:D:1001:0,2432:R:1001:1001,2433:D:1003:0,2434::0:0");
    EXPECT_EQ(Scalar(units), unitsBefore);
    EXPECT_EQ(Scalar("SELECT LIST(HOUSE_UNIQUENUM || ':' || ORIGSITE_UNIQUENUM) FROM SITES "
                     "WHERE LSD = '01-01-991-01W9' AND HOUSE_UNIQUENUM = 1"),
              "1:991201");
}

// "Maintain Warehouses" is the superuser's and the Sub Admins': a user below them, whatever
// his kind's grants, changes a warehouse's job and ticket numbering (the desks and the
// "Printers / Prefixes" tab) and no other column, and makes or removes no warehouse.
TEST_F(DatabaseRights, OnlySubAdminsMaintainWarehouses)
{
    Exec("INSERT INTO USERS (USER_UNIQUENUM, USER_NAME, USER_PASSWORD, IS_WAREHOUSE, IS_SUBADMIN) "
         "VALUES (1921, 'SUBADMIN', 'P1', 'T', 'T')");
    Exec("INSERT INTO USERS (USER_UNIQUENUM, USER_NAME, USER_PASSWORD, IS_WAREHOUSE, IS_MANAGER) "
         "VALUES (1922, 'MANAGER', 'P2', 'T', 'T')");
    Exec("INSERT INTO WAREHOUSE_USERS (USER_UNIQUENUM, HOUSE_UNIQUENUM, W_IS_WAREHOUSE) VALUES (1921, 1, 'T')");
    const char* const refused = "only the superuser and Sub Admin users maintain warehouses";
    // Sets the seven numbering columns in one statement. JOBNO counts up from its present value,
    // with NULL read as 0, and the others get fixed values that are checked at the end.
    const std::string numbering = "UPDATE WAREHOUSES SET JOBNO = COALESCE(JOBNO, 0) + 1, TTPREFIX = 'NT', "
                                  "TTSTARTNO = 100, TTCURNO = 120, VTPREFIX = 'NV', VTSTARTNO = 200, VTCURNO = 220 "
                                  "WHERE HOUSE_UNIQUENUM = 1";
    // Two layers answer here. A role with a grant on the table is stopped by the check on the
    // user, with the text in refused; MUDCO has no grant and fails with "no permission". JOBNO
    // together with TANKFARM is refused, so a permitted column doesn't carry another through. The
    // same numbering statement passes for CLERK and fails with no recorded user.
    const std::vector<Case> cases = {
        {"QVN_STAFF", 1001, "INSERT INTO WAREHOUSES (HOUSE_UNIQUENUM, HOUSE_NAME) VALUES (991101, 'CLERKS OWN')", refused},
        {"QVN_STAFF", 1001, "UPDATE WAREHOUSES SET HOUSE_NAME = 'RENAMED' WHERE HOUSE_UNIQUENUM = 1", refused},
        {"QVN_STAFF", 1001, "UPDATE WAREHOUSES SET JOBNO = 5000, TANKFARM = 'T' WHERE HOUSE_UNIQUENUM = 1", refused},
        {"QVN_STAFF", 1001, "DELETE FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 2", refused},
        {"QVN_STAFF", 1001, numbering, ""},
        {"QVN_CUSTOMER", 1003, "UPDATE WAREHOUSES SET TTNOTE = 'CUSTOMER' WHERE HOUSE_UNIQUENUM = 1", refused},
        {"QVN_CUSTOMER", 1003, "INSERT INTO WAREHOUSES (HOUSE_UNIQUENUM, HOUSE_NAME) VALUES (991102, 'X')", refused},
        // a user manager is no Sub Admin
        {"QVN_ADMIN", 1922, "UPDATE WAREHOUSES SET CITY = 'LEDUC' WHERE HOUSE_UNIQUENUM = 1", refused},
        {"QVN_ADMIN", 1922, "DELETE FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 2", refused},
        {"QVN_MUDCO", 1002, "UPDATE WAREHOUSES SET CITY = 'LEDUC' WHERE HOUSE_UNIQUENUM = 1", "no permission"},
        {"QVN_STAFF", 0, numbering, "no logged-in user"},
        // the Sub Admin keeps the register
        {"QVN_ADMIN", 1921, "INSERT INTO WAREHOUSES (HOUSE_UNIQUENUM, HOUSE_NAME) VALUES (991103, 'SUB ADMINS NEW')", ""},
        {"QVN_ADMIN", 1921, "UPDATE WAREHOUSES SET CITY = 'LEDUC', TANKFARM = 'T' WHERE HOUSE_UNIQUENUM = 991103", ""},
        {"QVN_ADMIN", 1921, "INSERT INTO WAREHOUSES (HOUSE_UNIQUENUM, HOUSE_NAME) VALUES (991104, 'GONE AGAIN')", ""},
        {"QVN_ADMIN", 1921, "DELETE FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 991104", ""},
    };
    ExpectEach(cases);
    EXPECT_EQ(Scalar("SELECT LIST(HOUSE_UNIQUENUM || ':' || HOUSE_NAME || ':' || COALESCE(CITY, '') || ':' || "
                     "COALESCE(TANKFARM, '')) FROM (SELECT * FROM WAREHOUSES WHERE HOUSE_UNIQUENUM > 991000 "
                     "ORDER BY HOUSE_UNIQUENUM)"),
              "991103:SUB ADMINS NEW:LEDUC:T");
    // The first part is the numbering run together: NT, 100, 120, NV, 200, 220. The empty middle
    // is TTNOTE, which the customer failed to set, and the name shows that CLERK's renaming did
    // not stick.
    EXPECT_EQ(Scalar("SELECT TTPREFIX || TTSTARTNO || TTCURNO || VTPREFIX || VTSTARTNO || VTCURNO || ':' || "
                     "COALESCE(TTNOTE, '') || ':' || HOUSE_NAME FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 1"),
              "NT100120NV200220::NISKU WAREHOUSE");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 2"), "1");

    // Every other column, one at a time, and any column a later step adds: refused to CLERK.
    const std::vector<std::string> columns = Rows(
        "SELECT TRIM(R.RDB$FIELD_NAME) || ' ' || F.RDB$FIELD_TYPE FROM RDB$RELATION_FIELDS R "
        "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME = 'WAREHOUSES' "
        "AND TRIM(R.RDB$FIELD_NAME) NOT IN ('JOBNO', 'TTPREFIX', 'TTSTARTNO', 'TTCURNO', 'VTPREFIX', 'VTSTARTNO', "
        "'VTCURNO') ORDER BY R.RDB$FIELD_POSITION");
    // Guards the loop below: if the system tables gave no columns, it would pass without testing
    // one.
    ASSERT_GT(columns.size(), 100u);
    // A hash keeps the comparison short. It covers the key, name and LOGOSIZE of each warehouse;
    // the refusals of the other columns are checked one by one in the loop.
    const std::string before = Scalar("SELECT HASH(LIST(X)) FROM (SELECT W.HOUSE_UNIQUENUM || '|' || W.HOUSE_NAME || "
                                      "'|' || COALESCE(W.LOGOSIZE, 0) AS X FROM WAREHOUSES W ORDER BY 1)");
    auto clerk = As("QVN_STAFF", 1001);
    for (const std::string& column : columns) {
        const std::string name = column.substr(0, column.find(' '));
        const int type = std::stoi(column.substr(column.find(' ') + 1));
        std::string changed;
        // Builds a value that differs from the stored one, as an update that writes the same value
        // would give the check no change to refuse. Texts become 'Z', or 'Y' where they were 'Z';
        // dates and timestamps move on by a day; numbers grow by one. NULL is covered by COALESCE
        // and by IS NOT DISTINCT FROM, since NULL + 1 would stay NULL. Type 261 switches between
        // NULL and 'Z'.
        switch (type) {
        case 14: case 37: changed = "IIF(" + name + " IS NOT DISTINCT FROM 'Z', 'Y', 'Z')"; break;
        case 12: changed = "DATEADD(1 DAY TO COALESCE(" + name + ", CURRENT_DATE))"; break;
        case 35: changed = "DATEADD(1 DAY TO COALESCE(" + name + ", CURRENT_TIMESTAMP))"; break;
        case 261: changed = "IIF(" + name + " IS NULL, 'Z', NULL)"; break;
        default: changed = "COALESCE(" + name + ", 0) + 1"; break;
        }
        const std::string error =
            Run(*clerk, "UPDATE WAREHOUSES SET " + name + " = " + changed + " WHERE HOUSE_UNIQUENUM = 1");
        // The refusal must be the warehouse text. An error from a badly built value would fail the
        // test and print the column's name.
        EXPECT_NE(error.find(refused), std::string::npos) << name << ": " << error;
    }
    EXPECT_EQ(Scalar("SELECT HASH(LIST(X)) FROM (SELECT W.HOUSE_UNIQUENUM || '|' || W.HOUSE_NAME || '|' || "
                     "COALESCE(W.LOGOSIZE, 0) AS X FROM WAREHOUSES W ORDER BY 1)"),
              before);
}

}  // namespace

// Follows ticket 1015 through void and unvoid. User 1931 has neither the void flag nor the Sub
// Admin mark and is refused; 1932 has the flag at 'F' too, but his Sub Admin mark lets him
// through.
TEST_F(DatabaseRights, OnlyStaffWhoMayVoidVoidTickets)
{
    Exec("INSERT INTO USERS (USER_UNIQUENUM, USER_NAME, USER_PASSWORD, IS_WAREHOUSE, IS_CANVOIDTICKETS) "
         "VALUES (1931, 'NOVOID', 'P1', 'T', 'F')");
    Exec("INSERT INTO USERS (USER_UNIQUENUM, USER_NAME, USER_PASSWORD, IS_WAREHOUSE, IS_SUBADMIN, IS_CANVOIDTICKETS) "
         "VALUES (1932, 'SUBVOID', 'P2', 'T', 'T', 'F')");
    Exec("INSERT INTO WAREHOUSE_USERS (USER_UNIQUENUM, HOUSE_UNIQUENUM, W_IS_WAREHOUSE) VALUES (1932, 1, 'T')");
    const std::string state = "SELECT COALESCE(VOID, 'F') FROM TICKETS WHERE TICKET_UNIQUENUM = 1015";
    ASSERT_EQ(Scalar(state), "F");
    const char* const refused = "you may not void or unvoid tickets";
    ExpectEach({
        {"QVN_MUDCO", 1002, "SELECT STATUS FROM W_VOID_TICKET(1015)", refused},
        {"QVN_CUSTOMER", 1003, "SELECT STATUS FROM W_VOID_TICKET(1015)", refused},
        {"QVN_STAFF", 1931, "SELECT STATUS FROM W_VOID_TICKET(1015)", refused},
        {"QVN_STAFF", 0, "SELECT STATUS FROM W_VOID_TICKET(1015)", "no logged-in user"},
    });
    EXPECT_EQ(Scalar(state), "F");
    // a staff user who may void, then a Sub Admin without the void right
    ExpectEach({{"QVN_STAFF", 1001, "SELECT STATUS FROM W_VOID_TICKET(1015)", ""}});
    // The unvoid cases need a void ticket to work on, so the test stops here if the void failed.
    ASSERT_EQ(Scalar(state), "T");
    ExpectEach({
        {"QVN_MUDCO", 1002, "SELECT STATUS FROM W_UNVOID_TICKET(1015)", refused},
        {"QVN_CUSTOMER", 1003, "SELECT STATUS FROM W_UNVOID_TICKET(1015)", refused},
        {"QVN_STAFF", 1931, "SELECT STATUS FROM W_UNVOID_TICKET(1015)", refused},
    });
    EXPECT_EQ(Scalar(state), "T");
    ExpectEach({{"QVN_ADMIN", 1932, "SELECT STATUS FROM W_UNVOID_TICKET(1015)", ""}});
    EXPECT_EQ(Scalar(state), "F");
}

// Two conditions are tested apart: holding IS_CANFREEZETICKETS, and the ticket being of the user's
// own company. MUDCO gets the right here and fails on company 11's ticket; CUSTOMER works for the
// right company but lacks the right.
TEST_F(DatabaseRights, LockingProcessedTicketsNeedsTheRightAndTheTicketsCompany)
{
    // Lock/Unlock Processed Tickets is the superuser's and that of any user holding it, a
    // mud company's user on his truck and van desks too.
    Exec("UPDATE USERS SET IS_CANFREEZETICKETS = 'T' WHERE USER_UNIQUENUM = 1002");
    const auto mark = [this](int ticket) {
        return Scalar("SELECT COALESCE(PROCESS_LOCK, 'F') FROM TICKETS WHERE TICKET_UNIQUENUM = " +
                      std::to_string(ticket));
    };
    // The last field is the lock mark expected once the case has run, whether it was refused or
    // not.
    struct Lock {
        const char* role;
        int user;
        int ticket;
        const char* mode;
        const char* refusal;  // empty: runs
        const char* after;
    };
    const char* const noRight = "you may not lock or unlock processed tickets";
    // Order matters: the second case unlocks ticket 1001 again, so F is the right mark to expect
    // when CUSTOMER fails on it.
    const Lock cases[] = {
        {"QVN_MUDCO", 1002, 1001, "T", "", "T"},
        {"QVN_MUDCO", 1002, 1001, "F", "", "F"},
        {"QVN_MUDCO", 1002, 1003, "T", "not one of your mud companies", "F"},
        {"QVN_CUSTOMER", 1003, 1001, "T", noRight, "F"},
        {"QVN_STAFF", 1001, 1003, "T", noRight, "F"},
        {"QVN_STAFF", 0, 1003, "T", "no logged-in user", "F"},
    };
    for (const Lock& k : cases) {
        SCOPED_TRACE(std::string(k.role) + " " + std::to_string(k.user) + " " + k.mode + " " +
                     std::to_string(k.ticket));
        // The client's own statements, on one connection: the work list is the connection's.
        auto low = As(k.role, k.user);
        // Clears the list, puts one ticket on it and applies mode T or F. A step runs only if
        // those before it gave no error, so the refusal may come from whichever statement meets
        // the check first.
        std::string error = Run(*low, "DELETE FROM PROCESS_LOCKED_TICKETS");
        if (error.empty())
            error = Run(*low, "UPDATE OR INSERT INTO PROCESS_LOCKED_TICKETS (TICKET_UNIQUENUM)  VALUES (" +
                                  std::to_string(k.ticket) + ")");
        if (error.empty())
            error = Run(*low, std::string("SELECT * FROM APPLY_PROCESSED_LOCKED_TICKETS('") + k.mode + "')");
        if (*k.refusal)
            EXPECT_NE(error.find(k.refusal), std::string::npos) << error;
        else
            EXPECT_EQ(error, "");
        EXPECT_EQ(mark(k.ticket), k.after);
    }
}

// The refusal rests on the kind of user, not on the company: both tickets belong to company 10,
// for which both refused users work.
TEST_F(DatabaseRights, OnlyWarehouseStaffPostStockTickets)
{
    // An order and a truck ticket of MUDCO's and CUSTOMER's own company at Nisku.
    Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, VOID, HOUSE_UNIQUENUM, MUD_UNIQUENUM, TICKET_ID, "
         "ISSUEDATE) VALUES (1940, 'DP', 'F', 'F', 1, 10, 'ORDER 1940', CURRENT_DATE)");
    Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, VOID, HOUSE_UNIQUENUM, MUD_UNIQUENUM, TICKET_ID, "
         "ISSUEDATE) VALUES (1941, 'TP', 'F', 'F', 1, 10, 'TRUCK 1941', CURRENT_DATE)");
    const std::string order = "SELECT TICKET_TYPE || POSTED FROM TICKETS WHERE TICKET_UNIQUENUM = 1940";
    const char* const refused = "only warehouse staff post stock tickets";
    // These nine posts are all aimed at the same order, whatever ticket kind the procedure is for.
    // The last names 'TT' for a ticket of type DP, so W_FINAL_POST must not take the caller's word
    // for the kind.
    const char* const posts[] = {
        "SELECT STATUS FROM W_DT_POST(1940, '%', 0)",
        "SELECT STATUS FROM W_CT_POST(1940, '%')",
        "SELECT STATUS FROM W_FT_POST(1940, '%')",
        "SELECT STATUS FROM W_ST_POST(1940, '%', 0)",
        "SELECT STATUS FROM W_MR_FINAL_POST(1940)",
        "SELECT STATUS FROM W_AT_FINAL_POST(1940)",
        "SELECT STATUS FROM W_PR_FINAL_POST(1940)",
        "SELECT STATUS FROM W_FINAL_POST(1940, 'DL')",
        // nor as a truck ticket, which it is not
        "SELECT STATUS FROM W_FINAL_POST(1940, 'TT')",
    };
    std::vector<Case> cases;
    for (const char* role : {"QVN_MUDCO", "QVN_CUSTOMER"})
        for (const char* sql : posts)
            cases.push_back({role, std::string(role) == "QVN_MUDCO" ? 1002 : 1003, sql, refused});
    ExpectEach(cases);
    EXPECT_EQ(Scalar(order), "DPF");
    // His truck ticket he confirms; the order is the staff's to post.
    ExpectEach({
        {"QVN_MUDCO", 1002, "SELECT STATUS FROM W_FINAL_POST(1941, 'TT')", ""},
        {"QVN_STAFF", 1001, "SELECT STATUS FROM W_DT_POST(1940, '%', 0)", ""},
    });
    EXPECT_EQ(Scalar("SELECT TICKET_TYPE || POSTED FROM TICKETS WHERE TICKET_UNIQUENUM = 1941"), "TTT");
    EXPECT_EQ(Scalar(order), "DTT");
}

// Two repairs with different reach: a rebalance is open to a Sub Admin, correcting ticket lines is
// not. Both errors are planted first, so that a refused call shows as an error still there and an
// accepted one as an error gone.
TEST_F(DatabaseRights, RebalancingAndLineCorrectionsAreTheSuperusersAndSubAdmins)
{
    Exec("INSERT INTO USERS (USER_UNIQUENUM, USER_NAME, USER_PASSWORD, IS_WAREHOUSE, IS_SUBADMIN) "
         "VALUES (1950, 'SUBREBAL', 'P1', 'T', 'T')");
    // A stock row off its tickets, and a line missing its product code.
    Exec("UPDATE INVENTORY SET QTY_ONHAND = QTY_ONHAND + 5 WHERE PROD_UNIQUENUM = 100");
    Exec("UPDATE TICKETITEMS SET PROD_CODE = NULL WHERE TICKET_UNIQUENUM = 1001 AND PROD_UNIQUENUM = 100");
    const std::string stock = "SELECT QTY_ONHAND FROM INVENTORY WHERE PROD_UNIQUENUM = 100";
    const std::string code = "SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1001 AND PROD_CODE IS NULL";
    const std::string planted = Scalar(stock);
    ASSERT_EQ(Scalar(code), "1");
    const std::string name = Scalar("SELECT PROD_NAME FROM INVENTORY WHERE PROD_UNIQUENUM = 100");
    // Counting the rows makes the procedure run to its end, as it does its work while it hands
    // them over. The product's name narrows the rebalance to rows of that name.
    const std::string rebalance = "SELECT COUNT(*) FROM W_CLEANUP_INVENTORY('" + name + "')";
    const std::string correct = "SELECT COUNT(*) FROM W_CORRECT_TICKET_ITEMS";
    const char* const notSub = "only the superuser and Sub Admin users rebalance stock";
    const char* const notSuper = "only the superuser corrects ticket lines";
    // User 1950 is refused the line correction here and allowed the rebalance below. CLERK is
    // refused that rebalance under the same QVN_STAFF role, so the Sub Admin mark and not the role
    // decides.
    ExpectEach({
        {"QVN_MUDCO", 1002, rebalance, notSub},
        {"QVN_CUSTOMER", 1003, rebalance, notSub},
        {"QVN_STAFF", 1001, rebalance, notSub},
        {"QVN_MUDCO", 1002, correct, notSuper},
        {"QVN_CUSTOMER", 1003, correct, notSuper},
        {"QVN_STAFF", 1950, correct, notSuper},
    });
    EXPECT_EQ(Scalar(stock), planted);
    EXPECT_EQ(Scalar(code), "1");
    ExpectEach({{"QVN_STAFF", 1950, rebalance, ""}});
    // If the tickets add up to 100, the planted figure is 105 and the rebalance brings it back;
    // the test asks just that it moved.
    EXPECT_NE(Scalar(stock), planted);
    Scalar(correct);
    EXPECT_EQ(Scalar(code), "0");
}
