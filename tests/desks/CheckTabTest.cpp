// The order desk's check tab takes products as its line tab does: a lookup lists them, a
// quantity follows only a product the clerk chose, and the line made is that product.  On
// the order and credit desks alike a double click on a line's uncounted quantity takes the
// allocated one and the shipped weight follows.

#include "CheckTabInput.h"
#include "DeskFixture.h"

#include "desks/delivery/CreditDesk.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"

#include <QDir>
#include <QLabel>
#include <QTest>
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

// The check tab's quantity grid double-clicked on a line counted 0: the line takes its
// allocated quantity, and its weight and the tab's total follow at once, on both desks.
TEST_F(CheckTab, ADoubleClickedUncountedLineTakesItsAllocationAndTheWeightFollows)
{
    struct Case {
        const char* Code;
        int Ticket, Entry;
        const char *Quantity, *Allocated;
        const char* Weight;  // the line's, after
        const char* Total;   // the tab's, after
    };
    const Case cases[] = {{"DL", 1003, 2, "CREDITQUANTITY", "CREDITALLOCATED", "150.0000", "1150.0000"},
                          {"CL", 1007, 1, "DEBITQUANTITY", "DEBITALLOCATED", "200.0000", "200.0000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Code);
        AsOwner(QString("UPDATE TICKETS SET TICKET_TYPE = '%1' WHERE TICKET_UNIQUENUM = %2").arg(c.Code).arg(c.Ticket));
        AsOwner(QString("UPDATE TICKETITEMS SET %1 = 0, WEIGHT = 0 WHERE TICKET_UNIQUENUM = %2 AND TICKET_ENTRYNO = %3")
                    .arg(c.Quantity).arg(c.Ticket).arg(c.Entry));
        Session->DeskModeCode = c.Code;
        std::unique_ptr<TFBase> made(CreateDesk(c.Code, nullptr));
        auto* desk = dynamic_cast<TDeliveryDeskFrame*>(made.get());
        ASSERT_TRUE(desk);
        desk->show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", c.Ticket, {}));
        if (auto* order = dynamic_cast<TFOrderDesk*>(desk)) order->DBGridOrdersDblClick();
        else if (auto* credit = dynamic_cast<TFCreditDesk*>(desk)) credit->DBGridOrdersDblClick();
        ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_DTCheck) << BoxTexts().join(" / ").toStdString();
        TThinClientDataSet& items = Dm->ThinTicketItems;
        ASSERT_TRUE(items.Locate("TICKET_ENTRYNO", c.Entry, {}));
        ASSERT_EQ(items.FieldByName(c.Quantity)->AsFloat(), 0);

        TwwDBGrid* grid = desk->DBGridDTCheck;
        const QRect cell = grid->visualRect(grid->model()->index(grid->currentIndex().row(), 0));
        ASSERT_TRUE(cell.isValid());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QCoreApplication::processEvents();

        EXPECT_EQ(Scalar(QString("SELECT IIF(%1 = %2, 'taken ', 'other ') || CAST(WEIGHT AS NUMERIC(18,4)) FROM "
                                 "TICKETITEMS WHERE TICKET_UNIQUENUM = %3 AND TICKET_ENTRYNO = %4")
                             .arg(c.Quantity, c.Allocated).arg(c.Ticket).arg(c.Entry)),
                  QString("taken ") + c.Weight);
        EXPECT_TRUE(desk->TDTotalWeight->text().endsWith(QLatin1String(" ") + c.Total))
            << desk->TDTotalWeight->text().toStdString();
        desk->close();
    }
}

}  // namespace
