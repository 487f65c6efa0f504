// Changes to a ticket after it was posted, and the processed locks.

#include "app/TicketTools.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLocale>
#include <QPointer>

#include "ThinNet/ThinClientDataSet.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormRegistry.h"
#include "app/InputDate.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/InputBox.h"
#include "statements/StatementRegistry.h"

#include <QCalendarWidget>
#include <QLabel>

namespace {

bool IsVoid(const TDataSet* ds) { return FieldText(ds, "Void") == QLatin1String("T"); }
// The reference is trimmed first, so a field holding only spaces does not make a ticket secondary.
bool IsSecondary(const TDataSet* ds) { return !FieldText(ds, "Ref_Ticket_ID").trimmed().isEmpty(); }

/// "03 Nov 2026"
QString DayMonthYear(const QDate& d) { return QLocale::c().toString(d, QStringLiteral("dd MMM yyyy")); }
/// "11/03/26 .. Nov 03, 2026"
QString ShortAndLongDate(const QDate& d)
{
    return QLocale::c().toString(d, QStringLiteral("MM/dd/yy .. MMM dd, yyyy"));
}

/// Hourglass for the length of a scope.
struct TBusyCursor {
    // Qt keeps override cursors on a stack, so each set needs one restore. The destructor gives it
    // even when a statement throws.
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};

// Only an explicit Yes counts; closing the box in another way is a refusal.
bool AskYesNo(const QString& question) { return ShowMessageBox(question, mtConfirmation, mbYes | mbNo) == mrYes; }
void Refuse(const char* text) { ShowMessageBox(QLatin1String(text), mtError, mbOK); }

/// The date dialog on `start`; the date chosen, or `start` when the dialog was cancelled.
QDate AskDate(const QString& ticketId, const QString& dateTitle, const QDate& start)
{
    // The answer travels through the session's InputDateText, because the dialog has freed itself
    // by the time exec returns and must not be touched again.
    auto* dialog = new TFInputDate(QApplication::activeModalWidget());
    dialog->TitleTicket_ID->setText(ticketId);
    dialog->TitleDate->setText(dateTitle);
    dialog->MyMonthCalendar->setSelectedDate(start);
    // Presetting the text with the start date makes an untouched dialog parse back to that date,
    // which the callers take as no change.
    QVN_Login().InputDateText = UsDateText(start);
    dialog->exec();  // frees itself
    QDate chosen;
    // Text that does not parse as a date also falls back to the start date.
    return UsParseDate(QVN_Login().InputDateText, chosen) ? chosen : start;
}

QString FromToDates(const QDate& from, const QDate& to)
{
    return QStringLiteral("\r\rfrom \t(mm/dd/yy): ") + ShortAndLongDate(from) + QStringLiteral("\rto \t(mm/dd/yy): ") +
           ShortAndLongDate(to);
}

/// The data module's ticket row goes to the server before a statement touches the ticket.
void ApplyDataModuleTicket()
{
    if (DM && DM->ThinTickets.Active())
        DM->ThinTickets.ApplyCachedUpdates(2);
}

/// Shows a picker of the register layer modally and frees it; false when no picker of
/// that class is registered.
bool ShowPicker(const char* className, const QString& title = QString())
{
    // The guarded pointer turns null if the picker deletes itself while it is shown, and the
    // delete below then does nothing. The return value only tells that a picker was created; the
    // callers read the user's choice from session fields.
    QPointer<QWidget> picker = CreateNamedWindow(QLatin1String(className), QApplication::activeModalWidget());
    if (!picker)
        return false;
    if (!title.isEmpty())
        picker->setWindowTitle(title);
    if (auto* dialog = qobject_cast<QDialog*>(picker.data()))
        dialog->exec();
    delete picker.data();
    return true;
}

// Mode "T" locks and other values unlock. The work has two passes over the selection: the first
// looks for one row whose state would change, the second registers every selected row with the
// server, after which a single closing statement applies the lock or the unlock.
void ProcessLockTickets(TwwDBGrid* Grid, const QString& Mode)
{
    if (ArchiveReadOnly || !Grid || !Grid->DataSet())
        return;
    TDataSet* tickets = Grid->DataSet();
    const bool locking = Mode == QLatin1String("T");
    try {
        {
            // Lives for the inner block only, so it has ended by the time the grid gets the focus
            // back.
            TControlsDisabled controlsOff(tickets);
            bool found = false;
            const QList<TBookmark> selected = Grid->SelectedList();
            // Walks from the last selected row and stops at the first one in the opposite state.
            // When locking rows with the flags T, F, T, it passes the third, stops at the second
            // and never visits the first.
            for (auto it = selected.crbegin(); it != selected.crend() && !found; ++it) {
                tickets->GotoBookmark(*it);
                const bool isLocked = FieldText(tickets, "Process_Lock") == QLatin1String("T");
                found = locking ? !isLocked : isLocked;
            }
            if (!found) {
                ShowMessageBox(locking ? QStringLiteral("Found no tickets selected to Lock")
                                       : QStringLiteral("Found no tickets selected to Unlock"),
                               mtInformation, mbOK);
                Grid->UnselectAll();
            } else {
                // The conditional binds more loosely than &&, so locking asks one question and
                // unlocking asks two. A No to the first unlock question skips the second.
                const bool confirmed =
                    locking ? AskYesNo(QStringLiteral("Do want to Lock the selected Tickets as processed ?"))
                            : AskYesNo(QStringLiteral("Do want to Unlock the selected Tickets as processed ?")) &&
                                  AskYesNo(QStringLiteral(
                                      "Are you sure that you want to Unlock the selected Tickets as processed ?"));
                // Leaves the selection as it was, so the user can try again without marking the
                // rows anew.
                if (!confirmed)
                    return;
            }
            {
                TBusyCursor hourglass;
                const QString statement = QStringLiteral("LockProcessedTickets");
                // Runs once before the rows are registered, for locking and unlocking alike. The
                // direction enters only with the closing statement after the loop.
                ExecSQLAndCommit(StatementText(statement));
                const QList<TBookmark> rows = Grid->SelectedList();
                // Takes in rows that already have the wanted state too, because the search above
                // only proved that at least one differs.
                for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
                    tickets->GotoBookmark(*it);
                    ExecSQLAndCommit(
                        StatementText(statement, QStringLiteral("UPDATE_OR"),
                                      {{QStringLiteral("TICKET_UNIQUENUM"), FieldInt(tickets, "Ticket_UniqueNum")}}));
                }
                // Cleared before the list is reopened, so that the grid keeps no bookmarks taken
                // on the old rows.
                Grid->UnselectAll();
                ExecSQLAndCommit(locking ? StatementText(statement, QStringLiteral("APPLY_PROCESSED_LOCKED_TICKETS_T"))
                                         : StatementText(QStringLiteral("UnlockProcessedTickets")));
                CommitRetain();
                // Only a dataset of this class can be reopened in place; another kind is left
                // showing the rows it has.
                if (auto* list = dynamic_cast<TThinBaseClientDataSet*>(tickets))
                    list->ReopenKeepPosition();
            }
        }
        Grid->setFocus(Qt::OtherFocusReason);
    } catch (...) {
        // A failure leaves the list as the server has it; nothing more to say here.
    }
}

}  // namespace

// Asks for a new date, confirms it, runs the statement on the server and then refreshes the list.
// Exceptions are swallowed and nothing is returned, so a caller learns the outcome only from the
// data.
void UpdatePostedDate(TThinClientDataSet* Tickets)
{
    if (ArchiveReadOnly || !HasRow(Tickets))
        return;
    try {
        if (IsVoid(Tickets)) {
            Refuse("Can not change a voided ticket");
            return;
        }
        const TField* posted = Tickets->FindField(QStringLiteral("DateTimeCompleted"));
        // A ticket without a completion time has not been posted, so there is no date to change
        // and no message is shown.
        if (!posted || posted->IsNull())
            return;
        // Only the date part is kept, so picking the same day counts as no change whatever the
        // time of posting was.
        const QDate old = posted->AsDateTime().date();
        const QString ticketId = FieldText(Tickets, "Ticket_ID");
        const QDate chosen = AskDate(ticketId, QStringLiteral("Posted ") + DayMonthYear(old), old);
        if (chosen == old)
            return;
        if (!AskYesNo(QStringLiteral("Update Posted Date for ") + ticketId + QStringLiteral(" ?") +
                      FromToDates(old, chosen)))
            return;
        ApplyDataModuleTicket();
        // The new date is joined with the present time of day, not with the old posting time. A
        // ticket posted at 08:15 and moved to another day at 14:30 gets 14:30 on that day.
        const QString when = UsDateText(chosen) + u' ' + UsTimeText(QTime::currentTime());
        ExecSQLAndCommit(StatementText(QStringLiteral("UpdatePostedDate"), {},
                                       {{QStringLiteral("DATETIMECOMPLETED"), when},
                                        {QStringLiteral("TICKET_UNIQUENUM"), FieldInt(Tickets, "Ticket_UniqueNum")}}));
        // The statement bypasses the dataset, so the list shows the new date only after it is
        // reopened.
        Tickets->ReopenKeepPosition();
    } catch (...) {
    }
}

// The received date is held in the IssueDate field. Secondary tickets are refused before voided
// ones, so a ticket that is both gets the message about secondary tickets.
void UpdateReceivedDate(QObject* Caller, TThinClientDataSet* Tickets)
{
    if (ArchiveReadOnly || !HasRow(Tickets))
        return;
    try {
        if (IsSecondary(Tickets)) {
            Refuse("Can not change a secondary ticket");
            return;
        }
        if (IsVoid(Tickets)) {
            Refuse("Can not change a voided ticket");
            return;
        }
        const TField* issued = Tickets->FindField(QStringLiteral("IssueDate"));
        if (!issued || issued->IsNull())
            return;
        QString title = QStringLiteral("Update Date Received");
        // When a menu action calls this, its text heads the confirmation question, without the
        // shortcut mark: "Update &Date" becomes "Update Date". A null caller, or one that is not
        // an action, leaves the default title.
        if (const auto* item = qobject_cast<const QAction*>(Caller))
            title = QString(item->text()).remove(u'&');
        const QDate old = issued->AsDateTime().date();
        const QString ticketId = FieldText(Tickets, "Ticket_ID");
        const QDate chosen = AskDate(ticketId, DayMonthYear(old), old);
        if (chosen == old)
            return;
        if (!AskYesNo(title + QStringLiteral(" for ") + ticketId + QStringLiteral(" ?") + FromToDates(old, chosen)))
            return;
        ApplyDataModuleTicket();
        // Stores the bare date; unlike the posted date, no time of day is added.
        ExecSQLAndCommit(StatementText(QStringLiteral("UpdateReceivedDate"), {},
                                       {{QStringLiteral("ISSUEDATE"), UsDateText(chosen)},
                                        {QStringLiteral("TICKET_UNIQUENUM"), FieldInt(Tickets, "Ticket_UniqueNum")}}));
        Tickets->ReopenKeepPosition();
    } catch (...) {
    }
}

// Changes the order number through the dataset itself, with Edit, Post and ApplyCachedUpdates, so
// no separate statement or reopening is involved. Tickets that are void or not yet posted are
// passed over silently.
void UpdatePostedPurchaseOrder(TThinClientDataSet* Tickets)
{
    if (ArchiveReadOnly || !HasRow(Tickets))
        return;
    try {
        const TField* posted = Tickets->FindField(QStringLiteral("DateTimeCompleted"));
        if (!posted || posted->IsNull() || IsVoid(Tickets))
            return;
        const QString ticketId = FieldText(Tickets, "Ticket_ID");
        const QString old = FieldText(Tickets, "PurchaseOrder");
        const QString prompt = old.isEmpty() ? QStringLiteral("on Ticket: ") + ticketId
                                             : QStringLiteral("PO: ") + old + QStringLiteral(" Ticket: ") + ticketId;
        const QString order = InputBox(QStringLiteral("Update Purchase Order"), prompt, old);
        // An answer equal to the old number ends the change. An empty answer differs from a filled
        // one, so it goes on to the question and can clear the number.
        if (order == old)
            return;
        QString question = QStringLiteral("Update Purchase Order for ") + ticketId + QStringLiteral(" ?\r\r");
        if (!old.isEmpty())
            question += QStringLiteral("from \r") + old + u'\r';
        question += QStringLiteral("to \r") + order;
        if (!AskYesNo(question))
            return;
        Tickets->Edit();
        Tickets->FieldByName(QStringLiteral("PurchaseOrder"))->SetAsString(order);
        Tickets->Post();
        Tickets->ApplyCachedUpdates(2);
    } catch (...) {
    }
}

// The list row supplies the ticket's number and ID, but the change is made on the data module's
// ThinTickets, opened here for that one ticket. DM must therefore exist, and ThinTickets stays on
// this ticket afterwards.
void UpdatePostedCarrier(TThinClientDataSet* Tickets)
{
    if (ArchiveReadOnly || !HasRow(Tickets) || !DM)
        return;
    try {
        if (IsVoid(Tickets))
            return;
        TThinClientDataSet& ticket = DM->ThinTickets;
        const int id = FieldInt(Tickets, "Ticket_UniqueNum");
        if (!ThinOpen(&ticket, {QString::number(id)}))
            return;
        // Tests the numeric reference of the freshly opened ticket, where the date and county
        // changes test the text of Ref_Ticket_ID. Any number other than 0 marks a secondary
        // ticket.
        if (ticket.FieldByName(QStringLiteral("REF_TICKET_UNIQUENUM"))->AsInteger() != 0)
            return;
        const QString ticketId = FieldText(Tickets, "Ticket_ID");
        QString current = ticket.FieldByName(QStringLiteral("CARRIER_NAME"))->AsString();
        // The placeholder also seeds the session below. If the picker leaves it alone, the picked
        // name equals the current one and nothing is written, so the placeholder cannot end up as
        // a carrier name.
        if (current.trimmed().isEmpty())
            current = QStringLiteral("No Carrier Info Posted");
        if (!AskYesNo(QStringLiteral("Posted Carier for ") + ticketId + QStringLiteral("\r\r") + current +
                      QStringLiteral("\r\rDo you want to update it?")))
            return;
        TQVN_Session& s = QVN_Login();
        s.PickedCarrierName = current;
        ShowPicker("TFCarriers");
        EndWait();
        const QString picked = s.PickedCarrierName;
        if (picked.isEmpty() || picked == current)
            return;
        if (!AskYesNo(QStringLiteral("Update Posted Carier for ") + ticketId + QStringLiteral(" ?\r\rfrom \r") +
                      current + QStringLiteral("\rto \r") + picked))
            return;
        // Number and name are written in one edit so that they keep describing the same carrier.
        ticket.Edit();
        ticket.FieldByName(QStringLiteral("CARRIER_UNIQUENUM"))->SetAsInteger(s.PickedCarrierUniqueNum);
        ticket.FieldByName(QStringLiteral("CARRIER_NAME"))->SetAsString(picked);
        ticket.Post();
        ticket.ApplyCachedUpdates(2);
    } catch (...) {
    }
}

// Gives a primary ticket a new county and passes it on to the tickets that refer to it. Secondary
// tickets are refused here, as they are updated along with their primary.
void UpdateCountyInfo(TThinClientDataSet* Tickets)
{
    if (ArchiveReadOnly || !HasRow(Tickets))
        return;
    try {
        if (IsSecondary(Tickets)) {
            Refuse("Can not change a secondary ticket");
            return;
        }
        if (IsVoid(Tickets)) {
            Refuse("Can not change a voided ticket");
            return;
        }
        TQVN_Session& s = QVN_Login();
        const int oldCounty = FieldInt(Tickets, "County_UniqueNum");
        const QString oldName = FieldText(Tickets, "County_Name");
        // Both session fields are loaded with the ticket's own county before the picker opens.
        // Otherwise a choice left over from another ticket would look like a new one after a
        // cancel.
        s.SessionCountyName = oldName;
        s.SessionCountyUniqueNum = oldCounty;
        const QString ticketId = FieldText(Tickets, "Ticket_ID");
        const QString title =
            oldName.trimmed().isEmpty()
                ? QStringLiteral("Set County Info on Ticket: Ticket: ") + ticketId
                : QStringLiteral("Change County Info on Ticket: Ticket: ") + ticketId + QStringLiteral(" County: ") +
                      oldName;
        ShowPicker("TFCounties", title);
        EndWait();
        // Compares numbers only; a different name under the same number is not a change.
        if (s.SessionCountyUniqueNum == oldCounty)
            return;
        ApplyDataModuleTicket();
        const int id = FieldInt(Tickets, "Ticket_UniqueNum");
        const QString statement = QStringLiteral("UpdateCountyInfo");
        const QVariantMap county{{QStringLiteral("COUNTY_UNIQUENUM"), s.SessionCountyUniqueNum},
                                 {QStringLiteral("COUNTY_NAME"), s.SessionCountyName}};
        // Both maps carry the same county and differ in the key. For ticket number 500, the first
        // statement gets TICKET_UNIQUENUM 500 for the ticket itself, and the second gets
        // REF_TICKET_UNIQUENUM 500 for its secondaries.
        QVariantMap own = county, secondaries = county;
        own.insert(QStringLiteral("TICKET_UNIQUENUM"), id);
        secondaries.insert(QStringLiteral("REF_TICKET_UNIQUENUM"), id);
        ExecSQLAndCommit(StatementText(statement, {}, own));
        ExecSQLAndCommit(StatementText(statement, QStringLiteral("REF_TICKET_UNIQUENUM"), secondaries));
    } catch (...) {
    }
}

// Copies the county held in the session into the current row without asking, and only when the
// session uses counties. It ends with Post and does not call ApplyCachedUpdates.
void ApplySessionCounty(TDataSet* Tickets)
{
    const TQVN_Session& s = QVN_Login();
    if (ArchiveReadOnly || !s.UseUSACounties || !HasRow(Tickets))
        return;
    try {
        if (s.SessionCountyUniqueNum == FieldInt(Tickets, "County_UniqueNum"))
            return;
        Tickets->Edit();
        TField* county = Tickets->FieldByName(QStringLiteral("County_UniqueNum"));
        TField* name = Tickets->FieldByName(QStringLiteral("County_Name"));
        // Zero or less means that no county is chosen. Both fields then become null, rather than
        // holding a 0 and an empty name.
        if (s.SessionCountyUniqueNum <= 0) {
            county->Clear();
            name->Clear();
        } else {
            county->SetAsInteger(s.SessionCountyUniqueNum);
            name->SetAsString(s.SessionCountyName);
        }
        Tickets->Post();
    } catch (...) {
    }
}

void LockProcessedTickets(TwwDBGrid* Grid) { ProcessLockTickets(Grid, QStringLiteral("T")); }
void UnlockProcessedTickets(TwwDBGrid* Grid) { ProcessLockTickets(Grid, QStringLiteral("F")); }
