#!/usr/bin/env bash
# The browser test of the web build (session.js), for ctest. Usage:
#   run.sh SITE_DIR KNOTRUNNER READ_SCORES
# SITE_DIR is what `scripts/web.sh build` made; KNOTRUNNER and READ_SCORES
# are the desktop build's, which check what the page saved. The browser
# driver (puppeteer-core, pinned in tests/web/package.json) is installed
# from npm beside the site on first use. Exit 77 (skipped) when the site or
# the system's Chromium is missing.
set -euo pipefail
site="$1"
game="$2"
read_scores="$3"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ ! -f "$site/knotrunner.wasm" ]; then
  echo "SKIP: no web build in $site (run scripts/web.sh build)"
  exit 77
fi
chromium="${CHROMIUM:-/usr/bin/chromium}"
if [ ! -x "$chromium" ]; then
  echo "SKIP: no Chromium at $chromium (apt-get install chromium)"
  exit 77
fi
source "$here/driver.sh"
web_driver "$site"
export CHROMIUM="$chromium"
exec node "$here/session.js" "$site" "$game" "$read_scores"
