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

# Game Start: the countdown's beats, a second apart in the sound. The first one sounds with the
# menu's confirm; "2", "1" and the start (119 frames after "2") rise out of silence. The loop catches up a slow frame and SDL's disk driver keeps a pace of its own, so
# under load single gaps vary; a stall (a fade waited for, a blocked device) would be a tenth or
# more.
before_game=$(mix_size)
tap z
sleep 3.6
onsets=$(python3 "$MIX_TOOL" onsets "$MIX" "$before_game")
python3 - "$onsets" <<'PY' || fail "the countdown did not beat once a second: $onsets"
import sys
t = [float(x) for x in sys.argv[1].split()]
assert len(t) >= 3, t
span = t[-1] - t[-3]
print("countdown onsets %s: 119 frames in %.3f s of sound, %.1f frames a second" % (t, span, 119 / span))
assert abs(119 / span - 60) < 6, span
PY

# A turn: heard soon after its key (counted from when xdotool has sent it), once the start's sound
# has died away. SDL's disk driver writes 93 ms at a time, so a turn reads 0, 45 or 91 ms by where
# its key fell; the bound is what that never reaches but a sound queued behind a stalled or deeper
# buffer does. The latency as heard is bench/sound_latency.sh's figure. The best of three turns
# counts: a frame made late by other programs says nothing of the game.
sleep 0.8
best_ms=none
for key in z x z; do
  key_at=$(python3 "$MIX_TOOL" press "$MIX" "$key")
  sleep 0.4
  turn_ms=$(python3 "$MIX_TOOL" rise "$MIX" "$key_at")
  echo "turn heard ${turn_ms} ms after the key"
  if [ "$turn_ms" != none ] && { [ "$best_ms" = none ] || [ "$turn_ms" -lt "$best_ms" ]; }; then
    best_ms=$turn_ms
  fi
done
[ "$best_ms" != none ] && [ "$best_ms" -le 250 ] || fail "no turn was heard within 250 ms of its key (best: $best_ms)"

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
