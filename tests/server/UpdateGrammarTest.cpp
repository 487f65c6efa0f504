// Cached updates read by the generator's grammar: what it writes is read and written
// again with every value a parameter; anything else is refused with its reason.

#include "server/DataSession.h"
#include "server/UpdateGrammar.h"

#include "ThinNet/wire/ThinParamList.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks that cached-update text is accepted only in a narrow grammar and is rewritten with its
// values as parameters. The first two tests hand text straight to ReadCachedUpdate with the rules
// of this shared registry and compare the rewritten statement and values, or the reason in the
// exception. UpdateGrammarRun then runs text on a Firebird database made once for the suite: SetUp
// restores the same three rows, Run executes and commits or rolls back, and Rows reads the table
// afterwards. Refusals reach the tests through the session's log callback.
const TStatementRegistry& Fixture()
{
    // Parsed once, on first use. TANKS has two keys, one column alone or two together, and no
    // insert or delete line, yet takes both from staff. IS_ADMIN=F lets an admin write that column
    // only in a new row and only as 'F', while a super user may write it freely. In PREFIXES staff
    // may change NO but neither add nor remove rows, because the insert and delete lines name
    // ADMIN.
    static const TStatementRegistry reg = TStatementRegistry::Parse({{QStringLiteral("updates"), QStringLiteral(
        "table TANKS\n"
        "key TANK_UNIQUENUM\n"
        "key HOUSE_UNIQUENUM TANK_NAME\n"
        "columns ADMIN STAFF: TANK_UNIQUENUM HOUSE_UNIQUENUM TANK_NAME NOTES LOGO\n"
        "columns MUDCOMPANY: TANK_NAME\n"
        "table USERS\n"
        "key USER_UNIQUENUM\n"
        "columns SUPER: USER_UNIQUENUM USER_NAME IS_ADMIN\n"
        "columns ADMIN: USER_UNIQUENUM USER_NAME IS_ADMIN=F\n"
        "delete SUPER\n"
        "table PREFIXES\n"
        "key HOUSE\n"
        "columns ADMIN: HOUSE NAME NO\n"
        "columns STAFF: NO\n"
        "insert ADMIN\n"
        "delete ADMIN\n")}});
    return reg;
}

/// The values as text, for comparing: a hole as :NAME, NULL as NULL.
std::string ValuesText(const TCachedUpdate& u)
{
    std::string out;
    for (const TUpdateValue& v : u.values) {
        if (!out.empty())
            out += '|';
        // The hole is tested first: it stands for a value supplied apart from the text, so its
        // name is shown and not its value. An insert of 12, 'O''Hara -- 1; x' and NULL comes out
        // as 12|O'Hara -- 1; x|NULL.
        out += !v.hole.isEmpty()      ? ":" + v.hole.toStdString()
               : v.value.IsNull()     ? std::string("NULL")
                                      : v.value.AsText().toStdString();
    }
    return out;
}

TEST(UpdateGrammar, WhatTheGeneratorWritesIsWrittenAgainWithParameters)
{
    // The rows fix the normal form: keywords and unquoted names in upper case, table prefixes and
    // a closing semicolon dropped, doubled quotes undone, .5 read as 0.5. A NULL being written
    // becomes a parameter, whereas IS NULL in the WHERE stays in the text and adds no value, so
    // that row with TANK_NAME IS NULL has two values for three columns.
    const struct {
        const char* sql;
        // The kind of user the statement is read for; the same text can pass for one and be
        // refused for another.
        unsigned kinds;
        const char* text;
        // The expected values in the order of the question marks, written as ValuesText writes
        // them.
        const char* values;
    } cases[] = {
        {"Insert Into TANKS (TANK_UNIQUENUM,TANK_NAME,NOTES)\r Values (12,'O''Hara -- 1; x',NULL)", skStaff,
         "INSERT INTO TANKS (TANK_UNIQUENUM, TANK_NAME, NOTES) VALUES (?, ?, ?)", "12|O'Hara -- 1; x|NULL"},
        {"Insert Into TANKS (TANK_UNIQUENUM,LOGO)\r Values (-3.25,:BlobLOGO);", skAdmin,
         "INSERT INTO TANKS (TANK_UNIQUENUM, LOGO) VALUES (?, ?)", "-3.25|:BlobLOGO"},
        {"UPDATE TANKS SET TANKS.TANK_NAME = 'T2',TANKS.NOTES = NULL  Where TANKS.TANK_UNIQUENUM = 7", skStaff,
         "UPDATE TANKS SET TANK_NAME = ?, NOTES = ? WHERE TANK_UNIQUENUM = ?", "T2|NULL|7"},
        {"UPDATE TANKS SET \"TANK_NAME\" = '2026-01-31 10:00:00'  Where HOUSE_UNIQUENUM = 1 AND TANK_NAME IS NULL;",
         skMudCompany, "UPDATE TANKS SET TANK_NAME = ? WHERE HOUSE_UNIQUENUM = ? AND TANK_NAME IS NULL",
         "2026-01-31 10:00:00|1"},
        {"DELETE FROM TANKS  Where TANKS.TANK_UNIQUENUM = .5", skAdmin, "DELETE FROM TANKS WHERE TANK_UNIQUENUM = ?",
         "0.5"},
        {"delete from tanks where tank_name = 'A' and house_uniquenum = 2", skStaff,
         "DELETE FROM TANKS WHERE TANK_NAME = ? AND HOUSE_UNIQUENUM = ?", "A|2"},
        {"DELETE FROM TANKS  Where TANKS.TANK_UNIQUENUM = 1 AND TANKS.HOUSE_UNIQUENUM = 1 AND NOTES IS NULL", skStaff,
         "DELETE FROM TANKS WHERE TANK_UNIQUENUM = ? AND HOUSE_UNIQUENUM = ? AND NOTES IS NULL", "1|1"},
        {"UPDATE USERS SET USER_NAME = 'x' WHERE USER_UNIQUENUM = 3", skSuper,
         "UPDATE USERS SET USER_NAME = ? WHERE USER_UNIQUENUM = ?", "x|3"},
        // a new user starts unticked where the kind may not tick
        {"Insert Into USERS (USER_UNIQUENUM,USER_NAME,IS_ADMIN)\r Values (7,'NEW','F')", skAdmin,
         "INSERT INTO USERS (USER_UNIQUENUM, USER_NAME, IS_ADMIN) VALUES (?, ?, ?)", "7|NEW|F"},
        {"UPDATE USERS SET IS_ADMIN = 'T' WHERE USER_UNIQUENUM = 3", skSuper,
         "UPDATE USERS SET IS_ADMIN = ? WHERE USER_UNIQUENUM = ?", "T|3"},
        {"UPDATE PREFIXES SET NO = 12 WHERE HOUSE = 1", skStaff, "UPDATE PREFIXES SET NO = ? WHERE HOUSE = ?", "12|1"},
    };
    for (const auto& c : cases) {
        // Names the statement in a failure message, since the rows share the same checks.
        SCOPED_TRACE(c.sql);
        const TCachedUpdate u = ReadCachedUpdate(c.sql, c.kinds, Fixture());
        EXPECT_EQ(u.text.toStdString(), c.text);
        EXPECT_EQ(ValuesText(u), c.values);
    }
}

TEST(UpdateGrammar, AnythingElseIsRefusedWithItsReason)
{
    // Besides foreign syntax, the rows cover well-formed statements that reach too far. A WHERE
    // must fix a whole key: HOUSE_UNIQUENUM = 1 is half of the two-column key and is refused, even
    // with NOTES = 'a' beside it. Quoted names keep their case, so "tank_name" is no column
    // although tank_name without quotes is. A comparison with = NULL is refused because in SQL it
    // matches no row, unlike IS NULL.
    const struct {
        const char* sql;
        unsigned kinds;
        // Part of the expected message, not all of it, so a row can name just the words that
        // matter.
        const char* why;
    } cases[] = {
        {"SELECT * FROM TANKS", skStaff, "not an INSERT, UPDATE or DELETE"},
        {"EXECUTE PROCEDURE W_VOID_TICKET (1)", skStaff, "not an INSERT, UPDATE or DELETE"},
        {"UPDATE TICKETS SET BOL = 'x' WHERE TICKET_UNIQUENUM = 1", skStaff, "TICKETS takes no cached updates"},
        {"UPDATE \"tanks\" SET TANK_NAME = 'x' WHERE TANK_UNIQUENUM = 1", skStaff, "takes no cached updates"},
        {"UPDATE USERS SET USER_NAME = 'x' WHERE USER_UNIQUENUM = 3", skStaff, "may not write USERS"},
        {"UPDATE TANKS SET NOTES = 'x' WHERE TANK_UNIQUENUM = 1", skMudCompany, "may not write TANKS.NOTES"},
        {"UPDATE TANKS SET \"tank_name\" = 'x' WHERE TANK_UNIQUENUM = 1", skStaff, "may not write TANKS.tank_name"},
        {"INSERT INTO TANKS (TANK_NAME, TANK_NAME) VALUES ('a', 'b')", skStaff, "stands twice"},
        {"INSERT INTO TANKS (TANK_NAME, NOTES) VALUES ('a')", skStaff, "',' expected"},
        {"INSERT INTO TANKS (TANK_NAME) VALUES ('a', 'b')", skStaff, "')' expected"},
        {"INSERT INTO TANKS (TANK_NAME) SELECT USER_NAME FROM USERS", skStaff, "'VALUES' expected"},
        {"INSERT INTO TANKS (TANK_NAME) VALUES ((SELECT MAX(USER_NAME) FROM USERS))", skStaff, "other than a literal"},
        {"INSERT INTO TANKS (TANK_NAME) VALUES (CURRENT_USER)", skStaff, "other than a literal"},
        {"INSERT INTO TANKS (TANK_NAME) VALUES (x'41')", skStaff, "other than a literal"},
        {"INSERT INTO TANKS (TANK_NAME) VALUES (1e5)", skStaff, "other than a literal"},
        {"INSERT INTO TANKS (TANK_UNIQUENUM) VALUES (1234567890123456789)", skStaff, "more than 18 digits"},
        {"INSERT INTO TANKS (TANK_NAME) VALUES (?)", skStaff, "other than a literal"},
        {"INSERT INTO TANKS.TANKS (TANK_NAME) VALUES ('a')", skStaff, "'(' expected"},
        {"UPDATE TANKS SET USERS.USER_NAME = 'x' WHERE TANK_UNIQUENUM = 1", skStaff, "column of another table"},
        {"UPDATE TANKS SET TANK_NAME = 'x'", skStaff, "'WHERE' expected"},
        {"UPDATE TANKS SET TANK_NAME = 'x' WHERE TANK_UNIQUENUM = 1 OR 1 = 1", skStaff, "more text"},
        {"UPDATE TANKS SET TANK_NAME = 'x' WHERE TANK_UNIQUENUM > 1", skStaff, "'=' expected"},
        {"UPDATE TANKS SET TANK_NAME = 'x' WHERE TANK_UNIQUENUM = TANK_UNIQUENUM", skStaff, "other than a literal"},
        {"UPDATE TANKS SET TANK_NAME = 'x' WHERE TANK_UNIQUENUM = :K", skStaff, "a parameter where a value belongs"},
        {"UPDATE TANKS SET TANK_NAME = 'x' WHERE TANK_UNIQUENUM = NULL", skStaff, "names no row"},
        {"UPDATE TANKS SET TANK_NAME = 'x' WHERE HOUSE_UNIQUENUM = 1", skStaff, "names no row by a key"},
        {"DELETE FROM TANKS WHERE TANK_UNIQUENUM = 1 AND TANK_UNIQUENUM = 2", skStaff, "stands twice"},
        {"DELETE FROM TANKS WHERE TANK_UNIQUENUM = 1 AND OTHER = 'a'", skStaff, "no column of TANKS: OTHER"},
        {"DELETE FROM TANKS WHERE TANK_UNIQUENUM = 1 AND \"notes\" = 'a'", skStaff, "no column of TANKS: notes"},
        {"DELETE FROM TANKS WHERE HOUSE_UNIQUENUM = 1 AND NOTES = 'a'", skStaff, "names no row by a key"},
        {"DELETE FROM TANKS WHERE TANK_UNIQUENUM = 1 /* x */", skStaff, "a comment"},
        {"DELETE FROM TANKS WHERE TANK_UNIQUENUM = 1 -- x", skStaff, "a comment"},
        {"DELETE FROM TANKS WHERE TANK_UNIQUENUM = 1; DELETE FROM TANKS WHERE TANK_UNIQUENUM = 2", skStaff, "more text"},
        {"DELETE FROM TANKS WHERE TANK_NAME = 'unclosed", skStaff, "cannot be read"},
        {"", skStaff, "not an INSERT, UPDATE or DELETE"},
        // what a kind may not change, or changes only in a new row, to that row's one value
        {"UPDATE USERS SET IS_ADMIN = 'T' WHERE USER_UNIQUENUM = 3", skAdmin, "may not write USERS.IS_ADMIN"},
        {"UPDATE USERS SET IS_ADMIN = 'F' WHERE USER_UNIQUENUM = 3", skAdmin, "may not write USERS.IS_ADMIN"},
        {"Insert Into USERS (USER_UNIQUENUM,IS_ADMIN)\r Values (7,'T')", skAdmin,
         "may not write USERS.IS_ADMIN (a new row's may only be 'F')"},
        {"Insert Into USERS (USER_UNIQUENUM,IS_ADMIN)\r Values (7,NULL)", skAdmin, "a new row's may only be 'F'"},
        {"Insert Into USERS (USER_UNIQUENUM,IS_ADMIN)\r Values (7,:BlobIS_ADMIN)", skAdmin, "a new row's may only be 'F'"},
        {"Insert Into USERS (USER_UNIQUENUM,\"is_admin\")\r Values (7,'F')", skAdmin, "may not write USERS.is_admin"},
        {"Insert Into USERS (USER_UNIQUENUM,IS_ADMIN)\r Values (7,'F')", skStaff, "may not write USERS"},
        {"DELETE FROM USERS WHERE USER_UNIQUENUM = 3", skAdmin, "may not remove rows of USERS"},
        {"UPDATE PREFIXES SET NAME = 'x' WHERE HOUSE = 1", skStaff, "may not write PREFIXES.NAME"},
        {"Insert Into PREFIXES (HOUSE,NO)\r Values (2,1)", skStaff, "may not add rows to PREFIXES"},
        {"DELETE FROM PREFIXES WHERE HOUSE = 1", skStaff, "may not remove rows of PREFIXES"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            ReadCachedUpdate(c.sql, c.kinds, Fixture());
            // Reached only when the text was read without an exception, which is the failure here.
            ADD_FAILURE() << "read";
        } catch (const EStatementRefused& e) {
            // Only a refusal is caught; an exception of another type escapes and fails the test,
            // so a crash in reading cannot pass for a refusal.
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
        }
    }
}

// On a database: the statement the server writes does what the client's text says, and a
// refused text changes nothing.
class UpdateGrammarRun : public ::testing::Test {
protected:
    // Creating a database is slow next to the tests, so file and tables are made once here, and
    // SetUp puts back only the rows.
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        params.database = dir->filePath("updates.fdb").toStdString();
        auto att = FbAttachment::Create(params);
        for (const char* sql : {"CREATE TABLE TANKS (TANK_UNIQUENUM INTEGER NOT NULL PRIMARY KEY, HOUSE_UNIQUENUM "
                                "INTEGER, TANK_NAME VARCHAR(20), NOTES VARCHAR(40), LOGO BLOB SUB_TYPE TEXT)",
                                "CREATE TABLE USERS (USER_UNIQUENUM INTEGER NOT NULL PRIMARY KEY, USER_NAME VARCHAR(20))"}) {
            // Each table is created in a transaction of its own, since Firebird carries out such a
            // change at the commit.
            FbTransaction tr(*att);
            att->ExecuteImmediate(tr, sql);
            tr.Commit();
        }
    }
    // Deleting the QTemporaryDir removes the directory with the database in it. By then TearDown
    // has released each test's attachment.
    static void TearDownTestSuite() { delete dir; }
    void SetUp() override
    {
        // Each test has its own attachment, so no transaction left by one test reaches the next.
        att = FbAttachment::Open(params);
        {
            // The block ends this transaction before the session under test is built on the same
            // attachment.
            FbTransaction tr(*att);
            // Emptying the table first undoes what an earlier test committed. Rows 1 and 3 share
            // the name A in different houses, and rows 1 and 2 share a house, so neither half of
            // the two-column key is enough to find one row.
            for (const char* sql : {"DELETE FROM TANKS", "INSERT INTO TANKS VALUES (1, 1, 'A', 'n1', NULL)",
                                    "INSERT INTO TANKS VALUES (2, 1, 'B', NULL, NULL)",
                                    "INSERT INTO TANKS VALUES (3, 2, 'A', NULL, NULL)"})
                att->ExecuteImmediate(tr, sql);
            tr.Commit();
        }
        data = std::make_unique<TDataSession>(*att, 2);
        data->SetRestricted(true);
        // Keeps each refusal as its reason, an arrow and the statement, so a test can count the
        // refusals and look for the text that caused them.
        data->SetRefusalLog([this](const std::string& why, const QByteArray& sql) {
            refusals.push_back(why + " <- " + sql.toStdString());
        });
    }
    void TearDown() override
    {
        // The session was built on the attachment, so it goes first.
        data.reset();
        att.reset();
    }
    /// The table's rows, in key order.
    std::string Rows()
    {
        // Reads in a transaction of its own, so it shows what Run has committed and not what may
        // be pending in the session.
        FbTransaction tr(*att);
        FbStatement st(*att, tr);
        st.Prepare("SELECT * FROM TANKS ORDER BY TANK_UNIQUENUM");
        st.Execute();
        std::string out;
        while (st.Fetch()) {
            // Every value is followed by a bar and every row by a newline, so the first row of
            // SetUp reads 1|1|A|n1|NULL|.
            for (const FbValue& v : st.Row())
                out += (v.IsNull() ? std::string("NULL") : v.AsText().toStdString()) + "|";
            out += "\n";
        }
        tr.Commit();
        return out;
    }
    /// Runs `sql` as a request would and commits; the rows changed, or the error.
    std::string Run(const QByteArray& sql, TUserKind kind, const TThinParamList& blobs = TThinParamList())
    {
        std::string out;
        try {
            // The scope lives inside the try block, so when an exception is thrown it has ended
            // before the rollback in the handler.
            TRequestScope scope(*data);
            out = "changed " + std::to_string(RunCachedUpdate(*data, scope, sql, blobs, kind, Fixture()));
            // Reached only when the update did not throw; a refused text skips both this and the
            // commit.
            scope.Succeeded();
            data->Commit();
        } catch (const std::exception& e) {
            // The error is returned as text, so a test can compare success and failure in the same
            // way.
            out = std::string("error: ") + e.what();
            data->Rollback();
        }
        return out;
    }

    // Static because the suite set-up and tear-down are static functions; inline lets it be
    // defined inside the class.
    static inline QTemporaryDir* dir = nullptr;
    static inline FbConnectParams params;
    // Declared before the session, so the session is destroyed first even without the resets in
    // TearDown.
    std::unique_ptr<FbAttachment> att;
    std::unique_ptr<TDataSession> data;
    std::vector<std::string> refusals;
};

TEST_F(UpdateGrammarRun, TheServersStatementDoesWhatTheTextSays)
{
    const std::string before = Rows();
    EXPECT_EQ(Run("UPDATE TANKS SET TANKS.TANK_NAME = 'O''Hara',TANKS.NOTES = NULL  Where TANKS.TANK_UNIQUENUM = 1",
                  TUserKind::Staff),
              "changed 1");
    // House 2 and name A together pick out row 3; row 1 has the same name but house 1 and must
    // stay.
    EXPECT_EQ(Run("DELETE FROM TANKS  Where HOUSE_UNIQUENUM = 2 AND TANK_NAME = 'A'", TUserKind::Staff), "changed 1");
    // A key that matches no row is no error, just a count of 0.
    EXPECT_EQ(Run("UPDATE TANKS SET TANK_NAME = 'C'  Where TANKS.TANK_UNIQUENUM = 9", TUserKind::Staff), "changed 0");
    TThinParamList blobs;
    TThinParamItem* memo = blobs.Add();
    // The parameter carries the name of the hole in the statement, :MemoLOGO without its colon;
    // that is how the long text finds its column.
    memo->SetName(QStringLiteral("MemoLOGO"));
    // Holds a semicolon, a comment mark and quotes, which would be refused or misread as part of a
    // statement but must be stored unchanged as a value.
    memo->SetAsMemo(QStringLiteral("a long text; -- with 'quotes'"));
    // For an insert the count comes back as -1 and not as 1; the rows compared below show that it
    // was stored.
    EXPECT_EQ(Run("Insert Into TANKS (TANK_UNIQUENUM,HOUSE_UNIQUENUM,TANK_NAME,LOGO)\r Values (4,2,'D',:MemoLOGO)", TUserKind::Admin,
                  blobs),
              "changed -1");
    // Row 1 has its new name and lost its note, row 2 is untouched, row 3 is gone, and row 4 has
    // NULL in NOTES, which its insert did not name.
    EXPECT_EQ(Rows(), "1|1|O'Hara|NULL|NULL|\n2|1|B|NULL|NULL|\n4|2|D|NULL|a long text; -- with 'quotes'|\n")
        << "before:\n" << before;
    EXPECT_TRUE(refusals.empty());
}

TEST_F(UpdateGrammarRun, ARefusedTextChangesNothingAndIsLogged)
{
    const std::string before = Rows();
    // One row for each sort of refusal: an added OR, a subquery as value, half a key, a column
    // closed to the kind, and a hole for which no parameter is passed. The last passes for an
    // admin in the test above, where the parameter is given.
    const struct {
        const char* sql;
        TUserKind kind;
    } cases[] = {
        {"UPDATE TANKS SET NOTES = 'x' WHERE TANK_UNIQUENUM = 1 OR 1 = 1", TUserKind::Staff},
        {"UPDATE TANKS SET NOTES = (SELECT MAX(USER_NAME) FROM USERS) WHERE TANK_UNIQUENUM = 1", TUserKind::Staff},
        {"DELETE FROM TANKS WHERE HOUSE_UNIQUENUM = 1", TUserKind::Staff},
        {"UPDATE TANKS SET NOTES = 'x' WHERE TANK_UNIQUENUM = 1", TUserKind::MudCompany},
        {"Insert Into TANKS (TANK_UNIQUENUM,LOGO)\r Values (5,:MemoLOGO)", TUserKind::Staff},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const std::string error = Run(c.sql, c.kind);
        // Finding the prefix at position 0 means the message begins with it, so an ordinary
        // database error would not match.
        EXPECT_EQ(error.rfind("error: cached update refused: ", 0), 0u) << error;
        EXPECT_TRUE(error.ends_with("; nothing was run")) << error;
    }
    // Compared after the whole loop, so a change made by any one of the texts would show.
    EXPECT_EQ(Rows(), before);
    // One entry for each refused text. It is an ASSERT because front() below needs the list not to
    // be empty.
    ASSERT_EQ(refusals.size(), std::size(cases));
    EXPECT_NE(refusals.front().find("OR 1 = 1"), std::string::npos) << refusals.front();
}

}  // namespace
