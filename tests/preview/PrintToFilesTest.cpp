// Print to file beyond PDF: pictures one file a page, and a workbook of the printed texts,
// chosen in the print dialog the preview's Print button opens.

#include <QComboBox>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>

#include "TinyReport.h"
#include "platform/report/Render.h"

namespace {

// Prints reports to picture files and a workbook through the preview and checks what arrives on
// disk. A test first calls DialogPrintsTo, or sets a hook of its own, and then PrintFromPreview:
// this opens the print dialog, the hook fills it in and presses OK, and the report lists its
// output in WrittenFiles. The files are then read back with Qt's image reader or with openpyxl.
// The hook must be in place before the printing starts. The last two tests need no printing and
// work on the dialog directly.
class PrintToFilesTest : public PreviewFixture {
protected:
    /// The next print dialog prints to a file of the device into path.
    void DialogPrintsTo(const QString& device, const QString& path, std::function<void(TppPrintDialog&)> more = {})
    {
        // The arguments are captured by value because the hook runs after this function has
        // returned. It also holds the fixture through this, so it must not run once the fixture is
        // gone.
        TppPrintDialog::SetExecuteHook([this, device, path, more](TppPrintDialog& d) {
            ++DialogsShown;
            d.cbxPrintToFile->setChecked(true);
            d.cbxPrintToFileClick();
            // The type is chosen before the name is typed, since a change of type rewrites the
            // extension of the name in the box.
            d.cbxPrintToFileTypes->setCurrentIndex(d.cbxPrintToFileTypes->findData(device));
            d.edtPrintToFileName->setText(path);
            // Calling an empty std::function throws, so the default is skipped. The extra step
            // runs just before OK and can still change what was set above.
            if (more)
                more(d);
            d.btnOKClick();
            EXPECT_EQ(d.result(), QDialog::Accepted);
        });
    }
    /// Prints the report from its preview, as the Print button does.
    void PrintFromPreview(TppReport& report)
    {
        TppPrintPreview w;
        // A failed ASSERT leaves only this helper; the calling test goes on to its own checks.
        ASSERT_TRUE(w.BeforePreview(&report));
        w.show();
        w.Preview()->Viewer()->Generate();
        w.Preview()->RunPreviewAction(0);
    }
};

// Dark pixels in the band where a TinyReport page prints its line.
int InkInLine(const QImage& page)
{
    int ink = 0;
    // The page is taken to be 8.5 inches wide, which makes the band independent of the picture's
    // resolution. A picture 850 pixels wide gives 100 pixels an inch, so rows 50 to 79 and columns
    // 50 to 349 are counted.
    const double dpi = page.width() / 8.5;
    for (int y = int(0.5 * dpi); y < int(0.8 * dpi); ++y)
        for (int x = int(0.5 * dpi); x < int(3.5 * dpi); ++x)
            ink += qGray(page.pixel(x, y)) < 128;
    return ink;
}

}  // namespace

TEST_F(PrintToFilesTest, PicturesAreOneFilePerPageNamedByThePageNumber)
{
    struct Case {
        const char* device;
        const char* format;  // as Qt's reader tells it
        QString range;       // empty: all pages
        QList<int> pages;
    };
    const Case cases[] = {
        {"PNGFile", "png", {}, {1, 2, 3}},
        {"JPEGFile", "jpeg", {}, {1, 2, 3}},
        {"BMPFile", "bmp", {}, {1, 2, 3}},
        {"PNGFile", "png", "2-3", {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + c.range.toStdString());
        // PNGFile occurs twice, so the range case needs a folder of its own. In a shared one
        // Stock_1.png from the full print would remain, and the file count would be 3 instead of
        // 2.
        const QString folder = Dir.filePath(QString(c.device) + (c.range.isEmpty() ? "" : "_range"));
        ASSERT_TRUE(QDir().mkpath(folder));
        TinyReport t("ppStockReport", 3);
        if (c.range.isEmpty()) {
            // No extension typed: the dialog adds the device's.
            DialogPrintsTo(c.device, folder + "/Stock");
        } else {
            // "Pages:" turns "Print to file" off, as the dialog's rules say; the range still
            // reaches a file device through the request the dialog hands back.
            TppPrintDialog::InstalledPrinters() = [] { return QStringList{"QVN_PDF"}; };
            // Until OK accepts it this is a job for a printer, which is why one is installed
            // above; with none, OK would refuse.
            TppPrintDialog::SetExecuteHook([&](TppPrintDialog& d) {
                d.edtPageRange->setText(c.range);
                d.edtPageRangeChange();
                d.btnOKClick();
                ASSERT_EQ(d.result(), QDialog::Accepted);
                // The dialog is done with the file name by now, so the extension has to be added
                // here by hand.
                d.Request.DeviceType = c.device;
                d.Request.FileName = folder + "/Stock." + FileDeviceNamed(c.device)->Extension;
            });
        }
        PrintFromPreview(t.Report);
        const QString ext = FileDeviceNamed(c.device)->Extension;
        // The number in the name is that of the report's page, not a running count: the range
        // "2-3" gives Stock_2.png and Stock_3.png.
        QStringList expected;
        for (int p : c.pages)
            expected << folder + "/Stock_" + QString::number(p) + "." + ext;
        EXPECT_EQ(t.Report.WrittenFiles, expected);
        // Catches files that WrittenFiles does not mention, such as a stray Stock.png without a
        // number.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), c.pages.size());
        QList<QImage> images;
        for (const QString& f : expected) {
            QImageReader reader(f);
            // format() describes the image waiting to be read, so it is asked before read().
            EXPECT_EQ(reader.format(), QByteArray(c.format)) << f.toStdString();
            const QImage img = reader.read();
            ASSERT_FALSE(img.isNull()) << f.toStdString();
            // Multiplied crosswise to avoid a rounded division: 850 by 1100 gives 9350 on both
            // sides. The comparison is exact, so a picture one pixel off fails.
            EXPECT_EQ(img.width() * 11, img.height() * 8.5) << "a letter page";
            EXPECT_GT(InkInLine(img), 50) << "the page's line is on the picture";
            for (const QImage& before : images)
                EXPECT_NE(img, before) << "each file is its own page";
            images << img;
        }
        // In the range case the hook changed the device only after OK had filled in the ticket, so
        // the ticket does not name the file device there.
        if (c.range.isEmpty())
            EXPECT_EQ(QVN_Login().TicketDeviceType, c.device);
    }
}

TEST_F(PrintToFilesTest, WorkbookHoldsThePrintedLinesAsRowsAndNumbersAsNumbers)
{
    // Two pages of three rows under a page header; each detail row prints its name, code
    // and quantity (right aligned) in three columns.
    TppTablePipeline rows{"ppDBStock", {"PROD", "CODE", "QTY"}};
    // The values cover the ways a cell can go wrong: "007" must keep its zeros as text, "1,234.50"
    // must lose its separator and become the number 1234.5, quotes must survive, and an empty code
    // must leave an empty cell without shifting the quantity.
    rows.AppendRow({"BARITE", "007", "1,234.50"});
    rows.AppendRow({"GEL \"PREMIUM\"", "A12", "-3"});
    rows.AppendRow({"XANTHAN", "", "0.25"});
    rows.AppendRow({"LIME", "L-9", "12"});
    TppReport report("ppStockLevels");
    report.DataPipeline = &rows;
    report.PrinterSetup.PrinterName = "Default";
    TppBand* header = report.HeaderBand();
    header->Height = 0.4;
    const struct {
        const char* caption;
        double left;
    } titles[] = {{"Product", 0.5}, {"Code", 3.0}, {"Qty", 4.5}};
    for (const auto& t : titles)
        header->Add<TppLabel>(QString("pp") + t.caption, t.left, 0.1, 1.0, 0.2)->Caption = t.caption;
    TppBand* detail = report.DetailBand();
    // The height sets the page break: the header and three rows take 0.4 + 3 x 3.2 = 10.0, and a
    // fourth would make 13.2. "LIME" therefore starts the second page, under a repeated header.
    detail->Height = 3.2;
    // The left positions equal those of the titles, so each caption and its values share a
    // workbook column.
    for (const auto& [field, left] : {std::pair{"PROD", 0.5}, {"CODE", 3.0}, {"QTY", 4.5}}) {
        auto* text = detail->Add<TppDBText>(QString("pp") + field, left, 0.2, 1.0, 0.2);
        text->DataField = field;
        if (QString(field) == "QTY")
            text->TextAlignment = TppAlignment::Right;
    }
    const QString file = Dir.filePath("Stock Levels.xlsx");
    DialogPrintsTo("XLSReport", Dir.filePath("Stock Levels"));
    PrintFromPreview(report);
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(report.WrittenFiles, QStringList{file});

    // Read back by openpyxl: each row's cells as [kind, value].
    QProcess py;
    // With -c, sys.argv[1] is the first argument after the script. The arguments are passed as a
    // list without a shell, so the blank in the file name needs no quoting.
    py.start("/usr/bin/python3", {"-c", R"(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps([ws.title] + [[None if c.value is None else ["n" if isinstance(c.value, (int, float)) else "s", c.value]
                  for c in row] for row in ws.iter_rows()]))
)",
                                      file});
    // Also false when python3 cannot be started, so that fails the test, whereas a Python without
    // openpyxl only skips the reading back below.
    ASSERT_TRUE(py.waitForFinished(60000));
    if (py.exitCode() != 0)
        GTEST_SKIP() << "openpyxl not available: " << py.readAllStandardError().toStdString();
    const QJsonArray read = QJsonDocument::fromJson(py.readAllStandardOutput()).array();
    ASSERT_FALSE(read.isEmpty());
    EXPECT_EQ(read[0].toString(), "ppStockLevels");
    QStringList got;
    // Entry 0 is the sheet's title, so the rows start at 1. Each cell becomes "kind:value", or "-"
    // when empty, which lets a number stored as text show up as "s:12" against "n:12".
    for (int r = 1; r < read.size(); ++r) {
        QStringList cells;
        for (const QJsonValue& v : read[r].toArray())
            cells << (v.isNull() ? QString("-")
                                 : v[0].toString() + ":" +
                                       (v[0].toString() == "n" ? QString::number(v[1].toDouble()) : v[1].toString()));
        got << cells.join(" | ");
    }
    // The second page follows on the same sheet with no blank row between, and its header is a row
    // of its own.
    const QStringList expected = {
        "s:Product | s:Code | s:Qty",
        "s:BARITE | s:007 | n:1234.5",
        "s:GEL \"PREMIUM\" | s:A12 | n:-3",
        "s:XANTHAN | - | n:0.25",
        "s:Product | s:Code | s:Qty",
        "s:LIME | s:L-9 | n:12",
    };
    EXPECT_EQ(got, expected) << got.join("\n").toStdString();
}

TEST_F(PrintToFilesTest, ChoosingAFileKindRenamesTheFileAndTheRangeShowsAsARun)
{
    TinyReport t("ppStockReport", 5);
    TppPrintDialog d;
    d.Report = &t.Report;
    d.Request.PrinterName = "Default";
    d.Request.FileName = Dir.filePath("Stock.pdf");
    d.DeviceType = "PDFFile";
    d.LastPage = 5;
    d.Activate();
    // Only the extension may change with the type; the folder and "Stock" stay. The name follows
    // the combo box without a handler being called.
    d.cbxPrintToFileTypes->setCurrentIndex(d.cbxPrintToFileTypes->findData("PNGFile"));
    EXPECT_EQ(d.edtPrintToFileName->text(), Dir.filePath("Stock.png"));
    d.cbxPrintToFileTypes->setCurrentIndex(d.cbxPrintToFileTypes->findData("XLSReport"));
    EXPECT_EQ(d.edtPrintToFileName->text(), Dir.filePath("Stock.xlsx"));

    // The short form appears when the whole list is one rising run. {4, 1, 2} stays "4,1,2"
    // because its order counts, and a single page is "3", not "3-3".
    const struct {
        QList<int> pages;
        const char* shown;
    } ranges[] = {{{2, 3, 4}, "2-4"}, {{1, 3}, "1,3"}, {{4, 1, 2}, "4,1,2"}, {{3}, "3"}};
    for (const auto& r : ranges) {
        TppPrintDialog again;
        again.Request.PageList = r.pages;
        again.Activate();
        EXPECT_EQ(again.edtPageRange->text(), r.shown);
        EXPECT_TRUE(again.rdbPages->isChecked());
    }
}

TEST_F(PrintToFilesTest, PrintInBackgroundFollowsTheReport)
{
    TinyReport t("ppStockReport", 2);
    {
        TppPrintDialog d;
        d.Report = &t.Report;
        d.Activate();
        // isHidden() tells whether the box itself was hidden, so it works on a dialog that is
        // never shown, where isVisible() would be false either way.
        EXPECT_TRUE(d.GrpBackGroundPrinting->isHidden()) << "a report that does not offer it";
    }
    t.Report.BackgroundPrintingEnabled = true;
    TppPrintDialog d;
    d.Report = &t.Report;
    d.Activate();
    EXPECT_FALSE(d.GrpBackGroundPrinting->isHidden());
    EXPECT_FALSE(d.cbxBackgroundPrinting->isChecked());
    // The click reaches the report at once, without OK.
    d.cbxBackgroundPrinting->click();
    EXPECT_TRUE(t.Report.BackgroundPrintingActive);
    // A second dialog on the same report shows that the setting is kept by the report and read
    // when the dialog is activated.
    TppPrintDialog shown;
    shown.Report = &t.Report;
    shown.Activate();
    EXPECT_TRUE(shown.cbxBackgroundPrinting->isChecked());
    shown.cbxBackgroundPrinting->click();
    EXPECT_FALSE(t.Report.BackgroundPrintingActive);
}
