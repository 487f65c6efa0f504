#pragma once
// Test stand-ins: an in-memory dataset with a change log and a fake apply, an answerer
// for the one-line input boxes, and a clean settings store per test.

#include "ThinNet/ThinCustomDataset.h"
#include "app/FBase.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "platform/data/DataError.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <functional>
#include <QTimer>
#include <gtest/gtest.h>

/// Rows in memory; every post or delete is logged until applied or cancelled.  Apply
/// copies the rows to Stored ("the server"), or raises FailText and keeps the log.
class TFakeCachedDataSet : public TThinDataSet {
public:
    explicit TFakeCachedDataSet(const QString& name)
    {
        Name = name;
        FastFields << "ID,3,0" << "NAME,1,40";
        AfterPost = [this](TDataSet*) { ++Pending; };
        AfterDelete = [this](TDataSet*) { ++Pending; };
    }
    void OpenEmpty()
    {
        Open();
        Snapshot = SaveToString();
        Stored = Snapshot;
    }
    bool HasPendingChanges() const { return Pending > 0; }
    void CancelPendingChanges()
    {
        LoadFromMemoryStream(Snapshot);
        Pending = 0;
    }
    void ApplyCachedUpdates(int kind, QString* errorText)
    {
        LastKind = kind;
        ++ApplyCalls;
        if (!FailText.isEmpty()) {
            if (DuringFailedApply) DuringFailedApply();
            if (errorText) *errorText = FailText;
            throw EDatabaseError(FailText);
        }
        Stored = Snapshot = SaveToString();
        Pending = 0;
    }
    QString StoredName(int id)
    {
        TThinDataSet copy;
        copy.LoadFromMemoryStream(Stored);
        copy.Open();
        return copy.Locate("ID", id, {}) ? copy.FieldByName("NAME")->AsString() : QString("<none>");
    }

    int Pending = 0;
    int ApplyCalls = 0;
    int LastKind = -1;
    QString FailText;
    std::function<void()> DuringFailedApply;  // what the socket's error handler does meanwhile
    QByteArray Snapshot, Stored;
};

/// Answers the next input box with a text; records what it asked.
struct TInputBoxAnswer {
    QString Caption, Prompt, Default;
    bool Asked = false;
    explicit TInputBoxAnswer(const QString& answer)
    {
        auto* timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [this, timer, answer] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dlg || dlg->objectName() != "InputBox") return;
            auto* edit = dlg->findChild<QLineEdit*>("InputBoxEdit");
            Caption = dlg->windowTitle();
            Prompt = dlg->findChild<QLabel*>()->text();
            Default = edit->text();
            Asked = true;
            edit->setText(answer);
            dlg->accept();
            timer->stop();
            timer->deleteLater();
        });
        timer->start();
    }
};

/// Each test starts with an empty settings store and a fresh program-wide state.
class BaseFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSettingsFile(FDir.filePath("settings.ini"));
        ScreenZoom = 100;
        InstanceNumber = 0;
        DeleteMode = false;
        SQLErrorRaised = false;
        LastShownServerError.clear();
        QVN_Login() = TQVN_Session();
        DataModuleDataSets().Clear();
        BaseFormServices() = TBaseFormServices();
        BaseFormServices().TerminateApplication = [this] { ++Terminated; };
    }
    void TearDown() override
    {
        DataModuleDataSets().Clear();
        SetSettingsFile(QString());
    }
    QTemporaryDir FDir;
    int Terminated = 0;
};
