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

    // ---- desk open to first list ----
    std::vector<double> openMs;
    int listed = 0;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* desk = qobject_cast<TFTransferDesk*>(QApplication::activeModalWidget());
            if (!desk || !desk->isVisible() || !desk->ThinOrders.Active()) return;
            poll.stop();
            openMs.push_back(double(t.nsecsElapsed()) / 1e6);
            listed = desk->ThinOrders.RecordCount();
            desk->close();
        });
        poll.start();
        admin.AtFirstWarehouse();
        t.start();
        m.BtSTPL->Click();
        Settle();
    }
    const double openBase = Median(rounds, [&] {
        TThinClientDataSet list;
        list.Name = QStringLiteral("ThinOrders");
        list.SetThinClientSocket(admin.Socket.get());
        list.SetSQLText("SELECT * FROM DST_ORDERS (:HOUSE_UNIQUENUM, :TICKET_TYPE, :TICKET_UNIQUENUM, :MUD_NAME, :PRINTED, "
                        ":TICKET_ID, :STARTDATE, :ENDDATE)");
        list.RowsToReturn = -1;
        ThinOpen(&list, {1, "SP", "%%", "%%", "%%", "%%", "11/30/99", "11/30/99"});
    });
    std::printf("transfers listed: %d\n", listed);
    Line("desk open to first list", MedianOf(openMs), openBase, 1.5);
    menu.reset();

    // ---- post and print 50-line ST ----
    constexpr int kLines = 50, kFirst = 980001;
    std::vector<double> printMs;
    int written = 0;
    for (int r = 0; r < rounds; ++r) {
        const int key = kFirst + r;
        MakePickList(admin, key, kLines);
        admin.AtFirstWarehouse();
        s.DeskModeCode = QStringLiteral("SL");
        std::unique_ptr<TFBase> made(CreateDesk(QStringLiteral("SL"), nullptr));
        auto* desk = dynamic_cast<TFTransferDesk*>(made.get());
        if (!desk) return 1;
        desk->show();
        Settle();
        if (!desk->ThinOrders.Locate(QStringLiteral("TICKET_UNIQUENUM"), key, {})) {
            std::fprintf(stderr, "pick list %d not on the list\n", key);
            return 1;
        }
        s.CurrentMudUniqueNum = 10;
        desk->DBGridOrdersDblClick();
        const QString pdf = work.filePath(QStringLiteral("st-%1.pdf").arg(key));
        TppPrintDialog::SetExecuteHook([pdf](TppPrintDialog& d) {
            d.cbxPrintToFile->setChecked(true);
            d.cbxPrintToFileClick();
            d.edtPrintToFileName->setText(pdf);
            d.btnOKClick();
        });
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            TppPreview* p = TppPreview::ForReport(&desk->ppDTReport);
            if (!p || p->Viewer()->Busy() || p->Viewer()->PageCount() < 1) return;
            poll.stop();
            QElapsedTimer t;
            t.start();
            QPointer<QWidget> form(p->Form());
            p->FBtnPrint->Click();
            if (QFile::exists(pdf) || QFile::exists(s.LastReportFileName)) {
                printMs.push_back(double(t.nsecsElapsed()) / 1e6);
                ++written;
            }
            if (form && form->isVisible()) form->close();
        });
        poll.start();
        desk->BtPrintClick();
        Settle();
        TppPrintDialog::SetExecuteHook(nullptr);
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
    Line("post and print 50-line ST", MedianOf(printMs), MedianOf(baseMs), 1.5);
    admin.End();
    return 0;
}
