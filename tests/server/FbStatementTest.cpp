#include "server/FbStatement.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class FbFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        params.database = dir->filePath("fb.fdb").toStdString();
        auto att = FbAttachment::Create(params);
        FbTransaction tr(*att);
        att->ExecuteImmediate(tr, "CREATE TABLE V (ID INTEGER, I16 SMALLINT, I32 INTEGER, I64 BIGINT,"
                                  " N NUMERIC(15,4), D DOUBLE PRECISION, F FLOAT, C CHAR(3), S VARCHAR(40),"
                                  " DT DATE, TM TIME, TS TIMESTAMP, B BOOLEAN, MEMO BLOB SUB_TYPE TEXT,"
                                  " BIN BLOB SUB_TYPE BINARY, OCT VARCHAR(8) CHARACTER SET OCTETS)");
        tr.Commit();
        tr.Start();
        att->ExecuteImmediate(tr, "CREATE PROCEDURE TWICE (X INTEGER) RETURNS (Y INTEGER, T VARCHAR(10)) "
                                  "AS BEGIN Y = X * 2; T = 'ok'; END");
        tr.Commit();
    }
    static void TearDownTestSuite() { delete dir; }
    void SetUp() override { att = FbAttachment::Open(params); }

    static QTemporaryDir* dir;
    static FbConnectParams params;
    std::unique_ptr<FbAttachment> att;
};
QTemporaryDir* FbFixture::dir = nullptr;
FbConnectParams FbFixture::params;

struct RoundTrip {
    const char* column;
    FbValue bound;
    FbValue expected;
};

// Every kind of value goes in as a parameter and comes back typed, NULL included.
TEST_F(FbFixture, TypedValuesRoundTrip)
{
    const QByteArray utf8 = QString::fromUtf8("Bohrschlamm \u00e4\u00f6\u00fc \u20ac").toUtf8();
    const QByteArray big(100000, 'x');
    const std::vector<RoundTrip> cases = {
        {"I16", FbValue::Integer(-12), FbValue::Integer(-12)},
        {"I32", FbValue::Integer(2147483647), FbValue::Integer(2147483647)},
        {"I64", FbValue::Integer(INT64_C(-9000000000000)), FbValue::Integer(INT64_C(-9000000000000))},
        {"N", FbValue::Integer(123456789, -4), FbValue::Integer(123456789, -4)},
        {"N", FbValue::Integer(5), FbValue::Integer(50000, -4)},
        {"N", FbValue::Text("12.5"), FbValue::Integer(125000, -4)},
        {"D", FbValue::Float(0.1), FbValue::Float(0.1)},
        {"F", FbValue::Float(0.5), FbValue::Float(0.5)},
        {"C", FbValue::Text("T"), FbValue::Text("T")},
        {"S", FbValue::Text(utf8), FbValue::Text(utf8)},
        {"S", FbValue::Integer(42), FbValue::Text("42")},
        {"DT", FbValue::Date(QDate(2024, 2, 29)), FbValue::Date(QDate(2024, 2, 29))},
        {"DT", FbValue::Date(QDate(1899, 12, 30)), FbValue::Date(QDate(1899, 12, 30))},
        {"TM", FbValue::Time(QTime(23, 59, 58, 123)), FbValue::Time(QTime(23, 59, 58, 123))},
        {"TS", FbValue::Timestamp(QDateTime(QDate(2001, 1, 2), QTime(3, 4, 5))),
         FbValue::Timestamp(QDateTime(QDate(2001, 1, 2), QTime(3, 4, 5)))},
        {"B", FbValue::Boolean(true), FbValue::Boolean(true)},
        {"MEMO", FbValue::Text(big), FbValue::Text(big)},
        {"MEMO", FbValue::Text(""), FbValue::Text("")},
        {"BIN", FbValue::Bytes(QByteArray("\0\1\2\xff", 4)), FbValue::Bytes(QByteArray("\0\1\2\xff", 4))},
        {"OCT", FbValue::Bytes(QByteArray("\0a", 2)), FbValue::Bytes(QByteArray("\0a", 2))},
        {"S", FbValue::Null(), FbValue::Null()},
        {"MEMO", FbValue::Null(), FbValue::Null()},
        {"N", FbValue::Null(), FbValue::Null()},
    };
    int id = 0;
    for (const RoundTrip& c : cases) {
        ++id;
        const std::string col = c.column;
        FbTransaction tr(*att);
        FbStatement ins(*att, tr);
        ins.Prepare("INSERT INTO V (ID, " + col + ") VALUES (?, ?)");
        ins.Bind(0, FbValue::Integer(id));
        ins.Bind(1, c.bound);
        ins.Execute();
        EXPECT_EQ(ins.RowsAffected(), 1) << col;
        FbStatement sel(*att, tr);
        sel.Prepare("SELECT " + col + " FROM V WHERE ID = ?");
        sel.Bind(0, FbValue::Integer(id));
        sel.Execute();
        ASSERT_TRUE(sel.Fetch()) << col;
        const FbValue got = sel.Value(0);
        EXPECT_TRUE(got == c.expected) << "case " << id << " " << col << ": got '" << got.AsText().left(40).toStdString()
                                       << "' kind " << int(got.kind());
        EXPECT_FALSE(sel.Fetch());
        tr.Commit();
    }
}

TEST_F(FbFixture, ConversionsOfValues)
{
    EXPECT_EQ(FbValue::Integer(-15, -1).AsText(), "-1.5");
    EXPECT_EQ(FbValue::Integer(-15, -1).AsInt64(), -2);
    EXPECT_EQ(FbValue::Integer(5, -4).AsText(), "0.0005");
    EXPECT_DOUBLE_EQ(FbValue::Integer(12345, -4).AsDouble(), 1.2345);
    EXPECT_DOUBLE_EQ(FbValue::Date(QDate(1900, 1, 1)).AsDouble(), 2.0);
    EXPECT_DOUBLE_EQ(FbValue::Timestamp(QDate(1899, 12, 30), 43200u * 10000u).AsDouble(), 0.5);
    EXPECT_EQ(FbValue::Text("x").AsInt64(), 0);
    EXPECT_EQ(FbValue::Null().AsText(), "");
}

TEST_F(FbFixture, ExecuteProcedureAndColumnInfo)
{
    FbTransaction tr(*att);
    FbStatement st(*att, tr);
    st.Prepare("EXECUTE PROCEDURE TWICE(?)");
    EXPECT_EQ(st.StatementType(), FbStatement::Type::ExecProcedure);
    ASSERT_EQ(st.ParamCount(), 1);
    st.Bind(0, FbValue::Integer(21));
    st.Execute();
    ASSERT_TRUE(st.Fetch());
    EXPECT_EQ(st.Value(0).AsInt64(), 42);
    EXPECT_EQ(st.Value(1).AsText(), "ok");
    EXPECT_EQ(st.Column(0).name, "Y");
    EXPECT_FALSE(st.Fetch());

    FbStatement sel(*att, tr);
    sel.Prepare("SELECT ID AS KEY_ID, N FROM V");
    EXPECT_EQ(sel.Column(0).alias, "KEY_ID");
    EXPECT_EQ(sel.Column(0).relation, "V");
    EXPECT_EQ(sel.Column(1).scale, -4);
    EXPECT_TRUE(sel.Column(1).nullable);
}

TEST_F(FbFixture, ErrorsCarryTheEngineText)
{
    FbTransaction tr(*att);
    FbStatement st(*att, tr);
    try {
        st.Prepare("SELECT NOPE FROM V");
        FAIL();
    } catch (const EFbError& e) {
        EXPECT_NE(std::string(e.what()).find("NOPE"), std::string::npos) << e.what();
        EXPECT_EQ(e.SqlCode(), -206);
    }
    st.Prepare("INSERT INTO V (ID, I16) VALUES (?, ?)");
    st.Bind(1, FbValue::Integer(100000));  // does not fit a SMALLINT
    EXPECT_THROW(st.Execute(), EFbError);
    EXPECT_THROW(st.Bind(2, FbValue::Integer(1)), EFbError);
    EXPECT_THROW(FbAttachment::Open({"/nonexistent/x.fdb", {}, {}, {}}), EFbError);
}

TEST(FbApi, RemoteOrEmbedded)
{
    EXPECT_FALSE(FbIsRemoteDatabase("/data/qvn.fdb"));
    EXPECT_FALSE(FbIsRemoteDatabase("./a:b.fdb"));
    EXPECT_FALSE(FbIsRemoteDatabase("qvn.fdb"));
    EXPECT_TRUE(FbIsRemoteDatabase("dbhost:/data/qvn.fdb"));
    EXPECT_TRUE(FbIsRemoteDatabase("dbhost/3051:/data/qvn.fdb"));
    EXPECT_TRUE(FbIsRemoteDatabase("inet://dbhost/qvn"));
}

}  // namespace
