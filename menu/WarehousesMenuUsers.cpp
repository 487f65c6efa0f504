// TFWarehousesMenu: opening the users register.

#include "app/Session.h"
#include "app/Utils.h"
#include "masterdata/Users.h"
#include "menu/WarehousesMenu.h"

#include <memory>

// Saves the menu's position, builds the users form within the wait state, ends that state before
// the modal exec or before rethrowing a failed construction, and destroys the form once it closes.
void TFWarehousesMenu::BtMaintainUsersClick()
{
    BeginWait();
    WriteRegistryString(PositionLeftName, QString::number(x()));
    WriteRegistryString(PositionTopName, QString::number(y()));
    std::unique_ptr<TFUsers> users;
    try {
        users = std::make_unique<TFUsers>(this);
        users->setWindowTitle(QStringLiteral("Users"));
    } catch (...) {
        EndWait();
        throw;
    }
    EndWait();
    users->exec();
    users.reset();
    EndWait();
}
