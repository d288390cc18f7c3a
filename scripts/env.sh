# Shared by the run and test commands: compiler cache settings that make a fresh clone
# reuse the cache (paths relative to the checkout).
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$top"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
# The compiler's dependency file stands in for a second, preprocessing run of each source that
# misses the cache (about 0.4 s of processor time each, some 800 of them in a cold test command).
export CCACHE_DEPEND=1
jobs="${JOBS:-$(nproc)}"

# The builds of the test command keep line tables only: test failures, sanitizer reports and
# backtraces need no more, and full debug information costs about a fifth of the compile time.
line_tables_only=(-DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1
                  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")

# The test command's sanitized build: address and undefined-behaviour sanitizers and libFuzzer's
# coverage instrumentation, so that one build serves the engine's, the processor's and the
# editor's tests, the application itself and the fuzz targets. clang compiles it unoptimised in
# two thirds of gcc's time; at -O1 it takes two and a half times as long.
sanitized_build=(-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=Debug
                 -DENGINE_ONLY=OFF -DENGINE_SANITIZE=ON -DFUZZ=ON "${line_tables_only[@]}")

configure_and_build() { # build-dir, extra cmake args...
    local dir="$1"; shift
    cmake -S "$top" -B "$top/$dir" -G Ninja "$@" >/dev/null
    cmake --build "$top/$dir" --parallel "$jobs"
}
