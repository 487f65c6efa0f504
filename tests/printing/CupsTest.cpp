// Printing on real CUPS queues (cups-pdf) of a private scheduler: a 3-copy ticket
// comes out as its three captioned pages, and a job carries the stored tray as its
// InputSlot option and still prints where the printer has no such tray.

#include <QDirIterator>
#include <QProcess>
#include <QtEndian>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include "../mailpdf/SmtpSink.h"
#include "TicketFixture.h"
#include "platform/pdf/PdfDocument.h"

namespace {

// A job's IPP attributes as the scheduler keeps them in its control file (an IPP
// message): the first value of each attribute, integers and enums as decimal text.
using TJobAttributes = QHash<QByteArray, QByteArray>;

TJobAttributes ParseJobAttributes(const QByteArray& ipp)
{
    TJobAttributes out;
    qsizetype at = 8;  // version, operation, request id
    auto u16 = [&](qsizetype p) { return int(qFromBigEndian<quint16>(ipp.constData() + p)); };
    while (at < ipp.size()) {
        const uchar tag = uchar(ipp[at++]);
        if (tag == 0x03)  // end of attributes
            break;
        if (tag < 0x10)  // the start of a group
            continue;
        if (at + 2 > ipp.size())
            break;
        const int nameLength = u16(at);
        at += 2;
        if (at + nameLength + 2 > ipp.size())
            break;
        const QByteArray name = ipp.mid(at, nameLength);
        at += nameLength;
        const int valueLength = u16(at);
        at += 2;
        if (at + valueLength > ipp.size())
            break;
        QByteArray value = ipp.mid(at, valueLength);
        at += valueLength;
        if ((tag == 0x21 || tag == 0x23) && valueLength == 4)  // integer, enum
            value = QByteArray::number(qFromBigEndian<qint32>(value.constData()));
        if (!name.isEmpty() && !out.contains(name))  // a nameless one is a further value
            out.insert(name, value);
    }
    return out;
}

// One scheduler for the whole test program, stopped when the program ends: libcups,
// and so Qt's CUPS support, reads the scheduler's address once, on first use.
class PrivateCups {
public:
    static PrivateCups& Get()
    {
        static PrivateCups cups;
        return cups;
    }
    ~PrivateCups()
    {
        if (!Socket.isEmpty() && !qEnvironmentVariableIsSet("QVN_KEEP_CUPS"))
            std::system(QStringLiteral("/bin/sh '%1' '%2' stop").arg(Script(), Dir.path()).toLocal8Bit().constData());
    }

    /// The attributes of every job the scheduler holds, by job id.
    QMap<int, TJobAttributes> Jobs() const
    {
        QMap<int, TJobAttributes> jobs;
        QDirIterator it(Dir.path() + "/spool", {"c*"}, QDir::Files);
        while (it.hasNext()) {
            QFile f(it.next());
            bool ok = false;
            const int id = QFileInfo(f).fileName().mid(1).toInt(&ok);
            if (ok && f.open(QIODevice::ReadOnly))
                jobs.insert(id, ParseJobAttributes(f.readAll()));
        }
        return jobs;
    }

    /// The job that came after the jobs of `before`, once it has ended (completed,
    /// cancelled or aborted) or two minutes have passed (a loaded machine); empty when no
    /// job came.
    TJobAttributes NextJob(const QMap<int, TJobAttributes>& before) const
    {
        TJobAttributes job;
        mailtest::WaitFor(
            [&] {
                const QMap<int, TJobAttributes> now = Jobs();
                for (auto it = now.begin(); it != now.end(); ++it)
                    if (!before.contains(it.key()))
                        job = it.value();
                return job.value("job-state").toInt() >= 7;
            },
            120000);
        return job;
    }

    QTemporaryDir Dir;
    QString Socket, Error;

private:
    PrivateCups()
    {
        QProcess up;
        up.start("/bin/sh", {Script(), Dir.path()});
        if (!up.waitForFinished(30000) || up.exitCode() != 0) {
            Error = QString::fromLocal8Bit(up.readAllStandardError()).trimmed();
            if (Error.isEmpty())
                Error = "cups_up.sh did not finish";
            return;
        }
        Socket = QString::fromLocal8Bit(up.readAllStandardOutput()).trimmed();
        qputenv("CUPS_SERVER", Socket.toUtf8());
    }
    static QString Script() { return QStringLiteral(QVN_TEST_DATA_DIR "/cups_up.sh"); }
};

// cups-pdf writes to ~/PDF of the job's user, taken from the password file.
QString CupsPdfFolder()
{
    const passwd* pw = getpwuid(getuid());
    return QString::fromLocal8Bit(pw ? pw->pw_dir : "/root") + "/PDF";
}

QStringList JobFiles()
{
    return QDir(CupsPdfFolder()).entryList({"*job_*.pdf"}, QDir::Files, QDir::Time);
}

// The file cups-pdf wrote for a job: new since `before`, named after the job's title
// and id (schedulers of other test programs count their jobs from 1 as well).  All of
// them write into one folder, so each title carries UniqueTag().
QString WrittenFile(const QStringList& before, const QString& title, const TJobAttributes& job)
{
    const QString suffix = "-job_" + QString::fromLatin1(job.value("job-id")) + ".pdf";
    QString written;
    mailtest::WaitFor(
        [&] {
            for (const QString& f : JobFiles())
                if (!before.contains(f) && f.startsWith(title) && f.endsWith(suffix))
                    written = CupsPdfFolder() + '/' + f;
            return !written.isEmpty();
        },
        60000);
    return written;
}

// Tells this process's jobs apart from those of test programs running at the same time
// (cups-pdf overwrites a file of the same title and job id).
QString UniqueTag() { return QStringLiteral("p%1q").arg(getpid()); }

}  // namespace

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
