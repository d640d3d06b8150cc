#!/usr/bin/env bash
# Builds and runs the consumer project beside this script against the
# harness, the way an outside project would, and checks what it gets.
#
#   run.sh install BUILD PREFIX LIBDIR
#       installs the harness built in BUILD into PREFIX (emptied first) and
#       checks that the files are there, the libraries in PREFIX/LIBDIR
#   run.sh package|subdirectory|fetchcontent SOURCE PREFIX [CMAKE-ARG...]
#       configures the consumer with find_package from PREFIX, or with the
#       harness's SOURCE tree added as a subdirectory or through
#       FetchContent, builds it, and runs its suite under CTest
#   run.sh pkg-config PKG-CONFIG-DIR CXX [CXX-FLAG...]
#       compiles the consumer's suite with the flags of the installed
#       orvane-harness-main.pc, and runs it
#
# With ORVANE_EXPECT_ALLOCS=1 in the environment, the benchmark must report
# one allocation per iteration, which shows that the allocation counter was
# linked in from the library.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
mode=$1
shift

fail() { echo "consumer ($mode): $*" >&2; exit 1; }
expect_in() {  # FILE EXTENDED-REGEX WHAT
  grep -Eq -- "$2" "$1" || { cat "$1" >&2; fail "$3"; }
}

check_benchmark_output() {  # FILE
  expect_in "$1" $'BenchmarkAllocates(-[0-9]+)? *\t +100\t' \
    "no result line for 100 iterations of BenchmarkAllocates"
  if [[ ${ORVANE_EXPECT_ALLOCS:-0} == 1 ]]; then
    expect_in "$1" $'\t +1 allocs/op' "allocations were not counted"
  fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

case $mode in
  install)
    build=$1 prefix=$2 libdir=$3
    rm -rf "$prefix"
    cmake --install "$build" --prefix "$prefix" >"$work/log" ||
      { cat "$work/log" >&2; fail "cmake --install failed"; }
    for file in include/harness/harness.h include/bytes/byte_buffer.h \
        "$libdir"/{libharness.a,libharness_main.a,libharness_print.a,libbytes.a} \
        "$libdir"/cmake/orvane-harness/{orvane-harness-config.cmake,HarnessSuite.cmake} \
        "$libdir"/pkgconfig/{orvane-harness.pc,orvane-harness-main.pc}; do
      [[ -e $prefix/$file ]] || fail "$file was not installed"
    done
    ;;

  package | subdirectory | fetchcontent)
    source=$1 prefix=$2
    shift 2
    cmake -S "$here" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DHARNESS_VIA="$mode" -DHARNESS_SOURCE_DIR="$source" \
      -DCMAKE_PREFIX_PATH="$prefix" "$@" >"$work/log" 2>&1 ||
      { cat "$work/log" >&2; fail "configuring failed"; }
    # Only the consumer's own targets: the harness's tools are not its
    # business.
    cmake --build "$work/build" \
      --target consumer.test template-names.test fuzzed.test uses-bytes \
      >"$work/log" 2>&1 || { cat "$work/log" >&2; fail "building failed"; }
    cd "$work/build"

    [[ $(./uses-bytes) == "bytes: 3" ]] || fail "uses-bytes printed the wrong thing"

    ctest -N >"$work/listing"
    cp "$work/listing" "$work/listing-all"
    for name in TestAdds TestSkipsHere 'BenchmarkAllocates \(Disabled\)'; do
      expect_in "$work/listing" "Test +#[0-9]+: example\.org/consumer/$name\$" \
        "ctest -N does not list $name"
    done

    # The suite's labels are CTest's.
    ctest -N -L '^arithmetic$' >"$work/listing"
    expect_in "$work/listing" "Test +#[0-9]+: example\.org/consumer/TestAdds\$" \
      "ctest -N -L arithmetic does not list TestAdds"
    expect_in "$work/listing" '^Total Tests: 1$' \
      "ctest -N -L arithmetic lists more than TestAdds"
    ctest -N -L '^memory$' >"$work/listing"
    expect_in "$work/listing" \
      "Test +#[0-9]+: example\.org/consumer/BenchmarkAllocates \\(Disabled\\)\$" \
      "ctest -N -L memory does not list the benchmark"

    ctest --output-junit "$work/junit.xml" >"$work/log" 2>&1 ||
      { cat "$work/log" >&2; fail "ctest failed"; }
    expect_in "$work/junit.xml" \
      '<testcase name="example\.org/consumer/TestAdds".* status="run"' \
      "the JUnit report does not show TestAdds run"
    expect_in "$work/junit.xml" \
      '<testcase name="example\.org/consumer/TestSkipsHere".* status="notrun"' \
      "the JUnit report does not show TestSkipsHere skipped"
    expect_in "$work/junit.xml" \
      '<testcase name="example\.org/consumer/BenchmarkAllocates".* status="disabled"' \
      "the JUnit report does not show the benchmark disabled"
    # Each template-named test ran, and ran only itself (the names as the
    # JUnit report escapes them).
    for name in 'TestVal&lt;1+1&gt;' 'TestPtr&lt;const char*&gt;'; do
      awk -v name="example.org/template-names/$name" '
        index($0, "<testcase name=\"" name "\"") { inside = 1 }
        inside { print }
        inside && /<\/testcase>/ { exit }' "$work/junit.xml" >"$work/case"
      grep -qF 'status="run"' "$work/case" && grep -qF -- "--- PASS: $name (" "$work/case" &&
        [[ $(grep -c '=== RUN' "$work/case") == 1 ]] ||
        { cat "$work/case" >&2; fail "$name did not run exactly its own test and pass"; }
    done

    ctest -C Benchmark -L benchmark -V >"$work/log" 2>&1 ||
      { cat "$work/log" >&2; fail "ctest -C Benchmark -L benchmark failed"; }
    expect_in "$work/log" '100% tests passed, 0 tests failed out of 1$' \
      "ctest -C Benchmark -L benchmark did not run exactly the benchmark"
    check_benchmark_output "$work/log"

    # FUZZ links libFuzzer's engine where the compiler has one, and the
    # suite then fuzzes; elsewhere -test.fuzz says what is missing.
    expect_in "$work/listing-all" "Test +#[0-9]+: example\.org/fuzzed/FuzzReverse\$" \
      "ctest -N does not list the fuzz target"
    nm fuzzed.test >"$work/symbols"
    if grep -q ' T LLVMFuzzerRunDriver$' "$work/symbols"; then
      if [[ " $* " != *-fsanitize=thread* ]]; then
        ./fuzzed.test -test.fuzz=FuzzReverse -test.fuzztime=200x \
          -test.fuzzcachedir="$work/cache" >"$work/log" 2>&1 ||
          { cat "$work/log" >&2; fail "fuzzing FuzzReverse failed"; }
        expect_in "$work/log" '^fuzz: elapsed: [0-9]+s, inputs: 200 ' \
          "fuzzing did not run 200 inputs"
      fi
    else
      compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' CMakeCache.txt)
      if "$compiler" --version | grep -q clang; then
        fail "a clang build did not link the engine"
      fi
      if ./fuzzed.test -test.fuzz=FuzzReverse >"$work/log" 2>&1; then
        fail "-test.fuzz passed in a build without the engine"
      fi
      expect_in "$work/log" 'libFuzzer' "-test.fuzz did not say what is missing"
    fi

    ./consumer.test -test.v=json -test.run=Adds >"$work/events"
    jq -e -s 'map(.action) == ["start", "log", "end", "verdict"]' \
      "$work/events" >/dev/null || { cat "$work/events" >&2; fail "bad JSON report"; }
    ;;

  pkg-config)
    export PKG_CONFIG_PATH=$1
    cxx=$2
    shift 2
    read -ra flags <<<"$(pkg-config --cflags --libs orvane-harness-main)"
    "$cxx" -std=c++20 "$@" -o "$work/consumer.test" "$here/consumer_test.cpp" \
      "${flags[@]}" || fail "compiling with the pkg-config flags failed"
    "$work/consumer.test" -test.v -test.bench=. -test.benchmem \
      -test.benchtime=100x >"$work/log" || { cat "$work/log" >&2; fail "the suite failed"; }
    expect_in "$work/log" '^--- PASS: TestAdds ' "TestAdds did not pass"
    expect_in "$work/log" '^--- SKIP: TestSkipsHere ' "TestSkipsHere did not skip"
    check_benchmark_output "$work/log"
    ;;

  *) fail "unknown mode" ;;
esac
