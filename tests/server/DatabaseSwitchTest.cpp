/*
 * Checks how a running server moves one client connection from its live database to another one
 * listed in DATABASES, and how the path of such a database is worked out. The fixture gives each
 * of its tests a fresh server and an archive that differs from the live file in one description
 * text, so a plain query shows which file answers. A test sends coded message 200 and goes
 * straight on: a switch that works sends nothing back, while a refusal arrives as code -100 with a
 * text and has to be received first. What must travel with the connection is its session context,
 * its SESSION_VARS row, its ticket locks and its user row.
 */
#include "DataClient.h"

#include "server/DatabaseSwitch.h"
#include "support/TestServer.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// The demo's DATABASES: 1 LIVE (the server's own), 2 ARCHIVE 2023 (archive2023.fdb
// beside it).  Here the archive is a copy of the live database taken before the tests
// change the live one; in the archive only, MUDCO is revoked and CUSTOMER suspended.
class DatabaseSwitch : public ::testing::Test {
protected:
    // The order is what makes the two files differ. MUDCO and CUSTOMER are barred first, the
    // server is stopped so that the file is at rest while it is copied, and after the restart the
    // bars are lifted in the live file alone. A failed ASSERT ends SetUp at once, and gtest then
    // leaves out the test body.
    void SetUp() override
    {
        server = std::make_unique<TestServer>(TestServer::RunningEveryStatement());
        ASSERT_TRUE(server->IsRunning()) << server->Error().toStdString();
        ASSERT_EQ(Admin().Exec("UPDATE USERS SET USER_STATUS = 'F' WHERE USER_NAME = 'MUDCO'"), "");
        ASSERT_EQ(Admin().Exec("UPDATE USERS SET SUSPEND_DATE = '2000-01-01' WHERE USER_NAME = 'CUSTOMER'"), "");
        // This connection belongs to the server about to stop. With the pointer empty, the next
        // Admin() call connects again, on the port the restarted server has.
        admin.reset();
        server->Stop();
        archive = server->Folder() + QStringLiteral("/archive2023.fdb");
        ASSERT_TRUE(QFile::copy(server->DatabaseFile(), archive));
        ASSERT_TRUE(server->Start()) << server->Error().toStdString();
        ASSERT_EQ(Admin().Exec("UPDATE USERS SET USER_STATUS = 'T' WHERE USER_NAME = 'MUDCO'"), "");
        ASSERT_EQ(Admin().Exec("UPDATE USERS SET SUSPEND_DATE = NULL WHERE USER_NAME = 'CUSTOMER'"), "");
        // The mark WhereAmI goes by. It has to be written after the copy, otherwise both files
        // would carry it and no test could tell them apart.
        ASSERT_EQ(Admin().Exec("UPDATE DATABASES SET DB_DESCRIPTION = 'written after the copy' "
                               "WHERE DB_UNIQUENUM = 1"),
                  "");
        // Registered, but no step here makes a file of that name, which gives the refusal "cannot
        // be opened" its case.
        ASSERT_EQ(Admin().Exec("INSERT INTO DATABASES (DB_UNIQUENUM, DB_NAME, DB_PATH) "
                               "VALUES (3, 'ARCHIVE 2019', 'archive2019.fdb')"),
                  "");
    }

    // Connects at the first call and hands out the same connection afterwards. No test sends a
    // switch on it, so it keeps looking at the live database. It uses EXPECT because ASSERT cannot
    // stand in a function that returns a value.
    DataClient& Admin()
    {
        if (!admin) {
            admin = std::make_unique<DataClient>();
            EXPECT_TRUE(admin->Connect(server->Port()));
            EXPECT_EQ(admin->LogIn(), "1 S");
        }
        return *admin;
    }

    // The user's name serves as the password too. A failed login is reported but the connection is
    // still returned, so the statements that follow may fail as well.
    std::unique_ptr<DataClient> LoggedIn(const QByteArray& user)
    {
        auto c = std::make_unique<DataClient>();
        EXPECT_TRUE(c->Connect(server->Port()));
        EXPECT_FALSE(c->LogIn(user, user).isEmpty()) << user.toStdString();
        return c;
    }

    // The code goes first and the key second, as text, so that a key such as 'two' can be sent.
    // Nothing is received here: a caller that expects a refusal takes it with Receive() before its
    // next query.
    static void SendSwitch(DataClient& c, const QByteArray& key)
    {
        TThinStringLine m;
        m.SetToken(ttCodedMessage);
        m.AddField(int64_t{200});
        m.AddField(key);
        c.Send(m);
    }

    /// Which database the connection reads: a value written to the live one only (the
    /// monitoring tables that name the file are the superuser's).
    static QByteArray WhereAmI(DataClient& c)
    {
        // Anything but one row of one cell gives a text that equals neither kLive nor kArchive, so
        // the comparison fails readably instead of an index running out of range.
        const auto rows = c.Rows("SELECT D.DB_DESCRIPTION FROM DATABASES D WHERE D.DB_UNIQUENUM = 1");
        if (rows.size() != 1 || rows[0].size() != 1)
            return "no answer";
        return rows[0][0].text;
    }

    // Flattens the result row by row: two locks of two columns become 1001, CLERK, 1002, CLERK. No
    // rows give an empty vector, and a null cell becomes the word NULL so that it differs from an
    // empty text.
    static std::vector<QByteArray> OwnRow(DataClient& c, const QByteArray& sql)
    {
        std::vector<QByteArray> out;
        for (const auto& row : c.Rows(sql))
            for (const auto& cell : row)
                out.push_back(cell.null ? QByteArray("NULL") : cell.text);
        return out;
    }

    // Declared before admin and so destroyed after it: the superuser's connection closes while the
    // server object still exists.
    std::unique_ptr<TestServer> server;
    std::unique_ptr<DataClient> admin;
    QString archive;
};

// The two answers WhereAmI can give: the text SetUp writes after the copy, and the description the
// copy kept.
const QByteArray kLive = "written after the copy";
const QByteArray kArchive = "Current tickets";
// USER_SESSION variables belong to one attachment, not to a table, so on another database they are
// there only if the server sets them again.
const QByteArray kContext = "SELECT RDB$GET_CONTEXT('USER_SESSION', 'SERVER_ID'), "
                            "RDB$GET_CONTEXT('USER_SESSION', 'QVN_USER') FROM RDB$DATABASE";
// CURRENT_CONNECTION is the number of the attachment that asks. A row found this way after a
// switch was therefore stored under the number of the attachment now in use.
const QByteArray kSessionRow = "SELECT HOUSE_UNIQUENUM, MUD_UNIQUENUM, USER_UNIQUENUM, TICKET_UNIQUENUM "
                               "FROM SESSION_VARS WHERE USER_CONNECTION = CURRENT_CONNECTION";
const QByteArray kLocks = "SELECT TICKET_UNIQUENUM, USER_NAME FROM TICKETLOCKS "
                          "WHERE USER_CONNECTION = CURRENT_CONNECTION ORDER BY 1";

// One clerk goes to the archive and back while a connection stays on each side: Admin() on the
// live database and, from the middle on, other on the archive. That way each step is seen from
// outside as well as by the clerk.
TEST_F(DatabaseSwitch, CarriesContextSessionRowAndLocksThereAndBack)
{
    auto clerk = LoggedIn("CLERK");
    ASSERT_EQ(clerk->Exec("INSERT INTO SESSION_VARS (HOUSE_UNIQUENUM, MUD_UNIQUENUM, USER_UNIQUENUM, "
                          "TICKET_UNIQUENUM) VALUES (1, 10, 1001, 1002)"),
              "");
    ASSERT_EQ(clerk->Exec("EXECUTE PROCEDURE TICKET_LOCK(1001)"), "");
    ASSERT_EQ(clerk->Exec("EXECUTE PROCEDURE TICKET_LOCK(1002)"), "");
    const std::vector<QByteArray> context{"10", "1001"};
    const std::vector<QByteArray> sessionRow{"1", "10", "1001", "1002"};
    const std::vector<QByteArray> locks{"1001", "CLERK", "1002", "CLERK"};
    ASSERT_EQ(WhereAmI(*clerk), kLive);

    // The next request, sent without waiting, already runs on the archive.
    SendSwitch(*clerk, "2");
    EXPECT_EQ(WhereAmI(*clerk), kArchive);
    EXPECT_EQ(OwnRow(*clerk, kContext), context);
    EXPECT_EQ(OwnRow(*clerk, kSessionRow), sessionRow);
    EXPECT_EQ(OwnRow(*clerk, kLocks), locks);
    // The live database no longer holds them: another user may take the ticket there.
    EXPECT_TRUE(Admin().Rows("SELECT 1 FROM TICKETLOCKS").empty());
    EXPECT_TRUE(Admin().Rows("SELECT 1 FROM SESSION_VARS WHERE USER_UNIQUENUM = 1001").empty());
    // Nor the clerk's user row, which a later attachment given that number would find.
    const QByteArray userRow = "SELECT COUNT(*) FROM CONNECTION_USERS WHERE USER_UNIQUENUM = 1001";
    EXPECT_EQ(OwnRow(Admin(), userRow), std::vector<QByteArray>{"0"});
    // On the archive the clerk still holds the ticket.
    auto other = LoggedIn("ADMIN");
    SendSwitch(*other, "2");
    EXPECT_EQ(WhereAmI(*other), kArchive);
    EXPECT_EQ(OwnRow(*other, userRow), std::vector<QByteArray>{"1"});
    // TICKET_LOCK gives an empty text when the lock is taken and names the holder when it is not.
    // Ticket 1001 is tried here and 1002 on the live side later, so both locks are tested against
    // another user.
    EXPECT_TRUE(other->Exec("EXECUTE PROCEDURE TICKET_LOCK(1001)").contains("USER: CLERK IS EDITING THIS TICKET"));

    SendSwitch(*clerk, "1");
    EXPECT_EQ(WhereAmI(*clerk), kLive);
    EXPECT_EQ(OwnRow(*clerk, kContext), context);
    EXPECT_EQ(OwnRow(*clerk, kSessionRow), sessionRow);
    EXPECT_EQ(OwnRow(*clerk, kLocks), locks);
    EXPECT_TRUE(other->Rows("SELECT 1 FROM TICKETLOCKS").empty());  // gone from the archive
    EXPECT_EQ(OwnRow(*other, userRow), std::vector<QByteArray>{"0"});
    EXPECT_EQ(OwnRow(Admin(), userRow), std::vector<QByteArray>{"1"});
    EXPECT_TRUE(Admin().Exec("EXECUTE PROCEDURE TICKET_LOCK(1002)").contains("USER: CLERK IS EDITING THIS TICKET"));
    // The lock is the clerk's own again, on the connection it now has.
    EXPECT_EQ(clerk->Exec("EXECUTE PROCEDURE TICKET_LOCK(1002)"), "");
    // Writes go to the database in use.
    ASSERT_EQ(clerk->Exec("UPDATE MUDCOMPANIES SET ADDRESS = 'clerk was here' WHERE MUD_UNIQUENUM = 10"), "");
    // The other connection is still on the archive, whose copy must keep its old address.
    EXPECT_EQ(OwnRow(*other, "SELECT ADDRESS FROM MUDCOMPANIES WHERE MUD_UNIQUENUM = 10"),
              std::vector<QByteArray>{"120 CENTRE ST"});
}

// Each case opens its own connection, stores the session value 7 and asks for a switch that has to
// fail. Afterwards the connection must still read the live database and still find its 7.
TEST_F(DatabaseSwitch, RefusalsSayWhyAndLeaveTheConnectionWhereItWas)
{
    struct Case {
        const char* user;
        const char* key;
        bool openTransaction;
        const char* error;
    };
    // Each refusal has its own ground. MUDCO and CUSTOMER are barred in the archive only and log
    // in to the live database without trouble, so their refusal has to come from the archive's
    // USERS rows.
    const Case cases[] = {
        {"CLERK", "99", false, "Database switch refused: there is no database number 99"},
        {"CLERK", "two", false, "Database switch refused: 'two' is not a database number"},
        {"CLERK", "3", false, "Database switch refused: database ARCHIVE 2019 cannot be opened"},
        {"MUDCO", "2", false, "Database switch refused: user MUDCO may not use database ARCHIVE 2023"},
        {"CUSTOMER", "2", false, "Database switch refused: user CUSTOMER may not use database ARCHIVE 2023"},
        {"CLERK", "2", true,
         "Database switch refused: commit or cancel the changes in progress before switching to database ARCHIVE 2023"},
    };
    for (const Case& k : cases) {
        auto c = LoggedIn(k.user);
        ASSERT_EQ(c->Exec("INSERT INTO SESSION_VARS (USER_UNIQUENUM) VALUES (7)"), "");
        // The 7 was stored before this, so the transaction holds no write; having been opened by
        // the client is enough for the refusal.
        if (k.openTransaction)
            ASSERT_EQ(c->Exec("BEGIN TRANSACTION"), "");
        SendSwitch(*c, k.key);
        auto reply = c->Receive();
        ASSERT_TRUE(reply) << k.key;
        ASSERT_EQ(reply->Token(), ttCodedMessage) << k.key;
        EXPECT_EQ(reply->ReadFieldInteger(), -100) << k.key;
        // Only the start is compared, which leaves room for further detail after the reason.
        EXPECT_TRUE(reply->ReadFieldText().startsWith(k.error)) << k.key;
        EXPECT_EQ(WhereAmI(*c), kLive) << k.key;
        EXPECT_EQ(OwnRow(*c, "SELECT USER_UNIQUENUM FROM SESSION_VARS WHERE USER_CONNECTION = CURRENT_CONNECTION"),
                  std::vector<QByteArray>{"7"})
            << k.key;
    }
    // Asking for the database in use changes nothing and says nothing.
    auto c = LoggedIn("CLERK");
    SendSwitch(*c, "1");
    EXPECT_EQ(WhereAmI(*c), kLive);

    // A ticket the connection holds is held by someone else there: nothing moves.
    ASSERT_EQ(c->Exec("INSERT INTO SESSION_VARS (USER_UNIQUENUM) VALUES (1001)"), "");
    ASSERT_EQ(c->Exec("EXECUTE PROCEDURE TICKET_LOCK(1003)"), "");
    auto other = LoggedIn("ADMIN");
    // ADMIN must switch before locking. On the live database ticket 1003 is already held by c,
    // while the archive has a lock table of its own, where the ticket is still free.
    SendSwitch(*other, "2");
    ASSERT_EQ(other->Exec("EXECUTE PROCEDURE TICKET_LOCK(1003)"), "");
    SendSwitch(*c, "2");
    auto reply = c->Receive();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->ReadFieldInteger(), -100);
    EXPECT_TRUE(reply->ReadFieldText().startsWith(
        "Database switch refused: the session values and ticket locks could not be moved to database ARCHIVE 2023"));
    EXPECT_EQ(WhereAmI(*c), kLive);
    EXPECT_EQ(OwnRow(*c, "SELECT TICKET_UNIQUENUM FROM TICKETLOCKS WHERE USER_CONNECTION = CURRENT_CONNECTION"),
              std::vector<QByteArray>{"1003"});
    // Counted over the whole archive table: a move that fails at the lock must take back the
    // session row as well, not leave it behind.
    EXPECT_EQ(OwnRow(*other, "SELECT COUNT(*) FROM SESSION_VARS"), std::vector<QByteArray>{"0"});
    EXPECT_EQ(OwnRow(*other, "SELECT COUNT(*) FROM TICKETLOCKS WHERE USER_CONNECTION = CURRENT_CONNECTION"),
              std::vector<QByteArray>{"1"});  // the only lock there is still the other user's
}

// Work in progress is rows written and not committed: a request that might write (a
// selectable procedure) but wrote nothing holds none, nor does the transaction the
// server starts ahead after a commit.
TEST_F(DatabaseSwitch, OnlyWrittenRowsHoldTheSwitchBack)
{
    struct Case {
        const char* what;
        const char* open;
        bool refused;
    };
    // Each statement returns exactly one row, also the update that matches nothing: its ROW_COUNT
    // is 0 and SUSPEND still sends it. So the row count alone cannot tell the cases apart, only
    // the switch can.
    const Case cases[] = {
        {"a procedure that reads", "SELECT * FROM TICKETSTATUS ('1', 1001)", false},
        {"a block that writes no row",
         "EXECUTE BLOCK RETURNS (N INTEGER) AS BEGIN UPDATE SESSION_VARS SET HOUSE_UNIQUENUM = 1 WHERE 1 = 0; "
         "N = ROW_COUNT; SUSPEND; END",
         false},
        {"a block that writes a row",
         "EXECUTE BLOCK RETURNS (N INTEGER) AS BEGIN INSERT INTO SESSION_VARS (USER_UNIQUENUM) VALUES (8); "
         "N = ROW_COUNT; SUSPEND; END",
         true},
    };
    for (const Case& k : cases) {
        auto c = LoggedIn("ADMIN");  // EXECUTE BLOCK is the superuser's
        // A committed write first, so that a transaction is started ahead.
        ASSERT_EQ(c->Exec("INSERT INTO SESSION_VARS (USER_UNIQUENUM) VALUES (7)"), "") << k.what;
        ASSERT_EQ(c->Rows(k.open).size(), 1u) << k.what;
        SendSwitch(*c, "2");
        if (k.refused) {
            auto reply = c->Receive();
            ASSERT_TRUE(reply) << k.what;
            ASSERT_EQ(reply->Token(), ttCodedMessage) << k.what;
            EXPECT_EQ(reply->ReadFieldInteger(), -100) << k.what;
            EXPECT_TRUE(reply->ReadFieldText().startsWith("Database switch refused: commit or cancel")) << k.what;
            EXPECT_EQ(WhereAmI(*c), kLive) << k.what;
        } else {
            EXPECT_EQ(WhereAmI(*c), kArchive) << k.what;
            // Just the committed 7 arrives. HOUSE_UNIQUENUM is NULL because the block's update,
            // which would have set it to 1, matched no row.
            EXPECT_EQ(OwnRow(*c, kSessionRow), (std::vector<QByteArray>{"NULL", "NULL", "7", "NULL"})) << k.what;
        }
    }
}

// CLERK is connected twice, once on each database, and MUDCO once as the control that must hear
// nothing.
TEST_F(DatabaseSwitch, LogOffOptionReachesOnlyThatUsersConnections)
{
    auto clerkLive = LoggedIn("CLERK");
    auto clerkArchive = LoggedIn("CLERK");
    SendSwitch(*clerkArchive, "2");
    ASSERT_EQ(WhereAmI(*clerkArchive), kArchive);
    auto mudco = LoggedIn("MUDCO");

    // Runs the server program as a second process and waits up to 20 seconds for it. Both output
    // streams are joined, so the caller finds the text whichever one it was written to.
    const auto run = [&](const QStringList& args, QByteArray& out) {
        QProcess p;
        p.start(ThinServerPath(), args);
        EXPECT_TRUE(p.waitForFinished(20000));
        out = p.readAllStandardOutput() + p.readAllStandardError();
        return p.exitCode();
    };
    QByteArray out;
    // The name is given in small letters on purpose: it must still reach the user CLERK.
    ASSERT_EQ(run({"--database", server->DatabaseName(), "--logoff", "clerk", "--message", "Closing for the night"},
                  out),
              0)
        << out.toStdString();
    // The two are clerkLive and clerkArchive: a connection that has moved to the archive still
    // counts as one of the server named by its live database.
    EXPECT_EQ(out.trimmed(), "thinserver: sent to 2 connection(s)");
    for (DataClient* c : {clerkLive.get(), clerkArchive.get()}) {
        auto m = c->Receive();
        ASSERT_TRUE(m);
        ASSERT_EQ(m->Token(), ttCodedMessage);
        EXPECT_EQ(m->ReadFieldInteger(), 555);
        EXPECT_EQ(m->ReadFieldText(), "Closing for the night");
    }
    EXPECT_FALSE(mudco->Receive(1000));

    // Only a running server of that database hears it.
    EXPECT_EQ(run({"--database", archive + ".none", "--logoff", "CLERK"}, out), 1);
    EXPECT_TRUE(out.contains("no server is running on")) << out.toStdString();
}

// Works on text alone, with no server and no fixture. An empty path means the live database, a
// relative one takes the place of the live file's name, an absolute one keeps only the live host,
// and a path with a host of its own is used as it is.
TEST(DatabasePaths, ResolvedFromTheServersOwnDatabase)
{
    struct Case {
        const char* live;
        const char* path;
        const char* expected;
    };
    // The edge cases are a live name without a folder, where nothing goes in front, and db1:live,
    // where the part to replace starts after the colon because there is no slash. In
    // db1/3051:/data/live.fdb the slash before the colon belongs to the host part, which is kept
    // whole.
    const Case cases[] = {
        {"/data/live.fdb", "", "/data/live.fdb"},
        {"/data/live.fdb", "archive2023.fdb", "/data/archive2023.fdb"},
        {"/data/live.fdb", "old/a.fdb", "/data/old/a.fdb"},
        {"/data/live.fdb", "/archives/a.fdb", "/archives/a.fdb"},
        {"live.fdb", "a.fdb", "a.fdb"},
        {"db1:/data/live.fdb", "a.fdb", "db1:/data/a.fdb"},
        {"db1/3051:/data/live.fdb", "/archives/a.fdb", "db1/3051:/archives/a.fdb"},
        {"db1:live", "a.fdb", "db1:a.fdb"},
        {"/data/live.fdb", "db2:/archives/a.fdb", "db2:/archives/a.fdb"},
        {"inet://db1/data/live.fdb", "a.fdb", "inet://db1/data/a.fdb"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(ResolveDatabasePath(k.live, k.path), k.expected) << k.live << " + " << k.path;
}

}  // namespace
