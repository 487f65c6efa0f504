/*
 * Sends real press and release events through NotifyGuarded to a button whose clicked handler
 * raises, once per row of a table. A row names what is raised, the message the control error
 * handler should get and the class the crash report should record. The report file grows from row
 * to row, so a running count of its entries tells whether a row wrote one. The message handler and
 * the standard paths' test mode are process-wide, and a scope guard puts them back on the way out.
 */
#include "platform/data/DataError.h"
#include "platform/ui/ControlErrors.h"
#include "platform/ui/UnhandledErrors.h"

#include <QFile>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// A click whose handler raises goes through the barrier as the program's event loop would
// send it: the program lives on, the message is shown once and the report names the button.
TEST(UnhandledErrors, AClickThatRaisesIsReportedShownAndSurvived)
{
    QStandardPaths::setTestModeEnabled(true);
    // A file left by an earlier run would put the count of entries ahead of reports.
    QFile::remove(CrashReportFileName());
    QStringList shown;
    SetControlErrorHandler([&shown](const QString& message) { shown << message; });
    // The file is removed while test mode is still on, because the mode decides which standard
    // paths are given.
    const auto unhook = qScopeGuard([] {
        SetControlErrorHandler(nullptr);
        QFile::remove(CrashReportFileName());
        QStandardPaths::setTestModeEnabled(false);
    });

    struct Case {
        const char* name;
        std::function<void()> raise;
        QString shown;        // empty: nothing shown, nothing written
        QString reportedAs;
    };
    const Case cases[] = {
        {"abort", [] { Abort(); }, {}, {}},
        {"database", [] { DatabaseError("Field 'QTY' not found"); }, "Field 'QTY' not found", "EDatabaseError"},
        {"convert", [] { throw EConvertError("'x' is not a valid integer value"); }, "'x' is not a valid integer value",
         "EConvertError"},
        {"std", [] { throw std::out_of_range("row 7 of 3"); }, "row 7 of 3", "std::out_of_range"},
        {"other", [] { throw 42; }, "Unknown error", "(unknown)"},
    };
    int reports = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        QPushButton button;
        button.setObjectName("BtPost");
        button.resize(80, 24);
        int clicks = 0;
        QObject::connect(&button, &QPushButton::clicked, [&] {
            ++clicks;
            c.raise();
        });
        const QPointF at(10, 10);
        QMouseEvent press(QEvent::MouseButtonPress, at, button.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
        QMouseEvent release(QEvent::MouseButtonRelease, at, button.mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
        // The press only arms the button; clicked is emitted by the release below, so that is the
        // event the report must name.
        NotifyGuarded(&button, &press, [&] { return qApp->QApplication::notify(&button, &press); });
        EXPECT_FALSE(NotifyGuarded(&button, &release, [&] { return qApp->QApplication::notify(&button, &release); }));
        EXPECT_EQ(clicks, 1);
        EXPECT_FALSE(button.isDown());

        QFile file(CrashReportFileName());
        const QString report = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        // For the abort row reports is still 0, and a file that cannot be opened reads as empty
        // text, which also counts 0.
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(shown.isEmpty());
            EXPECT_EQ(report.count("exception class"), reports);
            continue;
        }
        ++reports;
        EXPECT_EQ(shown, QStringList{c.shown});
        EXPECT_EQ(report.count("exception class"), reports) << report.toStdString();
        // Section -1 is the text after the last "date/time", so the entries of earlier rows cannot
        // satisfy the checks.
        const QString last = report.section("date/time", -1);
        EXPECT_TRUE(last.contains("exception class    : " + c.reportedAs)) << last.toStdString();
        EXPECT_TRUE(last.contains("exception message  : " + c.shown)) << last.toStdString();
        EXPECT_TRUE(last.contains("QPushButton \"BtPost\", event MouseButtonRelease")) << last.toStdString();
    }
}

}  // namespace
