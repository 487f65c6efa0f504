// The LSD correction side window: who may correct which ticket, the sold-to and ship-to
// picks through the site picker, the follow-ups over the referencing tickets sent with the
// ticket's own change in one transaction, and every close other than Post discarding the
// edits of the shared ticket dataset.

#include "MasterDataFixture.h"
#include "app/DM.h"
#include "app/FormRegistry.h"
#include "app/SideWindows.h"
#include "masterdata/CorrectLSD.h"
#include "masterdata/Sites.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/ui/ColorSpeedButton.h"
#include "statements/StatementRegistry.h"

#include <QApplication>
#include <QGroupBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Drives the LSD correction window and compares two views of a ticket: the edits pending in the
// shared Dm->ThinTickets dataset and the rows that Rows reads from the database. SetUp seeds three
// sites and three tickets anew, Open hands the window a list holding one ticket, and PickSite
// answers the site picker that a click on a site button opens. A pick leaves its change pending
// until Post sends it or a close drops it. Windows have to be closed before the login ends, so
// LogOff does that ahead of the base class.
class CorrectLSDTest : public MasterDataTest {
protected:
    void SetUp() override
    {
        MasterDataTest::SetUp();
        // Open casts the window it gets to TFShowCorrectLSD, so the factory registered under this
        // class name has to build that very type.
        RegisterNamedWindow(ShowCorrectLSDClass, [](QWidget* owner) -> QWidget* { return new TFShowCorrectLSD(owner); });
        // The deletes come first so that rows of an earlier run cannot collide with the inserts.
        // Sites 9101 and 9102 belong to customer 20 and 9103 to customer 21, which gives the tests
        // one acceptable and one refused choice for ticket 99101. Key 99109 lies in the deleted
        // range and is not inserted again, so it is certain to be unknown.
        for (const char* sql : {
                 "DELETE FROM TICKETS WHERE TICKET_UNIQUENUM BETWEEN 99101 AND 99109",
                 "DELETE FROM SITES WHERE SITE_UNIQUENUM BETWEEN 9101 AND 9109",
                 "INSERT INTO SITES (SITE_UNIQUENUM, HOUSE_UNIQUENUM, LSD, WELLNAME, RIG, CUST_UNIQUENUM, SITE_STATUS, "
                 "WELLCOMPLETED) VALUES (9101, 1, '91-01-001-01W4', 'OLD WELL', 'OLD RIG', 20, 'T', 'F')",
                 "INSERT INTO SITES (SITE_UNIQUENUM, HOUSE_UNIQUENUM, LSD, WELLNAME, RIG, CUST_UNIQUENUM, SITE_STATUS, "
                 "WELLCOMPLETED, PURCHASEORDER) VALUES (9102, 1, '91-02-001-01W4', 'NEW WELL', 'NEW RIG', 20, 'T', 'F', "
                 "'PO-NEW')",
                 "INSERT INTO SITES (SITE_UNIQUENUM, HOUSE_UNIQUENUM, LSD, WELLNAME, RIG, CUST_UNIQUENUM, SITE_STATUS, "
                 "WELLCOMPLETED) VALUES (9103, 1, '91-03-001-01W4', 'OTHER WELL', 'OTHER RIG', 21, 'T', 'F')",
                 "INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, HOUSE_UNIQUENUM, MUD_UNIQUENUM, "
                 "CUST_UNIQUENUM, CUST_NAME, SOLDTOSITE_UNIQUENUM, SHIPTOSITE_UNIQUENUM, ORIGSITE_UNIQUENUM, "
                 "REF_TICKET_UNIQUENUM, TICKET_ID, SALES_TYPE) VALUES (99101, 'DP', 'F', 1, 10, 20, 'BOREAL OIL CORP', "
                 "9101, 9101, 9101, 0, 'DT99101', 'S')",
                 // a referencing ticket whose original site is its sold-to site: it follows
                 "INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, HOUSE_UNIQUENUM, MUD_UNIQUENUM, "
                 "CUST_UNIQUENUM, SOLDTOSITE_UNIQUENUM, SHIPTOSITE_UNIQUENUM, ORIGSITE_UNIQUENUM, REF_TICKET_UNIQUENUM, "
                 "TICKET_ID) VALUES (99102, 'DP', 'F', 1, 10, 20, 9101, 9101, 9101, 99101, 'DT99102')",
                 // one whose original site differs: it keeps it
                 "INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, HOUSE_UNIQUENUM, MUD_UNIQUENUM, "
                 "CUST_UNIQUENUM, SOLDTOSITE_UNIQUENUM, SHIPTOSITE_UNIQUENUM, ORIGSITE_UNIQUENUM, REF_TICKET_UNIQUENUM, "
                 "TICKET_ID) VALUES (99103, 'DP', 'F', 1, 10, 20, 9101, 9101, 201, 99101, 'DT99103')"})
            AsOwner(QLatin1String(sql));
        Session->UseUSACounties = false;
    }
    void LogOff() override
    {
        // Closed and its events handled while the connection still stands; the base class ends the
        // login afterwards.
        CloseSideWindows();
        QCoreApplication::processEvents();
        MasterDataTest::LogOff();
    }
    /// Opens the window as a desk does, on a list holding the ticket.
    TFShowCorrectLSD* Open(int ticket)
    {
        // Kept in a member because the window is handed a bare pointer to this list and stays open
        // after Open returns.
        list = std::make_unique<TThinClientDataSet>();
        list->SetThinClientSocket(Socket.get());
        list->SetSQLText(StatementText(QStringLiteral("ThinFindTicketAndType"), {}));  // a ticket list as a desk hands it
        ThinOpen(list.get(), {ticket});
        ShowCorrectLSDWindow(nullptr, list.get());
        QCoreApplication::processEvents();
        // Null when there is no window left or it is of another type, so callers check the result
        // before using it.
        return qobject_cast<TFShowCorrectLSD*>(FShowCorrectLSD.data());
    }
    /// Runs `click` while answering the site picker with the site of that key.
    void PickSite(const std::function<void()>& click, int site)
    {
        // The click does not return while the modal picker is open, so the answer has to come from
        // a timer that fires inside the picker's own event loop. This flag limits the answer to
        // one picker and tells afterwards whether one appeared.
        bool seen = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // A null cast means that no picker is up yet or that another modal window is in front;
            // the tick then does nothing and the next one, 5 ms later, looks again.
            auto* sites = qobject_cast<TFSites*>(QApplication::activeModalWidget());
            if (seen || !sites || !sites->isVisible()) return;
            // Set before the picker is touched, so a tick arriving during one of the calls below
            // returns at once.
            seen = true;
            EXPECT_TRUE(Session->CorrectingLSD);
            sites->BtShowAllSitesClick();
            // Site 0 skips the search and so stands for closing without a pick. A key that is not
            // found ends the same way.
            if (site && Dm->ThinSitesAll.Locate("SITE_UNIQUENUM", site, {})) sites->DBGridWellsitesDblClick();
            // A picker left open would keep click() from returning and hang the test.
            if (sites->isVisible()) sites->close();
        });
        poll.start();
        click();
        EXPECT_TRUE(seen);
        // The flag holds just for the time of the pick: true inside the picker, false again once
        // the click has returned, with or without a site chosen.
        EXPECT_FALSE(Session->CorrectingLSD);
    }
    std::unique_ptr<TThinClientDataSet> list;
};

TEST_F(CorrectLSDTest, PostCarriesTheNewSiteToTheReferencingTicketsInOneTransaction)
{
    REQUIRE_KIND(TRoadKind::Superuser, "correcting a posted ticket's LSD needs warehouse staff with Sub Admin and Correct Posted Ticket LSD's");
    TFShowCorrectLSD* w = Open(99101);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Ticket DT99101 LSD Info to Correct");
    EXPECT_EQ(w->BtSoldToLsd->Caption(), "91-01-001-01W4");
    EXPECT_TRUE(w->BtPost->isVisible());
    // Only the sold-to button is clicked, yet both captions change: picking a sold-to site carries
    // the ship-to site along.
    PickSite([w] { w->BtSoldToLsdClick(); }, 9102);
    EXPECT_EQ(w->BtSoldToLsd->Caption(), "91-02-001-01W4");
    EXPECT_EQ(w->BtShipToLsd->Caption(), "91-02-001-01W4");
    // Nothing reaches the server before Post.
    EXPECT_EQ(Rows("SELECT SOLDTOSITE_UNIQUENUM FROM TICKETS WHERE TICKET_UNIQUENUM = 99101"), QStringList{"9101"});
    w->BtPostClick();
    QCoreApplication::processEvents();
    // Site 9102 replaces 9101 as sold-to and ship-to on all three tickets. The original site
    // differs by row: 99101 ends with 0, 99102 had 9101 equal to its sold-to site and follows to
    // 9102, and 99103 had 201 and keeps it.
    EXPECT_EQ(Rows("SELECT TICKET_UNIQUENUM, SOLDTOSITE_UNIQUENUM, SHIPTOSITE_UNIQUENUM, ORIGSITE_UNIQUENUM, "
                   "CUST_UNIQUENUM FROM TICKETS WHERE TICKET_UNIQUENUM BETWEEN 99101 AND 99103 ORDER BY 1"),
              (QStringList{"99101|9102|9102|0|20", "99102|9102|9102|9102|20", "99103|9102|9102|201|20"}));
    // The ticket also takes the rig, well name and purchase order of site 9102, which were seeded
    // with values found on no other test site.
    EXPECT_EQ(Rows("SELECT RIG, WELLNAME, PURCHASEORDER FROM TICKETS WHERE TICKET_UNIQUENUM = 99101"),
              QStringList{"NEW RIG|NEW WELL|PO-NEW"});
    EXPECT_FALSE(Dm->ThinTickets.HasPendingChanges());
}

TEST_F(CorrectLSDTest, FollowUpsComeInTheirOrder)
{
    // Four different numbers, so that swapped arguments would show: 5 is the sold-to site, 6 the
    // ship-to site, 7 the customer and 8 the referenced ticket.
    const QStringList s = TFShowCorrectLSD::FollowUpStatements(5, 6, 7, 8);
    ASSERT_EQ(s.size(), 2);
    // This statement has to run first, because it finds its rows by comparing the original site
    // with the old sold-to site. With the order reversed, ticket 99102 would compare 9101 with the
    // new 9102 and keep its old original site.
    EXPECT_EQ(s[0], "Update Tickets set OrigSite_UniqueNum = 5 Where Ref_Ticket_Uniquenum = 8   and OrigSite_UniqueNum = "
                    "SoldToSite_UniqueNum");
    EXPECT_EQ(s[1], "Update Tickets set SoldToSite_UniqueNum = 5 , ShipToSite_UniqueNum = 6 , Cust_UniqueNum = 7 Where "
                    "Ref_Ticket_Uniquenum = 8");
}

TEST_F(CorrectLSDTest, AFailedPostChangesNoTicketAndKeepsTheEdits)
{
    REQUIRE_KIND(TRoadKind::Superuser, "correcting a posted ticket's LSD needs warehouse staff with Sub Admin and Correct Posted Ticket LSD's");
    // Stored before the window reads the ticket, so the 6 edited in further down changes a number
    // that is already set, and the post is refused over it.
    AsOwner("UPDATE TICKETS SET TICKET_NO = 5 WHERE TICKET_UNIQUENUM = 99101");
    TFShowCorrectLSD* w = Open(99101);
    ASSERT_TRUE(w);
    PickSite([w] { w->BtSoldToLsdClick(); }, 9102);
    // Meanwhile another client numbered the ticket differently: the server refuses the change.
    Dm->ThinTickets.Edit();
    Dm->ThinTickets.FieldByName("TICKET_NO")->SetAsInteger(6);
    Dm->ThinTickets.Post();
    // Created after the pick, so the boxes it counts come from Post alone.
    TMessageBoxRecorder boxes;
    w->BtPostClick();
    EXPECT_FALSE(boxes.Calls().empty());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(Dm->ThinTickets.HasPendingChanges());
    // The referencing tickets are read too: had the follow-ups been kept without the ticket's own
    // change, 99102 and 99103 would show 9102 here.
    EXPECT_EQ(Rows("SELECT SOLDTOSITE_UNIQUENUM, ORIGSITE_UNIQUENUM FROM TICKETS WHERE TICKET_UNIQUENUM BETWEEN 99101 "
                   "AND 99103 ORDER BY TICKET_UNIQUENUM"),
              (QStringList{"9101|9101", "9101|9101", "9101|201"}));
}

TEST_F(CorrectLSDTest, CloseAndCancelDiscardTheEditsOfTheSharedTicketList)
{
    REQUIRE_KIND(TRoadKind::Superuser, "correcting a posted ticket's LSD needs warehouse staff with Sub Admin and Correct Posted Ticket LSD's");
    for (const bool cancel : {false, true}) {
        TFShowCorrectLSD* w = Open(99101);
        ASSERT_TRUE(w);
        PickSite([w] { w->BtSoldToLsdClick(); }, 9102);
        // Makes sure there is something to discard; without a pending edit the checks after the
        // close would pass for nothing.
        ASSERT_TRUE(Dm->ThinTickets.HasPendingChanges());
        if (cancel) w->BtCancelClick();
        else w->BtCloseClick();
        QCoreApplication::processEvents();
        EXPECT_FALSE(Dm->ThinTickets.HasPendingChanges()) << cancel;
        // The shared dataset must show the old site again, since other users of the same list
        // would otherwise read the abandoned pick.
        EXPECT_EQ(FieldInt(Dm->ThinTickets, "SOLDTOSITE_UNIQUENUM"), 9101) << cancel;
        EXPECT_EQ(Rows("SELECT SOLDTOSITE_UNIQUENUM FROM TICKETS WHERE TICKET_UNIQUENUM = 99101"), QStringList{"9101"});
    }
}

TEST_F(CorrectLSDTest, ShipToOfAnotherCustomerIsRefusedAndNoPickChangesNothing)
{
    REQUIRE_KIND(TRoadKind::Superuser, "correcting a posted ticket's LSD needs warehouse staff with Sub Admin and Correct Posted Ticket LSD's");
    TFShowCorrectLSD* w = Open(99101);
    ASSERT_TRUE(w);
    {
        TMessageBoxRecorder boxes;
        // Site 9103 belongs to customer 21 and the ticket to customer 20, so the ship-to pick is
        // turned down with one message and leaves no edit behind.
        PickSite([w] { w->BtShipToLsdClick(); }, 9103);
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, "Customer on Ticket doesn't match the Customer of the selected LSD(Wellsite)");
    }
    EXPECT_FALSE(Dm->ThinTickets.HasPendingChanges());
    PickSite([w] { w->BtSoldToLsdClick(); }, 0);  // closed without a pick
    EXPECT_FALSE(Dm->ThinTickets.HasPendingChanges());
    EXPECT_EQ(w->BtSoldToLsd->Caption(), "91-01-001-01W4");
}

TEST_F(CorrectLSDTest, WhoMayCorrectWhichTicketAndTheLayoutByKind)
{
    struct Case {
        const char* user;
        int ticket;
        const char* update;  // applied to the ticket first
        const char* title;
        bool soldTo;
        const char* shipGroup;
    };
    // Ticket 99102 refers to 99101 and so cannot be corrected itself. Sales type M hides the
    // sold-to group, ticket type CT turns "Ship To" into "Ship From", and MUDCO may look but not
    // correct.
    const Case cases[] = {
        {"ADMIN", 99101, "", "Ticket DT99101 LSD Info to Correct", true, "Ship To"},
        {"ADMIN", 99102, "", "Ticket DT99102 LSD Info", true, "Ship To"},  // a referencing ticket
        {"ADMIN", 99101, "SALES_TYPE = 'M'", "Ticket DT99101 LSD Info to Correct", false, "Ship To"},
        {"ADMIN", 99101, "TICKET_TYPE = 'CT'", "Ticket DT99101 LSD Info to Correct", true, "Ship From"},
        {"MUDCO", 99101, "", "Ticket DT99101 LSD Info", true, "Ship To"},
    };
    for (const Case& c : cases) {
        // The first case runs on the fixture's own SetUp. Later ones log in and seed again,
        // because a changed SALES_TYPE or TICKET_TYPE, or the MUDCO login, would otherwise carry
        // over.
        if (&c != cases) {
            LogOff();
            SetUp();
        }
        if (QLatin1String(c.user) != QLatin1String("ADMIN")) {
            ASSERT_NO_FATAL_FAILURE(Login(QLatin1String(c.user)));
            AtWarehouse(1, "NISKU WAREHOUSE");
        }
        // Has to precede Open, which reads the ticket; an empty string means the seeded ticket is
        // used unchanged.
        if (*c.update)
            AsOwner(QStringLiteral("UPDATE TICKETS SET %1 WHERE TICKET_UNIQUENUM = %2")
                                 .arg(QLatin1String(c.update)).arg(c.ticket));
        QString title = QLatin1String(c.title);
        // the road's lower kinds are no Sub Admin: they see the ticket's LSDs and change nothing
        if (RoadKind() != TRoadKind::Superuser) title.remove(QStringLiteral(" to Correct"));
        TFShowCorrectLSD* w = Open(c.ticket);
        ASSERT_TRUE(w) << c.title;
        EXPECT_EQ(w->windowTitle(), title) << c.update;
        // The expected title decides the rest: one ending in "Correct" goes with a visible Post
        // and an enabled sold-to button, and one ending in "LSD Info" with neither.
        const bool correctable = title.endsWith("Correct");
        EXPECT_EQ(w->BtPost->isVisible(), correctable) << c.title << c.update;
        EXPECT_EQ(w->BtSoldToLsd->isEnabled(), correctable) << c.title << c.update;
        EXPECT_EQ(w->GSoldTo->isVisible(), c.soldTo) << c.update;
        EXPECT_EQ(w->GShipTo->title(), QLatin1String(c.shipGroup)) << c.update;
        CloseSideWindows();
        QCoreApplication::processEvents();
    }
}

TEST_F(CorrectLSDTest, UnknownTicketSaysSoAndCloses)
{
    TMessageBoxRecorder boxes;
    TFShowCorrectLSD* w = Open(99109);
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].Text, "Ticket not Found");
    // The window may already be destroyed or merely hidden; both count as closed.
    EXPECT_TRUE(!w || !w->isVisible());
}

}  // namespace
