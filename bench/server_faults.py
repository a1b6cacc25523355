"""The ranking server's fault runs, for the figures of a report:

  python3 bench/server_faults.py --bin build [kill|postgresql|disk ...]

kill        the server killed with kill -9 in the middle of a burst: after a
            restart every answered entry is there, whole, and no entry is
            half there.
postgresql  PostgreSQL stopped in the middle of a run: 503 with a message
            while it is down, service back when it is.
disk        the SQLite file's disk full (a small tmpfs; needs root): 503,
            nothing torn.
"""
import argparse
import hashlib
import os
import shutil
import signal
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "server"))
from server_support import AS_ROOT, Cluster, Server, open_folder, record_bot  # noqa: E402


def games(a, folder, count):
    headless = os.path.join(a.bin, "kadrix-headless")
    base = [record_bot(headless, folder, 500 + s) for s in range(8)]
    return [base[n % len(base)] + f"# fault {n}\n".encode() for n in range(count)]


def all_entries(server):
    out, frm = [], 1
    while True:
        status, _, board = server.json("GET", f"/api/boards/all?from={frm}&limit=1000")
        assert status == 200, (status, board)
        out += board["entries"]
        if len(board["entries"]) < 1000:
            return out
        frm += 1000


def check_whole(server, sent_by_hash):
    """Every entry whole: its recording is the bytes that were sent."""
    bad = 0
    for e in all_entries(server):
        status, _, body = server.request("GET", e["recording"])
        if status != 200 or hashlib.sha256(body).hexdigest() != e["hash"] or \
                e["hash"] not in sent_by_hash:
            bad += 1
    return bad


def burst(server, bodies, clients, answered, stop=None):
    lock = threading.Lock()
    it = iter(list(bodies))

    def client():
        while not (stop and stop.is_set()):
            with lock:
                body = next(it, None)
            if body is None:
                return
            try:
                status, _, entry = server.send(body)
            except OSError:
                continue
            with lock:
                answered.append((status, entry, body))

    threads = [threading.Thread(target=client) for _ in range(clients)]
    for t in threads:
        t.start()
    return threads


def run_kill(a, folder):
    bodies = games(a, folder, 4000)
    sent = {hashlib.sha256(b).hexdigest() for b in bodies}
    server = Server(os.path.join(a.bin, "kadrix-server"), folder,
                    extra=["--sends-per-minute", "0"]).start()
    answered = []
    threads = burst(server, bodies, 32, answered)
    time.sleep(3)
    server.process.send_signal(signal.SIGKILL)
    server.process.wait()
    for t in threads:
        t.join(30)
    created = {e["id"] for s, e, _ in answered if s == 201}
    server.process = None
    server.start()
    stored = {e["id"] for e in all_entries(server)}
    missing = len(created - stored)
    bad = check_whole(server, sent)
    print(f"kill -9 after 3 s of a burst from 32 clients: {len(created)} answered 201, "
          f"{len(stored)} in the database after the restart ({len(stored - created)} stored "
          f"but not answered before the kill); answered but missing: {missing}; "
          f"entries not whole: {bad}")
    server.stop()
    return missing == 0 and bad == 0


def run_postgresql(a, folder):
    cluster = Cluster()
    try:
        bodies = games(a, folder, 60)
        server = Server(os.path.join(a.bin, "kadrix-server"), folder, db=cluster.url,
                        extra=["--sends-per-minute", "0"]).start()
        before = [server.send(b)[0] for b in bodies[:20]]
        cluster.stop("immediate")
        down = [server.send(b) for b in bodies[20:30]]
        board_down = server.json("GET", "/api/boards/all")
        cluster.start()
        after = [server.send(b)[0] for b in bodies[30:]]
        total = server.total()
        print(f"PostgreSQL up: {before.count(201)}/20 sent; stopped: answers "
              f"{sorted(set(s for s, _, _ in down))}, Retry-After "
              f"{sorted(set(h.get('Retry-After') for _, h, _ in down))}, message "
              f"\"{down[0][2]['error']}\"; the board: {board_down[0]}; started again: "
              f"{after.count(201)}/{len(after)} sent; {total} in the database")
        ok = all(s == 503 for s, _, _ in down) and after.count(201) == len(after) and \
            total == 20 + len(after)
        server.stop()
        return ok
    finally:
        cluster.close()


def run_disk(a, folder):
    if not AS_ROOT:
        print("disk: needs root for a small tmpfs; skipped")
        return True
    mount = os.path.join(folder, "small")
    os.makedirs(mount)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=3m,mode=0777", "tmpfs", mount],
                   check=True)
    try:
        bodies = games(a, folder, 400)
        sent = {hashlib.sha256(b).hexdigest() for b in bodies}
        server = Server(os.path.join(a.bin, "kadrix-server"), mount,
                        extra=["--sends-per-minute", "0"])
        server.log_path = os.path.join(folder, "disk-server.log")
        server.start()
        answers = []
        for b in bodies:
            status, headers, body = server.send(b)
            answers.append((status, headers, body))
            if status == 503 and len([s for s, _, _ in answers if s == 503]) >= 5:
                break
        created = [s for s, _, _ in answers].count(201)
        refused = [(h.get("Retry-After"), b["error"]) for s, h, b in answers if s == 503]
        serving = server.json("GET", "/api/boards/all?limit=1")[0]
        stored = len(all_entries(server))
        bad = check_whole(server, sent)
        server.stop()
        check = subprocess.run(["sqlite3", os.path.join(mount, "data", "ranking.sqlite"),
                                "PRAGMA integrity_check"], capture_output=True, text=True)
        print(f"disk full (3 MB tmpfs): {created} sent, then 503 {refused[:1]}; the boards "
              f"still answer {serving}; {stored} in the database, {bad} not whole; "
              f"integrity_check: {check.stdout.strip()}")
        return refused and stored == created and bad == 0 and check.stdout.strip() == "ok"
    finally:
        subprocess.run(["umount", mount])


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--bin", required=True)
    p.add_argument("runs", nargs="*", default=["kill", "postgresql", "disk"])
    a = p.parse_args()
    a.bin = os.path.abspath(a.bin)
    ok = True
    for run in a.runs:
        folder = open_folder(f"kadrix-fault-{run}-")
        try:
            ok &= bool({"kill": run_kill, "postgresql": run_postgresql, "disk": run_disk}[run](
                a, folder))
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
