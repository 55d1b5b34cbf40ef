#!/usr/bin/env bash
# A session in a real window under Xvfb, driven by key presses through X: a game with moves, turns
# and a pause, closed mid-game with the scores written; then a saved replay opened from the command
# line, played and paused. The full game, its save in a slot and a playback equal to it frame by
# frame are the headless end-to-end test's, the replay selection's menus the screen tests'; this
# one checks what only a real window shows.
set -u
GAME=$(realpath "$1")
REPO=$(realpath "$2")
. "$REPO/tests/window_lib.sh"

start_xvfb
make_scratch

# A saved game in slot 2, and its score in the score file, as the result screen leaves them.
cp "$REPO/tests/golden/boost_game.replay" replay2.dat
saved=$(le32 replay2.dat 36004)
python3 -c "import struct,sys; open('save_data.dat','wb').write(struct.pack('<4i', $saved, 0, $saved, 0))"

launch_game
wait_until 20 in_title_menu || fail "the title menu never showed"
tap z                                     # Game Start, with a tap shorter than a frame
wait_until 5 in_game_scene || fail "the game did not start"
sleep 3.5                                 # the countdown
for key in Left Up z x Right Down z; do press "$key"; done

# The pause shows its red text on the background alone; the field, with its red frame, is back
# once the game goes on. The text's box also holds a column of the frame and maybe red pieces, so
# the frame's left column tells the two apart. A loaded machine may take a while to show either.
pause_red() { count_color 30 200 250 280 FF0000; }
shows_field() { [ "$(pixel 10 300)" = "FF0000" ]; }
shows_pause() { ! shows_field && [ "$(pause_red)" -gt 50 ]; }

press Escape
wait_until 10 shows_pause || fail "the pause text is not shown ($(pause_red) red pixels)"
press Escape
wait_until 10 shows_field || fail "the game did not resume"
[ "$(pixel 249 300)" = "FF0000" ] || fail "the field frame is not red at column 249"

close_window "$WID" || fail "could not send the close request"
wait_game_exit 5
[ "$STATUS" = 0 ] || fail "closed mid-game: exit status $STATUS"
[ "$(stat -c %s save_data.dat)" = 16 ] || fail "save_data.dat is not 16 bytes"
[ "$(le32 save_data.dat 8)" = "$saved" ] || fail "slot 2's score did not survive the session"

launch_game replay2.dat
wait_until 5 in_game_scene || fail "the playback did not start"
sleep 4                                   # past the countdown: the recorded game plays
[ "$(pixel 10 300)" = "FF0000" ] || fail "the playback shows no field"
press Escape                              # the playback pauses too
wait_until 10 shows_pause || fail "the playback did not pause"
press Escape
wait_until 10 shows_field || fail "the playback did not resume"

close_window "$WID" || fail "could not send the close request"
wait_game_exit 5
[ "$STATUS" = 0 ] || fail "closed in the playback: exit status $STATUS"
cmp -s replay2.dat "$REPO/tests/golden/boost_game.replay" || fail "watching a replay changed its file"
[ "$(le32 save_data.dat 8)" = "$saved" ] || fail "slot 2's score changed by watching it"
echo "session in a window: passed (slot 2 holds a game of $saved points)"
