// PDF files written by QPdfWriter, then given their document information, joined,
// counted, read and drawn.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfEdit.h"

// qpdf 11: std::shared_ptr throughout, none of its old PointerHolder.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

using namespace qvn::pdf;

namespace {

// A Letter PDF whose page i reads "<tag> PAGE i".
QString WritePdf(const QString& dir, const QString& tag, int pages, const QByteArray& xmp = {}) {
    const QString path = QDir(dir).filePath(tag + ".pdf");
    QPdfWriter w(path);
    if (!xmp.isEmpty()) w.setDocumentXmpMetadata(xmp);
    w.setPageSize(QPageSize(QPageSize::Letter));
    w.setTitle("qt title");
    w.setCreator("qt creator");
    QPainter p(&w);
    p.setFont(QFont("Liberation Sans", 24));
    for (int i = 1; i <= pages; ++i) {
        // QPdfWriter opens the first page by itself, so a new one is begun only from the second
        // on; otherwise the file would start with a blank page.
        if (i > 1) w.newPage();
        p.drawText(QPointF(500, 1000), QStringLiteral("%1 PAGE %2").arg(tag).arg(i));
        p.fillRect(QRectF(500, 1500, 2000, 400), Qt::black);
    }
    // Ending the painter makes the PDF engine write the rest of the document, so the returned path
    // names a finished file.
    p.end();
    return path;
}

// Text taken from a PDF may carry line breaks and extra spaces around the words. simplified()
// trims the ends and turns each inner run of white space into one space, so only the words are
// compared.
QStringList Trimmed(QStringList l) {
    for (auto& s : l) s = s.simplified();
    return l;
}

}  // namespace

// With an XMP packet from the writer (a PDF/A claim in it) and without one; the file
// rewritten, and the document set in memory before its file is written.
TEST(Pdf, DocumentInfoIsWrittenAndReadBack) {
    // The packet has an old title, which must be replaced, and the pdfaid part and conformance,
    // which must survive. It has no producer, so that entry has to be added.
    const QByteArray packet =
        "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
        "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about='' "
        "xmlns:dc='http://purl.org/dc/elements/1.1/' xmlns:pdfaid='http://www.aiim.org/pdfa/ns/id/'>"
        "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>qt title</rdf:li></rdf:Alt></dc:title>"
        "<pdfaid:part>1</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance>"
        "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
    PdfInfo info;
    info.Title = "DELIVERY TICKET";
    // Parentheses and the backslash have a meaning of their own inside PDF strings, the next value
    // adds a letter outside ASCII, and its & and < have to be escaped in XML. Each must come back
    // unchanged.
    info.Author = "QVN - clerk (NISKU) \\ 2";
    info.Subject = QString::fromUtf8("DT 12 B\xC3\xBCro & <Co>");
    info.Creator = "Tallyvane 2024";
    for (bool inMemory : {false, true})
    for (bool withXmp : {true, false}) {
        SCOPED_TRACE(withXmp ? "with XMP" : "without XMP");
        SCOPED_TRACE(inMemory ? "in memory" : "file");
        QTemporaryDir dir;
        const QString path = WritePdf(dir.path(), "DT12", 2, withXmp ? packet : QByteArray());
        QString error;
        if (inMemory) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            QByteArray pdf = f.readAll();
            // This overload changes the byte array in place; the test then stores it under the
            // same path, so both ways share the checks below.
            ASSERT_TRUE(SetPdfInfo(pdf, info, &error)) << error.toStdString();
            // Streams the writer left plain are compressed, as a rewrite by qpdf leaves them.
            EXPECT_FALSE(QRegularExpression("<<\\s*/Length \\d+\\s*>>\\s*stream").match(QString::fromLatin1(pdf)).hasMatch());
            // The new bytes may be fewer than the old ones, and without the truncation the old
            // tail would stay behind them. The file is closed at the end of this branch, which
            // flushes the data before qpdf opens the path.
            f.resize(0);
            f.write(pdf);
        } else {
            ASSERT_TRUE(SetPdfInfo(path, info, &error)) << error.toStdString();
        }

        {
            // Every object where the cross-reference table says: nothing for a reader to mend.
            QPDF check;
            // This only keeps the warnings off the error output; they are still recorded, and
            // anyWarnings() reports them.
            check.setSuppressWarnings(true);
            check.processFile(QFile::encodeName(path).constData());
            // qpdf reads objects when they are needed. Writing the whole document to memory makes
            // it visit them, so a wrong offset shows up as a warning; the output itself is not
            // used. The check therefore has to come after write().
            QPDFWriter rewrite(check);
            rewrite.setOutputMemory();
            rewrite.write();
            EXPECT_FALSE(check.anyWarnings());
        }
        auto doc = PdfDocument::Load(path, &error);
        ASSERT_TRUE(doc) << error.toStdString();
        EXPECT_TRUE(doc->Info("CreationDate").startsWith("D:20")) << doc->Info("CreationDate").toStdString();
        // info names no producer: SetPdfInfo puts this one in itself, as it does in the XMP packet
        // below.
        EXPECT_EQ(doc->Info("Producer"), "QVN");
        EXPECT_EQ(doc->Info("Title"), info.Title);
        EXPECT_EQ(doc->Info("Author"), info.Author);
        EXPECT_EQ(doc->Info("Subject"), info.Subject);
        EXPECT_EQ(doc->Info("Creator"), info.Creator);
        // Readers that prefer the XMP packet see the same values; none is added.
        const QString xmp = PdfXmpMetadata(path);
        if (withXmp) {
            EXPECT_TRUE(xmp.contains("<pdf:Producer>QVN</pdf:Producer>")) << xmp.toStdString();
            EXPECT_TRUE(xmp.contains("DELIVERY TICKET"));
            EXPECT_TRUE(xmp.contains(QString::fromUtf8("DT 12 B\xC3\xBCro &amp; &lt;Co&gt;")));
            EXPECT_FALSE(xmp.contains("qt title"));
            EXPECT_TRUE(xmp.contains("<pdfaid:part>1</pdfaid:part>"));
            EXPECT_TRUE(xmp.contains("<pdfaid:conformance>B</pdfaid:conformance>"));
        } else {
            // A file that came without a packet must not be given one.
            EXPECT_TRUE(xmp.isEmpty());
        }
        EXPECT_EQ(Trimmed(PdfPageTexts(path)), (QStringList{"DT12 PAGE 1", "DT12 PAGE 2"}));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"DT12.pdf"}) << "no temporary file left";
    }
}

TEST(Pdf, DocumentInfoFailureLeavesTheFileAlone) {
    QTemporaryDir dir;
    const QString bad = QDir(dir.path()).filePath("bad.pdf");
    {
        // The inner block closes the file, so its text is on disk before SetPdfInfo reads it.
        QFile f(bad);
        f.open(QIODevice::WriteOnly);
        f.write("not a pdf at all");
    }
    QString error;
    EXPECT_FALSE(SetPdfInfo(bad, {}, &error));
    EXPECT_FALSE(error.isEmpty());
    QFile f(bad);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), QByteArray("not a pdf at all"));
    // Cleared before each further call, so that the message checked next must come from that call.
    error.clear();
    EXPECT_FALSE(SetPdfInfo(QDir(dir.path()).filePath("missing.pdf"), {}, &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    QByteArray junk("not a pdf at all");
    EXPECT_FALSE(SetPdfInfo(junk, {}, &error));
    EXPECT_FALSE(error.isEmpty());
    // The in-memory overload must leave the caller's bytes as they were when it fails.
    EXPECT_EQ(junk, QByteArray("not a pdf at all"));
}

TEST(Pdf, JoinKeepsEveryPageInOrder) {
    QTemporaryDir dir;
    const QStringList inputs = {WritePdf(dir.path(), "A", 2), WritePdf(dir.path(), "B", 1),
                                WritePdf(dir.path(), "C", 3)};
    const QString out = QDir(dir.path()).filePath("joined.pdf");
    QString error;
    ASSERT_TRUE(JoinPdfFiles(inputs, out, &error)) << error.toStdString();
    // 2 + 1 + 3 pages. The tag in each page's text shows the order of the files as well as that of
    // the pages inside them.
    EXPECT_EQ(PdfPageCount(out), 6);
    EXPECT_EQ(Trimmed(PdfPageTexts(out)),
              (QStringList{"A PAGE 1", "A PAGE 2", "B PAGE 1", "C PAGE 1", "C PAGE 2", "C PAGE 3"}));

    // The output may be one of the inputs: a batch grows its file one ticket at a time.
    ASSERT_TRUE(JoinPdfFiles({out, inputs[1]}, out, &error)) << error.toStdString();
    // The 6 pages of the earlier output plus the one of B make 7, so the old contents of the
    // output have to be read before they are replaced.
    EXPECT_EQ(PdfPageCount(out), 7);
    EXPECT_EQ(Trimmed(PdfPageTexts(out)).last(), "B PAGE 1");
}

TEST(Pdf, JoinWithAnUnreadableInputWritesNothing) {
    QTemporaryDir dir;
    const QString a = WritePdf(dir.path(), "A", 1);
    const QString junk = QDir(dir.path()).filePath("junk.pdf");
    {
        QFile f(junk);
        f.open(QIODevice::WriteOnly);
        f.write("junk");
    }
    const QString out = QDir(dir.path()).filePath("out.pdf");
    // In the first two lists a readable file comes before the bad one, so the join fails with part
    // of its input already accepted. An empty list is an error too, not an empty PDF.
    for (const QStringList& inputs : {QStringList{a, QDir(dir.path()).filePath("missing.pdf")}, QStringList{a, junk},
                                      QStringList{}}) {
        QString error;
        EXPECT_FALSE(JoinPdfFiles(inputs, out, &error)) << inputs.join(",").toStdString();
        EXPECT_FALSE(error.isEmpty());
        // The lists share one output path, so a file left by one of them would also fail the next.
        EXPECT_FALSE(QFile::exists(out));
    }
}

TEST(Pdf, PagesAreCountedAndDrawn) {
    QTemporaryDir dir;
    const QString path = WritePdf(dir.path(), "R", 2);
    QString error;
    EXPECT_EQ(PdfPageCount(path, &error), 2);
    // A file that cannot be read counts as -1, which keeps it apart from a real number of pages.
    EXPECT_EQ(PdfPageCount(QDir(dir.path()).filePath("missing.pdf"), &error), -1);
    EXPECT_FALSE(error.isEmpty());

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    auto doc = PdfDocument::LoadData(f.readAll(), &error);
    ASSERT_TRUE(doc) << error.toStdString();
    EXPECT_FALSE(doc->IsLocked());
    // Letter is 8.5 x 11 inches, and at 72 points to the inch that is 612 x 792.
    EXPECT_NEAR(doc->PageSize(0).width(), 612, 1);
    EXPECT_NEAR(doc->PageSize(0).height(), 792, 1);
    // Page numbers start at 0, so this is the second page. 36 dpi is half a pixel to the point:
    // 612 x 792 becomes 306 x 396.
    const QImage img = doc->RenderPage(1, 36);
    ASSERT_FALSE(img.isNull());
    EXPECT_NEAR(img.width(), 306, 1);
    EXPECT_NEAR(img.height(), 396, 1);
    // The black bar: 500..2500 x 1500..1900 of 1200 dpi device units.
    const QPoint inBar(int(1500 / 1200.0 * 36), int(1700 / 1200.0 * 36));
    // The sample point works out as x = 1500 / 1200 * 36 = 45 and y = 1700 / 1200 * 36 = 51. The
    // next check takes a spot near the bottom left corner, where nothing is drawn.
    EXPECT_LT(qGray(img.pixel(inBar)), 64);
    EXPECT_GT(qGray(img.pixel(5, img.height() - 5)), 200);
    // The numbers just outside the valid 0 and 1 of a document with two pages: both calls answer
    // with an empty value.
    for (int bad : {-1, 2}) {
        EXPECT_TRUE(doc->RenderPage(bad, 36).isNull()) << bad;
        EXPECT_TRUE(doc->PageText(bad).isEmpty()) << bad;
    }
    EXPECT_FALSE(PdfDocument::LoadData("junk", &error));
}
