"""Starting kadrix-server (and a private PostgreSQL) for the tests and the
load runs: each in a temporary folder of its own, on 127.0.0.1, with bounded
time, stopped by pid."""
import contextlib
import http.client
import json
import os
import pwd
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import time

AS_ROOT = os.geteuid() == 0
# Started as root, the server and PostgreSQL run as this user.
USER = "nobody"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def unprivileged(argv):
    """argv run as USER when we are root (PostgreSQL will not run as root)."""
    if not AS_ROOT:
        return argv
    return ["setpriv", f"--reuid={USER}", f"--regid={pwd.getpwnam(USER).pw_gid}",
            "--clear-groups", "--"] + argv


def open_folder(prefix):
    """A temporary folder USER may enter and write."""
    path = tempfile.mkdtemp(prefix=prefix)
    if AS_ROOT:
        os.chmod(path, 0o755)
        os.chown(path, pwd.getpwnam(USER).pw_uid, -1)
    return path


def pg_bin(name):
    found = shutil.which(name)
    if found:
        return found
    for version in sorted(os.listdir("/usr/lib/postgresql"), reverse=True):
        candidate = f"/usr/lib/postgresql/{version}/bin/{name}"
        if os.path.exists(candidate):
            return candidate
    raise FileNotFoundError(name)


class Cluster:
    """A private PostgreSQL cluster: initdb and pg_ctl in a temporary folder."""

    def __init__(self):
        self.folder = open_folder("kadrix-pg-")
        self.data = os.path.join(self.folder, "data")
        self.port = free_port()
        self.url = f"postgresql://kadrix@127.0.0.1:{self.port}/kadrix"
        subprocess.run(unprivileged([pg_bin("initdb"), "-D", self.data, "-U", "kadrix",
                                     "--auth=trust", "--no-sync", "-E", "UTF8",
                                     "--locale=C"]),
                       check=True, stdout=subprocess.DEVNULL, timeout=120)
        self.start()
        subprocess.run(unprivileged([pg_bin("createdb"), "-h", "127.0.0.1", "-p",
                                     str(self.port), "-U", "kadrix", "kadrix"]),
                       check=True, timeout=60)

    def start(self):
        subprocess.run(unprivileged([pg_bin("pg_ctl"), "-D", self.data, "-w", "-t", "60",
                                     "-l", os.path.join(self.folder, "log"), "-o",
                                     f"-h 127.0.0.1 -p {self.port} -k {self.folder} "
                                     "-c fsync=off -c max_connections=300", "start"]),
                       check=True, stdout=subprocess.DEVNULL, timeout=90)

    def stop(self, mode="fast"):
        subprocess.run(unprivileged([pg_bin("pg_ctl"), "-D", self.data, "-m", mode, "-w",
                                     "-t", "60", "stop"]),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=90)

    def close(self):
        self.stop("immediate")
        shutil.rmtree(self.folder, ignore_errors=True)


def listening_port(process, address):
    """The port (group 1 of the bytes pattern `address`) that `process` prints
    on its standard output once it listens; None if it ends, or has said
    nothing of the kind within 20 seconds."""
    deadline = time.monotonic() + 20
    line = b""
    os.set_blocking(process.stdout.fileno(), False)
    while time.monotonic() < deadline:
        line += process.stdout.read() or b""
        match = re.search(address, line)
        if match:
            return int(match.group(1))
        if process.poll() is not None:
            return None
        time.sleep(0.02)
    return None


class Server:
    """kadrix-server on a free port of 127.0.0.1."""

    def __init__(self, binary, folder, db=None, extra=(), verifier=None, web=None):
        self.binary = binary
        self.folder = folder
        self.data = os.path.join(folder, "data")
        self.db = db
        self.extra = list(extra)
        self.verifier = verifier
        self.web = web
        self.log_path = os.path.join(folder, f"server-{time.monotonic_ns()}.log")
        self.process = None
        self.port = None

    def argv(self, *command):
        argv = [self.binary, *command]
        argv += ["--db", self.db] if self.db else ["--data", self.data]
        if self.verifier:
            argv += ["--verifier", self.verifier]
        if AS_ROOT:
            argv += ["--user", USER]
        return argv

    def start(self, port=0):
        argv = self.argv() + ["--port", str(port), "--web", self.web or self.folder] + self.extra
        self.log = open(self.log_path, "ab")
        self.process = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=self.log)
        self.port = listening_port(self.process, rb"http://127\.0\.0\.1:(\d+)/")
        if self.port is not None:
            return self
        if self.process.poll() is not None:
            raise RuntimeError("kadrix-server ended: " + self.log_text())
        self.stop()
        raise RuntimeError("kadrix-server did not start")

    def stop(self, sig=signal.SIGTERM):
        if self.process and self.process.poll() is None:
            self.process.send_signal(sig)
            try:
                self.process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=15)
        if self.process:
            self.process.stdout.close()
            self.log.close()
        self.process = None

    def log_text(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def request(self, method, path, body=None, headers=None, timeout=30):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            conn.request(method, path, body=body, headers=headers or {})
            response = conn.getresponse()
            data = response.read()
            return response.status, dict(response.getheaders()), data
        finally:
            conn.close()

    def json(self, method, path, body=None):
        status, headers, data = self.request(method, path, body)
        try:
            parsed = json.loads(data) if data else None
        except ValueError:
            parsed = None
        return status, headers, parsed

    def send(self, recording):
        return self.json("POST", "/api/games", recording)

    def total(self, board="all"):
        status, _, body = self.json("GET", f"/api/boards/{board}?limit=1")
        assert status == 200, (status, body)
        return body["total"]


@contextlib.contextmanager
def running(server, port=0):
    server.start(port)
    try:
        yield server
    finally:
        server.stop()


def record_bot(headless, folder, seed, name="BOT", clock=None, date=None, arguments=(),
               dir=None):
    """A bot's game as a recording (its bytes)."""
    path = os.path.join(folder, f"bot-{seed}-{time.monotonic_ns()}.rec")
    argv = [headless, "--bot", str(seed), "--record", path]
    if clock is not None:
        argv += ["--clock", str(clock)]
    if date is not None:
        argv += ["--date", date]
    if dir is not None:
        argv += ["--dir", dir]
    workdir = tempfile.mkdtemp(prefix="kadrix-bot-", dir=folder)
    argv += ["--"] + ([os.fsencode(name)] if name is not None else []) + list(arguments)
    subprocess.run(argv, check=True, cwd=workdir, stdout=subprocess.DEVNULL, timeout=120)
    with open(path, "rb") as f:
        return f.read()
