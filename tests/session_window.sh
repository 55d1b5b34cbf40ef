#!/usr/bin/env bash
# A whole session in a real window under Xvfb, driven by key presses: a full game with moves, turns,
# a pause, the save in slot 2, its playback, and the exit; then the files the game left.
set -u
GAME=$(realpath "$1")
REPO=$(realpath "$2")
. "$REPO/tests/window_lib.sh"

start_xvfb
make_scratch
launch_game

wait_until 20 in_title_menu || fail "the title menu never showed"
press z                                   # Game Start
wait_until 5 in_game_scene || fail "the game did not start"
sleep 3.5                                 # the countdown
for key in Left Up z x Right Down z; do press "$key"; done

press Escape
sleep 0.3
red_pause=$(count_color 30 200 250 280 FF0000)
[ "$red_pause" -gt 50 ] || fail "the pause text is not shown ($red_pause red pixels)"
press Escape
sleep 0.3
[ "$(count_color 30 200 250 280 FF0000)" -lt "$red_pause" ] || fail "the game did not resume"
[ "$(pixel 10 300)" = "FF0000" ] || fail "the field frame is not red at column 10"
[ "$(pixel 249 300)" = "FF0000" ] || fail "the field frame is not red at column 249"

# Z turns pieces while the clock runs, and leaves "TIME UP" once its wait is over.
for _ in $(seq 240); do
  in_menu_scene && break
  press z
  sleep 0.8
done
in_menu_scene || fail "the game never reached the result screen"

tap Down                                  # replay2, with a tap shorter than a frame
press z
sleep 0.3
[ -f replay2.dat ] || fail "replay2.dat was not written"
[ "$(stat -c %s replay2.dat)" = 36008 ] || fail "replay2.dat is not 36008 bytes"

tap Down                                  # Replay
press z
sleep 0.3
press Down                                # replay2
press z
wait_until 5 in_game_scene || fail "the playback did not start"
for _ in $(seq 240); do
  sleep 0.8
  in_menu_scene && break
  press z
done
in_menu_scene || fail "the playback never came back to the replay selection"

press Down
press Down                                # back
press z
sleep 0.3
press Down
press Down                                # Exit
press z
wait_game_exit 5
[ "$STATUS" = 0 ] || fail "exit status $STATUS"

[ "$(stat -c %s save_data.dat)" = 16 ] || fail "save_data.dat is not 16 bytes"
saved=$(le32 replay2.dat 36004)
[ "$(le32 save_data.dat 8)" = "$saved" ] || fail "slot 2's score is not in save_data.dat"
[ "$(le32 save_data.dat 0)" -ge "$saved" ] || fail "the best score is below the saved game's"
echo "session in a window: passed (slot 2 scored $saved)"
