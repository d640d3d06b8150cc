#!/usr/bin/env bash
# Builds and runs every test through CTest, with g++ and with clang, warnings
# as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
for preset in dev clang; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
