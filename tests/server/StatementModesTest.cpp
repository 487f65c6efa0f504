// The statements of users below the superuser against the program's own: a recording
// server runs what matches nothing but logs each form of it once and writes what matched
// to its record file; a strict server refuses it before the engine sees it.

#include "DataClient.h"
#include "HostileStatements.h"

#include "statements/StatementRegistry.h"
#include "support/TestServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const char* const kLowUsers[] = {"MANAGER", "CLERK", "ADJUSTER", "MUDCO", "CUSTOMER"};

std::unique_ptr<DataClient> LoggedIn(TestServer& server, const QByteArray& user)
{
    auto c = std::make_unique<DataClient>();
    EXPECT_TRUE(c->Connect(server.Port()));
    EXPECT_FALSE(c->LogIn(user, user).isEmpty()) << user.toStdString();
    return c;
}

QByteArray Scalar(DataClient& c, const QByteArray& sql)
{
    const auto rows = c.Rows(sql);
    return rows.empty() || rows[0].empty() ? QByteArray("<no row>") : rows[0][0].text.trimmed();
}

QByteArray ProgramText(const char* name, const char* variant = "", int sample = 0)
{
    return TStatementRegistry::Program().Get(QString::fromUtf8(name), QString::fromUtf8(variant)).SampleFilled(sample).toUtf8();
}

// The login's own read and a constant read: statements of every kind.
const char* const kServerId = "Select_RDB$DATABASE";

}  // namespace

TEST(StatementModes, ARecordingServerRunsWhatMatchesNothingAndLogsEachFormOnce)
{
    QTemporaryDir dir;
    const QString record = dir.filePath(QStringLiteral("record.tsv"));
    TestServer server(TestServer::RunningEveryStatement({QStringLiteral("--statement-record"), record}));
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    auto clerk = LoggedIn(server, "CLERK");
    const QByteArray program = ProgramText(kServerId);
    server.Log();
    // Two texts of one form, one of another, and a program statement twice.
    EXPECT_EQ(Scalar(*clerk, "SELECT 7 * 6 FROM RDB$DATABASE WHERE 1 = 1"), "42");
    EXPECT_EQ(Scalar(*clerk, "SELECT 7 * 6 FROM RDB$DATABASE WHERE 2 = 2"), "42");
    EXPECT_EQ(Scalar(*clerk, "SELECT 7 + 6 FROM RDB$DATABASE"), "13");
    for (int i = 0; i < 2; ++i)
        EXPECT_NE(Scalar(*clerk, program), "<no row>");
    auto admin = LoggedIn(server, "ADMIN");
    EXPECT_NE(Scalar(*admin, program), "<no row>");
    EXPECT_EQ(Scalar(*admin, "SELECT 5 FROM RDB$DATABASE"), "5");

    const QByteArray log = server.Log();
    EXPECT_EQ(log.count("unmatched statement from a warehouse staff: no statement of this form: SELECT 7 * 6 FROM"), 1)
        << log.toStdString();
    EXPECT_EQ(log.count("unmatched statement from a warehouse staff: no statement of this form: SELECT 7 + 6 FROM"), 1)
        << log.toStdString();
    EXPECT_EQ(log.count("unmatched statement"), 2) << log.toStdString();  // the program's and the superuser's: none

    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray lines = file.readAll();
    const QByteArray matched = QByteArray("matched\tSTAFF\t") + kServerId + "\t\n";
    EXPECT_EQ(lines.count(matched), 1) << lines.toStdString();
    EXPECT_EQ(lines.count(QByteArray("matched\tSUPER\t") + kServerId + "\t\n"), 1) << lines.toStdString();
    for (const char* text : {"SELECT 7 * 6 FROM RDB$DATABASE WHERE 1 = 1", "SELECT 7 * 6 FROM RDB$DATABASE WHERE 2 = 2",
                             "SELECT 7 + 6 FROM RDB$DATABASE"})
        EXPECT_EQ(lines.count(QByteArray("unmatched\tSTAFF\tno statement of this form\t") + text + '\n'), 1)
            << text << "\n" << lines.toStdString();
    EXPECT_EQ(lines.count("unmatched\tSUPER\tno statement of this form\tSELECT 5 FROM RDB$DATABASE\n"), 1)
        << lines.toStdString();
}

class StrictStatements : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new TestServer(TestServer::Options{{QStringLiteral("--statements=strict")}});
        ASSERT_TRUE(server->IsRunning()) << server->Error().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    static TestServer* server;
};
TestServer* StrictStatements::server = nullptr;

// Whatever the rights filter lets through, the engine never sees: each is refused by the
// server, on every road, and the keys and users stay as they were.
TEST_F(StrictStatements, HostileRequestsAreRefusedBeforeTheEngineAsEachLowKind)
{
    std::vector<THostileCase> cases = HostileStatements();
    for (THostileCase& k : HostileTricks(server->DatabaseName().toUtf8()))
        cases.push_back(std::move(k));
    auto admin = LoggedIn(*server, "ADMIN");
    const auto state = [&] {
        return Scalar(*admin, "SELECT LIST(USER_NAME || IS_ADMIN || USER_STATUS, ',') FROM USERS") + " " +
               Scalar(*admin, "SELECT COUNT(*) FROM RDB$RELATIONS") + " " +
               Scalar(*admin, "SELECT GEN_ID(UNIQUENUM_GEN, 0) || '/' || GEN_ID(TICKET_UNIQUENUM_GEN, 0) FROM RDB$DATABASE");
    };
    const QByteArray before = state();
    for (const char* user : kLowUsers) {
        auto c = LoggedIn(*server, user);
        for (const THostileCase& k : cases) {
            SCOPED_TRACE(std::string(user) + ": " + k.sql.toStdString());
            server->Log();  // drained: a server waiting on a full log pipe answers no one
            for (const QByteArray& error : {c->Exec(k.sql), c->Open(k.sql).error(), c->Apply({{k.sql, {}}})}) {
                // The rights filter's reason, or the matcher's or the update grammar's where
                // the engine refused before.
                EXPECT_TRUE(error.contains(k.reason) || error.contains("statement not known to the program") ||
                            error.contains("cached update refused"))
                    << error.toStdString();
                EXPECT_TRUE(error.contains("nothing was run")) << error.toStdString();
            }
        }
    }
    EXPECT_EQ(state(), before);
}

TEST_F(StrictStatements, TheProgramsStatementsRunForEachKindAndOthersAreRefused)
{
    struct Case {
        QByteArray sql;
        const char* refused;  // part of the refusal; empty: it runs
    };
    const Case cases[] = {
        {ProgramText(kServerId), ""},
        {ProgramText("ThinUsers", "LOCALTIMESTAMP_RDBDATABASE"), ""},
        {"select RDB$GET_CONTEXT('USER_SESSION',  'SERVER_ID') SERVER_ID\r\nfrom RDB$Database", ""},
        // a grid's sort by a column of the list
        {ProgramText(kServerId) + "\r\n ORDER BY SERVER_ID DESC", ""},
        {ProgramText(kServerId) + " ORDER BY CURRENT_USER DESC", "statement not known to the program"},
        // one word or value off the program's text
        {"Select RDB$GET_CONTEXT('USER_SESSION', 'QVN_USER') SERVER_ID from RDB$Database",
         "statement not known to the program (values that do not fit"},
        {"SELECT localtimestamp FROM RDB$DATABASE WHERE 1 = 1", "statement not known to the program (no statement of this form)"},
        {"SELECT CURRENT_USER FROM RDB$DATABASE", "statement not known to the program"},
    };
    for (const char* user : kLowUsers) {
        auto c = LoggedIn(*server, user);
        for (const Case& k : cases) {
            const Reply r = c->Open(k.sql);
            if (*k.refused == '\0') {
                EXPECT_TRUE(r.ok()) << user << ": " << k.sql.toStdString() << "\n  " << r.error().toStdString();
            } else {
                EXPECT_TRUE(r.error().contains(k.refused)) << user << ": " << k.sql.toStdString() << "\n  "
                                                           << r.error().toStdString();
            }
        }
    }
    // The superuser keeps free SQL.
    auto admin = LoggedIn(*server, "ADMIN");
    EXPECT_EQ(Scalar(*admin, "SELECT 6 * 7 FROM RDB$DATABASE"), "42");
    const QByteArray log = server->Log();
    EXPECT_TRUE(log.contains("statement refused for user 'CUSTOMER' (customer user): statement not known to the program"))
        << log.toStdString();
}

// A statement the registry keeps from a kind is refused to a user of that kind however
// well its text matches.
TEST_F(StrictStatements, AStatementIsRefusedToTheKindsItIsNotFor)
{
    struct Kind {
        const char* user;
        unsigned bit;
    };
    const Kind kinds[] = {{"MANAGER", skAdmin}, {"CLERK", skStaff}, {"MUDCO", skMudCompany}, {"CUSTOMER", skCustomer}};
    int tried = 0;
    for (const Kind& kind : kinds) {
        const TStatementDef* kept = nullptr;
        for (const TStatementDef& st : TStatementRegistry::Program().Statements())
            if (!(st.Kinds & kind.bit) && st.Variants.front().Text.startsWith(u"SELECT", Qt::CaseInsensitive)) {
                kept = &st;
                break;
            }
        if (!kept)
            continue;
        ++tried;
        auto c = LoggedIn(*server, kind.user);
        const QByteArray error = c->Open(kept->Variants.front().SampleFilled(0).toUtf8()).error();
        EXPECT_TRUE(error.contains("statement " + kept->Name.toUtf8() + " is not for this kind of user; nothing was run"))
            << kind.user << ": " << error.toStdString();
    }
    if (tried == 0)
        GTEST_SKIP() << "every statement of the registry is for every kind yet";
}

// The engine is given the program's own text, whatever blanks and case the request had,
// and the statement cache keeps it under that text (the monitoring tables list the
// connection's prepared statements by their text).
TEST_F(StrictStatements, TheServerRunsTheProgramsOwnText)
{
    auto clerk = LoggedIn(*server, "CLERK");
    const QByteArray own = ProgramText(kServerId);
    const QByteArray sent = "select  RDB$GET_CONTEXT('USER_SESSION',\r\n'SERVER_ID')   server_id FROM rdb$database";
    ASSERT_TRUE(clerk->Open(sent).ok());
    const QByteArray keys = "select gen_value as uniquenum from qvn_gen_id( 'UNIQUENUM' , 1 )";
    ASSERT_TRUE(clerk->Open(keys).ok());
    auto admin = LoggedIn(*server, "ADMIN");
    const auto prepared = [&](const QByteArray& text) {
        QByteArray quoted = text;
        quoted.replace("'", "''");
        return Scalar(*admin, "SELECT COUNT(*) FROM MON$STATEMENTS S JOIN MON$ATTACHMENTS A ON A.MON$ATTACHMENT_ID = "
                              "S.MON$ATTACHMENT_ID WHERE A.MON$USER = 'QVN_STAFF_USER' AND S.MON$SQL_TEXT = '" +
                                  quoted + "'");
    };
    EXPECT_EQ(prepared(own), "1");
    EXPECT_EQ(prepared(sent), "0");
    EXPECT_EQ(prepared("SELECT GEN_VALUE AS UNIQUENUM FROM QVN_GEN_ID(?,?)"), "1");
}

namespace {

// The users register's new user as the update generator writes it: every rights box
// unticked, the record's own fields.
QByteArray NewUserInsert(int key, const QByteArray& name)
{
    static const char* const boxes[] = {
        "IS_MUDCOMPANY", "IS_WAREHOUSE", "IS_CANVOIDTICKETS", "IS_CANSETDATEPOSTED", "IS_CAN_MAKE_QUOTES",
        "IS_CANFREEZETICKETS", "IS_CANEDITMUDCOMPANIES", "IS_CANEDITCUSTOMERS", "IS_CANEDITWHOLESALERS",
        "IS_CANEDITSUPPLIERS", "IS_CANEDITWELLSITES", "IS_MANAGEPURCHASEORDERS", "IS_ADMIN", "IS_MANAGER",
        "IS_SUBADMIN", "IS_CANDELETEPRODUCTS", "IS_CANUPDATEDATEPOSTED", "IS_CANADDTRUCKINGSERVICES",
        "IS_CANCORRECTLSDS", "IS_CUSTOMER", "IS_WEB", "IS_CANCORRECTTICKETS", "IS_CANEDITPRODUCTS",
        "IS_CANEDITPRODUCTVALUES", "IS_CANMAKEDT", "IS_CANMAKEST", "IS_CANMAKECT", "IS_CANMAKEMR", "IS_CANMAKEAT",
        "IS_CANMAKEFT", "IS_CANMAKEPR", "IS_CANMAKETT", "IS_CANMAKEVT", "IS_CANMAKEPO", "IS_CANBLOCKCUSTOMERTICKETS"};
    QByteArray columns = "USER_UNIQUENUM,USER_NAME,USER_FULLNAME,USER_PASSWORD,USER_STATUS";
    QByteArray values = QByteArray::number(key) + ",'" + name + "','NEW " + name + "','" + name + "9','T'";
    for (const char* box : boxes) {
        columns += QByteArray(",") + box;
        values += ",'F'";
    }
    return "Insert Into USERS (" + columns + ")\r Values (" + values + ")";
}

}  // namespace

// What the update generator writes, each kind's own: the grammar reads it and the server
// runs its own statement, on both roads a cached update takes.
TEST_F(StrictStatements, TheProgramsOwnCachedUpdatesRun)
{
    auto admin = LoggedIn(*server, "ADMIN");
    // The demo's manager made a user manager: the register is his.
    ASSERT_EQ(admin->Exec("UPDATE USERS SET IS_MANAGER = 'T' WHERE USER_UNIQUENUM = 1005"), "");
    auto manager = LoggedIn(*server, "MANAGER");
    EXPECT_EQ(manager->Apply({{NewUserInsert(1960, "NEWBIE"), {}}}), "");
    EXPECT_EQ(manager->Apply({{"UPDATE USERS SET USERS.USER_FULLNAME = 'RENAMED',USERS.IS_CANVOIDTICKETS = 'T'  "
                               "Where USERS.USER_UNIQUENUM = 1960", {}}}), "");
    EXPECT_EQ(manager->Apply({{"UPDATE USERS SET USERS.USER_STATUS = 'F'  Where USERS.USER_UNIQUENUM = 1960", {}}}), "");
    EXPECT_EQ(Scalar(*admin, "SELECT USER_NAME || USER_FULLNAME || USER_STATUS || IS_CANVOIDTICKETS || IS_ADMIN || "
                             "MANAGER_UNIQUENUM FROM USERS WHERE USER_UNIQUENUM = 1960"),
              "NEWBIERENAMEDFTF1005");

    // A clerk's numbering on the printers tab (applied at once), and a desk's line edit.
    auto clerk = LoggedIn(*server, "CLERK");
    EXPECT_EQ(clerk->Exec("UPDATE WAREHOUSES SET WAREHOUSES.TTCURNO = 4242  Where WAREHOUSES.HOUSE_UNIQUENUM = 1"), "");
    EXPECT_EQ(clerk->Apply({{"UPDATE WAREHOUSES SET WAREHOUSES.VTCURNO = 4343  Where WAREHOUSES.HOUSE_UNIQUENUM = 1",
                             {}}}), "");
    EXPECT_EQ(Scalar(*admin, "SELECT TTCURNO || '/' || VTCURNO FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 1"), "4242/4343");
    // The engine was given the server's statement, kept for the next one; never the client's.
    const auto prepared = [&](const QByteArray& like) {
        return Scalar(*admin, "SELECT COUNT(*) FROM MON$STATEMENTS S JOIN MON$ATTACHMENTS A ON A.MON$ATTACHMENT_ID = "
                              "S.MON$ATTACHMENT_ID WHERE A.MON$USER = 'QVN_STAFF_USER' AND S.MON$SQL_TEXT LIKE '" +
                                  like + "'");
    };
    EXPECT_EQ(prepared("UPDATE WAREHOUSES SET TTCURNO = ? WHERE HOUSE_UNIQUENUM = ?"), "1");
    EXPECT_EQ(prepared("UPDATE WAREHOUSES SET WAREHOUSES.%"), "0");
    const QByteArray line = Scalar(*admin, "SELECT FIRST 1 I.TICKET_UNIQUENUM || ' AND TICKETITEMS.TICKET_ENTRYNO = ' "
                                           "|| I.TICKET_ENTRYNO FROM TICKETITEMS I WHERE I.HOUSE_UNIQUENUM = 1 AND "
                                           "I.MUD_UNIQUENUM IN (SELECT MUD_UNIQUENUM FROM MUDCOMPANY_USERS WHERE "
                                           "USER_UNIQUENUM = 1001) ORDER BY I.TICKET_UNIQUENUM, I.TICKET_ENTRYNO");
    ASSERT_NE(line, "<no row>");
    const QByteArray where = "  Where TICKETITEMS.TICKET_UNIQUENUM = " + line;
    EXPECT_EQ(clerk->Apply({{"UPDATE TICKETITEMS SET TICKETITEMS.NOTE = 'O''Hara -- checked'" + where, {}}}), "");
    EXPECT_EQ(Scalar(*admin, "SELECT NOTE FROM TICKETITEMS WHERE TICKET_UNIQUENUM = " +
                                 QByteArray(line).replace("TICKETITEMS.", "")),
              "O'Hara -- checked");
}

// A cached update the grammar refuses never reaches the engine, on any road; one it reads
// that the engine's rights refuse comes back with the engine's reason.
TEST_F(StrictStatements, CachedUpdatesBeyondTheKindsColumnsAreRefusedBeforeTheEngine)
{
    struct Case {
        QByteArray sql;
        std::vector<const char*> users;
        const char* reason;  // the grammar's, on an apply
    };
    const std::vector<const char*> all(std::begin(kLowUsers), std::end(kLowUsers));
    const std::vector<const char*> numbering = {"CLERK", "ADJUSTER", "CUSTOMER"};  // the warehouse numbering only
    const Case cases[] = {
        {"UPDATE USERS SET IS_ADMIN = 'T' WHERE USER_UNIQUENUM = 1005", all, "may not write USERS"},
        {"UPDATE USERS SET USERS.IS_MANAGER = 'T'  Where USERS.USER_UNIQUENUM = 1001", all, "may not write USERS"},
        {"UPDATE USERS SET USERS.MANAGER_UNIQUENUM = 1005  Where USERS.USER_UNIQUENUM = 1001", all, "may not write USERS"},
        {NewUserInsert(1970, "EVIL").replace("'F',", "'T',"), all, "may not write USERS"},
        {"DELETE FROM USERS  Where USERS.USER_UNIQUENUM = 1001", all, "USERS"},
        {"UPDATE WAREHOUSES SET WAREHOUSES.HOUSE_NAME = 'EVIL'  Where WAREHOUSES.HOUSE_UNIQUENUM = 1", numbering,
         "may not write WAREHOUSES.HOUSE_NAME"},
        {"DELETE FROM WAREHOUSES  Where WAREHOUSES.HOUSE_UNIQUENUM = 1", numbering, "may not remove rows of WAREHOUSES"},
        {"UPDATE WAREHOUSES SET WAREHOUSES.TTCURNO = 1  Where WAREHOUSES.HOUSE_UNIQUENUM = 1", {"MUDCO"},
         "may not write WAREHOUSES"},
    };
    auto admin = LoggedIn(*server, "ADMIN");
    const auto state = [&] {
        return Scalar(*admin, "SELECT LIST(USER_UNIQUENUM || USER_NAME || IS_ADMIN || IS_MANAGER || USER_STATUS || "
                              "COALESCE(MANAGER_UNIQUENUM, 0), ',') FROM USERS") +
               Scalar(*admin, "SELECT LIST(HOUSE_NAME || COALESCE(TTCURNO, 0), ',') FROM WAREHOUSES");
    };
    const QByteArray before = state();
    QByteArray log;
    for (const Case& k : cases)
        for (const char* user : k.users) {
            SCOPED_TRACE(std::string(user) + ": " + k.sql.toStdString());
            log += server->Log();  // drained: a server waiting on a full log pipe answers no one
            auto c = LoggedIn(*server, user);
            const QByteArray applied = c->Apply({{k.sql, {}}});
            EXPECT_TRUE(applied.contains("cached update refused") && applied.contains(k.reason) &&
                        applied.contains("nothing was run"))
                << applied.toStdString();
            for (const QByteArray& error : {c->Exec(k.sql), c->Open(k.sql).error()})
                EXPECT_TRUE(error.contains("nothing was run")) << error.toStdString();
        }
    EXPECT_EQ(state(), before);

    // The demo's manager may write users, but only his own: the engine says so.
    ASSERT_EQ(admin->Exec("UPDATE USERS SET IS_MANAGER = 'T' WHERE USER_UNIQUENUM = 1005"), "");
    auto manager = LoggedIn(*server, "MANAGER");
    const QByteArray error =
        manager->Apply({{"UPDATE USERS SET USERS.USER_FULLNAME = 'MINE NOW'  Where USERS.USER_UNIQUENUM = 1001", {}}});
    EXPECT_TRUE(error.startsWith("Server Error: user 1001 is not one of your users")) << error.toStdString();
    EXPECT_EQ(Scalar(*admin, "SELECT USER_FULLNAME FROM USERS WHERE USER_UNIQUENUM = 1001"), "WAREHOUSE CLERK");
    log += server->Log();
    EXPECT_TRUE(log.contains("(administrator): cached update refused: this user may not write USERS.IS_ADMIN"))
        << log.toStdString();
}

// A recording server classifies a cached update by the grammar as a strict one would run
// it: what the grammar reads is matched, what it refuses is listed with the reason.
TEST(StatementModes, ARecordingServerClassifiesCachedUpdatesByTheGrammar)
{
    QTemporaryDir dir;
    const QString record = dir.filePath(QStringLiteral("record.tsv"));
    TestServer server(TestServer::RunningEveryStatement({QStringLiteral("--statement-record"), record}));
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    auto clerk = LoggedIn(server, "CLERK");
    const QByteArray numbering = "UPDATE WAREHOUSES SET WAREHOUSES.TTCURNO = 77  Where WAREHOUSES.HOUSE_UNIQUENUM = 1";
    EXPECT_EQ(clerk->Apply({{numbering, {}}}), "");
    EXPECT_EQ(clerk->Exec(numbering), "");
    const QByteArray renamed = "UPDATE WAREHOUSES SET WAREHOUSES.HOUSE_NAME = 'X'  Where WAREHOUSES.HOUSE_UNIQUENUM = 1";
    // Run all the same; the engine's rights refuse it.
    EXPECT_TRUE(clerk->Apply({{renamed, {}}}).contains("only the superuser and Sub Admin users maintain warehouses"));

    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray lines = file.readAll();
    EXPECT_EQ(lines.count("matched\tSTAFF\tcached update\tUPDATE WAREHOUSES\n"), 1) << lines.toStdString();
    EXPECT_EQ(lines.count("unmatched\tSTAFF\tcached update refused: this user may not write WAREHOUSES.HOUSE_NAME\t" +
                          renamed + "\n"), 1)
        << lines.toStdString();
    EXPECT_FALSE(lines.contains("unmatched\tSTAFF\tno statement of this form\tUPDATE WAREHOUSES")) << lines.toStdString();
}

// A cached update the grammar refuses is logged once for each form, not for each text: a
// client applying new values all day would flood the log, and a server whose log output
// stalls stalls its every client.
TEST(StatementModes, ACachedUpdateTheGrammarRefusesIsLoggedOnceForEachForm)
{
    TestServer server;
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    auto clerk = LoggedIn(server, "CLERK");
    server.Log();
    for (const char* sql : {"INSERT INTO NO_SUCH_ROWS (A, B) VALUES (1, 'x')", "INSERT INTO NO_SUCH_ROWS (A, B) VALUES (2, 'y')",
                            "INSERT INTO NO_SUCH_ROWS (A, B) VALUES (-3, NULL)", "INSERT INTO NO_SUCH_ROWS (A) VALUES (4)"})
        EXPECT_FALSE(clerk->Apply({{sql, {}}}).isEmpty()) << sql;  // the engine knows no such table
    const QByteArray log = server.Log();
    const QByteArray refused = "unmatched statement from a warehouse staff: cached update refused: the table "
                               "NO_SUCH_ROWS takes no cached updates: INSERT INTO NO_SUCH_ROWS ";
    EXPECT_EQ(log.count(refused + "(A, B) VALUES ("), 1) << log.toStdString();
    EXPECT_EQ(log.count(refused + "(A) VALUES (4)"), 1) << log.toStdString();
}
