#include "desks/Registration.h"

#include "app/FormRegistry.h"
#include "desks/common/DeskFrame.h"
#include "desks/delivery/OrderDesk.h"
#include "desks/stock/ReceiveDesk.h"

void RegisterDeskLayer()
{
    for (const char* code : {"DP", "DL", "DT"}) RegisterDesk(QLatin1String(code), [](QWidget* owner) { return CreateOrderDesk(owner); });
    RegisterDeskPrintHandlers({QStringLiteral("DT")}, QStringLiteral("DT"));
    for (const char* code : {"MP", "ML", "MR"}) RegisterDesk(QLatin1String(code), [](QWidget* owner) { return CreateReceiveDesk(owner); });
    RegisterDeskPrintHandlers({QStringLiteral("M")}, QStringLiteral("MR"));
}
