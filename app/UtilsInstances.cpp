// Finding the other running copies of the program.  Each copy listens on a local socket
// in one folder of the user's runtime directory; a copy counts the sockets that answer.

#include "app/MyMessages.h"
#include "app/Utils.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QWidget>

namespace {

QString& FolderOverride()
{
    static QString folder;
    return folder;
}

// Brings this copy's windows forward when another copy asks.
class TInstanceServer : public QObject {
public:
    QLocalServer Server;
    QString Path;

    TInstanceServer()
    {
        connect(&Server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* peer = Server.nextPendingConnection()) {
                connect(peer, &QLocalSocket::readyRead, peer, [peer] {
                    if (peer->readAll().contains("RAISE"))
                        RaiseOwnWindows();
                });
                connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            }
        });
    }

    static void RaiseOwnWindows()
    {
        QWidget* target = QApplication::activeModalWidget();
        if (!target)
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() || w->isMinimized()) {
                    target = w;
                    break;
                }
        if (!target)
            return;
        if (target->isMinimized())
            target->showNormal();
        target->raise();
        target->activateWindow();
    }
};

TInstanceServer* gServer = nullptr;

bool Register(const QString& folder)
{
    const QString path = folder + u'/' + QString::number(QCoreApplication::applicationPid());
    if (gServer && gServer->Path == path)
        return true;
    delete gServer;
    gServer = new TInstanceServer;
    QLocalServer::removeServer(path);
    if (!gServer->Server.listen(path)) {
        delete gServer;
        gServer = nullptr;
        return false;
    }
    gServer->Path = path;
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

}  // namespace

void SetInstanceFolder(const QString& folder)
{
    FolderOverride() = folder;
}

QString InstanceFolder()
{
    if (!FolderOverride().isEmpty())
        return FolderOverride();
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    // Copies of the same program meet by its title, as windows would by their caption.
    QString title = QGuiApplication::applicationDisplayName();
    title.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    return base + QStringLiteral("/zandor-") + title;
}

int FocusOtherZandorApplication(bool bringForward)
{
    const QString folder = InstanceFolder();
    if (!QDir().mkpath(folder) || !Register(folder)) {
        ShowMessageBox(QStringLiteral("Error: Could not obtain process window hook from system."),
                       mtCustom, mbOK, 0);
        return 0;
    }
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    int found = 1;  // this copy
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        const QString path = dir.absoluteFilePath(name);
        if (path == gServer->Path)
            continue;
        QLocalSocket peer;
        peer.connectToServer(path);
        if (!peer.waitForConnected(500)) {
            // A copy that ended without cleaning up leaves its socket behind.
            if (peer.error() == QLocalSocket::ConnectionRefusedError ||
                peer.error() == QLocalSocket::ServerNotFoundError)
                QFile::remove(path);
            continue;
        }
        ++found;
        if (bringForward) {
            peer.write("RAISE\n");
            peer.waitForBytesWritten(500);
        }
        peer.disconnectFromServer();
        if (peer.state() != QLocalSocket::UnconnectedState)
            peer.waitForDisconnected(500);
    }
    return found;
}
