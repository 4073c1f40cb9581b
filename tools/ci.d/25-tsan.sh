#!/usr/bin/env bash
# The core's threads under ThreadSanitizer: the "tsan" preset builds only the runtime's and the
# application's test binaries (no shell, no benchmarks) and runs them whole. A reported race
# fails the step.
set -euo pipefail
cd "$(dirname "$0")/../.."

jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
for test in kirav_runtime_tests kirav_app_tests; do
  echo "25-tsan: $test"
  KIRAV_BIN_DIR="$PWD/build-tsan/bin" "build-tsan/tests/$test" --gtest_brief=1
done
