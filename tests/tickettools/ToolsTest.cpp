// Duplicate, the type check, the id check and the reprint list (two ticket types through
// their registered print handlers, a batch stopped by a cancelled print dialog, one
// ticket reprinted by its id).

#include "Fixture.h"

#include "app/RePrint.h"
#include "app/ReportPrinting.h"
#include "app/TicketPrintRegistry.h"
#include "app/TicketTools.h"
#include "platform/data/DataError.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// Drives ticket helpers and judges them by what they leave behind: the texts gathered in a TBoxes,
// the value returned or EAbort thrown, and the rows that reach a print handler. The Reprint tests
// register a recorder as print handler, fill the list through PrepareReprintList and Add, and
// start the run with BtPrintClick, or let ReprintTicketByUniqueNum do the whole round. A run frees
// the list, so another one needs PrepareReprintList again. ArchiveReadOnly, ScreenZoom and
// PrintMode live outside the tests, which put them back after changing them.
class Tools : public ToolsServer {};

TEST_F(Tools, DuplicateTicketRefusesVoidTicketsAndArchives)
{
    const int voided = MakeTicket(Void);
    {
        // A TBoxes of its own in this block keeps this text out of the counts taken further down.
        TBoxes boxes;
        DuplicateTicket(voided, QStringLiteral("F"));
        ASSERT_EQ(boxes.Texts.size(), 1);
        EXPECT_EQ(boxes.Texts[0], "Cannot Duplicate a Void or a Secondary Ticket");
        EXPECT_EQ(boxes.Types[0], mtError);
    }
    {
        TBoxes boxes;
        // With the flag set the call ends silently: neither the refusal nor a success text may
        // appear, even for a posted ticket.
        ArchiveReadOnly = true;
        DuplicateTicket(MakeTicket(Posted), QStringLiteral("F"));
        EXPECT_TRUE(boxes.Texts.isEmpty());
    }
    ArchiveReadOnly = false;
    // A posted ticket: the server's answer is told either way, naming the new ticket.
    TBoxes boxes;
    const int posted = MakeTicket(Posted);
    DuplicateTicket(posted, QStringLiteral("T"));
    ASSERT_EQ(boxes.Texts.size(), 1);
    // Both answers are accepted here, so the box type picks which text to compare; a success must
    // name the source ticket.
    if (boxes.Types[0] == mtInformation)
        EXPECT_TRUE(boxes.Texts[0].startsWith(QStringLiteral("Duplicated Ticket TK%1\ras a New Ticket ").arg(posted)));
    else
        EXPECT_EQ(boxes.Texts[0], "Cannot Duplicate a Void or a Secondary Ticket");
    EXPECT_TRUE(sqlErrors().isEmpty()) << sqlErrors().join('\n').toStdString();
}

TEST_F(Tools, TicketStillOfType)
{
    const int ticket = MakeTicket(Posted, QStringLiteral("DT"));
    struct Case {
        int id;
        const char* expected;
        bool result;
        QString message;
    };
    const QString moved = QStringLiteral("This ticket was processed and moved to the next stage as Ticket: ");
    // Id 0 passes for whatever type is asked, without a lookup result to compare. A type mismatch
    // names the ticket after the colon, while an unknown id leaves the text ending at the colon.
    const Case cases[] = {
        {0, "DL", true, QString()},
        {ticket, "DT", true, QString()},
        {ticket, "DL", false, moved + QStringLiteral("TK%1").arg(ticket)},
        {98765432, "DT", false, moved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.id << " " << c.expected);
        TBoxes boxes;
        EXPECT_EQ(TicketStillOfType(c.id, QLatin1String(c.expected)), c.result);
        // An empty message in the table means that no box was shown at all, not a box with an
        // empty text.
        EXPECT_EQ(boxes.Texts, c.message.isEmpty() ? QStringList() : QStringList{c.message});
    }
}

TEST_F(Tools, RequireTicketUniqueNumsAbortsOnARowWithoutIdAndKeepsThePosition)
{
    struct Case {
        QList<int> ids;
        bool aborts;
    };
    // The list {5, 7, 0, 9} has its bad row after the record the cursor stands on, so a check of
    // the current row alone would miss it. An empty list has nothing to object to and passes.
    const Case cases[] = {{{5, 7, 9}, false}, {{5, 7, 0, 9}, true}, {{0}, true}, {{}, false}};
    for (const Case& c : cases) {
        TThinDataSet rows;
        rows.FastFields = {QStringLiteral("TICKET_UNIQUENUM,3,0")};
        rows.Open();
        for (int id : c.ids)
            rows.AppendRecord({id});
        // Stands on record 2, or on 1 when there is a single row, so a scan that ends on the first
        // or last row of a longer list shows up as a changed position.
        if (!c.ids.isEmpty())
            rows.SetRecNo(std::min<int>(2, c.ids.size()));
        const int position = rows.RecNo();
        bool aborted = false;
        try {
            RequireTicketUniqueNums(&rows);
        } catch (const EAbort&) {
            aborted = true;
        }
        EXPECT_EQ(aborted, c.aborts) << c.ids.size();
        EXPECT_EQ(rows.RecNo(), position);
        // Holds after an abort too: the exception must not leave the data set with its controls
        // disabled.
        EXPECT_FALSE(rows.ControlsDisabled());
    }
}

// Fixture that replaces the DT and C print handlers with a recorder, so a run of the list can be
// read back from Log without a print desk.
class Reprint : public ToolsServer {
protected:
    // A copy of the row and of the mode and session values at the moment of printing; a run puts
    // some of these back afterwards, so they cannot be checked later.
    struct Printed {
        QString Type;
        int Ticket, House, Mode, CurrentHouse, CurrentTicket;
    };
    void SetUp() override
    {
        ToolsServer::SetUp();
        auto record = [this](const TReprintRow& row) {
            const TQVN_Session& s = QVN_Login();
            Log.push_back({row.TicketType, row.TicketUniqueNum, row.HouseUniqueNum, PrintMode, s.CurrentHouseUniqueNum,
                           s.CurrentTicketUniqueNum});
            // Compared after the push, so the print that raises the flag is itself logged:
            // CancelAt 2 gives two entries and no third.
            if (CancelAt == int(Log.size()))
                QVN_Login().BatchPrintCancelled = true;
        };
        RegisterTicketPrintHandler(QStringLiteral("DT"), record);
        // Rows of type CT and CL are expected to arrive through this C entry; the log keeps the
        // row's own type, not the key.
        RegisterTicketPrintHandler(QStringLiteral("C"), record);
    }
    void TearDown() override
    {
        // The recorder holds a pointer to this fixture, so it has to be replaced before the
        // fixture is destroyed.
        RegisterTicketPrintHandler(QStringLiteral("DT"), {});
        RegisterTicketPrintHandler(QStringLiteral("C"), {});
        ToolsServer::TearDown();
    }
    // Writes a row straight into the list, so PrepareReprintList must have run first. The shown id
    // is built from the number: 11 becomes TK11, which the questions quote.
    void Add(int ticket, const char* type, int house = 1)
    {
        TThinDataSet& t = FRePrint->ThinOrders;
        t.Append();
        t.FieldByName("TICKET_UNIQUENUM")->SetAsInteger(ticket);
        t.FieldByName("TICKET_ID")->SetAsString(QStringLiteral("TK%1").arg(ticket));
        t.FieldByName("HOUSE_UNIQUENUM")->SetAsInteger(house);
        t.FieldByName("TICKET_TYPE")->SetAsString(QLatin1String(type));
        t.Post();
    }
    // Joins type and number, as in DT11, so that one list comparison covers which rows printed and
    // in what order.
    QStringList Types() const
    {
        QStringList out;
        for (const Printed& p : Log)
            out << p.Type + QString::number(p.Ticket);
        return out;
    }

    std::vector<Printed> Log;
    // Number of logged prints after which the recorder raises the cancel flag; 0 never matches,
    // because the log holds at least one entry by then.
    int CancelAt = 0;
};

TEST_F(Reprint, ListIsMadeOnceAtTheTopRightHiddenAndEmpty)
{
    ScreenZoom = 150;
    PrepareReprintList();
    ScreenZoom = 100;
    ASSERT_TRUE(FRePrint);
    TFRePrint* first = FRePrint;
    EXPECT_EQ(FRePrint->windowTitle(), "Tickets to Reprint");
    EXPECT_FALSE(FRePrint->isVisible());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The width follows the zoom in force when the list was prepared: 357 * 1.5 = 535.5, rounded
    // to 536. Setting ScreenZoom back to 100 changes nothing until the next prepare, which gives
    // 357.
    EXPECT_EQ(FRePrint->width(), 536);
    // Adds x and width because QRect::right() is one less than the true right edge.
    EXPECT_EQ(FRePrint->x() + FRePrint->width(), screen.x() + screen.width());
    EXPECT_EQ(FRePrint->y(), screen.y());
    Add(1, "DT");
    PrepareReprintList();
    EXPECT_EQ(FRePrint.data(), first);
    EXPECT_EQ(FRePrint->width(), 357);
    EXPECT_TRUE(FRePrint->ThinOrders.IsEmpty());
}

TEST_F(Reprint, PrintsEveryRowThroughItsTypesHandlerAndStopsAfterACancel)
{
    // Each run ends by freeing the list: a cancelled print ends the run and its list.
    PrepareReprintList();
    Add(11, "DT");
    Add(12, "CT");
    Add(13, "DT", 2);
    PrintMode = 1;
    // DT13 must stay unprinted: the second print raises the flag and the run stops before the
    // third row.
    CancelAt = 2;
    QVN_Login().BatchPrintCancelled = true;  // left from an earlier batch: cleared first
    QVN_Login().EmptyDangerousGoodsCTRequest = true;
    {
        TBoxes boxes;
        FRePrint->BtPrintClick();
    }
    EXPECT_EQ(Types(), (QStringList{"DT11", "CT12"}));
    EXPECT_EQ(Log[0].Mode, 1);
    EXPECT_FALSE(QVN_Login().EmptyDangerousGoodsCTRequest) << "cleared before a credit desk is made";
    EXPECT_FALSE(FRePrint) << "the run freed the list";
    EXPECT_FALSE(QVN_Login().ReprintListOpen);

    // A type no desk prints is dropped without a word; the rest print.  The next caller
    // prepares a new list.
    Log.clear();
    // Log is emptied along with this, since the recorder counts its entries and the checks below
    // index into it.
    CancelAt = 0;
    PrepareReprintList();
    ASSERT_TRUE(FRePrint);
    EXPECT_TRUE(QVN_Login().ReprintListOpen);
    Add(15, "ZZ");
    Add(16, "DT");
    Add(17, "CL", 2);
    TBoxes boxes;
    FRePrint->BtPrintClick();
    EXPECT_EQ(Types(), (QStringList{"DT16", "CL17"}));
    // Entry 1 is CL17, because the dropped ZZ row leaves no entry.
    EXPECT_EQ(Log[1].House, 2);
    // The ZZ row is still asked about and counted in the 3, although nothing is printed for it.
    EXPECT_EQ(boxes.Texts, (QStringList{"Re-Printing 1 of 3  TK15\r\rContinue ?", "Re-Printing 2 of 3  TK16\r\rContinue ?",
                                        "Re-Printing 3 of 3  TK17\r\rContinue ?"}));
    EXPECT_FALSE(FRePrint);
    PrintMode = 0;
}

// Three tickets ask 1 of 3, 2 of 3, 3 of 3 (e-mail says "Emailing"); Cancel on the second
// leaves the second and third unprinted and ends the list.  One ticket asks nothing.  A
// van ticket prints in the list's own mode 3 and the caller's mode is back for the next.
TEST_F(Reprint, AsksBeforeEachOfSeveralTicketsAndVanTicketsPrintInTheListsMode)
{
    struct Case {
        const char* Name;
        int Mode;
        QStringList Types;
        int CancelOn;  // the question answered Cancel (0: none)
        QStringList Printed;
        QList<int> Modes;
        QStringList Asked;
    };
    const Case cases[] = {
        {"cancel on the second", 1, {"DT", "DT", "DT"}, 2, {"DT21"}, {1},
         {"Re-Printing 1 of 3  TK21\r\rContinue ?", "Re-Printing 2 of 3  TK22\r\rContinue ?"}},
        {"one ticket asks nothing", 1, {"DT"}, 0, {"DT21"}, {1}, {}},
        {"e-mail with a van ticket between", 2, {"DT", "VT", "DT"}, 0, {"DT21", "VT22", "DT23"}, {2, 3, 2},
         {"Emailing 1 of 3  TK21\r\rContinue ?", "Emailing 2 of 3  TK22\r\rContinue ?",
          "Emailing 3 of 3  TK23\r\rContinue ?"}},
    };
    // Copies the DT recorder to VT. TearDown does not cover this key, so the test clears it itself
    // at the end.
    RegisterTicketPrintHandler(QStringLiteral("VT"), TicketPrintHandler(QStringLiteral("DT")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Log.clear();
        PrepareReprintList();
        for (int i = 0; i < c.Types.size(); ++i) Add(21 + i, c.Types[i].toLatin1().constData());
        PrintMode = c.Mode;
        QStringList asked;
        TMessageBoxHook previous = SetMessageBoxHook([&](TMessageDialog& d) {
            asked << d.Text();
            // The text is added first, so the size is the number of the current question, counted
            // from 1; a CancelOn of 0 never matches.
            return asked.size() == c.CancelOn ? d.ResultOf(QStringLiteral("Cancel")) : d.DefaultResult();
        });
        FRePrint->BtPrintClick();
        // The hook refers to asked and c, which end with this loop pass, so the former hook must
        // be back before then.
        SetMessageBoxHook(std::move(previous));
        EXPECT_EQ(Types(), c.Printed);
        QList<int> modes;
        for (const Printed& p : Log) modes << p.Mode;
        // For DT, VT, DT the modes 2, 3, 2 show that the third ticket no longer sees the van
        // ticket's mode.
        EXPECT_EQ(modes, c.Modes);
        EXPECT_EQ(asked, c.Asked);
        EXPECT_EQ(PrintMode, c.Mode) << "the caller's mode after the run";
        EXPECT_FALSE(FRePrint);
    }
    RegisterTicketPrintHandler(QStringLiteral("VT"), {});
    PrintMode = 0;
}

TEST_F(Reprint, OneTicketByItsIdUnderReprintModeThenTheSessionIsBack)
{
    const int ticket = MakeTicket(Posted, QStringLiteral("CT"));
    // The session is set to house 1 below, so a handler that sees house 2 proves the value came
    // from the ticket.
    Exec(QStringLiteral("UPDATE TICKETS SET HOUSE_UNIQUENUM = 2 WHERE TICKET_UNIQUENUM = %1").arg(ticket));
    TQVN_Session& s = QVN_Login();
    s.CurrentHouseUniqueNum = 1;
    s.CurrentMudUniqueNum = 10;
    s.CurrentTicketUniqueNum = 555;
    EmailSubjectPrefix = QStringLiteral("left over");
    ReprintTicketByUniqueNum(ticket);
    ASSERT_EQ(Log.size(), 1u);
    EXPECT_EQ(Log[0].Type, "CT");
    EXPECT_EQ(Log[0].Ticket, ticket);
    EXPECT_EQ(Log[0].House, 2);
    EXPECT_EQ(Log[0].Mode, 1);
    EXPECT_EQ(Log[0].CurrentHouse, 2);
    EXPECT_EQ(Log[0].CurrentTicket, ticket);
    EXPECT_FALSE(FRePrint) << "the run freed the list";
    EXPECT_EQ(PrintMode, 0);
    EXPECT_EQ(EmailSubjectPrefix, "");
    EXPECT_EQ(s.CurrentHouseUniqueNum, 1);
    EXPECT_EQ(s.CurrentMudUniqueNum, 10);
    EXPECT_EQ(s.CurrentTicketUniqueNum, 555);

    TBoxes boxes;
    // An id without a ticket gives one message and no print, and leaves mode and session as they
    // were.
    ReprintTicketByUniqueNum(98765431);
    EXPECT_EQ(boxes.Texts, QStringList{"FReprint cannot find Ticket_UniqueNum 98765431"});
    EXPECT_EQ(Log.size(), 1u);
    EXPECT_EQ(PrintMode, 0);
    EXPECT_EQ(s.CurrentTicketUniqueNum, 555);
}

}  // namespace
