# Shared by the real-window tests: a private Xvfb, the game in a scratch folder, keys and pixels.
# Source it; it sets DISPLAY, WORK (the scratch folder) and cleans up on exit.

start_xvfb() {
  local n
  for n in $(seq 91 120); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do
      xdpyinfo >/dev/null 2>&1 && return 0
      xdotool getmouselocation >/dev/null 2>&1 && return 0
      sleep 0.1
    done
    kill "$XVFB_PID" 2>/dev/null
  done
  echo "no Xvfb display could be started" >&2
  return 1
}

make_scratch() {
  WORK=$(mktemp -d /tmp/vireel-window-XXXXXX)
  ln -s "$REPO/Vireel_Data" "$WORK/Vireel_Data"
}

cleanup() {
  [ -n "${GAME_PID:-}" ] && kill "$GAME_PID" 2>/dev/null
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
  [ -n "${WORK:-}" ] && rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Waits for the game's window and sets WID.
wait_for_window() {
  for _ in $(seq 100); do
    WID=$(xdotool search --name '^Vireel$' 2>/dev/null | head -n 1)
    [ -n "$WID" ] && return 0
    sleep 0.1
  done
  fail "the window never appeared"
}

# Holds a key long enough for the game to see it in at least one frame, then lets it go.
press() {
  xdotool keydown "$1"
  sleep 0.08
  xdotool keyup "$1"
  sleep 0.08
}

# Prints the 0xRRGGBB of window pixel (x, y), from a screenshot of the game's window.
pixel() {
  xwd -silent -id "$WID" | /usr/bin/python3 -c '
import struct, sys
data = sys.stdin.buffer.read()
header = struct.unpack(">25I", data[:100])
header_size, width, bpp, bytes_per_line, ncolors = header[0], header[4], header[11], header[12], header[19]
x, y = int(sys.argv[1]), int(sys.argv[2])
offset = header_size + ncolors * 12 + y * bytes_per_line + x * (bpp // 8)
little = header[7] == 0
value = int.from_bytes(data[offset:offset + 4], "little" if little else "big")
print("%06X" % (value & 0xFFFFFF))
' "$1" "$2"
}

# Counts the pixels of colour $5 (RRGGBB) in the window box x $1..$3, y $2..$4 (exclusive).
count_color() {
  xwd -silent -id "$WID" | /usr/bin/python3 -c '
import struct, sys
data = sys.stdin.buffer.read()
header = struct.unpack(">25I", data[:100])
header_size, bpp, bytes_per_line, ncolors = header[0], header[11], header[12], header[19]
x1, y1, x2, y2 = (int(v) for v in sys.argv[1:5])
want = int(sys.argv[5], 16)
base = header_size + ncolors * 12
little = header[7] == 0
count = 0
for y in range(y1, y2):
    for x in range(x1, x2):
        offset = base + y * bytes_per_line + x * (bpp // 8)
        value = int.from_bytes(data[offset:offset + 4], "little" if little else "big")
        count += (value & 0xFFFFFF) == want
print(count)
' "$1" "$2" "$3" "$4" "$5"
}

# The frame-rate text is red in a game, a playback and the pause, orange on every other screen.
FPS_BOX="570 445 640 462"
in_game_scene() { [ "$(count_color $FPS_BOX FF0000)" -gt 0 ]; }
in_menu_scene() { [ "$(count_color $FPS_BOX FFAA00)" -gt 0 ]; }
# The main menu (after the intro) shows the game's name in orange at the top left.
in_title_menu() { [ "$(count_color 0 0 200 70 FFAA00)" -gt 100 ]; }

# Waits up to $1 seconds for a condition command to hold.
wait_until() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

le32() {
  od -An -t d4 -j "$2" -N 4 "$1" | tr -d ' '
}
