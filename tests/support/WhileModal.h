#pragma once
// Driving a modal window from a test while the code that opened it waits.

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

/// Runs `act` on the first modal window of type T once it is up (and `ready` holds, when
/// given), while `open` runs; the window is closed afterwards when `act` left it open
/// (twice: a form with list tabs goes back to its first tab on the first close).
template <class T>
bool WhileModal(const std::function<void()>& open, const std::function<void(T&)>& act,
                const std::function<bool(T&)>& ready = {})
{
    bool acted = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
        if (acted || !w || !w->isVisible() || (ready && !ready(*w))) return;
        acted = true;
        act(*w);
        for (int i = 0; i < 2 && w->isVisible(); ++i) w->close();
        // a window that refuses to close (changes pending) must not leave the road waiting
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) {
            ADD_FAILURE() << "the window did not close after the road's work";
            d->done(QDialog::Rejected);
        }
    });
    poll.start();
    open();
    return acted;
}
