# Runs one CTest test of a suite declared with harness_add_suite, and fails
# it unless the run both exited with status 0 and ended its standard output
# with the verdict line PASS.
#
#   cmake -P HarnessRunTest.cmake <suite> <argument>...
#
# The exit status alone is not enough: a test that calls _exit(0) or exec
# ends the process before the harness can say anything, with status 0, and
# the tests after it never run. The verdict line is the harness's last word,
# so its absence tells that the run did not finish. The run's standard output
# and then its standard error are passed on, for CTest's log and its
# SKIP_REGULAR_EXPRESSION.
cmake_minimum_required(VERSION 3.25)

set(command "")
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE 3 ${last})
  list(APPEND command "${CMAKE_ARGV${i}}")
endforeach()

execute_process(
  COMMAND ${command}
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)

# Through a file, since the output may be longer than a command line.
string(RANDOM LENGTH 12 tag)
set(output_file "${CMAKE_CURRENT_BINARY_DIR}/harness-run-${tag}.out")
file(WRITE "${output_file}" "${output}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E cat "${output_file}")
file(REMOVE "${output_file}")
if(NOT errors STREQUAL "")
  string(REGEX REPLACE "\n$" "" errors "${errors}")
  message(NOTICE "${errors}")
endif()

if(NOT status STREQUAL "0")
  message(FATAL_ERROR "the suite exited with status ${status}")
endif()
if(NOT output MATCHES "(^|\n)PASS\n$")
  message(FATAL_ERROR
          "the suite exited with status 0 but without PASS as the last line "
          "of its standard output: the run did not finish (a test called "
          "_exit or exec?)")
endif()
