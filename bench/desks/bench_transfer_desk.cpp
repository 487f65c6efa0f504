// bench_transfer_desk: the transfer desk on a volume database (thinserver --volume
// 20000:100000, made once and kept in the temporary folder), ADMIN at NISKU WAREHOUSE.
//
//   desk open to first list:   the menu's transfer Orders button pressed up to the desk
//       shown with its Transfers list open, vs the same list procedure opened over the same
//       connection without windows
//   post and print 50-line ST: the preview's Print pressed on a pick list of 50 lines to
//       the other warehouse up to its PDF written (numbered, posted, the destination's ML
//       made, printed), vs the posting calls the desk makes for such a transfer sent over
//       the same connection without windows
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
#include "desks/stock/TransferDesk.h"
#include "masterdata/Registration.h"
#include "masterdata/TicketDialogs.h"
#include "menu/Registration.h"
#include "menu/WarehousesMenu.h"
#include "platform/ui/CheckListBox.h"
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

/// A pick list of `lines` lines of the demo's Northern Mud products to GRANDE PRAIRIE.
void MakePickList(bench::TAdminSession& admin, int key, int lines)
{
    const std::string k = std::to_string(key);
    std::vector<std::string> sql;
    sql.push_back("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, "
                  "MUD_UNIQUENUM, MUD_NAME, SALES_TYPE, DEST_HOUSE_UNIQUENUM, DEST_MUD_UNIQUENUM, TICKET_ID, TICKET_NO, "
                  "JOBNO) VALUES (" + k + ", 'SL', 'P', 'F', 'F', 1, 10, 'NORTHERN MUD LTD', 'W', 2, 10, 'S/L" + k +
                  "', 0, 1)");
    for (int i = 0; i < lines; ++i) {
        const int prod = 100 + i % 17;
        sql.push_back("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, PROD_UNIQUENUM, "
                      "PRODBUY_UNIQUENUM, MUD_UNIQUENUM, MUD_NAME, PROD_NAME, PROD_CODE, UNITWEIGHT, WEIGHT, CREDITQUANTITY, "
                      "CREDITQUANTITYFLAG, CREDITALLOCATED, CREDITALLOCATEDFLAG) SELECT " + k + ", " + std::to_string(i + 1) +
                      ", 1, PROD_UNIQUENUM, PROD_UNIQUENUM, 10, 'NORTHERN MUD LTD', PROD_NAME, PROD_CODE, UNITWEIGHT, "
                      "UNITWEIGHT, 1, 0, 1, 1 FROM INVENTORY WHERE PROD_UNIQUENUM = " + std::to_string(prod));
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
    const std::vector<double> openMs = bench::TimeDeskOpen<TFTransferDesk>(
        openOnly ? QByteArray(argv[2]).toInt() : rounds, [&] { admin.AtFirstWarehouse(); }, [&] { m.BtSTPL->Click(); },
        &listed, &shape);
    if (openOnly) {
        std::printf("desk open: median %.2f ms over %zu rounds\n", MedianOf(openMs), openMs.size());
        return 0;
    }
    const double openBase = bench::ListBaseline(
        admin, rounds,
        "SELECT * FROM DST_ORDERS (:HOUSE_UNIQUENUM, :TICKET_TYPE, :TICKET_UNIQUENUM, :MUD_NAME, :PRINTED, "
        ":TICKET_ID, :STARTDATE, :ENDDATE)",
        {1, "SP", "%%", "%%", "%%", "%%", "11/30/99", "11/30/99"});
    std::printf("transfers listed: %d\n", listed);
    bench::DeskOpenLine("desk open to first list", openMs, openBase, shape, rounds);
    menu.reset();

    // ---- post and print 50-line ST ----
    constexpr int kLines = 50, kFirst = 980001;
    std::vector<double> printMs;
    bench::TPrintFloor printFloor;
    int written = 0;
    for (int r = 0; r < rounds; ++r) {
        const int key = kFirst + r;
        MakePickList(admin, key, kLines);
        admin.AtFirstWarehouse();
        const std::unique_ptr<TFTransferDesk> desk =
            bench::ShowDeskOnTicket<TFTransferDesk>(QStringLiteral("SL"), key, "pick list");
        if (!desk) return 1;
        s.CurrentMudUniqueNum = 10;
        desk->DBGridOrdersDblClick();
        const double pressMs =
            bench::PressPreviewPrint({&desk->ppDTReport}, work.filePath(QStringLiteral("st-%1.pdf").arg(key)),
                                     [&] { desk->BtPrintClick(); }, {.OrReportFile = true, .Floor = &printFloor});
        if (pressMs >= 0) {
            printMs.push_back(pressMs);
            ++written;
        }
    }
    std::printf("transfers printed to PDF: %d of %d\n", written, rounds);

    // Without windows: the same posting calls for transfers of the same size.
    std::vector<double> baseMs;
    TDM& dm = *admin.Dm;
    for (int r = 0; r < rounds; ++r) {
        const int key = kFirst + 100 + r;
        MakePickList(admin, key, kLines);
        QElapsedTimer t;
        t.start();
        ThinOpen(&dm.ThinTickets, {key});
        TThinClientDataSet items;
        items.Name = QStringLiteral("ThinTicketItems");
        items.SetThinClientSocket(admin.Socket.get());
        items.SetSQLText(QStringLiteral("SELECT * FROM GETTICKETITEMS_NO_ORDERBY ( :TICKET_UNIQUENUM)"));
        ThinOpen(&items, {key});
        dm.ThinQuery.ExecuteSQLText(QStringLiteral("BEGIN TRANSACTION"));
        ThinOpen(&dm.ThinGetNextTicketNo, {1, 10, "ST", "T"});
        dm.ThinQuery.ExecuteSQLText("UPDATE TICKETS SET TICKET_NO = " + FieldText(dm.ThinGetNextTicketNo, "TICKET_NO") +
                                    ", TICKET_ID = '" + FieldText(dm.ThinGetNextTicketNo, "TICKET_ID") +
                                    "' WHERE TICKET_UNIQUENUM = " + QString::number(key));
        dm.ThinQuery.ExecuteSQLText("UPDATE TICKETS SET TOTALWEIGHT = 1000.0000 WHERE TICKET_UNIQUENUM = " + QString::number(key));
        dm.ThinQuery.ExecuteSQLText(QStringLiteral("UPDATE OR INSERT INTO MUDCOMPANY_SUPPLIERS (MUD_UNIQUENUM, SUP_UNIQUENUM) "
                                                   "VALUES (10, 10) MATCHING (MUD_UNIQUENUM, SUP_UNIQUENUM)"));
        ThinOpen(&dm.ThinFinalPost, {key, "ST"});
        ThinOpen(&dm.ThinPost_ST, {key, "NORTHERN MUD LTD", 0});
        dm.ThinQuery.ExecuteSQLText(QStringLiteral("COMMIT"));
        ThinOpen(&dm.ThinTickets, {key});
        baseMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    bench::PrintLine("post and print 50-line ST", printMs, MedianOf(baseMs), printFloor,
                     work.filePath(QStringLiteral("texts.pdf")), rounds);
    return 0;
}
