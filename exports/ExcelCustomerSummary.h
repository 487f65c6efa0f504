#pragma once
// The per-customer truck (TT) and van (VT) workbooks: one line per service ticket of the
// customer (ticket summary) or per service (service summary), with totals.  The four forms
// are one class on four kinds; the rows are written as they come (constant memory).

#include "exports/ExcelExport.h"

class TDataSet;

/// What tells the four per-customer workbooks apart.
struct TCustomerSummaryKind {
    const char *ComponentName, *Caption, *TitlePrefix, *Stem, *DialogSuffix;
    bool Service;
};

class TFExcel_Customer_Summary : public TFExcelExport {
public:
    /// customers: its current row is the chosen customer; rows: that customer's rows, open.
    TFExcel_Customer_Summary(TFWarehousesMenu* menu, const TCustomerSummaryKind& kind, TDataSet* customers,
                             TDataSet* rows);

    bool ExportToFile();
    bool BuildWorkbook(const QString& file) override;

    const TCustomerSummaryKind Kind;
    TDataSet* Customers;
    TDataSet* Rows;
    QString CustomerName, WarehouseName;
    int LastRow = 0;
};

extern const TCustomerSummaryKind TTTicketSummaryKind, VTTicketSummaryKind, TTServiceSummaryKind, VTServiceSummaryKind;

class TFExcel_TT_Ticket_Summary_Per_Cust : public TFExcel_Customer_Summary {
public:
    TFExcel_TT_Ticket_Summary_Per_Cust(TFWarehousesMenu* m, TDataSet* customers, TDataSet* rows)
        : TFExcel_Customer_Summary(m, TTTicketSummaryKind, customers, rows) {}
};
class TFExcel_VT_Ticket_Summary_Per_Cust : public TFExcel_Customer_Summary {
public:
    TFExcel_VT_Ticket_Summary_Per_Cust(TFWarehousesMenu* m, TDataSet* customers, TDataSet* rows)
        : TFExcel_Customer_Summary(m, VTTicketSummaryKind, customers, rows) {}
};
class TFExcel_TT_Service_Summary_Per_Cust : public TFExcel_Customer_Summary {
public:
    TFExcel_TT_Service_Summary_Per_Cust(TFWarehousesMenu* m, TDataSet* customers, TDataSet* rows)
        : TFExcel_Customer_Summary(m, TTServiceSummaryKind, customers, rows) {}
};
class TFExcel_VT_Service_Summary_Per_Cust : public TFExcel_Customer_Summary {
public:
    TFExcel_VT_Service_Summary_Per_Cust(TFWarehousesMenu* m, TDataSet* customers, TDataSet* rows)
        : TFExcel_Customer_Summary(m, VTServiceSummaryKind, customers, rows) {}
};
