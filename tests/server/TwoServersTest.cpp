// Two thinservers on one database that a Firebird server serves, as a site that outgrew
// one machine runs them, with ten clients on each.  Runs where the tests are given a
// Firebird server (QVN_TEST_FIREBIRD, the fbserver: registration); skipped otherwise.

#include "DataClient.h"
#include "support/TestServer.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <atomic>
#include <barrier>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace {

constexpr int kPerServer = 10;

class TwoServers : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TestFirebirdServer().IsSet())
            GTEST_SKIP() << "needs a Firebird server (QVN_TEST_FIREBIRD)";
        a = std::make_unique<TestServer>(TestServer::RunningEveryStatement());
        ASSERT_TRUE(a->IsRunning()) << a->Error().toStdString();
        TestServer::Options o = TestServer::RunningEveryStatement();
        o.databaseFile = a->DatabaseFile();
        b = std::make_unique<TestServer>(o);
        ASSERT_TRUE(b->IsRunning()) << b->Error().toStdString();
    }
    /// Client i of the twenty: the first ten on A, the rest on B.
    quint16 PortOf(int client) const { return client < kPerServer ? a->Port() : b->Port(); }
    std::unique_ptr<DataClient> LoggedIn(quint16 port, const QByteArray& user = "ADMIN")
    {
        auto c = std::make_unique<DataClient>();
        EXPECT_TRUE(c->Connect(port));
        EXPECT_FALSE(c->LogIn(user, user).isEmpty()) << user.toStdString();
        return c;
    }
    /// Runs `work` on twenty clients at once, each logged in as CLERK (client i on
    /// PortOf(i)); `meanwhile` runs on this thread once they have all started.  Returns
    /// each client's failure, empty when it did all its work.
    std::vector<std::string> RunClients(const std::function<std::string(int, DataClient&)>& work,
                                        const std::function<void()>& meanwhile = {})
    {
        std::vector<std::string> failures(2 * kPerServer);
        std::barrier start(2 * kPerServer + 1);
        std::vector<std::thread> clients;
        for (int i = 0; i < 2 * kPerServer; ++i)
            clients.emplace_back([&, i] {
                DataClient c;
                const bool in = c.Connect(PortOf(i)) && !c.LogIn("CLERK", "CLERK").isEmpty();
                start.arrive_and_wait();
                failures[i] = in ? work(i, c) : "no login";
            });
        start.arrive_and_wait();
        if (meanwhile)
            meanwhile();
        for (std::thread& t : clients)
            t.join();
        return failures;
    }
    static QByteArray Value(DataClient& c, const QByteArray& sql)
    {
        const auto rows = c.Rows(sql);
        return rows.empty() || rows[0].empty() ? QByteArray() : rows[0][0].text;
    }

    std::unique_ptr<TestServer> a, b;
};

TEST_F(TwoServers, TicketNumbersStayDistinctAndConsecutive)
{
    constexpr int kTakes = 3;
    const auto admin = LoggedIn(a->Port());
    const int before = Value(*admin, "SELECT TICKET_NO FROM W_GET_NEXT_TICKETNO(1, 10, 'DT', 'F')").toInt();
    std::vector<std::vector<int>> taken(2 * kPerServer);
    const auto failures = RunClients([&](int i, DataClient& c) -> std::string {
        for (int k = 0; k < kTakes; ++k) {
            const QByteArray no = Value(c, "SELECT TICKET_NO FROM W_GET_NEXT_TICKETNO(1, 10, 'DT', 'T')");
            const QByteArray committed = c.Exec("COMMIT");
            if (no.isEmpty() || !committed.isEmpty())
                return "take " + std::to_string(k) + ": " + committed.toStdString();
            taken[i].push_back(no.toInt());
        }
        return {};
    });
    EXPECT_EQ(failures, std::vector<std::string>(2 * kPerServer));
    std::vector<int> all;
    for (const auto& t : taken)
        all.insert(all.end(), t.begin(), t.end());
    std::sort(all.begin(), all.end());
    std::vector<int> expected(2 * kPerServer * kTakes);
    for (size_t k = 0; k < expected.size(); ++k)
        expected[k] = before + int(k);
    EXPECT_EQ(all, expected) << "each number once, none skipped";
}

TEST_F(TwoServers, ATicketPostedThroughOneIsSeenThroughTheOtherAtOnce)
{
    const auto onA = LoggedIn(a->Port());
    const auto onB = LoggedIn(b->Port());
    for (int i = 0; i < 10; ++i) {
        DataClient& poster = i % 2 ? *onB : *onA;
        DataClient& reader = i % 2 ? *onA : *onB;
        const QByteArray key = QByteArray::number(98001 + i);
        ASSERT_EQ(poster.Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, "
                              "HOUSE_UNIQUENUM, MUD_UNIQUENUM, TICKET_ID, TT, VT) VALUES (" + key +
                              ", 'DT', 'T', 'F', 'F', 1, 10, 'P/L" + key + "', 'T', 'T')"),
                  "");
        const auto keys = poster.Rows("SELECT TT_UNIQUENUM, VT_UNIQUENUM FROM W_DTT_POST(" + key + ", '', 0)");
        ASSERT_EQ(keys.size(), 1u) << "round " << i;
        ASSERT_EQ(poster.Exec("COMMIT"), "");
        // No wait: the other server's very next read sees the commit.
        EXPECT_EQ(Value(reader, "SELECT LIST(TICKET_UNIQUENUM, '/') FROM (SELECT TICKET_UNIQUENUM FROM TICKETS "
                                "WHERE REF_TICKET_UNIQUENUM = " + key + " ORDER BY TICKET_TYPE)"),
                  keys[0][0].text + "/" + keys[0][1].text)
            << "round " << i;
    }
}

TEST_F(TwoServers, ATicketHandOverReachesTheHolderWhicheverServerItUses)
{
    struct Case {
        const char* name;
        bool holderOnA, takerOnA;
        int ticket;
    };
    const Case cases[] = {
        {"holder on B, taker on A", false, true, 1001},
        {"holder on A, taker on B", true, false, 1002},
        {"both on A", true, true, 1003},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const auto holder = LoggedIn(k.holderOnA ? a->Port() : b->Port(), "CLERK");
        const auto bystander = LoggedIn(k.holderOnA ? b->Port() : a->Port(), "CLERK");  // holds nothing
        const auto taker = LoggedIn(k.takerOnA ? a->Port() : b->Port());
        // The desk's session row, then its lock, as the client writes them.
        ASSERT_EQ(holder->Exec("Insert into Session_Vars (HOUSE_UNIQUENUM,MUD_UNIQUENUM,USER_UNIQUENUM,"
                               "TICKET_UNIQUENUM) Values (1,10,1001," + QByteArray::number(k.ticket) + ")"),
                  "");
        ASSERT_EQ(holder->Exec("EXECUTE PROCEDURE TICKET_LOCK(" + QByteArray::number(k.ticket) + ")"), "");
        EXPECT_TRUE(taker->Exec("EXECUTE PROCEDURE TICKET_LOCK(" + QByteArray::number(k.ticket) + ")")
                        .contains("USER: CLERK IS EDITING THIS TICKET"));
        TThinStringLine m;
        m.SetToken(ttCodedMessage);
        m.AddField(int64_t{202});
        m.AddField(QByteArray("1001\t"));
        taker->Send(m);
        auto pushed = holder->Receive(10000);
        ASSERT_TRUE(pushed.has_value()) << "the holder heard nothing";
        ASSERT_EQ(pushed->Token(), ttCodedMessage);
        EXPECT_EQ(pushed->ReadFieldInteger(), 202);
        EXPECT_EQ(pushed->ReadFieldText(), "ADMIN\t");
        EXPECT_FALSE(bystander->Receive(300).has_value()) << "only the holder's connection is told";
    }
}

// A server starting again releases only the locks of connections that ended: those the
// other server's clients hold stay.
TEST_F(TwoServers, AServerStartingAgainKeepsTheOtherServersTicketLocks)
{
    const auto holder = LoggedIn(b->Port(), "CLERK");
    ASSERT_EQ(holder->Exec("EXECUTE PROCEDURE TICKET_LOCK(1001)"), "");
    a->Stop();
    ASSERT_TRUE(a->Start()) << a->Error().toStdString();
    const auto admin = LoggedIn(a->Port());
    EXPECT_TRUE(admin->Exec("EXECUTE PROCEDURE TICKET_LOCK(1001)").contains("IS EDITING THIS TICKET"));
}

TEST_F(TwoServers, KillingOneServerLosesNothingOfTheOthersClients)
{
    const auto admin = LoggedIn(b->Port());
    ASSERT_EQ(admin->Exec("CREATE TABLE TWO_ROWS (CLIENT_NO INTEGER NOT NULL, SEQ INTEGER NOT NULL, "
                          "PRIMARY KEY (CLIENT_NO, SEQ))"),
              "");
    // The clients are warehouse staff: a table made now is theirs only when granted.
    ASSERT_EQ(admin->Exec("GRANT SELECT, INSERT ON TWO_ROWS TO ROLE QVN_STAFF"), "");
    constexpr int kApplies = 30;
    std::vector<int> committed(2 * kPerServer, 0);
    std::atomic<int> appliesOnA{0};
    const auto failures = RunClients(
        [&](int i, DataClient& c) -> std::string {
            for (int k = 0; k < kApplies; ++k) {
                // Each apply: five rows in one transaction.
                std::vector<std::pair<QByteArray, QByteArray>> statements;
                for (int r = 0; r < 5; ++r)
                    statements.push_back({"INSERT INTO TWO_ROWS (CLIENT_NO, SEQ) VALUES (" + QByteArray::number(i) +
                                              ", " + QByteArray::number(k * 5 + r) + ")",
                                          {}});
                const QByteArray error = c.Apply(statements);
                if (!error.isEmpty())
                    return "apply " + std::to_string(k) + ": " + error.toStdString();
                ++committed[i];
                if (i < kPerServer)
                    ++appliesOnA;
            }
            return {};
        },
        [&] {
            // A dies while its clients are mid-way (or, should they never get going, after
            // a while, so that the test ends and tells).
            const QDeadlineTimer giveUp(60000);
            while (appliesOnA < kPerServer * 3 && !giveUp.hasExpired())
                std::this_thread::yield();
            a->Kill();
        });

    for (int i = kPerServer; i < 2 * kPerServer; ++i) {
        EXPECT_EQ(failures[i], "") << "client " << i << " on B";
        EXPECT_EQ(committed[i], kApplies) << "client " << i << " on B";
    }
    // What each client had confirmed is stored whole: on B all of it, on A up to its end.
    for (int i = 0; i < 2 * kPerServer; ++i) {
        const int rows = Value(*admin, "SELECT COUNT(*) FROM TWO_ROWS WHERE CLIENT_NO = " + QByteArray::number(i)).toInt();
        if (i < kPerServer) {
            EXPECT_GE(rows, committed[i] * 5) << "client " << i << " on A";
            EXPECT_EQ(rows % 5, 0) << "client " << i << " on A: an apply is whole or absent";
        } else {
            EXPECT_EQ(rows, kApplies * 5) << "client " << i << " on B";
        }
    }
}

}  // namespace
