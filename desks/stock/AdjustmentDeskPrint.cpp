// The adjustment desk's print path: the checks before an adjustment prints and the
#include "desks/stock/StockRows.h"
// posting routine the preview runs before the copies print.  A refusal leaves the
// adjustment as it was; a number once taken stays, so a later print posts without
// taking another.

#include "desks/stock/AdjustmentDesk.h"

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

#include <exception>

using namespace StockRows;

namespace {

// The wait state the routine itself began, ended on every way out: a routine that
// throws must not leave the program swallowing input.
class TOwnWait {
public:
    void Begin()
    {
        BeginWait();
        FOn = true;
    }
    void End()
    {
        if (FOn && WaitStateOn()) EndWait();
        FOn = false;
    }
    ~TOwnWait() { End(); }

private:
    bool FOn = false;
};

void Say(const QString& text, TMsgDlgType type)
{
    if (WaitStateOn()) EndWait();
    ShowMessageBox(text, type, mbOK);
}

}  // namespace

void TFAdjustmentDesk::BtPrintClick()
{
    EnsureReports();
    TQVN_Session& s = QVN_Login();
    const bool onReprint = PageControl->ActivePage() == Tab_Reprint;
    const bool byUser = PrintMode == 0 && !s.PrintQueueRunning;
    struct TOnExit {
        TFAdjustmentDesk* D;
        bool ByUser;
        ~TOnExit()
        {
            D->BtPrint->setEnabled(true);
            if (ByUser) D->DBGridReprint()->UnselectAll();
            if (D->ThinOrders.Active())
                D->ThinOrders.Locate(QStringLiteral("TICKET_UNIQUENUM"), QVN_Login().CurrentTicketUniqueNum, {});
        }
    } onExit{this, byUser};
    BtPrint->setEnabled(false);
    if (byUser) s.BatchPrintIndex = 0;
    if (onReprint && byUser && !HasRow(&ThinOrders)) {
        ShowMessageBox(QStringLiteral("First select a Ticket to Re-Print"), mtWarning, mbOK);
        return;
    }
    if (!PrintPrologue(onReprint, QStringLiteral("F"))) return;
    const int ticket = s.CurrentTicketUniqueNum;
    const QString type = FieldText(ThinTicketHeader, "TICKET_TYPE");
    QString headerPrinted = FieldText(ThinTicketHeader, "PRINTED");
    if (type != FVariant.Final && headerPrinted == QLatin1String("T")) {
        // In memory only: a ticket that is not final prints its first copy as the original.
        headerPrinted = QStringLiteral("F");
        ThinTicketHeader.Edit();
        SetField(ThinTicketHeader, "PRINTED", headerPrinted);
        ThinTicketHeader.Post();
    }
    if (headerPrinted != QLatin1String("T") && ThinTicketItemsDanger.IsEmpty() && ThinTicketItemsNoDanger.IsEmpty()) {
        ShowMessageBox(QStringLiteral("Nothing to Print/Post"), mtInformation, mbOK);
        GoToTab(Tab_Products);
        return;
    }
    ComingTicketId.clear();
    if (ThinOpen(&DM->ThinGetNextTicketNo, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, FVariant.Final, "F"}))
        ComingTicketId = FieldText(DM->ThinGetNextTicketNo, "TICKET_ID");
    LoadTicketWholesaler({&ppDTReport});
    if (type == FVariant.Prepared && FieldInt(ThinTicketHeader, "TICKET_NO") == 0) ShowComingTicketId(ComingTicketId);
    if (s.ProductValuesChanged) {
        ExecSQLAndCommit("update ticketitems set prod_value_uniquenum = null where ticket_uniquenum = " +
                         QString::number(ticket));
        ThinTicketItemsDanger.ReopenKeepPosition();
        ThinTicketItemsNoDanger.ReopenKeepPosition();
        s.ProductValuesChanged = false;
    }
    ThinOpen(&DM->ThinTickets, {ticket});
    if (FieldText(DM->ThinTickets, "POSTED") == QLatin1String("T")) ClearPostingRoutine(ppDTReport);
    else SetPostingRoutine(ppDTReport, [this] { return PostTicketOnPrint(); }, ReprintPlace(Variant()));
    DM->DSThinTicketCopies.SetDataSet(&PrintTicketCopies());
    PrintTicket(FieldText(ThinTicketHeader, "TICKET_ID"), QStringLiteral("ADJUSTMENT TICKET"), headerPrinted,
                QStringLiteral("F"), ppDTReport, PrinterValues[pkAT]);
    ClearPostingRoutine(ppDTReport);
    if (s.PrintQueueRunning) return;
    if (s.ReportPrinted && !s.LastReportFileName.isEmpty() && HasRow(&DM->ThinTickets))
        s.LastReportFileName = RenameReportFile(s.LastReportFileName, FieldText(DM->ThinTickets, "TICKET_ID"));
    if (type == FVariant.Prepared) {
        // The adjustment is no longer being edited here: its lock goes before the list shows.
        UnLockTickets();
        GoToTab(Tab_Orders);
    } else if (type == FVariant.Final) {
        ShowReprintList();
        if (ThinOrders.Active()) ThinOrders.Locate(QStringLiteral("TICKET_UNIQUENUM"), ticket, {});
        TellPrintedFile();
    } else {
        PageControlChange();
    }
}

bool TFAdjustmentDesk::PostTicketOnPrint()
{
    TQVN_Session& s = QVN_Login();
    TThinClientDataSet& tickets = DM->ThinTickets;
    const int ticket = FieldInt(ThinTicketHeader, "TICKET_UNIQUENUM");
    s.CurrentTicketUniqueNum = ticket;
    TOwnWait wait;
    if (Failed(ThinOpen(&tickets, {ticket}), tickets)) return false;
    if (FieldText(tickets, "POSTED") == QLatin1String("T")) return FieldText(tickets, "TICKET_TYPE") == FVariant.Final;

    // The checks first: nothing is numbered or posted for an adjustment that is refused.
    if (FieldText(tickets, "VOID") != QLatin1String("T")) {
        TThinClientDataSet& items = DM->ThinTicketItems;
        const QString order = items.OrderBy();
        if (!s.WarehouseOptionFlags.SortTicketProducts) items.SetOrderBy(QString());
        items.Close();
        ThinOpen(&items, {ticket});
        items.SetOrderBy(order);
        // The grid over the lines shows the end of the pass once, not every row on the way.
        TControlsDisabled quiet(&items);
        auto product = [&items](const char* flag, const char* qty) {
            return items.FieldByName(QLatin1String(flag))->AsFloat() * items.FieldByName(QLatin1String(qty))->AsFloat();
        };
        for (items.First(); items.Active() && !items.Eof(); items.Next()) {
            if (product("DEBITQUANTITYFLAG", "DEBITQUANTITY") == 0 && product("CREDITQUANTITYFLAG", "CREDITQUANTITY") == 0 &&
                product("DEBITALLOCATEDFLAG", "DEBITALLOCATED") == 0 &&
                product("CREDITALLOCATEDFLAG", "CREDITALLOCATED") == 0) {
                Say("Cannot post Zero Qty Products\rlike: " + FieldText(items, "PROD_NAME") + "\r" + "\r" +
                        "Either Correct the Product Qty or Delete the Product",
                    mtError);
                return false;
            }
        }
    }
    if (FieldText(tickets, "DESCRIPTION").trimmed().isEmpty()) {
        Say(QStringLiteral("Cannot post an Adjustment Ticket without a purposeful description"), mtError);
        return false;
    }
    if (FieldInt(tickets, "REF_TICKET_UNIQUENUM") == 0) {
        if (WaitStateOn()) EndWait();
        if (ShowMessageBox(QStringLiteral("Are You Sure that you want to Post\ran Adjustment Ticket without a Reference?"),
                           mtInformation, mbYes | mbNo) != mrYes)
            return false;
        wait.Begin();
    }

    // The number second, kept once taken: a later print posts without another.
    if (FieldInt(tickets, "TICKET_NO") == 0) {
        TThinClientDataSet& next = DM->ThinGetNextTicketNo;
        if (Failed(ThinOpen(&next, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, FVariant.Final, "T"}), next))
            return false;
        Step("numbered");
        tickets.Edit();
        SetField(tickets, "TICKET_NO", FieldInt(next, "TICKET_NO"));
        SetField(tickets, "TICKET_ID", FieldText(next, "TICKET_ID"));
        tickets.Post();
        SQLErrorRaised = false;
        try {
            tickets.ApplyCachedUpdates(2);
        } catch (const std::exception& e) {
            // The server's words once, then the preview's own refusal; nothing is left
            // cached for a later apply to store by the way.
            tickets.CancelPendingChanges();
            Say(QString::fromUtf8(e.what()), mtError);
            throw;
        }
        if (SQLErrorRaised) {
            tickets.CancelPendingChanges();
            throw std::runtime_error("Transaction Failed! ");
        }
        Step("number stored");
    }

    // The posting last, whole or not at all.
    {
        TServerTransaction transaction;
        if (FieldInt(tickets, "LASTUSER_UNIQUENUM") == 0) {
            QString error;
            DM->ThinQuery.ExecuteSQLText(StatementText(QStringLiteral("Update_TICKETS"),
                                                       QStringLiteral("LASTUSER_UNIQUENUM_TICKET_UNIQUENUM"),
                                                       {{QStringLiteral("LASTUSER_UNIQUENUM"), s.UserUniqueNum},
                                                        {QStringLiteral("TICKET_UNIQUENUM"), ticket}}),
                                         &error);
            if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
        }
        if (Failed(ThinOpen(&ThinAT_Final_Post, {ticket}), ThinAT_Final_Post)) return false;
        Step("final post");
        transaction.Commit();
    }
    if (Failed(ThinOpen(&tickets, {ticket}), tickets) || FieldText(tickets, "POSTED") != QLatin1String("T")) return false;
    // The copies print from the stored header: its number and completion time.
    ThinOpen(&ThinTicketHeader, {ticket});
    s.CompletedDateTime = ThinTicketHeader.FieldByName("DATETIMECOMPLETED")->IsNull()
                              ? QDateTime::currentDateTime()
                              : ThinTicketHeader.FieldByName("DATETIMECOMPLETED")->AsDateTime();
    if (DM->ThinInventory.Active()) {
        try {
            DM->ThinInventory.ReopenKeepPosition();
        } catch (const std::exception&) {
        }
    }
    return true;
}
