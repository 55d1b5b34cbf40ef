#!/usr/bin/env bash
# The real program in a real window under Xvfb: one copy at a time, a 640 x 480 window, and a
# close request or a signal ends it normally with the score file written.
# Arguments: path-to-vireel repo-dir.
set -u
set -m  # the game gets its own process group, so SIGINT reaches it as it would from a terminal

vireel=$(realpath "$1")
repo=$(realpath "$2")

xvfb_pid=""
game_pid=""
scratch=$(mktemp -d)

cleanup() {
    [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    exit 1
}

# A window-manager request Xvfb has nobody to send for us: speaks just enough of the X protocol
# to ask a window to close (WM_DELETE_WINDOW) or to move the keyboard focus (0 = nowhere).
cat >"$scratch/x11.py" <<'EOF'
import os, socket, struct, sys

def recv_exact(s, n):
    data = b""
    while len(data) < n:
        chunk = s.recv(n - len(data))
        if not chunk:
            sys.exit("X server closed the connection")
        data += chunk
    return data

def connect(display):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.connect("/tmp/.X11-unix/X%s" % display.lstrip(":").split(".")[0])
    s.sendall(struct.pack("<BxHHHHxx", 0x6C, 11, 0, 0, 0))
    head = recv_exact(s, 8)
    if head[0] != 1:
        sys.exit("X server refused the connection")
    recv_exact(s, struct.unpack("<H", head[6:8])[0] * 4)
    return s

def reply(s):
    while True:
        packet = recv_exact(s, 32)
        if packet[0] == 1:
            return packet + recv_exact(s, struct.unpack("<I", packet[4:8])[0] * 4)
        if packet[0] == 0:
            sys.exit("X error %d" % packet[1])

def atom(s, name):
    name = name.encode()
    pad = b"\0" * ((4 - len(name) % 4) % 4)
    s.sendall(struct.pack("<BBHHxx", 16, 0, 2 + (len(name) + 3) // 4, len(name)) + name + pad)
    return struct.unpack("<I", reply(s)[8:12])[0]

s = connect(os.environ["DISPLAY"])
command, window = sys.argv[1], int(sys.argv[2], 0)
if command == "close":
    protocols, delete = atom(s, "WM_PROTOCOLS"), atom(s, "WM_DELETE_WINDOW")
    event = struct.pack("<BBHII5I", 33, 32, 0, window, protocols, delete, 0, 0, 0, 0)
    s.sendall(struct.pack("<BBHII", 25, 0, 11, window, 0) + event)
elif command == "focus":
    s.sendall(struct.pack("<BBHII", 42, 0, 3, window, 0))
s.sendall(struct.pack("<BxH", 43, 1))  # GetInputFocus: its reply means all of the above is done
reply(s)
EOF

start_xvfb() {
    for n in 91 92 93 94 95 96 97 98 99; do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
        Xvfb ":$n" -nolisten tcp -screen 0 1024x768x24 >/dev/null 2>&1 &
        xvfb_pid=$!
        for _ in $(seq 50); do
            if DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
                export DISPLAY=":$n"
                return 0
            fi
            kill -0 "$xvfb_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill "$xvfb_pid" 2>/dev/null
        xvfb_pid=""
    done
    fail "no free display for Xvfb"
}

# Waits up to $1 seconds for the game to end and sets `status` to its exit status, or fails.
wait_game_exit() {
    for _ in $(seq $(($1 * 10))); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$game_pid" 2>/dev/null && fail "the game did not end within $1 s"
    wait "$game_pid"
    status=$?
    game_pid=""
}

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# Starts the game and sets `window` to its window's id once it is mapped.
start_game() {
    rm -f save_data.dat
    "$vireel" &
    game_pid=$!
    window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Vireel$' | head -1)
    [ -n "$window" ] || fail "no window named Vireel appeared"
}

expect_clean_end() {
    wait_game_exit 10
    echo "$1: exit status $status"
    [ "$status" = 0 ] || fail "$1: exit status $status, expected 0"
    [ -f save_data.dat ] || fail "$1: save_data.dat not written"
    [ "$(stat -c %s save_data.dat)" = 16 ] || fail "$1: save_data.dat is not 16 bytes"
}

start_xvfb
mkdir -m 700 "$scratch/run" "$scratch/play"
export XDG_RUNTIME_DIR="$scratch/run"  # a lock of our own, whatever else runs on this machine
ln -s "$repo/Vireel_Data" "$scratch/play/Vireel_Data"
cd "$scratch/play" || fail "no scratch folder"

# With no display at all the game does not run unseen: it ends at once with 255.
timeout 10 env -u DISPLAY -u WAYLAND_DISPLAY "$vireel"
headless=$?
[ "$headless" = 255 ] || fail "without a display the game exited with $headless, expected 255"
[ -e save_data.dat ] && fail "without a display the game wrote save_data.dat"

# One window of 640 x 480; a second copy ends at once with 255 and touches nothing.
start_game
geometry=$(xwininfo -id "$window")
echo "$geometry" | grep -q 'Width: 640' || fail "window is not 640 wide"
echo "$geometry" | grep -q 'Height: 480' || fail "window is not 480 high"
timeout 10 "$vireel"
second=$?
[ "$second" = 255 ] || fail "second copy exited with $second, expected 255"
[ "$(xdotool search --name '^Vireel$' | wc -l)" = 1 ] || fail "second copy opened a window"
[ -e save_data.dat ] && fail "second copy wrote save_data.dat"

# The close box (what a window manager sends for it and for Alt+F4).
python3 "$scratch/x11.py" close "$window" || fail "could not send the close request"
expect_clean_end "close request"

# A signal (a logout) ends the game normally, even while it waits without the focus, during
# which it must not spin.
for signal in TERM INT HUP; do
    start_game
    python3 "$scratch/x11.py" focus "$window" || fail "could not focus the window"
    sleep 0.3
    python3 "$scratch/x11.py" focus 0 || fail "could not take the focus away"
    sleep 0.3
    before=$(cpu_ticks "$game_pid")
    sleep 1
    after=$(cpu_ticks "$game_pid")
    [ $((after - before)) -le 2 ] || fail "without the focus the game used $((after - before)) ticks of CPU in 1 s"
    kill -"$signal" "$game_pid"
    expect_clean_end "SIG$signal"
done

echo "startup_window: ok"
