#include "ServerLog.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

void ServerLog(const std::string& line)
{
    static std::mutex mutex;
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    std::lock_guard<std::mutex> lock(mutex);
    std::fprintf(stderr, "%s thinserver: %s\n", stamp, line.c_str());
    std::fflush(stderr);
}
