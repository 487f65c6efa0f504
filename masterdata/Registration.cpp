#include "masterdata/Registration.h"

#include "app/FormRegistry.h"
#include "masterdata/Carriers.h"
#include "masterdata/Counties.h"
#include "masterdata/MudCompanies.h"

void RegisterMasterDataLayer()
{
    RegisterStartupForm("TFMudCompanies", [](QObject*) -> QObject* { return new TFMudCompanies(); });
    RegisterNamedWindow("TFCarriers", [](QWidget* owner) -> QWidget* { return new TFCarriers(owner); });
    RegisterNamedWindow("TFCounties", [](QWidget* owner) -> QWidget* { return new TFCounties(owner); });
}
