// Generated update SQL through a real thinserver: the socket's custom literals, a change
// to a row of a two-table select going to each table, NULLs and quotes; and the option
// set and 4-byte integer texts of the messages.

#include "ThinNet/ThinClientDataSet.h"
#include "ThinNet/ThinUpdateSQL.h"
#include "platform/data/DataError.h"
#include "support/LogInSocket.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

class UpdateSqlServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.IsRunning()) << server.Error().toStdString();
        bool verified = false;
        LogInSocket(socket, server, QStringLiteral("ADMIN"), &verified);
        ASSERT_TRUE(verified);
    }
    /// One value of the demo database as it stands now; "<null>" for NULL.
    QString Value(const QString& sql)
    {
        TThinClientDataSet q;
        q.Name = QStringLiteral("ThinProbe");
        q.SetThinClientSocket(&socket);
        q.SetSQL({sql});
        q.Open();
        if (q.IsEmpty())
            return QStringLiteral("<no row>");
        TField* f = q.Fields()[0];
        return f->IsNull() ? QStringLiteral("<null>") : f->AsString();
    }
    /// The groups of the demo's mud company 10 with their company's columns: a select over
    /// two tables whose changes go to each table by the table list.
    void OpenGroups(TThinClientDataSet& ds)
    {
        ds.Name = QStringLiteral("ThinGroups");
        ds.SetThinClientSocket(&socket);
        ds.SetUpdateMethod(umCached);
        ds.UpdateTableName = QStringLiteral("MUDCOMPANY_PROD_GROUPS");
        ds.PrimeFields = QStringList{"PROD_GROUP_UNIQUENUM"};
        ds.FMultiTable = {"MUDCOMPANY_PROD_GROUPS|PROD_GROUP_UNIQUENUM;1", "MUDCOMPANY_PROD_GROUPS|PROD_GROUP_NAME;0",
                          "MUDCOMPANY_PROD_GROUPS|MUD_UNIQUENUM;0",        "",
                          "MUDCOMPANIES|MUD_UNIQUENUM;1",                   "MUDCOMPANIES|TEL;0",
                          "MUDCOMPANIES|FAX;0",                             "MUDCOMPANIES|MUD_NAME;0"};
        ds.SetSQL({QStringLiteral("SELECT G.PROD_GROUP_UNIQUENUM, G.PROD_GROUP_NAME, M.MUD_UNIQUENUM, M.MUD_NAME, "
                                  "M.TEL, M.FAX FROM MUDCOMPANY_PROD_GROUPS G JOIN MUDCOMPANIES M "
                                  "ON M.MUD_UNIQUENUM = G.MUD_UNIQUENUM WHERE G.MUD_UNIQUENUM = 10")});
        ds.Open();
    }
    /// The statements an apply of ds would send now.
    static QStringList Statements(TThinClientDataSet& ds)
    {
        QStringList out;
        const std::unique_ptr<TThinParamList> list = ds.BuildStatementParamList();
        for (int i = 0; i < list->Count(); ++i)
            out << (*list)[i].Name().trimmed();
        return out;
    }

    TestServer server;
    TThinClientSocket socket;
};

}  // namespace

TEST_F(UpdateSqlServer, ARowOfTwoTablesGoesToEachTableInOneApply)
{
    const struct {
        const char* name;
        std::function<void(TThinClientDataSet&)> change;
        QStringList statements;
        QList<std::pair<QString, QString>> stored;  // query, value after the apply
    } cases[] = {
        {"both tables' columns",
         [](TThinClientDataSet& ds) {
             ASSERT_TRUE(ds.Locate("PROD_GROUP_UNIQUENUM", 2461, {}));
             ds.Edit();
             ds.FieldByName("PROD_GROUP_NAME")->SetAsString("O'WEIGHT");
             ds.FieldByName("TEL")->SetAsString("780-555-0101");
             ds.Post();
         },
         {"UPDATE MUDCOMPANY_PROD_GROUPS SET MUDCOMPANY_PROD_GROUPS.PROD_GROUP_NAME = 'O''WEIGHT'  Where "
          "MUDCOMPANY_PROD_GROUPS.PROD_GROUP_UNIQUENUM = 2461",
          "UPDATE MUDCOMPANIES SET MUDCOMPANIES.TEL = '780-555-0101'  Where MUDCOMPANIES.MUD_UNIQUENUM = 10"},
         {{"SELECT PROD_GROUP_NAME FROM MUDCOMPANY_PROD_GROUPS WHERE PROD_GROUP_UNIQUENUM = 2461", "O'WEIGHT"},
          {"SELECT TEL FROM MUDCOMPANIES WHERE MUD_UNIQUENUM = 10", "780-555-0101"},
          {"SELECT PROD_GROUP_NAME FROM MUDCOMPANY_PROD_GROUPS WHERE PROD_GROUP_UNIQUENUM = 2462", "VISCOSIFIER"}}},
        {"one table's column only, set to NULL",
         [](TThinClientDataSet& ds) {
             ASSERT_TRUE(ds.Locate("PROD_GROUP_UNIQUENUM", 2462, {}));
             ds.Edit();
             ds.FieldByName("TEL")->Clear();
             ds.Post();
         },
         {"UPDATE MUDCOMPANIES SET MUDCOMPANIES.TEL = NULL  Where MUDCOMPANIES.MUD_UNIQUENUM = 10"},
         {{"SELECT TEL FROM MUDCOMPANIES WHERE MUD_UNIQUENUM = 10", "<null>"}}},
        {"a new row of both tables",
         [](TThinClientDataSet& ds) {
             ds.Append();
             ds.FieldByName("PROD_GROUP_UNIQUENUM")->SetAsInteger(990001);
             ds.FieldByName("PROD_GROUP_NAME")->SetAsString("SPOTTING");
             ds.FieldByName("MUD_UNIQUENUM")->SetAsInteger(990002);
             ds.FieldByName("MUD_NAME")->SetAsString("SPLIT \"TEST\" MUD");
             ds.Post();
         },
         {"Insert Into MUDCOMPANY_PROD_GROUPS (PROD_GROUP_UNIQUENUM,PROD_GROUP_NAME,MUD_UNIQUENUM)\r Values "
          "(990001,'SPOTTING',990002)",
          "Insert Into MUDCOMPANIES (MUD_UNIQUENUM,MUD_NAME)\r Values (990002,'SPLIT \"TEST\" MUD')"},
         {{"SELECT MUD_UNIQUENUM FROM MUDCOMPANY_PROD_GROUPS WHERE PROD_GROUP_UNIQUENUM = 990001", "990002"},
          {"SELECT MUD_NAME FROM MUDCOMPANIES WHERE MUD_UNIQUENUM = 990002", "SPLIT \"TEST\" MUD"}}},
        {"a deletion is not split",
         [](TThinClientDataSet& ds) {
             ASSERT_TRUE(ds.Locate("PROD_GROUP_UNIQUENUM", 2463, {}));
             ds.Delete();
         },
         {"DELETE FROM MUDCOMPANY_PROD_GROUPS  Where MUDCOMPANY_PROD_GROUPS.PROD_GROUP_UNIQUENUM = 2463"},
         {{"SELECT COUNT(*) FROM MUDCOMPANY_PROD_GROUPS WHERE PROD_GROUP_UNIQUENUM = 2463", "0"},
          {"SELECT COUNT(*) FROM MUDCOMPANIES WHERE MUD_UNIQUENUM = 10", "1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TThinClientDataSet ds;
        OpenGroups(ds);
        ASSERT_GE(ds.RecordCount(), 3);
        c.change(ds);
        EXPECT_EQ(Statements(ds), c.statements);
        EXPECT_EQ(ds.UpdateTableName, "MUDCOMPANY_PROD_GROUPS") << "put back after the split";
        EXPECT_EQ(ds.PrimeFields, QStringList{"PROD_GROUP_UNIQUENUM"});
        QString error;
        ASSERT_NO_THROW(ds.ApplyCachedUpdates(2, &error)) << error.toStdString();
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        for (const auto& [sql, value] : c.stored)
            EXPECT_EQ(Value(sql), value) << sql.toStdString();
    }
}

TEST_F(UpdateSqlServer, TheSocketsCustomFormatWritesTheLiteralsItHandles)
{
    // The program writes telephone numbers in its own form; other fields, and a handler
    // that gives back no text, leave the literal to the dataset.
    QStringList asked;
    socket.OnCustomFormat = [&asked](TDataSet*, TDataSet* source, const QString& field, QString& text, bool& handled) {
        asked << field;
        if (field == "TEL" && !source->FieldByName(field)->IsNull()) {
            text = "'(" + source->FieldByName(field)->AsString().left(3) + ") " +
                   source->FieldByName(field)->AsString().mid(4) + "'";
            handled = true;
        } else if (field == "FAX") {
            handled = true;  // but no text: the dataset's own literal stands
        }
    };
    TThinClientDataSet ds;
    OpenGroups(ds);
    ds.FMultiTable.clear();
    ds.UpdateTableName = "MUDCOMPANIES";
    ds.PrimeFields = QStringList{"MUD_UNIQUENUM"};
    ASSERT_TRUE(ds.Locate("PROD_GROUP_UNIQUENUM", 2461, {}));
    const struct {
        const char* field;
        QString value;
        QString statement;
        QString stored;
    } cases[] = {
        {"TEL", "780-555-0199", "UPDATE MUDCOMPANIES SET MUDCOMPANIES.TEL = '(780) 555-0199'  Where MUDCOMPANIES.MUD_UNIQUENUM = 10",
         "(780) 555-0199"},
        {"FAX", "O'HARA 1", "UPDATE MUDCOMPANIES SET MUDCOMPANIES.FAX = 'O''HARA 1'  Where MUDCOMPANIES.MUD_UNIQUENUM = 10",
         "O'HARA 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        asked.clear();
        ds.Edit();
        ds.FieldByName(c.field)->SetAsString(c.value);
        ds.Post();
        EXPECT_EQ(Statements(ds), QStringList{c.statement});
        EXPECT_TRUE(asked.contains(c.field));
        EXPECT_TRUE(asked.contains("MUD_UNIQUENUM")) << "the WHERE clause's values are asked too";
        ASSERT_NO_THROW(ds.ApplyCachedUpdates(2));
        EXPECT_EQ(Value(QString("SELECT %1 FROM MUDCOMPANIES WHERE MUD_UNIQUENUM = 10").arg(c.field)), c.stored);
    }
}

TEST(MultiTableList, LinesTablesAndKeys)
{
    TThinMultiTableList list;
    list.LoadLines({"TICKETS|TICKET_UNIQUENUM;1", "", "  TICKETITEMS|TICKET_UNIQUENUM;1", "tickets|NOTES;0",
                    "TICKETITEMS|TICKET_ENTRYNO;1", "TICKETITEMS|QTY;x"});
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.TableName(0), "TICKETS");
    EXPECT_EQ(list.TableName(1), "TICKETITEMS");
    ASSERT_TRUE(list.FieldsOf("Tickets"));
    EXPECT_EQ(list.FieldsOf("Tickets")->size(), 2);
    EXPECT_EQ(list.FieldsOf("TICKETITEMS")->at(2).Name, "QTY");
    EXPECT_FALSE(list.FieldsOf("TICKETITEMS")->at(2).Key);
    EXPECT_EQ(list.FieldsOf("NONE"), nullptr);
    EXPECT_EQ(list.KeyFieldsText(0), "TICKET_UNIQUENUM");
    EXPECT_EQ(list.KeyFieldsText(1), "TICKET_UNIQUENUM\r\nTICKET_ENTRYNO");
    list.LoadLines({"USERS|USER_NAME;0"});
    EXPECT_EQ(list.Count(), 1) << "loading again starts afresh";
    for (const QString bad : {"NOBAR;1", "T|;1", "T|FIELD", "|FIELD;1"})
        EXPECT_THROW(list.LoadLines({bad}), EDatabaseError) << bad.toStdString();
}

TEST(MessageIntegers, OptionSetsAndFourByteTexts)
{
    const struct {
        uint32_t options;
        int value;
    } sets[] = {{0, 0}, {1u << 0, 1}, {(1u << 4) | (1u << 9), 528}, {0xFFFFu, 65535}, {0x1FFFFu, 65535}};
    for (const auto& s : sets) {
        EXPECT_EQ(OptionsToInt(s.options), s.value);
        EXPECT_EQ(IntToOptions(s.value), s.options & 0xFFFFu);
    }
    EXPECT_EQ(IntToOptions(-1), 0xFFFFu) << "only the low 16 bits";
    const struct {
        int32_t value;
        QByteArray text;
    } ints[] = {{0, QByteArray("\0\0\0\0", 4)},
                {1, QByteArray("\x01\0\0\0", 4)},
                {0x12345678, QByteArray("\x78\x56\x34\x12", 4)},
                {-2, QByteArray("\xfe\xff\xff\xff", 4)}};
    for (const auto& i : ints) {
        EXPECT_EQ(IntToStr4(i.value), i.text);
        EXPECT_EQ(Str4ToInt("ab" + i.text + "z", 3), i.value);
    }
    EXPECT_EQ(Str4ToInt(QByteArray("\x01\0\0", 3), 1), 0) << "three bytes are no integer";
    EXPECT_EQ(Str4ToInt(QByteArray("\x01\0\0\0", 4), 0), 0) << "positions count from 1";
}
