/*
 * Writes the products of one wellsite to a CSV file. The click handler checks that there is a
 * current wellsite, queries its products for the menu's dates and hands the open dataset to the
 * export object, which asks for a file name and writes the header and rows through the shared
 * output writer. Events are processed between rows, so the menu can close or the export can be
 * cancelled midway; the writer's ExportInProgress flag carries that back to the loop. An
 * incomplete file is not kept as a finished one.
 */
#include "exports/SiteProductSummaryFile.h"

#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "exports/ExcelExport.h"
#include "exports/OutputFileWriter.h"
#include "exports/TextFileExport.h"
#include "menu/ReportGuard.h"
#include "menu/WarehousesMenu.h"
#include "platform/data/Field.h"
#include "platform/ui/ColorSpeedButton.h"
#include "statements/StatementRegistry.h"

#include <QFileInfo>
#include <QPointer>
#include <memory>
#include <vector>

// One locale shared by the exports that call this, starting as the system's. It is returned by
// reference, so a caller can change it; ExportToFile copies it afresh on each run to pick that up.
QLocale& CsvExportLocale()
{
    static QLocale locale = QLocale::system();
    return locale;
}

TFExcel_Site_Product_Summary_File_Export::TFExcel_Site_Product_Summary_File_Export(TFWarehousesMenu* menu, TDataSet* data)
    : Formats(CsvExportLocale()), Menu(menu), Data(data)
{
}

bool TFExcel_Site_Product_Summary_File_Export::ExportToFile()
{
    Formats = CsvExportLocale();
    const QDate end = Menu->ReportEndDate;
    const QString city = DM && DM->ThinWarehouses.Active() ? DM->ThinWarehouses.FieldByName(QStringLiteral("CITY"))->AsString()
                                                           : QVN_Login().CurrentHouseCity;
    const QString lsd = Menu->ThinWellsites.Active() && !Menu->ThinWellsites.IsEmpty()
                            ? Menu->ThinWellsites.FieldByName(QStringLiteral("LSD"))->AsString()
                            : QString();
    TExcelSaveRequest request;
    // The proposed name joins the first word of the mud company, the first word of the city, the
    // LSD and the end date with dots.
    request.FileName = CleanFileNamePart(FirstWord(QVN_Login().CurrentMudName)) + QLatin1Char('.') +
                       CleanFileNamePart(FirstWord(city)) + QLatin1Char('.') + CleanFileNamePart(lsd) + QLatin1Char('.') +
                       end.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".csv");
    request.Filter = QStringLiteral("Excel Import files (*.csv");
    request.Title = QVN_Login().CurrentMudName + QStringLiteral(" Sites Products Import files");
    const QString setting = QStringLiteral("FExcel_Site_Product_Summary_File_Export");
    request.Folder = ReadRegistryString(setting);
    const QString chosen = ExcelSaveDialog() ? ExcelSaveDialog()(request) : QString();
    if (chosen.isEmpty()) return false;
    // Stored before the writing starts, because WriteCsvFile reads this setting back for its
    // closing message. A cancelled dialog has returned above and leaves the old folder in place.
    WriteRegistryString(setting, QFileInfo(chosen).absolutePath());
    TTextFileExport& e = TTextFileExport::Of(Menu);
    const bool written = WriteCsvFile(chosen);
    if (written)
        e.Log({QStringLiteral("Created Excel file: ") + chosen, QString()});
    else
        e.Log(QString());
    return written;
}

namespace {

/// The text in double quotes, a quote inside doubled, appended in Windows-1252.
void AppendQuoted(QByteArray& out, QStringView text)
{
    out.append('"');
    // Each pass copies the text up to and including the next quote and then adds a second one. For
    // 3" pipe the first pass writes 3"", and the rest follows after the loop. Empty text gives
    // just the two outer quotes.
    for (qsizetype q; (q = text.indexOf(QLatin1Char('"'))) >= 0; text = text.mid(q + 1)) {
        AppendWindows1252(out, text.left(q + 1));
        out.append('"');
    }
    AppendWindows1252(out, text);
    out.append('"');
}

enum class TCsvKind { Text, Integer, Float, Date, Time, DateTime, Unsupported };

TCsvKind CsvKind(const TField* f)
{
    switch (f->DataType()) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
        return TCsvKind::Text;
    case ftInteger:
    case ftSmallint:
    case ftLargeint:
        return TCsvKind::Integer;
    case ftFloat:
        return TCsvKind::Float;
    case ftDate:
        return TCsvKind::Date;
    case ftTime:
        return TCsvKind::Time;
    case ftDateTime:
        return TCsvKind::DateTime;
    default:
        return TCsvKind::Unsupported;
    }
}

}  // namespace

// Returns true only when the rows are written, the file is closed and the menu still exists. A
// failed open returns before the controls are disabled or the flag is set, so there is nothing to
// undo.
bool TFExcel_Site_Product_Summary_File_Export::WriteCsvFile(const QString& fileName)
{
    TOutputFileWriter& w = OutputFileWriter();
    TTextFileExport& e = TTextFileExport::Of(Menu);
    w.OutputFileName = fileName;
    if (!e.OpenOutput(fileName)) return false;
    // Processing events can destroy the menu while the loop runs; this pointer then turns null,
    // which the raw Menu member would not.
    QPointer<TFWarehousesMenu> menu(Menu);
    Data->DisableControls();
    w.ExportInProgress = true;
    bool ok = true;
    try {
        QByteArray header;
        for (TField* f : Data->Fields()) {
            // Works as a test for the first column because even an empty field name adds two
            // quotes to the header.
            if (!header.isEmpty()) header.append(',');
            AppendQuoted(header, f->FieldName.toUpper());
        }
        header.append("\r\n", 2);
        w.MyWriteBytes(header.constData(), header.size());
        const QString dateFormat = Formats.dateFormat(QLocale::ShortFormat);
        const QString timeFormat = Formats.timeFormat(QLocale::ShortFormat);
        const QString dateTimeFormat = Formats.dateTimeFormat(QLocale::ShortFormat);
        // The columns' kinds once; the lines go out as bytes without a text per value.
        struct TColumn {
            const TField* Field;
            TCsvKind Kind;
        };
        std::vector<TColumn> columns;
        for (TField* f : Data->Fields()) columns.push_back({f, CsvKind(f)});
        QByteArray line;
        char buf[64];
        int n = 0;
        for (Data->First(); !Data->Eof(); Data->Next()) {
            e.ProcessEvents(++n == 1);
            // The menu's close aborted the file.
            if (!menu || !w.ExportInProgress) {
                // Leaves the loop with the file still open, so it is not closed as a finished one.
                ok = false;
                break;
            }
            line.resize(0);  // keeps its room, unlike clear()
            bool first = true;
            for (const TColumn& c : columns) {
                if (!first) line.append(',');
                first = false;
                const TField* f = c.Field;
                // A null becomes an empty quoted value whatever the column's kind, numbers
                // included. As this comes before the switch, an unsupported column stops the
                // export only at its first value that is not null.
                if (f->IsNull()) {
                    line.append("\"\"", 2);
                    continue;
                }
                switch (c.Kind) {
                case TCsvKind::Text:
                    // Trimmed before quoting, so the padding of fixed-width text does not reach
                    // the file.
                    AppendQuoted(line, QStringView(f->AsString()).trimmed());
                    break;
                case TCsvKind::Integer:
                    // The length is held between 0 and 63, so append does not read beyond buf
                    // whatever IntegerBytes returns. Numbers go out without quotes.
                    line.append(buf, qBound(0, IntegerBytes(f->AsLargeInt(), buf, sizeof buf), int(sizeof buf) - 1));
                    break;
                case TCsvKind::Float:
                    line.append(buf, qBound(0, FloatBytes(f->AsFloat(), buf, sizeof buf), int(sizeof buf) - 1));
                    break;
                case TCsvKind::Date:
                    AppendQuoted(line, Formats.toString(f->AsDateTime().date(), dateFormat));
                    break;
                case TCsvKind::Time:
                    AppendQuoted(line, Formats.toString(f->AsDateTime().time(), timeFormat));
                    break;
                case TCsvKind::DateTime:
                    AppendQuoted(line, Formats.toString(f->AsDateTime(), dateTimeFormat));
                    break;
                case TCsvKind::Unsupported:
                    throw std::invalid_argument((f->FieldName + QStringLiteral(" Type ") + QString::number(int(f->DataType())) +
                                                 QStringLiteral(" not supported"))
                                                    .toStdString());
                }
            }
            line.append("\r\n", 2);
            w.MyWriteBytes(line.constData(), line.size());
        }
        if (ok) w.MyCloseFile();
    } catch (const std::invalid_argument& x) {
        // std::invalid_argument derives from std::exception, so this handler has to stand before
        // the general one. It shows the field's own message.
        ok = false;
        ShowMessageBox(QString::fromStdString(x.what()), mtError, mbOK);
        w.DiscardFile();
        e.Log(QStringLiteral("Aborted Export to File ") + fileName);
    } catch (const std::exception& x) {
        ok = false;
        w.DiscardFile();
        ShowMessageBox(QStringLiteral("Aborted Export to File ") + fileName + QStringLiteral("\r") + QString::fromStdString(x.what()),
                       mtWarning, mbOK);
        e.Log(QStringLiteral("Aborted Export to File ") + fileName);
    }
    // Comes before the menu test so that the controls are enabled again even when the menu is
    // gone; the dataset belongs to the caller.
    Data->EnableControls();
    if (!menu) return false;
    // Still open here means that the loop was left early, since the success path has closed the
    // file and the handlers have discarded it.
    if (w.IsOpen()) w.DiscardFile();
    w.ExportInProgress = false;
    if (ok)
        ShowMessageBox(Caption + QStringLiteral(" Exported file saved in folder ") +
                           ReadRegistryString(QStringLiteral("FExcel_Site_Product_Summary_File_Export")) + QStringLiteral("\r") +
                           QStringLiteral("as ") + fileName,
                       mtConfirmation, mbOK, 777);
    return ok;
}

void BTWellsitesProductSummaryToCSVFileExportClick(TFWarehousesMenu* m, QObject* sender)
{
    if (ReportInProgress) return;
    const TReportGuard guard(m, sender);
    if (!guard) return;
    m->SelectionReportCode = 9;
    m->BTNextWarehouseRep->hide();
    // A true result ends this press before anything is queried.
    if (m->First_Show_DBGridWellsites()) return;
    if (!m->ThinWellsites.Active() || m->ThinWellsites.IsEmpty()) {
        ShowMessageBox(QStringLiteral("No Wellsites found to Print"), mtInformation, mbOK);
        return;
    }
    m->SetSortOrder();
    const TQVN_Session& s = QVN_Login();
    // Besides checking that the warehouse exists, this moves ThinWarehouses to its row, from which
    // ExportToFile takes the city for the file name.
    if (DM && !DM->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), s.CurrentHouseUniqueNum, {})) {
        ShowMessageBox(QStringLiteral("Can't locate warehouse ") + QString::number(s.CurrentHouseUniqueNum), mtError, mbOK);
        return;
    }
    TThinClientDataSet data;
    data.Name = QStringLiteral("ThinWellsiteProductsToFile");
    data.ReadOnly = true;
    data.SetThinClientSocket(ExportSocket());
    data.SetSQLText(StatementText(QStringLiteral("Select_WELLSITE_PRODUCTS_TO_FILE")));
    const QString start = UsDateText(m->ReportStartDate), end = UsDateText(m->ReportEndDate);
    // Only the current row, whatever else is selected in the grid.
    if (!ThinOpen(&data, {m->ThinWellsites.FieldByName(QStringLiteral("SITE_UNIQUENUM"))->AsString(),
                          QString::number(s.CurrentHouseUniqueNum), QString::number(s.CurrentMudUniqueNum), m->ReportSortCode,
                          start, end})) {
        ShowMessageBox(QStringLiteral("Found nothing to Print between ") + start + QStringLiteral(" and ") + end, mtInformation,
                       mbOK);
        return;
    }
    // ExportToFile logs to this same per-menu object, so the run is begun first.
    TTextFileExport::Of(m).BeginRun(false);
    TFExcel_Site_Product_Summary_File_Export form(m, &data);
    form.ExportToFile();
}
