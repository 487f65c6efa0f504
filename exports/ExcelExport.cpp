/*
 * Gives the workbook exports their common steps: reading the clock, asking for a file name, laying
 * out page, logo and title, saving, reporting and logging. RunSingleWorkbook shows the usual
 * order: ReadDates, AskFileName, then the BuildWorkbook of the derived class. ReadDates sets the
 * dates that the names and titles are made from, and AskFileName sets FileName and stores the
 * folder that ShowCompleted reads back. The save dialog, the opening of finished files and the
 * clock are replaceable functions shared by the whole program.
 */
#include "exports/ExcelExport.h"
#include "exports/TextFileExport.h"

#include "app/CenteredDialogs.h"
#include "app/DM.h"
#include "app/MyMessages.h"
#include "app/QVNLogin.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "menu/WarehousesMenu.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>
#include <cmath>

using namespace qvn::xlsx;

namespace {

// Returns an empty string when the dialog is cancelled, which AskFileName takes as a refusal.
QString RunSaveDialog(const TExcelSaveRequest& request)
{
    QFileDialog dialog(nullptr, request.Title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // The description names its patterns in brackets; the dialog wants them blank-separated.
    const int open = int(request.Filter.indexOf(QLatin1Char('(')));
    // "Excel (*.xlsx;*.xls)" is cut after the bracket, loses its closing one and ends up as "Excel
    // (*.xlsx *.xls)". A filter without brackets is used whole as the description, with *.xlsx as
    // its pattern.
    QString patterns = open < 0 ? QStringLiteral("*.xlsx") : request.Filter.mid(open + 1);
    patterns.remove(QLatin1Char(')'));
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    dialog.setNameFilter(request.Filter.left(open < 0 ? request.Filter.size() : open).trimmed() + QStringLiteral(" (") +
                         patterns + QLatin1Char(')'));
    // Added when the user types a name without an extension.
    dialog.setDefaultSuffix(QStringLiteral("xlsx"));
    if (!request.Folder.isEmpty()) dialog.setDirectory(request.Folder);
    dialog.selectFile(request.FileName);
    if (!ExecuteDialogCentered(&dialog, FWarehousesMenu)) return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

}  // namespace

// Returns a reference, so assigning to the result replaces the dialog for all later exports. An
// empty function makes AskFileName behave as if cancelled.
std::function<QString(const TExcelSaveRequest&)>& ExcelSaveDialog()
{
    static std::function<QString(const TExcelSaveRequest&)> dialog = RunSaveDialog;
    return dialog;
}

std::function<void(const QString&)>& OpenSavedWorkbook()
{
    static std::function<void(const QString&)> open = [](const QString& file) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    };
    return open;
}

std::function<QDateTime()>& ExcelServerClock()
{
    // Empty until someone assigns a clock; ReadDates then asks the login form, or the local
    // machine when there is no form.
    static std::function<QDateTime()> clock;
    return clock;
}

QString CleanFileNamePart(const QString& text)
{
    QString clean;
    // Drops characters that Windows forbids in file names, square brackets and control characters:
    // "A/B:C" becomes "ABC". Nothing is put in their place, so the result can be empty.
    for (QChar ch : text)
        if (!QStringLiteral("/\\:*?[]\"<>|").contains(ch) && ch.unicode() >= 32) clean += ch;
    return clean;
}

QString FirstWord(const QString& text)
{
    // Only a blank ends the word: "Acme Oil" gives "Acme", a text without blanks comes back whole,
    // and one with a leading blank gives an empty string.
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    return blank < 0 ? text : text.left(blank);
}

// A null menu is accepted here and in Log; derived classes that read the menu's controls need a
// real one.
TFExcelExport::TFExcelExport(TFWarehousesMenu* menu, QString componentName, QString caption)
    : Menu(menu), ComponentName(std::move(componentName)), Caption(std::move(caption))
{
    // The export list's click handler opens the listed workbooks too.
    if (menu) TTextFileExport::Of(menu);
}

void TFExcelExport::ReadDates(const QDate& endDate)
{
    // The clock is read once per export, so file name, title and the comparison in TitleText all
    // rest on the same moment.
    if (ExcelServerClock())
        ServerTime = ExcelServerClock()();
    else
        ServerTime = QVN_LoginForm ? QVN_LoginForm->Getlocaltimestamp() : QDateTime::currentDateTime();
    ServerDate = ServerTime.date();
    ReportEndDate = endDate.isValid() ? endDate : ServerDate;
}

QString TFExcelExport::ProposedName(const QString& stemFormat, const QDate& date) const
{
    QString stem = stemFormat;
    // The pattern is replaced as plain text, not run through a formatter, so a stem must contain
    // exactly these characters to receive the date.
    stem.replace(QLatin1String("%4.4d-%2.2d-%2.2d"), date.toString(QStringLiteral("yyyy-MM-dd")));
    return CleanFileNamePart(FirstWord(QVN_Login().CurrentMudName)) + stem + QStringLiteral(".xlsx");
}

bool TFExcelExport::AskFileName(const QString& proposed, const QString& titleSuffix, const QString& filter)
{
    TExcelSaveRequest request;
    request.FileName = proposed;
    request.Filter = filter;
    QString mudName = QVN_Login().CurrentMudName;
    // The open company dataset's current row takes precedence over the name held in the session.
    if (DM && DM->ThinMudCompanies.Active() && !DM->ThinMudCompanies.IsEmpty())
        mudName = DM->ThinMudCompanies.FieldByName(QStringLiteral("MUD_NAME"))->AsString();
    request.Title = mudName + titleSuffix;
    // Each component name has its own entry, so every kind of workbook remembers its own folder.
    request.Folder = ReadRegistryString(ComponentName);
    const QString chosen = ExcelSaveDialog() ? ExcelSaveDialog()(request) : QString();
    // A cancelled dialog leaves both FileName and the stored folder as they were.
    if (chosen.isEmpty()) return false;
    FileName = chosen;
    WriteRegistryString(ComponentName, QFileInfo(chosen).absolutePath());
    return true;
}

QString TFExcelExport::TitleText(const QString& text, const QDate& endDate) const
{
    const QLocale c = QLocale::c();
    // A report ending on another day shows just that date. One ending today is still growing, so
    // it shows the time of reading as well. The zone is a fixed text and no conversion takes
    // place. The C locale keeps month names English whatever the user's settings.
    if (endDate != ServerDate) return text + c.toString(endDate, QStringLiteral("MMMM dd, yyyy"));
    return text + c.toString(ServerTime, QStringLiteral("MMMM dd, yyyy ")) + QStringLiteral("MST") +
           c.toString(ServerTime, QStringLiteral(" hh:mm:ss AP"));
}

void TFExcelExport::SetUpPage(TXlsxSheet& sheet, bool landscape, const QString& titleRows)
{
    sheet.Landscape = landscape;
    sheet.FitToPagesWide = 1;
    sheet.TopMargin = 0.5125;
    sheet.BottomMargin = 0.5;
    sheet.SetPrintTitleRows(titleRows);
    // These are Excel's footer codes: bold, page number and page count.
    sheet.CenterFooter = QStringLiteral("&BPage &P of &N");
}

void TFExcelExport::PlaceLogo(TXlsxSheet& sheet, TLogoKind kind, int key)
{
    // Set before the loop below, which adds up the heights of rows 1 to 3.
    sheet.SetRowHeight(1, 30);
    double h = 0;
    // The fraction is cut at each step, not at the end: heights of 30, 15.75 and 15.75 give 30, 45
    // and 60, where cutting the sum would give 61. The picture is then asked for at 120 by 60.
    for (int r = 1; r <= 3; ++r) h = std::trunc(h + sheet.RowHeight(r));
    QByteArray bytes;
    try {
        LogoCache().Load(kind, key, true);
        bytes = LogoCache().Cache(kind).FieldByName(QStringLiteral("LOGO"))->AsBytes();
    } catch (const std::exception& e) {
        // A missing logo is only logged; the workbook is still made without it.
        Log(QStringLiteral("No logo in the workbook: ") + QString::fromUtf8(e.what()));
        return;
    }
    // The last picture's PNG is kept: decoding and encoding it again took longer than a
    // small workbook's rows.
    static struct {
        QByteArray Source, Png;
        QSize Size;
    } last;
    // Comparing the stored bytes, not the key, means a changed logo is encoded afresh while equal
    // ones share the PNG. A picture that cannot be read returns early and leaves the kept one in
    // place.
    if (bytes.isEmpty() || bytes != last.Source) {
        QImage image;
        if (bytes.isEmpty() || !image.loadFromData(bytes)) {
            Log(QStringLiteral("No logo in the workbook: ") +
                (bytes.isEmpty() ? QStringLiteral("none stored") : QStringLiteral("the picture cannot be read")));
            return;
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        last = {bytes, png, image.size()};
    }
    sheet.InsertPicture(1, 1, last.Png, last.Size.width(), last.Size.height(), 2 * h, h);
}

void TFExcelExport::KeepLogoLeftOf(TXlsxSheet& sheet, int firstText)
{
    // A little air between the picture and the text.
    const double logo = sheet.PictureWidthPoints() + 3;
    // Nothing to do without a picture, or when the text does not start to the right of it.
    if (!sheet.HasPicture() || firstText <= sheet.PictureColumn()) return;
    double room = 0;
    for (int c = sheet.PictureColumn(); c < firstText; ++c) room += TXlsxSheet::WidthPoints(sheet.ColumnWidth(c));
    if (room >= logo) return;
    const int last = firstText - 1;
    // Only the column just before the text grows, by what is lacking: with 123 points needed and
    // 100 present it gains 23. The widths must therefore be final when this is called.
    const double width = TXlsxSheet::WidthPoints(sheet.ColumnWidth(last)) + logo - room;
    // Rounding up to a hundredth of a character keeps the column from ending slightly too narrow.
    sheet.SetColumnWidth(last, std::ceil(TXlsxSheet::WidthCharacters(width) * 100) / 100);
}

void TFExcelExport::WriteTitle(TXlsxSheet& sheet, int row, int col, const QString& title)
{
    sheet.SetText(row, col, title);
    sheet.FormatCell(row, col,
                     TXlsxFormat{.FontName = QStringLiteral("Calibri"), .FontSize = 18, .Bold = true,
                                 .FontColor = 8388608, .VAlign = xlTop});
}

bool TFExcelExport::Save(TXlsxWorkbook& book, const QString& file)
{
    QString why;
    // A failure is logged and shown here, so callers need only pass the result on.
    if (book.SaveAs(file, &why)) return true;
    Log(QStringLiteral("Cannot write Excel file ") + file);
    ShowMessageBox(QStringLiteral("Cannot write Excel file ") + file + QStringLiteral("\r") + why, mtError, mbOK);
    return false;
}

void TFExcelExport::ShowCompleted(const QString& file)
{
    const QChar cr(QLatin1Char('\r'));
    // The folder named is the one AskFileName stored, so that must have run first.
    ShowMessageBox(Caption + QStringLiteral(" Report completed") + cr + cr +
                       QStringLiteral("A copy of this report is already saved ") + cr + QStringLiteral("in your folder ") +
                       ReadRegistryString(ComponentName) + cr + QStringLiteral("as ") + file,
                   mtConfirmation, mbOK, 777);
    // Assigning an empty function turns the opening off.
    if (OpenSavedWorkbook()) OpenSavedWorkbook()(file);
}

void TFExcelExport::Log(const QString& line)
{
    if (!Menu || !Menu->ExportListBox) return;
    Menu->ExportListBox->addItem(line);
    // Selecting the newest line keeps it in view as the list grows.
    Menu->ExportListBox->setCurrentRow(Menu->ExportListBox->count() - 1);
}

void TFExcelExport::ProcessEvents()
{
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    // Lets events through at most once in 50 ms, so it can be called for each row at little cost.
    // If the last time was 120, a call at 169 returns and one at 170 goes on.
    if (clock.elapsed() - FLastEvents < 50) return;
    // Noted before the events run, so their own duration counts towards the next 50 ms.
    FLastEvents = clock.elapsed();
    QCoreApplication::processEvents();
}

QString TFExcelExport::ConvertToRange(int col1, int row1, int col2, int row2)
{
    // Takes column before row, the reverse of the sheet's cell calls: (1, 5, 10, 5) gives A5:J5.
    return ColumnLetters(col1) + QString::number(row1) + QLatin1Char(':') + ColumnLetters(col2) + QString::number(row2);
}

bool TFExcelExport::RunSingleWorkbook(const QDate& endDate, const QString& stemFormat, const QString& titleSuffix,
                                      const QString& closingLine, const QString& filter)
{
    // Has to precede ProposedName, which needs the ReportEndDate set here.
    ReadDates(endDate);
    if (!AskFileName(ProposedName(stemFormat, ReportEndDate), titleSuffix, filter)) return false;
    bool built = false;
    try {
        built = BuildWorkbook(FileName);
    } catch (const std::exception& e) {
        Log(QStringLiteral("Excel file not created: ") + QString::fromUtf8(e.what()));
    }
    // Only a file that was written is named as created.
    if (built) Log(QStringLiteral("Created Excel file: ") + FileName);
    // Written after a failed build too, but not after a cancelled dialog.
    Log(closingLine);
    return built;
}
