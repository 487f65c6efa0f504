/*
 * Holds a logind sleep lock over a bus connection of its own. Acquire drops what was held,
 * connects, subscribes to the sleep signal and sends the Inhibit call without waiting; the answer
 * arrives through the event loop and ends in LockHeld or Failed. Release, which Acquire and the
 * destructor also run, resets the request number so that a late answer is dropped.
 */
#include "platform/os/SleepInhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace qvn::os {

namespace {
const QString Service = QStringLiteral("org.freedesktop.login1");
const QString Path = QStringLiteral("/org/freedesktop/login1");
const QString Manager = QStringLiteral("org.freedesktop.login1.Manager");
}  // namespace

TSleepInhibitor::TSleepInhibitor(QObject* parent) : QObject(parent) {}

TSleepInhibitor::~TSleepInhibitor() { Release(); }

QString TSleepInhibitor::SystemBusAddress()
{
    const QString set = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    return set.isEmpty() ? QStringLiteral("unix:path=/run/dbus/system_bus_socket") : set;
}

bool TSleepInhibitor::Acquire(const QString& who, const QString& why)
{
    Release();
    // Shared by all instances and counted from 1, so connection names do not repeat within the
    // process and 0 matches no request.
    static quint64 requests = 0;
    FRequest = ++requests;
    // A connection of its own, made afresh: the bus may have come or gone since the last.
    FConnectionName = QStringLiteral("qvn-sleep-inhibitor-%1").arg(FRequest);
    QDBusConnection bus = QDBusConnection::connectToBus(SystemBusAddress(), FConnectionName);
    if (!bus.isConnected()) {
        FError = "no system bus at " + SystemBusAddress() + ": " + bus.lastError().message();
        // Undoes the half-made attempt; FError stays as just set, since Release does not touch it.
        Release();
        return false;
    }
    bus.connect(Service, Path, Manager, QStringLiteral("PrepareForSleep"), this, SLOT(OnPrepareForSleep(bool)));
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Manager, QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << who << why << QStringLiteral("block");
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    // Captured by value: if request 1 is replaced by request 2, the answer to 1 finds FRequest at
    // 2 and is ignored.
    const quint64 request = FRequest;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, request](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
        if (request != FRequest)
            return;  // released before the answer came: the lock closes with the reply
        if (reply.isError() || !reply.value().isValid()) {
            FError = reply.isError() ? reply.error().name() + ": " + reply.error().message()
                                     : QStringLiteral("logind gave no lock");
            emit Failed(FError);
            return;
        }
        FLock = reply.value();
        emit LockHeld();
    });
    return true;
}

void TSleepInhibitor::Release()
{
    FRequest = 0;
    FLock = QDBusUnixFileDescriptor();  // closing the descriptor gives the lock back
    // An empty name means no connection was made, so a second Release in a row skips this block.
    if (!FConnectionName.isEmpty()) {
        QDBusConnection bus(FConnectionName);
        bus.disconnect(Service, Path, Manager, QStringLiteral("PrepareForSleep"), this, SLOT(OnPrepareForSleep(bool)));
        QDBusConnection::disconnectFromBus(FConnectionName);
        FConnectionName.clear();
    }
}

void TSleepInhibitor::OnPrepareForSleep(bool start) { emit PrepareForSleep(start); }

}  // namespace qvn::os
