#include "desks/delivery/DeliveryDeskFrame.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "desks/common/DeskMemos.h"
#include "desks/common/DeskWait.h"
#include "desks/delivery/OrderDeskShared.h"
#include "app/FormRegistry.h"
#include "masterdata/Comments.h"
#include "masterdata/PickerBase.h"
#include "platform/data/Field.h"
#include "platform/ui/DBGrid.h"

#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <exception>
#include <memory>

using namespace OrderDeskShared;

TDeliveryDeskFrame::TDeliveryDeskFrame(const TDeskVariant& variant, QWidget* owner) : TDeskFrame(variant, owner)
{
    DSThinTickets.SetDataSet(DM ? &DM->ThinTickets : nullptr);
}

void TDeliveryDeskFrame::Step(const QString& name)
{
    if (OnStep) OnStep(name);
}

bool TDeliveryDeskFrame::BeforePicker()
{
    DoApplyUpdates();
    if (SQLErrorRaised) return false;
    WriteRegistryString(PositionLeftName, QString::number(x()));
    WriteRegistryString(PositionTopName, QString::number(y()));
    return DM && HasRow(&DM->ThinTickets);
}

bool TDeliveryDeskFrame::PostPickListOnPrint()
{
    TQVN_Session& s = QVN_Login();
    TThinClientDataSet& tickets = DM->ThinTickets;
    const QString& prefix = FVariant.ListIdPrefix;
    try {
        if (Failed(ThinOpen(&tickets, {s.CurrentTicketUniqueNum}), tickets)) return false;
        // The job number is given once: a cancelled print, a second Print or a list
        // reverted to an order keeps the number and the id it has.
        const bool hasId = FieldText(tickets, "TICKET_ID").startsWith(prefix);
        const bool listed = FieldText(tickets, "TICKET_TYPE") == FVariant.List && FieldText(tickets, "POSTED") == "P";
        if (!hasId || !listed) {
            int job = 0;
            if (!hasId) {
                // One counter with the other pick lists, taken on the server in the
                // transaction that lists the ticket.
                TThinClientDataSet next;
                next.Name = QStringLiteral("ThinNextJobNo");
                next.SetThinClientSocket(tickets.ThinClientSocket());
                next.SetSQLText(QStringLiteral("SELECT * FROM W_NEXT_JOBNO (:HOUSE_UNIQUENUM)"));
                if (Failed(ThinOpen(&next, {s.CurrentHouseUniqueNum}), next)) {
                    ExecSQLAndCommit(QStringLiteral("ROLLBACK"));
                    return false;
                }
                job = FieldInt(next, "JOBNO");
                Step("job number");
            }
            tickets.Edit();
            SetField(tickets, "TICKET_TYPE", FVariant.List);
            if (job) {
                SetField(tickets, "TICKET_ID", prefix + QString::asprintf("%6.6d", job));
                SetField(tickets, "JOBNO", job);
            }
            SetField(tickets, "POSTED", "P");
            tickets.Post();
            SQLErrorRaised = false;
            tickets.ApplyCachedUpdates(2);
            if (SQLErrorRaised) throw EDatabaseError("listing refused");
            Step("listed");
        }
        if (Failed(ThinOpen(&tickets, {s.CurrentTicketUniqueNum}), tickets)) return false;
        ThinOpen(&ThinTicketHeader, {s.CurrentTicketUniqueNum});  // the list prints its id
        return FieldText(tickets, "POSTED") == QLatin1String("P");
    } catch (const std::exception&) {
        try {
            if (tickets.Active()) tickets.CancelPendingChanges();
            ExecSQLAndCommit(QStringLiteral("ROLLBACK"));
        } catch (const std::exception&) {
        }
        return false;
    }
}

bool TDeliveryDeskFrame::PostTicketOnPrint()
{
    TQVN_Session& s = QVN_Login();
    TThinClientDataSet& tickets = DM->ThinTickets;
    try {
        const int ticket = FieldInt(ThinTicketHeader, "TICKET_UNIQUENUM");
        s.CurrentTicketUniqueNum = ticket;
        if (Failed(ThinOpen(&tickets, {ticket}), tickets)) return false;
        const bool wasPosted = FieldText(tickets, "TICKET_TYPE") == FVariant.Final && FieldText(tickets, "POSTED") == "T";
        if (FieldText(tickets, "POSTED") != QLatin1String("T") && !PostTicket(true)) return false;
        if (FieldInt(tickets, "TICKET_NO") == 0) {
            TThinClientDataSet& next = DM->ThinGetNextTicketNo;
            if (Failed(ThinOpen(&next, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, FVariant.Final, "T"}), next))
                return false;
            Step("numbered");
            tickets.Edit();
            tickets.FieldByName("TICKET_NO")->SetAsInteger(FieldInt(next, "TICKET_NO"));
            tickets.FieldByName("TICKET_ID")->SetAsString(FieldText(next, "TICKET_ID"));
            tickets.Post();
            tickets.ApplyCachedUpdates(2);
            ThinOpen(&ThinTicketHeader, {ticket});
        }
        if (!wasPosted) {
            if (!RunPostProcedure(ticket)) return false;
            Step("posted");
            if (FVariant.PostTouchesReturnedUnits) {
                // The units this ticket brings back: their own rule runs on the server when
                // their row is touched.
                ExecSQLAndCommit("UPDATE RENTALUNITS SET RENTAL_STATUS = RENTAL_STATUS WHERE RET_TICKET_UNIQUENUM = " +
                                 QString::number(ticket));
            }
            CommitRetain();
            if (ServerErrorRaised(&DM->ThinQuery)) return false;
        }
        if (Failed(ThinOpen(&tickets, {ticket}), tickets) || FieldText(tickets, "POSTED") != QLatin1String("T")) return false;
        s.CompletedDateTime = QDateTime::currentDateTime();
        TicketPostedOnPrint(ticket);
        return true;
    } catch (const std::exception&) {
        if (tickets.Active()) tickets.CancelPendingChanges();
        return false;
    }
}

bool TDeliveryDeskFrame::PostTicket(bool Final)
{
    if (!Final) return true;
    TQVN_Session& s = QVN_Login();
    TThinClientDataSet& tickets = DM->ThinTickets;
    TWaitScope wait;
    try {
        TThinClientDataSet& present = DM->ThinTicketPresent;
        if (!ThinOpen(&present, {s.CurrentTicketUniqueNum})) {
            // Gone from the server: nothing to post.  A failed request is no answer.
            return !ServerErrorRaised(&present);
        }
        Step("present");
        if (FVariant.CustomerSaleLeavesSites && FieldText(tickets, "SALES_TYPE") == QLatin1String("C") &&
            (FieldInt(tickets, "SOLDTOSITE_UNIQUENUM") || FieldInt(tickets, "SHIPTOSITE_UNIQUENUM"))) {
            tickets.Edit();
            tickets.FieldByName("SOLDTOSITE_UNIQUENUM")->Clear();
            tickets.FieldByName("SHIPTOSITE_UNIQUENUM")->Clear();
            tickets.Post();
        }
        // The weight posted is this ticket's own: the sum of its rounded line weights now,
        // not whatever total the desk last computed for another ticket.
        FixedPoint4 total;
        {
            TThinClientDataSet items;
            items.Name = QStringLiteral("ThinTicketItems");
            items.SetThinClientSocket(tickets.ThinClientSocket());
            items.SetSQLText(QStringLiteral("SELECT * FROM GETTICKETITEMS_NO_ORDERBY ( :TICKET_UNIQUENUM)"));
            if (ThinOpen(&items, {s.CurrentTicketUniqueNum}))
                for (items.First(); !items.Eof(); items.Next())
                    total += FixedPoint4::FromProduct(items.FieldByName("UNITWEIGHT")->AsFloat(),
                                                      items.FieldByName(FVariant.LineQuantityColumn)->AsFloat());
        }
        // The row read shows the lines' sum while the column is still empty, so the
        // column is written as such rather than compared with what was read.
        QString refused;
        DM->ThinQuery.ExecuteSQLText("UPDATE TICKETS SET TOTALWEIGHT = " + QString::number(total.Value(), 'f', 4) +
                                         " WHERE TICKET_UNIQUENUM = " + QString::number(s.CurrentTicketUniqueNum),
                                     &refused);
        if (!refused.isEmpty()) return false;
        if (FieldInt(tickets, "LASTUSER_UNIQUENUM") == 0) {
            tickets.Edit();
            tickets.FieldByName("LASTUSER_UNIQUENUM")->SetAsInteger(s.UserUniqueNum);
            tickets.Post();
        }
        tickets.ApplyCachedUpdates(2);
        TThinClientDataSet& finalPost = DM->ThinFinalPost;
        if (Failed(ThinOpen(&finalPost, {FieldInt(tickets, "TICKET_UNIQUENUM"), FVariant.Final}), finalPost)) return false;
        Step("final post");
        CommitRetain();
        if (ServerErrorRaised(&DM->ThinQuery)) return false;
    } catch (const std::exception&) {
        if (tickets.Active()) tickets.CancelPendingChanges();
        return false;
    }
    if (DM->ThinInventory.Active()) {
        try {
            DM->ThinInventory.ReopenKeepPosition();
        } catch (const std::exception&) {
        }
    }
    return true;
}

void TDeliveryDeskFrame::UpdateRentalGrid()
{
    TQVN_Session& s = QVN_Login();
    if (!s.CurrentTicketUniqueNum || !DM) return;
    if (!ThinOpen(&DM->ThinRentalUnits, {s.CurrentHouseUniqueNum, "%", FVariant.RentalAction, s.CurrentTicketUniqueNum})) {
        DBGridRentals->hide();
        return;
    }
    const int rows = DM->ThinRentalUnits.RecordCount();
    const int h = QFontMetrics(DBGridRentals->font()).height();
    DBGridRentals->setFixedHeight((h + 4) * (rows + 1) + 2);
    DBGridRentals->show();
    if (rows > 1) {
        const int height = (h + 4) * (rows - 1) + 484;
        setMaximumHeight(height);
        resize(width(), height);
    }
}

void TDeliveryDeskFrame::DBCommentsClick()
{
    if (!HasRow(&DM->ThinTickets)) return;
    DeskMemos::EditMemo(this, &DSThinTickets, QStringLiteral("DESCRIPTION"), QStringLiteral("Comments"));
}

void TDeliveryDeskFrame::BtCommentsClick()
{
    if (!BeforePicker()) return;
    std::unique_ptr<TFComments> own;
    TFComments* dialog = LongLived(FComments, own, this);
    if (!ThinOpen(&dialog->ThinTicketComments, {QVN_Login().CurrentHouseUniqueNum, FVariant.Final})) {
        ShowMessageBox(QStringLiteral("No pre-prepared Comments available\rEdit Comments via Administration -> "
                                      "Warehouse Ticket Comments"),
                       mtInformation, mbOK);
        return;
    }
    dialog->SelectedComments.clear();
    dialog->exec();
    const QString chosen = dialog->SelectedComments.trimmed();
    if (chosen.isEmpty()) return;
    TThinClientDataSet& t = DM->ThinTickets;
    QString text = FieldText(t, "DESCRIPTION");
    if (!text.isEmpty()) text += "\r\n";
    t.Edit();
    SetField(t, "DESCRIPTION", (text + chosen).trimmed() + " ");
    t.Post();
}
