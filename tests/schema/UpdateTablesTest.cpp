// The registry's update tables against the database: a statement keyed by a declared key
// names at most one row, and each kind may write what its role may write and no more.

#include "DemoDatabase.h"
#include "server/UpdateGrammar.h"
#include "statements/StatementRegistry.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// Holds the update tables of the program's statement registry against Firebird's system tables in
// a copy of the demo database, so that a column, key or grant changed on one side only fails a
// test. The first two tests read names and privileges as sets through the fixture's helper and
// compare them with the registry. The third sends generated statements through ReadCachedUpdate
// and has the engine prepare the result. The later tests take the first column list of a table as
// its full list, which the first test establishes.
class UpdateTables : public DemoCopyTest {
protected:
    // System tables pad names with blanks, so each is trimmed; otherwise no name would equal the
    // registry's. Repeated rows collapse into one entry.
    QSet<QString> Column(const std::string& sql)
    {
        QSet<QString> out;
        for (const std::string& row : Rows(sql))
            out.insert(QString::fromStdString(row).trimmed());
        return out;
    }
};

TEST_F(UpdateTables, KeysHoldThePrimaryKeyAndColumnsAreTheTables)
{
    const auto& tables = TStatementRegistry::Program().UpdateTables();
    // Without a lower bound an empty registry would pass, since the loop would check nothing.
    ASSERT_GT(tables.size(), 30);
    for (const TUpdateTableDef& t : tables) {
        SCOPED_TRACE(t.Name.toStdString());
        const std::string name = t.Name.toStdString();
        const QSet<QString> columns = Column("SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '" +
                                             name + "'");
        ASSERT_FALSE(columns.isEmpty()) << "no such table";
        // The constraint leads to its index, and the index segments name the key columns.
        const QSet<QString> primary = Column(
            "SELECT S.RDB$FIELD_NAME FROM RDB$RELATION_CONSTRAINTS C JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = "
            "C.RDB$INDEX_NAME WHERE C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' AND C.RDB$RELATION_NAME = '" + name + "'");
        for (const QStringList& key : t.Keys) {
            const QSet<QString> k(key.begin(), key.end());
            EXPECT_TRUE(columns.contains(k)) << key.join(u' ').toStdString();
            // A key may hold more than the primary key but not less: with a primary key of A and
            // B, the key A, B, C passes and A alone fails, as it could match several rows.
            EXPECT_TRUE(k.contains(primary)) << key.join(u' ').toStdString() << " leaves out part of the primary key";
        }
        // The first line is the superuser's with every column; the others may keep some back.
        ASSERT_FALSE(t.Columns.isEmpty());
        // Equality, not containment: a column added to the table fails here until the registry
        // lists it too.
        EXPECT_EQ(QSet<QString>(t.Columns.front().second.begin(), t.Columns.front().second.end()), columns);
        for (const auto& [kinds, list] : t.Columns)
            EXPECT_TRUE(columns.contains(QSet<QString>(list.begin(), list.end()))) << KindsText(kinds).toStdString();
        for (const auto& [kinds, values] : t.NewRowValues)
            for (const QString& column : values.keys())
                EXPECT_TRUE(columns.contains(column)) << KindsText(kinds).toStdString() << " " << column.toStdString();
    }
}

TEST_F(UpdateTables, EachKindWritesWhatItsRoleMayWrite)
{
    const struct {
        const char* role;
        unsigned kind;
    } roles[] = {{"QVN_ADMIN", skAdmin}, {"QVN_STAFF", skStaff}, {"QVN_CUSTOMER", skCustomer}, {"QVN_MUDCO", skMudCompany}};
    for (const TUpdateTableDef& t : TStatementRegistry::Program().UpdateTables())
        for (const auto& r : roles) {
            SCOPED_TRACE(t.Name.toStdString() + " " + r.role);
            const std::string on = "RDB$USER = '" + std::string(r.role) + "' AND RDB$RELATION_NAME = '" +
                                   t.Name.toStdString() + "'";
            // One privilege can have several rows, for instance one per column, so the letters are
            // gathered in a set of at most I, U and D.
            const QSet<QString> granted =
                Column("SELECT RDB$PRIVILEGE FROM RDB$USER_PRIVILEGES WHERE " + on + " AND RDB$PRIVILEGE IN ('I', 'U', 'D')");
            // A role the engine lets change only some columns (no adding or removing rows)
            // changes at most those by cached updates.
            const QSet<QString> someColumns = Column("SELECT RDB$FIELD_NAME FROM RDB$USER_PRIVILEGES WHERE " + on +
                                                     " AND RDB$PRIVILEGE = 'U' AND RDB$FIELD_NAME IS NOT NULL");
            // A grant on the whole table leaves the field name NULL, so a filled set means that
            // UPDATE was granted column by column.
            if (granted == QSet<QString>{QStringLiteral("U")} && !someColumns.isEmpty()) {
                EXPECT_FALSE(t.MayInsert(r.kind));
                EXPECT_FALSE(t.MayDelete(r.kind));
                // Checked in one direction only: the registry may offer fewer columns than the
                // role was granted, but none beyond them.
                for (const QString& column : t.Columns.front().second)
                    if (t.MayWrite(r.kind, column)) EXPECT_TRUE(someColumns.contains(column)) << column.toStdString();
                continue;
            }
            EXPECT_EQ(t.Writable(r.kind), granted.size() == 3) << granted.values().join(u',').toStdString();
        }
}

TEST_F(UpdateTables, WhatTheGrammarWritesPreparesForEveryTableAndKey)
{
    for (const TUpdateTableDef& t : TStatementRegistry::Program().UpdateTables()) {
        const QStringList& columns = t.Columns.front().second;
        // Names every column with one NULL each. The statement is prepared and never executed, so
        // NOT NULL columns do not get in the way.
        const QString insert = QStringLiteral("Insert Into %1 (%2)\r Values (%3)")
                                   .arg(t.Name, columns.join(u','), QStringList(columns.size(), QStringLiteral("NULL")).join(u','));
        QStringList texts{insert};
        for (const QStringList& key : t.Keys) {
            QStringList conditions;
            // Keys A and B of table T give T.A = 1 AND T.B = 1; the value only has to prepare.
            for (const QString& k : key)
                conditions << t.Name + u'.' + k + QStringLiteral(" = 1");
            const QString where = QStringLiteral("  Where ") + conditions.join(QStringLiteral(" AND "));
            // Each key adds an UPDATE and a DELETE, so a table with two keys yields five texts
            // with the insert.
            texts << QStringLiteral("UPDATE %1 SET %1.%2 = NULL").arg(t.Name, columns.last()) + where
                  << QStringLiteral("DELETE FROM ") + t.Name + u' ' + where;
        }
        for (const QString& text : texts) {
            SCOPED_TRACE(text.toStdString());
            // Read as the superuser, because the insert names all columns and other kinds may have
            // some kept back. What is prepared below is the text the grammar returns, not the one
            // passed in.
            const TCachedUpdate u = ReadCachedUpdate(text.toUtf8(), skSuper);
            FbTransaction tr(*att);
            FbStatement st(*att, tr);
            EXPECT_NO_THROW(st.Prepare(u.text.toStdString())) << u.text.toStdString();
            tr.Rollback();
        }
    }
}

}  // namespace
