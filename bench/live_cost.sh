#!/usr/bin/env bash
# What the running game costs the whole machine, beside two peers from Debian (gweled,
# crack-attack) measured in the same run: CPU of the game (and of its main thread alone), of the
# sound server (PulseAudio on a null sink, as a desktop plays it) and of the X server (Xvfb,
# 1920 x 1080, with a window manager), as percent of one core, for each scene in turn.
# Usage: bench/live_cost.sh [path-to-vireel]   (default build/vireel; SAMPLE_SECONDS=8, REPEAT=3)
# Each figure is the median of REPEAT samples. Targets: the game with sound on under 4% in all
# (its main thread under 2%); muted or hidden under 2% in all; peak memory under 35 MB.
set -uo pipefail

REPO=$(cd "$(dirname "$0")/.." && pwd)
GAME=$(realpath "${1:-$REPO/build/vireel}")
SAMPLE_SECONDS=${SAMPLE_SECONDS:-8}
REPEAT=${REPEAT:-3}
XVFB_SCREEN=1920x1080x24
REPLAY="$REPO/tests/golden/boost_game.replay"
. "$REPO/tests/window_lib.sh"

WM_PID=""
KEYS_PID=""
PEER_PID=""
extra_cleanup() {
  for pid in "$KEYS_PID" "$PEER_PID" "$WM_PID"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
  done
}

[ -x "$GAME" ] || fail "no game at $GAME (build it first)"
need_tools bench Xvfb xdotool openbox pulseaudio

start_xvfb
make_scratch
openbox >/dev/null 2>&1 &
WM_PID=$!

start_pulse

thread_ticks() { cpu_ticks "$1/task/$2"; }
ticks_of() {  # a pid, or pid/task/tid for one thread
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || { echo 0; return; }
  stat=${stat##*) }
  set -- $stat
  echo $(( ${12} + ${13} ))
}

# One sample of the process $1 (its main thread too) with the servers: prints
# "game main sound x total" in tenths of a percent of one core.
sample_once() {
  local pid=$1 t0 m0 p0 x0 t1 m1 p1 x1 ns0 ns1 ms hz
  hz=$(getconf CLK_TCK)
  t0=$(ticks_of "$pid"); m0=$(ticks_of "$pid/task/$pid"); p0=$(ticks_of "$PULSE_PID"); x0=$(ticks_of "$XVFB_PID")
  ns0=$(date +%s%N)
  sleep "$SAMPLE_SECONDS"
  t1=$(ticks_of "$pid"); m1=$(ticks_of "$pid/task/$pid"); p1=$(ticks_of "$PULSE_PID"); x1=$(ticks_of "$XVFB_PID")
  ns1=$(date +%s%N)
  ms=$(( (ns1 - ns0) / 1000000 ))
  permille() { echo $(( $1 * 1000 * 1000 / hz / ms )); }
  local g m p x
  g=$(permille $((t1 - t0))); m=$(permille $((m1 - m0))); p=$(permille $((p1 - p0))); x=$(permille $((x1 - x0)))
  echo "$g $m $p $x $((g + p + x))"
}

# The median of the samples on standard input, column by column, as a table row named $1.
median_row() {
  python3 -c '
import sys, statistics
rows = [list(map(int, l.split())) for l in sys.stdin if l.strip()]
med = [statistics.median(c) / 10 for c in zip(*rows)]
name = sys.argv[1]
print("%-30s %6.1f %6.1f %6.1f %6.1f %7.1f" % (name, *med))' "$1"
}

# The median of REPEAT samples of the process $1 as it runs on, as a table row named $2.
sample_row() {
  local pid=$1 name=$2 rows=()
  for _ in $(seq "$REPEAT"); do rows+=("$(sample_once "$pid")"); done
  printf '%s\n' "${rows[@]}" | median_row "$name"
}

game_rss_mb() { awk '/^VmHWM:/ { printf "%.1f", $2 / 1024 }' "/proc/$GAME_PID/status"; }

# A player at work: the cursor wanders and pieces turn twice a second.
play_keys() {
  ( while true; do for key in Right z Down x Left z Up z; do press "$key"; sleep 0.34; done; done ) &
  KEYS_PID=$!
}
stop_keys() { [ -n "$KEYS_PID" ] && kill "$KEYS_PID" 2>/dev/null; wait "$KEYS_PID" 2>/dev/null; KEYS_PID=""; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; $SAMPLE_SECONDS s samples, median of $REPEAT"
printf '%-30s %6s %6s %6s %6s %7s\n' "% of one core" game main sound X "in all"

# --- Vireel, in its default window, then in full screen ---
launch_game
sleep 7  # the title's intro
wait_until 10 in_title_menu || fail "the title menu never showed"
sample_row "$GAME_PID" "vireel title menu"
press z
sleep 4  # the countdown
play_keys
sample_row "$GAME_PID" "vireel game"
stop_keys
press m
sleep 0.5
play_keys
sample_row "$GAME_PID" "vireel game, muted"
stop_keys
press m
xdotool windowminimize "$WID"
sleep 0.5
sample_row "$GAME_PID" "vireel game, minimised"
xdotool windowactivate "$WID" 2>/dev/null
peak=$(game_rss_mb)
close_window "$WID"
wait_game_exit 10

launch_game --fullscreen
sleep 7
press z
sleep 4
play_keys
sample_row "$GAME_PID" "vireel game, full screen"
stop_keys
close_window "$WID"
wait_game_exit 10

# A playback at 16x lasts about nine seconds after its countdown, so each sample has one of its own.
playback_rows=()
for _ in $(seq "$REPEAT"); do
  launch_game "$REPLAY"
  sleep 5  # its countdown
  xdotool keydown shift keydown Right
  playback_rows+=("$(sample_once "$GAME_PID")")
  xdotool keyup Right keyup shift
  p2=$(game_rss_mb)
  close_window "$WID"
  wait_game_exit 10
done
printf '%s\n' "${playback_rows[@]}" | median_row "vireel playback at 16x"
echo "vireel peak memory (VmHWM): $peak MB in a window, $p2 MB in a playback (target under 35 MB)"

# --- The peers, each on the screen it opens with ---
peer() {
  local name=$1
  shift
  "$@" >/dev/null 2>&1 &
  PEER_PID=$!
  sleep 6
  if kill -0 "$PEER_PID" 2>/dev/null; then
    sample_row "$PEER_PID" "$name"
  else
    echo "$name: did not start"
  fi
  kill "$PEER_PID" 2>/dev/null
  wait "$PEER_PID" 2>/dev/null
  PEER_PID=""
}
[ -x /usr/games/gweled ] && peer "gweled (its board)" /usr/games/gweled
[ -x /usr/games/crack-attack ] && peer "crack-attack --solo (a game)" /usr/games/crack-attack --solo
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
