#pragma once
// Reads a written .xlsx back for the tests: the zip opened with zlib, the sheet, style and
// workbook XML parsed, each cell with its value, formula, cached result and resolved format.

#include <QMap>
#include <QString>
#include <QStringList>

struct TReadCell {
    QString Type;     // "s" text, "n" number, "str" formula text result, "" none
    QString Value;    // text, or the number's / formula result's text
    QString Formula;  // without "="
    // Resolved format
    QString NumberFormat;  // "General" when none
    QString FontName;
    double FontSize = 11;
    bool Bold = false;
    QString FontColor;  // "RRGGBB", empty for the default
    QString Fill;       // "RRGGBB" of a solid fill, empty for none
    QString HAlign, VAlign;
    QString Border[4];       // left, top, bottom, right: "thin", "hair", "" none
    QString BorderColor[4];  // "RRGGBB" or empty
    bool Locked = true;
    double Number() const { return Value.toDouble(); }
};

struct TReadSheet {
    QString Name;
    bool Chart = false;
    QMap<QString, TReadCell> Cells;  // by "A1"
    QString Orientation;             // "landscape", "portrait", or empty
    bool FitToPage = false;
    int FitToWidth = -1, FitToHeight = -1;
    double TopMargin = -1, BottomMargin = -1;
    QString OddFooter;
    QString PrintTitles;  // the defined print titles, e.g. "'QVN Data'!$1:$4"
    bool Protected = false;
    QString Password;  // the stored hash
    QMap<int, double> ColumnWidths;  // as stored: the width in characters plus the cell margin
    QMap<int, double> RowHeights;
    QString ActiveCell;
    bool HasDrawing = false;
    QString PictureExtent;  // "cx,cy" in EMU of the first picture
    QString ChartXml;       // the chart part of a chart sheet
    TReadCell Cell(const QString& a1) const { return Cells.value(a1); }
    /// Value text of a cell; empty when absent.
    QString Text(const QString& a1) const { return Cells.value(a1).Value; }
};

class TXlsxReader {
public:
    /// Opens and parses the file; Error() says why when it could not.
    explicit TXlsxReader(const QString& path);
    bool Ok() const { return FError.isEmpty(); }
    QString Error() const { return FError; }
    QStringList SheetNames() const;
    const TReadSheet* Sheet(const QString& name) const;
    QString ActiveSheet() const { return FActiveSheet; }
    /// The raw text of a part ("xl/workbook.xml"); empty when missing.
    QByteArray Part(const QString& name) const { return FParts.value(name); }

private:
    QString FError;
    QMap<QString, QByteArray> FParts;
    QList<TReadSheet> FSheets;
    QString FActiveSheet;
};
