# driver.sh - installs the browser driver (puppeteer-core, pinned in
# tests/web/package.json) from npm into build-web/driver/ when it is missing
# or out of date, and exports NODE_PATH to it. Sourced by the browser test
# and the web benchmark; $1 is the site folder (build-web/site).
web_driver() {
  local here driver
  here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
  driver="$(dirname "$1")/driver"
  if ! cmp -s "$here/package.json" "$driver/package.json" || [ ! -d "$driver/node_modules/puppeteer-core" ]; then
    mkdir -p "$driver"
    cp "$here/package.json" "$driver/package.json"
    (cd "$driver" && PUPPETEER_SKIP_DOWNLOAD=1 npm install --no-audit --no-fund --loglevel=error)
  fi
  export NODE_PATH="$driver/node_modules"
}
