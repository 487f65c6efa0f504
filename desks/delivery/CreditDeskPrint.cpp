// The credit desk's print path on TDeliveryDeskFrame's steps: the well-completed question,
// the blank dangerous-goods credit ticket, the credit-to checks, the credit list's own post
// and the credit ticket.

#include "desks/delivery/CreditDesk.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/PostingRoutine.h"
#include "desks/common/DeskPlaces.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "desks/common/TicketHeading.h"
#include "desks/delivery/OrderDeskShared.h"
#include "platform/data/DataError.h"
#include "platform/data/Field.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "statements/StatementRegistry.h"

#include <exception>

using namespace OrderDeskShared;

// Asks whether the well is finished and, on Yes, marks the ship-to site completed. The question is
// for sales type W on a ticket past the credit order stage whose well is not yet marked; reprints
// skip it.
void TFCreditDesk::AskWellCompleted(bool fromReprint)
{
    TQVN_Session& s = QVN_Login();
    TThinClientDataSet& t = DM->ThinTickets;
    if (PrintMode >= 2 || fromReprint || s.ReprintListOpen || !HasRow(&t)) return;
    if (FieldText(t, "TICKET_TYPE") == FVariant.Prepared || FieldText(t, "SALES_TYPE") != QLatin1String("W") ||
        FieldText(t, "WELLCOMPLETED") == QLatin1String("T"))
        return;
    // Counted before the answer is known, so a No counts as well.
    ++WellQuestionsAsked;
    if (ShowMessageBox("Has the Well \r" + FieldText(t, "SHIPTOLSD") + "\r" + FieldText(t, "WELLNAME") + "\r" +
                           FieldText(t, "RIG") + "\r" + FieldText(t, "CUST_NAME") + "\r" + "been completed ?",
                       mtInformation, mbYes | mbNo) != mrYes)
        return;
    const int site = FieldInt(t, "SHIPTOSITE_UNIQUENUM");
    if (site <= 0) return;
    // A failed update is swallowed so that it cannot stop the print; the site then stays unmarked
    // and the question comes up again at a later print.
    try {
        ExecSQLAndCommit(StatementText(QStringLiteral("Update_SITES"), QStringLiteral("WELLCOMPLETED_T"),
                                       {{QStringLiteral("SITE_UNIQUENUM"), site}}));
    } catch (const std::exception&) {
    }
}

// Prints a credit ticket that belongs to no stored ticket. The header and line datasets are opened
// for ticket 0, emptied and filled in memory, so the report runs on its usual pipelines.
void TFCreditDesk::PrintBlankDangerousGoods()
{
    EnsureReports();
    TQVN_Session& s = QVN_Login();
    BlankDangerousGoods = true;
    // Resets the flag on every way out, including the early return when no product is flagged.
    struct TEnd {
        bool& F;
        ~TEnd() { F = false; }
    } end{BlankDangerousGoods};
    if (Tab_Reprint) PageControl->SetActivePage(Tab_Reprint);
    ThinOpen(&DM->ThinWholeSalers, {s.CurrentMudUniqueNum});
    TicketHeading::FillTicketLogos({&ppCTReport});
    s.CurrentTicketUniqueNum = 0;
    ThinOpen(&ThinTicketHeader, {0});
    ThinTicketHeader.ReadOnly = false;
    while (!ThinTicketHeader.IsEmpty()) ThinTicketHeader.Delete();
    ThinTicketHeader.Append();
    SetField(ThinTicketHeader, "TICKET_ID", "CT");
    ThinTicketHeader.Post();
    for (TThinClientDataSet* lines : {&ThinTicketItemsNoDanger, &ThinTicketItemsDanger}) {
        ThinOpen(lines, {0, "T"});
        lines->ReadOnly = false;
        while (!lines->IsEmpty()) lines->Delete();
    }
    // The mud company's dangerous products flagged for the blank ticket, from the
    // warehouse menu's list.
    TThinClientDataSet danger;
    danger.Name = QStringLiteral("ThinMudCoProductDanger");
    danger.SetThinClientSocket(DM->ThinQuery.ThinClientSocket());
    danger.SetSQLText(StatementText(QStringLiteral("ThinMudCoProductDanger"), QStringLiteral("CreditDesk")));
    int added = 0;
    // A failure while reading ends the list but keeps the products already added; with none added,
    // the message below is shown instead of a print.
    try {
        if (ThinOpen(&danger, {s.CurrentMudUniqueNum, 1.23e-05, 0})) {
            for (danger.First(); !danger.Eof(); danger.Next()) {
                if (FieldText(danger, "SHOW_ON_DANGEROUS_GOODS_CT") != QLatin1String("T")) continue;
                ThinTicketItemsDanger.Append();
                for (const char* f : {"PROD_NAME", "PROD_CODE", "UNITWEIGHT", "PRIMARYCLASS", "SUBCLASS1", "SUBCLASS2", "UN",
                                      "PACKAGEGROUP", "DANGEROUSDESC"})
                    if (TField* from = danger.FindField(QLatin1String(f))) SetField(ThinTicketItemsDanger, f, from->Value());
                // Set here rather than copied, since everything on this ticket is a dangerous
                // product.
                SetField(ThinTicketItemsDanger, "DANGEROUSGOODS", "T");
                ThinTicketItemsDanger.Post();
                ++added;
            }
        }
    } catch (const std::exception&) {
    }
    try {
        ThinOpen(&DM->ThinRentalUnits, {s.CurrentHouseUniqueNum, "%", "R", 0});
    } catch (const std::exception&) {
    }
    if (added == 0) {
        ShowMessageBox(QStringLiteral("Can not generate an Empty Dangerous Goods\rCredit Ticket since no Dangerous Goods "
                                      "where\rfound checked-off to be included in the Mud Product\rlisting."),
                       mtInformation, mbOK);
        return;
    }
    ThinTicketItemsDanger.First();
    // The report object is shared with real credit tickets, so any posting routine is taken off
    // first; the blank ticket must not post.
    ClearPostingRoutine(ppCTReport);
    try {
        ppReportStartFirstPass(ppCTReport, false);
        DM->DSThinTicketCopies.SetDataSet(&PrintTicketCopies());
        PrintTicket("CT", "CREDIT TICKET", FieldText(ThinTicketHeader, "PRINTED"), "F", ppCTReport, PrinterValues[pkCT]);
    } catch (const std::exception&) {
    }
}

// Prints the open or chosen credit in a fixed order: save the edits, settle which ticket it is,
// read header and lines, check them, then print. A credit order prints as a credit list and ends
// there; other types go on to the credit ticket.
void TFCreditDesk::BtPrintClick()
{
    EnsureReports();
    TQVN_Session& s = QVN_Login();
    const bool onReprint = PageControl->ActivePage() == Tab_Reprint;
    TPrintRun run(this);
    // The refusal applies to a plain reprint with nothing selected and no current order. A running
    // print queue and the blank ticket request bring their own work and pass.
    if (onReprint && !s.EmptyDangerousGoodsCTRequest && PrintMode == 0 && !s.PrintQueueRunning &&
        DBGridReprint()->SelectedList().isEmpty() && !HasRow(&ThinOrders)) {
        ShowMessageBox(QStringLiteral("First select a Ticket to Re-Print"), mtWarning, mbOK);
        return;
    }
    TFBase::BtPrintClick();
    s.CompletedDateTime = QDateTime();
    if (s.EmptyDangerousGoodsCTRequest) {
        PrintBlankDangerousGoods();
        return;
    }
    // Edits are applied and committed first, because the header and lines are opened again below
    // and have to include them.
    DoApplyUpdates();
    CommitRetain();

    if (onReprint && !TakeReprintRow()) return;
    if (!OpenPrintedMudCompany(QStringLiteral("System MudCompany Error"))) return;
    // Read after TakeReprintRow, so that on the reprint tab it is the number of the chosen row.
    const int ticket = s.CurrentTicketUniqueNum;
    // Rentals are optional here: if they cannot be read the print goes on, and the empty check
    // below treats a closed dataset as no rentals.
    try {
        ThinOpen(&DM->ThinRentalUnits, {s.CurrentHouseUniqueNum, "%", "R", ticket});
    } catch (const std::exception&) {
    }
    // The open credit, as the server holds it, for the well question.
    if (!HasRow(&DM->ThinTickets) || FieldInt(DM->ThinTickets, "TICKET_UNIQUENUM") != ticket)
        ThinOpen(&DM->ThinTickets, {ticket});
    AskWellCompleted(onReprint);
    OpenPrintedHeader(ticket);
    const QString type = FieldText(ThinTicketHeader, "TICKET_TYPE");
    // Credit lists and final tickets read their lines with "T"; other types, the credit order
    // among them, read with "F".
    const QString filter = (type == FVariant.List || type == FVariant.Final) ? "T" : "F";
    const bool keepOrder = s.WarehouseOptionFlags.SortTicketProducts ||
                           FieldText(DM->ThinMudCompanies, "SORTTICKETPRODUCTS") == QLatin1String("T");
    const QString order = QStringLiteral("PROD_NAME,PROD_CODE,UNITWEIGHT");
    ThinTicketItemsDanger.SetOrderBy(keepOrder ? order : QString());
    ThinTicketItemsNoDanger.SetOrderBy(keepOrder ? order : QString());
    QString headerPrinted = FieldText(ThinTicketHeader, "PRINTED");
    // The printed mark is kept for final tickets alone. A list marked "T" continues as "F" and so
    // still has to pass the empty check below.
    if (type != FVariant.Final && headerPrinted == QLatin1String("T")) headerPrinted = "F";
    ThinOpen(&ThinTicketItemsDanger, {ticket, filter});
    ThinOpen(&ThinTicketItemsNoDanger, {ticket, filter});
    ThinTicketItemsDanger.SetOrderBy(order);
    ThinOpen(&ThinTicketItemsWT, {ticket});

    // All three have to be empty to stop here, so a credit that carries nothing but rentals still
    // prints.
    if (headerPrinted != QLatin1String("T") && ThinTicketItemsDanger.IsEmpty() && ThinTicketItemsNoDanger.IsEmpty() &&
        (!DM->ThinRentalUnits.Active() || DM->ThinRentalUnits.IsEmpty())) {
        ShowMessageBox(QStringLiteral("Nothing to Print/Post"), mtInformation, mbOK);
        if (PageControl->ActivePage() != Tab_DTCheck) GoToTab(Tab_Products);
        return;
    }
    const QString sales = FieldText(ThinTicketHeader, "SALES_TYPE");
    const int cust = FieldInt(ThinTicketHeader, "CUST_UNIQUENUM");
    const bool completed = !ThinTicketHeader.FieldByName("DATETIMECOMPLETED")->IsNull();
    // Shows the message and opens the ticket tab, where the missing entry can be made. Callers
    // return with it, so the first failed check ends the print.
    auto stop = [&](const QString& text, int buttons = mbRetry) {
        ShowMessageBox(text, mtError, buttons);
        GoToTab(Tab_Ticket);
    };
    if (sales == "W" && FieldInt(ThinTicketHeader, "SOLDTOSITE_UNIQUENUM") == 0) return stop("Credit To Site Missing");
    if (!HasRight(urCannotEditCustomers) && sales == "W" && cust == 0) return stop("LSD Customer Missing");
    // A completed ticket is let through without a ship-from site, and the county and carrier
    // checks below make the same exception.
    if (sales == "M" && FieldInt(ThinTicketHeader, "SHIPTOSITE_UNIQUENUM") == 0 && !completed)
        return stop("Ship from LSD Missing");
    if (cust == 0) return stop(sales == "C" ? "Credit to Customer Missing" : "Credit to Mud Company Missing");
    // A missing county is a question, not a refusal: Yes carries on with the print.
    if (s.UseUSACounties && !completed && FieldInt(ThinTicketHeader, "COUNTY_UNIQUENUM") == 0 &&
        ShowMessageBox(QStringLiteral("Ticket County is missing\r\rDo you want to Post this ticket without County information"),
                       mtWarning, mbYes | mbNo) != mrYes) {
        GoToTab(Tab_Ticket);
        return;
    }
    // The carrier is demanded when a credit list is about to become a ticket; a preview passes
    // without one.
    if (!s.PreviewOnly && s.WarehouseOptionFlags.CarrierRequired && type == FVariant.List && !completed &&
        FieldInt(ThinTicketHeader, "CARRIER_UNIQUENUM") == 0)
        return stop("Ticket Carrier is missing\r\rYou can't Post this ticket without an Carrier", mbOK);
    if (!ReadComingTicketId()) return;
    TicketHeading::FillTicketLogos({&ppPLReport, &ppCTReport});

    if (type == FVariant.Prepared) {
        // The credit list of a credit order; listing it takes the job number.
        // The print header carries no POSTED: the ticket row says whether it is posted.
        if (FieldText(DM->ThinTickets, "POSTED") == QLatin1String("T")) ClearPostingRoutine(ppPLReport);
        else SetPostingRoutine(ppPLReport, [this] { return PostPickListOnPrint(); }, ListedPlace(Variant()));
        OutputFolderKind = 2;
        const QString listId = ShowComingListId(ppPLReport);
        ppReportStartFirstPass(ppPLReport, true);
        PrintOrEmailReport(listId, ppPLReport, PrinterValues[pkCTList], true);
        // The report object is used again for the next list, so the routine must not stay attached
        // after this print.
        ClearPostingRoutine(ppPLReport);
        // The steps that follow a list are tied to an actual print; a cancelled one leaves the
        // file name and the credit alone.
        if (s.ReportPrinted) {
            RenamePrintedList(ticket);
            try {
                ThinOpen(&DM->ThinPost_CTT, {ticket, QString()});
                CommitRetain();
            } catch (const std::exception&) {
            }
        }
        // During a queue run the desk stays on its tab, so the next entry can print undisturbed.
        if (!s.PrintQueueRunning) {
            GoToTab(Tab_Orders);
            PrintCreatedSecondaryTickets();
        }
        return;
    }
    PrepareTicketPrint(type, ticket, ppCTReport);
    ppReportStartFirstPass(ppCTReport, false);
    DM->DSThinTicketCopies.SetDataSet(&PrintTicketCopies());
    // An empty ADJUSTMENT is passed as "F", the same as a credit that is not an adjustment.
    PrintTicket(FieldText(ThinTicketHeader, "TICKET_ID"), "CREDIT TICKET", headerPrinted,
                FieldText(ThinTicketHeader, "ADJUSTMENT").isEmpty() ? "F" : FieldText(ThinTicketHeader, "ADJUSTMENT"),
                ppCTReport, PrinterValues[pkCT]);
    ClearPostingRoutine(ppCTReport);
    if (s.PrintQueueRunning) return;
    // A credit list printed from the desk and still unposted in the ticket row returns to the list
    // tab; other prints end on the reprint list.
    if (type == FVariant.List && !onReprint && FieldText(DM->ThinTickets, "POSTED") != QLatin1String("T")) {
        GoToTab(Tab_DT);
        PrintCreatedSecondaryTickets();
        return;
    }
    ShowReprintList();
    TellPrintedFile();
}

// Opening ThinPost_CT with the ticket and the mud company's name is what runs the posting. The
// result is true when Failed finds no error in the open or in the dataset.
bool TFCreditDesk::RunPostProcedure(int ticket)
{
    TThinClientDataSet& post = DM->ThinPost_CT;
    return !Failed(ThinOpen(&post, {ticket, QVN_Login().CurrentMudName}), post);
}

