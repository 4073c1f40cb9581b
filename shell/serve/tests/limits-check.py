#!/usr/bin/env python3
"""The served mode under hostile clients, against the real executable on 127.0.0.1:
- a 40,000-header request and a 512 MiB chunked body leave the server's peak memory (VmHWM)
  within 10 MiB of what it was idle, and both are refused;
- with 50 clients trickling header bytes, a normal request answers within 200 ms;
- SIGTERM then ends the server within 2 s.
Prints its figures; exits non-zero when one is out of bounds. Every wait is bounded."""

import os
import signal
import socket
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import serve_peer  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
failures = []


def check(ok, text):
    print(("ok   " if ok else "FAIL ") + text)
    if not ok:
        failures.append(text)


def first_answer(s):
    """What the server said before it closed (empty when it just closed), and the close."""
    answer = b""
    try:
        answer = s.recv(4096)
    except OSError:
        pass
    s.close()
    return answer


def main():
    proc, port, token = serve_peer.start(ROOT, lifetime=120)
    try:
        run(proc, port, token)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    sys.exit(1 if failures else 0)


def run(proc, port, token):
    # Warm up the paths that allocate once (assets, the bridge), then take the idle figure.
    for _ in range(20):
        s = serve_peer.connect(port)
        s.sendall(serve_peer.command(port, token, "app_info"))
        serve_peer.read_answer(s)
        s.close()
    idle = serve_peer.vm_hwm_kib(proc.pid)

    # 40,000 headers in one request.
    s = serve_peer.connect(port)
    head = "GET / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n" % port
    headers = "".join("X-%d: 1\r\n" % i for i in range(40000))
    try:
        s.sendall((head + headers + "\r\n").encode())
    except OSError:
        pass  # refused part-way: the server closed
    answer = first_answer(s)
    check(answer.startswith(b"HTTP/1.1 431"), "40,000 headers refused with 431 (%r)" % answer[:20])

    # A chunked body of 512 MiB, sent as fast as the server takes it.
    s = serve_peer.connect(port, timeout=10)
    s.sendall(
        (
            "POST /bridge/invoke/commit_report_pdf HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nx-kirav-token: %s\r\n"
            "Transfer-Encoding: chunked\r\n\r\n" % (port, token)
        ).encode()
    )
    chunk = b"100000\r\n" + b"x" * 0x100000 + b"\r\n"
    sent = 0
    try:
        while sent < 512 * 1024 * 1024:
            s.sendall(chunk)
            sent += 0x100000
    except OSError:
        pass
    answer = first_answer(s)
    print("     chunked body: %d MiB taken before the server closed" % (sent // (1024 * 1024)))
    check(answer.startswith(b"HTTP/1.1 411") or answer == b"", "a chunked body is refused (%r)" % answer[:20])
    peak = serve_peer.vm_hwm_kib(proc.pid)
    print("     VmHWM idle %d KiB, after %d KiB (+%d KiB)" % (idle, peak, peak - idle))
    check(peak - idle <= 10 * 1024, "peak memory within 10 MiB of idle")

    # 50 clients that send a header byte every 4 s (the first ones immediately).
    stop = threading.Event()
    slow = []
    for _ in range(50):
        c = serve_peer.connect(port)
        c.sendall(b"G")
        slow.append(c)

    def trickle():
        while not stop.wait(4.0):
            for c in slow:
                try:
                    c.sendall(b"E")
                except OSError:
                    pass

    threading.Thread(target=trickle, daemon=True).start()
    worst = 0.0
    for _ in range(10):
        start = time.monotonic()
        s = serve_peer.connect(port)
        s.sendall(serve_peer.command(port, token, "app_info"))
        answer = serve_peer.read_answer(s)
        s.close()
        worst = max(worst, time.monotonic() - start)
        if not answer.startswith(b"HTTP/1.1 200"):
            check(False, "a normal request beside slow clients answers (%r)" % answer[:20])
            break
        time.sleep(0.5)
    print("     slowest normal request beside 50 slow clients: %.1f ms" % (worst * 1000))
    check(worst < 0.2, "a normal request answers within 200 ms")

    # SIGTERM with the slow clients still there.
    proc.send_signal(signal.SIGTERM)
    took = serve_peer.wait_exit(proc, 5)
    stop.set()
    for c in slow:
        c.close()
    print("     SIGTERM to exit: %s" % ("more than 5 s" if took is None else "%.0f ms" % (took * 1000)))
    check(took is not None and took < 2.0, "SIGTERM ends the server within 2 s")


if __name__ == "__main__":
    main()
