// "Maintain Warehouses": the options form shown modally, and shown again on the linked
// warehouse the user double-clicked, until a turn ends without that request.

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "masterdata/WarehousesOptions.h"
#include "menu/WarehousesMenu.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/PageControl.h"

#include <QLabel>
#include "support/LoggedIn.h"

#include <QCoreApplication>
#include <QTimer>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

class MaintainWarehousesTest : public LoggedInTest {
protected:
    void LogOff() override
    {
        menu.reset();
        LoggedInTest::LogOff();
    }
    std::unique_ptr<TFWarehousesMenu> menu;
};

TEST_F(MaintainWarehousesTest, LoopReshowsOnTheLinkedWarehouse)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\"Maintain Warehouses\" is shown to the superuser and to sub-admin staff only");
    ASSERT_NO_FATAL_FAILURE(Login("ADMIN"));
    menu = std::make_unique<TFWarehousesMenu>();
    menu->show();
    QCoreApplication::processEvents();
    const int first = QVN_Login().CurrentHouseUniqueNum;
    ASSERT_GT(first, 0);
    const int other = first == 1 ? 2 : 1;

    struct Turn {
        int house = 0;
        bool servicesShown = false;
        bool menuHidden = false;
    };
    std::vector<Turn> turns;
    TMessageBoxRecorder boxes;
    QPointer<TFWarehousesOptions> firstForm;
    // Each turn of the loop: note what the form shows, then either switch to the other
    // warehouse (first turn) or close. A timer of the test's own polls, so nothing of it
    // outlives the test.
    QTimer poll;
    poll.setInterval(20);
    int polls = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TFWarehousesOptions* form = FWarehousesOptions;
        // A loop that never reaches its next turn fails here instead of hanging the suite.
        if (++polls > 6000) {
            ADD_FAILURE() << "the loop did not reach turn " << turns.size() + 1;
            QVN_Login().MaintainWarehousesLoop = false;
            if (form) {
                form->close();
                form->close();
            }
            return;
        }
        // Wait until the showing has run to its end (it reads the server on the way).
        if (!form || !form->isVisible() || form->FormShowing() || form->LComment1->text().isEmpty() || QVN_Login().ThinOpenBusy)
            return;
        // The switch closes the first form; its turn is over only when another shows.
        if (form == firstForm)
            return;
        if (turns.size() >= 2) {
            form->close();
            form->close();
            return;
        }
        Turn t;
        t.menuHidden = !menu->isVisible();
        t.servicesShown = form->PageControl->ActivePage() == form->Tab_Services;
        t.house = form->DetailHouseUniqueNum();
        turns.push_back(t);
        if (turns.size() == 1) {
            firstForm = form;
            form->GridWarehousesDblClick();
            form->PageControl->SetActivePage(form->Tab_Services);
            form->PageControlChange();
            const bool found = form->ThinLinkedWarehouses.Locate("HOUSE_LINK_UNIQUENUM", other, {});
            EXPECT_TRUE(found) << "no link to warehouse " << other;
            if (found) form->DBLinkedWarehousesDblClick();
        } else {
            form->close();  // from a detail page: back to the list first
            form->close();
        }
    });
    poll.start();
    menu->BtMaintainWareHouses->Click();
    poll.stop();

    ASSERT_EQ(turns.size(), 2u);
    EXPECT_TRUE(turns[0].menuHidden);
    EXPECT_FALSE(turns[0].servicesShown);
    EXPECT_EQ(turns[1].house, other);
    EXPECT_EQ(turns[1].servicesShown, HasRight(urCanAddTruckingServices));
    EXPECT_EQ(QVN_Login().CurrentHouseUniqueNum, other);
    EXPECT_FALSE(QVN_Login().MaintainWarehousesLoop);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(FWarehousesOptions, nullptr);
    for (const auto& call : boxes.Calls()) EXPECT_FALSE(call.Text.contains("not yet available")) << call.Text.toStdString();
}

}  // namespace
