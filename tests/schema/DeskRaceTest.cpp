// Eight clients listing and posting delivery orders at once through real thinserver
// connections, each sending what the order desk sends when its pick list and then its
// delivery ticket print: every pick list gets a job number and "P/L" id of its own, every
// ticket a number and id of its own, and the stock moves once per ticket.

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

// Seeds one unposted ticket per client, then runs a thread with its own connection for each, first
// through listing and then through posting. A barrier before each phase makes the clients start it
// together, so that their transactions overlap. Each phase retries in a fresh transaction until
// its commit succeeds or its tries run out. The threads only record failures; the checks on
// numbers and stock run over the admin connection once all have joined.
class DeskRace : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<TestServer>();
        ASSERT_TRUE(server->IsRunning()) << server->Error().toStdString();
        admin = std::make_unique<DataClient>();
        ASSERT_TRUE(admin->Connect(server->Port()));
        ASSERT_FALSE(admin->LogIn("ADMIN", "ADMIN").isEmpty());
    }
    // Takes the first cell of the first row. A result with no rows gives an empty array, which
    // toInt() turns into 0.
    QByteArray Value(DataClient& c, const QByteArray& sql)
    {
        const auto rows = c.Rows(sql);
        return rows.empty() || rows[0].empty() ? QByteArray() : rows[0][0].text;
    }

    // Declared before admin, so it is destroyed after it: the connection closes while the server
    // still exists.
    std::unique_ptr<TestServer> server;
    std::unique_ptr<DataClient> admin;
};

TEST_F(DeskRace, EightClientsListingAndPostingAtOnceTakeDistinctNumbers)
{
    constexpr int kClients = 8, kFirst = 96001, kTries = 40;
    // Both stock figures are read before the tickets go in, so the closing checks compare against
    // stock that none of these tickets has touched.
    const QByteArray onHand = Value(*admin, "SELECT CAST(QTY_ONHAND AS INTEGER) FROM INVENTORY WHERE PROD_UNIQUENUM = 100");
    const QByteArray allocated =
        Value(*admin, "SELECT CAST(QTY_ALLOCATED AS INTEGER) FROM INVENTORY WHERE PROD_UNIQUENUM = 100");
    // Keys run from 96001 to 96008, one ticket per client, each with a single line for one unit of
    // product 100.
    for (int i = 0; i < kClients; ++i) {
        const QByteArray key = QByteArray::number(kFirst + i);
        ASSERT_EQ(admin->Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, "
                              "MUD_UNIQUENUM, MUD_NAME, CUST_UNIQUENUM, SALES_TYPE, TICKET_ID) VALUES (" + key +
                              ", 'DP', 'F', 'F', 'F', 1, 10, 'NORTHERN MUD LTD', 20, 'C', 'RACE " + key + "')"),
                  "");
        ASSERT_EQ(admin->Exec("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, PROD_UNIQUENUM, "
                              "PRODBUY_UNIQUENUM, MUD_UNIQUENUM, MUD_NAME, MUDSTOCK_UNIQUENUM, PROD_NAME, UNITWEIGHT, "
                              "WEIGHT, CREDITQUANTITY, CREDITALLOCATED) VALUES (" + key +
                              ", 1, 1, 100, 100, 10, 'NORTHERN MUD LTD', 10, 'BARITE', 40, 40, 1, 1)"),
                  "");
    }
    // The clients work on other connections and can see these tickets only once they are
    // committed.
    ASSERT_EQ(admin->Exec("COMMIT"), "");

    // Every thread must arrive twice, even one that failed to log in, or the others would wait
    // forever. That is why a failure is noted and the thread carries on to the end.
    std::barrier sync(kClients);
    // Each thread writes only its own element and the main thread reads after the joins, so no
    // lock is needed.
    std::vector<std::string> failures(kClients);
    const auto client = [&](int me) {
        DataClient c;
        const QByteArray user = me % 2 ? "CLERK" : "ADMIN";
        if (!c.Connect(server->Port()) || c.LogIn(user, user).isEmpty()) failures[me] = "no login";
        const QByteArray key = QByteArray::number(kFirst + me);
        sync.arrive_and_wait();
        // The pick list: a job number in the transaction that lists the ticket.  A refused
        // try is printed again, as the user presses Print again.
        bool listed = false;
        for (int t = 0; t < kTries && !listed && failures[me].empty(); ++t) {
            const auto job = c.Rows("SELECT * FROM W_NEXT_JOBNO (1)");
            if (!job.empty() && !job[0].empty()) {
                const QByteArray n = job[0][0].text;
                // Pads the number to six digits: job 42 becomes P/L000042.
                const QByteArray id = "P/L" + QByteArray::number(n.toInt()).rightJustified(6, '0');
                // An empty reply means success, so the commit is sent only if the update went
                // through.
                listed = c.Apply({{"UPDATE TICKETS SET TICKET_TYPE = 'DL', TICKET_ID = '" + id + "', JOBNO = " + n +
                                       ", POSTED = 'P' WHERE TICKET_UNIQUENUM = " + key,
                                   {}}})
                             .isEmpty() &&
                         c.Exec("COMMIT").isEmpty();
            }
            // Also reached when the commit itself fails; the next try then starts a new
            // transaction and asks for a new job number.
            if (!listed) c.Exec("ROLLBACK");
        }
        if (!listed && failures[me].empty()) failures[me] = "never listed";
        // Holds posting back until every client has finished or given up listing.
        sync.arrive_and_wait();
        // The delivery ticket: the final post, a number taken, the post of the stock.
        bool posted = false;
        for (int t = 0; t < kTries && !posted && failures[me].empty(); ++t) {
            // The final post, the number, the ticket update and the stock post share one
            // transaction. If any step is refused, the rollback undoes them all, so a retry cannot
            // ship the same ticket twice.
            const bool final = !c.Rows("SELECT * FROM W_FINAL_POST (" + key + ", 'DT')").empty();
            const auto next = final ? c.Rows("SELECT * FROM W_GET_NEXT_TICKETNO (1, 10, 'DT', 'T')")
                                    : std::vector<RowCells>{};
            if (!next.empty() && next[0].size() >= 2 &&
                c.Apply({{"UPDATE TICKETS SET TICKET_NO = " + next[0][0].text + ", TICKET_ID = '" + next[0][1].text +
                              "' WHERE TICKET_UNIQUENUM = " + key,
                          {}}})
                    .isEmpty() &&
                !c.Rows("SELECT * FROM W_DT_POST (" + key + ", 'NORTHERN MUD LTD', 0)").empty())
                posted = c.Exec("COMMIT").isEmpty();
            if (!posted) c.Exec("ROLLBACK");
        }
        if (!posted && failures[me].empty()) failures[me] = "never posted";
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) threads.emplace_back(client, i);
    for (std::thread& t : threads) t.join();
    // Compares with eight empty strings, so a mismatch prints which client failed and at which
    // phase.
    ASSERT_EQ(failures, std::vector<std::string>(kClients));

    std::set<QByteArray> jobs, lists, numbers, ids;
    for (int i = 0; i < kClients; ++i) {
        const QByteArray key = QByteArray::number(kFirst + i);
        const auto row = admin->Rows("SELECT TICKET_TYPE, POSTED, JOBNO, TICKET_NO, TICKET_ID FROM TICKETS WHERE "
                                     "TICKET_UNIQUENUM = " + key);
        ASSERT_EQ(row.size(), 1u) << key.toStdString();
        // Type DT followed by POSTED T.
        EXPECT_EQ(row[0][0].text + row[0][1].text, "DTT") << key.toStdString();
        jobs.insert(row[0][2].text);
        numbers.insert(row[0][3].text);
        ids.insert(row[0][4].text);
    }
    // A set drops duplicates, so two clients sharing a number would leave seven entries instead of
    // eight.
    EXPECT_EQ(jobs.size(), size_t(kClients)) << "a job number given twice";
    EXPECT_EQ(numbers.size(), size_t(kClients)) << "a ticket number given twice";
    EXPECT_EQ(ids.size(), size_t(kClients)) << "a ticket id given twice";
    EXPECT_EQ(Value(*admin, "SELECT COUNT(DISTINCT TICKET_ID) FROM TICKETS WHERE TICKET_ID LIKE 'P/L%'"),
              Value(*admin, "SELECT COUNT(*) FROM TICKETS WHERE TICKET_ID LIKE 'P/L%'"))
        << "two tickets under one pick list id";
    // One unit per ticket: a stock of 100 would have to end at 92.
    EXPECT_EQ(Value(*admin, "SELECT CAST(QTY_ONHAND AS INTEGER) FROM INVENTORY WHERE PROD_UNIQUENUM = 100").toInt(),
              onHand.toInt() - kClients)
        << "shipped once each";
    EXPECT_EQ(Value(*admin, "SELECT CAST(QTY_ALLOCATED AS INTEGER) FROM INVENTORY WHERE PROD_UNIQUENUM = 100"), allocated)
        << "each allocation ended when its ticket shipped";
}

}  // namespace
