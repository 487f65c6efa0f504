#pragma once
// The local SMTP server of the mail tests (smtp_sink.py beside this file) and a
// loopback listener that accepts connections and never answers.

#include <QDir>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

namespace mailtest {

/// Spins the event loop until cond holds or ms pass; returns cond().
bool WaitFor(const std::function<bool()>& cond, int ms);

class SmtpSink {
public:
    SmtpSink(const QString& user = "clerk", const QString& password = "secret");
    ~SmtpSink();
    bool Started() const { return Port > 0; }
    /// The n-th stored message (1-based), empty when it does not come within a few seconds.
    QJsonObject Message(int n, int waitMs = 10000) const;
    int Count() const;

    int Port = 0;
    QString StartError;

private:
    QTemporaryDir Folder;
    QProcess Process;
};

/// A socket that listens on loopback and never reads or writes: connections
/// complete in the kernel and then hear nothing.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    int Port = 0;

private:
    int Fd = -1;
};

/// A loopback port with nothing listening on it.
int DeadPort();

}  // namespace mailtest
