// Client datasets against a real thinserver: open, packets, apply with its failures,
// texts that could break a statement, types, and the after-post method.

#include "ThinNet/ThinClientDataSet.h"
#include "ThinNet/ThinDesignData.h"
#include "support/LogInSocket.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

// Runs client datasets end to end: a test logs in to its own server, opens a dataset over CDS_T,
// changes rows and checks what the database has stored. SetUp connects the socket and creates the
// table through exec, which tests also use to write rows directly. Setup prepares the dataset
// under test, edits go to its log, and ApplyCachedUpdates sends them, or Post does under
// umAfterPost. Count then asks the server, and reopening the dataset reads the stored rows back.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// QCoreApplication keeps a reference to argc and the argv pointer for as long as it lives, so
// these stand at namespace scope and not inside the function that creates it.
int argcStub = 1;
char argv0[] = "test_cds";
char* argvStub[] = {argv0, nullptr};

// GoogleTest makes a new fixture object for each test, so each starts with its own server, login
// and empty CDS_T. Members are destroyed in reverse order: exec, then the socket, then the server.
class CdsServer : public ::testing::Test {
protected:
    // Creates the application object when none exists yet and does not delete it, so it stays for
    // suites that run later.
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) new QCoreApplication(argcStub, argvStub);
    }
    // A failed ASSERT here keeps the test body from running. The login must be verified before
    // exec sends its first statement. The CHECK on QTY gives the tests a value the server is sure
    // to reject.
    void SetUp() override {
        ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
        bool verified = false;
        LogInSocket(socket, server, QStringLiteral("ADMIN"), &verified);
        ASSERT_TRUE(verified);
        exec.Name = QStringLiteral("ThinExec");
        exec.SetThinClientSocket(&socket);
        exec.ExecuteSQLText(QStringLiteral(
            "CREATE TABLE CDS_T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(200), QTY DOUBLE PRECISION CHECK (QTY >= 0),"
            " D DATE, TS TIMESTAMP, NOTE BLOB SUB_TYPE TEXT)"));
    }
    /// A cached dataset over CDS_T as the forms set one up.
    void Setup(TThinClientDataSet& ds, const QString& sql, TThinUpdateMethod m = umCached) {
        ds.Name = QStringLiteral("ThinT");
        ds.SetThinClientSocket(&socket);
        ds.SetUpdateMethod(m);
        ds.UpdateTableName = QStringLiteral("CDS_T");
        ds.PrimeFields = QStringList{"ID"};
        ds.SetSQL({sql});
    }
    // Asks the database through a dataset of its own, so the answer does not depend on the rows
    // held by the dataset under test. It uses the same connection and so also sees that
    // connection's uncommitted work.
    int Count(const QString& where = QString()) {
        TThinClientDataSet c;
        c.Name = QStringLiteral("ThinCount");
        c.SetThinClientSocket(&socket);
        c.SetSQL({QStringLiteral("SELECT COUNT(*) AS N FROM CDS_T ") + where});
        c.Open();
        return c.FieldByName("N")->AsInteger();
    }

    TestServer server;
    TThinClientSocket socket;
    TThinClientDataSet exec;
};

TEST_F(CdsServer, FailingStatementInTheMiddleOfAnApplyStoresNothingAndKeepsTheEdits) {
    TThinClientDataSet ds;
    Setup(ds, QStringLiteral("SELECT ID, NAME, QTY FROM CDS_T"));
    ds.Open();
    // Row 50 gets QTY -1, which the CHECK refuses, so the failure falls in the middle with good
    // rows before and after it.
    for (int i = 1; i <= 100; ++i)
        ds.AppendRecord({i, QStringLiteral("row %1").arg(i), i == 50 ? -1.0 : i * 0.5});
    try {
        ds.ApplyCachedUpdates(2);
        FAIL() << "the apply should fail";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Transaction Failed! \r\r"))) << e.Message().toStdString();
        EXPECT_FALSE(e.Message().contains(QStringLiteral("Server Error:")));
    }
    EXPECT_EQ(Count(), 0) << "nothing of the failed apply is stored";
    EXPECT_EQ(ds.RecordCount(), 100);
    ASSERT_NE(ds.ChangeLog(), nullptr);
    EXPECT_EQ(ds.ChangeLog()->RecordCount(), 100) << "the change log is kept";
    // Row 50 is still a logged insert. The edit corrects the value it will send, and the second
    // apply sends all 100 rows again, since none of them was stored.
    ASSERT_TRUE(ds.Locate(QStringLiteral("ID"), 50, {}));
    ds.Edit();
    ds.FieldByName("QTY")->SetAsFloat(25);
    ds.Post();
    ds.ApplyCachedUpdates(2);
    EXPECT_EQ(Count(), 100);
    EXPECT_EQ(Count(QStringLiteral("WHERE ID = 50 AND QTY = 25")), 1);
    EXPECT_FALSE(ds.HasPendingChanges());
}

TEST_F(CdsServer, WithOnSQLErrorAFailedApplyStillFailsAndKeepsTheLog) {
    QStringList shown;
    socket.OnSQLError = [&](TThinClientSocket&, const QString& text) { shown << text; };
    TThinClientDataSet ds;
    Setup(ds, QStringLiteral("SELECT ID, QTY FROM CDS_T"));
    ds.Open();
    ds.AppendRecord({1, 1.0});
    ds.AppendRecord({2, -1.0});
    try {
        ds.ApplyCachedUpdates(2);
        FAIL() << "a failed apply must not pass for a success";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Transaction Failed! \r\r"))) << e.Message().toStdString();
    }
    EXPECT_FALSE(shown.isEmpty()) << "the handler still shows the error";
    EXPECT_EQ(ds.ChangeLog()->RecordCount(), 2);
    EXPECT_EQ(Count(), 0);
    // A direct statement throws too, although the handler has shown the error: having OnSQLError
    // set does not turn a failure into success.
    EXPECT_THROW(exec.ExecuteSQLText(QStringLiteral("INSERT INTO CDS_T (ID, QTY) VALUES (9, -9)")), EDatabaseError);
}

// Requests after tsBegin stand or fall together: another connection sees none of them
// before tsCommit, and tsRollback takes back every one, not only the last.
TEST_F(CdsServer, TransactionStepsHoldSeveralRequestsAsOneUnit) {
    TThinClientSocket other;
    bool verified = false;
    LogInSocket(other, server, QStringLiteral("ADMIN"), &verified);
    ASSERT_TRUE(verified);
    auto seenByOther = [&] {
        TThinClientDataSet c;
        c.Name = QStringLiteral("ThinCount");
        c.SetThinClientSocket(&other);
        c.SetSQL({QStringLiteral("SELECT COUNT(*) AS N FROM CDS_T")});
        c.Open();
        return c.FieldByName("N")->AsInteger();
    };
    // The rollback goes first because it leaves the table empty; after a commit, IDs 1 and 2 would
    // exist already and the same inserts would break the primary key.
    for (const bool commit : {false, true}) {
        QString error;
        exec.TransactionStep(tsBegin, &error);
        exec.ExecuteSQLText(QStringLiteral("INSERT INTO CDS_T (ID) VALUES (1)"));
        exec.ExecuteSQLText(QStringLiteral("INSERT INTO CDS_T (ID) VALUES (2)"));
        EXPECT_EQ(Count(), 2) << "the connection sees its own work, commit " << commit;
        EXPECT_EQ(seenByOther(), 0) << "nothing stands before the end, commit " << commit;
        exec.TransactionStep(commit ? tsCommit : tsRollback, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(seenByOther(), commit ? 2 : 0) << "commit " << commit;
        EXPECT_EQ(Count(), commit ? 2 : 0) << "commit " << commit;
    }
}

TEST_F(CdsServer, AnOpenWhoseSQLFailsRaisesNothingAndLeavesTheDatasetUsable) {
    // An error of an open is shown in one of two places: OnSQLError when it is set, otherwise the
    // application's exception handler. Both are tried.
    for (bool handler : {false, true}) {
        QStringList shown;
        if (handler) socket.OnSQLError = [&](TThinClientSocket&, const QString& text) { shown << text; };
        else SetThinApplicationExceptionHandler([&](std::exception_ptr) { shown << QStringLiteral("raised"); });
        TThinClientDataSet ds;
        Setup(ds, QStringLiteral("SELECT NOTHING FROM NO_SUCH_TABLE"));
        EXPECT_NO_THROW(ds.Open()) << handler;
        EXPECT_FALSE(shown.isEmpty()) << "the error is shown, handler " << handler;
        if (handler) EXPECT_FALSE(ds.LastSQLError().isEmpty()) << "and recorded";
        // The same dataset, with its failed statement replaced, must open normally.
        ds.SetSQL({QStringLiteral("SELECT ID FROM CDS_T")});
        EXPECT_NO_THROW(ds.Open());
        EXPECT_TRUE(ds.Active());
        EXPECT_EQ(ds.FieldCount(), 1);
        // Both handlers refer to shown, which ends with this pass of the loop, so they are removed
        // first.
        SetThinApplicationExceptionHandler({});
        socket.OnSQLError = nullptr;
    }
}

TEST_F(CdsServer, TextsThatCouldBreakAStatementTravelByteForByte) {
    const QStringList texts = {
        QStringLiteral("O'Brien's ''quoted'' text"),
        QStringLiteral("a -- comment? ; DROP TABLE CDS_T; --"),
        QStringLiteral("double \"quotes\" and ; semicolons;"),
        QStringLiteral("line one\r\nline two\nline three\rend"),
        QString::fromUtf8("\xc3\xa9\xc3\xa8 \xe2\x82\xac \xf0\x9f\x98\x80 \xe4\xb8\xad\xe6\x96\x87"),
        QStringLiteral("'; DELETE FROM CDS_T WHERE ''='"),
    };
    TThinClientDataSet ds;
    Setup(ds, QStringLiteral("SELECT ID, NAME FROM CDS_T ORDER BY ID"));
    ds.Open();
    for (int i = 0; i < texts.size(); ++i) ds.AppendRecord({i + 1, texts[i]});
    ds.ApplyCachedUpdates(2);
    ds.Close();
    // Reopening reads the rows back from the server; without it the loop would compare the texts
    // with the local copies.
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), texts.size());
    for (int i = 0; i < texts.size(); ++i, ds.Next())
        EXPECT_EQ(ds.FieldByName("NAME")->AsString().toUtf8(), texts[i].toUtf8()) << "row " << i + 1;
    // and again through UPDATE: the logged values in the WHERE and the new ones in SET
    ds.SetUpdateMethod(umCached);
    // With upWhereAll the old NAME goes into the WHERE part, so each text must also match as a
    // comparison value; a mismatch would find no row and fail the apply.
    ds.UpdateMode = upWhereAll;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        ds.Edit();
        ds.FieldByName("NAME")->SetAsString(ds.FieldByName("NAME")->AsString() + QStringLiteral("'x"));
        ds.Post();
    }
    ds.ApplyCachedUpdates(2);
    ds.Close();
    ds.Open();
    for (int i = 0; i < texts.size(); ++i, ds.Next())
        EXPECT_EQ(ds.FieldByName("NAME")->AsString().toUtf8(), (texts[i] + QStringLiteral("'x")).toUtf8()) << "row " << i + 1;
}

TEST_F(CdsServer, NullLoggedValuesFindTheirRowInUpdateAndDelete) {
    exec.ExecuteSQLText(QStringLiteral("INSERT INTO CDS_T (ID, NAME) VALUES (1, NULL)"));
    exec.ExecuteSQLText(QStringLiteral("INSERT INTO CDS_T (ID, NAME) VALUES (2, NULL)"));
    TThinClientDataSet ds;
    Setup(ds, QStringLiteral("SELECT ID, NAME FROM CDS_T ORDER BY ID"));
    // The logged NAME is NULL and is part of the WHERE here, so both the UPDATE and the DELETE
    // have to use IS NULL; = NULL would match no row.
    ds.UpdateMode = upWhereAll;
    ds.Open();
    ds.Edit();
    ds.FieldByName("NAME")->SetAsString("set");
    ds.Post();
    ds.Next();
    ds.Delete();
    ds.ApplyCachedUpdates(2);
    EXPECT_EQ(Count(QStringLiteral("WHERE ID = 1 AND NAME = 'set'")), 1);
    EXPECT_EQ(Count(QStringLiteral("WHERE ID = 2")), 0);
}

TEST_F(CdsServer, AnUpdateThatFindsNoRowFailsTheApply) {
    exec.ExecuteSQLText(QStringLiteral("INSERT INTO CDS_T (ID, NAME) VALUES (1, 'a')"));
    TThinClientDataSet ds;
    Setup(ds, QStringLiteral("SELECT ID, NAME FROM CDS_T"));
    ds.Open();
    // Removes the row behind the dataset's back, so its UPDATE is valid SQL that changes nothing.
    // The apply treats that as a failure and keeps the change in the log.
    exec.ExecuteSQLText(QStringLiteral("DELETE FROM CDS_T"));
    ds.Edit();
    ds.FieldByName("NAME")->SetAsString("b");
    ds.Post();
    EXPECT_THROW(ds.ApplyCachedUpdates(2), EDatabaseError);
    EXPECT_TRUE(ds.HasPendingChanges());
}

TEST_F(CdsServer, AfterPostSendsEachChangeAndUndoesARejectedOne) {
    exec.ExecuteSQLText(QStringLiteral("INSERT INTO CDS_T (ID, NAME, QTY) VALUES (1, 'a', 1)"));
    TThinClientDataSet ds;
    Setup(ds, QStringLiteral("SELECT ID, NAME, QTY FROM CDS_T"), umAfterPost);
    ds.Open();
    ds.Edit();
    ds.FieldByName("NAME")->SetAsString("b");
    ds.Post();
    EXPECT_EQ(Count(QStringLiteral("WHERE NAME = 'b'")), 1);
    ds.Edit();
    ds.FieldByName("QTY")->SetAsFloat(-5);
    // QTY -5 breaks the CHECK: Post throws, and the local row goes back to the 1 that the database
    // still holds.
    EXPECT_THROW(ds.Post(), EDatabaseError);
    EXPECT_EQ(ds.FieldByName("QTY")->AsFloat(), 1.0) << "the rejected change is undone";
    EXPECT_EQ(Count(QStringLiteral("WHERE QTY = 1")), 1);
    ds.Append();
    ds.FieldByName("ID")->SetAsInteger(2);
    ds.Post();
    ds.Delete();
    EXPECT_EQ(Count(), 1);
}

TEST_F(CdsServer, TypesRoundTripThroughApplyAndReopen) {
    TThinClientDataSet ds;
    Setup(ds, QStringLiteral("SELECT ID, QTY, D, TS, NOTE FROM CDS_T"));
    // Without this option NOTE would come back empty, and the comparison of the memo would fail.
    ds.SQLOptions = SelectOptionBit(soFetchMemos);
    ds.Open();
    const QDateTime ts(QDate(1987, 6, 5), QTime(23, 59, 58));
    // The memo carries a 0x02 byte, which ends a value in the row format; a memo may hold it and
    // must come back whole.
    const QString memo = QString::fromUtf8("memo with 'quotes'\r\n\xe2\x82\xac and \x02 bytes");
    ds.AppendRecord({1, 0.125, QDate(2031, 12, 31), ts, memo});
    ds.AppendRecord({2, QVariant(), QVariant(), QVariant(), QVariant()});
    ds.ApplyCachedUpdates(2);
    ds.Close();
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), 2);
    ASSERT_TRUE(ds.Locate("ID", 1, {}));
    EXPECT_EQ(ds.FieldByName("QTY")->AsFloat(), 0.125);
    EXPECT_EQ(ds.FieldByName("D")->AsDateTime().date(), QDate(2031, 12, 31));
    EXPECT_EQ(ds.FieldByName("TS")->AsDateTime(), ts);
    EXPECT_EQ(ds.FieldByName("NOTE")->AsString(), memo);
    ASSERT_TRUE(ds.Locate("ID", 2, {}));
    for (const char* f : {"QTY", "D", "TS", "NOTE"}) EXPECT_TRUE(ds.FieldByName(f)->IsNull()) << f;
}

// One statement text opened again and again on one connection: each open describes the
// columns as they are then, with the memos asked for or not, and after the table changed.
TEST_F(CdsServer, EachOpenOfOneTextDescribesItsOwnOptionsAndColumns) {
    exec.ExecuteSQLText(QStringLiteral("INSERT INTO CDS_T (ID, NOTE) VALUES (1, 'a note')"));
    TThinClientDataSet ds;
    Setup(ds, QStringLiteral("SELECT * FROM CDS_T"));
    // The middle open uses the same text without memos, so a column description remembered from
    // the open before would show up as a note that should be empty.
    for (const bool memos : {true, false, true}) {
        ds.Close();
        ds.SQLOptions = memos ? SelectOptionBit(soFetchMemos) : 0;
        ds.Open();
        ASSERT_EQ(ds.RecordCount(), 1);
        EXPECT_EQ(ds.FieldByName("NOTE")->AsString(), memos ? QStringLiteral("a note") : QString()) << memos;
    }
    // SELECT * stays the same text while the table gains a column, so the reopen has to learn the
    // columns again: EXTRA must appear with its size 7.
    exec.ExecuteSQLText(QStringLiteral("ALTER TABLE CDS_T ADD EXTRA VARCHAR(7)"));
    exec.ExecuteSQLText(QStringLiteral("UPDATE CDS_T SET EXTRA = 'more'"));
    ds.Close();
    ds.Open();
    ASSERT_NE(ds.FindField("EXTRA"), nullptr);
    EXPECT_EQ(ds.FieldByName("EXTRA")->AsString(), QStringLiteral("more"));
    EXPECT_EQ(ds.FieldByName("EXTRA")->Size, 7);
}

// BIGINT is a large-integer field on the client: beyond 32 bits it is read, edited,
// applied and read back whole.
TEST_F(CdsServer, BigintsTravelWholeBothWays) {
    exec.ExecuteSQLText(QStringLiteral("CREATE TABLE CDS_B (ID INTEGER NOT NULL PRIMARY KEY, BIG BIGINT)"));
    TThinClientDataSet ds;
    Setup(ds, QStringLiteral("SELECT ID, BIG FROM CDS_B"));
    // Setup points at CDS_T; the updates have to go to the table that holds BIG.
    ds.UpdateTableName = QStringLiteral("CDS_B");
    ds.Open();
    ASSERT_EQ(ds.FieldByName("BIG")->DataType(), ftLargeint);
    // 3000000000 is above the 32-bit limit of 2147483647, and the later -9000000000000 covers the
    // negative side.
    ds.AppendRecord({1, QVariant(qlonglong(3000000000LL))});
    ds.ApplyCachedUpdates(2);
    ds.Close();
    ds.Open();
    EXPECT_EQ(ds.FieldByName("BIG")->AsLargeInt(), 3000000000LL);
    ds.Edit();
    ds.FieldByName("BIG")->SetAsLargeInt(-9000000000000LL);
    ds.Post();
    ds.ApplyCachedUpdates(2);
    ds.Close();
    ds.Open();
    EXPECT_EQ(ds.FieldByName("BIG")->AsLargeInt(), -9000000000000LL);
}

TEST_F(CdsServer, PacketsFetchWhileScrollingAndStructureOnlyHasNoRows) {
    exec.ExecuteSQLText(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 35) DO BEGIN "
        "INSERT INTO CDS_T (ID) VALUES (:I); I = I + 1; END END"));
    TThinClientDataSet ds;
    Setup(ds, QStringLiteral("SELECT ID FROM CDS_T ORDER BY ID"));
    // 35 rows in packets of 10 arrive as 10, 10, 10 and 5. A cursor above 0 means the server has
    // more to give.
    ds.RowsToReturn = 10;
    ds.Open();
    EXPECT_GT(ds.ServerCursor(), 0);
    EXPECT_EQ(ds.RecordCount(), 10);
    // Six steps from row 1 lead to row 7 of 10; by then the second packet has come and the count
    // is 20.
    for (int i = 0; i < 6; ++i) ds.Next();  // within the last five: the next packet comes
    EXPECT_EQ(ds.RecordCount(), 20);
    while (ds.ServerCursor() > 0) ds.Last();  // each Last fetches one more packet first
    ds.Last();
    EXPECT_EQ(ds.RecordCount(), 35);
    EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), 35);
    ds.Close();
    EXPECT_EQ(ds.ServerCursor(), 0);

    TThinClientDataSet structure;
    Setup(structure, QStringLiteral("SELECT ID, NAME FROM CDS_T"));
    // A limit of 0 asks for the structure alone: the fields are built and the dataset holds no
    // row.
    structure.RowsToReturn = 0;
    structure.Open();
    EXPECT_EQ(structure.FieldCount(), 2);
    EXPECT_EQ(structure.RecordCount(), 0);
}

TEST_F(CdsServer, AWholeResultArrivesInPartsAndAFailurePartWayKeepsNoRows) {
    // Rows of some 200 bytes: 6000 of them are several parts as the server sends them.
    exec.ExecuteSQLText(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 6000) DO BEGIN "
        "INSERT INTO CDS_T (ID, NAME) VALUES (:I, LPAD(:I, 190, '*')); I = I + 1; END END"));
    TThinClientDataSet ds;
    Setup(ds, QStringLiteral("SELECT ID, NAME FROM CDS_T ORDER BY ID"));
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), 6000);
    int expected = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        ++expected;
        if (ds.FieldByName("ID")->AsInteger() != expected) break;
    }
    EXPECT_EQ(expected, 6000) << "every row once, in order";
    ds.Last();
    EXPECT_EQ(ds.FieldByName("NAME")->AsString(), QStringLiteral("6000").rightJustified(190, u'*'));

    // Division by zero at row 5000, after parts have gone out.
    QStringList shown;
    socket.OnSQLError = [&](TThinClientSocket&, const QString& text) { shown << text; };
    TThinClientDataSet failing;
    // ID - 5000 is 0 at row 5000, so 4999 good rows come first. The open must report the error
    // once and drop the rows already received.
    Setup(failing, QStringLiteral("SELECT ID, NAME, 1 / (ID - 5000) AS X FROM CDS_T ORDER BY ID"));
    failing.Open();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("divi"), Qt::CaseInsensitive)) << shown[0].toStdString();
    EXPECT_EQ(failing.RecordCount(), 0) << "no rows of a failed open";
    // The handler refers to the local shown, while the socket belongs to the fixture and outlives
    // it.
    socket.OnSQLError = nullptr;
    EXPECT_EQ(Count(), 6000) << "the connection goes on";
}

TEST_F(CdsServer, ReopenKeepPositionReturnsToTheRow) {
    exec.ExecuteSQLText(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 5) DO BEGIN "
        "INSERT INTO CDS_T (ID) VALUES (:I); I = I + 1; END END"));
    TThinClientDataSet ds;
    Setup(ds, QStringLiteral("SELECT ID FROM CDS_T WHERE ID <= :MAXID ORDER BY ID"));
    ds.ParamByName("MAXID").SetAsInteger(5);
    ds.Open();
    ds.MoveBy(3);
    ds.ReopenKeepPosition();
    EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), 4);
    // The limit of 2 removes ID 4 from the result, so there is no row to return to.
    ds.ParamByName("MAXID").SetAsInteger(2);
    ds.ReopenKeepPosition();
    EXPECT_EQ(ds.RecNo(), 1) << "fewer rows: the position the open left";
}

// Each change is one statement of the apply, named by its text: texts that are equal
// without regard to case stay apart by a blank more each.
TEST_F(CdsServer, EqualStatementsOfAnApplyStayApart) {
    TThinClientDataSet ds;
    Setup(ds, QStringLiteral("SELECT ID, NAME FROM CDS_T"));
    ds.PrimeFields = QStringList{"NAME"};
    ds.Open();
    // Fills indexes 0 to 299 with distinct texts, so the three that are alike come at 300, 301 and
    // 302.
    for (int i = 0; i < 300; ++i) ds.AppendRecord({i, QStringLiteral("row %1").arg(i)});
    ds.AppendRecord({7, QStringLiteral("a")});
    ds.AppendRecord({7, QStringLiteral("a")});
    ds.AppendRecord({7, QStringLiteral("A")});
    const std::unique_ptr<TThinParamList> list = ds.BuildStatementParamList();
    ASSERT_EQ(list->Count(), 303);
    // The statement at 300 keeps its text, 301 gets one blank more and 302 two, although it
    // differs from the others in case. A look-up by name ignores case, so without the blanks it
    // could not tell them apart.
    const QString first = (*list)[300].Name();
    EXPECT_EQ((*list)[301].Name(), first + u' ');
    EXPECT_EQ((*list)[302].Name().toUpper(), first.toUpper() + QStringLiteral("  "));
    EXPECT_EQ(list->FindParam(first.toUpper() + u' '), &(*list)[301]);
}
TEST_F(CdsServer, SettingAStoredProcedureBuildsItsParamsFromTheServer) {
    TThinClientDataSet ds;
    ds.Name = QStringLiteral("ThinProc");
    ds.SetThinClientSocket(&socket);
    // Naming the procedure is enough to fetch its parameters from the server and fill Params; no
    // Open is needed for that.
    ds.SetStoredProcedure(QStringLiteral("RPT_SHARED_COLUMNS"));
    const QString sep(QChar(0x06));
    // Each entry is name, direction and type, each ended by the 0x06 byte. Set against the Params
    // below, direction 1 is ptInput and 2 is ptOutput, and type 1 is ftString.
    EXPECT_EQ(GetStoredProcColumns(&ds), (QStringList{"P_FROM" + sep + "1" + sep + "1" + sep,
                                                      "P_TO" + sep + "1" + sep + "1" + sep,
                                                      "COLS" + sep + "2" + sep + "1" + sep}));
    ASSERT_EQ(ds.Params().Count(), 3);
    const struct { const char* name; TThinParamType type; } want[] = {
        {"P_FROM", ptInput}, {"P_TO", ptInput}, {"COLS", ptOutput}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ds.Params()[i].Name(), QString::fromLatin1(want[i].name)) << i;
        EXPECT_EQ(ds.Params()[i].ParamType(), want[i].type) << want[i].name;
        EXPECT_EQ(ds.Params()[i].DataType(), TThinFieldType::ftString) << want[i].name;
    }
    // the list built is the one the open sends: the procedure runs on it
    ds.ParamByName(QStringLiteral("P_FROM")).SetAsString(QStringLiteral("WAREHOUSES"));
    ds.ParamByName(QStringLiteral("P_TO")).SetAsString(QStringLiteral("WAREHOUSES"));
    ds.Open();
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("COLS"))->AsString().contains(QStringLiteral("HOUSE_UNIQUENUM")));

    TThinClientDataSet none;
    none.Name = QStringLiteral("ThinNoProc");
    none.SetThinClientSocket(&socket);
    // An unknown procedure leaves the parameter list empty.
    none.SetStoredProcedure(QStringLiteral("NO_SUCH_PROCEDURE"));
    EXPECT_EQ(none.Params().Count(), 0);
}

TEST_F(CdsServer, ProviderAndServerMethodLookUpsComeBackEmptyWithoutAnError) {
    TThinClientDataSet ds;
    ds.Name = QStringLiteral("ThinProv");
    ds.SetThinClientSocket(&socket);
    ds.SetProviderName(QStringLiteral("CustomerProvider"));
    EXPECT_EQ(GetProviderDataSet(&ds), QString());
    EXPECT_EQ(GetProviderParams(&ds), QStringList());
    EXPECT_TRUE(ds.ServerDataSet.isEmpty());
    EXPECT_EQ(ds.MetaDataRequest(), mdNormalQuery) << "no server dataset was named";

    TThinClientDataSet method;
    method.Name = QStringLiteral("ThinMethod");
    method.SetThinClientSocket(&socket);
    // Naming a method switches the request to mdBusinessObjects even when no parameters come back,
    // whereas the provider name above left mdNormalQuery in place.
    method.SetServerMethod(QStringLiteral("Stock.Balance"));
    EXPECT_EQ(GetBusObjectParams(&method), QStringList());
    EXPECT_EQ(method.Params().Count(), 0);
    EXPECT_EQ(method.MetaDataRequest(), mdBusinessObjects);
    EXPECT_FALSE(socket.SQLErrorRaised());
    // the connection is still in step: a plain query answers after the look-ups
    EXPECT_EQ(Count(), 0);
}

}  // namespace
