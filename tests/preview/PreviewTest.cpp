// The preview controller: toolbar per report kind, posting on print, ticket buttons,
// keys and edits.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <vector>

#include "TinyReport.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"

namespace {

// Opens a report's preview without a modal loop, so a test can press its buttons directly.
// Generate returns when the page making has ended, which is why tests can check page counts right
// after construction. The report is held by reference elsewhere in the preview's work, so each
// test declares it before this object and it is destroyed after it.
struct Opened {
    TppPrintPreview Window;
    TppPreview* P() { return Window.Preview(); }
    explicit Opened(TppReport& r)
    {
        EXPECT_TRUE(Window.BeforePreview(&r));
        Window.show();
        P()->Viewer()->Generate();
    }
};

}  // namespace

// ---- toolbar per report kind ----

TEST_F(PreviewFixture, PrintCaptionModeAndVisibilityPerReportKind)
{
    struct Case {
        const char* name;
        QString report;
        bool routine;
        QString option;
        bool previewOnly;
        bool dateAllowed;
        QString caption;
        int mode;
    };
    // The option counts only for ppPLReport with a posting routine: empty gives mode 0, "1" gives
    // 1, and "2" gives 2 with the caption " Post". The same "2" without a routine, or on
    // ppCTReport, leaves mode 0. Otherwise the routine alone decides between " Print" and " Post &
    // Print".
    const Case cases[] = {
        {"plain report", "ppStockReport", false, "", false, false, " Print", 0},
        {"ticket with routine", "ppDTReport", true, "", false, true, " Post & Print", 0},
        {"pick list mandatory", "ppPLReport", true, "", false, false, " Post & Print", 0},
        {"pick list optional", "ppPLReport", true, "1", false, false, " Post & Print", 1},
        {"pick list none", "ppPLReport", true, "2", false, false, " Post", 2},
        {"pick list reprint", "ppPLReport", false, "2", false, false, " Print", 0},
        {"other report, option 2", "ppCTReport", true, "2", false, false, " Post & Print", 0},
        {"view only", "ppDTReport", true, "", true, false, " Post & Print", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVN_Login().PicklistPrintOption = c.option;
        QVN_Login().PreviewOnly = c.previewOnly;
        QVN_Login().PostingDateAllowed = c.dateAllowed;
        // This flag and the completion time are set to the opposite of what is expected below, so
        // the checks prove that opening a preview resets them.
        QVN_Login().ReportPrinted = true;
        QVN_Login().CompletionDateTime = QDateTime::currentDateTime();
        TinyReport t(c.report, 1);
        if (c.routine)
            SetPostingRoutine(t.Report, [] { return true; });
        Opened o(t.Report);
        EXPECT_EQ(o.P()->FBtnPrint->Caption(), c.caption);
        EXPECT_EQ(o.P()->PickListPrintMode, c.mode);
        // A view-only preview keeps its caption and merely hides the button. isVisible is true
        // only when the window is shown as well, which Opened takes care of.
        EXPECT_EQ(o.P()->FBtnPrint->isVisible(), !c.previewOnly);
        EXPECT_EQ(o.P()->FLBPostingDate->isVisible(), c.dateAllowed);
        EXPECT_EQ(o.P()->FTDPostingDate->isVisible(), c.dateAllowed);
        EXPECT_FALSE(QVN_Login().ReportPrinted);
        EXPECT_FALSE(QVN_Login().CompletionDateTime.isValid());
        EXPECT_FALSE(o.P()->FBtnAutoSearch->isVisible());
        EXPECT_FALSE(o.P()->FBtnTextSearch->isVisible());
        EXPECT_FALSE(o.P()->FBtnPageWidth->isVisible());
    }
}

TEST_F(PreviewFixture, ToolbarPlacesItsControlsLeftToRight)
{
    TinyReport t;
    Opened o(t.Report);
    TppPreview* p = o.P();
    EXPECT_EQ(p->FBtnPrint->geometry(), QRect(2, 2, 100, 22));
    // hidden auto-search and find-text buttons take no room
    EXPECT_EQ(p->FBtnWholePage->x(), 2 + 100 + 16);
    // In numbers: Whole Page at 118, 100 Percent at 118 + 25 + 4 = 147, the zoom field at 177 and
    // First at 177 + 37 + 25 = 239. The page-width button between the first two is hidden and
    // takes no room either.
    EXPECT_EQ(p->FBtn100Percent->x(), p->FBtnWholePage->x() + 25 + 4);
    EXPECT_EQ(p->FMaskZoomPercentage->x(), p->FBtn100Percent->x() + 25 + 5);
    EXPECT_EQ(p->FBtnFirst->x(), p->FMaskZoomPercentage->x() + 37 + 25);
    EXPECT_EQ(p->FBtnLast->x(), p->FBtnNext->x() + 25);
    EXPECT_EQ(p->FBtnCancel->x(), p->FBtnLast->x() + 75);
    EXPECT_EQ(p->FBtnCancel->Caption(), "Close");
    // The tags number the buttons in toolbar order, hidden ones included, so 1, 2 and 4 stay
    // taken. Tag 0 is the number the posting test hands to RunPreviewAction for Print.
    const QList<std::pair<TColorSpeedButton*, int>> tags = {
        {p->FBtnPrint, 0}, {p->FBtnAutoSearch, 1}, {p->FBtnTextSearch, 2}, {p->FBtnWholePage, 3},
        {p->FBtnPageWidth, 4}, {p->FBtn100Percent, 5}, {p->FBtnFirst, 6}, {p->FBtnPrior, 7},
        {p->FBtnNext, 8}, {p->FBtnLast, 9}, {p->FBtnCancel, 10}};
    for (auto [b, tag] : tags)
        EXPECT_EQ(b->Tag(), tag) << b->objectName().toStdString();
}

// ---- posting on print ----

TEST_F(PreviewFixture, PrintPostsOnceThenPrintsPagesBuiltFromThePostedData)
{
    const QString pdf = Dir.filePath("ticket.pdf");
    PrintDialogWritesPdf(pdf);
    TinyReport t("ppDTReport", 3);
    int runs = 0;
    TppPreview* preview = nullptr;
    // The routine captures the preview pointer by reference; it is still null here and is filled
    // in once the window exists, before Print is clicked.
    SetPostingRoutine(t.Report, [&] {
        ++runs;
        EXPECT_TRUE(WaitStateOn());
        EXPECT_EQ(DialogsShown, 0) << "posting comes before the print dialog";
        // the user presses Print again while the server still posts
        preview->RunPreviewAction(0);
        preview->FBtnPrint->Click();
        // Changes what the report prints after its pages were already made by Opened. The mark can
        // reach the PDF only if the pages are built again after the posting.
        t.MarkPosted();
        return true;
    });
    Opened o(t.Report);
    preview = o.P();
    preview->FBtnPrint->Click();

    // Three presses reached the preview, one from outside and two from within the routine, yet
    // there is one posting and one dialog.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(preview->PostingRuns, 1);
    EXPECT_EQ(DialogsShown, 1);
    EXPECT_FALSE(WaitStateOn());
    EXPECT_EQ(preview->LastPrintResult, TppPrintResult::Completed);
    EXPECT_TRUE(QVN_Login().ReportPrinted);
    EXPECT_FALSE(o.Window.isVisible()) << "the preview closes after printing";
    EXPECT_TRUE(HasPostingRoutine(t.Report)) << "the routine stays the desk's";
    auto doc = qvn::pdf::PdfDocument::Load(pdf);
    ASSERT_TRUE(doc);
    // Stops the test on a wrong count, since the loop below reads pages 0 to 2.
    ASSERT_EQ(doc->PageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(doc->PageText(i).contains(QString("LINE %1 OF 3").arg(i + 1)));
        EXPECT_TRUE(doc->PageText(i).contains("POSTED-T")) << doc->PageText(i).toStdString();
    }
}

TEST_F(PreviewFixture, AWindowBehindRepaintsOnceAfterPrintNotAtEachPostingStep)
{
    struct TPaints : QObject {
        int N = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            // Counts the event and lets it through, so the label still paints as usual.
            N += e->type() == QEvent::Paint;
            return false;
        }
    };
    // With a message shown by the posting, which may stay up for long: the desk paints
    // from then on.
    for (const bool message : {false, true}) {
        SCOPED_TRACE(message ? "a message comes up" : "no message");
        TPaints paints;
        QWidget desk;
        auto* field = new QLabel("P/L000001", &desk);
        desk.show();
        // Lets the first paints of the new window pass before the filter is installed, so counting
        // starts from zero.
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        field->installEventFilter(&paints);
        PrintDialogWritesPdf(Dir.filePath("ticket.pdf"));
        TinyReport t("ppDTReport", 1);
        std::vector<int> painted;  // after the steps, after the message, at the end of the posting
        const auto step = [&](int n) {
            // Each request of a posting reloads the desk's fields and lets events run.
            field->setText(QString("ND%1").arg(n));
            // Gives a repaint asked for by setText the chance to happen. Without these rounds a
            // count of zero would prove nothing about the updates being held back.
            for (int i = 0; i < 3; ++i) QApplication::processEvents();
        };
        SetPostingRoutine(t.Report, [&] {
            for (int n = 1; n <= 4; ++n) step(n);
            painted.push_back(paints.N);
            if (message) {
                QDialog box;
                box.setWindowModality(Qt::ApplicationModal);
                // Shown without exec, so the routine runs on while the modal box is up and can
                // change the field behind it.
                box.show();
                step(5);
                painted.push_back(paints.N);
            }
            // The box is gone by now. With a message, the desk is expected to go on painting here
            // as well.
            step(6);
            painted.push_back(paints.N);
            t.MarkPosted();
            return true;
        });
        Opened o(t.Report);
        o.P()->FBtnPrint->Click();
        EXPECT_EQ(QVN_Login().ReportPrinted, true);
        // Traced with a message: steps 1 to 4 paint nothing (0), step 5 behind the box paints once
        // (1), step 6 once more (2). Without one, the count is 0 after step 4 and still 0 after
        // step 6.
        EXPECT_EQ(painted, message ? std::vector<int>({0, 1, 2}) : std::vector<int>({0, 0}));
        EXPECT_EQ(paints.N, message ? 2 : 0) << "nor while printing";
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        // Without a message the five changes of text end in one paint. With one, step 6 was
        // already painted during the posting, so the total stays at 2.
        EXPECT_EQ(paints.N, message ? 2 : 1) << "what changed is painted once afterwards";
        EXPECT_EQ(field->text(), "ND6");
    }
}

TEST_F(PreviewFixture, FailedPostingShowsTheMessageClosesAndPrintsNothing)
{
    const QString pdf = Dir.filePath("never.pdf");
    PrintDialogWritesPdf(pdf);
    struct Case {
        const char* name;
        std::function<bool()> routine;
    };
    // The second lambda names its return type because one that only throws would be deduced as
    // void, which std::function<bool()> does not accept.
    const Case cases[] = {
        {"routine says false", [] { return false; }},
        {"routine throws", []() -> bool { throw std::runtime_error("lost connection"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TinyReport t;
        SetPostingRoutine(t.Report, c.routine);
        Opened o(t.Report);
        // Placed after the opening and before the click, so the one recorded call belongs to the
        // failed posting. It is made anew in each round, which keeps the count at one.
        TMessageBoxRecorder rec;
        o.P()->FBtnPrint->Click();
        ASSERT_EQ(rec.Calls().size(), 1u);
        EXPECT_EQ(rec.Calls()[0].Text, "Failed to Post and Print\r\rCorrect and try again");
        EXPECT_EQ(rec.Calls()[0].DialogType, mtError);
        EXPECT_EQ(rec.Calls()[0].Buttons, mbOK);
        // The posting runs ahead of the print dialog, so a failure ends the road before the user
        // is asked for a printer.
        EXPECT_EQ(DialogsShown, 0);
        EXPECT_FALSE(QFile::exists(pdf));
        EXPECT_FALSE(QVN_Login().ReportPrinted);
        EXPECT_FALSE(WaitStateOn());
        EXPECT_FALSE(o.Window.isVisible());
    }
}

TEST_F(PreviewFixture, PickListModesDecideWhatPrintsAndWhenItCountsAsPrinted)
{
    struct Case {
        const char* name;
        QString option;
        bool dialogCancelled;
        bool printed;       // a file was written
        bool reportPrinted;
    };
    // A written file and a report that counts as printed are separate results. Mode none counts
    // with no file, optional counts whatever the dialog's answer, and mandatory counts only if the
    // print was completed.
    const Case cases[] = {
        {"none: post only", "2", false, false, true},
        {"optional: prints", "1", false, true, true},
        {"optional: counts even when the dialog is cancelled", "1", true, false, true},
        {"mandatory: printed on completion", "", false, true, true},
        {"mandatory: cancelled dialog is not printed", "", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes to a file of its own, so a PDF from an earlier round cannot satisfy the
        // exists check. The colon is taken out because some file systems do not allow it in a
        // name.
        const QString pdf = Dir.filePath(QString("list-%1.pdf").arg(c.name).remove(':'));
        DialogsShown = 0;
        if (c.dialogCancelled)
            TppPrintDialog::SetExecuteHook([this](TppPrintDialog& d) { ++DialogsShown; d.btnCancelClick(); });
        else
            PrintDialogWritesPdf(pdf);
        QVN_Login().PicklistPrintOption = c.option;
        TinyReport t("ppPLReport", 1);
        int runs = 0;
        SetPostingRoutine(t.Report, [&] { ++runs; return true; });
        Opened o(t.Report);
        o.P()->FBtnPrint->Click();
        // The option decides about printing, not posting: the routine runs once in each case, even
        // when the dialog is then cancelled.
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(QFile::exists(pdf), c.printed);
        EXPECT_EQ(QVN_Login().ReportPrinted, c.reportPrinted);
        // Follows the dialog alone, so in the optional case it is set although the report counts
        // as printed.
        EXPECT_EQ(QVN_Login().BatchPrintCancelled, c.dialogCancelled);
        EXPECT_FALSE(o.Window.isVisible());
        // The session outlives the round; a cancelled case must not leave its flag behind for the
        // next one, which expects false.
        QVN_Login().BatchPrintCancelled = false;
    }
}

TEST_F(PreviewFixture, PlainReportPrintsWithoutPostingAndEndsTheWaitState)
{
    const QString pdf = Dir.filePath("plain.pdf");
    PrintDialogWritesPdf(pdf);
    TinyReport t("ppStockReport", 2);
    Opened o(t.Report);
    BeginWait();  // a wait left on by an earlier request ends with the print
    o.P()->FBtnPrint->Click();
    EXPECT_FALSE(WaitStateOn());
    // With no routine set, Print goes straight to the dialog and the posting counter is not
    // touched.
    EXPECT_EQ(o.P()->PostingRuns, 0);
    EXPECT_EQ(qvn::pdf::PdfPageCount(pdf), 2);
}

TEST_F(PreviewFixture, TheEnginesPreviewHookRunsTheWholeRoadModally)
{
    const QString pdf = Dir.filePath("road.pdf");
    PrintDialogWritesPdf(pdf);
    TinyReport t("ppDTReport", 2);
    int runs = 0;
    SetPostingRoutine(t.Report, [&] { ++runs; t.MarkPosted(); return true; });
    bool sawPreview = false;
    // Preview blocks until its window closes, so the press has to be queued beforehand. The
    // function queues itself again every 10 ms until both pages are there. It refers to itself by
    // reference and so must live until Preview returns.
    std::function<void()> pressPrint = [&] {
        TppPreview* p = TppPreview::ForReport(&t.Report);
        if (!p || p->Viewer()->Busy() || p->Viewer()->PageCount() < 2) {
            QTimer::singleShot(10, pressPrint);
            return;
        }
        sawPreview = true;
        EXPECT_EQ(p->FBtnPrint->Caption(), " Post & Print");
        p->FBtnPrint->Click();
    };
    QTimer::singleShot(0, pressPrint);
    t.Report.Preview();  // returns when the window closes
    EXPECT_TRUE(sawPreview);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(QVN_Login().ReportPrinted);
    // Once the window is closed the report no longer leads to a preview, so a later lookup cannot
    // reach a window that is gone.
    EXPECT_EQ(TppPreview::ForReport(&t.Report), nullptr);
    // Page indexes start at 0, so this reads the second page and shows that the mark is not
    // limited to the first.
    EXPECT_TRUE(qvn::pdf::PdfDocument::Load(pdf)->PageText(1).contains("POSTED-T"));
}

// ---- the preview window ----

TEST_F(PreviewFixture, FirstShowingPaintsThePageOnce)
{
    for (const QString zoom : {"FITSCREEN", ""}) {
        for (const auto [pages, pageCount] : {std::pair{1, false}, {3, false}, {1, true}, {3, true}}) {
            SCOPED_TRACE((zoom + QString(" pages %1 count %2").arg(pages).arg(pageCount)).toStdString());
            WriteRegistryString("Reports", zoom);
            TinyReport t("ppDTReport", pages, pageCount);
            // Starting at -1 makes the checks below fail if the closing function never got as far
            // as reading the counters.
            int paints = -1, draws = -1;
            std::function<void()> closeWhenShown = [&] {
                TppPreview* p = TppPreview::ForReport(&t.Report);
                if (!p || p->Viewer()->Busy() || p->Viewer()->PageCount() < pages) {
                    QTimer::singleShot(10, closeWhenShown);
                    return;
                }
                // Paints may still be waiting in the event queue when the last page is made; they
                // are let through before the counters are read.
                for (int i = 0; i < 5; ++i) QApplication::processEvents();
                paints = p->Viewer()->PagePaints();
                // A paint puts the page on the screen, perhaps from the kept picture, while a draw
                // makes that picture. With the page count shown, three pages expect 2 draws, but a
                // single page expects 1.
                draws = p->Viewer()->PageDraws();
                p->Form()->close();
            };
            QTimer::singleShot(0, closeWhenShown);
            t.Report.Preview();
            // Scroll bars placed when generation ends may show the page once more, copied
            // from its kept picture; placing them first would hold back the first showing.
            EXPECT_GE(paints, 1);
            EXPECT_LE(paints, 2);
            // A page naming the count is drawn again once, when the last page is made.
            EXPECT_EQ(draws, pageCount && pages > 1 ? 2 : 1);
        }
    }
}

TEST_F(PreviewFixture, PagesBuiltAgainArePaintedAgain)
{
    TinyReport t("ppDTReport", 1);
    Opened o(t.Report);
    TppViewer* v = o.P()->Viewer();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    // Taken after the first showing has settled, so any growth below comes from the Refresh.
    const int paints = v->PagePaints(), draws = v->PageDraws();
    t.MarkPosted();  // same page, place and scale: only its text differs
    v->Refresh();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    // Both counters must grow. A viewer that took the kept picture for still valid would raise the
    // paints and leave the draws as they were, showing the old text.
    EXPECT_GT(v->PagePaints(), paints);
    EXPECT_GT(v->PageDraws(), draws);
}

TEST_F(PreviewFixture, ThePreviewBlocksOtherWindowsWithoutTellingEachWidget)
{
    // One counter sits on the window and one on a label inside it, so the test can tell a notice
    // to the window from one passed on to its children.
    struct TCounter : QObject {
        int Blocked = 0, Unblocked = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            Blocked += e->type() == QEvent::WindowBlocked;
            Unblocked += e->type() == QEvent::WindowUnblocked;
            return false;
        }
    } atWindow, atChild;
    QWidget menu;
    auto* child = new QLabel("menu item", &menu);
    menu.show();
    menu.installEventFilter(&atWindow);
    child->installEventFilter(&atChild);
    TinyReport t("ppDTReport", 1);
    bool blockedWhileShown = false;
    std::function<void()> check = [&] {
        TppPreview* p = TppPreview::ForReport(&t.Report);
        if (!p || p->Viewer()->Busy()) {
            QTimer::singleShot(10, check);
            return;
        }
        // Checked while the preview is still open: it must be the active modal window, and the
        // menu must have been told exactly once. Closing the form then lets Preview return.
        blockedWhileShown = QApplication::activeModalWidget() == p->Form() && atWindow.Blocked == 1;
        p->Form()->close();
    };
    QTimer::singleShot(0, check);
    t.Report.Preview();
    EXPECT_TRUE(blockedWhileShown);
    EXPECT_EQ(atWindow.Unblocked, 1);
    // The sum covers both directions, so the label may receive neither the blocking nor the
    // unblocking notice.
    EXPECT_EQ(atChild.Blocked + atChild.Unblocked, 0);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(PreviewFixture, ReportsSettingChoosesTheZoom)
{
    const std::pair<QString, TppZoomSetting> cases[] = {
        {"FITSCREEN", TppZoomSetting::WholePage},
        {"ZOOMED", TppZoomSetting::Percentage},
        {"", TppZoomSetting::Percentage},
    };
    for (const auto& [value, zoom] : cases) {
        SCOPED_TRACE(value.toStdString());
        // The empty case removes the setting altogether, so it tests a missing value, which is
        // expected to act like "ZOOMED".
        if (value.isEmpty())
            DeleteRegistryValue("Reports");
        else
            WriteRegistryString("Reports", value);
        TinyReport t;
        Opened o(t.Report);
        EXPECT_EQ(o.P()->Viewer()->ZoomSetting(), zoom);
        // The percentage is checked only for this setting, since a whole-page zoom depends on the
        // size of the window.
        if (zoom == TppZoomSetting::Percentage)
            EXPECT_EQ(o.P()->Viewer()->ZoomPercentage(), 100);
    }
}

TEST_F(PreviewFixture, AReportPrinterWithoutANameStopsThePrintNotTheProgram)
{
    TinyReport t;
    // A name made of blanks alone has to count as no name.
    t.Report.PrinterSetup.PrinterName = "  ";
    TMessageBoxRecorder rec;
    // The window is made directly because Opened expects BeforePreview to succeed, and here it
    // must return false.
    TppPrintPreview w;
    EXPECT_FALSE(w.BeforePreview(&t.Report));
    ASSERT_EQ(rec.Calls().size(), 1u);
    EXPECT_EQ(rec.Calls()[0].Text, "Missing Printer Selection for requested printout");
    EXPECT_EQ(rec.Calls()[0].DialogType, mtError);
    EXPECT_TRUE(QVN_Login().BatchPrintCancelled);
}

// ---- ticket buttons ----

TEST_F(PreviewFixture, TicketButtonsFollowTheTicketAndTheUser)
{
    struct Case {
        const char* name;
        bool warehouseUser;
        bool open;
        QString type;
        QString voided;
        int ref;
        bool completed;
        bool sheets;
        bool archive;
        bool msds;
        bool dup;
    };
    // Both buttons need a warehouse user and an open, completed ticket that is not voided. A
    // reference to another ticket rules out a DT but not a TT: with 77 the DT gets neither button,
    // the TT both. The sheets button also needs sheets and a type other than AT. Archive mode
    // changes visibility, not whether they are built.
    const Case cases[] = {
        {"completed DT with sheets", true, true, "DT", "F", 0, true, true, false, true, true},
        {"completed TT with sheets, refers to another", true, true, "TT", "F", 77, true, true, false, true, true},
        {"completed AT: duplicate only", true, true, "AT", "F", 0, true, true, false, false, true},
        {"DT without sheets", true, true, "DT", "F", 0, true, false, false, false, true},
        {"voided", true, true, "DT", "T", 0, true, true, false, false, false},
        {"not completed", true, true, "DT", "F", 0, false, true, false, false, false},
        {"secondary DT", true, true, "DT", "F", 77, true, true, false, false, false},
        {"not a warehouse user", false, true, "DT", "F", 0, true, true, false, false, false},
        {"no ticket open", true, false, "DT", "F", 0, true, true, false, false, false},
        {"archive: built but hidden", true, true, "DT", "F", 0, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears first, so the warehouse right is the only one that can be set and nothing carries
        // over from the round before.
        QVN_Login().RightsBlock.Clear();
        QVN_Login().RightsBlock.Set(urWarehouseUser, c.warehouseUser);
        ArchiveReadOnly = c.archive;
        int sheetLookups = 0;
        PreviewHooks().CurrentTicket = [c]() -> std::optional<TPreviewTicket> {
            if (!c.open)
                return std::nullopt;
            TPreviewTicket t;
            t.TicketUniqueNum = 4242;
            t.TicketId = "DT00012345";
            t.TicketType = c.type;
            t.Void = c.voided;
            t.RefTicketUniqueNum = c.ref;
            // Left unset, the completion time is an invalid QDateTime, which stands for a ticket
            // still in progress.
            if (c.completed)
                t.DateTimeCompleted = QDateTime(QDate(2024, 5, 6), QTime(7, 8));
            return t;
        };
        PreviewHooks().TicketHasMsdsSheets = [&, c](int id) {
            ++sheetLookups;
            EXPECT_EQ(id, 4242);
            return c.sheets;
        };
        TinyReport t;
        Opened o(t.Report);
        TppPreview* p = o.P();
        // A button that does not apply is not created and its pointer stays null, which is a
        // different result from a hidden button. The visibility checks below therefore sit behind
        // null tests.
        EXPECT_EQ(p->FBtnPrintMSDS != nullptr, c.msds);
        EXPECT_EQ(p->FBtnDuplicate != nullptr, c.dup);
        if (p->FBtnPrintMSDS) {
            EXPECT_EQ(p->FBtnPrintMSDS->Caption(), "Email or Print MSDS Sheets");
            EXPECT_EQ(p->FBtnPrintMSDS->isVisible(), !c.archive);
            // Reads the duplicate button without a null test of its own, relying on the rule that
            // each case with a sheets button has a duplicate button too. A new row that breaks
            // this would crash here.
            EXPECT_EQ(p->FBtnDuplicate->x(), p->FBtnPrintMSDS->x() + 98);
        }
        if (p->FBtnDuplicate) {
            EXPECT_EQ(p->FBtnDuplicate->Caption(), "Dup Ticket as a New Ticket");
            EXPECT_EQ(p->FBtnDuplicate->isVisible(), !c.archive);
            EXPECT_EQ(p->FBtnDuplicate->size(), QSize(90, 25));
        }
        if (c.type == "AT")
            EXPECT_EQ(sheetLookups, 0) << "AT tickets have no sheets to look for";
    }
}

TEST_F(PreviewFixture, TicketButtonsCallTheirTools)
{
    QVN_Login().RightsBlock.Set(urWarehouseUser, true);
    PreviewHooks().CurrentTicket = []() -> std::optional<TPreviewTicket> {
        TPreviewTicket t;
        t.TicketUniqueNum = 99;
        t.TicketId = "CT00000099";
        t.TicketType = "CT";
        t.Void = "F";
        t.DateTimeCompleted = QDateTime::currentDateTime();
        return t;
    };
    PreviewHooks().TicketHasMsdsSheets = [](int) { return true; };
    std::vector<int> msds;
    std::vector<std::pair<int, QString>> dups;
    PreviewHooks().PrintTicketMSDS = [&](int id) { msds.push_back(id); };
    PreviewHooks().DuplicateTicket = [&](int id, const QString& rev) { dups.emplace_back(id, rev); };
    TinyReport t;
    Opened o(t.Report);

    o.P()->FBtnPrintMSDS->Click();
    // The tool receives the ticket's number, 99, not its printed id.
    EXPECT_EQ(msds, std::vector<int>{99});

    {
        // Each recorder lives in its own block, so its prepared answer applies to one click and
        // the next block can give another.
        TMessageBoxRecorder rec("&No");
        o.P()->FBtnDuplicate->Click();
        ASSERT_EQ(rec.Calls().size(), 1u);
        EXPECT_EQ(rec.Calls()[0].Text, "Duplicate Ticket CT00000099\ras a New Ticket?");
        EXPECT_EQ(rec.Calls()[0].DialogType, mtConfirmation);
        EXPECT_EQ(rec.Calls()[0].Buttons, mbOK | mbNo);
        // The answer No must keep the tool from being called. The list is still empty when the
        // second click comes, so one entry afterwards belongs to the Yes.
        EXPECT_TRUE(dups.empty());
    }
    {
        TMessageBoxRecorder rec("&Yes");
        o.P()->FBtnDuplicate->Click();
        ASSERT_EQ(dups.size(), 1u);
        EXPECT_EQ(dups[0], std::make_pair(99, QString("F")));
    }
    EXPECT_TRUE(o.Window.isVisible()) << "the preview stays open";
}

// ---- posting date, pages, zoom, keys ----

TEST_F(PreviewFixture, OnlyTheClosedDropDownSetsThePostingDate)
{
    QVN_Login().PostingDateAllowed = true;
    TinyReport t;
    SetPostingRoutine(t.Report, [] { return true; });
    Opened o(t.Report);
    TwwDBDateTimePicker* picker = o.P()->FTDPostingDate;
    // The picker starts on today's date, yet the session's completion time stays invalid until the
    // user has chosen one.
    EXPECT_EQ(picker->Value().date(), QDate::currentDate());
    const QDateTime picked(QDate(2024, 2, 29), QTime(0, 0));
    picker->SetValue(picked);  // typed, drop-down not closed
    EXPECT_FALSE(QVN_Login().CompletionDateTime.isValid());
    // Calls the handler the way the control does when its drop-down closes; only now does the
    // picked date reach the session.
    picker->OnCloseUp(picker);
    EXPECT_EQ(QVN_Login().CompletionDateTime, picked);
}

TEST_F(PreviewFixture, PageAndZoomEditsIgnoreTextThatIsNoNumber)
{
    TinyReport t("ppDTReport", 4);
    Opened o(t.Report);
    TppPreview* p = o.P();
    TppViewer* v = p->Viewer();
    ASSERT_EQ(v->PageCount(), 4);
    EXPECT_FALSE(p->FBtnFirst->isEnabled());
    EXPECT_TRUE(p->FBtnLast->isEnabled());
    // The cases build on each other. "3" moves to page 3; "abc", empty text and "0" leave it
    // there; "99" is cut to the last page, 4; " 2 " is read without its blanks as 2.
    const std::pair<QString, int> pages[] = {{"3", 3}, {"abc", 3}, {"", 3}, {"0", 3}, {"99", 4}, {" 2 ", 2}};
    for (const auto& [text, expected] : pages) {
        p->FMaskPageNo->setText(text);
        p->PageNoEntered();
        EXPECT_EQ(v->CurrentPage(), expected) << text.toStdString();
    }
    // The field shows the page actually reached, so the typed blanks are gone.
    EXPECT_EQ(p->FMaskPageNo->text(), "2");
    EXPECT_TRUE(p->FBtnFirst->isEnabled());

    // Unlike the page field, bad text here does not keep the old value: "abc" after 150 gives 100,
    // and so does empty text after 75. A percent sign behind the number is accepted, and the field
    // is rewritten in that form.
    const std::pair<QString, int> zooms[] = {{"150 %", 150}, {"abc", 100}, {"75", 75}, {"", 100}};
    for (const auto& [text, expected] : zooms) {
        p->FMaskZoomPercentage->setText(text);
        p->ZoomEntered();
        EXPECT_EQ(v->ZoomPercentage(), expected) << text.toStdString();
        EXPECT_EQ(p->FMaskZoomPercentage->text(), QString::number(expected) + " %");
    }
}

TEST_F(PreviewFixture, KeysPageAndClose)
{
    TinyReport t("ppDTReport", 3);
    Opened o(t.Report);
    TppPreview* p = o.P();
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        int page;
    };
    // Each row starts from the page the previous one left, so their order matters: from 1,
    // Ctrl+End goes to 3, then 2, 1 and 2 again. The last two rows have no Ctrl and must stay on
    // 2.
    const Case cases[] = {
        {Qt::Key_End, Qt::ControlModifier, 3},   {Qt::Key_PageUp, Qt::ControlModifier, 2},
        {Qt::Key_Home, Qt::ControlModifier, 1},  {Qt::Key_PageDown, Qt::ControlModifier, 2},
        {Qt::Key_End, Qt::NoModifier, 2},        {Qt::Key_PageDown, Qt::NoModifier, 2},
    };
    for (const Case& c : cases) {
        p->PreviewKeyDown(c.key, c.mods);
        EXPECT_EQ(p->Viewer()->CurrentPage(), c.page) << c.key;
    }
    p->PreviewKeyDown(Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(o.Window.isVisible());
}

TEST_F(PreviewFixture, CancelStopsGenerationThenClosesAnIdlePreview)
{
    // Enough pages that the generation is still running when the first page change arrives.
    TinyReport t("ppDTReport", 400);
    // Opened would not do here, because its constructor generates the pages before a handler could
    // be connected.
    TppPrintPreview w;
    ASSERT_TRUE(w.BeforePreview(&t.Report));
    w.show();
    TppPreview* p = w.Preview();
    bool pressed = false;
    // press Cancel from inside the generation, once the first pages are shown
    QObject::connect(p->Viewer(), &TppViewer::PageChanged, p, [&] {
        // The signal can come more than once; the flag limits the test to a single press, and Busy
        // makes sure it falls within the generation.
        if (!pressed && p->Viewer()->Busy()) {
            pressed = true;
            EXPECT_EQ(p->FBtnCancel->Caption(), "Cancel");
            p->FBtnCancel->Click();
        }
    });
    p->Viewer()->Generate();
    EXPECT_TRUE(pressed);
    // Fewer pages than the report has show that the press stopped the work, rather than coming
    // after its end.
    EXPECT_LT(p->Viewer()->PageCount(), 400);
    // The first press ends the generation and leaves the window open. The caption then turns from
    // Cancel to Close, and the same button closes the window on the next press.
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(p->FBtnCancel->Caption(), "Close");
    p->FBtnCancel->Click();
    EXPECT_FALSE(w.isVisible());
}
