// Not a check: pictures of the well-site register on its three tabs, its rig sheet and map
// reports (as PDF), the original-LSD picker and the LSD correction window, for a person
// to look at.  Run by hand:
//   QVN_SHOTS=/tmp/shots test_masterdata --gtest_also_run_disabled_tests \
//     --gtest_filter='*SitesGallery*'

#include "MasterDataFixture.h"

#include "app/DM.h"
#include "app/FormRegistry.h"
#include "app/SideWindows.h"
#include "app/Utils.h"
#include "masterdata/CorrectLSD.h"
#include "masterdata/Sites.h"
#include "platform/report/Report.h"
#include "platform/ui/PageControl.h"
#include "statements/StatementRegistry.h"

#include <QApplication>
#include <QDir>
#include <QMimeData>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace qvn::report;

namespace {

// Fills two well sites and a ticket with sample values, then walks the register through its tabs
// and saves each view as a PNG and each report as a PDF. The order matters: the map has to be
// pasted and saved before its tab and report can show it, and the picker is photographed from a
// timer while it is open as a modal window. Few results are asserted, mostly that the wanted site
// can be found.
class SitesGalleryTest : public MasterDataTest {
protected:
    // Creates the folder on each call, so a caller can save into it at once. mkpath succeeds if
    // the folder is already there.
    static QString Dir()
    {
        const QString dir = qEnvironmentVariable("QVN_SHOTS", QStringLiteral("/tmp/shots"));
        QDir().mkpath(dir);
        return dir;
    }
    // Runs the event loop about 100 ms in ten short rounds before grabbing, so that layout,
    // painting and short timers have settled. Timers of the test fire in here as well, which the
    // picker code below has to allow for.
    static void Shoot(QWidget* w, const QString& name)
    {
        for (int i = 0; i < 10; ++i) {
            QApplication::processEvents();
            QThread::msleep(10);
        }
        w->grab().save(QDir(Dir()).filePath(name + ".png"));
    }
    // The preview factory is global and holds references to locals of the test, so it is cleared
    // before anything else is torn down.
    void TearDown() override
    {
        TppReport::PreviewFactory() = nullptr;
        MasterDataTest::TearDown();
    }
    // Side windows are closed and their events handled while the session is still logged on.
    void LogOff() override
    {
        CloseSideWindows();
        QCoreApplication::processEvents();
        MasterDataTest::LogOff();
    }
};

TEST_F(SitesGalleryTest, DISABLED_Windows)
{
    // The rows are deleted before they are inserted, so the run can be repeated on the same
    // database. Site 9302 is the original LSD of 9301, and ticket 99301 is there because a rig
    // sheet needs a ticket on its site.
    for (const char* sql : {
             "DELETE FROM TICKETS WHERE TICKET_UNIQUENUM IN (99301, 99302)",
             "DELETE FROM SITES WHERE SITE_UNIQUENUM IN (9301, 9302)",
             "INSERT INTO SITES (SITE_UNIQUENUM, HOUSE_UNIQUENUM, LSD, WELLNAME, RIG, CUST_UNIQUENUM, SITE_STATUS, "
             "WELLCOMPLETED, PURCHASEORDER, AFENUMBER, WORKORDERNUMBER, WELLNO, MUDMAN, MUDMANPHONE, ENGINEER, "
             "ENGINEERPHONE, ROADBAN, DATE_STARTED, DIRECTIONS, SAFETY_HAZARD, VAN_ID1, VAN_ID1_OUT, VAN_ID1_DTTICKET_ID, "
             "VAN_ID1_DTTICKET_DRIVER, HIBOY_ID1, HIBOY_ID1_OUT, NOSTAIRS, RAILS, FORKLIFT, DOLLYPADS, MSDSBOOK, VAN_HRS, "
             "TANDOM_HRS, SWAMPER_HRS, HOTSHOT_HRS, LOADING1, GELTYPE, MAINWHOLESALER, SECONDWHOLESALER, INVOICETO, "
             "ORIGSITE_UNIQUENUM) VALUES (9301, 1, '07-12-045-23W4/00', 'BOREAL LEDUC 7-12', 'ENSIGN 412', 20, 'T', 'F', "
             "'PO-4411', 'AFE-77', 'WO-19', '3', 'J. SMITH', '780-555-0101', 'K. LEE', '780-555-0199', 75, "
             "'2026-10-01', 'HWY 16 WEST 12 KM, NORTH ON RR 233 3 KM, EAST INTO LEASE', 'H2S ZONE: MONITOR AT GATE', "
             "'VAN 17', '2026-10-02', 'DT1044', 'R. DRIVER', 'HB 3', '2026-10-03', 2, 1, 'T', 'T', 'F', 4.5, 2, 1.5, "
             "0, 12.5, 'GOLD SEAL', 'PRAIRIE WHOLESALE', 'NORTHERN SUPPLY', 'BOREAL OIL CORP', 9302)",
             "INSERT INTO SITES (SITE_UNIQUENUM, HOUSE_UNIQUENUM, LSD, WELLNAME, RIG, CUST_UNIQUENUM, SITE_STATUS, "
             "WELLCOMPLETED) VALUES (9302, 1, '06-12-045-23W4', 'BOREAL LEDUC 6-12', 'ENSIGN 412', 20, 'T', 'F')",
             "INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, HOUSE_UNIQUENUM, MUD_UNIQUENUM, CUST_UNIQUENUM, "
             "CUST_NAME, SOLDTOSITE_UNIQUENUM, SHIPTOSITE_UNIQUENUM, ORIGSITE_UNIQUENUM, REF_TICKET_UNIQUENUM, TICKET_ID, "
             "SALES_TYPE) VALUES (99301, 'DP', 'F', 1, 10, 20, 'BOREAL OIL CORP', 9301, 9301, 9302, 0, 'DT99301', 'S')",
         })
        AsOwner(QLatin1String(sql));
    // Set before the form is built, so that it comes up with the link to the original LSD and an
    // unrestricted list.
    Session->ShowOrigLSDLink = true;
    Session->SiteLookupLSD = QStringLiteral("LSD #");
    auto sites = std::make_unique<TFSites>();
    sites->RegisterMode = true;
    sites->LocateSiteUniqueNum = 9301;
    sites->show();
    Shoot(sites.get(), "sites_lsd");
    sites->BtShowAllWarehousesClick();
    // Changing the scope can move the cursor, and the pictures are meant to show the filled-in
    // site.
    ASSERT_TRUE(Dm->ThinSitesAll.Locate("SITE_UNIQUENUM", 9301, {}));
    Shoot(sites.get(), "sites_lsd_all_warehouses");

    sites->PageControl->SetActivePage(sites->TabRigSheet);
    sites->PageControlChange();
    Shoot(sites.get(), "sites_rigsheet");

    QStringList pdfs;
    // Takes the place of the preview window: each report is written straight to a PDF under its
    // own name, and the paths are collected for the line printed at the end.
    TppReport::PreviewFactory() = [&](TppReport* r) {
        const QString pdf = QDir(Dir()).filePath(r->Name + ".pdf");
        r->PrintToPdf(pdf);
        pdfs << pdf;
    };
    sites->BtPrintClick();

    sites->PageControl->SetActivePage(sites->TabMap);
    sites->PageControlChange();
    // A small road map drawn in memory, so the run needs no picture file and no clipboard.
    QImage map(640, 420, QImage::Format_RGB32);
    map.fill(QColor(236, 230, 210));
    {
        QPainter p(&map);
        p.setPen(QPen(Qt::darkGray, 6));
        p.drawLine(0, 210, 640, 210);
        p.drawLine(320, 0, 320, 420);
        p.setPen(QPen(Qt::red, 4));
        p.drawRect(420, 60, 120, 90);
        p.setFont(QFont(QStringLiteral("Liberation Sans"), 18));
        p.drawText(430, 115, QStringLiteral("LEASE"));
        p.setPen(Qt::black);
        p.drawText(20, 200, QStringLiteral("HWY 16"));
        p.drawText(330, 400, QStringLiteral("RR 233"));
    }
    QMimeData data;
    data.setImageData(map);
    sites->PasteMap(&data);
    {
        // Saving the map asks for confirmation, which would otherwise wait for a person.
        TMessageBoxRecorder yes(QStringLiteral("Yes"));
        sites->BtLogoSaveClick();
    }
    // Reads the row again and reloads the tab, so the picture comes from the stored map and not
    // from the one just pasted.
    Dm->ThinSitesAll.ReopenKeepPosition();
    sites->PageControlChange();
    Shoot(sites.get(), "sites_map");
    sites->BtPrintClick();

    // The original-LSD picker as the link button opens it.
    sites->PageControl->SetActivePage(sites->TabPick);
    sites->PageControlChange();
    ASSERT_TRUE(Dm->ThinSitesAll.Locate("SITE_UNIQUENUM", 9301, {}));
    QTimer poll;
    poll.setInterval(10);
    bool shot = false;
    // The click below does not return until the picker is closed, so the picture is taken from
    // this timer inside the picker's own event loop. shot is set before Shoot, because Shoot
    // handles events and the timer fires again during it.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* orig = qobject_cast<TFOrigSites*>(QApplication::activeModalWidget());
        if (shot || !orig || !orig->isVisible()) return;
        shot = true;
        Shoot(orig, "origsites");
        orig->close();
    });
    poll.start();
    sites->BTOrigLSDClick();
    poll.stop();
    sites.reset();

    // The opener finds its window by class name, so the class is registered here by hand before
    // ShowCorrectLSDWindow is called.
    RegisterNamedWindow(ShowCorrectLSDClass, [](QWidget* owner) -> QWidget* { return new TFShowCorrectLSD(owner); });
    TThinClientDataSet list;
    list.SetThinClientSocket(Socket.get());
    list.SetSQLText(StatementText(QStringLiteral("ThinFindTicketAndType"), {}));  // a ticket list as a desk hands it
    ThinOpen(&list, {99301});
    ShowCorrectLSDWindow(nullptr, &list);
    // The global pointer is null if the opener made no window; the picture is then left out.
    if (FShowCorrectLSD) Shoot(FShowCorrectLSD.data(), "correctlsd");
    std::printf("reports: %s\n", qPrintable(pdfs.join(", ")));
}

}  // namespace
