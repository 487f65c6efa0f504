// bench_shared: 1 000 ThinOpen calls of one row by key against 1 000 reopens of the same
// dataset with the parameter set directly, on its own thinserver with the demo database.

#include "ThinNet/ThinClientDataSet.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "support/TestServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>

namespace {

constexpr int kCalls = 1000;
const int kKeys[] = {10, 11, 12};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestServer server;
    if (!server.IsRunning()) {
        std::fprintf(stderr, "thinserver did not start: %s\n", qPrintable(server.Error()));
        return 1;
    }
    TThinClientSocket socket;
    socket.Address = server.Host();
    socket.Port = server.Port();
    socket.AutoLoginDlg = ltLoginNoDlg;
    socket.UserName = QStringLiteral("ADMIN");
    socket.Password = QStringLiteral("ADMIN");
    socket.Open();
    if (!socket.WaitForConnected(10000)) {
        std::fprintf(stderr, "no connection\n");
        return 1;
    }
    for (int i = 0; i < 400 && socket.IsWaitingForReply(); ++i) QThread::msleep(5);
    TDM dm;
    dm.SetThinClientSocket(&socket);

    TThinClientDataSet ds;
    ds.Name = QStringLiteral("ThinOneCompany");
    ds.SetThinClientSocket(&socket);
    ds.SetSQLText(QStringLiteral("SELECT * FROM MUDCOMPANIES WHERE MUD_UNIQUENUM = :MUD_UNIQUENUM"));

    // Warm both roads once.
    ThinOpen(&ds, {kKeys[0]});
    ds.ReopenKeepPosition();

    // Interleaved rounds, so that a change of load on the machine hits both roads alike.
    int misses = 0;
    double ours = 0, baseline = 0;
    constexpr int kRounds = 10;
    QElapsedTimer t;
    for (int round = 0; round < kRounds; ++round) {
        t.start();
        for (int i = 0; i < kCalls / kRounds; ++i)
            if (!ThinOpen(&ds, {kKeys[i % 3]})) ++misses;
        ours += double(t.nsecsElapsed()) / 1e6;

        t.restart();
        for (int i = 0; i < kCalls / kRounds; ++i) {
            ds.Params()[0].SetAsInteger(kKeys[i % 3]);
            ds.ReopenKeepPosition();
            if (ds.IsEmpty()) ++misses;
        }
        baseline += double(t.nsecsElapsed()) / 1e6;
    }

    if (misses) std::fprintf(stderr, "%d opens found no row\n", misses);
    std::printf("thinopen_1000_by_key_ms: %.1f vs %.1f = %.2fx (goal <= 1.2x)\n", ours, baseline, ours / baseline);
    return misses ? 1 : 0;
}
