#include "masterdata/Registration.h"

#include "app/FormRegistry.h"

void RegisterMasterDataLayer()
{
}
