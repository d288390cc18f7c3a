#!/usr/bin/env bash
# Prints the dense score's instruction count and its output hash: the figure that changes to
# the engine's speed are measured by, reproducible from the repository. Callgrind counts the
# instructions of the render alone (the runner's startup and the rig's setup stay out);
# where valgrind is missing, `perf stat` counts the whole runner in user space.
#
#   bench/count_instructions.sh [seconds] [--four-lanes]
#
# seconds: how much of the score (default: the 10 s the recorded dense-score hash covers; the
# hash is checked only then). --four-lanes: the four-lane forms on a processor that has the
# wide (256-bit) ones. BUILD_DIR (default build/release) is reused when configured; the script
# builds only the runner, which needs only the engine. Counts are comparable only between
# builds of the same type and compiler on processors with the same vector forms.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/env.sh"

build="${BUILD_DIR:-$top/build/release}"
if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "configuring $build (RelWithDebInfo)" >&2
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
if ! cmake --build "$build" --parallel "$jobs" --target DenseScoreRun >/dev/null; then
    echo "could not build DenseScoreRun in $build: the benchmarks need a build without ENGINE_ONLY and" \
         "the sanitizers, and Google Benchmark installed (scripts/setup.sh)" >&2
    exit 1
fi
runner="$build/bench/DenseScoreRun"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
if command -v valgrind >/dev/null; then
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" --toggle-collect='playDenseScore*' \
        "$runner" "$@" >"$work/stdout" 2>"$work/valgrind.log" || status=$?
    count=$(sed -n 's/^\(summary\|totals\): *\([0-9]*\).*/\2/p' "$work/callgrind.out" | head -n 1)
    how="callgrind, the render alone"
elif perf stat -x, -e instructions:u true 2>&1 >/dev/null | grep -q '^[0-9]'; then
    perf stat -x, -e instructions:u -o "$work/perf.csv" "$runner" "$@" >"$work/stdout" || status=$?
    count=$(awk -F, '/instructions/ { print $1; exit }' "$work/perf.csv")
    how="perf stat, the whole runner in user space"
else
    echo "neither valgrind nor a usable perf: scripts/setup.sh installs valgrind" >&2
    exit 1
fi

cat "$work/stdout"
if [ -z "${count:-}" ]; then
    echo "no instruction count: see the tool's output" >&2
    cat "$work/valgrind.log" "$work/perf.csv" 2>/dev/null >&2 || true
    exit 1
fi
echo "instructions: $count ($how; $build_type build, $("${compiler:-c++}" --version 2>/dev/null | head -n 1 || echo compiler unknown))"
exit "$status"
