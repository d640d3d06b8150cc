# orvane_add_case_tests(TARGET <target> CASES <dir> PREFIX <prefix>
#                       [RUNNER <script>] [WORKING_DIRECTORY <dir>]
#                       [EXCLUDE <regex>] [ARGS <arg>...])
# registers one CTest test per <dir>/*.case (a relative <dir> is taken from
# the current source folder), named <prefix>/<case>: the runner, a script of
# this folder (run_case.sh unless given, or json/json_case.sh), run as
# `bash <script> <executable of target> <case file>` in the given working
# directory (by default the current build folder), with ARGS after the case
# file for the runner to add to the case's own arguments; the cases whose
# names match EXCLUDE are left out. A case added to the folder
# is picked up at the next build. Each case has a generous time bound, so that
# one that hangs fails instead of stalling the run.
function(orvane_add_case_tests)
  cmake_parse_arguments(PARSE_ARGV 0 arg ""
                        "TARGET;CASES;PREFIX;RUNNER;WORKING_DIRECTORY;EXCLUDE"
                        "ARGS")
  if(NOT arg_RUNNER)
    set(arg_RUNNER run_case.sh)
  endif()
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  cmake_path(ABSOLUTE_PATH arg_CASES BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}")
  file(GLOB cases CONFIGURE_DEPENDS "${arg_CASES}/*.case")
  foreach(case_file IN LISTS cases)
    get_filename_component(case_name "${case_file}" NAME_WE)
    if(arg_EXCLUDE AND case_name MATCHES "${arg_EXCLUDE}")
      continue()
    endif()
    add_test(NAME "${arg_PREFIX}/${case_name}"
             COMMAND bash "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${arg_RUNNER}"
                     "$<TARGET_FILE:${arg_TARGET}>" "${case_file}" ${arg_ARGS}
             WORKING_DIRECTORY "${arg_WORKING_DIRECTORY}")
    set_tests_properties("${arg_PREFIX}/${case_name}" PROPERTIES TIMEOUT 60)
  endforeach()
endfunction()
