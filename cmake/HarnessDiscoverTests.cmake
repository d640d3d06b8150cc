# Run after each build of a suite declared with harness_add_suite: lists the
# suite's names and writes the CTest file that registers one test per name.
#
#   cmake -D suite_executable=<path> -D suite_settings=<file> \
#         -P HarnessDiscoverTests.cmake
#
# The settings file gives suite_package, suite_benchmark_args, suite_timeout
# and suite_tests_file. The listing is asked for as JSON events, so that a
# test and a benchmark are told apart by the suite itself, not by their
# names; lines that are not list events, such as a banner that a library
# prints while the program starts, are passed over. A suite that cannot list
# its names fails the build.
#
# A test's labels become its CTest LABELS; a benchmark's come after the label
# `benchmark` that each benchmark has.
#
# Each CTest test runs the suite with a pattern that selects exactly its
# name, whatever characters the name holds, and fails when the run selects
# nothing after all (a name the suite no longer has), instead of passing with
# nothing run. A test's run then warns that there are no tests to run; a
# benchmark's run, which selects no test on purpose, prints the verdict and
# nothing else. (So a benchmark's test cannot tell when the suite also
# printed something of its own before the harness started.)
#
# Each test runs through HarnessRunTest.cmake, which also fails it when the
# run ends with status 0 but without its verdict line (a test that called
# _exit or exec).
cmake_minimum_required(VERSION 3.25)
include("${suite_settings}")

# Sets `out_var` to `text` as a bracket argument whose brackets `text` cannot
# close.
function(harness_bracket text out_var)
  set(equals "=")
  while(text MATCHES "]${equals}]")
    string(APPEND equals "=")
  endwhile()
  set(${out_var} "[${equals}[${text}]${equals}]" PARENT_SCOPE)
endfunction()

# Sets `out_var` to the -test.run or -test.bench pattern that selects `name`
# and no other name. Each ASCII punctuation character is escaped with a
# backslash, which also keeps '|' and '/' from splitting the pattern into
# alternatives and levels; white space and control characters are written
# as \xHH, since the pattern rules read white space as '_'. Other bytes are
# left for RE2 to match as they are.
function(harness_exact_pattern name out_var)
  if(name MATCHES "^[A-Za-z0-9_]*$")
    set(${out_var} "^${name}$" PARENT_SCOPE)
    return()
  endif()
  set(pattern "^")
  string(LENGTH "${name}" length)
  math(EXPR last "${length} - 1")
  foreach(i RANGE ${last})
    string(SUBSTRING "${name}" ${i} 1 c)
    if(c MATCHES "^[A-Za-z0-9_]$")
      string(APPEND pattern "${c}")
    elseif(c MATCHES "^[!-~]$")
      string(APPEND pattern "\\${c}")
    else()
      string(HEX "${c}" hex)
      if(hex MATCHES "^[0-7]")
        string(APPEND pattern "\\x${hex}")
      else()
        string(APPEND pattern "${c}")
      endif()
    endif()
  endforeach()
  set(${out_var} "${pattern}$" PARENT_SCOPE)
endfunction()

# Sets `out_var` to `text` escaped for a CMake regular expression, as CTest
# applies to a test's output.
function(harness_literal_regex text out_var)
  string(REGEX REPLACE "([][\\^$.|?*+()-])" "\\\\\\1" escaped "${text}")
  set(${out_var} "${escaped}" PARENT_SCOPE)
endfunction()

execute_process(
  COMMAND "${suite_executable}" -test.list . -test.v=json
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE status
  TIMEOUT ${suite_timeout})
if(NOT status EQUAL 0)
  message(FATAL_ERROR
          "listing the names of ${suite_executable} failed (${status}):\n"
          "${errors}")
endif()

# Split into lines without CMake's list rules, under which a ';' would split
# a name and a '[' would join lines: the events hold no raw control
# characters, so these stand in for them until a line is read.
string(ASCII 1 semicolon)
string(ASCII 2 open_bracket)
string(ASCII 3 close_bracket)
string(ASCII 4 backslash)
string(REPLACE ";" "${semicolon}" listing "${listing}")
string(REPLACE "[" "${open_bracket}" listing "${listing}")
string(REPLACE "]" "${close_bracket}" listing "${listing}")
string(REPLACE "\\" "${backslash}" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

harness_bracket("${suite_executable}" executable)
harness_bracket("${CMAKE_COMMAND}" cmake_command)
harness_bracket("${CMAKE_CURRENT_LIST_DIR}/HarnessRunTest.cmake" run_test)
set(runner "${cmake_command} -P ${run_test}")
# What a suite prints when the pattern selected nothing.
set(test_selected_nothing "testing: warning: no tests to run")
set(benchmark_selected_nothing "^PASS\n$")

set(script "")
foreach(line IN LISTS lines)
  string(REPLACE "${semicolon}" ";" line "${line}")
  string(REPLACE "${open_bracket}" "[" line "${line}")
  string(REPLACE "${close_bracket}" "]" line "${line}")
  string(REPLACE "${backslash}" "\\" line "${line}")
  string(JSON action ERROR_VARIABLE not_an_event GET "${line}" action)
  if(not_an_event OR NOT action STREQUAL "list")
    continue()
  endif()
  string(JSON test ERROR_VARIABLE not_a_test GET "${line}" test)
  string(JSON benchmark ERROR_VARIABLE not_a_benchmark GET "${line}" benchmark)
  if(NOT not_a_test)
    set(kind test)
    set(name "${test}")
  elseif(NOT not_a_benchmark)
    set(kind benchmark)
    set(name "${benchmark}")
  else()
    continue()
  endif()

  # The labels become CTest's, so that `ctest -L <label>` selects them.
  set(labels "")
  string(JSON label_count ERROR_VARIABLE no_labels LENGTH "${line}" labels)
  if(NOT no_labels AND label_count GREATER 0)
    math(EXPR last_label "${label_count} - 1")
    foreach(i RANGE ${last_label})
      string(JSON label GET "${line}" labels ${i})
      list(APPEND labels "${label}")
    endforeach()
  endif()

  harness_exact_pattern("${name}" pattern)
  harness_bracket("${pattern}" pattern)
  harness_literal_regex("${name}" name_regex)
  if(kind STREQUAL "test")
    set(command "${executable} -test.v -test.run ${pattern}")
    harness_bracket("--- SKIP: ${name_regex} " skip)
    harness_bracket("${test_selected_nothing}" fail)
    set(properties "SKIP_REGULAR_EXPRESSION ${skip} FAIL_REGULAR_EXPRESSION ${fail}")
    if(labels)
      string(APPEND properties " LABELS [==[${labels}]==]")
    endif()
  else()
    set(command "${executable} -test.run [==[^$]==] -test.bench ${pattern}")
    foreach(flag IN LISTS suite_benchmark_args)
      harness_bracket("${flag}" flag)
      string(APPEND command " ${flag}")
    endforeach()
    harness_bracket("--- SKIP: ${name_regex}[- ]" skip)
    harness_bracket("${benchmark_selected_nothing}" fail)
    # RUN_SERIAL: under `ctest -j` a benchmark runs with nothing beside it,
    # whose load would skew its figures.
    list(PREPEND labels benchmark)
    set(properties
        "LABELS [==[${labels}]==] RUN_SERIAL TRUE SKIP_REGULAR_EXPRESSION ${skip} FAIL_REGULAR_EXPRESSION ${fail}")
  endif()
  harness_bracket("${suite_package}/${name}" ctest_name)
  string(APPEND script
         "add_test(${ctest_name} ${runner} ${command})\n"
         "set_tests_properties(${ctest_name} PROPERTIES ${properties})\n")
  if(kind STREQUAL "benchmark")
    string(APPEND script
           "if(NOT CTEST_CONFIGURATION_TYPE MATCHES [==[^[Bb][Ee][Nn][Cc][Hh][Mm][Aa][Rr][Kk]$]==])\n"
           "  set_tests_properties(${ctest_name} PROPERTIES DISABLED TRUE)\n"
           "endif()\n")
  endif()
endforeach()

file(WRITE "${suite_tests_file}" "${script}")
