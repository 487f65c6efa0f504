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

#include "app/DataRoutines.h"
#include "app/FormRegistry.h"
#include "app/MyMessages.h"
#include "app/Preview.h"
#include "app/PrintDialog.h"
#include "app/PrintPreview.h"
#include "app/PrintingWiring.h"
#include "app/Utils.h"
#include "bench/BenchCommon.h"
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

void Settle(int loops = 5)
{
    for (int i = 0; i < loops; ++i) QApplication::processEvents();
}

double MedianOf(std::vector<double> ms)
{
    if (ms.empty()) return 0;
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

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
    bench::OffscreenByDefault();
    QApplication app(argc, argv);
    const int rounds = 7;

    const QString volumeFile = bench::KeptVolumeDatabase("20000:100000");
    if (volumeFile.isEmpty()) return 1;
    QTemporaryDir work;
    const QString copy = work.filePath(QStringLiteral("volume.fdb"));
    QFile::copy(volumeFile, copy);
    QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    TestServer server(TestServer::Options{{}, false, copy});
    if (!server.IsRunning()) {
        std::fprintf(stderr, "thinserver did not start: %s\n", qPrintable(server.Error()));
        return 1;
    }
    SetSettingsFile(work.filePath(QStringLiteral("qvn.ini")));
    WriteRegistryString(QStringLiteral("ZandorTicketsPath"), work.path());
    bench::TAdminSession admin(server);
    if (!admin.Ok) return 1;
    TMessageBoxRecorder boxes;
    ClearFormRegistries();
    RegisterMasterDataLayer();
    RegisterMenuLayer();
    RegisterDeskLayer();
    InstallReportWindows();
    InstallPrintingHooks();
    TppPrintDialog::InstalledPrinters() = [] { return QStringList(); };

    auto menu = std::make_unique<TFWarehousesMenu>();
    TFWarehousesMenu& m = *menu;
    m.resize(1100, 700);
    m.show();
    Settle();
    if (admin.Dm->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 1, {})) m.GridWarehousesRowChanged();
    m.GridWarehousesDblClick();
    Settle();
    admin.AtFirstWarehouse();
    UpdateSessionVars();
    TQVN_Session& s = QVN_Login();
    s.ReprintMudFilter = s.ReprintPostedFilter = QStringLiteral("%%");

    // ---- credit desk open to first list ----
    std::vector<double> openMs;
    int listed = 0;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* desk = qobject_cast<TFCreditDesk*>(QApplication::activeModalWidget());
            if (!desk || !desk->isVisible() || !desk->ThinOrders.Active()) return;
            poll.stop();
            openMs.push_back(double(t.nsecsElapsed()) / 1e6);
            listed = desk->ThinOrders.RecordCount();
            desk->close();
        });
        poll.start();
        admin.AtFirstWarehouse();
        t.start();
        m.BtCTPL->Click();
        Settle();
    }
    const double openBase = Median(rounds, [&] {
        TThinClientDataSet list;
        list.Name = QStringLiteral("ThinOrders");
        list.SetThinClientSocket(admin.Socket.get());
        list.SetSQLText("SELECT * FROM DCT_ORDERS (:HOUSE_UNIQUENUM, :TICKET_TYPE, :TICKET_UNIQUENUM, :MUD_NAME, :PRINTED, "
                        ":TICKET_ID, :STARTDATE, :ENDDATE)");
        list.RowsToReturn = -1;
        ThinOpen(&list, {1, "CP", "%%", "%%", "%%", "%%", "11/30/99", "11/30/99"});
    });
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
        s.DeskModeCode = QStringLiteral("CL");
        std::unique_ptr<TFBase> made(CreateDesk(QStringLiteral("CL"), nullptr));
        auto* desk = dynamic_cast<TFCreditDesk*>(made.get());
        if (!desk) return 1;
        desk->show();
        Settle();
        if (!desk->ThinOrders.Locate(QStringLiteral("TICKET_UNIQUENUM"), key, {})) {
            std::fprintf(stderr, "listed credit %d not on the list\n", key);
            return 1;
        }
        desk->DBGridOrdersDblClick();
        const QString pdf = work.filePath(QStringLiteral("ct-%1.pdf").arg(key));
        TppPrintDialog::SetExecuteHook([pdf](TppPrintDialog& d) {
            d.cbxPrintToFile->setChecked(true);
            d.cbxPrintToFileClick();
            d.edtPrintToFileName->setText(pdf);
            d.btnOKClick();
        });
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (qvn::report::TppReport* report : {&desk->ppCTReport}) {
                TppPreview* p = TppPreview::ForReport(report);
                if (!p || p->Viewer()->Busy() || p->Viewer()->PageCount() < 1) continue;
                poll.stop();
                QElapsedTimer t;
                t.start();
                QPointer<QWidget> form(p->Form());
                p->FBtnPrint->Click();
                if (QFile::exists(pdf)) {
                    printMs.push_back(double(t.nsecsElapsed()) / 1e6);
                    ++written;
                }
                if (form && form->isVisible()) form->close();
                return;
            }
        });
        poll.start();
        desk->BtPrintClick();
        Settle();
        TppPrintDialog::SetExecuteHook(nullptr);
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
    admin.End();
    return 0;
}
