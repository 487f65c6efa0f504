// Eight clients confirming prepared van tickets at once through real thinserver
// connections, each sending what the van desk sends on "Yes": the number read from the
// warehouse's counter without reservation, then the ticket made a VT with it.  The
// server refuses a number another VT holds; the refused ticket stays a VP and is
// confirmed again with the next number, as the user prints it again.

#include "server/DataClient.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Eight threads, each with its own connection and ticket, read one counter, try to store the next
// number and start over when the server refuses it. Reading and storing are separate steps, so
// several clients can pick the same number, and the outcome rests on the server's refusal. The
// threads share a barrier, two atomic counts and one failure slot each. After the setup no
// statement here writes VTCURNO, so its final value shows that the server moves it with the
// accepted tickets.
TEST(VanRace, EightClientsConfirmingAtOnceTakeDistinctNumbers)
{
    auto server = std::make_unique<TestServer>();
    ASSERT_TRUE(server->IsRunning()) << server->Error().toStdString();
    DataClient admin;
    ASSERT_TRUE(admin.Connect(server->Port()));
    ASSERT_FALSE(admin.LogIn("ADMIN", "ADMIN").isEmpty());
    constexpr int kClients = 8, kFirst = 97001, kTries = 40;
    // A known start makes the numbers predictable: with the counter at 141, the eight tickets
    // should take 142 to 149.
    ASSERT_EQ(admin.Exec("UPDATE WAREHOUSES SET VTPREFIX = 'VB', VTSTARTNO = 100, VTCURNO = 141 WHERE HOUSE_UNIQUENUM = 1"),
              "");
    for (int i = 0; i < kClients; ++i) {
        const QByteArray key = QByteArray::number(kFirst + i);
        ASSERT_EQ(admin.Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, "
                             "MUD_UNIQUENUM, CUST_UNIQUENUM, SALES_TYPE, TICKET_ID, TICKET_NO) VALUES (" + key +
                             ", 'VP', 'F', 'F', 'F', 1, 10, 20, 'M', 'RACE " + key + "', 0)"),
                  "");
    }
    // Until this commit the clients' connections cannot see the tickets they are to confirm.
    ASSERT_EQ(admin.Exec("COMMIT"), "");

    std::barrier sync(kClients);
    std::vector<std::string> failures(kClients);
    // Every client may raise these at the same time, hence atomics.
    std::atomic<int> refusedStayedPrepared{0}, refusals{0};
    const auto client = [&](int me) {
        DataClient c;
        const QByteArray user = me % 2 ? "CLERK" : "ADMIN";
        if (!c.Connect(server->Port()) || c.LogIn(user, user).isEmpty()) failures[me] = "no login";
        const QByteArray key = QByteArray::number(kFirst + me);
        // Reached even after a failed login, since the barrier waits for all eight.
        sync.arrive_and_wait();
        bool confirmed = false;
        for (int t = 0; t < kTries && !confirmed && failures[me].empty(); ++t) {
            // Read again on every try; a client keeping its first number would be refused each
            // time once another ticket holds it.
            const auto cur = c.Rows("SELECT COALESCE(VTCURNO, 0) FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 1");
            if (cur.empty() || cur[0].empty()) continue;
            const QByteArray n = QByteArray::number(cur[0][0].text.toInt() + 1);
            // For 142 the id becomes VTVB000142, with the prefix set on the warehouse above.
            const QByteArray id = "VTVB" + n.rightJustified(6, '0');
            // COMMIT is sent only when the update was accepted, and a refusal of either one counts
            // as not confirmed.
            confirmed = c.Exec("UPDATE TICKETS SET TICKET_TYPE = 'VT', TICKET_ID = '" + id + "', JOBNO = " + n +
                               ", PRINTED = 'T', TICKET_NO = " + n + " WHERE TICKET_UNIQUENUM = " + key)
                            .isEmpty() &&
                        c.Exec("COMMIT").isEmpty();
            if (!confirmed) {
                // The rollback comes before the type is read, so the check sees the stored ticket
                // and not a change still pending.
                c.Exec("ROLLBACK");
                ++refusals;
                const auto row = c.Rows("SELECT TICKET_TYPE FROM TICKETS WHERE TICKET_UNIQUENUM = " + key);
                if (!row.empty() && !row[0].empty() && row[0][0].text == "VP") ++refusedStayedPrepared;
                // Ends the transaction of the check before the next try reads the counter.
                c.Exec("COMMIT");
            }
        }
        if (!confirmed && failures[me].empty()) failures[me] = "never confirmed";
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) threads.emplace_back(client, i);
    for (std::thread& t : threads) t.join();
    ASSERT_EQ(failures, std::vector<std::string>(kClients));
    // Both counts rise in the same refused try, so they differ if even one refused ticket was not
    // found as a VP; with no refusals, 0 equals 0.
    EXPECT_EQ(refusedStayedPrepared.load(), refusals.load()) << "a refused number leaves the ticket a VP";

    std::set<QByteArray> numbers, ids;
    for (int i = 0; i < kClients; ++i) {
        const auto row = admin.Rows("SELECT TICKET_TYPE, JOBNO, TICKET_ID FROM TICKETS WHERE TICKET_UNIQUENUM = " +
                                    QByteArray::number(kFirst + i));
        ASSERT_EQ(row.size(), 1u);
        EXPECT_EQ(row[0][0].text, "VT");
        numbers.insert(row[0][1].text);
        ids.insert(row[0][2].text);
    }
    EXPECT_EQ(numbers.size(), size_t(kClients)) << "a van number given twice";
    EXPECT_EQ(ids.size(), size_t(kClients));
    const auto top = admin.Rows("SELECT VTCURNO FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 1");
    ASSERT_FALSE(top.empty());
    // 141 plus 8 is 149: a refused try must not move the counter, and an accepted one moves it by
    // one.
    EXPECT_EQ(top[0][0].text, QByteArray::number(141 + kClients)) << "the counter follows the numbers given";
}
