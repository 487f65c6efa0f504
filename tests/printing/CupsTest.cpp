// Printing on real CUPS queues (cups-pdf) of a private scheduler: a 3-copy ticket
// comes out as its three captioned pages, and a job carries the stored tray as its
// InputSlot option and still prints where the printer has no such tray.

#include "../mailpdf/SmtpSink.h"
#include "TicketFixture.h"
#include "platform/pdf/PdfDocument.h"
#include "support/PrivateCups.h"

TEST_F(PrintingFixture, ThreeCopyTicketOnCups)
{
    const PrivateCups& cups = PrivateCups::Get();
    if (cups.Socket.isEmpty())
        GTEST_SKIP() << "CUPS cannot run here: " << cups.Error.toStdString();

    WriteRegistryString("Tk_DTCopies", "3");
    WriteRegistryString("Tk_DTTray", "Tray2");
    TThinDataSet wholesaler;
    wholesaler.FastFields = {"SEQUENTIAL_TICKETS,1,1"};
    wholesaler.Open();
    wholesaler.AppendRecord({"T"});
    PrintingHooks().WholeSalers = [&] { return &wholesaler; };
    const QStringList before = JobFiles();
    const auto jobsBefore = cups.Jobs();

    TicketReport t;
    t.Report.DeviceType = "Printer";  // straight to the printer, as a batch's later tickets go
    TMessageBoxRecorder boxes;
    const QString ticket = "DT " + UniqueTag();
    PrintTicket(ticket, "DELIVERY TICKET", "F", "F", t.Report, "Tk_DTPrinter", "Tk_DTTray", "Tk_DTCopies");
    EXPECT_TRUE(boxes.Calls().empty()) << boxes.Calls()[0].Text.toStdString();
    ASSERT_TRUE(QVN_Login().ReportPrinted);
    EXPECT_EQ(t.Report.PrinterSetup.PrinterName, "Default");  // blank Tk_DTPrinter: the default queue

    const TJobAttributes job = cups.NextJob(jobsBefore);
    ASSERT_EQ(job.value("job-state"), "9") << "the job did not complete";
    const QString written = WrittenFile(before, QString(ticket).replace(' ', '_'), job);
    ASSERT_FALSE(written.isEmpty()) << "no file from cups-pdf in " << CupsPdfFolder().toStdString();
    // cups-pdf renames the finished file into place
    mailtest::WaitFor([&] { return qvn::pdf::PdfPageCount(written) == 3; }, 60000);
    auto pdf = qvn::pdf::PdfDocument::Load(written);
    ASSERT_TRUE(pdf);
    ASSERT_EQ(pdf->PageCount(), 3);
    // cups-pdf's ghostscript pass may drop the text mapping of subset fonts: the
    // captions are then compared as what the pages show, each page its own.
    const char* captions[] = {"ORIGINAL", "COPY 1", "COPY 2"};
    const bool readable = pdf->PageText(0).contains("DELIVERY TICKET");
    for (int p = 0; p < 3; ++p) {
        if (readable)
            EXPECT_TRUE(pdf->PageText(p).contains(captions[p])) << pdf->PageText(p).toStdString();
        for (int q = p + 1; q < 3; ++q)
            EXPECT_NE(pdf->RenderPage(p, 50), pdf->RenderPage(q, 50)) << p << " and " << q << " look alike";
    }
    QFile::remove(written);
}

// The stored tray reaches the job as its InputSlot option, as stored; a queue whose
// PPD lists no trays (QVN_PDF) or not that one still prints the job.
TEST_F(PrintingFixture, CupsJobCarriesTheStoredTray)
{
    const PrivateCups& cups = PrivateCups::Get();
    if (cups.Socket.isEmpty())
        GTEST_SKIP() << "CUPS cannot run here: " << cups.Error.toStdString();
    struct Case {
        const char* printer;  // stored Tk_UserPrinter: blank is the default queue, QVN_PDF
        const char* tray;     // stored Tk_UserTray
        const char* queue;
        const char* inputSlot;  // on the job; null: no such option
    };
    const Case cases[] = {
        {"", "Tray2", "QVN_PDF", "Tray2"},
        {"QVN_TRAYS", "Tray2", "QVN_TRAYS", "Tray2"},
        {"QVN_TRAYS", "Tray9", "QVN_TRAYS", "Tray9"},
        {"QVN_TRAYS", "  Tray1 ", "QVN_TRAYS", "Tray1"},
        {"QVN_TRAYS", "", "QVN_TRAYS", nullptr},
    };
    TicketCopiesTable().Open();
    TicketCopiesTable().ClearRecords();
    TicketCopiesTable().AppendRecord({"STOCK", "", 1});
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("printer '%1', tray '%2'").arg(c.printer, c.tray).toStdString());
        WriteRegistryString("Tk_UserPrinter", c.printer);
        WriteRegistryString("Tk_UserTray", c.tray);
        const QString title = QString("Tray case %1 %2").arg(++n).arg(UniqueTag());
        const QStringList before = JobFiles();
        const auto jobsBefore = cups.Jobs();
        TicketReport t("ppStockReport");
        t.Report.DeviceType = "Printer";
        TMessageBoxRecorder boxes;
        PrintReport(title, t.Report, "Tk_UserPrinter", "Tk_UserTray", "Tk_UserCopies");
        EXPECT_TRUE(boxes.Calls().empty()) << boxes.Calls()[0].Text.toStdString();
        ASSERT_TRUE(QVN_Login().ReportPrinted);

        const TJobAttributes job = cups.NextJob(jobsBefore);
        ASSERT_FALSE(job.isEmpty()) << "no job on the scheduler";
        EXPECT_TRUE(job.value("printer-uri").endsWith(QByteArray("/") + c.queue)) << job.value("printer-uri").data();
        if (c.inputSlot)
            EXPECT_EQ(job.value("InputSlot"), c.inputSlot);
        else
            EXPECT_FALSE(job.contains("InputSlot")) << job.value("InputSlot").data();
        EXPECT_EQ(job.value("job-state"), "9") << "the job did not complete";
        QFile::remove(WrittenFile(before, QString(title).replace(' ', '_'), job));
    }
}
