#!/usr/bin/env bash
# Every C++ file we write follows the root .clang-format (the generated coefficient tables are
# the generator's output, byte for byte, and are left out).
set -euo pipefail
git ls-files '*.cpp' '*.hpp' | grep -v '^engine/src/tables/' | xargs clang-format --dry-run --Werror
echo "format: ok"
