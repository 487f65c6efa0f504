// The database as thinserver --create makes it: every client statement prepares, the
// posting procedures move stock by STOCK_RULES.md, numbering holds under concurrency,
// and the demo users log in.

#include "server/DatabaseSetup.h"
#include "server/FbStatement.h"
#include "server/SqlText.h"
#include "server/UserRights.h"
#include "Catalogue.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace {

class SchemaFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        FbPrepareEnvironment();
        dir = new QTemporaryDir;
        params.database = dir->filePath("qvn.fdb").toStdString();
        // A schema that fails to build must fail every test, not skip them.
        try {
            created = CreateDatabaseIfMissing(params, QVN_SCHEMA_DIR, QVN_DEMO_DIR);
        } catch (const std::exception& e) {
            created = false;
            setupError = e.what();
        }
    }
    static void TearDownTestSuite() { delete dir; }
    void SetUp() override
    {
        ASSERT_TRUE(created) << "the database was not created: " << setupError;
        att = FbAttachment::Open(params);
    }

    // Runs one statement in its own committed transaction.
    void Exec(const std::string& sql)
    {
        FbTransaction tr(*att);
        FbStatement st(*att, tr);
        st.Prepare(sql);
        st.Execute();
        if (st.HasResult())
            while (st.Fetch()) {}
        tr.Commit();
    }
    // First column of the first row, as text ("" when there is no row).
    QByteArray Scalar(const std::string& sql)
    {
        FbTransaction tr(*att);
        FbStatement st(*att, tr);
        st.Prepare(sql);
        st.Execute();
        QByteArray v = st.Fetch() ? st.Value(0).AsText() : QByteArray();
        st.CloseCursor();
        tr.Commit();
        return v;
    }
    double Number(const std::string& sql) { return Scalar(sql).toDouble(); }

    static QTemporaryDir* dir;
    static FbConnectParams params;
    static bool created;
    static inline std::string setupError;
    std::unique_ptr<FbAttachment> att;
};
QTemporaryDir* SchemaFixture::dir = nullptr;
FbConnectParams SchemaFixture::params;
bool SchemaFixture::created = false;

TEST_F(SchemaFixture, EveryCatalogedStatementPrepares)
{
    const std::vector<CatalogueEntry> statements = Catalogue();
    FbTransaction tr(*att);
    for (const CatalogueEntry& e : statements) {
        try {
            FbStatement st(*att, tr);
            st.Prepare(e.sql);
        } catch (const EFbError& err) {
            ADD_FAILURE() << "[" << e.where << "] " << e.sql << "\n  " << err.what();
        }
    }
    tr.Rollback();
    EXPECT_GT(statements.size(), 250u);
}

// The kinds of users a catalogued statement belongs to, by what it does: reads and
// procedure calls are every kind's (the users register's procedures administrators'),
// writes belong to the kinds that write the table (make_grants.sh, 980_roles.sql).
std::set<TUserKind> KindsOf(const std::string& text)
{
    const QString sql = QString::fromStdString(text).toUpper().simplified();
    const std::set<TUserKind> all{TUserKind::Admin, TUserKind::Staff, TUserKind::Customer, TUserKind::MudCompany};
    static const QRegularExpression write(
        QStringLiteral("^(?:INSERT\\s+INTO|UPDATE\\s+OR\\s+INSERT\\s+INTO|MERGE\\s+INTO|DELETE\\s+FROM|UPDATE)\\s+(\\w+)"));
    const auto m = write.match(sql);
    if (!m.hasMatch()) {
        for (const char* p : {"MANAGER_ADD", "MANAGER_DEL", "USERS_INHERIT", "REMOVE_INVENTORY_NOTICES_USER",
                              "USERS_PASSWORD_USED"})
            if (sql.contains(QLatin1String(p)))
                return {TUserKind::Admin};
        return all;
    }
    const QString table = m.captured(1);
    if (table == u"SESSION_VARS" || table == u"TICKETLOCKS" ||
        (table == u"USERS" && sql.contains(QStringLiteral(" SET LASTDATETIMEON = ")) && !sql.contains(u',')))
        return all;
    static const QStringList adminTables{"USERS", "USER_MANAGER_LINKS", "USERS_IP", "MUDCOMPANY_USERS",
                                         "MUDCOMPANY_USERS_READONLY", "WAREHOUSE_USERS", "QVN_COMPANIES"};
    // The superuser's and the server's own.
    static const QStringList noKindTables{"DATABASES", "USER_PASSWORDS", "CONNECTION_USERS", "POSTING_IN_PROGRESS"};
    if (noKindTables.contains(table))
        return {};
    if (adminTables.contains(table))
        return {TUserKind::Admin};
    // A mud company user's truck and van tickets, and the notices he chooses for himself.
    if (table == u"TICKETS" || table == u"TICKETSERVICES" || table == u"SERVICES" || table == u"INVENTORY_NOTICES_USERS")
        return all;
    // The carriers and e-mail address pickers, open to every user; the rentals of his van
    // tickets (which ticket a unit went out or came back on, nothing of the unit itself).
    if (table == u"CARRIER" || table == u"MUDENGINEERS")
        return all;
    // The connection's own work list for Lock/Unlock Processed Tickets, which a mud
    // company's user may hold.
    if (table == u"PROCESS_LOCKED_TICKETS")
        return all;
    static const QRegularExpression rentalSet(QStringLiteral("^UPDATE\\s+RENTALUNITS\\s+SET\\s+(.*?)\\s+WHERE\\s"));
    if (const auto r = rentalSet.match(sql); r.hasMatch()) {
        static const QRegularExpression assigned(QStringLiteral("(\\w+)\\s*="));
        bool unitOnly = true;
        for (const auto& a : r.captured(1).split(u','))
            unitOnly = unitOnly && QStringList{"RENTAL_STATUS", "DEL_TICKET_UNIQUENUM", "RET_TICKET_UNIQUENUM"}.contains(
                                       assigned.match(a).captured(1));
        if (unitOnly)
            return all;
    }
    return {TUserKind::Admin, TUserKind::Staff, TUserKind::Customer};
}

// Each catalogued statement prepares as every kind of user it belongs to and passes
// thinserver's checks for that kind, so a missing grant fails here and not in a window;
// a statement of another kind is refused.
TEST_F(SchemaFixture, EveryCatalogedStatementPreparesForEachKindItBelongsTo)
{
    const std::vector<CatalogueEntry> statements = Catalogue();
    int refusals = 0;
    for (TUserKind kind : {TUserKind::Admin, TUserKind::Staff, TUserKind::Customer, TUserKind::MudCompany}) {
        const auto kindAtt = FbAttachment::Open(ConnectParamsFor(params, kind));
        FbTransaction tr(*kindAtt);
        for (const CatalogueEntry& e : statements) {
            // A commit or rollback is thinserver's own command for every kind, never prepared.
            if (ServerCommandOf(QByteArray::fromStdString(e.sql)) != TServerCommand::None)
                continue;
            const bool belongs = KindsOf(e.sql).count(kind) > 0;
            // The engine's grants, then thinserver's own checks.
            std::string refused;
            try {
                FbStatement st(*kindAtt, tr);
                st.Prepare(e.sql);
                CheckRestrictedText(QByteArray::fromStdString(e.sql), kind == TUserKind::Admin);
                CheckRestrictedType(st.StatementType());
            } catch (const std::exception& err) {
                refused = err.what();
            }
            if (belongs && !refused.empty())
                ADD_FAILURE() << KindName(kind) << " [" << e.where << "] " << e.sql << "\n  " << refused;
            else if (!belongs && refused.empty())
                ADD_FAILURE() << KindName(kind) << " may run [" << e.where << "] " << e.sql;
            else if (!belongs)
                ++refusals;
        }
        tr.Rollback();
    }
    EXPECT_GT(refusals, 50);
}

// 990_grants.sql is made from the other schema files by make_grants.sh; a table, view,
// procedure or trigger added since lacks its grants until the script runs again.
TEST_F(SchemaFixture, GrantsCoverEverySchemaObject)
{
    const auto missing = [&](const std::string& sql) { return Scalar(sql).toStdString(); };
    EXPECT_EQ(missing("SELECT LIST(DISTINCT TRIM(D.RDB$DEPENDENT_NAME) || ' -> ' || TRIM(D.RDB$DEPENDED_ON_NAME), ', ') "
                      "FROM RDB$DEPENDENCIES D "
                      "WHERE D.RDB$DEPENDENT_TYPE IN (2, 5, 15) AND D.RDB$DEPENDED_ON_TYPE IN (0, 1, 5, 7, 14, 15) "
                      "AND (D.RDB$DEPENDENT_TYPE IN (5, 15) OR EXISTS (SELECT 1 FROM RDB$TRIGGERS T "
                      "     WHERE T.RDB$TRIGGER_NAME = D.RDB$DEPENDENT_NAME AND COALESCE(T.RDB$SYSTEM_FLAG, 0) = 0)) "
                      "AND D.RDB$DEPENDED_ON_NAME NOT STARTING WITH 'RDB$' "
                      "AND D.RDB$DEPENDED_ON_NAME NOT STARTING WITH 'MON$' "
                      "AND NOT EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES P WHERE P.RDB$USER = D.RDB$DEPENDENT_NAME "
                      "                AND P.RDB$RELATION_NAME = D.RDB$DEPENDED_ON_NAME)"),
              std::string())
        << "run server/schema/make_grants.sh";
    EXPECT_EQ(missing("SELECT LIST(TRIM(R.RDB$RELATION_NAME), ', ') FROM RDB$RELATIONS R "
                      "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND NOT EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES P "
                      "WHERE P.RDB$USER = 'QVN_MUDCO' AND P.RDB$RELATION_NAME = R.RDB$RELATION_NAME) "
                      // the passwords are no role's, nor the schema's own record
                      "AND R.RDB$RELATION_NAME <> 'USER_PASSWORDS' "
                      "AND R.RDB$RELATION_NAME NOT IN ('SCHEMA_VERSION', 'SCHEMA_CODE', 'SCHEMA_LOCK')"),
              std::string())
        << "run server/schema/make_grants.sh";
    EXPECT_EQ(missing("SELECT LIST(TRIM(R.RDB$PROCEDURE_NAME), ', ') FROM RDB$PROCEDURES R "
                      "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 AND NOT EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES P "
                      "WHERE P.RDB$USER = 'QVN_ADMIN' AND P.RDB$RELATION_NAME = R.RDB$PROCEDURE_NAME) "
                      // the stock movers and rights checks run inside triggers only; the bench
                      // generator as the owner
                      "AND R.RDB$PROCEDURE_NAME NOT IN ('W_MOVE_LINE', 'W_MOVE_STOCK', 'QVN_CHECK_STOCK_WRITE', "
                      "'QVN_CHECK_TICKET_LINE', 'QVN_CHECK_BLANK_TICKET', 'QVN_CHECK_USER_WRITE', 'QVN_CHECK_PRODUCT_EDIT', "
                      "'QVN_CALLER', 'W_VOLUME_FILL', 'W_MOVE_DAY_ADD', 'W_STOCK_MOVE_DAYS_REBUILD', 'W_SITE_MOVE_ADD')"),
              std::string())
        << "run server/schema/make_grants.sh";
}

// A plain index on the leading columns of another index of its table finds nothing the
// longer one cannot, yet every write that changes those columns (a posting's change of
// type, a ticket's save) pays one more forced page write for it.
TEST_F(SchemaFixture, NoPlainIndexRepeatsTheLeadingColumnsOfAnother)
{
    EXPECT_EQ(Scalar("SELECT LIST(TRIM(I.RDB$INDEX_NAME) || ' < ' || TRIM(J.RDB$INDEX_NAME), ', ') "
                     "FROM RDB$INDICES I JOIN RDB$INDICES J ON J.RDB$RELATION_NAME = I.RDB$RELATION_NAME "
                     "AND J.RDB$INDEX_NAME <> I.RDB$INDEX_NAME AND J.RDB$SEGMENT_COUNT >= I.RDB$SEGMENT_COUNT "
                     "AND COALESCE(J.RDB$INDEX_TYPE, 0) = COALESCE(I.RDB$INDEX_TYPE, 0) "
                     "WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0 AND COALESCE(I.RDB$UNIQUE_FLAG, 0) = 0 "
                     "AND I.RDB$EXPRESSION_BLR IS NULL AND J.RDB$EXPRESSION_BLR IS NULL "
                     "AND NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS C WHERE C.RDB$INDEX_NAME = I.RDB$INDEX_NAME) "
                     "AND NOT EXISTS (SELECT 1 FROM RDB$INDEX_SEGMENTS S WHERE S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
                     "  AND NOT EXISTS (SELECT 1 FROM RDB$INDEX_SEGMENTS T WHERE T.RDB$INDEX_NAME = J.RDB$INDEX_NAME "
                     "    AND T.RDB$FIELD_POSITION = S.RDB$FIELD_POSITION AND T.RDB$FIELD_NAME = S.RDB$FIELD_NAME))")
                  .toStdString(),
              std::string());
}

// One line of one ticket family, posted through the family's procedures; the stock
// figures of the line's product are compared with STOCK_RULES.md, before and after
// the ticket is posted a second time.
struct PostCase {
    const char* name;
    const char* prepared;       // type the ticket is made with
    const char* side;           // DEBIT or CREDIT
    double qty;
    std::vector<std::string> post;  // statements run with %T = the ticket key
    double onhand, allocated, sold, returned, intransit, onreturn;  // changes
};

class PostingTest : public SchemaFixture, public ::testing::WithParamInterface<PostCase> {};

TEST_P(PostingTest, MovesStockOnceByTheRules)
{
    static std::atomic<int> nextTicket{90000};
    const PostCase& c = GetParam();
    const int ticket = nextTicket++;
    const int product = 100;  // BARITE of Northern Mud at Nisku
    auto figures = [&] {
        std::vector<double> f;
        for (const char* col : {"QTY_ONHAND", "QTY_ALLOCATED", "QTY_SOLD", "QTY_RETURNED", "QTY_INTRANSIT", "QTY_ONRETURN"})
            f.push_back(Number("SELECT COALESCE(" + std::string(col) + ", 0) FROM INVENTORY WHERE PROD_UNIQUENUM = " +
                               std::to_string(product)));
        return f;
    };
    Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, VOID, HOUSE_UNIQUENUM, MUD_UNIQUENUM) VALUES (" +
         std::to_string(ticket) + ", '" + c.prepared + "', 'F', 'F', 1, 10)");
    const std::string side = c.side;
    Exec("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, PROD_UNIQUENUM, MUD_UNIQUENUM, " + side +
         "ALLOCATED, " + side + "QUANTITY) VALUES (" + std::to_string(ticket) + ", 1, " + std::to_string(product) +
         ", 10, " + std::to_string(c.qty) + ", " + std::to_string(c.qty) + ")");
    const std::vector<double> before = figures();
    auto post = [&] {
        for (std::string sql : c.post) {
            sql.replace(sql.find("%T"), 2, std::to_string(ticket));
            Exec(sql);
        }
    };
    post();
    const std::vector<double> after = figures();
    const double expected[] = {c.onhand, c.allocated, c.sold, c.returned, c.intransit, c.onreturn};
    const char* names[] = {"on hand", "allocated", "sold", "returned", "in transit", "on return"};
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(after[i] - before[i], expected[i]) << names[i];
    post();
    EXPECT_EQ(figures(), after) << "posting again moved stock";
    EXPECT_EQ(Scalar("SELECT POSTED FROM TICKETS WHERE TICKET_UNIQUENUM = " + std::to_string(ticket)),
              c.onhand == 0 && c.allocated + c.onreturn != 0 ? QByteArray("P") : QByteArray("T"));

    // Void takes the effect back once, unvoid applies it again.
    Exec("SELECT * FROM W_VOID_TICKET(" + std::to_string(ticket) + ")");
    Exec("SELECT * FROM W_VOID_TICKET(" + std::to_string(ticket) + ")");
    EXPECT_EQ(figures(), before) << "void";
    Exec("SELECT * FROM W_UNVOID_TICKET(" + std::to_string(ticket) + ")");
    EXPECT_EQ(figures(), after) << "unvoid";
}

INSTANTIATE_TEST_SUITE_P(Families, PostingTest, ::testing::Values(
    PostCase{"Delivery", "DP", "CREDIT", 7, {"SELECT * FROM W_FINAL_POST(%T, 'DT')", "SELECT * FROM W_DT_POST(%T, '', 0)"},
             -7, 0, 7, 0, 0, 0},
    PostCase{"PickList", "DP", "CREDIT", 6, {"UPDATE TICKETS SET TICKET_TYPE = 'DL', POSTED = 'P' WHERE TICKET_UNIQUENUM = %T"},
             0, 6, 0, 0, 0, 0},
    PostCase{"StockTransfer", "SP", "CREDIT", 5, {"SELECT * FROM W_FINAL_POST(%T, 'ST')", "SELECT * FROM W_ST_POST(%T, '', 0)"},
             -5, 0, 0, 0, 5, 0},
    PostCase{"Credit", "CP", "DEBIT", 4, {"SELECT * FROM W_CT_POST(%T, '')"}, 4, 0, 0, 4, 0, 0},
    PostCase{"CreditListed", "CP", "DEBIT", 3, {"SELECT * FROM W_FINAL_POST(%T, 'CL')"}, 0, 0, 0, 0, 0, 3},
    PostCase{"Receipt", "MP", "DEBIT", 11, {"SELECT * FROM W_FINAL_POST(%T, 'MR')", "SELECT * FROM W_MR_FINAL_POST(%T)"},
             11, 0, 0, 0, 0, 0},
    PostCase{"AdjustmentDown", "AP", "DEBIT", -2, {"SELECT * FROM W_AT_FINAL_POST(%T)"}, -2, 0, 0, 0, 0, 0},
    PostCase{"Production", "PP", "DEBIT", 9, {"SELECT * FROM W_PR_FINAL_POST(%T)"}, 9, 0, 0, 0, 0, 0},
    PostCase{"FieldTransfer", "FP", "DEBIT", 8, {"SELECT * FROM W_FT_POST(%T, '')"}, 0, 0, 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SchemaFixture, ListedDeliveryReleasesItsAllocationWhenItShipsOrIsReverted)
{
    auto allocated = [&] { return Number("SELECT QTY_ALLOCATED FROM INVENTORY WHERE PROD_UNIQUENUM = 101"); };
    auto onhand = [&] { return Number("SELECT QTY_ONHAND FROM INVENTORY WHERE PROD_UNIQUENUM = 101"); };
    const double a0 = allocated(), h0 = onhand();
    Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, VOID, HOUSE_UNIQUENUM, MUD_UNIQUENUM) VALUES (95001, 'DP', 'F', 'F', 1, 10)");
    Exec("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, PROD_UNIQUENUM, CREDITALLOCATED, CREDITQUANTITY) VALUES (95001, 1, 101, 10, 0)");
    Exec("UPDATE TICKETS SET TICKET_TYPE = 'DL', POSTED = 'P' WHERE TICKET_UNIQUENUM = 95001");
    EXPECT_DOUBLE_EQ(allocated() - a0, 10);
    Exec("UPDATE TICKETITEMS SET CREDITALLOCATED = 12 WHERE TICKET_UNIQUENUM = 95001");  // pick list corrected
    EXPECT_DOUBLE_EQ(allocated() - a0, 12);
    Exec("UPDATE TICKETS SET TICKET_TYPE = 'DP' WHERE TICKET_UNIQUENUM = 95001");  // the desk's Revert
    EXPECT_DOUBLE_EQ(allocated(), a0);
    Exec("UPDATE TICKETS SET TICKET_TYPE = 'DL' WHERE TICKET_UNIQUENUM = 95001");
    Exec("UPDATE TICKETITEMS SET CREDITQUANTITY = 11 WHERE TICKET_UNIQUENUM = 95001");  // shipped on D/T check
    EXPECT_EQ(Scalar("SELECT STATUS FROM W_FINAL_POST(95001, 'DT')"), "1");
    EXPECT_DOUBLE_EQ(allocated(), a0);
    EXPECT_DOUBLE_EQ(onhand(), h0 - 11);
    EXPECT_EQ(Scalar("SELECT CREDITQUANTITYFLAG || CREDITALLOCATEDFLAG FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 95001"), "10");
}

TEST_F(SchemaFixture, ServiceTicketProceduresMakeTruckAndVanTicketsOnceAndMoveNoStock)
{
    const double h0 = Number("SELECT SUM(QTY_ONHAND) FROM INVENTORY");
    // 1004 is a prepared delivery of the demo data; the order desk asks for both tickets.
    Exec("UPDATE TICKETS SET TT = 'T', VT = 'T' WHERE TICKET_UNIQUENUM = 1004");
    const QByteArray first = Scalar("SELECT TT_UNIQUENUM || '/' || VT_UNIQUENUM FROM W_DTT_POST(1004, '', 0)");
    EXPECT_EQ(Scalar("SELECT TT_UNIQUENUM || '/' || VT_UNIQUENUM FROM W_DTT_POST(1004, '', -1)"), first);
    EXPECT_EQ(Scalar("SELECT LIST(TICKET_TYPE || POSTED, ',') FROM (SELECT TICKET_TYPE, POSTED FROM TICKETS "
                     "WHERE REF_TICKET_UNIQUENUM = 1004 ORDER BY TICKET_TYPE)"), "TPF,VPF");
    EXPECT_EQ(Scalar("SELECT TICKET_TYPE || POSTED FROM TICKETS WHERE TICKET_UNIQUENUM = 1004"), "DPF");
    EXPECT_DOUBLE_EQ(Number("SELECT SUM(QTY_ONHAND) FROM INVENTORY"), h0);

    // The print that follows finds the two new tickets, on this connection only, and a
    // posting date given to the delivery reaches them.
    EXPECT_EQ(Scalar("SELECT LIST(TICKET_TYPE || ORIG_REF_UNIQUENUM, ',') FROM (SELECT TICKET_TYPE, ORIG_REF_UNIQUENUM "
                     "FROM CREATED_SECONDARY_TICKETS ORDER BY TICKET_TYPE)"), "TP1004,VP1004");
    {
        auto other = FbAttachment::Open(params);
        FbTransaction tr(*other);
        FbStatement st(*other, tr);
        st.Prepare("SELECT COUNT(*) FROM CREATED_SECONDARY_TICKETS");
        st.Execute();
        ASSERT_TRUE(st.Fetch());
        EXPECT_EQ(st.Value(0).AsText(), "0");
        st.CloseCursor();
        tr.Commit();
    }
    Exec("update Tickets set DateTimeCompleted = '12/11/26 09:30' where Ticket_Uniquenum = 1004 or orig_ref_uniquenum = 1004");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETS WHERE DATETIMECOMPLETED = '2026-12-11 09:30:00' "
                     "AND (TICKET_UNIQUENUM = 1004 OR REF_TICKET_UNIQUENUM = 1004)"), "3");
    Exec("DELETE FROM CREATED_SECONDARY_TICKETS");
}

// 20 connections take 50 numbers each of one family and mud company at once.
TEST_F(SchemaFixture, NumberingUnderConcurrencyIsDistinctAndConsecutive)
{
    constexpr int kThreads = 20, kEach = 50;
    const int start = Scalar("SELECT TICKET_NO FROM W_GET_NEXT_TICKETNO(1, 11, 'CT', 'F')").toInt();
    std::mutex mutex;
    std::vector<int> numbers;
    std::vector<std::string> errors;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            try {
                auto own = FbAttachment::Open(params);
                for (int i = 0; i < kEach; ++i) {
                    FbTransaction tr(*own);
                    FbStatement st(*own, tr);
                    st.Prepare("SELECT TICKET_NO, TICKET_ID FROM W_GET_NEXT_TICKETNO(1, 11, 'CT', 'T')");
                    st.Execute();
                    const bool row = st.Fetch();
                    const int n = row ? static_cast<int>(st.Value(0).AsInt64()) : -1;
                    st.CloseCursor();
                    tr.Commit();
                    std::lock_guard<std::mutex> lock(mutex);
                    numbers.push_back(n);
                }
            } catch (const EFbError& e) {
                std::lock_guard<std::mutex> lock(mutex);
                errors.push_back(e.what());
            }
        });
    for (auto& t : threads)
        t.join();
    ASSERT_TRUE(errors.empty()) << errors.size() << " callers failed, first: " << errors.front();
    ASSERT_EQ(numbers.size(), size_t(kThreads * kEach));
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(std::set<int>(numbers.begin(), numbers.end()).size(), numbers.size()) << "a number was handed out twice";
    EXPECT_EQ(numbers.front(), start);
    EXPECT_EQ(numbers.back(), start + kThreads * kEach - 1);
    EXPECT_EQ(Scalar("SELECT TICKET_ID FROM W_GET_NEXT_TICKETNO(1, 11, 'CT', 'F')"),
              "PC" + QByteArray::number(start + kThreads * kEach));
}

struct LoginCase {
    const char* name;
    const char* password;
    const char* reply;  // "" when refused
};

TEST_F(SchemaFixture, DemoUsersLogInWithTheirRights)
{
    const LoginCase cases[] = {
        {"admin", "admin", "1 S"}, {"ADMIN", "Admin", "1 S"}, {"clerk", "clerk", "1001"},
        {"MudCo", "mudco", "1002"}, {"clerk", "mudco", ""}, {"nobody", "x", ""},
    };
    for (const LoginCase& c : cases)
        EXPECT_EQ(Scalar(std::string("SELECT LOGIN_INFO FROM QVN_LOGIN('") + c.name + "', '" + c.password + "')"), c.reply)
            << c.name << "/" << c.password;
    // What the client's login copies into the rights block.
    EXPECT_EQ(Scalar("SELECT IS_WAREHOUSE || IS_MUDCOMPANY || IS_CUSTOMER || COALESCE(IS_CANMAKEDT, '-') "
                     "FROM USERS WHERE USER_NAME = 'CLERK'"), "TFFT");
    EXPECT_EQ(Scalar("SELECT IS_WAREHOUSE || IS_MUDCOMPANY || IS_CANMAKEDT || IS_CANMAKEAT FROM USERS WHERE USER_NAME = 'MUDCO'"),
              "FTFT");
    EXPECT_EQ(Scalar("SELECT CAN_MAKE_ADJUSTMENT_TICKETS FROM MUDCOMPANY_USERS_READONLY WHERE USER_UNIQUENUM = 1002"), "T");
    // A second login keeps the previous login time.
    Exec("UPDATE USERS SET LASTDATETIMEON = TIMESTAMP '2026-01-02 03:04:05' WHERE USER_UNIQUENUM = 1001");
    Exec("SELECT * FROM QVN_LOGIN('CLERK', 'CLERK', '10.1.2.3')");
    EXPECT_EQ(Scalar("SELECT PREVDATETIMEON FROM USERS WHERE USER_UNIQUENUM = 1001").left(19), "2026-01-02 03:04:05");
    EXPECT_EQ(Scalar("SELECT USER_IP FROM USERS_IP WHERE USER_UNIQUENUM = 1001"), "10.1.2.3");
}

TEST_F(SchemaFixture, PasswordsAreStoredUpperCaseAndUnique)
{
    Exec("INSERT INTO USERS (USER_UNIQUENUM, USER_NAME, USER_PASSWORD) VALUES (5001, ' new user ', 'secret')");
    EXPECT_EQ(Scalar("SELECT U.USER_NAME || '/' || P.USER_PASSWORD || '/' || U.USER_STATUS || U.IS_ADMIN || U.IS_MANAGER "
                     "FROM USERS U JOIN USER_PASSWORDS P ON P.USER_UNIQUENUM = U.USER_UNIQUENUM "
                     "WHERE U.USER_UNIQUENUM = 5001"), "NEW USER/SECRET/TFF");
    // USERS keeps no password: it passes on to USER_PASSWORDS.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM USERS WHERE USER_PASSWORD IS NOT NULL"), "0");
    EXPECT_THROW(Exec("INSERT INTO USERS (USER_UNIQUENUM, USER_NAME, USER_PASSWORD) VALUES (5002, 'OTHER', 'Secret')"), EFbError);
    // Removing a user takes his access rows with him.
    Exec("INSERT INTO WAREHOUSE_USERS (USER_UNIQUENUM, HOUSE_UNIQUENUM, W_IS_WAREHOUSE) VALUES (5001, 1, 'T')");
    Exec("DELETE FROM USERS WHERE USER_UNIQUENUM = 5001");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM WAREHOUSE_USERS WHERE USER_UNIQUENUM = 5001"), "0");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM USER_PASSWORDS WHERE USER_UNIQUENUM = 5001"), "0");
    // A new user needs a password; a changed one replaces the old.
    EXPECT_THROW(Exec("INSERT INTO USERS (USER_UNIQUENUM, USER_NAME) VALUES (5003, 'NOPW')"), EFbError);
    EXPECT_THROW(Exec("INSERT INTO USERS (USER_UNIQUENUM, USER_NAME, USER_PASSWORD) VALUES (5003, 'NOPW', '  ')"), EFbError);
    Exec("INSERT INTO USERS (USER_UNIQUENUM, USER_NAME, USER_PASSWORD) VALUES (5004, 'PWCHANGE', 'first')");
    Exec("UPDATE USERS SET USER_PASSWORD = 'second' WHERE USER_UNIQUENUM = 5004");
    Exec("UPDATE USERS SET USER_FULLNAME = 'KEEPS IT' WHERE USER_UNIQUENUM = 5004");
    EXPECT_EQ(Scalar("SELECT USER_PASSWORD FROM USER_PASSWORDS WHERE USER_UNIQUENUM = 5004"), "SECOND");
    Exec("DELETE FROM USERS WHERE USER_UNIQUENUM = 5004");
}

TEST_F(SchemaFixture, LookupsComputeFromTheTables)
{
    // Own stock and the wholesaler's, own first.
    EXPECT_EQ(Scalar("SELECT LIST(WHOLE_NAME, ',') FROM (SELECT WHOLE_NAME FROM GETINVENTORY(1, 10, 'I', 0, 'BARITE', -0.00005, '%%') "
                     "ORDER BY WHOLE_ORDER)"), "NORTHERN MUD LTD,WESTERN BARITE SUPPLY");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM GETINVENTORY(1, 10, 'I', 0, 'BARITE', -0.00005, '40')"), "1");
    EXPECT_EQ(Scalar("SELECT MUD_NAME || '/' || DTPREFIX || '/' || HAS_STOCK FROM GETMUDCOMPANIES(2, '%', 'ROCKY%', 'F')"),
              "ROCKY DRILLING FLUIDS/RD/T");
    EXPECT_EQ(Scalar("SELECT MUD_NAME || '/' || SHIPTOLSD || '/' || CUST_NAME FROM GETTICKETDATA(1001)"),
              "NORTHERN MUD LTD/04-12-051-25W4/BOREAL OIL CORP");
    EXPECT_EQ(Scalar("SELECT COUNT(*) || '/' || CAST(SUM(CREDITQUANTITY) AS INTEGER) FROM GETTICKETITEMS_NO_ORDERBY(1001)"), "3/54");
    // Every line offers the number after the ticket's last line.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM GETTICKETITEMS_NO_ORDERBY(1001) G WHERE G.NEXTENTRYNO IS DISTINCT FROM "
                     "(SELECT MAX(TICKET_ENTRYNO) + 1 FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1001)"), "0");
    EXPECT_EQ(Scalar("SELECT LIST(LSD, ',') FROM WAREHOUSE_SITES(2, '%', '22', 'T')"), "02-15-071-06W6");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM WAREHOUSE_SITES_ALL(1, '%', '%%', 'T', 'T')"), "8");
    EXPECT_EQ(Scalar("SELECT LIST(TICKET_ID, ',') FROM GETPRINTQUEUE(1)"), "ND1001,NC1000");
    EXPECT_EQ(Scalar("SELECT DTLIST || '/' || DTPREP FROM TICKETSTATUS('1', 1001)"), "1/1");
    EXPECT_EQ(Scalar("SELECT LIST(MUD_NAME || READ_ONLY, ',') FROM GETUSERMUDCOMPANIES(1002, 1, '%')"), "NORTHERN MUD LTDF");
    EXPECT_EQ(Scalar("SELECT GEN_VALUE FROM QVN_GEN_ID('UNIQUENUM', 1)").toInt() > 100000, true);
}

TEST_F(SchemaFixture, CreatingAgainLeavesAnExistingDatabaseAlone)
{
    const QByteArray users = Scalar("SELECT COUNT(*) FROM USERS");
    EXPECT_FALSE(CreateDatabaseIfMissing(params, QVN_SCHEMA_DIR, QVN_DEMO_DIR));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM USERS"), users);
}

}  // namespace


// Each procedure, trigger and view has one definition, in the file of its subject: a later
// file that defines it again leaves the earlier text, the one a reader finds, not the one
// that runs.
TEST(SchemaSources, EachProcedureTriggerAndViewIsDefinedOnce)
{
    const QDir dir(QStringLiteral(QVN_SCHEMA_DIR));
    const QRegularExpression definition(
        QStringLiteral(R"(\b(?:RE)?CREATE(?:\s+OR\s+ALTER)?\s+(PROCEDURE|FUNCTION|TRIGGER|VIEW)\s+"?(\w+))"),
        QRegularExpression::CaseInsensitiveOption);
    std::map<QString, QStringList> files;
    for (const QString& name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = definition.globalMatch(text); m.hasNext();) {
            const auto hit = m.next();
            files[hit.captured(1).toUpper() + " " + hit.captured(2).toUpper()] << name;
        }
    }
    ASSERT_GT(files.size(), 200u);
    QStringList twice;
    for (const auto& [object, where] : files)
        if (where.size() > 1) twice << object + " in " + where.join(", ");
    EXPECT_EQ(twice.join("; ").toStdString(), "");
}
