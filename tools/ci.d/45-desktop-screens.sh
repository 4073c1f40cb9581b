#!/usr/bin/env bash
# The almanac, the Jyotish workspace's first screens, the reader, Labs and a report saved through
# the native dialog, in the real desktop window under Xvfb, driven through WebDriver, each in a fresh
# home of its own; the screenshots are kept in build/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/../.."
bin="$(realpath "${KIRAV_BIN_DIR:-build/bin}")/kirav-sh"
if [ ! -x "$bin" ]; then
  echo "45-desktop-screens: $bin is missing (build the release preset first)" >&2
  exit 1
fi
for tool in xvfb-run WebKitWebDriver /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "45-desktop-screens: $tool is missing (tools/deps/apt-packages.txt)" >&2; exit 1; }
done
artifacts="$(realpath -m "${KIRAV_ARTIFACTS_DIR:-build/artifacts}")"
mkdir -p "$artifacts"
works=()
trap 'rm -rf "${works[@]}"' EXIT

# screen NAME CHECK SCREENSHOT...: runs app/web/tests/CHECK against the window.
screen() {
  local name="$1" check="$2"
  shift 2
  local work
  work="$(mktemp -d "$artifacts/$name-desktop-work.XXXXXX")"
  works+=("$work")
  # WebKit, Mesa and dconf write caches under HOME and the XDG folders: keep them in the work folder.
  mkdir -p "$work"/{home,tmp,cache,config,data,runtime}
  chmod 700 "$work/runtime"
  HOME="$work/home" TMPDIR="$work/tmp" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config" \
    XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime" NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory \
    timeout 120 xvfb-run -a -s "-screen 0 1600x1000x24" /usr/bin/python3 "app/web/tests/$check" "$bin" "$@"
}

screen almanac desktop-almanac.py "$artifacts/desktop-almanac.png"
screen jyotish desktop-jyotish.py "$artifacts/desktop-jyotish-first.png" "$artifacts/desktop-jyotish-chart.png" \
  "$artifacts/desktop-jyotish-dasha.png"
# The reader against the literature peers (node and the GraphQL peer's packages are needed).
if command -v node >/dev/null && [ -d tools/peers/graphql-peer/node_modules/graphql-http ]; then
  screen reader desktop-reader.py "$artifacts/desktop-reader.png"
else
  echo "45-desktop-screens: the reader's window check needs node and tools/peers/graphql-peer/node_modules" >&2
  exit 1
fi
screen labs desktop-labs.py "$artifacts/desktop-labs.png"
screen report desktop-report.py "$artifacts/desktop-report" "$artifacts/desktop-report-dialog.png"
