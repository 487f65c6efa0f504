#include "UserRights.h"

#include "ServerLog.h"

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

// Words, quoted names, literals and symbols, outside comments.
std::vector<TToken> Tokens(const QByteArray& sql)
{
    std::vector<TToken> out;
    int depth = 0;
    const int n = sql.size();
    for (int i = 0; i < n;) {
        const char c = sql[i];
        if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const int end = sql.indexOf("*/", i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == '\'' || c == '"') {
            // Only a quoted name's text is kept; a quoted value's is never looked into.
            int j = i + 1;
            QByteArray inner;
            while (j < n) {
                if (sql[j] == c && j + 1 < n && sql[j + 1] == c) {
                    if (c == '"')
                        inner += c;
                    j += 2;
                } else if (sql[j] == c) {
                    break;
                } else {
                    if (c == '"')
                        inner += sql[j];
                    ++j;
                }
            }
            out.push_back({c == '"' ? inner : QByteArray("'"), c == '"', c == '\'', depth});
            i = j + 1;
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$') {
            int j = i;
            while (j < n && (std::isalnum(static_cast<unsigned char>(sql[j])) || sql[j] == '_' || sql[j] == '$'))
                ++j;
            const QByteArray w = sql.mid(i, j - i).toUpper();
            const bool number = std::isdigit(static_cast<unsigned char>(c));
            out.push_back({w, !number, number, depth});
            i = j;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else {
            if (c == ')')
                --depth;
            out.push_back({QByteArray(1, c), false, false, depth});
            if (c == '(')
                ++depth;
            ++i;
        }
    }
    return out;
}

[[noreturn]] void Refuse(const std::string& why)
{
    throw std::runtime_error(why + "; nothing was run");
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

void CheckRestrictedText(const QByteArray& sql, bool passwordLookups)
{
    const std::vector<TToken> t = Tokens(sql);
    if (t.empty())
        return;
    if (t[0].text == "EXECUTE" && Is(t, 1, "BLOCK"))
        Refuse("EXECUTE BLOCK is for the superuser only");
    for (size_t i = 0; i < t.size(); ++i) {
        if (!t[i].word)
            continue;
        const QByteArray& w = t[i].text;
        const QByteArray upper = w.toUpper();
        if ((upper.startsWith("RDB$") || upper.startsWith("MON$") || upper.startsWith("SEC$")) &&
            w != "RDB$DATABASE" && w != "RDB$GET_CONTEXT")
            Refuse("the system tables and functions (" + w.toStdString() + ") are for the superuser only");
        if (w == "QVN_LOGIN")
            Refuse("QVN_LOGIN is the server's own");
        if (w == "USER_PASSWORD" && !PasswordPlaceAllowed(t, i, passwordLookups))
            Refuse("USER_PASSWORD is readable by the superuser only");
    }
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
