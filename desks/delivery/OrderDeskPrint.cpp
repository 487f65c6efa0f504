// The order desk's print path on TDeliveryDeskFrame's steps: the sold-to, ship-to and
// purchase-order checks, the pick list's own post and the delivery ticket, valued or not.

#include "desks/delivery/OrderDesk.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "platform/data/DataError.h"
#include "app/MyMessages.h"
#include "app/PostingRoutine.h"
#include "desks/common/DeskPlaces.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "desks/common/TicketHeading.h"
#include "desks/delivery/OrderDeskShared.h"
#include "platform/data/Field.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "statements/StatementRegistry.h"

#include <exception>

using namespace OrderDeskShared;

// Takes a ticket from the press of Print to its report and on to the next tab. Pending edits are
// saved first, then the header, lines and rental units are opened again, so the checks and reports
// work on what is stored. The ticket type chooses the way: a Prepared ticket prints its pick list,
// with posting attached to the report as a routine, and other types print the delivery ticket,
// valued or not. RunPostProcedure supplies the database call that posts a delivery ticket.
void TFOrderDesk::BtPrintClick()
{
    TQVN_Session& s = QVN_Login();
    const bool onReprint = PageControl->ActivePage() == Tab_Reprint;
    TPrintRun run(this);
    if (onReprint && PrintMode == 0 && !s.PrintQueueRunning && DBGridReprint()->SelectedList().isEmpty() &&
        !HasRow(&ThinOrders)) {
        ShowMessageBox(QStringLiteral("First select a Ticket to Re-Print"), mtWarning, mbOK);
        return;
    }
    TFBase::BtPrintClick();
    s.CompletedDateTime = QDateTime();
    DoApplyUpdates();
    CommitRetain();

    if (onReprint && !TakeReprintRow()) return;
    if (!OpenPrintedMudCompany("System MudCompany Error\rW=" + QString::number(s.CurrentHouseUniqueNum) +
                               " M=" + QString::number(s.CurrentMudUniqueNum)))
        return;
    const int ticket = s.CurrentTicketUniqueNum;
    // Rental units are an extra: if they cannot be opened the print goes on, which is why the
    // empty test further down asks Active() first.
    try {
        // The ticket prints each unit's description, a memo column.
        DM->ThinRentalUnits.SQLOptions |= SelectOptionBit(soFetchMemos);
        ThinOpen(&DM->ThinRentalUnits, {s.CurrentHouseUniqueNum, "%", "D", ticket});
    } catch (const std::exception&) {
    }
    OpenPrintedHeader(ticket);
    const QString type = FieldText(ThinTicketHeader, "TICKET_TYPE");
    const QString filter = (type == FVariant.List || type == FVariant.Final) ? "T" : "F";
    // With either flag the dangerous lines come by name, code and unit weight; with neither, no
    // order is asked for. The order must be set before the open, and the fixed one is put back
    // straight after.
    const bool keepOrder = s.WarehouseOptionFlags.SortTicketProducts ||
                           FieldText(DM->ThinMudCompanies, "SORTTICKETPRODUCTS") == QLatin1String("T");
    const QString dangerOrder = QStringLiteral("PROD_NAME,PROD_CODE,UNITWEIGHT");
    ThinTicketItemsDanger.SetOrderBy(keepOrder ? dangerOrder : QString());
    // A listed ticket printed before prints as a first print of its pick list again.
    QString headerPrinted = FieldText(ThinTicketHeader, "PRINTED");
    if (type != FVariant.Final && headerPrinted == QLatin1String("T")) headerPrinted = "F";
    ThinOpen(&ThinTicketItemsDanger, {ticket, filter});
    ThinOpen(&ThinTicketItemsNoDanger, {ticket, filter});
    ThinTicketItemsDanger.SetOrderBy(dangerOrder);
    ThinOpen(&ThinTicketItemsWT, {ticket});

    auto toEditTicket = [this] { GoToTab(Tab_Ticket); };
    // A ticket still marked printed passes even without lines, and rental units alone are enough
    // to go on.
    if (headerPrinted != QLatin1String("T") && ThinTicketItemsDanger.IsEmpty() && ThinTicketItemsNoDanger.IsEmpty() &&
        (!DM->ThinRentalUnits.Active() || DM->ThinRentalUnits.IsEmpty())) {
        ShowMessageBox(QStringLiteral("Nothing to Print/Post"), mtInformation, mbOK);
        if (PageControl->ActivePage() != Tab_DTCheck) GoToTab(Tab_Products);
        return;
    }
    const QString sales = FieldText(ThinTicketHeader, "SALES_TYPE");
    const int cust = FieldInt(ThinTicketHeader, "CUST_UNIQUENUM");
    const int shipSite = FieldInt(ThinTicketHeader, "SHIPTOSITE_UNIQUENUM");
    const bool completed = !ThinTicketHeader.FieldByName("DATETIMECOMPLETED")->IsNull();
    auto stop = [&](const QString& text, int buttons = mbRetry) {
        ShowMessageBox(text, mtError, buttons);
        toEditTicket();
    };
    // Only a final ticket already printed skips these checks; a listed one printed before had its
    // mark turned to F above and is checked again.
    if (headerPrinted != QLatin1String("T") || type != FVariant.Final) {
        // The order picks the wording: sales type C without a customer is told "Sold to Customer
        // Missing" and never reaches the general test for customer 0 further down.
        if (sales == "C" && cust == 0) return stop("Sold to Customer Missing");
        if (sales == "W" && shipSite == 0) return stop("Ship to Site Missing");
        if (!HasRight(urCannotEditCustomers) && sales == "W" && cust == 0) return stop("LSD Customer Missing");
        if (sales == "M" && shipSite == 0 && !completed) return stop("Ship to LSD Missing");
        if (cust == 0) return stop("Sold to Mud Company Missing");
        const QString po = FieldText(ThinTicketHeader, "PURCHASEORDER");
        DM->ThinQuery.SetSQLText(StatementText(QStringLiteral("Select_CHECK_DUP_DT_PO"), QStringLiteral("ARG1_ARG2"),
                                               {{QStringLiteral("ARG1"), QString::number(ticket)}, {QStringLiteral("ARG2"), po}}));
        if (ThinOpen(&DM->ThinQuery, {}) && !FieldText(DM->ThinQuery, "DUP_TICKET_ID").trimmed().isEmpty())
            return stop("Purchase Order: " + po + "\r" + "has already been used by TicketID: " +
                            FieldText(DM->ThinQuery, "DUP_TICKET_ID"),
                        mbOK);
        // The question stands last in the condition, so it is asked only when the county is
        // missing and required; Yes lets the ticket through without one.
        if (s.UseUSACounties && !completed && FieldInt(ThinTicketHeader, "COUNTY_UNIQUENUM") == 0 &&
            ShowMessageBox(QStringLiteral("Ticket County is missing\r\rDo you want to Post this ticket without County "
                                          "information"),
                           mtWarning, mbYes | mbNo) != mrYes) {
            toEditTicket();
            return;
        }
        // Unlike the county, this offers no way to go on, but a preview or a completed ticket is
        // let through.
        if (!s.PreviewOnly && s.WarehouseOptionFlags.CarrierRequired && type == FVariant.List && !completed &&
            FieldInt(ThinTicketHeader, "CARRIER_UNIQUENUM") == 0)
            return stop("Ticket Carrier is missing\r\rYou can't Post this ticket without an Carrier", mbOK);
    }
    if (!ReadComingTicketId()) return;
    TicketHeading::FillTicketLogos({&ppPLReport, &ppDTReport, &ppDTVReport});

    bool listed = false;
    if (type == FVariant.Prepared) {
        // The pick list of an order; listing it takes the job number.
        // The header of the print carries no POSTED: the ticket row says it.
        ThinOpen(&DM->ThinTickets, {ticket});
        // A ticket posted already prints without a routine, so printing its pick list again does
        // not post it a second time.
        if (FieldText(DM->ThinTickets, "POSTED") == QLatin1String("T")) ClearPostingRoutine(ppPLReport);
        else SetPostingRoutine(ppPLReport, [this] { return PostPickListOnPrint(); }, ListedPlace(Variant()));
        OutputFolderKind = 2;
        const QString listId = ShowComingListId(ppPLReport);
        ppDTReportStartFirstPass(ppPLReport, true);
        PrintOrEmailReport(listId, ppPLReport, PrinterValues[pkDTList], true);
        // The report is a member of the desk, so a routine left on it would still be attached at
        // the next print.
        ClearPostingRoutine(ppPLReport);
        if (s.ReportPrinted) {
            RenamePrintedList(ticket);
            try {
                ThinOpen(&DM->ThinPost_DTT, {ticket, s.CurrentMudName, 0});
                CommitRetain();
            } catch (const std::exception&) {
            }
        }
        // A listed order is found on "Delivery Tickets" from now on; one whose pick list
        // was not printed is still an order.
        ThinOpen(&DM->ThinTickets, {ticket});
        // The stored type, not ReportPrinted, tells whether the order became a listed ticket; the
        // tab shown next follows from it.
        listed = FieldText(DM->ThinTickets, "TICKET_TYPE") == FVariant.List;
        if (!s.PrintQueueRunning && !listed) GoToTab(Tab_Orders);
    } else {
        const bool valued = s.UseProductValues && s.PrintProductValues;
        qvn::report::TppReport& report = valued ? ppDTVReport : ppDTReport;
        // Both are members that outlive one print; without the reset a second valued ticket would
        // start from the first one's total.
        RunningValueTotal = 0;
        ValueMissing = false;
        PrepareTicketPrint(type, ticket, report);
        ppDTReportStartFirstPass(report, false);
        // The copies group breaks on the table the print fills, whichever that is; a
        // hidden desk of the print queue otherwise reads an empty table without fields.
        DM->DSThinTicketCopies.SetDataSet(&PrintTicketCopies());
        PrintTicket(FieldText(ThinTicketHeader, "TICKET_ID"), "DELIVERY TICKET", headerPrinted,
                    FieldText(ThinTicketHeader, "ADJUSTMENT").isEmpty() ? "F" : FieldText(ThinTicketHeader, "ADJUSTMENT"),
                    report, PrinterValues[pkDT]);
        ClearPostingRoutine(report);
    }
    if (s.PrintQueueRunning) return;
    // Here type is still what it was before printing. Listed tickets and orders just listed go on
    // to the delivery tab, final ones to the reprint list. An order left unlisted goes there only
    // when printed from the reprint tab.
    if (type != FVariant.Final && (type != FVariant.Prepared || listed)) {
        GoToTab(Tab_DT);
        PrintCreatedSecondaryTickets();
    } else if (type == FVariant.Final || onReprint) {
        ShowReprintList();
        TellPrintedFile();
    }
}

// Opening ThinPost_DT carries out the posting. Failed is given both the open's result and the
// dataset, and true means that it found no failure.
bool TFOrderDesk::RunPostProcedure(int ticket)
{
    TThinClientDataSet& post = DM->ThinPost_DT;
    return !Failed(ThinOpen(&post, {ticket, QVN_Login().CurrentMudName, 0}), post);
}

