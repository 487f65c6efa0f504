// The customer registers the menu opens: "Edit Customers" and "Maintain Customer Account ID's".

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "masterdata/CustAccountIDs.h"
#include "masterdata/Customers.h"
#include "menu/WarehousesMenu.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"

#include <QHeaderView>
#include <memory>

// Runs the customer registers in place of the menu, each as a local object inside the callback
// given to ShowRegisterInPlace, so it lives for one Execute call. The tab handler clears the
// picked customer name on both sides of the register, then returns the page to Tab_Warehouses. The
// account ID handler needs a current mud company row and reopens DM->ThinMudCompanies on that key
// before its register starts.
void TFWarehousesMenu::TabCustomersShow()
{
    TQVN_Session& s = QVN_Login();
    DoApplyUpdates();
    s.PickedCustomerName.clear();
    ShowRegisterInPlace([this] {
        TFCustomers customers(this);
        QHeaderView* titles = customers.DBGrid->horizontalHeader();
        titles->setMinimumHeight(2 * titles->fontMetrics().height() + 6);
        customers.DBGrid->OnDblClick = nullptr;  // the register picks nothing
        EndWait();
        hide();
        customers.Execute(this);
    });
    EndWait();
    s.PickedCustomerName.clear();
    PageControl->SetActivePage(Tab_Warehouses);
    PageControlChange();
}

void TFWarehousesMenu::BTMaintainCustAccountIDsClick()
{
    TQVN_Session& s = QVN_Login();
    if (!DM || !ThinMudCompanies.Active() || ThinMudCompanies.IsEmpty()) return;
    const int key = FieldInt(ThinMudCompanies, "MUD_UNIQUENUM");
    ThinOpen(&DM->ThinMudCompanies, {s.CurrentHouseUniqueNum, QString::number(key), QStringLiteral("%")});
    // An open dataset without this key also stops here, so SetMudName and UpdateSessionVars run
    // with the chosen company as the current row.
    if (!DM->ThinMudCompanies.Active() || !DM->ThinMudCompanies.Locate(QStringLiteral("MUD_UNIQUENUM"), key, {})) {
        ShowMessageBox(QStringLiteral("MudCo not present in warehouse ") + s.CurrentHouseName, mtError, mbOK);
        return;
    }
    SetMudName();
    UpdateSessionVars();
    ShowRegisterInPlace([this] {
        TFCustAccountIDs accounts(this);
        accounts.Execute(this);
    });
    EndWait();
}
