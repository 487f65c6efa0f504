#pragma once
// The logged-in fixture every window test starts from: one thinserver on the demo
// database for the whole test program, a scratch settings file, and a session logged in
// as a demo user (ADMIN, CLERK, MUDCO, CUSTOMER; the password is the user name) the way
// the login window does it.

#include "app/DM.h"
#include "app/Session.h"
#include "support/LogInSocket.h"
#include "support/RoadKind.h"

#include <QString>
#include <gtest/gtest.h>
#include <memory>

class LoggedInTest : public ::testing::Test {
public:
    /// The program's one demo-database server: started on first use, stopped when the
    /// shared test main ends the program.
    static TestServer& Server();

protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override { LogOff(); }

    /// Logs user in (password: the user name when empty) as the login window does: the reply's marker, the USERS row, the
    /// data module on the socket. ADMIN stands for the road's user (RoadLoginName: QVN_TEST_LOGIN).
    /// Wrap the call in ASSERT_NO_FATAL_FAILURE to stop a
    /// test whose login failed.
    void Login(const QString& user, const QString& password = QString());
    /// Closes what Login opened and leaves no session installed; a fixture that opens
    /// windows on the session closes them first, then calls this.
    virtual void LogOff();
    /// Runs a statement of the test's own set-up (a row the road starts from, a fault it
    /// plants) and commits it.  As ADMIN on the road's own connection; as a lower kind on
    /// a connection of the database's owner, since what a set-up writes is not the road's
    /// work and its user may not write it.  A refused statement fails the test.
    void AsOwner(const QString& sql);
    /// The connection AsOwner sends on, for a set-up a statement text cannot carry (a blob).
    TThinClientSocket* OwnerSocket();
    /// Gives the session the rights the menu gives on choosing its current warehouse
    /// (Session->CurrentHouseUniqueNum): the staff right and the edit rights, read from the
    /// warehouse, the user's link to it and the user's own flags.
    void ChooseWarehouseRights();
    /// The socket Login logs in; a test that records the frames returns its own kind.
    virtual std::unique_ptr<TThinClientSocket> MakeSocket();

    std::unique_ptr<TQVN_Session> Session;
    std::unique_ptr<TThinClientSocket> Socket;
    std::unique_ptr<TDM> Dm;

private:
    std::unique_ptr<TThinClientSocket> FOwnerSocket;
};
