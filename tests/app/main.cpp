// test_app: widgets run offscreen.  With "--peer-copy <folder>" the program plays a
// second running copy for the instance-finder test instead of running tests.

#include "app/Utils.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <cstdio>

namespace {

int RunPeerCopy(const QString& folder)
{
    // A minimised window: only a request to come forward shows it normally again.
    QWidget window;
    window.setWindowTitle(QStringLiteral("peer"));
    window.showMinimized();
    SetInstanceFolder(folder);
    FocusOtherZandorApplication(false);  // registers this copy
    std::printf("READY\n");
    std::fflush(stdout);
    QTimer watch;
    int waited = 0;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!window.isMinimized()) {
            std::printf("RAISED\n");
            std::fflush(stdout);
            QApplication::exit(0);
        } else if ((waited += 20) > 15000) {
            QApplication::exit(2);
        }
    });
    watch.start(20);
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Documents and config folders of a scratch home, never the real user's.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    QDir(home.path()).mkpath(QStringLiteral("Documents"));

    QApplication app(argc, argv);
    app.setApplicationDisplayName(QStringLiteral("QVN test"));
    const QStringList args = app.arguments();
    const int at = int(args.indexOf(QStringLiteral("--peer-copy")));
    if (at >= 0 && at + 1 < args.size())
        return RunPeerCopy(args.at(at + 1));

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
