// Keys as a clerk types them on the ticket editors of the order and credit desks, through
// the event loop on a real thinserver: an edit takes no more than its field holds, and
// the key that answers a box goes no further than the box.

#include "DeskFixture.h"

#include "desks/common/DeskFrame.h"
#include "desks/delivery/CreditDesk.h"
#include "masterdata/Customers.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/PageControl.h"
#include "support/WidgetInput.h"

#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

using namespace WidgetInput;

struct DeskCase {
    const char* Code;
    int Ticket;
};

void PrintTo(const DeskCase& c, std::ostream* os) { *os << c.Code << " ticket " << c.Ticket; }

class KeyInput : public DeskTest, public ::testing::WithParamInterface<DeskCase> {
protected:
    void LogOff() override
    {
        if (Frame) Frame->DoCancelUpdates();
        Frame.reset();
        DeskTest::LogOff();
    }
    /// The desk of the code with its prepared ticket open on "Edit Ticket", as a double
    /// click on the list opens it.
    TDeskFrame* OpenTicket(const DeskCase& c)
    {
        Frame.reset();
        Session->DeskModeCode = c.Code;
        Frame.reset(dynamic_cast<TDeskFrame*>(CreateDesk(c.Code, nullptr)));
        if (!Frame) return nullptr;
        Frame->show();
        QCoreApplication::processEvents();
        if (!Frame->ThinOrders.Locate("TICKET_UNIQUENUM", c.Ticket, {})) return nullptr;
        if (auto* order = dynamic_cast<TFOrderDesk*>(Frame.get())) order->DBGridOrdersDblClick();
        else if (auto* credit = dynamic_cast<TFCreditDesk*>(Frame.get())) credit->DBGridOrdersDblClick();
        if (Frame->PageControl->ActivePage() != Frame->Tab_Ticket) return nullptr;
        Frame->activateWindow();
        if (!QTest::qWaitForWindowActive(Frame.get())) return nullptr;
        return Frame.get();
    }
    std::unique_ptr<TDeskFrame> Frame;
};

// The purchase order is 20 characters wherever it is kept and shown: typing stops there,
// and what the edit took is what is stored (it took 55 and more than the ticket prints).
TEST_P(KeyInput, ThePurchaseOrderEditTakesWhatTheFieldHolds)
{
    const DeskCase c = GetParam();
    TDeskFrame* desk = OpenTicket(c);
    ASSERT_TRUE(desk) << BoxTexts().join(" / ").toStdString();
    auto* po = desk->findChild<TDBEdit*>(QStringLiteral("DBPurchaseOrder"));
    ASSERT_TRUE(po);
    Focus(po);
    po->selectAll();
    const QString typed = "PO1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QTest::keyClicks(po, typed);
    EXPECT_EQ(po->text(), typed.left(20));
    desk->BtPostClick();
    EXPECT_EQ(Scalar(QString("SELECT PURCHASEORDER FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(c.Ticket)), typed.left(20))
        << BoxTexts().join(" / ").toStdString();
}

// Escape, which closes a desk, refused while a typed purchase order is not posted: the real
// "Changes pending" box is answered by Enter or Space held a moment as a clerk holds it, the
// keys delivered as the window system delivers them. What is left of that key (its
// repeats, its release) reaches nothing of the desk beneath: no second refusal, no
// customer picker, no button pressed, and the desk stays where it was with the text typed.
TEST_P(KeyInput, TheKeyThatAnswersChangesPendingGoesNoFurther)
{
    const DeskCase c = GetParam();
    struct TRealBoxes {
        std::unique_ptr<TMessageBoxRecorder>& Boxes;
        ~TRealBoxes() { Boxes = std::make_unique<TMessageBoxRecorder>(); }
    } real{Boxes};
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Space)}) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Enter" : "Space");
        Boxes.reset();
        Boxes = std::make_unique<TMessageBoxRecorder>();
        TDeskFrame* desk = OpenTicket(c);
        ASSERT_TRUE(desk) << BoxTexts().join(" / ").toStdString();
        Boxes.reset();
        auto* po = desk->findChild<TDBEdit*>(QStringLiteral("DBPurchaseOrder"));
        ASSERT_TRUE(po);
        Focus(po);
        po->selectAll();
        QTest::keyClicks(po, "PO77");
        ASSERT_TRUE(desk->NeedToPost());

        // Keys of the answer that reach the desk once the box is up, and pickers shown.
        struct TSpy : QObject {
            QWidget* Desk = nullptr;
            int Key = 0;
            bool BoxUp = false;
            int Reached = 0;
            int Pickers = 0;
            bool eventFilter(QObject* watched, QEvent* e) override
            {
                auto* w = qobject_cast<QWidget*>(watched);
                if (!w) return false;
                if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) && BoxUp &&
                    static_cast<QKeyEvent*>(e)->key() == Key && w->window() == Desk)
                    ++Reached;
                if (e->type() == QEvent::Show && qobject_cast<TFCustomers*>(w)) {
                    ++Pickers;
                    QTimer::singleShot(0, w, [w] { w->close(); });
                }
                return false;
            }
        } spy;
        spy.Desk = desk;
        spy.Key = key;
        qApp->installEventFilter(&spy);
        {
            TModalAnswerer answer(key, 3);
            answer.Repeats = 3;
            answer.BeforeKey = [&spy](QWidget*) { spy.BoxUp = true; };
            PressKey(Qt::Key_Escape);  // closes the desk, which changes pending keep open
            for (int i = 0; i < 20; ++i) QTest::qWait(5);
            EXPECT_EQ(answer.Texts(), QStringList{"Changes pending. Please Save or Cancel First"});
        }
        qApp->removeEventFilter(&spy);
        EXPECT_EQ(spy.Reached, 0) << "keys of the answer reached the desk";
        EXPECT_EQ(spy.Pickers, 0);
        EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Ticket);
        EXPECT_EQ(po->text(), "PO77");
        desk->DoCancelUpdates();
    }
}

INSTANTIATE_TEST_SUITE_P(Desks, KeyInput, ::testing::Values(DeskCase{"DP", 1004}, DeskCase{"CP", 1007}));

}  // namespace
