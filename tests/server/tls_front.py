"""A TLS front for the tests, as a load balancer stands before kadrix-server:
HTTPS on a free port of 127.0.0.1 with the given certificate, every request
passed on to the server on 127.0.0.1. In LOG it writes the name the client
indicated in each handshake and each request's method and path, one a line;
on standard output its address, once it listens. It ends by itself after a
while should nobody stop it.

  python3 tls_front.py CERTIFICATE KEY SERVER_PORT LOG
"""
import http.client
import http.server
import os
import ssl
import sys
import threading

LIFETIME = 300  # seconds
LOG = None


def log(*words):
    print(*words, file=LOG, flush=True)

PASSED_BACK = {"content-type", "retry-after", "location", "cache-control"}


class Front(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def pass_on(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else None
        log(self.command, self.path)
        headers = {k: v for k, v in self.headers.items()
                   if k.lower() in ("content-type", "user-agent")}
        server = http.client.HTTPConnection("127.0.0.1", int(sys.argv[3]), timeout=60)
        try:
            server.request(self.command, self.path, body=body, headers=headers)
            answer = server.getresponse()
            data = answer.read()
        finally:
            server.close()
        self.send_response(answer.status, answer.reason)
        for key, value in answer.getheaders():
            if key.lower() in PASSED_BACK:
                self.send_header(key, value)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(data)
        self.close_connection = True

    do_GET = do_POST = pass_on

    def log_message(self, *_):
        pass


def main():
    global LOG
    LOG = open(sys.argv[4], "w")
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(sys.argv[1], sys.argv[2])
    # Each handshake's server name indication (None: the client sent none).
    context.sni_callback = lambda _socket, name, _context: log("name", name)
    front = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Front)
    front.socket = context.wrap_socket(front.socket, server_side=True)
    threading.Timer(LIFETIME, lambda: os._exit(3)).start()
    print(f"https://127.0.0.1:{front.server_address[1]}/", flush=True)
    front.serve_forever()


if __name__ == "__main__":
    main()
