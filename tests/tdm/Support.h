#pragma once
// One thinserver with the demo database for the whole program, a socket logged in as
// ADMIN, the data module on that socket, and the server's SQL errors recorded.

#include "ThinNet/ThinClientDataSet.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "support/LoggedIn.h"

#include <gtest/gtest.h>
#include <memory>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

class TdmServer : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        if (server) return;
        server = &LoggedInTest::Server();
        AtTestProgramEnd(TearDownAll);
        if (!server->IsRunning()) return;
        socket = new TThinClientSocket();
        socket->OnSQLError = [](TThinClientSocket&, const QString& text) { sqlErrors() << text; };
        LogInSocket(*socket, *server, QStringLiteral("ADMIN"));
        dm = new TDM();
        dm->SetThinClientSocket(socket);
    }
    /// Closes the socket at the end of the program (the shared server stops after it).
    static void TearDownAll() {
        delete dm;
        dm = nullptr;
        delete socket;
        socket = nullptr;
        server = nullptr;
    }
    static QStringList& sqlErrors() {
        static QStringList errors;
        return errors;
    }

protected:
    void SetUp() override {
        ASSERT_TRUE(server && server->IsRunning()) << (server ? server->Error().toStdString() : "");
        sqlErrors().clear();
        SQLErrorRaised = false;
        QVN_Login().ThinOpenBusy = false;
        QVN_Login().UserUniqueNum = 1;
        QVN_Login().CurrentHouseUniqueNum = 1;
        QVN_Login().CurrentHouseName = QStringLiteral("NISKU WAREHOUSE");
        QVN_Login().CurrentMudUniqueNum = 10;
        QVN_Login().MudBuySellUniqueNum = 10;
        QVN_Login().CurrentMudName = QStringLiteral("NORTHERN MUD LTD");
        QVN_Login().CurrentTicketUniqueNum = 0;
        QVN_Login().PickedCustomerUniqueNum = 0;
    }
    void TearDown() override {
        for (TThinClientDataSet* d : dm->ClientDataSets())
            if (d->Active()) d->CancelPendingChanges();
    }

    /// One value of a statement run on a scratch dataset.
    static QVariant Scalar(const QString& sql) {
        TThinClientDataSet q;
        q.Name = QStringLiteral("ThinScratch");
        q.SetThinClientSocket(socket);
        q.SetSQLText(sql);
        q.Open();
        return q.Active() && !q.IsEmpty() ? q.Fields()[0]->Value() : QVariant();
    }
    static void Exec(const QString& sql) { ExecSQLAndCommit(sql); }

    static inline TestServer* server = nullptr;
    static inline TThinClientSocket* socket = nullptr;
    static inline TDM* dm = nullptr;
};
