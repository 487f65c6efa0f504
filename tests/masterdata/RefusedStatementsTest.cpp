// The warehouse options' one-statement buttons as a user the server refuses: the refusal
// is what the user reads, never the completion text.

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "masterdata/WarehousesOptions.h"
#include "menu/WarehousesMenu.h"
#include "platform/ui/ColorSpeedButton.h"
#include "support/LoggedIn.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

namespace {

// Clicks two warehouse-options buttons whose deletes the server refuses, and checks that the rows
// stay, that two boxes appear with the refusal second, and that the completion text is in neither.
// Both tests seed a closed warehouse as owner, count its rows with Scalar before and after, and
// read the boxes from a recorder that answers Yes. The first calls the handlers directly as CLERK
// on a form held in a member, which LogOff closes. The second goes through the menu as ADMIN,
// where the form is modal and has to be checked and closed from a timer.
class RefusedStatementsTest : public LoggedInTest {
protected:
    void LogOff() override
    {
        // Null in the superuser test, which never sets it, and when the first test stops before
        // making the form.
        if (form) {
            form->DoCancelUpdates();
            // While this flag is set the options window closes from any page. It is put back at
            // once so that it does not reach the next test.
            QVN_Login().MaintainWarehousesLoop = true;
            form->close();
            QVN_Login().MaintainWarehousesLoop = false;
        }
        LoggedInTest::LogOff();
    }
    // Reads the first field through the owner's socket, so the count does not hang on the rights
    // of the user under test. The query has to return a row, as COUNT(*) does even when nothing
    // matches.
    QString Scalar(const QString& sql)
    {
        TThinClientDataSet q;
        q.SetThinClientSocket(OwnerSocket());
        q.SetSQLText(sql);
        q.Open();
        return q.Fields()[0]->AsString();
    }
    TFWarehousesOptions* form = nullptr;
};

}  // namespace

TEST_F(RefusedStatementsTest, ARefusedStatementShowsTheRefusalAndNoCompletion)
{
    // A closed warehouse that is not the clerk's, with an unused product and two users.
    ASSERT_NO_FATAL_FAILURE(Login("ADMIN"));
    AsOwner("INSERT INTO WAREHOUSES (HOUSE_UNIQUENUM, HOUSE_NAME, HOUSE_STATUS) VALUES (9103, 'SHUT YARD', 'F')");
    AsOwner("INSERT INTO INVENTORY (PROD_UNIQUENUM, HOUSE_UNIQUENUM, MUD_UNIQUENUM, MUD_NAME, PROD_TYPE, "
                     "PROD_NAME, PROD_CODE, PROD_STATUS, UNITWEIGHT) VALUES (9103, 9103, 10, 'NORTHERN MUD LTD', 'I', "
                     "'UNUSED', 'UNU01', 'T', 1)");
    // Each string holds two SQL values for the one placeholder: the first gives VALUES (1001,
    // 'CLERK', 9103, ...).
    for (const char* user : {"1001, 'CLERK'", "1002, 'MUDCO'"})
        AsOwner(QString("INSERT INTO WAREHOUSE_USERS (USER_UNIQUENUM, USER_NAME, HOUSE_UNIQUENUM, HOUSE_NAME, "
                                 "W_IS_WAREHOUSE) VALUES (%1, 9103, 'SHUT YARD', 'F')").arg(user));
    ASSERT_NO_FATAL_FAILURE(Login("CLERK"));
    Session->CurrentHouseUniqueNum = 1;
    Session->CurrentHouseName = "NISKU WAREHOUSE";
    // Kept in the member so that LogOff can still close it when an ASSERT ends the test early.
    form = new TFWarehousesOptions();
    form->show();
    // The handlers are called directly because the buttons are not shown to a clerk; the statement
    // has to be refused even so.
    const struct {
        const char* button;
        std::function<void()> click;
        const char* completion;
        const char* unchanged;
    } cases[] = {
        {"Delete All None Used Ticket Products", [&] { form->BtDeleteProductWarehousesClick(); }, "Done",
         "SELECT COUNT(*) FROM INVENTORY WHERE PROD_UNIQUENUM = 9103"},
        {"Un-Assign Users", [&] { form->BTUnAssignhUsersClick(); }, "users detached",
         "SELECT COUNT(*) FROM WAREHOUSE_USERS WHERE HOUSE_UNIQUENUM = 9103"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // The list is opened anew for each case, and Locate then makes 9103 the current row,
        // although the session's own warehouse is 1.
        ThinOpen(&form->ThinWareHouses, {Session->UserUniqueNum});
        ASSERT_TRUE(form->ThinWareHouses.Locate("HOUSE_UNIQUENUM", 9103, {}));
        const QString before = Scalar(QLatin1String(c.unchanged));
        // With nothing to delete, the count would be 0 before and after, and the comparison below
        // would prove nothing.
        ASSERT_NE(QStringLiteral("0"), before);
        // Made anew for each case, so Calls() holds the boxes of this click alone.
        TMessageBoxRecorder boxes("Yes");
        c.click();
        QStringList texts;
        for (const auto& b : boxes.Calls()) texts << b.Text;
        EXPECT_EQ(before, Scalar(QLatin1String(c.unchanged)));
        EXPECT_TRUE(texts.filter(QLatin1String(c.completion)).isEmpty()) << texts.join(" | ").toStdString();
        // The question, then the server's refusal.
        ASSERT_EQ(2, texts.size()) << texts.join(" | ").toStdString();
        // Either wording will do. The ASSERT on the size comes first because texts[1] would be out
        // of range with fewer than two boxes.
        EXPECT_TRUE(texts[1].contains(QStringLiteral("may not"), Qt::CaseInsensitive) ||
                    texts[1].contains(QStringLiteral("permission"), Qt::CaseInsensitive))
            << texts[1].toStdString();
    }
}

// The superuser, whose buttons they are, meets a refusal the server makes (a refusing
// trigger): through the menu's button and a click on each, he reads the refusal, never the
// completion after it.
TEST_F(RefusedStatementsTest, TheSuperuserClickingReadsTheRefusalAndNoCompletion)
{
    REQUIRE_KIND(TRoadKind::Superuser, "both buttons are shown to the superuser only");
    ASSERT_NO_FATAL_FAILURE(Login("ADMIN"));
    AsOwner("INSERT INTO WAREHOUSES (HOUSE_UNIQUENUM, HOUSE_NAME, HOUSE_STATUS) VALUES (9163, 'SHUT DEPOT', 'F')");
    AsOwner("INSERT INTO INVENTORY (PROD_UNIQUENUM, HOUSE_UNIQUENUM, MUD_UNIQUENUM, MUD_NAME, PROD_TYPE, PROD_NAME, "
            "PROD_CODE, PROD_STATUS, UNITWEIGHT) VALUES (9163, 9163, 10, 'NORTHERN MUD LTD', 'I', 'UNUSED', 'UNU63', 'T', 1)");
    for (const char* user : {"1, 'ADMIN'", "1001, 'CLERK'", "1002, 'MUDCO'"})
        AsOwner(QString("INSERT INTO WAREHOUSE_USERS (USER_UNIQUENUM, USER_NAME, HOUSE_UNIQUENUM, HOUSE_NAME, "
                        "W_IS_WAREHOUSE) VALUES (%1, 9163, 'SHUT DEPOT', 'F')").arg(user));
    const char* tables[] = {"INVENTORY", "WAREHOUSE_USERS"};
    for (const char* table : tables) {
        // Both placeholders take the table's name, as in TEST_REFUSE_INVENTORY FOR INVENTORY. The
        // exception undoes the whole DELETE, and the condition leaves the rows of other warehouses
        // deletable.
        AsOwner(QString("CREATE OR ALTER TRIGGER TEST_REFUSE_%1 FOR %1 ACTIVE BEFORE DELETE POSITION 90 AS BEGIN "
                        "IF (OLD.HOUSE_UNIQUENUM = 9163) THEN EXCEPTION QVN_ERROR 'refused for the test'; END").arg(table));
        // Without this right the server could complain of the missing grant instead of raising the
        // text the test looks for.
        AsOwner(QString("GRANT USAGE ON EXCEPTION QVN_ERROR TO TRIGGER TEST_REFUSE_%1").arg(table));
    }
    // Declared before the menu and the timer, so it runs after both are gone, also when an ASSERT
    // fails.
    const auto dropTriggers = qScopeGuard([&] {
        for (const char* table : tables) AsOwner(QString("DROP TRIGGER TEST_REFUSE_%1").arg(table));
    });
    Session->CurrentHouseUniqueNum = 1;
    Session->CurrentHouseName = "NISKU WAREHOUSE";
    TFWarehousesMenu menu;
    menu.show();
    bool seen = false;
    // The click on the menu does not return while the options window is open, so the checks run
    // from a timer inside that window's event loop.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* options = qobject_cast<TFWarehousesOptions*>(QApplication::activeModalWidget());
        // Until the options window is the active modal one, a tick does nothing. Setting seen
        // before the checks keeps later ticks from running them twice.
        if (seen || !options || !options->isVisible()) return;
        seen = true;
        // Closed on every path, a failed check included: the menu waits on it.
        const auto close = qScopeGuard([options] {
            options->DoCancelUpdates();
            options->BtCloseClick();
        });
        const struct {
            TColorSpeedButton* button;
            const char* completion;
            const char* unchanged;
        } cases[] = {
            {options->BtDeleteProductWarehouses, "Done", "SELECT COUNT(*) FROM INVENTORY WHERE PROD_UNIQUENUM = 9163"},
            {options->BTUnAssignhUsers, "users detached",
             "SELECT COUNT(*) FROM WAREHOUSE_USERS WHERE HOUSE_UNIQUENUM = 9163"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.button->Caption().toStdString());
            // A failed ASSERT leaves this lambda and not the test; the guard above then closes the
            // window and the menu's click can return.
            ASSERT_TRUE(options->ThinWareHouses.Locate("HOUSE_UNIQUENUM", 9163, {}));
            QCoreApplication::processEvents();
            // A real mouse click follows, so the button has to be on screen once the pending
            // events of the row change are handled.
            ASSERT_TRUE(c.button->isVisible());
            const QString before = Scalar(QLatin1String(c.unchanged));
            TMessageBoxRecorder boxes("Yes");
            QTest::mouseClick(c.button, Qt::LeftButton);
            QStringList texts;
            for (const auto& b : boxes.Calls()) texts << b.Text;
            EXPECT_EQ(before, Scalar(QLatin1String(c.unchanged)));
            // The question, then the server's refusal.
            ASSERT_EQ(2, texts.size()) << texts.join(" | ").toStdString();
            // The trigger's own words, which shows that the box passes on what the server said.
            EXPECT_TRUE(texts[1].contains("refused for the test")) << texts[1].toStdString();
            EXPECT_TRUE(texts.filter(QLatin1String(c.completion)).isEmpty()) << texts.join(" | ").toStdString();
        }
    });
    poll.start();
    // Blocks until the guard in the callback closes the window, so the timer has to be running
    // already.
    QTest::mouseClick(menu.BtMaintainWareHouses, Qt::LeftButton);
    // If the window never came up, no check in the callback would have run, and the test would
    // pass empty.
    EXPECT_TRUE(seen);
}
