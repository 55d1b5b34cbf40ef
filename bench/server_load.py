#!/usr/bin/env python3
# Load and fault runs of vireel-server on 127.0.0.1, each bounded in time and count: verified
# submissions a second and rankings a second (wrk), p99 latency at a fixed 200 submissions a
# second, peak memory; kill -9 under load and a restart (every 201 still there, nothing torn);
# hostile clients while a real client polls (bench/http_attack.py); with PostgreSQL (PG_URL set
# by server_load.sh): the database stopped and started under load, and two servers on one database. Prints one line a figure, with its goal.
# usage: server_load.py BUILD_DIR   (run through bench/server_load.sh)
import hashlib
import http_attack
import http.client
import json
import os
import re
import shutil
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

BUILD = os.path.abspath(sys.argv[1])
HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(BUILD, "vireel-server")
MAKER = os.path.join(BUILD, "server", "server_replay_maker")
BASE_GAMES = 20
REPLAY_BYTES = 36008
Z_AND_X = 0x30
LOG_END = 36000
SCRATCH = tempfile.mkdtemp(prefix="vireel-server-load-")
failures = []


def report(name, value, unit, goal=None, ok=None):
    verdict = ""
    if ok is not None:
        verdict = "  (goal %s: %s)" % (goal, "met" if ok else "MISSED")
    print("%-44s %10s %s%s" % (name, value, unit, verdict), flush=True)


def check(condition, what):
    print("  %s %s" % ("ok  " if condition else "FAIL", what), flush=True)
    if not condition:
        failures.append(what)


# Replay files: BASE_GAMES bot games, and as many variants of each as wanted: each variant is
# another game of the same score (Z and X together on a set of the game's free entries, which
# the maker lists), its set made of the phase and the serial, so its opening is its own too.
def make_games():
    folder = os.path.join(SCRATCH, "games")
    os.mkdir(folder)
    subprocess.run([MAKER, "777", str(BASE_GAMES), folder], check=True)
    games = []
    for n in range(BASE_GAMES):
        with open(os.path.join(folder, "game%d.dat" % n), "rb") as f:
            game = f.read()
        with open(os.path.join(folder, "game%d.free" % n)) as f:
            games.append((game, [int(line) for line in f]))
    return folder, games


def variant(games, phase, serial):
    game, free = games[serial % len(games)]
    mark = (phase << 16) | (serial // len(games))
    log = bytearray(game)
    for bit, entry in enumerate(free):
        if mark >> bit & 1:
            log[entry] = Z_AND_X
    return bytes(log)


class Server:
    def __init__(self, db, extra=(), port=0):
        self.log = open(os.path.join(SCRATCH, "server-%d.log" % time.monotonic_ns()), "w+")
        args = [SERVER, "--listen", "127.0.0.1:%d" % port, "--db", db, "--secret-file",
                os.path.join(SCRATCH, "secret"), "--rate-address", "0", "--rate-player", "0"] + list(extra)
        self.process = subprocess.Popen(args, stderr=self.log)
        self.port = 0
        for _ in range(200):
            self.log.seek(0)
            found = re.search(r"listening on http://127\.0\.0\.1:(\d+)/", self.log.read())
            if found:
                self.port = int(found.group(1))
                return
            time.sleep(0.02)
        raise RuntimeError("the server did not start: see " + self.log.name)

    def stop(self):
        self.process.terminate()
        return self.process.wait(timeout=20)

    def kill(self):
        self.process.kill()
        self.process.wait()

    def cpu_seconds(self):
        with open("/proc/%d/stat" % self.process.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def peak_memory_kb(self):
        with open("/proc/%d/status" % self.process.pid) as f:
            return int(re.search(r"VmHWM:\s+(\d+)", f.read()).group(1))


def request(port, method, path, body=None, headers=None, connection=None):
    c = connection or http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    c.request(method, path, body=body, headers=headers or {})
    response = c.getresponse()
    data = response.read()
    if connection is None:
        c.close()
    return response.status, data


def new_tokens(port, prefix, count):
    tokens = []
    for n in range(count):
        status, body = request(port, "POST", "/api/players", json.dumps({"name": "%s%d" % (prefix, n)}))
        assert status == 201, body
        tokens.append(json.loads(body)["token"])
    return tokens


def wrk(args):
    out = subprocess.run(["wrk"] + args, capture_output=True, text=True, timeout=120).stdout
    return out


# wrk posting new files for 8 s on 8 connections: files stored a second; every answer must be 201.
def wrk_submissions(port, folder, phase, what):
    env = dict(os.environ, GAMES=folder, GAME_COUNT=str(BASE_GAMES), TOKENS=os.path.join(SCRATCH, "tokens"),
               PHASE=str(phase))
    out = subprocess.run(["wrk", "-t2", "-c8", "-d8s", "-s", os.path.join(HERE, "server_submit.lua"),
                          "http://127.0.0.1:%d/" % port], capture_output=True, text=True, env=env,
                         timeout=120).stdout
    found = re.search(r"created (\d+) duplicate (\d+) other (\d+) seconds ([\d.]+)", out)
    created, duplicate, other, seconds = int(found[1]), int(found[2]), int(found[3]), float(found[4])
    check(duplicate == 0 and other == 0, "%s: every file stored (%d duplicate, %d other)" % (what, duplicate, other))
    return created, seconds


def submissions_per_second(server, folder, tokens):
    with open(os.path.join(SCRATCH, "tokens"), "w") as f:
        f.write("\n".join(tokens) + "\n")
    cpu_before = server.cpu_seconds()
    created, seconds = wrk_submissions(server.port, folder, 0, "one server")
    cpu = (server.cpu_seconds() - cpu_before) / max(created, 1)
    report("server CPU time per verified submission", "%.2f" % (cpu * 1000), "ms")
    return created / seconds


# The same run through `count` servers sharing one port (--reuse-port) and the database.
def submissions_processes(db, folder, count, phase):
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    servers = [Server(db, ["--reuse-port"], port=port) for _ in range(count)]
    created, seconds = wrk_submissions(port, folder, phase, "%d servers" % count)
    for server in servers:
        server.stop()
    return created / seconds


def rankings_per_second(port):
    out = wrk(["-t2", "-c16", "-d5s", "http://127.0.0.1:%d/api/rankings?board=all&limit=20" % port])
    check("Non-2xx" not in out, "every ranking request answered 200")
    return float(re.search(r"Requests/sec:\s+([\d.]+)", out).group(1))


# Fixed-rate submissions from `connections` threads, each on its own keep-alive connection and
# its own schedule: the latency of each answer, measured from when it was due.
def fixed_rate(port, games, token, phase, rate, seconds, connections=4):
    latencies, statuses = [], []
    lock = threading.Lock()
    start = time.monotonic() + 0.1
    per_thread = int(rate * seconds / connections)

    def run(k):
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
        for i in range(per_thread):
            due = start + (i * connections + k) / rate
            wait = due - time.monotonic()
            if wait > 0:
                time.sleep(wait)
            body = variant(games, phase, i * connections + k)
            status, _ = request(port, "POST", "/api/games", body, {"Authorization": "Bearer " + token}, c)
            with lock:
                latencies.append(time.monotonic() - due)
                statuses.append(status)

    threads = [threading.Thread(target=run, args=(k,)) for k in range(connections)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    latencies.sort()
    return latencies[int(len(latencies) * 0.99) - 1], latencies[len(latencies) // 2], statuses


# Submits new files from `count` threads until `stop` is set; notes every 201 (id, the file's
# seed and score, the score answered) and counts every status.
class Submitters:
    def __init__(self, ports, games, tokens, phase, count=4):
        self.created, self.statuses, self.stop = [], {}, threading.Event()
        self.lock = threading.Lock()
        self.threads = [threading.Thread(target=self.run, args=(ports, games, tokens[k % len(tokens)], phase, k,
                                                                count)) for k in range(count)]
        for t in self.threads:
            t.start()

    def run(self, ports, games, token, phase, k, count):
        serial = k
        while not self.stop.is_set():
            body = variant(games, phase, serial)
            port = ports[serial % len(ports)]
            try:
                status, data = request(port, "POST", "/api/games", body, {"Authorization": "Bearer " + token})
            except (OSError, http.client.HTTPException):
                status, data = "refused", b""
                time.sleep(0.01)
            with self.lock:
                self.statuses[status] = self.statuses.get(status, 0) + 1
                if status == 201:
                    answer = json.loads(data)
                    self.created.append((answer["id"], body[LOG_END:], answer["score"]))
            serial += count

    def finish(self):
        self.stop.set()
        for t in self.threads:
            t.join()


def every_created_game_is_there(port, created):
    for game_id, digest, score in created:
        status, body = request(port, "GET", "/api/games/%d" % game_id)
        if status != 200 or json.loads(body)["score"] != score:
            return False
        # The server serves the game's canonical file: the same seed and score as the file sent.
        status, body = request(port, "GET", "/api/games/%d/replay" % game_id)
        if status != 200 or len(body) != REPLAY_BYTES or body[LOG_END:] != digest:
            return False
    return True


def sqlite_runs(games, folder):
    db_path = os.path.join(SCRATCH, "load.sqlite")
    server = Server("sqlite:" + db_path)
    tokens = new_tokens(server.port, "load", 2)
    rate = submissions_per_second(server, folder, tokens)
    report("verified submissions/s (SQLite, wrk 8 conn)", "%.0f" % rate, "/s", ">= 1000", rate >= 1000)
    ranked = rankings_per_second(server.port)
    report("rankings served/s (wrk 16 conn)", "%.0f" % ranked, "/s", ">= 10000", ranked >= 10000)
    p99, p50, statuses = fixed_rate(server.port, games, tokens[0], 2, 200, 5)
    check(all(s == 201 for s in statuses), "every fixed-rate submission answered 201")
    report("latency at 200 submissions/s, p50", "%.1f" % (p50 * 1000), "ms")
    report("latency at 200 submissions/s, p99", "%.1f" % (p99 * 1000), "ms", "< 20 ms", p99 < 0.020)
    memory = server.peak_memory_kb() / 1024
    report("peak memory (VmHWM) after the runs above", "%.1f" % memory, "MB", "< 50 MB", memory < 50)
    server.stop()
    rate = submissions_processes("sqlite:" + db_path, folder, 2, 6)
    report("verified submissions/s, two --reuse-port servers", "%.0f" % rate, "/s", ">= 1000", rate >= 1000)
    server = Server("sqlite:" + db_path)

    # kill -9 in the middle of submissions, then a restart on the same file.
    load = Submitters([server.port], games, tokens, 3)
    time.sleep(2)
    server.kill()
    load.finish()
    server = Server("sqlite:" + db_path)
    check(every_created_game_is_there(server.port, load.created),
          "after kill -9: all %d games answered 201 are there, with their files" % len(load.created))
    server.stop()
    with sqlite3.connect(db_path) as db:
        integrity = db.execute("PRAGMA integrity_check").fetchone()[0]
        games_stored = db.execute("SELECT COUNT(*) FROM games").fetchone()[0]
        orphans = db.execute("SELECT COUNT(*) FROM games g LEFT JOIN replays r ON r.hash = g.replay_hash "
                             "WHERE r.hash IS NULL").fetchone()[0]
    check(integrity == "ok" and orphans == 0, "after kill -9: integrity_check %s, %d games without a file"
          % (integrity, orphans))
    report("games stored in the SQLite runs", games_stored, "")


def psql(sql):
    return subprocess.run(["psql", os.environ["PG_URL"], "-qAtc", sql], capture_output=True, text=True,
                          check=True).stdout.strip()


def cluster(action):
    subprocess.run(["bash", "-c", "source '%s/../tests/server/postgres_cluster.sh'; pg_cluster_%s" % (HERE, action)],
                   check=True)


def postgres_runs(games):
    url = os.environ["PG_URL"]
    server = Server(url)
    tokens = new_tokens(server.port, "pg", 2)
    load = Submitters([server.port], games, tokens, 4)
    time.sleep(1.5)
    before = dict(load.statuses)
    cluster("stop")
    time.sleep(2)
    during = {k: load.statuses.get(k, 0) - before.get(k, 0) for k in load.statuses}
    cluster("up")
    restarted = time.monotonic()
    recovered = None
    while time.monotonic() - restarted < 15 and recovered is None:
        created_before = len(load.created)
        time.sleep(0.1)
        if len(load.created) > created_before:
            recovered = time.monotonic() - restarted
    load.finish()
    check(during.get(503, 0) > 0 and during.get(500, 0) == 0,
          "database down: answers were 503 (%s)" % ", ".join("%s: %d" % kv for kv in sorted(during.items(), key=str)))
    check(recovered is not None, "database back: submissions stored again after %.1f s, same server process"
          % (recovered or -1))
    check(every_created_game_is_there(server.port, load.created),
          "every one of the %d games answered 201 is there" % len(load.created))
    server.stop()

    # Two servers on the database, every file sent to both at once.
    psql("DROP SCHEMA public CASCADE; CREATE SCHEMA public")
    a, b = Server(url), Server(url)
    tokens = new_tokens(a.port, "twin", 2)
    load = Submitters([a.port, b.port], games, tokens, 5, count=4)
    twins = Submitters([b.port, a.port], games, tokens, 5, count=4)  # the same files, the other way round
    time.sleep(4)
    load.finish()
    twins.finish()
    a.stop()
    b.stop()
    ids = [c[0] for c in load.created + twins.created]
    stored = int(psql("SELECT COUNT(*) FROM games"))
    distinct = int(psql("SELECT COUNT(DISTINCT replay_hash) FROM games"))
    check(len(ids) == len(set(ids)), "two servers: no game answered 201 twice (%d answers)" % len(ids))
    check(stored == len(ids) == distinct, "two servers: %d games stored, %d answered 201, %d distinct files"
          % (stored, len(ids), distinct))
    answered = len(ids) + load.statuses.get(200, 0) + twins.statuses.get(200, 0)
    report("answers through two servers on PostgreSQL", answered, "in 4 s (201 and 200)")

    # Verified submissions a second on PostgreSQL, through one server and through four.
    psql("DROP SCHEMA public CASCADE; CREATE SCHEMA public")
    server = Server(url)
    with open(os.path.join(SCRATCH, "tokens"), "w") as f:
        f.write("\n".join(new_tokens(server.port, "pgrate", 2)) + "\n")
    server.stop()
    for count, phase in [(1, 7), (4, 8)]:
        rate = submissions_processes(url, os.path.join(SCRATCH, "games"), count, phase)
        report("verified submissions/s, PostgreSQL, %d server%s" % (count, "s" if count > 1 else ""), "%.0f" % rate,
               "/s")


# A real client polls the daily and the rankings every 200 ms while hostile clients come one
# after the other (bench/http_attack.py); the listen backlog is asked of the kernel too.
def hostile_client_runs():
    server = Server("sqlite:" + os.path.join(SCRATCH, "hostile.sqlite"), ["--max-connections-per-address", "0"])
    rows = http_attack.hostile_runs(server.port, server.process.pid,
                                    ["/api/daily", "/api/rankings?board=all&limit=20"])
    probes = [r for r in rows if r[2]]
    worst = max(p[2][0] for p in probes)
    check(all(p[2][1] == 0 for p in probes), "hostile clients: the real client never failed")
    report("hostile clients: the real client's worst p99", "%.1f" % worst, "ms", "< 50 ms", worst < 50)
    memory = max(r[3] for r in rows)
    report("hostile clients: the server's largest memory", "%.0f" % memory, "MB", "< 100 MB", memory < 100)
    statuses = {r[0]: r[1] for r in rows}
    check(statuses["300 pipelined requests"] == "300 answered", "hostile clients: 300 pipelined answers")
    check(all(statuses[k] == "status 431" for k in statuses if "headers" in k), "hostile clients: 1 MB heads 431")
    with open("/proc/sys/net/core/somaxconn") as f:
        report("listen backlog (the system's largest)", f.read().strip(), "")
    server.stop()


def main():
    with open(os.path.join(SCRATCH, "secret"), "w") as f:
        f.write("ab" * 32 + "\n")
    try:
        folder, games = make_games()
        if os.environ.get("SERVER_LOAD_ONLY") != "postgres":
            sqlite_runs(games, folder)
            hostile_client_runs()
        if os.environ.get("PG_URL"):
            postgres_runs(games)
        else:
            print("PostgreSQL runs skipped: PG_URL not set")
    finally:
        shutil.rmtree(SCRATCH, ignore_errors=True)
    if failures:
        print("FAILED: " + "; ".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
