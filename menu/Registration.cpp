/*
 * Start-up hook of the menu: two registrations, then a callback that passes desk requests on to
 * CreateDesk.
 */
#include "menu/Registration.h"

#include "app/FormRegistry.h"
#include "menu/WarehousesMenu.h"

void RegisterMenuLayer()
{
    RegisterWarehousesMenu();
    RegisterWarehouseMenu(WarehousesMenuMaker());
    SetWarehousesMenuDeskCreator([](const QString& modeCode, QWidget* owner) -> QDialog* {
        return CreateDesk(modeCode, owner);
    });
}
