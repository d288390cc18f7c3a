#!/usr/bin/env bash
# Measures what the application costs at rest: it starts the application on its own virtual
# X server (with a window manager when asked), lets it settle, then counts for a while how
# often each thread was switched in (voluntary plus involuntary context switches, which is
# how often it woke) and how much processor time the whole process took. The voluntary ones are
# the thread's own waits; the involuntary ones grow with the machine's load.
#
# Usage: bench/idle_wakeups.sh path/to/Vemtosynth [seconds] [--wm] [--macro] [--minimised|--restored]
#   seconds      length of the count (default 10)
#   --wm         run openbox on the virtual display first
#   --macro      switch to the macro view (padlock, DON'T SAVE) before counting
#   --minimised  minimise the window before counting (under openbox; without a window manager,
#                which nobody could minimise it with, unmap it as a window manager would)
#   --restored   minimise it, then restore it, before counting
# Prints one line per thread (name, wake-ups per second, and of them voluntary and involuntary)
# and the process's processor use in per cent of one core, with the load average. Not a test: numbers depend on the machine and its load.
set -euo pipefail

app="$(realpath "${1:?usage: $0 path/to/Vemtosynth [seconds] [--wm] [--macro] [--minimised|--restored]}")"
shift
seconds=10
use_wm=0
macro_view=0
window_state=visible
for arg in "$@"; do
    case "$arg" in
        --wm) use_wm=1 ;;
        --macro) macro_view=1 ;;
        --minimised) window_state=minimised ;;
        --restored) window_state=restored ;;
        *) seconds="$arg" ;;
    esac
done

if [ -z "${IDLE_WAKEUPS_INNER:-}" ]; then
    export IDLE_WAKEUPS_INNER=1
    exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$app" "$seconds" \
        $([ "$use_wm" = 1 ] && echo --wm) $([ "$macro_view" = 1 ] && echo --macro) \
        $([ "$window_state" != visible ] && echo "--$window_state")
fi

home="$(mktemp -d)"
pids_to_end=()
cleanup() {
    for p in "${pids_to_end[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT

if [ "$use_wm" = 1 ]; then
    openbox >/dev/null 2>&1 &
    pids_to_end+=($!)
    sleep 1
fi

HOME="$home" "$app" >"$home/app.log" 2>&1 &
pid=$!
pids_to_end+=("$pid")

window=""
for _ in $(seq 1 150); do
    window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "the application window did not appear" >&2; exit 1; }
sleep 3

if [ "$macro_view" = 1 ]; then
    # The padlock sits left of "1.5x" in the tool bar, below the window's 650 px high editor's
    # title bar; the mode dialog's DON'T SAVE is the bottom-left button of the dialog.
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove --window "$window" 536 $((HEIGHT - 650 + 19)) click 1
    sleep 1
    dialog=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -v "^$window\$" | tail -1 || true)
    [ -n "$dialog" ] || { echo "the mode dialog did not open" >&2; exit 1; }
    eval "$(xdotool getwindowgeometry --shell "$dialog")"
    xdotool mousemove --window "$dialog" 90 $((HEIGHT - 50)) click 1
    sleep 2
    [ -z "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -v "^$window\$" || true)" ] \
        || { echo "the mode dialog did not close" >&2; exit 1; }
fi

if [ "$window_state" != visible ]; then
    if [ "$use_wm" = 1 ]; then xdotool windowminimize "$window"; else xdotool windowunmap "$window"; fi
    sleep 2
    if [ "$window_state" = restored ]; then
        if [ "$use_wm" = 1 ]; then xdotool windowactivate "$window"; else xdotool windowmap "$window"; fi
        sleep 2
    fi
fi

ticks_per_second=$(getconf CLK_TCK)

# Thread id, name, voluntary and involuntary switch counts of every thread, one line each.
snapshot() {
    for task in /proc/"$pid"/task/*; do
        local tid name switches
        tid="${task##*/}"
        name="$(tr ' ' '_' <"$task/comm" 2>/dev/null)" || continue
        switches=$(awk '/^voluntary_ctxt_switches/ { v = $2 } /^nonvoluntary_ctxt_switches/ { n = $2 }
                        END { print v, n }' "$task/status" 2>/dev/null) || continue
        echo "$tid $name $switches"
    done
}

# utime + stime of the whole process, in clock ticks.
cpu_ticks() {
    awk '{ print $14 + $15 }' /proc/"$pid"/stat
}

before="$(snapshot)"
cpu_before=$(cpu_ticks)
start=$(date +%s.%N)
sleep "$seconds"
after="$(snapshot)"
cpu_after=$(cpu_ticks)
end=$(date +%s.%N)

kill -0 "$pid" 2>/dev/null || { echo "the application exited while counting" >&2; exit 1; }

load=$(cut -d' ' -f1-3 /proc/loadavg)
echo "wake-ups per second over ${seconds} s ($( [ "$use_wm" = 1 ] && echo "openbox" || echo "no window manager" )$( [ "$macro_view" = 1 ] && echo ", macro view" || echo ", Deep Edit view" ), ${window_state}; load average ${load})"
printf "  %-18s %8s %8s %8s\n" thread all voluntary involuntary
join <(echo "$before" | sort -k1,1) <(echo "$after" | sort -k1,1) \
    | awk -v t="$(echo "$end - $start" | bc)" '
        { v = ($6 - $3) / t; n = ($7 - $4) / t; tv += v; tn += n
          printf "  %-18s %8.1f %8.1f %8.1f\n", $2, v + n, v, n }
        END { printf "  %-18s %8.1f %8.1f %8.1f\n", "all threads", tv + tn, tv, tn }'
echo "processor use: $(echo "scale=2; 100 * ($cpu_after - $cpu_before) / $ticks_per_second / ($end - $start)" | bc) % of one core"
