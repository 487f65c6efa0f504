#pragma once
// TFMudCompaniesOptions: the administrator's register of mud companies with their
// options, logo and inventory location ("Mud Co's", "Inv Location"), their warehouses,
// ids, aliases, bulk copies and ticket numbering ("Warehouses", "Ticket No's"), and their
// wholesalers and customers ("Wholesalers", "Customers").  Opened modally by the
// warehouse menu, which it hides while shown; it closes only from "Mud Co's".

#include "ThinNet/ThinClientDataSet.h"
#include "app/FBase.h"
#include "platform/data/DataSource.h"

#include <QString>

class QCheckBox;
class QGroupBox;
class QLabel;
class TDBEdit;
class TDBImage;
class TLookupEdit;
class TTabSheet;
class TwwCheckBox;
class TwwDBGrid;
class TColorSpeedButton;

/// One family of ticket numbers on "Ticket No's": its column prefix and caption.
struct TTicketFamily {
    const char* Code;     // "DT": the columns DTSTARTNO, DTCURNO
    const char* Caption;  // "D/T Ticket"
};
/// The families in screen order (P/R last, shown only at a manufacturing plant).
extern const TTicketFamily TicketFamilies[7];

/// Whether a typed "Start No" is a whole number the column holds (32-bit); empty is none.
bool StartNumberValid(const QString& text);

class TFMudCompaniesOptions : public TFBase {
    Q_OBJECT
public:
    explicit TFMudCompaniesOptions(QWidget* owner = nullptr);
    ~TFMudCompaniesOptions() override;

    // ---- tabs ----
    TTabSheet* Tab_MudCompanies;
    TTabSheet* Tab_Warehouses;
    TTabSheet* Tab_Wholesalers;
    TTabSheet* Tab_Customers;
    TTabSheet* Tab_TicketNo;
    TTabSheet* Tab_Inv_Location;

    // ---- datasets ----
    TThinClientDataSet ThinMudCompanies, ThinMudCompaniesName, ThinMudBuySells, ThinMudLogosLoad;
    TThinClientDataSet ThinMudCompany_Warehouses, ThinWarehouses, ThinMud_Ware_ID, ThinWareHousesPrefix,
        ThinMudcoWhouseAltAddr, ThinMudCos;
    TThinClientDataSet ThinMudCompany_Wholesalers, ThinWholesalers, ThinMudcompany_Customers, ThinCustomers;
    TDataSource DSThinMudCompanies, DSThinMudBuySells, DSThinMudCompany_Warehouses, DSThinWarehouses,
        DSThinWareHousesPrefix, DSThinMudcoWhouseAltAddr, DSThinMudCos, DSThinMudCompany_Wholesalers,
        DSThinWholesalers, DSThinMudcompany_Customers, DSThinCustomers;

    // ---- "Mud Co's" ----
    TLookupEdit* ELookUpMudCompany;
    TwwDBGrid* DBGridMudCompanies;
    TDBEdit *EMudUniqueNum, *EMudName, *EAddress, *ECity, *EProvince, *ECountry, *EPostalCode, *ETel, *EFax,
        *ECel, *EEmail, *EErapNumber, *EMudBuySellName;
    QLabel* LPostalCode;
    QLabel* LDates;
    TwwCheckBox *CBMudStatus, *CBIsMudCompany, *CBPrivateInventory, *CBSequentialTickets, *CBMRPrintRequired,
        *CBCanutec, *CBHasPurchaseOrders, *CBUseProductValues, *CBNavisionType, *CBAXType, *CBTelForEmergency,
        *CBPrintOrigRefID, *CBUseMudStockAsSup, *CBCreateSecDTAsCust, *CBNoHouseNamePrinted, *CBNoCOLinePrinted,
        *CBPreventDupPOOnMRs, *CBPreventDupPOOnDTs, *CBSortTicketProducts;
    TDBImage* DBImage;
    TColorSpeedButton *BtLogoLoad, *BtLogoSave, *BtLogoClear, *BtAssignSub, *BtResetSub;

    // ---- "Inv Location" ----
    TLookupEdit* ELookUpMUDBUYSELLs;
    TwwDBGrid* DBGridMudBuySells;

    // ---- "Warehouses" and "Ticket No's" ----
    TwwDBGrid* DBGridMudCompany_Warehouses;
    TwwDBGrid* DBGridWarehouses;
    TwwDBGrid* DBGridAlternateAddress;
    TwwDBGrid* DBGridMudCos;
    TLookupEdit* ELookUpMudCos;
    TColorSpeedButton *BtGridAlternateAddress, *BTCopySub, *BTCopyCust, *BtCopyCarrier, *BtCopyLogo;
    QLabel *LFromWH, *LToWH, *LDoubleClick;
    QGroupBox* GBTicketNumbers;
    TDBEdit* EStartNo[7];
    TDBEdit* ECurNo[7];
    QLabel* LFamily[7];

    // ---- "Wholesalers" and "Customers" ----
    TwwDBGrid *DBGridMudCompany_Wholesalers, *DBGridWholesalers, *DBGridMudCompany_Customers, *wwDBGrid2,
        *DBGridCustomers;
    TLookupEdit *ELookUpWholesalers, *ELookUpCustomers;

    // ---- form state ----
    bool SkipNextLookup = false;
    /// Set when FormShow has run to its end (its lookups run events meanwhile).
    bool FormShown = false;
    bool AliasPending = false;
    int FromHouseUniqueNum = 0, ToHouseUniqueNum = 0;
    QString FromHouseName, ToHouseName;

    // ---- handlers ----
    void FormShow() override;
    void FormClose() override;
    bool FormCloseQuery() override;
    void BtInsertClick() override;
    void BtDeleteClick() override;
    void BtPostClick() override;
    void BtCancelClick() override;
    void PageControlChange();
    void ShowTab(TTabSheet* tab);

    void ELookUpMudCompanyChange();
    void DSThinMudCompaniesDataChange();
    void ThinMudCompaniesBeforePost(TDataSet* DataSet);
    void ThinMudCompaniesAfterInsert(TDataSet* DataSet);
    void BtLogoLoadClick();
    void BtLogoSaveClick();
    void BtLogoClearClick();
    /// Puts a picture file into the logo cache row of the company (then "Save Logo").
    bool LoadLogoFile(const QString& fileName);
    void BtAssignSubClick();
    void BtResetSubClick();
    void ELookUpMUDBUYSELLsChange();
    void DBGridMudBuySellsDblClick();
    void DBGridMudCompaniesDblClick();

    // Warehouses (MudCompaniesOptionsWarehouses.cpp)
    void OpenWarehouseLists();
    void DBGridWarehousesDblClick();
    void DBGridMudCompany_WarehousesDblClick();
    void DBGridMudCompany_WarehousesMouseDown();
    void DBGridWarehousesMouseDown();
    void DSThinMudCompany_WarehousesDataChange();
    /// The "Warehouses" checks of Post; false when the post must stop.
    bool CheckWarehouseIds();
    /// The "Ticket No's" check of Post; false when the post must stop.
    bool CheckStartNumbers();
    void BtGridAlternateAddressClick();
    void ELookUpMudCosChange();
    void DBGridMudCosDblClick();
    void DeleteAlias();
    void BTCopySubClick();
    void BTCopyCustClick();
    void BtCopyCarrierClick();
    void BtCopyLogoClick();

    // Wholesalers and customers (MudCompaniesOptionsWholesalers.cpp)
    void OpenWholesalers();
    void OpenCustomers();
    void DBGridWholesalersDblClick();
    void DBGridCustomersDblClick();
    void ELookUpWholesalersChange();
    void ELookUpCustomersChange();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildMudCompaniesTab();
    void BuildInvLocationTab();
    void BuildWarehousesTab();
    void BuildTicketNoTab();
    void BuildWholesalersTabs();
    void SetupDataSets();
    void SetToolbar(bool insert, bool del, bool cancel, bool post);
    void SetTabsVisible(bool mudCos, bool warehouses, bool wholesalers, bool customers, bool ticketNo, bool invLocation);
    void SetComment(const QString& line1, const QString& line2 = QString());
    int CompanyKey() const;
    QString CompanyName() const;
    /// Asks the three questions of a copy and runs it; the statement is sent as shown.
    void RunCopy(const QString& question, const QString& statement, const QString& completion);
    /// A copy between two warehouses needs both, and two different ones.
    bool CopyEndsValid(bool needsFrom);
    void ReopenTabLists();
    void ShowAliasGrid();
    void RenumberWholesalers();
    QWidget* FOwnerToHide = nullptr;
    QString FLastMudLookup, FLastBuySellLookup, FLastMudCosLookup, FLastWholesalerLookup, FLastCustomerLookup;
};

/// The form while it is shown (the menu's global reference).
extern TFMudCompaniesOptions* FMudCompaniesOptions;
