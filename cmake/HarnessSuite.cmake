# harness_add_suite: declares a suite executable and registers each of its
# tests and benchmarks with CTest as a test of its own.
#
#   harness_add_suite(<target>
#     SOURCES <source>...
#     [PACKAGE <path>]              the suite's package path, which prefixes
#                                   the CTest names and which the suite
#                                   reports unless a HARNESS_PACKAGE in its
#                                   sources gives another; <target> by
#                                   default
#     [LINK_LIBRARIES <library>...] linked besides orvane::main
#     [BENCHMARK_ARGS <flag>...]    added to each benchmark's command line,
#                                   e.g. -test.benchmem -test.benchtime=100ms
#     [DISCOVERY_TIMEOUT <seconds>] for listing the names, 30 by default
#     [FUZZ]                        under clang, builds the suite for
#                                   -test.fuzz: its sources get libFuzzer's
#                                   coverage instrumentation and it links
#                                   libFuzzer's engine; elsewhere the option
#                                   changes nothing and -test.fuzz says so
#   )
#
# After each build of <target>, the executable is run with
# `-test.list . -test.v=json`, and every name it lists becomes a CTest test
# named <PACKAGE>/<name>, in a file that CTest includes:
#   - a test runs as `<target> -test.v -test.run ^<name>$`; one that skips
#     is reported by CTest as skipped;
#   - a benchmark runs as `<target> -test.run ^$ -test.bench ^<name>$
#     <BENCHMARK_ARGS>`, has the label `benchmark`, runs serially (never
#     beside another test under `ctest -j`), and is disabled unless CTest
#     runs in the configuration Benchmark. So
#       ctest                              runs the tests, quickly
#       ctest -C Benchmark -L benchmark    runs the benchmarks
#
# The names are discovered after the build, not when CMake configures, so
# adding a test to the suite needs no new CMake run.
#
# harness_fuzz_coverage(<target>...) gives other targets, the code a fuzzed
# suite tests, the same coverage instrumentation under clang, so that the
# engine is guided by how that code branches; elsewhere it does nothing.

# Whether this build can fuzz: clang, whose runtime directory holds
# libFuzzer's engine without its main; the engine's archives go in
# harness_fuzz_engine.
function(harness_find_fuzz_engine)
  if(DEFINED CACHE{HARNESS_FUZZ_ENGINE})
    return()
  endif()
  set(engine "")
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-runtime-dir
                    OUTPUT_VARIABLE runtime_dir OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE status ERROR_QUIET)
    set(arch "${CMAKE_SYSTEM_PROCESSOR}")
    if(arch STREQUAL "amd64")
      set(arch x86_64)
    endif()
    set(no_main "${runtime_dir}/libclang_rt.fuzzer_no_main-${arch}.a")
    # memcmp and the string comparisons, which guide the engine towards the
    # strings a body compares with; a sanitizer brings its own.
    set(interceptors "${runtime_dir}/libclang_rt.fuzzer_interceptors-${arch}.a")
    if(status EQUAL 0 AND EXISTS "${no_main}")
      set(engine "${no_main}")
      if(EXISTS "${interceptors}" AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
        list(APPEND engine "${interceptors}")
      endif()
    endif()
  endif()
  set(HARNESS_FUZZ_ENGINE "${engine}" CACHE INTERNAL
      "libFuzzer's engine for harness_add_suite(FUZZ), empty without one")
endfunction()

function(harness_fuzz_coverage)
  harness_find_fuzz_engine()
  if(HARNESS_FUZZ_ENGINE)
    foreach(target IN LISTS ARGN)
      target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endforeach()
  endif()
endfunction()

function(harness_add_suite target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "FUZZ"
                        "PACKAGE;DISCOVERY_TIMEOUT"
                        "SOURCES;LINK_LIBRARIES;BENCHMARK_ARGS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR
            "harness_add_suite: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_SOURCES)
    message(FATAL_ERROR "harness_add_suite(${target}): SOURCES is required")
  endif()
  if(NOT arg_PACKAGE)
    set(arg_PACKAGE "${target}")
  endif()
  if(NOT arg_DISCOVERY_TIMEOUT)
    set(arg_DISCOVERY_TIMEOUT 30)
  endif()

  # Gives the suite its package path from here, so that its sources need
  # no HARNESS_PACKAGE.
  set(package_source "${CMAKE_CURRENT_BINARY_DIR}/${target}_suite_package.cpp")
  set(package_text "${arg_PACKAGE}")
  set(delimiter "harness")
  string(FIND "${package_text}" ")${delimiter}\"" found)
  while(found GREATER -1)
    string(APPEND delimiter "_")
    string(FIND "${package_text}" ")${delimiter}\"" found)
  endwhile()
  string(CONCAT package_code
         "#include \"harness/registration.h\"\n\n"
         "static const ::harness::detail::PackageRegistration\n"
         "    harness_build_package(::harness::detail::BuildPackage{\n"
         "        R\"${delimiter}(${package_text})${delimiter}\"});\n")
  file(CONFIGURE OUTPUT "${package_source}" CONTENT "${package_code}" @ONLY)
  add_executable(${target} ${arg_SOURCES} "${package_source}")
  target_link_libraries(${target} PRIVATE orvane::main ${arg_LINK_LIBRARIES})
  if(arg_FUZZ)
    harness_fuzz_coverage(${target})
    if(HARNESS_FUZZ_ENGINE)
      # The harness finds the engine by its entry point, which nothing else
      # would pull out of the archive.
      target_link_libraries(${target} PRIVATE ${HARNESS_FUZZ_ENGINE})
      target_link_options(${target} PRIVATE
                          LINKER:--undefined=LLVMFuzzerRunDriver)
    endif()
  endif()

  # What the discovery needs besides the executable's path, written now so
  # that lists and special characters need no quoting on a command line.
  set(settings_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suite_settings.cmake")
  set(tests_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suite_tests.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suite_include.cmake")
  set(benchmark_args "")
  foreach(flag IN LISTS arg_BENCHMARK_ARGS)
    string(APPEND benchmark_args " [==[${flag}]==]")
  endforeach()
  file(WRITE "${settings_file}"
       "set(suite_package [==[${arg_PACKAGE}]==])\n"
       "set(suite_benchmark_args${benchmark_args})\n"
       "set(suite_timeout ${arg_DISCOVERY_TIMEOUT})\n"
       "set(suite_tests_file [==[${tests_file}]==])\n")

  add_custom_command(
    TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}"
            -D "suite_executable=$<TARGET_FILE:${target}>"
            -D "suite_settings=${settings_file}"
            -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/HarnessDiscoverTests.cmake"
    BYPRODUCTS "${tests_file}"
    COMMENT "Listing the tests and benchmarks of ${target}"
    VERBATIM)

  file(WRITE "${include_file}"
       "if(EXISTS [==[${tests_file}]==])\n"
       "  include([==[${tests_file}]==])\n"
       "else()\n"
       "  add_test([==[${arg_PACKAGE}/NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
