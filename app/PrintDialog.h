#pragma once
// The print dialog of every print: printer, page range, copies, odd/even pages, background
// printing and print to a PDF, XLS or picture file.  It hands the chosen printer and device to the session, so that
// the following tickets of a batch print alike, and its Cancel stops a batch.

#include <QDialog>
#include <QImage>
#include <QHash>
#include <QList>
#include <QPrinterInfo>
#include <QStringList>
#include <functional>

#include "platform/report/Report.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;
class TColorSpeedButton;

class TppPrintDialog : public QDialog {
    Q_OBJECT
public:
    explicit TppPrintDialog(QWidget* parent = nullptr);

    // ---- What the engine gives before Activate ----
    qvn::report::TppReport* Report = nullptr;
    /// The printer setup and page request; on OK it holds the dialog's choices.
    qvn::report::TppPrintRequest Request;
    /// "Printer" or a file device ("PDFFile", "XLSReport", "PNGFile"...); on OK the device to print to.
    QString DeviceType = "Printer";
    bool AllowPrintToFile = true;
    /// The page shown in the preview ("Current page") and the last page (0: unknown).
    int CurrentPage = 1;
    int LastPage = 0;

    /// Fills the controls from the inputs above (printers, page request, copies, file).
    void Activate();

    // ---- Controls ----
    QGroupBox* GrpPrinter;
    QLabel* lblName;
    QComboBox* cbxPrinters;
    TColorSpeedButton* btnPrinterProperties;
    QLabel* lblType;
    QLabel* lblLocation;
    QLabel* lblNoPrinters;
    QGroupBox* GrpPageRange;
    QRadioButton* rdbAll;
    QRadioButton* rdbCurrentPage;
    QRadioButton* rdbPages;
    QLineEdit* edtPageRange;
    QLabel* lblPageRangeDescription;
    QGroupBox* GrpCopies;
    QLineEdit* edtCopies;
    QToolButton* udCopiesUp;
    QToolButton* udCopiesDown;
    QCheckBox* cbxCollate;
    QLabel* lblCollate;
    QLabel* imgCollation;
    QLabel* lblPrintWhat;
    QComboBox* cbxPrintWhat;
    QGroupBox* GrpBackGroundPrinting;
    QCheckBox* cbxBackgroundPrinting;
    QGroupBox* GrpPrintToFile;
    QCheckBox* cbxPrintToFile;
    QComboBox* cbxPrintToFileTypes;
    QLineEdit* edtPrintToFileName;
    TColorSpeedButton* spbPrintToFile;
    QFrame* pnlBottom;
    TColorSpeedButton* btnOK;
    TColorSpeedButton* btnCancel;

    // ---- Handlers (a user's click calls the same) ----
    void cbxPrintersChange();
    void btnPrinterPropertiesClick();
    void cbxCollateClick();
    void CopiesUp();
    void CopiesDown();
    void edtCopiesExit();
    void edtPageRangeChange();
    void rdbAllClick();
    void rdbCurrentPageClick();
    void rdbPagesClick();
    void cbxPrintToFileClick();
    void cbxPrintToFileTypesChange();
    void cbxBackgroundPrintingClick();
    void spbPrintToFileClick();
    void btnOKClick();
    void btnCancelClick();

    /// The printer the dialog prints to ("Default" is the system's default printer).
    QString PrinterName() const;

    /// Page numbers of a range text ("1,3,5-12"), in order: a number that is empty, not a
    /// number, below 1 or past lastPage (when known) is left out, a reversed range too.
    static QList<int> ParsePageRange(const QString& text, int lastPage);
    /// The page list as the range edit shows it: a run as "from-to", else "1,3,7".
    static QString PageRangeText(const QList<int>& pages);
    /// The two collation pictures, 102 x 53: collated (1 2 3, 1 2 3) and not (1 1, 2 2, 3 3).
    static QImage CollationPicture(bool collated);

    /// The installed printers (without "Default"); tests replace it.
    static std::function<QStringList()>& InstalledPrinters();
    /// The engine's print dialog: shows the dialog modally and fills the request; false
    /// when cancelled.
    static bool Execute(qvn::report::TppReport* report, qvn::report::TppPrintRequest& request);
    /// Tests answer the dialog in place of a user; returns the previous hook.
    using TExecuteHook = std::function<void(TppPrintDialog& dialog)>;
    static TExecuteHook SetExecuteHook(TExecuteHook hook);

private:
    void RefreshTypeLabel();
    void SyncFileControls();
    bool PrinterCanPrint(const QString& name) const;
    bool FNoPrinters = false;
    /// The printers as asked when the dialog opened, by the names listed.
    QHash<QString, QPrinterInfo> FPrinterInfos;
};
