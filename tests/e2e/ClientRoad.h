#pragma once
// What the roads through the real client share: a real thinserver, a settings file of
// the test's own, the program's end recorded instead of made, the menu layer
// registered, and a way to act inside the warehouse menu once it runs.

#include "ThinNet/ThinClientDataSet.h"
#include "app/DM.h"
#include "app/FBase.h"
#include "app/FormRegistry.h"
#include "app/MyMessages.h"
#include "app/QVNLogin.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "masterdata/Registration.h"
#include "menu/Registration.h"
#include "support/LogInSocket.h"
#include "support/RoadKind.h"
#include "support/TestServer.h"
#include "support/WhileModal.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

/// The connection a road's own checks read on: the database owner's while a road runs
/// (ClientRoad), a check being no request of the road's user.
inline std::function<TThinClientSocket*()> CheckSocket;

/// The first column of a SELECT the test sends itself, trimmed.
inline QStringList Column(const QString& sql)
{
    TThinClientDataSet q;
    q.Name = QStringLiteral("ThinScratch");
    TThinClientSocket* on = CheckSocket ? CheckSocket() : nullptr;
    q.SetThinClientSocket(on ? on : BaseFormSocket);
    q.SetSQLText(sql);
    q.Open();
    QStringList out;
    for (q.First(); q.Active() && !q.Eof(); q.Next()) out << q.Fields()[0]->AsString().trimmed();
    return out;
}

class ClientRoad : public ::testing::Test {
protected:
    // The program sets its fixed formats before any form exists.
    static void SetUpTestSuite() { SetUsFormats(); }
    void SetUp() override
    {
        ASSERT_TRUE(Server.IsRunning()) << Server.Error().toStdString();
        SetSettingsFile(FSettings.filePath("settings.ini"));
        WriteRegistryString("Server", "127.0.0.1");
        WriteRegistryString("PrintInColor", "T");
        LoopbackPortOverride = Server.Port();
        FOldTerminate = SetTerminateProcessHook([this](int code) { Terminated << code; });
        FOldBox = SetMessageBoxHook({});
        ClearFormRegistries();
        RegisterMasterDataLayer();
        RegisterMenuLayer();
        FDM = std::make_unique<TDM>();
        CheckSocket = [this] { return OwnerSocket(); };
    }
    void TearDown() override
    {
        CheckSocket = nullptr;
        FOwner.reset();
        SetMessageBoxHook(FOldBox);
        FDM.reset();
        ClearFormRegistries();
        SetTerminateProcessHook(FOldTerminate);
        LoopbackPortOverride = 0;
        SetSettingsFile(QString());
    }

    /// Logs `user` in through `login` (the demo's users have their name as password; ADMIN
    /// stands for the road's user, RoadLoginName) and
    /// runs `inMenu` once the warehouse menu runs its own event loop (its showing has run
    /// to its end); then the menu is closed.  False when the menu never ran.
    bool InMenu(TQVN_Login& login, const QString& user, const std::function<void(TFBase& menu)>& inMenu,
                const QString& password = QString())
    {
        bool ran = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            TFBase* menu = login.FWarehousesMenu.data();
            if (ran || !menu || !menu->isVisible() || QThread::currentThread()->loopLevel() < 1) return;
            ran = true;
            poll.stop();
            inMenu(*menu);
            if (login.FWarehousesMenu) login.FWarehousesMenu->done(QDialog::Rejected);
        });
        poll.start();
        const QString who = RoadLoginName(user);
        login.EUserName->setText(who);
        login.EPassword->setText(password.isEmpty() || who != user ? who : password);
        login.BtNameClick();
        return ran;
    }

    /// Sends and commits a statement of the road's own set-up as the database's owner, on a
    /// connection of its own: what a set-up writes is not the road's work, and the road's
    /// user (a road may log in as a clerk whatever its kind) may not write it.
    void AsOwner(const QString& sql)
    {
        TThinClientSocket* owner = OwnerSocket();
        ASSERT_TRUE(owner) << "the owner's set-up connection was refused";
        TThinClientDataSet exec;
        exec.Name = QStringLiteral("ThinOwnerSetUp");
        exec.SetThinClientSocket(owner);
        QString error;
        exec.ExecuteSQLText(sql, &error);
        if (error.isEmpty()) exec.ExecuteSQLText(QStringLiteral("COMMIT RETAIN"), &error);
        ASSERT_TRUE(error.isEmpty()) << "set-up refused: " << error.toStdString() << "\n  " << sql.toStdString();
    }

    TestServer Server;
    QList<int> Terminated;
    std::unique_ptr<TDM> FDM;

    /// The database owner's connection of the road's set-up and checks, logged in on first
    /// use; null when the login was refused.
    TThinClientSocket* OwnerSocket()
    {
        if (!FOwner) {
            auto owner = std::make_unique<TThinClientSocket>();
            bool verified = false;
            LogInSocket(*owner, Server, QStringLiteral("ADMIN"), &verified);
            if (!verified) return nullptr;
            FOwner = std::move(owner);
        }
        return FOwner.get();
    }

private:
    QTemporaryDir FSettings;
    std::unique_ptr<TThinClientSocket> FOwner;
    TTerminateProcessHook FOldTerminate;
    TMessageBoxHook FOldBox;
};
