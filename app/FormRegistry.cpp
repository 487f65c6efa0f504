/*
 * Keeps factories in one shared set of maps, so that code which only knows a class name or mode
 * code can have a window built. Registration must come before creation, because a lookup that
 * finds no factory yields null or, at start-up, a skipped form. Nothing built is kept here: each
 * create call runs the factory again.
 */
#include "app/FormRegistry.h"

#include "app/FBase.h"

#include <QMap>

namespace {

struct TRegistries {
    QMap<QString, TFormFactory> startup;
    QMap<QString, TWindowFactory> desks;
    TWindowFactory menu;
    QMap<QString, TNamedWindowFactory> named;
};

// Built on the first call, so registering works however early it happens.
TRegistries& Reg()
{
    static TRegistries r;
    return r;
}

}  // namespace

const QStringList& StartupFormOrder()
{
    static const QStringList order = {
        QStringLiteral("TDM"),           QStringLiteral("TQVN_Login"),       QStringLiteral("TFUtils"),
        QStringLiteral("TFProdMakeARecipe"), QStringLiteral("TppPrintPreview"), QStringLiteral("TFComments"),
        QStringLiteral("TFRentals"),     QStringLiteral("TFTanks"),          QStringLiteral("TFSalesType"),
        QStringLiteral("TppPrintDialog"), QStringLiteral("TFMudCompanies"),  QStringLiteral("TFMudProducts"),
    };
    return order;
}

void RegisterStartupForm(const QString& className, TFormFactory factory)
{
    // A name absent from StartupFormOrder() is stored and reported by HasStartupForm, but
    // CreateStartupForms never reaches it.
    Reg().startup.insert(className, std::move(factory));
}

bool HasStartupForm(const QString& className) { return bool(Reg().startup.value(className)); }

QStringList CreateStartupForms(QObject* owner)
{
    QStringList created;
    // Walks the fixed list because the map itself would iterate in alphabetical order.
    for (const QString& name : StartupFormOrder()) {
        const TFormFactory f = Reg().startup.value(name);
        if (!f)
            continue;
        f(owner);
        // The factory's result is not checked, so a name is listed even if its factory returned
        // null.
        created << name;
    }
    return created;
}

void RegisterDesk(const QString& modeCode, TWindowFactory factory)
{
    if (!factory) {
        // Codes are trimmed and upper-cased here and in CreateDesk, so " ab" and "AB" are one
        // desk.
        Reg().desks.remove(modeCode.trimmed().toUpper());
        return;
    }
    Reg().desks.insert(modeCode.trimmed().toUpper(), std::move(factory));
}

TFBase* CreateDesk(const QString& modeCode, QWidget* owner)
{
    const TWindowFactory f = Reg().desks.value(modeCode.trimmed().toUpper());
    return f ? f(owner) : nullptr;
}

QStringList RegisteredDeskCodes() { return Reg().desks.keys(); }

void RegisterWarehouseMenu(TWindowFactory factory) { Reg().menu = std::move(factory); }
bool HasWarehouseMenu() { return bool(Reg().menu); }
TFBase* CreateWarehouseMenu(QWidget* owner) { return Reg().menu ? Reg().menu(owner) : nullptr; }

void RegisterNamedWindow(const QString& className, TNamedWindowFactory factory)
{
    if (factory)
        Reg().named.insert(className, std::move(factory));
    else
        Reg().named.remove(className);
}

// Class names, unlike desk codes, must match exactly, including case.
bool HasNamedWindow(const QString& className) { return bool(Reg().named.value(className)); }

QWidget* CreateNamedWindow(const QString& className, QWidget* owner)
{
    const TNamedWindowFactory f = Reg().named.value(className);
    return f ? f(owner) : nullptr;
}

// Windows already created stay open; only the factories go.
void ClearFormRegistries() { Reg() = TRegistries{}; }
