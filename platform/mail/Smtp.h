#pragma once
// Sending one message by SMTP on libcurl: the settings of the server, the message,
// and the transfer that reports each command and reply as it happens.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

namespace qvn::mail {

/// How the client logs in; the numbers are the stored setting's values.
enum class SmtpAuth { None = 0, Plain = 1, Login = 2, CramMd5 = 3 };

/// Whether the session is switched to TLS with STARTTLS.
enum class SmtpTls { Off, IfOffered, Required };

struct SmtpServer {
    QString Host;
    int Port = 25;
    SmtpAuth Auth = SmtpAuth::None;
    QString User;      ///< only sent when Auth is not None
    QString Password;  ///< never reported in steps or errors
    SmtpTls Tls = SmtpTls::Off;
    int ConnectTimeoutMs = 15000;
    int TransferTimeoutMs = 120000;  ///< the whole transfer, connect included
};

struct SmtpAttachment {
    QString Name;  ///< the file name the receiver sees
    QByteArray Data;
    QString ContentType = QStringLiteral("application/octet-stream");
};

/// One message.  The envelope (Sender, Recipients) is separate from the headers:
/// a Cc header does not make its address a recipient.
struct SmtpMessage {
    QString Sender;            ///< envelope sender (return path)
    QStringList Recipients;    ///< envelope recipients: the only addresses mailed
    QString FromName;          ///< display name of the From header
    QString FromAddress;       ///< address of the From header; Sender when empty
    QString To;                ///< To header text
    QString Cc;                ///< Cc header text, left out when empty
    QString Subject;
    QStringList BodyLines;
    QList<SmtpAttachment> Attachments;
};

/// The commands of a session, numbered as the application's request chain counts them.
enum class SmtpRequest {
    Connect = 0,
    Helo = 1,
    MailFrom = 2,
    RcptTo = 4,
    Data = 5,
    Quit = 6,
    Ehlo = 10,
    Auth = 11,
    StartTls = 12,
    Other = 99
};

/// A finished request: the command sent (an AUTH exchange masked), the server's
/// reply and its code.  Error is the reply code when it is 400 or more, else 0.
struct SmtpStep {
    SmtpRequest Request = SmtpRequest::Other;
    QString Command;
    QString Reply;
    int ReplyCode = 0;
    int Error = 0;
};

struct SmtpResult {
    bool Ok = false;
    QString Error;  ///< what failed, with the server's last reply when there was one
};

/// The stored port text read as a number; 25 when it is not a port number.
int SmtpPortFromText(const QString& text);
/// The stored authentication setting (0..3) read as a kind; None when not one of them.
SmtpAuth SmtpAuthFromText(const QString& text);
/// A header value with CR and LF removed, so that it cannot start a header of its own.
QString CleanHeaderValue(const QString& text);
/// Reads a file as an attachment named after it; false with error set when it cannot.
bool LoadAttachment(const QString& path, SmtpAttachment* out, QString* error);

/// The message as it goes on the wire after DATA (headers, MIME parts), CRLF lines.
QByteArray ComposeMessage(const SmtpMessage& message);

/// Runs one SMTP session on the calling thread: connect, log in, send, quit.
/// onStep is called for each finished request; abort, when set to true from
/// another thread, ends the transfer with an error.
SmtpResult SmtpTransfer(const SmtpServer& server, const SmtpMessage& message,
                        const std::function<void(const SmtpStep&)>& onStep = {},
                        const std::atomic<bool>* abort = nullptr);

}  // namespace qvn::mail
