// session_updatee PORT MARKER: logs in as CLERK with version 1.0 and runs until the
// program update replaces and restarts it.  Gives up after 60 s (exit 3).

#include "ThinNet/ThinClientSocket.h"

#include <QCoreApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().size() < 3)
        return 2;
    TThinClientSocket socket;
    socket.Port = app.arguments().at(1).toInt();
    socket.AutoLoginDlg = ltLoginNoDlg;
    socket.UserName = QStringLiteral("CLERK");
    socket.Password = QStringLiteral("CLERK");
    socket.ApplicationVersion = QStringLiteral("1.0");
    socket.Compression = acThinCompress;
    socket.OnLoginAttempt = [](TThinClientSocket&, bool, const QString&) {
        QCoreApplication::exit(4);  // logged in without an update: not what the test wants
    };
    if (!socket.ConnectToServer(true, false, false))
        return 2;
    QTimer::singleShot(60000, [] { QCoreApplication::exit(3); });
    return app.exec();
}
