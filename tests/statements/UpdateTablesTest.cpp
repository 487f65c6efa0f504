// Reading the registry's update table blocks.

#include "statements/StatementRegistry.h"

#include <gtest/gtest.h>

TEST(UpdateTables, ABlockGivesKeysAndEachKindsColumns)
{
    // Each key line adds one entry to Keys, of one column or several, and lower-case names come
    // back in upper case: house_uniquenum is read as HOUSE_UNIQUENUM. Table blocks and statements
    // may stand in one text in turn.
    const TStatementRegistry reg = TStatementRegistry::Parse({{QStringLiteral("u"), QStringLiteral(
        "# head\n"
        "table tanks\n"
        "key TANK_UNIQUENUM\n"
        "key house_uniquenum TANK_NAME\n"
        "columns ADMIN STAFF: TANK_UNIQUENUM TANK_NAME\n"
        "columns MUDCOMPANY: TANK_NAME\n"
        "\n"
        "statement S\n"
        "text SELECT 1 FROM RDB$DATABASE\n"
        "table OTHER\n"
        "key K\n"
        "columns ADMIN: K\n")}});
    const TUpdateTableDef* t = reg.UpdateTable(QStringLiteral("Tanks"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Keys, (QList<QStringList>{{"TANK_UNIQUENUM"}, {"HOUSE_UNIQUENUM", "TANK_NAME"}}));
    // The superuser stands on no columns line and may still write TANK_UNIQUENUM. HOUSE_UNIQUENUM
    // is part of a key but on no columns line, so not even ADMIN may write it. The lower-case
    // tank_name shows that columns match in any case.
    const struct {
        unsigned kind;
        const char* column;
        bool may;
    } cases[] = {{skAdmin, "TANK_UNIQUENUM", true}, {skStaff, "tank_name", true}, {skSuper, "TANK_UNIQUENUM", true},
                 {skMudCompany, "TANK_NAME", true},   {skMudCompany, "TANK_UNIQUENUM", false},
                 {skCustomer, "TANK_NAME", false},   {skAdmin, "HOUSE_UNIQUENUM", false}};
    for (const auto& c : cases)
        EXPECT_EQ(t->MayWrite(c.kind, QString::fromLatin1(c.column)), c.may) << KindsText(c.kind).toStdString() << " " << c.column;
    EXPECT_FALSE(t->Writable(skCustomer));
    EXPECT_TRUE(reg.Find(QStringLiteral("S")));
    EXPECT_TRUE(reg.UpdateTable(QStringLiteral("OTHER")));
    // Tables and statements are looked up apart, so the name of a statement finds no table.
    EXPECT_FALSE(reg.UpdateTable(QStringLiteral("S")));
}

// A kind that may change only some columns: the rest it gives only a new row, each its one
// value, and only the kinds named add or remove rows.
TEST(UpdateTables, NewRowValuesAndTheKindsThatAddAndRemoveRows)
{
    // For ADMIN, is_admin=F gives no right to change the column; it is the one value a new row
    // gets from that kind. The delete line leaves removing rows to SUPER, while ADMIN, having
    // columns, may still add them.
    const TStatementRegistry reg = TStatementRegistry::Parse({{QStringLiteral("u"), QStringLiteral(
        "table USERS\n"
        "key USER_UNIQUENUM\n"
        "columns SUPER: USER_UNIQUENUM USER_NAME IS_ADMIN\n"
        "columns ADMIN: USER_UNIQUENUM USER_NAME is_admin=F\n"
        "delete SUPER\n"
        "table T\n"
        "key K\n"
        "columns ADMIN STAFF: K\n")}});
    const TUpdateTableDef* u = reg.UpdateTable(QStringLiteral("USERS"));
    ASSERT_TRUE(u);
    EXPECT_FALSE(u->MayWrite(skAdmin, QStringLiteral("IS_ADMIN")));
    EXPECT_TRUE(u->MayWrite(skSuper, QStringLiteral("IS_ADMIN")));
    EXPECT_EQ(u->NewRowValue(skAdmin, QStringLiteral("IS_ADMIN")), QStringLiteral("F"));
    // Null means that no value is prescribed: STAFF has no columns line in USERS, and ADMIN writes
    // USER_NAME freely.
    EXPECT_TRUE(u->NewRowValue(skStaff, QStringLiteral("IS_ADMIN")).isNull());
    EXPECT_TRUE(u->NewRowValue(skAdmin, QStringLiteral("USER_NAME")).isNull());
    EXPECT_TRUE(u->MayInsert(skAdmin));
    EXPECT_FALSE(u->MayDelete(skAdmin));
    EXPECT_TRUE(u->MayDelete(skSuper));
    EXPECT_FALSE(u->MayInsert(skStaff));
    const TUpdateTableDef* t = reg.UpdateTable(QStringLiteral("T"));
    // T has neither an insert nor a delete line, so the kinds with columns may do both; a kind
    // without columns may not.
    EXPECT_TRUE(t->MayInsert(skStaff) && t->MayDelete(skStaff));
    EXPECT_FALSE(t->MayDelete(skCustomer));
}

TEST(UpdateTables, AFaultyBlockIsRefusedWithItsLine)
{
    const struct {
        const char* text;
        const char* why;
    } cases[] = {
        {"table T\ncolumns ADMIN: A\n", "has no key"},
        {"table T\nkey A\ntable T\nkey A\n", "line 3: table 'T' stands twice"},
        {"table T U\nkey A\n", "line 1"},
        {"table T\nkey A A\n", "line 2"},
        {"table T\nkey A\ncolumns ADMIN A B\n", "line 3"},
        {"table T\nkey A\ncolumns CLERK: A\n", "line 3"},
        {"table T\nkey A\ncolumns ADMIN:\n", "line 3"},
        {"table T\nkey A\ncolumns ADMIN: A=\n", "line 3"},
        {"table T\nkey A\ncolumns ADMIN: =F\n", "line 3"},
        {"table T\nkey A\ncolumns ADMIN: A\ndelete CLERK\n", "line 4"},
        {"table T\nkey A\ncolumns ADMIN: A\ninsert\n", "line 4"},
        {"table T\nkey A\ntext SELECT 1 FROM RDB$DATABASE\n", "line 3"},
        {"key A\n", "line 1"},
    };
    for (const auto& c : cases) {
        // The trace names the faulty text, since the failure message inside the try block says
        // only that it was read.
        SCOPED_TRACE(c.text);
        try {
            TStatementRegistry::Parse({{QStringLiteral("u"), QString::fromLatin1(c.text)}});
            ADD_FAILURE() << "read";
        } catch (const EStatementError& e) {
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
        }
    }
}

TEST(UpdateTables, TheProgramDeclaresTheTablesItsWindowsWrite)
{
    const TStatementRegistry& reg = TStatementRegistry::Program();
    for (const char* name : {"TICKETS", "TICKETITEMS", "MUDCOMPANIES", "WAREHOUSES", "USERS", "TANKS"}) {
        const TUpdateTableDef* t = reg.UpdateTable(QLatin1String(name));
        // Stops before a null pointer is used below, and names the table that is not declared.
        ASSERT_TRUE(t) << name;
        EXPECT_TRUE(t->Writable(skAdmin)) << name;
    }
    EXPECT_FALSE(reg.UpdateTable(QStringLiteral("USERS"))->Writable(skStaff));
    EXPECT_TRUE(reg.UpdateTable(QStringLiteral("TICKETS"))->MayWrite(skMudCompany, QStringLiteral("TICKET_ID")));
}
