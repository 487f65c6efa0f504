// "Tickets to Print": the queue of the demo warehouse, printing its rows one by one and
// as a selection through hidden desks, the questions before each ticket and what a user
// who may not print sees.

#include "MenuHubFixture.h"

#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/StatusBar.h"

#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>

namespace {

// The demo's queue at NISKU WAREHOUSE: delivery 1002, then credit 1006.
constexpr int Delivery = 1002, Credit = 1006, Transfer = 1011;

}  // namespace

// Works on the queue's dataset for what the menu shows and on the TICKETS table for what the
// server holds; the two differ until the queue is read again.
class PrintQueueTest : public MenuHubTest {
protected:
    TFWarehousesMenu& Queue(const char* user = "CLERK")
    {
        TFWarehousesMenu& m = Menu(user);
        m.BtPrintQueueClick();
        return m;
    }
    QList<int> QueueKeys(TFWarehousesMenu& m)
    {
        QList<int> keys;
        // Walking through the queue moves the current row, which is the one Print acts on, so the
        // place is saved and restored.
        const TBookmark here = m.ThinPrintQueue.GetBookmark();
        for (m.ThinPrintQueue.First(); !m.ThinPrintQueue.Eof(); m.ThinPrintQueue.Next())
            keys << FieldInt(m.ThinPrintQueue, "TICKET_UNIQUENUM");
        m.ThinPrintQueue.GotoBookmark(here);
        return keys;
    }
    int Current(TFWarehousesMenu& m) { return FieldInt(m.ThinPrintQueue, "TICKET_UNIQUENUM"); }
    void Select(TFWarehousesMenu& m, const QList<int>& keys)
    {
        for (int key : keys) {
            // A failed assertion here ends this helper and not the calling test, which goes on
            // with a shorter selection.
            ASSERT_TRUE(m.ThinPrintQueue.Locate(QStringLiteral("TICKET_UNIQUENUM"), key, {}));
            m.DBGridToPrintRO->SelectRecord();
        }
        // SelectRecord only marks rows in the grid; the menu takes notice of a selection when the
        // mouse button is released. The last key given stays the current row.
        m.DBGridToPrintROMouseUp();
    }
    QString Printed(int ticket)
    {
        return Scalar(QStringLiteral("SELECT PRINTED FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(ticket)).toString();
    }
};

TEST_F(PrintQueueTest, OneTicketPrintsAndTheRowAfterItBecomesCurrent)
{
    TFWarehousesMenu& m = Queue();
    ASSERT_EQ(m.PageControl->ActivePage(), m.Tab_ToPrint);
    ASSERT_EQ(QueueKeys(m), (QList<int>{Delivery, Credit}));
    EXPECT_TRUE(m.BtPrint->isVisible());
    EXPECT_TRUE(m.LToPrintAndFinalizeFirst->isHidden());
    EXPECT_EQ(m.DBGridToPrintRO->PopupMenu(), m.ReprintPopupMenu);
    EXPECT_TRUE(m.MenuPrintSelectedTickets->isVisible());
    EXPECT_TRUE(m.DBGridToPrintRO->toolTip().startsWith(QStringLiteral("PO: ")));

    AnswerYes();
    // Print takes the current row, so the delivery, first in the queue, is made current.
    m.ThinPrintQueue.First();
    m.BtPrintClick();
    ASSERT_EQ(Boxes.size(), 1) << Boxes.join(u'|').toStdString();
    EXPECT_TRUE(Boxes[0].startsWith(QStringLiteral("Print Ticket ND1001\rRef: \r\rNORTHERN MUD LTD")))
        << Boxes[0].toStdString();
    EXPECT_EQ(TTestDesk::Printed().value(Delivery), 1);
    EXPECT_EQ(TTestDesk::Alive(), 0);
    // The key of the row after the printed one is noted beforehand, because the printed row drops
    // out when the queue is read again and its place could no longer be found.
    EXPECT_EQ(QVN_Login().PrintQueuePosition, Credit);
    EXPECT_EQ(Printed(Delivery), QStringLiteral("T"));
    EXPECT_EQ(QueueKeys(m), QList<int>{Credit});
    EXPECT_EQ(Current(m), Credit);
    ASSERT_EQ(PdfTexts.size(), 1);
    EXPECT_TRUE(PdfTexts[0].contains(QStringLiteral("ND1001"))) << PdfTexts[0].toStdString();

    // The last row: nothing after it.
    m.BtPrintClick();
    // 0 stands for no row after this one.
    EXPECT_EQ(QVN_Login().PrintQueuePosition, 0);
    EXPECT_EQ(TTestDesk::Printed().value(Credit), 1);
    EXPECT_TRUE(m.ThinPrintQueue.IsEmpty());
}

TEST_F(PrintQueueTest, ASelectionPrintsEachTicketOnceWhateverTheReopensDo)
{
    TFWarehousesMenu& m = Menu("CLERK", [this] {
        // The demo's transfer is set back to not printed, which makes a third ticket for the queue
        // before the menu reads it.
        Exec(QStringLiteral("UPDATE TICKETS SET PRINTED = 'F' WHERE TICKET_UNIQUENUM = %1").arg(Transfer));
    });
    m.BtPrintQueueClick();
    ASSERT_EQ(QueueKeys(m).size(), 3);
    // Selected from the editable grid: the other grid follows.
    for (int key : {Transfer, Delivery, Credit}) {
        // Marked in another order than the queue's, so the result cannot hang on the order of
        // selecting.
        ASSERT_TRUE(m.ThinPrintQueue.Locate(QStringLiteral("TICKET_UNIQUENUM"), key, {}));
        m.DBGridToPrint->SelectRecord();
    }
    m.DBGridToPrintMouseUp();
    EXPECT_EQ(m.DBGridToPrintRO->SelectedList().size(), 3);
    // The purchase order of one is missing: asked before that ticket.
    Exec(QStringLiteral("UPDATE TICKETS SET PURCHASEORDER = NULL WHERE TICKET_UNIQUENUM = %1").arg(Credit));
    // The purchase order was emptied on the server, so the queue is read again for the menu to see
    // it missing. The selection is made anew after that.
    m.ThinPrintQueue.ReopenKeepPosition();
    Select(m, {Transfer, Delivery, Credit});

    AnswerYes();
    m.MenuPrintSelectedTicketsClick();
    // The queue is read again while the selection prints, and a ticket must be neither lost nor
    // printed twice by that. The map holds the count for each key.
    EXPECT_EQ(TTestDesk::Printed(), (QMap<int, int>{{Delivery, 1}, {Credit, 1}, {Transfer, 1}}));
    EXPECT_EQ(Boxes.count(QStringLiteral("Purchase Order missing. Continue?")), 1);
    EXPECT_EQ(Boxes.filter(QRegularExpression(QStringLiteral("^Print Ticket "))).size(), 3);
    // The time differs from run to run, so only its form with six decimals is checked.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Printing of 3 Tickets completed in \\d+\\.\\d{6} secs$"))
                    .match(m.StatusBar->PanelText(1))
                    .hasMatch())
        << m.StatusBar->PanelText(1).toStdString();
    // Both are globals. Left set, they would make the next single ticket print as part of a
    // selection.
    EXPECT_EQ(PrintMode, 0);
    EXPECT_EQ(ReprintBatchActive, 0);
    EXPECT_TRUE(m.DBGridToPrintRO->SelectedList().isEmpty());
    EXPECT_TRUE(m.ThinPrintQueue.IsEmpty());
    for (int t : {Delivery, Credit, Transfer}) EXPECT_EQ(Printed(t), QStringLiteral("T")) << t;
}

// A selected ticket printed elsewhere while the selection prints is not printed again,
// and the queue is read once more when the selection is done.
TEST_F(PrintQueueTest, ASelectedTicketPrintedElsewhereMeanwhileIsSkipped)
{
    TFWarehousesMenu& m = Menu("CLERK", [this] {
        Exec(QStringLiteral("UPDATE TICKETS SET PRINTED = 'F' WHERE TICKET_UNIQUENUM = %1").arg(Transfer));
    });
    m.BtPrintQueueClick();
    ASSERT_EQ(QueueKeys(m).size(), 3);
    Select(m, {Transfer, Delivery, Credit});
    bool marked = false;
    int skipped = 0;
    // The question before a ticket is the one moment at which the test gets in between two prints,
    // so the change on the server is made from within the answer.
    Answer([&](const QString& text) {
        // While the first is asked for, another ticket of the selection gets printed elsewhere.
        if (!marked && text.startsWith(QStringLiteral("Print Ticket "))) {
            marked = true;
            // The ticket being asked for is the current row, so another is chosen: Transfer if
            // Credit is being asked for, otherwise Credit. Marking the current one would test
            // nothing.
            skipped = Current(m) == Credit ? Transfer : Credit;
            Exec(QStringLiteral("UPDATE TICKETS SET PRINTED = 'T' WHERE TICKET_UNIQUENUM = %1").arg(skipped));
        }
        return QStringLiteral("&Yes");
    });
    m.MenuPrintSelectedTicketsClick();
    ASSERT_TRUE(marked);
    EXPECT_EQ(TTestDesk::Printed().value(skipped), 0) << "printed elsewhere meanwhile";
    // Three were selected and one was skipped, which leaves two keys in the map.
    EXPECT_EQ(TTestDesk::Printed().size(), 2);
    EXPECT_TRUE(m.ThinPrintQueue.IsEmpty()) << "the queue as the server holds it now";
    EXPECT_EQ(TTestDesk::Alive(), 0) << "the selection's desks are freed";
}

TEST_F(PrintQueueTest, NoToAPrintQuestionCancelsTheRestAndOneTicketShowsNoTiming)
{
    TFWarehousesMenu& m = Queue();
    Select(m, {Delivery, Credit});
    int asked = 0;
    Answer([&asked](const QString& text) {
        if (!text.startsWith(QStringLiteral("Print Ticket "))) return QStringLiteral("&Yes");
        // Counts print questions alone, so another question in between would not shift the "No"
        // away from the second ticket.
        return ++asked == 2 ? QStringLiteral("&No") : QStringLiteral("&Yes");
    });
    m.MenuPrintSelectedTicketsClick();
    // The ticket printed before the "No" stays printed; the cancelling reaches only those still to
    // come.
    EXPECT_EQ(TTestDesk::Printed(), (QMap<int, int>{{Delivery, 1}}));
    EXPECT_EQ(m.StatusBar->PanelText(1), QStringLiteral("Printing Cancelled"));
    EXPECT_EQ(QueueKeys(m), QList<int>{Credit});

    Select(m, {Credit});
    AnswerYes();
    m.MenuPrintSelectedTicketsClick();
    EXPECT_EQ(TTestDesk::Printed().value(Credit), 1);
    // With a single ticket the progress text stays as the last word, where a larger selection ends
    // with its timing.
    EXPECT_EQ(m.StatusBar->PanelText(1), QStringLiteral("Printing Ticket 1 of 1"));
}

TEST_F(PrintQueueTest, APendingPurchaseOrderBlocksPrintingUntilPosted)
{
    TFWarehousesMenu& m = Queue();
    m.ThinPrintQueue.First();
    m.ThinPrintQueue.Edit();
    m.ThinPrintQueue.FieldByName(QStringLiteral("PURCHASEORDER"))->SetAsString(QStringLiteral("PO-777"));
    // This Post keeps the change in the client's dataset; the server gets it only from the menu's
    // BtPostClick below.
    m.ThinPrintQueue.Post();
    AnswerYes();
    m.BtPrintClick();
    EXPECT_TRUE(TTestDesk::Printed().isEmpty());
    ASSERT_FALSE(Boxes.isEmpty());
    // A question was answered with "Yes", yet it was not the print question: the pending change
    // stops the ticket before that is reached.
    EXPECT_FALSE(Boxes.last().startsWith(QStringLiteral("Print Ticket")));

    // Post applies it and keeps the row; printing then goes ahead.
    Answer(nullptr);
    m.BtPostClick();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT PURCHASEORDER FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(Delivery)).toString(),
              QStringLiteral("PO-777"));
    // The row has to stay current through Post, or the next click would print another ticket.
    EXPECT_EQ(Current(m), Delivery);
    AnswerYes();
    m.BtPrintClick();
    EXPECT_EQ(TTestDesk::Printed().value(Delivery), 1);
}

TEST_F(PrintQueueTest, GoneTicketsAndTypesWithoutADeskPrintNothing)
{
    TFWarehousesMenu& m = Queue();
    AnswerYes();
    // Deleted meanwhile: nothing printed, the queue read again without it.
    m.ThinPrintQueue.First();
    Exec(QStringLiteral("UPDATE TICKETS SET VOID = 'T' WHERE TICKET_UNIQUENUM = %1").arg(Delivery));
    // 987654 is not a key of this queue, so no desk may print for it.
    m.PrintATicket(987654);
    EXPECT_TRUE(TTestDesk::Printed().isEmpty());
    // No desk for the credit's family: nothing, and the ticket stays queued.
    ClearFormRegistries();
    // Just the delivery desk is registered again, so the credit finds none for its family.
    RegisterDesk(QStringLiteral("DT"), [](QWidget* owner) { return new TTestDesk(QStringLiteral("DT"), owner); });
    ASSERT_TRUE(m.ThinPrintQueue.Locate(QStringLiteral("TICKET_UNIQUENUM"), Credit, {}));
    m.BtPrintClick();
    EXPECT_TRUE(TTestDesk::Printed().isEmpty());
    EXPECT_EQ(QueueKeys(m), QList<int>{Credit});
    // A ticket may be marked as printed only after a desk has printed it, otherwise it would
    // vanish from the queue without paper.
    EXPECT_EQ(Printed(Credit), QStringLiteral("F"));
}

TEST_F(PrintQueueTest, AUserWhoMayNotPrintIsToldToAskTheWarehouse)
{
    TFWarehousesMenu& m = Queue();
    // The right is taken away after the tab was opened, which is why each case below closes the
    // queue and shows the page again.
    QVN_Login().RightsBlock.Set(urWarehouseStaff, false);
    struct Case {
        QList<int> printedMeanwhile;
        const char* wording;
    };
    // The cases build on each other. The first leaves both demo tickets in the queue and expects
    // "these Tickets"; the second marks the delivery as printed, so one remains and the wording
    // turns to "this Ticket".
    for (const Case& c : {Case{{}, " to Print and Finalize these Tickets first."},
                          Case{{Delivery}, " to Print and Finalize this Ticket first."}}) {
        for (int t : c.printedMeanwhile)
            Exec(QStringLiteral("UPDATE TICKETS SET PRINTED = 'T' WHERE TICKET_UNIQUENUM = %1").arg(t));
        m.ThinPrintQueue.Close();
        m.PageControlChange();
        EXPECT_EQ(m.LToPrintAndFinalizeFirst->text(),
                  QStringLiteral("Request Warehouse NISKU WAREHOUSE") + QLatin1String(c.wording));
        EXPECT_FALSE(m.LToPrintAndFinalizeFirst->isHidden());
        EXPECT_TRUE(m.BtPrint->isHidden());
        EXPECT_FALSE(m.MenuPrintSelectedTickets->isVisible());
        EXPECT_TRUE(m.DBGridToPrint->ReadOnly());
        // Without multiple selection there is nothing for "print selected" to work on, in line
        // with the hidden menu entry.
        EXPECT_FALSE(m.DBGridToPrintRO->MultiSelect());
        EXPECT_TRUE(m.DBGridToPrintRO->toolTip().isEmpty());
    }
}

TEST_F(PrintQueueTest, EveryColumnTitleFitsItsColumn)
{
    // Titles are bold and grow with the zoom the login window offers; widths are characters.
    const int zoom = ScreenZoom;
    // Puts the zoom back however the test is left, also by a failed assertion, because later tests
    // share this global.
    const auto restore = qScopeGuard([zoom] { ScreenZoom = zoom; });
    for (int percent : {100, 110, 125}) {
        SCOPED_TRACE(percent);
        // Set before the menu is built, so fonts and column widths are made for this zoom.
        ScreenZoom = percent;
        TFWarehousesMenu& m = Queue();
        QCoreApplication::processEvents();
        for (TwwDBGrid* grid : {m.DBGridToPrintRO, m.DBGridToPrint}) {
            // Measured with the header's own font, since its bold titles are wider than the same
            // text in the cells.
            const QFontMetrics header = grid->horizontalHeader()->fontMetrics();
            const auto& columns = grid->Columns();
            for (int i = 0; i < int(columns.size()); ++i) {
                SCOPED_TRACE(columns[size_t(i)].Title.toStdString());
                // The header paints the title 2 pixels in from either side.
                EXPECT_LE(header.horizontalAdvance(columns[size_t(i)].Title) + 4, grid->columnWidth(i));
            }
        }
        // Ends the login and frees the menu, so the next pass builds a new one at the next zoom.
        LogOff();
    }
}
