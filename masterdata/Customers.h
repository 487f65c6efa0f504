#pragma once
// TFCustomers: the directory of MUDCOMPANIES rows (customers, mud companies, suppliers,
// wholesalers) as the current warehouse and mud company see it.  Opened by the warehouse
// menu it is the register; opened by any other owner it is the picker of a desk or of the
// site register, whose choice comes back through the session's PickedCustomer... fields.
// The caller chooses the kind by the caption it gives TabPick (Tab_Customers).

#include "ThinNet/ThinClientDataSet.h"
#include "masterdata/PickerBase.h"
#include "platform/data/DataSource.h"

#include <QString>

class QGroupBox;
class QLabel;
class QWidget;
class TColorSpeedButton;
class TDBEdit;
class TDBMemo;
class TwwCheckBox;

/// The block flag of CUSTOMER_WAREHOUSES that refuses a customer on a desk of this mode
/// code ("DP" -> "BLOCK_DT"); empty for a code that is never blocked.
QString CustomerBlockField(const QString& deskModeCode);

/// The account-id check both windows run when their list moves to another row: the row
/// being left is remembered for the process, with the account id it had.
class TAccountIdCheck {
public:
    /// Asks about a changed account id of the row being left and applies (Yes) or drops
    /// (No) the pending change of accountIds; false after a failed apply.
    bool RowLeft(TThinClientDataSet& accountIds, const QString& editText);
    /// Remembers the row now current with its stored account id.
    void Remember(int uniqueNum, const QString& name, const QString& accountId);
    /// Forgets the remembered row (program end, log-off).
    void Clear();
    /// Before-post of an account id row: the current mud company and the remembered
    /// customer (only when a mud company is chosen).
    void FillKeys(TDataSet* accountIdRow) const;

    int UniqueNum = 0;
    QString Name;
    QString AccountId;
};
/// The one remembered row of the process.
TAccountIdCheck& AccountIdCheck();

class TFCustomers : public TFPickerBase {
    Q_OBJECT
public:
    explicit TFCustomers(QWidget* owner);
    ~TFCustomers() override;

    // ---- Controls ----
    QLabel* LCustomerTypeShown;
    QWidget* PAddress;
    TDBEdit *DBAddress, *DBCity, *DBProvince, *DBCountry, *DBPostalCode, *DBTel, *DBCel, *DBFax, *DBEmail;
    QLabel* LPostalCode;
    QWidget* PCounty;
    TDBEdit* DBCountyName;
    TColorSpeedButton *BtCounty, *BtCountyClear;
    QLabel* LDirections;
    TDBMemo* DBDirections;
    QWidget* PAccountID;
    QLabel* LAccountID;
    TDBEdit* EAccountID;
    QGroupBox* GBlockTickets;
    /// The nine block boxes, in the order DT, ST, CT, MR, AT, FT, PR, TT, VT.
    TwwCheckBox* CkBlock[9];
    TColorSpeedButton *BTActivate, *BtDeactivate, *BtShowAllActive, *BTShowAllOnFile, *BTShowAlllUsed, *BtShowAll;
    QLabel* BCustomer_LSD;

    // ---- Datasets of the window ----
    TThinClientDataSet ThinCustomer_Warehouses, ThinMudcompany_Customers;
    TDataSource DSThinCustomer_Warehouses, DSThinMudcompany_Customers;

    // ---- State ----
    QString CustomerStatusFilter = QStringLiteral("T");
    QString DirectoryKind;
    int EditRight = 0;
    int RequiredRightsCode = 0;
    bool PickerMode = true;
    bool ReopenAfterPost = false;

    // ---- Handlers ----
    void FormShow() override;
    void PageControlChange();
    void DBGridCustomersRowChanged();
    void DBGridCustomersMouseUp();
    void DSFCustThinCustomersDataChange();
    void DBDirectionsClick();
    void BtShowAllClick();
    void BTShowAllOnFileClick();
    void BtShowAllActiveClick();
    void BTShowAlllUsedClick();
    void ShowButtons();
    void BtInsertClick() override;
    void BtDeleteClick() override;
    void BtPostClick() override;
    void BtCountyClick();
    void BtCountyClearClick();
    void BTActivateClick();
    void BtDeactivateClick();
    /// Writes the status of every selected row: "1"/"2" after Yes, "3"/"4" after Yes to All.
    void BTActivateOrDeactivate(TColorSpeedButton* sender);
    void BtCreateRecipesClick() override;
    /// The grid's title: the caption of the customers tab.
    QString GridTitle() const;
    /// The name column: read-only on listed rows, typed into on the row being inserted.
    void SetNameColumn(bool editable);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void OpenPickList() override;
    void PickRow() override;
    void NoPick() override;

private:
    void ShowStatusList(const QString& filter, const QString& label);
    /// A button below the grid as wide as its caption in its current font.
    static void FitToCaption(TColorSpeedButton* button);
    bool BlockBoxesEditable() const;
    bool AccountIdBound() const;
    bool FAccountIdBound = false;
    TDataSource DSFCust;  // watches DM.ThinCustomers for the record-change handler
};
