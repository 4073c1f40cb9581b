#!/usr/bin/env bash
# Checks beyond CTest (fuzzing for a bounded time, the browser and the desktop window):
# every tools/ci.d/*.sh in name order, each run from the repository root with the release
# build in build/ and the sanitizer build in build-asan/. Any failure fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
for step in tools/ci.d/*.sh; do
  [ -e "$step" ] || continue
  echo "== $step"
  if ! bash "$step"; then
    echo "FAILED: $step" >&2
    status=1
  fi
done
exit $status
