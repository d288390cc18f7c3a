#!/usr/bin/env bash
# The application starts with a settings file it cannot read (nested 30000 elements deep,
# which would overflow a recursive parser): it shows its window with defaults, quits in order,
# writes a new settings file and keeps the unreadable one beside it, byte for byte.
set -u
app="$1"
[ -n "${DISPLAY:-}" ] || { echo "no display"; exit 1; }

home=$(mktemp -d)
folder="$home/.config/Vemtosynth"
settings="$folder/Vemtosynth.settings"
pid=""
cleanup() {
    if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null; fi
    rm -rf "$home"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*"
    [ -f "$home/app.log" ] && grep -v "^ALSA lib" "$home/app.log" | tail -20
    exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/app_window.sh"

mkdir -p "$folder"
{
    printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>'
    for _ in $(seq 1 30000); do printf '<VALUE>'; done
    for _ in $(seq 1 30000); do printf '</VALUE>'; done
    printf '</PROPERTIES>\n'
} >"$settings"
original=$(sha256sum <"$settings")

launch_app_and_wait_for_window

kill -TERM "$pid"
for _ in $(seq 1 500); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
done
kill -0 "$pid" 2>/dev/null && fail "the application did not quit on SIGTERM"
wait "$pid"; status=$?
pid=""
[ "$status" -eq 0 ] || fail "exit status $status"

[ -f "$settings.unreadable" ] || fail "the unreadable settings were not kept"
[ "$(sha256sum <"$settings.unreadable")" = "$original" ] || fail "the kept settings changed"
grep -q '<VALUE name="windowX"' "$settings" || fail "no new settings file with the window position"
echo "passed"
