// The tray icon's menu on either click, and minimising and restoring the program as a whole.

#include "app/FBase.h"
#include "app/QVNLogin.h"
#include "app/Session.h"
#include "app/Utils.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct TTraySandbox {
    QTemporaryDir dir;
    TTraySandbox()
    {
        SetSettingsFile(dir.filePath("settings.ini"));
        WriteRegistryString("PrintInColor", "T");
        ApplicationMinimized = false;
    }
    ~TTraySandbox()
    {
        ApplicationMinimized = false;
        SetSettingsFile(QString());
    }
};

}  // namespace

TEST(TrayIcon, EitherClickOpensTheMenuWithRestoreOnlyWhileMinimised)
{
    TTraySandbox sandbox;
    TQVN_Login login;
    login.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(login.TrayIcon);
    ASSERT_TRUE(login.TrayIconPopupMenu);
    EXPECT_EQ(login.TrayIconPopupMenu->objectName(), "TrayIconPopupMenu");
    EXPECT_EQ(login.TrayIcon->contextMenu(), nullptr) << "the program opens the menu itself, on a left click too";
    const struct {
        QSystemTrayIcon::ActivationReason reason;
        bool minimised;
        bool opens;
    } cases[] = {
        {QSystemTrayIcon::Trigger, false, true},     {QSystemTrayIcon::Context, false, true},
        {QSystemTrayIcon::Trigger, true, true},      {QSystemTrayIcon::Context, true, true},
        {QSystemTrayIcon::DoubleClick, false, false}, {QSystemTrayIcon::MiddleClick, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.reason) * 10 + c.minimised);
        ApplicationMinimized = c.minimised;
        emit login.TrayIcon->activated(c.reason);
        QCoreApplication::processEvents();
        EXPECT_EQ(login.TrayIconPopupMenu->isVisible(), c.opens);
        if (c.opens) {
            EXPECT_EQ(login.TrayIconPopupMenuContinue->isVisible(), c.minimised);
            EXPECT_TRUE(login.TrayIconPopupMenuTerminate->isVisible());
        }
        login.TrayIconPopupMenu->hide();
    }
}

TEST(MinimiseTheProgram, OneFormTakesTheOthersAlongAndBringsThemBack)
{
    TTraySandbox sandbox;
    TQVN_Login login;
    login.show();
    TFBase desk(QStringLiteral("FSomeDesk"), nullptr);
    desk.show();
    QCoreApplication::processEvents();

    desk.setWindowState(desk.windowState() | Qt::WindowMinimized);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ApplicationMinimized);
    EXPECT_TRUE(login.isMinimized()) << "the program goes to the task bar as a whole";
    EXPECT_TRUE(desk.isMinimized());

    login.setWindowState(login.windowState() & ~Qt::WindowMinimized);
    QCoreApplication::processEvents();
    EXPECT_FALSE(ApplicationMinimized);
    EXPECT_FALSE(login.isMinimized());
    EXPECT_FALSE(desk.isMinimized()) << "restoring one brings every window back";

    // The tray's "Restore QVN (Zandor)" does the same.
    login.setWindowState(login.windowState() | Qt::WindowMinimized);
    QCoreApplication::processEvents();
    ASSERT_TRUE(desk.isMinimized());
    login.TrayIconPopupMenuContinueClick();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ApplicationMinimized);
    EXPECT_FALSE(login.isMinimized());
    EXPECT_FALSE(desk.isMinimized());
}
