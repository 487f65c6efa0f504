// bench_report [OUT.pdf]: a 500-page list report from 20 000 rows to PDF, against
// drawing the same strings at the same places straight onto a QPdfWriter.
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>
#include <malloc.h>
#include <string>

#include "platform/os/HeapTuning.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"

using namespace qvn::report;

namespace {

// Heap in use (malloc's own count: what the program holds, not what the process keeps
// mapped for the next report).
long HeapKb() { return long((mallinfo2().uordblks + mallinfo2().hblkhd) / 1024); }

QImage Logo() {
    QImage img(200, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setBrush(QColor(0, 90, 160));
    p.drawEllipse(10, 10, 180, 80);
    return img;
}

// 40 rows a page: 20 000 rows make 500 pages.
struct ListReport {
    explicit ListReport(int rows, bool logo) {
        for (int i = 0; i < rows; ++i)
            Data.AppendRow({QString("PRODUCT %1").arg(i + 1), QString("WAREHOUSE %1").arg(i % 17), (i % 13) * 1.25, i});
        R.DataPipeline = &Data;
        R.MarginTop = R.MarginBottom = R.MarginLeft = R.MarginRight = 0.5;
        auto* h = R.HeaderBand();
        h->Height = 0.7;
        if (logo) h->Add<TppImage>("ppLogo", 0, 0, 1, 0.5)->Picture = Logo();
        auto* t = h->Add<TppLabel>("ppTitle", 2, 0.1, 4, 0.3);
        t->Caption = "Stock list";
        t->Font.Size = 14;
        auto* d = R.DetailBand();
        d->Height = 0.225;
        d->Add<TppDBText>("ppProd", 0, 0, 2.5, 0.2)->DataField = "PROD";
        d->Add<TppDBText>("ppHouse", 2.6, 0, 2, 0.2)->DataField = "HOUSE";
        auto* q = d->Add<TppDBText>("ppQty", 4.8, 0, 1.2, 0.2);
        q->DataField = "QTY";
        q->DisplayFormat = "#,0.000";
        q->TextAlignment = TppAlignment::Right;
        auto* n = d->Add<TppDBText>("ppNo", 6.2, 0, 1.2, 0.2);
        n->DataField = "NO";
        n->TextAlignment = TppAlignment::Right;
        auto* f = R.FooterBand();
        f->Height = 0.3;
        auto* pg = f->Add<TppSystemVariable>("ppPage", 4, 0.05, 3.5, 0.2);
        pg->VarType = TppVarType::PageNoDesc;
        pg->TextAlignment = TppAlignment::Right;
    }
    TppTablePipeline Data{"ppDBList", {"PROD", "HOUSE", "QTY", "NO"}};
    TppReport R{"ppList"};
};

// The baseline: the same strings at the same places, no engine.
void Baseline(const TppPageList& pages, const QString& file) {
    QPdfWriter w(file);
    w.setResolution(1200);
    w.setPageSize(QPageSize(QPageSize::Letter));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&w);
    QFont font = ToQFont(TppFont{});
    p.setFont(font);
    bool first = true;
    for (const auto& page : pages.Pages) {
        if (!first) w.newPage();
        first = false;
        for (const auto& c : page.Commands)
            if (c.Kind == TppDrawKind::Text)
                for (const QString& l : c.Lines) p.drawText(QPointF(c.Rect.left() * 1200, (c.Rect.bottom()) * 1200), l);
            else if (c.Kind == TppDrawKind::Image)
                p.drawImage(QRectF(c.Rect.left() * 1200, c.Rect.top() * 1200, c.Rect.width() * 1200, c.Rect.height() * 1200), c.Image);
    }
}

void Line(const char* measure, double ours, double base, double goal, const char* unit = "") {
    std::printf("%s: %.3f%s vs %.3f%s = %.2fx (goal <= %.2fx)\n", measure, ours, unit, base, unit, ours / base, goal);
}

}  // namespace

int main(int argc, char** argv) {
    TuneProcessHeap();  // as the client program does
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.filePath("list.pdf");

    ListReport plain(20000, false);
    // warm the font caches so neither side pays for them
    { ListReport warm(100, false); warm.R.PrintToPdf(dir.filePath("warm.pdf")); }

    // Each side runs once untimed at full size first, so each timed run finds the heap
    // and the caches as warm as the other's did.
    plain.R.PrintToPdf(dir.filePath("warm-ours.pdf"));
    auto pages = plain.R.Generate();
    Baseline(*pages, dir.filePath("warm-baseline.pdf"));
    QElapsedTimer t;
    t.start();
    plain.R.PrintToPdf(out);
    const double ours = t.nsecsElapsed() / 1e9;
    t.restart();
    Baseline(*pages, dir.filePath("baseline.pdf"));
    const double base = t.nsecsElapsed() / 1e9;
    Line("500-page list to PDF (s)", ours, base, 2.0);

    // memory flat in pages: 100 pages vs 500 pages of display lists
    const long h500 = HeapKb();
    auto bigPages = plain.R.Generate();
    const long bigGrowth = std::max(1L, HeapKb() - h500);
    ListReport small(4000, false);
    const long h100 = HeapKb();
    auto smallPages = small.R.Generate();
    const long smallGrowth = std::max(1L, HeapKb() - h100);
    // flat: a page costs the same whether there are 100 or 500 (display lists, not images)
    Line("memory per page, 500 vs 100 pages (KB)", double(bigGrowth) / bigPages->Pages.size(),
         double(smallGrowth) / smallPages->Pages.size(), 1.5);

    const double perPage = QFile(out).size() / 1024.0 / pages->Pages.size();
    Line("PDF size per text page (KB)", perPage, 30.0, 1.0);

    ListReport withLogo(20000, true);
    const QString logoFile = dir.filePath("logo.pdf");
    withLogo.R.PrintToPdf(logoFile);
    QFile lf(logoFile);
    lf.open(QIODevice::ReadOnly);
    const int images = lf.readAll().count("/Subtype /Image");
    Line("images stored for a logo on 500 pages", images, 1, 1.0);
    return 0;
}
