#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time from its corpus
# in tests/fuzz/corpus/, two at a time. Any finding fails the run and leaves
# its input in BUILD/findings/. BUILD is build-fuzz/, or $KNOTRUNNER_FUZZ_BUILD
# when a clang build with the fuzz targets exists already (the test command's
# sanitizer build is one).
# Usage: scripts/fuzz.sh [seconds per target, default 60] [target ...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$root"/tests/fuzz/fuzz_*.cpp; do t="$(basename "$f" .cpp)"; targets+=("${t#fuzz_}"); done
fi
build="${KNOTRUNNER_FUZZ_BUILD:-$root/build-fuzz}"
if [ -z "${KNOTRUNNER_FUZZ_BUILD:-}" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKNOTRUNNER_FUZZ=ON \
    -DKNOTRUNNER_TESTS=OFF -DKNOTRUNNER_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target $(printf 'fuzz_%s ' "${targets[@]}") >/dev/null
mkdir -p "$build/findings"

# One target for its time; prints one line, fails on a finding.
fuzz_one() {
  local t="$1" work start runs
  work="$(mktemp -d)"
  cp -r "$root/tests/fuzz/corpus/$t/." "$work/"
  start=$(date +%s)
  # Dummy video and no sound device: the readers need no display.
  if ! SDL_VIDEODRIVER=dummy "$build/tests/fuzz/fuzz_$t" "$work" -max_total_time="$seconds" -timeout=10 \
      -close_fd_mask=2 -artifact_prefix="$build/findings/$t-" -print_final_stats=1 >"$build/fuzz_$t.log" 2>&1; then
    echo "fuzz_$t: FOUND A PROBLEM (see $build/fuzz_$t.log and $build/findings/)"
    tail -30 "$build/fuzz_$t.log"
    rm -rf "$work"
    return 1
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz_$t.log" | grep -o '[0-9]*$' || echo "?")
  echo "fuzz_$t: nothing found in $(( $(date +%s) - start )) s, $runs inputs"
  rm -rf "$work"
}

# Two at a time: each fuzzer is single-threaded.
failed=0
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge 2 ]; then wait -n || failed=1; running=$((running - 1)); fi
  fuzz_one "$t" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do wait -n || failed=1; running=$((running - 1)); done
exit "$failed"
