// The client socket against a scripted peer.  The peer runs on its own thread with
// blocking sockets, because the client's wait serves nothing but its own socket.

#include "ThinNet/ThinClientSocket.h"
#include "ThinNet/ThinSocketDataset.h"
#include "ThinNet/wire/ThinRoutines.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

// ---- the peer ----

QByteArray ReadN(QTcpSocket& s, qint64 n, int ms = 5000)
{
    // Returns fewer than n bytes when the other side closes or the time runs out, so a caller sees
    // a short read by its size. The one deadline covers all the waits together rather than
    // starting again with each piece.
    QByteArray out;
    QDeadlineTimer deadline(ms);
    while (out.size() < n) {
        // Bytes already buffered are taken before any wait, because waitForReadyRead reports new
        // data and would sit out the time for bytes that came earlier.
        if (s.bytesAvailable() == 0 && !s.waitForReadyRead(int(deadline.remainingTime())))
            break;
        out += s.read(n - out.size());
    }
    return out;
}

/// One frame as it came over the wire: prefix and payload.
QByteArray ReadFrameRaw(QTcpSocket& s, int ms = 5000)
{
    const QByteArray prefix = ReadN(s, 4, ms);
    // A short prefix goes back as it is: there is no length to read by, and the caller's
    // comparison then shows what did arrive.
    if (prefix.size() < 4)
        return prefix;
    // The prefix is a little-endian byte count of the payload alone, without its own four bytes.
    // The payload gets a fresh time limit, so one frame may take up to twice ms.
    return prefix + ReadN(s, qFromLittleEndian<quint32>(prefix.constData()), ms);
}

// The peer's thread runs no event loop, so the bytes left in Qt's buffer go out through the
// blocking wait. The loop ends when all is written or when one wait fails.
void WriteAll(QTcpSocket& s, const QByteArray& bytes)
{
    s.write(bytes);
    while (s.bytesToWrite() > 0 && s.waitForBytesWritten(5000)) {
    }
}

// A dataset that takes every reply and does nothing with it.
struct NullDataset : TThinSocketDataset {
    QString DatasetName() const override { return QStringLiteral("Null"); }
    QString DataBaseValue() const override { return {}; }
    void ReceiveFieldDefinitions(const QByteArray&, bool) override {}
    void ReceiveRows(int, const QByteArray&) override {}
    void ReceiveServerCursor(int) override {}
    void ReceiveDataSetStream(const QByteArray&) override {}
    void ReceiveParams(const TThinParamList&) override {}
    void ReceiveRefetch(const TThinParamList&) override {}
    void ResetBlobStream() override {}
    void ReceiveBlobStream(const QByteArray&, const QString&) override {}
    void ReceiveProviderBroadcast(const QByteArray&) override {}
    bool ReopenPending() const override { return false; }
    void ClearReopenPending() override {}
    void OpenAfterConnect() override {}
    std::unique_ptr<TThinParamList> BuildStatementParamList() override { return std::make_unique<TThinParamList>(); }
    QByteArray BuildUpdateDescription(int) override { return {}; }
    void ClearChangeLog() override {}
};

// The transport alone: connecting neither logs in nor asks for the server's information.
class TransportSocket : public TThinClientSocket {
protected:
    void DoConnected() override {}
};

// Serves one connection: it listens, runs the script on the accepted socket and closes. Scripts
// capture test locals by reference and write them from the peer's thread, so a test declares those
// locals before the Peer and calls Join before it reads them, unless a reply the script sent
// afterwards has already reached the test.
class Peer {
public:
    using Script = std::function<void(QTcpSocket&)>;

    // Returns once the thread is listening and has handed over its port, so a test may connect
    // straight away.
    explicit Peer(Script script)
    {
        std::promise<quint16> port;
        auto ready = port.get_future();
        // The promise can be moved but not copied, so the lambda takes it over by move, and it is
        // mutable because set_value changes it.
        FThread = std::thread([script = std::move(script), port = std::move(port)]() mutable {
            QTcpServer server;
            // Port 0 lets the system choose a free port, so tests do not collide over a fixed
            // number.
            server.listen(QHostAddress::LocalHost, 0);
            port.set_value(server.serverPort());
            // When no client comes within 10 seconds the thread ends without running the script,
            // so Join still returns.
            if (!server.waitForNewConnection(10000))
                return;
            // The accepted socket is a child of the server. Declared after it, the pointer is
            // destroyed first and the socket leaves its parent, so it is not deleted twice.
            std::unique_ptr<QTcpSocket> s(server.nextPendingConnection());
            script(*s);
            // Closing lets pending bytes go out first. The wait is skipped when the socket is
            // already unconnected, as after a script that waited for the client to close.
            s->disconnectFromHost();
            if (s->state() != QAbstractSocket::UnconnectedState)
                s->waitForDisconnected(2000);
        });
        FPort = ready.get();
    }
    // A std::thread destroyed while still joinable ends the program, so a test that leaves early
    // through an ASSERT depends on this join too.
    ~Peer() { Join(); }
    void Join()
    {
        // The check lets a test join explicitly and the destructor call Join again without harm.
        if (FThread.joinable())
            FThread.join();
    }
    quint16 Port() const { return FPort; }

private:
    std::thread FThread;
    quint16 FPort = 0;
};

/// A port nobody listens on.
quint16 ClosedPort()
{
    // The system hands out a free port, and closing the server leaves that number without a
    // listener.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 port = s.serverPort();
    s.close();
    return port;
}

// Builds what a server would send: header and fields, then compression if asked, then the length
// prefix. The prefix comes last because it counts the bytes that really follow it, compressed or
// not.
QByteArray ReplyFrame(int token, const QList<QByteArray>& fields, bool compress, int datasetId = 0)
{
    TThinStringLine m;
    m.SetToken(token);
    m.SetDatasetId(datasetId);
    for (const auto& f : fields)
        m.AddField(f);
    QByteArray text = m.PrependHeader();
    return FrameText(compress ? CompressPayload(text) : text);
}

// Gives a fresh message of two fields, a number and a text. Tests call it once for the message
// they send and again for the expected bytes, so the comparison does not lean on the object that
// was sent.
TThinStringLine Coded(int id, const QByteArray& text)
{
    TThinStringLine m;
    m.SetToken(ttCodedMessage);
    m.AddField(id);
    m.AddField(text);
    return m;
}

// Runs the event loop until the condition holds or the time is up. It does not report which of the
// two happened, so callers check the condition again afterwards. A condition that already holds
// runs no events.
void ProcessEventsUntil(const std::function<bool()>& done, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// ---- fixture: records what reaches the application's handler ----

class ClientSocket : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetThinApplicationExceptionHandler([this](std::exception_ptr e) {
            // Rethrowing is how the type behind an exception_ptr is found. Each error adds one
            // entry to both lists, with code 0 for one that is not a socket error, so entries at
            // the same index belong together.
            try {
                std::rethrow_exception(e);
            } catch (const ESocketError& ex) {
                codes << ex.Code();
                errors << QString::fromStdString(ex.what());
            } catch (const std::exception& ex) {
                codes << 0;
                errors << QString::fromStdString(ex.what());
            }
        });
        client.OnDispatchReply = [this](TThinClientSocket& s, TThinStringLine& m) {
            // The token is noted before the test's own handler runs, so a reply whose handler
            // throws still shows up in the list.
            tokens << m.Token();
            if (onReply)
                onReply(s, m);
        };
    }
    // The handler set in SetUp holds a pointer to this fixture, so it is taken out before the
    // fixture goes away.
    void TearDown() override { SetThinApplicationExceptionHandler({}); }

    void Connect(quint16 port)
    {
        client.Port = port;
        client.Open();
        ASSERT_TRUE(client.WaitForConnected(5000));
    }

    TransportSocket client;
    QList<int> tokens;
    QList<int> codes;
    QStringList errors;
    // Looked up at each reply, so a test may set it after connecting. While it is empty, replies
    // are just recorded in tokens.
    std::function<void(TThinClientSocket&, TThinStringLine&)> onReply;
};

// ---- settings ----

TEST_F(ClientSocket, Defaults)
{
    // A socket of its own is checked, since the fixture's client already carries a dispatch
    // handler.
    TransportSocket s;
    EXPECT_EQ(s.Port, 9000);
    EXPECT_EQ(s.Address, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(s.SQLTransactionStart, QStringLiteral("BEGIN TRANSACTION"));
    EXPECT_EQ(s.SQLTransactionEnd, QStringLiteral("COMMIT"));
    EXPECT_EQ(s.ConnectAction, caFastConnectCombo);
    EXPECT_EQ(s.AutoLoginDlg, ltNoChallenge);
    EXPECT_EQ(s.Compression, acNoCompression);
    EXPECT_EQ(s.Encryption, etNoEncryption);
    EXPECT_EQ(s.SQLErrorHandling, int(seAsExceptions));
    EXPECT_EQ(s.UpdateSQLSyntax, usBDE);
    EXPECT_EQ(s.SQLOptions, 0u);
    EXPECT_EQ(s.SQLDialect(), sqlNone);
    EXPECT_EQ(s.AnchorStatus(), TACNoAnchor);
    EXPECT_EQ(s.CursorOnQueries, cqNoChange);
    EXPECT_EQ(s.Wait().TimeLimit, 0);
    EXPECT_TRUE(s.Wait().KillKeyboardInput);
    EXPECT_FALSE(s.Active());
    EXPECT_FALSE(s.IsWaitingForReply());
}

// SQLOptions starts at 0xABC, a value no preset writes, so the table tells presets that set the
// options from those that leave them alone: sqlAccess turns 0xABC into 16, while sqlInterbase
// keeps 0xABC.
TEST_F(ClientSocket, SQLDialectPresets)
{
    struct Case { TSQLDialect d; uint32_t options; const char* date; const char* dateTime; };
    const Case cases[] = {
        {sqlNone, 0, "", ""},
        {sqlLocalSQL, 9, "", ""},
        {sqlDBISAM, 9, "", ""},
        {sqlAccess, 16, "", ""},
        {sqlMSSQLServer, 4, "", ""},
        {sqlOracle, 0xABC, "DD-MMM-YYYY", "DD-MMM-YYYY HH:NN:SS"},  // options unchanged
        {sqlAdvantage, 257, "YYYY-MM-DD", "YYYY-MM-DD HH:NN:SS"},
        {sqlSQLAnywhere, 0xABC, "", ""},
        {sqlInterbase, 0xABC, "", ""},
        {sqlCustom, 0xABC, "", ""},
    };
    for (const auto& c : cases) {
        // A new socket for each case keeps the date masks of one dialect, such as Oracle's, from
        // showing up in the next.
        TransportSocket s;
        s.SQLOptions = 0xABC;
        s.SetSQLDialect(c.d);
        EXPECT_EQ(s.SQLDialect(), c.d);
        EXPECT_EQ(s.SQLOptions, c.options) << "dialect " << c.d;
        EXPECT_EQ(s.DateMaskForSQL, QString::fromUtf8(c.date)) << "dialect " << c.d;
        EXPECT_EQ(s.DateTimeMaskForSQL, QString::fromUtf8(c.dateTime)) << "dialect " << c.d;
    }
}

// Numbers start at 1 and follow the order in which datasets are first asked for; asking again for
// the same dataset gives the same number.
TEST_F(ClientSocket, DataSetNumbers)
{
    NullDataset a, b;
    auto* c = new NullDataset;
    EXPECT_EQ(client.DataSetNumber(&a), 1);
    EXPECT_EQ(client.DataSetNumber(&b), 2);
    EXPECT_EQ(client.DataSetNumber(&a), 1);
    EXPECT_EQ(client.DataSetNumber(c), 3);
    // A null dataset gets -1 and uses up no number: c has 3 before this call and d gets 4 after
    // it.
    EXPECT_EQ(client.DataSetNumber(nullptr), -1);
    EXPECT_EQ(client.DataSetForNumber(2), &b);
    EXPECT_EQ(client.DataSetForNumber(4), nullptr);
    EXPECT_EQ(client.DataSetForNumber(-1), nullptr);
    // The dataset is taken off the socket's list while it still exists, because a reply for number
    // 3 would otherwise be handed to a deleted object.
    client.ForgetDataSet(c);
    delete c;
    EXPECT_EQ(client.DataSetForNumber(3), nullptr);  // a freed dataset is never addressed
    NullDataset d;
    EXPECT_EQ(client.DataSetNumber(&d), 4);          // numbers are not reused
}

// ---- send path ----

TEST_F(ClientSocket, SendPathBytes)
{
    struct Case { TThinCompression compression; TThinEncryption encryption; int size; };
    const Case cases[] = {
        {acNoCompression, etNoEncryption, 10},   {acThinCompress, etNoEncryption, 10},
        {acNoCompression, eTThinEncrypt, 10},    {acThinCompress, eTThinEncrypt, 10},
        {acUserDefined, etNoEncryption, 10},     {acThinCompress, etNoEncryption, 3'000'000},
        {acThinCompress, etNoEncryption, 2000},  {acThinCompress, eTThinEncrypt, 2000},
    };
    for (const auto& c : cases) {
        // One repeat more than the division gives is made and then cut. For size 2000 that is 401
        // repeats, 2005 bytes, cut to 2000.
        const QByteArray text = QByteArray("poll ").repeated(c.size / 5 + 1).left(c.size);
        QByteArray got;
        Peer peer([&](QTcpSocket& s) { got = ReadFrameRaw(s); });
        TransportSocket sender;
        sender.Port = peer.Port();
        sender.Compression = c.compression;
        sender.Encryption = c.encryption;
        sender.Open();
        ASSERT_TRUE(sender.WaitForConnected(5000));
        TThinStringLine m = Coded(201, text);
        sender.SendMessageLine(m, false);
        // The event loop sends what the kernel did not take at once.
        ProcessEventsUntil([&] { return sender.Socket()->bytesToWrite() == 0; });
        // The peer's thread writes got, so it must have ended before the comparison reads it.
        peer.Join();

        QByteArray expected = Coded(201, text).PrependHeader();
        // The expected bytes are built in the order of the send path: scramble, then decide on
        // compression from the scrambled bytes, then frame. Another order would give other bytes
        // on the wire.
        if (c.encryption == eTThinEncrypt)
            expected = ScrambleBytes(expected);
        // A short text goes plain: the peer tells it by its token, unless it starts like
        // a compressed payload.
        const bool deflated = c.compression == acThinCompress &&
                              (expected.size() >= kPayloadDeflateFromBytes || expected.startsWith('Z'));
        if (deflated)
            expected = CompressPayload(expected);
        EXPECT_EQ(got, FrameText(expected))
            << "compression " << c.compression << " encryption " << c.encryption << " size " << c.size;
        // Byte 4 is the first payload byte after the four-byte prefix, and a 'Z' there is what
        // marks a compressed payload. This checks both ways: compressed texts carry it and plain
        // ones do not.
        EXPECT_EQ(got.mid(4, 1) == QByteArray("Z"), deflated) << "size " << c.size;
    }
}

// User-defined encryption without a handler must throw rather than pass the text on unchanged.
// With one, the handler rewrites the payload in place through its reference.
TEST_F(ClientSocket, UserDefinedEncryption)
{
    TThinStringLine m = Coded(1, "x");
    client.Encryption = etUserDefined;
    try {
        client.ScramblePayload("abc");
        FAIL();
    } catch (const EUserDefinedEncComp& e) {
        EXPECT_STREQ(e.what(), "The Application is set for UserDefined Encryption, but there is no "
                               "code assigned to the OnEncrypt event handler.");
    }
    client.OnEncrypt = [](TThinClientSocket&, QByteArray& t) { t = t.toUpper(); };
    EXPECT_EQ(client.ScramblePayload("abc"), QByteArray("ABC"));
}

TEST_F(ClientSocket, HttpRequestExactly)
{
    struct Case { const char* address; const char* proxied; int port; const char* requestLine; const char* host; };
    // A port is written when it is positive: 81 appears, 0 and -3 do not. The request line keeps
    // its colon even then, while the host line drops it. Without a proxied address the host line
    // names localhost and is spelled "Host" instead of "HOST".
    const Case cases[] = {
        {"127.0.0.1", "gate.example", 81, "POST http://gate.example:81/ HTTP/1.0\r\n",
         "HOST: gate.example:81\r\n"},
        {"127.0.0.1", "", 0, "POST http://:/ HTTP/1.0\r\n", "Host: localhost\r\n"},
        {"127.0.0.1", "gate.example", -3, "POST http://gate.example:/ HTTP/1.0\r\n",
         "HOST: gate.example\r\n"},
    };
    for (const auto& c : cases) {
        QByteArray got;
        Peer peer([&](QTcpSocket& s) {
            QByteArray header;
            while (!header.endsWith("\r\n\r\n") && header.size() < 4096) {
                // Reading byte by byte stops exactly at the blank line, so no part of the body is
                // swallowed with the header. The 4096 limit ends the loop if that line does not
                // come.
                const QByteArray b = ReadN(s, 1);
                if (b.isEmpty())
                    break;
                header += b;
            }
            // 16 is the length of "Content-Length: ", so the text starts at the digits, and the
            // split cuts it at the end of that line.
            const qint64 length = header.mid(header.indexOf("Content-Length: ") + 16).split('\r')[0].toLongLong();
            got = header + ReadN(s, length);
        });
        TransportSocket sender;
        sender.Port = peer.Port();
        sender.HTTPMode = 1;
        sender.Address = QString::fromUtf8(c.address);
        sender.ServerProxiedAddress = QString::fromUtf8(c.proxied);
        sender.ServerProxiedPort = c.port;
        sender.Open();
        ASSERT_TRUE(sender.WaitForConnected(5000));
        TThinStringLine m = Coded(201, "poll");
        sender.SendMessageLine(m, false);
        // Join blocks this thread and no events run after the send, so SendMessageLine itself must
        // have passed the whole request to the system.
        peer.Join();

        const QByteArray frame = FrameText(Coded(201, "poll").PrependHeader());
        // Content-Length counts the whole frame, its four-byte length prefix included.
        const QByteArray expected = QByteArray(c.requestLine) +
                                    "Accept: */*\r\n"
                                    "Accept-Language: en-us\r\n"
                                    "Content-Type: application/x-www-form-urlencoded\r\n"
                                    "User-Agent: Mozilla/4.0 \r\n" +
                                    c.host +
                                    "Connection: Keep-Alive\r\n"
                                    "Content-Length: " + QByteArray::number(frame.size()) + "\r\n"
                                    "\r\n" + frame;
        EXPECT_EQ(got, expected) << c.proxied << ":" << c.port;
    }
}

// The socket is not opened, so a send that asks for a reply must throw before it starts to wait,
// in plain and in HTTP mode alike.
TEST_F(ClientSocket, SendWithoutConnectionFailsAtOnce)
{
    for (int mode : {0, 1}) {
        TransportSocket s;
        s.Port = ClosedPort();
        s.HTTPMode = mode;
        TThinStringLine m = Coded(1, "x");
        m.SetToken(ttOpenQuery);
        try {
            s.SendMessageLine(m, true);
            FAIL() << "mode " << mode << ": sent without a connection";
        } catch (const ESocketError& e) {
            EXPECT_EQ(e.Code(), 10057) << "mode " << mode;
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("Not connected")));
            EXPECT_TRUE(QString::fromUtf8(e.what()).endsWith(
                QStringLiteral(" at 127.0.0.1 on Port:%1").arg(s.Port)));
        }
        // A waiting state left behind by the failed send would make the socket count as busy and
        // drop later messages.
        EXPECT_FALSE(s.IsWaitingForReply());
    }
}

// ---- replies and the wait ----

TEST_F(ClientSocket, ReplyEndsTheWaitAndTheBusyRuleDropsSendsMeanwhile)
{
    QByteArray first, second;
    Peer peer([&](QTcpSocket& s) {
        // The script answers after it has the whole request, and both replies leave in one write,
        // so the client has to cut the frames apart itself and accept a compressed one next to a
        // plain one.
        first = ReadFrameRaw(s);
        // Two frames in one write: one compressed, one plain.
        WriteAll(s, ReplyFrame(ttRows, {"FIELDS"}, true, 1) +
                        ReplyFrame(ttPacketRows, {"0", "ROWS"}, false, 1));
        second = ReadFrameRaw(s);
    });
    Connect(peer.Port());
    NullDataset dataset;
    // This must come out as 1, the dataset number the peer's replies are addressed to.
    const int number = client.DataSetNumber(&dataset);
    QList<QByteArray> fields;
    QList<bool> waitingInDispatch;
    onReply = [&](TThinClientSocket& s, TThinStringLine& m) {
        waitingInDispatch << s.IsWaitingForReply();
        EXPECT_EQ(s.DataSetForNumber(m.DatasetId()), &dataset);
        if (m.Token() == ttRows) {
            fields << m.ReadFieldText();
            TThinStringLine dropped = Coded(999, "dropped");
            s.SendMessageLine(dropped, true);  // busy: neither sent nor waited for
        } else if (m.Token() == ttPacketRows) {
            // Fields are read in order, so the leading "0" has to be taken before the text behind
            // it can be read.
            m.ReadFieldInteger();
            fields << m.ReadFieldText();
            // Dispatching a reply does not end the wait by itself: ttRows leaves it running, and
            // this call on the second reply ends it.
            s.StopWaiting();
        }
    };
    TThinStringLine open;
    open.SetToken(ttOpenQuery);
    open.SetDatasetId(number);
    open.AddField("SELECT 1");
    client.SendMessageLine(open, true);
    EXPECT_FALSE(client.IsWaitingForReply());
    EXPECT_EQ(tokens, (QList<int>{ttRows, ttPacketRows}));
    EXPECT_EQ(fields, (QList<QByteArray>{"FIELDS", "ROWS"}));
    EXPECT_EQ(waitingInDispatch, (QList<bool>{true, true}));

    TThinStringLine after = Coded(3, "after");
    client.SendMessageLine(after, false);
    peer.Join();
    TThinStringLine expectedOpen;
    expectedOpen.SetToken(ttOpenQuery);
    expectedOpen.SetDatasetId(1);
    expectedOpen.AddField("SELECT 1");
    EXPECT_EQ(first, FrameText(expectedOpen.PrependHeader()));
    // The second frame the peer receives is "after", which shows that "dropped" was neither sent
    // nor queued for later.
    EXPECT_EQ(second, FrameText(Coded(3, "after").PrependHeader()));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(ClientSocket, ReplyInPiecesBehindAnHttpHeader)
{
    const QByteArray header = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n";
    const QByteArray frame = ReplyFrame(ttEndWaitText, {QByteArray(40000, 'r')}, true);
    Peer peer([&](QTcpSocket& s) {
        ReadN(s, 1);
        const QByteArray all = header + frame;
        int from = 0;
        // The header is 59 bytes, so the cuts fall at 3, 10, 58, 61 and 89: inside the status line
        // twice, one byte before the header's end, in the middle of the length prefix, and 30
        // bytes into the frame.
        for (int to : {3, 10, int(header.size()) - 1, int(header.size()) + 2, int(header.size()) + 30,
                       int(all.size())}) {
            WriteAll(s, all.mid(from, to - from));
            from = to;
            // The pause gives the client time to read each piece on its own, as pieces written
            // back to back could arrive as one.
            QThread::msleep(20);
        }
        // then closes, as an HTTP/1.0 server does after its answer
    });
    client.HTTPMode = 1;
    Connect(peer.Port());
    QByteArray text;
    onReply = [&](TThinClientSocket& s, TThinStringLine& m) {
        text = m.ReadFieldText();
        s.StopWaiting();
    };
    TThinStringLine m = Coded(1, "x");
    client.SendMessageLine(m, true);
    EXPECT_EQ(tokens, QList<int>{ttEndWaitText});
    EXPECT_EQ(text, QByteArray(40000, 'r'));
    peer.Join();
    // The wait ended with the reply, so the peer's close may still have to be picked up by the
    // event loop.
    ProcessEventsUntil([&] { return !client.Active(); });
    EXPECT_FALSE(client.Active());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();  // a normal end, no error
}

TEST_F(ClientSocket, ExceptionInDispatchGoesToTheApplicationNotTheWaiter)
{
    Peer peer([&](QTcpSocket& s) {
        ReadFrameRaw(s);
        WriteAll(s, ReplyFrame(ttSQLError, {"boom"}, true) + ReplyFrame(ttChatMessage, {"hi"}, true));
        // Keeps the connection open until the client closes it, so that no lost-connection error
        // joins the one under test.
        s.waitForDisconnected(5000);
    });
    Connect(peer.Port());
    onReply = [&](TThinClientSocket&, TThinStringLine& m) {
        if (m.Token() == ttSQLError)
            throw std::runtime_error("SQL error: " + m.ReadFieldText().toStdString());
    };
    TThinStringLine m = Coded(1, "x");
    // Nothing here calls StopWaiting: the exception thrown during dispatch ends the wait, goes to
    // the application's handler, and the send returns normally.
    EXPECT_NO_THROW(client.SendMessageLine(m, true));
    EXPECT_FALSE(client.IsWaitingForReply());
    EXPECT_EQ(errors, QStringList{QStringLiteral("SQL error: boom")});
    ProcessEventsUntil([&] { return tokens.size() == 2; });
    EXPECT_EQ(tokens, (QList<int>{ttSQLError, ttChatMessage}));  // nothing after it is lost
    // The peer's script is waiting for this disconnect. Without it the Peer's destructor, which
    // runs before the fixture's client is destroyed, would sit out those 5 seconds.
    client.Close();
}

TEST_F(ClientSocket, PushWhileIdleIsDispatchedFromTheEventLoop)
{
    Peer peer([&](QTcpSocket& s) {
        // The second frame is a bare length prefix of zero with no payload behind it.
        WriteAll(s, ReplyFrame(ttCodedMessage, {"202", "taken"}, true) + FrameText(QByteArray()));
        s.waitForDisconnected(5000);
    });
    Connect(peer.Port());
    ProcessEventsUntil([&] { return !tokens.isEmpty(); });
    EXPECT_EQ(tokens, QList<int>{ttCodedMessage});  // the empty frame is not dispatched
    client.Close();
}

// Timers and posted calls that ran during the wait could re-enter application code in the middle
// of a send, so they have to stay pending until the wait is over.
TEST_F(ClientSocket, TheWaitServesOnlyTheSocket)
{
    Peer peer([&](QTcpSocket& s) {
        ReadFrameRaw(s);
        QThread::msleep(300);  // long enough for a timer and a posted call to be due
        WriteAll(s, ReplyFrame(ttEndWait, {}, true));
        s.waitForDisconnected(5000);
    });
    Connect(peer.Port());
    bool timerRan = false, postedRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });
    QMetaObject::invokeMethod(&client, [&] { postedRan = true; }, Qt::QueuedConnection);
    QList<bool> seenInDispatch;
    onReply = [&](TThinClientSocket& s, TThinStringLine&) {
        // Both flags are noted while the wait is still on, so the one reply gives exactly two
        // entries.
        seenInDispatch << timerRan << postedRan;
        s.StopWaiting();
    };
    TThinStringLine m = Coded(1, "x");
    client.SendMessageLine(m, true);
    EXPECT_EQ(seenInDispatch, (QList<bool>{false, false}));
    EXPECT_FALSE(timerRan);
    ProcessEventsUntil([&] { return timerRan && postedRan; });
    EXPECT_TRUE(timerRan && postedRan);  // deferred, not lost
    client.Close();
}

// The event loop dispatches the push, whose handler sends a question and waits inside that
// dispatch. This inner wait has to deliver the chat line that came with the push and then the
// answer, after which the outer dispatch goes on without repeating either.
TEST_F(ClientSocket, PushHandlerThatWaitsReadsOnWithoutLosingFrames)
{
    QByteArray request;
    Peer peer([&](QTcpSocket& s) {
        // A push and a chat line in one write; the push's handler asks and waits.
        WriteAll(s, ReplyFrame(ttCodedMessage, {"202", "taken"}, true) +
                        ReplyFrame(ttChatMessage, {"hi"}, false));
        request = ReadFrameRaw(s);
        WriteAll(s, ReplyFrame(ttEndWait, {}, true));
        s.waitForDisconnected(5000);
    });
    int connects = 0;
    client.OnConnect = [&](TThinClientSocket&) { ++connects; };
    Connect(peer.Port());
    bool askReturned = false;
    onReply = [&](TThinClientSocket& s, TThinStringLine& m) {
        if (m.Token() == ttCodedMessage) {
            TThinStringLine ask = Coded(7, "who");
            s.SendMessageLine(ask, true);
            askReturned = true;
        } else if (m.Token() == ttEndWait) {
            s.StopWaiting();
        }
    };
    ProcessEventsUntil([&] { return askReturned; });
    EXPECT_EQ(connects, 1);
    EXPECT_TRUE(askReturned);
    EXPECT_EQ(tokens, (QList<int>{ttCodedMessage, ttChatMessage, ttEndWait}));
    EXPECT_EQ(request, FrameText(Coded(7, "who").PrependHeader()));
    // One more round of events would bring out a frame that was left in the buffer and dispatched
    // again.
    QCoreApplication::processEvents();
    EXPECT_EQ(tokens.size(), 3);  // nothing dispatched twice
    client.Close();
}

// ---- failures ----

TEST_F(ClientSocket, ConnectionRefused)
{
    // The same failure runs twice: without OnError it must reach the application's handler, and
    // with OnError just that handler.
    for (bool withHandler : {false, true}) {
        codes.clear();
        errors.clear();
        TransportSocket s;
        s.Port = ClosedPort();
        QList<int> handled;
        if (withHandler)
            s.OnError = [&](TThinClientSocket&, int code, const QString& text) {
                handled << code;
                errors << text;
            };
        s.Open();
        EXPECT_FALSE(s.WaitForConnected(5000));
        ProcessEventsUntil([&] { return !errors.isEmpty(); });
        const QString expected =
            QStringLiteral("10061: Connection refused.  Verify that a server is available. at "
                           "127.0.0.1 on Port:%1").arg(s.Port);
        // Comparing the whole list also shows that the failure had been reported once by then, not
        // once for the socket and again for the wait.
        EXPECT_EQ(errors, QStringList{expected}) << "handler " << withHandler;
        EXPECT_EQ(withHandler ? handled : codes, QList<int>{10061}) << "handler " << withHandler;
        if (withHandler)
            EXPECT_TRUE(codes.isEmpty());  // handled: the application hears nothing
    }
}

TEST_F(ClientSocket, PeerClosingDuringTheWaitEndsIt)
{
    Peer peer([&](QTcpSocket& s) { ReadFrameRaw(s); });  // then closes without a reply
    Connect(peer.Port());
    bool disconnected = false;
    client.OnDisconnect = [&](TThinClientSocket&) { disconnected = true; };
    TThinStringLine m = Coded(1, "x");
    // No reply will come, so this call returns because the closed connection ends the wait.
    client.SendMessageLine(m, true);
    peer.Join();
    EXPECT_FALSE(client.IsWaitingForReply());
    EXPECT_FALSE(client.Active());
    EXPECT_TRUE(disconnected);
    // ASSERT rather than EXPECT, since the next check reads errors[0] and needs an entry to be
    // there.
    ASSERT_EQ(codes, QList<int>{10054});
    EXPECT_EQ(errors[0], QStringLiteral("10054: Software caused connection abort.  The server "
                                        "terminated the connection. It is possible that the "
                                        "server has terminated. at 127.0.0.1 on Port:%1")
                             .arg(client.Port));
}

TEST_F(ClientSocket, GarbageReplyIsALostConnection)
{
    QByteArray outside = ReplyFrame(ttChatMessage, {"hi"}, false);
    // The frame starts with its 4-byte prefix, so this overwrites the number at payload byte 10.
    // The field holds the two bytes "hi", and an end of 99 lies far outside the data.
    qToLittleEndian<int32_t>(99, outside.data() + 4 + 10);  // field end past the data
    struct Case { const char* name; QByteArray bytes; };
    // The first four bytes are taken as a length: "garb" gives 1,651,663,207, and 00 00 00 01
    // gives 16,777,216 in little-endian order. Both exceed the cap of 1,048,576 set below. "Znot"
    // has a valid length but claims to be compressed, and "\x01short" has 6 bytes, too few for a
    // header.
    const Case cases[] = {
        {"text instead of frames", QByteArray("garbage that is no frame at all")},
        {"corrupt zlib", FrameText("Znot zlib at all")},
        {"shorter than the header", FrameText(QByteArray("\x01short"))},
        {"descriptor outside the data", outside},
        {"frame over the cap", QByteArray::fromHex("00000001") + QByteArray(100, 'x')},
    };
    for (const auto& c : cases) {
        tokens.clear();
        codes.clear();
        errors.clear();
        Peer peer([&](QTcpSocket& s) {
            ReadFrameRaw(s);
            WriteAll(s, c.bytes);
            s.waitForDisconnected(5000);
        });
        // Each case closes its connection, so each gets its own socket. OnError stays unset, which
        // sends the error to the fixture's handler and into codes and errors.
        TransportSocket s;
        s.FrameCap = 1 << 20;
        s.Port = peer.Port();
        s.OnDispatchReply = [&](TThinClientSocket&, TThinStringLine& m) { tokens << m.Token(); };
        s.Open();
        ASSERT_TRUE(s.WaitForConnected(5000));
        TThinStringLine m = Coded(1, "x");
        s.SendMessageLine(m, true);
        // The script ends when the client drops the connection, which it must do by itself here,
        // as the test does not call Close.
        peer.Join();
        EXPECT_FALSE(s.IsWaitingForReply()) << c.name;
        EXPECT_FALSE(s.Active()) << c.name;
        EXPECT_TRUE(tokens.isEmpty()) << c.name;
        ASSERT_EQ(codes, QList<int>{10053}) << c.name << ": " << errors.join('\n').toStdString();
        EXPECT_TRUE(errors[0].startsWith(QStringLiteral("10053: The reply from the server could not be read (")))
            << c.name << ": " << errors[0].toStdString();
        EXPECT_TRUE(errors[0].endsWith(QStringLiteral(" on Port:%1 was closed.").arg(s.Port))) << c.name;
    }
}

}  // namespace
