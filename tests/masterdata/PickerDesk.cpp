/*
 * Opens the master-data pickers from a row of buttons and keeps what they return. A click handler
 * typically puts the desk's current value into the session, runs the picker over the desk and
 * reads the session back; an empty name, or for counties an unchanged number, leaves the desk as
 * it was. The tank dialog answers through its own fields instead and needs a product chosen first.
 * Captions double as state, since they show the last pick and are also the next lookup's starting
 * text.
 */
#include "PickerDesk.h"

#include "app/Session.h"
#include "masterdata/Carriers.h"
#include "masterdata/Counties.h"
#include "masterdata/Customers.h"
#include "masterdata/MudCompanies.h"
#include "masterdata/MudProducts.h"
#include "masterdata/Tanks.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/PageControl.h"

#include <QHBoxLayout>
#include <memory>

// The buttons made in the other two source files join the same row, and FormCreate() comes last,
// once all of them exist.
TFPickerDesk::TFPickerDesk() : TFBase(QStringLiteral("FPickerDesk"))
{
    auto* row = new QHBoxLayout(PageControl->AddPage(QStringLiteral("Ticket")));
    BtMudCompany = new TColorSpeedButton(this);
    BtMudCompany->SetCaption(QStringLiteral("Mud Company"));
    BtCustomer = new TColorSpeedButton(this);
    BtCustomer->SetCaption(QStringLiteral("Customer"));
    BtCarrier = new TColorSpeedButton(this);
    BtCarrier->SetCaption(QStringLiteral("Carrier"));
    BtCounty = new TColorSpeedButton(this);
    BtCounty->SetCaption(QStringLiteral("County"));
    BtProduct = new TColorSpeedButton(this);
    BtProduct->SetCaption(QStringLiteral("Product"));
    BtTank = new TColorSpeedButton(this);
    BtTank->SetCaption(QStringLiteral("Tank"));
    for (TColorSpeedButton* b : {BtMudCompany, BtCustomer, BtCarrier, BtCounty, BtProduct, BtTank}) row->addWidget(b);
    connect(BtProduct, &TColorSpeedButton::clicked, this, [this] { BtProductClick(); });
    connect(BtTank, &TColorSpeedButton::clicked, this, [this] { BtTankClick(); });
    connect(BtMudCompany, &TColorSpeedButton::clicked, this, [this] { BtMudCompanyClick(); });
    connect(BtCustomer, &TColorSpeedButton::clicked, this, [this] { BtCustomerClick(); });
    connect(BtCarrier, &TColorSpeedButton::clicked, this, [this] { BtCarrierClick(); });
    connect(BtCounty, &TColorSpeedButton::clicked, this, [this] { BtCountyClick(); });
    AddTicketDialogButtons(row);
    AddSiteButtons(row);
    FormCreate();
}

void TFPickerDesk::BtMudCompanyClick()
{
    TQVN_Session& s = QVN_Login();
    if (!FMudCompanies) return;
    FMudCompanies->Execute(this);
    // An empty name means no pick; PickedMudUniqueNum is not looked at in that case.
    if (s.PickedMudName.isEmpty()) return;
    MudUniqueNum = s.PickedMudUniqueNum;
    BtMudCompany->SetCaption(s.PickedMudName);
}

void TFPickerDesk::BtCustomerClick()
{
    TQVN_Session& s = QVN_Login();
    s.PickedCustomerName = BtCustomer->Caption();
    auto picker = std::make_unique<TFCustomers>(this);
    picker->TabPick->SetCaption(QStringLiteral("Customer"));
    picker->Execute(this);
    // Picking the customer the desk already has counts as no change, so number and caption both
    // stay.
    if (s.PickedCustomerName.isEmpty() || s.PickedCustomerUniqueNum == CustomerUniqueNum) return;
    CustomerUniqueNum = s.PickedCustomerUniqueNum;
    BtCustomer->SetCaption(s.PickedCustomerName);
}

void TFPickerDesk::BtCarrierClick()
{
    TQVN_Session& s = QVN_Login();
    s.PickedCarrierName = BtCarrier->Caption();
    // The picker is a temporary that is destroyed at the end of this statement, so its result can
    // only be read from the session.
    std::make_unique<TFCarriers>(this)->Execute(this);
    if (s.PickedCarrierName.isEmpty()) return;
    CarrierUniqueNum = s.PickedCarrierUniqueNum;
    BtCarrier->SetCaption(s.PickedCarrierName);
}

void TFPickerDesk::BtCountyClick()
{
    TQVN_Session& s = QVN_Login();
    s.SessionCountyUniqueNum = CountyUniqueNum;
    s.SessionCountyName = BtCounty->Caption();
    std::make_unique<TFCounties>(this)->Execute(this);
    // Counties compare numbers, not names, because 0 is a valid answer. With 7 on the desk, 7
    // coming back changes nothing, while 0 clears the county and restores the "County" caption.
    if (s.SessionCountyUniqueNum == CountyUniqueNum) return;
    CountyUniqueNum = s.SessionCountyUniqueNum;
    BtCounty->SetCaption(CountyUniqueNum ? s.SessionCountyName : QStringLiteral("County"));
}

void TFPickerDesk::BtProductClick()
{
    TQVN_Session& s = QVN_Login();
    if (!FMudProducts) return;
    // The register positions on the line's product and hides the desk while it shows.
    s.PickedProductName = ProductUniqueNum ? BtProduct->Caption() : QString();
    s.CallingForm = this;
    FMudProducts->Execute(this);
    // Cleared straight after the call so that the session does not keep a pointer to a desk that
    // may be gone later.
    s.CallingForm = nullptr;
    // Comes before the test for a pick, so the desk reappears after a cancel too.
    show();
    if (s.PickedProductName.isEmpty()) return;
    ProductUniqueNum = s.PickedProductUniqueNum;
    VendorUniqueNum = s.PickedVendorUniqueNum;
    VendorName = s.PickedVendorName;
    BtProduct->SetCaption(s.PickedProductName);
}

void TFPickerDesk::BtTankClick()
{
    if (!FTanks || !ProductUniqueNum) return;
    const TQVN_Session& s = QVN_Login();
    // FTanks outlives the click, so an acceptance left from an earlier opening would otherwise
    // pass for a new one.
    FTanks->TankAccepted = false;
    // At a tank farm the fluid belongs to the ticket's mud company.
    SelectTank(s.CurrentMudUniqueNum, s.CurrentMudName, BtProduct->Caption(), TankUniqueNum, TankName, InvertO, InvertW, TankQuantity);
    if (!FTanks->TankAccepted) return;
    TankUniqueNum = FTanks->SelectedTankUniqueNum;
    // Accepting without a tank (number 0 or below) clears the name and resets the caption, yet the
    // quantity and both invert values are still taken over.
    TankName = TankUniqueNum > 0 ? FTanks->SelectedTankName : QString();
    TankQuantity = FTanks->SelectedQuantity;
    InvertO = FTanks->SelectedInvertO;
    InvertW = FTanks->SelectedInvertW;
    BtTank->SetCaption(TankUniqueNum > 0 ? TankName : QStringLiteral("Tank"));
}
