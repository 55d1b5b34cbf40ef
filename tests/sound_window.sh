#!/usr/bin/env bash
# The real program's sound under Xvfb, mixed by SDL's disk audio driver into a file: the countdown
# beats a second apart (the game paces at 60 frames a second), a turn heard soon after its key, no
# sound stream while muted (nor any device with --mute until M); and without a usable audio
# device the game plays on, silent. How soon a turn is heard is measured by bench/sound_latency.sh.
# Arguments: path-to-vireel repo-dir.
set -u
GAME=$(realpath "$1")
REPO=$(realpath "$2")
. "$REPO/tests/window_lib.sh"
MIX_TOOL="$REPO/tests/mix_tool.py"

start_xvfb
make_scratch

# No device: said once on stderr, and the game runs and ends normally.
SDL_AUDIODRIVER=no-such-driver launch_game 2>"$WORK/stderr"
wait_until 5 in_menu_scene || fail "no menu without an audio device"
close_window "$WID" || fail "could not send the close request"
wait_game_exit 10
[ "$STATUS" = 0 ] || fail "without an audio device the game ended with $STATUS"
[ "$(grep -c 'no sound' "$WORK/stderr")" = 1 ] || fail "the missing device was not reported once: $(cat "$WORK/stderr")"

MIX="$WORK/mix.raw"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$MIX"
# The music silenced (the game's folder holds its settings.ini): each effect rises out of silence.
printf '[window]\nshow_fps = yes\n[sound]\nmusic_volume = 0\n' >settings.ini
launch_game 2>/dev/null
mix_size() { python3 "$MIX_TOOL" size "$MIX"; }
wait_until 10 in_title_menu || fail "the title menu never showed"

# Game Start: the countdown's four beats ("3" with the menu's confirm, "2", "1", the start), 60, 60
# and 59 frames apart, each rising out of silence. The title's own sounds (the name's landing at the
# end of the intro) must have died away first, or their tail hides the silence before a beat. Each
# gap may be off by one buffer of SDL's disk driver (2048 samples, 93 ms), which writes a buffer
# at a time; a stall (a fade waited for, a blocked device) is longer.
wait_until 10 python3 "$MIX_TOOL" quiet "$MIX" 300 || fail "the title's sounds never fell silent before the game started"
before_game=$(mix_size)
tap z
count_onsets() { python3 "$MIX_TOOL" onsets "$MIX" "$before_game" | wc -w; }
four_beats() { [ "$(count_onsets)" -ge 4 ]; }
wait_until 10 four_beats || fail "the countdown's four beats were not all heard: $(python3 "$MIX_TOOL" onsets "$MIX" "$before_game")"
onsets=$(python3 "$MIX_TOOL" onsets "$MIX" "$before_game")
python3 - "$onsets" <<'PY' || fail "the countdown did not beat on its frames: $onsets"
import sys
t = [float(x) for x in sys.argv[1].split()]
beats = ["3", "2", "1", "start"]
frames = [60, 60, 59]
buffer = 2048 / 22050
ok = True
for k, want in enumerate(frames):
    gap = t[k + 1] - t[k]
    print('"%s" to "%s": %.3f s, %d frames are %.3f s' % (beats[k], beats[k + 1], gap, want, want / 60))
    ok = ok and abs(gap - want / 60) <= buffer
assert ok and len(t) == 4, t
PY

# A turn: heard soon after its key (counted from when xdotool has sent it), once the start's sound
# has died away. SDL's disk driver writes 93 ms at a time and the mixer may run two buffers ahead
# of the clock, so a turn reads up to about 280 ms late by where its key fell, more when other
# programs hold the machine; the bound is what a sound queued behind a stalled device or a frame
# loop that waits on something never makes. The latency as heard is bench/sound_latency.sh's
# figure. The best of three turns counts: a frame made late by other programs says nothing of the
# game. A turn that makes a clear takes the next key into the clear's animation, where no turn is
# made and none is heard.
wait_until 10 python3 "$MIX_TOOL" quiet "$MIX" 200 || fail "the start's sound never died away"
best_ms=none
heard=""
for key in z x z; do
  key_at=$(python3 "$MIX_TOOL" press "$MIX" "$key")
  turn_heard() { [ "$(python3 "$MIX_TOOL" rise "$MIX" "$key_at")" != none ]; }
  wait_until 2 turn_heard
  turn_ms=$(python3 "$MIX_TOOL" rise "$MIX" "$key_at")
  heard="$heard $turn_ms"
  if [ "$turn_ms" != none ] && { [ "$best_ms" = none ] || [ "$turn_ms" -lt "$best_ms" ]; }; then
    best_ms=$turn_ms
  fi
  wait_until 10 python3 "$MIX_TOOL" quiet "$MIX" 200 || fail "the turn's sound never died away"
done
echo "turns heard${heard} ms after their keys"
[ "$best_ms" != none ] && [ "$best_ms" -le 600 ] || fail "no turn was heard within 600 ms of its key (ms:$heard)"

# M: the device closes, so nothing more is mixed at all, whatever is pressed; M again opens it
# (SDL's disk driver starts its file afresh) and the game sounds again.
tap m
sleep 0.2
muted_at=$(mix_size)
for key in z x Left z Up x; do tap "$key"; done
sleep 0.3
[ "$(mix_size)" = "$muted_at" ] || fail "sound was still mixed while muted ($muted_at, then $(mix_size) bytes)"
echo "muted: no sound stream"
tap m
sleep 0.3
tap z
sleep 0.3
[ "$(mix_size)" -gt 0 ] && [ "$(mix_size)" != "$muted_at" ] || fail "no sound was mixed after unmuting"
loud=$(python3 "$MIX_TOOL" loud "$MIX" 0)
[ "$loud" -gt 0 ] || fail "the game did not sound again after unmuting"
echo "unmuted: sounding again"

# Started with --mute: no device is opened until M.
close_window "$WID" || fail "could not send the close request"
wait_game_exit 10
rm -f "$MIX"
launch_game --mute 2>/dev/null
wait_until 10 in_title_menu || fail "the title menu never showed when started muted"
[ ! -e "$MIX" ] || fail "--mute opened the sound device"
tap m
wait_until 5 test -s "$MIX" || fail "M did not open the sound device after --mute"

close_window "$WID" || fail "could not send the close request"
wait_game_exit 10
[ "$STATUS" = 0 ] || fail "the game ended with $STATUS"
