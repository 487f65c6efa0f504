// The server goes away while a user works in the warehouse menu, and comes back.  No
// anchor is known, so nothing reconnects: the program says so and ends, with no status
// bar left saying it is connected; the next start logs in to the server that came back.

#include "ClientRoad.h"

#include "ThinNet/ThinClientSocket.h"
#include "platform/ui/StatusBar.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

class ServerGone : public ClientRoad {};

TEST_F(ServerGone, TheProgramSaysSoAndEndsAndTheNextStartFindsItBack)
{
    struct Shown {
        QString text, loginStatus, loginServerLine, menuStatus;
    };
    QList<Shown> boxes;
    QString menuStatusBefore;
    {
        TQVN_Login login;
        SetMessageBoxHook([&](TMessageDialog& d) {
            TFBase* menu = login.FWarehousesMenu.data();
            boxes << Shown{d.Text(), login.StatusBar->PanelText(0), login.StatusBar->PanelText(1),
                           menu ? menu->StatusBar->PanelText(0) : QString()};
            return d.DefaultResult();
        });
        ASSERT_TRUE(InMenu(login, "CLERK", [&](TFBase& menu) {
            menuStatusBefore = menu.StatusBar->PanelText(0);
            Server.Stop();
            QDeadlineTimer deadline(20000);
            while (Terminated.isEmpty() && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // The process ends there; here the menu is closed in its stead.
        }));
        EXPECT_FALSE(login.ThinClientSocket->Active());
        SetMessageBoxHook({});
    }
    EXPECT_TRUE(menuStatusBefore.startsWith("Connected to Server")) << menuStatusBefore.toStdString();
    EXPECT_EQ(Terminated, QList<int>{0});
    ASSERT_EQ(boxes.size(), 1) << [&boxes] {
        QStringList texts;
        for (const Shown& b : boxes) texts << b.text;
        return texts.join(" / ").toStdString();
    }();
    EXPECT_TRUE(boxes[0].text.startsWith("Internet connectivity problems")) << boxes[0].text.toStdString();
    // While the user reads it, no status bar says the connection stands.
    EXPECT_EQ(boxes[0].loginStatus.toStdString(), "Disconnected from Server");
    EXPECT_EQ(boxes[0].loginServerLine.toStdString(), "Disconnected from server");
    EXPECT_EQ(boxes[0].menuStatus.toStdString(), "Disconnected from Server");

    // The server comes back; the user starts the program again and logs in.
    ASSERT_TRUE(Server.Start()) << Server.Error().toStdString();
    Terminated.clear();
    FDM = std::make_unique<TDM>();
    TQVN_Login again;
    EXPECT_TRUE(InMenu(again, "CLERK", [](TFBase&) {}));
    EXPECT_TRUE(Terminated.isEmpty());
    EXPECT_EQ(again.SessionsShown, 1);
}
