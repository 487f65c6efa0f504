#include "platform/mail/Smtp.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <cstring>
#include <curl/curl.h>
#include <mutex>

namespace qvn::mail {

int SmtpPortFromText(const QString& text) {
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    return ok && port > 0 && port <= 65535 ? port : 25;
}

SmtpAuth SmtpAuthFromText(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok && v >= 0 && v <= 3 ? static_cast<SmtpAuth>(v) : SmtpAuth::None;
}

QString CleanHeaderValue(const QString& text) {
    QString out = text;
    out.remove(QLatin1Char('\r'));
    out.remove(QLatin1Char('\n'));
    return out;
}

bool LoadAttachment(const QString& path, SmtpAttachment* out, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("Cannot read %1: %2").arg(path, f.errorString());
        return false;
    }
    out->Name = QFileInfo(path).fileName();
    out->Data = f.readAll();
    out->ContentType = path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)
                           ? QStringLiteral("application/pdf")
                           : QStringLiteral("application/octet-stream");
    return true;
}

namespace {

bool IsAscii(const QString& s) {
    for (QChar c : s)
        if (c.unicode() > 126 || (c.unicode() < 32 && c != QLatin1Char('\t'))) return false;
    return true;
}

// RFC 2047 encoded words, split so that no encoded word breaks a UTF-8 sequence.
QByteArray EncodeWords(const QString& text) {
    if (IsAscii(text)) return text.toUtf8();
    QByteArray out;
    QString chunk;
    auto flush = [&] {
        if (chunk.isEmpty()) return;
        if (!out.isEmpty()) out += "\r\n ";
        out += "=?UTF-8?B?" + chunk.toUtf8().toBase64() + "?=";
        chunk.clear();
    };
    for (int i = 0; i < text.size(); ++i) {
        QString ch = text.mid(i, 1);
        if (text.at(i).isHighSurrogate() && i + 1 < text.size()) ch = text.mid(i++, 2);
        if ((chunk + ch).toUtf8().size() > 45) flush();
        chunk += ch;
    }
    flush();
    return out;
}

QByteArray Header(const char* name, const QByteArray& value) { return QByteArray(name) + ": " + value + "\r\n"; }

QByteArray Base64Lines(const QByteArray& data) {
    const QByteArray b = data.toBase64();
    QByteArray out;
    out.reserve(b.size() + b.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b.size(); i += 76) out += b.mid(i, 76) + "\r\n";
    return out;
}

QString EnvelopeAddress(const QString& text) {
    QString s = CleanHeaderValue(text).trimmed();
    const qsizetype lt = s.lastIndexOf(QLatin1Char('<'));
    const qsizetype gt = s.lastIndexOf(QLatin1Char('>'));
    if (lt >= 0 && gt > lt) s = s.mid(lt + 1, gt - lt - 1).trimmed();
    return s;
}

QByteArray FileNameParams(const QString& name) {
    QString clean = CleanHeaderValue(name);
    clean.remove(QLatin1Char('"'));
    clean.remove(QLatin1Char('\\'));
    if (IsAscii(clean)) return "; filename=\"" + clean.toUtf8() + "\"";
    return "; filename*=UTF-8''" + QUrl::toPercentEncoding(clean);
}

QByteArray TextPart(const QStringList& lines, QByteArray* encoding) {
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    bool plain = IsAscii(QString(text).remove(QLatin1Char('\r')).remove(QLatin1Char('\n')));
    for (const QString& l : lines)
        if (l.size() > 900) plain = false;
    if (plain) {
        *encoding = "7bit";
        return text.toUtf8();
    }
    *encoding = "base64";
    return Base64Lines(text.toUtf8());
}

}  // namespace

QByteArray ComposeMessage(const SmtpMessage& m) {
    QByteArray h;
    h += Header("Date", QDateTime::currentDateTime().toString(Qt::RFC2822Date).toUtf8());
    const QString fromAddr = EnvelopeAddress(m.FromAddress.isEmpty() ? m.Sender : m.FromAddress);
    const QString fromName = CleanHeaderValue(m.FromName).trimmed();
    if (fromName.isEmpty())
        h += Header("From", "<" + fromAddr.toUtf8() + ">");
    else if (IsAscii(fromName))
        h += Header("From", "\"" + QString(fromName).remove(QLatin1Char('"')).remove(QLatin1Char('\\')).toUtf8() +
                                "\" <" + fromAddr.toUtf8() + ">");
    else
        h += Header("From", EncodeWords(fromName) + " <" + fromAddr.toUtf8() + ">");
    if (!CleanHeaderValue(m.To).trimmed().isEmpty()) h += Header("To", CleanHeaderValue(m.To).trimmed().toUtf8());
    if (!CleanHeaderValue(m.Cc).trimmed().isEmpty()) h += Header("Cc", CleanHeaderValue(m.Cc).trimmed().toUtf8());
    h += Header("Subject", EncodeWords(CleanHeaderValue(m.Subject)));
    const QByteArray domain = fromAddr.contains(QLatin1Char('@')) ? fromAddr.section(QLatin1Char('@'), -1).toUtf8()
                                                                  : QByteArray("qvn.localhost");
    h += Header("Message-ID", "<" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + "@" + domain + ">");
    h += Header("MIME-Version", "1.0");

    QByteArray encoding;
    const QByteArray text = TextPart(m.BodyLines, &encoding);
    if (m.Attachments.isEmpty()) {
        h += Header("Content-Type", "text/plain; charset=UTF-8");
        h += Header("Content-Transfer-Encoding", encoding);
        return h + "\r\n" + text;
    }
    const QByteArray boundary = "=_qvn_" + QUuid::createUuid().toByteArray(QUuid::Id128);
    h += Header("Content-Type", "multipart/mixed; boundary=\"" + boundary + "\"");
    QByteArray body = "\r\nThis is a multi-part message in MIME format.\r\n";
    body += "--" + boundary + "\r\n";
    body += Header("Content-Type", "text/plain; charset=UTF-8");
    body += Header("Content-Transfer-Encoding", encoding);
    body += "\r\n" + text;
    for (const SmtpAttachment& a : m.Attachments) {
        QString type = CleanHeaderValue(a.ContentType).trimmed();
        if (type.isEmpty()) type = QStringLiteral("application/octet-stream");
        body += "--" + boundary + "\r\n";
        body += Header("Content-Type", type.toUtf8() + FileNameParams(a.Name).replace("filename", "name"));
        body += Header("Content-Transfer-Encoding", "base64");
        body += Header("Content-Disposition", "attachment" + FileNameParams(a.Name));
        body += "\r\n" + Base64Lines(a.Data);
    }
    body += "--" + boundary + "--\r\n";
    return h + body;
}

namespace {

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Upload {
    QByteArray Data;
    qsizetype Pos = 0;
};

size_t ReadBody(char* buffer, size_t size, size_t items, void* user) {
    auto* u = static_cast<Upload*>(user);
    const qsizetype n = std::min<qsizetype>(static_cast<qsizetype>(size * items), u->Data.size() - u->Pos);
    memcpy(buffer, u->Data.constData() + u->Pos, static_cast<size_t>(n));
    u->Pos += n;
    return static_cast<size_t>(n);
}

// Follows the command/reply exchange that libcurl shows through its debug callback
// and turns it into finished requests.  Whatever the client sends inside an AUTH
// exchange is never kept: it carries the password.
struct Trace {
    std::function<void(const SmtpStep&)> OnStep;
    SmtpRequest Pending = SmtpRequest::Connect;
    QString Command;
    bool InAuth = false;
    QString ReplyText;
    QString LastFailure;

    static SmtpRequest Kind(const QString& verb) {
        static const QList<std::pair<QString, SmtpRequest>> kinds = {
            {"EHLO", SmtpRequest::Ehlo},         {"HELO", SmtpRequest::Helo}, {"AUTH", SmtpRequest::Auth},
            {"STARTTLS", SmtpRequest::StartTls}, {"MAIL", SmtpRequest::MailFrom}, {"RCPT", SmtpRequest::RcptTo},
            {"DATA", SmtpRequest::Data},         {"QUIT", SmtpRequest::Quit}};
        for (const auto& [v, k] : kinds)
            if (v == verb) return k;
        return SmtpRequest::Other;
    }

    void Sent(const QString& line) {
        if (InAuth) return;
        const QString verb = line.section(QLatin1Char(' '), 0, 0).toUpper();
        Pending = Kind(verb);
        // "AUTH PLAIN <initial response>" keeps only the mechanism.
        Command = Pending == SmtpRequest::Auth ? line.section(QLatin1Char(' '), 0, 1) : line;
    }

    void Received(const QString& line) {
        ReplyText += (ReplyText.isEmpty() ? QString() : QStringLiteral("\n")) + line;
        if (line.size() > 3 && line.at(3) == QLatin1Char('-')) return;  // more lines follow
        const int code = line.left(3).toInt();
        const QString reply = ReplyText;
        ReplyText.clear();
        if (code == 334 && Pending == SmtpRequest::Auth) {
            InAuth = true;
            return;
        }
        if (code == 354 && Pending == SmtpRequest::Data) return;  // the message follows; its 250 ends DATA
        InAuth = false;
        SmtpStep step;
        step.Request = Pending;
        step.Command = Command;
        step.Reply = reply;
        step.ReplyCode = code;
        step.Error = code >= 400 ? code : 0;
        if (step.Error) LastFailure = reply;
        if (OnStep) OnStep(step);
    }

    static void Lines(const char* data, size_t size, const std::function<void(const QString&)>& f) {
        const QStringList lines =
            QString::fromUtf8(data, static_cast<qsizetype>(size)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        for (QString l : lines) {
            l.remove(QLatin1Char('\n'));
            if (!l.isEmpty()) f(l);
        }
    }
};

int DebugCallback(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    auto* t = static_cast<Trace*>(user);
    if (type == CURLINFO_HEADER_OUT)
        Trace::Lines(data, size, [t](const QString& l) { t->Sent(l); });
    else if (type == CURLINFO_HEADER_IN)
        Trace::Lines(data, size, [t](const QString& l) { t->Received(l); });
    return 0;
}

int ProgressCallback(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* abort = static_cast<const std::atomic<bool>*>(user);
    return abort && abort->load() ? 1 : 0;
}

struct SList {
    curl_slist* List = nullptr;
    ~SList() { curl_slist_free_all(List); }
    void Add(const QByteArray& s) { List = curl_slist_append(List, s.constData()); }
};

}  // namespace

SmtpResult SmtpTransfer(const SmtpServer& server, const SmtpMessage& message,
                        const std::function<void(const SmtpStep&)>& onStep, const std::atomic<bool>* abort) {
    SmtpResult result;
    const QString host = server.Host.trimmed();
    if (host.isEmpty()) {
        result.Error = QStringLiteral("No outgoing mail (SMTP) server given");
        return result;
    }
    SList rcpt;
    for (const QString& r : message.Recipients) {
        const QString a = EnvelopeAddress(r);
        if (!a.isEmpty()) rcpt.Add(("<" + a + ">").toUtf8());
    }
    if (!rcpt.List) {
        result.Error = QStringLiteral("No recipient given");
        return result;
    }

    GlobalInit();
    CURL* curl = curl_easy_init();
    if (!curl) {
        result.Error = QStringLiteral("Cannot start the mail transfer");
        return result;
    }
    const bool ipv6 = host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('['));
    const QByteArray url = "smtp://" + (ipv6 ? "[" + host.toUtf8() + "]" : host.toUtf8()) + ":" +
                           QByteArray::number(server.Port > 0 && server.Port <= 65535 ? server.Port : 25);
    const QByteArray from =
        "<" + EnvelopeAddress(message.Sender.isEmpty() ? message.FromAddress : message.Sender).toUtf8() + ">";
    const QByteArray user = server.User.toUtf8();
    const QByteArray password = server.Password.toUtf8();
    QByteArray loginOptions;
    switch (server.Auth) {
    case SmtpAuth::Plain: loginOptions = "AUTH=PLAIN"; break;
    case SmtpAuth::Login: loginOptions = "AUTH=LOGIN"; break;
    case SmtpAuth::CramMd5: loginOptions = "AUTH=CRAM-MD5"; break;
    case SmtpAuth::None: break;
    }
    Upload upload{ComposeMessage(message)};
    Trace trace{onStep};
    char errbuf[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt.List);
    if (server.Auth != SmtpAuth::None) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS, loginOptions.constData());
    }
    curl_easy_setopt(curl, CURLOPT_USE_SSL,
                     server.Tls == SmtpTls::Required    ? static_cast<long>(CURLUSESSL_ALL)
                     : server.Tls == SmtpTls::IfOffered ? static_cast<long>(CURLUSESSL_TRY)
                                                        : static_cast<long>(CURLUSESSL_NONE));
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &ReadBody);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(1, server.ConnectTimeoutMs)));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max(1, server.TransferTimeoutMs)));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // The session ends inside this call, QUIT included, instead of lingering in a cache.
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &DebugCallback);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &trace);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &ProgressCallback);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(abort));

    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (rc == CURLE_OK) {
        result.Ok = true;
        return result;
    }
    if (rc == CURLE_ABORTED_BY_CALLBACK && abort && abort->load())
        result.Error = QStringLiteral("Sending aborted");
    else
        result.Error = QString::fromUtf8(*errbuf ? errbuf : curl_easy_strerror(rc));
    if (!trace.LastFailure.isEmpty()) result.Error += QStringLiteral(" (server: %1)").arg(trace.LastFailure);
    return result;
}

}  // namespace qvn::mail
