#!/usr/bin/env bash
# Runs a command on a virtual X server of its own with openbox managing its windows, and stops
# both afterwards whatever the command does. Waits until openbox has said that it runs (the
# _NET_SUPPORTING_WM_CHECK property of the root window), so that the command's first window is
# already managed.
set -u
if [ -z "${WITH_OPENBOX_INNER:-}" ]; then
    command -v openbox >/dev/null && command -v xprop >/dev/null \
        || { echo "with_openbox: openbox and xprop are needed (scripts/setup.sh installs them)"; exit 1; }
    export WITH_OPENBOX_INNER=1
    exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi

openbox >/dev/null 2>&1 &
openbox_pid=$!
trap 'kill "$openbox_pid" 2>/dev/null; wait "$openbox_pid" 2>/dev/null' EXIT
trap 'exit 143' TERM INT

# A minute at most, by the clock: on a loaded machine openbox and each xprop take seconds.
deadline=$(( SECONDS + 60 ))
while [ $SECONDS -lt $deadline ] && kill -0 "$openbox_pid" 2>/dev/null; do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" \
    || { echo "with_openbox: openbox did not start within a minute"; exit 1; }

"$@"
