#pragma once
// TFTransferDesk: stock that leaves the warehouse for another warehouse of the mud company
// or for a customer.  A prepared transfer (SP) gets its mud company, destination and lines
// (taken from the mud company's own stock or another owner's), prints its pick list (SL,
// "S/L" + the warehouse's job number), has the quantities sent checked, and prints as the
// posted transfer ticket (ST), which the destination warehouse then receives.

#include "desks/stock/StockDeskFrame.h"


class QComboBox;
class QGroupBox;
class QLabel;
class TDBEdit;
class TwwDBComboBox;
class TwwDBDateTimePicker;
class TwwCheckBox;
class TPopupMenu;
class TMenuItem;

class TFTransferDesk : public TFStockDeskFrame {
    Q_OBJECT
public:
    explicit TFTransferDesk(QWidget* owner = nullptr);
    ~TFTransferDesk() override;

    // ---- Edit Ticket ----
    TwwDBDateTimePicker* wwdbdatetimepicker1 = nullptr;
    TwwDBComboBox* DBComboTransType = nullptr;
    TDBEdit *EditPurchOrder = nullptr, *EditOrderBy = nullptr, *wwDBEdit2 = nullptr;
    TColorSpeedButton *BtComments = nullptr, *BtCarrier = nullptr, *BTTTYes = nullptr;
    QGroupBox *GroupBox2 = nullptr, *GWarehouseTransTo = nullptr, *GCustTransTo = nullptr;
    TColorSpeedButton *BtTransToWarehouse = nullptr, *BtTransToCustomer = nullptr, *BtTransToMudCos = nullptr;
    QLabel *LFromName = nullptr, *LFromAddress = nullptr, *LFromCity = nullptr;
    QLabel *LDestAddress = nullptr, *LDestCity = nullptr, *LCustAddress = nullptr, *LCustCity = nullptr;

    // ---- Lines and owners ----
    TColorSpeedButton *BtOthers = nullptr, *BTAddPallets = nullptr;
    TPopupMenu* PopupOthers = nullptr;
    QString LastLineDangerousGoods;
    int LastLineQtyPallet = 0;
    int LastLineQuantity = 0;
    int PalletProductKey = 0;

    bool NewTicketPending = false;

    // ---- Printing ----
    qvn::report::TppReport ppPLReport{"ppPLReport"};
    qvn::report::TppReport ppDTReport{"ppDTReport"};
    /// The ST id the transfer is about to get (W_GET_NEXT_TICKETNO without taking it).
    QString ComingTicketId;
    TThinClientDataSet ThinOtherWholeSalers;
    /// Top and left of the wholesaler telephone and fax items before a print.
    QStringList SavedReportPositions;

    // ---- Handlers ----
    void DBGridOrdersDblClick();
    void BtRefreshTransferPrepClick();
    void BtRefreshTransferListClick();
    QString ThinOrdersDEST_HOUSE_NAMEGetText() const;
    void DBComboTransTypeCloseUp();
    void BtTransToWarehouseClick();
    void BtTransToCustomerClick();
    void BtTransToMudCosClick() {}
    void BtCarrierClick();
    void BtTTYesClick();
    void GetVehicles();

    void PopUpOthersFill();
    void BtOthersClick();
    void PopUpWholeSalersClick(TMenuItem* item);
    void BTAddPalletsClick();
    void DBGridDTCheckDblClick();
    void DBGridTicketCalcCellColors(TGridCell& cell, TCellColors& colors);
    /// The owner menu as it pops up at the desk's right edge.
    void PopUpOwnersAtEdge();

    void BtPrintClick() override;
    bool PostPickListOnPrint();
    bool PostTicketOnPrint();

    // ---- Report texts ----
    QString ProductMemo(qvn::report::TppDataPipeline* lines, bool dangerous) const;
    QString DestinationLine(int line) const;
    QString ReferenceText() const;
    QString DeclarationText(bool pickList) const;
    void ppDTReport_SaveObjects();
    void ppDTReport_LoadObjects();
    void ppDTReport_FreeObjects() { SavedReportPositions.clear(); }

protected:
    QString QuantityField() const override;
    bool CheckTabTakesProducts() const override { return true; }
    QString OwnerTextAfterPicking() const override;
    void WriteLineQuantity(TDataSet& items, double qty) override;
    void RecomputeLineColumns(TDataSet& items) override;
    void BuildEditTabs() override;
    void ListedTabMade() override;
    void EditTabsStyled() override;
    void EditTabShown(TTabSheet* tab) override;
    void OpenTicketFromList() override { DBGridOrdersDblClick(); }
    void ProductPicked() override;
    bool BeforeAddLine() override;
    bool BeforeWeightPass() override;
    void AfterWeightPass() override;

public:
    void BtInsertClick() override;
    void PageControlChange() override;
    void FormShow() override;
    void FormClose() override;

private:
    void BuildEditor();
    /// The two reports are laid out the first time the desk prints.
    void LayReportsOut() override;
    void SetLineColumns();
    bool LoadTicket();
    void ShowDestination();
    void OpenLinesInOrder();
    bool SortsProducts() const;
    /// The destination choices this desk offers, once shown and its editor built.
    void ShowTransferChoices();
    bool FShown = false;
};

/// The desk of the transfer mode codes; the registry's factory.
TFBase* CreateTransferDesk(QWidget* owner);
