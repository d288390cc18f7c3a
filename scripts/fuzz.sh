#!/usr/bin/env bash
# Runs one fuzz target for as long as wanted:
#     scripts/fuzz.sh TARGET SECONDS [more libFuzzer options]
# e.g. scripts/fuzz.sh fuzz_preset_file 3600. TARGET is a file name of tests/fuzz/fuzz_*.cpp
# without extension; "list" lists them. Builds build/fuzz (clang-14, libFuzzer, address and
# undefined-behaviour sanitizers) first. The run starts from the repository's seed corpus and
# keeps what it finds in build/fuzz/corpus/TARGET; a crashing input lands in
# build/fuzz/crashes/ — mend the fault, then add the input to tests/fuzz/corpus/TARGET.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
source "$top/scripts/fuzz_common.sh"

target="${1:-}"
seconds="${2:-}"
if [ "$target" = "list" ] || [ -z "$target" ] || [ -z "$seconds" ]; then
    echo "usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer options]"
    echo "targets: ${fuzz_targets[*]}"
    [ "$target" = "list" ]; exit
fi
shift 2

build_fuzz_targets
work="$top/build/fuzz/corpus/$target"
mkdir -p "$work" "$top/build/fuzz/crashes"
cd "$top/build/fuzz/crashes"
"$top/build/fuzz/tests/fuzz/$target" $(fuzz_options "$target") -max_total_time="$seconds" -print_final_stats=1 \
    "$@" "$work" "$top/tests/fuzz/corpus/$target"
