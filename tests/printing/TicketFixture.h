#pragma once
// A ticket-shaped report over the copies table (one page per copy row, its caption
// printed), with the shared footer design on two footer bands, and a fixture that
// gives each test a scratch settings store and answers the preview like a user.

#include <QDir>
#include <QTemporaryDir>
#include <functional>

#include "ThinNet/ThinCustomDataset.h"
#include "app/MyMessages.h"
#include "app/PostingRoutine.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/TicketFooter.h"
#include "app/Utils.h"
#include "platform/report/DBPipeline.h"
#include "platform/report/Report.h"

#include <gtest/gtest.h>

using namespace qvn::report;

struct TicketReport {
    explicit TicketReport(const QString& name = "ppDTReport") : Report(name)
    {
        Report.DataPipeline = &Copies;
        Report.PrinterSetup.PrinterName = "Default";
        TppGroup* g = Report.AddGroup("ppCopyGroup", "TICKETNO", false, true);
        g->NewPage = true;
        TppBand* d = Report.DetailBand();
        d->Height = 2;
        d->Add<TppLabel>("ppTitle", 0.5, 0.2, 4, 0.3)->Caption = "DELIVERY TICKET";
        d->Add<TppDBText>("ppCopyCaption", 0.5, 0.8, 4, 0.3)->DataField = "TICKETTYPE";

        // Group footer: one untagged line and one check-row item.
        Group = g->FooterBand;
        Group->Height = 0.5;
        GroupLine = Group->Add<TppLabel>("ppGroupLine", 0.5, 0.1, 3, 0.2);
        GroupLine->Caption = "Received by";
        Group->Add<TppLabel>("ppGroupRow", 0.5, 0.3, 2, 0.2)->Tag = 1;

        // Page footer: the check row, the statements and the emergency memo.
        Footer = Report.FooterBand();
        Footer->Height = 2.2;
        Untagged = Footer->Add<TppLabel>("ppSignature", 0.2, 0.1, 3, 0.2);
        Untagged->Caption = "Signature";
        auto tagged = [this](int tag, const QString& name, double left, double top, double width, double height) {
            auto* l = Footer->Add<TppLabel>(name, left, top, width, height);
            l->Tag = tag;
            l->Caption = name;
            return l;
        };
        tagged(1, "ppRowText", 0.2, 0.5, 1, 0.2);
        Box = Footer->Add<TppCheckBox>("ppPrepaidBox", 1, 0.5, 0.2, 0.2);
        Box->Tag = 2;
        tagged(3, "ppPrepaidLabel", 1, 0.5, 1.5, 0.2);
        tagged(4, "ppTarped", 1, 0.5, 3, 0.2);
        tagged(5, "ppTarpedLine", 1, 0.5, 3, 0.02);
        tagged(10, "ppStatementTop", 0.2, 0.4, 2, 0.2);
        tagged(11, "ppDotCaption", 0.2, 0.6, 2, 0.2);
        Dot = Footer->Add<TppMemo>("ppDotMemo", 2.4, 0.6, 3, 0.3);
        Dot->Tag = 12;
        tagged(13, "ppLowerTop", 0.2, 1.2, 7.5, 0.02);
        tagged(14, "ppLowerBox", 0.2, 1.2, 7.5, 0.5);
        tagged(15, "ppLowerEnd", 0.2, 1.9, 7.5, 0.02);
        tagged(16, "ppBelow16", 0.3, 1.25, 1, 0.2);
        tagged(17, "ppBelow17", 2.3, 1.25, 1, 0.2);
        tagged(18, "ppBelow18", 4.3, 1.25, 1, 0.2);
        tagged(19, "ppUpperBox", 0.2, 0.4, 3, 0.8);
        tagged(20, "ppPlainOnly", 5, 0.4, 2, 0.2);
        tagged(21, "ppUpperBox2", 3.2, 0.4, 4.5, 0.8);
        tagged(22, "ppNotDot", 5, 0.8, 2, 0.2);
        Emergency = Footer->Add<TppMemo>("ppEmergency", 0.2, 2.0, 5, 0.2);

        // What a desk binds: the footer follows the options at every report start.
        Report.BeforePrint = [this](TppCustomReport*) {
            LayoutFooterCheckRow(Footer, Checked);
            LayoutFooterCheckRow(Group, Checked);
            LayoutFooterStatements(Footer);
            FillEmergencyFooterMemo(Emergency);
        };
    }
    TppComponent* Item(const QString& name) { return Report.FindComponent(name); }

    TppDBPipeline Copies{"ppDBThinTicketCopies", &TicketCopiesTable()};
    TppReport Report;
    TppBand* Footer = nullptr;
    TppBand* Group = nullptr;
    TppLabel* Untagged = nullptr;
    TppLabel* GroupLine = nullptr;
    TppCheckBox* Box = nullptr;
    TppMemo* Dot = nullptr;
    TppMemo* Emergency = nullptr;
    bool Checked = false;
};

/// Fresh session and program state, a scratch settings store, and a preview that
/// records what it was given and, when PrintInPreview is set, prints to a PDF file as
/// a user pressing Print (with "Print to file") would.
class PrintingFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSettingsFile(Dir.filePath("settings.ini"));
        TQVN_Session& s = QVN_Login();
        s = TQVN_Session();
        s.ProductYearText = "2024";
        s.CurrentMudName = "ACME MUD";
        s.CurrentHouseName = "NISKU";
        PrintMode = 0;
        EmailSubjectPrefix.clear();
        OutputFolderKind = 0;
        PdfDocumentTitle.clear();
        UsaDotStatement1.clear();
        PrintingHooks() = TPrintingHooks{};
        FooterData() = TFooterData{};
        CallerReportPrintingComplete = nullptr;
        TppReport::PrintDialogFactory() = nullptr;
        TppReport::PreviewFactory() = [this](TppReport* r) {
            ++Previews;
            SeenRoutine = HasPostingRoutine(*r);
            SeenCaptions = Captions();
            if (!PrintInPreview)
                return;
            TppPrintRequest req = r->PrinterSetup;
            req.DeviceType = "PDFFile";
            req.FileName = PreviewPdf = r->PrinterSetup.FileName + ".pdf";
            r->Print(req);
        };
    }
    void TearDown() override
    {
        TppReport::PreviewFactory() = nullptr;
        TppReport::PrintDialogFactory() = nullptr;
        PrintingHooks() = TPrintingHooks{};
        FooterData() = TFooterData{};
        SetSettingsFile(QString());
    }
    static QStringList Captions()
    {
        QStringList out;
        TThinDataSet& t = TicketCopiesTable();
        if (!t.Active())
            return out;
        for (t.First(); !t.Eof(); t.Next())
            out << t.FieldByName("TICKETTYPE")->AsString();
        t.First();
        return out;
    }

    QTemporaryDir Dir;
    int Previews = 0;
    bool SeenRoutine = false;
    QStringList SeenCaptions;
    bool PrintInPreview = false;
    QString PreviewPdf;
};
