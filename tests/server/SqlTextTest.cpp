/*
 * Checks the text-only handling of SQL: cutting a request into statements, spotting transaction
 * commands, replacing named placeholders and judging whether a statement may write. Each test
 * feeds literal texts to one function and compares the answers, with no database involved. Quoted
 * text must stay inert when splitting, binding and looking for writes.
 */
#include "server/SqlText.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const char* name;
    QByteArray text;
    std::vector<QByteArray> statements;
};

TEST(SqlText, SplitsOnlyOutsideQuotesAndComments)
{
    // A line break separates only when the next line opens a new statement, so a DELETE line
    // splits while SET, WHERE and a bracket continue the one before. Comments stay in the text,
    // and the semicolons of an EXECUTE BLOCK do not cut it.
    const std::vector<SplitCase> cases = {
        {"lines of statements", "UPDATE T SET A = 1\r\nDELETE FROM T WHERE B = 2\r\n",
         {"UPDATE T SET A = 1", "DELETE FROM T WHERE B = 2"}},
        {"CR LF inside a literal", "UPDATE T SET A = 'x\r\nDELETE FROM T'\r\nDELETE FROM U",
         {"UPDATE T SET A = 'x\r\nDELETE FROM T'", "DELETE FROM U"}},
        {"insert with a lone CR before Values", "Insert Into T (A,B)\r Values (1,'a')\r\nInsert Into T (A)\r Values (2)",
         {"Insert Into T (A,B)\r Values (1,'a')", "Insert Into T (A)\r Values (2)"}},
        {"semicolons", "INSERT INTO T VALUES ('a;b'); INSERT INTO T VALUES ('--');",
         {"INSERT INTO T VALUES ('a;b')", "INSERT INTO T VALUES ('--')"}},
        {"doubled quotes", "UPDATE T SET A = 'O''Brien; \"x\"'", {"UPDATE T SET A = 'O''Brien; \"x\"'"}},
        {"quoted name with a semicolon", "UPDATE \"A;B\" SET X = 1", {"UPDATE \"A;B\" SET X = 1"}},
        {"comments", "UPDATE T SET A = 1 -- ; not here\nWHERE B = 2 /* ; \n DELETE */",
         {"UPDATE T SET A = 1 -- ; not here\nWHERE B = 2 /* ; \n DELETE */"}},
        {"continuation lines stay", "UPDATE T\r\nSET A = 1\r\nWHERE B IN\r\n(SELECT C FROM U)",
         {"UPDATE T\r\nSET A = 1\r\nWHERE B IN\r\n(SELECT C FROM U)"}},
        {"transaction lines", "BEGIN TRANSACTION\r\nUPDATE T SET A = 1\r\nCOMMIT",
         {"BEGIN TRANSACTION", "UPDATE T SET A = 1", "COMMIT"}},
        {"PSQL block is one", "EXECUTE BLOCK AS DECLARE I INT = 0; BEGIN I = 1; END",
         {"EXECUTE BLOCK AS DECLARE I INT = 0; BEGIN I = 1; END"}},
        {"nothing", " ;\r\n ; ", {}},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(SplitStatements(c.text), c.statements) << c.name;
}

TEST(SqlText, ServerCommands)
{
    // The command must be a whole word at the start, in either case, so COMMIT_LOG and COMMITTED
    // give None. A trailing semicolon is accepted, a trailing comment is not.
    const std::vector<std::pair<QByteArray, TServerCommand>> cases = {
        {"COMMIT", TServerCommand::Commit},          {"commit retain", TServerCommand::Commit},
        {" COMMIT WORK; ", TServerCommand::Commit},  {"ROLLBACK", TServerCommand::Rollback},
        {"BEGIN TRANSACTION", TServerCommand::Begin}, {"COMMIT_LOG", TServerCommand::None},
        {"COMMITTED", TServerCommand::None},         {"DELETE FROM COMMIT", TServerCommand::None},
        {"COMMIT -- x", TServerCommand::None},
    };
    for (const auto& [text, cmd] : cases)
        EXPECT_EQ(ServerCommandOf(text), cmd) << text.toStdString();
}

TEST(SqlText, BindsKnownPlaceholdersOutsideQuotes)
{
    TThinParamList params;
    params.Add()->SetName(QStringLiteral("MemoNOTE"));
    params[0].SetAsMemo(QStringLiteral("memo"));
    params.Add()->SetName(QStringLiteral("BlobPIC"));
    // The length is given because the first byte is zero and would end a C string.
    params[1].SetAsBlob(QByteArray("\0\1", 2));
    std::vector<FbValue> values;
    const QByteArray sql = BindNamedParams(
        "UPDATE T SET T.NOTE = :MemoNOTE, T.PIC = :BlobPIC, T.S = ':MemoNOTE', T.X = :Other WHERE T.ID = 1", params,
        values);
    // Each ? takes the value at the same position in the list. The quoted :MemoNOTE and the
    // unlisted :Other stay as written and add no value.
    EXPECT_EQ(sql, "UPDATE T SET T.NOTE = ?, T.PIC = ?, T.S = ':MemoNOTE', T.X = :Other WHERE T.ID = 1");
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], FbValue::Text("memo"));
    EXPECT_EQ(values[1], FbValue::Bytes(QByteArray("\0\1", 2)));
}

TEST(SqlText, WhatMayWrite)
{
    // A SELECT counts as writing when FROM or JOIN is followed by a name with arguments, since a
    // selectable procedure may change data. Brackets in a literal or after CAST and COUNT do not
    // count.
    EXPECT_FALSE(MayWrite("SELECT A FROM T WHERE B = 'FROM P(1)'"));
    EXPECT_FALSE(MayWrite("SELECT CAST(COUNT(*) AS INTEGER) N FROM T"));
    EXPECT_TRUE(MayWrite("SELECT * FROM W_GET_NEXT_TICKETNO(1, 2, 'DT', 'T')"));
    EXPECT_TRUE(MayWrite("select * from t join p (1) on 1 = 1"));
    EXPECT_TRUE(MayWrite("UPDATE T SET A = 1"));
}

}  // namespace
