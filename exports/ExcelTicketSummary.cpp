/*
 * Turns a click on the menu's summary button into a query and then into a workbook. The click
 * handler runs the options dialog, reads the chosen options from the registry, opens the report
 * data set and lends it to the form, which keeps only a pointer to it. BuildWorkbook writes the
 * five heading rows first and then the body in one forward pass, with TBreakDateRows giving the
 * sheet row of each ticket. The sheet is streamed, so a row must be filled and formatted before
 * later rows push it out to the file.
 */
#include "exports/ExcelTicketSummary.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/FBase.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "menu/ReportGuard.h"
#include "menu/TicketSummaryOptions.h"
#include "menu/WarehousesMenu.h"
#include "platform/data/DataSet.h"
#include "platform/report/DBPipeline.h"
#include "platform/report/Report.h"
#include "statements/StatementRegistry.h"

#include <QCheckBox>
#include <QLocale>

using namespace qvn::xlsx;

namespace {

// The colour numbers hold blue in the high byte and red in the low one: 8388608 is 0x800000, half
// blue alone, and 65535 is 0x00FFFF, full green and red.
constexpr int Navy = 8388608, Yellow = 65535, Silver = 12632256;

// A null field gives an invalid date, and two invalid dates compare equal. The comparisons in
// BuildWorkbook rely on this, and on the time of day being dropped.
QDate DateOf(TField* field) { return field->IsNull() ? QDate() : field->AsDateTime().date(); }

}  // namespace

// Break dates A, A, B give rows 6, 7 and 9. An undated row after a dated one also gets a gap, but
// the row after an undated one does not: A, empty, B gives 6, 8 and 9. The counter runs on from
// call to call, so each sheet needs a fresh object and one call per row, in order.
int TBreakDateRows::Next(const QString& breakDate)
{
    ++FCounter;
    if (!FPrevious.isEmpty() && FPrevious != breakDate) ++FCounter;
    FPrevious = breakDate;
    return FCounter + 5;
}

TFExcel_Ticket_Summary::TFExcel_Ticket_Summary(TFWarehousesMenu* menu, TDataSet* rows)
    : TFExcelExport(menu, QStringLiteral("FExcel_Ticket_Summary"), QStringLiteral("Excel Ticket Summary")),
      ThinTicketSummaryReport(rows)
{
}

bool TFExcel_Ticket_Summary::ExportToFile()
{
    return RunSingleWorkbook(Menu->ReportEndDate, QStringLiteral(".TicketSummary.%4.4d-%2.2d-%2.2d"),
                             QStringLiteral(" DT/CT/FT/ST Tickets"), QString());
}

bool TFExcel_Ticket_Summary::BuildWorkbook(const QString& file)
{
    TXlsxWorkbook book;
    QString why;
    // Streaming has to begin before the sheet is added and filled; when the file cannot be opened,
    // the reason is shown and nothing has been written.
    if (!book.BeginStreaming(file, &why)) {
        Log(QStringLiteral("Cannot write Excel file ") + file);
        ShowMessageBox(QStringLiteral("Cannot write Excel file ") + file + QStringLiteral("\r") + why, mtError, mbOK);
        return false;
    }
    TXlsxSheet& sheet = book.AddSheet(QStringLiteral("QVN Data"));
    // Rows 1 to 5 hold the title lines and the column headings, which is why the body starts at
    // row 6.
    SetUpPage(sheet, false, QStringLiteral("$1:$5"));
    PlaceLogo(sheet, lkMud, QVN_Login().CurrentMudUniqueNum);
    WriteTitle(sheet, 1, 4,
               TitleText(QStringLiteral("Ticket Summary from ") +
                             QLocale::c().toString(Menu->ReportStartDate, QStringLiteral("MMMM dd, yyyy ")) +
                             QStringLiteral(" till "),
                         ReportEndDate));

    const QStringList headers{"Issued", "Posted", "Ticket ID", "", "Customer", "Purchase Order", "Warehouse",
                              "Print", "Org Post"};
    // The empty fourth heading is skipped: that column only carries the void mark.
    for (int c = 0; c < headers.size(); ++c)
        if (!headers[c].isEmpty()) sheet.SetText(5, c + 1, headers[c]);
    sheet.Select(5, 1);
    TDataSet* rows = ThinTicketSummaryReport;
    rows->First();
    sheet.Format(QStringLiteral("A5:I5"), TXlsxFormat{.FontName = QStringLiteral("Calibri"), .FontSize = 10.5,
                                                      .Bold = true, .FontColor = Navy, .HAlign = xlCenter});
    sheet.FormatCell(1, 1, TXlsxFormat{.FontName = QStringLiteral("Calibri"), .FontSize = 10.5, .Bold = true,
                                       .FontColor = Navy, .HAlign = xlLeft});
    sheet.FormatCell(1, 4, TXlsxFormat{.HAlign = xlLeft});
    sheet.SetText(2, 4, QVN_Login().CurrentMudName);
    sheet.FormatCell(2, 4, TXlsxFormat{.FontName = QStringLiteral("Calibri"), .FontSize = 14, .Bold = true,
                                       .FontColor = Navy, .HAlign = xlLeft, .VAlign = xlTop});
    QString orderedBy;
    Menu->TicketSummaryOrderedByGetText(nullptr, orderedBy);
    sheet.SetText(3, 4, orderedBy);
    sheet.FormatCell(3, 4, TXlsxFormat{.FontName = QStringLiteral("Calibri"), .FontSize = 14, .Bold = true,
                                       .HAlign = xlLeft, .VAlign = xlTop});
    sheet.FormatColumn(3, TXlsxFormat{.Bold = true, .FontColor = Navy});

    // The column rules of the body, laid on a row as it leaves: every cell framed; in a
    // separator row the lines between cells go (a cell's right edge is its neighbour's left),
    // leaving the horizontal lines and the table's left edge.
    TXlsxFormat framed;
    framed.Borders(xlContinuous);
    TXlsxFormat openRight, openBoth;
    openRight.Edge(xlEdgeRight, xlNone);
    openBoth.Edge(xlEdgeRight, xlNone).Edge(xlEdgeLeft, xlNone);
    const TXlsxFormat left{.HAlign = xlLeft}, right{.HAlign = xlRight}, centre{.HAlign = xlCenter},
        mark{.Bold = true, .FontColor = Navy, .HAlign = xlCenter}, yellow{.Fill = Yellow}, silver{.Fill = Silver};
    // Call it once the cells of the row are filled. The order inside matters: the full frame comes
    // first, and a separator row then has its inner vertical edges taken away again.
    auto finishRow = [&](int r, bool separator) {
        sheet.Format(TRange{r, 1, r, 9}, framed);
        if (separator) {
            sheet.FormatCell(r, 1, openRight);
            sheet.Format(TRange{r, 2, r, 9}, openBoth);
        }
        // Columns 1 to 7 are set to the left as a block, and the next two calls then override
        // columns 4 and 6.
        sheet.Format(TRange{r, 1, r, 7}, left);
        sheet.FormatCell(r, 4, mark);
        sheet.FormatCell(r, 6, right);
        sheet.Format(TRange{r, 8, r, 9}, centre);
    };

    // HOUSE_NAME's first word, CITY and PROVINCE, as the printed summary shows them.
    qvn::report::TppDBPipeline pipeline(QStringLiteral("ppDBTicketSummary"), rows);
    // This text component is never printed. It only gives the menu's handler the pipeline, so that
    // the sheet gets its warehouse text by the same rule as the printed report.
    qvn::report::TppDBText houseText(QStringLiteral("TicketSummaryHouse_Name"));
    houseText.DataPipeline = &pipeline;
    auto field = [rows](const char* name) { return rows->FieldByName(QLatin1String(name)); };

    // Looked up once: the loop runs a row at a time over up to a hundred thousand rows.
    TField *breakDateField = field("BREAKDATE"), *issuedField = field("ISSUEDATE"), *postedField = field("DATETIMECOMPLETED"), *originalField = field("ORIG_DATETIMECOMPLETED"), *ticketField = field("TICKET_ID"), *voidField = field("VOID"), *customerField = field("CUST_NAME"), *lsdField = field("LSD"), *printedField = field("PRINTED");
    TBreakDateRows placement;
    int last = 5;
    for (; !rows->Eof(); rows->Next()) {
        const QDate breakDate = DateOf(breakDateField);
        // Any text naming the day tells the groups apart.
        const int r = placement.Next(breakDate.isValid() ? QString::number(breakDate.toJulianDay()) : QString());
        // Next left a gap, so the skipped row is framed now, before row r is touched. With last at
        // 7 and r at 9, row 8 becomes the separator. The first ticket, with r at 6 and last at 5,
        // gets none.
        if (r > last + 1) finishRow(r - 1, true);
        const QDate issued = DateOf(issuedField), posted = DateOf(postedField),
                    original = DateOf(originalField);
        sheet.SetDate(r, 1, issued);
        sheet.SetDate(r, 2, posted);
        // Yellow marks a ticket posted on another day than it was issued. A ticket with an issue
        // date but no posting date is marked as well, since an invalid date differs from a valid
        // one.
        if (posted != issued) sheet.FormatCell(r, 2, yellow);
        sheet.SetText(r, 3, ticketField->AsString());
        if (voidField->AsString() == QLatin1String("T")) {
            sheet.FormatCell(r, 3, silver);
            sheet.SetText(r, 4, QStringLiteral(" V"));
        }
        sheet.SetText(r, 5, customerField->AsString());
        sheet.SetText(r, 6, lsdField->AsString());
        QString house;
        Menu->TicketSummaryHouse_NameGetText(&houseText, house);
        sheet.SetText(r, 7, house);
        sheet.SetText(r, 8, printedField->AsString() == QLatin1String("T") ? QStringLiteral("Yes")
                                                                               : QStringLiteral("No"));
        // The ninth cell is filled only when the original posting day differs from the present
        // one; when both are null they are equal and it stays empty.
        if (original != posted) sheet.SetDate(r, 9, original);
        finishRow(r, false);
        // The row stays until the next one: AutoFit still measures it at the end.
        sheet.FlushBefore(r);
        last = r;
        // Events are handled between rows, so clicks can arrive while the loop runs. The handler's
        // guard stays in scope until the export returns.
        ProcessEvents();
    }
    // Without any ticket this stays 5, so the range measured below is the heading row alone.
    LastRow = last;
    sheet.AutoFit(ConvertToRange(1, 5, 9, LastRow));
    // The logo is fitted after AutoFit, because the widths of columns 1 to 3 decide where column 4
    // begins.
    KeepLogoLeftOf(sheet, 4);
    if (!book.SaveAs(file, &why)) {
        Log(QStringLiteral("Cannot write Excel file ") + file);
        ShowMessageBox(QStringLiteral("Cannot write Excel file ") + file + QStringLiteral("\r") + why, mtError, mbOK);
        return false;
    }
    ShowCompleted(file);
    return true;
}

// Returns a reference to one static function, so an assignment through it replaces the dialog for
// the whole process. An empty function is allowed: the click handler tests for it and then goes on
// with the stored options.
std::function<void(TFTicket_Summary_Options&)>& TicketSummaryOptionsShow()
{
    static std::function<void(TFTicket_Summary_Options&)> show = [](TFTicket_Summary_Options& d) { d.exec(); };
    return show;
}

void BtTicketSummaryExcelClick(TFWarehousesMenu* menu, QObject* sender)
{
    const TReportGuard guard(menu, sender);
    if (!menu || !guard) return;
    const TQVN_Session& s = QVN_Login();
    QString house = QString::number(s.CurrentHouseUniqueNum);
    {
        // No cancel: however the dialog closes, the summary follows.
        TFTicket_Summary_Options options(menu);
        if (TicketSummaryOptionsShow()) TicketSummaryOptionsShow()(options);
    }
    // The pattern "%" takes the place of a single warehouse number. The staff rule below must come
    // after this line, because it puts the current warehouse back whatever the check box says.
    if (menu->CheckMudAllWarehouses->isChecked() && !s.WarehouseOptionFlags.TrainingWarehouse)
        house = QStringLiteral("%");
    // Staff without the sub-admin right see their own warehouse only.
    if (HasRight(urWarehouseStaff) && !HasRight(urSubAdmin)) house = QString::number(s.CurrentHouseUniqueNum);

    TThinClientDataSet report;
    report.Name = QStringLiteral("ThinTicketSummaryReport");
    report.ReadOnly = true;
    report.SetSQLText(StatementText(report.Name));
    // The socket of the base form is preferred and the one of the data module is the fallback.
    // With neither, the data set is left without one being set here.
    if (TThinClientSocket* socket = BaseFormSocket ? BaseFormSocket : (DM ? DM->ThinQuery.ThinClientSocket() : nullptr))
        report.SetThinClientSocket(socket);
    // The values go by position: house, mud company, start, end, sort order, eight ticket kinds,
    // an empty text and the void option, 15 in all. Reading them here, after the dialog block,
    // picks up what was stored while it was open. A sort order that is missing or not a number
    // becomes 0.
    QVariantList values{house, QString::number(s.CurrentMudUniqueNum), UsDateText(menu->ReportStartDate),
                        UsDateText(menu->ReportEndDate),
                        ReadRegistryString(QStringLiteral("Ticket_Summary_OrderBy")).trimmed().toInt()};
    for (const char* kind : {"DT", "ST", "CT", "MR", "AT", "FT", "PR", "TT"})
        values << ReadRegistryString(QStringLiteral("Ticket_Summary_") + QLatin1String(kind));
    values << QString() << ReadRegistryString(QStringLiteral("Ticket_Summary_Voided"));
    if (!ThinOpen(&report, values)) {
        // Open and empty; a query that failed has told the user already.
        if (report.Active()) ShowMessageBox(QStringLiteral("Nothing to Print"), mtInformation, mbOK, 0);
        return;
    }
    // The report is declared before the form and so is destroyed after it, which keeps the form's
    // pointer valid throughout.
    TFExcel_Ticket_Summary form(menu, &report);
    form.ExportToFile();
}
