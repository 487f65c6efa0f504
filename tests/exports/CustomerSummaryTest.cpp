// The per-customer truck and van workbooks against the demo data: the ticket table and the
// service table read back row by row against the server's rows, file names with and without
// the warehouse prefix, the keyless rows' open right edge.

#include "ExportsFixture.h"

#include "app/DataRoutines.h"
#include "app/FormStyling.h"
#include "app/MyMessages.h"
#include "app/UsFormats.h"
#include "app/Session.h"
#include "exports/CustomerPicker.h"
#include "exports/ExcelCustomerSummary.h"
#include "platform/ui/DBGrid.h"
#include "support/WidgetInput.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QScopeGuard>

using namespace qvn::xlsx;

// Checks the exported workbooks by building the expected values from a second read of the same
// query. Open fills three datasets: Customers supplies the heading and file name, Rows goes to the
// export form, and Check stays with the test as the expected data. SetUpMenu has to run before
// Open, because Open takes its date range from the menu. The first two tests construct the export
// forms directly, while the last two go through the menu's report buttons and the customer list
// those buttons fill.
class CustomerSummaryTest : public ExportsFixture {
protected:
    // Rows and Check run the identical query, so the test can walk Check with its own cursor,
    // whatever the form does with the one in Rows.
    TThinClientDataSet Customers, Rows, Check;
    /// The first customer with truck tickets in the range, and its rows from the procedure.
    void Open(const char* customersProc, const char* rowsProc, bool all)
    {
        for (TThinClientDataSet* ds : {&Customers, &Rows, &Check}) ds->SetThinClientSocket(OwnerSocket());
        // The procedure name is spliced in with arg() because SQL cannot bind an identifier; the
        // values themselves stay bound parameters.
        Customers.SetSQLText(QStringLiteral("SELECT DISTINCT CUST_NAME, HOUSE_NAME, TTPREFIX FROM %1 (:House_UniqueNum, "
                                            ":all, :StartDate, :EndDate, :Cust_Name)")
                                 .arg(QLatin1String(customersProc)));
        // Holds the first four parameters in placeholder order: house 1, the all flag, then both
        // dates. Each query appends its own customer name as the fifth. The flag must agree with
        // CheckHouseAll, which the tests set separately on the menu.
        const QVariantList range{1, all ? 1 : 0, UsDateText(Menu().ReportWHStartDate), UsDateText(Menu().ReportWHEndDate)};
        ASSERT_TRUE(ThinOpen(&Customers, range + QVariantList{QStringLiteral("%")})) << "no customer in the demo";
        for (TThinClientDataSet* ds : {&Rows, &Check}) {
            ds->SetSQLText(QStringLiteral("SELECT * FROM %1 (:House_UniqueNum, :all, :StartDate,:EndDate, :Cust_Name)")
                               .arg(QLatin1String(rowsProc)));
            // The name comes from the row Customers stands on after opening. A failed ASSERT
            // leaves only this helper, so callers wrap Open in ASSERT_NO_FATAL_FAILURE to stop as
            // well.
            ASSERT_TRUE(ThinOpen(ds, range + QVariantList{Customers.FieldByName("CUST_NAME")->AsString()}));
        }
    }
    void SetUpMenu()
    {
        ASSERT_NO_FATAL_FAILURE(MudCoReps("CLERK"));
        Menu().ReportWHStartDate = QDate(2020, 1, 1);
        // This end date reappears as a literal in the expected file names and in the D1 heading,
        // so changing it means changing those too.
        Menu().ReportWHEndDate = QDate(2026, 12, 31);
    }
};

TEST_F(CustomerSummaryTest, TruckTicketTableReadsBackRowByRow)
{
    ASSERT_NO_FATAL_FAILURE(SetUpMenu());
    Menu().CheckHouseAll->setChecked(false);
    // One procedure serves both queries here: with "%" it yields the distinct customers, with a
    // single name that customer's ticket rows.
    ASSERT_NO_FATAL_FAILURE(Open("GET_CUSTOMERS_TT", "GET_CUSTOMERS_TT", false));
    // Set before the export runs, since the workbook is read back from this path afterwards.
    Answer = Dir.filePath(QStringLiteral("tt.xlsx"));
    TMessageBoxRecorder boxes;
    TFExcel_TT_Ticket_Summary_Per_Cust form(&Menu(), &Customers, &Rows);
    ASSERT_TRUE(form.ExportToFile());
    const QString customer = Customers.FieldByName("CUST_NAME")->AsString();
    // With one warehouse the prefix sits between the customer's first word and the report name:
    // first word ACME and prefix NV would give ACME.NV.TT_Summary.2026-12-31.xlsx.
    EXPECT_EQ(Asked[0].FileName, FirstWord(customer) + "." + Customers.FieldByName("TTPREFIX")->AsString() +
                                     ".TT_Summary.2026-12-31.xlsx");
    EXPECT_EQ(Asked[0].Title, "NORTHERN MUD LTD TT Tickets");
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_TRUE(boxes.Calls()[0].Text.startsWith("Excel TT Ticket Summary Per Cust Report completed"));

    const TXlsxReader r(Answer);
    ASSERT_TRUE(r.Ok()) << r.Error().toStdString();
    const TReadSheet& s = *r.Sheet(QStringLiteral("QVN Data"));
    EXPECT_EQ(s.Orientation, "portrait");
    EXPECT_EQ(s.Text(QStringLiteral("D1")), "TT Ticket Summary from January 01, 2020  till December 31, 2026");
    EXPECT_EQ(s.Text(QStringLiteral("D2")), "For Customer: " + customer);
    EXPECT_EQ(s.Text(QStringLiteral("D3")), "in warehouse: " + Customers.FieldByName("HOUSE_NAME")->AsString());
    EXPECT_TRUE(s.Cell(QStringLiteral("D3")).FontColor.isEmpty());
    EXPECT_EQ(s.Cell(QStringLiteral("D2")).FontColor, "000080");
    EXPECT_TRUE(s.HasDrawing);
    const char* headers[] = {"Ticket ID", "Posted", "Total", "Acc Total", "", "LSD", "Completed", "Spud", "End Date", "WH ID"};
    // Columns count from 1 and the array from 0, so c = 7 compares G5 with "Completed". Column E
    // has an empty heading on purpose of the layout checked here.
    for (int c = 1; c <= 10; ++c) EXPECT_EQ(s.Text(ColumnLetters(c) + "5"), QLatin1String(headers[c - 1])) << c;

    int row = 6;
    // Sheet row and Check move in step from row 6, just under the headings, so the sheet must also
    // keep the query's row order.
    for (Check.First(); !Check.Eof(); Check.Next(), ++row) {
        const QString R = QString::number(row);
        const QString id = Check.FieldByName("TICKET_ID")->AsString();
        EXPECT_EQ(s.Text("A" + R), id);
        const double total = Check.FieldByName("TOTAL")->AsFloat(), acc = Check.FieldByName("ACC_TOTAL")->AsFloat();
        // The expected amount is rounded to cents first: 12.346 becomes 1234.6, then 1235, then
        // 12.35. The tolerance of half a cent absorbs floating-point noise but still fails on a
        // whole cent.
        EXPECT_NEAR(s.Cell("C" + R).Number(), std::round(total * 100) / 100, 0.005) << row;
        EXPECT_NEAR(s.Cell("D" + R).Number(), std::round(acc * 100) / 100, 0.005) << row;
        // Only a negative total is red; zero and positive totals must carry no font colour at all.
        EXPECT_EQ(s.Cell("C" + R).FontColor, total < 0 ? "FF0000" : "") << row;
        EXPECT_TRUE(s.Cell("C" + R).Bold);
        EXPECT_EQ(s.Text("G" + R), Check.FieldByName("WELLCOMPLETED")->AsString() == "T" ? "Yes" : "No");
        EXPECT_EQ(s.Text("J" + R), Check.FieldByName("TTPREFIX")->AsString());
        EXPECT_EQ(s.Cell("B" + R).HAlign, "right");
        EXPECT_EQ(s.Cell("G" + R).HAlign, "center");
        EXPECT_EQ(s.Cell("A" + R).FontColor, "000080");
        // Keyless rows keep their horizontal lines only.
        for (const char* col : {"A", "E", "J"}) {
            EXPECT_EQ(s.Cell(col + R).Border[2], "thin") << col << row;
            EXPECT_EQ(s.Cell(col + R).Border[3], id.trimmed().isEmpty() ? "" : "thin") << col << row;
            // Column A keeps this edge even when the ticket ID is blank, while E and J lose it.
            // Wrapping "A" in std::string compares the text; two const char pointers would compare
            // addresses.
            EXPECT_EQ(s.Cell(col + R).Border[0], id.trimmed().isEmpty() && col != std::string("A") ? "" : "thin")
                << col << row;
        }
    }
    // Without this an empty result would skip the loop and pass with nothing compared.
    EXPECT_GT(row, 6);
    // After the loop, row is the first one past the data: three tickets end at 9, so A9 must not
    // exist, which catches surplus rows.
    EXPECT_FALSE(s.Cells.contains("A" + QString::number(row)));
    ReadElsewhere(Answer);
}

TEST_F(CustomerSummaryTest, ServiceTableForAllWarehouses)
{
    ASSERT_NO_FATAL_FAILURE(SetUpMenu());
    Menu().CheckHouseAll->setChecked(true);
    // The customer is picked from the ticket procedure, but the rows come from the services
    // procedure, so the chosen customer needs services as well.
    ASSERT_NO_FATAL_FAILURE(Open("GET_CUSTOMERS_TT", "GET_CUSTOMERS_SERVICES_TT", true));
    Answer = Dir.filePath(QStringLiteral("services.xlsx"));
    TMessageBoxRecorder boxes;
    TFExcel_TT_Service_Summary_Per_Cust form(&Menu(), &Customers, &Rows);
    ASSERT_TRUE(form.ExportToFile());
    // With all warehouses selected, the prefix part drops out of the name.
    EXPECT_EQ(Asked[0].FileName, FirstWord(Customers.FieldByName("CUST_NAME")->AsString()) +
                                     ".TT_Services.2026-12-31.xlsx");
    EXPECT_EQ(Asked[0].Title, "NORTHERN MUD LTD TT Services");
    const TXlsxReader r(Answer);
    ASSERT_TRUE(r.Ok());
    const TReadSheet& s = *r.Sheet(QStringLiteral("QVN Data"));
    EXPECT_EQ(s.Text(QStringLiteral("D3")), "in all warehouses");
    EXPECT_EQ(s.Text(QStringLiteral("A5")), "Service");
    EXPECT_EQ(s.Text(QStringLiteral("C5")), "Acc Total");
    EXPECT_TRUE(s.Cell(QStringLiteral("I5")).Bold);
    int row = 6;
    for (Check.First(); !Check.Eof(); Check.Next(), ++row) {
        const QString R = QString::number(row);
        EXPECT_EQ(s.Text("A" + R), Check.FieldByName("SERVICE")->AsString());
        EXPECT_NEAR(s.Cell("C" + R).Number(), std::round(Check.FieldByName("ACC_TOTAL")->AsFloat() * 100) / 100, 0.005);
        EXPECT_TRUE(s.Cell("B" + R).Bold);
        EXPECT_EQ(s.Cell("B" + R).HAlign, "right");
        EXPECT_EQ(s.Cell("C" + R).Border[0], "thin");
        // D may be missing or present without a value; only content past the three service columns
        // fails.
        EXPECT_FALSE(s.Cells.contains("D" + R) && !s.Cell("D" + R).Value.isEmpty());
    }
    EXPECT_GT(row, 6);
    ReadElsewhere(Answer);
}

TEST_F(CustomerSummaryTest, PickerListsFirstExportsOnTheSecondClickAndRefusesADoubleClickDuringAnExport)
{
    ASSERT_NO_FATAL_FAILURE(HouseReps("CLERK"));
    // The demo's van ticket posted, so the van customer list has a customer too.
    AsOwner(QStringLiteral("UPDATE TICKETS SET TICKET_TYPE = 'VT', POSTED = 'T', PRINTED = 'T', TICKET_ID = 'NV1000', "
                           "DATETIMECOMPLETED = '2026-11-12 10:00:00', SHIPTOSITE_UNIQUENUM = 202 WHERE "
                           "TICKET_UNIQUENUM = 1016"));
    // The range has to take in 2026-11-12, the completion date just given to the van ticket.
    Menu().ReportWHStartDate = QDate(2020, 1, 1);
    Menu().ReportWHEndDate = QDate(2026, 12, 31);
    Menu().CheckHouseAll->setChecked(false);
    for (const QString side : {QStringLiteral("TT"), QStringLiteral("VT")}) {
        SCOPED_TRACE(side.toStdString());
        // The side fills the gap in the object name: TT gives BTTTTicketSummaryPerCust.
        const QString ticketButton = QStringLiteral("BT%1TicketSummaryPerCust").arg(side);
        const QString serviceButton = QStringLiteral("BT%1ServiceSummaryPerCust").arg(side);
        // Cleared on each pass so that the counts of save prompts below apply to this side alone.
        Asked.clear();
        TMessageBoxRecorder boxes;
        Menu().RunReportButton(ticketButton, nullptr);
        EXPECT_TRUE(Asked.isEmpty());
        for (const auto& b : boxes.Calls()) ADD_FAILURE() << b.Text.toStdString();
        auto* grid = Menu().findChild<TwwDBGrid*>(QStringLiteral("DBGridCustomers") + side);
        ASSERT_TRUE(grid);
        // isVisibleTo asks whether the grid would show along with the menu, so it holds even if
        // the menu window itself is not on screen.
        ASSERT_TRUE(grid->isVisibleTo(&Menu()));
        TThinClientDataSet* customers = dynamic_cast<TThinClientDataSet*>(grid->DataSet());
        ASSERT_TRUE(customers && customers->Active() && !customers->IsEmpty());
        // Moves off the row the list opened on, so that with several customers an export that
        // ignored the cursor would name the wrong one.
        customers->Last();
        const QString last = customers->FieldByName("CUST_NAME")->AsString();

        // A double click while another export runs is refused.
        ReportInProgress = true;
        grid->OnDblClick(grid);
        // Must be lowered again before the next click, which is expected to export.
        ReportInProgress = false;
        EXPECT_TRUE(Asked.isEmpty());

        Answer = Dir.filePath(QStringLiteral("picked%1.xlsx").arg(side));
        Menu().RunReportButton(ticketButton, nullptr);
        ASSERT_EQ(Asked.size(), 1);
        // The expected word passes through the same clean-up as the file name, so a customer name
        // with unsuitable characters still matches.
        EXPECT_TRUE(Asked[0].FileName.startsWith(CleanFileNamePart(FirstWord(last)) + "."));
        EXPECT_FALSE(ReportInProgress);
        const TXlsxReader r(Answer);
        ASSERT_TRUE(r.Ok());
        EXPECT_EQ(r.Sheet(QStringLiteral("QVN Data"))->Text(QStringLiteral("D2")), "For Customer: " + last);

        // The service button refills the list instead of exporting; the ticket button then
        // lists again with the cursor on the last exported customer.
        Menu().RunReportButton(serviceButton, nullptr);
        EXPECT_EQ(Asked.size(), 1);
        Menu().RunReportButton(ticketButton, nullptr);
        EXPECT_EQ(Asked.size(), 1);
        EXPECT_EQ(customers->FieldByName("CUST_NAME")->AsString(), last);
        Menu().HideGrids();
    }
}

TEST_F(CustomerSummaryTest, TheCustomerLookupIsUpperCaseYellowAndLightGreenWhileItLooksUp)
{
    ASSERT_NO_FATAL_FAILURE(HouseReps("CLERK"));
    TFWarehousesMenu& m = Menu();
    m.resize(680, 612);
    m.ReportWHStartDate = QDate(2020, 1, 1);
    m.ReportWHEndDate = QDate(2026, 12, 31);
    QVN_Login().ForceLookup = true;
    // The guard resets the flag even when a failed ASSERT returns early, keeping it from leaking
    // into later tests.
    const auto forced = qScopeGuard([] { QVN_Login().ForceLookup = false; });
    TMessageBoxRecorder boxes;
    m.RunReportButton(QStringLiteral("BTTTTicketSummaryPerCust"), nullptr);
    TCustomerPicker::TSide& truck = TCustomerPicker::Of(&m).Side[0];
    ASSERT_TRUE(truck.Grid->isVisibleTo(&m));
    ASSERT_FALSE(truck.Customers.IsEmpty());
    QCoreApplication::processEvents();
    // A picture is saved only when QVN_SHOT_DIR is set; the checks do not depend on it.
    if (!qEnvironmentVariable("QVN_SHOT_DIR").isEmpty())
        m.grab().save(qEnvironmentVariable("QVN_SHOT_DIR") + QStringLiteral("/customer_picker.png"));
    EXPECT_EQ(truck.Grid->TitleColor(), clLime);
    // The current row is drawn as the menu's other lists draw theirs; the others plain.
    for (const bool current : {true, false}) {
        TGridCell cell;
        cell.Grid = truck.Grid;
        cell.Field = truck.Grid->GridModel()->FieldOf(0);
        cell.Highlight = current;
        TCellColors colors, highlight;
        truck.Grid->OnCalcCellColors(cell, colors);
        GridCellHighlight(highlight);
        // Works both ways: the current row must match the highlight in brush and font colour, and
        // another row must differ in at least one of them.
        EXPECT_EQ(colors.Brush == highlight.Brush && colors.FontColor == highlight.FontColor, current);
    }
    const QString first = truck.Customers.FieldByName("CUST_NAME")->AsString();
    QList<QColor> whileLooking;
    // The lookup colour is temporary, so it is sampled at the moment the dataset reopens; once
    // typing returns, the field is yellow again.
    truck.Customers.BeforeOpen = [&](TDataSet*) { whileLooking << truck.LookUp->palette().color(QPalette::Base); };
    truck.LookUp->clear();
    // Typed in lower case to prove the conversion: for a name starting "Nort", "nort" goes in and
    // "NORT" must show.
    WidgetInput::Type(truck.LookUp, first.left(4).toLower());
    EXPECT_EQ(truck.LookUp->text(), first.left(4).toUpper());
    // Guards the loop below, which would pass unchecked if typing had never reopened the dataset.
    ASSERT_FALSE(whileLooking.isEmpty());
    for (const QColor& c : whileLooking) EXPECT_EQ(c, QColor(0xA4, 0xFF, 0xA4));
    EXPECT_EQ(truck.LookUp->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0x9D));
    EXPECT_EQ(truck.Customers.FieldByName("CUST_NAME")->AsString(), first);
}
