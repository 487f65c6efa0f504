#include "platform/ui/BoxKeys.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QSet>
#include <QTimer>

namespace {

// The keys held down in a running box; once it closes, the rest of them is swallowed.
class TBoxKeys : public QObject {
public:
    explicit TBoxKeys(QWidget* box) : FBox(box) {}
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        const QEvent::Type t = e->type();
        if (t == QEvent::MouseButtonPress) {
            if (!FBox) FHeld.clear();
            return false;
        }
        if (t != QEvent::KeyPress && t != QEvent::KeyRelease) return false;
        const auto* ke = static_cast<QKeyEvent*>(e);
        const int key = ke->key();
        if (FBox && !FBox->isVisible() && FHeld.size()) FBox = nullptr;  // closed, its loop not yet left
        if (FBox) {
            // Only the box's own keys count (a key travels up the parents: a set counts once).
            auto* w = qobject_cast<QWidget*>(watched);
            if (!w || w->window() != FBox || ke->isAutoRepeat()) return false;
            if (t == QEvent::KeyPress) FHeld.insert(key);
            else FHeld.remove(key);
            return false;
        }
        if (!FHeld.contains(key)) {
            if (t == QEvent::KeyPress && !ke->isAutoRepeat()) FHeld.clear();  // a new stroke
            return false;
        }
        if (!ke->isAutoRepeat()) {
            if (t == QEvent::KeyPress) {  // pressed anew: the box's stroke ended unseen
                FHeld.remove(key);
                return false;
            }
            FHeld.remove(key);
        }
        return true;
    }
    /// The box is gone: from now on the rest of its held keys is swallowed.
    void BoxClosed() { FBox = nullptr; }
    bool Done() const { return !FBox && FHeld.isEmpty(); }

private:
    QPointer<QWidget> FBox;
    QSet<int> FHeld;
};

}  // namespace

int ExecBox(QDialog& box)
{
    auto* keys = new TBoxKeys(&box);
    keys->setParent(qApp);
    qApp->installEventFilter(keys);
    const int result = box.exec();
    keys->BoxClosed();
    if (keys->Done()) {
        delete keys;
    } else {
        // Removed once what is left of the key has come (or a new stroke began).
        auto* check = new QTimer(keys);
        QObject::connect(check, &QTimer::timeout, keys, [keys] {
            if (keys->Done()) keys->deleteLater();
        });
        check->start(100);
    }
    return result;
}
