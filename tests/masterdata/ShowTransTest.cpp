// The transaction tickets window: which buttons a chain and the user's rights offer, the
// void and unvoid walks with the stock they move, a failing void taken back whole, the
// reprint road and its session guard, and the caller's list read again on close.

#include "TextsFit.h"
#include "TicketChains.h"

#include "app/FormRegistry.h"
#include "app/RePrint.h"
#include "app/SideWindows.h"
#include "app/TicketPrintRegistry.h"
#include "masterdata/Registration.h"
#include "masterdata/ShowTrans.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/PopupMenu.h"
#include "statements/StatementRegistry.h"

#include <QScopeGuard>
#include <QCheckBox>
#include <QCoreApplication>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Builds chains of tickets in the TICKETS table, opens the transaction window on one ticket of a
// chain, presses its buttons by calling the click handlers, and compares the controls, the message
// boxes, the VOID flags and the stock on hand with what they should be. The fixture owns the
// window, so a test works with the reference that Open returns. ArchiveReadOnly, PrintMode,
// ScreenZoom and the Session live outside the fixture: a test sets them before Open or before the
// click that reads them, and SetUp, LogOff or the test itself puts them back. Texts are checked
// too, at two zooms.
class ShowTransTest : public TicketChainTest {
protected:
    // The base SetUp goes first because Session is used straight after it. The flags are cleared
    // since they change what the window offers, and the reprint test counts on PrintMode 0 and
    // ReprintFromTransactions false as the state to come back to.
    void SetUp() override
    {
        TicketChainTest::SetUp();
        ArchiveReadOnly = false;
        PrintMode = 0;
        Session->ReprintFromTransactions = false;
    }
    // The window owns its dataset, so it is destroyed before the base class logs off.
    void LogOff() override
    {
        window.reset();
        ArchiveReadOnly = false;
        // The reprint test registers a handler that holds references to its own locals. An empty
        // handler takes its place here, so nothing can call into variables that are gone.
        RegisterTicketPrintHandler(QStringLiteral("DT"), {});
        TicketChainTest::LogOff();
    }
    /// The window on the chain of `ticket`, as a desk opens it.
    TFShowTrans& Open(int ticket)
    {
        // A second Open destroys the window of the first, so a reference from an earlier call must
        // not be used afterwards. The new window is constructed before the old one goes, and for a
        // moment both exist.
        window = std::make_unique<TFShowTrans>();
        window->show();
        ThinOpen(&window->ThinTrans, {ticket});
        return *window;
    }
    // Kept in the fixture and not in the test body, so that LogOff can destroy it before the log
    // off.
    std::unique_ptr<TFShowTrans> window;
};

TEST_F(ShowTransTest, ButtonsFollowTheChainAndTheRights)
{
    // Four chains are made here: dt with at is mixed, atOnly with atOnly2 holds AT tickets alone,
    // lone stands by itself, and voided with voidedRef is the void one.
    const int dt = MakeTicket("DT");
    const int at = MakeTicket("AT", dt);
    const int atOnly = MakeTicket("AT");
    const int atOnly2 = MakeTicket("AT", atOnly);
    const int lone = MakeTicket("DT");
    const int voided = MakeTicket("DT");
    const int voidedRef = MakeTicket("CT", voided);
    // The flag is set on the first ticket, while the cases open the window on the second. Un Void
    // must therefore follow from the chain and not just from the ticket asked for.
    Exec(QStringLiteral("UPDATE TICKETS SET VOID = 'T' WHERE TICKET_UNIQUENUM = %1").arg(voided));
    // The values up to archive are the input of a case, the five after it what the window must
    // show. The rows fill them by position, so a field moved or inserted shifts the meaning of
    // each row.
    struct Case {
        const char* name;
        int ticket;
        bool staff, subAdmin, canVoid, archive;
        bool voidShown, unVoidShown, rePrintAllShown, boxesShown, atsOnly;
    };
    // Staff is required: the "not staff" row has both other rights and still gets no Void. Beside
    // staff, either Sub Admin or Can Void Tickets is enough, as "mixed chain" and "one ticket"
    // show. The two boxes come with Void when the chain has more than one ticket, and Re-Print All
    // is absent for the lone ticket and where Un Void is offered.
    const Case cases[] = {
        {"mixed chain", dt, true, true, false, false, true, false, true, true, false},
        {"AT only", atOnly2, true, true, false, false, true, false, true, true, true},
        {"one ticket", lone, true, false, true, false, true, false, false, false, false},
        {"void chain", voidedRef, true, true, false, false, false, true, false, false, false},
        {"void chain, no rights", voidedRef, true, false, false, false, false, false, true, false, false},
        {"not staff", dt, false, true, true, false, false, false, true, false, false},
        {"archive", dt, true, true, true, true, false, false, true, false, false},
    };
    (void)at;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session->RightsBlock.Set(urWarehouseStaff, c.staff);
        Session->RightsBlock.Set(urSubAdmin, c.subAdmin);
        Session->RightsBlock.Set(urCanVoidTickets, c.canVoid);
        // The rights and this flag have to be in place before Open, because the buttons are
        // compared right after it with no further refresh.
        ArchiveReadOnly = c.archive;
        TFShowTrans& w = Open(c.ticket);
        EXPECT_EQ(w.BtVoid->isVisible(), c.voidShown);
        EXPECT_EQ(w.BtUnVoid->isVisible(), c.unVoidShown);
        EXPECT_EQ(w.BTRePrintAll->isVisible(), c.rePrintAllShown);
        EXPECT_EQ(w.CkATsOnly->isVisible(), c.boxesShown);
        EXPECT_EQ(w.CkATsIncluded->isVisible(), c.boxesShown);
        EXPECT_EQ(w.CkATsOnly->isChecked(), c.atsOnly);
    }
}

// Takes the same three-ticket chain through void and unvoid for three settings of the boxes, and
// checks both the flags and the net stock.
TEST_F(ShowTransTest, VoidWalkByTypeAndBoxesThenUnvoid)
{
    REQUIRE_KIND(TRoadKind::Staff, "voiding needs warehouse staff with Sub Admin or Can Void Tickets");
    struct Case {
        const char* name;
        bool atsOnly, atsIncluded;
        const char* afterVoid;    // DT, CT, AT
        const char* afterUnvoid;  // then unvoid with the same boxes
    };
    // Each letter is the VOID flag of one ticket in the order DT, CT, AT. "TTF" means that the DT
    // and the CT are void and the AT was passed over; "FFT" is the reverse, where AT's only limits
    // the walk to the AT.
    const Case cases[] = {
        {"no box", false, false, "TTF", "FFF"},
        {"AT's included", false, true, "TTT", "FFF"},
        {"AT's only", true, false, "FFT", "FFF"},
    };
    // Answers each question with Yes and keeps its text. It lives outside the loop, so the calls
    // of all cases pile up and the checks read the newest with back().
    TMessageBoxRecorder boxes(QStringLiteral("&Yes"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read anew for each case, because a case ends with its tickets unvoided and leaves the
        // stock 2 lower than it began: 5 out on the DT, 3 back on the CT, nothing for the AT.
        const double before = OnHand();
        const int dt = MakeTicket("DT");
        const int ct = MakeTicket("CT", dt);
        const int at = MakeTicket("AT", ct);
        const double posted = OnHand();
        EXPECT_DOUBLE_EQ(posted, before - 5 + 3);  // a credit counts only what comes back

        TFShowTrans& w = Open(ct);
        // Opened on the middle ticket and still three rows, so the query reaches up to the DT as
        // well as down to the AT.
        ASSERT_EQ(w.ThinTrans.RecordCount(), 3);
        ASSERT_TRUE(w.BtVoid->isVisible());
        // Set after Open, since opening chooses the state of AT's only by itself from the kind of
        // chain.
        w.CkATsOnly->setChecked(c.atsOnly);
        w.CkATsIncluded->setChecked(c.atsIncluded);
        w.BtVoidClick();
        EXPECT_EQ(Voids({dt, ct, at}), c.afterVoid);
        EXPECT_EQ(boxes.Calls().back().Text, "Void Transaction ?");
        EXPECT_TRUE(w.ChainChanged);
        // The list shows the server's state: a void chain offers Un Void.
        EXPECT_TRUE(w.BtUnVoid->isVisible());
        EXPECT_FALSE(w.BtVoid->isVisible());

        // The unvoid walk: with AT's only, the non-AT tickets are skipped, so restore
        // the boxes the walk needs to reach every ticket it voided.
        w.CkATsOnly->setChecked(c.atsOnly);
        // AT's included comes out true, true and false for the three cases. In the first no AT was
        // voided, so including it in the unvoid changes nothing there.
        w.CkATsIncluded->setChecked(c.atsIncluded || !c.atsOnly);
        w.BtUnVoidClick();
        EXPECT_EQ(boxes.Calls().back().Text, "Undo Voided Transaction ?");
        EXPECT_EQ(Voids({dt, ct, at}), c.afterUnvoid);
        // Compared with posted and not with before: the unvoid has to take the stock down again,
        // not just clear the flags.
        EXPECT_DOUBLE_EQ(OnHand(), posted);
    }
}

TEST_F(ShowTransTest, VoidMovesStockBackAndUnvoidAppliesItAgain)
{
    REQUIRE_KIND(TRoadKind::Staff, "voiding needs warehouse staff with Sub Admin or Can Void Tickets");
    TMessageBoxRecorder boxes(QStringLiteral("&Yes"));
    const int dt = MakeTicket("DT");
    const int st = MakeTicket("DT", dt);
    const double posted = OnHand();
    TFShowTrans& w = Open(dt);
    w.BtVoidClick();
    EXPECT_EQ(Voids({dt, st}), "TT");
    // Each of the two DT tickets took 5 out, so a complete void brings back 10. A ticket left out
    // would give 5, one counted twice 15.
    EXPECT_DOUBLE_EQ(OnHand(), posted + 10);
    w.BtUnVoidClick();
    EXPECT_EQ(Voids({dt, st}), "FF");
    EXPECT_DOUBLE_EQ(OnHand(), posted);

    // No to the question changes nothing.
    boxes.SetAnswer(QStringLiteral("&No"));
    // The chain is not void at this point, so a click that ignored the answer would show up as
    // "TT" below.
    w.BtVoidClick();
    EXPECT_EQ(Voids({dt, st}), "FF");
}

TEST_F(ShowTransTest, AFailingVoidTakesTheWholeWalkBack)
{
    REQUIRE_KIND(TRoadKind::Staff, "voiding needs warehouse staff with Sub Admin or Can Void Tickets");
    TMessageBoxRecorder boxes(QStringLiteral("&Yes"));
    const int first = MakeTicket("DT");
    const int second = MakeTicket("DT", first);
    // The ticket to be refused is the last of the chain, so a walk from the top has already voided
    // two when the error comes, and those two must be taken back with it.
    const int third = MakeTicket("DT", second);
    const double posted = OnHand();
    // The server refuses to void the third ticket.
    Exec(QStringLiteral("CREATE OR ALTER TRIGGER TEST_VOID_REFUSED FOR TICKETS ACTIVE BEFORE UPDATE POSITION 90 AS "
                        "DECLARE X INTEGER; BEGIN IF (NEW.VOID = 'T' AND NEW.TICKET_UNIQUENUM = %1) THEN X = 1 / 0; END")
             .arg(third));
    // The trigger belongs to the database and would outlive the test. A guard drops it even when
    // an ASSERT returns early.
    const auto drop = qScopeGuard([this] { AsOwner(QStringLiteral("DROP TRIGGER TEST_VOID_REFUSED")); });

    TFShowTrans& w = Open(first);
    w.BtVoidClick();
    EXPECT_EQ(Voids({first, second, third}), "FFF");
    EXPECT_DOUBLE_EQ(OnHand(), posted);
    // back() on an empty list is undefined, so a missing message has to stop the test here.
    ASSERT_FALSE(boxes.Calls().empty());
    EXPECT_EQ(boxes.Calls().back().Text,
              QStringLiteral("Void of Ticket CH%1 failed.\rNo ticket of this transaction was voided.").arg(third));
    // The window goes on: the list is read again and still offers Void.
    EXPECT_EQ(w.ThinTrans.RecordCount(), 3);
    EXPECT_TRUE(w.BtVoid->isVisible());
    EXPECT_TRUE(w.isVisible());
}

TEST_F(ShowTransTest, ReprintRefusesUnprintedAndAlwaysRestoresTheSession)
{
    // A snapshot taken while the print runs. The session is put back as soon as the print ends, so
    // what the handler saw can't be checked afterwards in any other way.
    struct Seen {
        TReprintRow row;
        int house = 0, ticket = 0, printMode = 0;
        bool fromTransactions = false;
    };
    std::vector<Seen> seen;
    bool fail = false;
    RegisterTicketPrintHandler(QStringLiteral("DT"), [&](const TReprintRow& row) {
        seen.push_back({row, QVN_Login().CurrentHouseUniqueNum, QVN_Login().CurrentTicketUniqueNum, PrintMode,
                        QVN_Login().ReprintFromTransactions});
        if (fail) throw 42;  // not a std::exception: the reprint list lets it through
    });
    const int printed = MakeTicket("DT");
    const int unprinted = MakeTicket("DT", printed, false);
    // Chosen to differ from the ticket to be printed, which is in house 1 and has its own number.
    // With equal values a missing restore would go unnoticed.
    Session->CurrentHouseUniqueNum = 2;
    Session->CurrentMudUniqueNum = 12;
    Session->CurrentTicketUniqueNum = 55;
    Session->CurrentHouseName = QStringLiteral("GRANDE PRAIRIE TANK FARM");

    TMessageBoxRecorder boxes;
    TFShowTrans& w = Open(printed);
    ASSERT_TRUE(w.ThinTrans.Locate(QStringLiteral("TICKET_UNIQUENUM"), unprinted, {}));
    // A double-click acts on the current row, hence the Locate before it. The refusal has to come
    // before the handler is reached, and its text takes the warehouse name from the session.
    w.DBGridReprintDblClick();
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].Text,
              "Request Warehouse GRANDE PRAIRIE TANK FARM to Print and Finalize this ticket first");
    EXPECT_TRUE(seen.empty());

    // The same checks run for a print that ends normally and for one that throws. The thrown int
    // passes by a catch for std::exception, so the session must be restored on that way out too.
    for (bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "print throws" : "print ends");
        fail = throws;
        seen.clear();
        // On the first round the cursor still stands on the refused ticket, so the printed one
        // must be located again.
        ASSERT_TRUE(w.ThinTrans.Locate(QStringLiteral("TICKET_UNIQUENUM"), printed, {}));
        w.DBGridReprintDblClick();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].row.TicketUniqueNum, printed);
        EXPECT_EQ(seen[0].row.HouseUniqueNum, 1);
        EXPECT_EQ(seen[0].row.TicketType, "DT");
        EXPECT_EQ(seen[0].row.TicketId, QStringLiteral("CH%1").arg(printed));
        EXPECT_EQ(seen[0].house, 1);
        EXPECT_EQ(seen[0].ticket, printed);
        EXPECT_EQ(seen[0].printMode, 1);
        EXPECT_TRUE(seen[0].fromTransactions);
        // Back as it was, however the print ended.
        EXPECT_EQ(Session->CurrentHouseUniqueNum, 2);
        EXPECT_EQ(Session->CurrentMudUniqueNum, 12);
        EXPECT_EQ(Session->CurrentTicketUniqueNum, 55);
        EXPECT_FALSE(Session->ReprintFromTransactions);
        EXPECT_EQ(PrintMode, 0);
    }

    // Re-Print All goes down the chain: the printed ticket prints, the other is refused.
    fail = false;
    seen.clear();
    w.BTRePrintAllClick();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].row.TicketUniqueNum, printed);
    // The recorder is not emptied between steps: one refusal from the double-click at the start,
    // none from the two prints, even the one that threw, and one from this run make 2.
    EXPECT_EQ(boxes.Calls().size(), 2u);
}

TEST_F(ShowTransTest, CloseReadsTheCallersListAgainAfterAChange)
{
    // the change made here is a void
    REQUIRE_KIND(TRoadKind::Staff, "voiding needs warehouse staff with Sub Admin or Can Void Tickets");
    TMessageBoxRecorder boxes(QStringLiteral("&Yes"));
    const int dt = MakeTicket("DT");
    // The window is handed a pointer to this local list and reads it again on close, so the close
    // must happen while the list still exists.
    TThinClientDataSet list;
    list.SetThinClientSocket(Socket.get());
    list.SetSQLText(StatementText(QStringLiteral("ThinTickets")));  // the desk's ticket, as it reads it
    ASSERT_TRUE(ThinOpen(&list, {dt}));
    TFShowTrans& w = Open(dt);
    w.SetTickets(&list);
    w.BtVoidClick();
    EXPECT_EQ(FieldText(list, "VOID"), "F");  // the desk's list is read only on close
    w.BtCloseClick();
    EXPECT_FALSE(w.isVisible());
    // The test does not reopen the list itself, so the new value can come only from the close.
    EXPECT_EQ(FieldText(list, "VOID"), "T");
}

TEST_F(ShowTransTest, LockAndUnlockTheChainAsProcessed)
{
    REQUIRE_KIND(TRoadKind::Customer, "\"Lock Processed Tickets\" is there for the superuser and users with Lock/Unlock Processed Tickets, which the demo mud company user lacks");
    const int dt = MakeTicket("DT");
    const int ct = MakeTicket("CT", dt);
    // Gives one letter for each ticket. A lock that was never set is null and reads as F, and the
    // missing order does no harm because both tickets are expected to have the same value.
    auto locks = [&] {
        return Rows(QStringLiteral("SELECT COALESCE(PROCESS_LOCK, 'F') FROM TICKETS WHERE TICKET_UNIQUENUM IN (%1, %2)")
                        .arg(dt)
                        .arg(ct))
            .join(QString());
    };
    // Without the flag the menu items are not created at all, so the pointer itself is null
    // instead of an item being hidden.
    Session->WarehouseOptionFlags.CanLockProcessedTickets = false;
    EXPECT_EQ(Open(dt).MenuLockProcessed, nullptr);

    // The user holds the right on the server too, which checks it: the owner gives it.
    const QString hadIt = Rows(QStringLiteral("SELECT COALESCE(IS_CANFREEZETICKETS, 'F') FROM USERS WHERE USER_UNIQUENUM = %1")
                                   .arg(Session->UserUniqueNum))
                              .join(QString());
    AsOwner(QStringLiteral("UPDATE USERS SET IS_CANFREEZETICKETS = 'T' WHERE USER_UNIQUENUM = %1").arg(Session->UserUniqueNum));
    // The user row outlives the test, so the right is put back even after a failed ASSERT. A null
    // was read as F above and is written back as 'F'.
    const auto restore = qScopeGuard([&] {
        AsOwner(QStringLiteral("UPDATE USERS SET IS_CANFREEZETICKETS = '%1' WHERE USER_UNIQUENUM = %2")
                    .arg(hadIt == QLatin1String("T") ? "T" : "F")
                    .arg(Session->UserUniqueNum));
    });
    // The client flag makes the menu appear and the column set above satisfies the server; locking
    // takes both.
    Session->WarehouseOptionFlags.CanLockProcessedTickets = true;
    TMessageBoxRecorder boxes(QStringLiteral("&Yes"));
    TFShowTrans& w = Open(dt);
    ASSERT_NE(w.MenuLockProcessed, nullptr);
    EXPECT_EQ(w.MenuLockProcessed->Caption(), "Lock Processed Tickets");
    EXPECT_EQ(w.MenuUnlockProcessed->Caption(), "Unlock Processed Tickets");
    w.MenuLockProcessed->OnClick(w.MenuLockProcessed);
    EXPECT_EQ(locks(), "TT");
    EXPECT_TRUE(w.ChainChanged);
    w.MenuUnlockProcessed->OnClick(w.MenuUnlockProcessed);
    EXPECT_EQ(locks(), "FF");
    // SetUp does not touch this flag, so it is cleared here for the tests that follow.
    Session->WarehouseOptionFlags.CanLockProcessedTickets = false;
}

TEST_F(ShowTransTest, TheOpenersShowTheRegisteredWindows)
{
    RegisterMasterDataLayer();
    // The desks' long-lived dialogs and the warehouse picker are there too.
    for (const char* form : {"TFComments", "TFRentals", "TFSalesType"}) EXPECT_TRUE(HasStartupForm(form)) << form;
    EXPECT_TRUE(HasNamedWindow(QStringLiteral("TFWarehouses")));
    // instance points to the global pointer and not to a window, because no window exists until
    // open has run. Being a QPointer, it turns null by itself when the window is destroyed.
    struct Case {
        const char* title;
        std::function<void()> open;
        QPointer<QWidget>* instance;
    };
    const Case cases[] = {
        {"Transaction Tickets", [] { ShowTransactionTicketsWindow(nullptr, nullptr); }, &FShowTrans},
        {"Deleted Tickets", [] { ShowDeletedTicketsWindow(nullptr, nullptr, QStringLiteral("DT")); }, &FShowDeleted},
        {"Warehouse Transaction Tickets", [] { ShowWarehouseTransactionTicketsWindow(); }, &FShowWarehouseTrans},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        c.open();
        ASSERT_FALSE(c.instance->isNull());
        EXPECT_EQ((*c.instance)->windowTitle(), c.title);
        EXPECT_TRUE((*c.instance)->isVisible());
        EXPECT_NE(dynamic_cast<TSideWindow*>(c.instance->data()), nullptr);
    }
    // Opening one closed the others; the last is closed with them.
    CloseSideWindows();
    // A window deleted with deleteLater waits for the event loop, which a test does not run.
    // Sending the deferred deletes by hand destroys the windows now, so the null checks can see
    // it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const Case& c : cases) EXPECT_TRUE(c.instance->isNull()) << c.title;
}

// A ticket's chain at the usual zooms: titles and values read whole.
TEST_F(ShowTransTest, TheChainReadsWholeAtEachZoom)
{
    const int dt = MakeTicket("DT");
    MakeTicket("AT", dt);
    const int was = ScreenZoom;
    QStringList cut;
    for (int zoom : {100, 110}) {
        // The zoom is set before the window is built, and the window is destroyed at the end of
        // the round, so none lives through a change of zoom.
        ScreenZoom = zoom;
        Open(dt);
        // Layout work can post further events, so several rounds run before the texts are
        // measured.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        for (const QString& t : CutTexts(window.get()) + CutCellTexts(window.get())) cut << QString::number(zoom) + ": " + t;
        window.reset();
    }
    ScreenZoom = was;
    EXPECT_TRUE(cut.isEmpty()) << cut.join("\n").toStdString();
}

}  // namespace
