#!/usr/bin/env bash
# Development mode: the application in a browser (kirav-sh --serve) with place search, the
# literature service, the hosted API's reader paths and verse search answered by loopback peers.
# All listen on 127.0.0.1 only and stop by themselves after LIFETIME seconds (default 1800).
#
#   tools/peers/dev-serve.sh [BUILD_DIR]     # then open the address it prints
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="${1:-$root/build}/bin/kirav-sh"
lifetime="${LIFETIME:-1800}"
[ -x "$bin" ] || { echo "dev-serve: $bin is missing (build first)" >&2; exit 1; }
out="$(mktemp)"
gql="$(mktemp)"
hosted="$(mktemp)"
srch="$(mktemp)"
trap 'rm -f "$out" "$gql" "$hosted" "$srch"; [ -n "${peer:-}" ] && kill "$peer" 2>/dev/null; [ -n "${gqlpeer:-}" ] && kill "$gqlpeer" 2>/dev/null; [ -n "${hostedpeer:-}" ] && kill "$hostedpeer" 2>/dev/null; [ -n "${searchpeer:-}" ] && kill "$searchpeer" 2>/dev/null || true' EXIT
# One signing key per run, shared by the hosted API peer (which issues the account tokens) and
# the literature service (which accepts them).
export KIRAV_GRAPHQL_PEER_KEY="${KIRAV_GRAPHQL_PEER_KEY:-$(python3 -c 'import secrets; print(secrets.token_hex(32))')}"
python3 "$root/tools/peers/place-search-peer.py" --lifetime "$lifetime" >"$out" &
peer=$!
for _ in $(seq 1 50); do [ -s "$out" ] && break; sleep 0.1; done
url="$(head -n1 "$out")"
[ -n "$url" ] || { echo "dev-serve: the place-search peer did not start" >&2; exit 1; }
echo "place search: $url"
# The literature service, when its packages are installed (bootstrap does): it prints its URL.
if [ -d "$root/tools/peers/graphql-peer/node_modules/graphql-http" ]; then
  node "$root/tools/peers/graphql-peer/peer.mjs" --lifetime "$lifetime" >"$gql" &
  gqlpeer=$!
  for _ in $(seq 1 50); do [ -s "$gql" ] && break; sleep 0.1; done
  echo "literature GraphQL: $(head -n1 "$gql")"
  export KIRAV_GRAPHQL_URL="$(head -n1 "$gql")"
fi
# The hosted application API's reader paths: account tokens and the translation providers.
python3 "$root/tools/peers/hosted-peer.py" --lifetime "$lifetime" >"$hosted" &
hostedpeer=$!
for _ in $(seq 1 50); do [ -s "$hosted" ] && break; sleep 0.1; done
echo "hosted API: $(head -n1 "$hosted")"
export KIRAV_API_BASE_URL="$(head -n1 "$hosted")"
# Verse search: its URL and the run's search-only key.
python3 "$root/tools/peers/search-peer.py" --lifetime "$lifetime" >"$srch" &
searchpeer=$!
for _ in $(seq 1 50); do [ "$(wc -l <"$srch")" -ge 2 ] && break; sleep 0.1; done
echo "verse search: $(head -n1 "$srch")"
export KIRAV_SEARCH_URL="$(head -n1 "$srch")"
export KIRAV_SEARCH_KEY="$(sed -n 2p "$srch")"
# The peers speak http on loopback, which the service settings admit only in development.
KIRAV_DEVELOPMENT=1 KIRAV_PLACE_SEARCH_URL="$url" "$bin" --serve --lifetime "$lifetime"
