#include "app/CenteredDialogs.h"
#include "app/InputDate.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/Utils.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

template <class T>
T* WaitForModal(int ms = 3000)
{
    for (int waited = 0; waited < ms; waited += 20) {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget()))
            return w;
        QTest::qWait(20);
    }
    return nullptr;
}

}  // namespace

TEST(InputDate, EnterTakesTheDateEscapeKeepsTheStart)
{
    struct Case { const char* name; int action; const char* want; };
    // 0 Enter, 1 Escape, 2 "X", 3 title click then Enter
    const Case cases[] = {
        {"Enter", 0, "03/15/24"}, {"Escape", 1, "03/01/24"}, {"X button", 2, "03/15/24"},
        {"title click resets", 3, "03/01/24"},
    };
    for (const Case& c : cases) {
        QPointer<TFInputDate> d = new TFInputDate;
        d->TitleTicket_ID->setText("DT0000123456");
        d->TitleDate->setText("Date Completed");
        d->MyMonthCalendar->setSelectedDate(QDate(2024, 3, 1));
        QTimer::singleShot(0, [&] {
            ASSERT_EQ(QVN_Login().InputDateText, "03/01/24") << "starting date on show";
            d->MyMonthCalendar->setSelectedDate(QDate(2024, 3, 15));
            switch (c.action) {
            case 0: QTest::keyClick(d.data(), Qt::Key_Return); break;
            case 1: QTest::keyClick(d.data(), Qt::Key_Escape); break;
            case 2: d->SpeedButton2->click(); break;
            case 3:
                QTest::mouseClick(d->TitleDate, Qt::LeftButton);
                EXPECT_EQ(d->MyMonthCalendar->selectedDate(), QDate(2024, 3, 1));
                QTest::keyClick(d.data(), Qt::Key_Return);
                break;
            }
        });
        d->exec();
        EXPECT_EQ(QVN_Login().InputDateText, c.want) << c.name;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(d.isNull()) << c.name << ": dialog not freed on close";
    }
}

TEST(FolderDialog, ChoosesFoldersWithOrWithoutNewFolderButton)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("pick/me");
    for (bool allowNew : {true, false}) {
        bool buttonShown = !allowNew;
        QTimer::singleShot(0, [&] {
            auto* d = WaitForModal<QFileDialog>();
            ASSERT_NE(d, nullptr);
            EXPECT_TRUE(d->testOption(QFileDialog::ShowDirsOnly));
            auto* nf = d->findChild<QToolButton*>("newFolderButton");
            buttonShown = nf && nf->isVisible() && nf->isEnabled();
            d->setDirectory(dir.path() + "/pick");
            d->selectFile(dir.path() + "/pick/me");
            static_cast<QDialog*>(d)->accept();
        });
        const QString got = BrowseForFolderDialog("Logo Folder", dir.path(), allowNew);
        EXPECT_EQ(got, dir.path() + "/pick/me");
        EXPECT_EQ(buttonShown, allowNew);
    }
    QTimer::singleShot(0, [] {
        if (auto* d = WaitForModal<QFileDialog>())
            d->reject();
    });
    EXPECT_EQ(BrowseForFolderDialog("Logo Folder", dir.path(), true), QString());
}

TEST(CenteredDialog, CentredOnItsFormOrTheScreen)
{
    QWidget form;
    form.setGeometry(100, 100, 800, 600);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    for (QWidget* owner : {&form, static_cast<QWidget*>(nullptr)}) {
        QDialog dialog;
        dialog.resize(200, 100);
        QPoint centre;
        QTimer::singleShot(0, [&] {
            auto* d = WaitForModal<QDialog>();
            ASSERT_NE(d, nullptr);
            centre = d->frameGeometry().center();
            d->accept();
        });
        EXPECT_TRUE(ExecuteDialogCentered(&dialog, owner));
        const QPoint want = owner ? owner->frameGeometry().center()
                                  : QGuiApplication::primaryScreen()->geometry().center();
        EXPECT_LE((centre - want).manhattanLength(), 2) << (owner ? "form" : "screen");
    }
    QFileDialog files;
    QTimer::singleShot(0, [] {
        if (auto* d = WaitForModal<QFileDialog>())
            d->reject();
    });
    EXPECT_FALSE(ExecuteDialogCentered(&files, &form));

    // A dialog that frees itself on close (as the memo dialog does) is gone on return.
    QPointer<QDialog> selfFreeing = new QDialog;
    selfFreeing->setAttribute(Qt::WA_DeleteOnClose);
    QTimer::singleShot(0, [] {
        if (auto* d = WaitForModal<QDialog>())
            d->reject();
    });
    EXPECT_FALSE(ExecuteDialogCentered(selfFreeing, &form));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(selfFreeing.isNull());
}

TEST(UtilsForm, ButtonsAnswerYesAndNo)
{
    TFUtils f;
    EXPECT_EQ(f.windowTitle(), "Confirmation");
    EXPECT_EQ(f.Message->text(), "Utilities Only");
    struct Case { QPushButton* button; int result; };
    for (Case c : {Case{f.BTYes, mrYes}, Case{f.BTOk, mrYes}, Case{f.BTNo, mrNo}}) {
        QTimer::singleShot(0, c.button, &QPushButton::click);
        EXPECT_EQ(f.exec(), c.result) << c.button->text().toStdString();
    }
}

TEST(Instances, TwoRunningCopiesFindEachOther)
{
    QTemporaryDir meet;
    SetInstanceFolder(meet.path());
    EXPECT_EQ(FocusOtherZandorApplication(false), 1) << "alone, this copy counts itself";

    QProcess peer;
    peer.start(QCoreApplication::applicationFilePath(), {"--peer-copy", meet.path()});
    ASSERT_TRUE(peer.waitForStarted());
    QByteArray out;
    for (int i = 0; i < 100 && !out.contains("READY"); ++i) {
        peer.waitForReadyRead(100);
        out += peer.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("READY")) << peer.readAllStandardError().toStdString();

    EXPECT_EQ(FocusOtherZandorApplication(false), 2);
    EXPECT_EQ(FocusOtherZandorApplication(true), 2);
    ASSERT_TRUE(peer.waitForFinished(10000));
    out += peer.readAllStandardOutput();
    EXPECT_TRUE(out.contains("RAISED")) << "the other copy did not come forward";
    EXPECT_EQ(peer.exitCode(), 0);

    // A copy that has ended is no longer counted, and its socket is cleared away.
    EXPECT_EQ(FocusOtherZandorApplication(false), 1);
    SetInstanceFolder(QString());
}

TEST(Instances, UnusableFolderIsReported)
{
    TMessageBoxRecorder rec;
    SetInstanceFolder("/proc/no-such-place/qvn");
    EXPECT_EQ(FocusOtherZandorApplication(false), 0);
    ASSERT_EQ(rec.Calls().size(), 1u);
    EXPECT_EQ(rec.Calls()[0].Text, "Error: Could not obtain process window hook from system.");
    SetInstanceFolder(QString());
}
