#include "support/WidgetInput.h"

#include <QAbstractButton>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <utility>

namespace WidgetInput {

namespace {

// The window the window system would give the keyboard to now: the active one, else the
// top visible window (a closed box hands the keyboard back to the window beneath it).
QWidget* KeyboardWindow(QWidget* fallback)
{
    if (QWidget* w = QApplication::activeModalWidget(); w && w->isVisible()) return w;
    if (QWidget* w = QApplication::activeWindow(); w && w->isVisible()) return w;
    if (fallback && fallback->isVisible()) return fallback->window();
    return nullptr;
}

QWidget* KeyTarget(QWidget* window)
{
    if (!window) return nullptr;
    if (QWidget* f = QApplication::focusWidget(); f && f->window() == window && f->isVisible()) return f;
    if (QWidget* f = window->focusWidget(); f && f->isVisible()) return f;
    return window;
}

void Release(QPointer<QWidget> beneath, int key, Qt::KeyboardModifiers modifiers)
{
    QWidget* window = KeyboardWindow(beneath);
    if (window && !window->isActiveWindow()) QApplication::setActiveWindow(window);
    if (QWidget* target = KeyTarget(window)) QTest::keyRelease(target, Qt::Key(key), modifiers);
}

}  // namespace

void TypeIntoFocus(const QString& text)
{
    for (const QChar ch : text) {
        QWidget* target = QApplication::focusWidget();
        if (!target) target = QApplication::activeWindow();
        if (!target) return;
        QTest::keyClick(target, ch.toLatin1());
        QCoreApplication::processEvents();
    }
}

void SelectText(QWidget* lineEdit, int from, int length)
{
    auto* edit = qobject_cast<QLineEdit*>(lineEdit);
    if (!edit) edit = lineEdit->findChild<QLineEdit*>();
    Q_ASSERT(edit);
    Focus(edit);
    // Home, then Right to the start, then Shift+Right over the characters: the keys a
    // clerk uses, so the edit's own selection rules apply.
    QTest::keyClick(edit, Qt::Key_Home);
    for (int i = 0; i < from; ++i) QTest::keyClick(edit, Qt::Key_Right);
    for (int i = 0; i < length; ++i) QTest::keyClick(edit, Qt::Key_Right, Qt::ShiftModifier);
    QCoreApplication::processEvents();
}

void HoldKey(int key, int repeats, QWidget* beneath)
{
    QWidget* window = KeyboardWindow(nullptr);
    QWidget* target = KeyTarget(window);
    if (!target) return;
    QPointer<QWidget> back = beneath;
    if (!back && window->parentWidget()) back = window->parentWidget()->window();
    QTest::keyPress(target, Qt::Key(key));
    // Queued as the window system queues them: each comes with a later round of the
    // event loop, to the window that has the keyboard then.
    auto step = std::make_shared<std::function<void(int)>>();
    *step = [back, key, step](int left) {
        if (left <= 0) {
            Release(back, key, Qt::NoModifier);
            QTimer::singleShot(0, qApp, [step] { *step = nullptr; });  // the last use of itself
            return;
        }
        QWidget* w = KeyboardWindow(back);
        if (w && !w->isActiveWindow()) QApplication::setActiveWindow(w);
        if (QWidget* t = KeyTarget(w)) {
            const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
            QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, enter ? QStringLiteral("\r") : QString(), true);
            QApplication::sendEvent(t, &repeat);
        }
        QTimer::singleShot(0, qApp, [step, left] { (*step)(left - 1); });
    };
    QTimer::singleShot(0, qApp, [step, repeats] { (*step)(repeats); });
}

void PressKey(int key, Qt::KeyboardModifiers modifiers, QWidget* beneath)
{
    QWidget* window = KeyboardWindow(nullptr);
    QWidget* target = KeyTarget(window);
    if (!target) return;
    QPointer<QWidget> back = beneath;
    if (!back && window->parentWidget()) back = window->parentWidget()->window();
    // The release is queued as the window system queues it: it comes with the next round
    // of the event loop, to the window that has the keyboard then (a box the press opened,
    // whose loop runs before the press returns).
    QTimer::singleShot(0, qApp, [back, key, modifiers] { Release(back, key, modifiers); });
    QTest::keyPress(target, Qt::Key(key), modifiers);
}

TModalAnswerer::TModalAnswerer(int key, int times)
    : key_(key), left_(times), ignore_(QApplication::activeModalWidget()), beneath_(QApplication::activeWindow()),
      timer_(std::make_unique<QTimer>())
{
    // Polled, as a modal box runs its own event loop: the poll runs inside it.
    timer_->setInterval(5);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { poll(); });
    timer_->start();
}

TModalAnswerer::~TModalAnswerer() { timer_->stop(); }

void TModalAnswerer::poll()
{
    if (left_ <= 0) {
        timer_->stop();
        return;
    }
    QWidget* box = QApplication::activeModalWidget();
    if (!box || box == ignore_ || box == answering_ || !box->isVisible()) return;
    answering_ = box;
    QStringList said;
    for (QLabel* l : box->findChildren<QLabel*>())
        if (!l->text().isEmpty()) said << l->text();
    texts_ << said.join(u'\n');
    --left_;
    if (BeforeKey) BeforeKey(box);
    if (!box->isActiveWindow()) QApplication::setActiveWindow(box);
    const int repeats = std::exchange(Repeats, 0);
    if (repeats > 0) HoldKey(key_, repeats, beneath_);
    else PressKey(key_, Qt::NoModifier, beneath_);
}

QString AnswerBox(const std::function<void()>& act, int key)
{
    TModalAnswerer answer(key);
    act();
    QCoreApplication::processEvents();
    return answer.Texts().value(0);
}

}  // namespace WidgetInput
