// Mailing a written report: by SMTP through the program's mail client (the request
// chain shown in the wait banner), or handed to the desktop's mail program.

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QLabel>
#include <QPointer>
#include <QScreen>

#include "app/AppError.h"
#include "app/MyMessages.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "platform/mail/MailHandoff.h"
#include "platform/mail/SmtpClient.h"

using qvn::mail::CleanHeaderValue;
using qvn::mail::HandoffResult;
using qvn::mail::HandOffToMailClient;
using qvn::mail::LoadAttachment;
using qvn::mail::SmtpAttachment;
using qvn::mail::SmtpAuthFromText;
using qvn::mail::SmtpMessage;
using qvn::mail::SmtpPortFromText;
using qvn::mail::SmtpRequest;
using qvn::mail::SmtpServer;
using qvn::mail::SmtpStep;

// 1 while a mail is under way, 0 when idle or sent, -1 after a failure. The step handler and
// MailBySmtp both write it, and MailBySmtp reads it at the end to decide whether to report an
// error.
int SmtpState = 0;
// First line of the banner, set by PrintOrEmailReport before the mail starts; progress is added
// below it.
QString SmtpStatusText;
// The latest banner text, kept even when no banner is on screen.
QString SmtpBannerText;

namespace {

// A setting that cannot be read comes back empty, so callers have one case to handle: an empty
// server name ends in the "missing" message, an empty sender address falls through to the next
// choice.
QString Stored(const QString& name)
{
    try {
        return ReadRegistryString(name);
    } catch (const EQvnError&) {
        return {};
    }
}

// The label has no parent and is deleted by FreeMailBanner; the QPointer then turns null, which is
// how ShowMailBanner knows to build a new one.
QPointer<QLabel>& OwnBanner()
{
    static QPointer<QLabel> banner;
    return banner;
}

// Changes a banner but does not create one. An UpdateBanner hook takes the text instead of the own
// label, and with neither present the text is only remembered.
void SetBannerText(const QString& text)
{
    SmtpBannerText = text;
    const TPrintingHooks& hooks = PrintingHooks();
    if (hooks.UpdateBanner) {
        hooks.UpdateBanner(text);
        return;
    }
    if (QLabel* b = OwnBanner()) {
        // Texts use '\r' as the line break while QLabel breaks on '\n'. The replacement works in
        // place, hence the copy.
        QString shown = text;
        b->setText(shown.replace('\r', '\n'));
        b->adjustSize();
    }
}

}  // namespace

// With visible false only the text is stored; PrintOrEmailReport asks for that when the desktop's
// mail program takes the message.
void ShowMailBanner(const QString& text, bool visible)
{
    SmtpBannerText = text;
    if (!visible)
        return;
    const TPrintingHooks& hooks = PrintingHooks();
    if (hooks.ShowBanner) {
        hooks.ShowBanner(text);
        return;
    }
    // Widgets need a QApplication, so a program running on a plain QCoreApplication goes on
    // without a banner.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    if (!OwnBanner()) {
        auto* b = new QLabel;
        b->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        b->setObjectName("FUpdatingLogo");
        b->setAlignment(Qt::AlignCenter);
        b->setMargin(16);
        b->setStyleSheet("QLabel { background: #fffbe6; border: 1px solid #666; font-weight: bold; }");
        OwnBanner() = b;
    }
    SetBannerText(text);
    OwnBanner()->show();
    // Centred by the label's size, so this has to follow SetBannerText, which resizes it. On a
    // 1920 by 1080 screen at the origin a 300 by 80 label goes to 959-149, 539-39, which is 810,
    // 500.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        OwnBanner()->move(screen->geometry().center() - OwnBanner()->rect().center());
}

// May be called when no banner was shown, and twice in a row: deleting the label empties its
// pointer.
void FreeMailBanner()
{
    const TPrintingHooks& hooks = PrintingHooks();
    if (hooks.FreeBanner)
        hooks.FreeBanner();
    if (QLabel* b = OwnBanner())
        delete b;
}

// Takes the first that fits: the configured address, the mail user id if it contains '@', else an
// address made from the host name. With no configured address, user id "clerk" and host "desk7"
// the result is "qvn@desk7", so the sender is not left empty.
QString DeploymentSenderAddress()
{
    const QString configured = Stored("ZandorSenderAddress").trimmed();
    if (!configured.isEmpty())
        return configured;
    const QString user = Stored("ZandorUserId").trimmed();
    if (user.contains('@'))
        return user;
    QString host = QHostInfo::localHostName();
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    return QStringLiteral("qvn@") + host;
}

// One client serves all mails. It is a child of the application object, and Step is connected only
// where the client is created; connecting on each call would handle every step several times.
qvn::mail::SmtpClient& SmtpClient()
{
    static QPointer<qvn::mail::SmtpClient> client;
    if (!client) {
        client = new qvn::mail::SmtpClient(QCoreApplication::instance());
        QObject::connect(client, &qvn::mail::SmtpClient::Step, client,
                         [](const SmtpStep& step) { SmtpClientRequestDone(int(step.Request), step.Error); });
    }
    return *client;
}

// Runs once for each Step signal. An error leaves its request number and code in the banner, such
// as "Rq=2 Error=5", and sets the state to -1.
void SmtpClientRequestDone(int rqType, int errorCode)
{
    SmtpState = 1;
    SetBannerText(SmtpStatusText + "\r" + "Rq=" + QString::number(rqType) + " Error=" + QString::number(errorCode));
    if (errorCode != 0) {
        SmtpState = -1;
        return;
    }
    // Quit closes the SMTP conversation, so only its success marks the mail as finished; earlier
    // steps leave the state at 1.
    if (rqType == int(SmtpRequest::Quit)) {
        SmtpState = 0;
        SetBannerText(SmtpStatusText + "\r" + "Succes !");
    }
}

namespace {

// Why a message handed to the desktop's mail program was not sent, and what to set.
QString MailNotHandedOffText(const HandoffResult& result)
{
    QString why;
    switch (result.State) {
    case HandoffResult::Status::NoMailProgram:
        why = QStringLiteral("Nothing was sent: no mail program is set up on this computer.");
        break;
    case HandoffResult::Status::CommandMissing:
        why = QStringLiteral("Nothing was sent: the mail hand-off xdg-email (package xdg-utils) is not installed.");
        break;
    // Takes the remaining failures and quotes the error of the hand-off itself. SendMailViaMapi
    // deals with a missing attachment before asking for this text.
    default:
        why = "Nothing was sent: the mail program did not take the message (" + result.Error + ").";
        break;
    }
    return why + "\r\r" +
           "Set up a mail program, or send by SMTP: on the Logon Screen under Connection set "
           "\"Send Email via MS Outlook < 2010 or alike\" to \"No\" and fill in \"Outgoing Mail (SMTP) Server\" "
           "and \"SMTP Your Email Address\".";
}

}  // namespace

// Returns 0 when the mail program took the message and also when the attachment is missing, which
// the user has then been told. A non-zero code makes MailThroughClient delete the PDF and stop the
// batch.
int SendMailViaMapi(const QString& subject, const QString& body, const QString& fileName, const QString& fromName,
                    const QString& fromAddress, const QString& toName, const QString& toAddress)
{
    Q_UNUSED(fromName);
    Q_UNUSED(fromAddress);  // the mail program sends from the user's own account
    Q_UNUSED(toName);
    if (!QFileInfo(fileName).isFile()) {
        ShowMessageBox("Error sending E-mail. Attached file: " + fileName + " doesn't exists", mtError, mbOK);
        return 0;
    }
    const HandoffResult r = HandOffToMailClient(subject, body, fileName, toAddress);
    if (r.Ok())
        return 0;
    // The file can vanish between the check above and the hand-off, so the same message answers
    // both.
    if (r.State == HandoffResult::Status::MissingAttachment) {
        ShowMessageBox("Error sending E-mail. Attached file: " + fileName + " doesn't exists", mtError, mbOK);
        return 0;
    }
    // Not a user's abort: the message names the failure, as a mail client's error would.
    const int code = r.State == HandoffResult::Status::NoMailProgram    ? 3   // MAPI_E_LOGIN_FAILURE
                     : r.State == HandoffResult::Status::CommandMissing ? 26  // MAPI_E_NOT_SUPPORTED
                                                                        : 2;  // MAPI_E_FAILURE
    ShowMessageBox("Error sending E-mail (" + QString::number(code) + ")." + "\r\r" + MailNotHandedOffText(r), mtError,
                   mbOK);
    return code;
}

namespace {

void MailThroughClient(const QString& pdfPath)
{
    TQVN_Session& s = QVN_Login();
    const TPrintingHooks& hooks = PrintingHooks();
    const QString to = Stored("Email_Address").trimmed();
    const QString upperName = QFileInfo(pdfPath).fileName().toUpper();
    const QString by = QStringLiteral("Tallyvane ") + s.ProductYearText;
    const QString subject = "Copy of " + upperName + " by " + by;
    QString comments = hooks.EmailComments ? hooks.EmailComments().join("\r\n") : QString();
    // The limit counts the line breaks too: two comments of 200 characters join to 402, of which
    // the first, the break and 53 characters of the second remain.
    comments = comments.left(255);
    QString body = comments.isEmpty() ? QString() : comments + "\r\n";
    body += "Copy of " + upperName + "\r\n" + "Warehouse: " + s.CurrentHouseName + "\r\n" +
            "Mud Company: " + s.CurrentMudName + "\r\n" + "by " + by;
    s.EmailParams = {"to=" + to, "subject=" + subject, "body=" + body, "attachment0=" + pdfPath};
    const int result = SendMailViaMapi(subject, body, pdfPath, QString(), DeploymentSenderAddress(), QString(), to);
    // A started hand-off keeps the file until the program ends: the mail program reads it later.
    if (result != 0 || !QFileInfo::exists(pdfPath))
        QFile::remove(pdfPath);
    // The next tickets of a batch would fail alike, each with its own box.
    if (result != 0)
        s.BatchPrintCancelled = true;
}

// Returns only when the transfer has ended. There is no result value: a failure shows a message
// box and sets BatchPrintCancelled, which ends the reprint loop.
void MailBySmtp(const QString& pdfPath, const QString& fileName)
{
    TQVN_Session& s = QVN_Login();
    const TPrintingHooks& hooks = PrintingHooks();
    qvn::mail::SmtpClient& client = SmtpClient();
    SmtpState = 1;
    // The client is shared, so a transfer still running from an earlier mail is aborted before
    // this one is sent.
    if (client.Busy())
        client.Abort();

    SmtpServer server;
    server.Host = Stored("ZandorSMTP").trimmed();
    server.Port = SmtpPortFromText(Stored("ZandorSMTPPort"));
    if (server.Host.isEmpty()) {
        QFile::remove(pdfPath);
        SmtpState = -1;
        // The program used to end here; the batch stops instead and open work stays.
        s.BatchPrintCancelled = true;
        ShowMessageBox("Outgoing Mail (SMTP) Server name\r\runder Connection on Logon Screen is missing", mtError,
                       mbOK);
        return;
    }
    server.User = Stored("ZandorUserId");
    server.Password = Stored("ZandorAuthPassword");
    server.Auth = SmtpAuthFromText(Stored("ZandorSMTPAuth"));

    SmtpMessage message;
    message.Sender = DeploymentSenderAddress();
    message.FromAddress = message.Sender;
    message.FromName = QStringLiteral("Tallyvane ") + s.ProductYearText;
    // The prefix brings its own blank, so without one the subject starts directly with the file
    // name.
    const QString prefix = EmailSubjectPrefix.isEmpty() ? QString() : EmailSubjectPrefix + " ";
    // In the mail format a line break ends a header, so stored text goes through CleanHeaderValue
    // before it becomes one.
    message.Subject = CleanHeaderValue(prefix + fileName + " " + s.CurrentMudName);
    const QString to = CleanHeaderValue(Stored("Email_Address")).trimmed();
    message.To = to;
    message.Cc = CleanHeaderValue(server.User).trimmed();
    // Without an address the recipient list stays empty instead of holding one blank entry.
    if (!to.isEmpty())
        message.Recipients = {to};
    if (hooks.EmailComments)
        message.BodyLines = hooks.EmailComments();
    // Appended after the comments are assigned; the other way round the assignment would wipe this
    // line.
    message.BodyLines << " " << "Copy of " + prefix + fileName + " " + s.CurrentMudName;
    SmtpAttachment attachment;
    QString error;
    if (!LoadAttachment(pdfPath, &attachment, &error)) {
        SmtpState = -1;
        s.BatchPrintCancelled = true;
        ShowMessageBox("Error sending E-mail. Attached file: " + pdfPath + " doesn't exists", mtError, mbOK);
        return;
    }
    message.Attachments = {attachment};

    QEventLoop loop;
    // Connected before Send, so that a Done emitted while Send is still running is not missed.
    const auto done = QObject::connect(&client, &qvn::mail::SmtpClient::Done, &loop, [&loop](bool ok, const QString&) {
        // A failed end forces -1. A good end acts only on state 1: after a successful Quit the
        // state is already 0, and a -1 left by a failed step stays, so the error box below still
        // appears.
        if (!ok) {
            SmtpState = -1;
        } else if (SmtpState == 1) {
            SmtpState = 0;
            SetBannerText(SmtpStatusText + "\r" + "Succes !");
        }
        loop.quit();
    });
    // If Done comes before the loop runs, its quit() has no effect, and exec() would then wait for
    // a signal already past. The Busy() test below avoids that wait.
    client.Send(server, message);
    // Windows keep painting while the worker talks to the server; input waits.
    if (client.Busy())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // The handler refers to the local loop and must not run again, for instance through the
    // Abort() below.
    QObject::disconnect(done);
    // The PDF was written only for this mail, so it goes whether or not the mail was sent.
    QFile::remove(pdfPath);
    if (SmtpState == -1) {
        client.Abort();
        s.BatchPrintCancelled = true;
        ShowMessageBox("Outgoing Mail (SMTP) Server:" + server.Host + "\r" + "Port: " + QString::number(server.Port) +
                           "\r" + "Username: " + server.User + "\r" + " not responding" + "\r" + "Emailing aborted",
                       mtError, mbOK);
    }
}

}  // namespace

// Called by PrintOrEmailReport once the PDF exists. That function tests the same hook to decide
// whether the banner shows, so the two tests have to agree. Without the hook mail goes by SMTP;
// only that way uses fileName, for the subject and body, while the other takes the name from the
// path.
void MailWrittenReport(const QString& pdfPath, const QString& fileName)
{
    const TPrintingHooks& hooks = PrintingHooks();
    if (hooks.SendEmailViaMailClient && hooks.SendEmailViaMailClient())
        MailThroughClient(pdfPath);
    else
        MailBySmtp(pdfPath, fileName);
}
