#pragma once
// TFExcel_Ticket_Summary: the tickets of the current mud company in the report range, of the
// families and void option chosen in the ticket summary's options, one line each, grouped by
// their break date with an empty line between groups.  Rows are written as they come
// (constant memory).

#include "ThinNet/ThinClientDataSet.h"
#include "exports/ExcelExport.h"

#include <functional>

class TFTicket_Summary_Options;

class TFExcel_Ticket_Summary : public TFExcelExport {
public:
    /// rows: the open ticket summary, read from its current row to its end.
    TFExcel_Ticket_Summary(TFWarehousesMenu* menu, TDataSet* rows);

    bool ExportToFile();
    bool BuildWorkbook(const QString& file) override;

    TDataSet* ThinTicketSummaryReport;
    int LastRow = 0;
};

/// Sheet row of each summary row: one after another from row 6, with one empty row before a
/// row whose break date (as text) differs from a non-empty one before it.
class TBreakDateRows {
public:
    int Next(const QString& breakDate);

private:
    int FCounter = 0;
    QString FPrevious;
};

/// Shows the options dialog modally; tests replace it.
std::function<void(TFTicket_Summary_Options&)>& TicketSummaryOptionsShow();

/// The menu's " Ticket Summary to Excel": the options dialog, then the tickets of the current
/// warehouse (all warehouses when chosen, outside a training warehouse and for staff with
/// the sub-admin right), then the workbook, or "Nothing to Print".
void BtTicketSummaryExcelClick(TFWarehousesMenu* menu, QObject* sender);
