/*
 * Lets the user choose printer, pages, copies, collation and print-to-file for one print job, and
 * returns the choice in a TppPrintRequest. Execute copies the caller's request into a dialog, adds
 * page numbers from a live preview of the same report, and calls Activate to turn the request into
 * control states. The click handlers keep page range, odd/even choice and file output consistent
 * with each other. btnOKClick validates the controls, writes them back into Request and accepts;
 * only then does Execute hand the copy back. The printer list and the modal run go through
 * replaceable functions, so the dialog can be driven without real printers or a user.
 */
#include "app/PrintDialog.h"
#include "app/FormStyling.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/MyMessages.h"
#include "app/Preview.h"
#include "app/Session.h"
#include "platform/report/Render.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/Colors.h"

using namespace qvn::report;

namespace {

// Function-local storage, so the hook exists before its first use whatever the start-up order. An
// empty hook means Execute shows the dialog modally.
TppPrintDialog::TExecuteHook& ExecuteHook()
{
    static TppPrintDialog::TExecuteHook hook;
    return hook;
}

void StyleButton(TColorSpeedButton* b) { ApplyButtonStyle(b); }

using FileDevice = TppFileDevice;

// Callers take a null result to mean that the name is not a file device, for example that output
// goes to a printer.
const FileDevice* DeviceNamed(const QString& name) { return FileDeviceNamed(name); }

}  // namespace

// Returns a reference, so assigning to it replaces the source of printer names for Activate and
// PrinterCanPrint alike. Both treat an empty function as "no printers installed".
std::function<QStringList()>& TppPrintDialog::InstalledPrinters()
{
    static std::function<QStringList()> source = [] { return QPrinterInfo::availablePrinterNames(); };
    return source;
}

// Hands back the hook that was set before, so a caller can put it back when done.
TppPrintDialog::TExecuteHook TppPrintDialog::SetExecuteHook(TExecuteHook hook)
{
    TExecuteHook previous = std::move(ExecuteHook());
    ExecuteHook() = std::move(hook);
    return previous;
}

namespace {

// Paints the small picture beside the Collate box. Both loops draw the rearmost sheet first, so
// page 1 of a stack, or the first sheet of a pair, ends up on top at the upper left. The offsets
// keep everything inside 102 by 53: the last collated sheet starts at x = 8 + 48 + 14 = 70 and
// ends at 88.
QImage DrawCollation(bool collated)
{
    QImage img(102, 53, QImage::Format_RGB32);
    img.fill(ToQColor(clBtnFace));
    QPainter p(&img);
    QFont f("Small Fonts");
    f.setPixelSize(9);
    p.setFont(f);
    // One sheet is 18 by 24 with its number in the lower 14 pixels, the part that the sheets in
    // front leave uncovered.
    auto sheet = [&](int x, int y, const QString& no) {
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRect(x, y, 18, 24);
        p.drawText(QRect(x, y + 10, 18, 14), Qt::AlignCenter, no);
    };
    if (collated) {
        // two stacks, each 1 2 3 fanned out
        for (int stack = 0; stack < 2; ++stack)
            for (int i = 2; i >= 0; --i)
                sheet(8 + stack * 48 + i * 7, 6 + i * 7, QString::number(i + 1));
    } else {
        // three pairs: 1 1, 2 2, 3 3
        for (int pair = 0; pair < 3; ++pair)
            for (int i = 1; i >= 0; --i)
                sheet(4 + pair * 33 + i * 6, 10 + i * 6, QString::number(pair + 1));
    }
    return img;
}

}  // namespace

// Both pictures are painted on the first call and kept for the life of the program, so that call
// needs a running GUI application. Index 0 is uncollated, 1 collated.
QImage TppPrintDialog::CollationPicture(bool collated)
{
    // The sheets never change; finding their small font is the dearest step of the dialog.
    static const QImage pictures[2] = {DrawCollation(false), DrawCollation(true)};
    return pictures[collated ? 1 : 0];
}

// Builds the controls and their layout, and connects the signals only after the combo boxes are
// filled, so no handler runs on a half-built dialog. The values set here are plain defaults;
// Activate replaces them with those of the request.
TppPrintDialog::TppPrintDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("ppPrintDialog");
    setWindowTitle("Print");
    auto* main = new QVBoxLayout(this);

    GrpPrinter = new QGroupBox(" Printer ", this);
    auto* gp = new QGridLayout(GrpPrinter);
    cbxPrinters = new QComboBox(GrpPrinter);
    cbxPrinters->setObjectName("cbxPrinters");
    cbxPrinters->setMinimumWidth(260);
    btnPrinterProperties = new TColorSpeedButton(GrpPrinter);
    btnPrinterProperties->setObjectName("btnPrinterProperties");
    btnPrinterProperties->SetCaption("Properties");
    btnPrinterProperties->setFixedSize(90, 25);
    lblNoPrinters = new QLabel("Currently there are no printers connected to your computer", GrpPrinter);
    lblNoPrinters->setObjectName("lblNoPrinters");
    lblNoPrinters->hide();
    lblType = new QLabel(GrpPrinter);
    lblType->setObjectName("lblType");
    lblLocation = new QLabel(GrpPrinter);
    lblLocation->setObjectName("lblLocation");
    lblLocation->hide();  // no location information here: the line is dropped
    lblName = new QLabel("Name:", GrpPrinter);
    gp->addWidget(lblName, 0, 0);
    gp->addWidget(cbxPrinters, 0, 1);
    gp->addWidget(btnPrinterProperties, 0, 2);
    gp->addWidget(lblNoPrinters, 1, 0, 1, 3);
    gp->addWidget(new QLabel("Type:", GrpPrinter), 2, 0);
    gp->addWidget(lblType, 2, 1, 1, 2);
    main->addWidget(GrpPrinter);

    auto* middle = new QHBoxLayout;
    GrpPageRange = new QGroupBox(" Page Range ", this);
    auto* gr = new QGridLayout(GrpPageRange);
    rdbAll = new QRadioButton("All", GrpPageRange);
    rdbAll->setObjectName("rdbAll");
    rdbCurrentPage = new QRadioButton("Current page", GrpPageRange);
    rdbCurrentPage->setObjectName("rdbCurrentPage");
    rdbPages = new QRadioButton("Pages:", GrpPageRange);
    rdbPages->setObjectName("rdbPages");
    edtPageRange = new QLineEdit(GrpPageRange);
    edtPageRange->setObjectName("edtPageRange");
    lblPageRangeDescription = new QLabel(
        "Enter page numbers and/or page ranges separated by commas.  For example, 1,3,5-12", GrpPageRange);
    lblPageRangeDescription->setWordWrap(true);
    lblPageRangeDescription->setFixedWidth(230);
    gr->addWidget(rdbAll, 0, 0, 1, 2);
    gr->addWidget(rdbCurrentPage, 1, 0, 1, 2);
    gr->addWidget(rdbPages, 2, 0);
    gr->addWidget(edtPageRange, 2, 1);
    gr->addWidget(lblPageRangeDescription, 3, 0, 1, 2);
    middle->addWidget(GrpPageRange);

    GrpCopies = new QGroupBox("Copies", this);
    auto* gc = new QGridLayout(GrpCopies);
    edtCopies = new QLineEdit("1", GrpCopies);
    edtCopies->setObjectName("edtCopies");
    // Three characters cap the count at 999, the same upper limit that the clamps elsewhere use.
    edtCopies->setMaxLength(3);
    edtCopies->setFixedWidth(50);
    udCopiesUp = new QToolButton(GrpCopies);
    udCopiesUp->setArrowType(Qt::UpArrow);
    udCopiesUp->setFixedSize(16, 12);
    udCopiesDown = new QToolButton(GrpCopies);
    udCopiesDown->setArrowType(Qt::DownArrow);
    udCopiesDown->setFixedSize(16, 12);
    auto* ud = new QVBoxLayout;
    ud->setSpacing(0);
    ud->addWidget(udCopiesUp);
    ud->addWidget(udCopiesDown);
    cbxCollate = new QCheckBox(GrpCopies);
    cbxCollate->setObjectName("cbxCollate");
    lblCollate = new QLabel("Collate", GrpCopies);
    imgCollation = new QLabel(GrpCopies);
    imgCollation->setFixedSize(102, 53);
    gc->addWidget(new QLabel("Number of copies:", GrpCopies), 0, 0);
    gc->addWidget(edtCopies, 0, 1);
    gc->addLayout(ud, 0, 2);
    gc->addWidget(imgCollation, 1, 0, 2, 1);
    gc->addWidget(cbxCollate, 1, 1);
    gc->addWidget(lblCollate, 1, 2);
    middle->addWidget(GrpCopies);
    main->addLayout(middle);

    auto* what = new QHBoxLayout;
    lblPrintWhat = new QLabel("Print:", this);
    cbxPrintWhat = new QComboBox(this);
    cbxPrintWhat->setObjectName("cbxPrintWhat");
    cbxPrintWhat->addItems({"All pages in range", "Odd pages", "Even pages"});
    cbxPrintWhat->setCurrentIndex(0);
    // the label's right edge sits at 285
    const int labelWidth = QFontMetrics(lblPrintWhat->font()).horizontalAdvance(lblPrintWhat->text());
    // Pads the row so the label ends near that edge: a label 30 wide gets 285 - 30 - 10 = 245 of
    // space before it. The max keeps a very wide label from asking for negative spacing.
    what->addSpacing(std::max(0, 285 - labelWidth - 10));
    what->addWidget(lblPrintWhat);
    what->addWidget(cbxPrintWhat);
    what->addStretch();
    main->addLayout(what);

    GrpBackGroundPrinting = new QGroupBox(this);
    auto* gb = new QHBoxLayout(GrpBackGroundPrinting);
    cbxBackgroundPrinting = new QCheckBox("Print in Background", GrpBackGroundPrinting);
    gb->addWidget(cbxBackgroundPrinting);
    cbxBackgroundPrinting->setObjectName("cbxBackgroundPrinting");
    GrpBackGroundPrinting->hide();  // shown for a report that offers it
    main->addWidget(GrpBackGroundPrinting);

    GrpPrintToFile = new QGroupBox("        Print to File", this);
    auto* gf = new QGridLayout(GrpPrintToFile);
    cbxPrintToFile = new QCheckBox("Print to file", GrpPrintToFile);
    cbxPrintToFile->setObjectName("cbxPrintToFile");
    cbxPrintToFileTypes = new QComboBox(GrpPrintToFile);
    cbxPrintToFileTypes->setObjectName("cbxPrintToFileTypes");
    // The caption is what the user sees; the device name travels as item data and is what the
    // handlers look up.
    for (const FileDevice& d : FileDevices())
        cbxPrintToFileTypes->addItem(d.Caption, d.Name);
    edtPrintToFileName = new QLineEdit(GrpPrintToFile);
    edtPrintToFileName->setObjectName("edtPrintToFileName");
    spbPrintToFile = new TColorSpeedButton(GrpPrintToFile);
    spbPrintToFile->setObjectName("spbPrintToFile");
    spbPrintToFile->SetCaption("...");
    spbPrintToFile->setFixedSize(25, 22);
    gf->addWidget(cbxPrintToFile, 0, 0);
    gf->addWidget(cbxPrintToFileTypes, 0, 1, 1, 2);
    gf->addWidget(edtPrintToFileName, 1, 0, 1, 2);
    gf->addWidget(spbPrintToFile, 1, 2);
    main->addWidget(GrpPrintToFile);

    pnlBottom = new QFrame(this);
    auto* bottom = new QHBoxLayout(pnlBottom);
    btnOK = new TColorSpeedButton(pnlBottom);
    btnOK->setObjectName("btnOK");
    btnOK->SetCaption("OK");
    btnOK->setFixedSize(80, 25);
    btnCancel = new TColorSpeedButton(pnlBottom);
    btnCancel->setObjectName("btnCancel");
    btnCancel->SetCaption("Cancel");
    btnCancel->setFixedSize(80, 25);
    bottom->addStretch();
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    main->addWidget(pnlBottom);

    for (TColorSpeedButton* b : {btnOK, btnCancel, btnPrinterProperties, spbPrintToFile})
        StyleButton(b);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ToQColor(clBtnFace));
    setPalette(pal);

    // currentIndexChanged also fires when code changes the selection, which is why Activate blocks
    // this box's signals while refilling it.
    connect(cbxPrinters, &QComboBox::currentIndexChanged, this, [this] { cbxPrintersChange(); });
    connect(btnPrinterProperties, &TColorSpeedButton::clicked, this, [this] { btnPrinterPropertiesClick(); });
    connect(cbxCollate, &QCheckBox::clicked, this, [this] { cbxCollateClick(); });
    connect(udCopiesUp, &QToolButton::clicked, this, [this] { CopiesUp(); });
    connect(udCopiesDown, &QToolButton::clicked, this, [this] { CopiesDown(); });
    connect(edtCopies, &QLineEdit::editingFinished, this, [this] { edtCopiesExit(); });
    // textEdited reports typing only. With textChanged, the clear() in rdbAllClick would call
    // edtPageRangeChange and flip the choice back to Pages.
    connect(edtPageRange, &QLineEdit::textEdited, this, [this] { edtPageRangeChange(); });
    connect(rdbAll, &QRadioButton::clicked, this, [this] { rdbAllClick(); });
    connect(rdbCurrentPage, &QRadioButton::clicked, this, [this] { rdbCurrentPageClick(); });
    connect(rdbPages, &QRadioButton::clicked, this, [this] { rdbPagesClick(); });
    connect(cbxPrintToFile, &QCheckBox::clicked, this, [this] { cbxPrintToFileClick(); });
    connect(cbxBackgroundPrinting, &QCheckBox::clicked, this, [this] { cbxBackgroundPrintingClick(); });
    connect(cbxPrintToFileTypes, &QComboBox::currentIndexChanged, this, [this] { cbxPrintToFileTypesChange(); });
    // Setting the index to 0 raises the signal a second time, but that call finds index 0 and does
    // nothing, so the recursion ends there.
    connect(cbxPrintWhat, &QComboBox::currentIndexChanged, this, [this] {
        if (cbxPrintToFile->isChecked() && cbxPrintWhat->currentIndex() != 0)
            cbxPrintWhat->setCurrentIndex(0);  // a file gets every page
    });
    connect(spbPrintToFile, &TColorSpeedButton::clicked, this, [this] { spbPrintToFileClick(); });
    connect(btnOK, &TColorSpeedButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &TColorSpeedButton::clicked, this, [this] { btnCancelClick(); });

    rdbAll->setChecked(true);
    cbxCollate->setChecked(true);
    // setChecked raises no clicked signal, so cbxCollateClick does not run and the picture has to
    // be set by hand.
    imgCollation->setPixmap(QPixmap::fromImage(CollationPicture(true)));
    SyncFileControls();
}

// Loads Request, Report and DeviceType into the controls. Those fields must be set before the
// call, and the dialog is shown or handed to the hook only afterwards.
void TppPrintDialog::Activate()
{
    const QStringList installed = InstalledPrinters() ? InstalledPrinters()() : QStringList();
    FNoPrinters = installed.isEmpty();
    {
        // Without the blocker, clear() would run cbxPrintersChange, which would overwrite
        // Request.PrinterName with "Default" before the requested name is looked up below.
        const QSignalBlocker block(cbxPrinters);
        cbxPrinters->clear();
        QStringList names = installed;
        // "Default" is added back once at the top below, so an installed entry of that name would
        // otherwise appear twice.
        names.removeAll("Screen");
        names.removeAll("Default");
        std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
        // Added after the sort so it stays at index 0, which is the fallback selection below. It
        // is there even when no printer is installed.
        names.prepend("Default");
        // Keeps each printer's details, so RefreshTypeLabel need not query the system again on
        // every change of selection.
        FPrinterInfos.clear();
        // Each icon is fetched from the style once, on first need, and shared by all printers of
        // its kind.
        QIcon icons[2];  // local, network
        for (const QString& n : names) {
            const QPrinterInfo info = n == "Default" ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(n);
            FPrinterInfos.insert(n, info);
            const bool remote = !info.isNull() && info.isRemote();
            QIcon& icon = icons[remote ? 1 : 0];
            if (icon.isNull())
                icon = style()->standardIcon(remote ? QStyle::SP_DriveNetIcon : QStyle::SP_ComputerIcon);
            cbxPrinters->addItem(icon, n);
        }
        QString wanted = Request.PrinterName.trimmed().isEmpty() ? QString("Default") : Request.PrinterName;
        int at = cbxPrinters->findText(wanted);
        // A requested printer that is not in the list falls back to "Default", and the name
        // actually selected is written back to Request.
        if (at < 0)
            at = 0;
        cbxPrinters->setCurrentIndex(at);
        Request.PrinterName = cbxPrinters->currentText();
    }
    lblName->setVisible(!FNoPrinters);
    cbxPrinters->setVisible(!FNoPrinters);
    btnPrinterProperties->setVisible(!FNoPrinters);
    lblNoPrinters->setVisible(FNoPrinters);
    // The selection was made with signals blocked, so the type line must be refreshed explicitly.
    RefreshTypeLabel();

    edtPageRange->clear();
    // A list of pages comes back as text under "Pages"; even a single current page, say 4,
    // reappears as "4" there and not as "Current page".
    if (!Request.PageList.isEmpty()) {
        edtPageRange->setText(PageRangeText(Request.PageList));
        rdbPages->setChecked(true);
    } else {
        rdbAll->setChecked(true);
    }
    cbxPrintWhat->setCurrentIndex(Request.Pages == TppPrintRequest::OddPages    ? 1
                                  : Request.Pages == TppPrintRequest::EvenPages ? 2
                                                                                : 0);
    // Brings a count of 0 or less up to 1, and one too long for the edit down to 999.
    edtCopies->setText(QString::number(std::clamp(Request.Copies, 1, 999)));
    cbxCollate->setChecked(Request.Collate);
    imgCollation->setPixmap(QPixmap::fromImage(CollationPicture(Request.Collate)));

    // Offered only when the report enables it; without a report the group stays hidden and
    // unchecked.
    const bool background = Report && Report->BackgroundPrintingEnabled;
    GrpBackGroundPrinting->setVisible(background);
    cbxBackgroundPrinting->setChecked(background && Report->BackgroundPrintingActive);

    GrpPrintToFile->setVisible(AllowPrintToFile);
    if (AllowPrintToFile) {
        const FileDevice* d = DeviceNamed(DeviceType);
        // File output is ticked when DeviceType names a file device; a name such as "Printer" is
        // expected to find none.
        cbxPrintToFile->setChecked(d != nullptr);
        {
            const QSignalBlocker block(cbxPrintToFileTypes);
            // Preselects the requested device, else PDFFile, else the first entry, since findData
            // gives -1 for an unknown name.
            cbxPrintToFileTypes->setCurrentIndex(std::max(0, cbxPrintToFileTypes->findData(d ? d->Name : QStringLiteral("PDFFile"))));
        }
        edtPrintToFileName->setText(Request.FileName);
    } else {
        cbxPrintToFile->setChecked(false);
    }
    SyncFileControls();
    // Groups may have been shown or hidden above, so the window is fitted to what is left.
    adjustSize();
}

// An empty combo box reads as "Default", so callers never get an empty name.
QString TppPrintDialog::PrinterName() const
{
    return cbxPrinters->currentText().isEmpty() ? QString("Default") : cbxPrinters->currentText();
}

// Uses the details cached by Activate and queries the system only for a name not in the cache. A
// printer without information leaves the line blank.
void TppPrintDialog::RefreshTypeLabel()
{
    const QString name = PrinterName();
    const auto known = FPrinterInfos.constFind(name);
    const QPrinterInfo info = known != FPrinterInfos.constEnd() ? *known
                              : name == "Default"               ? QPrinterInfo::defaultPrinter()
                                                                : QPrinterInfo::printerInfo(name);
    lblType->setText(info.isNull() ? QString() : info.makeAndModel());
}

// Ties the file controls to the check box. Handlers that change the box in code must call this
// themselves, because setChecked raises no clicked signal.
void TppPrintDialog::SyncFileControls()
{
    const bool toFile = cbxPrintToFile->isChecked();
    spbPrintToFile->setVisible(toFile);
    spbPrintToFile->setEnabled(toFile);
    cbxPrintToFileTypes->setEnabled(toFile);
    edtPrintToFileName->setEnabled(toFile);
}

// Asks for the installed printers again instead of relying on the list Activate read, so a printer
// removed while the dialog is open is noticed. "Default" passes as soon as at least one printer is
// installed.
bool TppPrintDialog::PrinterCanPrint(const QString& name) const
{
    const QStringList installed = InstalledPrinters() ? InstalledPrinters()() : QStringList();
    if (name == "Default")
        return !installed.isEmpty();
    return installed.contains(name);
}

void TppPrintDialog::cbxPrintersChange()
{
    Request.PrinterName = PrinterName();
    RefreshTypeLabel();
}

// Runs the page setup dialog on a temporary printer object and keeps its page layout in Request
// when the user accepts.
void TppPrintDialog::btnPrinterPropertiesClick()
{
    QPrinter printer(QPrinter::HighResolution);
    if (PrinterName() != "Default")
        printer.setPrinterName(PrinterName());
    // Starts from the layout chosen earlier, so opening the dialog a second time shows the
    // previous choice.
    if (Request.PageLayout)
        printer.setPageLayout(*Request.PageLayout);
    QPageSetupDialog dlg(&printer, this);
    if (dlg.exec() == QDialog::Accepted) {
        // What the user chose goes with this print.
        Request.PageLayout = printer.pageLayout();
        RefreshTypeLabel();
    }
}

void TppPrintDialog::cbxCollateClick()
{
    Request.Collate = cbxCollate->isChecked();
    imgCollation->setPixmap(QPixmap::fromImage(CollationPicture(Request.Collate)));
}

// Text that is no number reads as 0, so the first press gives 1; at 999 the clamp holds the value.
void TppPrintDialog::CopiesUp()
{
    const int n = edtCopies->text().trimmed().toInt();
    edtCopies->setText(QString::number(std::clamp(n + 1, 1, 999)));
}

// Stops at 1: from 1, or from text that reads as 0, the clamp brings the result back to 1.
void TppPrintDialog::CopiesDown()
{
    const int n = edtCopies->text().trimmed().toInt();
    edtCopies->setText(QString::number(std::clamp(n - 1, 1, 999)));
}

// Replaces anything that is no number, or is below 1, with "1". The edit's length limit already
// covers the upper end.
void TppPrintDialog::edtCopiesExit()
{
    bool ok = false;
    const int n = edtCopies->text().trimmed().toInt(&ok);
    if (!ok)
        edtCopies->setText("1");
    else if (n < 1)
        edtCopies->setText("1");
}

// Typing a range selects Pages. rdbPagesClick is called directly because setChecked does not raise
// clicked.
void TppPrintDialog::edtPageRangeChange()
{
    rdbPages->setChecked(true);
    rdbPagesClick();
}

// Unlike the other two range choices this leaves print-to-file alone, since a file takes the whole
// report.
void TppPrintDialog::rdbAllClick()
{
    rdbAll->setChecked(true);
    edtPageRange->clear();
}

// A file gets all pages, so choosing one page switches file output off.
void TppPrintDialog::rdbCurrentPageClick()
{
    rdbCurrentPage->setChecked(true);
    edtPageRange->clear();
    cbxPrintToFile->setChecked(false);
    SyncFileControls();
}

// Switches file output off for the same reason as the current-page choice, but keeps the typed
// range.
void TppPrintDialog::rdbPagesClick()
{
    rdbPages->setChecked(true);
    cbxPrintToFile->setChecked(false);
    SyncFileControls();
}

// The counterpart of the range handlers: ticking file output goes back to all pages and "All pages
// in range". Unticking it only updates the file controls.
void TppPrintDialog::cbxPrintToFileClick()
{
    if (cbxPrintToFile->isChecked()) {
        rdbAll->setChecked(true);
        edtPageRange->clear();
        cbxPrintWhat->setCurrentIndex(0);
    }
    SyncFileControls();
}

// Writes straight to the report and not to Request, so the choice takes effect before OK is
// pressed.
void TppPrintDialog::cbxBackgroundPrintingClick()
{
    if (Report)
        Report->BackgroundPrintingActive = cbxBackgroundPrinting->isChecked();
}

void TppPrintDialog::cbxPrintToFileTypesChange()
{
    // The name follows the kind of file chosen, so a picture is not written as "x.pdf".
    const FileDevice* d = DeviceNamed(cbxPrintToFileTypes->currentData().toString());
    const QString name = edtPrintToFileName->text().trimmed();
    if (!d || name.isEmpty())
        return;
    const QFileInfo fi(name);
    // Swaps the suffix only when it belongs to one of the file devices; other endings count as
    // part of the name and stay. With "Ticket.pdf" the suffix is 3 long, so left(7) keeps
    // "Ticket." with its dot and the new extension follows.
    for (const FileDevice& other : FileDevices())
        if (other.Extension.compare(fi.suffix(), Qt::CaseInsensitive) == 0) {
            edtPrintToFileName->setText(name.left(name.size() - fi.suffix().size()) + d->Extension);
            return;
        }
}

// Writes a list in the form ParsePageRange reads. Two or more consecutive pages become a range,
// anything else a comma list: 3,4,5 gives "3-5", while 1,2,3,7 stays "1,2,3,7". An empty list
// gives an empty string.
QString TppPrintDialog::PageRangeText(const QList<int>& pages)
{
    bool run = pages.size() > 1;
    for (int i = 1; run && i < pages.size(); ++i)
        run = pages[i] == pages[i - 1] + 1;
    if (run)
        return QString::number(pages.first()) + "-" + QString::number(pages.last());
    QStringList parts;
    for (int p : pages)
        parts << QString::number(p);
    return parts.join(',');
}

// Opens a save dialog at the folder and name already entered, with the suffix and filter of the
// chosen file type. Cancelling leaves the name as it was.
void TppPrintDialog::spbPrintToFileClick()
{
    const FileDevice* d = DeviceNamed(cbxPrintToFileTypes->currentData().toString());
    QFileDialog dlg(this);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    const QString current = edtPrintToFileName->text();
    if (!current.isEmpty())
        dlg.setDirectory(QFileInfo(current).absolutePath());
    dlg.selectFile(QFileInfo(current).fileName());
    if (d) {
        dlg.setDefaultSuffix(d->Extension);
        dlg.setNameFilter(d->Filter);
    }
    dlg.setWindowTitle("Print " + QFileInfo(current).fileName());
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        edtPrintToFileName->setText(dlg.selectedFiles().first());
}

// Turns text such as "1,3,5-12" into page numbers, in the order typed and with duplicates kept.
// Items that cannot be read, such as "3-", "-3" or the reversed "5-3", are skipped without a
// message, so an empty result is the only sign of bad input.
QList<int> TppPrintDialog::ParsePageRange(const QString& text, int lastPage)
{
    QList<int> pages;
    // A lastPage of 0 or less means the page count is not known, and then there is no upper limit.
    auto wanted = [&](int n) { return n >= 1 && (lastPage <= 0 || n <= lastPage); };
    for (const QString& rawItem : text.split(',')) {
        const QString item = rawItem.trimmed();
        if (item.isEmpty())
            continue;
        const int dash = int(item.indexOf('-'));
        if (dash < 0) {
            bool ok = false;
            const int n = item.toInt(&ok);
            if (ok && wanted(n))
                pages << n;
            continue;
        }
        bool ok1 = false, ok2 = false;
        const int from = item.left(dash).trimmed().toInt(&ok1);
        const int to = item.mid(dash + 1).trimmed().toInt(&ok2);
        if (!ok1 || !ok2 || from < 1 || to < from)
            continue;
        // Stops at the last page, so "5-12" in a report of 8 pages gives 5, 6, 7, 8, and a range
        // that starts beyond the end gives nothing.
        for (int n = from; n <= to && wanted(n); ++n)
            pages << n;
    }
    return pages;
}

// Checks the input first, then copies the controls into Request, and closes the dialog only if
// everything passed. A failed check shows a message and leaves the dialog open for correction.
void TppPrintDialog::btnOKClick()
{
    TQVN_Session& s = QVN_Login();
    bool ok = false;
    const bool toFile = AllowPrintToFile && cbxPrintToFile->isChecked();
    // Pages needs at least one usable number and file output needs a name; All and Current page to
    // a printer need no input check.
    if (rdbPages->isChecked()) {
        const QList<int> pages = ParsePageRange(edtPageRange->text(), LastPage);
        if (pages.isEmpty()) {
            ShowMessageBox("No pages entered.", mtWarning, mbOK);
        } else {
            Request.PageList = pages;
            ok = true;
        }
    } else if (toFile) {
        if (edtPrintToFileName->text().trimmed().isEmpty())
            ShowMessageBox("Please specify file name before continuing.", mtWarning, mbOK);
        else
            ok = true;
    } else {
        ok = true;
    }

    if (ok) {
        // An explicit range was stored above. The current page becomes a list of one, at least
        // page 1, and All is expressed as an empty list.
        if (rdbCurrentPage->isChecked())
            Request.PageList = {std::max(1, CurrentPage)};
        else if (rdbAll->isChecked())
            Request.PageList.clear();
        // Cleans the copies text first, so the conversion below starts from a valid number.
        edtCopiesExit();
        Request.Copies = std::clamp(edtCopies->text().trimmed().toInt(), 1, 999);
        Request.Collate = cbxCollate->isChecked();
        Request.Pages = cbxPrintWhat->currentIndex() == 1   ? TppPrintRequest::OddPages
                        : cbxPrintWhat->currentIndex() == 2 ? TppPrintRequest::EvenPages
                                                            : TppPrintRequest::AllPages;
        Request.PrinterName = PrinterName();
        if (toFile) {
            const FileDevice* d = DeviceNamed(cbxPrintToFileTypes->currentData().toString());
            QString file = edtPrintToFileName->text().trimmed();
            // Removes one trailing dot so the extension is not joined with two: "Ticket." becomes
            // "Ticket", then gets a dot and the device's extension. A name that already has a
            // suffix keeps it.
            if (file.endsWith('.'))
                file.chop(1);
            if (d && QFileInfo(file).suffix().isEmpty())
                file += QString(".") + d->Extension;
            edtPrintToFileName->setText(file);
            Request.FileName = file;
            DeviceType = d ? d->Name : QString("PDFFile");
        } else {
            DeviceType = "Printer";
            // Only printer output depends on an installed printer. Clearing ok keeps the dialog
            // open; the changes already made to Request reach the caller only after an accept.
            if (!PrinterCanPrint(Request.PrinterName)) {
                ShowMessageBox(FNoPrinters ? "There are no printers connected to your computer."
                                           : "Windows cannot print due to a problem with the current printer setup.",
                               mtWarning, mbOK);
                ok = false;
            }
        }
        Request.DeviceType = DeviceType;
    }
    // The session receives printer and device on every press of OK, also when a check failed and
    // the dialog stays open.
    s.TicketPrinterName = PrinterName();
    s.TicketDeviceType = DeviceType;
    if (ok)
        accept();
}

// Besides rejecting the dialog, sets a session-wide flag, so the cancel is visible beyond the
// false that Execute returns.
void TppPrintDialog::btnCancelClick()
{
    QVN_Login().BatchPrintCancelled = true;
    reject();
}

// Runs the dialog on a copy of the request. Returns true and updates the caller's request only
// after an accept; otherwise the request is left untouched.
bool TppPrintDialog::Execute(TppReport* report, TppPrintRequest& request)
{
    TppPrintDialog dlg(QApplication::activeWindow());
    dlg.Report = report;
    dlg.Request = request;
    dlg.DeviceType = request.DeviceType.isEmpty() ? QString("Printer") : request.DeviceType;
    // A report that forbids file output also overrides a file device left in the request, so the
    // job goes to a printer.
    if (report && !report->AllowPrintToFile) {
        dlg.AllowPrintToFile = false;
        dlg.DeviceType = QStringLiteral("Printer");
    }
    if (TppPreview* preview = TppPreview::ForReport(report)) {
        dlg.CurrentPage = std::max(1, preview->Viewer()->CurrentPage());
        const auto* pages = preview->Viewer()->Pages();
        // While pages are still being produced the count is not final, so 0 is passed and
        // ParsePageRange applies no upper limit.
        dlg.LastPage = pages && pages->Complete ? preview->Viewer()->PageCount() : 0;
    }
    dlg.Activate();
    if (ExecuteHook()) {
        // The hook stands in for exec(). It must get the dialog accepted, for example through
        // btnOKClick, or the run counts as cancelled.
        dlg.setResult(QDialog::Rejected);
        ExecuteHook()(dlg);
    } else {
        dlg.exec();
    }
    if (dlg.result() != QDialog::Accepted)
        return false;
    request = dlg.Request;
    return true;
}
