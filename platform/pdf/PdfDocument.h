#pragma once
// Reading PDF files: page count, text, document information and page pictures.
// Used by the tests of printed output, by callers that need a page count and by
// the safety-data-sheet viewer.

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <memory>

namespace Poppler {
class Document;
}

namespace qvn::pdf {

/// One opened PDF document.  Pages are numbered from 0.
class PdfDocument {
public:
    /// Opens a file; null with error set when it is missing or not a PDF.
    static std::unique_ptr<PdfDocument> Load(const QString& path, QString* error = nullptr);
    /// Opens a document held in memory (a sheet inflated from the database).
    static std::unique_ptr<PdfDocument> LoadData(const QByteArray& data, QString* error = nullptr);
    ~PdfDocument();

    /// True while the document needs a password before its pages can be read.
    bool IsLocked() const;
    /// Tries a password (used as owner and user password); true when it opened.
    bool Unlock(const QByteArray& password);

    int PageCount() const;
    /// The text of one page in reading order; empty for a page out of range.
    QString PageText(int index) const;
    /// The page size in points (1/72 inch); empty for a page out of range.
    QSizeF PageSize(int index) const;
    /// The page drawn at dpi on white; a null image for a page out of range.
    QImage RenderPage(int index, double dpi) const;
    /// A value of the information dictionary: "Title", "Author", "Subject",
    /// "Producer", "Creator".
    QString Info(const QString& key) const;

private:
    explicit PdfDocument(std::unique_ptr<Poppler::Document> doc);
    std::unique_ptr<Poppler::Document> Doc;
};

/// Page count of a file; -1 with error set when it cannot be read.
int PdfPageCount(const QString& path, QString* error = nullptr);

/// The text of every page of a file; empty with error set when it cannot be read.
QStringList PdfPageTexts(const QString& path, QString* error = nullptr);

}  // namespace qvn::pdf
