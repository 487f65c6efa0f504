// Posting on print through the order desk against a real thinserver with the demo
// database: the preview's Print runs the desk's routine once, before anything prints; a
// failure prints nothing and the next print completes the ticket without numbering or
// moving stock twice.

#include "../desks/DeskFixture.h"

#include "platform/pdf/PdfDocument.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"

#include <QFile>
#include <QMap>
#include <QMouseEvent>
#include <array>
#include <vector>

using namespace qvn::report;

namespace {

const QString kFailed = QStringLiteral("Failed to Post and Print\r\rCorrect and try again");

/// Stock of one product: on hand, sold, allocated.
using TStock = std::array<double, 3>;

/// What posting may change, read from the server.
struct TLedger {
    int DtCurNo = 0;    // the delivery ticket counter of the ticket's mud company
    int Numbered = 0;   // delivery tickets of that counter holding a number
    int JobNo = 0;      // the warehouse's job counter
    int Lists = 0;      // tickets holding a pick-list id
    QString Ticket;     // type, POSTED, PRINTED, id, number
    QMap<int, TStock> Stock;
    bool operator==(const TLedger&) const = default;
};

void PrintTo(const TLedger& l, std::ostream* os)
{
    *os << "{dt " << l.DtCurNo << ", numbered " << l.Numbered << ", job " << l.JobNo << ", lists " << l.Lists
        << ", ticket '" << l.Ticket.toStdString() << "', stock";
    for (auto it = l.Stock.begin(); it != l.Stock.end(); ++it)
        *os << ' ' << it.key() << ':' << it.value()[0] << '/' << it.value()[1] << '/' << it.value()[2];
    *os << '}';
}

}  // namespace

class PostPrint : public DeskTest {
protected:
    void SetUp() override
    {
        DeskTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        WriteRegistryString("Tk_DTCopies", "3");
        Ticket = 1003;
        Mud = 11;
    }
    void LogOff() override
    {
        Poll.stop();
        DeskTest::LogOff();
    }

    /// The desk of the listed stage with the demo's listed delivery ticket 1003 (Nisku,
    /// Prairie Fluids) opened on D/T Check, as a clerk double clicks it.
    TFOrderDesk* OnListedTicket()
    {
        TFOrderDesk* desk = OpenDesk("DL");
        if (!desk || !desk->ThinOrders.Locate("TICKET_UNIQUENUM", Ticket, {})) return nullptr;
        desk->DBGridOrdersDblClick();
        return desk->PageControl->ActivePage() == desk->Tab_DTCheck ? desk : nullptr;
    }
    /// Print on the desk's tab that holds the ticket now: the listed tickets, else the
    /// reprint tab (a ticket posted before its number was taken waits there).
    void PrintAgain(TFOrderDesk* desk)
    {
        desk->GoToTab(desk->Tab_DT);
        if (desk->ThinOrders.Locate("TICKET_UNIQUENUM", Ticket, {})) {
            desk->DBGridOrdersDblClick();
        } else {
            desk->GoToTab(desk->Tab_Reprint);
            ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", Ticket, {})) << "on no list";
        }
        desk->BtPrintClick();
        QCoreApplication::processEvents();
    }
    /// The delivery ticket reports of the desk (the valued one prints for a company
    /// showing product values).
    static std::vector<TppReport*> Tickets(TFOrderDesk* desk) { return {&desk->ppDTReport, &desk->ppDTVReport}; }

    TLedger Ledger()
    {
        TLedger l;
        l.DtCurNo = Scalar(QString("SELECT COALESCE(DTCURNO, DTSTARTNO - 1) FROM MUDCOMPANY_WAREHOUSES WHERE HOUSE_UNIQUENUM = 1 "
                                   "AND MUD_UNIQUENUM = %1").arg(Mud)).toInt();
        l.Numbered = Scalar(QString("SELECT COUNT(*) FROM TICKETS WHERE HOUSE_UNIQUENUM = 1 AND MUD_UNIQUENUM = %1 AND "
                                    "TICKET_TYPE = 'DT' AND TICKET_NO > 0").arg(Mud)).toInt();
        l.JobNo = Scalar("SELECT JOBNO FROM WAREHOUSES WHERE HOUSE_UNIQUENUM = 1").toInt();
        l.Lists = Scalar("SELECT COUNT(*) FROM TICKETS WHERE TICKET_ID LIKE 'P/L%'").toInt();
        l.Ticket = Scalar(QString("SELECT TICKET_TYPE || ' ' || POSTED || ' ' || COALESCE(PRINTED, 'F') || ' ' || "
                                  "TICKET_ID || ' ' || COALESCE(TICKET_NO, 0) FROM TICKETS WHERE TICKET_UNIQUENUM = %1")
                              .arg(Ticket));
        for (const QString& r :
             Rows(QString("SELECT PROD_UNIQUENUM, QTY_ONHAND, QTY_SOLD, QTY_ALLOCATED FROM INVENTORY WHERE "
                          "PROD_UNIQUENUM IN (SELECT PROD_UNIQUENUM FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1)")
                      .arg(Ticket))) {
            const QStringList c = r.split(u'|');
            l.Stock[c[0].toInt()] = {c[1].toDouble(), c[2].toDouble(), c[3].toDouble()};
        }
        return l;
    }
    /// The stock after the ticket's lines were allocated (listed) or shipped (final)
    /// once, from the stock before.
    QMap<int, TStock> Moved(QMap<int, TStock> stock, bool shipped)
    {
        for (const QString& r : Rows(QString("SELECT PROD_UNIQUENUM, CREDITQUANTITY, CREDITALLOCATED FROM "
                                             "TICKETITEMS WHERE TICKET_UNIQUENUM = %1").arg(Ticket))) {
            const QStringList c = r.split(u'|');
            TStock& s = stock[c[0].toInt()];
            if (shipped) {
                s[0] -= c[1].toDouble();
                s[1] += c[1].toDouble();
                s[2] -= c[2].toDouble();  // the listed allocation ends when it ships
            } else {
                s[2] += c[2].toDouble();
            }
        }
        return stock;
    }

    /// The user's part in the next preview of any of the reports, once its pages are there.
    void WhenPreviewShows(std::vector<TppReport*> reports, std::function<void(TppPreview*)> act)
    {
        Poll.disconnect();
        Poll.setInterval(10);
        QObject::connect(&Poll, &QTimer::timeout, [this, reports, act] {
            for (TppReport* report : reports) {
                TppPreview* p = TppPreview::ForReport(report);
                if (!p || p->Viewer()->Busy() || p->Viewer()->PageCount() < 1) continue;
                Poll.stop();
                PrintCaption = p->FBtnPrint->Caption();
                Preview = p;
                act(p);
                return;
            }
        });
        Poll.start();
    }
    static void PressPrint(TppPreview* p) { p->FBtnPrint->Click(); }
    /// Counts the routine's server steps; stops the server at `stopAt`.
    void WatchSteps(TFOrderDesk* desk, const QString& stopAt = QString())
    {
        Steps.clear();
        desk->OnStep = [this, stopAt](const QString& step) {
            Steps << step;
            if (step == stopAt) Server().Kill();
        };
    }
    /// The server came back on the same database; the client logs in again.
    void Reconnect()
    {
        ASSERT_TRUE(Server().Start()) << Server().Error().toStdString();
        Socket->Close();
        bool verified = false;
        LogInSocket(*Socket, Server(), RoadLoginName("ADMIN"), &verified);
        ASSERT_TRUE(verified);
        UpdateSessionVars();
    }
    static QStringList PdfTexts(const QString& path) { return qvn::pdf::PdfPageTexts(path); }

    QPointer<TppPreview> Preview;
    QString PrintCaption;
    QStringList Steps;
    int Ticket = 0;
    int Mud = 0;
};

TEST_F(PostPrint, PrintPostsOnceInTheWaitStateThenPrintsTheNumberTheTicketTook)
{
    TFOrderDesk* desk = OnListedTicket();
    ASSERT_TRUE(desk) << BoxTexts().join(" / ").toStdString();
    const TLedger before = Ledger();
    ASSERT_EQ(before.Ticket, "DL P F ORDER 1003 0") << "the demo's listed delivery ticket";
    const QString pdf = Dir.filePath("ticket.pdf");
    Dialog(pdf);
    WatchSteps(desk);
    int pressesDuringPosting = 0;
    auto inner = desk->OnStep;
    desk->OnStep = [&](const QString& step) {
        inner(step);
        if (step != "present") return;
        EXPECT_TRUE(WaitStateOn());
        EXPECT_EQ(DialogsShown, 0) << "posting comes before the print dialog";
        // The user presses Print again while the server posts: once at once, once queued.
        ++pressesDuringPosting;
        Preview->FBtnPrint->Click();
        const QPointF at = Preview->FBtnPrint->rect().center();
        for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(Preview->FBtnPrint, new QMouseEvent(t, at, Preview->FBtnPrint->mapToGlobal(at),
                                                                           Qt::LeftButton, Qt::LeftButton,
                                                                           Qt::NoModifier));
    };
    WhenPreviewShows(Tickets(desk), [&](TppPreview* p) {
        // The preview shows the coming number; another desk takes it before Print.
        EXPECT_EQ(desk->ComingTicketId, "PD5000");
        EXPECT_EQ(Scalar("SELECT TICKET_ID FROM W_GET_NEXT_TICKETNO(1, 11, 'DT', 'T')"), "PD5000");
        PressPrint(p);
    });
    desk->BtPrintClick();
    QCoreApplication::processEvents();

    EXPECT_EQ(PrintCaption, " Post & Print");
    EXPECT_EQ(pressesDuringPosting, 1);
    EXPECT_EQ(Steps, (QStringList{"present", "final post", "numbered", "posted"})) << "one posting run";
    EXPECT_EQ(DialogsShown, 1);
    EXPECT_FALSE(WaitStateOn());
    EXPECT_TRUE(Session->ReportPrinted);
    EXPECT_TRUE(Preview.isNull()) << "the preview closes after printing";

    const QStringList pages = PdfTexts(pdf);
    ASSERT_EQ(pages.size(), 3);
    const QStringList captions = {"ORIGINAL", "COPY 1", "COPY 2"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(pages[i].contains(FormatTicketIdLabel("PD5001"))) << pages[i].toStdString();
        EXPECT_FALSE(pages[i].contains(FormatTicketIdLabel("PD5000")));
        EXPECT_TRUE(pages[i].contains(captions[i]));
        EXPECT_TRUE(pages[i].contains("BARITE"));
    }
    TLedger expected = before;
    expected.DtCurNo += 2;  // the other desk's number and ours
    expected.Numbered += 1;
    expected.Ticket = "DT T T PD5001 5001";
    expected.Stock = Moved(before.Stock, true);
    EXPECT_EQ(Ledger(), expected);
}

// The program's hooks carry the posting date picked in the preview to the ticket.
TEST_F(PostPrint, APostingDatePickedInThePreviewBecomesTheTicketsCompletionTime)
{
    TFOrderDesk* desk = OnListedTicket();
    ASSERT_TRUE(desk);
    Dialog(Dir.filePath("dated.pdf"));
    Session->RightsBlock.Set(urCanSetDatePosted, true);
    const QDateTime picked(QDate(2026, 11, 20), QTime(8, 45));
    WhenPreviewShows(Tickets(desk), [&](TppPreview* p) {
        const std::optional<TPreviewTicket> shown = PreviewHooks().CurrentTicket();
        EXPECT_TRUE(shown && shown->TicketUniqueNum == 1003);
        EXPECT_FALSE(p->FTDPostingDate->isHidden()) << "a posting ticket offers the date";
        p->FTDPostingDate->SetValue(picked);
        p->FTDPostingDate->OnCloseUp(p->FTDPostingDate);
        PressPrint(p);
    });
    desk->BtPrintClick();
    QCoreApplication::processEvents();
    ASSERT_TRUE(Session->ReportPrinted) << BoxTexts().join(" / ").toStdString();
    EXPECT_EQ(Scalar("SELECT PRINTED || ' ' || CAST(DATETIMECOMPLETED AS VARCHAR(30)) FROM TICKETS "
                     "WHERE TICKET_UNIQUENUM = 1003"),
              "T 2026-11-20 08:45:00.0000");
}

struct TAgainCase {
    const char* name;
    bool firstPrints;  // false: the print dialog is cancelled after posting
};
void PrintTo(const TAgainCase& c, std::ostream* os) { *os << c.name; }

class PostPrintAgain : public PostPrint, public ::testing::WithParamInterface<TAgainCase> {};

TEST_P(PostPrintAgain, PrintingThePostedTicketAgainPostsNothingMore)
{
    const TAgainCase& c = GetParam();
    TFOrderDesk* desk = OnListedTicket();
    ASSERT_TRUE(desk);
    const TLedger before = Ledger();
    Session->RightsBlock.Set(urCanSetDatePosted, true);
    WatchSteps(desk);
    Dialog(c.firstPrints ? Dir.filePath("first.pdf") : QString());
    WhenPreviewShows(Tickets(desk), PressPrint);
    desk->BtPrintClick();
    QCoreApplication::processEvents();
    EXPECT_EQ(Session->ReportPrinted, c.firstPrints);
    TLedger posted = before;
    posted.DtCurNo += 1;
    posted.Numbered += 1;
    posted.Ticket = QString("DT T %1 PD5000 5000").arg(c.firstPrints ? "T" : "F");
    posted.Stock = Moved(before.Stock, true);
    EXPECT_EQ(Ledger(), posted);

    const QString pdf = Dir.filePath("again.pdf");
    Dialog(pdf);
    bool dateOffered = true;
    WhenPreviewShows(Tickets(desk), [&](TppPreview* p) {
        dateOffered = !p->FTDPostingDate->isHidden();
        PressPrint(p);
    });
    PrintAgain(desk);
    EXPECT_EQ(PrintCaption, " Print") << "a posted and numbered ticket carries no routine";
    EXPECT_FALSE(dateOffered) << "its posting date is not offered again";
    EXPECT_EQ(Steps.count("final post"), 1);
    EXPECT_EQ(Steps.count("numbered"), 1);
    posted.Ticket = "DT T T PD5000 5000";
    EXPECT_EQ(Ledger(), posted);
    const QStringList pages = PdfTexts(pdf);
    ASSERT_EQ(pages.size(), 3);
    for (const QString& page : pages) EXPECT_TRUE(page.contains(FormatTicketIdLabel("PD5000")));
}

INSTANTIATE_TEST_SUITE_P(Ways, PostPrintAgain,
                         ::testing::Values(TAgainCase{"PrintedThenPrintedAgain", true},
                                           TAgainCase{"DialogCancelledAfterPostingThenPrinted", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TFailCase {
    const char* name;
    const char* stopAt;  // the routine's step at which the server dies; empty: a refusal
};
void PrintTo(const TFailCase& c, std::ostream* os) { *os << c.name; }

class PostPrintFailure : public PostPrint, public ::testing::WithParamInterface<TFailCase> {};

TEST_P(PostPrintFailure, FailedPostingPrintsNothingAndTheNextPrintCompletesTheTicketOnce)
{
    const TFailCase& c = GetParam();
    const QString stopAt = QString::fromLatin1(c.stopAt);
    TFOrderDesk* desk = OnListedTicket();
    ASSERT_TRUE(desk);
    const TLedger before = Ledger();
    // The refusal: another client holds the company's counter row past the taker's patience
    // (the owner's: holding a row is no request of the program's).
    if (stopAt.isEmpty()) {
        Other = SecondClient("ADMIN");
        ASSERT_EQ(ExecOn(Other.get(), "START TRANSACTION"), "");
        ASSERT_EQ(ExecOn(Other.get(), "UPDATE MUDCOMPANY_WAREHOUSES SET DTCURNO = COALESCE(DTCURNO, DTSTARTNO - 1) "
                                      "WHERE MUD_UNIQUENUM = 11 AND HOUSE_UNIQUENUM = 1"),
                  "");
    }
    WatchSteps(desk, stopAt);
    const QString never = Dir.filePath("never.pdf");
    Dialog(never);
    WhenPreviewShows(Tickets(desk), PressPrint);
    desk->BtPrintClick();
    QCoreApplication::processEvents();
    EXPECT_TRUE(BoxTexts().contains(kFailed)) << BoxTexts().join(" | ").toStdString();
    EXPECT_EQ(DialogsShown, 0);
    EXPECT_FALSE(QFile::exists(never));
    EXPECT_FALSE(Session->ReportPrinted);
    EXPECT_FALSE(WaitStateOn());
    EXPECT_TRUE(Preview.isNull());

    if (stopAt.isEmpty()) {
        ASSERT_EQ(ExecOn(Other.get(), "ROLLBACK"), "");
    } else {
        ASSERT_NO_FATAL_FAILURE(Reconnect());
    }
    EXPECT_TRUE(Ledger().Ticket.endsWith(" F ORDER 1003 0") || Ledger().Ticket.endsWith(" F PD5000 5000"))
        << Ledger().Ticket.toStdString() << ": never marked printed";

    const QString pdf = Dir.filePath("after.pdf");
    desk->OnStep = nullptr;
    Dialog(pdf);
    WhenPreviewShows(Tickets(desk), PressPrint);
    ASSERT_NO_FATAL_FAILURE(PrintAgain(desk));
    EXPECT_TRUE(Session->ReportPrinted) << BoxTexts().join(" | ").toStdString();
    const QStringList pages = PdfTexts(pdf);
    ASSERT_EQ(pages.size(), 3);
    EXPECT_TRUE(pages[0].contains(FormatTicketIdLabel("PD5000"))) << pages[0].toStdString();
    TLedger expected = before;
    expected.DtCurNo += 1;
    expected.Numbered += 1;
    expected.Ticket = "DT T T PD5000 5000";
    expected.Stock = Moved(before.Stock, true);
    EXPECT_EQ(Ledger(), expected);
}

INSTANTIATE_TEST_SUITE_P(Ways, PostPrintFailure,
                         ::testing::Values(TFailCase{"TheNumberCounterHeldByAnotherClient", ""},
                                           TFailCase{"ServerStoppedBeforeTheFinalPost", "present"},
                                           TFailCase{"ServerStoppedBeforeTheFinalPostWasCommitted", "final post"},
                                           TFailCase{"ServerStoppedAfterTakingTheNumberBeforeSavingIt", "numbered"},
                                           TFailCase{"ServerStoppedBeforeThePostingWasCommitted", "posted"}),
                         [](const auto& info) { return std::string(info.param.name); });

class PostPrintPickList : public PostPrint, public ::testing::WithParamInterface<TAgainCase> {};

// The order's pick list lists it once, whether Print is pressed twice or the print
// dialog is cancelled after listing: one job number, the list's id on the page.
TEST_P(PostPrintPickList, PickListTakesOneJobNumberHoweverOftenItPrints)
{
    const TAgainCase& c = GetParam();
    Ticket = 1004;
    Mud = 10;
    TFOrderDesk* desk = OpenDesk("DP");
    ASSERT_TRUE(desk);
    ASSERT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", Ticket, {}));
    desk->DBGridOrdersDblClick();
    ASSERT_EQ(desk->PageControl->ActivePage(), desk->Tab_Ticket) << BoxTexts().join(" / ").toStdString();
    const TLedger before = Ledger();
    ASSERT_EQ(before.Ticket, "DP F F ORDER 1004 0") << "the demo's open order";
    const QString pdf = Dir.filePath("list.pdf");
    Dialog(c.firstPrints ? pdf : QString());
    WhenPreviewShows({&desk->ppPLReport}, [](TppPreview* p) {
        p->FBtnPrint->Click();
        if (p->FBtnPrint) p->FBtnPrint->Click();
    });
    desk->BtPrintClick();
    QCoreApplication::processEvents();
    EXPECT_EQ(PrintCaption, " Post & Print");
    EXPECT_EQ(Session->ReportPrinted, c.firstPrints);

    const QString listId = QString("P/L%1").arg(before.JobNo + 1, 6, 10, QChar('0'));
    TLedger expected = before;
    expected.JobNo += 1;
    expected.Lists += 1;
    expected.Ticket = QString("DL P F %1 0").arg(listId);
    expected.Stock = Moved(before.Stock, false);
    EXPECT_EQ(Ledger(), expected);
    // Listed either way: the desk ends among the listed tickets, and the order has left the orders.
    EXPECT_EQ(desk->PageControl->ActivePage(), desk->Tab_DT);
    EXPECT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", Ticket, {}));
    desk->GoToTab(desk->Tab_Orders);
    EXPECT_FALSE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", Ticket, {}));
    desk->GoToTab(desk->Tab_DT);
    EXPECT_TRUE(desk->ThinOrders.Locate("TICKET_UNIQUENUM", Ticket, {}));
    if (c.firstPrints) {
        const QString written = Session->LastReportFileName;
        ASSERT_TRUE(QFile::exists(written)) << written.toStdString();
        const QStringList pages = PdfTexts(written);
        ASSERT_EQ(pages.size(), 1);
        EXPECT_TRUE(pages[0].contains(listId.mid(3))) << pages[0].toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, PostPrintPickList,
                         ::testing::Values(TAgainCase{"PrintPressedTwice", true},
                                           TAgainCase{"DialogCancelled", false}),
                         [](const auto& info) { return std::string(info.param.name); });
