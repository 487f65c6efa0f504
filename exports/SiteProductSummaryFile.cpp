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

#include <QFileInfo>
#include <QPointer>
#include <cstdio>
#include <memory>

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
    request.FileName = CleanFileNamePart(FirstWord(QVN_Login().CurrentMudName)) + QLatin1Char('.') +
                       CleanFileNamePart(FirstWord(city)) + QLatin1Char('.') + CleanFileNamePart(lsd) + QLatin1Char('.') +
                       end.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".csv");
    request.Filter = QStringLiteral("Excel Import files (*.csv");
    request.Title = QVN_Login().CurrentMudName + QStringLiteral(" Sites Products Import files");
    const QString setting = QStringLiteral("FExcel_Site_Product_Summary_File_Export");
    request.Folder = ReadRegistryString(setting);
    const QString chosen = ExcelSaveDialog() ? ExcelSaveDialog()(request) : QString();
    if (chosen.isEmpty()) return false;
    WriteRegistryString(setting, QFileInfo(chosen).absolutePath());
    TTextFileExport& e = TTextFileExport::Of(Menu);
    const bool written = WriteCsvFile(chosen);
    if (written) e.Log(QStringLiteral("Created Excel file: ") + chosen);
    e.Log(QString());
    return written;
}

namespace {

QString Quoted(QString text)
{
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

}  // namespace

bool TFExcel_Site_Product_Summary_File_Export::WriteCsvFile(const QString& fileName)
{
    TOutputFileWriter& w = OutputFileWriter();
    TTextFileExport& e = TTextFileExport::Of(Menu);
    w.OutputFileName = fileName;
    if (!e.OpenOutput(fileName)) return false;
    QPointer<TFWarehousesMenu> menu(Menu);
    Data->DisableControls();
    w.ExportInProgress = true;
    bool ok = true;
    try {
        QStringList header;
        for (TField* f : Data->Fields()) header << Quoted(f->FieldName.toUpper());
        w.MyWriteLn(header.join(QLatin1Char(',')));
        const QString dateFormat = Formats.dateFormat(QLocale::ShortFormat);
        const QString timeFormat = Formats.timeFormat(QLocale::ShortFormat);
        const QString dateTimeFormat = Formats.dateTimeFormat(QLocale::ShortFormat);
        QString line;
        int n = 0;
        for (Data->First(); !Data->Eof(); Data->Next()) {
            e.ProcessEvents(++n == 1);
            // The menu's close aborted the file.
            if (!menu || !w.ExportInProgress) {
                ok = false;
                break;
            }
            line.clear();
            bool first = true;
            for (TField* f : Data->Fields()) {
                if (!first) line += QLatin1Char(',');
                first = false;
                if (f->IsNull()) {
                    line += QStringLiteral("\"\"");
                    continue;
                }
                switch (f->DataType()) {
                case ftString:
                case ftFixedChar:
                case ftWideString:
                    line += Quoted(f->AsString().trimmed());
                    break;
                case ftInteger:
                case ftSmallint:
                case ftLargeint:
                    line += QString::number(f->AsLargeInt());
                    break;
                case ftFloat: {
                    char buf[64];
                    std::snprintf(buf, sizeof buf, "%9.3f", f->AsFloat());
                    line += QLatin1String(buf);
                    break;
                }
                case ftDate:
                    line += Quoted(Formats.toString(f->AsDateTime().date(), dateFormat));
                    break;
                case ftTime:
                    line += Quoted(Formats.toString(f->AsDateTime().time(), timeFormat));
                    break;
                case ftDateTime:
                    line += Quoted(Formats.toString(f->AsDateTime(), dateTimeFormat));
                    break;
                default:
                    throw std::invalid_argument((f->FieldName + QStringLiteral(" Type ") + QString::number(int(f->DataType())) +
                                                 QStringLiteral(" not supported"))
                                                    .toStdString());
                }
            }
            w.MyWriteLn(line);
        }
        if (ok) w.MyCloseFile();
    } catch (const std::invalid_argument& x) {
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
    Data->EnableControls();
    if (!menu) return false;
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
    if (m->First_Show_DBGridWellsites()) return;
    if (!m->ThinWellsites.Active() || m->ThinWellsites.IsEmpty()) {
        ShowMessageBox(QStringLiteral("No Wellsites found to Print"), mtInformation, mbOK);
        return;
    }
    m->SetSortOrder();
    const TQVN_Session& s = QVN_Login();
    if (DM && !DM->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), s.CurrentHouseUniqueNum, {})) {
        ShowMessageBox(QStringLiteral("Can't locate warehouse ") + QString::number(s.CurrentHouseUniqueNum), mtError, mbOK);
        return;
    }
    TThinClientDataSet data;
    data.Name = QStringLiteral("ThinWellsiteProductsToFile");
    data.ReadOnly = true;
    data.SetThinClientSocket(ExportSocket());
    data.SetSQLText(QStringLiteral(
        "SELECT PRODUCT_NAME, PRODUCT_CODE, UNIT_WEIGHT, DANGEROUSGOODS, LSD, WELLNAME, SPUD_DATE, COMPLETED, COMP_DATE, "
        "CUST_NAME, DEBIT, CREDIT, BALANCE FROM WELLSITE_PRODUCTS_TO_FILE(:P_SITE, :P_HOUSE, :P_MUD, :P_ORD, :P_START, :P_END)"));
    const QString start = UsDateText(m->ReportStartDate), end = UsDateText(m->ReportEndDate);
    // Only the current row, whatever else is selected in the grid.
    if (!ThinOpen(&data, {m->ThinWellsites.FieldByName(QStringLiteral("SITE_UNIQUENUM"))->AsString(),
                          QString::number(s.CurrentHouseUniqueNum), QString::number(s.CurrentMudUniqueNum), m->ReportSortCode,
                          start, end})) {
        ShowMessageBox(QStringLiteral("Found nothing to Print between ") + start + QStringLiteral(" and ") + end, mtInformation,
                       mbOK);
        return;
    }
    TTextFileExport::Of(m).BeginRun(false);
    TFExcel_Site_Product_Summary_File_Export form(m, &data);
    form.ExportToFile();
}
