# Shared by the run and test commands: compiler cache settings that make a fresh clone
# reuse the cache (paths relative to the checkout).
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$top"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime,pch_defines
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
jobs="${JOBS:-$(nproc)}"

configure_and_build() { # build-dir, extra cmake args...
    local dir="$1"; shift
    cmake -S "$top" -B "$top/$dir" -G Ninja "$@" >/dev/null
    cmake --build "$top/$dir" --parallel "$jobs"
}
