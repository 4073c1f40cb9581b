#!/usr/bin/env python3
"""Start-up to the first painted frame, and memory (PSS summed over kirav-sh and its WebKit
children), for the page and for a blank document in the same web view.

    python3 shell/desktop/bench/measure-startup.py [--runs N] [--bin build/bin/kirav-sh]

Runs itself under xvfb-run when no display is set; HOME, the XDG folders and TMPDIR go to a
temporary folder. Prints a table of medians; asserts nothing (the figures are for reading).
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time


def descendants(root):
    children = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        children.setdefault(ppid, []).append(int(name))
    out, todo = [], [root]
    while todo:
        pid = todo.pop()
        out.append(pid)
        todo.extend(children.get(pid, []))
    return out


def pss_kib(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def one_run(binary, extra, settle_s):
    t0 = time.monotonic_ns()
    proc = subprocess.Popen([binary, "--measure", "--lifetime", "60", *extra],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        line = proc.stdout.readline()
        if not line.startswith("first-frame "):
            raise RuntimeError(f"no first frame from {binary} {' '.join(extra)}")
        startup_ms = (int(line.split()[1]) - t0) / 1e6
        time.sleep(settle_s)
        pids = descendants(proc.pid)
        names = []
        for pid in pids:
            try:
                with open(f"/proc/{pid}/comm") as f:
                    names.append(f.read().strip())
            except OSError:
                pass
        return startup_ms, pss_kib(pids) / 1024.0, names
    finally:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--bin", default="build/bin/kirav-sh")
    parser.add_argument("--settle", type=float, default=2.0)
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        xvfb = shutil.which("xvfb-run")
        if not xvfb:
            sys.exit("measure-startup: no display and no xvfb-run")
        os.execv(xvfb, [xvfb, "-a", "-s", "-screen 0 1600x1000x24", sys.executable, *sys.argv])
    work = tempfile.mkdtemp(prefix="kirav-measure-")
    for sub in ("home", "tmp", "cache", "config", "data", "runtime"):
        os.makedirs(os.path.join(work, sub))
    os.chmod(os.path.join(work, "runtime"), 0o700)
    os.environ.update(HOME=f"{work}/home", TMPDIR=f"{work}/tmp", XDG_CACHE_HOME=f"{work}/cache",
                      XDG_CONFIG_HOME=f"{work}/config", XDG_DATA_HOME=f"{work}/data",
                      XDG_RUNTIME_DIR=f"{work}/runtime", NO_AT_BRIDGE="1", GSETTINGS_BACKEND="memory")
    try:
        one_run(args.bin, [], args.settle)  # warm the page cache; not counted
        kinds = (("blank document", ["--blank"]), ("kirav.sh page", []))
        results = {label: [] for label, _ in kinds}
        # Alternate the two, so that a change in the machine's load touches both alike.
        for _ in range(args.runs):
            for label, extra in kinds:
                results[label].append(one_run(args.bin, extra, args.settle))
        print(f"{'':16} {'first frame ms':>15} {'(min)':>6} {'PSS MiB':>9}  processes")
        for label, runs in results.items():
            ms = statistics.median(r[0] for r in runs)
            mib = statistics.median(r[1] for r in runs)
            print(f"{label:16} {ms:15.0f} {min(r[0] for r in runs):6.0f} {mib:9.1f}  "
                  f"{', '.join(sorted(set(runs[-1][2])))}")
        base, page = results["blank document"], results["kirav.sh page"]
        print(f"{'page - blank':16} {statistics.median(r[0] for r in page) - statistics.median(r[0] for r in base):15.0f}"
              f" {min(r[0] for r in page) - min(r[0] for r in base):6.0f}"
              f" {statistics.median(r[1] for r in page) - statistics.median(r[1] for r in base):9.1f}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
