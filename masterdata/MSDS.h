#pragma once
// TFMSDS: the safety data sheets of the current mud company, one PDF each, kept zlib
// compressed in MSDS_PDF.  Files (PDFs and pictures, a picture becoming a one-page PDF)
// are imported, shown page by page, saved, printed or mailed through TFMSDS_Print, and
// assigned to the products register's current product.  Opened only by the products
// register, which creates it, runs it modally and frees it.

#include "ThinNet/ThinClientDataSet.h"
#include "app/FBase.h"
#include "platform/data/DataSource.h"
#include "platform/pdf/PDFlib.h"

#include <QStringList>
#include <functional>

class QComboBox;
class QLabel;
class QScrollArea;
class TColorSpeedButton;
class TLookupEdit;
class TPopupMenu;
class TTabSheet;
class TwwDBGrid;

/// The sheet name of an imported file: the file name without its extension, upper-cased,
/// "(1)" to "(20)" and the first " SDS" and " MSDS" removed, trimmed and cut to the
/// column's 40 bytes.  Empty when nothing is left.
QString MSDSSheetName(const QString& fileName);
/// name with every character a file name cannot hold on the systems the files travel to
/// (/ \ : * ? " < > | and control characters) left out.
QString MSDSFileNamePart(const QString& name);

class TFMSDS : public TFBase {
    Q_OBJECT
public:
    explicit TFMSDS(QWidget* owner = nullptr);
    ~TFMSDS() override;

    TThinClientDataSet ThinMSDS;
    TThinClientDataSet ThinMSDS_by_Uniquenum;
    TThinClientDataSet ThinMSDSAssignedProducts;
    TDataSource DSThinMSDS;

    TTabSheet* TabMSDS;
    QLabel* SProd_Name;
    TLookupEdit* ELookUpMSDS;
    TwwDBGrid* DBGridMSDS;
    QLabel* LMSDSDate;
    TColorSpeedButton* BtMSDSShow;
    TColorSpeedButton* BtMSDSAssign;
    TColorSpeedButton* BtShowAssignedProducts;
    TPopupMenu* PopupAssignedProducts;
    TColorSpeedButton* BtMSDSNew;
    TColorSpeedButton* BtMSDSReplace;
    TColorSpeedButton* BtMSDSSave;
    TColorSpeedButton* BtMSDSClear;
    TColorSpeedButton* BtMSDSSaveToFile;
    QScrollArea* ScrollPDF;
    QLabel* ImagePDF;
    QComboBox* CboxBtPDF_Zoom;
    TColorSpeedButton* BtPDFPrev;
    TColorSpeedButton* BtPDFNext;
    QLabel* LPDFPage;
    QLabel* LPDFSize;

    TPDFlib PDFlib;

    void FormShow() override;
    void FormClose() override;
    void BtInsertClick() override;
    void BtDeleteClick() override;
    void BtPostClick() override;
    void BtCancelClick() override;
    void BtPrintClick() override;

    void ELookUpMSDSChange();
    void DBGridMSDSRowChanged();
    void BtMSDSShowClick();
    void BtMSDSNewClick();
    void BtMSDSReplaceClick();
    void BtMSDSClearClick();
    void BtMSDSSaveToFileClick();
    void BtMSDSAssignClick();
    void BtShowAssignedProductsClick();
    void CboxBtPDF_ZoomChange();
    void BtPDFPrevClick();
    void BtPDFNextClick();

    /// Imports the files as the open dialog would hand them over (tests call it directly).
    void ImportFiles(const QStringList& files);
    /// The dpi of the chosen zoom entry: percent x 96 / 100, an empty entry 96.
    int ZoomDpi() const;
    int CurrentPage() const { return FPage; }
    int ShownKey() const { return FShownKey; }
    bool Busy() const { return FBusy; }
    /// The uncompressed PDF of the sheet on display.
    QByteArray DocumentStream() const { return FDocStream; }

    /// The largest file imported, in megabytes (settings value "MSDS MAX FILE MB", default 50).
    static int MaxImportMB();
    /// The largest sheet a stored MSDS_PDF may inflate to.
    static inline qint64 MaxSheetBytes = 256LL * 1024 * 1024;

    // The dialogs, which tests replace to answer as a user would.
    static inline std::function<QStringList(QWidget* owner, const QString& title, const QString& filter,
                                            const QString& folder)> OpenFilesDialog;
    static inline std::function<QString(QWidget* owner, const QString& title, const QString& fileName,
                                        const QString& folder)> SaveFileDialog;
    /// Asks "PDF Security" / "Password:"; false when cancelled.
    static inline std::function<bool(QString& password)> AskPassword;

private:
    void SetActionButtons();
    void EmptyViewer();
    void ShowSheet(bool force);
    bool OpenAndShowDocument();
    void RenderPage();
    void FileImport();
    bool StoreDocument();
    void FillAssignedProducts(bool popUp);
    void ImportFailed(const QString& text);
    bool Pending();
    int SheetKey();

    QByteArray FDocStream;
    QString FPassword;
    QString FSheetName;
    QString FFileExt;
    bool FReplaceMode = false;
    int FShownKey = 0;
    int FPage = 1;
    bool FBusy = false;
    QString FLastLookup;
};

/// The instance the products register shows (nullptr while none is open).
extern TFMSDS* FMSDS;

/// Opens a stored sheet: "PDF Security" / "Password:" when it needs one.  True when lib
/// holds a readable document (shared with the ticket sheets' window).
bool OpenSheetDocument(TPDFlib& lib, const QByteArray& pdf, const QString& password);
/// A stored MSDS_PDF inflated; empty when it is not a zlib stream or inflates beyond
/// TFMSDS::MaxSheetBytes.
QByteArray InflateSheet(const QByteArray& stored);
