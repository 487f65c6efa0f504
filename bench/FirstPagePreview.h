#pragma once
// The report preview of the report benches: each report's first page generated and drawn,
// as the viewer shows it when it opens, and no further page.

#include "bench/BenchCommon.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>

namespace bench {

/// Milliseconds spent drawing first pages (the glyphs, lines and fills of the page alone),
/// summed over the previews: what no report code can save.
inline double& FirstPagesDrawnMs()
{
    static double ms = 0;
    return ms;
}

/// Printed beneath a report line: the part of the client's time no report code can save,
/// drawing what the user is shown, against the server's time.
inline void DrawingFloor(double drawnMs, double serverMs, const char* what = "the first page")
{
    if (drawnMs <= 0) return;
    std::printf("  of which drawing %s alone: %.2fms = %.2fx the server's time\n", what, drawnMs, drawnMs / serverMs);
}

/// From now on a report's preview generates and draws its first page only; `drawn` counts
/// the previews that had a page (it must outlive the previews).  With QVN_BENCH_PAGES set
/// to a folder, each drawn page is kept there as a numbered picture, for comparing the
/// pages of two builds.
inline void PreviewFirstPageOnly(int& drawn)
{
    using namespace qvn::report;
    TppReport::PreviewFactory() = [&drawn](TppReport* r) {
        static const QString keep = qEnvironmentVariable("QVN_BENCH_PAGES");
        static int kept = 0;
        TppGenerateOptions screen;
        screen.DeviceType = QStringLiteral("Screen");
        int made = 0;
        screen.OnPageAdded = [&made](const TppPageList&, int) { ++made; };
        screen.Cancelled = [&made] { return made > 0; };
        std::shared_ptr<TppPageList> pages = r->Generate(screen);
        if (pages->Pages.empty()) return;
        QImage image(850, 1100, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QElapsedTimer t;
        t.start();
        RenderPage(painter, *pages, 0, 100);
        FirstPagesDrawnMs() += double(t.nsecsElapsed()) / 1e6;
        ++drawn;
        if (!keep.isEmpty() && painter.end())
            image.save(keep + QStringLiteral("/%1-%2.png").arg(++kept, 3, 10, QLatin1Char('0')).arg(r->Name));
    };
}

/// Milliseconds (median of rounds) Qt takes to write a PDF holding one label per text of a
/// report, in that text's font and place, with no rows: every font the report prints in is
/// embedded, so no report code can write that report's PDF faster.
inline double LabelsOnlyPdfMs(const qvn::report::TppReport& r, const QString& file, int rounds)
{
    using namespace qvn::report;
    TppReport labels(QStringLiteral("labels"));
    TppBand* band = labels.HeaderBand();
    band->Height = 0;
    for (TppComponent* c : r.AllComponents())
        if (auto* t = dynamic_cast<TppCustomText*>(c)) {
            const double top = std::min(t->Top, 9.0);
            auto* l = band->Add<TppLabel>(t->Name, t->Left, top, t->Width, t->Height);
            l->Caption = QStringLiteral("Sample 0123456789");
            l->Font = t->Font;
            band->Height = std::max(band->Height, top + t->Height);
        }
    return Median(rounds, [&] { labels.PrintToPdf(file); });
}

}  // namespace bench
