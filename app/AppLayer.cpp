/*
 * Hands the start-up registry one factory for each of the three forms.
 */
#include "app/AppLayer.h"

#include "app/DM.h"
#include "app/FormRegistry.h"
#include "app/QVNLogin.h"
#include "app/Utils.h"

void RegisterAppLayer()
{
    RegisterStartupForm("TDM", [](QObject*) -> QObject* {
        new TDM();
        return nullptr;
    });
    RegisterStartupForm("TQVN_Login", [](QObject*) -> QObject* { return new TQVN_Login(); });
    // An existing FUtils is reused, so no second form is made.
    RegisterStartupForm("TFUtils", [](QObject*) -> QObject* { return FUtils ? FUtils : new TFUtils(); });
}
