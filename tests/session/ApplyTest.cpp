// The socket's transaction request for several client datasets against a real
// thinserver: memo values travel beside their statements, and a failing statement
// stores nothing and keeps every change log.

#include "SessionSupport.h"

#include "ThinNet/ThinClientDataSet.h"
#include "support/LogInSocket.h"

#include <gtest/gtest.h>

namespace {

// Gives each test its own server, one logged-in socket and three datasets on that socket. exec
// runs statements directly, while notes and stock hold their edits until an apply sends them.
// Members are destroyed in reverse order, so the datasets go before the socket and the socket
// before the server; keep the declarations in this order.
class SocketApply : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
        // server or a login.
        ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
        socket.ConnectAction = caNone;
        bool loggedIn = false;
        LogInSocket(socket, server, QStringLiteral("ADMIN"), &loggedIn);
        ASSERT_TRUE(loggedIn) << server.Log().toStdString();
        exec.Name = QStringLiteral("ThinExec");
        exec.SetThinClientSocket(&socket);
        // Both tables must exist before Setup opens a dataset on them. The check on QTY is the
        // rule that a test breaks on purpose with -1.0.
        exec.ExecuteSQLText(QStringLiteral("CREATE TABLE APPLY_NOTES (ID INTEGER NOT NULL PRIMARY KEY, "
                                           "NOTE BLOB SUB_TYPE TEXT)"));
        exec.ExecuteSQLText(QStringLiteral("CREATE TABLE APPLY_STOCK (ID INTEGER NOT NULL PRIMARY KEY, "
                                           "QTY DOUBLE PRECISION CHECK (QTY >= 0))"));
        Setup(notes, QStringLiteral("ThinNotes"), QStringLiteral("APPLY_NOTES"));
        notes.SQLOptions = SelectOptionBit(soFetchMemos);
        Setup(stock, QStringLiteral("ThinStock"), QStringLiteral("APPLY_STOCK"));
    }
    void Setup(TThinClientDataSet& ds, const QString& name, const QString& table)
    {
        ds.Name = name;
        ds.SetThinClientSocket(&socket);
        // With cached updates a posted record waits in the change log, which the tests read
        // through HasPendingChanges and ChangeLog.
        ds.SetUpdateMethod(umCached);
        ds.UpdateTableName = table;
        ds.PrimeFields = QStringList{QStringLiteral("ID")};
        ds.SetSQL({QStringLiteral("SELECT * FROM ") + table});
        ds.Open();
    }
    QStringList Rows(const QString& table, const QString& column)
    {
        // Reads through a fresh dataset, so the result shows what the server stored and not what
        // notes or stock hold locally. The ORDER BY fixes the order for list comparison; a stock
        // row with ID 1 and QTY 2.5 comes back as "1=2.5".
        TThinClientDataSet c;
        c.Name = QStringLiteral("ThinRead");
        c.SetThinClientSocket(&socket);
        c.SQLOptions = SelectOptionBit(soFetchMemos);
        c.SetSQL({QStringLiteral("SELECT ID, %1 FROM %2 ORDER BY ID").arg(column, table)});
        c.Open();
        QStringList rows;
        for (c.First(); !c.Eof(); c.Next())
            rows << c.FieldByName("ID")->AsString() + u'=' + c.FieldByName(column)->AsString();
        return rows;
    }
    QString TransactionText() const { return socket.Address + QStringLiteral(" Transaction"); }

    TestServer server;
    TThinClientSocket socket;
    TThinClientDataSet exec;
    TThinClientDataSet notes;
    TThinClientDataSet stock;
};

TEST_F(SocketApply, TwoDatasetsInOneTransactionWithAMemo)
{
    // Each part could be damaged on the way: quotes and a word with a colon look like SQL syntax,
    // the line break is CR LF, and the euro sign takes three bytes in UTF-8.
    const QString memo = QString::fromUtf8("first line with 'quotes' and :NOT_A_PARAM\r\n\xe2\x82\xac second");
    notes.AppendRecord({1, memo});
    stock.AppendRecord({1, 2.5});
    // Starts non-empty, so the check below proves that a successful apply clears the text.
    QString error = QStringLiteral("stale");
    socket.ApplyUpdatesForDataSets(TransactionText(), {&notes, &stock}, error, true);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_FALSE(notes.HasPendingChanges());
    EXPECT_FALSE(stock.HasPendingChanges());
    EXPECT_EQ(Rows(QStringLiteral("APPLY_NOTES"), QStringLiteral("NOTE")), QStringList{"1=" + memo});
    EXPECT_EQ(Rows(QStringLiteral("APPLY_STOCK"), QStringLiteral("QTY")), QStringList{QStringLiteral("1=2.5")});

    // One dataset through the single form.
    notes.Edit();
    // The row with ID 1 is already stored, so this change has to travel as an update; a second
    // insert would break the primary key.
    notes.FieldByName("NOTE")->SetAsString(QStringLiteral("changed"));
    notes.Post();
    socket.ApplyUpdatesForDataSet(TransactionText(), &notes, error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("APPLY_NOTES"), QStringLiteral("NOTE")), QStringList{QStringLiteral("1=changed")});
}

// The second dataset's statement breaks a check: nothing of either is stored, both
// change logs stay, and the server's text comes back, also with the login window's
// OnSQLError assigned.
TEST_F(SocketApply, AFailingSecondStatementStoresNothingAndKeepsBothLogs)
{
    for (const bool handler : {false, true}) {
        SCOPED_TRACE(handler ? "with OnSQLError" : "without OnSQLError");
        QStringList shown;
        // The lambda is wrapped in std::function explicitly because the two branches of the
        // conditional need a common type, which a bare lambda and nullptr lack.
        socket.OnSQLError = handler ? std::function<void(TThinClientSocket&, const QString&)>(
                                          [&](TThinClientSocket&, const QString& t) { shown << t; })
                                    : nullptr;
        const int id = handler ? 20 : 10;
        // This row is valid by itself and its dataset comes first in the list, so an empty
        // APPLY_NOTES afterwards shows that the whole transaction was undone.
        notes.AppendRecord({id, QStringLiteral("memo of a failed apply")});
        stock.AppendRecord({id, -1.0});
        QString error;
        socket.ApplyUpdatesForDataSets(TransactionText(), {&notes, &stock}, error, false);
        EXPECT_TRUE(error.contains(QStringLiteral("APPLY_STOCK")) || error.contains(QStringLiteral("CHECK"),
                                                                                   Qt::CaseInsensitive))
            << error.toStdString();
        // The text must arrive without the prefix that marks an error on the wire.
        EXPECT_FALSE(error.startsWith(QStringLiteral("Server Error: "))) << error.toStdString();
        EXPECT_EQ(handler, !shown.isEmpty());
        EXPECT_TRUE(Rows(QStringLiteral("APPLY_NOTES"), QStringLiteral("NOTE")).isEmpty());
        EXPECT_TRUE(Rows(QStringLiteral("APPLY_STOCK"), QStringLiteral("QTY")).isEmpty());
        EXPECT_EQ(notes.ChangeLog()->RecordCount(), 1);
        EXPECT_EQ(stock.ChangeLog()->RecordCount(), 1);

        // Asked to raise, the same failure raises with that text.
        try {
            // This second attempt sends the same two records again, which works only because the
            // first failure left both logs alone.
            socket.ApplyUpdatesForDataSets(TransactionText(), {&notes, &stock}, error, true);
            ADD_FAILURE() << "the failed apply did not raise";
        } catch (const EThinSQLException& e) {
            EXPECT_EQ(e.Message(), error);
            EXPECT_FALSE(error.isEmpty());
        }
        EXPECT_TRUE(notes.HasPendingChanges());
        EXPECT_TRUE(stock.HasPendingChanges());

        // Mended, the kept logs apply in full.
        ASSERT_TRUE(stock.Locate(QStringLiteral("ID"), id, {}));
        stock.Edit();
        // The failed insert is still pending, so the mended value goes out with it: 3 satisfies
        // the check and reads back as "10=3" in the first pass.
        stock.FieldByName("QTY")->SetAsFloat(3);
        stock.Post();
        socket.ApplyUpdatesForDataSets(TransactionText(), {&notes, &stock}, error, true);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(Rows(QStringLiteral("APPLY_NOTES"), QStringLiteral("NOTE")),
                  QStringList{QStringLiteral("%1=memo of a failed apply").arg(id)});
        EXPECT_EQ(Rows(QStringLiteral("APPLY_STOCK"), QStringLiteral("QTY")), QStringList{QStringLiteral("%1=3").arg(id)});
        exec.ExecuteSQLText(QStringLiteral("DELETE FROM APPLY_NOTES"));
        exec.ExecuteSQLText(QStringLiteral("DELETE FROM APPLY_STOCK"));
        // The deletes above went past notes and stock, so both are reopened to drop their local
        // rows before the next pass.
        notes.Close();
        notes.Open();
        stock.Close();
        stock.Open();
    }
}

}  // namespace
