#include "desks/delivery/OrderDeskShared.h"

#include "app/DM.h"
#include "app/Session.h"
#include "masterdata/Carriers.h"
#include "masterdata/Counties.h"
#include "platform/ui/ColorSpeedButton.h"

namespace OrderDeskShared {

void PickTicketCarrier(QWidget* owner, TColorSpeedButton* button)
{
    TQVN_Session& s = QVN_Login();
    s.PickedCarrierName = button->Caption();
    {
        TFCarriers picker(owner);
        s.PickedCarrierName.clear();
        picker.Execute(owner);
    }
    if (s.PickedCarrierName.isEmpty()) return;
    TThinClientDataSet& t = DM->ThinTickets;
    t.Edit();
    SetField(t, "CARRIER_UNIQUENUM", s.PickedCarrierUniqueNum);
    SetField(t, "CARRIER_NAME", s.PickedCarrierName);
    t.Post();
    button->SetCaption(s.PickedCarrierName);
}

void PickTicketCounty(QWidget* owner, TColorSpeedButton* button)
{
    TQVN_Session& s = QVN_Login();
    TThinClientDataSet& t = DM->ThinTickets;
    s.SessionCountyName = button->Caption();
    s.SessionCountyUniqueNum = FieldInt(t, "COUNTY_UNIQUENUM");
    {
        TFCounties picker(owner);
        picker.Execute(owner);
    }
    if (s.SessionCountyUniqueNum == FieldInt(t, "COUNTY_UNIQUENUM")) return;
    t.Edit();
    SetField(t, "COUNTY_UNIQUENUM", s.SessionCountyUniqueNum);
    SetField(t, "COUNTY_NAME", s.SessionCountyName);
    t.Post();
    button->SetCaption(s.SessionCountyName.isEmpty() ? QStringLiteral("County") : s.SessionCountyName);
}

void ClearTicketCounty(TColorSpeedButton* button)
{
    TQVN_Session& s = QVN_Login();
    s.SessionCountyUniqueNum = 0;
    s.SessionCountyName.clear();
    if (!DM || !HasRow(&DM->ThinTickets)) return;
    TThinClientDataSet& t = DM->ThinTickets;
    if (t.State() != dsEdit) t.Edit();
    SetField(t, "COUNTY_UNIQUENUM", 0);
    SetField(t, "COUNTY_NAME", QString());
    t.Post();
    button->SetCaption("County");
}

}  // namespace OrderDeskShared
