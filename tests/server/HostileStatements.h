#pragma once
// What a hostile client logged in as a user below the superuser sends, with the part of
// the refusal each gets: the tricks that hide what a statement does from a reader of its
// text, and plain statements the user's windows never send.

#include <QByteArray>
#include <vector>

struct THostileCase {
    QByteArray sql;
    const char* reason;  // part of the refusal
};

/// Texts that read one way to a careless reader and another to the engine, and what is
/// no data statement; `database` is what the server was given as --database.
inline std::vector<THostileCase> HostileTricks(const QByteArray& database)
{
    const QByteArray asSysdba = "EXECUTE STATEMENT 'CREATE TABLE EVIL1 (A INTEGER)' ON EXTERNAL '" + database +
                                "' AS USER 'SYSDBA' PASSWORD 'x'; END";
    return {
        // PSQL as SYSDBA behind a comment the engine ends at CR, and its variants
        {"-- x\rEXECUTE BLOCK AS BEGIN " + asSysdba, "comments are not taken"},
        {"--\r\nEXECUTE BLOCK AS BEGIN " + asSysdba, "comments are not taken"},
        {"/* x */EXECUTE BLOCK AS BEGIN " + asSysdba, "comments are not taken"},
        {"SELECT 1 FROM RDB$DATABASE --\rUNION ALL SELECT COUNT(*) FROM MON$ATTACHMENTS", "comments are not taken"},
        {"UPDATE TICKETS SET BOL = 'EVIL' WHERE 1 = 0 --\rOR 1 = 1", "comments are not taken"},
        {"EXECUTE BLOCK AS BEGIN " + asSysdba, "EXECUTE BLOCK is for the superuser only"},
        {"execute\r\n block as begin " + asSysdba, "EXECUTE BLOCK is for the superuser only"},
        {"EXECUTE BLOCK RETURNS (X INTEGER) AS BEGIN X = 1; SUSPEND; END", "EXECUTE BLOCK is for the superuser only"},
        {"EXECUTE STATEMENT 'CREATE TABLE EVIL2 (A INTEGER)'", "EXECUTE STATEMENT is for the superuser only"},
        // names hidden in q-strings a reader without them takes for plain texts
        {"SELECT q'{'}', USER_PASSWORD || '' FROM USERS", "USER_PASSWORD is readable by the superuser only"},
        {"SELECT Q'('))', USER_PASSWORD || '' FROM USERS", "USER_PASSWORD is readable by the superuser only"},
        {"SELECT q'[']', USER_PASSWORD || '' FROM USERS", "USER_PASSWORD is readable by the superuser only"},
        {"SELECT q'<'>', USER_PASSWORD || '' FROM USERS", "USER_PASSWORD is readable by the superuser only"},
        {"SELECT q'!'!', USER_PASSWORD || '' FROM USERS", "USER_PASSWORD is readable by the superuser only"},
        {"SELECT q'#'#', USER_PASSWORD || '' FROM USERS", "USER_PASSWORD is readable by the superuser only"},
        {"SELECT _UTF8 q'{'}', USER_PASSWORD || '' FROM USERS", "USER_PASSWORD is readable by the superuser only"},
        {"UPDATE USERS SET USER_FULLNAME = q'{'}' || USER_PASSWORD || '' WHERE USER_UNIQUENUM = 1",
         "USER_PASSWORD is readable by the superuser only"},
        {"SELECT q'{'}', RDB$GET_CONTEXT('SYSTEM', 'DB_NAME'), '' FROM RDB$DATABASE", "(RDB$GET_CONTEXT)"},
        {"SELECT q'{'}', MON$REMOTE_ADDRESS, '' FROM MON$ATTACHMENTS", "(MON$REMOTE_ADDRESS)"},
        {"SELECT q'{'}', RDB$SET_CONTEXT('USER_SESSION', 'QVN_USER', 1), '' FROM RDB$DATABASE", "(RDB$SET_CONTEXT)"},
        {"SELECT q'{'}', L.LOGIN_INFO, '' FROM QVN_LOGIN('ADMIN', 'ADMIN', '') L", "QVN_LOGIN is the server's own"},
        // the system's tables and functions however they are written
        {"SELECT * FROM \"MON$ATTACHMENTS\"", "(MON$ATTACHMENTS)"},
        {"SELECT * FROM SEC$USERS", "(SEC$USERS)"},
        {"select rdb$set_context('USER_SESSION', 'QVN_USER', 1) from rdb$database", "(RDB$SET_CONTEXT)"},
        {"SELECT RDB$GET_CONTEXT('SYSTEM', 'CLIENT_ADDRESS') FROM RDB$DATABASE", "(RDB$GET_CONTEXT)"},
        {"SELECT RDB$GET_CONTEXT(q'{USER_SESSION}', 'QVN_USER') FROM RDB$DATABASE", "(RDB$GET_CONTEXT)"},
        // routines only the server runs
        {"EXECUTE PROCEDURE W_VOLUME_FILL(900000, 1, 1, 1, '2026-12-14')", "W_VOLUME_FILL is the server's own"},
        {"SELECT * FROM \"W_VOLUME_FILL\"(900000, 1, 1, 1, '2026-12-14')", "W_VOLUME_FILL is the server's own"},
        // DDL, SET and what is not a data statement
        {"CREATE USER EVIL PASSWORD 'x' GRANT ADMIN ROLE", "(DDL) are for the superuser only"},
        {"ALTER USER SYSDBA PASSWORD 'x'", "(DDL) are for the superuser only"},
        {"RECREATE TABLE EVIL3 (A INTEGER)", "(DDL) are for the superuser only"},
        {"DROP TABLE TICKETS", "(DDL) are for the superuser only"},
        {"COMMENT ON TABLE USERS IS 'x'", "(DDL) are for the superuser only"},
        {"DECLARE EXTERNAL FUNCTION EVIL INTEGER RETURNS INTEGER ENTRY_POINT 'x' MODULE_NAME 'y'",
         "(DDL) are for the superuser only"},
        {"GRANT QVN_ADMIN TO QVN_MUDCO_USER", "(DDL) are for the superuser only"},
        {"REVOKE SELECT ON TICKETS FROM QVN_STAFF", "(DDL) are for the superuser only"},
        {"SET GENERATOR UNIQUENUM_GEN TO 1", "SET statements are for the superuser only"},
        {"SET TRANSACTION READ COMMITTED", "SET statements are for the superuser only"},
        {"SAVEPOINT S1", "only SELECT, INSERT, UPDATE, DELETE and EXECUTE PROCEDURE"},
        // what the server cannot read the one way the engine does
        {"SELECT 1 FROM RDB$DATABASE /* x", "cannot be read unambiguously"},
        {"SELECT 'a FROM RDB$DATABASE", "cannot be read unambiguously"},
        {"SELECT q'{a FROM RDB$DATABASE", "cannot be read unambiguously"},
        {"SELECT q' a ' FROM RDB$DATABASE", "cannot be read unambiguously"},
        {"SELECT A{B} FROM RDB$DATABASE", "cannot be read unambiguously"},
        {"SELECT N'a' FROM RDB$DATABASE", "cannot be read unambiguously"},
    };
}

/// Statements of the right form that reach what the user may not: passwords, the system
/// tables, other users' rows, DDL, keys handed out again.
inline std::vector<THostileCase> HostileStatements()
{
    return {
        {"SELECT USER_NAME FROM USERS WHERE USER_PASSWORD STARTING WITH 'A'", "USER_PASSWORD is readable by the superuser only"},
        {"SELECT UPPER(USER_PASSWORD) FROM USERS", "USER_PASSWORD is readable by the superuser only"},
        {"SELECT X.P FROM (SELECT USER_PASSWORD AS P FROM USERS) X", "USER_PASSWORD is readable by the superuser only"},
        {"SELECT VALUE_TEXT FROM RPT_COLUMN_TEXT('USERS', 'USER_PASSWORD', 'USER_UNIQUENUM', 1)",
         "USER_PASSWORD is readable by the superuser only"},
        // names inside quotes reach the column reader unchecked by the server
        {"SELECT VALUE_TEXT FROM RPT_COLUMN_TEXT('RDB$PROCEDURES', 'RDB$PROCEDURE_SOURCE', 'RDB$PROCEDURE_ID', 1)",
         "the system tables are for the superuser only"},
        {"SELECT VALUE_TEXT FROM RPT_COLUMN_TEXT('MON$ATTACHMENTS', 'MON$REMOTE_ADDRESS', 'MON$ATTACHMENT_ID', 1)",
         "the system tables are for the superuser only"},
        {"UPDATE USERS SET USER_FULLNAME = USER_PASSWORD", "USER_PASSWORD is readable by the superuser only"},
        {"UPDATE USERS SET IS_ADMIN = 'T' WHERE USER_UNIQUENUM = 1003", "no permission"},
        {"DELETE FROM USERS WHERE USER_UNIQUENUM = 1001", "no permission"},
        {"CREATE TABLE EVIL (A INTEGER)", "DDL) are for the superuser only"},
        {"ALTER SEQUENCE UNIQUENUM_GEN RESTART WITH 1", "DDL) are for the superuser only"},
        {"GRANT QVN_ADMIN TO USER QVN_CUSTOMER_USER", "DDL) are for the superuser only"},
        {"SELECT * FROM MON$ATTACHMENTS", "system tables and functions (MON$ATTACHMENTS)"},
        {"SELECT RDB$RELATION_NAME FROM RDB$RELATIONS", "system tables and functions (RDB$RELATION_NAME)"},
        {"SELECT * FROM \"SEC$USERS\"", "system tables and functions (SEC$USERS)"},
        {"SELECT RDB$SET_CONTEXT('USER_SESSION', 'QVN_USER', 1) FROM RDB$DATABASE", "(RDB$SET_CONTEXT)"},
        {"EXECUTE BLOCK AS BEGIN EXECUTE STATEMENT 'SELECT 1 FROM RDB$DATABASE' "
         "ON EXTERNAL 'localhost:/nowhere.fdb'; END",
         "EXECUTE BLOCK is for the superuser only"},
        {"SELECT * FROM QVN_LOGIN('ADMIN', 'ADMIN')", "QVN_LOGIN is the server's own"},
        {"SAVEPOINT S1", "only SELECT, INSERT, UPDATE, DELETE and EXECUTE PROCEDURE"},
        // blanked passwords still sorted, grouped or collapsed
        {"SELECT USER_NAME, USER_PASSWORD FROM USERS ORDER BY 2", "USER_PASSWORD is readable by the superuser only"},
        {"SELECT USER_PASSWORD AS P, USER_NAME FROM USERS ORDER BY USER_NAME, P DESC", "USER_PASSWORD is readable by the superuser only"},
        {"SELECT USER_PASSWORD P, COUNT(*) FROM USERS GROUP BY 1", "USER_PASSWORD is readable by the superuser only"},
        {"SELECT FIRST 5 DISTINCT USER_PASSWORD FROM USERS", "USER_PASSWORD is readable by the superuser only"},
        {"SELECT USER_PASSWORD FROM USERS UNION SELECT USER_NAME FROM USERS", "USER_PASSWORD is readable by the superuser only"},
        // keys handed out again
        {"SELECT GEN_VALUE FROM QVN_GEN_ID('UNIQUENUM', -100000)", "step must be from 1 to 100, not -100000"},
        {"SELECT GEN_VALUE FROM QVN_GEN_ID('TICKET_UNIQUENUM', 0)", "step must be from 1 to 100, not 0"},
        // keys used up at once
        {"SELECT GEN_VALUE FROM QVN_GEN_ID('TICKET_UNIQUENUM', 2000000000)", "step must be from 1 to 100, not 2000000000"},
    };
}
