// The receive desk's print path: the checks before a receipt prints, the choice between a
#include "desks/stock/StockRows.h"
// material received and a material in transit ticket, and the two posting routines the
// preview runs before it prints.  Each routine commits once: a refusal or a failure
// anywhere leaves the receipt as it was, apart from a number already taken, which stays.

#include "desks/stock/ReceiveDesk.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/PostingRoutine.h"
#include "desks/common/DeskPlaces.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "masterdata/TicketDialogs.h"
#include "platform/data/Field.h"
#include "platform/ui/CheckListBox.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "statements/StatementRegistry.h"

#include <QLabel>
#include <exception>

using namespace StockRows;

namespace {

// Pads the job number with zeros to six digits: job 42 gives "ML000042". TicketIdText cuts those
// six characters out again for the heading, so the two character prefix and the width have to
// change together with it.
QString InTransitId(int jobNo) { return "ML" + QString::asprintf("%6.6d", jobNo); }

}  // namespace

// Runs in three stages: checks that can still send the user back to a tab, the print itself with a
// posting routine hung on the preview, and a tidy-up that reads the header again and picks the tab
// from the type it now has. The posting is not done here; it happens inside PrintTicket, when the
// preview calls the routine.
void TFReceiveDesk::BtPrintClick()
{
    EnsureReports();
    TQVN_Session& s = QVN_Login();
    const bool onReprint = PageControl->ActivePage() == Tab_Reprint;
    // A user's click (not a batch or the queue) ends with the reprint selection cleared.
    const bool byUser = PrintMode == 0 && !s.PrintQueueRunning;
    // Its destructor runs on every return below, so no early exit has to enable the button or
    // reset the in-transit flag itself. It also puts the order list back on the session's current
    // ticket.
    struct TOnExit {
        TFReceiveDesk* D;
        bool ByUser;
        ~TOnExit()
        {
            D->BtPrint->setEnabled(true);
            D->PrintingInTransit = false;
            if (ByUser) D->DBGridReprint()->UnselectAll();
            if (D->ThinOrders.Active())
                D->ThinOrders.Locate(QStringLiteral("TICKET_UNIQUENUM"), QVN_Login().CurrentTicketUniqueNum, {});
        }
    } onExit{this, byUser};
    BtPrint->setEnabled(false);
    PrintingInTransit = false;
    if (PrintMode == 0 && !s.PrintQueueRunning) s.BatchPrintIndex = 0;
    // Only a user's click needs a selected row here; a batch or the queue passes this test without
    // one.
    if (onReprint && PrintMode == 0 && !s.PrintQueueRunning && !HasRow(&ThinOrders)) {
        ShowMessageBox(QStringLiteral("First select a Ticket to Re-Print"), mtWarning, mbOK);
        return;
    }
    if (!PrintPrologue(onReprint, QString())) return;
    const int ticket = s.CurrentTicketUniqueNum;
    const QString type = FieldText(ThinTicketHeader, "TICKET_TYPE");
    // Starts equal to the local type but can part from it: PostTicketOnPrint overwrites it after
    // numbering. The local one keeps deciding the dialog and the unlocking, this one decides the
    // ThinPost_DTT step near the end.
    HeaderTypeAsRead = type;
    const bool posted = FieldText(ThinTicketHeader, "POSTED") == QLatin1String("T");
    QString headerPrinted = FieldText(ThinTicketHeader, "PRINTED");
    // Only a final receipt can count as printed. A prepared or in-transit one with PRINTED at "T"
    // is taken as "F", so it still has to pass the empty check below and goes to PrintTicket as
    // not yet printed.
    if (type != FVariant.Final && headerPrinted == QLatin1String("T")) headerPrinted = QStringLiteral("F");

    // Both line sets have to be empty to stop the print. A final receipt already marked printed
    // gets past this even with no lines. On the arrival check tab the user stays where he is
    // instead of being sent to the products.
    if (headerPrinted != QLatin1String("T") && ThinTicketItemsDanger.IsEmpty() && ThinTicketItemsNoDanger.IsEmpty()) {
        ShowMessageBox(QStringLiteral("Nothing to Print/Post"), mtInformation, mbOK);
        if (PageControl->ActivePage() != Tab_DTCheck) GoToTab(Tab_Products);
        return;
    }
    // Supplier, purchase order and county are checked only before posting; a posted receipt can be
    // printed again whatever these fields hold. Each refusal opens the tab where the value is
    // entered.
    if (!posted) {
        if (FieldInt(ThinTicketHeader, "SUP_UNIQUENUM") == 0) {
            ShowMessageBox(QStringLiteral("Supplier Missing"), mtError, mbRetry);
            GoToTab(Tab_Suppliers);
            return;
        }
        // The purchase order goes quoted with its quotes doubled: whatever was typed, the
        // statement keeps its shape.
        const QString po = FieldText(ThinTicketHeader, "PURCHASEORDER");
        DM->ThinQuery.Close();
        DM->ThinQuery.SetSQLText(StatementText(QStringLiteral("Select_CHECK_DUP_MR_PO"), QStringLiteral("ARG1_ARG2"),
                                               {{QStringLiteral("ARG1"), FieldText(ThinTicketHeader, "TICKET_UNIQUENUM")},
                                                {QStringLiteral("ARG2"), po}}));
        // A duplicate is a row with a DUP_TICKET_ID that is not blank; the row alone is not
        // enough. The receipt's own key goes along as ARG1.
        if (ThinOpen(&DM->ThinQuery, {}) && !FieldText(DM->ThinQuery, "DUP_TICKET_ID").trimmed().isEmpty()) {
            ShowMessageBox("Purchase Order: " + po + "\r" + "has already been used by TicketID: " +
                               FieldText(DM->ThinQuery, "DUP_TICKET_ID"),
                           mtError, mbOK);
            GoToTab(Tab_Ticket);
            return;
        }
        // The question comes last in the condition, so it is asked only when counties are in use,
        // the receipt was never completed and no county is set. Anything but a clear Yes, closing
        // the box included, goes back to the ticket tab.
        if (s.UseUSACounties && ThinTicketHeader.FieldByName("DATETIMECOMPLETED")->IsNull() &&
            FieldInt(ThinTicketHeader, "COUNTY_UNIQUENUM") == 0 &&
            ShowMessageBox(QStringLiteral("Ticket County is missing\r\rDo you want to Post this ticket without County "
                                          "information"),
                           mtWarning, mbYes | mbNo) != mrYes) {
            GoToTab(Tab_Ticket);
            return;
        }
    }
    // This row also supplies the JOBNO from which the in-transit id in the dialog is worked out,
    // so it has to be open before the choice is offered.
    if (!ThinOpen(&DM->ThinWarehousesPost, {s.CurrentHouseUniqueNum})) {
        ShowMessageBox(QStringLiteral("System Warehouse Error"), mtError, mbOK);
        return;
    }
    // Emptied first, so that a failed lookup cannot leave the id of the receipt printed before.
    // The "F" only looks at the next number; PostTicketOnPrint passes "T" to take it.
    ComingTicketId.clear();
    if (ThinOpen(&DM->ThinGetNextTicketNo, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, "MR", "F"}))
        ComingTicketId = FieldText(DM->ThinGetNextTicketNo, "TICKET_ID");
    LoadTicketWholesaler({&ppDTReport});
    // The coming id is shown only while the receipt has no MR number of its own: an in-transit
    // receipt, or a prepared one with TICKET_NO 0. A prepared receipt numbered by an earlier try
    // keeps showing its stored id.
    if (type == FVariant.List || (type == FVariant.Prepared && FieldInt(ThinTicketHeader, "TICKET_NO") == 0))
        ShowComingTicketId(ComingTicketId);
    // The lines let go of their product value rows in the database first, then both line sets are
    // reopened so the report does not print from the old rows. The flag is cleared last, so an
    // exception on the way leaves the work to be done at the next print.
    if (s.ProductValuesChanged) {
        ExecSQLAndCommit("update ticketitems set prod_value_uniquenum = null where ticket_uniquenum = " +
                         QString::number(ticket));
        ThinTicketItemsDanger.ReopenKeepPosition();
        ThinTicketItemsNoDanger.ReopenKeepPosition();
        s.ProductValuesChanged = false;
    }
    ThinOpen(&DM->ThinTickets, {ticket});
    // All three conditions have to hold for a plain reprint. A final receipt marked posted but
    // with TICKET_NO 0 still gets the routine, and PostTicketOnPrint makes the same test on
    // freshly read data.
    const bool needsRoutine = !(type == FVariant.Final && posted && FieldInt(ThinTicketHeader, "TICKET_NO") > 0);

    int choice = 0;
    // Only a receipt that is neither in transit nor final has a choice. The others keep choice 0
    // and print as material received, which is how an in-transit receipt becomes a received one.
    if (type != FVariant.List && type != FVariant.Final) {
        TFReceivePrintType dialog(this);
        dialog.MudCompany->setText(s.CurrentMudName);
        // A forecast for the dialog: with JOBNO 41 it offers "ML000042". No number is taken yet,
        // and PostInTransitOnPrint replaces this id with the one the server gives, which can be
        // higher if another client was quicker.
        PrintTicketId = InTransitId(FieldInt(DM->ThinWarehousesPost, "JOBNO") + 1);
        dialog.CheckListBox->Clear();
        dialog.CheckListBox->AddItem("Material Received Ticket: \t" + FieldText(ThinTicketHeader, "TICKET_ID"));
        dialog.CheckListBox->AddItem("Material In Transit Ticket: \t" + PrintTicketId);
        dialog.exec();
        choice = dialog.ChoiceIndex;
        // Leaving the dialog without one of the two entries ends the print before a number is
        // taken or a row is posted.
        if (choice < 0 || choice > 1) return;
    }
    DM->DSThinTicketCopies.SetDataSet(&PrintTicketCopies());
    if (choice == 1) {
        // Has to be set before PrintTicket, because the heading reads it while the pages are made,
        // for the id text and for blanking the copy type.
        PrintingInTransit = true;
        SetPostingRoutine(ppDTReport, [this] { return PostInTransitOnPrint(); }, ListedPlace(Variant()));
        PrintTicket(PrintTicketId, QStringLiteral("MATERIAL IN TRANSIT"), headerPrinted, QStringLiteral("F"), ppDTReport,
                    PrinterValues[pkMR]);
        // The report object lives as long as the desk, so the routine is taken off after each
        // print. Left in place, it would still be there for the next receipt printed through the
        // same report.
        ClearPostingRoutine(ppDTReport);
        if (s.ReportPrinted) {
            // The print marks a completed ticket printed; an in-transit ticket is not
            // printed yet, it waits for the goods.
            ExecSQLAndCommit(StatementText(QStringLiteral("Update_TICKETS"), QStringLiteral("POSTED_F_3"),
                                           {{QStringLiteral("TICKET_ID"), PrintTicketId},
                                            {QStringLiteral("TICKET_UNIQUENUM"), ticket}}));
        }
    } else {
        // This is the id before posting. For a receipt without a number PostTicketOnPrint changes
        // it during the print, and it is read again from the header below.
        PrintTicketId = FieldText(ThinTicketHeader, "TICKET_ID");
        if (needsRoutine) SetPostingRoutine(ppDTReport, [this] { return PostTicketOnPrint(); }, ReprintPlace(Variant()));
        else ClearPostingRoutine(ppDTReport);
        PrintTicket(PrintTicketId, QStringLiteral("MATERIAL RECEIVED"), headerPrinted, QStringLiteral("F"), ppDTReport,
                    PrinterValues[pkMR]);
        ClearPostingRoutine(ppDTReport);
    }
    // The queue ends here, so it changes no tabs and does not rename the report file; the cleanup
    // object still runs.
    if (s.PrintQueueRunning) return;
    // Read again because the routine may have changed type and id. An in-transit print keeps the
    // id its routine has set, while a received one takes it from this row, so the report file is
    // renamed to the final number.
    ThinOpen(&ThinTicketHeader, {ticket});
    const QString nowType = FieldText(ThinTicketHeader, "TICKET_TYPE");
    if (s.ReportPrinted && !PrintingInTransit) PrintTicketId = FieldText(ThinTicketHeader, "TICKET_ID");
    if (s.ReportPrinted && !s.LastReportFileName.isEmpty() && !PrintTicketId.isEmpty())
        s.LastReportFileName = RenameReportFile(s.LastReportFileName, PrintTicketId);
    // Goes by the type as read before posting, not by nowType: a receipt just posted is final by
    // now but was still prepared when last read. A failure here is swallowed so that the unlocking
    // and the change of tab still happen.
    if (HeaderTypeAsRead == FVariant.Prepared) {
        try {
            ThinOpen(&DM->ThinPost_DTT, {ticket, s.CurrentMudName, 0});
            CommitRetain();
        } catch (const std::exception&) {
        }
    }
    // The receipt is no longer being edited here: its lock goes before the lists show it.
    if (type != FVariant.Final) UnLockTickets();
    // The tab follows what the receipt has become, not what was chosen in the dialog: after a
    // cancelled preview a prepared receipt goes back to the orders list. A print begun on the
    // reprint tab stays there unless the type calls for another tab.
    if (nowType == FVariant.List) {
        GoToTab(Tab_DT);
    } else if (nowType == FVariant.Final) {
        ShowReprintList();
        if (ThinOrders.Active()) ThinOrders.Locate(QStringLiteral("TICKET_UNIQUENUM"), ticket, {});
        TellPrintedFile();
    } else if (!onReprint) {
        GoToTab(Tab_Orders);
    }
}

// Works in a fixed order: check the lines, take and store a number, post, then read the receipt
// back. It can be run again for the same receipt, since a stored number is not taken twice and a
// posted receipt skips straight to the reading back.
bool TFReceiveDesk::PostTicketOnPrint()
{
    TQVN_Session& s = QVN_Login();
    TThinClientDataSet& tickets = DM->ThinTickets;
    const int ticket = FieldInt(ThinTicketHeader, "TICKET_UNIQUENUM");
    // PostTicket takes no ticket argument and works on this session value, so it has to be set
    // before the call.
    s.CurrentTicketUniqueNum = ticket;
    try {
        if (Failed(ThinOpen(&tickets, {ticket}), tickets)) return false;
        const bool alreadyPosted = FieldText(tickets, "TICKET_TYPE") == FVariant.Final &&
                                   FieldText(tickets, "POSTED") == QLatin1String("T") && FieldInt(tickets, "TICKET_NO") > 0;
        if (!alreadyPosted) {
            // The lines first: nothing is numbered or posted for a receipt that is refused.
            if (FieldText(tickets, "VOID") != QLatin1String("T")) {
                TThinClientDataSet& items = DM->ThinTicketItems;
                items.Close();
                OpenTicketLines();
                // The grid over the lines shows the end of the pass once, not every row on the way.
                TControlsDisabled quiet(&items);
                for (items.First(); items.Active() && !items.Eof(); items.Next()) {
                    // One line with quantity zero refuses the whole receipt. The wait state is
                    // ended before the message, so the box does not come up under it.
                    if (items.FieldByName("DEBITQUANTITY")->AsFloat() == 0) {
                        if (WaitStateOn()) EndWait();
                        ShowMessageBox("Cannot post Zero Qty Products\rlike: " + FieldText(items, "PROD_NAME") + "\r\r" +
                                           "Either Correct the Product Qty or Delete the Product",
                                       mtError, mbOK);
                        return false;
                    }
                }
            }
            // The number second, kept once taken: a later Print posts without another.
            if (FieldInt(tickets, "TICKET_NO") == 0) {
                TThinClientDataSet& next = DM->ThinGetNextTicketNo;
                if (Failed(ThinOpen(&next, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, "MR", "T"}), next))
                    throw std::runtime_error("no number");
                Step("numbered");
                tickets.Edit();
                tickets.FieldByName("TICKET_NO")->SetAsInteger(FieldInt(next, "TICKET_NO"));
                tickets.FieldByName("TICKET_ID")->SetAsString(FieldText(next, "TICKET_ID"));
                tickets.Post();
                // The flag is shared and stays set once raised. Clearing it right before the apply
                // makes sure that a true value afterwards belongs to this numbering. The apply
                // commits by itself, so the number is stored before PostTicket opens its
                // transaction and outlives a failure there.
                SQLErrorRaised = false;
                tickets.ApplyCachedUpdates(2);
                if (SQLErrorRaised) throw std::runtime_error("numbering refused");
                Step("number stored");
                // Read again after numbering: the type another client may have changed
                // meanwhile is the one the print's end follows.
                if (ThinOpen(&ThinTicketHeader, {ticket})) HeaderTypeAsRead = FieldText(ThinTicketHeader, "TICKET_TYPE");
            }
            if (!PostTicket(true)) return false;
        }
        // The answer comes from the stored row and not from the calls having returned: PostTicket
        // can return true without having posted, and that case ends here as a refusal.
        if (Failed(ThinOpen(&tickets, {ticket}), tickets) || FieldText(tickets, "POSTED") != QLatin1String("T") ||
            FieldText(tickets, "TICKET_TYPE") != FVariant.Final)
            return false;
        // The copies print from the stored header: its number and completion time.
        ThinOpen(&ThinTicketHeader, {ticket});
        PrintTicketId = FieldText(ThinTicketHeader, "TICKET_ID");
        // The footer prints this session value before it looks at the header. A receipt with no
        // stored completion time gets the present moment.
        s.CompletedDateTime = ThinTicketHeader.FieldByName("DATETIMECOMPLETED")->IsNull()
                                  ? QDateTime::currentDateTime()
                                  : ThinTicketHeader.FieldByName("DATETIMECOMPLETED")->AsDateTime();
        return true;
    } catch (const std::exception&) {
        // The cached edits are dropped and the open transaction rolled back in a block of their
        // own, so that an exception during the cleanup does not replace the plain false the
        // preview expects.
        try {
            if (tickets.Active()) tickets.CancelPendingChanges();
            QString error;
            DM->ThinQuery.TransactionStep(tsRollback, &error);
        } catch (const std::exception&) {
        }
        return false;
    }
}

// Stores the weight, then runs the general final post and the receipt's own post, all in one
// server transaction. Failures in that part are thrown, and PostTicketOnPrint catches them and
// rolls back. With Final false nothing is done and the result is true.
bool TFReceiveDesk::PostTicket(bool Final)
{
    if (!Final) return true;
    TQVN_Session& s = QVN_Login();
    TThinClientDataSet& tickets = DM->ThinTickets;
    const int ticket = s.CurrentTicketUniqueNum;
    BeginWait();
    // Ends the wait state on return and on a throw alike. It asks first whether the state is still
    // on, as the code in between may have ended it.
    struct TEnd {
        ~TEnd()
        {
            if (WaitStateOn()) EndWait();
        }
    } end;
    // When this open gives nothing, the result depends on the reason: a server error gives false,
    // no error gives true with nothing posted. The caller's reading back settles the second case.
    if (!ThinOpen(&DM->ThinTicketPresent, {ticket})) return !ServerErrorRaised(&DM->ThinTicketPresent);
    // The weight posted is this receipt's own: the sum of its rounded line weights, from
    // the lines the routine has just read for it (read here when it has not).
    FixedPoint4 total;
    {
        TThinClientDataSet own;
        TThinClientDataSet* items = &DM->ThinTicketItems;
        // The shared line set serves only if it is open, holds this receipt's lines and has no
        // unsaved edits. Otherwise a private set is read, so another ticket's lines or unsaved
        // quantities never get into the weight. It is declared outside this block because the
        // pointer is still used in the loop.
        if (!items->Active() || (!items->IsEmpty() && FieldInt(*items, "TICKET_UNIQUENUM") != ticket) ||
            items->HasPendingChanges()) {
            own.Name = QStringLiteral("ThinTicketItems");
            own.SetThinClientSocket(tickets.ThinClientSocket());
            own.SetSQLText(StatementText(QStringLiteral("ThinTicketItems")));
            ThinOpen(&own, {ticket});
            items = &own;
        }
        TControlsDisabled quiet(items);
        if (items->Active())
            for (items->First(); !items->Eof(); items->Next())
                total += FixedPoint4::FromProduct(items->FieldByName("UNITWEIGHT")->AsFloat(),
                                                  items->FieldByName("DEBITQUANTITY")->AsFloat());
    }
    DeskTotalWeight = total;
    TServerTransaction transaction;
    QString refused;
    // Each line is rounded before it is added. Four units at 25.5 and two at 10.25 give 102 and
    // 20.5, and the total is sent as "122.5000". A refusal comes back as text in the last
    // argument, so it is turned into an exception by hand.
    DM->ThinQuery.ExecuteSQLText(StatementText(QStringLiteral("Update_TICKETS"), QStringLiteral("TOTALWEIGHT_TICKET_UNIQUENUM"),
                                               {{QStringLiteral("TOTALWEIGHT"), QString::number(total.Value(), 'f', 4)},
                                                {QStringLiteral("TICKET_UNIQUENUM"), ticket}}),
                                 &refused);
    if (!refused.isEmpty()) throw std::runtime_error(refused.toStdString());
    // Fills in the present user only where no last user is stored; an existing one is kept.
    if (FieldInt(tickets, "LASTUSER_UNIQUENUM") == 0) {
        QString error;
        DM->ThinQuery.ExecuteSQLText(StatementText(QStringLiteral("Update_TICKETS"), QStringLiteral("LASTUSER_UNIQUENUM_TICKET_UNIQUENUM"),
                                               {{QStringLiteral("LASTUSER_UNIQUENUM"), s.UserUniqueNum},
                                                {QStringLiteral("TICKET_UNIQUENUM"), ticket}}),
                                     &error);
        if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
    }
    Step("weight stored");
    // Opening these two data sets is what carries out the posting, so each open is checked like a
    // command. Commit is reached only when both have gone through.
    TThinClientDataSet& finalPost = DM->ThinFinalPost;
    if (Failed(ThinOpen(&finalPost, {ticket, FVariant.Final}), finalPost)) throw std::runtime_error("final post failed");
    Step("final post");
    if (Failed(ThinOpen(&ThinMR_Final_Post, {ticket}), ThinMR_Final_Post)) throw std::runtime_error("receipt post failed");
    Step("receipt post");
    transaction.Commit();
    // The receipt is committed by now, so trouble in refreshing the inventory view is ignored and
    // not reported as a failed posting.
    if (DM->ThinInventory.Active()) {
        try {
            DM->ThinInventory.ReopenKeepPosition();
        } catch (const std::exception&) {
        }
    }
    return true;
}

// Turns a prepared receipt into an in-transit one: it checks and weighs the allocated quantities,
// then takes a job number, flags the lines, stores the weight and sets type and id in one
// transaction. Unlike PostTicketOnPrint it takes its number inside that transaction.
bool TFReceiveDesk::PostInTransitOnPrint()
{
    TQVN_Session& s = QVN_Login();
    TThinClientDataSet& tickets = DM->ThinTickets;
    const int ticket = FieldInt(ThinTicketHeader, "TICKET_UNIQUENUM");
    s.CurrentTicketUniqueNum = ticket;
    try {
        if (Failed(ThinOpen(&tickets, {ticket}), tickets)) return false;
        const QString type = FieldText(tickets, "TICKET_TYPE");
        if (type == FVariant.List) {
            // Converted by an earlier press of this print: the id it took stays.
            PrintTicketId = FieldText(tickets, "TICKET_ID");
            return true;
        }
        // Only a prepared receipt that is not voided may be converted. The row was read just now,
        // so a change made by another client since the dialog is noticed.
        if (type != FVariant.Prepared || FieldText(tickets, "VOID") == QLatin1String("T")) return false;
        TThinClientDataSet& items = DM->ThinTicketItems;
        items.Close();
        OpenTicketLines();
        FixedPoint4 total;
        TControlsDisabled quiet(&items);
        for (items.First(); items.Active() && !items.Eof(); items.Next()) {
            // Goods in transit are counted in DEBITALLOCATED, while the received posting tests
            // DEBITQUANTITY. The weight below uses the same column: 40 allocated at 25 each add
            // 1000.
            if (items.FieldByName("DEBITALLOCATED")->AsFloat() == 0) {
                if (WaitStateOn()) EndWait();
                ShowMessageBox("Cannot post Zero Qty Products\rlike: " + FieldText(items, "PROD_NAME") + "\r\r" +
                                   "Either Correct the Product Qty or Delete the Product",
                               mtError, mbOK);
                return false;
            }
            total += FixedPoint4::FromProduct(items.FieldByName("UNITWEIGHT")->AsFloat(),
                                              items.FieldByName("DEBITALLOCATED")->AsFloat());
        }
        // The id from the server, in this transaction: two clients never share one.
        TServerTransaction transaction;
        TThinClientDataSet next;
        next.Name = QStringLiteral("ThinNextJobNo");
        next.SetThinClientSocket(tickets.ThinClientSocket());
        next.SetSQLText(StatementText(QStringLiteral("Select_W_NEXT_JOBNO")));
        if (Failed(ThinOpen(&next, {s.CurrentHouseUniqueNum}), next)) throw std::runtime_error("no job number");
        // The number is used as it comes, without the 1 that BtPrintClick adds for its forecast,
        // because this query already returns the next one.
        const QString id = InTransitId(FieldInt(next, "JOBNO"));
        Step("job number");
        QString error;
        // Flags the lines as allocated and not as received, in step with the column checked and
        // weighed above. VALUE carries the ticket key.
        DM->ThinQuery.ExecuteSQLText(StatementText(QStringLiteral("Update_TICKETITEMS"),
                                                   QStringLiteral("DEBITQUANTITYFLAG_DEBITALLOCATEDFLAG"),
                                                   {{QStringLiteral("DEBITQUANTITYFLAG"), 0},
                                                    {QStringLiteral("DEBITALLOCATEDFLAG"), 1},
                                                    {QStringLiteral("VALUE"), ticket}}),
                                     &error);
        if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
        DM->ThinQuery.ExecuteSQLText(StatementText(QStringLiteral("Update_TICKETS"), QStringLiteral("TOTALWEIGHT_TICKET_UNIQUENUM"),
                                               {{QStringLiteral("TOTALWEIGHT"), QString::number(total.Value(), 'f', 4)},
                                                {QStringLiteral("TICKET_UNIQUENUM"), ticket}}),
                                     &error);
        if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
        Step("lines flagged");
        if (FieldInt(tickets, "LASTUSER_UNIQUENUM") == 0) {
            DM->ThinQuery.ExecuteSQLText(StatementText(QStringLiteral("Update_TICKETS"), QStringLiteral("LASTUSER_UNIQUENUM_TICKET_UNIQUENUM"),
                                               {{QStringLiteral("LASTUSER_UNIQUENUM"), s.UserUniqueNum},
                                                {QStringLiteral("TICKET_UNIQUENUM"), ticket}}),
                                         &error);
            if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
        }
        // A statement, not an apply: an apply commits, and this must stand or fall whole.
        DM->ThinQuery.ExecuteSQLText(StatementText(QStringLiteral("ListInTransit"), {},
                                                   {{QStringLiteral("TICKET_TYPE"), FVariant.List},
                                                    {QStringLiteral("TICKET_ID"), id},
                                                    {QStringLiteral("TICKET_UNIQUENUM"), ticket}}),
                                     &error);
        if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
        Step("in transit stored");
        transaction.Commit();
        // The commit has already been made, so a false from here does not undo it. Another press
        // in the same preview then finds the type in transit and leaves through the early return
        // above.
        if (Failed(ThinOpen(&tickets, {ticket}), tickets) || FieldText(tickets, "TICKET_TYPE") != FVariant.List) return false;
        ThinOpen(&ThinTicketHeader, {ticket});
        // The id the server gave replaces the forecast from the dialog, so the heading, the update
        // after the print and the file name all use the stored one.
        PrintTicketId = id;
        return true;
    } catch (const std::exception&) {
        // The transaction object is already gone when this handler runs, so only the edits cached
        // on the client are left to drop.
        try {
            if (tickets.Active()) tickets.CancelPendingChanges();
        } catch (const std::exception&) {
        }
        return false;
    }
}
