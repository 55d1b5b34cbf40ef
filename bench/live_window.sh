#!/usr/bin/env bash
# The live game in a real window under Xvfb: its CPU share of one core and its peak memory in play.
# Usage: bench/live_window.sh [path-to-vireel]   (default build/vireel; SAMPLE_SECONDS=10)
# Targets: under 10% of one core at 60 frames per second, VmHWM under 80 MB.
set -euo pipefail

REPO=$(cd "$(dirname "$0")/.." && pwd)
GAME=$(realpath "${1:-$REPO/build/vireel}")
SAMPLE_SECONDS=${SAMPLE_SECONDS:-10}
CPU_TARGET_PERCENT=10
MEMORY_TARGET_KB=$((80 * 1024))

XVFB_PID=""
GAME_PID=""
KEYS_PID=""
WORK=""
cleanup() {
  [ -n "$KEYS_PID" ] && kill "$KEYS_PID" 2>/dev/null
  [ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null && wait "$GAME_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  [ -n "$WORK" ] && rm -rf "$WORK"
  return 0
}
trap cleanup EXIT

fail() {
  echo "live_window: $*" >&2
  exit 1
}

[ -x "$GAME" ] || fail "no game at $GAME (build it first)"
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || fail "needs Xvfb and xdotool (make deps)"

# A private display on the first free number.
for n in $(seq 140 170); do
  [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do
    xdotool getmouselocation >/dev/null 2>&1 && break 2
    sleep 0.1
  done
  kill "$XVFB_PID" 2>/dev/null
  XVFB_PID=""
done
[ -n "$XVFB_PID" ] || fail "no Xvfb display could be started"

# The game in a scratch folder with the pictures beside it, so its files land there.
WORK=$(mktemp -d /tmp/vireel-live-XXXXXX)
ln -s "$REPO/Vireel_Data" "$WORK/Vireel_Data"
(cd "$WORK" && exec "$GAME") &
GAME_PID=$!

WID=""
for _ in $(seq 100); do
  WID=$(xdotool search --name '^Vireel$' 2>/dev/null | head -n 1 || true)
  [ -n "$WID" ] && break
  sleep 0.1
done
[ -n "$WID" ] || fail "the window never appeared"
xdotool windowfocus "$WID" 2>/dev/null || true

press() {
  xdotool keydown "$1"
  sleep 0.08
  xdotool keyup "$1"
  sleep 0.08
}

# The title intro lasts about 5.5 s; then Z on "Game Start", and the 3 s countdown.
sleep 6.5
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

# The frame-rate text, bottom right, is red only in a game, a playback or the pause.
in_game() {
  command -v xwd >/dev/null || return 0
  xwd -silent -id "$WID" | python3 -c '
import struct, sys
data = sys.stdin.buffer.read()
header = struct.unpack(">25I", data[:100])
size, bpp, line, colors, little = header[0], header[11], header[12], header[19], header[7] == 0
base = size + colors * 12
red = 0
for y in range(445, 462):
    for x in range(570, 640):
        at = base + y * line + x * (bpp // 8)
        red += int.from_bytes(data[at:at + 4], "little" if little else "big") & 0xFFFFFF == 0xFF0000
sys.exit(0 if red > 0 else 1)
'
}

ticks_now() {
  # utime and stime, fields 14 and 15 of /proc/PID/stat, after the command name in parentheses.
  local stat
  stat=$(cat "/proc/$GAME_PID/stat")
  stat=${stat##*) }
  set -- $stat
  echo $(( ${12} + ${13} ))
}

clock_ticks=$(getconf CLK_TCK)
start_ticks=$(ticks_now)
start_ns=$(date +%s%N)
sleep "$SAMPLE_SECONDS"
end_ticks=$(ticks_now)
end_ns=$(date +%s%N)
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended during the sample"
in_game || fail "the sample was not taken in a game (the frame-rate text is not red)"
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
