#pragma once
// A raw client for the server tests: sends hand-made frames over TCP or HTTP and reads
// the replies with the shared wire code.

#include "ThinNet/wire/ThinFrame.h"
#include "ThinNet/wire/ThinStringLine.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <optional>

class WireClient {
public:
    enum Mode { Tcp, HttpThin, HttpProxied };

    bool Connect(quint16 port, Mode mode = Tcp)
    {
        FMode = mode;
        FSocket.connectToHost(QStringLiteral("127.0.0.1"), port);
        return FSocket.waitForConnected(5000);
    }

    static QByteArray Frame(const QByteArray& payload)
    {
        QByteArray out(4, 0);
        const auto n = static_cast<quint32>(payload.size());
        for (int i = 0; i < 4; ++i)
            out[i] = static_cast<char>((n >> (8 * i)) & 0xff);
        return out + payload;
    }

    void SendRaw(const QByteArray& bytes)
    {
        FSocket.write(bytes);
        FSocket.waitForBytesWritten(5000);
    }

    /// One payload, framed, and wrapped in an HTTP POST in the HTTP modes.
    void SendPayload(const QByteArray& payload) { SendBody(Frame(payload)); }

    void SendBody(const QByteArray& body)
    {
        if (FMode == Tcp) {
            SendRaw(body);
            return;
        }
        QByteArray head = FMode == HttpThin ? QByteArray("POST THINHTTP / HTTP/1.0\r\n\r\n")
                                            : "POST http://10.1.2.3:81/ HTTP/1.0\r\n";
        head += "Accept: */*\r\nAccept-Language: en-us\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                "User-Agent: Mozilla/4.0 \r\nHost: localhost\r\nConnection: Keep-Alive\r\nContent-Length: " +
                QByteArray::number(body.size()) + "\r\n\r\n";
        SendRaw(head + body);
    }

    void Send(TThinStringLine& m, bool compress = true)
    {
        const QByteArray text = m.PrependHeader();
        SendPayload(compress ? CompressPayload(text) : text);
    }

    /// The next reply message, or nothing when none comes within the time.
    std::optional<TThinStringLine> Receive(int timeoutMs = 20000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (true) {
            QByteArray payload;
            const auto r = FReader.Next(payload, true);
            if (r == TThinFrameReader::FrameReady) {
                const QByteArray text = DecompressPayload(payload);
                if (text.isEmpty())
                    continue;
                TThinStringLine m;
                m.SetText(text);
                return m;
            }
            if (deadline.hasExpired())
                return std::nullopt;
            if (FSocket.bytesAvailable() == 0 && !FSocket.waitForReadyRead(static_cast<int>(
                                                     std::max<qint64>(1, deadline.remainingTime()))))
                if (FSocket.bytesAvailable() == 0)
                    return std::nullopt;
            FReader.Append(FSocket.readAll());
        }
    }

    /// True when the server closes the connection within the time.
    bool WaitClosed(int timeoutMs = 20000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            if (FSocket.state() != QAbstractSocket::ConnectedState)
                return true;
            FSocket.waitForReadyRead(100);
            FSocket.readAll();
        }
        return FSocket.state() != QAbstractSocket::ConnectedState;
    }

    QByteArray ReadRawFor(int ms)
    {
        QDeadlineTimer deadline(ms);
        QByteArray all;
        while (!deadline.hasExpired()) {
            FSocket.waitForReadyRead(50);
            all += FSocket.readAll();
        }
        return all;
    }

    QTcpSocket& Socket() { return FSocket; }

    /// Logs in as the given user and returns the server's login reply text; empty
    /// when the login was refused or no reply came.
    QByteArray LogIn(const QByteArray& user = "ADMIN", const QByteArray& password = "ADMIN",
                     const QByteArray& version = "3.276", int timeoutMs = 20000);

private:
    QTcpSocket FSocket;
    TThinFrameReader FReader;
    Mode FMode = Tcp;
};

/// ttProviderRequest for the DBMS name, as a dataset sends it.
inline TThinStringLine DbmsNameRequest(int32_t datasetId = 7)
{
    TThinStringLine m;
    m.SetToken(ttProviderRequest);
    m.SetDatasetId(datasetId);
    m.AddField(QByteArray());
    m.AddField(QByteArray());
    m.AddField("ThinDBMS");
    m.AddField(int64_t{107});
    return m;
}

/// ttLogin as the client sends it: kind, user, password, program name, version + 0x02.
inline TThinStringLine LoginRequest(const QByteArray& user, const QByteArray& password,
                                    const QByteArray& version = "3.276",
                                    const QByteArray& paramListText = {})
{
    TThinStringLine m;
    m.SetToken(ttLogin);
    m.AddField(int64_t{1});
    m.AddField(user);
    m.AddField(password);
    m.AddField("QVN");
    m.AddField(version + '\x02' + paramListText);
    return m;
}

inline QByteArray WireClient::LogIn(const QByteArray& user, const QByteArray& password,
                                    const QByteArray& version, int timeoutMs)
{
    auto m = LoginRequest(user, password, version);
    Send(m);
    while (auto reply = Receive(timeoutMs)) {
        if (reply->Token() != ttLogin)
            continue;
        return reply->ReadFieldInteger() == 1 ? reply->ReadFieldText() : QByteArray();
    }
    return {};
}
