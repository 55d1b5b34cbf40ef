# Reads the mix SDL's disk audio driver writes (22.05 kHz, mono, signed 16-bit little-endian) for
# the sound window test.
#   mix_tool.py size FILE                  bytes written so far
#   mix_tool.py onsets FILE FROM           seconds (from byte FROM) where sound rises out of silence
#   mix_tool.py quiet FILE MS              exit 0 when the last MS ms written are silent
#   mix_tool.py seconds BYTES               how long a mix of BYTES lasts
#   mix_tool.py press FILE KEY             sends KEY with xdotool; prints the bytes written when it was sent
#   mix_tool.py rise FILE AT               ms after byte AT where sound first rises out of silence, or "none"
#   mix_tool.py loud FILE FROM             samples after byte FROM that are not silent
import array
import os
import subprocess
import sys

RATE = 22050
FRAME_BYTES = 2


def samples(path, start):
    """The samples from byte `start` (rounded down to a whole frame)."""
    start -= start % FRAME_BYTES
    with open(path, "rb") as f:
        f.seek(max(start, 0))
        data = f.read()
    data = data[: len(data) - len(data) % FRAME_BYTES]
    a = array.array("h")
    a.frombytes(data)
    if sys.byteorder != "little":
        a.byteswap()
    return a


def window_energy(s, width, high_pass):
    """Mean square of each run of `width` samples; with `high_pass`, of the fourth difference,
    which keeps the bright top of the spectrum (a click's) and drops the music far below it."""
    if high_pass:
        s = [0] * 4 + [s[k] - 4 * s[k - 1] + 6 * s[k - 2] - 4 * s[k - 3] + s[k - 4] for k in range(4, len(s))]
    return [sum(v * v for v in s[i:i + width]) / width for i in range(0, len(s) - width, width)]


def onsets(path, start):
    """A sound already under way at `start` is no onset: one counts only after a silence."""
    width = RATE // 200  # 5 ms
    e = window_energy(samples(path, start), width, False)
    found, after_silence = [], False
    for i, v in enumerate(e):
        if after_silence and v > 1000 * 1000:
            found.append(i * width / RATE)
            after_silence = False
        elif v < 30 * 30:
            after_silence = True
    return found


def quiet(path, ms):
    """Whether the last `ms` ms of the mix are silence (as onsets() takes it)."""
    width = RATE // 200
    count = RATE * ms // 1000
    size = os.path.getsize(path)
    if size < count * FRAME_BYTES:
        return False
    e = window_energy(samples(path, size - count * FRAME_BYTES), width, False)
    return len(e) > 0 and max(e) < 30 * 30


def rise(path, at):
    """Looked for from 100 ms before `at` (a sound already under way then is not the one sought);
    silence is what a muted music leaves: nothing above a mean square of 30 x 30."""
    before = RATE // 10
    width = RATE // 500  # 2 ms
    s = samples(path, at - before * FRAME_BYTES)
    e = window_energy(s, width, False)
    for i in range(len(e)):
        if e[i] > 300 * 300:
            return (i * width - before) * 1000 // RATE if i > 0 else None
    return None


def main():
    cmd, path = sys.argv[1], sys.argv[2]
    if cmd == "size":
        print(os.path.getsize(path))
    elif cmd == "onsets":
        print(" ".join("%.3f" % t for t in onsets(path, int(sys.argv[3]))))
    elif cmd == "quiet":
        sys.exit(0 if quiet(path, int(sys.argv[3])) else 1)
    elif cmd == "seconds":
        print(int(path) / FRAME_BYTES / RATE)
    elif cmd == "press":
        subprocess.run(["xdotool", "key", sys.argv[3]], check=True)
        print(os.path.getsize(path))
    elif cmd == "rise":
        ms = rise(path, int(sys.argv[3]))
        print("none" if ms is None else ms)
    elif cmd == "loud":
        print(sum(1 for v in samples(path, int(sys.argv[3])) if v != 0))


main()
