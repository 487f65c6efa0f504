#pragma once
// Prepared statements of one attachment kept by their exact text, so that a text the
// client sends again runs without a new prepare.

#include "FbStatement.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

/// A bounded set of idle prepared statements, least recently used dropped first.  A
/// statement taken out belongs to the caller until it is given back; one that failed
/// is simply not given back, so a failure never leaves a statement for the next request.
class TStatementCache {
public:
    explicit TStatementCache(size_t capacity);
    TStatementCache(const TStatementCache&) = delete;
    TStatementCache& operator=(const TStatementCache&) = delete;

    /// The idle statement prepared for exactly `sql`, taken out of the cache and set to
    /// run in `tr` with every parameter NULL; nullptr when there is none.
    std::unique_ptr<FbStatement> Take(const std::string& sql, FbTransaction& tr);
    /// Keeps a statement that ran without error for the next request with its text.
    /// Its cursor is closed.  Statements that change the database's structure or the
    /// transaction, and very long texts, are dropped instead.
    void Give(std::unique_ptr<FbStatement> stmt);
    /// Drops every idle statement (before DDL, after a database switch).
    void Clear();
    /// The structure of a database changed, or is about to, on some connection of this
    /// server: every cache drops its statements before it hands out or keeps the next one,
    /// so that no connection answers from tables or procedures as they were.
    static void StructureChanged();

    size_t Size() const { return FEntries.size(); }
    size_t Capacity() const { return FCapacity; }
    /// Whether a statement of this type and text may be kept at all.
    static bool Cacheable(const FbStatement& stmt);

private:
    /// Clears the cache when the structure changed since it last looked.
    void Follow();

    using Entry = std::pair<std::string, std::unique_ptr<FbStatement>>;
    size_t FCapacity;
    std::list<Entry> FEntries;  // most recently given back first
    std::unordered_map<std::string, std::list<Entry>::iterator> FIndex;
    uint64_t FSeenChanges;
};
