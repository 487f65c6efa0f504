// test_baseform: windows run offscreen in a scratch home (settings store, documents).

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Points HOME and the XDG directories at a temporary directory before QApplication exists, because
// Qt takes its platform and paths from the environment, then runs the GoogleTest cases with the
// application object alive.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    QDir(home.path()).mkpath(QStringLiteral("Documents"));
    QApplication app(argc, argv);
    app.setApplicationDisplayName(QStringLiteral("QVN test"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
