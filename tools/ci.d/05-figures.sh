#!/usr/bin/env bash
# The figures of the reference sweeps (largest error against Swiss Ephemeris or the zone
# database, where it occurred, and its bar) from the last CTest run of each build: CTest shows
# nothing of a passing test, so the sweeps write them to <build>/test-figures.txt and this step
# prints them. Build folders may be given as arguments; the default is the release and the
# sanitizer build. A build without the file means its sweeps did not run: the step fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
[ $# -gt 0 ] || set -- build build-asan
status=0
builds=0
for dir in "$@"; do
  [ -d "$dir" ] || continue
  builds=$((builds + 1))
  file="$dir/test-figures.txt"
  if [ ! -s "$file" ]; then
    echo "05-figures: $file is missing or empty: run ctest in $dir first" >&2
    status=1
    continue
  fi
  echo "-- reference sweep figures of $dir ($(wc -l <"$file") figures)"
  LC_ALL=C sort "$file"
done
if [ "$builds" -eq 0 ]; then
  echo "05-figures: none of the build folders $* exists" >&2
  exit 1
fi
exit $status
