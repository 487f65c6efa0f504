#pragma once
// Which of the program's statements a request is: each registry text read with the one
// lexer into a shape (its words and punctuation, every literal, NULL, "?" and hole a
// slot, an IN list one slot), kept in a hash by shape; a request's shape finds its
// candidates, and each slot is checked against the template's hole or fixed value.

#include "statements/StatementRegistry.h"
#include "UserRights.h"

#include <QByteArray>
#include <atomic>
#include <string>
#include <unordered_map>
#include <vector>

struct TStatementMatch {
    const TStatementDef* Statement = nullptr;
    const TStatementVariant* Variant = nullptr;
    /// Empty when matched; else why not, for the log.
    std::string Why;
    /// Unmatched: the request's shape (empty when it has none), one per form of request.
    std::string Shape;
    /// Matched and asked for: the variant's text with the request's values written into
    /// its holes by the server (numbers, "?" and ":NAME" as read, texts quoted again).
    QByteArray Text;
    /// Matched with the registry's sort clause after it: "ORDER BY <column>".
    std::string Sort;
    explicit operator bool() const { return Statement != nullptr; }
};

class TStatementMatcher {
public:
    /// Throws EStatementError when a registry text cannot be read with the lexer.
    explicit TStatementMatcher(const TStatementRegistry& registry);
    ~TStatementMatcher();
    TStatementMatcher(const TStatementMatcher&) = delete;
    TStatementMatcher& operator=(const TStatementMatcher&) = delete;
    /// The matcher of the program's registry, built on first use.
    static const TStatementMatcher& Program();

    /// The statement and variant `sql` is, for a user of `kinds` (TStatementKinds bits);
    /// with `write` also the text the server runs in its place.
    TStatementMatch Match(const QByteArray& sql, unsigned kinds, bool write = false) const;
    /// The same with `sql` already read as `toks` (SqlTokens() with comments).
    TStatementMatch Match(const QByteArray& sql, const std::vector<TSqlToken>& toks, unsigned kinds,
                          bool write = false) const;
    size_t Templates() const { return FTemplates; }

    /// What the server has matched since it started.
    struct TCounts {
        std::atomic<long long> matched{0}, unmatched{0};
    };
    static TCounts& Counts();

    struct TSlot;
    struct TTemplate;

private:
    TStatementMatch MatchShape(const QByteArray& sql, const std::vector<TSqlToken>& toks, unsigned kinds, bool write,
                               const TSqlToken* sortColumn) const;

    std::unordered_map<std::string, std::vector<TTemplate>> FByShape;
    size_t FTemplates = 0;
};

/// The TStatementKinds bit of a kind of user.
unsigned StatementKindOf(TUserKind kind);

/// Names the file where the server appends one line for each distinct kind, statement and
/// variant it matched and each distinct text that matched nothing (empty: none).  Lines
/// are tab-separated: "matched", the kind, the statement and its variant (a cached update
/// the update grammar reads: "cached update" and "INSERT TABLE", "UPDATE ..." or
/// "DELETE ..."); or "unmatched", the kind, why and the text on one line.
void SetStatementRecordFile(const std::string& path);
bool StatementRecordOn();

/// Counts a request of a user of `kind` and records it: `what` names what it matched
/// (the record file's fields after the kind, tab-separated); empty, it matched nothing, for
/// `why`.  An unmatched one is logged once for each kind, why and form (`shape`; when
/// empty the text's own shape, or its first 200 characters where it has none).
void NoteStatement(TUserKind kind, const std::string& what, const std::string& why, const std::string& shape,
                   const QByteArray& sql);

/// Matches a statement a user of `kind` sent (read as `toks`) and counts it.  One that
/// matched nothing is logged once for each kind and form of request (kind, why, its first
/// 200 characters): a line for each request would swamp the log of a busy server.  With
/// a record file the lines of the file too.
TStatementMatch CheckProgramStatement(const QByteArray& sql, const std::vector<TSqlToken>& toks, TUserKind kind,
                                      bool write = false);
