#!/usr/bin/env bash
# Development mode: the application in a browser (kirav-sh --serve) with place search answered
# by the loopback peer. Both listen on 127.0.0.1 only and stop by themselves after LIFETIME
# seconds (default 1800).
#
#   tools/peers/dev-serve.sh [BUILD_DIR]     # then open the address it prints
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="${1:-$root/build}/bin/kirav-sh"
lifetime="${LIFETIME:-1800}"
[ -x "$bin" ] || { echo "dev-serve: $bin is missing (build first)" >&2; exit 1; }
out="$(mktemp)"
trap 'rm -f "$out"; [ -n "${peer:-}" ] && kill "$peer" 2>/dev/null || true' EXIT
python3 "$root/tools/peers/place-search-peer.py" --lifetime "$lifetime" >"$out" &
peer=$!
for _ in $(seq 1 50); do [ -s "$out" ] && break; sleep 0.1; done
url="$(head -n1 "$out")"
[ -n "$url" ] || { echo "dev-serve: the place-search peer did not start" >&2; exit 1; }
echo "place search: $url"
KIRAV_PLACE_SEARCH_URL="$url" "$bin" --serve --lifetime "$lifetime"
