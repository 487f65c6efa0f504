#pragma once
// Every printout of the program: reports and tickets to the printer and tray chosen for
// their kind of document, to a PDF file in the output folder, or mailed as a PDF (SMTP,
// or the desktop's mail program), according to PrintMode.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

#include "app/TicketPrintRegistry.h"
#include "platform/report/Report.h"

class TDataSet;
class TThinDataSet;

namespace qvn::mail {
class SmtpClient;
}

/// The kinds of printed document, each with its own printer, tray and copies.
enum TPrintedKind {
    pkReports, pkDTList, pkCTList, pkMRList, pkSTList, pkATList, pkFTList, pkPRList, pkTT, pkVT,
    pkDT, pkCT, pkMR, pkST, pkAT, pkFT, pkPR, pkPrintedKindCount
};

/// The settings values of one kind, written by the warehouse menu's printer page and read
/// by every print of that kind (an empty printer is the default printer, "Default").
struct TPrinterValues {
    const char* Label;  // the kind's row on the printer page
    const char* Printer;
    const char* Tray;
    const char* Copies;
};

/// Every kind in the order of the printer page: its "Pick List Tickets" group from
/// "Reports" to "V/T", then its "Final Tickets" group. A few kinds are stored only.
inline constexpr TPrinterValues PrinterValues[pkPrintedKindCount] = {
    {"Reports", "Tk_UserPrinter", "Tk_UserTray", "Tk_UserCopies"},
    {"D/T List", "Tk_JobPrinter", "Tk_JobTray", "Tk_JobNoCopies"},
    {"C/T List", "Tk_RetPrinter", "Tk_RetTray", "Tk_RetNoCopies"},
    {"M/R List", "Tk_ReceivePrinter", "Tk_ReceiveTray", "Tk_ReceiveNoCopies"},
    {"S/T List", "Tk_TransPrinter", "Tk_TransTray", "Tk_TransNoCopies"},
    {"A/T List", "Tk_AdjustPrinter", "Tk_AdjustTray", "Tk_AdjustNoCopies"},
    {"F/T List", "Tk_TransferPrinter", "Tk_TransferTray", "Tk_TransferNoCopies"},
    {"PR/T List", "Tk_ProdReportPrinter", "Tk_ProdReportTray", "Tk_ProdReportNoCopies"},
    {"T/T", "Tk_TTPrinter", "Tk_TTTray", "Tk_TTCopies"},
    {"V/T", "Tk_VTPrinter", "Tk_VTTray", "Tk_VTCopies"},
    {"D/T", "Tk_DTPrinter", "Tk_DTTray", "Tk_DTCopies"},
    {"C/T", "Tk_CTPrinter", "Tk_CTTray", "Tk_CTCopies"},
    {"M/R", "Tk_MRPrinter", "Tk_MRTray", "Tk_MRCopies"},
    {"S/T", "Tk_STPrinter", "Tk_STTray", "Tk_STCopies"},
    {"A/T", "Tk_ATPrinter", "Tk_ATTray", "Tk_ATCopies"},
    {"F/T", "Tk_FTPrinter", "Tk_FTTray", "Tk_FTCopies"},
    {"PR/T", "Tk_PRPrinter", "Tk_PRTray", "Tk_PRCopies"},
};

/// Where printing meets the data module, the login window and the warehouse menu.  The
/// layers that own them fill these at start-up; an unset hook means "not there" (no
/// ticket open, nothing to run, no font, SMTP mail, no comments).
struct TPrintingHooks {
    // ---- data module ----
    /// ThinTickets: the open ticket row (PRINTED, TICKET_UNIQUENUM), or null when closed.
    std::function<TDataSet*()> Tickets;
    /// Applies ThinTickets' cached changes (kind 2); raises on failure.
    std::function<void()> ApplyTicketUpdates;
    /// ThinWholeSalers' row of the ticket's wholesaler (SEQUENTIAL_TICKETS), or null.
    std::function<TDataSet*()> WholeSalers;
    /// The copies table of the ticket reports; null: the table of this unit.
    std::function<TThinDataSet*()> TicketCopies;
    /// Runs one statement and commits; raises on failure.
    std::function<void(const QString& sql)> ExecSQLAndCommit;
    std::function<void()> CommitRetain;
    /// Opens ThinSession_Vars of TFUtils (the mud company's ticket decimals).
    std::function<void()> OpenSessionVars;
    /// Opens ThinCreated_Secondary_Tickets and gives its rows in TICKET_UNIQUENUM order.
    std::function<QList<TReprintRow>()> CreatedSecondaryTickets;
    // ---- warehouse menu: ThinOpenJobs and ppReportOpenJobs ----
    std::function<QString()> OpenJobsSQL;
    std::function<void(const QString& sql)> SetOpenJobsSQL;
    /// Opens ThinOpenJobs with the values by position; the number of rows.
    std::function<int(const QVariantList& values)> OpenOpenJobs;
    std::function<qvn::report::TppReport*()> OpenJobsReport;
    // ---- login window ----
    /// Caption of MenuTicketPrintFontName.
    std::function<QString()> TicketFontName;
    /// MenuSendEmailViaMSOutLook is checked: mail through the desktop's mail program.
    std::function<bool()> SendEmailViaMailClient;
    /// The lines of EmailComments.
    std::function<QStringList()> EmailComments;
    /// The login window's caption (the PDF author).
    std::function<QString()> MainCaption;
    // ---- wait banner (TFUpdatingLogo); unset: a plain banner of this unit ----
    std::function<void(const QString& text)> ShowBanner;
    std::function<void(const QString& text)> UpdateBanner;
    std::function<void()> FreeBanner;
};
TPrintingHooks& PrintingHooks();

/// The copies table of this unit (TICKETID text 30, TICKETTYPE text 30, TICKETNO integer).
TThinDataSet& TicketCopiesTable();
/// The copies table PrintTicket fills: the one the hooks hand, else TicketCopiesTable().
/// A ticket report reads its copies from this table.
TThinDataSet& PrintTicketCopies();

// ---- Stored values read as numbers ----

/// A copies setting's text as a number: 1 for empty, not a number or below 1; at most 999.
int CopiesFromText(const QString& text);
/// The stored copies value: CopiesFromText of the setting (1 when never stored).
int StoredCopies(const QString& valueName);
/// A margin setting in inches; 0.25 when it is not a number, negative or beyond 3.
double MarginFromText(const QString& text);

// ---- Printing ----

/// A plain report: OutputFolderKind 3, then PrintOrEmailReport without the ticket font.
void PrintReport(const QString& fileName, qvn::report::TppReport& report, const QString& printerValue,
                 const QString& trayValue, const QString& copiesValue);
/// Prints, writes or mails a report as PrintMode says.  Blank SMTP settings and SMTP
/// failures show their message and stop this mail and its batch (BatchPrintCancelled);
/// the program runs on.
void PrintOrEmailReport(const QString& fileName, qvn::report::TppReport& report, const QString& printerValue,
                        const QString& trayValue, const QString& copiesValue, bool useTicketFont);
/// Prints a ticket with its copy captions (ORIGINAL, COPY n), posting it from the
/// preview when the report holds a posting routine and it was never printed; afterwards
/// marks it printed and stamps its completion date.
void PrintTicket(const QString& fileName, const QString& title, const QString& alreadyPrinted,
                 const QString& adjustment, qvn::report::TppReport& report, const QString& printerValue,
                 const QString& trayValue, const QString& copiesValue);
/// The same three, with the settings values of a kind of document (PrinterValues).
inline void PrintReport(const QString& fileName, qvn::report::TppReport& report, const TPrinterValues& values)
{
    PrintReport(fileName, report, values.Printer, values.Tray, values.Copies);
}
inline void PrintOrEmailReport(const QString& fileName, qvn::report::TppReport& report, const TPrinterValues& values,
                               bool useTicketFont)
{
    PrintOrEmailReport(fileName, report, values.Printer, values.Tray, values.Copies, useTicketFont);
}
inline void PrintTicket(const QString& fileName, const QString& title, const QString& alreadyPrinted,
                        const QString& adjustment, qvn::report::TppReport& report, const TPrinterValues& values)
{
    PrintTicket(fileName, title, alreadyPrinted, adjustment, report, values.Printer, values.Tray, values.Copies);
}
/// The report reached its device in full: ReportPrinted, LastReportFileName, the PDF's
/// document information, the caller's one-shot follow-up and the remembered folder.
void ReportPrintingComplete(qvn::report::TppReport* report);
/// A caller's one-shot follow-up after the next completed print (TFUtils.CallerReport).
extern std::function<void(qvn::report::TppReport*)> CallerReportPrintingComplete;

/// The text with only blanks, '-', digits and letters A-Z, a-z kept.
QString CleanFileNameChars(const QString& text);
/// A file's base name: CleanFileNameChars, or "Report " + date and time when nothing
/// is left.
QString SafeFileBaseName(const QString& text);
/// Renames a written file inside its folder to the cleaned NewName with the old
/// extension.  An existing file of that name is never replaced: the warning "Failed to
/// rename ..." instead.  The file's name afterwards (the old one when not renamed).
QString RenameReportFile(const QString& fileName, const QString& newName);
/// Every item with a font, in the report and its subreports, gets the font name.
void SetReportFontName(const QString& fontName, qvn::report::TppCustomReport& report);
/// PrintMode := 0, EmailSubjectPrefix := empty.
void ClearReprintMode();
/// Prints, when the warehouse prints all secondaries, each ticket the last posting
/// created, as a reprint through its desk's print handler.
void PrintCreatedSecondaryTickets();
/// Prints the open jobs at the site of the ticket the dataset stands on.
void PrintOpenJobs(TDataSet& tickets);

// ---- Mail ----

/// SMTP state: 1 while a mail is being sent, 0 when sent, -1 when failed.
extern int SmtpState;
/// The wait banner's text while mailing, and what the banner shows now.
extern QString SmtpStatusText;
extern QString SmtpBannerText;
/// The mail client of the run.
qvn::mail::SmtpClient& SmtpClient();
/// One finished request of the chain (request kind, error code): banner text, state.
void SmtpClientRequestDone(int rqType, int errorCode);
/// Hands a message to the desktop's mail program (in place of Simple MAPI).  0 started
/// (also after the missing-file message); else the MAPI code of the nearest failure, shown
/// as "Error sending E-mail (code)." with its cause: 2 the mail program failed to start,
/// 3 no mail program is set up, 26 the hand-off itself is not installed.
int SendMailViaMapi(const QString& subject, const QString& body, const QString& fileName, const QString& fromName,
                    const QString& fromAddress, const QString& toName, const QString& toAddress);
/// The deployment's sender address: stored "ZandorSenderAddress", else "ZandorUserId"
/// when it is an address, else "qvn@" + this host's name.
QString DeploymentSenderAddress();

/// True while a report of the warehouse menu (or the product register's price list) is
/// being prepared or previewed: every report handler returns at once while it is set.
extern bool ReportInProgress;
