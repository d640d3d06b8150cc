# Installing the harness as a package: the headers, the libraries, a CMake
# package configuration with the suite function, and pkg-config files.
#
#   cmake --install <build> --prefix <dir>
#
# puts the CMake files in <dir>/<libdir>/cmake/orvane-harness, so that
# find_package(orvane-harness CONFIG) finds them under CMAKE_PREFIX_PATH, and
# orvane-harness.pc and orvane-harness-main.pc in <dir>/<libdir>/pkgconfig.
# Both kinds of file locate the installation relative to themselves, so the
# tree can be moved after it is installed.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(orvane_cmake_dir "${CMAKE_INSTALL_LIBDIR}/cmake/orvane-harness")

# The installed names match the aliases a subproject build offers:
# orvane::harness, orvane::main, orvane::print and orvane::bytes (the
# configuration file adds the former names harness::harness, harness::main
# and harness::print).
install(TARGETS orvane_harness orvane_harness_main orvane_print
        EXPORT orvane-harness-targets
        ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
        LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
        RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(TARGETS orvane_bytes
        EXPORT orvane-bytes-targets
        ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}"
        LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}"
        RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(DIRECTORY "${PROJECT_SOURCE_DIR}/harness/include/"
                  "${PROJECT_SOURCE_DIR}/examples/bytes/include/"
        DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
install(EXPORT orvane-harness-targets NAMESPACE orvane::
        DESTINATION "${orvane_cmake_dir}")
install(EXPORT orvane-bytes-targets NAMESPACE orvane::
        DESTINATION "${orvane_cmake_dir}")

configure_package_config_file(
  "${CMAKE_CURRENT_LIST_DIR}/orvane-harness-config.cmake.in"
  "${PROJECT_BINARY_DIR}/orvane-harness-config.cmake"
  INSTALL_DESTINATION "${orvane_cmake_dir}")
# Before 1.0 a minor version may break compatibility.
write_basic_package_version_file(
  "${PROJECT_BINARY_DIR}/orvane-harness-config-version.cmake"
  COMPATIBILITY SameMinorVersion)
install(FILES "${PROJECT_BINARY_DIR}/orvane-harness-config.cmake"
              "${PROJECT_BINARY_DIR}/orvane-harness-config-version.cmake"
              "${CMAKE_CURRENT_LIST_DIR}/HarnessSuite.cmake"
              "${CMAKE_CURRENT_LIST_DIR}/HarnessDiscoverTests.cmake"
              "${CMAKE_CURRENT_LIST_DIR}/HarnessRunTest.cmake"
        DESTINATION "${orvane_cmake_dir}")

# The way from the pkgconfig directory back up to the prefix, e.g. ../..
file(RELATIVE_PATH orvane_pc_prefix "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" orvane_pc_prefix "${orvane_pc_prefix}")
# A static harness needs RE2 on every link line; a shared one only its own.
if(BUILD_SHARED_LIBS)
  set(orvane_pc_requires "Requires.private")
else()
  set(orvane_pc_requires "Requires")
endif()
foreach(pc orvane-harness orvane-harness-main)
  configure_file("${CMAKE_CURRENT_LIST_DIR}/${pc}.pc.in"
                 "${PROJECT_BINARY_DIR}/${pc}.pc" @ONLY)
  install(FILES "${PROJECT_BINARY_DIR}/${pc}.pc"
          DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
endforeach()
