// "Maintain Users" in the warehouse menu opens the users register, modal, and frees it.

#include "app/MyMessages.h"
#include "masterdata/Users.h"
#include "menu/WarehousesMenu.h"
#include "platform/ui/ColorSpeedButton.h"
#include "support/LoggedIn.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Opens the users register from the warehouse menu and checks that it is modal, titled and freed
// after closing. BtMaintainUsersClick returns only when the register closes, so a timer started
// beforehand finds the window, notes it in a QPointer and closes it.
class MenuOpensUsersTest : public LoggedInTest {
protected:
    void LogOff() override
    {
        // The menu is destroyed while the login it was made under still stands.
        menu.reset();
        LoggedInTest::LogOff();
    }
    std::unique_ptr<TFWarehousesMenu> menu;
};

TEST_F(MenuOpensUsersTest, MaintainUsersOpensTheRegister)
{
    REQUIRE_KIND(TRoadKind::Manager, "\"Maintain Users\" opens the register for the superuser and user managers only");
    Login("ADMIN");
    menu = std::make_unique<TFWarehousesMenu>();
    menu->show();
    QCoreApplication::processEvents();
    TMessageBoxRecorder boxes;
    QPointer<TFUsers> seen;
    bool shown = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* users = qobject_cast<TFUsers*>(QApplication::activeModalWidget());
        // Later ticks do nothing once the register was seen, so it is checked and closed a single
        // time.
        if (shown || !users || !users->isVisible()) return;
        shown = true;
        seen = users;
        EXPECT_EQ(users->windowTitle(), "Users");
        users->close();
    });
    poll.start();
    menu->BtMaintainUsersClick();
    EXPECT_TRUE(shown);
    // A QPointer turns null when its object is deleted, which tells freed from merely hidden.
    EXPECT_TRUE(seen.isNull());  // freed on close
    EXPECT_EQ(FUsers, nullptr);
    for (const auto& call : boxes.Calls()) EXPECT_FALSE(call.Text.contains("not yet available"));
}

}  // namespace
