"""Starts `kirav-sh --serve` (or the stand-alone probe) on a free loopback port for the served
mode's script checks, and speaks raw HTTP to it."""

import os
import re
import socket
import subprocess
import sys
import time


def start(root, lifetime=120):
    """Returns (process, port, token); the server stops by itself after `lifetime` seconds."""
    binary = os.path.join(root, "build", "bin", "kirav-sh")
    args = [binary, "--serve", "--port", "0", "--lifetime", str(lifetime)]
    if not os.access(binary, os.X_OK):
        args = [os.path.join(root, "build", "bin", "kirav_serve_probe"), "--lifetime", str(lifetime)]
    env = dict(os.environ, XDG_DATA_HOME=os.environ.get("KIRAV_CHECK_DATA", "/tmp/kirav-serve-check"), HOME=os.environ.get("KIRAV_CHECK_DATA", "/tmp/kirav-serve-check"))
    proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=env)
    line = proc.stdout.readline()
    found = re.search(r"http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{64})", line)
    if not found:
        proc.kill()
        sys.exit("the server did not start: %r" % line)
    return proc, int(found.group(1)), found.group(2)


def vm_hwm_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def connect(port, timeout=5.0):
    s = socket.create_connection(("127.0.0.1", port), timeout=timeout)
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return s


def read_answer(s):
    """One answer (head and a Content-Length body) from a kept-alive connection."""
    data = b""
    while b"\r\n\r\n" not in data:
        piece = s.recv(65536)
        if not piece:
            return data
        data += piece
    head, _, body = data.partition(b"\r\n\r\n")
    length = re.search(rb"(?i)\r\ncontent-length: *(\d+)", head)
    want = int(length.group(1)) if length else 0
    while len(body) < want:
        piece = s.recv(65536)
        if not piece:
            break
        body += piece
    return head + b"\r\n\r\n" + body


def command(port, token, name, body=b"{}"):
    return (
        "POST /bridge/invoke/%s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nx-kirav-token: %s\r\n"
        "Content-Type: application/json\r\nContent-Length: %d\r\n\r\n" % (name, port, token, len(body))
    ).encode() + body


def wait_exit(proc, limit):
    start = time.monotonic()
    try:
        proc.wait(timeout=limit)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        return None
    return time.monotonic() - start
