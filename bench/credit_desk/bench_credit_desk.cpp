// bench_credit_desk: the credit desk on the volume database of the order desk's bench
// (thinserver --volume 20000:100000, made once and kept), ADMIN at NISKU WAREHOUSE.
//
//   credit desk open to first list: the menu's credit Orders button pressed up to the desk
//       shown with its Credits list open, vs the same list procedure opened over the same
//       connection without windows
//   post and print 50-line CT: the preview's Print pressed on a listed credit of 50 lines
//       up to its PDF written (posted, numbered, printed), vs the posting calls the desk
//       makes for such a credit sent over the same connection without windows
//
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
#include "desks/delivery/CreditDesk.h"
#include "masterdata/Registration.h"
#include "menu/Registration.h"
#include "menu/WarehousesMenu.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/PageControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using bench::Line;
using bench::Median;
using bench::MedianOf;
using bench::Settle;

/// A listed credit of `lines` returned lines of the demo's Northern Mud stock.
void MakeListedTicket(bench::TAdminSession& admin, int key, int lines)
{
    const std::string k = std::to_string(key);
    std::vector<std::string> sql;
    sql.push_back("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, "
                  "MUD_UNIQUENUM, MUD_NAME, CUST_UNIQUENUM, CUST_NAME, SALES_TYPE, TICKET_ID, JOBNO) VALUES (" + k +
                  ", 'CP', 'F', 'F', 'F', 1, 10, 'NORTHERN MUD LTD', 20, 'BOREAL OIL CORP', 'C', 'BENCH " + k + "', 0)");
    for (int i = 0; i < lines; ++i) {
        const int prod = 100 + i % 17;
        sql.push_back("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, PROD_UNIQUENUM, "
                      "PRODBUY_UNIQUENUM, MUD_UNIQUENUM, MUD_NAME, MUDSTOCK_UNIQUENUM, PROD_NAME, PROD_CODE, UNITWEIGHT, "
                      "WEIGHT, DEBITQUANTITY, DEBITALLOCATED) SELECT " + k + ", " + std::to_string(i + 1) +
                      ", 1, PROD_UNIQUENUM, PROD_UNIQUENUM, 10, 'NORTHERN MUD LTD', 10, PROD_NAME, PROD_CODE, "
                      "UNITWEIGHT, UNITWEIGHT, 1, 1 FROM INVENTORY WHERE PROD_UNIQUENUM = " + std::to_string(prod));
    }
    sql.push_back("UPDATE TICKETS SET TICKET_TYPE = 'CL', POSTED = 'P', TICKET_ID = 'C/L" + k + "' WHERE TICKET_UNIQUENUM = " + k);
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

    // ---- credit desk open to first list ----
    int listed = 0;
    const bool openOnly = argc > 2 && QByteArray(argv[1]) == "--open";
    const std::vector<double> openMs = bench::TimeDeskOpen<TFCreditDesk>(
        openOnly ? QByteArray(argv[2]).toInt() : rounds, [&] { admin.AtFirstWarehouse(); }, [&] { m.BtCTPL->Click(); }, &listed);
    if (openOnly) {
        std::printf("desk open: median %.2f ms over %zu rounds\n", MedianOf(openMs), openMs.size());
        return 0;
    }
    const double openBase = bench::ListBaseline(
        admin, rounds,
        "SELECT * FROM DCT_ORDERS (:HOUSE_UNIQUENUM, :TICKET_TYPE, :TICKET_UNIQUENUM, :MUD_NAME, :PRINTED, "
        ":TICKET_ID, :STARTDATE, :ENDDATE)",
        {1, "CP", "%%", "%%", "%%", "%%", "11/30/99", "11/30/99"});
    std::printf("credits listed: %d (warehouse %d, filters '%s' '%s')\n", listed, s.CurrentHouseUniqueNum,
                qPrintable(s.ReprintMudFilter), qPrintable(s.ReprintPostedFilter));
    Line("credit desk open to first list", MedianOf(openMs), openBase, 1.5);
    menu.reset();

    // ---- post and print 50-line CT ----
    constexpr int kLines = 50, kFirst = 990001;
    std::vector<double> printMs;
    int written = 0;
    for (int r = 0; r < rounds; ++r) {
        const int key = kFirst + r;
        MakeListedTicket(admin, key, kLines);
        admin.AtFirstWarehouse();
        const std::unique_ptr<TFCreditDesk> desk =
            bench::ShowDeskOnTicket<TFCreditDesk>(QStringLiteral("CL"), key, "listed credit");
        if (!desk) return 1;
        desk->DBGridOrdersDblClick();
        const double pressMs = bench::PressPreviewPrint(
            {&desk->ppCTReport}, work.filePath(QStringLiteral("ct-%1.pdf").arg(key)), [&] { desk->BtPrintClick(); });
        if (pressMs >= 0) {
            printMs.push_back(pressMs);
            ++written;
        }
    }
    std::printf("credits printed to PDF: %d of %d\n", written, rounds);

    // Without windows: the same posting calls for tickets of the same size.
    std::vector<double> baseMs;
    for (int r = 0; r < rounds; ++r) {
        const int key = kFirst + 100 + r;
        MakeListedTicket(admin, key, kLines);
        s.CurrentTicketUniqueNum = key;
        s.CurrentMudUniqueNum = 10;
        QElapsedTimer t;
        t.start();
        TDM& dm = *admin.Dm;
        ThinOpen(&dm.ThinTickets, {key});
        TThinClientDataSet items;
        items.Name = QStringLiteral("ThinTicketItems");
        items.SetThinClientSocket(admin.Socket.get());
        items.SetSQLText(QStringLiteral("SELECT * FROM GETTICKETITEMS_NO_ORDERBY ( :TICKET_UNIQUENUM)"));
        ThinOpen(&items, {key});
        ThinOpen(&dm.ThinFinalPost, {key, "CT"});
        CommitRetain();
        ThinOpen(&dm.ThinGetNextTicketNo, {1, 10, "CT", "T"});
        dm.ThinTickets.Edit();
        dm.ThinTickets.FieldByName(QStringLiteral("TICKET_NO"))->SetAsInteger(FieldInt(dm.ThinGetNextTicketNo, "TICKET_NO"));
        dm.ThinTickets.FieldByName(QStringLiteral("TICKET_ID"))->SetAsString(FieldText(dm.ThinGetNextTicketNo, "TICKET_ID"));
        dm.ThinTickets.Post();
        dm.ThinTickets.ApplyCachedUpdates(2);
        ThinOpen(&dm.ThinPost_CT, {key, "NORTHERN MUD LTD"});
        ExecSQLAndCommit("UPDATE RENTALUNITS SET RENTAL_STATUS = RENTAL_STATUS WHERE RET_TICKET_UNIQUENUM = " +
                         QString::number(key));
        CommitRetain();
        ThinOpen(&dm.ThinTickets, {key});
        baseMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    Line("post and print 50-line CT", MedianOf(printMs), MedianOf(baseMs), 1.5);
    return 0;
}
