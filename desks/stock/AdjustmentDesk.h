#pragma once
// TFAdjustmentDesk: stock corrections.  A prepared adjustment (AP) gets its mud company,
// header and signed lines (a positive quantity adds stock, a negative one removes it) and
// may name the issued ticket it corrects; it posts as AT, moving each owner's stock by the
// signed quantities, when it prints for the first time.

#include "desks/stock/StockDeskFrame.h"

class QDateEdit;
class QGroupBox;
class QLabel;
class TDBEdit;
class TwwDBDateTimePicker;
class TwwCheckBox;

class TFAdjustmentDesk : public TFStockDeskFrame {
    Q_OBJECT
public:
    explicit TFAdjustmentDesk(QWidget* owner = nullptr);
    ~TFAdjustmentDesk() override;

    // ---- Adjustment List ----
    TColorSpeedButton* BtRefreshAdjustmentPrep = nullptr;

    // ---- Edit A/T ----
    TwwDBDateTimePicker* DBIssueDate = nullptr;
    TDBEdit *DBPurchaseOrder = nullptr, *DBAfeNumber = nullptr, *DBWellNo = nullptr, *DBWorkOrder = nullptr,
            *DBOrderBy = nullptr, *DBBol = nullptr, *DBRefTicket = nullptr;
    QLabel *LAfeNumber = nullptr, *LWellNo = nullptr, *LWorkOrder = nullptr, *LRefTicket = nullptr;
    QGroupBox* GroupMud = nullptr;
    TDBEdit *DBMudName = nullptr, *DBMudAddress = nullptr, *DBMudCity = nullptr, *DBMudPostal = nullptr;
    QGroupBox* GLSDSoldTo = nullptr;
    TDBEdit *DBCustName = nullptr, *DBRig = nullptr, *DBWellName = nullptr, *DBWellCompleted = nullptr;
    TColorSpeedButton* BtSoldToLsd = nullptr;
    TColorSpeedButton* BtAdjust = nullptr;
    /// 1 while the adjustment names a reference ticket, else 0.
    int BtAdjustTag = 0;
    QLabel *LAdjustment = nullptr, *LAdjustmentKey = nullptr;

    // ---- Edit Products ----
    TColorSpeedButton* BTSwitch = nullptr;
    QLabel* LProductsAdjustment = nullptr;

    // ---- Tickets Created ----
    TTabSheet* Tab_Issued = nullptr;
    TwwDBGrid* DBGridIssued = nullptr;
    TLookupEdit* ELookUpIssued = nullptr;
    QDateEdit *IssuedStartDate = nullptr, *IssuedEndDate = nullptr;
    TThinClientDataSet ThinIssued;
    TDataSource DSThinIssued;
    QString IssuedPattern;

    TThinClientDataSet ThinMudProduct;
    /// The owner whose stock the lookup lists after a switch.
    int StockOwnerKey = 0;

    // ---- Printing ----
    qvn::report::TppReport ppDTReport{"ppDTReport"};
    TThinClientDataSet ThinAT_Final_Post;
    /// The AT id the adjustment is about to get (W_GET_NEXT_TICKETNO without taking it).
    QString ComingTicketId;

    // ---- Handlers ----
    void DBGridOrdersDblClick();
    void BtRefreshAdjustmentPrepClick();
    void BtAdjustClick();
    void ELookUpIssuedChange();
    void IssuedEndDateCloseUp();
    void DBGridIssuedDblClick();
    void BTSwitchClick();
    void DBItemNoteClick() override;
    void DBGridTicketCalcCellColors(TGridCell& cell, TCellColors& colors);
    void BtCancelClick() override;
    void BtCloseClick() override;
    void BtInsertClick() override;
    void PageControlChange() override;
    void ThinOrdersBeforeInsert();

    void BtPrintClick() override;
    /// The posting routine the preview runs before the copies print: true once the
    /// adjustment reads back posted.
    bool PostTicketOnPrint();

    // ---- Report events ----
    QString TicketIdText() const;

protected:
    QString QuantityField() const override { return QStringLiteral("DEBITALLOCATED"); }
    void WriteLineQuantity(TDataSet& items, double qty) override;
    void RecomputeLineColumns(TDataSet& items) override;
    bool SignedQuantities() const override { return true; }
    bool WeightPassRefused() override;
    void AfterWeightPass() override;
    void ShowTotalWeight(const FixedPoint4& total) override;
    QString OwnerTextFor(bool editor) const override;
    void BuildEditTabs() override;
    void EditTabShown(TTabSheet* tab) override;
    void OpenTicketFromList() override { DBGridOrdersDblClick(); }

private:
    /// The earlier line of a repeated product, for the pass that follows the refusal: the
    /// refusing pass runs inside the new line's post, which leaves the cursor beside it.
    int FStayOnEntry = 0;
    void BuildEditor();
    void BuildIssued();
    /// The report is laid out at the first print, not with the desk.
    void LayReportsOut() override;
    void ShowReferenceControls();
    bool LoadTicket();
    void OpenAdjustmentList();
};

/// The desk of the adjustment mode codes; the registry's factory.
TFBase* CreateAdjustmentDesk(QWidget* owner);
