// bench_users: the users register and the tanks page on a volume database (thinserver
// --volume plus 5 000 users under 50 managers and 20 tanks with ticket lines), in one run.
//
//   users register open:      "Maintain Users" up to the first painted grid, vs ThinOpen
//       of the same ThinUsers statement without a window
//   user lookup as manager:   one keystroke's ThinOpen of ThinUsers by a manager through
//       thinserver, vs one SELECT of the same rows with the visibility as a join,
//       in-process through libfbclient (on a copy of the file)
//   tanks page:               ThinTanks on GET_TANKS through thinserver, vs the same
//       figures by indexed SELECTs with GROUP BY, in-process
//
// Each figure is the median of several rounds.  Runs offscreen unless a display is asked for.

#include "app/DataRoutines.h"
#include "bench/BenchCommon.h"
#include "masterdata/Users.h"
#include "platform/ui/DBGrid.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cmath>

namespace {

using bench::Fetch;
using bench::Line;
using bench::Median;

const int FirstManager = 600000;

// Managers BM0..BM49 (created by ADMIN), users BU0..BU4999, user i under manager i mod 50.
const char* kUsers =
    "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
    "WHILE (I < 50) DO BEGIN "
    "INSERT INTO USERS (USER_UNIQUENUM, USER_NAME, USER_FULLNAME, USER_PASSWORD, USER_STATUS, IS_MANAGER) "
    "VALUES (600000 + :I, 'BM' || :I, 'BENCH MANAGER ' || :I, 'BMPW' || :I, 'T', 'T'); I = I + 1; END "
    "I = 0; WHILE (I < 5000) DO BEGIN "
    "INSERT INTO USERS (USER_UNIQUENUM, USER_NAME, USER_FULLNAME, USER_PASSWORD, USER_STATUS, IS_MANAGER, "
    "MANAGER_UNIQUENUM) VALUES (601000 + :I, 'BU' || :I, 'BENCH USER ' || :I, 'BUPW' || :I, 'T', 'F', "
    "600000 + MOD(:I, 50)); I = I + 1; END END";
// Twenty tanks at the first warehouse; its ticket lines spread over them.
const char* kTanks =
    "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 20) DO BEGIN "
    "INSERT INTO TANKS (TANK_UNIQUENUM, TANK_NAME, TANK_STATUS, HOUSE_UNIQUENUM, QTY_MAX, MUD_UNIQUENUM, "
    "DATE_OPENED) VALUES (800000 + :I, 'BENCH TANK ' || :I, 'T', 1, 5000, 10, LOCALTIMESTAMP); I = I + 1; END END";
const char* kTankLines =
    "UPDATE TICKETITEMS I SET I.TANK_UNIQUENUM = 800000 + MOD(I.TICKET_UNIQUENUM + I.TICKET_ENTRYNO, 20) "
    "WHERE EXISTS (SELECT 1 FROM TICKETS T WHERE T.TICKET_UNIQUENUM = I.TICKET_UNIQUENUM AND T.HOUSE_UNIQUENUM = 1)";

const char* kTanksSQL = "SELECT *  FROM GET_TANKS (:MY_HOUSE_UNIQUENUM, :MY_TANK_STATUS\n,:MY_MUD_NAME)";

/// All rows of a client dataset (fetching every packet) and the sum of one column.
int CountRows(TDataSet& ds, const char* field = nullptr, double* sum = nullptr)
{
    int n = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        if (field && sum) *sum += ds.FieldByName(QLatin1String(field))->AsFloat();
        ++n;
    }
    return n;
}

}  // namespace

int main(int argc, char** argv)
{
    bench::StartLikeTheClient();
    QApplication app(argc, argv);
    const int rounds = 7;

    const std::unique_ptr<TestServer> volume = bench::VolumeServer();
    if (!volume) return 1;
    TestServer& server = *volume;
    bench::TAdminSession admin(server);
    if (!admin.Ok) return 1;
    TThinClientSocket* socket = admin.Socket.get();
    admin.Execute({kUsers, kTanks, kTankLines});
    admin.AtFirstWarehouse();
    UpdateSessionVars();

    // ---- users register open ----
    QWidget menu;
    menu.setObjectName(QStringLiteral("FWarehousesMenu"));
    QString usersSQL;
    const double registerOpen = Median(rounds, [&] {
        TFUsers users(&menu);
        bench::TPaintWatch watch;
        users.GridUsers->viewport()->installEventFilter(&watch);
        users.show();
        for (int i = 0; i < 1000 && !watch.Painted; ++i) QApplication::processEvents();
        usersSQL = users.ThinUsers.SQL().join(u'\n');
        users.hide();  // the close guard asks about the selected user's companies
    });
    TThinClientDataSet thinUsers;
    thinUsers.Name = QStringLiteral("ThinUsers");
    thinUsers.SetThinClientSocket(socket);
    thinUsers.SetSQLText(usersSQL);
    const QVariantList allActive = {QStringLiteral("%"), QStringLiteral("T"), QStringLiteral("%"), QStringLiteral("%")};
    const double registerBase = Median(rounds, [&] {
        ThinOpen(&thinUsers, allActive);
        thinUsers.Close();
    });
    Line("users register open", registerOpen, registerBase, 1.3);

    // ---- tanks page through thinserver ----
    TThinClientDataSet thinTanks;
    thinTanks.Name = QStringLiteral("ThinTanks");
    thinTanks.SetThinClientSocket(socket);
    thinTanks.SetSQLText(QString::fromLatin1(kTanksSQL));
    const QVariantList tanksAt = {1, QStringLiteral("T"), QStringLiteral("%")};
    const double tanksOurs = Median(rounds, [&] {
        ThinOpen(&thinTanks, tanksAt);
        thinTanks.Close();
    });
    ThinOpen(&thinTanks, tanksAt);
    double tanksContains = 0;
    const int tankRows = CountRows(thinTanks, "CONTAINS", &tanksContains);
    thinTanks.Close();

    // ---- a manager's keystroke through thinserver ----
    auto managerSocket = std::make_unique<TThinClientSocket>();
    bool verified = false;
    const QString managerInfo = LogInSocket(*managerSocket, server, QStringLiteral("BM0"), &verified,
                                            QStringLiteral("BMPW0"));
    if (!verified) {
        std::fprintf(stderr, "manager login refused: %s\n", qPrintable(managerInfo));
        return 1;
    }
    TThinClientDataSet managerUsers;
    managerUsers.Name = QStringLiteral("ThinUsers");
    managerUsers.SetThinClientSocket(managerSocket.get());
    managerUsers.SetSQLText(usersSQL);
    const QVariantList keystroke = {QStringLiteral("BU1"), QStringLiteral("T"), QStringLiteral("%"),
                                    QString::number(FirstManager)};
    int fetchedOnOpen = 0;
    const double lookupOurs = Median(rounds, [&] {
        ThinOpen(&managerUsers, keystroke);
        fetchedOnOpen = managerUsers.RecordCount();
        managerUsers.Close();
    });
    ThinOpen(&managerUsers, keystroke);
    const int visibleRows = CountRows(managerUsers);
    managerUsers.Close();

    thinUsers.Close();
    managerSocket.reset();
    admin.End();
    server.Stop();

    // ---- in-process, on a copy of the file ----
    QTemporaryDir dir;
    auto att = bench::AttachCopy(server, dir.path());

    const std::string me = std::to_string(FirstManager);
    const std::string visibleByJoin =
        "SELECT U.*, (SELECT M.USER_NAME FROM USERS M WHERE M.USER_UNIQUENUM = U.MANAGER_UNIQUENUM AND "
        "M.IS_ADMIN <> 'T') MANAGER_NAME, (SELECT FIRST 1 COALESCE(M.USER_IP,'') FROM USERS_IP M WHERE "
        "M.USER_UNIQUENUM = U.USER_UNIQUENUM ORDER BY M.LASTDATETIMEON) USER_IP, (SELECT M.USER_FULLNAME FROM USERS M "
        "WHERE M.USER_UNIQUENUM = U.MANAGER_UNIQUENUM AND M.IS_ADMIN <> 'T') MANAGER_FULLNAME, (SELECT "
        "UPPER(C.COMP_NAME) FROM QVN_COMPANIES C WHERE C.COMP_UNIQUENUM = U.COMPANY_UNIQUENUM AND U.IS_ADMIN <> 'T') "
        "COMPANY_NAME FROM USERS U LEFT JOIN USER_MANAGER_LINKS L ON L.USER_UNIQUENUM = U.USER_UNIQUENUM AND "
        "L.MANAGER_UNIQUENUM = " + me + " WHERE (U.USER_NAME LIKE 'BU1%' OR U.USER_FULLNAME CONTAINING 'BU1') AND "
        "U.USER_STATUS LIKE 'T' AND U.IS_MANAGER LIKE '%' AND (U.USER_UNIQUENUM = " + me + " OR "
        "U.MANAGER_UNIQUENUM = " + me + " OR L.USER_UNIQUENUM IS NOT NULL) AND COALESCE(U.MANAGER_UNIQUENUM, 0) "
        "LIKE '" + me + "' ORDER BY U.USER_NAME";
    const int joinRows = Fetch(*att, visibleByJoin);
    if (joinRows != visibleRows)
        std::fprintf(stderr, "ThinUsers as manager gave %d rows, the join %d\n", visibleRows, joinRows);
    // As many rows as the open took, and the one fetch more that tells the list has ended
    // (or goes on): stopping at the last row found would skip the rest of the index walk the
    // open must make to know it has them all.
    const double lookupBase = Median(rounds, [&] { Fetch(*att, visibleByJoin, fetchedOnOpen + 1); });
    Line("user lookup as manager", lookupOurs, lookupBase, 3.0);

    const std::string tanksByGroup =
        "SELECT F.CONTAINS, TA.TANK_UNIQUENUM, TA.TANK_STATUS, TA.HOUSE_UNIQUENUM, TA.TANK_NAME, TA.QTY_MAX, "
        "TA.DATE_OPENED, TA.DATE_CLOSED, COALESCE(M.MUD_NAME, TA.MUD_NAME) MUD_NAME, TA.PROD_NAME, F.ALLOCATED, "
        "F.ONRETURN, F.AV_INVERT_O, F.AV_INVERT_W FROM TANKS TA "
        "LEFT JOIN MUDCOMPANIES M ON M.MUD_UNIQUENUM = TA.MUD_UNIQUENUM "
        "LEFT JOIN (SELECT I.TANK_UNIQUENUM, "
        "SUM(IIF(S.STAGE = 'T', COALESCE(I.DEBITQUANTITY, 0) - COALESCE(I.CREDITQUANTITY, 0), 0)) CONTAINS, "
        "SUM(IIF(S.STAGE = 'L' AND SUBSTRING(T.TICKET_TYPE FROM 1 FOR 1) IN ('D', 'S'), "
        "COALESCE(I.CREDITALLOCATED, 0), 0)) ALLOCATED, "
        "SUM(IIF(S.STAGE = 'L' AND SUBSTRING(T.TICKET_TYPE FROM 1 FOR 1) = 'C', COALESCE(I.DEBITALLOCATED, 0), 0)) "
        "ONRETURN, AVG(I.INVERT_O) AV_INVERT_O, AVG(I.INVERT_W) AV_INVERT_W "
        "FROM TANKS X JOIN TICKETITEMS I ON I.TANK_UNIQUENUM = X.TANK_UNIQUENUM "
        "JOIN TICKETS T ON T.TICKET_UNIQUENUM = I.TICKET_UNIQUENUM "
        // one row per line: the left join only keeps the procedure after the tickets it reads
        "LEFT JOIN W_STOCK_STAGE(T.TICKET_TYPE, T.POSTED, T.VOID) S ON 1 = 1 "
        "WHERE X.HOUSE_UNIQUENUM = 1 GROUP BY I.TANK_UNIQUENUM) F ON F.TANK_UNIQUENUM = TA.TANK_UNIQUENUM "
        "WHERE TA.HOUSE_UNIQUENUM = 1 AND COALESCE(TA.TANK_STATUS, 'T') LIKE 'T' ORDER BY TA.TANK_NAME";
    double groupContains = 0;
    const int groupRows = Fetch(*att, tanksByGroup, 0, &groupContains);
    if (groupRows != tankRows || std::abs(groupContains - tanksContains) > 1e-6)
        std::fprintf(stderr, "GET_TANKS gave %d tanks holding %.4f, the GROUP BY %d holding %.4f\n", tankRows,
                     tanksContains, groupRows, groupContains);
    Line("tanks page", tanksOurs, Median(rounds, [&] { Fetch(*att, tanksByGroup); }), 2.0);
    return 0;
}
