#!/usr/bin/env bash
# Builds the Debian package of the game: installs what is missing, builds
# into build-package/ for the prefix /usr (the flags the tests build with; the
# package gets the program stripped), and lets CPack make
# build-package/knotrunner_271_<arch>.deb (library dependencies from
# dpkg-shlibdeps, the font packages as Depends, section games).
# Install it with: dpkg -i build-package/knotrunner_*.deb
# Usage: scripts/package.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$root/build-package}"
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DKNOTRUNNER_TESTS=OFF -DKNOTRUNNER_BENCH=OFF >/dev/null
cmake --build "$out" -j "$(nproc)"
(cd "$out" && cpack -G DEB >/dev/null)
ls "$out"/knotrunner_*.deb
