#pragma once
// TFRePrint: the reprint list ("Tickets to Reprint").  Callers fill ThinOrders with the
// tickets to print, set the session's current warehouse and ticket and PrintMode 1, and
// press Print; each row goes to the print handler of its ticket type (the desks register
// them) and leaves the list once printed.  One instance for the program, FRePrint,
// created on demand by PrepareReprintList (TicketTools.h).

#include <QDialog>
#include <QPointer>

#include "ThinNet/ThinDataSet.h"
#include "platform/data/DataSource.h"

class QPushButton;
class TwwDBGrid;

class TFRePrint : public QDialog {
    Q_OBJECT
public:
    explicit TFRePrint(QWidget* parent = nullptr);
    ~TFRePrint() override;

    /// TICKET_UNIQUENUM, TICKET_ID, HOUSE_UNIQUENUM, TICKET_TYPE: the tickets to print.
    TThinDataSet ThinOrders;
    TDataSource DSThinOrders;
    TwwDBGrid* GridOrders;
    QPushButton* BtPrint;

    /// Opens ThinOrders (when closed) and removes every row.
    void EmptyList();
    /// Prints the listed tickets from the first row, each through its type's print handler
    /// under the current PrintMode, removing each row once handed over.  Stops after a
    /// ticket whose print dialog was cancelled (BatchPrintCancelled); the rows not yet
    /// printed stay listed.  A second press while printing is refused.
    void BtPrintClick();
};

/// The program's reprint list; empty until PrepareReprintList first runs, and again after
/// the window that owned it is gone.
extern QPointer<TFRePrint> FRePrint;
