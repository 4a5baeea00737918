#!/usr/bin/env bash
# frame_rate.sh - the real game's frame rate on every back end, timed from
# outside the program.
#
# Usage: bench/frame_rate.sh [build-dir] [seconds-per-phase]
# (ENGINES="OpenGL DX9" picks back ends; KEEP=1 keeps each run's folder, with
# its log and a screenshot taken as the motion phase ends.)
# For each back end ("OpenGL", "DX9", "DX7") it copies the game and a fresh
# data folder into a temporary folder, starts them on a private Xvfb with
# bench/present_timer.c preloaded (it times every present and counts the
# frame updates by their pacing sleeps), and drives them with real X input (xdotool): the title for the
# phase length, then a game waiting for its first direction, then the game in
# motion along a route that stays clear of the first level's blocks. It
# prints, per back end and phase: presents/s, updates/s, the interval between presents (median, p99), the time inside the
# present call (median, p90), the engine test's result from Debug.txt, the
# process's CPU use and its peak resident memory.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
phase=${2:-10}
game="$build/knotrunner"
[ -x "$game" ] || { echo "frame_rate.sh: no $game; build the knotrunner target first" >&2; exit 1; }
for tool in Xvfb xdotool cc python3; do
    command -v "$tool" >/dev/null || { echo "frame_rate.sh: needs $tool" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
game_pid=""
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    if [ -n "${KEEP:-}" ]; then echo "frame_rate.sh: runs kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

cc -O2 -shared -fPIC -o "$work/present_timer.so" "$here/present_timer.c" -ldl

n=90
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
export DISPLAY=":$n"

echo "frame_rate.sh: Xvfb on $DISPLAY, $(nproc) cores, load:$(uptime | sed 's/.*load average://')"

# Updates counted so far (the preloaded timer keeps the figure in a file).
updates() { tr -dc '0-9' <"$run/live" 2>/dev/null || echo 0; }
hold() { xdotool windowfocus --sync "$win" 2>/dev/null || true; xdotool keydown "$1"; sleep 0.1; xdotool keyup "$1"; }
# A phase mark: the time, and the CPU ticks so far of the game and of Xvfb
# (which puts every presented frame on its screen).
ticks() { local f; read -r -a f <"/proc/$1/stat"; echo $(( f[13] + f[14] )); }
mark() { echo "$1 $(date +%s%N) $(ticks "$game_pid") $(ticks "$xvfb_pid")" >>"$run/phases"; }
# The snake steps every 11 updates on Easy, the first step on the update
# after the first direction is seen; a turn seen between two steps takes
# effect at the next. Each turn is pressed at an absolute update count,
# half a step before its step, so either cell it may happen at is clear.
StepUpdates=11
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
press_at() { # update count, key; skipped once the phase is over
    while [ "$(updates)" -lt "$1" ]; do
        [ "$(now_ms)" -lt "$end" ] || return 0
        sleep 0.005
    done
    xdotool keydown "$2"; sleep 0.1; xdotool keyup "$2"
}
turn_at_step() { press_at $(( first + 2 + StepUpdates * ($1 - 2) + 5 )) "$2"; }

run_one() {
    local engine=$1
    run="$work/$engine"
    mkdir -p "$run"
    cp "$game" "$run/knotrunner"
    cp -r "$build/Files" "$run/Files"
    rm -f "$run"/Files/*.png "$run/Files/Debug.txt" "$run/Files/crash.dat"
    printf '[Graphics]\r\nFullscreen = False\r\nGFX Engine = %s\r\nWidth=800\r\nHeight=600\r\n' "$engine" \
        >"$run/Files/Setup.ini"
    (cd "$run" && PRESENT_TIMER_OUT="$run/events" PRESENT_TIMER_LIVE="$run/live" \
        LD_PRELOAD="$work/present_timer.so" exec ./knotrunner >"$run/out.txt" 2>&1) &
    game_pid=$!
    local log="$run/Files/Debug.txt"
    for _ in $(seq 1 900); do grep -q "Finished Loading" "$log" 2>/dev/null && break; sleep 0.1; done
    win=$(xdotool search --name Knotrunner | head -n 1)
    sleep 3 # the loading screen holds for 2.5 s, then the title slides in
    mark title; sleep "$phase"
    hold z; sleep 0.5
    mark waiting; sleep "$phase"
    mark motion
    local end=$(( $(date +%s%N) / 1000000 + phase * 1000 ))
    # Down column 16, left along row 21/22, up column 7/8, right along row 0/1,
    # down column 26/27: about 80 steps, 15 s at 60 updates a second.
    xdotool windowfocus --sync "$win" 2>/dev/null || true
    xdotool keydown Down
    first=$(updates)
    sleep 0.1; xdotool keyup Down
    turn_at_step 10 Left
    turn_at_step 19 Up
    turn_at_step 41 Right
    turn_at_step 60 Down
    while [ "$(now_ms)" -lt "$end" ]; do sleep 0.05; done
    mark end
    hold F11 # a screenshot of where the snake got to, for runs kept with KEEP=1
    sleep 1
    local stat status
    read -r -a stat <"/proc/$game_pid/stat"
    status=$(grep VmHWM "/proc/$game_pid/status" | tr -s ' ' | cut -d' ' -f2)
    echo "cpu_ticks ${stat[13]} ${stat[14]} $(getconf CLK_TCK)" >>"$run/phases"
    echo "peak_kb $status" >>"$run/phases"
    echo "hz $(getconf CLK_TCK)" >>"$run/phases"
    kill -TERM "$game_pid"
    wait "$game_pid" 2>/dev/null || true
    game_pid=""
    python3 - "$run" "$engine" <<'EOF'
import re, sys
run, engine = sys.argv[1], sys.argv[2]
marks, extra = {}, {}
for line in open(run + "/phases"):
    k, *v = line.split()
    if k in ("cpu_ticks", "peak_kb", "hz"): extra[k] = [int(x) for x in v]
    else: marks[k] = [int(x) for x in v]
events = [l.split() for l in open(run + "/events")]
log = open(run + "/Files/Debug.txt", errors="replace").read().replace("\r", "")
m = re.search(r"Main sprites : (\d+)", log)
result = f"result {int(m.group(1)) * 10 // 4}" if m else "no result"
if "Settings Overwritten" in log: result += ", lower limits forced (frame skipping on)"
fell = [l.strip() for l in log.split("\n") if "instead" in l]
def pct(xs, p):
    xs = sorted(xs)
    return xs[min(len(xs) - 1, int(p / 100 * len(xs)))] if xs else float("nan")
def median(xs): return pct(xs, 50)
print(f"{engine}: engine test {result}" + (f"; {fell[0]}" if fell else ""))
hz = extra["hz"][0]
for name, a, b in (("title", "title", "waiting"), ("waiting", "waiting", "motion"), ("motion", "motion", "end")):
    t0, t1 = marks[a][0], marks[b][0]
    secs = (t1 - t0) / 1e9
    game_cpu = (marks[b][1] - marks[a][1]) / hz / secs * 100
    x_cpu = (marks[b][2] - marks[a][2]) / hz / secs * 100
    p = [(int(s), int(e)) for k, s, e in events if k == "P" and t0 <= int(s) < t1]
    runs = sum(1 for k, s, e in events if k == "U" and t0 <= int(s) < t1)
    iv = [(p[i + 1][0] - p[i][0]) / 1e6 for i in range(len(p) - 1)]
    cost = [(e - st) / 1e6 for st, e in p]
    # The game-over screen holds its picture for 1.5 s: a present gap that
    # long in motion means the route crashed and the figures are not a game's.
    crash = [p[i + 1][0] for i in range(len(p) - 1) if p[i + 1][0] - p[i][0] > 1.2e9]
    if name == "motion" and crash:
        print(f"  (the snake crashed {(crash[0] - t0) / 1e9:.1f} s into the motion phase)")
    print(f"  {name:8s} {len(p) / secs:6.1f} presents/s {runs / secs:6.1f} updates/s"
          f"  interval median {median(iv):5.1f} p99 {pct(iv, 99):5.1f} ms"
          f"  present median {median(cost):5.2f} p90 {pct(cost, 90):5.2f} ms"
          f"  CPU game {game_cpu:3.0f}% Xvfb {x_cpu:3.0f}%"
          f" ({(game_cpu + x_cpu) * 10 / max(1, len(p) / secs):4.1f} ms per present)")
utime, stime, hz = extra["cpu_ticks"]
alive = (marks["end"][0] - min(int(e[1]) for e in events)) / 1e9
print(f"  process CPU {100 * (utime + stime) / hz / alive:.0f}% of one core over {alive:.0f} s, "
      f"peak RSS {extra['peak_kb'][0] / 1024:.0f} MB")
EOF
}

for engine in ${ENGINES:-OpenGL DX9 DX7}; do run_one "$engine"; done
echo "frame_rate.sh: load at the end:$(uptime | sed 's/.*load average://')"
