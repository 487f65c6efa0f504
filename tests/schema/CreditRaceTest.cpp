// Eight clients at once through real thinserver connections, four listing and posting
// credits as the credit desk sends it and four listing delivery orders as the order desk
// does: the credit lists and the pick lists share one job counter, so every "C/L" and
// "P/L" id is its own, every credit ticket takes a number of its own, and the returned
// stock comes in once per credit.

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

// An empty result becomes an empty QByteArray, which toInt reads as 0.
QByteArray Value(DataClient& c, const QByteArray& sql)
{
    const auto rows = c.Rows(sql);
    return rows.empty() || rows[0].empty() ? QByteArray() : rows[0][0].text;
}

TEST(CreditRace, EightClientsShareTheJobCounterAndTakeDistinctCreditNumbers)
{
    TestServer server;
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    DataClient admin;
    ASSERT_TRUE(admin.Connect(server.Port()));
    ASSERT_FALSE(admin.LogIn("ADMIN", "ADMIN").isEmpty());
    constexpr int kClients = 8, kFirst = 97001, kTries = 40;
    // Clients 0, 2, 4 and 6 post credits; 1, 3, 5 and 7 list delivery orders.
    const auto credit = [](int me) { return me % 2 == 0; };
    // Read before the race, because the last check compares the stock with this figure plus one
    // unit for each credit.
    const QByteArray onHand = Value(admin, "SELECT CAST(QTY_ONHAND AS INTEGER) FROM INVENTORY WHERE PROD_UNIQUENUM = 100");
    for (int i = 0; i < kClients; ++i) {
        const QByteArray key = QByteArray::number(kFirst + i);
        const QByteArray type = credit(i) ? "CP" : "DP";
        ASSERT_EQ(admin.Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, "
                             "MUD_UNIQUENUM, MUD_NAME, CUST_UNIQUENUM, SALES_TYPE, TICKET_ID) VALUES (" + key + ", '" +
                             type + "', 'F', 'F', 'F', 1, 10, 'NORTHERN MUD LTD', 20, 'C', 'RACE " + key + "')"),
                  "");
        // A credit's line carries its quantity of 1 on the debit side and a delivery's on the
        // credit side, so a posted credit adds one unit to product 100.
        const QByteArray side = credit(i) ? "DEBITQUANTITY, DEBITALLOCATED" : "CREDITQUANTITY, CREDITALLOCATED";
        ASSERT_EQ(admin.Exec("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, PROD_UNIQUENUM, "
                             "PRODBUY_UNIQUENUM, MUD_UNIQUENUM, MUD_NAME, MUDSTOCK_UNIQUENUM, PROD_NAME, UNITWEIGHT, "
                             "WEIGHT, " + side + ") VALUES (" + key +
                             ", 1, 1, 100, 100, 10, 'NORTHERN MUD LTD', 10, 'BARITE', 40, 40, 1, 1)"),
                  "");
    }
    // Other connections see the tickets only once they are committed.
    ASSERT_EQ(admin.Exec("COMMIT"), "");

    // The barrier is passed twice, before listing and before posting. It waits for eight arrivals
    // both times, so a client that failed must still arrive, or the others would hang; that is why
    // failures are noted and the thread goes on.
    std::barrier sync(kClients);
    // Each thread writes its own element alone, so the vector needs no lock.
    std::vector<std::string> failures(kClients);
    const auto client = [&](int me) {
        DataClient c;
        // Clients 0, 1, 4 and 5 log in as CLERK, the rest as ADMIN, so both users do both kinds of
        // work.
        const QByteArray user = me % 4 < 2 ? "CLERK" : "ADMIN";
        if (!c.Connect(server.Port()) || c.LogIn(user, user).isEmpty()) failures[me] = "no login";
        const QByteArray key = QByteArray::number(kFirst + me);
        const QByteArray list = credit(me) ? "CL" : "DL", prefix = credit(me) ? "C/L" : "P/L";
        sync.arrive_and_wait();
        bool listed = false;
        for (int t = 0; t < kTries && !listed && failures[me].empty(); ++t) {
            const auto job = c.Rows("SELECT * FROM W_NEXT_JOBNO (1)");
            if (!job.empty() && !job[0].empty()) {
                const QByteArray n = job[0][0].text;
                // Job 123 in a credit list gives C/L000123; a number longer than six digits is
                // kept whole.
                const QByteArray id = prefix + QByteArray::number(n.toInt()).rightJustified(6, '0');
                listed = c.Apply({{"UPDATE TICKETS SET TICKET_TYPE = '" + list + "', TICKET_ID = '" + id + "', JOBNO = " +
                                       n + ", POSTED = 'P' WHERE TICKET_UNIQUENUM = " + key,
                                   {}}})
                             .isEmpty() &&
                         c.Exec("COMMIT").isEmpty();
            }
            // Ends the failed attempt's transaction, so the next try asks for a job number afresh.
            if (!listed) c.Exec("ROLLBACK");
        }
        if (!listed && failures[me].empty()) failures[me] = "never listed";
        sync.arrive_and_wait();
        if (!credit(me)) return;
        // The credit ticket: the final post, a number taken, the credit's post.
        bool posted = false;
        for (int t = 0; t < kTries && !posted && failures[me].empty(); ++t) {
            // No row from W_FINAL_POST means no number is asked for: next stays empty and the
            // attempt is rolled back.
            const bool final = !c.Rows("SELECT * FROM W_FINAL_POST (" + key + ", 'CT')").empty();
            const auto next = final ? c.Rows("SELECT * FROM W_GET_NEXT_TICKETNO (1, 10, 'CT', 'T')")
                                    : std::vector<RowCells>{};
            // The steps run left to right and stop at the first failure. Number, post and rental
            // update are committed together or rolled back together, so a lost race leaves no
            // half-posted ticket.
            if (!next.empty() && next[0].size() >= 2 &&
                c.Apply({{"UPDATE TICKETS SET TICKET_NO = " + next[0][0].text + ", TICKET_ID = '" + next[0][1].text +
                              "' WHERE TICKET_UNIQUENUM = " + key,
                          {}}})
                    .isEmpty() &&
                !c.Rows("SELECT * FROM W_CT_POST (" + key + ", 'NORTHERN MUD LTD')").empty() &&
                c.Exec("UPDATE RENTALUNITS SET RENTAL_STATUS = RENTAL_STATUS WHERE RET_TICKET_UNIQUENUM = " + key).isEmpty())
                posted = c.Exec("COMMIT").isEmpty();
            if (!posted) c.Exec("ROLLBACK");
        }
        if (!posted && failures[me].empty()) failures[me] = "never posted";
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) threads.emplace_back(client, i);
    for (std::thread& t : threads) t.join();
    // Comparing the whole vector prints the client that failed and its reason.
    ASSERT_EQ(failures, std::vector<std::string>(kClients));

    std::set<QByteArray> jobs, numbers, ids;
    for (int i = 0; i < kClients; ++i) {
        const QByteArray key = QByteArray::number(kFirst + i);
        const auto row = admin.Rows("SELECT TICKET_TYPE, POSTED, JOBNO, TICKET_NO, TICKET_ID FROM TICKETS WHERE "
                                    "TICKET_UNIQUENUM = " + key);
        ASSERT_EQ(row.size(), 1u) << key.toStdString();
        // A posted credit reads CT and T; a delivery order stays as listed, DL and P.
        EXPECT_EQ(row[0][0].text + row[0][1].text, credit(i) ? "CTT" : "DLP") << key.toStdString();
        jobs.insert(row[0][2].text);
        if (credit(i)) {
            numbers.insert(row[0][3].text);
            ids.insert(row[0][4].text);
        }
    }
    // One set holds the job numbers of both kinds, so a number shared by a credit and a delivery
    // order leaves fewer than eight.
    EXPECT_EQ(jobs.size(), size_t(kClients)) << "a job number given twice across credit lists and pick lists";
    EXPECT_EQ(numbers.size(), size_t(kClients / 2)) << "a credit ticket number given twice";
    EXPECT_EQ(ids.size(), size_t(kClients / 2)) << "a credit ticket id given twice";
    EXPECT_EQ(Value(admin, "SELECT COUNT(DISTINCT TICKET_ID) FROM TICKETS WHERE TICKET_ID LIKE 'C/L%'"),
              Value(admin, "SELECT COUNT(*) FROM TICKETS WHERE TICKET_ID LIKE 'C/L%'"));
    // Four credits of one unit: 500 on hand would become 504. The delivery orders were listed but
    // not posted, and must not change the figure.
    EXPECT_EQ(Value(admin, "SELECT CAST(QTY_ONHAND AS INTEGER) FROM INVENTORY WHERE PROD_UNIQUENUM = 100").toInt(),
              onHand.toInt() + kClients / 2)
        << "returned once per credit";
}

}  // namespace
