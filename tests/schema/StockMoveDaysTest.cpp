// The day and month sums of the stock rows (STOCK_MOVE_DAYS, STOCK_MOVE_MONTHS), the lines'
// own move days and their copies (STOCK_MOVE_LINES), the sites' month sums (SITE_MOVE_MONTHS)
// and the tickets' weights (TICKET_WEIGHTS), kept by the ticket and line triggers, against the
// lines after each way a ticket's stock effect changes: listed, reverted, posted, corrected,
// moved to another day or site, voided, unvoided, deleted and undeleted; after a server
// killed in the middle of a post; and as the rebuild makes them again.  And the sums of a
// period read from them as the lines give them.

#include "DemoDatabase.h"
#include "server/DataClient.h"
#include "support/StockMoveDays.h"
#include "support/TestServer.h"

#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class StockMoveDays : public DemoCopyTest {
protected:
    // The kept sums against the lines, then each line's move day against its ticket, the
    // lines' kept copies, the sites' sums, each ticket's kept weight against its lines and
    // each ticket's head against the ticket.
    std::vector<std::string> Disagreeing()
    {
        std::vector<std::string> out = Rows(kStockSumsDisagreeing);
        for (const char* check :
             {kLineDaysDisagreeing, kMoveLinesDisagreeing, kSiteSumsDisagreeing, kTicketWeightsDisagreeing,
              kTicketHeadsDisagreeing})
            for (const std::string& line : Rows(check))
                out.push_back(line);
        return out;
    }
    // A delivery order of warehouse 1 for mud company 10 with two lines (BARITE, GEL).
    void MakeOrder(int key)
    {
        const std::string k = std::to_string(key);
        Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, TICKET_ID, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, "
             "MUD_UNIQUENUM, ISSUEDATE) VALUES (" + k + ", 'DP', 'O" + k + "', 'F', 'F', 'F', 1, 10, '2026-11-12')");
        Exec("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, PROD_UNIQUENUM, "
             "CREDITALLOCATED, CREDITQUANTITY, WEIGHT) VALUES (" + k + ", 1, 1, 100, 5, 5, 0.1)");
        Exec("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, PROD_UNIQUENUM, "
             "CREDITALLOCATED, CREDITQUANTITY, WEIGHT) VALUES (" + k + ", 2, 1, 101, 3, 3, 0.2)");
    }
};

TEST_F(StockMoveDays, FollowTheLinesThroughEveryChangeOfATicketsStockEffect)
{
    ASSERT_GT(std::stoi(Scalar("SELECT COUNT(*) FROM STOCK_MOVE_DAYS")), 0) << "the demo's posted tickets";
    EXPECT_EQ(Disagreeing(), std::vector<std::string>{}) << "as created, posting days moved by the fixture";

    MakeOrder(7301001);
    const std::string day = "SELECT COALESCE(SUM(LINES), 0) || '/' || CAST(COALESCE(SUM(DTCREDIT), 0) AS INTEGER) FROM STOCK_MOVE_DAYS "
                            "WHERE PROD_UNIQUENUM = 100 AND MOVE_DATE = ";
    const std::string posted = Scalar(day + "CURRENT_DATE");
    const struct {
        const char* road;
        std::vector<std::string> statements;
    } roads[] = {
        {"listed", {"SELECT * FROM W_FINAL_POST(7301001, 'DL')"}},
        {"reverted to an order", {"UPDATE TICKETS SET TICKET_TYPE = 'DP', POSTED = 'F' WHERE TICKET_UNIQUENUM = 7301001"}},
        {"posted", {"SELECT * FROM W_FINAL_POST(7301001, 'DT')"}},
        {"posted again", {"SELECT * FROM W_FINAL_POST(7301001, 'DT')"}},
        {"a posted line corrected",
         {"UPDATE TICKETITEMS SET CREDITQUANTITY = 7 WHERE TICKET_UNIQUENUM = 7301001 AND TICKET_ENTRYNO = 1"}},
        {"a posted line's weight corrected, another's cleared",
         {"UPDATE TICKETITEMS SET WEIGHT = 0.7 WHERE TICKET_UNIQUENUM = 7301001 AND TICKET_ENTRYNO = 1",
          "UPDATE TICKETITEMS SET WEIGHT = NULL WHERE TICKET_UNIQUENUM = 7301001 AND TICKET_ENTRYNO = 2"}},
        {"a posted line renamed, given a tank and renumbered",
         {"UPDATE TICKETITEMS SET PROD_NAME = 'BARITE X', TANK_UNIQUENUM = 1, TANK_NAME = 'T9' "
          "WHERE TICKET_UNIQUENUM = 7301001 AND TICKET_ENTRYNO = 1",
          "UPDATE TICKETITEMS SET TICKET_ENTRYNO = 5 WHERE TICKET_UNIQUENUM = 7301001 AND TICKET_ENTRYNO = 1",
          "UPDATE TICKETITEMS SET TICKET_ENTRYNO = 1 WHERE TICKET_UNIQUENUM = 7301001 AND TICKET_ENTRYNO = 5"}},
        {"a posted line moved to another stock row",
         {"UPDATE TICKETITEMS SET PROD_UNIQUENUM = 102 WHERE TICKET_UNIQUENUM = 7301001 AND TICKET_ENTRYNO = 2"}},
        {"a line added to the posted ticket and another removed",
         {"INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, PROD_UNIQUENUM, "
          "CREDITQUANTITY, WEIGHT) VALUES (7301001, 3, 1, 101, 4, 0.3)",
          "DELETE FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 7301001 AND TICKET_ENTRYNO = 2"}},
        {"renumbered", {"UPDATE TICKETS SET TICKET_ID = 'R7301001' WHERE TICKET_UNIQUENUM = 7301001"}},
        {"its posting day changed",
         {"UPDATE TICKETS SET DATETIMECOMPLETED = '2026-10-03 10:00' WHERE TICKET_UNIQUENUM = 7301001"}},
        {"posting day cleared: it counts on its issue day",
         {"UPDATE TICKETS SET DATETIMECOMPLETED = NULL WHERE TICKET_UNIQUENUM = 7301001"}},
        {"voided", {"SELECT * FROM W_VOID_TICKET(7301001)"}},
        {"unvoided", {"UPDATE TICKETS SET VOID = 'F' WHERE TICKET_UNIQUENUM = 7301001"}},
        {"deleted", {"DELETE FROM TICKETS WHERE TICKET_UNIQUENUM = 7301001"}},
        {"undeleted",
         {"SELECT * FROM UNDELETE((SELECT MAX(AUDIT_UNIQUENUM) FROM TICKETSAUDIT WHERE TICKET_UNIQUENUM = 7301001))"}},
        {"a demo adjustment deleted", {"DELETE FROM TICKETS WHERE TICKET_UNIQUENUM = 1012"}},
        {"a line moved to another ticket",
         {"UPDATE TICKETITEMS SET TICKET_UNIQUENUM = 1011, TICKET_ENTRYNO = 901 WHERE TICKET_UNIQUENUM = 7301001 "
          "AND TICKET_ENTRYNO = 3"}},
    };
    for (const auto& r : roads) {
        for (const std::string& sql : r.statements)
            Exec(sql);
        EXPECT_EQ(Disagreeing(), std::vector<std::string>{}) << r.road;
        if (std::string(r.road) == "posted")
            EXPECT_NE(Scalar(day + "CURRENT_DATE"), posted) << "the post counts on its day";
    }
    EXPECT_EQ(Scalar("SELECT TICKET_TYPE || POSTED || VOID FROM TICKETS WHERE TICKET_UNIQUENUM = 7301001"), "DTTF");
    EXPECT_EQ(Scalar(day + "'2026-11-12'"), "1/7") << "the undeleted ticket on its issue day";
}

// The sites' month sums through the changes of a well-site ticket: its sites, day, type
// and lines, and the marks of a line the well-site report groups by.
TEST_F(StockMoveDays, SiteSumsFollowTheLinesThroughEveryChangeOfASiteTicket)
{
    ASSERT_EQ(Disagreeing(), std::vector<std::string>{}) << "as created";
    MakeOrder(7301003);
    Exec("UPDATE TICKETS SET SHIPTOSITE_UNIQUENUM = 201, SOLDTOSITE_UNIQUENUM = 202 WHERE TICKET_UNIQUENUM = 7301003");
    const std::string at201 = "SELECT COALESCE(SUM(LINES), 0) || '/' || COALESCE(SUM(QTY), 0) FROM SITE_MOVE_MONTHS "
                              "WHERE SITE_UNIQUENUM = 201 AND MONTH_START = ";
    const std::string before = Scalar(at201 + "'2026-11-01'");
    const struct {
        const char* road;
        const char* sql;
    } roads[] = {
        {"posted with its issue day", "UPDATE TICKETS SET TICKET_TYPE = 'DT', POSTED = 'T' WHERE TICKET_UNIQUENUM = 7301003"},
        {"a line corrected", "UPDATE TICKETITEMS SET CREDITQUANTITY = 7 WHERE TICKET_UNIQUENUM = 7301003 AND TICKET_ENTRYNO = 1"},
        {"a line marked dangerous and given a purchase name",
         "UPDATE TICKETITEMS SET DANGEROUSGOODS = 'T', PROD_NAME_PURCHASED = 'BARITE 40' WHERE TICKET_UNIQUENUM = 7301003 "
         "AND TICKET_ENTRYNO = 2"},
        {"a line moved to another stock row",
         "UPDATE TICKETITEMS SET PROD_UNIQUENUM = 102 WHERE TICKET_UNIQUENUM = 7301003 AND TICKET_ENTRYNO = 2"},
        {"shipped to another site", "UPDATE TICKETS SET SHIPTOSITE_UNIQUENUM = 202 WHERE TICKET_UNIQUENUM = 7301003"},
        {"no ship-to site: it counts at its sold-to site",
         "UPDATE TICKETS SET SHIPTOSITE_UNIQUENUM = NULL WHERE TICKET_UNIQUENUM = 7301003"},
        {"posted in another month", "UPDATE TICKETS SET DATETIMECOMPLETED = '2026-09-30 23:00' WHERE TICKET_UNIQUENUM = 7301003"},
        {"made a field transfer from 202 to 201",
         "UPDATE TICKETS SET TICKET_TYPE = 'FT', SHIPTOSITE_UNIQUENUM = 201 WHERE TICKET_UNIQUENUM = 7301003"},
        {"a transfer line filled on the debit side",
         "UPDATE TICKETITEMS SET DEBITQUANTITY = 2 WHERE TICKET_UNIQUENUM = 7301003 AND TICKET_ENTRYNO = 1"},
        {"made an adjustment, one line moving nothing",
         "UPDATE TICKETS SET TICKET_TYPE = 'AT' WHERE TICKET_UNIQUENUM = 7301003"},
        {"for another mud company", "UPDATE TICKETS SET MUD_UNIQUENUM = 11 WHERE TICKET_UNIQUENUM = 7301003"},
        {"voided", "UPDATE TICKETS SET VOID = 'T' WHERE TICKET_UNIQUENUM = 7301003"},
        {"unvoided", "UPDATE TICKETS SET VOID = 'F' WHERE TICKET_UNIQUENUM = 7301003"},
        {"a line removed", "DELETE FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 7301003 AND TICKET_ENTRYNO = 2"},
        {"deleted", "DELETE FROM TICKETS WHERE TICKET_UNIQUENUM = 7301003"},
    };
    for (const auto& r : roads) {
        Exec(r.sql);
        EXPECT_EQ(Disagreeing(), std::vector<std::string>{}) << r.road;
        if (std::string(r.road) == "posted with its issue day")
            EXPECT_NE(Scalar(at201 + "'2026-11-01'"), before) << "the post counts at its site";
    }
    EXPECT_EQ(Scalar(at201 + "'2026-11-01'"), before);
}

TEST_F(StockMoveDays, TheRebuildMakesTheSumsAgainFromTheLines)
{
    Exec("DELETE FROM STOCK_MOVE_DAYS WHERE PROD_UNIQUENUM = 100");
    Exec("UPDATE STOCK_MOVE_DAYS SET DTCREDIT = DTCREDIT + 1000, LINES = LINES + 1 WHERE PROD_UNIQUENUM = 101");
    Exec("INSERT INTO STOCK_MOVE_DAYS (PROD_UNIQUENUM, MOVE_DATE, LINES, MRDEBIT, STCREDIT, CTDEBIT, DTCREDIT, ATDEBIT) "
         "VALUES (102, '1999-01-01', 1, 5, 0, 0, 0, 0)");
    Exec("DELETE FROM STOCK_MOVE_MONTHS WHERE PROD_UNIQUENUM = 103");
    Exec("UPDATE STOCK_MOVE_MONTHS SET MRDEBIT = MRDEBIT + 2 WHERE PROD_UNIQUENUM = 104");
    ASSERT_GE(Disagreeing().size(), 4u);
    Exec("EXECUTE PROCEDURE W_STOCK_MOVE_DAYS_REBUILD");
    EXPECT_EQ(Disagreeing(), std::vector<std::string>{});
}

// A period's sums read from the kept rows (whole months from the month sums, the cut ends
// from the day sums) are what the lines of the period add up to, for periods cut anywhere.
TEST_F(StockMoveDays, APeriodsSumsAreWhatItsLinesAddUpTo)
{
    // Lines spread over three months on one stock row, so every kind of cut holds some.
    int key = 7301100;
    for (const char* done : {"2026-08-01 09:00", "2026-08-17 09:00", "2026-08-31 09:00", "2026-09-01 09:00",
                             "2026-09-15 09:00", "2026-09-30 09:00", "2026-10-01 09:00", "2026-10-20 09:00"}) {
        const std::string k = std::to_string(++key);
        Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, TICKET_ID, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, "
             "MUD_UNIQUENUM, ISSUEDATE, DATETIMECOMPLETED) VALUES (" + k + ", 'DT', 'S" + k +
             "', 'T', 'T', 'F', 1, 10, '2026-07-01', '" + done + "')");
        Exec("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, HOUSE_UNIQUENUM, PROD_UNIQUENUM, "
             "CREDITQUANTITY) VALUES (" + k + ", 1, 1, 100, " + std::to_string(key % 97) + ")");
    }
    ASSERT_EQ(Disagreeing(), std::vector<std::string>{});
    const char* periods[][2] = {
        {"NULL", "NULL"},           {"NULL", "'2026-08-31'"},         {"NULL", "'2026-09-14'"},
        {"'2026-08-01'", "'2026-10-31'"}, {"'2026-08-02'", "'2026-09-30'"}, {"'2026-08-17'", "'2026-10-01'"},
        {"'2026-09-01'", "'2026-09-30'"}, {"'2026-09-02'", "'2026-09-29'"}, {"'2026-09-15'", "'2026-09-15'"},
        {"'2026-07-31'", "'2026-11-01'"}, {"'2026-09-16'", "'2026-09-14'"}, {"'2026-10-01'", "NULL"},
        {"'2026-08-31'", "'2026-09-01'"}, {"'2025-12-15'", "'2026-10-19'"},
    };
    for (const auto& p : periods) {
        const std::string from = p[0], to = p[1];
        const std::string range = "(" + from + " IS NULL OR M.MOVE_DATE >= " + from + ") AND (" + to +
                                  " IS NULL OR M.MOVE_DATE <= " + to + ")";
        const std::string lines =
            Scalar("SELECT COUNT(*) || '/' || COALESCE(SUM(M.QTY), 0) || '/' || COALESCE(SUM(M.DTCREDIT), 0) || '/' || "
                   "COALESCE(SUM(M.MRDEBIT), 0) FROM RPT_STOCK_MOVES(100) M WHERE " + range);
        const std::string kept = Scalar("SELECT LINES || '/' || QTY || '/' || DTCREDIT || '/' || MRDEBIT "
                                        "FROM RPT_STOCK_SUMS(100, " + from + ", " + to + ")");
        EXPECT_EQ(kept, lines) << from << " .. " << to;
    }
    EXPECT_EQ(Scalar("SELECT QTY_ONHAND FROM RPT_STOCK_ON(100, '2026-09-14')"),
              Scalar("SELECT COALESCE(I.QTY_INITIAL, 0) + (SELECT COALESCE(SUM(M.QTY), 0) FROM RPT_STOCK_MOVES(100) M "
                     "WHERE M.MOVE_DATE <= '2026-09-14') FROM INVENTORY I WHERE I.PROD_UNIQUENUM = 100"));
}

// The server is killed while a post's transaction is open (its stock already moved,
// a long statement after it): after the restart neither the post nor its day sums stay.
TEST_F(StockMoveDays, AServerKilledMidPostLeavesTheSumsWithTheLines)
{
    MakeOrder(7301002);
    const std::string before = Scalar("SELECT LIST(PROD_UNIQUENUM || ':' || MOVE_DATE || ':' || LINES || ':' || "
                                       "DTCREDIT) FROM (SELECT * FROM STOCK_MOVE_DAYS ORDER BY 1, 2)");
    att.reset();  // the server gets the database to itself
    {
        TestServer server(TestServer::Options{{}, false, QString::fromStdString(params.database)});
        ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
        DataClient poster, watcher;
        ASSERT_TRUE(poster.Connect(server.Port()));
        ASSERT_TRUE(watcher.Connect(server.Port()));
        ASSERT_FALSE(poster.LogIn("ADMIN", "ADMIN").isEmpty());
        ASSERT_FALSE(watcher.LogIn("ADMIN", "ADMIN").isEmpty());
        TThinStringLine post = DataClient::ApplyMessage(
            {{"UPDATE TICKETS SET TICKET_TYPE = 'DT', POSTED = 'T', DATETIMECOMPLETED = CURRENT_TIMESTAMP "
              "WHERE TICKET_UNIQUENUM = 7301002", {}},
             {"EXECUTE BLOCK AS DECLARE I BIGINT = 0; BEGIN WHILE (I < 100000000000) DO I = I + 1; END", {}}});
        poster.Send(post);
        // The long statement runs only once the post before it in the transaction has.
        QDeadlineTimer deadline(120000);
        auto looping = [&] {
            const auto rows = watcher.Rows("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 "
                                           "AND MON$SQL_TEXT CONTAINING 'WHILE (I <'");
            return !rows.empty() && !rows[0].empty() && rows[0][0].text == "1";
        };
        while (!looping() && !deadline.hasExpired())
            QThread::msleep(20);
        ASSERT_FALSE(deadline.hasExpired()) << "the post never reached its long statement";
        server.Kill();
    }
    att = FbAttachment::Open(params);
    EXPECT_EQ(Scalar("SELECT TICKET_TYPE || POSTED FROM TICKETS WHERE TICKET_UNIQUENUM = 7301002"), "DPF");
    EXPECT_EQ(Scalar("SELECT LIST(PROD_UNIQUENUM || ':' || MOVE_DATE || ':' || LINES || ':' || DTCREDIT) "
                     "FROM (SELECT * FROM STOCK_MOVE_DAYS ORDER BY 1, 2)"),
              before);
    EXPECT_EQ(Disagreeing(), std::vector<std::string>{});
}

}  // namespace
