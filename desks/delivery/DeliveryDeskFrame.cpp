/*
 * Carries an order desk's ticket from a prepared order through a pick list to a posted, numbered
 * ticket, with column names, ticket types and id prefix supplied by FVariant. Opening an order
 * fills DM->ThinTickets, its lines are edited in DM->ThinTicketItems and stored by ApplyLines, and
 * printing sets off the posting routines. The session from QVN_Login() carries the current house,
 * mud and ticket numbers between these steps, so they must be set before the datasets keyed by
 * them are opened. Much of the error handling runs through SQLErrorRaised, which has to be read
 * straight after the apply that may set it.
 */
#include "desks/delivery/DeliveryDeskFrame.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/PostingRoutine.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/TicketTools.h"
#include "app/Utils.h"
#include "desks/common/DeskLines.h"
#include "desks/common/DeskMemos.h"
#include "desks/common/DeskPlaces.h"
#include "desks/common/WholesalerPopup.h"
#include "desks/common/DeskWait.h"
#include "desks/common/DeskWidgets.h"
#include "desks/delivery/OrderDeskShared.h"
#include "app/FormRegistry.h"
#include "masterdata/Comments.h"
#include "masterdata/MudCompanies.h"
#include "masterdata/PickerBase.h"
#include "masterdata/Tanks.h"
#include "masterdata/TicketDialogs.h"
#include "platform/ui/CheckListBox.h"
#include "platform/data/Field.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PopupMenu.h"
#include "statements/StatementRegistry.h"

#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <exception>
#include <memory>
#include <vector>

using namespace OrderDeskShared;

namespace {

// Takes back what a failed listing wrote on the desk's connection; a server error has
// shown already.
void RollBackListing()
{
    // An exception that left text in error counts as already shown and is swallowed, and the
    // retaining commit below still runs. One without text is thrown on to the caller, and that
    // commit is skipped.
    QString error;
    try {
        DM->ThinQuery.TransactionStep(tsRollback, &error);
    } catch (const EDatabaseError&) {
        if (error.isEmpty()) throw;
    }
    CommitRetain();
}

}  // namespace

// DM can be null here; the data source then starts without a dataset and the comments memo bound
// to it has no row to show.
TDeliveryDeskFrame::TDeliveryDeskFrame(const TDeskVariant& variant, QWidget* owner) : TDeskFrame(variant, owner)
{
    DSThinTickets.SetDataSet(DM ? &DM->ThinTickets : nullptr);
}

// Reports a named stage of listing or posting to an optional listener. The calls sit inside the
// posting methods' try blocks, so a std::exception thrown by a handler makes the posting return
// false like a server failure.
void TDeliveryDeskFrame::Step(const QString& name)
{
    if (OnStep) OnStep(name);
}

// Gate before a dialog that will change the ticket: pending edits are stored first, and a refusal
// stops the caller before the dialog opens. True also promises a current row in DM->ThinTickets,
// which the callers then edit without testing again.
bool TDeliveryDeskFrame::BeforePicker()
{
    DoApplyUpdates();
    if (SQLErrorRaised) return false;
    KeepDeskPlace();
    return DM && HasRow(&DM->ThinTickets);
}

// Makes the session's current ticket a pick list and answers whether a fresh read shows POSTED as
// "P". A plain order gets type, job number and id; one that kept its prefixed id gets type and
// POSTED alone; one already listed is just read again.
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
            // A job of 0 means the ticket has its prefixed id already, and the write below then
            // leaves TICKET_ID and JOBNO untouched.
            int job = 0;
            if (!hasId) {
                // One counter with the other pick lists, taken on the server in the
                // transaction that lists the ticket.
                TThinClientDataSet next;
                next.Name = QStringLiteral("ThinNextJobNo");
                // The counter must use the tickets' own socket: that is what puts the number and
                // the listing in one transaction, so RollBackListing takes back both.
                next.SetThinClientSocket(tickets.ThinClientSocket());
                next.SetSQLText(StatementText(QStringLiteral("Select_W_NEXT_JOBNO")));
                if (Failed(ThinOpen(&next, {s.CurrentHouseUniqueNum}), next)) {
                    // The ticket row has not been edited yet at this point, so there is no cached
                    // change to cancel before the rollback, unlike in the catch below.
                    RollBackListing();
                    return false;
                }
                job = FieldInt(next, "JOBNO");
                Step("job number");
            }
            tickets.Edit();
            SetField(tickets, "TICKET_TYPE", FVariant.List);
            if (job) {
                // The number is padded to six digits: job 42 after the prefix reads 000042, while
                // 1234567 keeps its seven digits.
                SetField(tickets, "TICKET_ID", prefix + QString::asprintf("%6.6d", job));
                SetField(tickets, "JOBNO", job);
            }
            SetField(tickets, "POSTED", "P");
            tickets.Post();
            // A refused apply may show in the flag instead of as an exception. Clearing it first
            // keeps an old error from counting, and the throw sends both kinds of failure through
            // the same cancel and rollback.
            SQLErrorRaised = false;
            tickets.ApplyCachedUpdates(2);
            if (SQLErrorRaised) throw EDatabaseError("listing refused");
            Step("listed");
        }
        // The row is read again so that the answer rests on what the server holds and not on the
        // values just set in the cache.
        if (Failed(ThinOpen(&tickets, {s.CurrentTicketUniqueNum}), tickets)) return false;
        ThinOpen(&ThinTicketHeader, {s.CurrentTicketUniqueNum});  // the list prints its id
        return FieldText(tickets, "POSTED") == QLatin1String("P");
    } catch (const std::exception&) {
        // A failure while undoing is swallowed too, since the caller is a print that expects a
        // plain false and not an exception.
        try {
            if (tickets.Active()) tickets.CancelPendingChanges();
            RollBackListing();
        } catch (const std::exception&) {
        }
        return false;
    }
}

// Posts and numbers the ticket shown in the print header. Stages test the row before acting, so a
// repeated print takes up where it can: a ticket with POSTED "T" and TICKET_NO 0 skips PostTicket
// and goes on to be numbered. Success is reported after a last read from the server shows "T".
bool TDeliveryDeskFrame::PostTicketOnPrint()
{
    TQVN_Session& s = QVN_Login();
    TThinClientDataSet& tickets = DM->ThinTickets;
    try {
        const int ticket = FieldInt(ThinTicketHeader, "TICKET_UNIQUENUM");
        // PostTicket and the datasets it opens go by the session's ticket number, so the header's
        // ticket has to be put there before anything else runs.
        s.CurrentTicketUniqueNum = ticket;
        if (Failed(ThinOpen(&tickets, {ticket}), tickets)) return false;
        // Taken before PostTicket runs, because afterwards the row no longer tells whether this
        // print or an earlier one posted the ticket. It decides below whether the post procedure
        // is run.
        const bool wasPosted = FieldText(tickets, "TICKET_TYPE") == FVariant.Final && FieldText(tickets, "POSTED") == "T";
        if (FieldText(tickets, "POSTED") != QLatin1String("T") && !PostTicket(true)) return false;
        if (FieldInt(tickets, "TICKET_NO") == 0) {
            TThinClientDataSet& next = DM->ThinGetNextTicketNo;
            // ReadComingTicketId opens the same dataset with "F" to preview an id; "T" goes with
            // the number that is really stored on the ticket.
            if (Failed(ThinOpen(&next, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, FVariant.Final, "T"}), next))
                return false;
            Step("numbered");
            tickets.Edit();
            tickets.FieldByName("TICKET_NO")->SetAsInteger(FieldInt(next, "TICKET_NO"));
            tickets.FieldByName("TICKET_ID")->SetAsString(FieldText(next, "TICKET_ID"));
            tickets.Post();
            tickets.ApplyCachedUpdates(2);
            // The report prints from the header, which was read before the number existed, so it
            // is opened again to carry the new TICKET_NO and TICKET_ID.
            ThinOpen(&ThinTicketHeader, {ticket});
        }
        if (!wasPosted) {
            // A false result leaves before the retaining commit and before the returned units are
            // touched.
            if (!RunPostProcedure(ticket)) return false;
            Step("posted");
            if (FVariant.PostTouchesReturnedUnits) {
                // The units this ticket brings back: their own rule runs on the server when
                // their row is touched.
                ExecSQLAndCommit(StatementText(QStringLiteral("Update_RENTALUNITS"),
                                               QStringLiteral("RENTAL_STATUS_RET_TICKET_UNIQUENUM"),
                                               {{QStringLiteral("RET_TICKET_UNIQUENUM"), ticket}}));
            }
            // The commit reports its failure through the query and not through a return value,
            // hence the check on ThinQuery right after it.
            CommitRetain();
            if (ServerErrorRaised(&DM->ThinQuery)) return false;
        }
        if (Failed(ThinOpen(&tickets, {ticket}), tickets) || FieldText(tickets, "POSTED") != QLatin1String("T")) return false;
        s.CompletedDateTime = QDateTime::currentDateTime();
        // Runs after the server has confirmed the posting, so work hooked in here can count on a
        // posted ticket.
        TicketPostedOnPrint(ticket);
        return true;
    } catch (const std::exception&) {
        // Drops edits still in the cache, such as a number the server did not take, so that a
        // later apply does not send them.
        if (tickets.Active()) tickets.CancelPendingChanges();
        return false;
    }
}

// Writes the ticket's closing values, runs the final post on the server and commits. With Final
// false it does nothing and reports success. The order matters: site, weight and user must be
// stored before ThinFinalPost is opened, since that works on the server's rows.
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
        // A ticket of sales type "C" must not keep site numbers when the variant says so. The test
        // on the two numbers avoids an edit when both are already empty. Post puts the change in
        // the cache; ApplyCachedUpdates below sends it.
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
            // A local dataset is walked so that the shared DM->ThinTicketItems keeps its row and
            // its pending edits. Lines of 12.5 x 3 and 0.25 x 10 add 37.5 and 2.5, and 40.0000 is
            // stored. If no rows open, the starting total is written as it is.
            TThinClientDataSet items;
            items.Name = QStringLiteral("ThinTicketItems");
            items.SetThinClientSocket(tickets.ThinClientSocket());
            items.SetSQLText(StatementText(QStringLiteral("ThinTicketItems")));
            if (ThinOpen(&items, {s.CurrentTicketUniqueNum}))
                for (items.First(); !items.Eof(); items.Next())
                    total += FixedPoint4::FromProduct(items.FieldByName("UNITWEIGHT")->AsFloat(),
                                                      items.FieldByName(FVariant.LineQuantityColumn)->AsFloat());
        }
        // The row read shows the lines' sum while the column is still empty, so the
        // column is written as such rather than compared with what was read.
        QString refused;
        DM->ThinQuery.ExecuteSQLText(StatementText(QStringLiteral("Update_TICKETS"), QStringLiteral("TOTALWEIGHT_TICKET_UNIQUENUM"),
                                                   {{QStringLiteral("TOTALWEIGHT"), QString::number(total.Value(), 'f', 4)},
                                                    {QStringLiteral("TICKET_UNIQUENUM"), s.CurrentTicketUniqueNum}}),
                                     &refused);
        // A refused weight stops the posting here, before the final post, so a ticket is not
        // closed with an old total.
        if (!refused.isEmpty()) return false;
        // Fills in the user when none is recorded; a number already there stays, so a later print
        // by someone else does not replace it.
        if (FieldInt(tickets, "LASTUSER_UNIQUENUM") == 0) {
            tickets.Edit();
            tickets.FieldByName("LASTUSER_UNIQUENUM")->SetAsInteger(s.UserUniqueNum);
            tickets.Post();
        }
        tickets.ApplyCachedUpdates(2);
        TThinClientDataSet& finalPost = DM->ThinFinalPost;
        if (Failed(ThinOpen(&finalPost, {FieldInt(tickets, "TICKET_UNIQUENUM"), FVariant.Final}), finalPost)) return false;
        Step("final post");
        // Makes the final post permanent. Failures of the commit are read from ThinQuery, and the
        // ticket counts as not posted if there is one.
        CommitRetain();
        if (ServerErrorRaised(&DM->ThinQuery)) return false;
    } catch (const std::exception&) {
        if (tickets.Active()) tickets.CancelPendingChanges();
        return false;
    }
    // The ticket is committed by now, so a failing refresh of the stock list is ignored: returning
    // false would report a posted ticket as failed.
    if (DM->ThinInventory.Active()) {
        try {
            DM->ThinInventory.ReopenKeepPosition();
        } catch (const std::exception&) {
        }
    }
    return true;
}

// Shows the rentals of the current ticket, or hides the grid when none can be opened, and sizes it
// to fit all rows. With a font height of 16, three rows give the grid 20 x 4 + 2 = 82 pixels, the
// extra row being the title.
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
    // The frame itself grows from the second row on: with the same font, three rows give 20 x 2 +
    // 484 = 524. With one row its size is left alone.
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

// Appends ready-made comments to the ticket's DESCRIPTION. The edit ends in the cached row;
// nothing here sends it to the server.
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
    // The dialog can be the shared FComments, which would still hold an earlier choice. After
    // clearing, an empty text on return means nothing was chosen, and the ticket stays untouched.
    dialog->SelectedComments.clear();
    dialog->exec();
    const QString chosen = dialog->SelectedComments.trimmed();
    if (chosen.isEmpty()) return;
    TThinClientDataSet& t = DM->ThinTickets;
    QString text = FieldText(t, "DESCRIPTION");
    if (!text.isEmpty()) text += "\r\n";
    t.Edit();
    // Trimming the joined text before adding one space keeps trailing spaces from piling up with
    // each addition. "Fragile" followed by "Call first" is stored on two lines with a single space
    // at the end.
    SetField(t, "DESCRIPTION", (text + chosen).trimmed() + " ");
    t.Post();
}

void TDeliveryDeskFrame::BtRevertClick() { RevertListedTicket(" to a " + FVariant.OrderName + "?"); }

// Flips a yes/no column whose name is also the button's caption. The old state is read from the
// caption, not the row: "TT Yes" becomes "TT No" and "F", while any other caption counts as no and
// turns to yes. Changing the caption format would break the toggle.
void TDeliveryDeskFrame::ToggleTicketFlag(TColorSpeedButton* button, const QString& flag)
{
    if (!DM || !HasRow(&DM->ThinTickets)) return;
    const bool yes = button->Caption() != flag + " Yes";
    button->SetCaption(flag + (yes ? " Yes" : " No"));
    const QString value = yes ? "T" : "F";
    // A value that already matches is not written, so the row gets no pending change when just the
    // caption was behind.
    if (FieldText(DM->ThinTickets, flag) != value) {
        DM->ThinTickets.Edit();
        SetField(DM->ThinTickets, flag.toLatin1().constData(), value);
        DM->ThinTickets.Post();
    }
}

void TDeliveryDeskFrame::FillTrucks()
{
    DBLookupTruck->clear();
    // The blank entry with number 0 must come first: ShowTicketTruck falls back to index 0 when a
    // ticket has no truck or one that is not in the list.
    DBLookupTruck->addItem(QString(), 0);
    if (ThinOpen(&DM->ThinTrucks, {QVN_Login().CurrentHouseUniqueNum}))
        for (DM->ThinTrucks.First(); !DM->ThinTrucks.Eof(); DM->ThinTrucks.Next())
            DBLookupTruck->addItem(FieldText(DM->ThinTrucks, "VEH_ID"), FieldInt(DM->ThinTrucks, "TRUCK_UNIQUENUM"));
}

// ---- Lines ----

QString TDeliveryDeskFrame::LineColumn(const char* name) const
{
    // Builds a sibling column name by swapping everything from QUANTITY on: XQUANTITY with
    // ALLOCATED gives XALLOCATED. The variant's column must contain QUANTITY in capitals, for
    // otherwise Qt's left(-1) returns the whole name and the new part is merely appended.
    const QString& quantity = FVariant.LineQuantityColumn;
    return quantity.left(quantity.indexOf(QLatin1String("QUANTITY"))) + QLatin1String(name);
}

// Reads the current ticket's lines again, in the variant's own order or the common one. It also
// serves as the way back to the server's rows after a refused or broken change.
void TDeliveryDeskFrame::OpenLines()
{
    if (!FVariant.LinesInDesignedOrder) {
        OpenTicketLines();
        return;
    }
    TThinClientDataSet& items = DM->ThinTicketItems;
    items.SetOrderBy(QStringLiteral("DANGEROUSGOODS DESC,PROD_NAME,PROD_CODE,UNITWEIGHT"));
    ThinOpen(&items, {QVN_Login().CurrentTicketUniqueNum});
}

// Sends pending line changes to the server. It returns nothing; the outcome is in SQLErrorRaised.
// With no DM or closed lines it leaves early without clearing the flag, so an older value then
// still stands.
void TDeliveryDeskFrame::ApplyLines()
{
    if (!DM) return;
    TThinClientDataSet& items = DM->ThinTicketItems;
    if (!items.Active()) return;
    SQLErrorRaised = false;
    {
        // The product columns are kept from typing, not from storing: a new line's name,
        // code and unit weight go to the server with it.
        std::vector<TField*> kept;
        for (const char* name : {"PROD_NAME", "PROD_CODE", "UNITWEIGHT", "TANK_NAME", "BULKPRODUCT"}) {
            if (!FVariant.LineTanks && QLatin1String(name) == QLatin1String("TANK_NAME")) continue;
            // Fields found read-only are the ones collected, so a field that was open to typing
            // before is not locked by the loop that restores them.
            if (TField* f = items.FindField(QLatin1String(name)); f && f->ReadOnly) {
                f->ReadOnly = false;
                kept.push_back(f);
            }
        }
        try {
            // A row still being typed is not yet in the cache, so it has to be posted before the
            // apply or it would be left out.
            if (items.State() == dsEdit || items.State() == dsInsert) items.Post();
            items.ApplyCachedUpdates(2);
        } catch (const std::exception& e) {
            // A refusal the server gave as an error: the user sees why, and nothing stays cached.
            SQLErrorRaised = true;
            ShowMessageBox(QString::fromUtf8(e.what()), mtError, mbOK);
        }
        // Before the reopen below: a reopen frees these fields.
        for (TField* f : kept) f->ReadOnly = true;
    }
    if (SQLErrorRaised) {
        // The server refused: show what it holds, nothing half.
        try {
            // Failing to cancel is ignored because the lines are opened again next anyway, which
            // replaces the rows on show.
            items.CancelPendingChanges();
        } catch (const std::exception&) {
        }
        OpenLines();
    }
}

// Changes the lookup text without starting a search, by closing the gate that the editor's
// OnChange handler tests. The old state is put back instead of plain true, so a call made while
// the gate is already closed does not open it.
void TDeliveryDeskFrame::SetLookupTextQuiet(const QString& text)
{
    if (!EditTabsBuilt()) return;
    const bool attached = FLookupAttached;
    FLookupAttached = false;
    ELookUpInventory->SetLookupText(text);
    FLookupAttached = attached;
}

// Common start of a stock lookup. The text argument is output: it begins as the last text searched
// and PrepareLookupText turns it into the new one, with the result telling whether to search at
// all. The wait scope is created in the caller's optional so that it lasts through the caller's
// query.
bool TDeliveryDeskFrame::StartLookup(std::optional<TWaitScope>& wait, QString& text)
{
    BtOthers->SetCaption(OwnerText != QString::number(QVN_Login().MudBuySellUniqueNum) ? "Home" : "Others");
    // Lines are stored before the wait scope begins, so a message box for a refused line appears
    // outside it.
    ApplyLines();
    wait.emplace();
    text = FLastInventoryText;
    const bool search = PrepareLookupText(ELookUpInventory, text);
    FLastInventoryText = text;
    return search;
}

// Switches the product column of both line grids between sold and bought names. It replaces the
// second descriptor by position, so column lists given to these grids must keep the product name
// in second place. Each descriptor holds field, width and title, split by tabs.
void TDeliveryDeskFrame::TitleLineGrids()
{
    const QString lines = LinesBoughtAs ? "PROD_NAME_PURCHASED\t40\tBought as" : "PROD_NAME\t40\tSold As";
    for (TwwDBGrid* g : {DBGridTicket, DBGridDTCheckRO}) {
        QStringList c = g->Selected();
        if (c.size() > 1) {
            c[1] = lines;
            g->SetSelected(c);
        }
    }
}

// Fills the stock list for a pattern, sorted by the same name column that the ProductsBoughtAs
// switch selects. An empty product type falls back to "I" and an empty owner to the "%%" wildcard.
void TDeliveryDeskFrame::LookUpInventory(const QString& pattern)
{
    TQVN_Session& s = QVN_Login();
    TThinClientDataSet& inv = DM->ThinInventory;
    const int rows = inv.RowsToReturn;
    // A row limit below 1 is turned into -1 for this query. The caller's own value is put back on
    // both the normal and the exception path, as the dataset is shared.
    if (rows < 1) inv.RowsToReturn = -1;
    inv.SetOrderBy(ProductsBoughtAs ? "PROD_NAME_PURCHASED,WHOLE_ORDER,UNITWEIGHT" : "PROD_NAME,WHOLE_ORDER,UNITWEIGHT");
    try {
        ThinOpen(&inv, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, s.CurrentProductType.isEmpty() ? "I" : s.CurrentProductType,
                        ProductsBoughtAs ? 0 : 1, pattern, ZeroThreshold, OwnerText.isEmpty() ? "%%" : OwnerText});
        if (inv.Active()) inv.First();
    } catch (...) {
        inv.RowsToReturn = rows;
        throw;
    }
    inv.RowsToReturn = rows;
}

// Asks for a tank when a bulk product is added in a tank farm warehouse. An accepted choice
// replaces the caller's quantity by the one entered in the dialog; in the other cases quantity
// stays and the default tank comes back, which PutLineTank skips if its number is 0 or less.
TDeliveryDeskFrame::TLineTank TDeliveryDeskFrame::ChooseLineTank(TDataSet& list, double& quantity)
{
    TLineTank tank;
    if (!QVN_Login().WarehouseOptionFlags.TankFarm || FieldText(list, "BULKPRODUCT") != QLatin1String("T") || !FTanks)
        return tank;
    DoApplyUpdates();
    // The dialog counts in ten-thousandths: a quantity of 12.5 goes out as 125000, and a selected
    // 125000 comes back as 12.5.
    FTanks->SelectTank(FieldInt(list, "WHOLE_UNIQUENUM"), FieldText(list, "WHOLE_NAME"), FieldText(list, "PROD_NAME"), 0,
                       QString(), 0, 0, FixedPoint4::FromValue(quantity).Count());
    if (FTanks->TankAccepted && FTanks->SelectedTankUniqueNum > 0) {
        quantity = double(FTanks->SelectedQuantity) / 10000.0;
        tank.Tank = FTanks->SelectedTankUniqueNum;
        tank.Name = FTanks->SelectedTankName;
        tank.InvertO = FTanks->SelectedInvertO;
        tank.InvertW = FTanks->SelectedInvertW;
    }
    return tank;
}

// Writes the chosen tank into the current line. There is no Edit or Post here, so the caller must
// already have the line in edit or insert state.
void TDeliveryDeskFrame::PutLineTank(const TLineTank& tank)
{
    if (tank.Tank <= 0) return;
    TThinClientDataSet& items = DM->ThinTicketItems;
    SetField(items, "TANK_UNIQUENUM", tank.Tank);
    SetField(items, "TANK_NAME", tank.Name);
    SetField(items, "INVERT_O", tank.InvertO);
    SetField(items, "INVERT_W", tank.InvertW);
}

// Copies a product from a stock or site row into the line being edited; the caller opens the edit
// and posts it. A column the source lacks is skipped, leaving the line's own value. PROD_UNIQUENUM
// matters most: WeighLines deletes a line where it is below 1.
void TDeliveryDeskFrame::FillLineFrom(TDataSet& src, double quantity)
{
    TThinClientDataSet& items = DM->ThinTicketItems;
    for (const char* f : {"PROD_NAME", "PROD_NAME_PURCHASED", "VENDOR_UNIQUENUM", "PROD_CODE", "UNITWEIGHT",
                          "MUDSTOCK_UNIQUENUM", "DANGEROUSGOODS", "PRIMARYCLASS", "PROD_UNIQUENUM", "QTYPALLET"})
        if (TField* from = src.FindField(QLatin1String(f))) SetField(items, f, from->Value());
    SetField(items, "MUD_NAME", FieldText(src, "WHOLE_NAME"));
    SetField(items, "MUD_UNIQUENUM", FieldInt(src, "WHOLE_UNIQUENUM"));
    SetField(items, "PRODBUY_UNIQUENUM", FieldInt(src, "PROD_UNIQUENUM"));
    // Computed with the same fixed-point product as in WeighLines, so the next weighing finds the
    // stored weight equal and need not touch the line.
    SetField(items, "WEIGHT", FixedPoint4::FromProduct(src.FieldByName("UNITWEIGHT")->AsFloat(), quantity).Value());
}

// Adds a product picked from a site's list, preferring the stock list's row for it when name,
// code, unit weight and vendor all match. Without a match the line is filled from the site row.
// The shared stock list is left holding the rows opened here, not those of the last search.
void TDeliveryDeskFrame::Place_A_Site_Product(double quantity, const QString& ownerText)
{
    TQVN_Session& s = QVN_Login();
    TThinClientDataSet& site = DM->ThinSiteProducts;
    TThinClientDataSet& inv = DM->ThinInventory;
    const QString name = FieldText(site, "PROD_NAME");
    const QString code = FieldText(site, "PROD_CODE");
    const double unit = site.FieldByName("UNITWEIGHT")->AsFloat();
    const int vendor = FieldInt(site, "VENDOR_UNIQUENUM");
    // Every row: a product past the first rows fetched is still the warehouse's own.
    struct TRowsBack {
        TThinClientDataSet& D;
        int Rows;
        // The destructor puts the row limit back however the method is left, including by an
        // exception from the open or the fill.
        ~TRowsBack() { D.RowsToReturn = Rows; }
    } back{inv, inv.RowsToReturn};
    inv.RowsToReturn = -1;
    TDataSet* from = &site;
    if (ThinOpen(&inv, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum,
                        s.CurrentProductType.isEmpty() ? "I" : s.CurrentProductType, 0, "%", -0.00005, ownerText})) {
        for (inv.First(); !inv.Eof(); inv.Next()) {
            if (FieldText(inv, "PROD_NAME") == name && FieldText(inv, "PROD_CODE") == code &&
                inv.FieldByName("UNITWEIGHT")->AsFloat() == unit && FieldInt(inv, "VENDOR_UNIQUENUM") == vendor) {
                // FillLineFrom reads the dataset's current row, so the walk must stop while inv
                // still stands on the match.
                from = &inv;
                break;
            }
        }
    }
    FillLineFrom(*from, quantity);
}

// Cleans and weighs all lines in one pass, adding to the caller's total, which should therefore
// start at zero. On failure it shows the error, reopens the lines and returns false, and total
// then holds just part of the sum and is not to be used.
bool TDeliveryDeskFrame::WeighLines(FixedPoint4& total, const std::function<void(TDataSet&)>& eachLine)
{
    TThinClientDataSet& items = DM->ThinTicketItems;
    const QString allocatedColumn = LineColumn("ALLOCATED");
    const QString& quantityColumn = FVariant.LineQuantityColumn;
    const bool prepared = FieldText(DM->ThinTickets, "TICKET_TYPE") == FVariant.Prepared;
    try {
        items.First();
        while (!items.Eof()) {
            if (FieldInt(items, "PROD_UNIQUENUM") < 1) {
                // Deleting makes the following row current, so the loop goes round without Next;
                // calling it as well would skip a line.
                items.Delete();
                continue;
            }
            double allocated = items.FieldByName(allocatedColumn)->AsFloat();
            double quantity = items.FieldByName(quantityColumn)->AsFloat();
            const double allocatedBefore = allocated, quantityBefore = quantity;
            // While the ticket is prepared the quantity follows the allocation: allocated -2 with
            // quantity 5 becomes 0 and 0. Later on the allocation is left as it is and a negative
            // quantity alone is raised to 0.
            if (prepared) {
                if (allocated < 0) allocated = 0;
                quantity = allocated;
            } else if (quantity < 0) {
                quantity = 0;
            }
            const FixedPoint4 w = FixedPoint4::FromProduct(items.FieldByName("UNITWEIGHT")->AsFloat(), quantity);
            // Settled lines are not edited, so weighing them again leaves no pending updates. The
            // weights are compared as FixedPoint4, which keeps noise past the fourth decimal of
            // the stored double from counting as a change.
            if (allocated != allocatedBefore || quantity != quantityBefore ||
                FixedPoint4::FromValue(items.FieldByName("WEIGHT")->AsFloat()) != w) {
                items.Edit();
                items.FieldByName(allocatedColumn)->SetAsFloat(allocated);
                items.FieldByName(quantityColumn)->SetAsFloat(quantity);
                items.FieldByName("WEIGHT")->SetAsFloat(w.Value());
                items.Post();
            }
            total += w;
            // The callback sees the line after its weight is stored and summed. It must leave the
            // dataset on this row, because Next continues from wherever it stands.
            if (eachLine) eachLine(items);
            items.Next();
        }
    } catch (const std::exception& e) {
        ShowMessageBox(QString::fromUtf8(e.what()), mtError, mbOK);
        try {
            items.CancelPendingChanges();
        } catch (const std::exception&) {
        }
        OpenLines();
        return false;
    }
    return true;
}

// Serves both line grids; the column clicked decides. A product name opens that tab's lots and
// note panel, a tank or invert column opens the tank dialog for a bulk line, and other columns do
// nothing.
void TDeliveryDeskFrame::DBGridTicketDblClick(TwwDBGrid* grid)
{
    TThinClientDataSet& items = DM->ThinTicketItems;
    if (!HasRow(&items)) return;
    try {
        // A cell without a field gives an empty name, which matches none of the columns below and
        // ends the method.
        const TField* f = grid->GridModel()->FieldOf(grid->currentIndex().column());
        const QString field = f ? f->FieldName.toUpper() : QString();
        const bool check = grid == DBGridDTCheckRO;
        if (field == QLatin1String("PROD_NAME") || field == QLatin1String("PROD_NAME_PURCHASED")) {
            (check ? PLots2 : PLots)->show();
            SafeSetFocus(check ? DBItemLots2 : DBItemLots);
            ApplyLines();
            return;
        }
        if (field != QLatin1String("TANK_NAME") && field != QLatin1String("INVERT_O") && field != QLatin1String("INVERT_W"))
            return;
        if (!QVN_Login().WarehouseOptionFlags.TankFarm || FieldText(items, "BULKPRODUCT") != QLatin1String("T") || !FTanks)
            return;
        // The lines tab changes the allocated quantity, the check tab the shipped or returned one.
        const QString quantity = check ? FVariant.LineQuantityColumn : LineColumn("ALLOCATED");
        FTanks->SelectTank(FieldInt(items, "MUD_UNIQUENUM"), FieldText(items, "MUD_NAME"), FieldText(items, "PROD_NAME"),
                           FieldInt(items, "TANK_UNIQUENUM"), FieldText(items, "TANK_NAME"), FieldInt(items, "INVERT_O"),
                           FieldInt(items, "INVERT_W"), FixedPoint4::FromValue(items.FieldByName(quantity)->AsFloat()).Count());
        if (FTanks->TankAccepted) Set_Tank_Info(true);
    } catch (const std::exception&) {
    }
}

// Puts the chosen tank on a line in one of two ways. With edit false the caller already has the
// line open and will post it; with edit true the method opens the current line, sets both
// quantities to the tank's amount, posts, stores and weighs again.
void TDeliveryDeskFrame::Set_Tank_Info(bool edit)
{
    if (!FTanks) return;
    TThinClientDataSet& items = DM->ThinTicketItems;
    if (edit) {
        if (!HasRow(&items)) return;
        items.Edit();
    }
    PutChosenTank(items);
    if (!edit) return;
    const double qty = double(FTanks->SelectedQuantity) / 10000.0;
    // SetField takes plain character pointers, so the column names are held in named byte arrays
    // that outlive the calls using them.
    const QByteArray allocated = LineColumn("ALLOCATED").toLatin1(), quantity = FVariant.LineQuantityColumn.toLatin1();
    SetField(items, allocated.constData(), qty);
    SetField(items, quantity.constData(), qty);
    SetField(items, (allocated + "FLAG").constData(), 1);
    SetField(items, (quantity + "FLAG").constData(), 0);
    items.Post();
    ApplyLines();
    GetTotalWeight();
}

// Accepts the allocated amount as the checked quantity with one double click. It works on a
// quantity of exactly 0, so 12 allocated becomes 12, while a figure someone has already entered is
// left alone.
void TDeliveryDeskFrame::DBGridDTCheckDblClick()
{
    TThinClientDataSet& items = DM->ThinTicketItems;
    const QString& quantity = FVariant.LineQuantityColumn;
    if (!HasRow(&items) || items.FieldByName(quantity)->AsFloat() != 0) return;
    try {
        items.Edit();
        items.FieldByName(quantity)->SetAsFloat(items.FieldByName(LineColumn("ALLOCATED"))->AsFloat());
        items.Post();
    } catch (const std::exception&) {
        // Leaves edit state after a failed change, so that the half-made value is not posted by a
        // later ApplyLines.
        if (items.State() == dsEdit) items.Cancel();
        return;
    }
    ApplyLines();
    GetTotalWeight();
}

// Creates the lookup editor and the quantity editor as children of the bar but does not add them
// to its row layout; placing them is left to the caller.
QWidget* TDeliveryDeskFrame::MakeLookupBar(const char* name)
{
    auto* bar = new QWidget(Tab_Products);
    bar->setObjectName(QLatin1String(name));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    ELookUpInventory = new TLookupEdit(bar);
    ELookUpInventory->setObjectName("ELookUpInventory");
    Eqty = new TAdvEdit(bar);
    Eqty->setObjectName("Eqty");
    Eqty->SetSigned(false);
    Eqty->SetPrecision(3);
    ELookUpInventory->OnChange = [this](TLookupEdit*) {
        // This test is the gate that SetLookupTextQuiet closes. Without it, text set by the
        // program would start a stock search.
        if (FLookupAttached) ELookUpInventoryChange();
    };
    OnQuantityEntered(Eqty, [this] { EqtyKeyPress(); });
    return bar;
}

// Builds the lines tab from top to bottom in the order of the addWidget calls, with spare height
// going to the grid. The columns need the product name second, since TitleLineGrids replaces that
// entry. DBItemLots and DBItemNote are filled in along with the panel.
void TDeliveryDeskFrame::MakeLinesGrid(QVBoxLayout* products, const QStringList& columns)
{
    DBGridTicket = new TwwDBGrid(Tab_Products);
    DBGridTicket->setObjectName("DBGridTicket");
    DBGridTicket->SetDataSource(&DSRxTicketItems);
    DBGridTicket->SetSelected(columns);
    DBGridTicket->OnDblClick = [this](TwwDBGrid* g) { DBGridTicketDblClick(g); };
    DBGridTicket->OnTitleButtonClick = [this](TwwDBGrid*, const QString& f) { DBGridTicketTitleButtonClick(f); };
    products->addWidget(DBGridTicket, 1);
    PLots = DeskMemos::MakeLotsPanel(Tab_Products, "PLots", &DSRxTicketItems, DBItemLots, DBItemNote, [this] { PLotsExit(); });
    products->addWidget(PLots);
    TPTotalWeight = new QLabel(Tab_Products);
    TPTotalWeight->setObjectName("TPTotalWeight");
    products->addWidget(TPTotalWeight, 0, Qt::AlignRight);
}

// Must run after MakeLinesGrid, because it hooks click handlers on the memos of both panels and
// the first pair is created there.
void TDeliveryDeskFrame::FinishCheckTab(QVBoxLayout* check)
{
    PLots2 = DeskMemos::MakeLotsPanel(Tab_DTCheck, "PLots2", &DSRxTicketItems, DBItemLots2, DBItemNote2, [this] { PLotsExit(); });
    check->addWidget(PLots2);
    TDTotalWeight = new QLabel(Tab_DTCheck);
    TDTotalWeight->setObjectName("TDTotalWeight");
    check->addWidget(TDTotalWeight, 0, Qt::AlignRight);
    DSRxTicketItems.OnUpdateData = [this](TDataSource*) { GetTotalWeight(); };
    for (TDBMemo* m : {DBItemLots, DBItemLots2}) m->OnClick = [this](TDBMemo*) { DBItemLotsClick(); };
    for (TDBMemo* m : {DBItemNote, DBItemNote2}) m->OnClick = [this](TDBMemo*) { DBItemNoteClick(); };
}

void TDeliveryDeskFrame::BTCountyClick()
{
    if (BeforePicker()) PickTicketCounty(this, BTCounty);
}

void TDeliveryDeskFrame::BtCountyClearClick() { ClearTicketCounty(BTCounty); }

void TDeliveryDeskFrame::MakeCountyPanel(QWidget* host)
{
    PCounty = new QWidget(host);
    PCounty->setObjectName("PCounty");
    BTCounty = MakeDeskButton(PCounty, "BTCounty", "County", 110);
    BtCountyClear = MakeDeskButton(PCounty, "BtCountyClear", "X", 110);
    BtCountyClear->setMinimumWidth(20);
    auto* row = new QHBoxLayout(PCounty);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(BTCounty, 1);
    row->addWidget(BtCountyClear);
}

// The site and customer widgets of each party share one grid cell and would overlap, so callers
// should show just one of each pair at a time.
QGridLayout* TDeliveryDeskFrame::LayParties(QWidget* soldToSite, QWidget* soldToCustomer, QWidget* shipToSite,
                                            QWidget* shipToCustomer)
{
    auto* parties = new QGridLayout;
    parties->addWidget(soldToSite, 0, 0);
    parties->addWidget(soldToCustomer, 0, 0);
    parties->addWidget(shipToSite, 0, 1);
    parties->addWidget(shipToCustomer, 0, 1);
    return parties;
}

// Copies the site picker's result from the session to the ticket, using the one picked site for
// both sold-to and ship-to. The caller must have the row in edit state and post it afterwards. The
// two flags add the origin site and the order numbers.
void TDeliveryDeskFrame::PutPickedSite(TThinClientDataSet& t, bool origin, bool orders)
{
    TQVN_Session& s = QVN_Login();
    SetField(t, "SOLDTOSITE_UNIQUENUM", s.PickedSiteUniqueNum);
    SetField(t, "SHIPTOSITE_UNIQUENUM", s.PickedSiteUniqueNum);
    SetField(t, "SOLDTOLSD", s.SiteLookupLSD);
    SetField(t, "SHIPTOLSD", s.SiteLookupLSD);
    if (origin) {
        SetField(t, "ORIGSITE_UNIQUENUM", s.PickedOrigSiteUniqueNum);
        SetField(t, "ORIGLSD", s.PickedOrigLSD);
    }
    SetField(t, "RIG", s.PickedRig);
    SetField(t, "WELLNAME", s.PickedWellName);
    SetField(t, "WELLCOMPLETED", s.PickedWellCompleted);
    if (!orders) return;
    SetField(t, "PURCHASEORDER", s.PickedPurchaseOrder);
    SetField(t, "WORKORDERNUMBER", s.PickedWorkOrderNumber);
    SetField(t, "AFENUMBER", s.PickedAFENumber);
    SetField(t, "WELLNO", s.PickedWellNo);
}

// Lets the user pick the origin site and returns its number, or 0 when nothing was stored.
int TDeliveryDeskFrame::StorePickedOriginalSite(const QString& current)
{
    if (!BeforePicker()) return 0;
    TQVN_Session& s = QVN_Login();
    TThinClientDataSet& t = DM->ThinTickets;
    // The picker answers through the session, so old picks are cleared first. The LSD is preset
    // with the current text and may be filled even after a cancel; a site number above 0 is what
    // proves a choice.
    s.PickedCustUniqueNum = 0;
    s.SiteLookupLSD = current;
    s.PickedSiteUniqueNum = 0;
    // A picker not opened or cancelled stores and writes nothing.
    if (!ShowNamedPicker(QStringLiteral("TFSites")) || s.SiteLookupLSD.isEmpty() || s.PickedSiteUniqueNum <= 0) return 0;
    t.Edit();
    SetField(t, "ORIGSITE_UNIQUENUM", s.PickedSiteUniqueNum);
    SetField(t, "ORIGLSD", s.SiteLookupLSD);
    t.Post();
    return s.PickedSiteUniqueNum;
}

// Changes the sales type of a ticket that already has one and tells whether it did; a blank type
// is left to StoreOrderRow. Sites belong to the old type and are emptied, except that the origin
// site survives a change to "W".
bool TDeliveryDeskFrame::StoreChangedSalesType(const QString& letter, const std::function<void()>& forget)
{
    TThinClientDataSet& t = DM->ThinTickets;
    if (FieldText(t, "SALES_TYPE").trimmed().isEmpty() || letter == FieldText(t, "SALES_TYPE")) return false;
    if (t.State() != dsEdit) t.Edit();
    SetField(t, "SALES_TYPE", letter);
    SetField(t, "SHIPTOSITE_UNIQUENUM", QVariant());
    SetField(t, "SOLDTOSITE_UNIQUENUM", QVariant());
    if (letter != "W") SetField(t, "ORIGSITE_UNIQUENUM", QVariant());
    t.Post();
    // Called after the row is posted, so whatever the caller refreshes here already sees the new
    // type and the emptied sites.
    forget();
    ThinOpen(&DM->ThinCustomers, {QVN_Login().CurrentHouseUniqueNum, FieldInt(t, "CUST_UNIQUENUM"), "%%"});
    return true;
}

// Prepares the report's datasets without opening them; OpenPrintedHeader opens the header later.
// One item statement feeds two lists that differ by their variant, so both have the same columns.
// Without DM the statements are set but no socket is.
void TDeliveryDeskFrame::SetUpPrintDatasets(const char* headerStatement, const char* itemsStatement,
                                            const QString& dangerVariant, bool sortOthers)
{
    TThinClientSocket* socket = DM ? DM->ThinQuery.ThinClientSocket() : nullptr;
    auto setup = [socket](TThinClientDataSet& ds, const char* name, const QString& sql) {
        ds.Name = QLatin1String(name);
        ds.SetSQLText(sql);
        if (socket) ds.SetThinClientSocket(socket);
    };
    setup(ThinTicketHeader, "ThinTicketHeader", StatementText(QLatin1String(headerStatement)));
    ThinTicketHeader.SQLOptions |= SelectOptionBit(soFetchMemos);
    setup(ThinTicketItemsDanger, "ThinTicketItemsDanger", StatementText(QLatin1String(itemsStatement), dangerVariant));
    ThinTicketItemsDanger.SetOrderBy("PROD_NAME,PROD_CODE,UNITWEIGHT");
    setup(ThinTicketItemsNoDanger, "ThinTicketItemsNoDanger",
          StatementText(QLatin1String(itemsStatement), QStringLiteral("F_TICKET_UNIQUENUM")));
    if (sortOthers) ThinTicketItemsNoDanger.SetOrderBy("PROD_NAME,PROD_CODE,UNITWEIGHT");
    setup(ThinTicketItemsWT, "ThinTicketItemsWT", StatementText(QStringLiteral("Select_GET_TOTALWEIGHT")));
}

// Sets the dangerous goods declaration, or leaves it empty for a warehouse in the USA, a ticket
// that refers to another one, or when the caller withholds it. ThinTicketHeader must already be
// open on the printed ticket, as the reference is read from it.
void TDeliveryDeskFrame::DecideTdgDeclaration(const QString& tail, bool withheld)
{
    TQVN_Session& s = QVN_Login();
    TdgDeclaration.clear();
    const bool usa = s.WarehouseInUSA || s.CurrentHouseCountry.toUpper().contains("USA");
    const bool referenced = !FieldText(ThinTicketHeader, QStringLiteral("REF_TICKET_ID")).trimmed().isEmpty();
    if (usa || referenced || withheld) return;
    TdgDeclaration =
        QStringLiteral("I hereby declare that the contents of this consignment are fully and accurately described "
                       "above by the proper shipping name, are properly classified and packaged, have dangerous "
                       "goods safety marks properly affixed or displayed on them, and are in all respects in proper "
                       "condition for transport according to the Transportation of Dangerous Goods Regulations. ") +
        "\n\nPrepared by ________________________" + tail;
}

// The grid starts hidden and read-only; UpdateRentalGrid shows and sizes it once the ticket has
// rentals.
void TDeliveryDeskFrame::MakeRentalsGrid(QWidget* host, const QStringList& columns)
{
    DBGridRentals = new TwwDBGrid(host);
    DBGridRentals->setObjectName("DBGridRentals");
    DBGridRentals->SetDataSource(DM ? &DM->DSThinRentalUnits : nullptr);
    DBGridRentals->SetSelected(columns);
    DBGridRentals->SetReadOnly(true);
    DBGridRentals->hide();
}

TDBMemo* TDeliveryDeskFrame::MakeCommentsMemo(QWidget* host)
{
    auto* memo = new TDBMemo(host);
    memo->setObjectName("DBComments");
    memo->SetDataSource(&DSThinTickets);
    memo->SetDataField("DESCRIPTION");
    return memo;
}

// Closes the lots panels of both tabs and stores what was typed in them. PLots2 is tested because
// it is made separately, in FinishCheckTab.
void TDeliveryDeskFrame::PLotsExit()
{
    PLots->hide();
    if (PLots2) PLots2->hide();
    ApplyLines();
}

void TDeliveryDeskFrame::DBItemLotsClick()
{
    if (!HasRow(&DM->ThinTicketItems)) return;
    DeskMemos::EditLineMemo(this, &DSRxTicketItems, QStringLiteral("LOTS"),
                            "Product Batches / Lots for " + FieldText(DM->ThinTicketItems, "PROD_NAME"));
}

void TDeliveryDeskFrame::DBItemNoteClick()
{
    if (!HasRow(&DM->ThinTicketItems)) return;
    DeskMemos::EditLineMemo(this, &DSRxTicketItems, QStringLiteral("NOTE"),
                            "Product Note for " + FieldText(DM->ThinTicketItems, "PROD_NAME"));
}

// Rebuilds the menu of other wholesalers for the current mud company. The last choice is
// remembered in the registry per final type and mud name and gets the check mark, but filling the
// menu does not change OwnerText.
void TDeliveryDeskFrame::PopUpOthersFill()
{
    TQVN_Session& s = QVN_Login();
    BtOthers->SetCaption("Others");
    PopupOthers->Clear();
    // Every wholesaler of the mud company has its item, however many there are.
    if (ThinOpen(&DM->ThinOtherWholeSalers, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum})) {
        const QString chosen = ReadRegistryString(FVariant.Final + " " + s.CurrentMudName);
        for (DM->ThinOtherWholeSalers.First(); !DM->ThinOtherWholeSalers.Eof(); DM->ThinOtherWholeSalers.Next()) {
            const QString name = FieldText(DM->ThinOtherWholeSalers, "WHOLE_NAME");
            TMenuItem* item = PopupOthers->AddItem(name, FieldInt(DM->ThinOtherWholeSalers, "WHOLE_UNIQUENUM"), name == chosen);
            item->OnClick = [this](TMenuItem* it) {
                TQVN_Session& ss = QVN_Login();
                // The owner must be set before the lookup text, because the text change starts the
                // search that filters by it.
                OwnerText = QString::number(it->Tag);
                ELookUpInventory->SetLookupText(QStringLiteral("#"));
                // An item already checked is the remembered one, so there is nothing to save.
                // Otherwise the loop leaves a check on the clicked item and clears the others.
                if (!it->Checked()) {
                    WriteRegistryString(FVariant.Final + " " + ss.CurrentMudName, it->Caption());
                    for (int i = 0; i < PopupOthers->Count(); ++i) PopupOthers->Items(i)->SetChecked(PopupOthers->Items(i) == it);
                }
            };
        }
    }
    BtOthers->setVisible(PopupOthers->Count() > 0);
}

// Switches the stock list between the home owner and others. With the popup enabled and several
// wholesalers, a press goes back home or, when already there, offers the menu. Otherwise it
// toggles: with home 7, "7" becomes "%%" and the next press makes it "7" again.
void TDeliveryDeskFrame::SwitchOthers(bool retitle)
{
    const QString home = QString::number(QVN_Login().MudBuySellUniqueNum);
    if (WholesalerPopup::Enabled() && PopupOthers->Count() > 1) {
        if (OwnerText != home) {
            OwnerText = home;
            ELookUpInventory->SetLookupText(QStringLiteral("#"));
        } else {
            PopupOthers->Popup(x() + width() - 8, y() + 24);
        }
        return;
    }
    OwnerText = OwnerText == QLatin1String("%%") ? home : QStringLiteral("%%");
    BtOthers->SetDown(OwnerText == QLatin1String("%%"));
    if (retitle) SetGridTitles();
    ELookUpInventory->SetLookupText(QStringLiteral("#"));
}

// A click on the wholesaler title opens the menu of owners; a click on any other title switches
// between sold and bought product names.
void TDeliveryDeskFrame::DBGridInventoryTitleButtonClick(const QString& fieldName)
{
    if (fieldName.compare(QLatin1String("WHOLE_NAME"), Qt::CaseInsensitive) == 0) {
        PopupOthers->Popup(x() + width() - 8, y() + 24);
        return;
    }
    ProductsBoughtAs = !ProductsBoughtAs;
    const QString previous = ELookUpInventory->text();
    // The same search has to run again under the other name column. Forgetting the last text and
    // setting "*" in between makes putting the old text back count as a change.
    FLastInventoryText.clear();
    ELookUpInventory->SetLookupText(QStringLiteral("*"));
    ELookUpInventory->SetLookupText(previous);
    SetGridTitles();
}

// Title clicks do nothing unless the popup is enabled and offers at least two wholesalers. The
// switch of names touches titles and columns alone; the lines are not read again.
void TDeliveryDeskFrame::DBGridTicketTitleButtonClick(const QString& fieldName)
{
    if (!WholesalerPopup::Enabled() || PopupOthers->Count() < 2) return;
    if (fieldName.compare(QLatin1String("MUD_NAME"), Qt::CaseInsensitive) == 0) {
        PopupOthers->Popup(x() + width() - 8, y() + 24);
        return;
    }
    LinesBoughtAs = !LinesBoughtAs;
    SetGridTitles();
}

// ---- Opening an order ----

void TDeliveryDeskFrame::PreviewListedTicket(int key)
{
    // Shows a listed ticket through the normal print path without letting the list be edited. The
    // session takes its numbers from the list row because printing works from there, not from the
    // grid.
    TQVN_Session& s = QVN_Login();
    s.CurrentHouseUniqueNum = FieldInt(ThinOrders, "HOUSE_UNIQUENUM");
    s.CurrentMudUniqueNum = FieldInt(ThinOrders, "MUD_UNIQUENUM");
    s.CurrentTicketUniqueNum = key;
    ThinOrders.ReadOnly = true;
    s.PreviewOnly = true;
    struct TBack {
        TDeliveryDeskFrame* D;
        // Ends preview mode on every way out, including an exception from printing; if it stayed
        // on, later prints would be taken for previews.
        ~TBack()
        {
            QVN_Login().PreviewOnly = false;
            D->ThinOrders.ReadOnly = false;
        }
    } back{this};
    BtPrintClick();
}

QString TDeliveryDeskFrame::ExpectedListType() const
{
    return PageControl->ActivePage() == Tab_DT ? FVariant.List : FVariant.Prepared;
}

// Opens the selected order for editing, or previews it when it comes from the pick list page and
// the user's rights say preview. An order without a mud company is on its first opening and goes
// through company, sales type and storing before LoadTicket. Giving up at any of these steps
// returns without loading.
void TDeliveryDeskFrame::OpenOrderFromList(const QStringList& salesTypes, bool vt, const std::function<void()>& firstOpened)
{
    EnsureEditTabs();
    TQVN_Session& s = QVN_Login();
    if (!HasRow(&ThinOrders)) return;
    const int key = FieldInt(ThinOrders, "TICKET_UNIQUENUM");
    ReselectTicketUniqueNum = key;
    TGridsDisabled off({DBGridOrders, DBGridOrdersRO, ListedGridIfBuilt()});
    if (DeleteMode && MsgNeedToPost()) return;
    const QString expected = ExpectedListType();
    const bool fromList = PageControl->ActivePage() == Tab_DT;
    // The list may be out of date. If the ticket has changed type on the server since, the list is
    // refreshed and the user picks again instead of opening a stale row.
    if (FieldText(ThinOrders, "TICKET_TYPE") == expected && !TicketStillOfType(key, expected)) {
        fromList ? BtRefreshDeliveryListClick() : BtRefreshDeliveryPrepClick();
        return;
    }
    if (fromList && s.RightsBlock.CanPreviewTickets()) {
        PreviewListedTicket(key);
        return;
    }
    s.CurrentTicketUniqueNum = key;
    s.CurrentMudUniqueNum = FieldInt(ThinOrders, "MUD_UNIQUENUM");
    // Each opened order starts with sold names; the flags are reset before SetGridTitles, which
    // builds the titles from them.
    ProductsBoughtAs = LinesBoughtAs = false;
    SetGridTitles();
    const QString orderId = FieldText(ThinOrders, "TICKET_ID");
    if (orderId.trimmed().isEmpty()) return;
    TWaitScope wait;
    if (s.CurrentTicketUniqueNum == 0) s.CurrentTicketUniqueNum = DM->UniqueNum();

    if (FieldInt(ThinOrders, "MUD_UNIQUENUM") == 0) {
        // First opening: mud company, wholesalers, sales type, and the row stored at once.
        if (!PickOrderMudCompany(wait, mbRetry)) return;
        const QString letter = ChooseSalesType(wait, salesTypes);
        if (letter.isEmpty()) return;
        if (!StoreOrderRow(orderId, letter, vt)) return;
        firstOpened();
    }
    // The wait scope ends before loading, so messages during LoadTicket are not shown under it.
    wait.End();
    LoadTicket();
}

// Shows the ticket's truck and, if it has one, its driver. FillTrucks must have run before: a
// truck that is not found gives -1, which becomes index 0, the blank entry.
void TDeliveryDeskFrame::ShowTicketTruck(TThinClientDataSet& t)
{
    const int truck = FieldInt(t, "TRUCK_UNIQUENUM");
    DBLookupTruck->setCurrentIndex(std::max(0, DBLookupTruck->findData(truck)));
    const bool driver = FieldInt(t, "DRIVER_UNIQUENUM") >= 1;
    LDriver->setVisible(driver);
    DBLookupDriver->setVisible(driver);
    if (!driver) return;
    DBLookupDriver->clear();
    if (ThinOpen(&DM->ThinDrivers, {FieldInt(t, "HOUSE_UNIQUENUM"), truck}))
        for (DM->ThinDrivers.First(); !DM->ThinDrivers.Eof(); DM->ThinDrivers.Next())
            DBLookupDriver->addItem(FieldText(DM->ThinDrivers, "DRIVER_NAME"), FieldInt(DM->ThinDrivers, "DRIVER_UNIQUENUM"));
    DBLookupDriver->setCurrentIndex(std::max(0, DBLookupDriver->findData(FieldInt(t, "DRIVER_UNIQUENUM"))));
}

// Has the user choose the mud company and accepts it if at least one named wholesaler is assigned
// to it.
bool TDeliveryDeskFrame::PickOrderMudCompany(TWaitScope& wait, int buttons)
{
    TQVN_Session& s = QVN_Login();
    if (!PickActiveMudCompany(wait, buttons)) return false;
    // Clears the search text without starting a search for a company that has not been checked
    // yet.
    SetLookupTextQuiet(QString());
    ThinOpen(&DM->ThinMudCompany_Wholesalers, {s.CurrentMudUniqueNum});
    if (FieldText(DM->ThinMudCompany_Wholesalers, "WHOLE_NAME").trimmed().isEmpty()) {
        // The list is narrowed to the one company to get its name for the message. It is opened
        // again in full afterwards, so the next attempt can choose among all of them.
        ThinOpen(&DM->ThinMudCompanies, {s.CurrentHouseUniqueNum, QString::number(s.CurrentMudUniqueNum), "%%"});
        const QString mudName = FieldText(DM->ThinMudCompanies, "MUD_NAME");
        wait.End();
        ShowMessageBox("No Wholesalers assigned to " + mudName, mtError, buttons);
        ThinOpen(&DM->ThinMudCompanies, {s.CurrentHouseUniqueNum, "%%", "%%"});
        return false;
    }
    return true;
}

// Returns the letter of the chosen sales type, or an empty text after a cancel, in which case the
// desk's close action has already run.
QString TDeliveryDeskFrame::ChooseSalesType(TWaitScope& wait, const QStringList& items)
{
    TQVN_Session& s = QVN_Login();
    // The dialog answers through the session; starting at -1 keeps a cancelled dialog from
    // repeating the previous order's choice.
    s.SalesTypeChoice = -1;
    {
        std::unique_ptr<TFSalesType> own;
        TFSalesType* dialog = LongLived(FSalesType, own, this);
        dialog->MudCompany->setText(FieldText(DM->ThinMudCompanies, "MUD_NAME"));
        dialog->CheckListBox->Clear();
        for (const QString& item : items) dialog->CheckListBox->AddItem(item);
        wait.End();
        dialog->exec();
    }
    if (s.SalesTypeChoice < 0 || s.SalesTypeChoice >= items.size()) {
        wait.End();
        BtCloseClick();
        return QString();
    }
    // Items are written as text, tab, letter: "Customer", a tab and "C" returns "C".
    return items[s.SalesTypeChoice].section(u'\t', 1, 1);
}

// Writes the first version of the ticket row at once, so that later steps find it on the server.
// False means it was not stored, either by an exception or by a refusal noted in SQLErrorRaised.
bool TDeliveryDeskFrame::StoreOrderRow(const QString& id, const QString& salesType, bool vt)
{
    TQVN_Session& s = QVN_Login();
    try {
        TThinClientDataSet& t = DM->ThinTickets;
        ThinOpen(&t, {s.CurrentTicketUniqueNum});
        OpenTicketLines();
        // A ticket number that already has a row is edited, so a second try after an interrupted
        // first opening does not insert it twice.
        if (t.IsEmpty()) t.Insert();
        else t.Edit();
        SetField(t, "TICKET_ID", CleanFieldText(id.toUpper()));
        SetField(t, "USER_UNIQUENUM", s.UserUniqueNum);
        SetField(t, "TICKET_TYPE", FVariant.Prepared);
        SetField(t, "TICKET_UNIQUENUM", s.CurrentTicketUniqueNum);
        const QVariant issue = ThinOrders.FieldByName("ISSUEDATE")->Value();
        // The list's issue date is kept when there is one; the current time stands in for an empty
        // date.
        SetField(t, "ISSUEDATE", issue.isNull() ? QVariant(QDateTime::currentDateTime()) : issue);
        SetField(t, "HOUSE_UNIQUENUM", s.CurrentHouseUniqueNum);
        SetField(t, "MUD_UNIQUENUM", s.CurrentMudUniqueNum);
        SetField(t, "SALES_TYPE", salesType);
        if (s.WarehouseOptionFlags.TtRequired) SetField(t, "TT", s.TtDefaultText.isEmpty() ? "F" : s.TtDefaultText);
        if (vt && s.WarehouseOptionFlags.VtRequired) SetField(t, "VT", s.VtDefaultText.isEmpty() ? "F" : s.VtDefaultText);
        SetField(t, "DEST_HOUSE_UNIQUENUM", 0);
        t.Post();
        t.ApplyCachedUpdates(2);
        // The ticket has gone to the server through ThinTickets, so edits left in the order list
        // are dropped instead of being sent as well.
        ThinOrders.CancelPendingChanges();
    } catch (const std::exception&) {
        try {
            DM->ThinTickets.CancelPendingChanges();
        } catch (const std::exception&) {
        }
        return false;
    }
    return !SQLErrorRaised;
}

// ---- The print path's shared steps ----

TDeliveryDeskFrame::TPrintRun::TPrintRun(TDeliveryDeskFrame* desk)
    : D(desk), FByUser(PrintMode == 0 && !QVN_Login().PrintQueueRunning)
{
    // Guards one print from start to end: the button stays disabled for the object's lifetime, so
    // a second click cannot start another. Whether the user started it is decided once, here,
    // since the print mode and queue flag may change while it runs.
    D->BtPrint->setEnabled(false);
    if (FByUser) QVN_Login().BatchPrintIndex = 0;
}

// Runs on every way out of a print. The reprint selection is cleared for a print by the user, not
// for a queue that may still need it, and the order list goes back to the printed ticket.
TDeliveryDeskFrame::TPrintRun::~TPrintRun()
{
    D->BtPrint->setEnabled(true);
    if (FByUser) D->DBGridReprint()->UnselectAll();
    if (D->ThinOrders.Active()) D->ThinOrders.Locate(QStringLiteral("TICKET_UNIQUENUM"), QVN_Login().CurrentTicketUniqueNum, {});
}

// Moves the selected reprint row into the session for the print that follows. A print queue or
// print mode 3 skips the test for a row.
bool TDeliveryDeskFrame::TakeReprintRow()
{
    TQVN_Session& s = QVN_Login();
    if (!s.PrintQueueRunning && PrintMode != 3 && !HasRow(&ThinOrders)) return false;
    // A ticket not yet printed needs the warehouse staff right and a current house. The test uses
    // the session's house, so it must come before the row's house replaces it below.
    if (FieldText(ThinOrders, "PRINTED") != QLatin1String("T") && (!HasRight(urWarehouseStaff) || s.CurrentHouseUniqueNum == 0)) {
        ShowMessageBox("Request Warehouse " + s.CurrentHouseName + " to Print and Finalize this ticket first", mtError, mbOK);
        return false;
    }
    s.CurrentHouseUniqueNum = FieldInt(ThinOrders, "HOUSE_UNIQUENUM");
    s.CurrentMudUniqueNum = FieldInt(ThinOrders, "MUD_UNIQUENUM");
    s.CurrentTicketUniqueNum = FieldInt(ThinOrders, "TICKET_UNIQUENUM");
    return true;
}

bool TDeliveryDeskFrame::OpenPrintedMudCompany(const QString& error)
{
    TQVN_Session& s = QVN_Login();
    if (!ThinOpen(&DM->ThinMudCompanies, {s.CurrentHouseUniqueNum, QString::number(s.CurrentMudUniqueNum), "%%"})) {
        ShowMessageBox(error, mtError, mbOK);
        return false;
    }
    SetMudName();
    SetLookupTextQuiet(QString());
    return true;
}

// The order counts: the alternative wholesaler's MUD_UNIQUENUM is the key for the second open.
void TDeliveryDeskFrame::OpenPrintedHeader(int ticket)
{
    const TQVN_Session& s = QVN_Login();
    ThinOpen(&DM->ThinAltWholeSalers, {s.CurrentMudUniqueNum, s.CurrentHouseUniqueNum});
    ThinOpen(&DM->ThinWholeSalers, {FieldInt(DM->ThinAltWholeSalers, "MUD_UNIQUENUM")});
    ThinOpen(&ThinTicketHeader, {ticket});
}

// Needs the print header open already. Besides the coming id it opens ThinWarehousesPost, from
// which ShowComingListId takes the last job number.
bool TDeliveryDeskFrame::ReadComingTicketId()
{
    const TQVN_Session& s = QVN_Login();
    if (!ThinOpen(&DM->ThinWarehousesPost, {s.CurrentHouseUniqueNum})) {
        ShowMessageBox(QStringLiteral("System Warehouse Error"), mtError, mbOK);
        return false;
    }
    // Cleared first, so a ticket that already has its number does not print the id foreseen for an
    // earlier one.
    ComingTicketId.clear();
    // Only a ticket without its number yet shows the one it is about to get.
    if (FieldInt(ThinTicketHeader, "TICKET_NO") == 0 &&
        ThinOpen(&DM->ThinGetNextTicketNo, {s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum, FVariant.Final, "F"}))
        ComingTicketId = FieldText(DM->ThinGetNextTicketNo, "TICKET_ID");
    return true;
}

// Foresees the id a pick list will get: with JOBNO at 41 the coming job is 42 and the id ends in
// 000042. It is returned in any case, but put in the header just when the report has a posting
// routine and the ticket has no list id yet. PostPickListOnPrint takes the real number itself.
QString TDeliveryDeskFrame::ShowComingListId(qvn::report::TppReport& report)
{
    const QString& prefix = FVariant.ListIdPrefix;
    const int comingJob = FieldInt(DM->ThinWarehousesPost, "JOBNO") + 1;
    const QString listId = prefix + QString::asprintf("%6.6d", comingJob);
    if (HasPostingRoutine(report) && !FieldText(DM->ThinTickets, "TICKET_ID").startsWith(prefix)) {
        // In memory only: the preview shows the id and job number the post is about to give.
        ThinTicketHeader.Edit();
        SetField(ThinTicketHeader, "TICKET_ID", listId);
        SetField(ThinTicketHeader, "PICK_JOBNO", comingJob);
        SetField(ThinTicketHeader, "JOB_NO", comingJob);
        ThinTicketHeader.Post();
    }
    return listId;
}

// The report file was named before the posting settled the id, so the ticket is read again and the
// file renamed to match. With no file or an empty id nothing is renamed.
void TDeliveryDeskFrame::RenamePrintedList(int ticket)
{
    TQVN_Session& s = QVN_Login();
    ThinOpen(&DM->ThinTickets, {ticket});
    const QString newId = FieldText(DM->ThinTickets, "TICKET_ID");
    if (!s.LastReportFileName.isEmpty() && !newId.isEmpty()) s.LastReportFileName = RenameReportFile(s.LastReportFileName, newId);
}

// Last step before a ticket prints: shows the coming id, refreshes changed product values and
// decides whether printing also posts. The routine it hands to the report refers to this desk, so
// the desk has to exist for as long as the report may call it.
void TDeliveryDeskFrame::PrepareTicketPrint(const QString& type, int ticket, qvn::report::TppReport& report)
{
    TQVN_Session& s = QVN_Login();
    if (type == FVariant.List && FieldInt(ThinTicketHeader, "TICKET_NO") == 0 && !ComingTicketId.isEmpty()) {
        // In memory only: the header is never applied, the posting routine numbers the ticket.
        ThinTicketHeader.Edit();
        SetField(ThinTicketHeader, "TICKET_ID", ComingTicketId);
        ThinTicketHeader.Post();
    }
    // After the lines lose their stored value reference, both item lists are read again so the
    // print matches the server. Resetting the flag makes this happen once per change.
    if (s.ProductValuesChanged) {
        ExecSQLAndCommit("update ticketitems set prod_value_uniquenum = null where ticket_uniquenum = " + QString::number(ticket));
        ThinTicketItemsDanger.ReopenKeepPosition();
        ThinTicketItemsNoDanger.ReopenKeepPosition();
        s.ProductValuesChanged = false;
    }
    ThinOpen(&DM->ThinTickets, {ticket});
    // A ticket posted by a print that failed before it was numbered still needs its
    // routine: only a posted and numbered ticket prints without one.
    if (FieldText(DM->ThinTickets, "POSTED") == QLatin1String("T") && FieldInt(DM->ThinTickets, "TICKET_NO") > 0)
        ClearPostingRoutine(report);
    else
        SetPostingRoutine(report, [this] { return PostTicketOnPrint(); }, ReprintPlace(Variant()));
}
