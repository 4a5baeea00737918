#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. The tests that need a
# display (OpenGL back ends, the end-to-end run) get a virtual X server.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
cd "$root/build"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j 2
# Every reader of outside data, fuzzed for a bounded time.
bash "$root/scripts/fuzz.sh" 30
