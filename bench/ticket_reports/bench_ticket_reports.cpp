// bench_ticket_reports: the ticket, job, user and service reports of the warehouse menu and
// its two ticket finders on a volume database (thinserver --volume 20000:100000, made once
// and kept in the temporary folder, or given as the first argument), ADMIN at NISKU
// WAREHOUSE with NORTHERN MUD LTD over the 24 months the volume data spans.
//
//   each report:   the menu's button up to its first preview page drawn (rows fetched over
//                  the wire), vs the statements the button sent, prepared and fetched whole
//                  in-process through libfbclient on a copy of the file; goal <= 1.5x,
//                  and the server's time under 1 s
//   each finder:   one keystroke in the lot search and in the audit lookup up to the grid
//                  painted, against the same in-process fetch
//   rebalance:     " Rebalance Entire Inventory" over every product vs one set-based select
//                  of the same figures in-process (goal <= 3x); the stock it leaves is
//                  compared with that select
//
// Each time is the median of several rounds; beneath a report line, the drawing it
// includes (the first page, or the rows and the lookup edit, drawn once more on their own).  Runs offscreen unless a display is asked for.
//
//   bench_ticket_reports [db] [only]   with only, just the lines whose measure contains it
//                                      (for a profiler's run)

#include "app/DataRoutines.h"
#include "app/LogoCache.h"
#include "app/MyMessages.h"
#include "app/ReportPrinting.h"
#include "app/UsFormats.h"
#include "app/Utils.h"
#include "bench/BenchCommon.h"
#include "bench/FirstPagePreview.h"
#include "bench/Profiled.h"
#include "menu/TicketSummaryOptions.h"
#include "menu/WarehousesMenu.h"
#include "platform/data/Field.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QTemporaryDir>
#include <map>

using namespace qvn::report;

namespace {

using bench::Median;

/// One measured button: how it is pressed, and the datasets whose statements it sends.
struct TCase {
    const char* measure;
    std::function<void()> run;
    std::vector<TThinClientDataSet*> sets;
    std::vector<std::string> sql;  // the statements as last sent
    double client = 0;
    int rows = 0;
    /// Untimed: what the user has done before pressing (the report's page shown), and after.
    std::function<void()> before = {}, after = {};
    /// A finder's statement of each keystroke, in order: the in-process side runs the same
    /// texts in the same order (the keystrokes look for different texts).
    std::vector<std::string> perRound = {};
    double drawn = 0;  // a round's first page drawing, of client
};

/// The stock figures of every INVENTORY row recomputed from the posted lines in one select,
/// by the stock rule of the rebalance.
const char* const SetBasedStock =
    "SELECT I.PROD_UNIQUENUM, I.QTY_ONHAND, COALESCE(I.QTY_INITIAL, 0) + COALESCE(S.NET, 0), COALESCE(S.ALLOCATED, 0), "
    "COALESCE(S.SOLD, 0), COALESCE(S.RETURNED, 0), COALESCE(S.ONRETURN, 0) FROM INVENTORY I LEFT JOIN ("
    "SELECT L.PROD_UNIQUENUM, "
    "SUM(CASE WHEN X.STAGE = 'T' THEN CASE X.FAMILY WHEN 'D' THEN -L.CQ WHEN 'S' THEN -L.CQ WHEN 'C' THEN L.DQ "
    "WHEN 'M' THEN L.DQ WHEN 'A' THEN L.DQ WHEN 'P' THEN L.DQ ELSE 0 END ELSE 0 END) NET, "
    "SUM(IIF(X.STAGE = 'L' AND X.FAMILY IN ('D', 'S'), L.CA, 0)) ALLOCATED, "
    "SUM(IIF(X.STAGE = 'T' AND X.FAMILY = 'D', L.CQ, 0)) SOLD, SUM(IIF(X.STAGE = 'T' AND X.FAMILY = 'C', L.DQ, 0)) RETURNED, "
    "SUM(IIF(X.STAGE = 'L' AND X.FAMILY = 'C', L.DA, 0)) ONRETURN "
    "FROM (SELECT L.PROD_UNIQUENUM, COALESCE(L.DEBITQUANTITY, 0) DQ, COALESCE(L.DEBITALLOCATED, 0) DA, "
    "COALESCE(L.CREDITQUANTITY, 0) CQ, COALESCE(L.CREDITALLOCATED, 0) CA, L.TICKET_UNIQUENUM FROM TICKETITEMS L) L "
    "JOIN (SELECT T.TICKET_UNIQUENUM, SUBSTRING(T.TICKET_TYPE FROM 1 FOR 1) FAMILY, "
    "CASE WHEN COALESCE(T.VOID, 'F') = 'T' THEN 'F' WHEN SUBSTRING(T.TICKET_TYPE FROM 2 FOR 1) IN ('P', '') THEN 'F' "
    "WHEN SUBSTRING(T.TICKET_TYPE FROM 2 FOR 1) = 'L' THEN IIF(T.POSTED = 'P', 'L', 'F') "
    "WHEN T.POSTED = 'T' THEN 'T' ELSE 'F' END STAGE FROM TICKETS T) X ON X.TICKET_UNIQUENUM = L.TICKET_UNIQUENUM "
    "GROUP BY L.PROD_UNIQUENUM) S ON S.PROD_UNIQUENUM = I.PROD_UNIQUENUM";

}  // namespace

int main(int argc, char** argv)
{
    bench::StartLikeTheClient();
    QApplication app(argc, argv);
    const int rounds = 3;
    // A report's first two previews still fault in fresh pages for the new window and
    // its page picture; the median of five falls on a warm one, on both sides alike.
    const int reportRounds = 5;

    const QString given = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const auto wanted = [&only](const char* measure) { return only.isEmpty() || QLatin1String(measure).contains(only); };
    const QString volumeFile = given.isEmpty() ? bench::KeptVolumeDatabase("20000:100000") : given;
    if (volumeFile.isEmpty()) return 1;
    QTemporaryDir work;
    const QString copy = work.filePath(QStringLiteral("volume.fdb"));
    QFile::copy(volumeFile, copy);
    QFile(copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    auto volume = std::make_unique<TestServer>(TestServer::Options{{}, false, copy});
    if (!volume->IsRunning()) {
        std::fprintf(stderr, "thinserver did not start: %s\n", qPrintable(volume->Error()));
        return 1;
    }
    QTemporaryDir settings;
    SetSettingsFile(settings.filePath(QStringLiteral("qvn.ini")));
    bench::TAdminSession admin(*volume);
    if (!admin.Ok) return 1;
    LogoCache().UseServer(admin.Socket.get());

    auto menu = std::make_unique<TFWarehousesMenu>();
    TFWarehousesMenu& m = *menu;
    m.resize(1100, 700);
    m.show();
    QApplication::processEvents();
    if (admin.Dm->ThinWarehouses.Locate(QStringLiteral("HOUSE_UNIQUENUM"), 1, {})) m.GridWarehousesRowChanged();
    m.GridWarehousesDblClick();
    m.ThinMudCompanies.Locate(QStringLiteral("MUD_UNIQUENUM"), 10, {});
    m.GridMudCompaniesDblClick();
    QApplication::processEvents();
    admin.AtFirstWarehouse();
    // What the volume data lacks for the finders and the system users: lot numbers on every
    // third line, a 'POSTED' audit row of each posted ticket (the data was made without a
    // logged-on user, so it has none), and a last logon of each user.
    admin.Execute({"UPDATE TICKETITEMS SET LOTS = 'LOT-' || MOD(TICKET_UNIQUENUM, 997) WHERE MOD(TICKET_ENTRYNO, 3) = 0",
                   "INSERT INTO TICKETSAUDIT (AUDIT_UNIQUENUM, TICKET_UNIQUENUM, TICKET_ID, ISSUEDATE, MUD_UNIQUENUM, POSTED, "
                   "HOUSE_UNIQUENUM, MUD_NAME, AUDIT_DATETIME, AUDIT_ACTION, AUDIT_USER_UNIQUENUM, DATETIMECOMPLETED) SELECT "
                   "GEN_ID(AUDIT_UNIQUENUM_GEN, 1), T.TICKET_UNIQUENUM, T.TICKET_ID, T.ISSUEDATE, T.MUD_UNIQUENUM, 'A', "
                   "T.HOUSE_UNIQUENUM, T.MUD_NAME, T.DATETIMECOMPLETED, 'POSTED', 1, T.DATETIMECOMPLETED FROM TICKETS T "
                   "WHERE T.POSTED = 'T'",
                   "UPDATE USERS SET LASTDATETIMEON = CURRENT_TIMESTAMP - USER_UNIQUENUM"});
    const QDate end = QDate::currentDate(), start = end.addMonths(-24);
    auto page = [&m, start, end](TTabSheet* tab) {
        m.PageControl->SetActivePage(tab);
        m.PageControlChange();
        m.ReportStartDate = m.ReportWHStartDate = start;
        m.ReportEndDate = m.ReportWHEndDate = end;
    };
    page(m.Tab_WarehouseReports);
    admin.Session.ForceLookup = true;
    for (const char* kind : {"DT", "ST", "CT", "MR", "AT", "FT", "PR", "TT"})
        WriteRegistryString(QStringLiteral("Ticket_Summary_") + QLatin1String(kind), QLatin1String(kind));
    WriteRegistryString(QStringLiteral("Ticket_Summary_Voided"), QStringLiteral("%"));
    TicketSummaryDialogShow() = [](TFTicket_Summary_Options& d) { d.close(); };

    // The preview: the report's first page generated and drawn, as the viewer shows it.
    int previews = 0;
    bench::PreviewFirstPageOnly(previews);
    TMessageBoxRecorder boxes;

    auto press = [&m](const char* button) { return [&m, button] { m.RunReportButton(QLatin1String(button), nullptr); }; };
    // A site or driver report: the grid shown once, its busiest row chosen; each round prints it.
    auto busiest = [](TThinClientDataSet& ds, const char* key, const char* by) {
        int best = 0;
        double most = -1;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            const double v = ds.FieldByName(QLatin1String(by))->AsFloat();
            if (ds.FieldByName(QLatin1String(key))->AsInteger() > 0 && v > most) {
                most = v;
                best = ds.FieldByName(QLatin1String(key))->AsInteger();
            }
        }
        ds.Locate(QLatin1String(key), best, {});
    };
    auto site = [&m, &busiest](const char* button, bool van) {
        return [&m, &busiest, button, van] {
            TwwDBGrid* grid = van ? m.DBGridVT : m.DBGridTT;
            if (!grid->isVisibleTo(&m)) {
                m.RunReportButton(QLatin1String(button), nullptr);
                busiest(van ? m.ThinSitesVT : m.ThinSitesTT, "SHIPTOSITE_UNIQUENUM", "TOTALPRICE");
            }
            m.RunReportButton(QLatin1String(button), nullptr);
        };
    };
    auto driver = [&m](const char* button) {
        return [&m, button] {
            if (!m.DBGridDriversTT->isVisibleTo(&m)) {
                m.RunReportButton(QLatin1String(button), nullptr);
                m.ThinDriversTT.Locate(QStringLiteral("DRIVER_UNIQUENUM"), 0, {});
            }
            m.RunReportButton(QLatin1String(button), nullptr);
        };
    };
    auto keystroke = [&m](QLineEdit* edit, TwwDBGrid* grid, const QStringList& texts, TThinClientDataSet* ds,
                          std::vector<std::string>* sent) {
        auto i = std::make_shared<int>(0);
        return [edit, grid, texts, i, ds, sent] {
            // One typed text, one lookup: the edit's change runs it (the edit's own signal).
            edit->setText(texts[(*i)++ % texts.size()]);
            grid->repaint();
            sent->push_back(ds->LastSQL().toStdString());
        };
    };

    std::vector<TCase> cases = {
        {"ticket summary, 24 months, all kinds", press("BtTicketSummary"), {&m.ThinTicketSummaryReport}},
        {"MR summary", press("BtMRSummary"), {&m.ThinMRSummaryReport}},
        {"void report", press("BtVoidReport"), {&m.ThinVoidRep}},
        {"adjustment report", press("BtAdjustReport"), {&m.ThinAdjustRep}},
        {"tickets before / after the end date", press("BtTicketsStartedBeforeAndPostedPastEndDate"), {&m.ThinMonthlyEndDateRep}},
        {"unposted tickets", press("BtUnpostedTicketsbetweenStartandEnddate"), {&m.ThinUnpostedTicketsbetweenStartandEnddate}},
        {"tickets used in the monthly report", press("BtTicketsUsedInMonthlyReport"), {&m.ThinTicketsUsedInMonthlyReport}},
        {"moved weights", press("BtMovedWeightsReport"), {&m.ThinMovedWeigths}},
        {"ticket check", press("BtTicketCheck"), {&m.ThinTicketCheck}},
        {"rig report by WC / LSD", press("BtRigReport"), {&m.ThinRigReport}},
        {"rig report 2", press("BtRigReport2"), {&m.ThinRigReport2}},
        {"rig report 21", press("BtRigReport21"), {&m.ThinRigReport21}},
        {"open jobs of the mud company", press("BTOpenJobs"), {&m.ThinOpenJobs}},
        {"open jobs of the warehouse", press("BTWhouseOpenJobs"), {&m.ThinOpenJobs}},
        {"oil company active sites", press("BTOilCoSitesReport"), {&m.ThinOilCoActiveSites}},
        {"user report", press("BTUserReport"), {&m.ThinAdminUsers}},
        // The report sits on the administration page: the clerk is there before pressing.
        {"system users",
         [&m] {
             m.RunReportButton(QStringLiteral("BTSystemUsers"), nullptr);
             m.SystemUsersDateCheck->setDate(QDate(2000, 1, 1));
             m.RunReportButton(QStringLiteral("BTSystemUsers"), nullptr);
         },
         {&m.ThinSystemUsers}, {}, 0, 0, [&m, &page] { page(m.Tab_Admin); },
         [&m, &page] { page(m.Tab_WarehouseReports); }},
        {"user access rights", press("BTUserAccessRights"), {&m.ThinUserAccessRights}},
        {"TT site services detail", site("BTTTTicketServices", false), {&m.ThinSitesTTDetail}},
        {"TT site service summary", site("BTTTServiceSummary", false), {&m.ThinSitesTTSummaryDetail}},
        {"VT site services detail", site("BTVTTicketServices", true), {&m.ThinSitesVTDetail}},
        {"TT driver services detail (unassigned driver)", driver("BTTTDrivertServices"), {&m.ThinDriverTTDetail}},
        {"TT driver service summary (unassigned driver)", driver("BTTTDriverServiceSummary"), {&m.ThinDriverTTSummaryDetail}},
    };
    std::erase_if(cases, [&wanted](const TCase& c) { return !wanted(c.measure); });
    for (TCase& c : cases) {
        m.HideGrids();
        const int before = previews;
        if (c.before) c.before();
        const double drawnBefore = bench::FirstPagesDrawnMs();
        c.client = Median(reportRounds, [&c] {
            bench::TProfiledStep profiled;
            c.run();
        });
        c.drawn = (bench::FirstPagesDrawnMs() - drawnBefore) / reportRounds;
        if (c.after) c.after();
        for (TThinClientDataSet* ds : c.sets) {
            c.sql.push_back(ds->LastSQL().toStdString());
            c.rows += ds->Active() ? ds->RecordCount() : 0;
        }
        if (previews == before) std::printf("(%s printed nothing)\n", c.measure);
    }

    // The finders: one keystroke each, the grid painted.
    if (wanted("lot search keystroke")) {
        m.RunReportButton(QStringLiteral("BTSearchTicketsForaLot"), nullptr);
        TCase lots{"lot search keystroke", {}, {&m.ThinSearchLots}};
        lots.run = keystroke(m.ELookUpLotSearch, m.DBGridSearchLots, {"LOT-1", "LOT-99", "T-5", "LOT-12"}, &m.ThinSearchLots,
                             &lots.perRound);
        lots.client = Median(rounds + 2, lots.run);
        lots.sql.push_back(m.ThinSearchLots.LastSQL().toStdString());
        lots.rows = m.ThinSearchLots.Active() ? m.ThinSearchLots.RecordCount() : 0;
        cases.push_back(lots);
    }
    if (wanted("audit lookup keystroke")) {
        m.RunReportButton(QStringLiteral("BTDisplayTicketAuditTrail"), nullptr);
        TCase audit{"audit lookup keystroke", {}, {&m.ThinAuditTickets}};
        audit.run = keystroke(m.ELookUpAuditInfo, m.DBGridAuditTickets, {"ND", "ND1", "ND10", "ND100"}, &m.ThinAuditTickets,
                              &audit.perRound);
        audit.client = Median(rounds + 2, audit.run);
        audit.sql.push_back(m.ThinAuditTickets.LastSQL().toStdString());
        audit.rows = m.ThinAuditTickets.Active() ? m.ThinAuditTickets.RecordCount() : 0;
        cases.push_back(audit);
    }

    // The full rebalance: every product marked before each round.
    m.HideGrids();
    int products = 0;
    const bool rebalancing = wanted("rebalance entire inventory");
    const double rebalance = !rebalancing ? 0 : Median(rounds, [&] {
        admin.Execute({"UPDATE INVENTORY SET UPDATED = 'T'"});
        SetMessageBoxHook([](TMessageDialog& d) { return d.ResultOf(QStringLiteral("&Yes")); });
        m.RunReportButton(QStringLiteral("BtCleanUp"), nullptr);
        SetMessageBoxHook(nullptr);
        products = m.ListCleanUp->count() - 1;
    });
    boxes.Calls();

    TppReport::PreviewFactory() = nullptr;
    menu.reset();
    LogoCache().UseServer(nullptr);
    admin.End();
    volume.reset();

    // ---- in-process, on the stopped server's file ----
    FbPrepareEnvironment();
    auto att = FbAttachment::Open({copy.toStdString(), {}, {}, {}});
    std::printf("volume data: %s, %d rounds (reports %d), period %s to %s\n", qPrintable(volumeFile), rounds, reportRounds,
                qPrintable(start.toString(Qt::ISODate)), qPrintable(end.toString(Qt::ISODate)));
    int slow = 0;
    for (TCase& c : cases) {
        int fetched = 0;
        size_t next = 0;
        const double server = c.perRound.empty() ? Median(reportRounds, [&] {
            fetched = 0;
            for (const std::string& sql : c.sql)
                if (!sql.empty()) fetched += bench::Fetch(*att, sql);
        }) : Median(int(c.perRound.size()), [&] { fetched = bench::Fetch(*att, c.perRound[next++]); });
        char measure[160];
        std::snprintf(measure, sizeof measure, "%s (%d rows)", c.measure, fetched);
        bench::Line(measure, c.client, server, 1.5);
        bench::DrawingFloor(c.drawn, server);
        if (server >= 1000) {
            std::printf("  server time %.0f ms is over 1 s\n", server);
            ++slow;
        }
    }
    if (!rebalancing) return 0;
    int mismatches = 0, rowsChecked = 0;
    const double setBased = Median(rounds, [&] {
        FbTransaction tr(*att);
        tr.Start();
        FbStatement st(*att, tr);
        st.Prepare(SetBasedStock);
        st.Execute();
        mismatches = rowsChecked = 0;
        while (st.Fetch()) {
            const auto row = st.Row();
            ++rowsChecked;
            if (std::abs(row[1].AsDouble() - row[2].AsDouble()) > 1e-6) ++mismatches;
        }
    });
    char measure[160];
    std::snprintf(measure, sizeof measure, "rebalance entire inventory (%d products, %d stock rows) vs one set-based recompute",
                  products, rowsChecked);
    bench::Line(measure, rebalance, setBased, 3.0);
    std::printf("stock rows whose rebalanced on-hand differs from the set-based recompute: %d\n", mismatches);
    return mismatches == 0 ? 0 : 1;
}
