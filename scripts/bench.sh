#!/usr/bin/env bash
# The main job: builds optimised and runs the dispatch-cost benchmarks.
# Extra arguments go to dispatch-cost.test, e.g. -test.count=10.
set -euo pipefail
cd "$(dirname "$0")/.."
# Build progress goes to standard error, so that standard output is the
# report alone and can be piped into benchreport.
scripts/deps.sh >&2
cmake --preset release >/dev/null
cmake --build --preset release --target dispatch-cost.test benchreport >&2
exec build/release/examples/dispatch-cost/dispatch-cost.test -test.bench=. "$@"
