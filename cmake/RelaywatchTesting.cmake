include(GoogleTest)

# Every test program runs with a home and XDG folders of its own (tests/support/TestHome.cpp).
set(RELAYWATCH_TEST_HOME_SOURCE ${CMAKE_CURRENT_LIST_DIR}/../tests/support/TestHome.cpp)

# relaywatch_gtest(NAME source... LIBS lib...)
# One executable per test file; every TEST becomes its own ctest entry.
function(relaywatch_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${RELAYWATCH_TEST_HOME_SOURCE})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE RELAYWATCH_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# relaywatch_qtest(NAME source... LIBS lib...)
# Qt Test executables run offscreen, each with settings, data and cache folders of its own
# (never the user's: rwatch keeps its feeds, its window and its files there).
function(relaywatch_qtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${RELAYWATCH_TEST_HOME_SOURCE})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test)
  target_compile_definitions(${name} PRIVATE RELAYWATCH_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  add_test(NAME ${name} COMMAND ${name})
  set(home "${CMAKE_BINARY_DIR}/test-home/${name}")
  set_tests_properties(${name} PROPERTIES ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${home}/config;XDG_DATA_HOME=${home}/data;XDG_CACHE_HOME=${home}/cache")
endfunction()
