#!/usr/bin/env bash
# Installs what is missing; checks the format and the layer table of
# ARCHITECTURE.md; builds everything in Release with warnings as errors and
# checks it installed and packaged; builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test (Qt tests offscreen).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
# The tree is formatted by clang-format 14 (Debian bookworm's); another major
# version formats some constructs differently, so it would judge the tree wrongly.
clang_format_major=$(clang-format --version | sed -n 's/.*clang-format version \([0-9]*\).*/\1/p')
if [ "$clang_format_major" != 14 ]; then
  echo "scripts/test.sh: clang-format 14 is needed, found: $(clang-format --version)" >&2
  exit 1
fi
find base engine protocol app host tools tests bench \( -name '*.cpp' -o -name '*.h' \) -print0 \
  | xargs -0 clang-format --dry-run --Werror
python3 scripts/check_includes.py
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBN_WERROR=ON -DBN_TESTS=ON
cmake --build build-release
bash scripts/check_install.sh build-release
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBN_SANITIZE=ON -DBN_TESTS=ON
cmake --build build-test
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build-test --output-on-failure -j "$(nproc)" --timeout 600
