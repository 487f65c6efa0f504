// looks_gallery: the real login window and warehouse menu, logged in as a demo user.
//
//   looks_gallery --port N [--user NAME] [--shots FOLDER] [--settings FILE]
//
// The client dials the thinserver on 127.0.0.1:N; the password is the user name.  With
// --shots the login window, every message box met on the way and the warehouse menu
// (each of its visible tabs) are written as pictures and the program ends.

#include "app/AppLayer.h"
#include "app/DM.h"
#include "app/FBase.h"
#include "app/FormRegistry.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/PrintPreview.h"
#include "app/PrintingWiring.h"
#include "app/QVNLogin.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "masterdata/Registration.h"
#include "menu/Registration.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/PageControl.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

QString Arg(const QStringList& args, const char* name)
{
    const int at = int(args.indexOf(QString::fromLatin1(name)));
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
}

void Settle(int ms)
{
    QTimer t;
    t.setSingleShot(true);
    QEventLoop loop;
    QObject::connect(&t, &QTimer::timeout, &loop, &QEventLoop::quit);
    t.start(ms);
    loop.exec();
}

TFBase* ShownMenu()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String("FWarehousesMenu"))
            return qobject_cast<TFBase*>(w);
    return nullptr;
}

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
    InstallPrintingHooks();
    const QStringList args = app.arguments();
    const int port = Arg(args, "--port").toInt();
    if (port <= 0) {
        std::fprintf(stderr, "usage: looks_gallery --port N [--user NAME] [--shots FOLDER]\n");
        return 2;
    }
    QString user = Arg(args, "--user");
    if (user.isEmpty())
        user = QStringLiteral("CLERK");
    const QString shots = Arg(args, "--shots");
    QTemporaryDir scratch;
    const QString settings = Arg(args, "--settings");
    SetSettingsFile(settings.isEmpty() ? scratch.filePath("settings.ini") : settings);
    WriteRegistryString("Server", "127.0.0.1");
    if (ReadRegistryString("PrintInColor").isEmpty())
        WriteRegistryString("PrintInColor", "T");
    LoopbackPortOverride = port;

    int boxes = 0;
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        SetMessageBoxHook([&](TMessageDialog& d) {
            d.show();
            Settle(100);
            d.grab().save(QStringLiteral("%1/%2-box%3.png").arg(shots, user.toLower()).arg(++boxes));
            std::printf("BOX %s\n", qPrintable(d.Text().simplified()));
            return d.DefaultResult();
        });
    }

    RegisterAppLayer();
    RegisterMasterDataLayer();
    RegisterMenuLayer();
    CreateStartupForms(&app);
    if (!QVN_LoginForm)
        return 1;
    QVN_LoginForm->show();
    if (shots.isEmpty())
        return app.exec();

    Settle(500);
    QVN_LoginForm->grab().save(shots + "/login.png");
    // The first settings menu, open, as the login window shows it.
    if (QMenu* connection = QVN_LoginForm->MainMenu->findChild<QMenu*>(QStringLiteral("MenuConnection"))) {
        connection->popup(QVN_LoginForm->mapToGlobal(QPoint(0, QVN_LoginForm->MainMenu->height())));
        Settle(300);
        connection->grab().save(shots + "/login-menu.png");
        connection->hide();
    }
    QVN_LoginForm->EUserName->setText(user);
    QVN_LoginForm->EPassword->setText(user);
    // The menu runs modally inside the login's click: it is watched from a timer.
    QTimer watch;
    int waited = 0;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        TFBase* menu = ShownMenu();
        // The menu's own modal loop runs only once its showing has finished: pictures taken
        // from a message pump inside the showing would hold it half built.
        if (!menu || QThread::currentThread()->loopLevel() < 2) {
            if ((waited += 100) > 30000) {
                std::fprintf(stderr, "no warehouse menu\n");
                std::fflush(nullptr);
                std::_Exit(1);
            }
            return;
        }
        watch.stop();
        Settle(800);
        const QString base = shots + "/menu-" + user.toLower();
        menu->grab().save(base + ".png");
        // Each tab the start tab offers, reached from the start tab as a user would.
        TPageControl* pages = menu->PageControl;
        const int start = pages->ActivePageIndex();
        QList<int> offered;
        for (int i = 0; i < pages->PageCount(); ++i)
            if (pages->Pages(i)->TabVisible() && i != start)
                offered << i;
        for (const int i : offered) {
            pages->UserSelect(i);
            Settle(400);
            menu->grab().save(QStringLiteral("%1-tab%2.png").arg(base).arg(i));
            menu->BtCloseClick();
            Settle(300);
        }
        // The print queue's page, reached through its button as a user would.
        pages->SetActivePageIndex(0);
        pages->UserSelect(0);
        Settle(300);
        if (auto* queue = menu->findChild<TColorSpeedButton*>(QStringLiteral("BtPrintQueue"));
            queue && queue->isVisible()) {
            queue->Click();
            Settle(400);
            menu->grab().save(base + "-queue.png");
            // The greeting's length on the narrowest header of the menu.
            menu->LComment2->setText(QStringLiteral("Good Afternoon %1    Wed 12/30/2026 12:59 PM    "
                                                    "Last Login: Wed 12/30/2026 12:58 PM").arg(user));
            menu->AdJustToolBar();
            Settle(200);
            menu->grab().save(base + "-queue-greeting.png");
        }
        std::printf("SHOTS %s\n", qPrintable(base));
        std::fflush(nullptr);
        std::_Exit(0);
    });
    watch.start(100);
    QTimer::singleShot(0, [] { QVN_LoginForm->BtNameClick(); });
    return app.exec();
}
