// What a clerk is told and what is kept when a ticket's print goes another way than
// planned: a print cancelled after the preview posted the ticket, a ticket printed
// again and mailed beside the file of its first print, mail with nothing set up to
// send it, and the number a pick list's preview shows before the print gives it.

#include "../desks/DeskFixture.h"

#include "../mailpdf/SmtpSink.h"

#include "desks/common/DeskFrame.h"
#include "desks/delivery/CreditDesk.h"
#include "desks/stock/AdjustmentDesk.h"
#include "desks/stock/TransferDesk.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/report/Page.h"
#include "platform/report/Viewer.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Puts a folder first on PATH for the life of the object.
struct TPathFirst {
    explicit TPathFirst(const QString& dir) : Old(qgetenv("PATH")) { qputenv("PATH", (dir + ":").toLocal8Bit() + Old); }
    ~TPathFirst() { qputenv("PATH", Old); }
    QByteArray Old;
};

void WriteScript(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeUser);
}

QString FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().toHex()) : QString();
}

class PrintRoad : public DeskTest {
protected:
    void LogOff() override
    {
        KeepPdfsForLooking();
        Presser.stop();
        Held.reset();
        DeskTest::LogOff();
    }

    /// The desk of a mode code, made through the registry as the menu makes it, shown.
    TDeskFrame* Open(const QString& code)
    {
        Held.reset();
        Session->DeskModeCode = code;
        Held.reset(CreateDesk(code, nullptr));
        auto* desk = dynamic_cast<TDeskFrame*>(Held.get());
        if (desk) desk->show();
        QCoreApplication::processEvents();
        return desk;
    }
    /// The ticket opened from the desk's first list, as a clerk double clicks it.
    TDeskFrame* OnTicket(const QString& code, int ticket)
    {
        TDeskFrame* desk = Open(code);
        if (!desk || !desk->ThinOrders.Locate("TICKET_UNIQUENUM", ticket, {})) return nullptr;
        if (auto* d = dynamic_cast<TFOrderDesk*>(desk)) d->DBGridOrdersDblClick();
        else if (auto* d = dynamic_cast<TFCreditDesk*>(desk)) d->DBGridOrdersDblClick();
        else if (auto* d = dynamic_cast<TFAdjustmentDesk*>(desk)) d->DBGridOrdersDblClick();
        else if (auto* d = dynamic_cast<TFTransferDesk*>(desk)) d->DBGridOrdersDblClick();
        else return nullptr;
        return desk;
    }
    /// The desk's reprint tab with every posted ticket listed.
    static void ListReprints(TDeskFrame* desk)
    {
        desk->GoToTab(desk->Tab_Reprint);
        QVN_Login().LookupRequested = true;
        desk->ELookUpReprint()->SetLookupText("#");
    }
    /// Every preview that shows from now on: its first page's texts are kept, then Print
    /// is pressed in it as a user would and it closes.
    void PressPrintInEveryPreview()
    {
        Presser.disconnect();
        Presser.setInterval(10);
        QObject::connect(&Presser, &QTimer::timeout, [this] {
            for (QWidget* top : QApplication::topLevelWidgets())
                for (TppPreview* p : top->findChildren<TppPreview*>()) {
                    QPointer<QWidget> form(p->Form());
                    if (!form || !form->isVisible() || !p->Viewer()->Pages() || p->Viewer()->Busy() ||
                        p->Viewer()->PageCount() < 1)
                        continue;
                    QStringList texts;
                    for (const qvn::report::TppDrawCommand& c : p->Viewer()->Pages()->Pages.front().Commands)
                        texts << c.Lines.join(' ');
                    PreviewTexts << texts.join('\n');
                    if (const QString dir = qEnvironmentVariable("QVN_SHOT_DIR"); !dir.isEmpty()) {
                        QDir().mkpath(dir);
                        form->grab().save(QString("%1/print-road-preview-%2.png").arg(dir).arg(++Shots));
                    }
                    p->FBtnPrint->Click();
                    if (form && form->isVisible()) form->close();
                    return;
                }
        });
        Presser.start();
    }
    /// The print dialog prints to a file under the name it offers.
    void DialogKeepsTheOfferedName()
    {
        TppPrintDialog::SetExecuteHook([this](TppPrintDialog& d) {
            d.cbxPrintToFile->setChecked(true);
            d.cbxPrintToFileClick();
            Offered << d.edtPrintToFileName->text();
            d.btnOKClick();
        });
    }
    QString TicketRow(int ticket)
    {
        return Scalar(QString("SELECT TICKET_TYPE || ' ' || COALESCE(POSTED, 'F') || ' ' || COALESCE(PRINTED, 'F') FROM "
                              "TICKETS WHERE TICKET_UNIQUENUM = %1")
                          .arg(ticket));
    }
    QString TicketId(int ticket)
    {
        return Scalar(QString("SELECT TICKET_ID FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(ticket));
    }
    QStringList PdfsWritten() const { return QDir(Dir.path()).entryList({"*.pdf", "*.PDF"}, QDir::Files, QDir::Name); }
    /// With QVN_SHOT_DIR set, the written PDFs are copied there to be looked at.
    void KeepPdfsForLooking()
    {
        const QString dir = qEnvironmentVariable("QVN_SHOT_DIR");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        for (const QString& f : PdfsWritten()) QFile::copy(QDir(Dir.path()).filePath(f), dir + "/print-road-" + f);
    }

    std::unique_ptr<TFBase> Held;
    QTimer Presser;
    QStringList PreviewTexts, Offered;
    int Shots = 0;
};

}  // namespace

// Print pressed in the preview posts the ticket before the print dialog shows; Cancel in
// that dialog leaves it posted and unprinted.  The desk says so, with the number the
// ticket took and the tab it is printed from again, and it is there.
TEST_F(PrintRoad, ACancelAfterThePostSaysThePostedTicketWasNotPrintedAndWhereToReprintIt)
{
    const struct {
        const char* Code;
        int Ticket;
        const char* Posted;
        const char* ReprintTab;
    } cases[] = {
        {"DL", 1003, "DT T F", "Reprint D/T's"},  // the demo's listed delivery
        {"AP", 1013, "AT T F", "Reprint A/T's"},  // the demo's prepared adjustment
    };
    // The clerk said what the adjustment is for, as an adjustment must.
    AsOwner("UPDATE TICKETS SET DESCRIPTION = 'COUNT CORRECTION' WHERE TICKET_UNIQUENUM = 1013");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        TDeskFrame* desk = OnTicket(c.Code, c.Ticket);
        ASSERT_TRUE(desk) << BoxTexts().join(" / ").toStdString();
        Boxes->SetAnswer("Yes");  // an adjustment without a reference is meant
        Dialog(QString());
        PressPrintInEveryPreview();
        desk->BtPrintClick();
        QCoreApplication::processEvents();
        Presser.stop();
        Boxes->SetAnswer(QString());
        ASSERT_EQ(TicketRow(c.Ticket), c.Posted) << "posted, not printed: " << BoxTexts().join(" / ").toStdString();
        const QString told = "Ticket " + TicketId(c.Ticket) + " was posted, but it was not printed.\r\rReprint it from the \"" +
                             c.ReprintTab + "\" tab.";
        EXPECT_EQ(BoxTexts().count(told), 1) << BoxTexts().join(" / ").toStdString();

        ListReprints(desk);
        ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", c.Ticket, {})) << "found where the box said";
        const QString pdf = Dir.filePath(QString("%1-again.pdf").arg(c.Code));
        Dialog(pdf);
        PressPrintInEveryPreview();
        desk->DBGridReprintDblClick();
        QCoreApplication::processEvents();
        Presser.stop();
        EXPECT_TRUE(QFileInfo::exists(pdf)) << BoxTexts().join(" / ").toStdString();
        EXPECT_EQ(TicketRow(c.Ticket), QString(c.Posted).replace(" F", " T")) << "printed now";
    }
}

// The first print of a ticket writes its file under the ticket's id; a reprint and an
// e-mail of it afterwards leave that file as it was and write their own.
TEST_F(PrintRoad, AReprintAndAnEmailNeverReplaceTheTicketsFirstFile)
{
    WriteRegistryString("Tk_DTCopies", "2");
    TDeskFrame* desk = OnTicket("DL", 1003);
    ASSERT_TRUE(desk);
    DialogKeepsTheOfferedName();
    PressPrintInEveryPreview();
    desk->BtPrintClick();
    QCoreApplication::processEvents();
    Presser.stop();
    ASSERT_EQ(TicketRow(1003), "DT T T") << BoxTexts().join(" / ").toStdString();
    const QString id = TicketId(1003);
    const QString original = QDir(Dir.path()).filePath(CleanFileNameChars(id) + ".pdf");
    ASSERT_TRUE(QFileInfo::exists(original)) << PdfsWritten().join(", ").toStdString();
    ASSERT_TRUE(qvn::pdf::PdfPageTexts(original).join("\n").contains("ORIGINAL"));
    const QString originalBytes = FileBytes(original);

    // Printed again from the reprint tab, under the name the dialog offers.
    ListReprints(desk);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1003, {}));
    PressPrintInEveryPreview();
    desk->DBGridReprintDblClick();
    QCoreApplication::processEvents();
    Presser.stop();
    ASSERT_EQ(Offered.size(), 2);
    EXPECT_NE(QFileInfo(Offered[1]).absoluteFilePath(), QFileInfo(original).absoluteFilePath()) << "offered over the original";
    EXPECT_EQ(PdfsWritten().size(), 2) << PdfsWritten().join(", ").toStdString();

    // Mailed from the reprint tab.
    mailtest::SmtpSink sink;
    ASSERT_TRUE(sink.Started()) << sink.StartError.toStdString();
    MailThroughSink(sink.Port, "office@site.test");
    ListReprints(desk);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1003, {}));
    desk->DBGridReprint()->SelectRecord();
    PressPrintInEveryPreview();
    Boxes->SetAnswer("Yes");
    PrintMode = 2;  // as the e-mail address dialog's OK leaves it
    desk->RMB_Execute();
    PrintMode = 0;
    Presser.stop();
    Boxes->SetAnswer(QString());
    EXPECT_EQ(sink.Count(), 1) << BoxTexts().join(" / ").toStdString();

    EXPECT_EQ(FileBytes(original), originalBytes) << "the first print's file is as it was written";
    EXPECT_EQ(PdfsWritten().size(), 2) << "the mailed copy is not kept: " << PdfsWritten().join(", ").toStdString();
}

// E-mail of selected tickets with nothing set up to send it says that nothing was sent,
// why, and what to set; the question before a batch is asked only where the program
// sends the mail itself (the mail program asks the user on its own).
TEST_F(PrintRoad, EmailWithNoMailSetUpSaysWhyNothingWasSentAndWhatToSet)
{
    QTemporaryDir bin;
    const QString handedOff = QDir(bin.path()).filePath("handed-off");
    WriteScript(QDir(bin.path()).filePath("xdg-email"), "#!/bin/sh\ntouch \"" + handedOff.toLocal8Bit() + "\"\n");
    WriteScript(QDir(bin.path()).filePath("xdg-mime"), "#!/bin/sh\nexit 0\n");  // no program for mailto links
    TPathFirst path(bin.path());
    const auto savedHook = PrintingHooks().SendEmailViaMailClient;

    const QString asked = QStringLiteral("Attempting to Email 1 selected tickets");
    const struct {
        const char* Name;
        bool ViaMailProgram;
        bool Asked;
        QString Told;
    } cases[] = {
        {"mail program, none on this computer", true, false,
         "Error sending E-mail (3).\r\rNothing was sent: no mail program is set up on this computer.\r\rSet up a mail program, or "
         "send by SMTP: on the Logon Screen under Connection set \"Send Email via MS Outlook < 2010 or alike\" to \"No\" "
         "and fill in \"Outgoing Mail (SMTP) Server\" and \"SMTP Your Email Address\"."},
        {"SMTP, no server", false, true, "Outgoing Mail (SMTP) Server name\r\runder Connection on Logon Screen is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Boxes.reset();  // the recorder in place gives the hook back when it goes
        Boxes = std::make_unique<TMessageBoxRecorder>("Yes");
        PrintingHooks().SendEmailViaMailClient = [via = c.ViaMailProgram] { return via; };
        TDeskFrame* desk = Open("AT");
        ASSERT_TRUE(desk);
        ListReprints(desk);
        ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1012, {}));
        desk->DBGridReprint()->SelectRecord();
        PressPrintInEveryPreview();
        PrintMode = 2;
        desk->RMB_Execute();
        PrintMode = 0;
        Presser.stop();
        EXPECT_EQ(BoxTexts().contains(asked), c.Asked) << BoxTexts().join(" / ").toStdString();
        EXPECT_TRUE(BoxTexts().contains(c.Told)) << BoxTexts().join(" / ").toStdString();
        EXPECT_FALSE(QFileInfo::exists(handedOff)) << "handed to no program";
        EXPECT_TRUE(PdfsWritten().isEmpty()) << "no copy left behind: " << PdfsWritten().join(", ").toStdString();
    }
    PrintingHooks().SendEmailViaMailClient = savedHook;
}

// The preview of a pick list that the print will post shows the list's id and job
// number that the post gives, as the printed list does, on every desk with lists.
TEST_F(PrintRoad, APickListPreviewShowsTheNumberThePrintGives)
{
    // A transfer order as a clerk leaves it: typed, its destination and one line chosen.
    constexpr int transfer = 880001;
    AsOwner(QString("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, "
                             "MUD_UNIQUENUM, MUD_NAME, DEST_HOUSE_UNIQUENUM, ISSUEDATE, USER_UNIQUENUM, USER_NAME, TICKET_ID, "
                             "PURCHASEORDER, DATE_ENTERED, MUDSTOCK_UNIQUENUM, SALES_TYPE) VALUES (%1, 'SP', 'F', 'F', 'F', 1, "
                             "10, 'NORTHERN MUD LTD', 2, '2026-12-01', 1001, 'CLERK', 'XFER 1', 'PO XFER', "
                             "'2026-12-01 08:30:00', 10, 'W')")
                         .arg(transfer));
    AsOwner(QString("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, PROD_UNIQUENUM, "
                             "PRODBUY_UNIQUENUM, MUD_UNIQUENUM, MUD_NAME, MUDSTOCK_UNIQUENUM, PROD_NAME, PROD_NAME_PURCHASED, "
                             "PROD_CODE, UNITWEIGHT, WEIGHT, DEBITQUANTITY, DEBITALLOCATED, CREDITQUANTITY, CREDITALLOCATED) "
                             "VALUES (%1, 1, 1, 100, 100, 10, 'NORTHERN MUD LTD', 10, 'BARITE', 'BARITE', 'BAR40', 40, 120, "
                             "0, 0, 3, 3)")
                         .arg(transfer));
    const struct {
        const char* Code;
        int Ticket;
        const char* Prefix;  // of the list's id
        const char* Job;     // before the job number on the list
    } cases[] = {
        {"SP", transfer, "S/L", "TRANS "},
        {"DP", 1004, "P/L", "REF: JOB "},
        {"CP", 1007, "C/L", "REF: CREDIT "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Code);
        const int job = Scalar("SELECT COALESCE(JOBNO, 0) FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 1").toInt() + 1;
        const QString listId = c.Prefix + QString::asprintf("%6.6d", job);
        const QString jobText = c.Job + QString::asprintf("%6.6d", job);
        const QString typed = TicketId(c.Ticket);
        TDeskFrame* desk = OnTicket(c.Code, c.Ticket);
        ASSERT_TRUE(desk) << BoxTexts().join(" / ").toStdString();
        const QString pdf = Dir.filePath(QString("%1-list.pdf").arg(c.Code));
        PreviewTexts.clear();
        Boxes->SetAnswer("Yes");
        Dialog(pdf);
        PressPrintInEveryPreview();
        desk->BtPrintClick();
        QCoreApplication::processEvents();
        Presser.stop();
        Boxes->SetAnswer(QString());
        ASSERT_EQ(TicketId(c.Ticket), listId) << BoxTexts().join(" / ").toStdString();
        ASSERT_EQ(PreviewTexts.size(), 1);
        // The desk names the written file after the list.
        const QString printed = qvn::pdf::PdfPageTexts(Session->LastReportFileName).join("\n");
        ASSERT_FALSE(printed.isEmpty()) << Session->LastReportFileName.toStdString();
        for (const QString& want : {listId, jobText}) {
            EXPECT_TRUE(PreviewTexts[0].contains(want)) << want.toStdString() << "\n" << PreviewTexts[0].toStdString();
            EXPECT_TRUE(printed.contains(want)) << want.toStdString() << "\n" << printed.toStdString();
        }
        EXPECT_FALSE(PreviewTexts[0].contains(typed)) << typed.toStdString() << "\n" << PreviewTexts[0].toStdString();
        // Nor a job number that is not given yet ("JOB 000000" beside the right one).
        EXPECT_FALSE(PreviewTexts[0].contains("000000")) << PreviewTexts[0].toStdString();
    }
}
