#include "StatementMatcher.h"

#include "SqlLexer.h"

#include <QRegularExpression>

struct TStatementMatcher::TSlot {
    enum class Type { Hole, Fixed, Param, List };
    enum class Lit { Null, Number, Text };
    Type type = Type::Fixed;
    TStatementHoleKind kind = TStatementHoleKind::Text;  // Hole
    Lit lit = Lit::Null;                                  // Fixed, and a request's literal
    QByteArray value;                                     // Fixed: the number's text or the string's characters
    std::vector<TSlot> items;                             // List
};

struct TStatementMatcher::TTemplate {
    const TStatementDef* statement = nullptr;
    const TStatementVariant* variant = nullptr;
    std::vector<TSlot> parts;
};

namespace {

using TSlot = TStatementMatcher::TSlot;

constexpr qsizetype MaxKeys = 500;

struct TShape {
    std::string key;
    std::vector<TSlot> parts;
    std::string bad;  // why the text has no shape
};

// Whether a sign before a number makes it a negative literal: it follows an operator, an
// opening parenthesis, a comma or a keyword, never a name or a closing parenthesis.
bool SignMayStart(const QByteArray& sql, const std::vector<TSqlToken>& toks, size_t sign)
{
    static const char* const words[] = {"SELECT", "WHERE", "AND", "OR", "NOT", "THEN", "ELSE", "WHEN",
                                        "VALUES", "SET", "BETWEEN", "IN", "RETURN", "FIRST", "SKIP", "LIKE"};
    if (sign == 0)
        return true;
    const TSqlToken& prev = toks[sign - 1];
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

/// The shape of `sql`.  `holes` (templates only) gives the kind of each :NAME.
TShape ShapeFor(const QByteArray& sql, const TStatementVariant* holes)
{
    TShape out;
    const std::vector<TSqlToken> toks = SqlTokens(sql, true);
    std::vector<std::string> keyTokens;
    // Reads one slot at i, or returns false.
    auto slotAt = [&](size_t& i, TSlot& slot) -> bool {
        const TSqlToken& t = toks[i];
        bool negative = false;
        size_t j = i;
        if (t.kind == TSqlToken::Kind::Punct && (t.Is("-") || t.Is("+")) && j + 1 < toks.size() &&
            toks[j + 1].kind == TSqlToken::Kind::Number && toks[j + 1].begin == t.end &&
            SignMayStart(sql, toks, j)) {
            negative = t.Is("-");
            ++j;
        }
        const TSqlToken& u = toks[j];
        if (u.kind == TSqlToken::Kind::Number) {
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
            const TStatementHole* h = holes ? holes->Hole(QString::fromUtf8(name)) : nullptr;
            if (holes && !h)
                return false;
            slot = h ? TSlot{TSlot::Type::Hole, h->Kind, {}, {}, {}} : TSlot{TSlot::Type::Param, {}, {}, {}, {}};
            ++j;
        } else {
            return false;
        }
        i = j;
        return true;
    };
    for (size_t i = 0; i < toks.size(); ++i) {
        const TSqlToken& t = toks[i];
        if (t.kind == TSqlToken::Kind::Bad) {
            out.bad = "text the engine may read otherwise";
            return out;
        }
        if (t.IsComment()) {
            out.bad = "a comment";
            return out;
        }
        // An IN list is one slot, whatever its length.
        if (t.IsWord("IN") && i + 2 < toks.size() && toks[i + 1].IsPunct("(")) {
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
            keyTokens.emplace_back("?");
            out.parts.push_back(std::move(slot));
            i = j;
            continue;
        }
        if (t.IsPunct(":") && holes) {
            out.bad = "a hole with no kind";
            return out;
        }
        if (t.kind == TSqlToken::Kind::Word)
            keyTokens.push_back(SqlNameOf(sql, t).toStdString());
        else if (t.kind == TSqlToken::Kind::Name)
            keyTokens.push_back('"' + SqlNameOf(sql, t).toStdString() + '"');
        else
            keyTokens.emplace_back(t.text, static_cast<size_t>(t.Size()));
    }
    while (!keyTokens.empty() && keyTokens.back() == ";")
        keyTokens.pop_back();
    for (const std::string& k : keyTokens) {
        out.key += k;
        out.key += '\x1f';
    }
    return out;
}

const QRegularExpression& DateText()
{
    static const QRegularExpression date(
        QStringLiteral("^(\\d{1,4}[-/.]\\d{1,2}[-/.]\\d{1,4}( \\d{1,2}:\\d{2}(:\\d{2}(\\.\\d{1,4})?)?)?)?$"));
    return date;
}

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
    if (tpl.type == TSlot::Type::Fixed)
        return req.type == TSlot::Type::Fixed && req.lit == tpl.lit && req.value == tpl.value;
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

bool ListFits(const TSlot& tpl, const TSlot& req)
{
    if (tpl.items.size() == 1 && tpl.items[0].type == TSlot::Type::Hole &&
        tpl.items[0].kind == TStatementHoleKind::Keys) {
        if (req.items.empty() || static_cast<qsizetype>(req.items.size()) > MaxKeys)
            return false;
        for (const TSlot& item : req.items)
            if (item.type == TSlot::Type::Fixed && item.lit == TSlot::Lit::Null)
                return false;
            else if (!SlotFits(tpl.items[0], item))
                return false;
        return true;
    }
    if (tpl.items.size() != req.items.size())
        return false;
    for (size_t i = 0; i < tpl.items.size(); ++i)
        if (!SlotFits(tpl.items[i], req.items[i]))
            return false;
    return true;
}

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

}  // namespace

TStatementMatcher::TStatementMatcher(const TStatementRegistry& registry)
{
    for (const TStatementDef& st : registry.Statements())
        for (const TStatementVariant& v : st.Variants) {
            TShape shape = ShapeFor(v.Text.toUtf8(), &v);
            if (!shape.bad.empty())
                throw EStatementError("statement " + st.Name.toStdString() + " " + v.Name.toStdString() +
                                      ": " + shape.bad);
            FByShape[shape.key].push_back({&st, &v, std::move(shape.parts)});
            ++FTemplates;
        }
}

TStatementMatcher::~TStatementMatcher() = default;

const TStatementMatcher& TStatementMatcher::Program()
{
    static const TStatementMatcher matcher(TStatementRegistry::Program());
    return matcher;
}

TStatementMatcher::TCounts& TStatementMatcher::Counts()
{
    static TCounts counts;
    return counts;
}

TStatementMatch TStatementMatcher::Match(const QByteArray& sql, unsigned kinds) const
{
    const TShape shape = ShapeFor(sql, nullptr);
    if (!shape.bad.empty())
        return {nullptr, nullptr, shape.bad};
    const auto it = FByShape.find(shape.key);
    if (it == FByShape.end())
        return {nullptr, nullptr, "no statement of this form"};
    const TTemplate* other = nullptr;
    for (const TTemplate& t : it->second) {
        if (!Fits(t.parts, shape.parts))
            continue;
        if (t.statement->Kinds & kinds)
            return {t.statement, t.variant, {}};
        other = &t;
    }
    if (other)
        return {nullptr, nullptr, "statement " + other->statement->Name.toStdString() + " is not for this kind of user"};
    return {nullptr, nullptr, "values that do not fit the statement's holes"};
}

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

std::string RecordStatement(const QByteArray& sql, TUserKind kind)
{
    const TStatementMatch m = TStatementMatcher::Program().Match(sql, StatementKindOf(kind));
    if (m) {
        ++TStatementMatcher::Counts().matched;
        return {};
    }
    ++TStatementMatcher::Counts().unmatched;
    return RefusalLogLine("unmatched statement", m.Why, sql);
}
