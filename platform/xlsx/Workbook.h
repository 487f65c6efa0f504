#pragma once
// A workbook writer in the terms of the spreadsheet object model the exports were first
// written against: sheets, cells by (row, column) counted from 1, A1 ranges, fonts and
// Excel colour numbers, alignments, borders, fills, number formats, column widths and
// AutoFit, page set-up, a picture, protection and chart sheets.  The cells are kept in
// memory with their format properties merged as ranges are formatted after writing, and
// the .xlsx file is written by libxlsxwriter at SaveAs.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qvn::xlsx {

// Constants of the object model, as the callers pass them.
constexpr int xlTop = -4160;
constexpr int xlCenter = -4108;
constexpr int xlLeft = -4131;
constexpr int xlRight = -4152;
constexpr int xlNone = -4142;
constexpr int xlContinuous = 1;
constexpr int xlHairline = -1;  // a hairline (weight 1) continuous border
constexpr int xlEdgeLeft = 7, xlEdgeTop = 8, xlEdgeBottom = 9, xlEdgeRight = 10;

/// An Excel colour number (blue * 65536 + green * 256 + red) as 0xRRGGBB.
std::uint32_t ExcelColorToRgb(int color);
/// Column letters of a column counted from 1 (1 A, 27 AA, 702 ZZ); empty below 1.
QString ColumnLetters(int column);
/// Column number of letters ("AH" 34); 0 when they are not letters.
int ColumnNumber(const QString& letters);

/// A rectangle of cells counted from 1.  Whole rows ("$1:$4") have columns 1 to 16384.
struct TRange {
    int Row1 = 0, Col1 = 0, Row2 = 0, Col2 = 0;
    bool Valid() const { return Row1 >= 1 && Col1 >= 1 && Row2 >= Row1 && Col2 >= Col1; }
};
/// Parses "B1", "A4:AH4", "$A$4:$B$5" or "$1:$5"; an invalid range when the text is none
/// (a row 0 included).
TRange ParseRange(const QString& a1);

/// FormatFloat-style text of a value under a pattern of "#", "0", "," and "." ("#,###.###"
/// shows 1234.5 as "1,234.5", 0.25 as ".25", 0 as ""), and the spreadsheet number format
/// that shows the stored value the same way.
struct TShownNumber {
    QString Text;
    QString NumberFormat;
};
TShownNumber FormatPatternNumber(double value, const QString& pattern);

/// Format properties of a cell; an unset one leaves what the cell has.
struct TXlsxFormat {
    std::optional<QString> FontName;
    std::optional<double> FontSize;
    std::optional<bool> Bold;
    std::optional<int> FontColor;  // Excel colour number
    std::optional<int> HAlign;     // xlLeft, xlCenter, xlRight
    std::optional<int> VAlign;     // xlTop, xlCenter
    std::optional<int> Fill;       // Excel colour number of a solid fill
    std::optional<QString> NumberFormat;
    std::optional<bool> Locked;
    /// Left, top, bottom, right: xlContinuous, xlHairline or xlNone.
    std::optional<int> Border[4];
    std::optional<int> BorderColor[4];

    /// All four edges.
    TXlsxFormat& Borders(int lineStyle);
    /// One edge (xlEdgeLeft .. xlEdgeRight).
    TXlsxFormat& Edge(int edge, int lineStyle, std::optional<int> color = std::nullopt);
    /// This format with the set properties of over laid on it.
    void Merge(const TXlsxFormat& over);
    bool Empty() const;
    /// A text naming every set property (the cache key of the written formats).
    QString Key() const;
};

bool operator==(const TXlsxFormat& a, const TXlsxFormat& b);
struct TXlsxFormatHash {
    size_t operator()(const TXlsxFormat& f) const;
};

/// One cell.  Formulas carry the result they had when computed, for readers that do not
/// recalculate.
struct TXlsxCell {
    enum Kind { Blank, Text, Number, Formula, Date } Type = Blank;
    QString Value;  // text, or the formula
    double NumberValue = 0;
    bool TextResult = false;  // a formula whose result is Value2
    QString Value2;
    QDate DateValue;
    TXlsxFormat Format;
};

/// A series of a column chart: the name cell and the value cells, A1 ranges on a sheet.
struct TChartSeries {
    QString NameRange, ValuesRange;
};

class TXlsxWorkbook;

/// A worksheet or a chart sheet of a workbook.
class TXlsxSheet {
public:
    const QString& Name() const { return FName; }
    bool IsChartSheet() const { return FChart; }

    // ---- Cells ----
    /// Text as text (a text starting with "=" stays text); an empty text clears the value.
    void SetText(int row, int col, const QString& text);
    void SetNumber(int row, int col, double value);
    /// The value as the pattern shows it (FormatPatternNumber): a number cell with a number
    /// format that shows the same text; nothing written when the text is empty.
    void SetPatternNumber(int row, int col, double value, const QString& pattern);
    void SetDate(int row, int col, const QDate& date);
    /// A formula ("=SUM(E5:H5)") with its computed number or text result.
    void SetFormula(int row, int col, const QString& formula, double result);
    void SetFormulaText(int row, int col, const QString& formula, const QString& result);
    /// The cell, or nullptr when nothing was written or formatted there.
    const TXlsxCell* Cell(int row, int col) const;
    /// The text a reader shows for the cell (numbers through their pattern when written so).
    QString Shown(int row, int col) const;
    int LastRow() const;

    // ---- Formats ----
    void Format(const TRange& range, const TXlsxFormat& format);
    void Format(const QString& a1, const TXlsxFormat& format) { Format(ParseRange(a1), format); }
    void FormatCell(int row, int col, const TXlsxFormat& format) { Format(TRange{row, col, row, col}, format); }
    /// Format of a whole column: laid on the column's cells now and under the ones written later.
    void FormatColumn(int col, const TXlsxFormat& format);
    void SetColumnWidth(int col, double width);
    /// The column's width in characters (8.43 when never set).
    double ColumnWidth(int col) const;
    /// Widths of the range's columns fitted to the shown texts of the range's cells in their
    /// fonts; a column without text keeps its width.
    void AutoFit(const TRange& range);
    void AutoFit(const QString& a1) { AutoFit(ParseRange(a1)); }
    void SetRowHeight(int row, double points);
    /// The row's height in points (15 when never set).
    double RowHeight(int row) const;

    // ---- Page set-up and view ----
    bool Landscape = false;
    int FitToPagesWide = 0;
    double TopMargin = -1, BottomMargin = -1;  // inches; -1 keeps the default
    int PrintTitleFirstRow = 0, PrintTitleLastRow = 0;
    QString CenterFooter;
    /// "$1:$5" sets the rows repeated on each printed page.
    void SetPrintTitleRows(const QString& rows);
    void Select(int row, int col)
    {
        FSelRow = row;
        FSelCol = col;
    }
    int SelectedRow() const { return FSelRow; }
    int SelectedCol() const { return FSelCol; }

    // ---- Picture, protection ----
    /// A picture (PNG or JPEG bytes of pixelWidth x pixelHeight) with its top left corner on
    /// the cell, shown widthPoints x heightPoints.
    void InsertPicture(int row, int col, const QByteArray& bytes, int pixelWidth, int pixelHeight,
                       double widthPoints, double heightPoints);
    bool HasPicture() const { return !FPicture.isEmpty(); }
    int PictureColumn() const { return FPicCol; }
    double PictureWidthPoints() const { return FPicture.isEmpty() ? 0 : FPicW; }
    /// A column width in characters as the points it is shown in (Calibri 11: 7 pixels a
    /// character and 5 of padding, 96 pixels an inch), and back.
    static double WidthPoints(double characters);
    static double WidthCharacters(double points);
    /// Protects the contents and drawing objects; cells formatted Locked = false stay editable.
    void Protect(const QString& password);
    bool Protected() const { return FProtected; }

    // ---- Chart sheets ----
    /// A stacked column chart of the series over the categories range.
    void SetStackedColumnChart(const QString& title, const QString& categoriesRange,
                               const std::vector<TChartSeries>& series);

    // ---- Streaming ----
    /// Rows before this one are complete: with a row handler set, each leaves through it
    /// (which may format it) and is then written out and dropped from memory.
    void FlushBefore(int row);

private:
    friend class TXlsxWorkbook;
    TXlsxSheet(TXlsxWorkbook* book, QString name, bool chart) : FBook(book), FName(std::move(name)), FChart(chart) {}
    TXlsxCell& At(int row, int col);
    TXlsxFormat Effective(int row, int col, const TXlsxCell& cell) const;
    static QString ShownAs(const TXlsxCell& cell, const TXlsxFormat& effective);
    /// The text AutoFit measures: the shown text, or the room the number format keeps.
    static QString MeasuredText(const TXlsxCell& cell, const TXlsxFormat& effective);

    TXlsxWorkbook* FBook;
    QString FName;
    bool FChart;
    std::map<int, std::map<int, TXlsxCell>> FRows;
    std::map<int, TXlsxFormat> FColumnFormats;
    std::map<int, double> FColumnWidths, FRowHeights;
    int FSelRow = 0, FSelCol = 0;
    QByteArray FPicture;
    int FPicRow = 0, FPicCol = 0, FPicPixW = 0, FPicPixH = 0;
    double FPicW = 0, FPicH = 0;
    bool FProtected = false;
    QString FPassword;
    QString FChartTitle, FChartCategories;
    std::vector<TChartSeries> FChartSeries;
    int FFlushedBefore = 1;
    std::map<int, double> FFlushedWidest;  // per column, rows below the top rows
    static constexpr int FlushedTopRows = 8;
    std::map<int, std::map<int, double>> FFlushedTopWidest;  // per top row, per column
    int FMaxRow = 0;
    void* FWritten = nullptr;  // the libxlsxwriter sheet once streaming has begun
};

/// A workbook: its sheets in order, written as one .xlsx file by SaveAs.
class TXlsxWorkbook {
public:
    TXlsxWorkbook();
    ~TXlsxWorkbook();
    TXlsxWorkbook(const TXlsxWorkbook&) = delete;
    TXlsxWorkbook& operator=(const TXlsxWorkbook&) = delete;

    /// A sheet name Excel takes: "[]:*?/\" removed, at most 31 characters, not empty.
    static QString CleanSheetName(const QString& name);
    /// Adds a worksheet (or chart sheet) after the last; its name is cleaned and made unique
    /// without regard to case by a number suffix.
    TXlsxSheet& AddSheet(const QString& name);
    TXlsxSheet& AddChartSheet(const QString& name);
    TXlsxSheet* Sheet(const QString& name);
    /// Drops a sheet that failed to be built (not once streaming has begun).
    void RemoveSheet(const QString& name);
    int SheetCount() const { return int(FSheets.size()); }
    TXlsxSheet& Sheet(int index) { return *FSheets.at(size_t(index)); }
    /// The sheet shown when the file is opened.
    void Activate(const TXlsxSheet& sheet) { FActive = sheet.Name(); }

    /// Streaming: the file is opened for writing now (constant memory: rows are written as
    /// FlushBefore lets them go and cannot be touched after); the sheets must then be added
    /// in their final order and SaveAs names no other file.  False with the reason.
    bool BeginStreaming(const QString& path, QString* error);

    /// Writes the workbook; false with the system's reason (folder missing, not writable...).
    bool SaveAs(const QString& path, QString* error = nullptr);

    /// Fonts used for measuring in AutoFit: size of a text in points' width.  Replaceable.
    static double TextWidthPoints(const QString& text, const QString& fontName, double size, bool bold);

    /// The file being written (libxlsxwriter's side).
    struct TWriter;

private:
    friend class TXlsxSheet;
    std::vector<std::unique_ptr<TXlsxSheet>> FSheets;
    QString FActive;
    std::unique_ptr<TWriter> FWriter;
    QString FStreamPath;
    TXlsxSheet& Add(const QString& name, bool chart);
};

}  // namespace qvn::xlsx
