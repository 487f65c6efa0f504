// The SQL workbench against a real thinserver: log in, tables, the fields of a table, SQL
// into the result grid, the field list's FastFields, and what a wrong port or password gives.

#include "ThinPopulateForm.h"
#include "platform/ui/PageControl.h"
#include "support/TestServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTcpServer>
#include <QThread>
#include <gtest/gtest.h>

// Google Test finds PrintTo through the namespace of its argument. Qt can be built inside a
// namespace of its own, so the overload has to be declared in the same one as QString.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// The names go in with a blank on each side, next to the blanks already around the star, hence the
// double blanks expected. The first star is replaced whatever its role, even inside COUNT(*), and
// an empty name list leaves just the blanks.
TEST(ExpandSelectStar, OnlyTheFirstStarBecomesTheFieldNames) {
    const struct {
        const char* sql;
        QStringList names;
        const char* expanded;
    } cases[] = {
        {"SELECT * FROM WAREHOUSES", {"HOUSE_UNIQUENUM", "HOUSE_NAME"},
         "SELECT  HOUSE_UNIQUENUM, HOUSE_NAME  FROM WAREHOUSES"},
        {"SELECT * FROM T WHERE QTY = 2*3", {"A"}, "SELECT  A  FROM T WHERE QTY = 2*3"},
        {"select *, 1 from t", {"X"}, "select  X , 1 from t"},
        {"SELECT COUNT(*) FROM T", {"N"}, "SELECT COUNT( N ) FROM T"},
        {"SELECT A FROM T", {"A"}, "SELECT A FROM T"},
        {"SELECT * FROM T", {}, "SELECT    FROM T"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandSelectStar(QString::fromLatin1(c.sql), c.names), QString::fromLatin1(c.expanded)) << c.sql;
}

// Calls the form's click methods directly and collects, in order, the messages it reports. Each
// test gets a form of its own, so no login or result carries over.
class ThinSqlBench : public ::testing::Test {
protected:
    void SetUp() override {
        form.OnMessage = [this](const QString& text) { messages << text; };
    }
    // Only fills in the edits; nothing connects before BtConnectClick.
    void Fill(const QString& host, quint16 port, const QString& user, const QString& password) {
        form.EdHost->setText(host);
        form.EdPort->setText(QString::number(port));
        form.EdUser->setText(user);
        form.EdPassword->setText(password);
    }
    TThinPopulateForm form;
    QStringList messages;
};

TEST_F(ThinSqlBench, NoServerOnThePortGivesTheMessage) {
    // Lets the system pick a free port and gives it up again, since a fixed number might be in use
    // on the machine running the test.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();  // a port where nothing listens
    Fill(QStringLiteral("127.0.0.1"), port, QStringLiteral("ADMIN"), QStringLiteral("ADMIN"));
    EXPECT_FALSE(form.BtConnectClick());
    // Compares the whole list, so a second message would fail the test as well. The line break
    // inside the text is a bare carriage return.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Unable to Connect to 127.0.0.1 Port %1\rIs there an ThinServer running?")
                                        .arg(port)});
    EXPECT_FALSE(form.LoggedIn());
}

// One session whose steps build on each other: the field pages need a located table, and the field
// list needs the columns of the last result. Moving a step changes what the later ones find.
TEST_F(ThinSqlBench, LogsInListsTablesFieldsAndRunsSQL) {
    TestServer server;
    ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();

    // a refused login is reported and the tool stays
    Fill(server.Host(), server.Port(), QStringLiteral("ADMIN"), QStringLiteral("wrong"));
    EXPECT_FALSE(form.BtConnectClick());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Bad Login Attempt"))) << messages[0].toStdString();
    // Later checks compare the whole list or its size, so it is emptied once an expected message
    // has been seen.
    messages.clear();

    Fill(server.Host(), server.Port(), QStringLiteral("ADMIN"), QStringLiteral("ADMIN"));
    ASSERT_TRUE(form.BtConnectClick()) << messages.join(u'|').toStdString();
    EXPECT_TRUE(form.EdPassword->text() == QStringLiteral("ADMIN")) << "the edit is the user's";

    // tables, then the fields of TICKETS with the page's caption
    EXPECT_EQ(form.PageControl->ActivePage(), form.PageTables);
    // The current row of MetaDataSet decides which table the other pages describe, so it has to be
    // positioned before the page is switched.
    ASSERT_TRUE(form.MetaDataSet.Locate(QStringLiteral("TABLE_NAME"), QStringLiteral("TICKETS"), {}));
    form.PageControl->SetActivePage(form.PageFields);
    EXPECT_EQ(form.PageFields->Caption(), QStringLiteral("Fields [TICKETS]"));
    EXPECT_EQ(form.PagePrimeKeys->Caption(), QStringLiteral("Prime Keys [TICKETS]"));
    EXPECT_TRUE(form.FieldsDataSet.Active());
    EXPECT_TRUE(form.FieldsDataSet.Locate(QStringLiteral("FIELD_NAME"), QStringLiteral("TICKET_UNIQUENUM"), {}));
    EXPECT_TRUE(form.FieldsDataSet.Locate(QStringLiteral("FIELD_NAME"), QStringLiteral("TICKET_ID"), {}));

    // The Fields page is still active here, and that is what makes the call refuse.
    form.BuildQueryFromTableClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Click on a Table!")}) << "refused outside the Tables page";
    messages.clear();

    // SQL: at most the row count typed, then all of them
    form.SQLMemo->setPlainText(QStringLiteral("SELECT * FROM WAREHOUSES"));
    // The table has two demo rows, so a limit of 1 cuts the result short and 100 does not.
    form.EdMaxRows->setValue(1);
    ASSERT_TRUE(form.BtSQLClick()) << messages.join(u'|').toStdString();
    EXPECT_EQ(form.ResultDataSet.RecordCount(), 1);
    form.EdMaxRows->setValue(100);
    ASSERT_TRUE(form.BtSQLClick());
    EXPECT_EQ(form.ResultDataSet.RecordCount(), 2);
    EXPECT_EQ(form.PageControl->ActivePage(), form.PageResult);
    ASSERT_NE(form.ResultDataSet.FindField(QStringLiteral("HOUSE_UNIQUENUM")), nullptr);

    // the expanded statement names every field and runs to the same columns
    const int columns = form.ResultDataSet.FieldCount();
    form.ExpandSelectSqlClick();
    const QString expanded = form.SQLMemo->toPlainText();
    EXPECT_FALSE(expanded.contains(u'*'));
    EXPECT_TRUE(expanded.contains(QStringLiteral("HOUSE_UNIQUENUM, "))) << expanded.toStdString();
    ASSERT_TRUE(form.BtSQLClick()) << messages.join(u'|').toStdString();
    EXPECT_EQ(form.ResultDataSet.FieldCount(), columns);

    // field list: rows of the result; what is included, in grid order, becomes FastFields
    TFieldListGrid* grid = form.FieldGrid;
    ASSERT_EQ(grid->rowCount(), columns);
    EXPECT_EQ(grid->item(0, 1)->text(), form.ResultDataSet.Fields()[0]->FieldName);
    // With everything excluded, the two toggles leave exactly rows 0 and 2 included. The swap then
    // puts the former third field on top, so the copied text lists it first and skips the excluded
    // row between them. The result needs at least three columns for this.
    form.ExcludeAllClick();
    grid->ToggleInclude(0);
    grid->ToggleInclude(2);
    grid->SwapRows(0, 2);
    EXPECT_EQ(grid->item(0, 1)->text(), form.ResultDataSet.Fields()[2]->FieldName);
    // Swapping rows reorders the grid but not the dataset, so ff[2] and ff[0] still refer to the
    // original column order.
    const QStringList& ff = form.ResultDataSet.FastFields;
    EXPECT_EQ(form.CopyFastFieldsClick(), QStringLiteral("FastFields = {\n    QStringLiteral(\"") + ff[2] +
                                              QStringLiteral("\"),\n    QStringLiteral(\"") + ff[0] +
                                              QStringLiteral("\"),\n};\n"));

    // Exec SQL changes the database without a result
    form.SQLMemo->setPlainText(QStringLiteral("UPDATE WAREHOUSES SET HOUSE_NAME = HOUSE_NAME WHERE 1 = 0"));
    EXPECT_TRUE(form.BtExecSQLClick()) << messages.join(u'|').toStdString();
    form.SQLMemo->setPlainText(QStringLiteral("SELECT NOTHING FROM NOWHERE"));
    EXPECT_FALSE(form.BtSQLClick());
    // The list was last emptied before the first query, so a count of 1 also shows that the
    // statements in between reported nothing.
    EXPECT_EQ(messages.size(), 1) << "a failing statement is reported";

    // the server's name and version (utility request 6) arrive on their own
    QDeadlineTimer deadline(10000);
    // The reply arrives through the event loop, so the loop has to be turned until the grid has
    // rows. After ten seconds the wait ends anyway, and the name checks below fail instead of the
    // test hanging.
    while (form.ServerInfoGrid->rowCount() == 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    QStringList names;
    for (int r = 0; r < form.ServerInfoGrid->rowCount(); ++r) names << form.ServerInfoGrid->item(r, 0)->text();
    EXPECT_TRUE(names.contains(QStringLiteral("SERVER_NAME"))) << names.join(u',').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("SERVER_VERSION")));
}

}  // namespace
