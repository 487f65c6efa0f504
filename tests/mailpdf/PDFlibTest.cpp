// The sheets' PDF component and the shared zlib stream: loading with and without the
// password, pictures as one-page PDFs, and the capped inflate's faults by kind.

#include "../masterdata/MSDSFiles.h"
#include "platform/pdf/PDFlib.h"
#include "platform/zlib/ZlibStream.h"

#include <QTemporaryDir>
#include <zlib.h>
#include <gtest/gtest.h>

using namespace msdsfiles;

namespace {

// gtest builds a new fixture object for each test, so each one starts with an empty directory of
// its own, which is deleted with its contents when the test ends. Path only composes a name inside
// it and creates nothing.
class PDFlibTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const QString& name) const { return dir.filePath(name); }
};

TEST_F(PDFlibTest, LoadFromFileTellsPdfLockedAndGarbageApart)
{
    const QString plain = WritePdf(Path("plain.pdf"), 2);
    const QString locked = WriteLockedPdf(plain, Path("locked.pdf"), "s3cret");
    const QByteArray bytes = ReadAll(plain);
    // The result codes are 1 for a document that opened, 2 for one whose password is missing or
    // wrong and 0 for bytes that do not make a whole PDF. Pages can be counted only after a 1, so
    // the other rows expect 0.
    struct Case {
        const char* name;
        QString file;
        const char* password;
        int result;
        int pages;
    } cases[] = {
        {"plain", plain, "", 1, 2},
        {"locked, no password", locked, "", 2, 0},
        {"locked, wrong password", locked, "nope", 2, 0},
        {"locked, its password", locked, "s3cret", 1, 2},
        {"empty file", WriteBytes(Path("empty.pdf"), {}), "", 0, 0},
        {"first half of a PDF", WriteBytes(Path("half.pdf"), bytes.left(bytes.size() / 2)), "", 0, 0},
        {"text named .pdf", WriteBytes(Path("text.pdf"), "just some words\n"), "", 0, 0},
    };
    for (const Case& c : cases) {
        // A new object for each case, so that no page count is carried over from the row before.
        TPDFlib lib;
        EXPECT_EQ(lib.LoadFromFile(c.file, c.password), c.result) << c.name;
        EXPECT_EQ(lib.PageCount(), c.pages) << c.name;
    }
}

TEST_F(PDFlibTest, SecurityCheckOpensOnlyWithThePassword)
{
    const QByteArray locked = ReadAll(WriteLockedPdf(WritePdf(Path("p.pdf"), 1), Path("l.pdf"), "s3cret"));
    TPDFlib lib;
    // Loading from a string answers 1 even though the password is missing, where LoadFromFile
    // answers 2 for the same kind of file. The lock shows only in EncryptionStatus and
    // SecurityCheck, so a caller has to ask them before it relies on the pages.
    ASSERT_EQ(lib.LoadFromString(locked, QString()), 1);
    EXPECT_EQ(lib.EncryptionStatus(), 1);
    EXPECT_EQ(lib.SecurityCheck(QString()), TPDFlib::scPasswordNeeded);
    EXPECT_EQ(lib.SecurityCheck("wrong"), TPDFlib::scPasswordNeeded);
    // Two failed checks leave the document closed but still loaded: the right password then opens
    // it without another load.
    EXPECT_EQ(lib.PageCount(), 0);
    EXPECT_EQ(lib.SecurityCheck("s3cret"), TPDFlib::scOpenedWithPassword);
    EXPECT_EQ(lib.PageCount(), 1);
    // Saved as it was loaded: still locked for the next reader.
    EXPECT_EQ(lib.SaveToString(), locked);
    TPDFlib plain;
    ASSERT_EQ(plain.LoadFromString(ReadAll(Path("p.pdf")), QString()), 1);
    EXPECT_EQ(plain.EncryptionStatus(), 0);
    // A PDF without encryption reports scOpen, a different value from the one for a document that
    // a password opened.
    EXPECT_EQ(plain.SecurityCheck(QString()), TPDFlib::scOpen);
}

TEST_F(PDFlibTest, PictureBecomesOnePagePdfOfItsSize)
{
    for (const char* ext : {"png", "jpg", "bmp", "tiff"}) {
        const QString file = WritePicture(Path(QStringLiteral("pic.%1").arg(ext)), 300, 200);
        TPDFlib lib;
        lib.NewDocument();
        ASSERT_EQ(lib.AddImageFromFile(file, 1), 1) << ext;
        // The page takes the picture's size with one point to the pixel, so 300 x 200 pixels
        // become a page of 300 x 200 points.
        ASSERT_TRUE(lib.SetPageDimensions(lib.ImageWidth(), lib.ImageHeight())) << ext;
        ASSERT_TRUE(lib.DrawImage(0, 0, lib.ImageWidth(), lib.ImageHeight())) << ext;
        auto doc = qvn::pdf::PdfDocument::LoadData(lib.SaveToString());
        ASSERT_TRUE(doc) << ext;
        EXPECT_EQ(doc->PageCount(), 1) << ext;
        EXPECT_NEAR(doc->PageSize(0).width(), 300, 1) << ext;
        EXPECT_NEAR(doc->PageSize(0).height(), 200, 1) << ext;
        // The band is drawn: the top of the page is red, the bottom white.
        const QImage page = doc->RenderPage(0, 72);
        // At 72 dpi a point is one pixel, so (150, 20) is the middle column near the top and (150,
        // 180) the same column near the bottom. The red is tested by ranges because JPEG does not
        // keep exact colours.
        EXPECT_GT(qRed(page.pixel(150, 20)), 150) << ext;
        EXPECT_LT(qGreen(page.pixel(150, 20)), 100) << ext;
        EXPECT_EQ(page.pixel(150, 180), qRgb(255, 255, 255)) << ext;
    }
    // Qt writes no GIF: a 1 x 1 one by hand.
    TPDFlib lib;
    lib.NewDocument();
    ASSERT_EQ(lib.AddImageFromFile(WriteBytes(Path("dot.gif"), QByteArray::fromHex(
                  "47494638396101000100800000000000ffffff21f90401000000002c00000000010001000002024401003b"))), 1);
    EXPECT_EQ(lib.ImageWidth(), 1);
    EXPECT_EQ(lib.ImageHeight(), 1);
}

TEST_F(PDFlibTest, PicturesItCannotReadAreRefused)
{
    TPDFlib lib;
    lib.NewDocument();
    // A metafile header: no reader here takes it.
    EXPECT_EQ(lib.AddImageFromFile(WriteBytes(Path("x.wmf"), QByteArray::fromHex("d7cdc69a0000") + QByteArray(60, '\0'))), 0);
    EXPECT_EQ(lib.AddImageFromFile(WriteBytes(Path("x.emf"), QByteArray(80, '\1'))), 0);
    // Both loads above failed, so there is no picture to draw and the call has to say so.
    EXPECT_FALSE(lib.DrawImage(0, 0, 10, 10));
    // The limit is static and so shared by all TPDFlib objects. It has to be put back before later
    // tests load pictures. The check in between is an EXPECT, which does not leave the function
    // before the limit is restored.
    const qint64 was = TPDFlib::MaxImagePixels;
    TPDFlib::MaxImagePixels = 100 * 100;
    // 200 x 200 is 40000 pixels, over the limit of 10000. The same file loads below once the old
    // limit is back, which shows that the size was the only reason.
    EXPECT_EQ(lib.AddImageFromFile(WritePicture(Path("big.png"), 200, 200)), 0);
    TPDFlib::MaxImagePixels = was;
    EXPECT_EQ(lib.AddImageFromFile(Path("big.png")), 1);
    EXPECT_FALSE(lib.SetPageDimensions(0, 10));
}

TEST(ZlibStream, RoundTripAndFaultsByKind)
{
    using namespace qvn::zlib;
    const QByteArray text = QByteArray("%PDF-1.4 ") + QByteArray(20000, 'x');
    const QByteArray packed = Deflate(text, 9);
    // RFC 1950 header of level 9.
    EXPECT_EQ(packed.left(2).toHex(), "78da");
    // The cap is inclusive: output of exactly text.size() bytes passes, and the first case below,
    // with one byte less, is TooLarge.
    EXPECT_EQ(Inflate(packed, text.size()), text);
    // The third argument is put in front of the stream as it is; without that one byte the result
    // equals the plain call.
    EXPECT_EQ(Deflate(text, 9, "Z").mid(1), packed);
    struct Case {
        const char* name;
        QByteArray data;
        qint64 cap;
        TZlibFault kind;
    } cases[] = {
        {"one byte over the cap", packed, text.size() - 1, TZlibFault::TooLarge},
        {"cut short", packed.left(packed.size() / 2), 1 << 20, TZlibFault::Truncated},
        {"not zlib", QByteArray("%PDF-1.4 plain"), 1 << 20, TZlibFault::Corrupt},
        {"empty", QByteArray(), 1 << 20, TZlibFault::Truncated},
    };
    for (const Case& c : cases) {
        try {
            Inflate(c.data, c.cap);
            // Reached only when Inflate returns normally. The failure is not fatal, so the
            // remaining cases still run.
            ADD_FAILURE() << c.name << ": no fault";
        } catch (const EZlibError& e) {
            EXPECT_EQ(int(e.Kind), int(c.kind)) << c.name << ": " << e.what();
        }
    }
    // The states are kept and reset for each stream: after faults, and from one level to
    // another, they read and write exactly what fresh ones do.
    EXPECT_EQ(Inflate(packed, text.size()), text);
    const QByteArray mixed = text + QByteArray::number(12345678).repeated(300);
    // Level 6 comes both before and after 9, so a setting left over from the other level would
    // change the bytes. The empty input is tried at each level too.
    for (int level : {1, 6, 9, 6, 0, Z_DEFAULT_COMPRESSION}) {
        for (const QByteArray& in : {mixed, QByteArray("short"), QByteArray()}) {
            // n goes in as the room available, the worst case for this input, and comes back as
            // the length written, hence the resize before the comparison.
            uLongf n = compressBound(static_cast<uLong>(in.size()));
            QByteArray fresh(static_cast<qsizetype>(n), '\0');
            ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(fresh.data()), &n, reinterpret_cast<const Bytef*>(in.constData()),
                                static_cast<uLong>(in.size()), level),
                      Z_OK);
            fresh.resize(static_cast<qsizetype>(n));
            EXPECT_EQ(Deflate(in, level), fresh) << "level " << level << ", " << in.size() << " bytes";
            // For the empty input the cap is 0, and a valid stream that holds nothing still has to
            // pass.
            EXPECT_EQ(Inflate(fresh, in.size()), in);
        }
    }
}

}  // namespace
