#pragma once
// The customer picker of the per-customer truck and van summaries on the warehouse menu's
// warehouse reports page: the first click of a summary button lists the customers of the
// report range, a second click of the same kind (or a double click on a customer) exports
// that customer's workbook.  One picker per menu, made on first use.

#include "ThinNet/ThinClientDataSet.h"
#include "platform/data/DataSource.h"

#include <QObject>
#include <QString>

class QLineEdit;
class TFWarehousesMenu;
class TwwDBGrid;

class TCustomerPicker : public QObject {
    Q_OBJECT
public:
    /// The menu's picker (made and parented to the menu the first time).
    static TCustomerPicker& Of(TFWarehousesMenu* menu);

    /// One side of the picker: truck (0) or van (1).
    struct TSide {
        TThinClientDataSet Customers, TicketRows, ServiceRows;
        TDataSource DSCustomers;
        TwwDBGrid* Grid = nullptr;
        QLineEdit* LookUp = nullptr;
        int Kind = 0, KindShown = -1;
        QString LastCustomer, LookupText;
    };
    TSide Side[2];

    /// The buttons: kind 0 ticket summary, 1 service summary.
    void SummaryPerCustClick(int van, int kind, QObject* sender);
    /// A double click on a customer: refused while another export runs.
    void GridDblClick(int van);
    /// The lookup edit's change: lists the customers whose name contains the text.
    void LookUpChange(int van);

private:
    explicit TCustomerPicker(TFWarehousesMenu* menu);
    void Export(int van);
    TFWarehousesMenu* FMenu;
};
