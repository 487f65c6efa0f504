#pragma once
// The print handler of each ticket type.  app/ never sees the desks: each desk
// registers, at start-up, a handler that opens its desk on a ticket and runs the desk's
// own print path under the current PrintMode.  The secondary-ticket and reprint roads
// hand their rows here.

#include <QString>
#include <functional>

/// One ticket to print, as the reprint list holds it.
struct TReprintRow {
    int TicketUniqueNum = 0;
    int HouseUniqueNum = 0;
    QString TicketType;  // two letters, e.g. "DT"
    QString TicketId;
};

using TTicketPrintHandler = std::function<void(const TReprintRow& row)>;

/// Registers the handler of a ticket type ("DT"), or of a whole family by its letter
/// ("D"); an exact type wins over its family.  An empty handler removes the entry.
void RegisterTicketPrintHandler(const QString& ticketType, TTicketPrintHandler handler);
/// The handler for a ticket type, or an empty function when no desk registered one.
TTicketPrintHandler TicketPrintHandler(const QString& ticketType);
/// Prints one row through its handler; false (and a warning naming the type) when no
/// desk handles the type.
bool PrintTicketThroughHandler(const TReprintRow& row);
