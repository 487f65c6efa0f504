#include "UpdateGrammar.h"

#include "DataSession.h"
#include "SqlLexer.h"
#include "SqlText.h"
#include "StatementMatcher.h"

#include <QSet>
#include <algorithm>
#include <string>

namespace {

using Kind = TSqlToken::Kind;

[[noreturn]] void Refuse(const std::string& why) { throw EStatementRefused("cached update refused: " + why); }

class TReader {
public:
    TReader(const QByteArray& sql, unsigned kinds, const TStatementRegistry& registry)
        : FSql(sql), FKinds(kinds), FRegistry(registry)
    {
        for (const TSqlToken& t : SqlTokens(sql, true)) {
            if (t.IsComment())
                Refuse("a comment");
            if (t.kind == Kind::Bad)
                Refuse("text that cannot be read: " + sql.mid(t.begin, 20).toStdString());
            FTokens.push_back(t);
        }
        // The generator ends a statement with ";" under some settings.
        if (!FTokens.empty() && FTokens.back().IsPunct(";"))
            FTokens.pop_back();
    }

    TCachedUpdate Read()
    {
        TCachedUpdate out;
        if (Word("INSERT")) {
            Expect("INTO");
            out.kind = TCachedUpdate::Kind::Insert;
            Table(out);
            ReadInsert(out);
        } else if (Word("UPDATE")) {
            out.kind = TCachedUpdate::Kind::Update;
            Table(out);
            Expect("SET");
            ReadSet(out);
            ReadKey(out);
        } else if (Word("DELETE")) {
            Expect("FROM");
            out.kind = TCachedUpdate::Kind::Delete;
            Table(out);
            out.text = "DELETE FROM " + out.table;
            ReadKey(out);
        } else {
            Refuse("not an INSERT, UPDATE or DELETE");
        }
        if (FAt != FTokens.size())
            Refuse("more text after the statement: " + Text(FTokens[FAt]).toStdString());
        return out;
    }

private:
    const TSqlToken* Peek() const { return FAt < FTokens.size() ? &FTokens[FAt] : nullptr; }
    QByteArray Text(const TSqlToken& t) const { return FSql.mid(t.begin, t.Size()); }
    bool Word(const char* w)
    {
        if (!Peek() || !Peek()->IsWord(w))
            return false;
        ++FAt;
        return true;
    }
    bool Punct(const char* p)
    {
        if (!Peek() || !Peek()->IsPunct(p))
            return false;
        ++FAt;
        return true;
    }
    void Expect(const char* w)
    {
        if (!Word(w) && !Punct(w))
            Refuse(std::string("'") + w + "' expected" + (Peek() ? " at " + Text(*Peek()).toStdString() : ""));
    }

    /// A plain or quoted name, as the engine reads it.
    QByteArray Name()
    {
        const TSqlToken* t = Peek();
        if (!t || (t->kind != Kind::Word && t->kind != Kind::Name))
            Refuse("a name expected");
        ++FAt;
        return SqlNameOf(FSql, *t);
    }

    void Table(TCachedUpdate& out)
    {
        out.table = Name();
        FTable = FRegistry.UpdateTable(QString::fromUtf8(out.table));
        // A quoted name in other letters is another table to the engine.
        if (!FTable || FTable->Name.toUtf8() != out.table)
            Refuse("the table " + out.table.toStdString() + " takes no cached updates");
        if (!FTable->Writable(FKinds))
            Refuse("this user may not write " + out.table.toStdString());
        if (out.kind == TCachedUpdate::Kind::Insert && !FTable->MayInsert(FKinds))
            Refuse("this user may not add rows to " + out.table.toStdString());
        if (out.kind == TCachedUpdate::Kind::Delete && !FTable->MayDelete(FKinds))
            Refuse("this user may not remove rows of " + out.table.toStdString());
    }

    /// A column of the table, with or without the table's name before it.
    QByteArray Column()
    {
        QByteArray name = Name();
        if (Punct(".")) {
            if (name != FTable->Name.toUtf8())
                Refuse("the column of another table: " + name.toStdString());
            name = Name();
        }
        return name;
    }

    /// A column the statement writes; in a new row (given `only`) also one the kind may
    /// give only its one value, returned in `only` (else left null).
    QByteArray Written(const QByteArray& column, QSet<QByteArray>& seen, QString* only = nullptr)
    {
        // Declared names are upper case: a quoted name in other letters is another column.
        const bool upper = column == column.toUpper();
        const bool free = upper && FTable->MayWrite(FKinds, QString::fromUtf8(column));
        if (!free && only && upper)
            *only = FTable->NewRowValue(FKinds, QString::fromUtf8(column));
        if (!free && (!only || only->isNull()))
            Refuse("this user may not write " + FTable->Name.toStdString() + "." + column.toStdString());
        if (seen.contains(column))
            Refuse("the column " + column.toStdString() + " stands twice");
        seen.insert(column);
        return column;
    }

    /// A value as the generator writes it.
    TUpdateValue Value(bool holes)
    {
        TUpdateValue v;
        const TSqlToken* t = Peek();
        if (!t)
            Refuse("a value expected");
        if (t->IsPunct(":")) {
            ++FAt;
            const TSqlToken* n = Peek();
            if (!holes || !n || n->kind != Kind::Word || n->begin != t->end)
                Refuse("a parameter where a value belongs");
            ++FAt;
            v.hole = Text(*n);
            return v;
        }
        const bool negative = Punct("-");
        t = Peek();
        if (t && t->kind == Kind::Number && t->form == TSqlToken::Form::Plain) {
            ++FAt;
            v.value = Number(Text(*t), negative);
            return v;
        }
        if (negative)
            Refuse("a number expected after '-'");
        if (t && t->kind == Kind::String && t->form == TSqlToken::Form::Plain && FSql[t->begin] == '\'') {
            ++FAt;
            v.value = FbValue::Text(SqlStringValue(FSql, *t));
            return v;
        }
        if (Word("NULL"))
            return v;
        if (Word("TRUE") || Word("FALSE")) {
            v.value = FbValue::Boolean(FTokens[FAt - 1].IsWord("TRUE"));
            return v;
        }
        Refuse("a value other than a literal: " + (t ? Text(*t).toStdString() : std::string()));
    }

    static FbValue Number(const QByteArray& digits, bool negative)
    {
        int64_t raw = 0;
        int scale = 0, count = 0;
        bool point = false;
        for (const char c : digits) {
            if (c == '.') {
                point = true;
                continue;
            }
            if (++count > 18)
                Refuse("a number of more than 18 digits: " + digits.toStdString());
            raw = raw * 10 + (c - '0');
            if (point)
                --scale;
        }
        return FbValue::Integer(negative ? -raw : raw, scale);
    }

    void ReadInsert(TCachedUpdate& out)
    {
        Expect("(");
        QSet<QByteArray> seen;
        QList<QByteArray> columns;
        QStringList only;  // per column: the one value it may have (null: any)
        do {
            only << QString();
            columns << Written(Column(), seen, &only.last());
        } while (Punct(","));
        Expect(")");
        Expect("VALUES");
        Expect("(");
        QByteArray marks;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (i) {
                Expect(",");
                marks += ", ";
            }
            out.values.push_back(Value(true));
            out.values.back().column = columns[i];
            const TUpdateValue& v = out.values.back();
            if (!only[i].isNull() && (!v.hole.isEmpty() || v.value.IsNull() || v.value.AsText() != only[i].toUtf8()))
                Refuse("this user may not write " + FTable->Name.toStdString() + "." + columns[i].toStdString() +
                       " (a new row's may only be '" + only[i].toStdString() + "')");
            marks += '?';
        }
        Expect(")");
        out.text = "INSERT INTO " + out.table + " (" + columns.join(", ") + ") VALUES (" + marks + ")";
    }

    void ReadSet(TCachedUpdate& out)
    {
        QSet<QByteArray> seen;
        QByteArrayList set;
        do {
            const QByteArray column = Written(Column(), seen);
            Expect("=");
            out.values.push_back(Value(true));
            out.values.back().column = column;
            set << column + " = ?";
        } while (Punct(","));
        out.text = "UPDATE " + out.table + " SET " + set.join(", ");
    }

    bool IsTableColumn(const QByteArray& column) const
    {
        for (const auto& [kinds, columns] : FTable->Columns)
            if (columns.contains(QString::fromUtf8(column)))
                return true;
        return false;
    }

    /// WHERE with one condition per column of a declared key and maybe more, joined by AND.
    void ReadKey(TCachedUpdate& out)
    {
        Expect("WHERE");
        QSet<QByteArray> seen;
        QByteArrayList conditions;
        do {
            const QByteArray column = Column();
            if (seen.contains(column))
                Refuse("the key column " + column.toStdString() + " stands twice");
            seen.insert(column);
            if (Word("IS")) {
                Expect("NULL");
                conditions << column + " IS NULL";
            } else {
                Expect("=");
                TUpdateValue v = Value(false);
                if (v.value.IsNull())
                    Refuse("a key compared with = NULL names no row");
                v.column = column;
                out.values.push_back(std::move(v));
                conditions << column + " = ?";
            }
        } while (Word("AND"));
        // A window may key its rows by more columns than the key: more conditions only
        // narrow the one row the key names.
        for (const QByteArray& column : seen)
            if (!IsTableColumn(column))
                Refuse("no column of " + out.table.toStdString() + ": " + column.toStdString());
        bool declared = false;
        for (const QStringList& key : FTable->Keys) {
            bool all = true;
            for (const QString& c : key)
                all = all && seen.contains(c.toUtf8());
            declared = declared || all;
        }
        if (!declared)
            Refuse("the condition names no row by a key of " + out.table.toStdString() + ": " +
                   QByteArrayList(seen.begin(), seen.end()).join(", ").toStdString());
        out.text += " WHERE " + conditions.join(" AND ");
    }

    const QByteArray& FSql;
    unsigned FKinds;
    const TStatementRegistry& FRegistry;
    std::vector<TSqlToken> FTokens;
    size_t FAt = 0;
    const TUpdateTableDef* FTable = nullptr;
};

}  // namespace

TCachedUpdate ReadCachedUpdate(const QByteArray& sql, unsigned kinds, const TStatementRegistry& registry)
{
    return TReader(sql, kinds, registry).Read();
}

namespace {

const char* KindOfUpdate(TCachedUpdate::Kind kind)
{
    switch (kind) {
    case TCachedUpdate::Kind::Insert: return "INSERT ";
    case TCachedUpdate::Kind::Update: return "UPDATE ";
    case TCachedUpdate::Kind::Delete: return "DELETE ";
    }
    return "";
}

void NoteRead(TUserKind kind, const TCachedUpdate& update, const QByteArray& sql)
{
    NoteStatement(kind, std::string("cached update\t") + KindOfUpdate(update.kind) + update.table.toStdString(), {}, {},
                  sql);
}

}  // namespace

std::string CheckCachedUpdate(const QByteArray& sql, TUserKind kind, const TStatementRegistry& registry)
{
    try {
        NoteRead(kind, ReadCachedUpdate(sql, StatementKindOf(kind), registry), sql);
        return {};
    } catch (const EStatementRefused& e) {
        NoteStatement(kind, {}, e.what(), {}, sql);
        return e.what();
    }
}

bool ReadsAsCachedUpdate(const QByteArray& sql, const std::vector<TSqlToken>& toks, TUserKind kind)
{
    // Most texts are SELECTs: the first word tells without reading them again.
    const auto first = std::find_if(toks.begin(), toks.end(), [](const TSqlToken& t) { return !t.IsComment(); });
    if (first == toks.end() || !(first->IsWord("INSERT") || first->IsWord("UPDATE") || first->IsWord("DELETE")))
        return false;
    try {
        ReadCachedUpdate(sql, StatementKindOf(kind));
        return true;
    } catch (const EStatementRefused&) {
        return false;
    }
}

int64_t RunCachedUpdate(TDataSession& data, TRequestScope& scope, const QByteArray& sql, const TThinParamList& blobs,
                        TUserKind kind, const TStatementRegistry& registry)
{
    data.NoteInHand(sql);
    std::vector<FbValue> values;
    std::vector<QByteArray> names;
    TCachedUpdate update;
    try {
        update = ReadCachedUpdate(sql, StatementKindOf(kind), registry);
        for (const TUpdateValue& v : update.values) {
            names.push_back(v.column);
            if (v.hole.isEmpty())
                values.push_back(v.value);
            else if (const TThinParamItem* item = blobs.FindParam(QString::fromUtf8(v.hole)))
                values.push_back(ParamValue(*item));
            else
                Refuse("no value was sent for :" + v.hole.toStdString());
        }
    } catch (const EStatementRefused& e) {
        NoteStatement(kind, {}, e.what(), {}, sql);
        const std::string why = std::string(e.what()) + "; nothing was run";
        data.ReportEngineRefusal(why);
        throw EStatementRefused(why);
    }
    NoteRead(kind, update, sql);
    FbTransaction& tr = scope.Enter();
    std::unique_ptr<FbStatement> stmt = data.Statement(update.text.toStdString(), tr, values);
    RefuseRowSeparators(*stmt, values, names);
    data.MarkDirty();
    data.Execute(stmt, values);
    const int64_t changed = update.kind == TCachedUpdate::Kind::Insert ? -1 : stmt->RowsAffected();
    data.Reuse(std::move(stmt));
    return changed;
}
