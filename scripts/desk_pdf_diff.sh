#!/usr/bin/env bash
# Compares what the desks print at two commits: runs the desks' road tests of each (one
# test a process, each keeping its PDFs in its own folder through QVN_SHOT_DIR), reads
# every kept PDF back as text (pdftotext -layout, dates and times blanked) and prints per
# test suite how many PDFs read the same, differ or were printed at one commit only; the
# differences follow in <work>/diffs.
#
#   scripts/desk_pdf_diff.sh BASE [OTHER]
#
# BASE and OTHER are commits; without OTHER the checkout's own build/ is compared (build it
# first).  A commit is built from `git archive` in <work>/<commit>/src, only what the
# tests need.  <work> is $QVN_PDF_DIFF_DIR or a new temporary folder; it is kept.
# QVN_PDF_DIFF_SUITES (an extended regex of suite names) narrows the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { sed -n '2,14p' "$0"; exit 2; }
base=$1
other=${2:-}
work=${QVN_PDF_DIFF_DIR:-$(mktemp -d)}
suites=${QVN_PDF_DIFF_SUITES:-'AdjustmentDeskTest|CreditRoad|FieldTransfer|OrderRoad|ProductionDeskTest|ReceiveDeskTest|TransferDeskTest|TruckDeskTest|VanDeskTest'}
jobs=${QVN_PDF_DIFF_JOBS:-6}
mkdir -p "$work"

# The build folder of commit $1, built when missing.
build_of() {
    local rev dir
    rev=$(git rev-parse --short "$1")
    dir="$work/$rev"
    if [ ! -x "$dir/build/tests/desks/test_desks" ]; then
        rm -rf "$dir/src" && mkdir -p "$dir/src"
        git archive "$rev" | tar -x -C "$dir/src"
        (
            cd "$dir/src"
            export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
            cmake -S . -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=${QVN_BUILD_TYPE:-RelWithDebInfo} >/dev/null
            cmake --build "$dir/build" -j "$(nproc)" --target test_desks thinserver >"$dir/build.log" 2>&1
        ) || { echo "building $rev failed: $dir/build.log" >&2; exit 1; }
    fi
    echo "$dir/build"
}

# Runs the chosen tests of build $1, each test's PDFs kept in $2/<Suite.Test>/.
run_tests() {
    local build=$1 out=$2
    rm -rf "$out" && mkdir -p "$out"
    "$build/tests/desks/test_desks" --gtest_list_tests 2>/dev/null |
        awk '/^[^ ]/ { suite = $1 } /^  / { print suite $1 }' | grep -E "^($suites)\." |
        xargs -P "$jobs" -I{} env QT_QPA_PLATFORM=offscreen QVN_SHOT_DIR="$out/{}" \
            QVN_THINSERVER="$build/server/thinserver" FIREBIRD_LOCK="$(mktemp -d)" \
            sh -c '"$1" --gtest_filter="$2" >"$3.log" 2>&1 || echo "failed: $2" >&2' _ \
            "$build/tests/desks/test_desks" {} "$out/{}"
}

# The text of PDF $1 with what changes from run to run (dates, times) blanked.
pdf_text() {
    pdftotext -layout "$1" - 2>/dev/null |
        sed -E 's#[0-9]{1,4}[-/][0-9]{1,2}[-/][0-9]{1,4}#<date>#g;
                s#(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)[a-z]* [0-9]{1,2},? [0-9]{4}#<date>#gI;
                s#[0-9]{1,2}:[0-9]{2}(:[0-9]{2})?( ?[AaPp][Mm])?#<time>#g'
}

base_build=$(build_of "$base")
if [ -n "$other" ]; then other_build=$(build_of "$other"); else other_build=$PWD/build; fi
run_tests "$base_build" "$work/out-base"
run_tests "$other_build" "$work/out-other"

rm -rf "$work/diffs" && mkdir -p "$work/diffs"
printf '%-24s %5s %5s %7s %9s %10s\n' suite pdfs same differ base-only other-only
for suite in $( (ls "$work/out-base"; ls "$work/out-other") | grep -v '\.log$' | sed 's/\..*//' | sort -u); do
    same=0 differ=0 base_only=0 other_only=0
    while IFS= read -r pdf; do
        a="$work/out-base/$pdf" b="$work/out-other/$pdf"
        if [ ! -f "$b" ]; then base_only=$((base_only + 1)); continue; fi
        if [ ! -f "$a" ]; then other_only=$((other_only + 1)); continue; fi
        if diff <(pdf_text "$a") <(pdf_text "$b") >"$work/diffs/${pdf//\//_}.diff"; then
            same=$((same + 1))
            rm -f "$work/diffs/${pdf//\//_}.diff"
        else
            differ=$((differ + 1))
        fi
    done < <( (cd "$work/out-base" && find . -path "./$suite.*" -name '*.pdf'
               cd "$work/out-other" && find . -path "./$suite.*" -name '*.pdf') | sed 's#^\./##' | sort -u)
    printf '%-24s %5s %5s %7s %9s %10s\n' "$suite" $((same + differ + base_only + other_only)) $same $differ \
        $base_only $other_only
done
echo "kept in $work"
