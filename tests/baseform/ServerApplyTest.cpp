// DoApplyUpdates over client datasets on a real thinserver: two changed datasets where
// the second fails.

#include "Support.h"

#include "ThinNet/ThinClientDataSet.h"
#include "app/MyMessages.h"
#include "support/LogInSocket.h"

#include <QThread>

namespace {

// Form with two cached client datasets registered in ClientDataSets, BF_ONE ahead of BF_TWO, so
// that one BtPostClick has to deal with both.
class TServerForm : public TFBase {
public:
    explicit TServerForm(TThinClientSocket* socket) : TFBase("FServerApply")
    {
        const std::pair<TThinClientDataSet*, const char*> sets[] = {{&First, "BF_ONE"}, {&Second, "BF_TWO"}};
        for (const auto& [ds, table] : sets) {
            ds->Name = QString("Thin") + table;
            ds->SetThinClientSocket(socket);
            // Cached edits stay in the dataset's change log until they are applied, which is what
            // HasPendingChanges reports on in the test.
            ds->SetUpdateMethod(umCached);
            ds->UpdateTableName = table;
            ds->PrimeFields = QStringList{"ID"};
            ds->SetSQL({QString("SELECT ID, NAME, QTY FROM ") + table});
            ClientDataSets.Add(ds);
        }
        FormCreate();
    }
    TThinClientDataSet First, Second;
};

}  // namespace

class ServerApply : public BaseFormTest {
protected:
    void SetUp() override
    {
        // Runs first because it resets the session and SQLErrorRaised; after the login it would
        // wipe what the login had set.
        BaseFormTest::SetUp();
        ASSERT_TRUE(Server.IsRunning()) << Server.Error().toStdString();
        bool verified = false;
        LogInSocket(Socket, Server, QStringLiteral("ADMIN"), &verified);
        ASSERT_TRUE(verified);
        Exec.Name = "ThinExec";
        Exec.SetThinClientSocket(&Socket);
        // The CHECK on QTY lets the test choose which row the server refuses: 5.0 passes, -1.0
        // does not.
        for (const char* table : {"BF_ONE", "BF_TWO"})
            Exec.ExecuteSQLText(QString("CREATE TABLE ") + table +
                                " (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), QTY DOUBLE PRECISION CHECK (QTY >= 0))");
    }
    QString StoredName(const QString& table, int id)
    {
        TThinClientDataSet q;
        q.Name = "ThinCheck";
        q.SetThinClientSocket(&Socket);
        q.SetSQL({QString("SELECT NAME FROM %1 WHERE ID = %2").arg(table).arg(id)});
        q.Open();
        return q.IsEmpty() ? QString("<none>") : q.FieldByName("NAME")->AsString();
    }
    // Members are destroyed in reverse order, so Exec and Socket go before the server they talk
    // to.
    TestServer Server;
    TThinClientSocket Socket;
    TThinClientDataSet Exec;
};

TEST_F(ServerApply, SecondOfTwoFailsFirstIsStoredSecondKeepsItsChangeLog)
{
    TServerForm form(&Socket);
    form.First.Open();
    form.Second.Open();
    form.First.AppendRecord({1, "A|B   C ", 5.0});
    form.Second.AppendRecord({2, "NEGATIVE", -1.0});
    TMessageBoxRecorder boxes;
    form.BtPostClick();

    // The pipe is stored as a dash, the three spaces shrink to one and the trailing space is
    // dropped.
    EXPECT_EQ(StoredName("BF_ONE", 1), "A-B C");
    EXPECT_FALSE(form.First.HasPendingChanges());
    EXPECT_EQ(StoredName("BF_TWO", 2), "<none>");
    EXPECT_TRUE(form.Second.HasPendingChanges());
    EXPECT_EQ(form.Second.RecordCount(), 1);
    EXPECT_TRUE(SQLErrorRaised);
    ASSERT_FALSE(LastServerError.isEmpty());
    // The server's own sentence, without the field part, shown once as an error.
    const int cut = int(LastServerError.indexOf("for field"));
    // With "for field" at index 30 the first 30 characters are expected; without it, at most 4095.
    const QString shown = cut >= 0 ? LastServerError.left(cut) : LastServerError.left(4095);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].Text, shown);
    EXPECT_EQ(boxes.Calls()[0].DialogType, mtError);

    // Corrected, the second posts on its own.
    form.Second.Edit();
    // The refused row is still in the dataset, so editing it to satisfy the CHECK is enough;
    // nothing is appended again.
    form.Second.FieldByName("QTY")->SetAsFloat(1.0);
    form.Second.Post();
    form.BtPostClick();
    // The first click left this flag true, so a successful post must clear it.
    EXPECT_FALSE(SQLErrorRaised);
    EXPECT_EQ(StoredName("BF_TWO", 2), "NEGATIVE");
    EXPECT_FALSE(form.NeedToPost());
}
