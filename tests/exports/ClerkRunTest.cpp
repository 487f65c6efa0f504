// The reports and exports run as a clerk runs them: dates picked in the calendars, the
// report printed to PDF and read back, the text files against the reports of the same
// period, and the menu as it stands after an export.

#include "ExportsFixture.h"

#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/UsFormats.h"
#include "exports/TextFileExport.h"
#include "menu/TicketSummaryOptions.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/report/Report.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "support/PdfLayout.h"
#include "support/WidgetInput.h"
#include "masterdata/TextsFit.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QDateEdit>
#include <QFile>
#include <QTableView>
#include <QTest>

using namespace qvn::report;

namespace {

/// Opens the picker's calendar with a click on its arrow, walks to the day with the arrow
/// keys and takes it with Enter.
void PickInCalendar(QDateEdit* edit, QDate day)
{
    // Six pixels in from the right edge at half height is where the drop-down arrow sits: on a
    // picker 120 wide and 24 high the click lands at (114, 12). Nearer the middle it would fall on
    // the date's text and open nothing.
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(edit->width() - 6, edit->height() / 2));
    QCoreApplication::processEvents();
    QCalendarWidget* calendar = edit->calendarWidget();
    ASSERT_TRUE(calendar->isVisible()) << edit->objectName().toStdString();
    // The keys must go to the table inside the calendar. It is no public member of
    // QCalendarWidget, so it is looked up by the object name Qt gives it, and the next line stops
    // the walk if that name is not found.
    auto* view = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(view, nullptr);
    // The distance is signed and is walked in weeks first, then in days. From Nov 1 to Nov 20 is
    // 19, so two Downs and five Rights; from Nov 30 back to Nov 3 is -27, so three Ups and six
    // Lefts. The month's page turns by itself when the walk crosses its edge.
    qint64 days = calendar->selectedDate().daysTo(day);
    for (; days >= 7; days -= 7) QTest::keyClick(view, Qt::Key_Down);
    for (; days <= -7; days += 7) QTest::keyClick(view, Qt::Key_Up);
    for (; days > 0; --days) QTest::keyClick(view, Qt::Key_Right);
    for (; days < 0; ++days) QTest::keyClick(view, Qt::Key_Left);
    // Proves that the walk ended on the wanted day before Enter takes it. A fatal check in here
    // leaves this helper alone, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(day, calendar->selectedDate());
    QTest::keyClick(view, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_FALSE(calendar->isVisible());
}

/// The menu's buttons it shows the superuser alone: pressed only when he is logged in.
bool SuperuserOnlyButton(const char* button)
{
    static const QStringList buttons{QStringLiteral("BtAllMudCos"), QStringLiteral("BtTicketCheck"),
                                     QStringLiteral("BtImBalance"), QStringLiteral("BtCleanUp"),
                                     QStringLiteral("BtOrphan"), QStringLiteral("BtUndelete"),
                                     QStringLiteral("BtDeleteTickets"), QStringLiteral("BTOilCoSitesReport"),
                                     QStringLiteral("BTUserAccessRights"), QStringLiteral("BTUserReport"),
                                     QStringLiteral("BTSystemUsers")};
    // True means the caller should skip the button. A null button, which stands for a tab as it
    // opens, gives false and so is not skipped; with the superuser right every name gives false.
    return button && !HasRight(urSuperUser) && buttons.contains(QLatin1String(button));
}

}  // namespace

// Answers the program's global hooks in place of a clerk: the save dialog, the column chooser, the
// opening of a written file and the preview. What the hooks are given is kept in the lists at the
// end of the class, and a test compares their sizes before and after a button press to tell
// whether something was printed or saved.
class ClerkRunTest : public ExportsFixture {
protected:
    // The hooks are installed after the base fixture's own setup. Several capture this test
    // object, so they hold only as long as it lives.
    void SetUp() override
    {
        ExportsFixture::SetUp();
        // Notes the request and answers with a path in the test's folder. The answer carries no
        // extension: the tests look for the written file under the proposed name plus ".txt".
        TextSaveDialog() = [this](const TTextSaveRequest& r) {
            TextAsked << r;
            return Dir.filePath(r.FileName.isEmpty() ? QStringLiteral("unnamed") : r.FileName);
        };
        // A no-op, so that an export's last step starts nothing outside the test.
        OpenListedFile() = [](const QString&) {};
        // Presses the export button as soon as the column chooser would wait for the clerk, so the
        // columns go out as they stand. Menu() is asked at that moment and not here, so the hook
        // also works after a test has opened the menu anew.
        ColumnsChooserHook() = [this] { TTextFileExport::Of(&Menu()).BtDoExportFileClick(); };
    }
    // The hooks are global and outlive the test, while their lambdas point at this object; left in
    // place, the next test would call into a destroyed fixture. They are cleared before the base
    // class takes down what they use.
    void TearDown() override
    {
        TppReport::PreviewFactory() = nullptr;
        TextSaveDialog() = nullptr;
        ColumnsChooserHook() = nullptr;
        OpenListedFile() = nullptr;
        ExportsFixture::TearDown();
    }
    /// Posts the demo's receipt 1009 (Nov 1), delivery 1001 (Nov 3) and credit 1006 (Nov 25).
    void PostNovember()
    {
        // Written straight to the tables, without the client's posting. The three dates carry the
        // expectations of the period tests: Nov 20 to Nov 30 holds CT-1006 alone, and Nov 3 by
        // itself DT-1001 alone. The statements set fixed values, so a test may run them twice.
        AsOwner(QStringLiteral("UPDATE TICKETS SET TICKET_TYPE = 'MR', POSTED = 'T', TICKET_ID = 'MR-1009', "
                               "DATETIMECOMPLETED = '2026-11-01 10:00:00' WHERE TICKET_UNIQUENUM = 1009"));
        AsOwner(QStringLiteral("UPDATE TICKETS SET TICKET_TYPE = 'DT', POSTED = 'T', TICKET_ID = 'DT-1001', "
                               "DATETIMECOMPLETED = '2026-11-03 10:00:00' WHERE TICKET_UNIQUENUM = 1001"));
        AsOwner(QStringLiteral("UPDATE TICKETS SET TICKET_TYPE = 'CT', POSTED = 'T', TICKET_ID = 'CT-1006', "
                               "DATETIMECOMPLETED = '2026-11-25 10:00:00' WHERE TICKET_UNIQUENUM = 1006"));
    }
    /// Reports previewed meanwhile go to PDF files; their page texts are kept.
    void CaptureToPdf()
    {
        // Called where a report would open its preview. The file's number is the count of reports
        // printed so far, so the first is report0.pdf, and it must be taken before the lists below
        // grow.
        TppReport::PreviewFactory() = [this](TppReport* r) {
            const QString path = Dir.path() + QStringLiteral("/report%1.pdf").arg(Printed.size());
            r->PrintToPdf(path);
            // simplified() turns each run of spaces and line breaks into one space, so a title
            // such as "from Nov 01, 2026 to Nov 30, 2026" is found even when the page breaks it
            // over two lines.
            Printed << qvn::pdf::PdfPageTexts(path).join(QLatin1Char('\n')).simplified();
            PrintedFiles << path;
        };
    }
    /// Both pickers and the period in use set to [start, end], as the menu shows a stored period.
    static void ShowPeriod(QDateEdit* s, QDateEdit* e, QDate& start, QDate& end, QDate from, QDate to)
    {
        // With signals on, setting the first date would run the picker's handler against the other
        // picker's old date, and that handler can move the other date and store the period. The
        // blockers need names: unnamed ones would be gone at the end of this statement.
        const QSignalBlocker b1(s), b2(e);
        s->setDate(from);
        e->setDate(to);
        // These are references to the menu's own fields. The handlers that would have set them are
        // blocked, so they are brought in line with the pickers by hand.
        start = from;
        end = to;
    }
    /// A TAB-separated file's lines as maps of its header's names to the cells.
    static QList<QMap<QString, QString>> Rows(const QString& path)
    {
        QFile f(path);
        // A file that cannot be opened gives no rows, the same as an empty one, so a test has to
        // check for rows before it compares them.
        if (!f.open(QIODevice::ReadOnly)) return {};
        QList<QByteArray> lines = f.readAll().split('\n');
        QList<QMap<QString, QString>> rows;
        if (lines.isEmpty()) return rows;
        // The line is trimmed as a whole, which takes off a carriage return, but the names in it
        // are not trimmed one by one. Padded names would not match the lookups, so the tests
        // switch the fixed-length form off before they export.
        const QList<QByteArray> header = lines.takeFirst().trimmed().split('\t');
        for (const QByteArray& line : lines) {
            if (line.trimmed().isEmpty()) continue;
            // Split before trimming: trimming the whole line first would drop an empty leading
            // cell and shift the others, so that "<TAB>BARITE" would put BARITE under the first
            // name instead of the second.
            const QList<QByteArray> cells = line.split('\t');
            QMap<QString, QString> row;
            // A line shorter than the header leaves the remaining names out of the map, and
            // value() then gives an empty text for them. Cells beyond the header are ignored.
            for (int i = 0; i < header.size() && i < cells.size(); ++i)
                row[QString::fromLatin1(header[i])] = QString::fromLatin1(cells[i]).trimmed();
            rows << row;
        }
        return rows;
    }
    // Both grow together, once for each report: entry i of one is the text of the PDF at entry i
    // of the other.
    QStringList Printed, PrintedFiles;
    // The save requests in the order they came. A test that exports more than once clears the list
    // in between, so that a size of 1 speaks of the last export alone.
    QList<TTextSaveRequest> TextAsked;
};

// The cases run on one another: each pick starts from the period the one before left. From Nov 1
// to 2 the end goes to 30, the start to 20, then an end of 3 lies before 20 and gives 3 to 3, and
// a start of 25 lies after 3 and gives 25 to 25. Reordering the table changes the wanted dates.
TEST_F(ClerkRunTest, APickInTheCalendarIsThePeriodTheReportPrints)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    PostNovember();
    CaptureToPdf();
    TFWarehousesMenu& m = Menu();
    ShowPeriod(m.ReportStartDateEdit, m.ReportEndDateEdit, m.ReportStartDate, m.ReportEndDate, QDate(2026, 11, 1),
               QDate(2026, 11, 2));
    const struct {
        bool start;          // which picker is picked
        QDate day;
        QDate wantStart, wantEnd;
        const char* title;   // the period the monthly report prints; empty: nothing posted in it
        const char* has;     // a ticket the report lists
        // Empty where there is no such ticket to look for.
        const char* hasNot;  // one it does not
    } cases[] = {
        {false, QDate(2026, 11, 30), QDate(2026, 11, 1), QDate(2026, 11, 30), "from Nov 01, 2026 to Nov 30, 2026",
         "CT-1006", ""},
        {true, QDate(2026, 11, 20), QDate(2026, 11, 20), QDate(2026, 11, 30), "from Nov 20, 2026 to Nov 30, 2026",
         "CT-1006", "DT-1001"},
        // An end before the start takes the start with it, and a start after the end the end.
        {false, QDate(2026, 11, 3), QDate(2026, 11, 3), QDate(2026, 11, 3), "from Nov 03, 2026 to Nov 03, 2026",
         "DT-1001", "CT-1006"},
        {true, QDate(2026, 11, 25), QDate(2026, 11, 25), QDate(2026, 11, 25), "from Nov 25, 2026 to Nov 25, 2026",
         "CT-1006", "DT-1001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString() + (c.start ? " start" : " end"));
        ASSERT_NO_FATAL_FAILURE(PickInCalendar(c.start ? m.ReportStartDateEdit : m.ReportEndDateEdit, c.day));
        EXPECT_EQ(c.wantStart, m.ReportStartDateEdit->date());
        EXPECT_EQ(c.wantEnd, m.ReportEndDateEdit->date());
        // The registry is read before the report runs, so the period must have been stored by the
        // pick itself and not by the printing.
        EXPECT_EQ(UsDateText(c.wantStart), ReadRegistryString(QStringLiteral("ReportStartDate")));
        EXPECT_EQ(UsDateText(c.wantEnd), ReadRegistryString(QStringLiteral("ReportEndDate")));
        const qsizetype before = Printed.size();
        TMessageBoxRecorder boxes;
        m.RunReportButton(QStringLiteral("BtMonthlyProductReportOfAllProducts"), nullptr);
        // Exactly one new report must have come. Without this check the lines below would read the
        // text of the previous case, or of an empty list.
        ASSERT_EQ(before + 1, Printed.size());
        EXPECT_TRUE(Printed.back().contains(QLatin1String(c.title))) << Printed.back().toStdString();
        EXPECT_TRUE(Printed.back().contains(QLatin1String(c.has))) << Printed.back().toStdString();
        // An empty text is contained in every string, so without the guard a case with no excluded
        // ticket would fail.
        if (*c.hasNot) EXPECT_FALSE(Printed.back().contains(QLatin1String(c.hasNot))) << Printed.back().toStdString();
    }
}

// The warehouse reports have their own period, pickers and registry names beside the mud
// company's. No report is printed here: after each pick the menu's fields, the pickers and the
// registry must agree at once.
TEST_F(ClerkRunTest, APickInAWarehouseReportCalendarIsKeptAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(HouseReps("CLERK"));
    TFWarehousesMenu& m = Menu();
    ShowPeriod(m.ReportWHStartDateEdit, m.ReportWHEndDateEdit, m.ReportWHStartDate, m.ReportWHEndDate,
               QDate(2026, 12, 1), QDate(2026, 12, 15));
    // Each case starts from the dates the one before left. From Dec 1 to 15, a start of 20 passes
    // the end and takes it along (20 to 20), an end of 28 leaves the start alone (20 to 28), and
    // an end of 4 pulls the start back (4 to 4).
    const struct {
        bool start;
        QDate day, wantStart, wantEnd;
    } cases[] = {
        {true, QDate(2026, 12, 20), QDate(2026, 12, 20), QDate(2026, 12, 20)},
        {false, QDate(2026, 12, 28), QDate(2026, 12, 20), QDate(2026, 12, 28)},
        {false, QDate(2026, 12, 4), QDate(2026, 12, 4), QDate(2026, 12, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        ASSERT_NO_FATAL_FAILURE(PickInCalendar(c.start ? m.ReportWHStartDateEdit : m.ReportWHEndDateEdit, c.day));
        EXPECT_EQ(c.wantStart, m.ReportWHStartDate);
        EXPECT_EQ(c.wantEnd, m.ReportWHEndDate);
        EXPECT_EQ(c.wantStart, m.ReportWHStartDateEdit->date());
        EXPECT_EQ(c.wantEnd, m.ReportWHEndDateEdit->date());
        EXPECT_EQ(UsDateText(c.wantStart), ReadRegistryString(QStringLiteral("ReportWHStartDate")));
        EXPECT_EQ(UsDateText(c.wantEnd), ReadRegistryString(QStringLiteral("ReportWHEndDate")));
    }
}

TEST_F(ClerkRunTest, TheMonthlyFileSaysWhatTheMonthlyReportSaysForThePeriod)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    PostNovember();
    // A delivery of NORTHERN's that also ships a line of its wholesaler's stock.
    AsOwner(QStringLiteral("UPDATE TICKETS SET TICKET_TYPE = 'DT', POSTED = 'T', TICKET_ID = 'DT-1002', "
                           "DATETIMECOMPLETED = '2026-11-10 10:00:00' WHERE TICKET_UNIQUENUM = 1002"));
    // Rows() splits at TABs, so the fixed-length form of the file is turned off before the export.
    WriteRegistryString(QStringLiteral("FixedLengthExport"), QStringLiteral("F"));
    TFWarehousesMenu& m = Menu();
    ShowPeriod(m.ReportStartDateEdit, m.ReportEndDateEdit, m.ReportStartDate, m.ReportEndDate, QDate(2026, 11, 1),
               QDate(2026, 11, 30));
    TMessageBoxRecorder boxes(QStringLiteral("No"));
    m.RunReportButton(QStringLiteral("BtMonthlyProductReportOfAllProductsToFile"), nullptr);
    ASSERT_EQ(1, TextAsked.size());
    // The file's rows are read before the report runs, so nothing the second run does can alter
    // this side of the comparison.
    const QList<QMap<QString, QString>> file = Rows(Dir.filePath(TextAsked.first().FileName + QStringLiteral(".txt")));
    ASSERT_FALSE(file.isEmpty());

    // The report's ticket lines, as it prints them.
    CaptureToPdf();
    m.RunReportButton(QStringLiteral("BtMonthlyProductReportOfAllProducts"), nullptr);
    ASSERT_EQ(1, Printed.size());
    QStringList report;
    // The report leaves its rows in ThinMonthlyRep, so they are read here, after the printing, and
    // not parsed from the PDF.
    for (m.ThinMonthlyRep.First(); !m.ThinMonthlyRep.Eof(); m.ThinMonthlyRep.Next()) {
        auto text = [&m](const char* f) { return m.ThinMonthlyRep.FieldByName(QLatin1String(f))->AsString().trimmed(); };
        auto num = [&m](const char* f) { return m.ThinMonthlyRep.FieldByName(QLatin1String(f))->AsFloat(); };
        // Rows without a ticket are passed over on the report's side only. The file's lines are
        // not filtered, so a line without a ticket in the file would show up as a difference.
        if (text("TICKET_ID").isEmpty()) continue;
        // Both sides go through the same pattern with three decimals, so a quantity written as 300
        // in the file and held as a float in the dataset both read 300.000.
        report << QStringLiteral("%1 %2 open %3 bal %4 | %5 | %6 | %7")
                      .arg(text("TICKET_ID"), text("PROD_NAME"))
                      .arg(num("OPENBALANCE"), 0, 'f', 3)
                      .arg(num("BALANCE"), 0, 'f', 3)
                      .arg(text("DESCRIPTION1"), text("DESCRIPTION2"), text("DESCRIPTION3"));
    }
    QStringList lines;
    for (const auto& r : file)
        lines << QStringLiteral("%1 %2 open %3 bal %4 | %5 | %6 | %7")
                     .arg(r.value(QStringLiteral("TICKET_ID")), r.value(QStringLiteral("PROD_NAME")))
                     .arg(r.value(QStringLiteral("OPENBALANCE")).toDouble(), 0, 'f', 3)
                     .arg(r.value(QStringLiteral("BALANCE")).toDouble(), 0, 'f', 3)
                     .arg(r.value(QStringLiteral("DESCRIPTION1")), r.value(QStringLiteral("DESCRIPTION2")),
                          r.value(QStringLiteral("DESCRIPTION3")));
    // One joined text for each side compares the order of the lines too, and a failure prints both
    // lists whole.
    EXPECT_EQ(report.join(u'\n').toStdString(), lines.join(u'\n').toStdString());
    // By hand: BARITE opens at its 300 and receives 200, ships 40, credits 8; the
    // wholesaler's BARITE of DT-1002 is not NORTHERN's stock.
    const QStringList barite = lines.filter(QStringLiteral(" BARITE open "));
    // One line each for MR-1009, DT-1001 and CT-1006. The balance runs 300 + 200 = 500, less 40 =
    // 460, plus 8 = 468; a fourth line would mean that DT-1002's barite was counted in.
    EXPECT_EQ(3, barite.size()) << lines.join(u'\n').toStdString();
    // The opening balance belongs to the product and the period, not to the ticket: it stays at
    // 300 on all the lines while the balance runs on.
    for (const QString& l : barite) EXPECT_TRUE(l.contains(QStringLiteral("open 300.000"))) << l.toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("DT-1001 BARITE open 300.000 bal 460.000")).size() == 1)
        << lines.join(u'\n').toStdString();
    EXPECT_TRUE(Printed.back().contains(QStringLiteral("460"))) << Printed.back().toStdString();
}

namespace {

/// The captions of the tabs the menu's strip shows, and the page it shows.
QString Strip(TFWarehousesMenu& m)
{
    // Gives one text such as "A|B on B", so that a tab added, lost or moved and a change of page
    // all show up in a single comparison. Hidden tabs are left out.
    QStringList tabs;
    for (int i = 0; i < m.PageControl->count(); ++i)
        if (TTabSheet* t = m.PageControl->Pages(i); t && t->TabVisible()) tabs << t->Caption();
    return tabs.join(QLatin1Char('|')) + QStringLiteral(" on ") + m.PageControl->ActivePage()->Caption();
}

}  // namespace

TEST_F(ClerkRunTest, TheCountFileIsATextFileWithGroupsAndWholePalletsAndTheMenuKeepsItsTabs)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    WriteRegistryString(QStringLiteral("FixedLengthExport"), QStringLiteral("F"));
    TFWarehousesMenu& m = Menu();
    // Taken before the first export; both exports below must come back to this same text.
    const QString strip = Strip(m);
    ASSERT_TRUE(strip.contains(QStringLiteral("MudCo Rep's"))) << strip.toStdString();
    const QString stem = QStringLiteral("MudInventory.NM.NOR ") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    m.RunReportButton(QStringLiteral("BtInventoryReconciliationToFile"), nullptr);
    ASSERT_EQ(1, TextAsked.size());
    EXPECT_EQ(stem, TextAsked.first().FileName);
    // Nothing may be written under the bare proposed name: the extension has to be there although
    // the dialog's answer had none.
    EXPECT_FALSE(QFile::exists(Dir.filePath(stem)));
    ASSERT_TRUE(QFile::exists(Dir.filePath(stem + QStringLiteral(".txt"))));
    // Keyed by product name, so of two rows with the same name the later one stays.
    QMap<QString, QMap<QString, QString>> byName;
    for (const auto& r : Rows(Dir.filePath(stem + QStringLiteral(".txt")))) byName[r.value(QStringLiteral("PROD_NAME"))] = r;
    ASSERT_TRUE(byName.contains(QStringLiteral("BARITE")));
    // The pallet figures are compared as texts, so 50 must be written as "50": a "50.0" or
    // "50.000" would fail.
    const struct {
        const char* product;
        const char* group;
        const char* pallet;
    } cases[] = {{"BARITE", "WEIGHTING", "50"}, {"CAUSTIC SODA", "CHEMICALS", "40"}, {"PAC LV", "FLUID LOSS", "48"}};
    for (const auto& c : cases) {
        // A product that is not in the file gives an empty map here, and the comparisons then fail
        // with its name.
        const auto row = byName.value(QLatin1String(c.product));
        EXPECT_EQ(QLatin1String(c.group), row.value(QStringLiteral("PROD_GROUP"))) << c.product;
        EXPECT_EQ(QLatin1String(c.pallet), row.value(QStringLiteral("QTYPALLET"))) << c.product;
    }
    // Back on the reports page with the tabs it had; the list's bar goes with the list.
    EXPECT_EQ(strip.toStdString(), Strip(m).toStdString());
    // The column chooser's page is one of the menu's own tabs; it has to be hidden again, or the
    // clerk would keep it in the strip.
    EXPECT_FALSE(m.Tab_Columns->TabVisible());
    m.ResetView();
    // isVisibleTo asks whether the bar would show if the menu did, so the answer does not hang on
    // the menu's own window. The bar is hidden and not destroyed, so the lookup still finds it.
    EXPECT_FALSE(m.findChild<QWidget*>(QStringLiteral("ExportListBar"))->isVisibleTo(&m));

    // The monthly file, from the same page.
    PostNovember();
    ShowPeriod(m.ReportStartDateEdit, m.ReportEndDateEdit, m.ReportStartDate, m.ReportEndDate, QDate(2026, 11, 1),
               QDate(2026, 11, 30));
    // Forgets the count file's request, so that the size below counts the monthly file alone.
    TextAsked.clear();
    TMessageBoxRecorder boxes(QStringLiteral("No"));
    m.RunReportButton(QStringLiteral("BtMonthlyProductReportOfAllProductsToFile"), nullptr);
    ASSERT_EQ(1, TextAsked.size());
    EXPECT_EQ(strip.toStdString(), Strip(m).toStdString());
}

TEST_F(ClerkRunTest, EveryTextExportLeavesTheMenuWithTheTabsItHad)
{
    // Each text export of both report tabs, with tickets in the period so that the column
    // chooser's page comes and goes (the void and truck files have none in the demo: they end
    // with their message): the strip and the page are the ones the export started from.
    const struct {
        const char* button;
        bool houseTab;
        const char* empty;  // the message of a period without rows, else a file is written
    } exports[] = {{"BtMonthlyProductReportOfAllProductsToFile", false, nullptr},
                   {"BtAllTicketsExport", false, nullptr},
                   {"BTNavisionExport", false, nullptr},
                   {"BTAxExport", false, nullptr},
                   {"BtInventoryReconciliationToFile", false, nullptr},
                   {"BtInventoryReconciliationLocationToFile", false, nullptr},
                   {"BtInventoryReconciliationByProdNoToFile", false, nullptr},
                   {"BtInventoryReconciliationAllWarehousestoFileDetail", false, nullptr},
                   {"BtInventoryReconciliationAllWarehousestoFileShort", false, nullptr},
                   {"BTRigExport", false, nullptr},
                   {"BTVoidReportToFile", false, "No Voided Tickets found"},
                   {"BtMonthlyReportOfTTsToFile", true, "No TT Truck Tickets found"},
                   {"BtMonthlyReportOfVTsToFile", true, "No VT Truck Tickets found"}};
    WriteRegistryString(QStringLiteral("FixedLengthExport"), QStringLiteral("F"));
    // The tab is opened anew for each round and Menu() asked after that, so no pointer to a menu
    // of the first round is used in the second.
    for (const bool houseTab : {false, true}) {
        if (houseTab)
            ASSERT_NO_FATAL_FAILURE(HouseReps("CLERK"));
        else
            ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
        TFWarehousesMenu& m = Menu();
        PostNovember();
        // Both periods are set on either tab, so an export finds November whichever of the two it
        // reads.
        ShowPeriod(m.ReportStartDateEdit, m.ReportEndDateEdit, m.ReportStartDate, m.ReportEndDate, QDate(2026, 11, 1),
                   QDate(2026, 11, 30));
        ShowPeriod(m.ReportWHStartDateEdit, m.ReportWHEndDateEdit, m.ReportWHStartDate, m.ReportWHEndDate,
                   QDate(2026, 11, 1), QDate(2026, 11, 30));
        const QString strip = Strip(m);
        ASSERT_TRUE(strip.contains(houseTab ? QStringLiteral("Warehouse Rep's") : QStringLiteral("MudCo Rep's")))
            << strip.toStdString();
        for (const auto& e : exports) {
            if (e.houseTab != houseTab) continue;
            SCOPED_TRACE(e.button);
            TextAsked.clear();
            TMessageBoxRecorder boxes(QStringLiteral("No"));
            m.RunReportButton(QLatin1String(e.button), nullptr);
            QStringList texts;
            for (const auto& c : boxes.Calls()) texts << c.Text;
            // An export without rows must give its own message and not merely stay silent. For the
            // others a save request is enough, and the messages are printed on failure because
            // they tell why no file came.
            if (e.empty)
                EXPECT_TRUE(texts.contains(QLatin1String(e.empty))) << texts.join(" | ").toStdString();
            else
                EXPECT_FALSE(TextAsked.isEmpty()) << texts.join(" | ").toStdString();
            // Checked after each export and not once at the end, so the trace names the button
            // that left the menu changed; later exports start from this same strip.
            EXPECT_EQ(strip.toStdString(), Strip(m).toStdString());
            EXPECT_FALSE(m.Tab_Columns->TabVisible());
        }
    }
}

TEST_F(ClerkRunTest, ASlashInAMudCompanyNameProposesNoFolder)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    // Changes the name in the login's memory alone. NORTHERN gives the part NOR in the proposed
    // name; this one has a slash among its first characters and must give AB.
    QVN_Login().CurrentMudName = QStringLiteral("A/B MUD");
    TFWarehousesMenu& m = Menu();
    m.RunReportButton(QStringLiteral("BtInventoryReconciliationToFile"), nullptr);
    ASSERT_EQ(1, TextAsked.size());
    const QString name = TextAsked.first().FileName;
    // Either kind of slash would turn the front of the name into a folder, and the file would then
    // be looked for in a folder that does not exist.
    EXPECT_FALSE(name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) << name.toStdString();
    EXPECT_TRUE(name.startsWith(QStringLiteral("MudInventory.NM.AB "))) << name.toStdString();
    EXPECT_TRUE(QFile::exists(Dir.filePath(name + QStringLiteral(".txt"))));
}

TEST_F(ClerkRunTest, ShowAllAndThePeriodsOwnCustomerListOfTheTruckReports)
{
    ASSERT_NO_FATAL_FAILURE(HouseReps("CLERK"));
    // The demo's van ticket posted, so the van lists have a site and a customer too.
    AsOwner(QStringLiteral("UPDATE TICKETS SET TICKET_TYPE = 'VT', POSTED = 'T', PRINTED = 'T', TICKET_ID = 'NV1000', "
                           "DATETIMECOMPLETED = '2026-11-12 10:00:00', SHIPTOSITE_UNIQUENUM = 202 WHERE "
                           "TICKET_UNIQUENUM = 1016"));
    TFWarehousesMenu& m = Menu();
    ShowPeriod(m.ReportWHStartDateEdit, m.ReportWHEndDateEdit, m.ReportWHStartDate, m.ReportWHEndDate, QDate(2020, 1, 1),
               QDate(2026, 12, 31));
    // The login is shared by the whole run. The guard puts the switch back even when an ASSERT
    // leaves the test early.
    QVN_Login().ForceLookup = true;
    const auto forced = qScopeGuard([] { QVN_Login().ForceLookup = false; });
    // Gives -1 for a grid without an open dataset, so that a closed list is not taken for an open
    // one that found nothing, which gives 0.
    auto rows = [](TwwDBGrid* g) {
        auto* d = dynamic_cast<TThinClientDataSet*>(g->DataSet());
        return d && d->Active() ? d->RecordCount() : -1;
    };
    const struct {
        const char* button;
        const char* grid;
        const char* lookup;
    } lists[] = {{"BTTTTicketServices", "DBGridTT", "ELookUpWellsitesTT"},
                 {"BTTTTicketSummaryPerCust", "DBGridCustomersTT", "ELookUpCustomersTT"},
                 {"BTVTTicketServices", "DBGridVT", "ELookUpWellsitesVT"},
                 {"BTVTTicketSummaryPerCust", "DBGridCustomersVT", "ELookUpCustomersVT"}};
    // For each list the count goes from all to 0 and back to all. The two ASSERTs on the way give
    // the last check its meaning: with no rows at first, or a lookup that filtered nothing, Show
    // All would pass without doing anything.
    for (const auto& l : lists) {
        SCOPED_TRACE(l.button);
        TMessageBoxRecorder boxes;
        m.RunReportButton(QLatin1String(l.button), nullptr);
        auto* grid = m.findChild<TwwDBGrid*>(QLatin1String(l.grid));
        auto* lookup = m.findChild<QLineEdit*>(QLatin1String(l.lookup));
        ASSERT_TRUE(grid && grid->isVisibleTo(&m) && lookup && lookup->isVisibleTo(&m));
        const int all = rows(grid);
        ASSERT_GT(all, 0);
        // The typed letters must replace what the lookup holds, not follow it.
        lookup->selectAll();
        QTest::keyClicks(lookup, QStringLiteral("ZZQ"));
        QCoreApplication::processEvents();
        ASSERT_EQ(0, rows(grid));
        QTest::mouseClick(m.BtHouseShowAll, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(all, rows(grid));
    }
    // The customer list is of the period it was filled for: a new date or the
    // warehouses box puts it away.
    auto* customers = m.findChild<TwwDBGrid*>(QStringLiteral("DBGridCustomersTT"));
    auto* customerLookup = m.findChild<QLineEdit*>(QStringLiteral("ELookUpCustomersTT"));
    ASSERT_TRUE(customers && customerLookup);
    m.RunReportButton(QStringLiteral("BTTTTicketSummaryPerCust"), nullptr);
    ASSERT_TRUE(customers->isVisibleTo(&m));
    // The wide period's end goes from Dec 31 to Dec 20, eleven days back: one Up and four Lefts.
    // It stays after the start, so the start does not move.
    ASSERT_NO_FATAL_FAILURE(PickInCalendar(m.ReportWHEndDateEdit, QDate(2026, 12, 20)));
    EXPECT_FALSE(customers->isVisibleTo(&m));
    EXPECT_FALSE(customerLookup->isVisibleTo(&m));
    // On a read-only archive the pick keeps the period and still puts the list away.
    m.RunReportButton(QStringLiteral("BTTTTicketSummaryPerCust"), nullptr);
    ASSERT_TRUE(customers->isVisibleTo(&m));
    {
        // The flag is global, so it is set inside a block of its own: the guard clears it at the
        // closing brace and the presses further down run on a live archive again.
        ArchiveReadOnly = true;
        const auto live = qScopeGuard([] { ArchiveReadOnly = false; });
        // The walk is long, from Jan 1, 2020 to Dec 1, 2026: 2526 days, so 360 Downs and 6 Rights.
        // The pick itself goes through in the calendar; it is the menu's period that must stay at
        // 2020.
        ASSERT_NO_FATAL_FAILURE(PickInCalendar(m.ReportWHStartDateEdit, QDate(2026, 12, 1)));
        EXPECT_FALSE(customers->isVisibleTo(&m));
        EXPECT_EQ(m.ReportWHStartDate, QDate(2020, 1, 1));
    }
    TMessageBoxRecorder boxes;
    m.RunReportButton(QStringLiteral("BTTTTicketSummaryPerCust"), nullptr);
    ASSERT_TRUE(customers->isVisibleTo(&m));
    // Another report's list takes its place, as with the menu's other lists.
    m.RunReportButton(QStringLiteral("BTTTDrivertServices"), nullptr);
    EXPECT_FALSE(customers->isVisibleTo(&m));
    EXPECT_FALSE(customerLookup->isVisibleTo(&m));
    m.RunReportButton(QStringLiteral("BTTTTicketSummaryPerCust"), nullptr);
    ASSERT_TRUE(customers->isVisibleTo(&m));
    // Clicked near the left edge, on the box itself. The middle of a wide check box can lie beyond
    // its caption, where a click does not count.
    QTest::mouseClick(m.CheckHouseAll, Qt::LeftButton, Qt::NoModifier, QPoint(5, m.CheckHouseAll->height() / 2));
    QCoreApplication::processEvents();
    EXPECT_FALSE(customers->isVisibleTo(&m));
    EXPECT_FALSE(customerLookup->isVisibleTo(&m));
}

TEST_F(ClerkRunTest, ACountOverAllWarehousesThatFindsNothingSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    TFWarehousesMenu& m = Menu();
    m.CheckMudAllWarehouses->setChecked(true);
    // A mud company without stock anywhere.
    QVN_Login().CurrentMudUniqueNum = 987654;
    TMessageBoxRecorder boxes;
    m.RunReportButton(QStringLiteral("BtInventoryReconciliationToFile"), nullptr);
    // The search must end with its message before a file name is asked for, and with that one
    // message alone.
    EXPECT_TRUE(TextAsked.isEmpty());
    ASSERT_EQ(1u, boxes.Calls().size());
    EXPECT_EQ(QStringLiteral("No products found in any of your warehouses"), boxes.Calls()[0].Text);
}

TEST_F(ClerkRunTest, TheDriverListSaysActiveOrLeft)
{
    ASSERT_NO_FATAL_FAILURE(HouseReps("CLERK"));
    // Driver 502 is marked as left and 501 is not touched, so the two must show different words.
    AsOwner(QStringLiteral("UPDATE DRIVERS SET DRIVER_STATUS = 'F' WHERE DRIVER_UNIQUENUM = 502"));
    AsOwner(QStringLiteral("UPDATE TICKETS SET DRIVER_UNIQUENUM = 501 WHERE TICKET_UNIQUENUM = 1001"));
    AsOwner(QStringLiteral("UPDATE TICKETS SET DRIVER_UNIQUENUM = 502 WHERE TICKET_UNIQUENUM = 1002"));
    TFWarehousesMenu& m = Menu();
    m.RunReportButton(QStringLiteral("BTTTDrivertServices"), nullptr);
    ASSERT_TRUE(m.DBGridDriversTT->isVisibleTo(&m));
    const struct {
        int driver;
        const char* shown;
    } cases[] = {{501, "Active"}, {502, "Left"}, {0, ""}};
    for (const auto& c : cases) {
        ASSERT_TRUE(m.ThinDriversTT.Locate(QStringLiteral("DRIVER_UNIQUENUM"), c.driver, {})) << c.driver;
        // DisplayText is what the grid shows; the stored value is still the letter. Driver 0
        // stands for tickets without a driver and must show neither word.
        EXPECT_EQ(QLatin1String(c.shown), m.ThinDriversTT.FieldByName(QStringLiteral("DRIVER_STATUS"))->DisplayText())
            << c.driver;
    }
}

TEST_F(ClerkRunTest, CloseBackToTheMudCompaniesShowsTheLookupOfAllRows)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    TFWarehousesMenu& m = Menu();
    QTest::mouseClick(m.BtClose, Qt::LeftButton);
    QCoreApplication::processEvents();
    // The close button must lead back to the company list and not out of the menu; a lookup of "*"
    // stands for all its rows.
    ASSERT_EQ(m.Tab_MudCompanies, m.PageControl->ActivePage());
    EXPECT_EQ(QStringLiteral("*"), m.ELookUpMudCompany->text());
}

namespace {

/// The report buttons' reports as a clerk prints them: a press, and where the press shows
/// a list to choose from, a row of it chosen and printed.
void PressAndChoose(TFWarehousesMenu& m, const QString& button, const QStringList& printed)
{
    // The list is a reference to the one the PDF capture adds to, so its size changes while the
    // button's work runs. CaptureToPdf must have been called before, or every press looks as if
    // nothing was printed.
    const qsizetype before = printed.size();
    m.RunReportButton(button, nullptr);
    if (printed.size() != before) return;
    // Goes to the first row of an open list that has one, and leaves a closed or empty one alone.
    auto first = [](TDataSet& d) {
        if (!d.Active() || d.IsEmpty()) return false;
        d.First();
        return true;
    };
    if (m.DBGridInventory->isVisibleTo(&m)) {
        m.ThinRepInventory.Locate(QStringLiteral("PROD_NAME"), QStringLiteral("BARITE"), {});
        // This grid keeps a selection of several rows; what was selected before is dropped, so
        // that the report is printed for BARITE alone.
        m.DBGridInventory->UnselectAll();
        m.DBGridInventory->SelectRecord();
        m.DBGridInventoryDblClick();
    } else if (m.DBGridWellsites->isVisibleTo(&m)) {
        // The demo's known site is preferred, and the first row stands in for it when it is not in
        // the list.
        if (!m.ThinWellsites.Locate(QStringLiteral("LSD"), QStringLiteral("04-12-051-25W4"), {})) first(m.ThinWellsites);
        m.DBGridWellsitesDblClick();
    } else if (m.DBGridHouseProductAll->isVisibleTo(&m)) {
        if (!m.ThinHouseProductAll.Locate(QStringLiteral("PROD_NAME"), QStringLiteral("BARITE"), {}))
            first(m.ThinHouseProductAll);
        m.DBGridHouseProductAllDblClick();
    } else if (auto* tt = m.findChild<QWidget*>(QStringLiteral("DBGridTT")); tt && tt->isVisibleTo(&m)) {
        m.DBGridTTDblClick();
    } else if (auto* vt = m.findChild<QWidget*>(QStringLiteral("DBGridVT")); vt && vt->isVisibleTo(&m)) {
        m.DBGridVTDblClick();
    } else if (m.DBGridDriversTT->isVisibleTo(&m)) {
        m.DBGridDriversTTDblClick();
    } else if (m.DBGridTanks && m.DBGridTanks->isVisibleTo(&m)) {
        first(m.ThinTanks);
        m.DBGridTanksDblClick();
    }
}

}  // namespace

TEST_F(ClerkRunTest, EveryReportOfTheMenuPrintsWithNothingOverlappingOrOffThePage)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    PostNovember();
    // An adjustment posted, a void and a ticket started in the period and not posted.
    AsOwner(QStringLiteral("UPDATE TICKETS SET TICKET_TYPE = 'AT', POSTED = 'T', TICKET_ID = 'AT-1012', "
                           "DATETIMECOMPLETED = '2026-11-30 10:00:00' WHERE TICKET_UNIQUENUM = 1012"));
    AsOwner(QStringLiteral("UPDATE TICKETS SET TICKET_TYPE = 'DT', VOID = 'T', TICKET_ID = 'DT-1002', "
                           "DATETIMECOMPLETED = '2026-11-10 10:00:00' WHERE TICKET_UNIQUENUM = 1002"));
    AsOwner(QStringLiteral("UPDATE TICKETS SET TICKET_TYPE = 'FT', TICKET_ID = 'FT-1008' WHERE TICKET_UNIQUENUM = 1008"));
    // Stores each kind under its own entry, Ticket_Summary_DT as DT and so on, so the ticket
    // summary does not leave a kind out.
    for (const char* kind : {"DT", "ST", "CT", "MR", "AT", "FT", "PR", "TT"})
        WriteRegistryString(QStringLiteral("Ticket_Summary_") + QLatin1String(kind), QLatin1String(kind));
    QVN_Login().ForceLookup = true;
    const auto forced = qScopeGuard([] { QVN_Login().ForceLookup = false; });
    CaptureToPdf();
    TFWarehousesMenu& m = Menu();
    const struct {
        bool house;  // on Warehouse Rep's, else on MudCo Rep's
        const char* button;
    } reports[] = {
        {false, "BtMonthlyReportOfSelectedProduct"},
        {false, "BtMonthlyProductReportOfAllProducts"},
        {false, "BtMonthlyProductReportOfAllProductsToExcel"},
        {false, "BtTrackAProductReport"},
        {false, "BtTicketsStartedBeforeAndPostedPastEndDate"},
        {false, "BtTicketsStartedBeforeAndPostedPastEndDateForSelectedProduct"},
        {false, "BtUnpostedTicketsbetweenStartandEnddate"},
        {false, "BtTicketsUsedInMonthlyReport"},
        {false, "BTInTransitProductReport"},
        {false, "BtMoved"},
        {false, "BtMovedProductAllProductWarehouses"},
        {false, "BtNonMoving"},
        {false, "BtProductAllDetail"},
        {false, "BtProductAllShort"},
        {false, "BtProductDangerShort"},
        {false, "BtInventoryReconciliation"},
        {false, "BtInventoryReconciliationLocation"},
        {false, "BtWarehouseToWarehouseReport"},
        {false, "BtHouseProductList"},
        {false, "BTMudCoDangerousGoods"},
        {false, "BtShortWellsitesProductSummary"},
        {false, "BtWellsitesProductSummary"},
        {false, "BtWellsiteTicketSummary"},
        {false, "BTWellsiteEndDelivery"},
        {false, "BTWellsite_DT_CT_FT_Summary"},
        {false, "BtProdQtyDeliveredToWellsites"},
        {false, "BtTicketSummary"},
        {false, "BtMRSummary"},
        {false, "BtVoidReport"},
        {false, "BtAdjustReport"},
        {false, "BtRigReport"},
        {false, "BtRigReport2"},
        {false, "BtRigReport21"},
        {false, "BTOpenJobs"},
        {false, "BTTankProductSummary"},
        {true, "BtSiteReportOfAllProducts"},
        {true, "BtSiteReportOfAllProductsOfSelectedProduct"},
        {true, "BtHistoryOfSelectedProduct"},
        {true, "BtPrintDangerousGoodsReport"},
        {true, "BTPrintActiveSitesReport"},
        {true, "BtPrintActiveSitesReportwithEngineerInfo"},
        {true, "BTWhouseOpenJobs"},
        {true, "BTOilCoSitesReport"},
        {true, "BtMovedWeightsReport"},
        {true, "BtTicketCheck"},
        {true, "BTTTTicketServices"},
        {true, "BTTTServiceSummary"},
        {true, "BTVTTicketServices"},
        {true, "BTVTServiceSummary"},
        {true, "BTTTDrivertServices"},
        {true, "BTTTDriverServiceSummary"},
    };
    ShowPeriod(m.ReportStartDateEdit, m.ReportEndDateEdit, m.ReportStartDate, m.ReportEndDate, QDate(2026, 11, 1),
               QDate(2026, 11, 30));
    ShowPeriod(m.ReportWHStartDateEdit, m.ReportWHEndDateEdit, m.ReportWHStartDate, m.ReportWHEndDate, QDate(2020, 1, 1),
               QDate(2026, 12, 31));
    // With the options dialog passed over, the summary goes on with the options stored above.
    // TearDown does not reset this hook, so the guard puts the real dialog back.
    TicketSummaryDialogShow() = [](TFTicket_Summary_Options&) {};
    const auto dialog = qScopeGuard([] { TicketSummaryDialogShow() = [](TFTicket_Summary_Options& d) { d.exec(); }; });
    QStringList missing;
    for (const auto& r : reports) {
        SCOPED_TRACE(r.button);
        // Buttons the logged-in user does not get are skipped, so they do not count as reports
        // that failed to print.
        if (SuperuserOnlyButton(r.button)) continue;
        TTabSheet* tab = r.house ? m.Tab_WarehouseReports : m.Tab_MudCompanyReports;
        if (m.PageControl->ActivePage() != tab) {
            // Changing the page here does not stand in for the menu's change handler, so it is
            // called by hand as a click on the tab would.
            m.PageControl->SetActivePage(tab);
            m.PageControlChange();
        }
        // Puts away the list of the report before. PressAndChoose takes the first visible grid it
        // knows, so one left over would be chosen from for the wrong report.
        m.ResetView();
        // Tickets made since the end of the period: the period ends before the demo's.
        m.ReportWHEndDate = QLatin1String(r.button) == QLatin1String("BtTicketCheck") ? QDate(2026, 11, 1) : QDate(2026, 12, 31);
        const qsizetype before = PrintedFiles.size();
        TMessageBoxRecorder boxes;
        PressAndChoose(m, QLatin1String(r.button), PrintedFiles);
        // Nothing printed is not yet a failure: the button is noted together with what the message
        // boxes said, and the list after the loop decides whether that was expected.
        if (PrintedFiles.size() == before) {
            QStringList said;
            for (const auto& b : boxes.Calls()) said << b.Text;
            missing << QLatin1String(r.button) + QStringLiteral(": ") + said.join(QStringLiteral(" / "));
            continue;
        }
        // One press may print more than one file, so all those added since the press are looked
        // at.
        for (qsizetype i = before; i < PrintedFiles.size(); ++i)
            for (const QString& f : PdfLayoutFaults(PrintedFiles[i])) ADD_FAILURE() << f.toStdString();
    }
    // The demo's period holds nothing for these: they are looked at elsewhere.
    const QStringList nothing{QStringLiteral("BtUnpostedTicketsbetweenStartandEnddate"),
                              QStringLiteral("BTInTransitProductReport"),
                              QStringLiteral("BtWarehouseToWarehouseReport"),
                              QStringLiteral("BTTankProductSummary"),
                              QStringLiteral("BTTTTicketServices"),
                              QStringLiteral("BTTTServiceSummary"),
                              QStringLiteral("BTVTTicketServices"),
                              QStringLiteral("BTVTServiceSummary")};
    // The part before the first colon is the button's name; what follows is its messages. A button
    // on the list above may print nothing, but it does no harm if it prints.
    for (const QString& line : missing)
        EXPECT_TRUE(nothing.contains(line.section(u':', 0, 0))) << line.toStdString();
}

// Every list the menu's tabs show, at the menu's own size and the usual zooms: titles and
// values read whole and, but for the wide tool lists, nothing to scroll sideways.
TEST_F(ClerkRunTest, EveryListOfTheMenuReadsWholeAtEachZoom)
{
    const struct {
        bool house;
        const char* button;  // nullptr: the tab as it opens
        const char* lookup;  // an edit typed into after the press
    } lists[] = {
        {false, nullptr, nullptr},
        {false, "BtTrackAProductReport", nullptr},
        {false, "BtProductUsage", nullptr},
        {false, "BtWellsitesProductSummary", nullptr},
        {false, "BTTankProductSummary", nullptr},
        {true, nullptr, nullptr},
        {true, "BtSiteReportOfAllProductsOfSelectedProduct", nullptr},
        {true, "BTTTTicketServices", nullptr},
        {true, "BTVTTicketServices", nullptr},
        {true, "BTTTDrivertServices", nullptr},
        {true, "BTTTTicketSummaryPerCust", nullptr},
        {true, "BTVTTicketSummaryPerCust", nullptr},
        {true, "BTSearchTicketsForaLot", "ELookUpLotSearch"},
        {true, "BTDisplayTicketAuditTrail", nullptr},
        {true, "BtShowProductsAtZeroOrLessQtys", nullptr},
        {true, "BtImBalance", nullptr},
        {true, "BtOrphan", nullptr},
        {true, "BtUndelete", nullptr},
    };
    // Lists of more columns than a window holds: each column still reads whole.
    const QStringList wide{QStringLiteral("DBGridIMBalance"), QStringLiteral("DBGridOrphan"),
                           QStringLiteral("DBGridUndelete")};
    const int was = ScreenZoom;
    // Holds the old zoom by value, so it is put back however the test ends, also after a failed
    // ASSERT in the middle of a round.
    const auto zoomBack = qScopeGuard([was] { ScreenZoom = was; });
    QVN_Login().ForceLookup = true;
    const auto forced = qScopeGuard([] { QVN_Login().ForceLookup = false; });
    for (int zoom : {100, 110}) {
        SCOPED_TRACE(zoom);
        // Set before the menu is opened, so that its windows are built at this zoom. The LogOff at
        // the end of the round makes the next one build them again.
        ScreenZoom = zoom;
        ASSERT_NO_FATAL_FAILURE(MudCoReps("ADMIN"));
        // The tables keep these rows for the second round. The audit line has a fixed number,
        // 990001, so it goes in once only.
        if (zoom == 100) {
            PostNovember();
            AsOwner(
                QStringLiteral("UPDATE WAREHOUSES SET TT_REQUIRED = 'T', VT_REQUIRED = 'T' WHERE HOUSE_UNIQUENUM = 1"));
            // An audit line of a completed ticket and a lot on a line of each warehouse.
            AsOwner(QStringLiteral(
                "INSERT INTO TICKETSAUDIT (AUDIT_UNIQUENUM, TICKET_UNIQUENUM, TICKET_ID, HOUSE_UNIQUENUM, AUDIT_DATETIME, "
                "AUDIT_ACTION, AUDIT_USER_UNIQUENUM, DATETIMECOMPLETED) SELECT 990001, 1001, 'DT-1001', 1, "
                "'2026-10-01 10:15:00', 'POSTED', USER_UNIQUENUM, '2026-10-01 10:15:00' FROM USERS WHERE USER_NAME = 'CLERK'"));
            AsOwner(QStringLiteral("UPDATE TICKETITEMS SET LOTS = 'LOT 4711-A'"));
        }
        TFWarehousesMenu& m = Menu();
        ShowPeriod(m.ReportStartDateEdit, m.ReportEndDateEdit, m.ReportStartDate, m.ReportEndDate, QDate(2026, 11, 1),
                   QDate(2026, 11, 30));
        ShowPeriod(m.ReportWHStartDateEdit, m.ReportWHEndDateEdit, m.ReportWHStartDate, m.ReportWHEndDate,
                   QDate(2020, 1, 1), QDate(2026, 12, 31));
        QStringList cut, sideways;
        // Looks at the menu as it stands now and notes under the given name what is cut and what
        // scrolls. Nothing fails here; the findings of a whole zoom are reported together at the
        // end of the round.
        auto look = [&](const QString& where) {
            // A new layout can call for further ones, so the events are worked off several times
            // before anything is measured.
            for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
            for (const QString& t : CutTexts(&m) + CutCellTexts(&m)) cut << where + QStringLiteral(": ") + t;
            // A scroll bar with a maximum above 0 means that the columns are wider than the grid.
            // The wide lists are let off this check alone; their cells are still looked at for cut
            // texts above.
            for (const TwwDBGrid* g : m.findChildren<TwwDBGrid*>())
                if (g->isVisibleTo(&m) && !wide.contains(g->objectName()) && g->horizontalScrollBar()->maximum() > 0)
                    sideways << where + QStringLiteral(": ") + g->objectName();
        };
        m.PageControl->SetActivePage(m.Tab_Warehouses);
        m.PageControlChange();
        look(QStringLiteral("Warehouses"));
        m.PageControl->SetActivePage(m.Tab_MudCompanies);
        m.PageControlChange();
        look(QStringLiteral("Mud Co's"));
        // The linked warehouses' rows too: their names are the longest.
        m.CheckHouseAll->setChecked(true);
        for (const auto& l : lists) {
            TTabSheet* tab = l.house ? m.Tab_WarehouseReports : m.Tab_MudCompanyReports;
            if (m.PageControl->ActivePage() != tab) {
                m.PageControl->SetActivePage(tab);
                m.PageControlChange();
            }
            if (SuperuserOnlyButton(l.button)) continue;
            m.ResetView();
            if (l.button) {
                // Lives for the press alone: it is gone before the menu is measured.
                TMessageBoxRecorder boxes(QStringLiteral("&No"));
                m.RunReportButton(QLatin1String(l.button), nullptr);
            }
            if (l.lookup) {
                auto* edit = m.findChild<QLineEdit*>(QLatin1String(l.lookup));
                ASSERT_TRUE(edit) << l.lookup;
                // The lot search opens without a text to search for; the star fills it, so that
                // there are rows to measure.
                QTest::keyClicks(edit, QStringLiteral("*"));
            }
            look(QLatin1String(l.button ? l.button : l.house ? "Warehouse Rep's" : "MudCo Rep's"));
        }
        cut.removeDuplicates();
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("\n")).toStdString();
        EXPECT_TRUE(sideways.isEmpty()) << sideways.join(QStringLiteral(" | ")).toStdString();
        LogOff();
    }
}

TEST_F(ClerkRunTest, TheSelectionCountsEveryRowTheLookupFound)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    TFWarehousesMenu& m = Menu();
    // Fetches packet by packet until the server has nothing left and gives the full count. A fetch
    // that brings no new row ends the loop too, so a cursor that stays open cannot keep it running
    // for ever.
    auto everyRow = [](TThinClientDataSet& d) {
        while (d.ServerCursor() > 0) {
            const int before = d.RecordCount();
            d.FetchNextPacket();
            if (d.RecordCount() == before) break;
        }
        return d.RecordCount();
    };
    const struct {
        const char* button;
        // A pointer to a member names the dataset in the table; it is bound to the menu at hand
        // with m.*l.data.
        TThinClientDataSet TFWarehousesMenu::*data;
        const char* found;
    } lists[] = {{"BtMonthlyReportOfSelectedProduct", &TFWarehousesMenu::ThinRepInventory, " Products found"},
                 {"BtWellsitesProductSummary", &TFWarehousesMenu::ThinWellsites, " Wellsites found"}};
    for (const auto& l : lists) {
        SCOPED_TRACE(l.button);
        m.ResetView();
        TMessageBoxRecorder boxes;
        m.RunReportButton(QLatin1String(l.button), nullptr);
        // The caption is read before the rest of the rows are fetched, so it shows what the clerk
        // saw right after the press and cannot profit from the fetching below.
        const QString shown = m.LbSelection_Status->text();
        const int all = everyRow(m.*l.data);
        EXPECT_EQ((QString::number(all) + QLatin1String(l.found)).toStdString(), shown.toStdString());
    }
    // The products are more than one packet of the list.
    m.ResetView();
    m.RunReportButton(QStringLiteral("BtMonthlyReportOfSelectedProduct"), nullptr);
    // Keeps the test meaningful: if the products fitted into one packet, a caption that counted
    // just the first packet would be right as well.
    EXPECT_GT(m.ThinRepInventory.RecordCount(), m.ThinRepInventory.RowsToReturn);
}

TEST_F(ClerkRunTest, AMonthlyReportProductsTotalsKeepItsLastTicketLine)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    PostNovember();
    CaptureToPdf();
    TFWarehousesMenu& m = Menu();
    ShowPeriod(m.ReportStartDateEdit, m.ReportEndDateEdit, m.ReportStartDate, m.ReportEndDate, QDate(2026, 11, 1),
               QDate(2026, 11, 30));
    // A reference into the shared login, so each assignment in the loop reaches the next report
    // directly; the guard puts the first value back.
    double& margin = QVN_Login().TopMargin;
    const double top = margin;
    const auto restore = qScopeGuard([&] { margin = top; });
    // A top margin of every size moves the page's end past every line of the report.
    int footers = 0;
    // The margin goes from 0 to 2.95 in steps of 0.05, so the page break falls a little higher in
    // the report each time and meets a totals line sooner or later.
    for (int step = 0; step < 60; ++step) {
        margin = 0.05 * step;
        SCOPED_TRACE(margin);
        TMessageBoxRecorder boxes;
        m.RunReportButton(QStringLiteral("BtMonthlyProductReportOfAllProducts"), nullptr);
        // One PDF for each step; if one were missing, back() would give the previous margin's
        // pages once more.
        ASSERT_EQ(step + 1, PrintedFiles.size());
        // A totals line ("Balance on:") has a ticket line's date ("03-Nov-26") above it on its page.
        static const QRegularExpression rowDate(QStringLiteral("^\\d\\d-[A-Z][a-z]{2}-\\d\\d$"));
        const QList<PdfWord> words = PdfWords(PrintedFiles.back());
        for (const PdfWord& w : words) {
            // "Balance" alone may also be part of a caption. It counts as a totals line when "on:"
            // stands on the same page with its top less than 1 away.
            if (w.Text != QLatin1String("Balance") ||
                !std::ranges::any_of(words, [&](const PdfWord& x) {
                    return x.Page == w.Page && x.Text == QLatin1String("on:") && qAbs(x.Box.top() - w.Box.top()) < 1;
                }))
                continue;
            ++footers;
            // The date must be higher up on the same page; a ticket line at the foot of the page
            // before does not help a reader of this one.
            EXPECT_TRUE(std::ranges::any_of(words, [&](const PdfWord& x) {
                return x.Page == w.Page && x.Box.top() < w.Box.top() && rowDate.match(x.Text).hasMatch();
            })) << "totals alone at the top of page " << w.Page;
        }
    }
    // On average more than one totals line for each of the 60 margins. Without it the test would
    // pass if no such line were ever found.
    EXPECT_GT(footers, 60);
}

TEST_F(ClerkRunTest, TheTicketSummaryIsOrderedByTheIssueOrThePostingDateNeverBothOrNeither)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    PostNovember();
    CaptureToPdf();
    TFWarehousesMenu& m = Menu();
    ShowPeriod(m.ReportStartDateEdit, m.ReportEndDateEdit, m.ReportStartDate, m.ReportEndDate, QDate(2026, 11, 1),
               QDate(2026, 11, 30));
    using Input = std::function<void(TFTicket_Summary_Options&)>;
    // Takes the box as a pointer to a member, because the table of inputs is built before there is
    // a dialog; the dialog is given when the input is played.
    auto click = [](TwwCheckBox* TFTicket_Summary_Options::*box) {
        return Input([box](TFTicket_Summary_Options& d) { WidgetInput::Click(d.*box, QPoint(6, (d.*box)->height() / 2)); });
    };
    auto space = [](TwwCheckBox* TFTicket_Summary_Options::*box) {
        return Input([box](TFTicket_Summary_Options& d) {
            WidgetInput::Focus(d.*box);
            QTest::keyClick(d.*box, Qt::Key_Space);
        });
    };
    auto dbl = [](TwwCheckBox* TFTicket_Summary_Options::*box) {
        return Input([box](TFTicket_Summary_Options& d) {
            const QPoint at(6, (d.*box)->height() / 2);
            QTest::mouseClick(d.*box, Qt::LeftButton, {}, at);
            QTest::mouseDClick(d.*box, Qt::LeftButton, {}, at);
        });
    };
    const auto issued = &TFTicket_Summary_Options::Ticket_Summary_Issued;
    const auto posted = &TFTicket_Summary_Options::Ticket_Summary_Posted;
    // The two boxes behave as one choice: ticking one takes the tick from the other, and a second
    // click or Space on the ticked one leaves it ticked.
    const struct {
        const char* what;
        std::vector<Input> inputs;
        bool byPosting;
    } cases[] = {
        {"Posted clicked", {click(posted)}, true},
        {"Posted clicked twice", {click(posted), click(posted)}, true},
        {"Issued clicked when ticked", {click(issued)}, false},
        {"Posted then Issued", {click(posted), click(issued)}, false},
        {"Space on Posted", {space(posted)}, true},
        {"Space on Posted twice", {space(posted), space(posted)}, true},
        {"Posted double clicked", {dbl(posted)}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same stored order, 0 for the issue date, so the choice saved
        // by the case before does not carry over.
        WriteRegistryString(QStringLiteral("Ticket_Summary_OrderBy"), QStringLiteral("0"));
        // The checks in the hook run only if the dialog is asked for; this tells a dialog that
        // never came from one whose checks passed.
        bool shown = false;
        // Shown with show() and not exec(), so the inputs can be played here without a waiting
        // loop; BtContinue then accepts the options. The hook holds references to this round's
        // variables, so it must not be called after the round.
        TicketSummaryDialogShow() = [&](TFTicket_Summary_Options& d) {
            d.show();
            QCoreApplication::processEvents();
            for (const Input& in : c.inputs) in(d);
            shown = true;
            // Unequal means that exactly one of the two is ticked; both or none would fail.
            EXPECT_NE(d.Ticket_Summary_Issued->isChecked(), d.Ticket_Summary_Posted->isChecked());
            EXPECT_EQ(c.byPosting, d.Ticket_Summary_Posted->isChecked());
            d.BtContinue->Click();
        };
        TMessageBoxRecorder boxes;
        m.RunReportButton(QStringLiteral("BtTicketSummary"), nullptr);
        EXPECT_TRUE(shown);
        EXPECT_EQ(c.byPosting ? QStringLiteral("1") : QStringLiteral("0"), ReadRegistryString(QStringLiteral("Ticket_Summary_OrderBy")));
    }
    // Puts the real dialog back, since the last hook refers to variables that are gone. The loop
    // has no fatal check that could leave before this line; with one added, this would have to
    // become a guard.
    TicketSummaryDialogShow() = [](TFTicket_Summary_Options& d) { d.exec(); };
}

namespace {

/// The words of a line (within a point of y) of one page, left to right.
QList<PdfWord> LineOf(const QList<PdfWord>& words, const PdfWord& on)
{
    // The centres are compared, not the tops, so words of different sizes on one line stay
    // together: centres at 100 and 101.5 are one line, at 100 and 102 they are two. The word asked
    // for is in the result as well.
    QList<PdfWord> line;
    for (const PdfWord& w : words)
        if (w.Page == on.Page && qAbs(w.Box.center().y() - on.Box.center().y()) < 2) line << w;
    std::ranges::sort(line, [](const PdfWord& a, const PdfWord& b) { return a.Box.left() < b.Box.left(); });
    return line;
}

/// The room between a word and the next one to its right on its line; a page's width when none.
double RoomRightOf(const QList<PdfWord>& words, const PdfWord& w)
{
    for (const PdfWord& x : LineOf(words, w))
        if (x.Box.left() > w.Box.left() + 0.5) return x.Box.left() - w.Box.right();
    return 1000;
}

}  // namespace

TEST_F(ClerkRunTest, CaptionsAndFiguresOfTheDangerousGoodsAndNonMovingReportsStandApart)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
    PostNovember();
    CaptureToPdf();
    TFWarehousesMenu& m = Menu();
    TMessageBoxRecorder boxes;
    m.RunReportButton(QStringLiteral("BtNonMoving"), nullptr);
    m.PageControl->SetActivePage(m.Tab_WarehouseReports);
    m.PageControlChange();
    m.RunReportButton(QStringLiteral("BtPrintDangerousGoodsReport"), nullptr);
    // Exactly two files, since the reports are told apart by their place in the list: the
    // non-moving one first, dangerous goods second.
    ASSERT_EQ(2, PrintedFiles.size());
    const QList<PdfWord> moving = PdfWords(PrintedFiles[0]), danger = PdfWords(PrintedFiles[1]);
    // Gives an empty word when the text is not on any page, so each caller checks for that before
    // it measures; an empty box would measure as nonsense.
    auto first = [](const QList<PdfWord>& words, const char* text) {
        for (const PdfWord& w : words)
            if (w.Text == QLatin1String(text)) return w;
        return PdfWord{};
    };
    // Each quantity caption's second word ends its caption: the next caption is well apart.
    for (const char* word : {"ALLOCATED", "ONRETURN", "ONHAND"}) {
        const PdfWord w = first(moving, word);
        ASSERT_FALSE(w.Text.isEmpty()) << word;
        EXPECT_GE(RoomRightOf(moving, w), 6) << word << " runs into the next caption";
    }
    // The unit weight caption is as large as PRIM CLASS; a product's weight keeps clear of its class.
    const PdfWord unit = first(danger, "UNIT"), prim = first(danger, "PRIM");
    ASSERT_FALSE(unit.Text.isEmpty() || prim.Text.isEmpty());
    // The boxes' heights stand for the type size, with half a point left for rounding.
    EXPECT_GE(unit.Box.height(), prim.Box.height() - 0.5);
    int weights = 0;
    static const QRegularExpression weight(QStringLiteral("^\\d+\\.\\d\\d$"));
    for (const PdfWord& w : danger) {
        // Takes figures with two decimals, such as 12.50, that start below the PRIM caption, so
        // that numbers in the page's head are not taken for weights. The heights run down the
        // page.
        if (!weight.match(w.Text).hasMatch() || w.Box.top() < prim.Box.bottom()) continue;
        ++weights;
        EXPECT_GE(RoomRightOf(danger, w), 6) << w.Text.toStdString() << " touches its class";
    }
    // Without a single weight found the loop above would have checked nothing.
    EXPECT_GT(weights, 0);
    for (const QString& f : PrintedFiles)
        for (const QString& fault : PdfLayoutFaults(f)) ADD_FAILURE() << fault.toStdString();
}
