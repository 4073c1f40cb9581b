#!/usr/bin/env bash
# The Jyotish workspace's first screens in the real desktop window under Xvfb, driven through
# WebDriver; the screenshots are kept in build/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/../.."
bin="$(realpath "${KIRAV_BIN_DIR:-build/bin}")/kirav-sh"
if [ ! -x "$bin" ]; then
  echo "48-jyotish-desktop: $bin is missing (build the release preset first)" >&2
  exit 1
fi
for tool in xvfb-run WebKitWebDriver /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "48-jyotish-desktop: $tool is missing (tools/deps/apt-packages.txt)" >&2; exit 1; }
done
artifacts="$(realpath -m "${KIRAV_ARTIFACTS_DIR:-build/artifacts}")"
mkdir -p "$artifacts"
work="$(mktemp -d "$artifacts/jyotish-desktop-work.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# WebKit, Mesa and dconf write caches under HOME and the XDG folders: keep them in the work folder.
mkdir -p "$work"/{home,tmp,cache,config,data,runtime}
chmod 700 "$work/runtime"
export HOME="$work/home" TMPDIR="$work/tmp" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config" \
  XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime" NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
timeout 120 xvfb-run -a -s "-screen 0 1600x1000x24" /usr/bin/python3 app/web/tests/desktop-jyotish.py "$bin" \
  "$artifacts/desktop-jyotish-first.png" "$artifacts/desktop-jyotish-chart.png"
