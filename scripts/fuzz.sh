#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs each for a bounded
# time from its corpus in tests/fuzz/corpus/. Any finding fails the run and
# leaves its input in build-fuzz/findings/.
# Usage: scripts/fuzz.sh [seconds per target, default 60] [target ...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$root"/tests/fuzz/fuzz_*.cpp; do t="$(basename "$f" .cpp)"; targets+=("${t#fuzz_}"); done
fi
build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKNOTRUNNER_FUZZ=ON \
  -DKNOTRUNNER_TESTS=OFF -DKNOTRUNNER_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target $(printf 'fuzz_%s ' "${targets[@]}") >/dev/null
mkdir -p "$build/findings"
for t in "${targets[@]}"; do
  work="$(mktemp -d)"
  cp -r "$root/tests/fuzz/corpus/$t/." "$work/"
  start=$(date +%s)
  # Dummy video and no sound device: the readers need no display.
  SDL_VIDEODRIVER=dummy "$build/tests/fuzz/fuzz_$t" "$work" -max_total_time="$seconds" -timeout=10 -close_fd_mask=2 \
    -artifact_prefix="$build/findings/$t-" -print_final_stats=1 >"$build/fuzz_$t.log" 2>&1 || {
      echo "fuzz_$t: FOUND A PROBLEM (see $build/fuzz_$t.log and $build/findings/)"; tail -30 "$build/fuzz_$t.log"; exit 1; }
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz_$t.log" | grep -o '[0-9]*$' || echo "?")
  echo "fuzz_$t: nothing found in $(( $(date +%s) - start )) s, $runs inputs"
  rm -rf "$work"
done
