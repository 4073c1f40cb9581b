#!/usr/bin/env bash
# The page in headless Chromium against `kirav-sh --serve` from the release build: the policy,
# the bridge's token, Host and Origin checks, and the page's answer. A screenshot is kept in
# build/artifacts/. The server is started on a free port by the test and stops by itself.
set -euo pipefail
root="$(pwd)"
bindir="$(realpath -m "${KIRAV_BIN_DIR:-$root/build/bin}")"
bin="$bindir/kirav-sh"
args="--serve --port 0 --lifetime 240"
if [ ! -x "$bin" ]; then
  # Builds without the desktop window still have the stand-alone server.
  bin="$bindir/kirav_serve_probe"
  args="--lifetime 240"
fi
if [ ! -x "$bin" ]; then
  echo "30-browser: no server executable in $bindir" >&2
  exit 1
fi
if [ ! -x /usr/bin/chromium ]; then
  echo "30-browser: /usr/bin/chromium is missing (Debian package chromium)" >&2
  exit 1
fi
artifacts="$(realpath -m "${KIRAV_ARTIFACTS_DIR:-$root/build/artifacts}")"
mkdir -p "$artifacts"
cd app/web
[ -x node_modules/.bin/tsc ] || npm ci --no-audit --no-fund --loglevel=error
probe="$bindir/kirav_serve_probe"
[ -x "$probe" ] || probe=""
KIRAV_SERVE_BIN="$bin" KIRAV_SERVE_ARGS="$args" KIRAV_PROBE_BIN="$probe" KIRAV_ARTIFACTS="$artifacts" \
  timeout 300 node --test --test-concurrency=1 tests/
