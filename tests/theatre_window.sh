#!/usr/bin/env bash
# The replay theatre in a real window under Xvfb: a kept game opened from the history browser,
# watched at 16x, paused and resumed, and the overlay hidden, with pixels checked. Keeping a game
# that reaches the result screen is the headless end-to-end test's (a whole game lasts a minute).
set -u
GAME=$(realpath "$1")
REPO=$(realpath "$2")
. "$REPO/tests/window_lib.sh"

# Screenshots are taken while the keys go in and read afterwards in one go: for each, the pixels of
# the progress bar's filled part (its own colour, under the status box), then for the first two
# whether the field is the same and the colour of the field's frame.
shoot() { xwd -silent -id "$WID" > "$1"; }
read_shots() {
  python3 - "$X11_TOOL" "$@" <<'PY'
import io, sys
sys.path.insert(0, sys.argv[1].rsplit("/", 1)[0])
import x11_tool
def load(path):
    sys.stdin = io.TextIOWrapper(io.BytesIO(open(path, "rb").read()))
    return x11_tool.screenshot_pixels()
shots = [load(path) for path in sys.argv[2:]]
fills = [sum(p(x, y) == 0xFF3080 for y in range(428, 433) for x in range(270, 560)) for p in shots]
same_field = all(shots[0](x, y) == shots[1](x, y) for y in range(0, 480, 4) for x in range(11, 249, 4))
print(*fills, int(same_field), "%06X" % shots[1](10, 300))
PY
}

start_xvfb
make_scratch
mkdir history
cp "$REPO/tests/golden/boost_game.replay" history/2026-12-16_21-04-33_008814.dat

launch_game
wait_until 20 in_title_menu || fail "the title menu never showed"
tap Down                                  # Replay
press z
sleep 0.3
press Right                               # the line to the history
shows_selected_game() { [ "$(count_color 20 76 640 98 FFFF00)" -gt 50 ]; }
wait_until 5 shows_selected_game || fail "the history browser shows no selected game"
[ -f history/index.txt ] || fail "opening the history wrote no index"
press z
wait_until 5 in_game_scene || fail "the kept game did not start playing"

xdotool keydown shift Right               # 16x: the countdown and some play in a second
sleep 1.2
xdotool keyup Right shift
press space                               # pause: the frame and the bar stand still
# A loaded machine may take a while to show the pause: it holds once two shots a second apart show
# the bar at one length. At 1x the bar grows a pixel about every half second, so a playback that
# still runs never stands that long.
bar_fill() { shoot "$1"; read_shots "$1" "$1" | cut -d' ' -f1; }
bar_stands() { local a; a=$(bar_fill still_a.xwd); sleep 1; [ "$(bar_fill paused1.xwd)" = "$a" ]; }
wait_until 10 bar_stands || fail "the progress bar never stood still after the pause"
sleep 0.5
shoot paused2.xwd
press space                               # resume at 1x
fast_fill=$(bar_fill still_a.xwd)
bar_moved() { [ "$(bar_fill resumed.xwd)" -gt "$fast_fill" ]; }
wait_until 10 bar_moved || fail "the playback did not resume"
press Tab                                 # the overlay hidden: the frame is the plain playback's
overlay_gone() { [ "$(bar_fill hidden.xwd)" = 0 ]; }
wait_until 10 overlay_gone || fail "Tab did not hide the overlay"

read -r fast paused resumed hidden same_field frame_color < <(read_shots paused1.xwd paused2.xwd resumed.xwd hidden.xwd)
[ "$fast" -gt 100 ] || fail "16x did not move the progress bar far ($fast pixels)"
[ "$paused" = "$fast" ] || fail "the progress bar moved while paused ($fast, then $paused pixels)"
[ "$same_field" = 1 ] || fail "the field changed while paused"
[ "$frame_color" = "FF0000" ] || fail "the paused frame shows no field"
[ "$resumed" -gt "$fast" ] || fail "the playback did not resume"
[ "$hidden" = 0 ] || fail "Tab did not hide the overlay"

close_window "$WID" || fail "could not send the close request"
wait_game_exit 5
[ "$STATUS" = 0 ] || fail "closed in the playback: exit status $STATUS"
echo "theatre in a window: passed (bar at $fast pixels after 16x)"
