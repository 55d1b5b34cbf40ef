# What the real-window tests ask of the X server that no installed tool does: window-manager
# requests on a bare Xvfb, and pixels of a window's screenshot.
#   x11_tool.py close WINDOW          ask the window to close (WM_DELETE_WINDOW), as a close box does
#   x11_tool.py focus WINDOW          move the keyboard focus to the window (0: nowhere)
#   x11_tool.py pixel X Y             < xwd dump: prints the pixel's RRGGBB
#   x11_tool.py count X1 Y1 X2 Y2 C   < xwd dump: counts pixels of colour C in the box (far edge excluded)
#   x11_tool.py frame                 < xwd dump: the box of non-black pixels along the middle row and
#                                       column, "X1 Y1 X2 Y2" (far edges excluded): where the frame is shown
import os, socket, struct, sys


def recv_exact(s, n):
    data = b""
    while len(data) < n:
        chunk = s.recv(n - len(data))
        if not chunk:
            sys.exit("X server closed the connection")
        data += chunk
    return data


# A connection to the display, and the root window of its first screen.
def connect(display):
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.connect("/tmp/.X11-unix/X%s" % display.lstrip(":").split(".")[0])
    s.sendall(struct.pack("<BxHHHHxx", 0x6C, 11, 0, 0, 0))
    head = recv_exact(s, 8)
    if head[0] != 1:
        sys.exit("X server refused the connection")
    setup = recv_exact(s, struct.unpack("<H", head[6:8])[0] * 4)
    vendor_len, formats = struct.unpack("<H", setup[16:18])[0], setup[21]
    screen = 32 + (vendor_len + 3) // 4 * 4 + formats * 8
    return s, struct.unpack("<I", setup[screen:screen + 4])[0]


# The next event, reply or error.
def packet(s):
    p = recv_exact(s, 32)
    if p[0] == 1:
        p += recv_exact(s, struct.unpack("<I", p[4:8])[0] * 4)
    return p


def reply(s):
    while True:
        p = packet(s)
        if p[0] == 1:
            return p
        if p[0] == 0:
            sys.exit("X error %d" % p[1])


def atom(s, name):
    name = name.encode()
    pad = b"\0" * ((4 - len(name) % 4) % 4)
    s.sendall(struct.pack("<BBHHxx", 16, 0, 2 + (len(name) + 3) // 4, len(name)) + name + pad)
    return struct.unpack("<I", reply(s)[8:12])[0]


def send_close(s, window):
    protocols, delete = atom(s, "WM_PROTOCOLS"), atom(s, "WM_DELETE_WINDOW")
    event = struct.pack("<BBHII5I", 33, 32, 0, window, protocols, delete, 0, 0, 0, 0)
    s.sendall(struct.pack("<BBHII", 25, 0, 11, window, 0) + event)


def request(command, window):
    s, _ = connect(os.environ["DISPLAY"])
    if command == "close":
        send_close(s, window)
    elif command == "focus":
        s.sendall(struct.pack("<BBHII", 42, 0, 3, window, 0))
    s.sendall(struct.pack("<BxH", 43, 1))  # GetInputFocus: its reply means all of the above is done
    reply(s)


# The screenshot on stdin: its pixel function (x, y) -> RRGGBB, its width and its height.
def screenshot():
    data = sys.stdin.buffer.read()
    header = struct.unpack(">25I", data[:100])
    header_size, bpp, bytes_per_line, ncolors = header[0], header[11], header[12], header[19]
    base = header_size + ncolors * 12
    order = "little" if header[7] == 0 else "big"

    def pixel(x, y):
        at = base + y * bytes_per_line + x * (bpp // 8)
        return int.from_bytes(data[at:at + 4], order) & 0xFFFFFF

    return pixel, header[4], header[5]


def screenshot_pixels():
    return screenshot()[0]


# The first and last non-black pixel along a line of `length` pixels; (0, 0) when all are black.
def lit_span(lit, length):
    first = next((i for i in range(length) if lit(i)), None)
    if first is None:
        return 0, 0
    last = next(i for i in range(length - 1, -1, -1) if lit(i))
    return first, last + 1


def main():
    command = sys.argv[1]
    if command in ("close", "focus"):
        request(command, int(sys.argv[2], 0))
    elif command == "pixel":
        print("%06X" % screenshot_pixels()(int(sys.argv[2]), int(sys.argv[3])))
    elif command == "count":
        pixel = screenshot_pixels()
        x1, y1, x2, y2 = (int(v) for v in sys.argv[2:6])
        want = int(sys.argv[6], 16)
        print(sum(pixel(x, y) == want for y in range(y1, y2) for x in range(x1, x2)))
    elif command == "frame":
        pixel, w, h = screenshot()
        x1, x2 = lit_span(lambda x: pixel(x, h // 2) != 0, w)
        y1, y2 = lit_span(lambda y: pixel(w // 2, y) != 0, h)
        print(x1, y1, x2, y2)
    else:
        sys.exit("unknown command " + command)


if __name__ == "__main__":
    main()
