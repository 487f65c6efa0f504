// Every server message reaches its handler: a scripted peer answers one waiting request
// with the message under test, then a chat line that tells whether the wait was still
// running, then a "no error" ttSQLError that ends any wait without touching the result.

#include "SessionSupport.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>

// GoogleTest finds PrintTo through the namespace of the argument's type, so the function has to
// sit in Qt's namespace when Qt is built with one. With it, failed comparisons show strings as
// quoted text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

const QByteArray kNoError = QByteArray("NULL") + '\x04';
// RunCase registers a single dataset, which gets number 1, so 99 is a number the socket never gave
// out.
constexpr int kUnknownDataset = 99;

QByteArray ParamText(const QList<QVariant>& values)
{
    // The cases use this text twice, as a field sent to the client and as the result expected back
    // from it.
    TThinParamList list;
    for (const QVariant& v : values)
        list.AddValue(v);
    return list.AsParamListText(true);
}

// Reads one client request, in bare frames or inside an HTTP POST.
QByteArray ReadRequest(QTcpSocket& s, bool http)
{
    if (!http)
        return RawPeer::ReadFrame(s);
    // Reads one byte at a time to stop exactly after the blank line, leaving the body in the
    // socket. bytesAvailable is asked first because waitForReadyRead waits for new data and would
    // sit out its time when everything has already arrived.
    QByteArray head;
    while (!head.endsWith("\r\n\r\n") && (s.bytesAvailable() || s.waitForReadyRead(10000)))
        head += s.read(1);
    // The header name with its colon is 15 characters long, hence mid(15). Without such a header
    // the length stays 0, the body stays empty and the caller gets an empty request.
    qsizetype length = 0;
    for (const QByteArray& line : head.split('\n'))
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    QByteArray body;
    while (body.size() < length && (s.bytesAvailable() || s.waitForReadyRead(10000)))
        body += s.read(length - body.size());
    if (body.size() < 4)
        return {};
    // Drops the four-byte frame length and inflates the rest; the body is taken to hold a single
    // frame.
    return DecompressPayload(body.mid(4));
}

// One row of the table: the message to send and what the client must do with it.
struct DispatchCase {
    const char* name;
    int token;
    QList<QByteArray> fields;
    bool toDataset;      // addressed to the recording dataset (else to no dataset)
    QStringList events;  // what the handlers saw, in order; "ds ..." from the dataset
    // Compared only for cases whose connection stays; the others may lose the connection before
    // the sentinel is handled.
    bool endsWait;
    enum { Stays, Closes, Reconnects } connection = Stays;
};

// One client and one peer for a case; the client's request is an open that waits.
struct DispatchRun {
    QStringList events;
    // Sampled when the sentinel chat line arrives; remains false if that line never reaches its
    // handler.
    bool stillWaitingAfter = false;
    bool reconnected = false;
    QString status;
    QString anchor;
    QList<int> exits;
};

// Starts the peer, hooks up every recorder, sends one open request and collects what happened.
// Socket callbacks log as they fire, but the last result, the dataset calls and the user interface
// texts are appended afterwards, in that order. Expected lists must follow this grouping and not
// the time of arrival: a message that reaches the dataset and also sets the result is listed as
// "result ..." before "ds ...".
DispatchRun RunCase(const DispatchCase& k, bool http, int datasetId, quint16 redirectPort = 0)
{
    DispatchRun run;
    // Set on the peer's thread and polled on the test's thread, hence atomic. It is declared
    // before the peer, as are run and fields, so that it outlives the thread, which the peer's
    // destructor joins.
    std::atomic<bool> reconnected{false};
    // A copy, because the redirect case fills in the peer's port, which is known only once the
    // peer exists.
    QList<QByteArray> fields = k.fields;
    RawPeer peer([&](QTcpSocket& s) {
        // Skips the server-information request that follows a TCP connect.
        for (QByteArray request = ReadRequest(s, http); !request.isEmpty(); request = ReadRequest(s, http))
            if (quint8(request[0]) == ttOpenQuery)
                break;
        // All three messages go out in one write. Over HTTP they form the body of a single
        // response, so Content-Length covers the three frames together.
        const QByteArray replies = Reply(k.token, fields, datasetId) + Reply(ttChatMessage, {"sentinel"}) +
                                   Reply(ttSQLError, {kNoError});
        s.write(http ? "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(replies.size()) +
                           "\r\n\r\n" + replies
                     : replies);
        s.waitForBytesWritten(5000);
        if (k.connection == DispatchCase::Reconnects) {
            // QTcpServer makes each accepted socket its child, so the parent leads back to the
            // listening server, which can take the client's second connection.
            QTcpServer* server = qobject_cast<QTcpServer*>(s.parent());
            if (server && server->waitForNewConnection(20000)) {
                reconnected = true;
                QTcpSocket* again = server->nextPendingConnection();
                // Keeps the second connection open until the client leaves, so that the client
                // still counts as connected when its status is read.
                if (again->state() == QAbstractSocket::ConnectedState)
                    again->waitForDisconnected(20000);
            }
            return;
        }
        // The client should close first. Were the peer to hang up earlier, the test could not tell
        // that from a close caused by the message.
        if (s.state() == QAbstractSocket::ConnectedState)
            s.waitForDisconnected(20000);
    });

    // A redirect names this same peer, which then sees the second connection; the
    // script reads the fields only after the client has connected.
    if (k.token == ttAnchorRedirect)
        fields = {ParamText({QStringLiteral("127.0.0.1:%1").arg(peer.Port())})};
    // Must be in place before the socket opens, since a case may ask for the process to end; the
    // exit code is then recorded.
    ProcessHooks hooks;
    RecordingUi ui;
    RecordingDataset ds;
    TThinClientSocket socket;
    socket.Port = peer.Port();
    socket.HTTPMode = http ? 1 : 0;
    socket.ConnectAction = caNone;
    socket.AutoLoginDlg = ltNoChallenge;
    socket.Compression = acThinCompress;
    socket.Ui = &ui;
    QStringList& log = run.events;
    // The handler is global and refers to the local log, so it is cleared again before RunCase
    // returns.
    SetThinApplicationExceptionHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            log << QStringLiteral("exception ") + QString::fromUtf8(x.what());
        }
    });
    socket.OnChatMessage = [&](TThinClientSocket& s, const QString& t) {
        // The sentinel itself is not logged; it only samples whether the open request is still
        // waiting once the message under test has been handled.
        if (t == QStringLiteral("sentinel"))
            run.stillWaitingAfter = s.IsWaitingForReply();
        else
            log << "chat " + t;
    };
    socket.OnServerBroadcast = [&](TThinClientSocket&, const QString& t) { log << "broadcast " + t; };
    socket.OnCodedMessage = [&](TThinClientSocket&, int id, const QString& t) {
        log << QStringLiteral("coded %1 %2").arg(id).arg(t);
    };
    socket.OnCodedStream = [&](TThinClientSocket&, int id, const QByteArray& b) {
        log << QStringLiteral("coded stream %1 %2").arg(id).arg(QString::fromUtf8(b));
    };
    socket.OnLoginAttempt = [&](TThinClientSocket&, bool ok, const QString& t) {
        log << QStringLiteral("login %1 %2").arg(ok).arg(t);
    };
    socket.OnTerminateMessageFromServer = [&](TThinClientSocket&, const QString& t, bool&) {
        log << "terminate " + t;
    };
    socket.OnCodedParamList = [&](TThinClientSocket&, int code, TThinParamList& l) {
        // Taking the first value requires a list that is not empty; the cases send "first" and 2.
        log << QStringLiteral("param list %1 %2").arg(code).arg(l[0].AsString());
    };
    socket.OnServerUtilityInfoEvent = [&](TThinClientSocket&, int code, TThinParamList& l) {
        log << QStringLiteral("utility %1 %2").arg(code).arg(l[0].AsString());
    };
    socket.OnCustomObject = [&](TThinClientSocket&, int code, TThinParamList& l, const QString& t) {
        log << QStringLiteral("custom %1 %2 %3").arg(code).arg(l[0].AsString(), t);
    };
    // The open request below and the cases addressed to the dataset rely on this number.
    EXPECT_EQ(socket.DataSetNumber(&ds), 1);

    socket.Open();
    EXPECT_TRUE(socket.WaitForConnected(10000));
    TThinStringLine open;
    open.SetToken(ttOpenQuery);
    open.SetDatasetId(1);
    open.AddField(QByteArray("SELECT 1 FROM RDB$DATABASE"));
    socket.SendMessageLine(open, true);
    // The wait can end before the new connection is up, so events are processed until the peer has
    // seen the second connection and the client reports itself connected.
    if (k.connection == DispatchCase::Reconnects)
        ProcessEventsUntil([&] { return reconnected.load() && socket.AnchorStatus() == TACConnectedToServer; });
    // The closing "no error" message leaves the result alone, so this is what the message under
    // test set: "Server Error: boom" is logged as "result boom".
    const QString result = socket.GetLastResult();
    if (!result.isEmpty())
        log << "result " + result;
    for (const QString& c : ds.calls)
        log << "ds " + c;
    for (const QString& t : ui.plain)
        log << "plain " + t;
    for (const QString& t : ui.messages)
        log << "box " + t;
    if (ui.updateShown)
        log << QStringLiteral("update shown");
    if (ui.failed)
        log << QStringLiteral("update skipped");
    run.reconnected = reconnected;
    run.status = socket.AnchorStatusText();
    // The port differs from run to run, so a redirect to the right address is replaced by a fixed
    // text that the test can compare.
    run.anchor = k.token == ttAnchorRedirect && socket.AnchorAddress() == QStringLiteral("127.0.0.1:%1").arg(peer.Port())
                     ? QStringLiteral("this peer")
                     : socket.AnchorAddress();
    run.exits = hooks.exits;
    // Closing lets the peer's waitForDisconnected return, so the join in its destructor does not
    // have to wait out the time limit.
    socket.Close();
    SetThinApplicationExceptionHandler({});
    return run;
}

class DispatchEveryToken : public ::testing::TestWithParam<bool> {};

TEST_P(DispatchEveryToken, ReachesItsHandlerAndEndsOnlyTheWaitsItShouldEnd)
{
    const bool http = GetParam();
    // Holds two values, which is why the dataset cases expect "ds params 2" and "ds refetch 2":
    // the recording dataset logs the count only.
    const QByteArray list = ParamText({QStringLiteral("first"), 2});
    const QString listText = QString::fromUtf8(list);
    using C = DispatchCase;
    // Several tokens appear more than once because a field decides the path. For ttPacketRows,
    // parts sent with "0" or "-1" end the wait only when the text closes with a NULL row, while
    // "7" with "ROWS" ends it at once. For ttBlobStream the third field sends the data to the
    // dataset ("2") or to the result ("1"). For ttCustomObject the last field selects the handler
    // ("0"), the result ("1") or an exception ("2000"). For ttLogin "1" is accepted, "0" is
    // refused and closes, and "2" just ends the wait.
    const std::vector<DispatchCase> cases = {
        {"field definitions", ttRows, {"NAME,1,20"}, true, {"ds defs NAME,1,20 0"}, false},
        {"field definitions (10)", ttRows2, {"NAME,1,20"}, true, {"ds defs NAME,1,20 0"}, false},
        {"end wait", ttEndWait, {}, false, {}, true},
        {"packet rows", ttPacketRows, {"7", "ROWS"}, true, {"ds rows 7 ROWS"}, true},
        {"packet rows (11)", ttPacketRows2, {"0", "R\x02\x04NULL\x04"}, true, {"ds rows 0 R\x02\x04NULL\x04"}, true},
        // a whole result still arriving: its parts before the last hold no end row
        {"first part of a whole result", ttPacketRows, {"0", "R\x02\x04"}, true, {"ds rows 0 R\x02\x04"}, false},
        {"further part", ttPacketRows, {"-1", "S\x02\x04"}, true, {"ds rows -1 S\x02\x04"}, false},
        {"last part", ttPacketRows, {"-1", "NULL\x04"}, true, {"ds rows -1 NULL\x04"}, true},
        {"sql error", ttSQLError, {"Server Error: boom"}, false, {"result boom"}, true},
        {"chat", ttChatMessage, {"hello"}, false, {"chat hello"}, false},
        {"show message", ttShowMessage, {"shown"}, false, {"plain shown"}, false},
        {"broadcast", ttBroadcast, {"all"}, false, {"broadcast all"}, false},
        {"message dialog", ttMessageDialog, {"info"}, false, {"box info"}, false},
        {"coded message", ttCodedMessage, {"202", "taken"}, false, {"coded 202 taken"}, false},
        {"coded stream", ttCodedStream, {"7", "bytes"}, false, {"coded stream 7 bytes"}, false},
        {"login accepted", ttLogin, {"1", "1001 S"}, false, {"login 1 1001 S"}, true},
        {"login of another value", ttLogin, {"2", "x"}, false, {}, true},
        {"blob update failed", ttBlobUpdateFailed, {"no room"}, false,
         {"exception Blob Did Not Update On the Server\rno room"}, true},
        {"blob update without text", ttBlobUpdateFailed, {""}, false, {}, true},
        {"blob stream", ttBlobStream, {"x", "MEMO", "2", "data"}, true, {"ds blob MEMO data"}, true},
        {"blob stream as result", ttBlobStream, {"x", "F", "1", "text"}, true, {"result text"}, true},
        {"dataset stream", ttDataSetStream, {"saved"}, true, {"ds stream saved"}, false},
        {"coded param list to handler", ttCodedParamList, {"5", list, "0"}, false, {"param list 5 first"}, false},
        {"coded param list as result", ttCodedParamList, {"5", list, "1"}, false, {"result " + listText}, true},
        {"coded param list to dataset", ttCodedParamList2, {"5", list, "1"}, true,
         {"result " + listText, "ds params 2"}, true},
        {"server cursor", ttServerCursor, {"12"}, true, {"ds cursor 12"}, false},
        {"refetch", ttRefetchResult, {list}, true, {"ds refetch 2"}, false},
        {"update start", ttUpdateStart, {"100"}, false, {"update shown"}, false},
        {"reset blob stream", ttResetBlobStream, {}, true, {"ds reset blob"}, true},
        {"provider broadcast", ttRegisterBroadcast, {"changed"}, true, {"ds broadcast changed"}, false},
        {"utility information", ttUtilityRequest, {"6", list}, false, {"utility 6 first"}, false},
        {"custom object to handler", ttCustomObject, {"3", list, "txt", "0"}, false, {"custom 3 first txt"}, false},
        {"custom object result", ttCustomObject, {"3", list, "txt", "1"}, false, {"result " + listText}, true},
        {"custom object error", ttCustomObject, {"3", list, "txt", "2000"}, false, {"exception first"}, true},
        {"end wait with text", ttEndWaitText, {"done"}, false, {"result done"}, true},
        {"ignored token", ttOpenQuery, {"x"}, true, {}, false},
        // These close the connection on the server's word.
        {"login refused", ttLogin, {"0", ""}, false,
         {"box Bad Login Attempt\r\r\r\rYour User Name or Password can not be validated."}, true, C::Closes},
        {"terminate", ttTerminateClient, {"bye"}, false, {"terminate bye"}, true, C::Closes},
        {"new executable without update", ttNewExecutable, {"prog"}, false, {"update skipped"}, true, C::Closes},
        {"reconnect", ttReconnect, {}, false, {}, true, C::Reconnects},
        {"use proxied address", ttUseProxiedAddress, {}, false, {}, true, C::Reconnects},
        {"anchor redirect", ttAnchorRedirect, {}, false, {}, true, C::Reconnects},
    };
    // Every case gets a new client and a new peer, so nothing carries over from the one before.
    for (DispatchCase k : cases) {
        SCOPED_TRACE(k.name);
        // Number 0 addresses no dataset.
        const int id = k.toDataset ? 1 : 0;
        const auto run = std::make_unique<DispatchRun>(RunCase(k, http, id));
        EXPECT_EQ(run->events, k.events) << run->events.join(u'|').toStdString();
        switch (k.connection) {
        case C::Stays:
            // A chat message has endsWait false, so the request must still be waiting at the
            // sentinel; an SQL error has it true, so the wait must be over.
            EXPECT_EQ(run->stillWaitingAfter, !k.endsWait);
            EXPECT_TRUE(run->exits.isEmpty());
            break;
        case C::Closes:
            EXPECT_FALSE(run->reconnected);
            break;
        case C::Reconnects:
            EXPECT_TRUE(run->reconnected);
            EXPECT_TRUE(run->exits.isEmpty());
            break;
        }
        if (k.token == ttAnchorRedirect)
            EXPECT_EQ(run->anchor, QStringLiteral("this peer"));
        if (k.token == ttReconnect)
            EXPECT_EQ(run->status, QStringLiteral("Connected to Server"));
        // The exit code tells the two endings apart: 0 when the server ends the client, 1 when it
        // refuses the login.
        if (k.token == ttTerminateClient)
            EXPECT_EQ(run->exits, QList<int>{0});
        if (k.token == ttLogin && k.connection == C::Closes)
            EXPECT_EQ(run->exits, QList<int>{1});
        if (k.toDataset) {
            // The same message to a number the socket never gave reaches no dataset.
            const DispatchRun stray = RunCase(k, http, kUnknownDataset);
            // Only the dataset's own lines drop out. The parameter list case still expects its
            // "result" line, because the socket stores that result whether or not it knows the
            // dataset.
            QStringList expected;
            for (const QString& e : k.events)
                if (!e.startsWith(QStringLiteral("ds ")))
                    expected << e;
            EXPECT_EQ(stray.events, expected) << "unknown dataset";
        }
    }
}

// Runs the whole table twice, with false as bare TCP frames and true as HTTP, and names the two
// runs after the transport.
INSTANTIATE_TEST_SUITE_P(Transports, DispatchEveryToken, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Http" : "Tcp"; });

}  // namespace
