/*
 * Writes one customer's ticket or service rows to a workbook, with a TCustomerSummaryKind
 * supplying the texts and choosing between two column layouts. ExportToFile reads the dates and
 * names, asks for a file name and then calls BuildWorkbook, which relies on those values being
 * set. BuildWorkbook streams the sheet: heading in rows 1 to 5, then one line per record of Rows,
 * each formatted before the next is begun. The helpers for dates, logo, title and log come from
 * TFExcelExport.
 */
#include "exports/ExcelCustomerSummary.h"

#include "app/MyMessages.h"
#include "app/Session.h"
#include "menu/WarehousesMenu.h"
#include "platform/data/DataSet.h"

#include <QCheckBox>
#include <QLocale>

using namespace qvn::xlsx;

// The first text is also the registry key under which the base class remembers the folder. The
// date pattern in the fourth is a marker that ExportToFile replaces, and the fifth ends the save
// dialog's title. The flag selects the three-column service layout.
const TCustomerSummaryKind TTTicketSummaryKind{"FExcel_TT_Ticket_Summary_Per_Cust", "Excel TT Ticket Summary Per Cust",
                                               "TT Ticket Summary from ", ".TT_Summary.%4.4d-%2.2d-%2.2d",
                                               " TT Tickets", false};
const TCustomerSummaryKind VTTicketSummaryKind{"FExcel_VT_Ticket_Summary_Per_Cust", "Excel VT Ticket Summary Per Cust",
                                               "VT Ticket Summary from ", ".VT_Summary.%4.4d-%2.2d-%2.2d",
                                               " VT Tickets", false};
const TCustomerSummaryKind TTServiceSummaryKind{"FExcel_TT_Service_Summary_Per_Cust",
                                                "Excel TT Service Summary Per Cust", "TT Service Summary from ",
                                                ".TT_Services.%4.4d-%2.2d-%2.2d", " TT Services", true};
const TCustomerSummaryKind VTServiceSummaryKind{"FExcel_VT_Service_Summary_Per_Cust",
                                                "Excel VT Service Summary Per Cust", "VT Service Summary from ",
                                                ".VT_Services.%4.4d-%2.2d-%2.2d", " VT Services", true};

// The kind is copied, while both datasets stay the caller's and must live as long as this object
// is used.
TFExcel_Customer_Summary::TFExcel_Customer_Summary(TFWarehousesMenu* menu, const TCustomerSummaryKind& kind,
                                                   TDataSet* customers, TDataSet* rows)
    : TFExcelExport(menu, QLatin1String(kind.ComponentName), QLatin1String(kind.Caption)),
      Kind(kind),
      Customers(customers),
      Rows(rows)
{
}

bool TFExcel_Customer_Summary::ExportToFile()
{
    // Must come first: it sets ReportEndDate, used in the file name and the title, and replaces an
    // invalid end date by the server's date.
    ReadDates(Menu->ReportWHEndDate);
    // BuildWorkbook uses these copies and does not look at Customers itself.
    CustomerName = Customers->FieldByName(QStringLiteral("CUST_NAME"))->AsString();
    WarehouseName = Customers->FieldByName(QStringLiteral("HOUSE_NAME"))->AsString();
    // For customer "Acme Oil" with prefix T1 the truck ticket file is proposed as
    // Acme.T1.TT_Summary. plus the end date and .xlsx. With all warehouses ticked the T1 part is
    // dropped, as the file then belongs to no single one.
    QString proposed = CleanFileNamePart(FirstWord(CustomerName));
    if (!Menu->CheckHouseAll->isChecked())
        proposed += QLatin1Char('.') + CleanFileNamePart(Customers->FieldByName(QStringLiteral("TTPREFIX"))->AsString());
    QString stem = QLatin1String(Kind.Stem);
    stem.replace(QLatin1String("%4.4d-%2.2d-%2.2d"), ReportEndDate.toString(QStringLiteral("yyyy-MM-dd")));
    // Cancelling ends here, before anything is logged or written.
    if (!AskFileName(proposed + stem + QStringLiteral(".xlsx"), QLatin1String(Kind.DialogSuffix))) return false;
    bool built = false;
    // An exception becomes a log line and leaves built false, so it does not reach the menu's
    // click handler.
    try {
        built = BuildWorkbook(FileName);
    } catch (const std::exception& e) {
        Log(QStringLiteral("Excel file not created: ") + QString::fromUtf8(e.what()));
    }
    if (built) Log(QStringLiteral("Created Excel file: ") + FileName);
    // The empty line closes this export's block in the log, after failure as well as success.
    Log(QString());
    return built;
}

bool TFExcel_Customer_Summary::BuildWorkbook(const QString& file)
{
    TXlsxWorkbook book;
    QString why;
    // Streaming has to begin before the sheet is added, since rows are given up while later ones
    // are still being read.
    if (!book.BeginStreaming(file, &why)) {
        Log(QStringLiteral("Cannot write Excel file ") + file);
        ShowMessageBox(QStringLiteral("Cannot write Excel file ") + file + QStringLiteral("\r") + why, mtError, mbOK);
        return false;
    }
    TXlsxSheet& sheet = book.AddSheet(QStringLiteral("QVN Data"));
    // Rows 1 to 5 hold logo, titles and column headings and repeat on each printed page; data
    // starts in row 6.
    SetUpPage(sheet, false, QStringLiteral("$1:$5"));
    PlaceLogo(sheet, lkWarehouse, QVN_Login().CurrentHouseUniqueNum);
    WriteTitle(sheet, 1, 4,
               TitleText(QLatin1String(Kind.TitlePrefix) +
                             QLocale::c().toString(Menu->ReportWHStartDate, QStringLiteral("MMMM dd, yyyy ")) +
                             QStringLiteral(" till "),
                         ReportEndDate));

    const bool service = Kind.Service;
    // The last table column bounds the borders and the column fitting, so it must match the number
    // of headers below.
    const int lastCol = service ? 3 : 10;
    const QStringList headers = service ? QStringList{"Service", "Total", "Acc Total"}
                                        : QStringList{"Ticket ID", "Posted", "Total", "Acc Total", "", "LSD",
                                                      "Completed", "Spud", "End Date", "WH ID"};
    // Headers count from 0 and sheet columns from 1. The empty fifth ticket header keeps column 5
    // as a gap, which the row loop leaves unfilled too.
    for (int c = 0; c < headers.size(); ++c) sheet.SetText(5, c + 1, headers[c]);
    sheet.Select(5, 1);
    sheet.Format(service ? QStringLiteral("A5:I5") : QStringLiteral("A5:J5"),
                 TXlsxFormat{.FontName = QStringLiteral("Calibri"), .FontSize = 10.5, .Bold = true,
                             .FontColor = 8388608, .HAlign = xlCenter});
    sheet.FormatCell(1, 1, TXlsxFormat{.FontName = QStringLiteral("Calibri"), .FontSize = 10.5, .Bold = true,
                                       .FontColor = 8388608, .HAlign = xlLeft});
    // WriteTitle sets no horizontal alignment, so it is given here.
    sheet.FormatCell(1, 4, TXlsxFormat{.HAlign = xlLeft});
    sheet.SetText(2, 4, QStringLiteral("For Customer: ") + CustomerName);
    sheet.FormatCell(2, 4, TXlsxFormat{.FontName = QStringLiteral("Calibri"), .FontSize = 14, .Bold = true,
                                       .FontColor = 8388608, .HAlign = xlLeft, .VAlign = xlTop});
    sheet.SetText(3, 4, Menu->CheckHouseAll->isChecked() ? QStringLiteral("in all warehouses")
                                                         : QStringLiteral("in warehouse: ") + WarehouseName);
    sheet.FormatCell(3, 4, TXlsxFormat{.FontName = QStringLiteral("Calibri"), .FontSize = 14, .Bold = true,
                                       .HAlign = xlLeft, .VAlign = xlTop});
    if (!service)
        for (int col : {3, 4}) sheet.FormatColumn(col, TXlsxFormat{.Bold = true});

    // The rules of a data row, applied while it is held: borders, the keyless row's lost
    // vertical lines, alignments and fonts by column.
    TXlsxFormat cellBorders;
    cellBorders.Borders(xlContinuous);
    auto finishRow = [&](int r) {
        sheet.Format(ConvertToRange(1, r, lastCol, r), cellBorders);
        // A row counts as keyless when its first cell is missing or blank, so the row's texts must
        // be set before finishRow runs.
        const TXlsxCell* key = sheet.Cell(r, 1);
        if (!key || key->Value.trimmed().isEmpty()) {
            // A cell's right edge is its neighbour's left one: both go, the table's left edge stays.
            TXlsxFormat open, openLeft;
            open.Edge(xlEdgeRight, xlNone);
            openLeft.Edge(xlEdgeLeft, xlNone);
            sheet.Format(ConvertToRange(1, r, service ? 9 : 10, r), open);
            // Starting at column 2 is what spares the left edge of column 1.
            sheet.Format(ConvertToRange(2, r, lastCol, r), openLeft);
        }
        if (service) {
            sheet.Format(ConvertToRange(2, r, 3, r), TXlsxFormat{.Bold = true, .HAlign = xlRight});
            sheet.FormatCell(r, 1, TXlsxFormat{.Bold = true, .FontColor = 8388608});
            return;
        }
        // Broad format first, exceptions after, so the order matters: columns 1 to 7 go left, then
        // 2 to 4 are turned right and 6 and 7 centred. Only 1 and 5 stay left.
        sheet.Format(ConvertToRange(1, r, 7, r), TXlsxFormat{.HAlign = xlLeft});
        sheet.FormatCell(r, 2, TXlsxFormat{.HAlign = xlRight});
        sheet.FormatCell(r, 1, TXlsxFormat{.Bold = true, .FontColor = 8388608});
        sheet.Format(ConvertToRange(3, r, 4, r), TXlsxFormat{.HAlign = xlRight});
        sheet.Format(ConvertToRange(6, r, 7, r), TXlsxFormat{.HAlign = xlCenter});
        sheet.Format(ConvertToRange(8, r, 9, r), TXlsxFormat{.HAlign = xlRight});
        sheet.FormatCell(r, 10, TXlsxFormat{.HAlign = xlCenter});
    };
    auto money = [&sheet](int r, int col, double v) {
        // The pattern groups thousands and shows up to two decimals: 1234.5 appears as 1,234.5.
        // Only amounts below zero get a font colour of their own.
        sheet.SetPatternNumber(r, col, v, QStringLiteral("#,###.##"));
        if (v < 0) sheet.FormatCell(r, col, TXlsxFormat{.FontColor = 255});
    };
    auto text = [this](const char* f) { return Rows->FieldByName(QLatin1String(f))->AsString(); };
    auto number = [this](const char* f) { return Rows->FieldByName(QLatin1String(f))->AsFloat(); };
    auto date = [this](const char* f) {
        TField* field = Rows->FieldByName(QLatin1String(f));
        // A null field yields an invalid QDate rather than a made-up day; otherwise the time of
        // day is dropped.
        return field->IsNull() ? QDate() : field->AsDateTime().date();
    };
    // Row 5 is the heading, so the first record lands in row 6. Rows is read from where it stands
    // and is not rewound, which suits a dataset just opened.
    int r = 5;
    for (; !Rows->Eof(); Rows->Next()) {
        ++r;
        if (service) {
            sheet.SetText(r, 1, text("SERVICE"));
            money(r, 2, number("TOTAL"));
            money(r, 3, number("ACC_TOTAL"));
        } else {
            sheet.SetText(r, 1, text("TICKET_ID"));
            sheet.SetDate(r, 2, date("DATETIMECOMPLETED"));
            money(r, 3, number("TOTAL"));
            money(r, 4, number("ACC_TOTAL"));
            sheet.SetText(r, 6, text("LSD"));
            // Anything but T, null included, is written as No.
            sheet.SetText(r, 7, text("WELLCOMPLETED") == QLatin1String("T") ? QStringLiteral("Yes") : QStringLiteral("No"));
            sheet.SetDate(r, 8, date("DATE_STARTED"));
            sheet.SetDate(r, 9, date("DATE_COMPLETED"));
            sheet.SetText(r, 10, text("TTPREFIX"));
        }
        finishRow(r);
        // finishRow has to come before this, because a row can be formatted only while it is held.
        sheet.FlushBefore(r);
        // Clicks can be handled here in mid-export, which is why the picker checks
        // ReportInProgress.
        ProcessEvents();
    }
    LastRow = r;
    // Fitting starts at the heading row, so the long titles in rows 1 to 3 do not widen column 4.
    // Without records the range is just row 5.
    sheet.AutoFit(ConvertToRange(1, 5, lastCol, std::max(LastRow, 5)));
    // Must follow the fitting, which would otherwise undo the widening made for the logo.
    KeepLogoLeftOf(sheet, 4);
    if (!book.SaveAs(file, &why)) {
        Log(QStringLiteral("Cannot write Excel file ") + file);
        ShowMessageBox(QStringLiteral("Cannot write Excel file ") + file + QStringLiteral("\r") + why, mtError, mbOK);
        return false;
    }
    // Only after a successful save, since this also opens the file.
    ShowCompleted(file);
    return true;
}
