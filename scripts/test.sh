#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build's
# whole suite; the web build's session in a headless browser; the in-process
# tests and the real program's hostile paths (lost display, signals, a second
# copy, unwritable folders) again built with clang's AddressSanitizer and
# UndefinedBehaviorSanitizer (any finding fails); the soak; and a bounded
# fuzzing run of every reader of outside data from the same clang build.
# Tests that need a display get a virtual X server (the end-to-end scripts
# start their own); the Debian package test installs and removes the package
# for real (it is skipped when not run as root). Each stage prints its time.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
xvfb() { xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; }
timed() { local start=$SECONDS; "$@"; echo "($(( SECONDS - start )) s: $*)"; }
started=$SECONDS
# A failing stage ends the script: whatever still runs beside it goes too,
# rather than building on in a checkout that may be removed under it.
kill_tree() { local child; for child in $(pgrep -P "$1"); do kill_tree "$child"; done; kill "$1" 2>/dev/null || true; }
trap 'for job in $(jobs -p); do kill_tree "$job"; done' EXIT

timed bash "$root/scripts/build.sh"

# The clang build (sanitizers and fuzz targets) compiles at low priority
# while the normal suite runs: its end-to-end tests mostly wait on the game.
asan="$root/build-asan"
build_asan() {
  CC=clang CXX=clang++ cmake -S "$root" -B "$asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKNOTRUNNER_SANITIZE=ON \
    -DKNOTRUNNER_FUZZ=ON -DKNOTRUNNER_BENCH=OFF >/dev/null
  nice -n 19 cmake --build "$asan" -j "$(nproc)" >"$asan.log" 2>&1 || { tail -40 "$asan.log"; return 1; }
}
start_asan=$SECONDS
build_asan &
asan_pid=$!
(cd "$root/build" && timed xvfb ctest --output-on-failure -j 2 -LE 'soak|web')
wait "$asan_pid"
echo "($(( SECONDS - start_asan )) s: the sanitizer build, beside the normal suite)"

# The web build and its browser session, on their own so the desktop tests
# neither wait for them nor share the machine with a browser.
timed bash "$root/scripts/web.sh" build

# The soak (on the virtual clock, about one core) runs from here on beside the
# browser session, the sanitizer pass and the fuzzers, which leave a core
# idle now and then; its frame and heap figures are shown at the end.
soak_log="$root/build/soak.log"
(cd "$root/build" && timed ./tests/soak_test >"$soak_log" 2>&1) &
soak_pid=$!

bash "$root/scripts/setup.sh" "$root/scripts/web-test-packages.txt"
(cd "$root/build" && timed ctest --output-on-failure -L web)

# Leaks inside system libraries are suppressed; everything else fails the run.
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Every in-process test, and the paths only the real program reaches.
(cd "$asan" && timed xvfb ctest --output-on-failure -j 3 -L 'unit|hostile')

KNOTRUNNER_FUZZ_BUILD="$asan" timed bash "$root/scripts/fuzz.sh" 30
wait "$soak_pid" || { cat "$soak_log"; echo "the soak failed"; exit 1; }
grep -vE '^soak: frame ' "$soak_log" | tail -n 12
echo "(all stages: $(( SECONDS - started )) s)"
