"""Load on the ranking server: bot recordings sent by many clients at once
on 127.0.0.1, to one server on SQLite or to several sharing one PostgreSQL.

  python3 bench/server_load.py --bin build [--store sqlite|postgresql] [--servers N]
         [--clients 64] [--sends 3000] [--bases 64] [--verifiers N]

Prints the sends per second, the latency (median, 99th percentile), the
verifiers' CPU per game, the games' length, and checks that nothing is lost:
every 201 is in the database after the run, and nothing else is.

Each send is a distinct recording: one of --bases bot games with a comment
line of its own (the replay passes over comments), so every one verifies in
full and none is a copy of another.
"""
import argparse
import concurrent.futures
import http.client
import json
import os
import queue
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "server"))
from server_support import Cluster, Server, open_folder, record_bot  # noqa: E402


def children_cpu(pid):
    """CPU seconds of the waited-for children of `pid` (the verifiers)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[13]) + int(fields[14])) / ticks, (int(fields[11]) + int(fields[12])) / ticks


def own_cpu(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--bin", required=True)
    p.add_argument("--store", choices=["sqlite", "postgresql"], default="sqlite")
    p.add_argument("--servers", type=int, default=0)
    p.add_argument("--clients", type=int, default=64)
    p.add_argument("--sends", type=int, default=3000)
    p.add_argument("--bases", type=int, default=64)
    p.add_argument("--verifiers", type=int, default=0)
    a = p.parse_args()
    a.bin = os.path.abspath(a.bin)
    servers_wanted = a.servers or (2 if a.store == "postgresql" else 1)
    cores = os.cpu_count()
    verifiers = a.verifiers or max(1, cores // servers_wanted)

    folder = open_folder("kadrix-load-")
    cluster = None
    servers = []
    try:
        headless = os.path.join(a.bin, "kadrix-headless")
        started = time.monotonic()
        with concurrent.futures.ThreadPoolExecutor(min(cores, 8)) as pool:
            bases = list(pool.map(lambda s: record_bot(headless, folder, 1000 + s),
                                  range(a.bases)))
        lengths = [int(re.findall(rb"^# (\d+) end", b, re.M)[-1]) / 60000 for b in bases]
        print(f"{a.bases} bot games recorded in {time.monotonic() - started:.1f} s; "
              f"median length {statistics.median(lengths):.1f} min of play, "
              f"median size {statistics.median(len(b) for b in bases) / 1024:.0f} KB")
        db = None
        if a.store == "postgresql":
            cluster = Cluster()
            db = cluster.url
        for i in range(servers_wanted):
            s = Server(os.path.join(a.bin, "kadrix-server"), folder, db=db,
                       extra=["--sends-per-minute", "0", "--verifiers", str(verifiers),
                              "--queue", str(4 * verifiers + a.clients)])
            s.start()
            servers.append(s)
        before = [children_cpu(s.process.pid)[0] for s in servers]
        before_own = [own_cpu(s.process.pid) for s in servers]

        work = queue.Queue()
        for n in range(a.sends):
            work.put((n, bases[n % len(bases)] + f"# load {n}\n".encode()))
        results = []
        lock = threading.Lock()

        def client(k):
            server = servers[k % len(servers)]
            conn = http.client.HTTPConnection("127.0.0.1", server.port, timeout=120)
            mine = []
            while True:
                try:
                    n, body = work.get_nowait()
                except queue.Empty:
                    break
                t = time.monotonic()
                conn.request("POST", "/api/games", body=body)
                r = conn.getresponse()
                answer = r.read()
                latency = time.monotonic() - t
                if r.status == 503:  # busy: back in the queue, as a player would
                    work.put((n, body))
                    time.sleep(float(r.getheader("Retry-After", "1")) / 10)
                entry = json.loads(answer) if r.status == 201 else None
                mine.append((r.status, latency, entry and entry["id"]))
            conn.close()
            with lock:
                results.extend(mine)

        t0 = time.monotonic()
        threads = [threading.Thread(target=client, args=(k,)) for k in range(a.clients)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        elapsed = time.monotonic() - t0
        cpu = sum(children_cpu(s.process.pid)[0] - b for s, b in zip(servers, before))
        server_cpu = sum(own_cpu(s.process.pid) - b for s, b in zip(servers, before_own))

        statuses = {}
        for status, _, _ in results:
            statuses[status] = statuses.get(status, 0) + 1
        created = [(lat, i) for status, lat, i in results if status == 201]
        latencies = sorted(lat for lat, _ in created)
        ids = {i for _, i in created}
        # Nothing lost, nothing more: the database holds exactly the 201s.
        stored = set()
        frm = 1
        while True:
            status, _, board = servers[0].json("GET", f"/api/boards/all?from={frm}&limit=1000")
            assert status == 200, status
            stored |= {e["id"] for e in board["entries"]}
            if len(board["entries"]) < 1000:
                break
            frm += 1000
        lost = len(ids - stored)
        extra = len(stored - ids)
        games = len(created)
        print(f"store {a.store}, {len(servers)} server(s), {verifiers} verifiers each, "
              f"{cores} cores, {a.clients} clients")
        print(f"answers: {dict(sorted(statuses.items()))}")
        print(f"{games} games in {elapsed:.1f} s: {games / elapsed:.1f} sends/s "
              f"({games / elapsed / cores:.1f} a second per core)")
        print(f"latency of a 201: median {statistics.median(latencies) * 1000:.0f} ms, "
              f"99th percentile {latencies[int(len(latencies) * 0.99) - 1] * 1000:.0f} ms")
        per_game = cpu / max(1, statuses.get(201, 0) + statuses.get(422, 0))
        median_len = statistics.median(lengths)
        print(f"verify CPU per game: {per_game * 1000:.1f} ms (games of {median_len:.0f} min; "
              f"{per_game * 1000 * 10 / median_len:.1f} ms per ten minutes of play, "
              f"{median_len / 10 / per_game:.0f} ten-minute games a second per core); "
              f"the servers' own CPU: {server_cpu / max(1, games) * 1000:.2f} ms per game")
        print(f"in the database: {len(stored)}; lost: {lost}; not answered 201 but stored: {extra}")
        return 0 if lost == 0 and extra == 0 else 1
    finally:
        for s in servers:
            s.stop()
        if cluster:
            cluster.close()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
