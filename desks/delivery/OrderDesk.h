#pragma once
// TFOrderDesk: the delivery order desk.  A free-text order (DP) becomes a ticket in the
// editor, its pick list prints (DL, "P/L" job number), the shipped quantities are
// confirmed and the delivery ticket posts and prints from the preview (DT).  The frame
// (lists, reprint tab, print queue) is TDeskFrame; this class adds the editor, the lines,
// the print path with its two posting routines and the three reports.

#include "desks/delivery/DeliveryDeskFrame.h"
#include "app/Utils.h"
#include "platform/report/DBPipeline.h"
#include "platform/report/Report.h"

#include <QPointer>
#include <functional>
#include <set>

class QComboBox;
class QGroupBox;
class QLabel;
class TAdvEdit;
class TDBEdit;
class TwwCheckBox;
class TwwDBComboBox;
class TwwDBDateTimePicker;

class TFOrderDesk : public TDeliveryDeskFrame {
    Q_OBJECT
public:
    explicit TFOrderDesk(QWidget* owner = nullptr);
    ~TFOrderDesk() override;

    // ---- Edit Ticket ----
    TwwDBComboBox* DBComboSalesType;
    TwwDBDateTimePicker* DBIssueDate;
    TDBEdit *DBPurchaseOrder, *DBAfeNumber, *DBWorkOrder, *DBWellNo, *DBOrderBy, *DBBol;
    TwwCheckBox* DBCAdjustment;
    QGroupBox* GLsdSoldTo;
    QGroupBox* GLsdShipTo;
    QGroupBox* GCustSoldTo;
    QGroupBox* GCustShipTo;
    TColorSpeedButton *BtSoldToLsd, *BtShipToLsd, *BTOrigLSD, *BTClearLSDLink;
    QWidget* POrigLSD;
    TColorSpeedButton *BtSoldToCustomer, *BtShipToWarehouse, *BtBackToWarehouse, *BTAltCustomer, *BtBackCustomer;
    TColorSpeedButton* BtCarrier;
    QWidget* PCounty;
    TColorSpeedButton *BTCounty, *BtCountyClear;
    QComboBox* DBLookupVan;
    TColorSpeedButton *BtTTYes, *BtVTYes;
    TColorSpeedButton* BTRentals;
    TColorSpeedButton* BtComments;
    TDBMemo *DBComments, *DBPickList;

    // ---- Lines ----
    QWidget* PLookup;
    TLookupEdit* ELookUpInventory;
    TColorSpeedButton *BtOthers, *BTZero, *BTAddPallets;
    TAdvEdit* Eqty;
    TwwDBGrid* DBGridInventory;
    TwwDBGrid* DBGridInventoryCheck;
    TwwDBGrid* DBGridTicket;
    QLabel* TPTotalWeight;
    TwwDBGrid* DBGridDTCheckRO;
    TwwDBGrid* DBGridDTCheck;
    QLabel* TDTotalWeight;
    QWidget *PLots, *PLots2;
    TDBMemo *DBItemLots, *DBItemNote, *DBItemLots2, *DBItemNote2;

    TDataSource DSRxTicketItems;
    TDataSource DSThinInventory;

    // ---- State of the lines ----
    /// The MUD_TEXT parameter of the product lookup: the home owner, another wholesaler or "%%".
    QString OwnerText;
    double ZeroThreshold = 0;
    bool ProductsBoughtAs = false;
    bool LinesBoughtAs = false;
    /// The ticket's running total weight (ten-thousandths).
    FixedPoint4 TotalWeight;
    int PalletProductUniqueNum = 0;

    // ---- Reports ----
    qvn::report::TppDBPipeline ppDBTicketHeader{"ppDBTicketHeader", &ThinTicketHeader};
    qvn::report::TppDBPipeline ppDBTicketItemsDanger{"ppDBTicketItemsDanger", &ThinTicketItemsDanger};
    qvn::report::TppDBPipeline ppDBTicketItemsNoDanger{"ppDBTicketItemsNoDanger", &ThinTicketItemsNoDanger};
    qvn::report::TppDBPipeline ppDBTicketItemsWT{"ppDBTicketItemsWT", &ThinTicketItemsWT};
    qvn::report::TppReport ppPLReport{"ppPLReport"};
    qvn::report::TppReport ppDTReport{"ppDTReport"};
    qvn::report::TppReport ppDTVReport{"ppDTVReport"};
    /// The number the ticket is about to get (W_GET_NEXT_TICKETNO without taking it).
    QString ComingTicketId;
    double RunningValueTotal = 0;
    bool ValueMissing = false;
    /// Dangerous-goods declaration text last prepared (empty: hidden).
    QString TdgDeclaration;
    /// The reports whose dangerous-goods columns are laid out for the warehouse already.
    std::set<const qvn::report::TppReport*> DangerBandsPrepared;

    // ---- Editor handlers ----
    void DBGridOrdersDblClick();
    void DBComboSalesTypeCloseUp();
    void BtSoldToLsdClick();
    void BtShipToLsdClick();
    void BTOrigLSDClick();
    void BTClearLSDLinkClick();
    void BtSoldToCustomerClick();
    void BTAltCustomerClick();
    void BtShipToWarehouseClick(int tag = 0);
    void BtBackCustomerClick();
    void BtCarrierClick();
    void BTCountyClick();
    void BtCountyClearClick();
    void GetVehicles();
    void BtTTYesClick();
    void BtVTYesClick();
    void BTRentalsClick();
    /// The comments, or the pick-list note, in the memo dialog.
    void DBPickListClick();

    /// The Mud Products tab: the products register shown over the desk, then back to the
    /// lines tab with the product picked there found again by typing its name.
    void PageControlChange() override;
    void MudProductsRoundTrip();

    // ---- Line handlers ----
    void ELookUpInventoryChange();
    void DBGridInventoryDblClick();
    /// Enter (or Tab) in the quantity box: adds the chosen product as a line.
    void EqtyKeyPress();
    void GetTotalWeight();
    void BTAddPalletsClick();
    void BTZeroClick();
    void BtOthersClick();
    void PopUpOthersFill();
    void SetGridTitles();
    void DBGridDTCheckDblClick();
    /// Double click on a line of "Edit Products" or of the read-only "D/T Check" grid: the
    /// product column shows the lots and note panel, a tank column the tank dialog.
    void DBGridTicketDblClick(TwwDBGrid* grid);
    /// The tank dialog's choice onto the current line; with edit also its quantities, applied.
    void Set_Tank_Info(bool edit);
    void PLotsExit();
    void DBItemLotsClick();
    void DBItemNoteClick();
    void DBGridInventoryTitleButtonClick(const QString& fieldName);
    void DBGridTicketTitleButtonClick(const QString& fieldName);
    void DBGridTicketCalcCellColors(TGridCell& cell, TCellColors& colors);

    // ---- Printing and posting ----
    void BtPrintClick() override;
    void BtRevertClick();

    // ---- Report events ----
    void ppDTReportStartFirstPass(qvn::report::TppReport& report, bool pickList);
    QString ProductNameMemo(qvn::report::TppDataPipeline* lines, bool dangerous);
    QString SoldToText(int line) const;
    QString ShipToText(int line) const;
    /// The heading's telephone line, or its fax line (empty: not shown), by the Canutec,
    /// emergency-telephone and ticket-fax settings.
    QString WholesalerPhoneText(bool faxLine) const;
    /// A line's wholesaler when it is not the heading's (empty otherwise).
    QString LineWholesaler(qvn::report::TppDataPipeline* lines) const;

    /// The ticket type of the tab the editor was opened from ("DP" or "DL").
    QString ExpectedListType() const;

protected:
    bool RunPostProcedure(int ticket) override;
    void BuildEditTabs() override;
    void ListedTabMade() override;
    void EditTabShown(TTabSheet* tab) override;
    void EditTabDelete(TTabSheet* tab) override;
    void OpenTicketFromList() override { DBGridOrdersDblClick(); }

private:
    void BuildEditor();
    void BuildLines();
    void BuildReports();
    bool LoadTicket();
    void ShowShipToKind();
    void PostTicketEdit();
    void ApplyLines();
    void AfterSiteChange();
    void SetLookupTextQuiet(const QString& text);
    bool FInTotal = false;
    bool FLookupAttached = true;
    QString FLastInventoryText;
    bool FEditFromProducts = false;
    bool FRightAligned = false;
    bool FInMudProducts = false;
};

/// The desk of the order desk's mode codes; the registry's factory.
TFBase* CreateOrderDesk(QWidget* owner);
