// Bench of the text-file layouts: 100 000 monthly rows of 62 columns, already fetched,
// written fixed-width and TAB-delimited by the export engine's layout and writer, against
// the same lines formatted with snprintf and written with fwrite; the same for the
// well-site CSV lines.  Also the writer's peak memory for 10 000 and 100 000 lines.
//
//   bench_exports [rows]                      the layouts against snprintf and fwrite
//   bench_exports --volume [db] [only] [counted]
//                                             the text files and the product reports on the
//                                             volume data; with only, just the lines whose
//                                             measure contains it (for a profiler's run)
//
// Under valgrind --tool=callgrind --collect-atstart=no only the text files' runs from their
// buttons are counted (all rounds but the first), and with counted only those whose measure
// contains it; the others still run first, so a file is counted in the state the whole
// bench leaves it in, e.g.  bench_exports --volume "" tickets "TT tickets"
// With QVN_BENCH_KEEP_FILES set to a folder, the text files written are copied there.
// Under each text file's line, the client thread's CPU time of a press (median of the
// rounds): the rest of the client time waits on the server or on a loaded machine.

#include "ThinNet/ThinCustomDataset.h"
#include "app/LogoCache.h"
#include "app/MyMessages.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "bench/BenchCommon.h"
#include "bench/Profiled.h"
#include "exports/ProductReports.h"
#include "exports/Registration.h"
#include "menu/WarehousesMenu.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include "exports/OutputFileWriter.h"
#include "exports/SiteProductSummaryFile.h"
#include "exports/TextFileExport.h"
#include "platform/data/Field.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <vector>

namespace {

double Median(int rounds, const std::function<void()>& work)
{
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void Line(const char* measure, double ours, double base, double goal)
{
    std::printf("%s: %.2fms vs %.2fms = %.2fx (goal <= %.1fx)\n", measure, ours, base, ours / base, goal);
    std::fflush(stdout);
}

/// CPU time of the calling thread so far, in ms.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

long PeakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The monthly row's kinds in column order: t text (size), i integer, f float, d date, s date-time.
const char* const Kinds = "tititdittffffffffddfftttttttttttttttttttttttttttttttttttsttitttti";

}  // namespace

/// The text files from their buttons on the volume database (20 000 tickets) against the
/// server's own fetch of their statements on a copy, in-process; and the well-site CSV of
/// 100 000 rows already fetched against snprintf and fwrite.
int VolumeRun(const QString& given, const QString& only, const QString& profiled)
{
    // A volume database made earlier may be given instead of the kept one.
    const QString volumeFile = given.isEmpty() ? bench::KeptVolumeDatabase("20000:100000") : given;
    if (volumeFile.isEmpty()) return 1;
    QTemporaryDir work;
    const QString copy = work.filePath(QStringLiteral("volume.fdb"));
    QFile::copy(volumeFile, copy);
    QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    auto volume = std::make_unique<TestServer>(TestServer::Options{{}, false, copy});
    if (!volume->IsRunning()) return 1;
    QTemporaryDir settings;
    SetSettingsFile(settings.filePath(QStringLiteral("qvn.ini")));
    bench::TAdminSession admin(*volume);
    if (!admin.Ok) return 1;
    LogoCache().UseServer(admin.Socket.get());
    RegisterExportsLayer();
    auto menu = std::make_unique<TFWarehousesMenu>();
    TFWarehousesMenu& m = *menu;
    m.resize(1100, 700);
    m.show();
    QApplication::processEvents();
    if (admin.Dm->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 1, {})) m.GridWarehousesRowChanged();
    m.GridWarehousesDblClick();
    m.ThinMudCompanies.Locate(QStringLiteral("MUD_UNIQUENUM"), 10, {});
    m.GridMudCompaniesDblClick();
    QApplication::processEvents();
    admin.AtFirstWarehouse();
    // One month: the period these files are made for.
    const QDate end = QDate::currentDate(), start = end.addMonths(-1);
    m.ReportStartDate = start;
    m.ReportEndDate = end;
    m.CheckMudAllWarehouses->setChecked(true);
    m.ReportWHStartDate = start;
    m.ReportWHEndDate = end;
    m.CheckMudAllWarehouses->setChecked(true);
    QString file;
    TextSaveDialog() = [&file](const TTextSaveRequest&) { return file; };
    ColumnsChooserHook() = [&m] { TTextFileExport::Of(&m).BtDoExportFileClick(); };
    TMessageBoxRecorder boxes;
    const std::string from = start.toString(Qt::ISODate).toStdString(), to = end.toString(Qt::ISODate).toStdString();
    const std::string range = "'" + from + "', '" + to + "'";
    // Each export from its button to the written file, and the statement it fetches.
    struct TExport {
        const char* measure;
        const char* button;
        std::string sql;
        double client = 0, clientCpu = 0;
        qint64 size = 0;
    };
    std::vector<TExport> exports = {
        {"monthly file", "BtMonthlyProductReportOfAllProductsToFile",
         "SELECT * FROM MONTHLYREPORT_A('%%', 1, -1, 10, " + range + ", 'P')"},
        {"all-tickets file", "BtAllTicketsExport", "SELECT * FROM MONTHLYREPORT_WITH_FTS('%%', 1, -1, 10, " + range + ", 'P')"},
        {"void file", "BTVoidReportToFile", "SELECT * FROM VOIDREPORT_CES(1, -1, 10, " + range + ")"},
        {"rig file", "BTRigExport", "SELECT DATA FROM RIG_EXPORT(10, " + range + ")"},
        {"all warehouses short file", "BtInventoryReconciliationAllWarehousestoFileShort",
         "SELECT * FROM WAREMUDSTOCK_IFGROUPS_NEW(10, 0, 0, 0, " + range + ", '%')"},
        {"TT tickets file", "BtMonthlyReportOfTTsToFile", "SELECT * FROM TTTICKETPRINTITEMSTOFILE(1, " + range + ")"},
        {"VT tickets file", "BtMonthlyReportOfVTsToFile", "SELECT * FROM VTTICKETPRINTITEMSTOFILE(1, " + range + ")"},
    };
    const auto wanted = [&only](const char* measure) { return only.isEmpty() || QLatin1String(measure).contains(only); };
    const auto counted = [&profiled](const char* measure) {
        return profiled.isEmpty() || QLatin1String(measure).contains(profiled);
    };
    std::erase_if(exports, [&wanted](const TExport& x) { return !wanted(x.measure); });
    int n = 0;
    for (TExport& x : exports) {
        file = work.filePath(QStringLiteral("export%1.txt").arg(++n));
        int round = 0;
        std::vector<double> cpu;
        x.client = Median(3, [&] {
            const double cpuBefore = ThreadCpuMs();
            {
                // The first round also stores the file's settings and folder; the later
                // ones show what every further press costs, and are the ones counted.
                std::optional<bench::TProfiledStep> step;
                if (counted(x.measure) && round++ > 0) step.emplace();
                m.RunReportButton(QLatin1String(x.button), nullptr);
            }
            // The truck and van files leave the menu without a mud company.
            admin.AtFirstWarehouse();
            cpu.push_back(ThreadCpuMs() - cpuBefore);
        });
        std::sort(cpu.begin(), cpu.end());
        x.clientCpu = cpu[cpu.size() / 2];
        x.size = QFileInfo(file).size();
        // Kept for comparing the files of two builds.
        const QString keep = qEnvironmentVariable("QVN_BENCH_KEEP_FILES");
        if (!keep.isEmpty()) {
            const QString to = QDir(keep).filePath(QString::fromLatin1(x.measure).replace(QLatin1Char(' '), QLatin1Char('_')));
            QFile::remove(to);
            QFile::copy(file, to);
        }
    }
    // The well-site CSV: 100 000 made-up rows of its kinds (texts, a count, quantities, a
    // date, a time and a date-time), already fetched, written by the CSV export vs the same
    // lines made with snprintf and written with fwrite.
    if (wanted("well-site CSV")) {
        TThinDataSet rows;
        rows.Name = QStringLiteral("ThinWellsiteProductsToFile");
        rows.FastFields = {QStringLiteral("LSD,1,35"),        QStringLiteral("CUST_NAME,1,100"), QStringLiteral("PROD_NAME,1,60"),
                           QStringLiteral("PROD_CODE,1,20"),  QStringLiteral("TICKET_ID,1,12"),  QStringLiteral("ENTRYNO,3,0"),
                           QStringLiteral("QTY,6,0"),         QStringLiteral("WEIGHT,6,0"),      QStringLiteral("ISSUEDATE,9,0"),
                           QStringLiteral("POSTED_AT,10,0"),  QStringLiteral("COMPLETED,11,0")};
        rows.Open();
        const QDateTime at(QDate(2026, 3, 31), QTime(14, 5));
        for (int r = 0; r < 100000; ++r)
            rows.AppendRecord({QStringLiteral("%1-12-051-25W4").arg(r % 16, 2, 10, QLatin1Char('0')),
                               QStringLiteral("CUSTOMER %1 \"OIL\" CORP").arg(r % 97), QStringLiteral("PRODUCT %1").arg(r % 300),
                               QStringLiteral("P%1").arg(r % 300), QStringLiteral("ND%1").arg(100000 + r), r % 40,
                               (r % 1000) * 1.25 - 300, (r % 700) * 22.68, at.date(), at.time(), at});
        const QString ours = work.filePath(QStringLiteral("ours.csv"));
        const QByteArray base = QFile::encodeName(work.filePath(QStringLiteral("base.csv")));
        SetMessageBoxHook([](TMessageDialog& d) { return d.DefaultResult(); });
        TFExcel_Site_Product_Summary_File_Export exporter(&m, &rows);
        const QLocale locale = exporter.Formats;
        const QString dateFormat = locale.dateFormat(QLocale::ShortFormat), timeFormat = locale.timeFormat(QLocale::ShortFormat),
                      dateTimeFormat = locale.dateTimeFormat(QLocale::ShortFormat);
        const double csvOurs = Median(3, [&] { exporter.WriteCsvFile(ours); });
        const double csvBase = Median(3, [&] {
            FILE* f = std::fopen(base.constData(), "wb");
            std::string line;
            char buf[96];
            line = "\"LSD\",\"CUST_NAME\",\"PROD_NAME\",\"PROD_CODE\",\"TICKET_ID\",\"ENTRYNO\",\"QTY\",\"WEIGHT\","
                   "\"ISSUEDATE\",\"POSTED_AT\",\"COMPLETED\"\r\n";
            std::fwrite(line.data(), 1, line.size(), f);
            const auto quoted = [&line](const QByteArray& t) {
                line += '"';
                for (char c : t) {
                    if (c == '"') line += '"';
                    line += c;
                }
                line += '"';
            };
            for (rows.First(); !rows.Eof(); rows.Next()) {
                line.clear();
                const auto& fl = rows.Fields();
                for (int c = 0; c < 5; ++c) {
                    quoted(fl[size_t(c)]->AsString().trimmed().toLatin1());
                    line += ',';
                }
                line += std::to_string(fl[5]->AsLargeInt());
                for (int c : {6, 7}) {
                    std::snprintf(buf, sizeof buf, ",%9.3f", fl[size_t(c)]->AsFloat());
                    line += buf;
                }
                const QDateTime d = fl[10]->AsDateTime();
                line += ',';
                quoted(locale.toString(fl[8]->AsDateTime().date(), dateFormat).toLatin1());
                line += ',';
                quoted(locale.toString(fl[9]->AsDateTime().time(), timeFormat).toLatin1());
                line += ',';
                quoted(locale.toString(d, dateTimeFormat).toLatin1());
                line += "\r\n";
                std::fwrite(line.data(), 1, line.size(), f);
            }
            std::fclose(f);
        });
        SetMessageBoxHook(nullptr);
        std::printf("CSV: 100000 rows, %lld bytes (ours) vs %lld bytes (baseline)\n",
                    static_cast<long long>(QFileInfo(ours).size()), static_cast<long long>(QFileInfo(QFile::decodeName(base)).size()));
        Line("well-site CSV file (rows already fetched) vs snprintf + fwrite", csvOurs, csvBase, 1.5);
    }
    // The customer and supplier product reports over the 24 months the volume data spans,
    // detailed and summary, for the customer or supplier with the most lines: the double
    // click on its row up to the first preview page drawn.
    struct TProductReport {
        const char* measure;
        bool supplier, summary;
        double client = 0;
        std::string sql;
    };
    std::vector<TProductReport> productReports = {{"customer product report", false, false},
                                                  {"customer product summary report", false, true},
                                                  {"supplier product report", true, false},
                                                  {"supplier product summary report", true, true}};
    std::erase_if(productReports, [&wanted](const TProductReport& x) { return !wanted(x.measure); });
    if (!productReports.empty()) {
        TMessageBoxRecorder quiet;  // "No Information found" for a customer without lines
        int previews = 0;
        qvn::report::TppReport::PreviewFactory() = [&previews](qvn::report::TppReport* r) {
            qvn::report::TppGenerateOptions screen;
            screen.DeviceType = QStringLiteral("Screen");
            int made = 0;
            screen.OnPageAdded = [&made](const qvn::report::TppPageList&, int) { ++made; };
            screen.Cancelled = [&made] { return made > 0; };
            std::shared_ptr<qvn::report::TppPageList> pages = r->Generate(screen);
            if (pages->Pages.empty()) return;
            QImage image(850, 1100, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            qvn::report::RenderPage(painter, *pages, 0, 100);
            ++previews;
        };
        const QString first = start.addMonths(-23).toString(QStringLiteral("MM/dd/yyyy")),
                      last = end.toString(QStringLiteral("MM/dd/yyyy"));
        // Deliveries and credits (production tickets are a choice of their own).
        WriteRegistryString(QStringLiteral("CustIncludeDTS"), QStringLiteral("T"));
        WriteRegistryString(QStringLiteral("CustIncludeCTS"), QStringLiteral("T"));
        WriteRegistryString(QStringLiteral("CustIncludePRS"), QStringLiteral("F"));
        for (TProductReport& x : productReports) {
            const QString p = x.supplier ? QStringLiteral("Supp") : QStringLiteral("Cust");
            WriteRegistryString(p + QStringLiteral("ReportSummaryOnly"), x.summary ? QStringLiteral("T") : QStringLiteral("F"));
            WriteRegistryString(p + QStringLiteral("ReportStartDate"), first);
            WriteRegistryString(p + QStringLiteral("ReportEndDate"), last);
            std::unique_ptr<TFCustomer_Products> f(x.supplier ? new TFSupplier_Products(&m) : new TFCustomer_Products(&m));
            f->FormShow();
            TThinClientDataSet& who = f->ThinWarehouse_Cust_Mudcos;
            TThinClientDataSet& rows = f->ThinProduct_By_Cust_Site_MudCo;
            // The busiest row, found by printing each once.
            int best = 0, most = -1;
            for (who.First(); !who.Eof(); who.Next()) {
                f->DBGridCustMudcosDblClick();
                const int n = rows.Active() ? rows.RecordCount() : 0;
                if (n > most) {
                    most = n;
                    best = who.FieldByName(QStringLiteral("MUD_UNIQUENUM"))->AsInteger();
                }
            }
            who.Locate(QStringLiteral("MUD_UNIQUENUM"), best, {});
            const int before = previews;
            x.client = Median(3, [&] { f->DBGridCustMudcosDblClick(); });
            x.sql = rows.LastSQL().toStdString();
            if (previews == before) std::printf("(%s printed nothing)\n", x.measure);
            f->close();
        }
        qvn::report::TppReport::PreviewFactory() = nullptr;
    }
    menu.reset();
    LogoCache().UseServer(nullptr);
    admin.End();
    volume.reset();
    // The server's side: the same statements fetched in-process on the stopped server's file.
    FbPrepareEnvironment();
    auto att = FbAttachment::Open({copy.toStdString(), {}, {}, {}});
    bool written = true;
    for (TExport& x : exports) {
        int fetched = 0;
        const double server = Median(3, [&] { fetched = bench::Fetch(*att, x.sql); });
        char measure[160];
        std::snprintf(measure, sizeof measure, "%s (button to written file, %d rows, %lld bytes) vs server fetch", x.measure,
                      fetched, static_cast<long long>(x.size));
        Line(measure, x.client, server, 1.5);
        std::printf("  client thread CPU %.2f ms a press\n", x.clientCpu);
        if (server >= 1000) std::printf("  server time %.0f ms is over 1 s\n", server);
        if (fetched > 0 && x.size <= 0) {
            std::printf("  no file written\n");
            written = false;
        }
    }
    for (TProductReport& x : productReports) {
        int fetched = 0;
        const double server = Median(3, [&] { fetched = x.sql.empty() ? 0 : bench::Fetch(*att, x.sql); });
        char measure[160];
        std::snprintf(measure, sizeof measure, "%s (row double click to first preview page, %d rows) vs server fetch", x.measure,
                      fetched);
        Line(measure, x.client, server, 1.5);
        if (server >= 1000) std::printf("  server time %.0f ms is over 1 s\n", server);
    }
    return written ? 0 : 1;
}

int main(int argc, char** argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--volume") {
        bench::StartLikeTheClient();
        QApplication app(argc, argv);
        return VolumeRun(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString(),
                         argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString(),
                         argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString());
    }
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    TThinDataSet data;
    data.Name = QStringLiteral("ThinMonthly");
    const int columns = 62;
    for (int c = 0; c < columns; ++c) {
        const char k = Kinds[c];
        const int type = k == 't' ? 1 : k == 'i' ? 3 : k == 'f' ? 6 : k == 'd' ? 9 : 11;
        data.FastFields << QStringLiteral("C%1,%2,%3").arg(c).arg(type).arg(k == 't' ? 40 : 0);
    }
    data.Open();
    const QDateTime at(QDate(2026, 3, 31), QTime(14, 5));
    for (int r = 0; r < rows; ++r) {
        QVariantList v;
        for (int c = 0; c < columns; ++c) {
            switch (Kinds[c]) {
            case 't': v << QStringLiteral("TEXT %1 %2").arg(r).arg(c); break;
            case 'i': v << r + c; break;
            case 'f': v << (r % 1000) * 1.25 - 300; break;
            case 'd': v << at.date(); break;
            default: v << at; break;
            }
        }
        data.AppendRecord(v);
    }
    std::vector<TExportColumn> cols;
    for (int c = 0; c < columns; ++c) {
        TExportColumn e;
        e.Field = data.Fields()[size_t(c)];
        e.Index = c;
        e.Written = true;
        e.Text = Kinds[c] == 't';
        e.Width = TExportLayout::DisplayWidth(e.Field);
        cols.push_back(e);
    }
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("ours.txt"));
    const QByteArray base = QFile::encodeName(dir.filePath(QStringLiteral("base.txt")));

    auto engine = [&](bool fixed) {
        TExportLayout layout;
        layout.Fixed = fixed;
        TOutputFileWriter w;
        w.OutputFileName = ours;
        w.MyOpenFile(ours);
        const QByteArray h = layout.Header(cols);
        w.MyWriteBytes(h.constData(), h.size());
        QByteArray line;
        for (data.First(); !data.Eof(); data.Next()) {
            line.clear();
            layout.AppendRecord(line, cols, columns);
            w.MyWriteBytes(line.constData(), line.size());
        }
        w.MyCloseFile();
    };
    auto baseline = [&](bool fixed, bool csv) {
        FILE* f = std::fopen(base.constData(), "wb");
        char buf[128];
        std::string line;
        for (data.First(); !data.Eof(); data.Next()) {
            line.clear();
            for (int c = 0; c < columns; ++c) {
                const TField* fl = data.Fields()[size_t(c)];
                const int width = TExportLayout::DisplayWidth(fl) + 1;
                int n = 0;
                switch (Kinds[c]) {
                case 't': {
                    const QByteArray t = fl->AsString().toLatin1();
                    if (csv)
                        n = std::snprintf(buf, sizeof buf, "\"%s\"", t.constData());
                    else if (fixed)
                        n = std::snprintf(buf, sizeof buf, "%-*.*s", width, width, t.constData());
                    else
                        n = std::snprintf(buf, sizeof buf, "%.*s", 40, t.constData());
                    break;
                }
                case 'i':
                    n = fixed ? std::snprintf(buf, sizeof buf, "%-*lld", width, (long long)fl->AsLargeInt())
                              : std::snprintf(buf, sizeof buf, "%lld", (long long)fl->AsLargeInt());
                    break;
                case 'f': {
                    char v[64];
                    std::snprintf(v, sizeof v, "%9.3f", fl->AsFloat());
                    n = fixed ? std::snprintf(buf, sizeof buf, "%-*s", width, v) : std::snprintf(buf, sizeof buf, "%s", v);
                    break;
                }
                default: {
                    const QDateTime d = fl->AsDateTime();
                    n = std::snprintf(buf, sizeof buf, csv ? "\"%02d/%02d/%02d %02d:%02d\"" : "%02d/%02d/%02d %02d:%02d",
                                      d.date().month(), d.date().day(), d.date().year() % 100, d.time().hour(), d.time().minute());
                    if (fixed) n = std::snprintf(buf, sizeof buf, "%-*.*s", width, n, std::string(buf, size_t(n)).c_str());
                    break;
                }
                }
                line.append(buf, size_t(n));
                if (!fixed && c < columns - 1) line.push_back(csv ? ',' : '\t');
            }
            line += "\r\n";
            std::fwrite(line.data(), 1, line.size(), f);
        }
        std::fclose(f);
    };
    std::printf("rows %d, columns %d\n", rows, columns);
    Line("fixed-width file", Median(3, [&] { engine(true); }), Median(3, [&] { baseline(true, false); }), 1.5);
    Line("TAB-delimited file", Median(3, [&] { engine(false); }), Median(3, [&] { baseline(false, false); }), 1.5);
    std::printf("file size %lld bytes, peak memory %ld kB (rows held in memory included)\n",
                (long long)QFileInfo(ours).size(), PeakRssKb());

    // The writer alone: peak memory while 10 000 and 100 000 lines of 1 000 bytes stream out.
    for (const int lines : {10000, 100000}) {
        const long before = PeakRssKb();
        TOutputFileWriter w;
        w.MyOpenFile(ours);
        const QString text(998, QLatin1Char('x'));
        for (int i = 0; i < lines; ++i) w.MyWriteLn(text);
        w.MyCloseFile();
        std::printf("writer, %d lines of 1000 bytes: peak memory grew %ld kB\n", lines, PeakRssKb() - before);
    }
    return 0;
}
