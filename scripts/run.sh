#!/usr/bin/env bash
# Sets up, builds and starts the application.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Vemtosynth is a desktop application and needs a display; none was found (DISPLAY is not set)."
    exit 1
fi
bash "$top/scripts/setup.sh"
configure_and_build build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
exec "$top/build/release/app/Vemtosynth"
