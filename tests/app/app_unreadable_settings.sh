#!/usr/bin/env bash
# The application starts with settings files it cannot read (nesting hidden behind a false
# entity; a processing instruction hidden the same way, or followed by text). In a
# writable folder it shows its window with defaults, quits in order, writes a new settings file
# and keeps the unreadable one beside it, byte for byte. In a read-only folder (run as an
# unprivileged user when the tests run as root) it shows its window, quits in order and leaves
# the file as it was, neither read nor replaced; a FIFO there is never waited on. A file that
# is XML as JUCE writes it with one odd value (nested deep, text beside elements, a MIDI input
# named with U+FFFE and a control) is kept with the rest of its values.
set -u
app="$1"
[ -n "${DISPLAY:-}" ] || { echo "no display"; exit 1; }

home=$(mktemp -d)
folder="$home/.config/Vemtosynth"
settings="$folder/Vemtosynth.settings"
pid=""
run_as=""
cleanup() {
    if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null; fi
    chmod -R u+w "$home" 2>/dev/null
    rm -rf "$home"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*"
    [ -f "$home/app.log" ] && grep -v "^ALSA lib" "$home/app.log" | tail -20
    exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/app_window.sh"

write_case() { # name
    case "$1" in
        deep)
            printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>'
            for _ in $(seq 1 30000); do printf '<VALUE>'; done
            for _ in $(seq 1 30000); do printf '</VALUE>'; done
            printf '</PROPERTIES>\n' ;;
        hidden_depth)
            printf '<PROPERTIES>'
            for _ in $(seq 1 100000); do printf '<VALUE>&lt\033'; done
            for _ in $(seq 1 100000); do printf '</VALUE>;'; done
            printf '</PROPERTIES>' ;;
        hidden_instruction)
            printf '<PROPERTIES><VALUE name="windowX" val="7"/><VALUE name="a">&lt\033<!--;<?p?>x--></VALUE></PROPERTIES>' ;;
        instruction_then_text)
            printf '<PROPERTIES><VALUE name="windowX" val="7"/><?p?>x</PROPERTIES>' ;;
        text_beside_elements)
            printf '<PROPERTIES><VALUE name="windowX" val="123"/><VALUE name="windowY" val="77"/><VALUE name="a"><b>x<c><d/></c></b></VALUE></PROPERTIES>' ;;
        non_character_midi_input)
            printf '<PROPERTIES><VALUE name="windowX" val="123"/><VALUE name="windowY" val="77"/><VALUE name="audioSetup">'
            printf '<DEVICESETUP deviceType="ALSA"><MIDIINPUT name="Keys &#65534; &#1;" identifier="x"/></DEVICESETUP></VALUE></PROPERTIES>' ;;
    esac
}

quit_in_order() {
    kill -TERM "$pid"
    for _ in $(seq 1 500); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.01
    done
    kill -0 "$pid" 2>/dev/null && fail "the application did not quit on SIGTERM ($1)"
    wait "$pid"; status=$?
    pid=""
    [ "$status" -eq 0 ] || fail "exit status $status ($1)"
}

cases="hidden_depth hidden_instruction instruction_then_text"

# Files that are XML as JUCE writes it, with one odd value: only that value is left out, the
# file stays and the window comes back where it was.
for name in deep text_beside_elements non_character_midi_input; do
    rm -rf "$home/.config"
    mkdir -p "$folder"
    write_case "$name" >"$settings"

    launch_app_and_wait_for_window
    quit_in_order "$name"

    [ ! -e "$settings.unreadable" ] || fail "a readable settings file was set aside ($name)"
    if [ "$name" != deep ]; then
        grep -q '<VALUE name="windowX" val="123"/>' "$settings" || fail "the window position was not kept ($name)"
    fi
done

for name in $cases; do
    rm -rf "$home/.config"
    mkdir -p "$folder"
    write_case "$name" >"$settings"
    original=$(sha256sum <"$settings")

    launch_app_and_wait_for_window
    quit_in_order "$name"

    [ -f "$settings.unreadable" ] || fail "the unreadable settings were not kept ($name)"
    [ "$(sha256sum <"$settings.unreadable")" = "$original" ] || fail "the kept settings changed ($name)"
    grep -q '<VALUE name="windowX"' "$settings" || fail "no new settings file with the window position ($name)"
done

# Read-only folder: as root, rename works anywhere, so the application runs as nobody, with a
# copy of the display's key it can read.
if [ "$(id -u)" -eq 0 ]; then
    chmod 755 "$home"
    if [ -n "${XAUTHORITY:-}" ]; then
        cp "$XAUTHORITY" "$home/xauthority" && chmod 644 "$home/xauthority"
        export XAUTHORITY="$home/xauthority"
    fi
    run_as="setpriv --reuid=65534 --regid=65534 --clear-groups"
    touch "$home/app.log" && chmod 666 "$home/app.log"
fi

for name in $cases; do
    chmod -R u+w "$home/.config" 2>/dev/null
    rm -rf "$home/.config"
    mkdir -p "$folder"
    chmod 755 "$home/.config"
    write_case "$name" >"$settings"
    chmod 644 "$settings"
    chmod 555 "$folder"
    original=$(sha256sum <"$settings")

    launch_app_and_wait_for_window
    quit_in_order "read-only, $name"

    [ "$(sha256sum <"$settings")" = "$original" ] || fail "the settings changed in a read-only folder ($name)"
    [ "$(ls -A "$folder" | wc -l)" -eq 1 ] || fail "something was written beside the settings ($name)"
done

# A FIFO there is never opened for reading (that would wait for ever).
chmod -R u+w "$home/.config"
rm -rf "$home/.config"
mkdir -p "$folder"
chmod 755 "$home/.config"
mkfifo -m 644 "$settings"
chmod 555 "$folder"
launch_app_and_wait_for_window
quit_in_order "read-only, FIFO"
[ -p "$settings" ] || fail "the FIFO was replaced"
echo "passed"
