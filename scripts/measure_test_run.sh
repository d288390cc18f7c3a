#!/usr/bin/env bash
# Measures the test command as CI meets it: a fresh clone of one commit in a temporary folder,
# built with an empty compiler cache (cold) or with a given one (warm), run under
# /usr/bin/time -v. Prints user and system time, processor-minutes, wall time and the load
# average at start and end; the run's whole output stays in the log it names.
#
#   scripts/measure_test_run.sh [--keep-going] COMMIT            cold: a new, empty cache (kept)
#   scripts/measure_test_run.sh [--keep-going] COMMIT CACHE-DIR  warm: that cache, as a later clone meets it
#
# --keep-going runs every stage even when one fails (the clone's test command without `set -e`),
# so that a test that times itself and fails on a crowded machine does not cut the measurement
# short; the failures are listed. JOBS and FUZZ_SECONDS pass through to the test command.
set -euo pipefail
keep_going=0
if [ "${1:-}" = "--keep-going" ]; then keep_going=1; shift; fi
commit="${1:?usage: $0 [--keep-going] COMMIT [CCACHE-DIR]}"
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
work=$(mktemp -d /tmp/measure-test-run.XXXXXX)

if [ -n "${2:-}" ]; then
    kind=warm
    cache="$(cd "$2" && pwd)"
else
    kind=cold
    cache="$work/ccache"
    mkdir -p "$cache"
fi

git clone -q --no-checkout "$repo" "$work/src"
git -C "$work/src" checkout -q --detach "$commit"
if [ "$keep_going" -eq 1 ]; then
    sed -i 's/^set -euo pipefail$/set -uo pipefail/' "$work/src/scripts/test.sh"
fi
log="$work/run.log"
timing="$work/time.txt"

echo "measuring $kind run of $(git -C "$work/src" log -1 --format='%h %s' | cut -c1-72)"
echo "clone: $work/src  cache: $cache  log: $log"
load_start=$(cut -d' ' -f1-3 /proc/loadavg)
status=0
(cd "$work/src" && CCACHE_DIR="$cache" /usr/bin/time -v -o "$timing" bash .ci/run) >"$log" 2>&1 || status=$?
load_end=$(cut -d' ' -f1-3 /proc/loadavg)

user=$(awk -F': ' '/User time \(seconds\)/ {print $2}' "$timing")
system=$(awk -F': ' '/System time \(seconds\)/ {print $2}' "$timing")
wall=$(awk -F': ' '/Elapsed \(wall clock\) time/ {print $2}' "$timing")
failures=$(grep -E '^[[:space:]]+[0-9]+ - .*\((Failed|Timeout|Not Run|SEGFAULT|Subprocess aborted)\)|^\[  FAILED  \] [^ ]+\.[^ ]+$|^FAILED: ' "$log" | sort -u || true)
if [ "$status" -eq 0 ] && [ -z "$failures" ]; then
    echo "result:   passed"
else
    echo "result:   FAILED (exit $status), see $log"
    [ -z "$failures" ] || echo "$failures" | sed 's/^/          /'
fi
echo "user:     $user s"
echo "system:   $system s"
echo "cpu:      $(awk -v u="$user" -v s="$system" 'BEGIN {printf "%.1f processor-minutes", (u + s) / 60}')"
echo "wall:     $wall"
echo "load:     $load_start at start, $load_end at end (1, 5, 15 min)"
echo "cache:    $cache"
exit "$status"
