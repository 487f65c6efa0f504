// Six clients of one warehouse and mud company posting adjustments at once through real
// thinserver connections, each sending what the adjustment desk sends when it prints:
// the AT number taken and stored first (committed with its apply), then the final post
// committed once.  Every adjustment gets an AT id of its own and the stock moves once
// by each line's signed quantity.

#include "server/DataClient.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <barrier>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(AdjustmentRace, SixAdjustmentsPostedAtOnceTakeDistinctIds)
{
    constexpr int kClients = 6, kFirst = 96001, kTries = 40;
    TestServer server;
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    DataClient admin;
    ASSERT_TRUE(admin.Connect(server.Port()));
    ASSERT_FALSE(admin.LogIn("ADMIN", "ADMIN").isEmpty());
    const auto value = [&](const QByteArray& sql) {
        const auto rows = admin.Rows(sql);
        return rows.empty() || rows[0].empty() ? QByteArray() : rows[0][0].text;
    };
    const auto onHand = [&](int prod) {
        return value("SELECT CAST(QTY_ONHAND * 10 AS INTEGER) FROM INVENTORY WHERE PROD_UNIQUENUM = " +
                     QByteArray::number(prod))
            .toInt();
    };
    const int barite = onHand(100), gel = onHand(101);
    for (int i = 0; i < kClients; ++i) {
        const QByteArray key = QByteArray::number(kFirst + i);
        ASSERT_EQ(admin.Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, "
                             "MUD_UNIQUENUM, TICKET_ID, TICKET_NO, DESCRIPTION) VALUES (" + key +
                             ", 'AP', 'F', 'F', 'F', 1, 10, 'ADJ " + key + "', 0, 'COUNT')"),
                  "");
        for (const QByteArray& line : {QByteArray("1, 100, 'BARITE', 40, 100, 2.5"), QByteArray("2, 101, 'BENTONITE GEL', 40, -40, -1")})
            ASSERT_EQ(admin.Exec("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, PROD_UNIQUENUM, PROD_NAME, "
                                 "UNITWEIGHT, WEIGHT, DEBITQUANTITY, HOUSE_UNIQUENUM, MUD_UNIQUENUM, MUD_NAME, "
                                 "DEBITQUANTITYFLAG, DEBITALLOCATEDFLAG) VALUES (" + key + ", " + line +
                                 ", 1, 10, 'NORTHERN MUD LTD', 0, 1)"),
                      "");
    }
    ASSERT_EQ(admin.Exec("UPDATE TICKETITEMS SET DEBITALLOCATED = DEBITQUANTITY WHERE TICKET_UNIQUENUM BETWEEN " +
                         QByteArray::number(kFirst) + " AND " + QByteArray::number(kFirst + kClients)),
              "");
    ASSERT_EQ(admin.Exec("COMMIT"), "");

    std::barrier sync(kClients);
    std::vector<std::string> failures(kClients);
    const auto client = [&](int me) {
        DataClient c;
        const QByteArray user = me % 2 ? "CLERK" : "ADMIN";
        if (!c.Connect(server.Port()) || c.LogIn(user, user).isEmpty()) failures[me] = "no login";
        const QByteArray key = QByteArray::number(kFirst + me);
        sync.arrive_and_wait();
        bool done = false, numbered = false;
        for (int t = 0; t < kTries && !done && failures[me].empty(); ++t) {
            if (!numbered) {
                const auto next = c.Rows("SELECT * FROM W_GET_NEXT_TICKETNO (1, 10, 'AT', 'T')");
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
            done = c.Exec("BEGIN TRANSACTION").isEmpty() && !c.Rows("SELECT * FROM W_AT_FINAL_POST (" + key + ")").empty() &&
                   c.Exec("COMMIT").isEmpty();
            if (!done) c.Exec("ROLLBACK");
        }
        if (!done && failures[me].empty()) failures[me] = "never posted";
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) threads.emplace_back(client, i);
    for (std::thread& t : threads) t.join();
    ASSERT_EQ(failures, std::vector<std::string>(kClients));

    std::set<QByteArray> ids;
    for (int i = 0; i < kClients; ++i) {
        const QByteArray key = QByteArray::number(kFirst + i);
        const auto row = admin.Rows("SELECT TICKET_TYPE, POSTED, TICKET_ID FROM TICKETS WHERE TICKET_UNIQUENUM = " + key);
        ASSERT_EQ(row.size(), 1u) << key.toStdString();
        EXPECT_EQ(row[0][0].text + row[0][1].text, "ATT") << key.toStdString();
        ids.insert(row[0][2].text);
    }
    EXPECT_EQ(ids.size(), size_t(kClients)) << "an AT id given twice";
    EXPECT_EQ(onHand(100), barite + 25 * kClients) << "+2.5 once each";
    EXPECT_EQ(onHand(101), gel - 10 * kClients) << "-1 once each";
}

}  // namespace
