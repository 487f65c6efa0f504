/*
 * Keeps one selected document, as a parsed PdfDocument together with its raw bytes, and replaces
 * the two only through Select. Loading parses the given bytes; building takes a picture and a page
 * size, in either order, and then DrawImage, which writes a one-page PDF in memory and loads it
 * back. Rendering, saving and printing therefore work alike for loaded and built documents. A
 * failed load leaves no document selected.
 */
#include "platform/pdf/PDFlib.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

#include <algorithm>

using qvn::pdf::PdfDocument;

TPDFlib::TPDFlib() = default;
TPDFlib::~TPDFlib() = default;

void TPDFlib::Select(std::unique_ptr<PdfDocument> doc, const QByteArray& bytes)
{
    FDoc = std::move(doc);
    FBytes = bytes;
    // Read before any Unlock, so EncryptionStatus keeps returning 1 after a password has opened
    // the document.
    FEncrypted = FDoc && FDoc->IsLocked();
    FImage = QImage();
    FPageSize = QSizeF();
}

int TPDFlib::LoadFromString(const QByteArray& bytes, const QString& password)
{
    FError.clear();
    auto doc = PdfDocument::LoadData(bytes, &FError);
    // poppler reads almost anything that starts like a PDF; a document without pages
    // (a truncated file) is no document either.
    if (!doc || (!doc->IsLocked() && doc->PageCount() < 1)) {
        if (FError.isEmpty()) FError = QStringLiteral("Not a readable PDF document");
        Select(nullptr, {});
        return 0;
    }
    Select(std::move(doc), bytes);
    // The outcome is not reported here: a wrong password still returns 1, with the document
    // selected and locked.
    if (FEncrypted && !password.isEmpty()) FDoc->Unlock(password.toUtf8());
    return 1;
}

int TPDFlib::LoadFromFile(const QString& fileName, const QString& password)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        FError = file.errorString();
        Select(nullptr, {});
        return 0;
    }
    if (LoadFromString(file.readAll(), password) != 1) return 0;
    // Tells apart the two cases that LoadFromString both answers with 1.
    return FDoc->IsLocked() ? 2 : 1;
}

int TPDFlib::EncryptionStatus() const { return FEncrypted ? 1 : 0; }

int TPDFlib::SecurityCheck(const QString& password)
{
    if (!FDoc) return scPasswordNeeded;
    if (!FDoc->IsLocked()) return password.isEmpty() ? scOpen : scOpenedWithPassword;
    if (password.isEmpty()) return scPasswordNeeded;
    return FDoc->Unlock(password.toUtf8()) ? scOpenedWithPassword : scPasswordNeeded;
}

int TPDFlib::PageCount() const { return FDoc ? FDoc->PageCount() : 0; }

QImage TPDFlib::RenderPage(int page, int dpi) const
{
    if (!FDoc) return {};
    return FDoc->RenderPage(page - 1, dpi);
}

void TPDFlib::NewDocument()
{
    Select(nullptr, {});
    FError.clear();
}

int TPDFlib::AddImageFromFile(const QString& fileName, int)
{
    FImage = QImage();
    QImageReader reader(fileName);
    const QSize size = reader.size();
    // Widened to 64 bits because 50,000 x 50,000 pixels already overflows an int. A format that
    // gives no size before decoding passes here and is held by the allocation limit below.
    if (size.isValid() && qint64(size.width()) * size.height() > MaxImagePixels) {
        FError = QStringLiteral("The picture is too large to read");
        return 0;
    }
    // Four bytes a pixel, in megabytes: a picture whose header lies about its size stops here.
    reader.setAllocationLimit(int(std::min<qint64>(MaxImagePixels * 4 / (1024 * 1024) + 1, 1 << 30)));
    if (!reader.read(&FImage) || FImage.isNull()) {
        FError = reader.errorString();
        FImage = QImage();
        return 0;
    }
    return 1;
}

double TPDFlib::ImageWidth() const { return FImage.width(); }
double TPDFlib::ImageHeight() const { return FImage.height(); }

bool TPDFlib::SetPageDimensions(double width, double height)
{
    // Written as a negated comparison so that NaN is refused too.
    if (!(width > 0) || !(height > 0)) return false;
    FPageSize = QSizeF(width, height);
    return true;
}

bool TPDFlib::DrawImage(double left, double top, double width, double height)
{
    if (FImage.isNull() || FPageSize.isEmpty()) return false;
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(FPageSize, QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        // One unit is one point, so the picture's pixels map onto the page 1:1.
        writer.setResolution(72);
        writer.setCreator(QStringLiteral("QVN"));
        QPainter painter;
        if (!painter.begin(&writer)) return false;
        painter.drawImage(QRectF(left, top, width, height), FImage);
        painter.end();
    }
    auto doc = PdfDocument::LoadData(bytes, &FError);
    if (!doc) return false;
    // Select clears the picture and the page size, so both are put back afterwards; another
    // DrawImage then works without adding the picture again, and starts a new one-page document.
    const QImage keep = FImage;
    const QSizeF size = FPageSize;
    Select(std::move(doc), bytes);
    FImage = keep;
    FPageSize = size;
    return true;
}

QByteArray TPDFlib::SaveToString() const { return FDoc ? FBytes : QByteArray(); }

bool TPDFlib::SaveToFile(const QString& fileName) const
{
    if (!FDoc) return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // A failed write needs no check here: QSaveFile remembers it, and commit then returns false
    // and leaves an existing target file as it was.
    file.write(FBytes);
    return file.commit();
}

TPDFlib::TPrintOptions TPDFlib::PrintOptions(int, int, const QString& title) const { return TPrintOptions{title}; }

bool TPDFlib::PrintDocument(const QString& printerName, int firstPage, int lastPage, const TPrintOptions& options)
{
    const int count = PageCount();
    firstPage = std::max(firstPage, 1);
    lastPage = std::min(lastPage, count);
    // For three pages, 0 to 9 becomes 1 to 3, while 5 to 9 becomes 5 to 3 and is refused.
    if (!FDoc || firstPage > lastPage) return false;
    QPrinter printer(QPrinter::HighResolution);
    if (!printerName.isEmpty()) printer.setPrinterName(printerName);
    printer.setDocName(options.JobTitle);
    printer.setFullPage(true);
    // The first printed page sets the paper size for the whole job; pages of another size are
    // scaled to it below.
    printer.setPageSize(QPageSize(FDoc->PageSize(firstPage - 1), QPageSize::Point));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    // Bounds the memory for each page image: a 1200 dpi printer gets pages rendered at 300, a
    // sixteenth of the pixels, enlarged when drawn.
    const int dpi = std::min(printer.resolution(), 300);
    for (int page = firstPage; page <= lastPage; ++page) {
        if (page > firstPage && !printer.newPage()) break;
        const QImage image = FDoc->RenderPage(page - 1, dpi);
        if (image.isNull()) continue;
        const QRect target = painter.viewport();
        // Fits the page without distortion, from the top left corner: a 600 x 800 image on a 1200
        // x 1200 viewport is drawn at 900 x 1200.
        QSize scaled = image.size().scaled(target.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRect(QPoint(0, 0), scaled), image);
    }
    return painter.end();
}
