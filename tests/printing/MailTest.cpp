// Mailing a report: SMTP against the local sink (envelope, headers, body, attachment,
// the request chain in the banner), failures that stop the mail and its batch, and the
// hand-off to the desktop's mail program.

#include <QJsonArray>
#include <QJsonObject>
#include <QStandardPaths>

#include "../mailpdf/SmtpSink.h"
#include "TicketFixture.h"
#include "platform/mail/MailHandoff.h"
#include "platform/pdf/PdfDocument.h"

namespace {

// The mail tests call PrintReport with settings that lead to a local SMTP sink, a dead port or a
// scripted mail program, and judge the result by the received message, the message boxes, the PDF
// on disk and the shared SMTP state. Server, port and hooks must be set before that call. The last
// test needs no server and feeds request results straight to the handler. Header returns the first
// header of that name in any case, or an empty string, so a missing header and an empty one look
// the same.
QString Header(const QJsonObject& msg, const QString& name)
{
    for (const auto& h : msg["headers"].toArray())
        if (h.toArray()[0].toString().compare(name, Qt::CaseInsensitive) == 0)
            return h.toArray()[1].toString();
    return {};
}

class MailFixture : public PrintingFixture {
protected:
    void SetUp() override
    {
        PrintingFixture::SetUp();
        TicketCopiesTable().Open();
        TicketCopiesTable().ClearRecords();
        // One row with a copy count of 1 gives a PDF of one page captioned ORIGINAL, which the
        // mail test checks in the attachment.
        TicketCopiesTable().AppendRecord({"DELIVERY TICKET", "ORIGINAL", 1});
        // In this mode PrintReport mails the report. The mode and the subject prefix are globals,
        // so they are set again for each test.
        PrintMode = 2;
        EmailSubjectPrefix = "Queue";
        WriteRegistryString("Email_Address", "office@site.test");
        WriteRegistryString("ZandorUserId", "clerk");
        WriteRegistryString("ZandorAuthPassword", "secret");
        WriteRegistryString("ZandorSenderAddress", "tickets@qvn.test");
        PrintingHooks().EmailComments = [] { return QStringList{"Please file this.", "Thanks"}; };
    }
    // The slash of the title DT/000123 is dropped from the file name, while the subject and the
    // status text keep it.
    QString MailedPdf() const { return UserDocumentsFolder() + "/Zandor/PrintedReports/DT000123.pdf"; }
    TicketReport Ticket;
};

}  // namespace

TEST_F(MailFixture, SmtpMailCarriesThePdfToTheOneRecipient)
{
    mailtest::SmtpSink sink;
    ASSERT_TRUE(sink.Started()) << sink.StartError.toStdString();
    WriteRegistryString("ZandorSMTP", "127.0.0.1");
    WriteRegistryString("ZandorSMTPPort", QString::number(sink.Port));
    WriteRegistryString("ZandorSMTPAuth", "3");
    QVN_Login().CurrentMudName = "ACME\r\nBcc: evil@x.test";  // CR/LF never start a header
    TMessageBoxRecorder boxes;

    PrintReport("DT/000123", Ticket.Report, "Tk_UserPrinter", "Tk_UserTray", "Tk_UserCopies");

    EXPECT_TRUE(boxes.Calls().empty()) << boxes.Calls()[0].Text.toStdString();
    EXPECT_EQ(SmtpState, 0);
    EXPECT_EQ(SmtpStatusText, "Emailing Copy of DT/000123.pdf");
    EXPECT_EQ(SmtpBannerText, SmtpStatusText + "\rSucces !");
    // The file is removed once the mail is sent, so the PDF is checked below from the bytes the
    // sink received.
    EXPECT_FALSE(QFile::exists(MailedPdf()));
    EXPECT_FALSE(QVN_Login().BatchPrintCancelled);
    const QJsonObject msg = sink.Message(1);
    ASSERT_FALSE(msg.isEmpty());
    EXPECT_EQ(msg["auth_mechanism"].toString(), "CRAM-MD5");
    EXPECT_EQ(msg["auth_user"].toString(), "clerk");
    EXPECT_EQ(msg["mail_from"].toString(), "tickets@qvn.test");
    // The envelope names one recipient only. The user id appears in the Cc header but gets no
    // delivery of its own.
    EXPECT_EQ(msg["rcpt_tos"].toArray(), QJsonArray{"office@site.test"});
    EXPECT_EQ(Header(msg, "To"), "office@site.test");
    EXPECT_EQ(Header(msg, "Cc"), "clerk");
    EXPECT_EQ(Header(msg, "Bcc"), "");
    // Removing CR and LF joins the two parts of the company name into one subject line, so the
    // would-be Bcc stays plain text and no such header exists.
    EXPECT_EQ(Header(msg, "Subject"), "Queue DT/000123 ACMEBcc: evil@x.test");
    EXPECT_TRUE(Header(msg, "From").contains("Tallyvane 2024"));
    const QStringList body = msg["text"].toString().remove('\r').split('\n');
    // The body, unlike the subject, keeps the line break in the company name, so its fourth line
    // ends at ACME. A line with a single space separates the comments from the copy text.
    EXPECT_EQ(body.mid(0, 4), (QStringList{"Please file this.", "Thanks", " ", "Copy of Queue DT/000123 ACME"}));
    const QJsonArray atts = msg["attachments"].toArray();
    ASSERT_EQ(atts.size(), 1);
    EXPECT_EQ(atts[0].toObject()["name"].toString(), "DT000123.pdf");
    const QByteArray bytes = QByteArray::fromBase64(atts[0].toObject()["data"].toString().toLatin1());
    auto pdf = qvn::pdf::PdfDocument::LoadData(bytes);
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->PageCount(), 1);
    EXPECT_TRUE(pdf->PageText(0).contains("ORIGINAL"));
    EXPECT_EQ(pdf->Info("Producer"), "QVN");
}

TEST_F(MailFixture, SmtpTroubleStopsTheMailAndItsBatchOnly)
{
    struct Case {
        const char* name;
        QString host, port;
        QString message;
    };
    const QString dead = QString::number(mailtest::DeadPort());
    // A server name of blanks counts as missing and is refused before any connection. The port
    // "abc" falls back to 25, so that case relies on nothing answering on port 25 of this machine.
    const Case cases[] = {
        {"no server name", "  ", dead,
         "Outgoing Mail (SMTP) Server name\r\runder Connection on Logon Screen is missing"},
        {"server not answering", "127.0.0.1", dead,
         "Outgoing Mail (SMTP) Server:127.0.0.1\rPort: " + dead + "\rUsername: clerk\r not responding\rEmailing aborted"},
        {"port not a number means 25", "127.0.0.1", "abc",
         "Outgoing Mail (SMTP) Server:127.0.0.1\rPort: 25\rUsername: clerk\r not responding\rEmailing aborted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteRegistryString("ZandorSMTP", c.host);
        WriteRegistryString("ZandorSMTPPort", c.port);
        // Cleared for each case; a true left over from the case before would let the check below
        // pass without a new failure.
        QVN_Login().BatchPrintCancelled = false;
        TMessageBoxRecorder boxes;
        PrintReport("DT 000123", Ticket.Report, "Tk_UserPrinter", "Tk_UserTray", "Tk_UserCopies");
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, c.message);
        EXPECT_EQ(boxes.Calls()[0].DialogType, mtError);
        EXPECT_EQ(SmtpState, -1);
        EXPECT_TRUE(QVN_Login().BatchPrintCancelled);
        EXPECT_FALSE(QFile::exists(MailedPdf()));
    }
}

TEST_F(MailFixture, HandOffToTheMailProgramNeverUsesSmtp)
{
    mailtest::SmtpSink sink;
    ASSERT_TRUE(sink.Started()) << sink.StartError.toStdString();
    WriteRegistryString("ZandorSMTP", "127.0.0.1");
    WriteRegistryString("ZandorSMTPPort", QString::number(sink.Port));
    // Chooses the mail program although the SMTP settings above are complete and would work. The
    // sink's count of 0 at the end proves they were not used.
    PrintingHooks().SendEmailViaMailClient = [] { return true; };
    // A stand-in mail program that records its arguments.
    const QString bin = Dir.filePath("bin");
    QDir().mkpath(bin);
    const QString log = Dir.filePath("xdg-email.args");
    {
        // The inner block closes the script before it is started; Linux refuses to run a file that
        // is still open for writing.
        QFile script(bin + "/xdg-email");
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Writes one argument per line. A body of several lines therefore takes several entries in
        // the list, which is why the attachment is found by searching for --attach and not by a
        // fixed index.
        script.write(("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + log + "'\n").toUtf8());
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray oldPath = qgetenv("PATH");
    // The folder goes in front, so this script is found before an installed xdg-email, while the
    // rest of the path stays usable.
    qputenv("PATH", bin.toUtf8() + ":" + oldPath);
    TMessageBoxRecorder boxes;
    PrintReport("DT 000123", Ticket.Report, "Tk_UserPrinter", "Tk_UserTray", "Tk_UserCopies");
    mailtest::WaitFor([&] { return QFile::exists(log); }, 5000);
    EXPECT_TRUE(boxes.Calls().empty());
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList args = QString::fromUtf8(f.readAll()).split('\n');
    const QString pdf = UserDocumentsFolder() + "/Zandor/PrintedReports/DT 000123.pdf";
    ASSERT_GE(args.size(), 7);
    EXPECT_EQ(args[0], "--subject");
    EXPECT_EQ(args[1], "Copy of DT 000123.PDF by Tallyvane 2024");
    EXPECT_EQ(args[2], "--body");
    EXPECT_TRUE(args.mid(3).join('\n').contains("Warehouse: NISKU"));
    EXPECT_TRUE(args.contains("--attach"));
    EXPECT_EQ(args[args.indexOf("--attach") + 1], pdf);
    EXPECT_EQ(args[args.indexOf("--attach") + 2], "office@site.test");
    EXPECT_TRUE(QVN_Login().EmailParams.contains("attachment0=" + pdf));
    // the mail program reads the file after the call: kept until the program ends
    EXPECT_TRUE(QFile::exists(pdf));
    // Stands for the end of the program, when the files kept for the mail program are deleted.
    qvn::mail::RemoveRegisteredFiles();
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(sink.Count(), 0);

    // no mail program at all
    qputenv("PATH", Dir.filePath("empty").toUtf8());
    PrintReport("DT 000124", Ticket.Report, "Tk_UserPrinter", "Tk_UserTray", "Tk_UserCopies");
    // Restored before the checks, so a failing assertion that leaves the test early does not pass
    // the empty path on to later tests.
    qputenv("PATH", oldPath);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_TRUE(boxes.Calls()[0].Text.startsWith("Error sending E-mail (26).\r\rNothing was sent: the mail hand-off xdg-email"))
        << boxes.Calls()[0].Text.toStdString();
    EXPECT_EQ(boxes.Calls()[0].DialogType, mtError) << "a failure, not a user's abort";
    EXPECT_TRUE(boxes.Calls()[0].Text.contains("\"Send Email via MS Outlook < 2010 or alike\" to \"No\""))
        << "what to set";
    // With no mail program to read it, the file is not kept after the failure.
    EXPECT_FALSE(QFile::exists(UserDocumentsFolder() + "/Zandor/PrintedReports/DT 000124.pdf"));

    // A missing attachment is caught before the hand-off: the call returns 0 and adds a second
    // message to the same recorder.
    EXPECT_EQ(SendMailViaMapi("s", "b", Dir.filePath("gone.pdf"), "", "", "", "x@y.test"), 0);
    ASSERT_EQ(boxes.Calls().size(), 2u);
    EXPECT_EQ(boxes.Calls()[1].Text, "Error sending E-mail. Attached file: " + Dir.filePath("gone.pdf") + " doesn't exists");
}

TEST(SmtpChain, RequestDoneTextsAndState)
{
    SmtpStatusText = "Emailing Copy of X.pdf";
    // Each row is request, error, expected state and banner ending. State 1 means still under way,
    // request 6 without an error ends the chain with 0, and an error gives -1. The last row
    // repeats request 4 with error 550, so the error decides, not the request number, even after a
    // finished chain.
    const std::tuple<int, int, int, QString> steps[] = {
        {0, 0, 1, "Rq=0 Error=0"},  {10, 0, 1, "Rq=10 Error=0"}, {11, 0, 1, "Rq=11 Error=0"},
        {2, 0, 1, "Rq=2 Error=0"},  {4, 0, 1, "Rq=4 Error=0"},   {5, 0, 1, "Rq=5 Error=0"},
        {6, 0, 0, "Succes !"},      {4, 550, -1, "Rq=4 Error=550"},
    };
    for (const auto& [rq, err, state, tail] : steps) {
        SmtpClientRequestDone(rq, err);
        EXPECT_EQ(SmtpState, state) << rq;
        EXPECT_EQ(SmtpBannerText, SmtpStatusText + "\r" + tail) << rq;
    }
}
