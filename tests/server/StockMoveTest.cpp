// A ticket whose product comes on several lines moves that stock row as one update per
// line would: each quantity added in entry order, to the last bit of a double, and taken
// back the same way; a line that moves nothing leaves the product's value alone.

#include "DataClient.h"

#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct StockCase {
    const char* name;
    const char* type;       // the final type posted
    const char* onhandSide; // the line column that moves QTY_ONHAND
    double onhandSign;      // -1 goods out, 1 goods in
    const char* other;      // the second stock column the stage moves
};

class StockMove : public ::testing::TestWithParam<StockCase> {
protected:
    void SetUp() override
    {
        server = std::make_unique<TestServer>();
        ASSERT_TRUE(server->IsRunning()) << server->Error().toStdString();
        ASSERT_TRUE((c.Connect(server->Port()) && !c.LogIn().isEmpty()));
    }
    // The stock row's quantities as doubles (NULL as 0), and its value's text.
    std::vector<double> Stock(int prod, const QByteArray& other, QByteArray* value = nullptr)
    {
        const auto rows = c.Rows("SELECT COALESCE(QTY_ONHAND, 0), COALESCE(" + other + ", 0), PROD_VALUE FROM "
                                 "INVENTORY WHERE PROD_UNIQUENUM = " + QByteArray::number(prod));
        if (rows.size() != 1)
            return {};
        if (value)
            *value = rows[0][2].text;
        return {rows[0][0].isDouble ? rows[0][0].d : rows[0][0].text.toDouble(),
                rows[0][1].isDouble ? rows[0][1].d : rows[0][1].text.toDouble()};
    }

    std::unique_ptr<TestServer> server;
    DataClient c;
};

TEST_P(StockMove, RepeatedProductMovesAsLineByLine)
{
    const StockCase& k = GetParam();
    const auto prods = c.Rows("SELECT FIRST 2 PROD_UNIQUENUM FROM INVENTORY WHERE HOUSE_UNIQUENUM = 1 AND "
                              "MUD_UNIQUENUM = 11 ORDER BY PROD_UNIQUENUM");
    ASSERT_EQ(prods.size(), 2u);
    // The repeated product sorts last, so the last stock row is the one written after its lines.
    const int p = prods[1][0].text.toInt(), q = prods[0][0].text.toInt();
    const QByteArray other = k.other;
    QByteArray valueBefore;
    const std::vector<double> p0 = Stock(p, other, &valueBefore), q0 = Stock(q, other);
    ASSERT_EQ(p0.size(), 2u);

    // P on four lines (one of them moving nothing) around a line of Q, out of key order.
    const double pLines[] = {0.1, 0.2, 0, 0.7};
    const int entries[] = {3, 1, 4, 5};
    const QByteArray side = k.onhandSide;
    QByteArray sql = "INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, "
                     "MUD_UNIQUENUM, MUD_NAME, CUST_UNIQUENUM, CUST_NAME, ISSUEDATE, USER_UNIQUENUM, TICKET_ID, "
                     "TICKET_NO, MUDSTOCK_UNIQUENUM) VALUES (990001, '" + QByteArray(k.type).left(1) +
                     "P', 'F', 'F', 'F', 1, 11, 'PRAIRIE FLUIDS INC', 23, 'PEMBINA PETROLEUM', '2026-12-01', 1, "
                     "'ORDER 990001', 0, 11)";
    const auto line = [&](int entry, int prod, double qty) {
        return "\r\nINSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, PROD_UNIQUENUM, "
               "MUD_UNIQUENUM, " + side + ") VALUES (990001, " + QByteArray::number(entry) + ", 1, " +
               QByteArray::number(prod) + ", 11, " + QByteArray::number(qty, 'g', 17) + ")";
    };
    for (int i = 0; i < 4; ++i)
        sql += line(entries[i], p, pLines[i]);
    sql += line(2, q, 1.3);
    ASSERT_EQ(c.Exec(sql), "");

    // What one update per line leaves: the lines of P in entry order.
    const auto expected = [&](const std::vector<double>& start, double sign) {
        std::vector<double> v = start;
        for (int entry : {1, 3, 4, 5}) {
            const double qty = pLines[std::find(std::begin(entries), std::end(entries), entry) - std::begin(entries)];
            v[0] = v[0] + qty * k.onhandSign * sign;
            v[1] = v[1] + qty * sign;
        }
        return v;
    };
    ASSERT_EQ(c.Rows("SELECT STATUS FROM W_FINAL_POST(990001, '" + QByteArray(k.type) + "')").size(), 1u);
    ASSERT_EQ(c.Exec("COMMIT"), "");
    QByteArray valueAfter;
    EXPECT_EQ(Stock(p, other, &valueAfter), expected(p0, 1));
    EXPECT_EQ(Stock(q, other), (std::vector<double>{q0[0] + 1.3 * k.onhandSign, q0[1] + 1.3}));
    EXPECT_EQ(valueAfter, valueBefore);

    // Void takes back what the posting moved, line by line again.
    ASSERT_EQ(c.Rows("SELECT STATUS FROM W_VOID_TICKET(990001)").size(), 1u);
    ASSERT_EQ(c.Exec("COMMIT"), "");
    EXPECT_EQ(Stock(p, other), expected(expected(p0, 1), -1));
}

INSTANTIATE_TEST_SUITE_P(Families, StockMove,
                         ::testing::Values(StockCase{"Delivery", "DT", "CREDITQUANTITY", -1, "QTY_SOLD"},
                                           StockCase{"Credit", "CT", "DEBITQUANTITY", 1, "QTY_RETURNED"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
