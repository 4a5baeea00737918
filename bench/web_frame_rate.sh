#!/usr/bin/env bash
# web_frame_rate.sh - the web build's frame rate, first title frame, memory
# and download size in headless Chromium (bench/web_frame_rate.js).
#
# Usage: bench/web_frame_rate.sh [site-dir] [seconds-per-phase]
# The site is what `scripts/web.sh build` makes (build-web/site/ by default).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
site=$(cd "${1:-$here/../build-web/site}" && pwd)
phase=${2:-10}
[ -f "$site/knotrunner.wasm" ] || { echo "web_frame_rate.sh: no web build in $site; run scripts/web.sh build" >&2; exit 1; }
bash "$here/../scripts/setup.sh" "$here/../scripts/web-test-packages.txt"
source "$here/../tests/web/driver.sh"
web_driver "$site"
exec node "$here/web_frame_rate.js" "$site" "$phase"
