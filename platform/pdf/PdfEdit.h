#pragma once
// Changes to written PDF files, done with qpdf: the document information that
// QPdfWriter cannot set, and joining files into one.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qvn::pdf {

/// The document information written into a PDF.  An empty field is left out.
struct PdfInfo {
    QString Producer = QStringLiteral("QVN");
    QString Title;
    QString Author;
    QString Subject;
    QString Creator;
};

/// Rewrites the information dictionary (and the XMP packet, when the file has one,
/// so that readers preferring it agree) of the PDF at path.  The new file is written
/// beside it and renamed over it only when complete, so a failure leaves the old
/// file untouched.  False with error set when the file cannot be read or written.
bool SetPdfInfo(const QString& path, const PdfInfo& info, QString* error = nullptr);

/// The same for a document held in memory (one about to be written to its file): pdf
/// becomes the rewritten document.  False with error set, pdf unchanged, when it cannot
/// be read.
bool SetPdfInfo(QByteArray& pdf, const PdfInfo& info, QString* error = nullptr);

/// The XMP packet of a PDF (UTF-8, as XMP is written); empty when it has none or
/// cannot be read.
QString PdfXmpMetadata(const QString& path, QString* error = nullptr);

/// Writes the pages of inputs, in order, into output (which may be one of the
/// inputs).  Nothing is written when an input cannot be read; false with error set
/// naming the file.
bool JoinPdfFiles(const QStringList& inputs, const QString& output, QString* error = nullptr);

}  // namespace qvn::pdf
