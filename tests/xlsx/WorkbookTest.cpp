// The workbook writer: pattern numbers, ranges and colours, then whole workbooks written
// and read back from the .xlsx file: cells, formats laid on after writing, formulas with
// their results, page set-up, picture, protection, sheet names, chart sheets, streaming.

#include "platform/xlsx/Workbook.h"
#include "support/XlsxReader.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qvn::xlsx;

// Checks that a value put through a display pattern comes back as the text the pattern would show,
// plus a cell format whose decimals match the digits really shown. So 1234.5 under "#,###.###"
// gives "1,234.5" and "#,###.0", while 12 gives "12" and "#,###", with no trailing point.
TEST(XlsxFacade, PatternNumbersShowAsTheirTextAndKeepTheirValue)
{
    // Rounding to the pattern's places comes first: 1999.996 at two places becomes "2,000" and
    // needs no decimals, and 0.0004 at three places becomes zero. Zero has no text under
    // "#,###.###" but shows as "0" under "#,##0.##", since only the latter has a compulsory digit.
    struct Case {
        double value;
        const char* pattern;
        const char* text;
        const char* format;
    } cases[] = {
        {1234.5, "#,###.###", "1,234.5", "#,###.0"},
        {1234567.125, "#,###.###", "1,234,567.125", "#,###.000"},
        {12, "#,###.###", "12", "#,###"},
        {0.25, "#,###.###", ".25", "#,###.00"},
        {0, "#,###.###", "", "#,###"},
        {0.0004, "#,###.###", "", "#,###"},
        {-3.5, "#,###.###", "-3.5", "#,###.0"},
        {40, "#,###.##", "40", "#,###"},
        {0, "#,##0.##", "0", "#,##0"},
        {2.5, "#,##0.###", "2.5", "#,##0.0"},
        {1999.996, "#,###.##", "2,000", "#,###"},
    };
    for (const Case& c : cases) {
        const TShownNumber shown = FormatPatternNumber(c.value, QLatin1String(c.pattern));
        EXPECT_EQ(shown.Text, QLatin1String(c.text)) << c.value << " " << c.pattern;
        // Where nothing is shown the format is not compared, so the "#,###" listed for 0 and
        // 0.0004 under "#,###.###" is only a filler.
        if (*c.text) EXPECT_EQ(shown.NumberFormat, QLatin1String(c.format)) << c.value << " " << c.pattern;
    }
}

TEST(XlsxFacade, RangesParseAsA1Text)
{
    // Ranges are listed as first row, first column, last row, last column, counted from 1, and an
    // empty {} stands for text that must be refused. "A4:AH4" ends at column 34 because AH is 26 +
    // 8. Whole rows such as "$1:$5" run to column 16384, the sheet's last. Row 0, reversed
    // corners, a third corner, a doubled dollar and a row number too big for an int are among the
    // refusals.
    struct Case {
        const char* text;
        TRange range;
    } cases[] = {
        {"B1", {1, 2, 1, 2}},       {"A4:AH4", {4, 1, 4, 34}},    {"A2:BH4", {2, 1, 4, 60}},
        {"$A$5:$M$9", {5, 1, 9, 13}}, {"$1:$5", {1, 1, 5, 16384}}, {"E7:I7", {7, 5, 7, 9}},
        {"ZZ3", {3, 702, 3, 702}},  {"A5:D0", {}},               {"A0", {}},
        {"abc", {}},                {"$1", {}},                  {"B4:A4", {}},
        {"a4:b$5", {4, 1, 5, 2}},   {" $C3 ", {3, 3, 3, 3}},     {"ABCD1", {}},
        {"A1:B2:C3", {}},           {"$$5:$6", {}},              {"", {}},
        {"A99999999999", {}},       {"A1:$2", {}},               {"1A", {}},
    };
    for (const Case& c : cases) {
        const TRange r = ParseRange(QLatin1String(c.text));
        EXPECT_EQ(r.Valid(), c.range.Valid()) << c.text;
        // Coordinates are compared only for ranges expected to parse; for refused text the
        // validity check alone counts.
        if (c.range.Valid())
            EXPECT_TRUE(r.Row1 == c.range.Row1 && r.Col1 == c.range.Col1 && r.Row2 == c.range.Row2 &&
                        r.Col2 == c.range.Col2)
                << c.text;
    }
    // Column letters have no zero digit, so Z is followed by AA (27), and ZZ is 26 * 26 + 26 =
    // 702, the last name of two letters.
    EXPECT_EQ(ColumnLetters(1), "A");
    EXPECT_EQ(ColumnLetters(27), "AA");
    EXPECT_EQ(ColumnLetters(702), "ZZ");
}

TEST(XlsxFacade, ExcelColourNumbersBecomeRgb)
{
    // The number holds red in its lowest byte and blue in its highest, the reverse of RGB. 8388608
    // is 0x800000, which is blue 0x80 and so becomes 0x000080; 14811135 is 0xE1FFFF and becomes
    // 0xFFFFE1.
    const std::pair<int, std::uint32_t> cases[] = {{8388608, 0x000080}, {255, 0xFF0000},     {8388736, 0x800080},
                                                   {32768, 0x008000},   {14811135, 0xFFFFE1}, {16711680, 0x0000FF},
                                                   {65535, 0xFFFF00},   {12632256, 0xC0C0C0}, {128, 0x800000}};
    for (const auto& [excel, rgb] : cases) EXPECT_EQ(ExcelColorToRgb(excel), rgb) << excel;
}

// GoogleTest builds a new fixture for every test, so each one has its own temporary folder,
// deleted with the fixture, and file names cannot clash between tests.
class XlsxWrite : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const char* name) const { return dir.filePath(QLatin1String(name)); }
};

TEST_F(XlsxWrite, CellsKeepTheirKindAndFormatsLaidOnAfterWriting)
{
    TXlsxWorkbook book;
    TXlsxSheet& s = book.AddSheet(QStringLiteral("QVN Data"));
    s.SetText(4, 1, QStringLiteral("Product"));
    // Text that starts with "=" or "+" must stay text and not turn into a formula; A5 and A6 are
    // read back below to prove it.
    s.SetText(5, 1, QStringLiteral("=HYPERLINK(\"x\")"));
    s.SetText(6, 1, QStringLiteral("+1 BAG"));
    s.SetPatternNumber(5, 5, 1234.5, QStringLiteral("#,###.###"));
    // Zero shows as nothing under this pattern, so F5 is expected to read back without a value.
    s.SetPatternNumber(5, 6, 0, QStringLiteral("#,###.###"));
    s.SetNumber(5, 7, 2);
    // The caller supplies the result to be stored beside the formula, here 1234.5 + 0 + 2, so a
    // reader that does not calculate still finds a number.
    s.SetFormula(5, 4, QStringLiteral("=SUM(E5:G5)"), 1236.5);
    s.SetFormulaText(5, 8, QStringLiteral("=IF(G5=0,\"\",G5)"), QString());
    s.SetDate(5, 9, QDate(2024, 3, 5));
    // Formats after the values, merging: bold from the first, colour from the second.
    s.Format(QStringLiteral("A4:H4"), TXlsxFormat{.FontName = QStringLiteral("Calibri"), .FontSize = 10.5, .Bold = true});
    // Sets only colour and alignment: A4 must keep the font and bold of the wider range, and B4
    // must not pick up the alignment.
    s.Format(QStringLiteral("A4:A4"), TXlsxFormat{.FontColor = 8388608, .HAlign = xlLeft});
    s.FormatColumn(4, TXlsxFormat{.Bold = true, .FontColor = 8388608});
    // D5 gathers its look from three calls: bold and colour from the column, the number format
    // from here, and the border from the row range below. None may wipe out what another set.
    s.FormatCell(5, 4, TXlsxFormat{.NumberFormat = QStringLiteral("?,???.???")});
    TXlsxFormat border;
    border.Borders(xlContinuous);
    s.Format(QStringLiteral("A5:I5"), border);
    TXlsxFormat noRight;
    // Overrides two edges of the border just laid on B5 and leaves the others thin. Removing an
    // edge has to be stated with xlNone, because an edge left unset keeps what it had.
    noRight.Edge(xlEdgeRight, xlNone).Edge(xlEdgeBottom, xlHairline, 8388608);
    s.FormatCell(5, 2, noRight);
    ASSERT_TRUE(book.SaveAs(Path("cells.xlsx")));

    const TXlsxReader r(Path("cells.xlsx"));
    ASSERT_TRUE(r.Ok()) << r.Error().toStdString();
    const TReadSheet& sheet = *r.Sheet(QStringLiteral("QVN Data"));
    const TReadCell a4 = sheet.Cell(QStringLiteral("A4"));
    EXPECT_EQ(a4.Value, "Product");
    EXPECT_TRUE(a4.Bold);
    EXPECT_EQ(a4.FontSize, 10.5);
    EXPECT_EQ(a4.FontName, "Calibri");
    EXPECT_EQ(a4.FontColor, "000080");
    EXPECT_EQ(a4.HAlign, "left");
    EXPECT_EQ(sheet.Cell(QStringLiteral("B4")).HAlign, "");
    for (const char* text : {"A5", "A6"}) {
        // Type "s" marks a shared string in the file format, so the leading sign was kept as plain
        // content.
        EXPECT_EQ(sheet.Cell(QLatin1String(text)).Type, "s") << text;
        EXPECT_TRUE(sheet.Cell(QLatin1String(text)).Formula.isEmpty()) << text;
    }
    EXPECT_EQ(sheet.Text(QStringLiteral("A5")), "=HYPERLINK(\"x\")");
    const TReadCell e5 = sheet.Cell(QStringLiteral("E5"));
    // A cell without a type attribute is a number, which is the format's default.
    EXPECT_EQ(e5.Type, "");
    EXPECT_EQ(e5.Number(), 1234.5);
    EXPECT_EQ(e5.NumberFormat, "#,###.0");
    EXPECT_TRUE(sheet.Cell(QStringLiteral("F5")).Value.isEmpty());
    const TReadCell d5 = sheet.Cell(QStringLiteral("D5"));
    EXPECT_EQ(d5.Formula, "SUM(E5:G5)");
    EXPECT_EQ(d5.Number(), 1236.5);
    EXPECT_EQ(d5.NumberFormat, "?,???.???");
    EXPECT_TRUE(d5.Bold);
    EXPECT_EQ(d5.FontColor, "000080");
    EXPECT_EQ(d5.Border[2], "thin");
    const TReadCell h5 = sheet.Cell(QStringLiteral("H5"));
    // "str" is the type of a formula whose result is text; it applies here even though that result
    // is empty.
    EXPECT_EQ(h5.Type, "str");
    EXPECT_EQ(h5.Formula, "IF(G5=0,\"\",G5)");
    const TReadCell i5 = sheet.Cell(QStringLiteral("I5"));
    EXPECT_EQ(i5.Number(), 45356);  // 5 March 2024
    // No format was asked for on this cell: SetDate supplies it, and the later border call must
    // leave it in place.
    EXPECT_EQ(i5.NumberFormat, "m/d/yyyy");
    const TReadCell b5 = sheet.Cell(QStringLiteral("B5"));
    EXPECT_EQ(b5.Border[0], "thin");
    // As the edges set on B5 show, index 3 is the right edge, removed here, and index 2 the bottom
    // one.
    EXPECT_EQ(b5.Border[3], "");
    EXPECT_EQ(b5.Border[2], "hair");
    EXPECT_EQ(b5.BorderColor[2], "000080");
}

TEST_F(XlsxWrite, PageSetUpPictureProtectionAndView)
{
    TXlsxWorkbook book;
    TXlsxSheet& s = book.AddSheet(QStringLiteral("QVN Data"));
    s.Landscape = true;
    // Only the width is fixed. The height reads back as 0, which lets the print run to as many
    // pages down as it needs.
    s.FitToPagesWide = 1;
    s.TopMargin = 0.5125;
    s.BottomMargin = 0.5;
    s.SetPrintTitleRows(QStringLiteral("$1:$4"));
    s.CenterFooter = QStringLiteral("&BPage &P of &N");
    s.SetRowHeight(1, 30);
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    // The buffer must be open for writing before the image is encoded into it; the PNG bytes then
    // land in the array passed to InsertPicture.
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    s.InsertPicture(1, 1, png, 40, 20, 120, 60);
    s.SetText(6, 9, QStringLiteral("count"));
    // Cells are locked unless told otherwise, and locking takes effect only once the sheet is
    // protected. I6 is released here, while the untouched A6 must still read as locked.
    s.FormatCell(6, 9, TXlsxFormat{.Fill = 14811135, .Locked = false});
    s.SetText(6, 1, QStringLiteral("A rather long product name"));
    s.SetText(7, 1, QStringLiteral("short"));
    s.SetColumnWidth(2, 24);
    s.AutoFit(QStringLiteral("A6:A7"));
    s.Protect(QStringLiteral("ZPW"));
    s.Select(4, 1);
    TXlsxSheet& second = book.AddSheet(QStringLiteral("Other"));
    second.SetText(1, 1, QStringLiteral("x"));
    // The first sheet's reference is used after a second AddSheet, so the workbook must keep
    // earlier sheets in place as it grows.
    book.Activate(s);
    ASSERT_TRUE(book.SaveAs(Path("page.xlsx")));

    const TXlsxReader r(Path("page.xlsx"));
    ASSERT_TRUE(r.Ok());
    const TReadSheet& sheet = *r.Sheet(QStringLiteral("QVN Data"));
    EXPECT_EQ(sheet.Orientation, "landscape");
    EXPECT_TRUE(sheet.FitToPage);
    EXPECT_EQ(sheet.FitToWidth, 1);
    EXPECT_EQ(sheet.FitToHeight, 0);
    EXPECT_DOUBLE_EQ(sheet.TopMargin, 0.5125);
    EXPECT_DOUBLE_EQ(sheet.BottomMargin, 0.5);
    // The sheet name is put before the rows, in quotes because it contains a space.
    EXPECT_EQ(sheet.PrintTitles, "'QVN Data'!$1:$4");
    EXPECT_EQ(sheet.OddFooter, "&C&BPage &P of &N");
    EXPECT_EQ(sheet.RowHeights.value(1), 30);
    // 120 x 60 points, within a pixel (the picture's own resolution is 96.01 dpi).
    const QStringList extent = sheet.PictureExtent.split(',');
    ASSERT_EQ(extent.size(), 2);
    // Extents are in EMU, 12700 to a point and 9525 to a pixel at 96 dpi, so 120 points are
    // 1524000, give or take one pixel.
    EXPECT_NEAR(extent[0].toDouble(), 120 * 12700, 9525);
    EXPECT_NEAR(extent[1].toDouble(), 60 * 12700, 9525);
    EXPECT_TRUE(sheet.Protected);
    EXPECT_FALSE(sheet.Password.isEmpty());
    EXPECT_FALSE(sheet.Cell(QStringLiteral("I6")).Locked);
    EXPECT_EQ(sheet.Cell(QStringLiteral("I6")).Fill, "FFFFE1");
    EXPECT_TRUE(sheet.Cell(QStringLiteral("A6")).Locked);
    // The stored width includes cell padding: 24 characters of 7 pixels plus 5 pixels make 173,
    // and 173 / 7 is 24.71.
    EXPECT_NEAR(sheet.ColumnWidths.value(2), 24.71, 0.01);
    // Fitted to the long name, wider than the default and than a short text would need.
    EXPECT_GT(sheet.ColumnWidths.value(1), 20);
    EXPECT_LT(sheet.ColumnWidths.value(1), 40);
    EXPECT_EQ(sheet.ActiveCell, "A4");
    EXPECT_EQ(r.ActiveSheet(), "QVN Data");
}

TEST_F(XlsxWrite, SheetNamesAreCleanedCutAndUniqueWithoutCase)
{
    TXlsxWorkbook book;
    const QString names[] = {QStringLiteral("NORTH/YARD\\DEPOT: [A]*?"), QStringLiteral("north yard depot a"),
                             QStringLiteral("A very long warehouse name that goes on and on"),
                             QStringLiteral("A very long warehouse name that goes elsewhere"), QStringLiteral("///")};
    QStringList made;
    // The name a sheet ends up with can differ from the one requested, so later look-ups use the
    // collected names.
    for (const QString& n : names) made << book.AddSheet(n).Name();
    // Forbidden characters are dropped, not replaced by spaces, which is why the second name does
    // not collide with this one.
    EXPECT_EQ(made[0], "NORTHYARDDEPOT A");
    EXPECT_EQ(made[1], "north yard depot a");
    EXPECT_EQ(made[2], "A very long warehouse name that");
    // Both long names share their first 31 characters, the limit for a sheet name. The second must
    // therefore be altered to stay unique without growing past the limit.
    EXPECT_EQ(made[3].size(), 31);
    EXPECT_NE(made[3].toLower(), made[2].toLower());
    // Nothing is left of "///" after cleaning, so a name has to be made up for it.
    EXPECT_FALSE(made[4].isEmpty());
    for (TXlsxSheet* s : {book.Sheet(made[0])}) s->SetText(1, 1, QStringLiteral("x"));
    ASSERT_TRUE(book.SaveAs(Path("names.xlsx")));
    const TXlsxReader r(Path("names.xlsx"));
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.SheetNames(), QStringList(std::begin(made), std::end(made)));
}

TEST_F(XlsxWrite, ChartSheetPlotsRowsOfTheDataSheet)
{
    TXlsxWorkbook book;
    TXlsxSheet& data = book.AddSheet(QStringLiteral("QVN Data"));
    data.SetText(7, 3, QStringLiteral("Jan"));
    data.SetText(7, 4, QStringLiteral("Feb"));
    data.SetText(9, 1, QStringLiteral("NORTH"));
    data.SetNumber(9, 3, 7);
    data.SetNumber(9, 4, 2);
    TXlsxSheet& chart = book.AddChartSheet(QStringLiteral("QVN Chart1"));
    // Takes the title, the category range, then for each series the cell of its name and the range
    // of its values. The addresses carry no sheet; the chart XML must hold them absolute and
    // qualified with the data sheet.
    chart.SetStackedColumnChart(QStringLiteral("BARITE"), QStringLiteral("C7:D7"),
                                {TChartSeries{QStringLiteral("A9"), QStringLiteral("C9:D9")}});
    ASSERT_TRUE(book.SaveAs(Path("chart.xlsx")));
    const TXlsxReader r(Path("chart.xlsx"));
    ASSERT_TRUE(r.Ok());
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(r.SheetNames(), (QStringList{"QVN Data", "QVN Chart1"}));
    const TReadSheet& c = *r.Sheet(QStringLiteral("QVN Chart1"));
    EXPECT_TRUE(c.Chart);
    EXPECT_TRUE(c.ChartXml.contains("<c:grouping val=\"stacked\"/>"));
    EXPECT_TRUE(c.ChartXml.contains("'QVN Data'!$C$9:$D$9"));
    EXPECT_TRUE(c.ChartXml.contains("'QVN Data'!$C$7:$D$7"));
    EXPECT_TRUE(c.ChartXml.contains("'QVN Data'!$A$9"));
    EXPECT_TRUE(c.ChartXml.contains("BARITE"));
}

TEST_F(XlsxWrite, SaveFailsWithTheReasonAndLeavesNoFile)
{
    QFile plain(Path("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // Three ways to fail: the folder does not exist, a plain file stands where a folder is needed,
    // and the target is itself a folder.
    const QString targets[] = {Path("gone/book.xlsx"), Path("plain/book.xlsx"), dir.path()};
    for (const QString& target : targets) {
        TXlsxWorkbook book;
        book.AddSheet(QStringLiteral("QVN Data")).SetText(1, 1, QStringLiteral("x"));
        QString why;
        EXPECT_FALSE(book.SaveAs(target, &why)) << target.toStdString();
        EXPECT_FALSE(why.isEmpty()) << target.toStdString();
    }
    EXPECT_FALSE(QFile::exists(Path("gone/book.xlsx")));
}

TEST_F(XlsxWrite, StreamedRowsLeaveAsTheyAreFlushedAndStillFitTheirColumns)
{
    TXlsxWorkbook book;
    QString why;
    ASSERT_TRUE(book.BeginStreaming(Path("stream.xlsx"), &why)) << why.toStdString();
    TXlsxSheet& s = book.AddSheet(QStringLiteral("QVN Data"));
    s.SetText(1, 1, QStringLiteral("Title"));
    s.SetRowHeight(1, 30);
    const int rows = 2000;
    for (int r = 2; r <= rows; ++r) {
        // One long text sits far from the end, so its row has been flushed well before AutoFit
        // runs.
        s.SetText(r, 1, r == 700 ? QStringLiteral("The longest name of all the rows here") : QStringLiteral("x"));
        s.SetPatternNumber(r, 2, r * 1.5, QStringLiteral("#,###.###"));
        // The rule of a row applies while the row is still held.
        s.FormatCell(r, 2, TXlsxFormat{.Bold = r % 2 == 0});
        // Releases the rows above r and keeps r itself, so memory stays bounded; a row has to be
        // completed before the flush that passes it.
        s.FlushBefore(r);
    }
    s.Format(QStringLiteral("A1:A1"), TXlsxFormat{.Bold = true});  // already written: ignored
    // The long text's row is gone by now, so the fit must rely on widths noted while rows were
    // written. A width above 25 can only come from row 700.
    s.AutoFit(QStringLiteral("A2:B2000"));
    ASSERT_TRUE(book.SaveAs(Path("stream.xlsx"), &why)) << why.toStdString();
    const TXlsxReader r(Path("stream.xlsx"));
    ASSERT_TRUE(r.Ok());
    const TReadSheet& sheet = *r.Sheet(QStringLiteral("QVN Data"));
    // One title cell, then two cells in each of the 1999 rows after it: 3999.
    EXPECT_EQ(sheet.Cells.size(), 1 + 2 * (rows - 1));
    EXPECT_EQ(sheet.Text(QStringLiteral("A700")), "The longest name of all the rows here");
    EXPECT_EQ(sheet.Cell(QStringLiteral("B1000")).Number(), 1500);
    EXPECT_TRUE(sheet.Cell(QStringLiteral("B1000")).Bold);
    EXPECT_FALSE(sheet.Cell(QStringLiteral("B1001")).Bold);
    EXPECT_GT(sheet.ColumnWidths.value(1), 25);
    EXPECT_EQ(sheet.RowHeights.value(1), 30);
}

TEST_F(XlsxWrite, AStreamedWorkbookNeverSavedLeavesNoFile)
{
    {
        // The inner scope destroys the workbook before the check, so its destructor must have
        // cleared away whatever streaming had started.
        TXlsxWorkbook book;
        ASSERT_TRUE(book.BeginStreaming(Path("dropped.xlsx"), nullptr));
        book.AddSheet(QStringLiteral("QVN Data")).SetText(1, 1, QStringLiteral("x"));
    }
    EXPECT_FALSE(QFile::exists(Path("dropped.xlsx")));
}
