# Shared by scripts/fuzz.sh and the test command: the fuzz targets, their build and options.
# Expects env.sh to have been sourced.

fuzz_targets=(fuzz_document_xml fuzz_preset_file fuzz_macro_file fuzz_sound_preset fuzz_settings fuzz_library_listing
              fuzz_engine_midi fuzz_processor)

# The optimised build of the fuzz targets alone, for long runs (scripts/fuzz.sh); the test command
# runs the targets of its sanitized build instead (env.sh).
build_fuzz_targets() {
    CC=clang-14 CXX=clang++-14 cmake -S "$top" -B "$top/build/fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFUZZ=ON \
        "${line_tables_only[@]}" >/dev/null
    cmake --build "$top/build/fuzz" --parallel "$jobs" --target fuzz_targets
}

# libFuzzer options of a target: the XML readers get the dictionary of names they know and room
# for whole documents (templates are about 30 kB); every run has a time limit per input (a hang
# is a fault) and a memory limit.
fuzz_options() { # target
    local options="-timeout=10 -rss_limit_mb=2048"
    case "$1" in
        fuzz_document_xml|fuzz_preset_file|fuzz_macro_file|fuzz_settings) options+=" -max_len=65536 -dict=$top/tests/fuzz/xml.dict" ;;
        *) options+=" -max_len=8192" ;;
    esac
    echo "$options"
}

# The inputs a short run starts from, copied into start-dir: every seed when their replay took
# no more than a quarter of the run, else an even spread of them, as many as load in that
# quarter. The seed stage has just run them all (the project's own files and every input that
# once failed among them); loading them all again took an unoptimised build's whole short run,
# which then fuzzed nothing.
copy_start_inputs() { # seeds-dir start-dir seconds replay-seconds
    local seeds="$1" start="$2" seconds="$3" replay="$4" total wanted
    mkdir -p "$start" && start=$(cd "$start" && pwd)
    total=$(ls "$seeds" | wc -l)
    wanted=$(( total * seconds / (4 * replay) ))
    [ "$wanted" -ge 1 ] || wanted=1
    (cd "$seeds" && ls | awk -v step="$(( (total + wanted - 1) / wanted ))" 'NR % step == 1 || step == 1' \
        | xargs -r cp -t "$start")
}

# Replays every seed of a target (the files the project writes and every input that ever
# failed), then fuzzes it for a short, fixed time from a part of them (copy_start_inputs), with
# a quarter of that time on top for loading it. Prints how many new inputs the run tried.
run_fuzz_target_briefly() { # target seconds build-dir
    local target="$1" seconds="$2" binary="$top/$3/tests/fuzz/$1"
    local seeds="$top/tests/fuzz/corpus/$target" work replay_start replay_seconds
    work=$(mktemp -d)
    replay_start=$(date +%s)
    (cd "$work" && "$binary" -runs=0 -timeout=10 -rss_limit_mb=2048 "$seeds") >"$work/replay.log" 2>&1 \
        || { tail -40 "$work/replay.log"; echo "FAILED: $target on its seed corpus"; return 1; }
    replay_seconds=$(( $(date +%s) - replay_start + 1 ))
    copy_start_inputs "$seeds" "$work/start" "$seconds" "$replay_seconds"
    mkdir "$work/found"
    (cd "$work" && "$binary" $(fuzz_options "$target") -max_total_time="$((seconds + seconds / 4 + 1))" -print_final_stats=1 \
        "$work/found" "$work/start") \
        >"$work/run.log" 2>&1 \
        || { tail -60 "$work/run.log"; echo "FAILED: $target (input in $work)"; return 1; }
    # The run counts the inputs it loaded at the start among those it executed.
    local executed loaded
    executed=$(grep -E '^stat::number_of_executed_units' "$work/run.log" | awk '{print $2}')
    loaded=$(grep -oE '^#[0-9]+[[:space:]]+INITED' "$work/run.log" | grep -oE '[0-9]+' | head -1)
    echo "$target: $(ls "$seeds" | wc -l) seeds replayed in ${replay_seconds} s;" \
         "the short run started from $(ls "$work/start" | wc -l) of them and tried $((executed - ${loaded:-0})) new inputs," \
         "$(grep -oE 'cov: [0-9]+' "$work/run.log" | tail -1)"
    rm -rf "$work"
}
