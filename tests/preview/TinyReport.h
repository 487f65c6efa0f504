#pragma once
// A tiny ticket-shaped report for the preview tests: one page per row, each page
// printing its line and the row's POSTED value, so a print shows whether the pages
// were built again after posting.

#include <QCheckBox>
#include <QLineEdit>
#include <QTemporaryDir>

#include "app/MyMessages.h"
#include "app/PostingRoutine.h"
#include "app/Preview.h"
#include "app/PrintDialog.h"
#include "app/PrintPreview.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "platform/report/Report.h"

#include <gtest/gtest.h>

using namespace qvn::report;

struct TinyReport {
    /// With `pageCount` each page names the count too ("Page 1 of 3").
    explicit TinyReport(const QString& name = "ppDTReport", int pages = 3, bool pageCount = false) : Report(name)
    {
        for (int i = 1; i <= pages; ++i)
            Rows.AppendRow({QString("LINE %1 OF %2").arg(i).arg(pages), "POSTED-F"});
        Report.DataPipeline = &Rows;
        Report.PrinterSetup.PrinterName = "Default";
        TppBand* d = Report.DetailBand();
        d->Height = 10;
        auto* line = d->Add<TppDBText>("ppLine", 0.5, 0.5, 4, 0.3);
        line->DataField = "LINE";
        auto* posted = d->Add<TppDBText>("ppPosted", 0.5, 1.0, 4, 0.3);
        posted->DataField = "POSTED";
        if (pageCount) d->Add<TppSystemVariable>("ppPageNo", 0.5, 1.5, 2, 0.3)->VarType = TppVarType::PageSetDesc;
        // what the program's printing-complete handler does for the preview
        Report.OnPrintingComplete = [](TppReport*) { QVN_Login().ReportPrinted = true; };
    }
    void MarkPosted()
    {
        for (int r = 0; r < Rows.RowCount(); ++r)
            Rows.SetValue(r, "POSTED", "POSTED-T");
    }
    TppTablePipeline Rows{"ppDBRows", {"LINE", "POSTED"}};
    TppReport Report;
};

/// Session and program state as a fresh interactive print finds them; a scratch
/// settings store and output folder.
class PreviewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSettingsFile(Dir.filePath("settings.ini"));
        TQVN_Session& s = QVN_Login();
        s.PreviewOnly = false;
        s.PostingDateAllowed = false;
        s.PicklistPrintOption.clear();
        s.ReportPrinted = false;
        s.BatchPrintCancelled = false;
        s.TicketPrinterName.clear();
        s.TicketDeviceType.clear();
        s.CompletionDateTime = QDateTime();
        s.RightsBlock.Clear();
        ArchiveReadOnly = false;
        PreviewHooks() = TPreviewHooks{};
        TppPrintDialog::InstalledPrinters() = [] { return QStringList(); };
        InstallReportWindows();
    }
    void TearDown() override
    {
        TppPrintDialog::SetExecuteHook(nullptr);
        PreviewHooks() = TPreviewHooks{};
        SetSettingsFile(QString());
        TppReport::PreviewFactory() = nullptr;
        TppReport::PrintDialogFactory() = nullptr;
    }
    /// Answers the next print dialogs with "Print to file" into path; counts them.
    void PrintDialogWritesPdf(const QString& path)
    {
        TppPrintDialog::SetExecuteHook([this, path](TppPrintDialog& d) {
            ++DialogsShown;
            d.cbxPrintToFile->setChecked(true);
            d.cbxPrintToFileClick();
            d.edtPrintToFileName->setText(path);
            d.btnOKClick();
        });
    }
    QTemporaryDir Dir;
    int DialogsShown = 0;
};
