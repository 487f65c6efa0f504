// Where a desk stands after a print, against a real thinserver on the demo database: the
// order desk after its pick list, and the reprint list after a reprint of a ticket that
// was posted but never printed.

#include "DeskFixture.h"

#include "desks/delivery/CreditDesk.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"

#include <QApplication>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class PrintEnding : public DeskTest {
protected:
    void LogOff() override
    {
        Previews.reset();
        Held.reset();
        DeskTest::LogOff();
    }
    /// Once a preview of any of the reports shows its pages: Print pressed (or, with
    /// print false, the preview closed unprinted).
    void WhenPreview(std::vector<qvn::report::TppReport*> reports, bool print)
    {
        Previews = std::make_unique<QTimer>();
        QTimer* t = Previews.get();
        t->setInterval(10);
        QObject::connect(t, &QTimer::timeout, [t, reports, print] {
            for (qvn::report::TppReport* report : reports) {
                TppPreview* p = TppPreview::ForReport(report);
                if (!p || p->Viewer()->Busy() || p->Viewer()->PageCount() < 1) continue;
                t->stop();
                QPointer<QWidget> form(p->Form());
                if (print) p->FBtnPrint->Click();
                if (form && form->isVisible()) form->close();
                return;
            }
        });
        t->start();
    }
    TDeskFrame* Open(const QString& code)
    {
        Held.reset();
        Session->DeskModeCode = code;
        TFBase* made = CreateDesk(code, nullptr);
        auto* desk = dynamic_cast<TDeskFrame*>(made);
        if (!desk) {
            delete made;
            return nullptr;
        }
        Held.reset(made);
        desk->show();
        QCoreApplication::processEvents();
        return desk;
    }
    std::unique_ptr<QTimer> Previews;
    std::unique_ptr<TFBase> Held;
};

// After the pick list prints, the listed ticket is found on "Delivery Tickets", where the
// desk ends with the ticket selected; a preview closed unprinted leaves the order an
// order, on the list it is on.
TEST_F(PrintEnding, ThePickListEndsOnDeliveryTicketsWithTheListedTicket)
{
    struct Case {
        bool Print;
        const char* Tab;
        const char* Stage;
    };
    const Case cases[] = {{false, "Tab_Orders", "DP"}, {true, "Tab_DT", "DL"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Tab);
        auto* desk = dynamic_cast<TFOrderDesk*>(Open("DP"));
        ASSERT_TRUE(desk);
        ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1004, {}));
        desk->DBGridOrdersDblClick();
        desk->GoToTab(desk->Tab_Products);
        if (Scalar("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1004") == "0") {
            Session->LookupRequested = true;
            desk->ELookUpInventory->SetLookupText("BARITE");
            ASSERT_TRUE(Dm->ThinInventory.Locate("WHOLE_NAME", "NORTHERN MUD LTD", {}));
            desk->DBGridInventoryDblClick();
            desk->Eqty->setText("2");
            desk->EqtyKeyPress();
        }
        desk->GoToTab(desk->Tab_Ticket);
        Dialog(Dir.filePath(QString("pick-%1.pdf").arg(c.Stage)));
        WhenPreview({&desk->ppPLReport}, c.Print);
        desk->BtPrintClick();
        QCoreApplication::processEvents();
        EXPECT_EQ(Scalar("SELECT TICKET_TYPE FROM TICKETS WHERE TICKET_UNIQUENUM = 1004"), c.Stage)
            << BoxTexts().join(" / ").toStdString();
        EXPECT_EQ(desk->PageControl->ActivePage()->objectName(), c.Tab);
        ASSERT_TRUE(HasRow(&desk->ThinOrders)) << "the ticket's list shows it";
        EXPECT_EQ(FieldInt(desk->ThinOrders, "TICKET_UNIQUENUM"), 1004) << "and stands on it";
    }
}

// A posted ticket that was never printed shows P "F" on its desk's reprint list; once
// reprinted from there, the list shows P "T" as the database says, without leaving it.
TEST_F(PrintEnding, TheReprintListShowsTheTicketPrintedAfterItsReprint)
{
    struct Case {
        const char* Type;
    };
    const Case cases[] = {{"DT"}, {"CT"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        const int key = Scalar(QString("SELECT FIRST 1 TICKET_UNIQUENUM FROM TICKETS WHERE TICKET_TYPE = '%1' AND POSTED = "
                                       "'T' AND TICKET_NO > 0 AND HOUSE_UNIQUENUM = 1 AND COALESCE(VOID, 'F') <> 'T' "
                                       "ORDER BY TICKET_UNIQUENUM DESC")
                                   .arg(c.Type))
                            .toInt();
        ASSERT_GT(key, 0) << "a posted " << c.Type << " of the demo";
        AsOwner(QString("UPDATE TICKETS SET PRINTED = 'F' WHERE TICKET_UNIQUENUM = %1").arg(key));
        TDeskFrame* desk = Open(c.Type);
        ASSERT_TRUE(desk);
        ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Reprint);
        ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
        ASSERT_EQ(FieldText(desk->ThinOrders, "PRINTED"), "F");
        const QString pdf = Dir.filePath(QString("reprint-%1.pdf").arg(c.Type));
        Dialog(pdf);
        std::vector<qvn::report::TppReport*> reports;
        if (auto* order = dynamic_cast<TFOrderDesk*>(desk)) reports = {&order->ppDTReport, &order->ppDTVReport};
        else if (auto* credit = dynamic_cast<TFCreditDesk*>(desk)) reports = {&credit->ppCTReport};
        WhenPreview(reports, true);
        desk->DBGridReprintDblClick();
        QCoreApplication::processEvents();
        EXPECT_TRUE(QFile::exists(pdf)) << BoxTexts().join(" / ").toStdString();
        EXPECT_EQ(Scalar(QString("SELECT PRINTED FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(key)), "T");
        EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Reprint);
        ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", key, {}));
        EXPECT_EQ(FieldText(desk->ThinOrders, "PRINTED"), "T") << "the list shows what the print stored";
    }
}

}  // namespace

// Print pressed on an empty reprint list says so and stops there, on every delivery desk:
// the open ticket's lines keep their flags and no other box follows.
TEST_F(PrintEnding, PrintOnAnEmptyReprintListStopsAtItsMessage)
{
    const QString flags = QStringLiteral("SELECT COALESCE(DEBITALLOCATEDFLAG, -1) || ' ' || COALESCE(DEBITQUANTITYFLAG, -1) "
                                         "|| ' ' || COALESCE(CREDITALLOCATEDFLAG, -1) || ' ' || COALESCE(CREDITQUANTITYFLAG, -1) "
                                         "FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1008 ORDER BY TICKET_ENTRYNO");
    // Flags a print of the transfer would change.
    AsOwner("UPDATE TICKETITEMS SET DEBITALLOCATEDFLAG = 1, DEBITQUANTITYFLAG = 0 WHERE TICKET_UNIQUENUM = 1008");
    const QStringList before = Rows(flags);
    ASSERT_FALSE(before.isEmpty()) << "the demo's transfer has lines";
    for (const char* code : {"DT", "CT", "FT"}) {
        SCOPED_TRACE(code);
        TDeskFrame* desk = Open(code);
        ASSERT_TRUE(desk);
        ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Reprint);
        Session->LookupRequested = true;
        desk->ELookUpReprint()->SetLookupText("NO SUCH TICKET");
        QCoreApplication::processEvents();
        ASSERT_FALSE(HasRow(&desk->ThinOrders)) << "the reprint list is empty";
        // The ticket last open in the session, as a clerk leaves it behind.
        Session->CurrentTicketUniqueNum = 1008;
        const int boxes = BoxTexts().size();
        desk->BtPrintClick();
        QCoreApplication::processEvents();
        EXPECT_EQ(BoxTexts().mid(boxes), QStringList{"First select a Ticket to Re-Print"});
        EXPECT_EQ(Rows(flags), before);
        EXPECT_TRUE(desk->BtPrint->isEnabled());
    }
}
