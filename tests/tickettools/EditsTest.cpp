// The changes after posting on real tickets: each edit changes its column only when
// allowed, with the question's exact text; refusals on void and secondary tickets; no
// change at all on a read-only archive; quotes in a county name reach the server doubled.

#include "Fixture.h"

#include "app/TicketTools.h"
#include "platform/ui/DBGrid.h"

#include <QAction>

namespace {

// The edit functions for posted tickets run here against a real server, with a one-row list
// dataset as their input and the TICKETS table, read by a separate query, as the judge of the
// result. A test makes its tickets, opens List on one of them, sets up TBoxes and TModalAnswers so
// that questions and dialogs answer themselves, and then calls the edit. Carrier and county picks
// travel through the session object QVN_Login(), which test pickers fill in place of the real
// registers. The later tests drive locking and unlocking through a grid selection and the
// PROCESS_LOCKED_TICKETS table, where rows belong to the connection that wrote them.
class Edits : public ToolsServer {};

// One row of the table below, run once live and once as a read-only archive. In the archive run
// before is also the expected end value, whatever after says.
struct EditCase {
    const char* name;
    ToolsServer::Kind kind;
    // Takes the dataset alone, so that functions with different parameters fit the same table
    // through small lambdas.
    std::function<void(TThinClientDataSet*)> edit;
    const char* column;    // expression read back from TICKETS
    const char* before;    // its value as made
    const char* after;     // its value afterwards (before when refused)
    const char* message;   // the first message, empty for none
};

// Registers a picker that writes its choice straight into the session and returns Accepted without
// opening a modal loop. The registration lasts until the fixture's TearDown clears the registries.
void Carriers()
{
    RegisterNamedWindow(QStringLiteral("TFCarriers"), [](QWidget* owner) -> QWidget* {
        return new TTestPicker(owner, [](TTestPicker*) {
            QVN_Login().PickedCarrierName = QStringLiteral("NORTHERN HAULING LTD");
            QVN_Login().PickedCarrierUniqueNum = 402;
        });
    });
}

// The name and id are captured by value because the inner lambdas run when an edit opens the
// picker, long after this function has returned.
void Counties(const QString& name, int id)
{
    RegisterNamedWindow(QStringLiteral("TFCounties"), [name, id](QWidget* owner) -> QWidget* {
        return new TTestPicker(owner, [name, id](TTestPicker*) {
            QVN_Login().SessionCountyName = name;
            QVN_Login().SessionCountyUniqueNum = id;
        });
    });
}

// Each case gets new tickets in both passes, so no case can see a change made by another one.
TEST_F(Edits, EachEditChangesItsColumnOnlyWhereAllowed)
{
    const auto posted = [](TThinClientDataSet* t) { UpdatePostedDate(t); };
    // With no menu entry passed there is no caption to use as the question's title, so the cases
    // expect the built-in wording "Update Date Received for".
    const auto received = [](TThinClientDataSet* t) { UpdateReceivedDate(nullptr, t); };
    const auto order = [](TThinClientDataSet* t) { UpdatePostedPurchaseOrder(t); };
    const auto carrier = [](TThinClientDataSet* t) { UpdatePostedCarrier(t); };
    const auto county = [](TThinClientDataSet* t) { UpdateCountyInfo(t); };
    // The cast drops the time of day, which changes with the moment of the edit and has a test of
    // its own below.
    const char* postedDate = "CAST(DATETIMECOMPLETED AS DATE)";
    const char* voided = "Can not change a voided ticket";
    const char* secondary = "Can not change a secondary ticket";
    // The rules differ by edit. A secondary ticket may get a new posting date but not a new
    // received date, carrier or county. Dates and county explain a refusal in a message, while
    // purchase order and carrier refuse silently, hence their empty message. An open ticket has a
    // null DATETIMECOMPLETED, which Column returns as "".
    const EditCase cases[] = {
        {"posting date", Posted, posted, postedDate, "2026-11-03", "2026-11-20", "Update Posted Date for"},
        {"posting date, secondary", Secondary, posted, postedDate, "2026-11-03", "2026-11-20", "Update Posted Date for"},
        {"posting date, void", Void, posted, postedDate, "2026-11-03", "2026-11-03", voided},
        {"posting date, open", Open, posted, postedDate, "", "", ""},
        {"received date", Posted, received, "ISSUEDATE", "2026-11-01", "2026-11-20", "Update Date Received for"},
        {"received date, secondary", Secondary, received, "ISSUEDATE", "2026-11-01", "2026-11-01", secondary},
        {"received date, void", Void, received, "ISSUEDATE", "2026-11-01", "2026-11-01", voided},
        {"purchase order", Posted, order, "PURCHASEORDER", "PO-7", "PO-8 'RUSH'", "Update Purchase Order for"},
        {"purchase order, void", Void, order, "PURCHASEORDER", "PO-7", "PO-7", ""},
        {"purchase order, open", Open, order, "PURCHASEORDER", "PO-7", "PO-7", ""},
        {"carrier", Posted, carrier, "CARRIER_NAME", "ROADRUNNER TRANSPORT", "NORTHERN HAULING LTD", "Posted Carier for"},
        {"carrier id", Posted, carrier, "CARRIER_UNIQUENUM", "401", "402", "Posted Carier for"},
        {"carrier, secondary", Secondary, carrier, "CARRIER_NAME", "ROADRUNNER TRANSPORT", "ROADRUNNER TRANSPORT", ""},
        {"carrier, void", Void, carrier, "CARRIER_NAME", "ROADRUNNER TRANSPORT", "ROADRUNNER TRANSPORT", ""},
        {"county", Posted, county, "COUNTY_NAME", "", "O'BRIEN", ""},
        {"county id", Posted, county, "COUNTY_UNIQUENUM", "0", "77", ""},
        {"county, secondary", Secondary, county, "COUNTY_NAME", "", "", secondary},
        {"county, void", Void, county, "COUNTY_NAME", "", "", voided},
    };
    Carriers();
    Counties(QStringLiteral("O'BRIEN"), 77);
    for (bool archive : {false, true}) {
        for (const EditCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (archive ? " (archive)" : ""));
            // Made for every case to keep the loop simple; MakeTicket uses the parent only when
            // the kind is Secondary.
            const int parent = MakeTicket(Posted);
            const int id = MakeTicket(c.kind, QStringLiteral("DT"), parent);
            OpenList(id);
            // Without this check a ticket that started with the wrong value could make a refused
            // edit look correct.
            ASSERT_EQ(Column(id, c.column), c.before);
            // Both helpers live inside the loop body, so the message hook is put back and the
            // dialog timer stops before the next case starts with empty records.
            TBoxes boxes;
            TModalAnswers answers;
            // Both answers are prepared for every case; an edit takes the one whose dialog it
            // opens. The quotes in the order text also have to survive the trip into SQL.
            answers.Date = QDate(2026, 11, 20);
            answers.Text = QStringLiteral("PO-8 'RUSH'");
            // The flag is up just for the edit itself, so making the ticket, opening the list and
            // reading back run under normal conditions.
            ArchiveReadOnly = archive;
            c.edit(&List);
            ArchiveReadOnly = false;
            if (archive) {
                // Even permitted edits must leave the value alone here: the first case stays at
                // 2026-11-03, where the live pass gives 2026-11-20. Neither a message nor a dialog
                // may appear.
                EXPECT_EQ(Column(id, c.column), c.before);
                EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.value(0).toStdString();
                EXPECT_FALSE(answers.DateAsked || answers.InputAsked);
                continue;
            }
            EXPECT_EQ(Column(id, c.column), c.after);
            // An empty message means that no box at all may appear. Otherwise the first box is
            // compared by its beginning, because the ticket number and the values follow. The
            // emptiness test comes first so that Texts[0] is not read from an empty list.
            if (*c.message)
                EXPECT_TRUE(!boxes.Texts.isEmpty() && boxes.Texts[0].startsWith(QLatin1String(c.message)))
                    << boxes.Texts.join(" | ").toStdString();
            else
                EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(" | ").toStdString();
            EXPECT_TRUE(sqlErrors().isEmpty()) << sqlErrors().join('\n').toStdString();
        }
    }
}

// Three calls share one ticket, and their order matters: the answer No must leave the posting date
// as made, then Yes changes the received date, then a cancelled dialog asks nothing.
TEST_F(Edits, DateQuestionsShowOldAndNewDates)
{
    const int id = MakeTicket(Posted);
    OpenList(id);
    TBoxes boxes;
    // This answer is used up by the first question; once the queue is empty, further questions get
    // Yes.
    boxes.Answers << QStringLiteral("&No");
    TModalAnswers answers;
    // The fifth is a day that could also be a month, so swapped parts would read 05/12/26 instead
    // of 12/05/26 and fail the comparison.
    answers.Date = QDate(2026, 12, 5);
    UpdatePostedDate(&List);
    EXPECT_EQ(answers.DateTicket, QStringLiteral("TK%1").arg(id));
    EXPECT_EQ(answers.DateTitle, "Posted 03 Nov 2026");
    ASSERT_EQ(boxes.Texts.size(), 1);
    // The whole text is compared, including the carriage returns and tabs that lay it out and both
    // spellings of each date.
    EXPECT_EQ(boxes.Texts[0], QStringLiteral("Update Posted Date for TK%1 ?\r\rfrom \t(mm/dd/yy): 11/03/26 .. Nov 03, "
                                             "2026\rto \t(mm/dd/yy): 12/05/26 .. Dec 05, 2026")
                                  .arg(id));
    EXPECT_EQ(Column(id, "CAST(DATETIMECOMPLETED AS DATE)"), "2026-11-03") << "answered No";

    // The received date: the menu entry's caption is the question's title.
    QAction entry(QStringLiteral("&Change Received Date"));
    // Texts collects across calls, so it is emptied to make the count of one below refer to the
    // next question alone.
    boxes.Texts.clear();
    boxes.Answers << QStringLiteral("&Yes");
    // The caption's ampersand marks its shortcut key and must be gone from the question: "&Change
    // Received Date" becomes "Change Received Date for TK...".
    UpdateReceivedDate(&entry, &List);
    EXPECT_EQ(answers.DateTitle, "01 Nov 2026");
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].startsWith(QStringLiteral("Change Received Date for TK%1 ?\r\rfrom \t").arg(id)));
    EXPECT_EQ(Column(id, "ISSUEDATE"), "2026-12-05");
    EXPECT_EQ(List.FieldByName("ISSUEDATE")->AsDateTime().date(), QDate(2026, 12, 5)) << "list re-read";

    // A cancelled dialog returns the old date: nothing is asked.
    boxes.Texts.clear();
    // An invalid date makes the fixture reject the dialog instead of choosing a day.
    answers.Date = QDate();
    UpdatePostedDate(&List);
    EXPECT_TRUE(answers.DateAsked);
    EXPECT_TRUE(boxes.Texts.isEmpty());
}

// The posting date moves to the picked day, but the time stored with it is that of the edit, not
// the one the ticket had before.
TEST_F(Edits, PostingDateKeepsTheTimeOfDayOfTheChange)
{
    const int id = MakeTicket(Posted);
    // The old time of day far from now, so a run in the old time's minute still tells them apart.
    const QTime old = QTime::currentTime().addSecs(12 * 3600);
    // Adding twelve hours wraps past midnight, so a run at 15:20 stores 03:20:00. Seconds are
    // written as zero so that the comparison below can rebuild the old time from hour and minute.
    Exec(QStringLiteral("UPDATE TICKETS SET DATETIMECOMPLETED = '2026-11-03 %1' WHERE TICKET_UNIQUENUM = %2")
             .arg(old.toString(QStringLiteral("hh:mm:00")))
             .arg(id));
    OpenList(id);
    TBoxes boxes;
    TModalAnswers answers;
    answers.Date = QDate(2026, 11, 21);
    const QTime before = QTime::currentTime();
    UpdatePostedDate(&List);
    // Read as a timestamp rather than through Column, because the date and the time are checked
    // separately.
    const QDateTime stored = Scalar(QStringLiteral("SELECT DATETIMECOMPLETED FROM TICKETS WHERE TICKET_UNIQUENUM = %1")
                                        .arg(id))
                                 .toDateTime();
    EXPECT_EQ(stored.date(), QDate(2026, 11, 21));
    EXPECT_NE(stored.time(), QTime(old.hour(), old.minute())) << "the old time stayed";
    // The difference may have either sign, and two minutes leave room for the dialog and for a
    // small gap between the two clocks.
    EXPECT_LE(std::abs(stored.time().secsTo(before)), 120);
}

// An order that is still empty changes both texts: the prompt loses its "PO:" part and the
// question has no "from" section.
TEST_F(Edits, PurchaseOrderPromptAndQuestion)
{
    struct Case {
        const char* old;
        const char* prompt;
        const char* question;
    };
    const Case cases[] = {
        {"PO-7", "PO: PO-7 Ticket: TK%1", "Update Purchase Order for TK%1 ?\r\rfrom \rPO-7\rto \rPO-9"},
        {"", "on Ticket: TK%1", "Update Purchase Order for TK%1 ?\r\rto \rPO-9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.old);
        const int id = MakeTicket(Posted);
        // Replaces the "PO-7" that MakeTicket writes, and does so before the list opens so that
        // the row shows the same old order as the table.
        Exec(QStringLiteral("UPDATE TICKETS SET PURCHASEORDER = '%1' WHERE TICKET_UNIQUENUM = %2").arg(c.old).arg(id));
        OpenList(id);
        TBoxes boxes;
        TModalAnswers answers;
        answers.Text = QStringLiteral("PO-9");
        UpdatePostedPurchaseOrder(&List);
        EXPECT_EQ(answers.InputCaption, "Update Purchase Order");
        EXPECT_EQ(answers.InputPrompt, QString::fromLatin1(c.prompt).arg(id));
        // The box opens with the old order filled in, which lets the user correct it instead of
        // typing it anew.
        EXPECT_EQ(answers.InputDefault, c.old);
        ASSERT_EQ(boxes.Texts.size(), 1);
        EXPECT_EQ(boxes.Texts[0], QString::fromLatin1(c.question).arg(id));
        EXPECT_EQ(Column(id, "PURCHASEORDER"), "PO-9");
    }
    // The same order again: nothing asked, nothing sent.
    const int id = MakeTicket(Posted);
    OpenList(id);
    TBoxes boxes;
    TModalAnswers answers;
    // The same text the ticket was made with, as if the user had pressed OK without typing.
    answers.Text = QStringLiteral("PO-7");
    UpdatePostedPurchaseOrder(&List);
    // Shows that the input box did open, so the silence comes from the unchanged text and not from
    // an early refusal.
    EXPECT_TRUE(answers.InputAsked);
    EXPECT_TRUE(boxes.Texts.isEmpty());
}

// A ticket without a carrier is asked about twice: first whether to update at all, then, after the
// pick, whether to go from the old carrier to the new one.
TEST_F(Edits, CarrierQuestionsAndRefusal)
{
    Carriers();
    const int id = MakeTicket(Posted);
    // MakeTicket fills in carrier 401, so both columns are cleared here. The list's query does not
    // select them, so the text in the question cannot come from the list row.
    Exec(QStringLiteral("UPDATE TICKETS SET CARRIER_NAME = NULL, CARRIER_UNIQUENUM = NULL WHERE TICKET_UNIQUENUM = %1")
             .arg(id));
    OpenList(id);
    {
        // The inner block restores the message hook at its end, so the second attempt starts with
        // no recorded texts and no queued answers.
        TBoxes boxes;
        boxes.Answers << QStringLiteral("&No");
        UpdatePostedCarrier(&List);
        // One box shows that No ends the edit before the second question.
        ASSERT_EQ(boxes.Texts.size(), 1);
        EXPECT_EQ(boxes.Texts[0],
                  QStringLiteral("Posted Carier for TK%1\r\rNo Carrier Info Posted\r\rDo you want to update it?").arg(id));
        EXPECT_EQ(Column(id, "CARRIER_NAME"), "");
    }
    TBoxes boxes;
    // No answers are queued, so both questions get Yes.
    UpdatePostedCarrier(&List);
    ASSERT_EQ(boxes.Texts.size(), 2);
    EXPECT_EQ(boxes.Texts[1], QStringLiteral("Update Posted Carier for TK%1 ?\r\rfrom \rNo Carrier Info Posted\rto "
                                             "\rNORTHERN HAULING LTD")
                                  .arg(id));
    EXPECT_EQ(Column(id, "CARRIER_NAME"), "NORTHERN HAULING LTD");
    EXPECT_EQ(Column(id, "CARRIER_UNIQUENUM"), "402");
}

// Three tickets separate the effects: the listed one, a secondary one that refers to it, and an
// unrelated one that must keep its null county.
TEST_F(Edits, CountyReachesSecondaryTicketsAndTheSamePickSendsNothing)
{
    const int id = MakeTicket(Posted);
    const int made = MakeTicket(Secondary, QStringLiteral("TT"), id);
    const int other = MakeTicket(Posted);
    OpenList(id);
    QString title;
    RegisterNamedWindow(QStringLiteral("TFCounties"), [&title](QWidget* owner) -> QWidget* {
        return new TTestPicker(owner, [&title](TTestPicker* p) {
            // Reading the title at the moment of the pick shows that it was set before the picker
            // was run.
            title = p->windowTitle();
            QVN_Login().SessionCountyName = QStringLiteral("PRINCE GEORGE'S");
            QVN_Login().SessionCountyUniqueNum = 24;
        });
    });
    TBoxes boxes;
    UpdateCountyInfo(&List);
    EXPECT_EQ(title, QStringLiteral("Set County Info on Ticket: Ticket: TK%1").arg(id));
    // The list holds just the first ticket, so the secondary one can get the county only through
    // its reference to it.
    for (int t : {id, made}) {
        EXPECT_EQ(Column(t, "COUNTY_NAME"), "PRINCE GEORGE'S") << t;
        EXPECT_EQ(Column(t, "COUNTY_UNIQUENUM"), "24") << t;
    }
    EXPECT_EQ(Column(other, "COUNTY_NAME"), "");
    EXPECT_TRUE(sqlErrors().isEmpty()) << sqlErrors().join('\n').toStdString();

    // The list was not re-read: it still shows no county.  Picking what the row shows
    // again sends nothing, so a change made meanwhile elsewhere stays.
    Exec(QStringLiteral("UPDATE TICKETS SET COUNTY_NAME = 'ELSEWHERE' WHERE TICKET_UNIQUENUM = %1").arg(id));
    // Opened again so that the row shows ELSEWHERE with id 24, the same pair the next picker
    // returns.
    ThinOpen(&List, {id});
    // Registered under the same window name as the picker above, and expected to take its place.
    Counties(QStringLiteral("ELSEWHERE"), 24);
    // Changed behind the open list: the row still says ELSEWHERE. If the pick were sent, it would
    // overwrite this text and the last check would find ELSEWHERE.
    Exec(QStringLiteral("UPDATE TICKETS SET COUNTY_NAME = 'CHANGED MEANWHILE' WHERE TICKET_UNIQUENUM = %1").arg(id));
    UpdateCountyInfo(&List);
    EXPECT_EQ(Column(id, "COUNTY_NAME"), "CHANGED MEANWHILE");
}

// The county is written into the open row of a dataset with cached updates, so the results are
// read from List and not from the table.
TEST_F(Edits, SessionCountyGoesIntoTheDeskRowForUsaWarehousesOnly)
{
    struct Case {
        bool usa;
        int county;
        const char* expectedId;  // the row's County_UniqueNum afterwards ("" = null)
        const char* expectedName;
    };
    // With USA counties on, id 31 replaces the old pair and id 0 clears both fields. With them
    // off, the row keeps 5 and OLD although the session has a county.
    const Case cases[] = {
        {true, 31, "31", "KING'S"},
        {true, 0, "", ""},
        {false, 31, "5", "OLD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "usa " << c.usa << " county " << c.county);
        const int id = MakeTicket(Open);
        Exec(QStringLiteral("UPDATE TICKETS SET COUNTY_UNIQUENUM = 5, COUNTY_NAME = 'OLD' WHERE TICKET_UNIQUENUM = %1")
                 .arg(id));
        OpenList(id);
        QVN_Login().UseUSACounties = c.usa;
        QVN_Login().SessionCountyUniqueNum = c.county;
        // The name is set even when the id is 0, so that case shows that the id decides and a
        // leftover name is not copied.
        QVN_Login().SessionCountyName = QStringLiteral("KING'S");
        ApplySessionCounty(&List);
        // The row must not be left in edit state; the change is posted to the cache.
        EXPECT_EQ(List.State(), dsBrowse);
        EXPECT_EQ(List.FieldByName("County_UniqueNum")->AsString(), c.expectedId);
        EXPECT_EQ(List.FieldByName("County_Name")->AsString(), c.expectedName);
        // Drops the cached change so that it does not carry over when the list is opened for the
        // next case.
        List.CancelPendingChanges();
    }
}

// ---- Processed locks ----

class Locks : public ToolsServer {
protected:
    // Ids grow with each ticket and the query sorts by them, so grid row n shows Ids[n].
    void SetUp() override
    {
        ToolsServer::SetUp();
        for (int i = 0; i < 3; ++i)
            Ids << MakeTicket(Posted);
        // Process_Lock as the exports leave it: the first ticket is locked.
        Marked.Name = QStringLiteral("ThinLockList");
        Marked.SetThinClientSocket(socket);
        // PROCESS_LOCK is computed by the query, not read from the column. Row 0 therefore counts
        // as locked and rows 1 and 2 as unlocked in every case, whatever earlier cases wrote to
        // TICKETS.
        Marked.SetSQLText(QStringLiteral("SELECT TICKET_UNIQUENUM, TICKET_ID, CASE WHEN TICKET_UNIQUENUM = %1 THEN 'T' "
                                         "ELSE 'F' END PROCESS_LOCK FROM TICKETS WHERE TICKET_UNIQUENUM IN (%1, %2, %3) "
                                         "ORDER BY 1")
                              .arg(Ids[0])
                              .arg(Ids[1])
                              .arg(Ids[2]));
        Source.SetDataSet(&Marked);
        Grid.SetDataSource(&Source);
        Grid.SetMultiSelect(true);
        Marked.Open();
        Exec(QStringLiteral("DELETE FROM PROCESS_LOCKED_TICKETS"));
    }
    void TearDown() override
    {
        // The grid lets go of its source before the dataset closes, and both happen before the
        // base class takes down its part.
        Grid.SetDataSource(nullptr);
        Marked.Close();
        ToolsServer::TearDown();
    }
    void Select(const QList<int>& rows)
    {
        for (int row : rows) {
            // Rows count from 0 and record numbers from 1, so row 2 is record 3. Selecting adds to
            // what is already selected.
            Marked.SetRecNo(row + 1);
            Grid.SelectRecord();
        }
    }
    /// The connection's work list as the apply procedure found it.
    QString WorkList()
    {
        TThinClientDataSet q;
        q.Name = QStringLiteral("ThinScratch");
        // It has to be the connection the tools use, since another connection would see its own
        // rows.
        q.SetThinClientSocket(socket);
        q.SetSQLText(QStringLiteral("SELECT TICKET_UNIQUENUM FROM PROCESS_LOCKED_TICKETS ORDER BY 1"));
        q.Open();
        QStringList ids;
        for (q.First(); !q.Eof(); q.Next())
            ids << q.Fields()[0]->AsString();
        return ids.join(u',');
    }

    QList<int> Ids;
    // Declared before Source and Grid, so it is destroyed after both of them.
    TThinClientDataSet Marked;
    TDataSource Source;
    TwwDBGrid Grid;
};

TEST_F(Locks, QuestionsAndWorkList)
{
    struct Case {
        const char* name;
        bool lock;
        QList<int> selected;       // rows of the grid
        QStringList answers;
        QStringList questions;     // every message shown
        // Also true when no selected ticket qualifies: the old list is dropped then as well and an
        // empty one applied.
        bool sent;                 // the work list was rebuilt and applied
        // Answering No keeps the selection for another try; a completed run clears it.
        bool selectionKept;
    };
    const QString lockQ = QStringLiteral("Do want to Lock the selected Tickets as processed ?");
    const QString unlockQ = QStringLiteral("Do want to Unlock the selected Tickets as processed ?");
    const QString sureQ = QStringLiteral("Are you sure that you want to Unlock the selected Tickets as processed ?");
    // Unlocking needs two Yes answers, locking one. Where the answers are empty, each question
    // gets Yes.
    const Case cases[] = {
        {"lock two", true, {1, 2}, {}, {lockQ}, true, false},
        {"lock, No", true, {1, 2}, {"&No"}, {lockQ}, false, true},
        {"lock only locked", true, {0}, {}, {"Found no tickets selected to Lock"}, true, false},
        {"unlock, Yes Yes", false, {0, 1}, {}, {unlockQ, sureQ}, true, false},
        {"unlock, Yes No", false, {0, 1}, {"&Yes", "&No"}, {unlockQ, sureQ}, false, true},
        {"unlock, No", false, {0, 1}, {"&No"}, {unlockQ}, false, true},
        {"unlock only unlocked", false, {2}, {}, {"Found no tickets selected to Unlock"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exec(QStringLiteral("DELETE FROM PROCESS_LOCKED_TICKETS"));
        // No ticket made here has the number -1, so finding it afterwards proves that the tool
        // left the work list alone.
        Exec(QStringLiteral("INSERT INTO PROCESS_LOCKED_TICKETS (TICKET_UNIQUENUM) VALUES (-1)"));
        // Cases that end in No leave their rows selected, and these would otherwise be added to
        // the next case's selection.
        Grid.UnselectAll();
        Select(c.selected);
        TBoxes boxes;
        boxes.Answers = c.answers;
        c.lock ? LockProcessedTickets(&Grid) : UnlockProcessedTickets(&Grid);
        EXPECT_EQ(boxes.Texts, c.questions);
        EXPECT_EQ(Grid.SelectedList().size(), c.selectionKept ? c.selected.size() : 0);
        // Must hold on all paths, since a grid left with its controls disabled would stop
        // following the dataset.
        EXPECT_FALSE(Marked.ControlsDisabled());
        EXPECT_TRUE(sqlErrors().isEmpty()) << sqlErrors().join('\n').toStdString();
        if (!c.sent) {
            EXPECT_EQ(WorkList(), "-1") << "nothing may reach the server";
            continue;
        }
        // The old work list is gone; the selected tickets were listed for the procedure
        // (an empty selection gives an empty list).  A procedure that empties the list
        // as it goes leaves nothing: both show the old list was dropped.
        const QString list = WorkList();
        // Built in ascending order, like the ORDER BY in WorkList, so the two joined strings can
        // be compared directly.
        QStringList selected;
        for (int row : c.selected)
            selected << QString::number(Ids[row]);
        if (!c.questions[0].startsWith(QLatin1String("Found no")))
            EXPECT_TRUE(list == selected.join(u',') || list.isEmpty()) << list.toStdString();
        else
            EXPECT_EQ(list, "");
        // The tickets themselves carry the mark the exports read.
        if (!c.questions[0].startsWith(QLatin1String("Found no")))
            for (int row : c.selected)
                EXPECT_EQ(Column(Ids[row], QStringLiteral("PROCESS_LOCK")), c.lock ? "T" : "F") << row;
    }

    // On a read-only archive neither asks nor sends anything.
    Exec(QStringLiteral("INSERT INTO PROCESS_LOCKED_TICKETS (TICKET_UNIQUENUM) VALUES (-1)"));
    Grid.UnselectAll();
    // Rows 1 and 2 could be locked and row 0, added below, could be unlocked, so each call has
    // something to do and just the archive flag holds it back.
    Select({1, 2});
    TBoxes boxes;
    ArchiveReadOnly = true;
    LockProcessedTickets(&Grid);
    Select({0});
    UnlockProcessedTickets(&Grid);
    ArchiveReadOnly = false;
    EXPECT_TRUE(boxes.Texts.isEmpty());
    EXPECT_EQ(WorkList(), "-1");
    // Rows 1 and 2 from the first selection plus row 0 from the second: neither call cleared them.
    EXPECT_EQ(Grid.SelectedList().size(), 3);
}

// Two workstations at once: one exports and is asked whether to lock what it exported
// while the other locks tickets picked on its desk.  Each locks its own tickets only.
TEST_F(Locks, AnotherWorkstationKeepsItsOwnWorkList)
{
    // A second login to the same server gives a connection with its own work list.
    TThinClientSocket other;
    ASSERT_FALSE(LogInSocket(other, *server, QStringLiteral("ADMIN")).isEmpty());
    // Commits after the statement, so the rows would be visible to the first connection if the two
    // shared a list.
    const auto on = [&other](const QString& sql) {
        TThinClientDataSet q;
        q.Name = QStringLiteral("ThinOther");
        q.SetThinClientSocket(&other);
        QString error;
        q.ExecuteSQLText(sql, &error);
        q.ExecuteSQLText(QStringLiteral("COMMIT RETAIN"), &error);
        EXPECT_EQ(error, "") << sql.toStdString();
    };
    // The export on the other workstation listed two tickets, one of them picked here too.
    on(QStringLiteral("DELETE FROM PROCESS_LOCKED_TICKETS"));
    for (int id : {Ids[1], Ids[2]})
        on(QStringLiteral("UPDATE OR INSERT INTO PROCESS_LOCKED_TICKETS (TICKET_UNIQUENUM)  VALUES (%1)").arg(id));

    Grid.UnselectAll();
    // Ids[1] is in both lists and Ids[2] just in the other one, which makes Ids[2] the ticket that
    // shows a mix-up.
    Select({1});
    TBoxes boxes;
    LockProcessedTickets(&Grid);
    EXPECT_TRUE(sqlErrors().isEmpty()) << sqlErrors().join('\n').toStdString();
    EXPECT_EQ(Column(Ids[1], QStringLiteral("PROCESS_LOCK")), "T");
    EXPECT_EQ(Column(Ids[2], QStringLiteral("PROCESS_LOCK")), "F") << "locked from another workstation's list";

    // The other workstation answers Yes to its lock question.
    TThinClientDataSet count;
    count.Name = QStringLiteral("ThinOtherCount");
    count.SetThinClientSocket(&other);
    count.SetSQLText(QStringLiteral("SELECT CAST(COUNT(*) AS INTEGER)  NOTICKETS FROM PROCESS_LOCKED_TICKETS"));
    ASSERT_TRUE(ThinOpen(&count, {}));
    // Still two: rebuilding the list here neither emptied the other one nor cut it down to the
    // single ticket picked on this side.
    EXPECT_EQ(count.Fields()[0]->AsInteger(), 2);
    count.Close();
    // Ids[1] is locked already, so the change of Ids[2] from F to T is what shows that the other
    // list was applied in full.
    on(QStringLiteral("SELECT * FROM APPLY_PROCESSED_LOCKED_TICKETS('T') "));
    EXPECT_EQ(Column(Ids[2], QStringLiteral("PROCESS_LOCK")), "T");
}

}  // namespace
