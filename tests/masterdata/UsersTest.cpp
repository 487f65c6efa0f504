// The users register against the demo database: password rules, revoke / restore /
// delete, the rights box layout, a manager's limits and the close guard.

#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "masterdata/Users.h"
#include "platform/data/DataSet.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/StatusBar.h"
#include "statements/StatementRegistry.h"
#include "support/LoggedIn.h"
#include "TextsFit.h"

#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Drives the users register through its own handlers and checks the outcome twice, in the form and
// in the database. The fixture logs in as ADMIN; a test makes its users with MakeUser, opens the
// register, moves to a row, calls the handler and reads the result with Stored over the owner's
// connection. Message boxes are caught by a recorder, which also supplies the answer "Yes" where a
// question is expected. UsersManagerTest runs on the same helpers but logs in as a manager with
// few rights, so the limits of such a user can be tried.
class UsersTest : public LoggedInTest {
protected:
    void SetUp() override
    {
        LoggedInTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Login("ADMIN"));
    }
    // The register goes first, because its datasets work on the connection that the base class is
    // about to close.
    void LogOff() override
    {
        users.reset();
        LoggedInTest::LogOff();
    }
    // When a register is already open, the new one is built before the old one is destroyed. The
    // loops that change the zoom therefore reset users themselves before opening again.
    void Open()
    {
        Session->CurrentHouseUniqueNum = 1;
        users = std::make_unique<TFUsers>();
        users->show();
    }
    /// One statement of the set-up, as the owner, committed.
    void Exec(const QString& sql) { AsOwner(sql); }
    /// A value of the USERS row of a name, read fresh from the server.
    QString Stored(const QString& name, const char* column)
    {
        // Reads over the owner's connection and not the form's, so it shows what has reached the
        // server and none of the changes still pending in the register.
        TThinClientDataSet ds;
        ds.Name = QStringLiteral("UsersTestRead");
        ds.SetThinClientSocket(OwnerSocket());
        // The superuser reads the passwords through USERS_SHOWN.
        ds.SetSQLText(QStringLiteral("SELECT * FROM USERS_SHOWN WHERE USER_NAME = :N"));
        if (!ThinOpen(&ds, {name})) return QStringLiteral("<none>");
        return FieldText(ds, column);
    }
    /// A new row typed into the register.
    void Type(const QString& name, const QString& password)
    {
        // Leaves the new row unposted, so the caller can change more fields before BtPostClick.
        // Values are set on the fields directly, without passing through the edits.
        users->BtInsertClick();
        users->ThinUsers.FieldByName("USER_NAME")->SetAsString(name);
        users->ThinUsers.FieldByName("USER_PASSWORD")->SetAsString(password);
        users->ThinUsers.FieldByName("USER_FULLNAME")->SetAsString(QStringLiteral("Test ") + name);
    }
    /// A user made by ADMIN straight in the database.
    void MakeUser(const QString& name, const QString& password)
    {
        // The name and password are placed into the SQL text as they are, so a quote in either
        // would end the literal; the callers pass plain words. The key comes from the server's
        // generator, and status 'T' makes the user active.
        Exec(QStringLiteral("INSERT INTO USERS (USER_UNIQUENUM, USER_NAME, USER_PASSWORD, USER_STATUS) "
                            "VALUES ((SELECT GEN_VALUE FROM QVN_GEN_ID('UNIQUENUM',1)), '%1', '%2', 'T')")
                 .arg(name, password));
    }
    std::unique_ptr<TFUsers> users;
};

// Each case types a new user and posts it. A refused one must give its message and stay in insert
// state; an accepted one must be stored in its cleaned form and without a message.
TEST_F(UsersTest, PasswordRulesRefuseOrCleanBeforeTheServer)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\"Maintain Users\" opens the register for the superuser and user managers only");
    Open();
    struct Case {
        const char* name;
        const char* password;
        const char* message;  // empty: posted
        const char* storedName;
        const char* storedPassword;
    };
    // The subset rule works both ways and ignores case: "rule2" lies within PWRULE2, and PWR3 lies
    // within XPWR3X. Cleaning trims, joins double spaces, turns "|" into "-" and makes capitals,
    // so " secret  five|x" is stored as "SECRET FIVE-X". Names are cut at 12 characters and
    // passwords at 16.
    const Case cases[] = {
        {"", "PWEMPTYNAME", "User Name Missing", "", ""},
        {"PWRULE1", "", "Password Missing", "", ""},
        {"PWRULE2", "rule2", "Password can't be a subset of Username", "", ""},
        {"pwr3", "XPWR3X", "Password can't be a subset of Username", "", ""},
        {"PWRULE4", "clerk", "Password CLERK Already Used ", "", ""},
        {" pw|rule 5 ", " secret  five|x", "", "PW-RULE 5", "SECRET FIVE-X"},
        {"PWRULE6LONGNAMEX", "sixteen-chars-and-more", "", "PWRULE6LONGN", "SIXTEEN-CHARS-AN"},
        {"o'rule7", "qu\"ote'7", "", "O'RULE7", "QU\"OTE'7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("name '") + c.name + "' password '" + c.password + "'");
        TMessageBoxRecorder boxes;
        Type(QString::fromUtf8(c.name), QString::fromUtf8(c.password));
        users->BtPostClick();
        if (*c.message) {
            ASSERT_FALSE(boxes.Calls().empty());
            EXPECT_EQ(boxes.Calls().front().Text, QString::fromUtf8(c.message));
            // Every refusal keeps the row for correction.
            EXPECT_EQ(users->ThinUsers.State(), dsInsert);
            // Cancel leaves the insert and DoCancelUpdates drops what is still pending, so the
            // next case starts from a clean list.
            users->ThinUsers.Cancel();
            users->DoCancelUpdates();
        } else {
            EXPECT_TRUE(boxes.Calls().empty()) << boxes.Calls().front().Text.toStdString();
            EXPECT_EQ(Stored(c.storedName, "USER_PASSWORD"), QString::fromUtf8(c.storedPassword));
            EXPECT_EQ(Stored(c.storedName, "USER_STATUS"), "T");
            // The server records who made the user.
            EXPECT_EQ(Stored(c.storedName, "MANAGER_UNIQUENUM"), "1");
        }
    }
    // The new user logs in with his password.
    users.reset();
    Exec("INSERT INTO WAREHOUSE_USERS (USER_UNIQUENUM, HOUSE_UNIQUENUM, USER_NAME, HOUSE_NAME, W_IS_WAREHOUSE) "
         "SELECT USER_UNIQUENUM, 1, USER_NAME, 'NISKU WAREHOUSE', 'T' FROM USERS WHERE USER_NAME = 'PW-RULE 5'");
    // Logging in with small letters must match the password that was stored in capitals.
    ASSERT_NO_FATAL_FAILURE(Login("PW-RULE 5", "secret five-x"));
}

// Only the full name is changed, so the password goes through the check again unaltered. The check
// for a used password must leave out the row's own entry, or no existing user could be saved.
TEST_F(UsersTest, SamePasswordOnTheSameUserIsAcceptedOnRepost)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\"Maintain Users\" opens the register for the superuser and user managers only");
    MakeUser("REPOSTU", "REPOSTPW");
    Open();
    ASSERT_TRUE(users->ThinUsers.Locate("USER_NAME", "REPOSTU", {}));
    TMessageBoxRecorder boxes;
    users->ThinUsers.Edit();
    users->ThinUsers.FieldByName("USER_FULLNAME")->SetAsString("Changed");
    users->BtPostClick();
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_EQ(Stored("REPOSTU", "USER_FULLNAME"), "Changed");
}

// One box is ticked and the rest are left alone. The boxes never touched must be written as "F",
// not left empty.
TEST_F(UsersTest, ANewUsersUntickedBoxesStoreFSoLoginGrantsNothingUnseen)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\"Maintain Users\" opens the register for the superuser and user managers only");
    Open();
    Type("FLAGS1", "FLAGSPW1");
    users->GroupBoxClassification->findChild<TwwCheckBox*>("DBCCanMakeDT")->click();
    TMessageBoxRecorder boxes;
    users->BtPostClick();
    ASSERT_TRUE(boxes.Calls().empty()) << boxes.Calls().front().Text.toStdString();
    // Empty ticket and edit flags would count as granted at login.
    const std::pair<const char*, const char*> stored[] = {
        {"IS_CANMAKEDT", "T"},         {"IS_CANMAKECT", "F"},         {"IS_CANMAKEVT", "F"},
        {"IS_CANEDITCUSTOMERS", "F"},  {"IS_CANEDITPRODUCTS", "F"},   {"IS_WAREHOUSE", "F"},
        {"IS_MANAGER", "F"},           {"IS_CANMAKEPO", "F"},
    };
    for (const auto& [column, value] : stored) EXPECT_EQ(Stored("FLAGS1", column), value) << column;
}

// One button does three jobs, depending on which list is shown: revoke among the active, restore
// among the revoked, delete among all. The same user passes through all three in turn, and the
// state is read from the server after each Post.
TEST_F(UsersTest, DeleteRevokesRestoresAndOnlyTheSuperuserDeletesInAllUsers)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\"Maintain Users\" opens the register for the superuser and user managers only");
    MakeUser("REVOKEME", "REVPW1");
    TMessageBoxRecorder boxes(QStringLiteral("Yes"));  // "Apply Revoke" and its kin
    Open();
    ASSERT_TRUE(users->ThinUsers.Locate("USER_NAME", "REVOKEME", {}));
    users->BtShowActiveUsersClick();
    EXPECT_EQ(users->BtDelete->Caption(), "Revoke");
    // Located again, since switching the list may leave the dataset on another row and the button
    // acts on the current one.
    ASSERT_TRUE(users->ThinUsers.Locate("USER_NAME", "REVOKEME", {}));
    users->BtDeleteClick();
    users->BtPostClick();
    EXPECT_EQ(Stored("REVOKEME", "USER_STATUS"), "F");
    // After every Post the active users are listed: the revoked one is gone from it.
    EXPECT_FALSE(users->ThinUsers.Locate("USER_NAME", "REVOKEME", {}));

    users->BTShowRevokedUsersClick();
    EXPECT_EQ(users->BtDelete->Caption(), "Restore");
    // No new user can be started from the revoked list.
    EXPECT_FALSE(users->BtInsert->isVisible());
    ASSERT_TRUE(users->ThinUsers.Locate("USER_NAME", "REVOKEME", {}));
    users->BtDeleteClick();
    users->BtPostClick();
    EXPECT_EQ(Stored("REVOKEME", "USER_STATUS"), "T");

    users->BTShowAllUsersClick();
    EXPECT_EQ(users->BtDelete->Caption(), "Delete");
    ASSERT_TRUE(users->ThinUsers.Locate("USER_NAME", "REVOKEME", {}));
    users->BtDeleteClick();
    users->BtPostClick();
    // This time the row itself is gone, where the earlier revoke had only changed its status to
    // "F".
    EXPECT_EQ(Stored("REVOKEME", "USER_STATUS"), "<none>");
}

// First checks the position formula alone, then the boxes of a real register. At 100 % a box
// stands at 12 + 14 * index down its column, so index 3 gives 54. Other zooms scale both values:
// group 3, index 2 at 150 % goes from (234, 40) to (351, 60).
TEST_F(UsersTest, RightsBoxesSitInTheirColumnByZoom)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\"Maintain Users\" opens the register for the superuser and user managers only");
    struct Case { int group, index, zoom; QPoint at; };
    const Case cases[] = {
        {1, 0, 100, {4, 12}},   {1, 2, 100, {4, 40}},   {2, 0, 100, {126, 12}}, {3, 1, 100, {234, 26}},
        {4, 3, 100, {420, 54}}, {1, 0, 150, {6, 18}},   {3, 2, 150, {351, 60}}, {4, 1, 150, {630, 39}},
    };
    const int was = ScreenZoom;
    for (const Case& c : cases) {
        ScreenZoom = c.zoom;
        EXPECT_EQ(TFUsers::RightsBoxPosition(c.group, c.index), c.at) << "group " << c.group << " #" << c.index << " at "
                                                                     << c.zoom << "%";
    }
    // Put back before Open, so the register below is laid out at the zoom the test run started
    // with.
    ScreenZoom = was;

    Open();
    auto box = [&](const char* name) { return users->GroupBoxClassification->findChild<TwwCheckBox*>(name); };
    // The superuser sees the administration box but cannot change it, while the user manager box
    // is open to him.
    EXPECT_TRUE(box("DBCAdministration")->isVisible());
    EXPECT_FALSE(box("DBCAdministration")->isEnabled());
    EXPECT_TRUE(box("DBCUserManager")->isEnabled());
    for (const char* hidden : {"DBCCanMakeQTsQuotes", "DBCManagePOs", "DBCCanMakePO", "DBCMudCoCustomer", "DBCWEBAccess"})
        EXPECT_FALSE(box(hidden)->isVisible()) << hidden;
    EXPECT_TRUE(box("DBCCanEditProductValues")->isVisible());
    // Visible boxes of one column close up, one step apart, in tab order.
    const int step = Zoomed(14);
    // These pairs are expected exactly one step apart: a hidden box must not leave a gap where it
    // would have stood.
    EXPECT_EQ(box("DBCWareHouse")->y() - box("DBCMudCompany")->y(), step);
    EXPECT_EQ(box("DBCCanSetAlterDatePosted")->y() - box("DBCCanVoidTickets")->y(), step);
    EXPECT_EQ(box("DBCanFreezeTickets")->y() - box("DBCCanSetAlterDatePosted")->y(), step);
    // The ticket boxes form the fourth column, whose left edge is 420 at 100 %, the same value as
    // in the table above.
    EXPECT_EQ(box("DBCCanMakeDT")->x(), Zoomed(420));
}

// The captions turn bold when the window is first activated, after the boxes were laid
// out: every shown box still holds its whole caption, inside the rights box.
TEST_F(UsersTest, RightsCaptionsStayWholeInTheScreenFont)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\"Maintain Users\" opens the register for the superuser and user managers only");
    const int was = ScreenZoom;
    for (int zoom : {100, 110}) {
        // Set before Open, because the boxes are placed for the zoom that holds while the form is
        // being built.
        ScreenZoom = zoom;
        Open();
        users->activateWindow();
        // Several rounds let the activation and the font change that follows it take effect before
        // the widths are measured.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        for (const TwwCheckBox* b : users->GroupBoxClassification->findChildren<TwwCheckBox*>()) {
            // isHidden tells whether the box itself was hidden, whatever its parents do, so only
            // boxes left out of the layout are skipped.
            if (b->isHidden()) continue;
            EXPECT_TRUE(b->font().bold()) << b->text().toStdString();
            // The size hint is worked out for the bold font now in use, so a width kept from the
            // thinner font would be too small here.
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString() << " at " << zoom;
            EXPECT_LE(b->geometry().right(), users->GroupBoxClassification->width()) << b->text().toStdString();
        }
        users.reset();
    }
    ScreenZoom = was;
}

// Runs its tests as LIMITMGR, a user manager who holds a warehouse and two mud companies but few
// rights. What he may see, change and pass on to others is measured against these.
class UsersManagerTest : public UsersTest {
protected:
    void SetUp() override
    {
        // The base class logs in as ADMIN first; only then are the manager's rows prepared and the
        // login changed to his. The rows stay in the database between tests, so they are made only
        // when Stored finds no such user.
        UsersTest::SetUp();
        // A manager who holds the Nisku warehouse read-only, one mud company with no
        // adjustment right, and few rights of his own.
        if (Stored("LIMITMGR", "USER_NAME") == "<none>") {
            MakeUser("LIMITMGR", "LMPASS");
            // The 'F' in W_IS_WAREHOUSE makes the warehouse read-only for him, which the test on
            // passing on rights relies on.
            Exec("INSERT INTO WAREHOUSE_USERS (USER_UNIQUENUM, HOUSE_UNIQUENUM, USER_NAME, HOUSE_NAME, W_IS_WAREHOUSE) "
                 "SELECT USER_UNIQUENUM, 1, USER_NAME, 'NISKU WAREHOUSE', 'F' FROM USERS WHERE USER_NAME = 'LIMITMGR'");
            Exec("INSERT INTO MUDCOMPANY_USERS (USER_UNIQUENUM, MUD_UNIQUENUM, USER_NAME, MUD_NAME) "
                 "SELECT USER_UNIQUENUM, 10, USER_NAME, 'NORTHERN MUD LTD' FROM USERS WHERE USER_NAME = 'LIMITMGR'");
            Exec("INSERT INTO MUDCOMPANY_USERS (USER_UNIQUENUM, MUD_UNIQUENUM, USER_NAME, MUD_NAME) "
                 "SELECT USER_UNIQUENUM, 11, USER_NAME, 'PRAIRIE FLUIDS INC' FROM USERS WHERE USER_NAME = 'LIMITMGR'");
            Exec("UPDATE USERS SET IS_MANAGER = 'T', IS_CANVOIDTICKETS = 'T', IS_CANEDITMUDCOMPANIES = 'F' "
                 "WHERE USER_NAME = 'LIMITMGR'");
        }
        // Last, after his rights are stored, so the login reads them as set above.
        ASSERT_NO_FATAL_FAILURE(Login("LIMITMGR", "LMPASS"));
    }
};

// Follows one new user through the whole register: which rights boxes the manager sees, a refused
// and then corrected post, a warehouse assignment, and the copy of a mud company to the read-only
// list. Where he asks for more than he holds, the value falls back to his own.
TEST_F(UsersManagerTest, ManagerSeesOnlyWhatHeHoldsAndCannotGiveMore)
{
    Open();
    auto box = [&](const char* name) { return users->GroupBoxClassification->findChild<TwwCheckBox*>(name); };
    // Three outcomes are told apart: a right he lacks is hidden, a right he holds is shown, and
    // his own manager right is shown but cannot be handed on.
    EXPECT_FALSE(box("DBCAdministration")->isVisible());
    EXPECT_TRUE(box("DBCUserManager")->isVisible());
    EXPECT_FALSE(box("DBCUserManager")->isEnabled());
    EXPECT_TRUE(box("DBCCanVoidTickets")->isVisible());
    EXPECT_FALSE(box("DBCCanEditMudcompanies")->isVisible());
    EXPECT_FALSE(users->GridManagers->isVisible());

    TMessageBoxRecorder boxes;
    // A password held by a user he cannot see passes his check; the server refuses it,
    // the error shows and the row stays pending for correction.
    Type("MGRCHILD", "CLERK");
    users->BtPostClick();
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_TRUE(boxes.Calls().front().Text.contains("UQ_USERS_PASSWORD")) << boxes.Calls().front().Text.toStdString();
    EXPECT_TRUE(users->ThinUsers.HasPendingChanges());
    EXPECT_EQ(Stored("MGRCHILD", "USER_NAME"), "<none>");
    // The refused row is still in the dataset with its pending change, so it is edited in place
    // instead of being typed again.
    users->ThinUsers.Edit();
    users->ThinUsers.FieldByName("USER_PASSWORD")->SetAsString("CHILDPW");
    // His new user is his: the server records him as the creator, so it stays listed.
    const size_t before = boxes.Calls().size();
    users->BtPostClick();
    ASSERT_EQ(boxes.Calls().size(), before) << boxes.Calls().back().Text.toStdString();
    ASSERT_TRUE(users->ThinUsers.Locate("USER_NAME", "MGRCHILD", {}));
    EXPECT_EQ(Stored("MGRCHILD", "MANAGER_UNIQUENUM"), QString::number(Session->UserUniqueNum));

    // R/W at a warehouse where he is read-only comes back as his own value.
    users->GridUsersMouseDown();
    ASSERT_TRUE(users->PageControl->UserSelect(users->Tab_Warehouses->PageIndex()));
    ASSERT_TRUE(HasRow(&users->ThinWarehouses));
    ASSERT_TRUE(users->ThinWarehouses.Locate("HOUSE_UNIQUENUM", 1, {}));
    // A double click on an available warehouse assigns it to the selected user, which creates the
    // row that the next lines edit.
    users->DBGridWareHousesDblClick();
    users->ThinWarehouse_Users.Edit();
    users->ThinWarehouse_Users.FieldByName("W_IS_WAREHOUSE")->SetAsString("T");
    users->BtPostClick();
    TThinClientDataSet wu;
    wu.Name = "UsersTestRead";
    wu.SetThinClientSocket(OwnerSocket());
    // Read from the server by the user's name, because the form's own dataset could still show the
    // value that was typed.
    wu.SetSQLText("SELECT W.W_IS_WAREHOUSE FROM WAREHOUSE_USERS W JOIN USERS U ON U.USER_UNIQUENUM = W.USER_UNIQUENUM "
                  "WHERE U.USER_NAME = 'MGRCHILD'");
    ASSERT_TRUE(ThinOpen(&wu, {}));
    // The "T" typed above has become "F", which is what the manager himself has at this warehouse.
    EXPECT_EQ(FieldText(wu, "W_IS_WAREHOUSE"), "F");

    // The read-only mud company's limit reads the posted row's company, whatever row the
    // assigned list stands on.
    ASSERT_TRUE(users->PageControl->UserSelect(users->Tab_MudCompanies->PageIndex()));
    ASSERT_TRUE(users->ThinMudCompanies.Locate("MUD_UNIQUENUM", 11, {}));
    users->DBGridMudCompaniesDblClick();
    ASSERT_TRUE(users->ThinMudCompany_Users.Locate("MUD_UNIQUENUM", 11, {}));
    users->BtCopytoReadOnlyMudcosClick();
    users->BtCopytoReadOnlyMudcosClick();  // a second copy adds nothing
    // Company 11 is copied twice but appears only once.
    EXPECT_EQ(users->ThinMudCompany_Users_RO.RecordCount(), 1);
    ASSERT_TRUE(users->ThinMudCompanies.Locate("MUD_UNIQUENUM", 10, {}));
    users->DBGridMudCompaniesDblClick();
    ASSERT_TRUE(users->ThinMudCompany_Users.Locate("MUD_UNIQUENUM", 10, {}));
    // The two lists now stand on different companies: the assigned one on 10, the read-only one on
    // 11. A limit looked up from the assigned list's row would use the wrong company.
    users->ThinMudCompany_Users_RO.Locate("MUD_UNIQUENUM", 11, {});
    users->ThinMudCompany_Users_RO.Edit();
    users->ThinMudCompany_Users_RO.FieldByName("CAN_MAKE_ADJUSTMENT_TICKETS")->SetAsString("T");
    users->ThinMudCompany_Users_RO.Post();
    // The value is lowered without a message; only the field shows that the request was cut back.
    EXPECT_EQ(boxes.Calls().size(), before) << boxes.Calls().back().Text.toStdString();
    EXPECT_EQ(FieldText(users->ThinMudCompany_Users_RO, "CAN_MAKE_ADJUSTMENT_TICKETS"), "F");
}

// A user manager is shown no password, his own included, yet hears when one he may see
// is taken.
TEST_F(UsersManagerTest, ManagerSeesNoPasswordYetHearsOneIsTaken)
{
    // Made through the register and not by MakeUser, so that the server records the manager as the
    // creator and the user is visible to him. Done once, as the row stays in the database.
    if (Stored("MGRMADE", "USER_NAME") == "<none>")  // made by him, through the register
    {
        Open();
        TMessageBoxRecorder made;
        Type("MGRMADE", "HIDDEN77");
        users->BtPostClick();
        ASSERT_TRUE(made.Calls().empty()) << made.Calls().front().Text.toStdString();
        ASSERT_EQ(Stored("MGRMADE", "USER_STATUS"), "T");
    }
    Open();
    ASSERT_TRUE(users->ThinUsers.Locate("USER_NAME", "MGRMADE", {}));
    int rows = 0;
    // Walks every user he can see, himself included, and expects each password to be empty. The
    // count below makes sure that the loop did not pass merely because the list had no rows.
    for (users->ThinUsers.First(); !users->ThinUsers.Eof(); users->ThinUsers.Next(), ++rows)
        EXPECT_EQ(FieldText(users->ThinUsers, "USER_PASSWORD"), "") << FieldText(users->ThinUsers, "USER_NAME").toStdString();
    EXPECT_GE(rows, 1);
    TMessageBoxRecorder boxes;
    // Typed in small letters, yet the message names HIDDEN77: the comparison is made on the
    // cleaned password. The manager cannot see that password in his list, so the check cannot rest
    // on what the list shows him.
    Type("MGRCHILD3", "hidden77");
    users->BtPostClick();
    ASSERT_FALSE(boxes.Calls().empty());
    EXPECT_EQ(boxes.Calls().front().Text, "Password HIDDEN77 Already Used ");
    users->ThinUsers.Cancel();
    users->DoCancelUpdates();
}

// Who may see whom, as the server decides it for every users list: the superuser sees
// everyone; a manager sees himself, the users he created and those he was made manager
// of, and no longer one whose link was removed; another manager's users stay hidden; a
// plain user and a user without a manager see only themselves.
TEST_F(UsersTest, ServerVisibilityOfUsersForEachKindOfViewer)
{
    REQUIRE_KIND(TRoadKind::Superuser, "its viewers are named; the first is the superuser, who sees every user");
    if (Stored("VISMGR", "USER_NAME") == "<none>") {
        // One user for each kind of tie: VISOWN is created by VISMGR, VISLINK is only linked to
        // him, VISBOTH is both, VISGONE was linked and then unlinked, VISOTHER belongs to VISMGR2
        // and VISLONE has no manager.
        for (const char* n : {"VISMGR", "VISMGR2", "VISOWN", "VISLINK", "VISBOTH", "VISOTHER", "VISGONE", "VISLONE"})
            MakeUser(n, QLatin1String(n) + QStringLiteral("PW"));
        Exec("UPDATE USERS SET IS_MANAGER = 'T' WHERE USER_NAME IN ('VISMGR', 'VISMGR2')");
        const QString mgr = Stored("VISMGR", "USER_UNIQUENUM");
        const QString other = Stored("VISMGR2", "USER_UNIQUENUM");
        // The creator is set by hand, since these rows were inserted over the owner's connection
        // and not by the managers themselves.
        Exec("UPDATE USERS SET MANAGER_UNIQUENUM = " + mgr + " WHERE USER_NAME IN ('VISOWN', 'VISBOTH')");
        Exec("UPDATE USERS SET MANAGER_UNIQUENUM = " + other + " WHERE USER_NAME = 'VISOTHER'");
        Exec("UPDATE USERS SET MANAGER_UNIQUENUM = NULL WHERE USER_NAME = 'VISLONE'");
        const auto link = [&](const char* user, const QString& manager, const char* proc) {
            // Both procedures take the user first and the manager second, so one helper serves for
            // adding and for removing a link.
            Exec(QStringLiteral("EXECUTE PROCEDURE %1 (%2, %3)").arg(QLatin1String(proc), Stored(user, "USER_UNIQUENUM"), manager));
        };
        // VISGONE is linked here and unlinked two lines below, so it tests a link that once
        // existed and not one that never did.
        for (const char* n : {"VISLINK", "VISBOTH", "VISGONE"}) link(n, mgr, "MANAGER_ADD");
        link("VISOTHER", other, "MANAGER_ADD");
        link("VISGONE", mgr, "MANAGER_DEL");
    }
    const auto visible = [&] {
        TThinClientDataSet ds;
        ds.Name = QStringLiteral("UsersTestVisible");
        // Uses the viewer's own connection, unlike Stored, because the answer depends on who is
        // logged in.
        ds.SetThinClientSocket(Socket.get());
        // The users register's own list, every status: what the server lets this viewer see.
        ds.SetSQLText(StatementText(QStringLiteral("ThinUsers"), QStringLiteral("USER_NAME"),
                                    {{QStringLiteral("USER_NAME"), QStringLiteral("VIS")},
                                     {QStringLiteral("USER_STATUS"), QStringLiteral("%")},
                                     {QStringLiteral("IS_MANAGER"), QStringLiteral("%")},
                                     {QStringLiteral("MANAGER"), QStringLiteral("%")}}));
        QStringList names;
        if (ThinOpen(&ds, {}))
            for (ds.First(); !ds.Eof(); ds.Next()) names << FieldText(ds, "USER_NAME");
        return names.join(u' ');
    };
    const struct {
        const char* viewer;
        const char* sees;
    } cases[] = {
        {"ADMIN", "VISBOTH VISGONE VISLINK VISLONE VISMGR VISMGR2 VISOTHER VISOWN"},
        {"VISMGR", "VISBOTH VISLINK VISMGR VISOWN"},
        {"VISMGR2", "VISMGR2 VISOTHER"},
        {"VISOWN", "VISOWN"},
        {"VISLONE", "VISLONE"},
    };
    for (const auto& c : cases) {
        const QString name = QLatin1String(c.viewer);
        // Each viewer gets a new login. ADMIN's password is his name, while the others were made
        // with their name plus "PW".
        ASSERT_NO_FATAL_FAILURE(Login(name, name == "ADMIN" ? name : name + QStringLiteral("PW")));
        EXPECT_EQ(visible(), c.sees) << c.viewer;
        // Asked again on the same connection: the viewer the login noted answers the same.
        EXPECT_EQ(visible(), c.sees) << c.viewer << " again";
    }
}

// Closing is refused while the selected user has no mud company, and the register turns to the
// page where one can be assigned. The second half shows that the guard looks at the selected row
// only: NOACCESS still has no company, but with an empty list closing is allowed.
TEST_F(UsersTest, CloseGuardAsksForAccessOfTheSelectedUserOnly)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\"Maintain Users\" opens the register for the superuser and user managers only");
    MakeUser("NOACCESS", "NOACCPW");
    Open();
    ASSERT_TRUE(users->ThinUsers.Locate("USER_NAME", "NOACCESS", {}));
    {
        TMessageBoxRecorder boxes;
        EXPECT_FALSE(users->FormCloseQuery());
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls().front().Text, "First assign a Mud Company");
        EXPECT_EQ(users->PageControl->ActivePage(), users->Tab_MudCompanies);
    }
    users->PageControl->SetActivePage(users->Tab_Users);
    // A lookup that matches nobody leaves nobody to check: the register closes.
    Session->ForceLookup = true;  // as Enter in the edit
    // The flag is set just around this call, so the lookup runs as if confirmed, and later lookups
    // are not affected by it.
    users->ELookUpUsers->SetLookupText("ZZZNOBODYZZZ");
    Session->ForceLookup = false;
    ASSERT_FALSE(HasRow(&users->ThinUsers));
    TMessageBoxRecorder boxes;
    EXPECT_TRUE(users->FormCloseQuery());
    EXPECT_TRUE(boxes.Calls().empty());
}

// Assigns a manager from the menu, removes him again through the managers grid, then gives the
// user a company. Each click handler works on the user who is current in the list, so Locate comes
// before it.
TEST_F(UsersTest, SuperuserAssignsAndRemovesManagersAndCompanies)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\"Maintain Users\" opens the register for the superuser and user managers only");
    MakeUser("MANAGED1", "MANAGEDPW1");
    // The ampersand in the full name tests the menu captions, where "&" normally marks a shortcut
    // letter. The question on assigning shows the name without it, while the one on removing shows
    // it as stored.
    Exec("UPDATE USERS SET IS_MANAGER = 'T', USER_FULLNAME = 'THE &BOSS' WHERE USER_NAME = 'MANAGED1'");
    MakeUser("MANAGED2", "MANAGEDPW2");
    Open();
    TMenuItem* boss = nullptr;
    // The entry is looked for by its caption, because its place in the menu depends on which other
    // managers exist.
    for (int i = 0; i < users->GridUsers_ManagersPopupMenu->Count(); ++i)
        if (users->GridUsers_ManagersPopupMenu->Items(i)->Caption() == "THE &BOSS") boss = users->GridUsers_ManagersPopupMenu->Items(i);
    ASSERT_NE(boss, nullptr);
    ASSERT_TRUE(users->ThinUsers.Locate("USER_NAME", "MANAGED2", {}));
    TMessageBoxRecorder boxes("Yes");
    users->GridUsers_ManagersPopupMenuItemClick(boss);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls().back().Text, QStringLiteral("Assign Manager: THE BOSS\n to User : "));
    ASSERT_TRUE(HasRow(&users->ThinManagers));
    EXPECT_EQ(FieldText(users->ThinManagers, "MANAGER_NAME"), "MANAGED1");
    // A press on the managers grid asks about the current manager, and the recorder's "Yes" lets
    // the removal go through.
    users->GridManagersMouseDown();
    EXPECT_TRUE(boxes.Calls().back().Text.startsWith("Remove Manager: THE &BOSS\n from User : MANAGED2"));
    EXPECT_FALSE(HasRow(&users->ThinManagers));

    // The company menu: for a user without a company and for any manager, not for a plain
    // user who has one.
    EXPECT_TRUE(users->DBECompaniesMouseDown());
    ASSERT_GT(users->GridUsers_CompaniesPopupMenu->Count(), 0);
    TMenuItem* company = users->GridUsers_CompaniesPopupMenu->Items(0);
    users->GridUsers_CompaniesPopupMenuItemClick(company);
    // A company entry carries the company's key in its Tag, and this is the value that must arrive
    // in the user's row.
    EXPECT_EQ(Stored("MANAGED2", "COMPANY_UNIQUENUM"), QString::number(company->Tag));
    ASSERT_TRUE(users->ThinUsers.Locate("USER_NAME", "MANAGED2", {}));
    // MANAGED2 now has a company and is no manager, so no menu is offered. MANAGED1 is a manager
    // and gets it in any case.
    EXPECT_FALSE(users->DBECompaniesMouseDown());
    ASSERT_TRUE(users->ThinUsers.Locate("USER_NAME", "MANAGED1", {}));
    EXPECT_TRUE(users->DBECompaniesMouseDown());
}

// Tries a user on each side of the limit: BUILTIN with key 999 keeps his password covered, while
// CLERK with key 1001 has it shown.
TEST_F(UsersTest, PasswordRevealOnlyForTheSuperuserFromKey1000)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\"Maintain Users\" opens the register for the superuser and user managers only");
    // The key is fixed because the rule depends on it. MATCHING on the key updates the row if it
    // is already there, so a repeated run does not fail on a duplicate.
    Exec("UPDATE OR INSERT INTO USERS (USER_UNIQUENUM, USER_NAME, USER_PASSWORD, USER_STATUS) VALUES (999, 'BUILTIN', "
         "'BUILTINPW', 'T') MATCHING (USER_UNIQUENUM)");
    Open();
    ASSERT_TRUE(users->ThinUsers.Locate("USER_NAME", "BUILTIN", {}));
    users->DBEUser_PasswordMouseDown();
    EXPECT_FALSE(users->StaticUser_PW->isVisible());
    ASSERT_TRUE(users->ThinUsers.Locate("USER_NAME", "CLERK", {}));
    users->DBEUser_PasswordMouseDown();
    EXPECT_TRUE(users->StaticUser_PW->isVisible());
    EXPECT_EQ(users->StaticUser_PW->text(), "CLERK");
    // The revealed text stays until it is taken away; this call must hide the label again.
    users->HidePasswordReveal();
    EXPECT_FALSE(users->StaticUser_PW->isVisible());
}

TEST_F(UsersTest, RemovingANoticeAddressNeverBreaksTheStatement)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\"Maintain Users\" opens the register for the superuser and user managers only");
    Open();
    struct Case { QString address; bool asked; };
    // An address needs something before and after the "@" to be asked about; the first two stop
    // without a question. The others put quotes and a length of 312 characters into the statement,
    // which must still run without a server error.
    const Case cases[] = {
        {"no-at-sign", false},
        {"@first.com", false},
        {"o'brien\"x@example.com", true},
        {QString(300, 'a') + "@example.com", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.left(40).toStdString());
        TMessageBoxRecorder boxes("Yes");
        users->RemoveFromEmailNotices(c.address);
        if (!c.asked) {
            EXPECT_TRUE(boxes.Calls().empty());
            continue;
        }
        // Two boxes in order: the question, answered "Yes" by the recorder, and then the outcome,
        // which also shows that the removal did run.
        ASSERT_EQ(boxes.Calls().size(), 2u);
        EXPECT_EQ(boxes.Calls()[0].Text, "Remove " + c.address + " from Inventory Email Notices?");
        EXPECT_EQ(boxes.Calls()[1].Text, "Found no occurances of " + c.address);
        EXPECT_FALSE(ServerErrorRaised(&users->ThinRemove));
    }
}

// Captures CLERK's settings, makes a new user and accepts the offer to inherit. The rights must be
// CLERK's, while the password stays the one typed for the new user.
TEST_F(UsersTest, ANewUserInheritsTheCapturedUsersSettingsOnce)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\"Maintain Users\" opens the register for the superuser and user managers only");
    Open();
    ASSERT_TRUE(users->ThinUsers.Locate("USER_NAME", "CLERK", {}));
    TMessageBoxRecorder boxes("Yes");
    users->BtCaptureClick();
    // The capture is held as the user's key, with 0 for none, so it does not depend on where the
    // list stands later.
    ASSERT_EQ(users->CapturedUser, 1001);
    EXPECT_EQ(users->BtCapture->Caption(), "Clear Captured User");
    EXPECT_EQ(users->LCopy_User_FullName->text(), "CLERK CLERK (WAREHOUSE CLERK)");
    Type("HEIR1", "HEIRPW1");
    users->BtPostClick();
    ASSERT_GE(boxes.Calls().size(), 2u);
    // The last box is the offer made while the new user is posted; saying "Yes" there is what
    // copies the settings.
    EXPECT_TRUE(boxes.Calls().back().Text.startsWith("Inherit User settings from\n\nCLERK\nWAREHOUSE CLERK"));
    EXPECT_EQ(Stored("HEIR1", "IS_WAREHOUSE"), "T");
    EXPECT_EQ(Stored("HEIR1", "IS_CANVOIDTICKETS"), "T");
    EXPECT_EQ(Stored("HEIR1", "USER_PASSWORD"), "HEIRPW1");  // never the log-in data
    // The capture is used up.
    EXPECT_EQ(users->CapturedUser, 0);
    EXPECT_EQ(users->BtCapture->Caption(), "Capture User Settings");
}

TEST_F(UsersTest, AnArchiveIsReadOnlyAndTheOwnRowSaysWhy)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\"Maintain Users\" opens the register for the superuser and user managers only");
    ArchiveReadOnly = true;  // the fixture's log-off clears it
    TMessageBoxRecorder boxes;
    Open();  // on the own row the reason shows at once; the list opens on the first name
    const size_t atOpen = boxes.Calls().size();
    // The number of boxes at opening depends on the first name in the list: one if that is ADMIN
    // himself, otherwise none. The later checks count from this number and hold in both cases.
    EXPECT_EQ(atOpen, users->ThinUsers.FieldByName("USER_NAME")->AsString() == "ADMIN" ? 1u : 0u);
    ASSERT_TRUE(users->ThinUsers.Locate("USER_NAME", "CLERK", {}));
    // Stands for a click on the row, which makes the register decide again whether the selected
    // user may be changed.
    users->GridUsersMouseDown();
    EXPECT_TRUE(users->ThinUsers.ReadOnly);
    EXPECT_TRUE(users->ThinWarehouse_Users.ReadOnly);
    // For another user the lists are locked without a message; only the own row explains itself.
    EXPECT_EQ(boxes.Calls().size(), atOpen);
    ASSERT_TRUE(users->ThinUsers.Locate("USER_NAME", "ADMIN", {}));
    users->GridUsersMouseDown();
    ASSERT_EQ(boxes.Calls().size(), atOpen + 1);
    EXPECT_EQ(boxes.Calls().back().Text,
              "You can not modify an User Manager's settings\nor modify users in an Archived Database ");
}

// Pictures of each page, and the rights box at 150 %, for a person to look at.
TEST_F(UsersTest, InactiveRowsAreShownInTheInactiveColour)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\"Maintain Users\" opens the register for the superuser and user managers only");
    // Font colour of the row a dataset stands on, as the grid paints it.
    auto fontOf = [](TwwDBGrid* grid) {
        // Calls the grid's colour handler for its current row, without painting anything, so the
        // result follows whatever row Locate has moved to.
        TGridCell cell;
        cell.Grid = grid;
        cell.Row = grid->CurrentRow();
        TCellColors colors;
        grid->OnCalcCellColors(cell, colors);
        return colors.FontColor;
    };
    const QColor inactive = BgrColor(InactiveTextColor);
    // Three users around the rule: one who never logged on, one who did so just now and one whose
    // last logon lies 300 days back. The first and the last must count as inactive.
    MakeUser("NEVERON", "NEVERPW1");
    MakeUser("RECENTON", "RECENTPW1");
    Exec("UPDATE USERS SET LASTDATETIMEON = CURRENT_TIMESTAMP WHERE USER_NAME = 'RECENTON'");
    MakeUser("LONGAGO", "LONGAGOPW1");
    Exec("UPDATE USERS SET LASTDATETIMEON = DATEADD(-300 DAY TO CURRENT_TIMESTAMP) WHERE USER_NAME = 'LONGAGO'");
    // CLERK's warehouses: open, closed, and one whose status was never set.
    Exec("INSERT INTO WAREHOUSES (HOUSE_UNIQUENUM, HOUSE_NAME, HOUSE_STATUS) VALUES (9105, 'SHUT YARD', 'F')");
    // The status is left out and so is null. Such a warehouse must be coloured like the closed
    // one, not like an open one.
    Exec("INSERT INTO WAREHOUSES (HOUSE_UNIQUENUM, HOUSE_NAME) VALUES (9106, 'UNSET YARD')");
    for (const char* house : {"9105, 'SHUT YARD'", "9106, 'UNSET YARD'"})
        Exec(QStringLiteral("INSERT INTO WAREHOUSE_USERS (USER_UNIQUENUM, USER_NAME, HOUSE_UNIQUENUM, HOUSE_NAME, "
                            "W_IS_WAREHOUSE) VALUES (1001, 'CLERK', %1, 'F')")
                 .arg(QLatin1String(house)));
    Open();
    const struct {
        const char* user;
        bool inactive;
    } userCases[] = {{"NEVERON", true}, {"LONGAGO", true}, {"RECENTON", false}};
    for (const auto& c : userCases) {
        SCOPED_TRACE(c.user);
        ASSERT_TRUE(users->ThinUsers.Locate("USER_NAME", c.user, {}));
        // Compares two truths, so an active row fails the test if it has the inactive colour, just
        // as an inactive one fails without it.
        EXPECT_EQ(fontOf(users->GridUsers) == inactive, c.inactive);
    }
    // Typed into the register, and a last login reset there: never logged in since.
    Type("TYPEDNEW", "TYPEDPW1");
    users->BtPostClick();
    ASSERT_TRUE(users->ThinUsers.Locate("USER_NAME", "TYPEDNEW", {}));
    EXPECT_EQ(fontOf(users->GridUsers), inactive) << "typed";
    ASSERT_TRUE(users->ThinUsers.Locate("USER_NAME", "RECENTON", {}));
    // Clearing the last login is an edit like any other; Post writes it, and the user then looks
    // like one who never logged on.
    users->BtResetLastLoginClick();
    users->BtPostClick();
    ASSERT_TRUE(users->ThinUsers.Locate("USER_NAME", "RECENTON", {}));
    EXPECT_EQ(fontOf(users->GridUsers), inactive) << "reset";

    // The warehouses of the user, read-only beside his mud companies.
    ASSERT_TRUE(users->ThinUsers.Locate("USER_NAME", "CLERK", {}));
    // Selects CLERK as a click would, so that the other pages show his companies and warehouses.
    users->GridUsersMouseDown();
    ASSERT_TRUE(users->PageControl->UserSelect(users->Tab_MudCompanies->PageIndex()));
    TwwDBGrid* view = users->DBGridWarehouse_Users_RO;
    // The page of mud companies has its own view of the user's warehouses, for reading only. The
    // loop below moves the warehouse dataset and takes the colour from this view.
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(view->ReadOnly());
    const struct {
        int house;
        bool inactive;
    } houseCases[] = {{1, false}, {9105, true}, {9106, true}};
    for (const auto& c : houseCases) {
        SCOPED_TRACE(c.house);
        ASSERT_TRUE(users->ThinWarehouse_Users.Locate("HOUSE_UNIQUENUM", c.house, {}));
        EXPECT_EQ(fontOf(view) == inactive, c.inactive);
    }
}

// A press on an available mud company or warehouse names where it is in the status bar.
TEST_F(UsersTest, PressingAnAvailableRowShowsItsAddressInTheStatusBar)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\"Maintain Users\" opens the register for the superuser and user managers only");
    // The company and the warehouse share the key 9164, each in its own table, so the loop can
    // look for the same number on both pages.
    Exec("INSERT INTO MUDCOMPANIES (MUD_UNIQUENUM, MUD_NAME, MUD_STATUS, IS_MUDCOMPANY, ADDRESS, CITY) "
         "VALUES (9164, 'AAA HINT MUD', 'T', 'T', '7 FLUID WAY', 'HINTON')");
    Exec("INSERT INTO WAREHOUSES (HOUSE_UNIQUENUM, HOUSE_NAME, HOUSE_STATUS, ADDRESS, CITY) "
         "VALUES (9164, 'AAA HINT YARD', 'T', '5 YARD RD', 'EDSON')");
    Open();
    ASSERT_TRUE(users->ThinUsers.Locate("USER_NAME", "CLERK", {}));
    users->GridUsersMouseDown();
    const struct {
        TTabSheet* page;
        TwwDBGrid* grid;
        TDataSet* list;
        const char* key;
        const char* hint;
    } cases[] = {
        {users->Tab_MudCompanies, users->DBGridMudCompanies, &users->ThinMudCompanies, "MUD_UNIQUENUM", "7 FLUID WAY (HINTON)"},
        {users->Tab_Warehouses, users->DBGridWareHouses, &users->ThinWarehouses, "HOUSE_UNIQUENUM", "5 YARD RD (EDSON)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hint);
        ASSERT_TRUE(users->PageControl->UserSelect(c.page->PageIndex()));
        QCoreApplication::processEvents();
        ASSERT_TRUE(c.list->Locate(c.key, 9164, {}));
        // Lets the grid follow the dataset to its new row before the cell's rectangle is taken; an
        // old rectangle would send the click to another row.
        QCoreApplication::processEvents();
        const QRect cell = c.grid->visualRect(c.grid->model()->index(c.grid->CurrentRow(), 0));
        ASSERT_TRUE(cell.isValid());
        // A Qt item view receives its mouse events on the viewport, and visualRect gives viewport
        // coordinates, so the click goes there and not to the grid itself.
        QTest::mouseClick(c.grid->viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_EQ(users->StatusBar->PanelText(1), c.hint);
    }
}

// Collects every label, button and grid text that does not fit, first on the opening page and then
// on the two assignment pages, and fails with the full list instead of stopping at the first find.
TEST_F(UsersTest, TitlesAndButtonsAreNotCutOnAnyPage)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\"Maintain Users\" opens the register for the superuser and user managers only");
    Open();
    QCoreApplication::processEvents();
    QStringList cut = CutTexts(users.get()) + CutCellTexts(users.get());
    ASSERT_TRUE(users->ThinUsers.Locate("USER_NAME", "CLERK", {}));
    users->GridUsersMouseDown();
    for (TTabSheet* tab : {users->Tab_MudCompanies, users->Tab_Warehouses}) {
        ASSERT_TRUE(users->PageControl->UserSelect(tab->PageIndex()));
        // A page just selected is laid out only when its events have run; measured earlier, its
        // widths would mean nothing.
        QCoreApplication::processEvents();
        cut << CutTexts(users.get()) << CutCellTexts(users.get());
    }
    // Parts outside the pages are measured on each round, so the same text could be reported
    // several times.
    cut.removeDuplicates();
    EXPECT_TRUE(cut.isEmpty()) << cut.join(" | ").toStdString();
}

TEST_F(UsersTest, ScreensForReview)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\"Maintain Users\" opens the register for the superuser and user managers only");
    const QString dir = qEnvironmentVariable("QVN_SHOT_DIR");
    // Pictures are made only on request: without the folder in QVN_SHOT_DIR the test reports
    // itself as skipped.
    if (dir.isEmpty()) GTEST_SKIP() << "QVN_SHOT_DIR not set";
    QDir().mkpath(dir);
    const int was = ScreenZoom;
    for (int zoom : {100, 150}) {
        ScreenZoom = zoom;
        Open();
        auto shot = [&](const QString& what) {
            // Thirty rounds of events let the layout and the painting settle before the window is
            // grabbed.
            for (int i = 0; i < 30; ++i) QCoreApplication::processEvents();
            users->grab().save(dir + QStringLiteral("/users-%1-%2.png").arg(zoom).arg(what));
        };
        ASSERT_TRUE(users->ThinUsers.Locate("USER_NAME", "CLERK", {}));
        users->GridUsersMouseDown();
        shot("1-users");
        // The two assignment pages are taken at 100 % only; at 150 % the users page with its
        // rights box is enough.
        if (zoom == 100) {
            ASSERT_TRUE(users->PageControl->UserSelect(users->Tab_MudCompanies->PageIndex()));
            shot("2-mudcompanies");
            ASSERT_TRUE(users->PageControl->UserSelect(users->Tab_Warehouses->PageIndex()));
            shot("3-warehouses");
        }
        // Closed before the next round changes the zoom, so no open form sees a zoom it was not
        // built for.
        users.reset();
    }
    // The zoom is a global that later tests read, so it goes back to its earlier value.
    ScreenZoom = was;
}

}  // namespace
