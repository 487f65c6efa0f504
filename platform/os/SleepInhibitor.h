#pragma once
// A "sleep" inhibitor lock of logind (org.freedesktop.login1 on the system bus): while it
// is held the system refuses to suspend or hibernate for an ordinary request, and the
// signal that a sleep begins or ended arrives here.  The lock is the file descriptor logind
// hands out; closing it releases the lock.

#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

namespace qvn::os {

class TSleepInhibitor : public QObject {
    Q_OBJECT
public:
    explicit TSleepInhibitor(QObject* parent = nullptr);
    ~TSleepInhibitor() override;

    /// The system bus's address: DBUS_SYSTEM_BUS_ADDRESS when set, else the usual socket.
    static QString SystemBusAddress();

    /// Asks for the lock (mode "block") and listens for sleep signals.  False at once when
    /// the system bus cannot be reached (Error() says why); logind's answer comes later
    /// (LockHeld or Failed).
    bool Acquire(const QString& who, const QString& why);
    /// Gives the lock back and stops listening; a request still out is dropped when it comes.
    void Release();
    bool Held() const { return FLock.isValid(); }
    QString Error() const { return FError; }

signals:
    void LockHeld();
    void Failed(const QString& why);
    /// True when the system is about to sleep, false when it woke up.
    void PrepareForSleep(bool start);

private slots:
    void OnPrepareForSleep(bool start);

private:
    QString FConnectionName;
    QDBusUnixFileDescriptor FLock;
    QString FError;
    quint64 FRequest = 0;  // the request whose answer is awaited; 0 when none
};

}  // namespace qvn::os
