#include "app/Utils.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A request that keeps its caller waiting while events (timers, and input unless the
// wait state holds it back) are processed, as the socket's wait loop does.
void LongRequest(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

TEST(WaitState, GuardRunsALongHandlerOnceWhenClickedTwice)
{
    struct Case { const char* name; bool guarded; QList<int> clicksAt; int runs; };
    const Case cases[] = {
        // The second click comes after the wait state's 200 ms: only the guard stops it.
        {"guarded, click after 200 ms", true, {300}, 1},
        {"unguarded, click after 200 ms", false, {300}, 2},
        // Inside the first 200 ms the wait state swallows the click by itself.
        {"unguarded, click within 200 ms", false, {80}, 1},
    };
    for (const Case& c : cases) {
        QWidget window;
        auto* button = new QPushButton("Print", &window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        int runs = 0;
        QObject::connect(button, &QPushButton::clicked, [&] {
            std::optional<THandlerGuard> guard;
            if (c.guarded) {
                guard.emplace(button, "BtPrintClick");
                if (!*guard)
                    return;
            }
            ++runs;
            BeginWait();
            LongRequest(500);
            EndWait();
        });
        for (int at : c.clicksAt)
            QTimer::singleShot(at, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::qWait(50);
        EXPECT_EQ(runs, c.runs) << c.name;
        EXPECT_FALSE(WaitStateOn()) << c.name;
    }
}

TEST(WaitState, GuardIsPerHandlerAndReleasedOnEveryExit)
{
    int a = 0, b = 0;
    {
        THandlerGuard first(&a, "Click");
        EXPECT_TRUE(first);
        EXPECT_FALSE(THandlerGuard(&a, "Click"));
        EXPECT_TRUE(THandlerGuard(&b, "Click")) << "another object's handler";
        EXPECT_TRUE(THandlerGuard(&a, "Other")) << "another handler of the object";
    }
    try {
        THandlerGuard g(&a, "Click");
        ASSERT_TRUE(g);
        throw 1;
    } catch (int) {
    }
    EXPECT_TRUE(THandlerGuard(&a, "Click")) << "guard kept after an exception";
}

TEST(WaitState, SwallowsInputOnlyWhileOnAndLetsPressedButtonsUp)
{
    QWidget window;
    auto* edit = new QLineEdit(&window);
    auto* button = new QPushButton("Go", &window);
    button->move(0, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    edit->setFocus();

    BeginWait();
    EXPECT_TRUE(WaitStateOn());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QTest::keyClicks(edit, "abc");
    EXPECT_EQ(edit->text(), "") << "typing went through during the wait";
    button->setDown(true);  // a press that began before the wait; its release is lost
    EndWait();
    EXPECT_FALSE(WaitStateOn());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(button->isDown());
    QTest::keyClicks(edit, "abc");
    EXPECT_EQ(edit->text(), "abc");

    // The wait ends by itself after 200 ms once events are processed.
    BeginWait();
    BeginWait();  // a second begin changes nothing
    QTest::qWait(300);
    EXPECT_FALSE(WaitStateOn());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EndWait();  // harmless when off
}

// A button held down through a wait in which nothing was swallowed is still the user's
// press: its release, when it comes, clicks it.
TEST(WaitState, AButtonHeldThroughAQuietWaitStillClicksOnItsRelease)
{
    QWidget window;
    auto* button = new QPushButton("Go", &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });

    QTest::mousePress(button, Qt::LeftButton);
    BeginWait();
    EndWait();
    EXPECT_TRUE(button->isDown());
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

// A form shown inside a wait flushes input; when the wait's 200 ms run out during that
// flush, input must flow again afterwards, not stay swallowed with no wait left to end.
TEST(WaitState, AWaitEndingDuringAFlushLeavesInputFlowing)
{
    QWidget window;
    auto* edit = new QLineEdit(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    edit->setFocus();

    BeginWait();
    QThread::msleep(250);  // the wait's timer is due and fires inside the flush
    FlushInputMessages();
    EXPECT_FALSE(WaitStateOn());
    QTest::keyClicks(edit, "12");
    EXPECT_EQ(edit->text(), "12") << "typing swallowed after the wait ended";
}
