#!/usr/bin/env bash
# Long runs of the fuzzers: bench/fuzz_long.sh [seconds per fuzzer, default 3600] [build dir]
# [fuzzer ...] (default: all of them, one after the other).
# Builds what is needed; keeps each fuzzer's corpus between runs; a finding is written as
# <fuzzer>-crash-*/leak-*/oom-*/timeout-* beside the corpora.  Prints one line per fuzzer
# with its executions and findings, and ends with a non-zero status when any had one.
set -uo pipefail
cd "$(dirname "$0")/.."
SECONDS_TO_RUN=${1:-3600}
BUILD_DIR=${2:-${QVN_BUILD_DIR:-build}}
shift 2 2>/dev/null || shift $#
FUZZERS=("$@")
[ ${#FUZZERS[@]} -gt 0 ] || FUZZERS=(wire paramlist rows dataset coded sql http)
OUT="$BUILD_DIR/tests/fuzz"

# Inputs near the 64 KB frame cap cost the frame readers (fed in small reads) a
# hundred times a short one; their findings show on short inputs, so the long run
# keeps them short enough for millions of executions an hour.
max_len() {
  case "$1" in
    wire | http) echo 4096 ;;
    *) echo 65536 ;;
  esac
}

status=0
for f in "${FUZZERS[@]}"; do
  cmake --build "$BUILD_DIR" --target "fuzz_$f" >/dev/null || { echo "fuzz $f: build failed"; status=1; continue; }
  mkdir -p "$OUT/corpus_$f"
  log="$OUT/$f-long.log"
  "$OUT/${f}_fuzzer" -max_total_time="$SECONDS_TO_RUN" -rss_limit_mb=2048 -max_len="$(max_len "$f")" \
    -print_final_stats=1 -artifact_prefix="$OUT/$f-" "$OUT/corpus_$f" >"$log" 2>&1
  rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  finding=$(grep -m1 -E '^SUMMARY|ERROR: libFuzzer' "$log")
  if [ $rc -ne 0 ]; then
    status=1
    echo "fuzz $f: ${runs:-?} executions (${rate:-?}/s), finding: ${finding:-exit status $rc} (see $log)"
  else
    echo "fuzz $f: ${runs:-?} executions (${rate:-?}/s), no findings"
  fi
done
exit $status
