#!/usr/bin/env bash
# Runs a command with a private JACK server on the dummy driver (48 kHz, 512-sample periods):
# a real-time audio device on a machine without sound hardware. The server has its own name,
# so parallel runs do not meet, and it is stopped afterwards whatever the command does.
# Exits non-zero with a clear message when the server cannot be started.
set -u
if ! command -v jackd >/dev/null || ! command -v jack_lsp >/dev/null; then
    echo "with_jack: jackd and jack_lsp are needed (scripts/setup.sh installs jackd2)"
    exit 1
fi

export JACK_DEFAULT_SERVER="vemto-test-$$-$RANDOM"
export VEMTO_TEST_JACK=1
log=$(mktemp)

jackd -d dummy -r 48000 -p 512 >"$log" 2>&1 &
jack_pid=$!

stop_jack() {
    kill "$jack_pid" 2>/dev/null
    for _ in $(seq 1 50); do
        kill -0 "$jack_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -9 "$jack_pid" 2>/dev/null
    wait "$jack_pid" 2>/dev/null
    rm -f "$log"
}
trap stop_jack EXIT
trap 'exit 143' TERM INT

started=""
for _ in $(seq 1 100); do
    kill -0 "$jack_pid" 2>/dev/null || break
    if timeout 2 jack_lsp 2>/dev/null | grep -q "^system:playback_1$"; then started=1; break; fi
    sleep 0.1
done

if [ -z "$started" ]; then
    echo "with_jack: the JACK server did not start (jackd -d dummy -r 48000 -p 512):"
    cat "$log"
    exit 1
fi

"$@"
