// The safety data sheets against the demo database: the sheet-name rule, the stored
// sheets' zlib stream, importing PDFs and pictures, the refused files, stored sheets that
// cannot be read, the viewer, the assignment, and the ticket's sheets printed and mailed.

#include "MSDSFiles.h"
#include "TextsFit.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormRegistry.h"
#include "app/LogoCache.h"
#include "app/MyMessages.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/TicketTools.h"
#include "app/Utils.h"
#include "masterdata/MSDS.h"
#include "masterdata/MSDS_Print.h"
#include "masterdata/MudProducts.h"
#include "masterdata/Registration.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/ui/CheckListBox.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/zlib/ZlibStream.h"
#include "support/LoggedIn.h"
#include "support/PrivateCups.h"
#include "support/WidgetInput.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace msdsfiles;

namespace {

// Pins the naming rule through worked cases: the folder and the last extension go, trailing copy
// marks such as "(3)" go even when doubled, a closing MSDS or SDS word goes, and the rest is
// upper-cased. Dots in folder names do not count as an extension. Names are cut by bytes: "A VERY
// ... GOES PAST" is 39 characters, the fortieth byte being the space that is dropped, while an É
// takes two bytes in UTF-8 and so uses up the room twice as fast.
TEST(MSDSSheetName, FileNamesBecomeSheetNames)
{
    const struct {
        const char* file;
        const char* name;
    } cases[] = {
        {"/in/Barite MSDS.pdf", "BARITE"},
        {"/in/Barite (3).pdf", "BARITE"},
        {"/in/Barite(20) (1).PDF", "BARITE"},
        {"/in/Caustic Soda SDS.pdf", "CAUSTIC SODA"},
        {"/in/Lime msds.jpeg", "LIME"},
        {"/in/pdf.pdf", "PDF"},
        {"/in/.pdf", ""},
        {"/in/ (2).png", ""},
        {"/in/O'Brien \"Gel\".pdf", "O'BRIEN \"GEL\""},
        {"/in/Bentonité grüne.png", "BENTONITÉ GRÜNE"},
        {"/in.pdf/case.sheets/Soda Ash.tiff", "SODA ASH"},
        {"/in/A very long product name that goes past forty bytes.pdf", "A VERY LONG PRODUCT NAME THAT GOES PAST"},
        {"/in/ÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉ.pdf", "ÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉÉ"},
    };
    // Both strings are decoded as UTF-8 because some cases hold accented letters; the raw file
    // name is printed so that a failure points to its row.
    for (const auto& c : cases) EXPECT_EQ(MSDSSheetName(QString::fromUtf8(c.file)), QString::fromUtf8(c.name)) << c.file;
    // The file-name form drops the slash, backslash, quotes, colon, star, question mark, angle
    // brackets and bar but keeps the spaces, so "D:E*F?<G>|H\I" closes up to "DEFGHI".
    EXPECT_EQ(MSDSFileNamePart(QStringLiteral("A/B \"C\" D:E*F?<G>|H\\I")), QStringLiteral("AB C DEFGHI"));
}

// Fixture for the sheet tests. SetUp logs in and replaces the form's dialogs with hooks that
// answer from NextFiles and NextPassword; a test then calls Open, drives the form through its
// click handlers, and checks the outcome in the database with Rows, Stored and SheetKey, which run
// their own queries rather than reading the form's dataset.
class MSDSTest : public LoggedInTest {
protected:
    void SetUp() override
    {
        LoggedInTest::SetUp();
        // A fatal assertion inside Login would return from Login alone; this wrapper ends SetUp
        // too, so the lines below do not run without a login.
        ASSERT_NO_FATAL_FAILURE(Login("ADMIN"));
        // Warehouse 1, mud company 10 and product type "I" are repeated as parameters in Open, and
        // SheetKey filters on mud company 10, so a change here has to be made in those places as
        // well.
        Session->CurrentHouseUniqueNum = 1;
        Session->CurrentHouseName = "NISKU WAREHOUSE";
        Session->CurrentMudUniqueNum = 10;
        Session->MudBuySellUniqueNum = 10;
        Session->CurrentMudName = "NORTHERN MUD LTD";
        Session->CurrentProductType = "I";
        ForgetSessionVars();
        UpdateSessionVars();
        // Reads NextFiles when the dialog would open, not when the hook is set, so a test can
        // change the list between clicks. The lambda holds this fixture's address, which is why
        // LogOff has to clear it.
        TFMSDS::OpenFilesDialog = [this](QWidget*, const QString&, const QString&, const QString&) { return NextFiles; };
        // An empty NextPassword plays the user cancelling: the hook returns false. With text in it
        // the hook returns true and hands over that text, right or wrong.
        TFMSDS::AskPassword = [this](QString& typed) {
            ++PasswordAsked;
            typed = NextPassword;
            return !NextPassword.isEmpty();
        };
    }
    // Undoes SetUp in reverse: the form is destroyed while the login still stands, then the hooks
    // are emptied, and the base class logs off last. The hooks belong to the form classes and
    // would outlive the fixture they point to.
    void LogOff() override
    {
        form.reset();
        TFMSDS::OpenFilesDialog = nullptr;
        TFMSDS::SaveFileDialog = nullptr;
        TFMSDS::AskPassword = nullptr;
        TFMSDS_Print::ExecPrintDialog = nullptr;
        TFMSDS_Print::ExecEmailAddr = nullptr;
        LoggedInTest::LogOff();
    }
    /// The products list on `product`, as the products register leaves it, then the register.
    void Open(const QString& product = QStringLiteral("BARITE"))
    {
        // The name is a prefix, since "%" is added to it: "CAUSTIC" finds CAUSTIC SODA. The list
        // has to be open before the form is constructed, because the form shows and positions
        // itself on the current product.
        ThinOpen(&DM->ThinProducts, {1, 10, "I", product + "%", "%", "%", "T"});
        form = std::make_unique<TFMSDS>();
        form->show();
    }
    // Runs a query and gives one string for each row, its trimmed fields joined by a bar, as in
    // "10|" followed by a date. A query that fails to open returns the same empty list as one
    // without rows, so compare with the expected rows rather than testing for emptiness.
    QStringList Rows(const QString& sql)
    {
        TThinClientDataSet q;
        q.SetThinClientSocket(OwnerSocket());
        q.SetSQLText(sql);
        QStringList rows;
        if (!ThinOpen(&q, {})) return rows;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList cols;
            for (TField* f : q.Fields()) cols << f->AsString().trimmed();
            rows << cols.join(u'|');
        }
        return rows;
    }
    /// The stored MSDS_PDF of a sheet and its MSDS_SIZE.
    std::pair<QByteArray, int> Stored(int key)
    {
        TThinClientDataSet q;
        q.SetThinClientSocket(OwnerSocket());
        // The sheet itself is a blob field, so this dataset is set to fetch blobs along with the
        // row.
        q.SQLOptions = SelectOptionBit(soFetchBlobs);
        q.SetSQLText(QStringLiteral("SELECT MSDS_PDF, MSDS_SIZE FROM MSDS WHERE MSDS_UNIQUENUM = %1").arg(key));
        // A missing sheet comes back as an empty blob with size 0. Those two agree with each
        // other, so a comparison of size and length alone does not prove that the sheet exists.
        if (!ThinOpen(&q, {}) || q.IsEmpty()) return {};
        return {q.GetBlobData(q.FieldByName("MSDS_PDF")), FieldInt(q, "MSDS_SIZE")};
    }
    // Returns the key when exactly one sheet of the mud company has the name, 0 when there is
    // none, and minus the number of rows when there are several: two rows give -2. A check for a
    // result above 0 therefore proves both that the sheet is there and that its name is not
    // doubled.
    int SheetKey(const QString& name)
    {
        // Single quotes are doubled so that a name like O'NEIL stays one SQL string.
        const QStringList r = Rows("SELECT MSDS_UNIQUENUM FROM MSDS WHERE MUD_UNIQUENUM = 10 AND MSDS_PROD_NAME = '" +
                                   QString(name).replace("'", "''") + "'");
        return r.size() == 1 ? r[0].toInt() : -r.size();
    }
    // Overwrites a sheet's blob directly, going round the import and its checks, so that a test
    // can plant content which the import would refuse.
    void StoreRaw(int key, const QByteArray& blob)
    {
        TThinClientDataSet q;
        q.SetThinClientSocket(OwnerSocket());  // a planted sheet is set-up, not the road's work
        q.SQLOptions = SelectOptionBit(soFetchBlobs);
        // With cached updates, Edit and Post change just the local row; ApplyCachedUpdates further
        // down sends it to the server and reports a failure through the error string.
        q.SetUpdateMethod(umCached);
        q.UpdateTableName = "MSDS";
        q.PrimeFields = {"MSDS_UNIQUENUM"};
        q.SetSQLText(QStringLiteral("SELECT MSDS_UNIQUENUM, MSDS_SIZE, MSDS_PDF FROM MSDS WHERE MSDS_UNIQUENUM = %1").arg(key));
        ASSERT_TRUE(ThinOpen(&q, {}));
        q.Edit();
        q.SetBlobData(q.FieldByName("MSDS_PDF"), blob);
        // The size is that of the blob as given, so a planted sheet is unreadable because of its
        // content and not because the two fields disagree.
        q.FieldByName("MSDS_SIZE")->SetAsInteger(int(blob.size()));
        q.Post();
        QString error;
        q.ApplyCachedUpdates(2, &error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    /// Imports the files as the open dialog hands them over and posts.
    std::vector<TMessageBoxRecorder::Call> Import(const QStringList& files, bool post = true)
    {
        // Has to be set before the click, as the dialog hook reads it during BtMSDSNewClick.
        NextFiles = files;
        // Answers "Yes" to the import question and records each box shown. Call 0 is that
        // question, so a result of size 1 means that nothing was complained about, and call 1
        // carries the refusal.
        TMessageBoxRecorder boxes("Yes");
        form->BtMSDSNewClick();
        // Posting happens while the recorder is still in place, so messages raised by the post are
        // in the result too. With post false, the test can look at the form before anything is
        // saved.
        if (post) form->BtPostClick();
        return boxes.Calls();
    }

    // Removed with its contents when the fixture is destroyed. GoogleTest makes a new fixture for
    // each test, so file names may repeat between tests.
    QTemporaryDir dir;
    QString Path(const QString& name) const { return dir.filePath(name); }
    QStringList NextFiles;
    QString NextPassword;
    int PasswordAsked = 0;
    std::unique_ptr<TFMSDS> form;
};

// Fixes the stored format: MSDS_PDF is a zlib stream of the PDF and MSDS_SIZE is the length of
// that stream, not of the PDF.
TEST_F(MSDSTest, DemoSheetsAreLevelNineZlibOfAPdf)
{
    for (int key : {2501, 2502}) {
        const auto [blob, size] = Stored(key);
        ASSERT_FALSE(blob.isEmpty()) << key;
        EXPECT_EQ(size, blob.size()) << key;
        const QByteArray pdf = InflateSheet(blob);
        ASSERT_TRUE(pdf.startsWith("%PDF")) << key;
        // Deflating the inflated PDF again has to give the same bytes, which ties the test to both
        // the level and the compressor: another level could inflate to the same PDF and still fail
        // here.
        EXPECT_EQ(qvn::zlib::Deflate(pdf, 9), blob) << key;
        auto doc = qvn::pdf::PdfDocument::LoadData(pdf);
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->PageCount(), 1);
    }
}

TEST_F(MSDSTest, ImportPdfAndPictureThenShowPageByPage)
{
    REQUIRE_KIND(TRoadKind::Customer, "sheets are imported in the MSDS register, opened by the products register's \"MSDS Sheet\" for Sub Admins; the demo mud company user is none");
    Open("CAUSTIC");
    EXPECT_EQ(form->SProd_Name->text(), "CAUSTIC SODA");
    // Positioned on the product's own sheet.
    EXPECT_EQ(FieldInt(form->ThinMSDS, "MSDS_UNIQUENUM"), 2501);
    // Two kinds of file in one choice: the names clean to GEL POLYMER and LIME, and the three
    // pages tell the PDF from the picture, which is to become a single page.
    const auto calls = Import({WritePdf(Path("Gel Polymer MSDS.pdf"), 3), WritePicture(Path("Lime (2).png"), 320, 240)});
    // One call means that just the question was shown; otherwise the text of the second box is
    // printed as the reason.
    ASSERT_TRUE(calls.size() == 1) << (calls.size() > 1 ? calls[1].Text.toStdString() : "");
    EXPECT_EQ(calls[0].Text, "Import a New MSDS Sheet or Sheets ?");
    EXPECT_FALSE(form->ThinMSDS.HasPendingChanges());

    for (const char* name : {"GEL POLYMER", "LIME"}) {
        const int key = SheetKey(name);
        ASSERT_GT(key, 0) << name;
        const auto [blob, size] = Stored(key);
        EXPECT_EQ(size, blob.size()) << name;
        auto doc = qvn::pdf::PdfDocument::LoadData(InflateSheet(blob));
        ASSERT_TRUE(doc) << name;
        if (QLatin1String(name) == QLatin1String("LIME")) {
            EXPECT_EQ(doc->PageCount(), 1);
            // The page takes its measures from the picture's pixels, 320 by 240, with one unit of
            // slack for rounding.
            EXPECT_NEAR(doc->PageSize(0).width(), 320, 1);
            EXPECT_NEAR(doc->PageSize(0).height(), 240, 1);
        } else {
            EXPECT_EQ(doc->PageCount(), 3);
        }
    }
    EXPECT_EQ(Rows("SELECT MUD_UNIQUENUM, MSDS_DATE FROM MSDS WHERE MSDS_PROD_NAME = 'LIME'"),
              QStringList{"10|" + QDate::currentDate().toString("MM/dd/yy")});

    // The viewer: pages, zoom, size.
    ASSERT_TRUE(form->ThinMSDS.Locate("MSDS_PROD_NAME", "GEL POLYMER", {}));
    // Shows the sheet of the current row, so the Locate before it decides which document is
    // opened.
    form->BtMSDSShowClick();
    EXPECT_EQ(form->LPDFPage->text(), "Page 1 of 3");
    EXPECT_TRUE(form->LPDFSize->text().startsWith("Size ")) << form->LPDFSize->text().toStdString();
    EXPECT_TRUE(form->LPDFSize->text().endsWith(" Bytes"));
    // Three clicks on a three-page document: page 1 goes to 2, then to 3, and the third click
    // stays on 3. One step back then gives page 2.
    form->BtPDFNextClick();
    form->BtPDFNextClick();
    form->BtPDFNextClick();
    EXPECT_EQ(form->LPDFPage->text(), "Page 3 of 3");
    form->BtPDFPrevClick();
    EXPECT_EQ(form->LPDFPage->text(), "Page 2 of 3");
    // Pairs a place in the zoom box with the resolution expected for it. Several places share 96,
    // so the resolution alone does not tell which entry is chosen.
    const struct {
        int index;
        int dpi;
    } zooms[] = {{0, 28}, {5, 76}, {7, 96}, {12, 144}, {13, 96}, {15, 96}};
    for (const auto& z : zooms) {
        form->CboxBtPDF_Zoom->setCurrentIndex(z.index);
        EXPECT_EQ(form->ZoomDpi(), z.dpi) << z.index;
        // What is remembered is the index as text, not the resolution, so reordering the entries
        // of the box would change the meaning of values already saved.
        EXPECT_EQ(ReadRegistryString("MSDS PDF ZOOM"), QString::number(z.index));
    }
    form->CboxBtPDF_Zoom->setCurrentIndex(5);
    const int w80 = form->ImagePDF->pixmap().width();
    form->CboxBtPDF_Zoom->setCurrentIndex(12);
    // Compares two rendered widths instead of trusting ZoomDpi: 144 / 76 is about 1.89, and the
    // 0.05 leaves room for widths rounded to whole pixels.
    EXPECT_NEAR(double(form->ImagePDF->pixmap().width()) / w80, 144.0 / 76.0, 0.05);
    form->CboxBtPDF_Zoom->setCurrentIndex(2);
    // Saves a screenshot when QVN_SHOTS names a folder; the outcome of the test does not depend on
    // it.
    if (const QString shots = qEnvironmentVariable("QVN_SHOTS"); !shots.isEmpty()) {
        QDir().mkpath(shots);
        form->grab().save(shots + "/msds_viewer.png");
    }
}

TEST_F(MSDSTest, ASheetStoredOverACompressedConnectionIsTheFileDeflatedOnce)
{
    REQUIRE_KIND(TRoadKind::Customer, "sheets are imported in the MSDS register, opened by the products register's \"MSDS Sheet\" for Sub Admins; the demo mud company user is none");
    // The program's own connection compresses its requests; a sheet's apply goes out as it
    // is, arrives whole, and the connection compresses again after it.
    Socket->Compression = acThinCompress;
    Open("CAUSTIC");
    const QString file = WritePdf(Path("Starch.pdf"), 2);
    ASSERT_EQ(Import({file}).size(), 1u);
    // The import may switch compression off for its own request, but the connection must be back
    // in the mode it had before.
    EXPECT_EQ(Socket->Compression, acThinCompress);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto [blob, size] = Stored(SheetKey("STARCH"));
    // Byte equality with the file deflated at level 9 shows that no second layer of compression
    // reached the database and that nothing was lost on the way.
    EXPECT_EQ(blob, qvn::zlib::Deflate(f.readAll(), 9));
    EXPECT_EQ(size, blob.size());

    // Puts the connection back to no compression before the fixture logs off over it.
    Socket->Compression = acNoCompression;
}

TEST_F(MSDSTest, TheSheetListKeepsItsWidthWithoutADocument)
{
    Open("CAUSTIC");
    // Pending layout events have to run first, or the width and visibility read below would not be
    // those of the shown form.
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->BtMSDSShow->isVisible());
    const int width = form->BtMSDSShow->width();
    // A lookup that finds nothing hides the sheet buttons beside the list.
    QVN_Login().ForceLookup = true;
    // ForceLookup is on just for this lookup: it is set before the text changes and cleared once
    // the change handler, called here directly, has run.
    form->ELookUpMSDS->setText(QStringLiteral("NO SUCH SHEET"));
    form->ELookUpMSDSChange();
    QVN_Login().ForceLookup = false;
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->ThinMSDS.IsEmpty());
    EXPECT_FALSE(form->BtMSDSShow->isVisible());
    // The button's width, taken while it was visible, serves as the least width for the list:
    // hiding the buttons must not make the list collapse.
    EXPECT_GE(form->DBGridMSDS->width(), width);
}

// The sheet list at the usual zooms: titles and values read whole.
TEST_F(MSDSTest, TheSheetListReadsWholeAtEachZoom)
{
    // ScreenZoom is shared by the whole program, so the old value is kept and put back after the
    // loop.
    const int was = ScreenZoom;
    QStringList cut;
    for (int zoom : {100, 110}) {
        ScreenZoom = zoom;
        Open("CAUSTIC");
        // Handling one round of events can post further ones, for instance from nested layouts, so
        // several rounds run before texts are measured.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        // An entry counts when the part before its first colon contains a slash; others are passed
        // over. Findings from both zooms are gathered with the zoom in front, so that one failure
        // lists them together.
        for (const QString& t : CutTexts(form.get()) + CutCellTexts(form.get()))
            if (t.section(u':', 0, 0).contains(u'/')) cut << QString::number(zoom) + ": " + t;
        form.reset();
    }
    ScreenZoom = was;
    EXPECT_TRUE(cut.isEmpty()) << cut.join("\n").toStdString();
}

// The buttons over the viewer, at the usual zooms and the form's own width: side by
// side, each as wide as its bold caption, none past the viewer's right edge.
TEST_F(MSDSTest, TheViewerButtonsStandWholeAtEachZoom)
{
    const int was = ScreenZoom;
    for (int zoom : {100, 110, 125}) {
        // The zoom has to be set before Open, since a new form is built for each zoom and the old
        // one is dropped at the end of the round.
        ScreenZoom = zoom;
        Open("CAUSTIC");
        QCoreApplication::processEvents();
        // The order matters: it is the expected order from left to right, and each button is
        // compared with the one before it.
        const TColorSpeedButton* row[] = {form->BtMSDSNew, form->BtMSDSReplace, form->BtMSDSSave, form->BtMSDSClear,
                                          form->BtMSDSSaveToFile};
        // Positions from geometry() are relative to the parent widget, so this edge can be
        // compared with the buttons' edges as long as they share a parent with the viewer.
        const int viewerRight = form->ScrollPDF->geometry().right();
        for (size_t i = 0; i < std::size(row); ++i) {
            const TColorSpeedButton* b = row[i];
            QFont bold = b->font();
            // Set on a copy of the button's font, so the measuring does not alter the button. Bold
            // text is usually wider, and the plain width could pass while the caption is cut.
            bold.setBold(true);
            EXPECT_GE(b->width(), QFontMetrics(bold).horizontalAdvance(b->Caption())) << b->Caption().toStdString() << " at " << zoom;
            EXPECT_LE(b->geometry().right(), viewerRight) << b->Caption().toStdString() << " at " << zoom;
            // QRect::right() is the last column inside the rectangle, so "greater than" means no
            // shared column: after a button ending at 99, the next may start at 100.
            if (i > 0)
                EXPECT_GT(b->x(), row[i - 1]->geometry().right()) << b->Caption().toStdString() << " at " << zoom;
        }
        form.reset();
    }
    ScreenZoom = was;
}

// The assigned products' list pops up over the viewer's buttons; when the list moves to
// a sheet nobody carries, the old list must not stay standing there.
TEST_F(MSDSTest, TheAssignedProductsListGoesWithItsSheet)
{
    REQUIRE_KIND(TRoadKind::Customer, "sheets are imported in the MSDS register, opened by the products register's \"MSDS Sheet\" for Sub Admins; the demo mud company user is none");
    Open("CAUSTIC");
    // A freshly imported sheet has no products assigned to it, which makes it the sheet to move to
    // for an empty list.
    Import({WritePdf(Path("Weight Agent.pdf"), 1)});
    const int weight = SheetKey("WEIGHT AGENT");
    ASSERT_GT(weight, 0);
    ASSERT_TRUE(form->ThinMSDS.Locate("MSDS_UNIQUENUM", 2501, {}));
    form->DBGridMSDSRowChanged();
    // Hidden beforehand so that its being visible further down is the work of the click.
    form->PopupAssignedProducts->hide();
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->BtShowAssignedProducts->isVisible());
    WidgetInput::Click(form->BtShowAssignedProducts);
    ASSERT_TRUE(form->PopupAssignedProducts->isVisible());

    // The list moves while the popup is still open. The row handler, called directly here, must
    // take away both the button and the popup it had opened.
    ASSERT_TRUE(form->ThinMSDS.Locate("MSDS_UNIQUENUM", weight, {}));
    form->DBGridMSDSRowChanged();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->BtShowAssignedProducts->isVisible());
    EXPECT_FALSE(form->PopupAssignedProducts->isVisible());
}

TEST_F(MSDSTest, ImportedNameAlreadyPresentIsSkippedAfterCleaning)
{
    REQUIRE_KIND(TRoadKind::Customer, "sheets are imported in the MSDS register, opened by the products register's \"MSDS Sheet\" for Sub Admins; the demo mud company user is none");
    Open();
    const auto first = Import({WritePdf(Path("Barite.pdf"), 1)});
    ASSERT_EQ(first.size(), 1u);
    // Counted after the first import, so the refused second one has to leave this number as it is.
    const int rows = form->ThinMSDS.RecordCount();
    // "Barite (3)" is BARITE once cleaned: not a second sheet of that name.
    const auto second = Import({WritePdf(Path("Barite (3).pdf"), 1)});
    // The question and then the refusal. Afterwards the list stands on the sheet that already has
    // the name.
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[1].Text, "MSDS Sheet BARITE is already present");
    EXPECT_EQ(FieldText(form->ThinMSDS, "MSDS_PROD_NAME"), "BARITE");
    EXPECT_EQ(form->ThinMSDS.RecordCount(), rows);
    EXPECT_EQ(SheetKey("BARITE"), SheetKey("BARITE"));
    EXPECT_GT(SheetKey("BARITE"), 0);
    // Replace keeps the name and key and takes the new document.
    const int key = SheetKey("BARITE");
    form->ThinMSDS.Locate("MSDS_UNIQUENUM", key, {});
    // The new file has another name and two pages instead of one: the name must not be taken over,
    // and the page count proves that the document was.
    NextFiles = {WritePdf(Path("Other.pdf"), 2)};
    {
        TMessageBoxRecorder boxes("Yes");
        form->BtMSDSReplaceClick();
        EXPECT_EQ(boxes.Calls().at(0).Text, "Replace MSDS Sheet BARITE ?");
    }
    form->BtPostClick();
    EXPECT_EQ(SheetKey("BARITE"), key);
    EXPECT_EQ(qvn::pdf::PdfDocument::LoadData(InflateSheet(Stored(key).first))->PageCount(), 2);
    // A file whose name leaves nothing is refused at the post, and nothing is kept.
    const auto nameless = Import({WritePdf(Path(".pdf"), 1)});
    ASSERT_EQ(nameless.size(), 2u);
    EXPECT_EQ(nameless[1].Text, "MSDS Sheet Name missing");
    EXPECT_FALSE(form->ThinMSDS.HasPendingChanges());
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM MSDS WHERE MSDS_PROD_NAME = ''"), QStringList{"0"});
}

TEST_F(MSDSTest, TheNameCheckLooksThroughTheSheetsWithoutTheListFollowing)
{
    REQUIRE_KIND(TRoadKind::Customer, "sheets are imported in the MSDS register, opened by the products register's \"MSDS Sheet\" for Sub Admins; the demo mud company user is none");
    // Each row the list stops on asks the server for the sheet's products: the check of a
    // new name against every sheet must not stop on each of them.
    Open();
    ASSERT_EQ(Import({WritePdf(Path("Alpha.pdf"), 1), WritePdf(Path("Beta.pdf"), 1), WritePdf(Path("Gamma.pdf"), 1)}).size(),
              1u);
    const int sheets = form->ThinMSDS.RecordCount();
    // Gives the limits below their meaning: with five or more sheets, a check that stopped on each
    // row would ask at least five times, well above the three allowed.
    ASSERT_GE(sheets, 5);
    int asked = 0;
    // Counts how often the assigned products are fetched. The lambda refers to a local variable,
    // so it is removed at the end of the test, before the form goes.
    form->ThinMSDSAssignedProducts.AfterOpen = [&asked](TDataSet*) { ++asked; };
    ASSERT_EQ(Import({WritePdf(Path("Delta.pdf"), 1)}).size(), 1u);
    EXPECT_LE(asked, 3) << "of " << sheets << " sheets";
    EXPECT_GT(SheetKey("DELTA"), 0);
    // A name already there still leaves the list on that sheet.
    asked = 0;
    const auto again = Import({WritePdf(Path("Beta.pdf"), 1)});
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1].Text, "MSDS Sheet BETA is already present");
    EXPECT_EQ(FieldText(form->ThinMSDS, "MSDS_PROD_NAME"), "BETA");
    EXPECT_LE(asked, 2);
    form->ThinMSDSAssignedProducts.AfterOpen = nullptr;
}

// Each bad file is imported behind a good one, and neither may remain. The snapshot of the table
// taken before the loop has to match after each round, even when Post is clicked once more.
TEST_F(MSDSTest, RefusedFilesLeaveNothingBehind)
{
    REQUIRE_KIND(TRoadKind::Customer, "sheets are imported in the MSDS register, opened by the products register's \"MSDS Sheet\" for Sub Admins; the demo mud company user is none");
    const QString plain = WritePdf(Path("plain.pdf"), 1);
    const QByteArray bytes = ReadAll(plain);
    const QString locked = WriteLockedPdf(plain, Path("Locked.pdf"), "pw");
    WriteRegistryString("MSDS MAX FILE MB", "1");
    // The padding alone is 1100 * 1024 = 1126400 bytes, more than the 1048576 of one MB. The file
    // still starts with a whole PDF, so it is the size that gets it refused.
    const QString big = WriteBytes(Path("Big.pdf"), bytes + QByteArray(1100 * 1024, ' '));
    const struct {
        const char* name;
        QString file;
        QString text;
    } cases[] = {
        {"empty", WriteBytes(Path("Empty.pdf"), {}), "PDF \"%1\" is not a readable PDF file."},
        {"truncated", WriteBytes(Path("Half.pdf"), bytes.left(bytes.size() / 3)), "PDF \"%1\" is not a readable PDF file."},
        {"text", WriteBytes(Path("Words.pdf"), "words\n"), "PDF \"%1\" is not a readable PDF file."},
        {"user password", locked, "PDF \"%1\" is Password Protected."},
        {"above the cap", big, "The file \"%1\" is larger than the limit of 1 MB."},
        {"metafile", WriteBytes(Path("Pic.wmf"), QByteArray::fromHex("d7cdc69a") + QByteArray(60, '\0')),
         "PDFlibrary was unable to load \"%1\"."},
        {"picture too large", WritePicture(Path("Huge.png"), 400, 400), "PDFlibrary was unable to load \"%1\"."},
    };
    const qint64 pixels = TPDFlib::MaxImagePixels;
    // Lowers the limit to 90000 pixels so that a small picture can exceed it: 400 x 400 is 160000.
    // The limit is shared, so the old value is put back after the loop.
    TPDFlib::MaxImagePixels = 300 * 300;
    Open();
    const QStringList before = Rows("SELECT MSDS_UNIQUENUM, MSDS_PROD_NAME, MSDS_SIZE FROM MSDS ORDER BY 1");
    for (const auto& c : cases) {
        // A good file first: a failure later in the same choice takes it back too.
        const auto calls = Import({WritePdf(Path("Good One.pdf"), 1), c.file}, false);
        ASSERT_EQ(calls.size(), 2u) << c.name;
        EXPECT_EQ(calls[1].Text, c.text.arg(c.file)) << c.name;
        EXPECT_EQ(calls[1].DialogType, mtError) << c.name;
        EXPECT_FALSE(form->ThinMSDS.HasPendingChanges()) << c.name;
        EXPECT_FALSE(form->Busy()) << c.name;
        // With nothing pending, this post has nothing to save; if the good file's row had
        // survived, it would reach the table here and the comparison would show it.
        form->BtPostClick();
        EXPECT_EQ(Rows("SELECT MSDS_UNIQUENUM, MSDS_PROD_NAME, MSDS_SIZE FROM MSDS ORDER BY 1"), before) << c.name;
    }
    TPDFlib::MaxImagePixels = pixels;
    // Still usable: the next import goes through.
    EXPECT_EQ(Import({WritePdf(Path("After.pdf"), 1)}).size(), 1u);
    EXPECT_GT(SheetKey("AFTER"), 0);
}

// Each case plants its content in sheet 2502, opens the form on it and shows it. Whatever the
// cause, a sheet that cannot be read gives the same single message, an empty page label and no
// picture; the last case proves that the right password opens a locked one.
TEST_F(MSDSTest, StoredSheetsThatCannotBeReadShowNothing)
{
    const QByteArray plain = ReadAll(WritePdf(Path("p.pdf"), 1));
    // Reads p.pdf from the folder, so it relies on the line above having written that file.
    const QByteArray locked = ReadAll(WriteLockedPdf(Path("p.pdf"), Path("l.pdf"), "pw"));
    const qint64 cap = TFMSDS::MaxSheetBytes;
    // The limit applies to the inflated size. Lowered to 1048576 bytes, it is exceeded by 2097152
    // spaces, although these deflate to a small blob.
    TFMSDS::MaxSheetBytes = 1 << 20;
    const struct {
        const char* name;
        QByteArray blob;
        QString password;
        bool shown;
    } cases[] = {
        {"not zlib", plain, "", false},
        {"inflates beyond the cap", qvn::zlib::Deflate(QByteArray(2 << 20, ' '), 9), "", false},
        {"zlib of no PDF", qvn::zlib::Deflate("hello", 9), "", false},
        {"locked, cancelled password", qvn::zlib::Deflate(locked, 9), "", false},
        {"locked, wrong password", qvn::zlib::Deflate(locked, 9), "nope", false},
        {"locked, its password", qvn::zlib::Deflate(locked, 9), "pw", true},
    };
    for (const auto& c : cases) {
        // Planted before Open, so that the form loads the changed row.
        StoreRaw(2502, c.blob);
        Open("HYDRO");
        ASSERT_EQ(FieldInt(form->ThinMSDS, "MSDS_UNIQUENUM"), 2502) << c.name;
        NextPassword = c.password;
        TMessageBoxRecorder boxes;
        form->BtMSDSShowClick();
        if (c.shown) {
            EXPECT_TRUE(boxes.Calls().empty()) << c.name;
            EXPECT_EQ(form->LPDFPage->text(), "Page 1 of 1") << c.name;
        } else {
            ASSERT_EQ(boxes.Calls().size(), 1u) << c.name;
            EXPECT_EQ(boxes.Calls()[0].Text, "The internal PDF stream could not be opened.") << c.name;
            EXPECT_EQ(form->LPDFPage->text(), "") << c.name;
            // Allows a pixmap of up to two pixels, so an empty placeholder passes while a rendered
            // page does not.
            EXPECT_LE(form->ImagePDF->pixmap().width(), 2) << c.name;
        }
        EXPECT_FALSE(form->Busy()) << c.name;
        form.reset();
    }
    TFMSDS::MaxSheetBytes = cap;
}

// One sheet is taken through its life: imported, saved to a file, assigned, cleared and deleted.
// The steps build on each other, so their order cannot be changed freely.
TEST_F(MSDSTest, ClearSaveDeleteAndAssign)
{
    REQUIRE_KIND(TRoadKind::Customer, "sheets are imported in the MSDS register, opened by the products register's \"MSDS Sheet\" for Sub Admins; the demo mud company user is none");
    Open("BARITE");
    Import({WritePdf(Path("Weight Agent.pdf"), 2)});
    const int key = SheetKey("WEIGHT AGENT");
    ASSERT_GT(key, 0);
    ASSERT_TRUE(form->ThinMSDS.Locate("MSDS_UNIQUENUM", key, {}));
    form->DBGridMSDSRowChanged();
    EXPECT_TRUE(form->BtMSDSAssign->isVisible());

    // Save to a file: the sheet as stored, named after it.
    QString offered;
    // Accepts the suggested name and places it in the test folder. The title is kept to check that
    // it carries the same name.
    TFMSDS::SaveFileDialog = [&](QWidget*, const QString& title, const QString& name, const QString&) {
        offered = title;
        return Path(name);
    };
    {
        TMessageBoxRecorder boxes;
        form->BtMSDSSaveToFileClick();
        EXPECT_EQ(offered, "Save to File: WEIGHT AGENT.pdf");
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, "Saved as \"" + Path("WEIGHT AGENT.pdf") + "\"");
    }
    // That the saved file reads as a two-page PDF shows that it was written inflated, not as the
    // stored zlib stream.
    EXPECT_EQ(qvn::pdf::PdfPageCount(Path("WEIGHT AGENT.pdf")), 2);

    // Assigned to BARITE in every warehouse of the mud company; a name with quotes too.
    AsOwner("UPDATE INVENTORY SET PROD_NAME = 'O''NEIL''S \"BAR\"' WHERE PROD_UNIQUENUM = 100");
    // Opens the products again so that the dataset holds the new name; the form had taken the old
    // one when it was built, so its field is set by hand on the next line.
    ThinOpen(&DM->ThinProducts, {1, 10, "I", "O'NEIL%", "%", "%", "T"});
    form->SProd_Name->setText(FieldText(DM->ThinProducts, "PROD_NAME"));
    {
        TMessageBoxRecorder boxes("Yes");
        form->BtMSDSAssignClick();
        EXPECT_EQ(boxes.Calls().at(0).Text,
                  "Assign MSDS Product Sheet WEIGHT AGENT\rto\rMud Product: O'NEIL'S \"BAR\" ?");
    }
    // The assignment is stored on the product: its inventory row now carries the sheet's key.
    EXPECT_EQ(Rows("SELECT MSDS_UNIQUENUM FROM INVENTORY WHERE PROD_UNIQUENUM = 100"), QStringList{QString::number(key)});
    EXPECT_TRUE(form->BtShowAssignedProducts->isVisible());
    ASSERT_GE(form->PopupAssignedProducts->Count(), 1);
    EXPECT_EQ(form->PopupAssignedProducts->Items(0)->Caption(), "O'NEIL'S \"BAR\"");

    // Clear: no question, the document gone once posted.
    {
        TMessageBoxRecorder boxes;
        form->BtMSDSClearClick();
        EXPECT_TRUE(boxes.Calls().empty());
    }
    form->BtPostClick();
    // Clearing keeps the row and empties it: size 0, no date and no document, which Rows joins to
    // "0||".
    EXPECT_EQ(Rows(QStringLiteral("SELECT COALESCE(MSDS_SIZE, 0), MSDS_DATE, MSDS_PDF FROM MSDS WHERE MSDS_UNIQUENUM = %1").arg(key)),
              QStringList{"0||"});
    form->DBGridMSDSRowChanged();
    EXPECT_FALSE(form->BtMSDSAssign->isVisible());
    EXPECT_FALSE(form->BtMSDSShow->isVisible());
    EXPECT_FALSE(form->BtPrint->isVisible());

    // Delete asks, and Post applies it.
    {
        TMessageBoxRecorder boxes("Yes");
        form->BtDeleteClick();
        EXPECT_EQ(boxes.Calls().at(0).Text, "Delete MSDS Product Sheet WEIGHT AGENT ?");
        // Posted inside the recorder's scope, so a box raised while deleting would also be
        // answered.
        form->BtPostClick();
    }
    // 0 stands for no row of that name, so the sheet itself is gone and not merely emptied.
    EXPECT_EQ(SheetKey("WEIGHT AGENT"), 0);
}

// The ticket's sheets: PrintTicketMSDS opens the print list through the named window.
class MSDSPrintTest : public MSDSTest {
protected:
    void SetUp() override
    {
        MSDSTest::SetUp();
        // Registers the windows that PrintTicketMSDS opens by name; it has to run before
        // RunTicket.
        RegisterMasterDataLayer();
    }
    TFMSDS_Print* print = nullptr;
    // Kept in the fixture so that the timer's handler can reach it while PrintTicketMSDS is still
    // running.
    std::function<void(TFMSDS_Print&)> work;
    /// Runs PrintTicketMSDS for the demo ticket 1001 with `w` doing the user's part once
    /// the list shows; the list's final state is read inside w.
    void RunTicket(std::function<void(TFMSDS_Print&)> w)
    {
        work = std::move(w);
        bool ran = false;
        // Looked for until it shows: the server's replies are awaited before it is made.
        QTimer look;
        // PrintTicketMSDS does not return until the list closes, so the user's part is played from
        // a timer, which fires every 20 ms inside the event loop running meanwhile.
        look.setInterval(20);
        QObject::connect(&look, &QTimer::timeout, [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* p = qobject_cast<TFMSDS_Print*>(top); p && p->isVisible() && !ran) {
                    // The flag is set and the timer stopped before the work starts, because the
                    // work may run events itself and must not be entered a second time.
                    ran = true;
                    look.stop();
                    work(*p);
                    // Closes the list if the work left it open; otherwise PrintTicketMSDS would go
                    // on waiting.
                    if (p->isVisible()) p->done(1);
                }
        });
        look.start();
        PrintTicketMSDS(1001);
        EXPECT_TRUE(ran);
    }
};

TEST_F(MSDSPrintTest, TicketListOffersOnlySheetsWithADocument)
{
    RunTicket([](TFMSDS_Print& p) {
        EXPECT_EQ(p.windowTitle(), " MSDS Print");
        EXPECT_EQ(p.LMSDS_Print->text(), "Select Products from Ticket: " + FieldText(DM->ThinMSDSheets, "TICKET_ID"));
        QStringList entries;
        // Each entry is noted with "+" if it can be checked and "-" if not, so that one list of
        // strings shows both names and states.
        for (int i = 0; i < p.CheckListMSDS->Count(); ++i)
            entries << p.CheckListMSDS->Items(i) + (p.CheckListMSDS->ItemEnabled(i) ? "+" : "-");
        EXPECT_TRUE(entries.contains("CAUSTIC SODA+")) << entries.join(",").toStdString();
        EXPECT_EQ(entries.filter("+").size(), 1) << entries.join(",").toStdString();
        // Select All has to pass over disabled entries: afterwards an entry is checked exactly
        // when it is enabled.
        p.BtSelectAllClick();
        for (int i = 0; i < p.CheckListMSDS->Count(); ++i)
            EXPECT_EQ(p.CheckListMSDS->Checked(i), p.CheckListMSDS->ItemEnabled(i));
        p.resize(500, 360);
        if (const QString shots = qEnvironmentVariable("QVN_SHOTS"); !shots.isEmpty()) {
            QDir().mkpath(shots);
            p.grab().save(shots + "/msds_print_list.png");
        }
        p.BtClearAllClick();
        // Nothing checked: the window closes at once, printing nothing.
        int dialogs = 0;
        // Counts its calls and answers as a cancelled dialog, so even a wrongly opened one would
        // print nothing.
        TFMSDS_Print::ExecPrintDialog = [&](QWidget*, QPrinter&, int&, int&) { return ++dialogs, false; };
        p.BtPrintSheetsClick();
        EXPECT_EQ(dialogs, 0);
        EXPECT_FALSE(p.isVisible());
    });
}

TEST_F(MSDSPrintTest, SheetsPrintOneDialogEachAndSkipTheUnreadable)
{
    StoreRaw(2502, "not a zlib stream");
    auto* p = new TFMSDS_Print;
    // The unreadable sheet stands between two good ones, which shows that skipping it does not
    // stop the run.
    for (int key : {2501, 2502, 2501}) p->CheckListMSDS->SetChecked(p->CheckListMSDS->AddItem(QString::number(key), key), true);
    QList<std::pair<int, int>> ranges;
    TFMSDS_Print::ExecPrintDialog = [&](QWidget*, QPrinter& printer, int& from, int& to) {
        // Notes the page range proposed to the user, 1 to 1 for a one-page sheet. There are two
        // ranges for three entries because the unreadable sheet is skipped without a dialog.
        ranges << std::make_pair(from, to);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(Path(QStringLiteral("out%1.pdf").arg(ranges.size())));
        return false;  // cancelled: nothing printed
    };
    p->show();
    p->BtPrintSheetsClick();
    EXPECT_EQ(ranges, (QList<std::pair<int, int>>{{1, 1}, {1, 1}}));
    EXPECT_EQ(p->Skipped(), QStringList{"2502"});
    // The list ends up empty even though both dialogs were cancelled and one sheet was skipped.
    EXPECT_EQ(p->CheckListMSDS->Count(), 0);
    delete p;
}

TEST_F(MSDSPrintTest, SheetPrintsOnCupsUnderItsTitle)
{
    REQUIRE_KIND(TRoadKind::Customer, "sheets are imported in the MSDS register, opened by the products register's \"MSDS Sheet\" for Sub Admins; the demo mud company user is none");
    const PrivateCups& cups = PrivateCups::Get();
    if (cups.Socket.isEmpty()) GTEST_SKIP() << "CUPS cannot run here: " << cups.Error.toStdString();
    // A sheet whose title tells this run's job apart.
    const QString name = UniqueTag() + " CUPS SHEET";
    Open();
    Import({WritePdf(Path(name + ".pdf"), 2, "PRINTED SHEET")});
    const int key = SheetKey(name.toUpper());
    ASSERT_GT(key, 0);
    form.reset();
    // The files and jobs there before printing are noted, so that this run's job and its output
    // can be told from earlier ones.
    const QStringList before = JobFiles();
    const auto jobsBefore = cups.Jobs();
    auto* p = new TFMSDS_Print;
    p->CheckListMSDS->SetChecked(p->CheckListMSDS->AddItem(name, key), true);
    TFMSDS_Print::ExecPrintDialog = [&](QWidget*, QPrinter& printer, int& from, int& to) {
        EXPECT_EQ(from, 1);
        EXPECT_EQ(to, 2);
        // Plays the user choosing the printer; returning true lets the sheet print with the
        // proposed range of both pages.
        printer.setPrinterName("QVN_PDF");
        return true;
    };
    p->show();
    p->BtPrintSheetsClick();
    delete p;
    const TJobAttributes job = cups.NextJob(jobsBefore);
    ASSERT_EQ(job.value("job-state"), "9");
    EXPECT_EQ(QString::fromUtf8(job.value("job-name")), name.toUpper() + " MSDS Sheet");
    const QString written = WrittenFile(before, name.toUpper().replace(' ', '_'), job);
    ASSERT_FALSE(written.isEmpty());
    // The file can exist before it is complete, so its page count is polled for up to 60 seconds;
    // the check after it then reports the final count.
    WaitUntil([&] { return qvn::pdf::PdfPageCount(written) == 2; }, 60000);
    EXPECT_EQ(qvn::pdf::PdfPageCount(written), 2);
    // The output lies outside the test's temporary folder and is not removed with it.
    QFile::remove(written);
}

TEST_F(MSDSPrintTest, MailedSheetGoesToTheMailProgram)
{
    // A mail program that keeps what it gets.
    const QString bin = Path("bin");
    QDir().mkpath(bin);
    const QString log = Path("xdg-email.log");
    {
        QFile script(bin + "/xdg-email");
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '%1'\n"
                                    "while [ \"$1\" != --attach ] && [ $# -gt 0 ]; do shift; done\n"
                                    "cp \"$2\" '%2'\n")
                         .arg(log, Path("kept.pdf"))
                         .toUtf8());
        // Without the execute permission the script would not be run as a command from PATH.
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }
    const QByteArray oldPath = qgetenv("PATH");
    // Placed in front, so that this xdg-email is found before an installed one; the old PATH is
    // put back after the click.
    qputenv("PATH", bin.toUtf8() + ":" + oldPath);
    const QString logos = Path("Logo Folder");
    QDir().mkpath(logos);
    WriteRegistryString("ZandorLogosPath", logos);
    WriteRegistryString("Email_Address", "eng@example.com");
    Session->ProductYearText = "QVN 2026";
    // Leftovers of an earlier mail, planted so that the checks on the body can show that they are
    // dropped.
    Session->EmailParams = {"body=an earlier mail's body"};
    Session->EmailComments.clear();
    PrintingHooks().EmailComments = nullptr;

    auto* p = new TFMSDS_Print;
    p->CheckListMSDS->SetChecked(p->CheckListMSDS->AddItem("CAUSTIC SODA", 2501), true);
    TFMSDS_Print::ExecEmailAddr = [](QWidget*) { return true; };
    p->show();
    TMessageBoxRecorder boxes;
    p->BtEmailSheetsClick();
    delete p;
    qputenv("PATH", oldPath);
    EXPECT_TRUE(boxes.Calls().empty());
    // The script runs in a process of its own and may finish after the click returns, so its copy
    // is waited for.
    WaitUntil([&] { return QFileInfo::exists(Path("kept.pdf")); }, 10000);
    const QString subject = "Find attached a copy of NORTHERN MUD LTD's CAUSTIC SODA MSDS";
    const QString file = QDir(GetLogoFileDir()).filePath("QVN_MSDS CAUSTIC SODA.PDF");
    EXPECT_TRUE(file.startsWith(logos)) << file.toStdString();  // the folder as it is, only the name upper-cased
    // An argument with line breaks is spread over several entries here; the body is therefore
    // looked for in the entries joined again, while subject, file and address are each a whole
    // line.
    const QStringList args = QString::fromUtf8(ReadAll(log)).split('\n');
    EXPECT_TRUE(args.contains(subject)) << args.join('|').toStdString();
    EXPECT_TRUE(args.contains(file)) << args.join('|').toStdString();
    EXPECT_TRUE(args.contains("eng@example.com"));
    // The body starts from nothing, not from an earlier mail.
    EXPECT_TRUE(args.join('\n').contains(subject + "\r\nby Tallyvane QVN 2026"));
    EXPECT_FALSE(args.join('\n').contains("earlier"));
    auto doc = qvn::pdf::PdfDocument::Load(Path("kept.pdf"));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->PageCount(), 1);
    EXPECT_EQ(TFMSDS_Print::MailBody({"line one", "line two"}, "S", "Y"), "line one\r\nline two\r\nS\r\nby Tallyvane Y");
    // The comments are cut to 255 characters, here from 300; the subject and the signature follow
    // uncut.
    EXPECT_EQ(TFMSDS_Print::MailBody({QString(300, 'c')}, "S", "Y"), QString(255, 'c') + "\r\nS\r\nby Tallyvane Y");
    // Only the name is cleaned and upper-cased: "Bar/ite" closes up to BARITE and the quotes go,
    // while the folder keeps its mixed case.
    EXPECT_EQ(TFMSDS_Print::MailFileName("/a/Mixed Case", "Bar/ite \"X\""), "/a/Mixed Case/QVN_MSDS BARITE X.PDF");
}

// The products register's button opens the register on the product.
TEST_F(MSDSTest, ProductsRegisterOpensTheSheets)
{
    REQUIRE_KIND(TRoadKind::Superuser, "the products register shows \"MSDS Sheet\" to Sub Admins only");
    TFMudProducts products;
    products.show();
    products.FormActivate();
    products.ForceLookup("CAUSTIC");
    ASSERT_EQ(FieldText(DM->ThinProducts, "PROD_NAME"), "CAUSTIC SODA");
    EXPECT_TRUE(products.BTEditMSDS->isVisible());
    EXPECT_EQ(products.BTEditMSDS->Caption(), "MSDS Sheet");
    int shown = 0;
    // Takes the place of showing the sheets window to a user. While it runs, FMSDS points to the
    // open window; after the click it must be null again.
    TFMudProducts::ShowMSDS = [&](TFMSDS& sheets) {
        ++shown;
        EXPECT_EQ(FMSDS, &sheets);
        sheets.show();
        EXPECT_EQ(sheets.SProd_Name->text(), "CAUSTIC SODA");
        EXPECT_EQ(FieldInt(sheets.ThinMSDS, "MSDS_UNIQUENUM"), 2501);
        sheets.close();
    };
    products.BTEditMSDSClick();
    // Cleared because the lambda refers to local variables of this test.
    TFMudProducts::ShowMSDS = nullptr;
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(FMSDS, nullptr);
    EXPECT_EQ(FieldText(DM->ThinProducts, "PROD_NAME"), "CAUSTIC SODA");
    // The list the user looked up stays: closing the sheets only positions it.
    EXPECT_EQ(products.ELookUp->text(), "CAUSTIC");
    EXPECT_EQ(DM->ThinProducts.RecordCount(), 1);
    // A product without a sheet: the same button now offers to assign one, once the row handler
    // has run.
    products.ForceLookup("BENTONITE");
    products.DBGridProductsRowChanged();
    EXPECT_EQ(products.BTEditMSDS->Caption(), "Assign a MSDS");
    products.close();
}

}  // namespace
