// bench_print_queue: the warehouse menu's "Tickets to Print" and " All Mud Co's" on a volume
// database (thinserver --volume 20000:100000, made once and kept in the temporary folder),
// with 2 000 tickets of NISKU WAREHOUSE waiting to be printed, ADMIN's menu, in one run.
//
//   queue open:     " Tickets to be Printed" up to the queue grid painted, vs GETPRINTQUEUE
//                   fetched whole in-process through libfbclient (on a copy of the file)
//   all mud co's:   the button up to the report's pages written, vs its statement fetched
//                   whole in-process
//
// Each figure is the median of several rounds.  Runs offscreen unless a display is asked for.

#include "app/DataRoutines.h"
#include "app/Utils.h"
#include "bench/BenchCommon.h"
#include "menu/WarehousesMenu.h"
#include "platform/report/Report.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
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
    bench::OffscreenByDefault();
    QApplication app(argc, argv);
    const int rounds = 7;
    const int queued = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;

    const QString volumeFile = bench::KeptVolumeDatabase("20000:100000");
    if (volumeFile.isEmpty()) return 1;
    QTemporaryDir work;
    const QString copy = work.filePath(QStringLiteral("volume.fdb"));
    QFile::copy(volumeFile, copy);
    QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // The queue of the warehouse: the given number of its posted tickets not printed; then
    // the server's own time, in-process, before thinserver takes the file.
    double queueBase = 0, mudCosBase = 0;
    int queueRows = 0, mudCos = 0;
    {
        FbPrepareEnvironment();
        auto att = FbAttachment::Open({copy.toStdString(), {}, {}, {}});
        Exec(*att, "UPDATE TICKETS SET PRINTED = 'T' WHERE HOUSE_UNIQUENUM = 1");
        Exec(*att, "UPDATE TICKETS SET PRINTED = 'F', VOID = 'F', POSTED = 'T' WHERE TICKET_UNIQUENUM IN (SELECT FIRST " +
                       std::to_string(queued) +
                       " TICKET_UNIQUENUM FROM TICKETS WHERE HOUSE_UNIQUENUM = 1 AND TICKET_TYPE IN ('DT','CT','ST') "
                       "ORDER BY TICKET_UNIQUENUM)");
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
    int shownRows = 0;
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

    // ---- all mud co's ----
    const QString pdf = work.filePath(QStringLiteral("allmudcos.pdf"));
    qvn::report::TppReport::PreviewFactory() = [&pdf](qvn::report::TppReport* r) { r->PrintToPdf(pdf); };
    m.PageControl->SetActivePage(m.Tab_WarehouseReports);
    m.PageControlChange();
    const double mudCosOurs = Median(rounds, [&] { m.BtAllMudCosClick(nullptr); });
    std::printf("all mud co's: %d companies\n", mudCos);
    std::printf("all mud co's server time: %.2fms (goal < 1000ms)\n", mudCosBase);
    Line("all mud co's", mudCosOurs, mudCosBase, 1.5);
    qvn::report::TppReport::PreviewFactory() = nullptr;
    menu.reset();
    admin.End();
    return 0;
}
