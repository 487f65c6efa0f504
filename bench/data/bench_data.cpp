// bench_data: the client datasets over thinserver against the same work done in-process
// through the server's Firebird wrapper, measured in one run on a fresh database.
//
//   open_100k:     open 100 000 rows x 10 columns in a TThinClientDataSet
//                  vs the same SELECT fetched in-process
//   open_by_key:   1 000 opens of one row by key
//                  vs 1 000 in-process key lookups plus one loopback round trip each
//   open_by_key_strict: the same as a warehouse clerk on a server with
//                  --statements=strict, of a desk's read of a ticket's type and number (the
//                  server matches each request and runs its own text)
//   apply_1000:    1 000 inserted rows applied as one transaction
//                  vs the same 1 000 statements executed in-process in one transaction
//   wire_bytes:    bytes received for the 100 000-row result vs its uncompressed row text
//
// Modes for the kill script: --apply-loop PORT runs applies of 1000 statements until killed.
// "--only open_by_key" runs the key opens alone, ours and the baseline (for a profiler).

#include "ThinNet/ThinClientDataSet.h"
#include "server/FbApi.h"
#include "server/FbStatement.h"
#include "server/RowText.h"
#include "statements/StatementRegistry.h"
#include "support/TestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <cstdio>
#include <functional>
#include <malloc.h>

namespace {

/// Counts the bytes the client reads off the connection.
class CountingSocket : public TThinClientSocket {
public:
    qint64 BytesIn = 0;

protected:
    qint64 ReceiveText(QByteArray& text) override {
        const qint64 n = TThinClientSocket::ReceiveText(text);
        if (n > 0) BytesIn += n;
        return n;
    }
};

/// Heap in use, in bytes (malloc's own count: what the program holds, not what the
/// process keeps mapped).
qint64 HeapInUse() { return qint64(mallinfo2().uordblks) + qint64(mallinfo2().hblkhd); }

/// A dataset that notes the most heap in use while rows arrive: each packet is looked
/// at while its received text is still held.
class PeakDataSet : public TThinClientDataSet {
public:
    qint64 Peak = 0;

    void ReceiveRows(int packetPosition, const QByteArray& text) override {
        Peak = std::max(Peak, HeapInUse());
        TThinClientDataSet::ReceiveRows(packetPosition, text);
        Peak = std::max(Peak, HeapInUse());
    }
};

void Line(const char* measure, double ours, double base, const char* unit, double goal) {
    std::printf("%s: %.1f%s vs %.1f%s = %.2fx (goal <= %.2fx)\n", measure, ours, unit, base, unit, ours / base, goal);
    std::fflush(stdout);
}

bool Connect(TThinClientSocket& s, quint16 port, const QString& user = QStringLiteral("ADMIN")) {
    s.Address = QStringLiteral("127.0.0.1");
    s.Port = port;
    s.AutoLoginDlg = ltLoginNoDlg;
    s.UserName = user;
    s.Password = user;
    s.Open();
    if (!s.WaitForConnected(10000)) return false;
    // the login runs from DoConnected
    for (int i = 0; i < 200 && s.IsWaitingForReply(); ++i) QThread::msleep(5);
    return true;
}

const char* kCreate =
    "CREATE TABLE BENCH_T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), CODE VARCHAR(10), QTY DOUBLE PRECISION,"
    " PRICE NUMERIC(15,4), D DATE, TS TIMESTAMP, FLAG VARCHAR(1), N2 INTEGER, NOTE VARCHAR(60))";
const char* kFill =
    "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 100000) DO BEGIN "
    "INSERT INTO BENCH_T VALUES (:I, 'Product name ' || :I, 'C' || MOD(:I, 997), :I * 1.5, :I / 7.0,"
    " DATE '2020-01-01' + MOD(:I, 3000), TIMESTAMP '2020-01-01 10:00:00' + MOD(:I, 3000), 'T', MOD(:I, 13),"
    " 'a note of some length for row ' || :I); I = I + 1; END END";
const char* kSelectAll = "SELECT ID, NAME, CODE, QTY, PRICE, D, TS, FLAG, N2, NOTE FROM BENCH_T";

// A desk's read of a ticket by key, for a strict server: the program's own text.
QString TicketByKeyText() {
    return TStatementRegistry::Program().Get(QStringLiteral("Select_TICKETS"), QStringLiteral("TICKET_TYPE_TICKET_ID")).Text;
}
// The demo's tickets, which the clerk opens in turn.
int TicketKey(int i) { return 1001 + i % 16; }

QString InsertText(int id) {
    return QStringLiteral("Insert Into BENCH_I (ID,NAME,QTY)\r Values (%1,'inserted row %1',%2)").arg(id).arg(id * 0.25);
}

int ApplyLoop(quint16 port) {
    CountingSocket socket;
    if (!Connect(socket, port)) return 2;
    TThinClientDataSet ds;
    ds.Name = QStringLiteral("ThinKill");
    ds.SetThinClientSocket(&socket);
    ds.SetUpdateMethod(umCached);
    ds.UpdateTableName = QStringLiteral("KILL_ITEMS");
    ds.PrimeFields = QStringList{"TICKET_ID", "ITEM_NO"};
    ds.FastFields << "TICKET_ID,3,0" << "ITEM_NO,3,0" << "TXT,1,40";
    // ticket numbers of this run never meet those of an earlier run
    const qint32 base = qint32(QCoreApplication::applicationPid() % 20000) * 100000;
    for (int ticket = 1;; ++ticket) {
        if (ds.Active()) ds.Close();
        ds.Open();
        for (int no = 1; no <= 1000; ++no)
            ds.AppendRecord({base + ticket, no,
                             QStringLiteral("item %1 of ticket %2").arg(no).arg(ticket)});
        ds.ApplyCachedUpdates(2);
        std::printf("applied %d\n", ticket);
        std::fflush(stdout);
    }
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--apply-loop") return ApplyLoop(quint16(QByteArray(argv[2]).toInt()));
    const bool keysOnly = argc == 3 && QByteArray(argv[1]) == "--only" && QByteArray(argv[2]) == "open_by_key";

    TestServer server;
    if (!server.IsRunning()) {
        std::fprintf(stderr, "thinserver did not start: %s\n", qPrintable(server.Error()));
        return 1;
    }
    CountingSocket socket;
    if (!Connect(socket, server.Port())) {
        std::fprintf(stderr, "no connection\n");
        return 1;
    }
    TThinClientDataSet exec;
    exec.Name = QStringLiteral("ThinExec");
    exec.SetThinClientSocket(&socket);
    exec.ExecuteSQLText(QString::fromLatin1(kCreate));
    exec.ExecuteSQLText(QStringLiteral("CREATE TABLE BENCH_I (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), QTY DOUBLE PRECISION)"));
    exec.ExecuteSQLText(QString::fromLatin1(kFill));

    // ---- ours ----
    QElapsedTimer t;
    double oursOpen = 0, memoryRatio = 0, memoryMiB = 0, layoutMiB = 0;
    qint64 wireBytes = 0;
    int rows = 0;
    if (!keysOnly) {
        TThinClientDataSet all;
        all.Name = QStringLiteral("ThinAll");
        all.SetThinClientSocket(&socket);
        all.SetSQL({QString::fromLatin1(kSelectAll)});
        all.Open();  // warm the server's cache once
        all.Close();
        socket.BytesIn = 0;
        t.start();
        all.Open();
        oursOpen = t.nsecsElapsed() / 1e6;
        wireBytes = socket.BytesIn;
        rows = all.RecordCount();
        all.Close();

        // The client's memory for the same open (not timed): the most heap in use while the
        // rows arrive against what the records themselves take.
        {
            PeakDataSet measured;
            measured.Name = QStringLiteral("ThinMem");
            measured.SetThinClientSocket(&socket);
            measured.SetSQL({QString::fromLatin1(kSelectAll)});
            malloc_trim(0);
            const qint64 before = HeapInUse();
            measured.Open();
            const qint64 layout = qint64(measured.Records()->RecordSize()) * measured.RecordCount();
            memoryMiB = double(measured.Peak - before) / (1 << 20);
            layoutMiB = double(layout) / (1 << 20);
            memoryRatio = memoryMiB / layoutMiB;
            measured.Close();
        }
    }

    TThinClientDataSet one;
    one.Name = QStringLiteral("ThinOne");
    one.SetThinClientSocket(&socket);
    one.SetSQL({QStringLiteral("SELECT ID, NAME, CODE, QTY, PRICE, D, TS, FLAG, N2, NOTE FROM BENCH_T WHERE ID = :ID")});
    t.start();
    for (int i = 1; i <= 1000; ++i) {
        one.ParamByName(QStringLiteral("ID")).SetAsInteger(i * 97);
        one.Reopen();
    }
    const double oursKeys = t.nsecsElapsed() / 1e6;

    double oursApply = 0;
    if (!keysOnly) {
        TThinClientDataSet ins;
        ins.Name = QStringLiteral("ThinIns");
        ins.SetThinClientSocket(&socket);
        ins.SetUpdateMethod(umCached);
        ins.UpdateTableName = QStringLiteral("BENCH_I");
        ins.PrimeFields = QStringList{"ID"};
        ins.FastFields << "ID,3,0" << "NAME,1,40" << "QTY,6,0";
        ins.Open();
        for (int i = 1; i <= 1000; ++i) ins.AppendRecord({i, QStringLiteral("inserted row %1").arg(i), i * 0.25});
        t.start();
        ins.ApplyCachedUpdates(2);
        oursApply = t.nsecsElapsed() / 1e6;
    }
    socket.Close();
    server.Stop();

    // The clerk on a strict server over the same database: each open is matched against the
    // registry and the server's own text runs, which its statement cache must keep.
    double oursStrict = 0;
    {
        TestServer strict(TestServer::Options{{QStringLiteral("--statements=strict")}, false, server.DatabaseFile()});
        TThinClientSocket clerk;
        if (!strict.IsRunning() || !Connect(clerk, strict.Port(), QStringLiteral("CLERK"))) {
            std::fprintf(stderr, "no strict server: %s\n", qPrintable(strict.Error()));
            return 1;
        }
        TThinClientDataSet ticket;
        ticket.Name = QStringLiteral("ThinTicketState");
        ticket.SetThinClientSocket(&clerk);
        ticket.SetSQL({TicketByKeyText()});
        ticket.ParamByName(QStringLiteral("TICKET_UNIQUENUM")).SetAsInteger(TicketKey(0));
        ticket.Open();  // warmed as the other line is
        if (ticket.RecordCount() != 1) {
            std::fprintf(stderr, "the clerk's strict open found %d rows\n", ticket.RecordCount());
            return 1;
        }
        t.start();
        for (int i = 1; i <= 1000; ++i) {
            ticket.ParamByName(QStringLiteral("TICKET_UNIQUENUM")).SetAsInteger(TicketKey(i));
            ticket.Reopen();
        }
        oursStrict = t.nsecsElapsed() / 1e6;
        clerk.Close();
        strict.Stop();
    }

    // ---- in-process baseline on the same database file ----
    FbPrepareEnvironment();
    auto att = FbAttachment::Open({server.DatabaseFile().toStdString(), {}, {}, {}});
    FbTransaction tr(*att);
    tr.Start();
    QByteArray rowText;
    double baseOpen = 0;
    if (!keysOnly) {
        // Warmed like ours: one fetch of the whole result first, timed the second.
        for (int round = 0; round < 2; ++round) {
            t.start();
            FbStatement st(*att, tr);
            st.Prepare(kSelectAll);
            st.Execute();
            TRowEncoder enc(st, 0);
            rowText = enc.FieldDefsText();
            while (st.Fetch())
                st.Row();
            baseOpen = t.nsecsElapsed() / 1e6;
        }
        {
            // the uncompressed row text of the same result
            FbStatement st(*att, tr);
            st.Prepare(kSelectAll);
            st.Execute();
            TRowEncoder enc(st, 0);
            QByteArray text;
            while (st.Fetch()) enc.AppendRow(st, text);
            text += EndOfRowsText();
            rowText += text;
        }
    }

    // a loopback echo stands for the round trip each open makes
    QTcpServer echo;
    echo.listen(QHostAddress::LocalHost);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, echo.serverPort());
    echo.waitForNewConnection(5000);
    QTcpSocket* peer = echo.nextPendingConnection();
    client.waitForConnected(5000);
    // A thousand opens of one prepared statement by key, each followed by a loopback
    // round trip, as a client's request would take.
    const auto keyedOpens = [&](const std::string& sql, const std::function<int(int)>& key) {
        t.start();
        FbStatement st(*att, tr);
        st.Prepare(sql);
        for (int i = 1; i <= 1000; ++i) {
            st.Bind(0, FbValue::Integer(key(i)));
            st.Execute();
            while (st.Fetch()) st.Row();
            st.CloseCursor();
            client.write("ping", 4);
            client.flush();
            peer->waitForReadyRead(5000);
            peer->write(peer->readAll());
            peer->flush();
            client.waitForReadyRead(5000);
            client.readAll();
        }
        return t.nsecsElapsed() / 1e6;
    };
    const double baseKeys = keyedOpens("SELECT ID, NAME, CODE, QTY, PRICE, D, TS, FLAG, N2, NOTE FROM BENCH_T WHERE ID = ?",
                                       [](int i) { return i * 97; });
    QString byKey = TicketByKeyText();
    byKey.replace(QStringLiteral(":TICKET_UNIQUENUM"), QStringLiteral("?"));
    const double baseStrict = keyedOpens(byKey.toStdString(), [](int i) { return TicketKey(i); });
    tr.Commit();

    double baseApply = 0;
    if (!keysOnly) {
        FbTransaction tr2(*att);
        tr2.Start();
        att->ExecuteImmediate(tr2, "DELETE FROM BENCH_I");
        t.start();
        for (int i = 1; i <= 1000; ++i) {
            FbStatement st(*att, tr2);
            st.Prepare(InsertText(i).toStdString());
            st.Execute();
        }
        tr2.Commit();
        baseApply = t.nsecsElapsed() / 1e6;
    }

    if (keysOnly) {
        Line("open_by_key", oursKeys, baseKeys, " ms", 2.0);
        Line("open_by_key_strict", oursStrict, baseStrict, " ms", 2.0);
        return 0;
    }
    std::printf("rows opened: %d\n", rows);
    Line("open_100k", oursOpen, baseOpen, " ms", 1.5);
    Line("open_by_key", oursKeys, baseKeys, " ms", 2.0);
    Line("open_by_key_strict", oursStrict, baseStrict, " ms", 2.0);
    Line("apply_1000", oursApply, baseApply, " ms", 1.3);
    std::printf("open_100k_memory: %.1f MiB vs %.1f MiB = %.2fx (goal <= 1.20x)\n", memoryMiB, layoutMiB, memoryRatio);
    Line("wire_bytes", double(wireBytes) / 1024, double(rowText.size()) / 1024, " KiB", 0.35);
    return 0;
}
