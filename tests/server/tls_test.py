"""The world ranking's clients over HTTPS, the way a ranking on the internet
is reached: behind a TLS front (tls_front.py) that passes requests on to
kadrix-server. A throw-away certificate authority signs a certificate for
127.0.0.1 and localhost and one for another host; kadrix-headless --send
enters a bot's game when told to trust that authority, and refuses a
certificate it cannot verify, or one for another host, sending nothing.

  python3 tls_test.py --bin BUILD [unittest options]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from server_support import Server, listening_port, open_folder, record_bot  # noqa: E402

ARGS = None
HERE = os.path.dirname(os.path.abspath(__file__))


def openssl(folder, *argv):
    subprocess.run(["openssl", *argv], cwd=folder, check=True, timeout=60,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def make_authority(folder, name):
    """A certificate authority of the test's own: NAME.pem, NAME.key."""
    openssl(folder, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
            "-nodes", "-keyout", f"{name}.key", "-out", f"{name}.pem", "-days", "2",
            "-subj", f"/CN=KADRIX test authority {name}",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")


def make_certificate(folder, authority, name, alt_names):
    """A server certificate NAME.pem (key NAME.key) for `alt_names`, signed by
    `authority`."""
    openssl(folder, "req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
            "-nodes", "-keyout", f"{name}.key", "-out", f"{name}.csr", "-subj", f"/CN={name}")
    with open(os.path.join(folder, f"{name}.ext"), "w") as f:
        f.write(f"subjectAltName={alt_names}\nextendedKeyUsage=serverAuth\n"
                "basicConstraints=CA:FALSE\n")
    openssl(folder, "x509", "-req", "-in", f"{name}.csr", "-CA", f"{authority}.pem",
            "-CAkey", f"{authority}.key", "-CAcreateserial", "-out", f"{name}.pem",
            "-days", "2", "-extfile", f"{name}.ext")


class Front:
    """tls_front.py on a free port of 127.0.0.1, before the server."""

    def __init__(self, folder, certificate, server_port):
        self.log_path = os.path.join(folder, f"front-{certificate}.log")
        self.errors_path = os.path.join(folder, f"front-{certificate}.errors")
        self.errors = open(self.errors_path, "wb")
        self.process = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "tls_front.py"),
             os.path.join(folder, f"{certificate}.pem"), os.path.join(folder, f"{certificate}.key"),
             str(server_port), self.log_path], stdout=subprocess.PIPE, stderr=self.errors)
        self.port = listening_port(self.process, rb"https://127\.0\.0\.1:(\d+)/")
        if self.port is not None:
            return
        self.stop()
        with open(self.errors_path, "rb") as f:
            why = f.read().decode("utf-8", "replace")
        raise RuntimeError("the TLS front did not start: " + why)

    def requests(self):
        """The names indicated and the requests passed on, one a line."""
        with open(self.log_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=15)
        self.process.stdout.close()
        self.errors.close()


class Https(unittest.TestCase):
    def setUp(self):
        self.folder = open_folder("kadrix-tls-test-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        for name in ("authority", "stranger"):
            make_authority(self.folder, name)
        make_certificate(self.folder, "authority", "here", "IP:127.0.0.1,DNS:localhost")
        make_certificate(self.folder, "authority", "elsewhere", "DNS:elsewhere.invalid")
        web = os.path.join(self.folder, "web")
        os.makedirs(web)
        os.chmod(web, 0o755)
        self.server = Server(os.path.join(ARGS.bin, "kadrix-server"), self.folder, web=web,
                             extra=["--sends-per-minute", "0"])
        self.server.start()
        self.addCleanup(self.server.stop)
        self.fronts = {}
        for certificate in ("here", "elsewhere"):
            front = Front(self.folder, certificate, self.server.port)
            self.addCleanup(front.stop)
            self.fronts[certificate] = front

    def environment(self, trusted):
        """The client's environment: SSL_CERT_FILE names `trusted` (a file
        of the folder), or, with None, the system's own certificates."""
        env = {k: v for k, v in os.environ.items() if k not in ("SSL_CERT_FILE", "SSL_CERT_DIR")}
        if trusted is not None:
            env["SSL_CERT_FILE"] = os.path.join(self.folder, trusted)
            env["SSL_CERT_DIR"] = os.path.join(self.folder, "no-certificates")
        return env

    def test_kadrix_headless_sends_over_https_only_to_a_verified_server(self):
        headless = os.path.join(ARGS.bin, "kadrix-headless")
        game, fresh = os.path.join(self.folder, "game.rec"), os.path.join(self.folder, "fresh.rec")
        for path, seed in ((game, 31), (fresh, 32)):
            with open(path, "wb") as f:
                f.write(record_bot(headless, self.folder, seed))
        here = self.fronts["here"].port
        elsewhere = self.fronts["elsewhere"].port
        untrusted = (r"^the server {url} is not trusted: its certificate does not verify "
                     r"\({why}\); nothing was sent\n$")
        # (address, trusted authority, recording, status, what it prints); the
        # refused ones send a game the server has not seen.
        cases = [
            (f"https://127.0.0.1:{here}", "authority.pem", game, 0,
             r"^entered: BOT, score \d+, level \d+, \d{4}-\d\d-\d\d: place 1 of all time.*\n"
             rf"entry: https://127\.0\.0\.1:{here}/api/games/[0-9a-f]{{16}}\n"
             rf"watch: https://127\.0\.0\.1:{here}/index\.html\?watch=\S+\n$"),
            # By its name (the name indicated to the front and checked),
            # a base path's slash as over http.
            (f"https://localhost:{here}/", "authority.pem", game, 1,
             r"^refused \(409\): this recording was sent before\n$"),
            (f"https://127.0.0.1:{here}", None, fresh, 2,
             untrusted.format(url=rf"https://127\.0\.0\.1:{here}", why=".+")),
            (f"https://127.0.0.1:{here}", "stranger.pem", fresh, 2,
             untrusted.format(url=rf"https://127\.0\.0\.1:{here}",
                              why="unable to get local issuer certificate")),
            (f"https://127.0.0.1:{elsewhere}", "authority.pem", fresh, 2,
             untrusted.format(url=rf"https://127\.0\.0\.1:{elsewhere}", why="IP address mismatch")),
            (f"https://localhost:{elsewhere}", "authority.pem", fresh, 2,
             untrusted.format(url=f"https://localhost:{elsewhere}", why="hostname mismatch")),
            # Plain HTTP to the TLS front: no answer it understands.
            (f"http://127.0.0.1:{here}", None, fresh, 2,
             r"^the server http://127\.0\.0\.1:\d+ cannot be reached: "),
        ]
        for address, trusted, path, code, printed in cases:
            with self.subTest(address=address, trusted=trusted):
                result = subprocess.run([headless, "--send", address, path],
                                        env=self.environment(trusted), capture_output=True,
                                        text=True, timeout=120)
                self.assertEqual(result.returncode, code, result)
                self.assertRegex(result.stdout + result.stderr, printed)
                if code == 2:
                    self.assertEqual(result.stdout, "")
        # A host name is indicated, an address not; the refused certificates
        # saw no request, and the one entry is all the server stored.
        self.assertEqual(self.fronts["here"].requests(),
                         "name None\nPOST /api/games\nname localhost\nPOST /api/games\n"
                         "name None\nname None\n")
        self.assertEqual(self.fronts["elsewhere"].requests(), "name None\nname localhost\n")
        self.assertEqual(self.server.total(), 1)

    def test_the_desktop_takes_an_https_server_from_its_settings(self):
        kadrix = os.path.join(ARGS.bin, "kadrix")
        if not os.path.exists(kadrix):
            self.skipTest("no desktop build")
        url = f"https://127.0.0.1:{self.fronts['elsewhere'].port}"
        data = os.path.join(self.folder, "data")
        os.makedirs(os.path.join(data, "kadrix"))
        with open(os.path.join(data, "kadrix", "kadrix.ini"), "w") as f:
            f.write(f"[online]\nserver = {url}\n")
        env = self.environment("authority.pem")
        env.update(XDG_DATA_HOME=data, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        # kadrix --day asks the server of kadrix.ini before any window opens.
        result = subprocess.run([kadrix, "--day"], env=env, capture_output=True, text=True,
                                timeout=120, cwd=self.folder)
        self.assertEqual(result.returncode, 1, result)
        self.assertRegex(result.stdout + result.stderr,
                         rf"KADRIX: the server {re.escape(url)} is not trusted: its certificate "
                         r"does not verify \(IP address mismatch\); nothing was sent\n")
        self.assertEqual(self.fronts["elsewhere"].requests(), "name None\n")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    ARGS, rest = parser.parse_known_args()
    ARGS.bin = os.path.abspath(ARGS.bin)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
