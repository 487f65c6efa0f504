// The ticket, job, user and service reports of the warehouse menu against a real
// thinserver on the demo data: each printed to PDF and read back, the parameters the
// options and rights give, and the texts the reports' rules print.

#include "ThinNet/ThinClientDataSet.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/TicketPrintRegistry.h"
#include "app/Utils.h"
#include "menu/TicketSummaryOptions.h"
#include "menu/WarehousesMenu.h"
#include "platform/data/Field.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/report/Page.h"
#include "platform/report/Report.h"
#include "platform/report/ReportFonts.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "support/LoggedIn.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qvn::report;

namespace {

// Each test drives the warehouse menu by button name and looks at what comes out. Menu() logs in
// and opens the menu on a warehouse and a mud company, a preview hook takes the place of the
// preview window, and the test then reads the captured texts, the recorded message boxes and
// sqlErrors. The hooks are shared by the whole process, so TearDown() has to put them back.
class TicketReportsTest : public LoggedInTest {
protected:
    // The handler appends the text of each SQL error to sqlErrors. Without it a failing query
    // could only be guessed from a missing report; with it a test can assert that the list is
    // empty, or in the failing report's case that it is not.
    std::unique_ptr<TThinClientSocket> MakeSocket() override
    {
        auto socket = std::make_unique<TThinClientSocket>();
        socket->OnSQLError = [this](TThinClientSocket&, const QString& text) { sqlErrors << text; };
        return socket;
    }
    // The preview hook of most tests refers to a TCapture on the test's stack, which is gone by
    // now, so it is dropped before anything else can call it. The dialog hook goes back to a modal
    // exec(), and ReportInProgress is cleared in case a test ended halfway through a report.
    void TearDown() override
    {
        TppReport::PreviewFactory() = nullptr;
        TicketSummaryDialogShow() = [](TFTicket_Summary_Options& d) { d.exec(); };
        ReportInProgress = false;
        LoggedInTest::TearDown();
    }
    // The menu is destroyed before the base class logs off. Tests that go through several cases
    // call this at the end of each pass, so the next Menu() logs in with no earlier menu alive.
    void LogOff() override
    {
        menu.reset();
        LoggedInTest::LogOff();
    }
    // Order matters here: the login comes first, then the caller's own data, then the menu, which
    // reads part of that data only while opening. The warehouse is opened before the mud company
    // is looked up in its list. Calling it again replaces the menu.
    TFWarehousesMenu& Menu(const char* user = "ADMIN", const std::function<void()>& before = {})
    {
        Login(QString::fromLatin1(user));
        // Data the menu reads once when it opens a warehouse (its linked warehouses).
        if (before) before();
        menu = std::make_unique<TFWarehousesMenu>();
        menu->resize(1100, 700);
        menu->show();
        QCoreApplication::processEvents();
        TFWarehousesMenu& m = *menu;
        // Locate() moves the dataset's row, and the grid's row change handler is called by hand
        // for it. The double click after it then opens warehouse 1, which is why the parameter
        // test expects "1" as the house.
        if (Dm->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 1, {})) m.GridWarehousesRowChanged();
        m.GridWarehousesDblClick();
        m.ThinMudCompanies.Locate(QStringLiteral("MUD_NAME"), QStringLiteral("NORTHERN MUD LTD"), {});
        m.GridMudCompaniesDblClick();
        // Both pairs of dates get the same period, and they get it last, so nothing done while
        // opening the warehouse and the company can leave another period behind. November() moves
        // the posted tickets into these thirty days.
        m.ReportStartDate = m.ReportWHStartDate = QDate(2026, 11, 1);
        m.ReportEndDate = m.ReportWHEndDate = QDate(2026, 11, 30);
        // A modal dialog would wait for a click that does not come. Closing it at once leaves the
        // choices to the Ticket_Summary_ registry values, so a test sets its options by writing
        // those before it presses the button.
        TicketSummaryDialogShow() = [](TFTicket_Summary_Options& d) { d.close(); };
        return m;
    }
    /// The test's own set-up, run as the database's owner.
    std::function<void(const QString&)> Owner()
    {
        // AddTruckTicket() stands outside the class and takes its SQL runner as an argument; this
        // wraps AsOwner() for it. The function holds the fixture's pointer, so it is for use
        // within the running test.
        return [this](const QString& sql) { AsOwner(sql); };
    }
    /// The demo's posted tickets moved into November 2026; delivery 1002 void, and truck
    /// ticket 1015 to well site 201.
    void November()
    {
        // Completion on the 10th and issue on the 9th both lie inside the period that Menu() sets.
        // Tickets that are not posted keep their own dates.
        AsOwner(QStringLiteral("UPDATE TICKETS SET DATETIMECOMPLETED = '2026-11-10 09:00:00', ISSUEDATE = "
                               "'2026-11-09' WHERE POSTED = 'T'"));
        AsOwner(QStringLiteral("UPDATE TICKETS SET VOID = 'T', DATETIMEVOIDED = '2026-11-12 10:00:00' WHERE "
                               "TICKET_UNIQUENUM = 1002"));
        AsOwner(QStringLiteral("UPDATE TICKETS SET SHIPTOSITE_UNIQUENUM = 201 WHERE TICKET_UNIQUENUM = 1015"));
        // A fatal assertion leaves only this helper. The calling test goes on, already marked as
        // failed, and its own check of sqlErrors at the end shows the same texts again.
        ASSERT_TRUE(sqlErrors.isEmpty()) << sqlErrors.join(u'\n').toStdString();
    }
    // The lists run in step: index i of each one belongs to the i-th report previewed. Names has
    // the document names, Files the PDF paths, and Texts one string per page.
    struct TCapture {
        QStringList Names, Files;
        std::vector<QStringList> Texts;
        std::vector<QStringList> Overlaps;  // of the first page's texts, as printed
    };
    /// Pairs of texts on the report's first page whose printed lines cover each other.
    static QStringList OverlappingTexts(qvn::report::TppReport& r)
    {
        using namespace qvn::report;
        // The check works on the draw commands of a freshly generated page list, not on the PDF,
        // because the commands still carry the font, the alignment and the rectangle of each text.
        const std::shared_ptr<TppPageList> pages = r.Generate();
        if (pages->Pages.empty()) return {};
        struct TInk {
            QRectF Rect;
            QString Text;
        };
        std::vector<TInk> inks;
        for (const TppDrawCommand& c : pages->Pages.front().Commands) {
            if (c.Kind != TppDrawKind::Text) continue;
            // A text command can hold several lines. Each becomes its own rectangle, line i
            // starting i line heights below the command's top, so a half-empty memo does not count
            // as covering what is printed beside its short lines.
            const double lh = LineHeight(c.Font);
            for (int i = 0; i < c.Lines.size(); ++i) {
                const QString line = c.Lines[i].trimmed();
                if (line.isEmpty()) continue;
                const double w = TextWidth(c.Font, c.Lines[i]);
                // The printed line is placed inside its box by the alignment. In a box from 1 to 5
                // a line of width 2 starts at 1 when left aligned, at 5 - 2 = 3 when right
                // aligned, and at 1 + (4 - 2) / 2 = 2 when centred.
                const double x = c.Alignment == TppAlignment::Left    ? c.Rect.left()
                                 : c.Alignment == TppAlignment::Right ? c.Rect.right() - w
                                                                      : c.Rect.left() + (c.Rect.width() - w) / 2;
                // Each rectangle is made slightly smaller so that neighbours which merely touch,
                // or overlap by a rounding error, are not reported. With a line height of 0.2,
                // lines at 1.0 and 1.2 shrink to 1.02 to 1.18 and 1.22 to 1.38 and stay apart.
                inks.push_back({QRectF(x, c.Rect.top() + i * lh, w, lh).adjusted(0.01, 0.02, -0.01, -0.02), line});
            }
        }
        QStringList out;
        // Starting b after a compares each pair once and keeps a text from being matched with
        // itself. The two texts joined by a slash become the failure message.
        for (size_t a = 0; a < inks.size(); ++a)
            for (size_t b = a + 1; b < inks.size(); ++b)
                if (inks[a].Rect.intersects(inks[b].Rect)) out << inks[a].Text + QStringLiteral(" / ") + inks[b].Text;
        return out;
    }
    void CaptureToPdf(TCapture& capture)
    {
        // The hook keeps a reference to the caller's capture, so that object has to live for as
        // long as reports are run. A second call replaces the hook, and the later reports go to
        // the new capture.
        TppReport::PreviewFactory() = [&capture, this](TppReport* r) {
            // The number is taken before the name is added, so the first report is written to
            // 0.pdf and the next to 1.pdf. A new TCapture starts from 0 again in the same
            // directory, which is why the texts are read back at once.
            const QString path = pdfs.path() + QStringLiteral("/%1.pdf").arg(capture.Names.size());
            capture.Names << r->PrinterSetup.DocumentName;
            capture.Files << path;
            r->PrintToPdf(path);
            capture.Texts.push_back(qvn::pdf::PdfPageTexts(path));
            capture.Overlaps.push_back(OverlappingTexts(*r));
        };
    }
    static void Picture(const QString& pdf, const QString& name)
    {
        // Pictures are made only on request: without the environment variable this returns at
        // once. With it, the first page is rendered at 60 dpi into the named directory. The call
        // waits for the tool but ignores its result, so a machine without pdftoppm gets no picture
        // and no failed test.
        const QString dir = qEnvironmentVariable("QVN_REPORT_PICTURES");
        if (dir.isEmpty()) return;
        QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                                       QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                       QStringLiteral("1"), pdf, dir + QLatin1Char('/') + name});
    }
    /// The page shown as a user opens it; the report period stays November 2026.
    static void Page(TFWarehousesMenu& m, TTabSheet* page)
    {
        m.PageControl->SetActivePage(page);
        // The change handler is called by hand after the page is activated, and the dates are
        // written only afterwards, so a period chosen by the handler does not survive.
        m.PageControlChange();
        m.ReportStartDate = m.ReportWHStartDate = QDate(2026, 11, 1);
        m.ReportEndDate = m.ReportWHEndDate = QDate(2026, 11, 30);
    }
    QString Scalar(const QString& sql)
    {
        TThinClientDataSet q;
        q.SetThinClientSocket(OwnerSocket());
        q.SetSQLText(sql);
        q.Open();
        return q.IsEmpty() ? QString() : q.Fields().front()->AsString();
    }

    // Filled by the handler from MakeSocket() and not emptied between the cases of a test, so an
    // error in an early case also fails the checks of the later ones.
    QStringList sqlErrors;
    // The directory is removed together with the fixture, so the paths in TCapture::Files are good
    // only while the test runs.
    QTemporaryDir pdfs;
    std::unique_ptr<TFWarehousesMenu> menu;
};

// Joining the pages lets one contains() or count() cover the whole report. A phrase that breaks
// across two pages would not be found, since a newline stands between them.
QString Joined(const QStringList& pages) { return pages.join(QLatin1Char('\n')); }

// Each button is pressed in turn on one menu and one set of data. A case passes when exactly one
// report comes out, its document name begins with the given stem, the listed texts are in it, no
// two texts on its first page overlap, and no message box or SQL error appeared.
TEST_F(TicketReportsTest, EveryReportPrintsItsTextsUnderItsName)
{
    TFWarehousesMenu& m = Menu();
    November();
    for (const char* kind : {"DT", "ST", "CT", "MR", "AT", "FT", "PR", "TT"})
        WriteRegistryString(QStringLiteral("Ticket_Summary_") + QLatin1String(kind), QLatin1String(kind));
    // The percent sign takes in void and valid tickets alike. That is what lets the summary show
    // both ND1000 and the voided ND1001, the latter marked with a V.
    WriteRegistryString(QStringLiteral("Ticket_Summary_Voided"), QStringLiteral("%"));
    // An open well with a start date five days before the day of the run, a forklift and a hazard
    // text gives the open jobs report a site to print. The "Safety / Hazard" heading is expected
    // because the hazard is filled in; OpenJobsAndAccessRightsTexts covers the NULL case.
    AsOwner(QStringLiteral("UPDATE SITES SET WELLCOMPLETED = 'F', DATE_STARTED = CURRENT_DATE - 5, FORKLIFT = 'T', "
                           "SAFETY_HAZARD = 'H2S AREA' WHERE SITE_UNIQUENUM = 201"));
    TCapture capture;
    CaptureToPdf(capture);
    struct Case {
        const char* button;
        const char* stem;
        QStringList texts;
        bool superuserOnly = false;  // a button the menu shows the superuser alone
    };
    // The stems are compared as beginnings because a document name may go on after them, as the
    // ticket summary's does with its date. The amounts and counts depend on the demo data together
    // with November() and the update above, so a change to any of these has to be carried over
    // here.
    const Case cases[] = {
        {"BtTicketSummary", "NORTHERN.TicketSummary.", {"Ticket Summary", "Tickets included:", "ND1000", "ND1001 V"}},
        {"BtVoidReport", "VoidTicketReport", {"Void Report of Tickets Posted", "ND1001", "Voided on"}},
        {"BtAdjustReport", "AjustmentTicketsReport", {"Adjustment Tickets Report Posted", "NA1000"}},
        {"BtMRSummary", "MrTicketSummary", {"MR Tickets", "NM1000"}},
        {"BtTicketsUsedInMonthlyReport", "TicketsUsedInMonthlyReport20261101-20261130", {"Ticket ID", "ND1000"}},
        {"BtMovedWeightsReport", "MovedWeightsReport", {"Moved Total Product Weights Report", "From Nov 01, 2026 to Nov 30, 2026", "DT's"}},
        {"BtTicketCheck", "TicketCheckReport", {"Ticket Check", "In total 6 Tickets were made in QVN since 11/30/26"}, true},
        {"BTOpenJobs", "OpenJobsReport", {"Open Jobs", "NISKU WAREHOUSE", "04-12-051-25W4", "Safety / Hazard", "H2S AREA"}},
        {"BTUserAccessRights", "NISKU WAREHOUSE-UserAccessRights", {"Warehouse User Access Rights", "Can create tickets for"}, true},
        {"BtRigReport", "RigReportByWCLSD", {"Rig Report by WC / LSD", "INVOICED TO"}},
        {"BTTTTicketServices", "WarehouseTTTicketServicesReport", {"Truck Ticket Services Report", "NT1000", "HOURLY TRUCKING", "$410.00"}},
        {"BTTTServiceSummary", "WarehouseTTTicketServicesSummaryReport", {"Truck Ticket Service Summary Report", "FUEL SURCHARGE", "$410.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        if (c.superuserOnly && RoadKind() != TRoadKind::Superuser) continue;
        // The count before the press tells the two kinds of button apart. If it has not moved and
        // no box appeared, the button only showed its grid and is pressed again; if a box did
        // appear, it is not pressed again and the box's text is reported as the failure.
        const qsizetype before = capture.Names.size();
        TMessageBoxRecorder boxes;
        m.RunReportButton(QLatin1String(c.button), nullptr);
        // The site reports show their grid first; the second press prints its current row.
        if (capture.Names.size() == before && boxes.Calls().empty()) m.RunReportButton(QLatin1String(c.button), nullptr);
        for (const auto& b : boxes.Calls()) ADD_FAILURE() << b.Text.toStdString();
        ASSERT_EQ(capture.Names.size(), before + 1);
        EXPECT_TRUE(capture.Names.back().startsWith(QLatin1String(c.stem))) << capture.Names.back().toStdString();
        const QString text = Joined(capture.Texts.back());
        for (const QString& t : c.texts) EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
        // No text prints over another (a long title ran under the "Printed" block).
        EXPECT_TRUE(capture.Overlaps.back().isEmpty()) << capture.Overlaps.back().join(u'\n').toStdString();
        Picture(capture.Files.back(), QLatin1String(c.button));
        EXPECT_FALSE(ReportInProgress);
    }
    EXPECT_TRUE(sqlErrors.isEmpty()) << sqlErrors.join(u'\n').toStdString();
}

// Only the parameters sent to the summary query are of interest here, so the preview hook does
// nothing and the values are read from the dataset after the press.
TEST_F(TicketReportsTest, TicketSummaryParametersFollowTheOptionsAndTheRights)
{
    struct Case {
        const char* user;
        bool allWarehouses;
        QStringList kinds;
        const char* voided;
        const char* house;
    };
    // For ADMIN the "all warehouses" box decides: checked gives the house "%", unchecked gives
    // "1". CLERK has it checked too and still gets "1", because the user's rights go before the
    // option.
    const Case cases[] = {{"ADMIN", true, {"DT", "CT"}, "T", "%"},
                          {"ADMIN", false, {}, "%", "1"},
                          {"CLERK", true, {"MR"}, "%", "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + (c.allWarehouses ? " all" : " one"));
        TFWarehousesMenu& m = Menu(c.user);
        // Kinds that are not chosen are written as empty instead of being skipped, so a value left
        // by the case before does not switch them on again.
        for (const char* kind : {"DT", "ST", "CT", "MR", "AT", "FT", "PR", "TT"})
            WriteRegistryString(QStringLiteral("Ticket_Summary_") + QLatin1String(kind),
                                c.kinds.contains(QLatin1String(kind)) ? QLatin1String(kind) : QString());
        WriteRegistryString(QStringLiteral("Ticket_Summary_Voided"), QLatin1String(c.voided));
        WriteRegistryString(QStringLiteral("Ticket_Summary_OrderBy"), QStringLiteral("x"));
        m.CheckMudAllWarehouses->setChecked(c.allWarehouses);
        TMessageBoxRecorder boxes;
        TppReport::PreviewFactory() = [](TppReport*) {};
        m.RunReportButton(QStringLiteral("BtTicketSummary"), nullptr);
        TThinClientDataSet& p = m.ThinTicketSummaryReport;
        EXPECT_EQ(p.ParamByName(QStringLiteral("HOUSE_UNIQUENUM")).AsString(), QLatin1String(c.house));
        EXPECT_EQ(p.ParamByName(QStringLiteral("MUD_UNIQUENUM")).AsString(), QStringLiteral("10"));
        EXPECT_EQ(p.ParamByName(QStringLiteral("SELECT_ON")).AsInteger(), 0);
        // The position of a kind is fixed: TT1 is DT, TT2 is ST, TT3 is CT and so on. With DT and
        // CT chosen, TT1 is "DT", TT3 is "CT" and the others are empty; the kinds do not move up
        // to fill the gaps.
        const char* order[] = {"DT", "ST", "CT", "MR", "AT", "FT", "PR", "TT"};
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(p.ParamByName(QStringLiteral("TT%1").arg(i + 1)).AsString(),
                      c.kinds.contains(QLatin1String(order[i])) ? QLatin1String(order[i]) : QString());
        EXPECT_EQ(p.ParamByName(QStringLiteral("TT9")).AsString(), QString());
        EXPECT_EQ(p.ParamByName(QStringLiteral("TTVOIDED")).AsString(), QLatin1String(c.voided));
        LogOff();
    }
    // The expected title has the company's first word, the report's name and the date with the
    // year first. This is the name whose beginning the first test checks as
    // "NORTHERN.TicketSummary.".
    EXPECT_EQ(TFWarehousesMenu::TicketSummaryTitle(QStringLiteral("NORTHERN MUD LTD"), QDate(2026, 3, 4)),
              QStringLiteral("NORTHERN.TicketSummary.2026-03-04"));
}

TEST_F(TicketReportsTest, TheOptionsDialogShowsItsContinueButton)
{
    TFWarehousesMenu& m = Menu();
    ScreenZoom = 110;  // a zoomed screen sizes the dialog to its layout's minimum
    // ScreenZoom is global, so the guard sets it back to 100 even when an assertion ends the test
    // early.
    const auto zoomBack = qScopeGuard([] { ScreenZoom = 100; });
    // The dialog has a parent and also lives on the stack. That works because it is destroyed at
    // the end of the test, before the menu, and so takes itself off the menu's list of children.
    TFTicket_Summary_Options d(&m);  // owned by the menu, as the report opens it
    d.show();
    // The layout is settled by the event loop, so the button's place and size are read only after
    // the pending events have run.
    QCoreApplication::processEvents();
    EXPECT_TRUE(d.BtContinue->isVisible());
    // The button's own position is relative to its direct parent. Mapping it to the dialog gives a
    // rectangle that can be compared with d.rect(), whose corner is at 0, 0.
    const QRect button(d.BtContinue->mapTo(&d, QPoint(0, 0)), d.BtContinue->size());
    EXPECT_GE(button.height(), 20);
    EXPECT_TRUE(d.rect().contains(button)) << button.y() << "+" << button.height() << " in " << d.height();
    d.close();
}

// January 2001 lies before the demo's tickets, so the listed reports find no rows. Each must
// answer with a single box and no preview, while moved weights prints an empty report and no box.
TEST_F(TicketReportsTest, EmptyReportsSayNothingToPrintAndMovedWeightsPrintsAnyway)
{
    TFWarehousesMenu& m = Menu();
    m.ReportStartDate = m.ReportWHStartDate = QDate(2001, 1, 1);
    m.ReportEndDate = m.ReportWHEndDate = QDate(2001, 1, 31);
    TCapture capture;
    CaptureToPdf(capture);
    struct Case {
        const char* button;
        const char* text;
    };
    const Case cases[] = {{"BtVoidReport", "Nothing to Print"},
                          {"BtAdjustReport", "Nothing to Print"},
                          {"BtMRSummary", "Nothing to Print"},
                          {"BtUnpostedTicketsbetweenStartandEnddate", "Nothing to Report"},
                          {"BtTicketsUsedInMonthlyReport", "Nothing to Print"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        TMessageBoxRecorder boxes;
        m.RunReportButton(QLatin1String(c.button), nullptr);
        // The fatal form is needed, as the next line reads the first recorded box and there has to
        // be one.
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, QLatin1String(c.text));
    }
    EXPECT_TRUE(capture.Names.isEmpty());
    // Moved weights of a warehouse without tickets: an empty report, averages of 0.
    TMessageBoxRecorder boxes;
    m.RunReportButton(QStringLiteral("BtMovedWeightsReport"), nullptr);
    ASSERT_EQ(capture.Names.size(), 1);
    EXPECT_TRUE(boxes.Calls().empty());
    QVariant avg;
    // The calculation is called directly, without a report variable, to look at the average
    // itself: with no tickets to divide by, it has to come out as 0.
    m.ppVariable2Calc(nullptr, avg);
    EXPECT_EQ(avg.toDouble(), 0);
}

TEST_F(TicketReportsTest, AFailingOilCompanyReportSaysWhyAndEnds)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\" OIl Co's Active Sites Report\" is shown to the superuser only");
    TFWarehousesMenu& m = Menu();
    TCapture capture;
    CaptureToPdf(capture);
    // The view does not exist, so the server refuses the query when the report opens it. The error
    // must reach sqlErrors, no preview may appear, and ReportInProgress must be false again so
    // that the menu is not left in the middle of a report.
    m.ThinOilCoActiveSites.SetSQLText(QStringLiteral("select OIL_CO, LSD, DATE_STARTED, MUD_NAME from NO_SUCH_VIEW"));
    TMessageBoxRecorder boxes;
    m.RunReportButton(QStringLiteral("BTOilCoSitesReport"), nullptr);
    EXPECT_FALSE(sqlErrors.isEmpty());
    EXPECT_TRUE(capture.Names.isEmpty());
    EXPECT_FALSE(ReportInProgress);
}

TEST_F(TicketReportsTest, OpenJobsAndAccessRightsTexts)
{
    TFWarehousesMenu& m = Menu();
    // The masked full names: the user name taken out, the first word, its first three letters "**".
    if (RoadKind() == TRoadKind::Superuser) {  // "User Access Rights" is the superuser's button
        TCapture capture;
        CaptureToPdf(capture);
        TMessageBoxRecorder boxes;
        m.RunReportButton(QStringLiteral("BTUserAccessRights"), nullptr);
        ASSERT_EQ(capture.Names.size(), 1);
        const QString text = Joined(capture.Texts.back());
        // SYSTEM ADMINISTRATOR is cut to its first word SYSTEM, and SYS gives way to the stars,
        // leaving **TEM. In the same way WAREHOUSE CLERK becomes **EHOUSE.
        EXPECT_TRUE(text.contains(QStringLiteral("**TEM"))) << text.toStdString();       // SYSTEM ADMINISTRATOR
        EXPECT_TRUE(text.contains(QStringLiteral("**EHOUSE"))) << text.toStdString();    // WAREHOUSE CLERK
        EXPECT_FALSE(text.contains(QStringLiteral("ADMINISTRATOR")));
        // Each user's logon line goes with one "Can ..." text, so equal counts show that the two
        // stay paired.
        EXPECT_EQ(text.count(QStringLiteral("Last Logon :")), text.count(QStringLiteral("Can ")));
        EXPECT_TRUE(capture.Overlaps.back().isEmpty()) << capture.Overlaps.back().join(u'\n').toStdString();
    }
    // FORKLIFT and spud texts.
    struct Fork {
        const char *value, *shown;
    };
    // Only T and F have a meaning of their own. An empty value and any other letter, here X, both
    // print as UNKNOWN.
    for (const Fork& f : {Fork{"T", "YES"}, Fork{"F", "NO"}, Fork{"", "UNKNOWN"}, Fork{"X", "UNKNOWN"}}) {
        // There is no WHERE, so whichever site the report prints has the value under test and no
        // hazard. That is why the "Safety / Hazard" heading has to be missing from the whole text.
        AsOwner(QStringLiteral("UPDATE SITES SET WELLCOMPLETED = 'F', FORKLIFT = '%1', SAFETY_HAZARD = NULL")
                             .arg(QLatin1String(f.value)));
        TCapture capture;
        CaptureToPdf(capture);
        TMessageBoxRecorder boxes;
        m.RunReportButton(QStringLiteral("BTWhouseOpenJobs"), nullptr);
        ASSERT_EQ(capture.Names.size(), 1) << f.value;
        const QString text = Joined(capture.Texts.back());
        // The caption and its value may be parted by any white space once the PDF is read back,
        // hence the pattern. The word boundary at the end keeps NO from matching the start of a
        // longer word.
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("FORKLIFT\\s+") + QLatin1String(f.shown) + QStringLiteral("\\b"))))
            << f.value << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Safety / Hazard")));
    }
}

/// A posted truck ticket of November 2026 from a warehouse to a site, its services given as
/// totals (quantity 1 at that price), and the driver when above 0.
void AddTruckTicket(const std::function<void(const QString&)>& exec, int key, int house, int site, const QString& id,
                    const QList<double>& totals, int driver = 0)
{
    // The id and the driver go into one arg() call, so a percent sign inside the id would not be
    // taken for the driver's place. The mud company is always 10, the one Menu() opens, and the
    // dates fall in November 2026 like the rest.
    exec(QStringLiteral("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, "
                        "MUD_UNIQUENUM, CUST_UNIQUENUM, SHIPTOSITE_UNIQUENUM, ISSUEDATE, DATETIMECOMPLETED, TICKET_ID, "
                        "DRIVER_UNIQUENUM) VALUES (%1, 'TT', 'T', 'T', 'F', %2, 10, 20, %3, '2026-11-09', "
                        "'2026-11-10 09:00:00', '%4', %5)")
                         .arg(key)
                         .arg(house)
                         .arg(site)
                         .arg(id, driver > 0 ? QString::number(driver) : QStringLiteral("NULL")));
    // The entry number starts at 1 and also names the service, and the price is repeated as the
    // total because the quantity is 1. Totals of {80} give one row: entry 1, 'SERVICE 1', 1 at 80,
    // total 80.
    for (int i = 0; i < totals.size(); ++i)
        exec(QStringLiteral("INSERT INTO TICKETSERVICES (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, SERV_NAME, "
                            "SERV_QTY, SERV_PRICE, SERV_TOTAL) VALUES (%1, %2, %3, 'SERVICE %2', 1, %4, %4)")
                             .arg(key)
                             .arg(i + 1)
                             .arg(house)
                             .arg(totals[i]));
}

// Sites with the same LSD, spread over linked warehouses, are to come out as one report whichever
// of them is picked. Each case adds its own sites and truck tickets before the menu opens, picks
// the last site of the group, and checks the total, the six site limit, the grid's row and a click
// on a ticket id.
TEST_F(TicketReportsTest, SiteServiceReportsGatherTheLinkedSitesOfOneLsd)
{
    struct Case {
        const char* name;
        const char* lsd;
        int first;          // the first site and ticket key of the case
        QList<int> houses;  // the warehouse of each site with the LSD, one truck ticket each
        QList<double> totals;
        QString grandTotal;
        bool firstSix;
    };
    // The totals follow from the lists: 125 + 250 + 0 = 375, and six of the seven sites at 100
    // make 600, the seventh being left out. Site and ticket keys count up from first, so the
    // second case uses 9200 to 9206 and does not meet the keys of the first.
    const Case cases[] = {
        // One well site under three linked warehouses: one report over the three; a free
        // service line shows stars instead of $0.00.
        {"three warehouses", "09-09-099-09W9", 9100, {1, 2, 3}, {125, 250, 0}, QStringLiteral("$375.00"), false},
        // Seven sites with the one LSD: six are reported, and the report says so.
        {"seven sites", "07-07-077-07W7", 9200, {1, 1, 1, 2, 2, 3, 3}, {100, 100, 100, 100, 100, 100, 100}, QStringLiteral("$600.00"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFWarehousesMenu& m = Menu("ADMIN", [this, &c] {
            // The warehouse and its link are written with UPDATE OR INSERT because both cases run
            // this block on the same database. The sites and tickets can be plain inserts, since
            // their keys differ from case to case.
            AsOwner(QStringLiteral("UPDATE OR INSERT INTO WAREHOUSES (HOUSE_UNIQUENUM, HOUSE_NAME, HOUSE_STATUS, "
                                   "TTPREFIX) VALUES (3, 'EDSON YARD', 'T', 'ET') MATCHING (HOUSE_UNIQUENUM)"));
            AsOwner(QStringLiteral("UPDATE OR INSERT INTO WAREHOUSE_LINKS (HOUSE_UNIQUENUM, HOUSE_LINK_UNIQUENUM, "
                                   "HOUSE_NAME, HOUSE_LINK_NAME) VALUES (1, 3, 'NISKU WAREHOUSE', 'EDSON YARD') "
                                   "MATCHING (HOUSE_UNIQUENUM, HOUSE_LINK_UNIQUENUM)"));
            for (int i = 0; i < c.houses.size(); ++i) {
                AsOwner(QStringLiteral("INSERT INTO SITES (SITE_UNIQUENUM, HOUSE_UNIQUENUM, LSD, RIG, CUST_UNIQUENUM, "
                                       "WELLCOMPLETED, SITE_STATUS) VALUES (%1, %2, '%3', 'RIG %4', 20, 'F', 'T')")
                                     .arg(c.first + i)
                                     .arg(c.houses[i])
                                     .arg(QLatin1String(c.lsd))
                                     .arg(i));
                AddTruckTicket(Owner(), c.first + i, c.houses[i], c.first + i, QStringLiteral("ZT%1").arg(c.first + i), {c.totals[i]});
            }
        });
        ASSERT_TRUE(sqlErrors.isEmpty()) << sqlErrors.join(u'\n').toStdString();
        Page(m, m.Tab_WarehouseReports);
        // With EDSON YARD linked the list has three rows. Checking it here shows a missing link at
        // once, before it turns up as a wrong total in the report.
        ASSERT_EQ(m.ThinWarehouseLinks.RecordCount(), 3);
        m.CheckHouseAll->setChecked(true);
        TCapture capture;
        QList<int> reprinted;
        RegisterTicketPrintHandler(QStringLiteral("TT"), [&](const TReprintRow& row) { reprinted << row.TicketUniqueNum; });
        // The handler refers to the local list of reprinted tickets. The guard is declared after
        // that list and therefore runs first, so the registry does not keep a handler whose list
        // is gone.
        const auto unregister = qScopeGuard([] { RegisterTicketPrintHandler(QStringLiteral("TT"), nullptr); });
        QList<int> clicked;
        TppReport::PreviewFactory() = [&](TppReport* r) {
            const QString path = pdfs.path() + QStringLiteral("/%1.pdf").arg(capture.Names.size());
            capture.Names << r->PrinterSetup.DocumentName;
            capture.Files << path;
            r->PrintToPdf(path);
            capture.Texts.push_back(qvn::pdf::PdfPageTexts(path));
            // A click on the first ticket id of the preview's pages.
            auto pages = r->Generate();
            for (TppPage& p : pages->Pages)
                for (TppDrawCommand& cmd : p.Commands)
                    if (clicked.isEmpty() && cmd.Component && cmd.Component->Name.endsWith(QLatin1String("TicketId")) &&
                        cmd.Component->OnDrawCommandClick) {
                        // The command's tag carries the ticket's key. Adding it to clicked before
                        // the click is passed on also ends the search, because the condition above
                        // asks for an empty list.
                        clicked << cmd.Tag.toInt();
                        cmd.Component->OnDrawCommandClick(cmd.Component, cmd);
                    }
        };
        TMessageBoxRecorder boxes;
        m.RunReportButton(QStringLiteral("BTTTTicketServices"), nullptr);
        // The clerk picks the group's last site; the report is the group's, and the grid
        // comes to its first site.
        int firstRow = 0, lastSite = 0;
        // RecNo() counts from 1, so 0 can stand for "no row found yet". The loop keeps the first
        // matching row and overwrites lastSite at each match, which leaves the last site of the
        // group.
        for (m.ThinSitesTT.First(); !m.ThinSitesTT.Eof(); m.ThinSitesTT.Next())
            if (m.ThinSitesTT.FieldByName(QStringLiteral("LSD"))->AsString() == QLatin1String(c.lsd)) {
                if (firstRow == 0) firstRow = m.ThinSitesTT.RecNo();
                lastSite = m.ThinSitesTT.FieldByName(QStringLiteral("SHIPTOSITE_UNIQUENUM"))->AsInteger();
            }
        ASSERT_TRUE(m.ThinSitesTT.Locate(QStringLiteral("SHIPTOSITE_UNIQUENUM"), lastSite, {}));
        // If the group's last site were also its first row, the check after the next press would
        // hold without the grid having moved, so the two must differ.
        ASSERT_NE(m.ThinSitesTT.RecNo(), firstRow);
        m.RunReportButton(QStringLiteral("BTTTTicketServices"), nullptr);
        EXPECT_EQ(m.ThinSitesTT.RecNo(), firstRow);
        // The grid counts its rows from 0 and the dataset from 1: record 5 is grid row 4.
        EXPECT_EQ(m.DBGridTT->currentIndex().row(), firstRow - 1);
        for (const auto& b : boxes.Calls()) ADD_FAILURE() << b.Text.toStdString();
        ASSERT_EQ(capture.Names.size(), 1);
        const QString text = Joined(capture.Texts.back());
        for (const char* house : {"NISKU WAREHOUSE", "GRANDE PRAIRIE TANK FARM", "EDSON YARD"})
            EXPECT_TRUE(text.contains(QLatin1String(house))) << house << "\n" << text.toStdString();
        EXPECT_TRUE(text.contains(c.grandTotal)) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("Only the first six sites are included")), c.firstSix);
        EXPECT_EQ(text.contains(QStringLiteral("**********")), c.totals.contains(0.0));
        // The ticket ids are ZT followed by the key, so each printed ticket adds one "ZT9": three
        // for ZT9100 to ZT9102, and six of the seven in the second case.
        EXPECT_EQ(text.count(QStringLiteral("ZT9")), c.firstSix ? 6 : 3);
        // The clicked ticket id reprints that truck ticket.
        ASSERT_EQ(clicked.size(), 1);
        EXPECT_GE(clicked[0], c.first);
        // The reprint must have run once and for the same key that the clicked id carried. Which
        // ticket is printed first is left open; the line above only asks for one of this case's
        // keys.
        EXPECT_EQ(reprinted, clicked);
        LogOff();
    }
}

TEST_F(TicketReportsTest, TruckTicketsWithoutADriverAreReportedUnderTheUnknownDriver)
{
    TFWarehousesMenu& m = Menu("ADMIN", [this] {
        // Two tickets at the same site differ in driver and amount: 80 without a driver and 90
        // with driver 501. The amount alone then tells whether a report took in the wrong ticket.
        AddTruckTicket(Owner(), 9111, 1, 201, QStringLiteral("ZT9111"), {80});
        AddTruckTicket(Owner(), 9112, 1, 201, QStringLiteral("ZT9112"), {90}, 501);
    });
    Page(m, m.Tab_WarehouseReports);
    TCapture capture;
    CaptureToPdf(capture);
    for (const char* button : {"BTTTDrivertServices", "BTTTDriverServiceSummary"}) {
        SCOPED_TRACE(button);
        TMessageBoxRecorder boxes;
        m.RunReportButton(QLatin1String(button), nullptr);
        // The first press shows the drivers' grid, where tickets without a driver are gathered
        // under key 0 with a NULL name. The test moves to that row, and the second press prints
        // it.
        ASSERT_TRUE(m.ThinDriversTT.Locate(QStringLiteral("DRIVER_UNIQUENUM"), 0, {}));
        EXPECT_TRUE(m.ThinDriversTT.FieldByName(QStringLiteral("DRIVER_NAME"))->IsNull());
        m.RunReportButton(QLatin1String(button), nullptr);
        for (const auto& b : boxes.Calls()) ADD_FAILURE() << b.Text.toStdString();
        ASSERT_TRUE(sqlErrors.isEmpty()) << sqlErrors.join(u'\n').toStdString();
        ASSERT_FALSE(capture.Texts.empty());
        const QString text = Joined(capture.Texts.back());
        EXPECT_TRUE(text.contains(QStringLiteral("Unkown or Unassigned Driver"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("$80.00")));
        EXPECT_FALSE(text.contains(QStringLiteral("$90.00"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("DAVE MORIN")));
        // Hiding the grids takes the menu back to its starting state, so the first press of the
        // next button again shows a grid instead of printing. The count of 2 after the loop relies
        // on this.
        m.HideGrids();
    }
    EXPECT_EQ(capture.Names.size(), 2);
    EXPECT_TRUE(Joined(capture.Texts.front()).contains(QStringLiteral("ZT9111")));
}

TEST_F(TicketReportsTest, SystemUsersAskForTheDateFirstAndPrintOnTheSecondPress)
{
    TFWarehousesMenu& m = Menu("ADMIN", [this] {
        // The clerk's last logon is set to the 20th, after the 1st of November picked below, so
        // the name has to be in the report.
        AsOwner(QStringLiteral("UPDATE USERS SET LASTDATETIMEON = '2026-11-20 08:00:00' WHERE USER_NAME = 'CLERK'"));
    });
    Page(m, m.Tab_Admin);
    TCapture capture;
    CaptureToPdf(capture);
    auto* picker = m.findChild<QDateEdit*>(QStringLiteral("SystemUsersDateCheck"));
    ASSERT_NE(picker, nullptr);
    // isVisibleTo() asks whether the picker would show if the menu did, so the answer turns on the
    // picker and the panels between them and not on the state of the window.
    EXPECT_FALSE(picker->isVisibleTo(&m));
    TMessageBoxRecorder boxes;
    m.RunReportButton(QStringLiteral("BTSystemUsers"), nullptr);
    EXPECT_TRUE(capture.Names.isEmpty());
    EXPECT_TRUE(picker->isVisibleTo(&m));
    picker->setDate(QDate(2026, 11, 1));
    m.RunReportButton(QStringLiteral("BTSystemUsers"), nullptr);
    ASSERT_EQ(capture.Names.size(), 1);
    EXPECT_TRUE(capture.Names.front().startsWith(QLatin1String("QVNUsersHistoryReport")));
    const QString text = Joined(capture.Texts.front());
    EXPECT_TRUE(text.contains(QStringLiteral("System Users as of "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("CLERK"))) << text.toStdString();
    // The captions keep clear of the "Printed" block.
    EXPECT_TRUE(capture.Overlaps.front().isEmpty()) << capture.Overlaps.front().join(u'\n').toStdString();
    // Printed: the picker is cleared and hidden again, so the next press asks anew.
    EXPECT_FALSE(picker->isVisibleTo(&m));
    // This third press acts like the first one: it prints nothing, and the count of reports stays
    // at 1.
    m.RunReportButton(QStringLiteral("BTSystemUsers"), nullptr);
    EXPECT_EQ(capture.Names.size(), 1);
    EXPECT_TRUE(boxes.Calls().empty());
}

}  // namespace

namespace {

// With rows in the order Nisku, Grande Prairie, Nisku, a heading printed at each change of
// warehouse would name Nisku twice. Counting each name exactly once proves that the rows are
// brought together by warehouse before they are printed.
TEST_F(TicketReportsTest, UserReportListsEachWarehouseUnderOneHeading)
{
    // The administrator serves both warehouses, so the view returns a Nisku row before the
    // Grande Prairie one and the other Nisku users after it.
    TFWarehousesMenu& m = Menu();
    Page(m, m.Tab_Admin);
    TCapture capture;
    CaptureToPdf(capture);
    TMessageBoxRecorder boxes;
    m.RunReportButton(QStringLiteral("BTUserReport"), nullptr);
    ASSERT_EQ(capture.Names.size(), 1);
    EXPECT_TRUE(capture.Names.front().startsWith(QLatin1String("QVNUsersReport")));
    const QString text = Joined(capture.Texts.front());
    for (const char* house : {"NISKU WAREHOUSE", "GRANDE PRAIRIE TANK FARM"})
        EXPECT_EQ(text.count(QLatin1String(house)), 1) << house << "\n" << text.toStdString();
    for (const char* user : {"CLERK", "MUDCO", "CUSTOMER"}) EXPECT_TRUE(text.contains(QLatin1String(user))) << user;
    EXPECT_TRUE(capture.Overlaps.front().isEmpty()) << capture.Overlaps.front().join(u'\n').toStdString();
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_TRUE(sqlErrors.isEmpty()) << sqlErrors.join(u'\n').toStdString();
}

}  // namespace
