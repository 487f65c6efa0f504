#pragma once
// TFWarehousesOptions: the warehouses the logged-in user is assigned to, with their option
// flags, their links and, for a warehouse the user works in, its vehicles, drivers, ticket
// comments and van rental disclaimer.  The warehouse menu shows it modally in a loop (a new
// instance each turn, freed on close); a turn ends with MaintainWarehousesLoop set when the
// user asked to switch to another warehouse.

#include "ThinNet/ThinClientDataSet.h"
#include "app/FBase.h"
#include "platform/data/DataSource.h"

#include <QList>
#include <functional>
#include <memory>
#include <QPointer>

class QGridLayout;
class QLabel;
class TDBEdit;
class TDBImage;
class TDBMemo;
class TLookupEdit;
class TTabSheet;
class TwwCheckBox;
class TwwDBComboBox;
class TwwDBGrid;
struct TCellColors;
struct TGridCell;

class TFWarehousesOptions : public TFBase {
    Q_OBJECT
public:
    explicit TFWarehousesOptions(QWidget* owner = nullptr);

    TThinClientDataSet ThinWareHouses, ThinWareHouseLinks, ThinVehicles, ThinDrivers, ThinAssignedVehicles,
        ThinAvailVehicles, ThinTicketComments, ThinTanks, ThinTanksName, ThinServices, ThinLinkedWarehouses,
        ThinLinkedWarehouseServices, ThinServiceOrders, ThinRentals;
    TDataSource DSThinWareHouses, DSThinWareHouseLinks, DSThinVehicles, DSThinDrivers, DSThinAssignedVehicles,
        DSThinAvailVehicles, DSThinTicketComments, DSThinTanks, DSThinServices, DSThinLinkedWarehouses,
        DSThinLinkedWarehouseServices, DSThinServiceOrders, DSThinRentals;

    TTabSheet* Tab_Warehouses;
    TTabSheet* Tab_Vehicles;
    TTabSheet* Tab_Drivers;
    TTabSheet* Tab_TicketComments;
    TTabSheet* Tab_Tanks;
    TTabSheet* Tab_Services;
    TTabSheet* Tab_Rentals;
    TTabSheet* Tab_Disclaimer;

    TLookupEdit* ELookUpWarehouse;
    TwwDBGrid* GridWarehouses;
    TwwDBGrid* DBGridHouseLinks;
    QLabel* LLinkWarehouse;
    QWidget* PUniqueInfo;
    QLabel* LPostalCode;
    QLabel* LCanutec;
    QLabel* LTTNote;
    TDBMemo* DBMemoTTNote;
    TwwDBComboBox* DBComboPicklist;
    QLabel* LPicklist;
    TColorSpeedButton* BTUnAssignhUsers;
    TColorSpeedButton* BtDeleteProductWarehouses;
    /// The option boxes by column name.
    TwwCheckBox* Check(const QString& column) const;

    TwwDBGrid* DBGridVehicles;
    TwwDBGrid* DBGridDrivers;
    TwwDBGrid* DBGridAssignedVehicles;
    TwwDBGrid* DBGridAvailableVehicles;
    TwwDBGrid* DBGridTicketComments;
    TDBImage* DBImage;
    TColorSpeedButton* BtLogoLoad;
    TColorSpeedButton* BtLogoSave;
    TColorSpeedButton* BtLogoClear;
    void BtLogoLoadClick();
    void BtLogoSaveClick();
    void BtLogoClearClick();
    TwwDBGrid* DBTanksGrid;
    TColorSpeedButton* BTShowAllTanks;
    TColorSpeedButton* BtEmptyAndReuseTank;
    TwwDBGrid* DBServices;
    TwwDBGrid* DBLinkedWarehouses;
    TwwDBGrid* DBLinkedServices;
    TwwDBGrid* DBGridReprint;
    TColorSpeedButton* BtAddService;
    TColorSpeedButton* BTChangeServiceRate;
    TColorSpeedButton* BTShowDeactivatedServices;
    TColorSpeedButton* BtExportServices;
    TwwDBGrid* DBRentalsGrid;
    TColorSpeedButton* BtShowAllRentals;
    TDBEdit* DBEditVanRentalTitle;
    TDBMemo* DBMemoVanRentalDisclaimer;

    void FormShow() override;
    bool FormCloseQuery() override;
    void FormClose() override;
    void BtInsertClick() override;
    void BtDeleteClick() override;
    void BtPostClick() override;
    void BtCancelClick() override;
    void PageControlChange();

    void GridWarehousesDblClick();
    /// A click on a warehouse: the last clicked one becomes the link candidate.
    void GridWarehousesMouseDown();
    void DThinWareHousesDataChange();
    void ThinWareHousesBeforePost();
    void ELookUpWarehouseChange();
    void BTUnAssignhUsersClick();
    void BtDeleteProductWarehousesClick();
    /// The option box rules (TT, VT, Imperial) for the current row.
    void ApplyOptionRules();

    void ThinVehiclesBeforePost();
    void ThinDriversBeforePost();
    void UpdateDrivers();
    void DBGridAvailableVehiclesDblClick();
    void DBGridAssignedVehiclesDblClick();
    void DBGridTicketCommentsDblClick();

    void ThinTanksBeforePost();
    void BTShowAllTanksClick();
    void BtEmptyAndReuseTankClick();
    /// The tank grid's colours of one cell (a level above capacity, a negative content).
    static void TankCellColors(const TGridCell& cell, TCellColors& colors);
    static void LevelColors(const TGridCell& cell, TCellColors& colors);

    void ThinRentalsBeforePost();
    void BtShowAllRentalsClick();
    void DBRentalsGridDblClick();

    void BtAddServiceClick();
    void ThinServicesBeforePost();
    void BTChangeServiceRateClick();
    void BTShowDeactivatedServicesClick();
    void OpenThinLinkedWarehouses(int house, const QString& status);
    void OpenThinServiceOrders();
    void BtExportServicesSetCaption();
    void BtExportServicesClick();
    void DBLinkedWarehousesDblClick();
    /// The price question; tests answer it.
    std::function<QString(const QString& caption, const QString& prompt, const QString& value)> AskPrice;
    void DBMemoVanRentalDisclaimerClick();

    /// The warehouse chosen for the detail pages.
    int DetailHouseUniqueNum() const { return FDetailHouse; }
    int LinkCandidate() const { return FCandidateKey; }
    /// 0 none, 1 the drivers grid, 2 the assigned vehicles grid.
    int DriversFocus = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildRecordPanel(QWidget* parent);
    TTabSheet* AddListPage(const QString& caption, const char* name, TwwDBGrid*& grid, TDataSource* source,
                           const QStringList& columns, const char* gridName);
    void ShowDetailPages(bool show);
    void OpenHouseLinks();
    bool LinksHaveFocus() const;
    void ReopenActivePageList();
    void BuildTanksPage();
    void BuildServicesPage();
    void BuildRentalsPage();
    void EnterTanks();
    void EnterServices();
    void ReopenServiceLists();
    void SetUpLogoControls();
    void ReopenDataModuleWarehouses();
    std::unique_ptr<TThinClientDataSet> FLogoLoad;
    void DeleteSelectedServices();
    QString FTankStatus = QStringLiteral("T");
    QString FRentalStatus = QStringLiteral("T");
    QString FServiceStatus = QStringLiteral("T");
    QString FTankNameBeforeEdit;
    bool FServicesFocused = false;
    bool FLinkedServicesFocused = false;

    QPointer<QWidget> FMenu;
    QList<TwwCheckBox*> FChecks;
    int FDetailHouse = 0;
    int FCandidateKey = 0;
    QString FCandidateName;
    int FLastClickedKey = 0;
    QString FLastClickedName;
    bool FFirstShow = false;
    bool FVehiclesEntered = false;
    int FLastRowKey = -1;
};

extern TFWarehousesOptions* FWarehousesOptions;
