#!/usr/bin/env bash
# Instructions the game's main thread spends a frame, counted by callgrind, so the figure does
# not move with the load other programs put on the machine: the title menu standing idle, then a
# game with the cursor moving and pieces turning, in a 2x window on a 1920 x 1080 Xvfb. Counting
# starts once the intro is over (valgrind runs the game many times slower).
# Usage: bench/frame_instructions.sh [path-to-vireel]   (RUN_SECONDS=20 a scene)
# Prints instructions a frame for the whole pass and for its parts (inclusive of what they call).
set -u

REPO=$(cd "$(dirname "$0")/.." && pwd)
GAME=$(realpath "${1:-$REPO/build/vireel}")
RUN_SECONDS=${RUN_SECONDS:-20}
XVFB_SCREEN=1920x1080x24
export SDL_AUDIODRIVER=dummy
. "$REPO/tests/window_lib.sh"

command -v valgrind >/dev/null || fail "needs valgrind"
start_xvfb
make_scratch
OUT="$WORK/callgrind.out"
valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$OUT" "$GAME" --windowed --scale 2 \
  2>"$WORK/valgrind.log" &
GAME_PID=$!
wait_for_window
wait_until 300 in_title_menu || fail "the title menu never showed under valgrind"
callgrind_control -i on "$GAME_PID" >/dev/null
sleep "$RUN_SECONDS"
callgrind_control -d "$GAME_PID" >/dev/null  # part 1: the menu
press z
sleep 20  # the countdown, slowed down
callgrind_control -z "$GAME_PID" >/dev/null
for _ in $(seq $((RUN_SECONDS))); do press Right; press z; sleep 0.5; done
callgrind_control -d "$GAME_PID" >/dev/null  # part 2: the game
close_window "$WID"
wait_game_exit 120

for part in 1 2; do
[ $part = 1 ] && echo "-- the title menu" || echo "-- a game"
python3 "$REPO/bench/callgrind_costs.py" "$OUT.$part" game_pass game_pass i_process_messages i_clear_screen \
  title_screen live_game_frame update_sound_after_scene draw_frame_rate i_present
done
