// The deleted tickets window: who may restore, the audit key handed to UNDELETE, and
// "Restored" only for a ticket that came back.

#include "TicketChains.h"

#include "masterdata/ShowDeleted.h"
#include "platform/ui/ColorSpeedButton.h"

#include <QScopeGuard>
#include <QLabel>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Checks when the undelete button is shown, and that the window reports a ticket as restored just
// when its row is back in TICKETS. The restoring tests make and delete a ticket, open the window
// on the CH list, pick the row with Locate and call the click handler, then compare the label, the
// boxes and the tables. The fixture owns one window at a time, and LogOff destroys it before the
// base class logs off.
class ShowDeletedTest : public TicketChainTest {
protected:
    void LogOff() override
    {
        window.reset();
        // The first test sets this outside the window, so it has to be put back or later tests
        // would run as in an archive.
        ArchiveReadOnly = false;
        TicketChainTest::LogOff();
    }
    // Replaces the window of an earlier call, so a reference from that call is dangling
    // afterwards. Rights and the archive flag have to be set before calling it.
    TFShowDeleted& Open()
    {
        window = std::make_unique<TFShowDeleted>();
        window->SetUndeleteCaption(QStringLiteral("Undelete CH Ticket"));
        window->show();
        ThinOpen(&window->ThinDeleted, {1, QStringLiteral("CH"), QStringLiteral("CH")});
        return *window;
    }
    std::unique_ptr<TFShowDeleted> window;
};

TEST_F(ShowDeletedTest, UndeleteOnlyForStaffSubAdminsOutsideAnArchive)
{
    struct Case {
        bool staff, subAdmin, archive, shown;
    };
    // The first case meets all three conditions and shows the button. Each of the others breaks a
    // single one, so a condition that is no longer checked fails its own case.
    for (const Case& c : {Case{true, true, false, true}, Case{false, true, false, false},
                          Case{true, false, false, false}, Case{true, true, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.staff << c.subAdmin << c.archive);
        Session->RightsBlock.Set(urWarehouseStaff, c.staff);
        Session->RightsBlock.Set(urSubAdmin, c.subAdmin);
        ArchiveReadOnly = c.archive;
        TFShowDeleted& w = Open();
        EXPECT_EQ(w.BtUndelete->isVisible(), c.shown);
        EXPECT_EQ(w.BtUndelete->Caption(), "Undelete CH Ticket");
    }
}

TEST_F(ShowDeletedTest, RestoresByTheAuditKeyAndSaysSoOnlyWhenRestored)
{
    REQUIRE_KIND(TRoadKind::Staff, "\"Undelete\" is shown to warehouse staff with Sub Admin only; a mud company or customer user is no staff");
    // The ticket takes 5 from stock: with 100 on hand, deleting it brings back 100 and restoring
    // it leaves 95.
    const double before = OnHand();
    const int ticket = MakeTicket("DT");
    const QString id = QStringLiteral("CH%1").arg(ticket);
    Exec(QStringLiteral("DELETE FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(ticket));
    EXPECT_DOUBLE_EQ(OnHand(), before);
    // When no audit row is found, value(0) gives an empty string and toInt() gives 0, which the
    // next check catches.
    const int audit =
        Rows(QStringLiteral("SELECT AUDIT_UNIQUENUM FROM TICKETSAUDIT WHERE TICKET_UNIQUENUM = %1 AND AUDIT_ACTION = "
                            "'DELETED'")
                 .arg(ticket))
            .value(0)
            .toInt();
    ASSERT_NE(audit, 0);
    // Were the two numbers equal, a window that handed over the ticket's number instead of the
    // audit key would pass unnoticed.
    ASSERT_NE(audit, ticket);

    TMessageBoxRecorder boxes(QStringLiteral("&Yes"));
    TFShowDeleted& w = Open();
    ASSERT_TRUE(w.ThinDeleted.Locate(QStringLiteral("AUDIT_UNIQUENUM"), audit, {}));
    // No keeps the ticket deleted.
    boxes.SetAnswer(QStringLiteral("&No"));
    w.BtUndeleteClick();
    // For ticket 501 the question reads "Undelete Ticket CH501 ?".
    EXPECT_EQ(boxes.Calls().back().Text, QStringLiteral("Undelete Ticket %1 ?").arg(id));
    EXPECT_TRUE(Rows(QStringLiteral("SELECT 1 FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(ticket)).isEmpty());

    boxes.SetAnswer(QStringLiteral("&Yes"));
    w.BtUndeleteClick();
    EXPECT_EQ(w.LUndeleted->text(), QStringLiteral("Restored ") + id);
    EXPECT_EQ(Rows(QStringLiteral("SELECT TICKET_ID FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(ticket)),
              QStringList{id});
    EXPECT_DOUBLE_EQ(OnHand(), before - 5);
    EXPECT_FALSE(w.ThinDeleted.Locate(QStringLiteral("AUDIT_UNIQUENUM"), audit, {}));  // gone from the list

    // Deleted again, and its key taken by another ticket meanwhile: the server does
    // not restore it, and the window does not claim it did.
    Exec(QStringLiteral("DELETE FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(ticket));
    Exec(QStringLiteral("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, TICKET_ID, HOUSE_UNIQUENUM, "
                        "MUD_UNIQUENUM) VALUES (%1, 'DP', 'ORDER X', 1, 10)")
             .arg(ticket));
    // The open list was read before the second deletion, so it is read again with the values
    // Open() uses.
    ThinOpen(&w.ThinDeleted, {1, QStringLiteral("CH"), QStringLiteral("CH")});
    // Looked up by ticket number, since the audit key held above belongs to the first deletion.
    ASSERT_TRUE(w.ThinDeleted.Locate(QStringLiteral("TICKET_UNIQUENUM"), ticket, {}));
    const size_t asked = boxes.Calls().size();
    w.BtUndeleteClick();
    // The "Restored" text of the earlier success must be gone as well.
    EXPECT_EQ(w.LUndeleted->text(), "");
    // Two more boxes: the question, then the notice that nothing was restored.
    ASSERT_EQ(boxes.Calls().size(), asked + 2);
    EXPECT_EQ(boxes.Calls().back().Text, QStringLiteral("Ticket %1 was not restored").arg(id));
    // The other ticket still holds the number, neither overwritten nor renamed.
    EXPECT_EQ(Rows(QStringLiteral("SELECT TICKET_ID FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(ticket)),
              QStringList{"ORDER X"});
    EXPECT_TRUE(w.ThinDeleted.Locate(QStringLiteral("TICKET_UNIQUENUM"), ticket, {}));  // still listed
}

TEST_F(ShowDeletedTest, AFailingUndeleteLeavesTheTicketListed)
{
    REQUIRE_KIND(TRoadKind::Staff, "\"Undelete\" is shown to warehouse staff with Sub Admin only; a mud company or customer user is no staff");
    const int ticket = MakeTicket("DT");
    Exec(QStringLiteral("DELETE FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(ticket));
    // The server fails while it puts the ticket back.
    Exec(QStringLiteral("CREATE OR ALTER TRIGGER TEST_UNDELETE_REFUSED FOR TICKETS ACTIVE BEFORE INSERT POSITION 90 "
                        "AS DECLARE X INTEGER; BEGIN IF (NEW.TICKET_UNIQUENUM = %1) THEN X = 1 / 0; END")
             .arg(ticket));
    // Runs at the end of the test and needs a trigger of this name to drop, also after the test
    // has replaced it.
    const auto drop = qScopeGuard([this] { AsOwner(QStringLiteral("DROP TRIGGER TEST_UNDELETE_REFUSED")); });

    TMessageBoxRecorder boxes(QStringLiteral("&Yes"));
    TFShowDeleted& w = Open();
    ASSERT_TRUE(w.ThinDeleted.Locate(QStringLiteral("TICKET_UNIQUENUM"), ticket, {}));
    w.BtUndeleteClick();
    EXPECT_EQ(w.LUndeleted->text(), "");
    EXPECT_TRUE(Rows(QStringLiteral("SELECT 1 FROM TICKETS WHERE TICKET_UNIQUENUM = %1").arg(ticket)).isEmpty());
    // Read again, the list still holds it, and the window restores it once the server lets it.
    EXPECT_TRUE(w.ThinDeleted.Locate(QStringLiteral("TICKET_UNIQUENUM"), ticket, {}));
    Exec(QStringLiteral("DROP TRIGGER TEST_UNDELETE_REFUSED"));
    // An empty trigger under the same name lets the insert through and leaves the guard something
    // to drop.
    Exec(QStringLiteral("CREATE OR ALTER TRIGGER TEST_UNDELETE_REFUSED FOR TICKETS ACTIVE BEFORE INSERT POSITION 90 "
                        "AS BEGIN END"));
    // The same window and row are used again without reopening, so the failure must have left both
    // usable.
    w.BtUndeleteClick();
    EXPECT_EQ(w.LUndeleted->text(), QStringLiteral("Restored CH%1").arg(ticket));
}

}  // namespace
