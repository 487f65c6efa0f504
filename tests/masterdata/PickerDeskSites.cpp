// The test desk's LSD buttons, opened the way the ticket desks open the site picker, and
// its print handler for the reprint road.

#include "PickerDesk.h"

#include "app/Session.h"
#include "app/Utils.h"
#include "masterdata/Sites.h"
#include "platform/ui/ColorSpeedButton.h"

#include <QLayout>
#include <memory>

// Both buttons start with the same "LSD #" caption, which is also passed as the lookup text until
// a site is picked.
void TFPickerDesk::AddSiteButtons(QLayout* row)
{
    BtSoldToLsd = new TColorSpeedButton(this);
    BtSoldToLsd->SetCaption(QStringLiteral("LSD #"));
    BtShipToLsd = new TColorSpeedButton(this);
    BtShipToLsd->SetCaption(QStringLiteral("LSD #"));
    for (TColorSpeedButton* b : {BtSoldToLsd, BtShipToLsd}) row->addWidget(b);
    connect(BtSoldToLsd, &TColorSpeedButton::clicked, this, [this] { BtSoldToLsdClick(); });
    connect(BtShipToLsd, &TColorSpeedButton::clicked, this, [this] { BtShipToLsdClick(); });
}

void TFPickerDesk::BtSoldToLsdClick()
{
    TQVN_Session& s = QVN_Login();
    // SiteLookupLSD travels both ways: the caption goes in as the starting text, and the picked
    // LSD, or an empty string for no pick, comes back.
    s.SiteLookupLSD = BtSoldToLsd->Caption();
    {
        auto sites = std::make_unique<TFSites>(this);
        sites->LocateSiteUniqueNum = SoldTo.SiteUniqueNum;
        sites->ShipFromMode = FieldTransfer;
        sites->Execute(this);
    }
    EndWait();
    if (s.SiteLookupLSD.isEmpty()) return;
    SoldTo = {s.PickedSiteUniqueNum, s.PickedCustUniqueNum, s.SiteLookupLSD, s.PickedRig, s.PickedWellName,
              s.PickedCustName};
    // A new sold-to site also replaces the ship-to site, even one chosen earlier, so a different
    // ship-to has to be picked after the sold-to.
    ShipTo = SoldTo;
    BtSoldToLsd->SetCaption(SoldTo.Lsd);
    BtShipToLsd->SetCaption(SoldTo.Lsd);
}

// The two kinds of ticket use different session fields. An ordinary one goes through SiteLookupLSD
// like the sold-to button; a field transfer goes through ShipToLSD, starting from the sold-to LSD
// and customer.
void TFPickerDesk::BtShipToLsdClick()
{
    TQVN_Session& s = QVN_Login();
    if (!FieldTransfer) {
        // An ordinary ticket's ship-to site: any site of the ticket's customer or another.
        s.SiteLookupLSD = BtShipToLsd->Caption();
        {
            auto sites = std::make_unique<TFSites>(this);
            sites->LocateSiteUniqueNum = ShipTo.SiteUniqueNum;
            sites->Execute(this);
        }
        EndWait();
        if (s.SiteLookupLSD.isEmpty()) return;
        ShipTo = {s.PickedSiteUniqueNum, s.PickedCustUniqueNum, s.SiteLookupLSD, s.PickedRig, s.PickedWellName,
                  s.PickedCustName};
        BtShipToLsd->SetCaption(ShipTo.Lsd);
        return;
    }
    s.ShipToLSD = SoldTo.Lsd;
    s.PickedCustUniqueNum = SoldTo.CustUniqueNum;
    {
        auto sites = std::make_unique<TFSites>(this);
        s.ShipToSiteMode = true;  // after creation: the form's create clears it
        sites->Execute(this);
    }
    // Lowered as soon as the picker is gone and before the test for a pick, so a cancel cannot
    // leave the mode on.
    s.ShipToSiteMode = false;
    EndWait();
    if (s.ShipToLSD.isEmpty()) return;
    ShipTo = {s.PickedSiteUniqueNum, s.PickedCustUniqueNum, s.ShipToLSD, s.ShipToRig, s.ShipToWellName,
              s.PickedCustName};
    BtShipToLsd->SetCaption(ShipTo.Lsd);
}

void TFPickerDesk::RegisterPrintHandler(const QString& ticketType)
{
    // Remembers the type so that the destructor can take the registration back.
    FPrintTypes << ticketType;
    RegisterTicketPrintHandler(ticketType, [this](const TReprintRow& row) {
        const TQVN_Session& s = QVN_Login();
        // Copies house and ticket at the moment of printing, because the session may hold others
        // by the time a test looks.
        Printed.push_back({row, s.CurrentHouseUniqueNum, s.CurrentTicketUniqueNum, s.ReprintFromTransactions});
    });
}

TFPickerDesk::~TFPickerDesk()
{
    // The registered handlers capture this desk, so each is replaced by an empty one before the
    // desk is gone; a later print would otherwise call into a destroyed object.
    for (const QString& type : FPrintTypes) RegisterTicketPrintHandler(type, {});
}
