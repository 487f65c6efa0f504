// Ticket in-use locks on the base form: the red "In Use" indicator of a desk's ticket
// list, its 2-second re-read, the hand-over request (coded message 202), the indicator
// from a server refusal, the release of this connection's locks and the holder's walk
// back when another user takes the ticket over.

#include "app/FBase.h"

#include "ThinNet/ThinClientDataSet.h"
#include "ThinNet/ThinClientSocket.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/Variants.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/PageControl.h"
#include "statements/StatementRegistry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTabBar>
#include <QTimer>

namespace {

/// Held for the length of a routine; a second entry while held is refused.
class TReentryGuard {
public:
    // FEntered copies the flag before the body sets it. A nested guard on the same flag therefore
    // reports not entered, and its destructor leaves the flag for the outer guard to clear.
    explicit TReentryGuard(bool& flag) : FFlag(flag), FEntered(!flag) { if (FEntered) FFlag = true; }
    ~TReentryGuard() { if (FEntered) FFlag = false; }
    bool Entered() const { return FEntered; }

private:
    bool& FFlag;
    bool FEntered;
};

// One flag for the whole program, not one per form: the walk back pumps messages, and a second
// request arriving then must be refused whichever form gets it.
bool GAnotherUserRunning = false;
bool GWalkBackRunning = false;

}  // namespace

// Cuts both names out by their markers: "This ticket 1234. User: Bob is editing" gives {"BOB",
// "1234"}, upper-cased because the search is. Without "is editing" the user comes back empty, and
// without a full stop the ticket does.
std::pair<QString, QString> ParseTicketLockRefusal(const QString& text)
{
    const QString t = text.toUpper();
    const int editing = t.indexOf("IS EDITING");
    const QString u = editing < 0 ? QString() : t.left(editing);
    const int userAt = u.indexOf("USER:");
    const QString user = u.mid(userAt < 0 ? 5 : userAt + 6, 255).trimmed();
    const int dot = t.indexOf('.');
    const QString v = dot < 0 ? QString() : t.left(dot);
    const int ticketAt = v.indexOf("THIS TICKET");
    const QString ticket = v.mid(ticketAt < 0 ? 11 : ticketAt + 12, 255).trimmed();
    return {user, ticket};
}

// A non-null Field means one value changed; the indicator depends only on the current row, so such
// calls are skipped. The list remembered here is the one the timer and the double-click work on
// later.
void TFBase::OrdersDataChange(TDataSource* Sender, TField* Field)
{
    if (Field || !IsDeskForm || !Sender || !Sender->DataSet()) return;
    WatchedTicketList = Sender->DataSet();
    // The timer's tick reopens this list, which must not happen under a row still being edited or
    // inserted.
    if (WatchedTicketList->State() == dsEdit || WatchedTicketList->State() == dsInsert) {
        TimerCheckIfTicketLocked->stop();
        StaticInUseByUser->hide();
        return;
    }
    const QString holder = FieldText(WatchedTicketList, "Lock_User_Name");
    if (!holder.isEmpty()) {
        StaticInUseByUser->show();
        ShowInUseByUser(holder, FieldText(WatchedTicketList, "Ticket_ID"));
        TimerCheckIfTicketLocked->start();
    } else {
        // A running timer is not stopped here. Its next tick finds no holder, stops itself and
        // reads the list once more.
        StaticInUseByUser->hide();
    }
}

// Also starts the 2-second timer. The label stands right of the visible tabs: with PageControl at
// x 0 and tabs 80 and 100 wide, it goes to 196.
void TFBase::ShowInUseByUser(const QString& UserName, const QString& TicketId)
{
    TReentryGuard guard(FInShowInUse);
    if (!guard.Entered() || UserName.isEmpty()) return;
    StaticInUseByUser->hide();
    QFont f = StaticInUseByUser->font();
    f.setPointSize(11);
    StaticInUseByUser->setFont(f);
    QPalette p = StaticInUseByUser->palette();
    p.setColor(QPalette::WindowText, BgrColor(0x0000FF));
    StaticInUseByUser->setPalette(p);
    StaticInUseByUser->setText("  Another User: " + UserName + " is editing this ticket " + TicketId + "  ");
    StaticInUseByUser->adjustSize();
    int left = PageControl->x() + 16;
    for (int i = 0; i < PageControl->count(); ++i)
        if (PageControl->isTabVisible(i)) left += PageControl->tabBar()->tabRect(i).width();
    StaticInUseByUser->move(left, PageControl->y());
    StaticInUseByUser->show();
    StaticInUseByUser->raise();
    TimerCheckIfTicketLocked->setInterval(2000);
    TimerCheckIfTicketLocked->start();
}

void TFBase::TimerCheckIfTicketLockedTimer()
{
    TReentryGuard guard(FInLockTimer);
    if (!guard.Entered() || !IsDeskForm || !WatchedTicketList) return;
    if (FieldText(WatchedTicketList, "Lock_User_Name").isEmpty()) {
        TimerCheckIfTicketLocked->stop();
        StaticInUseByUser->hide();
    }
    // The re-read runs even after the timer was stopped, so the list shows the released row as it
    // is now.
    if (auto* list = dynamic_cast<TThinBaseClientDataSet*>(WatchedTicketList)) list->ReopenKeepPosition();
}

void TFBase::StaticInUseByUserDblClick()
{
    if (!IsDeskForm || !WatchedTicketList) return;
    DoYouWantToUnLock();
    if (auto* list = dynamic_cast<TThinBaseClientDataSet*>(WatchedTicketList)) list->ReopenKeepPosition();
}

// True means the question was asked, whatever the answer; false means no usable holder number, or
// an exception. Only a Yes sends the request, for example "42" and a tab for user 42.
bool TFBase::DoYouWantToUnLock()
{
    try {
        bool ok = false;
        const int holder = FieldText(WatchedTicketList, "Lock_User_UniqueNum").trimmed().toInt(&ok);
        if (!ok || holder == 0) return false;
        if (ShowMessageBox("Do want to unlock this ticket from " + FieldText(WatchedTicketList, "Lock_User_Name") +
                               " to edit this ticket?",
                           mtConfirmation, mbYes | mbNo) == mrYes) {
            const QString text = QString::number(holder) + "\t";
            if (SendCodedMessageHook) SendCodedMessageHook(202, text);
            else if (BaseFormSocket) BaseFormSocket->SendCodedMessage(202, text);
            // Give the holder's program time to let go before the list is read again.
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return true;
    } catch (...) {
        return false;
    }
}

// Shows the indicator from the refusal text alone. If no user can be parsed from it,
// ShowInUseByUser does nothing.
void TFBase::ThinDBRaisedAnAnotherUserException()
{
    TReentryGuard guard(GAnotherUserRunning);
    if (!guard.Entered()) return;
    try {
        const auto [user, ticket] = ParseTicketLockRefusal(LastServerError);
        ShowInUseByUser(user, ticket);
    } catch (...) {
    }
}

// A failure is swallowed, so the caller goes on even when the locks could not be deleted.
void TFBase::UnLockTickets()
{
    try {
        ExecSQLAndCommit(StatementText(QStringLiteral("Delete_TICKETLOCKS")));
    } catch (...) {
    }
}

void TFBase::Walk_Back_User_OnLocked(const QString& Text)
{
    TReentryGuard guard(GWalkBackRunning);
    if (!guard.Entered() || !ActiveBaseForm) return;
    ShowMessageBox(WalkBackMessageText(QVN_Login().UserName, Text), mtInformation, mbOK);
    // Each step cancels pending updates, closes the active form and moves to its nearest TFBase
    // parent. It ends at the login window, at a desk form, when no parent is left, or after ten
    // steps.
    for (int step = 0; step < 10 && ActiveBaseForm; ++step) {
        TFBase* form = ActiveBaseForm;
        if (LoginBaseForm) LoginBaseForm->DoCancelUpdates();
        if (form == LoginBaseForm) break;  // nothing open above the login window
        if (form->BtClose) form->BtClose->Click();
        QCoreApplication::processEvents();
        if (DeskFormNames.contains(form->objectName(), Qt::CaseInsensitive)) break;
        TFBase* next = nullptr;
        for (QObject* o = form->parent(); o && !next; o = o->parent()) next = qobject_cast<TFBase*>(o);
        // FMudProducts may have no base form among its parents; the form that called it, kept in
        // the session, is then the next step.
        if (!next && form->objectName() == QLatin1String("FMudProducts"))
            next = qobject_cast<TFBase*>(QVN_Login().CallingForm);
        if (next && DeskFormNames.contains(form->objectName(), Qt::CaseInsensitive)) break;
        ActiveBaseForm = next;
    }
    ActiveBaseForm = nullptr;
}
