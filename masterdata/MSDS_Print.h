#pragma once
// TFMSDS_Print: picks safety data sheets and prints or mails them one at a time.  From a
// ticket (PrintTicketMSDS) the list is filled from the data module's ThinMSDSheets at show;
// the MSDS register adds its one checked sheet before showing.  Run with exec(); Exit and
// Escape end it with result 1, and it closes itself once every chosen sheet is done.

#include "ThinNet/ThinClientDataSet.h"
#include "platform/pdf/PDFlib.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPrinter;
class TCheckListBox;
class TColorSpeedButton;

class TFMSDS_Print : public QDialog {
    Q_OBJECT
public:
    explicit TFMSDS_Print(QWidget* owner = nullptr);
    ~TFMSDS_Print() override;

    TThinClientDataSet ThinMSDS_pdf;
    QLabel* LMSDS_Print;
    TCheckListBox* CheckListMSDS;
    TColorSpeedButton* BtSelectAll;
    TColorSpeedButton* BtClearAll;
    TColorSpeedButton* BtPrintSheets;
    TColorSpeedButton* BtEmailSheets;
    TColorSpeedButton* BtExit;

    TPDFlib PDFlib;

    void FormShow();
    void BtSelectAllClick();
    void BtClearAllClick();
    void BtPrintSheetsClick();
    void BtEmailSheetsClick();
    void BtExitClick();

    /// The file a sheet is mailed as: "QVN_MSDS <name>.PDF" in folder, only the file
    /// name upper-cased.
    static QString MailFileName(const QString& folder, const QString& sheetName);
    /// The mail body: the comment lines (at most 255 characters, then CR LF), the subject,
    /// CR LF and "by Tallyvane " + yearText.
    static QString MailBody(const QStringList& comments, const QString& subject, const QString& yearText);

    /// The print dialog: printer and page range (from..to preset to the whole document);
    /// false when cancelled.  Tests replace it to answer as a user would.
    static inline std::function<bool(QWidget* owner, QPrinter& printer, int& fromPage, int& toPage)> ExecPrintDialog;
    /// The e-mail address dialog; true to send.  Tests replace it.
    static inline std::function<bool(QWidget* owner)> ExecEmailAddr;
    /// Sheets the last run went through and skipped, for the callers' and the tests' reading.
    QStringList Done() const { return FDone; }
    QStringList Skipped() const { return FSkipped; }

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void ProcessSheets();
    void PrintSheet(const QString& title);
    void MailSheet(const QString& name, const QString& mudName);

    bool FMailMode = false;
    QByteArray FDocStream;
    QString FPassword;
    QStringList FDone;
    QStringList FSkipped;
};
