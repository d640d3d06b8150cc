#!/usr/bin/env bash
# Checks that harness_add_suite registered every benchmark of a suite with
# RUN_SERIAL and no test with it, from what CTest itself reports.
#
#   ctest_run_serial.sh BUILD-DIRECTORY-OF-A-SUITE
set -euo pipefail
ctest --test-dir "$1" --show-only=json-v1 -C Benchmark |
  jq -e '
    [.tests[] | {
       benchmark: (any(.properties[]?; .name == "LABELS" and (.value | index("benchmark")))),
       serial: (any(.properties[]?; .name == "RUN_SERIAL" and .value == true))
     }] as $tests
    | ($tests | map(select(.benchmark)) | length) > 0
      and all($tests[]; .benchmark == .serial)' >/dev/null ||
  { echo "FAIL: RUN_SERIAL is not on exactly the benchmarks of $1"; exit 1; }
echo "every benchmark, and only they, run serially"
