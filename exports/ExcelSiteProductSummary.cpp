/*
 * Collects the product movements of the picked well sites into a server work table, then writes
 * them to one streamed sheet with a running quantity per product. The click handler at the end
 * drives this: it empties the table, runs the collecting statement for the picked sites in turn,
 * then has the export form ask for a file name and build the workbook. The form's two data sets
 * link the halves, one filling the table, the other reading it. The menu's ReportAborted flag is
 * polled between sites and between rows. The remaining helpers build the selection panel and
 * restore or clear the selection kept in the registry.
 */
#include "exports/ExcelSiteProductSummary.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "exports/ProductUsageSelection.h"
#include "menu/ReportGuard.h"
#include "menu/WarehousesMenu.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBGrid.h"
#include "statements/StatementRegistry.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QLocale>
#include <QScopeGuard>

using namespace qvn::xlsx;

// Loads both statements and binds both data sets to a connection, but opens nothing: the click
// handler opens the collecting set for each site, and the reading set is opened once the table is
// filled.
TFExcel_Site_Product_Summary_Excel::TFExcel_Site_Product_Summary_Excel(TFWarehousesMenu* menu)
    : TFExcelExport(menu, QStringLiteral("FExcel_Site_Product_Summary_Excel"),
                    QStringLiteral("Excel Sites Product Summary"))
{
    // The form's own socket comes first, then the one of the data module's query. With neither,
    // the pointer is null and the data sets are left without a socket being assigned here.
    TThinClientSocket* socket = BaseFormSocket ? BaseFormSocket : (DM ? DM->ThinQuery.ThinClientSocket() : nullptr);
    ThinWellsiteProductsToFile.Name = QStringLiteral("ThinWellsiteProductsToFile");
    ThinWellsiteProductsToFile.SetSQLText(StatementText(QStringLiteral("Select_WELLSITE_PRODUCTS_TO_FILE")));
    ThinWellsiteProductsToFileTemp.Name = QStringLiteral("ThinWellsiteProductsToFileTemp");
    // The statement is looked up by the data set's own name, so Name has to be assigned first. The
    // collecting set above uses a statement name that differs from its Name.
    ThinWellsiteProductsToFileTemp.SetSQLText(StatementText(ThinWellsiteProductsToFileTemp.Name));
    for (TThinClientDataSet* ds : {&ThinWellsiteProductsToFile, &ThinWellsiteProductsToFileTemp}) {
        ds->ReadOnly = true;
        if (socket) ds->SetThinClientSocket(socket);
    }
}

// Proposes a file name, asks for it and builds the workbook. Returns false when the question is
// not confirmed, when the build reports failure, or when it throws a standard exception, which is
// logged here and goes no further.
bool TFExcel_Site_Product_Summary_Excel::ExportToFile()
{
    ReadDates(Menu->ReportEndDate);
    const QString city = DM && DM->ThinWarehouses.Active()
                             ? DM->ThinWarehouses.FieldByName(QStringLiteral("CITY"))->AsString()
                             : QVN_Login().CurrentHouseCity;
    // This is the LSD of the one row the menu's well-site data set stands on, not a list of the
    // picked sites. A closed or empty set gives an empty part, and the name then has two dots in a
    // row.
    const QString lsd = Menu->ThinWellsites.Active() && !Menu->ThinWellsites.IsEmpty()
                            ? Menu->ThinWellsites.FieldByName(QStringLiteral("LSD"))->AsString()
                            : QString();
    const QString proposed = CleanFileNamePart(FirstWord(QVN_Login().CurrentMudName)) + QLatin1Char('.') +
                             CleanFileNamePart(FirstWord(city)) + QLatin1Char('.') + CleanFileNamePart(lsd) +
                             QLatin1Char('.') + ReportEndDate.toString(QStringLiteral("yyyy-MM-dd")) +
                             QStringLiteral(".xlsx");
    if (!AskFileName(proposed, QStringLiteral(" Sites Products Import files"), QStringLiteral("Excel Import files (*.xlsx")))
        return false;
    bool built = false;
    try {
        built = BuildWorkbook(FileName);
    } catch (const std::exception& e) {
        Log(QStringLiteral("Excel file not created: ") + QString::fromUtf8(e.what()));
    }
    if (built) Log(QStringLiteral("Created Excel file: ") + FileName);
    Log(QString());
    return built;
}

// Writes the work table to the file row by row. The order of steps matters because rows are
// flushed while the loop runs: the title and headers come first, and a row must get its last
// format before FlushBefore passes it. An aborted run is still saved, with a note under the last
// row, and returns true; false means the file could not be opened or saved.
bool TFExcel_Site_Product_Summary_Excel::BuildWorkbook(const QString& file)
{
    TXlsxWorkbook book;
    QString why;
    // Streaming has to begin before the sheet is added and filled, so a file that cannot be
    // written is reported before any data is read.
    if (!book.BeginStreaming(file, &why)) {
        Log(QStringLiteral("Cannot write Excel file ") + file);
        ShowMessageBox(QStringLiteral("Cannot write Excel file ") + file + QStringLiteral("\r") + why, mtError, mbOK);
        return false;
    }
    TXlsxSheet& sheet = book.AddSheet(QStringLiteral("QVN Data"));
    // Rows 1 to 5 hold the title, the labels and the column headers, so this range has to change
    // together with the header row.
    SetUpPage(sheet, false, QStringLiteral("$1:$5"));
    PlaceLogo(sheet, lkMud, QVN_Login().CurrentMudUniqueNum);
    // The C locale gives English month names whatever the user's system language is.
    const QLocale c = QLocale::c();
    WriteTitle(sheet, 1, 2,
               TitleText(QStringLiteral("Well Site Product Summary from ") +
                             c.toString(Menu->ReportStartDate, QStringLiteral("MMMM dd, yyyy ")) + QStringLiteral(" till "),
                         ReportEndDate));
    const TXlsxFormat navy{.FontName = QStringLiteral("Calibri"), .FontSize = 10.5, .Bold = true, .FontColor = 8388608};
    TXlsxFormat a1 = navy;
    a1.HAlign = xlLeft;
    sheet.FormatCell(1, 1, a1);
    sheet.FormatCell(1, 2, TXlsxFormat{.HAlign = xlLeft});
    const TQVN_Session& s = QVN_Login();
    sheet.SetText(2, 2, QStringLiteral("Mud Company: "));
    sheet.SetText(2, 5, s.CurrentMudName);
    sheet.SetText(3, 2, QStringLiteral("Warehouse: "));
    sheet.SetText(3, 5, s.CurrentHouseName);
    sheet.Format(QStringLiteral("B2:E3"), TXlsxFormat{.FontName = QStringLiteral("Calibri"), .FontSize = 14, .Bold = true,
                                                      .FontColor = 8388608, .HAlign = xlLeft, .VAlign = xlTop});
    sheet.Select(4, 1);
    const char* headers[] = {"Product", "Code",     "Weight", "LSD",    "Well Name", "Spud",     "Completed",
                             "Date",    "Customer", "Debit",  "Credit", "Qty",       "Total Qty"};
    // Columns count from 1 and the array from 0. The header list, the align array and the bound 13
    // used below must keep the same length and order.
    for (int col = 1; col <= 13; ++col) sheet.SetText(5, col, QLatin1String(headers[col - 1]));
    TXlsxFormat left5 = navy, right5 = navy;
    left5.HAlign = xlCenter;
    right5.HAlign = xlRight;
    sheet.Format(QStringLiteral("A5:I5"), left5);
    sheet.Format(QStringLiteral("J5:M5"), right5);

    // Column alignment of the data rows, applied as each row is written.
    const int align[13] = {xlLeft, xlCenter, xlCenter, xlLeft, xlLeft, xlRight, xlCenter,
                           xlRight, xlLeft, xlRight, xlRight, xlRight, xlRight};
    TXlsxFormat endOfProduct;
    endOfProduct.Edge(xlEdgeBottom, xlHairline, 8388608);

    TThinClientDataSet& data = ThinWellsiteProductsToFileTemp;
    // The click handler has already opened this set to see whether there are rows. Closing and
    // reopening it reads the table afresh, and an empty result simply leaves the sheet with its
    // headers.
    data.Close();
    ThinOpen(&data, {});
    RecordsWritten = 0;
    int row = 5;
    QString prevName, prevCode, prevWeight;
    double running = 0;
    bool aborted = false;
    auto text = [&data](const char* f) { return data.FieldByName(QLatin1String(f))->AsString(); };
    auto number = [&data](const char* f) { return data.FieldByName(QLatin1String(f))->AsFloat(); };
    for (data.First(); !data.Eof(); data.Next()) {
        // Checked before anything of the row is written, so an abort leaves only whole rows. The
        // flag can change while ProcessEvents runs at the end of the previous pass.
        if (Menu->ReportAborted) {
            aborted = true;
            break;
        }
        // RecordsWritten counts the finished rows, so the first record lands on row 6, directly
        // under the headers, and the third on row 8.
        const int r = 6 + RecordsWritten;
        const QString name = text("PRODUCT_NAME"), code = text("PRODUCT_CODE"), weight = text("UNIT_WEIGHT");
        // A product is identified by name, code and weight together, compared as text. Only
        // neighbouring records are compared, so the statement must deliver a product's records
        // together; otherwise it would get several blocks, each with its own running total.
        const bool newProduct = RecordsWritten == 0 || name != prevName || code != prevCode || weight != prevWeight;
        if (newProduct) {
            running = 0;
            // Only now is it known that the previous row ended a product. The line has to be drawn
            // before the flush below lets go of older rows.
            if (RecordsWritten > 0) sheet.Format(ConvertToRange(1, r - 1, 13, r - 1), endOfProduct);
        }
        // Rows before the previous one are complete.
        sheet.FlushBefore(r - 1);
        // Name, code and weight appear only on the first row of a block; the rows below leave
        // these cells without a value.
        if (newProduct) {
            sheet.SetText(r, 1, name);
            sheet.FormatCell(r, 1, TXlsxFormat{.Bold = true, .FontColor = text("DANGEROUSGOODS") == QLatin1String("T") ? 255 : 0});
            sheet.SetText(r, 2, code);
            sheet.SetPatternNumber(r, 3, number("UNIT_WEIGHT"), QStringLiteral("#,##0.##"));
        }
        sheet.FormatCell(r, 1, TXlsxFormat{.Bold = true});
        sheet.FormatCell(r, 2, TXlsxFormat{.FontColor = 8388736});
        sheet.FormatCell(r, 3, TXlsxFormat{.FontColor = 32768});
        sheet.SetText(r, 4, text("LSD"));
        sheet.SetText(r, 5, text("WELLNAME"));
        sheet.SetDate(r, 6, data.FieldByName(QStringLiteral("SPUD_DATE"))->AsDateTime().date());
        // Only the text T counts as completed; an empty field gives No.
        sheet.SetText(r, 7, text("COMPLETED") == QLatin1String("T") ? QStringLiteral("Yes") : QStringLiteral("No"));
        sheet.SetDate(r, 8, data.FieldByName(QStringLiteral("COMP_DATE"))->AsDateTime().date());
        sheet.SetText(r, 9, text("CUST_NAME"));
        // The test is on the field's text: exactly 0 leaves the cell blank, while anything else,
        // an empty field included, is written as a number. Credit follows the same rule.
        if (text("DEBIT") != QLatin1String("0")) sheet.SetPatternNumber(r, 10, number("DEBIT"), QStringLiteral("#,##0.###"));
        if (text("CREDIT") != QLatin1String("0")) sheet.SetPatternNumber(r, 11, number("CREDIT"), QStringLiteral("#,##0.###"));
        const double balance = number("BALANCE");
        // The total restarts with each product. Balances of 10, -4 and 6 give 10, 6 and 12 in the
        // last column, and the next product begins again from 0.
        running += balance;
        sheet.SetPatternNumber(r, 12, balance, QStringLiteral("#,##0.###"));
        sheet.SetPatternNumber(r, 13, running, QStringLiteral("#,##0.###"));
        for (int col : {4, 5, 12}) sheet.FormatCell(r, col, TXlsxFormat{.FontColor = 0});
        for (int col : {6, 8, 10, 11}) sheet.FormatCell(r, col, TXlsxFormat{.FontColor = 8421504});
        sheet.FormatCell(r, 9, TXlsxFormat{.FontColor = 8421376});
        sheet.FormatCell(r, 13, TXlsxFormat{.Bold = true, .FontColor = 0});
        for (int col = 1; col <= 13; ++col) sheet.FormatCell(r, col, TXlsxFormat{.HAlign = align[col - 1]});
        prevName = name;
        prevCode = code;
        prevWeight = weight;
        row = r;
        ++RecordsWritten;
        // Without this call a click on the abort button could not be handled while the rows are
        // being written.
        ProcessEvents();
    }
    // The last product has no following record to close it, so its line is drawn here. After an
    // abort this also closes the block that was cut short.
    if (RecordsWritten > 0) sheet.Format(ConvertToRange(1, row, 13, row), endOfProduct);
    if (aborted) {
        // One row stays empty above the note: with the last record on row 20 it goes to row 22,
        // and with no record at all to row 7.
        sheet.SetText(row + 2, 1, QStringLiteral("Report Creation Aborted."));
        sheet.FormatCell(row + 2, 1, TXlsxFormat{.Bold = true, .FontColor = 255});
    }
    // With no records row is still 5, so the header row alone sets the widths.
    sheet.AutoFit(ConvertToRange(1, 5, 13, std::max(row, 5)));
    // Column A fits the product names, often narrower than the logo over the labels in B.
    KeepLogoLeftOf(sheet, 2);
    Menu->LbSelection_Status->setText(aborted ? QStringLiteral("Report Creation Aborted.")
                                              : QStringLiteral("Processing Completed."));
    QCoreApplication::processEvents();
    // A failed save returns before the completion message, and ExportToFile then logs no created
    // file.
    if (!book.SaveAs(file, &why)) {
        Log(QStringLiteral("Cannot write Excel file ") + file);
        ShowMessageBox(QStringLiteral("Cannot write Excel file ") + file + QStringLiteral("\r") + why, mtError, mbOK);
        return false;
    }
    ShowCompleted(file);
    return true;
}

// ---------------------------------------------------------------------------------------
// The menu's selection of well sites

namespace {

/// One site's movements into the work table; false when it had none.
bool WellsitesProductSummaryExcel(TFWarehousesMenu* m, TFExcel_Site_Product_Summary_Excel& form)
{
    m->SetSortOrder();
    const TQVN_Session& s = QVN_Login();
    // The warehouse data set must stand on the session's warehouse before the site is collected;
    // if it is not found, nothing is added for this site.
    if (DM && !DM->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), s.CurrentHouseUniqueNum, {})) {
        ShowMessageBox(QStringLiteral("Can't locate warehouse ") + QString::number(s.CurrentHouseUniqueNum), mtError, mbOK);
        return false;
    }
    const QString start = UsDateText(m->ReportStartDate), end = UsDateText(m->ReportEndDate);
    // The values are passed by position and must match the order of the statement's parameters:
    // site, warehouse, mud company, sort code, start and end.
    if (ThinOpen(&form.ThinWellsiteProductsToFile,
                 {m->ThinWellsites.FieldByName(QStringLiteral("SITE_UNIQUENUM"))->AsString(),
                  QString::number(s.CurrentHouseUniqueNum), QString::number(s.CurrentMudUniqueNum), m->ReportSortCode,
                  start, end}))
        return true;
    ShowMessageBox(QStringLiteral("No Inforation found for Wellsite ") +
                       m->ThinWellsites.FieldByName(QStringLiteral("LSD"))->AsString() + QStringLiteral(" between ") +
                       start + QStringLiteral(" and ") + end,
                   mtInformation, mbOK);
    return false;
}

}  // namespace

namespace {

// Finds a panel button by its object name. The result is null until BuildWellsitePanel has run,
// which callers rely on.
QPushButton* WellsiteButton(TFWarehousesMenu* m, const char* name)
{
    return m->PWellsiteButtons->findChild<QPushButton*>(QLatin1String(name));
}

// Selects again the sites stored in the registry. The value under SelectionKey is the number of
// entries, and the entries are named by appending Value and an index from 0, so a count of 2 reads
// Value0 and Value1. A missing or non-numeric count becomes 0 and selects nothing.
void BtWellSitesRestoreSelectedClick(TFWarehousesMenu* m)
{
    if (ReportInProgress) return;
    m->DBGridWellsites->UnselectAll();
    TDataSet& sites = m->ThinWellsites;
    const int n = ReadRegistryString(m->SelectionKey).toInt();
    // Fields 0 and 3 together identify a site, so at least four fields are needed.
    if (sites.Active() && sites.Fields().size() > 3) {
        const QString keys = sites.Fields()[0]->FieldName + u';' + sites.Fields()[3]->FieldName;
        for (int k = 0; k < n; ++k) {
            // An entry is two padded fields of 40 characters: positions 0 to 39 hold the first
            // key, 40 to 79 the second. The padding is trimmed before the search.
            const QString entry = ReadRegistryString(m->SelectionKey + QStringLiteral("Value") + QString::number(k));
            // A site the list no longer shows is passed over.
            if (sites.Locate(keys, QVariantList{entry.left(40).trimmed(), entry.mid(40, 40).trimmed()}, {}))
                m->DBGridWellsites->SelectRecord();
        }
    }
    SetWellSitesSelectedCount(m);
}

// Forgets the stored selection and clears the grid. Entries are deleted upwards from 1 until a
// deletion fails, so the loop relies on their numbers having no gaps.
void BtWellSitesClearSelectedClick(TFWarehousesMenu* m)
{
    if (ReportInProgress) return;
    WriteRegistryString(m->SelectionKey, QString());
    DeleteRegistryValue(m->SelectionKey);
    // Entry 0 stays: the next stored selection writes it again.
    for (int k = 1; DeleteRegistryValue(m->SelectionKey + QStringLiteral("Value") + QString::number(k)); ++k) {
    }
    m->DBGridWellsites->UnselectAll();
    if (m->ELookUpWellsites->text() != QLatin1String("*")) m->ELookUpWellsites->setText(QStringLiteral("*"));
    SetWellSitesSelectedCount(m);
}

/// The selection panel's buttons, made on the first press.
void BuildWellsitePanel(TFWarehousesMenu* m)
{
    // The print button serves as the mark that the panel exists. Without this test each press
    // would add another set of buttons.
    if (WellsiteButton(m, "BtWellSitesPrintSelected")) return;
    auto* layout = new QGridLayout(m->PWellsiteButtons);
    layout->setContentsMargins(0, 0, 0, 0);
    auto button = [m, layout](const char* name, const char* caption, int row, int column, int span,
                              std::function<void()> click) {
        auto* b = new QPushButton(QLatin1String(caption), m->PWellsiteButtons);
        b->setObjectName(QLatin1String(name));
        QObject::connect(b, &QPushButton::clicked, m, std::move(click));
        layout->addWidget(b, row, column, 1, span);
        return b;
    };
    button("BtWellSitesRestoreSelected", "Restore Last Selected", 0, 0, 1, [m] { BtWellSitesRestoreSelectedClick(m); });
    button("BtWellSitesClearSelected", "Clear Selected", 0, 1, 1, [m] { BtWellSitesClearSelectedClick(m); });
    // The handler needs the button itself as sender, and that pointer exists only after creation.
    // The button is therefore made with an empty action and connected on the next line.
    QPushButton* print = button("BtWellSitesPrintSelected", "Create Report of Selected Products", 1, 0, 2, [] {});
    QObject::connect(print, &QPushButton::clicked, m, [m, print] { BTWellsitesProductSummaryExcelClick(m, print); });
    // The click only sets the flag; the loops over sites and rows stop when they next look at it.
    button("BtWellsitesAbortReportCreation", "Abort Report Creation", 2, 0, 2, [m] { m->ReportAborted = true; });
    m->DBGridWellsites->OnMouseUp = [m](TwwDBGrid*) { SetWellSitesSelectedCount(m); };
}

}  // namespace

// Does nothing while the panel has not been built, so it can be called at any time.
void SetWellSitesSelectedCount(TFWarehousesMenu* m)
{
    if (QPushButton* b = WellsiteButton(m, "BtWellSitesPrintSelected"))
        b->setText(QStringLiteral("Create Report of %1 Selected Wellsites").arg(m->DBGridWellsites->SelectedList().size()));
}

// Runs on both presses and from the panel's print button. Each run sets up the panel and empties
// the work table; collecting starts only when First_Show_DBGridWellsites returns false and at
// least one site is selected.
void BTWellsitesProductSummaryExcelClick(TFWarehousesMenu* m, QObject* sender)
{
    if (ReportInProgress) return;
    m->SelectionKey = QStringLiteral("BTWellsitesProductSummaryExcel%1%2")
                          .arg(InstanceNumber)
                          .arg(QVN_Login().CurrentMudUniqueNum);
    const TReportGuard guard(m, sender);
    if (!guard) return;
    // Any stored value other than T is treated as F, and that is what gets written back.
    const QString orderByCode =
        ReadRegistryString(QStringLiteral("ReportsOrderByCode")) == QLatin1String("T") ? QStringLiteral("T") : QStringLiteral("F");
    WriteRegistryString(QStringLiteral("ReportsOrderByCode"), QStringLiteral("F"));
    // The setting is forced to F only for this call. The scope guard puts it back on every way
    // out, early returns and exceptions included.
    const auto restore = qScopeGuard(
        [orderByCode] { WriteRegistryString(QStringLiteral("ReportsOrderByCode"), orderByCode); });

    m->SelectionReportCode = 8;
    m->BTNextWarehouseRep->hide();
    m->LbSelection_Status->show();
    BuildWellsitePanel(m);
    SetWellSitesSelectedCount(m);
    m->PUsageButtons->hide();
    m->PWellsiteButtons->show();
    m->DBGridWellsites->SetMultiSelectOptions(msoAutoUnselect | msoShiftSelect);
    m->DBGridWellsites->SetMultiSelect(true);
    // The sites are added one after another to the same table, so rows left from an earlier run
    // would otherwise end up in this report.
    ExecSQLAndCommit(StatementText(QStringLiteral("Delete_WELLSITE_PRODUCTS_TO_FILE_TEMP")));
    if (m->First_Show_DBGridWellsites()) return;

    m->LbSelection_Status->clear();
    m->LbSelection_Status->show();
    if (m->DBGridWellsites->SelectedList().isEmpty() || m->ELookUpWellsites->text().isEmpty()) {
        ShowMessageBox(QStringLiteral("1 First select a wellsite"), mtInformation, mbOK);
        return;
    }
    m->SetSortOrder();
    // The loop below walks this list of its own, so later changes to the grid's selection do not
    // alter which sites are visited.
    const QList<TBookmark> picked = m->DBGridWellsites->SelectedList();
    if (GetGridSelectedItems(m, m->DBGridWellsites, m->SelectionKey) == 0) {
        ShowMessageBox(QStringLiteral("2 First select a wellsite"), mtInformation, mbOK);
        return;
    }
    // Cleared only after the checks, so an abort clicked before this run does not stop it.
    m->ReportAborted = false;
    TFExcel_Site_Product_Summary_Excel form(m);
    // The selection is consumed in the order the rows were picked.
    for (const TBookmark& b : picked) {
        // An abort takes effect between sites; what earlier sites added stays in the table.
        if (m->ReportAborted) break;
        m->ThinWellsites.GotoBookmark(b);
        // The result is not used: a site without movements shows its own message and the next one
        // still gets its turn.
        WellsitesProductSummaryExcel(m, form);
    }
    m->DBGridWellsites->UnselectAll();
    // Opened here only to learn whether any site gave rows, so that no file name is asked for an
    // empty report.
    if (!ThinOpen(&form.ThinWellsiteProductsToFileTemp, {})) {
        ShowMessageBox(QStringLiteral("Found no wellsites info to Print between ") + UsDateText(m->ReportStartDate) +
                           QStringLiteral(" and ") + UsDateText(m->ReportEndDate),
                       mtInformation, mbOK);
        return;
    }
    form.ExportToFile();
}
