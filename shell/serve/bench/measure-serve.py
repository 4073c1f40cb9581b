#!/usr/bin/env python3
"""Figures of the served mode on loopback, against the release build:
- a bridge call from request to reply (app_info on a kept-alive connection): median and 99th
  percentile of 1,000;
- 500 requests per second from 8 clients for 5 s (each client paced, new connection per
  request, assets and commands mixed): achieved rate, errors, latency percentiles.
Usage: measure-serve.py [--rate N] [--seconds S]"""

import argparse
import os
import statistics
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
import serve_peer  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(len(values) * p / 100))]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rate", type=int, default=500)
    parser.add_argument("--seconds", type=float, default=5.0)
    args = parser.parse_args()
    proc, port, token = serve_peer.start(ROOT, lifetime=120)
    try:
        latency(port, token)
        load(port, token, args.rate, args.seconds)
    finally:
        proc.kill()
        proc.wait()


def latency(port, token):
    s = serve_peer.connect(port)
    request = serve_peer.command(port, token, "app_info")
    times = []
    for i in range(1100):
        start = time.perf_counter()
        s.sendall(request)
        answer = serve_peer.read_answer(s)
        took = time.perf_counter() - start
        if not answer.startswith(b"HTTP/1.1 200"):
            sys.exit("bridge call failed: %r" % answer[:40])
        if i >= 100:  # the first hundred warm up
            times.append(took)
    s.close()
    print("bridge call, request to reply (1,000 on one connection): median %.3f ms, p99 %.3f ms"
          % (statistics.median(times) * 1000, percentile(times, 99) * 1000))


def load(port, token, rate, seconds):
    clients = 8
    per_client = rate / clients
    errors = []
    times = []
    lock = threading.Lock()
    requests = [serve_peer.command(port, token, "app_info"),
                serve_peer.command(port, token, "time_now", b""),
                ("GET /index.html HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % port).encode()]

    def client(index):
        start = time.monotonic()
        n = 0
        while True:
            due = start + n / per_client
            now = time.monotonic()
            if due - start >= seconds:
                return
            if due > now:
                time.sleep(due - now)
            began = time.perf_counter()
            try:
                s = serve_peer.connect(port)
                s.sendall(requests[(n + index) % len(requests)])
                answer = serve_peer.read_answer(s)
                s.close()
                ok = answer.startswith(b"HTTP/1.1 200")
            except OSError as e:
                ok, answer = False, str(e).encode()
            took = time.perf_counter() - began
            with lock:
                times.append(took)
                if not ok:
                    errors.append(answer[:40])
            n += 1

    started = time.monotonic()
    threads = [threading.Thread(target=client, args=(i,)) for i in range(clients)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    elapsed = time.monotonic() - started
    print("load, %d clients for %.0f s: %d requests, %.0f per second, %d errors, latency median %.2f ms, "
          "p99 %.2f ms" % (clients, seconds, len(times), len(times) / elapsed, len(errors),
                           statistics.median(times) * 1000, percentile(times, 99) * 1000))
    if errors:
        print("first errors: %r" % errors[:3])


if __name__ == "__main__":
    main()
