#!/usr/bin/env bash
# Instructions the game's main thread spends a frame, counted by callgrind, so the figure does
# not move with the load other programs put on the machine: the title menu standing idle, then a
# game with the cursor moving and pieces turning, in a 2x window on a 1920 x 1080 Xvfb. Counting
# starts once the intro is over (valgrind runs the game many times slower). Then the replay
# theatre at 1x, 4x and 16x headless (bench/playback_frame_bench: the rule frames, the drawing,
# the painting and the rectangles a 2x window is sent), painted the quick way and the plain way it
# replaced, with the baseline loops and with AVX2. Beside each figure its floor: a pass presenting
# a blank 640 x 480 frame with nothing drawn, in the same 2x window (bench/present_floor) and
# headless (the theatre's benchmark at speed 0).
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

# The floor in the same window: passes of messages, a blank frame cleared and presented.
FLOOR="$(dirname "$GAME")/bench/present_floor"
FLOOR_PASSES=600
floor_line="floor: $FLOOR not built (cmake -DVIREEL_BENCH=ON)"
if [ -x "$FLOOR" ]; then
  valgrind --tool=callgrind --toggle-collect='*blank_pass*' --callgrind-out-file="$WORK/floor.out" \
    "$FLOOR" --passes "$FLOOR_PASSES" 2>"$WORK/floor.log"
  floor_total=$(awk '/^(summary|totals):/ {print $2; exit}' "$WORK/floor.out")
  floor_line=$(printf '%-26s %12d instructions a frame' "floor: a blank frame" $((floor_total / FLOOR_PASSES)))
fi

for part in 1 2; do
[ $part = 1 ] && echo "-- the title menu" || echo "-- a game"
python3 "$REPO/bench/callgrind_costs.py" "$OUT.$part" game_pass game_pass i_process_messages i_clear_screen \
  title_screen live_game_frame update_sound_after_scene draw_frame_rate i_present
echo "$floor_line (bench/present_floor: messages, clear, present)"
done

# The theatre, headless: its benchmark runs a fixed number of passes, each counted alone.
THEATRE_BENCH="$(dirname "$GAME")/bench/playback_frame_bench"
if [ ! -x "$THEATRE_BENCH" ]; then
  echo "-- the theatre: $THEATRE_BENCH not built (cmake -DVIREEL_BENCH=ON)"
  exit 0
fi
echo "-- the theatre, instructions a pass (240 passes from the start of tests/golden/boost_game.replay;"
echo "   floor: a blank frame cleared and sent, nothing drawn)"
printf '%-6s %14s %14s %14s\n' speed "plain way" "quick" "quick, AVX2"
for speed in 0 1 4 16; do
  line=$(printf '%-6s' "${speed}x")
  [ "$speed" = 0 ] && line=$(printf '%-6s' floor)
  for args in "plain:1/level:0" "plain:0/level:0" "plain:0/level:1"; do
    valgrind --tool=callgrind --toggle-collect='*theatre_pass*' --callgrind-out-file="$WORK/theatre.out" \
      "$THEATRE_BENCH" --benchmark_filter="speed:$speed/$args/" >"$WORK/theatre.log" 2>&1
    if grep -q "no AVX2" "$WORK/theatre.log"; then
      line="$line $(printf '%14s' 'no AVX2')"
      continue
    fi
    total=$(awk '/^(summary|totals):/ {print $2; exit}' "$WORK/theatre.out")
    line="$line $(printf '%14d' $((total / 240)))"
  done
  echo "$line"
done
