#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, the
# web build's session in a headless browser, the same desktop suite built with
# AddressSanitizer and UndefinedBehaviorSanitizer (any
# finding fails), and a bounded fuzzing run of every reader of outside data.
# Tests that need a display (OpenGL back ends, the end-to-end run) get a
# virtual X server; the install tests start their own, open to the unprivileged
# user they play as, and the Debian package test installs and removes the
# package for real (it is skipped when not run as root).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
xvfb() { xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; }
timed() { local start=$SECONDS; "$@"; echo "($(( SECONDS - start )) s: $*)"; }

timed bash "$root/scripts/build.sh"
(cd "$root/build" && timed xvfb ctest --output-on-failure -j 2 -E '^Soak$' -LE web)
# The web build and its browser session, on their own so the desktop tests
# above neither wait for them nor share the machine with a browser.
timed bash "$root/scripts/web.sh" build
bash "$root/scripts/setup.sh" "$root/scripts/web-test-packages.txt"
(cd "$root/build" && timed ctest --output-on-failure -L web)
# The soak on its own, so its frame and heap figures show in the log.
(cd "$root/build" && timed ./tests/soak_test)

# Leaks inside system libraries are suppressed; everything else fails the run.
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
timed cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKNOTRUNNER_SANITIZE=ON \
  -DKNOTRUNNER_BENCH=OFF >/dev/null
timed cmake --build "$root/build-asan" -j "$(nproc)"
# The soak runs once, in the normal build above: sanitized it would take too long.
(cd "$root/build-asan" && timed xvfb ctest --output-on-failure -j 2 -E '^Soak$' -LE web)

timed bash "$root/scripts/fuzz.sh" 30
