/*
 * Matches SQL sent by clients against the statement templates of a registry and can return the
 * template's own text with the client's values put into its holes. A text is read as tokens and
 * split into a key, which is the text with its values taken out, and a list of value slots.
 * Templates are filed under the same key, so a request looks up its key and then compares slots
 * one by one. If the whole text does not match, it is tried again without a closing sort clause.
 * Outcomes are counted and, depending on user kind and settings, logged or recorded in state
 * guarded by one mutex.
 */
#include "StatementMatcher.h"

#include "ServerLog.h"
#include "SqlLexer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include <QRegularExpression>

#include <algorithm>

// One place in a text where a value stands. Templates and requests are both read into slots, and
// slots are compared by position. Hole occurs in templates alone; a request's "?" or :NAME becomes
// Param.
struct TStatementMatcher::TSlot {
    enum class Type { Hole, Fixed, Param, List };
    enum class Lit { Null, Number, Text };
    Type type = Type::Fixed;
    TStatementHoleKind kind = TStatementHoleKind::Text;  // Hole
    Lit lit = Lit::Null;                                  // Fixed, and a request's literal
    QByteArray value;                                     // Fixed: the number's text or the string's characters
    std::vector<TSlot> items;                             // List
    // Half-open offsets into the text the slot was read from, so they mean nothing for another
    // text. A List leaves them 0; its items carry their own.
    qsizetype begin = 0, end = 0;                         // its bytes in the text, a sign included
    // False for hex strings, which are copied byte for byte rather than quoted again.
    bool plainText = false;                               // a quoted text the server may write again
};

// One variant of a statement, read once by the constructor. The pointers lead into the registry,
// which must outlive the matcher. The offsets in `parts` refer to `text`, so the two must stay
// together unchanged.
struct TStatementMatcher::TTemplate {
    const TStatementDef* statement = nullptr;
    const TStatementVariant* variant = nullptr;
    std::vector<TSlot> parts;
    QByteArray text;
    // A grid may sort a SELECT by a column its list names (or any plain name after "*").
    std::vector<QByteArray> columns;
    bool anyColumn = false;
    bool sortable = false;
};

namespace {

using TSlot = TStatementMatcher::TSlot;

// Longest IN list accepted for a Keys hole; a list of 501 values does not fit.
constexpr qsizetype MaxKeys = 500;

// The form of a text and its values. When `bad` is set, reading stopped early and neither `key`
// nor `parts` may be used.
struct TShape {
    std::string key;
    std::vector<TSlot> parts;
    std::string bad;  // why the text has no shape
};

// Whether a sign before a number makes it a negative literal: it follows an operator, an
// opening parenthesis, a comma or a keyword, never a name or a closing parenthesis.
bool SignMayStart(const QByteArray& sql, const std::vector<TSqlToken>& toks, size_t sign)
{
    // After one of these words a value is expected: in "BETWEEN -5 AND -1" both signs belong to
    // their numbers, while in "PRICE -5" the word before is a name and the minus stays an
    // operator.
    static const char* const words[] = {"SELECT", "WHERE", "AND", "OR", "NOT", "THEN", "ELSE", "WHEN",
                                        "VALUES", "SET", "BETWEEN", "IN", "RETURN", "FIRST", "SKIP", "LIKE"};
    if (sign == 0)
        return true;
    const TSqlToken& prev = toks[sign - 1];
    // "= -5" and "(-5" give negative literals; after ")" the minus is a subtraction and becomes
    // part of the key.
    if (prev.kind == TSqlToken::Kind::Punct)
        return !prev.IsPunct(")");
    if (prev.kind != TSqlToken::Kind::Word)
        return false;
    const QByteArray word = SqlNameOf(sql, prev);
    for (const char* w : words)
        if (word == w)
            return true;
    return false;
}

/// The shape of `sql` read as `toks` (with comments).  `holes` (templates only) gives the
/// kind of each :NAME.
TShape ShapeFor(const QByteArray& sql, const std::vector<TSqlToken>& toks, const TStatementVariant* holes)
{
    TShape out;
    std::vector<std::string> keyTokens;
    // Reads one slot at i, or returns false.
    auto slotAt = [&](size_t& i, TSlot& slot) -> bool {
        // On success `i` is left on the slot's last token, so the caller's next step moves past
        // it; on failure `i` is unchanged and the token can be read as plain text.
        const TSqlToken& t = toks[i];
        bool negative = false;
        size_t j = i;
        // The sign must touch its number: "-5" is one slot, while "- 5" is an operator followed by
        // a slot.
        if (t.kind == TSqlToken::Kind::Punct && (t.Is("-") || t.Is("+")) && j + 1 < toks.size() &&
            toks[j + 1].kind == TSqlToken::Kind::Number && toks[j + 1].begin == t.end &&
            SignMayStart(sql, toks, j)) {
            negative = t.Is("-");
            ++j;
        }
        const TSqlToken& u = toks[j];
        if (u.kind == TSqlToken::Kind::Number) {
            // A plus is left out of the value, so "+5" compares equal to "5"; the slot's offsets
            // still cover it, and it is copied when the value is written.
            slot = {TSlot::Type::Fixed, {}, TSlot::Lit::Number,
                    (negative ? QByteArray("-") : QByteArray()) + QByteArray(u.text, u.Size()), {}};
        } else if (u.kind == TSqlToken::Kind::String && !negative) {
            slot = {TSlot::Type::Fixed, {}, TSlot::Lit::Text, SqlStringValue(sql, u), {}};
        } else if (u.IsWord("NULL") && !negative) {
            slot = {TSlot::Type::Fixed, {}, TSlot::Lit::Null, {}, {}};
        } else if (u.kind == TSqlToken::Kind::Param && !negative) {
            slot = {TSlot::Type::Param, {}, {}, {}, {}};
        } else if (u.IsPunct(":") && !negative && j + 1 < toks.size() &&
                   toks[j + 1].kind == TSqlToken::Kind::Word && toks[j + 1].begin == u.end) {
            const QByteArray name = SqlNameOf(sql, toks[j + 1]);
            // In a request `holes` is null and each :NAME is a parameter like "?". In a template
            // an undeclared name fails here, and the main loop then reports it as a hole with no
            // kind.
            const TStatementHole* h = holes ? holes->Hole(QString::fromUtf8(name)) : nullptr;
            if (holes && !h)
                return false;
            slot = h ? TSlot{TSlot::Type::Hole, h->Kind, {}, {}, {}} : TSlot{TSlot::Type::Param, {}, {}, {}, {}};
            ++j;
        } else {
            return false;
        }
        slot.begin = t.begin;
        slot.end = toks[j].end;
        slot.plainText = u.kind == TSqlToken::Kind::String && u.form != TSqlToken::Form::Hex;
        i = j;
        return true;
    };
    for (size_t i = 0; i < toks.size(); ++i) {
        const TSqlToken& t = toks[i];
        // One doubtful token refuses the whole text, since a key built from a wrong reading could
        // equal that of a template.
        if (t.kind == TSqlToken::Kind::Bad) {
            out.bad = "text the engine may read otherwise";
            return out;
        }
        // Comments can be seen here only if the caller kept them in the tokens, which is why the
        // matcher asks SqlTokens for them.
        if (t.IsComment()) {
            out.bad = "a comment";
            return out;
        }
        // An IN list is one slot, whatever its length.
        if (t.IsWord("IN") && i + 2 < toks.size() && toks[i + 1].IsPunct("(")) {
            // "IN (7)" and "IN (1, 2, 3)" get the same key. A subquery or an expression among the
            // items ends the attempt, and the tokens are then read one at a time from IN onwards.
            std::vector<TSlot> items;
            size_t j = i + 2;
            bool list = true;
            while (true) {
                TSlot item;
                if (j >= toks.size() || !slotAt(j, item)) {
                    list = false;
                    break;
                }
                items.push_back(std::move(item));
                if (j + 1 < toks.size() && toks[j + 1].IsPunct(",")) {
                    j += 2;
                    continue;
                }
                // An item must be followed directly by ")" or a comma, so "IN (1 + 2)" is no list.
                // `j` ends on the ")", where the outer loop goes on.
                list = j + 1 < toks.size() && toks[j + 1].IsPunct(")");
                ++j;
                break;
            }
            if (list) {
                keyTokens.insert(keyTokens.end(), {"IN", "(", "*", ")"});
                out.parts.push_back({TSlot::Type::List, {}, {}, {}, std::move(items)});
                i = j;
                continue;
            }
        }
        TSlot slot;
        size_t j = i;
        if (slotAt(j, slot)) {
            // Numbers, strings, NULL and parameters all become "?" in the key, so "ID = 5" and "ID
            // = :ID" meet the same templates. Whether the value is allowed is left to Fits. NULL
            // counts too: "IS NULL" has the key tokens IS and "?", with NULL as a fixed value.
            keyTokens.emplace_back("?");
            out.parts.push_back(std::move(slot));
            i = j;
            continue;
        }
        if (t.IsPunct(":") && holes) {
            out.bad = "a hole with no kind";
            return out;
        }
        // A quoted name keeps its quotes in the key, so it never equals the same name written
        // without them.
        if (t.kind == TSqlToken::Kind::Word)
            keyTokens.push_back(SqlNameOf(sql, t).toStdString());
        else if (t.kind == TSqlToken::Kind::Name)
            keyTokens.push_back('"' + SqlNameOf(sql, t).toStdString() + '"');
        else
            keyTokens.emplace_back(t.text, static_cast<size_t>(t.Size()));
    }
    // A closing ";" does not count, so a text with and without it has one key.
    while (!keyTokens.empty() && keyTokens.back() == ";")
        keyTokens.pop_back();
    // The separator after each token keeps neighbours apart: "AB" "C" and "A" "BC" would otherwise
    // give the same key.
    for (const std::string& k : keyTokens) {
        out.key += k;
        out.key += '\x1f';
    }
    return out;
}

// Compares the form of a date, not the calendar: "2024-1-5" and "5.1.2024 10:30" fit, and so does
// the empty text, because the whole pattern is optional.
const QRegularExpression& DateText()
{
    static const QRegularExpression date(
        QStringLiteral("^(\\d{1,4}[-/.]\\d{1,2}[-/.]\\d{1,4}( \\d{1,2}:\\d{2}(:\\d{2}(\\.\\d{1,4})?)?)?)?$"));
    return date;
}

// "12" and "-12" pass; "1.0", "1e3" and "0x1F" do not, even where their value is whole.
bool WholeNumber(const QByteArray& text)
{
    return !text.isEmpty() && !text.contains('.') && !text.contains('e') && !text.contains('E') &&
           !text.startsWith("0x") && !text.startsWith("0X");
}

/// A template's hole or fixed value against one request slot (not a list).
bool SlotFits(const TSlot& tpl, const TSlot& req)
{
    if (req.type == TSlot::Type::List || tpl.type == TSlot::Type::List)
        return false;
    // A constant of the template must come back with the same type and characters: "1" does not
    // fit "1.0", and a parameter never stands in for a constant.
    if (tpl.type == TSlot::Type::Fixed)
        return req.type == TSlot::Type::Fixed && req.lit == tpl.lit && req.value == tpl.value;
    // A parameter has no value yet and NULL has no type, so both fit a hole of any kind. Past this
    // line the request's slot is a literal number or text.
    if (req.type == TSlot::Type::Param || (req.type == TSlot::Type::Fixed && req.lit == TSlot::Lit::Null))
        return true;
    switch (tpl.kind) {
    case TStatementHoleKind::Number:
        return req.lit == TSlot::Lit::Number;
    case TStatementHoleKind::Text:
        return req.lit == TSlot::Lit::Text;
    case TStatementHoleKind::Date:
        return req.lit == TSlot::Lit::Text && DateText().match(QString::fromUtf8(req.value)).hasMatch();
    case TStatementHoleKind::Keys:
        return req.lit == TSlot::Lit::Number && WholeNumber(req.value);
    }
    return false;
}

// Compares IN lists in one of two ways: a template list that is a single Keys hole takes from one
// to MaxKeys values, while any other list must agree in length and item by item.
bool ListFits(const TSlot& tpl, const TSlot& req)
{
    if (tpl.items.size() == 1 && tpl.items[0].type == TSlot::Type::Hole &&
        tpl.items[0].kind == TStatementHoleKind::Keys) {
        if (req.items.empty() || static_cast<qsizetype>(req.items.size()) > MaxKeys)
            return false;
        // NULL has to be turned away before SlotFits is asked, since that accepts NULL for any
        // hole. Parameters still pass.
        for (const TSlot& item : req.items)
            if (item.type == TSlot::Type::Fixed && item.lit == TSlot::Lit::Null)
                return false;
            else if (!SlotFits(tpl.items[0], item))
                return false;
        return true;
    }
    // Equal lengths also matter later: WriteTemplate uses the template's item positions to index
    // the request's items.
    if (tpl.items.size() != req.items.size())
        return false;
    for (size_t i = 0; i < tpl.items.size(); ++i)
        if (!SlotFits(tpl.items[i], req.items[i]))
            return false;
    return true;
}

// Equal sizes are checked first because both this loop and WriteTemplate index the request's slots
// by the template's positions.
bool Fits(const std::vector<TSlot>& tpl, const std::vector<TSlot>& req)
{
    if (tpl.size() != req.size())
        return false;
    for (size_t i = 0; i < tpl.size(); ++i) {
        const bool ok = tpl[i].type == TSlot::Type::List
                            ? req[i].type == TSlot::Type::List && ListFits(tpl[i], req[i])
                            : SlotFits(tpl[i], req[i]);
        if (!ok)
            return false;
    }
    return true;
}

// A request's value as the server writes it into the program's text: a number, "?" or
// ":NAME" as the lexer read them, a text quoted again from its characters.
void WriteValue(const QByteArray& sql, const TSlot& req, QByteArray& out)
{
    // The characters were already decoded, so each quote inside has to be doubled again: O'Brien
    // is written as 'O''Brien'.
    if (req.type == TSlot::Type::Fixed && req.lit == TSlot::Lit::Text && req.plainText) {
        out += '\'';
        for (const char c : req.value) {
            if (c == '\'')
                out += '\'';
            out += c;
        }
        out += '\'';
    } else {
        // The offsets are those of the request, so `sql` must be the very text its tokens were
        // read from. The sign of a number is included.
        out += QByteArrayView(sql).sliced(req.begin, req.end - req.begin);
    }
}

// The template's text with each hole written from the request's slot in its place.
QByteArray WriteTemplate(const QByteArray& tpl, const std::vector<TSlot>& parts, const QByteArray& sql,
                         const std::vector<TSlot>& req)
{
    QByteArray out;
    out.reserve(tpl.size() + sql.size());
    qsizetype at = 0;
    // Copies the template from the end of the last hole to the start of this one, lets `write` add
    // the value, then steps over the hole. Holes must therefore be visited in the order of the
    // text.
    const auto hole = [&](const TSlot& t, const auto& write) {
        out += QByteArrayView(tpl).sliced(at, t.begin - at);
        write();
        at = t.end;
    };
    // Fixed values are not written here: Fits found them equal, and they come along with the
    // template's text around the holes.
    for (size_t i = 0; i < parts.size(); ++i) {
        const TSlot& t = parts[i];
        if (t.type == TSlot::Type::Hole) {
            hole(t, [&] { WriteValue(sql, req[i], out); });
        } else if (t.type == TSlot::Type::List && t.items.size() == 1 && t.items[0].type == TSlot::Type::Hole &&
                   t.items[0].kind == TStatementHoleKind::Keys) {
            // One hole grows to the whole list: "IN (:IDS)" with 1,2,3 becomes "IN (1, 2, 3)".
            hole(t.items[0], [&] {
                for (size_t k = 0; k < req[i].items.size(); ++k) {
                    if (k > 0)
                        out += ", ";
                    WriteValue(sql, req[i].items[k], out);
                }
            });
        } else if (t.type == TSlot::Type::List) {
            for (size_t k = 0; k < t.items.size(); ++k)
                if (t.items[k].type == TSlot::Type::Hole)
                    hole(t.items[k], [&] { WriteValue(sql, req[i].items[k], out); });
        }
    }
    // The rest after the last hole, or the entire template when it has none.
    out += QByteArrayView(tpl).sliced(at);
    return out;
}

// The names a top-level SELECT's list gives its columns (an item's last name: its alias or
// its column); `any` when the list holds "*".  False when the text is no such SELECT.
bool SelectListNames(const QByteArray& sql, const std::vector<TSqlToken>& toks, std::vector<QByteArray>& names,
                     bool& any)
{
    // For "SELECT FIRST 10 A.ID, B.NAME AS TITLE FROM ..." the names are ID and TITLE. These are
    // the columns a request may sort by.
    if (toks.empty() || !toks[0].IsWord("SELECT"))
        return false;
    size_t i = 1;
    if (i + 1 < toks.size() && toks[i].IsWord("FIRST"))
        i += 2;
    if (i + 1 < toks.size() && toks[i].IsWord("SKIP"))
        i += 2;
    if (i < toks.size() && (toks[i].IsWord("DISTINCT") || toks[i].IsWord("ALL")))
        ++i;
    int depth = 0;
    const TSqlToken* last = nullptr;
    for (; i < toks.size(); ++i) {
        const TSqlToken& t = toks[i];
        if (t.IsPunct("("))
            ++depth;
        else if (t.IsPunct(")"))
            --depth;
        // Nothing within parentheses names a column, so "COUNT(X)" yields no name, while "COUNT(X)
        // AS TOTAL" yields TOTAL from the word after the parenthesis.
        if (depth > 0 || t.IsPunct(")"))
            last = nullptr;
        if (depth > 0)
            continue;
        // A FROM inside parentheses, as in a subquery or EXTRACT(YEAR FROM D), was skipped above;
        // this one ends the list.
        if (t.IsPunct(",") || t.IsWord("FROM")) {
            if (last && (last->kind == TSqlToken::Kind::Word || last->kind == TSqlToken::Kind::Name))
                names.push_back(SqlNameOf(sql, *last));
            if (t.IsWord("FROM"))
                break;
            last = nullptr;
            continue;
        }
        if (t.IsPunct("*") && (last == nullptr || last->IsPunct(".")))
            any = true;  // "*" or "T.*", not a product
        if (!t.IsPunct(")"))
            last = &t;
    }
    // This scan ignores depth, so an ORDER or UNION inside a subquery after FROM also makes the
    // template unsortable.
    for (; i < toks.size(); ++i)
        if (toks[i].IsWord("ORDER") || toks[i].IsWord("UNION"))
            return false;  // a sorted or joined result takes no second ORDER BY
    return true;
}

// A request ending in the registry's sort clause: the tokens before it and the column.
bool SplitSortClause(const std::vector<TSqlToken>& toks, size_t& base, const TSqlToken*& column)
{
    size_t n = toks.size();
    while (n > 0 && toks[n - 1].IsPunct(";"))
        --n;
    // Five tokens are the four of the clause and at least one before it. The direction must be
    // written out and the column must be a single name: "ORDER BY T.ID ASC" is not split.
    if (n < 5 || !(toks[n - 1].IsWord("ASC") || toks[n - 1].IsWord("DESC")) || !toks[n - 4].IsWord("ORDER") ||
        !toks[n - 3].IsWord("BY") ||
        !(toks[n - 2].kind == TSqlToken::Kind::Word || toks[n - 2].kind == TSqlToken::Kind::Name))
        return false;
    // The clause starts at `base`, so its direction is at base + 3, where Match reads it. `column`
    // points into `toks` and is valid as long as that vector is.
    base = n - 4;
    column = &toks[n - 2];
    return true;
}

}  // namespace

// Reads each variant once, so a request costs one key lookup and a few comparisons. A template
// that cannot be shaped throws, naming the statement and variant, instead of being left out
// silently.
TStatementMatcher::TStatementMatcher(const TStatementRegistry& registry)
{
    for (const TStatementDef& st : registry.Statements())
        for (const TStatementVariant& v : st.Variants) {
            const QByteArray text = v.Text.toUtf8();
            const std::vector<TSqlToken> toks = SqlTokens(text, true);
            TShape shape = ShapeFor(text, toks, &v);
            if (!shape.bad.empty())
                throw EStatementError("statement " + st.Name.toStdString() + " " + v.Name.toStdString() +
                                      ": " + shape.bad);
            TTemplate t{&st, &v, std::move(shape.parts), text, {}, false, false};
            t.sortable = SelectListNames(text, toks, t.columns, t.anyColumn);
            // Variants may share a key and differ in constants or hole kinds. They keep the
            // registry's order, and the first that fits and is allowed wins.
            FByShape[shape.key].push_back(std::move(t));
            ++FTemplates;
        }
}

// Defined here because TTemplate is a complete type in this place, which destroying the stored
// templates requires.
TStatementMatcher::~TStatementMatcher() = default;

const TStatementMatcher& TStatementMatcher::Program()
{
    // Built at the first call, once even if several threads arrive together. An error in a
    // template is thrown out of that call.
    static const TStatementMatcher matcher(TStatementRegistry::Program());
    return matcher;
}

TStatementMatcher::TCounts& TStatementMatcher::Counts()
{
    static TCounts counts;
    return counts;
}

TStatementMatch TStatementMatcher::Match(const QByteArray& sql, unsigned kinds, bool write) const
{
    return Match(sql, SqlTokens(sql, true), kinds, write);
}

TStatementMatch TStatementMatcher::Match(const QByteArray& sql, const std::vector<TSqlToken>& toks,
                                         unsigned kinds, bool write) const
{
    // The whole text goes first, so a template with its own ORDER BY matches as it stands.
    // Otherwise "SELECT ID, NAME FROM T ORDER BY NAME DESC" is tried as "SELECT ID, NAME FROM T"
    // with NAME as the sort column.
    TStatementMatch m = MatchShape(sql, toks, kinds, write, nullptr);
    size_t base = 0;
    const TSqlToken* column = nullptr;
    if (m || !SplitSortClause(toks, base, column))
        return m;
    const std::vector<TSqlToken> head(toks.begin(), toks.begin() + static_cast<std::ptrdiff_t>(base));
    TStatementMatch sorted = MatchShape(sql, head, kinds, write, column);
    // The first result is returned, so that the reason and shape reported describe the full text
    // the client sent.
    if (!sorted)
        return m;
    // WriteTemplate knows nothing of the sort clause, so it is added here. The column is copied as
    // the client wrote it, which keeps the quotes of a quoted name.
    if (write) {
        sorted.Text += " ORDER BY ";
        sorted.Text += QByteArrayView(sql).sliced(column->begin, column->Size());
        sorted.Text += ' ';
        sorted.Text += SqlNameOf(sql, toks[base + 3]);
    }
    return sorted;
}

TStatementMatch TStatementMatcher::MatchShape(const QByteArray& sql, const std::vector<TSqlToken>& toks,
                                              unsigned kinds, bool write, const TSqlToken* sortColumn) const
{
    TShape shape = ShapeFor(sql, toks, nullptr);
    if (!shape.bad.empty())
        return {nullptr, nullptr, shape.bad, {}, {}, {}};
    const auto it = FByShape.find(shape.key);
    if (it == FByShape.end())
        return {nullptr, nullptr, "no statement of this form", std::move(shape.key), {}, {}};
    const QByteArray column = sortColumn ? SqlNameOf(sql, *sortColumn) : QByteArray();
    const TTemplate* other = nullptr;
    for (const TTemplate& t : it->second) {
        if (!Fits(t.parts, shape.parts))
            continue;
        // A sort column must be named in the template's list. With "*" the names are unknown, so a
        // plain word is accepted there, but a quoted name still has to be listed.
        if (sortColumn &&
            !(t.sortable && ((t.anyColumn && sortColumn->kind == TSqlToken::Kind::Word) ||
                             std::find(t.columns.begin(), t.columns.end(), column) != t.columns.end())))
            continue;
        if (t.statement->Kinds & kinds)
            return {t.statement, t.variant, {}, {}, write ? WriteTemplate(t.text, t.parts, sql, shape.parts) : QByteArray(),
                    sortColumn ? "ORDER BY " + column.toStdString() : std::string()};
        // The values fit but the user's kind does not. The search goes on, as a later template may
        // allow this kind; if none does, the refusal can name this statement.
        other = &t;
    }
    if (other)
        return {nullptr, nullptr, "statement " + other->statement->Name.toStdString() + " is not for this kind of user",
                std::move(shape.key), {}, {}};
    return {nullptr, nullptr, "values that do not fit the statement's holes", std::move(shape.key), {}, {}};
}

// Turns the user's kind into the bit tested against a statement's Kinds. The 0 for a value outside
// the enum shares no bit with any mask, so nothing matches.
unsigned StatementKindOf(TUserKind kind)
{
    switch (kind) {
    case TUserKind::Super: return skSuper;
    case TUserKind::Admin: return skAdmin;
    case TUserKind::Staff: return skStaff;
    case TUserKind::Customer: return skCustomer;
    case TUserKind::MudCompany: return skMudCompany;
    }
    return 0;
}

namespace {

// Past this many distinct forms a client sending ever new texts would fill memory and log.
constexpr size_t kMaxRemembered = 20000;

// What was already logged or recorded, shared by all threads; its members are read and changed
// under `lock`.
struct TStatementRecord {
    std::mutex lock;
    std::string file;
    std::unordered_set<std::string> logged;   // kind and shape of each unmatched form logged
    std::unordered_set<std::string> written;  // lines in the record file
    bool full = false;
};

TStatementRecord& Record()
{
    static TStatementRecord record;
    return record;
}

// Kept beside `file` so that the common case, a matched statement with no record file, can leave
// NoteStatement without taking the lock.
std::atomic<bool> recordOn{false};

const char* KindWord(TUserKind kind)
{
    switch (kind) {
    case TUserKind::Super: return "SUPER";
    case TUserKind::Admin: return "ADMIN";
    case TUserKind::Staff: return "STAFF";
    case TUserKind::Customer: return "CUSTOMER";
    case TUserKind::MudCompany: return "MUDCO";
    }
    return "";
}

// Appends one line in one write, so that servers sharing the file never mix lines.
void AppendLine(const std::string& file, const std::string& line)
{
    // Opened anew for each line, so a file moved away is created again when the next line is
    // written.
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        ServerLog("the statement record " + file + " cannot be written: " + std::strerror(errno));
        return;
    }
    const std::string text = line + '\n';
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        ServerLog("the statement record " + file + " cannot be written: " + std::strerror(errno));
    ::close(fd);
}

}  // namespace

// An empty path turns recording off. The lines already remembered stay so, and are not written
// again after a change of path.
void SetStatementRecordFile(const std::string& path)
{
    TStatementRecord& r = Record();
    std::lock_guard<std::mutex> guard(r.lock);
    r.file = path;
    recordOn = !path.empty();
}

bool StatementRecordOn() { return recordOn; }

// Takes one outcome: an empty `what` means unmatched, and `why` and `shape` then describe the
// failure. Unmatched statements of a Super user are counted and may be recorded, but are not
// logged.
void NoteStatement(TUserKind kind, const std::string& what, const std::string& why, const std::string& shape,
                   const QByteArray& sql)
{
    const bool matched = !what.empty();
    ++(matched ? TStatementMatcher::Counts().matched : TStatementMatcher::Counts().unmatched);
    if (matched && !recordOn)
        return;
    // Stays empty for an unmatched statement while recording is off, which the last step relies on
    // to write nothing.
    std::string line;
    if (matched)
        line = std::string("matched\t") + KindWord(kind) + '\t' + what;
    else if (recordOn)
        line = std::string("unmatched\t") + KindWord(kind) + '\t' + why + '\t' + StatementOnOneLine(sql, -1);
    // A text the matcher did not shape (a cached update the grammar refused) is shaped
    // here, so that the same statement with other values is one form: a line per text
    // would flood the log of a busy server.
    std::string form;
    if (!matched && kind != TUserKind::Super) {
        // Without a shape, as when the text holds a comment, the shortened text itself serves as
        // the form. All this is done before the lock is taken, so other threads do not wait for
        // the lexer.
        std::string key = shape;
        if (key.empty())
            if (TShape s = ShapeFor(sql, SqlTokens(sql, true), nullptr); s.bad.empty())
                key = std::move(s.key);
        // Kind and reason are part of the form, so the same statement refused to two kinds of user
        // is logged once for each.
        form = std::string(KindWord(kind)) + '\x1e' + why + '\x1e' + (key.empty() ? StatementOnOneLine(sql, 200) : key);
    }
    TStatementRecord& r = Record();
    std::lock_guard<std::mutex> guard(r.lock);
    if (!matched && kind != TUserKind::Super && !r.full) {
        // The limit is tested before the form is looked up: after 20000 forms the next unmatched
        // statement, new or known, gives the one closing notice and sets `full`.
        if (r.logged.size() >= kMaxRemembered) {
            r.full = true;
            ServerLog("unmatched statements: " + std::to_string(kMaxRemembered) +
                      " forms logged, no more are logged until the server starts again");
        } else if (r.logged.insert(form).second) {
            ServerLog("unmatched statement from a " + std::string(KindName(kind)) + ": " + why + ": " +
                      StatementOnOneLine(sql, 200));
        }
    }
    // The insert comes last, so a line is remembered only when it is about to be written. `file`
    // is tested again because recording may have been turned off since `recordOn` was read.
    if (!line.empty() && !r.file.empty() && r.written.size() < kMaxRemembered && r.written.insert(line).second)
        AppendLine(r.file, line);
}

// Matches against the program's own registry and notes the outcome before handing it back; acting
// on a refusal is up to the caller. `toks` must be read from this same `sql` with comments kept.
TStatementMatch CheckProgramStatement(const QByteArray& sql, const std::vector<TSqlToken>& toks, TUserKind kind,
                                      bool write)
{
    TStatementMatch m = TStatementMatcher::Program().Match(sql, toks, StatementKindOf(kind), write);
    // A match is noted as statement name, tab and variant name, followed by the sort clause if
    // there was one, so each sort column gives its own line in the record.
    NoteStatement(kind,
                  m ? m.Statement->Name.toStdString() + '\t' + m.Variant->Name.toStdString() +
                          (m.Sort.empty() ? "" : " " + m.Sort)
                    : std::string(),
                  m.Why, m.Shape, sql);
    return m;
}
