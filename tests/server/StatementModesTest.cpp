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
    TestServer server(TestServer::Options{{QStringLiteral("--statement-record"), record}});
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
                // The rights filter's reason, or the matcher's where the engine refused before.
                EXPECT_TRUE(error.contains(k.reason) || error.contains("statement not known to the program"))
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
