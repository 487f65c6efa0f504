// A hostile client logged in as a customer, a mud company or a limited staff user sends
// statements that hide what they do from a reader of the text: every one is refused
// before it runs, whichever request carries it, nothing changes, and the server log
// says who sent what.

#include "DataClient.h"
#include "HostileStatements.h"
#include "IsqlState.h"

#include "support/TestServer.h"

#include <gtest/gtest.h>

namespace {

class StatementRefusal : public ::testing::Test {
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
    const std::vector<THostileCase> cases = HostileTricks(db);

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
        for (const THostileCase& k : cases) {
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
