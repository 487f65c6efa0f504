// Twelve clients of one warehouse and mud company at once through real thinserver
// connections, each sending what the receive desk sends when it prints: six receipts
// posted as received (numbered, final-posted, committed once), six printed in transit (the
// ML id from the warehouse's job number in the same transaction).  Every receipt gets an
// MR number of its own, every in-transit ticket an ML id of its own, and the stock rises
// once per received line.

#include "server/DataClient.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <barrier>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Prepares twelve identical one-line tickets and starts a thread for each: clients 0 to 5 number
// and post theirs as receipts, clients 6 to 11 turn theirs into in-transit tickets. Both halves
// leave the barrier together and compete for the same warehouse, and each client retries its own
// work after a rollback. Once the threads are joined, the admin connection checks the ids, the job
// counter and the stock against the values read at the start.
TEST(ReceiveRace, SixReceivedAndSixInTransitAtOnceTakeDistinctIds)
{
    constexpr int kClients = 12, kFirst = 97001, kTries = 40;
    TestServer server;
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    DataClient admin;
    ASSERT_TRUE(admin.Connect(server.Port()));
    ASSERT_FALSE(admin.LogIn("ADMIN", "ADMIN").isEmpty());
    const auto value = [&](const QByteArray& sql) {
        const auto rows = admin.Rows(sql);
        return rows.empty() || rows[0].empty() ? QByteArray() : rows[0][0].text;
    };
    const int onHand = value("SELECT CAST(QTY_ONHAND AS INTEGER) FROM INVENTORY WHERE PROD_UNIQUENUM = 100").toInt();
    // A warehouse with no job number yet counts as 0, so the rise can still be checked at the end.
    const int job = value("SELECT COALESCE(JOBNO, 0) FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 1").toInt();
    for (int i = 0; i < kClients; ++i) {
        const QByteArray key = QByteArray::number(kFirst + i);
        ASSERT_EQ(admin.Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, "
                             "MUD_UNIQUENUM, SALES_TYPE, SUP_UNIQUENUM, TICKET_ID) VALUES (" + key +
                             ", 'MP', 'F', 'F', 'F', 1, 10, 'S', 20, 'RCV " + key + "')"),
                  "");
        // The line holds 2 units of 40 each, hence the weight of 80. All twelve lines name product
        // 100, so the six receipts compete for one stock row.
        ASSERT_EQ(admin.Exec("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, PROD_UNIQUENUM, "
                             "MUD_UNIQUENUM, MUD_NAME, PROD_NAME, UNITWEIGHT, WEIGHT, DEBITQUANTITY, DEBITQUANTITYFLAG, "
                             "DEBITALLOCATED, DEBITALLOCATEDFLAG) VALUES (" + key +
                             ", 1, 1, 100, 10, 'NORTHERN MUD LTD', 'BARITE', 40, 80, 2, 0, 2, 1)"),
                  "");
    }
    ASSERT_EQ(admin.Exec("COMMIT"), "");

    std::barrier sync(kClients);
    std::vector<std::string> failures(kClients);
    const auto client = [&](int me) {
        DataClient c;
        // Odd clients log in as CLERK and even ones as ADMIN, which gives three of each user in
        // both halves.
        const QByteArray user = me % 2 ? "CLERK" : "ADMIN";
        if (!c.Connect(server.Port()) || c.LogIn(user, user).isEmpty()) failures[me] = "no login";
        const QByteArray key = QByteArray::number(kFirst + me);
        // Reached even after a failed login, since the barrier releases nobody until all twelve
        // have arrived; the loop below then skips the failed client.
        sync.arrive_and_wait();
        // The flag matters to the receiving half alone. An in-transit client takes its job number
        // afresh on each try, because a rollback also undoes the previous one.
        bool done = false, numbered = false;
        for (int t = 0; t < kTries && !done && failures[me].empty(); ++t) {
            if (me < kClients / 2) {
                // Received: the number is taken and stored first (once), then one posting
                // transaction, printed again until it goes through.
                if (!numbered) {
                    const auto next = c.Rows("SELECT * FROM W_GET_NEXT_TICKETNO (1, 10, 'MR', 'T')");
                    // The number and id are committed by themselves before any posting, so a later
                    // rollback of the posting leaves them on the ticket and the next try goes
                    // straight to the post.
                    numbered = !next.empty() && next[0].size() >= 2 &&
                               c.Apply({{"UPDATE TICKETS SET TICKET_NO = " + next[0][0].text + ", TICKET_ID = '" +
                                             next[0][1].text + "' WHERE TICKET_UNIQUENUM = " + key,
                                         {}}})
                                   .isEmpty() &&
                               c.Exec("COMMIT").isEmpty();
                    if (!numbered) {
                        c.Exec("ROLLBACK");
                        continue;
                    }
                }
                // Both posting calls must give a row before the commit is sent. If either gives
                // none, the rollback at the end of the loop undoes the two together, so no
                // half-posted receipt stays behind.
                done = c.Exec("BEGIN TRANSACTION").isEmpty() &&
                       !c.Rows("SELECT * FROM W_FINAL_POST (" + key + ", 'MR')").empty() &&
                       !c.Rows("SELECT * FROM W_MR_FINAL_POST (" + key + ")").empty() && c.Exec("COMMIT").isEmpty();
            } else {
                // In transit: the job number, the line flags and the row in one transaction.
                if (c.Exec("BEGIN TRANSACTION").isEmpty()) {
                    // Taken inside the ticket's own transaction: if a later step fails, the
                    // warehouse's counter goes back with it. That is why the counter can be
                    // expected to rise by exactly six, however many tries were needed.
                    const auto next = c.Rows("SELECT * FROM W_NEXT_JOBNO (1)");
                    if (!next.empty() && !next[0].empty()) {
                        // Pads the number with zeros to six digits, so job 42 becomes ML000042. A
                        // longer number is not cut: 1234567 gives ML1234567.
                        const QByteArray id = "ML" + QByteArray::number(next[0][0].text.toInt()).rightJustified(6, '0');
                        done = c.Exec("Update TicketItems set DebitQuantityFlag = 0, DebitAllocatedFlag = 1 where "
                                      "Ticket_Uniquenum = " + key).isEmpty() &&
                               c.Exec("UPDATE TICKETS SET TICKET_TYPE = 'ML', TICKET_ID = '" + id +
                                      "', POSTED = 'F', PRINTED = 'F', DATETIMECOMPLETED = NULL WHERE TICKET_UNIQUENUM = " +
                                      key).isEmpty() &&
                               c.Exec("COMMIT").isEmpty();
                    }
                }
            }
            // Also reached when the transaction did not begin or no job number came back, so each
            // new try starts with nothing pending.
            if (!done) c.Exec("ROLLBACK");
        }
        if (!done && failures[me].empty()) failures[me] = "never printed";
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) threads.emplace_back(client, i);
    for (std::thread& t : threads) t.join();
    // Comparing with twelve empty strings shows the messages of all clients at once, and stops
    // here before the stored rows are checked.
    ASSERT_EQ(failures, std::vector<std::string>(kClients));

    std::set<QByteArray> received, transit;
    for (int i = 0; i < kClients; ++i) {
        const QByteArray key = QByteArray::number(kFirst + i);
        const auto row = admin.Rows("SELECT TICKET_TYPE, POSTED, TICKET_ID FROM TICKETS WHERE TICKET_UNIQUENUM = " + key);
        ASSERT_EQ(row.size(), 1u) << key.toStdString();
        // The same split as in the client: tickets 97001 to 97006 must be posted receipts ("MRT"),
        // 97007 to 97012 unposted in-transit tickets ("MLF").
        if (i < kClients / 2) {
            EXPECT_EQ(row[0][0].text + row[0][1].text, "MRT") << key.toStdString();
            received.insert(row[0][2].text);
        } else {
            EXPECT_EQ(row[0][0].text + row[0][1].text, "MLF") << key.toStdString();
            transit.insert(row[0][2].text);
        }
    }
    // A set drops duplicates, so two tickets sharing an id would leave five entries instead of
    // six.
    EXPECT_EQ(received.size(), size_t(kClients / 2)) << "an MR number given twice";
    EXPECT_EQ(transit.size(), size_t(kClients / 2)) << "an ML id given twice";
    // Receipts must leave the job counter alone: a job of 100 at the start has to end at 106, not
    // 112.
    EXPECT_EQ(value("SELECT COALESCE(JOBNO, 0) FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 1").toInt(), job + kClients / 2);
    // The product is worked out from the left, 2 * 12 / 2 = 12, which is six receipts of 2 units.
    // If in-transit lines were counted as well, the rise would be 24.
    EXPECT_EQ(value("SELECT CAST(QTY_ONHAND AS INTEGER) FROM INVENTORY WHERE PROD_UNIQUENUM = 100").toInt(),
              onHand + 2 * kClients / 2)
        << "received once each, nothing for the goods in transit";
}

}  // namespace
