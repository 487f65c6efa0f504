#pragma once
// The side windows a desk or the warehouse menu opens beside a ticket list: the ticket's
// transaction chain, its deleted tickets, a warehouse transfer chain and its LSD
// correction.  At most one of each is open, and opening one closes the others.  The
// windows themselves belong to the registers; app reaches them through the named window
// registry (FormRegistry.h) and hands them their caller and list through TSideWindow.

#include <QPointer>
#include <QString>
#include <QWidget>

class QObject;
class TThinClientDataSet;

/// What a side window offers the routines that open it.  A window registered under one
/// of the side-window class names implements it (next to QWidget).
class TSideWindow {
public:
    virtual ~TSideWindow() = default;
    /// The panel that takes the focus once the window shows.
    virtual QWidget* PanelFocus() = 0;
    /// The list or menu item the window was opened from.
    virtual void SetCaller(QObject* caller) { (void)caller; }
    /// The caller's ticket list (the LSD correction keeps it as ThinOrigOrders).
    virtual void SetTickets(TThinClientDataSet* tickets) { (void)tickets; }
    /// LSD correction: the ticket of the list's current row.
    virtual void SetTicket(int ticketUniqueNum, const QString& ticketId)
    {
        (void)ticketUniqueNum;
        (void)ticketId;
    }
    /// Deleted tickets: the caption of BtUndelete ("Undelete DT Ticket").
    virtual void SetUndeleteCaption(const QString& caption) { (void)caption; }
};

/// The class names the registers register their side windows under.
inline constexpr const char* ShowTransClass = "TFShowTrans";
inline constexpr const char* ShowDeletedClass = "TFShowDeleted";
inline constexpr const char* ShowWarehouseTransClass = "TFShowWarehouseTrans";
inline constexpr const char* ShowCorrectLSDClass = "TFShowCorrectLSD";

/// The open side windows; empty when none is open (or it was closed elsewhere).
extern QPointer<QWidget> FShowTrans;
extern QPointer<QWidget> FShowDeleted;
extern QPointer<QWidget> FShowWarehouseTrans;
extern QPointer<QWidget> FShowCorrectLSD;

/// Each closes the other side windows first, then opens its own at the top right of the
/// screen, non-modal, parented to the active modal window so that it takes input while
/// that window runs.  Errors are swallowed; the window stays empty when none is
/// registered.
void ShowCorrectLSDWindow(QObject* Caller, TThinClientDataSet* Tickets);
void ShowTransactionTicketsWindow(QObject* Caller, TThinClientDataSet* Tickets);
void ShowWarehouseTransactionTicketsWindow();
/// Kind names the tickets on the undelete button ("Undelete " + Kind + " Ticket").
void ShowDeletedTicketsWindow(QObject* Caller, TThinClientDataSet* Tickets, const QString& Kind);

/// Hides, closes and frees every open side window (transaction tickets, deleted tickets,
/// warehouse transaction tickets, LSD correction, in that order).  Does nothing when it
/// is already running (a side window closing calls it again) or while a side window
/// reprints a ticket (ReprintFromTransactions).  Every base form calls it on close.
void CloseSideWindows();

/// Places a window at the top of the screen, `width` pixels scaled by ScreenZoom wide,
/// its right edge at the screen's right edge.
void PlaceAtTopRight(QWidget* window, int width);
