#include "PdfLayout.h"

#include <QProcess>
#include <QSizeF>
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

QList<PdfWord> PdfFind(const QList<PdfWord>& words, const QString& prefix) {
    QList<PdfWord> out;
    for (const PdfWord& w : words)
        if (w.Text.startsWith(prefix)) out.append(w);
    return out;
}

static QString Where(const PdfWord& w) {
    return QString("'%1' (page %2 at %3,%4 %5x%6)")
        .arg(w.Text)
        .arg(w.Page + 1)
        .arg(w.Box.x(), 0, 'f', 1)
        .arg(w.Box.y(), 0, 'f', 1)
        .arg(w.Box.width(), 0, 'f', 1)
        .arg(w.Box.height(), 0, 'f', 1);
}

QStringList PdfLayoutFaults(const QString& file, double margin) {
    QStringList faults;
    auto doc = Poppler::Document::load(file);
    if (!doc) return {QString("%1 cannot be read").arg(file)};
    const QList<PdfWord> words = PdfWords(file);
    QList<QSizeF> sizes;
    for (int i = 0; i < doc->numPages(); ++i) {
        auto page = doc->page(i);
        sizes.append(page ? page->pageSizeF() : QSizeF());
    }
    for (const PdfWord& w : words) {
        const QRectF inside = QRectF(QPointF(0, 0), sizes.value(w.Page)).adjusted(margin, margin, -margin, -margin);
        if (!inside.contains(w.Box)) faults << QString("outside the page: %1").arg(Where(w));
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
            if (smaller > 0 && common.width() * common.height() > 0.2 * smaller)
                faults << QString("overlap: %1 and %2").arg(Where(a), Where(b));
        }
    return faults;
}

QList<PdfImage> PdfImages(const QString& file) {
    QList<PdfImage> out;
    QProcess p;
    p.start("pdfimages", {"-list", file});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return out;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n');
    // Two heading lines, then: page num type width height ...
    for (int i = 2; i < lines.size(); ++i) {
        const QStringList f = lines[i].simplified().split(' ');
        if (f.size() < 5) continue;
        if (f[2] == "smask") continue;  // a picture's transparency, not a picture of its own
        out.append({f[0].toInt() - 1, f[3].toInt(), f[4].toInt()});
    }
    return out;
}
