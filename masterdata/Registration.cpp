/*
 * Hands the application's registries a factory for each master-data window, filed under its class
 * name. Registering creates no window: a lambda runs when the registry calls it. Start-up forms
 * are built without an owner and some are also kept in a global pointer, while named windows
 * receive the owner they are opened for. RegisterMasterDataLayer is the entry point and calls
 * RegisterTicketDialogs for the ticket windows.
 */
#include "masterdata/Registration.h"

#include "app/FormRegistry.h"
#include "app/SideWindows.h"
#include "masterdata/Carriers.h"
#include "masterdata/Comments.h"
#include "masterdata/CorrectLSD.h"
#include "masterdata/Counties.h"
#include "masterdata/CustAccountIDs.h"
#include "masterdata/Customers.h"
#include "masterdata/EmailAddr.h"
#include "masterdata/MSDS_Print.h"
#include "masterdata/MudCompanies.h"
#include "masterdata/MudProducts.h"
#include "masterdata/Rentals.h"
#include "masterdata/ShowDeleted.h"
#include "masterdata/ShowTrans.h"
#include "masterdata/ShowWarehouseTrans.h"
#include "masterdata/Sites.h"
#include "masterdata/Tanks.h"
#include "masterdata/TicketDialogs.h"
#include "masterdata/Warehouses.h"
#include "masterdata/WarehousesOptions.h"

namespace {

/// The ticket side windows, the ticket option dialogs and the warehouse picker.
void RegisterTicketDialogs()
{
    // The factory sets the global pointer as well as returning the form, so code using FComments
    // and the registry share one object. Rentals, sales type, products and tanks follow the same
    // pattern; a factory that left out the assignment would leave its global unset.
    RegisterStartupForm("TFComments", [](QObject*) -> QObject* {
        FComments = new TFComments();
        return FComments;
    });
    RegisterStartupForm("TFRentals", [](QObject*) -> QObject* {
        FRentals = new TFRentals();
        return FRentals;
    });
    RegisterStartupForm("TFSalesType", [](QObject*) -> QObject* {
        FSalesType = new TFSalesType();
        return FSalesType;
    });
    RegisterNamedWindow("TFWarehouses", [](QWidget* owner) -> QWidget* { return new TFWarehouses(owner); });
    // The name comes from a constant, so the code that opens the window and this registration
    // cannot drift apart in spelling.
    RegisterNamedWindow(QLatin1String(ShowTransClass), [](QWidget* owner) -> QWidget* { return new TFShowTrans(owner); });
    RegisterNamedWindow(QLatin1String(ShowDeletedClass),
                        [](QWidget* owner) -> QWidget* { return new TFShowDeleted(owner); });
    RegisterNamedWindow(QLatin1String(ShowWarehouseTransClass),
                        [](QWidget* owner) -> QWidget* { return new TFShowWarehouseTrans(owner); });
}

}  // namespace

void RegisterMasterDataLayer()
{
    // This start-up form is not stored in a global here; the registry receives it as the return
    // value.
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
    // Takes effect at once, unlike the factories around it, which wait until a window is asked
    // for.
    InstallEmailCommentsHook();
    RegisterNamedWindow("TFMSDS_Print", [](QWidget* owner) -> QWidget* { return new TFMSDS_Print(owner); });
    RegisterNamedWindow("TFCarriers", [](QWidget* owner) -> QWidget* { return new TFCarriers(owner); });
    RegisterNamedWindow("TFWarehousesOptions", [](QWidget* owner) -> QWidget* { return new TFWarehousesOptions(owner); });
    RegisterNamedWindow("TFCounties", [](QWidget* owner) -> QWidget* { return new TFCounties(owner); });
    RegisterNamedWindow("TFCustomers", [](QWidget* owner) -> QWidget* { return new TFCustomers(owner); });
    RegisterNamedWindow("TFSites", [](QWidget* owner) -> QWidget* { return new TFSites(owner); });
    RegisterNamedWindow(ShowCorrectLSDClass, [](QWidget* owner) -> QWidget* { return new TFShowCorrectLSD(owner); });
    RegisterNamedWindow("TFCustAccountIDs", [](QWidget* owner) -> QWidget* { return new TFCustAccountIDs(owner); });
    RegisterTicketDialogs();
}
