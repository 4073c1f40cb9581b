#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine for kirav.sh and then runs the application or every test.
#   tools/bootstrap.sh run    install, build, print today's almanac and open the application
#                             (the window, or --serve for a browser without a desktop session)
#   tools/bootstrap.sh test   install, build (release and sanitizer builds), run every test
set -euo pipefail
cd "$(dirname "$0")/.."
mode="${1:-run}"
shift || true

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

install_packages() {
  local wanted missing=()
  mapfile -t wanted < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' tools/deps/apt-packages.txt)
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  # A concurrent apt run can hold the dpkg lock for a while: wait and retry.
  for attempt in 1 2 3 4 5 6; do
    if $SUDO apt-get update -q && DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"; then
      return 0
    fi
    echo "apt-get failed (attempt $attempt); retrying in 10 s" >&2
    sleep 10
  done
  return 1
}

# The lock file of one npm folder, named as build-web.sh names it.
web_lock() {
  printf '%s/kirav-web-%s.lock' "${TMPDIR:-/tmp}" "$(cd "$1" && pwd -P | tr -d '\n' | sha256sum | cut -c1-16)"
}

install_npm() {
  # Every folder with a package-lock.json gets exactly what its lock file names; a folder whose
  # node_modules was installed from the same lock file (its hash kept there) is left alone.
  local lock dir stamp hash
  while IFS= read -r lock; do
    dir="$(dirname "$lock")"
    stamp="$dir/node_modules/.kirav-lock.sha256"
    hash="$(sha256sum "$lock" | cut -d' ' -f1)"
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$hash" ]; then continue; fi
    # The page's build (tools/gen-assets/build-web.sh) takes the same lock, so it waits for an
    # install that runs beside the compiler instead of starting a second one.
    (
      cd "$dir"
      flock 9
      npm ci --prefer-offline --no-audit --no-fund --loglevel=error
    ) 9>"$(web_lock "$dir")"
    echo "$hash" > "$stamp"
  done < <(git ls-files '*package-lock.json' 2>/dev/null || find . -name package-lock.json -not -path '*/node_modules/*')
}

jobs=$(nproc)
# build PRESET [TARGET...]: configure once, then build the targets named (all without any).
# The run mode builds only the two programs in the release folder, so a later test mode
# compiles just the tests and benchmarks on top.
build() {
  local preset="$1"
  shift
  cmake --preset "$preset" >/dev/null
  if [ $# -gt 0 ]; then
    cmake --build --preset "$preset" -j "$jobs" --target "$@"
  else
    cmake --build --preset "$preset" -j "$jobs"
  fi
}

install_packages

case "$mode" in
  run)
    # The npm install runs while CMake configures and compiles: only the page's build needs it.
    install_npm &
    npm_job=$!
    build release kirav kirav-sh
    wait "$npm_job"
    if [ $# -gt 0 ]; then exec build/bin/kirav "$@"; fi
    build/bin/kirav panchang
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then exec build/bin/kirav-sh; fi
    # No desktop session: the same application in a browser on this machine.
    echo "No desktop session found; serving kirav.sh to a browser on this machine (Ctrl-C stops it)."
    exec build/bin/kirav-sh --serve
    ;;
  test)
    install_npm
    build release
    ctest --preset release -j "$jobs"
    build asan
    ctest --preset asan -j "$jobs"
    if [ -x tools/run-extra-tests.sh ]; then tools/run-extra-tests.sh; fi
    ;;
  *)
    echo "usage: tools/bootstrap.sh run|test" >&2
    exit 64
    ;;
esac
