#pragma once
// A bench step counted by callgrind alone: run the bench as
//   valgrind --tool=callgrind --collect-atstart=no bench_x ...
// and only the instructions inside such steps are collected, whatever the machine's load.
// With QVN_BENCH_DUMP_EACH set, each step is written to a profile file of its own, so that
// a warm round can be told from the first one.
// Outside valgrind (or without its headers) it does nothing.
#include <cstdlib>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define QVN_BENCH_TOGGLE_COLLECT() CALLGRIND_TOGGLE_COLLECT
#define QVN_BENCH_DUMP() CALLGRIND_DUMP_STATS
#else
#define QVN_BENCH_TOGGLE_COLLECT() ((void)0)
#define QVN_BENCH_DUMP() ((void)0)
#endif

namespace bench {

/// Held for the length of the step to be counted.
struct TProfiledStep {
    TProfiledStep() { QVN_BENCH_TOGGLE_COLLECT(); }
    ~TProfiledStep()
    {
        QVN_BENCH_TOGGLE_COLLECT();
        static const bool each = std::getenv("QVN_BENCH_DUMP_EACH") != nullptr;
        if (each) QVN_BENCH_DUMP();
    }
    TProfiledStep(const TProfiledStep&) = delete;
    TProfiledStep& operator=(const TProfiledStep&) = delete;
};

}  // namespace bench
