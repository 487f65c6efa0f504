#pragma once
// TFShowTrans ("Transaction Tickets"): the side window with every ticket of one
// transaction chain.  The desk opens it through ShowTransactionTicketsWindow, then opens
// ThinTrans with its ticket's TICKET_UNIQUENUM.  An entitled user voids or unvoids the
// whole chain here; any user reprints its printed tickets; with the warehouse's export
// locking, the chain's tickets are locked or unlocked as processed.

#include "ThinNet/ThinClientDataSet.h"
#include "app/SideWindows.h"
#include "platform/data/DataSource.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class TColorSpeedButton;
class TMenuItem;
class TPopupMenu;
class TwwDBGrid;

class TFShowTrans : public QDialog, public TSideWindow {
    Q_OBJECT
public:
    explicit TFShowTrans(QWidget* owner = nullptr);
    ~TFShowTrans() override;

    /// GETTRANSACTION of one ticket, read-only.
    TThinClientDataSet ThinTrans;
    TDataSource DSTrans;
    TwwDBGrid* DBGridReprint;
    TColorSpeedButton* BtVoid;
    TColorSpeedButton* BtUnVoid;
    TColorSpeedButton* BTRePrintAll;
    TColorSpeedButton* BtRePrint;
    TColorSpeedButton* BtClose;
    QCheckBox* CkATsIncluded;
    QCheckBox* CkATsOnly;
    TPopupMenu* PopupTrans;
    /// Only when the user may lock processed tickets at this warehouse.
    TMenuItem* MenuLockProcessed = nullptr;
    TMenuItem* MenuUnlockProcessed = nullptr;

    /// The desk's list, reopened on close after the chain changed.
    QPointer<QObject> Caller;
    TThinClientDataSet* CallerList = nullptr;
    bool ChainChanged = false;
    bool CanVoid = false;
    bool ChainHasVoid = false;
    bool ChainHasAT = false;
    bool ChainHasOther = false;

    QWidget* PanelFocus() override;
    void SetCaller(QObject* caller) override { Caller = caller; }
    void SetTickets(TThinClientDataSet* tickets) override { CallerList = tickets; }

    /// The rights and the chain decide which buttons and boxes show.
    void ThinTransAfterOpen();
    /// Asks "Void Transaction ?", then voids (or unvoids) each ticket by its type and the
    /// two boxes, in one server transaction: a ticket that fails takes the whole walk back
    /// and the message names it.
    void BtVoidClick();
    /// Asks "Undo Voided Transaction ?", then unvoids the chain's tickets the boxes allow.
    void BtUnVoidClick();
    /// Reprints the current ticket (printed tickets only); errors are swallowed.
    void DBGridReprintDblClick();
    /// Reprints every ticket of the chain, first to last.
    void BTRePrintAllClick();
    void MenuLockProcessedClick();
    void MenuUnlockProcessedClick();
    void BtCloseClick();
    /// After a change of the chain, the caller's list is read again on its row.
    void FormClose();

    /// What a void walk does with one ticket: W_VOID_TICKET (true) or W_UNVOID_TICKET.
    static bool VoidsTicket(const QString& ticketType, bool atsOnly, bool atsIncluded);
    /// Whether the unvoid walk skips a ticket.
    static bool UnvoidSkips(const QString& ticketType, bool atsOnly, bool atsIncluded);

protected:
    /// Every way out (Close, Escape, the close box) ends here.
    void done(int result) override;

private:
    void ReprintCurrentRow();
    void LockChain(bool lock);
};
