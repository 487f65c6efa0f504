// Two users posting one ticket at once, through real thinserver connections: exactly one
// truck and one van ticket come of it, and the number the first one stored stays.  And a
// ticket another user holds is refused to a desk's delete with the in-use text.

#include "server/DataClient.h"
#include "support/TestServer.h"

#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <barrier>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

class TicketRace : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<TestServer>(TestServer::RunningEveryStatement());
        ASSERT_TRUE(server->IsRunning()) << server->Error().toStdString();
        admin = LoggedIn("ADMIN");
    }
    std::unique_ptr<DataClient> LoggedIn(const QByteArray& user)
    {
        auto c = std::make_unique<DataClient>();
        EXPECT_TRUE(c->Connect(server->Port()));
        EXPECT_FALSE(c->LogIn(user, user).isEmpty()) << user.toStdString();
        return c;
    }
    QByteArray Value(DataClient& c, const QByteArray& sql)
    {
        const auto rows = c.Rows(sql);
        return rows.empty() || rows[0].empty() ? QByteArray() : rows[0][0].text;
    }

    std::unique_ptr<TestServer> server;
    std::unique_ptr<DataClient> admin;
};

// What one client did with one ticket.
struct Posting {
    QByteArray storedNumber;  // the number its write stored ("" when refused)
    QByteArray truck, van;    // the keys W_DTT_POST gave ("" when it failed)
};

// Each round both clients read the ticket's number (0), then at once take a number and
// write it, as the print of a delivery ticket does, then at once make its truck and van
// tickets and commit.
TEST_F(TicketRace, TwoClientsPostingOneTicketMakeOneOfEachAndKeepTheFirstNumber)
{
    constexpr int kRounds = 50, kFirst = 97001;
    for (int i = 0; i < kRounds; ++i) {
        const QByteArray key = QByteArray::number(kFirst + i);
        ASSERT_EQ(admin->Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, "
                              "HOUSE_UNIQUENUM, MUD_UNIQUENUM, TICKET_ID, TT, VT) VALUES (" + key +
                              ", 'DT', 'T', 'F', 'F', 1, 10, 'P/L" + key + "', 'T', 'T')"),
                  "");
    }
    std::barrier sync(2);
    std::vector<std::vector<Posting>> done(2, std::vector<Posting>(kRounds));
    std::vector<std::string> failures(2);
    const auto client = [&](int me, QByteArray user) {
        DataClient c;
        if (!c.Connect(server->Port()) || c.LogIn(user, user).isEmpty())
            failures[me] = "no login";
        for (int i = 0; i < kRounds; ++i) {
            const QByteArray key = QByteArray::number(kFirst + i);
            Posting& p = done[me][i];
            const QByteArray read = Value(c, "SELECT COALESCE(TICKET_NO, 0) FROM TICKETS WHERE TICKET_UNIQUENUM = " + key);
            sync.arrive_and_wait();
            if (read == "0") {
                const auto next = c.Rows("SELECT TICKET_NO, TICKET_ID FROM W_GET_NEXT_TICKETNO(1, 10, 'DT', 'T')");
                if (!next.empty() &&
                    c.Apply({{"UPDATE TICKETS SET TICKET_NO = " + next[0][0].text + ", TICKET_ID = '" +
                                  next[0][1].text + "' Where TICKET_UNIQUENUM = " + key,
                              {}}}).isEmpty())
                    p.storedNumber = next[0][0].text;
                else
                    c.Exec("ROLLBACK");
            }
            sync.arrive_and_wait();
            const auto keys = c.Rows("SELECT TT_UNIQUENUM, VT_UNIQUENUM FROM W_DTT_POST(" + key + ", '', 0)");
            if (!keys.empty() && c.Exec("COMMIT").isEmpty()) {
                p.truck = keys[0][0].text;
                p.van = keys[0][1].text;
            } else {
                c.Exec("ROLLBACK");
            }
        }
    };
    std::thread a(client, 0, QByteArray("CLERK")), b(client, 1, QByteArray("ADMIN"));
    a.join();
    b.join();
    ASSERT_EQ(failures, std::vector<std::string>(2));

    int duplicates = 0, overwritten = 0, unnumbered = 0, otherKeys = 0, unanswered = 0;
    for (int i = 0; i < kRounds; ++i) {
        const QByteArray key = QByteArray::number(kFirst + i);
        const auto made = admin->Rows("SELECT TICKET_TYPE, COUNT(*) FROM TICKETS WHERE REF_TICKET_UNIQUENUM = " + key +
                                      " GROUP BY 1 ORDER BY 1");
        if (made.size() != 2 || made[0][1].text != "1" || made[1][1].text != "1")
            ++duplicates;
        const QByteArray stored = Value(*admin, "SELECT TICKET_NO FROM TICKETS WHERE TICKET_UNIQUENUM = " + key);
        int writers = 0;
        for (int me = 0; me < 2; ++me) {
            const Posting& p = done[me][i];
            if (!p.storedNumber.isEmpty()) {
                ++writers;
                overwritten += p.storedNumber != stored;
            }
            // Both got the keys of the tickets there are: the later one waited for the
            // first one's commit and found its tickets.
            unanswered += p.truck.isEmpty();
            if (!p.truck.isEmpty())
                otherKeys += p.truck + "/" + p.van !=
                             Value(*admin, "SELECT LIST(TICKET_UNIQUENUM, '/') FROM (SELECT TICKET_UNIQUENUM FROM "
                                           "TICKETS WHERE REF_TICKET_UNIQUENUM = " + key + " ORDER BY TICKET_TYPE)");
        }
        unnumbered += writers != 1;
    }
    EXPECT_EQ(duplicates, 0);
    EXPECT_EQ(overwritten, 0);
    EXPECT_EQ(unnumbered, 0) << "each ticket is numbered by exactly one client";
    EXPECT_EQ(otherKeys, 0) << "a client was given keys of tickets that are not the ticket's";
    EXPECT_EQ(unanswered, 0) << "a client's W_DTT_POST failed";
}

TEST_F(TicketRace, DeletingATicketAnotherUserHoldsIsRefusedWithTheInUseText)
{
    auto clerk = LoggedIn("CLERK");
    ASSERT_EQ(clerk->Exec("Insert into Session_Vars (HOUSE_UNIQUENUM,MUD_UNIQUENUM,USER_UNIQUENUM,TICKET_UNIQUENUM) "
                          "Values (1,10,1001,1004)"),
              "");
    ASSERT_EQ(clerk->Exec("EXECUTE PROCEDURE TICKET_LOCK(1004)"), "");

    // The desk's delete, as its apply sends it.
    const std::vector<std::pair<QByteArray, QByteArray>> remove{{"DELETE FROM TICKETS Where TICKET_UNIQUENUM = 1004", {}}};
    const QByteArray refusal = admin->Apply(remove);
    EXPECT_TRUE(refusal.contains("USER: CLERK IS EDITING THIS TICKET ORDER 1004.")) << refusal.toStdString();
    EXPECT_EQ(Value(*admin, "SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1004"), "2");

    // The lock goes with the holder's connection; then the ticket may go.
    clerk.reset();
    QDeadlineTimer deadline(30000);
    while (Value(*admin, "SELECT COUNT(*) FROM TICKETLOCKS") != "0" && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_EQ(admin->Apply(remove), "");
    EXPECT_EQ(Value(*admin, "SELECT COUNT(*) FROM TICKETS WHERE TICKET_UNIQUENUM = 1004"), "0");
}

}  // namespace
