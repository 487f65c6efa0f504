// Posting on print against a real thinserver with the demo database: the preview's
// Print runs the desk's routine once, before anything prints; a failure prints nothing
// and the next print completes the ticket without numbering or moving stock twice.

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

#include "OrderDeskPrint.h"
#include "ThinNet/ThinClientSocket.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/Preview.h"
#include "app/PrintingWiring.h"
#include "platform/ui/DBControls.h"
#include "app/PrintDialog.h"
#include "app/PrintPreview.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "platform/data/Field.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/ui/ColorSpeedButton.h"
#include "support/LogInSocket.h"

#include <gtest/gtest.h>

using namespace qvn::report;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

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

class PostPrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSettingsFile(Dir.filePath("settings.ini"));
        WriteRegistryString("Tk_DTCopies", "3");
        WriteRegistryString("ZandorTicketsPath", Dir.path());
        PrintMode = 0;
        OutputFolderKind = 0;
        ArchiveReadOnly = false;
        PreviewHooks() = TPreviewHooks{};
        TppPrintDialog::InstalledPrinters() = [] { return QStringList(); };
        InstallReportWindows();
        StartFresh();
    }
    void TearDown() override
    {
        Poll.stop();
        TppPrintDialog::SetExecuteHook(nullptr);
        PrintingHooks() = TPrintingHooks{};
        TppReport::PreviewFactory() = nullptr;
        TppReport::PrintDialogFactory() = nullptr;
        Desk.reset();
        Dm.reset();
        Socket.reset();
        Server.reset();
        SetSettingsFile(QString());
    }

    /// A new server on a fresh demo database, the data module and the desk on it, and
    /// the session on the demo's listed delivery ticket 1003 (Nisku, Prairie Fluids).
    void StartFresh()
    {
        Desk.reset();
        Dm.reset();
        Socket.reset();
        Server = std::make_unique<TestServer>();
        ASSERT_TRUE(Server->IsRunning()) << Server->Error().toStdString();
        Socket = std::make_unique<TThinClientSocket>();
        Socket->OnSQLError = [this](TThinClientSocket&, const QString& text) { SqlErrors << text; };
        ASSERT_TRUE(Connect());
        Dm = std::make_unique<TDM>();
        Dm->SetThinClientSocket(Socket.get());
        Desk = std::make_unique<TPostPrintDesk>(Socket.get());
        TPrintingHooks& h = PrintingHooks();
        h = TPrintingHooks{};
        h.Tickets = [this] { return &Dm->ThinTickets; };
        h.ApplyTicketUpdates = [this] { Dm->ThinTickets.ApplyCachedUpdates(2); };
        h.WholeSalers = [this] { return &Dm->ThinWholeSalers; };
        h.ExecSQLAndCommit = [](const QString& sql) { ExecSQLAndCommit(sql); };
        h.CommitRetain = [] { CommitRetain(); };
        TQVN_Session& s = QVN_Login();
        s = TQVN_Session();
        s.ProductYearText = "2024";
        s.UserUniqueNum = 1;
        s.CurrentHouseUniqueNum = 1;
        s.CurrentHouseName = "NISKU WAREHOUSE";
        OnTicket(1003, 11, "PRAIRIE FLUIDS INC");
        SqlErrors.clear();
        DialogsShown = 0;
        ForgetSessionVars();
    }
    void OnTicket(int ticket, int mud, const QString& mudName)
    {
        TQVN_Session& s = QVN_Login();
        s.CurrentTicketUniqueNum = ticket;
        s.CurrentMudUniqueNum = mud;
        s.CurrentMudName = mudName;
        Ticket = ticket;
        Mud = mud;
    }
    bool Connect()
    {
        Socket->Close();
        bool verified = false;
        LogInSocket(*Socket, *Server, QStringLiteral("ADMIN"), &verified);
        ForgetSessionVars();
        return verified;
    }
    /// The server died mid-post: it comes back on the same database and the client logs in again.
    void RestartServer()
    {
        ASSERT_TRUE(Server->Start()) << Server->Error().toStdString();
        ASSERT_TRUE(Connect());
    }

    QList<QVariantList> Rows(const QString& sql) { return ScratchRows(Socket.get(), sql); }
    QVariant Scalar(const QString& sql)
    {
        const auto rows = Rows(sql);
        return rows.isEmpty() ? QVariant() : rows[0][0];
    }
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
                              .arg(Ticket)).toString();
        for (const QVariantList& r :
             Rows(QString("SELECT PROD_UNIQUENUM, QTY_ONHAND, QTY_SOLD, QTY_ALLOCATED FROM INVENTORY WHERE "
                          "PROD_UNIQUENUM IN (SELECT PROD_UNIQUENUM FROM TICKETITEMS WHERE TICKET_UNIQUENUM = %1)")
                      .arg(Ticket)))
            l.Stock[r[0].toInt()] = {r[1].toDouble(), r[2].toDouble(), r[3].toDouble()};
        return l;
    }
    /// The stock after the ticket's lines were allocated (listed) or shipped (final)
    /// once, from the stock before.
    QMap<int, TStock> Moved(QMap<int, TStock> stock, bool shipped)
    {
        for (const QVariantList& r : Rows(QString("SELECT PROD_UNIQUENUM, CREDITQUANTITY, CREDITALLOCATED FROM "
                                                  "TICKETITEMS WHERE TICKET_UNIQUENUM = %1").arg(Ticket))) {
            TStock& s = stock[r[0].toInt()];
            if (shipped) {
                s[0] -= r[1].toDouble();
                s[1] += r[1].toDouble();
                s[2] -= r[2].toDouble();  // the listed allocation ends when it ships
            } else {
                s[2] += r[2].toDouble();
            }
        }
        return stock;
    }

    /// The user's part in the next preview, once its pages are there.
    void WhenPreviewShows(TppReport& report, std::function<void(TppPreview*)> act)
    {
        Poll.disconnect();
        Poll.setInterval(10);
        QObject::connect(&Poll, &QTimer::timeout, [this, &report, act] {
            TppPreview* p = TppPreview::ForReport(&report);
            if (!p || p->Viewer()->Busy() || p->Viewer()->PageCount() < 1)
                return;
            Poll.stop();
            PrintCaption = p->FBtnPrint->Caption();
            Preview = p;
            act(p);
        });
        Poll.start();
    }
    static void PressPrint(TppPreview* p) { p->FBtnPrint->Click(); }
    /// The print dialog answers "Print to file" into path, or Cancel when path is empty.
    void Dialog(const QString& path)
    {
        TppPrintDialog::SetExecuteHook([this, path](TppPrintDialog& d) {
            ++DialogsShown;
            if (path.isEmpty()) {
                d.btnCancelClick();
                return;
            }
            d.cbxPrintToFile->setChecked(true);
            d.cbxPrintToFileClick();
            d.edtPrintToFileName->setText(path);
            d.btnOKClick();
        });
    }
    /// Counts the routine's server steps; stops the server at `stopAt`.
    void WatchSteps(const QString& stopAt = QString())
    {
        Steps.clear();
        Desk->OnStep = [this, stopAt](const QString& step) {
            Steps << step;
            if (step == stopAt)
                Server->Kill();
        };
    }
    QStringList PdfTexts(const QString& path) { return qvn::pdf::PdfPageTexts(path); }

    QTemporaryDir Dir;
    std::unique_ptr<TestServer> Server;
    std::unique_ptr<TThinClientSocket> Socket;
    std::unique_ptr<TDM> Dm;
    std::unique_ptr<TPostPrintDesk> Desk;
    QTimer Poll;
    QPointer<TppPreview> Preview;
    QString PrintCaption;
    QStringList Steps;
    QStringList SqlErrors;
    int DialogsShown = 0;
    int Ticket = 0;
    int Mud = 0;
};

TEST_F(PostPrint, PrintPostsOnceInTheWaitStateThenPrintsTheNumberTheTicketTook)
{
    const TLedger before = Ledger();
    ASSERT_EQ(before.Ticket, "DL P F ORDER 1003 0") << "the demo's listed delivery ticket";
    const QString pdf = Dir.filePath("ticket.pdf");
    Dialog(pdf);
    WatchSteps();
    int pressesDuringPosting = 0;
    auto inner = Desk->OnStep;
    Desk->OnStep = [&](const QString& step) {
        inner(step);
        if (step != "present")
            return;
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
    WhenPreviewShows(Desk->ppDTReport, [&](TppPreview* p) {
        // The preview shows the coming number; another desk takes it before Print.
        EXPECT_EQ(Desk->ComingTicketId, "PD5000");
        EXPECT_EQ(Scalar("SELECT TICKET_ID FROM W_GET_NEXT_TICKETNO(1, 11, 'DT', 'T')").toString(), "PD5000");
        CommitRetain();
        PressPrint(p);
    });
    Desk->PrintDeliveryTicket();
    QCoreApplication::processEvents();

    EXPECT_EQ(PrintCaption, " Post & Print");
    EXPECT_EQ(pressesDuringPosting, 1);
    EXPECT_EQ(Steps, (QStringList{"present", "final post", "numbered", "posted"})) << "one posting run";
    EXPECT_EQ(DialogsShown, 1);
    EXPECT_FALSE(WaitStateOn());
    EXPECT_TRUE(QVN_Login().ReportPrinted);
    EXPECT_TRUE(Preview.isNull()) << "the preview closes after printing";

    const QStringList pages = PdfTexts(pdf);
    ASSERT_EQ(pages.size(), 3);
    const QStringList captions = {"ORIGINAL", "COPY 1", "COPY 2"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(pages[i].contains("PD5001")) << pages[i].toStdString();
        EXPECT_FALSE(pages[i].contains("PD5000"));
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

TEST_F(PostPrint, APostingDatePickedInThePreviewBecomesTheTicketsCompletionTime)
{
    Dialog(Dir.filePath("dated.pdf"));
    QVN_Login().RightsBlock.Set(urCanSetDatePosted, true);
    const QDateTime picked(QDate(2026, 11, 20), QTime(8, 45));
    WhenPreviewShows(Desk->ppDTReport, [&](TppPreview* p) {
        EXPECT_FALSE(p->FTDPostingDate->isHidden()) << "a posting ticket offers the date";
        p->FTDPostingDate->SetValue(picked);
        p->FTDPostingDate->OnCloseUp(p->FTDPostingDate);
        PressPrint(p);
    });
    Desk->PrintDeliveryTicket();
    QCoreApplication::processEvents();
    ASSERT_TRUE(QVN_Login().ReportPrinted);
    EXPECT_TRUE(SqlErrors.isEmpty()) << SqlErrors.join('\n').toStdString();
    EXPECT_EQ(Scalar("SELECT CAST(DATETIMECOMPLETED AS VARCHAR(30)) FROM TICKETS WHERE TICKET_UNIQUENUM = 1003").toString(),
              "2026-11-20 08:45:00.0000");
}

// The program's own hooks (not the fixture's) carry the same road: the ticket row, the
// utilities' look-ups, the posting date and the secondaries' list.
TEST_F(PostPrint, TheProgramsHooksPostPrintAndDateTheTicket)
{
    InstallPrintingHooks();
    Dialog(Dir.filePath("program.pdf"));
    QVN_Login().RightsBlock.Set(urCanSetDatePosted, true);
    WhenPreviewShows(Desk->ppDTReport, [&](TppPreview* p) {
        const std::optional<TPreviewTicket> shown = PreviewHooks().CurrentTicket();
        EXPECT_TRUE(shown && shown->TicketUniqueNum == 1003);
        p->FTDPostingDate->SetValue(QDateTime(QDate(2026, 11, 21), QTime(7, 5)));
        p->FTDPostingDate->OnCloseUp(p->FTDPostingDate);
        PressPrint(p);
    });
    Desk->PrintDeliveryTicket();
    QCoreApplication::processEvents();
    ASSERT_TRUE(QVN_Login().ReportPrinted);
    EXPECT_EQ(Scalar("SELECT PRINTED || ' ' || CAST(DATETIMECOMPLETED AS VARCHAR(30)) FROM TICKETS "
                     "WHERE TICKET_UNIQUENUM = 1003").toString(),
              "T 2026-11-21 07:05:00.0000");
    PrintingHooks().CreatedSecondaryTickets();
    EXPECT_TRUE(SqlErrors.isEmpty()) << SqlErrors.join('\n').toStdString();
}

TEST_F(PostPrint, PrintingThePostedTicketAgainPostsNothingMore)
{
    struct Case {
        const char* name;
        bool firstPrints;  // false: the print dialog is cancelled after posting
    };
    const Case cases[] = {
        {"printed, then printed again", true},
        {"dialog cancelled after posting, then printed", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartFresh();
        const TLedger before = Ledger();
        WatchSteps();
        Dialog(c.firstPrints ? Dir.filePath("first.pdf") : QString());
        WhenPreviewShows(Desk->ppDTReport, PressPrint);
        Desk->PrintDeliveryTicket();
        EXPECT_EQ(QVN_Login().ReportPrinted, c.firstPrints);
        TLedger posted = before;
        posted.DtCurNo += 1;
        posted.Numbered += 1;
        posted.Ticket = QString("DT T %1 PD5000 5000").arg(c.firstPrints ? "T" : "F");
        posted.Stock = Moved(before.Stock, true);
        EXPECT_EQ(Ledger(), posted);

        const QString pdf = Dir.filePath(QString("again-%1.pdf").arg(c.firstPrints));
        Dialog(pdf);
        WhenPreviewShows(Desk->ppDTReport, PressPrint);
        Desk->PrintDeliveryTicket();
        EXPECT_EQ(PrintCaption, " Print") << "a posted and numbered ticket carries no routine";
        EXPECT_EQ(Steps.count("final post"), 1);
        EXPECT_EQ(Steps.count("numbered"), 1);
        posted.Ticket = "DT T T PD5000 5000";
        EXPECT_EQ(Ledger(), posted);
        const QStringList pages = PdfTexts(pdf);
        ASSERT_EQ(pages.size(), 3);
        for (const QString& page : pages)
            EXPECT_TRUE(page.contains("PD5000"));
    }
}

TEST_F(PostPrint, FailedPostingPrintsNothingAndTheNextPrintCompletesTheTicketOnce)
{
    struct Case {
        const char* name;
        QString stopAt;  // the routine's step at which the server dies; empty: a refusal
    };
    const Case cases[] = {
        {"no ticket numbering for the mud company", ""},
        {"server stopped before the final post", "present"},
        {"server stopped before the final post was committed", "final post"},
        {"server stopped after taking the number, before saving it", "numbered"},
        {"server stopped before the posting procedure was committed", "posted"},
    };
    const QString moveNumbering = "UPDATE MUDCOMPANY_WAREHOUSES SET HOUSE_UNIQUENUM = %1 WHERE MUD_UNIQUENUM = 11 AND "
                                  "HOUSE_UNIQUENUM = %2";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartFresh();
        const TLedger before = Ledger();
        if (c.stopAt.isEmpty())
            ExecSQLAndCommit(moveNumbering.arg(99).arg(1));
        WatchSteps(c.stopAt);
        const QString never = Dir.filePath("never.pdf");
        Dialog(never);
        WhenPreviewShows(Desk->ppDTReport, PressPrint);
        {
            TMessageBoxRecorder boxes;
            Desk->PrintDeliveryTicket();
            QStringList texts;
            for (const auto& call : boxes.Calls())
                texts << call.Text;
            EXPECT_TRUE(texts.contains(kFailed)) << texts.join(" | ").toStdString();
        }
        EXPECT_EQ(DialogsShown, 0);
        EXPECT_FALSE(QFile::exists(never));
        EXPECT_FALSE(QVN_Login().ReportPrinted);
        EXPECT_FALSE(WaitStateOn());
        EXPECT_TRUE(Preview.isNull());

        if (c.stopAt.isEmpty())
            ExecSQLAndCommit(moveNumbering.arg(1).arg(99));
        else
            RestartServer();
        EXPECT_TRUE(Ledger().Ticket.endsWith(" F ORDER 1003 0") || Ledger().Ticket.endsWith(" F PD5000 5000"))
            << Ledger().Ticket.toStdString() << ": never marked printed";

        const QString pdf = Dir.filePath("after.pdf");
        QFile::remove(pdf);
        Desk->OnStep = nullptr;
        Dialog(pdf);
        WhenPreviewShows(Desk->ppDTReport, PressPrint);
        Desk->PrintDeliveryTicket();
        EXPECT_TRUE(QVN_Login().ReportPrinted);
        const QStringList pages = PdfTexts(pdf);
        ASSERT_EQ(pages.size(), 3);
        EXPECT_TRUE(pages[0].contains("PD5000")) << pages[0].toStdString();
        TLedger expected = before;
        expected.DtCurNo += 1;
        expected.Numbered += 1;
        expected.Ticket = "DT T T PD5000 5000";
        expected.Stock = Moved(before.Stock, true);
        EXPECT_EQ(Ledger(), expected);
    }
}

TEST_F(PostPrint, PickListTakesOneJobNumberHoweverOftenItPrints)
{
    struct Case {
        const char* name;
        bool firstPrints;  // false: the print dialog is cancelled after posting
    };
    const Case cases[] = {
        {"printed twice", true},
        {"cancelled, then printed", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartFresh();
        OnTicket(1004, 10, "NORTHERN MUD LTD");
        const TLedger before = Ledger();
        ASSERT_EQ(before.Ticket, "DP F F ORDER 1004 0") << "the demo's open order";
        Dialog(c.firstPrints ? Dir.filePath("list-first.pdf") : QString());
        WhenPreviewShows(Desk->ppPLReport, PressPrint);
        Desk->PrintPickList();
        EXPECT_EQ(PrintCaption, " Post & Print");

        const QString pdf = Dir.filePath(QString("list-%1.pdf").arg(c.firstPrints));
        Dialog(pdf);
        WhenPreviewShows(Desk->ppPLReport, PressPrint);
        Desk->PrintPickList();
        EXPECT_TRUE(QVN_Login().ReportPrinted);

        TLedger expected = before;
        expected.JobNo += 1;
        expected.Lists += 1;
        expected.Ticket = QString("DL P F P/L%1 0").arg(before.JobNo + 1, 6, 10, QChar('0'));
        expected.Stock = Moved(before.Stock, false);
        EXPECT_EQ(Ledger(), expected);
        const QStringList pages = PdfTexts(pdf);
        ASSERT_EQ(pages.size(), 1);
        EXPECT_TRUE(pages[0].contains(QString("P/L%1").arg(before.JobNo + 1, 6, 10, QChar('0'))))
            << pages[0].toStdString();
    }
}
