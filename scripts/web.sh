#!/usr/bin/env bash
# The game in a browser. `scripts/web.sh build` installs what is missing and
# builds the site into build-web/site/ (index.html, knotrunner.js, .wasm,
# .data and the licence texts: a folder any static web server can host);
# `scripts/web.sh` also serves it at http://127.0.0.1:8080/.
#
# The data folder is painted by the desktop build's asset generator, so the
# desktop's packages are installed and its `assets` target built first.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mode="${1:-serve}"
port="${KNOTRUNNER_WEB_PORT:-8080}"
bash "$root/scripts/setup.sh"
bash "$root/scripts/setup.sh" "$root/scripts/web-packages.txt"
# emcc's JavaScript optimiser needs Debian's acorn when another node is first in PATH.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j 2 --target assets font_licences

site="$root/build-web/site"
emcmake cmake -S "$root" -B "$root/build-web" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKNOTRUNNER_DATA="$root/build/Files" -DKNOTRUNNER_SITE="$site" >/dev/null
cmake --build "$root/build-web" -j 2

# The fonts' licence texts travel with the site, as they do with the install.
mkdir -p "$site/licences"
cp "$root/packaging/copyright" "$site/licences/copyright.txt"
for f in "$root"/build/packaging/fonts/*.copyright; do cp "$f" "$site/licences/$(basename "$f" .copyright).txt"; done
{
  echo '<!doctype html><meta charset="utf-8"><title>Knotrunner: licences</title><h1>Licences</h1><ul>'
  for f in "$site"/licences/*.txt; do n="$(basename "$f")"; echo "<li><a href=\"$n\">$n</a></li>"; done
  echo '</ul>'
} >"$site/licences/index.html"
echo "Site built in $site ($(du -sh "$site" | cut -f1))"

[ "$mode" = build ] && exit 0
echo "Knotrunner is served at http://127.0.0.1:$port/ (Ctrl+C stops it)"
cd "$site"
exec python3 -m http.server "$port" --bind 127.0.0.1
