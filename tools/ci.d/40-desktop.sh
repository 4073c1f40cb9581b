#!/usr/bin/env bash
# The real desktop window under Xvfb: the self-test (a deep link serves the page, the page
# answers through the bridge, the guard keeps it on the packaged origin), then the window's
# title, size, minimum size and a screenshot kept in build/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/../.."
bin="${KIRAV_BIN_DIR:-build/bin}/kirav-sh"
if [ ! -x "$bin" ]; then
  echo "40-desktop: $bin is missing (build the release preset first)" >&2
  exit 1
fi
for tool in xvfb-run xdotool xwininfo import WebKitWebDriver; do
  command -v "$tool" >/dev/null || { echo "40-desktop: $tool is missing (tools/deps/apt-packages.txt)" >&2; exit 1; }
done
artifacts="${KIRAV_ARTIFACTS_DIR:-build/artifacts}"
mkdir -p "$artifacts"
work="$(mktemp -d "$(realpath "$artifacts")/desktop-work.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# WebKit, Mesa and dconf write caches under HOME and the XDG folders: keep them in the work folder.
mkdir -p "$work"/{home,tmp,cache,config,data,runtime}
chmod 700 "$work/runtime"
export HOME="$work/home" TMPDIR="$work/tmp" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config" \
  XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime" NO_AT_BRIDGE=1
timeout 180 xvfb-run -a -s "-screen 0 1600x1000x24" bash shell/desktop/tests/window-check.sh "$bin" "$work" \
  "$artifacts/desktop-window.png"
