#pragma once
// TFTruckTicket: the truck desk.  A truck ticket (TP) is made for a posted stock ticket
// or stands alone, its header and services are edited in memory (TServiceTicketTables),
// saved in one unit, printed, and on the user's Yes after a completed print becomes a
// TT with the warehouse's next number.  The lists, the reprint tab and the print queue
// are the desk frame's.

#include "desks/common/DeskFrame.h"
#include "desks/delivery/ServiceTicket.h"
#include "platform/report/DBPipeline.h"
#include "platform/report/Report.h"

#include <QPointer>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class TAdvEdit;
class TDBEdit;
class TwwDBComboBox;
class TwwDBDateTimePicker;

class TFTruckTicket : public TDeskFrame {
    Q_OBJECT
public:
    explicit TFTruckTicket(QWidget* owner = nullptr);
    ~TFTruckTicket() override;

    /// The ticket family this desk serves (truck, or van for the van desk).
    const TServiceFamily& Fam;

    /// The in-memory ticket and its lines.
    TServiceTicketTables Ticket;
    TThinDataSet& RxTickets = Ticket.RxTickets;
    TThinDataSet& RxTicketItems = Ticket.RxTicketItems;

    // ---- Ticket Lists ----
    TLookupEdit* ELookUpOrders;
    TColorSpeedButton* BtRefreshTruckPrep;
    // The reprint tab's own buttons, made with that tab.
    TColorSpeedButton* BtRefreshTruckReprint = nullptr;
    TColorSpeedButton* BTUndeleteTTs = nullptr;

    // ---- Edit Ticket (this and Edit Services are built by EnsureEditTabs; null before) ----
    TwwDBDateTimePicker* wwdbdatetimepicker1 = nullptr;
    TwwDBComboBox* DBComboSalesType = nullptr;
    QComboBox* ComboDestination = nullptr;
    TDBEdit *EditPurchOrder = nullptr, *EditAFE = nullptr, *EditWorkOrder = nullptr, *EditCompTicket = nullptr, *EditOrderBy = nullptr;
    QLabel* DBRefTicket = nullptr;
    TColorSpeedButton* BtClearRef = nullptr;
    QLabel* DBSHOW_UniqueNum1 = nullptr;
    TDBEdit *wwDBEdit31 = nullptr, *wwDBEdit34 = nullptr, *wwDBEdit35 = nullptr, *wwDBEdit36 = nullptr;
    TColorSpeedButton* BtComments = nullptr;
    TColorSpeedButton* BtCarrier = nullptr;
    QGroupBox* GSoldTo = nullptr;
    QLabel *LChargeName = nullptr, *LChargeAddress = nullptr, *LChargeCity = nullptr, *LChargePostal = nullptr;
    QWidget* PTruck = nullptr;
    QWidget* PVan = nullptr;
    QComboBox *DBLookupTruck = nullptr, *DBLookupVan = nullptr, *DBLookupDriver = nullptr;
    QLabel* LDriver = nullptr;
    QGroupBox* GShipToSite = nullptr;
    TColorSpeedButton* BtShipToLsd = nullptr;
    TDBEdit *DBRig = nullptr, *DBWellName = nullptr;
    QGroupBox* GShipToWareHouse = nullptr;
    TColorSpeedButton* BtShipToWareHouse = nullptr;
    QLabel *LWareHouseCity = nullptr, *LWareHouseAddress = nullptr;
    QGroupBox* GShipToCustomer = nullptr;
    TColorSpeedButton* BtShipToCustomer = nullptr;
    QLabel *LCustomerCity = nullptr, *LCustomerAddress = nullptr;
    TDBMemo* DBWorkPerformed = nullptr;
    TDBMemo* DBComments = nullptr;

    // ---- Edit Services ----
    TLookupEdit* ELookUpServices = nullptr;
    TwwDBGrid* DBServices = nullptr;
    TAdvEdit* Eqty = nullptr;
    TColorSpeedButton *BtAddService = nullptr, *BtTaxes = nullptr, *BtShowAll = nullptr;
    TwwDBGrid* DBGridTicket = nullptr;
    QLabel* LTicketRef = nullptr;
    QLabel* LTotal = nullptr;
    QLabel* TPTotalPrice = nullptr;

    TThinClientDataSet ThinServices, ThinShipToCustomers, ThinTruckToWarehouses, ThinTicketPrintItems,
        ThinRestoreTicket, ThinRestoreTicketItems, ThinNewTTPost;
    TDataSource DSThinServices;
    /// The print rows without the tax rows: what the report lists.
    TThinDataSet PrintLines;

    // ---- State ----
    QString ListTicketIdFilter;
    int ListTicketKey = 0;
    QString OrdersLookupPattern, ReprintLookupPattern, ServiceLookupPattern;
    bool OpenedFromReprint = false;
    QString SalesTypeLetter;
    QString TaxFilter = QStringLiteral("F");
    bool LineGridActive = false;
    TServiceTotals Totals;
    int TruckTicketNo = 0;
    QString LockedTicketKeyText;
    bool RefIsMR = false;
    bool RefChangeActive = false;
    struct TRefChange {
        int Key = 0, OldRef = 0, Mud = 0;
        QString Type, Id, OldRefId;
    } RefChange;
    /// The destination index of the ticket being printed (0 Wellsite, 1 Warehouse,
    /// 2 Customer, 3 MudCompany).
    int PrintDestination = 0;
    /// Set when a print was answered "Yes" but the server refused the number.
    QString LastNumberRefusal;

    // ---- Report ----
    qvn::report::TppDBPipeline ppDBTicketPrintItems{"ppDBTicketPrintItems", &PrintLines};
    qvn::report::TppReport ppPLReport{"ppPLReport"};

    // ---- Handlers ----
    void FormShow() override;
    void PageControlChange() override;
    void BtDeleteClick() override;
    void BtCloseClick() override;
    void BtPostClick() override;
    void BtInsertClick() override;
    void BtCancelClick() override;
    void BtPrintClick() override;
    bool PrintQueue(QWidget* menu) override;
    /// BtPrintClick as called by a button (true) or the desk, the menu and the lists.
    void PrintTicketFrom(bool button);

    void ELookUpOrdersChange();
    void ELookUpReprintChangeTruck();
    void BtRefreshTruckPrepClick();
    void BtRefreshTruckReprintClick();
    void DBGridReprintDblClickTruck();
    void BTUndeleteTTsClick();
    void ThinOrdersBeforePost();
    void StandAloneTicket();

    void DBGridOrdersRODblClick();
    void DBRefTicketDblClick();
    void BtClearRefClick();

    // Header
    void SetFormOptions();
    virtual int DestinationRule(int soldTo, int shipTo, int destHouse, int house) const;
    virtual void ShowDestinationGroup(int index);
    virtual void ComboDestinationChange();
    virtual void DBComboSalesTypeCloseUp();
    void BtShipToLsdClick();
    void BtShipToCustomerClick();
    void BtShipToWareHouseClick();
    void BtCarrierClick();
    virtual void GetVehicles();
    void DBLookupTruckCloseUp();
    void BtCommentsClick();
    void EditPurchOrderChange();

    // Services
    void ELookUpServicesChange();
    void BtTaxesClick();
    void BtShowAllClick();
    void DBServicesDblClick();
    void EqtyKeyPress();
    void BtAddServiceClick();
    void ThinServicesBeforePost();
    void DBServicesExit();
    void GetTotalPrice();
    bool Is_Price_Override();

    // Saving and printing
    /// Saves the ticket in memory: header, old lines out and new lines in as one unit.
    /// False when the server refused (the editor keeps every change).
    bool PostTicket();
    void ppPLReportPrintingComplete();
    QString TicketNumberText();

    /// Called between the save's and the numbering's server steps (tests stop the server).
    std::function<void(const QString& step)> OnStep;

protected:
    /// A desk of another service family (the van desk).
    TFTruckTicket(const TServiceFamily& family, const char* variant, QWidget* owner);
    /// The print checks of the family's vehicles; false stops the print.
    virtual bool VehicleChecks(TThinClientDataSet& warehouse, TThinClientDataSet& items);
    /// The destination combo's entry of a destination index (-1: none).
    int DestinationEntry() const;
    void SetDestinationEntry(int index);
    /// The session's "made for an existing ticket" flag of this family.
    bool& ForExistingTicket();
    /// The creating statement as designed (the delivery ticket's).
    QString DesignedNewPost() const;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void EditTabShown(TTabSheet* tab) override;
    void BuildEditTabs() override;
    void ReprintTabMade() override;
    void EditTabsStyled() override;
    void OpenTicketFromList() override { DBGridOrdersRODblClick(); }

    void SetHeader(const char* field, const QVariant& value);
    void PostHeader();
    void ShowHeaderTexts();
    TThinClientDataSet& PrintItems() { return ThinTicketPrintItems; }
    int FPrintedKey = 0;
    QString FPrintedType;

private:
    void Construct();
    void BuildLists();
    void BuildEditor();
    void BuildServices();
    void BuildReport();
    /// The oil-company stamp and its memo at the foot of the services.
    void AddOilCoStamp(qvn::report::TppBand* band, const std::function<QString(const char*)>& head);
    bool OpenRow();
    void RestoreLines(int key);
    void WriteCompleted();
    void Step(const QString& name);
    bool LockTicket(int key);
    void SetServiceLookupQuiet(const QString& text);
    bool FInPricing = false;
    bool FLookupAttached = true;
    bool FInStandAlone = false;
    /// The list's text carries a mud company user's invoice filter.
    bool FListFiltered = false;
    QString FLastOrdersText, FLastReprintText, FLastServicesText;
    QString FDesignedListSQL;
    QString FPrintedTicketId;
    /// The ticket was numbered since the list was read.
    bool FListStale = false;
    /// The print rows were read after the ticket was numbered.
    bool FItemsFresh = false;
    /// The ticket was numbered since its print rows were read: they are read again
    /// before they print again.
    bool FItemsStale = false;
    /// The completed print read the ticket's state; FNumberedId is the id it was given.
    bool FStateRead = false;
    QString FNumberedId;
    /// The ticket's type, id and number as the server holds them now (one row).
    TThinClientDataSet ThinTicketState;
    bool ReadTicketState(int key);
};

/// The truck desk of the mode codes TP, TT and TL; the registry's factory.
TFBase* CreateTruckTicket(QWidget* owner);
