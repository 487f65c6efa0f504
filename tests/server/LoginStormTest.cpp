// Many PCs logging in under one account at the same moment, over real connections.

#include "DataClient.h"
#include "support/TestServer.h"

#include <QDate>
#include <barrier>
#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(LoginStorm, EveryLoginOfOneUserAtOnceIsVerifiedAndShowsTheLastLogin)
{
    TestServer server;
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    {
        DataClient admin;
        ASSERT_TRUE(admin.Connect(server.Port()) && !admin.LogIn().isEmpty());
        ASSERT_EQ(admin.Exec("UPDATE USERS SET LASTDATETIMEON = '2026-03-04 05:06:07', PREVDATETIMEON = NULL "
                             "WHERE USER_UNIQUENUM = 1001"),
                  QByteArray());
    }
    const double lastLogin = QDate(1899, 12, 30).daysTo(QDate(2026, 3, 4)) + (5 * 3600 + 6 * 60 + 7) / 86400.0;

    constexpr int kClients = 20;
    struct Outcome {
        QByteArray loginInfo;
        RowCells greeting;
    };
    std::vector<Outcome> outcomes(kClients);
    std::barrier start(kClients);
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i)
        threads.emplace_back([&, i] {
            DataClient c;
            const bool connected = c.Connect(server.Port());
            start.arrive_and_wait();
            if (!connected)
                return;
            // Twenty logins of one user queue behind each other's row: on a loaded machine
            // against a Firebird server the last may take longer than one reply usually does.
            outcomes[i].loginInfo = c.LogIn("CLERK", "CLERK", "3.276", 90000);
            // What the greeting shows: the row the client reads right after its login.
            const auto rows = c.Rows("SELECT PREVDATETIMEON FROM USERS WHERE USER_UNIQUENUM = 1001");
            if (rows.size() == 1)
                outcomes[i].greeting = rows[0];
        });
    for (std::thread& t : threads)
        t.join();

    for (int i = 0; i < kClients; ++i) {
        EXPECT_EQ(outcomes[i].loginInfo, QByteArray("1001")) << "client " << i;
        ASSERT_EQ(outcomes[i].greeting.size(), 1u) << "client " << i;
        EXPECT_FALSE(outcomes[i].greeting[0].null) << "client " << i;
        EXPECT_NEAR(outcomes[i].greeting[0].d, lastLogin, 1e-9) << "client " << i;
    }
    EXPECT_FALSE(server.Log().contains("update conflicts")) << server.Log().toStdString();
}

}  // namespace
