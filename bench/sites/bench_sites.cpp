// bench_sites: the well-site register, the LSD lookup, the transaction chain and the rig
// sheet on a volume database (thinserver --volume 100000:300000, made once and kept in the
// temporary folder) plus 50 000 sites over the first warehouse and 9 warehouses linked to
// it, in one run.
//
//   sites register open:   the menu's "Edit LSD #'s" up to the first painted site grid, vs
//       ThinOpen of the same WAREHOUSE_SITES_ALL call without a window
//   lsd lookup keystroke:  ThinOpen of WAREHOUSE_SITES_ALL over the linked warehouses with
//       "%" + text + "%" through thinserver, vs one plain SELECT of the same sites and
//       filter in-process through libfbclient (on a copy of the file)
//   transaction chain:     ThinOpen of GETTRANSACTION on a chain of six tickets through
//       thinserver, vs the same rows by indexed SELECTs in-process
//   rig sheet open:        ThinOpen of the rig sheet's statement on the busiest site through
//       thinserver, vs the same row by indexed SELECTs in-process
//
// Each figure is the median of several rounds.  Runs offscreen unless a display is asked for.

#include "app/DataRoutines.h"
#include "app/Utils.h"
#include "bench/BenchCommon.h"
#include "masterdata/Sites.h"
#include "menu/WarehousesMenu.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/PageControl.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using bench::Fetch;
using bench::Line;
using bench::Median;

const char* kVolume = "100000:300000";

// Warehouses 9001..9009, each linked to the first warehouse, and 5 000 sites in each of the
// ten, spread over the demo's customers 20..24.
const char* kWarehouses =
    "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 9) DO BEGIN "
    "INSERT INTO WAREHOUSES (HOUSE_UNIQUENUM, HOUSE_NAME, HOUSE_STATUS) VALUES (9001 + :I, 'BENCH YARD ' || :I, 'T'); "
    "INSERT INTO WAREHOUSE_LINKS (HOUSE_UNIQUENUM, HOUSE_LINK_UNIQUENUM, HOUSE_LINK_NAME, HOUSE_NAME) "
    "VALUES (1, 9001 + :I, 'BENCH YARD ' || :I, 'NISKU WAREHOUSE'); "
    "I = I + 1; END END";
const char* kSites =
    "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 50000) DO BEGIN "
    "INSERT INTO SITES (SITE_UNIQUENUM, HOUSE_UNIQUENUM, LSD, WELLNAME, RIG, CUST_UNIQUENUM, SITE_STATUS, "
    "WELLCOMPLETED) VALUES (3000000 + :I, IIF(MOD(:I, 10) = 9, 1, 9001 + MOD(:I, 10)), "
    "LPAD(MOD(:I, 16) + 1, 2, '0') || '-' || LPAD(MOD(:I / 16, 36) + 1, 2, '0') || '-' || "
    "LPAD(MOD(:I / 576, 126) + 1, 3, '0') || '-' || LPAD(MOD(:I / 72576, 30) + 1, 2, '0') || 'W' || "
    "(MOD(:I, 6) + 1), 'BENCH WELL ' || :I, 'BENCH RIG ' || MOD(:I, 300), 20 + MOD(:I, 5), "
    "IIF(MOD(:I, 7) = 0, 'F', 'T'), IIF(MOD(:I, 11) = 0, 'T', 'F')); "
    "I = I + 1; END END";
// A chain: a delivery, four tickets that refer to it and one that refers to the second.
const char* kChain =
    "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
    "INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, TICKET_ID, POSTED, VOID, PRINTED, HOUSE_UNIQUENUM, "
    "MUD_UNIQUENUM, CUST_UNIQUENUM, ISSUEDATE) VALUES (3900000, 'DT', 'BCH0', 'T', 'F', 'T', 1, 10, 20, '2026-11-02'); "
    "WHILE (I < 5) DO BEGIN "
    "INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, TICKET_ID, POSTED, VOID, PRINTED, HOUSE_UNIQUENUM, "
    "MUD_UNIQUENUM, CUST_UNIQUENUM, ISSUEDATE, REF_TICKET_UNIQUENUM, REF_TICKET_ID) VALUES (3900000 + :I, 'CT', "
    "'BCH' || :I, 'T', 'F', 'T', 1, 10, 20, '2026-11-03', 3900000, 'BCH0'); I = I + 1; END "
    "INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, TICKET_ID, POSTED, VOID, PRINTED, HOUSE_UNIQUENUM, "
    "MUD_UNIQUENUM, CUST_UNIQUENUM, ISSUEDATE, REF_TICKET_UNIQUENUM, REF_TICKET_ID) VALUES (3900005, 'AT', 'BCH5', "
    "'T', 'F', 'T', 1, 10, 20, '2026-11-04', 3900001, 'BCH1'); END";

const char* kSitesAllSQL =
    "SELECT * FROM WAREHOUSE_SITES_ALL (:HOUSE_UNIQUENUM, :LSD, :CUST_UNIQUENUM, :SITE_STATUS, :INCLUDE_LINKS)";
const char* kTransSQL = "SELECT * FROM GETTRANSACTION( :TICKET_ID)";

/// Catches the first paint of the site register's grid, wherever the register comes up,
/// and closes the register once it painted.
class TRegisterPaint : public QObject {
public:
    QElapsedTimer Clock;
    double PaintedAt = -1;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (PaintedAt < 0 && e->type() == QEvent::Paint && o->parent() &&
            o->parent()->objectName() == QLatin1String("DBGridWellsites")) {
            PaintedAt = double(Clock.nsecsElapsed()) / 1e6;
            QTimer::singleShot(0, [] {
                if (auto* sites = qobject_cast<TFSites*>(QApplication::activeModalWidget())) sites->close();
            });
        }
        return false;
    }
};

int FirstInt(TThinClientSocket* socket, const QString& sql)
{
    TThinClientDataSet q;
    q.Name = QStringLiteral("ThinScratch");
    q.SetThinClientSocket(socket);
    q.SetSQLText(sql);
    q.Open();
    return q.Active() && !q.Eof() ? q.Fields()[0]->AsInteger() : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::StartLikeTheClient();
    QApplication app(argc, argv);
    const int rounds = 7;

    const QString volumeFile = bench::KeptVolumeDatabase(kVolume);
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
    TestServer& server = *volume;
    QTemporaryDir settings;
    SetSettingsFile(settings.filePath(QStringLiteral("qvn.ini")));
    bench::TAdminSession admin(server);
    if (!admin.Ok) return 1;
    TThinClientSocket* socket = admin.Socket.get();
    admin.Execute({kWarehouses, kSites, kChain, "SET STATISTICS INDEX IX_LAST_SITES_HOUSE_LSD"});
    admin.AtFirstWarehouse();
    UpdateSessionVars();
    TDM* dm = admin.Dm.get();

    // ---- sites register open: the menu's tab up to the painted grid ----
    auto menu = std::make_unique<TFWarehousesMenu>();
    menu->resize(1100, 700);
    menu->show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    TRegisterPaint paint;
    app.installEventFilter(&paint);
    int registerRows = 0;
    std::vector<double> opens;
    for (int i = 0; i < rounds; ++i) {
        // The menu has no warehouse of its own here (its Warehouses tab, shown after each
        // close, clears it): the register is measured at Nisku.
        admin.AtFirstWarehouse();
        UpdateSessionVars();
        paint.PaintedAt = -1;
        QTimer giveUp;  // a register that never paints is closed, and the bench says so
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, [] {
            if (auto* sites = qobject_cast<TFSites*>(QApplication::activeModalWidget())) sites->close();
        });
        giveUp.start(30000);
        paint.Clock.start();
        menu->PageControl->SetActivePage(menu->Tab_LSD);
        menu->PageControlChange();
        if (paint.PaintedAt < 0) {
            std::fprintf(stderr, "the site register never painted its grid\n");
            return 1;
        }
        opens.push_back(paint.PaintedAt);
    }
    app.removeEventFilter(&paint);
    std::sort(opens.begin(), opens.end());
    const QVariantList registerCall = {1, QStringLiteral("%%"), QStringLiteral("%%"), QStringLiteral("T"),
                                       QStringLiteral("F")};
    const double registerBase = Median(rounds, [&] {
        ThinOpen(&dm->ThinSitesAll, registerCall);
        dm->ThinSitesAll.Close();
    });
    ThinOpen(&dm->ThinSitesAll, registerCall);
    registerRows = dm->ThinSitesAll.RecordCount();
    dm->ThinSitesAll.Close();
    std::printf("sites register: %d sites listed\n", registerRows);
    Line("sites register open", opens[opens.size() / 2], registerBase, 1.3);
    menu.reset();

    // ---- the keystroke, the chain and the rig sheet through thinserver ----
    TThinClientDataSet sitesAll;
    sitesAll.Name = QStringLiteral("ThinSitesAll");
    sitesAll.SetThinClientSocket(socket);
    sitesAll.SetSQLText(QString::fromLatin1(kSitesAllSQL));
    const QVariantList keystroke = {1, QStringLiteral("%12-3%"), QStringLiteral("%%"), QStringLiteral("T"),
                                    QStringLiteral("T")};
    int fetchedOnOpen = 0;
    const double lookupOurs = Median(rounds, [&] {
        ThinOpen(&sitesAll, keystroke);
        fetchedOnOpen = sitesAll.RecordCount();
        sitesAll.Close();
    });
    ThinOpen(&sitesAll, keystroke);
    int lookupRows = 0;
    for (sitesAll.First(); !sitesAll.Eof(); sitesAll.Next()) ++lookupRows;
    sitesAll.Close();

    TThinClientDataSet trans;
    trans.Name = QStringLiteral("ThinTrans");
    trans.SetThinClientSocket(socket);
    trans.SetSQLText(QString::fromLatin1(kTransSQL));
    int chainRows = 0;
    const double chainOurs = Median(rounds, [&] {
        ThinOpen(&trans, {3900003});
        chainRows = trans.RecordCount();
        trans.Close();
    });

    const int busiest = FirstInt(socket, QStringLiteral("SELECT FIRST 1 SOLDTOSITE_UNIQUENUM FROM TICKETS WHERE "
                                                        "SOLDTOSITE_UNIQUENUM IS NOT NULL GROUP BY 1 ORDER BY COUNT(*) DESC"));
    TFSites sites;
    int rigRows = 0;
    const double rigOurs = Median(rounds, [&] {
        ThinOpen(&sites.ThinRigSheet, {busiest});
        rigRows = sites.ThinRigSheet.RecordCount();
        sites.ThinRigSheet.Close();
    });
    const std::string rigSheetSQL = sites.ThinRigSheet.SQL().join(u' ').toStdString();

    admin.End();
    server.Stop();

    // ---- in-process, on a copy of the file ----
    QTemporaryDir dir;
    auto att = bench::AttachCopy(server, dir.path());

    const std::string plainLookup =
        "SELECT S.*, H.HOUSE_NAME, 1 HOUSE_LINK_UNIQUENUM, C.MUD_NAME CUST_NAME FROM SITES S JOIN WAREHOUSES H ON "
        "H.HOUSE_UNIQUENUM = S.HOUSE_UNIQUENUM LEFT JOIN MUDCOMPANIES C ON C.MUD_UNIQUENUM = S.CUST_UNIQUENUM "
        "WHERE (S.HOUSE_UNIQUENUM = 1 OR S.HOUSE_UNIQUENUM IN (SELECT HOUSE_LINK_UNIQUENUM FROM WAREHOUSE_LINKS WHERE "
        "HOUSE_UNIQUENUM = 1)) AND S.LSD LIKE '%12-3%' AND COALESCE(S.SITE_STATUS, 'T') = 'T' ORDER BY S.LSD";
    const int plainRows = Fetch(*att, plainLookup);
    if (plainRows != lookupRows)
        std::fprintf(stderr, "WAREHOUSE_SITES_ALL gave %d sites, the select %d\n", lookupRows, plainRows);
    std::printf("lsd lookup: %d sites, %d fetched on open\n", lookupRows, fetchedOnOpen);
    Line("lsd lookup keystroke", lookupOurs, Median(rounds, [&] { Fetch(*att, plainLookup, fetchedOnOpen); }), 2.0);

    // The chain's tickets by key, then those that refer to them, each through its index.
    const std::string chainColumns =
        "SELECT T.TICKET_ID, T.TICKET_UNIQUENUM, R.TICKET_ID, T.ISSUEDATE, COALESCE(CU.MUD_NAME, M.MUD_NAME), "
        "O.TICKET_ID, T.PRINTED, T.REF_TICKET_UNIQUENUM, R.REF_TICKET_UNIQUENUM, T.HOUSE_UNIQUENUM, T.MUD_UNIQUENUM, "
        "T.TICKET_TYPE, T.PROCESS_LOCK, T.VOID FROM TICKETS T LEFT JOIN TICKETS R ON R.TICKET_UNIQUENUM = "
        "T.REF_TICKET_UNIQUENUM LEFT JOIN TICKETS O ON O.TICKET_UNIQUENUM = R.REF_TICKET_UNIQUENUM LEFT JOIN "
        "MUDCOMPANIES CU ON CU.MUD_UNIQUENUM = T.CUST_UNIQUENUM LEFT JOIN MUDCOMPANIES M ON M.MUD_UNIQUENUM = "
        "T.MUD_UNIQUENUM ";
    const std::vector<std::string> chainByIndex = {
        "SELECT REF_TICKET_UNIQUENUM FROM TICKETS WHERE TICKET_UNIQUENUM = 3900003",
        "SELECT REF_TICKET_UNIQUENUM FROM TICKETS WHERE TICKET_UNIQUENUM = 3900000",
        chainColumns + "WHERE T.TICKET_UNIQUENUM = 3900000",
        chainColumns + "WHERE T.REF_TICKET_UNIQUENUM = 3900000",
        chainColumns + "WHERE T.REF_TICKET_UNIQUENUM IN (3900001, 3900002, 3900003, 3900004)"};
    int indexRows = 0;
    for (std::size_t i = 2; i < chainByIndex.size(); ++i) indexRows += Fetch(*att, chainByIndex[i]);
    if (indexRows != chainRows) std::fprintf(stderr, "GETTRANSACTION gave %d tickets, the selects %d\n", chainRows, indexRows);
    Line("transaction chain", chainOurs, Median(rounds, [&] {
             for (const std::string& sql : chainByIndex) Fetch(*att, sql);
         }),
         2.0);

    const std::string site = std::to_string(busiest);
    const std::vector<std::string> rigByIndex = {
        "SELECT S.*, (SELECT LSD FROM SITES WHERE SITE_UNIQUENUM = S.ORIGSITE_UNIQUENUM) FROM SITES S WHERE "
        "S.SITE_UNIQUENUM = " + site,
        "SELECT FIRST 1 M.MUD_NAME FROM TICKETS T LEFT JOIN MUDCOMPANIES M ON M.MUD_UNIQUENUM = T.MUD_UNIQUENUM WHERE "
        "T.SOLDTOSITE_UNIQUENUM = " + site + " AND (T.REF_TICKET_UNIQUENUM IS NULL OR T.REF_TICKET_UNIQUENUM = 0)",
        "SELECT C.MUD_NAME FROM SITES S JOIN MUDCOMPANIES C ON C.MUD_UNIQUENUM = S.CUST_UNIQUENUM WHERE "
        "S.SITE_UNIQUENUM = " + site};
    const int sameRow = Fetch(*att, rigSheetSQL.substr(0, rigSheetSQL.find(":SITE_UNIQUENUM")) + site +
                                        rigSheetSQL.substr(rigSheetSQL.find(":SITE_UNIQUENUM") + 15));
    if (sameRow != rigRows) std::fprintf(stderr, "the rig sheet gave %d rows in-process, %d through thinserver\n", sameRow, rigRows);
    std::printf("rig sheet: site %d\n", busiest);
    Line("rig sheet open", rigOurs, Median(rounds, [&] {
             for (const std::string& sql : rigByIndex) Fetch(*att, sql);
         }),
         2.0);
    return 0;
}
