# Reads the mix SDL's disk audio driver writes (48 kHz, stereo, signed 16-bit little-endian) for
# the sound window test.
#   mix_tool.py size FILE                  bytes written so far
#   mix_tool.py onsets FILE FROM           seconds (from byte FROM) where sound rises out of silence
#   mix_tool.py seconds BYTES               how long a mix of BYTES lasts
#   mix_tool.py press FILE KEY             sends KEY with xdotool; prints the bytes written when it was sent
#   mix_tool.py click FILE AT              ms after byte AT of the first bright click, or "none"
#   mix_tool.py loud FILE FROM             samples after byte FROM that are not silent
import array
import os
import subprocess
import sys

RATE = 48000
FRAME_BYTES = 4


def samples(path, start):
    """The left channel from byte `start` (rounded down to a whole frame)."""
    start -= start % FRAME_BYTES
    with open(path, "rb") as f:
        f.seek(max(start, 0))
        data = f.read()
    data = data[: len(data) - len(data) % FRAME_BYTES]
    a = array.array("h")
    a.frombytes(data)
    if sys.byteorder != "little":
        a.byteswap()
    return a[0::2]


def window_energy(s, width, high_pass):
    """Mean square of each run of `width` samples; with `high_pass`, of the fourth difference,
    which keeps the bright top of the spectrum (a click's) and drops the music far below it."""
    if high_pass:
        s = [0] * 4 + [s[k] - 4 * s[k - 1] + 6 * s[k - 2] - 4 * s[k - 3] + s[k - 4] for k in range(4, len(s))]
    return [sum(v * v for v in s[i:i + width]) / width for i in range(0, len(s) - width, width)]


def onsets(path, start):
    width = RATE // 200  # 5 ms
    e = window_energy(samples(path, start), width, False)
    found, quiet = [], True
    for i, v in enumerate(e):
        if quiet and v > 1000 * 1000:
            found.append(i * width / RATE)
            quiet = False
        elif v < 30 * 30:
            quiet = True
    return found


def click(path, at):
    """The click is looked for from 100 ms before `at`; the 400 ms before that are the baseline."""
    before = RATE * 500 // 1000
    width = RATE // 500  # 2 ms
    s = samples(path, at - before * FRAME_BYTES)
    e = window_energy(s, width, True)
    base_windows = (before - RATE // 10) // width
    baseline = max(e[:base_windows]) if base_windows > 0 else 0
    for i in range(base_windows, len(e)):
        if e[i] > max(16 * baseline, 4000 * 4000):
            return (i * width - before) * 1000 // RATE
    return None


def main():
    cmd, path = sys.argv[1], sys.argv[2]
    if cmd == "size":
        print(os.path.getsize(path))
    elif cmd == "onsets":
        print(" ".join("%.3f" % t for t in onsets(path, int(sys.argv[3]))))
    elif cmd == "seconds":
        print(int(path) / FRAME_BYTES / RATE)
    elif cmd == "press":
        subprocess.run(["xdotool", "key", sys.argv[3]], check=True)
        print(os.path.getsize(path))
    elif cmd == "click":
        ms = click(path, int(sys.argv[3]))
        print("none" if ms is None else ms)
    elif cmd == "loud":
        print(sum(1 for v in samples(path, int(sys.argv[3])) if v != 0))


main()
