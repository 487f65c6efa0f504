/*
 * Builds stock-take count sheets from the product rows of the selected warehouses and saves them
 * as one workbook per warehouse or one workbook for all. ExportWarehouses walks the warehouse
 * rows, opens the products of each and calls BuildWorkbook, which adds a sheet to the workbook
 * held in FBook. SaveBook writes and drops that workbook, after each sheet or once at the end,
 * depending on SingleFile. The warehouse fields and SheetName are members that must be filled
 * before BuildWorkbook reads them. The options dialog runs with the first sheet, and its answers
 * hold for the later ones through IncludeQP and IncludeOnHand.
 */
#include "exports/ExcelInventoryReconciliation.h"

#include "app/AppError.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "menu/WarehousesMenu.h"
#include "statements/StatementRegistry.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace qvn::xlsx;

namespace {

// Both keys are written by the dialog's FormClose and read by the export's constructor, as "T" or
// "F", so a choice is offered again in the next run.
const QString QPKey = QStringLiteral("Form_Excel_InventoryReconciliation_Include_QP");
const QString OnHandKey = QStringLiteral("Form_Excel_InventoryReconciliation_Include_OnHand");

}  // namespace

// ---------------------------------------------------------------------------------------
// Options dialog

TFExcel_InventoryRecon_Options::TFExcel_InventoryRecon_Options(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FExcel_InventoryRecon_Options"));
    setWindowTitle(QStringLiteral("Reconsilliation Options"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setStyleSheet(QStringLiteral("QDialog { background-color: #FFFFE1; }"));
    auto* layout = new QVBoxLayout(this);
    ChkIncludeQtyPallet = new QCheckBox(QStringLiteral("Include Qty / Pallet"), this);
    ChkIncludeQtyPallet->setObjectName(QStringLiteral("ChkIncludeQtyPallet"));
    ChkIncludeQtyOnhand = new QCheckBox(QStringLiteral("Include Qty Onhand"), this);
    ChkIncludeQtyOnhand->setObjectName(QStringLiteral("ChkIncludeQtyOnhand"));
    for (QCheckBox* box : {ChkIncludeQtyPallet, ChkIncludeQtyOnhand}) {
        QFont f = box->font();
        f.setBold(true);
        box->setFont(f);
        // The filter sits on the boxes themselves, so eventFilter sees a key before the box or the
        // dialog handles it.
        box->installEventFilter(this);
        layout->addWidget(box);
    }
    BtOK = new QPushButton(QStringLiteral("OK"), this);
    BtOK->setObjectName(QStringLiteral("BtOK"));
    layout->addWidget(BtOK);
    connect(BtOK, &QPushButton::clicked, this, [this] { BtOKClick(); });
    ScaleFormByZoom(this, ScreenZoom);
}

std::function<void(TFExcel_InventoryRecon_Options&)>& TFExcel_InventoryRecon_Options::ShowHook()
{
    // One hook serves the whole program; while it is empty, Execute shows the real dialog.
    static std::function<void(TFExcel_InventoryRecon_Options&)> hook;
    return hook;
}

bool TFExcel_InventoryRecon_Options::eventFilter(QObject* watched, QEvent* event)
{
    // Enter toggles the box instead of closing the dialog.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (auto* box = qobject_cast<QCheckBox*>(watched); box && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            box->toggle();
            // Returning true ends the key's journey here; passed on, Enter would reach the dialog
            // and press its default button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The result of exec is ignored: closing the window by its title bar keeps and stores the boxes
// just as OK does.
void TFExcel_InventoryRecon_Options::Execute()
{
    if (ShowHook())
        ShowHook()(*this);
    else
        exec();
    FormClose();
}

void TFExcel_InventoryRecon_Options::FormClose()
{
    WriteRegistryString(QPKey, ChkIncludeQtyPallet->isChecked() ? QStringLiteral("T") : QStringLiteral("F"));
    WriteRegistryString(OnHandKey, ChkIncludeQtyOnhand->isChecked() ? QStringLiteral("T") : QStringLiteral("F"));
}

// ---------------------------------------------------------------------------------------
// The export

TFExcel_InventoryReconciliation::TFExcel_InventoryReconciliation(TFWarehousesMenu* menu)
    : TFExcelExport(menu, QStringLiteral("FExcel_InventoryReconciliation"),
                    QStringLiteral("Excel Inventory Reconciliation"))
{
    // Without a form socket the data module's is used, and with neither the datasets are left
    // without one rather than given a null pointer.
    TThinClientSocket* socket = BaseFormSocket ? BaseFormSocket : (DM ? DM->ThinQuery.ThinClientSocket() : nullptr);
    ThinAllWarehouses.Name = QStringLiteral("ThinAllWarehouses");
    ThinAllWarehouses.SetSQLText(StatementText(ThinAllWarehouses.Name));
    ThinProduct.Name = QStringLiteral("ThinProduct");
    // The second argument picks this export's own text for a statement name that is not unique to
    // it.
    ThinProduct.SetSQLText(StatementText(ThinProduct.Name, QStringLiteral("ExcelInventoryReconciliation")));
    ThinProduct.SetOrderBy(QStringLiteral("PROD_GROUP,PROD_NAME"));
    for (TThinClientDataSet* ds : {&ThinAllWarehouses, &ThinProduct}) {
        ds->ReadOnly = true;
        if (socket) ds->SetThinClientSocket(socket);
    }
    // Only an exact "T" switches a column on, so a setting that was never stored counts as off.
    IncludeQP = ReadRegistryString(QPKey) == QLatin1String("T");
    IncludeOnHand = ReadRegistryString(OnHandKey) == QLatin1String("T");
}

TFExcel_InventoryReconciliation::~TFExcel_InventoryReconciliation() = default;

// Returned by reference so that MakeSheetName can raise it. It starts at 1 and is raised before
// use, which makes the first number 2; a new run clears the used names but not this counter, so
// its first clash may get a higher number.
int& TFExcel_InventoryReconciliation::SheetNameCounter()
{
    static int counter = 1;
    return counter;
}

// "North Star Storage" in Calgary AB gives "North Star Calgary AB", cut to the 20 characters
// "North Star Calgary A". If that is taken, the first number makes it "North Star Calgary A2". The
// name is only proposed here; BuildWorkbook enters it in UsedSheetNames.
QString TFExcel_InventoryReconciliation::MakeSheetName()
{
    QString words = HouseName;
    // A name with fewer than two blanks is kept whole, as it has at most two words.
    if (const int first = int(words.indexOf(QLatin1Char(' '))); first >= 0)
        if (const int second = int(words.indexOf(QLatin1Char(' '), first + 1)); second >= 0) words = words.left(second);
    // Cutting to 20 leaves room for the number within the 31 characters a spreadsheet allows in a
    // sheet name.
    const QString base = (words + QLatin1Char(' ') + City + QLatin1Char(' ') + Province).left(20).trimmed();
    QString suffix;
    // Case is ignored because a workbook cannot hold two sheets whose names differ only in case.
    while (UsedSheetNames.contains((base + suffix).trimmed(), Qt::CaseInsensitive))
        suffix = QString::number(++SheetNameCounter());
    QString name = (base + suffix).trimmed();
    name.remove(QLatin1Char('\\'));
    name.remove(QLatin1Char('/'));
    return name;
}

// Ends the life of the open workbook: it is dropped whether or not the save worked, so the next
// BuildWorkbook call starts a new one. The file is opened on the desktop only after a successful
// save.
bool TFExcel_InventoryReconciliation::SaveBook(const QString& file)
{
    if (!FBook) return false;
    const bool saved = Save(*FBook, file);
    FBook.reset();
    if (saved && OpenSavedWorkbook()) OpenSavedWorkbook()(file);
    return saved;
}

QString TFExcel_InventoryReconciliation::EndDateText() const
{
    // The stored picker date; a picker never closed stores nothing, and an empty text is no date.
    const QString stored = ReadRegistryString(QStringLiteral("ReportEndDate"));
    return stored.isEmpty() ? UsDateText(ReportEndDate) : stored;
}

// A true result means only that the save dialog was not cancelled. Warehouses without products,
// failed sheets and failed saves are passed over and the run goes on, so the caller cannot take
// true as proof of a file.
bool TFExcel_InventoryReconciliation::ExportWarehouses()
{
    // The object may be run again, so everything left from an earlier run is cleared before the
    // first warehouse.
    UsedSheetNames.clear();
    SingleFile = FolderChosen = false;
    CreatedSheets = 0;
    FBook.reset();
    // Must come before the loop: the file names, the sheet title and the fallback in EndDateText
    // all use ReportEndDate.
    ReadDates(Menu->ReportEndDate);
    const TQVN_Session& s = QVN_Login();
    const bool all = Menu->CheckMudAllWarehouses->isChecked();
    if (!ThinOpen(&ThinAllWarehouses, {s.UserUniqueNum, s.CurrentMudUniqueNum,
                                       all ? QStringLiteral("T") : QStringLiteral("%")}))
        return true;
    // The question is put only when there is more than one warehouse; otherwise SingleFile stays
    // false and the per-warehouse path is taken.
    if (all && ThinAllWarehouses.RecordCount() > 1)
        SingleFile = ShowMessageBox(QStringLiteral("Do you want single Excel file containing all the warehouses?\r"
                                                   "Otherwise QVN will create multiple Excel files, one for each "
                                                   "warehouse"),
                                    mtConfirmation, mbYes | mbNo, 0) == mrYes;
    QString singleFileName;
    // Stays true until a sheet has really been built, so if the first warehouse fails, the options
    // dialog appears with the next one.
    bool first = true;
    for (ThinAllWarehouses.First(); !ThinAllWarehouses.Eof(); ThinAllWarehouses.Next()) {
        auto field = [this](const char* name) { return ThinAllWarehouses.FieldByName(QLatin1String(name)); };
        HouseUniqueNum = field("HOUSE_UNIQUENUM")->AsInteger();
        // When only the current warehouse is wanted, any other rows of the query are passed over
        // here.
        if (!all && HouseUniqueNum != s.CurrentHouseUniqueNum) continue;
        HouseName = field("HOUSE_NAME")->AsString();
        City = field("CITY")->AsString();
        Province = field("PROVINCE")->AsString();
        MudWord = CleanFileNamePart(FirstWord(s.CurrentMudName));
        // One name per warehouse, for its file and its sheet.
        SheetName = MakeSheetName();
        QString proposed = MudWord + QStringLiteral(".Reconciliation");
        // Separate files need the sheet name to tell them apart; a single file covers all
        // warehouses and leaves it out.
        if (!(all && SingleFile)) proposed += QLatin1Char('.') + CleanFileNamePart(SheetName);
        // Year, month and day are padded with zeros to 4, 2 and 2 digits, so month 3 is written 03
        // and the files sort by date.
        proposed += QStringLiteral(".%1-%2-%3.xlsx")
                        .arg(ReportEndDate.year(), 4, 10, QLatin1Char('0'))
                        .arg(ReportEndDate.month(), 2, 10, QLatin1Char('0'))
                        .arg(ReportEndDate.day(), 2, 10, QLatin1Char('0'));
        Menu->ExportListBox->show();

        // The order must be set before the dataset is opened below; it replaces the one given in
        // the constructor.
        ThinProduct.SetOrderBy(ReadRegistryString(QStringLiteral("ReportsOrderByCode")) == QLatin1String("T")
                                   ? QStringLiteral("PROD_GROUP,PROD_CODE,PROD_NAME")
                                   : QStringLiteral("PROD_GROUP,PROD_NAME,PROD_CODE"));
        // The values are matched to the statement's parameters by position, so their order must
        // follow the statement text.
        if (!ThinOpen(&ThinProduct, {HouseUniqueNum, s.CurrentMudUniqueNum, Menu->CheckGroups->isChecked() ? 0 : 1,
                                     Menu->CheckMudZero->isChecked() ? 0.0000123 : 0.0, 0,
                                     EndDateText(), s.UserUniqueNum})) {
            Log(QStringLiteral("No Products found. Skipped: ") + HouseName);
            continue;
        }
        // The dialog is shown once per run. Later files go to the folder AskFileName stored under
        // ComponentName, each under its own proposed name and without asking.
        if (FolderChosen) {
            FileName = ReadRegistryString(ComponentName) + QLatin1Char('/') + proposed;
        } else {
            // The products are opened before this point, so a run in which no warehouse has
            // products never asks for a file.
            if (!AskFileName(proposed, QStringLiteral(" Inventory Reconciliation"))) return false;
            FolderChosen = true;
            // The one file of the run keeps the name chosen in the dialog.
            singleFileName = FileName;
        }
        bool built = false;
        // An exception costs only this warehouse: it is logged, built stays false, and the
        // clean-up below removes what was begun.
        try {
            built = BuildWorkbook(true, first);
        } catch (const std::exception& e) {
            Log(QStringLiteral("Sheet not created for ") + HouseName + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        }
        if (!built) {
            // A failed sheet goes; the next warehouse starts clean.
            if (FBook && !(all && SingleFile)) FBook.reset();
            if (FBook) FBook->RemoveSheet(SheetName);
            continue;
        }
        first = false;
        // Used as a first-time mark, so the line naming the single file is logged once, ahead of
        // its first sheet.
        if (CreatedSheets == 0) {
            CreatedSheets = 1;
            if (SingleFile) Log(QStringLiteral("Creating Excel file: ") + singleFileName);
        }
        // The workbook stays open in FBook and collects the next warehouse's sheet; it is saved
        // after the loop.
        if (SingleFile) {
            Log(QStringLiteral("Created Sheet for ") + HouseName);
            ++CreatedSheets;
            continue;
        }
        if (SaveBook(FileName)) Log(QStringLiteral("Created Excel file: ") + FileName);
    }
    if (SingleFile && FBook) SaveBook(singleFileName);
    Log(QStringLiteral("*** All Done *** Protect='ZPW' "));
    Log(QString());
    return true;
}

// Adds one sheet in three stages: options and headings, one row per product, then the formats that
// need the last row. Works on the member SheetName and on the product rows that ExportWarehouses
// has just opened.
bool TFExcel_InventoryReconciliation::BuildWorkbook(bool, bool first)
{
    {
        TFExcel_InventoryRecon_Options options(Menu);
        options.ChkIncludeQtyPallet->setChecked(IncludeQP);
        options.ChkIncludeQtyOnhand->setChecked(IncludeOnHand);
        // For later sheets the dialog object is only filled and read back, which leaves both
        // choices as they were and writes no settings.
        if (first) options.Execute();
        IncludeQP = options.ChkIncludeQtyPallet->isChecked();
        IncludeOnHand = options.ChkIncludeQtyOnhand->isChecked();
    }
    // Entered before the sheet exists, so the name stays taken even when building fails further
    // down.
    UsedSheetNames << SheetName;
    if (!FBook) FBook = std::make_unique<TXlsxWorkbook>();
    TXlsxSheet& sheet = FBook->AddSheet(SheetName);
    // The sheet's own name is taken back, since RemoveSheet and the lookup of the first sheet go
    // by name.
    SheetName = sheet.Name();
    // Testing the count rather than the first flag also covers a first sheet that failed and was
    // removed: the next one becomes the first.
    if (FBook->SheetCount() == 1) FirstSheetName = SheetName;

    SetUpPage(sheet, false, QStringLiteral("$1:$5"));
    PlaceLogo(sheet, lkMud, QVN_Login().CurrentMudUniqueNum);
    WriteTitle(sheet, 1, 2, TitleText(QStringLiteral("Inventory Reconciliation as of "), ReportEndDate));

    const bool qp = IncludeQP, onHand = IncludeOnHand;
    sheet.SetText(4, 1, ReadRegistryString(QStringLiteral("ReportsShowZero")) == QLatin1String("T")
                            ? QStringLiteral("All Products")
                            : QStringLiteral("Products with None Zero Qty OnHand"));
    // Columns of the two layouts: quantities, spacer, counts, variance, comments.
    const int cAlloc = qp ? 5 : 4, cTransit = cAlloc + 1, cOnHand = cAlloc + 2, cPallets = qp ? 9 : 0,
              cUnits = qp ? 10 : 8, cTotal = qp ? 11 : 0, cVariance = qp ? 12 : 9, cComments = qp ? 13 : 10;
    const int lastCol = cComments;
    auto header = [&sheet](int col, const char* row4, const char* row5) {
        sheet.SetText(4, col, QLatin1String(row4));
        sheet.SetText(5, col, QLatin1String(row5));
    };
    header(2, "Code", "");
    header(3, "Weight", "");
    if (qp) header(4, "Qty", " Pallet");
    header(cAlloc, "Qty", " Allocated");
    header(cTransit, "Qty", "In Transit");
    // Without the on-hand option the columns keep their places and stay blank; nothing moves left.
    if (onHand) header(cOnHand, "Qty", "OnHand");
    if (qp) header(cPallets, "Pallet", "Count");
    header(cUnits, "Unit", "Count");
    if (qp) header(cTotal, "Total", "Count");
    if (onHand) header(cVariance, "Variance", "");
    header(cComments, "Comments", "");
    sheet.Format(ConvertToRange(1, 4, lastCol, 5), TXlsxFormat{.Bold = true, .FontColor = 8388608});
    sheet.Format(QStringLiteral("A4:A5"), TXlsxFormat{.HAlign = xlLeft});
    sheet.Format(ConvertToRange(2, 4, lastCol - 1, 5), TXlsxFormat{.HAlign = xlCenter});
    sheet.Format(ConvertToRange(lastCol, 4, lastCol, 5), TXlsxFormat{.HAlign = xlLeft});

    QString caption = HouseName;
    // City and province are added only if the name does not already contain them, so "North Star
    // Calgary AB" is not given "Calgary AB" twice.
    if (!caption.contains(City + QLatin1Char(' ') + Province)) caption += QStringLiteral("    ") + City + QLatin1Char(' ') + Province;
    sheet.SetText(2, 5, caption);
    sheet.Format(QStringLiteral("E2:E3"), TXlsxFormat{.FontName = QStringLiteral("Calibri"), .FontSize = 12, .Bold = true,
                                                      .FontColor = 0, .VAlign = xlTop});
    sheet.SetColumnWidth(1, 50);

    // Row 5 is the second heading row; the first product goes to row 6, and a value still at 5
    // after the loop means no product was written.
    int last = 5;
    OnHandColumn = cOnHand;
    auto text = [this](const char* f) { return ThinProduct.FieldByName(QLatin1String(f))->AsString(); };
    auto number = [this](const char* f) { return ThinProduct.FieldByName(QLatin1String(f))->AsFloat(); };
    std::vector<int> palletRows;
    for (ThinProduct.First(); !ThinProduct.Eof(); ThinProduct.Next()) {
        const int r = ++last;
        sheet.SetText(r, 1, text("PROD_NAME"));
        if (text("DANGEROUSGOODS") == QLatin1String("T")) sheet.FormatCell(r, 1, TXlsxFormat{.Bold = true, .FontColor = 255});
        sheet.SetText(r, 2, text("PROD_CODE"));
        sheet.FormatCell(r, 2, TXlsxFormat{.FontColor = 8388736});
        sheet.SetPatternNumber(r, 3, number("UNITWEIGHT"), QStringLiteral("#,###.##"));
        sheet.FormatCell(r, 3, TXlsxFormat{.FontColor = 32768});
        if (qp) {
            const double perPallet = number("QTYPALLET");
            if (perPallet != 0) sheet.SetNumber(r, 4, perPallet);
            sheet.FormatCell(r, 4, TXlsxFormat{.FontColor = 128});
            // Only these rows get an editable pallet count later. With a quantity per pallet below
            // 1 there is nothing to multiply, and the cell stays locked.
            if (perPallet >= 1) palletRows.push_back(r);
        }
        sheet.SetPatternNumber(r, cAlloc, number("QTY_ALLOCATED"), QStringLiteral("#,###.###"));
        sheet.SetPatternNumber(r, cTransit, number("QTY_ONRETURN"), QStringLiteral("#,###.###"));
        for (int c : {cAlloc, cTransit}) sheet.FormatCell(r, c, TXlsxFormat{.FontColor = 0});
        if (onHand) {
            sheet.SetPatternNumber(r, cOnHand, number("QTY_ONHAND"), QStringLiteral("#,###.###"));
            sheet.FormatCell(r, cOnHand, TXlsxFormat{.Bold = true, .FontColor = 8388608});
        }
        const QString R = QString::number(r);
        // The total is quantity per pallet times pallets plus single units: 40 per pallet, 3
        // pallets and 5 units give 125. A result of 0 shows as empty text.
        if (qp) {
            // Nothing is counted yet: both formulas show an empty text.
            sheet.SetFormulaText(r, cTotal,
                                 QStringLiteral("=IF(+D%1*I%1+J%1 = 0,\"\",+D%1*I%1+J%1)").arg(r), QString());
            sheet.FormatCell(r, cTotal, TXlsxFormat{.Bold = true, .FontColor = 0});
        }
        // Variance is counted minus on hand, so 125 counted against 130 gives -5. While the count
        // is empty the variance is empty too, instead of showing the whole stock as missing.
        if (onHand) {
            const QString formula = qp ? QStringLiteral("=IF(K%1=\"\",\"\",K%1-G%1)").arg(R)
                                       : QStringLiteral("=IF(H%1=\"\",\"\",H%1-F%1)").arg(R);
            sheet.SetFormulaText(r, cVariance, formula, QString());
            sheet.FormatCell(r, cVariance, TXlsxFormat{.Bold = true, .FontColor = 16711680});
        }
        sheet.FormatCell(r, cComments, TXlsxFormat{.FontColor = 0});
        // Keeps the menu painted during a long product list.
        ProcessEvents();
    }

    // With no rows the ranges from row 6 to last would run backwards, so all the formatting is
    // left out.
    if (last > 5) {
        TXlsxFormat borders;
        borders.Borders(xlContinuous);
        sheet.Format(ConvertToRange(1, 6, cOnHand, last), borders);
        TXlsxFormat counts = borders;
        counts.Fill = 14811135;
        counts.NumberFormat = QStringLiteral("#,###.###");
        sheet.Format(ConvertToRange(qp ? cPallets : cUnits, 6, cUnits, last), counts);
        // A cell accepts input on a protected sheet only if it is unlocked, so the cells to be
        // filled in are released one group at a time and the rest keep their lock.
        sheet.Format(ConvertToRange(cUnits, 6, cUnits, last), TXlsxFormat{.Locked = false});
        for (int r : palletRows) sheet.FormatCell(r, cPallets, TXlsxFormat{.Locked = false});
        TXlsxFormat results = borders;
        results.NumberFormat = QStringLiteral("#,###.###");
        sheet.Format(qp ? ConvertToRange(11, 6, 13, last) : ConvertToRange(8, 6, 9, last), results);
        // Has to follow the product rows, whose contents set the widths; the two steps below build
        // on the fitted widths.
        sheet.AutoFit(ConvertToRange(1, 4, lastCol, last));
        KeepLogoLeftOf(sheet, 2);
        const double width = sheet.ColumnWidth(cOnHand) * 1.25;
        // Without the pallet columns this range also covers the comments in column 10, so the
        // comment width has to be set after it.
        for (int c = 8; c <= 12; ++c) sheet.SetColumnWidth(c, width);
        TXlsxFormat comments = borders;
        comments.Fill = 14811135;
        comments.Locked = false;
        sheet.Format(ConvertToRange(cComments, 6, cComments, last), comments);
        sheet.SetColumnWidth(cComments, 24);
        sheet.Select(5, 1);
    }
    sheet.SetText(last + 2, 1, QStringLiteral(" "));
    // Protection is what makes the locked and unlocked marks take effect; the formulas and the
    // stock figures can then not be typed over.
    sheet.Protect(QStringLiteral("ZPW"));
    // Repeated with each added sheet, so a workbook for several warehouses opens on its first one.
    if (TXlsxSheet* firstSheet = FBook->Sheet(FirstSheetName)) FBook->Activate(*firstSheet);
    return true;
}
