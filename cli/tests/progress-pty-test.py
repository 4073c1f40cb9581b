#!/usr/bin/env python3
"""The progress bar of a long command: drawn on a terminal up to 100 %, absent when piped."""
import os
import pty
import subprocess
import sys
import tempfile

kirav = os.path.join(os.environ.get("KIRAV_BIN_DIR", "bin"), "kirav")
args = [kirav, "tables", "festivals", "--from-year", "2024", "--to-year", "2026", "--jsonl"]
env = dict(os.environ, KIRAV_PROGRESS_AFTER_MS="0")
failures = []

# Standard error on a pseudo-terminal, standard output in a file (a full pipe would block).
leader, follower = pty.openpty()
sink = tempfile.TemporaryFile()
proc = subprocess.Popen(args, stdout=sink, stderr=follower, env=env)
os.close(follower)
seen = b""
while True:
    try:
        chunk = os.read(leader, 4096)
    except OSError:  # the terminal closes with the process
        break
    if not chunk:
        break
    seen += chunk
proc.wait(timeout=120)
os.close(leader)
sink.seek(0)
out = sink.read()
text = seen.decode("utf-8", "replace")
if proc.returncode != 0:
    failures.append(f"exit status {proc.returncode}")
if "[" not in text or "%" not in text:
    failures.append(f"no bar on the terminal: {text!r}")
if not text.rstrip().split("\r")[-1].lstrip().startswith("[" + "#" * 40 + "] 100 % 2026"):
    failures.append(f"the bar does not end at 100 %: {text[-120:]!r}")
if len(out.splitlines()) != 3:
    failures.append(f"expected three JSON lines, got {len(out.splitlines())}")

# Both streams piped: standard error stays empty.
piped = subprocess.run(args, capture_output=True, env=env, timeout=120)
if piped.returncode != 0 or piped.stderr:
    failures.append(f"piped run wrote to standard error: {piped.stderr[:200]!r}")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
