// Bench of the text-file layouts: 100 000 monthly rows of 62 columns, already fetched,
// written fixed-width and TAB-delimited by the export engine's layout and writer, against
// the same lines formatted with snprintf and written with fwrite; the same for the
// well-site CSV lines.  Also the writer's peak memory for 10 000 and 100 000 lines.

#include "ThinNet/ThinCustomDataset.h"
#include "app/LogoCache.h"
#include "app/MyMessages.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "bench/BenchCommon.h"
#include "exports/Registration.h"
#include "menu/WarehousesMenu.h"

#include <QApplication>
#include <QCheckBox>
#include "exports/OutputFileWriter.h"
#include "exports/TextFileExport.h"
#include "platform/data/Field.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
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

long PeakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The monthly row's kinds in column order: t text (size), i integer, f float, d date, s date-time.
const char* const Kinds = "tititdittffffffffddfftttttttttttttttttttttttttttttttttttsttitttti";

}  // namespace

/// The monthly file from its button on the volume database (20 000 tickets) against the
/// server's own fetch of MONTHLYREPORT_A on a copy, in-process.
int VolumeRun(const QString& given)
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
    const QDate end = QDate::currentDate(), start = end.addMonths(-24);
    m.ReportStartDate = start;
    m.ReportEndDate = end;
    m.CheckMudAllWarehouses->setChecked(true);
    const QString file = work.filePath(QStringLiteral("Monthly.txt"));
    TextSaveDialog() = [&file](const TTextSaveRequest&) { return file; };
    ColumnsChooserHook() = [&m] { TTextFileExport::Of(&m).BtDoExportFileClick(); };
    TMessageBoxRecorder boxes;
    const double client = Median(3, [&] {
        m.RunReportButton(QStringLiteral("BtMonthlyProductReportOfAllProductsToFile"), nullptr);
    });
    const qint64 size = QFileInfo(file).size();
    menu.reset();
    LogoCache().UseServer(nullptr);
    admin.End();
    volume.reset();
    // The server's side: the same statement fetched in-process on the stopped server's file.
    FbPrepareEnvironment();
    auto att = FbAttachment::Open({copy.toStdString(), {}, {}, {}});
    const std::string sql = "SELECT * FROM MONTHLYREPORT_A('%%', 1, -1, 10, '" + start.toString(Qt::ISODate).toStdString() +
                            "', '" + end.toString(Qt::ISODate).toStdString() + "', 'P')";
    int fetched = 0;
    const double server = Median(3, [&] { fetched = bench::Fetch(*att, sql); });
    std::printf("monthly file on the volume data: %d rows, %lld bytes\n", fetched, static_cast<long long>(size));
    Line("monthly file (button to written file) vs server fetch", client, server, 1.5);
    return size > 0 ? 0 : 1;
}

int main(int argc, char** argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--volume") {
        bench::OffscreenByDefault();
        QApplication app(argc, argv);
        return VolumeRun(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());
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
