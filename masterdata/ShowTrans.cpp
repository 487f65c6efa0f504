/*
 * Shows the tickets of one transaction chain and lets the user void, unvoid, reprint or lock them.
 * Opening ThinTrans triggers ThinTransAfterOpen, which sets the buttons and the two AT boxes;
 * those boxes then steer both walks through VoidsTicket and UnvoidSkips. The walks call the data
 * module's procedure datasets and end in a commit or, for a failed void, a rollback. Reprints
 * borrow the session's current warehouse and ticket for one print at a time. ChainChanged
 * remembers that an action was started, so that done reads the caller's list again.
 */
#include "masterdata/ShowTrans.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/RePrint.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/TicketTools.h"
#include "app/Utils.h"
#include "platform/data/DataError.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PopupMenu.h"
#include "statements/StatementRegistry.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

/// Whether the last open of a procedure call failed on the server.
bool CallFailed(const TThinClientDataSet& call)
{
    return ServerErrorRaised(&call) || !call.LastSQLError().isEmpty();
}

/// Holds a transaction reprint: the session's current warehouse, mud company and ticket
/// come back, ReprintFromTransactions and the reprint mode go, however the print ends.
class TTransactionReprint {
public:
    // Must be built before the session values are changed, since it keeps what it finds at this
    // point.
    TTransactionReprint()
        : FHouse(QVN_Login().CurrentHouseUniqueNum),
          FMud(QVN_Login().CurrentMudUniqueNum),
          FTicket(QVN_Login().CurrentTicketUniqueNum)
    {
    }
    ~TTransactionReprint()
    {
        TQVN_Session& s = QVN_Login();
        s.ReprintFromTransactions = false;
        ClearReprintMode();
        s.CurrentHouseUniqueNum = FHouse;
        s.CurrentMudUniqueNum = FMud;
        s.CurrentTicketUniqueNum = FTicket;
    }
    TTransactionReprint(const TTransactionReprint&) = delete;
    TTransactionReprint& operator=(const TTransactionReprint&) = delete;

private:
    int FHouse, FMud, FTicket;
};

bool IsAT(const QString& ticketType) { return ticketType.trimmed().compare(QLatin1String("AT"), Qt::CaseInsensitive) == 0; }

/// Sends a transaction command on the data module's connection; the server's error has
/// been shown by the socket's handler.
void SendCommand(const QString& command)
{
    if (!DM) return;
    QString error;
    try {
        DM->ThinQuery.ExecuteSQLText(command, &error);
    } catch (const EDatabaseError&) {
        // With a text in error the exception ends here; without one nothing was reported that way,
        // so it goes on to the caller.
        if (error.isEmpty()) throw;
    }
}

}  // namespace

TFShowTrans::TFShowTrans(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FShowTrans"));
    setWindowTitle(QStringLiteral("Transaction Tickets"));
    ThinTrans.Name = QStringLiteral("ThinTrans");
    ThinTrans.SetSQLText(StatementText(QStringLiteral("ThinTrans")));
    ThinTrans.ReadOnly = true;
    if (DM) ThinTrans.SetThinClientSocket(DM->ThinQuery.ThinClientSocket());
    ThinTrans.AfterOpen = [this](TDataSet*) { ThinTransAfterOpen(); };
    DSTrans.SetDataSet(&ThinTrans);

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(2, 2, 2, 2);
    DBGridReprint = new TwwDBGrid(this);
    DBGridReprint->setObjectName(QStringLiteral("DBGridReprint"));
    DBGridReprint->SetReadOnly(true);
    DBGridReprint->SetDataSource(&DSTrans);
    DBGridReprint->SetSelected({QStringLiteral("TICKET_ID\t12\tTransaction~Tickets"), QStringLiteral("PRINTED\t2\tP"),
                                QStringLiteral("REF_TICKET_ID\t12\tReference~Ticket"),
                                QStringLiteral("ORIG_REF_ID\t12\tOrig Ref~Ticket"),
                                QStringLiteral("ISSUEDATE\t10\tDelivery~Date"),
                                QStringLiteral("MUD_NAME\t30\tFor~Customer / MudCo")});
    // The highlight excludes the grey of a locked row, yet the font colour for unprinted tickets
    // is set after both and so shows on either. The inverse for a void ticket is confined to the
    // ISSUEDATE cell.
    DBGridReprint->OnCalcCellColors = [](TGridCell& cell, TCellColors& colors) {
        if (cell.Highlight) GridCellHighlight(colors);
        else if (cell.AsString(QStringLiteral("PROCESS_LOCK")) == QLatin1String("T")) GridCellGrey(colors);
        if (cell.AsString(QStringLiteral("PRINTED")) != QLatin1String("T")) colors.FontColor = BgrColor(0x0000DD);
        if (cell.Field && cell.Field->FieldName.compare(QLatin1String("ISSUEDATE"), Qt::CaseInsensitive) == 0 &&
            cell.AsString(QStringLiteral("VOID")) == QLatin1String("T"))
            GridCellInverse(colors);
    };
    DBGridReprint->OnDblClick = [this](TwwDBGrid*) { DBGridReprintDblClick(); };
    PopupTrans = new TPopupMenu(this);
    PopupTrans->setObjectName(QStringLiteral("PopupTrans"));
    DBGridReprint->SetPopupMenu(PopupTrans);
    top->addWidget(DBGridReprint, 1);

    auto* boxes = new QHBoxLayout;
    CkATsIncluded = new QCheckBox(QStringLiteral("AT's Included"), this);
    CkATsIncluded->setObjectName(QStringLiteral("CkATsIncluded"));
    CkATsOnly = new QCheckBox(QStringLiteral("AT's Only"), this);
    CkATsOnly->setObjectName(QStringLiteral("CkATsOnly"));
    boxes->addWidget(CkATsIncluded);
    boxes->addWidget(CkATsOnly);
    boxes->addStretch(1);
    top->addLayout(boxes);

    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](const char* name, const QString& caption) {
        auto* b = new TColorSpeedButton(this);
        b->setObjectName(QLatin1String(name));
        b->SetCaption(caption);
        b->setFixedSize(100, 26);
        ApplyButtonStyle(b);
        buttons->addWidget(b);
        return b;
    };
    BtVoid = button("BtVoid", QStringLiteral("Void Tickets"));
    BtUnVoid = button("BtUnVoid", QStringLiteral("Un Void"));
    // " Re-Print All" sits where "Un Void" sits: only one of the two shows at a time.
    BTRePrintAll = button("BTRePrintAll", QStringLiteral(" Re-Print All"));
    BtRePrint = button("BtRePrint", QStringLiteral(" Re-Print"));
    buttons->addStretch(1);
    BtClose = button("BtClose", QStringLiteral(" Close"));
    top->addLayout(buttons);
    connect(BtVoid, &TColorSpeedButton::clicked, this, [this] { BtVoidClick(); });
    connect(BtUnVoid, &TColorSpeedButton::clicked, this, [this] { BtUnVoidClick(); });
    connect(BTRePrintAll, &TColorSpeedButton::clicked, this, [this] { BTRePrintAllClick(); });
    connect(BtRePrint, &TColorSpeedButton::clicked, this, [this] { DBGridReprintDblClick(); });
    connect(BtClose, &TColorSpeedButton::clicked, this, [this] { BtCloseClick(); });

    // FormCreate.
    SetupDBGrid(DBGridReprint);
    resize(520, 260);
    ScaleFormByZoom(this, ScreenZoom);
    QVN_Login().ReprintFromTransactions = false;
    CkATsIncluded->setChecked(false);
    CkATsOnly->setChecked(false);
    BtVoid->SetCaption(QStringLiteral("Void Tickets"));
    ChainChanged = false;
    // This is the state until ThinTrans is opened; ThinTransAfterOpen then decides anew from the
    // rights and the rows.
    BtUnVoid->hide();
    BtVoid->hide();
    CkATsIncluded->hide();
    CkATsOnly->hide();
    BTRePrintAll->show();
    // Without this option the two menu pointers stay null, so code that uses them must check
    // first.
    if (QVN_Login().WarehouseOptionFlags.CanLockProcessedTickets) {
        PopupTrans->AddItem(QStringLiteral("-"));
        MenuLockProcessed = PopupTrans->AddItem(QStringLiteral("Lock Processed Tickets"));
        MenuUnlockProcessed = PopupTrans->AddItem(QStringLiteral("Unlock Processed Tickets"));
        MenuLockProcessed->OnClick = [this](TMenuItem*) { MenuLockProcessedClick(); };
        MenuUnlockProcessed->OnClick = [this](TMenuItem*) { MenuUnlockProcessedClick(); };
    }
}

TFShowTrans::~TFShowTrans()
{
    // The grid goes before the dataset it shows.
    delete DBGridReprint;
    DBGridReprint = nullptr;
}

QWidget* TFShowTrans::PanelFocus() { return DBGridReprint; }

// AT tickets are voided when either box is checked, the others unless AT's Only is. With both
// boxes off, an AT ticket gives false and any other type true; with AT's Only on, it is the
// reverse, whatever the other box says.
bool TFShowTrans::VoidsTicket(const QString& ticketType, bool atsOnly, bool atsIncluded)
{
    return IsAT(ticketType) ? atsOnly || atsIncluded : !atsOnly;
}

// The exact opposite of VoidsTicket for the same arguments, so the two must be changed together. A
// ticket that Void would send to ThinUnVoidTicket is left alone by the unvoid walk.
bool TFShowTrans::UnvoidSkips(const QString& ticketType, bool atsOnly, bool atsIncluded)
{
    return IsAT(ticketType) ? !atsOnly && !atsIncluded : atsOnly;
}

// Only a user who may void gets the scan. For others the three flags stay false, which hides both
// boxes and both void buttons and leaves Re-Print All to depend on the row count alone.
void TFShowTrans::ThinTransAfterOpen()
{
    CanVoid = !ArchiveReadOnly && HasRight(urWarehouseStaff) && (HasRight(urSubAdmin) || HasRight(urCanVoidTickets));
    ChainHasVoid = ChainHasAT = ChainHasOther = false;
    if (CanVoid && ThinTrans.Active()) {
        TControlsDisabled off(&ThinTrans);
        for (ThinTrans.First(); !ThinTrans.Eof(); ThinTrans.Next()) {
            if (FieldText(ThinTrans, QStringLiteral("VOID")) == QLatin1String("T")) ChainHasVoid = true;
            if (IsAT(FieldText(ThinTrans, QStringLiteral("TICKET_TYPE")))) ChainHasAT = true;
            else ChainHasOther = true;
        }
        ThinTrans.First();
    }
    CkATsIncluded->setVisible(ChainHasAT);
    CkATsOnly->setVisible(ChainHasAT);
    // A chain of AT tickets alone starts with this box on. With both boxes off VoidsTicket would
    // give false for each of them, and Void would unvoid the whole chain. The box is set again on
    // every open, so a user's choice does not survive one.
    CkATsOnly->setChecked(ChainHasAT && !ChainHasOther);
    // For a chain of three with one void ticket, a user who may void gets Un Void and no Re-Print
    // All; a user who may not gets Re-Print All.
    BTRePrintAll->setVisible(ThinTrans.Active() && ThinTrans.RecordCount() > 1 && !(CanVoid && ChainHasVoid));
    BtVoid->setVisible(CanVoid && !ChainHasVoid);
    BtUnVoid->setVisible(CanVoid && ChainHasVoid);
}

// Commits earlier work, calls one procedure per ticket, commits or rolls back, then reads the list
// again. Tickets the boxes exclude are not skipped but sent to the unvoid procedure.
void TFShowTrans::BtVoidClick()
{
    if (!HasRow(&ThinTrans)) return;
    if (ShowMessageBox(QStringLiteral("Void Transaction ?"), mtConfirmation, mbNo | mbOK) != mrOk) return;
    // Set before the walk, so a void that is rolled back also makes the caller's list reopen on
    // close.
    ChainChanged = true;
    const bool atsOnly = CkATsOnly->isChecked(), atsIncluded = CkATsIncluded->isChecked();
    QString failed;
    BeginWait();
    {
        TControlsDisabled off(&ThinTrans);
        // What the connection holds already is committed first, so that a failure takes
        // back this walk and nothing else.
        CommitRetain();
        for (ThinTrans.First(); !ThinTrans.Eof(); ThinTrans.Next()) {
            TThinClientDataSet& call =
                VoidsTicket(FieldText(ThinTrans, QStringLiteral("TICKET_TYPE")), atsOnly, atsIncluded) ? DM->ThinVoidTicket
                                                                                                       : DM->ThinUnVoidTicket;
            // Cleared for every ticket, so that an error from an earlier call is not taken for
            // this one's.
            SQLErrorRaised = false;
            bool raised = false;
            try {
                // Every call answers with its STATUS row; none means it failed.
                raised = !ThinOpen(&call, {FieldInt(ThinTrans, QStringLiteral("TICKET_UNIQUENUM"))}) || CallFailed(call);
            } catch (const std::exception&) {
                raised = true;
            }
            // The first failure ends the walk while its row is still current, which is how its id
            // can be read. If the second of three fails, the third is never called and the first
            // is taken back by the rollback.
            if (raised) {
                failed = FieldText(ThinTrans, QStringLiteral("TICKET_ID")).trimmed();
                break;
            }
        }
        if (failed.isEmpty()) CommitRetain();
        else SendCommand(StatementText(QStringLiteral("RollbackTransactionVoid")));
    }
    ThinTrans.ReopenKeepPosition();
    EndWait();
    if (!failed.isEmpty())
        ShowMessageBox(QStringLiteral("Void of Ticket ") + failed +
                           QStringLiteral(" failed.\rNo ticket of this transaction was voided."),
                       mtError, mbOK);
}

// Unlike the void walk, this one has no rollback: the commit at the end keeps whatever came back.
void TFShowTrans::BtUnVoidClick()
{
    if (!HasRow(&ThinTrans)) return;
    if (ShowMessageBox(QStringLiteral("Undo Voided Transaction ?"), mtConfirmation, mbNo | mbOK) != mrOk) return;
    ChainChanged = true;
    const bool atsOnly = CkATsOnly->isChecked(), atsIncluded = CkATsIncluded->isChecked();
    BeginWait();
    {
        TControlsDisabled off(&ThinTrans);
        for (ThinTrans.First(); !ThinTrans.Eof(); ThinTrans.Next()) {
            if (UnvoidSkips(FieldText(ThinTrans, QStringLiteral("TICKET_TYPE")), atsOnly, atsIncluded)) continue;
            try {
                ThinOpen(&DM->ThinUnVoidTicket, {FieldInt(ThinTrans, QStringLiteral("TICKET_UNIQUENUM"))});
            } catch (const std::exception&) {
                // The walk goes on: each ticket that comes back counts.
            }
        }
        CommitRetain();
    }
    ThinTrans.ReopenKeepPosition();
    EndWait();
}

// Puts the current row as a single order into the reprint list and runs the reprint form's print
// on it. The session values are set before BtPrintClick and put back when this method ends.
void TFShowTrans::ReprintCurrentRow()
{
    TQVN_Session& s = QVN_Login();
    if (FieldText(ThinTrans, QStringLiteral("PRINTED")) != QLatin1String("T")) {
        ShowMessageBox(QStringLiteral("Request Warehouse ") + s.CurrentHouseName +
                           QStringLiteral(" to Print and Finalize this ticket first"),
                       mtError, mbOK);
        return;
    }
    // Taken after the refusal above and before the first change, so an exception from the print
    // also restores the session.
    const TTransactionReprint held;
    s.CurrentHouseUniqueNum = FieldInt(ThinTrans, QStringLiteral("HOUSE_UNIQUENUM"));
    s.CurrentTicketUniqueNum = FieldInt(ThinTrans, QStringLiteral("TICKET_UNIQUENUM"));
    PrintMode = 1;
    PrepareReprintList();
    TThinDataSet& list = FRePrint->ThinOrders;
    list.Append();
    list.FieldByName(QStringLiteral("HOUSE_UNIQUENUM"))->SetAsInteger(s.CurrentHouseUniqueNum);
    list.FieldByName(QStringLiteral("TICKET_UNIQUENUM"))->SetAsInteger(s.CurrentTicketUniqueNum);
    list.FieldByName(QStringLiteral("TICKET_TYPE"))->SetAsString(FieldText(ThinTrans, QStringLiteral("TICKET_TYPE")).trimmed());
    list.FieldByName(QStringLiteral("TICKET_ID"))->SetAsString(FieldText(ThinTrans, QStringLiteral("TICKET_ID")).trimmed());
    list.Post();
    s.ReprintFromTransactions = true;
    FRePrint->BtPrintClick();
}

// Shared by the double click, the Re-Print button and Re-Print All. Since no exception leaves it,
// one ticket that fails does not stop the walk over the rest.
void TFShowTrans::DBGridReprintDblClick()
{
    try {
        if (HasRow(&ThinTrans)) ReprintCurrentRow();
    } catch (...) {
    }
}

// Active is asked again for each row, because a print runs between the steps and the walk must end
// if ThinTrans was closed meanwhile. Of three tickets with the second unprinted, the first and
// third go to print and the second brings the refusal message.
void TFShowTrans::BTRePrintAllClick()
{
    if (!HasRow(&ThinTrans)) return;
    for (ThinTrans.First(); ThinTrans.Active() && !ThinTrans.Eof(); ThinTrans.Next()) DBGridReprintDblClick();
}

// The lock routines take the grid, not the dataset, so the chain is handed over as a selection of
// all rows. Multi-select is on just for that, and the selection is emptied before it goes off
// again. ChainChanged is set whatever the routine achieved.
void TFShowTrans::LockChain(bool lock)
{
    if (!HasRow(&ThinTrans)) return;
    DBGridReprint->SetMultiSelect(true);
    {
        TControlsDisabled off(&ThinTrans);
        for (ThinTrans.First(); !ThinTrans.Eof(); ThinTrans.Next()) DBGridReprint->SelectRecord();
        ThinTrans.First();
    }
    if (lock) LockProcessedTickets(DBGridReprint);
    else UnlockProcessedTickets(DBGridReprint);
    DBGridReprint->UnselectAll();
    DBGridReprint->SetMultiSelect(false);
    ChainChanged = true;
}

void TFShowTrans::MenuLockProcessedClick() { LockChain(true); }

void TFShowTrans::MenuUnlockProcessedClick() { LockChain(false); }

void TFShowTrans::BtCloseClick() { close(); }

// Does nothing unless an action was started and a caller list was set. A list that is closed stays
// closed, and an error while reading it does not keep the window open.
void TFShowTrans::FormClose()
{
    if (!ChainChanged || !CallerList) return;
    try {
        if (CallerList->Active()) CallerList->ReopenKeepPosition();
    } catch (...) {
    }
}

// FormClose must come first, as it reads ChainChanged; clearing the flag afterwards keeps a second
// close from reading the list again.
void TFShowTrans::done(int result)
{
    FormClose();
    ChainChanged = false;
    QDialog::done(result);
}
