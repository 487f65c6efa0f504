// The menu's "Edit Customers" tab and "Customer Account ID's" button open their windows
// (no "not yet available"), hide the menu while the register shows and come back to the
// Warehouses tab.

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "masterdata/CustAccountIDs.h"
#include "masterdata/Customers.h"
#include "masterdata/Sites.h"
#include "menu/WarehousesMenu.h"
#include "platform/data/DataError.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "support/LoggedIn.h"

#include <QApplication>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

class CustomerRegistersTest : public LoggedInTest {
protected:
    void LogOff() override
    {
        menu.reset();
        LoggedInTest::LogOff();
    }
    /// Runs open, closing the modal window it shows once seen; returns that window.
    template <class W>
    bool OpensModal(const std::function<void()>& open, const std::function<void(W&)>& look)
    {
        bool seen = false;
        QTimer poll;  // the window shows after the requests before it: wait for it
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget())) {
                poll.stop();
                seen = true;
                look(*w);
                w->close();
            }
        });
        poll.start();
        open();
        return seen;
    }
    std::unique_ptr<TFWarehousesMenu> menu;
};

TEST_F(CustomerRegistersTest, EditCustomersAndAccountIdsOpenTheirWindows)
{
    ASSERT_NO_FATAL_FAILURE(Login("ADMIN"));
    menu = std::make_unique<TFWarehousesMenu>();
    menu->show();
    TFWarehousesMenu& m = *menu;
    QCoreApplication::processEvents();
    TMessageBoxRecorder boxes;
    QVN_Login().PickedCustomerName = QStringLiteral("left by a desk");
    // The registers open where the menu stands.
    m.move(40, 30);
    const QString menuLeft = QString::number(m.x()), menuTop = QString::number(m.y());
    WriteRegistryString(PositionLeftName, QStringLiteral("-1"));
    WriteRegistryString(PositionTopName, QStringLiteral("-1"));

    bool menuHidden = false, noPick = false;
    ASSERT_TRUE(OpensModal<TFCustomers>(
        [&] {
            m.PageControl->SetActivePage(m.Tab_Customers);
            m.PageControlChange();
        },
        [&](TFCustomers& c) {
            menuHidden = !m.isVisible();
            noPick = !c.DBGrid->OnDblClick;
            EXPECT_FALSE(c.PickerMode);
            EXPECT_EQ(QVN_Login().PickedCustomerName, "");
            EXPECT_EQ(ReadRegistryString(PositionLeftName), menuLeft);
            EXPECT_EQ(ReadRegistryString(PositionTopName), menuTop);
        }));
    EXPECT_TRUE(menuHidden);
    EXPECT_TRUE(noPick);
    EXPECT_TRUE(m.isVisible());
    EXPECT_EQ(m.PageControl->ActivePage(), m.Tab_Warehouses);

    WriteRegistryString(PositionLeftName, QStringLiteral("-1"));
    ASSERT_TRUE(OpensModal<TFSites>(
        [&] {
            m.PageControl->SetActivePage(m.Tab_LSD);
            m.PageControlChange();
        },
        [&](TFSites&) { EXPECT_EQ(ReadRegistryString(PositionLeftName), menuLeft); }));
    EXPECT_TRUE(m.isVisible());

    // Customer Account ID's: for the company chosen on the Mud Co's tab.
    m.GridWarehousesDblClick();
    ASSERT_TRUE(m.ThinMudCompanies.Locate(QStringLiteral("MUD_NAME"), QStringLiteral("NORTHERN MUD LTD"), {}));
    EXPECT_EQ(m.BTMaintainCustAccountIDs->Caption(), QStringLiteral("Maintain Customer Account ID's"));
    ASSERT_TRUE(OpensModal<TFCustAccountIDs>([&] { m.BTMaintainCustAccountIDsClick(); },
                                             [&](TFCustAccountIDs& a) {
                                                 EXPECT_TRUE(a.windowTitle().startsWith("Customer Account ID's"));
                                                 EXPECT_TRUE(a.ThinCustAccountIDs.Active());
                                             }));
    EXPECT_EQ(QVN_Login().CurrentMudUniqueNum, 10);
    for (const auto& c : boxes.Calls()) EXPECT_FALSE(c.Text.contains("not yet available")) << c.Text.toStdString();
}

// A register that fails while the menu is hidden for it says why, as the menu's other
// failures do; a validator's silent stop stays silent. The menu comes back either way.
TEST_F(CustomerRegistersTest, ARegisterThatFailsToOpenSaysWhyAndGivesTheMenuBack)
{
    ASSERT_NO_FATAL_FAILURE(Login("ADMIN"));
    menu = std::make_unique<TFWarehousesMenu>();
    menu->show();
    TFWarehousesMenu& m = *menu;
    QCoreApplication::processEvents();
    const struct {
        const char* name;
        std::function<void()> fail;
        QString shown;  // empty: no box
    } cases[] = {
        {"database error", [] { DatabaseError(QStringLiteral("Customers could not be read")); },
         QStringLiteral("Customers could not be read")},
        {"silent stop", [] { Abort(); }, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMessageBoxRecorder boxes;
        m.ShowRegisterInPlace([&] {
            TFCustomers customers(&m);
            m.hide();
            c.fail();
        });
        EXPECT_TRUE(m.isVisible());
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(boxes.Calls().empty()) << boxes.Calls().front().Text.toStdString();
        } else {
            ASSERT_EQ(boxes.Calls().size(), 1u);
            EXPECT_EQ(boxes.Calls()[0].Text, c.shown);
            EXPECT_EQ(boxes.Calls()[0].DialogType, mtError);
        }
    }
}

TEST_F(CustomerRegistersTest, AnArchivesPeriodOutlivesARegisterThatHidTheMenu)
{
    // The archive row names the live file: the switch is a real one without a second database.
    ASSERT_NO_FATAL_FAILURE(Login("ADMIN"));
    AsOwner(QStringLiteral("UPDATE DATABASES SET DB_PATH = '%1' WHERE DB_UNIQUENUM = 2")
                .arg(QFileInfo(Server().DatabaseFile()).fileName()));
    const auto restore = qScopeGuard([this] {
        ArchiveReadOnly = false;
        ArchiveStartDate = QDate(1900, 1, 1);
        ArchiveEndDate = QDate(3000, 12, 31);
        AsOwner(QStringLiteral("UPDATE DATABASES SET DB_PATH = 'archive2023.fdb' WHERE DB_UNIQUENUM = 2"));
    });
    ASSERT_NO_FATAL_FAILURE(Login("CLERK"));
    menu = std::make_unique<TFWarehousesMenu>();
    menu->show();
    TFWarehousesMenu& m = *menu;
    QCoreApplication::processEvents();
    ASSERT_EQ(m.ArchiveButtons.size(), 2u);
    {
        TMessageBoxRecorder yes(QStringLiteral("Yes"));
        m.BtArchiveClick(m.ArchiveButtons[1]);
    }
    ASSERT_EQ(m.ActiveDatabaseName, QStringLiteral("ARCHIVE 2023"));
    ASSERT_TRUE(ArchiveReadOnly);
    ASSERT_EQ(ArchiveStartDate, QDate(2020, 1, 1));

    ASSERT_TRUE(OpensModal<TFSites>(
        [&] {
            m.PageControl->SetActivePage(m.Tab_LSD);
            m.PageControlChange();
        },
        [](TFSites&) {}));
    ASSERT_TRUE(m.isVisible());
    EXPECT_TRUE(m.windowTitle().contains(QStringLiteral("ARCHIVE 2023 Read Only"))) << m.windowTitle().toStdString();
    EXPECT_EQ(ArchiveStartDate, QDate(2020, 1, 1));
    EXPECT_EQ(ArchiveEndDate, QDate(2023, 12, 31));
    // The next warehouse initialisation takes its report period from them.
    m.PageControl->SetActivePage(m.Tab_Warehouses);
    m.PageControlChange();
    EXPECT_EQ(m.ReportStartDate, QDate(2020, 1, 1));
    EXPECT_EQ(m.ReportEndDate, QDate(2023, 12, 31));
}

}  // namespace
