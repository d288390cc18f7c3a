#!/usr/bin/env bash
# Compares what two builds of the application cost at rest, side by side: runs
# bench/idle_wakeups.sh on each in turn, pair after pair (the order swapped every other pair,
# so that a drift of the machine's load falls on both alike), and prints one line per pair with
# each build's processor use, their ratio, each build's wake-ups per second of the message
# thread and the timer thread, and the load average at the pair's start.
#
# Usage: bench/idle_side_by_side.sh BEFORE AFTER [pairs] [seconds] [--macro] [--wm] [--minimised|--restored]
#   BEFORE, AFTER  paths to the two Vemtosynth binaries
#   pairs          number of pairs (default 6)
#   seconds        length of each count (default 20)
#   --macro, --wm, --minimised, --restored  passed to bench/idle_wakeups.sh
# Not a test: numbers depend on the machine and its load.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
before="${1:?usage: $0 BEFORE AFTER [pairs] [seconds] [--macro] [--wm] [--minimised|--restored]}"
after="${2:?usage: $0 BEFORE AFTER [pairs] [seconds] [--macro] [--wm] [--minimised|--restored]}"
shift 2
pairs=6
seconds=20
flags=()
numbers=0
for arg in "$@"; do
    case "$arg" in
        --macro|--wm|--minimised|--restored) flags+=("$arg") ;;
        *) if [ "$numbers" = 0 ]; then pairs="$arg"; numbers=1; else seconds="$arg"; fi ;;
    esac
done

# Prints "cpu message-thread timer-thread" for one run.
measure() {
    local out
    out="$("$here/idle_wakeups.sh" "$1" "$seconds" "${flags[@]}")"
    awk '/processor use:/ { cpu = $3 }
         $1 == "Vemtosynth" { message = $2 }
         $1 == "JUCE_Timer" { timer = $2 }
         END { printf "%s %s %s\n", cpu, (message == "" ? 0 : message), (timer == "" ? 0 : timer) }' <<<"$out"
}

echo "${seconds} s per run, ${flags[*]:-Deep Edit view}; wake-ups per second (message thread / timer thread)"
printf "%-5s %-18s %9s %9s %7s %15s %15s\n" pair load "before %" "after %" ratio "before wakes" "after wakes"
for pair in $(seq 1 "$pairs"); do
    load="$(cut -d' ' -f1-3 /proc/loadavg)"
    if [ $((pair % 2)) = 1 ]; then
        read -r cpu_b msg_b tim_b < <(measure "$before")
        read -r cpu_a msg_a tim_a < <(measure "$after")
    else
        read -r cpu_a msg_a tim_a < <(measure "$after")
        read -r cpu_b msg_b tim_b < <(measure "$before")
    fi
    ratio=$(echo "scale=2; $cpu_a / $cpu_b" | bc)
    printf "%-5s %-18s %9s %9s %7s %15s %15s\n" "$pair" "$load" "$cpu_b" "$cpu_a" "$ratio" \
        "$msg_b / $tim_b" "$msg_a / $tim_a"
done
