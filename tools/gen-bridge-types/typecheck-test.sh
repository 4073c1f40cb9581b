#!/usr/bin/env bash
# typecheck-test.sh ROOT TYPES SCRATCH: the page type-checks against the generated bridge types,
# and fails to once a result type the page reads is changed (route_resolve's route.screen
# becomes a number).
set -euo pipefail
root="$1"
types="$2"
scratch="$3"
web="$root/app/web"
# Without the page's npm packages there is nothing to check with: skipped (CTest code 77).
[ -x "$web/node_modules/.bin/tsc" ] || { echo "no node_modules in $web (npm ci)"; exit 77; }
[ -f "$types" ] || { echo "no generated types at $types"; exit 1; }

copy() {  # copy DEST: the page and the shared pieces, laid out as in the repository
  rm -rf "$1"
  mkdir -p "$1/app/web" "$1/packages/web-ui"
  cp -r "$web/src" "$web/tsconfig.json" "$web/vite.config.ts" "$web/package.json" "$1/app/web/"
  cp -r "$root/packages/web-ui/src" "$1/packages/web-ui/"
  ln -s "$web/node_modules" "$1/app/web/node_modules"
  mkdir -p "$1/app/web/src/generated"
  cp "$types" "$1/app/web/src/generated/bridge-types.ts"
}
check() { (cd "$1/app/web" && node_modules/.bin/tsc --noEmit -p tsconfig.json); }

copy "$scratch/same"
check "$scratch/same" || { echo "FAIL: the unchanged page does not type-check"; exit 1; }

copy "$scratch/changed"
generated="$scratch/changed/app/web/src/generated/bridge-types.ts"
python3 - "$generated" <<'PY'
import sys
path = sys.argv[1]
text = open(path).read()
start = text.index('"route_resolve"')
at = text.index('"screen": string;', start)
open(path, "w").write(text[:at] + '"screen": number;' + text[at + len('"screen": string;'):])
PY
if check "$scratch/changed" >/dev/null 2>&1; then
  echo "FAIL: the page type-checks against a changed result type"
  exit 1
fi
echo "ok"
