// bench_load: many clients at once against one thinserver, each a process of its own
// with the real wire client, each running the same loop a fixed number of times: open
// one ticket's lines, then apply 20 inserted lines in one transaction.  Prints
//   clients N vs 1: <loops/s> vs <loops/s> = <r>x (goal >= 5x), errors E
// then the floor: the same loop run by N threads, each with an attachment of its own to
// the same database in this process (no thinserver, no wire), and how evenly one loop
// of the N clients took its time:
//   N clients through thinserver vs N attachments in-process: ... = <r>x (goal >= 0.8x)
//   one loop under N clients: p50 <ms>, p99 <ms> = <r>x (goal p99 <= 3x p50)
// and where the slow loops wait, its read or its write with the commit, on both roads:
//   the halves of one loop, p50 / p99: read ..., write and commit ...; attachments ...
// Against a Firebird server the clients go half to each of two thinservers on the
// database, and the floor's attachments are remote ones.
//
// bench_load [--clients N] [--loops K]        (defaults 20 and 40)
// Child mode: bench_load --client PORT FIRST_TICKET LOOPS
//
// Against a Firebird server database instead of the embedded engine: start one with
// tests/support/firebird_server.sh start DIR and run with QVN_TEST_FIREBIRD=DIR.

#include "ThinNet/ThinClientDataSet.h"
#include "server/FbStatement.h"
#include "support/TestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kLinesPerTicket = 20;
constexpr const char* kOpenLines = "SELECT TICKET_ID, ITEM_NO, TXT, QTY FROM LOAD_ITEMS WHERE TICKET_ID = ?";
constexpr const char* kInsertLine = "INSERT INTO LOAD_ITEMS (TICKET_ID, ITEM_NO, TXT, QTY) VALUES (?, ?, ?, ?)";

// What a run of loops gave: loops a second of all together, each loop's time and its
// two halves (the read, and the write with its commit), errors.
struct Outcome {
    double loopsPerSecond = 0;
    std::vector<double> loopMs;
    std::vector<double> readMs;
    std::vector<double> writeMs;
    int errors = 0;
};

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    return values[at];
}

bool Connect(TThinClientSocket& s, quint16 port) {
    s.Address = QStringLiteral("127.0.0.1");
    s.Port = port;
    s.AutoLoginDlg = ltLoginNoDlg;
    s.UserName = QStringLiteral("ADMIN");
    s.Password = QStringLiteral("ADMIN");
    bool verified = false;
    bool answered = false;
    s.OnLoginAttempt = [&](TThinClientSocket&, bool ok, const QString&) {
        answered = true;
        verified = ok;
    };
    s.Open();
    if (!s.WaitForConnected(10000)) return false;
    // The login goes out once connected; its answer comes with the event loop.
    QElapsedTimer t;
    t.start();
    while (!answered && t.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!answered) QThread::msleep(1);
    }
    s.OnLoginAttempt = nullptr;
    return verified;
}

// One client: connects, says "ready", waits for a line on stdin, runs its loops and
// says "done <errors>".
int Client(quint16 port, int firstTicket, int loops) {
    TThinClientSocket socket;
    // Logins are not what is measured: one refused (a server that lets logins of one user
    // collide) is tried again.
    int refused = 0;
    while (!Connect(socket, port)) {
        socket.Close();
        if (++refused == 100) {
            std::printf("failed to connect\n");
            return 2;
        }
        QThread::msleep(10 + QRandomGenerator::global()->bounded(90));
    }
    if (refused > 0) std::fprintf(stderr, "login refused %d time(s)\n", refused);
    TThinClientDataSet lines;
    lines.Name = QStringLiteral("ThinLoadItems");
    lines.SetThinClientSocket(&socket);
    lines.SetUpdateMethod(umCached);
    lines.UpdateTableName = QStringLiteral("LOAD_ITEMS");
    lines.PrimeFields = QStringList{"TICKET_ID", "ITEM_NO"};
    lines.SetSQL({QStringLiteral("SELECT TICKET_ID, ITEM_NO, TXT, QTY FROM LOAD_ITEMS WHERE TICKET_ID = :TICKET_ID")});
    std::printf("ready\n");
    std::fflush(stdout);
    std::string go;
    std::getline(std::cin, go);

    int errors = 0;
    std::string times;
    for (int k = 0; k < loops; ++k) {
        const int ticket = firstTicket + k;
        QElapsedTimer loop;
        loop.start();
        qint64 readNs = 0;
        try {
            // the previous ticket's lines, as a desk shows them; the new ones go with them
            if (lines.Active()) lines.Close();
            lines.ParamByName(QStringLiteral("TICKET_ID")).SetAsInteger(ticket - 1);
            lines.Open();
            readNs = loop.nsecsElapsed();
            for (int no = 1; no <= kLinesPerTicket; ++no)
                lines.AppendRecord({ticket, no, QStringLiteral("line %1 of ticket %2").arg(no).arg(ticket), no * 0.25});
            lines.ApplyCachedUpdates(2);
        } catch (const std::exception& e) {
            ++errors;
            std::fprintf(stderr, "ticket %d: %s\n", ticket, e.what());
            if (lines.Active()) lines.CancelPendingChanges();
        }
        const qint64 loopNs = loop.nsecsElapsed();
        times += " " + std::to_string(loopNs / 1e6) + "/" + std::to_string(readNs / 1e6);
    }
    std::printf("done %d%s\n", errors, times.c_str());
    std::fflush(stdout);
    return 0;
}

// Runs `clients` processes of `loops` loops each at once, taking turns over the servers'
// ports.
Outcome Run(const QString& self, const std::vector<quint16>& ports, int clients, int loops, int& firstTicket) {
    Outcome outcome;
    int& errors = outcome.errors;
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int i = 0; i < clients; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(self, {QStringLiteral("--client"), QString::number(ports[static_cast<size_t>(i) % ports.size()]),
                        QString::number(firstTicket), QString::number(loops)});
        firstTicket += loops + 1;
        procs.push_back(std::move(p));
    }
    for (auto& p : procs) {
        while (!p->canReadLine() && p->waitForReadyRead(60000)) {
        }
        if (p->readLine().trimmed() != "ready") {
            std::fprintf(stderr, "a client did not connect\n");
            ++errors;
            for (auto& q : procs) q->kill();
            for (auto& q : procs) q->waitForFinished(5000);
            return outcome;
        }
    }
    QElapsedTimer t;
    t.start();
    for (auto& p : procs) {
        p->write("go\n");
        p->waitForBytesWritten(5000);
    }
    for (auto& p : procs) {
        p->waitForFinished(600000);
        const QByteArray out = p->readAll().trimmed();
        if (out.startsWith("done ")) {
            const QList<QByteArray> words = out.mid(5).split(' ');
            errors += words.front().toInt();
            for (qsizetype i = 1; i < words.size(); ++i) {
                const QList<QByteArray> halves = words[i].split('/');
                const double loopMs = halves.front().toDouble(), readMs = halves.back().toDouble();
                outcome.loopMs.push_back(loopMs);
                outcome.readMs.push_back(readMs);
                outcome.writeMs.push_back(loopMs - readMs);
            }
        } else {
            ++errors;
        }
    }
    outcome.loopsPerSecond = clients * loops / (t.nsecsElapsed() / 1e9);
    return outcome;
}

// The floor: the same loop by `threads` threads of this process, each with an attachment
// of its own, statements prepared once as the server's cache keeps them.
Outcome RunAttachments(const FbConnectParams& params, int threads, int loops, int& firstTicket) {
    Outcome outcome;
    std::mutex mutex;
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i) {
        const int first = firstTicket;
        firstTicket += loops + 1;
        workers.emplace_back([&, first] {
            std::vector<double> ms, reads, writes;
            int errors = 0;
            try {
                auto att = FbAttachment::Open(params);
                FbTransaction prep(*att);
                FbStatement open(*att, prep), insert(*att, prep);
                open.Prepare(kOpenLines);
                insert.Prepare(kInsertLine);
                prep.Commit();
                ++ready;
                while (!go)
                    std::this_thread::yield();
                for (int k = 0; k < loops; ++k) {
                    const int ticket = first + k;
                    QElapsedTimer loop;
                    loop.start();
                    qint64 readNs = 0;
                    try {
                        FbTransaction read(*att, 10, FbTransaction::Access::ReadOnly);
                        open.SetTransaction(read);
                        open.BindAll({FbValue::Integer(ticket - 1)});
                        open.Execute();
                        while (open.Fetch())
                            open.Row();
                        open.CloseCursor();
                        read.Commit();
                        readNs = loop.nsecsElapsed();
                        FbTransaction write(*att);
                        insert.SetTransaction(write);
                        for (int no = 1; no <= kLinesPerTicket; ++no) {
                            insert.BindAll({FbValue::Integer(ticket), FbValue::Integer(no),
                                            FbValue::Text(QStringLiteral("line %1 of ticket %2").arg(no).arg(ticket)
                                                              .toUtf8()),
                                            FbValue::Integer(no * 25, -2)});
                            insert.Execute();
                        }
                        write.Commit();
                    } catch (const EFbError& e) {
                        ++errors;
                        std::fprintf(stderr, "attachment, ticket %d: %s\n", ticket, e.what());
                    }
                    const qint64 loopNs = loop.nsecsElapsed();
                    ms.push_back(loopNs / 1e6);
                    reads.push_back(readNs / 1e6);
                    writes.push_back((loopNs - readNs) / 1e6);
                }
            } catch (const EFbError& e) {
                errors += loops;
                ++ready;
                std::fprintf(stderr, "attachment: %s\n", e.what());
            }
            std::lock_guard lock(mutex);
            outcome.errors += errors;
            outcome.loopMs.insert(outcome.loopMs.end(), ms.begin(), ms.end());
            outcome.readMs.insert(outcome.readMs.end(), reads.begin(), reads.end());
            outcome.writeMs.insert(outcome.writeMs.end(), writes.begin(), writes.end());
        });
    }
    while (ready < threads)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    QElapsedTimer t;
    t.start();
    go = true;
    for (auto& w : workers)
        w.join();
    outcome.loopsPerSecond = threads * loops / (t.nsecsElapsed() / 1e9);
    return outcome;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QStringLiteral("--client"))
        return Client(quint16(args[2].toInt()), args[3].toInt(), args[4].toInt());
    int clients = 20;
    int loops = 40;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QStringLiteral("--clients")) clients = args[i + 1].toInt();
        if (args[i] == QStringLiteral("--loops")) loops = args[i + 1].toInt();
    }

    const FirebirdServerRoad road = TestFirebirdServer();
    TestServer server;
    if (!server.IsRunning()) {
        std::fprintf(stderr, "thinserver did not start: %s\n", qPrintable(server.Error()));
        return 1;
    }
    std::vector<quint16> ports{server.Port()};
    // On a Firebird server a second thinserver shares the database and half the clients.
    std::unique_ptr<TestServer> second;
    if (road.IsSet()) {
        TestServer::Options o;
        o.databaseFile = server.DatabaseFile();
        second = std::make_unique<TestServer>(o);
        if (!second->IsRunning()) {
            std::fprintf(stderr, "the second thinserver did not start: %s\n", qPrintable(second->Error()));
            return 1;
        }
        ports.push_back(second->Port());
    }
    {
        TThinClientSocket socket;
        if (!Connect(socket, server.Port())) return 1;
        TThinClientDataSet exec;
        exec.Name = QStringLiteral("ThinExec");
        exec.SetThinClientSocket(&socket);
        exec.ExecuteSQLText(QStringLiteral(
            "CREATE TABLE LOAD_ITEMS (TICKET_ID INTEGER NOT NULL, ITEM_NO INTEGER NOT NULL, TXT VARCHAR(40),"
            " QTY NUMERIC(15,4), PRIMARY KEY (TICKET_ID, ITEM_NO))"));
    }
    const QString self = app.applicationFilePath();
    int ticket = 1;
    const Outcome one = Run(self, {server.Port()}, 1, loops, ticket);
    const Outcome many = Run(self, ports, clients, loops, ticket);
    const FbConnectParams params{server.DatabaseName().toStdString(), road.IsSet() ? "SYSDBA" : "",
                                 road.password.toStdString(), {}};
    // An embedded engine keeps its database to itself: the floor runs once the server is gone.
    if (!road.IsSet())
        server.Stop();
    const Outcome floor = RunAttachments(params, clients, loops, ticket);

    std::printf("clients %d vs 1: %.0f loops/s vs %.0f loops/s = %.2fx (goal >= 5x), errors %d\n", clients,
                many.loopsPerSecond, one.loopsPerSecond,
                one.loopsPerSecond > 0 ? many.loopsPerSecond / one.loopsPerSecond : 0.0, one.errors + many.errors);
    const std::string through = road.IsSet() ? "two thinservers" : "thinserver";
    const std::string attachments = road.IsSet() ? "remote attachments" : "attachments in-process";
    std::printf("%d clients through %s vs %d %s: %.0f loops/s vs %.0f loops/s = %.2fx (goal >= 0.8x), "
                "errors %d\n",
                clients, through.c_str(), clients, attachments.c_str(), many.loopsPerSecond, floor.loopsPerSecond,
                floor.loopsPerSecond > 0 ? many.loopsPerSecond / floor.loopsPerSecond : 0.0,
                many.errors + floor.errors);
    const double p50 = Percentile(many.loopMs, 0.50), p99 = Percentile(many.loopMs, 0.99);
    const double f50 = Percentile(floor.loopMs, 0.50), f99 = Percentile(floor.loopMs, 0.99);
    std::printf("one loop under %d clients: p50 %.1f ms, p99 %.1f ms = %.1fx (goal p99 <= 3x p50); "
                "attachments p50 %.1f ms, p99 %.1f ms\n",
                clients, p50, p99, p50 > 0 ? p99 / p50 : 0.0, f50, f99);
    // Where the slow loops wait: the read or the write with its commit.
    std::printf("the halves of one loop, p50 / p99: read %.1f / %.1f ms, write and commit %.1f / %.1f ms; "
                "attachments read %.1f / %.1f ms, write and commit %.1f / %.1f ms\n",
                Percentile(many.readMs, 0.50), Percentile(many.readMs, 0.99), Percentile(many.writeMs, 0.50),
                Percentile(many.writeMs, 0.99), Percentile(floor.readMs, 0.50), Percentile(floor.readMs, 0.99),
                Percentile(floor.writeMs, 0.50), Percentile(floor.writeMs, 0.99));
    return one.errors + many.errors + floor.errors == 0 ? 0 : 1;
}
