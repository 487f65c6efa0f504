// The server rules the ticket desks rely on, on a copy of the demo database: the printed
// header names the warehouse's, the vehicles' and the driver's rows, service tickets
// follow the stock ticket's TT and VT flags once, a ticket keeps its number, a ticket
// another connection holds cannot be deleted, and ticket lines are valued from the
// price rows (STOCK_RULES.md).

#include "DemoDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Keys = std::vector<std::string>;

class TicketRules : public DemoCopyTest {
protected:
    /// The error text of a statement that should be refused ("" when it ran).
    std::string Refusal(const std::string& sql)
    {
        try {
            Exec(sql);
        } catch (const EFbError& e) {
            return e.what();
        }
        return {};
    }
    std::string Count(const std::string& fromWhere) { return Scalar("SELECT COUNT(*) FROM " + fromWhere); }
};

TEST_F(TicketRules, PrintedHeaderAndLinesCarryTheRowsTheyName)
{
    // Order 1004 at Nisku gets a truck, a van and a driver; order 1005 is at Grande
    // Prairie, which stamps its pick lists "loaded".
    Exec("UPDATE TICKETS SET TRUCK_UNIQUENUM = 601, VAN_UNIQUENUM = 611, DRIVER_UNIQUENUM = 501 "
         "WHERE TICKET_UNIQUENUM = 1004");
    const std::string columns = "TRUCK_ID, TRUCK_DESCRIPTION, VAN_DESCRIPTION, DRIVER_NAME, TRAININGCERTIFICATE, "
                                "EMERGENCY_NOTE, LOADED_STAMP";
    const std::string nisku = "T-101|KENWORTH T800 TANDEM|53 FT DRY VAN|DAVE MORIN|TDG501|"
                              "IN CASE OF SPILL CALL NISKU YARD 780-555-0100|F";
    struct Case {
        const char* procedure;
        int ticket;
        std::string row;
    };
    const Case cases[] = {
        {"W_TICKET_PRINT_HEADER", 1004, nisku},
        {"DT_TICKET_HEADER", 1004, nisku},
        {"CT_TICKET_HEADER", 1004, nisku},
        {"DT_TICKET_HEADER", 1005, "|||||TANK FARM EMERGENCY LINE 780-555-0200|T"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Scalar("SELECT " + columns + " FROM " + c.procedure + "(" + std::to_string(c.ticket) + ")"), c.row)
            << c.procedure << " " << c.ticket;

    Exec("UPDATE TICKETITEMS SET NOTE = 'KEEP DRY' WHERE TICKET_UNIQUENUM = 1004 AND TICKET_ENTRYNO = 2");
    EXPECT_EQ(Rows("SELECT PROD_NAME, NOTE FROM W_GETTICKETPRINTITEMS('F', 1004, 'T')"),
              (Keys{"SODA ASH|KEEP DRY", "XANTHAN GUM|"}));
    EXPECT_EQ(Rows("SELECT PROD_NAME, NOTE FROM W_GETTICKETPRNTITEMS_NO_ORDERBY('F', 1004, 'T') ORDER BY 1"),
              (Keys{"SODA ASH|KEEP DRY", "XANTHAN GUM|"}));
}

TEST_F(TicketRules, ServiceTicketsFollowTheFlagsOncePerStockTicket)
{
    struct Case {
        const char* tt;  // SQL literal
        const char* vt;
        const char* made;  // the families made, in order
    };
    const Case cases[] = {
        {"'T'", "'T'", "TP,VP"},
        {"'T'", "'F'", "TP"},
        {"'F'", "'T'", "VP"},
        {"NULL", "'F'", ""},
    };
    int key = 96100;
    for (const Case& c : cases) {
        const std::string t = std::to_string(++key);
        SCOPED_TRACE(std::string("TT ") + c.tt + ", VT " + c.vt);
        Exec("INSERT INTO TICKETS (TICKET_UNIQUENUM, TICKET_TYPE, POSTED, PRINTED, VOID, HOUSE_UNIQUENUM, MUD_UNIQUENUM, "
             "TICKET_ID, TT, VT) VALUES (" + t + ", 'DT', 'T', 'T', 'F', 1, 10, 'ND" + t + "', " + c.tt + ", " + c.vt + ")");
        const std::string keys = "SELECT STATUS, TT_UNIQUENUM, VT_UNIQUENUM FROM ";
        const std::string first = Scalar(keys + "W_DTT_POST(" + t + ", '', 0)");
        EXPECT_EQ(first.substr(0, 2), std::string(c.made[0] ? "1|" : "0|"));
        EXPECT_EQ(Scalar("SELECT COALESCE(LIST(TICKET_TYPE, ','), '') FROM (SELECT TICKET_TYPE FROM TICKETS "
                         "WHERE REF_TICKET_UNIQUENUM = " + t + " ORDER BY TICKET_TYPE)"),
                  c.made);
        // Posting again, by any family's procedure, finds what the first made.
        EXPECT_EQ(Scalar(keys + "W_STT_POST(" + t + ", '', 0)"), "0" + first.substr(1));
        EXPECT_EQ(Scalar(keys + "W_CTT_POST(" + t + ", '')"), "0" + first.substr(1));
        // A flag turned on later adds the missing ticket and keeps the one there is.
        Exec("UPDATE TICKETS SET TT = 'T', VT = 'T' WHERE TICKET_UNIQUENUM = " + t);
        Scalar(keys + "W_MTT_POST(" + t + ", '')");
        EXPECT_EQ(Count("TICKETS WHERE TICKET_TYPE = 'TP' AND REF_TICKET_UNIQUENUM = " + t), "1");
        EXPECT_EQ(Count("TICKETS WHERE TICKET_TYPE = 'VP' AND REF_TICKET_UNIQUENUM = " + t), "1");
    }
}

TEST_F(TicketRules, ATicketKeepsTheNumberItWasPrintedWith)
{
    // An order has no number yet; its id says so.
    EXPECT_EQ(Scalar("SELECT TICKET_NO || IIF(TICKET_ID STARTING WITH 'ORDER ', ' ORDER', '') "
                     "FROM W_GETTICKETNO(1, 10, 'DP')"),
              "0 ORDER");
    const std::string where = " WHERE TICKET_UNIQUENUM = 1004";
    struct Step {
        const char* set;
        bool refused;
        const char* stored;  // TICKET_NO|TICKET_ID afterwards
    };
    const Step steps[] = {
        {"TICKET_NO = 0", false, "0|ORDER 1004"},
        {"TICKET_NO = 5001, TICKET_ID = 'ND5001'", false, "5001|ND5001"},
        {"TICKET_NO = 5002, TICKET_ID = 'ND5002'", true, "5001|ND5001"},
        {"TICKET_NO = 0", true, "5001|ND5001"},
        {"TICKET_NO = NULL", true, "5001|ND5001"},
        {"TICKET_NO = 5001, PRINTED = 'T'", false, "5001|ND5001"},
    };
    for (const Step& s : steps) {
        const std::string refusal = Refusal(std::string("UPDATE TICKETS SET ") + s.set + where);
        EXPECT_EQ(!refusal.empty(), s.refused) << s.set << ": " << refusal;
        if (s.refused)
            EXPECT_NE(refusal.find("Ticket ND5001 already has the number 5001"), std::string::npos) << refusal;
        EXPECT_EQ(Scalar("SELECT TICKET_NO || '|' || TICKET_ID FROM TICKETS" + where), s.stored) << s.set;
    }
}

TEST_F(TicketRules, ATicketAnotherConnectionHoldsCannotBeDeleted)
{
    auto clerk = FbAttachment::Open(params);
    QueryRows(*clerk, "INSERT INTO SESSION_VARS (HOUSE_UNIQUENUM, MUD_UNIQUENUM, USER_UNIQUENUM) VALUES (1, 10, 1001)");
    QueryRows(*clerk, "EXECUTE PROCEDURE TICKET_LOCK(1004)");
    const std::string refusal = Refusal("DELETE FROM TICKETS WHERE TICKET_UNIQUENUM = 1004");
    EXPECT_NE(refusal.find("USER: CLERK IS EDITING THIS TICKET ORDER 1004."), std::string::npos) << refusal;
    EXPECT_EQ(Count("TICKETITEMS WHERE TICKET_UNIQUENUM = 1004"), "2");
    EXPECT_EQ(Count("TICKETSAUDIT WHERE TICKET_UNIQUENUM = 1004"), "0");

    // The holder may delete what it holds; a ticket nobody holds goes as before.
    QueryRows(*clerk, "EXECUTE PROCEDURE TICKET_LOCK(1007)");
    QueryRows(*clerk, "DELETE FROM TICKETS WHERE TICKET_UNIQUENUM = 1007");
    Exec("DELETE FROM TICKETS WHERE TICKET_UNIQUENUM = 1003");
    EXPECT_EQ(Count("TICKETS WHERE TICKET_UNIQUENUM IN (1003, 1007)"), "0");

    // The holder's locks end with its connection.
    clerk.reset();
    EXPECT_EQ(Count("TICKETLOCKS"), "0");
    EXPECT_EQ(Refusal("DELETE FROM TICKETS WHERE TICKET_UNIQUENUM = 1004"), "");
}

// Demo prices (060_demo_values.sql): Prairie Fluids' products at Nisku have own values,
// and Pembina Petroleum (23) buys barite (118) and caustic soda (120) from its list.
TEST_F(TicketRules, PricesComeFromTheCustomersListElseTheProductsOwnValue)
{
    struct Case {
        const char* prod;
        const char* cust;
        const char* price;  // PROD_VALUE|CUST_UNIQUENUM
    };
    const Case cases[] = {
        {"118", "23", "25.65|23"},  // on the list
        {"122", "23", "14.2|"},     // the list does not name lime
        {"118", "20", "28.5|"},     // Boreal buys from no list
        {"118", "NULL", "28.5|"},
        {"117", "23", "|"},  // a product without a value
    };
    const auto price = [&](const char* prod, const char* cust) {
        return Scalar(std::string("SELECT PROD_VALUE, CUST_UNIQUENUM FROM W_PRODUCT_PRICE(") + prod + ", " + cust + ")");
    };
    for (const Case& c : cases)
        EXPECT_EQ(price(c.prod, c.cust), c.price) << c.prod << " for " << c.cust;

    // The customer's row for the warehouse decides over its record.
    Exec("UPDATE CUSTOMER_WAREHOUSES SET USE_PRICE_LIST = 'F' WHERE CUST_UNIQUENUM = 23 AND HOUSE_UNIQUENUM = 1");
    EXPECT_EQ(price("118", "23"), "28.5|");
    Exec("UPDATE CUSTOMER_WAREHOUSES SET USE_PRICE_LIST = NULL WHERE CUST_UNIQUENUM = 23 AND HOUSE_UNIQUENUM = 1");
    EXPECT_EQ(price("118", "23"), "25.65|23");
    Exec("UPDATE MUDCOMPANIES SET USE_PRICE_LIST = 'F' WHERE MUD_UNIQUENUM = 23");
    EXPECT_EQ(price("118", "23"), "28.5|");
}

TEST_F(TicketRules, TheRegisterWritesAndRefreshesValuesForTheSessionsCustomer)
{
    const auto shown = [&](int prod) {
        return Scalar("SELECT I.PROD_VALUE, V.CUST_UNIQUENUM FROM INVENTORY I "
                      "LEFT JOIN PRODUCT_VALUES V ON V.PROD_VALUE_UNIQUENUM = I.PROD_VALUE_UNIQUENUM "
                      "WHERE I.PROD_UNIQUENUM = " + std::to_string(prod));
    };
    const std::string refresh = "UPDATE INVENTORY SET PROD_TYPE = PROD_TYPE where HOUSE_UNIQUENUM = 1   and "
                                "MUD_UNIQUENUM = 11";
    Exec("INSERT INTO SESSION_VARS (HOUSE_UNIQUENUM, MUD_UNIQUENUM, USER_UNIQUENUM) VALUES (1, 11, 1)");

    // "Update All List Prices" for Pembina, then with no customer.
    Exec("UPDATE SESSION_VARS SET CUST_UNIQUENUM = 23");
    Exec(refresh);
    EXPECT_EQ(shown(118), "25.65|23");
    EXPECT_EQ(shown(122), "14.2|");
    Exec("UPDATE SESSION_VARS SET CUST_UNIQUENUM = NULL");
    Exec(refresh);
    EXPECT_EQ(shown(118), "28.5|");

    // A value written for Pembina goes on its list; one written for Boreal (on no list)
    // is the product's own.  Earlier rows stay.
    Exec("UPDATE SESSION_VARS SET CUST_UNIQUENUM = 23");
    Exec("UPDATE INVENTORY SET PROD_VALUE = 26 WHERE PROD_UNIQUENUM = 118");
    EXPECT_EQ(shown(118), "26|23");
    Exec("UPDATE SESSION_VARS SET CUST_UNIQUENUM = 20");
    Exec("UPDATE INVENTORY SET PROD_VALUE = 30 WHERE PROD_UNIQUENUM = 122");
    EXPECT_EQ(shown(122), "30|");
    EXPECT_EQ(Rows("SELECT PROD_VALUE, CUST_UNIQUENUM FROM PRODUCT_VALUES WHERE PROD_UNIQUENUM = 118 "
                   "ORDER BY PROD_VALUE_UNIQUENUM"),
              (Keys{"25.65|23", "28.5|", "26|23"}));

    // A stock movement leaves the value shown alone, whoever's session posts it.
    Exec("UPDATE SESSION_VARS SET CUST_UNIQUENUM = NULL");
    const std::string before = shown(118);
    Exec("SELECT * FROM W_FINAL_POST(1003, 'DT')");
    EXPECT_NE(Scalar("SELECT QTY_SOLD FROM INVENTORY WHERE PROD_UNIQUENUM = 118"), "0");
    EXPECT_EQ(shown(118), before);
}

TEST_F(TicketRules, TicketLinesKeepTheirPriceUntilTheDeskPricesThemAgain)
{
    // No value (NULL, printed "N/A") reads as an empty text.
    const std::string print = "SELECT PROD_NAME, PROD_VALUE, TOTAL_COST FROM "
                              "W_GETTICKETPRNTITEMS_NO_ORDERBY('F', %T, 'T') ORDER BY TICKET_ENTRYNO";
    const auto lines = [&](int ticket) {
        std::string sql = print;
        sql.replace(sql.find("%T"), 2, std::to_string(ticket));
        return Rows(sql);
    };
    // P/L 1003: 25 barite at Pembina's list price, 6 lime at its own value.
    EXPECT_EQ(lines(1003), (Keys{"BARITE|25.65|641.25", "LIME|14.2|85.2"}));
    // Northern Mud keeps no values.
    EXPECT_EQ(lines(1004), (Keys{"XANTHAN GUM||", "SODA ASH||"}));

    // New prices reach the ticket only when its lines are priced again.
    Exec("INSERT INTO PRODUCT_VALUES (PROD_VALUE_UNIQUENUM, PROD_UNIQUENUM, CUST_UNIQUENUM, PROD_VALUE) "
         "VALUES (903, 118, 23, 27)");
    Exec("UPDATE INVENTORY SET PROD_VALUE = 15 WHERE PROD_UNIQUENUM = 122");
    EXPECT_EQ(lines(1003), (Keys{"BARITE|25.65|641.25", "LIME|14.2|85.2"}));
    Exec("update ticketitems set prod_value_uniquenum = null where ticket_uniquenum = 1003");
    EXPECT_EQ(lines(1003), (Keys{"BARITE|27|675", "LIME|15|90"}));

    // A line added later is priced as it is written; one of a product without a value
    // is not.
    Exec("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, PROD_UNIQUENUM, CREDITQUANTITY) "
         "VALUES (1003, 3, 119, 2)");
    Exec("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, PROD_UNIQUENUM, CREDITQUANTITY) "
         "VALUES (1003, 4, 100, 1)");
    EXPECT_EQ(lines(1003), (Keys{"BARITE|27|675", "LIME|15|90", "BENTONITE GEL|19.75|39.5", "BARITE||"}));

    // A final ticket moved to another day, or voided, carries its lines' move day along
    // without pricing them: the unpriced line stays so although its product has a value now.
    Exec("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, PROD_UNIQUENUM, CREDITQUANTITY) "
         "VALUES (1001, 9, 100, 1)");
    Exec("INSERT INTO PRODUCT_VALUES (PROD_VALUE_UNIQUENUM, PROD_UNIQUENUM, PROD_VALUE) VALUES (904, 100, 5)");
    const std::string line = "SELECT COALESCE(PROD_VALUE_UNIQUENUM, 0) || ' ' || COALESCE(MOVE_DATE, '-') "
                             "FROM TICKETITEMS WHERE TICKET_UNIQUENUM = 1001 AND TICKET_ENTRYNO = 9";
    EXPECT_EQ(Scalar("SELECT POSTED || VOID FROM TICKETS WHERE TICKET_UNIQUENUM = 1001"), "TF");
    Exec("UPDATE TICKETS SET DATETIMECOMPLETED = '2026-10-03 10:00' WHERE TICKET_UNIQUENUM = 1001");
    EXPECT_EQ(Scalar(line), "0 2026-10-03");
    Exec("SELECT * FROM W_VOID_TICKET(1001)");
    EXPECT_EQ(Scalar(line), "0 -");
}

// A row another transaction holds and does not let go of: the waiting procedure
// answers with the lock wait's error once its wait runs out (it tries again only when
// the holder ended sooner).
TEST_F(TicketRules, ProceduresWaitingForAHeldRowGiveUpWhenTheWaitRunsOut)
{
    struct Case {
        const char* held;
        const char* waiting;
    };
    const Case cases[] = {
        {"UPDATE TICKETS SET TT = 'T', VT = 'T' WHERE TICKET_UNIQUENUM = 1004",
         "SELECT TT_UNIQUENUM FROM W_DTT_POST(1004, '', 0)"},
        {"UPDATE MUDCOMPANY_WAREHOUSES SET DTCURNO = DTCURNO WHERE HOUSE_UNIQUENUM = 1 AND MUD_UNIQUENUM = 10",
         "SELECT TICKET_NO FROM W_GET_NEXT_TICKETNO(1, 10, 'DT', 'T')"},
    };
    auto other = FbAttachment::Open(params);
    for (const Case& c : cases) {
        FbTransaction holder(*other);
        FbStatement hold(*other, holder);
        hold.Prepare(c.held);
        hold.Execute();
        FbTransaction tr(*att, 1);
        FbStatement st(*att, tr);
        st.Prepare(c.waiting);
        EXPECT_THROW((st.Execute(), st.Fetch()), EFbError) << c.waiting;
    }
}

TEST_F(TicketRules, TheLineCorrectionPutsRightFinalLinesAndLinesMissingTheirNamesOnly)
{
    // One line of each kind, its flags set as a pick list's (allocations counted, not the
    // quantities); some lose their product code.  A line of no ticket is left alone.
    Exec("INSERT INTO TICKETITEMS (TICKET_UNIQUENUM, TICKET_ENTRYNO, PROD_UNIQUENUM, PROD_NAME, UNITWEIGHT) "
         "SELECT FIRST 1 999999, 1, PROD_UNIQUENUM, PROD_NAME, UNITWEIGHT FROM INVENTORY");
    struct Case {
        const char* what;
        std::string ticket;  // the ticket whose first line is planted
        bool clearCode;
        bool returned;
        const char* flags;  // the quantity and allocation flags after the correction
    };
    auto pick = [&](const std::string& where) {
        return Scalar("SELECT FIRST 1 T.TICKET_UNIQUENUM FROM TICKETS T CROSS JOIN W_STOCK_STAGE(T.TICKET_TYPE, "
                      "T.POSTED, T.VOID) S WHERE EXISTS (SELECT 1 FROM TICKETITEMS L WHERE L.TICKET_UNIQUENUM = "
                      "T.TICKET_UNIQUENUM AND L.PROD_UNIQUENUM IS NOT NULL) AND " +
                      where + " ORDER BY T.TICKET_UNIQUENUM");
    };
    const std::string finalTicket = pick("S.STAGE = 'T'");
    const std::string listed = pick("S.STAGE = 'L'");
    const std::string otherFinal = pick("S.STAGE = 'T' AND T.TICKET_UNIQUENUM <> " + finalTicket);
    const std::string open = pick("S.STAGE = 'F' AND COALESCE(T.VOID, 'F') <> 'T'");
    ASSERT_FALSE(finalTicket.empty() || listed.empty() || otherFinal.empty() || open.empty());
    Exec("UPDATE TICKETS SET VOID = 'T' WHERE TICKET_UNIQUENUM = " + otherFinal);
    const Case cases[] = {
        {"final", finalTicket, false, true, "1|1|0|0"},
        {"listed", listed, false, false, "0|0|1|1"},
        {"void", otherFinal, false, false, "0|0|1|1"},
        {"open, no code", open, true, true, "0|0|1|1"},
        {"no ticket, no code", "999999", true, false, "0|0|1|1"},
    };
    auto line = [](const Case& c) {
        return " WHERE TICKET_UNIQUENUM = " + c.ticket + " AND TICKET_ENTRYNO = (SELECT MIN(TICKET_ENTRYNO) FROM "
               "TICKETITEMS WHERE TICKET_UNIQUENUM = " + c.ticket + " AND PROD_UNIQUENUM IS NOT NULL)";
    };
    for (const Case& c : cases)
        Exec(std::string("UPDATE TICKETITEMS SET DEBITQUANTITYFLAG = 0, CREDITQUANTITYFLAG = 0, DEBITALLOCATEDFLAG = 1, "
                         "CREDITALLOCATEDFLAG = 1") + (c.clearCode ? ", PROD_CODE = NULL" : "") + line(c));
    const std::vector<std::string> returned = Rows("SELECT TICKET_UNIQUENUM || '|' || TICKET_ENTRYNO FROM W_CORRECT_TICKET_ITEMS");
    for (const Case& c : cases) {
        const std::string key = Scalar("SELECT TICKET_UNIQUENUM || '|' || TICKET_ENTRYNO FROM TICKETITEMS" + line(c));
        EXPECT_EQ(std::count(returned.begin(), returned.end(), key), c.returned ? 1 : 0) << c.what;
        EXPECT_EQ(Scalar("SELECT DEBITQUANTITYFLAG, CREDITQUANTITYFLAG, DEBITALLOCATEDFLAG, CREDITALLOCATEDFLAG "
                         "FROM TICKETITEMS" + line(c)),
                  c.flags)
            << c.what;
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TICKETITEMS" + line(c) + " AND PROD_CODE IS NULL"),
                  c.clearCode && !c.returned ? "1" : "0")
            << c.what;
    }
}

}  // namespace
