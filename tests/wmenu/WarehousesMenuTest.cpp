// The warehouse menu against a real thinserver with the demo data: rights-driven
// visibility per demo user, choosing a warehouse and a mud company, the superuser's staff
// right, the archive buttons and the desk launch through the desk creator.

#include "ThinNet/ThinClientDataSet.h"
#include "ThinNet/ThinClientSocket.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FBase.h"
#include "app/MyMessages.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/StaffRight.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "app/LogoCache.h"
#include "menu/WarehousesMenu.h"
#include "menu/WarehousesMenuRows.h"
#include "masterdata/MudCompaniesOptions.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/PopupMenu.h"
#include "statements/StatementRegistry.h"
#include "support/LoggedIn.h"
#include "support/RegistryTexts.h"
#include "support/SentFrames.h"

#include <QListWidget>
#include <QFileInfo>
#include <QSpinBox>
#include <QTest>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QMouseEvent>
#include <QRegularExpression>
#include <algorithm>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QScopeGuard>
#include <map>
#include <set>
#include <gtest/gtest.h>
#include <memory>

namespace {

class WarehousesMenuTest : public LoggedInTest {
protected:
    std::unique_ptr<TThinClientSocket> MakeSocket() override
    {
        auto socket = std::make_unique<TSentFramesSocket>();
        sqlErrors.clear();
        coded.clear();
        socket->OnSQLError = [this](TThinClientSocket&, const QString& text) { sqlErrors << text; };
        socket->OnCodedMessage = [this](TThinClientSocket&, int n, const QString& text) { coded.push_back({n, text}); };
        return socket;
    }
    TSentFramesSocket& Recorded() { return static_cast<TSentFramesSocket&>(*Socket); }
    void LogOff() override
    {
        menu.reset();
        LoggedInTest::LogOff();
        SetWarehousesMenuDeskCreator(nullptr);
    }
    TFWarehousesMenu& ShowMenu()
    {
        menu = std::make_unique<TFWarehousesMenu>();
        menu->show();
        QCoreApplication::processEvents();
        return *menu;
    }
    void Exec(const QString& sql) { AsOwner(sql); }

    std::unique_ptr<TFWarehousesMenu> menu;
    QStringList sqlErrors;
    std::vector<std::pair<int, QString>> coded;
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
    REQUIRE_KIND(TRoadKind::Superuser, "its table holds ADMIN's menu beside the lower users', which it logs in itself");
    struct Case {
        const char* user;
        bool staff, ordersButton, listButton, adjustButton, adminTab, lsdTab, maintainMudCos, maintainHouses,
            reportSet;
    };
    const Case cases[] = {
        // ADMIN: superuser and warehouse staff; adjustments through the superuser.
        {"ADMIN", true, true, true, true, true, true, true, true, true},
        // CLERK: staff, no sub-admin; staff may open the adjustments (the desk asks first).
        {"CLERK", true, true, true, true, true, true, false, false, true},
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
        EXPECT_EQ(!m.WarehouseReportSet().front()->isHidden(), c.reportSet);
        // Print buttons are never hidden by the rights.
        EXPECT_FALSE(m.BtDTREP->isHidden());
        // The Warehouses tab hides the mud-company tabs.
        EXPECT_FALSE(m.Tab_MudCompanyReports->TabVisible());
        EXPECT_TRUE(m.Tab_MudCompanies->TabVisible());
        if (QString::fromLatin1(c.user) == QLatin1String("CLERK")) {
            m.resize(760, 640);
            QCoreApplication::processEvents();
            if (const QString shots = qEnvironmentVariable("QVN_SHOTS"); !shots.isEmpty()) {
                QDir().mkpath(shots);
                m.grab().save(shots + QStringLiteral("/wmenu-clerk.png"));
            }
        }
    }
}

// ---- The report buttons, made when a report tab first shows them ----

TEST_F(WarehousesMenuTest, ReportButtonsMadeLateShowWhatTheRightsAndTheWarehouseSaid)
{
    REQUIRE_KIND(TRoadKind::Superuser, "ADMIN moves from the tank farm to Nisku; the table logs in the lower users itself");
    struct Case {
        const char* user;
        std::vector<std::pair<const char*, bool>> shown;
    };
    const Case cases[] = {
        // ADMIN starts at the tank farm and moves to Nisku, which has none.
        {"ADMIN", {{"BTTankProductSummary", false}, {"BTOilCoSitesReport", true}, {"BtHistoryOfSelectedProduct", true}}},
        {"CLERK", {{"BTOilCoSitesReport", false}, {"BtAllMudCos", false}, {"BtHistoryOfSelectedProduct", true}}},
        {"MUDCO", {{"BtHistoryOfSelectedProduct", false}, {"BtCleanUp", false}}},
    };
    // The buttons made before the menu first shows, as when they came with it, or when the
    // first report tab shows them: the same buttons shown and hidden, the same panel.
    const auto road = [&](const char* user, bool early) {
        DeleteRegistryValue(QStringLiteral("Prev_House_UniqueNum%"));
        Login(QString::fromLatin1(user));
        menu = std::make_unique<TFWarehousesMenu>();
        TFWarehousesMenu& m = *menu;
        if (early) EXPECT_NE(m.Button(QStringLiteral("BTOpenJobs")), nullptr);
        m.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(m.HouseButtonsPageControl->PageCount() > 0, early) << "made with the menu";
        TMessageBoxRecorder boxes;
        if (Dm->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 1, {})) m.GridWarehousesRowChanged();
        m.PageControl->SetActivePage(m.Tab_WarehouseReports);
        m.PageControlChange();
        EXPECT_GT(m.HouseButtonsPageControl->PageCount(), 0) << "made when the tab shows";
        // Each report button, and the groups and reports of the panel the user sees.
        std::map<QString, bool> seen;
        const auto look = [&](const QString& when) {
            for (TPageControl* pc : {m.HouseButtonsPageControl, m.MudCoButtonsPageControl})
                for (auto* b : pc->findChildren<TColorSpeedButton*>()) seen[when + b->objectName()] = !b->isHidden();
            for (auto* group : m.EnhancedMainPanel->findChildren<TColorSpeedButton*>()) {
                group->Click();
                for (auto* b : m.EnhancedSubPanel->findChildren<TColorSpeedButton*>())
                    seen[when + group->Caption() + QLatin1Char('/') + b->objectName()] = !b->isHidden();
            }
        };
        look(QStringLiteral("warehouse reports: "));
        m.BtCloseClick();
        m.GridWarehousesDblClick();
        if (m.ThinMudCompanies.Locate(QStringLiteral("MUD_NAME"), QStringLiteral("NORTHERN MUD LTD"), {}))
            m.GridMudCompaniesDblClick();
        if (m.PageControl->ActivePage() == m.Tab_MudCompanyReports) look(QStringLiteral("mud company reports: "));
        return seen;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        const auto early = road(c.user, true);
        const auto late = road(c.user, false);
        EXPECT_EQ(early, late);
        EXPECT_EQ(late.size(), early.size());
        for (const auto& [name, shown] : c.shown)
            EXPECT_EQ(late.at(QStringLiteral("warehouse reports: ") + QLatin1String(name)), shown) << name;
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
    REQUIRE_KIND(TRoadKind::Superuser, "it moves to the tank farm, which no lower demo user is linked to");
    DeleteRegistryValue(QStringLiteral("Prev_House_UniqueNum%"));
    Login(QStringLiteral("ADMIN"));
    TFWarehousesMenu& m = ShowMenu();
    // Nothing remembered: ADMIN's list is ordered by name: the tank farm comes first.
    EXPECT_EQ(QVN_Login().CurrentHouseUniqueNum, 2);
    EXPECT_TRUE(QVN_Login().WarehouseOptionFlags.TankFarm);
    ASSERT_TRUE(Dm->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 1, {}));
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
    REQUIRE_KIND(TRoadKind::Superuser, "it needs a second warehouse, and the lower demo users are linked to Nisku only");
    Login(QStringLiteral("ADMIN"));
    Recorded().Sent.clear();
    TFWarehousesMenu& m = ShowMenu();
    // The grid catching up with the row the show initialised is no move: no second round.
    EXPECT_EQ(Recorded().Count("TICKETSTATUS"), 1);
    // Yet the desk groups start from the info colour, as after a move.
    for (QGroupBox* g : m.PanelTickets->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
        EXPECT_EQ(g->palette().color(QPalette::Window), QColor(255, 255, 225)) << g->title().toStdString();
    // A real move still asks again.
    const int house = QVN_Login().CurrentHouseUniqueNum;
    ASSERT_TRUE(Dm->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), house == 1 ? 2 : 1, {}));
    m.GridWarehousesRowChanged();
    EXPECT_NE(QVN_Login().CurrentHouseUniqueNum, house);
    EXPECT_GE(Recorded().Count("TICKETSTATUS"), 2);
}

// ---- The superuser's staff right with and without IS_WAREHOUSE ----

TEST_F(WarehousesMenuTest, SuperUserStaffRightFollowsIsWarehouse)
{
    REQUIRE_KIND(TRoadKind::Superuser, "the superuser's own staff right");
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

// A warehouse with every desk group and tickets waiting to print, and an archive: the
// database label and buttons stay below the groups at each zoom, however small the window.
TEST_F(WarehousesMenuTest, DatabaseButtonsStayBelowTheDeskGroups)
{
    Login(QStringLiteral("ADMIN"));
    Exec(QStringLiteral("UPDATE OR INSERT INTO DATABASES (DB_UNIQUENUM, DB_NAME, DB_PATH, READONLY, STARTDATE, ENDDATE) "
                        "VALUES (2, 'ARCHIVE 2023', 'archive2023.fdb', 'T', '2020-01-01', '2023-12-31') "
                        "MATCHING (DB_UNIQUENUM)"));
    Exec(QStringLiteral("UPDATE WAREHOUSES SET TT_REQUIRED = 'T', VT_REQUIRED = 'T', MANUFACTURE_PLANT = 'T' "
                        "WHERE HOUSE_UNIQUENUM = 1"));
    const int was = ScreenZoom;
    for (int zoom : {100, 110}) {
        SCOPED_TRACE(zoom);
        ScreenZoom = zoom;
        Login(QStringLiteral("CLERK"));
        TFWarehousesMenu& m = ShowMenu();
        ASSERT_EQ(QVN_Login().CurrentHouseUniqueNum, 1);
        ASSERT_FALSE(m.GPrintQueue->isHidden());
        ASSERT_FALSE(m.LBArchive->isHidden());
        for (QSize size : {m.size(), QSize(Zoomed(680), Zoomed(400))}) {
            m.resize(size);
            QCoreApplication::processEvents();
            for (const QGroupBox* g : m.PanelTickets->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
                if (!g->isHidden())
                    EXPECT_LE(g->geometry().bottom(), m.LBArchive->y()) << g->objectName().toStdString();
            for (const TColorSpeedButton* b : m.ArchiveButtons) {
                EXPECT_GT(b->y(), m.LBArchive->geometry().bottom()) << b->Caption().toStdString();
                EXPECT_LE(b->geometry().bottom(), m.PanelTickets->height()) << b->Caption().toStdString();
            }
        }
        menu.reset();
    }
    ScreenZoom = was;
    Login(QStringLiteral("ADMIN"));
    Exec(QStringLiteral("UPDATE WAREHOUSES SET TT_REQUIRED = 'F', VT_REQUIRED = 'F', MANUFACTURE_PLANT = 'F' "
                        "WHERE HOUSE_UNIQUENUM = 1"));
    Exec(QStringLiteral("DELETE FROM DATABASES WHERE DB_UNIQUENUM = 2"));
}

TEST_F(WarehousesMenuTest, ArchiveButtonsAndSwitchQuestion)
{
    // The database list is the superuser's to change.
    Login(QStringLiteral("ADMIN"));
    Exec(QStringLiteral("DELETE FROM DATABASES WHERE DB_UNIQUENUM = 2"));
    Login(QStringLiteral("CLERK"));
    {
        TFWarehousesMenu& m = ShowMenu();
        // One row in DATABASES: no buttons, no label.
        EXPECT_TRUE(m.ArchiveButtons.empty());
        EXPECT_TRUE(m.LBArchive->isHidden());
        EXPECT_EQ(m.ActiveDatabaseName, QStringLiteral("LIVE"));
    }
    Login(QStringLiteral("ADMIN"));
    Exec(QStringLiteral("INSERT INTO DATABASES (DB_UNIQUENUM, DB_NAME, DB_PATH, READONLY, STARTDATE, ENDDATE) "
                        "VALUES (2, 'ARCHIVE 2023', 'archive2023.fdb', 'T', '2020-01-01', '2023-12-31')"));
    Login(QStringLiteral("CLERK"));
    TFWarehousesMenu& m = ShowMenu();
    EXPECT_EQ(m.ActiveDatabaseName, QStringLiteral("LIVE"));  // the live row sorts first
    ASSERT_EQ(m.ArchiveButtons.size(), 2u);
    EXPECT_FALSE(m.LBArchive->isHidden());
    EXPECT_EQ(m.ArchiveButtons[0]->objectName(), QStringLiteral("BTArchive0"));
    EXPECT_EQ(m.ArchiveButtons[0]->Caption(), QStringLiteral("LIVE"));
    EXPECT_EQ(m.ArchiveButtons[1]->Caption(), QStringLiteral("ARCHIVE 2023"));
    // Made again as the menu shows again, the buttons are found by name (in any case) as the new ones.
    m.hide();
    m.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(m.ArchiveButtons.size(), 2u);
    EXPECT_EQ(m.Button(QStringLiteral("btarchive1")), m.ArchiveButtons[1]);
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
    Socket->OnCodedMessage = [&coded](TThinClientSocket&, int n, const QString& t) { coded << std::make_pair(n, t); };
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

TEST_F(WarehousesMenuTest, AReadOnlyArchiveTakesThePrintersTabOpenJobsAndGroupEditingFromAClerkNotFromTheSuperuser)
{
    REQUIRE_KIND(TRoadKind::Superuser, "it compares the superuser with a clerk, both logged in by name");
    // The archive row names the live file: the switch is a real one without a second database.
    Login(QStringLiteral("ADMIN"));
    Exec(QStringLiteral("UPDATE DATABASES SET DB_PATH = '%1' WHERE DB_UNIQUENUM = 2")
             .arg(QFileInfo(Server().DatabaseFile()).fileName()));
    const auto restore = qScopeGuard([this] {
        ArchiveReadOnly = false;
        ArchiveStartDate = QDate(1900, 1, 1);
        ArchiveEndDate = QDate(3000, 12, 31);
        Login(QStringLiteral("ADMIN"));
        Exec(QStringLiteral("UPDATE DATABASES SET DB_PATH = 'archive2023.fdb' WHERE DB_UNIQUENUM = 2"));
    });
    for (const auto& [user, readOnly] : {std::pair{"CLERK", true}, std::pair{"ADMIN", false}}) {
        SCOPED_TRACE(user);
        menu.reset();
        ArchiveReadOnly = false;
        Login(QString::fromLatin1(user));
        TFWarehousesMenu& m = ShowMenu();
        ASSERT_EQ(m.ArchiveButtons.size(), 2u);
        {
            TMessageBoxRecorder yes(QStringLiteral("Yes"));
            m.BtArchiveClick(m.ArchiveButtons[1]);
        }
        ASSERT_EQ(m.ActiveDatabaseName, QStringLiteral("ARCHIVE 2023"));
        EXPECT_EQ(ArchiveReadOnly, readOnly);
        EXPECT_EQ(m.windowTitle().contains(QStringLiteral(" Read Only")), readOnly) << m.windowTitle().toStdString();
        m.PageControl->SetActivePage(m.Tab_Admin);
        m.PageControlChange();
        EXPECT_EQ(m.Tab_Prefixes->TabVisible(), !readOnly);
        m.PageControl->SetActivePage(m.Tab_WarehouseReports);
        m.PageControlChange();
        TColorSpeedButton* openJobs = m.Button(QStringLiteral("BTOpenJobs"));
        ASSERT_NE(openJobs, nullptr);
        EXPECT_EQ(openJobs->isHidden(), readOnly);
        m.PageControl->SetActivePage(m.Tab_ProdGroups);
        m.PageControlChange();
        for (TColorSpeedButton* b : {m.BtInsert, m.BtDelete, m.BtCancel, m.BtPost})
            EXPECT_EQ(b->isHidden(), readOnly) << b->objectName().toStdString();
    }
}

TEST_F(WarehousesMenuTest, TheDecimalsBoxStepsBetweenZeroAndThreeAndTakesNoTyping)
{
    Login(QStringLiteral("CLERK"));
    WriteRegistryString(QStringLiteral("NoDecimalsPrinted"), QStringLiteral("two"));  // not a number: none
    TFWarehousesMenu& m = ShowMenu();
    QSpinBox* spin = m.wwDBSpinDecimals;
    EXPECT_EQ(spin->value(), 0);
    EXPECT_EQ(QVN_Login().TicketDecimals, 0);
    m.activateWindow();
    spin->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClicks(spin, QStringLiteral("2"));
    EXPECT_EQ(spin->value(), 0);
    EXPECT_EQ(ReadRegistryString(QStringLiteral("NoDecimalsPrinted")), QStringLiteral("two"));
    const struct {
        Qt::Key key;
        int times, value;
    } steps[] = {{Qt::Key_Up, 1, 1}, {Qt::Key_Up, 5, 3}, {Qt::Key_Down, 1, 2}, {Qt::Key_Down, 4, 0}};
    for (const auto& step : steps) {
        for (int i = 0; i < step.times; ++i) QTest::keyClick(spin, step.key);
        EXPECT_EQ(spin->value(), step.value);
        EXPECT_EQ(ReadRegistryString(QStringLiteral("NoDecimalsPrinted")), QString::number(step.value));
        EXPECT_EQ(QVN_Login().TicketDecimals, step.value);
    }
}

TEST_F(WarehousesMenuTest, AMissingUsageKindSettingSetsTheOtherKindsOffToo)
{
    Login(QStringLiteral("CLERK"));
    const struct {
        const char* dtct;  // the stored "ProductUsage_DT_CT", empty: none
        const char* others;
    } cases[] = {{"", "F"}, {"F", "T"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dtct);
        WriteRegistryString(QStringLiteral("ProductUsage_DT_CT"), QLatin1String(c.dtct));
        WriteRegistryString(QStringLiteral("ProductUsage_AT"), QStringLiteral("T"));
        WriteRegistryString(QStringLiteral("ProductUsage_MR"), QStringLiteral("T"));
        ShowMenu();
        EXPECT_EQ(ReadRegistryString(QStringLiteral("ProductUsage_DT_CT")), *c.dtct ? QLatin1String(c.dtct) : QLatin1String("T"));
        EXPECT_EQ(ReadRegistryString(QStringLiteral("ProductUsage_AT")), QLatin1String(c.others));
        EXPECT_EQ(ReadRegistryString(QStringLiteral("ProductUsage_MR")), QLatin1String(c.others));
    }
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

// ---- Every statement the menu and the data module declare stands in the registry ----

/// Harmless values by parameter name: the demo warehouse and mud company, other keys 0
/// (no ticket is touched), zero numbers, a list-all pattern for the rest.
QVariantList HarmlessValues(TThinClientDataSet& ds)
{
    QVariantList values;
    for (int i = 0; i < ds.Params().Count(); ++i) {
        const QString name = ds.Params()[i].Name().toUpper();
        if (name == u"HOUSE_UNIQUENUM" || name == u"HOUSE") values << 1;
        else if (name.startsWith(u"MUD") && (name.contains(u"UNIQUENUM") || name.contains(u"UNQIUENUM"))) values << 10;
        else if (name.contains(u"UNIQUENUM") || name == u"BORROWED") values << 0;
        else if (name == u"UNITWEIGHT" || name == u"ZERO") values << 0.0;
        else if (name.startsWith(u"TICKET") && name.endsWith(u"TYPE")) values << QStringLiteral("DP");
        else if (name == u"POSTIT") values << QStringLiteral("F");
        else if (name.contains(u"DATE")) values << QStringLiteral("11/30/2026");
        else if (name == u"LINKED" || name == u"SELECT_ON" || name == u"ALL" || name.startsWith(u"SITE")) values << 0;
        else values << QStringLiteral("%");
    }
    // The guess by name gives the value; the registry's hole gives its kind, as the
    // program writes it (a warehouse key as text where the procedure takes a pattern).
    const QString text = ds.SQL().join(u' ').simplified();
    const QString order = ds.OrderBy().isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + ds.OrderBy();
    const TStatementVariant* v = nullptr;
    for (const QString& sent : {text + order + QStringLiteral(" ASC"), text + order, text})
        if ((v = qvn::test::RegistryVariantOf(sent))) break;
    if (!v) return values;
    for (int i = 0; i < ds.Params().Count(); ++i) {
        const QString name = ds.Params()[i].Name().toUpper();
        const TStatementHole* h = v->Hole(name);
        if (!h) continue;
        QVariant& value = values[i];
        const bool number = value.typeId() != QMetaType::QString;
        if ((h->Kind == TStatementHoleKind::Text || h->Kind == TStatementHoleKind::Date) && number) {
            value = value.toString();
        } else if ((h->Kind == TStatementHoleKind::Number || h->Kind == TStatementHoleKind::Keys) && !number) {
            bool ok = false;
            const QString sample = v->Samples.isEmpty() ? QString() : v->Samples.first().value(name);
            const qlonglong n = sample.toLongLong(&ok);
            value = ok ? QVariant(n) : QVariant(0);
        }
    }
    return values;
}

TEST_F(WarehousesMenuTest, EveryDatasetOfTheMenuAndDataModuleIsCataloguedAndOpens)
{
    Login(QStringLiteral("CLERK"));
    TFWarehousesMenu& m = ShowMenu();
    std::vector<TThinClientDataSet*> sets = m.DataSets();
    for (TThinClientDataSet* ds : Dm->ClientDataSets())
        if (ds != &Dm->ThinQuery) sets.push_back(ds);  // free SQL
    // The buttons the menu shows the superuser alone.
    const QStringList superuserOnly{QStringLiteral("ThinAllMudCos"), QStringLiteral("ThinOilCoActiveSites"),
                                    QStringLiteral("ThinOrphan"), QStringLiteral("ThinProd"),
                                    QStringLiteral("ThinTicketCheck"), QStringLiteral("ThinUndelete"),
                                    QStringLiteral("ThinImBalance")};
    for (TThinClientDataSet* ds : sets) {
        SCOPED_TRACE(ds->Name.toStdString());
        QString text = ds->SQL().join(u' ').simplified();
        if (!ds->OrderBy().isEmpty() && !qvn::test::InRegistry(text))
            text += QStringLiteral(" ORDER BY ") + ds->OrderBy();
        EXPECT_TRUE(qvn::test::InRegistry(text)) << "not in the registry: " << text.toStdString();
        // What only the superuser's buttons open is opened as the superuser: the clerk's
        // connection never sends it.
        const TStatementDef* st = qvn::test::RegistryEntryOf(ds->SQL().join(u' ') + (ds->OrderBy().isEmpty() ? QString()
                                                 : QStringLiteral(" ORDER BY ") + ds->OrderBy() + QStringLiteral(" ASC")))
                                      .first;
        if (!st) st = qvn::test::RegistryEntryOf(text).first;
        const bool superOnly = st && !(st->Kinds & skStaff);
        TThinClientSocket* const road = ds->ThinClientSocket();
        if (superOnly) {
            EXPECT_TRUE(superuserOnly.contains(ds->Name)) << "only the superuser may open it";
            ds->SetThinClientSocket(OwnerSocket());
        }
        sqlErrors.clear();
        const bool wasActive = ds->Active();
        ThinOpen(ds, HarmlessValues(*ds));
        if (superOnly) {
            EXPECT_TRUE(ds->Active());
            EXPECT_TRUE(sqlErrors.isEmpty()) << sqlErrors.join(u'\n').toStdString();
            ds->Close();
            ds->SetThinClientSocket(road);
            continue;
        }
        // Rebalancing is the superuser's and the Sub Admins', correcting lines the
        // superuser's: the clerk is refused both.
        const QString refusal = ds == &m.ThinCleanUp             ? QStringLiteral("rebalance stock")
                                : ds == &m.ThinCorrectTicketItems ? QStringLiteral("corrects ticket lines")
                                                                  : QString();
        if (!refusal.isEmpty()) {
            EXPECT_TRUE(sqlErrors.join(u'\n').contains(refusal)) << sqlErrors.join(u'\n').toStdString();
            continue;
        }
        EXPECT_TRUE(ds->Active());
        EXPECT_TRUE(sqlErrors.isEmpty()) << sqlErrors.join(u'\n').toStdString();
        if (!wasActive) ds->Close();
    }
}

// ---- Linked and reporting warehouses ----

TEST_F(WarehousesMenuTest, LinkedWarehousesShowAndSwitch)
{
    REQUIRE_KIND(TRoadKind::Superuser, "it switches to the tank farm, which no lower demo user is linked to");
    Login(QStringLiteral("ADMIN"));
    TFWarehousesMenu& m = ShowMenu();
    const TQVN_Session& s = QVN_Login();
    auto openReports = [&m] {
        m.PageControl->SetActivePage(m.Tab_WarehouseReports);
        m.PageControlChange();
    };
    openReports();
    const int first = s.CurrentHouseUniqueNum;
    // Each warehouse is linked to itself and its partner: the list shows, on the current one.
    ASSERT_FALSE(m.DBGridHouseLinks->isHidden());
    EXPECT_FALSE(m.LabelHouseAll->isHidden());
    EXPECT_FALSE(m.CheckHouseAll->isHidden());
    EXPECT_EQ(m.DBGridHouseLinks->Selected(), QStringList{QStringLiteral("HOUSE_NAME\t40\t  2 Linked Warehouses")});
    EXPECT_EQ(m.DBGridHouseLinks->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(m.ThinWarehouseLinks.FieldByName(QStringLiteral("HOUSE_NAME"))->AsString(), s.CurrentHouseName);

    // A double click switches; the report period is put back afterwards.
    const int other = first == 1 ? 2 : 1;
    m.ReportWHStartDate = QDate(2021, 3, 4);
    m.ReportWHEndDate = QDate(2031, 5, 6);
    ASSERT_TRUE(m.ThinWarehouseLinks.Locate(QStringLiteral("HOUSE_LINK_UNIQUENUM"), other, {}));
    m.DBGridHouseLinksDblClick();
    EXPECT_EQ(s.CurrentHouseUniqueNum, other);
    EXPECT_EQ(s.WarehouseOptionFlags.TankFarm, other == 2);  // the warehouse was initialised
    EXPECT_EQ(m.PageControl->ActivePage(), m.Tab_WarehouseReports);
    EXPECT_EQ(m.ReportWHStartDate, QDate(2021, 3, 4));
    EXPECT_EQ(m.ReportWHEndDate, QDate(2031, 5, 6));
    EXPECT_EQ(m.ThinWarehouseLinks.FieldByName(QStringLiteral("HOUSE_LINK_UNIQUENUM"))->AsInteger(), other);

    // Any mouse press on a row switches too.
    const int row = m.ThinWarehouseLinks.RecNo() == 1 ? 1 : 0;
    m.DBGridHouseLinks->show();
    QCoreApplication::processEvents();
    const QPoint at = m.DBGridHouseLinks->visualRect(m.DBGridHouseLinks->model()->index(row, 0)).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, m.DBGridHouseLinks->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m.DBGridHouseLinks->viewport(), &press);
    for (int i = 0; i < 20 && s.CurrentHouseUniqueNum != first; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(s.CurrentHouseUniqueNum, first);

    // An inactive linked warehouse is written in the inactive colour; a link the user's
    // list does not hold switches nothing.
    Exec(QStringLiteral("UPDATE WAREHOUSES SET HOUSE_STATUS = 'F' WHERE HOUSE_UNIQUENUM = %1").arg(other));
    Exec(QStringLiteral("DELETE FROM WAREHOUSE_USERS WHERE USER_UNIQUENUM = 1 AND HOUSE_UNIQUENUM = %1").arg(other));
    const auto restore = qScopeGuard([&] {
        Exec(QStringLiteral("UPDATE WAREHOUSES SET HOUSE_STATUS = 'T' WHERE HOUSE_UNIQUENUM = %1").arg(other));
        Exec(QStringLiteral("INSERT INTO WAREHOUSE_USERS (USER_UNIQUENUM, HOUSE_UNIQUENUM, USER_NAME, HOUSE_NAME, "
                            "W_IS_WAREHOUSE, CAN_PREVIEW_TICKETS) SELECT 1, HOUSE_UNIQUENUM, 'ADMIN', HOUSE_NAME, 'T', "
                            "'T' FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = %1").arg(other));
    });
    Login(QStringLiteral("ADMIN"));
    TFWarehousesMenu& again = ShowMenu();
    ASSERT_EQ(QVN_Login().CurrentHouseUniqueNum, first);
    again.PageControl->SetActivePage(again.Tab_WarehouseReports);
    again.PageControlChange();
    ASSERT_TRUE(again.ThinWarehouseLinks.Locate(QStringLiteral("HOUSE_LINK_UNIQUENUM"), first, {}));
    const int otherRow = again.DBGridHouseLinks->CurrentRow() == 0 ? 1 : 0;
    auto fontColor = [&again](int row) {
        TGridCell cell;
        cell.Grid = again.DBGridHouseLinks;
        cell.Field = again.DBGridHouseLinks->GridModel()->FieldOf(0);
        cell.Row = row;
        TCellColors colors;
        again.DBGridHouseLinks->OnCalcCellColors(cell, colors);
        return colors.FontColor;
    };
    EXPECT_EQ(fontColor(otherRow), QColor(0x80, 0, 0));
    EXPECT_NE(fontColor(1 - otherRow), QColor(0x80, 0, 0));
    ASSERT_TRUE(again.ThinWarehouseLinks.Locate(QStringLiteral("HOUSE_LINK_UNIQUENUM"), other, {}));
    again.DBGridHouseLinksDblClick();
    EXPECT_EQ(QVN_Login().CurrentHouseUniqueNum, first);
}

TEST_F(WarehousesMenuTest, ReportingWarehousesShowSwitchAndList)
{
    REQUIRE_KIND(TRoadKind::Superuser, "it switches to the tank farm, which no lower demo user is linked to");
    Login(QStringLiteral("ADMIN"));
    TFWarehousesMenu& m = ShowMenu();
    const TQVN_Session& s = QVN_Login();
    auto choose = [&m](const char* mudName) {
        m.GridWarehousesDblClick();
        ASSERT_TRUE(m.ThinMudCompanies.Locate(QStringLiteral("MUD_NAME"), QLatin1String(mudName), {}));
        m.GridMudCompaniesDblClick();
        ASSERT_EQ(m.PageControl->ActivePage(), m.Tab_MudCompanyReports);
    };
    ASSERT_TRUE(Dm->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 1, {}));
    m.GridWarehousesRowChanged();
    // PRAIRIE FLUIDS is only at Nisku: nothing to switch to.
    choose("PRAIRIE FLUIDS INC");
    EXPECT_TRUE(m.DBGridMudWarehouses->isHidden());
    EXPECT_TRUE(m.BTNextWarehouseRep->isHidden());
    m.BtCloseClick();
    m.BtCloseClick();

    // NORTHERN MUD reports from both warehouses.
    choose("NORTHERN MUD LTD");
    ASSERT_FALSE(m.DBGridMudWarehouses->isHidden());
    EXPECT_FALSE(m.BTNextWarehouseRep->isHidden());
    EXPECT_EQ(m.DBGridMudWarehouses->Selected(),
              QStringList{QStringLiteral("HOUSE_NAME\t40\t   2 Reporting Warehouses")});
    EXPECT_EQ(m.ThinNextMudWarehouses.FieldByName(QStringLiteral("HOUSE_UNIQUENUM"))->AsInteger(), 1);

    // "Warehouse List": one item per warehouse, the current one checked, the list left where it was.
    m.PopUpOthersFill();
    ASSERT_EQ(m.PopupNextWarehouses->Count(), 2);
    EXPECT_EQ(m.PopupNextWarehouses->Items(0)->Caption(), QStringLiteral("GRANDE PRAIRIE TANK FARM"));
    EXPECT_EQ(m.PopupNextWarehouses->Items(0)->Tag, 2);
    EXPECT_FALSE(m.PopupNextWarehouses->Items(0)->Checked());
    EXPECT_TRUE(m.PopupNextWarehouses->Items(1)->Checked());
    EXPECT_EQ(m.ThinNextMudWarehouses.FieldByName(QStringLiteral("HOUSE_UNIQUENUM"))->AsInteger(), 1);

    // Choosing an item switches warehouse, keeps the mud company, puts the period back.
    m.ReportStartDate = QDate(2020, 2, 3);
    m.ReportEndDate = QDate(2030, 4, 5);
    m.PopupNextWarehouses->Items(0)->trigger();
    EXPECT_EQ(s.CurrentHouseUniqueNum, 2);
    EXPECT_EQ(s.CurrentHouseName, QStringLiteral("GRANDE PRAIRIE TANK FARM"));
    EXPECT_EQ(s.CurrentMudUniqueNum, 10);
    EXPECT_EQ(m.PageControl->ActivePage(), m.Tab_MudCompanyReports);
    EXPECT_EQ(m.ReportStartDate, QDate(2020, 2, 3));
    EXPECT_EQ(m.ReportEndDate, QDate(2030, 4, 5));
    EXPECT_EQ(m.ThinNextMudWarehouses.FieldByName(QStringLiteral("HOUSE_UNIQUENUM"))->AsInteger(), 2);

    // Nothing while a report is being made.
    ReportInProgress = true;
    m.PopupNextWarehouses->Clear();
    m.BTNextWarehouseRepClick();
    EXPECT_EQ(m.PopupNextWarehouses->Count(), 0);
    ReportInProgress = false;

    // Above four rows the list scrolls.
    for (int k = 901; k <= 903; ++k) {
        Exec(QStringLiteral("INSERT INTO WAREHOUSES (HOUSE_UNIQUENUM, HOUSE_NAME, HOUSE_STATUS) VALUES (%1, 'ZZ TEST %1', 'T')")
                 .arg(k));
        Exec(QStringLiteral("INSERT INTO MUDCOMPANY_WAREHOUSES (MUD_UNIQUENUM, HOUSE_UNIQUENUM, MUD_NAME, HOUSE_NAME) "
                            "VALUES (10, %1, 'NORTHERN MUD LTD', 'ZZ TEST %1')")
                 .arg(k));
    }
    const auto drop = qScopeGuard([&] {
        Exec(QStringLiteral("DELETE FROM MUDCOMPANY_WAREHOUSES WHERE HOUSE_UNIQUENUM > 900"));
        Exec(QStringLiteral("DELETE FROM WAREHOUSES WHERE HOUSE_UNIQUENUM > 900"));
    });
    m.PageControlChange();
    EXPECT_EQ(m.DBGridMudWarehouses->Selected(),
              QStringList{QStringLiteral("HOUSE_NAME\t40\t   5 Reporting Warehouses")});
    EXPECT_EQ(m.DBGridMudWarehouses->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // A warehouse the user's list does not hold: the switch does nothing.
    ASSERT_TRUE(m.ThinNextMudWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 901, {}));
    m.DBGridMudWarehousesDblClick();
    EXPECT_EQ(s.CurrentHouseUniqueNum, 2);
}

// ---- Report periods restored when a report tab opens ----

TEST_F(WarehousesMenuTest, ReportPeriodsAreRestoredFromTheSettings)
{
    Login(QStringLiteral("CLERK"));
    TFWarehousesMenu& m = ShowMenu();
    const QDate today = QDate::currentDate();
    const QDate monthStart(today.year(), today.month(), 1);
    struct Case {
        const char* name;
        QString start, end;
        QDate wantStart, wantEnd;
        QString writtenStart, writtenEnd;  // the settings afterwards
    };
    const Case cases[] = {
        {"stored period", "01/15/2024", "12/31/2070", QDate(2024, 1, 15), QDate(2070, 12, 31), "01/15/2024", "12/31/70"},
        {"end before today", "01/15/24", "01/20/24", QDate(2024, 1, 15), today, "01/15/24", UsDateText(today)},
        {"start not a date, end missing", "soon", "", today, today, "soon", UsDateText(today)},
        {"end not a date", "02/01/24", "later", QDate(2024, 2, 1), today, "02/01/24", UsDateText(today)},
        {"no start", "", "01/20/24", monthStart, today, UsDateText(monthStart), "01/20/24"},
    };
    struct Tab {
        TTabSheet* tab;
        const char *start, *end;
        QDate *startDate, *endDate;
    };
    const Tab tabs[] = {
        {m.Tab_WarehouseReports, "ReportWHStartDate", "ReportWHEndDate", &m.ReportWHStartDate, &m.ReportWHEndDate},
        {m.Tab_MudCompanyReports, "ReportStartDate", "ReportEndDate", &m.ReportStartDate, &m.ReportEndDate},
    };
    for (const Tab& t : tabs) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(t.start) + ": " + c.name);
            WriteRegistryString(QLatin1String(t.start), c.start);
            WriteRegistryString(QLatin1String(t.end), c.end);
            m.ReportWHStartDate = QDate(2000, 1, 1);
            m.PageControl->SetActivePage(t.tab);
            m.PageControlChange();
            EXPECT_EQ(*t.startDate, c.wantStart);
            EXPECT_EQ(*t.endDate, c.wantEnd);
            EXPECT_EQ(ReadRegistryString(QLatin1String(t.start)), c.writtenStart);
            EXPECT_EQ(ReadRegistryString(QLatin1String(t.end)), c.writtenEnd);
            // An empty start on MudCo Rep's starts the warehouse period afresh too.
            if (t.tab == m.Tab_MudCompanyReports && c.start.isEmpty()) EXPECT_EQ(m.ReportWHStartDate, monthStart);
        }
    }
    // A read-only archive leaves both the periods and the settings alone.
    ArchiveReadOnly = true;
    WriteRegistryString(QStringLiteral("ReportStartDate"), QString());
    m.ReportStartDate = QDate(2001, 1, 1);
    m.PageControl->SetActivePage(m.Tab_MudCompanyReports);
    m.PageControlChange();
    EXPECT_EQ(m.ReportStartDate, QDate(2001, 1, 1));
    EXPECT_TRUE(ReadRegistryString(QStringLiteral("ReportStartDate")).isEmpty());
    ArchiveReadOnly = false;
}

// ---- The Product tab's frame ----

TEST_F(WarehousesMenuTest, ProductTabZeroButtonAndNextWarehouse)
{
    REQUIRE_KIND(TRoadKind::Superuser, "the next warehouse is the tank farm, which no lower demo user is linked to");
    Login(QStringLiteral("ADMIN"));  // a mud-company user too
    TFWarehousesMenu& m = ShowMenu();
    const TQVN_Session& s = QVN_Login();
    ASSERT_TRUE(Dm->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 1, {}));
    m.GridWarehousesRowChanged();
    m.GridWarehousesDblClick();
    ASSERT_TRUE(m.ThinMudCompanies.Locate(QStringLiteral("MUD_NAME"), QStringLiteral("NORTHERN MUD LTD"), {}));
    m.GridMudCompaniesDblClick();
    // A reporting warehouse ahead of the others that ADMIN's list does not hold.
    Exec(QStringLiteral("INSERT INTO WAREHOUSES (HOUSE_UNIQUENUM, HOUSE_NAME, HOUSE_STATUS) VALUES (901, 'AAA TEST', 'T')"));
    Exec(QStringLiteral("INSERT INTO MUDCOMPANY_WAREHOUSES (MUD_UNIQUENUM, HOUSE_UNIQUENUM, MUD_NAME, HOUSE_NAME) "
                        "VALUES (10, 901, 'NORTHERN MUD LTD', 'AAA TEST')"));
    const auto drop = qScopeGuard([&] {
        Exec(QStringLiteral("DELETE FROM MUDCOMPANY_WAREHOUSES WHERE HOUSE_UNIQUENUM = 901"));
        Exec(QStringLiteral("DELETE FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 901"));
    });
    m.PageControl->SetActivePage(m.Tab_MudProduct);
    m.PageControlChange();
    EXPECT_EQ(m.MudProductZero, 0.0);
    EXPECT_EQ(m.MudProductMudText, QStringLiteral("10"));
    EXPECT_EQ(m.LMudProductNotYet->text(), NotYetText(QStringLiteral("Product stock list")));
    ASSERT_FALSE(m.BTNextWarehouse->isHidden());

    // "Zero Inv" toggles the threshold, red with white text while on, and reruns the lookup.
    m.ELookUpMudProduct->setText(QStringLiteral("BAR"));
    m.BTZero->Click();
    EXPECT_EQ(m.MudProductZero, -0.00005);
    EXPECT_EQ(m.BTZero->Color(), TColor(0x0000FF));
    EXPECT_EQ(m.BTZero->ColorEnd(), TColor(0x0000FF));
    EXPECT_EQ(m.BTZero->palette().color(QPalette::WindowText), QColor(Qt::white));
    // The stock list was read again with the zero rows.
    EXPECT_EQ(m.ThinMudProduct.ParamByName(QStringLiteral("ZERO")).AsFloat(), -0.00005);
    m.BTZero->Click();
    EXPECT_EQ(m.MudProductZero, 0.0);
    EXPECT_EQ(m.BTZero->ColorEnd(), TColor(0xFFE1C4));
    EXPECT_EQ(m.BTZero->palette().color(QPalette::WindowText), QColor(Qt::black));
    // Leaving the tab and coming back starts with the button off.
    m.BTZero->Click();
    m.PageControlChange();
    EXPECT_EQ(m.MudProductZero, 0.0);
    EXPECT_EQ(m.BTZero->ColorEnd(), TColor(0xFFE1C4));

    // "Next Warehouse" walks the reporting warehouses in name order and round again,
    // past the one the user may not open and never staying on the current one.
    m.BTNextWarehouse->Click();
    EXPECT_EQ(s.CurrentHouseUniqueNum, 2);
    EXPECT_EQ(s.CurrentHouseName, QStringLiteral("GRANDE PRAIRIE TANK FARM"));
    EXPECT_EQ(s.CurrentMudName, QStringLiteral("NORTHERN MUD LTD"));
    EXPECT_EQ(m.LComment1->text(), QStringLiteral("GRANDE PRAIRIE TANK FARM"));
    EXPECT_TRUE(m.ThinMudProduct.Active());
    m.BTNextWarehouse->Click();
    EXPECT_EQ(s.CurrentHouseUniqueNum, 1);
    m.BTNextWarehouse->Click();
    EXPECT_EQ(s.CurrentHouseUniqueNum, 2);

    // Not a mud-company user: no button.
    QVN_Login().RightsBlock.Set(urMudCompanyUser, false);
    m.PageControlChange();
    EXPECT_TRUE(m.BTNextWarehouse->isHidden());
}

// ---- Logos ----

TEST_F(WarehousesMenuTest, ShowLogosShowsTheMudCompanyAndWarehouseLogos)
{
    REQUIRE_KIND(TRoadKind::Superuser, "the \"Show Logos\" boxes of both tabs are shown to the superuser only");
    QTemporaryDir logos;
    WriteRegistryString(QStringLiteral("ZandorLogosPath"), logos.path());
    Login(QStringLiteral("ADMIN"));
    LogoCache().UseServer(Socket.get());
    const auto unwire = qScopeGuard([] { LogoCache().UseServer(nullptr); });
    TFWarehousesMenu& m = ShowMenu();
    ASSERT_TRUE(Dm->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 1, {}));
    m.GridWarehousesRowChanged();
    auto settle = [] {
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    };
    // The warehouse logo under the desk groups.
    EXPECT_TRUE(m.DBWareHouseImage->isHidden());
    m.CheckWarehouseShowLogos->click();
    settle();
    EXPECT_FALSE(m.DBWareHouseImage->isHidden());
    EXPECT_FALSE(m.DBWareHouseImage->Picture().isNull());
    m.CheckWarehouseShowLogos->click();
    EXPECT_TRUE(m.DBWareHouseImage->isHidden());

    // The mud company's logo beside the list follows the row.
    m.GridWarehousesDblClick();
    EXPECT_TRUE(m.PanelMudCoImage->isHidden());
    m.CheckMudCoShowLogos->click();
    ASSERT_TRUE(m.ThinMudCompanies.Locate(QStringLiteral("MUD_NAME"), QStringLiteral("NORTHERN MUD LTD"), {}));
    settle();
    EXPECT_FALSE(m.PanelMudCoImage->isHidden());
    EXPECT_FALSE(m.DBMudCoImage->Picture().isNull());
    EXPECT_EQ(m.DBMudCoImage->Picture().size(), QSize(200, 100));
    // A mud company without a logo: an empty picture.
    ASSERT_TRUE(m.ThinMudCompanies.Locate(QStringLiteral("MUD_NAME"), QStringLiteral("PRAIRIE FLUIDS INC"), {}));
    settle();
    EXPECT_TRUE(m.DBMudCoImage->Picture().isNull());
    m.CheckMudCoShowLogos->click();
    EXPECT_TRUE(m.PanelMudCoImage->isHidden());
}

// ---- The queue and printer pages open without a word; a refused News reaches the user ----

TEST_F(WarehousesMenuTest, QueueAndPrinterPagesOpenAndNewsIsAnswered)
{
    REQUIRE_KIND(TRoadKind::Superuser, "news goes out only from the superuser; its CLERK half is logged in by name");
    Login(QStringLiteral("CLERK"));
    TFWarehousesMenu& m = ShowMenu();
    {
        TMessageBoxRecorder boxes;
        m.BtPrintQueue->Click();
        EXPECT_EQ(m.PageControl->ActivePage(), m.Tab_ToPrint);
        m.BtCloseClick();
        m.PageControl->SetActivePage(m.Tab_Admin);
        m.PageControlChange();
        m.Tab_Prefixes->SetTabVisible(true);
        m.PageControl->SetActivePage(m.Tab_Prefixes);
        m.PageControlChange();
        EXPECT_TRUE(boxes.Calls().empty()) << boxes.Calls()[0].Text.toStdString();
    }

    // News from a user who is no administrator: the server's refusal comes back.
    auto waitCoded = [this] {
        for (int i = 0; i < 400 && coded.empty(); ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
    };
    m.BtNews->Click();
    waitCoded();
    ASSERT_EQ(coded.size(), 1u);
    EXPECT_EQ(coded[0].first, -100);
    EXPECT_TRUE(coded[0].second.contains(QStringLiteral("News refused"))) << coded[0].second.toStdString();

    // From the administrator it goes to every logged-in user, the sender too.
    Login(QStringLiteral("ADMIN"));
    TFWarehousesMenu& admin = ShowMenu();
    admin.BtNews->Click();
    waitCoded();
    ASSERT_EQ(coded.size(), 1u);
    EXPECT_EQ(coded[0].first, 302);
    EXPECT_EQ(coded[0].second, QStringLiteral("News"));
}

// Shown again after a form that hid it, the menu starts over without the lists a report left
// open; the print queue hides the users' date with the users' buttons.
TEST_F(WarehousesMenuTest, ShowingAgainHidesTheReportListsAndTheQueueHidesTheUsersDate)
{
    REQUIRE_KIND(TRoadKind::Superuser, "the users' date belongs to the superuser's buttons");
    Login(QStringLiteral("ADMIN"));
    TFWarehousesMenu& m = ShowMenu();
    // The lists a report leaves open are those of the report tabs, built as one first opens.
    m.PageControl->SetActivePage(m.Tab_MudCompanyReports);
    const std::vector<QWidget*> lists{m.DBGridInventory, m.DBGridWellsites, m.DBGridTanks, m.BtHouseShowAll,
                                      m.ExportListBox, m.Button(QStringLiteral("BTOilCoSitesReport"))};
    for (QWidget* w : lists) {
        ASSERT_NE(w, nullptr);
        w->show();
    }
    m.hide();
    m.show();
    QCoreApplication::processEvents();
    for (QWidget* w : lists) EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();

    m.SystemUsersDateCheck->show();
    m.PageControl->SetActivePage(m.Tab_ToPrint);
    m.PageControlChange();
    EXPECT_TRUE(m.SystemUsersDateCheck->isHidden());
}

// A transfer's receipt list waiting at its destination turns that warehouse's "Transfers"
// button green, as any stage holding tickets does.
TEST_F(WarehousesMenuTest, AReceiptListWaitingAtTheWarehouseTurnsTransfersGreen)
{
    REQUIRE_KIND(TRoadKind::Staff, "the order and list buttons show only for warehouse staff at a current warehouse");
    Login(QStringLiteral("ADMIN"));
    // The road moves to a second warehouse and back, which the demo clerk is not linked to.
    if (RoadKind() != TRoadKind::Superuser)
        Exec(QStringLiteral("UPDATE OR INSERT INTO WAREHOUSE_USERS (USER_UNIQUENUM, HOUSE_UNIQUENUM, USER_NAME, HOUSE_NAME, "
                            "W_IS_WAREHOUSE) VALUES (%1, 2, '%2', 'GRANDE PRAIRIE TANK FARM', 'F') "
                            "MATCHING (USER_UNIQUENUM, HOUSE_UNIQUENUM)")
                 .arg(Session->UserUniqueNum)
                 .arg(Session->UserName));
    TFWarehousesMenu& m = ShowMenu();
    ASSERT_TRUE(Dm->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 1, {}));
    m.GridWarehousesRowChanged();
    ASSERT_FALSE(m.BtMRDT->isHidden());
    EXPECT_NE(m.BtMRDT->ColorEnd(), WarehousesMenuRows::HighlightFaceEnd);
    Exec(QStringLiteral("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, TICKET_ID, POSTED, PRINTED, VOID, "
                        "HOUSE_UNIQUENUM, MUD_UNIQUENUM, ISSUEDATE) VALUES (9501, 'ML', 'ML000501', 'F', 'F', 'F', 1, 10, "
                        "CURRENT_DATE)"));
    ASSERT_TRUE(Dm->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 2, {}));
    m.GridWarehousesRowChanged();
    ASSERT_TRUE(Dm->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 1, {}));
    m.GridWarehousesRowChanged();
    EXPECT_EQ(m.BtMRDT->ColorEnd(), WarehousesMenuRows::HighlightFaceEnd);
    Exec(QStringLiteral("DELETE FROM TICKETS WHERE TICKET_UNIQUENUM = 9501"));
}

// A double click on another warehouse, as the mouse sends it, chooses that warehouse and
// switches to its mud companies at once; one Close leads back.
TEST_F(WarehousesMenuTest, ADoubleClickOnAnotherWarehouseSwitchesCompletely)
{
    REQUIRE_KIND(TRoadKind::Superuser, "it needs a second warehouse, and the lower demo users are linked to Nisku only");
    Login(QStringLiteral("ADMIN"));
    TFWarehousesMenu& m = ShowMenu();
    m.resize(1200, 800);
    QCoreApplication::processEvents();
    const int other = QVN_Login().CurrentHouseUniqueNum == 1 ? 2 : 1;
    QAbstractItemModel* model = m.GridWarehouses->model();
    ASSERT_TRUE(Dm->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), other, {}));
    const int row = Dm->ThinWarehouses.RecNo() - 1;
    ASSERT_TRUE(Dm->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 3 - other, {}));
    m.GridWarehousesRowChanged();
    QCoreApplication::processEvents();
    const QPoint at = m.GridWarehouses->visualRect(model->index(row, 0)).center();
    // The mouse's double click: a click that moves the row, then the second press.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "another warehouse" : "the current warehouse");
        QTest::mouseClick(m.GridWarehouses->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(m.GridWarehouses->viewport(), Qt::LeftButton, {}, at);
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(QVN_Login().CurrentHouseUniqueNum, other);
        EXPECT_EQ(m.PageControl->ActivePage(), m.Tab_MudCompanies);
        EXPECT_TRUE(m.Tab_MudCompanies->isVisibleTo(&m)) << "the Mud Co's page itself shows";
        EXPECT_FALSE(m.Tab_Warehouses->isVisibleTo(&m));
        m.BtCloseClick();
        EXPECT_EQ(m.PageControl->ActivePage(), m.Tab_Warehouses);
        EXPECT_TRUE(m.Tab_Warehouses->isVisibleTo(&m));
    }
}

// The mouse's second press of a double click on another warehouse can come while the
// first press's warehouse initialisation waits for the server: the switch still completes
// once the initialisation is done, instead of leaving the Mud Co's tab over the
// warehouse page.
TEST_F(WarehousesMenuTest, ADoubleClickThatComesWhileTheWarehouseIsReadSwitchesCompletely)
{
    REQUIRE_KIND(TRoadKind::Superuser, "it needs a second warehouse, and the lower demo users are linked to Nisku only");
    Login(QStringLiteral("ADMIN"));
    TFWarehousesMenu& m = ShowMenu();
    QCoreApplication::processEvents();
    const int other = QVN_Login().CurrentHouseUniqueNum == 1 ? 2 : 1;
    ASSERT_TRUE(Dm->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), other, {}));
    const int row = Dm->ThinWarehouses.RecNo() - 1;
    ASSERT_TRUE(Dm->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 3 - other, {}));
    m.GridWarehousesRowChanged();
    QCoreApplication::processEvents();
    const QPoint at = m.GridWarehouses->visualRect(m.GridWarehouses->model()->index(row, 0)).center();
    bool pressed = false;
    m.ThinTicketStatus.BeforeOpen = [&](TDataSet*) {
        if (pressed) return;
        pressed = true;
        QTest::mouseDClick(m.GridWarehouses->viewport(), Qt::LeftButton, {}, at);
    };
    QTest::mouseClick(m.GridWarehouses->viewport(), Qt::LeftButton, {}, at);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    m.ThinTicketStatus.BeforeOpen = nullptr;
    ASSERT_TRUE(pressed) << "the second press came while the warehouse was read";
    EXPECT_EQ(QVN_Login().CurrentHouseUniqueNum, other);
    EXPECT_EQ(m.PageControl->ActivePage(), m.Tab_MudCompanies);
    EXPECT_TRUE(m.Tab_MudCompanies->isVisibleTo(&m)) << "the Mud Co's page itself shows";
    EXPECT_FALSE(m.Tab_Warehouses->TabVisible());
    m.BtCloseClick();
    EXPECT_EQ(m.PageControl->ActivePage(), m.Tab_Warehouses);
    EXPECT_TRUE(m.Tab_Warehouses->isVisibleTo(&m));
}

// ---- Pictures of each demo user's menu, for a person to look at ----

TEST_F(WarehousesMenuTest, ScreensForReview)
{
    const QString dir = qEnvironmentVariable("QVN_SHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "QVN_SHOT_DIR not set";
    QDir().mkpath(dir);
    QTemporaryDir logos;
    WriteRegistryString(QStringLiteral("ZandorLogosPath"), logos.path());
    for (const char* user : {"ADMIN", "CLERK", "MUDCO", "CUSTOMER"}) {
        const QString u = QString::fromLatin1(user).toLower();
        auto shot = [&](QWidget* w, const char* what) {
            for (int i = 0; i < 30; ++i) QCoreApplication::processEvents();
            w->grab().save(dir + QStringLiteral("/menu-") + u + QLatin1Char('-') + QLatin1String(what) +
                           QStringLiteral(".png"));
        };
        DeleteRegistryValue(QStringLiteral("Prev_House_UniqueNum%"));
        Login(QString::fromLatin1(user));
        LogoCache().UseServer(Socket.get());
        const auto unwire = qScopeGuard([] { LogoCache().UseServer(nullptr); });
        TFWarehousesMenu& m = ShowMenu();
        TMessageBoxRecorder boxes;
        // Last, each tab the user can open, and each report group of a report tab.
        const auto everyTab = qScopeGuard([&] {
            TPageControl* pc = m.PageControl;
            for (int i = 0; i < pc->PageCount(); ++i) {
                if (!pc->Pages(i)->TabVisible()) continue;
                pc->UserSelect(i);
                const QString tab = QStringLiteral("7-tab%1").arg(i, 2, 10, QLatin1Char('0'));
                shot(&m, qPrintable(tab));
                if (!m.EnhancedPanel || !m.EnhancedPanel->isVisibleTo(&m) || !m.EnhancedMainPanel) continue;
                int group = 0;
                for (auto* b : m.EnhancedMainPanel->findChildren<TColorSpeedButton*>()) {
                    if (b->isHidden()) continue;
                    b->Click();
                    shot(&m, qPrintable(tab + QStringLiteral("-group%1").arg(group++)));
                }
            }
        });
        if (Dm->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 1, {})) m.GridWarehousesRowChanged();
        m.CheckWarehouseShowLogos->setChecked(true);  // the box is the superuser's only
        m.CheckWarehouseShowLogosClick();
        shot(&m, "1-warehouses");
        m.PageControl->SetActivePage(m.Tab_WarehouseReports);
        m.PageControlChange();
        shot(&m, "2-warehousereps");
        m.BtCloseClick();
        m.GridWarehousesDblClick();
        m.CheckMudCoShowLogos->setChecked(true);
        m.CheckMudCoShowLogosClick();
        m.ThinMudCompanies.Locate(QStringLiteral("MUD_NAME"), QStringLiteral("NORTHERN MUD LTD"), {});
        shot(&m, "3-mudcos");
        m.GridMudCompaniesDblClick();
        if (m.PageControl->ActivePage() != m.Tab_MudCompanyReports) continue;
        shot(&m, "4-mudcoreps");
        m.PopUpOthersFill();
        if (m.PopupNextWarehouses->Count() > 0) {
            m.PopupNextWarehouses->popup(m.mapToGlobal(QPoint(m.width() - 8, 24)));
            shot(m.PopupNextWarehouses, "5-warehouselist");
            m.PopupNextWarehouses->close();
        }
        if (!m.Tab_MudProduct->TabVisible()) continue;
        m.PageControl->SetActivePage(m.Tab_MudProduct);
        m.PageControlChange();
        m.BTZero->Click();
        shot(&m, "6-product");
    }
}

}  // namespace

// ---- "Maintain Mud Companies" opens the register, which hides the menu while shown ----

TEST_F(WarehousesMenuTest, MaintainMudCompaniesShowsTheRegisterModally)
{
    ASSERT_NO_FATAL_FAILURE(Login(QStringLiteral("ADMIN")));
    TFWarehousesMenu& m = ShowMenu();
    bool shown = false, menuHidden = false;
    QString caption;
    // the button's wait state runs events before the register shows: wait for it
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!FMudCompaniesOptions || !FMudCompaniesOptions->FormShown) return;
        poll.stop();
        shown = true;
        menuHidden = !m.isVisible();
        caption = FMudCompaniesOptions->windowTitle();
        FMudCompaniesOptions->close();
    });
    poll.start(5);
    TMessageBoxRecorder boxes;
    // Run from the menu's own modal loop, as the login window runs it: the loop must
    // outlive the register.
    bool menuLoopRan = false;
    QTimer::singleShot(0, [&] {
        m.BtMaintainMudCompanies->Click();
        QTimer::singleShot(0, [&] {
            menuLoopRan = true;
            m.done(0);
        });
    });
    m.exec();
    EXPECT_TRUE(menuLoopRan);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(menuHidden);
    EXPECT_TRUE(caption.startsWith(QStringLiteral("Mud Companies"))) << caption.toStdString();
    EXPECT_EQ(FMudCompaniesOptions, nullptr);
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_TRUE(m.findChildren<TFMudCompaniesOptions*>().isEmpty());
}


