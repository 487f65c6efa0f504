// Who may make a change: the rights table of the who-may-edit box against real USERS
// rows, the contact lines, and the training warehouse.

#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "masterdata/MudCo_TryToEdit.h"
#include "support/LoggedIn.h"

#include <QApplication>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

class MudCoTryToEditTest : public LoggedInTest {
protected:
    void SetUp() override
    {
        LoggedInTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Login("ADMIN"));
        Session->CurrentHouseUniqueNum = 1;
        // Staff of warehouse 1: recent, long gone, a long-gone manager, a system id.
        const char* users[] = {
            "INSERT INTO USERS (USER_UNIQUENUM, USER_NAME, USER_FULLNAME, USER_PASSWORD, AREATEL, TEL, CEL, EMAIL, "
            "IS_CANEDITCUSTOMERS, IS_CANMAKEDT, LASTDATETIMEON) VALUES (2001, 'ALICE', 'ALICE MAY SMITH', 'PW2001', "
            "'780', '555-0101', NULL, 'Alice@Example.COM', 'T', NULL, LOCALTIMESTAMP - 1)",
            "INSERT INTO USERS (USER_UNIQUENUM, USER_NAME, USER_FULLNAME, USER_PASSWORD, AREACEL, CEL, "
            "IS_CANEDITMUDCOMPANIES, IS_CANMAKEDT, LASTDATETIMEON) VALUES (2002, 'BOB', 'BOB JONES', 'PW2002', NULL, "
            "'555-0202', 'T', 'F', LOCALTIMESTAMP - 31)",
            "INSERT INTO USERS (USER_UNIQUENUM, USER_NAME, USER_FULLNAME, USER_PASSWORD, AREACEL, CEL, IS_MANAGER, "
            "IS_CANEDITMUDCOMPANIES, IS_CANMAKEDT, LASTDATETIMEON) VALUES (2003, 'CAROL', 'CAROL KING', 'PW2003', '403', "
            "'555-0303', 'T', 'T', 'T', LOCALTIMESTAMP - 40)",
            "INSERT INTO USERS (USER_UNIQUENUM, USER_NAME, USER_FULLNAME, USER_PASSWORD, IS_CANEDITMUDCOMPANIES, "
            "IS_CANEDITCUSTOMERS, LASTDATETIMEON) VALUES (900, 'SYSTEM9', 'SYSTEM NINE', 'PW900', 'T', 'T', "
            "LOCALTIMESTAMP)",
        };
        for (const char* sql : users) AsOwner(QLatin1String(sql));
        for (int id : {2001, 2002, 2003, 900})
            AsOwner(QStringLiteral("INSERT INTO WAREHOUSE_USERS (USER_UNIQUENUM, HOUSE_UNIQUENUM, "
                                            "W_IS_WAREHOUSE) VALUES (%1, 1, 'T')").arg(id));
    }

    /// The contact lines of our own users (the demo's may be there too).
    static QStringList Contacts(const QString& text)
    {
        QStringList lines;
        for (const QString& line : text.split(QLatin1Char('\r')))
            for (const char* who : {"ALICE", "BOB", "CAROL", "SYSTEM"})
                if (line.startsWith(QLatin1String(who))) lines << line;
        return lines;
    }
};

TEST_F(MudCoTryToEditTest, ListsWhoHoldsTheRightWithTheirContacts)
{
    struct Case {
        int code;
        QStringList listed;
    } cases[] = {
        // Register rights need "T"; only a recent login or a manager counts; ids up to 1000 never.
        {0, {"CAROL KING  Cel: 403-555-0303"}},
        {1, {"ALICE MAY  Ph: 780-555-0101  Email: alice@example.com"}},
        {4, {}},
        // Ticket rights: anything but "F", an empty column included.
        {10, {"ALICE MAY  Ph: 780-555-0101  Email: alice@example.com", "CAROL KING  Cel: 403-555-0303"}},
    };
    for (const Case& c : cases) {
        TFMudCo_TryToEdit box(nullptr);
        box.RequiredRightsCode = c.code;
        box.BlockedAction = QStringLiteral("Add / Edit or Delete Customers");
        const QString text = box.MessageText();
        // the box names the user it refuses
        EXPECT_TRUE(text.startsWith(" Sorry " + RoadLoginName("ADMIN") + ", you cannot Add / Edit or Delete Customers!\r\r"))
            << c.code << ": " << text.toStdString();
        EXPECT_EQ(Contacts(text), c.listed) << "code " << c.code << ": " << text.toStdString();
        if (!c.listed.isEmpty())
            EXPECT_TRUE(text.contains("Contact any of the following persons to make the updates:\r\r")) << c.code;
    }
}

TEST_F(MudCoTryToEditTest, TrainingWarehouseShowsOnlyTheFirstLineAndTheBoxClosesItself)
{
    Session->WarehouseOptionFlags.TrainingWarehouse = true;
    TMessageBoxRecorder boxes;
    QPointer<TFMudCo_TryToEdit> box = new TFMudCo_TryToEdit(nullptr);
    box->RequiredRightsCode = 10;
    box->BlockedAction = QStringLiteral("Create or Edit D/T Delivery Tickets ");
    box->show();  // the caller does not wait
    EXPECT_TRUE(boxes.Calls().empty());
    for (int i = 0; i < 50 && box; ++i) QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].Text, " Sorry " + RoadLoginName("ADMIN") + ", you cannot Create or Edit D/T Delivery Tickets !\r\r");
    EXPECT_EQ(boxes.Calls()[0].DialogType, mtInformation);
    EXPECT_TRUE(box.isNull());
}

}  // namespace
