// postprint_gallery: the ticket's printing road for a person at the screen.  Starts a
// thinserver on a fresh demo database and the program as it ships: its login window, the
// warehouse menu after the login, and the order desk from the menu's buttons.
//
//   postprint_gallery [--smtp-port N] [--state FILE] [--ask FILE] [--work DIR]
//
// --smtp-port: the mail settings point at a local SMTP server on that port (user clerk,
// password secret, PLAIN login); --state and --ask: the road's probe (RoadProbe.h) answers
// the requests written to the ask file in the state file; --work: settings and written
// tickets go there (a temporary folder otherwise).  Printing goes to the default printer
// of the CUPS server the environment names.

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "RoadProbe.h"
#include "ThinNet/ThinSessionUi.h"
#include "app/AppLayer.h"
#include "app/FormRegistry.h"
#include "app/FormStyling.h"
#include "app/PrintPreview.h"
#include "app/PrintingWiring.h"
#include "app/QVNLogin.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "desks/Registration.h"
#include "exports/Registration.h"
#include "masterdata/Registration.h"
#include "menu/Registration.h"
#include "support/TestServer.h"

namespace {

QString Arg(const QStringList& args, const char* name)
{
    const int at = int(args.indexOf(QString::fromLatin1(name)));
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
}

// The demo's listed delivery ticket the road prints (Nisku, Prairie Fluids).
constexpr int kTicket = 1003;

volatile std::sig_atomic_t StopAsked = 0;

}  // namespace

int main(int argc, char** argv)
{
    SetUsFormats();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QVN"));
    QApplication::setApplicationDisplayName(QStringLiteral("QVN"));
    QApplication::setQuitOnLastWindowClosed(false);
    ApplyProgramFonts();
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

    // The program's own wiring and layers, as its main() has them.
    InstallPrintingHooks();
    RegisterAppLayer();
    RegisterMasterDataLayer();
    RegisterMenuLayer();
    RegisterDeskLayer();
    RegisterExportsLayer();
    TRoadProbe probe(Arg(args, "--state"), Arg(args, "--ask"), kTicket);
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
