// Eight clients posting field transfers at once through real thinserver connections,
// each sending what the field-transfer desk's posting routine sends when its print is
// confirmed: every transfer gets a number and id of its own, posts once, and the
// warehouse's stock never moves.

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

// An admin session seeds eight unposted tickets, eight threads then post one each over their own
// connections, and the admin reads the outcome after all have ended.
TEST(FieldTransferRace, EightClientsPostingTransfersAtOnceTakeDistinctNumbers)
{
    TestServer server;
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    DataClient admin;
    ASSERT_TRUE(admin.Connect(server.Port()));
    ASSERT_FALSE(admin.LogIn("ADMIN", "ADMIN").isEmpty());
    // Gives the first cell of the first row, or an empty array when there is no row or no cell.
    const auto value = [&admin](const QByteArray& sql) {
        const auto rows = admin.Rows(sql);
        return rows.empty() || rows[0].empty() ? QByteArray() : rows[0][0].text;
    };
    // Client i works on ticket 97001 + i, so the eight keys run to 97008. The limit on tries ends
    // a lasting refusal as a failure instead of a hang.
    constexpr int kClients = 8, kFirst = 97001, kTries = 40;
    const QByteArray stock = value("SELECT CAST(SUM(QTY_ONHAND) AS NUMERIC(18,4)) || ' ' || "
                                   "CAST(SUM(QTY_ALLOCATED) AS NUMERIC(18,4)) FROM INVENTORY");
    for (int i = 0; i < kClients; ++i) {
        const QByteArray key = QByteArray::number(kFirst + i);
        ASSERT_EQ(admin.Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, "
                             "MUD_UNIQUENUM, MUD_NAME, CUST_UNIQUENUM, SALES_TYPE, SOLDTOSITE_UNIQUENUM, "
                             "SHIPTOSITE_UNIQUENUM, TICKET_ID) VALUES (" + key +
                             ", 'FP', 'F', 'F', 'F', 1, 10, 'NORTHERN MUD LTD', 20, 'W', 201, 204, 'RACE " + key + "')"),
                  "");
        ASSERT_EQ(admin.Exec("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, PROD_UNIQUENUM, "
                             "PRODBUY_UNIQUENUM, MUD_UNIQUENUM, MUD_NAME, MUDSTOCK_UNIQUENUM, PROD_NAME, UNITWEIGHT, "
                             "WEIGHT, DEBITQUANTITY, DEBITALLOCATED) VALUES (" + key +
                             ", 1, 1, 100, 100, 10, 'NORTHERN MUD LTD', 10, 'BARITE', 40, 40, 1, 1)"),
                  "");
    }
    // Uncommitted rows are invisible to other connections, so the clients could not find their
    // tickets without this.
    ASSERT_EQ(admin.Exec("COMMIT"), "");

    std::barrier sync(kClients);
    // One slot per client, sized before the threads start: each thread writes its own element, so
    // no lock is needed.
    std::vector<std::string> failures(kClients);
    const auto client = [&](int me) {
        DataClient c;
        const QByteArray user = me % 2 ? "CLERK" : "ADMIN";
        if (!c.Connect(server.Port()) || c.LogIn(user, user).isEmpty()) failures[me] = "no login";
        const QByteArray key = QByteArray::number(kFirst + me);
        // The barrier waits for all eight, so a client whose login failed must still arrive here.
        // Returning early would leave the others waiting for good.
        sync.arrive_and_wait();
        // A refused try is printed again, as the user presses Print again.
        bool posted = false;
        for (int t = 0; t < kTries && !posted && failures[me].empty(); ++t) {
            // Each step runs only if the one before it succeeded: final post, next number, number
            // and id written to the ticket, transfer post, commit. No rows, or an error text,
            // counts as a refusal.
            const bool final = !c.Rows("SELECT * FROM W_FINAL_POST (" + key + ", 'FT')").empty();
            const auto next = final ? c.Rows("SELECT * FROM W_GET_NEXT_TICKETNO (1, 10, 'FT', 'T')")
                                    : std::vector<RowCells>{};
            if (!next.empty() && next[0].size() >= 2 &&
                c.Apply({{"UPDATE TICKETS SET TICKET_NO = " + next[0][0].text + ", TICKET_ID = '" + next[0][1].text +
                              "' WHERE TICKET_UNIQUENUM = " + key,
                          {}}})
                    .isEmpty() &&
                !c.Rows("SELECT * FROM W_FT_POST (" + key + ", 'NORTHERN MUD LTD')").empty())
                posted = c.Exec("COMMIT").isEmpty();
            // Undoes a half-done try, so the next one starts from the ticket as it was seeded.
            if (!posted) c.Exec("ROLLBACK");
        }
        if (!posted && failures[me].empty()) failures[me] = "never posted";
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) threads.emplace_back(client, i);
    for (std::thread& t : threads) t.join();
    // Compared with eight empty texts, so a mismatch prints which client failed and why.
    ASSERT_EQ(failures, std::vector<std::string>(kClients));

    std::set<QByteArray> numbers, ids;
    for (int i = 0; i < kClients; ++i) {
        const QByteArray key = QByteArray::number(kFirst + i);
        const auto row = admin.Rows("SELECT TICKET_TYPE, POSTED, TICKET_NO, TICKET_ID FROM TICKETS WHERE TICKET_UNIQUENUM = " +
                                    key);
        ASSERT_EQ(row.size(), 1u) << key.toStdString();
        // The seeded type FP has become FT and POSTED has gone from F to T, which joined read FTT.
        EXPECT_EQ(row[0][0].text + row[0][1].text, "FTT") << key.toStdString();
        numbers.insert(row[0][2].text);
        ids.insert(row[0][3].text);
    }
    // A set drops duplicates, so two clients sharing one number would leave seven.
    EXPECT_EQ(numbers.size(), size_t(kClients)) << "a transfer number given twice";
    EXPECT_EQ(ids.size(), size_t(kClients)) << "a transfer id given twice";
    EXPECT_EQ(value("SELECT CAST(SUM(QTY_ONHAND) AS NUMERIC(18,4)) || ' ' || CAST(SUM(QTY_ALLOCATED) AS NUMERIC(18,4)) "
                    "FROM INVENTORY"),
              stock)
        << "transfers move no warehouse stock";
}

}  // namespace
