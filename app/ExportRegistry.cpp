#include "app/ExportRegistry.h"

#include <QHash>

namespace {
QHash<QString, TMenuExport>& Exports()
{
    static QHash<QString, TMenuExport> exports;
    return exports;
}
TAbortExportingFiles& AbortHook()
{
    static TAbortExportingFiles hook;
    return hook;
}
// Handler names are compared as the menu's component names are: without case.
QString Key(const QString& name) { return name.toUpper(); }
}  // namespace

void RegisterMenuExport(const QString& handlerName, TMenuExport run)
{
    if (run)
        Exports().insert(Key(handlerName), std::move(run));
    else
        Exports().remove(Key(handlerName));
}

bool HasMenuExport(const QString& handlerName) { return Exports().contains(Key(handlerName)); }

bool RunMenuExport(const QString& handlerName, QWidget* menu, QObject* sender)
{
    // A copy: the export may re-register itself while it runs.
    const TMenuExport run = Exports().value(Key(handlerName));
    if (!run) return false;
    run(menu, sender);
    return true;
}

QStringList RegisteredMenuExports()
{
    QStringList names = Exports().keys();
    names.sort();
    return names;
}

void RegisterAbortExportingFiles(TAbortExportingFiles hook) { AbortHook() = std::move(hook); }

bool AbortExportingFiles() { return AbortHook() && AbortHook()(); }

void ClearMenuExports()
{
    Exports().clear();
    AbortHook() = nullptr;
}
