/*
 * Logs a socket in on a test server, running the event loop until the reply has come and no
 * request is pending, or the deadline passes.
 */
#include "support/LogInSocket.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

QString LogInSocket(TThinClientSocket& socket, const TestServer& server, const QString& user, bool* verified,
                    const QString& password)
{
    socket.Address = server.Host();
    socket.Port = server.Port();
    socket.AutoLoginDlg = ltLoginNoDlg;
    socket.UserName = user;
    socket.Password = password.isEmpty() ? user : password;
    bool answered = false, accepted = false;
    QString info;
    auto previous = socket.OnLoginAttempt;
    socket.OnLoginAttempt = [&](TThinClientSocket& s, bool ok, const QString& text) {
        answered = true;
        accepted = ok;
        info = text;
        if (previous)
            previous(s, ok, text);
    };
    // The handler is in place before this call, so an early reply is not missed.
    socket.Open();
    socket.WaitForConnected(10000);
    QDeadlineTimer deadline(10000);
    while ((!answered || socket.IsWaitingForReply()) && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    // The temporary handler refers to this function's locals, so it must come off before the
    // return.
    socket.OnLoginAttempt = previous;
    if (verified)
        *verified = accepted;
    return info;
}
