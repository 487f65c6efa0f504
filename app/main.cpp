// Start-up: fixed US formats, the report windows, the long-lived forms in their order
// through the form registry (the later layers register theirs here), the login window as
// the main window, and the message loop.  The process ends through TerminateApplication.

#include "app/AppLayer.h"
#include "app/DM.h"
#include "app/FormRegistry.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/PrintDialog.h"
#include "app/PrintPreview.h"
#include "app/QVNLogin.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "platform/os/HeapTuning.h"
#include "platform/ui/UnhandledErrors.h"

#include <QApplication>

#include <cstdlib>

#include "app/PrintingWiring.h"
#include "desks/Registration.h"
#include "exports/Registration.h"
#include "masterdata/Registration.h"
#include "menu/Registration.h"

int main(int argc, char** argv)
{
    TuneProcessHeap();
    SetUsFormats();
    TGuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QVN"));
    QApplication::setApplicationDisplayName(QStringLiteral("QVN"));
    QApplication::setQuitOnLastWindowClosed(false);  // the login window ends the process itself
    ApplyProgramFonts();
    // Every form reads and writes the settings store: without it the program cannot run.
    if (const QString message = SettingsWriteTestMessage(); !message.isEmpty()) {
        ShowMessageBox(message, mtError, mbOK);
        return 1;
    }
    InstallReportWindows();
    InstallPrintingHooks();

    RegisterAppLayer();
    RegisterMasterDataLayer();
    RegisterMenuLayer();
    RegisterDeskLayer();
    RegisterExportsLayer();
    CreateStartupForms(&app);
    if (!QVN_LoginForm)
        return 1;
    QVN_LoginForm->show();
    const int rc = app.exec();
    QVN_LoginForm->TerminateApplication();
    return rc;
}
