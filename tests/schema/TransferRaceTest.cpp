// Twelve clients of one warehouse and mud company at once through real thinserver
// connections, each sending what the transfer desk sends when it prints: six pick lists
// (the job number and the listed row in one transaction) and six transfers to the other
// warehouse posted (numbered, final-posted and the destination's ML made, committed
// once).  Every pick list gets an "S/L" id of its own, every transfer an ST number of its
// own and exactly one ML with an id of its own at the destination.

#include "server/DataClient.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <barrier>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Seeds twelve tickets over an admin connection, gives each to a thread that repeats its print
// transaction until it commits, and then compares the stored rows and counters with values read
// before the start. Clients 0 to 5 print pick lists and 6 to 11 post transfers. The threads share
// the barrier and the failures vector, where each writes only its own slot. The seed rows must be
// committed before the threads start, and the results are read after every thread has joined.
TEST(TransferRace, SixPickListsAndSixTransfersAtOnceTakeDistinctIds)
{
    // Ticket keys run from 98001 to 98012. The limit on tries makes a client that keeps losing
    // fail the test instead of looping without end.
    constexpr int kClients = 12, kFirst = 98001, kTries = 40;
    TestServer server;
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    DataClient admin;
    ASSERT_TRUE(admin.Connect(server.Port()));
    ASSERT_FALSE(admin.LogIn("ADMIN", "ADMIN").isEmpty());
    // Without this check a query that returns no row would be indexed out of range; the empty text
    // it gives instead reads as 0 through toInt().
    const auto value = [&](const QByteArray& sql) {
        const auto rows = admin.Rows(sql);
        return rows.empty() || rows[0].empty() ? QByteArray() : rows[0][0].text;
    };
    // Both counters are kept from before the race, because the checks at the end are relative to
    // them.
    const int job = value("SELECT COALESCE(JOBNO, 0) FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 1").toInt();
    const int destJob = value("SELECT COALESCE(JOBNO, 0) FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 2").toInt();
    for (int i = 0; i < kClients; ++i) {
        const QByteArray key = QByteArray::number(kFirst + i);
        // Tickets 98007 to 98012 start as listed pick lists (SL, P), the state a transfer is
        // posted from here; the first six start as SP and get their id in the race.
        const bool listed = i >= kClients / 2;
        ASSERT_EQ(admin.Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, "
                             "MUD_UNIQUENUM, SALES_TYPE, DEST_HOUSE_UNIQUENUM, DEST_MUD_UNIQUENUM, TICKET_ID, TICKET_NO) VALUES (" +
                             key + (listed ? ", 'SL', 'P'" : ", 'SP', 'F'") + ", 'F', 'F', 1, 10, 'W', 2, 10, 'TR " + key +
                             "', 0)"),
                  "");
        // Every ticket carries one line of quantity 1 of product 100, counted as allocated and not
        // yet as quantity, so each posted transfer should take exactly 1 off hand.
        ASSERT_EQ(admin.Exec("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, PROD_UNIQUENUM, "
                             "MUD_UNIQUENUM, MUD_NAME, PROD_NAME, UNITWEIGHT, WEIGHT, CREDITQUANTITY, CREDITQUANTITYFLAG, "
                             "CREDITALLOCATED, CREDITALLOCATEDFLAG) VALUES (" + key +
                             ", 1, 1, 100, 10, 'NORTHERN MUD LTD', 'BARITE', 40, 40, 1, 0, 1, 1)"),
                  "");
    }
    // The clients work on connections of their own and cannot see these rows until they are
    // committed.
    ASSERT_EQ(admin.Exec("COMMIT"), "");
    const int onHand = value("SELECT CAST(QTY_ONHAND AS INTEGER) FROM INVENTORY WHERE PROD_UNIQUENUM = 100").toInt();

    std::barrier sync(kClients);
    // Sized before the threads start and never resized, so each thread can write its own element
    // without a lock.
    std::vector<std::string> failures(kClients);
    const auto client = [&](int me) {
        DataClient c;
        const QByteArray user = me % 2 ? "CLERK" : "ADMIN";
        if (!c.Connect(server.Port()) || c.LogIn(user, user).isEmpty()) failures[me] = "no login";
        const QByteArray key = QByteArray::number(kFirst + me);
        // A client that failed to log in still arrives here; if it returned early, the other
        // eleven would wait at the barrier for good.
        sync.arrive_and_wait();
        bool done = false;
        // Each try begins a new transaction and draws a new number; a recorded login failure skips
        // the loop altogether.
        for (int t = 0; t < kTries && !done && failures[me].empty(); ++t) {
            if (!c.Exec("BEGIN TRANSACTION").isEmpty()) continue;
            if (me < kClients / 2) {
                // The counter is expected to end exactly 6 higher, so a number drawn in a try that
                // is rolled back must not stay used.
                const auto next = c.Rows("SELECT * FROM W_NEXT_JOBNO (1)");
                if (!next.empty() && !next[0].empty()) {
                    const QByteArray n = next[0][0].text;
                    // The id is padded to six digits while JOBNO takes the number as it came: 42
                    // gives S/L000042 and JOBNO 42.
                    done = c.Exec("UPDATE TICKETS SET TICKET_TYPE = 'SL', POSTED = 'P', TICKET_ID = 'S/L" +
                                  QByteArray::number(n.toInt()).rightJustified(6, '0') + "', JOBNO = " + n +
                                  " WHERE TICKET_UNIQUENUM = " + key + " AND TICKET_TYPE = 'SP'")
                               .isEmpty() &&
                           c.Exec("COMMIT").isEmpty();
                }
            } else {
                const auto next = c.Rows("SELECT * FROM W_GET_NEXT_TICKETNO (1, 10, 'ST', 'T')");
                // Exec answers with an error text, empty on success, and the posting procedures
                // must return a row. The chain stops at the first failure, so COMMIT is reached
                // only when the number, the final post and the destination's ticket all went
                // through.
                done = !next.empty() && next[0].size() >= 2 &&
                       c.Exec("UPDATE TICKETS SET TICKET_NO = " + next[0][0].text + ", TICKET_ID = '" + next[0][1].text +
                              "' WHERE TICKET_UNIQUENUM = " + key)
                           .isEmpty() &&
                       c.Exec("UPDATE OR INSERT INTO MUDCOMPANY_SUPPLIERS (MUD_UNIQUENUM, SUP_UNIQUENUM) VALUES (10, 10) "
                              "MATCHING (MUD_UNIQUENUM, SUP_UNIQUENUM)")
                           .isEmpty() &&
                       !c.Rows("SELECT * FROM W_FINAL_POST (" + key + ", 'ST')").empty() &&
                       !c.Rows("SELECT * FROM W_ST_POST (" + key + ", 'NORTHERN MUD LTD', 0)").empty() &&
                       c.Exec("COMMIT").isEmpty();
            }
            // Gives up whatever the failed try changed or locked, so that other clients can go on
            // and the next try starts afresh.
            if (!done) c.Exec("ROLLBACK");
        }
        if (!done && failures[me].empty()) failures[me] = "never printed";
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) threads.emplace_back(client, i);
    for (std::thread& t : threads) t.join();
    // Comparing with twelve empty texts shows every client's failure at once and stops before the
    // rows are checked.
    ASSERT_EQ(failures, std::vector<std::string>(kClients));

    std::set<QByteArray> lists, transfers, receipts;
    for (int i = 0; i < kClients; ++i) {
        const QByteArray key = QByteArray::number(kFirst + i);
        const auto row = admin.Rows("SELECT TICKET_TYPE, POSTED, TICKET_ID FROM TICKETS WHERE TICKET_UNIQUENUM = " + key);
        ASSERT_EQ(row.size(), 1u) << key.toStdString();
        if (i < kClients / 2) {
            // Type and posted flag are compared as one text, SL and P making SLP.
            EXPECT_EQ(row[0][0].text + row[0][1].text, "SLP") << key.toStdString();
            lists.insert(row[0][2].text);
            continue;
        }
        EXPECT_EQ(row[0][0].text + row[0][1].text, "STT") << key.toStdString();
        transfers.insert(row[0][2].text);
        // The receipt points back to its transfer by this reference; a second row would mean that
        // a repeated try had posted twice.
        const auto ml = admin.Rows("SELECT TICKET_ID, HOUSE_UNIQUENUM FROM TICKETS WHERE REF_TICKET_UNIQUENUM = " + key);
        ASSERT_EQ(ml.size(), 1u) << "one ML for " << key.toStdString();
        EXPECT_EQ(ml[0][1].text, "2");
        receipts.insert(ml[0][0].text);
    }
    // A set drops duplicates, so six entries mean six different ids.
    EXPECT_EQ(lists.size(), size_t(kClients / 2)) << "an S/L id given twice";
    EXPECT_EQ(transfers.size(), size_t(kClients / 2)) << "an ST number given twice";
    EXPECT_EQ(receipts.size(), size_t(kClients / 2)) << "an ML id given twice";
    // The six pick lists draw on house 1's counter and the six receipts on house 2's, so each
    // rises by 6; from 10 it would end at 16.
    EXPECT_EQ(value("SELECT COALESCE(JOBNO, 0) FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 1").toInt(), job + kClients / 2);
    EXPECT_EQ(value("SELECT COALESCE(JOBNO, 0) FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 2").toInt(), destJob + kClients / 2);
    EXPECT_EQ(value("SELECT CAST(QTY_ONHAND AS INTEGER) FROM INVENTORY WHERE PROD_UNIQUENUM = 100").toInt(),
              onHand - kClients / 2)
        << "each transfer off hand once";
}

}  // namespace
