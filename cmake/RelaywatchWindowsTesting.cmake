# Tests of the Windows build. GoogleTest is built from Debian's source package (googletest) with
# the cross compiler, since libgtest-dev holds Linux libraries only. Each test program is one
# ctest entry run through CMAKE_CROSSCOMPILING_EMULATOR (cmake/wine-run.sh: Wine, in a Wine
# prefix of its own), so its TESTs share that prefix's few seconds of set-up.
set(RELAYWATCH_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(NOT EXISTS ${RELAYWATCH_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest's sources are not in ${RELAYWATCH_GOOGLETEST_SOURCE} "
    "(Debian package googletest); set RELAYWATCH_GOOGLETEST_SOURCE or RELAYWATCH_BUILD_TESTS=OFF")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${RELAYWATCH_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# relaywatch_wine_test(NAME SOURCES source... LIBS lib... [ARGS argument...])
function(relaywatch_wine_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ARGS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} gtest gmock gtest_main)
  target_compile_definitions(${name} PRIVATE RELAYWATCH_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  add_test(NAME ${name} COMMAND ${name} ${ARG_ARGS})
  set_tests_properties(${name} PROPERTIES LABELS wine TIMEOUT 240)
endfunction()
