#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game. Without a display
# (a bare server) the game runs on a virtual one, where nobody sees it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$root/build/knotrunner"
fi
echo "No display found: running on a virtual X display (xvfb-run)."
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$root/build/knotrunner"
