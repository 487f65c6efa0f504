// The order desk against a real thinserver on the demo database: its lists by mode code,
// orders typed and deleted, a ticket opened for editing (and refused while another user
// holds it), lines with their weights, the pick list and the delivery ticket posted from
// the preview, and the stock rules each stage must keep.

#include "DeskFixture.h"

#include "app/FBase.h"
#include "app/TicketPrintRegistry.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/StatusBar.h"

#include <QLabel>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Drives the order desk through the handlers its buttons and grids call, then checks the outcome
// on the desk and, where rows change, again by SQL in the tables. A desk is opened by mode code
// and ThinOrders is placed on a ticket before a handler runs, because the handlers act on the row
// the list stands on. Counts, stock and job numbers are read before the action, so the checks
// compare differences instead of fixed demo values. Message boxes are answered by a recorder that
// must exist before the click that raises them.
struct StartCase {
    const char* Code;
    const char* Tab;
    const char* FirstType;
};

class OrderDeskStart : public DeskTest, public ::testing::WithParamInterface<StartCase> {};

// Walks the whole list, so a single ticket of another stage or another house fails the case.
TEST_P(OrderDeskStart, EachModeCodeOpensItsStageList)
{
    const StartCase c = GetParam();
    TFOrderDesk* desk = OpenDesk(c.Code);
    ASSERT_TRUE(desk) << "no order desk under " << c.Code;
    EXPECT_EQ(desk->PageControl->ActivePage()->objectName(), c.Tab);
    EXPECT_TRUE(desk->windowTitle().startsWith("Order Desk"));
    int shown = 0;
    // TabVisible adds one for each tab on show and nothing for a hidden one, so the sum is the
    // number of visible tabs.
    for (int i = 0; i < desk->PageControl->PageCount(); ++i) shown += desk->PageControl->Pages(i)->TabVisible();
    EXPECT_LE(shown, 2) << "a list shows itself (and the reprint tab beside the listed tickets)";
    ASSERT_TRUE(desk->ThinOrders.Active());
    for (desk->ThinOrders.First(); !desk->ThinOrders.Eof(); desk->ThinOrders.Next()) {
        EXPECT_EQ(FieldText(desk->ThinOrders, "TICKET_TYPE"), c.FirstType);
        EXPECT_EQ(FieldInt(desk->ThinOrders, "HOUSE_UNIQUENUM"), 1);
    }
}

// The case's code becomes the test's suffix, as in EachModeCodeOpensItsStageList/DP, so a failure
// names the mode. GoogleTest accepts letters, digits and underscores there and wants each name
// once.
INSTANTIATE_TEST_SUITE_P(Codes, OrderDeskStart,
                         ::testing::Values(StartCase{"DP", "Tab_Orders", "DP"}, StartCase{"DL", "Tab_DT", "DL"},
                                           StartCase{"DT", "Tab_Reprint", "DT"}),
                         [](const auto& info) { return std::string(info.param.Code); });

// A list tab's grid shows its list whether the tab is reached by code or by the user's
// click, after the desk opened on another tab.
TEST_F(DeskTest, EachListTabsGridShowsItsListWhenTheTabIsReached)
{
    TFOrderDesk* desk = OpenDesk("DP");
    ASSERT_TRUE(desk);
    // The tabs not shown at open are built only when reached.
    EXPECT_FALSE(desk->ListedTabBuilt());
    EXPECT_FALSE(desk->ReprintTabBuilt());
    // The desk opened on Tab_Orders, so that tab comes last: it is then left and reached again
    // like the other two.
    const std::vector<std::pair<TTabSheet*, TwwDBGrid*>> tabs{
        {desk->Tab_DT, desk->DBGridJobs()}, {desk->Tab_Reprint, desk->DBGridReprint()}, {desk->Tab_Orders, desk->DBGridOrdersRO}};
    for (const auto& [tab, grid] : tabs) {
        desk->GoToTab(tab);
        ASSERT_EQ(desk->PageControl->ActivePage(), tab);
        EXPECT_GT(desk->ThinOrders.RecordCount(), 0) << tab->objectName().toStdString();
        // One data set, ThinOrders, is compared with all three grids, and its rows change with the
        // tab. Equal counts show that the grid reached has followed the list now loaded.
        EXPECT_EQ(grid->model()->rowCount(), desk->ThinOrders.RecordCount()) << tab->objectName().toStdString();
    }
    desk = OpenDesk("DL");
    ASSERT_TRUE(desk);
    // UserSelect takes the page's index and stands for the click, the second way to a tab beside
    // GoToTab above.
    ASSERT_TRUE(desk->PageControl->UserSelect(desk->Tab_Reprint->PageIndex()));
    EXPECT_GT(desk->ThinOrders.RecordCount(), 0);
    EXPECT_EQ(desk->DBGridReprint()->model()->rowCount(), desk->ThinOrders.RecordCount());
}

TEST_F(DeskTest, OrdersListShowsThePreparedOrdersOfTheWarehouse)
{
    TFOrderDesk* desk = OpenDesk("DP");
    ASSERT_TRUE(desk);
    QStringList ids;
    // The ids are trimmed because QStringList's contains matches whole strings, and trailing
    // blanks would make a present order look absent.
    for (desk->ThinOrders.First(); !desk->ThinOrders.Eof(); desk->ThinOrders.Next())
        ids << FieldText(desk->ThinOrders, "TICKET_ID").trimmed();
    EXPECT_TRUE(ids.contains("ORDER 1004")) << ids.join(", ").toStdString();
    EXPECT_FALSE(ids.contains("ORDER 1005")) << "another warehouse's order";
    EXPECT_FALSE(desk->BtPrint->isVisible());
    EXPECT_TRUE(desk->BtInsert->isVisible());
    EXPECT_EQ(desk->BtPost->Caption(), "Save");
}

struct OrderIdCase {
    const char* Name;
    const char* Typed;
    const char* Stored;  // empty: no order is stored
};

class OrderIdentification : public DeskTest, public ::testing::WithParamInterface<OrderIdCase> {};

// Types an identification into a new row, saves it, and judges by the number of warehouse 1's
// orders before and after: one more when something is stored, the same when nothing is left after
// cleaning.
TEST_P(OrderIdentification, SaveStoresTheCleanedIdentificationOrNothing)
{
    const OrderIdCase c = GetParam();
    TFOrderDesk* desk = OpenDesk("DP");
    ASSERT_TRUE(desk);
    const int before = Scalar("SELECT COUNT(*) FROM TICKETS WHERE TICKET_TYPE = 'DP' AND HOUSE_UNIQUENUM = 1").toInt();
    desk->BtInsertClick();
    // The field can be typed into only while the data set is inserting or editing, so a refused
    // insert ends the test here.
    ASSERT_EQ(desk->ThinOrders.State(), dsInsert);
    desk->ThinOrders.FieldByName("TICKET_ID")->SetAsString(QString::fromUtf8(c.Typed));
    desk->BtPostClick();
    const int after = Scalar("SELECT COUNT(*) FROM TICKETS WHERE TICKET_TYPE = 'DP' AND HOUSE_UNIQUENUM = 1").toInt();
    // With nothing stored there is no row to look up, so the unchanged count is the whole check.
    if (QString(c.Stored).isEmpty()) {
        EXPECT_EQ(after, before);
        return;
    }
    EXPECT_EQ(after, before + 1);
    // A new order is open, unprinted and not void: the lists that ask for "F" find it.
    EXPECT_EQ(Scalar(QString("SELECT COUNT(*) || POSTED || PRINTED || VOID FROM TICKETS WHERE TICKET_ID = '%1' AND "
                             "TICKET_TYPE = 'DP' AND HOUSE_UNIQUENUM = 1 AND TICKET_UNIQUENUM > 0 GROUP BY POSTED, PRINTED, VOID")
                         .arg(QString::fromUtf8(c.Stored).replace("'", "''"))),
              "1FFF");
    // The list shows the server's row, with its key.
    EXPECT_TRUE(desk->ThinOrders.Locate("TICKET_ID", QString::fromUtf8(c.Stored), {}));
    EXPECT_GT(FieldInt(desk->ThinOrders, "TICKET_UNIQUENUM"), 0);
}

// In BarAndBlanks the outer blanks go, the bar becomes a hyphen and the three blanks shrink to
// one: " A|B   C " is stored as "A-B C". Blanks alone clean down to nothing and so count as no
// identification.
INSTANTIATE_TEST_SUITE_P(
    Typed, OrderIdentification,
    ::testing::Values(OrderIdCase{"Plain", "RIG 7 MUD", "RIG 7 MUD"}, OrderIdCase{"BarAndBlanks", " A|B   C ", "A-B C"},
                      OrderIdCase{"Quote", "O'HARA", "O'HARA"}, OrderIdCase{"Blank", "", ""},
                      OrderIdCase{"Blanks", "    ", ""}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DeskTest, SecondInsertWaitsForTheRowWithoutAKey)
{
    TFOrderDesk* desk = OpenDesk("DP");
    ASSERT_TRUE(desk);
    desk->BtInsertClick();
    desk->ThinOrders.FieldByName("TICKET_ID")->SetAsString("NEW ONE");
    desk->ThinOrders.Post();  // typed, not yet saved: no key
    // Counted after the first new row is in the list, so a second insert that went through would
    // show as one more.
    const int rows = desk->ThinOrders.RecordCount();
    desk->BtInsertClick();
    EXPECT_EQ(desk->ThinOrders.RecordCount(), rows) << "no second row while one has no key";
    EXPECT_EQ(FieldInt(desk->ThinOrders, "TICKET_UNIQUENUM"), 0) << "the list stands on the row without a key";
}

// Covers both kinds of row: one the server knows, which is deleted there after a question, and one
// that exists in the list alone, where the same button must leave the table as it was.
TEST_F(DeskTest, DeletingAnOrderAsksThenRemovesItAndARowWithoutAKeyOnlyReopens)
{
    TFOrderDesk* desk = OpenDesk("DP");
    ASSERT_TRUE(desk);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1004, {}));
    {
        TMessageBoxRecorder answers("Yes");
        desk->BtDeleteClick();
        ASSERT_FALSE(answers.Calls().empty());
        EXPECT_EQ(answers.Calls()[0].Text, "Delete Ticket ORDER 1004\rfor NORTHERN MUD LTD ?");
    }
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETS WHERE TICKET_UNIQUENUM = 1004"), "0");
    EXPECT_FALSE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1004, {}));
    // DeleteMode is put back by hand after the delete, so that the steps that follow start with it
    // off.
    DeleteMode = false;

    // Counts tickets of all types and warehouses, so a stray row of any kind would show.
    const int before = Scalar("SELECT COUNT(*) FROM TICKETS").toInt();
    desk->BtInsertClick();
    desk->ThinOrders.FieldByName("TICKET_ID")->SetAsString("NEVER SAVED");
    // Posts the row into the list without the desk's Save, which leaves it without a server key.
    desk->ThinOrders.Post();
    {
        TMessageBoxRecorder answers("Yes");
        desk->BtDeleteClick();
    }
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETS").toInt(), before);
    EXPECT_FALSE(desk->ThinOrders.Locate("TICKET_ID", "NEVER SAVED", {})) << "the list shows the server's rows";
    DeleteMode = false;
}

// The stock rules of the listed stage: listing allocates, and both ways back (revert to an
// order, delete) release the allocation in the same transaction.
struct ReleaseCase {
    const char* Name;
    bool Delete;
};

class ListedTicketRelease : public DeskTest, public ::testing::WithParamInterface<ReleaseCase> {};

// Lists the ticket first, then takes it back by one of the two ways and expects the stock text to
// be exactly what it was at the start.
TEST_P(ListedTicketRelease, RevertOrDeleteReleasesTheAllocation)
{
    const ReleaseCase c = GetParam();
    const QString before = Stock(107);
    // The stage is changed straight in the table, before a desk is opened, so the change in stock
    // comes from the database and not from the desk's own print path.
    AsOwner("UPDATE TICKETS SET TICKET_TYPE = 'DL', POSTED = 'P', TICKET_ID = 'P/L000077' WHERE TICKET_UNIQUENUM = 1004");
    const QString listed = Stock(107);
    // Without this the last comparison would prove nothing: stock that never moved also equals its
    // starting value.
    ASSERT_NE(listed, before) << "listing allocates";
    TFOrderDesk* desk = OpenDesk("DL");
    ASSERT_TRUE(desk);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1004, {}));
    TMessageBoxRecorder answers("Yes");
    if (c.Delete) {
        desk->BtDeleteClick();
        DeleteMode = false;
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETS WHERE TICKET_UNIQUENUM = 1004"), "0");
    } else {
        desk->BtRevertClick();
        ASSERT_FALSE(answers.Calls().empty());
        EXPECT_EQ(answers.Calls()[0].Text, "Revert P/L000077 to a Delivery Order?");
        EXPECT_EQ(Scalar("SELECT TICKET_TYPE || ' ' || TICKET_ID FROM TICKETS WHERE TICKET_UNIQUENUM = 1004"),
                  "DP P/L000077")
            << "the job number and id stay";
    }
    EXPECT_EQ(Stock(107), before);
}

INSTANTIATE_TEST_SUITE_P(Ways, ListedTicketRelease,
                         ::testing::Values(ReleaseCase{"Revert", false}, ReleaseCase{"Delete", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DeskTest, RevertWithoutATicketSaysSo)
{
    TFOrderDesk* desk = OpenDesk("DL");
    ASSERT_TRUE(desk);
    // A closed data set stands for a list with no ticket to act on.
    desk->ThinOrders.Close();
    TMessageBoxRecorder answers;
    desk->BtRevertClick();
    // Exactly one box: the message comes in place of the revert question, not before it.
    ASSERT_EQ(answers.Calls().size(), 1u);
    EXPECT_EQ(answers.Calls()[0].Text, "No Tickets present to Revert");
}

TEST_F(DeskTest, JobNumbersComeOncePerCallAcrossClients)
{
    // A warehouse that has not given out a number yet may hold null, which counts as 0, so its
    // first job is 1.
    const int start = Scalar("SELECT COALESCE(JOBNO, 0) FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 1").toInt();
    auto other = SecondClient("CLERK");
    QStringList taken;
    // The sockets alternate between this client, the other and this one again, so numbers kept per
    // connection would repeat here.
    for (TThinClientSocket* s : {Socket.get(), other.get(), Socket.get()}) {
        TThinClientDataSet q;
        q.Name = QStringLiteral("ThinNextJobNo");
        q.SetThinClientSocket(s);
        q.SetSQLText("SELECT * FROM W_NEXT_JOBNO (:HOUSE_UNIQUENUM)");
        ASSERT_TRUE(ThinOpen(&q, {1}));
        taken << FieldText(q, "JOBNO");
        // The counter lives in the warehouse's row. Each call is committed before the next client
        // asks, since an open transaction would keep the new value from the other connection.
        ASSERT_EQ(ExecOn(s, "COMMIT"), "");
    }
    // With a start of 41 the three calls must give 42, 43 and 44: no repeat and no gap.
    EXPECT_EQ(taken, (QStringList{QString::number(start + 1), QString::number(start + 2), QString::number(start + 3)}));
    EXPECT_EQ(Scalar("SELECT JOBNO FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 1").toInt(), start + 3);
}

TEST_F(DeskTest, OpeningAnOrderLoadsTheEditorAndHoldsTheTicket)
{
    TFOrderDesk* desk = OpenDesk("DP");
    ASSERT_TRUE(desk);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1004, {}));
    desk->DBGridOrdersDblClick();
    EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Ticket);
    // The ticket must agree in two places, the editor's data set and the session's current ticket,
    // because other steps read the session's number.
    EXPECT_EQ(FieldInt(Dm->ThinTickets, "TICKET_UNIQUENUM"), 1004);
    EXPECT_EQ(Session->CurrentTicketUniqueNum, 1004);
    EXPECT_TRUE(desk->Tab_Products->TabVisible());
    EXPECT_FALSE(desk->Tab_DTCheck->TabVisible());
    EXPECT_EQ(desk->BtPrint->Caption(), "Print DP ORDER 1004");
    // Another user cannot open it meanwhile; back on the list this desk lets go.
    auto other = SecondClient("ADMIN");
    // ExecOn gives back the error text, empty on success, so a refused lock is recognised by its
    // message.
    EXPECT_TRUE(ExecOn(other.get(), "EXECUTE PROCEDURE TICKET_LOCK(1004)").contains("IS EDITING THIS TICKET"));
    // Close on the ticket tab leads back to the list rather than shutting the desk, and the lock
    // row must be gone by then or the ticket would stay held.
    desk->BtCloseClick();
    EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Orders);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETLOCKS WHERE TICKET_UNIQUENUM = 1004"), "0");
}

TEST_F(DeskTest, ATicketAnotherUserHoldsShowsTheHolderAndNoEditor)
{
    auto other = SecondClient("ADMIN");
    // The session row comes before the lock because it says who is working: the connection logs on
    // as ADMIN, yet the holder expected below is CLERK, the user this row names.
    ASSERT_EQ(ExecOn(other.get(), "INSERT INTO SESSION_VARS (USER_UNIQUENUM, HOUSE_UNIQUENUM) VALUES (1001, 1)"), "");
    // Locked before the desk opens, so the holder's name is already in the list when it first
    // loads.
    ASSERT_EQ(ExecOn(other.get(), "EXECUTE PROCEDURE TICKET_LOCK(1004)"), "");
    TFOrderDesk* desk = OpenDesk("DP");
    ASSERT_TRUE(desk);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1004, {}));
    EXPECT_EQ(FieldText(desk->ThinOrders, "LOCK_USER_NAME").trimmed(), "CLERK") << "the list names the holder";
    desk->DBGridOrdersDblClick();
    EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_Orders) << "no editor";
    EXPECT_TRUE(desk->StaticInUseByUser->isVisible());
    EXPECT_TRUE(desk->StaticInUseByUser->text().contains("CLERK")) << desk->StaticInUseByUser->text().toStdString();
}

TEST_F(DeskTest, AQuantityBecomesALineWithItsRoundedWeightAndTheTotal)
{
    TFOrderDesk* desk = OpenDesk("DP");
    ASSERT_TRUE(desk);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1004, {}));
    desk->DBGridOrdersDblClick();
    desk->GoToTab(desk->Tab_Products);
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Products);
    desk->ELookUpInventory->SetLookupText("BARITE");
    ASSERT_TRUE(HasRow(&Dm->ThinInventory)) << "the lookup lists the mud company's barite "
                                             << BoxTexts().join(" / ").toStdString();
    // The look-up can list the same product for several owners, so the row is chosen by company as
    // well.
    ASSERT_TRUE(Dm->ThinInventory.Locate("WHOLE_NAME", "NORTHERN MUD LTD", {}));
    // Key and unit weight are read before the double-click, while the look-up still stands on the
    // chosen row.
    const int prod = FieldInt(Dm->ThinInventory, "PROD_UNIQUENUM");
    const double unit = Dm->ThinInventory.FieldByName("UNITWEIGHT")->AsFloat();
    desk->DBGridInventoryDblClick();
    desk->Eqty->SetFloatValue(3);
    desk->EqtyKeyPress();
    const QStringList line = Rows(QString("SELECT CREDITALLOCATED, CREDITQUANTITY, CAST(WEIGHT AS NUMERIC(18,4)) FROM "
                                          "TICKETITEMS WHERE TICKET_UNIQUENUM = 1004 AND PROD_UNIQUENUM = %1")
                                      .arg(prod));
    // One row also shows that the entry was added once, since two lines of the same product would
    // both match.
    ASSERT_EQ(line.size(), 1) << BoxTexts().join(" / ").toStdString();
    const QStringList cols = line[0].split('|');
    EXPECT_EQ(cols[0].toDouble(), 3);
    EXPECT_EQ(cols[1].toDouble(), 3);
    EXPECT_DOUBLE_EQ(cols[2].toDouble(), 3 * unit);
    // The running total is the exact sum of the lines' rounded weights.
    const double sum = Scalar("SELECT SUM(CAST(WEIGHT AS NUMERIC(18,4))) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1004")
                           .toDouble();
    // TotalWeight counts in ten-thousandths, so a sum of 1.2345 is a count of 12345. Rounding to
    // the nearest whole number removes the noise of the floating-point product before the exact
    // comparison.
    EXPECT_EQ(desk->TotalWeight.Count(), qint64(std::llround(sum * 10000)));
    EXPECT_TRUE(desk->TPTotalWeight->text().startsWith("Total Weight"));
    // The look-up is emptied once the line is stored, ready for the next product.
    EXPECT_TRUE(desk->ELookUpInventory->text().isEmpty());
}

// Three entries are tried in turn, and the ticket's line count must stay the same after each: no
// product, a negative quantity, and a quantity too large to weigh.
TEST_F(DeskTest, EnterWithoutAProductOrWithANegativeQuantityAddsNothing)
{
    TFOrderDesk* desk = OpenDesk("DP");
    ASSERT_TRUE(desk);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1004, {}));
    desk->DBGridOrdersDblClick();
    desk->GoToTab(desk->Tab_Products);
    const QString lines = Scalar("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1004");
    desk->ELookUpInventory->SetLookupText("   ");
    desk->Eqty->SetFloatValue(5);
    desk->EqtyKeyPress();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1004"), lines);
    desk->ELookUpInventory->SetLookupText("BARITE");
    desk->DBGridInventoryDblClick();
    desk->Eqty->setText("-5");
    desk->EqtyKeyPress();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1004"), lines);
    // A 64-bit count of ten-thousandths ends near 9.2e14, so 1e18 units pass it unless a unit
    // weighs less than about a thousandth.
    desk->Eqty->SetFloatValue(1e18);
    {
        TMessageBoxRecorder answers("OK");
        desk->DBGridInventoryDblClick();
        desk->EqtyKeyPress();
    }
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1004"), lines)
        << "a weight beyond the fixed-point range makes no line";
}

TEST_F(DeskTest, ThePickListPostsOnceFromThePreviewWithAServerJobNumber)
{
    const QString before = Stock(107);
    const int job = Scalar("SELECT COALESCE(JOBNO, 0) FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 1").toInt();
    TFOrderDesk* desk = OpenDesk("DP");
    ASSERT_TRUE(desk);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", 1004, {}));
    desk->DBGridOrdersDblClick();
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Ticket);
    Dialog(Dir.filePath("picklist.pdf"));
    int presses = 0;
    // The action on the preview is set up before the print click, because the preview appears
    // while that click is being handled.
    WhenPreviewShows(desk->ppPLReport, [&](TppPreview* p) {
        ++presses;
        p->FBtnPrint->Click();
        p->FBtnPrint->Click();  // pressed twice: one listing
    });
    {
        TMessageBoxRecorder answers("Yes");
        desk->BtPrintClick();
    }
    // Lets events still queued by the print run before the tables are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(presses, 1) << BoxTexts().join(" / ").toStdString();
    // The number is padded to six digits: after job 76 the ticket becomes P/L000077.
    const QString id = "P/L" + QString::asprintf("%6.6d", job + 1);
    EXPECT_EQ(Scalar("SELECT TICKET_TYPE || ' ' || POSTED || ' ' || TICKET_ID || ' ' || JOBNO FROM TICKETS WHERE "
                     "TICKET_UNIQUENUM = 1004"),
              "DL P " + id + " " + QString::number(job + 1));
    // The counter moved by one, so the second press took no number of its own.
    EXPECT_EQ(Scalar("SELECT JOBNO FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 1").toInt(), job + 1);
    const QStringList was = before.split('|'), now = Stock(107).split('|');
    ASSERT_EQ(now.size(), 3);
    // Stock gives three parts split by bars. The second rises by the order's 3 units, where a
    // double listing would add 6; the first must not move at this stage.
    EXPECT_DOUBLE_EQ(now[1].toDouble(), was[1].toDouble() + 3) << "allocated once";
    EXPECT_EQ(now[0], was[0]) << "nothing shipped yet";
}

}  // namespace
