#pragma once
// What the desks and the warehouse menu offer on a ticket of a list, mostly from
// right-click menus: changes after posting (posting and received dates, purchase
// order, carrier, county, the processed locks), duplicating a ticket as a new pick list,
// its MSDS sheets, the check that a ticket is still of the desk's type, and reprinting
// one ticket through the reprint list.  The side windows are in SideWindows.h.
//
// The routines read the caller's ticket list by column name (any case): Ticket_UniqueNum,
// Ticket_ID, Void, Ref_Ticket_ID, DateTimeCompleted, IssueDate, PurchaseOrder,
// County_UniqueNum, County_Name, Process_Lock.  Every change does nothing while the
// program works on a read-only archive (ArchiveReadOnly), and no routine lets an error
// out: the server's SQL errors show through the socket's handler and leave the ticket
// as it was.

#include <QString>

class QObject;
class TDataSet;
class TThinClientDataSet;
class TwwDBGrid;

// ---- Changes after posting ----

/// Asks for a new posting date (the time of day becomes now) and stores it.  Void
/// tickets are refused; open tickets (no posting date) are left alone; secondary tickets
/// may be changed.  The list is re-read on its row.
void UpdatePostedDate(TThinClientDataSet* Tickets);
/// Asks for a new received date (IssueDate).  The question's title is the caller's text
/// when it is a menu entry (QAction), else "Update Date Received".  Secondary and void
/// tickets are refused.
void UpdateReceivedDate(QObject* Caller, TThinClientDataSet* Tickets);
/// Asks for a new purchase order of a posted, not void ticket and stores it through the
/// list (its update table is TICKETS).
void UpdatePostedPurchaseOrder(TThinClientDataSet* Tickets);
/// Lets the user pick another carrier (the TFCarriers picker) for a posted ticket that is
/// not secondary; stores it through the data module's ThinTickets.
void UpdatePostedCarrier(TThinClientDataSet* Tickets);
/// Lets the user pick a county (the TFCounties picker) and stores it on the ticket and
/// on the tickets made from it.  The list is not re-read.
void UpdateCountyInfo(TThinClientDataSet* Tickets);
/// A desk's ticket row takes the session's county (USA warehouses only); a county id of
/// 0 or less clears it.
void ApplySessionCounty(TDataSet* Tickets);
/// Lock (unlock) the grid's selected tickets as processed, so that exports leave them
/// alone.  Asks first (twice for unlocking).
void LockProcessedTickets(TwwDBGrid* Grid);
void UnlockProcessedTickets(TwwDBGrid* Grid);

// ---- Ticket tools ----

/// Makes a new pick list from the ticket; Reverse "T" reverses the transaction (field
/// transfers).  Tells the new ticket's number, or that void and secondary tickets cannot
/// be duplicated.
void DuplicateTicket(int TicketUniqueNum, const QString& Reverse);
/// Opens the ticket's MSDS sheets in the TFMSDS_Print window, or tells that it has none.
void PrintTicketMSDS(int TicketUniqueNum);
/// True unless the ticket (id above 0) now has another type or is gone; then the user is
/// told the ticket it became.  Id 0 asks nothing.
bool TicketStillOfType(int TicketUniqueNum, const QString& ExpectedType);
/// Aborts the caller's operation silently (EAbort) when a row of the dataset has no
/// ticket id yet; the dataset keeps its row either way.  The only routine here that lets
/// an exception out.
void RequireTicketUniqueNums(TDataSet* DataSet);
/// Makes the reprint list FRePrint ready: created once, placed at the top right of the
/// screen, hidden, its list empty.
void PrepareReprintList();
/// Reprints one ticket through the reprint list under PrintMode 1; the session's current
/// warehouse, mud company and ticket are kept.
void ReprintTicketByUniqueNum(int TicketUniqueNum);

// ---- The look-ups of the shared routines' unit ----

/// ThinDuplicateTicket, ThinFindTicketAndType, ThinTicketVars, ThinSession_Vars (the mud
/// company's ticket decimals) and ThinCreated_Secondary_Tickets (what the last posting
/// created), on the data module's socket; null before the data module exists.
TThinClientDataSet* ThinDuplicateTicket();
TThinClientDataSet* ThinFindTicketAndType();
TThinClientDataSet* ThinTicketVars();
TThinClientDataSet* ThinSession_Vars();
TThinClientDataSet* ThinCreated_Secondary_Tickets();
