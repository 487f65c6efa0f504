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
// A line over 1 s also tells the floor of its rows: the same rows put into a plain table
// server-side and opened from it as the statement was, so that what the rows alone cost
// through the server and the client stands beside what the SQL costs.
//
//   bench_volume_reports [db] [only]   with only, just the statements whose name contains it (or
//                                      one of its parts separated by '|')
//   QVN_BENCH_CAP=S                    a statement still running after S seconds (30) is stopped
//                                      by killing the server, which is started again; the floor's
//                                      work is capped the same way
//   QVN_BENCH_ENGINE=1                 the floor's table is also read in-process with the server
//                                      stopped: the engine's fetch alone, and with the row text

#include "app/MyMessages.h"
#include "bench/BenchCommon.h"
#include "platform/data/Field.h"
#include "server/RowText.h"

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

/// A column of a result as the wire describes it.
struct TColumn {
    QString Name;
    TFieldType Type = ftUnknown;
    int Size = 0;
};

/// Opens a select over the wire; milliseconds to its last row, and the rows' count and,
/// when asked, their hash and columns, taken from the fetched rows once the clock has stopped.
double OpenTimed(TThinClientSocket* socket, const QString& sql, int* rows, QByteArray* hash,
                 std::vector<TColumn>* columns = nullptr)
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
    if (columns)
        for (TField* f : q.Fields()) columns->push_back({f->FieldName, f->DataType(), f->Size});
    q.Close();
    return ms;
}

/// Milliseconds to a select's last row as a report is timed: once for a slow one, the
/// median of three otherwise; the rows, hash and columns of the first open.
double TimeLikeReport(TThinClientSocket* socket, const QString& sql, int* rows, QByteArray* hash,
                      std::vector<TColumn>* columns = nullptr)
{
    const double first = OpenTimed(socket, sql, rows, hash, columns);
    if (first >= 2000) return first;
    std::vector<double> more{first, OpenTimed(socket, sql, nullptr, nullptr), OpenTimed(socket, sql, nullptr, nullptr)};
    std::sort(more.begin(), more.end());
    return more[1];
}

/// Sends one statement and commits; a refusal raises.
void ExecuteAndCommit(TThinClientSocket* socket, const QString& sql)
{
    TThinClientDataSet exec;
    exec.Name = QStringLiteral("ThinVolumeBenchExec");
    exec.SetThinClientSocket(socket);
    QString error;
    try {
        exec.ExecuteSQLText(sql, &error);
    } catch (const std::exception& e) {
        throw std::runtime_error((error.isEmpty() ? QString::fromUtf8(e.what()) : error).simplified().toStdString());
    }
    exec.ExecuteSQLText(StatementText(QStringLiteral("CommitRetain")));
}

/// The table a slow result's rows are copied into, to time the same rows without their SQL.
const QString kFloorTable = QStringLiteral("QVN_BENCH_FLOOR");

/// A column of the floor's table that sends its values as the result's column sent them.
/// The wire keeps no declared precision: a scaled number travels as a double, and a text
/// as its characters (CHAR's padding is not told from VARCHAR's).
QString ColumnDefinition(const TColumn& c, int index, std::set<QString>& taken)
{
    QString base = c.Name.trimmed().toUpper();
    if (base.isEmpty() || base.contains(u'"')) base = QStringLiteral("C%1").arg(index + 1);
    QString name = base;
    for (int n = 2; !taken.insert(name).second; ++n) name = base + QStringLiteral("_%1").arg(n);
    QString type;
    switch (c.Type) {
    case ftSmallint: type = QStringLiteral("SMALLINT"); break;
    case ftInteger:
    case ftAutoInc: type = QStringLiteral("INTEGER"); break;
    case ftLargeint: type = QStringLiteral("BIGINT"); break;
    case ftFloat:
    case ftCurrency:
    case ftBCD: type = QStringLiteral("DOUBLE PRECISION"); break;
    case ftDate: type = QStringLiteral("DATE"); break;
    case ftTime: type = QStringLiteral("TIME"); break;
    case ftDateTime: type = QStringLiteral("TIMESTAMP"); break;
    case ftBoolean: type = QStringLiteral("BOOLEAN"); break;
    case ftMemo:
    case ftFmtMemo: type = QStringLiteral("BLOB SUB_TYPE TEXT"); break;
    case ftBlob:
    case ftGraphic: type = QStringLiteral("BLOB"); break;
    case ftBytes:
    case ftVarBytes: type = QStringLiteral("VARCHAR(%1) CHARACTER SET OCTETS").arg(std::max(1, c.Size)); break;
    default: type = QStringLiteral("VARCHAR(%1)").arg(std::max(1, c.Size)); break;
    }
    return u'"' + name + QStringLiteral("\" ") + type;
}

struct TFloor {
    double Ms = 0;
    int Rows = 0;
    QByteArray Hash;
    double FetchMs = -1, EncodeMs = -1;  // the engine alone, when asked
    qsizetype RowText = 0;
};

/// The floor's table read in-process with no server: milliseconds to fetch its rows, and to
/// fetch them and write each row's wire text as the server does (the second of two rounds).
void MeasureEngine(const QString& file, TFloor& floor)
{
    FbPrepareEnvironment();
    auto att = FbAttachment::Open({file.toStdString(), {}, {}, {}});
    FbTransaction tr(*att);
    tr.Start();
    const std::string sql = QStringLiteral("SELECT * FROM %1").arg(kFloorTable).toStdString();
    for (int round = 0; round < 2; ++round) {
        QElapsedTimer t;
        t.start();
        {
            FbStatement st(*att, tr);
            st.Prepare(sql);
            st.Execute();
            while (st.Fetch()) {
            }
        }
        floor.FetchMs = double(t.nsecsElapsed()) / 1e6;
        t.start();
        FbStatement st(*att, tr);
        st.Prepare(sql);
        st.Execute();
        TRowEncoder enc(st, 0);
        QByteArray text;
        floor.RowText = 0;
        while (st.Fetch()) {
            enc.AppendRow(st, text);
            // a packet's worth at a time, as the server sends them
            if (text.size() >= (1 << 20)) {
                floor.RowText += text.size();
                text.resize(0);
            }
        }
        floor.RowText += text.size();
        floor.EncodeMs = double(t.nsecsElapsed()) / 1e6;
    }
    tr.Commit();
}

/// The same rows from a plain table: the statement's rows are put into a table made from
/// its columns, which is then opened and timed as the statement was, and dropped.
/// With `keep` the table stays for the caller to read and drop.
TFloor MeasureFloor(TThinClientSocket* socket, const QString& sql, const std::vector<TColumn>& columns, bool keep)
{
    QStringList defs;
    std::set<QString> taken;
    for (size_t i = 0; i < columns.size(); ++i) defs << ColumnDefinition(columns[i], int(i), taken);
    ExecuteAndCommit(socket, QStringLiteral("RECREATE TABLE %1 (%2)").arg(kFloorTable, defs.join(QStringLiteral(", "))));
    TFloor floor;
    try {
        ExecuteAndCommit(socket, QStringLiteral("INSERT INTO %1 %2").arg(kFloorTable, sql));
        floor.Ms = TimeLikeReport(socket, QStringLiteral("SELECT * FROM %1").arg(kFloorTable), &floor.Rows, &floor.Hash);
        ThrowStreamError();
    } catch (...) {
        StreamError().clear();
        ExecuteAndCommit(socket, QStringLiteral("DROP TABLE %1").arg(kFloorTable));
        throw;
    }
    if (!keep) ExecuteAndCommit(socket, QStringLiteral("DROP TABLE %1").arg(kFloorTable));
    return floor;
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
    double FloorMs = -1;  // the same rows from a table, when measured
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
    const bool engine = qEnvironmentVariableIntValue("QVN_BENCH_ENGINE") != 0;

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
    // After the cap killed it: the server again, a new session, and no floor's table left.
    auto restart = [&](bool kill = true) {
        StreamError().clear();
        admin.reset();
        if (kill) server.Kill();
        if (!server.Start()) {
            std::fprintf(stderr, "thinserver did not start again: %s\n", qPrintable(server.Error()));
            return false;
        }
        admin = std::make_unique<bench::TAdminSession>(server);
        if (!admin->Ok) return false;
        socket = admin->Socket.get();
        try {
            ExecuteAndCommit(socket, QStringLiteral("DROP TABLE %1").arg(kFloorTable));
        } catch (const std::exception&) {
            // none was left
        }
        return true;
    };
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
                std::vector<TColumn> columns;
                double ms = 0;
                bool capped = false;
                try {
                    capped = RunCapped(server.Pid(), cap, [&] { ms = TimeLikeReport(socket, sql, &rows, &hash, &columns); });
                } catch (const std::exception& e) {
                    std::printf("%s: failed: %s\n  %s\n", qPrintable(label), e.what(), qPrintable(sql));
                    std::fflush(stdout);
                    continue;
                }
                if (capped) {
                    if (!restart()) return 1;
                    std::printf("%s: over the cap: stopped at %d s, no rows counted (goal < 1 s)  OVER\n", qPrintable(label), cap);
                    std::fflush(stdout);
                    results.push_back({label, cap * 1000.0, deskList.match(s.Name).hasMatch()});
                    continue;
                }
                const double serverMs = std::max(0.0, ms - wire);
                label += QStringLiteral(" (%1 rows, hash %2)").arg(rows).arg(QString::fromLatin1(hash));
                std::printf("%s: %.3f s server time (goal < 1 s)%s", qPrintable(label), serverMs / 1000,
                            serverMs >= 1000 ? "  OVER" : "");
                TResult result{label, serverMs, deskList.match(s.Name).hasMatch()};
                if (serverMs >= 1000) {
                    // What the rows alone cost through the server and the client: no SQL beats it.
                    std::fflush(stdout);
                    TFloor floor;
                    QString failure;
                    bool floorCapped = false;
                    try {
                        floorCapped =
                            RunCapped(server.Pid(), cap, [&] { floor = MeasureFloor(socket, sql, columns, engine); });
                    } catch (const std::exception& e) {
                        failure = QString::fromUtf8(e.what());
                    }
                    if (engine && !floorCapped && failure.isEmpty()) {
                        // The embedded engine opens a database for one process: the server stops meanwhile.
                        admin.reset();
                        server.Stop();
                        try {
                            MeasureEngine(file, floor);
                        } catch (const std::exception& e) {
                            failure = QStringLiteral("in-process: ") + QString::fromUtf8(e.what());
                        }
                        if (!restart(false)) return 1;
                    }
                    if (floorCapped) {
                        if (!restart()) return 1;
                        std::printf(" (the same rows from a table: over the cap of %d s)\n", cap);
                    } else if (!failure.isEmpty()) {
                        std::printf(" (the same rows from a table: failed: %s)\n", qPrintable(failure));
                    } else {
                        result.FloorMs = std::max(0.0, floor.Ms - wire);
                        std::printf(" (the same rows from a table: %.3f s, %.1f x)\n", result.FloorMs / 1000,
                                    serverMs / std::max(result.FloorMs, 1.0));
                        if (floor.FetchMs >= 0)
                            std::printf("  engine alone, the same rows in-process: fetch %.3f s, fetch and row text %.3f s "
                                        "(%.1f MiB, %.2f us a row through the server against %.2f us fetched)\n",
                                        floor.FetchMs / 1000, floor.EncodeMs / 1000, double(floor.RowText) / (1 << 20),
                                        1000 * result.FloorMs / std::max(1, floor.Rows),
                                        1000 * floor.FetchMs / std::max(1, floor.Rows));
                        if (floor.Rows != rows || floor.Hash != hash)
                            std::printf("  warning: the table gave %d rows, hash %s, not the statement's\n", floor.Rows,
                                        floor.Hash.constData());
                    }
                } else {
                    std::printf("\n");
                }
                std::fflush(stdout);
                results.push_back(result);
            }
    }
    for (const bool desk : {false, true}) {
        const TResult* slowest = nullptr;
        int over = 0, count = 0, nearFloor = 0, floors = 0;
        for (const TResult& r : results)
            if (r.Desk == desk) {
                ++count;
                over += r.Ms >= 1000;
                if (r.Ms >= 1000 && r.FloorMs >= 0) {
                    ++floors;
                    nearFloor += r.Ms <= 1.5 * r.FloorMs;
                }
                if (!slowest || r.Ms > slowest->Ms) slowest = &r;
            }
        if (slowest)
            std::printf("slowest of %d %s: %s: %.3f s server time (goal < 1 s); %d over 1 s; %d of them within 1.5x of "
                        "the same rows from a table (%d measured)\n",
                        count, desk ? "desks' list procedures" : "reports, exports, lists and lookups",
                        qPrintable(slowest->Label), slowest->Ms / 1000, over, nearFloor, floors);
    }
    if (!boxes.Calls().empty()) std::printf("(message boxes: %d, the first: %s)\n", int(boxes.Calls().size()),
                                            qPrintable(boxes.Calls().front().Text));
    admin->End();
    return 0;
}
