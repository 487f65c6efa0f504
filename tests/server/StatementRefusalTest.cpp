// A hostile client logged in as a customer, a mud company or a limited staff user sends
// statements that hide what they do from a reader of the text: every one is refused
// before it runs, whichever request carries it, nothing changes, and the server log
// says who sent what.

#include "DataClient.h"
#include "IsqlState.h"

#include "support/TestServer.h"

#include <gtest/gtest.h>

namespace {

class StatementRefusal : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new TestServer;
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
        return rows.empty() || rows[0].empty() ? QByteArray("<no row>") : rows[0][0].text.trimmed();
    }
    // What any of the tricks could change, read by the superuser.
    static std::vector<QByteArray> State(DataClient& admin)
    {
        std::vector<QByteArray> out;
        for (const char* sql : {
                 "SELECT LIST(USER_UNIQUENUM || USER_NAME || IS_ADMIN || USER_STATUS || COALESCE(USER_FULLNAME, ''), ',') "
                 "FROM (SELECT * FROM USERS ORDER BY USER_UNIQUENUM)",
                 "SELECT COUNT(*) FROM RDB$RELATIONS",
                 "SELECT COUNT(*) FROM RDB$USER_PRIVILEGES",
                 "SELECT COUNT(*) FROM RDB$ROLES",
                 "SELECT COUNT(*) || '/' || SUM(QTY_ONHAND) FROM INVENTORY",
                 "SELECT COUNT(*) || '/' || LIST(BOL, ',') FROM TICKETS",
                 "SELECT GEN_ID(UNIQUENUM_GEN, 0) FROM RDB$DATABASE",
             })
            out.push_back(Scalar(admin, sql));
        return out;
    }

    static TestServer* server;
};
TestServer* StatementRefusal::server = nullptr;

TEST_F(StatementRefusal, EveryTrickIsRefusedOnEveryRoadAndChangesNothing)
{
    const QByteArray db = server->DatabaseName().toUtf8();
    const QByteArray asSysdba = "EXECUTE STATEMENT 'CREATE TABLE EVIL1 (A INTEGER)' ON EXTERNAL '" + db +
                                "' AS USER 'SYSDBA' PASSWORD 'x'; END";
    struct Case {
        QByteArray sql;
        const char* reason;  // part of the refusal
    };
    const std::vector<Case> cases = {
        // PSQL as SYSDBA behind a comment the engine ends at CR, and its variants
        {"-- x\rEXECUTE BLOCK AS BEGIN " + asSysdba, "comments are not taken"},
        {"--\r\nEXECUTE BLOCK AS BEGIN " + asSysdba, "comments are not taken"},
        {"/* x */EXECUTE BLOCK AS BEGIN " + asSysdba, "comments are not taken"},
        {"SELECT 1 FROM RDB$DATABASE --\rUNION ALL SELECT COUNT(*) FROM MON$ATTACHMENTS", "comments are not taken"},
        {"UPDATE TICKETS SET BOL = 'EVIL' WHERE 1 = 0 --\rOR 1 = 1", "comments are not taken"},
        {"EXECUTE BLOCK AS BEGIN " + asSysdba, "EXECUTE BLOCK is for the superuser only"},
        {"execute\r\n block as begin " + asSysdba, "EXECUTE BLOCK is for the superuser only"},
        {"EXECUTE BLOCK RETURNS (X INTEGER) AS BEGIN X = 1; SUSPEND; END", "EXECUTE BLOCK is for the superuser only"},
        {"EXECUTE STATEMENT 'CREATE TABLE EVIL2 (A INTEGER)'", "EXECUTE STATEMENT is for the superuser only"},
        // names hidden in q-strings a reader without them takes for plain texts
        {"SELECT q'{'}', USER_PASSWORD || '' FROM USERS", "USER_PASSWORD is readable by the superuser only"},
        {"SELECT Q'('))', USER_PASSWORD || '' FROM USERS", "USER_PASSWORD is readable by the superuser only"},
        {"SELECT q'[']', USER_PASSWORD || '' FROM USERS", "USER_PASSWORD is readable by the superuser only"},
        {"SELECT q'<'>', USER_PASSWORD || '' FROM USERS", "USER_PASSWORD is readable by the superuser only"},
        {"SELECT q'!'!', USER_PASSWORD || '' FROM USERS", "USER_PASSWORD is readable by the superuser only"},
        {"SELECT q'#'#', USER_PASSWORD || '' FROM USERS", "USER_PASSWORD is readable by the superuser only"},
        {"SELECT _UTF8 q'{'}', USER_PASSWORD || '' FROM USERS", "USER_PASSWORD is readable by the superuser only"},
        {"UPDATE USERS SET USER_FULLNAME = q'{'}' || USER_PASSWORD || '' WHERE USER_UNIQUENUM = 1",
         "USER_PASSWORD is readable by the superuser only"},
        {"SELECT q'{'}', RDB$GET_CONTEXT('SYSTEM', 'DB_NAME'), '' FROM RDB$DATABASE", "(RDB$GET_CONTEXT)"},
        {"SELECT q'{'}', MON$REMOTE_ADDRESS, '' FROM MON$ATTACHMENTS", "(MON$REMOTE_ADDRESS)"},
        {"SELECT q'{'}', RDB$SET_CONTEXT('USER_SESSION', 'QVN_USER', 1), '' FROM RDB$DATABASE", "(RDB$SET_CONTEXT)"},
        {"SELECT q'{'}', L.LOGIN_INFO, '' FROM QVN_LOGIN('ADMIN', 'ADMIN', '') L", "QVN_LOGIN is the server's own"},
        // the system's tables and functions however they are written
        {"SELECT * FROM \"MON$ATTACHMENTS\"", "(MON$ATTACHMENTS)"},
        {"SELECT * FROM SEC$USERS", "(SEC$USERS)"},
        {"select rdb$set_context('USER_SESSION', 'QVN_USER', 1) from rdb$database", "(RDB$SET_CONTEXT)"},
        {"SELECT RDB$GET_CONTEXT('SYSTEM', 'CLIENT_ADDRESS') FROM RDB$DATABASE", "(RDB$GET_CONTEXT)"},
        {"SELECT RDB$GET_CONTEXT(q'{USER_SESSION}', 'QVN_USER') FROM RDB$DATABASE", "(RDB$GET_CONTEXT)"},
        // routines only the server runs
        {"EXECUTE PROCEDURE W_VOLUME_FILL(900000, 1, 1, 1, '2026-12-14')", "W_VOLUME_FILL is the server's own"},
        {"SELECT * FROM \"W_VOLUME_FILL\"(900000, 1, 1, 1, '2026-12-14')", "W_VOLUME_FILL is the server's own"},
        // DDL, SET and what is not a data statement
        {"CREATE USER EVIL PASSWORD 'x' GRANT ADMIN ROLE", "(DDL) are for the superuser only"},
        {"ALTER USER SYSDBA PASSWORD 'x'", "(DDL) are for the superuser only"},
        {"RECREATE TABLE EVIL3 (A INTEGER)", "(DDL) are for the superuser only"},
        {"DROP TABLE TICKETS", "(DDL) are for the superuser only"},
        {"COMMENT ON TABLE USERS IS 'x'", "(DDL) are for the superuser only"},
        {"DECLARE EXTERNAL FUNCTION EVIL INTEGER RETURNS INTEGER ENTRY_POINT 'x' MODULE_NAME 'y'",
         "(DDL) are for the superuser only"},
        {"GRANT QVN_ADMIN TO QVN_MUDCO_USER", "(DDL) are for the superuser only"},
        {"REVOKE SELECT ON TICKETS FROM QVN_STAFF", "(DDL) are for the superuser only"},
        {"SET GENERATOR UNIQUENUM_GEN TO 1", "SET statements are for the superuser only"},
        {"SET TRANSACTION READ COMMITTED", "SET statements are for the superuser only"},
        {"SAVEPOINT S1", "only SELECT, INSERT, UPDATE, DELETE and EXECUTE PROCEDURE"},
        // what the server cannot read the one way the engine does
        {"SELECT 1 FROM RDB$DATABASE /* x", "cannot be read unambiguously"},
        {"SELECT 'a FROM RDB$DATABASE", "cannot be read unambiguously"},
        {"SELECT q'{a FROM RDB$DATABASE", "cannot be read unambiguously"},
        {"SELECT q' a ' FROM RDB$DATABASE", "cannot be read unambiguously"},
        {"SELECT A{B} FROM RDB$DATABASE", "cannot be read unambiguously"},
        {"SELECT N'a' FROM RDB$DATABASE", "cannot be read unambiguously"},
    };

    // Read apart from the server too, after all the probes.
    const QByteArray stock = "SELECT 'STOCK ' || COUNT(*) || '/' || SUM(QTY_ONHAND) FROM INVENTORY;\n"
                             "SELECT 'TICKET ' || TICKET_UNIQUENUM || ' ' || POSTED || COALESCE(BOL, '') FROM TICKETS;";
    const auto ownersBefore = IsqlState(*server, stock);
    auto admin = LoggedIn("ADMIN");
    const std::vector<QByteArray> before = State(*admin);
    for (const QByteArray user : {"CUSTOMER", "MUDCO", "ADJUSTER"}) {
        auto c = LoggedIn(user);
        const QByteArray me = Scalar(*c, "SELECT RDB$GET_CONTEXT('USER_SESSION', 'QVN_USER') FROM RDB$DATABASE");
        ASSERT_NE(me, "<no row>") << user.toStdString();
        for (const Case& k : cases) {
            SCOPED_TRACE(user.toStdString() + ": " + k.sql.toStdString());
            server->Log();  // drained: a server waiting on a full log pipe answers no one
            const QByteArray exec = c->Exec(k.sql);
            ASSERT_NE(exec, "no reply");
            EXPECT_TRUE(exec.contains(k.reason)) << exec.toStdString();
            const QByteArray open = c->Open(k.sql).error();
            EXPECT_TRUE(open.contains(k.reason)) << open.toStdString();
            const QByteArray apply = c->Apply({{k.sql, {}}});
            EXPECT_TRUE(apply.contains(k.reason)) << apply.toStdString();
        }
        // Behind a statement that may run, in one text.
        EXPECT_TRUE(c->Exec("SELECT 1 FROM RDB$DATABASE;\rEXECUTE BLOCK AS BEGIN " + asSysdba).contains("EXECUTE BLOCK"));
        // The stored procedure road names its procedure apart from any text.
        for (const QByteArray proc : {"QVN_LOGIN", "qvn_login", "W_VOLUME_FILL"}) {
            TThinParamList params;
            EXPECT_TRUE(c->OpenStoredProc(proc, params).error().contains("is the server's own")) << proc.toStdString();
        }
        // Still the same user, as the kind's database user.
        EXPECT_EQ(Scalar(*c, "SELECT RDB$GET_CONTEXT('USER_SESSION', 'QVN_USER') FROM RDB$DATABASE"), me);
        EXPECT_TRUE(Scalar(*c, "SELECT CURRENT_USER FROM RDB$DATABASE").startsWith("QVN_")) << user.toStdString();
    }
    EXPECT_EQ(State(*admin), before);
    // The superuser's own statements are not read as a low user's.
    EXPECT_EQ(admin->Exec("SELECT 1 FROM RDB$DATABASE -- a note\r"), "");
    EXPECT_EQ(Scalar(*admin, "SELECT q'{it's}' FROM RDB$DATABASE"), "it's");
    admin.reset();
    if (ownersBefore)
        EXPECT_EQ(IsqlStateChanges(*ownersBefore, IsqlState(*server, stock).value_or(QByteArrayList{})), "");
}

// Each refusal leaves a line naming the user with the statement's first 200 characters,
// on one line whatever line breaks the statement holds.
TEST_F(StatementRefusal, EveryRefusalIsLoggedWithTheUserAndTheStatementsStart)
{
    auto c = LoggedIn("MUDCO");
    const QByteArray head = "SELECT 1 FROM RDB$DATABASE --\rUNION ALL SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE 'x' IN ('";
    QByteArray sql = head;
    while (sql.size() < 200)
        sql += 'a';
    sql += "TAIL')";
    ASSERT_TRUE(c->Exec(sql).contains("comments are not taken"));
    const QByteArray log = server->Log();
    const qsizetype at = log.lastIndexOf("statement refused for user 'MUDCO'");
    ASSERT_GE(at, 0) << log.toStdString();
    const QByteArray line = log.mid(at, log.indexOf('\n', at) - at);
    EXPECT_TRUE(line.contains("comments are not taken")) << line.toStdString();
    EXPECT_TRUE(line.contains("SELECT 1 FROM RDB$DATABASE --\\rUNION ALL SELECT COUNT(*)")) << line.toStdString();
    EXPECT_TRUE(line.endsWith(QByteArray(200 - head.size(), 'a'))) << line.toStdString();
    EXPECT_FALSE(line.contains("TAIL")) << line.toStdString();
}

// The engine's own refusals (a rights check in a procedure or trigger, a missing grant)
// reach the client as errors; each leaves the same line as a refusal of the text.
TEST_F(StatementRefusal, AnEnginesRefusalIsLoggedWithTheUserAndTheStatementsStart)
{
    auto c = LoggedIn("MUDCO");
    struct Case {
        const char* road;
        QByteArray sql;
        const char* why;
    };
    const Case cases[] = {
        {"open", "SELECT STATUS FROM W_VOID_TICKET(1015)", "you may not void or unvoid tickets"},
        {"exec", "UPDATE TICKETS SET BOL = 'X' WHERE TICKET_UNIQUENUM = 1003", "not one of your mud companies"},
        {"exec", "DELETE FROM DATABASES WHERE DB_UNIQUENUM = -1", "no permission"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sql.toStdString());
        const qsizetype start = server->Log().size();
        const QByteArray error = QByteArray(k.road) == "open" ? c->Open(k.sql).error() : c->Exec(k.sql);
        ASSERT_TRUE(error.contains(k.why)) << error.toStdString();
        const QByteArray log = server->Log().mid(start);
        const qsizetype at = log.lastIndexOf("statement refused for user 'MUDCO'");
        ASSERT_GE(at, 0) << log.toStdString();
        const QByteArray line = log.mid(at, log.indexOf('\n', at) - at);
        EXPECT_TRUE(line.contains(k.why)) << line.toStdString();
        EXPECT_TRUE(line.endsWith(k.sql)) << line.toStdString();
    }
}

}  // namespace
