// The transfer desk's print path: the checks before a transfer prints, the pick list of a
#include "desks/stock/StockRows.h"
// prepared transfer and the transfer ticket of a pick list, and the two posting routines
// the preview runs before it prints.  Each routine commits once: a failure anywhere
// leaves the transfer as it was, its job number and ticket number included.

#include "desks/stock/TransferDesk.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/PostingRoutine.h"
#include "desks/common/DeskPlaces.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "platform/data/Field.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "statements/StatementRegistry.h"

#include <QGroupBox>
#include <exception>
#include <stdexcept>

using namespace StockRows;

namespace {

// The number is padded with zeros to six digits, so job 42 gives "S/L000042"; a longer number is
// kept whole. The "S/L" prefix matters beyond display: both the print click and the pick list
// posting test for it to tell whether an order already has a list id.
QString PickListId(int jobNo) { return "S/L" + QString::asprintf("%6.6d", jobNo); }

// The field may be read-only in the dataset, so the flag is lifted for this one write and then put
// back to what it was. Post here closes the edit of the client row; nothing in this helper sends
// the change to the server or commits it.
void SetHeaderText(TThinClientDataSet& ds, const char* name, const QString& value)
{
    ds.Edit();
    TField* f = ds.FieldByName(QLatin1String(name));
    const bool ro = f->ReadOnly;
    f->ReadOnly = false;
    f->SetAsString(value);
    f->ReadOnly = ro;
    ds.Post();
}

}  // namespace

// One click serves both reports. After the shared checks, a prepared transfer prints its pick list
// and returns; any other type goes on to the transfer ticket. The posting itself is not called
// here: it is hung on the report as a routine, and afterwards the server rows are read again to
// learn what really happened.
void TFTransferDesk::BtPrintClick()
{
    TQVN_Session& s = QVN_Login();
    const bool onReprint = PageControl->ActivePage() == Tab_Reprint;
    // Taken once at the start, so the cleanup on exit judges by how the print was begun, even if
    // the print mode or the queue state changes on the way.
    const bool byUser = PrintMode == 0 && !s.PrintQueueRunning;
    struct TOnExit {
        TFTransferDesk* D;
        bool ByUser;
        // Runs on every return below, the refused prints included: the button comes back, a user's
        // selection in the reprint grid is dropped, and the list returns to the ticket that is
        // current at that moment, not the one at the start.
        ~TOnExit()
        {
            D->BtPrint->setEnabled(true);
            if (ByUser) D->DBGridReprint()->UnselectAll();
            if (D->ThinOrders.Active())
                D->ThinOrders.Locate(QStringLiteral("TICKET_UNIQUENUM"), QVN_Login().CurrentTicketUniqueNum, {});
        }
    } onExit{this, byUser};
    BtPrint->setEnabled(false);
    EnsureReports();
    if (PrintMode == 0 && !s.PrintQueueRunning) s.BatchPrintIndex = 0;
    if (onReprint && PrintMode == 0 && !s.PrintQueueRunning && !HasRow(&ThinOrders)) {
        ShowMessageBox(QStringLiteral("First select a Ticket to Re-Print"), mtWarning, mbOK);
        return;
    }
    if (onReprint) ppDTReport_SaveObjects();
    if (!PrintPrologue(onReprint, QString())) return;
    const int ticket = s.CurrentTicketUniqueNum;
    if (!s.WarehouseOptionFlags.SortTicketProducts &&
        FieldText(DM->ThinMudCompanies, "SORTTICKETPRODUCTS") != QLatin1String("T")) {
        // Neither the warehouse nor the mud company sorts: the lines print as entered.
        const QString dangerOrder = ThinTicketItemsDanger.OrderBy(), otherOrder = ThinTicketItemsNoDanger.OrderBy();
        // Both line queries take this flag as their second parameter: "F" while the transfer is
        // still prepared, "T" once it is a list or final.
        const QString wholeName = FieldText(ThinTicketHeader, "TICKET_TYPE") == FVariant.Prepared ? "F" : "T";
        // The order is emptied for these two opens only. It is put back right after them, so the
        // next open of either dataset sorts as before.
        ThinTicketItemsDanger.SetOrderBy(QString());
        ThinTicketItemsNoDanger.SetOrderBy(QString());
        ThinOpen(&ThinTicketItemsDanger, {ticket, wholeName});
        ThinOpen(&ThinTicketItemsNoDanger, {ticket, wholeName});
        ThinTicketItemsDanger.SetOrderBy(dangerOrder);
        ThinTicketItemsNoDanger.SetOrderBy(otherOrder);
    }
    ThinOpen(&DM->ThinMudCompany_Wholesalers, {s.CurrentMudUniqueNum});
    LoadTicketWholesaler({&ppPLReport, &ppDTReport});
    const QString type = FieldText(ThinTicketHeader, "TICKET_TYPE");
    QString headerPrinted = FieldText(ThinTicketHeader, "PRINTED");
    // Only a final transfer counts as already printed. A prepared or listed one marked "T" is
    // treated as "F" in this local copy, so it still has to pass the check for empty lines, and
    // the ticket print is told it is a first print.
    if (type != FVariant.Final && headerPrinted == QLatin1String("T")) headerPrinted = QStringLiteral("F");
    // The lines are split over two datasets, dangerous goods and the rest, so one row in either is
    // enough to go on. A final transfer that was printed before skips this test.
    if (headerPrinted != QLatin1String("T") && ThinTicketItemsDanger.IsEmpty() && ThinTicketItemsNoDanger.IsEmpty()) {
        ShowMessageBox(QStringLiteral("Nothing to Print/Post"), mtInformation, mbOK);
        if (PageControl->ActivePage() != Tab_DTCheck) GoToTab(Tab_Products);
        return;
    }
    // Only "T" means posted. A transfer with a printed pick list holds "P" and so still goes
    // through all the checks below.
    const bool posted = FieldText(ThinTicketHeader, "POSTED") == QLatin1String("T");
    if (!posted) {
        auto stop = [this](const QString& text) {
            ShowMessageBox(text, mtError, mbRetry);
            GoToTab(Tab_Ticket);
        };
        if (FieldInt(ThinTicketHeader, "FROM_HOUSE_UNIQUENUM") == 0) return stop("Ship from Warehouse Missing");
        const bool toCustomer = FieldText(ThinTicketHeader, "SALES_TYPE") == QLatin1String("C");
        // The same field holds the destination for both kinds of transfer. For a customer its
        // value may equal the sending warehouse's number without meaning the same place, so the
        // two are compared only for warehouse transfers.
        const int dest = FieldInt(ThinTicketHeader, "DEST_HOUSE_UNIQUENUM");
        // A warehouse transfer goes to another warehouse: never to none, never back home.
        if (dest == 0 || (!toCustomer && dest == FieldInt(ThinTicketHeader, "FROM_HOUSE_UNIQUENUM")))
            return stop(toCustomer ? "Destination Customer Missing" : "Destination Warehouse Missing");
        if (FieldInt(ThinTicketHeader, "MUD_UNIQUENUM") == 0) return stop("Mud Company Missing");
        // The question comes last in the condition, so it is asked only when counties are in use,
        // the ticket has no completion time and no county is set. Answering yes lets the print
        // continue without one.
        if (s.UseUSACounties && ThinTicketHeader.FieldByName("DATETIMECOMPLETED")->IsNull() &&
            FieldInt(ThinTicketHeader, "COUNTY_UNIQUENUM") == 0 &&
            ShowMessageBox(QStringLiteral("Ticket County is missing\r\rDo you want to Post this ticket without County "
                                          "information"),
                           mtWarning, mbYes | mbNo) != mrYes) {
            GoToTab(Tab_Ticket);
            return;
        }
    }
    if (!s.PreviewOnly && !ThinOpen(&DM->ThinWarehousesPost, {s.CurrentHouseUniqueNum})) {
        ShowMessageBox(QStringLiteral("System Warehouse Error"), mtError, mbOK);
        return;
    }
    // Emptied first, so a failed lookup leaves no id from an earlier print. The "F" only looks at
    // the next number; the posting routine asks again with "T" to take it.
    ComingTicketId.clear();
    if (ThinOpen(&DM->ThinGetNextTicketNo, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, "ST", "F"}))
        ComingTicketId = FieldText(DM->ThinGetNextTicketNo, "TICKET_ID");

    if (type == FVariant.Prepared) {
        ThinOpen(&DM->ThinTickets, {ticket});
        if (s.PreviewOnly || FieldText(DM->ThinTickets, "POSTED") == QLatin1String("T")) ClearPostingRoutine(ppPLReport);
        else SetPostingRoutine(ppPLReport, [this] { return PostPickListOnPrint(); }, ListedPlace(Variant()));
        OutputFolderKind = 2;
        // A forecast from the warehouse's last job number: 41 gives 42 and "S/L000042". The
        // posting takes the real number from the server, which can differ if another desk prints a
        // list in between.
        const int comingJob = FieldInt(DM->ThinWarehousesPost, "JOBNO") + 1;
        const QString listId = PickListId(comingJob);
        if (HasPostingRoutine(ppPLReport) && !FieldText(DM->ThinTickets, "TICKET_ID").startsWith(QLatin1String("S/L"))) {
            // In memory only: the preview shows the id and job number the post is about to give.
            SetHeaderText(ThinTicketHeader, "TICKET_ID", listId);
            SetHeaderText(ThinTicketHeader, "PICK_JOBNO", QString::number(comingJob));
        }
        PrintOrEmailReport(listId, ppPLReport, PrinterValues[pkSTList], true);
        // The report object lives as long as the desk, so the routine is removed at once;
        // otherwise a later print of the same report could run it again.
        ClearPostingRoutine(ppPLReport);
        if (s.ReportPrinted && !s.PreviewOnly) {
            ThinOpen(&DM->ThinTickets, {ticket});
            const QString newId = FieldText(DM->ThinTickets, "TICKET_ID");
            // The file was named with the forecast id. The stored id read back just above may
            // differ, because another desk took that number or because the order kept an older
            // list id.
            if (!s.LastReportFileName.isEmpty() && !newId.isEmpty())
                s.LastReportFileName = RenameReportFile(s.LastReportFileName, newId);
            // The list was already committed by its posting routine, so an exception here leaves
            // both the list and its printout standing.
            try {
                ThinOpen(&DM->ThinPost_STT, {ticket, s.CurrentMudName, 0});
                CommitRetain();
            } catch (const std::exception&) {
            }
        }
        if (s.PrintQueueRunning) return;
        UnLockTickets();
        GoToTab(Tab_Orders);
        PrintCreatedSecondaryTickets();
        return;
    }
    if (type == FVariant.List && FieldInt(ThinTicketHeader, "TICKET_NO") == 0 && !ComingTicketId.isEmpty())
        SetHeaderText(ThinTicketHeader, "TICKET_ID", ComingTicketId);  // in memory: the number about to be taken
    // The product value links of this ticket's lines are cleared and committed before the report
    // runs, so this stands even if the print is then cancelled. Both line datasets are reopened to
    // show it, and the flag is reset so it happens once.
    if (s.ProductValuesChanged) {
        ExecSQLAndCommit("update ticketitems set prod_value_uniquenum = null where ticket_uniquenum = " +
                         QString::number(ticket));
        ThinTicketItemsDanger.ReopenKeepPosition();
        ThinTicketItemsNoDanger.ReopenKeepPosition();
        s.ProductValuesChanged = false;
    }
    ThinOpen(&DM->ThinTickets, {ticket});
    // Only a posted and numbered transfer prints without its routine.
    if (s.PreviewOnly ||
        (FieldText(DM->ThinTickets, "POSTED") == QLatin1String("T") && FieldInt(DM->ThinTickets, "TICKET_NO") > 0))
        ClearPostingRoutine(ppDTReport);
    else
        SetPostingRoutine(ppDTReport, [this] { return PostTicketOnPrint(); }, ReprintPlace(Variant()));
    DM->DSThinTicketCopies.SetDataSet(&PrintTicketCopies());
    PrintTicket(FieldText(ThinTicketHeader, "TICKET_ID"), QStringLiteral("STOCK TRANSFER"), headerPrinted, QStringLiteral("F"),
                ppDTReport, PrinterValues[pkST]);
    ClearPostingRoutine(ppDTReport);
    ppDTReport_LoadObjects();
    if (s.PrintQueueRunning || s.PreviewOnly) return;
    // Reading the header again replaces the id that was set in memory with what the server holds.
    // From here "type" is the state before the print and the header the state after it; comparing
    // them shows whether the transfer became final.
    ThinOpen(&ThinTicketHeader, {ticket});
    if (type != FVariant.Final) UnLockTickets();
    if (FieldText(ThinTicketHeader, "TICKET_TYPE") == FVariant.Final) {
        ShowReprintList();
        if (ThinOrders.Active()) ThinOrders.Locate(QStringLiteral("TICKET_UNIQUENUM"), ticket, {});
        TellPrintedFile();
    } else if (!onReprint) {
        GoToTab(Tab_DT);
        PrintCreatedSecondaryTickets();
    }
}

// Returns true only when the server row ends up as a list with POSTED "P". A transfer already in
// that state skips the transaction, so running the routine twice does not use up a second job
// number.
bool TFTransferDesk::PostPickListOnPrint()
{
    TQVN_Session& s = QVN_Login();
    TThinClientDataSet& tickets = DM->ThinTickets;
    const int ticket = s.CurrentTicketUniqueNum;
    try {
        if (Failed(ThinOpen(&tickets, {ticket}), tickets)) return false;
        const bool listed = FieldText(tickets, "TICKET_TYPE") == FVariant.List && FieldText(tickets, "POSTED") == "P";
        if (!listed) {
            if (FieldText(tickets, "TICKET_TYPE") != FVariant.Prepared || FieldText(tickets, "VOID") == QLatin1String("T"))
                return false;
            // A list reverted to a transfer order keeps its job number and id.
            const bool hasId = FieldText(tickets, "TICKET_ID").startsWith(QLatin1String("S/L")) && FieldInt(tickets, "JOBNO") > 0;
            TServerTransaction transaction;
            QVariantMap values{{QStringLiteral("LIST"), FVariant.List},
                               {QStringLiteral("PREPARED"), FVariant.Prepared},
                               {QStringLiteral("TICKET_UNIQUENUM"), ticket}};
            if (!hasId) {
                // The job number from the server, in this transaction: two desks never share one.
                TThinClientDataSet next;
                next.Name = QStringLiteral("ThinNextJobNo");
                next.SetThinClientSocket(tickets.ThinClientSocket());
                next.SetSQLText(StatementText(QStringLiteral("Select_W_NEXT_JOBNO")));
                // Throwing here leaves before the commit, so neither a number nor the list state
                // is stored.
                if (Failed(ThinOpen(&next, {s.CurrentHouseUniqueNum}), next)) throw std::runtime_error("no job number");
                const int job = FieldInt(next, "JOBNO");
                Step("job number");
                values.insert(QStringLiteral("TICKET_ID"), PickListId(job));
                values.insert(QStringLiteral("JOBNO"), job);
            }
            // The variant must match the values: "NewId" goes with TICKET_ID and JOBNO, which are
            // filled in only when a new number was taken.
            TServerTransaction::Run(StatementText(QStringLiteral("ListTransferTicket"),
                                                  hasId ? QString() : QStringLiteral("NewId"), values));
            Step("listed");
            transaction.Commit();
        }
        if (Failed(ThinOpen(&tickets, {ticket}), tickets)) return false;
        // The list prints what the server now holds: its id and job number.
        ThinOpen(&ThinTicketHeader, {ticket});
        return FieldText(tickets, "TICKET_TYPE") == FVariant.List && FieldText(tickets, "POSTED") == QLatin1String("P");
    } catch (const std::exception&) {
        // The cancel has its own guard, so a second failure cannot escape and the caller still
        // gets false.
        try {
            if (tickets.Active()) tickets.CancelPendingChanges();
        } catch (const std::exception&) {
        }
        return false;
    }
}

// Takes its ticket from the loaded header and makes it the session's current one. A transfer that
// is final, posted and numbered skips the transaction, so it is neither numbered nor posted again.
bool TFTransferDesk::PostTicketOnPrint()
{
    TQVN_Session& s = QVN_Login();
    TThinClientDataSet& tickets = DM->ThinTickets;
    const int ticket = FieldInt(ThinTicketHeader, "TICKET_UNIQUENUM");
    s.CurrentTicketUniqueNum = ticket;
    try {
        if (Failed(ThinOpen(&tickets, {ticket}), tickets)) return false;
        const bool done = FieldText(tickets, "TICKET_TYPE") == FVariant.Final &&
                          FieldText(tickets, "POSTED") == QLatin1String("T") && FieldInt(tickets, "TICKET_NO") > 0;
        if (!done) {
            if (FieldText(tickets, "VOID") == QLatin1String("T")) return false;
            BeginWait();
            struct TEnd {
                ~TEnd()
                {
                    // Runs on normal exit and on a throw alike, and ends the wait only if it is
                    // still on.
                    if (WaitStateOn()) EndWait();
                }
            } end;
            // The weight posted is the transfer's own: its lines as the server holds them.
            FixedPoint4 total;
            {
                // A separate dataset leaves the desk's own line rows and position alone. Each line
                // adds unit weight times quantity sent: 20 at 50.5 and 4 at 25 give 1110.0000.
                TThinClientDataSet own;
                own.Name = QStringLiteral("ThinTicketItems");
                own.SetThinClientSocket(tickets.ThinClientSocket());
                own.SetSQLText(StatementText(QStringLiteral("ThinTicketItems")));
                ThinOpen(&own, {ticket});
                if (own.Active())
                    for (own.First(); !own.Eof(); own.Next())
                        total += FixedPoint4::FromProduct(own.FieldByName("UNITWEIGHT")->AsFloat(),
                                                          own.FieldByName("CREDITQUANTITY")->AsFloat());
            }
            DeskTotalWeight = total;
            TServerTransaction transaction;
            // The number first, in the transaction that posts: a posted transfer always has one.
            // Number, weight and last user go to the server in one statement.
            QVariantMap values{{QStringLiteral("TOTALWEIGHT"), QString::number(total.Value(), 'f', 4)},
                               {QStringLiteral("TICKET_UNIQUENUM"), ticket}};
            // Zero means no number yet. A transfer that already has one keeps it.
            const bool numbering = FieldInt(tickets, "TICKET_NO") == 0;
            if (numbering) {
                TThinClientDataSet& next = DM->ThinGetNextTicketNo;
                if (Failed(ThinOpen(&next, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, "ST", "T"}), next))
                    throw std::runtime_error("no number");
                Step("numbered");
                values.insert(QStringLiteral("TICKET_NO"), FieldInt(next, "TICKET_NO"));
                // The stored id is the one returned with the taken number, not the one previewed,
                // so the two may differ.
                values.insert(QStringLiteral("TICKET_ID"), FieldText(next, "TICKET_ID"));
            }
            const bool lastUser = FieldInt(tickets, "LASTUSER_UNIQUENUM") == 0;
            if (lastUser) values.insert(QStringLiteral("LASTUSER_UNIQUENUM"), s.UserUniqueNum);
            // The variant names which columns are written besides the weight. With TICKET_NO 0 and
            // no last user it is "NumberedLastUser"; with number 812 and no last user, "LastUser";
            // with both present it is empty and only the weight is stored.
            const QString variant = numbering ? (lastUser ? QStringLiteral("NumberedLastUser") : QStringLiteral("Numbered"))
                                              : (lastUser ? QStringLiteral("LastUser") : QString());
            TServerTransaction::Run(StatementText(QStringLiteral("StoreTransferPosting"), variant, values));
            if (numbering) Step("number stored");
            Step("weight stored");
            // The mud company is its own supplier: the receipt at the destination needs one.
            TServerTransaction::Run(StatementText(QStringLiteral("Update_OR"), QStringLiteral("MUDCOMPANY_SUPPLIERS_MUD_UNIQUENUM"),
                                                  {{QStringLiteral("MUD_UNIQUENUM"), s.CurrentMudUniqueNum},
                                                   {QStringLiteral("SUP_UNIQUENUM"), s.CurrentMudUniqueNum}}));
            TThinClientDataSet& finalPost = DM->ThinFinalPost;
            // Both posts run after the number and weight are stored and before the single commit,
            // so a failure in either takes the number back with it.
            if (Failed(ThinOpen(&finalPost, {ticket, FVariant.Final}), finalPost)) throw std::runtime_error("final post");
            Step("final post");
            TThinClientDataSet& post = DM->ThinPost_ST;
            if (Failed(ThinOpen(&post, {ticket, s.CurrentMudName, 0}), post)) throw std::runtime_error("transfer post");
            Step("transfer post");
            transaction.Commit();
            // The posting is already committed, so a failed refresh of the inventory view is
            // ignored and does not turn the result into a failure.
            if (DM->ThinInventory.Active()) {
                try {
                    DM->ThinInventory.ReopenKeepPosition();
                } catch (const std::exception&) {
                }
            }
        }
        // Success is judged by the row read back from the server, for a fresh posting and for one
        // that was already done.
        if (Failed(ThinOpen(&tickets, {ticket}), tickets) || FieldText(tickets, "POSTED") != QLatin1String("T") ||
            FieldText(tickets, "TICKET_TYPE") != FVariant.Final)
            return false;
        ThinOpen(&ThinTicketHeader, {ticket});
        // The session gets the ticket's own completion time, or the present time when none is
        // stored.
        s.CompletedDateTime = ThinTicketHeader.FieldByName("DATETIMECOMPLETED")->IsNull()
                                  ? QDateTime::currentDateTime()
                                  : ThinTicketHeader.FieldByName("DATETIMECOMPLETED")->AsDateTime();
        return true;
    } catch (const std::exception&) {
        try {
            if (tickets.Active()) tickets.CancelPendingChanges();
        } catch (const std::exception&) {
        }
        return false;
    }
}
