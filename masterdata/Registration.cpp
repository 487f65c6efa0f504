#include "masterdata/Registration.h"

#include "app/FormRegistry.h"
#include "app/SideWindows.h"
#include "masterdata/Carriers.h"
#include "masterdata/CorrectLSD.h"
#include "masterdata/Counties.h"
#include "masterdata/CustAccountIDs.h"
#include "masterdata/Customers.h"
#include "masterdata/EmailAddr.h"
#include "masterdata/MudCompanies.h"
#include "masterdata/MudProducts.h"
#include "masterdata/Sites.h"
#include "masterdata/Tanks.h"
#include "masterdata/WarehousesOptions.h"

void RegisterMasterDataLayer()
{
    RegisterStartupForm("TFMudCompanies", [](QObject*) -> QObject* { return new TFMudCompanies(); });
    RegisterStartupForm("TFMudProducts", [](QObject*) -> QObject* {
        FMudProducts = new TFMudProducts();
        return FMudProducts;
    });
    RegisterStartupForm("TFTanks", [](QObject*) -> QObject* {
        FTanks = new TFTanks();
        return FTanks;
    });
    RegisterNamedWindow("TFEmailAddr", [](QWidget* owner) -> QWidget* { return new TFEmailAddr(owner); });
    InstallEmailCommentsHook();
    RegisterNamedWindow("TFCarriers", [](QWidget* owner) -> QWidget* { return new TFCarriers(owner); });
    RegisterNamedWindow("TFWarehousesOptions", [](QWidget* owner) -> QWidget* { return new TFWarehousesOptions(owner); });
    RegisterNamedWindow("TFCounties", [](QWidget* owner) -> QWidget* { return new TFCounties(owner); });
    RegisterNamedWindow("TFCustomers", [](QWidget* owner) -> QWidget* { return new TFCustomers(owner); });
    RegisterNamedWindow("TFSites", [](QWidget* owner) -> QWidget* { return new TFSites(owner); });
    RegisterNamedWindow(ShowCorrectLSDClass, [](QWidget* owner) -> QWidget* { return new TFShowCorrectLSD(owner); });
    RegisterNamedWindow("TFCustAccountIDs", [](QWidget* owner) -> QWidget* { return new TFCustAccountIDs(owner); });
}
