// SMTP through libcurl against a local sink: envelope, headers, body, attachment
// bytes, each login kind, failures that end in bounded time, the worker-thread client.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QThread>
#include <QTimer>

#include "SmtpSink.h"
#include "platform/mail/Smtp.h"
#include "platform/mail/SmtpClient.h"

using namespace qvn::mail;
using mailtest::SmtpSink;
using mailtest::WaitFor;

namespace {

// Header names are compared without regard to case. With duplicates the last value wins, and count
// tells how many there were, which keeps a missing header apart from an empty one.
QString HeaderValue(const QJsonObject& msg, const QString& name, int* count = nullptr) {
    QString value;
    int n = 0;
    for (const auto& h : msg["headers"].toArray())
        if (h.toArray()[0].toString().compare(name, Qt::CaseInsensitive) == 0) {
            value = h.toArray()[1].toString();
            ++n;
        }
    if (count) *count = n;
    return value;
}

QStringList Strings(const QJsonValue& v) {
    QStringList out;
    for (const auto& s : v.toArray()) out << s.toString();
    return out;
}

// The time limits are short enough for a broken transfer to end the test with an error. The user
// and the default password are those the sink is started with by default.
SmtpServer Server(int port, SmtpAuth auth = SmtpAuth::None, const QString& password = "secret") {
    SmtpServer s;
    s.Host = "127.0.0.1";
    s.Port = port;
    s.Auth = auth;
    s.User = "clerk";
    s.Password = password;
    s.ConnectTimeoutMs = 5000;
    s.TransferTimeoutMs = 20000;
    return s;
}

SmtpMessage SmallMessage() {
    SmtpMessage m;
    m.Sender = "sender@qvn.test";
    m.Recipients = {"to@site.test"};
    m.FromName = "Tallyvane 2024";
    m.To = "to@site.test";
    m.Subject = "Report";
    m.BodyLines = {"Copy of Report"};
    return m;
}

// 40 rounds of the 256 byte values make 10240 bytes. They include NUL, CR, LF and bytes over 127,
// so any change on the way through the mail encoding would show.
QByteArray AllBytes() {
    QByteArray b;
    for (int r = 0; r < 40; ++r)
        for (int i = 0; i < 256; ++i) b += char(i);
    return b;
}

}  // namespace

TEST(SmtpHelpers, PortAndAuthFromStoredText) {
    const std::vector<std::pair<QString, int>> ports = {
        {"25", 25}, {"587", 587}, {" 2525 ", 2525}, {"", 25},   {"abc", 25},
        {"0", 25},  {"-1", 25},   {"70000", 25},   {"5x", 25}};
    // A port must be a whole number from 1 to 65535, with spaces around it allowed; whatever else
    // is stored gives 25. So "5x" is not read as 5, and 70000 is not cut down to fit.
    for (const auto& [text, port] : ports) EXPECT_EQ(SmtpPortFromText(text), port) << '"' << text.toStdString() << '"';
    const std::vector<std::pair<QString, SmtpAuth>> auths = {{"0", SmtpAuth::None},    {"1", SmtpAuth::Plain},
                                                            {"2", SmtpAuth::Login},   {"3", SmtpAuth::CramMd5},
                                                            {"4", SmtpAuth::None},    {"", SmtpAuth::None},
                                                            {"plain", SmtpAuth::None}};
    for (const auto& [text, auth] : auths)
        EXPECT_EQ(SmtpAuthFromText(text), auth) << '"' << text.toStdString() << '"';
    // Line breaks are removed, not replaced by a space, so the pieces close up.
    EXPECT_EQ(CleanHeaderValue("a\r\nb\rc\nd"), "abcd");
}

// The road the program takes: the client on the GUI thread, the transfer on a worker.
TEST(Smtp, ClientSendsEnvelopeHeadersBodyAndAttachments) {
    SmtpSink sink;
    ASSERT_TRUE(sink.Started()) << sink.StartError.toStdString();

    SmtpMessage m;
    m.Sender = "sender@qvn.test";
    m.Recipients = {"to@site.test"};
    m.FromName = "Tallyvane 2024";
    m.FromAddress = "from@qvn.test";
    m.To = "to@site.test";
    m.Cc = "clerk@qvn.test";  // a header only: never a recipient
    // The line break and the text after it would start a header of their own if they were sent as
    // they stand. The checks below want them joined into the one Subject line, with no Bcc header
    // in the message.
    m.Subject = QString::fromUtf8("DT 12 B\xC3\xBCro\r\nBcc: evil@x.test");
    m.BodyLines = {"Please find the ticket.", " ", ".", "Copy of DT 12 ACME"};  // a lone dot ends DATA unless escaped
    m.Attachments = {{"DT 12.pdf", AllBytes(), "application/pdf"}, {"notes.txt", "one\ntwo\n", "text/plain"}};

    SmtpClient client;
    std::vector<SmtpStep> steps;
    bool done = false, ok = false;
    QString error;
    bool onGuiThread = true;
    // Connected without a context object, the lambda runs in whichever thread emits the signal.
    // Comparing that thread with the application's therefore shows that the client brings its
    // steps back to the GUI thread.
    QObject::connect(&client, &SmtpClient::Step, [&](const SmtpStep& s) {
        onGuiThread &= QThread::currentThread() == qApp->thread();
        steps.push_back(s);
    });
    QObject::connect(&client, &SmtpClient::Done, [&](bool k, const QString& e) {
        onGuiThread &= QThread::currentThread() == qApp->thread();
        done = true;
        ok = k;
        error = e;
    });
    client.Send(Server(sink.Port), m);
    // Send returns before the transfer is over. Its end is delivered by the event loop, which
    // WaitFor keeps running.
    EXPECT_TRUE(client.Busy());
    ASSERT_TRUE(WaitFor([&] { return done; }, 30000));
    EXPECT_TRUE(ok) << error.toStdString();
    EXPECT_FALSE(client.Busy());
    EXPECT_TRUE(onGuiThread);

    std::vector<SmtpRequest> kinds;
    for (const auto& s : steps) {
        kinds.push_back(s.Request);
        EXPECT_EQ(s.Error, 0) << s.Command.toStdString() << " -> " << s.Reply.toStdString();
    }
    // No Auth step, because Server() asks for no login by default, and a single RcptTo, because
    // the Cc address is not a recipient.
    const std::vector<SmtpRequest> expected = {SmtpRequest::Connect, SmtpRequest::Ehlo, SmtpRequest::MailFrom,
                                               SmtpRequest::RcptTo,  SmtpRequest::Data, SmtpRequest::Quit};
    EXPECT_EQ(kinds, expected);

    const QJsonObject msg = sink.Message(1);
    ASSERT_FALSE(msg.isEmpty());
    // The envelope carries Sender, while the From header checked below is made of FromName and
    // FromAddress.
    EXPECT_EQ(msg["mail_from"].toString(), "sender@qvn.test");
    EXPECT_EQ(Strings(msg["rcpt_tos"]), QStringList{"to@site.test"});
    EXPECT_EQ(HeaderValue(msg, "Subject"), QString::fromUtf8("DT 12 B\xC3\xBCroBcc: evil@x.test"));
    int bcc = 0;
    HeaderValue(msg, "Bcc", &bcc);
    EXPECT_EQ(bcc, 0);
    EXPECT_EQ(HeaderValue(msg, "From"), "Tallyvane 2024 <from@qvn.test>");
    EXPECT_EQ(HeaderValue(msg, "To"), "to@site.test");
    EXPECT_EQ(HeaderValue(msg, "Cc"), "clerk@qvn.test");
    EXPECT_FALSE(HeaderValue(msg, "Date").isEmpty());
    // Empty parts, such as the one after the last line break, are dropped, but the line with a
    // single space is not empty and has to arrive.
    EXPECT_EQ(msg["text"].toString().remove('\r').split('\n', Qt::SkipEmptyParts),
              (QStringList{"Please find the ticket.", " ", ".", "Copy of DT 12 ACME"}));
    const QJsonArray att = msg["attachments"].toArray();
    ASSERT_EQ(att.size(), 2);
    EXPECT_EQ(att[0].toObject()["name"].toString(), "DT 12.pdf");
    EXPECT_EQ(att[0].toObject()["content_type"].toString(), "application/pdf");
    // The sink stores attachment data as base64 text, so it is decoded before the bytes are
    // compared.
    EXPECT_EQ(QByteArray::fromBase64(att[0].toObject()["data"].toString().toLatin1()), AllBytes());
    EXPECT_EQ(att[1].toObject()["name"].toString(), "notes.txt");
    EXPECT_EQ(QByteArray::fromBase64(att[1].toObject()["data"].toString().toLatin1()), QByteArray("one\ntwo\n"));
}

TEST(Smtp, EachLoginKindAndNoPasswordInTheSteps) {
    SmtpSink sink;
    ASSERT_TRUE(sink.Started()) << sink.StartError.toStdString();
    // The password as it stands, its base64 form as LOGIN sends it, and the base64 of the PLAIN
    // answer. That answer has NUL bytes in it, so its length must be given: 1 + 5 + 1 + 6 = 13.
    const QByteArray secretForms[] = {"secret", QByteArray("secret").toBase64(),
                                      QByteArray("\0clerk\0secret", 13).toBase64()};
    const std::vector<std::pair<SmtpAuth, QString>> kinds = {
        {SmtpAuth::Plain, "PLAIN"}, {SmtpAuth::Login, "LOGIN"}, {SmtpAuth::CramMd5, "CRAM-MD5"}};
    int n = 0;
    for (const auto& [auth, mechanism] : kinds) {
        SCOPED_TRACE(mechanism.toStdString());
        std::vector<SmtpStep> steps;
        const SmtpResult r =
            SmtpTransfer(Server(sink.Port, auth), SmallMessage(), [&](const SmtpStep& s) { steps.push_back(s); });
        ASSERT_TRUE(r.Ok) << r.Error.toStdString();
        // One sink serves all three logins and numbers its messages from 1, so n grows with each
        // round.
        const QJsonObject msg = sink.Message(++n);
        EXPECT_EQ(msg["auth_mechanism"].toString(), mechanism);
        EXPECT_EQ(msg["auth_user"].toString(), "clerk");
        bool authDone = false;
        for (const auto& s : steps) {
            if (s.Request == SmtpRequest::Auth) {
                // A login can take several exchanges. Each Auth step overwrites the flag, so it
                // tells whether the last of them was answered with 235, the SMTP code for a
                // successful login.
                authDone = s.ReplyCode == 235;
                EXPECT_EQ(s.Command, "AUTH " + mechanism);
            }
            for (const QByteArray& secret : secretForms) {
                EXPECT_FALSE(s.Command.contains(QString::fromLatin1(secret))) << s.Command.toStdString();
                EXPECT_FALSE(s.Reply.contains(QString::fromLatin1(secret))) << s.Reply.toStdString();
            }
        }
        EXPECT_TRUE(authDone);
    }
}

TEST(Smtp, WrongPasswordFailsWithTheServersReply) {
    SmtpSink sink;
    ASSERT_TRUE(sink.Started()) << sink.StartError.toStdString();
    for (SmtpAuth auth : {SmtpAuth::Plain, SmtpAuth::Login, SmtpAuth::CramMd5}) {
        SCOPED_TRACE(int(auth));
        int authError = 0;
        const SmtpResult r = SmtpTransfer(Server(sink.Port, auth, "wrong"), SmallMessage(), [&](const SmtpStep& s) {
            // The last Auth step decides here too; 535 is the server's answer to bad credentials.
            if (s.Request == SmtpRequest::Auth) authError = s.Error;
        });
        EXPECT_FALSE(r.Ok);
        EXPECT_TRUE(r.Error.contains("535")) << r.Error.toStdString();
        // The password used here is "wrong", so the message may quote the server's reply but not
        // what was sent.
        EXPECT_FALSE(r.Error.contains("wrong"));
        EXPECT_EQ(authError, 535);
    }
    EXPECT_EQ(sink.Count(), 0);
}

// Each of these must come back with an error, not hang: nothing listening, a server
// that never greets (the transfer timeout), no host, no recipient.
TEST(Smtp, FailuresEndWithAnError) {
    mailtest::SilentListener silent;
    ASSERT_GT(silent.Port, 0);
    SmtpServer dead = Server(mailtest::DeadPort());
    SmtpServer mute = Server(silent.Port);
    // The listener completes the connection and then says nothing, so only the transfer limit can
    // end this case. It is lowered from 20 seconds to 1.5 to keep the test quick.
    mute.TransferTimeoutMs = 1500;
    SmtpServer noHost = Server(25);
    noHost.Host = "  ";
    SmtpMessage noRecipient = SmallMessage();
    // The list is not empty, but its entries are blank, and these must not count as recipients.
    noRecipient.Recipients = {" ", ""};
    const struct {
        const char* name;
        SmtpServer server;
        SmtpMessage message;
        // Only a fragment is looked for, without regard to case, so the test does not depend on
        // the full wording: "onnect" fits both "connect" and "Connection".
        const char* errorPart;
    } cases[] = {
        {"dead port", dead, SmallMessage(), "onnect"},
        {"silent server", mute, SmallMessage(), "time"},
        {"blank host", noHost, SmallMessage(), "SMTP"},
        {"no recipient", Server(25), noRecipient, "recipient"},
    };
    for (const auto& c : cases) {
        const SmtpResult r = SmtpTransfer(c.server, c.message);
        EXPECT_FALSE(r.Ok) << c.name;
        EXPECT_TRUE(r.Error.contains(c.errorPart, Qt::CaseInsensitive)) << c.name << ": " << r.Error.toStdString();
    }
}

// The GUI thread runs on while a transfer waits: a timer fires and aborts it.  A send
// that replaces a running one reports only its own end.
TEST(Smtp, ClientAbortsAndReplacesRunningTransfer) {
    mailtest::SilentListener silent;
    SmtpSink sink;
    ASSERT_TRUE(sink.Started()) << sink.StartError.toStdString();

    SmtpClient client;
    std::vector<std::pair<bool, QString>> ends;
    QObject::connect(&client, &SmtpClient::Done, [&](bool ok, const QString& e) { ends.emplace_back(ok, e); });
    client.Send(Server(silent.Port), SmallMessage());
    // The timer can fire only while this thread's event loop runs, so a Send that blocked would
    // not let the abort through and the end would carry another message.
    QTimer::singleShot(100, &client, [&] { client.Abort(); });
    ASSERT_TRUE(WaitFor([&] { return !ends.empty(); }, 15000));
    // An aborted transfer still reports its end, exactly once and as a failure with a text of its
    // own.
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_FALSE(ends[0].first);
    EXPECT_EQ(ends[0].second, "Sending aborted");

    ends.clear();
    client.Send(Server(silent.Port), SmallMessage());
    // Sent while the first transfer still waits for a greeting. The client must drop that one
    // without a Done signal, so the only end to arrive is the success from the sink.
    client.Send(Server(sink.Port), SmallMessage());
    ASSERT_TRUE(WaitFor([&] { return !ends.empty(); }, 30000));
    WaitFor([] { return false; }, 200);  // a stale end would arrive meanwhile
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_TRUE(ends[0].first) << ends[0].second.toStdString();
    // One message is stored: the transfers to the silent port never reached the sink.
    EXPECT_EQ(sink.Count(), 1);
}

// STARTTLS only when asked: "if offered" falls back to plain on a server without it,
// "required" refuses to send in the clear.
TEST(Smtp, TlsOnlyWhenAsked) {
    SmtpSink sink;
    ASSERT_TRUE(sink.Started()) << sink.StartError.toStdString();
    // With a login set, sending in the clear would carry the password too, which is what Required
    // has to prevent.
    SmtpServer server = Server(sink.Port, SmtpAuth::Plain);
    server.Tls = SmtpTls::IfOffered;
    const SmtpResult plain = SmtpTransfer(server, SmallMessage());
    EXPECT_TRUE(plain.Ok) << plain.Error.toStdString();
    server.Tls = SmtpTls::Required;
    const SmtpResult required = SmtpTransfer(server, SmallMessage());
    EXPECT_FALSE(required.Ok);
    EXPECT_FALSE(required.Error.isEmpty());
    // Only the first transfer left a message; the refused one added none.
    EXPECT_EQ(sink.Count(), 1);
}
