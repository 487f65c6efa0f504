#pragma once
// A bench step counted by callgrind alone: run the bench as
//   valgrind --tool=callgrind --collect-atstart=no bench_x ...
// and only the instructions inside such steps are collected, whatever the machine's load.
// Outside valgrind (or without its headers) it does nothing.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define QVN_BENCH_TOGGLE_COLLECT() CALLGRIND_TOGGLE_COLLECT
#else
#define QVN_BENCH_TOGGLE_COLLECT() ((void)0)
#endif

namespace bench {

/// Held for the length of the step to be counted.
struct TProfiledStep {
    TProfiledStep() { QVN_BENCH_TOGGLE_COLLECT(); }
    ~TProfiledStep() { QVN_BENCH_TOGGLE_COLLECT(); }
    TProfiledStep(const TProfiledStep&) = delete;
    TProfiledStep& operator=(const TProfiledStep&) = delete;
};

}  // namespace bench
