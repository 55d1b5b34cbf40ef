# The sound server the sound benchmarks play into, started by the script itself (after
# make_scratch, tests/window_lib.sh) and stopped by stop_sound_server: SOUND_SERVER=pulseaudio
# (the default: PulseAudio on a null sink, tests/window_lib.sh's start_pulse) or pipewire
# (PipeWire with wireplumber and pipewire-pulse on a session bus of its own, a null sink loaded
# through its PulseAudio server). Either way the sink is "bench", found through PULSE_SERVER, and
# SOUND_SERVER_PIDS are the processes whose CPU is the server's.
SOUND_SERVER=${SOUND_SERVER:-pulseaudio}
SOUND_SERVER_PIDS=""
SOUND_BUS_PID=""

start_pipewire() {
  need_tools bench pipewire wireplumber pipewire-pulse dbus-daemon pactl
  local pw wp pp
  # Its configuration and state stay in the scratch folder (make_scratch set XDG_RUNTIME_DIR).
  export XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state" XDG_DATA_HOME="$WORK/data"
  dbus-daemon --session --address="unix:path=$WORK/bus" --nofork --nopidfile >/dev/null 2>&1 &
  SOUND_BUS_PID=$!
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$WORK/bus"
  for _ in $(seq 50); do [ -S "$WORK/bus" ] && break; sleep 0.1; done
  pipewire >"$WORK/pipewire.log" 2>&1 &
  pw=$!
  for _ in $(seq 50); do [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && break; sleep 0.1; done
  wireplumber >"$WORK/wireplumber.log" 2>&1 &
  wp=$!
  pipewire-pulse >"$WORK/pipewire-pulse.log" 2>&1 &
  pp=$!
  SOUND_SERVER_PIDS="$pw $wp $pp"
  export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native" SDL_AUDIODRIVER=pulseaudio
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl load-module module-null-sink sink_name=bench rate=48000 >/dev/null ||
    fail "PipeWire did not start: $(tail -3 "$WORK/pipewire-pulse.log")"
  pactl set-default-sink bench
  for _ in $(seq 50); do pactl list short sinks | grep -q bench && return 0; sleep 0.1; done
  fail "PipeWire has no sink bench: $(tail -3 "$WORK/wireplumber.log")"
}

start_sound_server() {
  case "$SOUND_SERVER" in
    pulseaudio)
      start_pulse
      SOUND_SERVER_PIDS=$PULSE_PID
      ;;
    pipewire) start_pipewire ;;
    *) fail "SOUND_SERVER is pulseaudio or pipewire, not $SOUND_SERVER" ;;
  esac
}

stop_sound_server() {
  local pid
  for pid in $SOUND_SERVER_PIDS $SOUND_BUS_PID; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  SOUND_SERVER_PIDS=""
  SOUND_BUS_PID=""
}

# Nanoseconds run and times switched to, summed over every thread of the processes named.
threads_ns_switches() {
  local pid
  for pid in "$@"; do cat /proc/"$pid"/task/*/schedstat 2>/dev/null; done |
    awk '{ ns += $1; n += $3 } END { printf "%.0f %.0f\n", ns, n }'
}
server_ns_switches() {
  # shellcheck disable=SC2086
  threads_ns_switches $SOUND_SERVER_PIDS
}

# The one stream playing: what a sample written now waits to be heard (its buffer and the sink's
# latency, from pactl), read nine times a twentieth of a second apart as the two rise and fall;
# prints "sink_configured_ms median_ms" (the median of the nine).
stream_latencies_ms() {
  local reads=()
  for _ in $(seq 9); do
    reads+=("$(pactl list sink-inputs | awk '/Buffer Latency:/ { b = $3 } /Sink Latency:/ { s = $3 } END { printf "%.1f", (b + s) / 1000 }')")
    sleep 0.05
  done
  local configured
  configured=$(pactl list sinks | awk '/Name: bench$/ { on = 1 } on && /Latency:/ { gsub(",", ""); printf "%.1f", $5 / 1000; exit }')
  echo "$configured $(printf '%s\n' "${reads[@]}" | sort -n | sed -n 5p)"
}
