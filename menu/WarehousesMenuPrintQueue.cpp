// TFWarehousesMenu: the "Tickets to Print" tab.  The queue of a warehouse's final tickets
// not yet printed; each prints through a hidden desk of its family.

#include "menu/WarehousesMenu.h"
#include "menu/WarehousesMenuRows.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormRegistry.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/SideWindows.h"
#include "app/TicketPrintRegistry.h"
#include "app/Utils.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/StatusBar.h"
#include "statements/StatementRegistry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QVBoxLayout>

using namespace WarehousesMenuRows;

namespace {

// Keeps one dataset of unprinted tickets, opened for the current warehouse and shown in two grids
// side by side: one read-only, one for the purchase order. Both grids share the data source, so
// they share the current row, and a mouse release copies the selection of one to the other. A
// single print goes from BtPrintClick through PrintATicket to a desk, after which the queue is
// reopened. A selection runs that same path for each ticket key while ReprintBatchActive holds
// back the reopen until the end. Results travel in LastQueuePrintDone and in session fields such
// as ReportPrinted and BatchPrintCancelled, which are reset before each use.
const QString QueueHint = QStringLiteral("Right Mouse click for more options");

/// Runs a handler when the mouse button is released over a grid.
class TMouseUpFilter : public QObject {
public:
    TMouseUpFilter(QObject* parent, std::function<void()> onUp) : QObject(parent), FOnUp(std::move(onUp)) {}

protected:
    // The handler runs before the grid sees the release, whichever button it was. The base call
    // returns false, so the event still reaches the grid.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonRelease) FOnUp();
        return QObject::eventFilter(watched, e);
    }

private:
    std::function<void()> FOnUp;
};

/// The ticket types a desk prints from the queue (each type is also its desk's mode code).
bool QueueTicketType(const QString& type)
{
    static const QStringList types{"DT", "ST", "CT", "MR", "FT", "AT", "PR", "TT", "VT"};
    return types.contains(type);
}

}  // namespace

// Sets up the dataset, data source and popup menu but no grids. Those wait for EnsureTabBuilt, so
// handlers wired here can run while the grid pointers are still null.
void TFWarehousesMenu::BuildPrintQueueTab()
{
    TThinClientSocket* socket = Socket();
    ThinPrintQueue.Name = QStringLiteral("ThinPrintQueue");
    ThinPrintQueue.SetSQLText(StatementText(QStringLiteral("ThinPrintQueue")));
    ThinPrintQueue.SetUpdateMethod(umCached);
    ThinPrintQueue.UpdateTableName = QStringLiteral("TICKETS");
    ThinPrintQueue.PrimeFields = {QStringLiteral("TICKET_UNIQUENUM")};
    // Without a socket the queue is left unconnected; OpenPrintQueue tests for one and returns
    // before opening.
    if (socket) ThinPrintQueue.SetThinClientSocket(socket);
    ClientDataSets.Add(&ThinPrintQueue);
    DSThinPrintQueue.SetDataSet(&ThinPrintQueue);
    DSThinPrintQueue.OnDataChange = [this](TDataSource*, TField*) { DSThinPrintQueueDataChange(); };
    ReprintPopupMenu = new TPopupMenu(this);
    ReprintPopupMenu->setObjectName("ReprintPopupMenu");
    MenuPrintSelectedTickets = ReprintPopupMenu->AddItem(QStringLiteral("Print Selected Tickets"));
    MenuPrintSelectedTickets->OnClick = [this](TMenuItem*) { MenuPrintSelectedTicketsClick(); };
    FDeferredTabs[Tab_ToPrint] = {&TFWarehousesMenu::BuildPrintQueueControls, true};
}

void TFWarehousesMenu::BuildPrintQueueControls()
{
    auto* lay = new QVBoxLayout(Tab_ToPrint);
    LToPrintAndFinalizeFirst = new QLabel(Tab_ToPrint);
    LToPrintAndFinalizeFirst->setObjectName("LToPrintAndFinalizeFirst");
    LToPrintAndFinalizeFirst->setAlignment(Qt::AlignCenter);
    LToPrintAndFinalizeFirst->setStyleSheet(QStringLiteral("color: blue; font-weight: bold"));
    LToPrintAndFinalizeFirst->hide();
    lay->addWidget(LToPrintAndFinalizeFirst);
    auto* row = new QHBoxLayout;
    DBGridToPrintRO = new TwwDBGrid(Tab_ToPrint);
    DBGridToPrintRO->setObjectName("DBGridToPrintRO");
    DBGridToPrintRO->SetSelected({QStringLiteral("TICKET_ID\t12\tTickets"), QStringLiteral("PRINTED\t2\tP"),
                                  QStringLiteral("ISSUEDATE\t10\tDate"), QStringLiteral("TICKET_REF_ID\t20\tReference Ticket"),
                                  QStringLiteral("MUD_NAME\t30\tCompany")});
    DBGridToPrintRO->SetCheckBoxColumn(QStringLiteral("PRINTED"));
    DBGridToPrintRO->SetReadOnly(true);
    DBGridToPrint = new TwwDBGrid(Tab_ToPrint);
    DBGridToPrint->setObjectName("DBGridToPrint");
    DBGridToPrint->SetSelected({QStringLiteral("PURCHASEORDER\t14\tPurchase Order")});
    DBGridToPrint->setToolTip(QStringLiteral("Enter or Correct PO if required."));
    DBGridToPrint->setFixedWidth(DBGridToPrint->CharsToPixels(18));
    for (TwwDBGrid* grid : {DBGridToPrintRO, DBGridToPrint}) {
        // One data source for both grids keeps them on the same record, so a purchase order is
        // typed against the ticket shown beside it.
        grid->SetDataSource(&DSThinPrintQueue);
        grid->SetMultiSelect(true);
        grid->SetMultiSelectOptions(msoShiftSelect);
        grid->OnRowChanged = [this](TwwDBGrid*) { DBGridToPrintRORowChanged(); };
        grid->OnDblClick = [this](TwwDBGrid*) {
            // The same two conditions as in ShowPrintQueueTab, tested again at the click because
            // the user or warehouse may have changed since the tab was shown.
            if (HasRight(urWarehouseStaff) && QVN_Login().CurrentHouseUniqueNum > 0) BtPrintClick();
        };
    }
    DBGridToPrintRO->OnCalcCellColors = [this](TGridCell& c, TCellColors& k) { DBGridToPrintROCalcCellColors(c, k); };
    DBGridToPrint->OnCalcCellColors = [this](TGridCell& c, TCellColors& k) { DBGridToPrintCalcCellColors(c, k); };
    // The filter sits on the viewport because that is the widget that receives the mouse events of
    // a scrolling view. The form owns the filter.
    DBGridToPrintRO->viewport()->installEventFilter(new TMouseUpFilter(this, [this] { DBGridToPrintROMouseUp(); }));
    DBGridToPrint->viewport()->installEventFilter(new TMouseUpFilter(this, [this] { DBGridToPrintMouseUp(); }));
    row->addWidget(DBGridToPrintRO, 1);
    row->addWidget(DBGridToPrint);
    lay->addLayout(row, 1);
    // Made with the menu, below the grids.
    if (BtShowTrans) lay->addWidget(BtShowTrans, 0, Qt::AlignLeft);
}

// Also serves as the refresh after printing. It reads the warehouse from the session at each call,
// so a change of warehouse takes effect at the next open.
void TFWarehousesMenu::OpenPrintQueue()
{
    if (!ThinPrintQueue.ThinClientSocket()) return;
    ThinOpen(&ThinPrintQueue, {QVN_Login().CurrentHouseUniqueNum});
}

void TFWarehousesMenu::BtPrintQueueClick()
{
    OpenPrintQueue();
    // With an empty queue the user stays on the present page; the wait state and the pressed
    // button are reset either way.
    if (ThinPrintQueue.Active() && !ThinPrintQueue.IsEmpty()) {
        Tab_ToPrint->SetTabVisible(true);
        PageControl->SetActivePage(Tab_ToPrint);
        PageControlChange();
    }
    EndWait();
    BtPrintQueue->SetDown(false);
}

// Adapts the tab to the user: warehouse staff with a current warehouse may print and edit, others
// see a request to have the tickets printed. A queue that is already open is not read again here.
void TFWarehousesMenu::ShowPrintQueueTab()
{
    EnsureTabBuilt(Tab_ToPrint);
    const TQVN_Session& s = QVN_Login();
    if (!ThinPrintQueue.Active()) OpenPrintQueue();
    const bool rows = ThinPrintQueue.Active() && !ThinPrintQueue.IsEmpty();
    for (TwwDBGrid* grid : {DBGridToPrintRO, DBGridToPrint}) grid->SetPopupMenu(rows ? ReprintPopupMenu : nullptr);
    const bool allowed = HasRight(urWarehouseStaff) && s.CurrentHouseUniqueNum > 0;
    MenuPrintSelectedTickets->setVisible(allowed);
    // DSThinPrintQueueDataChange reads this setting back as the sign that the user may print, so
    // it has to be set before that call below.
    DBGridToPrintRO->SetMultiSelect(allowed);
    DBGridToPrint->SetReadOnly(!allowed);
    LToPrintAndFinalizeFirst->setVisible(!allowed);
    if (allowed) {
        DSThinPrintQueueDataChange();
        return;
    }
    DBGridToPrintRO->setToolTip(QString());
    BtPrint->hide();
    const int count = ThinPrintQueue.Active() ? ThinPrintQueue.RecordCount() : 0;
    LToPrintAndFinalizeFirst->setText(QStringLiteral("Request Warehouse ") + s.CurrentHouseName +
                                      (count > 1 ? QStringLiteral(" to Print and Finalize these Tickets first.")
                                                 : QStringLiteral(" to Print and Finalize this Ticket first.")));
}

// Moves the dataset's cursor as well as answering. Zero stands for no ticket in PrintQueuePosition
// and rememberedKey, so keys below 1 are refused without a search.
bool TFWarehousesMenu::LocateQueueTicket(int ticketUniqueNum)
{
    if (!ThinPrintQueue.Active() || ticketUniqueNum <= 0) return false;
    return ThinPrintQueue.Locate(QStringLiteral("TICKET_UNIQUENUM"), ticketUniqueNum, {});
}

// Prints the current row of the queue, or leaves the click to the base form when another page is
// active. A selection calls this once per ticket, after moving the cursor to it.
void TFWarehousesMenu::BtPrintClick()
{
    if (PageControl->ActivePage() != Tab_ToPrint) {
        TFBase::BtPrintClick();
        return;
    }
    TQVN_Session& s = QVN_Login();
    // Cleared first so that each early return below counts as not printed for
    // PrintSelectedQueueTickets.
    LastQueuePrintDone = false;
    TFBase::BtPrintClick();
    if (!ThinPrintQueue.Active() || ThinPrintQueue.IsEmpty()) return;
    // Answering No here skips this ticket only. BatchPrintCancelled stays unset, so a selection
    // goes on with the next one and lists this one as not printed.
    if (Txt(&ThinPrintQueue, "PURCHASEORDER").trimmed().isEmpty() &&
        ShowMessageBox(QStringLiteral("Purchase Order missing. Continue?"), mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    if (MsgNeedToPost()) return;
    const int key = Num(&ThinPrintQueue, "TICKET_UNIQUENUM");
    s.PrintQueueTicketUniqueNum = key;
    if (ShowMessageBox(QStringLiteral("Print Ticket ") + Txt(&ThinPrintQueue, "TICKET_ID") + QStringLiteral("\rRef: ") +
                           Txt(&ThinPrintQueue, "TICKET_REF_ID") + QStringLiteral("\r\r") +
                           Txt(&ThinPrintQueue, "MUD_NAME"),
                       mtConfirmation, mbYes | mbNo) != mrYes) {
        // Unlike the purchase order question, No here ends the whole selection: the loop tests
        // this flag before its next ticket.
        s.BatchPrintCancelled = true;
        return;
    }
    // The row after it: where the queue stands once the printed ticket has left it.  Read
    // in place: a step there and back would redraw both grids for every ticket of a batch.
    {
        // With the cursor on view row 4 of 6, next is 5 and that row's key is kept. On the last
        // row next equals the count and 0 is stored. A current row of -1 gives 0, which the test
        // also rejects.
        const int next = ThinPrintQueue.ViewRowOfCurrent() + 1;
        TField* field = ThinPrintQueue.FindField(QStringLiteral("TICKET_UNIQUENUM"));
        s.PrintQueuePosition =
            next > 0 && next < ThinPrintQueue.ViewRowCount() ? ThinPrintQueue.ViewValue(next, field).toInt() : 0;
    }
    LastQueuePrintDone = PrintATicket(key);
    // A selection reopens the queue once, when it is done: a reopen per ticket would make
    // the batch grow with the queue.
    if (ReprintBatchActive) return;
    OpenPrintQueue();
    // A ticket still in the queue gets the cursor back; if it has left, the cursor goes to the row
    // that followed it.
    if (!LocateQueueTicket(key) && s.PrintQueuePosition > 0) LocateQueueTicket(s.PrintQueuePosition);
}

// Prints one ticket through a desk of its type and returns whether the desk set ReportPrinted.
// False also covers a ticket that cannot be opened, an unlisted type and a desk that could not be
// made.
bool TFWarehousesMenu::PrintATicket(int ticketUniqueNum)
{
    TQVN_Session& s = QVN_Login();
    if (!DM) return false;
    TThinClientDataSet& present = DM->ThinTicketPresent;
    if (!ThinOpen(&present, {ticketUniqueNum})) return false;
    // Taken before the desk runs, since it decides afterwards whether the PRINTED flag still has
    // to be written.
    const bool printedBefore = Txt(&present, "PRINTED") == QLatin1String("T");
    // A selected ticket printed elsewhere since the queue was read has left the queue.
    if (ReprintBatchActive && printedBefore) return false;
    const QString type = Txt(&present, "TICKET_TYPE").trimmed().toUpper();
    if (!QueueTicketType(type)) return false;
    // The flag of the previous ticket's print must not speak for one its desk refuses.
    s.ReportPrinted = false;
    if (type == QLatin1String("CT")) s.EmptyDangerousGoodsCTRequest = false;
    WriteRegistryString(PositionLeftName, QString::number(x()));
    WriteRegistryString(PositionTopName, QString::number(y()));
    // A selection prints through the desk of its ticket before, kept for the next.  A
    // desk may free itself when it closes.
    TBatchDesks* kept = ReprintBatchActive ? TBatchDesks::Active() : nullptr;
    QPointer<QWidget> desk = kept ? kept->Take(type) : nullptr;
    if (!desk) {
        const TDeskCreator create = WarehousesMenuDeskCreator();
        // A registered creator takes precedence over CreateDesk.
        desk = create ? create(type, this) : CreateDesk(type, this);
    }
    auto* base = qobject_cast<TFBase*>(desk.data());
    // The cast gives null both for a missing desk and for a widget that is not a TFBase. Deleting
    // a null pointer does nothing, so one branch serves both.
    if (!base) {
        delete desk.data();
        return false;
    }
    EndWait();
    try {
        base->PrintQueue(this);
    } catch (...) {
        // A desk that threw is destroyed rather than kept for the next ticket. The exception then
        // goes on to the caller, whose scope guards restore the grids and the batch state.
        delete desk.data();
        EndWait();
        throw;
    }
    if (kept) kept->Keep(type, desk);
    else delete desk.data();
    EndWait();
    // The flag is written only for a first print that succeeded, by staff with a current
    // warehouse, in PrintMode 1. MenuPrintSelectedTicketsClick sets mode 4, which does not meet
    // this test.
    if (!printedBefore && HasRight(urWarehouseStaff) && s.CurrentHouseUniqueNum > 0 && s.ReportPrinted &&
        PrintMode == 1) {
        ExecSQLAndCommit(StatementText(QStringLiteral("Update_TICKETS"), QStringLiteral("PRINTED_T"),
                                       {{QStringLiteral("VALUE"), s.CurrentTicketUniqueNum}}));
        CommitRetain();
    }
    return s.ReportPrinted;
}

void TFWarehousesMenu::MenuPrintSelectedTicketsClick()
{
    EnsureTabBuilt(Tab_ToPrint);
    PrintMode = 4;
    // PrintSelectedQueueTickets sets ReprintBatchActive but does not clear it. The guard does so
    // on every way out, exceptions included; otherwise later single prints would skip the reopen
    // of the queue.
    const auto done = qScopeGuard([this] {
        ClearReprintMode();
        ReprintBatchActive = 0;
        for (TwwDBGrid* grid : {DBGridToPrintRO, DBGridToPrint}) {
            grid->UnselectAll();
            grid->viewport()->update();
        }
    });
    PrintSelectedQueueTickets();
}

void TFWarehousesMenu::PrintSelectedQueueTickets()
{
    EnsureTabBuilt(Tab_ToPrint);
    TQVN_Session& s = QVN_Login();
    // Not used by name here: PrintATicket reaches the kept desks through TBatchDesks::Active(), so
    // this object has to live until the loop is done.
    const TBatchDesks desks;
    ReprintBatchActive = 1;
    s.BatchPrintIndex = 0;
    s.BatchPrintCancelled = false;
    StatusBar->SetPanelText(1, QString());
    if (!ThinPrintQueue.Active()) return;
    // Kept as ticket keys: a reopen of the queue ends the rows' bookmarks.  The rows
    // serve while the queue stays open (a long queue is not searched for every ticket).
    QList<int> keys;
    QHash<int, int> rows;
    {
        const TBookmark here = ThinPrintQueue.GetBookmark();
        // Keeps the grids from following the cursor while it visits each selected row; the
        // bookmark brings it back before they are enabled again.
        ThinPrintQueue.DisableControls();
        for (const TBookmark& mark : DBGridToPrintRO->SelectedList()) {
            ThinPrintQueue.GotoBookmark(mark);
            const int key = Num(&ThinPrintQueue, "TICKET_UNIQUENUM");
            // A key selected twice is printed once, in its first place: 31, 32, 31 gives 31, 32
            // and a count of 2.
            if (!keys.contains(key)) keys << key;
            rows.insert(key, ThinPrintQueue.ViewRowOfCurrent());
        }
        ThinPrintQueue.GotoBookmark(here);
        ThinPrintQueue.EnableControls();
    }
    const int count = int(keys.size());
    TField* keyField = ThinPrintQueue.FindField(QStringLiteral("TICKET_UNIQUENUM"));
    QElapsedTimer clock;
    int rememberedKey = 0;
    int printed = 0;
    // A ticket its desk refused (a check failed, its question answered No) stays in the
    // queue; the clerk is told which, rather than a count that says all were printed.
    QStringList notPrinted;
    // The grids are drawn again once the selection is done, not at every ticket: each
    // redraw of both grids cost a fifth of printing the ticket.  The status line shows
    // the progress meanwhile.
    const auto thaw = [this] {
        for (TwwDBGrid* grid : {DBGridToPrintRO, DBGridToPrint}) grid->setUpdatesEnabled(true);
    };
    // The guard is for exceptions, which would otherwise leave the grids frozen. The normal path
    // dismisses it and thaws by hand, before the reopen and the closing message.
    auto frozen = qScopeGuard(thaw);
    for (TwwDBGrid* grid : {DBGridToPrintRO, DBGridToPrint}) grid->setUpdatesEnabled(false);
    for (const int key : keys) {
        if (s.BatchPrintCancelled) break;
        // The index is still 1 when the second ticket begins, so the time of the first is left out
        // of the measurement.
        if (s.BatchPrintIndex == 1) clock.start();
        ++s.BatchPrintIndex;
        StatusBar->SetPanelText(1, QString::asprintf("Printing Ticket %d of %d", s.BatchPrintIndex, count));
        // Lets the status line be drawn. Other pending handlers can run here too, so the ticket's
        // row is looked up after this call, not before.
        QCoreApplication::processEvents();
        // The row where the queue stood before the first ticket, to be found again after the
        // reopen.
        if (rememberedKey == 0) rememberedKey = Num(&ThinPrintQueue, "TICKET_UNIQUENUM");
        // A ticket that left the queue meanwhile (printed elsewhere) is not printed again.
        // Stepped to, not jumped to: a jump redraws both grids whole, a step only the rows
        // it leaves and reaches.
        bool atRow = false;
        // The remembered row counts only if it still holds this key. From row 3 to row 7 the
        // cursor moves by 4, and the key is compared once more on arrival; if either check fails,
        // LocateQueueTicket searches.
        if (const auto row = rows.constFind(key); row != rows.constEnd() && *row >= 0 &&
                                                  ThinPrintQueue.ViewValue(*row, keyField).toInt() == key) {
            const int from = ThinPrintQueue.ViewRowOfCurrent();
            if (from >= 0) ThinPrintQueue.MoveBy(*row - from);
            atRow = Num(&ThinPrintQueue, "TICKET_UNIQUENUM") == key;
        }
        // A ticket no longer in the queue is passed over and appears neither in the printed count
        // nor in the list of refused tickets.
        if (!atRow && !LocateQueueTicket(key)) continue;
        const QString id = Txt(&ThinPrintQueue, "TICKET_ID").trimmed();
        // Cleared for each ticket so that the message below cannot repeat the file name of an
        // earlier one.
        s.LastReportFileName.clear();
        BtPrintClick();
        if (LastQueuePrintDone) ++printed;
        else if (!s.BatchPrintCancelled) notPrinted << id;
        if (!s.LastReportFileName.isEmpty())
            ShowMessageBox(QStringLiteral("Printed to File: ") + s.LastReportFileName, mtInformation, mbOK);
    }
    frozen.dismiss();
    thaw();
    OpenPrintQueue();
    if (rememberedKey > 0) {
        // Focus and position are a convenience: a failure here must not keep the user from the
        // result messages below.
        try {
            SafeSetFocus(DBGridToPrintRO);
            LocateQueueTicket(rememberedKey);
        } catch (...) {
        }
    }
    if (s.BatchPrintCancelled) {
        StatusBar->SetPanelText(1, QStringLiteral("Printing Cancelled"));
    } else if (count > 1) {
        // Scales the measured time up to the whole selection: with 5 tickets and 8 seconds for the
        // last four, 8 * 5 / 4 gives 10. The test for more than one ticket also keeps the divisor
        // above zero.
        const double secs = (clock.isValid() ? clock.elapsed() / 1000.0 : 0.0) * count / (count - 1);
        StatusBar->SetPanelText(1, QString::asprintf("Printing of %d Tickets completed in %f secs", printed, secs));
    }
    if (!notPrinted.isEmpty())
        ShowMessageBox(QString::asprintf("%d of %d selected Tickets were not printed and stay in the queue:\r",
                                         int(notPrinted.size()), count) +
                           notPrinted.join(QStringLiteral("\r")),
                       mtWarning, mbOK);
}

void TFWarehousesMenu::DSThinPrintQueueDataChange()
{
    // The tab's first opening sets the hint of the row it finds.
    if (!DBGridToPrintRO || !DBGridToPrintRO->MultiSelect()) return;  // the hint is the printing user's
    const QString po = Txt(&ThinPrintQueue, "PURCHASEORDER").trimmed();
    // A purchase order of 4711 shows as "PO: 4711", an empty line and the mouse hint; a blank one
    // leaves the hint alone.
    DBGridToPrintRO->setToolTip(po.isEmpty() ? QueueHint : QStringLiteral("PO: ") + po + QStringLiteral("\r\r") + QueueHint);
}

// Replaces the selection of one grid with that of the other by moving the shared cursor to each
// marked row and selecting it there. The cursor is then put back, so the user's current row does
// not change.
void TFWarehousesMenu::CopyQueueSelection(TwwDBGrid* from, TwwDBGrid* to)
{
    if (!ThinPrintQueue.Active()) return;
    const QList<TBookmark> marks = from->SelectedList();
    const TBookmark here = ThinPrintQueue.GetBookmark();
    ThinPrintQueue.DisableControls();
    to->UnselectAll();
    for (const TBookmark& mark : marks) {
        ThinPrintQueue.GotoBookmark(mark);
        to->SelectRecord();
    }
    ThinPrintQueue.GotoBookmark(here);
    ThinPrintQueue.EnableControls();
    to->viewport()->update();
}

// The grid released last decides the selection of both. Printing reads only DBGridToPrintRO, so
// rows picked in the purchase order grid count only through this copy.
void TFWarehousesMenu::DBGridToPrintMouseUp() { CopyQueueSelection(DBGridToPrint, DBGridToPrintRO); }
void TFWarehousesMenu::DBGridToPrintROMouseUp() { CopyQueueSelection(DBGridToPrintRO, DBGridToPrint); }
void TFWarehousesMenu::DBGridToPrintRORowChanged() { CloseSideWindows(); }

void TFWarehousesMenu::DBGridToPrintCalcCellColors(TGridCell& cell, TCellColors& colors)
{
    if (cell.Highlight) GridCellHighlight(colors);
}

// The rules apply in turn to the same colors: highlight first, then red bold for a ticket not
// marked printed, then inverse on the ISSUEDATE cell alone when VOID is T. An unprinted void
// ticket gets both of the last two on its date.
void TFWarehousesMenu::DBGridToPrintROCalcCellColors(TGridCell& cell, TCellColors& colors)
{
    if (cell.Highlight) GridCellHighlight(colors);
    if (cell.AsString(QStringLiteral("PRINTED")) != QLatin1String("T")) GridCellRedBold(colors);
    if (cell.Field && cell.Field->FieldName.compare(QLatin1String("ISSUEDATE"), Qt::CaseInsensitive) == 0 &&
        cell.AsString(QStringLiteral("VOID")) == QLatin1String("T"))
        GridCellInverse(colors);
}
