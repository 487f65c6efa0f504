/*
 * Opens PDF files or bytes through Poppler and reads page counts, texts, sizes, pictures and
 * document information from them. Both loaders check the result before handing it to the private
 * constructor, which sets the render hints once. A loaded document can still be locked: PageCount
 * is then 0, and as the page methods test their index against it, they return empty values until
 * Unlock succeeds. The free functions at the end load a file for one question and drop it again.
 */
#include "platform/pdf/PdfDocument.h"

#include <QFileInfo>
#include <poppler-qt6.h>

namespace qvn::pdf {

namespace {

std::unique_ptr<PdfDocument> Fail(QString* error, const QString& text) {
    if (error) *error = text;
    return nullptr;
}

void SetHints(Poppler::Document& doc) {
    doc.setRenderHint(Poppler::Document::Antialiasing);
    doc.setRenderHint(Poppler::Document::TextAntialiasing);
}

}  // namespace

PdfDocument::PdfDocument(std::unique_ptr<Poppler::Document> doc) : Doc(std::move(doc)) {
    SetHints(*Doc);
}

PdfDocument::~PdfDocument() = default;

std::unique_ptr<PdfDocument> PdfDocument::Load(const QString& path, QString* error) {
    if (!QFileInfo(path).isFile()) return Fail(error, QStringLiteral("File not found: %1").arg(path));
    auto doc = Poppler::Document::load(path);
    if (!doc) return Fail(error, QStringLiteral("Not a readable PDF file: %1").arg(path));
    // make_unique cannot reach the private constructor, hence the plain new.
    return std::unique_ptr<PdfDocument>(new PdfDocument(std::move(doc)));
}

std::unique_ptr<PdfDocument> PdfDocument::LoadData(const QByteArray& data, QString* error) {
    auto doc = Poppler::Document::loadFromData(data);
    if (!doc) return Fail(error, QStringLiteral("Not a readable PDF document"));
    return std::unique_ptr<PdfDocument>(new PdfDocument(std::move(doc)));
}

bool PdfDocument::IsLocked() const { return Doc->isLocked(); }

bool PdfDocument::Unlock(const QByteArray& password) {
    Doc->unlock(password, password);
    // Success is read from the lock state, so a document that was not locked reports true for
    // whatever password is given.
    return !Doc->isLocked();
}

int PdfDocument::PageCount() const { return Doc->isLocked() ? 0 : Doc->numPages(); }

QString PdfDocument::PageText(int index) const {
    if (index < 0 || index >= PageCount()) return {};
    auto page = Doc->page(index);
    return page ? page->text(QRectF()) : QString();
}

QSizeF PdfDocument::PageSize(int index) const {
    if (index < 0 || index >= PageCount()) return {};
    auto page = Doc->page(index);
    return page ? page->pageSizeF() : QSizeF();
}

QImage PdfDocument::RenderPage(int index, double dpi) const {
    if (index < 0 || index >= PageCount() || dpi <= 0) return {};
    auto page = Doc->page(index);
    return page ? page->renderToImage(dpi, dpi) : QImage();
}

QString PdfDocument::Info(const QString& key) const { return Doc->info(key); }

int PdfPageCount(const QString& path, QString* error) {
    auto doc = PdfDocument::Load(path, error);
    if (!doc) return -1;
    // Without this test a locked file would come back as 0 pages, as if it were an empty document.
    if (doc->IsLocked()) {
        if (error) *error = QStringLiteral("The PDF file needs a password: %1").arg(path);
        return -1;
    }
    return doc->PageCount();
}

QStringList PdfPageTexts(const QString& path, QString* error) {
    QStringList out;
    auto doc = PdfDocument::Load(path, error);
    if (!doc) return out;
    for (int i = 0; i < doc->PageCount(); ++i) out << doc->PageText(i);
    return out;
}

}  // namespace qvn::pdf
