#pragma once
// The print handler of each ticket type.  app/ never sees the desks: each desk
// registers, at start-up, a handler that opens its desk on a ticket and runs the desk's
// own print path under the current PrintMode.  The secondary-ticket and reprint roads
// hand their rows here.

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>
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

/// The hidden desks of one batch of prints (a run of the reprint list, a selection of
/// the print queue), one per desk code, kept from one ticket to the next and freed when
/// the batch ends: making a desk for every ticket cost more than printing it.  The batch
/// is under way while the object lives.  A desk taken is out of the batch until it is
/// given back, so a print nested in another (the secondary tickets of a posting) makes
/// a desk of its own.
class TBatchDesks {
public:
    TBatchDesks();
    /// Frees every desk kept.
    ~TBatchDesks();
    TBatchDesks(const TBatchDesks&) = delete;
    TBatchDesks& operator=(const TBatchDesks&) = delete;

    /// The innermost batch under way, or null.
    static TBatchDesks* Active();
    /// The desk kept for the code, now out of the batch; null when none is.
    QWidget* Take(const QString& deskCode);
    /// Keeps the desk for the next ticket of its code; one given back while the code
    /// already has one is freed.
    void Keep(const QString& deskCode, QWidget* desk);
    /// Frees every desk kept.
    void Clear();

private:
    TBatchDesks* FOuter;
    QHash<QString, QPointer<QWidget>> FDesks;
};
