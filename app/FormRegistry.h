#pragma once
// Registries through which the application frame reaches windows of the layers above it
// (masterdata, menu, desks) without including them: the long-lived forms created at
// start-up, the ticket desks by their mode code and the warehouse menu.  The layers fill
// them from main() before the forms are created.

#include <QString>
#include <QStringList>
#include <functional>

class QObject;
class QWidget;
class TFBase;

/// Makes one long-lived form, owned by `owner` (the application's object when null).
using TFormFactory = std::function<QObject*(QObject* owner)>;
/// Makes a window owned by `owner` (desks, the warehouse menu).
using TWindowFactory = std::function<TFBase*(QWidget* owner)>;

/// The long-lived forms in the order start-up creates them.
const QStringList& StartupFormOrder();

/// Registers (or replaces) the factory of a long-lived form named in StartupFormOrder().
void RegisterStartupForm(const QString& className, TFormFactory factory);
bool HasStartupForm(const QString& className);
/// Creates the registered forms in StartupFormOrder(); a form without a factory is
/// skipped.  Returns the class names created, in order.
QStringList CreateStartupForms(QObject* owner);

/// The desks by their two-letter mode code (compared in upper case); an empty factory
/// removes the code.
void RegisterDesk(const QString& modeCode, TWindowFactory factory);
/// A new desk for the mode code; null when none is registered.
TFBase* CreateDesk(const QString& modeCode, QWidget* owner);
QStringList RegisteredDeskCodes();

/// The warehouse menu window (TFWarehousesMenu).
void RegisterWarehouseMenu(TWindowFactory factory);
bool HasWarehouseMenu();
/// A new warehouse menu owned by `owner`; null when none is registered.
TFBase* CreateWarehouseMenu(QWidget* owner);

/// Makes a window of a layer above app (side windows, pickers), parented to `owner`.
using TNamedWindowFactory = std::function<QWidget*(QWidget* owner)>;
/// Registers (or, with an empty factory, removes) the factory of a window by its class
/// name ("TFShowTrans", "TFCarriers").
void RegisterNamedWindow(const QString& className, TNamedWindowFactory factory);
bool HasNamedWindow(const QString& className);
/// A new window of the class owned by `owner`; null when none is registered.
QWidget* CreateNamedWindow(const QString& className, QWidget* owner);

/// Empties every registry (tests).
void ClearFormRegistries();
