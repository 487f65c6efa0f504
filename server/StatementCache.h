#pragma once
// Prepared statements of one attachment kept by their exact text, so that a text the
// client sends again runs without a new prepare.

#include "FbStatement.h"

#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

/// A set of idle prepared statements bounded in number and in the memory they hold,
/// least recently used dropped first.  A text is kept for good from its second run on:
/// texts that carry their values (a key, an inserted row) mostly run once, and keeping
/// them only pushes out the ones that repeat while the engine holds more memory.  The
/// last few texts seen once are held on probation, as few as `probation` says, since a
/// text with a key in it often comes back within a few requests (a ticket read again
/// after its posting).  A
/// statement taken out belongs to the caller until it is given back; one that failed
/// is simply not given back, so a failure never leaves a statement for the next request.
class TStatementCache {
public:
    TStatementCache(size_t capacity, size_t byteBudget, size_t probation = 0);
    TStatementCache(const TStatementCache&) = delete;
    TStatementCache& operator=(const TStatementCache&) = delete;

    /// The idle statement prepared for exactly `sql`, taken out of the cache and set to
    /// run in `tr` with every parameter NULL; nullptr when there is none.
    std::unique_ptr<FbStatement> Take(const std::string& sql, FbTransaction& tr);
    /// Keeps a statement that ran without error for the next request with its text, when
    /// the text was given back before.  Its cursor is closed.  Statements that change the
    /// database's structure or the transaction, and very long texts, are dropped instead.
    void Give(std::unique_ptr<FbStatement> stmt);
    /// Drops every idle statement (before DDL, after a database switch).
    void Clear();
    /// A statement shape the engine would not prepare (a parameter whose type it cannot
    /// tell): noted, so that the texts of that shape go straight to their own prepare.
    void NoteUnpreparable(const std::string& shape);
    bool Unpreparable(const std::string& shape);
    /// The structure of a database changed, or is about to, on some connection of this
    /// server: every cache drops its statements before it hands out or keeps the next one,
    /// so that no connection answers from tables or procedures as they were.
    static void StructureChanged();

    size_t Size() const { return FEntries.size(); }
    /// The memory the kept statements hold, as Cost() estimates it.
    size_t Bytes() const { return FBytes; }
    /// Whether a statement of this type and text may be kept at all.
    static bool Cacheable(const FbStatement& stmt);
    /// Estimated memory of a prepared statement, in the engine and here.
    static size_t Cost(const FbStatement& stmt);

private:
    struct Entry {
        std::string sql;
        std::unique_ptr<FbStatement> stmt;
        bool probation = false;
    };
    /// Clears the cache when the structure changed since it last looked.
    void Follow();
    void Drop(std::list<Entry>::iterator entry);
    /// Notes the text; true when it was noted before (and not forgotten since).
    bool SeenBefore(const std::string& sql);

    size_t FCapacity;
    size_t FByteBudget;
    size_t FProbation;
    size_t FOnProbation = 0;
    size_t FBytes = 0;
    std::list<Entry> FEntries;  // most recently given back first
    std::unordered_map<std::string, std::list<Entry>::iterator> FIndex;
    uint64_t FSeenChanges;
    std::unordered_set<size_t> FSeen;  // hashes of texts given back lately
    std::deque<size_t> FSeenOrder;      // ... oldest first, to forget them in turn
    std::unordered_set<std::string> FUnpreparable;  // bounded by the capacity
};
