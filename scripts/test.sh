#!/usr/bin/env bash
# Builds and runs every test through CTest: with g++ and with clang (warnings
# as errors), then under AddressSanitizer with UndefinedBehaviorSanitizer and
# under ThreadSanitizer.
#
#   scripts/test.sh [preset ...]    (default: dev clang asan tsan)
set -euo pipefail
cd "$(dirname "$0")/.."
# chromium renders benchreport's chart once; jq parses the JSON report;
# xmllint (libxml2-utils) validates and reads the JUnit report; perf
# (linux-perf) records -test.cpuprofile's case.
scripts/deps.sh chromium jq libxml2-utils linux-perf
presets=("$@")
((${#presets[@]})) || presets=(dev clang asan tsan)
for preset in "${presets[@]}"; do
  start=$SECONDS
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
  echo "== $preset: $((SECONDS - start))s"
done
