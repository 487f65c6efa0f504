#pragma once
// TFFieldTransferDesk: product moved from one well site to another of the same mud
// company, never through the warehouse.  A transfer is prepared as an order (FP) with a
// ship-from site (the ticket's sold-to columns) and a ship-to site, its lines taken from
// what the ship-from site holds; one confirmed print numbers and posts it as a field
// transfer ticket (FT).  The frame (lists, reprint tab, print queue) is TDeskFrame, the
// delivery steps TDeliveryDeskFrame; this class adds the two sites and the site lines.

#include "desks/delivery/DeliveryDeskFrame.h"
#include "app/Utils.h"
#include "platform/report/DBPipeline.h"
#include "platform/report/Report.h"

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class TAdvEdit;
class TDBEdit;
class TwwDBDateTimePicker;

class TFFieldTransferDesk : public TDeliveryDeskFrame {
    Q_OBJECT
public:
    explicit TFFieldTransferDesk(QWidget* owner = nullptr);
    ~TFFieldTransferDesk() override;

    // ---- Lists (the frame's buttons under this desk's names) ----
    TColorSpeedButton* BtRefreshFieldTransferPrep;
    TColorSpeedButton* BtRefreshScreen = nullptr;  // set once the listed tab is built

    // ---- Edit Ticket ----
    TwwDBDateTimePicker* DBIssueDate;
    TDBEdit *DBPurchaseOrder, *DBWorkOrder, *DBOrderBy, *DBWellNo, *DBAfeNumber, *DBBol;
    QLabel* LTransfer;
    QGroupBox *GShipFrom, *GShipTo;
    TColorSpeedButton *BtShipFromLsd, *BtShipToLsd;
    TDBEdit *DBShipFromCust, *DBShipFromRig, *DBShipFromWell;
    TDBEdit *DBShipToCust, *DBShipToRig, *DBShipToWell;
    TColorSpeedButton* BtCarrier;
    TColorSpeedButton* BTRentals;
    TColorSpeedButton* BtComments;
    TDBMemo* DBComments;

    // ---- Edit Products (beyond the frame's) ----
    QWidget* PLookUp;
    TColorSpeedButton *BTImportSiteProds, *BTClearZeroProds, *BtSite;

    /// The sales type given to new transfers.
    QString SalesType = QStringLiteral("W");

    // ---- Report ----
    qvn::report::TppDBPipeline ppDBThinTicketHeader{"ppDBThinTicketHeader", &ThinTicketHeader};
    qvn::report::TppDBPipeline ppDBThinTicketItemsDanger{"ppDBThinTicketItemsDanger", &ThinTicketItemsDanger};
    qvn::report::TppDBPipeline ppDBThinTicketItemsNoDanger{"ppDBThinTicketItemsNoDanger", &ThinTicketItemsNoDanger};
    qvn::report::TppDBPipeline ppDBThinTicketItemsWT{"ppDBThinTicketItemsWT", &ThinTicketItemsWT};
    qvn::report::TppReport ppFTReport{"ppFTReport"};
    /// The dangerous-goods declaration of the ticket being printed (empty: hidden).
    /// The ticket's dangerous-goods columns are laid out for the warehouse already.
    bool DangerBandsPrepared = false;
    /// Saved report positions: "Component.Top=n" / "Component.Left=n".
    QStringList SavedPositions;

    // ---- Handlers of the transfer ----
    void FormCreate() override;
    void PageControlChange() override;
    void BtInsertClick() override;
    void DBGridOrdersDblClick();
    void BtRefreshFieldTransferPrepClick();
    void BtRefreshScreenClick();
    void BtShipFromLsdClick();
    void BtShipToLsdClick();
    void BtCarrierClick();
    void BTCountyClick() override;
    void BtCountyClearClick() override;
    void GetVehicles();
    void BTRentalsClick();

    // ---- Lines ----
    void ELookUpInventoryChange() override;
    void DBGridInventoryDblClick();
    void EqtyKeyPress() override;
    void BTImportSiteProdsClick();
    void BTClearZeroProdsClick();
    void BtSiteClick();
    void GetTotalWeight() override;
    void SetGridTitles() override;

    // ---- Printing and posting ----
    void BtPrintClick() override;

    // ---- Report events ----
    void ppFTReportStartFirstPass();
    QString ProductNameMemo(qvn::report::TppDataPipeline* lines, bool dangerous);
    void ppDTReport_SaveObjects();
    void ppDTReport_LoadObjects();
    /// LSDSOLDTO (ship-to false) or LSDSHIPTO as printed: empty when it is the well name
    /// but for blanks, points, underscores and dashes.
    QString LsdText(bool shipTo) const;

protected:
    bool RunPostProcedure(int ticket) override;
    void TicketPostedOnPrint(int ticket) override;
    void BuildEditTabs() override;
    void ListedTabMade() override;
    void EditTabsStyled() override;
    void EditTabShown(TTabSheet* tab) override;
    void EditTabDelete(TTabSheet* tab) override;
    void OpenTicketFromList() override { DBGridOrdersDblClick(); }
    bool ReopenEditorAfterFailedPost() const override { return false; }

private:
    void BuildEditor();
    void BuildLines();
    /// The printed lines' datasets; the report's layout waits for the first print.
    void BuildReport();
    void LayReportsOut() override;
    bool LoadTicket() override;
    void ShowImportButton();
    void WriteLineFlags();
    bool FRightAligned = false;
};

/// The desk of the field-transfer mode codes; the registry's factory.
TFBase* CreateFieldTransferDesk(QWidget* owner);
