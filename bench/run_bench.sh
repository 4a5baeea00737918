#!/bin/sh
# run_bench.sh - runs sprite_bench against the build's own icon sheet.
#
# Usage: bench/run_bench.sh [build-dir] [sprite_bench options...]
# The build dir defaults to ./build beside this repository's top folder. With
# no DISPLAY it starts a private Xvfb on the first free display from :90 and
# stops that server again however the run ends. The benchmark's own exit
# status is passed on (0 unless it could not start).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../build"}
[ $# -gt 0 ] && shift
bench="$build/bench/sprite_bench"
icons="$build/Files/Common/icons.png"
if [ ! -x "$bench" ]; then
    echo "run_bench.sh: no $bench; build the sprite_bench target first" >&2
    exit 1
fi

xvfb_pid=""
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ -z "${DISPLAY:-}" ]; then
    # The display number goes on Xvfb's command line, where the benchmark
    # looks for it to count the server's work on our frames as its own.
    n=90
    while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    tries=0
    until [ -e "/tmp/.X11-unix/X$n" ]; do
        tries=$((tries + 1))
        if [ $tries -gt 100 ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
            echo "run_bench.sh: Xvfb did not start on :$n" >&2
            exit 1
        fi
        sleep 0.1
    done
    DISPLAY=":$n"
    export DISPLAY
    echo "run_bench.sh: Xvfb on $DISPLAY"
fi

status=0
"$bench" "$icons" "$@" || status=$?
exit $status
