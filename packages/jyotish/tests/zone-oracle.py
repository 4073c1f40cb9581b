#!/usr/bin/env python3
"""Wall times around every clock change of the named zones, 1900-2100, with the instants at
which each zone's clock shows them, read by Python's zoneinfo from the system zone files.

Usage: zone-oracle.py ZONE... | --all
Prints one line per wall time: zone, wall time (YYYY-MM-DDTHH:MM:SS), the number of instants,
then each instant in seconds since 1970 (the earlier first)."""

import os
import sys
import zoneinfo
from datetime import datetime, timedelta, timezone

zoneinfo.reset_tzpath([os.environ.get("TZDIR") or "/usr/share/zoneinfo"])

START = int(datetime(1900, 1, 1, tzinfo=timezone.utc).timestamp())
END = int(datetime(2101, 1, 1, tzinfo=timezone.utc).timestamp())
STEP = 6 * 3600
EPOCH = datetime(1970, 1, 1)


def offset(zone, t):
    return int(datetime.fromtimestamp(t, zone).utcoffset().total_seconds())


def wall(zone, t):
    """The zone's clock at t, as seconds whose UTC fields read it."""
    return t + offset(zone, t)


def transitions(zone):
    out = []
    t, o = START, offset(zone, START)
    while t < END:
        n = t + STEP
        on = offset(zone, n)
        if on != o:
            lo, hi = t, n  # offset(lo) == o, offset(hi) != o
            while hi - lo > 1:
                mid = (lo + hi) // 2
                if offset(zone, mid) == o:
                    lo = mid
                else:
                    hi = mid
            out.append((hi, o, offset(zone, hi)))
            o = offset(zone, hi)
            t = hi
            continue
        t = n
    return out


def instants(zone, w, offsets):
    found = sorted({w - o for o in offsets if wall(zone, w - o) == w})
    return found


def text(w):
    return (EPOCH + timedelta(seconds=w)).strftime("%Y-%m-%dT%H:%M:%S")


def main():
    names = sys.argv[1:]
    if names == ["--all"]:
        names = sorted(zoneinfo.available_timezones())
    for name in names:
        try:
            zone = zoneinfo.ZoneInfo(name)
        except Exception:
            continue
        for at, before, after in transitions(zone):
            if before == after:
                continue
            lo, hi = at + min(before, after), at + max(before, after)
            near = {offset(zone, at + k * 3600) for k in range(-30, 31, 3)} | {before, after}
            points = {lo - 1, lo, lo + 1, (lo + hi) // 2, hi - 1, hi, hi + 1}
            for w in sorted(points):
                found = instants(zone, w, near)
                print(name, text(w), len(found), *found)


if __name__ == "__main__":
    main()
