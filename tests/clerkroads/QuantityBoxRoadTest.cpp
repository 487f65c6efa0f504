// The quantity box as a clerk meets it right after choosing a product: the figure typed,
// with its sign, is the line's quantity, and a minus the desk does not take is refused at
// the keystroke.  Keys go through the event loop into whatever has the focus.

#include "../desks/DeskFixture.h"

#include "desks/delivery/CreditDesk.h"
#include "desks/stock/AdjustmentDesk.h"
#include "desks/stock/ReceiveDesk.h"
#include "masterdata/MudCompanies.h"
#include "masterdata/TicketDialogs.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"

#include <QApplication>
#include <QTest>

namespace {

template <class T>
std::unique_ptr<QTimer> WhenModal(std::function<void(T&)> act)
{
    auto timer = std::make_unique<QTimer>();
    QTimer* t = timer.get();
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [t, act] {
        auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!w || !w->isVisible()) return;
        t->stop();
        act(*w);
    });
    t->start();
    return timer;
}

/// A desk with lines, the demo's open ticket at Nisku it is opened on (0: a new one for
/// NORTHERN MUD LTD), the column its quantity box fills.
struct TBoxDesk {
    const char* Code;
    int Ticket;
    const char* QuantityColumn;
};

class QuantityBox : public DeskTest {
protected:
    void LogOff() override
    {
        Held.reset();
        DeskTest::LogOff();
    }

    /// The desk made through the registry and shown, its ticket opened on "Edit Products"
    /// as the clerk opens it from the list.
    template <class D>
    D* OnProducts(const TBoxDesk& d)
    {
        Held.reset();
        Session->DeskModeCode = d.Code;
        TFBase* made = CreateDesk(d.Code, nullptr);
        auto* desk = dynamic_cast<D*>(made);
        if (!desk) {
            delete made;
            return nullptr;
        }
        Held.reset(made);
        desk->show();
        QCoreApplication::processEvents();
        desk->GoToTab(desk->Tab_Orders);
        if (d.Ticket > 0) {
            if (!desk->ThinOrders.Locate("TICKET_UNIQUENUM", d.Ticket, {})) return nullptr;
            Ticket = d.Ticket;
            desk->DBGridOrdersDblClick();
        } else {
            const QString id = QString("BOX %1").arg(d.Code);
            Boxes->SetAnswer("Yes");
            desk->BtInsertClick();
            Boxes->SetAnswer(QString());
            desk->ThinOrders.FieldByName("TICKET_ID")->SetAsString(id);
            desk->BtPostClick();
            if (!desk->ThinOrders.Locate("TICKET_ID", id, {})) return nullptr;
            Ticket = FieldInt(desk->ThinOrders, "TICKET_UNIQUENUM");
            auto mud = WhenModal<TFMudCompanies>([](TFMudCompanies& p) {
                if (DM->ThinMudCompanies.Locate("MUD_NAME", "NORTHERN MUD LTD", {})) p.DBGridDblClick();
                else p.close();
            });
            auto sales = WhenModal<TFSalesType>([&d](TFSalesType& t) {
                t.CheckListBoxClickCheck(QString(d.Code) == "MP" ? 1 : 0);
                t.BtAcceptClick();
            });
            desk->DBGridOrdersDblClick();
        }
        desk->GoToTab(desk->Tab_Products);
        return desk->PageControl->ActivePage() == desk->Tab_Products ? desk : nullptr;
    }

    /// The product chosen by a double click on its row; the box has the focus after it.
    template <class D>
    void Choose(D* desk, const QString& product)
    {
        Session->LookupRequested = true;
        desk->ELookUpInventory->SetLookupText(product);
        TDataSet* list = desk->DBGridInventory->DataSet();
        ASSERT_TRUE(list && list->Locate("PROD_NAME", product, {})) << product.toStdString();
        desk->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(desk));
        desk->DBGridInventoryDblClick();
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), desk->Eqty);
    }

    /// Keys typed into what has the focus, then Enter.
    static void TypeAndEnter(const QString& keys)
    {
        QTest::keyClicks(QApplication::focusWidget(), keys);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }

    int Lines() { return Scalar(QString("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1").arg(Ticket)).toInt(); }
    double LastQuantity(const char* column)
    {
        return Scalar(QString("SELECT %1 FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %2 ORDER BY TICKET_ENTRYNO DESC ROWS 1")
                          .arg(column)
                          .arg(Ticket))
            .toDouble();
    }

    template <class F>
    void OnDesk(const TBoxDesk& d, F&& act)
    {
        const QString code = d.Code;
        if (code == "DP") {
            auto* desk = OnProducts<TFOrderDesk>(d);
            ASSERT_TRUE(desk) << BoxTexts().join(" / ").toStdString();
            act(desk);
        } else if (code == "CP") {
            auto* desk = OnProducts<TFCreditDesk>(d);
            ASSERT_TRUE(desk) << BoxTexts().join(" / ").toStdString();
            act(desk);
        } else if (code == "MP") {
            auto* desk = OnProducts<TFReceiveDesk>(d);
            ASSERT_TRUE(desk) << BoxTexts().join(" / ").toStdString();
            act(desk);
        } else if (code == "AP") {
            auto* desk = OnProducts<TFAdjustmentDesk>(d);
            ASSERT_TRUE(desk) << BoxTexts().join(" / ").toStdString();
            act(desk);
        }
    }

    std::unique_ptr<TFBase> Held;
    int Ticket = 0;
};

}  // namespace

// On the adjustment desk a quantity is signed: "-1" typed right after choosing the next
// product is a line of -1.  The box showed 0 after the first line, the minus typed after
// it was refused and 01 went in as +1, moving the stock the wrong way without a word.
TEST_F(QuantityBox, ASignTypedRightAfterChoosingAProductIsTheLinesSign)
{
    OnDesk({"AP", 0, "DEBITALLOCATED"}, [&](auto* desk) {
        const struct {
            const char* Product;
            const char* Keys;
            double Stored;
        } cases[] = {{"BARITE", "2", 2}, {"CAUSTIC SODA", "-1", -1}, {"LIME", "-0.5", -0.5}, {"SODA ASH", "3", 3}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Keys);
            Choose(desk, c.Product);
            TypeAndEnter(c.Keys);
            EXPECT_EQ(LastQuantity("DEBITALLOCATED"), c.Stored) << BoxTexts().join(" / ").toStdString();
        }
    });
}

// Where a quantity has no sign, a minus is refused at the keystroke, on the desk's first
// product (the box empty) and on the next (the box showing 0) alike, and the figure typed
// with it makes the line.  The boxes took the minus once their lines were built on first
// use (the base form's treatment made every quantity box signed after the desk had made it
// unsigned), and Enter then dropped the entry without a word.
TEST_F(QuantityBox, AMinusIsRefusedAtTheKeystrokeWhereAQuantityHasNoSign)
{
    const TBoxDesk desks[] = {
        {"DP", 1004, "CREDITALLOCATED"},  // the demo's order
        {"CP", 1007, "DEBITALLOCATED"},   // the demo's credit
        {"MP", 0, "DEBITQUANTITY"},       // a new receipt
    };
    for (const TBoxDesk& d : desks) {
        SCOPED_TRACE(d.Code);
        OnDesk(d, [&](auto* desk) {
            for (const char* product : {"BARITE", "LIME"}) {
                SCOPED_TRACE(product);
                const int had = Lines();
                Choose(desk, product);
                TypeAndEnter("-3");
                EXPECT_EQ(Lines(), had + 1) << BoxTexts().join(" / ").toStdString();
                EXPECT_EQ(LastQuantity(d.QuantityColumn), 3.0);
            }
        });
    }
}
