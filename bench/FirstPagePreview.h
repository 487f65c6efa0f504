#pragma once
// The report preview of the report benches: each report's first page generated and drawn,
// as the viewer shows it when it opens, and no further page.

#include "platform/report/Render.h"
#include "platform/report/Report.h"

#include <QImage>
#include <QPainter>

namespace bench {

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
        RenderPage(painter, *pages, 0, 100);
        ++drawn;
        if (!keep.isEmpty() && painter.end())
            image.save(keep + QStringLiteral("/%1-%2.png").arg(++kept, 3, 10, QLatin1Char('0')).arg(r->Name));
    };
}

}  // namespace bench
