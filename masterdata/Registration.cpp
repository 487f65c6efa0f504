#include "masterdata/Registration.h"

#include "app/FormRegistry.h"
#include "masterdata/CustAccountIDs.h"
#include "masterdata/Customers.h"

void RegisterMasterDataLayer()
{
    RegisterNamedWindow(QStringLiteral("TFCustomers"), [](QWidget* owner) { return new TFCustomers(owner); });
    RegisterNamedWindow(QStringLiteral("TFCustAccountIDs"), [](QWidget* owner) { return new TFCustAccountIDs(owner); });
}
