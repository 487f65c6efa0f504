/*
 * Reads a PDF back through Poppler and judges its layout from two sources: the word boxes in the
 * text layer and the pixels of the rendered page. PdfWords supplies the boxes that the search, the
 * fault check and the background lookup work on; the last two also render pages at 144 dpi, so a
 * box in points is doubled to reach its pixels. Pictures are listed by the external pdfimages tool
 * instead.
 */
#include "PdfLayout.h"

#include <QImage>
#include <QProcess>
#include <QSizeF>
#include <algorithm>
#include <map>
#include <poppler-qt6.h>

QList<PdfWord> PdfWords(const QString& file) {
    QList<PdfWord> out;
    auto doc = Poppler::Document::load(file);
    if (!doc) return out;
    for (int i = 0; i < doc->numPages(); ++i) {
        auto page = doc->page(i);
        if (!page) continue;
        for (const auto& box : page->textList()) out.append({i, box->text(), box->boundingBox()});
    }
    return out;
}

// Keeps the order of words and searches all the pages they cover, so the first match is the
// earliest in the list.
QList<PdfWord> PdfFind(const QList<PdfWord>& words, const QString& prefix) {
    QList<PdfWord> out;
    for (const PdfWord& w : words)
        if (w.Text.startsWith(prefix)) out.append(w);
    return out;
}

static QString Where(const PdfWord& w) {
    // Pages are held from 0 and shown from 1, as a PDF viewer counts them.
    return QString("'%1' (page %2 at %3,%4 %5x%6)")
        .arg(w.Text)
        .arg(w.Page + 1)
        .arg(w.Box.x(), 0, 'f', 1)
        .arg(w.Box.y(), 0, 'f', 1)
        .arg(w.Box.width(), 0, 'f', 1)
        .arg(w.Box.height(), 0, 'f', 1);
}

QStringList PdfLayoutFaults(const QString& file, double margin) {
    return PdfLayoutFaults(file, QMarginsF(margin, margin, margin, margin));
}

// A word whose box shows a single colour on the rendered page has been painted over.
static bool Covered(const QImage& page, const QRectF& box, double scale) {
    // A box at x 100 and 30 wide, at scale 2, spans pixels 200 to 229 and more; the outer pixel on
    // each side is dropped so that a border or a neighbour's edge does not pass for the word's own
    // ink.
    const QRect r = QRectF(box.x() * scale, box.y() * scale, box.width() * scale, box.height() * scale)
                        .toAlignedRect()
                        .adjusted(1, 1, -1, -1)
                        .intersected(page.rect());
    // Too few pixels are left to judge, so the word counts as not covered.
    if (r.width() < 2 || r.height() < 2) return false;
    const QRgb first = page.pixel(r.topLeft());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = page.pixel(x, y);
            // The tolerance of 40 lets slight shading pass as one colour, while black text on
            // white differs by 255. Green has no test of its own but weighs most in qGray.
            if (std::abs(qGray(p) - qGray(first)) > 40 || std::abs(qRed(p) - qRed(first)) > 40 ||
                std::abs(qBlue(p) - qBlue(first)) > 40)
                return false;
        }
    return true;
}

QStringList PdfLayoutFaults(const QString& file, const QMarginsF& margins) {
    QStringList faults;
    auto doc = Poppler::Document::load(file);
    if (!doc) return {QString("%1 cannot be read").arg(file)};
    const QList<PdfWord> words = PdfWords(file);
    QList<QSizeF> sizes;
    for (int i = 0; i < doc->numPages(); ++i) {
        auto page = doc->page(i);
        // A page that fails to load still gets an entry, so that the list index stays equal to the
        // page number.
        sizes.append(page ? page->pageSizeF() : QSizeF());
    }
    for (const PdfWord& w : words) {
        // A 595 x 842 page with margins of 20 leaves the area from 20,20 to 575,822.
        const QRectF inside = QRectF(QPointF(0, 0), sizes.value(w.Page))
                                  .adjusted(margins.left(), margins.top(), -margins.right(), -margins.bottom());
        if (!inside.contains(w.Box)) faults << QString("outside the page: %1").arg(Where(w));
    }
    constexpr double dpi = 144;
    for (int i = 0; i < doc->numPages(); ++i) {
        auto page = doc->page(i);
        if (!page) continue;
        const QImage image = page->renderToImage(dpi, dpi);
        for (const PdfWord& w : words)
            if (w.Page == i && Covered(image, w.Box, dpi / 72)) faults << QString("covered: %1").arg(Where(w));
    }
    // Glyph boxes of neighbouring words touch; a real overlap covers a good part of the
    // smaller word.
    for (int i = 0; i < words.size(); ++i)
        for (int j = i + 1; j < words.size(); ++j) {
            const PdfWord& a = words[i];
            const PdfWord& b = words[j];
            if (a.Page != b.Page) continue;
            const QRectF common = a.Box.intersected(b.Box);
            if (common.isEmpty()) continue;
            const double smaller = std::min(a.Box.width() * a.Box.height(), b.Box.width() * b.Box.height());
            // Two boxes of 40 x 10 have an area of 400, so a shared area above 80 is a fault.
            if (smaller > 0 && common.width() * common.height() > 0.2 * smaller)
                faults << QString("overlap: %1 and %2").arg(Where(a), Where(b));
        }
    return faults;
}

QColor PdfBackground(const QString& file, const QString& prefix) {
    const QList<PdfWord> found = PdfFind(PdfWords(file), prefix);
    if (found.isEmpty()) return {};
    auto doc = Poppler::Document::load(file);
    auto page = doc ? doc->page(found.first().Page) : nullptr;
    if (!page) return {};
    const QImage image = page->renderToImage(144, 144);
    const QRectF& b = found.first().Box;
    const QRect r = QRectF(b.x() * 2, b.y() * 2, b.width() * 2, b.height() * 2).toAlignedRect().intersected(image.rect());
    // Counts the pixels of each exact colour in the box. Glyph strokes usually fill less of it
    // than the paper or shading behind them, so the commonest colour is taken as the background.
    std::map<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) ++counts[image.pixel(x, y)];
    auto most = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& c) { return a.second < c.second; });
    // A box that lies wholly off the image leaves no counts, which gives an invalid colour.
    return most == counts.end() ? QColor() : QColor(most->first);
}

QList<PdfImage> PdfImages(const QString& file) {
    QList<PdfImage> out;
    QProcess p;
    p.start("pdfimages", {"-list", file});
    // A missing tool, a timeout and an error exit all give an empty list, the same as a file
    // without pictures.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return out;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n');
    // Two heading lines, then: page num type width height ...
    for (int i = 2; i < lines.size(); ++i) {
        // Collapses the column padding so that fields split on single blanks: "1 0 image 200 100"
        // becomes page 0, width 200, height 100.
        const QStringList f = lines[i].simplified().split(' ');
        // Also drops the empty piece after the last line break.
        if (f.size() < 5) continue;
        if (f[2] == "smask") continue;  // a picture's transparency, not a picture of its own
        out.append({f[0].toInt() - 1, f[3].toInt(), f[4].toInt()});
    }
    return out;
}
