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

    /// The statement and variant `sql` is, for a user of `kinds` (TStatementKinds bits).
    TStatementMatch Match(const QByteArray& sql, unsigned kinds) const;
    size_t Templates() const { return FTemplates; }

    /// What the server has seen since it started (record-only mode).
    struct TCounts {
        std::atomic<long long> matched{0}, unmatched{0};
    };
    static TCounts& Counts();

    struct TSlot;
    struct TTemplate;

private:
    std::unordered_map<std::string, std::vector<TTemplate>> FByShape;
    size_t FTemplates = 0;
};

/// The TStatementKinds bit of a kind of user.
unsigned StatementKindOf(TUserKind kind);
/// Matches `sql` for a user of `kind` and counts it.  Gives the server log's line for a
/// request that matched nothing ("unmatched" with why and the first 200 characters), and
/// nothing for one that matched: a line a request would swamp the log of a busy server.
std::string RecordStatement(const QByteArray& sql, TUserKind kind);
