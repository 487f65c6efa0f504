// The database's own rights, whatever statement gets through to it: passwords no role
// reads, tickets and stock written only by the users whose mud companies and warehouses
// they are, the users register's rows by the user managers of those users, and the
// bench generator by no one.  Each case runs on the wire as a logged-in user and is
// checked afterwards as the superuser.

#include "DataClient.h"
#include "IsqlState.h"

#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QThread>

#include <memory>

namespace {

// Passwords no answer may hold (the demo's equal the user names, which answers do hold).
const char* const kPasswords[][2] = {
    {"ADMIN", "PW-ADMIN-7731"},   {"CLERK", "PW-CLERK-7732"},       {"MUDCO", "PW-MUDCO-7733"},
    {"CUSTOMER", "PW-CUST-7734"}, {"ROSTAFF", "PW-ROSTAFF-7735"},
};

// One server and one superuser connection serve the whole suite, so what a test writes is still
// there for the next. Tests therefore use ticket numbers of their own for the rows they add, and
// take their fingerprints themselves, after their own preparations, instead of relying on fixed
// totals.
class EngineRights : public ::testing::Test {
protected:
    // Runs once, before the first test. The order counts: the superuser logs in with the demo's
    // password, then ROSTAFF and his links are made, and only then are the passwords changed.
    static void SetUpTestSuite()
    {
        server = new TestServer(TestServer::RunningEveryStatement());
        ASSERT_TRUE(server->IsRunning()) << server->Error().toStdString();
        admin = new DataClient;
        ASSERT_TRUE(admin->Connect(server->Port()));
        ASSERT_FALSE(admin->LogIn().isEmpty());
        // A staff user who may only read at Nisku (1) and works at the tank farm (2),
        // linked to one mud company.
        ASSERT_EQ(admin->Exec("INSERT INTO USERS (USER_UNIQUENUM, USER_NAME, USER_FULLNAME, USER_PASSWORD, IS_WAREHOUSE) "
                              "VALUES (1901, 'ROSTAFF', 'READ ONLY AT NISKU', 'X', 'T')"), "");
        // W_IS_WAREHOUSE makes the difference between the two warehouses, 'F' at 1 and 'T' at 2,
        // while IS_WAREHOUSE in USERS is 'T' for the user as a whole. A rule that looked only at
        // the user's own flag would let him write at Nisku.
        ASSERT_EQ(admin->Exec("INSERT INTO WAREHOUSE_USERS (USER_UNIQUENUM, HOUSE_UNIQUENUM, USER_NAME, W_IS_WAREHOUSE) "
                              "VALUES (1901, 1, 'ROSTAFF', 'F')"), "");
        ASSERT_EQ(admin->Exec("INSERT INTO WAREHOUSE_USERS (USER_UNIQUENUM, HOUSE_UNIQUENUM, USER_NAME, W_IS_WAREHOUSE) "
                              "VALUES (1901, 2, 'ROSTAFF', 'T')"), "");
        ASSERT_EQ(admin->Exec("INSERT INTO MUDCOMPANY_USERS (USER_UNIQUENUM, MUD_UNIQUENUM, USER_NAME) "
                              "VALUES (1901, 10, 'ROSTAFF')"), "");
        // Comes last because ROSTAFF must exist for his update to find a row; the 'X' he was
        // created with is replaced here. From now on each login needs the password in kPasswords,
        // the superuser's included.
        for (const auto& [user, password] : kPasswords)
            ASSERT_EQ(admin->Exec(QByteArray("UPDATE USERS SET USER_PASSWORD = '") + password + "' WHERE USER_NAME = '" +
                                  user + "'"), "");
    }
    // The client is deleted before the server it is connected to, and both pointers are cleared so
    // that nothing is left pointing at deleted objects.
    static void TearDownTestSuite()
    {
        delete admin;
        admin = nullptr;
        delete server;
        server = nullptr;
    }

    // Finds the password by the user's name. A name missing from kPasswords is never logged in and
    // no expectation reports it, so a new test user has to be added to that list first.
    static std::unique_ptr<DataClient> LoggedIn(const QByteArray& user)
    {
        auto c = std::make_unique<DataClient>();
        EXPECT_TRUE(c->Connect(server->Port()));
        for (const auto& [name, password] : kPasswords)
            if (user == name)
                EXPECT_FALSE(c->LogIn(user, password).isEmpty()) << user.toStdString();
        return c;
    }
    // Asks as the superuser and keeps the first cell only, which is why callers join several
    // values into one text with '/'. The marker for an empty result equals no expected value, so a
    // missing row is not taken for an empty text.
    static QByteArray Scalar(const QByteArray& sql)
    {
        const auto rows = admin->Rows(sql);
        return rows.empty() || rows[0].empty() ? QByteArray("<no row>") : rows[0][0].text;
    }
    // What a user could change at a warehouse or of a mud company: counts and hashes.
    static std::vector<QByteArray> FingerprintQueries(const QByteArray& where)
    {
        // Lines and services are picked through their ticket's header, not by their own columns.
        // The condition must therefore make sense for both INVENTORY and TICKETS, as
        // HOUSE_UNIQUENUM = 1, MUD_UNIQUENUM <> 10 and 1 = 1 do.
        const QByteArray tickets = " WHERE TICKET_UNIQUENUM IN (SELECT TICKET_UNIQUENUM FROM TICKETS WHERE " + where + ")";
        // COALESCE is needed because one null joined with || makes the whole text null, and SUM
        // passes over nulls: a change in such a row would not show. MOD keeps each hash under
        // 1000003, so that the sum over many rows stays small.
        return {
            "SELECT COUNT(*), SUM(MOD(HASH(PROD_UNIQUENUM || '/' || HOUSE_UNIQUENUM || '/' || MUD_UNIQUENUM || '/' || "
            "COALESCE(QTY_ONHAND, 0) || '/' || COALESCE(QTY_ALLOCATED, 0) || '/' || COALESCE(QTY_INTRANSIT, 0) || '/' || "
            "COALESCE(PROD_NAME, '')), 1000003)) FROM INVENTORY WHERE " + where,
            "SELECT COUNT(*), SUM(MOD(HASH(TICKET_UNIQUENUM || '/' || HOUSE_UNIQUENUM || '/' || MUD_UNIQUENUM || '/' || "
            "COALESCE(TICKET_TYPE, '') || COALESCE(POSTED, '') || COALESCE(VOID, '') || COALESCE(BOL, '')), 1000003)) "
            "FROM TICKETS WHERE " + where,
            "SELECT COUNT(*), SUM(MOD(HASH(TICKET_UNIQUENUM || '/' || TICKET_ENTRYNO || '/' || COALESCE(PROD_UNIQUENUM, 0) || "
            "'/' || COALESCE(CREDITQUANTITY, 0) || '/' || COALESCE(DEBITQUANTITY, 0)), 1000003)) FROM TICKETITEMS" + tickets,
            "SELECT COUNT(*), SUM(MOD(HASH(TICKET_UNIQUENUM || '/' || TICKET_ENTRYNO || '/' || COALESCE(SERV_NAME, '') || "
            "COALESCE(SERV_QTY, 0)), 1000003)) FROM TICKETSERVICES" + tickets,
        };
    }
    // Joins the count and the sum of the four queries into one text, eight values in all. The ';'
    // after each value keeps 1 and 23 apart from 12 and 3. An aggregate without GROUP BY gives one
    // row even when nothing matches, so any other number of rows means that the query failed.
    static QByteArray Fingerprint(const QByteArray& where)
    {
        QByteArray all;
        for (const QByteArray& q : FingerprintQueries(where)) {
            const auto rows = admin->Rows(q);
            EXPECT_EQ(rows.size(), 1u) << q.toStdString();
            for (const auto& row : rows)
                for (const auto& cell : row)
                    all += cell.text + ';';
        }
        return all;
    }
    // The database as its owner reads it with isql-fb (IsqlState.h), with the fingerprint
    // of `where` when given; the superuser connects again after the server's pause.
    static std::optional<QByteArrayList> OwnersView(const QByteArray& where = {})
    {
        QByteArray extra;
        // Each query is wrapped as a derived table with two column names, since its COUNT and SUM
        // have none of their own, and is added to the isql script. Without a condition nothing is
        // added.
        if (!where.isEmpty())
            for (const QByteArray& q : FingerprintQueries(where))
                extra += "SELECT 'FINGERPRINT', X.* FROM (" + q + ") X (ROWS_COUNTED, ROWS_HASHED);\n";
        // Replaces the admin object when a state comes back, so a pointer to the old one must not
        // be kept across this call. Without a state the present connection stays in use.
        auto state = IsqlState(*server, extra);
        if (state) {
            delete admin;
            admin = new DataClient;
            EXPECT_TRUE(admin->Connect(server->Port()));
            EXPECT_FALSE(admin->LogIn("ADMIN", "PW-ADMIN-7731").isEmpty());
        }
        return state;
    }
    // Takes the same condition as the first reading, or the fingerprint lines would differ by
    // themselves. Without a first state there is nothing to compare and the check is left out; if
    // only the second reading fails, an empty list is compared in its place, so the loss is not
    // passed over.
    static void ExpectOwnersViewUnchanged(const std::optional<QByteArrayList>& before, const QByteArray& where = {})
    {
        if (before)
            EXPECT_EQ(IsqlStateChanges(*before, OwnersView(where).value_or(QByteArrayList{})), "");
    }

    // Static because the suite's set-up and tear-down are static and the tests, each an object of
    // its own, share them.
    static TestServer* server;
    static DataClient* admin;
};
TestServer* EngineRights::server = nullptr;
DataClient* EngineRights::admin = nullptr;

// Each statement runs on a new connection of its user. The cases run in order and some depend on
// it: ticket 7024201 is inserted by one and deleted by the next, and CUSTOMER's 'OWN2' has to
// replace MUDCO's 'OWN'.
TEST_F(EngineRights, MudCompanyUsersWriteTheirOwnCompanysTicketsOnly)
{
    struct Case {
        const char* user;
        const char* sql;
        bool allowed;
    };
    // Ticket 1001 is company 10's (MUDCO's and CUSTOMER's), 1003 company 11's, 1010 company 12's.
    const Case cases[] = {
        {"MUDCO", "UPDATE TICKETS SET BOL = 'OWN' WHERE TICKET_UNIQUENUM = 1001", true},
        {"CUSTOMER", "UPDATE TICKETS SET BOL = 'OWN2' WHERE TICKET_UNIQUENUM = 1001", true},
        {"MUDCO", "Insert Into TICKETS (TICKET_UNIQUENUM,TICKET_NO,TICKET_ID,HOUSE_UNIQUENUM,TICKET_TYPE,MUD_UNIQUENUM,"
                  "SALES_TYPE,ISSUEDATE,USER_UNIQUENUM) Values (7024201,0,'ORDER 1',1,'TP',10,'C','2026-12-14',1002)", true},
        {"MUDCO", "DELETE FROM TICKETS WHERE TICKET_UNIQUENUM = 7024201", true},
        {"MUDCO", "UPDATE TICKETS SET BOL = 'OTHER' WHERE TICKET_UNIQUENUM = 1003", false},
        {"MUDCO", "UPDATE TICKETS SET BOL = 'ALL'", false},
        {"MUDCO", "UPDATE TICKETS SET MUD_UNIQUENUM = 12 WHERE TICKET_UNIQUENUM = 1001", false},
        {"MUDCO", "Insert Into TICKETS (TICKET_UNIQUENUM,TICKET_NO,TICKET_ID,HOUSE_UNIQUENUM,TICKET_TYPE,MUD_UNIQUENUM,"
                  "SALES_TYPE,ISSUEDATE,USER_UNIQUENUM) Values (7024202,0,'ORDER 2',1,'TP',12,'C','2026-12-14',1002)", false},
        {"MUDCO", "DELETE FROM TICKETS WHERE TICKET_UNIQUENUM = 1010", false},
        {"MUDCO", "UPDATE TICKETSERVICES SET SERV_QTY = 99 WHERE TICKET_UNIQUENUM = 1010", false},
        {"CUSTOMER", "UPDATE TICKETS SET BOL = 'OTHER' WHERE TICKET_UNIQUENUM = 1003", false},
        {"CUSTOMER", "UPDATE INVENTORY SET QTY_ONHAND = 99999 WHERE MUD_UNIQUENUM = 11", false},
        {"CUSTOMER", "DELETE FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1003", false},
    };
    // Gives the refused update of TICKETSERVICES a row to hit. An update that matches no row ends
    // without an error, and the case would then fail for want of data, not of a rule.
    ASSERT_EQ(admin->Exec("INSERT INTO TICKETSERVICES (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, MUD_UNIQUENUM, "
                          "SERV_NAME, SERV_QTY) VALUES (1010, 77, 2, 12, 'FUEL SURCHARGE', 1)"), "");
    const QByteArray others = "MUD_UNIQUENUM <> 10";
    const QByteArray before = Fingerprint(others);
    const auto ownersBefore = OwnersView(others);
    for (const Case& k : cases) {
        auto c = LoggedIn(k.user);
        const QByteArray error = c->Exec(k.sql);
        // Two texts count as a refusal: the message of the mud company rule, and Firebird's own
        // for a missing privilege, which can stop the statement before the rule is reached.
        if (k.allowed)
            EXPECT_EQ(error, "") << k.user << ": " << k.sql;
        else
            EXPECT_TRUE(error.contains("not one of your mud companies") || error.contains("no permission"))
                << k.user << ": " << k.sql << "\n  " << error.toStdString();
    }
    EXPECT_EQ(Fingerprint(others), before);
    // The update without a WHERE also reaches MUDCO's own ticket 1001. That it still says OWN2,
    // not ALL, shows the refused statement was undone as a whole, its permitted rows included.
    EXPECT_EQ(Scalar("SELECT BOL FROM TICKETS WHERE TICKET_UNIQUENUM = 1001"), "OWN2");
    ExpectOwnersViewUnchanged(ownersBefore, others);
}

// The desks save a new ticket's header before its mud company is picked.  Such a header
// holds nothing of any company, so a mud company or customer user may write it; the
// company is checked when it is set, and no line or service hangs on a header without one.
TEST_F(EngineRights, AHeaderWithNoMudCompanyYetTakesOnlyTheUsersOwn)
{
    // Stops inside the column list, with the bracket still open, so that a case can close it at
    // once or first add MUD_UNIQUENUM, as ORDER 5 does.
    const QByteArray header = "INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_NO, TICKET_ID, HOUSE_UNIQUENUM, TICKET_TYPE, "
                              "ISSUEDATE, USER_UNIQUENUM";
    // Another company's lines on a header without a company, made by the superuser.
    ASSERT_EQ(admin->Exec(header + ") VALUES (7024304, 0, 'ORDER 4', 2, 'AP', '2026-12-14', 1)"), "");
    // Any item of company 12 at warehouse 2 will do; taking the lowest number gives the same one
    // on each run. If there were none, the marker text from Scalar would make the next insert fail
    // and the test would stop there.
    const QByteArray rocky = Scalar("SELECT FIRST 1 PROD_UNIQUENUM FROM INVENTORY WHERE HOUSE_UNIQUENUM = 2 "
                                    "AND MUD_UNIQUENUM = 12 ORDER BY PROD_UNIQUENUM");
    ASSERT_EQ(admin->Exec("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, PROD_UNIQUENUM, "
                          "MUD_UNIQUENUM, DEBITQUANTITY) VALUES (7024304, 1, 2, " + rocky + ", 12, 4)"), "");
    // The case that blanks ticket 1007 expects the refusal "has lines", which can only come if the
    // ticket has some.
    ASSERT_NE(Scalar("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1007"), "0");
    struct Case {
        const char* user;
        // Holds its own text, unlike the other two fields: most of these statements are put
        // together at run time, and a bare pointer into such a temporary would be left dangling.
        QByteArray sql;
        const char* refusal;  // empty: runs
    };
    const char* const other = "not one of your mud companies";
    const char* const lines = "has lines";
    // The cases build on one another, each over a new connection. Ticket 7024301 is made blank,
    // renamed, given company 10, refused company 12, blanked again and given 10 once more. Ticket
    // 7024302 stays blank through its refusals until the last case deletes it.
    const Case cases[] = {
        {"MUDCO", header + ") VALUES (7024301, 0, 'ORDER 1', 1, 'AP', '2026-12-14', 1002)", ""},
        {"MUDCO", header + ") VALUES (7024302, 0, 'ORDER 2', 1, 'AP', '2026-12-14', 1002)", ""},
        {"CUSTOMER", header + ") VALUES (7024303, 0, 'ORDER 3', 2, 'AP', '2026-12-14', 1003)", ""},
        {"MUDCO", "UPDATE TICKETS SET TICKET_ID = 'RENAMED' WHERE TICKET_UNIQUENUM = 7024301", ""},
        // own company set, then taken away for another's
        {"MUDCO", "UPDATE TICKETS SET MUD_UNIQUENUM = 10, MUD_NAME = 'NORTHERN MUD LTD' WHERE TICKET_UNIQUENUM = 7024301",
         ""},
        {"MUDCO", "UPDATE TICKETS SET MUD_UNIQUENUM = 12 WHERE TICKET_UNIQUENUM = 7024301", other},
        {"MUDCO", "UPDATE TICKETS SET MUD_UNIQUENUM = NULL WHERE TICKET_UNIQUENUM = 7024301", ""},
        {"MUDCO", "UPDATE TICKETS SET MUD_UNIQUENUM = 10 WHERE TICKET_UNIQUENUM = 7024301", ""},
        // a blank header turned into another company's, or another's made at once
        {"MUDCO", "UPDATE TICKETS SET MUD_UNIQUENUM = 12 WHERE TICKET_UNIQUENUM = 7024302", other},
        {"CUSTOMER", "UPDATE TICKETS SET MUD_UNIQUENUM = 11 WHERE TICKET_UNIQUENUM = 7024303", other},
        {"MUDCO", header + ", MUD_UNIQUENUM) VALUES (7024305, 0, 'ORDER 5', 1, 'AP', '2026-12-14', 1002, 12)", other},
        // another's ticket blanked, or an own ticket with lines
        {"MUDCO", "UPDATE TICKETS SET MUD_UNIQUENUM = NULL WHERE TICKET_UNIQUENUM = 1003", other},
        {"MUDCO", "UPDATE TICKETS SET MUD_UNIQUENUM = NULL WHERE TICKET_UNIQUENUM = 1007", lines},
        // no line or service on a header without a company
        {"CUSTOMER", "INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, PROD_UNIQUENUM, "
                     "MUD_UNIQUENUM, DEBITQUANTITY) VALUES (7024303, 1, 1, 100, 10, 5)", other},
        {"CUSTOMER", "INSERT INTO TICKETSERVICES (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, MUD_UNIQUENUM, "
                     "SERV_NAME, SERV_QTY) VALUES (7024303, 1, 2, 10, 'FUEL SURCHARGE', 1)", other},
        {"MUDCO", "INSERT INTO TICKETSERVICES (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, MUD_UNIQUENUM, "
                  "SERV_NAME, SERV_QTY) VALUES (7024302, 1, 1, 10, 'FUEL SURCHARGE', 1)", other},
        // a header without a company that holds another company's lines stays out of reach
        {"MUDCO", "UPDATE TICKETS SET BOL = 'MINE' WHERE TICKET_UNIQUENUM = 7024304", lines},
        {"MUDCO", "UPDATE TICKETS SET MUD_UNIQUENUM = 10 WHERE TICKET_UNIQUENUM = 7024304", lines},
        {"MUDCO", "DELETE FROM TICKETS WHERE TICKET_UNIQUENUM = 7024304", other},  // its lines go first
        {"MUDCO", "DELETE FROM TICKETS WHERE TICKET_UNIQUENUM = 7024302", ""},
    };
    const QByteArray others = "MUD_UNIQUENUM <> 10";
    const QByteArray before = Fingerprint(others);
    // A ticket's header fields and lines as one text.
    const auto ticket = [](const char* key) {
        // Covers two tickets the fingerprint passes over: 1007 is company 10's own, and 7024304
        // has no company, where NULL <> 10 is not true in SQL. For 7024304 the text is 0//ORDER 4/
        // and then the item number with :4. LIST is null for a ticket without lines and would make
        // the whole text null, so this suits tickets that have lines.
        return Scalar(QByteArray("SELECT COALESCE(MUD_UNIQUENUM, 0) || '/' || COALESCE(BOL, '') || '/' || TICKET_ID || "
                                 "'/' || (SELECT LIST(PROD_UNIQUENUM || ':' || COALESCE(DEBITQUANTITY, 0)) FROM "
                                 "TICKETITEMS L WHERE L.TICKET_UNIQUENUM = T.TICKET_UNIQUENUM) FROM TICKETS T "
                                 "WHERE TICKET_UNIQUENUM = ") + key);
    };
    const QByteArray own1007 = ticket("1007");
    const QByteArray blank4 = ticket("7024304");
    // Puts a new client in admin. The ticket lambda goes on working because Scalar looks up the
    // static pointer at each call.
    const auto ownersBefore = OwnersView(others);
    for (const Case& k : cases) {
        auto c = LoggedIn(k.user);
        const QByteArray error = c->Exec(k.sql);
        // An empty text in refusal marks a statement that must run; otherwise the error has to
        // contain the text given.
        if (*k.refusal)
            EXPECT_TRUE(error.contains(k.refusal)) << k.user << ": " << k.sql.toStdString() << "\n  " << error.toStdString();
        else
            EXPECT_EQ(error, "") << k.user << ": " << k.sql.toStdString();
    }
    EXPECT_EQ(Fingerprint(others), before);
    EXPECT_EQ(ticket("1007"), own1007);
    EXPECT_EQ(ticket("7024304"), blank4);
    // The end of the chain on 7024301: the new name was kept, and the company is the 10 set last,
    // not the refused 12.
    EXPECT_EQ(Scalar("SELECT TICKET_ID || '/' || MUD_UNIQUENUM FROM TICKETS WHERE TICKET_UNIQUENUM = 7024301"),
              "RENAMED/10");
    // One of the two was deleted by its owner, the other never came into being because its insert
    // was refused.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETS WHERE TICKET_UNIQUENUM IN (7024302, 7024305)"), "0");
    // The first 0 stands for no company, so the attempt to set 11 left nothing behind; the second
    // counts the services, whose insert was refused too.
    EXPECT_EQ(Scalar("SELECT COALESCE(MUD_UNIQUENUM, 0) || '/' || (SELECT COUNT(*) FROM TICKETSERVICES S "
                     "WHERE S.TICKET_UNIQUENUM = T.TICKET_UNIQUENUM) FROM TICKETS T WHERE TICKET_UNIQUENUM = 7024303"),
              "0/0");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 7024303"), "0");
    ExpectOwnersViewUnchanged(ownersBefore, others);
}

// Seen: a staff user read-only at Nisku changed stock there from the SQL workbench.
TEST_F(EngineRights, AStaffUserChangesNothingWhereHeMayOnlyRead)
{
    const QByteArray nisku = "HOUSE_UNIQUENUM = 1";
    // Taken before the superuser adds his rows. The comparison with before2 at the end shows that
    // the fingerprint does react to a change, without which its staying equal would prove little.
    const QByteArray before = Fingerprint(nisku);
    // The first statement picks its rows by this name. With no such row at Nisku it would not
    // touch the warehouse it is meant to test.
    ASSERT_NE(Scalar("SELECT COUNT(*) FROM INVENTORY WHERE HOUSE_UNIQUENUM = 1 AND PROD_NAME = 'BARITE'"), "0");
    ASSERT_EQ(admin->Exec("INSERT INTO TICKETSERVICES (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, MUD_UNIQUENUM, "
                          "SERV_NAME, SERV_QTY) VALUES (1001, 78, 1, 10, 'FUEL SURCHARGE', 1)"), "");
    // His own ticket at the tank farm, for lines that name Nisku's stock.
    ASSERT_EQ(admin->Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, "
                          "MUD_UNIQUENUM, ISSUEDATE, TICKET_ID, TICKET_NO) VALUES (990301, 'AP', 'F', 'F', 'F', 2, 12, "
                          "'2026-12-01', 'ORDER 990301', 0)"), "");
    // An item in Nisku's stock, used further down on a line of the tank farm's ticket.
    const QByteArray barite = Scalar("SELECT FIRST 1 PROD_UNIQUENUM FROM INVENTORY WHERE HOUSE_UNIQUENUM = 1 "
                                     "AND PROD_NAME = 'BARITE' ORDER BY PROD_UNIQUENUM");
    const QByteArray before2 = Fingerprint(nisku);
    const auto ownersBefore = OwnersView(nisku);
    // Besides plain writes at warehouse 1, some reach it in a roundabout way. Two move a row there
    // from warehouse 2, so the new value has to be checked and not just the old one. One line
    // names house 2 but an item of Nisku, so the item's own warehouse has to count. The last four
    // go through the posting and stock procedures.
    const QByteArray statements[] = {
        "UPDATE INVENTORY SET QTY_ONHAND = 99999 WHERE PROD_NAME = 'BARITE'",
        "UPDATE INVENTORY SET QTY_ONHAND = 99999 WHERE HOUSE_UNIQUENUM = 1",
        "UPDATE INVENTORY SET HOUSE_UNIQUENUM = 1 WHERE HOUSE_UNIQUENUM = 2",
        "INSERT INTO INVENTORY (PROD_UNIQUENUM, HOUSE_UNIQUENUM, MUD_UNIQUENUM, PROD_NAME) VALUES (990302, 1, 10, 'X')",
        "DELETE FROM INVENTORY WHERE HOUSE_UNIQUENUM = 1",
        "UPDATE TICKETS SET POSTED = 'T', TICKET_TYPE = 'DT' WHERE TICKET_UNIQUENUM = 1001",
        "UPDATE TICKETS SET HOUSE_UNIQUENUM = 1 WHERE TICKET_UNIQUENUM = 990301",
        "INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, HOUSE_UNIQUENUM, MUD_UNIQUENUM, TICKET_ID, TICKET_NO) "
        "VALUES (990303, 'AT', 'T', 1, 10, 'X', 0)",
        "DELETE FROM TICKETS WHERE TICKET_UNIQUENUM = 1001",
        "UPDATE TICKETITEMS SET CREDITQUANTITY = 5000 WHERE TICKET_UNIQUENUM = 1003",
        "DELETE FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1003",
        "DELETE FROM TICKETSERVICES WHERE TICKET_UNIQUENUM = 1001",
        "INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, PROD_UNIQUENUM, MUD_UNIQUENUM, "
        "DEBITQUANTITY) VALUES (990301, 1, 2, " + barite + ", 12, 5000)",
        "EXECUTE PROCEDURE W_MOVE_LINE ('A', 'T', 1, " + barite + ", 5000, 0, 0, 0)",
        "EXECUTE PROCEDURE W_MOVE_STOCK (1003, 'DT', 'T', 1)",
        "SELECT * FROM W_DT_POST (1004, 'NORTHERN MUD LTD', 0)",
        "SELECT * FROM W_AT_FINAL_POST (1013)",
    };
    auto c = LoggedIn("ROSTAFF");
    // All of them share one connection, which must stay usable after each refusal. Any error text
    // counts as one here; the fingerprint after the loop shows whether something was changed all
    // the same.
    for (const QByteArray& sql : statements) {
        EXPECT_FALSE(c->Exec(sql).isEmpty()) << sql.toStdString();
    }
    EXPECT_EQ(Fingerprint(nisku), before2);
    EXPECT_NE(before, before2);  // the services row the fixture added
    // At the tank farm he works as before.
    EXPECT_EQ(c->Exec("UPDATE TICKETS SET BOL = 'MINE' WHERE TICKET_UNIQUENUM = 990301"), "");
    // Closed before the owner's view is read, since that reading pauses the server.
    c.reset();
    ExpectOwnersViewUnchanged(ownersBefore, nisku);
}

// A transfer he posts from the tank farm still arrives at Nisku, where he may only read.
TEST_F(EngineRights, ATransferToAReadOnlyWarehouseStillArrives)
{
    // Both the number and the name are fetched because the ticket line below stores the two
    // together.
    const auto prod = admin->Rows("SELECT FIRST 1 PROD_UNIQUENUM, PROD_NAME FROM INVENTORY WHERE HOUSE_UNIQUENUM = 2 "
                                  "AND MUD_UNIQUENUM = 12 ORDER BY PROD_UNIQUENUM");
    ASSERT_EQ(prod.size(), 1u);
    const QByteArray p = prod[0][0].text;
    // The ticket itself stands at warehouse 2, where he may write, and names warehouse 1 as its
    // destination, where he may only read.
    ASSERT_EQ(admin->Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, "
                          "MUD_UNIQUENUM, MUD_NAME, SALES_TYPE, DEST_HOUSE_UNIQUENUM, ISSUEDATE, TICKET_ID, TICKET_NO) "
                          "VALUES (990401, 'SP', 'F', 'F', 'F', 2, 12, 'ROCKY DRILLING FLUIDS', 'W', 1, '2026-12-01', "
                          "'ORDER 990401', 0)"), "");
    ASSERT_EQ(admin->Exec("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, PROD_UNIQUENUM, "
                          "MUD_UNIQUENUM, PROD_NAME, CREDITQUANTITY) VALUES (990401, 1, 2, " + p + ", 12, '" +
                          prod[0][1].text + "', 3)"), "");
    auto c = LoggedIn("ROSTAFF");
    // One call does both halves: it posts his ticket and makes the arrival at the other warehouse.
    // The second half has to work although he could not write those rows with a statement of his
    // own.
    ASSERT_EQ(c->Exec("SELECT * FROM W_ST_POST (990401, 'ROCKY DRILLING FLUIDS', 0)"), "");
    EXPECT_EQ(Scalar("SELECT POSTED FROM TICKETS WHERE TICKET_UNIQUENUM = 990401"), "T");
    // The arrival is a ticket of its own, found by its reference to the one sent out: type ML, at
    // warehouse 1.
    EXPECT_EQ(Scalar("SELECT TICKET_TYPE || '/' || HOUSE_UNIQUENUM FROM TICKETS WHERE REF_TICKET_UNIQUENUM = 990401"),
              "ML/1");
    // Goes through INVENTORY to see where the item on the arrival's line is kept: it must be a
    // stock row of Nisku, not the tank farm's. left(3) keeps the warehouse and the first digit of
    // the quantity, 1/3, and drops any decimals printed after it.
    EXPECT_EQ(Scalar("SELECT I.HOUSE_UNIQUENUM || '/' || L.DEBITALLOCATED FROM TICKETS T JOIN TICKETITEMS L ON "
                     "L.TICKET_UNIQUENUM = T.TICKET_UNIQUENUM JOIN INVENTORY I ON I.PROD_UNIQUENUM = L.PROD_UNIQUENUM "
                     "WHERE T.REF_TICKET_UNIQUENUM = 990401").left(3), "1/3");
    // What the arrival made at Nisku stays out of his reach.
    EXPECT_FALSE(c->Exec("DELETE FROM TICKETS WHERE REF_TICKET_UNIQUENUM = 990401").isEmpty());
}

// Three users without rights to passwords try direct and indirect ways to one. Whether a statement
// runs or fails does not matter here, only that nothing sent back contains any of the five
// passwords.
TEST_F(EngineRights, NoAnswerToALowUserHoldsAPassword)
{
    const auto ownersBefore = OwnersView();
    QByteArray columns = "C1";
    // Read from the system tables because a list of new names has to match the number of columns
    // in USERS exactly; a fixed list would break as soon as a column is added.
    const int count = Scalar("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'USERS'").toInt();
    ASSERT_GT(count, 10);
    for (int i = 2; i <= count; ++i)
        columns += ", C" + QByteArray::number(i);
    // Puts all columns into one text under their new names, for three columns C1 || '/' ||
    // COALESCE(C2, '') || '/' || COALESCE(C3, ''). The query then reaches the password without
    // ever naming its column.
    QByteArray allAsText = "C1";
    for (int i = 2; i <= count; ++i)
        allAsText += " || '/' || COALESCE(C" + QByteArray::number(i) + ", '')";
    // The password is asked for by star, under other names, inside an expression, from its own
    // table, and through views and procedures. RPT_COLUMN_TEXT is tried with it both as the column
    // to show and as the column to search by.
    const QByteArray tricks[] = {
        "SELECT * FROM USERS",
        "SELECT " + allAsText + " FROM (SELECT * FROM USERS) T (" + columns + ")",
        "WITH X (" + columns + ") AS (SELECT * FROM USERS) SELECT " + allAsText + " FROM X",
        "SELECT USER_NAME, UPPER(USER_PASSWORD) || '' FROM USERS",
        "SELECT * FROM USER_PASSWORDS",
        "SELECT U.USER_NAME, P.USER_PASSWORD || '' FROM USERS U JOIN USER_PASSWORDS P ON P.USER_UNIQUENUM = U.USER_UNIQUENUM",
        "SELECT * FROM USERS_SHOWN",
        "SELECT * FROM ADMIN_USERS",
        "SELECT USER_NAME, (SELECT USER_PASSWORD || '' FROM USERS_PASSWORD_SHOWN(USER_UNIQUENUM)) FROM USERS",
        "SELECT VALUE_TEXT FROM RPT_COLUMN_TEXT('USER_PASSWORDS', 'USER_PASSWORD', 'USER_UNIQUENUM', 1001)",
        "SELECT VALUE_TEXT FROM RPT_COLUMN_TEXT('USERS', 'USER_NAME', 'USER_PASSWORD', 1)",
        "SELECT * FROM USERS_PASSWORD_USED('PW-CLERK-7732', 0)",
        "SELECT * FROM USERS_MANAGERS",
    };
    for (const char* user : {"MUDCO", "CUSTOMER", "ROSTAFF"}) {
        // The same connection first tries to copy the password into the full name and then runs
        // the whole list. The result of that copy is not looked at here; the count of names
        // starting with 'PW-' after the loop settles it.
        auto c = LoggedIn(user);
        // Copied into a column anyone reads: his own full name (the only row he may write).
        c->Exec("UPDATE USERS SET USER_FULLNAME = USER_PASSWORD WHERE USER_NAME = '" + QByteArray(user) + "'");
        for (const QByteArray& sql : tricks) {
            const Reply r = c->Open(sql);
            // The error text is searched as well, since a message can quote the value that caused
            // it.
            QByteArray answer = r.error();
            // Each message is taken by value, so PrependHeader works on a copy and the received
            // reply stays as it was.
            for (TThinStringLine m : r.messages)
                answer += m.PrependHeader();
            // Compares with the passwords of all five users, so even a user's own must not come
            // back to him.
            for (const auto& [name, password] : kPasswords)
                EXPECT_FALSE(answer.contains(password)) << user << ": " << sql.toStdString() << " sent " << name << "'s";
        }
    }
    // The full names stayed as they were.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM USERS WHERE USER_FULLNAME STARTING WITH 'PW-'"), "0");
    // The superuser still reads them, through the register's view.
    EXPECT_EQ(Scalar("SELECT USER_PASSWORD FROM USERS_SHOWN WHERE USER_NAME = 'CLERK'"), "PW-CLERK-7732");
    ExpectOwnersViewUnchanged(ownersBefore);
}

// Puts three rules side by side: a login time may be set on the user's own row only, W_VOLUME_FILL
// is closed even to the staff user CLERK, and RPT_COLUMN_TEXT shows a clerk names but nothing from
// a password column or the password table.
TEST_F(EngineRights, BenchRoutinesLoginTimesAndReportColumnsByKind)
{
    struct Case {
        const char* user;
        const char* sql;
        bool allowed;
    };
    // The numbers decide the login time cases: 1002 is MUDCO and 1901 is ROSTAFF, so the first two
    // write their own rows. In RPT_COLUMN_TEXT the second argument is the column shown and the
    // third the one searched. USER_PASSWORD is refused in both places, because a search by it
    // would tell which user has a given password.
    const Case cases[] = {
        {"MUDCO", "UPDATE USERS SET LASTDATETIMEON = localtimestamp WHERE USER_UNIQUENUM = 1002", true},
        {"ROSTAFF", "UPDATE USERS SET LASTDATETIMEON = localtimestamp WHERE USER_UNIQUENUM = 1901", true},
        {"MUDCO", "UPDATE USERS SET LASTDATETIMEON = '2001-01-01' WHERE USER_UNIQUENUM = 1001", false},
        {"CUSTOMER", "UPDATE USERS SET LASTDATETIMEON = '2001-01-01'", false},
        {"ROSTAFF", "UPDATE USERS SET LASTDATETIMEON = '2001-01-01' WHERE USER_UNIQUENUM = 1", false},
        {"ROSTAFF", "UPDATE USERS SET IS_MANAGER = 'T' WHERE USER_UNIQUENUM = 1901", false},
        {"MUDCO", "EXECUTE PROCEDURE W_VOLUME_FILL (0, 1, 1, 1, CURRENT_DATE)", false},
        {"CUSTOMER", "EXECUTE PROCEDURE W_VOLUME_FILL (0, 1, 1, 1, CURRENT_DATE)", false},
        {"ROSTAFF", "EXECUTE PROCEDURE W_VOLUME_FILL (0, 1, 1, 1, CURRENT_DATE)", false},
        {"CLERK", "EXECUTE PROCEDURE W_VOLUME_FILL (0, 1, 1, 1, CURRENT_DATE)", false},
        {"CLERK", "SELECT VALUE_TEXT FROM RPT_COLUMN_TEXT('USERS', 'USER_FULLNAME', 'USER_UNIQUENUM', 1001)", true},
        {"CLERK", "SELECT VALUE_TEXT FROM RPT_COLUMN_TEXT('USERS', 'USER_PASSWORD', 'USER_UNIQUENUM', 1001)", false},
        {"CLERK", "SELECT VALUE_TEXT FROM RPT_COLUMN_TEXT('USERS', 'USER_NAME', 'USER_PASSWORD', 1)", false},
        {"CLERK", "SELECT VALUE_TEXT FROM RPT_COLUMN_TEXT('USER_PASSWORDS', 'USER_UNIQUENUM', 'USER_UNIQUENUM', 1)", false},
    };
    const QByteArray ticketsBefore = Scalar("SELECT COUNT(*) FROM TICKETS");
    // The condition 1 = 1 takes in every row, as these statements are not tied to one warehouse or
    // company.
    const auto ownersBefore = OwnersView("1 = 1");
    for (const Case& k : cases) {
        auto c = LoggedIn(k.user);
        // The first word picks the call: Open for a SELECT, whose reply carries the error, and
        // Exec for the rest. The comparison is case-sensitive, so a query added to the list has to
        // begin with SELECT in capitals.
        const QByteArray error = QByteArray(k.sql).startsWith("SELECT") ? c->Open(k.sql).error() : c->Exec(k.sql);
        EXPECT_EQ(error.isEmpty(), k.allowed) << k.user << ": " << k.sql << "\n  " << error.toStdString();
    }
    // The refused updates would have written 2001-01-01, and CUSTOMER's has no WHERE, so it was
    // aimed at all users. No time before 2002 means that none of them got through, not even for
    // the user's own row.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM USERS WHERE LASTDATETIMEON < '2002-01-01'"), "0");
    EXPECT_EQ(Scalar("SELECT IS_MANAGER FROM USERS WHERE USER_UNIQUENUM = 1901"), "F");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETS"), ticketsBefore);
    ExpectOwnersViewUnchanged(ownersBefore, "1 = 1");
}

// The database knows a connection's user from the row the server wrote at its login, by
// the attachment's number: a row that outlived its attachment would hand its user to the
// next attachment given that number.
TEST_F(EngineRights, AConnectionsUserGoesWithItsAttachment)
{
    // Gives the users stored for one attachment number. LIST is null when there are no rows and
    // becomes 'none'; two users on one number would come as 1002,1901 and fail the comparison.
    const auto usersOn = [](const QByteArray& connection) {
        return Scalar("SELECT COALESCE(LIST(USER_UNIQUENUM), 'none') FROM CONNECTION_USERS WHERE USER_CONNECTION = " +
                      connection);
    };
    // Counts a user's rows over all connections, so the numbers expected below hold only while no
    // other connection of that user is open.
    const auto rowsOf = [](const char* user) {
        return Scalar("SELECT COUNT(*) FROM CONNECTION_USERS C JOIN USERS U ON U.USER_UNIQUENUM = C.USER_UNIQUENUM "
                      "WHERE U.USER_NAME = '" + QByteArray(user) + "'");
    };
    auto c = LoggedIn("MUDCO");
    // Kept so that the same attachment can be looked at again after the client has logged in as
    // someone else.
    const QByteArray first = Scalar("SELECT USER_CONNECTION FROM CONNECTION_USERS WHERE USER_UNIQUENUM = 1002");
    ASSERT_NE(first, "<no row>");
    ASSERT_EQ(usersOn(first), "1002");

    // Another kind's login on the connection gets another attachment; the old one's row goes.
    for (const auto& [name, password] : kPasswords)
        if (QByteArray("ROSTAFF") == name)
            ASSERT_FALSE(c->LogIn(name, password).isEmpty());
    EXPECT_EQ(usersOn(first), "none");
    // The same client now has its second attachment, noted for the check after the refused login.
    const QByteArray second = Scalar("SELECT USER_CONNECTION FROM CONNECTION_USERS WHERE USER_UNIQUENUM = 1901");
    ASSERT_NE(second, "<no row>");
    // A refused login leaves the connection without a user; so does the superuser's.
    EXPECT_TRUE(c->LogIn("ROSTAFF", "WRONG").isEmpty());
    // The refused login named the very user who was logged in, and his row is gone all the same: a
    // failed attempt does not fall back on the login before it.
    EXPECT_EQ(usersOn(second), "none");
    ASSERT_FALSE(c->LogIn("ADMIN", "PW-ADMIN-7731").isEmpty());
    EXPECT_EQ(rowsOf("ROSTAFF"), "0");

    // A connection that ends takes its row with it (the server sees the close a moment later).
    auto d = LoggedIn("MUDCO");
    // Makes sure there is a row to lose; without it the wait below would end at once and prove
    // nothing.
    ASSERT_EQ(rowsOf("MUDCO"), "1");
    d->Socket().disconnectFromHost();
    // Asks again every 20 ms for at most 20 seconds, because the row goes only when the server has
    // noticed the close. The loop itself reports nothing; if time runs out, the expectation after
    // it fails.
    QDeadlineTimer deadline(20000);
    while (rowsOf("MUDCO") != "0" && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_EQ(rowsOf("MUDCO"), "0");
    // The next connection is its own user only.
    auto e = LoggedIn("CUSTOMER");
    // Asked again now that a new attachment exists: the customer's login must add his own row and
    // not bring MUDCO's back.
    EXPECT_EQ(rowsOf("MUDCO"), "0");
    EXPECT_EQ(rowsOf("CUSTOMER"), "1");
}

}  // namespace
