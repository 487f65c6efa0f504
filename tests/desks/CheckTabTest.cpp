// The order desk's check tab takes products as its line tab does: a lookup lists them, a
// quantity follows only a product the clerk chose, and the line made is that product.

#include "CheckTabInput.h"
#include "DeskFixture.h"

#include "platform/ui/DBControls.h"
#include "platform/ui/PageControl.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

class CheckTab : public DeskTest {
protected:
    static void Shot(QWidget* w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("QVN_SHOT_DIR");
        if (dir.isEmpty() || !w) return;
        QDir().mkpath(dir);
        QCoreApplication::processEvents();
        w->grab().save(dir + "/" + name + ".png");
    }
};

TEST_F(CheckTab, OrderDeskDTCheckTakesOnlyAChosenProduct)
{
    TFOrderDesk* desk = OpenDesk("DL");
    ASSERT_TRUE(desk);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1003, {}));
    desk->DBGridOrdersDblClick();
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_DTCheck) << BoxTexts().join(" / ").toStdString();
    EXPECT_TRUE(desk->Tab_DTCheck->isAncestorOf(desk->DBGridInventoryCheck));
    TypeOnCheckTab(desk, desk->ELookUpInventory, desk->Eqty, desk->DBGridInventoryCheck, Session->CurrentMudName, [&] {
        return Rows("SELECT PROD_UNIQUENUM, MUD_UNIQUENUM FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1003 "
                    "ORDER BY TICKET_ENTRYNO");
    });
    Shot(desk, "order-dt-check");
}

}  // namespace
