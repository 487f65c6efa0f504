#include "desks/Registration.h"

#include "app/FormRegistry.h"
#include "desks/common/DeskFrame.h"
#include "desks/delivery/CreditDesk.h"
#include "desks/delivery/FieldTransferDesk.h"
#include "desks/delivery/OrderDesk.h"
#include "desks/delivery/TruckTicket.h"
#include "desks/delivery/VanTicket.h"
#include "desks/stock/ReceiveDesk.h"

void RegisterDeskLayer()
{
    for (const char* code : {"DP", "DL", "DT"}) RegisterDesk(QLatin1String(code), [](QWidget* owner) { return CreateOrderDesk(owner); });
    RegisterDeskPrintHandlers({QStringLiteral("DT")}, QStringLiteral("DT"));
    for (const char* code : {"CP", "CL", "CT"}) RegisterDesk(QLatin1String(code), [](QWidget* owner) { return CreateCreditDesk(owner); });
    RegisterDeskPrintHandlers({QStringLiteral("CT")}, QStringLiteral("CT"));
    for (const char* code : {"FP", "FL", "FT"}) RegisterDesk(QLatin1String(code), [](QWidget* owner) { return CreateFieldTransferDesk(owner); });
    RegisterDeskPrintHandlers({QStringLiteral("FT")}, QStringLiteral("FT"));
    for (const char* code : {"TP", "TT", "TL"}) RegisterDesk(QLatin1String(code), [](QWidget* owner) { return CreateTruckTicket(owner); });
    RegisterDeskPrintHandlers({QStringLiteral("TT")}, QStringLiteral("TT"));
    for (const char* code : {"VP", "VT", "VL"}) RegisterDesk(QLatin1String(code), [](QWidget* owner) { return CreateVanTicket(owner); });
    RegisterDeskPrintHandlers({QStringLiteral("VT")}, QStringLiteral("VT"));
    for (const char* code : {"MP", "ML", "MR"}) RegisterDesk(QLatin1String(code), [](QWidget* owner) { return CreateReceiveDesk(owner); });
    RegisterDeskPrintHandlers({QStringLiteral("M")}, QStringLiteral("MR"));
}
