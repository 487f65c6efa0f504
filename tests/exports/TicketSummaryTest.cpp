// The ticket summary workbook from the menu's button on a few tickets of its own: the break
// date groups with their open separator rows, the posted and void marks, the warehouse the
// user may see, and "Nothing to Print".

#include "ExportsFixture.h"

#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/Session.h"
#include "exports/ExcelTicketSummary.h"
#include "menu/TicketSummaryOptions.h"
#include "platform/ui/ColorSpeedButton.h"

#include <QCheckBox>

using namespace qvn::xlsx;

namespace {

// Drives the ticket summary report through the menu button and reads the saved workbook back cell
// by cell. A test logs in, inserts its tickets as the database owner, stores the option settings,
// replaces the dialog hook and puts the target path in Answer, all before Run presses the button.
// The prompts for a file name then stand in Asked, and TXlsxReader opens the result. The row
// arithmetic of TBreakDateRows has its own test without menu or database. Serial gives the number
// a date cell must hold, the days since 1899-12-30: 2024-01-10 becomes 45301.
double Serial(const QDate& d) { return double(QDate(1899, 12, 30).daysTo(d)); }

}  // namespace

class TicketSummaryTest : public ExportsFixture {
protected:
    void TearDown() override
    {
        // The hook outlives the test object, and one test installs a lambda that refers to its own
        // local counter. Putting the modal default back keeps a later test from calling into a
        // dead stack frame.
        TicketSummaryOptionsShow() = [](TFTicket_Summary_Options& d) { d.exec(); };
        ExportsFixture::TearDown();
    }
    /// Four tickets of NORTHERN MUD LTD early in 2024: two issued on one day (the second
    /// posted two days later and voided), a credit a month on, and one at the other warehouse.
    void AddTickets()
    {
        // Each string fills the first eleven columns of the insert below, from the ticket number
        // to the void flag; the loop adds the three values the tickets share. The customer
        // starting with an equals sign is there to show that such a name arrives in the sheet as
        // text and not as a formula.
        const char* rows[] = {
            "5001, 'DT', 'T', 1, 20, 'BOREAL OIL CORP', 201, '2024-01-10', 'DT-5001', '2024-01-10 09:00:00', 'F'",
            "5002, 'DT', 'F', 1, 21, '=ASPEN ENERGY LTD', 202, '2024-01-10', 'DT-5002', '2024-01-12 09:00:00', 'T'",
            "5003, 'CT', 'T', 1, 20, 'BOREAL OIL CORP', 201, '2024-02-01', 'CT-5003', '2024-02-01 10:00:00', 'F'",
            "5004, 'DT', 'T', 2, 20, 'BOREAL OIL CORP', 201, '2024-02-01', 'DT-5004', '2024-02-01 11:00:00', 'F'",
        };
        for (const char* r : rows)
            AsOwner(QStringLiteral("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, PRINTED, HOUSE_UNIQUENUM, "
                                   "CUST_UNIQUENUM, CUST_NAME, SHIPTOSITE_UNIQUENUM, ISSUEDATE, TICKET_ID, "
                                   "DATETIMECOMPLETED, VOID, POSTED, MUD_UNIQUENUM, MUD_NAME) VALUES (") +
                    QLatin1String(r) + QStringLiteral(", 'T', 10, 'NORTHERN MUD LTD')"));
    }
    /// The options as the dialog would leave them: issue date, DT and CT, all tickets.
    static void StoreOptions(const QStringList& kinds, bool voided = false)
    {
        // Order "0" is the one the workbook's heading calls "Date Issued". The void setting is "T"
        // for voided tickets alone and "%" for no restriction.
        WriteRegistryString(QStringLiteral("Ticket_Summary_OrderBy"), QStringLiteral("0"));
        WriteRegistryString(QStringLiteral("Ticket_Summary_Voided"), voided ? QStringLiteral("T") : QStringLiteral("%"));
        // All eight families are written, the unwanted ones cleared, so a second call within a
        // test leaves nothing of the first selection behind.
        for (const char* k : {"DT", "ST", "CT", "MR", "AT", "FT", "PR", "TT"})
            WriteRegistryString(QStringLiteral("Ticket_Summary_") + QLatin1String(k),
                                kinds.contains(QLatin1String(k)) ? QLatin1String(k) : QString());
    }
    void Run()
    {
        // Goes by the button's name through the menu's own dispatcher, so the checks made there,
        // such as refusing while a report is in progress, are part of what is tested.
        Menu().RunReportButton(QStringLiteral("BtTicketSummaryExcel"), nullptr);
    }
};

TEST(TicketSummaryGroups, BreakDatesLeaveOneEmptyRowBetweenGroups)
{
    struct Case {
        QStringList breakDates;
        QList<int> rows;
    };
    // Rows start at 6, under the headers in row 5. Each call moves one row down, and one more when
    // the date differs from a non-empty date before it. In the first case 01/10/24 takes rows 6
    // and 7; 02/01/24 would be 8, but that row stays open as the separator and it lands on 9.
    const Case cases[] = {
        {{"01/10/24", "01/10/24", "02/01/24"}, {6, 7, 9}},
        {{"01/10/24", "02/01/24", "03/01/24"}, {6, 8, 10}},
        // After an empty break date no new group starts; an empty one after a date does.
        {{"", "01/10/24", "01/10/24", ""}, {6, 7, 8, 10}},
        {{"", "", ""}, {6, 7, 8}},
    };
    for (const Case& c : cases) {
        // The counter remembers the last row and date, so each case needs a fresh one.
        TBreakDateRows rows;
        QList<int> got;
        for (const QString& d : c.breakDates) got << rows.Next(d);
        EXPECT_EQ(got, c.rows) << c.breakDates.join(QLatin1Char('|')).toStdString();
    }
}

TEST_F(TicketSummaryTest, WorkbookFromTheMenuReadsBackCellByCell)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("ADMIN"));
    AddTickets();
    StoreOptions({"DT", "CT"});
    // With the box clear only the user's own warehouse is reported, which keeps DT-5004 of
    // warehouse 2 out of the rows expected below.
    Menu().CheckMudAllWarehouses->setChecked(false);
    int shown = 0;
    // Stands in for the user: presses Continue instead of waiting in a modal loop, and counts the
    // calls to prove that the dialog comes up exactly once.
    TicketSummaryOptionsShow() = [&shown](TFTicket_Summary_Options& d) {
        ++shown;
        d.BtContinue->Click();
    };
    Answer = Dir.filePath(QStringLiteral("summary.xlsx"));
    // Has to exist before the run, since it catches the completion box that would otherwise wait
    // for a click.
    TMessageBoxRecorder boxes;
    Run();
    EXPECT_EQ(shown, 1);
    // The busy flag must be down again after the run, or the next press of a report button would
    // be refused.
    EXPECT_FALSE(ReportInProgress);
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_EQ(Asked[0].FileName, "NORTHERN.TicketSummary.2024-03-05.xlsx");
    EXPECT_EQ(Asked[0].Title, "NORTHERN MUD LTD DT/CT/FT/ST Tickets");
    EXPECT_EQ(Asked[0].Filter, "Excel files (*.xls;*.xlsx");
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_TRUE(boxes.Calls()[0].Text.startsWith("Excel Ticket Summary Report completed"));
    EXPECT_EQ(LogLines(), QStringList({"Created Excel file: " + Answer, QString()}));
    EXPECT_EQ(Opened, QStringList{Answer});

    const TXlsxReader r(Answer);
    ASSERT_TRUE(r.Ok()) << r.Error().toStdString();
    ASSERT_EQ(r.SheetNames(), QStringList{"QVN Data"});
    const TReadSheet& s = *r.Sheet(QStringLiteral("QVN Data"));
    EXPECT_EQ(s.Orientation, "portrait");
    // Rows 1 to 5, the titles and the column headers, repeat at the top of each printed page.
    EXPECT_EQ(s.PrintTitles, "'QVN Data'!$1:$5");
    // Excel's footer codes: centred, bold, then the page number and the page count.
    EXPECT_EQ(s.OddFooter, "&C&BPage &P of &N");
    EXPECT_EQ(s.ActiveCell, "A5");
    EXPECT_EQ(s.Text("D1"), "Ticket Summary from January 01, 2024  till March 05, 2024 MST 02:15:09 PM");
    EXPECT_EQ(s.Cell("D1").FontSize, 18);
    EXPECT_EQ(s.Cell("D1").HAlign, "left");
    EXPECT_EQ(s.Text("D2"), "NORTHERN MUD LTD");
    EXPECT_EQ(s.Cell("D2").FontColor, "000080");
    EXPECT_EQ(s.Cell("D2").FontSize, 14);
    EXPECT_EQ(s.Text("D3"), "Tickets included:  DT's, CT's.  Ordered by Date Issued.");
    EXPECT_TRUE(s.Cell("D3").FontColor.isEmpty());
    EXPECT_TRUE(s.Cell("D3").Bold);
    const char* headers[] = {"Issued", "Posted", "Ticket ID", "", "Customer", "Purchase Order", "Warehouse", "Print",
                             "Org Post"};
    // Columns count from 1 as in the sheet, the array from 0. Column D has a blank header; its
    // cells carry the void mark.
    for (int c = 1; c <= 9; ++c) {
        const QString a1 = ColumnLetters(c) + "5";
        EXPECT_EQ(s.Text(a1), QLatin1String(headers[c - 1])) << c;
        EXPECT_EQ(s.Cell(a1).HAlign, "center") << c;
        EXPECT_TRUE(s.Cell(a1).Bold) << c;
    }

    // Rows 6 and 7 share a break date; row 8 separates the February ticket in row 9.
    struct Row {
        int row;
        const char *id, *customer, *print;
        QDate issued, posted;
        bool yellow, voided;
    };
    const Row rows[] = {
        {6, "DT-5001", "BOREAL OIL CORP", "Yes", {2024, 1, 10}, {2024, 1, 10}, false, false},
        {7, "DT-5002", "=ASPEN ENERGY LTD", "No", {2024, 1, 10}, {2024, 1, 12}, true, true},
        {9, "CT-5003", "BOREAL OIL CORP", "Yes", {2024, 2, 1}, {2024, 2, 1}, false, false},
    };
    for (const Row& w : rows) {
        SCOPED_TRACE(w.id);
        const QString R = QString::number(w.row);
        // Dates must be stored as numbers and not as text, so that Excel can sort and calculate
        // with them. Row 6 holds 45301 in both A and B, while row 7 has 45301 and 45303.
        EXPECT_NE(s.Cell("A" + R).Type, "s");
        EXPECT_EQ(s.Cell("A" + R).Number(), Serial(w.issued));
        EXPECT_EQ(s.Cell("B" + R).Number(), Serial(w.posted));
        // Without a date format of its own the cell would show the bare day number.
        EXPECT_FALSE(s.Cell("B" + R).NumberFormat.isEmpty() || s.Cell("B" + R).NumberFormat == "General");
        EXPECT_EQ(s.Cell("B" + R).Fill, w.yellow ? "FFFF00" : "");
        EXPECT_EQ(s.Text("C" + R), QLatin1String(w.id));
        EXPECT_TRUE(s.Cell("C" + R).Bold);
        EXPECT_EQ(s.Cell("C" + R).FontColor, "000080");
        EXPECT_EQ(s.Cell("C" + R).Fill, w.voided ? "C0C0C0" : "");
        EXPECT_EQ(s.Text("D" + R), w.voided ? " V" : "");
        EXPECT_EQ(s.Cell("D" + R).HAlign, "center");
        // A shared string cell, even for the name with the leading equals sign; a formula cell
        // would show an error or a computed value instead.
        EXPECT_EQ(s.Cell("E" + R).Type, "s");
        EXPECT_EQ(s.Text("E" + R), QLatin1String(w.customer));
        EXPECT_FALSE(s.Text("F" + R).isEmpty());
        EXPECT_EQ(s.Cell("F" + R).HAlign, "right");
        EXPECT_EQ(s.Text("G" + R), "NISKU NISKU AB");
        EXPECT_EQ(s.Cell("A" + R).HAlign, "left");
        EXPECT_EQ(s.Text("H" + R), QLatin1String(w.print));
        EXPECT_EQ(s.Cell("H" + R).HAlign, "center");
        // The original posting day repeats the posted one, so it stays empty.
        EXPECT_EQ(s.Text("I" + R), "");
        for (int c = 1; c <= 9; ++c)
            for (int e = 0; e < 4; ++e) EXPECT_EQ(s.Cell(ColumnLetters(c) + R).Border[e], "thin") << c << e;
    }
    // The separator keeps its horizontal lines and the table's left edge only.
    for (int c = 1; c <= 9; ++c) {
        // Index 0 is the left side, 3 the right, 1 and 2 the horizontal ones. Column A alone has a
        // left line here, so the open row reads as one band across the table.
        const TReadCell cell = s.Cell(ColumnLetters(c) + "8");
        EXPECT_TRUE(cell.Value.isEmpty()) << c;
        EXPECT_EQ(cell.Border[0], c == 1 ? "thin" : "") << c;
        EXPECT_EQ(cell.Border[1], "thin") << c;
        EXPECT_EQ(cell.Border[2], "thin") << c;
        EXPECT_EQ(cell.Border[3], "") << c;
    }
    // Asks whether the cell exists at all, since an empty text would not tell a missing cell from
    // a blank bordered one. Nothing follows the last ticket in row 9, not even a separator.
    EXPECT_FALSE(s.Cells.contains("A10"));
    EXPECT_FALSE(s.Cells.contains("C10"));
    // Fitted from the headers down: the titles in column D, written and gone before the
    // body, do not widen it.
    EXPECT_LT(s.ColumnWidths.value(4, 8.43), 12);
    ReadElsewhere(Answer);
}

TEST_F(TicketSummaryTest, WarehousesTheUserMaySee)
{
    struct Case {
        const char* user;
        bool all, training;
        QStringList ids;
    };
    // The identifiers stand in sheet order. Only the first case meets all the conditions for
    // seeing the other warehouse: box ticked, no training warehouse, and a user with the right.
    const Case cases[] = {
        {"ADMIN", true, false, {"DT-5001", "DT-5002", "CT-5003", "DT-5004"}},
        {"ADMIN", false, false, {"DT-5001", "DT-5002", "CT-5003"}},
        // "All Warehouses" means nothing at a training warehouse, nor to staff without the
        // sub-admin right.
        {"ADMIN", true, true, {"DT-5001", "DT-5002", "CT-5003"}},
        {"CLERK", true, false, {"DT-5001", "DT-5002", "CT-5003"}},
    };
    // The tickets stay in the database across the logins of the loop, so they are inserted once,
    // after the first login; a second insert would repeat their numbers.
    bool added = false;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + (c.all ? " all" : "") + (c.training ? " training" : ""));
        ASSERT_NO_FATAL_FAILURE(MudCoReps(c.user));
        if (!added) AddTickets();
        added = true;
        StoreOptions({"DT", "CT"});
        // Closing the dialog without Continue does not cancel the report: it goes on with the
        // stored options, and the workbook below is still expected.
        TicketSummaryOptionsShow() = [](TFTicket_Summary_Options& d) { d.close(); };
        Menu().CheckMudAllWarehouses->setChecked(c.all);
        // Set on the session after logging in, and in each case, so the flag of the case before
        // cannot carry over.
        QVN_Login().WarehouseOptionFlags.TrainingWarehouse = c.training;
        Answer = Dir.filePath(QStringLiteral("w%1.xlsx").arg(++n));
        TMessageBoxRecorder boxes;
        Run();
        const TXlsxReader r(Answer);
        ASSERT_TRUE(r.Ok()) << r.Error().toStdString();
        const TReadSheet& s = *r.Sheet(QStringLiteral("QVN Data"));
        QStringList ids;
        // Collects column C over more rows than four tickets can fill and skips the blanks, so
        // separators do not matter to the comparison.
        for (int row = 6; row < 20; ++row)
            if (const QString id = s.Text("C" + QString::number(row)); !id.isEmpty()) ids << id;
        EXPECT_EQ(ids, c.ids);
        LogOff();
    }
}

TEST_F(TicketSummaryTest, NothingToPrintAsksForNoFileAndABusyMenuRefuses)
{
    ASSERT_NO_FATAL_FAILURE(MudCoReps("ADMIN"));
    AddTickets();
    TicketSummaryOptionsShow() = [](TFTicket_Summary_Options& d) { d.close(); };
    // First use: no family chosen, so no ticket.
    StoreOptions({});
    {
        TMessageBoxRecorder boxes;
        Run();
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, "Nothing to Print");
        EXPECT_EQ(boxes.Calls()[0].DialogType, mtInformation);
        EXPECT_TRUE(Asked.isEmpty());
        // The early way out has to release the busy flag as well.
        EXPECT_FALSE(ReportInProgress);
    }
    // Voids only: the one voided ticket.
    StoreOptions({"DT", "CT"}, true);
    Answer = Dir.filePath(QStringLiteral("voids.xlsx"));
    {
        TMessageBoxRecorder boxes;
        // Pretends that another report is running. The press must then end silently, with no
        // prompt and no box; once the flag is down, the same press below writes the workbook.
        ReportInProgress = true;
        Run();
        ReportInProgress = false;
        EXPECT_TRUE(Asked.isEmpty());
        EXPECT_TRUE(boxes.Calls().empty());
        Run();
    }
    const TXlsxReader r(Answer);
    ASSERT_TRUE(r.Ok()) << r.Error().toStdString();
    const TReadSheet& s = *r.Sheet(QStringLiteral("QVN Data"));
    EXPECT_EQ(s.Text("C6"), "DT-5002");
    EXPECT_EQ(s.Text("D6"), " V");
    EXPECT_EQ(s.Text("D3"), "Tickets included:  DT's, CT's. Voided Only.  Ordered by Date Issued.");
    // The voided ticket is the only row, so nothing may exist beneath it.
    EXPECT_FALSE(s.Cells.contains("C7"));
}
