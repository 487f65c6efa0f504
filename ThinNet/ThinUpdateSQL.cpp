// UPDATE / INSERT / DELETE text from the change log, the literal writers, the split of a
// change over several tables, and the update description sent with an apply.

#include "ThinNet/ThinUpdateSQL.h"
#include "ThinNet/ThinClientDataSet.h"
#include "ThinNet/ThinClientSocket.h"
#include "platform/data/DataError.h"
#include "platform/data/Formats.h"

#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

namespace {
// Column layout of the change log: column 0 identifies the record, column 1 holds the kind of
// change, and field k of the dataset has its logged copy in column k + 2. The offset of 2 used
// throughout the statement builders comes from these two leading columns, so adding another one
// means changing every k + 2.
constexpr int EntryBookMark = 0;
constexpr int EntryDelta = 1;

// The two range tests depend on the declaration order of TFieldType: a kind inserted between
// ftBlob and ftCursor, or between ftADT and ftDataSet, is treated as binary from then on. Fields
// matched here travel as parameters instead of literals and stay out of the Where conditions built
// from all or changed fields.
bool IsBinaryOrMemo(TFieldType t) {
    return t == ftBytes || t == ftVarBytes || (t >= ftBlob && t <= ftCursor) || (t >= ftADT && t <= ftDataSet);
}

bool IsTextField(TFieldType t) { return t == ftString || t == ftFixedChar || t == ftWideString || t == ftGuid; }

// The prefix carries the field kind into the parameter name. FieldSQLValue appends the field name
// with spaces turned into underscores, so a ftMemo field "My Note" becomes :MemoMy_Note.
QString PlaceholderPrefix(TFieldType t) {
    switch (t) {
    case ftBytes: return QStringLiteral(":Bytes");
    case ftVarBytes: return QStringLiteral(":VarBytes");
    case ftMemo: return QStringLiteral(":Memo");
    case ftGraphic: return QStringLiteral(":Graphic");
    case ftFmtMemo: return QStringLiteral(":FmtMemo");
    default: return QStringLiteral(":Blob");
    }
}

QString TimeText(const QTime& t, bool odbcOld) {
    const QString sep = odbcOld ? QStringLiteral("::") : QStringLiteral(":");
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QChar('0')); };
    QString s = two(t.hour()) + sep + two(t.minute()) + sep + two(t.second());
    // Milliseconds are padded to three digits because they follow a decimal point: 7 ms must read
    // .007, as .7 would mean 700 ms.
    if (t.msec() != 0) s += QStringLiteral(".%1").arg(t.msec(), 3, 10, QChar('0'));
    return s;
}

QString DateText(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

/// The exact text of a value, for "did it change" (dates keep their milliseconds).
QString ExactText(TField* f) {
    // Null and an empty string both give an empty text here, which is why SameValue compares
    // IsNull as well.
    if (f->IsNull()) return QString();
    switch (f->DataType()) {
    case ftDate: case ftTime: case ftDateTime:
        return f->AsDateTime().toString(Qt::ISODateWithMs);
    case ftFloat: case ftCurrency: case ftBCD:
        // Seventeen significant digits are enough to tell any two different doubles apart; a
        // shorter text could hide a small edit.
        return QString::number(f->AsFloat(), 'g', 17);
    case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic: case ftTypedBinary: case ftMemo: case ftFmtMemo:
        return QString::fromLatin1(f->AsBytes().toBase64());
    default:
        return f->AsString();
    }
}

// Kinds whose exact text is a function of the stored bytes alone.
bool TextFollowsBytes(TFieldType t) {
    switch (t) {
    case ftString: case ftFixedChar: case ftWideString: case ftGuid:
    case ftSmallint: case ftWord: case ftInteger: case ftAutoInc: case ftLargeint:
    case ftFloat: case ftCurrency: case ftDate: case ftTime: case ftDateTime:
        return true;
    default:
        return false;
    }
}

/// Whether field f of the dataset holds the same value as its logged copy, as the
/// statements compare them (exact text, and null alike).  Two fields of one stored form
/// whose bytes are equal hold the same value; the texts are made only for the others.
bool SameValue(const TThinCustomDataset& ds, TField* f, const TThinCustomDataset& log, TField* old) {
    // Equal bytes settle the question without building any text. Unequal bytes do not prove a
    // change, so the texts still decide in that case.
    if (SameStoredForm(f, old) && ds.SameStoredValue(f, log, old)) return true;
    return ExactText(f) == ExactText(old) && f->IsNull() == old->IsNull();
}
}  // namespace

// Tells whether the stored bytes of two fields may be compared directly: same kind, same size
// between 1 and kMaxStoredBytes, and the same concrete class. The class check matters because a
// different field class may give the same bytes another meaning. A false result is no claim that
// the values differ; SameValue then falls back to their texts.
bool SameStoredForm(const TField* a, const TField* b) {
    if (a->DataType() != b->DataType() || !TextFollowsBytes(a->DataType())) return false;
    const int n = a->DataSize();
    return n > 0 && n <= kMaxStoredBytes && b->DataSize() == n && typeid(*a) == typeid(*b);
}

namespace {

// The float literal as the server's SQL reads it (see SQLFloatText); `fieldName` names
// the field in the error of a value no statement's number can take.
QString FloatLiteral(double v, const QString& fieldName) {
    // Catches negative zero too, since -0.0 == 0, so no sign is ever written for it.
    if (v == 0) return QStringLiteral("0");
    // The server takes a number of at most 18 digits; more, or an exponent, is no number.
    constexpr int maxDigits = 18;
    // 1e18 is the first value with 19 whole digits, so no cutting of decimals could bring it
    // within the limit. NaN and the infinities have no digits at all and stop here too.
    if (!std::isfinite(v) || std::fabs(v) >= 1e18) {
        DatabaseError(QStringLiteral("%1 is out of range for field '%2'")
                          .arg(QString::number(v, 'g', 17), fieldName.isEmpty() ? QStringLiteral("?") : fieldName));
    }
    // Counts zeros after the decimal point as well, because they use up the digit limit like any
    // other digit.
    const auto digits = [](const QString& t) {
        int n = 0;
        for (QChar c : t) n += c.isDigit();
        return n;
    };
    const auto trimmed = [](QString t) {
        // Zeros are stripped only behind a decimal point; without this test 1500 would shrink to
        // 15.
        if (t.contains(u'.')) {
            while (t.endsWith(u'0')) t.chop(1);
            if (t.endsWith(u'.')) t.chop(1);
        }
        // Drops the lone zero before the point and keeps the sign: 0.5 becomes .5 and -0.25
        // becomes -.25.
        if (t.startsWith(QLatin1String("-0."))) t.remove(1, 1);
        else if (t.startsWith(QLatin1String("0."))) t.remove(0, 1);
        return t;
    };
    // Format 'f' avoids an exponent at any magnitude, at the price of long runs of zeros for tiny
    // values, which the next step has to cut.
    QString s = trimmed(QString::number(v, 'f', QLocale::FloatingPointShortest));
    if (digits(s) > maxDigits) {
        const double a = std::fabs(v);
        // Digits before the point, so that the rest of the 18 can go to decimals. 1.2345e-16 needs
        // 20 decimals; whole is 0, 18 decimals are kept, and the result is .000000000000000123.
        const int whole = a < 1 ? 0 : int(std::floor(std::log10(a))) + 1;
        s = trimmed(QString::number(v, 'f', std::max(0, maxDigits - whole)));
    }
    // A value too small for 18 decimals rounds to nothing: 1e-20 arrives here as "0" and -1e-20 as
    // "-0", and both are written as plain 0.
    if (s.isEmpty() || s == QLatin1String("-") || s == QLatin1String("-0") || s == QLatin1String("0"))
        return QStringLiteral("0");
    return s;
}

}  // namespace

// Plain digits with "." whatever the program's decimal separator, never an exponent, no
// trailing zeros, no leading zero, "0" for zero: the shortest text that reads back as the
// same double, cut to the 18 digits a number of a statement takes.  A value of more whole
// digits than that, or no number at all, raises EDatabaseError.
QString SQLFloatText(double v) { return FloatLiteral(v, QString()); }

// Rebuilds the table list from lines such as "Orders|OrderNo;1", where a final 1 marks a key
// field. Blank lines are skipped. The old list is cleared first, so when a bad line raises an
// error the list holds just the lines read before it.
void TThinMultiTableList::LoadLines(const QStringList& lines) {
    FTables.clear();
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) continue;
        // The first bar ends the table name and the last semicolon ends the field name, so a field
        // name may itself contain either character.
        const qsizetype bar = line.indexOf(u'|');
        const qsizetype semi = line.lastIndexOf(u';');
        const QString table = bar > 0 ? line.left(bar).trimmed() : QString();
        const QString field = bar > 0 && semi > bar ? line.mid(bar + 1, semi - bar - 1).trimmed() : QString();
        // A line read wrongly would leave its field out of every statement: the change lost.
        if (table.isEmpty() || field.isEmpty())
            DatabaseError(QStringLiteral("Invalid table field line '%1': TABLE|FIELD;1 expected").arg(line));
        auto it = std::find_if(FTables.begin(), FTables.end(),
                               [&](const TTable& t) { return t.Name.compare(table, Qt::CaseInsensitive) == 0; });
        // Tables keep the order in which they first appear, and that is the order their statements
        // are built in. Names differing only in case share one entry under the first spelling.
        if (it == FTables.end()) it = FTables.insert(FTables.end(), TTable{table, {}});
        it->Fields.append({field, line.endsWith(u'1')});
    }
}

// Returns a pointer into the list itself, valid until LoadLines runs again, or nullptr for an
// unknown table.
const QList<TThinMultiTableList::TTableField>* TThinMultiTableList::FieldsOf(const QString& table) const {
    for (const TTable& t : FTables)
        if (t.Name.compare(table, Qt::CaseInsensitive) == 0) return &t.Fields;
    return nullptr;
}

// Joins the key fields with CR LF, the separator BuildStatementParamList splits on to fill
// PrimeFields; the two must stay in step. An index out of range gives an empty text, as does a
// table without key fields.
QString TThinMultiTableList::KeyFieldsText(int index) const {
    QStringList keys;
    if (index >= 0 && index < FTables.size())
        for (const TTableField& f : FTables.at(index).Fields)
            if (f.Key) keys << f.Name;
    return keys.join(QStringLiteral("\r\n"));
}

// Names and Values are paired by position, so both lists must have the same length and order;
// nothing here checks it. Only the names are trimmed, because spaces in a value may belong to a
// string literal.
QString BuildInsert(const QString& TableName, const QStringList& Names, const QStringList& Values, bool Terminate) {
    QStringList trimmed;
    for (const QString& n : Names) trimmed << n.trimmed();
    QString s = QStringLiteral("Insert Into ") + TableName + QStringLiteral(" (") + trimmed.join(u',') + u')' + u'\r' +
                QStringLiteral(" Values (") + Values.join(u',') + u')';
    if (Terminate) s += u';';
    return s;
}

// Decides which fields may appear in a SET list or an Insert and which count when EntryKind looks
// for a change. WhereClause does not ask it, so a key field that may not be written can still
// identify the row.
bool TThinUpdateClientDataSet::IsUpdatableField(TField* f) const {
    if (f->FieldKind != fkData || f->ReadOnly) return false;
    // FTableFields is set only while a change is split over several tables. It narrows the
    // statement to the fields of the current table; unset means no restriction.
    if (FTableFields && !FTableFields->contains(f->FieldName, Qt::CaseInsensitive)) return false;
    const bool isAutoIncField = !AutoIncrementField.isEmpty() &&
                                f->FieldName.compare(AutoIncrementField, Qt::CaseInsensitive) == 0;
    // Without a sequence the database assigns this number itself, so the field stays out. With
    // one, BuildStatement writes the sequence's NextVal for it in an Insert.
    if (isAutoIncField && OracleSequence.isEmpty()) return false;
    if (f->DataType() == ftAutoInc && !(SQLOptions & SelectOptionBit(soIgnoreAutoIncrement))) return false;
    const TFieldType t = f->DataType();
    if (IsBinaryOrMemo(t)) {
        // A binary or memo field that was never fetched has no real content here, and writing it
        // would overwrite the stored data. Kinds in the binary ranges without a fetch option keep
        // fetched at false and are never written.
        bool fetched = false;
        if (t == ftMemo) fetched = SQLOptions & SelectOptionBit(soFetchMemos);
        else if (t == ftBlob || t == ftGraphic || t == ftFmtMemo || t == ftTypedBinary)
            fetched = SQLOptions & SelectOptionBit(soFetchBlobs);
        else if (t == ftBytes || t == ftVarBytes)
            fetched = SQLOptions & SelectOptionBit(soFetchBytes);
        // Manual updates leave these fields out, except while BuildStatementParamList is running,
        // because that call also delivers the parameters their placeholders refer to.
        return fetched && (FUpdateMethod != umManual || BuildingTransaction);
    }
    return true;
}

// Builds the column name as the server's dialect wants it, for example Orders."Order No" with
// quotes on. Only the field part is quoted or bracketed, and quotes win when both options are set.
QString TThinUpdateClientDataSet::FieldSQLName(const QString& TableName, const QString& FieldName, bool ForInsert) const {
    const uint32_t o = FSocket ? FSocket->SQLOptions : 0;
    const TThinUpdateSQL syntax = FSocket ? FSocket->UpdateSQLSyntax : usBDE;
    QString prefix = TableName.isEmpty() ? QString() : TableName + u'.';
    if (o & SQLOptionBit(ssNoTableNameInUpdateStatements)) prefix.clear();
    // Columns of an Insert are bare by default. The table name stays only when its option is set
    // and the syntax is not Access.
    if (ForInsert && !(syntax != usAccess && (o & SQLOptionBit(ssTableNameInInsertStatments)))) prefix.clear();
    if (o & SQLOptionBit(ssUseQuotesInFieldNames)) return prefix + u'"' + FieldName + u'"';
    if (o & SQLOptionBit(ssBracketsInFieldNames)) return prefix + u'[' + FieldName + u']';
    return prefix + FieldName;
}

QString TThinUpdateClientDataSet::SQLLiteral(TDataSet* src, TField* f) {
    if (f->IsNull()) return QStringLiteral("NULL");
    const uint32_t o = FSocket ? FSocket->SQLOptions : 0;
    const TThinUpdateSQL syntax = FSocket ? FSocket->UpdateSQLSyntax : usBDE;
    const TFieldType t = f->DataType();
    (void)src;
    if (IsTextField(t)) {
        QString text = f->AsString();
        // Doubling the delimiter keeps it inside the string: O'Brien becomes 'O''Brien'. Without
        // this the literal would end early and the rest would be read as SQL.
        if (o & SQLOptionBit(ssDoubleQuoteStrings)) return u'"' + text.replace(u'"', QStringLiteral("\"\"")) + u'"';
        return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\'';
    }
    switch (t) {
    case ftBoolean:
        if (o & SQLOptionBit(ssBooleanAsInteger)) return f->AsBoolean() ? QStringLiteral("1") : QStringLiteral("0");
        // a display text such as "Yes" is no literal; the database reads these
        return f->AsBoolean() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case ftFloat: case ftCurrency: case ftBCD:
        return FloatLiteral(f->AsFloat(), f->FieldName);
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc:
        return QString::number(f->AsInteger());
    case ftLargeint:
        return QString::number(f->AsLargeInt());
    case ftDate: case ftTime: case ftDateTime: {
        const QDateTime dt = f->AsDateTime();
        // The option takes the quotes off masked dates and off the default syntax only; the
        // Access, Oracle and ODBC forms below bring their own delimiters.
        const bool quote = !(o & SQLOptionBit(ssNoQuotesInDates));
        const auto q = [quote](const QString& s) { return quote ? u'\'' + s + u'\'' : s; };
        const QString& dateMask = FSocket ? FSocket->DateMaskForSQL : QString();
        const QString& dtMask = FSocket ? FSocket->DateTimeMaskForSQL : QString();
        // A mask set on the socket overrides the dialect forms below, and the date mask is tried
        // before the date-time mask.
        if (!dateMask.isEmpty()) return q(dt.toString(dateMask));
        if (!dtMask.isEmpty()) return q(dt.toString(dtMask));
        switch (syntax) {
        case usAccess:
            if (t == ftDate) return u'#' + DateText(dt.date()) + u'#';
            if (t == ftDateTime) return u'#' + DateText(dt.date()) + u' ' + TimeText(dt.time(), false) + u'#';
            return f->AsString();
        case usOracle:
            if (t == ftDate) return u'\'' + dt.toString(QStringLiteral("dd-MMM-yyyy")).toUpper() + u'\'';
            if (t == ftDateTime) return u'\'' + dt.toString(QStringLiteral("dd-MMM-yyyy HH:mm:ss")).toUpper() + u'\'';
            return QStringLiteral("{ts '") + TimeText(dt.time(), false) + QStringLiteral("'}");
        case usODBC: case usODBCOld:
            if (t == ftDate) return u'\'' + DateText(dt.date()) + u'\'';
            if (t == ftTime) return QStringLiteral("{ts '") + TimeText(dt.time(), syntax == usODBCOld) + QStringLiteral("'}");
            return QStringLiteral("{ts '") + DateText(dt.date()) + u' ' + TimeText(dt.time(), syntax == usODBCOld) +
                   QStringLiteral("'}");
        default:
            // Four-digit year and seconds, in forms the database reads without a guess.
            if (o & SQLOptionBit(ssUSDatesForLocalSQL)) {
                if (t == ftDate) return q(dt.toString(QStringLiteral("MM/dd/yyyy")));
                if (t == ftDateTime) return q(dt.toString(QStringLiteral("MM/dd/yyyy hh:mm:ss")));
            }
            if (t == ftDate) return q(DateText(dt.date()));
            if (t == ftTime) return q(TimeText(dt.time(), false));
            return q(DateText(dt.date()) + u' ' + TimeText(dt.time(), false));
        }
    }
    default:
        return f->AsString();
    }
}

// Form selects what surrounds the value: 0 gives it bare for an Insert, 1 gives a comparison for a
// Where, 2 gives an assignment for a SET. For binary and memo fields the call also has a side
// effect: it stores the content in FBlobParams under the placeholder's name, so the statement and
// FBlobParams have to be used together.
QString TThinUpdateClientDataSet::FieldSQLValue(TDataSet* ValueSource, const QString& FieldName, int Form) {
    TField* f = ValueSource->FieldByName(FieldName);
    QString literal;
    bool handled = false;
    if (FSocket && FSocket->OnCustomFormat) {
        QString text;
        FSocket->OnCustomFormat(this, ValueSource, FieldName, text, handled);
        // An empty text from the handler counts as not handled, since it would leave a hole in the
        // statement; the normal literal is used instead.
        handled = handled && !text.isEmpty();
        if (handled) literal = text;
    }
    if (!handled) {
        if (IsBinaryOrMemo(f->DataType())) {
            QString name = FieldName;
            name.replace(u' ', u'_');
            literal = PlaceholderPrefix(f->DataType()) + name;
            if (!FBlobParams) FBlobParams = std::make_unique<TThinParamList>();
            // The parameter name is the placeholder without its colon. A parameter already present
            // under that name is refilled, so one placeholder never gets two entries.
            TThinParamItem* p = FBlobParams->FindParam(literal.mid(1));
            if (!p) {
                p = FBlobParams->Add();
                p->SetName(literal.mid(1));
            }
            p->SetParamType(ptInput);
            if (f->DataType() == ftMemo) p->SetAsMemo(f->AsString());
            else p->SetAsBlob(f->AsBytes());
            // Clearing comes after the value is set, so a null field ends up as a null parameter
            // and not as empty content.
            if (f->IsNull()) p->Clear();
        } else {
            literal = SQLLiteral(ValueSource, f);
        }
    }
    if (Form == 1) {
        // NULL never equals anything: a NULL logged value must compare with IS
        return f->IsNull() ? QStringLiteral(" IS ") + literal : QStringLiteral(" = ") + literal;
    }
    // SET needs the equals sign for null too: " = NULL" assigns, whereas IS would only be valid in
    // a comparison.
    if (Form == 2) return QStringLiteral(" = ") + literal;
    return literal;
}

// Classifies the log's current entry: 0 update, 1 delete, 2 insert, -1 nothing to send. Update and
// insert need the live row, so PositionOnEntry moves this dataset as a side effect, and callers go
// on to read the current record after a result of 0 or 2. A delete is answered without looking for
// the row.
int TThinUpdateClientDataSet::EntryKind() {
    const int delta = FChangeLog->Fields()[EntryDelta]->AsInteger();
    if (delta == 3) return -1;
    if (delta == 1) return 1;
    if (delta == 2) return PositionOnEntry() ? 2 : -1;
    if (!PositionOnEntry()) return -1;
    for (int k = 0; k < FieldCount(); ++k) {
        TField* f = Fields()[size_t(k)];
        // Only writable fields with a logged copy count. During a split this covers the current
        // table's fields alone, so a table untouched by the edit gets no statement.
        if (!IsUpdatableField(f) || k + 2 >= FChangeLog->FieldCount()) continue;
        TField* old = FChangeLog->Fields()[size_t(k + 2)];
        if (!SameValue(*this, f, *FChangeLog, old)) return 0;
    }
    // An edit that ended with the original values, say A to B and back to A, sends nothing.
    return -1;
}

// Identifies the row by the logged values, not the current ones: if the user changed key 5 to 7,
// the database still knows the row as 5. The log must stand on the entry being written.
QString TThinUpdateClientDataSet::WhereClause() {
    QStringList conds;
    TDataSet* log = FChangeLog.get();
    auto condition = [&](TField* f) {
        return FieldSQLName(UpdateTableName, f->FieldName, false) + FieldSQLValue(log, f->FieldName, 1);
    };
    // Looks the name up among the dataset's own fields and then takes the log column by position,
    // offset by 2. Returns nullptr if the dataset has no such field or the log no such column.
    auto logField = [&](const QString& name) -> TField* {
        const int k = [&] {
            for (int i = 0; i < FieldCount(); ++i)
                if (Fields()[size_t(i)]->FieldName.compare(name, Qt::CaseInsensitive) == 0) return i;
            return -1;
        }();
        return k >= 0 && k + 2 < log->FieldCount() ? log->Fields()[size_t(k + 2)] : nullptr;
    };
    QString clause = QStringLiteral(" Where ");
    if (UpdateMode == upWhereKeyOnly) {
        for (const QString& key : PrimeFields) {
            if (key.trimmed().isEmpty()) continue;
            TField* f = logField(key.trimmed());
            if (!f) DatabaseError(ErrorPrefix() + QStringLiteral("Field '%1' not found").arg(key.trimmed()));
            conds << condition(f);
        }
        // without a key the statement would name no row (or every row)
        if (conds.isEmpty())
            DatabaseError(ErrorPrefix() + QStringLiteral("No PrimeFields to find the row in %1").arg(UpdateTableName));
        clause += conds.join(QStringLiteral(" AND "));
    } else {
        for (int k = 0; k < FieldCount(); ++k) {
            TField* f = Fields()[size_t(k)];
            // Calculated and read-only fields may not match a database column, and binary or memo
            // contents have no literal to compare with, so none of them take part.
            if (f->FieldKind != fkData || f->ReadOnly || IsBinaryOrMemo(f->DataType())) continue;
            TField* old = k + 2 < log->FieldCount() ? log->Fields()[size_t(k + 2)] : nullptr;
            if (!old) continue;
            if (UpdateMode == upWhereChanged) {
                const bool key = PrimeFields.contains(f->FieldName, Qt::CaseInsensitive);
                // Key fields stay in the condition even when unchanged, because the changed fields
                // alone could match other rows as well.
                if (!key && SameValue(*this, f, *FChangeLog, old)) continue;
            }
            clause += FieldSQLName(UpdateTableName, f->FieldName, false) + [&] {
                if (old->IsNull()) return QStringLiteral(" IS NULL");
                return QStringLiteral(" = ") + SQLLiteral(log, old);
            }() + QStringLiteral(" AND ");
        }
        clause.chop(4);
    }
    // Delete and update statements end with this clause, so the terminator is added here; Inserts
    // get theirs from BuildInsert.
    if (FSocket && (FSocket->SQLOptions & SQLOptionBit(ssTerminateWithSemiColon))) clause += u';';
    return clause;
}

// Turns the log's current entry into one statement, or an empty string if there is nothing to
// write. The kind comes from EntryKind, which also places this dataset on the row whose values are
// read below.
QString TThinUpdateClientDataSet::BuildStatement() {
    const int kind = EntryKind();
    if (kind < 0) return QString();
    const QString table = UpdateTableName;
    if (kind == 1) return QStringLiteral("DELETE FROM ") + table + u' ' + WhereClause();
    if (kind == 0) {
        QString set;
        for (int k = 0; k < FieldCount(); ++k) {
            TField* f = Fields()[size_t(k)];
            if (!IsUpdatableField(f)) continue;
            TField* old = k + 2 < FChangeLog->FieldCount() ? FChangeLog->Fields()[size_t(k + 2)] : nullptr;
            // Only changed fields are written, so columns another user edited meanwhile are not
            // overwritten with old values.
            if (!old || SameValue(*this, f, *FChangeLog, old)) continue;
            set += FieldSQLName(table, f->FieldName, false) + FieldSQLValue(this, f->FieldName, 2) + u',';
        }
        if (set.isEmpty()) return QString();
        set.chop(1);
        return QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + set + u' ' + WhereClause();
    }
    QStringList names, values;
    for (TField* f : Fields()) {
        if (!IsUpdatableField(f)) continue;
        const bool isAutoInc = !AutoIncrementField.isEmpty() &&
                               f->FieldName.compare(AutoIncrementField, Qt::CaseInsensitive) == 0;
        // Empty values are left out of the column list, which lets the database apply its own
        // default. An empty string is dropped just like a null.
        bool hasValue;
        if (f->DataType() == ftDate || f->DataType() == ftDateTime) hasValue = !f->IsNull();
        else if (IsBinaryOrMemo(f->DataType())) hasValue = !f->IsNull() && !f->AsBytes().isEmpty();
        else hasValue = !f->AsString().isEmpty();
        // The number comes from the sequence, so the column must be listed although the field
        // itself is still empty.
        if (!OracleSequence.isEmpty() && isAutoInc) hasValue = true;
        if (!hasValue) continue;
        names << FieldSQLName(table, f->FieldName, true);
        if (!OracleSequence.isEmpty() && isAutoInc) values << OracleSequence + QStringLiteral(".NextVal");
        else values << FieldSQLValue(this, f->FieldName, 0);
    }
    if (names.isEmpty()) return QString();
    // Access Inserts always end with a semicolon; other dialects follow the option.
    const bool terminate = FSocket && (FSocket->UpdateSQLSyntax == usAccess ||
                                       (FSocket->SQLOptions & SQLOptionBit(ssTerminateWithSemiColon)));
    return BuildInsert(table, names, values, terminate);
}

QStringList TThinUpdateClientDataSet::BuildStatementList() {
    QStringList lines;
    const QString start = FSocket && !FSocket->SQLTransactionStart.isEmpty() ? FSocket->SQLTransactionStart
                                                                            : QStringLiteral("BEGIN TRANSACTION");
    const QString end = FSocket && !FSocket->SQLTransactionEnd.isEmpty() ? FSocket->SQLTransactionEnd
                                                                        : QStringLiteral("COMMIT");
    lines << start;
    if (FChangeLog) {
        TControlsDisabled c1(this), c2(FChangeLog.get());
        const bool wasFiltered = Filtered();
        // A filter could hide a changed row from PositionOnEntry, and its entry would then yield
        // no statement.
        if (wasFiltered) SetFiltered(false);
        FChangeLog->First();
        while (!FChangeLog->Eof()) {
            const QString s = BuildStatement();
            if (!s.isEmpty()) lines << s;
            FChangeLog->Next();
        }
        if (wasFiltered) SetFiltered(true);
    }
    lines << end;
    return lines;
}

// Stops at the first entry worth sending, so the log is left standing there, and checking an edit
// also moves this dataset. Callers must go back to First before walking the log.
bool TThinUpdateClientDataSet::SomethingToSend() {
    if (!FChangeLog) return false;
    FChangeLog->First();
    while (!FChangeLog->Eof()) {
        const int delta = FChangeLog->Fields()[EntryDelta]->AsInteger();
        if (delta == 1 || delta == 2) return true;
        if (delta == 0 && EntryKind() == 0) return true;
        FChangeLog->Next();
    }
    return false;
}

// Returns one item per statement: the item's name is the SQL text and its value the packed binary
// and memo parameters, empty if there are none. Filter, table settings and BuildingTransaction are
// changed for the duration and put back on both the normal and the error path. An unusable socket
// or a missing log gives an empty list.
std::unique_ptr<TThinParamList> TThinUpdateClientDataSet::BuildStatementParamList() {
    auto list = std::make_unique<TThinParamList>();
    if (!IsSocketUsable() || !FChangeLog) return list;
    const TBookmark here = IsEmpty() ? TBookmark() : GetBookmark();
    const bool wasFiltered = Filtered();
    // Lets IsUpdatableField accept fetched binary and memo fields even with manual updates.
    BuildingTransaction = true;
    TControlsDisabled c1(this), c2(FChangeLog.get());
    if (wasFiltered) SetFiltered(false);
    TThinMultiTableList multi;
    const QString savedTable = UpdateTableName;
    const QStringList savedKeys = PrimeFields;
    const TThinUpdateMode savedMode = UpdateMode;
    // The statement builders read these members directly, so a split has to swap them temporarily.
    // Resetting FTableFields matters as much as the names, as a leftover list would hide fields
    // from later statements.
    auto restoreTable = [&] {
        UpdateTableName = savedTable;
        PrimeFields = savedKeys;
        UpdateMode = savedMode;
        FTableFields.reset();
    };
    try {
        multi.LoadLines(FMultiTable);
        if (SomethingToSend()) {
            QSet<QString> names;  // case folded, as the list compares its names
            FChangeLog->First();
            while (!FChangeLog->Eof()) {
                // Parameters belong to one statement; leftovers would be sent along with the next
                // one.
                FBlobParams.reset();
                // Deletes are not split: they give one statement with the dataset's own table, key
                // and update mode.
                const bool split = !FMultiTable.isEmpty() && FChangeLog->Fields()[EntryDelta]->AsInteger() != 1;
                const int tables = split ? multi.Count() : 1;
                for (int t = 0; t < tables; ++t) {
                    if (split) {
                        // This table's name, key and fields; the statement names its row by key.
                        UpdateTableName = multi.TableName(t);
                        PrimeFields = multi.KeyFieldsText(t).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
                        UpdateMode = upWhereKeyOnly;
                        FTableFields = QStringList();
                        // FieldsOf cannot return nullptr here, because the table name was just
                        // taken from the same list.
                        for (const TThinMultiTableList::TTableField& f : *multi.FieldsOf(UpdateTableName))
                            *FTableFields << f.Name;
                    }
                    QString s = BuildStatement();
                    if (!s.isEmpty()) {
                        // two identical statements stay two (names are unique in a list)
                        QString key = s.toCaseFolded();
                        // The SQL text serves as the item's name, so a repeat is made distinct
                        // with trailing spaces, which do not change its meaning. The second of two
                        // equal Inserts gets one space, a third gets two. Text and key grow
                        // together to stay in step.
                        for (; names.contains(key); key += u' ') s += u' ';
                        names.insert(key);
                        TThinParamItem* p = list->AddUniqueName(s);
                        if (FBlobParams) p->SetAsString(FBlobParams->AsParamListText());
                        else p->SetAsString(QString());
                        p->SetDataType(TThinFieldType::ftString);
                    }
                    FBlobParams.reset();
                }
                // Done after each entry, since the next may be a delete that needs the original
                // table and key.
                restoreTable();
                FChangeLog->Next();
            }
        }
    } catch (...) {
        restoreTable();
        BuildingTransaction = false;
        if (wasFiltered) SetFiltered(true);
        throw;
    }
    BuildingTransaction = false;
    if (wasFiltered) SetFiltered(true);
    if (!here.isEmpty() && BookmarkValid(here)) GotoBookmark(here);
    return list;
}

// Packs seven fixed header values followed by a pair for each entry to report. Values are told
// apart by position, so their order is part of the format. Without Force, a dataset with nothing
// to refetch yields an empty array.
QByteArray TThinUpdateClientDataSet::BuildUpdateDescription(bool Force) {
    const bool autoIncKeyed = !AutoIncrementField.isEmpty() &&
                              PrimeFields.contains(AutoIncrementField, Qt::CaseInsensitive) &&
                              RefetchOnInsert.contains(AutoIncrementField, Qt::CaseInsensitive);
    // Kind 1 means the auto-increment field is both key and refetched, 2 means other fields are
    // refetched by key, and 0 means no refetch.
    int kind = autoIncKeyed ? 1 : (!PrimeFields.isEmpty() && !RefetchOnInsert.isEmpty() ? 2 : 0);
    if (kind == 0 && !Force) return QByteArray();
    TThinParamList desc;
    desc.AddValue(UpdateTableName);
    desc.AddValue(GetDataBase());
    desc.AddValue(AutoIncrementField);
    desc.AddValue(RefetchOnInsert.join(QStringLiteral("\r\n")));
    desc.AddValue(PrimeFields.join(QStringLiteral("\r\n")));
    desc.AddValue(kind);
    desc.AddValue(OracleSequence);
    if (FChangeLog && Active()) {
        const TBookmark here = IsEmpty() ? TBookmark() : GetBookmark();
        TControlsDisabled c1(this), c2(FChangeLog.get());
        FChangeLog->First();
        while (!FChangeLog->Eof()) {
            const int delta = FChangeLog->Fields()[EntryDelta]->AsInteger();
            if (delta == 1) {
                desc.AddValue(QStringLiteral("delete"));
                // A deleted row is no longer in the dataset, so the number comes from the log
                // entry itself.
                desc.AddValue(FChangeLog->Fields()[EntryBookMark]->AsInteger());
            } else {
                const int k = EntryKind();
                if (k == 0 || k == 2) {
                    QStringList conds;
                    for (const QString& key : PrimeFields) {
                        TField* f = FindField(key.trimmed());
                        if (!f) continue;
                        // Uses the current key values, unlike WhereClause: once the update is
                        // applied, the row is found under its new key.
                        conds << FieldSQLName(UpdateTableName, f->FieldName, false) + FieldSQLValue(this, f->FieldName, 1);
                    }
                    desc.AddValue(QStringLiteral(" Where ") + conds.join(QStringLiteral(" AND ")));
                    // Relies on EntryKind having just moved this dataset to the entry's row; the
                    // number ties the condition to that record.
                    desc.AddValue(TThinCustomDataset::BookmarkToRecordNo(GetBookmark()));
                }
            }
            FChangeLog->Next();
        }
        if (!here.isEmpty() && BookmarkValid(here)) GotoBookmark(here);
    }
    return desc.AsParamListText();
}
