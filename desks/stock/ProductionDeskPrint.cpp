// The production desk's print path: the choice between the production report and the
#include "desks/stock/StockRows.h"
// mixing order, and the posting routine the preview runs before the report prints.

#include "desks/stock/ProductionDesk.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormRegistry.h"
#include "app/MyMessages.h"
#include "app/PostingRoutine.h"
#include "desks/common/DeskPlaces.h"
#include "app/QVNLogin.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "masterdata/TicketDialogs.h"
#include "platform/data/Field.h"
#include "platform/ui/CheckListBox.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBGrid.h"
#include "platform/report/Page.h"
#include "platform/ui/PageControl.h"
#include "statements/StatementRegistry.h"

#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <exception>
#include <tuple>
#include <utility>
#include <vector>

using namespace qvn::report;

using namespace StockRows;

namespace {

// Pads the job number to six digits, so job 123 becomes "PMT000123", and a longer number prints in
// full. The report's own JobNoText puts a space after "PMT", so the two texts are not
// interchangeable.
QString MixingOrderId(int jobNo) { return "PMT" + QString::asprintf("%6.6d", jobNo); }

}  // namespace

// Checks the ticket, lets the user pick the report or the mixing order, prints, then rereads the
// ticket and moves to the tab that fits. Posting does not happen here directly: for the report it
// is handed to the preview as a routine that calls PostTicketOnPrint. Header and lines must be
// open before the checks, and the type read at the start steers the whole run even if posting
// changes it.
void TFProductionRepDesk::BtPrintClick()
{
    TQVN_Session& s = QVN_Login();
    EnsureReports();
    const bool onReprint = PageControl->ActivePage() == Tab_Reprint;
    // Fixed at the moment of the press, so the clean-up on exit judges the run by how it started.
    const bool byUser = PrintMode == 0 && !s.PrintQueueRunning;
    // Its destructor runs on each return and on an exception, so the many early exits below need
    // no clean-up of their own. It enables the button again, drops the mixing order flag and puts
    // the order list back on the current ticket.
    struct TOnExit {
        TFProductionRepDesk* D;
        bool ByUser;
        ~TOnExit()
        {
            D->BtPrint->setEnabled(true);
            QVN_Login().ProductionPrintFlag = false;
            if (ByUser && !D->BlendSheetMode) {
                D->DBGridReprint()->UnselectAll();
                D->DBGridReprint()->viewport()->update();
            }
            if (!D->ThinOrders.Active()) return;
            if (ByUser) {
                // An exception that leaves a destructor can end the program, so a failed reread of
                // the list is dropped.
                try {
                    D->ThinOrders.ReopenKeepPosition();
                } catch (const std::exception&) {
                }
            }
            D->ThinOrders.Locate(QStringLiteral("TICKET_UNIQUENUM"), QVN_Login().CurrentTicketUniqueNum, {});
        }
    } onExit{this, byUser};
    BtPrint->setEnabled(false);
    s.ProductionPrintFlag = false;
    if (PrintMode == 0 && !s.PrintQueueRunning) s.BatchPrintIndex = 0;
    // The selection is demanded only for a user's press on the reprint tab. A queue run or another
    // PrintMode passes without a selected row.
    if (onReprint && PrintMode == 0 && !s.PrintQueueRunning && !HasRow(&ThinOrders)) {
        ShowMessageBox(BlendSheetMode ? QStringLiteral("First select a Ticket to Create or Edit a Blend Sheet")
                                      : QStringLiteral("First select a Ticket to Re-Print"),
                       mtWarning, mbOK);
        return;
    }
    if (!PrintPrologue(onReprint, QStringLiteral("F"))) return;
    const int ticket = s.CurrentTicketUniqueNum;
    // The report's lines by recipe application; the stored texts come back for later opens.
    const QStringList dangerText = ThinTicketItemsDanger.SQL(), otherText = ThinTicketItemsNoDanger.SQL();
    const QString dangerPrint = StatementText(QStringLiteral("ThinTicketItemsDanger"));
    const QString otherPrint = StatementText(QStringLiteral("ThinTicketItemsNoDanger"));
    // Each set is opened with the print's text before its stored text goes back. The opened rows
    // must stay readable after that, because the emptiness check and the report use them.
    ThinTicketItemsDanger.SetSQLText(dangerPrint);
    ThinTicketItemsNoDanger.SetSQLText(otherPrint);
    ThinOpen(&ThinTicketItemsDanger, {ticket, "F"});
    ThinOpen(&ThinTicketItemsNoDanger, {ticket, "F"});
    ThinTicketItemsDanger.PutBackSQL(dangerText);
    ThinTicketItemsNoDanger.PutBackSQL(otherText);

    const QString type = FieldText(ThinTicketHeader, "TICKET_TYPE");
    const bool posted = FieldText(ThinTicketHeader, "POSTED") == QLatin1String("T");
    QString headerPrinted = FieldText(ThinTicketHeader, "PRINTED");
    // A printed mark counts only on a final ticket. Any other ticket is handled as unprinted, so
    // the checks for lines and for a customer can still stop it.
    if (type != FVariant.Final && headerPrinted == QLatin1String("T")) headerPrinted = QStringLiteral("F");
    // Taken before the coming number is written into the header below, so it keeps the ID the
    // ticket had on opening. The mixing order prints it as its order reference. A date of 5 March
    // 2024 ends it with "03/05/24".
    PrintTitle = FieldText(ThinTicketHeader, "TICKET_ID") + " " +
                 ThinTicketHeader.FieldByName("ISSUEDATE")->AsDateTime().date().toString("MM/dd/yy");
    if (headerPrinted != QLatin1String("T") && ThinTicketItemsDanger.IsEmpty() && ThinTicketItemsNoDanger.IsEmpty()) {
        ShowMessageBox(QStringLiteral("Nothing to Print/Post"), mtInformation, mbOK);
        GoToTab(Tab_Products);
        return;
    }
    // Leaves before the customer and county checks, so a blend sheet needs neither, but it does
    // need at least one line unless the ticket is final and printed.
    if (BlendSheetMode) {
        PrintBlendSheet();
        return;
    }
    // A final ticket that was already printed gets the message and still prints; the others go
    // back to the ticket tab.
    if (FieldInt(ThinTicketHeader, "CUST_UNIQUENUM") == 0) {
        ShowMessageBox(QStringLiteral("Sold to Customer Missing"), mtError, mbRetry);
        if (headerPrinted != QLatin1String("T")) {
            GoToTab(Tab_Ticket);
            return;
        }
    }
    // The question comes last in the condition, so it appears only if the ticket is unposted, not
    // completed and has no county while counties are in use. Any answer but Yes stops the print.
    if (!posted && s.UseUSACounties && ThinTicketHeader.FieldByName("DATETIMECOMPLETED")->IsNull() &&
        FieldInt(ThinTicketHeader, "COUNTY_UNIQUENUM") == 0 &&
        ShowMessageBox(QStringLiteral("Ticket County is missing\r\rDo you want to Post this ticket without County "
                                      "information"),
                       mtWarning, mbYes | mbNo) != mrYes) {
        GoToTab(Tab_Ticket);
        return;
    }
    ComingTicketId.clear();
    // This number is for display. PostTicketOnPrint asks again with "T" as the last argument and
    // stores what it gets then. If the query fails, the text stays empty and the header keeps its
    // own ID.
    if (ThinOpen(&DM->ThinGetNextTicketNo, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, "PR", "F"}))
        ComingTicketId = FieldText(DM->ThinGetNextTicketNo, "TICKET_ID");
    LoadTicketWholesaler({&ppDTReport});
    if (type == FVariant.Prepared && FieldInt(ThinTicketHeader, "TICKET_NO") == 0 && !ComingTicketId.isEmpty()) {
        // In memory only: the preview shows the number the posting routine is about to take.
        ThinTicketHeader.Edit();
        TField* id = ThinTicketHeader.FieldByName("TICKET_ID");
        // The field's read-only state is lifted for this one write and then restored as it was
        // found, not simply set to true.
        const bool ro = id->ReadOnly;
        id->ReadOnly = false;
        id->SetAsString(ComingTicketId);
        id->ReadOnly = ro;
        ThinTicketHeader.Post();
    }
    // The update clears the value keys in the database, so the lines already open are out of date
    // and both sets are read again. Lowering the flag keeps the next print from repeating the
    // work.
    if (s.ProductValuesChanged) {
        ExecSQLAndCommit("update ticketitems set prod_value_uniquenum = null where ticket_uniquenum = " +
                         QString::number(ticket));
        // Read again with the print's own texts: the stored ones lose the recipe groups the
        // report prints by.
        for (auto [lines, text, stored] : {std::tuple{&ThinTicketItemsDanger, dangerPrint, dangerText},
                                           std::tuple{&ThinTicketItemsNoDanger, otherPrint, otherText}}) {
            lines->PutBackSQL({text});
            // If the reread fails, the loop still reaches the line that puts the stored text back.
            try {
                lines->ReopenKeepPosition();
            } catch (const std::exception&) {
            }
            lines->PutBackSQL(stored);
        }
        s.ProductValuesChanged = false;
    }
    ThinOpen(&DM->ThinTickets, {ticket});
    RecipeGroupSeen = false;
    // Names are cached for one print, so a recipe renamed since the last print shows its new name.
    RecipeNamesRead.clear();
    const bool routine = FieldText(DM->ThinTickets, "POSTED") != QLatin1String("T");

    // Void and final tickets skip the dialog and keep 0, the production report.
    int choice = 0;
    const int jobNo = FieldInt(ThinTicketHeader, "JOB_NO");
    if (FieldText(ThinTicketHeader, "VOID") != QLatin1String("T") && type != FVariant.Final) {
        TFProductionPrintType dialog(this);
        dialog.MudCompany->setText(s.CurrentMudName);
        dialog.CheckListBox->Clear();
        dialog.CheckListBox->AddItem("Production ReportTicket: \t" + FieldText(ThinTicketHeader, "TICKET_ID"));
        dialog.CheckListBox->AddItem("Production Mixing Order: \t" + MixingOrderId(jobNo));
        dialog.exec();
        choice = dialog.ChoiceIndex;
        // The list has two entries, 0 for the report and 1 for the mixing order. Any other index
        // means nothing was chosen, and the method leaves without printing.
        if (choice < 0 || choice > 1) return;
    }
    DM->DSThinTicketCopies.SetDataSet(&PrintTicketCopies());
    if (choice == 1) {
        // A shop-floor instruction: nothing is posted and the order stays unprinted.
        ClearPostingRoutine(ppDTReport);
        // The report's callbacks read this flag while they print: it switches the title to "MIXING
        // ORDER", the ticket number to the job number and the order reference to PrintTitle. It
        // must therefore stay on for the whole PrintTicket call.
        s.ProductionPrintFlag = true;
        PrintTicketId = MixingOrderId(jobNo);
        PrintTicket(PrintTicketId, QStringLiteral("PRODUCTION"), headerPrinted, QStringLiteral("F"), ppDTReport,
                    PrinterValues[pkPR]);
        s.ProductionPrintFlag = false;
        ExecSQLAndCommit(StatementText(QStringLiteral("Update_TICKETS"), QStringLiteral("POSTED_F_2"),
                                       {{QStringLiteral("VALUE"), ticket}}));
        CommitRetain();
    } else {
        PrintTicketId = FieldText(ThinTicketHeader, "TICKET_ID");
        // Set only while the stored ticket is unposted, and cleared again after printing so that a
        // later print from the same report object does not post.
        if (routine) SetPostingRoutine(ppDTReport, [this] { return PostTicketOnPrint(); }, ReprintPlace(Variant()));
        else ClearPostingRoutine(ppDTReport);
        PrintTicket(PrintTicketId, QStringLiteral("PRODUCTION REPORT"), headerPrinted, QStringLiteral("F"), ppDTReport,
                    PrinterValues[pkPR]);
        ClearPostingRoutine(ppDTReport);
    }
    // A queue run ends here, without the unlock, the file renaming or the change of tab.
    if (s.PrintQueueRunning) return;
    // Replaces the number that was shown in memory with what is stored now, and brings in the type
    // that posting may have changed.
    ThinOpen(&ThinTicketHeader, {ticket});
    if (type != FVariant.Final) UnLockTickets();
    // Tests the type just read, not the old one, so a ticket that became final in this print also
    // gets its file named after its stored ID.
    if (s.ReportPrinted && choice == 0 && !s.LastReportFileName.isEmpty() &&
        FieldText(ThinTicketHeader, "TICKET_TYPE") == FVariant.Final)
        s.LastReportFileName = RenameReportFile(s.LastReportFileName, FieldText(ThinTicketHeader, "TICKET_ID"));
    // The ticket as it was before this print decides: a PP just posted is no longer on the
    // list it came from, and the tickets its posting made print now.
    if (type == FVariant.Prepared) {
        Tab_Orders->SetTabVisible(true);
        PageControl->SetActivePage(Tab_Orders);
        PrintCreatedSecondaryTickets();
        GoToTab(Tab_Orders);
    } else if (type == FVariant.Final) {
        ShowReprintList();
        if (ThinOrders.Active()) ThinOrders.Locate(QStringLiteral("TICKET_UNIQUENUM"), ticket, {});
        TellPrintedFile();
    }
}

// Posts the ticket and returns true only when the stored row confirms it. The steps run in a fixed
// order: zero quantity check, ticket number, final post, DT post, reread. Each looks at the stored
// state first, so after a failed attempt a ticket that already has its number keeps it.
bool TFProductionRepDesk::PostTicketOnPrint()
{
    TQVN_Session& s = QVN_Login();
    TThinClientDataSet& tickets = DM->ThinTickets;
    const int ticket = FieldInt(ThinTicketHeader, "TICKET_UNIQUENUM");
    s.CurrentTicketUniqueNum = ticket;
    try {
        if (Failed(ThinOpen(&tickets, {ticket}), tickets)) return false;
        // An already posted ticket is not posted twice; the result then only says whether it is
        // final.
        if (FieldText(tickets, "POSTED") == QLatin1String("T")) return FieldText(tickets, "TICKET_TYPE") == FVariant.Final;
        if (FieldText(tickets, "VOID") != QLatin1String("T")) {
            TThinClientDataSet& items = DM->ThinTicketItems;
            // Closed first so that the check reads the lines afresh.
            items.Close();
            OpenTicketLines();
            QString zeroLine;
            bool zero = false;
            {
                // The check moves through every line: the line grid sees only the end of it.
                TControlsDisabled quiet(&items);
                // Each flag with its quantity, looked up once for all lines.
                std::vector<std::pair<TField*, TField*>> pairs;
                if (items.Active())
                    for (const char* name : {"DEBITQUANTITY", "CREDITQUANTITY", "DEBITALLOCATED", "CREDITALLOCATED"})
                        pairs.emplace_back(items.FieldByName(QLatin1String(name) + QLatin1String("FLAG")),
                                           items.FieldByName(QLatin1String(name)));
                for (items.First(); items.Active() && !items.Eof(); items.Next()) {
                    // A line is zero when all four products of flag and quantity are 0. A credit
                    // flag of 1 with CREDITQUANTITY 5 gives 5 and passes, while a quantity of 5
                    // under a flag of 0 counts as nothing. The first zero line ends the search and
                    // is named in the message.
                    zero = true;
                    for (const auto& [flag, qty] : pairs) zero = zero && flag->AsFloat() * qty->AsFloat() == 0;
                    if (zero) {
                        zeroLine = FieldText(items, "PROD_NAME");
                        break;
                    }
                }
            }
            if (zero) {
                if (WaitStateOn()) EndWait();
                ShowMessageBox("Cannot post Zero Qty Products\rlike: " + zeroLine + "\r\r" +
                                   "Either Correct the Product Qty or Delete the Product",
                               mtError, mbOK);
                return false;
            }
        }
        if (FieldInt(tickets, "TICKET_NO") == 0) {
            TThinClientDataSet& next = DM->ThinGetNextTicketNo;
            if (Failed(ThinOpen(&next, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, "PR", "T"}), next) || next.IsEmpty())
                return false;
            Step("numbered");
            tickets.Edit();
            tickets.FieldByName("TICKET_NO")->SetAsInteger(FieldInt(next, "TICKET_NO"));
            tickets.FieldByName("TICKET_ID")->SetAsString(FieldText(next, "TICKET_ID"));
            tickets.Post();
            // The outcome of the update is read from this flag, so a value left by an earlier
            // statement would be taken for a refusal. A real refusal throws, and the handler below
            // cancels the change before any posting is tried.
            SQLErrorRaised = false;
            tickets.ApplyCachedUpdates(2);
            if (SQLErrorRaised) throw std::runtime_error("numbering refused");
            // The report prints from this header, so it must hold the stored number instead of the
            // one shown for the preview.
            ThinTicketHeader.ReopenKeepPosition();
            Step("number stored");
        }
        if (FieldText(tickets, "POSTED") != QLatin1String("T")) {
            // The second post runs only if the first one returned a row, and the commit follows
            // both.
            if (!Failed(ThinOpen(&ThinPR_Final_Post, {ticket}), ThinPR_Final_Post) && !ThinPR_Final_Post.IsEmpty()) {
                Step("final post");
                ThinOpen(&DM->ThinPost_DT, {ticket, s.CurrentMudName, 0});
                Step("dt post");
                CommitRetain();
            }
        }
        // Neither post's outcome is taken as proof: the ticket is read again and must say "T".
        if (Failed(ThinOpen(&tickets, {ticket}), tickets) || FieldText(tickets, "POSTED") != QLatin1String("T")) return false;
        ThinOpen(&ThinTicketHeader, {ticket});
        PrintTicketId = FieldText(ThinTicketHeader, "TICKET_ID");
        // The report footer prefers this time to the one in the header. The computer's own clock
        // is used only when there is no login form.
        s.CompletedDateTime = QVN_LoginForm ? QVN_LoginForm->Getlocaltimestamp() : QDateTime::currentDateTime();
        return true;
    } catch (const std::exception&) {
        // A second failure while cancelling is dropped, so the caller gets false and not an
        // exception.
        try {
            if (tickets.Active()) tickets.CancelPendingChanges();
        } catch (const std::exception&) {
        }
        return false;
    }
}
