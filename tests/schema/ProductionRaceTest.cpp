// Six clients of the tank farm printing production reports at once through real
// thinserver connections, each sending what the production desk sends when its report
// prints: the PR number taken and stored first (committed with its apply), then the final
// post and the delivery post committed once, then the Print pressed again.  Every report
// gets a number and id of its own and the stock moves once by each line's signed quantity.

#include "server/DataClient.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <barrier>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Prepares six unposted three-line tickets over one admin connection, lets six threads number and
// post one ticket each over connections of their own, then compares the stored rows and stock with
// figures read before the start. The threads share the server, the barrier and the failures
// vector, which the main thread reads after joining them. A statement that fails in a clash is
// rolled back and tried again, so a clash alone does not fail the test; running out of tries does.
TEST(ProductionRace, SixReportsPrintedAtOnceTakeDistinctNumbersAndMoveStockOnce)
{
    constexpr int kClients = 6, kFirst = 97001, kTries = 40;
    TestServer server{TestServer::RunningEveryStatement()};
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    DataClient admin;
    ASSERT_TRUE(admin.Connect(server.Port()));
    ASSERT_FALSE(admin.LogIn("ADMIN", "ADMIN").isEmpty());
    const auto value = [&](const QByteArray& sql) {
        const auto rows = admin.Rows(sql);
        return rows.empty() || rows[0].empty() ? QByteArray() : rows[0][0].text;
    };
    // Stock is read in hundredths as an integer, so that a move of -0.8 compares exactly as -80,
    // with no floating-point rounding.
    const auto onHand = [&](int prod) {
        return value("SELECT CAST(QTY_ONHAND * 100 AS INTEGER) FROM INVENTORY WHERE PROD_UNIQUENUM = " +
                     QByteArray::number(prod))
            .toInt();
    };
    // The blend in, the brine and the oil out, as a recipe applied at 2 gives them.
    const int blend = onHand(134), brine = onHand(133), oil = onHand(131);
    for (int i = 0; i < kClients; ++i) {
        const QByteArray key = QByteArray::number(kFirst + i);
        // Each ticket starts with number 0, so a number that was never stored would show up as a
        // repeated 0 in the final count of distinct numbers.
        ASSERT_EQ(admin.Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, "
                             "MUD_UNIQUENUM, MUD_NAME, TICKET_ID, TICKET_NO, SALES_TYPE, CUST_UNIQUENUM) SELECT FIRST 1 " +
                             key + ", 'PP', 'F', 'F', 'F', 2, 12, 'ROCKY DRILLING FLUIDS', 'PP " + key +
                             "', 0, 'C', CUST_UNIQUENUM FROM CUSTOMER_WAREHOUSES WHERE HOUSE_UNIQUENUM = 2"),
                  "");
        int entry = 0;
        // Quantities are kept as text because they are pasted into the SQL, where the sign also
        // makes the line's weight negative: -0.8 gives UNITWEIGHT * -0.8.
        for (const auto& [prod, qty] : {std::pair{134, "2"}, {133, "-0.8"}, {131, "-1.3"}})
            ASSERT_EQ(admin.Exec("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, PROD_UNIQUENUM, "
                                 "MUD_UNIQUENUM, MUD_NAME, PROD_NAME, UNITWEIGHT, WEIGHT, DEBITQUANTITY, DEBITQUANTITYFLAG, "
                                 "DEBITALLOCATED, DEBITALLOCATEDFLAG, RECIPE_UNIQUENUM, RECIPE_QTY, TOTAL_VALUE) SELECT " +
                                 key + ", " + QByteArray::number(++entry) +
                                 ", 2, PROD_UNIQUENUM, 12, 'ROCKY DRILLING FLUIDS', PROD_NAME, UNITWEIGHT, UNITWEIGHT * " +
                                 qty + ", " + qty + ", 0, " + qty + ", 1, 2412, 2, 1 FROM INVENTORY WHERE PROD_UNIQUENUM = " +
                                 QByteArray::number(prod)),
                      "");
    }
    // The clerks print at the tank farm, so they work there.
    ASSERT_EQ(admin.Exec("INSERT INTO WAREHOUSE_USERS (USER_UNIQUENUM, HOUSE_UNIQUENUM, USER_NAME, W_IS_WAREHOUSE) "
                         "VALUES (1001, 2, 'CLERK', 'T')"), "");
    // The clients work over other connections, so the tickets, their lines and the clerk's
    // warehouse must be committed before the threads start.
    ASSERT_EQ(admin.Exec("COMMIT"), "");

    std::barrier sync(kClients);
    // One slot per client, written by that client's thread alone, so no lock is needed. An empty
    // string means success.
    std::vector<std::string> failures(kClients);
    const auto client = [&](int me) {
        DataClient c;
        const QByteArray user = me % 2 ? "CLERK" : "ADMIN";
        if (!c.Connect(server.Port()) || c.LogIn(user, user).isEmpty()) failures[me] = "no login";
        const QByteArray key = QByteArray::number(kFirst + me);
        const auto posted = [&] {
            const auto row = c.Rows("SELECT POSTED FROM TICKETS WHERE TICKET_UNIQUENUM = " + key);
            return !row.empty() && !row[0].empty() && row[0][0].text == "T";
        };
        // A client whose login failed still arrives here. The barrier waits for all six, so an
        // early return above would leave the others blocked for good.
        sync.arrive_and_wait();
        // Numbering is remembered apart from posting: once the number is committed, a failed post
        // is retried without taking a second one.
        bool done = false, numbered = false;
        for (int t = 0; t < kTries && !done && failures[me].empty(); ++t) {
            if (!numbered) {
                const auto next = c.Rows("SELECT * FROM W_GET_NEXT_TICKETNO (2, 12, 'PR', 'T')");
                // The chain stops at the first failure, and numbered turns true after the commit
                // has succeeded. The size check comes first because both the number and the id are
                // read from the row.
                numbered = !next.empty() && next[0].size() >= 2 &&
                           c.Apply({{"UPDATE TICKETS SET TICKET_NO = " + next[0][0].text + ", TICKET_ID = '" +
                                         next[0][1].text + "' WHERE TICKET_UNIQUENUM = " + key,
                                     {}}})
                               .isEmpty() &&
                           c.Exec("COMMIT").isEmpty();
                if (!numbered) {
                    c.Exec("ROLLBACK");
                    // Going round again uses up one of the 40 tries, and posting is not reached
                    // until a number is stored.
                    continue;
                }
            }
            // A posting call that gives no row counts as failed, which skips the commit. The
            // ticket is read back after the commit, so done also requires that POSTED is stored as
            // 'T'.
            done = c.Exec("BEGIN TRANSACTION").isEmpty() && !c.Rows("SELECT * FROM W_PR_FINAL_POST (" + key + ")").empty() &&
                   !c.Rows("SELECT * FROM W_DT_POST (" + key + ", 'ROCKY DRILLING FLUIDS', 0)").empty() &&
                   c.Exec("COMMIT").isEmpty() && posted();
            if (!done) c.Exec("ROLLBACK");
        }
        // Keeps an earlier "no login" message from being overwritten, as the loop never ran for
        // that client.
        if (!done && failures[me].empty()) failures[me] = "never posted";
        // The Print pressed again: the final post finds the report posted and moves nothing.
        if (done && (!c.Exec("BEGIN TRANSACTION").isEmpty() || c.Rows("SELECT * FROM W_PR_FINAL_POST (" + key + ")").empty() ||
                     !c.Exec("COMMIT").isEmpty()))
            failures[me] = "second print refused";
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) threads.emplace_back(client, i);
    // Joining comes before the assertion below: a failed ASSERT leaves the test at once, and
    // destroying a thread that is still joinable ends the whole program.
    for (std::thread& t : threads) t.join();
    ASSERT_EQ(failures, std::vector<std::string>(kClients));

    std::set<QByteArray> ids, numbers;
    for (int i = 0; i < kClients; ++i) {
        const QByteArray key = QByteArray::number(kFirst + i);
        const auto row =
            admin.Rows("SELECT TICKET_TYPE, POSTED, TICKET_ID, TICKET_NO FROM TICKETS WHERE TICKET_UNIQUENUM = " + key);
        ASSERT_EQ(row.size(), 1u) << key.toStdString();
        // Type and flag are checked as one text: "PR" with "T" gives "PRT", so a ticket still of
        // type PP or not posted fails.
        EXPECT_EQ(row[0][0].text + row[0][1].text, "PRT") << key.toStdString();
        ids.insert(row[0][2].text);
        numbers.insert(row[0][3].text);
    }
    EXPECT_EQ(ids.size(), size_t(kClients)) << "a PR id given twice";
    EXPECT_EQ(numbers.size(), size_t(kClients)) << "a PR number given twice";
    // Six reports of +2 make 1200 hundredths. Had one client's second print moved stock again, the
    // rise would be 1400.
    EXPECT_EQ(onHand(134), blend + 200 * kClients) << "+2 once each";
    EXPECT_EQ(onHand(133), brine - 80 * kClients) << "-0.8 once each";
    EXPECT_EQ(onHand(131), oil - 130 * kClients) << "-1.3 once each";
}

}  // namespace
