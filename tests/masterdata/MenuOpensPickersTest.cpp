// The warehouse menu's ways into these windows: a " Disabled" desk button shows who may
// make the tickets, and "Edit Carriers" opens the carriers register over the hidden menu.

#include "MasterDataFixture.h"
#include "TextsFit.h"
#include "masterdata/Carriers.h"
#include "menu/WarehousesMenu.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/PageControl.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Drives the warehouse menu as a logged-in user and checks what its desk button and register tabs
// open. ShowMenu logs in and keeps the menu in a shared member, which LogOff destroys before the
// login ends. A modal register blocks the call that opens it, so those tests start a polling timer
// first; the timer inspects and closes the window from inside the modal loop and sets a flag that
// is checked once the call returns.
class MenuOpensPickersTest : public LoggedInTest {
protected:
    void LogOff() override
    {
        menu.reset();
        LoggedInTest::LogOff();
    }
    TFWarehousesMenu& ShowMenu(const QString& user)
    {
        Login(user);
        // The new menu is built before the assignment frees an old one, so a test that shows the
        // menu repeatedly resets it in between.
        menu = std::make_unique<TFWarehousesMenu>();
        menu->show();
        QCoreApplication::processEvents();
        return *menu;
    }
    std::unique_ptr<TFWarehousesMenu> menu;
};

TEST(WhoMayEdit, CodeOfEachTicketFamily)
{
    // Nine families map to 10 through 18 in this order; an empty or unknown code gives 0.
    const std::pair<const char*, int> cases[] = {{"DP", 10}, {"SL", 11}, {"CT", 12}, {"MR", 13}, {"AP", 14},
                                                 {"FT", 15}, {"PR", 16}, {"TL", 17}, {"VT", 18}, {"", 0}, {"XX", 0}};
    for (const auto& [code, expected] : cases) EXPECT_EQ(WhoMayEditCode(QLatin1String(code)), expected) << code;
}

TEST_F(MenuOpensPickersTest, DisabledDeskButtonShowsWhoMayMakeTheTickets)
{
    TFWarehousesMenu& m = ShowMenu("CLERK");
    // The right is withdrawn in the session only, so the grid has to be unlocked again before the
    // caption shows it.
    Session->RightsBlock.Set(urCanMakeDT, false);
    m.Unlock_GridWarehouses();
    ASSERT_EQ(m.BtDTPL->Caption(), "Orders Disabled");
    TMessageBoxRecorder boxes;
    m.BtDTPL->Click();  // returns at once: the box comes after
    // Bounded at 100 rounds: a box that never comes fails the assert below instead of hanging the
    // test.
    for (int i = 0; i < 100 && boxes.Calls().empty(); ++i) QApplication::processEvents();
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_TRUE(boxes.Calls()[0].Text.startsWith(" Sorry " + Session->UserName +
                                                 ", you cannot Create or Edit D/T Delivery Tickets !"))
        << boxes.Calls()[0].Text.toStdString();
    EXPECT_FALSE(boxes.Calls()[0].Text.contains("not yet available"));
}

TEST_F(MenuOpensPickersTest, EditCarriersOpensTheRegisterThenBackToWarehouses)
{
    TFWarehousesMenu& m = ShowMenu("ADMIN");
    // A leftover pick, so the "*" in the lookup and the empty name at the end prove that it was
    // cleared.
    Session->PickedCarrierName = "SOME EARLIER PICK";
    bool seen = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* carriers = qobject_cast<TFCarriers*>(QApplication::activeModalWidget());
        if (seen || !carriers || !carriers->isVisible()) return;
        seen = true;
        EXPECT_FALSE(m.isVisible());
        EXPECT_EQ(carriers->ELookUp->text(), "*");  // the pick field was cleared: everything
        carriers->close();
    });
    poll.start();
    m.PageControl->SetActivePage(m.Tab_Carrier);
    m.PageControlChange();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(m.isVisible());
    EXPECT_EQ(m.PageControl->ActivePage(), m.Tab_Warehouses);
    EXPECT_EQ(Session->PickedCarrierName, "");
}

// The registers the menu opens, at the usual zooms: titles and values read whole.
TEST_F(MenuOpensPickersTest, EachRegisterOfTheMenuReadsWholeAtEachZoom)
{
    const int was = ScreenZoom;
    // ScreenZoom is global; the guard puts it back on every way out, so later tests keep their
    // zoom.
    const auto zoomBack = qScopeGuard([was] { ScreenZoom = was; });
    QStringList cut;
    for (int zoom : {100, 110}) {
        ScreenZoom = zoom;
        TFWarehousesMenu& m = ShowMenu("ADMIN");
        for (TTabSheet* tab : {m.Tab_Customers, m.Tab_LSD, m.Tab_Carrier}) {
            const QString where = QStringLiteral("%1 at %2").arg(tab->objectName()).arg(zoom);
            bool seen = false;
            QTimer poll;
            poll.setInterval(5);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                QWidget* w = QApplication::activeModalWidget();
                if (seen || !w || w == &m || !w->isVisible()) return;
                seen = true;
                // Lets pending show and layout events run before the texts are measured.
                for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
                for (const QString& t : CutTexts(w) + CutCellTexts(w)) cut << where + QStringLiteral(": ") + t;
                w->close();
            });
            poll.start();
            m.PageControl->SetActivePage(tab);
            m.PageControlChange();
            EXPECT_TRUE(seen) << where.toStdString();
        }
        menu.reset();
    }
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("\n")).toStdString();
}

}  // namespace
