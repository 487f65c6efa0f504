// The warehouse menu's report frame against a real thinserver with the demo data: the
// two-level report buttons by rights and their remembered choice, one report at a time,
// the exports registry, the product lists and dangerous goods printed to PDF and read
// back, the option boxes and report dates, the selection grids and the clickable cells.

#include "ThinNet/ThinClientDataSet.h"
#include "ThinNet/ThinClientSocket.h"
#include "app/AppError.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/ExportRegistry.h"
#include "app/FormRegistry.h"
#include "app/MyMessages.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/TicketPrintRegistry.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "menu/WarehousesMenu.h"
#include "menu/WellsiteCells.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/report/DBPipeline.h"
#include "platform/report/Report.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "support/LoggedIn.h"
#include "support/PdfLayout.h"
#include "support/SentFrames.h"
#include "masterdata/TextsFit.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QLayout>
#include <QListWidget>
#include <QProcess>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <iostream>
#include <memory>

using namespace qvn::report;

namespace {

// Runs the tests on a socket that records the frames it sends, so that a test can count requests
// as well as look at the menu. A test enters through MudCoReps or HouseReps, which log a user in
// and bring a new menu to one of the two report tabs. Reports are diverted to PDF files by
// CaptureToPdf, and Count and Exec go to the database past the menu.
class ReportFrameTest : public LoggedInTest {
protected:
    // Supplies the recording socket in place of the base fixture's. Errors the server reports for
    // a statement are only collected here; a test that cares clears sqlErrors first and expects it
    // to be empty afterwards.
    std::unique_ptr<TThinClientSocket> MakeSocket() override
    {
        auto socket = std::make_unique<TSentFramesSocket>();
        socket->OnSQLError = [this](TThinClientSocket&, const QString& text) { sqlErrors << text; };
        return socket;
    }
    QStringList sqlErrors;
    // The cast holds because MakeSocket above makes no other kind of socket.
    TSentFramesSocket& Sent() { return static_cast<TSentFramesSocket&>(*Socket); }
    // Puts the process-wide state back before the base fixture goes on. The preview factory
    // matters most: it holds a reference to a TCapture of the finished test body, which is already
    // gone here.
    void TearDown() override
    {
        TppReport::PreviewFactory() = nullptr;
        ClearMenuExports();
        ReportInProgress = false;
        ArchiveReadOnly = false;
        LoggedInTest::TearDown();
    }
    // The menu goes first, while the login it works with still stands. Tests also call this in
    // mid-course to change users.
    void LogOff() override
    {
        menu.reset();
        LoggedInTest::LogOff();
    }

    /// The user's menu at NISKU WAREHOUSE with NORTHERN MUD LTD on MudCo Rep's.
    TFWarehousesMenu& MudCoReps(const char* user)
    {
        Login(QString::fromLatin1(user));
        // Replaces the menu of an earlier call, so a reference returned before is dead from here
        // on. Tests that use both helpers finish with the first menu before they ask for the
        // second.
        menu = std::make_unique<TFWarehousesMenu>();
        menu->resize(1100, 700);
        menu->show();
        QCoreApplication::processEvents();
        TFWarehousesMenu& m = *menu;
        // Locate only moves the dataset; the row handler is called explicitly so that the menu has
        // taken up warehouse 1 before the double-click opens it.
        if (Dm->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 1, {})) m.GridWarehousesRowChanged();
        m.GridWarehousesDblClick();
        m.ThinMudCompanies.Locate(QStringLiteral("MUD_NAME"), QStringLiteral("NORTHERN MUD LTD"), {});
        // The first double-click goes from the warehouse to its mud companies, this one from the
        // company to its reports. The rights of the user decide whether the report tab is reached,
        // so tests that need it check the active page.
        m.GridMudCompaniesDblClick();
        return m;
    }
    // Starts like MudCoReps but goes straight to the warehouse reports, with no mud company chosen
    // by the helper. The page is set and then the change handler called, as the menu does its work
    // for a page in that handler.
    TFWarehousesMenu& HouseReps(const char* user)
    {
        Login(QString::fromLatin1(user));
        menu = std::make_unique<TFWarehousesMenu>();
        menu->resize(1100, 700);
        menu->show();
        QCoreApplication::processEvents();
        TFWarehousesMenu& m = *menu;
        if (Dm->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 1, {})) m.GridWarehousesRowChanged();
        m.PageControl->SetActivePage(m.Tab_WarehouseReports);
        m.PageControlChange();
        return m;
    }
    /// The captions of the main buttons of the enhanced panel, in order.
    QStringList MainCaptions(TFWarehousesMenu& m)
    {
        QStringList out;
        // Without the panel the list is empty, so a comparison shows a difference instead of
        // crashing.
        if (!m.EnhancedMainPanel) return out;
        // findChildren gives the buttons in the order they were added to the panel, which is what
        // makes the order of the captions comparable.
        for (auto* b : m.EnhancedMainPanel->findChildren<TColorSpeedButton*>()) out << b->Caption();
        return out;
    }
    // Gives nullptr when no main button has this caption. The panel itself must exist, so one of
    // the report tabs has to be open.
    TColorSpeedButton* MainButton(TFWarehousesMenu& m, const QString& caption)
    {
        for (auto* b : m.EnhancedMainPanel->findChildren<TColorSpeedButton*>())
            if (b->Caption() == caption) return b;
        return nullptr;
    }
    // Sub buttons are named "Sub" plus the name of the report button they stand for. The panel
    // holds the buttons of the chosen main button only, so the result is nullptr for a report that
    // belongs to another one.
    TColorSpeedButton* SubButton(TFWarehousesMenu& m, const QString& reportName)
    {
        return m.EnhancedSubPanel->findChild<TColorSpeedButton*>(QStringLiteral("Sub") + reportName);
    }
    // Asks on the owner's socket, so the figure does not depend on the rights of the user under
    // test and adds nothing to the frames counted by Sent(). The statement must return a row whose
    // first column is the number.
    int Count(const QString& sql)
    {
        TThinClientDataSet q;
        q.SetThinClientSocket(OwnerSocket());
        q.SetSQLText(sql);
        q.Open();
        return q.Fields().front()->AsInteger();
    }
    /// Reports previewed meanwhile go to PDF files; their names and page texts are kept.
    struct TCapture {
        // The document names, in the order the reports were previewed; Texts runs parallel to it,
        // with one string per page of each report.
        QStringList Names;
        std::vector<QStringList> Texts;
        // Called after the report has been written and read back but before the preview returns,
        // so it runs while the menu still counts the report as running.
        std::function<void(TppReport*)> During;
    };
    // Installs a preview factory that prints to a file instead of opening a window. It keeps a
    // reference to capture, which must outlive the reports previewed. Files are numbered by the
    // names gathered so far: the first report is 0.pdf, the second 1.pdf. Clearing Names starts
    // again at 0 and overwrites the earlier files.
    void CaptureToPdf(TCapture& capture, const QString& folder)
    {
        TppReport::PreviewFactory() = [&capture, folder](TppReport* r) {
            const QString path = folder + QStringLiteral("/%1.pdf").arg(capture.Names.size());
            capture.Names << r->PrinterSetup.DocumentName;
            r->PrintToPdf(path);
            capture.Texts.push_back(qvn::pdf::PdfPageTexts(path));
            if (capture.During) capture.During(r);
        };
    }

    // Changes demo data as the owner. Tests that use it put the data back, mostly through a scope
    // guard that runs at the end of the body, before TearDown.
    void Exec(const QString& sql) { AsOwner(sql); }

    std::unique_ptr<TFWarehousesMenu> menu;
};

QString Joined(const QStringList& pages) { return pages.join(QLatin1Char('\n')); }

// ---- The exports registry ----

TEST(MenuExports, RegisteredRunsWithMenuAndSenderUnregisteredDoesNothing)
{
    // The registry is process-wide, so it is emptied before as well as after: an entry left by
    // another test would make the first expectations wrong.
    ClearMenuExports();
    const auto clear = qScopeGuard([] { ClearMenuExports(); });
    QWidget menu, sender;
    QWidget* gotMenu = nullptr;
    QObject* gotSender = nullptr;
    EXPECT_FALSE(RunMenuExport(QStringLiteral("BtInventoryReconciliationExcelClick"), &menu, &sender));
    // With no abort function registered the answer is false, the same as when nothing was stopped.
    EXPECT_FALSE(AbortExportingFiles());
    RegisterMenuExport(QStringLiteral("BtInventoryReconciliationExcelClick"), [&](QWidget* m, QObject* s) {
        gotMenu = m;
        gotSender = s;
    });
    // Found although the name is written in lower case: the registry does not tell upper from
    // lower case in handler names.
    EXPECT_TRUE(HasMenuExport(QStringLiteral("btinventoryreconciliationexcelclick")));
    EXPECT_TRUE(RunMenuExport(QStringLiteral("BtInventoryReconciliationExcelClick"), &menu, &sender));
    EXPECT_EQ(gotMenu, &menu);
    EXPECT_EQ(gotSender, &sender);
    RegisterAbortExportingFiles([] { return true; });
    EXPECT_TRUE(AbortExportingFiles());
    // Registering an empty function removes the entry, so HasMenuExport does not count it as
    // present.
    RegisterMenuExport(QStringLiteral("BtInventoryReconciliationExcelClick"), nullptr);
    EXPECT_FALSE(HasMenuExport(QStringLiteral("BtInventoryReconciliationExcelClick")));
}

TEST_F(ReportFrameTest, ExportButtonsGoThroughTheRegistry)
{
    TFWarehousesMenu& m = MudCoReps("CLERK");
    ASSERT_EQ(m.PageControl->ActivePage(), m.Tab_MudCompanyReports);
    {
        TMessageBoxRecorder boxes;
        // Nothing is registered yet, so the button's report ends in a single "not yet" box that
        // gives the title of the export.
        m.RunReportButton(QStringLiteral("BtInventoryReconciliationExcel"), m.Button(QStringLiteral("BtInventoryReconciliationExcel")));
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, NotYetText(QStringLiteral("Warehouse Inventory Reconciliation to Excel")));
    }
    QObject* sender = nullptr;
    // The registry key is the button's object name with "Click" added; the handler gets the menu
    // itself and the button as sender.
    RegisterMenuExport(QStringLiteral("BtInventoryReconciliationExcelClick"),
                       [&](QWidget* w, QObject* s) {
                           EXPECT_EQ(w, &m);
                           sender = s;
                       });
    TMessageBoxRecorder boxes;
    // A real click this time, to show that the button's own path ends in the registry just as the
    // direct call above did.
    m.Button(QStringLiteral("BtInventoryReconciliationExcel"))->Click();
    EXPECT_EQ(sender, m.Button(QStringLiteral("BtInventoryReconciliationExcel")));
    EXPECT_TRUE(boxes.Calls().empty());
    // The product grid's code 4 runs the product usage export with the grid as sender.
    RegisterMenuExport(QStringLiteral("BtProductUsageClick"), [&](QWidget*, QObject* s) { sender = s; });
    // The code stands for the report that waits for a product; the double-click in the grid then
    // completes it.
    m.SelectionReportCode = 4;
    m.DBGridInventoryDblClick();
    EXPECT_EQ(sender, m.DBGridInventory);
}

// ---- Two-level panels by rights, remembered choices ----

TEST_F(ReportFrameTest, MainButtonsFollowTheRights)
{
    REQUIRE_KIND(TRoadKind::Superuser, "its table holds ADMIN's buttons beside CLERK's, logged in by name");
    struct Case {
        const char* user;
        bool mudTab;
        // Captions in the order of the buttons. CLERK lacks Ticket Check and Maintenance among the
        // warehouse reports, while the mud company list is the same for both users.
        QStringList houseMain, mudMain;
    };
    const Case cases[] = {
        {"ADMIN", true,
         {"Warehouse Products", "Warehouse Sites", "Ticket Reports", "Ticket Check", "Audit Trail", "Maintenance"},
         {"Monthly / Summary", "Product Detail", "Inventory Lists", "Wellsites", "Tickets", "Rigs / Jobs"}},
        {"CLERK", true,
         {"Warehouse Products", "Warehouse Sites", "Ticket Reports", "Audit Trail"},
         {"Monthly / Summary", "Product Detail", "Inventory Lists", "Wellsites", "Tickets", "Rigs / Jobs"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        TFWarehousesMenu& h = HouseReps(c.user);
        // The page control that carries the report buttons must be out of sight while the
        // two-level panels stand in for it.
        EXPECT_TRUE(h.HouseButtonsPageControl->isHidden());
        EXPECT_EQ(MainCaptions(h), c.houseMain);
        // From here h is no longer valid, since the helper replaces the menu; its captions were
        // compared above for that reason.
        TFWarehousesMenu& m = MudCoReps(c.user);
        ASSERT_EQ(m.PageControl->ActivePage() == m.Tab_MudCompanyReports, c.mudTab);
        EXPECT_TRUE(m.MudCoButtonsPageControl->isHidden());
        EXPECT_EQ(MainCaptions(m), c.mudMain);
        // No report button of this frame answers "not yet available".
        for (const char* name : {"BtHouseProductList", "BTMudCoDangerousGoods"})
            EXPECT_TRUE(m.ReportButtonAvailable(QLatin1String(name))) << name;
    }
    // The audit trail is the warehouse staff's: a mud company user has neither page nor button.
    TFWarehousesMenu& mudco = HouseReps("MUDCO");
    EXPECT_FALSE(MainCaptions(mudco).contains(QStringLiteral("Audit Trail")));
    auto* audit = mudco.findChild<QWidget*>(QStringLiteral("BTDisplayTicketAuditTrail"));
    // Either is accepted: a button that was not made at all, or one that exists but would not show
    // with the menu.
    EXPECT_TRUE(!audit || !audit->isVisibleTo(&mudco));
}

TEST_F(ReportFrameTest, RememberedMainAndSubButtonsAreRestored)
{
    QTemporaryDir pdfs;
    TCapture capture;
    CaptureToPdf(capture, pdfs.path());
    TFWarehousesMenu& m = MudCoReps("CLERK");
    TColorSpeedButton* lists = MainButton(m, QStringLiteral("Inventory Lists"));
    ASSERT_TRUE(lists);
    lists->Click();
    // Choosing a main button also puts its caption over the sub buttons.
    EXPECT_EQ(m.EnhancedSubPanel->findChild<QLabel*>(QStringLiteral("EnhancedReportSubTitle"))->text(),
              QStringLiteral("Inventory Lists"));
    TColorSpeedButton* sub = SubButton(m, QStringLiteral("BTMudCoDangerousGoods"));
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->Caption(), QStringLiteral(" Dangerous Goods List"));
    {
        TMessageBoxRecorder boxes;
        sub->Click();
    }
    // The value names the page behind the main button, not its caption: "Inventory Lists" is
    // stored as the Tab_Rep_Wellsites page, with the name of the setting in front.
    EXPECT_EQ(ReadRegistryString(QStringLiteral("MudCoButtonsPageControlMainButtons")),
              QStringLiteral("MudCoButtonsPageControlMainButtonsTab_Rep_Wellsites"));
    // The sub choice is stored under a key that begins with the main choice, so main buttons can
    // remember a sub button of their own.
    EXPECT_EQ(ReadRegistryString(QStringLiteral("MudCoButtonsPageControlMainButtonsTab_Rep_Wellsites."
                                                "MudCoButtonsPageControlSubButtons")),
              QStringLiteral("BTMudCoDangerousGoods"));

    // Out to the warehouse reports and back: the same main and sub button are down.
    m.BtCloseClick();
    // The mud company reports lie two levels below the warehouses, so it takes two closes to come
    // out; the warehouse reports below need one.
    m.BtCloseClick();
    m.PageControl->SetActivePage(m.Tab_WarehouseReports);
    m.PageControlChange();
    m.BtCloseClick();
    m.GridWarehousesDblClick();
    m.GridMudCompaniesDblClick();
    ASSERT_EQ(m.PageControl->ActivePage(), m.Tab_MudCompanyReports);
    // No main button was clicked since the return, so what is down now comes from the remembered
    // choice.
    ASSERT_TRUE(m.EnhancedMainButton);
    EXPECT_EQ(m.EnhancedMainButton->Caption(), QStringLiteral("Inventory Lists"));
    EXPECT_TRUE(m.EnhancedMainButton->Down());
    ASSERT_TRUE(SubButton(m, QStringLiteral("BTMudCoDangerousGoods")));
    EXPECT_TRUE(SubButton(m, QStringLiteral("BTMudCoDangerousGoods"))->Down());
    // A neighbour on the same sub panel, to show that the remembered button alone was pressed and
    // not simply the first ones.
    EXPECT_FALSE(SubButton(m, QStringLiteral("BtHouseProductList"))->Down());
}

TEST_F(ReportFrameTest, EverySubButtonCaptionFitsItsButton)
{
    TFWarehousesMenu& m = MudCoReps("CLERK");
    int checked = 0;
    for (TColorSpeedButton* main : m.EnhancedMainPanel->findChildren<TColorSpeedButton*>()) {
        main->Click();
        // Starts again for each main button because its click fills the sub panel anew. Within one
        // filling the buttons are expected from top to bottom, so each must begin at or below the
        // end of the one before.
        int bottom = 0;
        for (TColorSpeedButton* sub : m.EnhancedSubPanel->findChildren<TColorSpeedButton*>()) {
            // Measures the caption wrapped at words to the button's width less 6 pixels, with a
            // height too large to matter. The wrapped text plus another 6 pixels must then fit the
            // real height.
            const QRect text = sub->fontMetrics().boundingRect(QRect(0, 0, sub->width() - 6, 100000), Qt::TextWordWrap,
                                                               sub->Caption());
            EXPECT_LE(text.height() + 6, sub->height()) << sub->Caption().toStdString() << " is cut off";
            EXPECT_GE(sub->y(), bottom) << sub->Caption().toStdString() << " overlaps the button above";
            bottom = sub->y() + sub->height();
            ++checked;
        }
    }
    // Without this the loops would pass on empty panels.
    EXPECT_GT(checked, 20);
}

TEST_F(ReportFrameTest, ARememberedPageNowEmptyLeavesNothingDown)
{
    // The superuser's maintenance page was chosen last; the clerk has no button on it.
    Login(QStringLiteral("CLERK"));
    // Written while the clerk is logged in and followed by a log off, so that the menu made next
    // meets it as a choice from an earlier session.
    WriteRegistryString(QStringLiteral("HouseButtonsPageControlMainButtons"),
                        QStringLiteral("HouseButtonsPageControlMainButtonsTab_House_Maintenance"));
    LogOff();
    TFWarehousesMenu& m = HouseReps("CLERK");
    EXPECT_FALSE(MainCaptions(m).contains(QStringLiteral("Maintenance")));
    // The remembered page is not replaced by another one: no main button is current, hence no sub
    // buttons are laid out either.
    EXPECT_EQ(m.EnhancedMainButton, nullptr);
    for (auto* b : m.EnhancedMainPanel->findChildren<TColorSpeedButton*>()) EXPECT_FALSE(b->Down());
    EXPECT_TRUE(m.EnhancedSubPanel->findChildren<TColorSpeedButton*>().isEmpty());
}

// ---- One report at a time ----

TEST_F(ReportFrameTest, TheGuardEndsEveryReportAndASecondClickSendsNothing)
{
    QTemporaryDir pdfs;
    TCapture capture;
    CaptureToPdf(capture, pdfs.path());
    TFWarehousesMenu& m = MudCoReps("CLERK");
    // The company has to own its stock, or the dangerous goods report would have nothing to print
    // and the callback below would not run.
    ASSERT_EQ(QVN_Login().CurrentMudUniqueNum, QVN_Login().MudBuySellUniqueNum);
    // Stays at -1 when the callback does not run, so the expectation of 0 also proves that it did.
    int requestsDuring = -1;
    // Runs inside the preview of the first report. The two clicks are thus nested in a running
    // report, the case the flag exists for.
    capture.During = [&](TppReport*) {
        EXPECT_TRUE(ReportInProgress);
        const int before = Sent().Count("MudCoProductDanger") + Sent().Count("GETNEWHOUSELIST");
        TMessageBoxRecorder boxes;
        m.Button(QStringLiteral("BTMudCoDangerousGoods"))->Click();
        m.Button(QStringLiteral("BtHouseProductList"))->Click();
        // Requests of both reports are counted together and the earlier ones taken off, so 0 means
        // that neither click reached the server.
        requestsDuring = Sent().Count("MudCoProductDanger") + Sent().Count("GETNEWHOUSELIST") - before;
        EXPECT_TRUE(boxes.Calls().empty());
    };
    {
        TMessageBoxRecorder boxes;
        m.Button(QStringLiteral("BTMudCoDangerousGoods"))->Click();
    }
    EXPECT_EQ(requestsDuring, 0);
    EXPECT_FALSE(ReportInProgress);
    // The callback expects a running report and clicks again, which is not wanted for the runs
    // below.
    capture.During = nullptr;

    // An empty result, a server error and a print that fails: the flag is cleared each time.
    {
        TMessageBoxRecorder boxes;
        m.CheckMudNegative->setChecked(true);  // no dangerous product is below zero
        m.Button(QStringLiteral("BTMudCoDangerousGoods"))->Click();
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, QStringLiteral("Nothing to Report"));
        EXPECT_FALSE(ReportInProgress);
    }
    // EAbort stands for a silent stop in the middle of printing. Only the flag is looked at here,
    // since an abort brings no text of its own.
    TppReport::PreviewFactory() = [](TppReport*) { throw EAbort(); };
    {
        TMessageBoxRecorder boxes;
        m.CheckMudNegative->setChecked(false);
        m.Button(QStringLiteral("BTMudCoDangerousGoods"))->Click();
        EXPECT_FALSE(ReportInProgress);
    }
    // An ordinary exception has to clear the flag as well, and in addition its text must reach the
    // user as the last box.
    TppReport::PreviewFactory() = [](TppReport*) { throw std::runtime_error("printer gone"); };
    {
        TMessageBoxRecorder boxes;
        m.Button(QStringLiteral("BTMudCoDangerousGoods"))->Click();
        EXPECT_FALSE(ReportInProgress);
        ASSERT_FALSE(boxes.Calls().empty());
        EXPECT_EQ(boxes.Calls().back().Text, QStringLiteral("printer gone"));
    }
}

// ---- Product lists printed to PDF and read back ----

TEST_F(ReportFrameTest, HouseProductListPrintsActiveThenDeactivated)
{
    QTemporaryDir pdfs;
    TCapture capture;
    CaptureToPdf(capture, pdfs.path());
    TFWarehousesMenu& m = MudCoReps("CLERK");
    // Shared by the update, where it picks the product with the lowest number, and by the count of
    // active products, so both speak of the same warehouse and company.
    const QString where = QStringLiteral(" FROM INVENTORY WHERE HOUSE_UNIQUENUM = 1 AND MUD_UNIQUENUM = 10");
    // One product of the list deactivated, so that both runs print.
    Exec(QStringLiteral("UPDATE INVENTORY SET PROD_STATUS = 'F' WHERE PROD_UNIQUENUM = (SELECT MIN(PROD_UNIQUENUM)") +
         where + QStringLiteral(")"));
    // Sets all of the company's inactive products active again. That restores the demo data
    // because it holds no deactivated product of its own.
    const auto restore = qScopeGuard([this] { Exec(QStringLiteral("UPDATE INVENTORY SET PROD_STATUS = 'T' WHERE PROD_STATUS = 'F' AND MUD_UNIQUENUM = 10")); });
    // The list prints one line per name, code and unit weight, so equal combinations are counted
    // once and not per inventory row.
    const int active = Count(QStringLiteral("SELECT COUNT(DISTINCT PROD_NAME || '|' || PROD_CODE || '|' || UNITWEIGHT)") +
                             where + QStringLiteral(" AND PROD_STATUS = 'T'"));
    ASSERT_GT(active, 0);

    // With "F" the warehouse information is printed and the user is first told how to suppress it;
    // with "T" there is neither a box nor a warehouse name.
    struct Case {
        const char* allWarehouses;
        bool warnsFirst;
    };
    for (const Case c : {Case{"F", true}, Case{"T", false}}) {
        SCOPED_TRACE(c.allWarehouses);
        WriteRegistryString(QStringLiteral("ReportMudAllWarehouses"), QLatin1String(c.allWarehouses));
        capture.Names.clear();
        capture.Texts.clear();
        TMessageBoxRecorder boxes;
        m.Button(QStringLiteral("BtHouseProductList"))->Click();
        ASSERT_EQ(boxes.Calls().size(), c.warnsFirst ? 1u : 0u);
        if (c.warnsFirst)
            EXPECT_EQ(boxes.Calls()[0].Text, QStringLiteral("Select All Warehouses to suppress Warehouse Information"));
        // One click prints two reports, the active products first and the deactivated ones second,
        // which is the order in which the indexes below read them.
        ASSERT_EQ(capture.Names.size(), 2);
        EXPECT_TRUE(capture.Names[0].startsWith(QStringLiteral("WarehouseActiveProductReport")));
        // Exactly 14 characters follow the fixed part of the document name.
        EXPECT_EQ(capture.Names[0].size(), QStringLiteral("WarehouseActiveProductReport").size() + 14);
        EXPECT_TRUE(capture.Names[1].startsWith(QStringLiteral("WareHouseDeActivedProductReport")));
        const QString activeText = Joined(capture.Texts[0]);
        const QString deactivatedText = Joined(capture.Texts[1]);
        EXPECT_TRUE(activeText.contains(QStringLiteral("Warehouse Active Product List")));
        EXPECT_TRUE(deactivatedText.contains(QStringLiteral("Warehouse Deactivated Product List")));
        EXPECT_FALSE(activeText.contains(QStringLiteral("DEACTIVATED")));
        EXPECT_EQ(deactivatedText.count(QStringLiteral("DEACTIVATED")), 1);
        // The warehouse name is expected in the run that warned and must be missing in the other
        // one.
        EXPECT_EQ(activeText.contains(QStringLiteral("NISKU WAREHOUSE")), c.warnsFirst);
        EXPECT_TRUE(activeText.contains(QStringLiteral("Product Group :")));
        // One line per product: its unit weight with two decimals.
        EXPECT_EQ(m.ThinHouseProductList.RecordCount(), 1);
    }
    // The active run's rows against the demo data.
    TThinClientDataSet& list = m.ThinHouseProductList;
    // After the click the dataset holds the second run, with its single deactivated product. It is
    // opened again with status "T" to compare the rows of the active run with the count made
    // above.
    ThinOpen(&list, {QStringLiteral("1"), 10, QStringLiteral("T")});
    EXPECT_EQ(list.RecordCount(), active);
}

TEST_F(ReportFrameTest, TheDangerousGoodsHeaderGivesTheMudCompanysAddressCityAndPostalCode)
{
    QTemporaryDir pdfs;
    TCapture capture;
    CaptureToPdf(capture, pdfs.path());
    TFWarehousesMenu& m = MudCoReps("CLERK");
    // Reads the company's values before they change, so that the statement which restores them can
    // be built from what was really there.
    TThinClientDataSet was;
    was.SetThinClientSocket(OwnerSocket());
    was.SetSQLText(QStringLiteral("SELECT POSTALCODE, PROVINCE FROM MUDCOMPANIES WHERE MUD_UNIQUENUM = 10"));
    was.Open();
    const QString restore = QStringLiteral("UPDATE MUDCOMPANIES SET POSTALCODE = '%1', PROVINCE = '%2' WHERE MUD_UNIQUENUM = 10")
                                .arg(was.Fields()[0]->AsString(), was.Fields()[1]->AsString());
    const auto back = qScopeGuard([&] { Exec(restore); });
    // A recognisable postal code and a province expected nowhere else on the page: whichever of
    // the two is printed can be told from the words alone.
    Exec(QStringLiteral("UPDATE MUDCOMPANIES SET POSTALCODE = 'T9E 7Z3', PROVINCE = 'QC' WHERE MUD_UNIQUENUM = 10"));
    // The menu's dataset was read before the update. Reopening it fetches the new values, and the
    // company must be located again because the reopened dataset does not stand on it.
    m.ThinMudCompanies.Close();
    m.ThinMudCompanies.Open();
    ASSERT_TRUE(m.ThinMudCompanies.Locate(QStringLiteral("MUD_UNIQUENUM"), 10, {}));
    {
        TMessageBoxRecorder boxes;
        m.Button(QStringLiteral("BTMudCoDangerousGoods"))->Click();
    }
    ASSERT_EQ(capture.Names.size(), 1);
    // The only report of this test, hence file number 0.
    const QList<PdfWord> words = PdfWords(pdfs.path() + QStringLiteral("/0.pdf"));
    const QList<PdfWord> name = PdfFind(words, QStringLiteral("NORTHERN"));
    // The words of the page are separate entries, so the two halves of the postal code are looked
    // for one by one.
    const QList<PdfWord> code = PdfFind(words, QStringLiteral("T9E"));
    const QList<PdfWord> caption = PdfFind(words, QStringLiteral("DANGEROUS"));
    ASSERT_FALSE(name.isEmpty());
    ASSERT_FALSE(caption.isEmpty());
    ASSERT_EQ(code.size(), 1) << "the postal code is printed once, in the header";
    EXPECT_EQ(PdfFind(words, QStringLiteral("7Z3")).size(), 1);
    // Under the name and the city, above the list's caption, where the province stood.
    EXPECT_GT(code[0].Box.top(), name[0].Box.bottom());
    // Positions grow downwards, so a smaller bottom than the caption's top means above it. The
    // last DANGEROUS is taken in case the word stands on the page more than once.
    EXPECT_LT(code[0].Box.bottom(), caption.last().Box.top());
    EXPECT_TRUE(PdfFind(words, QStringLiteral("QC")).isEmpty()) << "the province is not the postal code";
}

TEST_F(ReportFrameTest, DangerousGoodsFollowTheBalanceBoxesAndTheOwner)
{
    QTemporaryDir pdfs;
    TCapture capture;
    CaptureToPdf(capture, pdfs.path());
    TFWarehousesMenu& m = MudCoReps("CLERK");
    // The conditions both counts share: the company's active dangerous products in warehouses that
    // have a link row.
    const QString where = QStringLiteral(
        " FROM INVENTORY I WHERE I.MUD_UNIQUENUM = 10 AND I.DANGEROUSGOODS = 'T' AND I.PROD_STATUS = 'T' AND EXISTS "
        "(SELECT 1 FROM WAREHOUSE_LINKS L WHERE L.HOUSE_UNIQUENUM = I.HOUSE_UNIQUENUM)");
    // A product counts as having stock when one of its six quantities differs from 0, even if the
    // quantity on hand is 0.
    const int withStock = Count(QStringLiteral("SELECT COUNT(DISTINCT I.PROD_NAME || '|' || I.PROD_CODE || '|' || I.UNITWEIGHT)") + where +
                                QStringLiteral(" AND (I.QTY_INITIAL <> 0 OR I.QTY_ALLOCATED <> 0 OR I.QTY_SOLD <> 0 OR "
                                               "I.QTY_ONRETURN <> 0 OR I.QTY_RETURNED <> 0 OR I.QTY_ONHAND <> 0)"));
    // The same products without the condition on quantities; this is what the report must give
    // once the zero box is checked.
    const int all = Count(QStringLiteral("SELECT COUNT(DISTINCT I.PROD_NAME || '|' || I.PROD_CODE || '|' || I.UNITWEIGHT)") + where);
    ASSERT_GT(withStock, 0);
    struct Case {
        bool zero;
        int rows;
    };
    // Unchecked gives the rows with stock, checked gives the full list. Names and texts are
    // cleared for each run so that index 0 is its own report.
    for (const Case c : {Case{false, withStock}, Case{true, all}}) {
        SCOPED_TRACE(c.zero);
        m.CheckMudZero->setChecked(c.zero);
        capture.Names.clear();
        capture.Texts.clear();
        TMessageBoxRecorder boxes;
        m.Button(QStringLiteral("BTMudCoDangerousGoods"))->Click();
        EXPECT_TRUE(boxes.Calls().empty());
        ASSERT_EQ(capture.Names.size(), 1);
        EXPECT_TRUE(capture.Names[0].startsWith(QStringLiteral("DangerousGoodsReport")));
        EXPECT_EQ(m.ThinMudCoProductDanger.RecordCount(), c.rows);
        const QString text = Joined(capture.Texts[0]);
        EXPECT_TRUE(text.contains(QStringLiteral("Mud Company Dangerous Goods")));
        EXPECT_TRUE(text.contains(QStringLiteral("PRIM CLASS")));
        EXPECT_TRUE(text.contains(QStringLiteral("NORTHERN MUD LTD")));
        // Walks the rows the report was printed from, so a product that is in the dataset but
        // missing on paper is found by name.
        for (m.ThinMudCoProductDanger.First(); !m.ThinMudCoProductDanger.Eof(); m.ThinMudCoProductDanger.Next())
            EXPECT_TRUE(text.contains(m.ThinMudCoProductDanger.FieldByName(QStringLiteral("PROD_NAME"))->AsString()));
    }
    // A company whose stock another company owns has nothing of its own to report.
    QVN_Login().MudBuySellUniqueNum = QVN_Login().CurrentMudUniqueNum + 1;
    capture.Names.clear();
    TMessageBoxRecorder boxes;
    m.Button(QStringLiteral("BTMudCoDangerousGoods"))->Click();
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].Text, QStringLiteral("Nothing to Report"));
    EXPECT_TRUE(capture.Names.isEmpty());
}

// Each order the user may choose for a list sends that list's text in that order, and the
// server takes it.
TEST_F(ReportFrameTest, EveryOrderChoiceOfTheListsSendsItsOrderedText)
{
    QTemporaryDir pdfs;
    TCapture capture;
    CaptureToPdf(capture, pdfs.path());
    TFWarehousesMenu& m = MudCoReps("CLERK");
    QVN_Login().ForceLookup = true;
    // Session values and settings last beyond a single menu, so both are put back whatever the way
    // out.
    const auto unforce = qScopeGuard([] {
        QVN_Login().ForceLookup = false;
        WriteRegistryString(QStringLiteral("ReportsOrderByCode"), QStringLiteral("F"));
    });
    ASSERT_TRUE(m.First_Show_DbGridInventory());
    struct Case {
        // True asks for code order in the three lists, false for name order; the strings are the
        // ends of the statements expected for it.
        bool byCode;
        const char* inventory;   // the product lookup's order
        const char* houseList;   // the warehouse product list's
        const char* danger;      // the dangerous goods report's
    };
    const Case cases[] = {
        {true, "ORDER BY PROD_CODE,PROD_NAME,UNITWEIGHT", "ORDER BY PROD_GROUP,PROD_CODE,PROD_NAME",
         "ORDER BY i.Prod_Code,i.Prod_Name"},
        {false, "ORDER BY PROD_NAME,UNITWEIGHT", "ORDER BY PROD_GROUP,PROD_NAME,PROD_CODE",
         "ORDER BY i.Prod_Name,I.Prod_Code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byCode);
        sqlErrors.clear();
        // Set to the opposite of the wanted order, because the button turns it round: for code
        // order it starts as true, and the click leaves it false.
        m.ProductsByName = c.byCode;  // the sort button turns it, and looks up again
        m.DBGridInventoryIButtonClick();
        ASSERT_EQ(m.ProductsByName, !c.byCode);
        // The statement is kept as lines; they are joined with blanks so that an order clause
        // spread over lines can be compared as one string.
        EXPECT_TRUE(m.ThinRepInventory.SQL().join(u' ').endsWith(QLatin1String(c.inventory)));
        EXPECT_TRUE(m.ThinRepInventory.Active());
        // The warehouses' list of the lookup, in the same order.
        const QByteArray sites = QByteArrayLiteral("GET_SITES_REPINVENTORY");
        // The lookup started by the sort button may have sent the same clause already, so the next
        // request is measured from here.
        const int before = Sent().Count(QByteArray(c.inventory));
        // Code 14 is set just for the one lookup that the new text starts, and taken back at once
        // so that later lookups are ordinary ones.
        m.SelectionReportCode = 14;
        m.ELookUpInventory->setText(QStringLiteral("#"));
        m.SelectionReportCode = 0;
        EXPECT_EQ(Sent().Count(QByteArray(c.inventory)), before + 1);
        // At least one, not exactly one, since the recorded frames add up over both rounds.
        EXPECT_GE(Sent().Count(sites), 1);

        WriteRegistryString(QStringLiteral("ReportsOrderByCode"), c.byCode ? QStringLiteral("T") : QStringLiteral("F"));
        // With all warehouses chosen the product list does not open its hint about warehouse
        // information, which would count as an unexpected box below.
        WriteRegistryString(QStringLiteral("ReportMudAllWarehouses"), QStringLiteral("T"));
        capture.Names.clear();
        TMessageBoxRecorder boxes;
        m.Button(QStringLiteral("BtHouseProductList"))->Click();
        EXPECT_TRUE(m.ThinHouseProductList.SQL().join(u' ').endsWith(QLatin1String(c.houseList)));
        m.Button(QStringLiteral("BTMudCoDangerousGoods"))->Click();
        EXPECT_TRUE(m.ThinMudCoProductDanger.SQL().join(u' ').endsWith(QLatin1String(c.danger)));
        // The active products and the dangerous goods print; no product of the demo is deactivated.
        EXPECT_EQ(capture.Names.size(), 2);
        // The one box allowed says that there are no deactivated products; another text would mean
        // that a report stopped for a different reason.
        for (const auto& b : boxes.Calls())
            if (b.Text != QLatin1String("Nothing to Print for Warehouse Deactivated Product List"))
                ADD_FAILURE() << b.Text.toStdString();
        // The server has taken all the ordered statements of this round; a clause it could not
        // read would have left its text here.
        EXPECT_TRUE(sqlErrors.isEmpty()) << sqlErrors.join(u'\n').toStdString();
    }
}

// ---- Product groups, products at zero ----

TEST_F(ReportFrameTest, ProductGroupNamesAreCleanedAndAnEmptyOneIsRefused)
{
    TFWarehousesMenu& m = MudCoReps("CLERK");
    TThinClientDataSet& g = m.ThinMudCoProdGroups;
    // The menu may have opened the groups already; they are opened here only when it has not.
    if (!g.Active()) ThinOpen(&g, {QVN_Login().CurrentMudUniqueNum});
    ASSERT_TRUE(g.Active());
    const int before = g.RecordCount();
    struct Case {
        const char* typed;
        const char* stored;  // nullptr: refused
    };
    // Blanks at the ends go, a double blank becomes one, the bar becomes a hyphen and letters turn
    // to capitals: "  gel|mix  a " ends as "GEL-MIX A". Letters beyond ASCII are raised too.
    // Blanks alone count as no name.
    for (const Case c : {Case{"  gel|mix  a ", "GEL-MIX A"}, Case{"   ", nullptr}, Case{"ünï grp", "ÜNÏ GRP"}}) {
        SCOPED_TRACE(c.typed);
        TMessageBoxRecorder boxes;
        const int had = g.RecordCount();
        g.Append();
        g.FieldByName(QStringLiteral("PROD_GROUP_NAME"))->SetAsString(QString::fromUtf8(c.typed));
        // A refused name stops Post with EAbort. That is expected for the second case, so the test
        // goes on to look at the box and the dataset.
        try {
            g.Post();
        } catch (const EAbort&) {
        }
        if (!c.stored) {
            ASSERT_EQ(boxes.Calls().size(), 1u);
            EXPECT_EQ(boxes.Calls()[0].Text, QStringLiteral("Product Group Name Missing"));
            EXPECT_EQ(boxes.Calls()[0].Buttons, int(mbRetry));
            EXPECT_NE(g.State(), dsInsert) << "the nameless row is dropped, not saved";
            // The count is back to what it was before Append, so no blank row stays in the list.
            EXPECT_EQ(g.RecordCount(), had);
            continue;
        }
        EXPECT_TRUE(boxes.Calls().empty());
        EXPECT_EQ(g.FieldByName(QStringLiteral("PROD_GROUP_NAME"))->AsString(), QString::fromUtf8(c.stored));
        // Only the name was typed; the company's number and name and the new key are expected to
        // be filled in on the way to the database.
        EXPECT_EQ(g.FieldByName(QStringLiteral("MUD_UNIQUENUM"))->AsInteger(), QVN_Login().CurrentMudUniqueNum);
        EXPECT_EQ(g.FieldByName(QStringLiteral("MUD_NAME"))->AsString(), QVN_Login().CurrentMudName);
        EXPECT_GT(g.FieldByName(QStringLiteral("PROD_GROUP_UNIQUENUM"))->AsInteger(), 0);
    }
    // Two of the three names were stored, the refused one added nothing.
    EXPECT_EQ(g.RecordCount(), before + 2);
}

TEST_F(ReportFrameTest, EmptyDangerousGoodsTicketPrintsOnAHiddenCreditDeskFreedEvenWhenItFails)
{
    TFWarehousesMenu& m = MudCoReps("CLERK");
    TQVN_Session& s = QVN_Login();
    {
        TMessageBoxRecorder boxes;
        // With no credit desk registered the button answers with the "not yet" box. The sender may
        // be null for this report.
        m.RunReportButton(QStringLiteral("BTEmptyDangerousGoodsCT"), nullptr);
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, NotYetText(QStringLiteral("Empty Dangerous Goods Credit Ticket")));
    }
    struct TCreditDesk : TFBase {
        std::function<void(TCreditDesk&)> Print;
        TCreditDesk() : TFBase(QStringLiteral("TFCreditDesk")) {}
        void BtPrintClick() override { Print(*this); }
    };
    // What the desk saw while it printed. The defaults are the opposite of what is expected, so a
    // desk that did not print at all cannot pass.
    struct Seen {
        bool request = false, visible = true;
        int left = -1;
    } seen;
    bool fail = false;
    QPointer<TFBase> made;
    // The factory returns a bare pointer and keeps none. The QPointer turns null once the desk is
    // deleted, which is how its release is checked below.
    RegisterDesk(QStringLiteral("CT"), [&](QWidget*) {
        auto* desk = new TCreditDesk;
        desk->Print = [&](TCreditDesk& d) {
            d.show();
            // A widget with WA_DontShowOnScreen counts as visible to Qt although nothing appears
            // on the screen. So the desk is taken as seen only when it is visible without that
            // attribute.
            seen = {s.EmptyDangerousGoodsCTRequest, d.isVisible() && !d.testAttribute(Qt::WA_DontShowOnScreen), d.x()};
            if (fail) throw std::runtime_error("printer gone");
        };
        made = desk;
        return desk;
    });
    const auto unregister = qScopeGuard([] { RegisterDesk(QStringLiteral("CT"), nullptr); });
    // First a print that succeeds, then one that throws in the middle. Freeing the desk and
    // clearing both flags must come out the same.
    for (bool failing : {false, true}) {
        SCOPED_TRACE(failing);
        fail = failing;
        seen = {};
        TMessageBoxRecorder boxes;
        m.RunReportButton(QStringLiteral("BTEmptyDangerousGoodsCT"), nullptr);
        // The session's request flag is up while the desk prints, and by the later check it has
        // been taken down again, even after an exception.
        EXPECT_TRUE(seen.request);
        EXPECT_FALSE(seen.visible);
        EXPECT_LT(seen.left, 2000);  // hidden, not pushed beyond the screen's edge
        EXPECT_TRUE(made.isNull());
        EXPECT_FALSE(s.EmptyDangerousGoodsCTRequest);
        EXPECT_FALSE(ReportInProgress);
        ASSERT_EQ(boxes.Calls().size(), failing ? 1u : 0u);
        if (failing) EXPECT_EQ(boxes.Calls()[0].Text, QStringLiteral("printer gone"));
    }
}

TEST_F(ReportFrameTest, AProductDeactivatedAtZeroLeavesTheList)
{
    REQUIRE_KIND(TRoadKind::Staff, "\" Show Products at zero or less Qty's\" is shown to the superuser and warehouse staff only");
    TFWarehousesMenu& m = HouseReps("ADMIN");
    // Makes sure the list is not empty: the product with the lowest number in warehouse 1 is set
    // to zero.
    Exec(QStringLiteral("UPDATE INVENTORY SET QTY_ONHAND = 0, QTY_ALLOCATED = 0, QTY_ONRETURN = 0 WHERE PROD_UNIQUENUM = "
                        "(SELECT MIN(PROD_UNIQUENUM) FROM INVENTORY WHERE HOUSE_UNIQUENUM = 1)"));
    m.Button(QStringLiteral("BtShowProductsAtZeroOrLessQtys"))->Click();
    EXPECT_FALSE(ReportInProgress);
    TThinClientDataSet& z = m.ThinDBGridSite_LE_Zero;
    ASSERT_TRUE(z.Active());
    ASSERT_GT(z.RecordCount(), 0);
    EXPECT_FALSE(m.DBGridSite_LE_Zero->isHidden());
    EXPECT_FALSE(m.BtPost->isHidden());
    const int rows = z.RecordCount();
    // The row under the cursor, which need not be the product zeroed above. Its key is kept
    // because the row is to leave the list.
    const int key = z.FieldByName(QStringLiteral("PROD_UNIQUENUM"))->AsInteger();
    // The name is locked against editing, while the status can be changed as it is below.
    EXPECT_TRUE(z.FieldByName(QStringLiteral("PROD_NAME"))->ReadOnly);
    z.Edit();
    z.FieldByName(QStringLiteral("PROD_STATUS"))->SetAsString(QStringLiteral("F"));
    z.Post();
    {
        TMessageBoxRecorder refused;  // a refusal fails the test with its text, never waits
        // Post above ends the edit of the row; after this click the change has to be in the
        // database and the list without the product.
        m.BtPostClick();
        for (const auto& box : refused.Calls()) ADD_FAILURE() << box.Text.toStdString();
    }
    // Asked of the database directly, so it does not rest on what the menu's dataset believes.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM INVENTORY WHERE PROD_STATUS = 'F' AND PROD_UNIQUENUM = %1").arg(key)), 1);
    ASSERT_TRUE(z.Active());
    EXPECT_EQ(z.RecordCount(), rows - 1);
    EXPECT_FALSE(z.Locate(QStringLiteral("PROD_UNIQUENUM"), key, {}));
    Exec(QStringLiteral("UPDATE INVENTORY SET PROD_STATUS = 'T' WHERE PROD_UNIQUENUM = %1").arg(key));
}

// ---- Options, dates ----

TEST_F(ReportFrameTest, BalanceBoxesExcludeEachOtherAndGiveTheParameters)
{
    TFWarehousesMenu& m = MudCoReps("CLERK");
    struct Case {
        // The box to click, then the pair whose state is checked afterwards: the mud company's
        // pair or the warehouse's.
        QCheckBox *click, *pos, *neg;
        bool posChecked, negChecked;
        const char *showPos, *showNeg;
        double zeroValue;
        int sign;
        const char* title;
    };
    QCheckBox *mp = m.CheckMudPositive, *mn = m.CheckMudNegative, *hp = m.CheckHousePositive, *hn = m.CheckHouseNegative;
    const double z = TFWarehousesMenu::ShowZeroValue;
    // The rows build on each other. Row 3 clicks the zero box while negative is still checked, so
    // the sign stays -1 and only the zero value changes. Row 4 unchecks negative, which leaves all
    // products. Row 5 clears the zero box again, which leaves the products that are not at zero.
    const Case cases[] = {
        {mp, mp, mn, true, false, "T", "F", 0, 1, "Products with Positive Balances"},
        {mn, mp, mn, false, true, "F", "T", 0, -1, "Products with Negative Balances"},
        {m.CheckMudZero, mp, mn, false, true, "F", "T", z, -1, "Products with Negative Balances"},
        {mn, mp, mn, false, false, "F", "F", z, 0, "All Products"},
        {m.CheckMudZero, mp, mn, false, false, "F", "F", 0, 0, "Products with None Zero Balances"},
        {hn, hp, hn, false, true, "F", "T", 0, -1, "Products with Negative Balances"},
        {hp, hp, hn, true, false, "T", "F", 0, 1, "Products with Positive Balances"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.click->objectName().toStdString() + " -> " + c.title);
        // A real click, which emits clicked as a user's would; setChecked, used after the loop,
        // changes the state without that signal.
        c.click->click();
        EXPECT_EQ(c.pos->isChecked(), c.posChecked);
        EXPECT_EQ(c.neg->isChecked(), c.negChecked);
        // Both pairs write the same two settings, so the last box clicked decides, whichever tab
        // it is on.
        EXPECT_EQ(ReadRegistryString(QStringLiteral("ReportsShowPos")), QLatin1String(c.showPos));
        EXPECT_EQ(ReadRegistryString(QStringLiteral("ReportsShowNeg")), QLatin1String(c.showNeg));
        EXPECT_EQ(TFWarehousesMenu::ZeroParameter(m.CheckMudZero), c.zeroValue);
        EXPECT_EQ(TFWarehousesMenu::BalanceSign(c.pos, c.neg), c.sign);
        QString title;
        // The title takes its text from the boxes and settings alone, so no component is needed.
        m.ppReportTypeGetText(nullptr, title);
        EXPECT_EQ(title, QLatin1String(c.title));
    }
    // Both boxes checked by hand: negative wins.
    m.CheckMudPositive->setChecked(true);
    m.CheckMudNegative->setChecked(true);
    EXPECT_EQ(TFWarehousesMenu::BalanceSign(m.CheckMudPositive, m.CheckMudNegative), -1);
}

TEST_F(ReportFrameTest, DateCloseUpsKeepTheStartBeforeTheEnd)
{
    TFWarehousesMenu& m = MudCoReps("CLERK");
    struct Case {
        bool warehouse, archive, startPicker;
        QDate start, end;                  // chosen in the pickers
        QDate wantStart, wantEnd;          // afterwards
        const char *storedStart, *storedEnd;  // settings values afterwards
    };
    const QDate a(2026, 3, 10), b(2026, 5, 20);
    // With the start moved past the end, the picker just closed wins: from the start picker both
    // become b, from the end picker both become a. Dates in order are kept as chosen. The archive
    // row comes back to a and b because the third row left those in the mud company's pair, and
    // the warehouse rows between do not touch it.
    const Case cases[] = {
        {false, false, true, b, a, b, b, "05/20/26", "05/20/26"},
        {false, false, false, b, a, a, a, "03/10/26", "03/10/26"},
        {false, false, true, a, b, a, b, "03/10/26", "05/20/26"},
        {true, false, false, b, a, a, a, "03/10/26", "03/10/26"},
        {true, false, true, a, b, a, b, "03/10/26", "05/20/26"},
        // A read-only archive: nothing stored, the pickers go back to the period in use.
        {false, true, true, QDate(2020, 1, 1), QDate(2019, 1, 1), a, b, "03/10/26", "05/20/26"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.warehouse ? "WH " : "") + (c.archive ? "archive " : "") + (c.startPicker ? "start" : "end"));
        QDateEdit* start = c.warehouse ? m.ReportWHStartDateEdit : m.ReportStartDateEdit;
        QDateEdit* end = c.warehouse ? m.ReportWHEndDateEdit : m.ReportEndDateEdit;
        const char* startName = c.warehouse ? "ReportWHStartDate" : "ReportStartDate";
        const char* endName = c.warehouse ? "ReportWHEndDate" : "ReportEndDate";
        // Has to be set before the close-up runs, since the handler decides by it whether to store
        // the dates or to put the old ones back.
        ArchiveReadOnly = c.archive;
        start->setDate(c.start);
        end->setDate(c.end);
        // Both pickers are set before one close-up is called, so the handler meets the pair of
        // dates and can compare them.
        if (c.warehouse)
            c.startPicker ? m.ReportWHStartDateCloseUp() : m.ReportWHEndDateCloseUp();
        else
            c.startPicker ? m.ReportStartDateCloseUp() : m.ReportEndDateCloseUp();
        EXPECT_EQ(start->date(), c.wantStart);
        EXPECT_EQ(end->date(), c.wantEnd);
        EXPECT_EQ(c.warehouse ? m.ReportWHStartDate : m.ReportStartDate, c.wantStart);
        EXPECT_EQ(ReadRegistryString(QLatin1String(startName)), QLatin1String(c.storedStart));
        EXPECT_EQ(ReadRegistryString(QLatin1String(endName)), QLatin1String(c.storedEnd));
        ArchiveReadOnly = false;
    }
}

TEST_F(ReportFrameTest, DateCalendarsAreMadeAtTheirFirstOpeningAndTakeThePick)
{
    TFWarehousesMenu& m = MudCoReps("CLERK");
    QCoreApplication::processEvents();
    EXPECT_TRUE(m.findChildren<QCalendarWidget*>().isEmpty()) << "calendars made with the menu";
    struct Case {
        QDateEdit* edit;
        QDate pick;
        // Points at the menu's own date, to show that the pick arrives there as well as in the
        // edit and the settings.
        const QDate* kept;
        const char *setting, *stored;
    };
    const Case cases[] = {
        {m.ReportStartDateEdit, QDate(2026, 2, 3), &m.ReportStartDate, "ReportStartDate", "02/03/26"},
        {m.ReportEndDateEdit, QDate(2026, 6, 7), &m.ReportEndDate, "ReportEndDate", "06/07/26"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        ASSERT_TRUE(c.edit->isVisible());
        // The drop-down arrow at the edit's right end opens the calendar.
        QTest::mouseClick(c.edit, Qt::LeftButton, Qt::NoModifier, QPoint(c.edit->width() - 6, c.edit->height() / 2));
        QCoreApplication::processEvents();
        QCalendarWidget* calendar = c.edit->findChild<QCalendarWidget*>();
        ASSERT_TRUE(calendar);
        ASSERT_TRUE(calendar->window()->isVisible());
        // This only moves the selection; the Return key sent to the table of days below is what
        // confirms it and closes the calendar.
        calendar->setSelectedDate(c.pick);
        auto* days = calendar->findChild<QTableView*>();
        ASSERT_TRUE(days);
        QTest::keyClick(days, Qt::Key_Return);
        // Several rounds, because closing the pop-up and taking over the date may post further
        // events.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_FALSE(calendar->window()->isVisible());
        EXPECT_EQ(c.edit->date(), c.pick);
        EXPECT_EQ(*c.kept, c.pick);
        EXPECT_EQ(ReadRegistryString(QLatin1String(c.setting)), QLatin1String(c.stored));
    }
}

// ---- Selection grids ----

TEST_F(ReportFrameTest, DispatchOfSelectionCodes)
{
    TFWarehousesMenu& m = MudCoReps("CLERK");
    // A report that runs from a selection first shows its selection grid; the others
    // answer with a box.
    struct Case {
        int code;
        bool wellsites;
        const char* box;
        // A function and not a pointer, because a grid may be made only at its first use: a
        // pointer read while the table is filled could still be null.
        std::function<QWidget*()> shown;
    };
    const Case cases[] = {
        {0, false, nullptr, [&m]() -> QWidget* { return m.DBGridInventory; }},
        {2, false, nullptr, [&m]() -> QWidget* { return m.DBGridInventory; }},
        {6, false, nullptr, [&m] { return m.DBGridHouseProductAll; }},
        {15, false, "DBGridInventoryDblClick 15 Unknown", {}},
        {-1, false, "DBGridInventoryDblClick -1 Unknown", {}},
        {8, true, "Wellsites Product Summary", {}},
        {3, true, "DBGridWellsitesDblClick Unknown", {}},
        {10, true, nullptr, [&m]() -> QWidget* { return m.DBGridWellsites; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Takes away what the row before has shown, so a grid left visible cannot pass for the one
        // expected now.
        m.ResetView();
        m.HideGrids();
        m.SelectionReportCode = c.code;
        TMessageBoxRecorder boxes;
        if (c.wellsites)
            m.DBGridWellsitesDblClick();
        else
            m.DBGridInventoryDblClick();
        // A row without a box expects its selection grid in sight; the rows that name a box end
        // there and have no grid to check.
        if (!c.box) {
            EXPECT_TRUE(boxes.Calls().empty());
            EXPECT_FALSE(c.shown()->isHidden());
            continue;
        }
        ASSERT_EQ(boxes.Calls().size(), 1u);
        const QString want = QLatin1String(c.box);
        // Accepts the plain text or the "not yet" form of it, so the row holds whether or not a
        // report is registered behind the code.
        EXPECT_TRUE(boxes.Calls()[0].Text == want || boxes.Calls()[0].Text == NotYetText(want))
            << boxes.Calls()[0].Text.toStdString();
    }
}

TEST_F(ReportFrameTest, ProductLookupTakesParametersAndRelocatesThePriorProduct)
{
    TFWarehousesMenu& m = MudCoReps("CLERK");
    QVN_Login().ForceLookup = true;
    const auto unforce = qScopeGuard([] { QVN_Login().ForceLookup = false; });
    ASSERT_TRUE(m.First_Show_DbGridInventory());
    // The first call shows the grid and says so; a second one finds it shown and returns false.
    EXPECT_FALSE(m.First_Show_DbGridInventory());
    TThinClientDataSet& inv = m.ThinRepInventory;
    ASSERT_TRUE(inv.Active());
    ASSERT_GT(inv.RecordCount(), 1);
    EXPECT_EQ(m.LbSelection_Status->text(), QString::number(inv.RecordCount()) + QStringLiteral(" Products found"));
    // Texts that must reach the server as parameters, untouched.
    for (const char* typed : {"O'BRIEN", "A_B", "ÜBER", "%AR", "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"}) {
        SCOPED_TRACE(typed);
        // Setting the text starts the lookup at once, so the dataset can be checked right after
        // it.
        m.ELookUpInventory->setText(QString::fromUtf8(typed));
        EXPECT_TRUE(inv.Active());
        // Lookup edits take 38 characters: a longer paste is cut there, never split in a character.
        EXPECT_EQ(m.ProductLookupText, QString::fromUtf8(typed).left(38));
    }
    m.ELookUpInventory->setText(QStringLiteral("%AR"));
    EXPECT_GT(inv.RecordCount(), 0);  // "%" stays a wildcard: BARITE and the like

    // The prior product: itself when still listed, else its longest listed prefix of four or more.
    m.ELookUpInventory->setText(QStringLiteral("*"));
    inv.First();
    const QString first = inv.FieldByName(QStringLiteral("PROD_NAME"))->AsString();
    // The fallback needs a prefix of four characters, so a shorter name would make the third case
    // meaningless.
    ASSERT_GE(first.size(), 4);
    struct Case {
        QString prior;
        bool found;
    };
    // The name itself is found directly; with ZZZZ added it is shortened until it fits; four
    // letters and tildes fall back to those four letters; tildes alone find nothing.
    const Case cases[] = {{first, true}, {first + QStringLiteral("ZZZZ"), true}, {first.left(4) + QStringLiteral("~~~"), true},
                          {QStringLiteral("~~~~~~~~"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prior.toStdString());
        // Moves away from the first record, so that ending on it is the work of the relocation.
        inv.Last();
        EXPECT_EQ(m.RelocatePriorProduct(c.prior), c.found);
        if (c.found) EXPECT_EQ(inv.FieldByName(QStringLiteral("PROD_NAME"))->AsString(), first);
    }
    // Code 14 swaps the procedure for one lookup and gives the SQL text back.
    const QStringList sql = inv.SQL();
    m.SelectionReportCode = 14;
    m.ELookUpInventory->setText(QStringLiteral("#"));
    // One request for this procedure so far, sent by the lookup with code 14 and by none of those
    // before it.
    EXPECT_EQ(Sent().Count("GET_SITES_REPINVENTORY"), 1);
    EXPECT_EQ(inv.SQL(), sql);
    // This lookup leaves the grid with four columns; the next ordinary one has to bring the full
    // layout back.
    EXPECT_EQ(m.DBGridInventory->Columns().size(), size_t(4));
    // The next lookup restores the columns: the dropped ones, then a width dragged meanwhile
    // (back to what the column's title and figures need).
    m.SelectionReportCode = 0;
    TwwDBGrid* grid = m.DBGridInventory;
    m.ELookUpInventory->setText(QStringLiteral("A"));
    ASSERT_EQ(grid->Columns().size(), size_t(m.InventoryGridLayout.size()));
    const int set = grid->columnWidth(1);
    // Collects the cut titles and cell texts of the whole menu and keeps those of the inventory
    // grid. An empty result means that everything fits; otherwise the texts themselves appear in
    // the message.
    auto cutIn = [&] {
        QStringList cut;
        for (const QString& t : CutTexts(&m) + CutCellTexts(&m))
            if (t.startsWith(QStringLiteral("DBGridInventory/"))) cut << t;
        return cut.join(" | ").toStdString();
    };
    EXPECT_EQ(cutIn(), "");
    // Stands for a user dragging the column 40 pixels wider; the following lookup must take that
    // back without cutting a text.
    grid->setColumnWidth(1, set + 40);
    m.ELookUpInventory->setText(QStringLiteral("B"));
    EXPECT_LT(grid->columnWidth(1), set + 40);
    EXPECT_EQ(cutIn(), "");
}

TEST_F(ReportFrameTest, ProductReportsAskForAProductFirst)
{
    TFWarehousesMenu& m = MudCoReps("CLERK");
    QVN_Login().ForceLookup = true;
    const auto unforce = qScopeGuard([] { QVN_Login().ForceLookup = false; });
    ASSERT_TRUE(m.First_Show_DbGridInventory());
    ASSERT_GT(m.ThinRepInventory.RecordCount(), 0);
    struct Case {
        const char* lookup;
        bool selected;
        bool given;
    };
    // Two things are needed: a lookup text that is more than blanks, and a selected record. The
    // third and fourth cases have a record but no text, the last has the text but no record.
    for (const Case c : {Case{"*", true, true}, Case{"BA", true, true}, Case{"", true, false}, Case{"  ", true, false},
                         Case{"*", false, false}}) {
        SCOPED_TRACE(c.lookup);
        m.ELookUpInventory->setText(QLatin1String(c.lookup));
        m.ThinRepInventory.First();
        // Clears the selection of the previous case first, so that the record selected is the one
        // under the cursor or none.
        m.DBGridInventory->UnselectAll();
        if (c.selected) m.DBGridInventory->SelectRecord();
        TMessageBoxRecorder boxes;
        EXPECT_EQ(m.CheckSelectedProduct(), c.given);
        ASSERT_EQ(boxes.Calls().size(), c.given ? 0u : 1u);
        if (!c.given) EXPECT_EQ(boxes.Calls()[0].Text, QStringLiteral("First select a product"));
    }
}

// ---- Clickable cells ----

TEST_F(ReportFrameTest, TicketCellsReprintThroughTheirPrintHandler)
{
    TFWarehousesMenu& m = MudCoReps("CLERK");
    TThinClientDataSet tickets;
    tickets.SetThinClientSocket(OwnerSocket());
    // One real ticket of warehouse 1 is enough; its type decides under which handler it is
    // registered below.
    tickets.SetSQLText(QStringLiteral("SELECT FIRST 1 TICKET_UNIQUENUM AS Ticket_UniqueNum, TICKET_TYPE, TICKET_ID FROM TICKETS "
                                      "WHERE HOUSE_UNIQUENUM = 1 ORDER BY TICKET_UNIQUENUM"));
    tickets.Open();
    ASSERT_FALSE(tickets.IsEmpty());
    const int key = tickets.FieldByName(QStringLiteral("TICKET_UNIQUENUM"))->AsInteger();
    const QString type = tickets.FieldByName(QStringLiteral("TICKET_TYPE"))->AsString();
    std::vector<int> printed;
    // Handlers are kept per ticket type. This one notes the ticket number instead of printing, and
    // is unregistered by the guard because it refers to the local list.
    RegisterTicketPrintHandler(type, [&](const TReprintRow& row) { printed.push_back(row.TicketUniqueNum); });
    const auto unregister = qScopeGuard([&] { RegisterTicketPrintHandler(type, nullptr); });

    TppReport report(QStringLiteral("ppTest"));
    // The report reads straight from the ticket dataset, so the cell stands on a real row when its
    // events are called.
    TppDBPipeline pipe(QStringLiteral("ppDBTickets"), &tickets);
    report.DataPipeline = &pipe;
    auto* cell = report.DetailBand()->Add<TppDBText>(QStringLiteral("ppDBTicketId"), 0, 0, 2, 0.2);
    cell->DataField = QStringLiteral("TICKET_ID");
    auto* label = report.DetailBand()->Add<TppLabel>(QStringLiteral("ppLabelWrong"), 2, 0, 2, 0.2);
    struct Case {
        QVariant tag;
        bool reprints;
    };
    // The tag of a drawn cell carries the ticket's key. Only the positive one leads to a reprint;
    // 0, a negative number and a missing tag are passed over without calling the handler.
    for (const Case c : {Case{key, true}, Case{0, false}, Case{-5, false}, Case{QVariant(), false}}) {
        TppDrawCommand cmd;
        cmd.Tag = c.tag;
        printed.clear();
        TMessageBoxRecorder boxes;
        m.ppReprintTicketDrawCommandClick(cell, cmd);
        EXPECT_EQ(printed.size(), c.reprints ? 1u : 0u);
    }
    TppDrawCommand cmd;
    tickets.First();
    // The other half of the pair: when the cell is drawn, the key of the current row is put in its
    // tag, where the click later finds it.
    m.ppReprintTicketDrawCommandCreate(cell, cmd);
    EXPECT_EQ(cmd.Tag.toInt(), key);
    // The wrong kind of sender says so and attaches nothing.
    using THandler = void (TFWarehousesMenu::*)(TppComponent*, TppDrawCommand&);
    // Handlers of creation and of click alike take a data-aware text as sender. A label gets a box
    // that ends with its name.
    for (THandler handler : {&TFWarehousesMenu::ppReprintTicketDrawCommandCreate, &TFWarehousesMenu::ppReprintRef_TicketDrawCommandClick,
                          &TFWarehousesMenu::ppReprintTT_TicketDrawCommandCreate}) {
        TMessageBoxRecorder boxes;
        TppDrawCommand other;
        (m.*handler)(label, other);
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_TRUE(boxes.Calls()[0].Text.endsWith(QStringLiteral("object ppLabelWrong")));
        // The tag stays unset, so a later click on such a cell would have no ticket to print.
        EXPECT_FALSE(other.Tag.isValid());
    }
}

TEST_F(ReportFrameTest, MarkerShapesShowInThePreviewOnly)
{
    TFWarehousesMenu& m = MudCoReps("CLERK");
    TppReport report(QStringLiteral("ppTest"));
    auto* shape = report.DetailBand()->Add<TppShape>(QStringLiteral("ppClickableShape"), 0, 0, 1, 0.3);
    shape->BrushColor = Qt::yellow;
    // The handler decides at print time, by the device the report is generated for, whether the
    // marker appears.
    shape->OnPrint = [&m](TppComponent* s) { m.ppReprintTicketClickableShapePrint(s); };
    // Counts the drawing commands of kind Shape over the pages, that is, what really came out and
    // not what the band holds.
    auto shapes = [](const TppPageList& pages) {
        int n = 0;
        for (const TppPage& p : pages.Pages)
            for (const TppDrawCommand& c : p.Commands) n += c.Kind == TppDrawKind::Shape;
        return n;
    };
    TppGenerateOptions screen;
    screen.DeviceType = QStringLiteral("Screen");
    EXPECT_EQ(shapes(*report.Generate(screen)), 1);
    // The handler also sets the height: it was 0.3 when the shape was added and is 0.12 after the
    // screen run.
    EXPECT_DOUBLE_EQ(shape->Height, 0.12);
    TppGenerateOptions pdf;
    // The same report and shape, generated for a file: the marker leaves no drawing command.
    pdf.DeviceType = QStringLiteral("PDFFile");
    EXPECT_EQ(shapes(*report.Generate(pdf)), 0);
}

// ---- Report text events ----

TEST_F(ReportFrameTest, TicketSummaryOrderedByFollowsTheOptions)
{
    TFWarehousesMenu& m = MudCoReps("CLERK");
    struct Case {
        const char* kinds;  // kinds stored with their own two letters
        const char* voided;
        const char* orderBy;
        const char* text;
    };
    // The kinds are listed in a fixed order whatever is stored. "T" for voided adds "Voided
    // Only.", while "%" and "F" add nothing. Order "1" or " 2 " means date posted, blanks ignored;
    // "0" and "x" mean date issued.
    const Case cases[] = {
        {"DT ST CT MR AT FT PR TT", "%", "0",
         "Tickets included:  DT's, ST's, CT's, MR's, AT's, FT's, PR's, TT's.  Ordered by Date Issued."},
        {"DT", "T", "1", "Tickets included:  DT's. Voided Only.  Ordered by Date Posted."},
        {"", "%", "x", "Tickets included:.  Ordered by Date Issued."},
        {"CT TT", "F", " 2 ", "Tickets included:  CT's, TT's.  Ordered by Date Posted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QStringList kinds = QString::fromLatin1(c.kinds).split(u' ', Qt::SkipEmptyParts);
        // Writes the eight settings in each round, so that no choice of the row before remains.
        for (const char* k : {"DT", "ST", "CT", "MR", "AT", "FT", "PR", "TT"})
            // A value other than the kind's own letters does not count.
            WriteRegistryString(QStringLiteral("Ticket_Summary_") + QLatin1String(k),
                                kinds.contains(QLatin1String(k)) ? QString::fromLatin1(k) : QStringLiteral("XX"));
        WriteRegistryString(QStringLiteral("Ticket_Summary_Voided"), QLatin1String(c.voided));
        WriteRegistryString(QStringLiteral("Ticket_Summary_OrderBy"), QLatin1String(c.orderBy));
        QString text;
        // The text comes from the settings alone, so no component is passed.
        m.TicketSummaryOrderedByGetText(nullptr, text);
        EXPECT_EQ(text, QLatin1String(c.text));
    }
}

TEST_F(ReportFrameTest, RowTextEventsReadThePrintedRow)
{
    TFWarehousesMenu& m = MudCoReps("CLERK");
    TppReport report(QStringLiteral("ppTest"));
    // A pipeline filled by hand gives the handlers a current row with odd values that the demo
    // data may not have.
    TppTablePipeline rows(QStringLiteral("ppRows"), {QStringLiteral("HOUSE_NAME"), QStringLiteral("CITY"), QStringLiteral("PROVINCE"),
                                                     QStringLiteral("USER_NAME"), QStringLiteral("USER_FULLNAME"),
                                                     QStringLiteral("DATE_STARTED"), QStringLiteral("DTWEIGHT"),
                                                     QStringLiteral("DTCOUNT")});
    report.DataPipeline = &rows;
    auto* cell = report.DetailBand()->Add<TppDBText>(QStringLiteral("ppDBText308"));
    cell->DataField = QStringLiteral("USER_FULLNAME");
    auto* variable = report.DetailBand()->Add<TppVariable>(QStringLiteral("ppVariable1"));
    struct Case {
        QVector<QVariant> row;
        const char* house;      // TicketSummaryHouse_NameGetText
        const char* user;       // ppDBText308GetText
        const char* spud;       // ppDBText255GetText
        QVariant quotient;      // ppVariable1Calc
    };
    // The house text is the first word of the name, then city and province, with the blanks kept
    // when a part is empty. For the user the login name is dropped from the front and the next
    // word loses three letters to two stars: CLERK JOHNNY B gives **NNY. A date, or text that
    // reads as one, is written out; other text stays, and null gives UNKNOWN.
    const Case cases[] = {
        {{"NISKU WAREHOUSE", "NISKU", "AB", "", "JOHN SMITH", QDate(2026, 3, 4), 100.0, 4}, "NISKU NISKU AB", "**N",
         "Mar 04, 2026", 25.0},
        {{"", "EDSON", "AB", "CLERK", "CLERK JOHNNY B", "03/04/26", 5.0, 0}, " EDSON AB", "**NNY", "Mar 04, 2026", 0},
        {{"GP", "", "", "A", "A", "spud soon", 1.0, 3}, "GP  ", "**", "spud soon", 1.0 / 3},
        {{"X Y Z", "C", "P", "BOB", "", QVariant(), 0.0, 2}, "X C P", "**", "UNKNOWN", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.house);
        rows.Clear();
        rows.AppendRow(c.row);
        rows.First();
        QString text;
        m.TicketSummaryHouse_NameGetText(cell, text);
        EXPECT_EQ(text, QLatin1String(c.house));
        // The handler receives the text about to be printed and changes it, so it is given the
        // cell's raw value first.
        text = cell->RawText();
        m.ppDBText308GetText(cell, text);
        EXPECT_EQ(text, QLatin1String(c.user));
        m.ppDBText255GetText(cell, text);
        EXPECT_EQ(text, QLatin1String(c.spud));
        QVariant value;
        m.ppVariable1Calc(variable, value);
        // The type counts too: 100.0 by 4 gives the double 25.0, while a count of 0 gives an
        // integer 0 in place of a division.
        EXPECT_EQ(value.typeId(), c.quotient.typeId());
        EXPECT_DOUBLE_EQ(value.toDouble(), c.quotient.toDouble());
    }
}

TEST_F(ReportFrameTest, TitlesKeepTheirBlanksAndImperialCaptionsOnlyRename)
{
    TFWarehousesMenu& m = MudCoReps("CLERK");
    // The two periods lie in different months, so each title shows whether it reads the mud
    // company's dates or the warehouse's.
    m.ReportStartDate = QDate(2026, 3, 1);
    m.ReportEndDate = QDate(2026, 3, 31);
    m.ReportWHStartDate = QDate(2026, 2, 1);
    m.ReportWHEndDate = QDate(2026, 2, 28);
    using THandler = void (TFWarehousesMenu::*)(TppComponent*, QString&);
    struct Case {
        THandler handler;
        const char* text;
    };
    // Compared character by character: the carriage return, the double blank and the blanks at the
    // ends belong to the texts.
    const Case cases[] = {
        {&TFWarehousesMenu::ppLabel339GetText, "Ticket Summary\rfrom Mar 01, 2026 to  Mar 31, 2026 "},
        {&TFWarehousesMenu::ppLabel104GetText, "Well Site Summary Report from Mar 01, 2026 till Mar 31, 2026"},
        {&TFWarehousesMenu::ppLabel440GetText, " Tickets started before and posted past 31 Mar 2026"},
        {&TFWarehousesMenu::ppLabel363GetText, "From Feb 01, 2026 to Feb 28, 2026"},
        {&TFWarehousesMenu::ppLabel178GetText, "Truck Ticket Services Report Feb 01, 2026 till Feb 28, 2026 "},
        {&TFWarehousesMenu::ppLabel158GetText, "All Products in All Warehouses Report till Mar 31, 2026 "},
    };
    for (const Case& c : cases) {
        QString text;
        (m.*c.handler)(nullptr, text);
        EXPECT_EQ(text, QLatin1String(c.text));
    }
    for (bool imperial : {false, true}) {
        QVN_Login().WarehouseOptionFlags.Imperial = imperial;
        // Unit and weight come in with the text of the layout and are changed only for imperial;
        // the total starts empty because its handler writes the text in both cases.
        QString unit = QStringLiteral("UNIT WEIGHT (KG)"), weight = QStringLiteral("Unit Weight (KG)"), total;
        m.ppImperialUnitText(nullptr, unit);
        m.ppImperialWeightText(nullptr, weight);
        m.ppLabel365GetText(nullptr, total);
        EXPECT_EQ(unit, imperial ? QStringLiteral("UNIT WEIGHT (LB)") : QStringLiteral("UNIT WEIGHT (KG)"));
        EXPECT_EQ(weight, imperial ? QStringLiteral("WEIGHT (LB)") : QStringLiteral("Unit Weight (KG)"));
        EXPECT_EQ(total, imperial ? QStringLiteral("Total Weight (LB)") : QStringLiteral("Total Weight (KG)"));
    }
    // The flag belongs to the session and not to the menu, so it is put back by hand.
    QVN_Login().WarehouseOptionFlags.Imperial = false;
    // The all-warehouses texts of the well-site ticket summary: one condition, training warehouses excluded.
    struct AllCase {
        bool box, training;
        const char* title;
        const char *hidden, *shown;
    };
    // The all-warehouses form needs the box checked and no training warehouse. With training on, a
    // checked box counts as unchecked.
    for (const AllCase& c : {AllCase{true, false, "Well Site Ticket Summary Report all Warehouses", "", "CITY"},
                             AllCase{true, true, "Well Site Ticket Summary Report", "HOUSE", ""},
                             AllCase{false, false, "Well Site Ticket Summary Report", "HOUSE", ""}}) {
        m.CheckMudAllWarehouses->setChecked(c.box);
        QVN_Login().WarehouseOptionFlags.TrainingWarehouse = c.training;
        // Both texts are filled beforehand; in each case one handler must empty its text and the
        // other must leave it alone.
        QString title, hidden = QStringLiteral("HOUSE"), shown = QStringLiteral("CITY");
        m.ppLabel188GetText(nullptr, title);
        m.HideOnAllWarehouses(nullptr, hidden);
        m.ShowOnAllWarehouses(nullptr, shown);
        EXPECT_EQ(title, QLatin1String(c.title));
        EXPECT_EQ(hidden, QLatin1String(c.hidden));
        EXPECT_EQ(shown, QLatin1String(c.shown));
    }
    QVN_Login().WarehouseOptionFlags.TrainingWarehouse = false;
}

TEST_F(ReportFrameTest, UserGroupHeaderAndWarehouseColumnsFollowTheirRows)
{
    TFWarehousesMenu& m = MudCoReps("CLERK");
    // The user access rights group header.
    TppReport rights(QStringLiteral("ppReportThinUserAccessRights"));
    TppTablePipeline users(QStringLiteral("ppUsers"), {QStringLiteral("CREATE_TICKETS"), QStringLiteral("LASTDATETIMEON")});
    rights.DataPipeline = &users;
    TppGroup* group = rights.AddGroup(QStringLiteral("ppGroup65"), QStringLiteral("CREATE_TICKETS"), true, false);
    auto* label = group->HeaderBand->Add<TppLabel>(QStringLiteral("ppLabelCanCreateTicketsFor1"));
    // The handler is given the band alone, so the label, region and image are added to that band
    // under the names it knows them by.
    auto* region = group->HeaderBand->Add<TppRegion>(QStringLiteral("ppRegionUserAccessRights1"));
    auto* expired = group->HeaderBand->Add<TppImage>(QStringLiteral("ppImageExpired"));
    // Read once, so that the ages of the rows are counted from the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    struct Case {
        const char* create;
        int daysAgo;
        const char* caption;
        bool regionShown, expiredShown;
    };
    // Right and age are independent: the letter decides the caption and the region, the last log
    // on decides the image. 10 days do not count as expired; 181 and 200 days do.
    for (const Case& c : {Case{"T", 10, "Can create tickets for", true, false},
                          Case{"F", 200, "Can only re-print tickets for", false, true},
                          Case{"T", 181, "Can create tickets for", true, true}}) {
        SCOPED_TRACE(c.daysAgo);
        users.Clear();
        users.AppendRow({QString::fromLatin1(c.create), now.addDays(-c.daysAgo)});
        users.First();
        m.ppGroupHeaderBand65BeforePrint(group->HeaderBand);
        EXPECT_EQ(label->Caption, QLatin1String(c.caption));
        EXPECT_EQ(region->Visible, c.regionShown);
        EXPECT_EQ(expired->Visible, c.expiredShown);
    }

    // Columns of warehouses 12 to 20 of the all-products report and its legend.
    TppReport all(QStringLiteral("ppReportProductAllNew"));
    QStringList fields;
    // Twenty pairs of fields, the number of warehouses one row of this report has room for.
    for (int n = 1; n <= 20; ++n) fields << QStringLiteral("WAREID%1").arg(n) << QStringLiteral("HOUSE_NAME%1").arg(n);
    TppTablePipeline stock(QStringLiteral("ppStock"), fields);
    all.DataPipeline = &stock;
    auto* column = all.DetailBand()->Add<TppDBText>(QStringLiteral("ppDBText160"));
    auto* shape = all.DetailBand()->Add<TppShape>(QStringLiteral("ppShape45"));
    auto* first = all.DetailBand()->Add<TppLine>(QStringLiteral("ppLineFirst"));
    auto* second = all.DetailBand()->Add<TppLine>(QStringLiteral("ppLineSecond"));
    auto* legend = all.DetailBand()->Add<TppDBMemo>(QStringLiteral("ppDBMemo237"));
    // The two sides of the limit: with 11 warehouses the extra column and its shape are hidden and
    // the first line shows, with 12 they appear and the second line takes its place.
    for (int houses : {11, 12}) {
        SCOPED_TRACE(houses);
        QVector<QVariant> row;
        // Places beyond the number of warehouses are filled with empty strings and not left out,
        // since the row must match the forty fields.
        for (int n = 1; n <= 20; ++n) {
            row << (n <= houses ? QVariant(QStringLiteral("W%1").arg(n)) : QVariant(QString()));
            row << (n <= houses ? QVariant(QStringLiteral("HOUSE %1").arg(n)) : QVariant(QString()));
        }
        stock.Clear();
        stock.AppendRow(row);
        // Visibility is settled before the first pass, from the row the pipeline holds at that
        // time.
        m.ppReportProductAllNewStartFirstPass(&all);
        EXPECT_EQ(column->Visible, houses >= 12);
        EXPECT_EQ(shape->Visible, houses >= 12);
        EXPECT_EQ(first->Visible, houses < 12);
        EXPECT_EQ(second->Visible, houses >= 12);
        // The old line has to be gone afterwards: the handler replaces the content of the memo and
        // does not add to it.
        QStringList lines{QStringLiteral("left over")};
        stock.First();
        m.ppDBMemo237GetMemo(legend, lines);
        QStringList want;
        // This memo lists each third warehouse beginning with the first: 1, 4, 7 and 10, for 11
        // and 12 warehouses alike.
        for (int n = 1; n <= houses; n += 3) want << QStringLiteral("W%1 = HOUSE %1").arg(n);
        EXPECT_EQ(lines, want);
    }
}

TEST_F(ReportFrameTest, ContactsAndWarehouseColumnShapesFollowTheirRows)
{
    TFWarehousesMenu& m = MudCoReps("CLERK");
    // The active sites report's contacts and the line under them.
    TppReport sites(QStringLiteral("ppActiveSitesReport"));
    auto* engineer = sites.DetailBand()->Add<TppDBText>(QStringLiteral("ppDBEngineerName"));
    auto* mudmanPhone = sites.DetailBand()->Add<TppDBText>(QStringLiteral("ppDBMudManPhone"));
    auto* line = sites.DetailBand()->Add<TppLine>(QStringLiteral("ppLineEngineerInfo"));
    for (bool withEngineers : {true, false}) {
        m.ActiveSitesWithEngineers = withEngineers;
        // One handler, called for the engineer's name, settles the phone and the line as well, so
        // they must stand in the same report under these names.
        m.ppDBEngineerNamePrint(engineer);
        EXPECT_EQ(engineer->Visible, withEngineers);
        EXPECT_EQ(mudmanPhone->Visible, withEngineers);
        // Without the contacts the line moves up to close the space they would have taken.
        EXPECT_DOUBLE_EQ(line->Top, withEngineers ? 0.2187 : 0.08748);
    }

    // The warehouse columns of the short site report: each column's shape by its number.
    struct ShapeCase {
        int column;
        const char* shape;
    };
    // The numbers fall by one per column, 99 for column 1 to 89 for column 11. Column 12 breaks
    // the run with 100, then 13 goes on with 88 down to 81 for column 20. Beyond that there is no
    // shape and the name is empty.
    for (const ShapeCase c : {ShapeCase{1, "ppShape99"}, ShapeCase{11, "ppShape89"}, ShapeCase{12, "ppShape100"},
                              ShapeCase{13, "ppShape88"}, ShapeCase{20, "ppShape81"}, ShapeCase{21, ""}})
        EXPECT_EQ(TFWarehousesMenu::WellsiteTicketSummaryShape(c.column), QLatin1String(c.shape)) << c.column;
    TppReport shortReport(QStringLiteral("ppSiteShortMudReport"));
    TppTablePipeline stock(QStringLiteral("ppShort"), {QStringLiteral("WAREID1"), QStringLiteral("WAREID12"),
                                                       QStringLiteral("INVENTC1"), QStringLiteral("INVENTC12")});
    shortReport.DataPipeline = &stock;
    auto* cell1 = shortReport.DetailBand()->Add<TppDBText>(QStringLiteral("ppDBText333"));
    cell1->DataField = QStringLiteral("INVENTC1");
    auto* cell12 = shortReport.DetailBand()->Add<TppDBText>(QStringLiteral("ppDBText345"));
    cell12->DataField = QStringLiteral("INVENTC12");
    auto* shape1 = shortReport.DetailBand()->Add<TppShape>(QStringLiteral("ppShape99"));
    auto* shape12 = shortReport.DetailBand()->Add<TppShape>(QStringLiteral("ppShape100"));
    // Column 1 has a warehouse and a quantity of 5; column 12 has neither, its warehouse being
    // null and its quantity 0.
    stock.AppendRow({QStringLiteral("W1"), QVariant(), 5.0, 0.0});
    stock.First();
    m.BtWellsiteTicketSummaryColor(cell1, 1, TFWarehousesMenu::WellsiteTicketSummaryShape(1));
    m.BtWellsiteTicketSummaryColor(cell12, 12, TFWarehousesMenu::WellsiteTicketSummaryShape(12));
    EXPECT_FALSE(shape1->Visible);
    EXPECT_FALSE(shape12->Visible);
    // The colours tell the filled column from the empty one although both shapes end up hidden:
    // black for column 1, white for column 12.
    EXPECT_EQ(shape1->BrushColor, QColor(Qt::black));
    EXPECT_EQ(shape12->BrushColor, QColor(Qt::white));
}

// ---- Pictures for a person to look at ----

// ---- Well-site cells of the product-at-well-sites report ----

/// The product report's stand-in over the menu's dataset, its LSD cells bound to the menu,
/// and a stand-in well-site summary with the four header memos.
struct TWellsiteCellReports {
    TppReport delivered{QStringLiteral("ppProdDeliveredToWellsitesRep")};
    TppDBPipeline deliveredPipe;
    TppDBText* lsd;
    TppDBPipeline summaryPipe;
    // Puts its own summary report in the menu's ppWellsiteReport and ties the LSD cell to the
    // menu's handlers. The menu owns that report, but it reads through summaryPipe of this object,
    // so it must not be printed after this object is gone.
    explicit TWellsiteCellReports(TFWarehousesMenu& m)
        : deliveredPipe(QStringLiteral("ppDBThinProdDeliveredToWellsitesRep"), &m.ThinProdDeliveredToWellsitesRep),
          summaryPipe(QStringLiteral("ppDBWellsiteReport"), &m.ThinWellsiteReport_Vendor_Period)
    {
        delivered.DataPipeline = &deliveredPipe;
        lsd = delivered.DetailBand()->Add<TppDBText>(QStringLiteral("ppDBTextLSD"), 0, 0, 2, 0.2);
        lsd->DataField = QStringLiteral("LSD");
        // The handlers are bound as the real layout would have them, which lets a test go through
        // the cell instead of calling the menu.
        lsd->OnDrawCommandCreate = [&m](TppComponent* s, TppDrawCommand& c) { m.ppLSDDrawCommandCreate(s, c); };
        lsd->OnDrawCommandClick = [&m](TppComponent* s, TppDrawCommand& c) { m.ppLSDDrawCommandClick(s, c); };
        m.ppWellsiteReport = std::make_unique<TppReport>(QStringLiteral("ppWellsiteReport"));
        TppReport& summary = *m.ppWellsiteReport;
        summary.DataPipeline = &summaryPipe;
        double left = 0;
        // Four header memos of width 1.9, placed 2 apart so that their texts do not run into one
        // another on the page.
        for (const char* memo : {"ppWellLSD", "ppWellName", "ppWellRig", "ppWellCompleted"}) {
            summary.HeaderBand()->Add<TppMemo>(QLatin1String(memo), left, 0, 1.9, 0.2);
            left += 2;
        }
        auto* name = summary.DetailBand()->Add<TppDBText>(QStringLiteral("ppDBProdName"), 0, 0, 3, 0.2);
        name->DataField = QStringLiteral("PROD_NAME");
        auto* ticket = summary.DetailBand()->Add<TppDBText>(QStringLiteral("ppDBTicketId"), 3.1, 0, 1.5, 0.2);
        ticket->DataField = QStringLiteral("TICKET_ID");
    }
    /// The LSD cells of a screen generation.
    static std::vector<TppDrawCommand*> Cells(TppPageList& pages, const TppComponent* lsd)
    {
        // The pointers lead into the given pages and are good only as long as those pages live and
        // their command lists do not change.
        std::vector<TppDrawCommand*> out;
        for (TppPage& p : pages.Pages)
            for (TppDrawCommand& c : p.Commands)
                if (c.Component == lsd) out.push_back(&c);
        return out;
    }
};

TEST_F(ReportFrameTest, LSDCellsPrintTheSiteSummaryOfTheirProduct)
{
    QTemporaryDir pdfs;
    TCapture capture;
    CaptureToPdf(capture, pdfs.path());
    TFWarehousesMenu& m = MudCoReps("CLERK");
    // A product delivered to a well site of NISKU by NORTHERN MUD, named with a quote.
    TThinClientDataSet moves;
    moves.SetThinClientSocket(OwnerSocket());
    // Takes the newest move from warehouse 1 with a credit above 0, for a product that still has
    // an inventory row. The site, product and date of the test all come from it.
    moves.SetSQLText(QStringLiteral("SELECT FIRST 1 M.PROD_UNIQUENUM, M.SITE_UNIQUENUM, M.MOVE_DATE FROM RPT_WELLSITE_MOVES(10) M "
                                    "JOIN INVENTORY I ON I.PROD_UNIQUENUM = M.PROD_UNIQUENUM "
                                    "WHERE M.HOUSE_UNIQUENUM = 1 AND M.DTCREDIT > 0 ORDER BY M.MOVE_DATE DESC"));
    moves.Open();
    ASSERT_FALSE(moves.IsEmpty());
    const int prod = moves.FieldByName(QStringLiteral("PROD_UNIQUENUM"))->AsInteger();
    const QDate moved = moves.FieldByName(QStringLiteral("MOVE_DATE"))->AsDateTime().date();
    TThinClientDataSet old;
    old.SetThinClientSocket(OwnerSocket());
    old.SetSQLText(QStringLiteral("SELECT PROD_NAME FROM INVENTORY WHERE PROD_UNIQUENUM = ") + QString::number(prod));
    old.Open();
    const QString oldName = old.Fields().front()->AsString();
    // The old name goes back into an SQL text later, so a quote in it has to be doubled, as
    // O'BRIEN is written O''BRIEN below.
    QString quotedOld = oldName;
    quotedOld.replace(QLatin1Char('\''), QStringLiteral("''"));
    Exec(QStringLiteral("UPDATE INVENTORY SET PROD_NAME = 'O''BRIEN GEL' WHERE PROD_UNIQUENUM = ") + QString::number(prod));
    const auto restore = qScopeGuard([&] {
        Exec(QStringLiteral("UPDATE INVENTORY SET PROD_NAME = '") + quotedOld +
             QStringLiteral("' WHERE PROD_UNIQUENUM = ") + QString::number(prod));
    });
    // Goes back to the first of the month: for the 14th, minus 14 plus 1 gives day 1. The end lies
    // one month after the move, so the move is inside the period.
    m.ReportStartDate = moved.addDays(-moved.day() + 1);
    m.ReportEndDate = moved.addMonths(1);
    // The expected number is taken from the same server procedure, with the site, period and
    // product that the click should use, and compared with the printed lines further down.
    const int expectedLines = Count(QStringLiteral("SELECT COUNT(*) FROM WellsiteREPORT_VENDOR_PERIOD(") +
                                    moves.FieldByName(QStringLiteral("SITE_UNIQUENUM"))->AsString() +
                                    QStringLiteral(", 1, 10, 'P', '") + m.ReportStartDate.toString(Qt::ISODate) +
                                    QStringLiteral("', '") + m.ReportEndDate.toString(Qt::ISODate) +
                                    QStringLiteral("') WHERE PROD_NAME = 'O''BRIEN GEL'"));
    ASSERT_GT(expectedLines, 0);

    TWellsiteCellReports reports(m);
    {
        TMessageBoxRecorder boxes;
        ASSERT_TRUE(ThinOpen(&m.ThinProdDeliveredToWellsitesRep, {QStringLiteral("O'BRIEN GEL"), -1.0, Session->UserUniqueNum,
                                                                  1, 10, UsDateText(m.ReportStartDate), UsDateText(m.ReportEndDate)}))
            << (boxes.Calls().empty() ? std::string() : boxes.Calls()[0].Text.toStdString());
    }
    TppGenerateOptions screen;
    screen.DeviceType = QStringLiteral("Screen");
    std::shared_ptr<TppPageList> pages = reports.delivered.Generate(screen);
    std::vector<TppDrawCommand*> cells = TWellsiteCellReports::Cells(*pages, reports.lsd);
    // One cell is drawn per row of the dataset, so none is lost or doubled in the pages.
    ASSERT_EQ(int(cells.size()), m.ThinProdDeliveredToWellsitesRep.RecordCount());
    // Each cell carries its row's keys; the pages own them, the menu holds none.
    TppDrawCommand* siteCell = nullptr;
    for (TppDrawCommand* c : cells) {
        auto* info = qobject_cast<TmyWellsiteInfo*>(c->TagObject.get());
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->HouseUniqueNum, 1);
        // Remembers the cell of the site chosen above; it is the one clicked below, and the
        // expected lines were counted for it.
        if (info->SiteUniqueNum == moves.FieldByName(QStringLiteral("SITE_UNIQUENUM"))->AsInteger()) siteCell = c;
    }
    ASSERT_NE(siteCell, nullptr);
    EXPECT_TRUE(m.findChildren<TmyWellsiteInfo*>().isEmpty());
    // Watches one of the key objects without owning it, so that its end can be seen when the pages
    // are dropped.
    QPointer<QObject> firstInfo = cells.front()->TagObject.get();

    // A click narrows the statement to one product and must then put it back; this copy is what it
    // has to come back to.
    const QStringList plainSQL = m.ThinWellsiteReport_Vendor_Period.SQL();
    const int requests = Sent().Count("WellsiteREPORT_VENDOR_PERIOD");
    // Clicked twice on purpose: a condition left in the statement by the first click would show in
    // the second.
    for (int click = 1; click <= 2; ++click) {
        TMessageBoxRecorder boxes;
        reports.lsd->OnDrawCommandClick(reports.lsd, *siteCell);
        EXPECT_TRUE(boxes.Calls().empty()) << boxes.Calls()[0].Text.toStdString();
        ASSERT_EQ(capture.Names.size(), click);
        EXPECT_EQ(m.ThinWellsiteReport_Vendor_Period.SQL(), plainSQL);
    }
    // Exactly one request per click.
    EXPECT_EQ(Sent().Count("WellsiteREPORT_VENDOR_PERIOD"), requests + 2);
    // The name goes as a parameter, its quote doubled.
    EXPECT_EQ(Sent().Count("where Prod_Name =  'O''BRIEN GEL'"), 2);
    // Only the clicked product's lines print.
    const QString text = Joined(capture.Texts[0]);
    // The dataset and the paper must agree with the count made beforehand.
    EXPECT_EQ(m.ThinWellsiteReport_Vendor_Period.RecordCount(), expectedLines);
    EXPECT_EQ(text.count(QStringLiteral("O'BRIEN GEL")), expectedLines);
    TThinClientDataSet site;
    site.SetThinClientSocket(OwnerSocket());
    site.SetSQLText(QStringLiteral("SELECT LSD, WELLNAME, RIG FROM SITES WHERE SITE_UNIQUENUM = ") +
                    moves.FieldByName(QStringLiteral("SITE_UNIQUENUM"))->AsString());
    site.Open();
    // The last 14 characters of the document name are left out of the comparison; what stands
    // before them is the site's LSD and the fixed title.
    EXPECT_EQ(capture.Names[0].left(capture.Names[0].size() - 14),
              site.FieldByName(QStringLiteral("LSD"))->AsString() + QStringLiteral("-WellsitesProductSummaryReport"));
    for (const char* column : {"LSD", "WELLNAME", "RIG"})
        EXPECT_TRUE(text.contains(site.FieldByName(QLatin1String(column))->AsString())) << column;

    // Nothing in the period: the dates named, the text put back.
    m.ReportStartDate = QDate(2001, 1, 1);
    m.ReportEndDate = QDate(2001, 1, 31);
    {
        TMessageBoxRecorder boxes;
        reports.lsd->OnDrawCommandClick(reports.lsd, *siteCell);
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, QStringLiteral("Found nothing to Print between 01/01/01 and 01/31/01"));
        // The same two reports as before: the empty result did not reach the preview.
        EXPECT_EQ(capture.Names.size(), 2);
        EXPECT_EQ(m.ThinWellsiteReport_Vendor_Period.SQL(), plainSQL);
    }
    // The keys go with the pages.
    pages.reset();
    EXPECT_TRUE(firstInfo.isNull());
}

TEST_F(ReportFrameTest, LSDCellsAreInertWhileAnotherProductReportRuns)
{
    QTemporaryDir pdfs;
    TCapture capture;
    CaptureToPdf(capture, pdfs.path());
    TFWarehousesMenu& m = MudCoReps("CLERK");
    TWellsiteCellReports reports(m);
    m.ReportStartDate = QDate(2020, 1, 1);
    m.ReportEndDate = QDate::currentDate().addDays(1);
    // The percent sign matches any product name, and the period runs to tomorrow, so there are
    // cells to draw whatever the demo data names its products.
    ASSERT_TRUE(ThinOpen(&m.ThinProdDeliveredToWellsitesRep, {QStringLiteral("%"), -1.0, Session->UserUniqueNum, 1, 10,
                                                              UsDateText(m.ReportStartDate), UsDateText(m.ReportEndDate)}));
    TppGenerateOptions screen;
    screen.DeviceType = QStringLiteral("Screen");
    TQVN_Session& s = QVN_Login();
    {
        // Drawn while a customer product report shows: no keys, and a later click does nothing.
        s.ShowingCustomerProducts = true;
        std::shared_ptr<TppPageList> pages = reports.delivered.Generate(screen);
        // Taken back before the click, so that what stops the click is the missing key object and
        // not the flag.
        s.ShowingCustomerProducts = false;
        std::vector<TppDrawCommand*> cells = TWellsiteCellReports::Cells(*pages, reports.lsd);
        ASSERT_FALSE(cells.empty());
        EXPECT_EQ(cells.front()->TagObject, nullptr);
        TMessageBoxRecorder boxes;
        reports.lsd->OnDrawCommandClick(reports.lsd, *cells.front());
        EXPECT_TRUE(boxes.Calls().empty());
    }
    // Drawn again with no flag set; this time the cell carries its keys.
    std::shared_ptr<TppPageList> pages = reports.delivered.Generate(screen);
    TppDrawCommand* cell = TWellsiteCellReports::Cells(*pages, reports.lsd).front();
    ASSERT_NE(cell->TagObject, nullptr);
    // Each flag is raised alone, so each must be enough to make a click on a cell with keys do
    // nothing.
    bool* flags[] = {&s.ShowingCustomerProducts, &s.ReprintFromTransactions, &s.KeepProductNamesPlain};
    const int requests = Sent().Count("WellsiteREPORT_VENDOR_PERIOD");
    for (bool* flag : flags) {
        *flag = true;
        TMessageBoxRecorder boxes;
        reports.lsd->OnDrawCommandClick(reports.lsd, *cell);
        *flag = false;
        EXPECT_TRUE(boxes.Calls().empty());
    }
    EXPECT_EQ(Sent().Count("WellsiteREPORT_VENDOR_PERIOD"), requests);
    EXPECT_TRUE(capture.Names.isEmpty());

    // Bound to anything but a data-aware text, each says so and does nothing else.
    auto* label = reports.delivered.DetailBand()->Add<TppLabel>(QStringLiteral("ppLabelWrong"), 2, 0, 1, 0.2);
    using THandler = void (TFWarehousesMenu::*)(TppComponent*, TppDrawCommand&);
    const struct {
        THandler handler;
        const char* text;
    } wrong[] = {{&TFWarehousesMenu::ppLSDDrawCommandCreate, "ppLSDDrawCommandCreate issued from incorrect object "},
                 {&TFWarehousesMenu::ppLSDDrawCommandClick, "ppLSDClick issued from incorrect object "}};
    for (const auto& w : wrong) {
        TMessageBoxRecorder boxes;
        // A copy of the good cell with valid keys, so it is the sender's kind that stops the
        // handler. The box names the report, the handler and the component.
        TppDrawCommand other = *cell;
        (m.*w.handler)(label, other);
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text,
                  QStringLiteral("ppProdDeliveredToWellsitesRep\n") + QLatin1String(w.text) + QStringLiteral("ppLabelWrong"));
    }
    // Still the count taken before the flags were tried: the wrongly bound handlers sent nothing
    // either.
    EXPECT_EQ(Sent().Count("WellsiteREPORT_VENDOR_PERIOD"), requests);
}

// The selection lists beside the button panels, in the menu's own size: every column in
// sight with its title and values whole, the main buttons still free, and a lookup edit
// wide enough to read what is typed.
TEST_F(ReportFrameTest, SelectionListsShowTheirTitlesWholeBesideTheButtonPanels)
{
    REQUIRE_KIND(TRoadKind::Superuser, "\" Product Sales Mismatches\" is the superuser's only; the other cases log in as CLERK by name");
    struct Case {
        const char* user;
        bool mudCo;
        const char* report;
        const char* grid;
        const char* lookup;
        bool allInSight;  // false: too many columns for the window; each still reads whole
    };
    for (const Case c : {Case{"CLERK", true, "BtTrackAProductReport", "DBGridInventory", "ELookUpInventory", true},
                         Case{"CLERK", false, "BtSiteReportOfAllProductsOfSelectedProduct", "DBGridHouseProductAll",
                              "ELookUpHouseProductAll", true},
                         Case{"CLERK", false, "BTSearchTicketsForaLot", "DBGridSearchLots", "ELookUpLotSearch", true},
                         Case{"ADMIN", false, "BtImBalance", "DBGridIMBalance", nullptr, false}}) {
        SCOPED_TRACE(c.report);
        TFWarehousesMenu& m = c.mudCo ? MudCoReps(c.user) : HouseReps(c.user);
        // The helpers ask for a width of 1100, yet the report tab must stand at 680 here, the
        // width the lists have to cope with.
        ASSERT_EQ(m.width(), 680) << "the menu's own size";
        {
            // Takes the boxes the click may open, so that the report's hint does not hold up the
            // test.
            TMessageBoxRecorder boxes;
            ASSERT_TRUE(m.Button(QLatin1String(c.report)));
            m.Button(QLatin1String(c.report))->Click();
        }
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        auto* grid = m.findChild<TwwDBGrid*>(QLatin1String(c.grid));
        ASSERT_TRUE(grid);
        ASSERT_TRUE(grid->isVisibleTo(&m));
        // The texts cut anywhere in the menu, reduced to those of the grid of this case.
        QStringList cut;
        for (const QString& t : CutTexts(&m) + CutCellTexts(&m))
            if (t.startsWith(QLatin1String(c.grid) + QLatin1Char('/'))) cut << t;
        EXPECT_TRUE(cut.isEmpty()) << cut.join(" | ").toStdString();
        // A column is in sight when its right edge lies within the viewport; the title names the
        // one that does not.
        if (c.allInSight) {
            for (int i = 0; i < int(grid->Columns().size()); ++i)
                EXPECT_LE(grid->columnViewportPosition(i) + grid->columnWidth(i), grid->viewport()->width())
                    << grid->Columns()[size_t(i)].Title.toStdString() << " out of sight";
        }
        // The main buttons stay clear of the list.
        const QPoint gridLeft = grid->mapTo(&m, QPoint(0, 0));
        // Both points are turned into the menu's coordinates, as grid and panel lie in different
        // parents.
        const QPoint mainRight = m.EnhancedMainPanel->mapTo(&m, QPoint(m.EnhancedMainPanel->width(), 0));
        EXPECT_GE(gridLeft.x(), mainRight.x());
        if (c.lookup) {
            auto* edit = m.findChild<QLineEdit*>(QLatin1String(c.lookup));
            ASSERT_TRUE(edit);
            EXPECT_TRUE(edit->isVisibleTo(&m));
            EXPECT_GE(edit->width(), 100);
        }
        // Back from the list, the sub buttons are whole again.
        const auto mains = m.EnhancedMainPanel->findChildren<TColorSpeedButton*>();
        ASSERT_FALSE(mains.isEmpty());
        // Choosing a main button leaves the list and lays the sub buttons out again.
        mains.front()->Click();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        for (TColorSpeedButton* b : m.EnhancedSubPanel->findChildren<TColorSpeedButton*>()) {
            // Takes a point at the right edge of the button, half way down. If the list still
            // covered the button, the menu would find another widget there.
            const QPoint p = b->mapTo(&m, QPoint(b->width() - 1, b->height() / 2));
            EXPECT_TRUE(b == m.childAt(p) || b->isAncestorOf(m.childAt(p))) << b->Caption().toStdString();
        }
        // The next case may log in another user, so the menu and the login end here and not in
        // TearDown.
        menu.reset();
        LogOff();
    }
}

// The product and well-site lists of the mud company reports are made at their first use,
// not with the menu, and stand where they stood when the menu made them: first in their
// panel and in the focus chain after the period, before the lookup bar.
TEST_F(ReportFrameTest, ReportListsAreMadeAtTheirFirstUseInTheirPlace)
{
    // Done by hand and not with MudCoReps, because the menu has to be looked at before the steps
    // that could bring the lists into being.
    Login(QStringLiteral("CLERK"));
    menu = std::make_unique<TFWarehousesMenu>();
    menu->resize(1100, 700);
    menu->show();
    QCoreApplication::processEvents();
    TFWarehousesMenu& m = *menu;
    EXPECT_EQ(m.findChild<TwwDBGrid*>(QStringLiteral("DBGridInventory")), nullptr);
    EXPECT_EQ(m.findChild<TwwDBGrid*>(QStringLiteral("DBGridWellsites")), nullptr);
    if (Dm->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 1, {})) m.GridWarehousesRowChanged();
    m.GridWarehousesDblClick();
    m.ThinMudCompanies.Locate(QStringLiteral("MUD_NAME"), QStringLiteral("NORTHERN MUD LTD"), {});
    m.GridMudCompaniesDblClick();
    // The first showing makes both lists, the well sites together with the products.
    m.First_Show_DbGridInventory();
    QCoreApplication::processEvents();
    TwwDBGrid* inventory = m.DBGridInventory;
    TwwDBGrid* wellsites = m.DBGridWellsites;
    // The member and the child found by name must be the same widget, not two grids with one name.
    ASSERT_EQ(m.findChild<TwwDBGrid*>(QStringLiteral("DBGridInventory")), inventory);
    EXPECT_TRUE(inventory->isVisibleTo(&m));
    EXPECT_EQ(inventory->Selected(), m.InventoryGridLayout);
    EXPECT_EQ(wellsites->PopupMenu(), m.PopupSites);
    EXPECT_EQ(m.PMudReps->layout()->indexOf(inventory), 0);
    EXPECT_EQ(m.PMudReps->layout()->indexOf(wellsites), 1);
    QStringList chain;
    // The focus chain is a ring, so the walk ends when it comes back to the end date. Only the
    // four widgets of interest are noted, in the order the Tab key would reach them.
    for (QWidget* w = m.ReportEndDateEdit->nextInFocusChain(); w && w != m.ReportEndDateEdit && chain.size() < 400;
         w = w->nextInFocusChain())
        if (w == inventory || w == wellsites || w == m.ExportListBox || w == m.ELookUpInventory)
            chain << w->objectName();
    EXPECT_EQ(chain.join(QLatin1Char(' ')).toStdString(), "DBGridInventory DBGridWellsites ExportListBox ELookUpInventory");
}

// The rig, open jobs and user reports' layouts are made when one is first asked for: by a
// report button, or by a ticket's print that adds its open job.
TEST_F(ReportFrameTest, ReportLayoutsAreMadeWhenFirstAskedFor)
{
    Login(QStringLiteral("CLERK"));
    menu = std::make_unique<TFWarehousesMenu>();
    menu->show();
    QCoreApplication::processEvents();
    TFWarehousesMenu& m = *menu;
    EXPECT_EQ(m.ppReportOpenJobs, nullptr);
    // The menu puts this function in the printing hooks, which lets ticket printing ask for the
    // report without knowing the menu.
    ASSERT_TRUE(PrintingHooks().OpenJobsReport);
    TppReport* jobs = PrintingHooks().OpenJobsReport();
    ASSERT_NE(jobs, nullptr);
    EXPECT_EQ(jobs->Name, QStringLiteral("ppReportOpenJobs"));
    EXPECT_EQ(jobs, m.ppReportOpenJobs.get());
    // Asking for one layout makes the group: the rig and user reports exist now although nobody
    // asked for them.
    EXPECT_NE(m.ppThinRigReport, nullptr);
    EXPECT_NE(m.ppReportSystemUsers, nullptr);
    EXPECT_EQ(PrintingHooks().OpenJobsReport(), jobs) << "made once";
}

TEST_F(ReportFrameTest, ScreensForReview)
{
    // Runs only when the variable names a folder; otherwise the test counts as skipped.
    const QString dir = qEnvironmentVariable("QVN_SHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "QVN_SHOT_DIR not set";
    QDir().mkpath(dir);
    TCapture capture;
    // The PDF files go to the same folder as the pictures.
    CaptureToPdf(capture, dir);
    TFWarehousesMenu& m = MudCoReps("CLERK");
    m.resize(1000, 640);
    // Lets layout and painting settle over twenty rounds of events before the window is taken. The
    // numbers in the names keep the pictures in the order of the steps.
    auto shot = [&](const char* what) {
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        m.grab().save(dir + QStringLiteral("/reportframe-") + QLatin1String(what) + QStringLiteral(".png"));
    };
    MainButton(m, QStringLiteral("Inventory Lists"))->Click();
    shot("1-mudcoreps-inventory-lists");
    // Wanted for the product grid only, and switched off again before the reports are printed.
    QVN_Login().ForceLookup = true;
    MainButton(m, QStringLiteral("Wellsites"))->Click();
    m.First_Show_DbGridInventory();
    shot("2-product-grid");
    QVN_Login().ForceLookup = false;
    {
        TMessageBoxRecorder boxes;
        // Prints both lists with the boxes taken by the recorder, so that their files land beside
        // the pictures.
        m.Button(QStringLiteral("BtHouseProductList"))->Click();
        m.Button(QStringLiteral("BTMudCoDangerousGoods"))->Click();
    }
    // Two closes lead from the mud company's reports back to the warehouses, where the other
    // report tab can be opened.
    m.BtCloseClick();
    m.BtCloseClick();
    m.PageControl->SetActivePage(m.Tab_WarehouseReports);
    m.PageControlChange();
    MainButton(m, QStringLiteral("Warehouse Products"))->Click();
    shot("3-warehousereps");
}

}  // namespace
