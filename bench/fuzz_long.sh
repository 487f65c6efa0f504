#!/usr/bin/env bash
# Long run of the wire fuzzer: bench/fuzz_long.sh [seconds, default 3600] [build dir].
# Builds the fuzzer when needed; keeps the corpus between runs; a finding is written as
# crash-*/leak-*/timeout-* beside the corpus and ends the run with a non-zero status.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_TO_RUN=${1:-3600}
BUILD_DIR=${2:-${QVN_BUILD_DIR:-build}}
cmake --build "$BUILD_DIR" --target fuzz_wire
OUT="$BUILD_DIR/tests/fuzz"
mkdir -p "$OUT/corpus"
exec "$OUT/wire_fuzzer" -max_total_time="$SECONDS_TO_RUN" -rss_limit_mb=2048 -max_len=65536 \
     -print_final_stats=1 -artifact_prefix="$OUT/" "$OUT/corpus"
