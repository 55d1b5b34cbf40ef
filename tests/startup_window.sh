#!/usr/bin/env bash
# The real program in a real window under Xvfb: one copy at a time on a folder, a 640 x 480 window,
# and a close request or a signal ends it normally with the score file written, or, when the
# file-size limit allows no file, with the failed save reported.
# Arguments: path-to-vireel repo-dir.
set -u
set -m  # the game gets its own process group, so SIGINT reaches it as it would from a terminal
GAME=$(realpath "$1")
REPO=$(realpath "$2")
. "$REPO/tests/window_lib.sh"

# Starts the game afresh and waits for its window.
start_game() {
  rm -f save_data.dat
  launch_game
}

expect_clean_end() {
  wait_game_exit 10
  echo "$1: exit status $STATUS"
  [ "$STATUS" = 0 ] || fail "$1: exit status $STATUS, expected 0"
  [ -f save_data.dat ] || fail "$1: save_data.dat not written"
  [ "$(stat -c %s save_data.dat)" = 16 ] || fail "$1: save_data.dat is not 16 bytes"
}

start_xvfb
make_scratch

# With no display at all, or a video driver SDL lacks, the game does not run unseen: it says why
# and ends at once with 1 (255 would say another copy runs).
for how in "no display:env -u DISPLAY -u WAYLAND_DISPLAY" "a bogus video driver:env SDL_VIDEODRIVER=bogus"; do
  what=${how%%:*}
  timeout 10 ${how#*:} "$GAME" 2>"$WORK/headless.err"
  headless=$?
  [ "$headless" = 1 ] || fail "with $what the game exited with $headless, expected 1"
  grep -q "^vireel: cannot open a window: ." "$WORK/headless.err" || fail "with $what the game said: $(cat "$WORK/headless.err")"
  [ -e save_data.dat ] && fail "with $what the game wrote save_data.dat"
done

# One window of 640 x 480; a second copy on the same folder says why, ends at once with 255 and
# touches nothing.
start_game
geometry=$(xwininfo -id "$WID")
echo "$geometry" | grep -q 'Width: 640' || fail "window is not 640 wide"
echo "$geometry" | grep -q 'Height: 480' || fail "window is not 480 high"
timeout 10 "$GAME" 2>"$WORK/second.err"
second=$?
[ "$second" = 255 ] || fail "second copy exited with $second, expected 255"
grep -qx "vireel: already running, using $(pwd -P)" "$WORK/second.err" ||
  fail "second copy said: $(cat "$WORK/second.err")"
[ "$(xdotool search --name '^Vireel$' | wc -l)" = 1 ] || fail "second copy opened a window"
[ -e save_data.dat ] && fail "second copy wrote save_data.dat"

# The close box (what a window manager sends for it and for Alt+F4).
close_window "$WID" || fail "could not send the close request"
expect_clean_end "close request"

# A signal (a logout) ends the game normally, even while it waits without the focus, during
# which it must not spin.
for signal in TERM INT HUP; do
  start_game
  sleep 0.3
  focus_window 0 || fail "could not take the focus away"
  sleep 0.3
  before=$(cpu_ticks "$GAME_PID")
  sleep 1
  after=$(cpu_ticks "$GAME_PID")
  [ $((after - before)) -le 2 ] || fail "without the focus the game used $((after - before)) ticks of CPU in 1 s"
  kill -"$signal" "$GAME_PID"
  expect_clean_end "SIG$signal"
done

# No file may grow at all: the save at the end fails with an error instead of a signal that would
# kill the game (status 153), and it says so (through a pipe: no file could take the message).
rm -f save_data.dat
(ulimit -f 0 && exec "$GAME") 2> >(cat >"$WORK/limited.err") &
GAME_PID=$!
wait_for_window
close_window "$WID" || fail "could not send the close request"
wait_game_exit 10
[ "$STATUS" = 0 ] || fail "with no room for files the game exited with $STATUS, expected 0"
[ -e save_data.dat ] && fail "with no room for files save_data.dat was written"
compgen -G 'save_data.dat.*' >/dev/null && fail "a temporary file was left behind"
wait_until 5 grep -q "cannot save save_data.dat" "$WORK/limited.err" || fail "the failed save was not reported"

echo "startup_window: ok"
