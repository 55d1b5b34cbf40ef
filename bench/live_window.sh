#!/usr/bin/env bash
# The live game in a real window under Xvfb: its CPU share of one core and its peak memory in play.
# Usage: bench/live_window.sh [path-to-vireel]   (default build/vireel; SAMPLE_SECONDS=10)
# Targets: under 10% of one core at 60 frames per second, VmHWM under 80 MB.
set -uo pipefail

REPO=$(cd "$(dirname "$0")/.." && pwd)
GAME=$(realpath "${1:-$REPO/build/vireel}")
SAMPLE_SECONDS=${SAMPLE_SECONDS:-10}
CPU_TARGET_PERCENT=10
MEMORY_TARGET_KB=$((80 * 1024))
. "$REPO/tests/window_lib.sh"

KEYS_PID=""
extra_cleanup() { [ -n "$KEYS_PID" ] && kill "$KEYS_PID" 2>/dev/null; }

[ -x "$GAME" ] || fail "no game at $GAME (build it first)"
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || fail "needs Xvfb and xdotool (make deps)"

start_xvfb
make_scratch
launch_game

wait_until 20 in_title_menu || fail "the title menu never showed"
press z
sleep 3.5
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended before play began"

# A player at work: the cursor wanders and pieces turn twice a second while the samples run.
(
  while true; do
    for key in Right z Down x Left z Up z; do
      press "$key"
      sleep 0.34
    done
  done
) &
KEYS_PID=$!

clock_ticks=$(getconf CLK_TCK)
start_ticks=$(cpu_ticks "$GAME_PID")
start_ns=$(date +%s%N)
sleep "$SAMPLE_SECONDS"
end_ticks=$(cpu_ticks "$GAME_PID")
end_ns=$(date +%s%N)
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended during the sample"
in_game_scene || fail "the sample was not taken in a game (the frame-rate text is not red)"
peak_kb=$(awk '/^VmHWM:/ { print $2 }' "/proc/$GAME_PID/status")

elapsed_ms=$(( (end_ns - start_ns) / 1000000 ))
cpu_ms=$(( (end_ticks - start_ticks) * 1000 / clock_ticks ))
# Tenths of a percent of one core.
cpu_permille=$(( cpu_ms * 1000 / elapsed_ms ))
printf 'live window: CPU %d.%d%% of one core over %d.%d s of play (target under %d%%)\n' \
  $((cpu_permille / 10)) $((cpu_permille % 10)) $((elapsed_ms / 1000)) $((elapsed_ms % 1000 / 100)) "$CPU_TARGET_PERCENT"
printf 'live window: peak memory VmHWM %d kB = %d.%d MB (target under 80 MB)\n' \
  "$peak_kb" $((peak_kb / 1024)) $((peak_kb % 1024 * 10 / 1024))

status=0
[ "$cpu_permille" -lt $((CPU_TARGET_PERCENT * 10)) ] || { echo "live window: CPU over target" >&2; status=1; }
[ "$peak_kb" -lt "$MEMORY_TARGET_KB" ] || { echo "live window: memory over target" >&2; status=1; }
exit "$status"
