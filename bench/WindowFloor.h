#pragma once
// The framework's floor under a window bench, measured in the same run as the window: what
// Qt alone takes to show and paint a plain window of as many pages, and to write a PDF of
// a printed page's texts.  No code of ours can open that window or write that file faster.

#include "bench/BenchCommon.h"
#include "platform/report/Page.h"
#include "platform/report/ReportFonts.h"
#include "platform/ui/PageControl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <vector>

namespace bench {

/// A window line against its floor: "<measure>: <ours> vs <server> + <framework> = <ratio>x".
inline void FloorLine(const char* measure, double ours, double serverMs, double frameworkMs, double goal,
                      const char* framework)
{
    const double floor = serverMs + frameworkMs;
    std::printf("%s: %.2fms vs %.2fms (server %.2fms + %s %.2fms) = %.2fx (goal <= %.1fx)\n", measure, ours, floor,
                serverMs, framework, frameworkMs, ours / floor, goal);
    std::fflush(stdout);
}

/// The pages of a window's page controls (hidden ones too: they are built all the same).
inline int WindowPages(const QWidget* window)
{
    int n = 0;
    for (const TPageControl* c : window->findChildren<TPageControl*>()) n += c->PageCount();
    return n;
}

/// Milliseconds (median of rounds) from making a plain top-level window of `size` holding
/// a tab widget of `pages` empty pages, each captioned, until it is shown and has painted;
/// the window is freed outside the clock.
inline double EmptyWindowMs(int pages, QSize size, int rounds)
{
    std::vector<double> ms;
    for (int r = 0; r < rounds; ++r) {
        TPaintWatch painted;
        QElapsedTimer t;
        t.start();
        auto* window = new QWidget;
        window->resize(size);
        auto* lay = new QVBoxLayout(window);
        auto* tabs = new QTabWidget(window);
        for (int i = 0; i < pages; ++i) tabs->addTab(new QWidget, QStringLiteral("Page %1").arg(i + 1));
        lay->addWidget(tabs);
        window->installEventFilter(&painted);
        window->show();
        for (int i = 0; i < 5000 && !painted.Painted; ++i) QApplication::processEvents();
        // The paint pass of the children ends with the events it posted.
        QApplication::processEvents();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        window->removeEventFilter(&painted);
        delete window;
        QApplication::processEvents();
    }
    std::sort(ms.begin(), ms.end());
    return ms.empty() ? 0 : ms[ms.size() / 2];
}

/// Each text of a page as the report placed it: its lines, font and box (inches).
struct TPlacedText {
    QStringList Lines;
    qvn::report::TppFont Font;
    QRectF Rect;
    qvn::report::TppAlignment Alignment = qvn::report::TppAlignment::Left;
};
using TPageTexts = std::vector<TPlacedText>;

/// The texts of generated pages, page by page; nothing else of them (lines, shapes, pictures).
inline std::vector<TPageTexts> PagesTexts(const qvn::report::TppPageList& pages)
{
    std::vector<TPageTexts> out;
    for (const qvn::report::TppPage& page : pages.Pages) {
        TPageTexts texts;
        for (const qvn::report::TppDrawCommand& c : page.Commands)
            if (c.Kind == qvn::report::TppDrawKind::Text)
                texts.push_back({c.Lines, c.Font, c.Rect, c.Alignment});
        out.push_back(std::move(texts));
    }
    return out;
}

/// Draws a page's texts with QPainter alone: each line of each text in its font at its place,
/// `dpi` device units to the inch.
inline void DrawTexts(QPainter& painter, const TPageTexts& texts, double dpi)
{
    QPaintDevice* device = painter.device();
    for (const TPlacedText& t : texts) {
        QFont font = qvn::report::ToQFont(t.Font);
        font.setPointSizeF(font.pointSizeF() * dpi / device->logicalDpiY());
        painter.setFont(font);
        painter.setPen(t.Font.Color);
        const QFontMetricsF metrics(font, device);
        const double lh = qvn::report::LineHeight(t.Font), asc = qvn::report::Ascent(t.Font);
        for (int i = 0; i < t.Lines.size(); ++i) {
            const QString& line = t.Lines[i];
            double x = t.Rect.left() * dpi;
            if (t.Alignment != qvn::report::TppAlignment::Left) {
                const double w = metrics.horizontalAdvance(line);
                x = t.Alignment == qvn::report::TppAlignment::Right ? t.Rect.right() * dpi - w
                                                                    : x + (t.Rect.width() * dpi - w) / 2;
            }
            painter.drawText(QPointF(x, (t.Rect.top() + i * lh + asc) * dpi), line);
        }
    }
}

/// Milliseconds (median of rounds) for QPdfWriter and QPainter to write `file` holding
/// `pageCount` letter pages, page i drawing the texts of pages[i % pages.size()].
inline double TextsPdfMs(const std::vector<TPageTexts>& pages, int pageCount, const QString& file, int rounds)
{
    if (pages.empty() || pageCount < 1) return 0;
    return Median(rounds, [&] {
        QPdfWriter writer(file);
        writer.setPageSize(QPageSize(QPageSize::Letter));
        writer.setPageMargins({0, 0, 0, 0});
        writer.setResolution(600);
        QPainter painter(&writer);
        for (int p = 0; p < pageCount; ++p) {
            if (p > 0) writer.newPage();
            DrawTexts(painter, pages[size_t(p) % pages.size()], writer.resolution());
        }
        painter.end();
    });
}

/// Milliseconds (median of rounds) for QPainter to draw the texts of each of `pages` on a
/// white letter-sized picture at 100 dpi, as a preview shows a page.
inline double TextsDrawnMs(const std::vector<TPageTexts>& pages, int rounds)
{
    if (pages.empty()) return 0;
    return Median(rounds, [&] {
        for (const TPageTexts& texts : pages) {
            QImage image(850, 1100, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            DrawTexts(painter, texts, 100);
        }
    });
}

}  // namespace bench
