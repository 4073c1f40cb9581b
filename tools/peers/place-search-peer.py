#!/usr/bin/env python3
"""Loopback place-search peer: answers GET /v1/search the way the geocoding service does, from a
small fixture of real places (tools/peers/place-search-fixture.json). Two entries with broken
zones stay in the fixture on purpose: the client must drop them.

    place-search-peer.py [--port N] [--lifetime SECONDS] [--fail-status CODE]

Listens on 127.0.0.1 only, prints "http://127.0.0.1:PORT" on its first line, and stops by itself
after the lifetime (default 300 s, at most 3600 s).
"""

import argparse
import json
import os
import sys
import threading
import unicodedata
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "place-search-fixture.json")
MAX_NAME = 200


def folded(text):
    return "".join(c for c in unicodedata.normalize("NFKD", text.casefold()) if not unicodedata.combining(c))


def make_handler(places, fail_status):
    class Handler(BaseHTTPRequestHandler):
        server_version = "place-search-peer"

        def log_message(self, *args):
            pass

        def answer(self, status, body):
            data = json.dumps(body, ensure_ascii=False).encode("utf-8")
            self.send_response(status)
            self.send_header("Content-Type", "application/json; charset=utf-8")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def do_GET(self):
            parts = urlsplit(self.path)
            if parts.path != "/v1/search":
                return self.answer(404, {"error": True, "reason": "Not Found"})
            if fail_status:
                return self.answer(fail_status, {"error": True, "reason": "Unavailable"})
            query = parse_qs(parts.query, keep_blank_values=True)
            name = query.get("name", [""])[0].strip()[:MAX_NAME]
            try:
                count = max(1, min(100, int(query.get("count", ["10"])[0])))
            except ValueError:
                return self.answer(400, {"error": True, "reason": "Invalid count"})
            if query.get("format", ["json"])[0] != "json":
                return self.answer(400, {"error": True, "reason": "Only json"})
            if len(name) < 2:
                return self.answer(200, {"generationtime_ms": 0.1})
            wanted = folded(name)
            found = [p for p in places if folded(p["name"]).startswith(wanted)]
            found += [p for p in places if wanted in folded(p["name"]) and p not in found]
            if not found:
                return self.answer(200, {"generationtime_ms": 0.1})
            return self.answer(200, {"results": found[:count], "generationtime_ms": 0.2})

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--lifetime", type=float, default=300)
    parser.add_argument("--fail-status", type=int, default=0)
    args = parser.parse_args()
    with open(FIXTURE, encoding="utf-8") as f:
        places = json.load(f)
    server = ThreadingHTTPServer(("127.0.0.1", args.port), make_handler(places, args.fail_status))
    server.daemon_threads = True
    print(f"http://127.0.0.1:{server.server_address[1]}", flush=True)
    timer = threading.Timer(max(1.0, min(args.lifetime, 3600.0)), server.shutdown)
    timer.daemon = True
    timer.start()
    try:
        server.serve_forever()
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
