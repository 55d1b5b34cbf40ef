#!/usr/bin/env bash
# The floor of what one stream costs the sound server: bench/pulse_floor played with a sweep of
# buffer and request sizes, with and without ADJUST_LATENCY, on a null sink of a PulseAudio
# server of the script's own; for each the server's CPU (% of one core, from schedstat), its
# wake-ups a second, the sink's latency and the stream's (its buffer and the sink's, from pactl),
# then the cheapest stream whose latency stays within the limit, measured again in ROUNDS rounds.
# Usage: bench/pulse_floor.sh [path-to-pulse_floor]   (default build/bench/pulse_floor)
#   BUFFERS="30 34 38 42 46" REQUESTS="2 4 6 8 10 12" LIMIT_MS=43 SAMPLE_SECONDS=3 ROUNDS=3 FINALISTS=5
# The limit is what a turn may take after its frame (bench/sound_latency.sh: a frame and 43 ms).
# The machine may be shared: every figure is noisy, so the finalists are measured side by side,
# interleaved, and printed as min/median/max.
set -uo pipefail

REPO=$(cd "$(dirname "$0")/.." && pwd)
FLOOR=$(realpath "${1:-$REPO/build/bench/pulse_floor}")
BUFFERS=${BUFFERS:-30 34 38 42 46}
REQUESTS=${REQUESTS:-2 4 6 8 10 12}
LIMIT_MS=${LIMIT_MS:-43}
SAMPLE_SECONDS=${SAMPLE_SECONDS:-3}
ROUNDS=${ROUNDS:-3}
FINALISTS=${FINALISTS:-5}
. "$REPO/tests/window_lib.sh"
. "$REPO/bench/sound_server_lib.sh"

STREAM_PID=""
extra_cleanup() {
  [ -n "$STREAM_PID" ] && kill "$STREAM_PID" 2>/dev/null
  stop_sound_server
}

[ -x "$FLOOR" ] || fail "no $FLOOR (cmake -DVIREEL_BENCH=ON, then build pulse_floor)"
need_tools bench pulseaudio pactl
# pipewire-pulse gives every stream's latency as 0, so the limit could not be applied there.
[ "$SOUND_SERVER" = pulseaudio ] || fail "the sweep needs PulseAudio: PipeWire's server reports no stream latency"
make_scratch
start_sound_server

# Plays the stream "$1" ("buffer request [adjust]") for a sample: prints
# "server_hundredths wakeups_per_second sink_configured_ms stream_latency_ms".
measure_stream() {
  local n0 n1 w0 w1 t0 t1 latencies
  # shellcheck disable=SC2086
  "$FLOOR" $1 &
  STREAM_PID=$!
  sleep 1  # connected, and the sink settled on its latency
  read -r n0 w0 < <(server_ns_switches)
  t0=$(date +%s%N)
  sleep "$SAMPLE_SECONDS"
  read -r n1 w1 < <(server_ns_switches)
  t1=$(date +%s%N)
  latencies=$(stream_latencies_ms)
  kill "$STREAM_PID" 2>/dev/null
  wait "$STREAM_PID" 2>/dev/null
  STREAM_PID=""
  echo "$(( (n1 - n0) * 10000 / (t1 - t0) )) $(( (w1 - w0) * 1000000000 / (t1 - t0) )) $latencies"
}

streams=()
for buffer in $BUFFERS; do
  for request in $REQUESTS; do
    # A request of half the buffer or more leaves the server nothing to play while it waits.
    [ $((request * 2)) -lt "$buffer" ] || continue
    streams+=("$buffer $request" "$buffer $request adjust")
  done
done

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; $SOUND_SERVER; ${SAMPLE_SECONDS} s samples; limit ${LIMIT_MS} ms"
row_format='%-22s %12s %14s %12s %14s  %s\n'
printf "$row_format" "buffer request (ms)" "server %" "wake-ups/s" "sink ms" "stream ms" ""
declare -A cost wake_ups
for stream in "${streams[@]}"; do
  read -r share wakes sink total < <(measure_stream "$stream")
  within=$(awk -v t="$total" -v l="$LIMIT_MS" 'BEGIN { print (t <= l) ? "within" : "over" }')
  printf "$row_format" "$stream" "$(awk -v s="$share" 'BEGIN { printf "%.2f", s / 100 }')" "$wakes" "$sink" "$total" "$within"
  [ "$within" = within ] && cost["$stream"]=$share && wake_ups["$stream"]=$wakes
done
[ ${#cost[@]} -gt 0 ] || fail "no stream kept within ${LIMIT_MS} ms"

# The cheapest of the sweep by its CPU and by its wake-ups (steadier than a single CPU sample on a
# busy machine), measured again side by side, a round at a time.
cheapest() {
  local -n figures=$1
  for s in "${!figures[@]}"; do echo "${figures[$s]} $s"; done | sort -n | head -n "$FINALISTS" | cut -d' ' -f2-
}
mapfile -t finalists < <({ cheapest cost; cheapest wake_ups; } | awk '!seen[$0]++')
declare -A samples
for _ in $(seq "$ROUNDS"); do
  for stream in "${finalists[@]}"; do
    read -r share wakes _ total < <(measure_stream "$stream")
    samples["$stream"]+="$share $wakes $total"$'\n'
  done
done
echo "the ${#finalists[@]} cheapest within ${LIMIT_MS} ms, min/median/max of $ROUNDS rounds, cheapest median first:"
printf "$row_format" "buffer request (ms)" "server %" "wake-ups/s" "" "stream ms" ""
for stream in "${finalists[@]}"; do
  printf '%s' "${samples[$stream]}" | python3 -c '
import sys, statistics
rows = [list(map(float, l.split())) for l in sys.stdin if l.strip()]
share, wakes, total = zip(*rows)
span = lambda c, scale, fmt: "/".join(fmt % (v / scale) for v in (min(c), statistics.median(c), max(c)))
print("%d\t%-22s %12s %14s %12s %14s" % (statistics.median(share), sys.argv[1], span(share, 100, "%.2f"),
                                        span(wakes, 1, "%.0f"), "", span(total, 1, "%.0f")))' "$stream"
done | sort -n | cut -f2 | tee "$WORK/finals"
echo "floor: $(head -n 1 "$WORK/finals" | awk '{ print $1, $2, ($3 == "adjust") ? "adjust" : "" }' | sed 's/ *$//') (the cheapest median within ${LIMIT_MS} ms)"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
