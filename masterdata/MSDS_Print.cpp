/*
 * Runs a checklist of data sheets through one loop that either prints or mails them. The list
 * items carry a caption and a sheet key; the print and e-mail handlers set FMailMode and enter
 * ProcessSheets, which drops the unchecked items, loads each remaining sheet by its key, inflates
 * it into FDocStream and hands over to PrintSheet or MailSheet. Both of those read FDocStream, so
 * one sheet is finished before the next is loaded. The list is used up on the way and the dialog
 * then closes, so another run needs a freshly filled list.
 */
#include "masterdata/MSDS_Print.h"
#include "masterdata/EmailAddr.h"
#include "masterdata/MSDS.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FBase.h"
#include "app/FormStyling.h"
#include "app/LogoCache.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "platform/ui/CheckListBox.h"
#include "platform/ui/ColorSpeedButton.h"
#include "statements/StatementRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QVBoxLayout>

TFMSDS_Print::TFMSDS_Print(QWidget* owner) : QDialog(owner)
{
    setObjectName("FMSDS_Print");
    setWindowTitle(QStringLiteral(" MSDS Print"));
    ThinMSDS_pdf.Name = QStringLiteral("ThinMSDS_pdf");
    ThinMSDS_pdf.SetSQLText(StatementText(QStringLiteral("ThinMSDS_pdf")));
    // The PDF has to arrive with the row, because ProcessSheets reads MSDS_PDF straight after
    // opening the query.
    ThinMSDS_pdf.SQLOptions = SelectOptionBit(soFetchBlobs);
    ThinMSDS_pdf.ReadOnly = true;
    if (DM) ThinMSDS_pdf.SetThinClientSocket(DM->ThinQuery.ThinClientSocket());

    auto* top = new QVBoxLayout(this);
    LMSDS_Print = new QLabel(this);
    LMSDS_Print->setObjectName("LMSDS_Print");
    top->addWidget(LMSDS_Print);
    CheckListMSDS = new TCheckListBox(this);
    CheckListMSDS->setObjectName("CheckListMSDS");
    CheckListMSDS->SetTabWidth(180);
    top->addWidget(CheckListMSDS, 1);
    auto* buttons = new QHBoxLayout;
    // The handler comes in as a member function pointer, so one lambda builds and connects every
    // button; the order of the calls below is their order from left to right.
    auto make = [this, buttons](const char* name, const QString& caption, void (TFMSDS_Print::*handler)()) {
        auto* b = new TColorSpeedButton(this);
        b->setObjectName(QLatin1String(name));
        b->SetCaption(caption);
        b->setFixedSize(100, 26);
        buttons->addWidget(b);
        connect(b, &TColorSpeedButton::clicked, this, [this, handler] { (this->*handler)(); });
        return b;
    };
    BtSelectAll = make("BtSelectAll", QStringLiteral("Select All"), &TFMSDS_Print::BtSelectAllClick);
    BtClearAll = make("BtClearAll", QStringLiteral("Clear All"), &TFMSDS_Print::BtClearAllClick);
    BtPrintSheets = make("BtPrintSheets", QStringLiteral("Print Sheets"), &TFMSDS_Print::BtPrintSheetsClick);
    BtEmailSheets = make("BtEmailSheets", QStringLiteral("Email Sheets"), &TFMSDS_Print::BtEmailSheetsClick);
    BtExit = make("BtExit", QStringLiteral("Exit"), &TFMSDS_Print::BtExitClick);
    top->addLayout(buttons);
    resize(560, 420);
    // A zoom of zero or less counts as 100 percent. Scaling comes last, when all the controls
    // exist.
    ScaleFormByZoom(this, ScreenZoom > 0 ? ScreenZoom : 100);
}

TFMSDS_Print::~TFMSDS_Print() = default;

void TFMSDS_Print::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormShow();
}

void TFMSDS_Print::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        BtExitClick();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFMSDS_Print::FormShow()
{
    try {
        for (TColorSpeedButton* b : findChildren<TColorSpeedButton*>()) ApplyButtonStyle(b);
        // Fills the list only while it is empty: a sheet the caller added beforehand stays the
        // only entry, and a second show does not add the ticket's products twice.
        if (CheckListMSDS->Count() == 0 && DM) {
            TThinClientDataSet& sheets = DM->ThinMSDSheets;
            LMSDS_Print->setText(QStringLiteral("Select Products from Ticket: ") + FieldText(sheets, "TICKET_ID"));
            if (sheets.Active()) {
                for (sheets.First(); !sheets.Eof(); sheets.Next()) {
                    const int at = CheckListMSDS->AddItem(FieldText(sheets, "PROD_NAME"), FieldInt(sheets, "MSDS_UNIQUENUM"));
                    // A product without a sheet stays visible but disabled, so Select All passes
                    // over it.
                    CheckListMSDS->SetItemEnabled(at, FieldText(sheets, "HAS_SHEET") == QLatin1String("T"));
                }
            }
        }
    } catch (...) {
    }
}

void TFMSDS_Print::BtSelectAllClick()
{
    for (int i = 0; i < CheckListMSDS->Count(); ++i)
        if (CheckListMSDS->ItemEnabled(i)) CheckListMSDS->SetChecked(i, true);
}

void TFMSDS_Print::BtClearAllClick()
{
    for (int i = 0; i < CheckListMSDS->Count(); ++i)
        if (CheckListMSDS->ItemEnabled(i)) CheckListMSDS->SetChecked(i, false);
}

void TFMSDS_Print::BtExitClick() { done(1); }

void TFMSDS_Print::BtPrintSheetsClick()
{
    FMailMode = false;
    try {
        ProcessSheets();
    } catch (...) {
    }
}

void TFMSDS_Print::BtEmailSheetsClick()
{
    FMailMode = true;
    try {
        bool send = false;
        if (ExecEmailAddr) {
            send = ExecEmailAddr(this);
        } else {
            // The address dialog frees itself when it closes.
            QPointer<TFEmailAddr> address = new TFEmailAddr(this);
            // Any other result leaves send false; the list is then untouched and the user can
            // choose again.
            send = address->exec() == QDialog::Accepted;
        }
        if (send) ProcessSheets();
    } catch (...) {
    }
}

QString TFMSDS_Print::MailFileName(const QString& folder, const QString& sheetName)
{
    // MailSheet later strips exactly this prefix and the upper-case ".PDF" to build the display
    // name, so the two must change together. The sheet "Bar/ite" gives "QVN_MSDS BARITE.PDF".
    const QString file = (QStringLiteral("QVN_MSDS ") + MSDSFileNamePart(sheetName) + QStringLiteral(".pdf")).toUpper();
    return QDir(folder).filePath(file);
}

QString TFMSDS_Print::MailBody(const QStringList& comments, const QString& subject, const QString& yearText)
{
    QString body;
    // The limit covers the joined text, line breaks included: two comments of 200 characters join
    // to 402, and the second keeps 53 of its own. The closing CR LF is added after the cut, so the
    // subject still starts on a new line.
    if (!comments.isEmpty()) body = comments.join(QStringLiteral("\r\n")).left(255) + QStringLiteral("\r\n");
    return body + subject + QStringLiteral("\r\n") + QStringLiteral("by Tallyvane ") + yearText;
}

void TFMSDS_Print::ProcessSheets()
{
    // Cleared before the empty check, so Done and Skipped never show the results of an earlier
    // run.
    FDone.clear();
    FSkipped.clear();
    if (CheckListMSDS->Count() == 0) return;
    try {
        // Goes backwards because taking out an item shifts those after it. takeItem gives up
        // ownership, hence the delete. With nothing checked the list ends up empty and the dialog
        // simply closes.
        for (int i = CheckListMSDS->Count() - 1; i >= 0; --i)
            if (!CheckListMSDS->Checked(i)) delete CheckListMSDS->takeItem(i);
        while (CheckListMSDS->Count() > 0) {
            const QString caption = CheckListMSDS->Items(0);
            const int key = CheckListMSDS->Objects(0).toInt();
            bool usable = false;
            try {
                // The order matters: the fields are read only once the query is open and has a
                // row. An unknown key, a size of 0 or a null blob makes the sheet unusable.
                usable = ThinOpen(&ThinMSDS_pdf, {key}) && HasRow(&ThinMSDS_pdf) &&
                         FieldInt(ThinMSDS_pdf, "MSDS_SIZE") != 0 &&
                         !ThinMSDS_pdf.IsBlobNull(ThinMSDS_pdf.FieldByName(QStringLiteral("MSDS_PDF")));
                if (usable) {
                    FDocStream = InflateSheet(ThinMSDS_pdf.GetBlobData(ThinMSDS_pdf.FieldByName(QStringLiteral("MSDS_PDF"))));
                    // InflateSheet answers with an empty array for data it cannot inflate or that
                    // grows too large, and such a sheet is skipped too.
                    usable = !FDocStream.isEmpty();
                }
            } catch (...) {
                // A failure while loading costs only this sheet; the loop goes on with the next.
                usable = false;
            }
            if (usable) {
                const QString name = FieldText(ThinMSDS_pdf, "MSDS_PROD_NAME").trimmed();
                try {
                    if (FMailMode) MailSheet(name, FieldText(ThinMSDS_pdf, "MUD_NAME").trimmed());
                    else PrintSheet(name + QStringLiteral(" MSDS Sheet"));
                } catch (...) {
                }
                // Done means gone through, not delivered: a cancelled print dialog or a failed
                // mail is listed here as well.
                FDone << caption;
            } else {
                FSkipped << caption;
            }
            // Taking the first item out is what moves the loop forward, so it has to happen for
            // usable and skipped sheets alike.
            delete CheckListMSDS->takeItem(0);
        }
    } catch (...) {
    }
    raise();
    // The same result as Exit, so a caller learns what happened from Done and Skipped, not from
    // the return of exec.
    done(1);
}

void TFMSDS_Print::PrintSheet(const QString& title)
{
    // A document that cannot be opened ends this sheet without a print dialog.
    if (!OpenSheetDocument(PDFlib, FDocStream, FPassword)) return;
    const int count = PDFlib.PageCount();
    QPrinter printer;
    int from = 1;
    int to = count;
    bool ok = false;
    if (ExecPrintDialog) {
        ok = ExecPrintDialog(this, printer, from, to);
    } else {
        // The whole document is preset as the page range, so accepting the dialog unchanged prints
        // pages 1 to count.
        printer.setFromTo(1, count);
        QPrintDialog dialog(&printer, this);
        dialog.setOptions(QAbstractPrintDialog::PrintPageRange);
        dialog.setMinMax(1, count);
        dialog.setFromTo(1, count);
        dialog.setPrintRange(QAbstractPrintDialog::PageRange);
        ok = dialog.exec() == QDialog::Accepted;
        // With any other choice than a page range, from and to keep their starting values 1 and
        // count.
        if (ok && dialog.printRange() == QAbstractPrintDialog::PageRange) {
            from = dialog.fromPage();
            to = dialog.toPage();
        }
    }
    if (!ok) return;
    PDFlib.PrintDocument(printer.printerName(), from, to, PDFlib.PrintOptions(0, 1, title));
}

void TFMSDS_Print::MailSheet(const QString& name, const QString& mudName)
{
    TQVN_Session& s = QVN_Login();
    const QString path = MailFileName(GetLogoFileDir(), name);
    QFile file(path);
    // A short write counts as a failure just like a failed open; the partial file is removed so
    // that it cannot be mailed.
    if (!file.open(QIODevice::WriteOnly) || file.write(FDocStream) != FDocStream.size()) {
        file.close();
        QFile::remove(path);
        return;
    }
    // Closing flushes the data, so the file is complete on disk before its path is handed to the
    // mail program.
    file.close();
    // Turns the file name back into a readable title: "QVN_MSDS BARITE.PDF" becomes "BARITE MSDS",
    // and with the mud name "North" the display text is "North's BARITE MSDS".
    QString shown = QFileInfo(path).fileName();
    shown.remove(QStringLiteral("QVN_MSDS "));
    shown.replace(QStringLiteral(".PDF"), QStringLiteral(" MSDS"));
    const QString display = mudName + QStringLiteral("'s ") + shown;
    const QString to = ReadRegistryString(QStringLiteral("Email_Address")).trimmed();
    const QString subject = QStringLiteral("Find attached a copy of ") + display;
    // The hook may be unset; the list is then empty and the body starts with the subject.
    const QStringList comments = PrintingHooks().EmailComments ? PrintingHooks().EmailComments() : QStringList();
    const QString body = MailBody(comments, subject, s.ProductYearText);
    s.EmailParams = {QStringLiteral("to=") + to, QStringLiteral("subject=") + subject, QStringLiteral("body=") + body,
                     QStringLiteral("attachment0=") + path};
    const int result = SendMailViaMapi(subject, body, path, QString(), QString::fromLatin1(TechSupportAddress), QString(), to);
    // A started hand-off keeps the file until the program ends: the mail program reads it later.
    if (result != 0) QFile::remove(path);
}
