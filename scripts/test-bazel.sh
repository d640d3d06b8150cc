#!/usr/bin/env bash
# Builds the harness with Bazel and checks that a suite speaks Bazel's test
# protocol (tests/bazel/check.sh), outside CTest so that scripts/test.sh does
# not wait for Bazel. Installs Debian's Bazel 4 (bazel-bootstrap) for this
# level only; Bazel's output and server state stay under build/bazel.
#
#   scripts/test-bazel.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh bazel-bootstrap libxml2-utils
start=$SECONDS
tests/bazel/check.sh "$PWD/build/bazel"
echo "== bazel: $((SECONDS - start))s"
