/*
 * Runs each transfer on a worker thread that has its own copies of the settings and the message,
 * and queues steps and the result back to the thread that owns the client. Serial and Running are
 * touched only there, so they need no lock; the abort flag is what both threads share.
 */
#include "platform/mail/SmtpClient.h"

#include <QMetaObject>

namespace qvn::mail {

SmtpClient::SmtpClient(QObject* parent) : QObject(parent) { qRegisterMetaType<qvn::mail::SmtpStep>(); }

SmtpClient::~SmtpClient() {
    if (AbortFlag) AbortFlag->store(true);
    Join();
}

void SmtpClient::Join() {
    if (Worker.joinable()) Worker.join();
}

void SmtpClient::Abort() {
    if (AbortFlag) AbortFlag->store(true);
}

void SmtpClient::Send(const SmtpServer& server, const SmtpMessage& message) {
    if (Running) {
        Abort();
        Running = false;
    }
    // Needed even after Done: a finished thread stays joinable until joined, and assigning over a
    // joinable std::thread terminates the program.
    Join();
    const quint64 serial = ++Serial;
    AbortFlag = std::make_shared<std::atomic<bool>>(false);
    Running = true;
    // The queued calls carry the serial: a transfer that was replaced reports nothing.
    Worker = std::thread([serial, server, message, flag = AbortFlag, owner = this] {
        auto post = [&](auto fn) { QMetaObject::invokeMethod(owner, fn, Qt::QueuedConnection); };
        const SmtpResult r = SmtpTransfer(
            server, message,
            [&](const SmtpStep& s) {
                post([owner, serial, s] {
                    if (owner->Serial == serial && owner->Running) emit owner->Step(s);
                });
            },
            flag.get());
        post([owner, serial, r] {
            if (owner->Serial != serial || !owner->Running) return;
            owner->Running = false;
            emit owner->Done(r.Ok, r.Error);
        });
    });
}

}  // namespace qvn::mail
