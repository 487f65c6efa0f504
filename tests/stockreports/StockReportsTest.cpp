// The stock reports of the warehouse menu against a real thinserver on the demo data with
// three of its orders posted (a receipt, a delivery and a credit in November 2026): each
// report printed to PDF and read back, the figures checked against the posted lines, the
// parameters checked on the datasets, and the rules that stop a report before the server.

#include "ThinNet/ThinClientDataSet.h"
#include "ThinNet/ThinClientSocket.h"
#include "app/AppError.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "menu/WarehousesMenu.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/report/Report.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "support/LoggedIn.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace qvn::report;

namespace {

class TCountingSocket : public TThinClientSocket {
public:
    QList<QByteArray> Sent;
    int Count(const QByteArray& text) const
    {
        return int(std::count_if(Sent.begin(), Sent.end(), [&](const QByteArray& b) { return b.contains(text); }));
    }

protected:
    void SendRaw(const QByteArray& bytes) override
    {
        Sent << bytes;
        TThinClientSocket::SendRaw(bytes);
    }
};

class StockReportsTest : public LoggedInTest {
protected:
    std::unique_ptr<TThinClientSocket> MakeSocket() override
    {
        auto socket = std::make_unique<TCountingSocket>();
        socket->OnSQLError = [this](TThinClientSocket&, const QString& text) { sqlErrors << text; };
        return socket;
    }
    TCountingSocket& Sent() { return static_cast<TCountingSocket&>(*Socket); }
    void TearDown() override
    {
        TppReport::PreviewFactory() = nullptr;
        ReportInProgress = false;
        LoggedInTest::TearDown();
    }
    void LogOff() override
    {
        menu.reset();
        LoggedInTest::LogOff();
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
        ASSERT_TRUE(sqlErrors.isEmpty()) << sqlErrors.join(u'\n').toStdString();
    }

    /// The user's menu at NISKU WAREHOUSE with NORTHERN MUD LTD, report period November 2026.
    TFWarehousesMenu& Menu(const char* user)
    {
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
        m.ReportStartDate = QDate(2026, 11, 1);
        m.ReportEndDate = QDate(2026, 11, 30);
        return m;
    }
    /// Picks a product in the MudCo Rep's product grid as a user's click would.
    void PickProduct(TFWarehousesMenu& m, const QString& name)
    {
        m.First_Show_DbGridInventory();
        ASSERT_TRUE(m.ThinRepInventory.Locate(QStringLiteral("PROD_NAME"), name, {})) << name.toStdString();
        m.DBGridInventory->UnselectAll();
        m.DBGridInventory->SelectRecord();
    }

    /// Reports previewed meanwhile go to PDF files; their names and page texts are kept.
    struct TCapture {
        QStringList Names, Files;
        std::vector<QStringList> Texts;
    };
    void CaptureToPdf(TCapture& capture)
    {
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
        const QString dir = qEnvironmentVariable("QVN_REPORT_PICTURES");
        if (dir.isEmpty()) return;
        QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("70"),
                                                       QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                       QStringLiteral("1"), pdf, dir + QLatin1Char('/') + name});
    }

    double Scalar(const QString& sql)
    {
        TThinClientDataSet q;
        q.SetThinClientSocket(Socket.get());
        q.SetSQLText(sql);
        q.Open();
        return q.Fields().front()->AsFloat();
    }

    QStringList sqlErrors;
    QTemporaryDir pdfs;
    std::unique_ptr<TFWarehousesMenu> menu;
};

QString Joined(const QStringList& pages) { return pages.join(QLatin1Char('\n')); }

// ---- Every report prints ----

TEST_F(StockReportsTest, EveryReportPrintsItsTitleUnderItsName)
{
    ASSERT_NO_FATAL_FAILURE(Menu("CLERK"));
    PostNovember();
    TFWarehousesMenu& m = *menu;
    TCapture capture;
    CaptureToPdf(capture);
    struct Case {
        const char* button;
        std::function<void()> before;
        const char* stem;
        QStringList texts;
    };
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        const qsizetype before = capture.Names.size();
        TMessageBoxRecorder boxes;
        if (c.before) c.before();
        m.RunReportButton(QLatin1String(c.button), nullptr);
        // The one-product reports show the list first; the second press prints.
        if (capture.Names.size() == before && c.before) m.RunReportButton(QLatin1String(c.button), nullptr);
        for (const auto& b : boxes.Calls()) ADD_FAILURE() << b.Text.toStdString();
        ASSERT_EQ(capture.Names.size(), before + 1);
        EXPECT_TRUE(capture.Names.back().startsWith(QLatin1String(c.stem))) << capture.Names.back().toStdString();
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
    const Row rows[] = {{"BARITE", 200, 50, 40, 8},
                        {"CAUSTIC SODA", 40, 0, 4, 0},
                        {"PAC LV", 0, 0, 10, 2},
                        {"SACK WRAP", 20, 0, 0, 0},
                        {"SODA ASH", 0, 10, 0, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.product);
        ASSERT_TRUE(m.ThinMonthlyRep.Locate(QStringLiteral("PROD_NAME"), QLatin1String(r.product), {}));
        auto num = [&m](const char* f) { return m.ThinMonthlyRep.FieldByName(QLatin1String(f))->AsFloat(); };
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
        EXPECT_DOUBLE_EQ(last, open + r.mr - r.st - r.dt + r.ct);
        // Today's closing balance is the stock on hand.
        EXPECT_DOUBLE_EQ(last, Scalar(QStringLiteral("SELECT QTY_ONHAND FROM INVENTORY WHERE HOUSE_UNIQUENUM = 1 AND "
                                                     "MUD_UNIQUENUM = 10 AND PROD_NAME = '%1'")
                                          .arg(QLatin1String(r.product))));
    }
    // BARITE's printed group sums (M/R, S/T, C/T, D/T, A/T) and its closing balance.
    const QString text = Joined(capture.Texts.front()).simplified();
    const QString today = QLocale::c().toString(QDate::currentDate(), QStringLiteral("dd-MMM-yyyy"));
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
    PickProduct(m, QStringLiteral("BARITE"));
    QVN_Login().MudBuySellUniqueNum = 40;
    for (const char* button : {"BtMonthlyReportOfSelectedProduct", "BtMonthlyProductReportOfAllProducts",
                               "BtMonthlyProductReportOfAllProductsToExcel", "BTInTransitProductReport", "BtMoved"}) {
        SCOPED_TRACE(button);
        const qsizetype sent = Sent().Sent.size();
        TMessageBoxRecorder boxes;
        m.RunReportButton(QLatin1String(button), nullptr);
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, QStringLiteral("Nothing to Print"));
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
        bool allWarehouses, training, orderByTicket;
        const char* monthlySort;  // monthly and in-transit
        const char* movedSort;
        int house;
        const char* nonMovingHouse;
        const char* trackAll;
    };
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
        TMessageBoxRecorder boxes;
        m.RunReportButton(QStringLiteral("BtMonthlyProductReportOfAllProducts"), nullptr);
        EXPECT_EQ(m.ThinMonthlyRep.ParamByName(QStringLiteral("SORTORDER")).AsString(), QLatin1String(c.monthlySort));
        EXPECT_EQ(m.ThinMonthlyRep.ParamByName(QStringLiteral("HOUSE_UNIQUENUM")).AsInteger(), c.house);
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
        EXPECT_EQ(m.ThinTrackAProduct.ParamByName(QStringLiteral("HOUSE_UNIQUENUM")).AsInteger(), 1);
    }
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
            TMessageBoxRecorder shown;
            m.RunReportButton(QLatin1String(button), nullptr);  // shows the list
        }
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
    m.PageControl->SetActivePage(m.Tab_WarehouseReports);
    m.PageControlChange();
    TCapture capture;
    CaptureToPdf(capture);
    // Never opened: "Nothing to Print" once the list shows.
    m.RunReportButton(QStringLiteral("BtHistoryOfSelectedProduct"), nullptr);
    ASSERT_TRUE(m.DBGridHouseProductAll->isVisibleTo(&m));
    {
        TMessageBoxRecorder boxes;
        m.RunReportButton(QStringLiteral("BtHistoryOfSelectedProduct"), nullptr);
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, QStringLiteral("Nothing to Print"));
    }
    m.ThinHouseProductAll.Locate(QStringLiteral("PROD_NAME"), QStringLiteral("BARITE"), {});
    m.DBGridHouseProductAllDblClick();
    const qsizetype printed = capture.Names.size();
    for (const char* text : {"BA", "B", ""}) {
        TMessageBoxRecorder boxes;
        {
            const QSignalBlocker quiet(m.ELookUpHouseProductAll);
            m.ELookUpHouseProductAll->setText(QLatin1String(text));
        }
        m.RunReportButton(QStringLiteral("BtHistoryOfSelectedProduct"), nullptr);
        EXPECT_TRUE(boxes.Calls().empty()) << text;
    }
    EXPECT_EQ(capture.Names.size(), printed);
}

}  // namespace
