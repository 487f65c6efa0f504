#pragma once
// TFOrderDesk: the delivery order desk.  A free-text order (DP) becomes a ticket in the
// editor, its pick list prints (DL, "P/L" job number), the shipped quantities are
// confirmed and the delivery ticket posts and prints from the preview (DT).  The frame
// (lists, reprint tab, print queue) is TDeskFrame, the delivery steps (posting, lines,
// opening, print) TDeliveryDeskFrame; this class adds the editor with its van and ship-to
// choices, pallets and other wholesalers' stock, its print checks and the three reports.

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
    QComboBox* DBLookupVan;
    TColorSpeedButton* BtVTYes;
    TColorSpeedButton* BTRentals;
    TColorSpeedButton* BtComments;
    TDBMemo *DBComments, *DBPickList;

    // ---- Lines (beyond the frame's) ----
    QWidget* PLookup;
    TColorSpeedButton* BTAddPallets;
    int PalletProductUniqueNum = 0;

    // ---- Reports ----
    qvn::report::TppDBPipeline ppDBTicketHeader{"ppDBTicketHeader", &ThinTicketHeader};
    qvn::report::TppDBPipeline ppDBTicketItemsDanger{"ppDBTicketItemsDanger", &ThinTicketItemsDanger};
    qvn::report::TppDBPipeline ppDBTicketItemsNoDanger{"ppDBTicketItemsNoDanger", &ThinTicketItemsNoDanger};
    qvn::report::TppDBPipeline ppDBTicketItemsWT{"ppDBTicketItemsWT", &ThinTicketItemsWT};
    qvn::report::TppReport ppPLReport{"ppPLReport"};
    qvn::report::TppReport ppDTReport{"ppDTReport"};
    qvn::report::TppReport ppDTVReport{"ppDTVReport"};
    double RunningValueTotal = 0;
    bool ValueMissing = false;
    /// Dangerous-goods declaration text last prepared (empty: hidden).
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
    void GetVehicles();
    void BtVTYesClick() { ToggleTicketFlag(BtVTYes, QStringLiteral("VT")); }
    void BTRentalsClick();
    /// The comments, or the pick-list note, in the memo dialog.
    void DBPickListClick();

    /// The Mud Products tab: the products register shown over the desk, then back to the
    /// lines tab with the product picked there found again by typing its name.
    void PageControlChange() override;
    void MudProductsRoundTrip();

    // ---- Line handlers ----
    void ELookUpInventoryChange() override;
    void DBGridInventoryDblClick();
    /// Enter (or Tab) in the quantity box: adds the chosen product as a line.
    void EqtyKeyPress() override;
    void GetTotalWeight() override;
    void BTAddPalletsClick();
    void BTZeroClick();
    void SetGridTitles() override;
    void DBGridTicketCalcCellColors(TGridCell& cell, TCellColors& colors);

    // ---- Printing and posting ----
    void BtPrintClick() override;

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
    QString ExpectedListType() const override;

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
    bool LoadTicket() override;
    /// The ship-to box titled `title` ("Ship to Customer", "Ship to Warehouse", "Ship to
    /// Alternate Cust Address") with the buttons to the other destinations.
    void ShowShipTo(const QString& title);
    void ShowShipToKind();
    void PostTicketEdit();
    void AfterSiteChange();
    bool FEditFromProducts = false;
    bool FRightAligned = false;
    bool FInMudProducts = false;
};

/// The desk of the order desk's mode codes; the registry's factory.
TFBase* CreateOrderDesk(QWidget* owner);
