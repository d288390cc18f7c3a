#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: the normal build (display tests under a
# virtual X server), the engine built for plain x86-64 (the forms processors without SSE4.1
# run), the engine, the processor, the editor and the application itself under address and
# undefined-behaviour sanitizers, the threaded code under ThreadSanitizer, and every file
# reader, the MIDI parser and the processor under libFuzzer (scripts/fuzz.sh runs one target
# for longer).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$top/scripts/setup.sh"

echo "== the READMEs' paths and names"
bash "$top/scripts/check_readmes.sh"

echo "== build and test: release"
configure_and_build build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo "${line_tables_only[@]}"
(cd "$top/build/release" && xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j "$jobs")

echo "== build and test: engine for plain x86-64 (no SSE4.1), the forms processors without it run"
configure_and_build build/portable -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENGINE_ONLY=ON -DENGINE_PORTABLE=ON "${line_tables_only[@]}"
(cd "$top/build/portable" && ctest --output-on-failure -j "$jobs")

echo "== build and test: engine, processor, scope capture, strings from any bytes, library listing and editor under address and undefined-behaviour sanitizers"
# One sanitized build (clang, env.sh) serves the engine's tests, the application's, the
# application itself and the fuzz targets of the last stage.
# Only what runs here is built: the wrapper's tests run under ThreadSanitizer below.
# A tree configured by another compiler (the sanitized build was once gcc's) would be configured
# again by CMake without this build's options: start it anew.
if [ -f "$top/build/sanitize/CMakeCache.txt" ] \
   && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++-14$' "$top/build/sanitize/CMakeCache.txt"; then
    rm -rf "$top/build/sanitize"
fi
cmake -S "$top" -B "$top/build/sanitize" -G Ninja "${sanitized_build[@]}" >/dev/null
cmake --build "$top/build/sanitize" --parallel "$jobs" \
      --target engine_tests engine_allocation_tests app_tests ui_tests Vemtosynth fuzz_targets
# The engine's tests are the ones without a label (the others need JUCE or a display); the
# wrapper's tests stand in the list as not built.
(cd "$top/build/sanitize" && ctest --output-on-failure -j "$jobs" -LE 'juce|display' -E '^wrapper_tests_NOT_BUILT$')
(cd "$top/build/sanitize" && ./tests/app_tests --gtest_filter='ScopeCapture*:ProcessorTest*:MacroSlot*:StringsFromAnyBytes*:LibraryListing*')
# The editor holds raw pointers, attachments and dialogs that delete themselves: all its tests.
(cd "$top/build/sanitize" && xvfb-run -a -s "-screen 0 1920x1080x24" ./tests/ui_tests)

echo "== the application under address and undefined-behaviour sanitizers: start, dialogs, choosers, quit"
xvfb-run -a -s "-screen 0 1920x1080x24" "$top/tests/app/with_jack.sh" \
    "$top/tests/app/app_smoke.sh" "$top/build/sanitize/app/Vemtosynth"

echo "== build and test: engine wrapper and processor threads under ThreadSanitizer"
# Optimised only as far as ThreadSanitizer wants (-O1), which compiles JUCE a good deal faster.
cmake -S "$top" -B "$top/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTHREAD_SANITIZE=ON \
      "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" >/dev/null
cmake --build "$top/build/tsan" --parallel "$jobs" --target wrapper_tests app_tests
(cd "$top/build/tsan" && TSAN_OPTIONS="halt_on_error=1 abort_on_error=1" ./tests/wrapper_tests)
(cd "$top/build/tsan" && TSAN_OPTIONS="halt_on_error=1 abort_on_error=1" ./tests/app_tests --gtest_filter='ProcessorThreads*:ScopeCapture*')

echo "== fuzz targets (libFuzzer, address and undefined-behaviour sanitizers): seeds and a short run each"
# Built with the sanitized build above.
source "$top/scripts/fuzz_common.sh"
for target in "${fuzz_targets[@]}"; do
    run_fuzz_target_briefly "$target" "${FUZZ_SECONDS:-20}" build/sanitize
done

echo "== all tests passed"
