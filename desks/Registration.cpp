/*
 * Binds each desk's mode codes to a factory and its ticket types to a print handler, in one
 * function run at start-up. No desk is built here: a lambda makes its desk when it is called with
 * an owner. The recipe editor is entered twice under one name, once as a start-up form and once as
 * a named window.
 */
#include "desks/Registration.h"

#include "app/FormRegistry.h"
#include "desks/common/DeskFrame.h"
#include "desks/delivery/CreditDesk.h"
#include "desks/delivery/FieldTransferDesk.h"
#include "desks/delivery/OrderDesk.h"
#include "desks/delivery/TruckTicket.h"
#include "desks/stock/AdjustmentDesk.h"
#include "desks/delivery/VanTicket.h"
#include "desks/stock/ReceiveDesk.h"
#include "desks/stock/TransferDesk.h"
#include "desks/stock/ProductionDesk.h"
#include "desks/stock/ReceiveDesk.h"
#include "desks/stock/RecipeEditor.h"

void RegisterDeskLayer()
{
    // The codes of a group share one factory. The desk they open picks its start tab later, in
    // FormShow(), from the session's mode code: DP starts on the orders, DL on the listed tickets,
    // DT on the reprint tab.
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
    for (const char* code : {"AP", "AT"}) RegisterDesk(QLatin1String(code), [](QWidget* owner) { return CreateAdjustmentDesk(owner); });
    RegisterDeskPrintHandlers({QStringLiteral("A")}, QStringLiteral("AT"));
    for (const char* code : {"SP", "SL", "ST"}) RegisterDesk(QLatin1String(code), [](QWidget* owner) { return CreateTransferDesk(owner); });
    RegisterDeskPrintHandlers({QStringLiteral("S")}, QStringLiteral("ST"));
    for (const char* code : {"PP", "PR"}) RegisterDesk(QLatin1String(code), [](QWidget* owner) { return CreateProductionDesk(owner); });
    RegisterDeskPrintHandlers({QStringLiteral("P")}, QStringLiteral("PR"));
    // The start-up factory ignores its argument, so this editor is created without an owner.
    RegisterStartupForm(QStringLiteral("TFProdMakeARecipe"), [](QObject*) -> QObject* { return new TFProdMakeARecipe(nullptr); });
    // The products register's recipes tab reaches the one editor of the run through here.
    RegisterNamedWindow(QStringLiteral("TFProdMakeARecipe"), [](QWidget* owner) -> QWidget* {
        // An editor that already exists is handed out as it is, and the owner passed in then has
        // no effect.
        return FProdMakeARecipe ? FProdMakeARecipe : new TFProdMakeARecipe(owner);
    });
}
