/*
 * Reads a line-based catalogue of named SQL statements and of tables open to updates, and turns a
 * statement plus values into finished SQL text. Parsing checks the catalogue once, gives each hole
 * a kind and cuts each text into pieces at its holes; filling then joins those pieces with
 * literals checked against the kinds. The program's own catalogue is parsed from embedded
 * resources on first use and then shared read-only, and the free text functions at the end go
 * through it. Names of statements are matched exactly, while variants, holes, tables and columns
 * ignore case. Mistakes in the catalogue or in the values throw EStatementError.
 */
#include "StatementRegistry.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QVarLengthArray>

namespace {

// The look-behind refuses a colon that follows a word character or another colon, so "a:b" and
// "::x" hold no hole, and a name cannot start with a digit, so "12:30" holds none either. The
// pattern is built once and shared.
const QRegularExpression& HolePattern()
{
    static const QRegularExpression hole(QStringLiteral("(?<![\\w:]):([A-Za-z_]\\w*)"));
    return hole;
}

/// `text` with each hole outside quotes replaced by what `write` gives for its name.
template <typename Write>
QString ReplaceHoles(const QString& text, Write write)
{
    QString out;
    // Cutting at each quote puts the text outside quotes at even places and quoted text at odd
    // ones. A doubled quote keeps this order: 'it''s' gives "", "it", "", "s", "", so both halves
    // stay at odd places and are copied unchanged.
    const QStringList parts = text.split(u'\'');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i)
            out += u'\'';
        if (i % 2) {
            out += parts[i];
            continue;
        }
        qsizetype last = 0;
        for (auto it = HolePattern().globalMatch(parts[i]); it.hasNext();) {
            const auto m = it.next();
            out += parts[i].mid(last, m.capturedStart() - last);
            // The callback gets the name in upper case and the hole as it was written, colon
            // included, so it can return the second to leave the hole alone. What it returns is
            // not searched again, so a value that contains ":X" stays a plain value.
            out += write(m.captured(1).toUpper(), m.captured(0));
            last = m.capturedEnd();
        }
        out += parts[i].mid(last);
    }
    return out;
}

// Gives the names in upper case, each once, in order of first appearance. It uses ReplaceHoles
// just to walk the text and drops the result, so both agree on what counts as a hole.
QStringList HoleNames(const QString& text)
{
    QStringList names;
    ReplaceHoles(text, [&](const QString& name, const QString& as) {
        if (!names.contains(name))
            names << name;
        return as;
    });
    return names;
}

/// `text` cut at its holes outside quotes: what stands before each hole with the hole's
/// name, then the rest with no name.
QList<std::pair<QString, QString>> CutAtHoles(const QString& text)
{
    QList<std::pair<QString, QString>> pieces;
    // The marker stands for each hole while the text is written: a noncharacter, in no SQL
    // text (one that holds it is written from its text each time).
    const QChar mark(0xFFFF);
    // An empty list tells Filled to take its slow path. Any other text gives at least one piece,
    // the rest after the last hole, even if that rest is empty.
    if (text.contains(mark))
        return pieces;
    const QString marked = ReplaceHoles(text, [&](const QString& name, const QString&) {
        pieces.append({QString(), name});
        return QString(mark);
    });
    // The holes were noted in order while the text was marked, so the nth mark belongs to the nth
    // piece. "A = :ID AND B" becomes {"A = ", "ID"} and then {" AND B", ""}.
    qsizetype from = 0;
    for (auto& piece : pieces) {
        const qsizetype at = marked.indexOf(mark, from);
        piece.first = marked.mid(from, at - from);
        from = at + 1;
    }
    pieces.append({marked.mid(from), QString()});
    return pieces;
}

// Doubles each quote inside the value, as SQL wants: O'Brien becomes 'O''Brien'. The copy is
// needed because replace changes the string it is called on.
QString Quoted(const QString& s) { return u'\'' + QString(s).replace(u'\'', QStringLiteral("''")) + u'\''; }

// Checks the shape, not the calendar. "31.1.2024" and "2024-01-31 8:05" pass; seconds are
// optional, and a fraction of up to four digits is accepted only after seconds.
const QRegularExpression& DatePattern()
{
    static const QRegularExpression date(
        QStringLiteral("^\\d{1,4}[-/.]\\d{1,2}[-/.]\\d{1,4}( \\d{1,2}:\\d{2}(:\\d{2}(\\.\\d{1,4})?)?)?$"));
    return date;
}

// "-5", "3." and ".5" pass, while "1e5", "+3" and an empty text do not. A text that matches is
// written into the statement without quotes, so loosening the pattern changes what can get into
// the SQL.
const QRegularExpression& NumberPattern()
{
    static const QRegularExpression number(QStringLiteral("^-?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    return number;
}

// The error text in Literal spells out this number, so the two must change together.
constexpr int MaxKeys = 500;

/// A sample as the catalogue writes it: numbers and key lists as they stand, the rest quoted.
QString SampleLiteral(TStatementHoleKind kind, const QString& value)
{
    return kind == TStatementHoleKind::Number || kind == TStatementHoleKind::Keys ? value : Quoted(value);
}

// Turns one value into SQL text by the kind of its hole, not by the type of the value alone. A
// value that does not fit throws with the hole's name and kind but without the value itself.
QString Literal(const TStatementHole& hole, const QVariant& v)
{
    const auto bad = [&](const char* why) {
        return EStatementError("the value for :" + hole.Name.toStdString() + " (" + HoleKindName(hole.Kind) +
                               ") " + why);
    };
    // Tested before the kinds, so an unset value becomes NULL for each of them. This differs from
    // a value that was not given at all, which Filled refuses.
    if (v.isNull())
        return QStringLiteral("NULL");
    switch (hole.Kind) {
    case TStatementHoleKind::Text:
        if (v.metaType().id() != QMetaType::QString && v.metaType().id() != QMetaType::QChar)
            throw bad("is not a text");
        return Quoted(v.toString());
    case TStatementHoleKind::Number: {
        bool ok = false;
        switch (v.metaType().id()) {
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
        case QMetaType::Short: case QMetaType::UShort:
            return QString::number(v.toLongLong());
        case QMetaType::Double: case QMetaType::Float: {
            const double d = v.toDouble(&ok);
            // An infinity or NaN has no SQL literal, so it stops here.
            if (!ok || !std::isfinite(d))
                throw bad("is not a finite number");
            // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is written as 0.3.
            // QString::number does not follow the locale, so the decimal sign is a point.
            return QString::number(d, 'g', 15);
        }
        case QMetaType::QString:
            if (NumberPattern().match(v.toString()).hasMatch())
                return v.toString();
            throw bad("is not a number");
        default:
            throw bad("is not a number");
        }
    }
    case TStatementHoleKind::Date:
        switch (v.metaType().id()) {
        case QMetaType::QDate:
            if (!v.toDate().isValid())
                throw bad("is not a valid date");
            return Quoted(v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
        case QMetaType::QDateTime:
            // An invalid date inside a QVariant need not count as null, so it is tested
            // separately. The format below ends at seconds, and milliseconds are dropped.
            if (!v.toDateTime().isValid())
                throw bad("is not a valid date");
            return Quoted(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        case QMetaType::QString:
            if (DatePattern().match(v.toString()).hasMatch())
                return Quoted(v.toString());
            throw bad("is not a date");
        default:
            throw bad("is not a date");
        }
    case TStatementHoleKind::Keys: {
        const QVariantList keys = v.toList();
        // An empty list is refused because "IN ()" is not valid SQL. A value that is no list also
        // comes out of toList empty and ends here.
        if (keys.isEmpty() || keys.size() > MaxKeys)
            throw bad("must hold 1 to 500 keys");
        QStringList out;
        for (const QVariant& k : keys) {
            bool ok = false;
            const qlonglong n = k.toLongLong(&ok);
            // Texts and doubles are refused by type, since toLongLong would convert them: "12"
            // would pass as 12, and 2.7 would be rounded to 3.
            if (!ok || k.metaType().id() == QMetaType::QString || k.metaType().id() == QMetaType::Double)
                throw bad("holds a key that is not a whole number");
            out << QString::number(n);
        }
        return out.join(u',');
    }
    }
    // Each case above returns or throws, so this answers only for a kind that has no case.
    return QStringLiteral("NULL");
}

// The words are lower case and matched exactly; they are the same ones HoleKindName gives back. On
// an unknown word the kind is left as it was.
bool KindFromName(const QString& s, TStatementHoleKind& kind)
{
    static const QMap<QString, TStatementHoleKind> kinds{{QStringLiteral("text"), TStatementHoleKind::Text},
                                                         {QStringLiteral("number"), TStatementHoleKind::Number},
                                                         {QStringLiteral("date"), TStatementHoleKind::Date},
                                                         {QStringLiteral("keys"), TStatementHoleKind::Keys}};
    const auto it = kinds.find(s);
    if (it == kinds.end())
        return false;
    kind = *it;
    return true;
}

/// "A=kind:v;B=kind:w" into its items; "\\;" is a semicolon and "\\\\" a backslash in a value.
QStringList SplitSamples(const QString& line)
{
    // A backslash takes the next character as it is, so "A=text:x\;y;B=number:3" gives
    // "A=text:x;y" and "B=number:3". A backslash at the very end stands for itself.
    QStringList out;
    QString item;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'\\' && i + 1 < line.size())
            item += line[++i];
        else if (line[i] == u';')
            out << std::exchange(item, QString());
        else
            item += line[i];
    }
    out << item;
    // Empty items go, so a semicolon at the end or two in a row do no harm.
    out.removeAll(QString());
    return out;
}

// Reads words such as "STAFF CUSTOMER", in any case, into a bit mask. An unknown word or an empty
// text sets ok to false and gives 0.
unsigned KindsFromText(const QString& text, bool& ok)
{
    static const QMap<QString, unsigned> bits{{QStringLiteral("ALL"), skAll},         {QStringLiteral("SUPER"), skSuper},
                                             {QStringLiteral("ADMIN"), skAdmin},     {QStringLiteral("STAFF"), skStaff},
                                             {QStringLiteral("CUSTOMER"), skCustomer},
                                             {QStringLiteral("MUDCOMPANY"), skMudCompany}};
    unsigned kinds = 0;
    ok = true;
    for (const QString& w : text.split(u' ', Qt::SkipEmptyParts)) {
        const auto it = bits.find(w.toUpper());
        if (it == bits.end())
            ok = false;
        else
            kinds |= *it;
    }
    // SUPER is added to each valid mask, so a line that names STAFF alone covers super users as
    // well.
    return ok && kinds ? kinds | skSuper : (ok = false, 0u);
}

/// One line of an update table block; gives the block the lines after it belong to.
template <typename Fail>
TUpdateTableDef* ParseUpdateLine(QList<TUpdateTableDef>& tables, TUpdateTableDef* table, const QString& key,
                                 const QString& rest, const Fail& fail)
{
    const auto names = [](const QString& text) {
        QStringList out;
        for (const QString& w : text.split(u' ', Qt::SkipEmptyParts))
            out << w.toUpper();
        return out;
    };
    // A new table line returns a pointer to the list's last element. The next append may move the
    // list, but the caller takes over the new pointer at the same moment, so the old one is not
    // used again.
    if (key == u"table") {
        const QString name = rest.trimmed().toUpper();
        if (name.isEmpty() || name.contains(u' '))
            throw fail(QStringLiteral("a table line names one table"));
        for (const TUpdateTableDef& t : tables)
            if (t.Name == name)
                throw fail(QStringLiteral("table '%1' stands twice").arg(name));
        tables.append(TUpdateTableDef{name, {}, {}, {}, 0, 0});
        return &tables.last();
    }
    if (key == u"key") {
        // Each key line adds one whole key of one or more columns, so a table may have several.
        // The same column twice in a line is an error.
        QStringList columns = names(rest);
        if (columns.isEmpty() || columns.removeDuplicates() > 0)
            throw fail(QStringLiteral("a key line names its columns, each once"));
        table->Keys.append(columns);
        return table;
    }
    if (key == u"insert" || key == u"delete") {
        bool ok = false;
        const unsigned kinds = KindsFromText(rest, ok);
        if (!ok)
            throw fail(QStringLiteral("an %1 line names the kinds that may %1 rows").arg(key));
        (key == u"insert" ? table->Inserts : table->Deletes) = kinds;
        return table;
    }
    // What remains is a columns line. In "STAFF: NAME NOTE STATE=1" the kinds stand before the
    // colon, NAME and NOTE become writable columns, and STATE gets the new row value "1". Without
    // a colon ok stays false and the line is refused.
    const qsizetype colon = rest.indexOf(u':');
    bool ok = false;
    const unsigned kinds = colon < 0 ? 0 : KindsFromText(rest.left(colon), ok);
    QStringList columns;
    QMap<QString, QString> newRow;
    if (colon >= 0)
        for (const QString& w : rest.mid(colon + 1).split(u' ', Qt::SkipEmptyParts)) {
            const qsizetype eq = w.indexOf(u'=');
            if (eq < 0)
                columns << w.toUpper();
            else if (eq == 0 || eq == w.size() - 1)
                throw fail(QStringLiteral("'%1': a new row's value is COLUMN=VALUE").arg(w));
            else
                newRow.insert(w.left(eq).toUpper(), w.mid(eq + 1));
        }
    if (!ok || (columns.isEmpty() && newRow.isEmpty()))
        throw fail(QStringLiteral("a columns line is 'columns KIND ...: COLUMN ... [COLUMN=VALUE ...]'"));
    // Columns and new row values are kept in separate lists, so a value given for a new row does
    // not by itself make its column writable.
    if (!columns.isEmpty())
        table->Columns.append({kinds, columns});
    if (!newRow.isEmpty())
        table->NewRowValues.append({kinds, newRow});
    return table;
}

}  // namespace

// The column goes in as it stands, neither quoted nor checked, so the caller must pass a valid
// column name.
QString SortClause(const QString& column, bool ascending)
{
    return QStringLiteral("ORDER BY ") + column + (ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
}

QString TableRowsText(const QString& table) { return QStringLiteral("SELECT * FROM ") + table; }

QString TransactionEndText() { return QStringLiteral("COMMIT"); }

const char* HoleKindName(TStatementHoleKind kind)
{
    switch (kind) {
    case TStatementHoleKind::Text: return "text";
    case TStatementHoleKind::Number: return "number";
    case TStatementHoleKind::Date: return "date";
    case TStatementHoleKind::Keys: return "keys";
    }
    return "";
}

// The reverse of KindsFromText. A full mask is tested first so that it reads "ALL" rather than a
// list; otherwise the order of the words is fixed.
QString KindsText(unsigned kinds)
{
    if ((kinds & skAll) == skAll)
        return QStringLiteral("ALL");
    QStringList out;
    for (const auto& [bit, name] : {std::pair{skSuper, "SUPER"}, {skAdmin, "ADMIN"}, {skStaff, "STAFF"},
                                    {skCustomer, "CUSTOMER"}, {skMudCompany, "MUDCOMPANY"}})
        if (kinds & bit)
            out << QLatin1String(name);
    return out.join(u' ');
}

// The pointer leads into Holes: callers subtract Holes.constData() from it to get the hole's
// index, and it ends with the next change to the list.
const TStatementHole* TStatementVariant::Hole(const QString& name) const
{
    for (const TStatementHole& h : Holes)
        if (h.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &h;
    return nullptr;
}

// A name that is no hole is refused even if its value is null. A declared hole needs a value only
// if it stands in the text, and one that stands there twice is written twice.
QString TStatementVariant::Filled(const QVariantMap& values) const
{
    // Names are brought to upper case so that "id" fills :ID. The array below keeps pointers to
    // the values in this map, so the map must stay unchanged until the text is built.
    QMap<QString, QVariant> upper;
    for (auto it = values.begin(); it != values.end(); ++it)
        upper.insert(it.key().toUpper(), it.value());
    // Each value by its hole's place; a name no hole has is refused.
    QVarLengthArray<const QVariant*, 16> given(Holes.size(), nullptr);
    for (auto it = upper.begin(); it != upper.end(); ++it) {
        const TStatementHole* hole = Hole(it.key());
        if (!hole)
            throw EStatementError("the statement has no hole :" + it.key().toStdString());
        given[hole - Holes.constData()] = &it.value();
    }
    const auto literal = [&](qsizetype hole) {
        if (!given[hole])
            throw EStatementError("no value for :" + Holes[hole].Name.toStdString());
        return Literal(Holes[hole], *given[hole]);
    };
    // Without pieces the text is searched for its holes on each call; the result follows the same
    // rules as the fast path.
    if (Pieces.isEmpty())
        return ReplaceHoles(Text, [&](const QString& name, const QString&) {
            const TStatementHole* hole = Hole(name);
            if (!hole)
                throw EStatementError("no value for :" + name.toStdString());
            return literal(hole - Holes.constData());
        });
    // A statement sent once per line of a ticket is filled as often: its text is not
    // searched for holes again each time.
    QString out;
    // Sixteen characters per hole is just room set aside to save regrowing; longer values still
    // fit.
    out.reserve(Text.size() + 16 * Holes.size());
    for (const auto& [before, hole] : Pieces) {
        out += before;
        if (hole >= 0)
            out += literal(hole);
    }
    return out;
}

// Fills the holes from a sample line of the catalogue instead of from real values. Holes named in
// keep stay as written, and a hole without a sample, or a sample number out of range, gives NULL.
QString TStatementVariant::SampleFilled(int sample, const QStringList& keep) const
{
    const QMap<QString, QString> none;
    const QMap<QString, QString>& values = sample >= 0 && sample < Samples.size() ? Samples[sample] : none;
    return ReplaceHoles(Text, [&](const QString& name, const QString& as) {
        for (const QString& k : keep)
            if (k.compare(name, Qt::CaseInsensitive) == 0)
                return as;
        const auto it = values.find(name);
        // Hole(name) is not null here, because the parser adds each sampled name to Holes too.
        // Sample values skip the checks in Literal.
        return it == values.end() ? QStringLiteral("NULL") : SampleLiteral(Hole(name)->Kind, *it);
    });
}

// The first variant of a parsed statement has an empty name, so an empty name finds it.
const TStatementVariant* TStatementDef::Variant(const QString& name) const
{
    for (const TStatementVariant& v : Variants)
        if (v.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

// Files are read in the order of their names, and one statement name may stand only once across
// all of them. The current statement, variant and table are pointers into growing lists, so each
// is replaced or cleared when its list grows.
TStatementRegistry TStatementRegistry::Parse(const QMap<QString, QString>& files)
{
    TStatementRegistry reg;
    for (auto file = files.begin(); file != files.end(); ++file) {
        TStatementDef* st = nullptr;
        TStatementVariant* var = nullptr;
        TUpdateTableDef* table = nullptr;
        QStringList pendingWhere;
        QString pendingVariant;
        bool variantPending = false;
        int lineNo = 0, textLine = 0;
        const auto fail = [&](const QString& why) {
            return EStatementError(QStringLiteral("%1.stmts line %2: %3").arg(file.key()).arg(lineNo).arg(why).toStdString());
        };
        // Holes lines follow their text, so a variant can be checked only when the next block or
        // the end of the file closes it. This must happen before a new statement or variant is
        // appended, as that may move the memory var points to.
        const auto finishVariant = [&]() {
            if (!var)
                return;
            for (const QString& name : HoleNames(var->Text))
                if (!var->Hole(name)) {
                    // The fault is found later than it stands, so the message is set back to the
                    // line of the text.
                    lineNo = textLine;
                    throw fail(QStringLiteral("the hole :%1 has no kind").arg(name));
                }
            // Names become indexes into Holes, which no longer grows for this variant; -1 marks
            // the last piece, which has no hole.
            for (const auto& [before, name] : CutAtHoles(var->Text))
                var->Pieces.append({before, name.isEmpty() ? -1 : int(var->Hole(name) - var->Holes.constData())});
        };
        for (const QString& raw : file.value().split(u'\n')) {
            ++lineNo;
            const QString line = raw.endsWith(u'\r') ? raw.chopped(1) : raw;
            // A comment has its # in the first column. Each line is complete in itself, so a
            // statement's text cannot run on to a second line.
            if (line.trimmed().isEmpty() || line.startsWith(u'#'))
                continue;
            const qsizetype sp = line.indexOf(u' ');
            const QString key = sp < 0 ? line : line.left(sp), rest = sp < 0 ? QString() : line.mid(sp + 1);
            // The words key, columns, insert and delete count only inside a table block, which
            // lasts until the next statement or the end of the file.
            if (key == u"table" ||
                ((key == u"key" || key == u"columns" || key == u"insert" || key == u"delete") && table)) {
                finishVariant();
                st = nullptr;
                var = nullptr;
                table = ParseUpdateLine(reg.FUpdateTables, table, key, rest, fail);
            } else if (key == u"statement") {
                finishVariant();
                table = nullptr;
                if (rest.isEmpty() || reg.FByName.contains(rest))
                    throw fail(QStringLiteral("statement '%1' is empty or named twice").arg(rest));
                // The index is stored rather than a pointer, since the list still grows. It is
                // taken before the append, so it is the place of the new entry.
                reg.FByName.insert(rest, reg.FStatements.size());
                reg.FStatements.append(TStatementDef{rest, file.key(), skAll, {}});
                st = &reg.FStatements.last();
                var = nullptr;
                variantPending = false;
                pendingWhere.clear();
            } else if (!st) {
                throw fail(QStringLiteral("'%1' before the first statement").arg(key));
            } else if (key == u"kinds") {
                bool ok = false;
                st->Kinds = KindsFromText(rest, ok);
                if (!ok)
                    throw fail(QStringLiteral("unknown kinds '%1'").arg(rest));
            } else if (key == u"variant") {
                // The first text of a statement carries no name, so a variant line is accepted
                // only after it.
                if (rest.isEmpty() || st->Variant(rest) || st->Variants.isEmpty())
                    throw fail(QStringLiteral("variant '%1' is empty, named twice or stands first").arg(rest));
                finishVariant();
                pendingVariant = rest;
                variantPending = true;
                var = nullptr;
            } else if (key == u"where") {
                // Where lines stand ahead of the text they belong to; the next text line takes
                // them all and empties the list.
                pendingWhere << rest;
            } else if (key == u"text") {
                if (var)
                    throw fail(QStringLiteral("a second text without a variant line"));
                if (!st->Variants.isEmpty() && !variantPending)
                    throw fail(QStringLiteral("a second text without a variant line"));
                st->Variants.append(TStatementVariant{variantPending ? pendingVariant : QString(), pendingWhere,
                                                      rest, {}, {}});
                var = &st->Variants.last();
                textLine = lineNo;
                pendingWhere.clear();
                variantPending = false;
            } else if (key == u"holes") {
                if (!var)
                    throw fail(QStringLiteral("holes before the text"));
                QMap<QString, QString> sample;
                for (const QString& item : SplitSamples(rest)) {
                    // For "ID=number:7" eq is 2 and colon is 9, so the kind is the six characters
                    // from 3 and the sample is "7". The first colon after the equals sign ends the
                    // kind, so a time such as 10:30 in a sample keeps its own.
                    const qsizetype eq = item.indexOf(u'='), colon = item.indexOf(u':', eq);
                    const QString name = item.left(eq).toUpper();
                    TStatementHoleKind kind;
                    if (eq <= 0 || !KindFromName(item.mid(eq + 1, colon < 0 ? -1 : colon - eq - 1), kind))
                        throw fail(QStringLiteral("cannot read the hole '%1'").arg(item));
                    if (const TStatementHole* h = var->Hole(name); h && h->Kind != kind)
                        throw fail(QStringLiteral("the hole :%1 has two kinds").arg(name));
                    // Each holes line adds one sample, and a later line may name the same holes
                    // again as long as the kinds agree. Without a colon an item declares the kind
                    // and gives no sample value.
                    if (!var->Hole(name))
                        var->Holes.append({name, kind});
                    if (colon >= 0)
                        sample.insert(name, item.mid(colon + 1));
                }
                var->Samples.append(sample);
            } else {
                throw fail(QStringLiteral("unknown line '%1'").arg(key));
            }
        }
        finishVariant();
        if (variantPending)
            throw fail(QStringLiteral("variant '%1' has no text").arg(pendingVariant));
    }
    for (const TStatementDef& st : reg.FStatements)
        if (st.Variants.isEmpty())
            throw EStatementError("statement " + st.Name.toStdString() + " has no text");
    for (const TUpdateTableDef& t : reg.FUpdateTables)
        if (t.Keys.isEmpty())
            throw EStatementError("update table " + t.Name.toStdString() + " has no key");
    return reg;
}

// Built at the first call, and C++ lets other threads wait while that happens. If parsing throws,
// the static stays unset and the next call tries again.
const TStatementRegistry& TStatementRegistry::Program()
{
    static const TStatementRegistry reg = [] {
        QMap<QString, QString> files;
        const QDir dir(QStringLiteral(":/statements/registry"));
        for (const QString& name : dir.entryList({QStringLiteral("*.stmts")}, QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            if (!f.open(QIODevice::ReadOnly))
                throw EStatementError("cannot read the embedded " + name.toStdString());
            // Six characters is the length of ".stmts". The bare name becomes the key, and the
            // error messages put the ending back on.
            files.insert(name.chopped(6), QString::fromUtf8(f.readAll()));
        }
        if (files.isEmpty())
            throw EStatementError("the statement registry is not embedded in the program");
        return Parse(files);
    }();
    return reg;
}

// The rights of all columns lines add up: one line that covers the kind and lists the column is
// enough. SUPER matches each line, yet still needs the column to be listed.
bool TUpdateTableDef::MayWrite(unsigned kind, const QString& column) const
{
    for (const auto& [kinds, columns] : Columns)
        if ((kinds & kind) && columns.contains(column, Qt::CaseInsensitive))
            return true;
    return false;
}

// The first line that fits the kind and holds the column wins, so order in the catalogue matters.
// An empty string means that no value is set.
QString TUpdateTableDef::NewRowValue(unsigned kind, const QString& column) const
{
    for (const auto& [kinds, values] : NewRowValues)
        if (kinds & kind)
            if (const auto it = values.find(column.toUpper()); it != values.end())
                return *it;
    return {};
}

// Tells whether the kind has some writable column at all. Insert and delete rights do not count,
// nor does a line that gives just new row values.
bool TUpdateTableDef::Writable(unsigned kind) const
{
    for (const auto& [kinds, columns] : Columns)
        if (kinds & kind)
            return true;
    return false;
}

const TUpdateTableDef* TStatementRegistry::UpdateTable(const QString& name) const
{
    for (const TUpdateTableDef& t : FUpdateTables)
        if (t.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// The lookup is case-sensitive, unlike UpdateTable, and gives null for an unknown name where Get
// throws.
const TStatementDef* TStatementRegistry::Find(const QString& name) const
{
    const auto it = FByName.find(name);
    return it == FByName.end() ? nullptr : &FStatements[*it];
}

// The reference points into the registry and is good as long as the registry lives; for Program
// that is until the process ends.
const TStatementVariant& TStatementRegistry::Get(const QString& name, const QString& variant) const
{
    const TStatementDef* st = Find(name);
    if (!st)
        throw EStatementError("no statement " + name.toStdString());
    const TStatementVariant* v = st->Variant(variant);
    if (!v)
        throw EStatementError("statement " + name.toStdString() + " has no variant " + variant.toStdString());
    return *v;
}

QString StatementText(const QString& name, const QString& variant, const QVariantMap& values)
{
    return TStatementRegistry::Program().Get(name, variant).Filled(values);
}

// Gives the text with its holes still in it, for a caller that wants the pattern rather than a
// statement ready to run.
QString StatementText(const QString& name, const QString& variant)
{
    return TStatementRegistry::Program().Get(name, variant).Text;
}
