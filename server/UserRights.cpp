#include "UserRights.h"

#include "ServerLog.h"
#include "SqlLexer.h"

#include <QString>
#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

bool Flag(const QByteArray& v) { return v.trimmed().toUpper() == "T"; }

struct TToken {
    QByteArray text;  // words upper-cased (quoted names as written), symbols as they are
    bool word = false;
    bool literal = false;  // a quoted text or a number
    int depth = 0;         // parentheses around it
};

// Words, quoted names, literals and symbols of `toks`, outside comments.
std::vector<TToken> Tokens(const QByteArray& sql, const std::vector<TSqlToken>& toks)
{
    std::vector<TToken> out;
    int depth = 0;
    for (const TSqlToken& t : toks) {
        if (t.IsComment())
            continue;
        switch (t.kind) {
        case TSqlToken::Kind::Word:
        case TSqlToken::Kind::Name:
            out.push_back({SqlNameOf(sql, t), true, false, depth});
            break;
        case TSqlToken::Kind::String:
            // A quoted value's text is never looked into.
            out.push_back({QByteArray("'"), false, true, depth});
            break;
        case TSqlToken::Kind::Number:
            out.push_back({sql.mid(t.begin, t.Size()), false, true, depth});
            break;
        default:
            if (t.IsPunct(")"))
                --depth;
            out.push_back({sql.mid(t.begin, t.Size()), false, false, depth});
            if (t.IsPunct("("))
                ++depth;
        }
    }
    return out;
}

std::vector<TToken> Tokens(const QByteArray& sql) { return Tokens(sql, SqlTokens(sql)); }

[[noreturn]] void Refuse(const std::string& why)
{
    throw EStatementRefused(why + "; nothing was run");
}

bool Is(const std::vector<TToken>& t, size_t i, const char* text) { return i < t.size() && t[i].text == text; }

// USER_PASSWORD at t[i] as a column a SELECT lists or an INSERT or UPDATE sets; any
// other place would let its value be tested or copied.
bool PasswordPlaceAllowed(const std::vector<TToken>& t, size_t i, bool lookups)
{
    const QByteArray& first = t.front().text;
    size_t p = i;  // the name with its qualifier
    if (p >= 2 && Is(t, p - 1, ".") && t[p - 2].word)
        p -= 2;
    const QByteArray before = p > 0 ? t[p - 1].text : QByteArray();
    const QByteArray after = i + 1 < t.size() ? t[i + 1].text : QByteArray();
    if (lookups && (before == "WHERE" || before == "AND" || before == "OR" || before == "(") && after == "=" &&
        i + 2 < t.size() && (t[i + 2].literal || t[i + 2].text == "?" || t[i + 2].text == ":"))
        return true;
    if (first == "SELECT") {
        if (t[i].depth != 0 || !(before == "SELECT" || before == "," || before == "DISTINCT" || before == "ALL"))
            return false;
        for (size_t k = 1; k < p; ++k)
            if (t[k].depth == 0 && t[k].text == "FROM")
                return false;  // past the select list
        return after == "," || after == "FROM" || after == "AS" ||
               (i + 2 < t.size() && t[i + 1].word && (t[i + 2].text == "," || t[i + 2].text == "FROM"));
    }
    if (first == "UPDATE" && !Is(t, 1, "OR")) {
        if (t[i].depth != 0 || !(before == "SET" || before == ",") || after != "=")
            return false;
        for (size_t k = 1; k < p; ++k)
            if (t[k].depth == 0 && (t[k].text == "WHERE" || t[k].text == "RETURNING"))
                return false;
        return true;
    }
    if (first == "INSERT" || first == "UPDATE") {
        // Only inside the column list: the first parentheses after the table name.
        if (t[i].depth != 1 || !(before == "(" || before == ",") || !(after == "," || after == ")"))
            return false;
        size_t open = 0;
        while (open < t.size() && t[open].text != "(")
            ++open;
        for (size_t k = open + 1; k < p; ++k)
            if (t[k].depth == 0)
                return false;
        return open < p && open >= 2 && t[open - 1].word && Is(t, open - 2, "INTO");
    }
    return false;
}

}  // namespace

TUserKind KindOfUser(const TUserFlags& f)
{
    if (Flag(f.isAdmin))
        return TUserKind::Super;
    if (Flag(f.isCustomer))
        return TUserKind::Customer;
    if (Flag(f.isManager) || Flag(f.isSubAdmin))
        return TUserKind::Admin;
    if (Flag(f.isWarehouse))
        return TUserKind::Staff;
    if (Flag(f.isMudCompany))
        return TUserKind::MudCompany;
    return TUserKind::Customer;
}

const char* KindName(TUserKind kind)
{
    switch (kind) {
    case TUserKind::Super: return "superuser";
    case TUserKind::Admin: return "administrator";
    case TUserKind::Staff: return "warehouse staff";
    case TUserKind::Customer: return "customer user";
    case TUserKind::MudCompany: return "mud company user";
    }
    return "";
}

FbConnectParams ConnectParamsFor(const FbConnectParams& owner, TUserKind kind)
{
    FbConnectParams p = owner;
    const char* role = nullptr;
    switch (kind) {
    case TUserKind::Super: return p;
    case TUserKind::Admin: role = "QVN_ADMIN"; break;
    case TUserKind::Staff: role = "QVN_STAFF"; break;
    case TUserKind::Customer: role = "QVN_CUSTOMER"; break;
    case TUserKind::MudCompany: role = "QVN_MUDCO"; break;
    }
    p.role = role;
    p.user = std::string(role) + "_USER";
    return p;
}

void EnsureKindUsers(FbAttachment& own, const FbConnectParams& owner)
{
    if (!FbIsRemoteDatabase(owner.database))
        return;
    const char* env = std::getenv("ISC_PASSWORD");
    std::string password = !owner.password.empty() ? owner.password : env ? env : "";
    std::string quoted;
    for (char c : password)
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    for (TUserKind kind : {TUserKind::Admin, TUserKind::Staff, TUserKind::Customer, TUserKind::MudCompany}) {
        const std::string user = ConnectParamsFor(owner, kind).user;
        // Several thinservers starting at once on one Firebird server write the same rows
        // of its security database; the losers see an update conflict and try again.
        for (int attempt = 1;; ++attempt) {
            try {
                FbTransaction tr(own);
                tr.Start();
                own.ExecuteImmediate(tr,
                                     "CREATE OR ALTER USER " + user + " PASSWORD '" + quoted + "' USING PLUGIN Srp");
                tr.Commit();
                break;
            } catch (const EFbError& e) {
                const bool conflict = e.UpdateConflict() || e.GdsCode() == isc_deadlock;
                if (conflict && attempt < 50) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10 + 10 * (attempt % 8)));
                    continue;
                }
                ServerLog("the database user " + user + " cannot be made on the Firebird server: " + e.what());
                break;
            }
        }
    }
}

namespace {

// Procedures only the server itself runs: the login's check and the bench's generator.
const char* const kServerProcedures[] = {"QVN_LOGIN", "W_VOLUME_FILL"};

bool IsSystemName(const QByteArray& upper)
{
    return upper.startsWith("RDB$") || upper.startsWith("MON$") || upper.startsWith("SEC$");
}

// RDB$GET_CONTEXT('USER_SESSION', '<name>') at t[i]: the session's own variables, which
// the login sets and the client reads back (its server's id).  Any other namespace
// tells about the server and the engine.
bool IsSessionRead(const QByteArray& sql, const std::vector<TSqlToken>& t, size_t i)
{
    return i + 5 < t.size() && t[i + 1].IsPunct("(") && t[i + 2].kind == TSqlToken::Kind::String &&
           t[i + 2].form == TSqlToken::Form::Plain && SqlStringValue(sql, t[i + 2]) == "USER_SESSION" &&
           t[i + 3].IsPunct(",") && t[i + 4].kind == TSqlToken::Kind::String &&
           t[i + 4].form == TSqlToken::Form::Plain && t[i + 5].IsPunct(")");
}

}  // namespace

void CheckRestrictedText(const QByteArray& sql, bool passwordLookups)
{
    CheckRestrictedText(sql, SqlTokens(sql, true), passwordLookups);
}

void CheckRestrictedText(const QByteArray& sql, const std::vector<TSqlToken>& all, bool passwordLookups)
{
    for (const TSqlToken& k : all) {
        if (k.IsComment())
            Refuse("comments are not taken from this user");
        if (k.kind == TSqlToken::Kind::Bad)
            Refuse("the statement cannot be read unambiguously from byte " + std::to_string(k.begin + 1) + " on");
    }
    if (all.empty())
        return;
    const TSqlToken& first = all.front();
    for (const char* ddl : {"CREATE", "ALTER", "DROP", "RECREATE", "DECLARE", "COMMENT", "GRANT", "REVOKE"})
        if (first.IsWord(ddl))
            Refuse("changes to the database's structure (DDL) are for the superuser only");
    if (first.IsWord("SET"))
        Refuse("SET statements are for the superuser only");
    for (size_t i = 0; i + 1 < all.size(); ++i)
        if (all[i].IsWord("EXECUTE") && (all[i + 1].IsWord("BLOCK") || all[i + 1].IsWord("STATEMENT")))
            Refuse("EXECUTE " + SqlNameOf(sql, all[i + 1]).toStdString() + " is for the superuser only");
    const bool data = first.IsWord("SELECT") || first.IsWord("WITH") || first.IsWord("INSERT") ||
                      first.IsWord("UPDATE") || first.IsWord("DELETE") || first.IsWord("MERGE") ||
                      (first.IsWord("EXECUTE") && all.size() > 1 && all[1].IsWord("PROCEDURE"));
    if (!data)
        Refuse("only SELECT, INSERT, UPDATE, DELETE and EXECUTE PROCEDURE are run for this user");
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].kind != TSqlToken::Kind::Word && all[i].kind != TSqlToken::Kind::Name)
            continue;
        const QByteArray w = SqlNameOf(sql, all[i]);
        const QByteArray upper = w.toUpper();
        if (IsSystemName(upper) && upper != "RDB$DATABASE" &&
            !(upper == "RDB$GET_CONTEXT" && all[i].kind == TSqlToken::Kind::Word && IsSessionRead(sql, all, i)))
            Refuse("the system tables and functions (" + w.toStdString() + ") are for the superuser only");
        for (const char* own : kServerProcedures)
            if (upper == own)
                Refuse(std::string(own) + " is the server's own");
    }
    const std::vector<TToken> t = Tokens(sql, all);
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i].word && t[i].text == "USER_PASSWORD" && !PasswordPlaceAllowed(t, i, passwordLookups))
            Refuse("USER_PASSWORD is readable by the superuser only");
}

std::string RefusalLogLine(const std::string& who, const std::string& why, const QByteArray& sql)
{
    return "statement refused for " + who + ": " + why + ": " + StatementOnOneLine(sql, 200);
}

std::string StatementOnOneLine(const QByteArray& sql, qsizetype chars)
{
    // What the client sent cannot forge lines of its own.
    const QString head = chars < 0 ? QString::fromUtf8(sql) : QString::fromUtf8(sql).left(chars);
    QString shown;
    shown.reserve(head.size());
    for (const QChar ch : head) {
        if (ch == '\r')
            shown += QStringLiteral("\\r");
        else if (ch == '\n')
            shown += QStringLiteral("\\n");
        else if (ch.unicode() < 0x20 || ch.unicode() == 0x7f)
            shown += QStringLiteral("\\x%1").arg(ch.unicode(), 2, 16, QChar('0'));
        else
            shown += ch;
    }
    return shown.toStdString();
}

void CheckRestrictedType(FbStatement::Type type)
{
    switch (type) {
    case FbStatement::Type::Select:
    case FbStatement::Type::SelectForUpdate:
    case FbStatement::Type::Insert:
    case FbStatement::Type::Update:
    case FbStatement::Type::Delete:
    case FbStatement::Type::ExecProcedure:
        return;
    case FbStatement::Type::Ddl:
        Refuse("changes to the database's structure (DDL) are for the superuser only");
    default:
        Refuse("only SELECT, INSERT, UPDATE, DELETE and EXECUTE PROCEDURE are run for this user");
    }
}

bool IsHiddenColumn(const FbColumn& column) { return column.name == "USER_PASSWORD"; }

void CheckRestrictedOrder(const QByteArray& sql, const FbStatement& stmt)
{
    // A hidden column's values are blanked on the way out, but sorting, grouping or
    // collapsing rows by them would still tell how they compare.
    std::vector<QByteArray> hidden;  // 1-based positions and the names the list gives them
    for (int c = 0; c < stmt.ColumnCount(); ++c) {
        if (!IsHiddenColumn(stmt.Column(c)))
            continue;
        hidden.push_back(QByteArray::number(c + 1));
        hidden.push_back(QByteArray::fromStdString(stmt.Column(c).alias).toUpper());
    }
    if (hidden.empty())
        return;
    const auto isHidden = [&](const QByteArray& text) {
        return std::find(hidden.begin(), hidden.end(), text) != hidden.end();
    };
    const std::vector<TToken> t = Tokens(sql);
    const auto refuse = [] { Refuse("USER_PASSWORD is readable by the superuser only"); };
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].depth != 0)
            continue;
        if (t[i].text == "UNION" || t[i].text == "DISTINCT")
            refuse();
        if (!((t[i].text == "ORDER" || t[i].text == "GROUP") && Is(t, i + 1, "BY")))
            continue;
        // Each item: a position or a name of the select list refers to a hidden column.
        bool itemStart = true;
        for (size_t k = i + 2; k < t.size(); ++k) {
            if (t[k].depth != 0)
                continue;
            const QByteArray& w = t[k].text;
            if (w == ",") {
                itemStart = true;
                continue;
            }
            if (w == "ROWS" || w == "FOR" || w == "HAVING" || w == "ORDER" || w == "PLAN" || w == "WITH")
                break;
            if ((itemStart && t[k].literal && isHidden(w)) || (t[k].word && isHidden(w)))
                refuse();
            itemStart = false;
        }
    }
}
