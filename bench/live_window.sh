#!/usr/bin/env bash
# The live game in a real window under Xvfb on a 1920 x 1080 screen: its CPU share of one core and
# its peak memory in play, first in a 1x window, then in desktop full screen (the frame at 2x).
# Usage: bench/live_window.sh [path-to-vireel]   (default build/vireel; SAMPLE_SECONDS=10)
# Targets: under 3% of one core at 1x and under 12% in full screen at 60 frames per second,
# VmHWM under 80 MB. Xvfb has no GPU: both go through the software present path.
set -uo pipefail

REPO=$(cd "$(dirname "$0")/.." && pwd)
GAME=$(realpath "${1:-$REPO/build/vireel}")
SAMPLE_SECONDS=${SAMPLE_SECONDS:-10}
MEMORY_TARGET_KB=$((80 * 1024))
XVFB_SCREEN=1920x1080x24
. "$REPO/tests/window_lib.sh"

KEYS_PID=""
WM_PID=""
extra_cleanup() {
  [ -n "$KEYS_PID" ] && kill "$KEYS_PID" 2>/dev/null
  [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null
}

[ -x "$GAME" ] || fail "no game at $GAME (build it first)"
need_tools bench Xvfb xdotool openbox

start_xvfb
make_scratch
openbox >/dev/null 2>&1 &
WM_PID=$!

# The frame-rate text is red in a game: its box at 1x in a 640 x 480 window, or at 2x centred
# on the 1920 x 1080 screen.
in_game_at_1x() { in_game_scene; }
in_game_full_screen() { [ "$(count_color 1460 950 1600 984 FF0000)" -gt 0 ]; }

# Samples one game: $1 its name, $2 the CPU target in percent, $3 the in-game check, the rest the
# game's arguments. Starts a game from the menu, plays while sampling, then closes the window.
sample_play() {
  local name=$1 target=$2 in_game=$3
  shift 3
  launch_game "$@"
  sleep 6.5  # the title's intro
  press z
  sleep 3.5
  kill -0 "$GAME_PID" 2>/dev/null || fail "$name: the game ended before play began"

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

  local clock_ticks start_ticks start_ns end_ticks end_ns peak_kb elapsed_ms cpu_ms cpu_permille
  clock_ticks=$(getconf CLK_TCK)
  start_ticks=$(cpu_ticks "$GAME_PID")
  start_ns=$(date +%s%N)
  sleep "$SAMPLE_SECONDS"
  end_ticks=$(cpu_ticks "$GAME_PID")
  end_ns=$(date +%s%N)
  kill "$KEYS_PID" 2>/dev/null
  wait "$KEYS_PID" 2>/dev/null
  KEYS_PID=""
  kill -0 "$GAME_PID" 2>/dev/null || fail "$name: the game ended during the sample"
  "$in_game" || fail "$name: the sample was not taken in a game (the frame-rate text is not red)"
  peak_kb=$(awk '/^VmHWM:/ { print $2 }' "/proc/$GAME_PID/status")

  elapsed_ms=$(( (end_ns - start_ns) / 1000000 ))
  cpu_ms=$(( (end_ticks - start_ticks) * 1000 / clock_ticks ))
  cpu_permille=$(( cpu_ms * 1000 / elapsed_ms ))  # tenths of a percent of one core
  printf 'live window, %s: CPU %d.%d%% of one core over %d.%d s of play (target under %d%%)\n' "$name" \
    $((cpu_permille / 10)) $((cpu_permille % 10)) $((elapsed_ms / 1000)) $((elapsed_ms % 1000 / 100)) "$target"
  printf 'live window, %s: peak memory VmHWM %d kB = %d.%d MB (target under 80 MB)\n' "$name" \
    "$peak_kb" $((peak_kb / 1024)) $((peak_kb % 1024 * 10 / 1024))
  [ "$cpu_permille" -lt $((target * 10)) ] || echo "live window, $name: CPU over target" >&2
  [ "$peak_kb" -lt "$MEMORY_TARGET_KB" ] || echo "live window, $name: memory over target" >&2

  close_window "$WID"
  wait_game_exit 10
}

sample_play "1x window" 3 in_game_at_1x --windowed --scale 1
sample_play "full screen 1920x1080" 12 in_game_full_screen --fullscreen
# A figure over its target is reported above; the benchmarks after this one still run.
