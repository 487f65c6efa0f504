// The warehouse options' one-statement buttons as a user the server refuses: the refusal
// is what the user reads, never the completion text.

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "masterdata/WarehousesOptions.h"
#include "support/LoggedIn.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

class RefusedStatementsTest : public LoggedInTest {
protected:
    void LogOff() override
    {
        if (form) {
            form->DoCancelUpdates();
            QVN_Login().MaintainWarehousesLoop = true;
            form->close();
            QVN_Login().MaintainWarehousesLoop = false;
        }
        LoggedInTest::LogOff();
    }
    QString Scalar(const QString& sql)
    {
        TThinClientDataSet& q = DM->ThinQuery;
        q.Close();
        q.SetSQLText(sql);
        q.Open();
        const QString v = q.Fields()[0]->AsString();
        q.Close();
        return v;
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
    for (const char* user : {"1001, 'CLERK'", "1002, 'MUDCO'"})
        AsOwner(QString("INSERT INTO WAREHOUSE_USERS (USER_UNIQUENUM, USER_NAME, HOUSE_UNIQUENUM, HOUSE_NAME, "
                                 "W_IS_WAREHOUSE) VALUES (%1, 9103, 'SHUT YARD', 'F')").arg(user));
    ASSERT_NO_FATAL_FAILURE(Login("CLERK"));
    Session->CurrentHouseUniqueNum = 1;
    Session->CurrentHouseName = "NISKU WAREHOUSE";
    form = new TFWarehousesOptions();
    form->show();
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
        ThinOpen(&form->ThinWareHouses, {Session->UserUniqueNum});
        ASSERT_TRUE(form->ThinWareHouses.Locate("HOUSE_UNIQUENUM", 9103, {}));
        const QString before = Scalar(QLatin1String(c.unchanged));
        ASSERT_NE(QStringLiteral("0"), before);
        TMessageBoxRecorder boxes("Yes");
        c.click();
        QStringList texts;
        for (const auto& b : boxes.Calls()) texts << b.Text;
        EXPECT_EQ(before, Scalar(QLatin1String(c.unchanged)));
        EXPECT_TRUE(texts.filter(QLatin1String(c.completion)).isEmpty()) << texts.join(" | ").toStdString();
        // The question, then the server's refusal.
        ASSERT_EQ(2, texts.size()) << texts.join(" | ").toStdString();
        EXPECT_TRUE(texts[1].contains(QStringLiteral("may not"), Qt::CaseInsensitive) ||
                    texts[1].contains(QStringLiteral("permission"), Qt::CaseInsensitive))
            << texts[1].toStdString();
    }
}
