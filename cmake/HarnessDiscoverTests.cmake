# Run after each build of a suite declared with harness_add_suite: lists the
# suite's names and writes the CTest file that registers one test per name.
#
#   cmake -D suite_executable=<path> -D suite_settings=<file> \
#         -P HarnessDiscoverTests.cmake
#
# The settings file gives suite_package, suite_benchmark_args, suite_timeout
# and suite_tests_file. The listing is asked for as JSON events, so that a
# test and a benchmark are told apart by the suite itself, not by their
# names. A suite that cannot list its names fails the build.
cmake_minimum_required(VERSION 3.25)
include("${suite_settings}")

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

set(script "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  string(JSON test ERROR_VARIABLE not_a_test GET "${line}" test)
  string(JSON benchmark ERROR_VARIABLE not_a_benchmark GET "${line}" benchmark)
  if(NOT not_a_test)
    set(kind test)
    set(name "${test}")
    set(command "[==[${suite_executable}]==] -test.v -test.run [==[^${name}$]==]")
    set(properties "SKIP_REGULAR_EXPRESSION [==[--- SKIP: ${name} ]==]")
  elseif(NOT not_a_benchmark)
    set(kind benchmark)
    set(name "${benchmark}")
    set(command "[==[${suite_executable}]==] -test.run [==[^$]==] -test.bench [==[^${name}$]==]")
    foreach(flag IN LISTS suite_benchmark_args)
      string(APPEND command " [==[${flag}]==]")
    endforeach()
    set(properties "LABELS benchmark SKIP_REGULAR_EXPRESSION [==[--- SKIP: ${name}[- ]]==]")
  else()
    message(FATAL_ERROR
            "${suite_executable} listed something that is not a name: ${line}")
  endif()
  set(ctest_name "${suite_package}/${name}")
  string(APPEND script
         "add_test([==[${ctest_name}]==] ${command})\n"
         "set_tests_properties([==[${ctest_name}]==] PROPERTIES ${properties})\n")
  if(kind STREQUAL "benchmark")
    string(APPEND script
           "if(NOT CTEST_CONFIGURATION_TYPE MATCHES [==[^[Bb][Ee][Nn][Cc][Hh][Mm][Aa][Rr][Kk]$]==])\n"
           "  set_tests_properties([==[${ctest_name}]==] PROPERTIES DISABLED TRUE)\n"
           "endif()\n")
  endif()
endforeach()

file(WRITE "${suite_tests_file}" "${script}")
