#pragma once
// The warehouse menu at its own size runs one report button, and the widgets that report
// shows must stand in the column beside the button panel: a column grown too wide for
// the menu pushes them under that panel.

#include <QCoreApplication>
#include <QString>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

inline void ExpectBesideButtonPanel(QWidget& menu, const QString& panelName, const std::function<void()>& runReport,
                                    const std::vector<QWidget*>& shown)
{
    menu.resize(680, 612);  // the menu's own size: the report column beside the buttons is narrow
    QCoreApplication::processEvents();
    runReport();
    QCoreApplication::processEvents();
    auto* buttons = menu.findChild<QWidget*>(panelName);
    ASSERT_NE(buttons, nullptr) << panelName.toStdString();
    const int buttonsRight = buttons->mapTo(&menu, QPoint(buttons->width(), 0)).x();
    for (QWidget* w : shown) {
        ASSERT_TRUE(w->isVisibleTo(&menu)) << w->objectName().toStdString();
        EXPECT_GE(w->mapTo(&menu, QPoint(0, 0)).x(), buttonsRight) << w->objectName().toStdString() << " lies under the buttons";
    }
}
