#!/usr/bin/env bash
# The application on a desktop, started again and again, with openbox as window manager or
# without any (second argument "openbox" or "none"), on a virtual display of its own (so that
# it can run beside other display tests). What goes wrong here depends on timing between the
# application, the X server and the window manager. The third argument picks a group of cases
# (each a CTest entry of its own, so that each finishes well inside its time on a loaded
# machine):
#   dialogs  every start checks that the main window comes up at its place (centred on a first
#            start, the saved place else) and at its normal size, and stays there; that a
#            dialog (LOAD, SAVE or the padlock's mode dialog, in turn) opens centred on the
#            editor and has the keyboard; that in the save dialog the keyboard comes back after
#            the refused-name message or after the EXPORT chooser closes; that a window dragged
#            by its title bar saves that place; quitting by the close button, SIGHUP and SIGTERM
#            in turn, the place saved is where the window is;
#   moves    the window moved by another program (xdotool windowmove) and, under openbox, by
#            the window manager's keyboard move (Alt+Space, Move, arrow keys, Return), each
#            followed by each way of quitting: that place is saved and the next start comes
#            back there;
#   places   saved places off each edge of the display, and on no display at all: the window
#            comes back with its title bar's start (close, minimise, gear) and as much of it as
#            fits on the display;
#   small    an 800x600 display: the first start and the starts after it put the title bar at
#            the top left of the display, and "1.5x" is refused;
#   zoom     "1.5x" on and off twenty times (zooming in moves the window up to fit the display,
#            zooming out puts it back at its normal size and place), then a move while zoomed,
#            which zooming out keeps.
# The fourth argument is the number of starts (default 12; the zoom group's pairs, default 20),
# the fifth the number of the first start (default 1): the cases turn with the start's number,
# so that starts 1 to 6 and 7 to 12 are two halves of the dialogs group.
# With KEEP_GOING=1 every start is tried and the failures are counted, to see how often each
# fault shows.
set -u
app="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
wm="${2:-none}"
group="${3:-dialogs}"
case "$group" in
    dialogs|moves|places|small) starts="${4:-12}" ;;
    zoom) starts=1; zoom_pairs="${4:-20}" ;;
    *) echo "unknown group $group"; exit 2 ;;
esac
first_start="${5:-1}"
screen_w=1920; screen_h=1080
if [ "$group" = small ]; then screen_w=800; screen_h=600; fi

home=$(mktemp -d)
settings="$home/.config/Vemtosynth/Vemtosynth.settings"
pid=""
wm_pid=""
x_pid=""
cleanup() {
    if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null; fi
    if [ -n "$wm_pid" ]; then kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null; fi
    if [ -n "$x_pid" ]; then kill "$x_pid" 2>/dev/null; wait "$x_pid" 2>/dev/null; fi
    rm -rf "$home"
}
trap cleanup EXIT
start_number=0
fail() {
    echo "FAILED ($group, start $start_number of $first_start to $(( first_start + starts - 1 )), window manager: $wm): $*"
    if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=""; fi
    if [ -f "$home/app.log" ]; then echo "-- application output:"; grep -v "^ALSA lib\|[Jj]ack\|^Cannot" "$home/app.log" | tail -20; fi
    exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/app_window.sh"

# The server picks a free display number itself and writes it out once it accepts clients.
Xvfb -displayfd 9 -screen 0 ${screen_w}x${screen_h}x24 -nolisten tcp 9>"$home/display" >/dev/null 2>&1 &
x_pid=$!
for _ in $(seq 1 100); do
    grep -q . "$home/display" 2>/dev/null && break
    sleep 0.1
done
grep -q . "$home/display" || fail "the virtual display did not start"
export DISPLAY=":$(head -1 "$home/display")"

if [ "$wm" = openbox ]; then
    HOME="$home" openbox --sm-disable >"$home/openbox.log" 2>&1 &
    wm_pid=$!
    # A minute at most, by the clock: on a loaded machine openbox and each xprop take seconds.
    deadline=$(( SECONDS + 60 ))
    while [ $SECONDS -lt $deadline ] && kill -0 "$wm_pid" 2>/dev/null; do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        sleep 0.1
    done
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" || fail "openbox did not start: $(tail -3 "$home/openbox.log" 2>/dev/null)"
fi

# The window's frame and the editor inside it: 800 x 650 below a 26-pixel title bar, with a
# 1-pixel border.
window_w=802; window_h=678
zoomed_w=1202; zoomed_h=1003

# Where a window of w x h at x,y comes back: moved as little as needed to lie on the display;
# along a side on which it is larger, at the display's top (or left) edge.
fit_span() { # start, length, screen length: prints the start
    if [ "$2" -ge "$3" ]; then echo 0
    elif [ "$1" -lt 0 ]; then echo 0
    elif [ $(( $1 + $2 )) -gt "$3" ]; then echo $(( $3 - $2 ))
    else echo "$1"; fi
}
centred_x=$(fit_span $(( screen_w / 2 - window_w / 2 )) $window_w $screen_w)
centred_y=$(fit_span $(( screen_h / 2 - window_h / 2 )) $window_h $screen_h)

geometry_of() { # window id: prints "x y w h"
    xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                                         /^ *Width/ {w=$NF} /^ *Height/ {h=$NF} END {print x, y, w, h}'
}

# Waits until the window has kept one geometry for 0.4 s (at most 4 s), then sets win_x,
# win_y, win_w, win_h. A window manager confirming an old size or place late shows here.
settle_window() {
    local last="" same=0 now
    for _ in $(seq 1 40); do
        now=$(geometry_of "$window")
        if [ "$now" = "$last" ]; then same=$((same + 1)); else same=0; last="$now"; fi
        [ "$same" -ge 4 ] && break
        sleep 0.1
    done
    read -r win_x win_y win_w win_h <<<"$last"
}

write_settings() { # x, y (nothing for a first start)
    rm -f "$settings"
    [ $# -eq 2 ] || return 0
    mkdir -p "$(dirname "$settings")"
    cat >"$settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="windowX" val="$1"/>
  <VALUE name="windowY" val="$2"/>
</PROPERTIES>
XML
}

saved_value() { # key
    sed -n "s/.*<VALUE name=\"$1\" val=\"\([^\"]*\)\".*/\1/p" "$settings" 2>/dev/null
}

# The visible windows of the application other than the main one.
other_windows() {
    xdotool search --all --onlyvisible --pid "$pid" 2>/dev/null | grep -vx "$window"
}

wait_for_other_window() { # what: sets dialog
    dialog=""
    for _ in $(seq 1 50); do
        dialog=$(other_windows | tail -1)
        [ -n "$dialog" ] && return 0
        kill -0 "$pid" 2>/dev/null || fail "the application ended while opening $1"
        sleep 0.1
    done
    fail "$1 did not open"
}

wait_until_gone() { # window id, what
    for _ in $(seq 1 30); do
        xwininfo -id "$1" 2>/dev/null | grep -q "IsViewable" || return 0
        sleep 0.1
    done
    fail "$2"
}

# Waits until the X keyboard focus is in the window (at most 3 s): keys sent before would go
# elsewhere on a loaded machine.
wait_for_focus_in() { # window id, what
    for _ in $(seq 1 30); do
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
        sleep 0.1
    done
    fail "$2 does not have the keyboard (it is on $(xdotool getwindowfocus 2>/dev/null))"
}

# Opens a tool-bar dialog by its button (x in the editor's title row) and checks that it is
# centred on the editor once settled; sets dialog.
open_dialog() { # name, x
    xdotool mousemove $(( win_x + $2 )) $(( win_y + 46 )) click 1
    wait_for_other_window "the $1 dialog"
    local saved_window="$window" dx dy dw dh
    window="$dialog"; settle_window; window="$saved_window"
    dx=$win_x; dy=$win_y; dw=$win_w; dh=$win_h
    read -r win_x win_y win_w win_h <<<"$(geometry_of "$window")"
    local off_x=$(( dx + dw / 2 - (win_x + 1 + 400) )) off_y=$(( dy + dh / 2 - (win_y + 27 + 325) ))
    [ "${off_x#-}" -le 1 ] && [ "${off_y#-}" -le 1 ] \
        || fail "the $1 dialog opened at $dx,$dy (${dw}x$dh), not centred on the editor at $win_x,$win_y"
    dialog_x=$dx; dialog_y=$dy
    wait_for_focus_in "$dialog" "the $1 dialog on opening"
}

# Escape must close the dialog: the keyboard is there.
expect_escape_closes() { # what
    xdotool key Escape
    wait_until_gone "$dialog" "Escape did not close the dialog $1: it does not have the keyboard"
}

# A window the save dialog opened (titled `title`) shows and has the keyboard; Escape closes
# it, and then the dialog has the keyboard again: a second Escape closes the dialog too.
expect_keyboard_back_after() { # title, what
    local opened=""
    for _ in $(seq 1 30); do
        opened=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
        [ -n "$opened" ] && break
        sleep 0.1
    done
    [ -n "$opened" ] || fail "the $2 did not open"
    wait_for_focus_in "$opened" "the $2"
    xdotool key Escape
    wait_until_gone "$opened" "Escape did not close the $2"
    wait_for_focus_in "$dialog" "the save dialog after its $2 closed"
    expect_escape_closes "after its $2 closed"
}

# The save dialog's refused-name message.
check_keyboard_after_message() {
    open_dialog save 760
    xdotool key BackSpace Return # the selected name is removed; SAVE TO VEMTO LIBRARY refuses
    expect_keyboard_back_after "Preset has no name" "message"
}

# The save dialog's EXPORT chooser.
check_keyboard_after_chooser() {
    open_dialog save 760
    xdotool mousemove $(( dialog_x + 232 )) $(( dialog_y + 215 )) click 1
    expect_keyboard_back_after "Select the location to export your preset." "chooser"
}

# The gear's "Audio/MIDI Settings" dialog (opened on mouse-down) is centred on the window; a
# window manager's own title bar and frame around it may shift it a little.
check_settings_dialog() {
    xdotool mousemove $(( win_x + 80 )) $(( win_y + 14 )) mousedown 1
    wait_for_other_window "the settings dialog"
    xdotool mouseup 1
    local saved_window="$window" dx dy dw dh
    window="$dialog"; settle_window; window="$saved_window"
    dx=$win_x; dy=$win_y; dw=$win_w; dh=$win_h
    read -r win_x win_y win_w win_h <<<"$(geometry_of "$window")"
    local off_x=$(( dx + dw / 2 - (win_x + win_w / 2) )) off_y=$(( dy + dh / 2 - (win_y + win_h / 2) ))
    [ "${off_x#-}" -le 30 ] && [ "${off_y#-}" -le 30 ] \
        || fail "the settings dialog opened at $dx,$dy (${dw}x$dh), not centred on the window at $win_x,$win_y"
    wait_for_focus_in "$dialog" "the settings dialog on opening"
    expect_escape_closes "of the settings on opening"
}

expect_quit() { # what
    local start
    start=$(date +%s%N)
    for _ in $(seq 1 300); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.01
    done
    kill -0 "$pid" 2>/dev/null && fail "the application did not quit on $1"
    wait "$pid"; local status=$?
    pid=""
    [ "$status" -eq 0 ] || fail "exit status $status after $1"
}

# Quits by the close button (0), SIGHUP (1) or SIGTERM (2).
quit_by() { # way
    case $1 in
        0) # A click that lands while the window is still settling (a loaded machine) is given again.
           for _ in 1 2; do
               xdotool mousemove $(( win_x + 14 )) $(( win_y + 14 )) click 1
               for _ in $(seq 1 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
               kill -0 "$pid" 2>/dev/null || break
           done
           expect_quit "a click on the close button" ;;
        1) kill -HUP "$pid"; expect_quit "SIGHUP" ;;
        2) kill -TERM "$pid"; expect_quit "SIGTERM" ;;
    esac
}

expect_saved() { # x, y, what
    [ "$(saved_value windowX),$(saved_value windowY)" = "$1,$2" ] \
        || fail "saved place $(saved_value windowX),$(saved_value windowY), not $1,$2 ($3)"
}

# Starts the application and checks that its window comes up settled at want_x,want_y.
start_and_expect_place() { # what
    launch_app_and_wait_for_window
    settle_window
    [ "$win_w,$win_h" = "$window_w,$window_h" ] || fail "the window came up ${win_w}x$win_h, not ${window_w}x$window_h ($1)"
    [ "$win_x,$win_y" = "$want_x,$want_y" ] || fail "the window came up at $win_x,$win_y, not $want_x,$want_y ($1)"
}

# The window manager's own move from the keyboard: its window menu (Alt+Space), Move, three
# arrow keys, Return.
keyboard_move() {
    xdotool key alt+space
    local menu="" id
    for _ in $(seq 1 30); do
        for id in $(xwininfo -root -children 2>/dev/null | grep "+$win_x+$win_y " | grep -v " ${window_w}x$window_h+" | awk '{print $1}'); do
            xwininfo -id "$id" 2>/dev/null | grep -q IsViewable && menu=$id
        done
        [ -n "$menu" ] && break
        sleep 0.1
    done
    [ -n "$menu" ] || fail "the window menu did not open on Alt+Space"
    xdotool key m
    sleep 0.2
    xdotool key Right Right Down
    sleep 0.2
    xdotool key Return
}

one_start() {
    trap 'if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null; fi' EXIT
    case "$group" in
        dialogs) dialogs_start ;;
        moves) moves_start ;;
        places) places_start ;;
        small) small_start ;;
        zoom) zoom_session ;;
    esac
}

dialogs_start() {
    # Odd starts are first starts; even ones start from a saved place.
    if [ $((start_number % 2)) -eq 1 ]; then
        write_settings; want_x=$centred_x; want_y=$centred_y
    else
        write_settings 700 300; want_x=700; want_y=300
    fi

    start_and_expect_place "a start"

    case $((start_number % 5)) in
        0) open_dialog load 694; expect_escape_closes "LOAD on opening" ;;
        1) check_keyboard_after_message ;;
        2) open_dialog mode 537; expect_escape_closes "of the mode question on opening"
           check_settings_dialog ;;
        3) check_keyboard_after_chooser ;;
        4) # The user drags the window by its title bar: that place is saved.
           xdotool mousemove $(( win_x + 300 )) $(( win_y + 12 )) mousedown 1
           for step in 1 2 3 4 5; do xdotool mousemove $(( win_x + 300 + 20 * step )) $(( win_y + 12 + 10 * step )); sleep 0.05; done
           xdotool mouseup 1
           sleep 0.3
           settle_window
           [ "$win_x,$win_y" = "$(( want_x + 100 )),$(( want_y + 50 ))" ] \
               || fail "dragged by 100,50 from $want_x,$want_y the window is at $win_x,$win_y"
           want_x=$win_x; want_y=$win_y ;;
    esac

    quit_by $((start_number % 3))
    expect_saved "$want_x" "$want_y" "after a start"
}

# Each start comes back where the last one was moved to, is moved again (the kinds of move in
# turn) and quits (the ways in turn, so that every kind meets every way).
moves_start() {
    local kinds=1 kind way
    [ "$wm" = openbox ] && kinds=2
    kind=$(( (start_number - 1) % kinds )); way=$(( (start_number - 1) / kinds % 3 ))
    if [ "$start_number" -eq 1 ]; then
        write_settings; want_x=$centred_x; want_y=$centred_y
    else
        want_x=$(saved_value windowX); want_y=$(saved_value windowY)
    fi
    start_and_expect_place "the place saved by the start before"

    local from_x=$win_x from_y=$win_y what
    if [ "$kind" -eq 0 ]; then
        what="moved by another program"
        local to_x=$(( 100 + (start_number * 137) % 900 )) to_y=$(( 50 + (start_number * 71) % 300 ))
        [ "$to_x,$to_y" = "$from_x,$from_y" ] && to_x=$(( to_x + 10 ))
        xdotool windowmove "$window" "$to_x" "$to_y"
        settle_window
        [ "$win_x,$win_y" = "$to_x,$to_y" ] || fail "moved to $to_x,$to_y by another program, the window is at $win_x,$win_y"
    else
        what="moved by the window manager's keys"
        keyboard_move
        settle_window
        [ "$win_x,$win_y" != "$from_x,$from_y" ] || fail "the window manager's keyboard move did not move the window"
    fi
    [ "$win_w,$win_h" = "$window_w,$window_h" ] || fail "$what, the window became ${win_w}x$win_h"

    quit_by "$way"
    expect_saved "$win_x" "$win_y" "$what"
}

# Saved places off each edge, and far away on no display at all.
places_start() {
    local saved
    case $(( (start_number - 1) % 6 )) in
        0) saved="$(( screen_w - 20 )) $(( screen_h - 30 ))" ;; # 20 x 30 pixels showed
        1) saved="-790 300" ;;                                 # the close button off the left edge
        2) saved="300 -670" ;;                                 # the title bar above the top
        3) saved="$(( screen_w - 100 )) 200" ;;
        4) saved="300 $(( screen_h - 5 ))" ;;
        5) saved="100000 -80000" ;;                            # on a display that has gone
    esac
    read -r saved_x saved_y <<<"$saved"
    write_settings "$saved_x" "$saved_y"
    if [ "$saved_x" -ge "$screen_w" ] || [ "$saved_y" -le "-$window_h" ]; then
        want_x=$centred_x; want_y=$centred_y
    else
        want_x=$(fit_span "$saved_x" $window_w $screen_w); want_y=$(fit_span "$saved_y" $window_h $screen_h)
    fi
    start_and_expect_place "saved at $saved_x,$saved_y"
    quit_by $(( start_number % 3 ))
    expect_saved "$want_x" "$want_y" "saved at $saved_x,$saved_y before"
}

# A display smaller than the window: its title bar at the top left, on the first start and on
# every start after it; "1.5x" is refused.
small_start() {
    if [ "$start_number" -eq 1 ]; then write_settings; fi
    want_x=0; want_y=0
    start_and_expect_place "on an 800x600 display"
    if [ $(( start_number % 2 )) -eq 0 ]; then
        xdotool mousemove $(( win_x + 577 )) $(( win_y + 46 )) click 1
        sleep 0.5
        settle_window
        [ "$win_x,$win_y,$win_w,$win_h" = "0,0,$window_w,$window_h" ] \
            || fail "\"1.5x\" on an 800x600 display left the window at $win_x,$win_y (${win_w}x$win_h)"
    fi
    quit_by $(( start_number % 3 ))
    expect_saved 0 0 "on an 800x600 display"
}

# Waits until the window has the given size and has settled (at most 8 s).
settle_at_size() { # w, h, what
    for _ in $(seq 1 20); do
        settle_window
        [ "$win_w,$win_h" = "$1,$2" ] && return 0
    done
    fail "$3: the window is ${win_w}x$win_h at $win_x,$win_y, not $1x$2"
}

# "1.5x" on and off, again and again, from a place zooming in must move the window from.
zoom_session() {
    local home_x=700 home_y=300
    write_settings $home_x $home_y
    want_x=$home_x; want_y=$home_y
    start_and_expect_place "before zooming"
    local zoomed_y=$(( screen_h - zoomed_h )) pair
    for pair in $(seq 1 "$zoom_pairs"); do
        xdotool mousemove $(( win_x + 577 )) $(( win_y + 46 )) click 1
        settle_at_size $zoomed_w $zoomed_h "zoomed in (pair $pair)"
        [ "$win_x,$win_y" = "$home_x,$zoomed_y" ] || fail "zoomed in (pair $pair), the window is at $win_x,$win_y, not $home_x,$zoomed_y"
        xdotool mousemove $(( win_x + 864 )) $(( win_y + 54 )) click 1
        settle_at_size $window_w $window_h "zoomed out (pair $pair)"
        [ "$win_x,$win_y" = "$home_x,$home_y" ] || fail "zoomed out (pair $pair), the window is at $win_x,$win_y, not $home_x,$home_y"
    done

    # A window the user moves while zoomed stays where the user put it.
    xdotool mousemove $(( win_x + 577 )) $(( win_y + 46 )) click 1
    settle_at_size $zoomed_w $zoomed_h "zoomed in before a move"
    xdotool windowmove "$window" 400 50
    settle_window
    [ "$win_x,$win_y" = "400,50" ] || fail "moved to 400,50 while zoomed, the window is at $win_x,$win_y"
    xdotool mousemove $(( win_x + 864 )) $(( win_y + 54 )) click 1
    settle_at_size $window_w $window_h "zoomed out after a move"
    [ "$win_x,$win_y" = "400,50" ] || fail "zoomed out after a move to 400,50, the window is at $win_x,$win_y"
    quit_by 2
    expect_saved 400 50 "moved while zoomed"
}

failures=0
for start_number in $(seq "$first_start" $(( first_start + starts - 1 ))); do
    # In a subshell, so that a failing start ends only itself (its fail takes the application).
    if ! ( one_start ); then
        failures=$((failures + 1))
        [ "${KEEP_GOING:-0}" = 1 ] || exit 1
    fi
done
[ "$failures" -eq 0 ] || { echo "FAILED: $failures of $starts starts ($group, window manager: $wm)"; exit 1; }
echo "passed: $starts starts ($group, window manager: $wm)"
