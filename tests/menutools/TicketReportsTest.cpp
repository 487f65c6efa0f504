// The ticket, job, user and service reports of the warehouse menu against a real
// thinserver on the demo data: each printed to PDF and read back, the parameters the
// options and rights give, and the texts the reports' rules print.

#include "ThinNet/ThinClientDataSet.h"
#include "app/DM.h"
#include "app/DataRoutines.h"
#include "app/MyMessages.h"
#include "app/ReportPrinting.h"
#include "app/Session.h"
#include "app/Utils.h"
#include "menu/TicketSummaryOptions.h"
#include "menu/WarehousesMenu.h"
#include "platform/data/Field.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/report/Report.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"
#include "support/LoggedIn.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qvn::report;

namespace {

class TicketReportsTest : public LoggedInTest {
protected:
    std::unique_ptr<TThinClientSocket> MakeSocket() override
    {
        auto socket = std::make_unique<TThinClientSocket>();
        socket->OnSQLError = [this](TThinClientSocket&, const QString& text) { sqlErrors << text; };
        return socket;
    }
    void TearDown() override
    {
        TppReport::PreviewFactory() = nullptr;
        TicketSummaryDialogShow() = [](TFTicket_Summary_Options& d) { d.exec(); };
        ReportInProgress = false;
        LoggedInTest::TearDown();
    }
    void LogOff() override
    {
        menu.reset();
        LoggedInTest::LogOff();
    }
    TFWarehousesMenu& Menu(const char* user = "ADMIN")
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
        m.ReportStartDate = m.ReportWHStartDate = QDate(2026, 11, 1);
        m.ReportEndDate = m.ReportWHEndDate = QDate(2026, 11, 30);
        TicketSummaryDialogShow() = [](TFTicket_Summary_Options& d) { d.close(); };
        return m;
    }
    /// The demo's posted tickets moved into November 2026; delivery 1002 void, and truck
    /// ticket 1015 to well site 201.
    void November()
    {
        ExecSQLAndCommit(QStringLiteral("UPDATE TICKETS SET DATETIMECOMPLETED = '2026-11-10 09:00:00', ISSUEDATE = "
                                        "'2026-11-09' WHERE POSTED = 'T'"));
        ExecSQLAndCommit(QStringLiteral("UPDATE TICKETS SET VOID = 'T', DATETIMEVOIDED = '2026-11-12 10:00:00' WHERE "
                                        "TICKET_UNIQUENUM = 1002"));
        ExecSQLAndCommit(QStringLiteral("UPDATE TICKETS SET SHIPTOSITE_UNIQUENUM = 201 WHERE TICKET_UNIQUENUM = 1015"));
        ASSERT_TRUE(sqlErrors.isEmpty()) << sqlErrors.join(u'\n').toStdString();
    }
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
    static void Picture(const QString& pdf, const QString& name)
    {
        const QString dir = qEnvironmentVariable("QVN_REPORT_PICTURES");
        if (dir.isEmpty()) return;
        QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                                       QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                       QStringLiteral("1"), pdf, dir + QLatin1Char('/') + name});
    }
    QString Scalar(const QString& sql)
    {
        TThinClientDataSet q;
        q.SetThinClientSocket(Socket.get());
        q.SetSQLText(sql);
        q.Open();
        return q.IsEmpty() ? QString() : q.Fields().front()->AsString();
    }

    QStringList sqlErrors;
    QTemporaryDir pdfs;
    std::unique_ptr<TFWarehousesMenu> menu;
};

QString Joined(const QStringList& pages) { return pages.join(QLatin1Char('\n')); }

TEST_F(TicketReportsTest, EveryReportPrintsItsTextsUnderItsName)
{
    TFWarehousesMenu& m = Menu();
    November();
    for (const char* kind : {"DT", "ST", "CT", "MR", "AT", "FT", "PR", "TT"})
        WriteRegistryString(QStringLiteral("Ticket_Summary_") + QLatin1String(kind), QLatin1String(kind));
    WriteRegistryString(QStringLiteral("Ticket_Summary_Voided"), QStringLiteral("%"));
    ExecSQLAndCommit(QStringLiteral("UPDATE SITES SET WELLCOMPLETED = 'F', DATE_STARTED = CURRENT_DATE - 5, FORKLIFT = 'T', "
                                    "SAFETY_HAZARD = 'H2S AREA' WHERE SITE_UNIQUENUM = 201"));
    TCapture capture;
    CaptureToPdf(capture);
    struct Case {
        const char* button;
        const char* stem;
        QStringList texts;
    };
    const Case cases[] = {
        {"BtTicketSummary", "NORTHERN.TicketSummary.", {"Ticket Summary", "Tickets included:", "ND1000", "ND1001 V"}},
        {"BtVoidReport", "VoidTicketReport", {"Void Report of Tickets Posted", "ND1001", "Voided on"}},
        {"BtAdjustReport", "AjustmentTicketsReport", {"Adjustment Tickets Report Posted", "NA1000"}},
        {"BtMRSummary", "MrTicketSummary", {"MR Tickets", "NM1000"}},
        {"BtMovedWeightsReport", "MovedWeightsReport", {"Moved Total Product Weights Report", "From Nov 01, 2026 to Nov 30, 2026", "DT's"}},
        {"BtTicketCheck", "TicketCheckReport", {"Ticket Check", "In total 6 Tickets were made in QVN since 11/30/26"}},
        {"BTOpenJobs", "OpenJobsReport", {"Open Jobs", "NISKU WAREHOUSE", "04-12-051-25W4", "Safety / Hazard", "H2S AREA"}},
        {"BTUserAccessRights", "NISKU WAREHOUSE-UserAccessRights", {"Warehouse User Access Rights", "Can create tickets for"}},
        {"BtRigReport", "RigReportByWCLSD", {"Rig Report by WC / LSD", "INVOICED TO"}},
        {"BTTTTicketServices", "WarehouseTTTicketServicesReport", {"Truck Ticket Services Report", "NT1000", "HOURLY TRUCKING", "$410.00"}},
        {"BTTTServiceSummary", "WarehouseTTTicketServicesSummaryReport", {"Truck Ticket Service Summary Report", "FUEL SURCHARGE", "$410.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        const qsizetype before = capture.Names.size();
        TMessageBoxRecorder boxes;
        m.RunReportButton(QLatin1String(c.button), nullptr);
        // The site reports show their grid first; the second press prints its current row.
        if (capture.Names.size() == before && boxes.Calls().empty()) m.RunReportButton(QLatin1String(c.button), nullptr);
        for (const auto& b : boxes.Calls()) ADD_FAILURE() << b.Text.toStdString();
        ASSERT_EQ(capture.Names.size(), before + 1);
        EXPECT_TRUE(capture.Names.back().startsWith(QLatin1String(c.stem))) << capture.Names.back().toStdString();
        const QString text = Joined(capture.Texts.back());
        for (const QString& t : c.texts) EXPECT_TRUE(text.contains(t)) << t.toStdString() << "\n" << text.toStdString();
        Picture(capture.Files.back(), QLatin1String(c.button));
        EXPECT_FALSE(ReportInProgress);
    }
    EXPECT_TRUE(sqlErrors.isEmpty()) << sqlErrors.join(u'\n').toStdString();
}

TEST_F(TicketReportsTest, TicketSummaryParametersFollowTheOptionsAndTheRights)
{
    struct Case {
        const char* user;
        bool allWarehouses;
        QStringList kinds;
        const char* voided;
        const char* house;
    };
    const Case cases[] = {{"ADMIN", true, {"DT", "CT"}, "T", "%"},
                          {"ADMIN", false, {}, "%", "1"},
                          {"CLERK", true, {"MR"}, "%", "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user) + (c.allWarehouses ? " all" : " one"));
        TFWarehousesMenu& m = Menu(c.user);
        for (const char* kind : {"DT", "ST", "CT", "MR", "AT", "FT", "PR", "TT"})
            WriteRegistryString(QStringLiteral("Ticket_Summary_") + QLatin1String(kind),
                                c.kinds.contains(QLatin1String(kind)) ? QLatin1String(kind) : QString());
        WriteRegistryString(QStringLiteral("Ticket_Summary_Voided"), QLatin1String(c.voided));
        WriteRegistryString(QStringLiteral("Ticket_Summary_OrderBy"), QStringLiteral("x"));
        m.CheckMudAllWarehouses->setChecked(c.allWarehouses);
        TMessageBoxRecorder boxes;
        TppReport::PreviewFactory() = [](TppReport*) {};
        m.RunReportButton(QStringLiteral("BtTicketSummary"), nullptr);
        TThinClientDataSet& p = m.ThinTicketSummaryReport;
        EXPECT_EQ(p.ParamByName(QStringLiteral("HOUSE_UNIQUENUM")).AsString(), QLatin1String(c.house));
        EXPECT_EQ(p.ParamByName(QStringLiteral("MUD_UNIQUENUM")).AsString(), QStringLiteral("10"));
        EXPECT_EQ(p.ParamByName(QStringLiteral("SELECT_ON")).AsInteger(), 0);
        const char* order[] = {"DT", "ST", "CT", "MR", "AT", "FT", "PR", "TT"};
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(p.ParamByName(QStringLiteral("TT%1").arg(i + 1)).AsString(),
                      c.kinds.contains(QLatin1String(order[i])) ? QLatin1String(order[i]) : QString());
        EXPECT_EQ(p.ParamByName(QStringLiteral("TT9")).AsString(), QString());
        EXPECT_EQ(p.ParamByName(QStringLiteral("TTVOIDED")).AsString(), QLatin1String(c.voided));
        LogOff();
    }
    EXPECT_EQ(TFWarehousesMenu::TicketSummaryTitle(QStringLiteral("NORTHERN MUD LTD"), QDate(2026, 3, 4)),
              QStringLiteral("NORTHERN.TicketSummary.2026-03-04"));
}

TEST_F(TicketReportsTest, EmptyReportsSayNothingToPrintAndMovedWeightsPrintsAnyway)
{
    TFWarehousesMenu& m = Menu();
    m.ReportStartDate = m.ReportWHStartDate = QDate(2001, 1, 1);
    m.ReportEndDate = m.ReportWHEndDate = QDate(2001, 1, 31);
    TCapture capture;
    CaptureToPdf(capture);
    struct Case {
        const char* button;
        const char* text;
    };
    const Case cases[] = {{"BtVoidReport", "Nothing to Print"},
                          {"BtAdjustReport", "Nothing to Print"},
                          {"BtMRSummary", "Nothing to Print"},
                          {"BtUnpostedTicketsbetweenStartandEnddate", "Nothing to Report"},
                          {"BtTicketsUsedInMonthlyReport", "Nothing to Print"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        TMessageBoxRecorder boxes;
        m.RunReportButton(QLatin1String(c.button), nullptr);
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Text, QLatin1String(c.text));
    }
    EXPECT_TRUE(capture.Names.isEmpty());
    // Moved weights of a warehouse without tickets: an empty report, averages of 0.
    TMessageBoxRecorder boxes;
    m.RunReportButton(QStringLiteral("BtMovedWeightsReport"), nullptr);
    ASSERT_EQ(capture.Names.size(), 1);
    EXPECT_TRUE(boxes.Calls().empty());
    QVariant avg;
    m.ppVariable2Calc(nullptr, avg);
    EXPECT_EQ(avg.toDouble(), 0);
}

TEST_F(TicketReportsTest, AFailingOilCompanyReportSaysWhyAndEnds)
{
    TFWarehousesMenu& m = Menu();
    TCapture capture;
    CaptureToPdf(capture);
    m.ThinOilCoActiveSites.SetSQLText(QStringLiteral("select OIL_CO, LSD, DATE_STARTED, MUD_NAME from NO_SUCH_VIEW"));
    TMessageBoxRecorder boxes;
    m.RunReportButton(QStringLiteral("BTOilCoSitesReport"), nullptr);
    EXPECT_FALSE(sqlErrors.isEmpty());
    EXPECT_TRUE(capture.Names.isEmpty());
    EXPECT_FALSE(ReportInProgress);
}

TEST_F(TicketReportsTest, OpenJobsAndAccessRightsTexts)
{
    TFWarehousesMenu& m = Menu();
    // The masked full names: the user name taken out, the first word, its first three letters "**".
    {
        TCapture capture;
        CaptureToPdf(capture);
        TMessageBoxRecorder boxes;
        m.RunReportButton(QStringLiteral("BTUserAccessRights"), nullptr);
        ASSERT_EQ(capture.Names.size(), 1);
        const QString text = Joined(capture.Texts.back());
        EXPECT_TRUE(text.contains(QStringLiteral("**TEM"))) << text.toStdString();       // SYSTEM ADMINISTRATOR
        EXPECT_TRUE(text.contains(QStringLiteral("**EHOUSE"))) << text.toStdString();    // WAREHOUSE CLERK
        EXPECT_FALSE(text.contains(QStringLiteral("ADMINISTRATOR")));
        EXPECT_EQ(text.count(QStringLiteral("Last Logon :")), text.count(QStringLiteral("Can ")));
    }
    // FORKLIFT and spud texts.
    struct Fork {
        const char *value, *shown;
    };
    for (const Fork& f : {Fork{"T", "YES"}, Fork{"F", "NO"}, Fork{"", "UNKNOWN"}, Fork{"X", "UNKNOWN"}}) {
        ExecSQLAndCommit(QStringLiteral("UPDATE SITES SET WELLCOMPLETED = 'F', FORKLIFT = '%1', SAFETY_HAZARD = NULL")
                             .arg(QLatin1String(f.value)));
        TCapture capture;
        CaptureToPdf(capture);
        TMessageBoxRecorder boxes;
        m.RunReportButton(QStringLiteral("BTWhouseOpenJobs"), nullptr);
        ASSERT_EQ(capture.Names.size(), 1) << f.value;
        const QString text = Joined(capture.Texts.back());
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("FORKLIFT\\s+") + QLatin1String(f.shown) + QStringLiteral("\\b"))))
            << f.value << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Safety / Hazard")));
    }
}

}  // namespace
