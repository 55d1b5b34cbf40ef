# Shared by the real-window tests and benchmarks: a private Xvfb, the game in a scratch folder,
# key presses, window requests and pixels. Source it after setting REPO (the repository folder);
# it sets DISPLAY, WORK (the scratch folder, also the game's working folder) and cleans up on exit.
# A script with more to clean up defines extra_cleanup.

X11_TOOL="$REPO/tests/x11_tool.py"
# The game plays into SDL's dummy audio device (no sound card on a test machine), unless a test
# chooses another driver.
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
XVFB_PID=""
GAME_PID=""
PULSE_PID=""
WORK=""

cleanup() {
  declare -F extra_cleanup >/dev/null && extra_cleanup
  [ -n "$GAME_PID" ] && kill -KILL "$GAME_PID" 2>/dev/null
  [ -n "$PULSE_PID" ] && kill "$PULSE_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  [ -n "$WORK" ] && rm -rf "$WORK"
  return 0
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A display of our own, XVFB_SCREEN (default 1024x768x24) large, on a number the server picks
# and tells us (-displayfd), so window tests running side by side never share one. -noreset: an
# X server resets itself when its last client leaves, and a game started during that moment
# finds no display.
start_xvfb() {
  local number_file n=""
  number_file=$(mktemp /tmp/vireel-xvfb-XXXXXX)
  Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1024x768x24}" -nolisten tcp -noreset 3>"$number_file" >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 100); do
    n=$(head -n 1 "$number_file")
    if [ -n "$n" ] && DISPLAY=":$n" xdotool getmouselocation >/dev/null 2>&1; then
      rm -f "$number_file"
      export DISPLAY=":$n"
      return 0
    fi
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$number_file"
  kill "$XVFB_PID" 2>/dev/null
  XVFB_PID=""
  fail "no Xvfb display could be started"
}

# A scratch folder holding a link to the pictures, made the working folder (the game saves and
# takes its single-copy lock there), and a runtime folder of its own for SDL.
make_scratch() {
  WORK=$(mktemp -d /tmp/vireel-window-XXXXXX)
  mkdir -m 700 "$WORK/run" "$WORK/play"
  export XDG_RUNTIME_DIR="$WORK/run"
  local assets
  assets=$(sed -n 's/^set(VIREEL_ASSET_FOLDER \([^ )]*\))$/\1/p' "$REPO/CMakeLists.txt")
  [ -n "$assets" ] || fail "CMakeLists.txt names no asset folder"
  ln -s "$REPO/$assets" "$WORK/play/$assets"
  # The scenes are told apart by the frame rate's colour (below), shown only when set.
  printf '[window]\nshow_fps = yes\n' >"$WORK/play/settings.ini"
  cd "$WORK/play" || fail "no scratch folder"
}

# Fails unless each program named after $1 is on the PATH; $1 is the tools/install-deps.sh set
# that installs them.
need_tools() {
  local set=$1 tool
  shift
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail "needs $tool (tools/install-deps.sh $set)"
  done
}

# A sound server of the script's own (after make_scratch), playing into nothing at 48 kHz as most
# sound cards run: as costly per stream as a real one. Its sink is "bench" (its monitor
# "bench.monitor"); the game and parec find it through PULSE_SERVER.
start_pulse() {
  mkdir -p "$WORK/pulse"
  PULSE_RUNTIME_PATH="$WORK/pulse" PULSE_STATE_PATH="$WORK/pulse" pulseaudio -n --daemonize=no \
    --exit-idle-time=-1 --log-target=stderr -L "module-null-sink sink_name=bench rate=48000" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$WORK/pulse/native" 2>"$WORK/pulse.log" &
  PULSE_PID=$!
  export PULSE_SERVER="unix:$WORK/pulse/native" SDL_AUDIODRIVER=pulseaudio
  for _ in $(seq 50); do [ -S "$WORK/pulse/native" ] && return 0; sleep 0.1; done
  fail "PulseAudio did not start: $(tail -3 "$WORK/pulse.log")"
}

# Waits for the game's window and sets WID.
wait_for_window() {
  for _ in $(seq 200); do
    WID=$(xdotool search --onlyvisible --name '^Vireel$' 2>/dev/null | head -n 1)
    [ -n "$WID" ] && return 0
    if [ -n "$GAME_PID" ] && ! kill -0 "$GAME_PID" 2>/dev/null; then
      wait "$GAME_PID"
      fail "the game ended with status $? before its window appeared"
    fi
    sleep 0.1
  done
  fail "the window never appeared"
}

# A keystroke shorter than a frame: down and up before the game looks at the keys again.
tap() {
  xdotool key "$1"
  sleep 0.1
}

# Starts the game in the scratch folder (with the arguments given), waits for its window and
# gives it the keyboard focus. It speaks its own Japanese, whatever the machine's locale, so the
# pixels the tests look at are those of the game's own texts.
launch_game() {
  LC_ALL=ja_JP.UTF-8 "$GAME" "$@" &
  GAME_PID=$!
  wait_for_window
  focus_window "$WID"
}

# Holds a key long enough for the game to see it in at least one frame, then lets it go.
press() {
  xdotool keydown "$1"
  sleep 0.08
  xdotool keyup "$1"
  sleep 0.08
}

# The 0xRRGGBB of window pixel (x, y), and the number of pixels of colour $5 in the box x $1..$3,
# y $2..$4 (far edges excluded), from a screenshot of the game's window.
pixel() { xwd -silent -id "$WID" | python3 "$X11_TOOL" pixel "$1" "$2"; }
count_color() { xwd -silent -id "$WID" | python3 "$X11_TOOL" count "$@"; }

# Asks the window to close as its close box does, or moves the keyboard focus (0: nowhere).
close_window() { python3 "$X11_TOOL" close "$1"; }
focus_window() { python3 "$X11_TOOL" focus "$1"; }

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

# Waits up to $1 seconds for the game to end and sets STATUS to its exit status, or fails.
wait_game_exit() {
  for _ in $(seq $(($1 * 10))); do
    kill -0 "$GAME_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$GAME_PID" 2>/dev/null && fail "the game did not end within $1 s"
  wait "$GAME_PID"
  STATUS=$?
  GAME_PID=""
}

# CPU time of a process in clock ticks (user + system).
cpu_ticks() {
  local stat
  stat=$(cat "/proc/$1/stat")
  stat=${stat##*) }
  set -- $stat
  echo $(( ${12} + ${13} ))
}

# A little-endian int32 of file $1 at byte offset $2.
le32() { od -An -t d4 -j "$2" -N 4 "$1" | tr -d ' '; }
