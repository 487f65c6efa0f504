// postprint_gallery: the ticket's printing road for a person at the screen.  Starts a
// thinserver on a fresh demo database and the program's own login window; after the login
// the test desk stands where the warehouse menu would.
//
//   postprint_gallery [--smtp-port N] [--state FILE] [--work DIR]
//
// --smtp-port: the mail settings point at a local SMTP server on that port (user clerk,
// password secret, PLAIN login); --state: the desk appends a JSON line after each action;
// --work: settings and written tickets go there (a temporary folder otherwise).  Printing
// goes to the default printer of the CUPS server the environment names.

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "TestDesk.h"
#include "ThinNet/ThinClientDataSet.h"
#include "ThinNet/ThinSessionUi.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormRegistry.h"
#include "app/Preview.h"
#include "app/PrintingWiring.h"
#include "app/PrintPreview.h"
#include "app/QVNLogin.h"
#include "app/ReportPrinting.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "platform/data/Field.h"
#include "support/TestServer.h"

namespace {

QString Arg(const QStringList& args, const char* name)
{
    const int at = int(args.indexOf(QString::fromLatin1(name)));
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
}

// The data module's ticket row for the preview's ticket buttons.
volatile std::sig_atomic_t StopAsked = 0;

}  // namespace

int main(int argc, char** argv)
{
    SetUsFormats();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QVN"));
    QApplication::setApplicationDisplayName(QStringLiteral("QVN"));
    QApplication::setQuitOnLastWindowClosed(false);
    InstallReportWindows();
    const QStringList args = app.arguments();

    QTemporaryDir scratch;
    QString work = Arg(args, "--work");
    if (work.isEmpty())
        work = scratch.path();
    QDir().mkpath(work + "/tickets");
    SetSettingsFile(work + "/settings.ini");

    TestServer server;
    if (!server.IsRunning()) {
        std::fprintf(stderr, "thinserver: %s\n", qPrintable(server.Error()));
        return 1;
    }
    // Every road out of the program stops the server first.
    SetTerminateProcessHook([&server](int code) {
        server.Stop();
        std::fflush(nullptr);
        std::_Exit(code);
    });
    // A script's kill ends the program the same way, never leaving the server behind.
    std::signal(SIGTERM, [](int) { StopAsked = 1; });
    std::signal(SIGINT, [](int) { StopAsked = 1; });
    QTimer stopWatch;
    QObject::connect(&stopWatch, &QTimer::timeout, [] {
        if (StopAsked)
            TerminateProcess(0);
    });
    stopWatch.start(100);
    LoopbackPortOverride = server.Port();
    WriteRegistryString("Server", "127.0.0.1");
    WriteRegistryString("PrintInColor", "T");
    WriteRegistryString("Tk_DTCopies", "3");
    WriteRegistryString("ZandorTicketsPath", work + "/tickets");
    const QString smtpPort = Arg(args, "--smtp-port");
    if (!smtpPort.isEmpty()) {
        // Mail by SMTP, as "Send Email via MS Outlook..." set to No.
        WriteRegistryString("SendEmailViaMSOutLook", "F");
        WriteRegistryString("ZandorSMTP", "127.0.0.1");
        WriteRegistryString("ZandorSMTPPort", smtpPort);
        WriteRegistryString("ZandorSMTPAuth", "1");
        WriteRegistryString("ZandorUserId", "clerk");
        WriteRegistryString("ZandorAuthPassword", "secret");
        WriteRegistryString("ZandorSenderAddress", "tickets@qvn.test");
        WriteRegistryString("Email_Address", "office@site.test");
    }

    // The program's own wiring of printing and preview.
    InstallPrintingHooks();

    const QString stateFile = Arg(args, "--state");
    RegisterStartupForm("TDM", [](QObject*) -> QObject* {
        new TDM();
        return nullptr;
    });
    RegisterStartupForm("TQVN_Login", [](QObject*) -> QObject* { return new TQVN_Login(); });
    RegisterStartupForm("TFUtils", [](QObject*) -> QObject* { return FUtils ? FUtils : new TFUtils(); });
    RegisterWarehouseMenu([stateFile](QWidget* owner) -> TFBase* {
        return new TTestDesk(owner, QVN_LoginForm->ThinClientSocket, stateFile);
    });
    CreateStartupForms(&app);
    if (!QVN_LoginForm)
        return 1;
    std::printf("SERVER 127.0.0.1:%d\n", int(server.Port()));
    std::fflush(stdout);
    QVN_LoginForm->show();
    const int rc = app.exec();
    QVN_LoginForm->TerminateApplication();
    return rc;
}
