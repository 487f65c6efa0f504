// The well-site register the menu opens: "Edit LSD #'s".

#include "app/DataRoutines.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "masterdata/Sites.h"
#include "menu/WarehousesMenu.h"
#include "platform/ui/PageControl.h"

#include <memory>

// Opens the well-site register for all customers in the menu's place, then ends on the warehouses
// tab with the same handling as a tab change.
void TFWarehousesMenu::TabLSDShow()
{
    TQVN_Session& s = QVN_Login();
    s.PickedCustUniqueNum = 0;  // every customer's sites
    s.SiteLookupLSD = QStringLiteral("#");
    s.ShowOrigLSDLink = true;
    ShowRegisterInPlace([this] {
        TFSites sites(this);
        sites.RegisterMode = true;
        EndWait();
        hide();
        sites.Execute(this);
    });
    EndWait();
    // The flag set above is meant for this register alone.
    s.ShowOrigLSDLink = false;
    PageControl->SetActivePage(Tab_Warehouses);
    PageControlChange();
}
