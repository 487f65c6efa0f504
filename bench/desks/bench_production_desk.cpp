// bench_production_desk: the production desk on a volume database (thinserver --volume
// 20000:100000, made once and kept in the temporary folder), ADMIN at the tank farm.
//
//   desk open to first list:   the menu's P/R's button pressed up to the desk shown and painted with
//       its Orders list open, vs the same list procedure opened over the same connection
//       without windows
//   post and print 50-line PR: the preview's Print pressed on a production order of 50
//       lines up to its PDF written (numbered, posted, printed), vs the posting calls the
//       desk makes for such an order sent over the same connection without windows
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
#include "desks/stock/ProductionDesk.h"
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

/// A production order of `lines` lines of the demo's tank farm products for its first
/// customer: one produced line, the others consumed.
void MakePreparedReceipt(bench::TAdminSession& admin, int key, int lines)
{
    const std::string k = std::to_string(key);
    std::vector<std::string> sql;
    sql.push_back("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, "
                  "MUD_UNIQUENUM, MUD_NAME, CUST_UNIQUENUM, CUST_NAME, SALES_TYPE, TICKET_ID) SELECT FIRST 1 " + k +
                  ", 'PP', 'F', 'F', 'F', 2, 12, 'ROCKY DRILLING FLUIDS', CUST_UNIQUENUM, CUST_NAME, 'C', 'BENCH " + k +
                  "' FROM CUSTOMER_WAREHOUSES WHERE HOUSE_UNIQUENUM = 2 ORDER BY CUST_UNIQUENUM");
    for (int i = 0; i < lines; ++i) {
        const int prod = i == 0 ? 134 : 130 + i % 4;
        const std::string qty = i == 0 ? "5" : "-0.1";
        sql.push_back("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, PROD_UNIQUENUM, "
                      "MUD_UNIQUENUM, MUD_NAME, PROD_NAME, PROD_CODE, UNITWEIGHT, WEIGHT, DEBITQUANTITY, "
                      "DEBITQUANTITYFLAG, DEBITALLOCATED, DEBITALLOCATEDFLAG, RECIPE_UNIQUENUM, RECIPE_QTY, TOTAL_VALUE) "
                      "SELECT " + k + ", " + std::to_string(i + 1) +
                      ", 2, PROD_UNIQUENUM, 12, 'ROCKY DRILLING FLUIDS', PROD_NAME, PROD_CODE, UNITWEIGHT, UNITWEIGHT * " +
                      qty + ", " + qty + ", 0, " + qty + ", 1, 2412, 5, 1 FROM INVENTORY WHERE PROD_UNIQUENUM = " +
                      std::to_string(prod));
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
    auto menu = bench::MenuAtWarehouse(admin, 2);
    TFWarehousesMenu& m = *menu;
    TQVN_Session& s = QVN_Login();
    auto atTankFarm = [&s] {
        s.CurrentHouseUniqueNum = 2;
        s.CurrentMudUniqueNum = 12;
        UpdateSessionVars();
    };
    atTankFarm();

    // "--print N": the post and print alone, N rounds (for a profiler's run); under callgrind
    // with --collect-atstart=no only the Print press is counted.  QVN_BENCH_KEEP_PDF names a
    // file to keep the first round's PDF in (to compare the output of two builds).
    const bool printOnly = argc > 2 && QByteArray(argv[1]) == "--print";

    // ---- desk open to first list ----
    int listed = 0;
    const bool openOnly = argc > 2 && QByteArray(argv[1]) == "--open";
    if (!printOnly) {
        bench::TDeskShape shape;
        const std::vector<double> openMs = bench::TimeDeskOpen<TFProductionRepDesk>(
            openOnly ? QByteArray(argv[2]).toInt() : rounds, [&] { atTankFarm(); }, [&] { m.BtPRPL->Click(); },
            &listed, &shape);
        if (openOnly) {
            std::printf("desk open: median %.2f ms over %zu rounds\n", MedianOf(openMs), openMs.size());
            return 0;
        }
        const double openBase = bench::ListBaseline(
            admin, rounds,
            "SELECT * FROM DPR_ORDERS (:HOUSE_UNIQUENUM, :TICKET_TYPE, :TICKET_UNIQUENUM, :MUD_NAME, :PRINTED, "
            ":TICKET_ID, :MUD_UNIQUENUM, :IS_CUST, :STARTDATE, :ENDDATE)",
            {2, "PP", "%%", "%%", "%%", "%%", 0, "F", "11/30/99", "11/30/99"});
        std::printf("production orders listed: %d\n", listed);
        bench::DeskOpenLine("desk open to first list", openMs, openBase, shape, rounds);
    }
    menu.reset();

    // ---- post and print 50-line PR ----
    constexpr int kLines = 50, kFirst = 980001;
    std::vector<double> printMs;
    bench::TPrintFloor printFloor;
    int written = 0;
    bool keptPdf = false;
    const int printRounds = printOnly ? QByteArray(argv[2]).toInt() : rounds;
    for (int r = 0; r < printRounds; ++r) {
        const int key = kFirst + r;
        MakePreparedReceipt(admin, key, kLines);
        atTankFarm();
        const std::unique_ptr<TFProductionRepDesk> desk =
            bench::ShowDeskOnTicket<TFProductionRepDesk>(QStringLiteral("PP"), key, "production order");
        if (!desk) return 1;
        s.CurrentMudUniqueNum = 12;
        desk->DBGridOrdersDblClick();
        const double pressMs = bench::PressPreviewPrint(
            {&desk->ppDTReport}, work.filePath(QStringLiteral("pr-%1.pdf").arg(key)), [&] { desk->BtPrintClick(); },
            {.Answer = bench::AnswerFirstEntry<TFProductionPrintType>,
             .OrReportFile = true,
             .Counted = true,
             .Written = [&](const QString& file) {
                 if (!keptPdf) keptPdf = bench::KeepPdf(file);
             },
             .Floor = &printFloor});
        if (pressMs >= 0) {
            printMs.push_back(pressMs);
            ++written;
        }
    }
    std::printf("production reports printed to PDF: %d of %d\n", written, printRounds);
    if (printOnly) {
        std::printf("post and print 50-line PR: median %.2f ms over %zu rounds\n", MedianOf(printMs), printMs.size());
        return 0;
    }

    // Without windows: the same posting calls for orders of the same size.
    std::vector<double> baseMs;
    TDM& dm = *admin.Dm;
    for (int r = 0; r < rounds; ++r) {
        const int key = kFirst + 100 + r;
        MakePreparedReceipt(admin, key, kLines);
        QElapsedTimer t;
        t.start();
        ThinOpen(&dm.ThinTickets, {key});
        TThinClientDataSet items;
        items.Name = QStringLiteral("ThinTicketItems");
        items.SetThinClientSocket(admin.Socket.get());
        items.SetSQLText(QStringLiteral("SELECT * FROM GETTICKETITEMS_NO_ORDERBY ( :TICKET_UNIQUENUM)"));
        ThinOpen(&items, {key});
        ThinOpen(&dm.ThinGetNextTicketNo, {2, 12, "PR", "T"});
        dm.ThinTickets.Edit();
        dm.ThinTickets.FieldByName(QStringLiteral("TICKET_NO"))->SetAsInteger(FieldInt(dm.ThinGetNextTicketNo, "TICKET_NO"));
        dm.ThinTickets.FieldByName(QStringLiteral("TICKET_ID"))->SetAsString(FieldText(dm.ThinGetNextTicketNo, "TICKET_ID"));
        dm.ThinTickets.Post();
        dm.ThinTickets.ApplyCachedUpdates(2);
        TThinClientDataSet post;
        post.Name = QStringLiteral("ThinPR_Final_Post");
        post.SetThinClientSocket(admin.Socket.get());
        post.SetSQLText(QStringLiteral("SELECT * FROM W_PR_FINAL_POST (:TICKET_UNIQUENUM)"));
        ThinOpen(&post, {key});
        ThinOpen(&dm.ThinPost_DT, {key, "ROCKY DRILLING FLUIDS", 0});
        CommitRetain();
        ThinOpen(&dm.ThinTickets, {key});
        baseMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    bench::PrintLine("post and print 50-line PR", printMs, MedianOf(baseMs), printFloor,
                     work.filePath(QStringLiteral("texts.pdf")), rounds);
    return 0;
}
