#!/usr/bin/env bash
# Start-up time and peak memory of the real program, measured from outside under Xvfb: the time
# until its window is mapped, until the first frame shows in it, and its peak resident memory.
# Usage: bash bench/startup_window.sh [path-to-vireel [repo-dir [runs]]]
set -u

REPO=$(realpath "${2:-$(dirname "$0")/..}")
vireel=$(realpath "${1:-$REPO/build/vireel}")
runs=${3:-20}
. "$REPO/tests/window_lib.sh"

start_xvfb
make_scratch

echo "run  window-mapped-ms  first-frame-ms  peak-rss-MB  exit"
results=()
for run in $(seq "$runs"); do
    line=$(python3 "$REPO/bench/startup_measure.py" "$vireel" 2) || { echo "run $run failed"; exit 1; }
    results+=("$line")
    echo "$run    $line"
done
printf '%s\n' "${results[@]}" | sort -n -k2 | awk '{ a[NR] = $2; m[NR] = $1; r[NR] = $3 }
    END { i = int((NR + 1) / 2); printf "median first frame %.1f ms (window mapped %.1f ms)\n", a[i], m[i] }'
printf '%s\n' "${results[@]}" | sort -n -k3 | tail -1 | awk '{ printf "largest peak RSS %.1f MB\n", $3 }'
