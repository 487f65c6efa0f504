#pragma once
// The logged-in menu the workbook tests start from, with the save dialog answered, the
// desktop hand-off recorded and the server clock fixed; the workbooks are read back with
// the test reader.

#include "app/DM.h"
#include "app/ExportRegistry.h"
#include "app/LogoCache.h"
#include "app/ReportPrinting.h"
#include "app/Utils.h"
#include "exports/ExcelExport.h"
#include "exports/ExcelInventoryReconciliation.h"
#include "exports/Registration.h"
#include "menu/WarehousesMenu.h"
#include "platform/ui/PageControl.h"
#include "support/LoggedIn.h"
#include "support/XlsxElsewhere.h"
#include "support/XlsxReader.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class ExportsFixture : public LoggedInTest {
protected:
    void SetUp() override
    {
        LoggedInTest::SetUp();
        ExcelSaveDialog() = [this](const TExcelSaveRequest& r) {
            Asked << r;
            return Answer;
        };
        OpenSavedWorkbook() = [this](const QString& file) { Opened << file; };
        ExcelServerClock() = [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 15, 9)); };
        RegisterExportsLayer();
    }
    void TearDown() override
    {
        ClearMenuExports();
        ReportInProgress = false;
        TFExcel_InventoryRecon_Options::ShowHook() = nullptr;
        ExcelServerClock() = nullptr;
        LoggedInTest::TearDown();
    }
    void LogOff() override
    {
        FMenu.reset();
        LogoCache().UseServer(nullptr);
        LoggedInTest::LogOff();
    }

    /// The user's menu at NISKU WAREHOUSE with NORTHERN MUD LTD chosen, on MudCo Rep's.
    void MudCoReps(const char* user)
    {
        ASSERT_NO_FATAL_FAILURE(Login(QString::fromLatin1(user)));
        LogoCache().UseServer(Socket.get());
        FMenu = std::make_unique<TFWarehousesMenu>();
        FMenu->resize(1100, 700);
        FMenu->show();
        QCoreApplication::processEvents();
        if (Dm->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 1, {})) FMenu->GridWarehousesRowChanged();
        FMenu->GridWarehousesDblClick();
        FMenu->ThinMudCompanies.Locate(QStringLiteral("MUD_NAME"), QStringLiteral("NORTHERN MUD LTD"), {});
        FMenu->GridMudCompaniesDblClick();
        FMenu->ReportStartDate = QDate(2024, 1, 1);
        FMenu->ReportEndDate = QDate(2024, 3, 5);
    }
    /// The user's menu at NISKU WAREHOUSE on Warehouse Rep's.
    void HouseReps(const char* user)
    {
        ASSERT_NO_FATAL_FAILURE(Login(QString::fromLatin1(user)));
        LogoCache().UseServer(Socket.get());
        FMenu = std::make_unique<TFWarehousesMenu>();
        FMenu->resize(1100, 700);
        FMenu->show();
        QCoreApplication::processEvents();
        if (Dm->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 1, {})) FMenu->GridWarehousesRowChanged();
        FMenu->PageControl->SetActivePage(FMenu->Tab_WarehouseReports);
        FMenu->PageControlChange();
    }
    TFWarehousesMenu& Menu() { return *FMenu; }
    /// The saved workbook read by openpyxl and recalculated by LibreOffice.  Called last: a
    /// missing program skips the rest of the test, after everything else was checked.
    void ReadElsewhere(const QString& file)
    {
        QStringList skipped;
        for (const TElsewhere& e : {CompareWithOpenpyxl(file), RecalculatedByLibreOffice(file, Dir.path())}) {
            for (const QString& d : e.Differences.mid(0, 25)) ADD_FAILURE() << d.toStdString();
            if (e.Differences.size() > 25) ADD_FAILURE() << e.Differences.size() - 25 << " more differences";
            if (!e.Skipped.isEmpty()) skipped << e.Skipped;
        }
        if (!skipped.isEmpty()) GTEST_SKIP() << skipped.join(QStringLiteral("; ")).toStdString();
    }
    QStringList LogLines() const
    {
        QStringList lines;
        for (int i = 0; i < FMenu->ExportListBox->count(); ++i) lines << FMenu->ExportListBox->item(i)->text();
        return lines;
    }

    QTemporaryDir Dir;
    QString Answer;
    QList<TExcelSaveRequest> Asked;
    QStringList Opened;

private:
    std::unique_ptr<TFWarehousesMenu> FMenu;
};
