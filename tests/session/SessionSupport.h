/*
 * Lets a test drive a real client socket against scripted replies and compare what came out. A
 * RawPeer script reads the client's request and answers with messages built by Reply; the client
 * then calls the recording interface, dataset and hooks, which append to plain lists that the test
 * reads afterwards. The script runs on its own thread with blocking socket calls, so data it
 * shares with the test needs its own synchronisation. ProcessEventsUntil runs the event loop on
 * the test's side while it waits for such a change.
 */
#pragma once
// What the session tests share: a recording user interface, a recording dataset, the
// process hooks held for a test's length, and a raw server for hand-made replies.

#include "ThinNet/ThinClientSocket.h"
#include "ThinNet/ThinSocketDataset.h"
#include "ThinNet/wire/ThinRoutines.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <functional>
#include <thread>

// Answers every question at once from preset values, so no window opens and no test blocks on
// input. A test changes loginAnswer or messageResult beforehand to steer the client.
struct RecordingUi : TThinSessionUi {
    QStringList messages;
    QStringList plain;
    QStringList loginAnswer{QStringLiteral("Terminate"), QString()};
    int messageResult = ThinMsg::ResultOk;
    int resets = 0;
    int updateShown = 0;
    int updateClosed = 0;
    QStringList labels;
    bool failed = false;

    QString ChooseServerAddress() override { return {}; }
    QString AskServerAddress(const QString&) override { return {}; }
    QStringList ShowLoginDialog() override { return loginAnswer; }
    int MessageBox(const QString& text, int, int) override
    {
        messages << text;
        return messageResult;
    }
    void PlainMessage(const QString& text) override { plain << text; }
    void ResetDefaultServer() override { ++resets; }
    void ShowUpdateForm(qint64) override { ++updateShown; }
    void UpdateProgress(const QString&, const QString& label, qint64, bool f) override
    {
        labels << label;
        // Once one report carries the failure flag it stays set, whatever later reports say.
        failed = failed || f;
    }
    void CloseUpdateForm() override { ++updateClosed; }
};

/// Holds the terminate and restart hooks for a test's length and records their calls.
struct ProcessHooks {
    QList<int> exits;
    QList<QStringList> restarts;  // program, then the arguments
    // Both hooks capture this object's address and are global to the process, so keep one instance
    // alive at a time and do not copy it.
    ProcessHooks()
    {
        SetTerminateProcessHook([this](int code) { exits << code; });
        SetRestartProcessHook([this](const QString& p, const QStringList& a) {
            restarts << (QStringList{p} + a);
            // Reports success although nothing was started.
            return true;
        });
    }
    // Without this the hooks would go on pointing at a destroyed object.
    ~ProcessHooks()
    {
        SetTerminateProcessHook({});
        SetRestartProcessHook({});
    }
};

// Turns each call into one line of text, in order of arrival: rows with packet 7 and text ROWS
// become "rows 7 ROWS", and a false flag on field definitions prints as 0.
struct RecordingDataset : TThinSocketDataset {
    QStringList calls;
    QString DatasetName() const override { return QStringLiteral("ThinTest"); }
    QString DataBaseValue() const override { return QStringLiteral("ThinDB"); }
    void ReceiveFieldDefinitions(const QByteArray& t, bool rows) override
    {
        calls << QStringLiteral("defs %1 %2").arg(QString::fromUtf8(t)).arg(rows);
    }
    void ReceiveRows(int p, const QByteArray& t) override
    {
        calls << QStringLiteral("rows %1 %2").arg(p).arg(QString::fromUtf8(t));
    }
    void ReceiveServerCursor(int c) override { calls << QStringLiteral("cursor %1").arg(c); }
    void ReceiveDataSetStream(const QByteArray& b) override { calls << "stream " + QString::fromUtf8(b); }
    void ReceiveParams(const TThinParamList& p) override { calls << QStringLiteral("params %1").arg(p.Count()); }
    void ReceiveRefetch(const TThinParamList& v) override { calls << QStringLiteral("refetch %1").arg(v.Count()); }
    void ResetBlobStream() override { calls << QStringLiteral("reset blob"); }
    void ReceiveBlobStream(const QByteArray& s, const QString& f) override
    {
        calls << "blob " + f + " " + QString::fromUtf8(s);
    }
    void ReceiveProviderBroadcast(const QByteArray& t) override { calls << "broadcast " + QString::fromUtf8(t); }
    // Set by a test to ask for a reopen; ClearReopenPending takes it back.
    bool reopen = false;
    bool ReopenPending() const override { return reopen; }
    void ClearReopenPending() override { reopen = false; }
    void OpenAfterConnect() override { calls << QStringLiteral("reopen"); }
    QStringList statements;
    QStringList UpdateStatements() override { return statements; }
    // The mode shows in the text, so mode 1 gives "DESC1" and a test can see which one was asked
    // for.
    QByteArray BuildUpdateDescription(int mode) override { return "DESC" + QByteArray::number(mode); }
    void ClearChangeLog() override { calls << QStringLiteral("cleared"); }
};

inline bool ProcessEventsUntil(const std::function<bool()>& done, int ms = 20000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    // Asks once more, so a condition met just as the time ran out still counts.
    return done();
}

/// One server message as thinserver frames it.
inline QByteArray Reply(int token, const QList<QByteArray>& fields, int32_t datasetId = 0)
{
    TThinStringLine m;
    m.SetToken(token);
    m.SetDatasetId(datasetId);
    for (const QByteArray& f : fields)
        m.AddField(f);
    // The order matters: header first, then compression, then the frame around the compressed
    // bytes. ReadFrame undoes the last two steps in reverse.
    return FrameText(CompressPayload(m.PrependHeader()));
}

/// A hand-made server on its own thread: accepts one client and runs the script.
class RawPeer {
public:
    explicit RawPeer(std::function<void(QTcpSocket&)> script)
    {
        std::promise<quint16> port;
        auto portReady = port.get_future();
        FThread = std::thread([script = std::move(script), &port] {
            // The server is created inside the thread because Qt sockets belong to the thread that
            // makes them. Port 0 lets the system choose a free one.
            QTcpServer server;
            server.listen(QHostAddress::LocalHost, 0);
            port.set_value(server.serverPort());
            // Without a client the thread ends here and the script never runs, so a join cannot
            // hang.
            if (!server.waitForNewConnection(20000))
                return;
            QTcpSocket* s = server.nextPendingConnection();
            script(*s);
            s->waitForBytesWritten(5000);
            s->disconnectFromHost();
            if (s->state() != QAbstractSocket::UnconnectedState)
                s->waitForDisconnected(2000);
        });
        // Blocks until the thread is listening, so a client may connect as soon as the constructor
        // returns.
        FPort = portReady.get();
    }
    // Destroying a std::thread that is still joinable ends the program, hence the join. Whatever
    // the script captures by reference must be declared before the peer.
    ~RawPeer() { Join(); }
    void Join()
    {
        if (FThread.joinable())
            FThread.join();
    }
    quint16 Port() const { return FPort; }

    /// Reads one frame's payload (inflated) from the client.
    static QByteArray ReadFrame(QTcpSocket& s)
    {
        QByteArray buf;
        while (buf.size() < 4 && (s.bytesAvailable() || s.waitForReadyRead(10000)))
            buf += s.read(4 - buf.size());
        if (buf.size() < 4)
            return {};
        // The length is little-endian: bytes 5, 1, 0, 0 give 5 + 256 = 261. The casts to quint8
        // keep bytes above 127 from turning negative.
        const quint32 n = quint8(buf[0]) | (quint8(buf[1]) << 8) | (quint8(buf[2]) << 16) | (quint32(quint8(buf[3])) << 24);
        QByteArray payload;
        // A frame may arrive in pieces, so reading goes on until n bytes are there or ten seconds
        // pass without new data.
        while (payload.size() < qsizetype(n) && (s.bytesAvailable() || s.waitForReadyRead(10000)))
            payload += s.read(n - payload.size());
        return DecompressPayload(payload);
    }

private:
    std::thread FThread;
    quint16 FPort = 0;
};
