// Ticket locks outliving their connection: a server stopped hard runs no disconnect
// trigger, so the locks its clients held are released when it starts again.

#include "DataClient.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

namespace {

// Logs clients in, with the user name as password, to check that a ticket held when the server is
// killed can be locked by another user after a restart.
std::unique_ptr<DataClient> LoggedIn(quint16 port, const QByteArray& user)
{
    auto c = std::make_unique<DataClient>();
    EXPECT_TRUE(c->Connect(port));
    EXPECT_FALSE(c->LogIn(user, user).isEmpty()) << user.toStdString();
    return c;
}

TEST(OrphanTicketLocks, AServerKilledWhileATicketWasHeldFreesItWhenItStartsAgain)
{
    TestServer server(TestServer::RunningEveryStatement());
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
    {
        const auto clerk = LoggedIn(server.Port(), "CLERK");
        ASSERT_EQ(clerk->Exec("EXECUTE PROCEDURE TICKET_LOCK(1001)"), "");
        const auto admin = LoggedIn(server.Port(), "ADMIN");
        const QByteArray refusal = admin->Exec("EXECUTE PROCEDURE TICKET_LOCK(1001)");
        // Proves the hold exists before the kill; otherwise the final lock would succeed for
        // nothing.
        ASSERT_TRUE(refusal.contains("IS EDITING THIS TICKET")) << refusal.toStdString();
        // Both clients are still in scope here, so neither has disconnected first.
        server.Kill();
    }
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    const auto admin = LoggedIn(server.Port(), "ADMIN");
    EXPECT_EQ(admin->Exec("EXECUTE PROCEDURE TICKET_LOCK(1001)"), "") << "the dead connection's hold is gone";
    // Leaves out the lock this connection has just taken.
    const auto rows = admin->Rows("SELECT COUNT(*) FROM TICKETLOCKS WHERE USER_CONNECTION <> CURRENT_CONNECTION");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0][0].text, "0");
}

}  // namespace
