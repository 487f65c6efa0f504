#pragma once
// The mail client the program keeps for its whole run: one message at a time,
// sent on a worker thread so that windows keep painting; its steps and the end
// come back as signals on the thread that owns the client.

#include <QObject>
#include <atomic>
#include <memory>
#include <thread>

#include "platform/mail/Smtp.h"

namespace qvn::mail {

class SmtpClient : public QObject {
    Q_OBJECT
public:
    explicit SmtpClient(QObject* parent = nullptr);
    /// Aborts a transfer still running and waits for its thread.
    ~SmtpClient() override;

    /// Starts sending; a transfer still running is aborted first (waiting up to
    /// about a second for its thread) and its signals are dropped.  Step and Done
    /// follow, Done exactly once.
    void Send(const SmtpServer& server, const SmtpMessage& message);
    /// Ends the running transfer; Done reports it as failed.
    void Abort();
    /// True from Send until Done has been emitted.
    bool Busy() const { return Running; }

signals:
    void Step(const qvn::mail::SmtpStep& step);
    void Done(bool ok, const QString& error);

private:
    void Join();

    std::thread Worker;
    std::shared_ptr<std::atomic<bool>> AbortFlag;
    quint64 Serial = 0;
    bool Running = false;
};

}  // namespace qvn::mail

Q_DECLARE_METATYPE(qvn::mail::SmtpStep)
