/*
 * Extracts a PDF's text through Poppler, page by page.
 */
#include "PdfText.h"

#include <poppler-qt6.h>

QStringList PdfPageTexts(const QString& file) {
    QStringList out;
    auto doc = Poppler::Document::load(file);
    if (!doc) return out;
    for (int i = 0; i < doc->numPages(); ++i) {
        auto page = doc->page(i);
        // A null page still adds an entry, so indexes match pages.
        out << (page ? page->text(QRectF()) : QString());
    }
    return out;
}
