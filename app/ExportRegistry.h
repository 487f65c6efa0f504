#pragma once
// The exports the warehouse menu starts (workbooks, text and CSV files, the customer and
// supplier product report forms).  They sit above the menu: the exports layer registers
// each under the name of the menu handler that starts it, and the menu runs it through
// here, the way it reaches desks through the form registry.

#include <QString>
#include <QStringList>
#include <functional>

class QObject;
class QWidget;

/// One export: run with the menu window and the control that started it (a button, or a
/// selection grid on a double click).
using TMenuExport = std::function<void(QWidget* menu, QObject* sender)>;

/// Registers (or, with an empty function, removes) the export of a menu handler name
/// ("BtInventoryReconciliationExcelClick", ...).
void RegisterMenuExport(const QString& handlerName, TMenuExport run);
bool HasMenuExport(const QString& handlerName);
/// Runs the export of the name; false, doing nothing, when none is registered.
bool RunMenuExport(const QString& handlerName, QWidget* menu, QObject* sender);
QStringList RegisteredMenuExports();

/// Closes and deletes a file an export is writing and says so; true when one was running.
using TAbortExportingFiles = std::function<bool()>;
void RegisterAbortExportingFiles(TAbortExportingFiles hook);
/// The registered hook's answer; false while none is registered.
bool AbortExportingFiles();

/// Empties the registry (tests).
void ClearMenuExports();
