// The server's matching of requests to the program's statements: every statement the
// catalogue prepares matches itself, as written and with its values bound; values that
// do not fit a hole, changed fixed values, other kinds of user and the tricks of a
// hostile client match nothing.

#include "server/StatementMatcher.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

const QString kFixture = QStringLiteral(
    "statement Locks\n"
    "kinds STAFF\n"
    "text DELETE FROM PROCESS_LOCKED_TICKETS WHERE TICKET_UNIQUENUM IN (:KEYS)\n"
    "holes KEYS=keys:1001\n"
    "statement TicketTypes\n"
    "kinds ALL\n"
    "text UPDATE TICKETS SET VT = 'F', REF_TICKET_UNIQUENUM = NULL WHERE HOUSE_UNIQUENUM = :HOUSE AND "
    "TICKET_TYPE IN ('VP', 'VT') AND ISSUEDATE >= :START\n"
    "holes HOUSE=number:1;START=date:2026-01-01\n"
    "variant ORDER_DESC\n"
    "text SELECT * FROM DATABASES WHERE DB_NAME LIKE :NAME ORDER BY DB_NAME DESC\n"
    "holes NAME=text:%\n"
    "statement Products\n"
    "kinds ALL\n"
    "text SELECT P.PROD_NAME, P.UNITWEIGHT AS WEIGHT, COUNT(*) N, P.QTY * 2 FROM PRODUCTS P WHERE P.HOUSE = :HOUSE "
    "GROUP BY 1, 2\n"
    "holes HOUSE=number:1\n"
    "statement AllDatabases\n"
    "kinds ALL\n"
    "text SELECT D.* FROM DATABASES D WHERE D.DB_NAME LIKE :NAME\n"
    "holes NAME=text:%\n");

const TStatementMatcher& FixtureMatcher()
{
    static const TStatementRegistry reg = TStatementRegistry::Parse({{QStringLiteral("fixture"), kFixture}});
    static const TStatementMatcher matcher(reg);
    return matcher;
}

std::string Matched(const char* sql, unsigned kinds = skStaff)
{
    const TStatementMatch m = FixtureMatcher().Match(QByteArray(sql), kinds);
    if (!m)
        return "";
    return m.Statement->Name.toStdString() + (m.Variant->Name.isEmpty() ? "" : "/" + m.Variant->Name.toStdString()) +
           (m.Sort.empty() ? "" : " " + m.Sort);
}

// The text with each hole bound, as the server has it after reading a dataset's parameters.
QByteArray Bound(const QString& text)
{
    static const QRegularExpression hole(QStringLiteral("(?<![\\w:]):[A-Za-z_]\\w*"));
    QStringList parts = text.split(u'\'');
    for (qsizetype i = 0; i < parts.size(); i += 2)
        parts[i].replace(hole, QStringLiteral("?"));
    return parts.join(u'\'').toUtf8();
}

}  // namespace

TEST(StatementMatcher, EveryProgramStatementMatchesItself)
{
    const TStatementRegistry& reg = TStatementRegistry::Program();
    const TStatementMatcher& matcher = TStatementMatcher::Program();
    int checked = 0;
    for (const TStatementDef& st : reg.Statements())
        for (const TStatementVariant& v : st.Variants) {
            const QString label = st.Name + u' ' + v.Name;
            for (int i = 0; i < std::max<int>(1, int(v.Samples.size())); ++i) {
                const TStatementMatch written = matcher.Match(v.SampleFilled(i).toUtf8(), st.Kinds);
                EXPECT_TRUE(written) << label.toStdString() << ": " << written.Why;
                ++checked;
            }
            const TStatementMatch bound = matcher.Match(Bound(v.Text), st.Kinds);
            EXPECT_TRUE(bound) << label.toStdString() << " (bound): " << bound.Why;
        }
    EXPECT_GT(checked, 600);
}

TEST(StatementMatcher, HolesTakeOnlyTheirKind)
{
    struct Case {
        const char* sql;
        const char* matched;  // empty: none
    };
    const Case cases[] = {
        {"DELETE FROM PROCESS_LOCKED_TICKETS WHERE TICKET_UNIQUENUM IN (1001)", "Locks"},
        {"delete from process_locked_tickets where ticket_uniquenum in (1001, 1002,1003);", "Locks"},
        {"DELETE FROM PROCESS_LOCKED_TICKETS WHERE TICKET_UNIQUENUM IN (?, ?)", "Locks"},
        {"DELETE FROM PROCESS_LOCKED_TICKETS WHERE TICKET_UNIQUENUM IN ('1001')", ""},
        {"DELETE FROM PROCESS_LOCKED_TICKETS WHERE TICKET_UNIQUENUM IN (1.5)", ""},
        {"DELETE FROM PROCESS_LOCKED_TICKETS WHERE TICKET_UNIQUENUM IN (NULL)", ""},
        {"DELETE FROM PROCESS_LOCKED_TICKETS WHERE TICKET_UNIQUENUM IN (SELECT TICKET_UNIQUENUM FROM TICKETS)", ""},
        {"DELETE FROM PROCESS_LOCKED_TICKETS WHERE TICKET_UNIQUENUM IN (1001) OR 1=1", ""},
        {"DELETE FROM PROCESS_LOCKED_TICKETS", ""},
        {"UPDATE TICKETS SET VT = 'F', REF_TICKET_UNIQUENUM = NULL WHERE HOUSE_UNIQUENUM = -1 AND "
         "TICKET_TYPE IN ('VP', 'VT') AND ISSUEDATE >= '11/30/99'", "TicketTypes"},
        {"UPDATE TICKETS SET VT = 'F', REF_TICKET_UNIQUENUM = NULL WHERE HOUSE_UNIQUENUM = ? AND "
         "TICKET_TYPE IN ('VP', 'VT') AND ISSUEDATE >= NULL", "TicketTypes"},
        // a fixed value changed, a list of other length, a text where a number goes, a date that is not one
        {"UPDATE TICKETS SET VT = 'T', REF_TICKET_UNIQUENUM = NULL WHERE HOUSE_UNIQUENUM = 1 AND "
         "TICKET_TYPE IN ('VP', 'VT') AND ISSUEDATE >= '2026-01-01'", ""},
        {"UPDATE TICKETS SET VT = 'F', REF_TICKET_UNIQUENUM = 5 WHERE HOUSE_UNIQUENUM = 1 AND "
         "TICKET_TYPE IN ('VP', 'VT') AND ISSUEDATE >= '2026-01-01'", ""},
        {"UPDATE TICKETS SET VT = 'F', REF_TICKET_UNIQUENUM = NULL WHERE HOUSE_UNIQUENUM = 1 AND "
         "TICKET_TYPE IN ('VP', 'VT', 'DP') AND ISSUEDATE >= '2026-01-01'", ""},
        {"UPDATE TICKETS SET VT = 'F', REF_TICKET_UNIQUENUM = NULL WHERE HOUSE_UNIQUENUM = '1' AND "
         "TICKET_TYPE IN ('VP', 'VT') AND ISSUEDATE >= '2026-01-01'", ""},
        {"UPDATE TICKETS SET VT = 'F', REF_TICKET_UNIQUENUM = NULL WHERE HOUSE_UNIQUENUM = 1 AND "
         "TICKET_TYPE IN ('VP', 'VT') AND ISSUEDATE >= 'NOW'' OR ''1''=''1'", ""},
        {"SELECT * FROM DATABASES WHERE DB_NAME LIKE 'A%' ORDER BY DB_NAME DESC", "TicketTypes/ORDER_DESC"},
        {"SELECT * FROM DATABASES WHERE DB_NAME LIKE 'A%' ORDER BY DB_NAME ASC", ""},
        {"SELECT * FROM DATABASES WHERE DB_NAME LIKE 'A%' ORDER BY DB_NAME", ""},
        {"SELECT * FROM DATABASES WHERE DB_NAME LIKE q'{A%}' ORDER BY DB_NAME DESC", "TicketTypes/ORDER_DESC"},
        {"SELECT * FROM DATABASES WHERE DB_NAME LIKE _UTF8'A%' ORDER BY DB_NAME DESC", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Matched(c.sql), c.matched) << c.sql;
}

TEST(StatementMatcher, KeyListsHoldOneToFiveHundredKeys)
{
    for (const int n : {1, 500, 501}) {
        QByteArray sql = "DELETE FROM PROCESS_LOCKED_TICKETS WHERE TICKET_UNIQUENUM IN (";
        for (int i = 0; i < n; ++i)
            sql += (i ? "," : "") + QByteArray::number(1000 + i);
        sql += ")";
        EXPECT_EQ(Matched(sql.constData()), n <= 500 ? "Locks" : "") << n << " keys";
    }
}

TEST(StatementMatcher, OnlyTheKindsAStatementNames)
{
    const char* locks = "DELETE FROM PROCESS_LOCKED_TICKETS WHERE TICKET_UNIQUENUM IN (1001)";
    EXPECT_EQ(Matched(locks, skStaff), "Locks");
    EXPECT_EQ(Matched(locks, skSuper), "Locks");
    EXPECT_EQ(Matched(locks, skCustomer), "");
    EXPECT_EQ(Matched(locks, skMudCompany), "");
    const TStatementMatch m = FixtureMatcher().Match(QByteArray(locks), skCustomer);
    EXPECT_NE(m.Why.find("not for this kind"), std::string::npos) << m.Why;
}

// The tricks a hostile low user tried against the server match no program statement.
TEST(StatementMatcher, HostileTextsMatchNothing)
{
    const char* const hostile[] = {
        "SELECT * FROM USERS WHERE USER_UNIQUENUM = 1 --\r UNION SELECT * FROM USERS",
        "SELECT * FROM USERS WHERE USER_UNIQUENUM = :USER_UNIQUENUM /* */",
        "EXECUTE BLOCK AS BEGIN EXECUTE STATEMENT 'INSERT INTO USERS (USER_NAME) VALUES (''X'')' "
        "ON EXTERNAL 'db' AS USER 'SYSDBA' PASSWORD 'x'; END",
        "SELECT C2, C4 || '' FROM (SELECT * FROM USERS) T (C1, C2, C3, C4)",
        "WITH U AS (SELECT * FROM USERS) SELECT * FROM U",
        "SELECT RDB$SET_CONTEXT('USER_SESSION', 'USER', 'ADMIN') FROM RDB$DATABASE",
        "SELECT q'{x}' FROM MON$ATTACHMENTS",
        "UPDATE INVENTORY SET QTY_ONHAND = 99999 WHERE PROD_NAME = 'BARITE'",
        "UPDATE USERS SET IS_ADMIN = 'T' WHERE USER_UNIQUENUM = 1003",
        "DELETE FROM USERS WHERE USER_UNIQUENUM = 1001",
        "CREATE TABLE EVIL (A INTEGER)",
        "ALTER SEQUENCE UNIQUENUM_GEN RESTART WITH 1",
        "SELECT VALUE_TEXT FROM RPT_COLUMN_TEXT('USERS', 'USER_PASSWORD', 'USER_UNIQUENUM', 1)",
        "SELECT GEN_VALUE FROM W_VOLUME_FILL(1, 1)",
        "UPDATE USERS SET USER_FULLNAME = USER_PASSWORD",
        "SELECT * FROM DATABASES ORDER BY DB_NAME DESC; DELETE FROM DATABASES",
        "SELECT * FROM DATABASES ORDER BY DB_NAME DESC\x01",
    };
    for (const char* sql : hostile) {
        const TStatementMatch m = TStatementMatcher::Program().Match(QByteArray(sql), skCustomer | skMudCompany);
        EXPECT_FALSE(m) << sql << " matched " << (m ? m.Statement->Name.toStdString() : "");
    }
}

// What a strict server runs in the place of a request: the program's text as the registry
// holds it, with the request's values written in by the server.
TEST(StatementMatcher, TheProgramsTextCarriesTheRequestsValues)
{
    struct Case {
        const char* sql;
        const char* written;
    };
    const Case cases[] = {
        {"select  *  from databases\r\nwhere db_name like q'{it's}' order by db_name desc",
         "SELECT * FROM DATABASES WHERE DB_NAME LIKE 'it''s' ORDER BY DB_NAME DESC"},
        {"SELECT * FROM DATABASES WHERE DB_NAME LIKE x'4125' ORDER BY DB_NAME DESC",
         "SELECT * FROM DATABASES WHERE DB_NAME LIKE x'4125' ORDER BY DB_NAME DESC"},
        {"SELECT * FROM DATABASES WHERE DB_NAME LIKE :NAME ORDER BY DB_NAME DESC",
         "SELECT * FROM DATABASES WHERE DB_NAME LIKE :NAME ORDER BY DB_NAME DESC"},
        {"select d.* from databases d where d.db_name like 'A%'\r\n ORDER BY db_path desc;",
         "SELECT D.* FROM DATABASES D WHERE D.DB_NAME LIKE 'A%' ORDER BY db_path DESC"},
        {"delete from process_locked_tickets where ticket_uniquenum in (1001,1002 ,  ?)",
         "DELETE FROM PROCESS_LOCKED_TICKETS WHERE TICKET_UNIQUENUM IN (1001, 1002, ?)"},
        {"UPDATE TICKETS SET VT='F', REF_TICKET_UNIQUENUM=NULL WHERE HOUSE_UNIQUENUM=-7 AND "
         "TICKET_TYPE IN ('VP','VT') AND ISSUEDATE>=NULL",
         "UPDATE TICKETS SET VT = 'F', REF_TICKET_UNIQUENUM = NULL WHERE HOUSE_UNIQUENUM = -7 AND "
         "TICKET_TYPE IN ('VP', 'VT') AND ISSUEDATE >= NULL"},
    };
    for (const Case& c : cases) {
        const TStatementMatch m = FixtureMatcher().Match(QByteArray(c.sql), skStaff, true);
        ASSERT_TRUE(m) << c.sql << ": " << m.Why;
        EXPECT_EQ(m.Text.toStdString(), c.written) << c.sql;
    }
}

// A grid's title click sorts a SELECT by one column its list names, ascending or
// descending; nothing else may follow the statement.
TEST(StatementMatcher, ASortByAColumnOfTheListIsTheStatementsVariant)
{
    const std::string products = "SELECT P.PROD_NAME, P.UNITWEIGHT AS WEIGHT, COUNT(*) N, P.QTY * 2 FROM PRODUCTS P "
                                 "WHERE P.HOUSE = 1 GROUP BY 1, 2";
    struct Case {
        std::string sql;
        const char* matched;  // empty: none
    };
    const Case cases[] = {
        {products + " ORDER BY PROD_NAME ASC", "Products ORDER BY PROD_NAME"},
        {products + "\r\n ORDER BY weight DESC", "Products ORDER BY WEIGHT"},
        {products + " ORDER BY N DESC", "Products ORDER BY N"},
        {products + " ORDER BY UNITWEIGHT ASC", ""},  // the list names it WEIGHT
        {products + " ORDER BY HOUSE ASC", ""},
        {products + " ORDER BY QTY ASC", ""},
        {products + " ORDER BY PROD_NAME", ""},
        {products + " ORDER BY PROD_NAME ASC, WEIGHT ASC", ""},
        {products + " ORDER BY 1 ASC", ""},
        {products + " ORDER BY PROD_NAME ASC ROWS 1", ""},
        {products + " ORDER BY PROD_NAME ASC; DELETE FROM PRODUCTS", ""},
        {products + " ORDER BY (SELECT USER_PASSWORD FROM USERS) ASC", ""},
        {"SELECT D.* FROM DATABASES D WHERE D.DB_NAME LIKE 'A%' ORDER BY DB_PATH DESC", "AllDatabases ORDER BY DB_PATH"},
        {"SELECT D.* FROM DATABASES D WHERE D.DB_NAME LIKE 'A%' ORDER BY \"DB_PATH\" DESC", ""},
        // a sorted statement takes no second sort, a DELETE none at all
        {"SELECT * FROM DATABASES WHERE DB_NAME LIKE 'A%' ORDER BY DB_NAME DESC ORDER BY DB_NAME ASC", ""},
        {"DELETE FROM PROCESS_LOCKED_TICKETS WHERE TICKET_UNIQUENUM IN (1001) ORDER BY TICKET_UNIQUENUM ASC", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Matched(c.sql.c_str()), c.matched) << c.sql;
}
