// Printing of reports and tickets: the printer setup of a document kind, the copies
// table of a ticket, marking a ticket printed, the output file and its name.

#include "app/ReportPrinting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <optional>

#include "ThinNet/ThinCustomDataset.h"
#include "app/AppError.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/PostingRoutine.h"
#include "app/Session.h"
#include "app/TicketFooter.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "platform/data/Field.h"
#include "platform/pdf/PdfEdit.h"
#include "platform/report/Render.h"
#include "statements/StatementRegistry.h"

using namespace qvn::report;

// The mail road, in ReportEmail.cpp.
void MailWrittenReport(const QString& pdfPath, const QString& fileName);
void ShowMailBanner(const QString& text, bool visible);
void FreeMailBanner();

std::function<void(TppReport*)> CallerReportPrintingComplete;
bool ReportInProgress = false;

TPrintingHooks& PrintingHooks()
{
    static TPrintingHooks hooks;
    return hooks;
}

TThinDataSet& TicketCopiesTable()
{
    static TThinDataSet* table = [] {
        auto* t = new TThinDataSet;
        t->FastFields = {"TICKETID,1,30", "TICKETTYPE,1,30", "TICKETNO,3,0"};
        return t;
    }();
    return *table;
}

TThinDataSet& PrintTicketCopies()
{
    const TPrintingHooks& hooks = PrintingHooks();
    TThinDataSet* wired = hooks.TicketCopies ? hooks.TicketCopies() : nullptr;
    return wired ? *wired : TicketCopiesTable();
}

namespace {

QString Stored(const QString& name)
{
    try {
        return ReadRegistryString(name);
    } catch (const EQvnError&) {
        return {};  // a value that is not text counts as never written
    }
}

// The request the print dialog handed back (device, file name) for the print under
// way, so that its completion knows which file was written.
std::optional<TppPrintRequest> DialogRequest;

class TDialogCapture {
public:
    TDialogCapture() : FSaved(TppReport::PrintDialogFactory())
    {
        auto inner = FSaved;
        TppReport::PrintDialogFactory() = [inner](TppReport* r, TppPrintRequest& q) {
            const bool ok = inner ? inner(r, q) : true;
            if (ok)
                DialogRequest = q;
            return ok;
        };
    }
    ~TDialogCapture() { TppReport::PrintDialogFactory() = FSaved; }
    TDialogCapture(const TDialogCapture&) = delete;
    TDialogCapture& operator=(const TDialogCapture&) = delete;

private:
    std::function<bool(TppReport*, TppPrintRequest&)> FSaved;
};

double SaneMargin(double v) { return std::isfinite(v) && v >= 0 && v <= 3 ? v : 0.25; }

// The output folder of a printout; a blank stored folder goes to the default under the
// documents folder, never to the root of the file system.
QString OutputFolder()
{
    try {
        return ResolveOutputFolder(QString(), OutputFolderKind == 2 ? 2 : 3);
    } catch (const EQvnError&) {
        return QDir::homePath();
    }
}

}  // namespace

int CopiesFromText(const QString& text)
{
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    if (!ok || n < 1)
        return 1;
    return n > 999 ? 999 : int(n);
}

int StoredCopies(const QString& valueName) { return CopiesFromText(Stored(valueName)); }

double MarginFromText(const QString& text)
{
    return SaneMargin(ParseFloatOr(text, 0.25));
}

QString CleanFileNameChars(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == ' ' || u == '-' || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
            out += c;
    }
    return out;
}

QString SafeFileBaseName(const QString& text)
{
    const QString cleaned = CleanFileNameChars(text).trimmed();
    if (!cleaned.isEmpty())
        return cleaned;
    return QStringLiteral("Report ") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hhmmss"));
}

namespace {

// A path no file holds yet: `path` itself, else its name with "-2", "-3", ... before the
// extension (either case of the extension counts as taken).
QString FreeFileName(const QString& path)
{
    const QFileInfo fi(path);
    const QString suffix = fi.suffix().isEmpty() ? QString() : '.' + fi.suffix();
    const QString stem = fi.absolutePath() + '/' + fi.completeBaseName();
    // The writer of a batch may add ".PDF" to a name given without it: either spelling is taken.
    auto taken = [&](const QString& p) {
        if (QFileInfo::exists(p))
            return true;
        if (suffix.isEmpty())
            return false;
        const QString bare = p.left(p.size() - suffix.size());
        return QFileInfo::exists(bare + suffix.toUpper()) || QFileInfo::exists(bare + suffix.toLower());
    };
    QString candidate = stem + suffix;
    for (int n = 2; taken(candidate); ++n)
        candidate = stem + '-' + QString::number(n) + suffix;
    return candidate;
}

// What the clerk is told when a ticket was posted by a print that then did not print
// (the dialog cancelled, the printer failed): its id, and where to print it again.
QString PostedNotPrintedText(const QString& ticketId, const QString& whereToReprint)
{
    const QString ticket = ticketId.isEmpty() ? QStringLiteral("The ticket") : "Ticket " + ticketId;
    return ticket + " was posted, but it was not printed.\r\r" +
           (whereToReprint.isEmpty() ? QStringLiteral("Reprint it from the desk's reprint list.") : whereToReprint);
}

}  // namespace

QString RenameReportFile(const QString& fileName, const QString& newName)
{
    if (fileName.isEmpty() || newName.trimmed().isEmpty())
        return fileName;
    const QFileInfo fi(fileName);
    const QString suffix = fi.suffix();
    const QString target =
        fi.absolutePath() + '/' + SafeFileBaseName(newName) + (suffix.isEmpty() ? QString() : '.' + suffix);
    if (!fi.exists() || fi.absoluteFilePath() == target)
        return fileName;
    // QFile::rename never replaces an existing file: a ticket printed twice keeps both.
    if (QFile::exists(target) || !QFile::rename(fi.absoluteFilePath(), target)) {
        ShowMessageBox("Failed to rename \r" + fileName + "\rto file \r" + target, mtWarning, mbOK);
        return fileName;
    }
    return target;
}

void SetReportFontName(const QString& fontName, TppCustomReport& report)
{
    for (TppComponent* c : report.AllComponents())
        if (c->HasFont())
            c->Font.Name = fontName;
}

void ClearReprintMode()
{
    PrintMode = 0;
    EmailSubjectPrefix.clear();
}

namespace {

// The document information of a report's PDF, which Qt's PDF writer cannot set.
qvn::pdf::PdfInfo ReportPdfInfo(const TppReport* report)
{
    qvn::pdf::PdfInfo info;
    info.Title = PdfDocumentTitle;
    info.Author = PrintingHooks().MainCaption ? PrintingHooks().MainCaption() : QString();
    info.Creator = QStringLiteral("Tallyvane ") + QVN_Login().ProductYearText;
    info.Subject = report ? report->PrinterSetup.DocumentName : QString();
    return info;
}

}  // namespace

void ReportPrintingComplete(TppReport* report)
{
    TQVN_Session& s = QVN_Login();
    s.ReportPrinted = true;
    const TppPrintRequest request = DialogRequest.value_or(report ? report->PrinterSetup : TppPrintRequest());
    DialogRequest.reset();
    const bool toFile = FileDeviceNamed(request.DeviceType) && !request.FileName.isEmpty();
    if (toFile) {
        // Pictures are one file a page: the first names the print.
        s.LastReportFileName = report && !report->WrittenFiles.isEmpty() ? report->WrittenFiles.first() : request.FileName;
        // A document not finished by the writer gets its information rewritten here.
        QString error;
        if (request.DeviceType == "PDFFile" && !request.FinishPdf)
            qvn::pdf::SetPdfInfo(request.FileName, ReportPdfInfo(report), &error);  // the pages are what matters
    }
    if (CallerReportPrintingComplete) {
        auto followUp = std::exchange(CallerReportPrintingComplete, nullptr);
        followUp(report);
    }
    if (toFile && (OutputFolderKind == 2 || OutputFolderKind == 3)) {
        try {
            ResolveOutputFolder(QFileInfo(request.FileName).absolutePath(), OutputFolderKind);
        } catch (const EQvnError&) {
        }
    }
}

void PrintReport(const QString& fileName, TppReport& report, const QString& printerValue, const QString& trayValue,
                 const QString& copiesValue)
{
    OutputFolderKind = 3;
    PrintOrEmailReport(fileName, report, printerValue, trayValue, copiesValue, false);
}

void PrintOrEmailReport(const QString& fileName, TppReport& report, const QString& printerValue,
                        const QString& trayValue, const QString& copiesValue, bool useTicketFont)
{
    TQVN_Session& s = QVN_Login();
    const TPrintingHooks& hooks = PrintingHooks();
    s.LastReportFileName.clear();
    if (hooks.OpenSessionVars) {
        try {
            hooks.OpenSessionVars();
        } catch (const std::exception&) {
        }
    }
    if (useTicketFont && hooks.TicketFontName) {
        const QString font = hooks.TicketFontName().trimmed();
        if (!font.isEmpty())
            SetReportFontName(font, report);
    }
    TppPrintRequest& setup = report.PrinterSetup;
    setup.Collate = true;
    setup.PdfTitle = PdfDocumentTitle;
    setup.PdfCreator = QStringLiteral("Tallyvane ") + s.ProductYearText;
    setup.DocumentName = fileName;
    s.ReportPrinted = false;
    report.OnPrintingComplete = [](TppReport* r) { ReportPrintingComplete(r); };
    // The information goes into the document before its file is written, not by reading
    // the file back and writing it again.
    setup.FinishPdf = [r = &report](QByteArray& pdf) {
        QString error;
        qvn::pdf::SetPdfInfo(pdf, ReportPdfInfo(r), &error);  // the pages are what matters
    };

    const bool mailing = PrintMode == 2;
    const bool batchTicket = OutputFolderKind == 2 && s.TicketPrintMode > 1;
    const bool batchToFile = batchTicket && FileDeviceNamed(s.TicketDeviceType);
    QString pdfPath;
    if (!fileName.isEmpty() || mailing || batchToFile) {
        // A file of an earlier print (the ticket's original) is never written over.
        pdfPath = FreeFileName(OutputFolder() + '/' + SafeFileBaseName(fileName) + ".pdf");
        const QString base = pdfPath.left(pdfPath.size() - 4);
        setup.FileName = base;  // the dialog adds the extension of the device picked
        if (PrintMode != 0 && PrintMode != 4) {
            report.ShowPrintDialog = PrintMode == 1;
            report.ShowCancelDialog = false;
        }
        if (mailing) {
            SmtpStatusText = "Emailing Copy of " + fileName + ".pdf";
            const bool viaClient = hooks.SendEmailViaMailClient && hooks.SendEmailViaMailClient();
            ShowMailBanner(SmtpStatusText, !viaClient);
            QCoreApplication::processEvents();
            report.DeviceType = "PDFFile";
            setup.FileName = pdfPath;
        }
    }

    report.MarginLeft = SaneMargin(s.LeftMargin);
    report.MarginTop = SaneMargin(s.TopMargin);
    report.MarginRight = SaneMargin(s.RightMargin);
    report.MarginBottom = SaneMargin(s.BottomMargin);
    const QString printer = Stored(printerValue).trimmed();
    setup.PrinterName = printer.isEmpty() ? QStringLiteral("Default") : printer;
    setup.BinName = Stored(trayValue).trimmed();
    setup.Copies = PrintMode != 0 ? 1 : StoredCopies(copiesValue);

    if (batchTicket) {
        // The first ticket of the batch went through the print dialog: the rest follow it.
        report.ShowPrintDialog = false;
        report.ShowCancelDialog = false;
        setup.PrinterName = s.TicketPrinterName.trimmed().isEmpty() ? QStringLiteral("Default") : s.TicketPrinterName;
        report.DeviceType = s.TicketDeviceType.isEmpty() ? QStringLiteral("Printer") : s.TicketDeviceType;
        if (const TppFileDevice* device = FileDeviceNamed(report.DeviceType); device && PrintMode != 2)
            setup.FileName += "." + device->Extension.toUpper();
    }

    PostedOnPrint() = {};
    try {
        TDialogCapture capture;
        DialogRequest.reset();
        if (report.DeviceType.isEmpty() || report.DeviceType == "Screen") {
            setup.DeviceType = "Printer";
            report.Preview();
        } else {
            setup.DeviceType = report.DeviceType;
            const TppPrintResult r = report.Print();
            if (r == TppPrintResult::Failed)
                ShowMessageBox("Printing failed: " + (FileDeviceNamed(setup.DeviceType) ? setup.FileName : setup.PrinterName),
                               mtError, mbOK);
        }
    } catch (const std::exception& e) {
        // A layout that cannot run: nothing printed, the batch stops, open work stays.
        ShowMessageBox(QString::fromUtf8(e.what()), mtError, mbOK);
        s.BatchPrintCancelled = true;
    }
    DialogRequest.reset();

    if (mailing) {
        if (s.ReportPrinted && QFile::exists(pdfPath))
            MailWrittenReport(pdfPath, fileName);
        else
            QFile::remove(pdfPath);
    }

    report.DeviceType = "Screen";
    report.ShowPrintDialog = true;
    report.ShowCancelDialog = true;
    if (PrintMode != 0 && PrintMode != 4)
        FreeMailBanner();
    s.PostingDateAllowed = false;

    // Posting comes before the print dialog: a print cancelled or failed after it leaves
    // a posted ticket that is not on paper, which the clerk must hear of.
    const TPostedOnPrint posted = std::exchange(PostedOnPrint(), {});
    if (posted.Posted && !s.ReportPrinted)
        ShowMessageBox(PostedNotPrintedText(FieldText(hooks.Tickets ? hooks.Tickets() : nullptr, "TICKET_ID").trimmed(),
                                            posted.WhereToReprint),
                       mtWarning, mbOK);
}

void PrintTicket(const QString& fileName, const QString& title, const QString& alreadyPrinted,
                 const QString& adjustment, TppReport& report, const QString& printerValue,
                 const QString& trayValue, const QString& copiesValue)
{
    TQVN_Session& s = QVN_Login();
    const TPrintingHooks& hooks = PrintingHooks();
    PdfDocumentTitle = title;

    try {
        if (hooks.ExecSQLAndCommit)
            hooks.ExecSQLAndCommit(StatementText(QStringLiteral("Delete_CREATED_SECONDARY_TICKETS")));
        if (hooks.CommitRetain)
            hooks.CommitRetain();
    } catch (const std::exception&) {
        // the list of secondaries only feeds PrintCreatedSecondaryTickets
    }

    TDataSet* tickets = hooks.Tickets ? hooks.Tickets() : nullptr;
    const QString printed = FieldText(tickets, "PRINTED");
    s.PostingDateAllowed = HasRight(urCanSetDatePosted) && s.PostingDateBlocked != "T" && printed != "T" &&
                           HasPostingRoutine(report);
    if (alreadyPrinted == "T" || s.PostingDateBlocked == "T")
        ClearPostingRoutine(report);  // a reprint never posts

    TThinDataSet& copies = PrintTicketCopies();
    // A closed local table keeps its rows: the copies of an earlier ticket (another
    // session's too) would print again before this one's.
    if (!copies.Active())
        copies.Open();
    copies.ClearRecords();
    const QString prefix = adjustment == "T" ? QStringLiteral("Adjustment ") : QString();
    TDataSet* wholesalers = hooks.WholeSalers ? hooks.WholeSalers() : nullptr;
    const bool numbered = FieldText(wholesalers, "SEQUENTIAL_TICKETS") == "T" && (PrintMode == 0 || PrintMode == 4);
    QString copiesForPrinter = copiesValue;
    if (!numbered) {
        QString caption = prefix;
        if (alreadyPrinted == "T" && (!HasRight(urWarehouseStaff) || PrintMode != 0))
            caption += "COPY";
        copies.AppendRecord({title, caption, 1});
    } else {
        const int n = StoredCopies(copiesValue);
        int copyNo = 0;
        for (int row = 1; row <= n; ++row) {
            QString caption = prefix;
            if (row == 1 && alreadyPrinted != "T") {
                caption += "ORIGINAL";
            } else {
                ++copyNo;
                if (!s.ProductionPrintFlag)
                    caption += QString::asprintf("COPY %d", copyNo);
            }
            copies.AppendRecord({title, caption, row});
        }
        copiesForPrinter = QStringLiteral("xxxxxxx");  // never stored: the printer prints each row once
    }
    copies.First();
    OutputFolderKind = 2;
    SaveFooterLayout(report);
    PrintOrEmailReport(fileName, report, printerValue, trayValue, copiesForPrinter, true);

    try {
        if (hooks.CommitRetain)
            hooks.CommitRetain();
    } catch (const std::exception&) {
    }
    RestoreFooterLayout(report);

    tickets = hooks.Tickets ? hooks.Tickets() : nullptr;
    if (tickets && tickets->Active() && FieldText(tickets, "PRINTED") != "T" && s.ReportPrinted) {
        // Errors leave the ticket unprinted: it is offered again.
        try {
            if (s.PostingDateBlocked != "T") {
                tickets->Edit();
                tickets->FieldByName("PRINTED")->SetAsString("T");
                tickets->Post();
            }
            if (hooks.ApplyTicketUpdates)
                hooks.ApplyTicketUpdates();
            if (s.CompletionDateTime.isValid() && hooks.ExecSQLAndCommit) {
                hooks.ExecSQLAndCommit(
                    StatementText(QStringLiteral("StampCompletionDate"), {},
                                  {{QStringLiteral("DATETIMECOMPLETED"), UsDateTimeText(s.CompletionDateTime)},
                                   {QStringLiteral("TICKET_UNIQUENUM"), FieldText(tickets, "TICKET_UNIQUENUM")}}));
            }
        } catch (const std::exception&) {
        }
    }
    if (tickets && tickets->Active())
        tickets->Close();
}

void PrintCreatedSecondaryTickets()
{
    TQVN_Session& s = QVN_Login();
    const TPrintingHooks& hooks = PrintingHooks();
    if (!s.WarehouseOptionFlags.PrintAllSecondaries || !hooks.CreatedSecondaryTickets)
        return;
    const QList<TReprintRow> rows = hooks.CreatedSecondaryTickets();
    if (rows.isEmpty())
        return;
    const int house = s.CurrentHouseUniqueNum;
    const int mud = s.CurrentMudUniqueNum;
    const int ticket = s.CurrentTicketUniqueNum;
    // The secondaries' desks set their own mud company: the desk that posted keeps its own.
    const QString mudName = s.CurrentMudName;
    const int buySell = s.MudBuySellUniqueNum;
    for (const TReprintRow& row : rows) {
        s.CurrentHouseUniqueNum = row.HouseUniqueNum;
        s.CurrentTicketUniqueNum = row.TicketUniqueNum;
        PrintMode = 1;
        try {
            PrintTicketThroughHandler(row);
        } catch (const std::exception& e) {
            ShowMessageBox(QString::fromUtf8(e.what()), mtError, mbOK);
        }
        ClearReprintMode();
    }
    s.CurrentHouseUniqueNum = house;
    s.CurrentMudUniqueNum = mud;
    s.CurrentMudName = mudName;
    s.MudBuySellUniqueNum = buySell;
    s.CurrentTicketUniqueNum = ticket;
}

void PrintOpenJobs(TDataSet& tickets)
{
    const TPrintingHooks& hooks = PrintingHooks();
    if (FieldText(&tickets, "Void") == "T")
        return;
    if (!hooks.OpenOpenJobs || !hooks.OpenJobsReport)
        return;
    const QString type = FieldText(&tickets, "TICKET_TYPE").toUpper();
    const bool fromSite = type == "CL" || type == "CT" || type == "FL" || type == "FT";
    const QString lsd = FieldText(&tickets, fromSite ? "ShipFromLSD" : "ShipToLSD");
    const QString saved = hooks.OpenJobsSQL ? hooks.OpenJobsSQL() : QString();
    try {
        if (hooks.SetOpenJobsSQL)
            hooks.SetOpenJobsSQL(StatementText(QStringLiteral("ThinOpenJobs"), QStringLiteral("PrintOpenJobs")));
        const int rows = hooks.OpenOpenJobs({QVN_Login().UserUniqueNum, FieldText(&tickets, "Mud_UniqueNum").toInt(),
                                             FieldText(&tickets, "House_UniqueNum").toInt(), lsd});
        if (rows > 0) {
            if (TppReport* report = hooks.OpenJobsReport()) {
                const QDateTime now = QDateTime::currentDateTime();
                const QDate d = now.date();
                const QTime t = now.time();
                PrintReport("OpenJob " + QString::asprintf("%4.4d%2.2d%2.2d%2.2d%2.2d%2.2d", d.year(), d.month(),
                                                           d.day(), t.hour(), t.minute(), t.second()),
                            *report, PrinterValues[pkReports]);
            }
        } else {
            ShowMessageBox("Nothing to Print", mtInformation, mbOK);
        }
    } catch (const std::exception&) {
    }
    if (hooks.SetOpenJobsSQL)
        hooks.SetOpenJobsSQL(saved);
}
