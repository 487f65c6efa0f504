#include "StatementCache.h"

#include "ServerTuning.h"

#include <atomic>

namespace {
// Structure changes seen by the whole server.  Each cache is used by its connection's
// thread only: a statement belongs to its attachment, which one thread may use at a time.
std::atomic<uint64_t> gStructureChanges{0};
}  // namespace

TStatementCache::TStatementCache(size_t capacity) : FCapacity(capacity), FSeenChanges(gStructureChanges.load()) {}

void TStatementCache::StructureChanged() { ++gStructureChanges; }

void TStatementCache::Follow()
{
    const uint64_t now = gStructureChanges.load();
    if (now != FSeenChanges) {
        Clear();
        FSeenChanges = now;
    }
}

std::unique_ptr<FbStatement> TStatementCache::Take(const std::string& sql, FbTransaction& tr)
{
    Follow();
    const auto it = FIndex.find(sql);
    if (it == FIndex.end())
        return nullptr;
    std::unique_ptr<FbStatement> stmt = std::move(it->second->second);
    FEntries.erase(it->second);
    FIndex.erase(it);
    stmt->SetTransaction(tr);
    stmt->ClearBindings();
    return stmt;
}

bool TStatementCache::Cacheable(const FbStatement& stmt)
{
    if (stmt.Text().size() > static_cast<size_t>(kStatementCacheMaxText))
        return false;
    switch (stmt.StatementType()) {
    case FbStatement::Type::Select:
    case FbStatement::Type::SelectForUpdate:
    case FbStatement::Type::Insert:
    case FbStatement::Type::Update:
    case FbStatement::Type::Delete:
    case FbStatement::Type::ExecProcedure:
        return true;
    default:
        return false;
    }
}

void TStatementCache::Give(std::unique_ptr<FbStatement> stmt)
{
    const uint64_t seen = FSeenChanges;
    Follow();
    // A statement taken before a change may have been prepared over the old structure.
    if (!stmt || FCapacity == 0 || seen != FSeenChanges || !Cacheable(*stmt))
        return;
    stmt->CloseCursor();
    const std::string& sql = stmt->Text();
    const auto it = FIndex.find(sql);
    if (it != FIndex.end()) {
        // The same text ran twice at once (two cursors); one statement is enough.
        FEntries.erase(it->second);
        FIndex.erase(it);
    }
    FEntries.emplace_front(sql, std::move(stmt));
    FIndex[FEntries.front().first] = FEntries.begin();
    while (FEntries.size() > FCapacity) {
        FIndex.erase(FEntries.back().first);
        FEntries.pop_back();
    }
}

void TStatementCache::Clear()
{
    FIndex.clear();
    FEntries.clear();
}
