// Values reach the database and come back exactly as sent: a text the row text could
// not carry is refused before anything is stored, and BIGINT travels as 64 bits.

#include "DataClient.h"

#include "support/TestServer.h"

#include <gtest/gtest.h>

namespace {

// Sends values to a running server over a client connection and checks that each one is either
// stored exactly or refused with nothing changed. Setup gives each test its own server and a table
// VF holding one known row, and the tests then read columns back through Stored to compare them
// with what was sent. The first test tries texts with control bytes by several routes, and the
// second sends integers too large for 32 bits.
class ValueFidelity : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<TestServer>();
        ASSERT_TRUE(server->IsRunning()) << server->Error().toStdString();
        ASSERT_TRUE((c.Connect(server->Port()) && !c.LogIn().isEmpty()));
        ASSERT_EQ(c.Exec("CREATE TABLE VF (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), "
                         "CODE CHAR(4), NOTE BLOB SUB_TYPE TEXT, BIG BIGINT)"),
                  "");
        ASSERT_EQ(c.Exec("INSERT INTO VF (ID, NAME, CODE) VALUES (1, 'kept', 'K')"), "");
    }
    // Joins the column over all rows in ID order, each value ended by a semicolon, so the result
    // also shows the row count: a stray second row would turn "kept;" into "kept;fine;".
    QByteArray Stored(const QByteArray& column)
    {
        const auto rows = c.Rows("SELECT " + column + " FROM VF ORDER BY ID");
        QByteArray all;
        for (const RowCells& r : rows)
            all += (r.at(0).null ? QByteArray("<null>") : r.at(0).text) + ";";
        return all;
    }

    // Members are destroyed in reverse order, so the client goes before the server it is connected
    // to.
    std::unique_ptr<TestServer> server;
    DataClient c;
};

TEST_F(ValueFidelity, ControlBytesInATextAreRefusedNamingTheField)
{
    TThinParamList bound;
    bound.Add()->SetName(QStringLiteral("P"));
    bound[0].SetAsString(QStringLiteral("x\x03y"));
    struct Case {
        const char* road;
        std::function<QByteArray()> send;
        const char* field;
    };
    // The lambdas capture by reference and run only in the loop below, so what they use must live
    // until then. The split literal "a\x02" "b" keeps b from being read as a third hex digit.
    std::vector<Case> cases = {
        {"exec insert", [&] { return c.Exec("INSERT INTO VF (ID, NAME) VALUES (2, 'a\x02" "b')"); }, "NAME"},
        {"exec insert, second column", [&] { return c.Exec("INSERT INTO VF (ID, NAME, CODE) VALUES (2, 'ok', 'c\x01')"); },
         "CODE"},
        {"exec update", [&] { return c.Exec("UPDATE VF SET NAME = 'n\x06' WHERE ID = 1"); }, "NAME"},
        {"apply update, quoted column",
         [&] { return c.Apply({{"UPDATE VF SET CODE = 'z', \"NAME\" = 'q\x04' WHERE ID = 1", {}}}); }, "NAME"},
        {"apply, second statement",
         [&] {
             // The first statement is valid by itself, so finding only "kept;" afterwards proves
             // the whole batch was dropped.
             return c.Apply({{"INSERT INTO VF (ID, NAME) VALUES (3, 'fine')", {}},
                             {"UPDATE VF SET NAME = 'b\x05' WHERE ID = 1", {}}});
         },
         "NAME"},
        {"bound text parameter", [&] { return c.Exec("UPDATE VF SET NAME = :P WHERE ID = 1", bound.AsParamListText()); },
         "P"},
    };
    // SUSPEND lets the procedure be opened with a SELECT as well as called, and its update of row
    // 1 would expose a value that got through.
    ASSERT_EQ(c.Exec("CREATE PROCEDURE VF_PUT (N VARCHAR(20)) RETURNS (R INTEGER) AS BEGIN "
                     "UPDATE VF SET NAME = :N WHERE ID = 1; R = 1; SUSPEND; END"),
              "");
    const auto storedProc = [&](const QByteArray& value) {
        TThinParamList p;
        p.Add()->SetName(QStringLiteral("N"));
        p[0].SetAsString(value);
        return c.OpenStoredProc("VF_PUT", p).error();
    };
    // A procedure argument has no column name, so the error is expected to give its position.
    cases.push_back({"open of a writing procedure", [&] { return c.Open("SELECT * FROM VF_PUT('p\x02')").error(); },
                     "parameter 1 of VF_PUT"});
    cases.push_back({"stored procedure", [&] { return storedProc("s\x01"); }, "N"});
    for (const Case& k : cases) {
        const QByteArray error = k.send();
        EXPECT_TRUE(error.contains("control byte")) << k.road << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(QByteArray("value for ") + k.field)) << k.road << ": " << error.toStdString();
        EXPECT_EQ(Stored("NAME"), "kept;") << k.road;
        EXPECT_EQ(Stored("CODE"), "K;") << k.road;
    }
    // A memo keeps every byte on the wire, so it takes them; and the next edit works.
    TThinParamList memo;
    memo.Add()->SetName(QStringLiteral("MemoNOTE"));
    memo[0].SetAsMemo(QStringLiteral("line\x02 two"));
    EXPECT_EQ(c.Exec("UPDATE VF SET NOTE = :MemoNOTE WHERE ID = 1", memo.AsParamListText()), "");
    EXPECT_EQ(Stored("NOTE"), QByteArray("line\x02 two;"));
    // The condition on the old name matches only if the refused edits left it alone.
    EXPECT_EQ(c.Exec("UPDATE VF SET NAME = 'edited' WHERE ID = 1 AND NAME = 'kept'"), "");
    EXPECT_EQ(Stored("NAME"), "edited;");
}

TEST_F(ValueFidelity, BigintTravelsAsALargeInteger)
{
    // The first value is just past the 32-bit limit of 2147483647, and the other two are the ends
    // of the 64-bit range.
    for (const QByteArray v : {"3000000000", "-9223372036854775808", "9223372036854775807"}) {
        ASSERT_EQ(c.Exec("UPDATE VF SET BIG = " + v + " WHERE ID = 1"), "") << v.toStdString();
        Reply r = c.Open("SELECT BIG, COUNT(*) N FROM VF GROUP BY BIG");
        ASSERT_TRUE(r.ok()) << r.error().toStdString();
        const auto defs = ParseFieldDefs(r.messages[0].ReadFieldText());
        ASSERT_EQ(defs.size(), 2u);
        EXPECT_EQ(defs[0].ordinal, 25) << "ftLargeint";
        EXPECT_EQ(defs[1].ordinal, 25) << "COUNT is a BIGINT too";
        EXPECT_EQ(Stored("BIG"), v + ";");
    }
}

}  // namespace
