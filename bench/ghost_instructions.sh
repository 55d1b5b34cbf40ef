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
  python3 - "$WORK/$bench.out" <<'PY'
import re, sys
names, calls, cost = {}, {}, {}
wanted = ["live_game_frame", "prepare_ghost_picture", "draw_ghost_panel", "settle_frame"]
target, expect_cost = None, False
for line in open(sys.argv[1], errors="replace"):
    m = re.match(r"c?fn=\((\d+)\)(?: (.*))?", line)
    if m:
        if m.group(2):
            names[m.group(1)] = m.group(2).split("(")[0].strip()
        if line.startswith("cfn="):
            target = names.get(m.group(1))
        continue
    if line.startswith("calls="):
        calls[target] = calls.get(target, 0) + int(line.split("=")[1].split()[0])
        expect_cost = True
        continue
    if expect_cost:
        parts = line.split()
        if len(parts) >= 2:
            cost[target] = cost.get(target, 0) + int(parts[1])
        expect_cost = False
frames = calls.get("live_game_frame", 0)
if not frames:
    sys.exit("no frame was counted")
print("live frames counted: %d" % frames)
for name in wanted:
    print("%-24s %12.0f instructions a frame" % (name, cost.get(name, 0) / frames))
PY
done
