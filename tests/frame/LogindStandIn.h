#pragma once
// logind as the program sees it, on a private bus the test starts: sleep locks handed out
// as logind does (one end of a pipe; the lock holds until every copy of that end is
// closed), and the PrepareForSleep signal.

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QProcess>
#include <QString>

#include <poll.h>
#include <unistd.h>

/// dbus-daemon with a session bus's rules, for this test alone.
class TPrivateBus {
public:
    ~TPrivateBus()
    {
        if (Daemon.state() != QProcess::NotRunning) {
            Daemon.kill();
            Daemon.waitForFinished(5000);
        }
    }
    /// False with Error() when dbus-daemon is missing or gives no address.
    bool Start()
    {
        Daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        if (!Daemon.waitForStarted(5000)) {
            Error = QStringLiteral("dbus-daemon did not start (package dbus-daemon): ") + Daemon.errorString();
            return false;
        }
        while (!Daemon.canReadLine() && Daemon.waitForReadyRead(10000)) {
        }
        Address = QString::fromUtf8(Daemon.readLine()).trimmed();
        if (Address.isEmpty()) Error = QStringLiteral("dbus-daemon gave no address");
        return !Address.isEmpty();
    }
    QProcess Daemon;
    QString Address, Error;
};

class TLogindStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    struct TLock {
        QString What, Who, Why, Mode;
        int ReadEnd = -1;
    };
    ~TLogindStandIn() override
    {
        for (const TLock& l : Locks) ::close(l.ReadEnd);
        QDBusConnection::disconnectFromBus(QStringLiteral("logind-stand-in"));
    }
    /// Takes logind's name on the bus.
    bool Register(const QString& address)
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("logind-stand-in"));
        return bus.isConnected() && bus.registerService(QStringLiteral("org.freedesktop.login1")) &&
               bus.registerObject(QStringLiteral("/org/freedesktop/login1"), this,
                                  QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
    }
    /// Whether the holder of lock i still keeps it.
    bool Held(int i) const
    {
        pollfd p{Locks.at(i).ReadEnd, POLLIN, 0};
        return ::poll(&p, 1, 0) == 0;  // the holder's end closed: hang-up
    }
    QList<TLock> Locks;

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode)
    {
        int ends[2];
        if (::pipe(ends) != 0) return {};
        Locks.append({what, who, why, mode, ends[0]});
        QDBusUnixFileDescriptor handed(ends[1]);  // a copy goes out with the reply
        ::close(ends[1]);
        return handed;
    }

signals:
    void PrepareForSleep(bool start);
};
