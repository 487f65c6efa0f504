// The nine workbook exports as CLERK runs them in the real client: the warehouse and the mud
// company picked in the menu, each export's button clicked in its report tab, the save dialog
// and the export's own dialogs answered; every export saves a workbook that reads back and
// openpyxl reads the same, and none says "not yet available".  With QVN_SHOT_DIR set, the
// workbooks are kept there to be looked at.

#include "ClientRoad.h"

#include "app/DataRoutines.h"
#include "app/ExportRegistry.h"
#include "app/LogoCache.h"
#include "app/ReportPrinting.h"
#include "exports/ExcelExport.h"
#include "exports/ExcelInventoryReconciliation.h"
#include "exports/ExcelTicketSummary.h"
#include "exports/Registration.h"
#include "menu/TicketSummaryOptions.h"
#include "menu/WarehousesMenu.h"
#include "platform/ui/ColorSpeedButton.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "support/XlsxElsewhere.h"
#include "support/XlsxReader.h"

#include <QCheckBox>
#include <QDir>
#include <QPushButton>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

/// A step of the road that never ends (a dialog no one answers, a reply that never comes)
/// stops the program with the step's name, rather than stalling silently to the runner's
/// time-out.  The main thread may be blocked, so a thread of its own keeps the time.
class TStepWatch {
public:
    explicit TStepWatch(std::chrono::seconds limit) : FLimit(limit), FThread([this] { Run(); }) {}
    ~TStepWatch()
    {
        {
            const std::lock_guard lock(FMutex);
            FDone = true;
        }
        FWake.notify_all();
        FThread.join();
    }
    void Step(const std::string& name)
    {
        const std::lock_guard lock(FMutex);
        FStep = name;
        FSince = std::chrono::steady_clock::now();
        FWake.notify_all();
    }

private:
    void Run()
    {
        std::unique_lock lock(FMutex);
        while (!FDone) {
            const auto due = FSince + FLimit;
            if (FWake.wait_until(lock, due) == std::cv_status::timeout && !FDone &&
                std::chrono::steady_clock::now() >= FSince + FLimit) {
                std::fprintf(stderr, "WorkbooksRoad: the step \"%s\" has not ended in %lld s: stopped\n", FStep.c_str(),
                             static_cast<long long>(FLimit.count()));
                std::fflush(stderr);
                std::abort();
            }
        }
    }

    const std::chrono::seconds FLimit;
    std::mutex FMutex;
    std::condition_variable FWake;
    std::string FStep = "log-in";
    std::chrono::steady_clock::time_point FSince = std::chrono::steady_clock::now();
    bool FDone = false;
    std::thread FThread;
};

class WorkbooksRoad : public ClientRoad {
protected:
    void SetUp() override
    {
        ClientRoad::SetUp();
        RegisterExportsLayer();
    }
    void TearDown() override
    {
        ExcelSaveDialog() = nullptr;
        OpenSavedWorkbook() = nullptr;
        TFExcel_InventoryRecon_Options::ShowHook() = nullptr;
        ClearMenuExports();
        LogoCache().UseServer(nullptr);
        ClientRoad::TearDown();
    }
};

/// Clicks the main button whose page holds the report, then the report's sub button.
bool ClickReport(TFWarehousesMenu& m, const QString& report)
{
    // A second press of a button on the shown panel leaves the panel as it is.
    if (auto* shown = m.EnhancedSubPanel->findChild<TColorSpeedButton*>(QStringLiteral("Sub") + report)) {
        shown->Click();
        return true;
    }
    for (TColorSpeedButton* main : m.EnhancedMainPanel->findChildren<TColorSpeedButton*>()) {
        main->Click();
        if (auto* sub = m.EnhancedSubPanel->findChild<TColorSpeedButton*>(QStringLiteral("Sub") + report)) {
            sub->Click();
            return true;
        }
    }
    return false;
}

TEST_F(WorkbooksRoad, ClerkWritesEachWorkbookFromTheMenu)
{
    QTemporaryDir out;
    QStringList boxes, saved;
    QString next;  // the file the save dialog answers with
    const QString keep = qEnvironmentVariable("QVN_SHOT_DIR");
    // Each step takes seconds; minutes only on a machine loaded far beyond the suite.
    TStepWatch watch(std::chrono::seconds(240));
    TQVN_Login login;
    const bool ran = InMenu(login, "CLERK", [&](TFBase& form) {
        auto& m = static_cast<TFWarehousesMenu&>(form);
        SetMessageBoxHook([&](TMessageDialog& d) {
            boxes << d.Text();
            // One file for every warehouse of the reconciliation.
            return d.Text().startsWith(QLatin1String("Do you want single Excel file")) ? int(mrYes) : d.DefaultResult();
        });
        ExcelSaveDialog() = [&](const TExcelSaveRequest&) { return next; };
        OpenSavedWorkbook() = [&](const QString& file) { saved << file; };
        TFExcel_InventoryRecon_Options::ShowHook() = [](TFExcel_InventoryRecon_Options& d) {
            d.ChkIncludeQtyPallet->setChecked(true);
            d.ChkIncludeQtyOnhand->setChecked(true);
            d.BtOKClick();
        };

        // The warehouse runs trucks and vans, as its administrator set it (the per-customer
        // truck and van buttons show), and the demo's prepared van ticket is posted.
        for (const char* sql : {"UPDATE WAREHOUSES SET TT_REQUIRED = 'T', VT_REQUIRED = 'T' WHERE HOUSE_UNIQUENUM = 1",
                                "UPDATE TICKETS SET TICKET_TYPE = 'VT', POSTED = 'T', DATETIMECOMPLETED = "
                                "'2026-11-12 10:00:00' WHERE TICKET_UNIQUENUM = 1016"})
            ASSERT_NO_FATAL_FAILURE(AsOwner(QLatin1String(sql)));
        {
            // The list read again, as the menu reads it.
            DM->ThinWarehouses.Close();
            ThinOpen(&DM->ThinWarehouses, {QVN_Login().UserUniqueNum, QStringLiteral("%")});
        }
        ASSERT_TRUE(DM->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 1, {}));
        m.GridWarehousesRowChanged();
        m.GridWarehousesDblClick();
        ASSERT_TRUE(m.ThinMudCompanies.Locate(QStringLiteral("MUD_NAME"), QStringLiteral("NORTHERN MUD LTD"), {}));
        m.GridMudCompaniesDblClick();
        ASSERT_EQ(m.PageControl->ActivePage(), m.Tab_MudCompanyReports);
        m.ReportStartDate = m.ReportWHStartDate = QDate(2020, 1, 1);
        m.ReportEndDate = m.ReportWHEndDate = QDate(2026, 12, 31);

        // Each export: its file, the clicks that run it, the sheets it must hold.
        auto run = [&](const char* name, const std::function<void()>& clicks) {
            watch.Step(name);
            next = out.filePath(QLatin1String(name) + QStringLiteral(".xlsx"));
            const qsizetype before = saved.size();
            boxes.clear();
            clicks();
            EXPECT_FALSE(ReportInProgress) << name;
            for (const QString& b : boxes)
                EXPECT_FALSE(b.contains(QLatin1String("not yet available"))) << name << ": " << b.toStdString();
            EXPECT_EQ(saved.mid(before), QStringList{next}) << name << ": " << boxes.join(" | ").toStdString();
            const TXlsxReader r(next);
            EXPECT_TRUE(r.Ok()) << name << ": " << r.Error().toStdString();
            if (!r.Ok()) return QStringList();
            watch.Step(std::string(name) + " read back by openpyxl");
            const TElsewhere py = CompareWithOpenpyxl(next);
            EXPECT_TRUE(py.Differences.isEmpty()) << name << ": " << py.Differences.mid(0, 5).join("\n").toStdString();
            if (!keep.isEmpty()) {
                QDir().mkpath(keep);
                QFile::remove(keep + QStringLiteral("/workbook-") + QFileInfo(next).fileName());
                QFile::copy(next, keep + QStringLiteral("/workbook-") + QFileInfo(next).fileName());
            }
            return r.SheetNames();
        };

        // The mud company's reports.
        if (!m.CheckMudAllWarehouses->isChecked()) m.CheckMudAllWarehouses->click();
        EXPECT_EQ(run("stock-levels", [&] { ASSERT_TRUE(ClickReport(m, "BtInventoryReconciliationAllWarehousestoExcelFileShort")); }),
                  QStringList{"QVN Data"});
        // A sheet for each warehouse the clerk works at.
        const QStringList recon = run("reconciliation", [&] { ASSERT_TRUE(ClickReport(m, "BtInventoryReconciliationExcel")); });
        EXPECT_FALSE(recon.isEmpty());

        // Product usage: the first press shows the products, the second writes the chosen ones
        // with a chart each where they were used.
        const QStringList usage = run("product-usage", [&] {
            ASSERT_TRUE(ClickReport(m, "BtProductUsage"));
            ASSERT_TRUE(m.DBGridInventory->isVisibleTo(&m));
            auto* charts = m.findChild<QCheckBox*>(QStringLiteral("CkCreateCharts"));
            ASSERT_TRUE(charts);
            if (!charts->isChecked()) charts->click();
            TThinClientDataSet& products = m.ThinRepInventory;
            for (products.First(); !products.Eof(); products.Next()) m.DBGridInventory->SelectRecord();
            ASSERT_TRUE(ClickReport(m, "BtProductUsage"));
        });
        EXPECT_GE(usage.filter(QStringLiteral("QVN Chart")).size(), 3) << usage.join("|").toStdString();

        // Well-site summary: the sites shown first, then every one of them collected.
        run("site-summary", [&] {
            ASSERT_TRUE(ClickReport(m, "BTWellsitesProductSummaryExcel"));
            ASSERT_TRUE(m.DBGridWellsites->isVisibleTo(&m));
            for (m.ThinWellsites.First(); !m.ThinWellsites.Eof(); m.ThinWellsites.Next()) m.DBGridWellsites->SelectRecord();
            ASSERT_TRUE(ClickReport(m, "BTWellsitesProductSummaryExcel"));
        });
        // The ticket summary's options come up first: every kind of ticket is ticked.
        run("ticket-summary", [&] {
            EXPECT_TRUE(WhileModal<TFTicket_Summary_Options>(
                [&] { ASSERT_TRUE(ClickReport(m, "BtTicketSummaryExcel")); },
                [](TFTicket_Summary_Options& d) {
                    for (const auto& [box, code] : d.TypeBoxes()) box->setChecked(true);
                    d.BtContinue->Click();
                }));
        });

        // The warehouse's reports: a picker's first click lists the customers, the second
        // writes the current one's summary.
        m.PageControl->SetActivePage(m.Tab_WarehouseReports);
        m.PageControlChange();
        m.ReportWHStartDate = QDate(2020, 1, 1);
        m.ReportWHEndDate = QDate(2026, 12, 31);
        for (const char* picker : {"BTTTTicketSummaryPerCust", "BTTTServiceSummaryPerCust", "BTVTTicketSummaryPerCust",
                                   "BTVTServiceSummaryPerCust"})
            run(picker, [&] {
                ASSERT_TRUE(ClickReport(m, QLatin1String(picker)));
                ASSERT_TRUE(ClickReport(m, QLatin1String(picker)));
            });
        watch.Step("closing the menu");
    });
    watch.Step("end");
    ASSERT_TRUE(ran);
    EXPECT_EQ(saved.size(), 9) << saved.join("\n").toStdString();
}

}  // namespace
