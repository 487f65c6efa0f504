// The reports and exports run as a clerk runs them: dates picked in the calendars, the
// report printed to PDF and read back, the text files against the reports of the same
// period, and the menu as it stands after an export.

#include "ExportsFixture.h"

#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "app/UsFormats.h"
#include "exports/TextFileExport.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/report/Report.h"

#include <QCalendarWidget>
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
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(edit->width() - 6, edit->height() / 2));
    QCoreApplication::processEvents();
    QCalendarWidget* calendar = edit->calendarWidget();
    ASSERT_TRUE(calendar->isVisible()) << edit->objectName().toStdString();
    auto* view = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(view, nullptr);
    qint64 days = calendar->selectedDate().daysTo(day);
    for (; days >= 7; days -= 7) QTest::keyClick(view, Qt::Key_Down);
    for (; days <= -7; days += 7) QTest::keyClick(view, Qt::Key_Up);
    for (; days > 0; --days) QTest::keyClick(view, Qt::Key_Right);
    for (; days < 0; ++days) QTest::keyClick(view, Qt::Key_Left);
    ASSERT_EQ(day, calendar->selectedDate());
    QTest::keyClick(view, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_FALSE(calendar->isVisible());
}

}  // namespace

class ClerkRunTest : public ExportsFixture {
protected:
    void TearDown() override
    {
        TppReport::PreviewFactory() = nullptr;
        TextSaveDialog() = nullptr;
        ColumnsChooserHook() = nullptr;
        ExportsFixture::TearDown();
    }
    /// Posts the demo's receipt 1009 (Nov 1), delivery 1001 (Nov 3) and credit 1006 (Nov 25).
    void PostNovember()
    {
        ExecSQLAndCommit(QStringLiteral("UPDATE TICKETS SET TICKET_TYPE = 'MR', POSTED = 'T', TICKET_ID = 'MR-1009', "
                                        "DATETIMECOMPLETED = '2026-11-01 10:00:00' WHERE TICKET_UNIQUENUM = 1009"));
        ExecSQLAndCommit(QStringLiteral("UPDATE TICKETS SET TICKET_TYPE = 'DT', POSTED = 'T', TICKET_ID = 'DT-1001', "
                                        "DATETIMECOMPLETED = '2026-11-03 10:00:00' WHERE TICKET_UNIQUENUM = 1001"));
        ExecSQLAndCommit(QStringLiteral("UPDATE TICKETS SET TICKET_TYPE = 'CT', POSTED = 'T', TICKET_ID = 'CT-1006', "
                                        "DATETIMECOMPLETED = '2026-11-25 10:00:00' WHERE TICKET_UNIQUENUM = 1006"));
    }
    /// Reports previewed meanwhile go to PDF files; their page texts are kept.
    void CaptureToPdf()
    {
        TppReport::PreviewFactory() = [this](TppReport* r) {
            const QString path = Dir.path() + QStringLiteral("/report%1.pdf").arg(Printed.size());
            r->PrintToPdf(path);
            Printed << qvn::pdf::PdfPageTexts(path).join(QLatin1Char('\n')).simplified();
        };
    }
    /// Both pickers and the period in use set to [start, end], as the menu shows a stored period.
    static void ShowPeriod(QDateEdit* s, QDateEdit* e, QDate& start, QDate& end, QDate from, QDate to)
    {
        const QSignalBlocker b1(s), b2(e);
        s->setDate(from);
        e->setDate(to);
        start = from;
        end = to;
    }
    QStringList Printed;
};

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
        EXPECT_EQ(UsDateText(c.wantStart), ReadRegistryString(QStringLiteral("ReportStartDate")));
        EXPECT_EQ(UsDateText(c.wantEnd), ReadRegistryString(QStringLiteral("ReportEndDate")));
        const qsizetype before = Printed.size();
        TMessageBoxRecorder boxes;
        m.RunReportButton(QStringLiteral("BtMonthlyProductReportOfAllProducts"), nullptr);
        ASSERT_EQ(before + 1, Printed.size());
        EXPECT_TRUE(Printed.back().contains(QLatin1String(c.title))) << Printed.back().toStdString();
        EXPECT_TRUE(Printed.back().contains(QLatin1String(c.has))) << Printed.back().toStdString();
        if (*c.hasNot) EXPECT_FALSE(Printed.back().contains(QLatin1String(c.hasNot))) << Printed.back().toStdString();
    }
}

TEST_F(ClerkRunTest, APickInAWarehouseReportCalendarIsKeptAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(HouseReps("CLERK"));
    TFWarehousesMenu& m = Menu();
    ShowPeriod(m.ReportWHStartDateEdit, m.ReportWHEndDateEdit, m.ReportWHStartDate, m.ReportWHEndDate,
               QDate(2026, 12, 1), QDate(2026, 12, 15));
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
