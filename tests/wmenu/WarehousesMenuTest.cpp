// The warehouse menu against a real thinserver with the demo data: rights-driven
// visibility per demo user, choosing a warehouse and a mud company, the superuser's staff
// right, the archive buttons and the desk launch through the desk creator.

#include "ThinNet/ThinClientDataSet.h"
#include "ThinNet/ThinClientSocket.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FBase.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/StaffRight.h"
#include "app/Utils.h"
#include "menu/WarehousesMenu.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "support/TestServer.h"

#include <QApplication>
#include <algorithm>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

TestServer* server = nullptr;

/// The test's socket sends plain frames: the requests are kept to be searched.
class TRecordingSocket : public TThinClientSocket {
public:
    QList<QByteArray> Sent;
    int Count(const QByteArray& text) const
    {
        return int(std::count_if(Sent.begin(), Sent.end(), [&](const QByteArray& b) { return b.contains(text); }));
    }

protected:
    void SendRaw(const QByteArray& bytes) override
    {
        Sent << bytes;
        TThinClientSocket::SendRaw(bytes);
    }
};
QTemporaryDir* settingsDir = nullptr;

class WarehousesMenuTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (server) return;
        settingsDir = new QTemporaryDir();
        SetSettingsFile(settingsDir->filePath(QStringLiteral("qvn.ini")));
        server = new TestServer();
    }

    void SetUp() override
    {
        ASSERT_TRUE(server && server->IsRunning()) << (server ? server->Error().toStdString() : "");
    }
    void TearDown() override { LogOff(); }

    /// Logs the user in the way the login window does: the reply's marker, the USERS row,
    /// the data module on the socket.
    void Login(const QString& user)
    {
        LogOff();
        session = std::make_unique<TQVN_Session>();
        InstallSession(session.get());
        socket = std::make_unique<TRecordingSocket>();
        socket->Address = server->Host();
        socket->Port = server->Port();
        socket->AutoLoginDlg = ltLoginNoDlg;
        socket->UserName = user;
        socket->Password = user;
        QString info;
        socket->OnLoginAttempt = [&info](TThinClientSocket&, bool, const QString& text) { info = text; };
        socket->Open();
        socket->WaitForConnected(10000);
        for (int i = 0; i < 400 && (socket->IsWaitingForReply() || info.isEmpty()); ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        ASSERT_FALSE(info.isEmpty()) << "no login reply for " << user.toStdString();
        BaseFormSocket = socket.get();
        dm = std::make_unique<TDM>();
        dm->SetThinClientSocket(socket.get());
        TQVN_Session& s = QVN_Login();
        const int userNum = s.ApplyLoginInfo(info);
        TThinClientDataSet users;
        users.Name = QStringLiteral("ThinUsers");
        users.SetThinClientSocket(socket.get());
        users.SetSQLText(QStringLiteral("SELECT * FROM USERS WHERE USER_UNIQUENUM = :U"));
        ThinOpen(&users, {userNum});
        ASSERT_TRUE(users.Active() && !users.IsEmpty());
        QVariantMap row;
        for (TField* f : users.Fields()) row.insert(f->FieldName, f->Value());
        s.LoadUserIdentity(row);
        s.LoadUserRights(row);
    }
    void LogOff()
    {
        menu.reset();
        if (dm) dm->CloseAll();
        dm.reset();
        BaseFormSocket = nullptr;
        socket.reset();
        InstallSession(nullptr);
        session.reset();
        ArchiveReadOnly = false;
        SetWarehousesMenuDeskCreator(nullptr);
    }
    TFWarehousesMenu& ShowMenu()
    {
        menu = std::make_unique<TFWarehousesMenu>();
        menu->show();
        QCoreApplication::processEvents();
        return *menu;
    }
    void Exec(const QString& sql) { ExecSQLAndCommit(sql); }

    std::unique_ptr<TQVN_Session> session;
    std::unique_ptr<TRecordingSocket> socket;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TFWarehousesMenu> menu;
};

// ---- The one rule for the staff right, as a table ----

TEST(StaffRight, RecomputedFromWarehouseUserStatusAndRole)
{
    struct Case {
        const char* name;
        bool superUser, warehouseUser, subAdmin;
        const char *houseStatus, *wIsWarehouse, *training;
        bool staff, neither;
    };
    const Case cases[] = {
        {"staff at an active warehouse", false, true, false, "T", "T", "F", true, false},
        {"training warehouse makes staff", false, true, false, "T", "F", "T", true, false},
        {"inactive warehouse", false, true, false, "F", "T", "T", false, true},
        {"not staff there", false, true, false, "T", "F", "F", false, true},
        {"not a warehouse user", false, false, false, "T", "T", "T", false, true},
        {"superuser who is a warehouse user", true, true, true, "T", "T", "F", true, false},
        {"superuser without IS_WAREHOUSE loses it", true, false, true, "T", "T", "F", false, false},
        {"superuser, not sub-admin, not warehouse user", true, false, false, "T", "T", "T", false, true},
    };
    for (const Case& c : cases) {
        TQVN_Session s;
        s.RightsBlock.Set(urSuperUser, c.superUser);
        s.RightsBlock.Set(urWarehouseUser, c.warehouseUser);
        s.RightsBlock.Set(urSubAdmin, c.subAdmin);
        s.RightsBlock.Set(urWarehouseStaff, true);  // what login gave
        EXPECT_EQ(RecomputeWarehouseStaffRight(s, c.houseStatus, c.wIsWarehouse, c.training), c.staff) << c.name;
        EXPECT_EQ(s.RightsBlock.Has(urWarehouseStaff), c.staff) << c.name;
        EXPECT_EQ(s.RightsBlock.Has(urNeitherSubAdminNorStaff), c.neither) << c.name;
    }
}

// ---- Rights-driven visibility over the demo users ----

TEST_F(WarehousesMenuTest, VisibilityByDemoUser)
{
    struct Case {
        const char* user;
        bool staff, ordersButton, listButton, adjustButton, adminTab, lsdTab, maintainMudCos, maintainHouses,
            reportSet;
    };
    const Case cases[] = {
        // ADMIN: superuser and warehouse staff; adjustments through the superuser.
        {"ADMIN", true, true, true, true, true, true, true, true, true},
        // CLERK: staff, no sub-admin; adjustments need the mud company's read-only grant.
        {"CLERK", true, true, true, false, true, true, false, false, true},
        // MUDCO: a mud-company user, no warehouse user: no order or list buttons.
        {"MUDCO", false, false, false, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        Login(QString::fromLatin1(c.user));
        TFWarehousesMenu& m = ShowMenu();
        EXPECT_GT(QVN_Login().CurrentHouseUniqueNum, 0);
        EXPECT_EQ(HasRight(urWarehouseStaff), c.staff);
        EXPECT_EQ(TFWarehousesMenu::Usable(m.BtDTPL), c.ordersButton);
        EXPECT_EQ(TFWarehousesMenu::Usable(m.BtSTPL), c.ordersButton);
        EXPECT_EQ(TFWarehousesMenu::Usable(m.BtDTDT), c.listButton);
        EXPECT_EQ(TFWarehousesMenu::Usable(m.BtATPL), c.adjustButton);
        EXPECT_EQ(m.Tab_Admin->TabVisible(), c.adminTab);
        EXPECT_EQ(m.Tab_LSD->TabVisible(), c.lsdTab);
        EXPECT_EQ(m.Tab_Customers->TabVisible(), c.lsdTab);
        EXPECT_EQ(!m.BtMaintainMudCompanies->isHidden(), c.maintainMudCos);
        EXPECT_EQ(!m.BtMaintainWareHouses->isHidden(), c.maintainHouses);
        EXPECT_EQ(!m.WarehouseReportSet.front()->isHidden(), c.reportSet);
        // Print buttons are never hidden by the rights.
        EXPECT_FALSE(m.BtDTREP->isHidden());
        // The Warehouses tab hides the mud-company tabs.
        EXPECT_FALSE(m.Tab_MudCompanyReports->TabVisible());
        EXPECT_TRUE(m.Tab_MudCompanies->TabVisible());
        if (QString::fromLatin1(c.user) == QLatin1String("CLERK")) {
            QDir().mkpath(QStringLiteral("/tmp/qvn-shots"));
            m.resize(760, 640);
            QCoreApplication::processEvents();
            m.grab().save(QStringLiteral("/tmp/qvn-shots/wmenu-clerk.png"));
        }
    }
}

TEST_F(WarehousesMenuTest, StaffWithoutFamilyRightSeesDisabledButtons)
{
    Login(QStringLiteral("CLERK"));
    TFWarehousesMenu& m = ShowMenu();
    QVN_Login().RightsBlock.Set(urCanMakeDT, false);
    m.Unlock_GridWarehouses();
    EXPECT_EQ(m.BtDTPL->Caption(), QStringLiteral("Orders Disabled"));
    EXPECT_EQ(m.BtDTDT->Caption(), QStringLiteral("Ticket Disabled"));
    EXPECT_EQ(m.BtDTPL->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_TRUE(TFWarehousesMenu::Usable(m.BtDTPL));  // still clickable
    // Granted again: the marker goes.
    QVN_Login().RightsBlock.Set(urCanMakeDT, true);
    m.Unlock_GridWarehouses();
    EXPECT_EQ(m.BtDTPL->Caption(), QStringLiteral("Orders"));

    // A read-only archive hides every order and list button.
    ArchiveReadOnly = true;
    m.Unlock_GridWarehouses();
    for (TColorSpeedButton* b : {m.BtDTPL, m.BtDTDT, m.BtSTPL, m.BtCTPL, m.BtMRPL, m.BTFTPL})
        EXPECT_FALSE(TFWarehousesMenu::Usable(b)) << b->objectName().toStdString();
    ArchiveReadOnly = false;
}

// ---- Choosing a warehouse and a mud company ----

TEST_F(WarehousesMenuTest, ChoosingWarehouseAndMudCompanyWritesTheSession)
{
    Login(QStringLiteral("CLERK"));
    TFWarehousesMenu& m = ShowMenu();
    const TQVN_Session& s = QVN_Login();
    EXPECT_EQ(s.CurrentHouseUniqueNum, 1);
    EXPECT_EQ(s.CurrentHouseName, QStringLiteral("NISKU WAREHOUSE"));
    EXPECT_EQ(s.CurrentHouseCity, QStringLiteral("NISKU"));
    EXPECT_EQ(s.CurrentHouseCountry, QStringLiteral("CANADA"));
    EXPECT_FALSE(s.WarehouseInUSA);
    EXPECT_TRUE(s.WarehouseOptionFlags.NotInUSA);
    EXPECT_EQ(s.TicketRequirementFlag, QStringLiteral("F"));
    EXPECT_EQ(ReadRegistryString(QStringLiteral("Prev_House_UniqueNum%")), QStringLiteral("1"));
    EXPECT_EQ(m.LComment1->text(), QStringLiteral("NISKU WAREHOUSE  (CAN)"));
    EXPECT_TRUE(m.LComment2->text().startsWith(QStringLiteral("Good "))) << m.LComment2->text().toStdString();
    EXPECT_TRUE(m.LComment2->text().contains(QStringLiteral("CLERK")));

    // Desk groups: shown groups step down by zoom(37); production, truck and van are hidden.
    const int step = Zoomed(37);
    const QList<QGroupBox*> shown = {m.GDeliveryTickets, m.GProductTransfer, m.GCreditTickets, m.GMaterialReceived,
                                     m.GAdjustmentTickets, m.GFieldTransferTickets};
    for (int i = 0; i < shown.size(); ++i) {
        EXPECT_FALSE(shown[i]->isHidden()) << shown[i]->objectName().toStdString();
        EXPECT_EQ(shown[i]->y(), i * step) << shown[i]->objectName().toStdString();
        EXPECT_EQ(shown[i]->x(), Zoomed(12));
        EXPECT_EQ(shown[i]->width(), Zoomed(283));
        EXPECT_EQ(shown[i]->height(), Zoomed(40));
    }
    for (QGroupBox* g : {m.GProdReportTickets, m.GTruckTickets, m.GVanTickets, m.GPurchaseOrderTickets, m.GQuoteTickets})
        EXPECT_TRUE(g->isHidden()) << g->objectName().toStdString();

    // A waiting final stage of the seven posting families turns the queue on; truck and van do not.
    bool waiting = false;
    QString seen;
    for (const char* c : {"DTTICK", "STTICK", "CTTICK", "MRTICK", "ATTICK", "FTTICK"}) {
        const QString v = m.ThinTicketStatus.FieldByName(QLatin1String(c))->AsString().trimmed();
        seen += QLatin1String(c) + QStringLiteral("=") + v + QStringLiteral(" ");
        waiting = waiting || !v.isEmpty();
    }
    EXPECT_EQ(!m.GPrintQueue->isHidden(), waiting) << seen.toStdString();

    // Mud Co's tab, then the mud company.
    m.GridWarehousesDblClick();
    ASSERT_EQ(m.PageControl->ActivePage(), m.Tab_MudCompanies);
    ASSERT_TRUE(m.ThinMudCompanies.Active());
    ASSERT_TRUE(m.ThinMudCompanies.Locate(QStringLiteral("MUD_NAME"), QStringLiteral("NORTHERN MUD LTD"), {}));
    m.GridMudCompaniesDblClick();
    EXPECT_EQ(s.CurrentMudUniqueNum, 10);
    EXPECT_EQ(s.CurrentMudName, QStringLiteral("NORTHERN MUD LTD"));
    EXPECT_EQ(s.MudNameChosen, QStringLiteral("NORTHERN MUD LTD"));
    EXPECT_EQ(s.MudBuySellUniqueNum, 10);
    EXPECT_TRUE(s.CanutecWanted);
    EXPECT_EQ(ReadRegistryString(QStringLiteral("Prev_Mud_UniqueNum")), QStringLiteral("10"));
    EXPECT_EQ(m.PageControl->ActivePage(), m.Tab_MudCompanyReports);
    EXPECT_TRUE(m.Tab_MudProduct->TabVisible());
    EXPECT_FALSE(m.Tab_Warehouses->TabVisible());

    // Close steps back: MudCo Rep's -> Mud Co's (mud company cleared) -> Warehouses.
    m.BtCloseClick();
    EXPECT_EQ(m.PageControl->ActivePage(), m.Tab_MudCompanies);
    EXPECT_EQ(s.CurrentMudUniqueNum, 0);
    EXPECT_TRUE(s.CurrentMudName.isEmpty());
    m.BtCloseClick();
    EXPECT_EQ(m.PageControl->ActivePage(), m.Tab_Warehouses);
    EXPECT_TRUE(m.isVisible());
    m.BtCloseClick();
    EXPECT_FALSE(m.isVisible());
    EXPECT_FALSE(s.HideSetupMenus);
}

TEST_F(WarehousesMenuTest, MovingToAnotherWarehouseReinitialises)
{
    DeleteRegistryValue(QStringLiteral("Prev_House_UniqueNum%"));
    Login(QStringLiteral("ADMIN"));
    TFWarehousesMenu& m = ShowMenu();
    // Nothing remembered: ADMIN's list is ordered by name: the tank farm comes first.
    EXPECT_EQ(QVN_Login().CurrentHouseUniqueNum, 2);
    EXPECT_TRUE(QVN_Login().WarehouseOptionFlags.TankFarm);
    ASSERT_TRUE(dm->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 1, {}));
    m.GridWarehousesRowChanged();
    EXPECT_EQ(QVN_Login().CurrentHouseUniqueNum, 1);
    EXPECT_FALSE(QVN_Login().WarehouseOptionFlags.TankFarm);
    EXPECT_EQ(ReadRegistryString(QStringLiteral("Prev_House_UniqueNum%")), QStringLiteral("1"));

    // A mud company that is not at the warehouse is refused with the warehouse's name.
    TMessageBoxRecorder boxes;
    m.GridWarehousesDblClick();
    ASSERT_TRUE(m.ThinMudCompanies.Active());
    // ROCKY DRILLING FLUIDS is only at the tank farm.
    EXPECT_FALSE(m.ThinMudCompanies.Locate(QStringLiteral("MUD_NAME"), QStringLiteral("ROCKY DRILLING FLUIDS"), {}));
}

TEST_F(WarehousesMenuTest, ShowingInitialisesTheWarehouseOnce)
{
    Login(QStringLiteral("ADMIN"));
    socket->Sent.clear();
    TFWarehousesMenu& m = ShowMenu();
    // The grid catching up with the row the show initialised is no move: no second round.
    EXPECT_EQ(socket->Count("TICKETSTATUS"), 1);
    // Yet the desk groups start from the info colour, as after a move.
    for (QGroupBox* g : m.PanelTickets->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
        EXPECT_EQ(g->palette().color(QPalette::Window), QColor(255, 255, 225)) << g->title().toStdString();
    // A real move still asks again.
    const int house = QVN_Login().CurrentHouseUniqueNum;
    ASSERT_TRUE(dm->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), house == 1 ? 2 : 1, {}));
    m.GridWarehousesRowChanged();
    EXPECT_NE(QVN_Login().CurrentHouseUniqueNum, house);
    EXPECT_GE(socket->Count("TICKETSTATUS"), 2);
}

// ---- The superuser's staff right with and without IS_WAREHOUSE ----

TEST_F(WarehousesMenuTest, SuperUserStaffRightFollowsIsWarehouse)
{
    Login(QStringLiteral("ADMIN"));
    EXPECT_TRUE(HasRight(urWarehouseStaff));  // granted at login
    ShowMenu();
    EXPECT_TRUE(HasRight(urWarehouseStaff));  // a warehouse user and staff at the warehouse

    Exec(QStringLiteral("UPDATE USERS SET IS_WAREHOUSE = 'F' WHERE USER_UNIQUENUM = 1"));
    Login(QStringLiteral("ADMIN"));
    EXPECT_TRUE(HasRight(urWarehouseStaff));  // login still grants it to the superuser
    TFWarehousesMenu& m = ShowMenu();
    EXPECT_FALSE(HasRight(urWarehouseStaff));  // choosing the warehouse takes it away
    EXPECT_FALSE(HasRight(urNeitherSubAdminNorStaff));  // still a sub-administrator
    EXPECT_FALSE(TFWarehousesMenu::Usable(m.BtDTPL));
    Exec(QStringLiteral("UPDATE USERS SET IS_WAREHOUSE = 'T' WHERE USER_UNIQUENUM = 1"));
}

// ---- Archive database buttons ----

TEST_F(WarehousesMenuTest, ArchiveButtonsAndSwitchQuestion)
{
    Login(QStringLiteral("CLERK"));
    Exec(QStringLiteral("DELETE FROM DATABASES WHERE DB_UNIQUENUM = 2"));
    {
        TFWarehousesMenu& m = ShowMenu();
        // One row in DATABASES: no buttons, no label.
        EXPECT_TRUE(m.ArchiveButtons.empty());
        EXPECT_TRUE(m.LBArchive->isHidden());
        EXPECT_EQ(m.ActiveDatabaseName, QStringLiteral("LIVE"));
    }
    Exec(QStringLiteral("INSERT INTO DATABASES (DB_UNIQUENUM, DB_NAME, DB_PATH, READONLY, STARTDATE, ENDDATE) "
                        "VALUES (2, 'ARCHIVE 2023', 'archive2023.fdb', 'T', '2020-01-01', '2023-12-31')"));
    TFWarehousesMenu& m = ShowMenu();
    EXPECT_EQ(m.ActiveDatabaseName, QStringLiteral("LIVE"));  // the live row sorts first
    ASSERT_EQ(m.ArchiveButtons.size(), 2u);
    EXPECT_FALSE(m.LBArchive->isHidden());
    EXPECT_EQ(m.ArchiveButtons[0]->objectName(), QStringLiteral("BTArchive0"));
    EXPECT_EQ(m.ArchiveButtons[0]->Caption(), QStringLiteral("LIVE"));
    EXPECT_EQ(m.ArchiveButtons[1]->Caption(), QStringLiteral("ARCHIVE 2023"));
    EXPECT_TRUE(m.windowTitle().startsWith(QStringLiteral("Warehouse Menu     Database: LIVE     User: CLERK")))
        << m.windowTitle().toStdString();

    TMessageBoxRecorder boxes(QStringLiteral("No"));
    m.BtArchiveClick(m.ArchiveButtons[0]);  // the database in use: nothing asked
    EXPECT_TRUE(boxes.Calls().empty());
    m.BtArchiveClick(m.ArchiveButtons[1]);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].Text, QStringLiteral("Switch Database to ARCHIVE 2023?\rArchives cannot not be edited"));
    EXPECT_EQ(m.ActiveDatabaseName, QStringLiteral("LIVE"));  // answered No
    EXPECT_FALSE(ArchiveReadOnly);

    // Answered Yes, but this server has no archive file and refuses: the menu stays on
    // the live database, and says so.
    TMessageBoxRecorder yes(QStringLiteral("Yes"));
    QList<std::pair<int, QString>> coded;
    socket->OnCodedMessage = [&coded](TThinClientSocket&, int n, const QString& t) { coded << std::make_pair(n, t); };
    const QString title = m.windowTitle();
    m.BtArchiveClick(m.ArchiveButtons[1]);
    ASSERT_EQ(coded.size(), 1);
    EXPECT_EQ(coded[0].first, -100);
    EXPECT_TRUE(coded[0].second.startsWith(QStringLiteral("Database switch refused: database ARCHIVE 2023 cannot be opened")))
        << coded[0].second.toStdString();
    EXPECT_EQ(m.ActiveDatabaseName, QStringLiteral("LIVE"));
    EXPECT_EQ(m.windowTitle(), title);
    EXPECT_FALSE(ArchiveReadOnly);
    EXPECT_TRUE(DM->ThinWarehouses.Active());
}

// ---- Desk launch through the desk creator ----

TEST_F(WarehousesMenuTest, DeskButtonsGoThroughTheDeskCreator)
{
    Login(QStringLiteral("CLERK"));
    TFWarehousesMenu& m = ShowMenu();
    QVN_Login().CurrentMudUniqueNum = 10;
    QStringList asked;
    {
        TMessageBoxRecorder boxes;
        m.BtDTPL->Click();
        EXPECT_EQ(QVN_Login().DeskModeCode, QStringLiteral("DP"));
        ASSERT_EQ(boxes.Calls().size(), 1u);  // no desk for the code yet
        EXPECT_EQ(boxes.Calls()[0].Text, NotYetText(QStringLiteral("D/T Delivery Tickets")));
    }
    EXPECT_EQ(QVN_Login().CurrentMudUniqueNum, 0);

    SetWarehousesMenuDeskCreator([&asked](const QString& code, QWidget* owner) -> QDialog* {
        asked << code;
        auto* desk = new QDialog(owner);
        // The desk closes itself once it is shown modally.
        auto* timer = new QTimer(desk);
        QObject::connect(timer, &QTimer::timeout, desk, [desk] {
            if (desk->isVisible()) desk->accept();
        });
        timer->start(10);
        return desk;
    });
    TMessageBoxRecorder boxes;
    m.BtCTDT->Click();
    m.BTFTPL->Click();
    EXPECT_EQ(asked, (QStringList{QStringLiteral("CL"), QStringLiteral("FP")}));
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_EQ(m.PageControl->ActivePage(), m.Tab_Warehouses);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    delete server;
    delete settingsDir;
    return rc;
}
