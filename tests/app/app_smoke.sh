#!/usr/bin/env bash
# The application itself under a virtual X server without a window manager (the test command
# runs it under xvfb-run and with_jack.sh). It starts, opens its audio device (the JACK dummy
# device when one runs), shows its window with the gear, restores and saves its position and
# settings, and quits in order, without hanging, on SIGINT, on SIGTERM while the settings
# dialog is open, on SIGTERM and SIGINT while the load dialog's IMPORT chooser or the save
# dialog's EXPORT chooser is open (also with file names that are not UTF-8 in the folders they
# list), on two SIGTERMs 50 ms apart, and on a click on its close button.
set -u
app="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")" # it is started from other folders too
if [ -z "${DISPLAY:-}" ]; then
    echo "no display"; exit 1
fi
with_jack="${VEMTO_TEST_JACK:-}"

home=$(mktemp -d)
settings="$home/.config/Vemtosynth/Vemtosynth.settings"
pid=""
cleanup() {
    if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null; fi
    rm -rf "$home"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*"
    if [ -f "$home/app.log" ]; then echo "-- application output:"; grep -v "^ALSA lib" "$home/app.log" | tail -20; fi
    exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/app_window.sh"

# Starts the application and waits for its window; sets pid, window, win_x, win_y, win_w.
start_app() {
    launch_app_and_wait_for_window
    sleep 0.5 # let it settle its size and position
    local info
    info=$(xwininfo -id "$window")
    win_x=$(echo "$info" | sed -n 's/.*Absolute upper-left X: *//p')
    win_y=$(echo "$info" | sed -n 's/.*Absolute upper-left Y: *//p')
    win_w=$(echo "$info" | sed -n 's/.*Width: *//p')
    win_h=$(echo "$info" | sed -n 's/.*Height: *//p')
}

# Waits for the application to exit and checks it did so cleanly. A quit normally takes well
# under a second; one that has not happened after half a minute has hung (a loaded machine
# or the sanitized build only makes it slower).
expect_quit() { # what made it quit, start time in ns
    local what="$1" start="$2"
    for _ in $(seq 1 3000); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.01
    done
    kill -0 "$pid" 2>/dev/null && fail "the application did not quit on $what"
    local elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
    wait "$pid"; local status=$?
    pid=""
    [ "$status" -eq 0 ] || fail "exit status $status after $what"
    echo "quit on $what after $elapsed ms"
}

value_of() { # key
    sed -n "s/.*<VALUE name=\"$1\" val=\"\([^\"]*\)\".*/\1/p" "$settings"
}

expect_saved_settings() { # windowX, windowY
    [ -f "$settings" ] || fail "no settings file at $settings"
    grep -q '<VALUE name="audioSetup"' "$settings" || fail "audioSetup not saved"
    [ "$(value_of shouldMuteInput)" = "1" ] || fail "shouldMuteInput is '$(value_of shouldMuteInput)'"
    [ "$(value_of filterState)" = "0." ] || fail "filterState is '$(value_of filterState)'"
    [ "$(value_of windowX)" = "$1" ] || fail "windowX is '$(value_of windowX)', expected $1"
    [ "$(value_of windowY)" = "$2" ] || fail "windowY is '$(value_of windowY)', expected $2"
}

expect_jack_ports() {
    [ -n "$with_jack" ] || return 0
    for _ in $(seq 1 50); do
        jack_lsp 2>/dev/null | grep -q "^Vemtosynth:" && return 0
        sleep 0.1
    done
    fail "the application did not open the JACK device"
}

# 1. First start without settings: centred; SIGINT quits in order and writes every key.
start_app
screen_w=$(xwininfo -root | sed -n 's/.*Width: *//p')
screen_h=$(xwininfo -root | sed -n 's/.*Height: *//p')
centre_dx=$(( win_x + win_w / 2 - screen_w / 2 )); centre_dy=$(( win_y + win_h / 2 - screen_h / 2 ))
[ "${centre_dx#-}" -le 2 ] && [ "${centre_dy#-}" -le 2 ] || fail "first window not centred ($win_x,$win_y ${win_w}x$win_h)"
kill -INT "$pid"
expect_quit SIGINT "$(date +%s%N)"
expect_saved_settings "$win_x" "$win_y"
[ "$(value_of audioSetup)" = "" ] || fail "audioSetup written although the user never changed it"

# 2. Saved position and the JACK device; the gear opens the settings dialog on mouse-down;
#    SIGTERM closes the dialog and quits.
mkdir -p "$(dirname "$settings")"
if [ -n "$with_jack" ]; then
    setup='&lt;DEVICESETUP deviceType=&quot;JACK&quot; audioOutputDeviceName=&quot;system&quot;/&gt;'
else
    setup=''
fi
# Only the device and the position: every other key checked afterwards must have been
# written by the session under test.
write_start_settings() {
    cat >"$settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup" val="$setup"/>
  <VALUE name="windowX" val="200"/>
  <VALUE name="windowY" val="150"/>
</PROPERTIES>
XML
}
write_start_settings
start_app
[ "$win_x,$win_y" = "200,150" ] || fail "window at $win_x,$win_y instead of the saved 200,150"
expect_jack_ports
xdotool mousemove $(( win_x + 80 )) $(( win_y + 14 )) mousedown 1
dialog=""
for _ in $(seq 1 200); do
    [ "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)" -ge 2 ] && { dialog=1; break; }
    sleep 0.1
done
xdotool mouseup 1
[ -n "$dialog" ] || fail "the gear did not open the settings dialog on mouse-down"
kill -TERM "$pid"
expect_quit "SIGTERM with the settings dialog open" "$(date +%s%N)"
expect_saved_settings 200 150
if [ -n "$with_jack" ]; then
    # The properties file keeps an XML value as a child element.
    grep -q '<DEVICESETUP deviceType="JACK"' "$settings" || fail "the JACK set-up was not saved"
fi

# True once a visible window titled exactly `title` shows, within about three seconds (a
# chooser may be the desktop's own program, so any process's window counts).
window_titled_shows() { # title
    for _ in $(seq 1 30); do
        xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 && return 0
        kill -0 "$pid" 2>/dev/null || fail "the application exited while opening \"$1\""
        sleep 0.1
    done
    return 1
}

# Clicks at x, y until the window titled `title` shows: a click that lands while a window
# is still settling (a slow sanitizer build) is simply given again.
click_until_window_titled() { # x, y, title
    for _ in 1 2 3; do
        xdotool mousemove "$1" "$2" click 1
        window_titled_shows "$3" && return 0
    done
    fail "\"$3\" did not open"
}

# Opens the load dialog (LOAD) or the save dialog (SAVE) from the tool bar and, in it, the
# IMPORT or EXPORT file chooser.
open_chooser() { # IMPORT or EXPORT
    local tool_x dialog_title button_y chooser_title
    # The tool bar's LOAD and SAVE buttons sit at the right end of the editor's title row;
    # IMPORT and EXPORT at the right of each dialog's bottom row.
    if [ "$1" = IMPORT ]; then
        tool_x=694; dialog_title="LOAD PRESET"; button_y=307; chooser_title="Read from file"
    else
        tool_x=760; dialog_title="SAVE PRESET"; button_y=215; chooser_title="Select the location to export your preset."
    fi
    click_until_window_titled $(( win_x + tool_x )) $(( win_y + 46 )) "$dialog_title"
    sleep 0.3 # let it take its place
    local dialog info
    dialog=$(xdotool search --all --onlyvisible --pid "$pid" --name "^$dialog_title\$" | head -1)
    info=$(xwininfo -id "$dialog")
    local dx dy
    dx=$(echo "$info" | sed -n 's/.*Absolute upper-left X: *//p')
    dy=$(echo "$info" | sed -n 's/.*Absolute upper-left Y: *//p')
    click_until_window_titled $(( dx + 232 )) $(( dy + button_y )) "$chooser_title"
}

# 3. Quitting by signal while a dialog's file chooser is open dismisses the chooser and the
#    dialog without calling back into either, and saves the settings.
for chooser in IMPORT EXPORT; do
    for signal in TERM INT; do
        write_start_settings
        start_app
        open_chooser "$chooser"
        kill -"$signal" "$pid"
        expect_quit "SIG$signal with the $chooser chooser open" "$(date +%s%N)"
        expect_saved_settings 200 150
    done
done

# 4. File names of any bytes: presets whose names hold an overlong "/" (E0 80 AF) or lone
#    continuation bytes (0xAF once read as "/", 0xAE 0xAE as "..") in the library root, where
#    IMPORT's chooser opens, and folders so named in the working folder, where EXPORT's chooser
#    opens. Each chooser lists them and the application lives on (under the address sanitizer a
#    write past a string's buffer would end it), then quits cleanly.
presets="$home/.config/Drovanix/Vemto/Presets"
mkdir -p "$presets"
slash=$(printf '\xe0\x80\xaf')
# Every length modulo four (a string's buffer is rounded up to four bytes, which hides some
# overruns), and one name of many such sequences.
lone_slash=$(printf '\xaf')
dots=$(printf '\xae\xae')
for name in "P$slash" "Pa$slash" "Pad$slash" "Pads$slash" "$slash$slash$slash$slash$slash$slash$slash$slash" \
            "${lone_slash}P" "$dots" "P$dots$lone_slash$lone_slash"; do
    : >"$presets/$name.vemtopreset"
    mkdir -p "$home/$name"
done
start_folder=$(pwd)
cd "$home"
for chooser in IMPORT EXPORT; do
    write_start_settings
    start_app
    open_chooser "$chooser"
    sleep 1.5 # the chooser's listing thread reads the folder
    kill -0 "$pid" 2>/dev/null || fail "the application ended with the $chooser chooser listing odd names"
    kill -TERM "$pid"
    expect_quit "SIGTERM with the $chooser chooser listing odd names" "$(date +%s%N)"
done
cd "$start_folder"

# 5. A second quit request while the first is under way (two SIGTERMs 50 ms apart with the load
#    dialog open) is ignored: one orderly quit, exit status 0 (no leak under the sanitizer).
write_start_settings
start_app
click_until_window_titled $(( win_x + 694 )) $(( win_y + 46 )) "LOAD PRESET"
start=$(date +%s%N)
kill -TERM "$pid"
sleep 0.05
kill -TERM "$pid" 2>/dev/null
expect_quit "two SIGTERMs 50 ms apart with the load dialog open" "$start"
expect_saved_settings 200 150

# 6. The next start restores the device and position; a click on the close button quits.
start_app
[ "$win_x,$win_y" = "200,150" ] || fail "window at $win_x,$win_y instead of 200,150"
expect_jack_ports
# The editor's look-and-feel puts the close button first at the left end of the title bar.
xdotool mousemove $(( win_x + 14 )) $(( win_y + 14 )) click 1
expect_quit "a click on the close button" "$(date +%s%N)"
expect_saved_settings 200 150
echo "passed"
