#pragma once
// TFCreditDesk: the credit desk.  Product coming back into the warehouse starts as a
// free-text credit order (CP), prints as a credit list (CL, "C/L" job number), has its
// returned quantities confirmed on "C/T Check" and posts as a credit ticket (CT) from the
// preview.  The frame (lists, reprint tab, print queue) is TDeskFrame, the delivery steps
// (posting, lines, opening, print) TDeliveryDeskFrame; this class adds the credit editor,
// the site lookup of the returned lines, its print checks and the credit reports.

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
class TwwCheckBox;
class TwwDBComboBox;
class TwwDBDateTimePicker;

class TFCreditDesk : public TDeliveryDeskFrame {
    Q_OBJECT
public:
    explicit TFCreditDesk(QWidget* owner = nullptr);
    ~TFCreditDesk() override;

    // ---- Lists ----
    TColorSpeedButton* BtRefreshCreditPrep;
    // The listed-tickets controls under this desk's names, set once the tab is built.
    TColorSpeedButton* BtRefreshCreditList = nullptr;
    TwwDBGrid* DBGridRets = nullptr;

    // ---- Edit Ticket ----
    TwwDBComboBox* DBComboSalesType;
    TwwDBDateTimePicker* DBIssueDate;
    TDBEdit *DBPurchaseOrder, *DBAfeNumber, *DBWorkOrder, *DBWellNo, *DBOrderBy, *DBBol;
    TwwCheckBox* DBCAdjustment;
    QLabel* LReturn;
    QGroupBox* GLSDSoldTo;
    QGroupBox* GLSDShipTo;
    QGroupBox* GCUSTSoldTo;
    QGroupBox* GCustShipTo;
    TColorSpeedButton *BtSoldToLsd, *BtShipToLsd, *BTOrigLSD, *BTClearLSDLink, *BtSoldToCustomer;
    QLabel *LSoldToCustName, *LSoldToRig, *LSoldToWellName, *LSoldToWellCompleted;
    QLabel *LCustAddress, *LCustCity;
    QLabel *LShipToMudName, *LShipToHouseName, *LShipToAddress, *LShipToCity;
    QLabel *LShipFromOilName, *LShipFromRig, *LShipFromWellName;
    TColorSpeedButton* BtCarrier;
    TColorSpeedButton* BtRentals;
    TColorSpeedButton* BtComments;
    TDBMemo* DBComments;

    // ---- Lines (beyond the frame's) ----
    QWidget* PLookUp;
    TColorSpeedButton *BtSite, *BTClearZeroProds, *BTImportSiteProds;

    /// The letter of the open credit's sales type.
    QString SalesTypeLetter;

    // ---- Reports ----
    qvn::report::TppDBPipeline ppDBThinTicketHeader{"ppDBThinTicketHeader", &ThinTicketHeader};
    qvn::report::TppDBPipeline ppDBThinTicketItemsDanger{"ppDBThinTicketItemsDanger", &ThinTicketItemsDanger};
    qvn::report::TppDBPipeline ppDBThinTicketItemsNoDanger{"ppDBThinTicketItemsNoDanger", &ThinTicketItemsNoDanger};
    qvn::report::TppDBPipeline ppDBThinTicketItemsWT{"ppDBThinTicketItemsWT", &ThinTicketItemsWT};
    qvn::report::TppReport ppCTReport{"ppCTReport"};
    qvn::report::TppReport ppPLReport{"ppPLReport"};
    /// Dangerous-goods declaration text of the credit being printed (empty: hidden).
    /// The blank dangerous-goods credit ticket is printing.
    bool BlankDangerousGoods = false;
    /// Times the well-completed question was asked (for the tests' counting).
    int WellQuestionsAsked = 0;

    // ---- Editor handlers ----
    void DBGridOrdersDblClick();
    void DBComboSalesTypeCloseUp();
    void BtSoldToLsdClick();
    void BtShipToLsdClick();
    void BtSoldToCustomerClick();
    void BTOrigLSDClick();
    void BTClearLSDLinkClick();
    void BtCarrierClick();
    void GetVehicles();
    void BTRentalsClick();
    void BtRefreshCreditPrepClick();
    void BtRefreshCreditListClick();
    void PageControlChange() override;

    // ---- Line handlers ----
    void ELookUpInventoryChange() override;
    void DBGridInventoryDblClick();
    /// Enter (or Tab) in the quantity box: adds the chosen product as a returned line.
    void EqtyKeyPress() override;
    /// Fills the appended line from the current site product, from the warehouse's row of
    /// the same product when there is one.
    void BTImportSiteProdsClick();
    void BTClearZeroProdsClick();
    void BtSiteClick();
    /// The site's products are read for the site button before the wholesalers.
    void PopUpOthersFill() override;
    /// Leaves the site's products first.
    void BtOthersClick() override;
    void BTZeroClick();
    void GetTotalWeight() override;
    void SetGridTitles() override;
    void DBGridTicketCalcCellColors(TGridCell& cell, TCellColors& colors);
    /// Site mode: the lookup lists what the credit-to site received.
    bool SiteMode() const;
    void SetSiteCaption(const QString& caption);

    // ---- Printing and posting ----
    void BtPrintClick() override;

    // ---- Report events ----
    void ppReportStartFirstPass(qvn::report::TppReport& report, bool creditList);
    QString ProductNameMemo(qvn::report::TppDataPipeline* lines, bool dangerous);
    QString CreditToText(int line) const;
    QString ShippedFromText(int line) const;


protected:
    bool RunPostProcedure(int ticket) override;
    void BuildEditTabs() override;
    void ListedTabMade() override;
    void EditTabShown(TTabSheet* tab) override;
    void EditTabDelete(TTabSheet* tab) override;
    void OpenTicketFromList() override { DBGridOrdersDblClick(); }

private:
    void BuildLists();
    void BuildEditor();
    void BuildLines();
    /// The printed lines' datasets; the reports' layout waits for the first print.
    void BuildReports();
    void LayReportsOut() override;
    bool LoadTicket() override;
    void ShowImportButton();
    void PrintBlankDangerousGoods();
    void AskWellCompleted(bool fromReprint);
    bool FPrepDone[2] = {false, false};
};

/// The desk of the credit desk's mode codes; the registry's factory.
TFBase* CreateCreditDesk(QWidget* owner);
