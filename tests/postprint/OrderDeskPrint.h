#pragma once
// A test desk with the order desk's print path: the ticket header and its lines, the
// delivery ticket and pick list reports, and the two posting routines the preview runs
// before it prints.  It works on the data module (ThinTickets, ThinWarehousesPost,
// ThinGetNextTicketNo, ThinTicketPresent, ThinFinalPost, ThinPost_DT, ThinInventory)
// and the session's current warehouse, mud company and ticket.

#include "app/Utils.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

#include "ThinNet/ThinClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/report/DBPipeline.h"
#include "platform/report/Report.h"

class TThinClientSocket;

/// Every row of a read on the desk's connection, each as its fields' values; empty when
/// the read fails.
QList<QVariantList> ScratchRows(TThinClientSocket* socket, const QString& sql);

class TPostPrintDesk {
public:
    explicit TPostPrintDesk(TThinClientSocket* socket);

    /// The delivery ticket of the current ticket: posting routine attached unless it is
    /// posted, then PrintTicket (copies from "Tk_DTCopies").
    void PrintDeliveryTicket();
    /// The pick list of the current order: posting routine attached unless it is posted,
    /// then PrintOrEmailReport under the list id.
    void PrintPickList();

    /// Lists the order once: a job number from the warehouse, the "P/L" id, DL, POSTED
    /// "P".  A listed ticket that has its id comes back true unchanged.
    bool PostPickListOnPrint();
    /// Posts, numbers and commits the ticket; true when it is posted (or was already).
    bool PostTicketOnPrint();
    /// The final post (weight, last user, W_FINAL_POST); false when a step failed.
    bool PostTicket(bool Final);

    TThinClientDataSet ThinTicketHeader;
    TThinClientDataSet ThinTicketLines;
    qvn::report::TppDBPipeline ppDBTicketHeader{"ppDBTicketHeader", &ThinTicketHeader};
    qvn::report::TppDBPipeline ppDBTicketLines{"ppDBTicketLines", &ThinTicketLines};
    TDataSource DSThinTicketCopies;                     // the copies table PrintTicket fills
    qvn::report::TppDBPipeline ppDBThinTicketCopies{"ppDBThinTicketCopies", &DSThinTicketCopies};
    qvn::report::TppReport ppDTReport{"ppDTReport"};
    qvn::report::TppReport ppPLReport{"ppPLReport"};

    /// The ticket's total weight, as the desk last computed it.
    FixedPoint4 TotalWeight;
    /// The number the ticket will get (W_GET_NEXT_TICKETNO without taking it).
    QString ComingTicketId;
    /// Called between the routines' server steps with the step's name (tests stop the
    /// server there).
    std::function<void(const QString& step)> OnStep;

private:
    void BuildReports();
    void Step(const QString& name);
    QString HeaderTicketId() const;
};
