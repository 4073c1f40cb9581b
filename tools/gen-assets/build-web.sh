#!/usr/bin/env bash
# build-web.sh WEB_DIR OUT_DIR STAMP: builds the page with Vite into OUT_DIR (installing the
# locked npm packages first when they are missing) and touches STAMP on success.
set -euo pipefail
web="$1"
out="$2"
stamp="$3"
cd "$web"
# Several build folders may build the page at once; only the install needs to be exclusive.
# tools/bootstrap.sh names the same lock for its install.
lock="${TMPDIR:-/tmp}/kirav-web-$(pwd -P | tr -d '\n' | sha256sum | cut -c1-16).lock"
(
  flock 9
  if [ ! -x node_modules/.bin/vite ] || [ ! -x node_modules/.bin/tsc ]; then
    npm ci --prefer-offline --no-audit --no-fund --loglevel=error
  fi
) 9>"$lock"
node_modules/.bin/tsc --noEmit -p tsconfig.json
tmp="$out.tmp.$$"
rm -rf "$tmp"
node_modules/.bin/vite build --logLevel warn --outDir "$tmp" --emptyOutDir
rm -rf "$out"
mv "$tmp" "$out"
touch "$stamp"
