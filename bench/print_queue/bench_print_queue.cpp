// bench_print_queue: the warehouse menu's "Tickets to Print" and " All Mud Co's" on a volume
// database (thinserver --volume 20000:100000, made once and kept in the temporary folder),
// with 2 000 tickets of NISKU WAREHOUSE waiting to be printed, ADMIN's menu, in one run.
//
//   queue open:     " Tickets to be Printed" up to the queue grid painted, vs GETPRINTQUEUE
//                   fetched whole in-process through libfbclient (on a copy of the file)
//   all mud co's:   the button up to the report's pages written, vs its statement fetched
//                   whole in-process
//   print 100:      100 selected delivery tickets of the queue printed to PDF through the
//                   menu's "Print Selected Tickets" (questions answered, one hidden order desk
//                   for the selection, the queue reopened once at the end), vs the same 100
//                   printed by one hidden order desk through its print path, without the queue;
//                   a second line has the direct rounds start from the tickets unprinted, as
//                   the queue rounds do (the first line's later rounds reprint printed tickets)
//   queue 2000/100: the same selected print from a queue of 2 000 rows vs of 100 rows
//
// Beneath the all mud co's lines, what Qt alone takes for their kind of output: a PDF of the
// report's texts as labels (every font embedded), and a plain dialog showing a page picture.
//
// Each figure is the median of several rounds; the selected prints from the two queues and
// the direct print from unprinted tickets take turns.  Runs offscreen unless a display is
// asked for.
//
//   bench_print_queue [queued] [printed] [only]   with only, just the steps whose line starts
//                                                 with it (for a profiler's run)

#include "app/DataRoutines.h"
#include "app/FormRegistry.h"
#include "app/MyMessages.h"
#include "app/PrintDialog.h"
#include "app/PrintPreview.h"
#include "app/Preview.h"
#include "app/PrintingWiring.h"
#include "app/ReportPrinting.h"
#include "app/Utils.h"
#include "desks/Registration.h"
#include "desks/common/DeskFrame.h"
#include "masterdata/Registration.h"
#include "menu/Registration.h"
#include "bench/BenchCommon.h"
#include "bench/FirstPagePreview.h"
#include "bench/Profiled.h"
#include "menu/WarehousesMenu.h"
#include "platform/report/Report.h"
#include "platform/report/Viewer.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>
#include <map>
#include <QDir>
#include <QProcess>
#include <QTimer>
#include <QTemporaryDir>

namespace {

using bench::Fetch;
using bench::Line;
using bench::Median;

void Settle(int loops = 5)
{
    for (int i = 0; i < loops; ++i) QApplication::processEvents();
}

/// Runs one statement on an in-process attachment and commits.
void Exec(FbAttachment& att, const std::string& sql)
{
    FbTransaction tr(att);
    tr.Start();
    FbStatement st(att, tr);
    st.Prepare(sql);
    st.Execute();
    tr.Commit();
}

}  // namespace

int main(int argc, char** argv)
{
    bench::StartLikeTheClient();
    QApplication app(argc, argv);
    const int rounds = 7;
    const int queued = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    const QString only = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    const auto wanted = [&only](const char* line) { return only.isEmpty() || QLatin1String(line).startsWith(only); };

    const QString volumeFile = bench::KeptVolumeDatabase("20000:100000");
    if (volumeFile.isEmpty()) return 1;
    QTemporaryDir work;
    const QString copy = work.filePath(QStringLiteral("volume.fdb"));
    QFile::copy(volumeFile, copy);
    QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // The queue of the warehouse: the given number of its posted tickets not printed; then
    // the server's own time, in-process, before thinserver takes the file.
    double queueBase = 0, mudCosBase = 0;
    std::string queueRange;
    int queueRows = 0, mudCos = 0;
    {
        FbPrepareEnvironment();
        auto att = FbAttachment::Open({copy.toStdString(), {}, {}, {}});
        Exec(*att, "UPDATE TICKETS SET PRINTED = 'T' WHERE HOUSE_UNIQUENUM = 1");
        // The queue's tickets by key range: an IN over a FIRST subquery runs once per row.
        double last = 0;
        Fetch(*att, "SELECT FIRST 1 SKIP " + std::to_string(queued - 1) + " TICKET_UNIQUENUM FROM TICKETS WHERE "
                    "HOUSE_UNIQUENUM = 1 AND TICKET_TYPE IN ('DT','CT','ST') ORDER BY TICKET_UNIQUENUM", 1, &last);
        queueRange = "HOUSE_UNIQUENUM = 1 AND TICKET_TYPE IN ('DT','CT','ST') AND TICKET_UNIQUENUM <= " +
                     std::to_string(static_cast<long long>(last));
        Exec(*att, "UPDATE TICKETS SET PRINTED = 'F', VOID = 'F', POSTED = 'T' WHERE " + queueRange);
        queueBase = Median(rounds, [&] { queueRows = Fetch(*att, "SELECT * FROM GETPRINTQUEUE (1)"); });
        mudCosBase = Median(rounds, [&] { mudCos = Fetch(*att, "SELECT * FROM MUDCOMPANIES"); });
    }

    auto volume = std::make_unique<TestServer>(TestServer::Options{{}, false, copy});
    if (!volume->IsRunning()) {
        std::fprintf(stderr, "thinserver did not start: %s\n", qPrintable(volume->Error()));
        return 1;
    }
    QTemporaryDir settings;
    SetSettingsFile(settings.filePath(QStringLiteral("qvn.ini")));
    bench::TAdminSession admin(*volume);
    if (!admin.Ok) return 1;
    auto menu = std::make_unique<TFWarehousesMenu>();
    TFWarehousesMenu& m = *menu;
    m.resize(1100, 700);
    m.show();
    Settle();
    if (admin.Dm->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 1, {})) m.GridWarehousesRowChanged();
    Settle();
    // The session's warehouse and staff right, as choosing the warehouse gives them.
    admin.AtFirstWarehouse();
    QVN_Login().RightsBlock.Set(urWarehouseStaff, true);

    // ---- queue open ----
    if (wanted("queue open")) {
        int shownRows = 0;
        // The tab's grids are built as it first opens: the rounds open the queue again.
        m.BtPrintQueueClick();
        Settle();
        const double queueOurs = Median(rounds, [&] {
            m.ThinPrintQueue.Close();
            admin.AtFirstWarehouse();
            Settle();
            bench::TPaintWatch watch;
            m.DBGridToPrintRO->viewport()->installEventFilter(&watch);
            QElapsedTimer t;
            m.BtPrintQueueClick();
            shownRows = m.ThinPrintQueue.Active() ? m.ThinPrintQueue.RecordCount() : 0;
            for (int i = 0; i < 5000 && !watch.Painted; ++i) QApplication::processEvents();
            m.DBGridToPrintRO->viewport()->removeEventFilter(&watch);
        });
        std::printf("queue open: %d rows (server %d)\n", shownRows, queueRows);
        std::printf("GETPRINTQUEUE server time: %.2fms (goal < 1000ms)\n", queueBase);
        Line("queue open", queueOurs, queueBase, 1.5);
    }

    // ---- all mud co's ----
    if (wanted("all mud co's")) {
        const QString pdf = work.filePath(QStringLiteral("allmudcos.pdf"));
        qvn::report::TppReport::PreviewFactory() = [&pdf](qvn::report::TppReport* r) { r->PrintToPdf(pdf); };
        m.PageControl->SetActivePage(m.Tab_WarehouseReports);
        m.PageControlChange();
        const double mudCosOurs = Median(rounds, [&] {
            bench::TProfiledStep profiled;
            m.BtAllMudCosClick(nullptr);
        });
        std::printf("all mud co's: %d companies\n", mudCos);
        std::printf("all mud co's server time: %.2fms (goal < 1000ms)\n", mudCosBase);
        Line("all mud co's", mudCosOurs, mudCosBase, 1.5);
        // The floor under that line: the report's texts as labels, no rows, to a PDF.
        const double labelsOnly = bench::LabelsOnlyPdfMs(*m.ppReportAllMudCos, work.filePath(QStringLiteral("labels.pdf")), rounds);
        std::printf("  of which Qt writing a PDF of the report's texts alone, no rows: %.2fms = %.2fx the server's time\n",
                    labelsOnly, labelsOnly / mudCosBase);
        // What the button shows: the program's print preview, up to its first page drawn (the
        // line above writes a PDF in the preview's place).  The page is drawn into a picture
        // once the pages are made, and the preview closed; no timer runs meanwhile (the
        // preview's yields would take events up to their time limit).
        qvn::report::TppReport::PreviewFactory() = [](qvn::report::TppReport* r) {
            QObject scope;  // ends the watch with this call
            std::function<void()> watch = [&] {
                auto* w = qobject_cast<TppPrintPreview*>(QApplication::activeModalWidget());
                if (!w) {
                    QTimer::singleShot(1, &scope, watch);
                    return;
                }
                qvn::report::TppViewer* viewer = w->Preview()->Viewer();
                QObject::connect(viewer, &qvn::report::TppViewer::BusyChanged, w, [w, viewer](bool busy) {
                    if (busy) return;
                    viewer->viewport()->grab();
                    w->close();
                });
            };
            QTimer::singleShot(0, &scope, watch);
            TppPrintPreview::ShowReport(r);
        };
        const double previewOurs = Median(rounds, [&] {
            bench::TProfiledStep profiled;
            m.BtAllMudCosClick(nullptr);
        });
        Line("all mud co's, preview's first page drawn", previewOurs, mudCosBase, 1.5);
        // The floor under that line: a plain Qt dialog of the preview's size showing a white
        // page picture in a scroll area, opened modal and closed once its page is grabbed.
        {
            QPixmap blank(850, 1100);
            blank.fill(Qt::white);
            const double plain = Median(rounds, [&] {
                QDialog d;
                auto* layout = new QVBoxLayout(&d);
                auto* area = new QScrollArea;
                auto* picture = new QLabel;
                picture->setPixmap(blank);
                area->setWidget(picture);
                layout->addWidget(area);
                d.resize(900, 700);
                QTimer::singleShot(0, &d, [&d, area] {
                    area->viewport()->grab();
                    d.close();
                });
                d.exec();
            });
            std::printf("  of which a plain Qt dialog showing a page picture: %.2fms = %.2fx the server's time\n", plain,
                        plain / mudCosBase);
        }
        qvn::report::TppReport::PreviewFactory() = nullptr;
    }
    if (!wanted("print")) {
        menu.reset();
        admin.End();
        return 0;
    }

    // ---- print 100 selected, and the queue's length ----
    const int kPrint = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100;
    TMessageBoxRecorder boxes;
    boxes.SetAnswer(QStringLiteral("&Yes"));
    ClearFormRegistries();
    RegisterMasterDataLayer();
    RegisterMenuLayer();
    RegisterDeskLayer();
    InstallPrintingHooks();
    WriteRegistryString(QStringLiteral("ZandorTicketsPath"), work.path());
    // Each ticket's pages written as its preview would print them.
    int pdfs = 0;
    qvn::report::TppReport::PreviewFactory() = [&](qvn::report::TppReport* r) {
        r->PrintToPdf(work.filePath(QStringLiteral("ticket-%1.pdf").arg(pdfs++ % 8)));
        QVN_Login().ReportPrinted = true;
    };
    // The queue's first delivery tickets; the rest of the queue printed or not as asked.
    // The volume data holds posted deliveries of mud companies without customers, which
    // the desk refuses ("Sold to Mud Company Missing"): only ones it prints are chosen.
    QList<int> chosen;
    {
        TThinClientDataSet q;
        q.Name = QStringLiteral("ThinScratch");
        q.SetThinClientSocket(admin.Socket.get());
        q.SetSQLText(QStringLiteral("SELECT FIRST %1 Q.TICKET_UNIQUENUM FROM GETPRINTQUEUE (1) Q JOIN TICKETS T ON "
                                    "T.TICKET_UNIQUENUM = Q.TICKET_UNIQUENUM WHERE Q.TICKET_TYPE = 'DT' AND "
                                    "T.CUST_UNIQUENUM > 0")
                         .arg(kPrint));
        q.RowsToReturn = -1;
        if (ThinOpen(&q, {}))
            for (q.First(); !q.Eof(); q.Next()) chosen << FieldInt(q, "TICKET_UNIQUENUM");
        CommitRetain();
    }
    if (chosen.size() < kPrint) {
        std::fprintf(stderr, "only %lld delivery tickets queued\n", static_cast<long long>(chosen.size()));
        return 1;
    }
    QStringList keys;
    for (int k : chosen) keys << QString::number(k);
    const std::string inChosen = "(" + keys.join(u',').toStdString() + ")";
    // Printing marks the tickets printed: each round lays the queue anew.
    const std::string queueOf2000 = "UPDATE TICKETS SET PRINTED = 'F' WHERE " + queueRange;
    const std::string onlyChosen = "UPDATE TICKETS SET PRINTED = 'T' WHERE HOUSE_UNIQUENUM = 1 AND PRINTED = 'F' AND "
                                   "TICKET_UNIQUENUM NOT IN " + inChosen;
    const int printRounds = 3;
    // One selected print through the queue, from a queue of 2000 or of only the chosen.
    auto printSelected = [&](bool short100, int round) {
        admin.Execute({queueOf2000.c_str()});
        if (short100) admin.Execute({onlyChosen.c_str()});
        admin.AtFirstWarehouse();
        QVN_Login().RightsBlock.Set(urWarehouseStaff, true);
        m.BtPrintQueueClick();
        for (int key : chosen)
            if (m.ThinPrintQueue.Locate(QStringLiteral("TICKET_UNIQUENUM"), key, {})) m.DBGridToPrintRO->SelectRecord();
        QElapsedTimer t;
        t.start();
        m.MenuPrintSelectedTicketsClick();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        std::fprintf(stderr, "round %d, queue of %s: %d selected left, %.0fms, %d pages so far\n", round,
                     short100 ? "the chosen" : "2000", int(m.DBGridToPrintRO->SelectedList().size()), ms, pdfs);
        return ms;
    };

    // Without the queue: one hidden order desk prints the same tickets through its print path.
    const auto printDirect = [&] {
        admin.AtFirstWarehouse();
        TQVN_Session& s = QVN_Login();
        s.DeskModeCode = QStringLiteral("DT");
        std::unique_ptr<TFBase> made(CreateDesk(QStringLiteral("DT"), nullptr));
        auto* desk = dynamic_cast<TDeskFrame*>(made.get());
        if (!desk) return;
        PrintMode = 4;
        for (int key : chosen) {
            s.PrintQueueTicketUniqueNum = key;
            desk->PrintQueue(nullptr);
        }
        ClearReprintMode();
    };

    // The queue of 2000, the queue of the chosen and the direct print from the tickets laid
    // unprinted (outside the time), as every queue round has them, taken in turn round by
    // round, so that the machine's load falls alike on all three.
    const int turnRounds = 5;
    std::vector<double> ms2000, ms100, freshMs;
    int printedThrough = 0, shownBefore = 0;
    for (int r = 0; r < turnRounds; ++r) {
        const int before = pdfs;
        ms2000.push_back(printSelected(false, r));
        if (r == 0) {
            printedThrough = pdfs - before;
            shownBefore = m.ThinPrintQueue.Active() ? m.ThinPrintQueue.RecordCount() : 0;
        }
        ms100.push_back(printSelected(true, r));
        admin.Execute({queueOf2000.c_str()});
        QElapsedTimer t;
        t.start();
        printDirect();
        freshMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double print2000 = median(ms2000), print100 = median(ms100), directFresh = median(freshMs);
    // The first comparison as it always ran: from the second round on these rounds
    // reprint printed tickets, which the desk neither marks printed nor stamps.
    admin.Execute({queueOf2000.c_str()});
    pdfs = 0;
    const double direct = Median(printRounds, printDirect);
    const int printedDirectly = pdfs / printRounds;
    // What the desks said instead of printing: every box of the runs, by its text.
    {
        std::map<QString, int> said;
        for (const auto& call : boxes.Calls())
            if (!call.Text.startsWith(QStringLiteral("Print Ticket "))) ++said[call.Text.left(80)];
        for (const auto& [text, n] : said)
            std::fprintf(stderr, "box x%d: %s\n", n, qPrintable(QString(text).replace(u'\r', u'|')));
    }
    std::printf("selected tickets printed: %d through the queue, %d directly (of %d); queue left %d rows\n",
                printedThrough, printedDirectly, kPrint, shownBefore);
    const std::string n = std::to_string(kPrint);
    Line(("print " + n + " selected from the queue").c_str(), print2000, direct, 1.3);
    Line(("print " + n + " selected from the queue vs directly, unprinted each round").c_str(), print2000,
         directFresh, 1.3);
    Line(("print " + n + " selected, queue of 2000 vs of " + n).c_str(), print2000, print100, 1.1);
    qvn::report::TppReport::PreviewFactory() = nullptr;
    menu.reset();
    admin.End();
    return 0;
}
