// The print dialog: page ranges, OK checks, copies, printers, current page, odd and
// even pages, and PDF output read back.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include "TinyReport.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/ui/ColorSpeedButton.h"

// Drives the print dialog without a user: the tests set widgets, call the handlers behind them,
// press OK through btnOKClick, and read back result(), Request and the message boxes caught by
// TMessageBoxRecorder. The printer list comes from the static InstalledPrinters(), and the
// ticket's printer and device land in QVN_Login(). Both lie outside the dialog, so a test that
// needs its own printer list sets it before building one. The two tests that write PDFs go the
// whole way: the dialog's answer is prepared first, RunPreviewAction(0) prints, and the file is
// read back page by page.
TEST(PrintDialogPages, PageRangeTable)
{
    struct Case {
        QString text;
        int last;
        QList<int> pages;
    };
    // A bad part is dropped and the good ones stay, so "abc,2" still gives 2. A range reaching
    // past the end is cut, "8-12" of 10 giving 8, 9, 10, but a reversed one gives nothing instead
    // of being turned round. A last page of 0 lifts the upper limit, which is why 40 passes there
    // while 12 of 10 does not.
    const Case cases[] = {
        {"1,3,5-7", 10, {1, 3, 5, 6, 7}},
        {"5-2", 10, {}},
        {"0", 10, {}},
        {"", 10, {}},
        {" , ,", 10, {}},
        {"2,,4", 10, {2, 4}},
        {"12", 10, {}},
        {"8-12", 10, {8, 9, 10}},
        {"abc,2", 10, {2}},
        {"3-x", 10, {}},
        {"-3", 10, {}},
        {"1-3", 0, {1, 2, 3}},  // last page not known yet
        {"40", 0, {40}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TppPrintDialog::ParsePageRange(c.text, c.last), c.pages)
            << '"' << c.text.toStdString() << "\" of " << c.last;
}

TEST(PrintDialogPages, CollationPicturesDiffer)
{
    const QImage a = TppPrintDialog::CollationPicture(true), b = TppPrintDialog::CollationPicture(false);
    EXPECT_EQ(a.size(), QSize(102, 53));
    EXPECT_EQ(b.size(), QSize(102, 53));
    // The sizes are pinned above, so the inequality cannot come from a difference in size.
    EXPECT_NE(a, b);
}

class PrintDialogTest : public PreviewFixture {
protected:
    // Request must be filled before Activate, which selects the printer named there. With the
    // default of five pages, "9" lies past the end and "2-3" is valid.
    void Open(TppPrintDialog& d, int lastPage = 5)
    {
        d.Request.PrinterName = "Default";
        d.LastPage = lastPage;
        d.Activate();
    }
};

// Each case but the last spoils one thing and expects a single message and no acceptance. The
// ticket's printer and device must be filled in after a refusal as well as after an acceptance.
TEST_F(PrintDialogTest, OkChecksKeepTheDialogOpenAndStillHandOverThePrinter)
{
    TppPrintDialog::InstalledPrinters() = [] { return QStringList{"QVN_PDF"}; };
    struct Case {
        const char* name;
        std::function<void(TppPrintDialog&)> set;
        QString message;  // empty: accepted
    };
    const Case cases[] = {
        {"reversed range", [](TppPrintDialog& d) { d.edtPageRange->setText("5-2"); d.edtPageRangeChange(); },
         "No pages entered."},
        {"page zero", [](TppPrintDialog& d) { d.edtPageRange->setText("0"); d.edtPageRangeChange(); },
         "No pages entered."},
        {"past the last page", [](TppPrintDialog& d) { d.edtPageRange->setText("9"); d.edtPageRangeChange(); },
         "No pages entered."},
        {"file without a name",
         [](TppPrintDialog& d) { d.cbxPrintToFile->setChecked(true); d.cbxPrintToFileClick(); d.edtPrintToFileName->clear(); },
         "Please specify file name before continuing."},
        {"vanished queue",
         [](TppPrintDialog& d) {
             // The queue is picked while the list still names it, and the list changes afterwards
             // under the open dialog. OK therefore has to look at the installed printers again and
             // cannot rely on what the combo box holds.
             d.cbxPrinters->setCurrentIndex(d.cbxPrinters->findText("QVN_PDF"));
             TppPrintDialog::InstalledPrinters() = [] { return QStringList{"OTHER"}; };
         },
         "Windows cannot print due to a problem with the current printer setup."},
        {"valid pages", [](TppPrintDialog& d) { d.edtPageRange->setText("2-3"); d.edtPageRangeChange(); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The "vanished queue" case replaces this static list, so it is put back each round before
        // the dialog is built. Without this, "valid pages" would run with only "OTHER" installed.
        TppPrintDialog::InstalledPrinters() = [] { return QStringList{"QVN_PDF"}; };
        // Emptied so that a name found after OK was written in this round and is not left from the
        // one before.
        QVN_Login().TicketPrinterName.clear();
        TppPrintDialog d;
        Open(d);
        c.set(d);
        TMessageBoxRecorder rec;
        // With Rejected set beforehand, Accepted can only come from the OK press below, and a
        // refusal shows as an unchanged result.
        d.setResult(QDialog::Rejected);
        d.btnOKClick();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(rec.Calls().empty());
            EXPECT_EQ(d.result(), QDialog::Accepted);
        } else {
            // ASSERT ends the test here if no box was raised, before Calls()[0] would read from an
            // empty list.
            ASSERT_EQ(rec.Calls().size(), 1u);
            EXPECT_EQ(rec.Calls()[0].Text, c.message);
            EXPECT_EQ(d.result(), QDialog::Rejected);
        }
        EXPECT_FALSE(QVN_Login().TicketPrinterName.isEmpty());
        EXPECT_FALSE(QVN_Login().TicketDeviceType.isEmpty());
    }
}

// Sets no printer list itself, so it depends on the list being empty when the test starts.
TEST_F(PrintDialogTest, NoPrintersShowsTheLabelAndRefusesThePrinterButNotAFile)
{
    TppPrintDialog d;
    Open(d);
    // A child widget's isVisible() is false as long as its window is not shown, so the checks on
    // the label need a shown dialog.
    d.show();
    EXPECT_TRUE(d.lblNoPrinters->isVisible());
    EXPECT_EQ(d.lblNoPrinters->text(), "Currently there are no printers connected to your computer");
    EXPECT_FALSE(d.cbxPrinters->isVisible());
    EXPECT_FALSE(d.btnPrinterProperties->isVisible());
    EXPECT_EQ(d.cbxPrinters->count(), 1);
    EXPECT_EQ(d.cbxPrinters->itemText(0), "Default");
    {
        // The block ends this recorder before the second one starts, so each counts the boxes of
        // its own OK press.
        TMessageBoxRecorder rec;
        d.btnOKClick();
        ASSERT_EQ(rec.Calls().size(), 1u);
        EXPECT_EQ(rec.Calls()[0].Text, "There are no printers connected to your computer.");
        EXPECT_EQ(rec.Calls()[0].DialogType, mtWarning);
        EXPECT_NE(d.result(), QDialog::Accepted);
    }
    d.cbxPrintToFile->setChecked(true);
    d.cbxPrintToFileClick();
    // The name ends in a bare dot to check that the extension is completed and not appended whole:
    // "out." must become "out.pdf", not "out..pdf".
    d.edtPrintToFileName->setText(Dir.filePath("out."));
    TMessageBoxRecorder rec;
    d.btnOKClick();
    EXPECT_TRUE(rec.Calls().empty());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.Request.DeviceType, "PDFFile");
    EXPECT_EQ(d.Request.FileName, Dir.filePath("out.pdf"));
    EXPECT_EQ(QVN_Login().TicketDeviceType, "PDFFile");
    EXPECT_EQ(QVN_Login().TicketPrinterName, "Default");
}

TEST_F(PrintDialogTest, PrintersAreSortedAndTheReportsPrinterSelected)
{
    TppPrintDialog::InstalledPrinters() = [] { return QStringList{"zeta", "Alpha", "QVN_PDF"}; };
    // A printer the list does not hold and an empty name both fall back to "Default".
    const std::pair<QString, QString> cases[] = {{"QVN_PDF", "QVN_PDF"}, {"gone", "Default"}, {"", "Default"}};
    for (const auto& [wanted, selected] : cases) {
        TppPrintDialog d;
        d.Request.PrinterName = wanted;
        d.Activate();
        QStringList items;
        for (int i = 0; i < d.cbxPrinters->count(); ++i)
            items << d.cbxPrinters->itemText(i);
        // "Default" is kept out of the sorting: it stands first although "Alpha" would come before
        // it.
        EXPECT_EQ(items, (QStringList{"Default", "Alpha", "QVN_PDF", "zeta"}));
        EXPECT_EQ(d.cbxPrinters->currentText(), selected) << wanted.toStdString();
        // The dialog is not shown here, so isVisible() would be false in any case. isVisibleTo(&d)
        // tells whether the label would appear once the dialog is shown.
        EXPECT_FALSE(d.lblNoPrinters->isVisibleTo(&d));
    }
}

// All steps share one dialog, and each block starts from the state the previous one left, so their
// order matters.
TEST_F(PrintDialogTest, ControlRules)
{
    TppPrintDialog d;
    Open(d);
    // copies stay within 1..999; a non-number becomes 1
    d.edtCopies->setText("999");
    d.CopiesUp();
    EXPECT_EQ(d.edtCopies->text(), "999");
    d.edtCopies->setText("1");
    d.CopiesDown();
    EXPECT_EQ(d.edtCopies->text(), "1");
    d.CopiesUp();
    EXPECT_EQ(d.edtCopies->text(), "2");
    d.edtCopies->setText("ab");
    d.edtCopiesExit();
    EXPECT_EQ(d.edtCopies->text(), "1");
    // typing a range selects "Pages:" and leaves the file
    d.cbxPrintToFile->setChecked(true);
    d.cbxPrintToFileClick();
    EXPECT_TRUE(d.edtPrintToFileName->isEnabled());
    d.edtPageRange->setText("2");
    d.edtPageRangeChange();
    EXPECT_TRUE(d.rdbPages->isChecked());
    EXPECT_FALSE(d.cbxPrintToFile->isChecked());
    EXPECT_FALSE(d.edtPrintToFileName->isEnabled());
    // "All" empties the range; a file prints every page
    d.cbxPrintWhat->setCurrentIndex(2);
    d.cbxPrintToFile->setChecked(true);
    d.cbxPrintToFileClick();
    // The range still held "2" with "Pages:" selected from the block above. Choosing a file must
    // undo both, and also take the odd and even choice from index 2 back to 0.
    EXPECT_TRUE(d.rdbAll->isChecked());
    EXPECT_TRUE(d.edtPageRange->text().isEmpty());
    EXPECT_EQ(d.cbxPrintWhat->currentIndex(), 0);
    // No handler is called by hand here: changing the index is enough to have it put back to 0
    // while a file is chosen.
    d.cbxPrintWhat->setCurrentIndex(1);
    EXPECT_EQ(d.cbxPrintWhat->currentIndex(), 0);
    // "Current page" leaves the file too
    d.rdbCurrentPageClick();
    EXPECT_FALSE(d.cbxPrintToFile->isChecked());
    // Cancel stops a batch
    d.btnCancelClick();
    EXPECT_TRUE(QVN_Login().BatchPrintCancelled);
    EXPECT_EQ(d.result(), QDialog::Rejected);
}

TEST_F(PrintDialogTest, PrintToFileWritesEveryPageAsPdf)
{
    const QString pdf = Dir.filePath("all.pdf");
    // The dialog's answer has to be arranged before RunPreviewAction(0), because the test gets no
    // turn between the opening of the dialog and the printing.
    PrintDialogWritesPdf(pdf);
    TinyReport t("ppStockReport", 5);
    TppPrintPreview w;
    ASSERT_TRUE(w.BeforePreview(&t.Report));
    w.show();
    w.Preview()->Viewer()->Generate();
    w.Preview()->RunPreviewAction(0);
    auto doc = qvn::pdf::PdfDocument::Load(pdf);
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->PageCount(), 5);
    // PageText counts pages from 0 while the printed lines count from 1.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(doc->PageText(i).contains(QString("LINE %1 OF 5").arg(i + 1)));
    EXPECT_EQ(QVN_Login().TicketDeviceType, "PDFFile");
}

// Page choices go to a printer; the test takes the request the dialog accepted and
// sends it to a PDF file in place of the queue, to read back which pages came out.
TEST_F(PrintDialogTest, ThePrintedPagesAreTheOnesChosenAgainstThePreview)
{
    TppPrintDialog::InstalledPrinters() = [] { return QStringList{"QVN_PDF"}; };
    struct Case {
        const char* name;
        std::function<void(TppPrintDialog&)> set;
        QStringList lines;  // the line each written page shows
    };
    // The chosen order is kept and page 9 of 5 is dropped, so "4,1-2,9" prints 4, 1, 2. Odd and
    // even go by page number, not by place in the range: "2-5" with index 2 gives pages 2 and 4,
    // where every second entry would give 3 and 5.
    const Case cases[] = {
        {"current page", [](TppPrintDialog& d) { d.rdbCurrentPageClick(); }, {"LINE 2"}},
        {"pages 4,1-2,9", [](TppPrintDialog& d) { d.edtPageRange->setText("4,1-2,9"); d.edtPageRangeChange(); },
         {"LINE 4", "LINE 1", "LINE 2"}},
        {"odd pages", [](TppPrintDialog& d) { d.cbxPrintWhat->setCurrentIndex(1); }, {"LINE 1", "LINE 3", "LINE 5"}},
        {"even pages of 2-5",
         [](TppPrintDialog& d) { d.edtPageRange->setText("2-5"); d.edtPageRangeChange(); d.cbxPrintWhat->setCurrentIndex(2); },
         {"LINE 2", "LINE 4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case a file of its own, so no round can read the PDF of another; "pages
        // 4,1-2,9" becomes "pages_41-29.pdf".
        const QString pdf = Dir.filePath(QString(c.name).replace(' ', '_').remove(',') + ".pdf");
        // The hook captures by reference, so it must run within this round, while c and pdf exist;
        // RunPreviewAction(0) below sees to that.
        TppPrintDialog::SetExecuteHook([&](TppPrintDialog& d) {
            EXPECT_EQ(d.CurrentPage, 2);
            EXPECT_EQ(d.LastPage, 5);
            d.cbxPrinters->setCurrentIndex(d.cbxPrinters->findText("QVN_PDF"));
            c.set(d);
            d.btnOKClick();
            EXPECT_EQ(d.result(), QDialog::Accepted);
            EXPECT_EQ(d.Request.PrinterName, "QVN_PDF");
            EXPECT_EQ(d.Request.DeviceType, "Printer");
            // Changed in the accepted request and not in the dialog, because ticking "Print to
            // file" there would select "All" and reset the odd and even choice.
            d.Request.DeviceType = "PDFFile";
            d.Request.FileName = pdf;
        });
        TinyReport t("ppStockReport", 5);
        TppPrintPreview w;
        ASSERT_TRUE(w.BeforePreview(&t.Report));
        w.show();
        // The pages are generated before page 2 is shown; the hook relies on both when it expects
        // CurrentPage 2 and LastPage 5.
        w.Preview()->Viewer()->Generate();
        w.Preview()->Viewer()->GotoPage(2);
        w.Preview()->RunPreviewAction(0);
        auto doc = qvn::pdf::PdfDocument::Load(pdf);
        ASSERT_TRUE(doc) << pdf.toStdString();
        ASSERT_EQ(doc->PageCount(), c.lines.size());
        // The lines still say "OF 5" when fewer pages are written, as the total is that of the
        // report and not of the selection.
        for (int i = 0; i < c.lines.size(); ++i)
            EXPECT_TRUE(doc->PageText(i).contains(c.lines[i] + " OF 5")) << i << ": " << doc->PageText(i).toStdString();
    }
}

TEST_F(PrintDialogTest, PrinterPropertiesGoWithThePrint)
{
    TppPrintDialog d;
    Open(d);
    // The timer has to be queued before the click, since the properties dialog is modal and holds
    // the handler until it closes. The timer then fires inside the dialog's own event loop and
    // accepts it.
    const auto acceptProperties = [&d] {
        QTimer::singleShot(0, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->accept();
        });
        d.btnPrinterPropertiesClick();
    };
    // Accepted properties are kept for the print, not dropped with the dialog.
    acceptProperties();
    EXPECT_TRUE(d.Request.PageLayout.has_value());
    // A paper chosen before is what the properties start from and hand back.
    d.Request.PageLayout = QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF());
    acceptProperties();
    // An empty optional must not be dereferenced, so the test stops here if the layout was lost.
    ASSERT_TRUE(d.Request.PageLayout.has_value());
    EXPECT_EQ(d.Request.PageLayout->pageSize().id(), QPageSize::A5);
    EXPECT_EQ(d.Request.PageLayout->orientation(), QPageLayout::Landscape);
}
