// bench_adjustment_desk: the adjustment desk on a volume database (thinserver --volume
// 20000:100000, made once and kept in the temporary folder), ADMIN at NISKU WAREHOUSE.
//
//   desk open to first list:   the menu's A/T's button pressed up to the desk shown and painted with
//       its Adjustment List open, vs the same list procedure opened over the same
//       connection without windows
//   post and print 50-line AT: the preview's Print pressed on a prepared adjustment of 50
//       signed lines up to its PDF written (numbered, posted, printed), vs the posting
//       calls the desk makes for such an adjustment sent over the same connection without
//       windows
//
// Each window line stands against its floor, measured in the same run: the server calls
// above plus what Qt alone takes (a plain window of the desk's pages and size shown and
// painted; a PDF of the printed pages' texts written).
// Each figure is the median of several rounds.  Runs offscreen unless a display is asked for.
// "--open N": the desk's open alone, N rounds (for a profiler's run).

#include "app/DataRoutines.h"
#include "app/FormRegistry.h"
#include "app/MyMessages.h"
#include "app/Preview.h"
#include "app/PrintDialog.h"
#include "app/PrintPreview.h"
#include "app/PrintingWiring.h"
#include "app/Utils.h"
#include "bench/DeskBench.h"
#include "desks/Registration.h"
#include "desks/stock/AdjustmentDesk.h"
#include "masterdata/Registration.h"
#include "menu/Registration.h"
#include "menu/WarehousesMenu.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/PageControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using bench::Line;
using bench::Median;
using bench::MedianOf;
using bench::Settle;

/// A prepared adjustment of `lines` signed lines (+1, -1, ...) of the demo's Northern Mud
/// products, described, without a reference.
void MakePreparedAdjustment(bench::TAdminSession& admin, int key, int lines)
{
    const std::string k = std::to_string(key);
    std::vector<std::string> sql;
    sql.push_back("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, "
                  "MUD_UNIQUENUM, MUD_NAME, TICKET_ID, TICKET_NO, DESCRIPTION) VALUES (" + k +
                  ", 'AP', 'F', 'F', 'F', 1, 10, 'NORTHERN MUD LTD', 'BENCH " + k + "', 0, 'CYCLE COUNT')");
    for (int i = 0; i < lines; ++i) {
        const int prod = 100 + i % 17;
        const std::string qty = i % 2 ? "-1" : "1";
        sql.push_back("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, PROD_UNIQUENUM, "
                      "MUD_UNIQUENUM, MUD_NAME, PROD_NAME, PROD_NAME_PURCHASED, PROD_CODE, UNITWEIGHT, WEIGHT, "
                      "DEBITQUANTITY, DEBITQUANTITYFLAG, DEBITALLOCATED, DEBITALLOCATEDFLAG) SELECT " + k + ", " +
                      std::to_string(i + 1) + ", 1, PROD_UNIQUENUM, 10, 'NORTHERN MUD LTD', PROD_NAME, PROD_NAME || ' " +
                      std::to_string(i) + "', PROD_CODE, UNITWEIGHT, UNITWEIGHT * " + qty + ", " + qty + ", 0, " + qty +
                      ", 1 FROM INVENTORY WHERE PROD_UNIQUENUM = " + std::to_string(prod));
    }
    std::vector<const char*> texts;
    for (const std::string& s : sql) texts.push_back(s.c_str());
    admin.Execute(texts);
}

}  // namespace

int main(int argc, char** argv)
{
    bench::StartLikeTheClient();
    QApplication app(argc, argv);
    const int rounds = 7;
    bench::TDeskBenchRun run;
    if (!run.Ok) return 1;
    bench::TAdminSession& admin = *run.Admin;
    QTemporaryDir& work = run.Work;
    auto menu = bench::MenuAtWarehouse(admin);
    TFWarehousesMenu& m = *menu;
    TQVN_Session& s = QVN_Login();

    // ---- desk open to first list ----
    int listed = 0;
    const bool openOnly = argc > 2 && QByteArray(argv[1]) == "--open";
    bench::TDeskShape shape;
    const std::vector<double> openMs = bench::TimeDeskOpen<TFAdjustmentDesk>(
        openOnly ? QByteArray(argv[2]).toInt() : rounds, [&] { admin.AtFirstWarehouse(); }, [&] { m.BtATPLClick(); }, &listed, &shape);
    if (openOnly) {
        std::printf("desk open: median %.2f ms over %zu rounds\n", MedianOf(openMs), openMs.size());
        return 0;
    }
    const double openBase = bench::ListBaseline(
        admin, rounds,
        "SELECT * FROM DAT_ORDERS (:HOUSE_UNIQUENUM, :TICKET_TYPE, :TICKET_UNIQUENUM, :MUD_NAME, :PRINTED, "
        ":TICKET_ID, :STARTDATE, :ENDDATE)",
        {1, "AP", "%%", "%%", "%%", "%%", "11/30/99", "11/30/99"});
    std::printf("adjustments listed: %d\n", listed);
    bench::DeskOpenLine("desk open to first list", openMs, openBase, shape, rounds);
    menu.reset();

    // ---- post and print 50-line AT ----
    constexpr int kLines = 50, kFirst = 980001;
    std::vector<double> printMs;
    bench::TPrintFloor printFloor;
    int written = 0;
    for (int r = 0; r < rounds; ++r) {
        const int key = kFirst + r;
        MakePreparedAdjustment(admin, key, kLines);
        admin.AtFirstWarehouse();
        const std::unique_ptr<TFAdjustmentDesk> desk =
            bench::ShowDeskOnTicket<TFAdjustmentDesk>(QStringLiteral("AP"), key, "prepared adjustment");
        if (!desk) return 1;
        s.CurrentMudUniqueNum = 10;
        desk->DBGridOrdersDblClick();
        const double pressMs =
            bench::PressPreviewPrint({&desk->ppDTReport}, work.filePath(QStringLiteral("at-%1.pdf").arg(key)),
                                     [&] { desk->BtPrintClick(); }, {.OrReportFile = true, .Floor = &printFloor});
        if (pressMs >= 0) {
            printMs.push_back(pressMs);
            ++written;
        }
    }
    std::printf("adjustments printed to PDF: %d of %d\n", written, rounds);

    // Without windows: the same posting calls for adjustments of the same size.
    std::vector<double> baseMs;
    TDM& dm = *admin.Dm;
    for (int r = 0; r < rounds; ++r) {
        const int key = kFirst + 100 + r;
        MakePreparedAdjustment(admin, key, kLines);
        QElapsedTimer t;
        t.start();
        ThinOpen(&dm.ThinTickets, {key});
        TThinClientDataSet items;
        items.Name = QStringLiteral("ThinTicketItems");
        items.SetThinClientSocket(admin.Socket.get());
        items.SetSQLText(QStringLiteral("SELECT * FROM GETTICKETITEMS_NO_ORDERBY ( :TICKET_UNIQUENUM)"));
        ThinOpen(&items, {key});
        ThinOpen(&dm.ThinGetNextTicketNo, {1, 10, "AT", "T"});
        dm.ThinTickets.Edit();
        dm.ThinTickets.FieldByName(QStringLiteral("TICKET_NO"))->SetAsInteger(FieldInt(dm.ThinGetNextTicketNo, "TICKET_NO"));
        dm.ThinTickets.FieldByName(QStringLiteral("TICKET_ID"))->SetAsString(FieldText(dm.ThinGetNextTicketNo, "TICKET_ID"));
        dm.ThinTickets.Post();
        dm.ThinTickets.ApplyCachedUpdates(2);
        dm.ThinQuery.ExecuteSQLText(QStringLiteral("BEGIN TRANSACTION"));
        dm.ThinQuery.ExecuteSQLText("UPDATE TICKETS SET LASTUSER_UNIQUENUM = 1 WHERE TICKET_UNIQUENUM = " + QString::number(key));
        TThinClientDataSet post;
        post.Name = QStringLiteral("ThinAT_Final_Post");
        post.SetThinClientSocket(admin.Socket.get());
        post.SetSQLText(QStringLiteral("SELECT * FROM W_AT_FINAL_POST (:TICKET_UNIQUENUM)"));
        ThinOpen(&post, {key});
        dm.ThinQuery.ExecuteSQLText(QStringLiteral("COMMIT"));
        ThinOpen(&dm.ThinTickets, {key});
        baseMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    bench::PrintLine("post and print 50-line AT", printMs, MedianOf(baseMs), printFloor,
                     work.filePath(QStringLiteral("texts.pdf")), rounds);
    return 0;
}
