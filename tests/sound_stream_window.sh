#!/usr/bin/env bash
# The game's own PulseAudio stream, on a sound server of the test's own: the game plays through
# one stream of its own making, none while muted, a turn heard on the server; VIREEL_AUDIO=sdl
# takes SDL's PulseAudio driver instead, and with the server gone, in play or at the start, the
# game plays on silent.
# Arguments: path-to-vireel repo-dir.
set -u
GAME=$(realpath "$1")
REPO=$(realpath "$2")
. "$REPO/tests/window_lib.sh"
MIX_TOOL="$REPO/tests/mix_tool.py"

need_tools test pulseaudio pactl parec
start_xvfb
make_scratch
start_pulse

# The media names of the streams playing on the server, one a line.
streams() { pactl list sink-inputs | sed -n 's/^[[:space:]]*media.name = "\(.*\)"$/\1/p'; }
stream_count() { streams | grep -c .; }
own_stream_alone() { [ "$(streams)" = Vireel ]; }
no_stream() { [ "$(stream_count)" = 0 ]; }

MIX="$WORK/heard.raw"
parec --device=bench.monitor --format=s16le --rate=22050 --channels=1 --latency-msec=5 --raw >"$MIX" &
RECORDER_PID=$!
extra_cleanup() { kill "$RECORDER_PID" 2>/dev/null; }
printf '[window]\nshow_fps = yes\n[sound]\nmusic_volume = 0\n' >settings.ini  # the scenes told apart by the frame rate's colour

launch_game 2>"$WORK/stderr"
wait_until 10 in_title_menu || fail "the title menu never showed"
wait_until 5 own_stream_alone || fail "not the game's own stream alone: $(streams | tr '\n' ',')"
# The countdown's four beats ("3" with the menu's confirm, "2", "1", the start), each out of silence
# once the title's own sounds have died away; then silence, and a turn's sound is the next to rise.
wait_until 10 python3 "$MIX_TOOL" quiet "$MIX" 300 || fail "the title's sounds never fell silent"
before_game=$(python3 "$MIX_TOOL" size "$MIX")
tap z
four_beats() { [ "$(python3 "$MIX_TOOL" onsets "$MIX" "$before_game" | wc -w)" -ge 4 ]; }
wait_until 15 four_beats || fail "the countdown was not heard on the server: $(python3 "$MIX_TOOL" onsets "$MIX" "$before_game")"
wait_until 10 python3 "$MIX_TOOL" quiet "$MIX" 200 || fail "the start's sound never died away"
key_at=$(python3 "$MIX_TOOL" press "$MIX" z)
heard() { [ "$(python3 "$MIX_TOOL" rise "$MIX" "$key_at")" != none ]; }
wait_until 5 heard || fail "a turn was not heard on the server"
press m
wait_until 5 no_stream || fail "a stream stayed while muted: $(streams | tr '\n' ',')"
press m
wait_until 5 own_stream_alone || fail "the stream did not come back after unmuting"
close_window "$WID"
wait_game_exit 10
[ "$STATUS" = 0 ] || fail "the game ended with $STATUS"

# SDL's own driver when asked for.
VIREEL_AUDIO=sdl launch_game 2>/dev/null
wait_until 10 in_title_menu || fail "the title menu never showed with SDL's audio"
has_sdl_stream() { [ "$(stream_count)" = 1 ] && ! own_stream_alone; }
wait_until 5 has_sdl_stream || fail "SDL's driver did not play: $(streams | tr '\n' ',')"
close_window "$WID"
wait_game_exit 10

# The server gone while the game plays: the mixing thread, which sends to it itself, neither
# stops the game nor holds it; the sound closes and opens again (SDL's audio then has no server
# either), a game starts and the window closes.
kill "$RECORDER_PID" 2>/dev/null
launch_game 2>"$WORK/stderr"
wait_until 10 in_title_menu || fail "the title menu never showed"
wait_until 5 own_stream_alone || fail "not the game's own stream alone: $(streams | tr '\n' ',')"
kill "$PULSE_PID"
wait "$PULSE_PID" 2>/dev/null
press m
press m
tap z
wait_until 10 in_game_scene || fail "no game once the server was gone"
close_window "$WID"
wait_game_exit 10
[ "$STATUS" = 0 ] || fail "with the server gone in play the game ended with $STATUS"

# The server gone at the start: said once, and the game plays on.
launch_game 2>"$WORK/stderr"
wait_until 10 in_title_menu || fail "no title without a sound server"
close_window "$WID"
wait_game_exit 10
[ "$STATUS" = 0 ] || fail "without a sound server the game ended with $STATUS"
[ "$(grep -c 'no sound' "$WORK/stderr")" = 1 ] || fail "the missing server was not reported once: $(cat "$WORK/stderr")"
echo "ok"
