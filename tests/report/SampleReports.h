#pragma once
// Sample layouts on demo-like data: a ticket-shaped report and a list report
// with four nested groups.  Test fixtures, not product reports.

#include <QImage>
#include <memory>

#include "platform/report/Report.h"

namespace samples {

using namespace qvn::report;

/// A delivery-ticket-shaped report: one page set per copy row, the header read
/// from another pipeline, two line subreports with group sums, a memo filled by
/// its get-memo event, a region hidden at print time, a logo, a screen-only stamp.
struct TicketSample {
    TicketSample(int copies = 3, int dangerLines = 4, int otherLines = 6);
    TppTablePipeline Copies{"ppDBThinTicketCopies", {"TICKETID", "TICKETTYPE", "TICKETNO"}};
    TppTablePipeline Header{"ppDBThinTicketHeader", {"TICKET_NO", "CUSTOMER", "LOGO"}};
    TppTablePipeline Danger{"ppDBDangerProd", {"PROD_NAME", "CLASS", "QTY", "WEIGHT"}};
    TppTablePipeline Other{"ppDBNoDangerProd", {"PROD_NAME", "GRP", "QTY", "WEIGHT"}};
    TppReport Report{"ppDTReport"};
    TppSubReport* Sub1 = nullptr;
    TppSubReport* Sub2 = nullptr;
    TppRegion* HiddenRegion = nullptr;
    TppMemo* Emergency = nullptr;
    int GetMemoCalls = 0;
};

/// A landscape list over REGION > HOUSE > GRP > PROD with sums per group and a
/// grand total, keep-together on HOUSE, "Page n of N" in the page footer.
struct ListSample {
    explicit ListSample(int rows);
    TppTablePipeline Rows{"ppDBStock", {"REGION", "HOUSE", "GRP", "PROD", "QTY"}};
    TppReport Report{"ppStockReport"};
    TppDBCalc* GrandTotal = nullptr;
    double ExpectedTotal = 0;
};

QByteArray LogoPng();

}  // namespace samples
