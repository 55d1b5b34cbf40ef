# One start of the game, watched through the X protocol: when its window is mapped, when the
# first frame shows in it (the frame-rate text, drawn in every frame, appears), and its peak
# resident memory after a few seconds of running; then it is asked to close.
# Usage: startup_measure.py path-to-vireel seconds-to-run   (DISPLAY set; run from the game's folder)
# Prints: window-mapped-ms first-frame-ms peak-rss-MB exit-status
import os, struct, subprocess, sys, time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from x11_tool import connect, packet, reply, send_close  # noqa: E402

s, root = connect(os.environ["DISPLAY"])
# SubstructureNotify on the root: hear of every window mapped.
s.sendall(struct.pack("<BxHIII", 2, 4, root, 0x800, 0x80000))
start = time.monotonic()
game = subprocess.Popen([sys.argv[1]])
window = None
while window is None:
    p = packet(s)
    if p[0] & 0x7F == 19:  # MapNotify
        window = struct.unpack("<I", p[8:12])[0]
mapped = time.monotonic()


def frame_shown():
    # GetImage of the frame-rate text's corner of the window.
    s.sendall(struct.pack("<BBHIhhHHI", 73, 2, 5, window, 560, 440, 80, 24, 0xFFFFFFFF))
    data = reply(s)[32:]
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

send_close(s, window)
status = game.wait(timeout=10)
print("%.1f %.1f %.1f %d" % ((mapped - start) * 1000, (shown - start) * 1000, peak_kb / 1024.0, status))
