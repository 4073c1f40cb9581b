#!/usr/bin/env bash
# The served mode under hostile clients (header floods, a chunked flood, slow clients, SIGTERM)
# against the release build on 127.0.0.1; bounded, prints its figures.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ ! -x build/bin/kirav-sh ] && [ ! -x build/bin/kirav_serve_probe ]; then
  echo "35-serve-limits: no server executable in build/bin" >&2
  exit 1
fi
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
KIRAV_CHECK_DATA="$data" timeout 120 python3 shell/serve/tests/limits-check.py
