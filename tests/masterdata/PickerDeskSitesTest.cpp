// The test desk's LSD buttons and print handler on the desks' roads: a field transfer's
// ship-from and ship-to sites, a linked warehouse's site copied on the way, closes that
// change nothing, and a reprint from the transaction window printed by the desk.

#include "PickerDesk.h"
#include "TicketChains.h"

#include "app/DM.h"
#include "app/SideWindows.h"
#include "app/Utils.h"
#include "masterdata/CorrectLSD.h"
#include "masterdata/Registration.h"
#include "masterdata/ShowDeleted.h"
#include "masterdata/ShowTrans.h"
#include "masterdata/Sites.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/FormHooks.h"
#include "statements/StatementRegistry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Plays a user at the test desk: a button click opens a modal window, and the test then reads what
// the desk and the session kept. A click does not return while the site picker is up, so the
// test's own steps run from a timer inside that click and work on the site list in DM, which the
// picker shares. Sites are written straight to the database before the click, and the desk's
// values are compared with rows read back afterwards. The last two tests go through the side
// windows instead, which must be closed and deleted before the desk or ticket list they were given
// goes away.
class PickerDeskSitesTest : public TicketChainTest {
protected:
    void SetUp() override
    {
        TicketChainTest::SetUp();
        // Both are cleared before the desk exists, so the first click starts with no ship-to pick
        // under way and no customer picked.
        Session->ShipToSiteMode = false;
        Session->PickedCustUniqueNum = 0;
        desk = std::make_unique<TFPickerDesk>();
        desk->show();
        // ClickWhilePicking expects the picker at this same point, so the two positions change
        // together.
        SetFormPosition(desk.get(), 140, 60);
    }
    void LogOff() override
    {
        // The desk goes while the session is still logged on. A test that has already reset it
        // loses nothing, as resetting an empty pointer does nothing.
        desk.reset();
        TicketChainTest::LogOff();
    }
    /// Clicks an LSD button; once the site picker is up, `act` runs on it.
    void ClickWhilePicking(TColorSpeedButton* button, const std::function<void(TFSites&)>& act)
    {
        // Captured by reference in the timer's lambda. That holds because poll is declared later
        // and so is destroyed first.
        bool acted = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* sites = qobject_cast<TFSites*>(QApplication::activeModalWidget());
            // Ticks before the picker is shown end here; the cast also gives null when some other
            // modal window is on top.
            if (acted || !sites || !sites->isVisible()) return;
            // Set before act runs: act may open an event loop of its own, where the timer would
            // fire again and start a second pick.
            acted = true;
            EXPECT_EQ(FormPosition(sites), QPoint(140, 60));  // over the caller
            act(*sites);
            // A successful pick has closed the picker already. One still open, after a refused
            // pick or a failed assertion, would keep Click() from returning.
            if (sites->isVisible()) sites->close();
        });
        // Has to run before the click, which stays in the picker's event loop until the picker
        // closes.
        poll.start();
        button->Click();
        EXPECT_TRUE(acted);
    }
    static QStringList Listed()
    {
        // Walks the picker's own dataset and leaves its cursor at the end, so a pick afterwards
        // has to locate its row again, as PickLsd does.
        QStringList out;
        TDataSet& list = DM->ThinSitesAll;
        for (list.First(); !list.Eof(); list.Next()) out << FieldText(list, "LSD").trimmed();
        return out;
    }
    // Puts the shared list's cursor on the LSD, then double-clicks the current row. If the LSD is
    // not listed, the assertion leaves only this helper: nothing is picked and the caller's next
    // line still runs.
    static void PickLsd(TFSites& sites, const QString& lsd)
    {
        ASSERT_TRUE(DM->ThinSitesAll.Locate(QStringLiteral("LSD"), lsd, {})) << lsd.toStdString();
        sites.DBGridWellsitesDblClick();
    }
    void AddSite(int key, int house, const QString& lsd, int cust, const char* status = "T")
    {
        // Clears both the key and the LSD at warehouses 1 and 2, so the insert meets no leftover
        // from an earlier run.
        Exec(QStringLiteral("DELETE FROM SITES WHERE SITE_UNIQUENUM = %1 OR (HOUSE_UNIQUENUM IN (1, 2) AND LSD = '%2')")
                 .arg(key)
                 .arg(lsd));
        // The key also makes the names: 9202 is stored with WELL 9202 and RIG 9202, which lets a
        // test tell whose data the desk took.
        Exec(QStringLiteral("INSERT INTO SITES (SITE_UNIQUENUM, HOUSE_UNIQUENUM, LSD, WELLNAME, RIG, CUST_UNIQUENUM, "
                            "SITE_STATUS, WELLCOMPLETED) VALUES (%1, %2, '%3', 'WELL %1', 'RIG %1', %4, '%5', 'F')")
                 .arg(key)
                 .arg(house)
                 .arg(lsd)
                 .arg(cust)
                 .arg(QLatin1String(status)));
    }
    std::unique_ptr<TFPickerDesk> desk;
};

TEST_F(PickerDeskSitesTest, FieldTransferShipsFromAnActiveSiteToAnotherOfTheSameCustomer)
{
    // Three sites, each for one rule: 9201 is inactive, 9202 can be picked, and 9203 is active but
    // belongs to customer 21 instead of 20.
    AddSite(9201, 1, "09-01-201-01W4", 20, "F");
    AddSite(9202, 1, "09-02-201-01W4", 20);
    AddSite(9203, 1, "09-03-201-01W4", 21);
    desk->FieldTransfer = true;

    ClickWhilePicking(desk->BtSoldToLsd, [](TFSites& s) {
        EXPECT_TRUE(s.ShipFromMode);
        EXPECT_FALSE(s.BtShowAllLSD->isVisible());
        const QStringList listed = Listed();
        EXPECT_FALSE(listed.contains("09-01-201-01W4")) << "inactive";
        // The ship-from list is not narrowed by customer, so 9203 shows here although it must be
        // missing from the ship-to list below.
        EXPECT_TRUE(listed.contains("09-03-201-01W4"));
        PickLsd(s, "09-02-201-01W4");
    });
    EXPECT_EQ(desk->BtSoldToLsd->Caption(), "09-02-201-01W4");
    EXPECT_EQ(desk->SoldTo.SiteUniqueNum, 9202);
    EXPECT_EQ(desk->SoldTo.CustUniqueNum, 20);
    EXPECT_EQ(desk->SoldTo.Rig, "RIG 9202");

    // The ship-from pick set customer 20, and the ship-to list now follows it.
    ClickWhilePicking(desk->BtShipToLsd, [](TFSites& s) {
        EXPECT_FALSE(s.BtSameCust->isVisible());
        const QStringList listed = Listed();
        EXPECT_TRUE(listed.contains("04-12-051-25W4"));
        EXPECT_FALSE(listed.contains("09-03-201-01W4")) << "another customer's";
        TMessageBoxRecorder boxes;
        // Picking the ship-from site again is refused with a message and leaves the picker open,
        // so a second pick can follow in the same click.
        PickLsd(s, "09-02-201-01W4");
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, "Ship to Site can not be the same as Ship from Site");
        ASSERT_TRUE(s.isVisible());
        PickLsd(s, "04-12-051-25W4");
    });
    EXPECT_FALSE(Session->ShipToSiteMode);
    EXPECT_EQ(desk->BtShipToLsd->Caption(), "04-12-051-25W4");
    const QStringList shipTo =
        Rows("SELECT SITE_UNIQUENUM, WELLNAME FROM SITES WHERE HOUSE_UNIQUENUM = 1 AND LSD = '04-12-051-25W4'");
    // The site's key is not fixed by this test, so it is read by LSD. Rows joins columns with '|',
    // and the desk's key and well name are joined the same way to compare.
    ASSERT_EQ(shipTo.size(), 1);
    EXPECT_EQ(QString::number(desk->ShipTo.SiteUniqueNum) + '|' + desk->ShipTo.WellName, shipTo[0]);
    EXPECT_EQ(desk->BtSoldToLsd->Caption(), "09-02-201-01W4");

    // Closed without a pick (the close box, Escape's way): both sites stay.
    for (TColorSpeedButton* b : {desk->BtSoldToLsd, desk->BtShipToLsd})
        ClickWhilePicking(b, [](TFSites& s) { s.close(); });
    EXPECT_EQ(desk->BtSoldToLsd->Caption(), "09-02-201-01W4");
    EXPECT_EQ(desk->BtShipToLsd->Caption(), "04-12-051-25W4");
    EXPECT_EQ(QString::number(desk->ShipTo.SiteUniqueNum), shipTo[0].section('|', 0, 0));
}

TEST_F(PickerDeskSitesTest, LinkedWarehousesSiteComesToTheDeskAsTheCopy)
{
    // The site exists at warehouse 2 only, so a row at warehouse 1 afterwards can only be the
    // copy.
    AddSite(9211, 2, "09-11-211-02W5", 22);
    Exec("DELETE FROM SITES WHERE HOUSE_UNIQUENUM = 1 AND LSD = '09-11-211-02W5'");
    TMessageBoxRecorder boxes("Yes");
    ClickWhilePicking(desk->BtSoldToLsd, [](TFSites& s) {
        // The list must first be widened beyond the desk's own warehouse, or PickLsd would not
        // find the site.
        s.BtShowAllWarehousesClick();
        PickLsd(s, "09-11-211-02W5");
    });
    const QStringList copy =
        Rows("SELECT SITE_UNIQUENUM FROM SITES WHERE HOUSE_UNIQUENUM = 1 AND LSD = '09-11-211-02W5'");
    ASSERT_EQ(copy.size(), 1);
    // The desk must hold the copy's new key, not 9211, while customer 22 comes over unchanged.
    EXPECT_EQ(QString::number(desk->SoldTo.SiteUniqueNum), copy[0]);
    EXPECT_EQ(desk->SoldTo.CustUniqueNum, 22);
    EXPECT_EQ(desk->BtSoldToLsd->Caption(), "09-11-211-02W5");
    ASSERT_FALSE(boxes.Calls().empty());
    EXPECT_EQ(boxes.Calls()[0].Text, "Copy LSD 09-11-211-02W5\rto Warehouse:  NISKU WAREHOUSE ?");
}

TEST_F(PickerDeskSitesTest, ReprintFromTheTransactionWindowIsPrintedByTheDesk)
{
    RegisterMasterDataLayer();
    desk->RegisterPrintHandler(QStringLiteral("DT"));
    const int dt = MakeTicket("DT");
    // Deliberately not the ticket's warehouse or key: the print must switch the session to 1 and
    // dt, and afterwards 2 and 77 must be back.
    Session->CurrentHouseUniqueNum = 2;
    Session->CurrentTicketUniqueNum = 77;
    ShowTransactionTicketsWindow(desk.get(), nullptr);
    auto* window = qobject_cast<TFShowTrans*>(FShowTrans.data());
    ASSERT_NE(window, nullptr);
    // Reopens the window's list on the new ticket, so the double click below reprints that one.
    ASSERT_TRUE(ThinOpen(&window->ThinTrans, {dt}));
    window->DBGridReprintDblClick();
    ASSERT_EQ(desk->Printed.size(), 1u);
    const TFPickerDesk::TPrinted& p = desk->Printed[0];
    EXPECT_EQ(p.Row.TicketUniqueNum, dt);
    EXPECT_EQ(p.Row.TicketType, "DT");
    EXPECT_EQ(p.Row.TicketId, QStringLiteral("CH%1").arg(dt));
    EXPECT_EQ(p.SessionHouse, 1);  // printed at the ticket's warehouse
    EXPECT_EQ(p.SessionTicket, dt);
    EXPECT_TRUE(p.FromTransactions);
    EXPECT_EQ(Session->CurrentHouseUniqueNum, 2);
    EXPECT_EQ(Session->CurrentTicketUniqueNum, 77);
    CloseSideWindows();
    // Runs pending deferred deletions now, so the window is gone before the desk it was opened
    // from.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    desk.reset();  // the desk takes its registration with it
    EXPECT_FALSE(TicketPrintHandler(QStringLiteral("DT")));
}

TEST_F(PickerDeskSitesTest, WhatTheDemoClerkMayDoWithAPostedTicket)
{
    // The demo's clerk is warehouse staff who may void tickets and edit well sites, but no
    // sub-admin: he voids and reprints chains, but neither corrects LSDs nor undeletes.
    desk.reset();
    ASSERT_NO_FATAL_FAILURE(Login("CLERK"));
    AtWarehouse(1, "NISKU WAREHOUSE");
    Session->RightsBlock.Set(urWarehouseStaff, true);  // his WAREHOUSE_USERS row at Nisku, as the menu reads it
    RegisterMasterDataLayer();
    // A DT ticket with a CT made against it, so there is a chain to void and reprint.
    const int dt = MakeTicket("DT");
    MakeTicket("CT", dt);
    TThinClientDataSet list;
    list.SetThinClientSocket(Socket.get());
    list.SetSQLText(StatementText(QStringLiteral("ThinFindTicketAndType"), {}));  // a ticket list as a desk hands it
    ASSERT_TRUE(ThinOpen(&list, {1001}));  // a demo ticket

    ShowCorrectLSDWindow(nullptr, &list);
    // Lets events queued by opening the window run before its state is read.
    QCoreApplication::processEvents();
    auto* correct = qobject_cast<TFShowCorrectLSD*>(FShowCorrectLSD.data());
    ASSERT_NE(correct, nullptr);
    EXPECT_FALSE(correct->Correctable());
    EXPECT_EQ(correct->windowTitle(),
              "Ticket " + Rows("SELECT TICKET_ID FROM TICKETS WHERE TICKET_UNIQUENUM = 1001").value(0) + " LSD Info");
    EXPECT_FALSE(correct->BtPost->isVisible());

    ShowTransactionTicketsWindow(nullptr, &list);
    auto* trans = qobject_cast<TFShowTrans*>(FShowTrans.data());
    ASSERT_NE(trans, nullptr);
    // The window was handed demo ticket 1001; its list is moved to the chain made above before the
    // buttons are judged.
    ASSERT_TRUE(ThinOpen(&trans->ThinTrans, {dt}));
    EXPECT_TRUE(trans->BtVoid->isVisible());
    EXPECT_TRUE(trans->BTRePrintAll->isVisible());

    ShowDeletedTicketsWindow(nullptr, &list, QStringLiteral("DT"));
    auto* deleted = qobject_cast<TFShowDeleted*>(FShowDeleted.data());
    ASSERT_NE(deleted, nullptr);
    EXPECT_FALSE(deleted->BtUndelete->isVisible());
    // The windows were given list, a local of this test, so they are closed and deleted before it
    // goes out of scope.
    CloseSideWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
