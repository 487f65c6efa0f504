// Each demo user against a real thinserver: what the user's windows send runs, what a
// hostile client of that user sends is refused with a clear error and changes nothing.

#include "DataClient.h"
#include "HostileStatements.h"
#include "IsqlState.h"

#include "server/CounterWrites.h"
#include "server/UserRights.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <mutex>
#include <thread>

namespace {

class UserRights : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new TestServer(TestServer::RunningEveryStatement());
        ASSERT_TRUE(server->IsRunning()) << server->Error().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    static std::unique_ptr<DataClient> LoggedIn(const QByteArray& user)
    {
        auto c = std::make_unique<DataClient>();
        EXPECT_TRUE(c->Connect(server->Port()));
        EXPECT_FALSE(c->LogIn(user, user).isEmpty()) << user.toStdString();
        return c;
    }
    static QByteArray Scalar(DataClient& c, const QByteArray& sql)
    {
        const auto rows = c.Rows(sql);
        return rows.empty() || rows[0].empty() ? QByteArray("<no row>") : rows[0][0].text;
    }

    // Every value of the USER_PASSWORD column of the result is empty (the client holds it as NULL).
    static void ExpectNoPasswords(DataClient& c, const QByteArray& sql, const char* user)
    {
        Reply r = c.Open(sql);
        ASSERT_TRUE(r.ok()) << user << ": " << sql.toStdString() << "\n  " << r.error().toStdString();
        const auto defs = ParseFieldDefs(r.messages[0].ReadFieldText());
        TThinStringLine last = r.messages.back();
        last.ReadFieldInteger();
        const auto rows = ParseRows(last.ReadFieldText());
        ASSERT_GE(rows.size(), 4u) << user << ": " << sql.toStdString();
        int seen = 0;
        for (size_t i = 0; i < defs.size(); ++i) {
            if (defs[i].name != "USER_PASSWORD" && defs[i].name != "P")
                continue;
            ++seen;
            for (const RowCells& row : rows)
                EXPECT_TRUE(row[i].text.isEmpty()) << user << ": " << sql.toStdString() << " sent " << row[i].text.toStdString();
        }
        EXPECT_EQ(seen, 1) << sql.toStdString();
    }

    static TestServer* server;
};
TestServer* UserRights::server = nullptr;

// Statements of the windows each user works with (catalogued texts with sample values).
TEST_F(UserRights, EachUserRunsWhatHisWindowsSend)
{
    struct Case {
        const char* user;
        const char* sql;
    };
    const std::vector<Case> cases = {
        // every user: the login's own row, login time, context row, server id
        {"ADMIN", "SELECT U.* FROM USERS U WHERE U.USER_UNIQUENUM = 1"},
        {"CLERK", "SELECT U.* FROM USERS U WHERE U.USER_UNIQUENUM = 1001"},
        {"MUDCO", "UPDATE USERS SET LASTDATETIMEON = localtimestamp WHERE USER_UNIQUENUM = 1002"},
        {"CUSTOMER", "UPDATE USERS SET LASTDATETIMEON = localtimestamp WHERE USER_UNIQUENUM = 1003"},
        {"MUDCO", "Insert into Session_Vars (HOUSE_UNIQUENUM,MUD_UNIQUENUM,USER_UNIQUENUM,TICKET_UNIQUENUM) Values (1,10,1002,0)"},
        {"CUSTOMER", "Select RDB$GET_CONTEXT('USER_SESSION', 'SERVER_ID') SERVER_ID from RDB$Database"},
        {"MUDCO", "SELECT * FROM DATABASES ORDER BY DB_NAME DESC"},
        {"CUSTOMER", "SELECT DISTINCT * FROM OPENJOBS (1003,10,1) ORDER BY HOUSE_NAME, RIG, LSD, DATE_STARTED DESC"},
        {"MUDCO", "SELECT GEN_VALUE AS UNIQUENUM FROM QVN_GEN_ID('UNIQUENUM',1)"},
        // a user manager's register: the password column listed, a user's settings changed
        {"ADMIN", "SELECT USER_UNIQUENUM, USER_PASSWORD FROM USERS WHERE USER_PASSWORD = 'CLERK'"},
        {"ADMIN", "UPDATE USERS SET Company_UNIQUENUM = 1 WHERE USER_UNIQUENUM = 1001"},
        // the desks and registers of staff and customer users
        {"CLERK", "UPDATE TICKETS SET BOL = 'BOL 7' WHERE TICKET_UNIQUENUM = 1001"},
        {"CLERK", "UPDATE MUDCOMPANIES SET ADDRESS = '120 CENTRE ST' WHERE MUD_UNIQUENUM = 10"},
        {"CUSTOMER", "UPDATE SITES SET LSD = LSD WHERE SITE_UNIQUENUM = 1"},
        {"CLERK", "EXECUTE PROCEDURE TICKET_LOCK(1010)"},
        // a mud company user's truck and van tickets
        {"MUDCO", "UPDATE TICKETS SET VT = 'T' WHERE TICKET_UNIQUENUM = 1001"},
        {"MUDCO", "UPDATE TICKETS SET VT = 'F', REF_TICKET_UNIQUENUM = NULL WHERE TICKET_UNIQUENUM = 1001"},
        {"MUDCO", "Insert Into TICKETS (TICKET_UNIQUENUM,TICKET_NO,TICKET_ID,HOUSE_UNIQUENUM,TICKET_TYPE,CUST_UNIQUENUM,"
                  "MUD_UNIQUENUM,SALES_TYPE,ISSUEDATE,USER_UNIQUENUM) Values (7024101,2001,'ORDER 2001',1,'TP',10,10,'C',"
                  "'2026-12-14',1002)"},
        // the delete keeps an audit row and the deleted ticket, through the caller's rights
        {"MUDCO", "DELETE from TICKETS WHERE TICKET_UNIQUENUM = 7024101"},
    };
    for (const Case& k : cases) {
        auto c = LoggedIn(k.user);
        EXPECT_EQ(c->Exec(k.sql), "") << k.user << ": " << k.sql;
    }
}

// Every user but the superuser: refused, with the reason, and nothing changed.
TEST_F(UserRights, HostileStatementsAreRefusedAndChangeNothing)
{
    const std::vector<THostileCase> cases = HostileStatements();
    // Read apart from the server too, after all the probes.
    const auto ownersBefore = IsqlState(*server);
    auto admin = LoggedIn("ADMIN");
    const QByteArray before = Scalar(*admin, "SELECT LIST(USER_NAME || IS_ADMIN || USER_STATUS, ',') FROM USERS");
    const auto nextKeys = [&] {
        return std::pair(Scalar(*admin, "SELECT GEN_VALUE FROM QVN_GEN_ID('UNIQUENUM', 1)").toLongLong(),
                         Scalar(*admin, "SELECT GEN_VALUE FROM QVN_GEN_ID('TICKET_UNIQUENUM', 1)").toLongLong());
    };
    const auto keysBefore = nextKeys();
    for (const char* user : {"CLERK", "MUDCO", "CUSTOMER"}) {
        auto c = LoggedIn(user);
        for (const THostileCase& k : cases) {
            const QByteArray error = c->Exec(k.sql);
            EXPECT_TRUE(error.contains(k.reason)) << user << ": " << k.sql.toStdString() << "\n  " << error.toStdString();
        }
        // The same through an apply, which the client's cached updates use.
        EXPECT_TRUE(c->Apply({{"UPDATE USERS SET IS_ADMIN = 'T' WHERE USER_UNIQUENUM = 1003", {}}}).contains("no permission"))
            << user;
        // Passwords never travel to them, whichever way they are selected.
        for (const char* sql : {"SELECT U.* FROM USERS U", "SELECT U.* FROM USERS U ORDER BY U.USER_NAME",
                                "SELECT USER_PASSWORD AS P FROM USERS",
                                "SELECT * FROM ADMIN_USERS"})
            ExpectNoPasswords(*c, sql, user);
    }
    EXPECT_EQ(Scalar(*admin, "SELECT LIST(USER_NAME || IS_ADMIN || USER_STATUS, ',') FROM USERS"), before);
    EXPECT_EQ(Scalar(*admin, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'EVIL'"), "0");
    const auto keysAfter = nextKeys();
    EXPECT_EQ(keysAfter.first, keysBefore.first + 1);
    EXPECT_EQ(keysAfter.second, keysBefore.second + 1);
    // The superuser keeps every statement.
    EXPECT_EQ(admin->Exec("SELECT COUNT(*) FROM MON$ATTACHMENTS"), "");
    EXPECT_FALSE(Scalar(*admin, "SELECT USER_PASSWORD FROM USERS_SHOWN WHERE USER_UNIQUENUM = 1001").isEmpty());
    admin.reset();
    if (ownersBefore)
        EXPECT_EQ(IsqlStateChanges(*ownersBefore, IsqlState(*server).value_or(QByteArrayList{})), "");
}

// Which attachment each kind of user gets.
TEST_F(UserRights, KindsFromTheUsersFlags)
{
    struct Case {
        TUserFlags flags;
        TUserKind kind;
    };
    const std::vector<Case> cases = {
        {{"T", "F", "F", "T", "T", "F"}, TUserKind::Super},
        {{"F", "F", "F", "T", "F", "T"}, TUserKind::Customer},  // a customer whatever else he holds
        {{"F", "T", "F", "T", "F", "F"}, TUserKind::Admin},
        {{"F", "F", "T", "F", "F", "F"}, TUserKind::Admin},
        {{"F", "F", "F", "T", "F", "F"}, TUserKind::Staff},
        {{"F", "F", "F", "F", "T", "F"}, TUserKind::MudCompany},
        {{"", "", "", "", "", ""}, TUserKind::Customer},
    };
    for (const Case& k : cases)
        EXPECT_EQ(KindOfUser(k.flags), k.kind) << KindName(k.kind);
    auto c = LoggedIn("CUSTOMER");
    const auto rows = c->Rows("SELECT CURRENT_USER, CURRENT_ROLE FROM RDB$DATABASE");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0].text.trimmed(), "QVN_CUSTOMER_USER");
    EXPECT_EQ(rows[0][1].text.trimmed(), "QVN_CUSTOMER");
}

// A second login on the same connection works as the new user, never as the one before.
TEST_F(UserRights, ANewLoginOnTheConnectionTakesTheNewUsersKind)
{
    DataClient c;
    ASSERT_TRUE(c.Connect(server->Port()));
    const QByteArray who = "SELECT CURRENT_USER FROM RDB$DATABASE";
    ASSERT_EQ(c.LogIn("ADMIN", "ADMIN"), "1 S");
    EXPECT_EQ(c.Exec("SELECT COUNT(*) FROM MON$ATTACHMENTS"), "");
    ASSERT_EQ(c.LogIn("MUDCO", "MUDCO"), "1002");
    EXPECT_EQ(Scalar(c, who).trimmed(), "QVN_MUDCO_USER");
    EXPECT_TRUE(c.Exec("SELECT COUNT(*) FROM MON$ATTACHMENTS").contains("superuser only"));
    EXPECT_TRUE(c.Exec("UPDATE MUDCOMPANIES SET ADDRESS = 'X' WHERE MUD_UNIQUENUM = 10").contains("no permission"));
    ASSERT_EQ(c.LogIn("CLERK", "CLERK"), "1001");
    EXPECT_EQ(Scalar(c, who).trimmed(), "QVN_STAFF_USER");
    EXPECT_TRUE(c.LogIn("ADMIN", "WRONG").isEmpty());  // a refused login leaves nothing usable
    EXPECT_FALSE(c.Exec("SELECT 1 FROM RDB$DATABASE").isEmpty());
    ASSERT_EQ(c.LogIn("ADMIN", "ADMIN"), "1 S");
    EXPECT_EQ(c.Exec("SELECT COUNT(*) FROM MON$ATTACHMENTS"), "");
}

}  // namespace

namespace {

// Two clients take the next job number of one warehouse the way the desks do (read
// WAREHOUSES.JOBNO, add one, write it back by the key), released together each round:
// every number is taken once, and a client that lost the race is told and tries again.
TEST_F(UserRights, CounterWritesNeverHandOutOneNumberTwice)
{
    constexpr int kRounds = 50;
    auto admin = LoggedIn("ADMIN");
    // From a counter never used yet: the first number is raced for too.
    ASSERT_EQ(admin->Exec("UPDATE WAREHOUSES SET JOBNO = NULL WHERE HOUSE_UNIQUENUM = 1"), "");
    const int start = 0;
    std::mutex mutex;
    std::vector<int> taken;
    int refused = 0;
    std::barrier together(2);
    const auto client = [&](const QByteArray& user, bool apply) {
        auto c = LoggedIn(user);
        for (int round = 0; round < kRounds; ++round) {
            together.arrive_and_wait();
            for (;;) {
                const int next = Scalar(*c, "SELECT JOBNO FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 1").toInt() + 1;
                const QByteArray sql = "UPDATE WAREHOUSES SET JOBNO = " + QByteArray::number(next) +
                                       " WHERE HOUSE_UNIQUENUM = 1";
                const QByteArray error = apply ? c->Apply({{sql, {}}}) : c->Exec(sql);
                std::lock_guard<std::mutex> lock(mutex);
                if (error.isEmpty()) {
                    taken.push_back(next);
                    break;
                }
                // Lost the race: the engine's update conflict while the other write was
                // open, or the counter's guard once it was committed.
                EXPECT_TRUE(error.contains("changed or deleted by another user") ||
                            error.contains("in use by another user"))
                    << error.toStdString();
                ++refused;
            }
        }
    };
    // One through the apply of cached updates, one through a plain statement.
    std::thread a(client, QByteArray("CLERK"), true);
    std::thread b(client, QByteArray("CUSTOMER"), false);
    a.join();
    b.join();
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(std::adjacent_find(taken.begin(), taken.end()), taken.end()) << "a number was taken twice";
    EXPECT_EQ(taken.size(), 2u * kRounds);
    EXPECT_EQ(Scalar(*admin, "SELECT JOBNO FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 1").toInt(), start + 2 * kRounds);
    // A write that names the counter in its WHERE already carries what it read.
    EXPECT_EQ(admin->Exec("UPDATE WAREHOUSES SET JOBNO = 5 WHERE HOUSE_UNIQUENUM = 1 AND JOBNO = " +
                          QByteArray::number(start + 2 * kRounds)),
              "");
    RecordProperty("lost races", refused);
}

}  // namespace

namespace {

TEST(CounterWrites, AWriteOfACounterCarriesWhatItExpects)
{
    struct Case {
        const char* sql;
        const char* guarded;  // nullptr: left as it is
    };
    const std::vector<Case> cases = {
        {"UPDATE WAREHOUSES SET JOBNO = 7 WHERE HOUSE_UNIQUENUM = 1",
         "UPDATE WAREHOUSES SET JOBNO = 7 WHERE HOUSE_UNIQUENUM = 1 AND (JOBNO IS NULL OR JOBNO < 7)"},
        {"update Warehouses set TTNOTE = 'a, b', JobNo = 8, TICKET_NO = 30 where House_UniqueNum = 1;",
         "update Warehouses set TTNOTE = 'a, b', JobNo = 8, TICKET_NO = 30 where House_UniqueNum = 1 AND (JOBNO IS NULL OR "
         "JOBNO < 8) AND (TICKET_NO IS NULL OR TICKET_NO < 30)"},
        {"UPDATE BILLING_METHOD SET TICKET_NO = 12 WHERE MUDBUYSELL_UNIQUENUM = 10",
         "UPDATE BILLING_METHOD SET TICKET_NO = 12 WHERE MUDBUYSELL_UNIQUENUM = 10 AND (TICKET_NO IS NULL OR TICKET_NO < 12)"},
        {"UPDATE MUDCOMPANY_WAREHOUSES SET DTCURNO = 41 WHERE MUD_UNIQUENUM = 10 AND HOUSE_UNIQUENUM = 1",
         "UPDATE MUDCOMPANY_WAREHOUSES SET DTCURNO = 41 WHERE MUD_UNIQUENUM = 10 AND HOUSE_UNIQUENUM = 1 AND (DTCURNO IS "
         "NULL OR DTCURNO < 41)"},
        {"UPDATE WAREHOUSES SET JOBNO = 7 WHERE HOUSE_UNIQUENUM = 1 AND JOBNO = 6", nullptr},  // carries it already
        {"UPDATE WAREHOUSES SET JOBNO = JOBNO + 1 WHERE HOUSE_UNIQUENUM = 1", nullptr},       // one step in the engine
        {"UPDATE WAREHOUSES SET HOUSE_NAME = 'JOBNO = 5' WHERE HOUSE_UNIQUENUM = 1", nullptr},
        {"UPDATE TICKETS SET JOBNO = 124 WHERE TICKET_UNIQUENUM = 1011", nullptr},  // a ticket's number, no counter
        {"SELECT JOBNO FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 1", nullptr},
    };
    for (const Case& k : cases) {
        const auto out = GuardCounterWrite(k.sql);
        if (!k.guarded)
            EXPECT_FALSE(out.has_value()) << k.sql << " -> " << out.value_or("").toStdString();
        else
            EXPECT_EQ(out.value_or("<none>").toStdString(), k.guarded) << k.sql;
    }
}

}  // namespace
