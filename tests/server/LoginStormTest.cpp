// Many PCs logging in under one account at the same moment, over real connections.

#include "DataClient.h"
#include "support/TestServer.h"

#include <QDate>
#include <QDateTime>
#include <barrier>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(LoginStorm, EveryLoginOfOneUserAtOnceIsVerifiedAndShowsTheLastLogin)
{
    TestServer server(TestServer::RunningEveryStatement());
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
        QByteArray stampError = "not run";
    };
    // Days since 1899-12-30 as timestamps travel; a second of slack either side.
    const auto dayNumber = [](const QDateTime& t) {
        return QDate(1899, 12, 30).daysTo(t.date()) + t.time().msecsSinceStartOfDay() / 86400000.0;
    };
    const double before = dayNumber(QDateTime::currentDateTime()) - 1.0 / 86400;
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
            // The client then stamps this login itself, as a lone statement and a commit:
            // it writes the row every other login of the user is writing too.
            outcomes[i].stampError =
                c.Exec("UPDATE USERS SET LASTDATETIMEON = localtimestamp WHERE USER_UNIQUENUM = 1001") +
                c.Exec("COMMIT RETAIN");
        });
    for (std::thread& t : threads)
        t.join();

    const double after = dayNumber(QDateTime::currentDateTime()) + 1.0 / 86400;

    // The first login to commit sees the seeded time; a later one may see the stamp of
    // a login that finished before it, never anything else.
    int seeded = 0;
    for (int i = 0; i < kClients; ++i) {
        EXPECT_EQ(outcomes[i].loginInfo, QByteArray("1001")) << "client " << i;
        EXPECT_EQ(outcomes[i].stampError, QByteArray()) << "client " << i;
        ASSERT_EQ(outcomes[i].greeting.size(), 1u) << "client " << i;
        EXPECT_FALSE(outcomes[i].greeting[0].null) << "client " << i;
        const double shown = outcomes[i].greeting[0].d;
        if (std::abs(shown - lastLogin) < 1e-9)
            ++seeded;
        else
            EXPECT_TRUE(shown >= before && shown <= after) << "client " << i << " shows " << shown;
    }
    EXPECT_GE(seeded, 1);
    DataClient check;
    ASSERT_TRUE(check.Connect(server.Port()) && !check.LogIn().isEmpty());
    const auto stamped = check.Rows("SELECT LASTDATETIMEON FROM USERS WHERE USER_UNIQUENUM = 1001");
    ASSERT_EQ(stamped.size(), 1u);
    EXPECT_TRUE(stamped[0][0].d >= before && stamped[0][0].d <= after) << stamped[0][0].d;
    EXPECT_FALSE(server.Log().contains("update conflicts")) << server.Log().toStdString();
}

}  // namespace
