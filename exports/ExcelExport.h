#pragma once
// What every workbook export shares: the proposed file name and the save dialog with its
// remembered folder, the report dates and the title, the page set-up, the logo, the log
// lines in the menu's export list, the save and the completion message.  The workbooks are
// written as .xlsx files (platform/xlsx) in place of driving a spreadsheet program: there is
// no program to start, quit or keep auto-save settings for, and the saved file is opened
// with the desktop's handler.

#include "app/LogoCache.h"
#include "platform/xlsx/Workbook.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>

class TFWarehousesMenu;

/// What the save dialog of a workbook export is asked.
struct TExcelSaveRequest {
    QString Title, Filter, Folder, FileName;
};
/// The save dialog: the chosen path, empty when cancelled.  Tests replace it.
std::function<QString(const TExcelSaveRequest&)>& ExcelSaveDialog();
/// Opens a saved workbook with the desktop's handler.  Tests replace it.
std::function<void(const QString& file)>& OpenSavedWorkbook();
/// The server's clock for the titles; tests replace it (an empty function reads the server).
std::function<QDateTime()>& ExcelServerClock();

/// The characters a file name cannot hold removed ("/", "\", ":", "*", "?", "[", "]" and the
/// like), so that a name from the data never points into another folder.
QString CleanFileNamePart(const QString& text);
/// The text up to its first blank (the whole text without one).
QString FirstWord(const QString& text);

/// Base of the export forms: one object per run, created by a menu entry and freed after.
class TFExcelExport {
public:
    /// componentName keeps the folder in the settings store ("FExcel_StockLevels").
    TFExcelExport(TFWarehousesMenu* menu, QString componentName, QString caption);
    virtual ~TFExcelExport() = default;

    TFWarehousesMenu* Menu;
    const QString ComponentName, Caption;
    QDate ReportEndDate;
    QDateTime ServerTime;
    QDate ServerDate;
    QString FileName;

    /// Reads the server time and the menu's report end date.
    void ReadDates(const QDate& endDate);
    /// Mud company up to its first blank, cleaned, then the stem filled with the date's
    /// year, month and day (".StockLevels.%4.4d-%2.2d-%2.2d"), then ".xlsx".
    QString ProposedName(const QString& stemFormat, const QDate& date) const;
    /// Asks for the file under the proposed name; false when cancelled.  Remembers the
    /// chosen folder under the component name.
    bool AskFileName(const QString& proposed, const QString& titleSuffix,
                     const QString& filter = QStringLiteral("Excel files (*.xls;*.xlsx"));
    /// The title text followed by the end date, or by the server time with "MST" when the
    /// end date is the server's date.
    QString TitleText(const QString& text, const QDate& endDate) const;
    /// The frame's page set-up: orientation, one page wide, margins, rows repeated, footer.
    static void SetUpPage(qvn::xlsx::TXlsxSheet& sheet, bool landscape, const QString& titleRows);
    /// Row 1 made 30 high and the logo of the key placed at A1, twice as wide as the first
    /// three rows are high.  A missing or broken logo leaves no picture and a log line.
    void PlaceLogo(qvn::xlsx::TXlsxSheet& sheet, TLogoKind kind, int key);
    /// Widens the column left of `firstText` (once the columns are fitted) so the logo ends
    /// before it: the titles and labels written from there are never under the picture.
    static void KeepLogoLeftOf(qvn::xlsx::TXlsxSheet& sheet, int firstText);
    /// The title in its cell: Calibri 18 bold navy, top-aligned.
    static void WriteTitle(qvn::xlsx::TXlsxSheet& sheet, int row, int col, const QString& title);
    /// Saves the workbook; a failure is shown ("Cannot write Excel file " ...) and logged.
    bool Save(qvn::xlsx::TXlsxWorkbook& book, const QString& file);
    /// The completion message naming the saved file, then the file opened on the desktop.
    void ShowCompleted(const QString& file);
    /// Adds a line to the menu's export list and selects it.
    void Log(const QString& line);
    /// Lets the menu repaint and take an abort click, at most every 50 ms.
    void ProcessEvents();

    /// Column letters and rows as an A1 range: 5, 7, 9, 7 gives E7:I7.
    static QString ConvertToRange(int col1, int row1, int col2, int row2);

    /// The frame's run: dates, file name, build, log lines.  True when a file was saved.
    bool RunSingleWorkbook(const QDate& endDate, const QString& stemFormat, const QString& titleSuffix,
                           const QString& closingLine, const QString& filter = QStringLiteral("Excel files (*.xls;*.xlsx"));
    /// Builds and saves the workbook of a single-workbook export.
    virtual bool BuildWorkbook(const QString& file) { (void)file; return false; }

private:
    qint64 FLastEvents = 0;
};
