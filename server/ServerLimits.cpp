#include "ServerLimits.h"

#include <algorithm>

namespace {

// Failures older than this are forgotten; at most this many names and addresses are
// remembered, so that a flood of made-up user names cannot grow the maps for ever.
constexpr auto kForgetAfter = std::chrono::minutes(15);
constexpr size_t kMaxRemembered = 10000;

}  // namespace

bool TInflateBudget::Take(int64_t bytes)
{
    int64_t used = FUsed.load();
    do {
        if (used + bytes > FCap)
            return false;
    } while (!FUsed.compare_exchange_weak(used, used + bytes));
    return true;
}

bool TInflateLease::Grow(int64_t bytes)
{
    if (!FBudget)
        return true;
    if (!FBudget->Take(bytes))
        return false;
    FTaken += bytes;
    return true;
}

std::chrono::milliseconds TLoginThrottle::Delay(const std::string& user, const std::string& address)
{
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(FMutex);
    auto until = now;
    if (const auto it = FUsers.find(user); it != FUsers.end())
        until = std::max(until, it->second.until);
    if (const auto it = FAddresses.find(address); it != FAddresses.end())
        until = std::max(until, it->second.until);
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
    return std::min(wait, std::chrono::milliseconds(FMaxDelayMs));
}

void TLoginThrottle::Fail(std::map<std::string, Entry>& map, const std::string& key,
                          std::chrono::steady_clock::time_point now)
{
    if (map.size() >= kMaxRemembered)
        Prune(map, now);
    Entry& e = map[key];
    if (e.failures > 0 && now - e.last > kForgetAfter)
        e.failures = 0;
    ++e.failures;
    e.last = now;
    const int over = e.failures - kFreeFailures;
    if (over <= 0)
        return;
    int64_t delay = FDelayMs;
    for (int i = 1; i < over && delay < FMaxDelayMs; ++i)
        delay *= 2;
    e.until = std::max(e.until, now + std::chrono::milliseconds(std::min<int64_t>(delay, FMaxDelayMs)));
}

void TLoginThrottle::Prune(std::map<std::string, Entry>& map, std::chrono::steady_clock::time_point now)
{
    std::erase_if(map, [now](const auto& kv) { return now - kv.second.last > kForgetAfter; });
    // Still full under a flood of names: the oldest knowledge goes rather than the memory.
    if (map.size() >= kMaxRemembered)
        map.clear();
}

void TLoginThrottle::Failed(const std::string& user, const std::string& address)
{
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(FMutex);
    if (!user.empty())
        Fail(FUsers, user, now);
    Fail(FAddresses, address, now);
}

void TLoginThrottle::Succeeded(const std::string& user)
{
    std::lock_guard<std::mutex> lock(FMutex);
    FUsers.erase(user);
}

std::string PeerAddress(const std::string& peer)
{
    const auto colon = peer.rfind(':');
    std::string host = colon == std::string::npos ? peer : peer.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    return host;
}
