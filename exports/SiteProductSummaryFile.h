#pragma once
// TFExcel_Site_Product_Summary_File_Export: the product movements of the current well site
// as a comma-separated file for the machine's spreadsheet: dates and times in that
// machine's own formats, written through the menu's output file writer.

#include <QLocale>
#include <QString>

class TDataSet;
class TFWarehousesMenu;
class QObject;

class TFExcel_Site_Product_Summary_File_Export {
public:
    TFExcel_Site_Product_Summary_File_Export(TFWarehousesMenu* menu, TDataSet* data);

    /// Asks for the name and writes; true when the file was written whole.
    bool ExportToFile();
    /// Writes the file; false after any failure (then nothing of it stays).
    bool WriteCsvFile(const QString& fileName);

    const QString Caption = QStringLiteral("Excel Sites Product Summary");
    /// The formats of the file's dates and times, taken when the export starts.
    QLocale Formats = QLocale::system();

private:
    TFWarehousesMenu* Menu;
    TDataSet* Data;
};

/// The menu's button: the first press shows the well-site grid, the next writes the
/// current site's file.
void BTWellsitesProductSummaryToCSVFileExportClick(TFWarehousesMenu* menu, QObject* sender);
/// The locale the CSV export takes its formats from; tests fix it.
QLocale& CsvExportLocale();
