#include "masterdata/Registration.h"

#include "app/FormRegistry.h"
#include "masterdata/Carriers.h"
#include "masterdata/Counties.h"
#include "masterdata/MudCompanies.h"
#include "masterdata/WarehousesOptions.h"

void RegisterMasterDataLayer()
{
    RegisterStartupForm("TFMudCompanies", [](QObject*) -> QObject* { return new TFMudCompanies(); });
    RegisterNamedWindow("TFCarriers", [](QWidget* owner) -> QWidget* { return new TFCarriers(owner); });
    RegisterNamedWindow("TFWarehousesOptions", [](QWidget* owner) -> QWidget* { return new TFWarehousesOptions(owner); });
    RegisterNamedWindow("TFCounties", [](QWidget* owner) -> QWidget* { return new TFCounties(owner); });
}
