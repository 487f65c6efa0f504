#include "PickerDesk.h"

#include "app/Session.h"
#include "masterdata/Carriers.h"
#include "masterdata/Counties.h"
#include "masterdata/Customers.h"
#include "masterdata/MudCompanies.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/PageControl.h"

#include <QHBoxLayout>
#include <memory>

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
    for (TColorSpeedButton* b : {BtMudCompany, BtCustomer, BtCarrier, BtCounty}) row->addWidget(b);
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
    if (s.PickedCustomerName.isEmpty() || s.PickedCustomerUniqueNum == CustomerUniqueNum) return;
    CustomerUniqueNum = s.PickedCustomerUniqueNum;
    BtCustomer->SetCaption(s.PickedCustomerName);
}

void TFPickerDesk::BtCarrierClick()
{
    TQVN_Session& s = QVN_Login();
    s.PickedCarrierName = BtCarrier->Caption();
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
    if (s.SessionCountyUniqueNum == CountyUniqueNum) return;
    CountyUniqueNum = s.SessionCountyUniqueNum;
    BtCounty->SetCaption(CountyUniqueNum ? s.SessionCountyName : QStringLiteral("County"));
}
