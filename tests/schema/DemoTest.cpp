// The demo database as thinserver --create makes it: the tank, recipe, e-mail, rental,
// comment and product group windows open on rows of the demo warehouses, the truck and
// van tickets hold service lines, dangerous products carry readable safety data sheets,
// those rows agree with the stock rows and tickets they name, and the rows added for
// them move no stock.

#include "server/DatabaseSetup.h"
#include "server/FbStatement.h"
#include "server/SqlText.h"
#include "statements/StatementRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::string>;

// The demo files that add the rows of these windows, the service lines and the sheets;
// the stock test compares a database made with them against one made from the other
// demo files only.
const QStringList kAddedDemoFiles = {QStringLiteral("030_demo_more.sql"), QStringLiteral("040_demo_msds.sql"),
                                     QStringLiteral("050_demo_services.sql"), QStringLiteral("060_demo_values.sql")};

// Two databases are built once for the suite: full from the whole demo folder, base without
// kAddedDemoFiles. SetUp connects to full, and the last test also opens base to compare the two.
// The tests share full and the Query helpers commit, so a test that wrote rows would leave them
// for the tests after it.
class DemoData : public ::testing::Test {
protected:
    // Building a database may throw or return false. Both outcomes end up in created, which SetUp
    // checks, so a failed build fails the tests with the reason instead of letting them run on a
    // missing database.
    static void SetUpTestSuite()
    {
        FbPrepareEnvironment();
        dir = new QTemporaryDir;
        try {
            // QFile::copy does not create folders, so base-demo must exist before the copy loop.
            // The two databases share the file name demo.fdb and are kept apart by their folders.
            QDir(dir->path()).mkpath(QStringLiteral("full"));
            QDir(dir->path()).mkpath(QStringLiteral("base"));
            QDir(dir->path()).mkpath(QStringLiteral("base-demo"));
            const QDir demo(QStringLiteral(QVN_DEMO_DIR));
            // A demo file missing from kAddedDemoFiles is copied too and so reaches both
            // databases. The last test then sees no difference from it, so a new file that adds
            // rows for these windows has to be named in that list to be compared.
            for (const QString& name : demo.entryList({QStringLiteral("*.sql")}, QDir::Files))
                if (!kAddedDemoFiles.contains(name))
                    QFile::copy(demo.filePath(name), dir->filePath(QStringLiteral("base-demo/") + name));
            full.database = dir->filePath(QStringLiteral("full/demo.fdb")).toStdString();
            base.database = dir->filePath(QStringLiteral("base/demo.fdb")).toStdString();
            // Both calls must return true. The && stops at the first false, so base is not built
            // when full was not. In that case nothing is thrown and setupError stays empty.
            created = CreateDatabaseIfMissing(full, QVN_SCHEMA_DIR, QVN_DEMO_DIR) &&
                      CreateDatabaseIfMissing(base, QVN_SCHEMA_DIR,
                                              dir->filePath(QStringLiteral("base-demo")).toStdString());
        } catch (const std::exception& e) {
            // The exception may come from the second build, after full was made. The tests must
            // not run on one database alone, so the flag is cleared here.
            created = false;
            setupError = e.what();
        }
    }
    // QTemporaryDir removes its folder when it is deleted, and both databases with it. That has to
    // wait until the last test is over.
    static void TearDownTestSuite() { delete dir; }
    // A fatal failure here keeps googletest from running the test body, so the tests can use att
    // without checking it for null.
    void SetUp() override
    {
        ASSERT_TRUE(created) << "the databases were not created: " << setupError;
        att = FbAttachment::Open(full);
    }

    // The statement the client sends for `label` (a statement's name or where it is sent
    // from): the first variant whose text holds `fragment`, with the holes of `keep` left
    // for the caller and the others given their sample values.
    static std::string Catalogued(const char* label, const char* fragment, const QStringList& keep)
    {
        // The first match in registry order wins, so the fragment has to tell a dataset's
        // statements apart: ThinRentals is looked up with "UNION ALL" for the options window and
        // with "NO_DAYS" for the desks. Name must equal the label, while Where need only contain
        // it.
        for (const TStatementDef& st : TStatementRegistry::Program().Statements())
            for (const TStatementVariant& v : st.Variants)
                if ((st.Name == QLatin1String(label) || v.Where.contains(QLatin1String(label))) &&
                    v.Text.contains(QLatin1String(fragment)))
                    return v.SampleFilled(0, keep).toStdString();
        // An empty text means that nothing matched. The caller has to test for it before running
        // the statement.
        return {};
    }

    // Rows of `sql` with its :NAME placeholders bound as the server binds them; each row
    // is the texts of `columns` (select-list names) joined by '|'.
    static Rows Query(FbAttachment& on, const std::string& sql, const TThinParamList& params,
                      const std::vector<std::string>& columns)
    {
        // BindNamedParams fills this list for the text it returns. The two belong together: the
        // returned text is what gets prepared, and the list is bound after Prepare and before
        // Execute.
        std::vector<FbValue> values;
        const QByteArray bound = BindNamedParams(QByteArray::fromStdString(sql), params, values);
        FbTransaction tr(on);
        FbStatement st(on, tr);
        st.Prepare(bound.toStdString());
        st.BindAll(values);
        st.Execute();
        // A name the select list gives twice would be taken for either; it must be one.
        std::vector<int> picked;
        // The positions are gathered in the order of the columns argument, not of the select list,
        // so a case can write its expected row in its own order and leave out columns it does not
        // care about.
        for (const std::string& c : columns) {
            // Counts the matches, while picked takes just the first. A name given twice ends with
            // found at 2: the check fails, but the rows are still read from the first position. A
            // missing name leaves found at 0 and picked one short.
            int found = 0;
            for (int i = 0; i < st.ColumnCount(); ++i)
                if (st.Column(i).alias == c && found++ == 0)
                    picked.push_back(i);
            EXPECT_EQ(found, 1) << c << " in " << sql;
        }
        // With a column missing, the joined texts would shift against the expected row, so no rows
        // are returned. The failure recorded above already names the column.
        if (picked.size() != columns.size())
            return {};
        Rows rows;
        while (st.Fetch()) {
            std::string row;
            // The separator goes before every column but the first, so three columns give
            // "T6|F|40" with no bar at either end.
            for (size_t i = 0; i < picked.size(); ++i)
                row += (i ? "|" : "") + st.Value(picked[i]).AsText().toStdString();
            rows.push_back(row);
        }
        tr.Commit();
        return rows;
    }
    // Every column of every row of a plain statement.
    static Rows Query(FbAttachment& on, const std::string& sql)
    {
        // Unlike QueryRows in DemoDatabase.h, this does not ask HasResult before fetching, so it
        // is meant for statements that return rows.
        FbTransaction tr(on);
        FbStatement st(on, tr);
        st.Prepare(sql);
        st.Execute();
        Rows rows;
        while (st.Fetch()) {
            std::string row;
            for (int i = 0; i < st.ColumnCount(); ++i)
                row += (i ? "|" : "") + st.Value(i).AsText().toStdString();
            rows.push_back(row);
        }
        tr.Commit();
        return rows;
    }

    // A pointer, so that the folder is made in SetUpTestSuite and removed in TearDownTestSuite
    // rather than when the program starts and ends.
    static QTemporaryDir* dir;
    // Only the database path is set here; the other connection settings keep their defaults. SetUp
    // opens full, and the stock comparison opens base.
    static inline FbConnectParams full, base;
    static inline bool created = false;
    static inline std::string setupError;
    // googletest makes a new fixture object for each test, so every test has its own connection,
    // released when that object is destroyed.
    std::unique_ptr<FbAttachment> att;
};
QTemporaryDir* DemoData::dir = nullptr;

// One placeholder of a catalogued statement and what to bind to it. The QVariant carries the type
// as well: HOUSE_UNIQUENUM goes as a number, while CUST_UNIQUENUM goes as text because one case
// passes the pattern "%" and another "20".
struct Param {
    // Written without the colon. The same name tells Catalogued which hole to leave open and the
    // parameter list which value to bind, so a misspelt one leaves the real hole with its sample
    // value.
    const char* name;
    QVariant value;
};

struct LookupCase {
    // Used only in the failure trace; it plays no part in finding the statement.
    const char* window;
    const char* label;     // the dataset, as the catalogue names it
    const char* fragment;  // picks its statement among the dataset's
    // A hole of the statement not listed here is filled with its sample value, so a case should
    // list whatever its expected row depends on.
    std::vector<Param> params;
    // Must be names the select list gives exactly once; their order is the order of the texts in
    // expected.
    std::vector<std::string> columns;
    // The whole row as Query joins it. For the columns TANK_NAME, TANK_STATUS and QTY_MAX, the
    // closed tank reads "T6|F|40".
    const char* expected;  // one of the rows
};

// Each case takes its statement from the client's catalogue instead of a copy written here, so a
// change to the catalogued text is tested too. It is then bound, run on full and searched for one
// known row.
TEST_F(DemoData, WindowsOpenOnRowsOfTheDemoWarehouses)
{
    // Some cases differ mainly in a status value: "T" asks for active rows, while "%" also lets
    // through those with status F, such as tank T6 and recipe INVERT 70/30. The "%" cases
    // therefore expect a row of status F.
    const LookupCase cases[] = {
        {"warehouse options, tanks of the tank farm, empty", "ThinTanks", "GET_TANKS (",
         {{"MY_HOUSE_UNIQUENUM", 2}, {"MY_TANK_STATUS", "T"}, {"MY_MUD_NAME", "%"}},
         {"TANK_NAME", "QTY_MAX", "CONTAINS", "MUD_NAME", "PROD_NAME"},
         "T1|80|0|ROCKY DRILLING FLUIDS|INVERT MUD"},
        {"warehouse options, all tanks: the closed one too", "ThinTanks", "GET_TANKS (",
         {{"MY_HOUSE_UNIQUENUM", 2}, {"MY_TANK_STATUS", "%"}, {"MY_MUD_NAME", "%"}},
         {"TANK_NAME", "TANK_STATUS", "QTY_MAX"}, "T6|F|40"},
        {"tank name check of a new tank", "ThinTanksName", "TANKS TA",
         {{"HOUSE_UNIQUENUM", 2}, {"TANK_NAME", "T1"}, {"TANK_STATUS", "T"}}, {"TANK_NAME", "QTY_MAX"}, "T1|80"},
        {"tanks dialog: the tanks holding the line's product", "ThinTanks", "GET_TANKS_MUDCO_PRODUCT",
         {{"HOUSE_UNIQUENUM", 2}, {"MUD_UNIQUENUM", 12}, {"PROD_NAME", "BASE OIL"}, {"TANK_STATUS", "T"}},
         {"TANK_NAME", "QTY_MAX", "CONTAINS", "MUD_NAME"}, "T2|60|0|ROCKY DRILLING FLUIDS"},
        {"tank information", "ThinTanksInfo", "GET_TANKS_INFO", {{"TANK_UNIQUENUM", 2403}},
         {"TANK_NAME", "QTY_MAX", "TANK_STATUS"}, "T3|100|T"},
        {"recipe editor: active recipes", "ThinMakeRecipes", "SELECT",
         {{"HOUSE_UNIQUENUM", 2}, {"MUD_UNIQUENUM", 12}, {"RECIPE_NAME", "%"}, {"STATUS", "T"}},
         {"RECIPE_NAME", "PROD_NAME", "RECIPE_STATUS"}, "INVERT 80/20|INVERT MUD|T"},
        {"recipe editor: deactivated recipes shown", "ThinMakeRecipes", "SELECT",
         {{"HOUSE_UNIQUENUM", 2}, {"MUD_UNIQUENUM", 12}, {"RECIPE_NAME", "%"}, {"STATUS", "%"}},
         {"RECIPE_NAME", "RECIPE_STATUS"}, "INVERT 70/30|F"},
        {"production desk: recipe names", "ThinRecipeNames", "SELECT",
         {{"HOUSE_UNIQUENUM", 2}, {"MUD_UNIQUENUM", 12}, {"RECIPE_NAME", "KCL%"}}, {"RECIPE_NAME"}, "KCL MUD"},
        {"recipe lines with the stock row's unit weight and owner", "ThinRecipeItems", "GETRECIPEITEMS",
         {{"RECIPE_UNIQUENUM", 2411}}, {"RECIPE_ENTRYNO", "PROD_NAME", "QTY", "WEIGHT", "UNITWEIGHT", "MUD_NAME"},
         "4|EMULSIFIER|-1|-20|20|ROCKY DRILLING FLUIDS"},
        {"e-mail address book of the warehouse", "ThinMudEngineers", "EMAIL", {{"HOUSE_UNIQUENUM", 1}},
         {"NAME", "EMAIL"}, "GORDON BLAKE|gblake@northernmud.example.com"},
        {"e-mail address book of the tank farm", "ThinMudEngineers", "EMAIL", {{"HOUSE_UNIQUENUM", 2}},
         {"NAME", "EMAIL"}, "LENA HOFER|lhofer@rockyfluids.example.com"},
        {"warehouse options, rentals: a unit out on a delivery, at its site", "ThinRentals", "UNION ALL",
         {{"HOUSE_UNIQUENUM", 1}, {"UNIT_STATUS", "T"}, {"RENTAL_STATUS", ""}},
         {"UNIT_NAME", "SERIAL_NO", "RENTAL_STATUS", "DEL_TICKET_ID", "DEL_TICKET_TYPE", "LOCATION"},
         "HOPPER 2|10422|D|ND1000|DT|04-12-051-25W4"},
        {"delivery desk: units in the warehouse to rent out", "ThinRentals", "NO_DAYS",
         {{"HOUSE_UNIQUENUM", 1}, {"UNIT_STATUS", "T"}, {"RENTAL_STATUS", ""}, {"CUST_UNIQUENUM", "%"},
          {"POSTED", "%"}},
         {"UNIT_NAME", "SERIAL_NO", "DESCRIPTION"}, "HOPPER 1|10421|MUD MIXING HOPPER"},
        {"credit desk: units out on a posted delivery to the customer", "ThinRentals", "NO_DAYS",
         {{"HOUSE_UNIQUENUM", 1}, {"UNIT_STATUS", "%"}, {"RENTAL_STATUS", "D"}, {"CUST_UNIQUENUM", "20"},
          {"POSTED", "T"}},
         {"UNIT_NAME", "DEL_TICKET_UNIQUENUM", "CUST_UNIQUENUM"}, "HOPPER 2|1001|20"},
        {"warehouse options, ticket comments", "ThinTicketComments", "ORDER BY COMMENT", {{"HOUSE_UNIQUENUM", 1}},
         {"TICKET_TYPE", "COMMENT"}, "DT|CALL THE RIG 1 HOUR BEFORE ARRIVAL"},
        {"receiving desk: comments of its ticket type", "ThinTicketComments", "TICKET_TYPE =",
         {{"HOUSE_UNIQUENUM", 1}, {"TICKET_TYPE", "MR"}}, {"COMMENT"},
         "RECEIVED IN GOOD CONDITION, COUNTED BY THE DRIVER"},
        {"production desk: comments of its ticket type", "ThinTicketComments", "TICKET_TYPE =",
         {{"HOUSE_UNIQUENUM", 2}, {"TICKET_TYPE", "PR"}}, {"COMMENT"}, "BLENDED BY THE RECIPE, SAMPLE KEPT 30 DAYS"},
        {"product groups of the mud company", "ThinMudCoProdGroups", "ORDER BY", {{"MUD_UNIQUENUM", 10}},
         {"PROD_GROUP_NAME", "MUD_NAME"}, "WEIGHTING|NORTHERN MUD LTD"},
        {"customer users who can be given groups", "ThinMudCompany_Users", "IS_CUSTOMER", {{"MUD_UNIQUENUM", 10}},
         {"USER_UNIQUENUM"}, "1003"},
        {"groups given to the customer user", "ThinUserProdGroups", "USER_PROD_GROUPS",
         {{"MUD_UNIQUENUM", 10}, {"USER_UNIQUENUM", 1003}}, {"PROD_GROUP_NAME"}, "CHEMICALS"},
        {"stock list of one product group", "ThinRepInventory", "NEVER_USED",
         {{"HOUSE_UNIQUENUM", 1}, {"MUD_UNIQUENUM", 10}, {"PROD_TYPE", "I"}, {"PROD_NAME", "%"}, {"PROD_CODE", "%%"},
          {"V", 0.0000123}, {"PAL", 0}, {"PROD_GROUP", "LCM"}},
         {"PROD_NAME", "PROD_GROUP"}, "CEDAR FIBRE|LCM"},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.window);
        QStringList bound;
        for (const Param& p : c.params)
            bound << QString::fromLatin1(p.name);
        const std::string sql = Catalogued(c.label, c.fragment, bound);
        // A fatal check: when a statement cannot be found, the test ends here and the remaining
        // cases are not tried. A statement that fails to run, further down, costs only its own
        // case.
        ASSERT_FALSE(sql.empty()) << "no catalogued statement of " << c.label << " holds " << c.fragment;
        TThinParamList params;
        for (const Param& p : c.params)
            params.SetParamValue(QString::fromLatin1(p.name), p.value);
        Rows rows;
        // A statement the server refuses throws. Catching it here reports the message under this
        // window's trace and lets the loop go on, so one run shows all the windows whose
        // statements fail.
        try {
            rows = Query(*att, sql, params, c.columns);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        // Looks for the row anywhere in the result, so the demo may gain rows, or return them in
        // another order, without breaking the case. On a miss, the rows that did come back are
        // printed.
        EXPECT_NE(std::find(rows.begin(), rows.end(), c.expected), rows.end())
            << "rows: " << ::testing::PrintToString(rows);
    }
}

// The added rows agree with what they name: each query lists the rows that do not.
TEST_F(DemoData, AddedRowsAgreeWithTheStockRowsAndTicketsTheyName)
{
    // Missing partners need care in these queries: a comparison with NULL is not true, so a row
    // without its partner would slip through. Hence the LEFT JOINs with IS NULL tests and the NOT
    // EXISTS. Amounts are compared within a tolerance: a recipe line of -1 at unit weight 20 must
    // weigh -20 to within 0.00005, and service totals may be off by up to 0.005.
    const struct {
        // States the rule as it should hold, whereas sql selects the rows that break it.
        const char* what;
        // Selects keys or names, so that a failure prints which rows are at fault.
        const char* sql;
    } checks[] = {
        {"a tank holds a fluid of its mud company kept at its warehouse",
         "SELECT T.TANK_NAME FROM TANKS T WHERE T.PROD_NAME IS NOT NULL AND NOT EXISTS (SELECT 1 FROM INVENTORY I "
         "WHERE I.HOUSE_UNIQUENUM = T.HOUSE_UNIQUENUM AND I.MUD_UNIQUENUM = T.MUD_UNIQUENUM "
         "AND I.PROD_NAME = T.PROD_NAME AND I.BULKPRODUCT = 'T')"},
        {"an active tank's name is its warehouse's only active one of that name",
         "SELECT HOUSE_UNIQUENUM, TANK_NAME FROM TANKS WHERE TANK_STATUS = 'T' GROUP BY 1, 2 HAVING COUNT(*) > 1"},
        {"a recipe line's stock row belongs to the recipe's warehouse and mud company",
         "SELECT L.RECIPE_UNIQUENUM, L.RECIPE_ENTRYNO FROM RECIPEITEMS L JOIN RECIPES R ON R.RECIPE_UNIQUENUM = "
         "L.RECIPE_UNIQUENUM LEFT JOIN INVENTORY I ON I.PROD_UNIQUENUM = L.PROD_UNIQUENUM AND I.HOUSE_UNIQUENUM = "
         "R.HOUSE_UNIQUENUM AND I.MUD_UNIQUENUM = R.MUD_UNIQUENUM AND I.PROD_NAME = L.PROD_NAME "
         "WHERE I.PROD_UNIQUENUM IS NULL"},
        {"a recipe line weighs its quantity times the unit weight",
         "SELECT L.RECIPE_UNIQUENUM, L.RECIPE_ENTRYNO FROM RECIPEITEMS L JOIN INVENTORY I ON I.PROD_UNIQUENUM = "
         "L.PROD_UNIQUENUM WHERE ABS(L.WEIGHT - L.QTY * I.UNITWEIGHT) > 0.00005"},
        {"a recipe makes its product on its first line and uses up the others",
         "SELECT R.RECIPE_NAME FROM RECIPES R WHERE NOT EXISTS (SELECT 1 FROM RECIPEITEMS L WHERE "
         "L.RECIPE_UNIQUENUM = R.RECIPE_UNIQUENUM AND L.RECIPE_ENTRYNO = 1 AND L.PROD_UNIQUENUM = R.PROD_UNIQUENUM "
         "AND L.QTY > 0) OR EXISTS (SELECT 1 FROM RECIPEITEMS L WHERE L.RECIPE_UNIQUENUM = R.RECIPE_UNIQUENUM "
         "AND L.RECIPE_ENTRYNO > 1 AND L.QTY > 0)"},
        {"an address book entry has an address and fits the window's columns",
         "SELECT NAME FROM MUDENGINEERS WHERE EMAIL NOT LIKE '_%@_%' OR CHAR_LENGTH(NAME) > 30"},
        {"a rented unit is out on a posted, not void, delivery of its warehouse to its customer",
         "SELECT R.UNIT_NAME FROM RENTALUNITS R LEFT JOIN TICKETS D ON D.TICKET_UNIQUENUM = R.DEL_TICKET_UNIQUENUM "
         "WHERE R.RENTAL_STATUS <> '' AND (D.TICKET_UNIQUENUM IS NULL OR D.POSTED <> 'T' OR D.VOID = 'T' "
         "OR D.TICKET_TYPE <> 'DT' OR D.HOUSE_UNIQUENUM <> R.HOUSE_UNIQUENUM OR D.CUST_UNIQUENUM <> R.CUST_UNIQUENUM)"},
        {"a ticket comment is for a ticket type the comments page offers",
         "SELECT COMMENT_UNIQUENUM FROM TICKETCOMMENTS WHERE TICKET_TYPE NOT IN ('DT', 'CT', 'ST', 'MR', 'FT', 'PR', "
         "'TT')"},
        {"a stock row's group is one of its mud company's groups",
         "SELECT I.PROD_UNIQUENUM FROM INVENTORY I WHERE COALESCE(I.PROD_GROUP, '') <> '' AND NOT EXISTS (SELECT 1 "
         "FROM MUDCOMPANY_PROD_GROUPS G WHERE G.MUD_UNIQUENUM = I.MUD_UNIQUENUM AND G.PROD_GROUP_NAME = I.PROD_GROUP)"},
        {"a group given to a user is the mud company's, and the user one of its customers",
         "SELECT U.USER_UNIQUENUM, U.PROD_GROUP_NAME FROM USER_PROD_GROUPS U WHERE NOT EXISTS (SELECT 1 FROM "
         "MUDCOMPANY_PROD_GROUPS G WHERE G.MUD_UNIQUENUM = U.MUD_UNIQUENUM AND G.PROD_GROUP_UNIQUENUM = "
         "U.PROD_GROUP_UNIQUENUM AND G.PROD_GROUP_NAME = U.PROD_GROUP_NAME) OR NOT EXISTS (SELECT 1 FROM "
         "MUDCOMPANY_USERS MU JOIN USERS X ON X.USER_UNIQUENUM = MU.USER_UNIQUENUM WHERE MU.MUD_UNIQUENUM = "
         "U.MUD_UNIQUENUM AND MU.USER_UNIQUENUM = U.USER_UNIQUENUM AND X.IS_CUSTOMER = 'T')"},
        {"no demo key is one the key generator will hand out",
         "SELECT K FROM (SELECT MAX(TANK_UNIQUENUM) K FROM TANKS UNION ALL SELECT MAX(RECIPE_UNIQUENUM) FROM RECIPES "
         "UNION ALL SELECT MAX(ENGINEER_UNIQUENUM) FROM MUDENGINEERS UNION ALL SELECT MAX(UNIT_UNIQUENUM) FROM "
         "RENTALUNITS UNION ALL SELECT MAX(COMMENT_UNIQUENUM) FROM TICKETCOMMENTS UNION ALL "
         "SELECT MAX(PROD_GROUP_UNIQUENUM) FROM MUDCOMPANY_PROD_GROUPS UNION ALL SELECT MAX(MSDS_UNIQUENUM) "
         "FROM MSDS) WHERE K > GEN_ID(UNIQUENUM_GEN, 0)"},
        {"a service line bills its warehouse's service of its ticket's kind at the service's price and method",
         "SELECT L.TICKET_UNIQUENUM, L.TICKET_ENTRYNO FROM TICKETSERVICES L JOIN TICKETS T ON T.TICKET_UNIQUENUM = "
         "L.TICKET_UNIQUENUM LEFT JOIN SERVICES S ON S.SERV_UNIQUENUM = L.SERV_UNIQUENUM WHERE S.SERV_UNIQUENUM IS NULL "
         "OR S.HOUSE_UNIQUENUM <> T.HOUSE_UNIQUENUM OR S.HOUSE_UNIQUENUM <> L.HOUSE_UNIQUENUM "
         "OR S.SERV_TYPE <> SUBSTRING(T.TICKET_TYPE FROM 1 FOR 1) OR L.SERV_TYPE <> S.SERV_TYPE "
         "OR L.SERV_NAME <> S.SERV_NAME OR L.SERV_PRICE <> S.SERV_PRICE OR L.BILLING_METHOD IS DISTINCT FROM "
         "S.BILLING_METHOD OR NOT EXISTS (SELECT 1 FROM BILLING_METHOD B WHERE B.METHOD = L.BILLING_METHOD "
         "AND B.METHOD <> 'TAX') OR ABS(L.SERV_TOTAL - L.SERV_QTY * L.SERV_PRICE) > 0.005 OR L.SERV_QTY <= 0"},
        {"a service ticket's total is the sum of its lines",
         "SELECT T.TICKET_UNIQUENUM FROM TICKETS T WHERE T.TICKET_TYPE IN ('TP', 'TT', 'VP', 'VT') AND "
         "ABS(COALESCE(T.TOTALPRICE, 0) - COALESCE((SELECT SUM(L.SERV_TOTAL) FROM TICKETSERVICES L WHERE "
         "L.TICKET_UNIQUENUM = T.TICKET_UNIQUENUM), 0)) > 0.005"},
        {"a ticket of a desk that asks for a sales type carries the one its fields show",
         "SELECT TICKET_ID FROM TICKETS WHERE TICKET_TYPE IN ('DP', 'DL', 'DT', 'CP', 'CL', 'CT', 'FP', 'FL', 'FT', "
         "'SP', 'SL', 'ST') AND (SALES_TYPE IS NULL OR (SALES_TYPE = 'W' AND SOLDTOSITE_UNIQUENUM IS NULL AND "
         "DEST_HOUSE_UNIQUENUM IS NULL AND TICKET_TYPE NOT STARTING WITH 'F'))"},
        {"a sheet is its mud company's, named after the dangerous products that carry it",
         "SELECT I.PROD_UNIQUENUM FROM INVENTORY I JOIN MSDS S ON S.MSDS_UNIQUENUM = I.MSDS_UNIQUENUM "
         "WHERE S.MUD_UNIQUENUM <> I.MUD_UNIQUENUM OR S.MSDS_PROD_NAME <> I.PROD_NAME OR I.DANGEROUSGOODS <> 'T' "
         "UNION ALL SELECT S.MSDS_UNIQUENUM FROM MSDS S WHERE NOT EXISTS (SELECT 1 FROM INVENTORY I "
         "WHERE I.MSDS_UNIQUENUM = S.MSDS_UNIQUENUM) UNION ALL SELECT I.PROD_UNIQUENUM FROM INVENTORY I "
         "WHERE I.MSDS_UNIQUENUM IS NULL AND EXISTS (SELECT 1 FROM MSDS S WHERE S.MUD_UNIQUENUM = I.MUD_UNIQUENUM "
         "AND S.MSDS_PROD_NAME = I.PROD_NAME)"},
    };
    for (const auto& c : checks) {
        SCOPED_TRACE(c.what);
        // No rows means the rule holds, and that is also the result for an empty table. These
        // checks do not prove that the demo has such rows; the other tests look for them. A broken
        // rule does not stop the loop, but a query that throws ends the test.
        EXPECT_EQ(Query(*att, c.sql), Rows{});
    }
}

// The truck and van desks open on lines: both kinds of demo service ticket have some, one
// of them already posted.
TEST_F(DemoData, TruckAndVanTicketsHoldServiceLines)
{
    // The first letter of the type puts TP and TT together, and VP and VT. The join makes COUNT(*)
    // count lines, not tickets. As 'T' sorts after 'F', MAX(POSTED) is T as soon as one line
    // belongs to a posted ticket: "T|T|2" is two truck lines with a posted ticket among them,
    // "V|F|2" two van lines with none.
    EXPECT_EQ(Query(*att, "SELECT SUBSTRING(T.TICKET_TYPE FROM 1 FOR 1), MAX(T.POSTED), COUNT(*) FROM TICKETS T "
                          "JOIN TICKETSERVICES L ON L.TICKET_UNIQUENUM = T.TICKET_UNIQUENUM "
                          "WHERE T.TICKET_TYPE IN ('TP', 'TT', 'VP', 'VT') GROUP BY 1 ORDER BY 1"),
              (Rows{"T|T|2", "V|F|2"}));
    // The truck ticket's print road reads them with the delivery it serves.
    EXPECT_EQ(Query(*att, "SELECT SERV_NAME, SERV_TOTAL, TOTALPRICE, REF_TICKET_ID FROM TTTICKETPRINTITEMS(1015)"),
              (Rows{"HOURLY TRUCKING|375|410|ND1000", "FUEL SURCHARGE|35|410|ND1000"}));
}

// A stored sheet is what the MSDS register and the ticket's sheet list inflate: one zlib
// stream holding a PDF that names the product, MSDS_SIZE bytes long.
TEST_F(DemoData, SafetySheetsInflateToPdfsNamingTheirProducts)
{
    // Reads the rows itself instead of through Query, which turns every column into text; the
    // packed sheet has to arrive as raw bytes.
    FbTransaction tr(*att);
    FbStatement st(*att, tr);
    st.Prepare("SELECT S.MSDS_PROD_NAME, S.MSDS_SIZE, S.MSDS_PDF FROM MSDS S ORDER BY S.MSDS_UNIQUENUM");
    st.Execute();
    int sheets = 0;
    while (st.Fetch()) {
        ++sheets;
        const QByteArray name = st.Value(0).AsText();
        const QByteArray packed = st.Value(2).RawBytes();
        SCOPED_TRACE(name.toStdString());
        // The size is that of the stored, still compressed bytes, not of the PDF they inflate to.
        EXPECT_EQ(st.Value(1).AsInt64(), packed.size());
        // Room for the inflated sheet. uncompress does not enlarge its buffer: a PDF of more than
        // 65536 bytes would return Z_BUF_ERROR and fail the check below, so larger demo sheets
        // need a larger buffer here.
        QByteArray pdf(64 * 1024, '\0');
        // Passed in as the room available and set by uncompress to the number of bytes written.
        uLongf size = static_cast<uLongf>(pdf.size());
        // Fatal, because the checks that follow would otherwise read a buffer without a whole PDF
        // in it.
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(pdf.data()), &size,
                             reinterpret_cast<const Bytef*>(packed.constData()), static_cast<uLong>(packed.size())),
                  Z_OK);
        // Cuts off the zero bytes left behind the PDF; with them in place, the test for the end
        // marker would fail.
        pdf.truncate(static_cast<qsizetype>(size));
        EXPECT_TRUE(pdf.startsWith("%PDF-1.")) << pdf.left(16).toStdString();
        // Trimmed first, since a line end may follow the marker.
        EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
        EXPECT_TRUE(pdf.contains("(SAFETY DATA SHEET)"));
        // PDF writes literal strings in parentheses, so this finds the product name as a whole
        // string and not as part of a longer one. It relies on the page text being stored
        // uncompressed inside the PDF, and on a name without parentheses or backslashes, which PDF
        // would escape.
        EXPECT_TRUE(pdf.contains("(" + name + ")"));
        // The cross-reference table points at the objects, so a reader opens it as it is.
        const qsizetype xref = pdf.mid(pdf.lastIndexOf("startxref") + 9).trimmed().split('\n').front().toLongLong();
        // The number after startxref is a byte offset from the start of the PDF. Text that is no
        // number converts to 0, where the file begins with %PDF, so a damaged trailer fails here
        // as well.
        EXPECT_TRUE(pdf.mid(xref).startsWith("xref")) << xref;
        EXPECT_TRUE(pdf.contains("/Count 1"));
    }
    tr.Commit();
    // Guards against a loop that passed because it fetched nothing. The count is exact, so a sheet
    // added to the demo changes it.
    EXPECT_EQ(sheets, 2);
    // A delivery of caustic soda lists the sheet for printing.
    EXPECT_EQ(Query(*att, "SELECT PROD_NAME, HAS_SHEET, MSDS_PROD_NAME, HAS_MSDS_SHEETS FROM GETMSDSHEETS(1001) "
                          "WHERE HAS_SHEET = 'T'"),
              Rows{"CAUSTIC SODA|T|CAUSTIC SODA|T"});
}

// Other tests count on the demo's stock and tickets: the added rows leave them as the
// other demo files make them.
TEST_F(DemoData, AddedRowsMoveNoStockAndMakeNoTickets)
{
    // A second connection, to the database made without the added files; att stays on the full
    // one.
    auto other = FbAttachment::Open(base);
    // Only the columns named here are compared, so the added files may still fill in others, such
    // as a ticket's TOTALPRICE. The rows are compared position by position, which is why each
    // query orders by its table's key.
    const char* figures[] = {
        "SELECT PROD_UNIQUENUM, HOUSE_UNIQUENUM, MUD_UNIQUENUM, QTY_INITIAL, QTY_ONHAND, QTY_ALLOCATED, QTY_SOLD, "
        "QTY_RETURNED, QTY_ONRETURN, QTY_INTRANSIT FROM INVENTORY ORDER BY 1",
        "SELECT TICKET_UNIQUENUM, TICKET_TYPE, TICKET_ID, POSTED, PRINTED, VOID FROM TICKETS ORDER BY 1",
        "SELECT TICKET_UNIQUENUM, TICKET_ENTRYNO, PROD_UNIQUENUM, TANK_UNIQUENUM, DEBITQUANTITY, DEBITALLOCATED, "
        "CREDITQUANTITY, CREDITALLOCATED FROM TICKETITEMS ORDER BY 1, 2",
    };
    for (const char* sql : figures) {
        SCOPED_TRACE(sql);
        const Rows before = Query(*other, sql);
        // Two empty results would be equal and prove nothing, so the base demo must have rows
        // first.
        ASSERT_FALSE(before.empty());
        // Equality covers both directions: an added, missing or changed row in the full demo
        // fails.
        EXPECT_EQ(Query(*att, sql), before);
    }
}

}  // namespace
