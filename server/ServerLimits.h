#pragma once
// What one client, or many at once, may cost the server: connections, frames and
// inflated memory before and after login, idle time, and the pace of wrong passwords.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

/// The limits, from thinserver's options.
struct ServerLimits {
    int maxConnections = 256;             // all clients together
    int maxPerAddress = 64;               // from one address (an office behind one router)
    int loginTimeoutSeconds = 30;         // a connection not logged in that sends no request
    int idleTimeoutSeconds = 900;         // a logged-in connection that sends no request
    int64_t loginFrameCap = 16 * 1024;    // frame and inflated payload before login
    int64_t inflateBudget = 512LL << 20;  // inflated payloads of all connections together
    int loginDelayMs = 250;               // wait after the first wrong passwords ...
    int loginDelayMaxMs = 8000;           // ... doubling up to this
};

/// Memory for inflating payloads, shared by all connections.  Thread-safe.
class TInflateBudget {
public:
    explicit TInflateBudget(int64_t bytes) : FCap(bytes) {}
    /// Takes `bytes` from the budget; false (nothing taken) when it would overrun.
    bool Take(int64_t bytes);
    void Give(int64_t bytes) { FUsed.fetch_sub(bytes); }
    int64_t Used() const { return FUsed.load(); }

private:
    const int64_t FCap;
    std::atomic<int64_t> FUsed{0};
};

/// What one payload took from the budget, given back when it goes.
class TInflateLease {
public:
    explicit TInflateLease(TInflateBudget* budget) : FBudget(budget) {}
    ~TInflateLease()
    {
        if (FBudget)
            FBudget->Give(FTaken);
    }
    TInflateLease(const TInflateLease&) = delete;
    TInflateLease& operator=(const TInflateLease&) = delete;
    /// The buffer grows by `bytes`: true when the budget allows it (or there is none).
    bool Grow(int64_t bytes);

private:
    TInflateBudget* FBudget;
    int64_t FTaken = 0;
};

/// Slows down guessing: after a few wrong passwords for a user, or from an address,
/// each further login of that user or from that address waits, twice as long after
/// each failure up to the maximum.  A login only ever waits, it is never refused for
/// the wait, so the right password of a user under attack gets in after at most the
/// maximum delay.  Thread-safe.
class TLoginThrottle {
public:
    TLoginThrottle(int delayMs, int maxDelayMs) : FDelayMs(delayMs), FMaxDelayMs(maxDelayMs) {}
    /// How long a login of `user` from `address` waits before its password is checked.
    std::chrono::milliseconds Delay(const std::string& user, const std::string& address);
    void Failed(const std::string& user, const std::string& address);
    /// The user's failures are forgotten; those of the address stay until they age out.
    void Succeeded(const std::string& user);

    /// Wrong passwords that cost nothing, so a slip of the finger is not punished.
    static constexpr int kFreeFailures = 2;

private:
    struct Entry {
        int failures = 0;
        std::chrono::steady_clock::time_point until;  // no wait after this
        std::chrono::steady_clock::time_point last;   // the last failure
    };
    void Fail(std::map<std::string, Entry>& map, const std::string& key,
              std::chrono::steady_clock::time_point now);
    void Prune(std::map<std::string, Entry>& map, std::chrono::steady_clock::time_point now);

    const int FDelayMs;
    const int FMaxDelayMs;
    std::mutex FMutex;
    std::map<std::string, Entry> FUsers;
    std::map<std::string, Entry> FAddresses;
};

/// The address of a peer text "host:port" or "[v6]:port".
std::string PeerAddress(const std::string& peer);
