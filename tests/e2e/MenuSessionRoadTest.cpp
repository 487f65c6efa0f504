// The warehouse menu hides while a register or a desk stands in its place; when that
// closes the menu is back and the clerk is still logged in.  Only the menu's own close
// ends the session.

#include "ClientRoad.h"

#include "masterdata/Carriers.h"
#include "menu/WarehousesMenu.h"

namespace {

class MenuSessionRoad : public ClientRoad {};

}  // namespace

TEST_F(MenuSessionRoad, TheMenuComesBackAfterARegisterThatHidItAndTheSessionGoesOn)
{
    TQVN_Login login;
    enum { Waiting, Opened, Checked } phase = Waiting;
    bool backAndRunning = false, carriersShown = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TFBase* menu = login.FWarehousesMenu.data();
        if (phase == Waiting) {
            if (!menu || !menu->isVisible() || QThread::currentThread()->loopLevel() < 1) return;
            phase = Opened;
            carriersShown = WhileModal<TFCarriers>([menu] { static_cast<TFWarehousesMenu*>(menu)->EditCarriers(); },
                                                   [menu](TFCarriers&) { EXPECT_FALSE(menu->isVisible()); });
            return;
        }
        if (phase == Opened) {
            // A tick later, from the menu's own loop: still there, still logged in.
            phase = Checked;
            backAndRunning = menu && menu->isVisible() && !QVN_Login().LoggingOff;
            if (menu) menu->done(QDialog::Rejected);
        }
    });
    poll.start();
    login.EUserName->setText("CLERK");
    login.EPassword->setText("CLERK");
    login.BtNameClick();
    poll.stop();
    EXPECT_TRUE(carriersShown);
    EXPECT_EQ(phase, Checked) << "the session ended when the register hid the menu";
    EXPECT_TRUE(backAndRunning);
}
