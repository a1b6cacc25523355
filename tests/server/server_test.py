"""kadrix-server as a player and an attacker meet it: games sent, refused,
listed, watched; bad input of every kind answered with its 4xx, nothing
stored, the server still serving. Run against SQLite or PostgreSQL:

  python3 server_test.py --bin BUILD --store sqlite|postgresql [unittest options]
"""
import argparse
import hashlib
import json
import os
import re
import resource
import shutil
import socket
import sqlite3
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from server_support import (AS_ROOT, Cluster, Server, open_folder, record_bot,  # noqa: E402
                            running)

ARGS = None
GAMES = {}  # recordings made once for every test
CLUSTER = None


def setUpModule():
    global CLUSTER
    folder = open_folder("kadrix-server-games-")
    GAMES["folder"] = folder
    headless = os.path.join(ARGS.bin, "kadrix-headless")
    # Games of their own (seeds apart), with the names the tests need.
    GAMES["plain"] = [record_bot(headless, folder, seed) for seed in (11, 12, 13)]
    GAMES["script"] = record_bot(headless, folder, 21, name="<script>")
    GAMES["sql"] = record_bot(headless, folder, 22, name="x';DROP--")
    GAMES["sjis"] = record_bot(headless, folder, 23, name=b"\x81\x20\xff\"A".decode("latin-1"))
    saved = tempfile.mkdtemp(prefix="saved-", dir=folder)
    with open(os.path.join(saved, "KADRIX.DAT"), "wb") as f:
        f.write(b"BOB\r\n100\r\n4\r\n2\r\n")
    GAMES["resumed"] = record_bot(headless, folder, 24, name=None, arguments=["/C"], dir=saved)
    GAMES["future"] = record_bot(headless, folder, 25, date="2099-12-31")
    if ARGS.store == "postgresql":
        CLUSTER = Cluster()


def tearDownModule():
    if CLUSTER:
        CLUSTER.close()
    shutil.rmtree(GAMES["folder"], ignore_errors=True)


def claim_more(recording, more=1):
    """The recording with its header claiming `more` points above its score."""
    def raise_score(match):
        return match.group(1) + str(int(match.group(2)) + more).encode() + match.group(3)
    return re.sub(rb"^(# ranking \S+ )(\d+)( )", raise_score, recording, count=1, flags=re.M)


class ServerCase(unittest.TestCase):
    """A fresh server (and a fresh database) for every test."""
    extra = ["--sends-per-minute", "0", "--request-seconds", "2"]
    verifier = None

    def setUp(self):
        self.folder = open_folder("kadrix-server-test-")
        self.web = os.path.join(self.folder, "web")
        os.makedirs(self.web)
        with open(os.path.join(self.web, "index.html"), "w") as f:
            f.write("<!DOCTYPE html><title>KADRIX</title>")
        os.chmod(self.web, 0o755)
        db = None
        if CLUSTER:
            name = f"t{time.monotonic_ns()}"
            subprocess.run(["psql", "-q", "-h", "127.0.0.1", "-p", str(CLUSTER.port), "-U",
                            "kadrix", "-d", "kadrix", "-c", f"CREATE DATABASE {name}"],
                           check=True, timeout=60)
            db = f"postgresql://kadrix@127.0.0.1:{CLUSTER.port}/{name}"
        self.server = Server(os.path.join(ARGS.bin, "kadrix-server"), self.folder, db=db,
                             extra=self.extra, web=self.web,
                             verifier=self.verifier and self.verifier(self.folder))
        self.server.start()

    def tearDown(self):
        self.server.stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def assertServing(self):
        status, _, body = self.server.json("GET", "/api/day")
        self.assertEqual(status, 200, body)


class SendingGames(ServerCase):
    def test_a_verified_game_enters_the_board_with_its_place_and_can_be_watched(self):
        games = GAMES["plain"]
        entries = []
        for game in games:
            status, headers, entry = self.server.send(game)
            self.assertEqual(status, 201, entry)
            self.assertEqual(headers["Location"], "/api/games/" + entry["id"])
            entries.append(entry)
        best_first = sorted(entries, key=lambda e: -e["score"])
        status, _, board = self.server.json("GET", "/api/boards/all")
        self.assertEqual(status, 200)
        self.assertEqual([e["id"] for e in board["entries"]], [e["id"] for e in best_first])
        self.assertEqual([e["places"]["all"] for e in board["entries"]], [1, 2, 3])
        # Each entry's own answer: its place, and the very bytes that were sent.
        for game, entry in zip(games, entries):
            status, _, alone = self.server.json("GET", "/api/games/" + entry["id"])
            self.assertEqual(status, 200)
            self.assertEqual(alone["places"]["all"], 1 + best_first.index(entry))
            self.assertEqual(alone["hash"], hashlib.sha256(game).hexdigest())
            status, _, recording = self.server.request("GET", entry["recording"])
            self.assertEqual((status, recording), (200, game))
            claimed = re.search(rb"^# ranking (\S+) (\d+) (\d+) ", game, re.M)
            self.assertEqual((entry["name"], entry["score"], entry["level"]),
                             (claimed.group(1).decode(), int(claimed.group(2)),
                              int(claimed.group(3))))
            self.assertEqual(entry["watch"],
                             "/index.html?watch=" + urllib.parse.quote(entry["recording"], safe=""))
        # The board in pieces.
        status, _, page = self.server.json("GET", "/api/boards/all?from=2&limit=1")
        self.assertEqual([e["id"] for e in page["entries"]], [best_first[1]["id"]])
        self.assertEqual(page["entries"][0]["places"]["all"], 2)

    def test_the_ranking_page_lists_every_entry_with_its_watch_link_without_script(self):
        for game in GAMES["plain"]:
            self.assertEqual(self.server.send(game)[0], 201)
        status, headers, page = self.server.request("GET", "/ranking")
        self.assertEqual(status, 200)
        self.assertIn("text/html", headers["Content-Type"])
        text = page.decode()
        self.assertNotIn("<script", text)
        _, _, board = self.server.json("GET", "/api/boards/all")
        for entry in board["entries"]:
            row = re.search(r"<tr><td class=\"n\">(\d+)</td><td>BOT</td><td class=\"n\">%d</td>"
                            r".*?href=\"([^\"]+)\"" % entry["score"], text)
            self.assertIsNotNone(row, entry)
            self.assertEqual(int(row.group(1)), entry["places"]["all"])
            self.assertEqual(row.group(2), entry["watch"])

    def test_names_are_stored_as_given_and_shown_as_text(self):
        cases = [  # (game, the name as the API gives it, as the page shows it)
            ("script", "<script>", "&lt;script&gt;"),
            ("sql", "x';DROP--", "x&#39;;DROP--"),
            # bytes Shift-JIS has no character for: shown as the game's "?"
            ("sjis", "? ?\"A", "? ?&quot;A"),
        ]
        for key, name, shown in cases:
            with self.subTest(name=name):
                status, _, entry = self.server.send(GAMES[key])
                self.assertEqual(status, 201, entry)
                self.assertEqual(entry["name"], name)
                _, _, recording = self.server.request("GET", entry["recording"])
                self.assertEqual(recording, GAMES[key])
                _, _, page = self.server.request("GET", "/ranking")
                self.assertIn(f"<td>{shown}</td>", page.decode())
        self.assertEqual(self.server.total(), len(cases))
        self.assertNotIn(b"<script>", self.server.request("GET", "/ranking")[2])

    def test_the_daily_game_enters_the_days_board_too(self):
        status, _, day = self.server.json("GET", "/api/day")
        self.assertEqual(status, 200)
        self.assertRegex(day["date"], r"^\d{4}-\d\d-\d\d$")
        daily = record_bot(os.path.join(ARGS.bin, "kadrix-headless"), self.folder, 31,
                           clock=day["clock"], date=day["date"])
        ordinary = record_bot(os.path.join(ARGS.bin, "kadrix-headless"), self.folder, 31,
                              clock=day["clock"] + 1, date=day["date"])
        status, _, entry = self.server.send(daily)
        self.assertEqual(status, 201, entry)
        self.assertEqual((entry["day"], entry["places"]), (day["date"], {"all": 1, "day": 1}))
        status, _, other = self.server.send(ordinary)
        self.assertEqual(status, 201, other)
        self.assertIsNone(other["day"])
        _, _, board = self.server.json("GET", day["board"])
        self.assertEqual([e["id"] for e in board["entries"]], [entry["id"]])
        self.assertEqual(self.server.total(), 2)
        status, _, page = self.server.request("GET", day["ranking"])
        self.assertIn(entry["watch"], page.decode())
        self.assertNotIn(other["watch"], page.decode())
        # The same day's clock is the same for the next server on this store.
        self.server.stop()
        self.server.start()
        self.assertEqual(self.server.json("GET", "/api/day")[2], day)


class BadInput(ServerCase):
    def test_each_is_refused_with_its_status_and_nothing_is_stored(self):
        plain = GAMES["plain"][0]
        cases = [  # (what, body, status, words of the answer's message)
            ("not a recording", b"hello, world\n", 422, "not a recording"),
            ("binary bytes", bytes(range(256)) * 64, 422, "not a recording"),
            ("nothing", b"", 422, "nothing was sent"),
            ("a truncated recording", plain[: len(plain) // 2], 422, ""),
            ("a score above what it reaches", claim_more(plain), 422, "not verified"),
            ("a resumed game", GAMES["resumed"], 422, "resumed a saved game"),
            ("a date in the future", GAMES["future"], 422, "still to come"),
            ("2 MB", plain * (2 * 1024 * 1024 // len(plain) + 1), 413, "larger than 1 MB"),
        ]
        for what, body, status, words in cases:
            with self.subTest(what):
                got, _, answer = self.server.send(body)
                self.assertEqual(got, status, answer)
                self.assertIn(words, answer["error"])
                self.assertEqual(self.server.total(), 0)
                self.assertServing()

    def test_another_days_clock_with_this_days_date_is_refused(self):
        _, _, day = self.server.json("GET", "/api/day")
        yesterday = time.strftime("%Y-%m-%d", time.gmtime(time.time() - 86400))
        game = record_bot(os.path.join(ARGS.bin, "kadrix-headless"), self.folder, 32,
                          clock=day["clock"], date=yesterday)
        status, _, answer = self.server.send(game)
        self.assertEqual(status, 422, answer)
        self.assertIn("daily game of " + day["date"], answer["error"])
        self.assertEqual(self.server.total(), 0)

    def test_the_same_recording_twice_is_a_conflict(self):
        status, _, entry = self.server.send(GAMES["plain"][1])
        self.assertEqual(status, 201)
        status, _, again = self.server.send(GAMES["plain"][1])
        self.assertEqual((status, again["id"]), (409, entry["id"]))
        self.assertEqual(self.server.total(), 1)

    def raw(self, data, wait=5):
        """Sends raw bytes; the answer, until the server closes."""
        with socket.create_connection(("127.0.0.1", self.server.port), timeout=wait) as s:
            s.sendall(data)
            answer = b""
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    return answer
                answer += chunk

    def test_paths_outside_the_pages_folder_are_not_found(self):
        outside = os.path.join(self.folder, "secret.txt")
        with open(outside, "w") as f:
            f.write("the secret")
        os.symlink(outside, os.path.join(self.web, "link.txt"))
        os.makedirs(os.path.join(self.web, ".hidden"))
        for path in ["/../secret.txt", "/%2e%2e/secret.txt", "/..%2fsecret.txt",
                     "/%2e%2e%2f%2e%2e%2f%2e%2e%2fetc%2fpasswd", "/link.txt", "/.hidden/",
                     "/index.html%00.png", "/..\\secret.txt", "//etc/passwd", "/%zz"]:
            with self.subTest(path):
                answer = self.raw(f"GET {path} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"
                                  .encode())
                self.assertRegex(answer, rb"^HTTP/1.1 40[04] ")
                self.assertNotIn(b"the secret", answer)
                self.assertNotIn(b"root:", answer)
        status, _, page = self.server.request("GET", "/")
        self.assertEqual((status, page[:15]), (200, b"<!DOCTYPE html>"))

    def test_a_method_the_address_does_not_take(self):
        cases = [("GET", "/api/games", "POST"), ("DELETE", "/api/games", "POST"),
                 ("POST", "/ranking", "GET, HEAD"), ("PUT", "/index.html", "GET, HEAD"),
                 ("DELETE", "/api/boards/all", "GET, HEAD")]
        for method, path, allow in cases:
            with self.subTest(f"{method} {path}"):
                status, headers, _ = self.server.request(method, path, body=b"x")
                self.assertEqual((status, headers.get("Allow")), (405, allow))
        self.assertEqual(self.server.total(), 0)

    def test_a_body_that_never_finishes_is_cut_off_after_the_time_limit(self):
        started = time.monotonic()
        answer = self.raw(b"POST /api/games HTTP/1.1\r\nHost: x\r\nContent-Length: 5000\r\n\r\n"
                          b"# kadrix-recording 1\n", wait=10)
        took = time.monotonic() - started
        self.assertEqual(answer, b"")
        self.assertLess(took, 6)  # --request-seconds 2
        self.assertGreater(took, 1.5)
        self.assertServing()
        self.assertEqual(self.server.total(), 0)

    def test_thousands_of_slow_connections_do_not_stop_the_others(self):
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        wanted = 2000
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, max(soft, wanted + 200)), hard))
        slow = []
        try:
            for _ in range(wanted):
                s = socket.create_connection(("127.0.0.1", self.server.port), timeout=5)
                s.sendall(b"GET /api/day HTTP/1.1\r\nHo")
                slow.append(s)
            status, _, entry = self.server.send(GAMES["plain"][2])
            self.assertEqual(status, 201, entry)
            self.assertServing()
            # The send was served while the slow ones still held their
            # connections: the last of them has not been closed yet.
            slow[-1].setblocking(False)
            with self.assertRaises(BlockingIOError):
                slow[-1].recv(1)
            slow[-1].setblocking(True)
            # Every one of them is closed at its deadline.
            time.sleep(2.5)
            closed = 0
            for s in slow:
                s.settimeout(3)
                try:
                    closed += s.recv(10) == b""
                except (ConnectionResetError, socket.timeout):
                    closed += 1
            self.assertEqual(closed, wanted)
        finally:
            for s in slow:
                s.close()


def fake_verifier(folder):
    """A verifier that hangs or crashes, as the recording asks (without a
    process of its own: the verifier may start none)."""
    path = os.path.join(folder, "fake-verify.sh")
    with open(path, "w") as f:
        f.write("#!/bin/sh\n"
                "read -r line < \"$1\"\n"
                "case $line in\n"
                "  hang) exec sleep 60 ;;\n"
                "  crash) kill -SEGV $$ ;;\n"
                "esac\n"
                "exit 3\n")
    os.chmod(path, 0o755)
    return path


class BrokenVerifier(ServerCase):
    extra = ServerCase.extra + ["--verify-wall", "1"]
    verifier = staticmethod(fake_verifier)

    def test_a_recording_that_hangs_or_crashes_its_verifier_is_refused(self):
        cases = [(b"hang", "longer than 1 s"), (b"crash", "crashed"),
                 (b"anything", "broke off")]
        for body, words in cases:
            with self.subTest(body):
                status, _, answer = self.server.send(body)
                self.assertEqual(status, 422, answer)
                self.assertIn(words, answer["error"])
                self.assertServing()
        self.assertEqual(self.server.total(), 0)


class Crowds(ServerCase):
    extra = ["--verifiers", "1", "--queue", "0", "--sends-per-minute", "4"]

    def test_busy_verifiers_answer_503_and_one_address_sending_too_often_429(self):
        games = [record_bot(os.path.join(ARGS.bin, "kadrix-headless"), self.folder, 40 + i)
                 for i in range(3)]
        answers = []

        def send(game):
            answers.append(self.server.request("POST", "/api/games", game))

        threads = [threading.Thread(target=send, args=(g,)) for g in games]
        for t in threads:
            t.start()
        for t in threads:
            t.join(60)
        statuses = sorted(a[0] for a in answers)
        self.assertIn(201, statuses)
        self.assertIn(503, statuses)
        for status, headers, _ in answers:
            if status == 503:
                self.assertGreater(int(headers["Retry-After"]), 0)
        # Four sends a minute: the fifth within the minute is refused.
        self.server.send(b"x")
        status, headers, body = self.server.request("POST", "/api/games", b"y")
        self.assertEqual(status, 429, body)
        self.assertGreater(int(headers["Retry-After"]), 0)
        self.assertEqual(self.server.total(), statuses.count(201))


class Clients(ServerCase):
    def test_kadrix_headless_send_prints_the_entry_or_the_refusal(self):
        game = os.path.join(self.folder, "game.rec")
        with open(game, "wb") as f:
            f.write(GAMES["plain"][0])
        cheat = os.path.join(self.folder, "cheat.rec")
        with open(cheat, "wb") as f:
            f.write(claim_more(GAMES["plain"][1], 10))
        url = f"http://127.0.0.1:{self.server.port}"
        cases = [  # (address, file, status, what it prints)
            (url, game, 0, r"^entered: BOT, score \d+, level \d+, 2000-01-01: place 1 of all "
                           r"time\nentry: http://127\.0\.0\.1:\d+/api/games/[0-9a-f]{16}\n"
                           r"watch: http://127\.0\.0\.1:\d+/index\.html\?watch=\S+\n$"),
            (url, game, 1, r"^refused \(409\): this recording was sent before\n$"),
            (url + "/", cheat, 1, r"^refused \(422\): not verified: the replay reaches "),
            ("http://127.0.0.1:1", game, 2, r"cannot be reached"),
            ("ftp://127.0.0.1", game, 2, r"must begin with http:// or https://"),
        ]
        for address, path, code, printed in cases:
            with self.subTest(address=address, path=path, code=code):
                result = subprocess.run([os.path.join(ARGS.bin, "kadrix-headless"), "--send",
                                         address, path], capture_output=True, text=True,
                                        timeout=60)
                self.assertEqual(result.returncode, code, result)
                self.assertRegex(result.stdout + result.stderr, printed)
        self.assertEqual(self.server.total(), 1)


class StoreDown(ServerCase):
    def test_while_postgresql_is_down_every_answer_is_503_and_then_service_is_back(self):
        if not CLUSTER:
            self.skipTest("PostgreSQL only (bench/server_faults.py fills SQLite's disk)")
        first, second, third = GAMES["plain"]
        self.assertEqual(self.server.send(first)[0], 201)
        CLUSTER.stop("immediate")
        try:
            for method, path, body in [("POST", "/api/games", second),
                                       ("GET", "/api/boards/all", None),
                                       ("GET", "/ranking", None), ("GET", "/api/day", None)]:
                with self.subTest(f"{method} {path}"):
                    status, headers, answer = self.server.request(method, path, body)
                    if path == "/api/day":  # the key is held: today's game is still known
                        self.assertEqual(status, 200)
                        continue
                    self.assertEqual(status, 503, answer)
                    self.assertIn(b"PostgreSQL", answer)
                    self.assertGreater(int(headers["Retry-After"]), 0)
        finally:
            CLUSTER.start()
        for game in (second, third):
            status, _, entry = self.server.send(game)
            self.assertEqual(status, 201, entry)
        self.assertEqual(self.server.total(), 3)


class Housekeeping(ServerCase):
    def test_one_log_line_per_request_and_never_the_body(self):
        marker = GAMES["script"]
        self.server.send(marker)
        self.server.send(b"a body that is no recording")
        self.server.request("GET", "/ranking")
        self.server.stop()
        lines = [l for l in self.server.log_text().splitlines() if " /" in l]
        self.assertEqual(len(lines), 3, lines)
        self.assertRegex(lines[0], r" 127\.0\.0\.1 POST /api/games 201 \d+ \d+ms$")
        self.assertNotIn("kadrix-recording", self.server.log_text())
        self.assertNotIn("a body that", self.server.log_text())

    def test_the_data_folder_and_the_database_are_the_servers_alone(self):
        if self.server.db:
            self.skipTest("the key is in PostgreSQL")
        mode = stat.S_IMODE(os.stat(self.server.data).st_mode)
        self.assertEqual(mode, 0o700)
        for name in os.listdir(self.server.data):
            self.assertEqual(stat.S_IMODE(os.stat(os.path.join(self.server.data, name)).st_mode),
                             0o600, name)
        # The key is in the database and nowhere in the log.
        key = sqlite3.connect(os.path.join(self.server.data, "ranking.sqlite")).execute(
            "SELECT value FROM server_keys WHERE name = 'daily'").fetchone()[0]
        self.assertRegex(key, r"^[0-9a-f]{64}$")
        self.assertNotIn(key, self.server.log_text())

    def test_root_is_refused_without_a_user_to_become(self):
        if not AS_ROOT:
            self.skipTest("needs root")
        result = subprocess.run([os.path.join(ARGS.bin, "kadrix-server"), "--data",
                                 os.path.join(self.folder, "root-data"), "--port", "0"],
                                capture_output=True, timeout=20)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"will not serve as root", result.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.folder, "root-data")))

    def test_reverify_marks_the_entries_the_current_game_no_longer_reaches(self):
        entries = [self.server.send(g)[2] for g in GAMES["plain"][:2]]
        self.server.stop()
        refusing = os.path.join(self.folder, "refusing-verify.sh")
        with open(refusing, "w") as f:
            f.write("#!/bin/sh\necho '{\"verdict\":\"refused\",\"message\":\"not verified: "
                    "the replay reaches less\"}'\nexit 1\n")
        os.chmod(refusing, 0o755)
        cases = [  # (verifier, exit status, state of every entry)
            (None, 0, "verified"),
            (refusing, 1, "stale"),
            (None, 0, "verified"),
        ]
        for verifier, code, state in cases:
            with self.subTest(verifier=verifier):
                self.server.verifier = verifier
                result = subprocess.run(self.server.argv("reverify"), capture_output=True,
                                        timeout=120)
                self.assertEqual(result.returncode, code, result)
                self.assertIn(b"2 entries", result.stdout)
                self.server.start()
                for entry in entries:
                    _, _, now = self.server.json("GET", "/api/games/" + entry["id"])
                    self.assertEqual(now["state"], state)
                page = self.server.request("GET", "/ranking")[2].decode()
                self.assertEqual("no longer reaches its score" in page, state == "stale")
                self.server.stop()
        self.server.start()


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--store", choices=["sqlite", "postgresql"], default="sqlite")
    ARGS, rest = parser.parse_known_args()
    ARGS.bin = os.path.abspath(ARGS.bin)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
