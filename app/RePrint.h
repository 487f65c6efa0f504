#pragma once
// TFRePrint: the reprint list ("Tickets to Reprint").  Callers prepare it
// (PrepareReprintList, TicketTools.h), fill ThinOrders with the tickets to print, set
// PrintMode and press Print; each row goes to the print handler of its ticket type (the
// desks register them: a hidden desk of the type's own, opened on the one ticket).  The
// form is never shown.  After every run, however it ends, the list closes and frees
// itself, so FRePrint is empty again and the next caller prepares a new list.

#include <QDialog>
#include <QPointer>
#include <memory>

#include "ThinNet/ThinDataSet.h"
#include "platform/data/DataSource.h"

class QPushButton;
class TBatchDesks;
class TwwDBGrid;

class TFRePrint : public QDialog {
    Q_OBJECT
public:
    explicit TFRePrint(QWidget* parent = nullptr);
    ~TFRePrint() override;

    /// The tickets to print: TICKET_UNIQUENUM, HOUSE_UNIQUENUM and TICKET_TYPE, sometimes
    /// TICKET_ID, as the callers fill them.
    TThinDataSet ThinOrders;
    TDataSource DSThinOrders;
    TwwDBGrid* DBGridReprint;
    QPushButton* BtPrint;

    /// Opens ThinOrders (when closed) and removes every row.
    void EmptyList();
    /// Prints the listed tickets from the first, each through its type's handler under the
    /// current PrintMode, dropping each row once handled.  With more than one row listed
    /// each ticket is asked for first ("Continue ?"); any answer but OK ends the run.  A
    /// van ticket prints in mode 3 and the caller's mode comes back for the next row; rows
    /// of a type no desk prints are dropped.  Ends by closing and freeing the list.
    void BtPrintClick();
    /// Frees every desk the run made.  A run keeps one hidden desk per desk code from one
    /// ticket to the next (each ticket reopens the desk's list and prints from its own
    /// data) and frees them all when it ends, however it ends.
    void ClearForms();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CloseAndFree();
    bool FRunning = false;
    std::unique_ptr<TBatchDesks> FDesks;
};

/// The program's reprint list; empty until PrepareReprintList makes it, and again after
/// each run.
extern QPointer<TFRePrint> FRePrint;
