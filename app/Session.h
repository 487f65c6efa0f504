#pragma once
// The session object: everything the forms share about the running session, read and
// written directly by every form (one thread, no locking), reached through QVN_Login().
// The login window owns the instance for the whole run; until it installs its own, a
// program-lifetime instance serves.
//
// One name per field.  Some texts call a field by another name; the names on the left are
// the ones used in code, the aliases never:
//
//   field                                         also called
//   --------------------------------------------  ----------------------------------------
//   -- Printing and reprinting
//   PostingDateBlocked                            ReprintOnlyFlag
//   PrintMode                                     ReprintMode
//   OutputFolderKind                              PrintOutputKind
//   ReportPrinted                                 ReportPrintCompleted, PrintingCompleted
//   LastReportFileName                            ReportFileName, PrintedFileName
//   SQLErrorRaised                                ServerErrorFlag, LastRequestFailed
//   BatchPrintCancelled                           BatchCancelled
//   BatchPrintIndex                               BatchTicketNumber
//   ProductionPrintFlag                           MixingOrderPrint
//   PreviewOnly                                   PreviewPrint, PrintingPreviewOnly
//   CompletedDateTime                             TicketCompletionTime, PostedTimeStamp
//   PrintQueueRunning                             UnattendedPrint, PrintingFromQueue
//   PrintQueuePosition                            QueueNextTicketUniqueNum
//   ReprintListOpen                               ReprintListActive
//   ReprintLookupUniqueNum                        ReprintTicketUniqueNum
//   ProductValuesChanged                          ProductsEdited
//   ShowingCustomerProducts                       SkipMenuShowReset, ProductReportOpen
//   ReprintFromTransactions                       TransactionReprintBusy
//   KeepProductNamesPlain                         DeskProductReportOpen
//   -- Warehouse, mud company and rights
//   WarehouseStatusFilter                         WarehouseImperialFilter
//   WarehouseOptionFlags.Imperial                 ImperialWarehouse
//   WarehouseOptionFlags.TrainingWarehouse        CurrentHouseTraining
//   WarehouseOptionFlags.CanLockProcessedTickets  ProcessLockAfterExport
//   UseUSACounties                                SessionCountyEnabled
//   MudNameChosen                                 LastChosenMudName
//   MaintainWarehousesLoop                        WarehouseOptionsSwitch
//   MaintainWarehouseUniqueNum                    WarehouseOptionsHouseUniqueNum
//   -- Desk hand-over
//   CurrentProductType                            ProductTypeFilter, SessionProductType
//   ReprintMudFilter                              ListMudNameFilter, ListMudFilter
//   ReprintPostedFilter                           ListPrintedFilter
//   ReprintMudUniqueNum                           ListMudKeyFilter
//   TtForExistingTicket                           TruckTicketForExistingTicket
//   VtForExistingTicket                           VanTicketForExistingTicket
//   ShowProductName                               LastInventoryProductName
//   ShowProductWeight                             LastInventoryUnitWeight
//   -- Picker hand-over
//   PickedCustomerName                            CustomerPickName, CustomerLookupSeed
//   PickedCustomerUniqueNum                       CustomerPickUniqueNum
//   PickedCustomerAddress                         CustomerPickAddress
//   PickedCustomerCityProvince                    CustomerPickCity
//   PickedCustomerPostalCode                      CustomerPickPostalCode
//   PickedCarrierName                             CarrierPickName
//   PickedCarrierUniqueNum                        CarrierPickUniqueNum
//   SiteLookupLSD                                 SitePickLsd
//   PickedSiteUniqueNum                           SitePickSiteUniqueNum
//   PickedCustUniqueNum                           SitePickOilUniqueNum, SitePickCustomerFilter (0 = all)
//   PickedCustName                                SitePickOilName
//   PickedCustAddress                             SitePickAddress
//   PickedCustCity                                SitePickCity
//   PickedCustProvince                            SitePickProvince
//   PickedPurchaseOrder                           SitePickPurchaseOrder
//   PickedRig                                     SitePickRig
//   PickedWellName                                SitePickWellName
//   PickedWellCompleted                           SitePickWellCompleted
//   PickedWorkOrderNumber                         SitePickWorkOrder
//   PickedAFENumber                               SitePickAfeNumber
//   PickedWellNo                                  SitePickWellNo
//   ShipToLSD                                     SitePickShipToLsd
//   ShipToRig                                     SitePickShipRig
//   ShipToWellName                                SitePickShipWellName
//   PickedOrigSiteUniqueNum                       SitePickOrigSiteUniqueNum
//   PickedOrigLSD                                 SitePickOrigLsd
//   PickedMudName                                 MudPickName
//   PickedMudUniqueNum                            MudPickUniqueNum
//   ShipToMudFilter                               WarehousePickFilter
//   PickedHouseName                               WarehousePickName
//   PickedHouseUniqueNum                          WarehousePickUniqueNum
//   PickedHouseAddress                            WarehousePickAddress
//   PickedHouseCity                               WarehousePickCity
//   SalesTypeChoice                               SalesTypePickIndex
//   PickedProductName                             ProductsLookupName
//   CallingForm                                   ProductsCaller, PickerCaller
//   OpenedFromWarehouseMenu                       ProductsOpenedFromMenu
//   RecipeCaller                                  RecipeEditorCaller
//   -- Not on the session: a form's own member keeps its name there
//   TFWarehousesMenu::ReportInProgress            GeneratingReport
//   TFSites::RegisterMode                         SiteRegisterMode

#include <QColor>
#include <QDateTime>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <array>

class QWidget;
class QSystemTrayIcon;

/// The numbered user rights HasRight answers; any other number is never granted.
enum UserRight : int {
    urSuperUser = 0,
    urWarehouseUser = 1,
    urWarehouseStaff = 2,
    urMudCompanyUser = 3,
    urSubAdmin = 4,
    urCanAddTruckingServices = 5,
    urCanEditProductValues = 6,
    urCanCorrectLSDs = 7,
    urCannotEditCustomers = 8,
    urWebUser = 9,
    urNeitherSubAdminNorStaff = 10,
    urCanSetDatePosted = 11,
    urCanUpdateDatePosted = 12,
    urCanVoidTickets = 13,
    urNever = 14,
    urCanDeleteProducts = 15,
    urCanMakeAdjustmentTickets = 16,
    urManager = 17,
    urCanCorrectTickets = 18,
    urCanFreezeTickets = 19,
    urCanEditMudCompanies = 20,
    urCanEditCustomers = 21,
    urCanEditSuppliers = 22,
    urCanEditWholesalers = 23,
    urCanEditProducts = 24,
    urCanEditWellsites = 25,
    urCanMakeDT = 26,
    urCanMakeST = 27,
    urCanMakeCT = 28,
    urCanMakeMR = 29,
    urCanMakeAT = 30,
    urCanMakeFT = 31,
    urCanMakePR = 32,
    urCanMakePO = 33,
    urCanMakeTT = 34,
    urCanMakeVT = 35,
};

/// The rights block: 38 flag bytes.  Most hold one right; a few hold session flags that
/// are not rights (CustomerUser, AdjustmentTicketsAllowed, CanPreviewTickets,
/// PartnerCompanyUser).  Rights 8, 14 and 16 have no byte of their own.
class TRightsBlock {
public:
    static constexpr int Size = 38;
    // Bytes that are not rights.
    static constexpr int ByteCustomerUser = 8;
    static constexpr int ByteAdjustmentTicketsAllowed = 19;
    static constexpr int ByteCanPreviewTickets = 20;
    static constexpr int BytePartnerCompanyUser = 27;

    /// The byte that holds a right, or -1 for a right without one (8, 14, 16) and for a
    /// number outside 0..35.
    static int ByteOfRight(int right);

    /// Whether the right is granted: the byte map, with 8 the negation of 21, 14 never,
    /// 16 needing right 1 and AdjustmentTicketsAllowed.  False outside 0..35.
    bool Has(int right) const;
    /// Sets a right that has its own byte; false (and nothing changes) for the others.
    bool Set(int right, bool on);

    bool Byte(int index) const { return index >= 0 && index < Size && FBytes[index] != 0; }
    void SetByte(int index, bool on);
    void Clear() { FBytes.fill(0); }

    bool CustomerUser() const { return Byte(ByteCustomerUser); }
    void SetCustomerUser(bool on) { SetByte(ByteCustomerUser, on); }
    bool AdjustmentTicketsAllowed() const { return Byte(ByteAdjustmentTicketsAllowed); }
    void SetAdjustmentTicketsAllowed(bool on) { SetByte(ByteAdjustmentTicketsAllowed, on); }
    bool CanPreviewTickets() const { return Byte(ByteCanPreviewTickets); }
    void SetCanPreviewTickets(bool on) { SetByte(ByteCanPreviewTickets, on); }
    bool PartnerCompanyUser() const { return Byte(BytePartnerCompanyUser); }
    void SetPartnerCompanyUser(bool on) { SetByte(BytePartnerCompanyUser, on); }

private:
    std::array<quint8, Size> FBytes{};
};

/// The options of the current warehouse ("T" columns of its WAREHOUSES row), copied by
/// the warehouse menu when a warehouse becomes current.
struct TWarehouseOptions {
    bool Imperial = false;
    bool DangerousInRed = false;  // and only while PrintInColor
    bool NotInUSA = false;
    bool ManufacturePlant = false;
    bool TrainingWarehouse = false;
    bool UseWarehouseLogoForAllTickets = false;
    bool NoCompanyOnTickets = false;
    bool TankFarm = false;
    bool Rentals = false;
    bool PrintQtyPallet = false;
    bool TtRequired = false;
    bool VtRequired = false;
    bool PrintAllSecondaries = false;
    bool CreateQuotes = false;
    bool CanLockProcessedTickets = false;
    bool SortTicketProducts = false;
    bool ShowLinesPickListProducts = false;
    bool ShowFlatbedStrapped = false;
    bool UsePrBatchNo = false;
    bool PrintLsdPrefix = false;
    bool CarrierRequired = false;
    // Working flags of the credit desk's print path.
    bool CreditPrintFlag = false;
    bool CreditPrintFlag2 = false;
};

/// The tray entry's registration (Linux: the tray icon object and its texts).
struct TNotifyIconData {
    static constexpr int TipLength = 64;
    int Identifier = 123;
    int CallbackMessage = 0x54D;
    QIcon Icon;
    QString Tip;  // at most TipLength - 1 characters
    QSystemTrayIcon* Tray = nullptr;  // owned by the login window
};

/// The session's fields, in the order the login window declares them.
class TQVN_Session {
public:
    QString LoginInfoText;
    bool LoggingOff = false;
    QString HolidayName;
    int SplashImageNumber = 0;
    QIcon TrayIconHandle;
    TNotifyIconData NotifyIconData;
    // Power-setting notification registrations; 0 = none.
    quintptr PowerNotifyHandle = 0;
    quintptr PowerNotifyHandle2 = 0;
    // The Windows user-interface library has no counterpart here; stays 0.
    quintptr User32Library = 0;
    QString ProductYearText;
    double ConnectSeconds = 0;
    QDateTime ServerTimeStamp;      // invalid = not read
    double ServerTimeOffset = 0;    // server clock minus local clock, in days
    bool HideSetupMenus = false;
    int UserUniqueNum = 0;
    QString UserName;
    QString UserFullName;
    QString WarehouseStatusFilter;  // "%", "T" or "F"
    QDateTime PreviousLoginTime;
    TRightsBlock RightsBlock;
    bool PreviewOnly = false;
    QString CurrentProductType;
    int CurrentHouseUniqueNum = 0;
    QString CurrentHouseName;
    QString CurrentHouseAddress;
    QString CurrentHouseCity;
    QString CurrentHouseCountry;
    TWarehouseOptions WarehouseOptionFlags;
    int TicketDecimals = 0;
    QString PostingDateBlocked;     // "T" or "F"
    QString TicketPrinterName;
    QString TicketDeviceType;
    bool BatchPrintCancelled = false;
    int BatchPrintIndex = 0;        // the ticket being printed in a batch, 0 outside one
    int TicketPrintMode = 0;
    int ReprintLookupUniqueNum = 0;
    QString ReprintLookupText;
    QString TicketRequirementFlag;
    QString TtRequiredText;
    QString VtRequiredText;
    QString TtDefaultText;
    QString VtDefaultText;
    bool ServiceReprintMode = false;
    bool TtForExistingTicket = false;
    bool VtForExistingTicket = false;
    // The warehouse menu asks the credit desk for the blank dangerous-goods credit
    // ticket; every other creator of the desk clears it first.
    bool EmptyDangerousGoodsCTRequest = false;
    int CurrentMudUniqueNum = 0;
    QString CurrentMudName;
    int MudBuySellUniqueNum = 0;
    bool NavisionExport = false;
    bool AxExport = false;
    bool UseProductValues = false;
    bool PrintProductValues = false;
    QString MudNameChosen;
    QString PicklistPrintOption;    // "1" optional, "2" none, else mandatory
    bool UsaDotStatementWanted = false;
    bool CanutecWanted = false;
    bool WarehouseInUSA = false;
    bool MudCompanyInUSA = false;
    bool EmergencyPhoneOnTickets = false;
    QString EmergencyCaption;
    QString EmergencyStatement1;
    QString EmergencyStatement2;
    QString PickListReportName = QStringLiteral("PPPLREPORT");
    int CurrentTicketUniqueNum = 0;
    QString DeskModeCode;
    QString PickedTicketId;
    bool ReprintListOpen = false;
    bool PrinterStatusOn = false;
    bool PrintInColor = false;
    bool PrintMSDSWithDialog = false;
    bool FullRepaint = false;
    QDateTime CompletedDateTime;
    int TicketCounter = 0;
    // Site picker hand-over.
    bool ShipToSiteMode = false;
    int PickedSiteUniqueNum = 0;
    QString SiteLookupLSD;
    int PickedCustUniqueNum = 0;
    QString PickedCustName;
    QString PickedCustAddress;
    QString PickedCustCity;
    QString PickedCustProvince;
    QString PickedCustPostalCode;
    QString PickedPurchaseOrder;
    QString PickedRig;
    QString PickedWellName;
    QString PickedWellCompleted;
    QString PickedWorkOrderNumber;
    QString PickedAFENumber;
    QString PickedWellNo;
    QString ShipToLSD;
    QString ShipToRig;
    QString ShipToWellName;
    int PickedOrigSiteUniqueNum = 0;
    QString PickedOrigLSD;
    bool ShowOrigLSDLink = false;
    bool CorrectingLSD = false;
    // Customer picker hand-over.
    int PickedCustomerUniqueNum = 0;
    QString PickedCustomerName;
    QString PickedCustomerAddress;
    QString PickedCustomerCityProvince;
    QString PickedCustomerPostalCode;
    // Carrier picker hand-over (name: in, the name to start with; out, the pick).
    int PickedCarrierUniqueNum = 0;
    QString PickedCarrierName;
    // County.
    bool UseUSACounties = false;
    int SessionCountyUniqueNum = 0;
    QString SessionCountyName;
    // Product picker hand-over.
    int PickedProductUniqueNum = 0;
    double PickedProductQtyOnHand = 0;
    QString PickedProductName;
    int PickedVendorUniqueNum = 0;
    QString PickedVendorName;
    QString LastProductName;
    QString LastProductWeight;
    QString ShowProductName;
    QString ShowProductWeight;
    // Mud company picker hand-over.
    int PickedMudUniqueNum = 0;
    QString PickedMudName;
    // Warehouse picker hand-over.
    QString ShipToMudFilter;
    int PickedHouseUniqueNum = 0;
    QString PickedHouseName;
    QString PickedHouseAddress;
    QString PickedHouseProvince;
    QString PickedHouseCity;
    int SalesTypeChoice = -1;       // -1 = cancelled
    // Report margins in inches.
    double LeftMargin = 0.25;
    double TopMargin = 0.25;
    double BottomMargin = 0.25;
    double RightMargin = 0.25;
    int DefaultRowsToReturn = 24;
    int RowsToReturn = -1;          // -1 = all
    bool PostingDateAllowed = false;
    QDateTime CompletionDateTime;   // invalid = none
    // Reprint context.
    int ReprintMudUniqueNum = 0;
    QString ReprintMudFilter;
    int ReprintHouseUniqueNum = 0;
    QString ReprintHouseName;
    QString ReprintPostedFilter;    // "%%" for all
    // Print queue.
    bool PrintQueueRunning = false;
    int PrintQueueTicketUniqueNum = 0;
    int PrintQueuePosition = 0;     // the queue row after the printed one (its ticket key)
    bool LookupRequested = false;
    bool ForceLookup = false;
    /// The stock desks' product lists show the bought-as name (true) or the sold-as one;
    /// off when a desk is made and when it opens a ticket, on when the mud company or
    /// county picker shows.
    bool InventoryNameView = false;
    /// The same for the names on the stock desks' ticket lines.
    bool LineNameView = false;
    bool ThinOpenBusy = false;
    bool ReportPrinted = false;
    QString LastReportFileName;
    bool ConnectFailed = false;
    bool ProductValuesChanged = false;
    bool ProductionPrintFlag = false;
    QWidget* CallingForm = nullptr;   // not owned
    QWidget* RecipeCaller = nullptr;  // not owned
    bool OpenedFromWarehouseMenu = false;
    bool ShowingCustomerProducts = false;
    bool ReprintFromTransactions = false;
    bool KeepProductNamesPlain = false;
    /// Set by a desk before it prints a customer's product history without the window;
    /// cleared when that report form closes.
    bool ProductReportFromDesk = false;
    bool MaintainWarehousesLoop = false;
    int MaintainWarehouseUniqueNum = 0;
    QStringList EmailParams;
    /// The comment lines of the last e-mail address dialog, for the mail bodies.
    QStringList EmailComments;
    QString InputDateText;
    bool SupplierMode = false;
    int PickedSupplierTag = 0;
    QString PickedSupplierName;

    /// Login step 3: reads the server's login reply ("<user number>[ <marker>]"), sets or
    /// clears urSuperUser by the marker letter, returns the user number (0 when the text
    /// before the blank is not a number).
    int ApplyLoginInfo(const QString& loginInfo);
    /// Login step 4: the user's identity from a USERS row; WarehouseStatusFilter becomes "%".
    void LoadUserIdentity(const QVariantMap& usersRow);
    /// Login steps 5 to 8: the rights block from a USERS row (column names in any case),
    /// then the superuser's and the customer user's rules.  urSuperUser must already hold
    /// the login reply's marker (ApplyLoginInfo).
    void LoadUserRights(const QVariantMap& usersRow);
};

/// The letter after the blank of a login reply that marks the superuser (agreed with
/// thinserver).
inline constexpr QChar SuperUserLoginMarker = u'S';
/// The USERS column behind "Block Customer Tickets", copied into PartnerCompanyUser.
inline constexpr const char* PartnerCompanyColumn = "IS_CANBLOCKCUSTOMERTICKETS";

/// The session object of the run.
TQVN_Session& QVN_Login();
/// The login window installs the instance it owns; nullptr goes back to the built-in one.
void InstallSession(TQVN_Session* session);

/// Whether the logged-in user holds a right; false for any number outside 0..35.
bool HasRight(int right);

// ---- Program-wide state of the login window's and the base form's units ----

extern int HttpPort;
extern int RawPort;
extern int LanPort;
extern QString WanServer1Address;
extern QString WanServer2Address;
extern QString TransportLabel;
extern int ServerId;
extern QString ServerIdText;
extern qint64 ConnectStartTick;
// Emergency texts read at login from EMERGENCY_24_HR.
extern QString CanutecCaption;
extern QString CanutecStatement1;
extern QString CanutecStatement2;
extern QString ChemtrecCaption;
extern QString ChemtrecStatement1;
extern QString ChemtrecStatement2;
extern QString UsaDotStatement1;
// Bounds of the desktop over all monitors.
extern int DesktopLeft;
extern int DesktopRight;
extern int DesktopTop;
extern int DesktopBottom;
extern int InstanceNumber;
extern QString PositionLeftName;  // "FLeft" + InstanceNumber
extern QString PositionTopName;   // "FTop" + InstanceNumber
/// Zoom percent of every window, 100..200; the login window reads it from the store.
extern int ScreenZoom;
extern QString CurrentDatabaseName;
/// The server is switched to a database this user may not edit.
extern bool ArchiveReadOnly;
extern QDate ArchiveStartDate;
extern QDate ArchiveEndDate;
/// Set when a base form or the preview is minimised, cleared when one is restored.
extern bool ApplicationMinimized;
// The server error state.
extern QString LastServerError;
extern QString LastShownServerError;
extern bool SQLErrorRaised;
// Printing (0 interactive, 1 reprint, 2 e-mail, 3 van reprint list, 4 print queue).
extern int PrintMode;
extern int ReprintBatchActive;
extern QString EmailSubjectPrefix;
extern int OutputFolderKind;      // 2 tickets, 3 reports
extern QString PdfDocumentTitle;

/// Layout numbers scaled by ScreenZoom: n x zoom / 100, rounded.
int Zoomed(int n);

// ---- The colour set, Windows colour values 0x00BBGGRR ----

extern quint32 AlertButtonFontColor;
extern quint32 AlertButtonBlue;
extern quint32 AlertButtonRed;
extern quint32 YesButtonColor;
extern quint32 YesButtonColorEnd;
extern quint32 ButtonFontColor;
extern quint32 ButtonBorderColor;
extern quint32 ButtonOverColor;
extern quint32 ButtonFaceColor;
extern quint32 ButtonFaceColorEnd;
extern quint32 ButtonDownColor;
extern int ButtonGradientStyle;
extern int ButtonSpacing;
extern quint32 ActiveTabColor;
extern quint32 GridTitleColor;
extern quint32 InactiveTabColor;
extern quint32 GridTitleColorAlt;
extern quint32 LookupEditColor;
extern quint32 LookupFoundColor;
extern quint32 MarkedRowColor;
extern quint32 MsdsButtonColor;
extern quint32 HighlightRowColor;
extern quint32 InactiveTextColor;

/// Puts the colour set back to the values the program uses (SetMenu calls it).
void AssignColourSet();
/// A Windows colour value 0x00BBGGRR (or a system colour) as a QColor; the widget layer's
/// conversion, so session colours and control colours always agree.
QColor BgrColor(quint32 bgr);
