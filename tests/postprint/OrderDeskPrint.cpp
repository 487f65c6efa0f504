/*
 * Prints a delivery ticket and a pick list for the session's current ticket, and posts that ticket
 * through a routine attached to the report. The constructor binds the data sets to the socket and
 * builds both layouts; each print then reopens the sets, attaches or clears the routine and hands
 * the report on. The routines edit the shared data sets in DM, send the edits with
 * ApplyCachedUpdates and reopen the ticket, so that their answer rests on what the server holds.
 * They return false on failure, and a repeated run skips steps the ticket shows as done.
 */
#include "OrderDeskPrint.h"

#include <exception>

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/PostingRoutine.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "platform/data/Field.h"
#include "statements/StatementRegistry.h"

using namespace qvn::report;

namespace {

// A server call that failed: no row back, or the server reported an error for it.
bool Failed(bool opened, TThinBaseClientDataSet& ds) { return !opened || ServerErrorRaised(&ds); }

// The delivery ticket and the pick list share their page: a title, the copy caption,
// the ticket's id and customer, then its lines.
void LayOutTicketPage(TppBand* band, const QString& title, TppDataPipeline* header, TppDataPipeline* lines,
                      const std::function<QString()>& ticketId)
{
    band->Height = 3;
    band->Add<TppLabel>("ppTitle", 0.5, 0.2, 4, 0.3)->Caption = title;
    auto* id = band->Add<TppVariable>("ppTicketId", 5, 0.2, 2.5, 0.3);
    // The function is copied into the callback and asked at calculation time. An id given after
    // the layout was built therefore still shows on the page.
    id->OnCalc = [ticketId](TppComponent*, QVariant& value) { value = ticketId(); };
    auto* cust = band->Add<TppDBText>("ppCustName", 0.5, 0.9, 4, 0.3);
    cust->DataPipeline = header;
    cust->DataField = "CUST_NAME";
    auto* sub = band->Add<TppSubReport>("ppLines", 0, 1.4, 8, 0.3);
    TppChildReport* c = sub->Report();
    // The pipeline is set on the child report, and the two columns name only their fields. The
    // customer name above needs its own pipeline, because the delivery ticket's main report runs
    // over the copies table and not the ticket.
    c->DataPipeline = lines;
    TppBand* d = c->DetailBand();
    d->Height = 0.25;
    d->Add<TppDBText>("ppProdName", 0.5, 0.02, 3, 0.2)->DataField = "PROD_NAME";
    d->Add<TppDBText>("ppQuantity", 4, 0.02, 1.5, 0.2)->DataField = "CREDITQUANTITY";
}

}  // namespace

TPostPrintDesk::TPostPrintDesk(TThinClientSocket* socket)
{
    // Only a starting value: PrintDeliveryTicket chooses the copies table anew on each run.
    DSThinTicketCopies.SetDataSet(&TicketCopiesTable());
    ThinTicketHeader.Name = QStringLiteral("ThinTicketHeader");
    ThinTicketHeader.SetThinClientSocket(socket);
    // The ticket and its lines as the desks read them, so a lower user's server runs them.
    ThinTicketHeader.SetSQLText(StatementText(QStringLiteral("ThinTickets")));
    ThinTicketLines.Name = QStringLiteral("ThinTicketLines");
    ThinTicketLines.SetThinClientSocket(socket);
    ThinTicketLines.SetSQLText(StatementText(QStringLiteral("ThinTicketItems")));
    // The layouts are built once and used again by later prints, so anything that varies per
    // ticket must come from the data sets, the callback or the posting routine.
    BuildReports();
}

void TPostPrintDesk::BuildReports()
{
    // The delivery ticket prints one page set per row of the copies table.
    ppDTReport.DataPipeline = &ppDBThinTicketCopies;
    ppDTReport.PrinterSetup.PrinterName = "Default";
    // Grouping on TICKETNO together with NewPage starts a new page whenever that value changes
    // from one copy row to the next.
    TppGroup* copies = ppDTReport.AddGroup("ppCopyGroup", "TICKETNO", false, false);
    copies->NewPage = true;
    TppBand* d = ppDTReport.DetailBand();
    // The callback holds this, so the desk must not move or be destroyed while the report can
    // still calculate.
    LayOutTicketPage(d, "DELIVERY TICKET", &ppDBTicketHeader, &ppDBTicketLines, [this] { return HeaderTicketId(); });
    d->Add<TppDBText>("ppCopyCaption", 0.5, 0.55, 4, 0.3)->DataField = "TICKETTYPE";

    // Runs over the ticket itself, not the copies table. Its id is the stored TICKET_ID, without
    // the preview that HeaderTicketId can give.
    ppPLReport.DataPipeline = &ppDBTicketHeader;
    ppPLReport.PrinterSetup.PrinterName = "Default";
    LayOutTicketPage(ppPLReport.DetailBand(), "PICK LIST", &ppDBTicketHeader, &ppDBTicketLines,
                     [this] { return FieldText(ThinTicketHeader, "TICKET_ID"); });
}

QString TPostPrintDesk::HeaderTicketId() const
{
    // The cast is there because the field helpers are called with a non-const data set; the method
    // only reads.
    auto& header = const_cast<TThinClientDataSet&>(ThinTicketHeader);
    // A listed ticket not numbered yet shows the number it is about to get.
    if (FieldText(header, "TICKET_TYPE") == "DL" && FieldInt(header, "TICKET_NO") == 0 && !ComingTicketId.isEmpty())
        return ComingTicketId;
    return FieldText(header, "TICKET_ID");
}

void TPostPrintDesk::Step(const QString& name)
{
    // The callback is optional. The posting methods call Step inside their try blocks, so a
    // std::exception thrown by the callback makes the posting fail like any other error.
    if (OnStep)
        OnStep(name);
}

void TPostPrintDesk::PrintDeliveryTicket()
{
    TQVN_Session& s = QVN_Login();
    const int ticket = s.CurrentTicketUniqueNum;
    ThinOpen(&DM->ThinWholeSalers, {s.CurrentMudUniqueNum});
    ThinOpen(&ThinTicketHeader, {ticket});
    // Cleared first, so that a failed lookup leaves no id from an earlier ticket to be printed on
    // this one.
    ComingTicketId.clear();
    // This id is for display only. PostTicketOnPrint asks again, with "T" in place of "F", and
    // stores that second answer in the ticket.
    if (ThinOpen(&DM->ThinGetNextTicketNo, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, "DT", "F"}))
        ComingTicketId = FieldText(DM->ThinGetNextTicketNo, "TICKET_ID");
    ThinOpen(&ThinTicketLines, {ticket});
    ThinOpen(&DM->ThinTickets, {ticket});
    // A ticket posted by a print that failed before it was numbered still needs its
    // routine: only a posted and numbered ticket prints without one.
    if (FieldText(ThinTicketHeader, "POSTED") == "T" && FieldInt(ThinTicketHeader, "TICKET_NO") > 0)
        ClearPostingRoutine(ppDTReport);
    else
        SetPostingRoutine(ppDTReport, [this] { return PostTicketOnPrint(); });
    // The field may be absent from the result set, in which case the ticket counts as no
    // adjustment.
    const QString adjustment = ThinTicketHeader.FindField("ADJUSTMENT") ? FieldText(ThinTicketHeader, "ADJUSTMENT") : "F";
    // The pages follow the copies table PrintTicket fills.
    const TPrintingHooks& hooks = PrintingHooks();
    // Either the hook or the table it returns may be missing, and then the shared table is used.
    // Setting the source on every print keeps a table from an earlier hook from lingering.
    TThinDataSet* copies = hooks.TicketCopies ? hooks.TicketCopies() : nullptr;
    DSThinTicketCopies.SetDataSet(copies ? copies : &TicketCopiesTable());
    PrintTicket(HeaderTicketId(), "DELIVERY TICKET", FieldText(ThinTicketHeader, "PRINTED"), adjustment, ppDTReport,
                PrinterValues[pkDT]);
}

void TPostPrintDesk::PrintPickList()
{
    TQVN_Session& s = QVN_Login();
    const int ticket = s.CurrentTicketUniqueNum;
    ThinOpen(&ThinTicketHeader, {ticket});
    ThinOpen(&ThinTicketLines, {ticket});
    ThinOpen(&DM->ThinWarehousesPost, {s.CurrentHouseUniqueNum});
    if (FieldText(ThinTicketHeader, "POSTED") == "T")
        ClearPostingRoutine(ppPLReport);
    else
        SetPostingRoutine(ppPLReport, [this] { return PostPickListOnPrint(); });
    // An id that already starts with P/L is kept. Otherwise the next one is only previewed: a
    // JOBNO of 41 gives P/L000042. The counter is not changed here but in PostPickListOnPrint.
    QString listId = FieldText(ThinTicketHeader, "TICKET_ID");
    if (!listId.startsWith("P/L"))
        listId = "P/L" + QString::asprintf("%6.6d", FieldInt(DM->ThinWarehousesPost, "JOBNO") + 1);
    OutputFolderKind = 2;
    PrintOrEmailReport(listId, ppPLReport, PrinterValues[pkDTList], true);
}

bool TPostPrintDesk::PostPickListOnPrint()
{
    TQVN_Session& s = QVN_Login();
    TThinClientDataSet& tickets = DM->ThinTickets;
    TThinClientDataSet& house = DM->ThinWarehousesPost;
    try {
        // Opened again because the ticket may have changed since the list was prepared.
        if (Failed(ThinOpen(&tickets, {s.CurrentTicketUniqueNum}), tickets))
            return false;
        // The job number is given once: a cancelled print, a second Print or a list
        // reverted to an order keeps the number and the id it has.
        const bool hasId = FieldText(tickets, "TICKET_ID").startsWith("P/L");
        const bool listed = FieldText(tickets, "TICKET_TYPE") == "DL" && FieldText(tickets, "POSTED") == "P";
        // There are three cases. With a P/L id on a listed ticket nothing is written. With the id
        // but another type or state, the ticket is marked again under the same id and job stays 0.
        // Without the id a new number is taken first.
        if (!hasId || !listed) {
            QString listId = FieldText(tickets, "TICKET_ID");
            int job = 0;
            if (!hasId) {
                // Read the counter now, not when the list was prepared: another desk may
                // have taken a number since.
                if (Failed(ThinOpen(&house, {s.CurrentHouseUniqueNum}), house))
                    return false;
                // With JOBNO at 41, job becomes 42, the counter is stored as 42 and the ticket
                // gets P/L000042.
                job = FieldInt(house, "JOBNO") + 1;
                house.Edit();
                house.FieldByName("JOBNO")->SetAsInteger(job);
                house.Post();
                house.ApplyCachedUpdates(2);
                // The counter is committed before the ticket receives the number. If the ticket
                // update then fails, a number is skipped, but the same one is not given out twice.
                CommitRetain();
                if (ServerErrorRaised(&DM->ThinQuery))
                    return false;
                listId = "P/L" + QString::asprintf("%6.6d", job);
                Step("job number");
            }
            tickets.Edit();
            tickets.FieldByName("TICKET_TYPE")->SetAsString("DL");
            tickets.FieldByName("TICKET_ID")->SetAsString(listId);
            // A job of 0 means that the old id was kept, so the stored job number must not be
            // overwritten. The field may also be missing from the result set.
            if (job && tickets.FindField("JOBNO"))
                tickets.FieldByName("JOBNO")->SetAsInteger(job);
            tickets.FieldByName("POSTED")->SetAsString("P");
            tickets.Post();
            tickets.ApplyCachedUpdates(2);
        }
        // The edits above changed only the local copy. Reading the row again makes the final test
        // of POSTED speak for the server.
        if (Failed(ThinOpen(&tickets, {s.CurrentTicketUniqueNum}), tickets))
            return false;
        ThinOpen(&ThinTicketHeader, {s.CurrentTicketUniqueNum});  // the list prints its id
        return FieldText(tickets, "POSTED") == "P";
    } catch (const std::exception&) {
        // The data set is shared, so an edit left half done would stay pending and could go out
        // with a later update.
        if (tickets.Active())
            tickets.CancelPendingChanges();
        if (house.Active())
            house.CancelPendingChanges();
        return false;
    }
}

bool TPostPrintDesk::PostTicketOnPrint()
{
    TQVN_Session& s = QVN_Login();
    TThinClientDataSet& tickets = DM->ThinTickets;
    try {
        const int ticket = FieldInt(ThinTicketHeader, "TICKET_UNIQUENUM");
        if (Failed(ThinOpen(&tickets, {ticket}), tickets))
            return false;
        // Remembered before PostTicket runs, since the server call at the end depends on the state
        // the ticket had on entry.
        const bool wasPosted = FieldText(tickets, "TICKET_TYPE") == "DT" && FieldText(tickets, "POSTED") == "T";
        // PostTicket runs only if the ticket is not yet at T, so a retry after a later step failed
        // does not do the final post twice.
        if (FieldText(tickets, "POSTED") != "T" && !PostTicket(true))
            return false;
        // Only 0 counts as not numbered. A ticket that got its number in an earlier attempt keeps
        // it.
        if (FieldInt(tickets, "TICKET_NO") == 0) {
            TThinClientDataSet& next = DM->ThinGetNextTicketNo;
            if (Failed(ThinOpen(&next, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, "DT", "T"}), next))
                return false;
            Step("numbered");
            tickets.Edit();
            tickets.FieldByName("TICKET_NO")->SetAsInteger(FieldInt(next, "TICKET_NO"));
            tickets.FieldByName("TICKET_ID")->SetAsString(FieldText(next, "TICKET_ID"));
            tickets.Post();
            tickets.ApplyCachedUpdates(2);
            // Refreshes the set the page reads. With a number stored, HeaderTicketId returns the
            // real TICKET_ID and no longer the preview.
            ThinOpen(&ThinTicketHeader, {ticket});
        }
        // Skipped when the ticket came in as type DT with POSTED at T, so numbering such a ticket
        // does not run this call again.
        if (!wasPosted) {
            TThinClientDataSet& post = DM->ThinPost_DT;
            if (Failed(ThinOpen(&post, {ticket, s.CurrentMudName, 0}), post))
                return false;
            Step("posted");
            CommitRetain();
            if (ServerErrorRaised(&DM->ThinQuery))
                return false;
        }
        if (Failed(ThinOpen(&tickets, {ticket}), tickets) || FieldText(tickets, "POSTED") != "T")
            return false;
        // Stamped only after the reread confirms the posting; every failure path leaves the
        // earlier time in place.
        QVN_Login().CompletedDateTime = QDateTime::currentDateTime();
        return true;
    } catch (const std::exception&) {
        if (tickets.Active())
            tickets.CancelPendingChanges();
        return false;
    }
}

bool TPostPrintDesk::PostTicket(bool /*Final*/)
{
    TQVN_Session& s = QVN_Login();
    TThinClientDataSet& tickets = DM->ThinTickets;
    // Each way out below has to call EndWait once, including the early returns and the catch
    // block. A new return needs it too.
    BeginWait();
    try {
        TThinClientDataSet& present = DM->ThinTicketPresent;
        if (!ThinOpen(&present, {s.CurrentTicketUniqueNum})) {
            EndWait();
            // Gone from the server: nothing to post.  A failed request is no answer.
            return !ServerErrorRaised(&present);
        }
        Step("present");
        // For sales type C both site numbers are emptied. The test for a value other than zero
        // avoids an edit when there is nothing to clear.
        if (FieldText(tickets, "SALES_TYPE") == "C" &&
            (FieldInt(tickets, "SOLDTOSITE_UNIQUENUM") || FieldInt(tickets, "SHIPTOSITE_UNIQUENUM"))) {
            tickets.Edit();
            tickets.FieldByName("SOLDTOSITE_UNIQUENUM")->Clear();
            tickets.FieldByName("SHIPTOSITE_UNIQUENUM")->Clear();
            tickets.Post();
        }
        // A Count of 0 leaves the stored weight alone. Both sides are compared as FixedPoint4, so
        // floating-point noise beyond its precision does not cause an edit.
        if (TotalWeight.Count() != 0 && FixedPoint4::FromValue(tickets.FieldByName("TOTALWEIGHT")->AsFloat()) != TotalWeight) {
            tickets.Edit();
            tickets.FieldByName("TOTALWEIGHT")->SetAsFloat(TotalWeight.Value());
            tickets.Post();
        }
        // Fills the user in only where none is recorded; an existing one is not replaced.
        if (FieldInt(tickets, "LASTUSER_UNIQUENUM") == 0) {
            tickets.Edit();
            tickets.FieldByName("LASTUSER_UNIQUENUM")->SetAsInteger(s.UserUniqueNum);
            tickets.Post();
        }
        // The edits above wait locally until this call. It has to come before ThinFinalPost opens,
        // so that the server's final post works on the corrected ticket.
        tickets.ApplyCachedUpdates(2);
        TThinClientDataSet& finalPost = DM->ThinFinalPost;
        if (Failed(ThinOpen(&finalPost, {FieldInt(tickets, "TICKET_UNIQUENUM"), "DT"}), finalPost)) {
            EndWait();
            return false;
        }
        Step("final post");
        CommitRetain();
        // The outcome of the commit is read from ThinQuery and not from the set just opened.
        if (ServerErrorRaised(&DM->ThinQuery)) {
            EndWait();
            return false;
        }
    } catch (const std::exception&) {
        if (tickets.Active())
            tickets.CancelPendingChanges();
        EndWait();
        return false;
    }
    // The ticket is committed by now, so a failed refresh of the inventory is swallowed; returning
    // false would report a finished posting as failed.
    if (DM->ThinInventory.Active()) {
        try {
            DM->ThinInventory.ReopenKeepPosition();
        } catch (const std::exception&) {
        }
    }
    EndWait();
    return true;
}

// Runs a statement through a data set of its own, leaving those in DM untouched, and returns each
// row's values in field order.
QList<QVariantList> ScratchRows(TThinClientSocket* socket, const QString& sql)
{
    TThinClientDataSet q;
    q.Name = QStringLiteral("ThinScratch");
    q.SetThinClientSocket(socket);
    q.SetSQLText(sql);
    q.Open();
    QList<QVariantList> out;
    // A query that does not open gives the same empty list as one without rows, so a caller cannot
    // tell the two apart.
    if (!q.Active())
        return out;
    for (q.First(); !q.Eof(); q.Next()) {
        QVariantList row;
        for (TField* f : q.Fields())
            row << f->Value();
        out << row;
    }
    return out;
}
