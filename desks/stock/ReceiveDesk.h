#pragma once
// TFReceiveDesk: material received.  A prepared receipt (MP) gets its mud company, sales
// type, supplier and lines, then prints either as a material received ticket (posted, MR)
// or as a material in transit ticket (ML, id from the warehouse's job number), which is
// checked on arrival and printed as received.

#include "desks/stock/StockDeskFrame.h"

class QComboBox;
class QGroupBox;
class QLabel;
class TDBEdit;
class TwwDBComboBox;
class TwwDBDateTimePicker;
class TwwCheckBox;

class TFReceiveDesk : public TFStockDeskFrame {
    Q_OBJECT
public:
    explicit TFReceiveDesk(QWidget* owner = nullptr);
    ~TFReceiveDesk() override;

    // ---- Edit M/R ----
    TwwDBDateTimePicker* DBIssueDate = nullptr;
    TwwDBComboBox* DBComboSalesType = nullptr;
    TDBEdit *DBPurchaseOrder = nullptr, *DBPlacards = nullptr, *DBOrderBy = nullptr, *DBBol = nullptr;
    QLabel *LReceipt = nullptr, *LReceiptKey = nullptr;
    TColorSpeedButton *BtComments = nullptr, *BtCarrier = nullptr, *BtTTYes = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    TDBEdit *DbSupplierEdit = nullptr, *DBSupAddress = nullptr, *DBSupCity = nullptr, *DBSupPostal = nullptr;
    QWidget* PVan = nullptr;
    QComboBox* DBLookupVan = nullptr;
    // ---- Edit Products: the receipt under the lines ----
    QLabel *LProductsReceipt = nullptr, *LProductsReceiptKey = nullptr;
    // ---- Received Check ----
    QLabel* LCheckHeader = nullptr;

    bool TicketRowCreated = false;

    // ---- Printing ----
    qvn::report::TppReport ppDTReport{"ppDTReport"};
    QString PrintTicketId;
    bool PrintingInTransit = false;
    /// The receipt's type as the print last read it: at its start, and again when the
    /// posting routine has numbered it (before it posts).  W_DTT_POST follows it.
    QString HeaderTypeAsRead;
    /// The MR id the receipt is about to get (W_GET_NEXT_TICKETNO without taking it).
    QString ComingTicketId;
    TThinClientDataSet ThinMR_Final_Post;

    // ---- Handlers ----
    void PageControlChange() override;
    void DBGridOrdersDblClick();
    void DBComboSalesTypeCloseUp();
    void AddProductTransferToDescription();
    void DBCommentsClick() override;
    void BtCarrierClick();
    void BtTTYesClick();
    void GetVehicles();
    /// The supplier tab: the supplier picker, then back to the header editor.
    void SuppliersTabShown();
    void DBGridDTCheckDblClick();
    void DBGridDDBGridTicketCalcCellColors(TGridCell& cell, TCellColors& colors);

    void BtPrintClick() override;
    /// The posting routine of a received ticket: true once it reads back posted.
    bool PostTicketOnPrint();
    /// The posting routine of an in-transit print: true once it reads back "ML".
    bool PostInTransitOnPrint();
    bool PostTicket(bool Final);

    // ---- Report events ----
    QString TicketIdText() const;
    QString WholeAddressLine(int line) const;
    static QString VanText(const QString& vanType, const QString& vanId);

    /// The ticket type of the tab the editor was opened from ("MP" or "ML").
    QString ExpectedListType() const;

protected:
    QString QuantityField() const override { return QStringLiteral("DEBITQUANTITY"); }
    void WriteLineQuantity(TDataSet& items, double qty) override;
    void RecomputeLineColumns(TDataSet& items) override;
    void BuildEditTabs() override;
    void EditTabShown(TTabSheet* tab) override;
    void OpenTicketFromList() override { DBGridOrdersDblClick(); }

private:
    void BuildEditor();
    /// The report is laid out at the first print, not with the desk.
    void LayReportsOut() override;
    void SetLineColumns();
    bool LoadTicket();
};

/// The desk of the receive mode codes; the registry's factory.
TFBase* CreateReceiveDesk(QWidget* owner);
