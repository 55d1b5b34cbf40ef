#!/usr/bin/env bash
# How soon a turn is heard after its key, as a desktop plays it: the real program under Xvfb on a
# PulseAudio server of its own (bench/sound_server_lib.sh), whose output is recorded from the
# sink's monitor while ten turns are made in a game; prints each, the best and the median.
# Usage: bench/sound_latency.sh [path-to-vireel]   (default build/vireel; TURNS=10)
# Target: within a frame and 43 ms of the key (17 + 43 ms). The monitor gets each sample when the
# sink mixes it, ahead of its playing by the sink's latency (a sound card's buffer), so that is
# added; the recorder's 5 ms pieces hold the sink near 5 ms (without it the server mixes further
# ahead and keeps less in the stream's buffer). A figure is the heard delay within about 10 ms.
# (SDL's disk driver, which the sound test uses, writes 93 ms at a time: too coarse for this.)
set -uo pipefail

REPO=$(cd "$(dirname "$0")/.." && pwd)
GAME=$(realpath "${1:-$REPO/build/vireel}")
TURNS=${TURNS:-10}
TARGET_MS=60
MIX_TOOL="$REPO/tests/mix_tool.py"
. "$REPO/tests/window_lib.sh"
. "$REPO/bench/sound_server_lib.sh"

RECORDER_PID=""
extra_cleanup() {
  [ -n "$RECORDER_PID" ] && kill "$RECORDER_PID" 2>/dev/null
  stop_sound_server
}

[ -x "$GAME" ] || fail "no game at $GAME (build it first)"
need_tools bench Xvfb xdotool pactl parec
# PipeWire's server reports no sink latency, and its monitor's recording keeps no steady time with
# the key presses (turns read 50 ms before their keys): the figure holds on PulseAudio alone.
[ "$SOUND_SERVER" = pulseaudio ] || fail "the latency is measured on PulseAudio: PipeWire's monitor keeps no steady time"
start_xvfb
make_scratch
start_sound_server

# The monitor recorded as the mix tool reads its files: 22.05 kHz mono, 16 bits.
MIX="$WORK/heard.raw"
parec --device=bench.monitor --format=s16le --rate=22050 --channels=1 --latency-msec=5 --raw >"$MIX" &
RECORDER_PID=$!
# The music silenced (the game's folder holds its settings.ini): each effect rises out of silence.
printf '[sound]\nmusic_volume = 0\n' >settings.ini
launch_game 2>/dev/null
wait_until 10 in_title_menu || fail "the title menu never showed"
tap z
sleep 4.4  # the countdown, and the start's sound dies away
# The sink's latency while the game's stream plays (what its buffer lets the server choose).
sink_ms=$(stream_latencies_ms | cut -d' ' -f1)
sink_ms=${sink_ms%.*}

heard=()
for ((k = 0; k < TURNS; k++)); do
  key=z
  [ $((k % 2)) = 1 ] && key=x
  key_at=$(python3 "$MIX_TOOL" press "$MIX" "$key")
  sleep 0.4
  ms=$(python3 "$MIX_TOOL" rise "$MIX" "$key_at")
  [ "$ms" != none ] && ms=$((ms + sink_ms))
  echo "turn $((k + 1)): heard ${ms} ms after the key"
  [ "$ms" != none ] && heard+=("$ms")
done
close_window "$WID" >/dev/null 2>&1
wait_game_exit 10

[ ${#heard[@]} -gt 0 ] || fail "no turn was heard"
sorted=($(printf '%s\n' "${heard[@]}" | sort -n))
best=${sorted[0]}
median=${sorted[$((${#sorted[@]} / 2))]}
verdict="within"
[ "$median" -le "$TARGET_MS" ] || verdict="over"
echo "turn heard: best ${best} ms, median ${median} ms of ${#heard[@]} turns, the sink's ${sink_ms} ms latency included ($SOUND_SERVER; $verdict the ${TARGET_MS} ms target)"
