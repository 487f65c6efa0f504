// Bench of the text-file layouts: 100 000 monthly rows of 62 columns, already fetched,
// written fixed-width and TAB-delimited by the export engine's layout and writer, against
// the same lines formatted with snprintf and written with fwrite; the same for the
// well-site CSV lines.  Also the writer's peak memory for 10 000 and 100 000 lines.

#include "ThinNet/ThinCustomDataset.h"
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

int main(int argc, char** argv)
{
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
