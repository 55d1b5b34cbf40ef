#!/usr/bin/env bash
# What the running game costs the whole machine, beside two peers from Debian (gweled,
# crack-attack) measured in the same run: CPU of the game (and of its main thread alone), of the
# sound server (PulseAudio on a null sink, as a desktop plays it, or PipeWire with
# SOUND_SERVER=pipewire: bench/sound_server_lib.sh) and of the X server (Xvfb, 1920 x 1080, with a
# window manager), as percent of one core, for each scene in a run of its own, from the
# nanoseconds each thread ran (schedstat); beside them how often a second the sound server and
# the game's audio thread were switched to. First the floor, a bare libpulse stream
# (bench/pulse_floor) with the game's sizes and with FLOOR's (the cheapest bench/pulse_floor.sh
# found within the latency limit), whose sound column is the least a stream costs the server.
# Usage: bench/live_cost.sh [path-to-vireel]   (default build/vireel; SAMPLE_SECONDS=8, REPEAT=5,
# FLOOR="46 2 adjust")
# Each figure is min/median/max of REPEAT samples. Targets: every scene under 1.2% in all with
# sound on, the main thread under 0.8%, the sound column within 10% of the floor's; peak memory
# under 35 MB.
set -uo pipefail

REPO=$(cd "$(dirname "$0")/.." && pwd)
GAME=$(realpath "${1:-$REPO/build/vireel}")
SAMPLE_SECONDS=${SAMPLE_SECONDS:-8}
REPEAT=${REPEAT:-5}
FLOOR=${FLOOR:-46 2 adjust}
XVFB_SCREEN=1920x1080x24
REPLAY="$REPO/tests/golden/boost_game.replay"
. "$REPO/tests/window_lib.sh"
. "$REPO/bench/sound_server_lib.sh"

WM_PID=""
KEYS_PID=""
PEER_PID=""
extra_cleanup() {
  for pid in "$KEYS_PID" "$PEER_PID" "$WM_PID"; do
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
  done
  stop_sound_server
}

[ -x "$GAME" ] || fail "no game at $GAME (build it first)"
need_tools bench Xvfb xdotool openbox pactl

start_xvfb
make_scratch
openbox >/dev/null 2>&1 &
WM_PID=$!

start_sound_server

# Nanoseconds on a processor of every thread of process $1, or of thread $1/task/$2 alone, from
# schedstat (a thread gone before the read is not counted: each scene keeps its threads).
process_ns() { threads_ns_switches "$1" | cut -d' ' -f1; }
thread_ns() { awk '{ print $1 }' "/proc/$1/task/$2/schedstat" 2>/dev/null || echo 0; }
# Times switched to of the thread of process $1 that plays its sound (SDL's audio thread, or a
# bare client's only one), from schedstat.
audio_switches() {
  local task
  for task in /proc/"$1"/task/*; do
    case "$(cat "$task/comm" 2>/dev/null)" in SDLAudio* | pulse_floor) awk '{ print $3 }' "$task/schedstat"; return ;; esac
  done
  echo 0
}

# One sample of the process $1 (its main thread too) with the servers: prints
# "game main sound x total" in hundredths of a percent of one core, then the sound server's and
# the audio thread's switches in hundredths a second.
sample_once() {
  local pid=$1 g0 m0 p0 s0 a0 x0 g1 m1 p1 s1 a1 x1 w0 w1
  g0=$(process_ns "$pid"); m0=$(thread_ns "$pid" "$pid"); read -r p0 s0 < <(server_ns_switches); a0=$(audio_switches "$pid"); x0=$(process_ns "$XVFB_PID")
  w0=$(date +%s%N)
  sleep "$SAMPLE_SECONDS"
  g1=$(process_ns "$pid"); m1=$(thread_ns "$pid" "$pid"); read -r p1 s1 < <(server_ns_switches); a1=$(audio_switches "$pid"); x1=$(process_ns "$XVFB_PID")
  w1=$(date +%s%N)
  share() { echo $(( $1 * 10000 / (w1 - w0) )); }
  rate() { echo $(( $1 * 100000000000 / (w1 - w0) )); }
  local g m p x
  g=$(share $((g1 - g0))); m=$(share $((m1 - m0))); p=$(share $((p1 - p0))); x=$(share $((x1 - x0)))
  echo "$g $m $p $x $((g + p + x)) $(rate $((s1 - s0))) $(rate $((a1 - a0)))"
}

# The samples on standard input, column by column, as a table row named $1: min/median/max.
median_row() {
  python3 -c '
import sys, statistics
rows = [list(map(int, l.split())) for l in sys.stdin if l.strip()]
cells = []
for c in zip(*rows):
    lo, med, hi = min(c) / 100, statistics.median(c) / 100, max(c) / 100
    cells.append("%.2f/%.2f/%.2f" % (lo, med, hi) if len(c) > 1 else "%.2f" % med)
# the two rates in whole switches a second
cells[5:] = ["/".join("%.0f" % float(v) for v in cell.split("/")) for cell in cells[5:]]
print("%-34s %16s %16s %16s %16s %16s %14s %14s" % (sys.argv[1], *cells))' "$1"
}

# REPEAT samples of the process $1 as it runs on, as a table row named $2.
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

# A game of 60 seconds holds about seven samples after its countdown: more would measure the
# result; a playback at 16x lasts about nine seconds after its countdown, one sample each.
[ $((REPEAT * SAMPLE_SECONDS)) -le 52 ] || fail "REPEAT x SAMPLE_SECONDS must stay within a game (52 s at most)"
[ "$SAMPLE_SECONDS" -le 8 ] || fail "SAMPLE_SECONDS must stay within a playback at 16x (8 s at most)"

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; $SOUND_SERVER; $SAMPLE_SECONDS s samples, min/median/max of $REPEAT"
echo "(a shared machine's figures are noisy: compare rows of one run; switches a second are steadier than CPU)"
printf '%-34s %16s %16s %16s %16s %16s %14s %14s\n' "% of one core" game main sound X "in all" "sound wakes/s" "audio wakes/s"

# --- The floor: a bare libpulse stream, nothing drawn, with the game's sizes and with FLOOR's ---
FLOOR_PROGRAM="$(dirname "$GAME")/bench/pulse_floor"
floor_row() {
  local name=$1
  shift
  "$FLOOR_PROGRAM" "$@" &
  PEER_PID=$!
  sleep 2
  sample_row "$PEER_PID" "$name"
  kill "$PEER_PID" 2>/dev/null
  wait "$PEER_PID" 2>/dev/null
  PEER_PID=""
}
if [ -x "$FLOOR_PROGRAM" ]; then
  floor_row "floor: the game's sizes"
  # shellcheck disable=SC2086
  floor_row "floor: $FLOOR ms" $FLOOR
else
  echo "floor: $FLOOR_PROGRAM not built (cmake -DVIREEL_BENCH=ON)"
fi
# The frame loop's floor: a blank frame presented 60 times a second in a 2x window, no sound.
if [ -x "$(dirname "$GAME")/bench/present_floor" ]; then
  "$(dirname "$GAME")/bench/present_floor" &
  PEER_PID=$!
  sleep 2
  sample_row "$PEER_PID" "floor: bench/present_floor (main)"
  kill "$PEER_PID" 2>/dev/null
  wait "$PEER_PID" 2>/dev/null
  PEER_PID=""
fi

# --- Vireel: each scene in a run of its own, so every sample stays inside it ---
# Starts the game ($@ its options) and a game in it, past the countdown.
start_game() {
  launch_game "$@"
  sleep 7  # the title's intro
  # (the menu is looked for in a window; in full screen the intro's time is enough)
  [ $# -gt 0 ] || wait_until 10 in_title_menu || fail "the title menu never showed"
  press z
  sleep 4  # the countdown
}
end_game() {
  stop_keys
  close_window "$WID"
  wait_game_exit 10
}

launch_game
sleep 7
wait_until 10 in_title_menu || fail "the title menu never showed"
sample_row "$GAME_PID" "vireel title menu"
end_game

start_game
play_keys
sample_row "$GAME_PID" "vireel game"
peak=$(game_rss_mb)
end_game

start_game
press m
sleep 0.5
play_keys
sample_row "$GAME_PID" "vireel game, muted"
press m  # the game keeps the mute for its next start
sleep 0.5
end_game

start_game
xdotool windowminimize "$WID"
sleep 0.5
sample_row "$GAME_PID" "vireel game, minimised"
xdotool windowactivate "$WID" 2>/dev/null
end_game

start_game --fullscreen
play_keys
sample_row "$GAME_PID" "vireel game, full screen"
end_game

# A playback: each sample has one of its own (at 16x one lasts about nine seconds after its
# countdown); $1 the keys held, $2 the row's name.
playback_row() {
  local keys=$1 name=$2 rows=()
  for _ in $(seq "$REPEAT"); do
    launch_game "$REPLAY"
    sleep 5  # its countdown
    for key in $keys; do xdotool keydown "$key"; done
    rows+=("$(sample_once "$GAME_PID")")
    for key in $keys; do xdotool keyup "$key"; done
    p2=$(game_rss_mb)
    close_window "$WID"
    wait_game_exit 10
  done
  printf '%s\n' "${rows[@]}" | median_row "$name"
}
playback_row "" "vireel playback at 1x (BOOST in it)"
playback_row "Right" "vireel playback at 4x"
playback_row "shift Right" "vireel playback at 16x"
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
# The floor once more: the machine's load drifts in a run, and with it what a wake-up costs.
[ -x "$FLOOR_PROGRAM" ] && floor_row "floor again: the game's sizes"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
