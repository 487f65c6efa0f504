// The warehouse menu's maintenance tools and ticket finders against a real thinserver on
// the demo data: the full rebalance, the orphan lines, deleting and undeleting a ticket,
// the lot search and the audit trail, with the user's answers given to the message boxes.

#include "ThinNet/ThinClientDataSet.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "menu/WarehousesMenu.h"
#include "platform/data/Field.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/report/Report.h"
#include "platform/ui/ControlErrors.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "support/LogInSocket.h"
#include "support/LoggedIn.h"
#include "support/ReportColumn.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace qvn::report;

namespace {

/// Types the answer into the next input box as a user would.
struct TInputBoxAnswer {
    // The input box is modal and holds up its caller, so the answer has to come from a timer that
    // is started before the box opens. The timer does not belong to this object: it keeps polling
    // every 10 ms until the box appears, types the answer and then deletes itself.
    explicit TInputBoxAnswer(const QString& answer)
    {
        auto* timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [timer, answer] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // Other modal windows are passed over and the timer tries again, so a message box
            // shown first does not use up the answer.
            if (!dlg || dlg->objectName() != QLatin1String("InputBox")) return;
            dlg->findChild<QLineEdit*>(QStringLiteral("InputBoxEdit"))->setText(answer);
            dlg->accept();
            timer->stop();
            // The timer is inside its own signal here, so it is deleted later from the event loop
            // and not on the spot.
            timer->deleteLater();
        });
        timer->start();
    }
};

/// Answers the message boxes in turn with the given captions (then with the default),
/// keeping their texts.
struct TAnswers {
    QStringList Texts;
    QStringList Answers;
    // The hook that was in place before this object. The destructor puts it back, so nested
    // objects have to end in the reverse order of their creation, as locals do.
    TMessageBoxHook Previous;
    explicit TAnswers(QStringList answers) : Answers(std::move(answers))
    {
        // The hook holds this object's address, so the object must stay where it is while boxes
        // can open. With the answers Yes and No, the first box gets Yes, the second No, and a
        // third its default result; all three texts are kept.
        Previous = SetMessageBoxHook([this](TMessageDialog& d) {
            Texts << d.Text();
            return Answers.isEmpty() ? d.DefaultResult() : d.ResultOf(Answers.takeFirst());
        });
    }
    ~TAnswers() { SetMessageBoxHook(Previous); }
};

// Each test opens the menu with Menu(), changes the data behind it with AsOwner, presses the
// button and reads the result back with Rows or Scalar. Those two ask the server through the
// owner's connection, so they show what was really stored and not what the menu's datasets hold.
class MaintenanceToolsTest : public LoggedInTest {
protected:
    std::unique_ptr<TThinClientSocket> MakeSocket() override
    {
        auto socket = std::make_unique<TThinClientSocket>();
        // SQL errors are collected here and do not stop the test, so a test has to look at the
        // list itself after statements that must succeed.
        socket->OnSQLError = [this](TThinClientSocket&, const QString& text) { sqlErrors << text; };
        return socket;
    }
    void TearDown() override
    {
        // The preview factory and ReportInProgress outlive the fixture. They are reset before the
        // base class cleans up, so a test that broke off during a report does not affect the next
        // one.
        TppReport::PreviewFactory() = nullptr;
        ReportInProgress = false;
        LoggedInTest::TearDown();
    }
    void LogOff() override
    {
        // The menu goes first: its datasets work over the connection that the base class closes
        // next.
        menu.reset();
        LoggedInTest::LogOff();
    }
    // Logs in, opens a new menu and goes down the levels as a user would: warehouse 1, then
    // NORTHERN MUD LTD, then the reports page. The order matters, since each double click acts on
    // the row located just before it. The reference returned stays valid until LogOff or another
    // call of Menu.
    TFWarehousesMenu& Menu(const char* user = "ADMIN")
    {
        Login(QString::fromLatin1(user));
        menu = std::make_unique<TFWarehousesMenu>();
        menu->resize(1100, 700);
        menu->show();
        QCoreApplication::processEvents();
        TFWarehousesMenu& m = *menu;
        // Moving the dataset by code is followed by the grid's row handler, called by hand so that
        // the menu takes up the new warehouse.
        if (Dm->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 1, {})) m.GridWarehousesRowChanged();
        m.GridWarehousesDblClick();
        m.ThinMudCompanies.Locate(QStringLiteral("MUD_NAME"), QStringLiteral("NORTHERN MUD LTD"), {});
        m.GridMudCompaniesDblClick();
        m.PageControl->SetActivePage(m.Tab_WarehouseReports);
        m.PageControlChange();
        return m;
    }
    QList<QStringList> Rows(const QString& sql)
    {
        TThinClientDataSet q;
        q.SetThinClientSocket(OwnerSocket());
        q.SetSQLText(sql);
        q.RowsToReturn = -1;
        q.Open();
        QList<QStringList> rows;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList row;
            // All values are turned into text, so the tests compare strings such as "1", whatever
            // type the column has.
            for (TField* f : q.Fields()) row << f->AsString();
            rows << row;
        }
        return rows;
    }
    QString Scalar(const QString& sql)
    {
        const auto rows = Rows(sql);
        // A query without rows gives an empty string, so a comparison with an expected value fails
        // cleanly.
        return rows.isEmpty() ? QString() : rows.front().value(0);
    }
    /// Every stock row's on-hand, by key.
    std::map<QString, QString> Stock()
    {
        // The quantities stay text and are compared exactly. The map orders them by key, so two
        // snapshots are equal whatever order the server returns the rows in.
        std::map<QString, QString> stock;
        for (const QStringList& r : Rows(QStringLiteral("SELECT PROD_UNIQUENUM, QTY_ONHAND FROM INVENTORY"))) stock[r[0]] = r[1];
        return stock;
    }
    /// Posts the demo's delivery 1001 (barite, caustic soda, PAC LV out) and receipt 1009.
    void PostTwo()
    {
        // Plain updates of TICKETS are enough to post: the stock follows in the database, without
        // the menu taking part. The receipt is completed two days before the delivery.
        AsOwner(QStringLiteral("UPDATE TICKETS SET TICKET_TYPE = 'MR', POSTED = 'T', TICKET_ID = 'MR-1009', "
                               "DATETIMECOMPLETED = '2026-11-01 10:00:00' WHERE TICKET_UNIQUENUM = 1009"));
        AsOwner(QStringLiteral("UPDATE TICKETS SET TICKET_TYPE = 'DT', POSTED = 'T', TICKET_ID = 'DT-1001', "
                               "DATETIMECOMPLETED = '2026-11-03 10:00:00' WHERE TICKET_UNIQUENUM = 1001"));
        // A failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(sqlErrors.isEmpty()) << sqlErrors.join(u'\n').toStdString();
    }
    /// The lines of delivery 1001 that move no stock: their quantity flags cleared.
    void OrphanLines()
    {
        // With both flags at 0 neither the debit nor the credit counts, which makes the lines
        // appear in the orphan list.
        AsOwner(QStringLiteral("UPDATE TICKETITEMS SET DEBITQUANTITYFLAG = 0, CREDITQUANTITYFLAG = 0 WHERE "
                               "TICKET_UNIQUENUM = 1001"));
    }
    /// The change lines of the rebalance list ("house mud product now *** was").
    static QStringList ChangeLines(const QListWidget* list)
    {
        // Three whole numbers are followed by two quantities with exactly six decimals. "1 10 100
        // 57.000000 *** 64.000000" matches, while the closing line with "ALL DONE" does not.
        static const QRegularExpression change(QStringLiteral("^\\d+ \\d+ \\d+ -?\\d+\\.\\d{6} \\*\\*\\* -?\\d+\\.\\d{6}$"));
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            if (change.match(list->item(i)->text()).hasMatch()) lines << list->item(i)->text();
        return lines;
    }

    // Errors add up over the whole test. One that provokes an error on purpose has to clear the
    // list before it checks for new ones.
    QStringList sqlErrors;
    std::unique_ptr<TFWarehousesMenu> menu;
};

// ---- Rebalance ----

TEST_F(MaintenanceToolsTest, RebalanceGivesBackTheStockOfTwoCorruptedRowsWithOneLineEach)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\" Rebalance Entire Inventory\" is shown to the superuser only");
    TFWarehousesMenu& m = Menu();
    PostTwo();
    // Posting marks the moved products for the rebalance.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT UPDATED FROM INVENTORY WHERE PROD_UNIQUENUM = 100")), QStringLiteral("T"));
    {
        // Settle every marked product first, so only the corruption shows below.
        TAnswers yes({QStringLiteral("&Yes")});
        m.RunReportButton(QStringLiteral("BtCleanUp"), nullptr);
    }
    PostTwo();  // nothing moves: already posted
    // The rebalance just done has dealt with the marked products, so these two are marked again by
    // hand to be looked at in the next run.
    AsOwner(QStringLiteral("UPDATE INVENTORY SET UPDATED = 'T' WHERE PROD_UNIQUENUM IN (100, 102)"));
    // The reference is taken after everything is settled and before the stock is falsified, so it
    // holds the right quantities.
    const auto good = Stock();

    AsOwner(QStringLiteral("UPDATE INVENTORY SET QTY_ONHAND = QTY_ONHAND + 7 WHERE PROD_UNIQUENUM IN (100, 102)"));
    {
        TAnswers no({QStringLiteral("&No")});
        m.RunReportButton(QStringLiteral("BtCleanUp"), nullptr);
        // Exactly one question is asked, and after No the falsified stock is still there.
        EXPECT_EQ(no.Texts, QStringList{QStringLiteral("Rebalance Inventory ?")});
    }
    EXPECT_NE(Stock(), good) << "No changed nothing";

    TAnswers yes({QStringLiteral("&Yes")});
    m.RunReportButton(QStringLiteral("BtCleanUp"), nullptr);
    // The whole stock is compared and not just the two rows, so a rebalance that put 100 and 102
    // right but moved another row would fail.
    EXPECT_EQ(Stock(), good);
    const QStringList changes = ChangeLines(m.ListCleanUp);
    ASSERT_EQ(changes.size(), 2) << changes.join(u'\n').toStdString();
    // The line starts with the warehouse, the mud company and the stock row: 1, 10 and 100.
    EXPECT_TRUE(changes[0].startsWith(QStringLiteral("1 10 100 "))) << changes[0].toStdString();
    EXPECT_TRUE(changes[0].contains(QStringLiteral(" *** "))) << changes[0].toStdString();
    EXPECT_TRUE(m.ListCleanUp->item(m.ListCleanUp->count() - 1)->text().endsWith(QStringLiteral(" *** ALL DONE ***")));
    EXPECT_TRUE(m.ListCleanUp->item(0)->text().startsWith(QStringLiteral("1 00:")));
    EXPECT_FALSE(ReportInProgress);
    // The picture is an extra for a person to look at and is saved only when the variable names a
    // directory.
    if (const QString dir = qEnvironmentVariable("QVN_REPORT_PICTURES"); !dir.isEmpty())
        m.grab().save(dir + QStringLiteral("/RebalanceList.png"));
}

// Opening the query for a product queues the click on Close with a zero timer, so it runs once the
// rebalance lets events through. The product in hand is finished and the loop ends before the
// remaining ones.
TEST_F(MaintenanceToolsTest, CloseDuringARebalanceStopsAfterTheCurrentProductKeepingItsChange)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\" Rebalance Entire Inventory\" is shown to the superuser only");
    TFWarehousesMenu& m = Menu();
    AsOwner(QStringLiteral("UPDATE INVENTORY SET UPDATED = 'T'"));
    // Every row is wrong by 3 and marked, so any product that is reached has something to put
    // right.
    AsOwner(QStringLiteral("UPDATE INVENTORY SET QTY_ONHAND = QTY_ONHAND + 3"));
    const QString products = Scalar(QStringLiteral("SELECT COUNT(DISTINCT PROD_NAME) FROM INVENTORY"));
    // The work goes by product name, so more than two names are needed for some to be left when
    // the first is done.
    ASSERT_GT(products.toInt(), 2);
    // The user presses Close while the first product is rebalanced.
    m.ThinCleanUp.AfterOpen = [&m](TDataSet*) { QTimer::singleShot(0, &m, [&m] { m.BtCloseClick(); }); };
    TAnswers yes({QStringLiteral("&Yes")});
    m.RunReportButton(QStringLiteral("BtCleanUp"), nullptr);
    // The handler is removed so that a later opening of the same dataset does not press Close
    // again.
    m.ThinCleanUp.AfterOpen = nullptr;
    const QString last = m.ListCleanUp->item(m.ListCleanUp->count() - 1)->text();
    // The closing line starts with the number of products done, here 1.
    EXPECT_TRUE(last.startsWith(QStringLiteral("1 "))) << last.toStdString();
    EXPECT_TRUE(last.endsWith(QStringLiteral(" *** ALL DONE ***")));
    // The first product's rows are right and stay so; the others still carry the error.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM INVENTORY WHERE UPDATED = 'T'")).toInt() > 0, true);
    // Finished rows are marked F and waiting ones T. Finding both shows that the run stopped part
    // of the way.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM INVENTORY WHERE UPDATED = 'F'")).toInt() > 0, true);
}

// Two connections compete for the same rows. The second runs the menu's own rebalance statement
// and leaves its transaction open, so this menu's rebalance meets locked rows. After the commit
// the test checks that the other user's result stands and that nothing is left to change.
TEST_F(MaintenanceToolsTest, ARebalanceOfAProductAnotherUserIsRebalancingStopsWithTheLockMessage)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\" Rebalance Entire Inventory\" is shown to the superuser only");
    TFWarehousesMenu& m = Menu();
    PostTwo();
    {
        TAnswers yes({QStringLiteral("&Yes")});
        m.RunReportButton(QStringLiteral("BtCleanUp"), nullptr);
    }
    const auto good = Stock();
    // The run above settled everything, so BARITE is the only product marked and wrong from here
    // on.
    AsOwner(QStringLiteral("UPDATE INVENTORY SET UPDATED = 'T', QTY_ONHAND = QTY_ONHAND + 7 WHERE PROD_NAME = 'BARITE'"));
    ASSERT_TRUE(sqlErrors.isEmpty()) << sqlErrors.join(u'\n').toStdString();

    // Another user's rebalance of BARITE has written its rows and not committed yet.
    TThinClientSocket otherSocket;
    bool verified = false;
    // The user is ADMIN again, but the separate socket gives a connection, and so a transaction,
    // of its own.
    LogInSocket(otherSocket, Server(), QStringLiteral("ADMIN"), &verified);
    ASSERT_TRUE(verified);
    TThinClientDataSet other;
    other.SetThinClientSocket(&otherSocket);
    // Taking the SQL from the menu keeps both sides on the same statement. Opening it with the
    // product name does the writing, and the rows stay locked until the commit.
    other.SetSQL(m.ThinCleanUp.SQL());
    ASSERT_TRUE(ThinOpen(&other, {QStringLiteral("BARITE")}));

    // This user's rebalance waits for the rows, then stops with the server's lock message;
    // what it could not write stays as the other user leaves it.
    TAnswers yes({QStringLiteral("&Yes")});
    m.RunReportButton(QStringLiteral("BtCleanUp"), nullptr);
    ASSERT_FALSE(sqlErrors.isEmpty());
    EXPECT_TRUE(sqlErrors.join(u'\n').contains(QStringLiteral("in use by another user"))) << sqlErrors.join(u'\n').toStdString();
    // This side could write nothing, so it must not report a change either.
    EXPECT_TRUE(ChangeLines(m.ListCleanUp).isEmpty());
    EXPECT_FALSE(ReportInProgress);

    // The other user commits: the stock is right, and a rebalance now finds nothing to change.
    other.Close();
    // Closing the query does not end the transaction. The COMMIT has to go over the same socket,
    // since on another connection it would end a different transaction.
    TThinClientDataSet commit;
    commit.SetThinClientSocket(&otherSocket);
    commit.ExecuteSQLText(QStringLiteral("COMMIT"));
    EXPECT_EQ(Stock(), good);
    // The lock message was expected and is dropped, so the next check sees only errors of the new
    // run.
    sqlErrors.clear();
    m.RunReportButton(QStringLiteral("BtCleanUp"), nullptr);
    EXPECT_TRUE(sqlErrors.isEmpty()) << sqlErrors.join(u'\n').toStdString();
    EXPECT_TRUE(ChangeLines(m.ListCleanUp).isEmpty());
    EXPECT_EQ(Stock(), good);
}

// ---- Orphan lines ----

TEST_F(MaintenanceToolsTest, OrphanLinesGetTheirFlagsAndWeightBeforePosting)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\" Edit Orphan Ticket Items\" is shown to the superuser only");
    TFWarehousesMenu& m = Menu();
    PostTwo();
    OrphanLines();
    m.RunReportButton(QStringLiteral("BtOrphan"), nullptr);
    ASSERT_TRUE(m.DBGridOrphan->isVisibleTo(&m));
    ASSERT_TRUE(m.ThinOrphan.Active());
    // The loop below steps through three lines with Next, so fewer than three would leave it
    // without rows to edit.
    ASSERT_GE(m.ThinOrphan.RecordCount(), 3);
    // One line's input and what Post must make of it. The side that moves stock gets its quantity
    // flag, and the weight is its quantity times the unit weight: 5 x 40 = 200, or 3 x 25 = 75 for
    // a credit. When both are given the debit counts, so 2 and 4 at 22.7 give 45.4.
    struct Case {
        double debit, credit, unit;
        int debitFlag, creditFlag;
        double weight;
    };
    // Delivery 1001's lines: barite (unit weight 40), caustic soda (25), PAC LV (22.7).
    const Case cases[] = {{5, 0, 40, 1, 0, 200}, {0, 3, 25, 0, 1, 75}, {2, 4, 22.7, 1, 0, 45.4}};
    auto f = [&m](const char* name) { return m.ThinOrphan.FieldByName(QLatin1String(name)); };
    // Locate stops at the ticket's first line, and the cases then rely on its lines following one
    // another in the order of the array. The check of the unit weight below confirms that the
    // right line is being edited.
    ASSERT_TRUE(m.ThinOrphan.Locate(QStringLiteral("TICKET_UNIQUENUM"), 1001, {}));
    for (const Case& c : cases) {
        // The number only tells the cases apart in a failure: 500, 3 and 204.
        SCOPED_TRACE(c.debit * 100 + c.credit);
        m.ThinOrphan.Edit();
        f("DEBITQUANTITY")->SetAsFloat(c.debit);
        f("CREDITQUANTITY")->SetAsFloat(c.credit);
        ASSERT_DOUBLE_EQ(f("UNITWEIGHT")->AsFloat(), c.unit);
        // Both allocated flags are set to 1 beforehand, so that Post has to clear the one on the
        // side that moves stock and leave the other.
        f("DEBITALLOCATEDFLAG")->SetAsInteger(1);
        f("CREDITALLOCATEDFLAG")->SetAsInteger(1);
        m.ThinOrphan.Post();
        EXPECT_EQ(f("DEBITQUANTITYFLAG")->AsInteger(), c.debitFlag);
        EXPECT_EQ(f("CREDITQUANTITYFLAG")->AsInteger(), c.creditFlag);
        EXPECT_EQ(f("DEBITALLOCATEDFLAG")->AsInteger(), c.debitFlag ? 0 : 1);
        EXPECT_EQ(f("CREDITALLOCATEDFLAG")->AsInteger(), c.creditFlag ? 0 : 1);
        EXPECT_DOUBLE_EQ(f("WEIGHT")->AsFloat(), c.weight);
        // The grid shows the quantity that moves stock.
        EXPECT_EQ(f("DEBITQUANTITY")->DisplayText(), TFWarehousesMenu::OrphanQuantityText(c.debit, c.debitFlag));
        m.ThinOrphan.Next();
    }
    // The toolbar's Post writes them.
    m.BtPostClick();
    // Read back from the server: the first line has its quantity flag set and its allocated flag
    // cleared, joined as "1/0".
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DEBITQUANTITYFLAG || '/' || DEBITALLOCATEDFLAG FROM TICKETITEMS WHERE "
                                    "TICKET_UNIQUENUM = 1001 AND TICKET_ENTRYNO = 1")),
              QStringLiteral("1/0"));
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("SELECT WEIGHT FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1001 AND TICKET_ENTRYNO = 1"))
                         .toDouble(),
                     200);
    EXPECT_EQ(TFWarehousesMenu::OrphanQuantityText(5, 1), QStringLiteral("5"));
    // Without the flag the quantity moves nothing, so 2.5 is shown as "0".
    EXPECT_EQ(TFWarehousesMenu::OrphanQuantityText(2.5, 0), QStringLiteral("0"));
}

// A line whose stock row is of another warehouse or owner than its ticket's is listed
// with the row it should have moved: the ticket's warehouse, the line's owner and product.
TEST_F(MaintenanceToolsTest, ImBalanceListsLinesOfAnotherWarehousesOrOwnersRowWithTheRowTheyShouldMove)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\" Product Sales Mismatches\" is shown to the superuser only");
    TFWarehousesMenu& m = Menu();
    // Deliveries 1001 and 1004 of NORTHERN MUD at Nisku (1004 void), 1003 of PRAIRIE FLUIDS,
    // which buys and sells NORTHERN MUD's stock.
    AsOwner(QStringLiteral("UPDATE TICKETS SET TICKET_TYPE = 'DT' WHERE TICKET_UNIQUENUM IN (1001, 1003, 1004)"));
    AsOwner(QStringLiteral("UPDATE TICKETS SET VOID = 'T' WHERE TICKET_UNIQUENUM = 1004"));
    // This makes company 10 the buy-sell partner of company 11, so ticket 1003 may use a row of
    // company 10 without being listed.
    AsOwner(QStringLiteral("UPDATE MUDCOMPANIES SET MUDBUYSELL_UNIQUENUM = 10 WHERE MUD_UNIQUENUM = 11"));
    struct Case {
        int ticket, entry, row;  // the line planted and its stock row
        int listedWith;          // the row shown beside it, 0 when the line is not listed
    };
    const Case cases[] = {
        {1001, 101, 129, 129},  // WESTERN BARITE's gel at Nisku: another owner, its own row
        {1001, 102, 136, 100},  // NORTHERN MUD's barite at Grande Prairie: Nisku's barite row
        {1001, 103, 130, 0},    // invert mud, which Nisku does not stock
        {1001, 104, 101, 0},    // the ticket's own row
        {1003, 101, 100, 0},    // the buy-sell owner's row
        {1004, 101, 129, 0},    // a void ticket
    };
    // Product number, name and unit weight are copied from the chosen stock row, so a planted line
    // differs from an ordinary one only in whose row it points to.
    for (const Case& c : cases)
        AsOwner(QStringLiteral("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, PROD_UNIQUENUM, PROD_NAME, "
                               "UNITWEIGHT) SELECT %1, %2, PROD_UNIQUENUM, PROD_NAME, UNITWEIGHT FROM INVENTORY "
                               "WHERE PROD_UNIQUENUM = %3")
                    .arg(c.ticket)
                    .arg(c.entry)
                    .arg(c.row));
    ASSERT_TRUE(sqlErrors.isEmpty()) << sqlErrors.join(u'\n').toStdString();
    m.RunReportButton(QStringLiteral("BtImBalance"), nullptr);
    ASSERT_TRUE(m.DBGridIMBalance->isVisibleTo(&m));
    QStringList shown, expected;
    // Three keys make up one text: the ticket, the row the line uses and the row it should move.
    // The Grande Prairie barite reads "1001 136 100".
    for (m.ThinImBalance.First(); !m.ThinImBalance.Eof(); m.ThinImBalance.Next())
        shown << m.ThinImBalance.FieldByName(QStringLiteral("TICKET_UNIQUENUM"))->AsString() + u' ' +
                     m.ThinImBalance.FieldByName(QStringLiteral("PROD_UNIQUENUM"))->AsString() + u' ' +
                     m.ThinImBalance.FieldByName(QStringLiteral("INV_PROD_UNIQUENUM"))->AsString();
    for (const Case& c : cases)
        if (c.listedWith) expected << QStringLiteral("%1 %2 %3").arg(c.ticket).arg(c.row).arg(c.listedWith);
    expected << QStringLiteral("1002 128 128");  // the demo's own: WESTERN BARITE's barite on a delivery
    // Only the shown lines are sorted. The expected ones are already in text order because the
    // cases are, and the line for ticket 1002 comes last, so a new case has to keep that order.
    shown.sort();
    EXPECT_EQ(shown.join(QStringLiteral(", ")).toStdString(), expected.join(QStringLiteral(", ")).toStdString());
}

// Close with an orphan line edited and not posted keeps the list and its edit.
TEST_F(MaintenanceToolsTest, CloseWithPendingOrphanEditsStopsWithThePendingMessage)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\" Edit Orphan Ticket Items\" is shown to the superuser only");
    TFWarehousesMenu& m = Menu();
    PostTwo();
    OrphanLines();
    m.RunReportButton(QStringLiteral("BtOrphan"), nullptr);
    ASSERT_TRUE(m.DBGridOrphan->isVisibleTo(&m));
    ASSERT_TRUE(m.ThinOrphan.Locate(QStringLiteral("TICKET_UNIQUENUM"), 1001, {}));
    m.ThinOrphan.Edit();
    m.ThinOrphan.FieldByName(QStringLiteral("DEBITQUANTITY"))->SetAsFloat(7);
    // Post keeps the change in the dataset, and it reaches the database only with the toolbar's
    // Post. In between it counts as pending.
    m.ThinOrphan.Post();
    {
        TAnswers ok({});
        m.BtCloseClick();
        // One message and no question after it: the box gets its default result and Close goes no
        // further.
        ASSERT_EQ(ok.Texts.size(), 1) << ok.Texts.join(u'|').toStdString();
        EXPECT_TRUE(ok.Texts[0].startsWith(QLatin1String("Changes pending"))) << ok.Texts[0].toStdString();
    }
    EXPECT_EQ(m.PageControl->ActivePage(), m.Tab_WarehouseReports);
    EXPECT_TRUE(m.DBGridOrphan->isVisibleTo(&m));
    EXPECT_DOUBLE_EQ(m.ThinOrphan.FieldByName(QStringLiteral("DEBITQUANTITY"))->AsFloat(), 7);
    // Once they are cancelled, Close goes back to the warehouses.
    {
        TAnswers yes({QStringLiteral("&Yes")});
        m.BtCancelClick();
        m.BtCloseClick();
        // Cancel and Close together may show one box. A second would mean that Close still found
        // changes pending.
        EXPECT_EQ(yes.Texts.size(), 1) << yes.Texts.join(u'|').toStdString();
    }
    EXPECT_EQ(m.PageControl->ActivePage(), m.Tab_Warehouses);
}

TEST_F(MaintenanceToolsTest, AnOrphanQuantityThatIsNoNumberIsRefusedAndTheRowKept)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\" Edit Orphan Ticket Items\" is shown to the superuser only");
    TFWarehousesMenu& m = Menu();
    PostTwo();
    OrphanLines();
    m.RunReportButton(QStringLiteral("BtOrphan"), nullptr);
    ASSERT_TRUE(m.ThinOrphan.Active() && !m.ThinOrphan.IsEmpty());
    // The values go in through the grid's model, the way an editor in a cell hands them over, so
    // the text passes the same conversion as typed input.
    QAbstractItemModel* model = m.DBGridOrphan->model();
    // The columns are found by their titles, so the test does not depend on their order. A title
    // that is missing leaves -1 and stops the test below.
    int debit = -1, credit = -1;
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString title = model->headerData(c, Qt::Horizontal).toString();
        if (title == QLatin1String("Debit")) debit = c;
        if (title == QLatin1String("Credit")) credit = c;
    }
    ASSERT_GE(debit, 0);
    ASSERT_GE(credit, 0);
    QStringList refused;
    SetControlErrorHandler([&refused](const QString& message) { refused << message; });
    const auto unhook = qScopeGuard([] { SetControlErrorHandler(nullptr); });
    // A good credit is entered first. It is the pending value that the refused debits must not
    // discard.
    ASSERT_TRUE(model->setData(model->index(0, credit), QStringLiteral("9"), Qt::EditRole));
    // "1e400" is written as a number but is beyond the range of a double, which ends near 1.8e308.
    // "abc" is no number at all. Both have to be refused.
    for (const char* bad : {"1e400", "abc"}) {
        SCOPED_TRACE(bad);
        const qsizetype before = refused.size();
        EXPECT_FALSE(model->setData(model->index(0, debit), QLatin1String(bad), Qt::EditRole));
        // One message for each refusal: the count grows by exactly one.
        ASSERT_EQ(refused.size(), before + 1);
        EXPECT_TRUE(refused.back().contains(QLatin1String(bad))) << refused.back().toStdString();
    }
    EXPECT_DOUBLE_EQ(m.ThinOrphan.FieldByName(QStringLiteral("CREDITQUANTITY"))->AsFloat(), 9);
}

// ---- Delete and undelete ----

TEST_F(MaintenanceToolsTest, DeleteTicketsAsksForAKeyAndTwiceForYes)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\" Delete Tickets\" is shown to the superuser only");
    TFWarehousesMenu& m = Menu();
    auto exists = [this] { return Scalar(QStringLiteral("SELECT COUNT(*) FROM TICKETS WHERE TICKET_UNIQUENUM = 1002")); };
    // What is typed as the key, how the boxes are answered and which boxes must appear. Text,
    // nothing and 0 end without a box. A negative key and one beyond 32 bits (99999999999 is more
    // than 2147483647) are looked up and not found. The real key 1002 asks for confirmation, and a
    // No at either question keeps the ticket.
    struct Case {
        const char* key;
        QStringList answers;
        QStringList texts;  // the message boxes' first lines
    };
    const QString id = Scalar(QStringLiteral("SELECT TICKET_ID FROM TICKETS WHERE TICKET_UNIQUENUM = 1002"));
    const QString confirm = QStringLiteral("DELETE TICKET: ") + id;
    const Case cases[] = {{"abc", {}, {}},
                          {"", {}, {}},
                          {"0", {}, {}},
                          {"-1", {}, {QStringLiteral("Ticket does not exist")}},
                          {"99999999999", {}, {QStringLiteral("Ticket does not exist")}},
                          {"1002", {QStringLiteral("&Yes"), QStringLiteral("&No")}, {confirm, confirm}},
                          {"1002", {QStringLiteral("&No")}, {confirm}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The typist has to be waiting before the button is pressed, because the call does not
        // return until the input box is closed.
        TInputBoxAnswer key(QLatin1String(c.key));
        TAnswers answers(c.answers);
        m.RunReportButton(QStringLiteral("BtDeleteTickets"), nullptr);
        QStringList firsts;
        // The lines of a box are separated by carriage returns. Section 0 of "DELETE TICKET:
        // X\rWAREHOUSE: Y" is "DELETE TICKET: X".
        for (const QString& t : answers.Texts) firsts << t.section(QLatin1Char('\r'), 0, 0);
        EXPECT_EQ(firsts, c.texts);
        EXPECT_EQ(exists(), QStringLiteral("1"));
    }
    TInputBoxAnswer key(QStringLiteral("1002"));
    TAnswers answers({QStringLiteral("&Yes"), QStringLiteral("&Yes")});
    m.RunReportButton(QStringLiteral("BtDeleteTickets"), nullptr);
    ASSERT_EQ(answers.Texts.size(), 2);
    EXPECT_EQ(answers.Texts[0], confirm + QStringLiteral("\rWAREHOUSE: NISKU WAREHOUSE\rMUDCOMPANY: NORTHERN MUD LTD\rDATE: "
                                                         "10 Nov 2026"));
    EXPECT_EQ(exists(), QStringLiteral("0"));
    // The ticket is gone, but its audit row stays and names the action.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM TICKETSAUDIT WHERE TICKET_UNIQUENUM = 1002 AND AUDIT_ACTION = "
                                    "'DELETED'")),
              QStringLiteral("1"));
}

TEST_F(MaintenanceToolsTest, UndeleteRestoresTheTicketItsLinesAndAfterARebalanceItsStock)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\" Undelete Tickets\" is shown to the superuser only");
    TFWarehousesMenu& m = Menu();
    PostTwo();
    const auto before = Stock();
    const QString lines = Scalar(QStringLiteral("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1001"));
    // Deleting the posted delivery also takes back its stock movement, which the next line checks,
    // so the undelete has something to restore.
    AsOwner(QStringLiteral("delete from Tickets where Ticket_UniqueNum = 1001"));
    EXPECT_NE(Stock(), before);

    m.RunReportButton(QStringLiteral("BtUndelete"), nullptr);
    ASSERT_TRUE(m.DBGridUndelete->isVisibleTo(&m));
    ASSERT_TRUE(m.ThinUndelete.Locate(QStringLiteral("TICKET_UNIQUENUM"), 1001, {}));
    {
        TAnswers answers({QStringLiteral("&Yes")});
        m.DBGridUndeleteDblClick();
        EXPECT_EQ(answers.Texts, QStringList{QStringLiteral("Undelete Ticket DT-1001")});
    }
    // The ticket number and the posted flag are joined to check both at once: "DT-1001" and "T".
    EXPECT_EQ(Scalar(QStringLiteral("SELECT TICKET_ID || POSTED FROM TICKETS WHERE TICKET_UNIQUENUM = 1001")),
              QStringLiteral("DT-1001T"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1001")), lines);
    EXPECT_FALSE(m.ThinUndelete.Locate(QStringLiteral("TICKET_UNIQUENUM"), 1001, {})) << "the list drops it";
    TAnswers yes({QStringLiteral("&Yes")});
    m.RunReportButton(QStringLiteral("BtCleanUp"), nullptr);
    // The quantities are compared after the rebalance, since restoring the ticket's rows alone is
    // not expected to bring the stock back.
    EXPECT_EQ(Stock(), before);
}

// The deleted ticket is selected in the open list before its key is taken by a new one, so the
// restore fails when it runs and not earlier. Two boxes follow: the question, answered with Yes,
// and the reason for the failure.
TEST_F(MaintenanceToolsTest, AFailedUndeleteSaysWhy)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\" Undelete Tickets\" is shown to the superuser only");
    TFWarehousesMenu& m = Menu();
    AsOwner(QStringLiteral("delete from Tickets where Ticket_UniqueNum = 1002"));
    m.RunReportButton(QStringLiteral("BtUndelete"), nullptr);
    ASSERT_TRUE(m.ThinUndelete.Locate(QStringLiteral("TICKET_UNIQUENUM"), 1002, {}));
    // Meanwhile a new ticket took the key.
    AsOwner(QStringLiteral("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, HOUSE_UNIQUENUM, MUD_UNIQUENUM, "
                           "TICKET_ID, POSTED, VOID) VALUES (1002, 'DP', 1, 10, 'ORDER X', 'F', 'F')"));
    TAnswers answers({QStringLiteral("&Yes")});
    m.DBGridUndeleteDblClick();
    ASSERT_EQ(answers.Texts.size(), 2);
    EXPECT_TRUE(answers.Texts[1].contains(QStringLiteral("could not be undeleted"))) << answers.Texts[1].toStdString();
}

// ---- Finders ----

TEST_F(MaintenanceToolsTest, LotAndAuditTextsGoAsParameters)
{
    TFWarehousesMenu& m = Menu();
    // The apostrophe would end a text pasted into the SQL, the percent sign is a wildcard in LIKE,
    // and the total length is 253 characters. As a parameter it has to go through without an SQL
    // error.
    const QString quote = QStringLiteral("O'Brien 100% ") + QString(240, QLatin1Char('x'));
    AsOwner(QStringLiteral("UPDATE TICKETITEMS SET LOTS = 'LOT A-7' WHERE TICKET_UNIQUENUM = 1001 AND "
                           "TICKET_ENTRYNO = 1"));
    m.RunReportButton(QStringLiteral("BTSearchTicketsForaLot"), nullptr);
    ASSERT_TRUE(m.DBGridSearchLots->isVisibleTo(&m));
    EXPECT_FALSE(m.DBGridHouseLinks->isVisibleTo(&m));
    for (const QString& text : {QStringLiteral("A-7"), quote}) {
        // The flag is in the shared login object, so it is switched on just for the handler call
        // and off again before the checks.
        QVN_Login().ForceLookup = true;
        m.ELookUpLotSearch->setText(text);
        m.ELookUpLotSearchChange();
        QVN_Login().ForceLookup = false;
        EXPECT_TRUE(sqlErrors.isEmpty()) << sqlErrors.join(u'\n').toStdString();
        ASSERT_TRUE(m.ThinSearchLots.Active());
    }
    QVN_Login().ForceLookup = true;
    // The loop ended with the text that finds nothing, so "A-7" is searched once more before
    // counting. It finds "LOT A-7", so the text may stand anywhere in the lot.
    m.ELookUpLotSearch->setText(QStringLiteral("A-7"));
    m.ELookUpLotSearchChange();
    QVN_Login().ForceLookup = false;
    EXPECT_EQ(m.ThinSearchLots.RecordCount(), 1);
    m.DBGridSearchLotsExit();
    // Leaving the grid closes the search and brings back the links grid that it had hidden.
    EXPECT_FALSE(m.ThinSearchLots.Active());
    EXPECT_TRUE(m.DBGridHouseLinks->isVisibleTo(&m));

    TAnswers boxes({});
    m.RunReportButton(QStringLiteral("BTDisplayTicketAuditTrail"), nullptr);
    m.ELookUpAuditInfo->setText(quote);
    m.ELookUpAuditInfoChange();
    EXPECT_TRUE(sqlErrors.isEmpty()) << sqlErrors.join(u'\n').toStdString();
    // The audit search is given the same difficult text and answers with a message instead of an
    // error.
    EXPECT_EQ(boxes.Texts.back(), QStringLiteral("No Audit Information found"));
}

TEST_F(MaintenanceToolsTest, TheLotSearchStandsBesideTheButtonPanelAndLeavesWithItsHint)
{
    TFWarehousesMenu& m = Menu();
    // The helper gets the panel's host by name, the action that opens the search, and the three
    // controls whose place it checks.
    ExpectBesideButtonPanel(
        m, QStringLiteral("HouseButtonsPageControlHost"),
        [&m] { m.RunReportButton(QStringLiteral("BTSearchTicketsForaLot"), nullptr); },
        {m.SSearchLots, m.DBGridSearchLots, m.ELookUpLotSearch});

    // The hint goes with its grid, whether the next report hides the grids or another
    // main button resets the view.
    m.HideGrids();
    EXPECT_FALSE(m.SSearchLots->isVisibleTo(&m));
    // The search is opened again first. Otherwise the hint would already be hidden, and the check
    // after ResetView would prove nothing.
    m.RunReportButton(QStringLiteral("BTSearchTicketsForaLot"), nullptr);
    m.ResetView();
    EXPECT_FALSE(m.SSearchLots->isVisibleTo(&m));
    EXPECT_FALSE(m.DBGridSearchLots->isVisibleTo(&m));
}

TEST_F(MaintenanceToolsTest, TheAuditTrailListsWhoPostedAndVoidedATicket)
{
    TFWarehousesMenu& m = Menu();
    // The connection's user is ADMIN; the client's own statements go under it.
    AsOwner(QStringLiteral("UPDATE TICKETS SET TICKET_TYPE = 'DT', POSTED = 'T', TICKET_ID = 'DT-1004', "
                           "DATETIMECOMPLETED = '2026-11-03 10:00:00' WHERE TICKET_UNIQUENUM = 1004"));
    // Voiding is a separate statement after the posting, so the audit trail gets one row for each
    // step.
    AsOwner(QStringLiteral("UPDATE TICKETS SET VOID = 'T' WHERE TICKET_UNIQUENUM = 1004"));
    m.RunReportButton(QStringLiteral("BTDisplayTicketAuditTrail"), nullptr);
    m.ELookUpAuditInfo->setText(QStringLiteral("DT-1004"));
    m.ELookUpAuditInfoChange();
    ASSERT_TRUE(m.ThinAuditTickets.Active());
    QStringList actions;
    for (m.ThinAuditTickets.First(); !m.ThinAuditTickets.Eof(); m.ThinAuditTickets.Next())
        actions << m.ThinAuditTickets.FieldByName(QStringLiteral("AUDIT_ACTION"))->AsString().trimmed();
    // The order is checked as well: the posting is listed before the voiding.
    EXPECT_EQ(actions, (QStringList{QStringLiteral("POSTED"), QStringLiteral("VOIDED")}));
}

}  // namespace
