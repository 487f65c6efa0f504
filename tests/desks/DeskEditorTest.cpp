// What the editor of a ticket desk keeps, on the order desk and the credit desk alike: a
// comment typed into the Comments box is stored with the ticket whichever way the user
// leaves the editor, and closing a desk with the editor open stores nothing of its own.

#include "DeskFixture.h"

#include "desks/common/DeskFrame.h"
#include "desks/delivery/CreditDesk.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/PageControl.h"

#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

struct DeskCase {
    const char* Code;
    int Ticket;
};

void PrintTo(const DeskCase& c, std::ostream* os) { *os << c.Code << " ticket " << c.Ticket; }

class DeskEditor : public DeskTest, public ::testing::WithParamInterface<DeskCase> {
protected:
    void LogOff() override
    {
        Frame.reset();
        DeskTest::LogOff();
    }
    TDeskFrame* Open(const QString& code)
    {
        Frame.reset();
        Session->DeskModeCode = code;
        Frame.reset(dynamic_cast<TDeskFrame*>(CreateDesk(code, nullptr)));
        if (!Frame) return nullptr;
        Frame->show();
        QCoreApplication::processEvents();
        return Frame.get();
    }
    /// The ticket opened from the prepared list as a double click opens it.
    bool OpenTicket(TDeskFrame* desk, int ticket)
    {
        if (!desk->ThinOrders.Locate("TICKET_UNIQUENUM", ticket, {})) return false;
        if (auto* order = dynamic_cast<TFOrderDesk*>(desk)) order->DBGridOrdersDblClick();
        else if (auto* credit = dynamic_cast<TFCreditDesk*>(desk)) credit->DBGridOrdersDblClick();
        return desk->PageControl->ActivePage() == desk->Tab_Ticket;
    }
    static TDBMemo* Comments(TDeskFrame* desk) { return desk->findChild<TDBMemo*>(QStringLiteral("DBComments")); }
    /// Types text at the end of a control as the keyboard would, the control holding the focus.
    static void Type(QWidget* w, const QString& text)
    {
        w->window()->activateWindow();
        w->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QPlainTextEdit*>(w)) edit->moveCursor(QTextCursor::End);
        QCoreApplication::processEvents();
        for (const QChar c : text) {
            const int key = c == u'\n' ? int(Qt::Key_Return) : int(c.toUpper().unicode());
            const QString t = c == u'\n' ? QStringLiteral("\r") : QString(c);
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, t);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, t);
            QApplication::sendEvent(w, &press);
            QApplication::sendEvent(w, &release);
        }
    }
    QString StoredComment(int ticket)
    {
        return Scalar(QString("SELECT CAST(COALESCE(DESCRIPTION, '') AS VARCHAR(4000)) FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(ticket));
    }
    /// The stored row of a ticket, every column, for "nothing changed" checks.
    QString StoredTicket(int ticket)
    {
        return Rows(QString("SELECT * FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(ticket)).join('\n');
    }
    std::unique_ptr<TDeskFrame> Frame;
};

// Typed, then Save pressed with the memo still holding the focus; typed again, then the user
// moves on to the Products tab; each time the stored ticket and a fresh editor show the text.
TEST_P(DeskEditor, ACommentTypedInTheEditorIsStoredAndShownOnReopen)
{
    const DeskCase c = GetParam();
    TDeskFrame* desk = Open(c.Code);
    ASSERT_TRUE(desk);
    ASSERT_TRUE(OpenTicket(desk, c.Ticket)) << BoxTexts().join(" / ").toStdString();
    TDBMemo* memo = Comments(desk);
    ASSERT_TRUE(memo);
    const QString before = memo->toPlainText();

    Type(memo, "DELIVER AFTER 2 PM");
    ASSERT_EQ(memo->toPlainText(), before + "DELIVER AFTER 2 PM");
    desk->BtPost->Click();
    EXPECT_EQ(StoredComment(c.Ticket), before + "DELIVER AFTER 2 PM") << "saved";

    Type(memo, " CALL JOE'S RIG");
    desk->GoToTab(desk->Tab_Products);
    const QString want = before + "DELIVER AFTER 2 PM CALL JOE'S RIG";
    const QString stored = StoredComment(c.Ticket);
    EXPECT_EQ(QString(stored).replace("\r\n", "\n"), QString(want).replace("\r\n", "\n")) << "left for the lines";

    desk->BtCloseClick();
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Orders);
    desk = Open(c.Code);
    ASSERT_TRUE(OpenTicket(desk, c.Ticket));
    EXPECT_EQ(Comments(desk)->toPlainText().replace("\r\n", "\n"), QString(want).replace("\r\n", "\n"));
    EXPECT_TRUE(Boxes->Calls().empty()) << BoxTexts().join(" / ").toStdString();
}

// A customer ticket with both sites, open in the editor, the desk closed with its window's
// close box and freed: the sales-type combo hides with the desk, which is no change of the
// user's, so the ticket keeps its type and sites and nothing waits to be applied.
TEST_P(DeskEditor, ClosingTheDeskWithTheEditorOpenChangesNothingStored)
{
    const DeskCase c = GetParam();
    const QString site = Scalar("SELECT FIRST 1 SITE_UNIQUENUM FROM SITES ORDER BY SITE_UNIQUENUM");
    ASSERT_FALSE(site.isEmpty());
    ASSERT_EQ(ExecOn(OwnerSocket(), QString("UPDATE TICKETS SET SALES_TYPE = 'C', SOLDTOSITE_UNIQUENUM = %1, "
                                           "SHIPTOSITE_UNIQUENUM = %1 WHERE TICKET_UNIQUENUM = %2")
                                       .arg(site)
                                       .arg(c.Ticket)),
              "");
    ASSERT_EQ(ExecOn(OwnerSocket(), "COMMIT"), "");
    const QString stored = StoredTicket(c.Ticket);
    for (const bool freeOnly : {false, true}) {
        SCOPED_TRACE(freeOnly ? "freed while shown" : "closed, then freed");
        TDeskFrame* desk = Open(c.Code);
        ASSERT_TRUE(desk);
        ASSERT_TRUE(OpenTicket(desk, c.Ticket)) << BoxTexts().join(" / ").toStdString();
        if (!freeOnly) desk->close();
        Frame.reset();
        QCoreApplication::processEvents();
        EXPECT_FALSE(Dm->ThinTickets.Active() && Dm->ThinTickets.HasPendingChanges()) << "nothing to apply";
        if (Dm->ThinTickets.Active()) Dm->ThinTickets.ApplyCachedUpdates(2);
        EXPECT_EQ(StoredTicket(c.Ticket), stored);
    }
}

INSTANTIATE_TEST_SUITE_P(Desks, DeskEditor, ::testing::Values(DeskCase{"DP", 1004}, DeskCase{"CP", 1007}),
                         [](const auto& info) { return std::string(info.param.Code); });

}  // namespace
