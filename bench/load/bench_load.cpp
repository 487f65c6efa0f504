// bench_load: many clients at once against one thinserver, each a process of its own
// with the real wire client, each running the same loop a fixed number of times: open
// one ticket's lines, then apply 20 inserted lines in one transaction.  Prints
//   clients N vs 1: <loops/s> vs <loops/s> = <r>x (goal >= 5x), errors E
//
// bench_load [--clients N] [--loops K]        (defaults 20 and 40)
// Child mode: bench_load --client PORT FIRST_TICKET LOOPS
//
// Against a Firebird server database instead of the embedded engine: start one with
// tests/support/firebird_server.sh start DIR and run with QVN_TEST_FIREBIRD=DIR.

#include "ThinNet/ThinClientDataSet.h"
#include "support/TestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace {

constexpr int kLinesPerTicket = 20;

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
    for (int k = 0; k < loops; ++k) {
        const int ticket = firstTicket + k;
        try {
            // the previous ticket's lines, as a desk shows them; the new ones go with them
            if (lines.Active()) lines.Close();
            lines.ParamByName(QStringLiteral("TICKET_ID")).SetAsInteger(ticket - 1);
            lines.Open();
            for (int no = 1; no <= kLinesPerTicket; ++no)
                lines.AppendRecord({ticket, no, QStringLiteral("line %1 of ticket %2").arg(no).arg(ticket), no * 0.25});
            lines.ApplyCachedUpdates(2);
        } catch (const std::exception& e) {
            ++errors;
            std::fprintf(stderr, "ticket %d: %s\n", ticket, e.what());
            if (lines.Active()) lines.CancelPendingChanges();
        }
    }
    std::printf("done %d\n", errors);
    std::fflush(stdout);
    return 0;
}

// Runs `clients` processes of `loops` loops each at once; loops per second of them all.
double Run(const QString& self, quint16 port, int clients, int loops, int& firstTicket, int& errors) {
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int i = 0; i < clients; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(self, {QStringLiteral("--client"), QString::number(port), QString::number(firstTicket),
                        QString::number(loops)});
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
            return 0;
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
        if (out.startsWith("done ")) errors += out.mid(5).toInt();
        else ++errors;
    }
    return clients * loops / (t.nsecsElapsed() / 1e9);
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

    TestServer server;
    if (!server.IsRunning()) {
        std::fprintf(stderr, "thinserver did not start: %s\n", qPrintable(server.Error()));
        return 1;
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
    int errors = 0;
    const double one = Run(self, server.Port(), 1, loops, ticket, errors);
    const double many = Run(self, server.Port(), clients, loops, ticket, errors);
    std::printf("clients %d vs 1: %.0f loops/s vs %.0f loops/s = %.2fx (goal >= 5x), errors %d\n", clients, many, one,
                one > 0 ? many / one : 0.0, errors);
    return errors == 0 ? 0 : 1;
}
