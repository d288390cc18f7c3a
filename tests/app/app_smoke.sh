#!/usr/bin/env bash
# Starts the application, waits for its window and stops it with SIGINT, on which the
# application quits in order. Needs a display (the test command runs it under xvfb-run).
set -u
app="$1"
if [ -z "${DISPLAY:-}" ]; then
    echo "no display"; exit 1
fi
home=$(mktemp -d)
HOME="$home" XDG_CONFIG_HOME="$home/.config" "$app" &
pid=$!
found=""
for _ in $(seq 1 100); do
    if xdotool search --pid "$pid" --name "Vemtosynth" >/dev/null 2>&1; then found=1; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
done
if [ -z "$found" ]; then
    echo "the application window did not appear"
    kill -9 "$pid" 2>/dev/null; rm -rf "$home"; exit 1
fi
sleep 1
kill -INT "$pid"
for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
    echo "the application did not quit on SIGINT"
    kill -9 "$pid"; rm -rf "$home"; exit 1
fi
wait "$pid"; status=$?
rm -rf "$home"
echo "exit status $status"
[ "$status" -eq 0 ]
