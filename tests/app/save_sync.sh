#!/usr/bin/env bash
# Saves reach the disk in an order that survives a power cut: the test binary saves presets
# and a macro set into a scratch library under strace, and every rename of a temporary file
# onto a library file must come after an fsync of that temporary file and be followed by an
# fsync of its folder (which makes the rename itself durable).
set -u
tests_binary="$1"
if ! command -v strace >/dev/null; then
    echo "save_sync: strace is needed (scripts/setup.sh installs it)"; exit 1
fi

trace=$(mktemp)
trap 'rm -f "$trace"' EXIT
strace -f -y -qq -o "$trace" -e trace=fsync,fdatasync,rename,renameat,renameat2 \
    "$tests_binary" --gtest_filter='PresetLibrarySave.ATypedNameIsSavedOncePerFolder:MacroFileLoadSave.RoundTripsTableSoundAndBassMode' >/dev/null \
    || { echo "FAILED: the saving tests failed"; exit 1; }

awk '
    # fsync(5</path>) = 0
    /fsync\(/ && / = 0/ {
        path = $0; sub(/^[^<]*</, "", path); sub(/>\).*$/, "", path)
        synced[path] = NR
        if (path in pendingFolder) delete pendingFolder[path]
        next
    }
    # rename("from", "to") = 0, or renameat2(AT_FDCWD, "from", AT_FDCWD, "to", ...) = 0
    /rename/ && / = 0/ {
        n = split($0, parts, "\"")
        from = parts[2]; to = parts[4]
        if (to !~ /\.(vemtopreset|macro)$/) next
        ++renames
        if (!(from in synced)) { print "not flushed before the rename: " from; bad = 1 }
        folder = to; sub(/\/[^\/]*$/, "", folder)
        pendingFolder[folder] = to
        next
    }
    END {
        for (folder in pendingFolder) { print "folder not flushed after the rename: " folder; bad = 1 }
        if (renames < 4) { print "only " renames + 0 " saves seen"; bad = 1 }
        if (bad) exit 1
        print renames " saves flushed in order"
    }
' "$trace" || { echo "FAILED"; exit 1; }
