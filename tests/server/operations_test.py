#!/usr/bin/env python3
# The operator's side of vireel-server against servers this test starts on 127.0.0.1: a backup
# of a live SQLite file restored, SQLite moved to PostgreSQL with every game, name and token,
# /readyz while PostgreSQL stops and starts, and a start-up that waits for PostgreSQL.
# usage: operations_test.py BUILD_DIR   (through operations_postgres.sh, which sets PG_URL)
import http.client
import json
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest

BUILD = os.path.abspath(sys.argv.pop(1))
HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(BUILD, "vireel-server")
MAKER = os.path.join(BUILD, "server", "server_replay_maker")
PG_URL = os.environ["PG_URL"]


def cluster(action):
    subprocess.run(["bash", "-c", "source '%s/postgres_cluster.sh'; pg_cluster_%s" % (HERE, action)], check=True)


def psql(sql):
    return subprocess.run(["psql", PG_URL, "-qAtc", sql], capture_output=True, text=True, check=True).stdout.strip()


def request(port, method, path, body=None, headers=None):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    connection.request(method, path, body=body, headers=headers or {})
    response = connection.getresponse()
    data = response.read()
    connection.close()
    return response.status, data


def wait_for(what, condition, seconds=15):
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        if condition():
            return True
        time.sleep(0.05)
    raise AssertionError("not within %d s: %s" % (seconds, what))


class Server:
    def __init__(self, scratch, db):
        self.log_path = os.path.join(scratch, "server-%d.log" % time.monotonic_ns())
        self.log = open(self.log_path, "w+")
        self.process = subprocess.Popen([SERVER, "--listen", "127.0.0.1:0", "--db", db, "--secret-file",
                                         os.path.join(scratch, "secret"), "--rate-address", "0", "--rate-player",
                                         "0"], stderr=self.log)
        self.port = 0

    def said(self):
        with open(self.log_path) as f:
            return f.read()

    def listening(self, seconds=15):
        def found():
            match = re.search(r"listening on http://127\.0\.0\.1:(\d+)/", self.said())
            self.port = int(match.group(1)) if match else 0
            return self.port > 0
        wait_for("the server listens", found, seconds)
        return self

    def stop(self):
        self.process.terminate()
        assert self.process.wait(timeout=20) == 0, self.said()
        self.log.close()


def run(*args):
    return subprocess.run([SERVER] + list(args), capture_output=True, text=True)


class Operations(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="vireel-server-ops-")
        with open(os.path.join(cls.scratch, "secret"), "w") as f:
            f.write("cd" * 32 + "\n")
        games = os.path.join(cls.scratch, "games")
        os.mkdir(games)
        subprocess.run([MAKER, "4242", "8", games], check=True)
        cls.games = []
        for n in range(8):
            with open(os.path.join(games, "game%d.dat" % n), "rb") as f:
                cls.games.append(f.read())

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def setUp(self):
        psql("SET client_min_messages = warning; DROP SCHEMA public CASCADE; CREATE SCHEMA public")
        self.sqlite = os.path.join(self.scratch, "live-%d.sqlite" % time.monotonic_ns())

    # Three players and six games on a fresh SQLite server: {token: [game ids]}.
    def fill(self, server):
        made = {}
        for n, name in enumerate(["Ada", "Bo\u00e9", "Cy"]):
            status, body = request(server.port, "POST", "/api/players", json.dumps({"name": name}),
                                   {"Content-Type": "application/json"})
            self.assertEqual(status, 201, body)
            token = json.loads(body)["token"]
            made[token] = []
            for game in self.games[2 * n:2 * n + 2]:
                status, body = self.submit(server, token, game)
                self.assertEqual(status, 201, body)
                made[token].append(json.loads(body)["id"])
        return made

    def submit(self, server, token, game):
        return request(server.port, "POST", "/api/games", game,
                       {"Authorization": "Bearer " + token, "Content-Type": "application/octet-stream"})

    # Every game as the API shows it, its file, and the ranking.
    def everything(self, server, made):
        seen = {}
        for ids in made.values():
            for game_id in ids:
                seen[game_id] = (request(server.port, "GET", "/api/games/%d" % game_id),
                                 request(server.port, "GET", "/api/games/%d/replay" % game_id))
        seen["ranking"] = request(server.port, "GET", "/api/rankings?board=all")
        return seen

    # Each token still names its player: a new game with it is stored under the same name.
    def tokens_work(self, server, made, games):
        for (token, ids), game in zip(made.items(), games):
            status, body = self.submit(server, token, game)
            self.assertEqual(status, 201, body)
            stored = json.loads(body)
            self.assertGreater(stored["id"], max(max(i) for i in made.values()))
            name = json.loads(request(server.port, "GET", "/api/games/%d" % ids[0])[1])["name"]
            self.assertEqual(json.loads(request(server.port, "GET", "/api/games/%d" % stored["id"])[1])["name"], name)

    def test_backup_of_a_live_file_restores_every_game(self):
        server = Server(self.scratch, "sqlite:" + self.sqlite).listening()
        made = self.fill(server)
        before = self.everything(server, made)
        copy = os.path.join(self.scratch, "backup.sqlite")
        done = run("backup", "--db", "sqlite:" + self.sqlite, copy)  # while the server runs
        self.assertEqual(done.returncode, 0, done.stderr)
        server.stop()
        restored = Server(self.scratch, "sqlite:" + copy).listening()
        self.assertEqual(self.everything(restored, made), before)
        self.tokens_work(restored, made, self.games[6:8])
        restored.stop()

        for args, status, words in [(["backup", "--db", PG_URL, copy], 1, "pg_dump"),
                                    (["backup", "--db", "sqlite:" + self.sqlite], 2, "usage"),
                                    (["backup", "--db", "sqlite:/nonexistent/x.sqlite", copy + "2"], 1, "cannot open")]:
            done = run(*args)
            self.assertEqual(done.returncode, status, done.stderr)
            self.assertIn(words, done.stderr)

    def test_migrate_to_postgres_keeps_every_game_name_and_token(self):
        server = Server(self.scratch, "sqlite:" + self.sqlite).listening()
        made = self.fill(server)
        hidden = str(next(iter(made.values()))[0])
        hid = run("admin", "--db", "sqlite:" + self.sqlite, "hide", hidden)  # a moderation_log row
        self.assertEqual(hid.returncode, 0, hid.stdout + hid.stderr)
        before = self.everything(server, made)
        server.stop()
        done = run("migrate", "--from", "sqlite:" + self.sqlite, "--to", PG_URL)
        self.assertEqual(done.returncode, 0, done.stderr)
        with sqlite3.connect(self.sqlite) as source:
            for table in ["signals", "moderation_log"]:
                rows = source.execute("SELECT COUNT(*) FROM " + table).fetchone()[0]
                self.assertGreater(rows, 0, table)
                self.assertEqual(psql("SELECT COUNT(*) FROM " + table), str(rows), table)
        # The log's ids go on after the rows copied.
        unhid = run("admin", "--db", PG_URL, "unhide", hidden)
        self.assertEqual(unhid.returncode, 0, unhid.stdout + unhid.stderr)
        hid = run("admin", "--db", PG_URL, "hide", hidden)
        self.assertEqual(hid.returncode, 0, hid.stdout + hid.stderr)
        moved = Server(self.scratch, PG_URL).listening()
        self.assertEqual(self.everything(moved, made), before)
        self.tokens_work(moved, made, self.games[6:8])
        moved.stop()
        again = run("migrate", "--from", "sqlite:" + self.sqlite, "--to", PG_URL)
        self.assertEqual(again.returncode, 1)
        self.assertIn("already holds players", again.stderr)
        missing = run("migrate", "--from", "sqlite:/nonexistent/x.sqlite", "--to", PG_URL)
        self.assertEqual(missing.returncode, 1, missing.stderr)

    def test_readiness_follows_the_database_and_start_up_waits_for_it(self):
        server = Server(self.scratch, PG_URL).listening()
        self.assertEqual(request(server.port, "GET", "/readyz")[0], 200)
        cluster("stop")
        try:
            wait_for("/readyz says 503", lambda: request(server.port, "GET", "/readyz")[0] == 503)
            self.assertEqual(request(server.port, "GET", "/healthz")[0], 200)
            late = Server(self.scratch, PG_URL)
            wait_for("the late server says it waits", lambda: "waiting for the database" in late.said())
        finally:
            cluster("up")
        wait_for("/readyz says 200 again", lambda: request(server.port, "GET", "/readyz")[0] == 200)
        late.listening(40)
        self.assertEqual(request(late.port, "GET", "/readyz")[0], 200)
        late.stop()
        server.stop()


if __name__ == "__main__":
    unittest.main(verbosity=2)
