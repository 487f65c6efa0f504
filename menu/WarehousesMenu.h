#pragma once
// TFWarehousesMenu: the hub window shown modally by the login window for the whole working
// session.  The user picks the current warehouse (Warehouses tab) and mud company (Mud Co's
// tab); the menu copies them and the user's rights at that warehouse into the session, lays
// the desk buttons out by rights and waiting stages, switches the server to an archive
// database, and steps back through its tabs with Close.
//
// Desks, registers, reports and exports belong to later windows: the menu reaches desks
// only through the desk creator installed at start-up (SetWarehousesMenuDeskCreator), and
// a button whose window is not there yet says so when pressed.

#include "ThinNet/ThinClientDataSet.h"
#include "app/FBase.h"
#include "platform/data/DataSource.h"

#include <QDate>
#include <QFont>
#include <QHash>
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QComboBox;
class QVBoxLayout;
class QPlainTextEdit;
class TDBEdit;
class TMenuItem;
class TColorSpeedButton;
class TDBImage;
class TPopupMenu;
class TMenuItem;
class TPageControl;
class TTabSheet;
class TwwDBGrid;
struct TGridCell;
struct TCellColors;
namespace qvn::report {
class TppBand;
class TppCustomReport;
class TppComponent;
class TppDataPipeline;
struct TppDrawCommand;
class TppReport;
class TppLabel;
class TppShape;
class TppDBText;
}

/// Creates the desk of a mode code ("DP", "SL", ...) owned by the menu, or nullptr when no
/// desk serves that code yet.  Start-up points it at the program's desk registry.
using TDeskCreator = std::function<QDialog*(const QString& modeCode, QWidget* owner)>;
void SetWarehousesMenuDeskCreator(TDeskCreator creator);
TDeskCreator WarehousesMenuDeskCreator();

/// The text a button shows when the window it opens does not exist yet.
QString NotYetText(const QString& what);

/// The who-may-edit code of a desk's ticket family by its mode code (D/T 10 ... V/T 18);
/// 0 for a code of no family.
int WhoMayEditCode(const QString& modeCode);

class TFWarehousesMenu : public TFBase {
    Q_OBJECT
public:
    explicit TFWarehousesMenu(QWidget* owner = nullptr);
    ~TFWarehousesMenu() override;

    // ---- Tabs ----
    TTabSheet *Tab_Warehouses, *Tab_MudCompanies, *Tab_WarehouseReports, *Tab_MudCompanyReports, *Tab_MudProduct,
        *Tab_MudProducts, *Tab_ProdGroups, *Tab_Admin, *Tab_ToPrint, *Tab_Prefixes, *Tab_Customers, *Tab_LSD,
        *Tab_Carrier, *Tab_Columns, *Tab_Dummy;
    /// The tabs the Columns page hid while it shows.
    QList<TTabSheet*> ColumnsHiddenTabs;

    // ---- Warehouses tab ----
    QLineEdit* ELookUpWarehouse;
    TwwDBGrid* GridWarehouses;
    QWidget* PAllTickets;
    QWidget* PanelTickets;
    QGroupBox *GDeliveryTickets, *GProductTransfer, *GCreditTickets, *GMaterialReceived, *GAdjustmentTickets,
        *GFieldTransferTickets, *GProdReportTickets, *GTruckTickets, *GVanTickets, *GPurchaseOrderTickets,
        *GQuoteTickets, *GPrintQueue;
    TColorSpeedButton *BtDTPL, *BtDTDT, *BtDTREP, *BtSTPL, *BtSTDT, *BtSTREP, *BtCTPL, *BtCTDT, *BtCTREP, *BtMRPL,
        *BtMRDT, *BtMRREP, *BtATPL, *BtATREP, *BTFTPL, *BtFTREP, *BtPRPL, *BtPRREP, *BtTTNewPL, *BtTTPL, *BtTTREP,
        *BtVTNewPL, *BtVTPL, *BtVTREP, *BtPrintQueue;
    QWidget* PWarehousesBottom;
    QSpinBox* wwDBSpinDecimals;
    TColorSpeedButton* BtNews;
    QLabel* LBArchive;
    QCheckBox* CheckWarehouseShowLogos;
    TDBImage* DBWareHouseImage;
    TColorSpeedButton *BtMaintainMudCompanies, *BTUserReport, *BTSystemUsers, *BTUserAccessRights, *BtMaintainUsers,
        *BtMaintainWareHouses;
    QCheckBox* CheckFixedExport;

    // ---- Mud Co's tab ----
    QLineEdit* ELookUpMudCompany;
    TwwDBGrid* GridMudCompanies;
    QCheckBox* CheckMudCoShowLogos;
    TColorSpeedButton* BTMaintainCustAccountIDs;
    QWidget* PanelMudCoImage;
    TDBImage* DBMudCoImage;

    // ---- Report tabs (the report windows come later; these are their launch buttons) ----
    QCheckBox *CheckHouseZero, *CheckMudZero, *CheckMonthlyOrderBy, *CheckHousePositive, *CheckMudPositive,
        *CheckHouseNegative, *CheckMudNegative, *CheckMudCoRepProductOrder, *CheckHouseRepProductOrder,
        *CheckMudAllWarehouses, *CkProductUsage_All_Warehouses, *CheckGroups;
    /// The warehouse report set (superuser or warehouse staff); makes the report buttons.
    std::vector<TColorSpeedButton*> WarehouseReportSet() const;
    TColorSpeedButton* BTOpenJobs = nullptr;  // with the report buttons

    // ---- Linked (Warehouse Rep's) and reporting (MudCo Rep's) warehouses ----
    TwwDBGrid *DBGridHouseLinks = nullptr, *DBGridMudWarehouses = nullptr;
    QLabel* LabelHouseAll;
    QCheckBox* CheckHouseAll;
    TColorSpeedButton* BTNextWarehouseRep;
    /// The popup "Warehouse List" fills with the reporting warehouses.
    TPopupMenu* PopupNextWarehouses;

    // ---- Product tab (its stock list comes with its own window) ----
    QLineEdit* ELookUpMudProduct;
    TColorSpeedButton *BTZero, *BTNextWarehouse;
    QLabel* LMudProductNotYet;

    /// The button of a name among the menu's own buttons, or nullptr.  A report button's
    /// name makes the report buttons when they are not made yet.
    TColorSpeedButton* Button(const QString& name) const;
    /// Shows or hides the button of a name; a report button not made yet takes it when made.
    void SetButtonVisible(const QString& name, bool visible);

    // ---- Datasets of the menu ----
    TThinClientDataSet ThinArchiveDatabases, ThinCleanUp, ThinOpenJobs, ThinMudCompanies, ThinTicketStatus,
        ThinProdReportTickets, ThinNextMudWarehouses, ThinWarehouseLinks, ThinMudProduct, ThinMudCoProdGroups,
        ThinUserEditRights;
    TDataSource DSThinMudCompanies, DSThinWareHouseLinks, DSThinNextMudWarehouses;
    /// Every server dataset the menu declares (the catalogue test walks them).
    std::vector<TThinClientDataSet*> DataSets();

    // ---- Menu state ----
    QString ActiveDatabaseName;
    std::vector<TColorSpeedButton*> ArchiveButtons;
    bool RebalanceAbort = false;
    bool ProductsByName = false;
    /// Report periods of the two report tabs (their date pickers come with the report windows).
    QDate ReportStartDate, ReportEndDate, ReportWHStartDate, ReportWHEndDate;
    /// ZERO and MUD_TEXT of the Product tab's stock list.
    double MudProductZero = 0;
    QString MudProductMudText;
    /// The caption kept while the Excel version is shown after it.
    QString SavedCaption;
    /// Desk layout base values (set at creation).
    int DeskLeft = 12, DeskWidth = 281, DeskHeight = 40, ArchiveButtonHeight = 25;

    // ---- Handlers ----
    void FormCreate() override;
    void FormShow() override;
    /// "Maintain Users": the users register, modal, freed when it closes.
    void BtMaintainUsersClick();
    void FormClose() override;
    void PageControlChange();
    void PageControlChanging(bool& allowChange);
    /// Back from the Columns page of a text export to `page`, with the tabs the Columns
    /// page hid shown again.
    void LeaveColumnsTab(TTabSheet* page);
    void BtCloseClick() override;
    bool CloseOpenList();
    void BtMaintainMudCompaniesClick();
    void BtArchiveClick(TColorSpeedButton* sender);
    void Greetings();
    void BtNewsClick();
    void wwDBSpinDecimalsChange();
    void CheckFixedExportClick();

    // ---- Current warehouse and mud company ----
    void GridWarehousesRowChanged();
    void WarehouseInitialize();
    void SetButtonAvail(TColorSpeedButton* button, bool available, bool mayMake);
    void SetButtonColor(TColorSpeedButton* button, bool stageEmpty, bool alsoQueueButton);
    void GPanelResetColor();
    void Unlock_GridWarehouses();
    bool GetWarehouse();
    void ELookUpWarehouseChange();
    void ELookUpMudCompanyOnChange();
    void GridWarehousesDblClick();
    void GridMudCompaniesDblClick();
    /// "Customer Account ID's": the account ids of the company chosen in the grid.
    void BTMaintainCustAccountIDsClick();
    /// "Edit Customers": the customers register over the hidden menu, then back to Warehouses.
    void TabCustomersShow();
    /// "Edit LSD #'s": the sites register, modal, with the menu hidden meanwhile.
    void TabLSDShow();

    // ---- Linked and reporting warehouse switches, Product tab ----
    void BTNextWarehouseClick();
    void BTNextWarehouseRepClick();
    void PopUpOthersFill();
    void DBGridMudWarehousesDblClick();
    void DBGridHouseLinksDblClick();
    void DSThinWareHouseLinksDataChange();
    void DSThinNextMudWarehousesDataChange();
    void BTZeroClick();

    // ---- Logos ----
    void DSThinWarehousesDataChange();
    void DSThinMudCompaniesDataChange();
    void CheckMudCoShowLogosClick() { DSThinMudCompaniesDataChange(); }
    void CheckWarehouseShowLogosClick() { DSThinWarehousesDataChange(); }

    // ---- Desk buttons (WarehousesMenuDesks.cpp) ----
    /// The user asked for a new stand-alone truck or van ticket and must first choose its
    /// mud company on the Mud Co's tab.
    bool WaitingForTruckMudCompany = false, WaitingForVanMudCompany = false;
    /// The button handlers: both list filters "%%", the mode code, then the family's launcher.
    void BtDTPLClick();
    void BtDTDTClick();
    void BtDTREPClick();
    void BtSTPLClick();
    void BtSTDTClick();
    void BtSTREPClick();
    void BtCTPLClick();
    void BtCTDTClick();
    void BtCTREPClick();
    void BtMRPLClick();
    void BtMRDTClick();
    void BtMRREPClick();
    void BtATPLClick();
    void BtATREPClick();
    void BTFTPLClick();
    void BtFTREPClick();
    void BtPRPLClick();
    void BtPRREPClick();
    void BtTTPLClick();
    void BtTTNewPLClick();
    void BtTTREPClick();
    void BtVTPLClick();
    void BtVTNewPLClick();
    void BtVTREPClick();
    /// The family launchers: the desk of the family, modal, owned by the menu (or the
    /// who-may-edit dialog for a " Disabled" button); afterwards no mud company is current.
    void BtDT(TColorSpeedButton* sender);
    void BtST(TColorSpeedButton* sender);
    void BtCT(TColorSpeedButton* sender);
    void BtMR(TColorSpeedButton* sender);
    void BtAT(TColorSpeedButton* sender);
    void BtFT(TColorSpeedButton* sender);
    void BtPR(TColorSpeedButton* sender);
    void BtTT(TColorSpeedButton* sender);
    void BtVT(TColorSpeedButton* sender);
    /// What the nine launchers share; familyCode is the family's final code ("DT" ... "VT").
    void LaunchDesk(TColorSpeedButton* button, const QString& familyCode);

    // ---- Print queue (WarehousesMenuPrintQueue.cpp) ----
    TThinClientDataSet ThinPrintQueue;
    TDataSource DSThinPrintQueue;
    // Built as Tickets to Print first opens (the queue's dataset is the menu's from the start).
    TwwDBGrid *DBGridToPrintRO = nullptr, *DBGridToPrint = nullptr;
    TPopupMenu* ReprintPopupMenu = nullptr;
    TMenuItem* MenuPrintSelectedTickets = nullptr;
    QLabel* LToPrintAndFinalizeFirst = nullptr;
    /// " Tickets to be Printed": the queue of the current warehouse; with rows, its tab.
    void BtPrintQueueClick();
    /// The toolbar's Print: on Tickets to Print the queue's current row, else the base's.
    void BtPrintClick() override;
    /// Prints one ticket through a hidden desk of its family; nothing for a ticket that is
    /// gone or a type no desk serves.  True when the ticket's pages were printed.
    bool PrintATicket(int ticketUniqueNum);
    /// Whether the last queue print (BtPrintClick on Tickets to Print) printed its ticket:
    /// a desk may refuse one (a check failed), and a selection must not count it printed.
    bool LastQueuePrintDone = false;
    void MenuPrintSelectedTicketsClick();
    void PrintSelectedQueueTickets();
    void DSThinPrintQueueDataChange();
    void DBGridToPrintMouseUp();
    void DBGridToPrintROMouseUp();
    void DBGridToPrintRORowChanged();
    void DBGridToPrintCalcCellColors(TGridCell& cell, TCellColors& colors);
    void DBGridToPrintROCalcCellColors(TGridCell& cell, TCellColors& colors);

    // ---- Printers / Prefixes (WarehousesMenuPrinters.cpp) ----
    /// One row of the printer page: copies, printer and tray of a kind of document.
    struct TPrinterRow {
        QLineEdit* Copies = nullptr;
        QComboBox* Printer = nullptr;
        QComboBox* Tray = nullptr;
    };
    /// The rows in the order of the page (the kinds of PrinterValues).
    std::vector<TPrinterRow> PrinterRows;
    TThinClientDataSet ThinWareHousesPrefix;
    TDataSource DSThinWareHousesPrefix;
    TDBEdit *DBEditJobNo = nullptr, *DBEditTTPrefix = nullptr, *DBEditTTStartNo = nullptr, *DBEditTTCurNo = nullptr,
            *DBEditVTPrefix = nullptr, *DBEditVTStartNo = nullptr, *DBEditVTCurNo = nullptr;
    /// A printer list is entered: the printers this computer has, or a warning.
    void SelectPrinterEnter(QComboBox* sender);
    /// A tray list is entered: the trays of the product report's printer.
    void SelectTrayEnter(QComboBox* sender);
    /// The printer the product report prints on ("Default" until it printed elsewhere).
    QString ProductReportPrinterName() const;

    // ---- Administration, product groups and notices (WarehousesMenuAdmin.cpp) ----
    TThinClientDataSet ThinMudCompany_Users, ThinUserProdGroups, ThinRepInventory_Notice_Types,
        ThinRepInventory_Notices_Users, ThinAllMudCos;
    TDataSource DSThinMudCoProdGroups, DSThinMudCompany_Users, DSThinUserProdGroups;
    TwwDBGrid *DBGRidMudCoProdGroups = nullptr, *DBGridThinMudCompany_Users = nullptr, *DBGridMudCompanies = nullptr;
    QLabel* LDoubleClickOnProductGroup = nullptr;
    /// The product-group grid pressed last: 0 none, 1 the available groups, 2 the assigned.
    int ProdGroupGridPressed = 0;
    QCheckBox* CheckBox_Email_Enabled;
    QPlainTextEdit* Edit_Inventory_Notice_Email;
    QLabel* LSelectAnyFromTheFollowingNotices;
    QListWidget* CheckListBox_Notice_Types;
    /// Set while the notice controls are filled or stored: their handlers then do nothing.
    bool NoticeUpdating = false;
    std::unique_ptr<qvn::report::TppReport> ppReportAllMudCos;
    std::unique_ptr<qvn::report::TppDataPipeline> FAllMudCosPipeline;
    void BtMaintainWareHousesClick();
    void BtAllMudCosClick(QObject* sender);
    void BtInsertClick() override;
    void BtDeleteClick() override;
    void DBGRidMudCoProdGroupsDblClick();
    void DBGRidMudCoProdGroupsMouseDown();
    void DBGridMudCompaniesMouseDown();
    void DSThinMudCompany_UsersDataChange();
    /// The notice types, read once when the menu is made: the notice controls show only
    /// when there is a type.
    void LoadNoticeTypes();
    /// The user's notices for the mud company chosen in the Mud Co's grid.
    void Fill_CheckListBox_Notice_Types();
    void CheckBox_Email_EnabledClick();
    void Edit_Inventory_Notice_EmailClick();
    void CheckListBox_Notice_TypesClickCheck(int row);
    /// The addresses of the memo dialog's lines as they are stored: lower case, blanks and
    /// ";" separate, addresses that do not look like mail addresses dropped, a repeated one
    /// kept at its last place, each followed by ";".
    static QString CleanNoticeAddresses(const QString& typed);
    /// The "Edit Carriers" tab: the carriers register over the hidden menu, then back to
    /// Warehouses.
    /// The "Mud Products" tab: the products register, modally, with the menu as caller.
    void OpenMudProducts();
    void EditCarriers();
    void ShowRegisterInPlace(const std::function<void()>& open);

    /// Whether the button is shown and usable (tests read the layout through this).
    static bool Usable(const TColorSpeedButton* button);

    // ---- Report frame: two-level button panels ----
    /// The designed report pages; never shown, the enhanced panels stand in their place.
    TPageControl *HouseButtonsPageControl, *MudCoButtonsPageControl;
    QWidget *PHouseReps, *PMudReps, *PHouseRepBottom, *PBottumPanel;
    QWidget *HouseButtonsPageDateBalanceOpts, *MudCoButtonsPageDateBalanceOpts;
    /// Builds main buttons for the non-empty pages of the page control in its place,
    /// freeing the panel built before; restores the remembered main button.
    void BuildEnhancedButtonPanels(TPageControl* pageControl);
    /// Shows the sub buttons of the main button's page (copies of its visible report buttons).
    void ShowEnhancedSubButtons(TColorSpeedButton* mainButton);
    void SetLastFocusedControl(QWidget* control);
    QWidget* EnhancedPanel = nullptr;
    QWidget *EnhancedMainPanel = nullptr, *EnhancedSubPanel = nullptr;
    TPageControl* EnhancedPageControl = nullptr;
    TColorSpeedButton* EnhancedMainButton = nullptr;
    QString EnhancedSubButtonName;
    QWidget* LastFocusedControl = nullptr;
    int MainButtonWidth = 128, MainButtonHeight = 18;
    unsigned SubButtonColor = 0xE1E1E1;
    /// Runs the click handler of a report button as if it was pressed, with sender as Sender.
    void RunReportButton(const QString& name, QObject* sender);
    /// Whether the report button's handler exists in this version (false: "not yet available").
    bool ReportButtonAvailable(const QString& name) const;

    // ---- Report frame: state ----
    static constexpr double ShowZeroValue = 0.0000123;
    int SelectionReportCode = -1;
    QString ReportSortCode = QStringLiteral("P");
    QDate ReportPeriodStart, ReportPeriodEnd;
    QString ProductLookupText, WellsiteLookupText, HouseProductLookupText, PriorProductName;
    QStringList InventoryGridLayout;
    int InventoryGridScope = 0;
    QString ProductGroupFilter;

    // ---- Report frame: selection grids and option controls ----
    QWidget *PUsageButtons, *PWellsiteButtons;
    /// Set by the abort button of a running export; the export stops at its next check.
    bool ReportAborted = false;
    /// The name the product selection of the usage workbook is saved under.
    QString SelectionKey;
    /// The progress and result lines of the exports; each new line is selected.
    QListWidget* ExportListBox;
    /// A control made at its first use, as a pointer to it is: a login pays nothing for
    /// lists a user may never open.
    template <class T>
    class TBuiltOnUse {
    public:
        explicit TBuiltOnUse(std::function<void()> build) : FBuild(std::move(build)) {}
        TBuiltOnUse(const TBuiltOnUse&) = delete;
        TBuiltOnUse& operator=(const TBuiltOnUse&) = delete;
        T* Get() const
        {
            if (!FControl) FBuild();
            return FControl;
        }
        T* operator->() const { return Get(); }
        operator T*() const { return Get(); }
        bool Built() const { return FControl != nullptr; }
        void Made(T* control) { FControl = control; }

    private:
        T* FControl = nullptr;
        std::function<void()> FBuild;
    };
    /// The mud company reports' product and well-site lists, both made at the first use of
    /// either.
    TBuiltOnUse<TwwDBGrid> DBGridInventory{[this] { BuildMudReportGrids(); }};
    TBuiltOnUse<TwwDBGrid> DBGridWellsites{[this] { BuildMudReportGrids(); }};
    void BuildMudReportGrids();
    // Built with the report tools (null before a report tab first opened or a report ran).
    TwwDBGrid *DBGridHouseProductAll = nullptr, *DBGridSite_LE_Zero = nullptr;
    TColorSpeedButton* DBGridInventoryIButton = nullptr;
    QLineEdit *ELookUpInventory, *ELookUpWellsites, *ELookUpHouseProductAll;
    QLabel *LLookUpMudCoReps, *LLookUpHouseProductAll, *LbSelection_Status, *LCheckMonthlyOrderBy;
    TColorSpeedButton *BtMudShowAll, *BtHouseShowAll;
    QDateEdit *ReportStartDateEdit, *ReportEndDateEdit, *ReportWHStartDateEdit, *ReportWHEndDateEdit;
    TThinClientDataSet ThinRepInventory, ThinWellsites, ThinHouseProductAll, ThinHouseProductAllRep, ThinHouseProductList,
        ThinMudCoProductDanger, ThinDBGridSite_LE_Zero, ThinProductAllToTempFile, ThinWareHoUseMudStockTemp;
    TDataSource DSRepInventory, DSWellsites, DSHouseProductAll, DSDBGridSite_LE_Zero;

    // ---- Report frame: the pattern ----
    void Set_Generating_a_Report_to_True(QObject* sender);
    void Finished_Generating_a_Report();
    void HideGrids();
    void ResetView();
    void Remove_MultiSelectOptions();
    void SetSortOrder();
    /// ShowZeroValue when the box is checked, else 0.
    static double ZeroParameter(const QCheckBox* zeroBox);
    /// -1 negative only (wins), 1 positive only, else 0.
    static int BalanceSign(const QCheckBox* positive, const QCheckBox* negative);
    /// The fourteen-digit local date and time that ends a report's name.
    static QString ReportStamp(const QDateTime& at);
    /// The house parameter: -1 for all warehouses, unless at a training warehouse.
    int ReportHouseParameter() const;
    /// "%" or the current warehouse key as text, for the text house parameters.
    QString ReportHouseText() const;
    /// Whether reports cover all warehouses: the box checked and not at a training warehouse.
    bool ReportsAllWarehouses() const;
    /// Opens the dataset with the values and prints the report under stem + stamp, or shows
    /// the nothing text; false when nothing printed.
    bool OpenAndPrint(TThinClientDataSet& data, const QVariantList& values, qvn::report::TppReport& report,
                      const QString& name, const QString& nothingText);

    // ---- Report frame: selection grids ----
    bool First_Show_DbGridInventory();
    bool First_Show_DBGridWellsites();
    void DBGridInventory_SetTitle();
    void LookupProductGroupSelect(const QString& group, int index);
    void ELookUpInventoryChange();
    void ELookUpWellsitesChange();
    void ELookUpHouseProductAllChange();
    void DBGridInventoryDblClick(QObject* sender = nullptr);
    void DBGridWellsitesDblClick();
    void DBGridHouseProductAllDblClick();
    void DBGridInventoryIButtonClick();
    void DBGridInventoryCalcCellColors(TwwDBGrid* grid, const TGridCell& cell, TCellColors& colors);
    void DBGridWellsitesCalcCellColors(const TGridCell& cell, TCellColors& colors);
    void DBGridSite_LE_ZeroCalcCellColors(const TGridCell& cell, TCellColors& colors);
    /// Whether the product reports have their product: a selected row and a lookup text
    /// ("*" counts); else "First select a product".
    bool CheckSelectedProduct();
    /// Locates the name in PROD_NAME, one character shorter at a time down to four.
    bool RelocatePriorProduct(const QString& name);

    // ---- Report frame: options ----
    void CheckHouseZeroClick();
    void CheckHousePositiveClick();
    void CheckHouseNegativeClick();
    void CheckMudZeroClick();
    void CheckMudPositiveClick();
    void CheckMudNegativeClick();
    void CheckHouseRepProductOrderClick();
    void CheckMudCoRepProductOrderClick();
    void CheckMudAllWarehousesClick();
    void BtHouseShowAllClick();
    void BtMudShowAllClick();
    void ReportStartDateCloseUp();
    void ReportEndDateCloseUp();
    void ReportWHStartDateCloseUp();
    void ReportWHEndDateCloseUp();
    void HideCustomersTT();
    void HideGridsClick();
    void CheckShowShortProductGroupsClick();
    void LCheckMonthlyOrderByClick();
    void CheckMonthlyOrderByClick();

    // ---- Report frame: shared text events ----
    void SetVersionYear(qvn::report::TppComponent* sender, QString& text);
    void ppLabel23GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabelStartDateGetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabelEndDateGetText(qvn::report::TppComponent* sender, QString& text);
    void ppReportTypeGetText(qvn::report::TppComponent* sender, QString& text);
    void StripDecimal(qvn::report::TppComponent* sender, QString& text);
    void ppImperialUnitText(qvn::report::TppComponent* sender, QString& text);
    void ppImperialWeightText(qvn::report::TppComponent* sender, QString& text);

    // ---- Report text and print events (bound by the report layouts) ----
    /// The one condition of the well-site ticket summary's all-warehouses texts.
    bool WellTicketSummaryAllWarehouses() const;
    /// The product filter of the started-tickets reports ("%" for all).
    QString StartedTicketsProductFilter = QStringLiteral("%");
    /// "T" for the dangerous-goods variant of the all-warehouse stock reports, "%" for all.
    QString StockReportVariant = QStringLiteral("%");
    /// The title the service grid's double click stored for the service reports.
    QString ServiceReportTitle;
    void ppLabel188GetText(qvn::report::TppComponent* sender, QString& text);
    void HideOnAllWarehouses(qvn::report::TppComponent* sender, QString& text);
    void ShowOnAllWarehouses(qvn::report::TppComponent* sender, QString& text);
    void ppLabel104GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel34GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel652GetText(qvn::report::TppComponent* sender, QString& text);
    void ppProdDeliveredToWellsitesRepGetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel339GetText(qvn::report::TppComponent* sender, QString& text);
    void TicketSummaryOrderedByGetText(qvn::report::TppComponent* sender, QString& text);
    void TicketSummaryHouse_NameGetText(qvn::report::TppComponent* sender, QString& text);
    void ppDBText271GetText(qvn::report::TppComponent* sender, QString& text);
    void ppDBText276GetText(qvn::report::TppComponent* sender, QString& text);
    void ppDBText499GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel573GetText(qvn::report::TppComponent* sender, QString& text);
    void ppDBText497GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel198GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel406GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel218GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel440GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel467GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel477GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel468GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel472GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel473GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel363GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel365GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel366GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel171GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel186GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel281GetText(qvn::report::TppComponent* sender, QString& text);
    void ppDBText254GetText(qvn::report::TppComponent* sender, QString& text);
    void ppDBText255GetText(qvn::report::TppComponent* sender, QString& text);
    void ppDBText256GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel301GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel302GetText(qvn::report::TppComponent* sender, QString& text);
    void ppDBText308GetText(qvn::report::TppComponent* sender, QString& text);
    void ppDBText205GetText(qvn::report::TppComponent* sender, QString& text);
    void DBThinProductProductGroupGetText(qvn::report::TppComponent* sender, QString& text);
    void DBThinProductProductGroupLocationGetText(qvn::report::TppComponent* sender, QString& text);
    void ppDBText190GetText(qvn::report::TppComponent* sender, QString& text);
    void ppDBText191GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel25GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel158GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel400GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel417GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel17GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLNonPrintedGetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel387GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel145GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel425GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel255GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel567GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel581GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel514GetText(qvn::report::TppComponent* sender, QString& text);
    void ppDBText182GetText(qvn::report::TppComponent* sender, QString& text);
    void ppDBText176GetText(qvn::report::TppComponent* sender, QString& text);
    void ppDBText177GetText(qvn::report::TppComponent* sender, QString& text);
    void ppDBText298GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel401GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel178GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel393GetText(qvn::report::TppComponent* sender, QString& text);
    void myCheckBox1Print(qvn::report::TppComponent* sender);
    void ppDBText105Print(qvn::report::TppComponent* sender);
    void ppDBText584Print(qvn::report::TppComponent* sender);
    /// Engineer and mud man contacts of the active sites report, shown only when its
    /// engineer-info button started it; the line under them moves with them.
    void ppDBEngineerNamePrint(qvn::report::TppComponent* sender);
    /// A warehouse quantity column (1..20) of the short site report: its shape hidden, and
    /// black when the printed row names that column's warehouse.
    void BtWellsiteTicketSummaryColor(qvn::report::TppComponent* sender, int column, const QString& shapeName);
    /// The shape under a warehouse column (1..20) of the short site report.
    static QString WellsiteTicketSummaryShape(int column);
    void ppIfProd_NamePrint(qvn::report::TppComponent* sender);
    void ppRegion2Print(qvn::report::TppComponent* sender);
    void ppLabel221Print(qvn::report::TppComponent* sender);
    void ppThinProductShapeInactivePrint(qvn::report::TppComponent* sender);
    void ppThinProductLocationShapeInactivePrint(qvn::report::TppComponent* sender);
    void ppLabel204Print(qvn::report::TppComponent* sender);
    void ppLabel502Print(qvn::report::TppComponent* sender);
    void IsMudCoCheckBoxPrint(qvn::report::TppComponent* sender);
    void ppDBTextForRef_Ticket_IdPrint(qvn::report::TppComponent* sender);
    void ppLDangerousPrint(qvn::report::TppComponent* sender);
    void ppDBMemo11GetMemo(qvn::report::TppComponent* sender, QStringList& lines);
    void ppDBMemo237GetMemo(qvn::report::TppComponent* sender, QStringList& lines);
    void ppDBMemo238GetMemo(qvn::report::TppComponent* sender, QStringList& lines);
    void ppDBMemo239GetMemo(qvn::report::TppComponent* sender, QStringList& lines);
    void ppDBMemo17GetMemo(qvn::report::TppComponent* sender, QStringList& lines);
    void ppDBMemo21GetMemo(qvn::report::TppComponent* sender, QStringList& lines);
    void ppDBMemo22GetMemo(qvn::report::TppComponent* sender, QStringList& lines);
    void ppDBMemo12GetMemo(qvn::report::TppComponent* sender, QStringList& lines);
    void ppGroupHeaderBand65BeforePrint(qvn::report::TppBand* sender);
    void ppGroupHeaderBand65AfterPrint(qvn::report::TppBand* sender);
    void ppDetailBand37AfterPrint(qvn::report::TppBand* sender);
    void ppGroupHeaderBandThinProductBeforePrint(qvn::report::TppBand* sender);
    void ppGroupHeaderBandThinProductLocationBeforePrint(qvn::report::TppBand* sender);
    void ppReportProductAllNewStartFirstPass(qvn::report::TppCustomReport* sender);
    void ppSiteShortMudReportStartFirstPass(qvn::report::TppCustomReport* sender);
    void ppVariable1Calc(qvn::report::TppComponent* sender, QVariant& value);
    void ppVariable2Calc(qvn::report::TppComponent* sender, QVariant& value);
    void ppVariable3Calc(qvn::report::TppComponent* sender, QVariant& value);
    void ppVariable4Calc(qvn::report::TppComponent* sender, QVariant& value);

    // ---- Clickable report cells ----
    void ppReprintTicketDrawCommandCreate(qvn::report::TppComponent* sender, qvn::report::TppDrawCommand& cmd);
    void ppReprintTicketDrawCommandClick(qvn::report::TppComponent* sender, qvn::report::TppDrawCommand& cmd);
    void ppReprintRef_TicketDrawCommandCreate(qvn::report::TppComponent* sender, qvn::report::TppDrawCommand& cmd);
    void ppReprintRef_TicketDrawCommandClick(qvn::report::TppComponent* sender, qvn::report::TppDrawCommand& cmd);
    void ppReprintTT_TicketDrawCommandCreate(qvn::report::TppComponent* sender, qvn::report::TppDrawCommand& cmd);
    void ppReprintTT_TicketDrawCommandClick(qvn::report::TppComponent* sender, qvn::report::TppDrawCommand& cmd);
    void ppReprintTicketClickableShapePrint(qvn::report::TppComponent* sender);
    /// LSD and delivered-quantity cells of the product-at-well-sites report: a click prints
    /// the well site's summary of that product.
    void ppLSDDrawCommandCreate(qvn::report::TppComponent* sender, qvn::report::TppDrawCommand& cmd);
    void ppLSDDrawCommandClick(qvn::report::TppComponent* sender, qvn::report::TppDrawCommand& cmd);
    TThinClientDataSet ThinProdDeliveredToWellsitesRep, ThinWellsiteReport_Vendor_Period;
    /// The well-site product summary (laid out with the well-site reports; null until then).
    std::unique_ptr<qvn::report::TppReport> ppWellsiteReport;

    // ---- Product lists and launchers ----
    void BtHouseProductListClick(QObject* sender);
    void BTMudCoDangerousGoodsClick(QObject* sender);
    void BTEmptyDangerousGoodsCTClick(QObject* sender);
    void BtShowProductsAtZeroOrLessQtysClick(QObject* sender);
    void BtInventoryReconciliationAllWarehousestoExcelFileShortClick(QObject* sender);
    /// Runs an export of the exports layer under the report guard; "not yet available" when
    /// none is registered under the handler's name.
    void RunExport(const QString& handlerName, const QString& caption, QObject* sender);
    void ThinMudCoProdGroupsBeforePost();
    /// Applies the changed datasets; the products at zero are read again, keeping the row.
    void BtPostClick() override;
    std::unique_ptr<qvn::report::TppReport> ppHouseProductList, ppMudCoDangerousGoodsReport;
    std::unique_ptr<qvn::report::TppDataPipeline> FHouseProductListPipeline, FMudCoDangerPipeline;
    /// The product list runs for all warehouses: its header leaves out the warehouse.
    bool FHouseListAllWarehouses = false;

    // ---- Stock and well-site reports ----
    /// Lays the reports out, sets their datasets up and binds their buttons.
    void BuildStockReports();
    TThinClientDataSet ThinHouseProductHist, ThinHouseProductDanger, ThinActiveSites, ThinMonthlyRep,
        ThinInTransitProduct, ThinMonthlyRepSum, ThinTrackAProduct, ThinMovedAProductSum, ThinNonMoving;
    std::unique_ptr<qvn::report::TppReport> ppHouseProductReportAll, ppReportProductHist, ppHouseDangerousGoodsReport,
        ppActiveSitesReport, ppMonthlyReport, ppMonthlyReportExcel, ppInTransitProductReport, ppMonthlyReportSum,
        ppReportMovedAProduct, ppTrackAProductReport, ppNonMovingReport;
    bool ActiveSitesWithEngineers = false;
    /// The name the last stock report printed under (stem and stamp).
    QString LastStockReportName;
    // Warehouse product reports
    void BTHouseProductAllClick(QObject* sender);
    void BtSiteReportOfAllProductsOfSelectedProductClick(QObject* sender);
    void BtHistoryOfSelectedProductClick(QObject* sender);
    void BtPrintDangerousGoodsReportClick(QObject* sender);
    void BtPrintActiveSitesReportClick(QObject* sender);
    void BtPrintActiveSitesReportwithEngineerInfoClick(QObject* sender);
    void ppDBHouseMemo2GetMemo(qvn::report::TppComponent* sender, QStringList& lines);
    // Monthly, tracking and movement reports
    void BtMonthlyReportOfSelectedProductClick(QObject* sender);
    void BtMonthlyProductReportOfAllProductsClick(QObject* sender);
    void BtMonthlyProductReportOfAllProductsToExcelClick(QObject* sender);
    void BtTrackAProductReportClick(QObject* sender);
    void BTInTransitProductReportClick(QObject* sender);
    void BtMovedClick(QObject* sender);
    void BtMovedProductAllProductWarehousesClick(QObject* sender);
    void BtNonMovingClick(QObject* sender);
    void ppDBMemo4GetMemo(qvn::report::TppComponent* sender, QStringList& lines);
    void ppDBMemo8GetMemo(qvn::report::TppComponent* sender, QStringList& lines);
    void ppDBText23GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel551GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel559GetText(qvn::report::TppComponent* sender, QString& text);
    void ppGroupFooterBand29BeforePrint(qvn::report::TppBand* sender);
    /// The buy-sell rule: only a mud company that buys and sells its own stock.
    bool MudCompanyOwnsItsStock() const;
    /// The one-product reports' check: a selected row and a filled lookup ("First select a product").
    bool ProductSelected();
    /// Prints a stock report under stem + stamp with the user's report printer settings.
    void PrintStockReport(qvn::report::TppReport& report, const QString& stem);
    // All-warehouse inventory reports
    TThinClientDataSet ThinProductAll, ThinProductAllNew;
    std::unique_ptr<qvn::report::TppReport> ppProductReportAll, ppReportProductAllNew;
    /// The short report's footer legend; its text follows the missing-product cells.
    qvn::report::TppLabel* ppLabel162 = nullptr;
    void BtProductAllClickDetail(QObject* sender);
    void BtProductAllShortClick(QObject* sender);
    void BtProductDangerShortClick(QObject* sender);
    /// A warehouse cell of the short report: its "X" prefix, its shape's brush and whether
    /// the shape shows; a column without a warehouse stays blank.
    void AllWareHousesProductColor(qvn::report::TppComponent* sender, const QString& column,
                                   qvn::report::TppShape* shape, QString& text);
    void ppDBText121GetText(qvn::report::TppComponent* sender, QString& text);
    void ppDBText120GetText(qvn::report::TppComponent* sender, QString& text);
    void ppDBText118GetText(qvn::report::TppComponent* sender, QString& text);
    void ppDBText123GetText(qvn::report::TppComponent* sender, QString& text);
    void ppDBText124GetText(qvn::report::TppComponent* sender, QString& text);
    void ppDBText125GetText(qvn::report::TppComponent* sender, QString& text);
    void ppDBText126GetText(qvn::report::TppComponent* sender, QString& text);
    void ppDBText127GetText(qvn::report::TppComponent* sender, QString& text);
    void ppDBText128GetText(qvn::report::TppComponent* sender, QString& text);
    void ppDBText129GetText(qvn::report::TppComponent* sender, QString& text);
    void ppDBText130GetText(qvn::report::TppComponent* sender, QString& text);
    void ppDBText132GetText(qvn::report::TppComponent* sender, QString& text);
    void ppDBText153GetText(qvn::report::TppComponent* sender, QString& text);
    void ppDBText154GetText(qvn::report::TppComponent* sender, QString& text);
    void ppDBText155GetText(qvn::report::TppComponent* sender, QString& text);
    void ppDBText156GetText(qvn::report::TppComponent* sender, QString& text);
    void ppDBText157GetText(qvn::report::TppComponent* sender, QString& text);
    void ppDBText158GetText(qvn::report::TppComponent* sender, QString& text);
    void ppDBText159GetText(qvn::report::TppComponent* sender, QString& text);
    void ppDBText160GetText(qvn::report::TppComponent* sender, QString& text);
    // Well-site reports
    TThinClientDataSet ThinOrigSites, ThinWellTicketReport, ThinWellsiteEndDeliveryReport;
    std::unique_ptr<qvn::report::TppReport> ppWellTicketReport, ppWellsiteEndDeliveryReport;
    /// The reports of the current row of ThinWellsites, in the current print mode.
    void RMB_WellsiteTicketSummary();
    void RMB_WellsiteCreditTicket();
    void RMB_WellsitesProductSummary();
    void RMB_WellsiteEndDelivery();
    void BtWellsitesProductSummaryClick(QObject* sender);
    void BtWellsiteTicketSummaryClick(QObject* sender);
    void BTWellsiteEndDeliveryClick(QObject* sender);
    void BTWellsite_DT_CT_FT_SummaryClick(QObject* sender);
    TThinClientDataSet ThinSiteShortMud;
    std::unique_ptr<qvn::report::TppReport> ppSiteShortMudReport;
    void BtShortWellsitesProductSummaryClick(QObject* sender);
    std::unique_ptr<qvn::report::TppReport> ppProdDeliveredToWellsitesRep;
    void BtProdQtyDeliveredToWellsitesClick(QObject* sender);
    // The well-site popup of the well-site and tank grids
    TPopupMenu* PopupSites = nullptr;
    TMenuItem *PopSitesWellsite = nullptr, *EmailWellsiteTicketSummary = nullptr, *EmailWellsitesProductSummary = nullptr,
              *PrintallissuedWellsiteTickets = nullptr, *EmailallissuedWellsiteTickets = nullptr;
    /// Names the current well site and enables the entries only while a site is in hand.
    void PopupSitesPopup();
    void EmailWellsiteTicketSummaryClick();
    void EmailWellsitesProductSummaryClick();
    void PrintallissuedWellsiteTicketsClick();
    void EmailallissuedWellsiteTicketsClick();
    /// Reprints (1) or mails (2) every ticket of the current well site through the reprint list.
    void EmailallissuedWellsiteTicketsExecute(int mode);
    // Reconciliation forms
    TThinClientDataSet ThinProduct, ThinProductLocation;
    std::unique_ptr<qvn::report::TppReport> ppProductReport, ppProductLocationReport;
    void BtInventoryReconciliationClick(QObject* sender);
    void BtInventoryReconciliationLocationClick(QObject* sender);
    void ppLabel175GetText(qvn::report::TppComponent* sender, QString& text);
    void ppLabel79Print(qvn::report::TppComponent* sender);
    void ppDBCalc14Print(qvn::report::TppComponent* sender);
    // Warehouse-to-warehouse transfers
    TThinClientDataSet ThinWhousetoWhouseProductTransfer;
    std::unique_ptr<qvn::report::TppReport> ppReportWhousetoWhouseProductTransfer;
    void BtWarehouseToWarehouseReportClick(QObject* sender);
    /// Columns 12 to 20 print only when the row has a twelfth destination.
    void ppReportWhousetoWhouseProductTransferBeforeGenerate();
    /// A transfer cell shows, shaded and clickable, only for a destination with a quantity.
    void WhousetoWhouseProductTransferProductColor(qvn::report::TppDBText* cell, int column, qvn::report::TppShape* shape);
    /// The cell carries its destination key, product name and unit weight for a click.
    void ppWhousetoWhouseProductTransferDrawCommandCreate(qvn::report::TppComponent* sender, qvn::report::TppDrawCommand& cmd);
    /// Lists the transfer tickets behind the cell in the side window, or says none were found.
    void ppWhousetoWhouseProductTransferDrawCommandClick(qvn::report::TppComponent* sender, qvn::report::TppDrawCommand& cmd);
    void ppLabel541GetText(qvn::report::TppComponent* sender, QString& text);
    void ppDBText426GetText(qvn::report::TppComponent* sender, QString& text);
    void ppDBText472GetText(qvn::report::TppComponent* sender, QString& text);
    // Product stock tab
    TThinClientDataSet ThinMudCompany_Wholesalers, ThinAllocated;
    TDataSource DSMudProduct, DSAllocated;
    TwwDBGrid *DBGridMudProduct = nullptr, *DBGridAllocated = nullptr;
    TColorSpeedButton* wwIButton2 = nullptr;
    QLabel* PanelMudProductSearch = nullptr;
    QString MudProductLookupText;
    void ELookUpMudProductChange();
    void wwIButton2Click();
    void DBGridMudProductCalcCellColors(const TGridCell& cell, TCellColors& colors);
    /// Name or on-hand: the last twelve months; allocated or in transit: the tickets that hold them.
    void DBGridMudProductDblClick();
    /// The first day of the year up to a day: the same day a year earlier (28 February for 29 February).
    static QDate YearBefore(const QDate& day);
    // Tanks
    TwwDBGrid* DBGridTanks = nullptr;
    TColorSpeedButton* BtTanksShowAll = nullptr;
    TThinClientDataSet ThinTanks, ThinTankReport;
    TDataSource DSTanks;
    std::unique_ptr<qvn::report::TppReport> ppTankReport;
    /// "T": active tanks only; "%": every tank.
    QString TankStatusFilter = QStringLiteral("T");
    void BTTankProductSummaryClick(QObject* sender);
    void BtTanksShowAllClick(QObject* sender);
    void DBGridTanksCalcCellColors(const TGridCell& cell, TCellColors& colors);
    /// Prints the current tank's movements over the report period; runs beside any other report.
    void DBGridTanksDblClick();
    void ppLTank_NameGetText(qvn::report::TppComponent* sender, QString& text);
    void ppDBMemo27GetMemo(qvn::report::TppComponent* sender, QStringList& lines);
    /// Which of a tank's figures are shown in the alarm colour: the capacity when the tank
    /// would overflow once its pending movements are done, the content when it would run
    /// below zero; both when it holds less than nothing now.
    struct TTankAlarm {
        bool Capacity = false, Contains = false;
    };
    static TTankAlarm TankAlarm(double contains, double onReturn, double allocated, double max);

private:
    void BuildHouseProductReports();
    void BuildMonthlyReports();
    void BuildTankReports();
    void BuildReconciliationReports();
    void BuildTransferReport();
    void BuildProductStockList();
    bool ProductStockEvent(QObject* watched, QEvent* event);
    void PrintProductYear();
    void ShowAllocatedTickets();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void RunReconciliationForm(QObject* sender, TThinClientDataSet& data, qvn::report::TppReport& report, int sign,
                               const QString& stem);
    void BuildAllWarehouseReports();
    void BuildWellsiteReports();
    void BuildPopupSites();
    void BuildSiteShortMudReport();
    void BuildProdDeliveredReport();
    void FillLinkedSiteMemos(qvn::report::TppReport& report, const QStringList& names);
    void PrintWellTicketSummary(int house);
    void RunWellsiteButton(QObject* sender, int code, void (TFWarehousesMenu::*report)());
    void WellsitesProductSummaryOfEverySite();
    /// Set while the DT/CT/FT summary prints: it reads the current warehouse alone.
    bool FCurrentWarehouseOnly = false;
    void RunShortAllWarehouses(QObject* sender, const QString& variant, const QString& stem);
    void WarehouseCellText(qvn::report::TppComponent* sender, int column, QString& text);
    void OpenTanks();
    std::vector<std::unique_ptr<qvn::report::TppDataPipeline>> FStockPipelines;

public:

private:
    void BuildReportFrame();
    void BuildReportButtons();
    // The report buttons' pages and buttons, made when a report tab first shows them or a
    // button of theirs is asked for by name.
    void MakeReportButtons();
    static bool IsReportButtonName(const QString& foldedName);
    bool FReportButtonsMade = false;
    QHash<QString, bool> FReportButtonsShown;  // by case-folded name, set before they were made
    void BuildSelectionGrids();
    void BuildProductListReports();
    void BuildWellsiteCells();
    void ShowReportButtonsByRights();
    void RefreshProductLookups();
    void DateCloseUp(QDateEdit* start, QDateEdit* end, QDate& startDate, QDate& endDate, bool startClosed,
                     const char* startName, const char* endName);
    std::map<QString, std::function<void(QObject*)>> FReportHandlers;
    std::map<QString, QString> FReportCaptions;
    void BuildWarehousesTab();
    void BuildMudCompaniesTab();
    void BuildReportTabs();
    void BuildArchiveButtons();
    /// The database label and buttons at the foot of the desk panel, below its groups.
    void PlaceArchiveButtons();
    void SetCaptionFromDatabase();
    void SetTabs(std::initializer_list<TTabSheet*> tabs, bool visible);
    void SetToolbar(bool insert, bool del, bool cancel, bool post, bool print);
    void ShowWarehousesTab();
    void ShowMudCompaniesTab();
    void ShowWarehouseReportsTab();
    void ShowMudCompanyReportsTab();
    void ShowMudProductTab();
    void RestoreReportPeriod(const char* startName, const char* endName, QDate& start, QDate& end, bool mudTab);
    void OpenNextMudWarehouses();
    void PaintZeroButton();
    void BuildProductTab();
    void BuildPrintQueueTab();
    void BuildPrintQueueControls();
    void BuildProductStockControls();
    void BuildTankControls();
    void BuildHouseReportGrids();
    /// The lists of linked and reporting warehouses, built with the report tools; the
    /// columns they head stand from the start.
    void BuildSwitchGrids();
    QVBoxLayout* FHouseLinksColumn = nullptr;
    QVBoxLayout* FMudWarehousesColumn = nullptr;
    void BuildPrefixesData();
    void BuildPrefixesTab();
    void BuildProdGroupsTab();
    void BuildProdGroupsControls();
    /// A tab a user seldom opens is built at its first opening (its datasets are made with
    /// the menu): the menu paints sooner after the login.
    void EnsureTabBuilt(TTabSheet* tab);
    /// Runs a late build with `parents` (controls that take their font from the form) under
    /// the font the form had while it built the others: widths given in characters (columns,
    /// fixed sizes) come out as those of the controls built with the menu.
    void BuildUnderCreationFont(std::initializer_list<QWidget*> parents, const std::function<void()>& build);
    QFont FCreationFont;
    struct TDeferredTab {
        TDeferredTab(void (TFWarehousesMenu::*build)() = nullptr, bool asCreated = false)
            : Build(build), AsCreated(asCreated) {}
        void (TFWarehousesMenu::*Build)();
        /// Built under the menu's creation font and its grids' columns set under the fonts
        /// they are given: as the tab looked when it was built with the menu.
        bool AsCreated;
    };
    std::map<TTabSheet*, TDeferredTab> FDeferredTabs;
    /// The maintenance tools and the truck and van service lists of the report tabs, built
    /// when a report tab first opens or a report first runs.
    void EnsureReportTools();
    bool FReportToolsBuilt = false;
    /// Set once the constructor and FormCreate are through: controls made later are styled as they come.
    bool FMenuCreated = false;
    void BuildNoticesPanel();
    void BuildAllMudCosReport();
    void ShowPrintQueueTab();
    void ShowPrefixesTab();
    void ShowProdGroupsTab();
    void StorePrinterValues();
    void OpenPrintQueue();
    /// A queue row is located by its ticket key without the grids taking it for a move.
    bool LocateQueueTicket(int ticketUniqueNum);
    void CopyQueueSelection(TwwDBGrid* from, TwwDBGrid* to);
    void ReopenUserProdGroups();
    /// The panel of the administration buttons goes on the Administration tab while that
    /// tab is open, else under the desk groups of the Warehouses tab.
    void PlaceAdministrationPanel(bool onAdminTab);
    /// The mud company of the Mud Co's grid's row, 0 without one.
    int NoticeMudUniqueNum() const;
    void StoreNoticeAddresses(const QString& addresses, const QString& enabled);
    /// The rows a warehouse list shows; above them it scrolls.
    static constexpr int LinkRowsShown = 5, ReportingRowsShown = 4;
    TwwDBGrid* MakeSwitchGrid(QWidget* parent, const char* name, TDataSource* source, int rows,
                              std::function<void()> onSwitch);
    QLabel* NotYetLabel(QWidget* parent, const char* name, const QString& what);
    /// Locates a warehouse key in the data module's list without the grid taking it for a move.
    bool LocateWarehouse(int key);
    void LoadLogoLater(bool mud);
    void OpenWarehouses(int locateKey);
    void LayOutDeskGroups();
    QString StatusText(const char* column) const;
    TColorSpeedButton* MakeButton(QWidget* parent, const QString& name, const QString& caption);
    TThinClientSocket* Socket() const;
    void NotYet(const QString& what);

    bool FInitializing = false;
    bool FNoticeFillDue = false;
    /// The group of the family launched last: yellow until the warehouse changes.
    QGroupBox* FLaunchedGroup = nullptr;
    void PaintLaunchedGroup();
    /// The desk buttons' handlers by button.
    void ConnectDeskButtons();
    bool FMudLogoDue = false, FHouseLogoDue = false;
    bool FShownOnce = false;
    QString FLastWarehouseLookup, FLastMudLookup;
    std::vector<TColorSpeedButton*> FButtons;
    QHash<QString, TColorSpeedButton*> FButtonsByName;
    void ForgetButton(TColorSpeedButton* b);

public:
    // ---- Maintenance tools (MaintenanceTools.cpp) ----
    TThinClientDataSet ThinProd, ThinCorrectTicketItems, ThinImBalance, ThinOrphan, ThinUndelete, ThinUndel;
    TDataSource DSImBalance, DSOrphan, DSUndelete;
    TwwDBGrid *DBGridIMBalance = nullptr, *DBGridOrphan = nullptr, *DBGridUndelete = nullptr;
    QListWidget* ListCleanUp = nullptr;
    TColorSpeedButton* BtRebalance = nullptr;
    /// Grids and lists of the tools and finders that HideGrids hides with the frame's own.
    std::vector<QWidget*> ToolGrids;
    void BuildMaintenanceData();
    void BuildMaintenanceTools();
    void BtCleanUpClick(QObject* sender);
    void BTRebalanceClick();
    void BtImBalanceClick(QObject* sender);
    void BtOrphanClick(QObject* sender);
    void BtUndeleteClick(QObject* sender);
    void BtDeleteTicketsClick(QObject* sender);
    void DBGridUndeleteDblClick();
    void DBGridOrphanCalcCellColors(const TGridCell& cell, TCellColors& colors);
    void ThinOrphanBeforePost();
    /// The stock-moving quantity of an orphan line (quantity times its flag), as plain text.
    static QString OrphanQuantityText(double quantity, int flag);
    /// Reopens the undelete list with the lookup text; false when it is not shown.
    bool ReopenUndeleteList();

    // ---- Ticket finders ----
    TThinClientDataSet ThinSearchLots, ThinAuditTickets, ThinTicketCheck;
    TDataSource DSSearchLots, DSAuditTickets;
    TwwDBGrid *DBGridSearchLots = nullptr, *DBGridAuditTickets = nullptr;
    QLabel *SSearchLots = nullptr, *LLookUpLotSearch = nullptr, *LLookUpAuditInfo = nullptr;
    QLineEdit *ELookUpLotSearch = nullptr, *ELookUpAuditInfo = nullptr;
    QString LotLookupText;
    std::unique_ptr<qvn::report::TppReport> ppReportThinTicketCheck;
    void BTSearchTicketsForaLotClick(QObject* sender);
    void ELookUpLotSearchChange();
    void DBGridSearchLotsDblClick();
    void DBGridSearchLotsExit();
    void BTDisplayTicketAuditTrailClick(QObject* sender);
    void ELookUpAuditInfoChange();
    void BtTicketCheckClick(QObject* sender);
    void ppLabel174GetText(qvn::report::TppComponent* sender, QString& text);

    // ---- Ticket reports (TicketReports.cpp) ----
    TThinClientDataSet ThinTicketSummaryReport, ThinMRSummaryReport, ThinVoidRep, ThinAdjustRep, ThinMonthlyEndDateRep,
        ThinUnpostedTicketsbetweenStartandEnddate, ThinTicketsUsedInMonthlyReport, ThinMovedWeigths;
    std::unique_ptr<qvn::report::TppReport> ppTicketSummaryReport, ppMRSummaryReport, ppVoidReport, ppAdjustReport,
        ppThinMonthlyEndDateRep, ppUnpostedTicketsbetweenStartandEnddate, ppReportThinTicketsUsedInMonthlyReport,
        ppReportThinMovedWeigths;
    TColorSpeedButton* BtShowTrans = nullptr;
    void BuildTicketReports();
    /// The warehouse text of the ticket and MR summaries: the rule's, but the current
    /// warehouse for warehouse staff without the sub-admin right.
    QString SummaryHouseText() const;
    /// The ticket summary's title: the mud company's name to its first blank and the date.
    static QString TicketSummaryTitle(const QString& mudName, const QDate& today);
    void BtTicketSummaryClick(QObject* sender);
    void BtMRSummaryClick(QObject* sender);
    void BtVoidReportClick(QObject* sender);
    void BtAdjustReportClick(QObject* sender);
    void BtTicketsStartedBeforeAndPostedPastEndDateClick(QObject* sender);
    void BtTicketsStartedBeforeAndPostedPastEndDateForSelectedProductClick(QObject* sender);
    void BtUnpostedTicketsbetweenStartandEnddateClick(QObject* sender);
    void BtTicketsUsedInMonthlyReportClick(QObject* sender);
    void BtMovedWeightsReportClick(QObject* sender);
    void BuildShowTransButton();
    void BtShowTransClick();

    // ---- Rig, open-jobs, oil company and user reports (JobAndUserReports.cpp) ----
    TThinClientDataSet ThinRigReport, ThinRigReport2, ThinRigReport21, ThinOilCoActiveSites, ThinAdminUsers,
        ThinSystemUsers, ThinUserAccessRights;
    void EnsureJobAndUserReportLayouts();
    std::unique_ptr<qvn::report::TppReport> ppThinRigReport, ppThinRigReport2, ppThinRigReport21, ppReportOpenJobs,
        ppThinOilCoActiveSites, ppAdminUsersReport, ppReportSystemUsers, ppReportThinUserAccessRights;
    QDateEdit* SystemUsersDateCheck = nullptr;
    void BuildJobAndUserReports();
    void BtRigReportClick(QObject* sender);
    void BtRigReport2Click(QObject* sender);
    void BtRigReport21Click(QObject* sender);
    void BTOpenJobsClick(QObject* sender);
    void BTWhouseOpenJobsClick(QObject* sender);
    void BTOilCoSitesReportClick(QObject* sender);
    void BTUserAccessRightsClick(QObject* sender);
    void BTUserReportClick();
    void BTSystemUsersClick();

    // ---- Truck and van service reports (ServiceReports.cpp) ----
    TThinClientDataSet ThinSitesTT, ThinSitesVT, ThinSitesTTDetail, ThinSitesVTDetail, ThinSitesTTSummaryDetail,
        ThinSitesVTSummaryDetail, ThinDriversTT, ThinDriverTTDetail, ThinDriverTTSummaryDetail;
    TDataSource DSSitesTT, DSSitesVT, DSDriversTT;
    TwwDBGrid *DBGridTT = nullptr, *DBGridVT = nullptr, *DBGridDriversTT = nullptr;
    QLineEdit *ELookUpWellsitesTT = nullptr, *ELookUpWellsitesVT = nullptr;
    QString SitesTTLookupText, SitesVTLookupText;
    std::unique_ptr<qvn::report::TppReport> ppSitesTTDetail, ppSitesTTSummaryDetail, ppSitesVTDetail,
        ppSitesVTSummaryDetail, ppDriverTTDetail, ppDriverTTSummaryDetail;
    /// The kind of the next site or driver report of each tab: true the summary.
    bool TTSummaryKind = false, VTSummaryKind = false;
    /// The warehouses of the chosen site, printed in the site reports' headers.
    QString ServiceReportSites;
    /// The site keys of the report (up to six; -1 unused) and how many matched in all.
    std::array<int, 6> ServiceReportSlots{{-1, -1, -1, -1, -1, -1}};
    int ServiceReportMatches = 0;
    void BuildServiceReportsData();
    void BuildServiceReports();
    void ServiceSiteButton(QObject* sender, bool van, bool summary);
    void ELookUpWellsitesTTChange();
    void ELookUpWellsitesVTChange();
    void DBGridTTDblClick();
    void DBGridVTDblClick();
    void ServiceDriverButton(QObject* sender, bool summary);
    void DBGridDriversTTDblClick();
    static void ThinDriversTTDRIVER_STATUSGetText(const TField* sender, QString& text);
    void DBGridDriversTTCalcCellColors(const TGridCell& cell, TCellColors& colors);
    /// Fills the slots, ServiceReportSites and ServiceReportTitle from the site list's row.
    void CollectServiceSites(TThinClientDataSet& sites);

private:
    void SiteServiceReport(bool van);
};

/// The menu of the logged-in user; empty while nobody is logged in.
extern TFWarehousesMenu* FWarehousesMenu;

/// Registers the menu with the program's start-up: after it, CreateWarehousesMenu makes
/// the window the login window shows.
void RegisterWarehousesMenu();
/// The registered maker (nullptr before RegisterWarehousesMenu).
using TWarehousesMenuMaker = std::function<TFBase*(QWidget* owner)>;
TWarehousesMenuMaker WarehousesMenuMaker();
