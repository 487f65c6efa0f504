#include "desks/Registration.h"

#include "app/FormRegistry.h"
#include "desks/common/DeskFrame.h"
#include "desks/delivery/OrderDesk.h"

void RegisterDeskLayer()
{
    for (const char* code : {"DP", "DL", "DT"}) RegisterDesk(QLatin1String(code), [](QWidget* owner) { return CreateOrderDesk(owner); });
    RegisterDeskPrintHandlers({QStringLiteral("DT")}, QStringLiteral("DT"));
}
