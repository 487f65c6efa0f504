#pragma once
// TFCustAccountIDs: the account id the current mud company uses for each customer
// (MUDCOMPANY_CUSTOMERS); a double click also returns the customer, without a county.

#include "ThinNet/ThinClientDataSet.h"
#include "masterdata/PickerBase.h"
#include "platform/data/DataSource.h"

class QWidget;
class TColorSpeedButton;
class TDBEdit;

class TFCustAccountIDs : public TFPickerBase {
    Q_OBJECT
public:
    explicit TFCustAccountIDs(QWidget* owner);
    ~TFCustAccountIDs() override;

    QWidget* PAccountID;
    TDBEdit* EAccountID;
    TDBEdit *DBAddress, *DBCity, *DBProvince, *DBPostalCode;
    TColorSpeedButton* BtShowAll;

    TThinClientDataSet ThinCustAccountIDs, ThinMudcompany_Customers;
    TDataSource DSThinMudcompany_Customers;

    void FormShow() override;
    void PageControlChange();
    /// The account id check of the row being left, then the new row's account id.
    void DBGridRowChanged();
    void BtShowAllClick();
    void BtPostClick() override;

protected:
    void OpenPickList() override;
    void PickRow() override;
    void NoPick() override;

private:
    TDataSource FWatch;  // the list's record changes
};
