// The login window's picture: the splash pictures in turn from start to start, the logo
// file the user chose, and windows whose saved place is off every screen.

#include "app/FBase.h"
#include "app/MyMessages.h"
#include "app/QVNLogin.h"
#include "app/Session.h"
#include "app/Utils.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct TSplashSandbox {
    QTemporaryDir dir;
    TSplashSandbox()
    {
        SetSettingsFile(dir.filePath("settings.ini"));
        WriteRegistryString("PrintInColor", "T");
    }
    ~TSplashSandbox() { SetSettingsFile(QString()); }
};

struct TStart {
    int Number = 0;   // SplashImageNumber
    QString Shown;    // the object name of the picture shown
    QImage Picture;   // the window as it looks
    QColor UserNameEdit;  // the colour where the user name box is
};

// One start of the program as far as the login window showing itself.
TStart StartOnce(const QString& shotName = {})
{
    TQVN_Login login;
    login.show();
    QCoreApplication::processEvents();
    TStart s;
    s.Number = login.Session.SplashImageNumber;
    s.Shown = login.ShownSplashPicture() ? login.ShownSplashPicture()->objectName() : QString();
    s.Picture = login.grab().toImage();
    s.UserNameEdit = s.Picture.pixelColor(login.EUserName->mapTo(&login, QPoint(login.EUserName->width() - 4, 6)));
    const QString shots = qEnvironmentVariable("QVN_SHOT_DIR");
    if (!shots.isEmpty() && !shotName.isEmpty()) {
        QDir().mkpath(shots);
        s.Picture.save(QDir(shots).filePath(shotName + ".png"));
    }
    login.hide();
    return s;
}

}  // namespace

TEST(SplashPicture, EachStartShowsTheNextPicture)
{
    TSplashSandbox sandbox;
    QList<TStart> starts;
    for (int i = 0; i < 3; ++i)
        starts << StartOnce("splash_start" + QString::number(i + 1));
    // "Logo" starts empty: the first start shows the second picture.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(starts[i].Number, i + 2);
        EXPECT_EQ(starts[i].Shown, "ImageZandor" + QString::number(i + 2));
        ASSERT_FALSE(starts[i].Picture.isNull());
        EXPECT_EQ(starts[i].UserNameEdit, QColor(Qt::white)) << "the login box stands over the picture";
        for (int j = 0; j < i; ++j)
            EXPECT_NE(starts[i].Picture, starts[j].Picture) << "starts " << j + 1 << " and " << i + 1 << " look alike";
    }
    EXPECT_EQ(ReadRegistryString("Logo"), "3");

    const struct {
        const char* stored;
        int shown;
    } turns[] = {{"18", 1}, {"17", 19}, {"abc", 2}, {"-3", 18}, {"400", 3}};
    for (const auto& t : turns) {
        SCOPED_TRACE(t.stored);
        WriteRegistryString("Logo", t.stored);
        EXPECT_EQ(StartOnce().Number, t.shown);
    }
}

TEST(SplashPicture, TheChosenLogoShowsAtTheNextStart)
{
    TSplashSandbox sandbox;
    // A logo of the user's: a red field with a white bar.
    QImage logo(200, 100, QImage::Format_RGB32);
    logo.fill(QColor(200, 20, 20));
    QPainter(&logo).fillRect(0, 40, 200, 20, Qt::white);
    const QString file = sandbox.dir.filePath("logo.png");
    ASSERT_TRUE(logo.save(file));

    {
        TQVN_Login login;
        login.show();
        QCoreApplication::processEvents();
        int ended = 0;
        BaseFormServices().TerminateApplication = [&ended] { ++ended; };
        TMessageBoxRecorder boxes;
        login.TallyvaneLogoChosen(file);
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, "Updating Tallyvane Logo");
        EXPECT_EQ(ended, 1) << "the program ends to show it at the next start";
        login.hide();
    }
    const TStart next = StartOnce("splash_logo");
    EXPECT_EQ(next.Shown, "ImageZandor1");
    EXPECT_EQ(next.UserNameEdit, QColor(Qt::white)) << "the login box stands over the logo";
    // Stretched over the window: red above and below the bar, white in it, edge to edge.
    TQVN_Login login;
    login.show();
    QCoreApplication::processEvents();
    QLabel* shown = login.ShownSplashPicture();
    ASSERT_TRUE(shown);
    const QImage picture = shown->grab().toImage();
    const int w = picture.width(), h = picture.height();
    for (const QPoint p : {QPoint(2, 2), QPoint(w - 3, 2), QPoint(2, h - 3), QPoint(w - 3, h - 3)})
        EXPECT_EQ(picture.pixelColor(p), QColor(200, 20, 20)) << p.x() << "," << p.y();
    EXPECT_EQ(picture.pixelColor(w / 2, h / 2), QColor(Qt::white));
    login.hide();

    // A logo file that is gone, or is no picture, leaves the turns of the splash pictures.
    for (const QString& bad : {sandbox.dir.filePath("gone.png"), sandbox.dir.filePath("settings.ini")}) {
        WriteRegistryString("QVNLogo", bad);
        EXPECT_NE(StartOnce().Shown, "ImageZandor1");
    }
}

TEST(KeepOnDesktop, TableOfPlaces)
{
    const QList<QRect> two = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    const struct {
        const char* name;
        QRect frame;
        QList<QRect> screens;
        QPoint at;
    } cases[] = {
        {"inside stays", {100, 100, 800, 600}, two, {100, 100}},
        {"on the second screen stays", {2000, 50, 800, 600}, two, {2000, 50}},
        {"past the right edge", {3000, 100, 800, 600}, two, {2400, 100}},
        {"above and left", {-500, -300, 800, 600}, two, {0, 0}},
        {"below the second screen", {2000, 900, 800, 600}, two, {2000, 424}},
        {"second screen gone", {2500, 300, 800, 600}, {QRect(0, 0, 1920, 1080)}, {1120, 300}},
        {"far away", {40000, -9000, 800, 600}, {QRect(0, 0, 1920, 1080)}, {1120, 0}},
        {"larger than the screen keeps its left and top edge", {50, 50, 2000, 1200}, {QRect(0, 0, 1920, 1080)}, {0, 0}},
        {"screen not at the origin", {0, 0, 400, 300}, {QRect(-1280, 200, 1280, 800)}, {-400, 200}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeepOnDesktop(c.frame, c.screens), c.at) << c.name;
}

TEST(KeepOnDesktop, ASavedPlaceOffEveryScreenOpensOnTheScreen)
{
    TSplashSandbox sandbox;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QString leftName, topName;
    {
        TQVN_Login probe;  // the names the places are kept under for this copy
        leftName = PositionLeftName;
        topName = PositionTopName;
    }
    ASSERT_FALSE(leftName.isEmpty());
    const struct {
        int left, top;
    } saved[] = {{screen.right() + 3000, screen.top() + 10}, {-5000, -5000}, {screen.left() + 5, screen.bottom() + 800}};
    for (const auto& s : saved) {
        SCOPED_TRACE(QString("%1,%2").arg(s.left).arg(s.top).toStdString());
        WriteRegistryString(leftName, QString::number(s.left));
        WriteRegistryString(topName, QString::number(s.top));
        TQVN_Login login;
        login.show();
        QCoreApplication::processEvents();
        const QRect frame(login.pos(), login.frameGeometry().size());
        EXPECT_TRUE(screen.intersects(frame));
        EXPECT_GE(frame.left(), screen.left());
        EXPECT_GE(frame.top(), screen.top());
        if (frame.width() <= screen.width())
            EXPECT_LE(frame.right(), screen.right());
        login.hide();
    }
}
