#pragma once
// A small desk that opens the master-data pickers the way the ticket desks do: it puts
// its button's caption (and row values) into the session, shows the picker modally over
// itself, and takes a non-empty name as the pick.

#include "app/FBase.h"
#include "app/TicketPrintRegistry.h"

#include <QStringList>
#include <vector>

class QLayout;
class TColorSpeedButton;

class TFPickerDesk : public TFBase {
public:
    TFPickerDesk();

    TColorSpeedButton* BtMudCompany;
    TColorSpeedButton* BtCustomer;
    TColorSpeedButton* BtCarrier;
    TColorSpeedButton* BtCounty;
    /// The desk's row: what the pickers change on a pick.
    int MudUniqueNum = 0, CustomerUniqueNum = 0, CarrierUniqueNum = 0, CountyUniqueNum = 0;

    void BtMudCompanyClick();
    void BtCustomerClick();
    void BtCarrierClick();
    void BtCountyClick();

    // The ship-to warehouse and the ticket option dialogs (PickerDeskDialogs.cpp).
    TColorSpeedButton* BtWarehouse;
    TColorSpeedButton* BtSalesType;
    TColorSpeedButton* BtComments;
    TColorSpeedButton* BtRentals;
    /// The desk's sales type items ("text\tcode"), its choice, its comment text.
    QStringList SalesTypes;
    int SalesTypeIndex = -1;
    QString Comments;
    int ShipToHouseUniqueNum = 0;

    // The products register and the tanks dialog, as a desk's line uses them.
    TColorSpeedButton* BtProduct;
    TColorSpeedButton* BtTank;
    /// The desk's line: its product and its tank with the quantity in ten-thousandths.
    int ProductUniqueNum = 0, VendorUniqueNum = 0;
    QString VendorName;
    int TankUniqueNum = 0;
    QString TankName;
    qint64 TankQuantity = 0;
    int InvertO = 0, InvertW = 0;

    void BtProductClick();
    void BtTankClick();

    void AddTicketDialogButtons(QLayout* row);
    void BtWarehouseClick();
    void BtSalesTypeClick();
    void BtCommentsClick();
    /// Rents the units in the warehouse out on the desk's ticket.
    void BtRentalsClick();

    // The ticket's well sites and its print handler (PickerDeskSites.cpp).
    TColorSpeedButton* BtSoldToLsd;
    TColorSpeedButton* BtShipToLsd;
    /// A field transfer: the sold-to LSD is the ship-from site (active sites only) and the
    /// ship-to LSD lists only the sold-to customer's sites.
    bool FieldTransfer = false;
    /// The ticket's sites as the pickers left them.
    struct TSite {
        int SiteUniqueNum = 0, CustUniqueNum = 0;
        QString Lsd, Rig, WellName, CustName;
    } SoldTo, ShipTo;

    void AddSiteButtons(QLayout* row);
    void BtSoldToLsdClick();
    void BtShipToLsdClick();

    /// The rows the desk printed through its handler, with the warehouse and ticket the
    /// session held while printing.
    struct TPrinted {
        TReprintRow Row;
        int SessionHouse = 0, SessionTicket = 0;
        bool FromTransactions = false;
    };
    std::vector<TPrinted> Printed;
    /// Registers the desk as the printer of ticketType, as a ticket desk does at start-up;
    /// the registration goes with the desk.
    void RegisterPrintHandler(const QString& ticketType);
    ~TFPickerDesk() override;

private:
    QStringList FPrintTypes;
};
