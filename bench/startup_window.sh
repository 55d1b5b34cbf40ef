#!/usr/bin/env bash
# Start-up time and peak memory of the real program, measured from outside under Xvfb: the time
# until its window is mapped, until the first frame shows in it, and its peak resident memory.
# Usage: bash bench/startup_window.sh [path-to-vireel [repo-dir [runs]]]
set -u

repo=$(realpath "${2:-$(dirname "$0")/..}")
vireel=$(realpath "${1:-$repo/build/vireel}")
runs=${3:-5}

xvfb_pid=""
scratch=$(mktemp -d)
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

for n in 91 92 93 94 95 96 97 98 99; do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -nolisten tcp -screen 0 1024x768x24 >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
        DISPLAY=":$n" xdpyinfo >/dev/null 2>&1 && break
        sleep 0.1
    done
    export DISPLAY=":$n"
    break
done
[ -n "$xvfb_pid" ] || { echo "no free display for Xvfb"; exit 1; }

mkdir -m 700 "$scratch/run" "$scratch/play"
export XDG_RUNTIME_DIR="$scratch/run"
ln -s "$repo/Vireel_Data" "$scratch/play/Vireel_Data"
cd "$scratch/play" || exit 1

# Watches the screen through the X protocol: starts the game, notes when its window is mapped
# and when the first frame shows in it (the frame-rate text, drawn in every frame, appears),
# lets it run, reads its peak resident memory, then asks the window to close.
cat >"$scratch/measure.py" <<'EOF'
import os, socket, struct, subprocess, sys, time

def recv_exact(s, n):
    data = b""
    while len(data) < n:
        chunk = s.recv(n - len(data))
        if not chunk:
            sys.exit("X server closed the connection")
        data += chunk
    return data

s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.connect("/tmp/.X11-unix/X%s" % os.environ["DISPLAY"].lstrip(":").split(".")[0])
s.sendall(struct.pack("<BxHHHHxx", 0x6C, 11, 0, 0, 0))
head = recv_exact(s, 8)
setup = recv_exact(s, struct.unpack("<H", head[6:8])[0] * 4)
vendor_len, formats = struct.unpack("<H", setup[16:18])[0], setup[21]
screen = 32 + (vendor_len + 3) // 4 * 4 + formats * 8
root = struct.unpack("<I", setup[screen:screen + 4])[0]

def packet():
    p = recv_exact(s, 32)
    if p[0] == 1:
        p += recv_exact(s, struct.unpack("<I", p[4:8])[0] * 4)
    return p

def reply():
    while True:
        p = packet()
        if p[0] == 1:
            return p
        if p[0] == 0:
            sys.exit("X error %d" % p[1])

def atom(name):
    name = name.encode()
    s.sendall(struct.pack("<BBHHxx", 16, 0, 2 + (len(name) + 3) // 4, len(name)) + name
              + b"\0" * ((4 - len(name) % 4) % 4))
    return struct.unpack("<I", reply()[8:12])[0]

# SubstructureNotify on the root: hear of every window mapped.
s.sendall(struct.pack("<BxHIII", 2, 4, root, 0x800, 0x80000))
start = time.monotonic()
game = subprocess.Popen([sys.argv[1]])
window = None
while window is None:
    p = packet()
    if p[0] & 0x7F == 19:  # MapNotify
        window = struct.unpack("<I", p[8:12])[0]
mapped = time.monotonic()

def frame_shown():
    # The frame-rate text's corner of the window.
    s.sendall(struct.pack("<BBHIhhHHI", 73, 2, 5, window, 560, 440, 80, 24, 0xFFFFFFFF))
    data = reply()[32:]
    return any(data[i] or data[i + 1] or data[i + 2] for i in range(0, len(data), 4))

while not frame_shown():
    if game.poll() is not None:
        sys.exit("the game ended before showing a frame")
    time.sleep(0.001)
shown = time.monotonic()

time.sleep(float(sys.argv[2]))
peak_kb = 0
with open("/proc/%d/status" % game.pid) as status:
    for line in status:
        if line.startswith("VmHWM:"):
            peak_kb = int(line.split()[1])

protocols, delete = atom("WM_PROTOCOLS"), atom("WM_DELETE_WINDOW")
event = struct.pack("<BBHII5I", 33, 32, 0, window, protocols, delete, 0, 0, 0, 0)
s.sendall(struct.pack("<BBHII", 25, 0, 11, window, 0) + event)
status = game.wait(timeout=10)
print("%.1f %.1f %.1f %d" % ((mapped - start) * 1000, (shown - start) * 1000, peak_kb / 1024.0, status))
EOF

echo "run  window-mapped-ms  first-frame-ms  peak-rss-MB  exit"
results=()
for run in $(seq "$runs"); do
    line=$(python3 "$scratch/measure.py" "$vireel" 2) || { echo "run $run failed"; exit 1; }
    results+=("$line")
    echo "$run    $line"
done
printf '%s\n' "${results[@]}" | sort -n -k2 | awk '{ a[NR] = $2; m[NR] = $1; r[NR] = $3 }
    END { i = int((NR + 1) / 2); printf "median first frame %.1f ms (window mapped %.1f ms)\n", a[i], m[i] }'
printf '%s\n' "${results[@]}" | sort -n -k3 | tail -1 | awk '{ printf "largest peak RSS %.1f MB\n", $3 }'
