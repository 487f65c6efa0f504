#pragma once
// TPDFlib: the PDF component of the safety-data-sheet windows, one instance per window.
// It holds one selected document: loaded from bytes or a file, or built from a picture.
// Reading and rendering go through qvn::pdf::PdfDocument; pictures become one-page PDFs
// through QPdfWriter; printing renders the pages onto a QPrinter.  The integer results
// follow the callers' reading: 1 = done, anything else = not.

#include "platform/pdf/PdfDocument.h"

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <memory>

class TPDFlib {
public:
    TPDFlib();
    ~TPDFlib();
    TPDFlib(const TPDFlib&) = delete;
    TPDFlib& operator=(const TPDFlib&) = delete;

    /// What a print carries besides the page range.
    struct TPrintOptions {
        QString JobTitle;
    };

    /// Security-check codes: the document may be opened, or it needs a password.
    static constexpr int scOpen = 0;
    static constexpr int scOpenedWithPassword = 1;
    static constexpr int scPasswordNeeded = 3;

    /// Loads PDF bytes and selects them; 1 when they are a PDF (a locked one included,
    /// unless password opens it: then it is unlocked already).  0 when not a PDF.
    int LoadFromString(const QByteArray& bytes, const QString& password);
    /// Loads a file; 1 only when it is a readable PDF that is open (unlocked by password
    /// when it has a user password); 2 when it stays locked; 0 when it is no PDF.
    int LoadFromFile(const QString& fileName, const QString& password);
    /// 1 when the selected document is encrypted (needs a password before reading).
    int EncryptionStatus() const;
    /// scOpen when the document can be read without a password, scOpenedWithPassword
    /// when password opens it, scPasswordNeeded otherwise.
    int SecurityCheck(const QString& password);
    /// Nothing to do for an opened document; kept as the callers' step.
    void Unlock() {}
    /// Pages of the selected document; 0 for none or a locked one.
    int PageCount() const;
    /// Page (from 1) drawn at dpi; a null image when there is no such page.
    QImage RenderPage(int page, int dpi) const;

    /// An empty document becomes the selected one.
    void NewDocument();
    /// Reads a picture for the new document; 1 when read, 0 when the file is no picture
    /// this program reads (WMF and EMF included) or too large to decode.
    int AddImageFromFile(const QString& fileName, int index = 1);
    double ImageWidth() const;
    double ImageHeight() const;
    /// The new document's page size in points; false for a size that is not positive.
    bool SetPageDimensions(double width, double height);
    /// Draws the added picture at (left, top) in points with the given size and writes the
    /// new document; false without a picture or page size.
    bool DrawImage(double left, double top, double width, double height);

    /// The selected document's bytes: a loaded one as it was loaded, a built one as written.
    QByteArray SaveToString() const;
    /// Writes SaveToString to fileName; false when it cannot be written.
    bool SaveToFile(const QString& fileName) const;

    TPrintOptions PrintOptions(int pageScaling, int autoRotateCenter, const QString& title) const;
    /// Prints pages first..last (from 1, clipped to the document) to the named printer
    /// (the default printer when empty), the job named by the options.  False when there
    /// is nothing to print or the printer refuses.
    bool PrintDocument(const QString& printerName, int firstPage, int lastPage, const TPrintOptions& options);

    /// The largest picture, in pixels, that a file may decode to.
    static inline qint64 MaxImagePixels = 100'000'000;
    /// The last failure in plain words, for messages and logs.
    QString LastError() const { return FError; }

private:
    void Select(std::unique_ptr<qvn::pdf::PdfDocument> doc, const QByteArray& bytes);

    std::unique_ptr<qvn::pdf::PdfDocument> FDoc;
    QByteArray FBytes;
    bool FEncrypted = false;
    QImage FImage;
    QSizeF FPageSize;
    QString FError;
};
