// bench_pickers: the customer directory on a volume database (thinserver --volume plus
// 20 000 customers of one warehouse and mud company and 3 000 counties), measured in one run.
//
//   customers register open: the register as the menu's "Edit Customers" opens it, up to
//       the first painted grid, vs ThinOpen of the same GETCUSTOMERS call without a window
//   customer lookup "AC":    a keystroke's ThinOpen of ThinCustomers (18 rows) through
//       thinserver vs the same SELECT in-process through libfbclient (on a copy of the file)
//   GETCUSTOMERS "AC", GETMUDCOMPANIES "N": the procedure in-process vs an indexed SELECT of
//       MUDCOMPANIES by name prefix giving the same rows
//
// Each figure is the median of several rounds.  Runs offscreen unless a display is asked for.

#include "app/DataRoutines.h"
#include "bench/BenchCommon.h"
#include "masterdata/Customers.h"
#include "platform/ui/DBGrid.h"

#include <QApplication>
#include <QTemporaryDir>

namespace {

using bench::Fetch;
using bench::Line;
using bench::Median;

const char* kCustomers =
    "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE K INTEGER; DECLARE N VARCHAR(40); BEGIN "
    "WHILE (I < 20000) DO BEGIN K = 500000 + I; "
    "N = ASCII_CHAR(65 + MOD(I, 26)) || ASCII_CHAR(65 + MOD(I / 26, 26)) || ' BENCH CUSTOMER ' || I; "
    "INSERT INTO MUDCOMPANIES (MUD_UNIQUENUM, MUD_NAME, MUD_STATUS, IS_MUDCOMPANY, IS_SUPPLIER, ADDRESS, CITY, "
    "PROVINCE) VALUES (:K, :N, 'T', 'F', 'F', 'STREET ' || :I, 'CALGARY', 'AB'); "
    "INSERT INTO CUSTOMER_WAREHOUSES (HOUSE_UNIQUENUM, CUST_UNIQUENUM, CUST_NAME, HOUSE_STATUS) "
    "VALUES (1, :K, :N, 'T'); "
    "INSERT INTO MUDCOMPANY_CUSTOMERS (MUD_UNIQUENUM, CUST_UNIQUENUM, CUST_NAME) VALUES (10, :K, :N); "
    "I = I + 1; END END";
const char* kCounties =
    "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 3000) DO BEGIN "
    "INSERT INTO USA_COUNTIES (COUNTY_UNIQUENUM, COUNTY_NAME, COUNTY_STATE, COUNTY_STATUS) "
    "VALUES (700000 + :I, 'BENCH COUNTY ' || :I, 'TX', 'T'); I = I + 1; END END";

const char* kCustomerColumns =
    "MUD_NAME, IS_MUDCOMPANY, IS_SUPPLIER, MUD_UNIQUENUM, DATE_ENTERED, DATE_MODIFIED, ADDRESS, CITY, PROVINCE, "
    "COUNTRY, POSTALCODE, TEL, CEL, FAX, EMAIL, DIRECTIONS, COUNTY_UNIQUENUM, COUNTY_NAME, MUD_STATUS, HAS_STOCK, "
    "USE_PRICE_LIST";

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
    TQVN_Session& session = admin.Session;
    TDM* dm = admin.Dm.get();
    admin.Execute({kCustomers, kCounties, "SET STATISTICS INDEX IX_MUDCOMPANIES_NAME"});
    admin.AtFirstWarehouse();
    UpdateSessionVars();
    session.RightsBlock = TRightsBlock();  // rights do not change what is read

    // ---- customers register open ----
    QWidget menu;
    menu.setObjectName(QStringLiteral("FWarehousesMenu"));
    const double registerOpen = Median(rounds, [&] {
        session.PickedCustomerName.clear();
        TFCustomers customers(&menu);
        bench::TPaintWatch watch;
        customers.DBGrid->viewport()->installEventFilter(&watch);
        customers.show();
        for (int i = 0; i < 1000 && !watch.Painted; ++i) QApplication::processEvents();
        customers.close();
    });
    const double registerBase = Median(rounds, [&] {
        ThinOpen(&dm->ThinCustomers, {1, 10, QStringLiteral("%%"), QStringLiteral("%%"), QStringLiteral("T")});
        dm->ThinCustomers.Close();
    });
    Line("customers register open", registerOpen, registerBase, 1.3);

    const double lookupOurs = Median(rounds, [&] {
        ThinOpen(&dm->ThinCustomers, {1, 10, QStringLiteral("%%"), QStringLiteral("AC%"), QStringLiteral("T")});
        dm->ThinCustomers.Close();
    });

    admin.End();
    server.Stop();

    // ---- in-process, on a copy of the file ----
    QTemporaryDir dir;
    auto att = bench::AttachCopy(server, dir.path());
    const std::string getCustomers = std::string("SELECT ") + kCustomerColumns +
                                     " FROM GETCUSTOMERS ('1', '10', '%%', 'AC%', 'T')";
    const double lookupBase = Median(rounds, [&] { Fetch(*att, getCustomers, 18); });
    Line("customer lookup \"AC\"", lookupOurs, lookupBase, 2.0);

    const std::string byPrefix = std::string("SELECT M.MUD_NAME, M.IS_MUDCOMPANY, M.IS_SUPPLIER, M.MUD_UNIQUENUM, "
                                              "M.ADDRESS, M.CITY, M.PROVINCE, M.MUD_STATUS FROM MUDCOMPANIES M "
                                              "WHERE M.MUD_NAME STARTING WITH 'AC' ORDER BY M.MUD_NAME");
    const int procRows = Fetch(*att, getCustomers), selectRows = Fetch(*att, byPrefix);
    if (procRows != selectRows)
        std::fprintf(stderr, "GETCUSTOMERS gave %d rows, the select %d\n", procRows, selectRows);
    Line("GETCUSTOMERS \"AC\"", Median(rounds, [&] { Fetch(*att, getCustomers); }),
         Median(rounds, [&] { Fetch(*att, byPrefix); }), 3.0);

    const std::string getMud = "SELECT MUD_NAME, MUD_UNIQUENUM FROM GETMUDCOMPANIES (1, '%%', 'N%', 'F')";
    const std::string mudByPrefix =
        "SELECT M.MUD_NAME, M.MUD_UNIQUENUM FROM MUDCOMPANIES M JOIN MUDCOMPANY_WAREHOUSES W ON W.MUD_UNIQUENUM = "
        "M.MUD_UNIQUENUM AND W.HOUSE_UNIQUENUM = 1 WHERE M.MUD_NAME STARTING WITH 'N' ORDER BY M.MUD_NAME";
    const int mudRows = Fetch(*att, getMud), mudSelect = Fetch(*att, mudByPrefix);
    if (mudRows != mudSelect) std::fprintf(stderr, "GETMUDCOMPANIES gave %d rows, the select %d\n", mudRows, mudSelect);
    Line("GETMUDCOMPANIES \"N\"", Median(rounds, [&] { Fetch(*att, getMud); }),
         Median(rounds, [&] { Fetch(*att, mudByPrefix); }), 3.0);
    return 0;
}
