#!/usr/bin/env bash
# Instructions a live frame costs with and without a ghost beside it, counted by callgrind on
# race_bench (headless, the golden BOOST game's ghost, nobody pressing a key), so the figure does
# not move with the machine's load. Prints instructions a frame for the frame and its parts
# (inclusive of what they call); "settle_frame" is the renderer painting the frame's calls.
# Usage: bench/ghost_instructions.sh [build-folder]   (MIN_SECONDS=4 of each, under valgrind)
set -eu

REPO=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(realpath "${1:-$REPO/build}")
command -v valgrind >/dev/null || { echo "needs valgrind" >&2; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

for bench in LiveFrame RaceFrame; do
  echo "-- $bench"
  valgrind --tool=callgrind --callgrind-out-file="$WORK/$bench.out" "$BUILD/bench/race_bench" \
    --benchmark_filter="^BM_$bench\$" --benchmark_min_time=${MIN_SECONDS:-4} >/dev/null 2>"$WORK/valgrind.log"
  python3 "$REPO/bench/callgrind_costs.py" "$WORK/$bench.out" live_game_frame live_game_frame \
    prepare_ghost_picture draw_ghost_panel settle_frame
done
