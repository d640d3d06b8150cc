#!/usr/bin/env bash
# Writes the sources of one shape of bench/peer_cost.sh for one framework:
#
#   bench/peer_cost_gen.sh FRAMEWORK SHAPE DIR [COUNT]
#
# FRAMEWORK is `ours` or one of the peers' labels (peer-a, peer-b, peer-c,
# mapped to their packages in peer_cost.sh). The same shape is the same code
# under every framework: the same values, the same work, only the test and
# check macros differ. SHAPE is one of
#
#   main      the peer's main function, in a file of its own (none for ours
#             and peer-a, whose libraries provide it)
#   one       one empty test
#   checks    one test of COUNT comparison checks, each of an opaque value
#   files     COUNT files (default 50) of 50 tests of 10 checks each
#   argparse  200 tests of a small command-line parser, 110 of them with 5
#             subtests each (550); for the peers that have no subtests the
#             shape does not exist
#   tests     COUNT empty registered tests, in files of 500
#   loop      one test of a loop of COUNT passing checks
#   subtests  one test of COUNT empty subtests
#   logs      one failing test that logs COUNT entries of 1,000 bytes
#
# The sources go to DIR as main.cpp, test.cpp or f000.cpp... An unknown
# framework or shape, or one the framework has no form for, exits with
# status 3 and writes nothing.
set -euo pipefail

framework=$1 shape=$2 dir=$3 count=${4:-}
mkdir -p "$dir"

unsupported() { exit 3; }

# The pieces of a test in each framework's words. A test's body sees `t` in
# ours; the subtest forms take `name`, a std::string in scope.
case $framework in
  ours)
    include='#include "harness/harness.h"'
    package='HARNESS_PACKAGE("bench/peer-cost");'
    test_open() { echo "HARNESS_TEST_CASE(Test$1) {"; }
    check_eq() { echo "  HARNESS_EXPECT(t, $1 == $2);"; }
    subtest_open() { echo "  t.Run(name, [&](harness::TestContext& t) {"; }
    subtest_close='  });'
    ;;
  peer-a)
    include='#include <gtest/gtest.h>'
    package=''
    test_open() { echo "TEST(Shape, Test$1) {"; }
    check_eq() { echo "  EXPECT_EQ($1, $2);"; }
    subtest_open() { return 3; }
    ;;
  peer-b)
    include='#include <doctest/doctest.h>'
    package=''
    test_open() { echo "TEST_CASE(\"Test$1\") {"; }
    check_eq() { echo "  CHECK($1 == $2);"; }
    subtest_open() { echo "  SUBCASE(name.c_str()) {"; }
    subtest_close='  }'
    ;;
  peer-c)
    include='#include <catch2/catch.hpp>'
    package=''
    test_open() { echo "TEST_CASE(\"Test$1\") {"; }
    check_eq() { echo "  CHECK($1 == $2);"; }
    subtest_open() { echo "  DYNAMIC_SECTION(name) {"; }
    subtest_close='  }'
    ;;
  *) unsupported ;;
esac

# A value the compiler cannot fold, so that every check is compiled and run.
opaque='namespace {
volatile int zero_source = 0;
}  // namespace'

write_main() {
  case $framework in
    peer-b) printf '#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN\n%s\n' "$include" ;;
    peer-c) printf '#define CATCH_CONFIG_MAIN\n%s\n' "$include" ;;
    *) unsupported ;;
  esac >"$dir/main.cpp"
}

write_one() {
  {
    echo "$include"
    echo "$package"
    test_open One
    echo "}"
  } >"$dir/test.cpp"
}

write_checks() {
  {
    echo "$include"
    echo "$package"
    echo "$opaque"
    test_open Checks
    echo "  const int zero = zero_source;"
    for ((i = 0; i < count; ++i)); do check_eq "zero + $i" "$i"; done
    echo "}"
  } >"$dir/test.cpp"
}

write_files() {
  local files=${count:-50} f n c
  for ((f = 1; f <= files; ++f)); do
    {
      echo "$include"
      ((f == 1)) && echo "$package"
      echo "$opaque"
      for ((n = 1; n <= 50; ++n)); do
        test_open "F${f}N${n}"
        echo "  const int zero = zero_source;"
        for ((c = 0; c < 10; ++c)); do check_eq "zero + $((n * 10 + c))" "$((n * 10 + c))"; done
        echo "}"
      done
    } >"$(printf '%s/f%03d.cpp' "$dir" "$((f - 1))")"
  done
}

# Tests of a parser of "--key=value" options and positional arguments, the
# kind of suite a small library has: each test parses its own command line
# and checks what came out, and the first 110 check five more in subtests.
write_argparse() {
  subtest_open >/dev/null || unsupported
  local i
  {
    echo "#include <map>"
    echo "#include <string>"
    echo "#include <vector>"
    echo
    echo "$include"
    echo "$package"
    cat <<'EOF'
namespace {

struct Args {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;
};

Args Parse(const std::vector<std::string>& argv) {
  Args args;
  for (std::size_t i = 1; i < argv.size(); ++i) {
    const std::string& arg = argv[i];
    if (arg.rfind("--", 0) != 0) {
      args.positional.push_back(arg);
      continue;
    }
    const std::size_t equals = arg.find('=');
    if (equals == std::string::npos) {
      args.options[arg.substr(2)] = "true";
    } else {
      args.options[arg.substr(2, equals - 2)] = arg.substr(equals + 1);
    }
  }
  return args;
}

}  // namespace
EOF
    for ((i = 0; i < 200; ++i)); do
      test_open "Parse$i"
      echo "  const Args args = Parse({\"prog\", \"--count=$i\", \"--name=item$i\", \"--flag\", \"file$i\"});"
      check_eq "args.positional.size()" "1u"
      check_eq "args.positional[0]" "std::string(\"file$i\")"
      check_eq "args.options.size()" "3u"
      check_eq "args.options.at(\"count\")" "std::string(\"$i\")"
      check_eq "args.options.at(\"flag\")" "std::string(\"true\")"
      if ((i < 110)); then
        echo "  for (int j = 0; j < 5; ++j) {"
        echo "    const std::string name = \"case\" + std::to_string(j);"
        subtest_open | sed 's/^/  /'
        echo "      const std::string value = std::to_string(j * $i);"
        echo "      const Args sub = Parse({\"prog\", \"--k\" + std::to_string(j) + \"=\" + value});"
        check_eq "sub.options.size()" "1u" | sed 's/^/    /'
        check_eq "sub.options.begin()->second" "value" | sed 's/^/    /'
        echo "  $subtest_close"
        echo "  }"
      fi
      echo "}"
    done
  } >"$dir/test.cpp"
}

# In files of at most 500 tests, as a suite of many tests is written; one
# file of 10,000 takes a peer's compiler several gigabytes.
write_tests() {
  local i file
  for ((file = 0; file * 500 < count; ++file)); do
    {
      echo "$include"
      ((file == 0)) && echo "$package"
      for ((i = file * 500; i < count && i < (file + 1) * 500; ++i)); do
        test_open "Trivial$i"
        echo "}"
      done
    } >"$(printf '%s/f%03d.cpp' "$dir" "$file")"
  done
}

write_loop() {
  {
    echo "$include"
    echo "$package"
    echo "$opaque"
    test_open Loop
    # Read on each pass: a value read once lets the compiler prove every
    # check of the loop at once, and take the loop away.
    echo "  for (int i = 0; i < $count; ++i) {"
    check_eq "i + zero_source" "i" | sed 's/^/  /'
    echo "  }"
    echo "}"
  } >"$dir/test.cpp"
}

write_subtests() {
  subtest_open >/dev/null || unsupported
  {
    echo "#include <string>"
    echo "$include"
    echo "$package"
    test_open Subtests
    echo "  for (int i = 0; i < $count; ++i) {"
    echo "    const std::string name = \"s\" + std::to_string(i);"
    subtest_open | sed 's/^/  /'
    echo "  $subtest_close"
    echo "  }"
    echo "}"
  } >"$dir/test.cpp"
}

write_logs() {
  [[ $framework == ours ]] || unsupported
  {
    echo "#include <string>"
    echo "$include"
    echo "$package"
    test_open Logs
    echo "  const std::string entry(1000, 'x');"
    echo "  for (int i = 0; i < $count; ++i) t.Log(entry);"
    echo "  t.Fail();"
    echo "}"
  } >"$dir/test.cpp"
}

case $shape in
  main | one | checks | files | argparse | tests | loop | subtests | logs) "write_$shape" ;;
  *) unsupported ;;
esac
