// Statements run from the statement prepared for their shape answer exactly as the
// text prepared as written does: the same rows, column types, rows changed and error
// texts, whatever values the literals hold and however their types change between two
// texts of one shape.

#include "server/DataSession.h"
#include "server/StatementShape.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs SQL texts twice on one attachment, prepared as written and through a TDataSession's
// statement for their shape, and compares the two runs as strings. The suite setup commits a small
// database; each test then opens its own attachment and session on it. A text goes through
// ShapeOf, StatementFor and Execute on one side and a plain FbStatement on the other, and Outcome
// flattens the result of both. Both sides roll back, so a write tried by one text is not there for
// the next. The last test needs no database and checks the text ShapeOf returns.
class ShapeFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Deleting a QTemporaryDir removes its files, so the database lasts until
        // TearDownTestSuite and serves all tests of the suite.
        dir = new QTemporaryDir;
        params.database = dir->filePath("shape.fdb").toStdString();
        auto att = FbAttachment::Create(params);
        // The sizes matter to the cases: S takes ten characters and T of P takes five, so 'longer
        // than ten' (15) and 'toolong' (7) cannot fit.
        const char* const ddl[] = {
            "CREATE TABLE V (ID INTEGER NOT NULL PRIMARY KEY, I16 SMALLINT, I64 BIGINT, N NUMERIC(15,4),"
            " D DOUBLE PRECISION, F FLOAT, C CHAR(3), S VARCHAR(10), U VARCHAR(20), DT DATE, TM TIME,"
            " TS TIMESTAMP, B BOOLEAN, MEMO BLOB SUB_TYPE TEXT)",
            "CREATE PROCEDURE P (X INTEGER, T VARCHAR(5)) RETURNS (Y INTEGER, R VARCHAR(20))"
            " AS BEGIN Y = X * 2; R = T || '!'; SUSPEND; END",
        };
        for (const char* sql : ddl) {
            // One committed transaction per statement: Firebird makes a new table usable for other
            // statements once its DDL is committed, and the inserts below need V.
            FbTransaction tr(*att);
            att->ExecuteImmediate(tr, sql);
            tr.Commit();
        }
        FbTransaction tr(*att);
        // Row 3 stores the text '7', which a comparison with the integer 7 could match. Row 4 is
        // NULL in all but its key, for the COALESCE case and the updates that fill empty columns.
        for (const char* sql : {
                 "INSERT INTO V VALUES (1, 7, 9000000000001, 0.25, 1.5, 1.1, 'ab', 'abc', 'Bohrschlamm \xc3\xa4\xc3\xb6"
                 "\xc3\xbc', '2024-02-29', '10:11:12', '2024-02-29 10:11:12', TRUE, 'memo')",
                 "INSERT INTO V VALUES (2, -1, -9000000000001, -1.5, -0.5, 2, 'x', 'O''Brien', '\xe2\x82\xac', "
                 "'2023-12-31', '23:59:59', '2023-12-31 23:59:59', FALSE, NULL)",
                 "INSERT INTO V (ID, S, N) VALUES (3, '7', 2.5)",
                 "INSERT INTO V (ID) VALUES (4)",
             })
            att->ExecuteImmediate(tr, sql);
        // Committed, because the tests read these rows from attachments of their own and their
        // rollbacks must come back to this state.
        tr.Commit();
    }
    static void TearDownTestSuite() { delete dir; }
    void SetUp() override
    {
        att = FbAttachment::Open(params);
        // A new session for each test, so no statement kept for a shape carries over and the
        // execution count in the sharing test starts from nothing.
        data = std::make_unique<TDataSession>(*att, 2);
    }
    void TearDown() override
    {
        // The session was built on *att, so it has to go before the attachment does.
        data.reset();
        att.reset();
    }

    // Everything a client could see of a run: column names and types, rows, rows
    // changed, the table afterwards, or the error text.
    static std::string Outcome(FbStatement& st, FbTransaction& tr, FbAttachment& a)
    {
        std::string out;
        // Types, scale and length go in ahead of the rows, so a column described differently fails
        // the comparison even when its values print alike or no row is found.
        for (int c = 0; c < st.ColumnCount(); ++c) {
            const FbColumn& col = st.Column(c);
            out += col.alias + ":" + std::to_string(col.sqlType) + "/" + std::to_string(col.scale) + "/" +
                   std::to_string(col.length) + " ";
        }
        if (st.HasResult())
            while (st.Fetch()) {
                out += "\n";
                // A NULL prints as NULL| and an empty text as a bare |, so one taken for the other
                // shows up.
                for (const FbValue& v : st.Row())
                    out += (v.IsNull() ? std::string("NULL") : v.AsText().toStdString()) + "|";
            }
        // The count alone would not reveal a value stored wrongly: an update of N to -1.5 changes
        // one row whatever number arrives. The whole table is therefore read back in the same
        // transaction, before the caller rolls it back, and ordered by ID so that both runs list
        // it alike.
        const auto type = st.StatementType();
        if (type == FbStatement::Type::Insert || type == FbStatement::Type::Update || type == FbStatement::Type::Delete) {
            out += "\nchanged " + std::to_string(st.RowsAffected());
            FbStatement all(a, tr);
            all.Prepare("SELECT * FROM V ORDER BY ID");
            all.Execute();
            while (all.Fetch()) {
                out += "\n";
                for (const FbValue& v : all.Row())
                    out += (v.IsNull() ? std::string("NULL") : v.AsText().toStdString()) + "|";
            }
        }
        return out;
    }

    std::string AsWritten(const QByteArray& sql)
    {
        FbTransaction tr(*att);
        tr.Start();
        std::string out;
        try {
            // Declared inside the try, so the statement is gone before the rollback below, also
            // when Prepare or Execute throws.
            FbStatement st(*att, tr);
            st.Prepare(sql.toStdString());
            st.Execute();
            out = Outcome(st, tr, *att);
        } catch (const std::exception& e) {
            // An error is an outcome like any other: a text that fails must fail with the same
            // message on both sides.
            out = std::string("error: ") + e.what();
        }
        tr.Rollback();
        return out;
    }

    // Through the connection's statements, as a request runs it; `shaped` tells whether
    // the statement of the shape ran.
    std::string ByShape(const QByteArray& sql, bool& shaped)
    {
        // Stays false when ShapeOf or StatementFor throws, which is what the texts that do not
        // prepare expect.
        shaped = false;
        std::string out;
        try {
            FbTransaction& tr = data->Work();
            std::vector<FbValue> values;
            const TStatementShape shape = ShapeOf(sql);
            auto st = data->StatementFor(sql.toStdString(), shape, tr, values);
            // Shaped() is asked as well because a text with nothing taken out equals its own
            // shape, as S IS NULL does. This is set before Execute so that a statement the engine
            // refuses while running still counts: the insert of the taken key 1 expects true.
            shaped = shape.Shaped() && st->Text() == shape.text;
            data->Execute(st, values);
            out = Outcome(*st, tr, *att);
            // Handed back only after Outcome has read the rows, since the move leaves st empty.
            // After an error this is skipped and the statement ends with the try block.
            data->Reuse(std::move(st));
        } catch (const std::exception& e) {
            out = std::string("error: ") + e.what();
        }
        // Outside the try, so it runs after errors too. AsWritten next repeats the same write in
        // another transaction, which would conflict with this one in Firebird if it were still
        // open.
        data->Rollback();
        return out;
    }

    static QTemporaryDir* dir;
    static FbConnectParams params;
    // Declared before data, so plain member destruction also ends the session first.
    std::unique_ptr<FbAttachment> att;
    std::unique_ptr<TDataSession> data;
};
QTemporaryDir* ShapeFixture::dir = nullptr;
FbConnectParams ShapeFixture::params;

// The flag concerns the way taken, not the answer: where it is false the two outcomes must still
// be equal.
struct ShapeCase {
    const char* sql;
    bool shaped;  // runs from the statement of its shape
};

// Moving a case can change what it tests. S = 'O''Brien' leaves a statement for S = ?, S = 7 then
// meets it and must run as written, and S = 'abc' after that must be shaped again. Limits used:
// SMALLINT ends at 32767, so 100000 and 40000 do not fit; NUMERIC(15,4) keeps four decimals, so
// 0.12345 and 1.23456 are too fine; nineteen nines exceed the 64-bit maximum 9223372036854775807.
TEST_F(ShapeFixture, EveryShapeAnswersAsTheTextAsWritten)
{
    // In this order on one connection: later texts of a shape meet its kept statement.
    const std::vector<ShapeCase> cases = {
        // keys and comparisons
        {"SELECT ID, S FROM V WHERE ID = 2", true},
        {"SELECT ID, S FROM V WHERE ID = 1", true},
        {"SELECT ID FROM V WHERE ID = -1", true},
        {"SELECT ID FROM V WHERE I64 = 9000000000001", true},
        {"SELECT ID FROM V WHERE I64 = -9000000000001", true},
        {"SELECT ID FROM V WHERE I64 > 999999999999999999", true},
        {"SELECT ID FROM V WHERE I64 > 9999999999999999999", false},  // past 64 bits: as written
        {"SELECT ID FROM V WHERE I16 = 7", true},
        {"SELECT ID FROM V WHERE I16 = 100000", false},  // does not fit the column: as written
        {"SELECT ID FROM V WHERE ID IN (1, 3, 5)", true},
        {"SELECT ID FROM V WHERE ID NOT IN (1,-2)", true},
        {"SELECT ID FROM V WHERE ID <> 1 AND (S = 'abc' OR S = 'O''Brien')", true},
        {"SELECT ID FROM V WHERE EXTRACT(YEAR FROM DT) = 2024", true},
        // texts: quotes doubled, UTF-8, too long, other types in a text column
        {"SELECT ID FROM V WHERE S = 'O''Brien'", true},
        {"SELECT ID FROM V WHERE U = 'Bohrschlamm \xc3\xa4\xc3\xb6\xc3\xbc'", true},
        {"SELECT ID FROM V WHERE U = '\xe2\x82\xac'", true},
        {"SELECT ID FROM V WHERE S = 'longer than ten'", false},
        {"SELECT ID FROM V WHERE C = 'ab'", true},
        {"SELECT ID FROM V WHERE S = 7", false},  // the shape S = ? is kept: an integer is not its text
        {"SELECT ID FROM V WHERE S = 'abc'", true},
        {"SELECT ID FROM V WHERE ID = '2'", false},
        {"SELECT ID FROM V WHERE S = ''", true},
        // exact numbers and doubles
        {"SELECT ID FROM V WHERE N = .25", true},
        {"SELECT ID FROM V WHERE N = -1.5", true},
        {"SELECT ID FROM V WHERE N = 2", true},
        {"SELECT ID FROM V WHERE N = 0.12345", false},  // finer than the column: as written
        {"SELECT ID FROM V WHERE D = 1.5", true},
        {"SELECT ID FROM V WHERE D = -.5", true},
        {"SELECT ID FROM V WHERE F = 1.1", false},
        {"SELECT ID FROM V WHERE N = 'x'", false},
        // dates and times as the client writes them, and what it must not take
        {"SELECT ID FROM V WHERE DT = '2024-02-29'", true},
        {"SELECT ID FROM V WHERE DT = '2023-02-29'", false},
        {"SELECT ID FROM V WHERE DT = 'TODAY'", false},
        {"SELECT ID FROM V WHERE DT = 5", false},
        {"SELECT ID FROM V WHERE TS = '2024-02-29 10:11:12'", true},
        {"SELECT ID FROM V WHERE TS >= '2024-02-29'", true},
        {"SELECT ID FROM V WHERE TS < '2024-02-29 10:11:12.5'", true},
        {"SELECT ID FROM V WHERE TM = '10:11:12'", true},
        {"SELECT ID FROM V WHERE TM = '25:11:12'", false},
        {"SELECT ID FROM V WHERE DT = '2024-02-29 10:11:12'", false},
        // NULL
        {"SELECT ID FROM V WHERE S = NULL", true},
        {"SELECT ID FROM V WHERE S IS NULL", false},
        {"SELECT ID FROM V WHERE B = TRUE", false},
        // literals that shape the result or the statement stay
        {"SELECT ID, 5 AS K, 'x' AS L, 2.50 AS M FROM V WHERE ID = 1", true},
        {"SELECT FIRST 2 SKIP 1 ID FROM V ORDER BY 1", false},
        {"SELECT CAST(S AS VARCHAR(3)) FROM V WHERE ID = 1", true},
        {"SELECT COALESCE(S, 'none'), IIF(ID = 4, 'four', 'other') FROM V WHERE ID = 4", true},
        {"SELECT ID FROM V WHERE ID = 1 + 1", false},
        {"SELECT ID FROM V WHERE ID = 3 - 1", false},
        {"SELECT ID FROM V WHERE S = 'a' || 'bc'", false},
        {"SELECT SUBSTRING(S FROM 2 FOR 2) FROM V WHERE ID = 1", true},
        {"SELECT ID, COUNT(*) FROM V GROUP BY 1 HAVING COUNT(*) = 1", true},
        // procedures
        {"SELECT Y, R FROM P(21, 'ab')", true},
        {"SELECT Y, R FROM P(-3, '\xc3\xa4\xc3\xb6')", true},
        {"SELECT Y, R FROM P(21, 'toolong')", false},
        {"SELECT Y, R FROM P('21', 'ab')", false},
        {"SELECT Y, R FROM P(21, NULL)", true},
        {"SELECT * FROM V JOIN P(V.ID, 'j') ON 1 = 1 WHERE V.ID = 1", true},
        // texts that do not prepare
        {"SELECT ID FROM V WHERE ID = 1 ORDER", false},
        {"SELECT NOPE FROM V WHERE ID = 1", false},
        // writes as the client generates them
        {"INSERT INTO V (ID, I16, I64, N, D, S, U, DT, TS, TM, C) VALUES (10, -5, 9000000000000, 12.5, .25, "
         "'O''Brien', '\xc3\xa4\xc3\xb6\xc3\xbc \xe2\x82\xac', '2024-01-05', '2024-01-05 06:07:08', '06:07:08', 'ab')",
         true},
        {"Insert Into V (ID,S)\r Values (11,NULL)", true},
        {"Insert Into V (ID,S)\r Values (12,'much too long for ten')", false},
        {"Insert Into V (ID,S)\r Values (13,14)", false},
        {"INSERT INTO V (ID) VALUES (1)", true},  // the key is taken: the engine's own error
        {"UPDATE V SET V.S = 'new',V.N = -1.5  Where V.ID = 2", true},
        {"UPDATE V SET V.S = 'x'  Where V.ID = 2 AND V.S = NULL", true},
        {"UPDATE V SET V.I16 = 40000  Where V.ID = 1", false},
        {"UPDATE V SET V.N = 1.23456  Where V.ID = 1", false},
        {"UPDATE V SET V.TS = '2025-06-30 01:02:03', V.DT = '2025-06-30'  Where V.ID = 4", true},
        {"UPDATE V SET V.MEMO = 'text'  Where V.ID = 4", false},  // a text for a blob: as written
        {"DELETE FROM V  Where V.ID = 3", true},
        {"DELETE FROM V  Where V.ID = 99", true},
        {"EXECUTE PROCEDURE P 4, 'ab'", true},
        {"EXECUTE PROCEDURE P (4, 'ab')", true},
    };
    for (const ShapeCase& k : cases) {
        bool shaped = false;
        const std::string byShape = ByShape(k.sql, shaped);
        EXPECT_EQ(byShape, AsWritten(k.sql)) << k.sql;
        // Checked apart from the answer: if all texts fell back to running as written, the
        // comparison above would still hold.
        EXPECT_EQ(shaped, k.shaped) << k.sql;
    }
}

// Texts of one shape share one prepared statement, also when values between them
// could not be bound.
TEST_F(ShapeFixture, TextsOfOneShapeShareOnePreparedStatement)
{
    // All four have the shape ID = ?, but 'x' is no integer, so the third text fails and the
    // fourth must still find the statement of the first two.
    const char* const texts[] = {"SELECT ID FROM V WHERE ID = 1", "SELECT ID FROM V WHERE ID = 2",
                                 "SELECT ID FROM V WHERE ID = 'x'", "SELECT ID FROM V WHERE ID = 3"};
    // Overwritten, not summed: it ends as the count of the statement that ran the last text.
    int executions = 0;
    for (const char* sql : texts) {
        FbTransaction& tr = data->ReadWork();
        std::vector<FbValue> values;
        // Outside the try on purpose: an exception while getting a statement fails the test, and
        // only running it may raise the expected error.
        auto st = data->StatementFor(sql, ShapeOf(sql), tr, values);
        try {
            data->Execute(st, values);
            while (st->Fetch()) {
            }
        } catch (const EFbError&) {
            // The failed text leaves the count alone and hands nothing back.
            continue;
        }
        executions = st->Executions();
        data->Reuse(std::move(st));
    }
    // The texts with 1, 2 and 3 ran on one statement; a new one prepared for ID = 3 would report
    // 1.
    EXPECT_EQ(executions, 3);
}

// Where nothing may be taken out, shape repeats sql unchanged.
struct ShapeTextCase {
    const char* sql;
    const char* shape;
    bool mayWrite;
};

// A minus sign leaves with its number in K=-12, but in A + 1 the literal is part of an expression
// and stays, as do select list values, 5 before COLLATE, 1e5 and a text that is not valid UTF-8.
// The comment after 'it''s' keeps its = 5.
TEST(StatementShape, TakesOutOnlyValuesThatStandAlone)
{
    const std::vector<ShapeTextCase> cases = {
        {"SELECT A FROM T WHERE K = 12 AND N = 'x'", "SELECT A FROM T WHERE K = ? AND N = ?", false},
        {"SELECT A FROM T WHERE K=-12", "SELECT A FROM T WHERE K=?", false},
        {"SELECT A FROM T WHERE K = 'it''s' -- = 5\n", "SELECT A FROM T WHERE K = ? -- = 5\n", false},
        {"SELECT A FROM T WHERE K = 1e5", "SELECT A FROM T WHERE K = 1e5", false},
        {"SELECT A FROM T WHERE K = 5 COLLATE X", "SELECT A FROM T WHERE K = 5 COLLATE X", false},
        {"SELECT 1, 'a' FROM T WHERE K IN (1,2)", "SELECT 1, 'a' FROM T WHERE K IN (?,?)", false},
        {"SELECT A FROM T WHERE K IN (SELECT B FROM U WHERE C = 1)",
         "SELECT A FROM T WHERE K IN (SELECT B FROM U WHERE C = ?)", false},
        {"SELECT EXTRACT(YEAR FROM COALESCE(D, 1)) FROM T", "SELECT EXTRACT(YEAR FROM COALESCE(D, 1)) FROM T", false},
        {"select * from t join p (1) on 1 = 1", "select * from t join p (?) on 1 = ?", true},
        {"SELECT * FROM W_GET_NEXT_TICKETNO(1, 2, 'DT', 'T')", "SELECT * FROM W_GET_NEXT_TICKETNO(?, ?, ?, ?)", true},
        {"SELECT A FROM T WHERE B = 'FROM P(1)'", "SELECT A FROM T WHERE B = ?", false},
        {"Insert Into T (A,B)\r Values (1,'x')", "Insert Into T (A,B)\r Values (?,?)", true},
        {"UPDATE T SET T.A = 1,T.B = NULL  Where T.K = 2", "UPDATE T SET T.A = ?,T.B = ?  Where T.K = ?", true},
        {"UPDATE T SET A = A + 1 WHERE K = 2", "UPDATE T SET A = A + 1 WHERE K = ?", true},
        {"EXECUTE PROCEDURE P 1, 'a'", "EXECUTE PROCEDURE P ?, ?", true},
        {"EXECUTE BLOCK AS BEGIN IF (1 = 1) THEN EXIT; END", "EXECUTE BLOCK AS BEGIN IF (1 = 1) THEN EXIT; END", true},
        {"CREATE TABLE X (A VARCHAR(10) DEFAULT 'a')", "CREATE TABLE X (A VARCHAR(10) DEFAULT 'a')", true},
        {"SELECT A FROM T WHERE K = 'bad \xff'", "SELECT A FROM T WHERE K = 'bad \xff'", false},
    };
    for (const ShapeTextCase& k : cases) {
        const TStatementShape s = ShapeOf(k.sql);
        // Compared byte for byte, so letter case, spacing and the \r of the written text must
        // survive.
        EXPECT_EQ(s.text, k.shape) << k.sql;
        // A select from a procedure with arguments may write, as in join p (1), while the same
        // words inside quotes, 'FROM P(1)', or a subselect after IN do not count.
        EXPECT_EQ(s.mayWrite, k.mayWrite) << k.sql;
    }
}

}  // namespace
