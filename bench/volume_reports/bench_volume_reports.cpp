// Every select of the statement registry sent through a real
// thinserver over the client's wire, on the volume database of a million ticket lines
// (thinserver --volume 200000:1000000, made at the path given when it is missing; used in
// place, so that its schema upgrade is paid once).
//
// Parameters: the catalogue's sample values, except the dates (the last twelve months and
// the whole range, 2000-01-01 up to today), the warehouse (warehouse 1, and all warehouses
// for a procedure that takes one), the well site (the busiest of warehouse 1 and mud
// company 10), the product (its best seller there) and the tank (the one with the most
// lines, under its own mud company).
//
// Server time: the time to the last row fetched over the wire, less the wire's floor (the
// median round trip of a one-row select measured at the start); the server reports no
// timing of its own.  Each line carries the rows' count and a hash of the rows in their
// order (floats to six decimals), so that a rewritten procedure can be shown to return the
// same rows on the same data.
//
//   bench_volume_reports [db] [only]   with only, just the statements whose name contains it (or
//                                      one of its parts separated by '|')
//   QVN_BENCH_CAP=S                    a statement still running after S seconds (30) is stopped
//                                      by killing the server, which is started again

#include "app/MyMessages.h"
#include "bench/BenchCommon.h"
#include "platform/data/Field.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <csignal>
#include <sys/types.h>
#include <map>
#include <stdexcept>
#include <utility>
#include <set>

namespace {

/// The registry's selects, each text once, named by their statement (and variant).
std::vector<bench::TCatalogueLine> Catalogue()
{
    std::vector<bench::TCatalogueLine> out;
    std::set<QString> seen;
    for (const bench::TCatalogueLine& s : bench::CatalogueLines())
        if (s.Sql.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) && seen.insert(s.Sql).second)
            out.push_back(s);
    return out;
}

/// An error the server sent while the rows streamed: the client hands it to the
/// application's handler instead of throwing, so an empty result could pass for a fast one.
QString& StreamError()
{
    static QString text;
    return text;
}

void ThrowStreamError()
{
    if (StreamError().isEmpty()) return;
    const QString text = std::exchange(StreamError(), QString());
    throw std::runtime_error(text.simplified().toStdString());
}

/// Opens a select over the wire; milliseconds to its last row, and the rows' count and,
/// when asked, their hash, taken from the fetched rows once the clock has stopped.
double OpenTimed(TThinClientSocket* socket, const QString& sql, int* rows, QByteArray* hash)
{
    TThinClientDataSet q;
    q.Name = QStringLiteral("ThinVolumeBench");
    q.SetThinClientSocket(socket);
    q.SetSQLText(sql);
    StreamError().clear();
    QElapsedTimer t;
    t.start();
    q.Open();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    ThrowStreamError();
    if (rows) *rows = q.RecordCount();
    if (hash) {
        QCryptographicHash h(QCryptographicHash::Sha1);
        for (q.First(); !q.Eof(); q.Next()) {
            QByteArray line;
            for (TField* f : q.Fields()) {
                if (f->IsNull()) {
                    line += "<null>";
                } else if (f->DataType() == ftFloat || f->DataType() == ftCurrency || f->DataType() == ftBCD) {
                    QByteArray t = QByteArray::number(f->AsFloat(), 'f', 6);
                    if (t == "-0.000000") t = "0.000000";
                    line += t;
                } else {
                    line += f->AsString().trimmed().toUtf8();
                }
                line += '|';
            }
            h.addData(line + '\n');
        }
        *hash = h.result().toHex().left(12);
    }
    q.Close();
    return ms;
}

/// Runs work, killing the server when it runs past the cap: Firebird 3 has no statement
/// time-out and the wire no cancel, so a statement of many minutes would hold the run.
/// True when the server was killed.
bool RunCapped(qint64 serverPid, int capSeconds, const std::function<void()>& work)
{
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::atomic<bool> killed = false;
    std::thread watch([&] {
        std::unique_lock lock(m);
        if (!cv.wait_for(lock, std::chrono::seconds(capSeconds), [&] { return done; })) {
            killed = true;
            ::kill(pid_t(serverPid), SIGKILL);
        }
    });
    auto finish = [&] {
        {
            std::lock_guard lock(m);
            done = true;
        }
        cv.notify_one();
        watch.join();
    };
    try {
        work();
    } catch (...) {
        finish();
        if (!killed) throw;
        return true;
    }
    finish();
    return killed;
}

QString Pick(TThinClientSocket* socket, const QString& sql)
{
    TThinClientDataSet q;
    q.SetThinClientSocket(socket);
    q.SetSQLText(sql);
    q.Open();
    return q.IsEmpty() ? QString() : q.Fields().front()->AsString().trimmed();
}

bool IsHouse(const QString& n)
{
    static const QSet<QString> names = {"HOUSE_UNIQUENUM", "P_HOUSE_UNIQUENUM", "HOUSE", "P_HOUSE", "MY_HOUSE_UNIQUENUM",
                                        "HOUSE_NUM"};
    return names.contains(n);
}

struct TResult {
    QString Label;
    double Ms = 0;
    bool Desk = false;
};

}  // namespace

int main(int argc, char** argv)
{
    bench::StartLikeTheClient();
    QCoreApplication app(argc, argv);
    const QString given = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // An option is not a database name: a missing database is made, and one named "--help"
    // took two minutes and half a gigabyte to make.
    if (given.startsWith(u'-')) {
        std::fprintf(stderr, "usage: bench_volume_reports [database] [names, separated by '|']\n");
        return 2;
    }
    const QString filter = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const QStringList only = filter.split(u'|', Qt::SkipEmptyParts);
    QString file = given;
    if (file.isEmpty()) {
        file = bench::KeptVolumeDatabase("200000:1000000");
    } else if (!QFile::exists(file)) {
        if (!bench::MakeVolumeDatabase(file, "200000:1000000")) return 1;
    }
    if (file.isEmpty()) return 1;

    TestServer server(TestServer::Options{{}, false, file});
    if (!server.IsRunning()) {
        std::fprintf(stderr, "thinserver did not start: %s\n", qPrintable(server.Error()));
        return 1;
    }
    TMessageBoxRecorder boxes;
    SetThinApplicationExceptionHandler([](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            StreamError() = QString::fromUtf8(x.what());
        } catch (...) {
            StreamError() = QStringLiteral("unknown error");
        }
    });
    auto admin = std::make_unique<bench::TAdminSession>(server);
    if (!admin->Ok) return 1;
    TThinClientSocket* socket = admin->Socket.get();
    const int cap = qEnvironmentVariableIsSet("QVN_BENCH_CAP") ? qEnvironmentVariableIntValue("QVN_BENCH_CAP") : 30;

    const QString product = Pick(socket, QStringLiteral("SELECT FIRST 1 PROD_NAME FROM INVENTORY WHERE HOUSE_UNIQUENUM = 1 AND "
                                                        "MUD_UNIQUENUM = 10 ORDER BY QTY_SOLD DESC"));
    const QString weight = Pick(socket, QStringLiteral("SELECT FIRST 1 UNITWEIGHT FROM INVENTORY WHERE HOUSE_UNIQUENUM = 1 AND "
                                                       "MUD_UNIQUENUM = 10 ORDER BY QTY_SOLD DESC"));
    const QString code = Pick(socket, QStringLiteral("SELECT FIRST 1 PROD_CODE FROM INVENTORY WHERE HOUSE_UNIQUENUM = 1 AND "
                                                     "MUD_UNIQUENUM = 10 ORDER BY QTY_SOLD DESC"));
    const QString site = Pick(socket, QStringLiteral("SELECT FIRST 1 SHIPTOSITE_UNIQUENUM FROM TICKETS WHERE HOUSE_UNIQUENUM = 1 AND "
                                                     "MUD_UNIQUENUM = 10 AND SHIPTOSITE_UNIQUENUM IS NOT NULL "
                                                     "GROUP BY SHIPTOSITE_UNIQUENUM ORDER BY COUNT(*) DESC"));
    QString tank = Pick(socket, QStringLiteral("SELECT FIRST 1 TANK_UNIQUENUM FROM TICKETITEMS WHERE TANK_UNIQUENUM IS NOT NULL "
                                               "GROUP BY TANK_UNIQUENUM ORDER BY COUNT(*) DESC"));
    if (tank.isEmpty()) tank = QStringLiteral("0");
    QString tankMud = Pick(socket, QStringLiteral("SELECT MUD_UNIQUENUM FROM TANKS WHERE TANK_UNIQUENUM = %1").arg(tank));
    if (tankMud.isEmpty()) tankMud = QStringLiteral("10");
    const QString lines = Pick(socket, QStringLiteral("SELECT COUNT(*) FROM TICKETITEMS"));
    const QString tickets = Pick(socket, QStringLiteral("SELECT COUNT(*) FROM TICKETS"));

    std::vector<double> floor;
    for (int i = 0; i < 9; ++i) floor.push_back(OpenTimed(socket, QStringLiteral("SELECT 1 FROM RDB$DATABASE"), nullptr, nullptr));
    std::sort(floor.begin(), floor.end());
    const double wire = floor[floor.size() / 2];
    const QDate end = QDate::currentDate(), yearStart = end.addYears(-1).addDays(1), wholeStart(2000, 1, 1);
    std::printf("volume data: %s, %s tickets, %s lines; site %s, tank %s (mud company %s), product %s (%s, %s kg); "
                "wire floor %.2f ms; a statement is stopped at %d s\n",
                qPrintable(file), qPrintable(tickets), qPrintable(lines), qPrintable(site), qPrintable(tank), qPrintable(tankMud),
                qPrintable(product), qPrintable(code), qPrintable(weight), wire, cap);
    std::fflush(stdout);

    static const QRegularExpression procedure(QStringLiteral("\\bFROM\\s+[A-Za-z_][A-Za-z_0-9$]*\\s*\\("),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression deskList(QStringLiteral("(^|_)D[A-Z]{2}_ORDERS"));
    std::vector<TResult> results;
    for (const bench::TCatalogueLine& s : Catalogue()) {
        if (!filter.isEmpty() && std::none_of(only.cbegin(), only.cend(), [&](const QString& part) {
                return s.Name.contains(part, Qt::CaseInsensitive);
            }))
            continue;
        bool dated = false, housed = false;
        for (auto it = s.Params.cbegin(); it != s.Params.cend(); ++it) {
            if (!s.Sql.contains(u':' + it.key(), Qt::CaseInsensitive)) continue;
            dated |= it.value().startsWith(QLatin1String("date:"));
            housed |= IsHouse(it.key());
        }
        const bool allHouses = housed && procedure.match(s.Sql).hasMatch();
        const bool tankReport = s.Name.startsWith(QLatin1String("ThinTankReport"));
        for (int range = 0; range < (dated ? 2 : 1); ++range)
            for (int houses = 0; houses < (allHouses ? 2 : 1); ++houses) {
                const QDate start = range == 0 ? yearStart : wholeStart;
                auto value = [&](const QString& n) -> QString {
                    const QString sample = s.Params.value(n, QStringLiteral("str:"));
                    const qsizetype colon = sample.indexOf(u':');
                    const QString type = sample.left(colon), v = sample.mid(colon + 1);
                    if (type == QLatin1String("date")) {
                        const bool isEnd = n.contains(QLatin1String("END")) || n == QLatin1String("MYDATE");
                        return QStringLiteral("date:") + (isEnd ? end : start).toString(Qt::ISODate);
                    }
                    if (IsHouse(n))
                        return houses == 0 ? type + QStringLiteral(":1") : type + (type == QLatin1String("str") ? ":%" : ":-1");
                    if (tankReport && n == QLatin1String("SITE")) return QStringLiteral("int:") + tank;
                    if (tankReport && n == QLatin1String("MUD")) return QStringLiteral("int:") + tankMud;
                    if (QStringList{"SITE", "P_SITE", "SITE_UNIQUENUM", "P_SITE_UNIQUENUM", "SITE1"}.contains(n))
                        return type + u':' + site;
                    if (QStringList{"PRODNAME", "PROD_NAME", "P_PRODNAME"}.contains(n) && !v.contains(u'%'))
                        return type + u':' + product;
                    if (n == QLatin1String("PROD_CODE") && !v.contains(u'%')) return type + u':' + code;
                    if (n == QLatin1String("UNITWEIGHT")) return type + u':' + weight;
                    return sample;
                };
                const QString sql = bench::LiteralSql(s.Sql, value);
                QString label = s.Name;
                QStringList how;
                if (dated) how << (range == 0 ? QStringLiteral("a year") : QStringLiteral("whole range"));
                if (housed) how << (houses == 0 ? QStringLiteral("warehouse 1") : QStringLiteral("all warehouses"));
                if (!how.isEmpty()) label += QStringLiteral(" [") + how.join(QStringLiteral(", ")) + u']';
                int rows = 0;
                QByteArray hash;
                double ms = 0;
                bool capped = false;
                try {
                    capped = RunCapped(server.Pid(), cap, [&] {
                        ms = OpenTimed(socket, sql, &rows, &hash);
                        // Once for a slow one; the median of three otherwise.
                        if (ms < 2000) {
                            std::vector<double> more{ms, OpenTimed(socket, sql, nullptr, nullptr),
                                                     OpenTimed(socket, sql, nullptr, nullptr)};
                            std::sort(more.begin(), more.end());
                            ms = more[1];
                        }
                    });
                } catch (const std::exception& e) {
                    std::printf("%s: failed: %s\n  %s\n", qPrintable(label), e.what(), qPrintable(sql));
                    std::fflush(stdout);
                    continue;
                }
                if (capped) {
                    StreamError().clear();
                    admin.reset();
                    server.Kill();
                    if (!server.Start()) {
                        std::fprintf(stderr, "thinserver did not start again: %s\n", qPrintable(server.Error()));
                        return 1;
                    }
                    admin = std::make_unique<bench::TAdminSession>(server);
                    if (!admin->Ok) return 1;
                    socket = admin->Socket.get();
                    std::printf("%s: over the cap: stopped at %d s, no rows counted (goal < 1 s)  OVER\n", qPrintable(label), cap);
                    std::fflush(stdout);
                    results.push_back({label, cap * 1000.0, deskList.match(s.Name).hasMatch()});
                    continue;
                }
                const double serverMs = std::max(0.0, ms - wire);
                label += QStringLiteral(" (%1 rows, hash %2)").arg(rows).arg(QString::fromLatin1(hash));
                std::printf("%s: %.3f s server time (goal < 1 s)%s\n", qPrintable(label), serverMs / 1000,
                            serverMs >= 1000 ? "  OVER" : "");
                std::fflush(stdout);
                results.push_back({label, serverMs, deskList.match(s.Name).hasMatch()});
            }
    }
    for (const bool desk : {false, true}) {
        const TResult* slowest = nullptr;
        int over = 0, count = 0;
        for (const TResult& r : results)
            if (r.Desk == desk) {
                ++count;
                over += r.Ms >= 1000;
                if (!slowest || r.Ms > slowest->Ms) slowest = &r;
            }
        if (slowest)
            std::printf("slowest of %d %s: %s: %.3f s server time (goal < 1 s); %d over 1 s\n", count,
                        desk ? "desks' list procedures" : "reports, exports, lists and lookups", qPrintable(slowest->Label),
                        slowest->Ms / 1000, over);
    }
    if (!boxes.Calls().empty()) std::printf("(message boxes: %d, the first: %s)\n", int(boxes.Calls().size()),
                                            qPrintable(boxes.Calls().front().Text));
    admin->End();
    return 0;
}
