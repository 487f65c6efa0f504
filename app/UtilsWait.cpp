// The wait state around server calls and the handler guard.

#include "app/Utils.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <set>
#include <utility>

namespace {

bool IsInputEvent(QEvent::Type t)
{
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

// Swallows this program's input while installed on the application; nothing outside
// the program is touched.
class TInputSwallower : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (!IsInputEvent(e->type()))
            return false;
        Swallowed = true;
        return true;
    }
    bool Swallowed = false;
};

class TWaitState {
public:
    TWaitState()
    {
        TimerWaiting.setSingleShot(true);
        QObject::connect(&TimerWaiting, &QTimer::timeout, [] { EndWait(); });
    }
    QTimer TimerWaiting;
    TInputSwallower Filter;
    bool FilterInstalled = false;
    bool CursorSet = false;
    bool On = false;
};

TWaitState& Wait()
{
    static TWaitState* state = new TWaitState;  // lives to the end of the run
    return *state;
}

void InstallFilter(bool on)
{
    TWaitState& w = Wait();
    if (!qApp || w.FilterInstalled == on)
        return;
    if (on)
        qApp->installEventFilter(&w.Filter);
    else
        qApp->removeEventFilter(&w.Filter);
    w.FilterInstalled = on;
}

// A release swallowed during the wait would leave a button drawn pressed.  Only then are
// the buttons looked over: the walk visits every widget of the program.
void ReleasePressedButtons(bool swallowed)
{
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    if (!swallowed)
        return;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isDown() && !b->isCheckable())
            b->setDown(false);
}

std::set<std::pair<const void*, std::string>>& Running()
{
    static std::set<std::pair<const void*, std::string>> running;
    return running;
}

}  // namespace

void FlushInputMessages()
{
    InstallFilter(true);
    QCoreApplication::processEvents();
    // The wait may have ended while events ran (its 200 ms timer): the filter follows the
    // state as it is now, or input would stay swallowed with no wait left to end.
    InstallFilter(Wait().On);
}

void BeginWait()
{
    TWaitState& w = Wait();
    if (w.On)
        return;
    w.On = true;
    w.TimerWaiting.setInterval(200);
    FlushInputMessages();
    InstallFilter(true);
    if (!QApplication::overrideCursor() || QApplication::overrideCursor()->shape() != Qt::WaitCursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        w.CursorSet = true;
    }
    QCoreApplication::processEvents();
    w.TimerWaiting.start();
}

void EndWait()
{
    TWaitState& w = Wait();
    if (w.On) {
        w.On = false;
        w.TimerWaiting.stop();
        InstallFilter(false);
        if (w.CursorSet) {
            QApplication::restoreOverrideCursor();
            w.CursorSet = false;
        }
        FlushInputMessages();
        ReleasePressedButtons(std::exchange(w.Filter.Swallowed, false));
    }
    QCoreApplication::processEvents();
}

bool WaitStateOn()
{
    return Wait().On;
}

THandlerGuard::THandlerGuard(const void* owner, const char* handler)
    : FOwner(owner), FHandler(handler)
{
    FEntered = Running().emplace(FOwner, std::string(FHandler)).second;
}

THandlerGuard::~THandlerGuard()
{
    if (FEntered)
        Running().erase({FOwner, std::string(FHandler)});
}
