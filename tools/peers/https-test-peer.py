#!/usr/bin/env python3
"""A loopback HTTPS peer for the HTTP client's tests (standard library only).

Listens on 127.0.0.1 on a port it picks, prints "PORT <n>" on its first line, and exits by
itself after --lifetime seconds. Every accepted connection, request and closed stream is
appended to --log, one line each, so a test can tell whether anything reached it at all.

Routes:
  /ok              200 "hello"
  /redirect        302 to /ok
  /no-content      204
  /not-modified    304
  /declared-large  200 declaring 10 MB, then sends nothing more
  /slow-chunked    200 chunked: "piece-0" .. "piece-4", 150 ms apart
  /endless         200 chunked, a piece every 50 ms until the client goes ("closed /endless")
  /large           200 with 4 MiB of "abcdefgh" repeated, declared
  /echo            200 JSON of the method, the headers and the body
  /protected       401 JSON, the hosting provider's access-protection answer
"""

import argparse
import json
import os
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LOG_LOCK = threading.Lock()
LOG_PATH = None


def log(line):
    with LOG_LOCK:
        with open(LOG_PATH, "a", encoding="utf-8") as f:
            f.write(line + "\n")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):  # quiet: the test reads the log file instead
        pass

    def send_body(self, status, body, content_type="text/plain"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def chunk(self, data):
        self.wfile.write(b"%x\r\n%s\r\n" % (len(data), data))
        self.wfile.flush()

    def handle_any(self):
        log("%s %s" % (self.command, self.path))
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(min(length, 1 << 20)) if length else b""
        path = self.path.split("?")[0]
        if path == "/ok":
            self.send_body(200, b"hello")
        elif path == "/redirect":
            self.send_response(302)
            self.send_header("Location", "/ok")
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif path == "/no-content":
            self.send_response(204)
            self.end_headers()
        elif path == "/not-modified":
            self.send_response(304)
            self.send_header("ETag", '"v1"')
            self.end_headers()
        elif path == "/declared-large":
            self.send_response(200)
            self.send_header("Content-Length", "10000000")
            self.end_headers()
            self.wfile.write(b"x" * 10)
            self.wfile.flush()
            time.sleep(2)
            self.close_connection = True
        elif path in ("/slow-chunked", "/endless"):
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            try:
                if path == "/slow-chunked":
                    for i in range(5):
                        self.chunk(b"piece-%d" % i)
                        time.sleep(0.15)
                else:
                    for _ in range(2000):  # bounded: 100 s at most
                        self.chunk(b"x" * 1024)
                        time.sleep(0.05)
                self.wfile.write(b"0\r\n\r\n")
                self.wfile.flush()
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
                log("closed %s" % path)
                self.close_connection = True
        elif path == "/large":
            block = b"abcdefgh" * 8192
            self.send_response(200)
            self.send_header("Content-Length", str(len(block) * 64))
            self.end_headers()
            try:
                for _ in range(64):
                    self.wfile.write(block)
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
                log("closed %s" % path)
                self.close_connection = True
        elif path == "/echo":
            headers = [[k.lower(), v] for k, v in self.headers.items()]
            self.send_body(200, json.dumps({"method": self.command, "headers": headers,
                                            "body": body.decode("utf-8", "replace")}).encode(),
                           "application/json")
        elif path == "/protected":
            self.send_body(401, json.dumps({"error": "Authentication required", "message":
                                            "Protected by Vercel Authentication",
                                            "protection": {"vercel_auth_enabled": True}}).encode(),
                           "application/json")
        else:
            self.send_body(404, b"not found")

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_HEAD = handle_any


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def verify_request(self, request, client_address):
        log("connect")
        return True


def main():
    global LOG_PATH
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--lifetime", type=float, default=60.0)
    args = parser.parse_args()
    LOG_PATH = args.log
    open(LOG_PATH, "w").close()

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server = Server(("127.0.0.1", 0), Handler)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    # Bounded lifetime: the peer never outlives a stalled or crashed test.
    threading.Timer(args.lifetime, lambda: os._exit(0)).start()
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
