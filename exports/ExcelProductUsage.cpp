/*
 * Writes a product usage workbook with one block of rows per selected product, listing its
 * warehouses with twelve months of usage, period totals and stock on hand. ExportToFile hands the
 * file stem to the shared run of the base class; BuildWorkbook makes the sheet, lets Body fill it,
 * then saves and reports. Body reads the product selection from the settings and queries the
 * server once per usable entry. Each block starts from a row offset left by the block before it,
 * so the blocks must be written in order. An abort stops the loop between products, and the blocks
 * already written are still saved.
 */
#include "exports/ExcelProductUsage.h"

#include <algorithm>

#include "app/DM.h"
#include "app/Session.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "app/DataRoutines.h"
#include "menu/WarehousesMenu.h"
#include "statements/StatementRegistry.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <cmath>

using namespace qvn::xlsx;

namespace {

// A setting that is missing or holds anything but an exact "T" counts as off.
bool IsT(const char* name) { return ReadRegistryString(QLatin1String(name)) == QLatin1String("T"); }

/// Holds the status label at one size for the run, as wide as its widest status: a label
/// that may change size makes each new text lay out and repaint the menu's whole page
/// control, at every product.
class TSteadyStatusLabel {
public:
    // The limits are saved before setFixedSize overwrites both of them, and the destructor puts
    // them back, also when the run ends in an exception. The label must outlive this object.
    TSteadyStatusLabel(QLabel* label, const QStringList& texts)
        : FLabel(label), FMinimum(label->minimumSize()), FMaximum(label->maximumSize())
    {
        const QFontMetrics metrics = label->fontMetrics();
        int widest = 0;
        for (const QString& text : texts) widest = std::max(widest, metrics.horizontalAdvance(text));
        const QMargins margins = label->contentsMargins();
        // The text width alone is not enough: the label's own margins and indent take room inside
        // it, and 2 pixels are added as slack.
        widest += margins.left() + margins.right() + 2 * std::max(0, label->margin()) + std::max(0, label->indent()) + 2;
        // A label not on screen may not have been laid out yet, so its size hint stands in for its
        // height.
        const int height = label->isVisible() ? label->height() : label->sizeHint().height();
        // The label is never made smaller than the minimum it had before.
        label->setFixedSize(std::max(widest, FMinimum.width()), std::max(height, FMinimum.height()));
    }
    ~TSteadyStatusLabel()
    {
        FLabel->setMinimumSize(FMinimum);
        FLabel->setMaximumSize(FMaximum);
    }
    // A copy would restore the size limits when it went out of scope, while the run still needs
    // them fixed.
    TSteadyStatusLabel(const TSteadyStatusLabel&) = delete;
    TSteadyStatusLabel& operator=(const TSteadyStatusLabel&) = delete;

private:
    QLabel* FLabel;
    QSize FMinimum, FMaximum;
};

}  // namespace

TFExcel_ProductUsage::TFExcel_ProductUsage(TFWarehousesMenu* menu)
    : TFExcelExport(menu, QStringLiteral("FExcel_ProductUsage"), QStringLiteral("Excel Product Usage"))
{
    TThinClientSocket* socket = BaseFormSocket ? BaseFormSocket : (DM ? DM->ThinQuery.ThinClientSocket() : nullptr);
    ThinMonthlyRep_Product_Usage_Type.Name = QStringLiteral("ThinMonthlyRep_Product_Usage_Type");
    ThinMonthlyRep_Product_Usage_Type.SetSQLText(StatementText(ThinMonthlyRep_Product_Usage_Type.Name));
    ThinMonthlyRep_Product_Usage_Type.ReadOnly = true;
    if (socket) ThinMonthlyRep_Product_Usage_Type.SetThinClientSocket(socket);
    // The key under which Body finds the number of selected products and the entries themselves.
    if (menu) SelectionKey = menu->SelectionKey;
}

// Reads the settings afresh at each call: ExportToFile takes the file stem from it, Body the
// number for the query and the title suffix. Number is the place in the table counted from 1, so
// AT alone gives 2; 0 serves only as the mark that nothing was chosen.
TFExcel_ProductUsage::TUsageType TFExcel_ProductUsage::UsageType()
{
    const struct {
        const char *setting, *suffix, *stem;
    } types[] = {{"ProductUsage_DT_CT", "   (DT's - CT's)", ".ProductUsage.DT-CT.%4.4d-%2.2d-%2.2d"},
                 {"ProductUsage_AT", "   (AT's)", ".ProductUsage.AT.%4.4d-%2.2d-%2.2d"},
                 {"ProductUsage_MR", "   (MR's)", ".ProductUsage.MR.%4.4d-%2.2d-%2.2d"},
                 {"ProductUsage_PR", "   (PR's)", ".ProductUsage.PR.%4.4d-%2.2d-%2.2d"}};
    TUsageType t;
    t.Number = 0;
    for (int i = 0; i < 4; ++i)
        if (IsT(types[i].setting)) {
            t.Number = i + 1;
            t.TitleSuffix += QLatin1String(types[i].suffix);
            t.Stem += QLatin1String(types[i].stem);
        }
    if (t.Number == 0) {
        // None chosen: the menu's default, delivery usage.
        t.Number = 1;
        t.TitleSuffix = QLatin1String(types[0].suffix);
        t.Stem = QLatin1String(types[0].stem);
    }
    return t;
}

bool TFExcel_ProductUsage::ExportToFile()
{
    return RunSingleWorkbook(Menu->ReportEndDate, UsageType().Stem, QStringLiteral(" Product Levels"), QString());
}

// The workbook lives only for this call. After a failed save there is no completion message, and
// false goes back to the shared run.
bool TFExcel_ProductUsage::BuildWorkbook(const QString& file)
{
    Menu->LbSelection_Status->clear();
    TXlsxWorkbook book;
    TXlsxSheet& sheet = book.AddSheet(QStringLiteral("QVN Data"));
    SetUpPage(sheet, true, QStringLiteral("$1:$4"));
    PlaceLogo(sheet, lkMud, QVN_Login().CurrentMudUniqueNum);
    // Has to be written before Body, which reads this cell again for the chart titles.
    WriteTitle(sheet, 1, 2, TitleText(QStringLiteral("Product Usage as of "), ReportEndDate));
    Body(book, sheet);
    if (!Save(book, file)) return false;
    ShowCompleted(file);
    return true;
}

// Fills the sheet in one pass over the selection. For each product it writes a name line, a weight
// line, two heading rows, one row per warehouse and a sum row, or a short two-row block when there
// is no data. Closing messages and the final selection follow.
void TFExcel_ProductUsage::Body(TXlsxWorkbook& book, TXlsxSheet& sheet)
{
    const TQVN_Session& s = QVN_Login();
    TThinClientDataSet& data = ThinMonthlyRep_Product_Usage_Type;
    sheet.FormatCell(1, 1, TXlsxFormat{.FontName = QStringLiteral("Calibri"), .FontSize = 10.5, .Bold = true,
                                       .HAlign = xlLeft});
    const TUsageType type = UsageType();
    sheet.SetText(2, 2, s.CurrentMudName + type.TitleSuffix);
    sheet.FormatCell(2, 2, TXlsxFormat{.FontName = QStringLiteral("Calibri"), .FontSize = 14, .Bold = true,
                                       .FontColor = 8388608, .HAlign = xlLeft, .VAlign = xlTop});
    // Usage type 1 has three more columns, 25 to 27, for the stock surplus; the other types end at
    // the on-hand figure in column 23. Charts are made for type 1 only.
    const bool dtct = type.Number == 1;
    const int lastCol = dtct ? 27 : 23;
    const bool charts = IsT("ProductUsage_CreateCharts") && dtct;
    const bool skip = IsT("ProductUsage_SkipNoInfos");
    const bool allHouses = IsT("ProductUsage_All_Warehouses");
    const QString group = Menu->ProductGroupFilter.trimmed();
    // The selection in one read of the settings, not one per product.
    QStringList entries, statuses;
    {
        const TSettingsBatch batch;
        // A missing or unreadable count converts to 0, which leaves the list empty and leads to
        // the message that nothing was found.
        const int count = ReadRegistryString(SelectionKey).toInt();
        for (int i = 0; i < count; ++i)
            entries << ReadRegistryString(SelectionKey + QStringLiteral("Value") + QString::number(i));
    }
    const int count = int(entries.size());
    const QString qCount = QString::number(count);
    // An entry is fixed-width text: the name in the first 40 characters, the weight in the next
    // 40, both padded. The last three values are put in by a single arg call, so a percent sign
    // with a digit in a product name is not mistaken for a place marker.
    for (int i = 0; i < count; ++i)
        statuses << QStringLiteral("%1 of %2:  %3 weight %4")
                        .arg(i)
                        .arg(qCount, entries[i].left(40).trimmed(), entries[i].mid(40, 40).trimmed());
    const TSteadyStatusLabel steady(Menu->LbSelection_Status, statuses);

    // base is added to all row numbers of a block. It starts at 0, which puts the first product's
    // name in row 4, under the titles.
    int chart = 1, base = 0, lastRow = 0;
    bool anyBlock = false;
    const QString title = sheet.Cell(1, 2) ? sheet.Cell(1, 2)->Value : QString();
    for (int i = 0; i < count; ++i) {
        // Looked at once per product, so a block that has been started is always finished.
        if (Menu->ReportAborted) break;
        const QString& entry = entries[i];
        const QString name = entry.left(40).trimmed();
        const QString weight = entry.mid(40, 40).trimmed();
        Menu->LbSelection_Status->setText(statuses[i]);
        // Shown at the next repaint, at most every 50 ms: a repaint per product costs more
        // than the product's block.
        ProcessEvents();
        if (OnProductStatus) OnProductStatus(i);

        // An entry without a weight cannot name a product: it is reported as without data.
        bool weightOk = false;
        // A failed conversion gives 0 and clears weightOk, which keeps ThinOpen from being called
        // at all.
        const double unitWeight = weight.toDouble(&weightOk);
        // A warehouse number of -1 asks for all warehouses. The values go to the statement by
        // position and must keep this order.
        const bool found =
            weightOk && ThinOpen(&data, {QString::number(type.Number), name, unitWeight, s.UserUniqueNum,
                                         allHouses ? -1 : s.CurrentHouseUniqueNum, s.CurrentMudUniqueNum,
                                         UsDateText(Menu->ReportStartDate), UsDateText(Menu->ReportEndDate)});
        // The server flags usage per warehouse row; the product had usage when any row says so.
        bool anyUsage = false;
        // Leaving before anything is written, with base unchanged, lets the next product take this
        // one's rows without a gap.
        if (!found && skip) continue;  // nothing of the product stays

        const int N = base;
        sheet.SetText(N + 4, 1, name);
        sheet.FormatCell(N + 4, 1, TXlsxFormat{.FontName = QStringLiteral("Calibri"), .FontSize = 14, .Bold = true,
                                               .HAlign = xlLeft, .VAlign = xlTop});
        const TXlsxFormat line5{.FontName = QStringLiteral("Calibri"), .FontSize = 12, .Bold = true, .HAlign = xlLeft,
                                .VAlign = xlTop};
        if (found) {
            QString weightLine = QStringLiteral("Weight: ") + weight + QStringLiteral("   Prod Code: ") +
                                 data.FieldByName(QStringLiteral("PROD_CODE"))->AsString();
            if (!group.isEmpty()) weightLine += QStringLiteral("   Prod Group: ") + group;
            sheet.SetText(N + 5, 1, weightLine);
            sheet.FormatCell(N + 5, 1, line5);
            const QLocale c = QLocale::c();
            // Columns 3 to 14 hold months 1 to 12: column 3 reads SDATE_MONTH01, column 14
            // SDATE_MONTH12. The C locale keeps the month names English whatever the desktop's
            // language.
            for (int col = 3; col <= 14; ++col) {
                const QDate month =
                    data.FieldByName(QStringLiteral("SDATE_MONTH%1").arg(col - 2, 2, 10, QLatin1Char('0')))->AsDateTime().date();
                sheet.SetText(N + 6, col, c.toString(month, QStringLiteral("MMM")));
                sheet.SetText(N + 7, col, c.toString(month, QStringLiteral("yyyy")));
            }
            const std::tuple<int, const char*, const char*> heads[] = {
                {16, "Last", "30 Days"},  {17, "Last", "60 Days"}, {18, "Last", "90 Days"}, {20, "Last", "365 Days"},
                {21, "Average", "30 Days"}, {23, "On Hand", "Today"}, {25, "Surplus", "over 30"},
                {26, "Surplus", "over 60"}, {27, "Surplus", "over 90"}};
            // The surplus headings lie beyond lastCol for usage types other than 1 and drop out
            // here.
            for (const auto& [col, h1, h2] : heads)
                if (col <= lastCol) {
                    sheet.SetText(N + 6, col, QLatin1String(h1));
                    sheet.SetText(N + 7, col, QLatin1String(h2));
                }
            sheet.SetText(N + 7, 1, QStringLiteral("Warehouse"));
            sheet.Format(ConvertToRange(1, N + 6, lastCol, N + 7),
                         TXlsxFormat{.FontName = QStringLiteral("Calibri"), .FontSize = 10.5, .Bold = true,
                                     .FontColor = 8388608, .HAlign = xlCenter});

            const int first = N + 8;
            // r runs along with the dataset and ends one past the last warehouse, which is the row
            // the sum takes.
            int r = first;
            for (data.First(); !data.Eof(); data.Next(), ++r) {
                auto value = [&data](const QString& f) { return data.FieldByName(f)->AsFloat(); };
                // Gathered over all rows, since a single warehouse with usage is enough to earn
                // the product its chart.
                anyUsage = anyUsage || data.FieldByName(QStringLiteral("ANY_USAGE"))->AsInteger() != 0;
                sheet.SetText(r, 1, data.FieldByName(QStringLiteral("WAREHOUSE_NAME"))->AsString());
                sheet.FormatCell(r, 1, TXlsxFormat{.FontSize = 9, .Bold = true});
                // Zero leaves the cell blank, which keeps the table readable; negative figures get
                // their own font colour.
                auto put = [&sheet, r](int col, double v) {
                    if (v == 0) return;
                    sheet.SetPatternNumber(r, col, v, QStringLiteral("#,###.###"));
                    if (v < 0) sheet.FormatCell(r, col, TXlsxFormat{.FontColor = 255});
                };
                for (int col = 3; col <= 14; ++col) put(col, value(QStringLiteral("MONTH%1").arg(col - 2, 2, 10, QLatin1Char('0'))));
                put(16, value(QStringLiteral("DAYS30")));
                put(17, value(QStringLiteral("DAYS60")));
                put(18, value(QStringLiteral("DAYS90")));
                // The column's format goes on before the figure, so the colour that put gives a
                // negative value is applied last.
                sheet.FormatCell(r, 20, TXlsxFormat{.Bold = true, .FontColor = 8388608});
                put(20, value(QStringLiteral("DAYS365")));
                // Rounded before the zero test in put, so an average of 0.4 leaves a blank cell
                // instead of a printed 0.
                put(21, std::nearbyint(value(QStringLiteral("AVGDAYS30"))));
                sheet.FormatCell(r, 23, TXlsxFormat{.Bold = true, .FontColor = 0});
                const double onHand = value(QStringLiteral("ON_HAND"));
                put(23, onHand);
                if (dtct) {
                    // Surplus is the stock on hand less the usage of the period: 100 on hand with
                    // 130 used in 30 days gives -30, shown in the negative colour.
                    put(25, std::nearbyint(onHand - value(QStringLiteral("DAYS30"))));
                    put(26, std::nearbyint(onHand - value(QStringLiteral("DAYS60"))));
                    put(27, std::nearbyint(onHand - value(QStringLiteral("DAYS90"))));
                }
                ProcessEvents();
            }
            const int lastData = r - 1, sumRow = r;
            sheet.SetText(sumRow, 1, QStringLiteral("Sum Total"));
            sheet.FormatCell(sumRow, 1, TXlsxFormat{.Bold = true, .FontColor = 8388608, .HAlign = xlCenter});
            // Each pair is a first and last column of a bordered group, with the spacers between
            // them left out. The same list decides which columns are summed, so the two cannot
            // drift apart.
            std::vector<std::pair<int, int>> spans{{1, 1}, {3, 14}, {16, 18}, {20, 21}, {23, 23}};
            if (dtct) spans.emplace_back(25, 27);
            // The narrow spacer columns between the figures stay blank: a sum there would print 0.
            const auto figures = [&spans](int col) {
                // Column 1 belongs to a bordered group but holds the warehouse names, hence the
                // test for columns after it.
                return col > 1 && std::ranges::any_of(spans, [col](const auto& s) { return col >= s.first && col <= s.second; });
            };
            for (int col = 3; col <= lastCol; ++col) {
                if (!figures(col)) continue;
                // The sum is also worked out here because it goes into the cell beside the formula
                // as its stored result, and because its sign picks the font colour. Cells left
                // blank by put add nothing.
                double sum = 0;
                for (int k = first; k <= lastData; ++k)
                    if (const TXlsxCell* cell = sheet.Cell(k, col); cell && cell->Type == TXlsxCell::Number)
                        sum += cell->NumberValue;
                const QString letters = ExcelColumnLetters(col);
                // In the first block, with three warehouses in rows 8 to 10, column 3 gets
                // =SUM(C8:C10) in row 11.
                sheet.SetFormula(sumRow, col,
                                 QStringLiteral("=SUM(%1%2:%3%4)").arg(letters).arg(first).arg(letters).arg(lastData), sum);
                sheet.FormatCell(sumRow, col, TXlsxFormat{.Bold = true, .FontColor = sum < 0 ? 255 : 8388608,
                                                          .NumberFormat = QStringLiteral("#,###")});
            }
            TXlsxFormat borders;
            borders.Borders(xlContinuous);
            for (const auto& [c1, c2] : spans) sheet.Format(ConvertToRange(c1, first, c2, sumRow), borders);
            sheet.SetColumnWidth(1, 36);
            for (int col : {2, 15, 19, 22}) sheet.SetColumnWidth(col, 2);
            lastRow = sumRow;

            // A product whose rows are all without usage gets no chart sheet; the number in the
            // sheet name counts only the charts made, so it has no gaps.
            if (charts && anyUsage) {
                TXlsxSheet& chartSheet = book.AddChartSheet(QStringLiteral("QVN Chart") + QString::number(chart++));
                std::vector<TChartSeries> series;
                for (int k = first; k <= sumRow; ++k)
                    series.push_back({QStringLiteral("A%1").arg(k), QStringLiteral("C%1:N%1").arg(k)});
                chartSheet.SetStackedColumnChart(title + QLatin1Char('\n') + name + QStringLiteral("   Weight: ") + weight +
                                                     QStringLiteral("   Prod Code: ") +
                                                     data.FieldByName(QStringLiteral("PROD_CODE"))->AsString(),
                                                 QStringLiteral("C6:N7"), series);
            }
        } else {
            sheet.SetText(N + 5, 1, QStringLiteral("Weight: ") + weight);
            sheet.FormatCell(N + 5, 1, line5);
            // The words "No" and "Info" stand one above the other in the first month column, where
            // the figures would begin.
            sheet.SetText(N + 4, 3, QStringLiteral("No"));
            sheet.SetText(N + 5, 3, QStringLiteral("Info"));
            for (int row : {N + 4, N + 5}) sheet.FormatCell(row, 3, TXlsxFormat{.FontColor = 255, .HAlign = xlCenter});
            // This block ends at its weight line, with no headings or sum row.
            lastRow = N + 5;
        }
        // Leaves one blank row between blocks. A first block whose sum is in row 11 sets base to
        // 9, so the next name goes to row 13 and row 12 stays empty.
        base = lastRow - 2;
        anyBlock = true;
    }

    // Once over every block: fitting after each one measured the blocks above it again.
    if (anyBlock) sheet.AutoFit(ConvertToRange(3, 6, lastCol, lastRow));
    // Zero means no block was written; the messages then start from row 4, just below the titles.
    if (lastRow == 0) lastRow = 4;
    const TXlsxFormat redBold{.Bold = true, .FontColor = 255};
    // The message goes to row 5 and lastRow moves to 6, so an abort note that follows lands in row
    // 8, clear of it.
    if (!anyBlock) {
        sheet.SetText(lastRow, 1, QString());
        sheet.SetText(lastRow + 1, 1, QStringLiteral("No Information found in Product Selection."));
        sheet.FormatCell(lastRow + 1, 1, redBold);
        lastRow += 2;
    }
    // The note is placed below whatever was completed, so a reader of the saved file can tell that
    // the list is not whole.
    if (Menu->ReportAborted) {
        lastRow += 2;
        sheet.SetText(lastRow, 1, QStringLiteral("Report Creation Aborted."));
        sheet.FormatCell(lastRow, 1, redBold);
    }
    sheet.SetText(lastRow + 2, 1, QStringLiteral(" "));
    // Chart sheets may have been added after the data sheet; this makes the workbook open on the
    // data.
    book.Activate(sheet);
    if (anyBlock) {
        sheet.Select(3, 2);
    } else {
        // With no block the fitting above did not run, so the few rows holding the titles and the
        // message are fitted instead.
        sheet.AutoFit(QStringLiteral("A1:M6"));
        sheet.Select(6, 1);
    }
    Menu->LbSelection_Status->setText(Menu->ReportAborted ? QStringLiteral("Report Creation Aborted.")
                                                          : QStringLiteral("Processing Completed."));
    // Lets the label paint its final text before control returns to the caller.
    QCoreApplication::processEvents();
}
