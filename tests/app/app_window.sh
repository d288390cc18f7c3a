# Sourced by the application's shell tests. Expects $app, $home and a fail function.
# Starts the application with $home as its home folder and waits up to 15 s for its window;
# sets pid and window, and fails when the application exits first or shows no window.
# $run_as, when set, is a command that runs the application as another user (it must exec it).
launch_app_and_wait_for_window() {
    HOME="$home" ${run_as:-} "$app" >"$home/app.log" 2>&1 &
    pid=$!
    window=""
    for _ in $(seq 1 150); do
        window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1)
        [ -n "$window" ] && return 0
        kill -0 "$pid" 2>/dev/null || fail "the application exited at start"
        sleep 0.1
    done
    fail "the application window did not appear"
}
