#!/usr/bin/env bash
# The installed game on a 1920 x 1080 desktop (Xvfb with a window manager): started from an
# unrelated folder with a fresh home, it shows its pictures in a 2x window, scales and centres
# the frame in a resized window, goes to full screen and back with F11, keeps its files in the
# XDG folders and opens in the remembered mode next time (full screen at a whole multiple when
# the settings ask); the settings take a typed name; and a virtual pad plays.
# Arguments: path-to-vireel repo-dir.
set -u
GAME_BUILD=$(realpath "$1")
REPO=$(realpath "$2")
BUILD=$(dirname "$GAME_BUILD")
XVFB_SCREEN=1920x1080x24
. "$REPO/tests/window_lib.sh"

WM_PID=""
extra_cleanup() { [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null; }

need_tools test openbox
start_xvfb
make_scratch
openbox >/dev/null 2>&1 &
WM_PID=$!

# Installed into a prefix of its own, run from an empty folder with a home of its own.
PREFIX="$WORK/prefix"
cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null || fail "cmake --install failed"
GAME="$PREFIX/bin/vireel"
export HOME="$WORK/home"
unset XDG_DATA_HOME XDG_CONFIG_HOME
mkdir -p "$HOME" "$WORK/empty"
cd "$WORK/empty" || fail "no empty folder"

# The command line: answers without a window.
"$GAME" --version | grep -q '^vireel [0-9]' || fail "--version"
"$PREFIX/bin/vireel-replay" --version | grep -q '^vireel-replay [0-9]' || fail "vireel-replay --version"
"$GAME" --scale 9 2>"$WORK/err"
[ $? = 2 ] && grep -q -- '--scale' "$WORK/err" || fail "a bad scale did not end with 2 naming --scale"

frame_box() { xwd -silent -id "$WID" | python3 "$X11_TOOL" frame; }
window_size() { xwininfo -id "$WID" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }
frame_is() { [ "$(frame_box)" = "$1" ]; }
size_is() { [ "$(window_size)" = "$1" ]; }

launch_game
wait_until 5 size_is 1280x960 || fail "the window is $(window_size), expected 2x: 1280x960"
wait_until 5 frame_is "0 0 1280 960" || fail "the title does not fill the 2x window: $(frame_box)"

# A window between two multiples is filled at 4:3 (sharp scaling), centred on black; it cannot
# be made smaller than 640 x 480.
xdotool windowsize "$WID" 1500 900
wait_until 5 size_is 1500x900 || fail "the window did not take the size 1500x900"
wait_until 5 frame_is "150 0 1350 900" || fail "after a resize the frame is at $(frame_box)"
xdotool windowsize "$WID" 400 300
sleep 0.5
[ "$(window_size)" = 640x480 ] || fail "the window was made smaller than 640x480: $(window_size)"
xdotool windowsize "$WID" 1500 900
wait_until 5 size_is 1500x900 || fail "the window did not take the size 1500x900 again"

# F11: full screen filling the height, and back to the window's size.
focus_window "$WID"
tap F11
wait_until 5 size_is 1920x1080 || fail "F11 did not go to full screen: $(window_size)"
wait_until 5 frame_is "240 0 1680 1080" || fail "in full screen the frame is at $(frame_box)"
tap F11
wait_until 5 size_is 1500x900 || fail "F11 again did not come back to the window: $(window_size)"
tap F11
wait_until 5 size_is 1920x1080 || fail "F11 a third time did not go to full screen"

close_window "$WID"
wait_game_exit 10
[ "$STATUS" = 0 ] || fail "the game ended with $STATUS"
DATA="$HOME/.local/share/vireel"
[ "$(stat -c %s "$DATA/save_data.dat" 2>/dev/null)" = 16 ] || fail "no save_data.dat in $DATA"
[ "$(stat -c %a "$DATA")" = 700 ] || fail "$DATA is not private (mode $(stat -c %a "$DATA"))"
SETTINGS="$HOME/.config/vireel/settings.ini"
grep -q '^mode = fullscreen' "$SETTINGS" || fail "the full-screen mode was not remembered"
grep -q '^width = 1500' "$SETTINGS" && grep -q '^height = 900' "$SETTINGS" ||
  fail "the resized window's size was not remembered: $(grep -E '^(width|height)' "$SETTINGS")"
[ -z "$(ls -A "$WORK/empty")" ] || fail "the game wrote into its working folder: $(ls -A "$WORK/empty")"

# The next start opens in full screen, here at the largest whole multiple (2x, on black) as the
# settings ask; --windowed there opens the window at its remembered size.
sed -i 's/^fullscreen_fit = sharp/fullscreen_fit = whole/' "$SETTINGS"
launch_game
wait_until 5 size_is 1920x1080 || fail "the remembered full screen was not restored: $(window_size)"
wait_until 10 frame_is "320 60 1600 1020" || fail "full screen at a whole multiple puts the frame at $(frame_box)"
close_window "$WID"
wait_game_exit 10
"$GAME" --windowed &
GAME_PID=$!
wait_for_window
wait_until 5 size_is 1500x900 || fail "--windowed did not open the remembered 1500x900 window: $(window_size)"

# The settings' name row takes text typed on the keyboard (letters outside ASCII are the headless
# settings tests' part: xdotool types them by remapping a key, which races the game's keymap).
focus_window "$WID"
wait_until 20 in_title_menu || fail "the title menu never showed"
press Right
for _ in $(seq 20); do tap Down; done     # the ranking name, the row before the last
press Return
xdotool type --delay 80 "Zoe"
press Return
name_kept() { grep -q '^name = Zoe$' "$SETTINGS"; }
wait_until 10 name_kept || fail "the typed name was not kept: $(grep '^name' "$SETTINGS")"
close_window "$WID"
wait_game_exit 10

# A virtual pad plays, from the repository's pictures.
cd "$WORK/play" || fail "no scratch folder"
timeout 60 "$BUILD/pad_check" || fail "the virtual pad did not play"

echo "desktop_window: ok"
