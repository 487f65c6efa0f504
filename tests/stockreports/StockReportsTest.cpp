// The stock reports of the warehouse menu against a real thinserver on the demo data with
// three of its orders posted (a receipt, a delivery and a credit in November 2026): each
// report printed to PDF and read back, the figures checked against the posted lines, the
// parameters checked on the datasets, and the rules that stop a report before the server.

#include "ThinNet/ThinClientDataSet.h"
#include "ThinNet/ThinClientSocket.h"
#include "ThinNet/ThinDataSet.h"
#include "app/AppError.h"
#include "app/DM.h"
#include "app/FBase.h"
#include "app/FormStyling.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/SideWindows.h"
#include "app/TicketPrintRegistry.h"
#include "app/Utils.h"
#include "masterdata/Registration.h"
#include "masterdata/ShowWarehouseTrans.h"
#include "menu/WarehousesMenu.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/report/Page.h"
#include "platform/report/Pipeline.h"
#include "platform/report/Report.h"
#include "platform/ui/Colors.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PopupMenu.h"
#include "support/LoggedIn.h"
#include "support/SentFrames.h"
#include "../mailpdf/SmtpSink.h"
#include "masterdata/EmailAddr.h"
#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QLocale>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace qvn::report;

namespace {

// Logs a user in and drives the warehouse menu from the test's own code. A test makes the menu
// with Menu or TankFarmMenu, changes the data through AsOwner, puts CaptureToPdf in the preview's
// place and then presses report buttons by name. The reports' texts land in a TCapture and the
// server's complaints in sqlErrors, which many tests check at their end.
class StockReportsTest : public LoggedInTest {
protected:
    // Gives the base fixture a socket that keeps the frames it sends, so that tests can tell
    // whether a report asked the server at all. Its error handler writes into this fixture's
    // sqlErrors.
    std::unique_ptr<TThinClientSocket> MakeSocket() override
    {
        auto socket = std::make_unique<TSentFramesSocket>();
        socket->OnSQLError = [this](TThinClientSocket&, const QString& text) { sqlErrors << text; };
        return socket;
    }
    // The cast holds only because MakeSocket above makes a TSentFramesSocket; if it came to make
    // another type, this cast would have to change with it.
    TSentFramesSocket& Sent() { return static_cast<TSentFramesSocket&>(*Socket); }
    void TearDown() override
    {
        // The factory outlives a test, but its lambda refers to this fixture and to a TCapture on
        // the test's stack. Left in place, a later preview would call it with both gone.
        TppReport::PreviewFactory() = nullptr;
        // A test that stops halfway, after raising the flag itself or within a report, must not
        // leave it raised for the next one.
        ReportInProgress = false;
        LoggedInTest::TearDown();
    }
    void LogOff() override
    {
        // The menu and its datasets are destroyed while the login still stands; only then does the
        // base class end it.
        menu.reset();
        LoggedInTest::LogOff();
    }

    /// Posts the demo's receipt 1009 (Nov 1), delivery 1001 (Nov 3) and credit 1006 (Nov 25).
    void PostNovember()
    {
        // The tickets are changed by plain updates and not posted through the program, so type,
        // posted flag and completion date are fixed values. The three dates fall inside the
        // November period that Menu sets, which is why the period reports find them.
        AsOwner(QStringLiteral("UPDATE TICKETS SET TICKET_TYPE = 'MR', POSTED = 'T', TICKET_ID = 'MR-1009', "
                               "DATETIMECOMPLETED = '2026-11-01 10:00:00' WHERE TICKET_UNIQUENUM = 1009"));
        AsOwner(QStringLiteral("UPDATE TICKETS SET TICKET_TYPE = 'DT', POSTED = 'T', TICKET_ID = 'DT-1001', "
                               "DATETIMECOMPLETED = '2026-11-03 10:00:00' WHERE TICKET_UNIQUENUM = 1001"));
        AsOwner(QStringLiteral("UPDATE TICKETS SET TICKET_TYPE = 'CT', POSTED = 'T', TICKET_ID = 'CT-1006', "
                               "DATETIMECOMPLETED = '2026-11-25 10:00:00' WHERE TICKET_UNIQUENUM = 1006"));
        // A failed ASSERT leaves only this helper. The test is then marked as failed, but its body
        // goes on.
        ASSERT_TRUE(sqlErrors.isEmpty()) << sqlErrors.join(u'\n').toStdString();
    }

    /// The user's menu at NISKU WAREHOUSE with NORTHERN MUD LTD, report period November 2026.
    TFWarehousesMenu& Menu(const char* user)
    {
        // The steps depend on each other: the login first, then the menu shown, then the warehouse
        // and last the company. Each double click handler is called directly after its dataset has
        // been placed on the row wanted.
        Login(QString::fromLatin1(user));
        menu = std::make_unique<TFWarehousesMenu>();
        menu->resize(1100, 700);
        menu->show();
        QCoreApplication::processEvents();
        TFWarehousesMenu& m = *menu;
        if (Dm->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 1, {})) m.GridWarehousesRowChanged();
        m.GridWarehousesDblClick();
        m.ThinMudCompanies.Locate(QStringLiteral("MUD_NAME"), QStringLiteral("NORTHERN MUD LTD"), {});
        m.GridMudCompaniesDblClick();
        // Set after the double clicks, so the period is the one the tests reckon with, whatever
        // the handlers have put there.
        m.ReportStartDate = QDate(2026, 11, 1);
        m.ReportEndDate = QDate(2026, 11, 30);
        return m;
    }
    /// ADMIN's menu at the tank farm with ROCKY DRILLING FLUIDS, report period December 2026.
    TFWarehousesMenu& TankFarmMenu()
    {
        Login(QStringLiteral("ADMIN"));
        menu = std::make_unique<TFWarehousesMenu>();
        menu->resize(1100, 700);
        menu->show();
        QCoreApplication::processEvents();
        TFWarehousesMenu& m = *menu;
        // House 2 with December as the period: receipt 1010 of Dec 5 falls inside it and delivery
        // 1005 of Nov 20 before it.
        if (Dm->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 2, {})) m.GridWarehousesRowChanged();
        m.GridWarehousesDblClick();
        m.ThinMudCompanies.Locate(QStringLiteral("MUD_NAME"), QStringLiteral("ROCKY DRILLING FLUIDS"), {});
        m.GridMudCompaniesDblClick();
        m.ReportStartDate = QDate(2026, 12, 1);
        m.ReportEndDate = QDate(2026, 12, 31);
        return m;
    }
    /// Receipt 1010 into tank T3 (30 on Dec 5) and delivery 1005's first line out of tank
    /// T1 (12.5 on Nov 20), both posted.
    void PostTankLines()
    {
        // The line is tied to its tank before the ticket counts as posted. Tank 2403 is T3, which
        // the tank tests then expect to hold 30.
        AsOwner(QStringLiteral("UPDATE TICKETITEMS SET TANK_UNIQUENUM = 2403 WHERE TICKET_UNIQUENUM = 1010"));
        AsOwner(QStringLiteral("UPDATE TICKETS SET TICKET_TYPE = 'MR', POSTED = 'T', TICKET_ID = 'MR-1010', "
                               "DATETIMECOMPLETED = '2026-12-05 10:00:00' WHERE TICKET_UNIQUENUM = 1010"));
        // Only the first line of the delivery gets the tank, so its other lines leave the contents
        // of T1 alone.
        AsOwner(QStringLiteral("UPDATE TICKETITEMS SET TANK_UNIQUENUM = 2401 WHERE TICKET_UNIQUENUM = 1005 AND "
                               "TICKET_ENTRYNO = 1"));
        AsOwner(QStringLiteral("UPDATE TICKETS SET TICKET_TYPE = 'DT', POSTED = 'T', TICKET_ID = 'DT-1005', "
                               "DATETIMECOMPLETED = '2026-11-20 10:00:00' WHERE TICKET_UNIQUENUM = 1005"));
        ASSERT_TRUE(sqlErrors.isEmpty()) << sqlErrors.join(u'\n').toStdString();
    }
    /// Types a lookup into the well-site grid's edit.
    static void ELookUp(TFWarehousesMenu& m, const QString& text)
    {
        // With the flag up the change handler looks up the text at once. It lives in the session
        // and not in the menu, so it is lowered again before any other edit is touched.
        QVN_Login().ForceLookup = true;
        m.ELookUpWellsites->setText(text);
        m.ELookUpWellsitesChange();
        QVN_Login().ForceLookup = false;
    }
    /// Picks a product in the MudCo Rep's product grid as a user's click would.
    void PickProduct(TFWarehousesMenu& m, const QString& name)
    {
        // The product list is shown before the product is sought in it. Clearing the selection
        // first leaves exactly one record selected, the located one.
        m.First_Show_DbGridInventory();
        ASSERT_TRUE(m.ThinRepInventory.Locate(QStringLiteral("PROD_NAME"), name, {})) << name.toStdString();
        m.DBGridInventory->UnselectAll();
        m.DBGridInventory->SelectRecord();
    }

    /// Reports previewed meanwhile go to PDF files; their names and page texts are kept.
    struct TCapture {
        // The lists run in step: entry n of Names, Files and Texts belongs to the same report, so
        // back() on each of them speaks of the report printed last.
        QStringList Names, Files;
        std::vector<QStringList> Texts;
    };
    void CaptureToPdf(TCapture& capture)
    {
        // Stands in for the preview until TearDown. The file number is the count of names before
        // the new one is added, so the first file is 0.pdf and none is written over within a test.
        // The capture is held by reference and has to live as long as reports are run.
        TppReport::PreviewFactory() = [&capture, this](TppReport* r) {
            const QString path = pdfs.path() + QStringLiteral("/%1.pdf").arg(capture.Names.size());
            capture.Names << r->PrinterSetup.DocumentName;
            capture.Files << path;
            r->PrintToPdf(path);
            capture.Texts.push_back(qvn::pdf::PdfPageTexts(path));
        };
    }
    /// Keeps a picture of the PDF's first page for looking at.
    static void Picture(const QString& pdf, const QString& name)
    {
        // Without QVN_REPORT_PICTURES nothing is done, so an ordinary run does not need pdftoppm.
        // Otherwise it writes the first page alone, at 70 dots per inch, and adds the page number
        // and the .png ending to the name given.
        const QString dir = qEnvironmentVariable("QVN_REPORT_PICTURES");
        if (dir.isEmpty()) return;
        QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("70"),
                                                       QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                       QStringLiteral("1"), pdf, dir + QLatin1Char('/') + name});
    }

    /// Keeps a picture of a window for looking at.
    static void Grab(QWidget* w, const QString& name)
    {
        const QString dir = qEnvironmentVariable("QVN_REPORT_PICTURES");
        if (!dir.isEmpty()) w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    // Gives the first field of the first row as a number. It asks over OwnerSocket() with a
    // dataset of its own, so the menu's datasets stay where they are. The query has to yield a
    // row, since nothing here checks for an empty result.
    double Scalar(const QString& sql)
    {
        TThinClientDataSet q;
        q.SetThinClientSocket(OwnerSocket());
        q.SetSQLText(sql);
        q.Open();
        return q.Fields().front()->AsFloat();
    }

    // Filled by the handler that MakeSocket sets. An entry means that the server refused a
    // request, even if the report itself seemed to go through.
    QStringList sqlErrors;
    // The folder goes with the fixture, so the captured PDFs last for one test; pictures to be
    // kept are written elsewhere.
    QTemporaryDir pdfs;
    std::unique_ptr<TFWarehousesMenu> menu;
};

// Joins the pages so that a check need not know on which page a text falls. Callers usually run
// simplified() over the result, which turns line breaks and runs of blanks into one blank, so an
// expected text may span columns or lines.
QString Joined(const QStringList& pages) { return pages.join(QLatin1Char('\n')); }

// ---- Every report prints ----

TEST_F(StockReportsTest, EveryReportPrintsItsTitleUnderItsName)
{
    ASSERT_NO_FATAL_FAILURE(Menu("CLERK"));
    PostNovember();
    TFWarehousesMenu& m = *menu;
    TCapture capture;
    CaptureToPdf(capture);
    // The step in before brings the menu to the state the button needs and is empty for reports
    // that want no product. The stem is the document name without its changing tail.
    struct Case {
        const char* button;
        std::function<void()> before;
        const char* stem;
        QStringList texts;
    };
    // The name is captured by value because it is a parameter of the outer lambda and would be
    // gone by the time the inner one runs.
    auto product = [&](const char* name) { return [&, name] { PickProduct(m, QLatin1String(name)); }; };
    auto houseProduct = [&](const char* name) {
        return [&, name] {
            // The list is shown by the first press; the double click prints.
            m.ThinHouseProductAll.Locate(QStringLiteral("PROD_NAME"), QLatin1String(name), {});
            m.DBGridHouseProductAllDblClick();
        };
    };
    const Case cases[] = {
        {"BtSiteReportOfAllProducts", {}, "WarehouseReportOfAllProducts", {"Site Report", "BARITE", "NORTHERN MUD LTD"}},
        {"BtPrintDangerousGoodsReport", {}, "WarehouseDangerousGoodsReport.", {"Warehouse Dangerous Goods", "CAUSTIC SODA"}},
        {"BTPrintActiveSitesReport", {}, "WarehouseActiveSitesReport", {"Active Sites Report", "Completion Date"}},
        {"BtMonthlyProductReportOfAllProducts", {}, "MonthlyReportOfSelectedProductAllProducts",
         {"Product Report of Tickets Posted from Nov 01, 2026 to Nov 30, 2026", "MR-1009", "DT-1001", "CT-1006"}},
        {"BtMonthlyProductReportOfAllProductsToExcel", {}, "MonthlyReportOfSelectedProductAllProductsExcel",
         {"PRODUCT", "WEIGHT", "MR-1009"}},
        {"BtMonthlyReportOfSelectedProduct", product("BARITE"), "MonthlyReportOfSelectedProductOneProduct",
         {"Product:", "BARITE", "Opening Balance as of:", "01-Nov-2026", "Balance on:", "30-Nov-2026"}},
        {"BtTrackAProductReport", product("BARITE"), "TrackAProductReport",
         {"Track a Product Report from Tickets Posted from Nov 01, 2026 to Nov 30, 2026", "DT-1001"}},
        {"BtMoved", {}, "MovedProductsReport", {"Moved Product Summary Report from", "Close Bal", "BARITE"}},
        {"BtMovedProductAllProductWarehouses", product("BARITE"), "MovedAProductSumReport",
         {"Moved a Product in all linked warehouses Summary Report from", "NISKU WAREHOUSE", "Total"}},
        {"BtNonMoving", {}, "NonMovingProductsReport", {"Non Moving Products Report", "PER / COUNT"}},
        {"BtProdQtyDeliveredToWellsites", product("BARITE"), "ProductAtWellsitesReport",
         {"Product Qty at Wellsites from", "Warehouse: NISKU WAREHOUSE", "Product: BARITE", "04-12-051-25W4", "Delivered Qty"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Taken before anything is pressed: the number tells whether the first press printed or
        // only showed the list, and that just one report came out in the end.
        const qsizetype before = capture.Names.size();
        TMessageBoxRecorder boxes;
        if (c.before) c.before();
        m.RunReportButton(QLatin1String(c.button), nullptr);
        // The one-product reports show the list first; the second press prints.
        if (capture.Names.size() == before && c.before) m.RunReportButton(QLatin1String(c.button), nullptr);
        // These reports all have data, so any box, such as one saying that there is nothing to
        // print, is a failure.
        for (const auto& b : boxes.Calls()) ADD_FAILURE() << b.Text.toStdString();
        ASSERT_EQ(capture.Names.size(), before + 1);
        EXPECT_TRUE(capture.Names.back().startsWith(QLatin1String(c.stem))) << capture.Names.back().toStdString();
        // Of the tail only the length is checked, 14 characters. For MovedProductsReport with its
        // 19 letters the whole name has 33.
        EXPECT_EQ(capture.Names.back().size(), QString::fromLatin1(c.stem).size() + 14);
        const QString text = Joined(capture.Texts.back()).simplified();
        for (const QString& t : c.texts) EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
        Picture(capture.Files.back(), QLatin1String(c.button));
    }
    EXPECT_TRUE(sqlErrors.isEmpty()) << sqlErrors.join(u'\n').toStdString();
}

// ---- Figures ----

TEST_F(StockReportsTest, MonthlyReportBalancesEachProductWithItsPostedLines)
{
    ASSERT_NO_FATAL_FAILURE(Menu("CLERK"));
    PostNovember();
    TFWarehousesMenu& m = *menu;
    // Up to today: the demo's transfer 1011, posted when the database was made, counts too.
    m.ReportEndDate = QDate::currentDate();
    TCapture capture;
    CaptureToPdf(capture);
    m.RunReportButton(QStringLiteral("BtMonthlyProductReportOfAllProducts"), nullptr);
    ASSERT_EQ(capture.Texts.size(), 1u);
    // Hand figures of the posted tickets, per product: received, transferred, shipped, credited.
    struct Row {
        const char* product;
        double mr, st, dt, ct;
    };
    // Only the movements are fixed by hand, since the opening balance is read from the report.
    // BARITE moves by 200 - 50 - 40 + 8 = 118 and PAC LV by -10 + 2 = -8.
    const Row rows[] = {{"BARITE", 200, 50, 40, 8},
                        {"CAUSTIC SODA", 40, 0, 4, 0},
                        {"PAC LV", 0, 0, 10, 2},
                        {"SACK WRAP", 20, 0, 0, 0},
                        {"SODA ASH", 0, 10, 0, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.product);
        // Printing leaves the rows in the dataset. Locate stands on the product's first row, and
        // the loop below needs the rows of one product to stand together, as it ends at the first
        // other name.
        ASSERT_TRUE(m.ThinMonthlyRep.Locate(QStringLiteral("PROD_NAME"), QLatin1String(r.product), {}));
        // Reads the row the dataset stands on now, so the same call gives another figure after
        // Next.
        auto num = [&m](const char* f) { return m.ThinMonthlyRep.FieldByName(QLatin1String(f))->AsFloat(); };
        // Read before the loop moves on. BALANCE runs from row to row, so what the last row leaves
        // in last is the closing balance.
        const double open = num("OPENBALANCE");
        double mr = 0, st = 0, dt = 0, ct = 0, last = 0;
        for (; !m.ThinMonthlyRep.Eof() &&
               m.ThinMonthlyRep.FieldByName(QStringLiteral("PROD_NAME"))->AsString() == QLatin1String(r.product);
             m.ThinMonthlyRep.Next()) {
            mr += num("MRDEBIT");
            st += num("STCREDIT");
            dt += num("DTCREDIT");
            ct += num("CTDEBIT");
            last = num("BALANCE");
        }
        EXPECT_DOUBLE_EQ(mr, r.mr);
        EXPECT_DOUBLE_EQ(st, r.st);
        EXPECT_DOUBLE_EQ(dt, r.dt);
        EXPECT_DOUBLE_EQ(ct, r.ct);
        // Receipts and credits add to the stock, transfers and deliveries take from it. For
        // CAUSTIC SODA this is the opening balance + 40 - 4.
        EXPECT_DOUBLE_EQ(last, open + r.mr - r.st - r.dt + r.ct);
        // Today's closing balance is the stock on hand.
        EXPECT_DOUBLE_EQ(last, Scalar(QStringLiteral("SELECT QTY_ONHAND FROM INVENTORY WHERE HOUSE_UNIQUENUM = 1 AND "
                                                     "MUD_UNIQUENUM = 10 AND PROD_NAME = '%1'")
                                          .arg(QLatin1String(r.product))));
    }
    // BARITE's printed group sums (M/R, S/T, C/T, D/T, A/T) and its closing balance.
    const QString text = Joined(capture.Texts.front()).simplified();
    const QString today = QLocale::c().toString(QDate::currentDate(), QStringLiteral("dd-MMM-yyyy"));
    // The printed order differs from the Row struct: credits stand before deliveries and a column
    // of adjustments follows. The closing 418 fits an opening balance of 300, as 300 + 200 - 50 -
    // 40 + 8 = 418.
    EXPECT_TRUE(text.contains(QStringLiteral("200 50 8 40 0 Balance on: ") + today + QStringLiteral(" 418")))
        << text.toStdString();
}

// ---- Rules before the server ----

TEST_F(StockReportsTest, BuySellRuleRefusesWithoutAskingTheServer)
{
    ASSERT_NO_FATAL_FAILURE(Menu("CLERK"));
    TFWarehousesMenu& m = *menu;
    TCapture capture;
    CaptureToPdf(capture);
    // Picked before the rule is switched on and before frames are counted. The one-product report
    // then has its product and cannot stop for want of one, and the requests of the list are not
    // taken for the report's.
    PickProduct(m, QStringLiteral("BARITE"));
    // The number in the session is all it takes: the menu, its company and its period stay as they
    // were, and each report below is refused.
    QVN_Login().MudBuySellUniqueNum = 40;
    for (const char* button : {"BtMonthlyReportOfSelectedProduct", "BtMonthlyProductReportOfAllProducts",
                               "BtMonthlyProductReportOfAllProductsToExcel", "BTInTransitProductReport", "BtMoved"}) {
        SCOPED_TRACE(button);
        const qsizetype sent = Sent().Sent.size();
        TMessageBoxRecorder boxes;
        m.RunReportButton(QLatin1String(button), nullptr);
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, QStringLiteral("Nothing to Print"));
        // The same number of frames as before the press: the refusal came from the client alone.
        EXPECT_EQ(Sent().Sent.size(), sent);
    }
    EXPECT_TRUE(capture.Names.isEmpty());
}

TEST_F(StockReportsTest, ParametersFollowTheBoxesAndTheTrainingWarehouse)
{
    ASSERT_NO_FATAL_FAILURE(Menu("CLERK"));
    PostNovember();
    TFWarehousesMenu& m = *menu;
    TCapture capture;
    CaptureToPdf(capture);
    struct Case {
        // The three switches and what each report should make of them. The reports spell the same
        // choice differently, so the house is expected once as a number, once as a text and once
        // as a T or F flag.
        bool allWarehouses, training, orderByTicket;
        const char* monthlySort;  // monthly and in-transit
        const char* movedSort;
        int house;
        const char* nonMovingHouse;
        const char* trackAll;
    };
    // All warehouses goes as house -1, as % for the non-moving report and as T for the tracking
    // report. The last row sets the box at a training warehouse, where it has no effect: the house
    // stays 1. Ordering by ticket turns P into Q for the monthly and in-transit reports, while the
    // moved report keeps P.
    const Case cases[] = {
        {false, false, false, "P", "P", 1, "1", "F"},
        {false, false, true, "Q", "P", 1, "1", "F"},
        {true, false, false, "P", "P", -1, "%", "T"},
        {true, true, true, "Q", "P", 1, "1", "F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.allWarehouses << c.training << c.orderByTicket);
        m.CheckMudAllWarehouses->setChecked(c.allWarehouses);
        m.CheckMonthlyOrderBy->setChecked(c.orderByTicket);
        QVN_Login().WarehouseOptionFlags.TrainingWarehouse = c.training;
        // Some of these reports may have nothing to print. The recorder only keeps their boxes
        // from waiting for an answer; what counts here is the parameters left on the datasets.
        TMessageBoxRecorder boxes;
        m.RunReportButton(QStringLiteral("BtMonthlyProductReportOfAllProducts"), nullptr);
        EXPECT_EQ(m.ThinMonthlyRep.ParamByName(QStringLiteral("SORTORDER")).AsString(), QLatin1String(c.monthlySort));
        EXPECT_EQ(m.ThinMonthlyRep.ParamByName(QStringLiteral("HOUSE_UNIQUENUM")).AsInteger(), c.house);
        // The report covers all products, and a pattern of percent signs alone matches any name.
        EXPECT_EQ(m.ThinMonthlyRep.ParamByName(QStringLiteral("PRODNAME")).AsString(), QStringLiteral("%%"));
        EXPECT_EQ(m.ThinMonthlyRep.ParamByName(QStringLiteral("STARTDATE")).AsString(), QStringLiteral("11/01/26"));
        m.RunReportButton(QStringLiteral("BTInTransitProductReport"), nullptr);
        EXPECT_EQ(m.ThinInTransitProduct.ParamByName(QStringLiteral("SORTORDER")).AsString(), QLatin1String(c.monthlySort));
        m.RunReportButton(QStringLiteral("BtMoved"), nullptr);
        EXPECT_EQ(m.ThinMonthlyRepSum.ParamByName(QStringLiteral("SORTORDER")).AsString(), QLatin1String(c.movedSort));
        EXPECT_EQ(m.ThinMonthlyRepSum.ParamByName(QStringLiteral("HOUSE_UNIQUENUM")).AsInteger(), c.house);
        m.RunReportButton(QStringLiteral("BtNonMoving"), nullptr);
        EXPECT_EQ(m.ThinNonMoving.ParamByName(QStringLiteral("HOUSE_UNIQUENUM")).AsString(), QLatin1String(c.nonMovingHouse));
        PickProduct(m, QStringLiteral("BARITE"));
        m.RunReportButton(QStringLiteral("BtTrackAProductReport"), nullptr);
        EXPECT_EQ(m.ThinTrackAProduct.ParamByName(QStringLiteral("ALLWAREHOUSES")).AsString(), QLatin1String(c.trackAll));
        // The tracking report keeps sending the current house even with the box set; its
        // ALLWAREHOUSES flag alone widens it.
        EXPECT_EQ(m.ThinTrackAProduct.ParamByName(QStringLiteral("HOUSE_UNIQUENUM")).AsInteger(), 1);
    }
    // The reports leave their period in these two fields, still the one given by Menu after all
    // the runs.
    EXPECT_EQ(m.ReportPeriodStart, QDate(2026, 11, 1));
    EXPECT_EQ(m.ReportPeriodEnd, QDate(2026, 11, 30));
    EXPECT_TRUE(sqlErrors.isEmpty()) << sqlErrors.join(u'\n').toStdString();
}

TEST_F(StockReportsTest, OneProductReportsWantASelectedProduct)
{
    ASSERT_NO_FATAL_FAILURE(Menu("CLERK"));
    TFWarehousesMenu& m = *menu;
    for (const char* button : {"BtMonthlyReportOfSelectedProduct", "BtTrackAProductReport"}) {
        SCOPED_TRACE(button);
        {
            // This recorder ends with its block, so a box from the first press does not count
            // among those checked below.
            TMessageBoxRecorder shown;
            m.RunReportButton(QLatin1String(button), nullptr);  // shows the list
        }
        // The list is now up but nothing is picked in it, which is the state that the second press
        // has to refuse.
        m.DBGridInventory->UnselectAll();
        TMessageBoxRecorder boxes;
        m.RunReportButton(QLatin1String(button), nullptr);
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, QStringLiteral("First select a product"));
    }
}

TEST_F(StockReportsTest, SelectedHouseProductReportsStopQuietlyOnAShortLookup)
{
    ASSERT_NO_FATAL_FAILURE(Menu("CLERK"));
    TFWarehousesMenu& m = *menu;
    // The page is changed by code, and its change handler is then called directly, as the test
    // needs the tab prepared before the first press.
    m.PageControl->SetActivePage(m.Tab_WarehouseReports);
    m.PageControlChange();
    TCapture capture;
    CaptureToPdf(capture);
    // Never opened: "Nothing to Print" once the list shows.
    m.RunReportButton(QStringLiteral("BtHistoryOfSelectedProduct"), nullptr);
    // The first press shows the list. Stopping here matters, since the steps below work on that
    // grid.
    ASSERT_TRUE(m.DBGridHouseProductAll->isVisibleTo(&m));
    Grab(&m, QStringLiteral("HouseProductGrid"));
    {
        TMessageBoxRecorder boxes;
        m.RunReportButton(QStringLiteral("BtHistoryOfSelectedProduct"), nullptr);
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, QStringLiteral("Nothing to Print"));
    }
    m.ThinHouseProductAll.Locate(QStringLiteral("PROD_NAME"), QStringLiteral("BARITE"), {});
    m.DBGridHouseProductAllDblClick();
    // Read after the double click, so whatever that printed is left out. Only the three presses
    // below must add nothing.
    const qsizetype printed = capture.Names.size();
    for (const char* text : {"BA", "B", ""}) {
        TMessageBoxRecorder boxes;
        {
            // With its signals blocked the edit takes the text without starting a lookup, so the
            // list keeps its rows and the press meets nothing but the short text.
            const QSignalBlocker quiet(m.ELookUpHouseProductAll);
            m.ELookUpHouseProductAll->setText(QLatin1String(text));
        }
        m.RunReportButton(QStringLiteral("BtHistoryOfSelectedProduct"), nullptr);
        // Texts of two characters, one and none stop the report with neither a box nor a print.
        EXPECT_TRUE(boxes.Calls().empty()) << text;
    }
    EXPECT_EQ(capture.Names.size(), printed);
}

// ---- Tanks ----

TEST(TankAlarmTest, ProjectedContentAgainstCapacityAndZero)
{
    // The content to come is contains + onReturn - allocated: 90 + 20 - 5 = 105 is over 100, and
    // 10 + 0 - 20 = -10 is under zero. Reaching a limit exactly is no alarm, while a tank already
    // below zero raises both. Sums count to four decimals: 100.00004 passes and 100.0001 does not.
    // As doubles, 0.1 + 0.2 - 0.3 leaves about 5.6e-17, which unrounded would exceed a capacity of
    // 0.
    struct Case {
        double contains, onReturn, allocated, max;
        bool capacity, content;
    } const cases[] = {
        {90, 20, 5, 100, true, false},       // 105 would overflow
        {10, 0, 20, 100, false, true},       // allocations beyond content and incoming
        {-1, 0, 0, 100, true, true},         // less than nothing now
        {50, 50, 0, 100, false, false},      // exactly full
        {60, 0, 60, 100, false, false},      // exactly empty
        {100.00004, 0, 0, 100, false, false},  // rounds to the capacity
        {100.0001, 0, 0, 100, true, false},  // one ten-thousandth over
        {0.1, 0.2, 0.3, 0, false, false},    // 0.1 + 0.2 - 0.3 is no negative
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.contains << " " << c.onReturn << " " << c.allocated << " " << c.max);
        // Called on the class without any menu, so the rule can be tested without a login or a
        // server.
        const auto alarm = TFWarehousesMenu::TankAlarm(c.contains, c.onReturn, c.allocated, c.max);
        EXPECT_EQ(alarm.Capacity, c.capacity);
        EXPECT_EQ(alarm.Contains, c.content);
    }
}

TEST_F(StockReportsTest, TankListShowsActiveOrAllTanksOfTheMudCompany)
{
    ASSERT_NO_FATAL_FAILURE(TankFarmMenu());
    TFWarehousesMenu& m = *menu;
    PostTankLines();
    // Tank 2405 is T5. Inactive, it has to be missing from the first list and appear once all
    // tanks are shown, so the two lists can be told apart.
    AsOwner(QStringLiteral("UPDATE TANKS SET TANK_STATUS = 'F' WHERE TANK_UNIQUENUM = 2405"));
    m.RunReportButton(QStringLiteral("BTTankProductSummary"), nullptr);
    ASSERT_TRUE(m.DBGridTanks->isVisibleTo(&m));
    EXPECT_TRUE(m.BtTanksShowAll->isVisibleTo(&m));
    // Showing the grid prints nothing, so the mark of a running report must not stay up.
    EXPECT_FALSE(ReportInProgress);
    // Walks the dataset to its end and leaves it there, so whoever needs a certain row afterwards
    // has to place it again, as the First and Locate calls below do.
    auto names = [&m] {
        QStringList out;
        for (m.ThinTanks.First(); !m.ThinTanks.Eof(); m.ThinTanks.Next())
            out << m.ThinTanks.FieldByName(QStringLiteral("TANK_NAME"))->AsString();
        return out;
    };
    EXPECT_EQ(names(), QStringList({"T1", "T2", "T3", "T4"}));
    EXPECT_EQ(m.ThinTanks.ParamByName(QStringLiteral("MY_MUD_NAME")).AsString(), QStringLiteral("ROCKY DRILLING FLUIDS"));
    m.ThinTanks.First();
    QCoreApplication::processEvents();
    Grab(&m, QStringLiteral("TankGrid"));
    ASSERT_TRUE(m.ThinTanks.Locate(QStringLiteral("TANK_NAME"), QStringLiteral("T3"), {}));
    // The 30 received by ticket 1010 and nothing else.
    EXPECT_DOUBLE_EQ(m.ThinTanks.FieldByName(QStringLiteral("CONTAINS"))->AsFloat(), 30);
    ASSERT_TRUE(m.ThinTanks.Locate(QStringLiteral("TANK_NAME"), QStringLiteral("T1"), {}));
    // The content is reckoned from the posted lines and may fall below zero: nothing came into T1
    // before 12.5 went out.
    EXPECT_DOUBLE_EQ(m.ThinTanks.FieldByName(QStringLiteral("CONTAINS"))->AsFloat(), -12.5);

    m.RunReportButton(QStringLiteral("BtTanksShowAll"), m.BtTanksShowAll);
    // The caption names what the next press would show and not what is listed now, so it offers
    // the active tanks while all of them are on view.
    EXPECT_EQ(m.BtTanksShowAll->Caption(), QStringLiteral("Show Active Tanks"));
    // As a pattern the percent sign matches any status, so T5 with its F is listed as well.
    EXPECT_EQ(m.ThinTanks.ParamByName(QStringLiteral("MY_TANK_STATUS")).AsString(), QStringLiteral("%"));
    EXPECT_EQ(names(), QStringList({"T1", "T2", "T3", "T4", "T5"}));
    m.RunReportButton(QStringLiteral("BtTanksShowAll"), m.BtTanksShowAll);
    EXPECT_EQ(m.BtTanksShowAll->Caption(), QStringLiteral("Show All Tanks"));
    EXPECT_EQ(names(), QStringList({"T1", "T2", "T3", "T4"}));

    // Another report's grid takes the tank grid's place; a new main button starts again
    // from the active tanks.
    m.RunReportButton(QStringLiteral("BtTanksShowAll"), m.BtTanksShowAll);
    m.ResetView();
    EXPECT_FALSE(m.DBGridTanks->isVisibleTo(&m));
    EXPECT_FALSE(m.BtTanksShowAll->isVisibleTo(&m));
    // Back to active tanks only, although all of them were listed when the view was reset.
    EXPECT_EQ(m.TankStatusFilter, QStringLiteral("T"));
    m.RunReportButton(QStringLiteral("BTTankProductSummary"), nullptr);
    // Showing the sites has to take the tank grid away, even though the tanks were asked for just
    // before.
    m.First_Show_DBGridWellsites();
    EXPECT_FALSE(m.DBGridTanks->isVisibleTo(&m));
    EXPECT_TRUE(sqlErrors.isEmpty()) << sqlErrors.join(u'\n').toStdString();
}

TEST_F(StockReportsTest, TankReportPrintsTheTanksMovementsOverThePeriod)
{
    ASSERT_NO_FATAL_FAILURE(TankFarmMenu());
    TFWarehousesMenu& m = *menu;
    PostTankLines();
    TCapture capture;
    CaptureToPdf(capture);
    m.RunReportButton(QStringLiteral("BTTankProductSummary"), nullptr);
    ASSERT_TRUE(m.ThinTanks.Locate(QStringLiteral("TANK_NAME"), QStringLiteral("T3"), {}));
    // Another report being prepared does not stop it.
    ReportInProgress = true;
    {
        TMessageBoxRecorder boxes;
        // The printing hangs on this double click: the button pressed above only showed the tanks,
        // and the located row says which tank is meant.
        m.DBGridTanksDblClick();
        for (const auto& b : boxes.Calls()) ADD_FAILURE() << b.Text.toStdString();
    }
    // The test raised the flag itself and lowers it itself, so the runs below start from the usual
    // state.
    ReportInProgress = false;
    ASSERT_EQ(capture.Names.size(), 1);
    EXPECT_TRUE(capture.Names.back().startsWith(QLatin1String("T3-TankProductSummaryReport")));
    EXPECT_EQ(capture.Names.back().size(), QStringLiteral("T3-TankProductSummaryReport").size() + 14);
    // The tank's own number goes into the parameter called SITE: 2403 is T3. House 2 and company
    // 12 are those TankFarmMenu has chosen.
    EXPECT_EQ(m.ThinTankReport.ParamByName(QStringLiteral("SITE")).AsInteger(), 2403);
    EXPECT_EQ(m.ThinTankReport.ParamByName(QStringLiteral("HOUSE")).AsInteger(), 2);
    EXPECT_EQ(m.ThinTankReport.ParamByName(QStringLiteral("MUD")).AsInteger(), 12);
    EXPECT_EQ(m.ThinTankReport.ParamByName(QStringLiteral("ORD")).AsString(), QStringLiteral("P"));
    const QString text = Joined(capture.Texts.back()).simplified();
    // December holds one movement of T3, receipt MR-1010, so its 30 is also the quantity at the
    // end of the period.
    for (const char* t : {"Tank Summary Report from Dec 01, 2026 till Dec 31, 2026", "Tank : T3", "ROCKY DRILLING FLUIDS",
                          "GRANDE PRAIRIE TANK FARM", "Product: CALCIUM CHLORIDE BRINE", "Code: CCB01",
                          "Wholesaler: ROCKY DRILLING FLUIDS", "05-Dec-26 MR-1010", "Product at location on: 31-Dec-26 30"})
        EXPECT_TRUE(text.contains(QLatin1String(t))) << t << "\n" << text.toStdString();
    Picture(capture.Files.back(), QStringLiteral("ppTankReport"));

    // All warehouses: the house goes as -1.
    m.CheckMudAllWarehouses->setChecked(true);
    // Prints T3 a second time, now for all warehouses, which makes the second of the two reports
    // counted at the end.
    m.DBGridTanksDblClick();
    EXPECT_EQ(m.ThinTankReport.ParamByName(QStringLiteral("HOUSE")).AsInteger(), -1);
    m.CheckMudAllWarehouses->setChecked(false);

    // A tank without movements, and a warehouse the data module does not list.
    ASSERT_TRUE(m.ThinTanks.Locate(QStringLiteral("TANK_NAME"), QStringLiteral("T2"), {}));
    {
        TMessageBoxRecorder boxes;
        // No posted line names T2, so the period is searched in vain and the box gives its two
        // dates.
        m.DBGridTanksDblClick();
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, QStringLiteral("Found nothing to Print between 12/01/26 and 12/31/26"));
    }
    // The number belongs to the session and is kept to be put back; otherwise the rest of the run
    // would go on in a warehouse that does not exist.
    const int house = QVN_Login().CurrentHouseUniqueNum;
    QVN_Login().CurrentHouseUniqueNum = 99;
    {
        TMessageBoxRecorder boxes;
        // Counted by the name inside the sent text: with house 99 the report has to stop at the
        // warehouse list, before its own request goes out.
        const qsizetype sent = Sent().Count("TANKREPORT_VENDOR_PERIOD");
        m.DBGridTanksDblClick();
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, QStringLiteral("can not locate warehouse 99"));
        EXPECT_EQ(Sent().Count("TANKREPORT_VENDOR_PERIOD"), sent);
    }
    QVN_Login().CurrentHouseUniqueNum = house;
    // T3 for its own house and T3 for all houses; neither refusal added a file.
    EXPECT_EQ(capture.Names.size(), 2);
    EXPECT_TRUE(sqlErrors.isEmpty()) << sqlErrors.join(u'\n').toStdString();
}

// ---- Well sites ----

TEST_F(StockReportsTest, WellsiteReportsPrintForTheChosenSite)
{
    ASSERT_NO_FATAL_FAILURE(Menu("CLERK"));
    PostNovember();
    // 04-12 and 11-02 share their origin.
    AsOwner(QStringLiteral("UPDATE SITES SET ORIGSITE_UNIQUENUM = 201 WHERE SITE_UNIQUENUM IN (201, 204)"));
    TFWarehousesMenu& m = *menu;
    TCapture capture;
    CaptureToPdf(capture);
    struct Case {
        const char* button;
        const char* stem;
        // What must not be printed matters as much here: headings of an all-warehouses run, or a
        // site that does not belong to the report.
        QStringList texts, absent;
    };
    // Since the two sites share an origin, choosing 04-12 brings 11-02 into the ticket and product
    // summaries as well. The end delivery report stays with the chosen site alone, so there the
    // other one has to be absent.
    const Case cases[] = {
        {"BtWellsiteTicketSummary", "04-12-051-25W4-WellsiteTicketSummaryReport",
         {"Well Site Ticket Summary Report", "NISKU WAREHOUSE", "DT-1001", "CT-1006", "04-12-051-25W4", "11-02-052-24W4",
          "BOREAL 11-02"},
         {"all Warehouses"}},
        {"BTWellsite_DT_CT_FT_Summary", "04-12-051-25W4-WellsiteTicketSummaryReport",
         {"Well Site Ticket Summary Report", "DT-1001", "11-02-052-24W4"}, {}},
        {"BtWellsitesProductSummary", "04-12-051-25W4-WellsitesProductSummaryReport",
         {"Well Site Summary Report from Nov 01, 2026 till Nov 30, 2026", "Product: BARITE", "DT-1001",
          "Wholesaler: NORTHERN MUD LTD", "11-02-052-24W4", "Product at location on: 30-Nov-26"},
         {"All Reporting Warehouses"}},
        {"BtShortWellsitesProductSummary", "04-12-051-25W4-WellsiteShortMudReport",
         {"Site All Warehouses Product Report from Nov 01, 2026 till Nov 30, 2026", "04-12-051-25W4 NABORS 22", "BARITE",
          "NM = NISKU WAREHOUSE"},
         {}},
        {"BTWellsiteEndDelivery", "04-12-051-25W4-WellsiteEndDeliveryReport",
         {"Well End Delivery and Credit Summary", "BARITE", "Ticket Qty", "Actual Qty", "Total Usage", "04-12-051-25W4"},
         {"11-02-052-24W4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Without the reset the sites could still be on view from the case before, and the first
        // press would not show that this button brings them up.
        m.ResetView();
        const qsizetype before = capture.Names.size();
        TMessageBoxRecorder boxes;
        m.RunReportButton(QLatin1String(c.button), nullptr);  // shows the sites
        ASSERT_TRUE(m.DBGridWellsites->isVisibleTo(&m));
        ELookUp(m, QStringLiteral("04-12"));
        ASSERT_TRUE(m.ThinWellsites.Locate(QStringLiteral("LSD"), QStringLiteral("04-12-051-25W4"), {}));
        // One grid serves all these buttons, and the double click prints the report whose button
        // was pressed last.
        m.DBGridWellsitesDblClick();
        for (const auto& b : boxes.Calls()) ADD_FAILURE() << b.Text.toStdString();
        ASSERT_EQ(capture.Names.size(), before + 1);
        EXPECT_TRUE(capture.Names.back().startsWith(QLatin1String(c.stem))) << capture.Names.back().toStdString();
        EXPECT_EQ(capture.Names.back().size(), QString::fromLatin1(c.stem).size() + 14);
        const QString text = Joined(capture.Texts.back()).simplified();
        for (const QString& t : c.texts) EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
        for (const QString& t : c.absent) EXPECT_FALSE(text.contains(t)) << t.toStdString();
        // A finished report leaves neither a print mode nor its running mark behind, or the next
        // report would start in a state that is not its own.
        EXPECT_EQ(PrintMode, 0);
        EXPECT_FALSE(ReportInProgress);
        Picture(capture.Files.back(), QLatin1String(c.button));
        // The product summary lists every site afterwards, the chosen one current.
        if (QLatin1String(c.button) == QLatin1String("BtWellsitesProductSummary")) {
            // The lookup for 04-12 came before, so more than one row shows that the list was
            // widened again.
            EXPECT_GT(m.ThinWellsites.RecordCount(), 1);
            EXPECT_EQ(m.ThinWellsites.FieldByName(QStringLiteral("LSD"))->AsString(), QStringLiteral("04-12-051-25W4"));
        }
    }
    EXPECT_TRUE(sqlErrors.isEmpty()) << sqlErrors.join(u'\n').toStdString();
}

TEST_F(StockReportsTest, CreditSummaryUnderAllWarehousesSaysItReadsTheCurrentWarehouse)
{
    ASSERT_NO_FATAL_FAILURE(Menu("CLERK"));
    PostNovember();
    TFWarehousesMenu& m = *menu;
    TCapture capture;
    CaptureToPdf(capture);
    // The box stays set for the whole test, so what differs between the runs comes from the
    // methods themselves.
    m.CheckMudAllWarehouses->setChecked(true);
    m.First_Show_DBGridWellsites();
    ASSERT_TRUE(m.ThinWellsites.Locate(QStringLiteral("LSD"), QStringLiteral("04-12-051-25W4"), {}));
    struct Case {
        const char* method;
        std::function<void()> run;
        int house;
        bool allTitle;
    };
    // Both methods fill the same dataset, so the parameter is read right after each run. The
    // ticket summary takes the box as house -1, while the DT/CT/FT summary stays with house 1 in
    // spite of it.
    const Case cases[] = {
        {"ticket summary", [&] { m.RMB_WellsiteTicketSummary(); }, -1, true},
        {"DT/CT/FT summary", [&] { m.RMB_WellsiteCreditTicket(); }, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        const qsizetype before = capture.Texts.size();
        c.run();
        ASSERT_EQ(capture.Texts.size(), before + 1);
        EXPECT_EQ(m.ThinWellTicketReport.ParamByName(QStringLiteral("HOUSE")).AsInteger(), c.house);
        const QString text = Joined(capture.Texts.back()).simplified();
        // The one flag decides both headings: either the report speaks of all warehouses or it
        // names NISKU WAREHOUSE.
        EXPECT_EQ(text.contains(QLatin1String("Ticket Summary Report all Warehouses")), c.allTitle) << text.toStdString();
        EXPECT_EQ(text.contains(QLatin1String("NISKU WAREHOUSE")), !c.allTitle) << text.toStdString();
    }
    // The product summary reads every warehouse only for the two companies that report so.
    m.RMB_WellsitesProductSummary();
    // The third text, following the two cases above.
    ASSERT_EQ(capture.Texts.size(), 3u);
    // The house stays 1 although the box is set, as this company is not one of those two.
    EXPECT_EQ(m.ThinWellsiteReport_Vendor_Period.ParamByName(QStringLiteral("HOUSE")).AsInteger(), 1);
    EXPECT_FALSE(Joined(capture.Texts.back()).contains(QLatin1String("All Reporting Warehouses")));
    // At a training warehouse the box is no all-warehouses run at all.
    QVN_Login().WarehouseOptionFlags.TrainingWarehouse = true;
    m.RMB_WellsiteTicketSummary();
    ASSERT_EQ(capture.Texts.size(), 4u);
    // The same method that sent -1 above sends 1 now, with the box still set.
    EXPECT_EQ(m.ThinWellTicketReport.ParamByName(QStringLiteral("HOUSE")).AsInteger(), 1);
    EXPECT_FALSE(Joined(capture.Texts.back()).contains(QLatin1String("all Warehouses")));
}

TEST_F(StockReportsTest, WellsiteReportsWithNothingSayWhy)
{
    ASSERT_NO_FATAL_FAILURE(Menu("CLERK"));
    TFWarehousesMenu& m = *menu;
    TCapture capture;
    CaptureToPdf(capture);
    // The sites have to be listed before one can be located; these methods read the site from the
    // current row.
    m.First_Show_DBGridWellsites();
    // No ticket ever went to this site.
    ASSERT_TRUE(m.ThinWellsites.Locate(QStringLiteral("LSD"), QStringLiteral("11-02-052-24W4"), {}));
    struct Case {
        const char* method;
        std::function<void()> run;
        const char* box;
    };
    // The product summary has a period and names it in its box, while the other two say only that
    // there is nothing to print.
    const Case cases[] = {
        {"ticket summary", [&] { m.RMB_WellsiteTicketSummary(); }, "Nothing to Print"},
        {"product summary", [&] { m.RMB_WellsitesProductSummary(); },
         "Found nothing to Print between 11/01/26 and 11/30/26"},
        {"end delivery", [&] { m.RMB_WellsiteEndDelivery(); }, "Nothing to Print"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        TMessageBoxRecorder boxes;
        c.run();
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, QLatin1String(c.box));
    }
    {
        TMessageBoxRecorder boxes;
        // Called straight with no sender, as the sites are already on view and the site is chosen.
        m.BtShortWellsitesProductSummaryClick(nullptr);
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, QStringLiteral("Found nothing to Print between 11/01/26 and 11/30/26"));
    }
    const int house = QVN_Login().CurrentHouseUniqueNum;
    // No such house is known, so the report has to stop at the warehouse and not at the empty
    // period. The whole box is compared, and its wording differs from that of the tank report.
    QVN_Login().CurrentHouseUniqueNum = 77;
    {
        TMessageBoxRecorder boxes;
        m.RMB_WellsitesProductSummary();
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, QStringLiteral("Can't locate warehouse 77"));
    }
    QVN_Login().CurrentHouseUniqueNum = house;
    // Neither the empty reports nor the unknown warehouse printed a page.
    EXPECT_TRUE(capture.Names.isEmpty());
}

TEST_F(StockReportsTest, FortyLinkedSitesFillTheHeaderMemos)
{
    ASSERT_NO_FATAL_FAILURE(Menu("CLERK"));
    PostNovember();
    // Adds sites 9000 to 9039 with the same origin as 04-12. The second arg call replaces each %2
    // of the text at once, padded to two digits, so site 9007 becomes LINK-07 with LINKED WELL 07
    // and RIG 07.
    for (int i = 0; i < 40; ++i)
        AsOwner(QStringLiteral("INSERT INTO SITES (SITE_UNIQUENUM, HOUSE_UNIQUENUM, LSD, WELLNAME, RIG, CUST_UNIQUENUM, "
                               "WELLCOMPLETED, SITE_STATUS, ORIGSITE_UNIQUENUM) VALUES (%1, 1, 'LINK-%2', 'LINKED "
                               "WELL %2', 'RIG %2', 20, 'T', 'T', 201)")
                    .arg(9000 + i)
                    .arg(i, 2, 10, QLatin1Char('0')));
    // The chosen site has to carry the origin as well, or it would not belong with the forty
    // linked to it.
    AsOwner(QStringLiteral("UPDATE SITES SET ORIGSITE_UNIQUENUM = 201 WHERE SITE_UNIQUENUM = 201"));
    TFWarehousesMenu& m = *menu;
    TCapture capture;
    CaptureToPdf(capture);
    m.First_Show_DBGridWellsites();
    ELookUp(m, QStringLiteral("04-12"));
    ASSERT_TRUE(m.ThinWellsites.Locate(QStringLiteral("LSD"), QStringLiteral("04-12-051-25W4"), {}));
    m.RMB_WellsiteTicketSummary();
    ASSERT_EQ(capture.Texts.size(), 1u);
    const QString text = Joined(capture.Texts.back()).simplified();
    // The first and the last link, with the last one's well and rig, show that the header took in
    // all forty, and the two tickets that the body still follows after it.
    for (const char* t : {"LINK-00", "LINK-39", "LINKED WELL 39", "RIG 39", "DT-1001", "CT-1006"})
        EXPECT_TRUE(text.contains(QLatin1String(t))) << t;
}

// ---- All warehouses ----

TEST_F(StockReportsTest, AllWarehousesDetailReportLinesUpEachWarehouse)
{
    ASSERT_NO_FATAL_FAILURE(Menu("CLERK"));
    PostNovember();
    TFWarehousesMenu& m = *menu;
    TCapture capture;
    CaptureToPdf(capture);
    // Counted before the press, as the login or the menu may have sent such statements already.
    // The report must add exactly one.
    const int deletes = Sent().Count("DELETE FROM PROCESS_LOCKED_TICKETS");
    m.RunReportButton(QStringLiteral("BtProductAllDetail"), nullptr);
    ASSERT_EQ(capture.Names.size(), 1);
    EXPECT_EQ(Sent().Count("DELETE FROM PROCESS_LOCKED_TICKETS"), deletes + 1);
    EXPECT_TRUE(capture.Names.back().startsWith(QLatin1String("AllWarehousesProductReport")));
    // The order is put on the dataset by the report itself, by name here; the last part of this
    // test switches it to the code.
    EXPECT_TRUE(m.ThinProductAll.OrderBy().startsWith(QLatin1String("1,i.PROD_NAME")));
    const QString text = Joined(capture.Texts.back()).simplified();
    for (const char* t : {"NORTHERN MUD LTD", "All Warehouses Product Report", "Products with None Zero Balances",
                          "DESCRIPTION", "PRIM CLASS", "Qty In Transit", "BARITE", "TOTAL", "NISKU WAREHOUSE"})
        EXPECT_TRUE(text.contains(QLatin1String(t))) << t << "\n" << text.toStdString();
    // The group box is not set, so no group heading may be printed.
    EXPECT_FALSE(text.contains(QLatin1String("Product Group :")));
    // BARITE's line and total against the stock table (CLERK works at NISKU only).
    const double onHand = Scalar(QStringLiteral("SELECT SUM(QTY_ONHAND) FROM INVENTORY WHERE HOUSE_UNIQUENUM = 1 AND "
                                                "MUD_UNIQUENUM = 10 AND PROD_NAME = 'BARITE'"));
    // Written without decimals, as the report prints it, so it can be sought right behind the
    // warehouse's name and behind TOTAL.
    const QString figure = QLocale::c().toString(onHand, 'f', 0);
    EXPECT_TRUE(text.contains(QStringLiteral("NISKU WAREHOUSE ") + figure)) << figure.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("TOTAL ") + figure)) << figure.toStdString();
    Picture(capture.Files.back(), QStringLiteral("ppProductReportAll"));

    // Ordered by code; and a training warehouse is no warehouse of this report.
    m.CheckMudCoRepProductOrder->setChecked(true);
    // Setting the box by code does not count as a click in Qt, so the click handler is called to
    // take over the new order.
    m.CheckMudCoRepProductOrderClick();
    AsOwner(QStringLiteral("UPDATE WAREHOUSES SET TRAINING = 'T' WHERE HOUSE_UNIQUENUM = 1"));
    TMessageBoxRecorder boxes;
    m.RunReportButton(QStringLiteral("BtProductAllDetail"), nullptr);
    // The new order is on the dataset even though nothing was printed, because it is set before
    // the data is read. This text has a blank after its comma, which the one for names lacks.
    EXPECT_TRUE(m.ThinProductAll.OrderBy().startsWith(QLatin1String("1, i.PROD_CODE")));
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].Text, QStringLiteral("Nothing to Print"));
    EXPECT_TRUE(sqlErrors.isEmpty()) << sqlErrors.join(u'\n').toStdString();
}

TEST_F(StockReportsTest, ShortAllWarehousesReportsSendTheirVariant)
{
    ASSERT_NO_FATAL_FAILURE(Menu("CLERK"));
    PostNovember();
    TFWarehousesMenu& m = *menu;
    TCapture capture;
    CaptureToPdf(capture);
    // The switches of one run and what they should become on the way: the parameters sent, whether
    // the lock table is emptied, and the name and title of the report.
    struct Case {
        const char* button;
        bool byCode, groups;
        int mud, groupsParam;
        const char* variant;
        bool emptiesLocks;
        const char* stem;
        const char* title;
    };
    // The order travels in the sign of the company: 10 by name, -10 by code. GROUPS is the reverse
    // of its box, 0 with groups and 1 without. The pattern % lets all products through and T the
    // dangerous ones alone. The all-products report empties the lock table first, the dangerous
    // goods report does not.
    const Case cases[] = {
        {"BtProductAllShort", false, false, 10, 1, "%", true, "ShortAllWarehousesProductReport",
         "All Products in All Warehouses Report till Nov 30, 2026"},
        {"BtProductAllShort", true, true, -10, 0, "%", true, "ShortAllWarehousesProductReport",
         "All Products in All Warehouses Report till Nov 30, 2026"},
        {"BtProductDangerShort", false, false, 10, 1, "T", false, "ShortAllWarehousesDangerousGoodsProductReport",
         "Dangerous Goods in All Warehouses Report till Nov 30, 2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.button << c.byCode << c.groups);
        m.CheckMudCoRepProductOrder->setChecked(c.byCode);
        m.CheckGroups->setChecked(c.groups);
        const int deletes = Sent().Count("DELETE FROM PROCESS_LOCKED_TICKETS");
        const qsizetype before = capture.Names.size();
        TMessageBoxRecorder boxes;
        m.RunReportButton(QLatin1String(c.button), nullptr);
        for (const auto& b : boxes.Calls()) ADD_FAILURE() << b.Text.toStdString();
        EXPECT_EQ(m.ThinProductAllNew.ParamByName(QStringLiteral("MUD_UNIQUENUM")).AsInteger(), c.mud);
        EXPECT_EQ(m.ThinProductAllNew.ParamByName(QStringLiteral("GROUPS")).AsInteger(), c.groupsParam);
        EXPECT_EQ(m.ThinProductAllNew.ParamByName(QStringLiteral("DANGEROUSGOODSREPORT")).AsString(), QLatin1String(c.variant));
        EXPECT_EQ(m.ThinProductAllNew.ParamByName(QStringLiteral("ENDDATE")).AsString(), QStringLiteral("11/30/26"));
        // The difference for this run alone, one or none, as the count itself grows over the
        // cases.
        EXPECT_EQ(Sent().Count("DELETE FROM PROCESS_LOCKED_TICKETS"), deletes + (c.emptiesLocks ? 1 : 0));
        ASSERT_EQ(capture.Names.size(), before + 1);
        EXPECT_TRUE(capture.Names.back().startsWith(QLatin1String(c.stem)));
        const QString text = Joined(capture.Texts.back()).simplified();
        EXPECT_TRUE(text.contains(QLatin1String(c.title))) << text.toStdString();
        // The heading comes with the box and not with the parameter's value, which is 0 when
        // groups are printed.
        EXPECT_EQ(text.contains(QLatin1String("Product Group :")), c.groups);
        Picture(capture.Files.back(), QLatin1String(c.button));
    }
    EXPECT_TRUE(sqlErrors.isEmpty()) << sqlErrors.join(u'\n').toStdString();
}

/// The short report over rows held in memory: one product row with the given number of
/// warehouse columns, each column's status, in-transit and printed quantity.
struct TShortRows {
    // An invalid status stands for a warehouse that does not carry the product; its printed
    // quantity is then left null as well.
    struct Cell {
        QVariant status;
        double inTransit, printed;
    };
    // The rows own the pipeline while a report only points to it, so an object of this type has to
    // stay alive for as long as a report prints from it.
    std::unique_ptr<TppTablePipeline> Pipe;
    explicit TShortRows(int warehouses, const std::vector<Cell>& cells)
    {
        // Seven fields of the product and then five for each of thirty warehouses, 157 in all.
        // AppendRow goes by position, so the values below have to follow this very order.
        QStringList fields{"PROD_GROUP", "PROD_NAME", "PROD_CODE", "UNITWEIGHT", "DANGEROUSGOODS", "TOTAL", "TOTAL_ONRETURN"};
        for (int n = 1; n <= 30; ++n)
            for (const char* f : {"WAREID", "STATUS", "HOUSE_NAME", "INVENTB", "INVENTC"})
                fields << QLatin1String(f) + QString::number(n);
        Pipe = std::make_unique<TppTablePipeline>(QStringLiteral("ShortRows"), fields);
        QVector<QVariant> row{QString(), QStringLiteral("GEL"), QStringLiteral("G1"), 25.0, QStringLiteral("F"), 100.0, 0.0};
        for (int n = 1; n <= 30; ++n) {
            // Warehouses past the given number get five nulls: their fields exist but hold
            // nothing, so the report has no reason to draw them.
            const bool there = n <= warehouses;
            // A warehouse without a given cell is active, has nothing in transit and prints its
            // own number. Number 3 shows 3, so no cell that exists comes out blank and cells can
            // be counted by their text.
            const Cell c = n <= int(cells.size()) ? cells[n - 1] : Cell{QStringLiteral("T"), 0, double(n)};
            row << (there ? QVariant(QStringLiteral("W%1").arg(n)) : QVariant()) << (there ? c.status : QVariant())
                << (there ? QVariant(QStringLiteral("HOUSE %1").arg(n)) : QVariant()) << (there ? QVariant(c.inTransit) : QVariant())
                << (there && c.status.isValid() ? QVariant(c.printed) : QVariant());
        }
        Pipe->AppendRow(row);
    }
};

// Gives the first command drawn by the component of that name, or null when it drew nothing on any
// page. The result points into the pages and is good only while they live. Commands that belong to
// no component are passed over.
const TppDrawCommand* Drawn(const TppPageList& pages, const QString& name)
{
    for (const TppPage& p : pages.Pages)
        for (const TppDrawCommand& c : p.Commands)
            if (c.Component && c.Component->Name == name) return &c;
    return nullptr;
}

TEST_F(StockReportsTest, ShortReportCellsShowStatusTransitAndMissingProducts)
{
    ASSERT_NO_FATAL_FAILURE(Menu("CLERK"));
    TFWarehousesMenu& m = *menu;
    TppReport& r = *m.ppReportProductAllNew;
    TppDataPipeline* own = r.DataPipeline;
    // Puts the report's own pipeline back however the test ends, a failed ASSERT included. Without
    // it the report would go on pointing to rows that were destroyed with the loop.
    const auto back = qScopeGuard([&] { r.DataPipeline = own; });
    struct Case {
        const char* what;
        TShortRows::Cell cell;
        const char* text;
        bool shaded;
        bool black;  // missing, for a superuser
    };
    // The cells of the first warehouse: shading marks stock in transit, an inactive product, whose
    // figure gets an X before it, and a missing one. Only the last asks for the black brush, and
    // gets it for a superuser alone.
    const Case cases[] = {
        {"active, nothing in transit", {QStringLiteral("T"), 0, 5}, "5", false, false},
        {"active, in transit", {QStringLiteral("T"), 3, 4}, "4", true, false},
        {"inactive with a balance", {QStringLiteral("F"), 0, 7}, "X7", true, false},
        {"missing", {QVariant(), 0, 0}, "", true, true},
    };
    for (const bool superUser : {false, true}) {
        // Set on the session before the report is generated, as the look of a missing product and
        // its legend depend on who is logged in.
        QVN_Login().RightsBlock.Set(urSuperUser, superUser);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " superuser " << superUser);
            // Eleven warehouses keep the report to one line of cells. Only the first has the
            // case's cell; the others print their own numbers.
            TShortRows rows(11, {c.cell});
            r.DataPipeline = rows.Pipe.get();
            const auto pages = r.Generate();
            const TppDrawCommand* cell = Drawn(*pages, QStringLiteral("ppDBText121"));
            const TppDrawCommand* shape = Drawn(*pages, QStringLiteral("ppShape26"));
            if (*c.text) {
                ASSERT_TRUE(cell);
                EXPECT_EQ(cell->Lines.join(QString()), QLatin1String(c.text));
            } else {
                // A missing product may be left undrawn or be drawn without text; either will do.
                EXPECT_TRUE(!cell || cell->Lines.join(QString()).isEmpty());
            }
            // An ASSERT, since the lines below use the shape. Past this point it is there exactly
            // when the case expects shading, and the others go on to the next case.
            ASSERT_EQ(shape != nullptr, c.shaded);
            if (!shape) continue;
            EXPECT_EQ(shape->PenColor, QColor(Qt::white));
            // For a user who is no superuser the shape of a missing product is white on white and
            // cannot be seen. The other shaded cells take the highlight colour whoever is logged
            // in.
            const QColor brush = c.black ? (superUser ? QColor(Qt::black) : QColor(Qt::white)) : ToQColor(HighlightColor);
            EXPECT_EQ(shape->BrushColor, brush);
            if (c.black) {
                const TppDrawCommand* legend = Drawn(*pages, QStringLiteral("ppLabel162"));
                ASSERT_TRUE(legend);
                EXPECT_EQ(legend->Lines.join(QString()).startsWith(QLatin1String("Black cell")), superUser);
            }
        }
    }
    // 11 warehouses print one line of cells; 12 and 25 a second line, twenty columns in all.
    for (const int warehouses : {11, 12, 25}) {
        SCOPED_TRACE(warehouses);
        TShortRows rows(warehouses, {});
        r.DataPipeline = rows.Pipe.get();
        const auto pages = r.Generate();
        int cells = 0;
        // The names of the twenty quantity cells, whose numbers do not run in step with the
        // columns. For counting the order is of no matter; a cell counts when it was drawn and
        // holds text.
        for (const int n : {121, 120, 118, 123, 124, 125, 126, 127, 128, 129, 130, 132, 153, 154, 155, 156, 157, 158, 159, 160})
            if (const TppDrawCommand* c = Drawn(*pages, QStringLiteral("ppDBText%1").arg(n)); c && !c->Lines.join(QString()).isEmpty())
                ++cells;
        // With 25 warehouses twenty cells are filled and the last five find no place; 11 and 12
        // are printed in full.
        EXPECT_EQ(cells, std::min(warehouses, 20));
        EXPECT_EQ(Drawn(*pages, QStringLiteral("ppLineSecond")) != nullptr, warehouses > 11);
    }
}

TEST_F(StockReportsTest, SitePopupReprintsEveryIssuedTicketOfTheSite)
{
    ASSERT_NO_FATAL_FAILURE(Menu("CLERK"));
    PostNovember();
    TFWarehousesMenu& m = *menu;
    // PrintMode and the subject prefix are globals that are put back once the run is over, so the
    // handler has to copy them at the moment each ticket is printed.
    struct Printed {
        QString id;
        int mode;
        QString prefix;
    };
    std::vector<Printed> printed;
    const auto handler = [&printed](const TReprintRow& row) { printed.push_back({row.TicketId, PrintMode, EmailSubjectPrefix}); };
    // One handler for all three families, so the tickets of a site land in one list in the order
    // in which they are printed.
    for (const char* family : {"D", "C", "F"}) RegisterTicketPrintHandler(QLatin1String(family), handler);
    // The registry outlives the test and the handler refers to a local vector. An empty handler is
    // put in its place even when an ASSERT ends the test early.
    const auto unregister = qScopeGuard([] {
        for (const char* family : {"D", "C", "F"}) RegisterTicketPrintHandler(QLatin1String(family), {});
    });

    // No site in hand (the tank grid's popup before any well site was listed).
    m.ThinWellsites.Close();
    m.PopupSitesPopup();
    EXPECT_FALSE(m.PrintallissuedWellsiteTickets->isEnabled());
    EXPECT_FALSE(m.EmailWellsiteTicketSummary->isEnabled());
    // Called although the entry is greyed out: the handler itself has to cope with having no site
    // and print nothing.
    m.PrintallissuedWellsiteTicketsClick();
    EXPECT_TRUE(printed.empty());

    m.First_Show_DBGridWellsites();
    ASSERT_TRUE(m.ThinWellsites.Locate(QStringLiteral("LSD"), QStringLiteral("04-12-051-25W4"), {}));
    m.PopupSitesPopup();
    EXPECT_EQ(m.PopSitesWellsite->Caption(), QStringLiteral("04-12-051-25W4"));
    EXPECT_TRUE(m.PrintallissuedWellsiteTickets->isEnabled());
    // Both grids share one menu, which is why it can open without a well site being listed at all.
    ASSERT_EQ(m.DBGridTanks->PopupMenu(), m.PopupSites);
    ASSERT_EQ(m.DBGridWellsites->PopupMenu(), m.PopupSites);
    {
        TMessageBoxRecorder boxes;
        m.PrintallissuedWellsiteTicketsClick();
        // The reprint list asks before each of several tickets, and asks nothing else.
        for (const auto& b : boxes.Calls())
            if (!b.Text.startsWith(QStringLiteral("Re-Printing ")) || !b.Text.endsWith(QStringLiteral("Continue ?")))
                ADD_FAILURE() << b.Text.toStdString();
        // As many questions as tickets printed, so none was asked in vain and no ticket went out
        // without one.
        EXPECT_EQ(boxes.Calls().size(), printed.size());
    }
    QStringList ids;
    for (const Printed& p : printed) {
        ids << p.id;
        // While the tickets are printed the mode is 1 and the prefix is the site's name; after the
        // run both are back to 0 and empty.
        EXPECT_EQ(p.mode, 1);
        EXPECT_EQ(p.prefix, QStringLiteral("04-12-051-25W4"));
    }
    EXPECT_TRUE(ids.contains(QStringLiteral("DT-1001"))) << ids.join(u' ').toStdString();
    EXPECT_TRUE(ids.contains(QStringLiteral("CT-1006"))) << ids.join(u' ').toStdString();
    EXPECT_EQ(PrintMode, 0);
    EXPECT_TRUE(EmailSubjectPrefix.isEmpty());

    // A site without tickets: "Nothing to Print" before any address is asked.
    printed.clear();
    ASSERT_TRUE(m.ThinWellsites.Locate(QStringLiteral("LSD"), QStringLiteral("11-02-052-24W4"), {}));
    // Both modes have to end at the same box, and neither may leave its mode behind.
    for (const int mode : {1, 2}) {
        TMessageBoxRecorder boxes;
        m.EmailallissuedWellsiteTicketsExecute(mode);
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, QStringLiteral("Nothing to Print"));
    }
    EXPECT_TRUE(printed.empty());
    EXPECT_EQ(PrintMode, 0);
}

// The popup's e-mail entries reach the SMTP sink through the real address dialog: one
// mail per summary, one per issued ticket with the site's LSD before the subject.
TEST_F(StockReportsTest, SitePopupMailsReachTheSmtpServer)
{
    ASSERT_NO_FATAL_FAILURE(Menu("CLERK"));
    PostNovember();
    RegisterMasterDataLayer();  // the address dialog
    TFWarehousesMenu& m = *menu;
    mailtest::SmtpSink sink;
    // The port below is known only once the sink runs, so a failed start ends the test here and
    // says why.
    ASSERT_TRUE(sink.Started()) << sink.StartError.toStdString();
    // These settings send the program's mail to the sink on this machine. They have to be written
    // before the first mail goes out.
    WriteRegistryString("ZandorSMTP", "127.0.0.1");
    WriteRegistryString("ZandorSMTPPort", QString::number(sink.Port));
    WriteRegistryString("ZandorSMTPAuth", "3");
    WriteRegistryString("Email_Address", "office@site.test");
    WriteRegistryString("ZandorUserId", "clerk");
    WriteRegistryString("ZandorAuthPassword", "secret");
    WriteRegistryString("ZandorSenderAddress", "tickets@qvn.test");
    // Sends from the address dialog whenever it comes up, and counts how often it did.
    int asked = 0;
    // The address dialog is modal, so the click that opens it does not return until it is closed.
    // The timer goes on firing in the dialog's own event loop and presses OK there. It answers
    // this type of dialog alone; any other modal window is left standing.
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&asked] {
        if (auto* d = qobject_cast<TFEmailAddr*>(QApplication::activeModalWidget())) {
            // Counted at every answer, so a dialog that came up once for each ticket would show as
            // 3 where 1 is expected.
            ++asked;
            d->BTOkClick();
        }
    });
    answer.start();

    // Each issued ticket is printed by a tiny layout of the test's own, named by its id.
    TppReport ticket(QStringLiteral("ppTestTicket"));
    TppLabel* id = ticket.HeaderBand()->Add<TppLabel>(QStringLiteral("ppTestTicketId"), 0.5, 0.2, 4, 0.3);
    const auto handler = [&](const TReprintRow& row) {
        id->Caption = row.TicketId;
        PrintReport(row.TicketId, ticket, QStringLiteral("Tk_UserPrinter"), QStringLiteral("Tk_UserTray"),
                    QStringLiteral("Tk_UserCopies"));
    };
    for (const char* family : {"D", "C", "F"}) RegisterTicketPrintHandler(QLatin1String(family), handler);
    const auto unregister = qScopeGuard([] {
        for (const char* family : {"D", "C", "F"}) RegisterTicketPrintHandler(QLatin1String(family), {});
    });

    m.First_Show_DBGridWellsites();
    ASSERT_TRUE(m.ThinWellsites.Locate(QStringLiteral("LSD"), QStringLiteral("04-12-051-25W4"), {}));
    m.PopupSitesPopup();
    // The sink gives the headers as pairs of name and value. The name is compared in any case, and
    // a mail without a subject gives an empty text, which then matches none of the expected ones.
    auto subject = [](const QJsonObject& msg) {
        for (const auto& h : msg["headers"].toArray())
            if (h.toArray()[0].toString().compare(QLatin1String("Subject"), Qt::CaseInsensitive) == 0)
                return h.toArray()[1].toString();
        return QString();
    };
    struct Case {
        TMenuItem* item;
        QStringList subjects;  // the start of each mail's subject, in order
    };
    // For tickets the site stands before the ticket's number with a blank between them. The three
    // are listed in sorted order, because the subjects received are sorted before they are
    // compared.
    const Case cases[] = {
        {m.EmailWellsiteTicketSummary, {"04-12-051-25W4-WellsiteTicketSummaryReport"}},
        {m.EmailWellsitesProductSummary, {"04-12-051-25W4-WellsitesProductSummaryReport"}},
        {m.EmailallissuedWellsiteTickets, {"04-12-051-25W4 CT-1006", "04-12-051-25W4 DT-1001", "04-12-051-25W4 NF1000"}},
    };
    // The sink is never emptied, so the mails are numbered from 1 over all cases. The cases bring
    // 1, 1 and 3 mails, and the total runs 1, 2, 5.
    int mails = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item->objectName().toStdString());
        ASSERT_TRUE(c.item->isEnabled());
        asked = 0;
        TMessageBoxRecorder boxes;
        // The list asks before it sends each ticket, and Yes is what lets it go on to the next.
        boxes.SetAnswer(QStringLiteral("Yes"));  // the list's "Emailing n of m ... Continue ?"
        c.item->OnClick(c.item);
        for (const auto& b : boxes.Calls())
            if (!b.Text.startsWith(QStringLiteral("Emailing ")) || !b.Text.endsWith(QStringLiteral("Continue ?")))
                ADD_FAILURE() << b.Text.toStdString();
        // One address serves all the tickets of a site: the dialog came up once even for the three
        // mails.
        EXPECT_EQ(asked, 1);
        QStringList got;
        for (int n = 0; n < c.subjects.size(); ++n) {
            const QJsonObject msg = sink.Message(mails + n + 1);
            // An empty object means that this mail never arrived; going on would only compare
            // blanks.
            ASSERT_FALSE(msg.isEmpty()) << "mail " << n + 1 << " of " << c.subjects.size();
            EXPECT_EQ(msg["rcpt_tos"].toArray(), QJsonArray{"office@site.test"});
            const QJsonArray atts = msg["attachments"].toArray();
            ASSERT_EQ(atts.size(), 1);
            EXPECT_TRUE(atts[0].toObject()["name"].toString().endsWith(QLatin1String(".pdf")));
            got << subject(msg);
        }
        // The test does not hold the list to an order of its tickets, so both sides are compared
        // sorted.
        got.sort();
        ASSERT_EQ(got.size(), c.subjects.size());
        for (int n = 0; n < got.size(); ++n)
            EXPECT_TRUE(got[n].startsWith(c.subjects[n])) << got[n].toStdString();
        mails += c.subjects.size();
        // Equality also shows that no mail was sent beyond those looked at above.
        EXPECT_EQ(sink.Count(), mails);
        EXPECT_EQ(PrintMode, 0);
        EXPECT_TRUE(EmailSubjectPrefix.isEmpty());
        EXPECT_FALSE(ReportInProgress);
    }

    // A site without issued tickets: nothing asked, nothing sent.
    ASSERT_TRUE(m.ThinWellsites.Locate(QStringLiteral("LSD"), QStringLiteral("11-02-052-24W4"), {}));
    asked = 0;
    {
        TMessageBoxRecorder boxes;
        // Through the entry's own handler this time. It has to find the list empty before it opens
        // the dialog, as the count of answers below shows.
        m.EmailallissuedWellsiteTicketsClick();
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, QStringLiteral("Nothing to Print"));
    }
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(sink.Count(), mails);
    EXPECT_EQ(PrintMode, 0);
}

// ---- Reconciliation forms ----

TEST_F(StockReportsTest, ReconciliationFormsCountEachProductAsOfTheEndDate)
{
    ASSERT_NO_FATAL_FAILURE(Menu("CLERK"));
    PostNovember();
    TFWarehousesMenu& m = *menu;
    TCapture capture;
    CaptureToPdf(capture);
    m.CheckMudPositive->setChecked(true);
    struct Case {
        const char* button;
        // Held by reference, so the parameters are read from the menu's own dataset after the run.
        TThinClientDataSet& data;
        int sign;
        const char* stem;
        QStringList texts;
    };
    // The box set above stands for both runs, yet the plain form is expected to send 0 and the
    // location form 1.
    const Case cases[] = {
        {"BtInventoryReconciliation", m.ThinProduct, 0, "WarehouseInventoryReconciliationForm",
         {"Warehouse Inventory Reconciliation Form", "As of Nov 30, 2026", "QUANTITY ONHAND", "PER / COUNT", "NISKU WAREHOUSE",
          "2104 8 ST"}},
        {"BtInventoryReconciliationLocation", m.ThinProductLocation, 1, "WarehouseInventoryLocationReconciliationForm",
         {"Warehouse Inventory / Location Reconciliation Form", "As of Nov 30, 2026", "LOCATION", "PER / COUNT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        TMessageBoxRecorder boxes;
        m.RunReportButton(QLatin1String(c.button), nullptr);
        for (const auto& b : boxes.Calls()) ADD_FAILURE() << b.Text.toStdString();
        EXPECT_EQ(c.data.ParamByName(QStringLiteral("C")).AsInteger(), c.sign);
        EXPECT_EQ(c.data.ParamByName(QStringLiteral("ENDDATE")).AsString(), QStringLiteral("11/30/26"));
        EXPECT_EQ(c.data.ParamByName(QStringLiteral("HOUSE_UNIQUENUM")).AsInteger(), 1);
        // Both forms put their own order on the dataset: by group, then by name and by code.
        EXPECT_EQ(c.data.OrderBy(), QStringLiteral("PROD_GROUP,PROD_NAME,PROD_CODE"));
        ASSERT_FALSE(capture.Names.isEmpty());
        EXPECT_TRUE(capture.Names.back().startsWith(QLatin1String(c.stem)));
        const QString text = Joined(capture.Texts.back()).simplified();
        for (const QString& t : c.texts) EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
        Picture(capture.Files.back(), QLatin1String(c.button));
    }
    // BARITE as of Nov 30: what its posted lines up to that day left.
    ASSERT_TRUE(m.ThinProduct.Locate(QStringLiteral("PROD_NAME"), QStringLiteral("BARITE"), {}));
    // Read from the rows that the form left behind, so the printed line is checked against the
    // dataset and not against a figure fixed here.
    const double asOf = m.ThinProduct.FieldByName(QStringLiteral("QTY_ONHAND"))->AsFloat();
    // The first text is the plain form; the last one would be the location form, whose lines are
    // laid out differently.
    const QString text = Joined(capture.Texts.front()).simplified();
    // Allocated, in transit, on hand, code.
    EXPECT_TRUE(text.contains(QStringLiteral("BARITE 0 0 ") + QLocale::c().toString(asOf, 'f', 0) + QStringLiteral(" BAR40")))
        << asOf;
    EXPECT_TRUE(sqlErrors.isEmpty()) << sqlErrors.join(u'\n').toStdString();
}

// ---- Warehouse-to-warehouse transfers ----

TEST_F(StockReportsTest, TransferCellsListTheTicketsBehindThem)
{
    RegisterMasterDataLayer();  // the side windows
    ASSERT_NO_FATAL_FAILURE(Menu("CLERK"));
    TFWarehousesMenu& m = *menu;
    // The demo's transfer 1011 to the tank farm was posted when the database was made.
    m.ReportEndDate = QDate::currentDate();
    TCapture capture;
    CaptureToPdf(capture);
    {
        TMessageBoxRecorder boxes;
        m.RunReportButton(QStringLiteral("BtWarehouseToWarehouseReport"), nullptr);
        for (const auto& b : boxes.Calls()) ADD_FAILURE() << b.Text.toStdString();
    }
    ASSERT_EQ(capture.Names.size(), 1);
    EXPECT_TRUE(capture.Names.back().startsWith(QLatin1String("ShortWhousetoWhouseProductTransferReport")));
    EXPECT_EQ(m.ThinWhousetoWhouseProductTransfer.ParamByName(QStringLiteral("ORDER_BY_PROD_CODE")).AsString(), QStringLiteral("F"));
    const QString text = Joined(capture.Texts.back()).simplified();
    // The period's end is today, so the title is checked only up to the word before that date.
    for (const char* t : {"From Warehouse NISKU WAREHOUSE for MudCo NORTHERN MUD LTD",
                          "Warehouses to Warehouse Product Transfer Report from Nov 01, 2026 till",
                          "NG = GRANDE PRAIRIE TANK FARM", "Product Group : GENERAL", "BARITE", "SODA ASH"})
        EXPECT_TRUE(text.contains(QLatin1String(t))) << t << "\n" << text.toStdString();
    Picture(capture.Files.back(), QStringLiteral("ppReportWhousetoWhouseProductTransfer"));

    // The screen's BARITE cell under NG carries its keys; a click lists the tickets.
    TppReport& r = *m.ppReportWhousetoWhouseProductTransfer;
    ASSERT_TRUE(m.ThinWhousetoWhouseProductTransfer.Locate(QStringLiteral("PROD_NAME"), QStringLiteral("BARITE"), {}));
    // Generated once more because the PDF gives only text, and the click needs the draw commands
    // with the keys they carry.
    const auto pages = r.Generate();
    // Points into the pages made above, which have to stay alive until the last click below.
    TppDrawCommand* barite = nullptr;
    // A transfer cell carries three lines: the number of the destination house, the product and
    // one more. The first column's BARITE cell is picked by the product's name, so its row on the
    // page does not matter.
    for (TppPage& p : pages->Pages)
        for (TppDrawCommand& c : p.Commands)
            if (c.Component && c.Component->Name == QLatin1String("ppTransferCell1") && c.WrappedText.size() == 3 &&
                c.WrappedText[1] == QLatin1String("BARITE"))
                barite = &c;
    ASSERT_TRUE(barite);
    // House 2 is the tank farm, printed in the column headed NG.
    EXPECT_EQ(barite->WrappedText[0], QStringLiteral("2"));
    // The 50 that transfer 1011 moved, the same figure the monthly report counts as transferred.
    EXPECT_EQ(barite->Lines.join(QString()), QStringLiteral("50"));
    ASSERT_TRUE(barite->Component->OnDrawCommandClick);
    {
        TMessageBoxRecorder boxes;
        // The handler gets the component and the command, as it would for a click on the screen;
        // the keys are read from the command.
        barite->Component->OnDrawCommandClick(barite->Component, *barite);
        EXPECT_TRUE(boxes.Calls().empty());
    }
    auto* side = qobject_cast<TFShowWarehouseTrans*>(FShowWarehouseTrans.data());
    // The cast gives null both when no window was made and when the slot holds a window of another
    // type.
    ASSERT_TRUE(side);
    double sum = 0;
    for (side->ThinWarehouseTrans.First(); !side->ThinWarehouseTrans.Eof(); side->ThinWarehouseTrans.Next())
        sum += side->ThinWarehouseTrans.FieldByName(QStringLiteral("QTY"))->AsFloat();
    // The tickets listed have to add up to the figure in the cell that was clicked.
    EXPECT_DOUBLE_EQ(sum, 50);
    CloseSideWindows();

    // A first line that is no number: destination 0, nothing found, the window closed again.
    TppDrawCommand odd = *barite;
    odd.WrappedText[0] = QStringLiteral("x");
    {
        TMessageBoxRecorder boxes;
        barite->Component->OnDrawCommandClick(barite->Component, odd);
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, QStringLiteral("No Warehouse Product Transfer Tickets found"));
    }
    // Whether the window was destroyed or merely hidden does not matter here.
    EXPECT_FALSE(FShowWarehouseTrans && FShowWarehouseTrans->isVisible());
    // While the menu is hidden a click does nothing.
    m.hide();
    {
        TMessageBoxRecorder boxes;
        // The very command that raised a box a moment ago now raises none, so the silence comes
        // from the hidden menu and not from the data.
        barite->Component->OnDrawCommandClick(barite->Component, odd);
        EXPECT_TRUE(boxes.Calls().empty());
    }
    EXPECT_TRUE(sqlErrors.isEmpty()) << sqlErrors.join(u'\n').toStdString();
}

// ---- Product stock tab ----

TEST(ProductYearTest, TwelveMonthsBackFromAnyDay)
{
    // The same day one year earlier. Feb 29, 2028 has no counterpart in 2027 and gives Feb 28,
    // while Mar 1, 2027 gives Mar 1, 2026 and is not moved by the shorter February.
    const struct {
        QDate day, start;
    } cases[] = {
        {QDate(2026, 12, 13), QDate(2025, 12, 13)},
        {QDate(2028, 2, 29), QDate(2027, 2, 28)},
        {QDate(2027, 3, 1), QDate(2026, 3, 1)},
    };
    for (const auto& c : cases) EXPECT_EQ(TFWarehousesMenu::YearBefore(c.day), c.start) << c.day.toString().toStdString();
}

/// The product stock tab shown, every keystroke of its lookup asking the server.
void ShowStockTab(TFWarehousesMenu& m)
{
    // The flag stays raised when this returns. It belongs to the session, so a caller lowers it
    // again, by a scope guard or at once.
    m.PageControl->SetActivePage(m.Tab_MudProduct);
    m.PageControlChange();
    QVN_Login().ForceLookup = true;
}

// Shown again, the tab runs its lookup once more (the stock may have moved meanwhile) and
// stands on the product a product list elsewhere showed last.
TEST_F(StockReportsTest, ProductStockTabShownAgainLooksUpAndStandsOnTheLastProduct)
{
    ASSERT_NO_FATAL_FAILURE(Menu("CLERK"));
    TFWarehousesMenu& m = *menu;
    ShowStockTab(m);
    // Lowered at once, so the lookup expected at the end has to come from showing the tab and not
    // from a forced keystroke.
    QVN_Login().ForceLookup = false;
    m.ELookUpMudProduct->setText(QStringLiteral("*"));
    ASSERT_TRUE(m.ThinMudProduct.Active());
    ASSERT_GE(m.ThinMudProduct.RecordCount(), 3);
    // Two rows on from the first: a tab that merely ran its lookup and stayed on the first row
    // would fail the check below.
    m.ThinMudProduct.MoveBy(2);  // among the rows a lookup brings at once
    const QString name = m.ThinMudProduct.FieldByName(QStringLiteral("PROD_NAME"))->AsString();
    const QString weight = m.ThinMudProduct.FieldByName(QStringLiteral("UNITWEIGHT"))->AsString();
    // Closed, so that finding it active after the return proves that the lookup ran again.
    m.ThinMudProduct.Close();

    m.PageControl->SetActivePage(m.Tab_Warehouses);
    m.PageControlChange();
    TQVN_Session& s = QVN_Login();  // as a product list elsewhere leaves them
    s.LastProductName = name;
    s.ShowProductName = name;
    s.ShowProductWeight = weight;
    m.PageControl->SetActivePage(m.Tab_MudProduct);
    m.PageControlChange();
    ASSERT_TRUE(m.ThinMudProduct.Active()) << "the lookup did not run";
    EXPECT_EQ(m.ThinMudProduct.FieldByName(QStringLiteral("PROD_NAME"))->AsString(), name);
    // The name is used up by the return, so the next showing does not jump back to the same
    // product.
    EXPECT_TRUE(s.LastProductName.isEmpty());
}

// The stock list's colours, cell by cell, on rows of every kind.
TEST_F(StockReportsTest, ProductStockTabColoursEachQuantity)
{
    ASSERT_NO_FATAL_FAILURE(Menu("CLERK"));
    TFWarehousesMenu& m = *menu;
    // Rows held in memory give values the demo stock need not have, such as a negative quantity
    // beside an empty danger mark. The dataset, its source and the grid are destroyed in the
    // reverse order, so none outlives what it points to.
    TThinDataSet rows;
    rows.FastFields = {"PROD_NAME,1,40", "QTY_ONHAND,6,0", "QTY_ALLOCATED,6,0", "QTY_ONRETURN,6,0", "UNITWEIGHT,6,0",
                       "DANGEROUSGOODS,1,1"};
    rows.Open();
    rows.AppendRecord({"BARITE", 5.0, 0.0, 2.0, 25.0, "T"});
    rows.AppendRecord({"GEL", -3.0, 1.0, 0.0, 50.0, "F"});
    rows.AppendRecord({"LIME", 0.0, 0.0, 0.0, 25.0, ""});
    TDataSource src{nullptr};
    src.SetDataSet(&rows);
    TwwDBGrid grid;
    grid.SetDataSource(&src);
    // The colour numbers are written blue, green, red, so 0x0000DD is a red and 0xFFFF00 is aqua.
    // A default QColor stands for a colour that the handler leaves alone.
    const QColor none, white(Qt::white), yellow = ToQColor(0x00FFFF), aqua = ToQColor(0xFFFF00), darkRed = ToQColor(0x0000DD),
                       info = ToQColor(clInfoBk);
    // Stock on hand stands on aqua when positive and in white on dark red when negative. A zero
    // quantity gets white writing and no brush, so it fades into a white row. Allocated and in
    // transit turn yellow when not zero. The unit weight is written in dark red for dangerous
    // goods.
    const struct {
        int row;
        const char* field;
        QColor brush, font;
        bool bold;
    } cases[] = {
        {0, "QTY_ONHAND", aqua, none, true},      {1, "QTY_ONHAND", darkRed, white, true},
        {2, "QTY_ONHAND", none, white, true},     {0, "QTY_ALLOCATED", none, white, true},
        {1, "QTY_ALLOCATED", yellow, none, true}, {0, "QTY_ONRETURN", yellow, none, true},
        {1, "QTY_ONRETURN", none, white, true},   {0, "UNITWEIGHT", info, darkRed, true},
        {1, "UNITWEIGHT", info, none, true},      {0, "PROD_NAME", none, none, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " " << c.field);
        TGridCell cell{&grid, rows.FieldByName(QLatin1String(c.field)), c.row, grid.ColumnIndex(QLatin1String(c.field))};
        TCellColors colors;
        m.DBGridMudProductCalcCellColors(cell, colors);
        EXPECT_EQ(colors.Brush, c.brush);
        EXPECT_EQ(colors.FontColor, c.font);
        EXPECT_EQ(colors.Font.bold(), c.bold);
    }
    // The current cell takes the highlight whatever its value.
    TGridCell current{&grid, rows.FieldByName(QStringLiteral("QTY_ONHAND")), 1, 1, true};
    TCellColors colors, highlight;
    GridCellHighlight(highlight);
    m.DBGridMudProductCalcCellColors(current, colors);
    EXPECT_EQ(colors.Brush, highlight.Brush);
    EXPECT_EQ(colors.FontColor, highlight.FontColor);
}

/// The row counts the grid had at each paint of its rows.
class TRowsAtPaint : public QObject {
public:
    // The model belongs to the grid being watched and is only read, so the grid has to outlive
    // this object.
    explicit TRowsAtPaint(const QAbstractItemModel* model) : FModel(model) {}
    QList<int> Rows;
    // Runs before the widget handles the event, so the count noted is that of the rows about to be
    // drawn. Returning false lets the painting go on.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) Rows << FModel->rowCount();
        return false;
    }

private:
    const QAbstractItemModel* FModel;
};

TEST_F(StockReportsTest, ProductStockTabLookupDrawsTheListOnceWithWhatItFound)
{
    ASSERT_NO_FATAL_FAILURE(Menu("CLERK"));
    PostNovember();
    TFWarehousesMenu& m = *menu;
    ShowStockTab(m);
    const auto unforce = qScopeGuard([] { QVN_Login().ForceLookup = false; });
    m.ELookUpMudProduct->setText(QStringLiteral("B"));
    // Draws what is still waiting to be drawn before the first watch begins, so that each count
    // holds only the paints of its own keystroke.
    QCoreApplication::processEvents();
    ASSERT_GT(m.ThinMudProduct.RecordCount(), 1);
    for (const char* text : {"BAR", "B", "BEN", "ZZZ", "B"}) {
        SCOPED_TRACE(text);
        TRowsAtPaint paints(m.DBGridMudProduct->model());
        m.DBGridMudProduct->viewport()->installEventFilter(&paints);
        m.ELookUpMudProduct->setText(QLatin1String(text));
        // Paints wait in the event queue and come only when events are processed, so the filter
        // has to stay installed until after this call.
        QCoreApplication::processEvents();
        m.DBGridMudProduct->viewport()->removeEventFilter(&paints);
        // Not drawn empty while the request is out, then again with the rows: drawn once
        // with what was found.
        const int found = m.ThinMudProduct.RecordCount();
        ASSERT_FALSE(paints.Rows.isEmpty());
        // The number of paints showing the final count equals the number of all paints: none
        // showed an empty or half-filled list.
        EXPECT_EQ(paints.Rows.count(found), paints.Rows.size());
        // With nothing found, as ZZZ should give, an empty list may be painted more than once,
        // since each paint shows the same.
        if (found > 0) EXPECT_EQ(paints.Rows.size(), 1);
        // A found list stands on its first row; an empty one has no current row, which is -1.
        EXPECT_EQ(m.DBGridMudProduct->CurrentRow(), m.ThinMudProduct.IsEmpty() ? -1 : 0);
    }
}

TEST_F(StockReportsTest, ProductStockTabListsLooksUpAndOpensHistoryAndAllocations)
{
    ASSERT_NO_FATAL_FAILURE(Menu("CLERK"));
    PostNovember();
    // A pick list holds 30 BENTONITE GEL; a listed credit brings 5 back.
    AsOwner(QStringLiteral("UPDATE TICKETS SET TICKET_TYPE = 'DL', POSTED = 'P' WHERE TICKET_UNIQUENUM = 1002"));
    AsOwner(QStringLiteral("UPDATE TICKETS SET TICKET_TYPE = 'CL', POSTED = 'P' WHERE TICKET_UNIQUENUM = 1007"));
    TFWarehousesMenu& m = *menu;
    ShowStockTab(m);
    ASSERT_TRUE(m.DBGridMudProduct->isVisibleTo(&m));
    const auto unforce = qScopeGuard([] { QVN_Login().ForceLookup = false; });

    // Names with a quote or a percent sign go as parameters.
    for (const char* text : {"BAR", "O'BRIEN", "50%"}) {
        SCOPED_TRACE(text);
        m.ELookUpMudProduct->setText(QLatin1String(text));
        // The lookup searches by beginning, so a percent sign is added to what was typed: 50% goes
        // as 50%%. As the text travels as a parameter, the quote in O'BRIEN needs no doubling.
        EXPECT_EQ(m.ThinMudProduct.ParamByName(QStringLiteral("PROD_NAME")).AsString(), QLatin1String(text) + QLatin1Char('%'));
        // The field not searched by gets a pattern that lets all values through.
        EXPECT_EQ(m.ThinMudProduct.ParamByName(QStringLiteral("PROD_CODE")).AsString(), QStringLiteral("%%"));
    }
    EXPECT_TRUE(sqlErrors.isEmpty()) << sqlErrors.join(u'\n').toStdString();
    // Turns the lookup from names to codes. The hint then names the way back, and the two
    // parameters change roles: the typed text goes to PROD_CODE.
    m.wwIButton2Click();
    EXPECT_EQ(m.wwIButton2->toolTip(), QStringLiteral("Sort by Product Name"));
    m.ELookUpMudProduct->setText(QStringLiteral("BAR4"));
    EXPECT_EQ(m.ThinMudProduct.ParamByName(QStringLiteral("PROD_CODE")).AsString(), QStringLiteral("BAR4%"));
    EXPECT_EQ(m.ThinMudProduct.ParamByName(QStringLiteral("PROD_NAME")).AsString(), QStringLiteral("%%"));
    ASSERT_FALSE(m.ThinMudProduct.IsEmpty());
    EXPECT_EQ(m.ThinMudProduct.FieldByName(QStringLiteral("PROD_NAME"))->AsString(), QStringLiteral("BARITE"));
    m.wwIButton2Click();

    // The name's double click: twelve months of BARITE.
    m.ELookUpMudProduct->setText(QStringLiteral("BARITE"));
    TCapture capture;
    CaptureToPdf(capture);
    // Puts the current cell on the first row in the given column and calls the double click
    // handler, which goes by the column: the name prints a history, while an allocated quantity
    // opens the list of tickets.
    auto clickColumn = [&m](const char* field) {
        const int column = m.DBGridMudProduct->ColumnIndex(QLatin1String(field));
        m.DBGridMudProduct->setCurrentIndex(m.DBGridMudProduct->model()->index(0, column));
        m.DBGridMudProductDblClick();
    };
    {
        TMessageBoxRecorder boxes;
        clickColumn("PROD_NAME");
        for (const auto& b : boxes.Calls()) ADD_FAILURE() << b.Text.toStdString();
    }
    ASSERT_EQ(capture.Names.size(), 1);
    // The document is still named after three months, while the text and the period cover twelve.
    EXPECT_TRUE(capture.Names.back().startsWith(QLatin1String("LastThreeMonthsMudProductReport")));
    EXPECT_TRUE(Joined(capture.Texts.back()).contains(QLatin1String("Last 12 Months Only")));
    EXPECT_EQ(m.ReportPeriodStart, TFWarehousesMenu::YearBefore(QDate::currentDate()));
    // The layout is shared with the monthly report, and its label for three months must not be
    // printed here.
    EXPECT_FALSE(m.ppMonthlyReport->Find<TppLabel>(QStringLiteral("ppLast3Months"))->Visible);

    // Allocated and in transit: one list of both, over the product list.
    m.ELookUpMudProduct->setText(QStringLiteral("*"));
    QCoreApplication::processEvents();
    Grab(&m, QStringLiteral("ProductStockTab"));
    m.ELookUpMudProduct->setText(QStringLiteral("BENTONITE"));
    // Pick list 1002, changed at the start, makes this quantity other than zero; without it the
    // double click would have nothing to list.
    ASSERT_NE(m.ThinMudProduct.FieldByName(QStringLiteral("QTY_ALLOCATED"))->AsFloat(), 0);
    clickColumn("QTY_ALLOCATED");
    ASSERT_TRUE(m.DBGridAllocated->isVisibleTo(&m));
    EXPECT_FALSE(m.PanelMudProductSearch->isVisibleTo(&m));
    QStringList tickets;
    for (m.ThinAllocated.First(); !m.ThinAllocated.Eof(); m.ThinAllocated.Next())
        tickets << m.ThinAllocated.FieldByName(QStringLiteral("TICKET_TYPE"))->AsString();
    // Both kinds stand in one list, the pick list before the listed credit.
    EXPECT_EQ(tickets, QStringList({"DL", "CL"}));
    // The last of the grid's column entries, which ends with the title of the customer or
    // warehouse column.
    const QString title = m.DBGridAllocated->Selected().back();
    EXPECT_TRUE(title.endsWith(QLatin1String("Allocated to / In Transit from~Customer / Warehouse"))) << title.toStdString();
    EXPECT_EQ(m.DBGridAllocated->pos(), m.DBGridMudProduct->pos());
    // A mouse move over the product list hides it again.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // Sent straight to the viewport with no button held, as a plain move of the mouse over the
    // product list.
    QCoreApplication::sendEvent(m.DBGridMudProduct->viewport(), &move);
    EXPECT_FALSE(m.DBGridAllocated->isVisibleTo(&m));
    // Close closes the list first and stays on the tab.
    clickColumn("QTY_ALLOCATED");
    ASSERT_TRUE(m.DBGridAllocated->isVisibleTo(&m));
    // The first Close takes away only the list on top: the search panel is back and the tab is
    // still the active one.
    m.BtCloseClick();
    EXPECT_FALSE(m.DBGridAllocated->isVisibleTo(&m));
    EXPECT_TRUE(m.PanelMudProductSearch->isVisibleTo(&m));
    EXPECT_EQ(m.PageControl->ActivePage(), m.Tab_MudProduct);

    // The buy-sell rule: nothing asked of the server.
    QVN_Login().MudBuySellUniqueNum = 40;
    // Counted after the rule is switched on and before the double click, so equality means the
    // refusal was made without a request.
    const qsizetype sent = Sent().Sent.size();
    TMessageBoxRecorder boxes;
    clickColumn("QTY_ONHAND");
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].Text, QStringLiteral("Nothing to Print"));
    EXPECT_EQ(Sent().Sent.size(), sent);
    // The first file is still the twelve months' report, since nothing was printed after it.
    Picture(capture.Files.front(), QStringLiteral("LastTwelveMonths"));
}

/// What each paint of a widget showed, while it is watched.
class TPaintsSeen : public QObject {
public:
    // Watches from its construction to its destruction, so the block it stands in sets what is
    // recorded. The widget has to outlive it, because the destructor takes the filter off again.
    TPaintsSeen(QWidget* w, std::function<QString()> seen) : FWidget(w), FSeen(std::move(seen)) { w->installEventFilter(this); }
    ~TPaintsSeen() override { FWidget->removeEventFilter(this); }
    QStringList Shown;
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The function is called before the widget paints itself, so it tells what this paint is
        // about to show.
        if (e->type() == QEvent::Paint) Shown << FSeen();
        return false;
    }

private:
    QWidget* FWidget;
    std::function<QString()> FSeen;
};

TEST_F(StockReportsTest, ALookupKeystrokeDrawsTheEditBusyThenIdleAndTheListAtMostEmptiedThenFilled)
{
    ASSERT_NO_FATAL_FAILURE(Menu("CLERK"));
    TFWarehousesMenu& m = *menu;
    ShowStockTab(m);
    ASSERT_TRUE(m.DBGridMudProduct->isVisibleTo(&m));
    const auto unforce = qScopeGuard([] { QVN_Login().ForceLookup = false; });
    m.ELookUpMudProduct->setFocus();
    // Focus and a first full list come before the watch, and their events are processed, so none
    // of their painting is counted below.
    m.ELookUpMudProduct->setText(QStringLiteral("*"));
    QCoreApplication::processEvents();
    const QString busy = ToQColor(0xA4FFA4).name(), idle = ToQColor(0x9DFFFF).name();

    for (const char* typed : {"b", "BAR", "*"}) {
        SCOPED_TRACE(typed);
        // Notes the background colour and the text together, so a paint with the right colour but
        // the text still in lower case would be told apart.
        TPaintsSeen edit(m.ELookUpMudProduct, [&m] {
            return m.ELookUpMudProduct->palette().color(QPalette::Base).name() + QLatin1Char(' ') + m.ELookUpMudProduct->text();
        });
        // Watches the viewport, since that is the widget on which a grid's rows are painted.
        TPaintsSeen grid(m.DBGridMudProduct->viewport(),
                         [&m] { return QString::number(m.DBGridMudProduct->model()->rowCount()); });
        m.ELookUpMudProduct->setText(QLatin1String(typed));
        QCoreApplication::processEvents();
        // The typed text once in the busy colour, upper-cased, and once idle: never idle
        // first as typed.
        const QString shown = QString::fromLatin1(typed).toUpper();
        EXPECT_EQ(edit.Shown.join(QStringLiteral(" | ")).toStdString(),
                  (busy + QLatin1Char(' ') + shown + QStringLiteral(" | ") + idle + QLatin1Char(' ') + shown).toStdString());
        // The list at most once emptied, then with its rows.
        const int rows = m.ThinMudProduct.RecordCount();
        // Each of the three texts finds something, so an emptied list can be told from a filled
        // one.
        EXPECT_GT(rows, 0);
        const QString filled = QString::number(rows);
        // Two courses will do: the rows at once, or one empty paint and then the rows. With eight
        // rows found these are 8 alone, or 0 and 8.
        EXPECT_TRUE(grid.Shown == QStringList({filled}) || grid.Shown == QStringList({QStringLiteral("0"), filled}))
            << grid.Shown.join(QStringLiteral(" | ")).toStdString();
    }
}

TEST_F(StockReportsTest, AServerErrorIsShownAndEndsTheReport)
{
    ASSERT_NO_FATAL_FAILURE(Menu("CLERK"));
    TFWarehousesMenu& m = *menu;
    TCapture capture;
    CaptureToPdf(capture);
    struct Case {
        const char* button;
        TThinClientDataSet& data;
    };
    const Case cases[] = {
        {"BtProductAllDetail", m.ThinProductAll},
        {"BtProductAllShort", m.ThinProductAllNew},
        {"BtPrintDangerousGoodsReport", m.ThinHouseProductDanger},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Kept and put back right after the press, before anything is checked, so the menu's
        // dataset has its own statement again even if a check fails.
        const QStringList sql = c.data.SQL();
        c.data.SetSQLText(QStringLiteral("SELECT NO_SUCH_COLUMN FROM NO_SUCH_TABLE"));
        // Emptied for each case, so that the words found below come from this press and not from
        // an earlier one.
        sqlErrors.clear();
        TMessageBoxRecorder boxes;
        m.RunReportButton(QLatin1String(c.button), nullptr);
        c.data.SetSQL(sql);
        // The server's words reach the user, one way or the other, and nothing prints: the
        // engine's, or a server that runs only the program's statements refusing the text.
        QStringList said = sqlErrors;
        for (const auto& b : boxes.Calls()) said << b.Text;
        const QString all = said.join(u' ');
        EXPECT_TRUE(all.contains(QLatin1String("NO_SUCH_TABLE"), Qt::CaseInsensitive) ||
                    all.contains(QLatin1String("statement not known to the program")))
            << said.join(u'|').toStdString();
        // A report that breaks off on an error has to lower its mark as well, or it would stand in
        // the way of the next one.
        EXPECT_FALSE(ReportInProgress);
    }
    EXPECT_TRUE(capture.Names.isEmpty());
    // These errors were provoked on purpose and are not left behind as complaints of the server.
    sqlErrors.clear();
}

}  // namespace
