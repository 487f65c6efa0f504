/*
 * Cuts SQL scripts into statements and builds Firebird databases from folders of scripts, checking
 * both. The first two tests hand text to SplitSqlScript and compare statements and line numbers,
 * with no database. The fixture tests write scripts into a temporary directory, pass the folders
 * to CreateDatabaseIfMissing, then check its result, its error or the database file. The scripts
 * must exist before that call, because they run only while the database is being created.
 */
#include "server/DatabaseSetup.h"
#include "server/FbStatement.h"
#include "server/SqlScript.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const char* name;
    QByteArray script;
    std::vector<QByteArray> statements;
};

TEST(SqlScript, SplitsLikeIsql)
{
    // SET TERM is consumed by the splitter and yields no statement: after SET TERM ^ ; the
    // semicolon in EXIT; is plain text and END^ closes the procedure. Comments before a statement
    // are dropped, while those inside it are kept.
    const std::vector<SplitCase> cases = {
        {"plain", "CREATE TABLE A (X INT);\nINSERT INTO A VALUES (1);", {"CREATE TABLE A (X INT)", "INSERT INTO A VALUES (1)"}},
        {"semicolon in literal", "INSERT INTO A VALUES ('a;b');", {"INSERT INTO A VALUES ('a;b')"}},
        {"doubled quote", "INSERT INTO A VALUES ('it''s; ok');", {"INSERT INTO A VALUES ('it''s; ok')"}},
        {"quoted identifier", "SELECT 1 FROM \"X;Y\";", {"SELECT 1 FROM \"X;Y\""}},
        {"line comment", "-- a; b\nSELECT 1 FROM RDB$DATABASE; -- c;\n", {"SELECT 1 FROM RDB$DATABASE"}},
        {"block comment", "/* x; y */ SELECT 1 /* ; */ FROM RDB$DATABASE;", {"SELECT 1 /* ; */ FROM RDB$DATABASE"}},
        {"set term", "SET TERM ^ ;\nCREATE PROCEDURE P AS BEGIN EXIT; END^\nSET TERM ; ^\nSELECT 1 FROM RDB$DATABASE;",
         {"CREATE PROCEDURE P AS BEGIN EXIT; END", "SELECT 1 FROM RDB$DATABASE"}},
        {"multi-char term", "set term !! ;\nEXECUTE BLOCK AS BEGIN END!!\nset term ; !!", {"EXECUTE BLOCK AS BEGIN END"}},
        {"no final terminator", "SELECT 1 FROM RDB$DATABASE", {"SELECT 1 FROM RDB$DATABASE"}},
        {"only comments", "-- nothing\n/* here */\n", {}},
        {"empty", "", {}},
    };
    for (const SplitCase& c : cases) {
        const auto got = SplitSqlScript(c.script);
        // A wrong count must end the test here, since the loop below indexes the expected list by
        // the size of the result.
        ASSERT_EQ(got.size(), c.statements.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i].text, c.statements[i]) << c.name;
    }
}

TEST(SqlScript, LineNumbersPointAtTheStatement)
{
    const auto got = SplitSqlScript("-- head\n\nSELECT 1\nFROM RDB$DATABASE;\n/* c\n */ SELECT 'a\nb' FROM RDB$DATABASE;\nSELECT 2 FROM RDB$DATABASE;");
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].line, 3);
    EXPECT_EQ(got[1].line, 6);
    EXPECT_EQ(got[2].line, 8);
}

class ScriptDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        params.database = dir.filePath("t.fdb").toStdString();
    }
    // Returns the folder, not the file, because CreateDatabaseIfMissing takes folders; a second
    // call with the same folder adds another script.
    QString Write(const QString& folder, const QString& name, const QByteArray& text)
    {
        QDir().mkpath(dir.filePath(folder));
        QFile f(dir.filePath(folder + "/" + name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return dir.filePath(folder);
    }
    int64_t Count(FbAttachment& att, const std::string& sql)
    {
        FbTransaction tr(att);
        FbStatement st(att, tr);
        st.Prepare(sql);
        st.Execute();
        EXPECT_TRUE(st.Fetch());
        return st.Value(0).AsInt64();
    }
    QTemporaryDir dir;
    FbConnectParams params;
};

// Schema before demo, files in name order, PSQL bodies, DDL visible to the DML after it,
// isql session commands skipped.
TEST_F(ScriptDatabase, CreatesAndRunsFoldersInOrder)
{
    const QString schema = Write("schema", "02_proc.sql",
                                 "SET TERM ^ ;\nCREATE OR ALTER PROCEDURE ADD_ONE (X INTEGER) RETURNS (Y INTEGER) AS\n"
                                 "BEGIN Y = X + 1; SUSPEND; END^\nSET TERM ; ^\n");
    Write("schema", "01_table.sql", "SET SQL DIALECT 3;\nSET NAMES UTF8;\nCREATE TABLE T (ID INTEGER, NAME VARCHAR(20));\n"
                                    "INSERT INTO T VALUES (1, 'one; uno');\nCOMMIT;\n");
    // Needs both the table and the procedure, so it fails unless the schema folder ran first.
    // ADD_ONE(1) yields 2, giving the row (2, 'two') beside (1, 'one; uno').
    const QString demo = Write("demo", "demo.sql", "INSERT INTO T SELECT Y, 'two' FROM ADD_ONE(1);\n");
    ASSERT_TRUE(CreateDatabaseIfMissing(params, schema.toStdString(), demo.toStdString()));
    auto att = FbAttachment::Open(params);
    EXPECT_EQ(Count(*att, "SELECT COUNT(*) FROM T"), 2);
    EXPECT_EQ(Count(*att, "SELECT ID FROM T WHERE NAME = 'two'"), 2);
    EXPECT_EQ(Count(*att, "SELECT MON$PAGE_SIZE FROM MON$DATABASE"), 16384);
    EXPECT_EQ(Count(*att, "SELECT COUNT(*) FROM RDB$DATABASE WHERE RDB$CHARACTER_SET_NAME = 'UTF8'"), 1);
}

TEST_F(ScriptDatabase, ExistingDatabaseIsLeftAlone)
{
    const QString schema = Write("schema", "a.sql", "CREATE TABLE T (ID INTEGER);\n");
    ASSERT_TRUE(CreateDatabaseIfMissing(params, schema.toStdString(), {}));
    // Running the folder again would either fail on the existing table T or create U; the test
    // expects neither.
    Write("schema", "b.sql", "CREATE TABLE U (ID INTEGER);\n");
    EXPECT_FALSE(CreateDatabaseIfMissing(params, schema.toStdString(), {}));
    auto att = FbAttachment::Open(params);
    EXPECT_EQ(Count(*att, "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'U'"), 0);
}

// A broken script names its file and line, and leaves no half-made database behind
// that a later start would take for a finished one.
TEST_F(ScriptDatabase, FailingScriptReportsWhereAndRemovesTheFile)
{
    const QString schema = Write("schema", "bad.sql", "CREATE TABLE T (ID INTEGER);\n\nCREATE TABLE OOPS (;\n");
    try {
        CreateDatabaseIfMissing(params, schema.toStdString(), {});
        FAIL() << "no error";
    } catch (const EFbError& e) {
        EXPECT_NE(std::string(e.what()).find("bad.sql:3"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(params.database)));
}

TEST_F(ScriptDatabase, ScriptMayNotConnectElsewhere)
{
    // Unlike the SET NAMES and COMMIT lines accepted above, CONNECT must raise an error and not be
    // skipped.
    const QString schema = Write("schema", "a.sql", "CONNECT '/tmp/other.fdb';\n");
    EXPECT_THROW(CreateDatabaseIfMissing(params, schema.toStdString(), {}), EFbError);
}

}  // namespace
