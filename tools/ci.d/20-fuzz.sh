#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, the "fuzz" preset) and runs each for a bounded time
# from its committed seed corpus. New inputs go to a scratch folder, never into the tree; a
# crash fails the step and its input is printed.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds="${KIRAV_FUZZ_SECONDS:-30}"
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

# Every folder's fuzz/ holds its targets (NAME-fuzz.cpp) and their seeds (fuzz/corpus/NAME/).
declare -A corpus
targets=()
while IFS= read -r src; do
  t="$(basename "$src" .cpp)"
  targets+=("$t")
  corpus[$t]="$(dirname "$src")/corpus/$t"
done < <(find . \( -name node_modules -o -name 'build*' -o -name .git \) -prune -o -path '*/fuzz/*-fuzz.cpp' -print | sort)
[ ${#targets[@]} -eq 0 ] && exit 0

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" --target "${targets[@]}"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for t in "${targets[@]}"; do
  work="$scratch/$t"
  mkdir -p "$work/corpus" "$work/artifacts"
  if [ -d "${corpus[$t]}" ]; then cp "${corpus[$t]}"/* "$work/corpus/" 2>/dev/null || true; fi
  echo "-- $t for ${seconds}s"
  if ! build-fuzz/bin/"$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
      -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/log" 2>&1; then
    tail -40 "$work/log" >&2
    for a in "$work"/artifacts/*; do
      [ -e "$a" ] || continue
      echo "crashing input ($(basename "$a")), base64:" >&2
      base64 -w0 "$a" >&2
      echo >&2
    done
    status=1
  else
    grep -E "^(Done|stat::number_of_executed_units)" "$work/log" || true
  fi
done
exit $status
