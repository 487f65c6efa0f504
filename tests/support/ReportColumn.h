#pragma once
// The warehouse menu at its own size runs one report button, and the widgets that report
// shows must be in sight: beside the button panel, or in front of its sub buttons, never
// under the panel nor over its main buttons.

#include <QCoreApplication>
#include <QRect>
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
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    auto* buttons = menu.findChild<QWidget*>(panelName);
    ASSERT_NE(buttons, nullptr) << panelName.toStdString();
    QWidget* mains = nullptr;
    for (QWidget* w : buttons->findChildren<QWidget*>())
        if (w->objectName().endsWith(QLatin1String("MainButtons"))) mains = w;
    ASSERT_NE(mains, nullptr) << "the main buttons of " << panelName.toStdString();
    const QRect mainsRect(mains->mapTo(&menu, QPoint(0, 0)), mains->size());
    for (QWidget* w : shown) {
        ASSERT_TRUE(w->isVisibleTo(&menu)) << w->objectName().toStdString();
        EXPECT_FALSE(QRect(w->mapTo(&menu, QPoint(0, 0)), w->size()).intersects(mainsRect))
            << w->objectName().toStdString() << " covers the main buttons";
        const QPoint middle = w->mapTo(&menu, w->rect().center());
        QWidget* seen = menu.childAt(middle);
        EXPECT_TRUE(seen == w || w->isAncestorOf(seen)) << w->objectName().toStdString() << " lies under the buttons";
    }
}
