#pragma once
// One report at a time: held for the length of a report handler of the warehouse menu.

#include "app/ReportPrinting.h"
#include "menu/WarehousesMenu.h"

/// Refuses (false) while another report runs; otherwise starts the report for the sender
/// and ends it on every way out of the handler, errors included.
class TReportGuard {
public:
    TReportGuard(TFWarehousesMenu* menu, QObject* sender) : FMenu(ReportInProgress ? nullptr : menu)
    {
        if (FMenu) FMenu->Set_Generating_a_Report_to_True(sender);
    }
    ~TReportGuard()
    {
        if (FMenu) FMenu->Finished_Generating_a_Report();
    }
    TReportGuard(const TReportGuard&) = delete;
    TReportGuard& operator=(const TReportGuard&) = delete;
    explicit operator bool() const { return FMenu != nullptr; }

private:
    TFWarehousesMenu* FMenu;
};
