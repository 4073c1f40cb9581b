#!/usr/bin/env bash
# The core's threads under ThreadSanitizer: the "tsan" preset builds only the runtime's, the
# application's, the study layer's and the reports' test binaries (no shell, no benchmarks) and
# runs them (the study layer's reference sweeps, single-threaded and slow under the sanitizer,
# left out). A reported race fails the step.
set -euo pipefail
cd "$(dirname "$0")/../.."

jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8

cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
for test in kirav_runtime_tests kirav_app_tests kirav_reports_tests; do
  echo "25-tsan: $test"
  KIRAV_BIN_DIR="$PWD/build-tsan/bin" "build-tsan/tests/$test" --gtest_brief=1
done
echo "25-tsan: kirav_jyotish_tests"
build-tsan/tests/kirav_jyotish_tests --gtest_brief=1 --gtest_filter='-StudyAccuracy.*:*Sweep*'

