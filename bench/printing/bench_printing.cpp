// bench_printing: posting on print and batch reprints against a thinserver of its own
// (fresh demo database), offscreen, no arguments.
//
//   post+pdf:  the delivery ticket's posting routine (read the ticket, final post,
//              W_GET_NEXT_TICKETNO, W_DT_POST over 50 lines, COMMIT RETAIN) plus the
//              pages built again and written to PDF, three copies, per ticket
//              vs rendering the same three-copy ticket to PDF without posting
//   batch:     200 tickets through the reprint list (TFRePrint, the registered print
//              handler, its dataset opens, one PDF per ticket) joined into one PDF
//              vs one report run rendering the same 200 tickets into one PDF
//
// "--only post|batch" runs one of the two alone (for a profiler); under callgrind with
// --collect-atstart=no only the client's posting routine is counted.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

#include "ThinNet/ThinClientSocket.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/PostingRoutine.h"
#include "app/PrintPreview.h"
#include "app/RePrint.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/TicketPrintRegistry.h"
#include "app/Utils.h"
#include "bench/Profiled.h"
#include "platform/os/HeapTuning.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfEdit.h"
#include "support/TestServer.h"
#include "tests/postprint/OrderDeskPrint.h"

using namespace qvn::report;

namespace {

constexpr int kLines = 50;
constexpr int kPostTickets = 50;
constexpr int kBatchTickets = 200;
// The two key ranges must not overlap: posting uses 900001 to 900050 and the batch 910001 to
// 910200. Raising kPostTickets above 10000 would run the first range into the second.
constexpr int kPostBase = 900001;
constexpr int kBatchBase = 910001;

// Logs in as ADMIN without a dialog. A false result means that no connection came within 10
// seconds; the wait for an outstanding reply afterwards does not change the result.
bool Connect(TThinClientSocket& s, quint16 port)
{
    s.Address = QStringLiteral("127.0.0.1");
    s.Port = port;
    s.AutoLoginDlg = ltLoginNoDlg;
    s.UserName = QStringLiteral("ADMIN");
    s.Password = QStringLiteral("ADMIN");
    s.Open();
    if (!s.WaitForConnected(10000))
        return false;
    // Gives a reply still under way about two seconds (400 turns of 5 ms) before the caller sends
    // its own statements.
    for (int i = 0; i < 400 && s.IsWaitingForReply(); ++i)
        QThread::msleep(5);
    return true;
}

// Tickets of Prairie Fluids at Nisku with 50 lines over the company's products: open
// orders to post, or posted and printed tickets to reprint.
QString MakeTickets(int first, int count, bool posted)
{
    return QStringLiteral(
               "EXECUTE BLOCK AS DECLARE T INTEGER = %1; DECLARE E INTEGER; DECLARE P INTEGER; BEGIN "
               "WHILE (T < %1 + %2) DO BEGIN "
               "INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, "
               "MUD_UNIQUENUM, MUD_NAME, CUST_UNIQUENUM, CUST_NAME, SHIPTOSITE_UNIQUENUM, SOLDTOSITE_UNIQUENUM, "
               "ISSUEDATE, USER_UNIQUENUM, USER_NAME, TICKET_ID, TICKET_NO, PURCHASEORDER, DATE_ENTERED, "
               "MUDSTOCK_UNIQUENUM) VALUES (:T, '%3', '%4', '%4', 'F', 1, 11, 'PRAIRIE FLUIDS INC', 23, "
               "'PEMBINA PETROLEUM', 203, 203, '2026-12-01', 1, 'ADMIN', '%5' || :T, %6, 'PO' || :T, "
               "'2026-12-01 08:30:00', 11); "
               "E = 1; "
               "WHILE (E <= %7) DO BEGIN "
               "SELECT FIRST 1 SKIP (MOD(:E, 4)) PROD_UNIQUENUM FROM INVENTORY WHERE HOUSE_UNIQUENUM = 1 AND "
               "MUD_UNIQUENUM = 11 ORDER BY PROD_UNIQUENUM INTO :P; "
               "INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, PROD_UNIQUENUM, "
               "PRODBUY_UNIQUENUM, MUD_UNIQUENUM, MUD_NAME, MUDSTOCK_UNIQUENUM, PROD_NAME, PROD_NAME_PURCHASED, "
               "PROD_CODE, UNITWEIGHT, WEIGHT, DEBITQUANTITY, DEBITALLOCATED, CREDITQUANTITY, CREDITALLOCATED) "
               "VALUES (:T, :E, 1, :P, :P, 11, 'PRAIRIE FLUIDS INC', 11, 'PRODUCT LINE ' || :E, 'PRODUCT LINE ' || :E, "
               "'PL' || :E, 25, 25 * :E, 0, 0, :E, :E); "
               "E = E + 1; END "
               "T = T + 1; END END")
        .arg(first)
        .arg(count)
        .arg(posted ? "DT" : "DP")
        .arg(posted ? "T" : "F")
        .arg(posted ? "BX" : "ORDER ")
        .arg(posted ? ":T" : "0")
        .arg(kLines);
}

// Refills the shared table that gives the ticket report its copies, one row each. With 3 the rows
// are ORIGINAL, COPY 1 and COPY 2, numbered 1 to 3.
void FillCopies(int copies)
{
    // The table stays open between tickets, so an open one is emptied first; otherwise each call
    // would add three more copies to those of the ticket before.
    TThinDataSet& t = TicketCopiesTable();
    if (t.Active())
        t.ClearRecords();
    else
        t.Open();
    for (int i = 1; i <= copies; ++i)
        t.AppendRecord({"DELIVERY TICKET", i == 1 ? QString("ORIGINAL") : QString("COPY %1").arg(i - 1), i});
    t.First();
}

// One report run over many tickets: the desk's page once per ticket, lines linked to it.
struct BatchReport {
    // Only lays out the report and sets the two statements. The caller opens Headers and Lines
    // before printing, which lets the fetching be timed and the layout be left out.
    BatchReport(TThinClientSocket* socket)
    {
        Headers.Name = "ThinBatchHeaders";
        Headers.SetThinClientSocket(socket);
        // BETWEEN includes both ends, hence the minus one: 910001 to 910200 is exactly 200
        // tickets. Both statements sort by the ticket key first, so headers and lines come in the
        // same ticket order.
        Headers.SetSQLText(QString("SELECT * FROM TICKETS WHERE TICKET_UNIQUENUM BETWEEN %1 AND %2 ORDER BY "
                                   "TICKET_UNIQUENUM").arg(kBatchBase).arg(kBatchBase + kBatchTickets - 1));
        Lines.Name = "ThinBatchLines";
        Lines.SetThinClientSocket(socket);
        Lines.SetSQLText(QString("SELECT * FROM TICKETITEMS WHERE TICKET_UNIQUENUM BETWEEN %1 AND %2 ORDER BY "
                                 "TICKET_UNIQUENUM, TICKET_ENTRYNO").arg(kBatchBase).arg(kBatchBase + kBatchTickets - 1));
        // Lines holds the rows of all the tickets, 10000 in one fetch; this link is what picks the
        // 50 that belong to the header being printed.
        LinePipe.MasterDataPipeline = &HeaderPipe;
        LinePipe.MasterFieldLinks = {{"TICKET_UNIQUENUM", "TICKET_UNIQUENUM"}};
        R.DataPipeline = &HeaderPipe;
        // Each header row has its own key, so the group changes with every ticket and NewPage
        // starts it on a fresh page. Without that, tickets could share pages and the page count
        // would no longer compare with the joined single files.
        TppGroup* g = R.AddGroup("ppTicketGroup", "TICKET_UNIQUENUM", false, false);
        g->NewPage = true;
        TppBand* d = R.DetailBand();
        d->Height = 3;
        d->Add<TppLabel>("ppTitle", 0.5, 0.2, 4, 0.3)->Caption = "DELIVERY TICKET";
        d->Add<TppDBText>("ppTicketId", 5, 0.2, 2.5, 0.3)->DataField = "TICKET_ID";
        d->Add<TppDBText>("ppCustName", 0.5, 0.9, 4, 0.3)->DataField = "CUST_NAME";
        auto* sub = d->Add<TppSubReport>("ppLines", 0, 1.4, 8, 0.3);
        sub->Report()->DataPipeline = &LinePipe;
        TppBand* l = sub->Report()->DetailBand();
        l->Height = 0.25;
        l->Add<TppDBText>("ppProdName", 0.5, 0.02, 3, 0.2)->DataField = "PROD_NAME";
        l->Add<TppDBText>("ppQuantity", 4, 0.02, 1.5, 0.2)->DataField = "CREDITQUANTITY";
    }
    // The order of these members matters: the pipelines take the datasets' addresses and the
    // report points at a pipeline, so each is built after what it uses and destroyed before it.
    TThinClientDataSet Headers, Lines;
    TppDBPipeline HeaderPipe{"ppDBHeaders", &Headers};
    TppDBPipeline LinePipe{"ppDBLines", &Lines};
    TppReport R{"ppBatchReport"};
};

}  // namespace

// Sets up a private home, server and session, inserts both sets of tickets, then times the two
// comparisons one after the other. It returns 1 when a step fails; a ratio above its goal is only
// printed and does not change the exit code.
int main(int argc, char** argv)
{
    TuneProcessHeap();  // as the client program does
    // The environment has to be set before QApplication is constructed, which picks its platform
    // plugin then. A platform asked for from outside is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings and PDFs go below this folder, which is deleted when main ends, so a run leaves the
    // user's own configuration alone.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    QApplication app(argc, argv);
    // Both words are needed, and a value other than post or batch runs both parts.
    const QByteArray only = argc > 2 && QByteArray(argv[1]) == "--only" ? QByteArray(argv[2]) : QByteArray();
    const QString out = home.filePath("out");
    QDir().mkpath(out);
    SetSettingsFile(home.filePath("settings.ini"));
    WriteRegistryString("ZandorTicketsPath", out);

    TestServer server;
    if (!server.IsRunning()) {
        std::fprintf(stderr, "thinserver did not start: %s\n", qPrintable(server.Error()));
        return 1;
    }
    TThinClientSocket socket;
    // Set before connecting, so that errors are printed from the first statement on. It only
    // reports: the run goes on until one of the checks below stops it.
    socket.OnSQLError = [](TThinClientSocket&, const QString& text) {
        std::fprintf(stderr, "server error: %s\n", qPrintable(text));
    };
    if (!Connect(socket, server.Port())) {
        std::fprintf(stderr, "no connection\n");
        return 1;
    }
    TDM dm;
    dm.SetThinClientSocket(&socket);
    // The lambdas refer to main's dm, so the hooks may be called only while it lives.
    TPrintingHooks& hooks = PrintingHooks();
    hooks.Tickets = [&] { return &dm.ThinTickets; };
    hooks.ApplyTicketUpdates = [&] { dm.ThinTickets.ApplyCachedUpdates(2); };
    hooks.WholeSalers = [&] { return &dm.ThinWholeSalers; };
    hooks.ExecSQLAndCommit = [](const QString& sql) { ExecSQLAndCommit(sql); };
    hooks.CommitRetain = [] { CommitRetain(); };
    InstallReportWindows();
    TQVN_Session& s = QVN_Login();
    // House 1, company 11 and user 1 are the values MakeTickets writes into the rows; change them
    // in both places together.
    s.ProductYearText = "2024";
    s.UserUniqueNum = 1;
    s.CurrentHouseUniqueNum = 1;
    s.CurrentMudUniqueNum = 11;
    s.CurrentMudName = "PRAIRIE FLUIDS INC";

    // Both sets are made whatever part is chosen, because the post part warms up on the first
    // batch ticket.
    ExecSQLAndCommit(MakeTickets(kPostBase, kPostTickets, false));
    ExecSQLAndCommit(MakeTickets(kBatchBase, kBatchTickets, true));
    TPostPrintDesk desk(&socket);

    // ---- post+pdf ----
    double postMs = 0, renderMs = 0;
    if (only != "batch") {
        // One render first, so fonts and the PDF writer are warm for both sides.
        s.CurrentTicketUniqueNum = kBatchBase;
        // An already posted ticket serves for warming up, so all fifty open orders are still
        // unposted when the loop reaches them.
        ThinOpen(&desk.ThinTicketHeader, {kBatchBase});
        ThinOpen(&desk.ThinTicketLines, {kBatchBase});
        FillCopies(3);
        ClearPostingRoutine(desk.ppDTReport);
        desk.ppDTReport.PrintToPdf(out + "/warm.pdf");
        for (int i = 0; i < kPostTickets; ++i) {
            const int ticket = kPostBase + i;
            s.CurrentTicketUniqueNum = ticket;
            ThinOpen(&desk.ThinTicketHeader, {ticket});
            ThinOpen(&desk.ThinTicketLines, {ticket});
            FillCopies(3);
            // The ticket is opened and its copies are filled before the clock starts, so neither
            // side pays for them.
            QElapsedTimer t;
            t.start();
            // Declared outside the block because the profiled step has to end before the PDF is
            // written, while the result is still needed after it.
            bool posted;
            {
                bench::TProfiledStep profiled;  // the posting alone, for callgrind
                posted = desk.PostTicketOnPrint();
            }
            if (!posted) {
                std::fprintf(stderr, "posting ticket %d failed\n", ticket);
                return 1;
            }
            desk.ppDTReport.PrintToPdf(out + QString("/posted-%1.pdf").arg(ticket));
            postMs += t.nsecsElapsed() / 1e6;
            // The same ticket is rendered again with the same three copies, so the difference
            // between the two sums is the posting.
            t.restart();
            desk.ppDTReport.PrintToPdf(out + QString("/render-%1.pdf").arg(ticket));
            renderMs += t.nsecsElapsed() / 1e6;
        }
        postMs /= kPostTickets;
        renderMs /= kPostTickets;
        // At least three rather than exactly three, since a copy with 50 lines may need more than
        // one page.
        if (qvn::pdf::PdfPageCount(out + QString("/posted-%1.pdf").arg(kPostBase)) < 3) {
            std::fprintf(stderr, "the posted ticket did not print three copies\n");
            return 1;
        }
        std::printf("post+pdf ticket %d lines x3: %.1f ms vs %.1f ms render only = %.2fx (goal <= 3x)\n", kLines, postMs,
                    renderMs, postMs / renderMs);
        std::fflush(stdout);
    }
    if (only == "post")
        return 0;

    // ---- batch ----
    // The reprint list's road: the first ticket's print dialog chose PDF; the rest follow.
    PrintMode = 1;
    s.TicketPrintMode = 2;
    s.TicketDeviceType = "PDFFile";
    s.TicketPrinterName = "Default";
    QStringList files;
    RegisterTicketPrintHandler("DT", [&](const TReprintRow& row) {
        // The desk takes no arguments for the ticket, so the row's house and key go through the
        // session before it prints. File names are collected in printing order, which is also the
        // page order of the joined PDF.
        s.CurrentHouseUniqueNum = row.HouseUniqueNum;
        s.CurrentTicketUniqueNum = row.TicketUniqueNum;
        desk.PrintDeliveryTicket();
        files << s.LastReportFileName;
    });
    // The list asks before each of several tickets; a user answers OK at once.
    SetMessageBoxHook([](TMessageDialog& d) { return d.DefaultResult(); });
    TFRePrint reprint;
    reprint.EmptyList();
    // The last field selects the handler registered above as DT, and the others repeat what
    // MakeTickets stored, such as 910001 with BX910001 in house 1.
    for (int i = 0; i < kBatchTickets; ++i)
        reprint.ThinOrders.AppendRecord({kBatchBase + i, QString("BX%1").arg(kBatchBase + i), 1, "DT"});
    QElapsedTimer t;
    t.start();
    reprint.BtPrintClick();
    QString error;
    const QString joined = out + "/batch.pdf";
    // Joining is inside the measured time, because the single report run also ends with one
    // finished file.
    const bool ok = qvn::pdf::JoinPdfFiles(files, joined, &error);
    const double batchS = t.nsecsElapsed() / 1e9;
    ClearReprintMode();
    // A ticket that gave no file would make the batch look faster than it is, so a short list ends
    // the run without a figure.
    if (!ok || files.size() != kBatchTickets) {
        std::fprintf(stderr, "batch: %lld files, join: %s\n", static_cast<long long>(files.size()), qPrintable(error));
        return 1;
    }

    BatchReport one(&socket);
    // Restarted after the report is built but before its datasets open, as the list's time
    // includes its own opens.
    t.restart();
    one.Headers.Open();
    one.Lines.Open();
    one.R.PrintToPdf(out + "/one.pdf");
    const double oneS = t.nsecsElapsed() / 1e9;
    const int pagesBatch = qvn::pdf::PdfPageCount(joined), pagesOne = qvn::pdf::PdfPageCount(out + "/one.pdf");
    // A difference in pages is only a warning that the two sides did unequal work; the ratio is
    // still printed.
    if (pagesBatch != pagesOne)
        std::fprintf(stderr, "pages differ: %d joined, %d in one run\n", pagesBatch, pagesOne);
    std::printf("batch %d tickets to one PDF: %.2f s vs %.2f s one report run = %.2fx (goal <= 3x)\n", kBatchTickets,
                batchS, oneS, batchS / oneS);
    std::fflush(stdout);
    return 0;
}
