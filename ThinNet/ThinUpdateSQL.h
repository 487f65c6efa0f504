#pragma once
// The table list of a dataset whose select joins several tables (FMultiTable): which of its
// fields belong to which table, and which of them are that table's key.

#include <QList>
#include <QString>
#include <QStringList>

class TThinMultiTableList {
public:
    struct TTableField {
        QString Name;
        bool Key = false;
    };
    /// Rebuilds the list from lines "TABLE|FIELD;1" (last character "1": a key field);
    /// empty lines are skipped, a line without "|" or ";" raises EDatabaseError.
    void LoadLines(const QStringList& lines);
    int Count() const { return int(FTables.size()); }
    QString TableName(int index) const { return FTables.at(index).Name; }
    /// The table's fields (names compared without regard to case); nullptr for none.
    const QList<TTableField>* FieldsOf(const QString& table) const;
    /// The key field names of the table at index, one per line.
    QString KeyFieldsText(int index) const;

private:
    struct TTable {
        QString Name;
        QList<TTableField> Fields;
    };
    QList<TTable> FTables;
};
