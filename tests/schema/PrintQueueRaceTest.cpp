// Eight clients printing one warehouse's "Tickets to Print" at once through real
// thinserver connections, with the statements the menu's queue sends: each reads the
// queue, looks at each ticket again before printing it and marks it printed.  Whatever
// the interleaving, every queued ticket ends printed and leaves the queue (none lost),
// each client reads the queue in one and the same order, and nothing is posted again.

#include "server/DataClient.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <barrier>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<int> QueueKeys(DataClient& c)
{
    std::vector<int> keys;
    for (const RowCells& row : c.Rows("SELECT TICKET_UNIQUENUM FROM GETPRINTQUEUE (1)"))
        if (!row.empty()) keys.push_back(row[0].text.toInt());
    return keys;
}

TEST(PrintQueueRace, EightClientsPrintingTheQueueAtOnceLeaveNoTicketBehind)
{
    TestServer server;
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    DataClient admin;
    ASSERT_TRUE(admin.Connect(server.Port()));
    ASSERT_FALSE(admin.LogIn("ADMIN", "ADMIN").isEmpty());
    constexpr int kClients = 8, kTickets = 24, kFirst = 98001, kRounds = 20;
    // Posted delivery tickets waiting to be printed, many on one day: the order must not
    // depend on which client asks.
    for (int i = 0; i < kTickets; ++i) {
        const QByteArray key = QByteArray::number(kFirst + i);
        ASSERT_EQ(admin.Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, "
                             "MUD_UNIQUENUM, MUD_NAME, CUST_UNIQUENUM, SALES_TYPE, TICKET_ID, TICKET_NO, ISSUEDATE) VALUES (" +
                             key + ", 'DT', 'T', 'F', 'F', 1, 10, 'NORTHERN MUD LTD', 20, 'C', 'RQ" + key + "', " + key +
                             ", '2026-12-0" + QByteArray::number(1 + i % 3) + "')"),
                  "");
    }
    ASSERT_EQ(admin.Exec("COMMIT"), "");
    const std::vector<int> queued = QueueKeys(admin);
    ASSERT_GE(queued.size(), size_t(kTickets));
    std::map<int, int> place;
    for (size_t i = 0; i < queued.size(); ++i) place[queued[i]] = int(i);
    const auto postedState = [&admin] {
        return admin.Rows("SELECT TICKET_UNIQUENUM, TICKET_TYPE, POSTED, TICKET_NO FROM TICKETS WHERE POSTED = 'T' "
                          "ORDER BY TICKET_UNIQUENUM").size();
    };
    const size_t postedBefore = postedState();

    std::barrier sync(kClients);
    std::vector<std::string> failures(kClients);
    std::vector<std::vector<int>> firstReads(kClients);
    const auto client = [&](int me) {
        DataClient c;
        const QByteArray user = me % 2 ? "CLERK" : "ADMIN";
        if (!c.Connect(server.Port()) || c.LogIn(user, user).isEmpty()) failures[me] = "no login";
        sync.arrive_and_wait();
        for (int round = 0; round < kRounds && failures[me].empty(); ++round) {
            const std::vector<int> keys = QueueKeys(c);
            if (round == 0) firstReads[me] = keys;
            if (keys.empty()) return;
            // Each from the far end for half the clients, so that they meet mid-queue.
            for (size_t i = 0; i < keys.size(); ++i) {
                const QByteArray key = QByteArray::number(keys[me % 2 ? keys.size() - 1 - i : i]);
                const auto present =
                    c.Rows("SELECT TICKET_UNIQUENUM, TICKET_TYPE, PRINTED FROM TICKETS WHERE TICKET_UNIQUENUM = " + key);
                if (present.empty() || present[0].size() < 3) {
                    failures[me] = "ticket " + key.toStdString() + " gone";
                    return;
                }
                if (present[0][2].text == "T") continue;  // printed elsewhere meanwhile
                // Printed; marked as the print marks it.  A clash with another client's
                // mark is undone and the ticket is looked at again in the next round.
                if (c.Exec("UPDATE TICKETS SET PRINTED = 'T' WHERE PRINTED <> 'T' AND TICKET_UNIQUENUM = " + key).isEmpty() &&
                    c.Exec("COMMIT").isEmpty())
                    continue;
                c.Exec("ROLLBACK");
            }
        }
        if (failures[me].empty() && !QueueKeys(c).empty()) failures[me] = "the queue never emptied";
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) threads.emplace_back(client, i);
    for (std::thread& t : threads) t.join();
    ASSERT_EQ(failures, std::vector<std::string>(kClients));

    EXPECT_TRUE(QueueKeys(admin).empty());
    EXPECT_EQ(admin.Rows("SELECT TICKET_UNIQUENUM FROM TICKETS WHERE PRINTED <> 'T' AND TICKET_UNIQUENUM BETWEEN " +
                         QByteArray::number(kFirst) + " AND " + QByteArray::number(kFirst + kTickets - 1))
                  .size(),
              0u);
    EXPECT_EQ(postedState(), postedBefore) << "printing posts nothing";
    // Every client's first read is the queue in its one order, less what others printed.
    for (int me = 0; me < kClients; ++me) {
        const std::vector<int>& seen = firstReads[me];
        for (size_t i = 1; i < seen.size(); ++i) {
            ASSERT_TRUE(place.count(seen[i]) && place.count(seen[i - 1])) << "client " << me;
            EXPECT_LT(place[seen[i - 1]], place[seen[i]]) << "client " << me << " read the queue in another order";
        }
    }
}

}  // namespace
