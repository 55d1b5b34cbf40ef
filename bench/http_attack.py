#!/usr/bin/env python3
# Hostile-client runs against one HTTP server on 127.0.0.1, each bounded in count and time: huge
# headers, idle and slow connections while a real client polls, pipelining, and malformed
# requests; prints one line a run (what was answered, the probe's p99, the server's memory).
# usage: http_attack.py PORT PID [PROBE_PATH...]   (PID: the server's, for its memory; also run
# from server_load.py through hostile_runs)
import socket
import sys
import threading
import time

PORT = 0
PID = 0
PROBES = ["/"]


def memory_mb():
    with open("/proc/%d/status" % PID) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return -1


def connect():
    sock = socket.create_connection(("127.0.0.1", PORT), timeout=10)
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return sock


# The status line of the first answer on `sock` ("-" when the server closed without one).
def status_of(sock):
    data = b""
    try:
        while b"\r\n" not in data:
            part = sock.recv(4096)
            if not part:
                break
            data += part
    except OSError:
        pass
    return data.split(b"\r\n")[0].decode(errors="replace").split(" ")[1] if data.startswith(b"HTTP/") else "-"


def raw(request):
    sock = connect()
    try:
        sock.sendall(request)
    except OSError:
        pass
    status = status_of(sock)
    sock.close()
    return status


# A real client: a GET every 200 ms, of each probe path in turn, each on a new connection (the
# harder case: a connection already open is served by a server that holds a thread for it),
# timing each from connect to the whole answer.
class Probe:
    def __init__(self):
        self.latencies, self.failures, self.running = [], 0, True
        self.thread = threading.Thread(target=self.run)
        self.thread.start()

    def run(self):
        sock = None
        turn = 0
        while self.running:
            started = time.monotonic()
            turn += 1
            try:
                sock = connect()
                sock.sendall(("GET %s HTTP/1.1\r\nHost: x\r\n\r\n" % PROBES[turn % len(PROBES)]).encode())
                answer = b""
                while b"\r\n\r\n" not in answer:
                    part = sock.recv(65536)
                    if not part:
                        raise OSError("closed")
                    answer += part
                head, _, body = answer.partition(b"\r\n\r\n")
                length = [int(l.split(b":")[1]) for l in head.split(b"\r\n") if l.lower().startswith(b"content-length:")]
                while length and len(body) < length[0]:
                    body += sock.recv(65536)
                self.latencies.append(time.monotonic() - started)
                sock.close()
            except OSError:
                self.failures += 1
                sock = None
            time.sleep(max(0, 0.2 - (time.monotonic() - started)))

    def finish(self):
        self.running = False
        self.thread.join()
        ordered = sorted(self.latencies) or [float("nan")]
        return ordered[min(len(ordered) - 1, int(len(ordered) * 0.99))] * 1000, self.failures


def huge_headers(count, at_once):
    head = b"GET / HTTP/1.1\r\nHost: x\r\n" + b"".join(b"X-F%06d: v\r\n" % i for i in range(count)) + b"\r\n"
    results = []
    threads = [threading.Thread(target=lambda: results.append(raw(head))) for _ in range(at_once)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return ",".join(sorted(set(results)))


# `count` connections that each send `opening` and then, if `trickle`, a byte every second, for
# `seconds`.
def slow_connections(count, opening, seconds, trickle=True):
    probe = Probe()
    socks = []
    for _ in range(count):
        try:
            socks.append(connect())
            socks[-1].sendall(opening)
        except OSError:
            break
    for _ in range(seconds):
        for s in socks if trickle else []:
            try:
                s.send(b"a")
            except OSError:
                pass
        time.sleep(1)
    opened = len(socks)
    for s in socks:
        s.close()
    return opened, probe.finish()


def pipelined(count):
    sock = connect()
    sock.sendall(b"GET %s HTTP/1.1\r\nHost: x\r\n\r\n" % PROBES[0].encode() * count)
    data, deadline = b"", time.monotonic() + 10
    sock.settimeout(2)
    try:
        while data.count(b"HTTP/1.1 ") < count and time.monotonic() < deadline:
            part = sock.recv(1 << 16)
            if not part:
                break
            data += part
    except OSError:
        pass
    sock.close()
    return data.count(b"HTTP/1.1 ")


MALFORMED = [
    ("two Content-Lengths", b"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab"),
    ("Content-Length 36008abc", b"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 36008abc\r\n\r\n"),
    ("space before colon", b"GET / HTTP/1.1\r\nHost : x\r\n\r\n"),
    ("folded header", b"GET / HTTP/1.1\r\nHost: x\r\nX-A: 1\r\n 2\r\n\r\n"),
    ("line without colon", b"GET / HTTP/1.1\r\nHost: x\r\nnocolon\r\n\r\n"),
    ("HTTP/1.1 without Host", b"GET / HTTP/1.1\r\n\r\n"),
    ("8 KB request line", b"GET /" + b"a" * 8192 + b" HTTP/1.1\r\nHost: x\r\n\r\n"),
]


# Every run in turn: (name, what happened, (probe p99 ms, probe failures) or None, memory MB).
def hostile_runs(port, pid, probes):
    global PORT, PID, PROBES
    PORT, PID, PROBES = port, pid, probes
    rows = [("at start", "", None, memory_mb())]

    def row(name, what, probe=None):
        rows.append((name, what, probe, memory_mb()))
        print("%-34s %-20s%s, memory %.0f MB" % (name, what, " probe p99 %6.1f ms, %d failed" % probe if probe else "",
                                                rows[-1][3]), flush=True)

    row("1 request, 1 MB of headers", "status " + huge_headers(100000, 1))
    row("16 requests, 1 MB of headers each", "status " + huge_headers(100000, 16))
    for count, opening, trickle, what in [
            (2000, b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n", False, "2000 idle keep-alive connections"),
            (500, b"GET / HTTP/1.1\r\nHost: x\r\nX-S: ", True, "500 slowloris (a byte a second)"),
            (200, b"POST /api/games HTTP/1.1\r\nHost: x\r\nContent-Length: 36008\r\n\r\n", True,
             "200 slow bodies (a byte a second)")]:
        opened, probe = slow_connections(count, opening, 6, trickle)
        row(what, "%d opened" % opened, probe)
    row("300 pipelined requests", "%d answered" % pipelined(300))
    for what, request in MALFORMED:
        row(what, "status " + raw(request))
    return rows


def main():
    hostile_runs(int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:] or ["/"])


if __name__ == "__main__":
    main()
