// thinserver --volume TICKETS:LINES: the tickets and lines it adds, the truck, van and
// receipt tickets that follow them, how they spread, the numbers they take, the stock
// they move, a second run, and the values it refuses.

#include "server/FbStatement.h"
#include "server/FbValue.h"
#include "server/ServerOptions.h"
#include "support/StockMoveDays.h"
#include "support/TestServer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Outcome {
    int exitCode = -1;
    QByteArray output;  // stdout and stderr
};

Outcome RunServer(const QStringList& args)
{
    QProcess p;
    p.start(ThinServerPath(), args);
    Outcome r;
    // Making a database from the schema takes over a minute on a busy machine: the
    // test's own time limit is the guard, not this wait.
    if (!p.waitForFinished(600000)) {
        p.kill();
        p.waitForFinished();
        r.output = "thinserver did not finish";
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = p.readAllStandardOutput() + p.readAllStandardError();
    return r;
}

// A fresh demo database per test, no server on it: the test runs thinserver itself.
class Volume : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<TestServer>();
        ASSERT_TRUE(server->IsRunning()) << server->Error().toStdString();
        server->Stop();
        file = server->DatabaseFile();
        FbPrepareEnvironment();
        firstNewKey = Int("SELECT MAX(TICKET_UNIQUENUM) + 1 FROM TICKETS");
    }
    void TearDown() override { att.reset(); }

    Outcome Fill(const QString& spec, const QStringList& more = {})
    {
        att.reset();  // the filling process gets the database to itself
        return RunServer(QStringList{"--database", file, "--volume", spec} + more);
    }

    FbAttachment& Db()
    {
        if (!att)
            att = FbAttachment::Open({file.toStdString(), {}, {}, {}});
        return *att;
    }
    std::vector<std::vector<FbValue>> Rows(const std::string& sql)
    {
        FbTransaction tr(Db());
        FbStatement st(Db(), tr);
        st.Prepare(sql);
        st.Execute();
        std::vector<std::vector<FbValue>> rows;
        if (st.HasResult())
            while (st.Fetch())
                rows.push_back(st.Row());
        tr.Commit();
        return rows;
    }
    int64_t Int(const std::string& sql)
    {
        const auto rows = Rows(sql);
        return rows.empty() ? -1 : rows.front().front().AsInt64();
    }
    // Rows as text lines, to compare whole tables.
    std::vector<std::string> Texts(const std::string& sql)
    {
        std::vector<std::string> out;
        for (const auto& row : Rows(sql)) {
            std::string line;
            for (const FbValue& v : row)
                line += (v.IsNull() ? std::string("<null>") : v.AsText().toStdString()) + "|";
            out.push_back(line);
        }
        return out;
    }
    std::string New(const char* table) const
    {
        return std::string(" FROM ") + table + " WHERE TICKET_UNIQUENUM >= " + std::to_string(firstNewKey);
    }
    // The run's own tickets, or their lines: not the tickets that follow them.
    std::string Run(const char* table) const
    {
        return New(table) + (std::string(table) == "TICKETS" ? " AND REF_TICKET_UNIQUENUM IS NULL"
                                                             : " AND TICKET_UNIQUENUM IN (SELECT TICKET_UNIQUENUM FROM "
                                                               "TICKETS WHERE REF_TICKET_UNIQUENUM IS NULL)");
    }

    using Figures = std::array<double, 6>;
    std::map<int64_t, Figures> Stock()
    {
        std::map<int64_t, Figures> stock;
        for (const auto& r : Rows("SELECT PROD_UNIQUENUM, COALESCE(QTY_ONHAND, 0), COALESCE(QTY_ALLOCATED, 0), "
                                  "COALESCE(QTY_SOLD, 0), COALESCE(QTY_RETURNED, 0), COALESCE(QTY_ONRETURN, 0), "
                                  "COALESCE(QTY_INTRANSIT, 0) FROM INVENTORY"))
            stock[r[0].AsInt64()] = {r[1].AsDouble(), r[2].AsDouble(), r[3].AsDouble(),
                                     r[4].AsDouble(), r[5].AsDouble(), r[6].AsDouble()};
        return stock;
    }

    // What posting kept in INVENTORY is what the stock rebuild computes from all tickets.
    void ExpectStockAsRebuilt()
    {
        const auto kept = Stock();
        Rows("SELECT COUNT(*) FROM W_CLEANUP_INVENTORY('%')");
        const auto rebuilt = Stock();
        ASSERT_EQ(kept.size(), rebuilt.size());
        for (const auto& [prod, figures] : kept)
            for (size_t i = 0; i < figures.size(); ++i)
                EXPECT_NEAR(figures[i], rebuilt.at(prod)[i], 1e-6) << "product " << prod << " figure " << i;
    }

    // The day and site sums the triggers kept while the run posted agree with its lines, the
    // lines' own days and copies with their tickets, the tickets' weights with their lines
    // and their heads with themselves.
    void ExpectMoveDaysAsTheLines()
    {
        EXPECT_EQ(Texts(kStockSumsDisagreeing), std::vector<std::string>{});
        EXPECT_EQ(Texts(kLineDaysDisagreeing), std::vector<std::string>{});
        EXPECT_EQ(Texts(kSiteSumsDisagreeing), std::vector<std::string>{});
        EXPECT_EQ(Texts(kTicketWeightsDisagreeing), std::vector<std::string>{});
        EXPECT_EQ(Texts(kMoveLinesDisagreeing), std::vector<std::string>{});
        EXPECT_EQ(Texts(kTicketHeadsDisagreeing), std::vector<std::string>{});
    }

    // Every family counter handed out each number once, in a row, ids are the counter's
    // prefix and number, and the counter goes on after the highest.
    void ExpectNumbersConsecutive()
    {
        const auto groups = Rows(
            "SELECT HOUSE_UNIQUENUM, MUD_UNIQUENUM, TICKET_TYPE, COUNT(*), COUNT(DISTINCT TICKET_NO), "
            "MIN(TICKET_NO), MAX(TICKET_NO) FROM TICKETS WHERE POSTED = 'T' "
            "AND TICKET_TYPE IN ('DT', 'CT', 'ST', 'MR', 'AT', 'PR', 'FT') GROUP BY 1, 2, 3 "
            // Truck and van tickets are numbered per warehouse.
            "UNION ALL SELECT HOUSE_UNIQUENUM, MIN(MUD_UNIQUENUM), TICKET_TYPE, COUNT(*), COUNT(DISTINCT TICKET_NO), "
            "MIN(TICKET_NO), MAX(TICKET_NO) FROM TICKETS WHERE POSTED = 'T' AND TICKET_TYPE IN ('TT', 'VT') "
            "GROUP BY 1, 3");
        ASSERT_FALSE(groups.empty());
        for (const auto& g : groups) {
            const std::string house = g[0].AsText().toStdString(), mud = g[1].AsText().toStdString();
            const std::string type = g[2].AsText().toStdString();
            const bool perHouse = type == "TT" || type == "VT";
            const std::string where = " FROM TICKETS WHERE POSTED = 'T' AND HOUSE_UNIQUENUM = " + house +
                                      (perHouse ? std::string() : " AND MUD_UNIQUENUM = " + mud) +
                                      " AND TICKET_TYPE = '" + type + "'";
            SCOPED_TRACE(house + "/" + mud + "/" + type);
            EXPECT_EQ(g[3].AsInt64(), g[4].AsInt64());
            EXPECT_EQ(g[6].AsInt64() - g[5].AsInt64() + 1, g[3].AsInt64());
            const auto next = Rows("SELECT TICKET_NO, TICKET_ID FROM W_GET_NEXT_TICKETNO(" + house + ", " + mud +
                                   ", '" + type + "', 'F')");
            ASSERT_EQ(next.size(), 1u);
            EXPECT_EQ(next[0][0].AsInt64(), g[6].AsInt64() + 1);
            const QByteArray nextId = next[0][1].AsText();
            const QByteArray prefix = nextId.left(nextId.size() - next[0][0].AsText().size());
            EXPECT_EQ(Int("SELECT COUNT(*)" + where + " AND TICKET_ID IS DISTINCT FROM '" + prefix.toStdString() +
                          "' || TICKET_NO"),
                      0);
        }
    }

    std::unique_ptr<TestServer> server;
    QString file;
    int64_t firstNewKey = 0;
    std::unique_ptr<FbAttachment> att;
};

TEST_F(Volume, AddsTheTicketsAndLinesSpreadAndPostedByTheStockRules)
{
    const double soldBefore = Rows("SELECT SUM(QTY_SOLD) FROM INVENTORY")[0][0].AsDouble();
    const Outcome run = Fill("200:900");
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("added 200 tickets and 900 lines")) << run.output.toStdString();

    EXPECT_EQ(Int("SELECT COUNT(*)" + Run("TICKETS")), 200);
    EXPECT_EQ(Int("SELECT COUNT(*)" + Run("TICKETITEMS")), 900);
    EXPECT_EQ(Int("SELECT COUNT(*)" + Run("TICKETS") + " AND NOT EXISTS (SELECT 1 FROM TICKETITEMS L "
                  "WHERE L.TICKET_UNIQUENUM = TICKETS.TICKET_UNIQUENUM)"),
              0);

    // Both warehouses, every stock family, the 24 months up to today.
    EXPECT_EQ(Int("SELECT COUNT(DISTINCT HOUSE_UNIQUENUM)" + New("TICKETS")), 2);
    EXPECT_EQ(Int("SELECT COUNT(DISTINCT HOUSE_UNIQUENUM * 100000 + MUD_UNIQUENUM)" + New("TICKETS")),
              Int("SELECT COUNT(*) FROM MUDCOMPANY_WAREHOUSES"));
    EXPECT_EQ(Int("SELECT COUNT(DISTINCT SUBSTRING(TICKET_TYPE FROM 1 FOR 1))" + Run("TICKETS")), 7);
    EXPECT_GE(Int("SELECT COUNT(DISTINCT EXTRACT(YEAR FROM ISSUEDATE) * 12 + EXTRACT(MONTH FROM ISSUEDATE))" +
                  New("TICKETS")),
              24);  // 730 days reach into a 25th month unless today is the last of one
    EXPECT_EQ(Int("SELECT COUNT(*)" + New("TICKETS") +
                  " AND (ISSUEDATE > CURRENT_DATE OR ISSUEDATE <= DATEADD(-730 DAY TO CURRENT_DATE))"),
              0);
    EXPECT_EQ(Int("SELECT COUNT(*) FROM INVENTORY I WHERE NOT EXISTS (SELECT 1" + New("TICKETITEMS") +
                  " AND PROD_UNIQUENUM = I.PROD_UNIQUENUM)"),
              0);

    // Most posted, some voided after posting, some listed pick lists, some prepared.
    const int64_t posted = Int("SELECT COUNT(*)" + Run("TICKETS") + " AND POSTED = 'T'");
    EXPECT_GT(posted, 160);
    EXPECT_GT(Int("SELECT COUNT(*)" + New("TICKETS") + " AND POSTED = 'T' AND VOID = 'T'"), 0);
    EXPECT_GT(Int("SELECT COUNT(*)" + New("TICKETS") + " AND POSTED = 'P' AND TICKET_TYPE IN ('DL', 'SL', 'CL') "
                  "AND TICKET_ID SIMILAR TO '(P|C)/L[0-9]{6}'"),
              0);
    EXPECT_GT(Int("SELECT COUNT(*)" + New("TICKETS") +
                  " AND POSTED = 'F' AND TICKET_TYPE LIKE '_P' AND TICKET_ID STARTING WITH 'ORDER ' AND TICKET_NO = 0"),
              0);
    EXPECT_EQ(Int("SELECT COUNT(*)" + New("TICKETS") + " AND POSTED = 'T' AND DATETIMECOMPLETED IS NULL"), 0);

    // Weights are the unit weight times the quantity moved, to four decimals.
    EXPECT_EQ(Int("SELECT COUNT(*)" + New("TICKETITEMS") +
                  " AND ABS(WEIGHT - ROUND(UNITWEIGHT * IIF(CREDITQUANTITY <> 0, CREDITQUANTITY, DEBITQUANTITY), 4))"
                  " > 1E-9"),
              0);
    EXPECT_EQ(Int("SELECT COUNT(*)" + New("TICKETITEMS") + " AND DEBITQUANTITY = 0 AND CREDITQUANTITY = 0"), 0);
    // Bulk fluids at the tank farm go through its open tank of the same fluid.
    EXPECT_GT(Int("SELECT COUNT(*)" + New("TICKETITEMS") + " AND TANK_UNIQUENUM IS NOT NULL"), 0);
    EXPECT_EQ(Int("SELECT COUNT(*)" + New("TICKETITEMS") + " AND TANK_UNIQUENUM IS NOT NULL AND NOT EXISTS (SELECT 1 "
                  "FROM TANKS T WHERE T.TANK_UNIQUENUM = TICKETITEMS.TANK_UNIQUENUM AND T.TANK_NAME = "
                  "TICKETITEMS.TANK_NAME AND T.HOUSE_UNIQUENUM = TICKETITEMS.HOUSE_UNIQUENUM AND T.PROD_NAME = "
                  "TICKETITEMS.PROD_NAME AND T.TANK_STATUS = 'T' AND TICKETITEMS.BULKPRODUCT = 'T')"),
              0);

    EXPECT_GT(Rows("SELECT SUM(QTY_SOLD) FROM INVENTORY")[0][0].AsDouble(), soldBefore + 100);
    ExpectNumbersConsecutive();
    ExpectStockAsRebuilt();
    ExpectMoveDaysAsTheLines();
}

// Truck and van tickets follow some posted deliveries, receipts most posted transfers;
// each is what the desk would have made, and stock in transit is exactly what is not
// yet received.
TEST_F(Volume, TruckVanAndReceiptTicketsFollowTheRunsTickets)
{
    const Outcome run = Fill("400:1600");
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();

    // What follows, by kind: posted, not void, never more than one of a kind per ticket.
    const std::string following = New("TICKETS") + " AND REF_TICKET_UNIQUENUM IS NOT NULL";
    EXPECT_EQ(Texts("SELECT DISTINCT TICKET_TYPE, POSTED, VOID, PRINTED" + following + " ORDER BY 1"),
              (std::vector<std::string>{"MR|T|F|T|", "TT|T|F|T|", "VT|T|F|T|"}));
    EXPECT_EQ(Int("SELECT COUNT(*) FROM (SELECT REF_TICKET_UNIQUENUM, TICKET_TYPE, COUNT(*) N" + following +
                  " GROUP BY 1, 2) WHERE N > 1"),
              0);

    struct Check {
        const char* what;
        std::string sql;  // counts the rows that break the rule
    };
    const Check checks[] = {
        {"a truck or van ticket serves a posted, not void delivery of its run, with its header",
         "SELECT COUNT(*) FROM TICKETS S LEFT JOIN TICKETS D ON D.TICKET_UNIQUENUM = S.REF_TICKET_UNIQUENUM "
         "WHERE S.TICKET_UNIQUENUM >= " + std::to_string(firstNewKey) + " AND S.TICKET_TYPE IN ('TT', 'VT') "
         "AND (D.TICKET_TYPE IS DISTINCT FROM 'DT' OR D.POSTED <> 'T' OR D.VOID <> 'F' OR D.REF_TICKET_UNIQUENUM "
         "IS NOT NULL OR S.HOUSE_UNIQUENUM <> D.HOUSE_UNIQUENUM OR S.MUD_UNIQUENUM <> D.MUD_UNIQUENUM OR "
         "S.CUST_UNIQUENUM IS DISTINCT FROM D.CUST_UNIQUENUM OR S.SHIPTOSITE_UNIQUENUM IS DISTINCT FROM "
         "D.SHIPTOSITE_UNIQUENUM OR S.REF_TICKET_ID <> D.TICKET_ID OR S.ISSUEDATE <> D.ISSUEDATE "
         "OR S.DATETIMECOMPLETED <= D.DATETIMECOMPLETED)"},
        {"one to three lines, each a service of the ticket's warehouse and kind at its price and method",
         "SELECT COUNT(*) FROM TICKETS S WHERE S.TICKET_UNIQUENUM >= " + std::to_string(firstNewKey) +
             " AND S.TICKET_TYPE IN ('TT', 'VT') AND ((SELECT COUNT(*) FROM TICKETSERVICES L WHERE "
             "L.TICKET_UNIQUENUM = S.TICKET_UNIQUENUM) NOT BETWEEN 1 AND 3 OR EXISTS (SELECT 1 FROM TICKETSERVICES L "
             "LEFT JOIN SERVICES V ON V.SERV_UNIQUENUM = L.SERV_UNIQUENUM WHERE L.TICKET_UNIQUENUM = "
             "S.TICKET_UNIQUENUM AND (V.HOUSE_UNIQUENUM IS DISTINCT FROM S.HOUSE_UNIQUENUM OR V.SERV_TYPE <> "
             "SUBSTRING(S.TICKET_TYPE FROM 1 FOR 1) OR L.SERV_TYPE <> V.SERV_TYPE OR L.SERV_NAME <> V.SERV_NAME OR "
             "L.SERV_PRICE <> V.SERV_PRICE OR L.BILLING_METHOD IS DISTINCT FROM V.BILLING_METHOD OR L.SERV_QTY <= 0 "
             "OR ABS(L.SERV_TOTAL - L.SERV_QTY * L.SERV_PRICE) > 0.005)))"},
        {"the ticket's total is the sum of its lines",
         "SELECT COUNT(*) FROM TICKETS S WHERE S.TICKET_UNIQUENUM >= " + std::to_string(firstNewKey) +
             " AND S.TICKET_TYPE IN ('TT', 'VT') AND ABS(S.TOTALPRICE - (SELECT SUM(L.SERV_TOTAL) FROM TICKETSERVICES "
             "L WHERE L.TICKET_UNIQUENUM = S.TICKET_UNIQUENUM)) > 0.005"},
        {"a receipt takes in a posted, not void transfer of its run at the warehouse it went to, after it left",
         "SELECT COUNT(*) FROM TICKETS R LEFT JOIN TICKETS S ON S.TICKET_UNIQUENUM = R.REF_TICKET_UNIQUENUM "
         "WHERE R.TICKET_UNIQUENUM >= " + std::to_string(firstNewKey) + " AND R.TICKET_TYPE = 'MR' AND "
         "R.REF_TICKET_UNIQUENUM IS NOT NULL AND (S.TICKET_TYPE IS DISTINCT FROM 'ST' OR S.POSTED <> 'T' OR "
         "S.VOID <> 'F' OR R.HOUSE_UNIQUENUM <> S.DEST_HOUSE_UNIQUENUM OR R.MUD_UNIQUENUM <> S.MUD_UNIQUENUM OR "
         "R.ISSUEDATE < S.ISSUEDATE OR R.ISSUEDATE > CURRENT_DATE OR R.DATETIMECOMPLETED <= S.DATETIMECOMPLETED)"},
        {"each transfer line arrives once, as the same product on a stock row of the receiving warehouse",
         "SELECT COUNT(*) FROM TICKETS R JOIN TICKETS S ON S.TICKET_UNIQUENUM = R.REF_TICKET_UNIQUENUM "
         "JOIN TICKETITEMS SL ON SL.TICKET_UNIQUENUM = S.TICKET_UNIQUENUM JOIN INVENTORY SI ON SI.PROD_UNIQUENUM = "
         "SL.PROD_UNIQUENUM LEFT JOIN TICKETITEMS RL ON RL.TICKET_UNIQUENUM = R.TICKET_UNIQUENUM AND "
         "RL.TICKET_ENTRYNO = SL.TICKET_ENTRYNO LEFT JOIN INVENTORY RI ON RI.PROD_UNIQUENUM = RL.PROD_UNIQUENUM "
         "WHERE R.TICKET_UNIQUENUM >= " + std::to_string(firstNewKey) + " AND R.TICKET_TYPE = 'MR' AND "
         "(RI.HOUSE_UNIQUENUM IS DISTINCT FROM R.HOUSE_UNIQUENUM OR RI.MUD_UNIQUENUM <> SI.MUD_UNIQUENUM OR "
         "RI.PROD_NAME <> SI.PROD_NAME OR RI.PROD_CODE <> SI.PROD_CODE OR RI.UNITWEIGHT <> SI.UNITWEIGHT OR "
         "RL.DEBITQUANTITY <> SL.CREDITQUANTITY OR RL.CREDITQUANTITY <> 0 OR (SELECT COUNT(*) FROM TICKETITEMS X "
         "WHERE X.TICKET_UNIQUENUM = R.TICKET_UNIQUENUM) <> (SELECT COUNT(*) FROM TICKETITEMS X WHERE "
         "X.TICKET_UNIQUENUM = S.TICKET_UNIQUENUM))"},
        // Per stock row: in transit is what posted, not void transfers sent from it that no
        // posted receipt has taken in yet (the demo's open transfer among them).
        {"in transit is what was sent and not yet received",
         "SELECT COUNT(*) FROM INVENTORY I WHERE ABS(COALESCE(I.QTY_INTRANSIT, 0) - COALESCE((SELECT "
         "SUM(L.CREDITQUANTITY) FROM TICKETITEMS L JOIN TICKETS S ON S.TICKET_UNIQUENUM = L.TICKET_UNIQUENUM WHERE "
         "L.PROD_UNIQUENUM = I.PROD_UNIQUENUM AND S.TICKET_TYPE = 'ST' AND S.POSTED = 'T' AND S.VOID = 'F' AND NOT "
         "EXISTS (SELECT 1 FROM TICKETS R WHERE R.REF_TICKET_UNIQUENUM = S.TICKET_UNIQUENUM AND R.TICKET_TYPE = "
         "'MR' AND R.POSTED = 'T' AND R.VOID = 'F')), 0)) > 1E-6"},
    };
    for (const Check& c : checks) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Int(c.sql), 0);
    }

    // Shares: some deliveries get a truck ticket, fewer a van ticket; most transfers
    // arrive, not all.
    const int64_t delivered = Int("SELECT COUNT(*)" + Run("TICKETS") + " AND TICKET_TYPE = 'DT' AND VOID = 'F'");
    const int64_t trucks = Int("SELECT COUNT(*)" + following + " AND TICKET_TYPE = 'TT'");
    const int64_t vans = Int("SELECT COUNT(*)" + following + " AND TICKET_TYPE = 'VT'");
    EXPECT_GT(trucks, delivered / 5);
    EXPECT_LT(trucks, delivered * 3 / 5);
    EXPECT_GT(vans, 0);
    EXPECT_LT(vans, trucks);
    const int64_t sent = Int("SELECT COUNT(*)" + Run("TICKETS") + " AND TICKET_TYPE = 'ST' AND VOID = 'F'");
    const int64_t received = Int("SELECT COUNT(*)" + following + " AND TICKET_TYPE = 'MR'");
    ASSERT_GT(sent, 4);
    EXPECT_GT(received, 0);
    EXPECT_LT(received, sent);
    // Transit stays below what the run sent, instead of growing with it.
    EXPECT_LT(Rows("SELECT SUM(QTY_INTRANSIT) FROM INVENTORY")[0][0].AsDouble(),
              Rows("SELECT SUM(CREDITQUANTITY)" + Run("TICKETITEMS") + " AND TICKET_UNIQUENUM IN (SELECT "
                   "TICKET_UNIQUENUM FROM TICKETS WHERE TICKET_TYPE = 'ST' AND VOID = 'F')")[0][0].AsDouble());
    ExpectNumbersConsecutive();
    ExpectStockAsRebuilt();
    ExpectMoveDaysAsTheLines();
}

TEST_F(Volume, ASecondRunAddsMoreWithFreshKeysAndNumbers)
{
    for (int round = 1; round <= 2; ++round) {
        const Outcome run = Fill("40:120");
        ASSERT_EQ(run.exitCode, 0) << "round " << round << ": " << run.output.toStdString();
        EXPECT_EQ(Int("SELECT COUNT(*)" + Run("TICKETS")), 40 * round);
        EXPECT_EQ(Int("SELECT COUNT(*)" + Run("TICKETITEMS")), 120 * round);
    }
    ExpectNumbersConsecutive();
    ExpectStockAsRebuilt();
    ExpectMoveDaysAsTheLines();
}

// The same request on the same database gives the same data, however it is cut into
// committed batches: the option's batches against one call of the procedure.
TEST_F(Volume, SameSizeSameDataWhetherInBatchesOrOneGo)
{
    const QString copy = server->Folder() + "/copy.fdb";
    ASSERT_TRUE(QFile::copy(file, copy));
    const Outcome run = Fill("20:4000");  // 200 lines a ticket: a dozen tickets a batch
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    const std::string tickets =
        "SELECT TICKET_UNIQUENUM, TICKET_ID, TICKET_NO, TICKET_TYPE, POSTED, VOID, ISSUEDATE, DATE_ENTERED, "
        "DATETIMECOMPLETED, HOUSE_UNIQUENUM, MUD_UNIQUENUM, CUST_UNIQUENUM, SHIPTOSITE_UNIQUENUM, "
        "DEST_HOUSE_UNIQUENUM, SUP_UNIQUENUM, REF_TICKET_UNIQUENUM, TOTALPRICE" + New("TICKETS") + " ORDER BY 1";
    const std::string lines = "SELECT TICKET_UNIQUENUM, TICKET_ENTRYNO, PROD_UNIQUENUM, DEBITQUANTITY, "
                              "DEBITALLOCATED, CREDITQUANTITY, CREDITALLOCATED, WEIGHT" + New("TICKETITEMS") +
                              " ORDER BY 1, 2";
    const std::string stock = "SELECT * FROM INVENTORY ORDER BY PROD_UNIQUENUM";
    const std::string services = "SELECT TICKET_UNIQUENUM, TICKET_ENTRYNO, SERV_UNIQUENUM, SERV_QTY, SERV_TOTAL" +
                                 New("TICKETSERVICES") + " ORDER BY 1, 2";
    const auto batched = std::make_tuple(Texts(tickets), Texts(lines), Texts(stock), Texts(services));
    ASSERT_EQ(Int("SELECT COUNT(*)" + Run("TICKETS")), 20);

    att.reset();
    file = copy;
    Rows("EXECUTE PROCEDURE W_VOLUME_FILL(0, 20, 20, 4000, CURRENT_DATE)");
    const auto oneGo = std::make_tuple(Texts(tickets), Texts(lines), Texts(stock), Texts(services));
    EXPECT_EQ(std::get<0>(oneGo), std::get<0>(batched));
    EXPECT_EQ(std::get<1>(oneGo), std::get<1>(batched));
    EXPECT_EQ(std::get<2>(oneGo), std::get<2>(batched));
    EXPECT_EQ(std::get<3>(oneGo), std::get<3>(batched));
}

// What a small run moves, per stock figure: its total and a sum weighted by the stock
// row's key, as the generator has always made them (made faster, it makes the same).
TEST_F(Volume, MovesTheStockItAlwaysMoved)
{
    const auto before = Stock();
    const Outcome run = Fill("200:1000");
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    const auto after = Stock();
    ASSERT_EQ(after.size(), before.size());

    const char* const names[] = {"on hand", "allocated", "sold", "returned", "on return", "in transit"};
    struct Moved {
        double total;
        double byKey;
    };
    const Moved expected[] = {
        {3590.25, 436328}, {589, 73350.25}, {9237, 1164109.5}, {300.25, 36925}, {0, 0}, {269, 31226},
    };
    for (size_t i = 0; i < std::size(names); ++i) {
        double total = 0, byKey = 0;
        for (const auto& [prod, figures] : after) {
            const double moved = figures[i] - before.at(prod)[i];
            total += moved;
            byKey += moved * static_cast<double>(prod);
        }
        SCOPED_TRACE(names[i]);
        EXPECT_NEAR(total, expected[i].total, 1e-6);
        EXPECT_NEAR(byKey, expected[i].byKey, 1e-3);
    }
}

// Everything a run writes, table by table, on a fixed day, as the generator made it when
// every ticket still went through the desks' posting procedures one by one: the same
// tickets, lines, services, numbers, stock figures and day sums.  The digests follow
// the demo data: a change there makes them anew.
TEST_F(Volume, WritesWhatThePostingRoadsWrote)
{
    struct Part {
        const char* what;
        std::string sql;
        const char* digest;
    };
    const Part parts[] = {
        {"tickets", "SELECT *" + New("TICKETS") + " ORDER BY TICKET_UNIQUENUM", "20081780c590"},
        {"lines", "SELECT *" + New("TICKETITEMS") + " ORDER BY TICKET_UNIQUENUM, TICKET_ENTRYNO", "60aff84d91fa"},
        {"services", "SELECT *" + New("TICKETSERVICES") + " ORDER BY TICKET_UNIQUENUM, TICKET_ENTRYNO", "a54419db7bbd"},
        {"stock", "SELECT * FROM INVENTORY ORDER BY PROD_UNIQUENUM", "932b7fb27303"},
        // The demo's own moves are dated the day its database was built: only the run's days.
        {"day sums", "SELECT * FROM STOCK_MOVE_DAYS WHERE MOVE_DATE <= DATE '2026-06-30' ORDER BY PROD_UNIQUENUM, MOVE_DATE",
         "865d84955d59"},
        {"counters", "SELECT * FROM MUDCOMPANY_WAREHOUSES ORDER BY HOUSE_UNIQUENUM, MUD_UNIQUENUM", "b5a775c0be89"},
        {"warehouses", "SELECT * FROM WAREHOUSES ORDER BY HOUSE_UNIQUENUM", "570ac7091103"},
        {"keys", "SELECT GEN_ID(TICKET_UNIQUENUM_GEN, 0), GEN_ID(UNIQUENUM_GEN, 0), GEN_ID(PREPARED_TICKETNO_GEN, 0), "
                 "GEN_ID(AUDIT_UNIQUENUM_GEN, 0), (SELECT COUNT(*) FROM TICKETSAUDIT) FROM RDB$DATABASE", "8f8519adfeaf"},
    };
    Rows("EXECUTE PROCEDURE W_VOLUME_FILL(0, 2000, 2000, 10000, DATE '2026-06-30')");
    for (const Part& p : parts) {
        QCryptographicHash hash(QCryptographicHash::Sha1);
        for (const std::string& line : Texts(p.sql))
            hash.addData(QByteArray::fromStdString(line + "\n"));
        EXPECT_EQ(hash.result().toHex().left(12).toStdString(), p.digest) << p.what;
    }
}

// The generator's mark has the stock and day-sum triggers stand aside in its transaction,
// which posts its tickets' stock itself; the same mark set by a user the server logs its
// clients in as changes nothing: his post moves the stock.
TEST_F(Volume, OnlyTheOwnersBulkLoadKeepsThePostingTriggersOut)
{
    struct Case {
        const char* who;
        FbConnectParams as;
        int ticket;
        bool moves;
    };
    const Case cases[] = {
        {"warehouse staff", {file.toStdString(), "QVN_STAFF_USER", {}, "QVN_STAFF"}, 990501, true},
        {"the database owner", {file.toStdString(), {}, {}, {}}, 990502, false},
    };
    const std::string figures = "SELECT CAST(COALESCE(QTY_ONHAND, 0) AS BIGINT) || '/' || CAST(COALESCE(QTY_SOLD, 0) "
                                "AS BIGINT) || '/' || (SELECT COALESCE(SUM(LINES), 0) FROM STOCK_MOVE_DAYS WHERE "
                                "PROD_UNIQUENUM = 100) FROM INVENTORY WHERE PROD_UNIQUENUM = 100";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        const std::string key = std::to_string(c.ticket);
        Rows("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, TICKET_ID, TICKET_NO, POSTED, PRINTED, VOID, "
             "HOUSE_UNIQUENUM, MUD_UNIQUENUM, ISSUEDATE) VALUES (" + key + ", 'DP', 'ORDER " + key + "', 0, 'F', 'F', "
             "'F', 1, 10, '2026-11-12')");
        Rows("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, PROD_UNIQUENUM, "
             "CREDITALLOCATED, CREDITQUANTITY) VALUES (" + key + ", 1, 1, 100, 5, 5)");
        const auto before = Texts(figures);
        {
            auto own = FbAttachment::Open(c.as);
            FbTransaction tr(*own);
            FbStatement st(*own, tr);
            st.Prepare("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
            st.Execute();
            ASSERT_TRUE(st.Fetch());
            const std::string connection = st.Value(0).AsText().toStdString();
            st.CloseCursor();
            // The clerk logged in on it, as the server records a login.
            Rows("INSERT INTO CONNECTION_USERS (USER_CONNECTION, USER_UNIQUENUM) VALUES (" + connection + ", 1001)");
            for (const char* sql : {"SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'QVN_BULK_LOAD', 'T') FROM RDB$DATABASE",
                                    "UPDATE TICKETS SET TICKET_TYPE = 'DT', POSTED = 'T', DATETIMECOMPLETED = "
                                    "'2026-11-13 10:00' WHERE TICKET_UNIQUENUM = ?"}) {
                FbStatement s(*own, tr);
                s.Prepare(sql);
                if (std::string(sql).find('?') != std::string::npos)
                    s.BindAll({FbValue::Integer(c.ticket)});
                s.Execute();
                if (s.HasResult())
                    while (s.Fetch()) {
                    }
            }
            tr.Commit();
            Rows("DELETE FROM CONNECTION_USERS WHERE USER_CONNECTION = " + connection);
        }
        ASSERT_EQ(Int("SELECT COUNT(*) FROM TICKETS WHERE TICKET_TYPE = 'DT' AND POSTED = 'T' AND TICKET_UNIQUENUM = " +
                      key),
                  1);
        const auto parts = QByteArray::fromStdString(before.at(0)).chopped(1).split('/');
        ASSERT_EQ(parts.size(), 3);
        const std::string moved = std::to_string(parts[0].toLongLong() - 5) + "/" +
                                  std::to_string(parts[1].toLongLong() + 5) + "/" +
                                  std::to_string(parts[2].toLongLong() + 1) + "|";
        EXPECT_EQ(Texts(figures).at(0), c.moves ? moved : before.at(0));
    }
}

// A long run in one transaction costs each ticket what a short one does: a posting's
// stock movers once left a row behind per use that every later use scanned again.
TEST_F(Volume, ALongRunCostsEachTicketWhatAShortOneDoes)
{
    ASSERT_EQ(Fill("1:1").exitCode, 0);  // installs the generator
    const auto fetchesPerTicket = [&](int first, int count) {
        FbTransaction tr(Db());
        FbStatement fill(Db(), tr);
        fill.Prepare("EXECUTE PROCEDURE W_VOLUME_FILL(?, ?, 1000, 5000, CURRENT_DATE)");
        fill.BindAll({FbValue::Integer(first), FbValue::Integer(count)});
        fill.Execute();
        FbStatement stats(Db(), tr);
        stats.Prepare("SELECT S.MON$PAGE_FETCHES FROM MON$TRANSACTIONS T JOIN MON$IO_STATS S "
                      "ON S.MON$STAT_ID = T.MON$STAT_ID WHERE T.MON$TRANSACTION_ID = CURRENT_TRANSACTION");
        stats.Execute();
        EXPECT_TRUE(stats.Fetch());
        const double fetches = stats.Value(0).AsDouble();
        stats.CloseCursor();
        tr.Commit();
        return fetches / count;
    };
    // Both among the run's older tickets, which are all posted.
    const double shortRun = fetchesPerTicket(0, 100);
    const double longRun = fetchesPerTicket(100, 400);
    EXPECT_LT(longRun, shortRun * 1.5) << "fetches a ticket: " << shortRun << " in 100, " << longRun << " in 400";
}

// The run writes without forced writes and leaves the database as it found it.
TEST_F(Volume, LeavesForcedWritesAsItFoundThem)
{
    for (const bool forced : {true, false}) {
        SCOPED_TRACE(forced ? "forced writes on" : "forced writes off");
        att.reset();
        FbAttachment::SetForcedWrites({file.toStdString(), {}, {}, {}}, forced);
        const Outcome run = Fill("3:6");
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
        EXPECT_EQ(Db().ForcedWrites(), forced);
    }
}

// The tickets' plain indexes rest during the load and are built again after it; one
// that was switched off before stays off.
TEST_F(Volume, LeavesTheIndexesAsItFoundThem)
{
    Rows("ALTER INDEX TICKETS_ORIG_REF INACTIVE");
    const std::string states = "SELECT TRIM(RDB$INDEX_NAME), COALESCE(RDB$INDEX_INACTIVE, 0) FROM RDB$INDICES "
                               "WHERE RDB$RELATION_NAME IN ('TICKETS', 'TICKETITEMS', 'TICKETSERVICES') ORDER BY 1";
    const auto before = Texts(states);
    ASSERT_GT(before.size(), 5u);
    const Outcome run = Fill("30:90");
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(Texts(states), before);
    // Rebuilt, they hold the new rows.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM TICKETS WHERE SHIPTOSITE_UNIQUENUM IS NOT NULL"),
              Int("SELECT COUNT(*) FROM TICKETS WHERE SHIPTOSITE_UNIQUENUM + 0 IS NOT NULL"));
    EXPECT_EQ(Int("SELECT COUNT(*) FROM TICKETITEMS WHERE PROD_UNIQUENUM > 0"),
              Int("SELECT COUNT(*) FROM TICKETITEMS WHERE PROD_UNIQUENUM + 0 > 0"));
}

TEST_F(Volume, MakesAMissingDatabaseAndFillsADatabaseMadeBeforeTheGenerator)
{
    const QString fresh = server->Folder() + "/fresh.fdb";
    Outcome run = RunServer({"--database", fresh, "--volume", "10:30"});
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains("created database")) << run.output.toStdString();
    EXPECT_TRUE(QFile::exists(fresh));

    // An older database gets the generator installed first.
    Rows("DROP PROCEDURE W_VOLUME_FILL");
    Rows("DROP TABLE VOLUME_PICKS");
    Rows("DROP TABLE VOLUME_PAIRS");
    run = Fill("10:30");
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(Int("SELECT COUNT(*)" + Run("TICKETS")), 10);
    EXPECT_EQ(Int("SELECT COUNT(*)" + Run("TICKETITEMS")), 30);
}

TEST_F(Volume, ServesAfterFillingWhenAsked)
{
    TestServer serving(TestServer::Options{{"--volume", "5:15", "--serve"}});
    ASSERT_TRUE(serving.IsRunning()) << serving.Error().toStdString() << serving.Log().toStdString();
    EXPECT_TRUE(serving.Log().contains("added 5 tickets and 15 lines")) << serving.Log().toStdString();
}

TEST_F(Volume, RefusesBadValuesAndTouchesNothing)
{
    struct Case {
        std::vector<std::string> args;
        const char* says;  // part of the message
    };
    const std::vector<Case> cases = {
        {{"--volume"}, "--volume needs a value"},
        {{"--volume", ""}, "TICKETS:LINES"},
        {{"--volume", "100"}, "TICKETS:LINES"},
        {{"--volume", "100:"}, "TICKETS:LINES"},
        {{"--volume", ":100"}, "TICKETS:LINES"},
        {{"--volume", "ten:100"}, "TICKETS:LINES"},
        {{"--volume", "1.5:100"}, "TICKETS:LINES"},
        {{"--volume", "10:20:30"}, "TICKETS:LINES"},
        {{"--volume", "0:100"}, "give 1 to"},
        {{"--volume", "-5:100"}, "give 1 to"},
        {{"--volume", "1000001:2000000"}, "give 1 to"},
        {{"--volume", "100:99"}, "fewer lines than tickets"},
        {{"--volume", "10:10001"}, "too many lines"},
        {{"--volume", "30000:20000001"}, "too many lines"},
        {{"--volume", "99999999999999999999:1"}, "TICKETS:LINES"},
        {{"--serve"}, "--serve goes with --volume"},
        {{"--volume", "5:5", "--serve", "--create-only"}, "--create-only"},
        {{"--volume", "5:5", "--logoff", "CLERK"}, "--logoff does not go with --volume"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--database", "x.fdb"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string joined;
        for (const auto& a : c.args)
            joined += a + " ";
        ServerOptions o;
        const std::string error = ParseServerOptions(args, o);
        EXPECT_NE(error.find(c.says), std::string::npos) << joined << "-> " << error;
    }

    // The program says why, exits non-zero and adds nothing.
    const int64_t before = Int("SELECT COUNT(*) FROM TICKETS");
    const Outcome run = Fill("100:99");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.output.contains("--volume: '100:99' has fewer lines than tickets")) << run.output.toStdString();
    EXPECT_EQ(Int("SELECT COUNT(*) FROM TICKETS"), before);

    ServerOptions ok;
    ASSERT_EQ(ParseServerOptions({"--database", "x.fdb", "--volume=20000:100000"}, ok), "");
    EXPECT_EQ(ok.volumeTickets, 20000);
    EXPECT_EQ(ok.volumeLines, 100000);
    EXPECT_TRUE(ok.create);
    EXPECT_FALSE(ok.serve);
}

}  // namespace

// The optimizer judges an index by the selectivity the engine stored when it last counted
// it; indexes made on empty tables and never counted again let it walk whole tables of a
// grown database.  Serving and a fill count them afresh.
TEST_F(Volume, IndexSelectivityIsCountedWhenServingAndAfterAFill)
{
    // thinserver counted them when the fixture's server started on the demo database.
    auto selectivity = [this](const char* index) {
        return Rows(std::string("SELECT RDB$STATISTICS FROM RDB$INDICES WHERE RDB$INDEX_NAME = '") + index + "'")
            .at(0).at(0).AsDouble();
    };
    struct Case {
        const char* index;
        const char* distinct;  // its distinct keys, as a select
    };
    const Case cases[] = {
        {"PK_TICKETS", "SELECT COUNT(*) FROM TICKETS"},
        {"PK_TICKETITEMS", "SELECT COUNT(*) FROM TICKETITEMS"},
        {"IX_LAST_TICKETS_CUST", "SELECT COUNT(DISTINCT CUST_UNIQUENUM) + MAX(IIF(CUST_UNIQUENUM IS NULL, 1, 0)) "
                                 "FROM TICKETS"},
    };
    auto expectCounted = [&](const char* when) {
        for (const Case& c : cases) {
            const int64_t keys = Int(c.distinct);
            ASSERT_GT(keys, 0) << c.index;
            EXPECT_NEAR(selectivity(c.index), 1.0 / double(keys), 1e-6 + 0.01 / double(keys)) << c.index << " " << when;
        }
    };
    expectCounted("after serving");
    const Outcome filled = Fill("300:1500");
    ASSERT_EQ(filled.exitCode, 0) << filled.output.toStdString();
    expectCounted("after a fill");
}
