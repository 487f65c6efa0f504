#include "StatementCache.h"

#include "ServerTuning.h"

#include <atomic>

namespace {
// Structure changes seen by the whole server.  Each cache is used by its connection's
// thread only: a statement belongs to its attachment, which one thread may use at a time.
std::atomic<uint64_t> gStructureChanges{0};
}  // namespace

TStatementCache::TStatementCache(size_t capacity, size_t byteBudget, size_t probation)
    : FCapacity(capacity), FByteBudget(byteBudget), FProbation(probation), FSeenChanges(gStructureChanges.load())
{
}

size_t TStatementCache::Cost(const FbStatement& stmt)
{
    // Measured on Firebird 3: about 20 KiB for any statement, plus some four times its
    // message for the record buffers of its streams (a SELECT * over a join of wide
    // tables holds a quarter of a megabyte).
    return 20 * 1024 + 4 * stmt.MessageBytes();
}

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
    std::unique_ptr<FbStatement> stmt = std::move(it->second->stmt);
    FBytes -= Cost(*stmt);
    if (it->second->probation)
        --FOnProbation;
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
    if (!stmt || FCapacity == 0 || seen != FSeenChanges || !Cacheable(*stmt) || Cost(*stmt) > FByteBudget)
        return;
    const bool probation = !SeenBefore(stmt->Text());
    if (probation && FProbation == 0)
        return;
    stmt->CloseCursor();
    const auto it = FIndex.find(stmt->Text());
    if (it != FIndex.end())
        Drop(it->second);  // the same text ran twice at once (two cursors); one is enough
    if (probation && FOnProbation >= FProbation) {
        // The oldest text seen once makes room: one-off texts never crowd out the others.
        for (auto e = std::prev(FEntries.end());; --e) {
            if (e->probation) {
                Drop(e);
                break;
            }
        }
    }
    FBytes += Cost(*stmt);
    std::string sql = stmt->Text();
    FEntries.push_front(Entry{std::move(sql), std::move(stmt), probation});
    if (probation)
        ++FOnProbation;
    FIndex[FEntries.front().sql] = FEntries.begin();
    while (FEntries.size() > FCapacity || FBytes > FByteBudget)
        Drop(std::prev(FEntries.end()));
}

bool TStatementCache::SeenBefore(const std::string& sql)
{
    const size_t hash = std::hash<std::string>{}(sql);
    if (FSeen.count(hash))
        return true;
    FSeen.insert(hash);
    FSeenOrder.push_back(hash);
    if (FSeenOrder.size() > 8 * FCapacity) {
        FSeen.erase(FSeenOrder.front());
        FSeenOrder.pop_front();
    }
    return false;
}

void TStatementCache::Drop(std::list<Entry>::iterator entry)
{
    FBytes -= Cost(*entry->stmt);
    if (entry->probation)
        --FOnProbation;
    FIndex.erase(entry->sql);
    FEntries.erase(entry);
}

void TStatementCache::NoteUnpreparable(const std::string& shape)
{
    Follow();
    if (FUnpreparable.size() >= FCapacity)
        FUnpreparable.clear();
    FUnpreparable.insert(shape);
}

bool TStatementCache::Unpreparable(const std::string& shape)
{
    Follow();
    return FUnpreparable.count(shape) > 0;
}

void TStatementCache::Clear()
{
    FUnpreparable.clear();
    FIndex.clear();
    FEntries.clear();
    FBytes = 0;
    FOnProbation = 0;
}
