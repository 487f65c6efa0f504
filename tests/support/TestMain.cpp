// The main of the test programs: windows run offscreen, with settings, documents and the
// runtime folder in a scratch home, never the real user's; what the tests asked to stop at
// the end (AtTestProgramEnd) stops while the application still exists. Built a second
// time with QVN_TEST_MAIN_CORE for the programs of the core, which have no windows.

#include "support/TestServer.h"

#include <gtest/gtest.h>

#ifdef QVN_TEST_MAIN_CORE
#include <QCoreApplication>
#else
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#endif

int main(int argc, char** argv)
{
#ifdef QVN_TEST_MAIN_CORE
    QCoreApplication app(argc, argv);
#else
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    QDir(home.path()).mkpath(QStringLiteral("Documents"));
    QApplication app(argc, argv);
    app.setApplicationDisplayName(QStringLiteral("QVN test"));
#endif
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    RunTestProgramEnd();
    return rc;
}
