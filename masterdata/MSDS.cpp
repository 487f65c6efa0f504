/*
 * Keeps a list of MSDS sheets as compressed PDFs in a database table and lets the user import,
 * view, save, assign, delete and print them. For viewing, ShowSheet fetches the current row's blob
 * through a second query by key, inflates it into FDocStream and opens it in PDFlib, from which
 * RenderPage draws. Importing runs the other way: ImportFiles loads or builds a PDF in PDFlib, and
 * StoreDocument serialises, deflates and posts it. FShownKey ties the viewer to a row, FBusy
 * blocks re-entry during a read or store, and blob fetching on ThinMSDS is switched on before a
 * blob is changed.
 */
#include "masterdata/MSDS.h"
#include "masterdata/MSDS_Print.h"

#include "app/CenteredDialogs.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/ui/CheckListBox.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/InputBox.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PopupMenu.h"
#include "platform/zlib/ZlibStream.h"
#include "statements/StatementRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

TFMSDS* FMSDS = nullptr;

namespace {

const QString CR = QStringLiteral("\r");
const QStringList PictureExtensions = {"jpg", "jpeg", "gif", "bmp", "png", "wmf", "emf", "tiff"};
// Counted in UTF-8 bytes, not characters: forty letters of two bytes each take 80 bytes and are
// cut to twenty.
constexpr int MSDSNameBytes = 40;

/// The busy flag for the length of a read or a store, cleared on every way out.
class TBusy {
public:
    // The guard does not nest: its destructor writes false, not the earlier value, so the flag has
    // to be tested before a guard is made.
    explicit TBusy(bool& flag) : FFlag(flag) { FFlag = true; }
    ~TBusy() { FFlag = false; }
    // A copy would clear the flag at its own end while the first guard was still in force.
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

private:
    bool& FFlag;
};

/// Hourglass and wait state, ended on every way out.
class THourglass {
public:
    THourglass()
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        BeginWait();
    }
    // Undone in reverse order. Qt keeps override cursors on a stack, so each one set needs exactly
    // one restore, also when an exception leaves the block.
    ~THourglass()
    {
        EndWait();
        QApplication::restoreOverrideCursor();
    }
    THourglass(const THourglass&) = delete;
    THourglass& operator=(const THourglass&) = delete;
};

/// text cut to at most bytes of UTF-8, never inside a character.
QString CutToBytes(const QString& text, int bytes)
{
    QString out = text;
    // Encodes again after every cut, because the byte length does not follow from the character
    // count. With a limit of 2, "AÉ" is 3 bytes, loses the É and ends as "A".
    while (out.toUtf8().size() > bytes) {
        out.chop(1);
        // A character outside the basic plane takes two QChars. chop(1) removes the low half, and
        // the high half left alone would not be valid text, so it goes too.
        if (!out.isEmpty() && out.back().isHighSurrogate()) out.chop(1);
    }
    return out;
}

// Every result other than mrYes counts as a refusal.
bool AskYes(const QString& text) { return ShowMessageBox(text, mtConfirmation, mbYes | mbNo) == mrYes; }

QString WithPdfExtension(const QString& name)
{
    // "SHEET.PDF" stays as it is, while "Barite 4.1" becomes "Barite 4.1.pdf": a dot in the name
    // is not taken for an extension.
    return name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? name : name + QStringLiteral(".pdf");
}

}  // namespace

// Turns a file name into the sheet name that ImportFiles compares and StoreDocument writes.
// "Barite (3) SDS.pdf" loses ".pdf", becomes "BARITE (3) SDS", loses "(3)" and then " SDS", and is
// trimmed to "BARITE". The result can be empty, as for "(1).pdf"; BeforePost then refuses the row.
QString MSDSSheetName(const QString& fileName)
{
    const QFileInfo info(fileName);
    QString name = info.fileName();
    // suffix() is the text after the last dot, so "Barite 4.1.pdf" gives "pdf" and the name keeps
    // its 4.1.
    const QString suffix = info.suffix();
    if (!suffix.isEmpty()) {
        const qsizetype at = name.indexOf(u'.' + suffix, 0, Qt::CaseInsensitive);
        if (at >= 0) name.remove(at, suffix.size() + 1);
    }
    name = name.toUpper();
    // Copy numbers from (1) to (20) are dropped wherever they stand; "(21)" remains part of the
    // name.
    for (int i = 1; i <= 20; ++i) name.remove(QStringLiteral("(%1)").arg(i));
    // Both tags are needed: " SDS" with its leading space does not occur inside " MSDS".
    for (const QString& tag : {QStringLiteral(" SDS"), QStringLiteral(" MSDS")}) {
        const qsizetype at = name.indexOf(tag, 0, Qt::CaseInsensitive);
        if (at >= 0) name.remove(at, tag.size());
    }
    // Cleaned before any comparison: "BARITE (3)" is BARITE, not "BARITE ".
    name.remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")));
    // Trimmed a second time because the cut can fall just behind a space, and a trailing space
    // would make equal names differ.
    return CutToBytes(name.trimmed(), MSDSNameBytes).trimmed();
}

// Drops the characters Windows forbids in file names instead of replacing them: "MUD 50/50: A"
// becomes "MUD 5050 A".
QString MSDSFileNamePart(const QString& name)
{
    QString out = name;
    out.remove(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f\\x7f]")));
    return out.trimmed();
}

// Undoes the Deflate of StoreDocument, with MaxSheetBytes passed as the limit. A decompression
// error comes back as an empty array, which OpenSheetDocument refuses, so a damaged blob ends in a
// message and not in an exception.
QByteArray InflateSheet(const QByteArray& stored)
{
    try {
        return qvn::zlib::Inflate(stored, TFMSDS::MaxSheetBytes);
    } catch (const qvn::zlib::EZlibError&) {
        return {};
    }
}

// On success the document stays loaded in lib, unlocked if it was encrypted, and has at least one
// page. False covers empty bytes, a failed load, a cancelled or wrong password and a document
// without pages.
bool OpenSheetDocument(TPDFlib& lib, const QByteArray& pdf, const QString& password)
{
    if (pdf.isEmpty() || lib.LoadFromString(pdf, password) != 1) return false;
    if (lib.EncryptionStatus() == 1) {
        // The empty password is tried first, so the user is asked only if that is not accepted.
        // Code 0 passes here but not after a typed password.
        const int code = lib.SecurityCheck(QString());
        if (code == 0 || code == 1 || code == 2 || code == 5) {
            lib.Unlock();
        } else {
            QString typed;
            // When AskPassword is set it takes the dialog's place; in both cases false means the
            // user gave no password.
            const bool ok = TFMSDS::AskPassword ? TFMSDS::AskPassword(typed)
                                                : InputQuery(QStringLiteral("PDF Security"), QStringLiteral("Password:"), typed);
            if (!ok) return false;
            const int again = lib.SecurityCheck(typed);
            if (again != 1 && again != 2 && again != 5) return false;
            lib.Unlock();
        }
    }
    return lib.PageCount() > 0;
}

// Built in order of dependence: datasets before the source and controls that show them, widgets
// before the handlers that touch them, and the stored zoom last.
TFMSDS::TFMSDS(QWidget* owner) : TFBase(QStringLiteral("FMSDS"), owner)
{
    setWindowTitle(QStringLiteral("MSDS"));
    BtName->SetCaption(QStringLiteral("MSDS"));
    // Without DM the form can still be built, but its datasets get no connection.
    TThinClientSocket* socket = DM ? DM->ThinQuery.ThinClientSocket() : nullptr;
    ThinMSDS.Name = QStringLiteral("ThinMSDS");
    ThinMSDS.SetSQLText(StatementText(QStringLiteral("ThinMSDS")));
    // With cached updates a posted row waits in the dataset until it is saved or cancelled. That
    // is why so many handlers first ask Pending() or MsgNeedToPost().
    ThinMSDS.SetUpdateMethod(umCached);
    ThinMSDS.UpdateTableName = QStringLiteral("MSDS");
    ThinMSDS.PrimeFields = {QStringLiteral("MSDS_UNIQUENUM"), QStringLiteral("MUD_UNIQUENUM")};
    // A new row gets its key and the current mud before any other field is filled. Without DM the
    // key is 0, which the rest of the form reads as no sheet.
    ThinMSDS.AfterInsert = [](TDataSet* ds) {
        ds->FieldByName(QStringLiteral("MSDS_UNIQUENUM"))->SetAsInteger(DM ? DM->UniqueNum() : 0);
        ds->FieldByName(QStringLiteral("MUD_UNIQUENUM"))->SetAsInteger(QVN_Login().CurrentMudUniqueNum);
    };
    // Last gate for the name, whether it comes from an import or from an edit in the grid. A blank
    // name cancels the row and aborts the post; StoreDocument catches that EAbort and returns
    // false.
    ThinMSDS.BeforePost = [this](TDataSet* ds) {
        TField* name = ds->FieldByName(QStringLiteral("MSDS_PROD_NAME"));
        name->SetAsString(name->AsString().trimmed());
        if (name->AsString().isEmpty()) {
            ShowMessageBox(QStringLiteral("MSDS Sheet Name missing"), mtError, mbRetry);
            CancelAndAbort(&ThinMSDS);
        }
    };
    // After an SQL error the list is read again, so that it shows what the server holds and not
    // the refused change.
    ThinMSDS.AfterPost = [this](TDataSet*) {
        if (SQLErrorRaised) ThinMSDS.ReopenKeepPosition();
    };
    // The one dataset here that is edited; the two set up below are read-only and have nothing to
    // post.
    ClientDataSets.Add(&ThinMSDS);
    ThinMSDS_by_Uniquenum.Name = QStringLiteral("ThinMSDS_by_Uniquenum");
    ThinMSDS_by_Uniquenum.SetSQLText(StatementText(QStringLiteral("ThinMSDS_by_Uniquenum")));
    ThinMSDS_by_Uniquenum.ReadOnly = true;
    ThinMSDSAssignedProducts.Name = QStringLiteral("ThinMSDSAssignedProducts");
    ThinMSDSAssignedProducts.SetSQLText(
        StatementText(QStringLiteral("ThinMSDSAssignedProducts")));
    ThinMSDSAssignedProducts.ReadOnly = true;
    for (TThinClientDataSet* ds : {&ThinMSDS, &ThinMSDS_by_Uniquenum, &ThinMSDSAssignedProducts})
        if (socket) ds->SetThinClientSocket(socket);
    DSThinMSDS.SetDataSet(&ThinMSDS);

    TabMSDS = PageControl->AddPage(QStringLiteral("MSDS"));
    TabMSDS->setObjectName("TabMSDS");
    auto* columns = new QHBoxLayout(TabMSDS);

    // The list side: product, lookup, grid, date, the sheet's buttons.
    auto* listSide = new QVBoxLayout;
    SProd_Name = new QLabel(TabMSDS);
    SProd_Name->setObjectName("SProd_Name");
    listSide->addWidget(SProd_Name);
    auto* lookupRow = new QHBoxLayout;
    auto* lookupLabel = new QLabel(QStringLiteral("LookUp"), TabMSDS);
    ELookUpMSDS = new TLookupEdit(TabMSDS);
    ELookUpMSDS->setObjectName("ELookUpMSDS");
    lookupRow->addWidget(lookupLabel);
    lookupRow->addWidget(ELookUpMSDS, 1);
    listSide->addLayout(lookupRow);
    DBGridMSDS = new TwwDBGrid(TabMSDS);
    DBGridMSDS->setObjectName("DBGridMSDS");
    DBGridMSDS->SetDataSource(&DSThinMSDS);
    // Field, width and title are separated by tabs, and the tilde breaks the title into two lines.
    // The width of 40 matches MSDSNameBytes.
    DBGridMSDS->SetSelected({QStringLiteral("MSDS_PROD_NAME\t40\tMSDS Sheet~Names")});
    listSide->addWidget(DBGridMSDS, 1);
    auto* dateEdit = new TDBEdit(TabMSDS);
    dateEdit->setObjectName("DBMSDSDate");
    dateEdit->SetDataSource(&DSThinMSDS);
    dateEdit->SetDataField(QStringLiteral("MSDS_DATE"));
    dateEdit->SetReadOnlyData(true);
    LMSDSDate = new QLabel(QStringLiteral("Date"), TabMSDS);
    LMSDSDate->setObjectName("LMSDSDate");
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(LMSDSDate);
    dateRow->addWidget(dateEdit, 1);
    listSide->addLayout(dateRow);
    // Sizes at 100 %: the form scales them, with its font, to the screen zoom when it shows.
    auto makeButton = [this](const char* name, const QString& caption, int width) {
        auto* b = new TColorSpeedButton(TabMSDS);
        b->setObjectName(QLatin1String(name));
        b->SetCaption(caption);
        b->setFixedSize(width, 26);
        return b;
    };
    BtMSDSShow = makeButton("BtMSDSShow", QStringLiteral("Show MSDS "), 150);
    BtMSDSAssign = makeButton("BtMSDSAssign", QStringLiteral("Assign MSDS to"), 150);
    BtShowAssignedProducts = makeButton("BtShowAssignedProducts", QStringLiteral("Show Assigned Products"), 150);
    for (TColorSpeedButton* b : {BtMSDSShow, BtMSDSAssign, BtShowAssignedProducts}) listSide->addWidget(b);
    // The list keeps the buttons' width when they hide (a sheet without a document, or no
    // sheet at all): the column would shrink to a sliver that cuts every sheet name.
    DBGridMSDS->setMinimumWidth(150);
    PopupAssignedProducts = new TPopupMenu(this);
    PopupAssignedProducts->setObjectName("PopupAssignedProducts");
    columns->addLayout(listSide, 0);

    // The viewer side: action buttons, the page, zoom and page buttons.
    auto* viewSide = new QVBoxLayout;
    auto* actions = new QHBoxLayout;
    BtMSDSNew = makeButton("BtMSDSNew", QStringLiteral("New MSDS"), 100);
    BtMSDSReplace = makeButton("BtMSDSReplace", QStringLiteral("Replace MSDS"), 100);
    BtMSDSSave = makeButton("BtMSDSSave", QStringLiteral("Save MSDS"), 100);
    BtMSDSClear = makeButton("BtMSDSClear", QStringLiteral("Clear MSDS"), 100);
    BtMSDSSaveToFile = makeButton("BtMSDSSaveToFile", QStringLiteral("Save to File"), 100);
    // Five buttons of 100 are wider than the viewer of the form's own width: each takes
    // its bold caption and a margin, so that all five stand beside each other whole.
    for (TColorSpeedButton* b : {BtMSDSNew, BtMSDSReplace, BtMSDSSave, BtMSDSClear, BtMSDSSaveToFile}) {
        QFont bold = b->font();
        bold.setBold(true);
        // Caption width plus 16 pixels, at most 100: a caption of 70 pixels gives a button of 86,
        // one of 90 gives 100 and not 106.
        b->setFixedWidth(std::min(100, QFontMetrics(bold).horizontalAdvance(b->Caption()) + 16));
        actions->addWidget(b);
    }
    actions->addStretch(1);
    viewSide->addLayout(actions);
    ScrollPDF = new QScrollArea(TabMSDS);
    ScrollPDF->setObjectName("ScrollPDF");
    // Made without a parent because setWidget below hands it to the scroll area, which then owns
    // it.
    ImagePDF = new QLabel;
    ImagePDF->setObjectName("ImagePDF");
    ScrollPDF->setWidget(ImagePDF);
    ScrollPDF->setBackgroundRole(QPalette::Dark);
    viewSide->addWidget(ScrollPDF, 1);
    auto* under = new QHBoxLayout;
    CboxBtPDF_Zoom = new QComboBox(TabMSDS);
    CboxBtPDF_Zoom->setObjectName("CboxBtPDF_Zoom");
    // Thirteen entries, so index i stands for 30 + 10 * i percent. The registry stores the index,
    // so a changed start or step would give stored settings another meaning.
    for (int pct = 30; pct <= 150; pct += 10) CboxBtPDF_Zoom->addItem(QStringLiteral("%1%").arg(pct));
    // Three blank entries take indexes 13 to 15. They hold no percent sign, so ZoomDpi treats them
    // as 100 %.
    for (int i = 0; i < 3; ++i) CboxBtPDF_Zoom->addItem(QString());
    BtPDFPrev = makeButton("BtPDFPrev", QStringLiteral("<"), 30);
    BtPDFNext = makeButton("BtPDFNext", QStringLiteral(">"), 30);
    LPDFPage = new QLabel(TabMSDS);
    LPDFPage->setObjectName("LPDFPage");
    LPDFSize = new QLabel(TabMSDS);
    LPDFSize->setObjectName("LPDFSize");
    under->addWidget(CboxBtPDF_Zoom);
    under->addWidget(BtPDFPrev);
    under->addWidget(BtPDFNext);
    under->addWidget(LPDFPage);
    under->addStretch(1);
    under->addWidget(LPDFSize);
    viewSide->addLayout(under);
    columns->addLayout(viewSide, 1);

    ELookUpMSDS->OnChange = [this](TLookupEdit*) { ELookUpMSDSChange(); };
    DBGridMSDS->OnRowChanged = [this](TwwDBGrid*) { DBGridMSDSRowChanged(); };
    // The highlighted cell is tested first and keeps the usual highlight. Other rows are coloured
    // when MSDS_SIZE is above zero, so sheets with a document stand out without their blobs being
    // fetched.
    DBGridMSDS->OnCalcCellColors = [](TGridCell& cell, TCellColors& colors) {
        if (cell.Highlight) {
            GridCellHighlight(colors);
        } else if (cell.Value(QStringLiteral("MSDS_SIZE")).toInt() > 0) {
            colors.Brush = QApplication::palette().color(QPalette::Highlight);
            colors.FontColor = Qt::black;
        }
    };
    // Takes a member function pointer, so each button is tied to its handler in one line. Passing
    // this as context ends the connection when the form is destroyed.
    auto onClick = [this](TColorSpeedButton* b, void (TFMSDS::*handler)()) {
        connect(b, &TColorSpeedButton::clicked, this, [this, handler] {
            (this->*handler)();
        });
    };
    onClick(BtMSDSShow, &TFMSDS::BtMSDSShowClick);
    onClick(BtMSDSAssign, &TFMSDS::BtMSDSAssignClick);
    onClick(BtShowAssignedProducts, &TFMSDS::BtShowAssignedProductsClick);
    onClick(BtMSDSNew, &TFMSDS::BtMSDSNewClick);
    onClick(BtMSDSReplace, &TFMSDS::BtMSDSReplaceClick);
    // Save has no handler of its own: it shares BtPostClick with the form's post action.
    onClick(BtMSDSSave, &TFMSDS::BtPostClick);
    onClick(BtMSDSClear, &TFMSDS::BtMSDSClearClick);
    onClick(BtMSDSSaveToFile, &TFMSDS::BtMSDSSaveToFileClick);
    onClick(BtPDFPrev, &TFMSDS::BtPDFPrevClick);
    onClick(BtPDFNext, &TFMSDS::BtPDFNextClick);

    setProperty("GridsFitTheirTexts", true);
    FormCreate();
    FPassword.clear();
    bool ok = false;
    int zoom = ReadRegistryString(QStringLiteral("MSDS PDF ZOOM")).trimmed().toInt(&ok);
    // A missing, unreadable or out-of-range setting falls back to index 5, which is 30 + 5 * 10 =
    // 80 %.
    if (!ok || zoom < 0 || zoom >= CboxBtPDF_Zoom->count()) zoom = 5;
    CboxBtPDF_Zoom->setCurrentIndex(zoom);
    // Connected after the index is set, so restoring the zoom neither draws a page nor writes the
    // setting back.
    connect(CboxBtPDF_Zoom, &QComboBox::currentIndexChanged, this, [this] { CboxBtPDF_ZoomChange(); });
    LPDFPage->clear();
    LPDFSize->clear();
}

TFMSDS::~TFMSDS()
{
    // The handlers go first: ThinMSDS is a member and outlives this body, and two of them capture
    // this form.
    ThinMSDS.BeforePost = nullptr;
    ThinMSDS.AfterPost = nullptr;
    ThinMSDS.AfterInsert = nullptr;
    // Cleared only if it still points here, so that another instance's pointer survives.
    if (FMSDS == this) FMSDS = nullptr;
}

// Limit for one imported file in megabytes. A missing, non-numeric, zero or negative setting gives
// 50.
int TFMSDS::MaxImportMB()
{
    bool ok = false;
    const int mb = ReadRegistryString(QStringLiteral("MSDS MAX FILE MB")).trimmed().toInt(&ok);
    return ok && mb > 0 ? mb : 50;
}

// Zero means that no row is current; callers test for it before they read, assign or print.
int TFMSDS::SheetKey() { return HasRow(&ThinMSDS) ? FieldInt(ThinMSDS, "MSDS_UNIQUENUM") : 0; }

// Gives no message: the buttons that ask this simply do nothing while a change waits to be saved.
bool TFMSDS::Pending() { return NeedToPost(); }

void TFMSDS::FormShow()
{
    const TQVN_Session& s = QVN_Login();
    LComment1->setText(s.CurrentHouseName);
    LComment2->setText(s.CurrentMudName);
    // The label is also the product name BtMSDSAssignClick assigns to. With no current product it
    // is empty and assigning does nothing.
    SProd_Name->setText(DM && HasRow(&DM->ThinProducts) ? FieldText(DM->ThinProducts, "PROD_NAME").trimmed() : QString());
    TFBase::FormShow();
    // The list is read without its PDFs, and the query by key brings the one blob that is wanted.
    // With blobs on, opening the list would pull every listed sheet's document.
    ThinMSDS.SQLOptions &= ~SelectOptionBit(soFetchBlobs);
    ThinMSDS_by_Uniquenum.SQLOptions |= SelectOptionBit(soFetchBlobs);
    BtPrint->SetCaption(QStringLiteral("Mail Print MSDS"));
    BtCreateRecipes->hide();
    AdJustToolBar();
    ELookUpMSDS->SetLookupText(QStringLiteral("#"));
    LComment2->clear();
    if (HasRow(&ThinMSDS)) {
        const int saved = ReadRegistryString(QStringLiteral("MSDS UNIQUENUM")).trimmed().toInt();
        // First the sheet that was current when the form last closed, then the current product's
        // own sheet. The second search wins; if the product has no sheet, the first position
        // stays.
        if (saved > 0) ThinMSDS.Locate(QStringLiteral("MSDS_UNIQUENUM"), saved, {});
        const int own = DM && HasRow(&DM->ThinProducts) ? FieldInt(DM->ThinProducts, "MSDS_UNIQUENUM") : 0;
        if (own > 0) ThinMSDS.Locate(QStringLiteral("MSDS_UNIQUENUM"), own, {});
    }
    SetActionButtons();
    // The menu is filled but not opened, since the user has not picked a row yet.
    FillAssignedProducts(false);
}

void TFMSDS::FormClose()
{
    TFBase::FormClose();
    // Read back by FormShow. With no current row a 0 is stored, which FormShow ignores.
    WriteRegistryString(QStringLiteral("MSDS UNIQUENUM"), QString::number(SheetKey()));
}

void TFMSDS::SetActionButtons()
{
    // MSDS_SIZE doubles as the sign that a document exists, so the buttons can be set from the
    // list without fetching the blob.
    const bool hasDocument = HasRow(&ThinMSDS) && FieldInt(ThinMSDS, "MSDS_SIZE") > 0;
    for (QWidget* b : {static_cast<QWidget*>(BtPrint), static_cast<QWidget*>(BtMSDSAssign),
                       static_cast<QWidget*>(BtMSDSShow)})
        b->setVisible(hasDocument);
    AdJustToolBar();
}

void TFMSDS::ELookUpMSDSChange()
{
    if (FBusy || !ELookUpMSDS->isEnabled()) return;
    // Reopening the list would lose changes that are not saved yet, so the search stops here.
    if (MsgNeedToPost()) return;
    BeginWait();
    // The query runs only if PrepareLookupText says so; FLastLookup then holds the text to search
    // for.
    if (PrepareLookupText(ELookUpMSDS, FLastLookup)) {
        ELookUpMSDS->SetBusy(true);
        ThinMSDS.SQLOptions &= ~SelectOptionBit(soFetchBlobs);
        // The percent sign is the SQL wildcard for the rest of the name: a FLastLookup of "BAR"
        // goes out as "BAR%".
        ThinOpen(&ThinMSDS, {QVN_Login().CurrentMudUniqueNum, FLastLookup + QStringLiteral("%")});
        ELookUpMSDS->SetBusy(false);
    }
    SetActionButtons();
    EndWait();
}

// Moving through the list empties the viewer but loads no document; that waits for the Show
// button. The assigned products are asked for at each move.
void TFMSDS::DBGridMSDSRowChanged()
{
    SetActionButtons();
    EmptyViewer();
    FillAssignedProducts(true);
}

// Resets the display only: PDFlib and FDocStream keep the last document. FShownKey at 0 says that
// no sheet is shown, so a new zoom draws nothing and the next ShowSheet loads even the same sheet.
void TFMSDS::EmptyViewer()
{
    QPixmap blank(2, 2);
    blank.fill(Qt::white);
    ImagePDF->setPixmap(blank);
    ImagePDF->adjustSize();
    LPDFPage->clear();
    LPDFSize->clear();
    FShownKey = 0;
}

void TFMSDS::BtMSDSShowClick()
{
    if (FBusy || Pending()) return;
    ShowSheet(false);
}

// Shows the current row's document. A sheet already in the viewer is not fetched again unless
// force is set, as after a cancel, when the row may hold another document than the one drawn.
void TFMSDS::ShowSheet(bool force)
{
    const int key = SheetKey();
    if (key == 0 || (key == FShownKey && !force)) return;
    {
        const TBusy busy(FBusy);
        const THourglass hourglass;
        try {
            EmptyViewer();
            // Set after EmptyViewer, which zeroes it, and before the read, so a sheet without a
            // document also counts as shown and a second click does not query again.
            FShownKey = key;
            // The order matters: the query must succeed and yield a row before its size is read,
            // and a size of 0 ends the attempt without a message.
            if (!FieldText(ThinMSDS, "MSDS_PROD_NAME").trimmed().isEmpty() && ThinOpen(&ThinMSDS_by_Uniquenum, {key}) &&
                HasRow(&ThinMSDS_by_Uniquenum) && FieldInt(ThinMSDS_by_Uniquenum, "MSDS_SIZE") != 0) {
                TField* pdf = ThinMSDS_by_Uniquenum.FieldByName(QStringLiteral("MSDS_PDF"));
                const QByteArray stored = ThinMSDS_by_Uniquenum.GetBlobData(pdf);
                FDocStream = stored.isEmpty() ? QByteArray() : InflateSheet(stored);
                OpenAndShowDocument();
            }
        } catch (const EAbort&) {
        }
    }
    // Outside the block, so the busy flag and hourglass are already gone.
    SetActionButtons();
}

bool TFMSDS::OpenAndShowDocument()
{
    if (OpenSheetDocument(PDFlib, FDocStream, FPassword)) {
        FPage = 1;
        RenderPage();
        return true;
    }
    // EmptyViewer zeroes the key, so it is put back. A document that cannot be opened is then not
    // fetched again on every click.
    const int key = FShownKey;
    EmptyViewer();
    FShownKey = key;
    ShowMessageBox(QStringLiteral("The internal PDF stream could not be opened."), mtError, mbOK);
    return false;
}

int TFMSDS::ZoomDpi() const
{
    const QString text = CboxBtPDF_Zoom->currentText();
    const qsizetype at = text.indexOf(u'%');
    bool ok = false;
    int pct = at > 0 ? text.left(at).trimmed().toInt(&ok) : 0;
    if (!ok || pct <= 0) pct = 100;
    // 100 % is 96 dots per inch. 150 % gives 144, and 80 % gives 76, as the integer division drops
    // the .8.
    return pct * 96 / 100;
}

void TFMSDS::RenderPage()
{
    const int count = PDFlib.PageCount();
    // Leaves before the clamp, which is undefined when its upper bound lies below 1.
    if (count < 1) return;
    FPage = std::clamp(FPage, 1, count);
    const QImage page = PDFlib.RenderPage(FPage, ZoomDpi());
    ImagePDF->setPixmap(QPixmap::fromImage(page));
    ImagePDF->adjustSize();
    LPDFPage->setText(QString::asprintf("Page %d of %d", FPage, count));
    // The size of the unpacked PDF, grouped as in 1,234,567. MSDS_SIZE in the table is the packed
    // size, so the two differ.
    LPDFSize->setText(QStringLiteral("Size ") + QLocale(QLocale::English).toString(qlonglong(FDocStream.size())) +
                      QStringLiteral(" Bytes"));
}

void TFMSDS::CboxBtPDF_ZoomChange()
{
    // A page count alone is not enough, as PDFlib still holds the last document after EmptyViewer.
    // The new index is stored either way.
    if (PDFlib.PageCount() > 0 && FShownKey != 0) RenderPage();
    WriteRegistryString(QStringLiteral("MSDS PDF ZOOM"), QString::number(CboxBtPDF_Zoom->currentIndex()));
}

void TFMSDS::BtPDFPrevClick()
{
    if (FPage > 1) {
        --FPage;
        RenderPage();
    }
}

void TFMSDS::BtPDFNextClick()
{
    if (FPage < PDFlib.PageCount()) {
        ++FPage;
        RenderPage();
    }
}

void TFMSDS::BtInsertClick()
{
    TFBase::BtInsertClick();
    // The row is not inserted here: ImportFiles adds one for each file it accepts.
    BtMSDSNewClick();
}

void TFMSDS::BtMSDSNewClick()
{
    if (FBusy || Pending()) return;
    EmptyViewer();
    if (AskYes(QStringLiteral("Import a New MSDS Sheet or Sheets ?"))) {
        FReplaceMode = false;
        FileImport();
    } else if (ThinMSDS.HasPendingChanges()) {
        ThinMSDS.CancelPendingChanges();
    }
}

void TFMSDS::BtMSDSReplaceClick()
{
    if (FBusy || Pending() || SheetKey() <= 0) return;
    if (!AskYes(QStringLiteral("Replace MSDS Sheet ") + FieldText(ThinMSDS, "MSDS_PROD_NAME") + QStringLiteral(" ?")))
        return;
    // Must be set before the import. With it on, ImportFiles skips the duplicate check and edits
    // the current row, and StoreDocument leaves the name alone.
    FReplaceMode = true;
    FileImport();
}

void TFMSDS::FileImport()
{
    if (FBusy) return;
    const QString title =
        QStringLiteral("Select a MSDS sheet or sheets to Import - pdf,jpg,jpeg,gif,bmp,png,wmf,emf,tiff");
    const QString filter =
        QStringLiteral("Receipts (pdf,jpg,jpeg,gif,bmp,png,wmf,emf,tiff) (*.pdf *.jpg *.jpeg *.gif *.bmp *.png *.wmf "
                       "*.emf *.tiff *.PDF *.JPG *.JPEG *.GIF *.BMP *.PNG *.WMF *.EMF *.TIFF)");
    const QString folder = ReadRegistryString(QStringLiteral("MSDS PDF FILES"));
    QStringList files;
    // When set, this function replaces the file dialog; an empty list means cancelled in both
    // cases.
    if (OpenFilesDialog) {
        files = OpenFilesDialog(this, title, filter, folder);
    } else {
        QFileDialog dialog(this, title, folder, filter);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        if (ExecuteDialogCentered(&dialog, this)) files = dialog.selectedFiles();
    }
    if (files.isEmpty()) {
        if (ThinMSDS.State() == dsEdit || ThinMSDS.State() == dsInsert) ThinMSDS.Cancel();
        ThinMSDS.CancelPendingChanges();
        // This can redraw after a cancelled replace only: BtMSDSNewClick has already emptied the
        // viewer and set FShownKey to 0.
        if (FShownKey != 0 && PDFlib.PageCount() > 0) RenderPage();
        return;
    }
    ImportFiles(files);
}

// Common way out for a file that cannot be imported. The open row is cancelled before the waiting
// changes are dropped, and those include files stored earlier in the same run but not yet saved.
// The message comes last, when the screen is in order again.
void TFMSDS::ImportFailed(const QString& text)
{
    if (ThinMSDS.State() == dsEdit || ThinMSDS.State() == dsInsert) ThinMSDS.Cancel();
    ThinMSDS.CancelPendingChanges();
    ThinMSDS.SQLOptions &= ~SelectOptionBit(soFetchBlobs);
    EmptyViewer();
    SetActionButtons();
    ShowMessageBox(text, mtError, mbOK);
}

// Takes the files one after another and leaves their rows waiting to be saved. A duplicate name
// skips that file alone; any other failure ends the run.
void TFMSDS::ImportFiles(const QStringList& files)
{
    if (FBusy) return;
    const QString startFolder = ReadRegistryString(QStringLiteral("MSDS PDF FILES"));
    for (const QString& file : files) {
        const QFileInfo info(file);
        const QString shown = QDir::toNativeSeparators(file);
        if (info.absolutePath() != startFolder) WriteRegistryString(QStringLiteral("MSDS PDF FILES"), info.absolutePath());
        FFileExt = info.suffix().toLower();
        FSheetName = MSDSSheetName(file);
        // Checked before the file is loaded. The limit of 50 MB is 52,428,800 bytes, and a file of
        // exactly that size passes. Without qint64 the product would overflow an int from 2048 MB
        // on.
        if (info.size() > qint64(MaxImportMB()) * 1024 * 1024) {
            ImportFailed(QStringLiteral("The file \"%1\" is larger than the limit of %2 MB.").arg(shown).arg(MaxImportMB()));
            return;
        }
        ThinMSDS.SQLOptions |= SelectOptionBit(soFetchBlobs);
        if (!FReplaceMode) {
            bool present = false;
            if (!FSheetName.isEmpty() && HasRow(&ThinMSDS)) {
                // The list held still: a grid following the walk asked the server for each
                // sheet's products and popped them up, row by row.
                const TControlsDisabled still(&ThinMSDS);
                // Looks through the rows now in the list, which are those of the last lookup. An
                // empty name is not searched for.
                for (ThinMSDS.First(); !ThinMSDS.Eof(); ThinMSDS.Next()) {
                    if (FieldText(ThinMSDS, "MSDS_PROD_NAME").trimmed() == FSheetName) {
                        present = true;
                        break;
                    }
                }
            }
            if (present) {
                ShowMessageBox(QStringLiteral("MSDS Sheet ") + FSheetName + QStringLiteral(" is already present"),
                               mtError, mbOK);
                continue;
            }
        }
        if (PictureExtensions.contains(FFileExt)) {
            // A picture is wrapped in a new PDF document, so StoreDocument can treat it like an
            // imported PDF.
            PDFlib.NewDocument();
            if (PDFlib.AddImageFromFile(file, 1) == 0) {
                ImportFailed(QStringLiteral("PDFlibrary was unable to load \"%1\".").arg(shown));
                return;
            }
            const double w = PDFlib.ImageWidth();
            const double h = PDFlib.ImageHeight();
            // The page takes the image's own size and the image is drawn over all of it: 800 by
            // 600 gives a page of 800 by 600 without margins.
            if (!PDFlib.SetPageDimensions(w, h)) {
                ImportFailed(QStringLiteral("PDFlibrary was unable to process the page dimensions for \"%1\".").arg(shown));
                return;
            }
            if (!PDFlib.DrawImage(0, 0, w, h)) {
                ImportFailed(QStringLiteral("PDFlibrary was unable to redraw the image \"%1\" as a PDF file.").arg(shown));
                return;
            }
        } else if (FFileExt == QLatin1String("pdf")) {
            // Three outcomes: 0 is reported as unreadable, 1 goes on, and any other value is
            // reported as password protected.
            const int loaded = PDFlib.LoadFromFile(file, FPassword);
            if (loaded == 0) {
                ImportFailed(QStringLiteral("PDF \"%1\" is not a readable PDF file.").arg(shown));
                return;
            }
            if (loaded != 1) {
                ImportFailed(QStringLiteral("PDF \"%1\" is Password Protected.").arg(shown));
                return;
            }
        } else {
            ImportFailed(QStringLiteral("PDFlibrary was unable to load \"%1\".").arg(shown));
            return;
        }
        if (FReplaceMode) {
            ThinMSDS.Edit();
        } else {
            // Insert places the new row before the current one, so going to the first row puts it
            // at the top of the list.
            ThinMSDS.First();
            ThinMSDS.Insert();
        }
        if (!StoreDocument()) {
            ThinMSDS.SQLOptions &= ~SelectOptionBit(soFetchBlobs);
            EmptyViewer();
            SetActionButtons();
            return;
        }
    }
    SetActionButtons();
}

// Expects the document in PDFlib and, for a new sheet, the name in FSheetName. It writes the
// packed PDF, size and date to the current row and posts it, which still leaves the change waiting
// to be saved.
bool TFMSDS::StoreDocument()
{
    if (FBusy) return false;
    const TBusy busy(FBusy);
    const THourglass hourglass;
    FDocStream = PDFlib.SaveToString();
    // The bytes are opened again before the row is touched, so what goes into the table is known
    // to load. The first page is then drawn from the same bytes.
    if (!OpenSheetDocument(PDFlib, FDocStream, FPassword)) return false;
    FPage = 1;
    RenderPage();
    try {
        const QByteArray packed = qvn::zlib::Deflate(FDocStream, 9);
        // A field can be set only while the row is being edited or inserted; a row still in browse
        // state is opened here.
        if (ThinMSDS.State() == dsBrowse) ThinMSDS.Edit();
        ThinMSDS.SetBlobData(ThinMSDS.FieldByName(QStringLiteral("MSDS_PDF")), packed);
        ThinMSDS.FieldByName(QStringLiteral("MSDS_SIZE"))->SetAsInteger(int(packed.size()));
        // A null time becomes midnight, so the date is stored without the hour of the import.
        ThinMSDS.FieldByName(QStringLiteral("MSDS_DATE"))->SetAsDateTime(QDateTime(QDate::currentDate(), QTime()));
        if (!FReplaceMode) ThinMSDS.FieldByName(QStringLiteral("MSDS_PROD_NAME"))->SetAsString(FSheetName);
        ThinMSDS.Post();
        // The page just drawn belongs to this row, so a click on Show need not load it again.
        FShownKey = SheetKey();
    } catch (const EAbort&) {
        return false;
    }
    return true;
}

void TFMSDS::BtMSDSClearClick()
{
    if (FBusy || Pending()) return;
    EmptyViewer();
    if (SheetKey() <= 0) return;
    ThinMSDS.SQLOptions |= SelectOptionBit(soFetchBlobs);
    // The row and its name stay. Size, date and PDF are emptied together, because the size alone
    // decides whether the form takes the sheet to have a document.
    ThinMSDS.Edit();
    ThinMSDS.FieldByName(QStringLiteral("MSDS_SIZE"))->Clear();
    ThinMSDS.FieldByName(QStringLiteral("MSDS_DATE"))->Clear();
    ThinMSDS.FieldByName(QStringLiteral("MSDS_PDF"))->Clear();
    ThinMSDS.Post();
    SetActionButtons();
}

void TFMSDS::BtDeleteClick()
{
    if (FBusy) return;
    TFBase::BtDeleteClick();
    // A delete is refused while other changes wait, and here the user is told.
    if (NeedToPost()) {
        MsgNeedToPost();
        return;
    }
    BeginWait();
    // The row is tested first, as the question reads its name.
    if (HasRow(&ThinMSDS) &&
        AskYes(QStringLiteral("Delete MSDS Product Sheet ") + FieldText(ThinMSDS, "MSDS_PROD_NAME") + QStringLiteral(" ?")))
        ThinMSDS.Delete();
    EndWait();
    // A delete the server refused is undone on screen by reading the list again.
    if (SQLErrorRaised) ThinMSDS.ReopenKeepPosition();
    DBGridMSDS->setFocus();
}

void TFMSDS::BtPostClick()
{
    if (FBusy) return;
    TFBase::BtPostClick();
    if (SQLErrorRaised) ThinMSDS.ReopenKeepPosition();
    // Blob fetching was switched on for the import or clear; once that is saved, later reads of
    // the list go without PDFs again.
    ThinMSDS.SQLOptions &= ~SelectOptionBit(soFetchBlobs);
    SetActionButtons();
}

void TFMSDS::BtCancelClick()
{
    if (FBusy) return;
    TFBase::BtCancelClick();
    ThinMSDS.SQLOptions &= ~SelectOptionBit(soFetchBlobs);
    EmptyViewer();
    SetActionButtons();
    // The row is back to its state before the change, so its document is fetched again from the
    // server in place of the discarded one.
    if (FieldInt(ThinMSDS, "MSDS_SIZE") > 0) ShowSheet(true);
}

void TFMSDS::BtMSDSSaveToFileClick()
{
    if (FBusy || Pending() || SheetKey() == 0) return;
    // What is saved is the document held in PDFlib, so the current sheet is loaded first unless it
    // is already shown.
    ShowSheet(false);
    if (PDFlib.PageCount() < 1) return;
    const QString suggested = WithPdfExtension(MSDSFileNamePart(FieldText(ThinMSDS, "MSDS_PROD_NAME")));
    const QString folder = ReadRegistryString(QStringLiteral("MSDS_PDF_SaveDialog"));
    const QString title = QStringLiteral("Save to File: ") + suggested;
    QString chosen;
    if (SaveFileDialog) {
        chosen = SaveFileDialog(this, title, suggested, folder);
    } else {
        QFileDialog dialog(this, title, QDir(folder).filePath(suggested), QStringLiteral("PDF (pdf) (*pdf)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        if (ExecuteDialogCentered(&dialog, this) && !dialog.selectedFiles().isEmpty()) chosen = dialog.selectedFiles().first();
    }
    if (chosen.isEmpty()) return;
    const QFileInfo info(chosen);
    if (info.absolutePath() != folder) WriteRegistryString(QStringLiteral("MSDS_PDF_SaveDialog"), info.absolutePath());
    // The user may type a name without the extension: "report.v2" is written as "report.v2.pdf".
    // Only the name is changed, the chosen folder stays.
    const QString target = info.absoluteDir().filePath(WithPdfExtension(info.fileName()));
    if (!PDFlib.SaveToFile(target)) {
        ShowMessageBox(QStringLiteral("Could not write \"%1\"").arg(QDir::toNativeSeparators(target)), mtError, mbOK);
        return;
    }
    ShowMessageBox(QStringLiteral("Saved as \"") + QDir::toNativeSeparators(target) + u'"', mtInformation, mbOK);
}

void TFMSDS::BtMSDSAssignClick()
{
    if (FBusy || Pending() || SheetKey() <= 0) return;
    const QString product = SProd_Name->text();
    if (product.isEmpty()) return;
    if (!AskYes(QStringLiteral("Assign MSDS Product Sheet ") + FieldText(ThinMSDS, "MSDS_PROD_NAME") + CR +
                QStringLiteral("to") + CR + QStringLiteral("Mud Product: ") + product + QStringLiteral(" ?")))
        return;
    const TQVN_Session& s = QVN_Login();
    // The link is written to the product's record at once and does not wait for Save. Product
    // name, mud and house together pick the record.
    ExecSQLAndCommit(StatementText(QStringLiteral("Update_INVENTORY"), QStringLiteral("MSDS_UNIQUENUM_SHEET_KEY"),
                                   {{QStringLiteral("MSDS_UNIQUENUM"), SheetKey()},
                                    {QStringLiteral("MUD_UNIQUENUM"), s.CurrentMudUniqueNum},
                                    {QStringLiteral("PROD_NAME"), product},
                                    {QStringLiteral("HOUSE_UNIQUENUM"), s.CurrentHouseUniqueNum}}));
    CommitRetain();
    // Must follow the commit, as the list is read back from the server and should now contain this
    // product.
    FillAssignedProducts(true);
}

// Rebuilds the menu for the current sheet and shows its button only if at least one product was
// found. A sheet without a document is not asked for at all.
void TFMSDS::FillAssignedProducts(bool popUp)
{
    // The old sheet's list must not stay up over the buttons, empty or naming other products.
    PopupAssignedProducts->hide();
    PopupAssignedProducts->Clear();
    bool rows = false;
    const int key = SheetKey();
    if (key != 0 && FieldInt(ThinMSDS, "MSDS_SIZE") > 0 &&
        ThinOpen(&ThinMSDSAssignedProducts, {QVN_Login().CurrentMudUniqueNum, key})) {
        for (ThinMSDSAssignedProducts.First(); !ThinMSDSAssignedProducts.Eof(); ThinMSDSAssignedProducts.Next()) {
            TMenuItem* item = PopupAssignedProducts->AddItem(FieldText(ThinMSDSAssignedProducts, "PROD_NAME"));
            // The entries are for reading only; a click just gives the focus back to the list.
            item->OnClick = [this](TMenuItem*) { DBGridMSDS->setFocus(); };
            rows = true;
        }
    }
    BtShowAssignedProducts->setVisible(rows);
    // isVisible keeps the menu from opening on screen before the form itself is shown.
    if (rows && popUp && isVisible()) BtShowAssignedProductsClick();
}

void TFMSDS::BtShowAssignedProductsClick()
{
    if (PopupAssignedProducts->Count() == 0) return;
    const int zoom = ScreenZoom > 0 ? ScreenZoom : 100;
    // Sizes are scaled by the screen zoom before they are added to the form's position. At 150
    // with a close button 40 wide, (40 + 24) * 150 / 100 puts the menu 96 pixels left of the
    // form's right edge. A zoom of 0 counts as 100.
    const QPoint at(x() + width() - (BtClose->width() + 24) * zoom / 100,
                    y() + (2 * BtClose->y() + BtClose->height() + 24) * zoom / 100);
    // Shown without waiting, so that the list stays usable while it is up.
    PopupAssignedProducts->popup(at);
}

void TFMSDS::BtPrintClick()
{
    if (FBusy || SheetKey() == 0) return;
    // Disabled until the print window closes, so a second click cannot open another one.
    BtPrint->setEnabled(false);
    try {
        if (!MsgNeedToPost()) {
            const int key = SheetKey();
            // Asked from the server again, since the listed row may be out of date. If the sheet
            // or its PDF is gone, the viewer is emptied and no print window opens.
            if (ThinOpen(&ThinMSDS_by_Uniquenum, {key}) && HasRow(&ThinMSDS_by_Uniquenum) &&
                FieldInt(ThinMSDS_by_Uniquenum, "MSDS_SIZE") != 0 &&
                !ThinMSDS_by_Uniquenum.IsBlobNull(ThinMSDS_by_Uniquenum.FieldByName(QStringLiteral("MSDS_PDF")))) {
                // Has no parent to free it, so it is deleted by hand after exec(). It starts with
                // this one sheet, already ticked.
                auto* print = new TFMSDS_Print(nullptr);
                const int at = print->CheckListMSDS->AddItem(FieldText(ThinMSDS, "MSDS_PROD_NAME"), key);
                print->CheckListMSDS->SetChecked(at, true);
                print->exec();
                delete print;
            } else {
                EmptyViewer();
            }
        }
    } catch (...) {
    }
    // Reached after an exception too, because the handler above swallows it; otherwise the button
    // would stay disabled.
    BtPrint->setEnabled(true);
}
