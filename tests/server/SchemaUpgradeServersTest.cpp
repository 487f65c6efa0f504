// Two thinservers of a later version starting at once on a site's earlier database that a
// Firebird server serves: one brings the schema up to date, the other waits for it and
// then serves.  Runs where the tests are given a Firebird server (the fbserver: cases).

#include "DataClient.h"
#include "support/EarlierSchema.h"
#include "support/TestServer.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(SchemaUpgradeServers, OneUpgradesTheOtherWaitsThenBothServe)
{
    if (!TestFirebirdServer().IsSet())
        GTEST_SKIP() << "needs a Firebird server (QVN_TEST_FIREBIRD)";
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("site.fdb"));
    QString error;
    ASSERT_TRUE(RestoreEarlierDatabase(db, &error)) << error.toStdString();
    const QString later = dir.filePath(QStringLiteral("schema"));
    WriteLaterSchema(later);
    qputenv("QVN_SCHEMA_DIR", later.toLocal8Bit());

    TestServer::Options o;
    o.databaseFile = db;
    std::unique_ptr<TestServer> servers[2];
    std::thread starts[2];
    for (int i = 0; i < 2; ++i)
        starts[i] = std::thread([&, i] { servers[i] = std::make_unique<TestServer>(o); });
    for (std::thread& t : starts)
        t.join();
    qunsetenv("QVN_SCHEMA_DIR");

    int upgraded = 0;
    for (auto& s : servers) {
        ASSERT_TRUE(s->IsRunning()) << s->Error().toStdString();
        const QString log = QString::fromLocal8Bit(s->Log());
        if (log.contains(QLatin1String("schema step 2 "))) {
            ++upgraded;
        } else {
            // Both saw the earlier schema at the start; this one waited for the other.
            EXPECT_TRUE(log.contains(QLatin1String("waiting for another thinserver"))) << log.toStdString();
            EXPECT_FALSE(log.contains(QLatin1String("schema step"))) << log.toStdString();
        }
    }
    EXPECT_EQ(upgraded, 1);

    for (auto& s : servers) {
        DataClient c;
        ASSERT_TRUE(c.Connect(s->Port()));
        ASSERT_FALSE(c.LogIn("ADMIN", "ADMIN").isEmpty());
        const auto steps = c.Rows("SELECT MARKS, NOTED FROM UPGRADE_PROBE");
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(steps[0][0].text, "0");
        const auto tickets = c.Rows("SELECT COUNT(*) FROM TICKETS");
        ASSERT_EQ(tickets.size(), 1u);
        EXPECT_EQ(steps[0][1].text, tickets[0][0].text);
    }
}

// A client that comes while a thinserver brings the schema up to date is told to wait,
// not refused; once the server listens, the same login is served.
TEST(SchemaUpgradeServers, ClientMeanwhileIsToldToWait)
{
    if (TestFirebirdServer().IsSet())
        GTEST_SKIP() << "the embedded engine's case; the server's is above";
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("site.fdb"));
    QString error;
    ASSERT_TRUE(RestoreEarlierDatabase(db, &error)) << error.toStdString();
    const QString later = dir.filePath(QStringLiteral("schema"));
    WriteLaterSchema(later);

    QProcess server;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QVN_SCHEMA_DIR"), later);
    server.setProcessEnvironment(env);
    server.start(ThinServerPath(), {QStringLiteral("--database"), db, QStringLiteral("--listen"),
                                    QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QStringLiteral("0")});
    ASSERT_TRUE(server.waitForStarted(10000));
    QByteArray log;
    const auto waitFor = [&](const QRegularExpression& line) {
        QDeadlineTimer deadline(180000);
        while (!deadline.hasExpired() && server.state() == QProcess::Running) {
            server.waitForReadyRead(100);
            log += server.readAllStandardError();
            if (const auto m = line.match(QString::fromLocal8Bit(log)); m.hasMatch())
                return m.captured(1).toUShort();
        }
        return quint16(0);
    };
    const quint16 port = waitFor(QRegularExpression(QStringLiteral("answering on 127.0.0.1:(\\d+) until ready")));
    ASSERT_NE(port, 0) << log.toStdString();

    DataClient early;
    ASSERT_TRUE(early.Connect(port));
    auto login = LoginRequest("CLERK", "CLERK");
    early.Send(login);
    auto reply = early.Receive(20000);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->Token(), ttSQLError);
    EXPECT_TRUE(reply->ReadFieldText().contains("please wait a minute, then log in again"));

    ASSERT_EQ(waitFor(QRegularExpression(QStringLiteral("listening on 127.0.0.1:(\\d+)"))), port) << log.toStdString();
    DataClient later_;
    ASSERT_TRUE(later_.Connect(port));
    EXPECT_FALSE(later_.LogIn("CLERK", "CLERK").isEmpty());
    server.terminate();
    server.waitForFinished();
}

}  // namespace
