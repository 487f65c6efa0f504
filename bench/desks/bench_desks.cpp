// bench_desks: the order desk on a volume database (thinserver --volume 20000:100000, made
// once and kept in the temporary folder), ADMIN at NISKU WAREHOUSE, in one run.
//
//   desk open to first list:   the menu's Orders button pressed up to the desk shown and
//       painted with its Orders list open, vs the floor: a plain Qt window of the desk's
//       pages and size shown and painted, plus the same list procedure opened over the same
//       connection without windows
//   post and print 50-line DT: the preview's Print pressed on a listed ticket of 50 lines
//       up to its PDF written (posted, numbered, printed), vs the floor: the posting calls
//       the desk makes for such a ticket sent without windows, plus Qt writing a PDF of the
//       printed pages' texts in their fonts at their places
//   field transfer desk open to first list, post and print 50-line FT: the same two for
//       the field-transfer desk (the menu's F/T's button; a prepared transfer of 50 lines)
//   reprint list 20 tickets to PDF: twenty posted transfers reprinted to PDF files by one
//       run of the reprint list (a hidden desk made and freed for each), vs the same twenty
//       tickets rendered to PDF by one desk whose data is already open
//   truck / van desk open to first list, save, print and confirm a 50-service TT / VT: the
//       menu's Orders button of the truck or van group up to the desk's prepared list, vs
//       its floor as above; a prepared ticket of 50 services saved, printed to PDF and
//       confirmed on Yes, vs the save unit, the print rows and the numbering update sent
//       without windows plus Qt writing the printed pages' texts
//
// Each figure is the median of several rounds.  Runs offscreen unless a display is asked for.

#include "app/DataRoutines.h"
#include "app/FormRegistry.h"
#include "app/MyMessages.h"
#include "app/Preview.h"
#include "app/PrintDialog.h"
#include "app/PrintPreview.h"
#include "app/PrintingWiring.h"
#include "app/RePrint.h"
#include "app/ReportPrinting.h"
#include "app/TicketTools.h"
#include "app/Utils.h"
#include "bench/DeskBench.h"
#include "bench/FirstPagePreview.h"
#include "desks/Registration.h"
#include "desks/delivery/FieldTransferDesk.h"
#include "desks/delivery/OrderDesk.h"
#include "desks/delivery/TruckTicket.h"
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
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <optional>

namespace {

using bench::Line;
using bench::Median;
using bench::MedianOf;
using bench::Settle;

/// A listed delivery ticket of `lines` lines of the demo's Northern Mud stock.
void MakeListedTicket(bench::TAdminSession& admin, int key, int lines)
{
    const std::string k = std::to_string(key);
    std::vector<std::string> sql;
    sql.push_back("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, "
                  "MUD_UNIQUENUM, MUD_NAME, CUST_UNIQUENUM, CUST_NAME, SALES_TYPE, TICKET_ID, JOBNO) VALUES (" + k +
                  ", 'DP', 'F', 'F', 'F', 1, 10, 'NORTHERN MUD LTD', 20, 'BOREAL OIL CORP', 'C', 'BENCH " + k + "', 0)");
    for (int i = 0; i < lines; ++i) {
        const int prod = 100 + i % 17;
        sql.push_back("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, PROD_UNIQUENUM, "
                      "PRODBUY_UNIQUENUM, MUD_UNIQUENUM, MUD_NAME, MUDSTOCK_UNIQUENUM, PROD_NAME, PROD_CODE, UNITWEIGHT, "
                      "WEIGHT, CREDITQUANTITY, CREDITALLOCATED) SELECT " + k + ", " + std::to_string(i + 1) +
                      ", 1, PROD_UNIQUENUM, PROD_UNIQUENUM, 10, 'NORTHERN MUD LTD', 10, PROD_NAME, PROD_CODE, "
                      "UNITWEIGHT, UNITWEIGHT, 1, 1 FROM INVENTORY WHERE PROD_UNIQUENUM = " + std::to_string(prod));
    }
    sql.push_back("UPDATE TICKETS SET TICKET_TYPE = 'DL', POSTED = 'P', TICKET_ID = 'P/L" + k + "' WHERE TICKET_UNIQUENUM = " + k);
    std::vector<const char*> texts;
    for (const std::string& s : sql) texts.push_back(s.c_str());
    admin.Execute(texts);
}

/// A prepared field transfer of `lines` lines from the demo's site 201 to its site 204.
void MakePreparedTransfer(bench::TAdminSession& admin, int key, int lines)
{
    const std::string k = std::to_string(key);
    std::vector<std::string> sql;
    sql.push_back("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, "
                  "MUD_UNIQUENUM, MUD_NAME, CUST_UNIQUENUM, CUST_NAME, OIL_UNIQUENUM, OIL_NAME, SALES_TYPE, "
                  "SOLDTOSITE_UNIQUENUM, SHIPTOSITE_UNIQUENUM, TICKET_ID) VALUES (" + k +
                  ", 'FP', 'F', 'F', 'F', 1, 10, 'NORTHERN MUD LTD', 20, 'BOREAL OIL CORP', 20, 'BOREAL OIL CORP', 'W', "
                  "201, 204, 'BFT" + k + "')");
    for (int i = 0; i < lines; ++i) {
        const int prod = 100 + i % 17;
        sql.push_back("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, PROD_UNIQUENUM, "
                      "PRODBUY_UNIQUENUM, MUD_UNIQUENUM, MUD_NAME, MUDSTOCK_UNIQUENUM, PROD_NAME, PROD_NAME_PURCHASED, "
                      "PROD_CODE, UNITWEIGHT, WEIGHT, DEBITQUANTITY, DEBITALLOCATED) SELECT " + k + ", " +
                      std::to_string(i + 1) + ", 1, PROD_UNIQUENUM, PROD_UNIQUENUM, 10, 'NORTHERN MUD LTD', 10, "
                      "PROD_NAME, PROD_NAME || ' " + std::to_string(i) + "', PROD_CODE, UNITWEIGHT, UNITWEIGHT, 1, 1 FROM "
                      "INVENTORY WHERE PROD_UNIQUENUM = " + std::to_string(prod));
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
    TMessageBoxRecorder& boxes = *run.Boxes;
    QTemporaryDir& work = run.Work;
    auto menu = bench::MenuAtWarehouse(admin);
    TFWarehousesMenu& m = *menu;
    TQVN_Session& s = QVN_Login();

    constexpr int kLines = 50, kFirst = 990001, kFtFirst = 991001;
    auto exec = [&admin](const QString& sql) {
        TThinClientDataSet e;
        e.Name = QStringLiteral("ThinExec");
        e.SetThinClientSocket(admin.Socket.get());
        e.ExecuteSQLText(sql);
    };

    // ---- a service desk (truck or van) open to first list; save, print and confirm ----
    auto serviceDesk = [&](const TServiceFamily& fam, const char* word, int firstKey, int service,
                           TColorSpeedButton* TFWarehousesMenu::*listButton) -> int {
    {
        auto deskMenu = bench::MenuAtWarehouse(admin);
        bench::TDeskShape shape;
        const std::vector<double> deskMs = bench::TimeDeskOpen<TFTruckTicket>(
            rounds, [&] { admin.AtFirstWarehouse(); }, [&] { (deskMenu.get()->*listButton)->Click(); }, nullptr, &shape);
        const double deskBase = bench::ListBaseline(
            admin, rounds,
            "SELECT * FROM D" + fam.Letter + "T_ORDERS (:HOUSE_UNIQUENUM, :TICKET_TYPE, :TICKET_UNIQUENUM, "
            ":TICKET_ID, :STARTDATE, :ENDDATE)",
            {1, fam.Prepared, "%%", "%%%", "01/01/00", "01/01/00"}, 100);
        bench::DeskOpenLine((QString(word) + " desk open to first list").toUtf8().constData(), deskMs, deskBase, shape,
                            rounds);
    }

    {
        std::vector<double> ttMs, ttBase;
        bench::TPrintFloor ttFloor;
        for (int r = 0; r < rounds; ++r) {
            const int key = firstKey + r;
            exec(QStringLiteral("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, HOUSE_UNIQUENUM, MUD_UNIQUENUM, "
                                      "CUST_UNIQUENUM, TICKET_ID, TICKET_NO, SALES_TYPE, ISSUEDATE) VALUES (%1, '%2', 1, "
                                      "10, 20, 'SRV %1', 0, 'M', CURRENT_DATE)")
                           .arg(key)
                           .arg(fam.Prepared));
            admin.AtFirstWarehouse();
            s.DeskModeCode = fam.Prepared;
            s.TtForExistingTicket = s.VtForExistingTicket = false;
            std::unique_ptr<TFBase> made(CreateDesk(fam.Prepared, nullptr));
            auto* desk = dynamic_cast<TFTruckTicket*>(made.get());
            if (!desk) return 1;
            desk->show();
            Settle();
            if (!desk->ThinOrders.Locate(QStringLiteral("TICKET_UNIQUENUM"), key, {})) {
                std::fprintf(stderr, "%s ticket %d not on the list\n", word, key);
                return 1;
            }
            desk->DBGridOrdersRODblClick();
            for (int i = 0; i < kLines; ++i)
                desk->Ticket.AddLine(1, service, QStringLiteral("SERVICE"), fam.Letter, QStringLiteral("HOURLY"),
                                     1 + i % 3, 125);
            desk->Ticket.ServicesChanged = true;
            // The user presses Print on an editor already on the screen.
            Settle();
            const QString pdf = work.filePath(QStringLiteral("srv-%1.pdf").arg(key));
            bench::PrintDialogsToFile(pdf);
            QTimer poll;
            poll.setInterval(0);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                TppPreview* p = TppPreview::ForReport(&desk->ppPLReport);
                if (!p || p->Viewer()->Busy() || p->Viewer()->PageCount() < 1) return;
                poll.stop();
                ttFloor.Texts = bench::PagesTexts(*p->Viewer()->Pages());
                QPointer<QWidget> form(p->Form());
                p->FBtnPrint->Click();
                if (form && form->isVisible()) form->close();
            });
            poll.start();
            boxes.SetAnswer(QStringLiteral("Yes"));
            QElapsedTimer t;
            t.start();
            {
                bench::TProfiledStep counted;
                desk->PrintTicketFrom(true);
            }
            ttMs.push_back(double(t.nsecsElapsed()) / 1e6);
            boxes.SetAnswer(QString());
            bench::PrintDialogsToFile({});
            Settle();
            const QString printed = QFile::exists(pdf) ? pdf : QVN_Login().LastReportFileName;
            ttFloor.Pages = qvn::pdf::PdfPageCount(printed);
        }
        // Without windows: the save unit, the print data and the warehouse, the numbering.
        for (int r = 0; r < rounds; ++r) {
            const int key = firstKey + 100 + r;
            exec(QStringLiteral("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, HOUSE_UNIQUENUM, MUD_UNIQUENUM, "
                                      "CUST_UNIQUENUM, TICKET_ID, TICKET_NO, SALES_TYPE, ISSUEDATE) VALUES (%1, '%2', 1, "
                                      "10, 20, 'SRV %1', 0, 'M', CURRENT_DATE)")
                           .arg(key)
                           .arg(fam.Prepared));
            QElapsedTimer t;
            t.start();
            QStringList save{QStringLiteral("UPDATE TICKETS SET TOTALPRICE = 12500 WHERE TICKET_UNIQUENUM = %1").arg(key),
                             QStringLiteral("DELETE FROM TICKETSERVICES WHERE TICKET_UNIQUENUM = %1").arg(key)};
            for (int i = 0; i < kLines; ++i)
                save << QStringLiteral("INSERT INTO TICKETSERVICES (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, "
                                       "SERV_UNIQUENUM, SERV_NAME, SERV_TYPE, SERV_QTY, SERV_PRICE, BILLING_METHOD, "
                                       "SERV_TOTAL) VALUES (%1, %2, 1, %3, 'SERVICE', '%4', 1, 125, 'HOURLY', 125)")
                            .arg(key)
                            .arg(i + 1)
                            .arg(service)
                            .arg(fam.Letter);
            exec(save.join(QStringLiteral(";\n")));
            TThinClientDataSet items;
            items.Name = QStringLiteral("ThinTicketPrintItems");
            items.SetThinClientSocket(admin.Socket.get());
            items.SetSQLText("SELECT * FROM " + fam.PrintItems + " (:TICKET_UNIQUENUM) ORDER BY TICKET_ENTRYNO");
            ThinOpen(&items, {key});
            ThinOpen(&admin.Dm->ThinWarehousesPost, {1});
            const int no = FieldInt(admin.Dm->ThinWarehousesPost, fam.Final + "CURNO") + 1;
            exec(QStringLiteral("UPDATE TICKETS SET TICKET_TYPE = '%4', TICKET_ID = '%4NT%1', JOBNO = %2, PRINTED = "
                                      "'T', TICKET_NO = %2 WHERE TICKET_UNIQUENUM = %3")
                           .arg(no, 6, 10, QLatin1Char('0'))
                           .arg(no)
                           .arg(key)
                           .arg(fam.Final));
            CommitRetain();
            ttBase.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        bench::PrintLine(("save, print and confirm a 50-service " + fam.Final).toUtf8().constData(), ttMs, MedianOf(ttBase),
                         ttFloor, work.filePath(QStringLiteral("srv-texts.pdf")), rounds);
    }
    return 0;
    };
    auto serviceDesks = [&]() -> int {
        if (int rc = serviceDesk(TServiceFamily::Truck(), "truck", kFirst + 200, 701, &TFWarehousesMenu::BtTTPL)) return rc;
        return serviceDesk(TServiceFamily::Van(), "van", kFirst + 400, 704, &TFWarehousesMenu::BtVTPL);
    };
    // ---- reprint list 20 tickets to PDF ----
    // `posted` holds transfers posted by the steps before; more are made and posted up to
    // twenty (of fifty lines up to fourteen, as those steps make them, then of ten).  Under
    // callgrind with --collect-atstart=no only the step named by `profiled` ("run" or
    // "render") is counted.
    const auto reprintList = [&](std::vector<int> posted, const QByteArray& profiled = {}) -> int {
        for (int key = kFtFirst + 200; posted.size() < 20; ++key) {
            MakePreparedTransfer(admin, key, posted.size() < 14 ? kLines : 10);
            TDM& dm = *admin.Dm;
            ThinOpen(&dm.ThinFinalPost, {key, "FT"});
            ThinOpen(&dm.ThinGetNextTicketNo, {1, 10, "FT", "T"});
            const std::string k = std::to_string(key);
            const std::string no = FieldText(dm.ThinGetNextTicketNo, "TICKET_NO").toStdString();
            const std::string id = FieldText(dm.ThinGetNextTicketNo, "TICKET_ID").toStdString();
            const std::string update = "UPDATE TICKETS SET PRINTED = 'T', TICKET_NO = " + no + ", TICKET_ID = '" + id +
                                       "' WHERE TICKET_UNIQUENUM = " + k;
            admin.Execute({update.c_str()});
            ThinOpen(&dm.ThinPost_FT, {key, "NORTHERN MUD LTD"});
            CommitRetain();
            posted.push_back(key);
        }
        // Tickets of a batch go straight to PDF files, as after the batch's first print dialog;
        // the desks measured afterwards print through their previews again.
        const auto printMode = qScopeGuard([&s, mode = s.TicketPrintMode, device = s.TicketDeviceType] {
            s.TicketPrintMode = mode;
            s.TicketDeviceType = device;
        });
        s.TicketPrintMode = 2;
        s.TicketDeviceType = QStringLiteral("PDFFile");
        const auto pdfCount = [&work] { return int(QDir(work.path(), QStringLiteral("*.PDF"), QDir::NoSort, QDir::Files).count()); };
        const int before = pdfCount();
        admin.AtFirstWarehouse();
        PrintMode = 1;
        PrepareReprintList();
        for (int key : posted) {
            TThinDataSet& list = FRePrint->ThinOrders;
            list.Append();
            list.FieldByName(QStringLiteral("HOUSE_UNIQUENUM"))->SetAsInteger(1);
            list.FieldByName(QStringLiteral("TICKET_UNIQUENUM"))->SetAsInteger(key);
            list.FieldByName(QStringLiteral("TICKET_TYPE"))->SetAsString(QStringLiteral("FT"));
            list.FieldByName(QStringLiteral("TICKET_ID"))->SetAsString(QString::number(key));
            list.Post();
        }
        QElapsedTimer runClock;
        runClock.start();
        {
            std::optional<bench::TProfiledStep> counted;
            if (profiled == "run") counted.emplace();
            FRePrint->BtPrintClick();
        }
        const double runMs = double(runClock.nsecsElapsed()) / 1e6;
        ClearReprintMode();
        const int runWritten = pdfCount() - before;
        // The same tickets rendered by one desk from data opened beforehand.
        double renderMs = 0, opensMs = 0;
        {
            s.DeskModeCode = QStringLiteral("FT");
            std::unique_ptr<TFBase> made(CreateDesk(QStringLiteral("FT"), nullptr));
            auto* desk = dynamic_cast<TFFieldTransferDesk*>(made.get());
            if (!desk) return 1;
            TDM& dm = *admin.Dm;
            PrintMode = 1;
            for (int key : posted) {
                s.CurrentTicketUniqueNum = key;
                s.CurrentMudUniqueNum = 10;
                QElapsedTimer opens;
                opens.start();
                ThinOpen(&dm.ThinMudCompanies, {1, "10", "%%"});
                ThinOpen(&dm.ThinRentalUnits, {1, "%", "T", key});
                ThinOpen(&dm.ThinAltWholeSalers, {10, 1});
                ThinOpen(&dm.ThinWholeSalers, {FieldInt(dm.ThinAltWholeSalers, "MUD_UNIQUENUM")});
                ThinOpen(&desk->ThinTicketHeader, {key});
                ThinOpen(&desk->ThinTicketItemsDanger, {key, "T"});
                ThinOpen(&desk->ThinTicketItemsNoDanger, {key, "T"});
                ThinOpen(&desk->ThinTicketItemsWT, {key});
                opensMs += double(opens.nsecsElapsed()) / 1e6;
                desk->ppFTReportStartFirstPass();
                dm.DSThinTicketCopies.SetDataSet(&PrintTicketCopies());
                QElapsedTimer t;
                t.start();
                std::optional<bench::TProfiledStep> counted;
                if (profiled == "render") counted.emplace();
                PrintTicket(FieldText(desk->ThinTicketHeader, "TICKET_ID"), "FIELD TRANSFER", "T", "F", desk->ppFTReport,
                            PrinterValues[pkFT]);
                renderMs += double(t.nsecsElapsed()) / 1e6;
            }
            ClearReprintMode();
        }
        std::printf("reprint run wrote %d PDF files of %d tickets\n", runWritten, int(posted.size()));
        // The render's own data opens stand outside its clock: the run makes them and more.
        std::printf("reprint render's data opens, outside its figure: %.2fms for %d tickets\n", opensMs,
                    int(posted.size()));
        Line("reprint list 20 tickets to PDF", runMs, renderMs, 2.0);
        return 0;
    };
    // "--reprint [run|render]": the reprint list's figure alone, on twenty transfers made
    // for it, counting the run or the render under callgrind (for a profiler's run).
    if (argc > 1 && QByteArray(argv[1]) == "--reprint") return reprintList({}, argc > 2 ? QByteArray(argv[2]) : QByteArray());
    // "--service-desks": the truck and van figures alone (for a profiler's run).
    if (argc > 1 && QByteArray(argv[1]) == "--service-desks") return serviceDesks();

    // ---- post and print 50-line DT ----
    // The rounds of the order desk's post and print from `firstKey` on; under callgrind with
    // --collect-atstart=no only the Print press is counted.
    std::vector<double> printMs;
    int written = 0;
    bench::TPrintFloor dtFloor;
    const auto printDt = [&](int n, int firstKey) -> int {
        for (int r = 0; r < n; ++r) {
            const int key = firstKey + r;
            MakeListedTicket(admin, key, kLines);
            admin.AtFirstWarehouse();
            const std::unique_ptr<TFOrderDesk> desk =
                bench::ShowDeskOnTicket<TFOrderDesk>(QStringLiteral("DL"), key, "listed ticket");
            if (!desk) return 1;
            desk->DBGridOrdersDblClick();
            const double pressMs =
                bench::PressPreviewPrint({&desk->ppDTReport, &desk->ppDTVReport},
                                         work.filePath(QStringLiteral("dt-%1.pdf").arg(key)),
                                         [&] { desk->BtPrintClick(); }, {.Counted = true, .Floor = &dtFloor});
            if (pressMs >= 0) {
                printMs.push_back(pressMs);
                ++written;
            }
        }
        std::printf("tickets printed to PDF: %d of %d\n", written, n);
        return 0;
    };
    // "--dt-print N": the order desk's post and print alone, N rounds (for a profiler's
    // run), the menu closed as in the full run.  QVN_BENCH_KEEP_PDF names a file to keep the
    // first round's PDF in (to compare the output of two builds).
    if (argc > 2 && QByteArray(argv[1]) == "--dt-print") {
        menu.reset();
        if (int rc = printDt(QByteArray(argv[2]).toInt(), kFirst)) return rc;
        std::printf("post and print 50-line DT: median %.2f ms over %zu rounds\n", MedianOf(printMs), printMs.size());
        bench::KeepPdf(work.filePath(QStringLiteral("dt-%1.pdf").arg(kFirst)));
        return 0;
    }

    // "--order-open N": the order desk's open alone, N rounds (for a profiler's run); so
    // "--ft-open N", "--truck-open N" and "--van-open N" for the other desks.
    if (argc > 2 && QByteArray(argv[1]).endsWith("-open")) {
        const QByteArray which = QByteArray(argv[1]).mid(2).chopped(5);
        const int n = QByteArray(argv[2]).toInt();
        const auto atFirst = [&] { admin.AtFirstWarehouse(); };
        std::vector<double> ms;
        if (which == "order") ms = bench::TimeDeskOpen<TFOrderDesk>(n, atFirst, [&] { m.BtDTPL->Click(); });
        else if (which == "ft") ms = bench::TimeDeskOpen<TFFieldTransferDesk>(n, atFirst, [&] { m.BTFTPL->Click(); });
        else if (which == "truck" || which == "van") {
            auto deskMenu = bench::MenuAtWarehouse(admin);
            TColorSpeedButton* button = which == "truck" ? deskMenu->BtTTPL : deskMenu->BtVTPL;
            ms = bench::TimeDeskOpen<TFTruckTicket>(n, atFirst, [&] { button->Click(); });
        } else {
            std::fprintf(stderr, "unknown desk: %s\n", argv[1]);
            return 1;
        }
        std::printf("%s desk open: median %.2f ms over %zu rounds\n", which.constData(), MedianOf(ms), ms.size());
        return 0;
    }

    // ---- desk open to first list ----
    int listed = 0;
    bench::TDeskShape shape;
    const std::vector<double> openMs = bench::TimeDeskOpen<TFOrderDesk>(
        rounds, [&] { admin.AtFirstWarehouse(); }, [&] { m.BtDTPL->Click(); }, &listed, &shape);
    const double openBase = bench::ListBaseline(
        admin, rounds,
        "SELECT * FROM DDT_ORDERS (:HOUSE_UNIQUENUM, :TICKET_TYPE, :TICKET_UNIQUENUM, :MUD_NAME, :PRINTED, "
        ":TICKET_ID, :STARTDATE, :ENDDATE)",
        {1, "DP", "%%", "%%", "%%", "%%", "11/30/99", "11/30/99"});
    std::printf("orders listed: %d (warehouse %d, filters '%s' '%s')\n", listed, s.CurrentHouseUniqueNum,
                qPrintable(s.ReprintMudFilter), qPrintable(s.ReprintPostedFilter));
    bench::DeskOpenLine("desk open to first list", openMs, openBase, shape, rounds);

    // ---- field transfer desk open to first list ----
    bench::TDeskShape ftShape;
    const std::vector<double> ftOpenMs = bench::TimeDeskOpen<TFFieldTransferDesk>(
        rounds, [&] { admin.AtFirstWarehouse(); }, [&] { m.BTFTPL->Click(); }, nullptr, &ftShape);
    const double ftOpenBase = bench::ListBaseline(
        admin, rounds,
        "SELECT * FROM DCT_ORDERS (:HOUSE_UNIQUENUM, :TICKET_TYPE, :TICKET_UNIQUENUM, :MUD_NAME, :PRINTED, "
        ":TICKET_ID, :STARTDATE, :ENDDATE)",
        {1, "FP", "%%", "%%", "%%", "%%", "11/30/99", "11/30/99"});
    bench::DeskOpenLine("field transfer desk open to first list", ftOpenMs, ftOpenBase, ftShape, rounds);
    menu.reset();

    if (int rc = printDt(rounds, kFirst)) return rc;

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
        ThinOpen(&dm.ThinFinalPost, {key, "DT"});
        CommitRetain();
        ThinOpen(&dm.ThinGetNextTicketNo, {1, 10, "DT", "T"});
        dm.ThinTickets.Edit();
        dm.ThinTickets.FieldByName(QStringLiteral("TICKET_NO"))->SetAsInteger(FieldInt(dm.ThinGetNextTicketNo, "TICKET_NO"));
        dm.ThinTickets.FieldByName(QStringLiteral("TICKET_ID"))->SetAsString(FieldText(dm.ThinGetNextTicketNo, "TICKET_ID"));
        dm.ThinTickets.Post();
        dm.ThinTickets.ApplyCachedUpdates(2);
        ThinOpen(&dm.ThinPost_DT, {key, "NORTHERN MUD LTD", 0});
        CommitRetain();
        ThinOpen(&dm.ThinTickets, {key});
        baseMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    bench::PrintLine("post and print 50-line DT", printMs, MedianOf(baseMs), dtFloor,
                     work.filePath(QStringLiteral("dt-texts.pdf")), rounds);

    // ---- post and print 50-line FT ----
    std::vector<double> ftPrintMs;
    int ftWritten = 0;
    bench::TPrintFloor ftFloor;
    for (int r = 0; r < rounds; ++r) {
        const int key = kFtFirst + r;
        MakePreparedTransfer(admin, key, kLines);
        admin.AtFirstWarehouse();
        const std::unique_ptr<TFFieldTransferDesk> desk =
            bench::ShowDeskOnTicket<TFFieldTransferDesk>(QStringLiteral("FP"), key, "transfer");
        if (!desk) return 1;
        desk->DBGridOrdersDblClick();
        const double pressMs = bench::PressPreviewPrint(
            {&desk->ppFTReport}, work.filePath(QStringLiteral("ft-%1.pdf").arg(key)), [&] { desk->BtPrintClick(); },
            {.Floor = &ftFloor});
        if (pressMs >= 0) {
            ftPrintMs.push_back(pressMs);

            ++ftWritten;
        }
    }
    std::printf("transfers printed to PDF: %d of %d\n", ftWritten, rounds);
    std::vector<double> ftBaseMs;
    for (int r = 0; r < rounds; ++r) {
        const int key = kFtFirst + 100 + r;
        MakePreparedTransfer(admin, key, kLines);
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
        ThinOpen(&dm.ThinFinalPost, {key, "FT"});
        CommitRetain();
        ThinOpen(&dm.ThinGetNextTicketNo, {1, 10, "FT", "T"});
        dm.ThinTickets.Edit();
        dm.ThinTickets.FieldByName(QStringLiteral("TICKET_NO"))->SetAsInteger(FieldInt(dm.ThinGetNextTicketNo, "TICKET_NO"));
        dm.ThinTickets.FieldByName(QStringLiteral("TICKET_ID"))->SetAsString(FieldText(dm.ThinGetNextTicketNo, "TICKET_ID"));
        dm.ThinTickets.Post();
        dm.ThinTickets.ApplyCachedUpdates(2);
        ThinOpen(&dm.ThinPost_FT, {key, "NORTHERN MUD LTD"});
        CommitRetain();
        ThinOpen(&dm.ThinTickets, {key});
        ThinOpen(&dm.ThinPost_FTT, {key, ""});
        CommitRetain();
        ftBaseMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    bench::PrintLine("post and print 50-line FT", ftPrintMs, MedianOf(ftBaseMs), ftFloor,
                     work.filePath(QStringLiteral("ft-texts.pdf")), rounds);

    // ---- reprint list 20 tickets to PDF ----
    std::vector<int> posted;
    for (int r = 0; r < rounds; ++r) posted.push_back(kFtFirst + r);
    for (int r = 0; r < rounds; ++r) posted.push_back(kFtFirst + 100 + r);
    if (int rc = reprintList(posted)) return rc;
    if (int rc = serviceDesks()) return rc;

    return 0;
}
